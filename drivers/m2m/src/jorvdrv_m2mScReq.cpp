/*
 * Memory-to-memory scaler: the request road. Process frames checks the
 * host's request, copies its lists into a request record, builds the
 * request's descriptors in a free descriptor set and submits it; the list
 * manager's callback completes it and starts a waiting one; get processed
 * frames hands finished requests back.
 *
 * Host records are read through copies: the frame lists once they are
 * checked, each position's frames and run-time records while it is built,
 * so that nothing the host rewrites meanwhile reaches a table index or a
 * core.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "core/src/jcore_sec.h"
#include "core/src/jcore_swp.h"
#include "core/src/jorvcore_vip.h"
#include "drivers/m2m/src/jorvdrv_m2mSc.h"
#include "drivers/m2m/src/jorvdrv_m2mScPriv.h"
#include "drivers/m2m/src/jorvdrv_m2mSlice.h"
#include "drivers/src/trlx_drvMgr.h"

// Counts waiting requests that the callback could not start. A failure inside
// JorvMdrv_scProcessFrms is not counted, as its caller gets the status directly.
UInt32 gJorvMdrvScFailedStarts;

namespace {

inline UInt8 *bytes(Ptr p) { return static_cast<UInt8 *>(p); }

/* A run-time record read once, with its four members. */
struct RtCopy {
    // After copyRt the pointers in rt are either NULL or lead to the members below, so code using
    // them reads driver memory.
    Jorv_M2mScRtParams rt;
    Jorv_FrameParams in, out;
    Jorv_CropConfig crop;
    Jorv_ScRtConfig sc;
};

/* NULL: none; FALSE for a record or member outside host memory. */
Bool copyRt(const void *hostRt, RtCopy *c, Bool *present)
{
    *present = FALSE;
    if (NULL == hostRt) {
        return TRUE;
    }
    if (FALSE == Jorv_hostPtrIsValid(hostRt, sizeof(Jorv_M2mScRtParams))) {
        return FALSE;
    }
    // The pointers are checked in the copy, not in the host's record, so the address that was
    // checked is the one that is read.
    memcpy(&c->rt, hostRt, sizeof(c->rt));
    if ((FALSE == Jorv_hostOptPtrIsValid(c->rt.inFrmPrms, sizeof(Jorv_FrameParams))) ||
        (FALSE == Jorv_hostOptPtrIsValid(c->rt.outFrmPrms, sizeof(Jorv_FrameParams))) ||
        (FALSE == Jorv_hostOptPtrIsValid(c->rt.srcCropCfg, sizeof(Jorv_CropConfig))) ||
        (FALSE == Jorv_hostOptPtrIsValid(c->rt.scCfg, sizeof(Jorv_ScRtConfig)))) {
        return FALSE;
    }
    if (NULL != c->rt.inFrmPrms) {
        c->in = *c->rt.inFrmPrms;
        // From here on the record refers to the copy; the same is done for each of the other three
        // members.
        c->rt.inFrmPrms = &c->in;
    }
    if (NULL != c->rt.outFrmPrms) {
        c->out = *c->rt.outFrmPrms;
        c->rt.outFrmPrms = &c->out;
    }
    if (NULL != c->rt.srcCropCfg) {
        c->crop = *c->rt.srcCropCfg;
        c->rt.srcCropCfg = &c->crop;
    }
    if (NULL != c->rt.scCfg) {
        c->sc = *c->rt.scCfg;
        c->rt.scCfg = &c->sc;
    }
    *present = TRUE;
    // TRUE with present still FALSE means that the host gave no record; only a complete copy sets
    // present.
    return TRUE;
}

/* A frame's buffers as the cores see them: the plane addresses the path
 * uses, 16-byte aligned and in host memory. */
Bool frameAddrsOk(const TRLX_Frame *f, UInt32 planes)
{
    for (UInt32 p = 0U; p < planes; p++) {
        // Looks at the first field's addresses only, one for each plane. The low four bits must be
        // zero: an address ending in 8 is refused, one ending in 0 passes this test.
        const UInt32 a = Jorv_ptrToAddr(f->addr[0][p]);
        if ((0U != (a & 0xFU)) || (FALSE == Jorv_hostMemIsValid(a, 1U))) {
            return FALSE;
        }
    }
    return TRUE;
}

// YUV420 semi-planar keeps luma and chroma in two buffers. The other formats are treated as one
// plane, and their second address is not looked at.
UInt32 planesOf(UInt32 dataFormat) { return (TRLX_DF_YUV420SP_UV == dataFormat) ? 2U : 1U; }

/* Lays a scratch-pad object out for the channel it stands in for now (its
 * block was sized for the handle's largest needs) and writes its syncs. */
