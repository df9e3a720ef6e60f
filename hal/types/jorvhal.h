/*
 * Types shared by every hardware module of the HAL.
 */
#ifndef JORVHAL_H
#define JORVHAL_H

#include "tarnos/tarnos_std.h"

/* A module instance: a pointer to the module's static object. */
typedef void *JorvHal_Handle;

/* How a path core handles the register overlays of the modules on its path. */
typedef UInt32 (*JorvHal_GetCfgOvlySize)(JorvHal_Handle handle);
typedef Int32 (*JorvHal_CreateCfgOvly)(JorvHal_Handle handle, Ptr configOvlyPtr);

#endif
