/*
 * Noise filter driver (0x200): the step of the firmware initialisation that
 * registers it and the one that takes it down. Everything else of the
 * driver is internal (jorvdrv_m2mNsf.h).
 */
#ifndef JORVDRV_M2MNSFDRV_H
#define JORVDRV_M2MNSFDRV_H

#include "tarnos/tarnos_std.h"

/* Registers the driver (its lock not created: -6), resets the noise
 * filter and programs its data path and VPDMA clients. */
Int32 Jorv_nsfInit(void);
/* Unregisters the driver and releases its lock and module handle. */
Int32 Jorv_nsfDeInit(void);

#endif
