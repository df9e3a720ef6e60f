/*
 * Video PLL driver (driver id 0x600): sets the pixel clocks of the three
 * video PLLs for the host and tells it the platform id.
 *
 * Every handle is the platform state itself; the platform lock serialises
 * the commands and is held through the divider search and the PLL
 * programming with its sleeps.
 *
 * The divider search (jorv_vpllSearch.cpp) finds, in the fixed order N, M,
 * M2 (first match wins), the dividers whose single-precision output
 * frequency equals the target exactly, in bounded time.
 */
#include "jorv_platform.h"

#include "common/src/jorv_debug.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "platforms/src/jorv_platformCommon.h"
#include "platforms/zerb/src/jorv_zerbRegs.h"
#include "tarnos/tarnos.h"

namespace {

/* Rate rules (kHz): the RF encoder runs only at 54 MHz, the others never. */
constexpr UInt32 kRfRateKHz = 54000U;

/* The stored rate of an output (HDMI shares the VENC_A PLL). */
Jorv_SystemVPllClk *storedRate(UInt32 outputVenc)
{
    switch (outputVenc) {
    case JORV_SYSTEM_VPLL_OUTPUT_VENC_RF:
        return &gPlatformCommonObj.vpllCfgRf;
    case JORV_SYSTEM_VPLL_OUTPUT_VENC_D:
        return &gPlatformCommonObj.vpllCfgVencD;
    default:
        return &gPlatformCommonObj.vpllCfgVencA;
    }
}

UInt32 pllBlockOf(UInt32 outputVenc)
{
    const UInt32 element = (JORV_SYSTEM_VPLL_OUTPUT_HDMI == outputVenc) ? 2U : outputVenc;
    return zerbVideoPllBase(element);
}

Int32 setVideoPll(const Jorv_SystemVPllClk *args)
{
    /* The host may change its record while the command runs: read it once. */
    const UInt32 outputVenc = args->outputVenc;
    const UInt32 outputClk = args->outputClk;

    if (outputVenc >= JORV_SYSTEM_VPLL_OUTPUT_MAX_VENC) {
        JORV_ERRPRINT("EINVALID_PARAMS: video PLL output %u does not exist\n", static_cast<unsigned>(outputVenc));
        return TRLX_EINVALID_PARAMS;
    }

    /* Already running at that rate, programmed for that same output. */
    Jorv_SystemVPllClk *stored = storedRate(outputVenc);
    if ((JORV_SYSTEM_VPLL_OUTPUT_HDMI != outputVenc) && (0U != outputClk) && (stored->outputClk == outputClk) &&
        (stored->outputVenc == outputVenc)) {
        return TRLX_SOK;
    }

    const Bool isRf = (JORV_SYSTEM_VPLL_OUTPUT_VENC_RF == outputVenc);
    const Bool isVenc = (JORV_SYSTEM_VPLL_OUTPUT_VENC_D == outputVenc) || (JORV_SYSTEM_VPLL_OUTPUT_VENC_A == outputVenc);
    if ((isRf && (kRfRateKHz != outputClk)) || (isVenc && (kRfRateKHz == outputClk))) {
        JORV_ERRPRINT("EINVALID_PARAMS: %u kHz not allowed on video PLL output %u\n",
                      static_cast<unsigned>(outputClk), static_cast<unsigned>(outputVenc));
        return TRLX_EINVALID_PARAMS;
    }

    Jorv_VideoPllCtrl ctrl;
    const Int32 found = Jorv_platformVPllFindDividers(outputVenc, outputClk, &ctrl);
    if (TRLX_EINVALID_PARAMS == found) {
        JORV_ERRPRINT("EINVALID_PARAMS: %u kHz is out of the video PLL's range\n", static_cast<unsigned>(outputClk));
        return found;
    }
    if (TRLX_SOK != found) {
        JORV_ERRPRINT("EFAIL: no divider setting gives %u kHz on video PLL output %u\n",
                      static_cast<unsigned>(outputClk), static_cast<unsigned>(outputVenc));
        return found;
    }

    const Int32 status = Jorv_platformPllCfg(pllBlockOf(outputVenc), ctrl.__n, ctrl.__m, ctrl.__m2, ctrl.clkCtrlValue);
    if (TRLX_SOK != status) {
        return status;
    }
    stored->outputVenc = outputVenc;
    stored->outputClk = outputClk;
    return TRLX_SOK;
}

Int32 getVideoPll(Jorv_SystemVPllClk *args)
{
    const UInt32 outputVenc = args->outputVenc;
    if (outputVenc >= JORV_SYSTEM_VPLL_OUTPUT_MAX_VENC) {
        JORV_ERRPRINT("EINVALID_PARAMS: video PLL output %u does not exist\n", static_cast<unsigned>(outputVenc));
        return TRLX_EINVALID_PARAMS;
    }
    args->outputClk = storedRate(outputVenc)->outputClk;
    return TRLX_SOK;
}

} // namespace

Tdrv_Handle Jorv_platformCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                                const TRLX_DrvCbParams *tdmCbParams)
{
    (void)drvId;
    (void)instanceId;
    (void)createArgs;
    (void)createStatusArgs;
    (void)tdmCbParams;
    if (NULL == gPlatformCommonObj.glock) {
        return NULL;
    }
    Tarnos_SemLock lock(gPlatformCommonObj.glock);
    gPlatformCommonObj.openCnt++;
    return &gPlatformCommonObj;
}

Int32 Jorv_platformDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    if (NULL == gPlatformCommonObj.glock) {
        return TRLX_EFAIL;
    }
    if (NULL == Jorv_drvSharedFind(&gPlatformCommonObj, handle)) {
        JORV_ERRPRINT("EBADARGS: not a handle of the video PLL driver\n");
        return TRLX_EBADARGS;
    }
    Tarnos_SemLock lock(gPlatformCommonObj.glock);
    if (gPlatformCommonObj.openCnt > 0U) {
        gPlatformCommonObj.openCnt--;
    }
    return TRLX_SOK;
}

Int32 Jorv_platformControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    (void)cmdStatusArgs;
    if ((NULL == handle) || (NULL == cmdArgs)) {
        JORV_ERRPRINT("EBADARGS: NULL handle or command arguments\n");
        return TRLX_EBADARGS;
    }
    if (NULL == Jorv_drvSharedFind(&gPlatformCommonObj, handle)) {
        JORV_ERRPRINT("EBADARGS: not a handle of the video PLL driver\n");
        return TRLX_EBADARGS;
    }
    if (NULL == gPlatformCommonObj.glock) {
        return TRLX_EFAIL;
    }

    Tarnos_SemLock lock(gPlatformCommonObj.glock);
    switch (cmd) {
    case JORV_PLATFORM_CMD_SET_VIDEO_PLL:
        return setVideoPll(static_cast<const Jorv_SystemVPllClk *>(cmdArgs));
    case JORV_PLATFORM_CMD_GET_VIDEO_PLL:
        return getVideoPll(static_cast<Jorv_SystemVPllClk *>(cmdArgs));
    case JORV_PLATFORM_CMD_GET_PLATFORM_ID:
        *static_cast<UInt32 *>(cmdArgs) = gPlatformCommonObj.platformId;
        return TRLX_SOK;
    default:
        JORV_ERRPRINT("UNSUPPORTED_CMD: 0x%x\n", static_cast<unsigned>(cmd));
        return TRLX_EUNSUPPORTED_CMD;
    }
}
