/*
 * VIP path core, per-frame work: a channel's outbound descriptors and
 * frame-start events, its register overlays (port, chroma down-sampler,
 * colour converter, scaler), run-time updates of size, crop and scaler,
 * and the scaler's coefficients and factors. Every operation works on
 * stream 0 of a channel.
 */
#include "core/src/jcore_scAdv.h"
#include "core/src/jcore_vip.h"

#include "core/src/jcore_vipResCommon.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_utils.h"
#include "hal/src/jorvhal_csc.h"

/* ------------------------------------------------------- descriptors */

Int32 Jcore_vipGetDescInfo(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, Jcore_DescInfo *descInfo)
{
    (void)layoutId;
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((NULL != descInfo), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj;
    Jcore_VipChObj *chObj;
    // Passing a message rather than NULL makes an unconfigured channel an error here, because the
    // description copied below has meaning only once setParams has filled it in. The layoutId is
    // ignored, so each layout gets the same answer.
    const Int32 entry = jcoreVipEnterChannel(handle, chNum, "Set the parameter before getting the descriptor info!!\n", &hObj, &chObj);
    if (TRLX_SOK != entry) {
        return entry;
    }
    (void)JorvUtils_memcpy(descInfo, &chObj->streamObj[0].descInfo, sizeof(*descInfo));
    return TRLX_SOK;
}

// Gives every VPDMA channel of the stream the same frame-start event, so the planes of one frame
// start together. The descriptor memory is not used: the event is set by channel number, and the
// descriptors stay as they are.
Int32 Jcore_vipSetFsEvent(Jcore_Handle handle, UInt32 chNum, JorvHal_VpdmaFSEvent fsEvent, const Jcore_DescMem *descMem)
{
    (void)descMem;
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj;
    Jcore_VipChObj *chObj;
    const Int32 entry =
        jcoreVipEnterChannel(handle, chNum, "Set the parameter before setting the frame start event!!\n", &hObj, &chObj);
    if (TRLX_SOK != entry) {
        return entry;
    }
    const Jcore_VipStreamObj &st = chObj->streamObj[0];
    for (UInt32 i = 0u; i < st.numDesc; i++) {
        JorvHal_vpdmaSetFrameStartEvent(st.vpdmaCh[i], fsEvent, JORVHAL_VPDMA_LM_0, NULL, 0u);
    }
    return TRLX_SOK;
}

// Builds the stream's outbound descriptors from the stored parameters, without any buffer address.
// It has to run before updateDesc and updateRtMem, which only patch single fields of a descriptor
// that already exists.
Int32 Jcore_vipProgramDesc(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, const Jcore_DescMem *descMem)
{
    (void)layoutId;
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((NULL != descMem), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj;
    Jcore_VipChObj *chObj;
    const Int32 entry =
        jcoreVipEnterChannel(handle, chNum, "Set the parameter before programming the descriptors!!\n", &hObj, &chObj);
    if (TRLX_SOK != entry) {
        return entry;
    }
    const Jcore_VipStreamObj &st = chObj->streamObj[0];
    const Jcore_VipInstObj *instObj = hObj->parent;
    for (UInt32 i = 0u; i < st.numDesc; i++) {
        // Descriptor order and plane order can differ, and bufIndex translates between them.
        // Channel, data type, pitch and merge flag are all read at the plane index so that they
        // describe the same plane. With bufIndex {1, 0}, for example, descriptor 0 carries the
        // pitch of plane 1.
        const UInt32 plane = st.bufIndex[i];
        JorvHal_VpdmaOutDescParams d;
        d.channel = st.vpdmaCh[plane];
        d.dataType = st.vpdmaChDataType[plane];
        // The stride field is 16 bits wide, so a pitch must not exceed 65535 bytes.
        d.lineStride = static_cast<UInt16>(st.corePrms.fmt.pitch[plane]);
        // Two fields merged into one buffer occupy alternate lines, so each field has to step over
        // the other's lines. With a pitch of 1440 bytes, successive lines of a field then lie 2880
        // bytes apart. All three conditions are needed: in memory mode, for progressive video or
        // for separate field buffers, lines follow each other directly.
        d.lineSkip = ((JCORE_OPMODE_CAPTURE == instObj->curMode) && (TRLX_SF_INTERLACED == st.corePrms.fmt.scanFormat) &&
                      (TRUE == st.corePrms.fmt.fieldMerged[plane]))
                         ? JORVHAL_VPDMA_LS_2
                         : JORVHAL_VPDMA_LS_1;
        d.notify = 0u;
        d.priority = JORVHAL_VPDMA_DATADESCPRIO_7;
        d.memType = static_cast<JorvHal_VpdmaMemoryType>(st.corePrms.memType);
        d.nextChannel = st.vpdmaCh[plane];
        // No size limit is set in the descriptor. That lets updateRtMem change the output size by
        // patching just the stride and memory type, with no need to build the descriptor again.
        d.maxWidth = JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_UNLIMITED;
        d.maxHeight = JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_UNLIMITED;
        d.is1DMem = 0u;
        Ptr descPtr = descMem->outDataDesc[i];
        // A return from here or from a failed creation leaves the earlier descriptors of the set
        // already written, so the caller has to treat the whole set as not programmed.
        JORV_assertOr((NULL != descPtr), return TRLX_EBADARGS);
        const Int32 status = JorvHal_vpdmaCreateOutBoundDataDesc(descPtr, &d);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
            return status;
        }
    }
    return TRLX_SOK;
}

// Points existing descriptors at the buffers of one frame. The channel comes from the frame
// itself, so frame->channelNum must be set correctly even when the handle has a single channel.
Int32 Jcore_vipUpdateDesc(Jcore_Handle handle, const Jcore_DescMem *descMem, const TRLX_Frame *frame, UInt32 fid)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((NULL != descMem), return TRLX_EBADARGS);
    JORV_assertOr((NULL != frame), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj;
    Jcore_VipChObj *chObj;
    const Int32 entry =
        jcoreVipEnterChannel(handle, frame->channelNum, "Set the parameter before updating the descriptors!!\n", &hObj, &chObj);
    if (TRLX_SOK != entry) {
        return entry;
    }
    const Jcore_VipStreamObj &st = chObj->streamObj[0];
    /* The address table has two rows. */
    const UInt32 row = (1u == fid) ? 1u : 0u;
    /* Every address is checked before any descriptor changes. */
    for (UInt32 i = 0u; i < st.numDesc; i++) {
        // Only fid 1 selects row 1; any other value reads row 0, which keeps the index inside the
        // table. A NULL address passes this test because its remainder is 0, and it is handled as
        // a dropped plane below. With an alignment of 16, for example, 0x1008 leaves 8 and is
        // refused.
        const UInt32 addr = Jorv_ptrToAddr(frame->addr[row][st.bufIndex[i]]);
        if (0u != (addr % JORVHAL_VPDMA_BUF_ADDR_ALIGN)) {
            JORV_ERRPRINT("EINVALID_PARAMS: buffer address 0x%08x not a multiple of %d bytes!!\n",
                          static_cast<unsigned>(addr), static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
            // Nothing has been written at this point, so the descriptors still hold the addresses
            // of the previous update.
            return TRLX_EINVALID_PARAMS;
        }
    }
    for (UInt32 i = 0u; i < st.numDesc; i++) {
        Ptr descPtr = descMem->outDataDesc[i];
        JORV_assertOr((NULL != descPtr), return TRLX_EBADARGS);
        Ptr addr = frame->addr[row][st.bufIndex[i]];
        JorvHal_vpdmaSetDescAddress(descPtr, 0u, addr);
        if (NULL == addr) {
            // A plane without a buffer keeps its descriptor, but its data is discarded instead of
            // being written to address 0. The memory type is forced to non-tiled because no real
            // buffer backs the configured type.
            JorvHal_vpdmaSetDescDropData(descPtr, TRUE);
            JorvHal_vpdmaSetDescMemType(descPtr, JORVHAL_VPDMA_MT_NONTILEDMEM);
        } else {
            // The drop flag has to be cleared explicitly: descriptors are reused from frame to
            // frame, and one NULL plane would otherwise keep its data dropped in later frames. The
            // memory type is restored for the same reason.
            JorvHal_vpdmaSetDescDropData(descPtr, FALSE);
            JorvHal_vpdmaSetDescMemType(descPtr, st.corePrms.memType);
        }
    }
    return TRLX_SOK;
}

/* ---------------------------------------------------------- registers */

Int32 Jcore_vipProgramReg(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj;
    Jcore_VipChObj *chObj;
    const Int32 entry =
        jcoreVipEnterChannel(handle, chNum, "Set the parameter before programming the overlay memory!!\n", &hObj, &chObj);
    if (TRLX_SOK != entry) {
        return entry;
    }
    Jcore_VipInstObj *instObj = hObj->parent;
    Jcore_VipStreamObj *streamObj = &chObj->streamObj[0];
    Int32 status;
    // With descriptor memory, the settings go into overlays; without it, the same configuration
    // calls are made with a NULL overlay. The module blocks must be created first, since the
    // configuration calls further down write into them.
    if (NULL != descMem) {
        // An overlay buffer may be NULL only when getDescInfo reported a size of 0 for it, meaning
        // that the path needs none.
        JORV_assertOr((0u == streamObj->descInfo.shadowOvlySize) || (NULL != descMem->shadowOvlyMem),
                      return TRLX_EBADARGS);
        JORV_assertOr((0u == streamObj->descInfo.nonShadowOvlySize) || (NULL != descMem->nonShadowOvlyMem),
                      return TRLX_EBADARGS);
        for (UInt32 halCnt = 0u; halCnt < JCORE_VIP_NUM_HAL; halCnt++) {
            // Modules outside the path have no block in the shadow overlay, so they are skipped.
            // The loop covers the scaler and the converter only; the third isModReq entry, the
            // down-sampler bypass, has no module handle here.
            if (TRUE != streamObj->isModReq[halCnt]) {
                continue;
            }
            JORV_assertOr((NULL != instObj->createCfgOvly[halCnt]), return TRLX_EFAIL);
            JORV_assertOr((NULL != instObj->halHandle[halCnt]), return TRLX_EFAIL);
            status = instObj->createCfgOvly[halCnt](instObj->halHandle[halCnt],
                                                     jcoreVipBytesAt(descMem->shadowOvlyMem, streamObj->ovlyOffset[halCnt]));
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("HAL Create Overlay Failed for HAL Id: %d!!\n", static_cast<int>(halCnt));
                return status;
            }
        }
    }
    if (TRUE == streamObj->isModReq[JCORE_VIP_HAL_SC]) {
        status = JorvHal_scSetConfig(instObj->halHandle[JCORE_VIP_HAL_SC], &streamObj->scHalCfg,
                                     (NULL != descMem)
                                         ? jcoreVipBytesAt(descMem->shadowOvlyMem, streamObj->ovlyOffset[JCORE_VIP_HAL_SC])
                                         : NULL);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("SCALAR HAL Create Overlay Failed!!\n");
            return status;
        }
    }
    if (TRUE == streamObj->isModReq[JCORE_VIP_HAL_CSC]) {
        status = JorvHal_cscSetConfig(instObj->halHandle[JCORE_VIP_HAL_CSC], &streamObj->cscHalCfg,
                                      (NULL != descMem)
                                          ? jcoreVipBytesAt(descMem->shadowOvlyMem, streamObj->ovlyOffset[JCORE_VIP_HAL_CSC])
                                          : NULL);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("CSC HAL Create Overlay Failed!!\n");
            return status;
        }
    }
    // The path's own registers live in the non-shadow overlay. It is created before the
    // multiplexer settings are put into it, and the status of that last step is the result of the
    // whole operation.
    if (NULL != descMem) {
        status = Jcore_vipCreateConfigOvly(&hObj->resObj, descMem->nonShadowOvlyMem);
        if (TRLX_SOK != status) {
            return status;
        }
        return Jcore_vipSetMux(&hObj->resObj, descMem->nonShadowOvlyMem);
    }
    return Jcore_vipSetMux(&hObj->resObj, NULL);
}