void relayoutScratch(JorvMdrv_ScChObj *sp, const JorvMdrv_ScChObj *cfg, UInt32 mode, UInt32 s)
{
    UInt8 *p = sp->descSetPtr + (s * JorvMdrvScDescSetBytes(cfg));
    // Only per-channel sets begin with two coefficient slots and a configuration descriptor of 16
    // bytes each, 48 bytes together. In per-handle mode the data descriptors come first.
    if (JORV_M2M_SC_MODE_PER_CHANNEL == mode) {
        sp->coeffDescPtr[s][0] = p;
        sp->coeffDescPtr[s][1] = p + 16U;
        // Both slots get a dummy, as the block may be read from the first slot and must find a
        // valid descriptor there.
        JorvHal_vpdmaCreateDummyDesc(sp->coeffDescPtr[s][0]);
        JorvHal_vpdmaCreateDummyDesc(sp->coeffDescPtr[s][1]);
        p += 32U;
        sp->configDescPtr[s] = p;
        p += 16U;
    }
    // The order is output data, input data, sync control, reload. With 48 bytes in front, one
    // output, two inputs and two syncs, the outputs start at 48, the inputs at 80, the syncs at
    // 144 and the reload descriptor at 176.
    UInt8 *firstOut = p;
    for (UInt32 k = 0U; k < cfg->numOutDataDesc; k++) {
        sp->coreDescMem[0][s].outDataDesc[k] = p;
        p += 32U;
    }
    for (UInt32 k = 0U; k < cfg->numInDataDesc; k++) {
        sp->coreDescMem[1][s].inDataDesc[k] = p;
        p += 32U;
    }
    sp->sochCtrlDesc[s] = p;
    for (UInt32 k = 0U; k < cfg->numSochDesc; k++) {
        JorvHal_vpdmaCreateSOCHCtrlDesc(p, static_cast<JorvHal_VpdmaChannel>(cfg->sochChNum[k]));
        p += 16U;
    }
    // Only the place is fixed here. The build loop writes the descriptor when another frame
    // follows; otherwise the address goes to the list manager.
    sp->rldDescPtr[s] = p;
    /* The block is read from the same head as the channel's own. */
    const Bool atCoeff = (cfg->firstDescPtr[s] == cfg->coeffDescPtr[s][0]) ? TRUE : FALSE;
    sp->firstDescPtr[s] = (JORV_M2M_SC_MODE_PER_CHANNEL == mode)
                              ? ((TRUE == atCoeff) ? sp->coeffDescPtr[s][0] : sp->configDescPtr[s])
                              : firstOut;
    for (UInt32 c = 0U; c < 2U; c++) {
        // The overlay memory is borrowed from the channel's own object; a scratch-pad object has
        // only descriptors of its own.
        sp->coreDescMem[c][s].shadowOvlyMem = cfg->coreDescMem[c][s].shadowOvlyMem;
        sp->coreDescMem[c][s].nonShadowOvlyMem = cfg->coreDescMem[c][s].nonShadowOvlyMem;
    }
}

Bool sameFactor(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return ((a == c) && (b == d)) ? TRUE : FALSE; }

} // namespace

