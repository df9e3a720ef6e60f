/*
 * Capture VIP set-up and reset: the parser, converter, scaler and muxes of
 * an instance's path at create, the scaler parameters, the whole-VIP reset,
 * the port wait and the port disable. Registers are written at once.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_utils.h"
#include "drivers/capture/src/jorv_captPriv.h"
#include "hal/src/jorvhal_jorv.h"
#include "jorv_platform.h"

namespace {

// An optional setting that holds all ones means "keep the default". The value 0xFFFFFFFF itself
// therefore cannot be requested through the caller's parser structures.
constexpr UInt32 kKeep = 0xFFFFFFFFU;

// Writes the field only when the caller gave a real value. With a default of 1, a value of 0 gives
// 0, while kKeep leaves the 1, so zero remains a usable setting.
void override(UInt32 *field, UInt32 value)
{
    if (kKeep != value) {
        *field = value;
    }
}

// Picks the parser's sync type from the capture mode first. The input format then decides between
// the embedded-sync variants, and the interface width between the discrete ones. A mode not listed
// ends as single-channel embedded 4:2:2.
UInt32 syncTypeOf(const Jorv_CaptCreateParams *a)
{
    const bool yuv422 = (TRLX_DF_YUV422P == a->inDataFormat);
    switch (a->videoCaptureMode) {
    case JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC:
        return yuv422 ? JORVHAL_VIP_SYNC_TYPE_EMB_SINGLE_422_YUV : JORVHAL_VIP_SYNC_TYPE_EMB_SINGLE_RGB_OR_444_YUV;
    case JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_LINE_MUX_EMBEDDED_SYNC:
    case JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_LINE_MUX_SPLIT_LINE_EMBEDDED_SYNC:
        return yuv422 ? JORVHAL_VIP_SYNC_TYPE_EMB_LINE_YUV : JORVHAL_VIP_SYNC_TYPE_EMB_SINGLE_422_YUV;
    case JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC:
        if (!yuv422) {
            return JORVHAL_VIP_SYNC_TYPE_EMB_SINGLE_422_YUV;
        }
        // Only a count of exactly 2 selects the 2X type. Every other count, 1 and 3 included,
        // takes the 4X type.
        return (2U == a->numCh) ? JORVHAL_VIP_SYNC_TYPE_EMB_2X_422_YUV : JORVHAL_VIP_SYNC_TYPE_EMB_4X_422_YUV;
    case JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VBLK:
    case JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VSYNC:
    case JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_ACTVID_VBLK:
    case JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_ACTVID_VSYNC:
        // The input format plays no part here: a 24-bit interface gives the RGB type, while 8 and
        // 16 bits share the YUV type.
        return (JORV_CAPT_VIDEO_IF_MODE_24BIT == a->videoIfMode) ? JORVHAL_VIP_SYNC_TYPE_DIS_SINGLE_24B_RGB
                                                                  : JORVHAL_VIP_SYNC_TYPE_DIS_SINGLE_YUV;
    default:
        return JORVHAL_VIP_SYNC_TYPE_EMB_SINGLE_422_YUV;
    }
}

} // namespace

// Works in three layers whose order matters: both structures are zeroed, defaults are derived from
// the interface and capture modes, then the caller's values are laid on top. An override applied
// earlier would be lost to the derived default. Nothing is written to hardware here, the caller
// does that with the results.
void Jorv_captVipPortDefaults(const Jorv_CaptObj *pObj, JorvHal_VipConfig *instCfg, JorvHal_VipPortConfig *portCfg)
{
    const Jorv_CaptCreateParams *a = &pObj->createArgs;
    memset(instCfg, 0, sizeof(*instCfg));
    memset(portCfg, 0, sizeof(*portCfg));
    switch (a->videoIfMode) {
    case JORV_CAPT_VIDEO_IF_MODE_16BIT: instCfg->intfMode = JORVHAL_VIP_INTF_MODE_16B; break;
    case JORV_CAPT_VIDEO_IF_MODE_24BIT: instCfg->intfMode = JORVHAL_VIP_INTF_MODE_24B; break;
    default: instCfg->intfMode = JORVHAL_VIP_INTF_MODE_8B; break;
    }
    const UInt32 mode = a->videoCaptureMode;
    portCfg->ctrlChanSel = (JORV_CAPT_VIDEO_IF_MODE_16BIT == a->videoIfMode) ? 1U : 0U;
    // Only the two HSYNC modes get 0. The embedded-sync modes also get 1, as does the ACTVID pair.
    portCfg->disConfig.lineCaptureStyle =
        ((JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VBLK == mode) ||
         (JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VSYNC == mode))
            ? 0U : 1U;
    portCfg->disConfig.actvidPol = 1U;
    portCfg->syncType = syncTypeOf(a);
    // Follows the second half of the mode name: the two VSYNC modes give 1, and both VBLK modes as
    // well as all embedded ones give 0.
    portCfg->discreteBasicMode =
        ((JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VSYNC == mode) ||
         (JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_ACTVID_VSYNC == mode))
            ? 1U : 0U;
    // The instance and port structures are independent and each may be NULL, which leaves that
    // part at its defaults.
    if (NULL != a->vipParserInstConfig) {
        override(&instCfg->vipConfig.clipActive, a->vipParserInstConfig->clipActive);
        override(&instCfg->vipConfig.clipBlank, a->vipParserInstConfig->clipBlank);
    }
    const Jorv_VipPortConfig *u = a->vipParserPortConfig;
    if (NULL != u) {
        override(&portCfg->ctrlChanSel, u->ctrlChanSel);
        override(&portCfg->ancChSel8b, u->ancChSel8b);
        override(&portCfg->pixClkEdgePol, u->pixClkEdgePol);
        override(&portCfg->invertFidPol, u->invertFidPol);
        override(&portCfg->embConfig.errCorrEnable, u->embConfig.errCorrEnable);
        override(&portCfg->embConfig.srcNumPos, u->embConfig.srcNumPos);
        override(&portCfg->embConfig.isMaxChan3Bits, u->embConfig.isMaxChan3Bits);
        override(&portCfg->disConfig.fidSkewPostCnt, u->disConfig.fidSkewPostCnt);
        override(&portCfg->disConfig.fidSkewPreCnt, u->disConfig.fidSkewPreCnt);
        override(&portCfg->disConfig.lineCaptureStyle, u->disConfig.lineCaptureStyle);
        override(&portCfg->disConfig.fidDetectMode, u->disConfig.fidDetectMode);
        override(&portCfg->disConfig.actvidPol, u->disConfig.actvidPol);
        override(&portCfg->disConfig.vsyncPol, u->disConfig.vsyncPol);
        override(&portCfg->disConfig.hsyncPol, u->disConfig.hsyncPol);
    }
}

// Programs the instance's path with the port disabled. Scaler parameters are worked out before the
// converter, scaler, parser and muxes are written, so a refused scaling request returns with none
// of those blocks changed. The results of the later hardware calls are not passed on.
Int32 Jorv_captCreateVip(Jorv_CaptObj *pObj)
{
    Jorv_CaptCreateParams *a = &pObj->createArgs;
    Jcore_vipEnablePort(&pObj->resObj, FALSE);
    JorvHal_VipConfig instCfg;
    JorvHal_VipPortConfig portCfg;
    Jorv_captVipPortDefaults(pObj, &instCfg, &portCfg);

    JorvHal_ScConfig scCfg;
    Jorv_ScCoeffParams coeff;
    // Both are zeroed because they are used below even if no stream enables scaling, in which case
    // the loop never fills them.
    memset(&scCfg, 0, sizeof(scCfg));
    memset(&coeff, 0, sizeof(coeff));
    // All scaling streams read the same createArgs.scParams, so two of them produce one identical
    // configuration.
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        if (0U != a->outStreamInfo[s].scEnable) {
            const Int32 st = Jorv_captVipScConfigSetup(pObj, &scCfg, &coeff);
            if (TRLX_SOK != st) {
                return st;
            }
        }
    }
    // Converter, coefficients and parser are each programmed only if the instance holds a handle
    // to them. For the converter, the caller's matrix takes precedence over the one kept in
    // resObj.
    if (NULL != pObj->resObj.resInfo.cscHalHandle) {
        const Jorv_CscConfig *csc = (NULL != a->cscConfig) ? a->cscConfig : &pObj->resObj.cscConfig;
        (void)JorvHal_cscSetConfig(pObj->resObj.resInfo.cscHalHandle, csc, NULL);
    }
    (void)Jcore_vipSetScParams(&pObj->resObj, &scCfg);
    // Coefficients supplied by the host replace the default sets chosen during scaler set-up.
    const Jorv_ScCoeffParams *c = pObj->hostCfg.hasScCoeff ? &pObj->hostCfg.scCoeff : &coeff;
    if (NULL != pObj->resObj.resInfo.scHalHandle) {
        /* A failing call leaves the block as it was: create goes on. */
        (void)Jcore_vipSetScCoeff(&pObj->resObj, Jorv_captGetScCoeffMem(pObj->vipInstId), c);
    }
    if (NULL != pObj->resObj.resInfo.vipHalHandle) {
        (void)JorvHal_vipSetVipConfig(static_cast<JorvHal_VipInst>(pObj->resObj.resParams.vipInstId), &instCfg);
        (void)JorvHal_vipSetPortConfig(pObj->resObj.resInfo.vipHalHandle, &portCfg);
    }
    (void)Jcore_vipSetMux(&pObj->resObj, NULL);
    // The event is set for each virtual channel, not for each capture channel. One channel with
    // two virtual channels on each of two streams needs four calls.
    for (UInt32 ch = 0U; ch < pObj->numCh; ch++) {
        for (UInt32 s = 0U; s < pObj->numStream; s++) {
            const Jorv_CaptChObj *co = &pObj->chObj[s][ch];
            for (UInt32 k = 0U; k < co->vChannelNum; k++) {
                const UInt32 v = static_cast<UInt32>(co->vChannelId[k]);
                JorvHal_vpdmaSetFrameStartEvent(static_cast<JorvHal_VpdmaChannel>(v), JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE,
                                                JORVHAL_VPDMA_LM_0, NULL, 0U);
            }
        }
    }
    return TRLX_SOK;
}