namespace {

/* A stream's parameters and scaler configuration as the run-time records
 * would leave them (*prms, *sc), checked as the format and the scaler
 * layer check them; the refusal is printed. */
Int32 vipRtCandidate(const Jcore_VipStreamObj *streamObj, const Jcore_VipRtParams *rt, Jcore_VipParams *prms,
                     JorvHal_ScConfig *sc)
{
    *prms = streamObj->corePrms;
    *sc = streamObj->scHalCfg;
    // Without a record the candidate equals the present state, so updateRtMem then simply writes
    // the current settings again.
    if (NULL == rt) {
        return TRLX_SOK;
    }
    if (NULL != rt->outFrmPrms) {
        const Jorv_FrameParams &out = *rt->outFrmPrms;
        // Pitch and memory type can still change without a scaler. A 1280x720 stream, for
        // instance, accepts a new pitch at 1280x720 but refuses 640x360.
        if ((TRUE != streamObj->isModReq[JCORE_VIP_HAL_SC]) &&
            ((out.width != prms->fmt.width) || (out.height != prms->fmt.height))) {
            /* Without a scaler the path delivers its input size. */
            JORV_ERRPRINT("EINVALID_PARAMS: no scaler to change the output size!!\n");
            return TRLX_EINVALID_PARAMS;
        }
        prms->fmt.width = out.width;
        prms->fmt.height = out.height;
        // All pitches are replaced, and a zero is not read as "unchanged", so the caller must fill
        // in the pitch of each plane in use.
        for (UInt32 p = 0u; p < TRLX_MAX_PLANES; p++) {
            prms->fmt.pitch[p] = out.pitch[p];
        }
        prms->memType = out.memType;
        if (TRLX_SOK != jcoreVipCheckParams(prms)) {
            JORV_ERRPRINT("Invalid Format!!\n");
            return TRLX_EINVALID_PARAMS;
        }
    }
    // Input size, crop and scaler records matter only to the scaler. On a path without one they
    // are ignored rather than refused.
    if (TRUE != streamObj->isModReq[JCORE_VIP_HAL_SC]) {
        return TRLX_SOK;
    }
    if (NULL != rt->inFrmPrms) {
        prms->srcWidth = rt->inFrmPrms->width;
        // When deinterlacing, the record gives the height of a field while the scaler sees whole
        // frames: 720x240 becomes a source of 720x480.
        prms->srcHeight = (TRUE == rt->isDeinterlacing) ? (2u * rt->inFrmPrms->height) : rt->inFrmPrms->height;
    }
    // An explicit crop wins. Otherwise a new input size resets the crop to the full input, because
    // the old window might reach outside it: a 1920x1080 crop cannot stay when the source becomes
    // 720x480. With neither record, the present crop is kept.
    if (NULL != rt->scCropCfg) {
        prms->cropCfg = *rt->scCropCfg;
    } else if (NULL != rt->inFrmPrms) {
        prms->cropCfg = {0u, 0u, prms->srcWidth, prms->srcHeight};
    }
    if (NULL != rt->scRtCfg) {
        prms->scCfg.bypass = rt->scRtCfg->scBypass;
        jcoreScTakeRtPhase(rt->scRtCfg, sc);
    }
    // The size and crop fields are copied from the merged parameters even when only one record was
    // given, so that the parameters and the scaler configuration never disagree. Fields not
    // touched here keep the values of the stored configuration.
    sc->srcWidth = prms->srcWidth;
    sc->srcHeight = prms->srcHeight;
    sc->tarWidth = prms->fmt.width;
    sc->tarHeight = prms->fmt.height;
    sc->cropStartX = prms->cropCfg.cropStartX;
    sc->cropStartY = prms->cropCfg.cropStartY;
    sc->cropWidth = prms->cropCfg.cropWidth;
    sc->cropHeight = prms->cropCfg.cropHeight;
    // A bypassed scaler skips the check below, so its limits do not apply to that configuration.
    sc->bypass = prms->scCfg.bypass;
    /* What the scaler layer refuses before it writes anything. */
    if ((0u == sc->bypass) && (TRLX_SOK != JorvHal_scCheckConfig(sc))) {
        JORV_ERRPRINT("Runtime SCALAR HAL Config Overlay Failed!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    return TRLX_SOK;
}

} // namespace

// Runs the same calculation as updateRtMem on local copies and throws them away. Keep new
// parameter checks in vipRtCandidate, or the two answers will drift apart. Descriptor and overlay
// memory are not examined here.
Int32 jcoreVipCheckRt(Jcore_Handle handle, const Jcore_RtCheck *check)
{
    Jcore_VipHandleObj *hObj;
    Jcore_VipChObj *chObj;
    const Int32 entry =
        jcoreVipEnterChannel(handle, check->chNum, "Set the parameter before updating the descriptors!!\n", &hObj, &chObj);
    if (TRLX_SOK != entry) {
        return entry;
    }
    Jcore_VipParams prms;
    JorvHal_ScConfig sc;
    return vipRtCandidate(&chObj->streamObj[0], static_cast<const Jcore_VipRtParams *>(check->rtPrms), &prms, &sc);
}

// Applies a run-time change to memory that programDesc and programReg have already prepared: the
// scaler block is rewritten and the descriptors are patched. The data type, line skip and path
// stay as they were set up.
Int32 Jcore_vipUpdateRtMem(Jcore_Handle handle, const Jcore_DescMem *descMem, UInt32 chNum, const void *rtPrms,
                           UInt32 frmIdx)
{
    (void)frmIdx;
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((NULL != descMem), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj;
    Jcore_VipChObj *chObj;
    const Int32 entry = jcoreVipEnterChannel(handle, chNum, "Set the parameter before updating the descriptors!!\n", &hObj, &chObj);
    if (TRLX_SOK != entry) {
        return entry;
    }
    Jcore_VipInstObj *instObj = hObj->parent;
    Jcore_VipStreamObj *streamObj = &chObj->streamObj[0];
    const Jcore_VipRtParams *rt = static_cast<const Jcore_VipRtParams *>(rtPrms);

    /* The change is worked out on copies and kept only when the scaler and
     * the descriptors can take it. */
    Jcore_VipParams prms;
    JorvHal_ScConfig sc;
    const Int32 checked = vipRtCandidate(streamObj, rt, &prms, &sc);
    if (TRLX_SOK != checked) {
        return checked;
    }
    if (TRUE == streamObj->isModReq[JCORE_VIP_HAL_SC]) {
        JORV_assertOr((0u == streamObj->descInfo.shadowOvlySize) || (NULL != descMem->shadowOvlyMem),
                      return TRLX_EBADARGS);
        /* The scaler layer checks a non-bypassed configuration before it
         * writes anything, and prints why it refuses. */
        const Int32 status = JorvHal_scSetConfig(instObj->halHandle[JCORE_VIP_HAL_SC], &sc,
                                                 jcoreVipBytesAt(descMem->shadowOvlyMem, streamObj->ovlyOffset[JCORE_VIP_HAL_SC]));
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Runtime SCALAR HAL Config Overlay Failed!!\n");
            // The stored parameters are still the old ones here, and whatever status the scaler
            // layer gave is reported as invalid parameters.
            return TRLX_EINVALID_PARAMS;
        }
    }
    // Storing comes before the loop because the loop takes stride and memory type from the stored
    // parameters. Later calls, such as getScFactorConfig and the next run-time update, also start
    // from these values.
    streamObj->corePrms = prms;
    streamObj->scHalCfg = sc;

    for (UInt32 k = 0u; k < streamObj->numDesc; k++) {
        Ptr descPtr = descMem->outDataDesc[k];
        JORV_assertOr((NULL != descPtr), return TRLX_EBADARGS);
        JorvHal_vpdmaSetLineStride(descPtr, streamObj->corePrms.fmt.pitch[streamObj->bufIndex[k]]);
        JorvHal_vpdmaSetDescMemType(descPtr, streamObj->corePrms.memType);
    }
    return TRLX_SOK;
}

/* ------------------------------------------------------------ scaler */

Int32 Jcore_vipProgramScCoeff(Jcore_Handle handle, UInt32 chNum, Jcore_ScCoeffParams *coeffPrms)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((NULL != coeffPrms), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj;
    Jcore_VipChObj *chObj;
    const Int32 entry =
        jcoreVipEnterChannel(handle, chNum, "Set the parameter before programming the overlay memory!!\n", &hObj, &chObj);
    if (TRLX_SOK != entry) {
        return entry;
    }
    Jcore_VipInstObj *instObj = hObj->parent;
    if (TRUE != chObj->streamObj[0].isModReq[JCORE_VIP_HAL_SC]) {
        JORV_ERRPRINT("Scalar is not present to be programmed!!\n");
        return TRLX_EFAIL;
    }
    // User coefficients take precedence, and the two scaling set numbers are then ignored.
    // Otherwise the sets choose the coefficients. In both cases the memory pointers are passed by
    // address, so the scaler layer can change them in the caller's record.
    if (NULL == coeffPrms->userCoeffPtr) {
        const JorvHal_ScCoeffConfig sets = {coeffPrms->hScalingSet, coeffPrms->vScalingSet};
        return JorvHal_scCreateCoeffOvly(instObj->halHandle[JCORE_VIP_HAL_SC], &sets, &coeffPrms->horzCoeffMemPtr,
                                         &coeffPrms->vertCoeffMemPtr, &coeffPrms->vertBilinearCoeffMemPtr);
    }
    return JorvHal_scCreateUserCoeffOvly(instObj->halHandle[JCORE_VIP_HAL_SC],
                                         static_cast<const Jorv_ScCoeff *>(coeffPrms->userCoeffPtr),
                                         &coeffPrms->horzCoeffMemPtr, &coeffPrms->vertCoeffMemPtr,
                                         &coeffPrms->vertBilinearCoeffMemPtr);
}

Int32 Jcore_vipGetScFactorConfig(Jcore_Handle handle, UInt32 chNum, JorvHal_ScFactorConfig *scFactorConfig,
                                 const Jcore_DescMem *descMem)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((NULL != scFactorConfig), return TRLX_EBADARGS);
    JORV_assertOr((NULL != descMem), return TRLX_EBADARGS);
    JORV_assertOr((NULL != descMem->shadowOvlyMem), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj = static_cast<Jcore_VipHandleObj *>(handle);
    // This uses the plain channel lookup, which checks only the range. A path without the scaler
    // is turned away by the module flag below.
    Jcore_VipChObj *chObj = jcoreVipChannelOf(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    Jcore_VipStreamObj &st = chObj->streamObj[0];
    if ((TRUE != st.isModReq[JCORE_VIP_HAL_SC]) || (NULL == hObj->parent)) {
        JORV_ERRPRINT("Scalar is not present to get the scaling factor!!\n");
        return TRLX_EFAIL;
    }
    // The factors are worked out from the stored scaler configuration, so they follow the last
    // accepted updateRtMem. The overlay passed must be the one that holds this channel's scaler
    // block, at the same offset programReg used.
    return JorvHal_scGetScFactorConfig(hObj->parent->halHandle[JCORE_VIP_HAL_SC], &st.scHalCfg, scFactorConfig,
                                       jcoreVipBytesAt(descMem->shadowOvlyMem, st.ovlyOffset[JCORE_VIP_HAL_SC]));
}