/* Builds the request's descriptors in its set and fills mlmParams. */
Int32 JorvMdrvScUpdtDescList(JorvMdrv_ScHandleObj *handleObj, JorvMdrv_ScQueueObj *queueObj)
{
    JORV_assert((NULL != handleObj));
    JorvMdrv_ScInstObj *instObj = handleObj->parent;
    JORV_assert((NULL != instObj));
    const Jcore_Ops *in = handleObj->inCoreOps;
    const Jcore_Ops *out = handleObj->outCoreOps;
    JORV_assert((NULL != in->setFsEvent));
    // Must be 0 or 1 here: it indexes every per-set array below, and the -1 of a request without a
    // set would become a huge index.
    const UInt32 s = static_cast<UInt32>(queueObj->descSetInUse);
    const TRLX_FrameList *inL = &queueObj->inList;
    const TRLX_FrameList *outL = &queueObj->outList;
    const UInt32 n = inL->numFrames;

    // Only the marks of this set are reset; those of the other set may belong to a request still
    // running.
    for (UInt32 c = 0U; c < handleObj->numChannels; c++) {
        handleObj->chCnt[c][s] = 0U;
        handleObj->sPadChisAllocated[c][s] = 0U;
    }
    /* The lists were checked: every frame is a host record. The channel
     * numbers are read again from driver copies and checked again. */
    TRLX_Frame inFrm;
    TRLX_Frame outFrm;
    // The first frame is looked at ahead of the loop because the start event is set for its
    // channel. The list must therefore hold at least one frame.
    memcpy(&inFrm, inL->frames[0], sizeof(inFrm));
    if (inFrm.channelNum >= handleObj->numChannels) {
        return TRLX_EINVALID_PARAMS;
    }
    (void)in->setFsEvent(handleObj->inCoreHandle, inFrm.channelNum, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE,
                         &handleObj->chObjs[inFrm.channelNum]->coreDescMem[1][s]);

    // Holds the reload descriptor still waiting for its target. It starts with the handle's own,
    // and each turn of the loop fills it and leaves that frame's in its place.
    Ptr pendingRld = handleObj->rldDescPtr[s];
    Bool decisionOpen = TRUE;
    for (UInt32 i = 0U; i < n; i++) {
        memcpy(&inFrm, inL->frames[i], sizeof(inFrm));
        memcpy(&outFrm, outL->frames[i], sizeof(outFrm));
        const UInt32 ci = inFrm.channelNum;
        const UInt32 co = outFrm.channelNum;
        if ((ci >= handleObj->numChannels) || (co != ci)) {
            SC_PRINT("EINVALID_PARAMS: frame %u names channel %u / %u\n", static_cast<unsigned>(i),
                     static_cast<unsigned>(ci), static_cast<unsigned>(co));
            return TRLX_EINVALID_PARAMS;
        }
        // Per-handle mode has one parameter record for all channels, stored at index 0.
        const Jorv_M2mScChParams *prms =
            handleObj->chParams[(JORV_M2M_SC_MODE_PER_CHANNEL == handleObj->mode) ? co : 0U];
        if ((FALSE == frameAddrsOk(&inFrm, planesOf(prms->inFmt.dataFormat))) ||
            (FALSE == frameAddrsOk(&outFrm, planesOf(prms->outFmt.dataFormat)))) {
            SC_PRINT("EBADARGS: frame %u: buffers not aligned or not in shared memory\n", static_cast<unsigned>(i));
            return TRLX_EBADARGS;
        }
        JorvMdrv_ScChObj *obj;
        Bool scratch = FALSE;
        // A channel's first frame uses its own object and each further one a scratch-pad object,
        // because one descriptor block cannot describe two frames of a request. For channels 0, 1,
        // 0 the third frame gets sPadChObjs[0].
        if (0U == handleObj->chCnt[ci][s]) {
            handleObj->chCnt[ci][s] = 1U;
            obj = handleObj->chObjs[ci];
        } else {
            UInt32 k = 0U;
            while ((k < handleObj->numChannels) && (0U != handleObj->sPadChisAllocated[k][s])) {
                k++;
            }
            // There are as many scratch-pad objects as channels, so a request can hold at most
            // numChannels repeated occurrences.
            JORV_assert(k < handleObj->numChannels);
            handleObj->sPadChisAllocated[k][s] = 1U;
            obj = handleObj->sPadChObjs[k];
            scratch = TRUE;
        }
        JORV_assert((NULL != obj));
        JorvMdrv_ScChObj *cfg = JorvMdrvGetCfgChObj(handleObj, co);
        JORV_assert((NULL != cfg));

        RtCopy rtc;
        Bool rtPresent = FALSE;
        // Per-handle mode has one run-time record for the whole list, so every frame sees the
        // same; otherwise each frame brings its own.
        const void *hostRt = (JORV_M2M_SC_MODE_PER_HANDLE == handleObj->mode) ? inL->perListCfg : inFrm.perFrameCfg;
        if (FALSE == copyRt(hostRt, &rtc, &rtPresent)) {
            SC_PRINT("EBADARGS: run-time parameters of frame %u are not in shared memory\n", static_cast<unsigned>(i));
            return TRLX_EBADARGS;
        }

        /* Slices: the band's addresses go into the driver's frame copies
         * (the host's frames keep theirs) and its geometry into the
         * run-time records, a local set when the request has none. */
        JorvMdrv_SubFrameChInst *slc = &obj->subFrameChPrms;
        TRLX_SubFrameInfo *outSub = NULL;
        if (TRUE == slc->subFrameMdEnable) {
            outSub = outFrm.subFrameInfo;
            if ((FALSE == Jorv_hostPtrIsValid(inFrm.subFrameInfo, sizeof(TRLX_SubFrameInfo))) ||
                (FALSE == Jorv_hostPtrIsValid(outSub, sizeof(TRLX_SubFrameInfo)))) {
                SC_PRINT("EBADARGS: a sliced frame needs slice records in shared memory\n");
                return TRLX_EBADARGS;
            }
            // The slice step is handed all four records to write its geometry into, so a request
            // that gives some but not all of them is refused. With no record at all, a local set
            // is used.
            if ((TRUE == rtPresent) && ((NULL == rtc.rt.inFrmPrms) || (NULL == rtc.rt.outFrmPrms) ||
                                        (NULL == rtc.rt.srcCropCfg) || (NULL == rtc.rt.scCfg))) {
                SC_PRINT("EBADARGS: a slice needs all four run-time records\n");
                return TRLX_EBADARGS;
            }
            TRLX_SubFrameInfo inSub;
            memcpy(&inSub, inFrm.subFrameInfo, sizeof(inSub));
            slc->subFrameNum = static_cast<UInt16>(inSub.subFrameNum);
            slc->slcLnsAvailable = static_cast<UInt16>(inSub.numInLines);
            // Slice 0 begins a new frame: the running state is set up afresh and the host's count
            // of output lines restarts. Later slices build on what the earlier ones left.
            if (0U == slc->subFrameNum) {
                jorvMdrvScSubFrameInitInfo(slc);
                outSub->numOutLines = 0U;
            }
            jorvMdrvScSubFrameCalcInfo(slc);
            if (FALSE == rtPresent) {
                // Cleared first, so that fields the slice step does not set are zero and not stack
                // contents. rtPresent then sends this set down the same road as a host's record.
                memset(&rtc, 0, sizeof(rtc));
                rtc.rt.inFrmPrms = &rtc.in;
                rtc.rt.outFrmPrms = &rtc.out;
                rtc.rt.srcCropCfg = &rtc.crop;
                rtc.rt.scCfg = &rtc.sc;
                rtPresent = TRUE;
            }
            // Comes after the calculation, whose results it uses, and before updateDesc, which
            // must see the band's addresses in the frame copies.
            jorvMdrvScSubFrameUpdtBufAddrAndRtPrms(slc, &inFrm, &outFrm, &rtc.rt, prms->inMemType, prms->outMemType);
        }

        Jcore_Property prop = {};
        JORV_assert((NULL != out->getProperty));
        Int32 status = out->getProperty(handleObj->outCoreHandle, &prop);
        if (TRUE == scratch) {
            // The object may have served another channel last time, so its layout and descriptors
            // are written anew for each use, before updateDesc fills in the frame.
            relayoutScratch(obj, cfg, handleObj->mode, s);
            JORV_assert((NULL != out->programDesc) && (NULL != in->programDesc));
            status = out->programDesc(handleObj->outCoreHandle, ci, 0U, &obj->coreDescMem[0][s]);
            status += in->programDesc(handleObj->inCoreHandle, ci, 0U, &obj->coreDescMem[1][s]);
            if (JORV_M2M_SC_MODE_PER_CHANNEL == handleObj->mode) {
                // One descriptor loads the shadow memory of both cores. It starts at core 0's
                // block and runs for the sum of both sizes, so core 1's block must follow
                // directly.
                JorvHal_vpdmaCreateConfigDesc(obj->configDescPtr[s], JORVHAL_VPDMA_CONFIG_DEST_MMR,
                                              JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                              cfg->shadowMemSize[0] + cfg->shadowMemSize[1],
                                              cfg->coreDescMem[0][s].shadowOvlyMem, NULL, 0U);
            }
        }
        Jcore_SecRtParams inRt = {};
        const Jcore_SecRtParams *inRtPtr = NULL;
        // inRtPtr stays NULL when there is no new input geometry, and the input core is then told
        // so.
        if ((TRUE == rtPresent) && (NULL != rtc.rt.inFrmPrms)) {
            inRt.inFrmPrms = rtc.rt.inFrmPrms;
            inRtPtr = &inRt;
        }
        JORV_assert((NULL != in->updateDesc) && (NULL != out->updateDesc));
        if (0 == status) {
            status = in->updateDesc(handleObj->inCoreHandle, &obj->coreDescMem[1][s], &inFrm, 0U);
            status += out->updateDesc(handleObj->outCoreHandle, &obj->coreDescMem[0][s], &outFrm, 0U);
        }
        /* Dirty marks per channel object: every channel's memory of both
         * sets follows the run-time changes it was given. */
        JorvMdrv_ScChObj *stateObj = (TRUE == scratch) ? handleObj->chObjs[ci] : obj;
        // Also entered without a run-time record when this set is dirty, meaning that a change was
        // made through the other set and this one has yet to follow.
        if ((0 == status) && ((TRUE == rtPresent) || (DMEM_DESC_STATE_DIRTY == stateObj->descState[s]))) {
            JORV_assert((NULL != in->updateRtMem) && (NULL != out->updateRtMem));
            status += in->updateRtMem(handleObj->inCoreHandle, &obj->coreDescMem[1][s], ci, inRtPtr, 0U);
            // Each output core type takes its own parameter structure, so the property read above
            // selects which one is filled. Another type gets no update of its run-time memory.
            if (JCORE_TYPE_VIP == prop.name) {
                Jcore_VipRtParams vrt = {};
                if (TRUE == rtPresent) {
                    vrt = {rtc.rt.inFrmPrms, rtc.rt.outFrmPrms, rtc.rt.srcCropCfg, rtc.rt.scCfg, FALSE};
                }
                status += out->updateRtMem(handleObj->outCoreHandle, &obj->coreDescMem[0][s], co,
                                           (TRUE == rtPresent) ? &vrt : NULL, 0U);
            } else if (JCORE_TYPE_SC_WB2 == prop.name) {
                Jcore_SwpRtParams srt = {};
                if (TRUE == rtPresent) {
                    srt = {rtc.rt.inFrmPrms, rtc.rt.outFrmPrms, rtc.rt.srcCropCfg, rtc.rt.scCfg};
                }
                status += out->updateRtMem(handleObj->outCoreHandle, &obj->coreDescMem[0][s], co,
                                           (TRUE == rtPresent) ? &srt : NULL, 0U);
            }
            // Fetched after the run-time update and before the coefficient decision below, which
            // relies on cfg->scFactor being current.
            if (TRUE == instObj->enableLazyLoading) {
                const Int32 chForFetch = (JORV_M2M_SC_MODE_PER_CHANNEL == handleObj->mode) ? static_cast<Int32>(co) : 0;
                const Int32 st = JorvMdrvScGetScFactorConfig(handleObj, chForFetch, static_cast<Int32>(s));
                if (0 != st) {
                    SC_PRINT("EFAIL: Getting the Scaling Factor Config Failed\n");
                }
                status += st;
            }
            if (TRUE == rtPresent) {
                // Both sets are marked first and the one in use is cleared after. A change sent
                // with set 0 thus leaves set 1 dirty, and the next request on set 1 brings it up
                // to date even if it has no record.
                stateObj->descState[0] = DMEM_DESC_STATE_DIRTY;
                stateObj->descState[1] = DMEM_DESC_STATE_DIRTY;
            }
            stateObj->descState[s] = DMEM_DESC_STATE_CLEAN;
        }
        // This can be a sum of several status codes, so it is only good for comparing with
        // TRLX_SOK.
        if (0 != status) {
            return status;
        }

        /* Lazy coefficient decision: in per-handle mode once a request, in
         * per-channel mode at a channel's first occurrence only (a repeated
         * occurrence's slots stay dummies). */
        const Bool decide = ((JORV_M2M_SC_MODE_PER_HANDLE == handleObj->mode) ? decisionOpen : !scratch);
        if ((TRUE == instObj->enableLazyLoading) && (TRUE == decide) && (JORV_SC_HST_MAX != cfg->scFactor.hsType) &&
            (JORV_SC_VST_MAX != cfg->scFactor.vsType)) {
            // Belongs to the instance, not the handle: coefficients recorded by one handle's
            // request spare another handle the load when its factors match.
            JorvHal_ScFactorConfig *cur = &instObj->curScFactor;
            if (TRUE == sameFactor(cfg->scFactor.hsType, cfg->scFactor.hScalingSet, cur->hsType, cur->hScalingSet)) {
                // The slot stays in the list with a dummy, so the block keeps its size and layout
                // whether or not a load is needed.
                JorvHal_vpdmaCreateDummyDesc(cfg->coeffDescPtr[s][0]);
            } else {
                JorvHal_vpdmaCreateConfigDesc(cfg->coeffDescPtr[s][0], cfg->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET,
                                              JORVHAL_VPDMA_CCT_INDIRECT, cfg->horzCoeffOvlySize[0],
                                              cfg->horzCoeffMemPtr[0], NULL,
                                              static_cast<UInt16>(cfg->horzCoeffOvlySize[0]));
                // Recorded while building, so a later channel of the same request already compares
                // with the coefficients this one will load.
                cur->hsType = cfg->scFactor.hsType;
                cur->hScalingSet = cfg->scFactor.hScalingSet;
            }
            if (TRUE == sameFactor(cfg->scFactor.vsType, cfg->scFactor.vScalingSet, cur->vsType, cur->vScalingSet)) {
                JorvHal_vpdmaCreateDummyDesc(cfg->coeffDescPtr[s][1]);
            } else {
                // Like the horizontal load, except that the horizontal table's size is passed
                // where that load passes NULL, which puts the vertical table behind it.
                JorvHal_vpdmaCreateConfigDesc(
                    cfg->coeffDescPtr[s][1], cfg->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                    cfg->vertCoeffOvlySize[0], cfg->vertCoeffMemPtr[0],
                    Jorv_addrToPtr(cfg->horzCoeffOvlySize[0]), static_cast<UInt16>(cfg->vertCoeffOvlySize[0]));
                cur->vsType = cfg->scFactor.vsType;
                cur->vScalingSet = cfg->scFactor.vScalingSet;
            }
            if (JORV_M2M_SC_MODE_PER_HANDLE == handleObj->mode) {
                // All channels share one configuration in this mode, so the remaining frames have
                // nothing left to decide.
                decisionOpen = FALSE;
            }
        }

        if (TRUE == slc->subFrameMdEnable) {
            outSub->subFrameNum = slc->subFrameNum;
            // Adds this slice's lines to the total that slice 0 reset: two slices of 135 target
            // lines leave 270 in the host's record.
            outSub->numOutLines += slc->tarH;
            jorvMdrvScSubFrameCalcPostProcInfo(slc);
        }

        // Links the previous block to this one. For frames A and B the handle's descriptor leads
        // to A, A's to B, and B's stays open for the list manager.
        JorvHal_vpdmaCreateRLCtrlDesc(pendingRld, obj->firstDescPtr[s], cfg->descListSize);
        pendingRld = obj->rldDescPtr[s];
    }

    // The list starts at the non-shadow configuration, so it is read before the first frame's
    // block, which is reached through the handle's reload descriptor.
    queueObj->mlmParams.reqStartAddr = handleObj->nonShadowConfigDescPtr[s];
    queueObj->mlmParams.firstChannelSize = handleObj->firstDescListSize;
    queueObj->mlmParams.lastRlDescAddr = pendingRld;
    queueObj->mlmParams.submitReqType = MLM_SRT_NO_SOC;
    // Lets JorvMdrv_scMlmCbFxn find the request record, and through it the handle, when the list
    // is done.
    queueObj->mlmParams.cbArg = queueObj;
    return TRLX_SOK;
}