// Turns the stored scaler parameters into the HAL configuration. It fills both outputs even when
// it returns TRLX_EFAIL, so callers must test the status before writing them.
Int32 Jorv_captVipScConfigSetup(Jorv_CaptObj *pObj, JorvHal_ScConfig *scCfg, Jorv_ScCoeffParams *coeffPrms)
{
    const Jorv_CaptScParams *p = &pObj->createArgs.scParams;
    // The output may equal the crop but not exceed it in either direction: 720x240 to 720x240
    // passes, 720x240 to 720x288 fails because 240 is below 288.
    const Int32 status = ((p->inCropCfg.cropWidth < p->outWidth) || (p->inCropCfg.cropHeight < p->outHeight))
                             ? TRLX_EFAIL : TRLX_SOK;
    memset(scCfg, 0, sizeof(*scCfg));
    scCfg->tarWidth = p->outWidth;
    scCfg->tarHeight = p->outHeight;
    scCfg->srcWidth = p->inWidth;
    scCfg->srcHeight = p->inHeight;
    scCfg->cropStartX = p->inCropCfg.cropStartX;
    scCfg->cropStartY = p->inCropCfg.cropStartY;
    scCfg->cropWidth = p->inCropCfg.cropWidth;
    scCfg->cropHeight = p->inCropCfg.cropHeight;
    scCfg->inFrameMode = static_cast<Jorv_ScanFormat>(1);
    scCfg->outFrameMode = static_cast<Jorv_ScanFormat>(1);
    // Peaking follows the width alone. A crop of 720 to 360 turns it on; 720 to 720 leaves it off
    // even if the height shrinks.
    scCfg->enablePeaking = (p->outWidth < p->inCropCfg.cropWidth) ? 1U : 0U;
    coeffPrms->scalarId = 0U;
    coeffPrms->hScalingSet = 5U;
    coeffPrms->vScalingSet = 5U;
    coeffPrms->coeffPtr = NULL;
    // The caller's settings replace the peaking choice made above. hsType and hPolyBypass are
    // fixed here rather than copied, and without scConfig both stay 0.
    if (NULL != p->scConfig) {
        scCfg->bypass = p->scConfig->bypass;
        scCfg->nonLinear = p->scConfig->nonLinear;
        scCfg->stripSize = p->scConfig->stripSize;
        scCfg->vsType = p->scConfig->vsType;
        scCfg->enablePeaking = p->scConfig->enablePeaking;
        scCfg->enableEdgeDetect = p->scConfig->enableEdgeDetect;
        scCfg->hsType = 0U;
        scCfg->hPolyBypass = 1U;
    }
    return status;
}

