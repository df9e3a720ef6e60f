/*
 * Board side of the platform: the SoC-specific device initialisation (I2C
 * bus, board detection, external device drivers) and the board id.
 *
 * The platform's device initialisation calls Jorv_platformZERBDeviceInit as
 * its last step; Jorv_platformGetBoardId (jorv_platform.h) answers the board.
 */
#ifndef JORV_PLATFORM_ZERB_DEVICE_H
#define JORV_PLATFORM_ZERB_DEVICE_H

#include "jorv_platform.h"

/* initPrms is never NULL (the platform replaces NULL by {1, 1}). */
Int32 Jorv_platformZERBDeviceInit(const Jorv_PlatformDeviceInitParams *initPrms);

#endif
