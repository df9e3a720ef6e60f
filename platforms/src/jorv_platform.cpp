/*
 * Platform set-up at start-up and the platform's accessors.
 *
 * Jorv_platformInit runs in the start-up task before TRLX_init, and
 * Jorv_platformDeviceInit after it, both before any host command is taken.
 * platformId and cpuRev are written only there and read without a lock.
 */
#include <string.h>

#include "jorv_platform.h"

#include "common/src/jorv_debug.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "platforms/src/jorv_platformCommon.h"
#include "platforms/zerb/src/jorv_platformZerb.h"
#include "platforms/zerb/src/jorv_platformZerbDevice.h"
#include "platforms/zerb/src/jorv_zerbRegs.h"
#include "tarnos/tarnos.h"

namespace {

/* The subsystem PLL: 20 MHz reference / (19 + 1) x 800 = 800 MHz DCO, / 4 = 200 MHz. */
constexpr UInt32 kDssPllN = 19U;
constexpr UInt32 kDssPllM = 800U;
constexpr UInt32 kDssPllM2 = 4U;
constexpr UInt32 kDssPllClkCtrl = 0x801U;

/* Default video PLL rates set at device initialisation (kHz). */
constexpr UInt32 kDefaultVencDKHz = 297000U;
constexpr UInt32 kDefaultVencRfKHz = 54000U;

Int32 setDefaultRate(UInt32 output, UInt32 rateKHz)
{
    Jorv_SystemVPllClk clk;
    clk.outputVenc = output;
    clk.outputClk = rateKHz;
    return Jorv_platformControl(&gPlatformCommonObj, JORV_PLATFORM_CMD_SET_VIDEO_PLL, &clk, NULL);
}

} // namespace

Int32 Jorv_platformInit(void)
{
    memset(&gPlatformCommonObj, 0, sizeof(gPlatformCommonObj));
    gPlatformCommonObj.platBoardId = JORV_PLATFORM_BOARD_MAX;
    gPlatformCommonObj.isPlatformEvm = 1U;
    gPlatformCommonObj.platformId = JORV_PLATFORM_ID_EVM_ZERB;

    (void)Jorv_platformZERBSetIntMux();

    /* A subsystem PLL that does not lock has printed its message; the
     * start-up goes on. */
    (void)Jorv_platformPllCfg(ZERB_DSSPLL_BASE, kDssPllN, kDssPllM, kDssPllM2, kDssPllClkCtrl);

    Int32 status = Jorv_platformZERBEnableJorvexClk();
    status |= Jorv_platformZERBEnableI2c();

    gPlatformCommonObj.cpuRev = Jorv_platformZERBGetCpuRev();
    gPlatformCommonObj.baseBoardRev = JORV_PLATFORM_BOARD_REV_MAX;
    gPlatformCommonObj.dcBoardRev = JORV_PLATFORM_BOARD_REV_MAX;
    return status;
}

Int32 Jorv_platformDeviceInit(const Jorv_PlatformDeviceInitParams *initPrms)
{
    /* The platform state holds the ids set at start-up: it is not cleared. */
    static constexpr TRLX_DrvOps kOps = {JORV_DRVID_PLATFORM, Jorv_platformCreate, Jorv_platformDelete,
                                         Jorv_platformControl, NULL, NULL, NULL, NULL};
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    Int32 status = Jorv_drvInitObj(NULL, 0U, &gPlatformCommonObj.glock, &gPlatformCommonObj.trlvDrvOps, &kOps,
                                   NULL, &step);
    if (JORV_DRV_INIT_NO_LOCK == step) {
        JORV_ERRPRINT("EALLOC: platform lock create failed\n");
    }
    if (JORV_DRV_INIT_DONE == step) {
        gPlatformCommonObj.openCnt = 0U;
        status = setDefaultRate(JORV_SYSTEM_VPLL_OUTPUT_VENC_D, kDefaultVencDKHz);
        status |= setDefaultRate(JORV_SYSTEM_VPLL_OUTPUT_VENC_RF, kDefaultVencRfKHz);
    }

    /* The board part always runs and never sees NULL: no record asks for
     * everything, whatever happened above. */
    static const Jorv_PlatformDeviceInitParams kAllRequested = {1U, 1U};
    if (NULL == initPrms) {
        initPrms = &kAllRequested;
    }
    /* The first failure is the result (an OR of two codes could read as a
     * third that neither step gave). */
    const Int32 boardStatus = Jorv_platformZERBDeviceInit(initPrms);
    if (TRLX_SOK == status) {
        status = boardStatus;
    }
    return status;
}
