/*
 * Video PLL driver (driver id 0x600): sets the pixel clocks of the three
 * video PLLs for the host and tells it the platform id.
 *
 * Every handle is the platform state itself; the platform lock serialises
 * the commands and is held through the divider search and the PLL
 * programming with its sleeps.
 *
 * The divider search finds, in the fixed order N, M, M2 (first match wins),
 * the dividers whose single-precision output frequency equals the target
 * exactly. It is done in float on purpose: the host build and the Cortex-M3
 * then find the same dividers. The loops skip only what cannot match
 * (outside the DCO range, dividers whose quotient cannot equal the target),
 * so the answer is the one of the full search, reached in a fraction of the
 * time, also when there is none.
 */
#include "jorv_platform.h"

#include "common/src/jorv_debug.h"
#include "platforms/src/jorv_platformCommon.h"
#include "platforms/zerb/src/jorv_zerbRegs.h"
#include "tarnos/tarnos.h"

namespace {

/* Search ranges and constants of the video PLLs (20 MHz reference). */
constexpr UInt32 kRefClkHz = 20000000U;
constexpr UInt32 kNMin = 19U;
constexpr UInt32 kNMax = 255U;
constexpr UInt32 kMMin = 2U;
constexpr UInt32 kMMax = 4094U;
constexpr UInt32 kM2Min = 1U;
constexpr UInt32 kM2Max = 127U;
constexpr Float kRefMaxHz = 2500000.0f;   /* the reference after the pre-divider stays below */
constexpr Float kDcoLowHz = 500000000.0f; /* DCO range (exclusive), times the range factor */
constexpr Float kDcoHighHz = 1000000000.0f;
constexpr UInt64 kHighRangeAboveHz = 1000000000U; /* targets above use the high DCO range */

/* Rate rules (kHz): the RF encoder runs only at 54 MHz, the others never. */
constexpr UInt32 kRfRateKHz = 54000U;

/* A 54 MHz target takes these fixed dividers once the search finds it. */
constexpr UInt32 k54MHzTargetHz = 54000000U;
constexpr UInt32 k54MHzN = 19U;
constexpr UInt32 k54MHzM = 1080U;
constexpr UInt32 k54MHzM2 = 20U;

/* HDMI: the request is rounded to 500 kHz and the PLL runs at ten times it. */
constexpr UInt32 kHdmiStepKHz = 500U;
constexpr UInt64 kHdmiHzPerKHz = 10000U;
constexpr UInt32 kHdmiPostDivAboveKHz = 50000U; /* from here on M2 is multiplied by 10 */
constexpr UInt32 kHdmiPostDiv = 10U;

/* Clock-control words: DCO range 1 or 2; the HDMI output bits. */
constexpr UInt32 kClkCtrlRange1 = 0x801U;
constexpr UInt32 kClkCtrlRange2 = 0x1001U;
constexpr UInt32 kClkCtrlHdmi = 0x200A0000U;

Bool isOwnHandle(Tdrv_Handle handle)
{
    return handle == static_cast<Tdrv_Handle>(&gPlatformCommonObj);
}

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

/* First divider pair (smallest M, then smallest M2) of one N whose
 * single-precision output dco / M2 equals the target, the DCO strictly
 * inside (dcoLow, dcoHigh); FALSE when this N has none.
 *
 * Walked by M2: fl(M * ref) / M2 equals the target only for M within a few
 * millionths of target * M2 / ref (M is at most 4094), so the M next to that
 * ratio are the only candidates; the DCO and the quotient only grow with M,
 * so the first candidate that matches is that M2's smallest M. Keeping the
 * smallest M over all M2 (M2 ascending, ties to the earlier) gives the pair
 * that walking M, then M2, meets first. */
Bool firstMatchOfN(Float ref, Float target, Float dcoLow, Float dcoHigh, UInt32 *mOut, UInt32 *m2Out)
{
    /* Wide margins: a DCO that matches is within a few millionths of
     * target * M2. */
    const Float wantLow = dcoLow * 0.99f;
    const Float wantHigh = dcoHigh * 1.01f;
    UInt32 bestM = 0U;
    UInt32 bestM2 = 0U;
    for (UInt32 m2 = kM2Min; m2 <= kM2Max; m2++) {
        const Float m2f = static_cast<Float>(m2);
        const Float want = target * m2f;
        if (!(want > wantLow) || !(want < wantHigh)) {
            continue;
        }
        const Float ratio = want / ref;
        if (!(ratio < static_cast<Float>(kMMax + 3U))) {
            continue;
        }
        const UInt32 c = static_cast<UInt32>(ratio);
        const UInt32 first = (c > (kMMin + 1U)) ? (c - 1U) : kMMin;
        const UInt32 last = ((c + 2U) < kMMax) ? (c + 2U) : kMMax;
        for (UInt32 m = first; m <= last; m++) {
            if ((0U != bestM) && (m >= bestM)) {
                break; /* only a smaller M comes first */
            }
            const Float dco = static_cast<Float>(m) * ref;
            if (!(dco > dcoLow) || !(dco < dcoHigh)) {
                continue;
            }
            if ((dco / m2f) == target) {
                bestM = m;
                bestM2 = m2;
                break;
            }
        }
    }
    if (0U == bestM) {
        return FALSE;
    }
    *mOut = bestM;
    *m2Out = bestM2;
    return TRUE;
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

Int32 Jorv_platformVPllFindDividers(UInt32 outputVenc, UInt32 outputClkKHz, Jorv_VideoPllCtrl *ctrl)
{
    JORV_assert(NULL != ctrl);
    if (NULL == ctrl) {
        return TRLX_EBADARGS;
    }

    /* Target in Hz, computed wide: a rate whose target does not fit 32 bits
     * is refused rather than programmed as a wrapped, different rate. */
    const Bool isHdmi = (JORV_SYSTEM_VPLL_OUTPUT_HDMI == outputVenc);
    UInt64 targetHz;
    UInt32 postDiv = 1U;
    if (isHdmi) {
        const UInt64 rest = outputClkKHz % kHdmiStepKHz;
        const UInt64 roundedKHz =
            (rest < (kHdmiStepKHz / 2U)) ? (outputClkKHz - rest) : (outputClkKHz + (kHdmiStepKHz - rest));
        targetHz = roundedKHz * kHdmiHzPerKHz;
        postDiv = (roundedKHz >= kHdmiPostDivAboveKHz) ? kHdmiPostDiv : 1U;
    } else {
        targetHz = static_cast<UInt64>(outputClkKHz) * 1000U;
    }
    if (targetHz > 0xFFFFFFFFU) {
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 target = static_cast<UInt32>(targetHz);
    const UInt32 range = (targetHz > kHighRangeAboveHz) ? 2U : 1U;

    const Float targetF = static_cast<Float>(target);
    const Float dcoLow = kDcoLowHz * static_cast<Float>(range);
    const Float dcoHigh = kDcoHighHz * static_cast<Float>(range);

    /* Every quotient lies in [fl(dcoLow / 127), dcoHigh): outside it no
     * divider setting can match, and the answer comes at once. */
    if (!(targetF < dcoHigh) || (targetF < (dcoLow / static_cast<Float>(kM2Max)))) {
        return TRLX_EFAIL;
    }

    Bool found = FALSE;
    UInt32 foundN = 0U;
    UInt32 foundM = 0U;
    UInt32 foundM2 = 0U;
    for (UInt32 n = kNMin; (n <= kNMax) && !found; n++) {
        const Float ref = static_cast<Float>(kRefClkHz / (n + 1U));
        if (!(ref < kRefMaxHz)) {
            continue;
        }
        /* The reference only falls with N: once the largest M stays below
         * the DCO range, no later N can reach it either. */
        if (!((static_cast<Float>(kMMax) * ref) > dcoLow)) {
            break;
        }
        if (firstMatchOfN(ref, targetF, dcoLow, dcoHigh, &foundM, &foundM2)) {
            found = TRUE;
            foundN = n;
        }
        if (k54MHzTargetHz == target) {
            break; /* decided by the first N */
        }
    }
    if (!found) {
        return TRLX_EFAIL;
    }

    if (k54MHzTargetHz == target) {
        foundN = k54MHzN;
        foundM = k54MHzM;
        foundM2 = k54MHzM2;
    }
    ctrl->__n = foundN;
    ctrl->__m = foundM;
    ctrl->__m2 = foundM2 * postDiv;
    ctrl->clkCtrlValue = ((2U == range) ? kClkCtrlRange2 : kClkCtrlRange1) | (isHdmi ? kClkCtrlHdmi : 0U);
    return TRLX_SOK;
}

Tdrv_Handle Jorv_platformCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                                const TRLX_DrvCbParams *tdmCbParams)
{
    (void)drvId;
    (void)instanceId;
    (void)createArgs;
    (void)createStatusArgs;
    (void)tdmCbParams;
    JORV_assert(NULL != gPlatformCommonObj.glock);
    if (NULL == gPlatformCommonObj.glock) {
        return NULL;
    }
    Tarnos_SemLock lock(gPlatformCommonObj.glock);
    gPlatformCommonObj.openCnt++;
    return &gPlatformCommonObj;
}

Int32 Jorv_platformDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)handle;
    (void)deleteArgs;
    JORV_assert(NULL != gPlatformCommonObj.glock);
    if (NULL == gPlatformCommonObj.glock) {
        return TRLX_EFAIL;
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
    if (!isOwnHandle(handle)) {
        JORV_ERRPRINT("EBADARGS: not a handle of the video PLL driver\n");
        return TRLX_EBADARGS;
    }
    JORV_assert(NULL != gPlatformCommonObj.glock);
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

void Jorv_platformFillDrvOps(TRLX_DrvOps *drvOps)
{
    drvOps->drvId = JORV_DRVID_PLATFORM;
    drvOps->create = Jorv_platformCreate;
    drvOps->deleteFxn = Jorv_platformDelete;
    drvOps->control = Jorv_platformControl;
    drvOps->queue = NULL;
    drvOps->dequeue = NULL;
    drvOps->processFrames = NULL;
    drvOps->getProcessedFrames = NULL;
}