namespace {

/* The pitch checks of a run-time record (copied); each fault printed once. */
Int32 checkPerHandle(const JorvMdrv_ScHandleObj *h, const RtCopy &rt)
{
    Int32 result = TRLX_SOK;
    // This check runs for per-handle mode only, where entry 0 is the one parameter record.
    const UInt32 pMul = (TRLX_DF_YUV422I_YUYV == h->chParams[0]->inFmt.dataFormat) ? 2U : 1U;
    const Jorv_FrameParams *inP = rt.rt.inFrmPrms;
    const Jorv_FrameParams *outP = rt.rt.outFrmPrms;
    const Jorv_CropConfig *crop = rt.rt.srcCropCfg;
    if (NULL != inP) {
        if ((inP->width > (pMul * inP->pitch[0])) || ((1U == pMul) && (inP->width > inP->pitch[1]))) {
            SC_PRINT("Source pitch is less than width\n");
            result = TRLX_EINVALID_PARAMS;
        }
        if (NULL != crop) {
            // The window may touch the right edge but not pass it: a start of 100 with a width of
            // 1820 fits a 1920 wide source, while 1821 is refused.
            if ((crop->cropStartX + crop->cropWidth) > inP->width) {
                SC_PRINT("Target width is less than crop width plus horizontal offset\n");
                result = TRLX_EINVALID_PARAMS;
            }
            if ((crop->cropStartY + crop->cropHeight) > inP->height) {
                SC_PRINT("Target height is less than crop height plus vertical Offset\n");
                result = TRLX_EINVALID_PARAMS;
            }
        }
    }
    if ((NULL != outP) && (outP->pitch[0] < (2U * outP->width))) {
        SC_PRINT("Target Pitch less than Target Width\n");
        result = TRLX_EINVALID_PARAMS;
    }
    return result;
}

Bool pitchOk(const Jorv_FrameParams *p, UInt32 dataFormat)
{
    const UInt32 pMul = (TRLX_DF_YUV422I_YUYV == dataFormat) ? 2U : 1U;
    return ((p->width > (pMul * p->pitch[0])) || ((1U == pMul) && (p->width > p->pitch[1]))) ? FALSE : TRUE;
}

/* Frees a descriptor set and gives the request record back. */
void giveBack(JorvMdrv_ScHandleObj *h, JorvMdrv_ScQueueObj *q)
{
    // Passes over -1, so a record that never had a set can be given back as well.
    if ((q->descSetInUse >= 0) && (q->descSetInUse < 2)) {
        h->isDescSetFree[q->descSetInUse] = TRUE;
    }
    q->descSetInUse = -1;
    JorvUtils_queue(h->parent->freeQ, &q->qNode, q);
}

Int32 buildAndSubmit(JorvMdrv_ScHandleObj *h, JorvMdrv_ScQueueObj *q)
{
    // Submits only when the whole list could be built. On failure the set and the record still
    // belong to the caller: process frames gives them back, the callback moves the request to the
    // done queue.
    Int32 status = JorvMdrvScUpdtDescList(h, q);
    if (TRLX_SOK == status) {
        status = Mlm_submit(h->parent->mlmHandle, &q->mlmParams);
    }
    return status;
}

} // namespace

