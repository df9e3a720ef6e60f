/*
 * Board side of the platform, as far as this build carries it.
 *
 * The I2C bus driver and the external device drivers are not part of this
 * build yet: the path without I2C (the start-up task's setting) is complete;
 * a request for I2C initialisation is answered "not available" and opens no
 * bus. With no bus open, board detection finds no device and the board id
 * resolves to JORV_PLATFORM_BOARD_UNKNOWN, as on a board without devices.
 * The I2C path replaces the bodies of the two functions below.
 */
#include "platforms/zerb/src/jorv_platformZerbDevice.h"

#include "common/src/jorv_debug.h"
#include "platforms/src/jorv_platformCommon.h"

namespace {
const Char *const kDeviceInitName = "Jorv_deviceInit";
}

Int32 Jorv_platformZERBDeviceInit(const Jorv_PlatformDeviceInitParams *initPrms)
{
    JORV_assert(NULL != initPrms);
    if (NULL == initPrms) {
        return TRLX_EBADARGS;
    }

    const Jorv_PlatformId platformId = gPlatformCommonObj.platformId;
    if ((JORV_PLATFORM_ID_UNKNOWN == platformId) || (platformId >= JORV_PLATFORM_ID_MAX)) {
        Jorv_printf(" %s UNKNOWN platformID\r\n", kDeviceInitName);
        return TRLX_EFAIL;
    }
    if (1U != initPrms->isI2cInitReq) {
        return TRLX_SOK;
    }

    Jorv_printf(" %s I2C bus driver not available: no bus opened\r\n", kDeviceInitName);
    return TRLX_EUNSUPPORTED_OPS;
}

Jorv_PlatformBoardId Jorv_platformGetBoardId(void)
{
    if (JORV_PLATFORM_BOARD_MAX == gPlatformCommonObj.platBoardId) {
        /* No bus is open: no probe can answer. Stored, so detection runs once. */
        gPlatformCommonObj.platBoardId = JORV_PLATFORM_BOARD_UNKNOWN;
    }
    return gPlatformCommonObj.platBoardId;
}