// Changes the scaling of an existing instance. It needs at least one stream with the scaler
// enabled and writes only the scaler parameters; the coefficients already loaded stay.
Int32 Jorv_captVipSetScParams(Jorv_CaptObj *pObj, const Jorv_CaptScParams *scParams)
{
    if ((NULL == pObj) || (NULL == scParams)) {
        return TRLX_EFAIL;
    }
    UInt32 s = 0U;
    // The search only establishes that a scaling stream exists, since its index is not used
    // afterwards. With no streams the loop ends at once and the call fails.
    while ((s < pObj->numStream) && (0U == pObj->createArgs.outStreamInfo[s].scEnable)) {
        s++;
    }
    if (s >= pObj->numStream) {
        return TRLX_EFAIL;
    }
    memcpy(&pObj->createArgs.scParams, scParams, sizeof(*scParams));
    JorvHal_ScConfig scCfg;
    Jorv_ScCoeffParams coeff;
    const Int32 status = Jorv_captVipScConfigSetup(pObj, &scCfg, &coeff);
    if (TRLX_SOK != status) {
        return status;
    }
    // The lock object lives until the function returns, so it covers the register write but not
    // the calculation before it.
    Tarnos_MaskLock lock;
    (void)Jcore_vipSetScParams(&pObj->resObj, &scCfg);
    return TRLX_SOK;
}