Int32 JorvMdrvScCheckPerChParams(JorvMdrv_ScHandleObj *handleObj, const TRLX_FrameList *inList)
{
    RtCopy last;
    Bool haveLast = FALSE;
    for (UInt32 i = 0U; i < inList->numFrames; i++) {
        TRLX_Frame f;
        memcpy(&f, inList->frames[i], sizeof(f));
        RtCopy rt;
        Bool present = FALSE;
        if (FALSE == copyRt(f.perFrameCfg, &rt, &present)) {
            return TRLX_EBADARGS;
        }
        if (TRUE == present) {
            last = rt;
            haveLast = TRUE;
        }
        if (FALSE == haveLast) {
            // Until the first run-time record appears there is nothing to compare.
            continue;
        }
        /* The parameters of the frame's own channel. */
        if (f.channelNum >= handleObj->numChannels) {
            // Checked before the number is used as an index into chParams.
            return TRLX_EINVALID_PARAMS;
        }
        const Jorv_M2mScChParams *p = handleObj->chParams[f.channelNum];
        const Jorv_FrameParams *inP = last.rt.inFrmPrms;
        const Jorv_FrameParams *outP = last.rt.outFrmPrms;
        const Jorv_CropConfig *crop = last.rt.srcCropCfg;
        if ((NULL != inP) && (FALSE == pitchOk(inP, p->inFmt.dataFormat))) {
            return TRLX_EINVALID_PARAMS;
        }
        if ((NULL != inP) && (NULL != crop) &&
            (((crop->cropStartX + crop->cropWidth) > inP->width) || ((crop->cropStartY + crop->cropHeight) > inP->height))) {
            return TRLX_EINVALID_PARAMS;
        }
        if ((NULL != outP) && (FALSE == pitchOk(outP, p->outFmt.dataFormat))) {
            return TRLX_EINVALID_PARAMS;
        }
    }
    return TRLX_SOK;
}

// All checks work on copies and finish before a request record is taken, so a refused request
// leaves the handle's state as it was. After that the request is submitted at once or, with both
// descriptor sets busy, left for the callback to start.
Int32 JorvMdrv_scProcessFrms(Tdrv_Handle handle, TRLX_ProcessList *processList)
{
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(handle);
    if ((NULL == h) || (NULL == processList)) {
        SC_PRINT("BADARGS: NULL pointer\n");
        SC_PRINT("INVALID_PARAMS: Run time params not proper\n");
        return TRLX_EBADARGS;
    }
    /* The request's lists, whole in host memory, copied once. */
    TRLX_FrameList inCopy;
    TRLX_FrameList outCopy;
    TRLX_ProcessList pl;
    memcpy(&pl, processList, sizeof(pl));
    // Exactly one input and one output list are accepted; only entry 0 of each is used from here
    // on.
    if ((1U != pl.numInLists) || (1U != pl.numOutLists) ||
        (FALSE == Jorv_hostPtrIsValid(pl.inFrameList[0], sizeof(TRLX_FrameList))) ||
        (FALSE == Jorv_hostPtrIsValid(pl.outFrameList[0], sizeof(TRLX_FrameList)))) {
        SC_PRINT("EBADARGS: frame lists not in shared memory\n");
        SC_PRINT("INVALID_PARAMS: Run time params not proper\n");
        return TRLX_EBADARGS;
    }
    memcpy(&inCopy, pl.inFrameList[0], sizeof(inCopy));
    memcpy(&outCopy, pl.outFrameList[0], sizeof(outCopy));
    // The general check is given the copied lists, so the frame counts and pointers it approves
    // are the very ones the build uses later.
    TRLX_ProcessList checkPl = pl;
    checkPl.inFrameList[0] = &inCopy;
    checkPl.outFrameList[0] = &outCopy;
    Int32 status = TRLX_checkProcessList(&checkPl, 1U, 1U, h->numChannels);
    if (TRLX_SOK != status) {
        SC_PRINT("INVALID_PARAMS: Run time params not proper\n");
        return status;
    }
    for (UInt32 i = 0U; i < inCopy.numFrames; i++) {
        if ((FALSE == Jorv_hostPtrIsValid(inCopy.frames[i], sizeof(TRLX_Frame))) ||
            (FALSE == Jorv_hostPtrIsValid(outCopy.frames[i], sizeof(TRLX_Frame)))) {
            SC_PRINT("EBADARGS: frame %u not in shared memory\n", static_cast<unsigned>(i));
            SC_PRINT("INVALID_PARAMS: Run time params not proper\n");
            return TRLX_EBADARGS;
        }
        /* The tables of the build are indexed by these numbers. */
        const UInt32 ci = inCopy.frames[i]->channelNum;
        const UInt32 co = outCopy.frames[i]->channelNum;
        if ((ci >= h->numChannels) || (co != ci)) {
            SC_PRINT("EINVALID_PARAMS: frame %u names channel %u / %u of %u\n", static_cast<unsigned>(i),
                     static_cast<unsigned>(ci), static_cast<unsigned>(co), static_cast<unsigned>(h->numChannels));
            SC_PRINT("INVALID_PARAMS: Run time params not proper\n");
            return TRLX_EINVALID_PARAMS;
        }
    }
    if (JORV_M2M_SC_MODE_PER_HANDLE == h->mode) {
        RtCopy rt;
        Bool present = FALSE;
        if (FALSE == copyRt(inCopy.perListCfg, &rt, &present)) {
            // Not returned here; the common test below prints the message and leaves.
            status = TRLX_EBADARGS;
        } else if (TRUE == present) {
            status = checkPerHandle(h, rt);
        }
    } else if (JORV_M2M_SC_MODE_PER_CHANNEL == h->mode) {
        status = JorvMdrvScCheckPerChParams(h, &inCopy);
    } else {
        SC_PRINT("FAIL:Mode not proper\n");
        status = TRLX_EFAIL;
    }
    if (TRLX_SOK != status) {
        SC_PRINT("INVALID_PARAMS: Run time params not proper\n");
        return status;
    }

    // Held until return, because the queues, the descriptor set marks and reqCnt below are also
    // changed by the completion callback.
    Tarnos_MaskLock mask;
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(JorvUtils_dequeue(h->parent->freeQ));
    if (NULL == q) {
        // No request record is free. Nothing has been taken or counted yet, so the same call can
        // be repeated later.
        return TRLX_EAGAIN;
    }
    memset(&q->procList, 0, sizeof(q->procList));
    // Kept to be returned by get processed frames. The build works from inList and outList
    // instead.
    TRLX_copyProcessList(&q->procList, processList);
    q->inList = inCopy;
    q->outList = outCopy;
    q->handleObj = h;
    q->type = DMEM_Q_OBJ_TYPE_FRAMES;
    q->descSetInUse = -1;
    // With two sets, one request can be prepared while another runs. The first free one is taken
    // and marked in the same step.
    for (UInt32 k = 0U; k < 2U; k++) {
        if (TRUE == h->isDescSetFree[k]) {
            h->isDescSetFree[k] = FALSE;
            q->descSetInUse = static_cast<Int32>(k);
            break;
        }
    }
    // Both sets are in use, as for a third request behind two unfinished ones. It waits with no
    // descriptors built and counts as accepted.
    if (q->descSetInUse < 0) {
        JorvUtils_queue(h->requestQ, &q->qNode, q);
        h->reqCnt++;
        return TRLX_SOK;
    }
    status = buildAndSubmit(h, q);
    if (TRLX_SOK != status) {
        /* The host keeps its lists. */
        TRLX_copyProcessList(processList, &q->procList);
        giveBack(h, q);
        return status;
    }
    // Counts requests from acceptance until they are collected, so finished ones in the done queue
    // are included.
    h->reqCnt++;
    return TRLX_SOK;
}