// Resets a whole VIP, so every port on it is affected. It sleeps, and must therefore be called
// from a task. An instance above 1 is refused before the lock is taken.
Int32 Jorv_captVipInstReset(UInt32 vipInst)
{
    if (vipInst > 1U) {
        return TRLX_EFAIL;
    }
    // The clock module's identifier differs from silicon 2.0 on. The same value is used to assert
    // and to release the reset.
    const bool rev20 = Jorv_platformGetCpuRev() >= JORV_PLATFORM_CPU_REV_2_0;
    const JorvHal_JorvClkcModule module =
        rev20 ? ((0U == vipInst) ? JORVHAL_JORV_CLKC_VIP0_VIP : JORVHAL_JORV_CLKC_VIP1_VIP)
              : ((0U == vipInst) ? JORVHAL_JORV_CLKC_VIP0 : JORVHAL_JORV_CLKC_VIP1);
    // The list lock is held from here to the end, sleeps included, because the abort descriptors
    // are built in one global buffer.
    const JorvHal_VipInst inst = static_cast<JorvHal_VipInst>(vipInst);
    (void)Jorv_captLmLock();
    Task_sleep(1U);
    (void)JorvHal_vipInstDisable(inst);
    (void)JorvHal_jorvClkcModuleReset(module, TRUE);
    (void)JorvHal_vipInstResetFIFO(inst, TRUE);
    Task_sleep(1U);
    // Each VIP owns 70 consecutive VPDMA channels: 38 to 107 for VIP0 and 108 to 177 for VIP1.
    const UInt32 first = (0U == vipInst) ? 38U : 108U;
    const UInt32 last = (0U == vipInst) ? 107U : 177U;
    UInt32 size = 0U;
    for (UInt32 ch = first; ch <= last; ch++) {
        // Checked before each write. Seventy descriptors of 16 bytes need 1120 bytes, which also
        // fits the 16-bit size passed to the post.
        JORV_assert((size + 16U) <= JORV_CAPT_ABORT_MEM_SIZE);
        JorvHal_vpdmaCreateAbortCtrlDesc(gJorv_captAbortDescMem + size, static_cast<JorvHal_VpdmaChannel>(ch));
        size += 16U;
    }
    (void)Jorv_captLmPostList(gJorv_captAbortDescMem, static_cast<UInt16>(size));
    Task_sleep(1U);
    /* Only the reset asserted here is released: the other modules' reset
     * bits belong to their own owners. */
    (void)JorvHal_jorvClkcModuleReset(module, FALSE);
    (void)JorvHal_vipInstResetFIFO(inst, FALSE);
    Task_sleep(1U);
    Jorv_captLmUnlock();
    return TRLX_SOK;
}

// Polls once per tick for at most 40 ticks. A time-out is not reported, and an instance without a
// parser handle simply waits the full time.
void Jorv_captVipWaitForComplete(Jorv_CaptObj *pObj)
{
    const Bool hasPort = (NULL != pObj->resObj.resInfo.vipHalHandle) ? TRUE : FALSE;
    const JorvHal_VipInst inst = static_cast<JorvHal_VipInst>(pObj->vipInstId);
    const JorvHal_VipPort port = static_cast<JorvHal_VipPort>(pObj->vipPortId);
    for (UInt32 i = 0U; i < 40U; i++) {
        if (hasPort && (0U != JorvHal_vipPortIsComplete(inst, port))) {
            break;
        }
        Task_sleep(1U);
    }
    // The flag is cleared after a time-out too, so that a late completion already raised does not
    // end the next wait early.
    if (hasPort) {
        (void)JorvHal_vipPortClearComplete(inst, port);
    }
}

// Only closes the port. It does not wait for the frame in progress; Jorv_captVipWaitForComplete
// does that separately.
Int32 Jorv_captStopVip(Jorv_CaptObj *pObj)
{
    Jcore_vipEnablePort(&pObj->resObj, FALSE);
    return TRLX_SOK;
}