// Completes one submitted request. A coefficient load started by a control call only frees its
// descriptor and wakes the waiter; a frame request goes to the done queue, the host is told, and
// the oldest waiting request is started on the set that was released.
Int32 JorvMdrv_scMlmCbFxn(Mlm_SubmitReqInfo *reqInfo)
{
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(reqInfo->cbArg);
    JorvMdrv_ScHandleObj *h = q->handleObj;
    if (DMEM_Q_OBJ_TYPE_COEFF == q->type) {
        JorvMdrvScFreeCoeffDesc(h->coeffIoctlDescPtr);
        h->coeffIoctlDescPtr = NULL;
        JorvUtils_queue(h->parent->freeQ, &q->qNode, q);
        // A coefficient request is never collected through get processed frames, so its count is
        // taken back here.
        h->reqCnt--;
        // Posted last, when the descriptor, the record and the count are settled, because the
        // woken caller may go on at once.
        Semaphore_post(h->controlSemHandle);
        return TRLX_SOK;
    }
    // Queued before the host's callback runs, so that the host can collect the request from within
    // it.
    JorvUtils_queue(h->doneQ, &q->qNode, q);
    const Int32 set = q->descSetInUse;
    if ((set >= 0) && (set < 2)) {
        h->isDescSetFree[set] = TRUE;
    }
    if (NULL != h->cbFxn) {
        (void)h->cbFxn(h->appData, NULL);
    }
    JorvMdrv_ScQueueObj *next = static_cast<JorvMdrv_ScQueueObj *>(JorvUtils_dequeue(h->requestQ));
    if ((NULL != next) && (set >= 0) && (set < 2)) {
        h->isDescSetFree[set] = FALSE;
        next->descSetInUse = set;
        if (TRLX_SOK != buildAndSubmit(h, next)) {
            h->isDescSetFree[set] = TRUE;
            /* A request that cannot start is never lost: it is finished
             * with its lists unchanged, and the host is told. */
            next->descSetInUse = -1;
            // reqCnt is left alone: it was raised when the request was queued and drops when the
            // host collects it.
            JorvUtils_queue(h->doneQ, &next->qNode, next);
            gJorvMdrvScFailedStarts++;
            if (NULL != h->cbFxn) {
                (void)h->cbFxn(h->appData, NULL);
            }
        }
    }
    return TRLX_SOK;
}

// Returns at most one finished request and does not wait, whatever the timeout; a caller that
// wants to block has to do so through its own callback.
Int32 JorvMdrv_scGetProcessedFrms(Tdrv_Handle handle, TRLX_ProcessList *processList, UInt32 timeout)
{
    (void)timeout;
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(handle);
    if ((NULL == h) || (NULL == processList)) {
        SC_PRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    Tarnos_MaskLock mask;
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(JorvUtils_dequeue(h->doneQ));
    if (NULL == q) {
        // Tells an idle handle from a busy one: with reqCnt at 0 no request is outstanding,
        // otherwise one is still waiting or running and a later call can succeed.
        return (0U == h->reqCnt) ? TRLX_ENO_MORE_BUFFERS : TRLX_EAGAIN;
    }
    // Copied out before the record goes back to the free queue, where another handle of the
    // instance could take and overwrite it.
    TRLX_copyProcessList(processList, &q->procList);
    JorvUtils_queue(h->parent->freeQ, &q->qNode, q);
    h->reqCnt--;
    return TRLX_SOK;
}
