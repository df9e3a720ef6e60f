/*
 * Memory-to-memory scaler: the request road. Process frames reads the
 * host's request once (process list, frame lists, each position's frames,
 * run-time and slice records) into a request record and frame copies and
 * checks the copies; the request layer (jorvdrv_m2mReq) builds it in a
 * free descriptor set through the scaler's steps (the build: ScBuild) and
 * submits it, or queues it; the list manager's callback completes it and
 * the layer builds the waiting ones from their copies; get processed
 * frames collects finished requests through the layer. The host's records
 * are written only to answer: the lists a request took, a sliced frame's
 * progress once its request is submitted, the lists at collection. Calls
 * the base objects and the build.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/m2m/common/src/jorvdrv_m2mFrameCheck.h"
#include "drivers/m2m/sc/src/jorvdrv_m2mSc.h"
#include "drvmgr/src/trlx_drvMgr.h"
#include "hal/vpdma/jorvhal_vpdma.h"

namespace {

/* The host's run-time record and its four members, read once into *c.
 * NULL: none (*present FALSE); FALSE for a record or member not whole in
 * host memory. */
Bool copyRt(const void *hostRt, JorvMdrv_ScRtCopy *c, UInt32 *present, JorvMdrv_ReadOnce *ro)
{
    *present = FALSE;
    if (NULL == hostRt) {
        return TRUE;
    }
    if (TRLX_SOK != JorvMdrv_readOnce(ro, &c->rt, hostRt, static_cast<UInt32>(sizeof(c->rt)))) {
        return FALSE;
    }
    const Jorv_M2mScRtParams h = c->rt;
    if ((FALSE == JorvMdrv_readOptRec(h.inFrmPrms, &c->in, &c->rt.inFrmPrms, ro)) ||
        (FALSE == JorvMdrv_readOptRec(h.outFrmPrms, &c->out, &c->rt.outFrmPrms, ro)) ||
        (FALSE == JorvMdrv_readOptRec(h.srcCropCfg, &c->crop, &c->rt.srcCropCfg, ro)) ||
        (FALSE == JorvMdrv_readOptRec(h.scCfg, &c->sc, &c->rt.scCfg, ro))) {
        return FALSE;
    }
    *present = TRUE;
    return TRUE;
}

/* The frames, then each position's run-time and slice records, in that
 * order of checks. */
Int32 copyFrames(const JorvMdrv_ScHandleObj *h, JorvMdrv_ScQueueObj *q, JorvMdrv_ReadOnce *ro)
{
    const UInt32 n = q->inList.numFrames;
    UInt16 k = q->frames;
    for (UInt32 i = 0U; i < n; i++, k = JorvMdrvScNextFrame(k)) {
        JorvMdrv_ScFrameCopy &c = JorvMdrvScFrame(k);
        if ((TRLX_SOK != JorvMdrv_readOnceKept(ro, &c.in, q->inList.frames[i], sizeof(c.in))) ||
            (TRLX_SOK != JorvMdrv_readOnceKept(ro, &c.out, q->outList.frames[i], sizeof(c.out)))) {
            JORV_ERRPRINT("EBADARGS: frame %u not in shared memory\n", static_cast<unsigned>(i));
            return TRLX_EBADARGS;
        }
        /* The tables of the build are indexed by these numbers. */
        const UInt32 ci = c.in.channelNum;
        const UInt32 co = c.out.channelNum;
        if ((ci >= h->numChannels) || (co != ci)) {
            JORV_ERRPRINT("EINVALID_PARAMS: frame %u names channel %u / %u of %u\n", static_cast<unsigned>(i),
                     static_cast<unsigned>(ci), static_cast<unsigned>(co), static_cast<unsigned>(h->numChannels));
            return TRLX_EINVALID_PARAMS;
        }
    }
    /* A channel's first position runs on its own object, which slices when
     * the channel does; a repeated one runs whole on a scratch-pad object. */
    UInt32 seen[(JORV_M2M_SC_MAX_CH_PER_HANDLE + 31U) / 32U] = {};
    k = q->frames;
    for (UInt32 i = 0U; i < n; i++, k = JorvMdrvScNextFrame(k)) {
        JorvMdrv_ScFrameCopy &c = JorvMdrvScFrame(k);
        const UInt32 ch = c.in.channelNum;
        const Bool first = (0U == (seen[ch / 32U] & (1U << (ch % 32U)))) ? TRUE : FALSE;
        seen[ch / 32U] |= (1U << (ch % 32U));
        const void *hostRt = (JORV_M2M_SC_MODE_PER_HANDLE == h->mode) ? ((0U == i) ? q->inList.perListCfg : NULL)
                                                                       : c.in.perFrameCfg;
        if (FALSE == copyRt(hostRt, &c.rt, &c.rtPresent, ro)) {
            JORV_ERRPRINT("EBADARGS: run-time parameters of frame %u are not in shared memory\n", static_cast<unsigned>(i));
            return TRLX_EBADARGS;
        }
        c.sliced = ((TRUE == first) && (TRUE == h->chObjs[ch]->subFrameChPrms.subFrameMdEnable)) ? TRUE : FALSE;
        c.answerNum = 0U;
        c.answerLines = 0U;
        if (TRUE == c.sliced) {
            if ((TRLX_SOK != JorvMdrv_readOnce(ro, &c.inSub, c.in.subFrameInfo, sizeof(c.inSub))) ||
                (FALSE == Jorv_hostPtrIsValid(c.out.subFrameInfo, sizeof(TRLX_SubFrameInfo)))) {
                JORV_ERRPRINT("EBADARGS: a sliced frame needs slice records in shared memory\n");
                return TRLX_EBADARGS;
            }
        }
    }
    return TRLX_SOK;
}

} // namespace

Int32 JorvMdrvScCopyFrames(JorvMdrv_ScHandleObj *handleObj, JorvMdrv_ScQueueObj *queueObj, JorvMdrv_ReadOnce *ro)
{
    queueObj->frames = JorvMdrv_frameCopyTake(&gJorvMdrvScFrameCopies, queueObj->inList.numFrames);
    if (JORVMDRV_NO_FRAME_COPY == queueObj->frames) {
        JORV_ERRPRINT("EAGAIN: the frames of waiting requests fill the driver's copies\n");
        return TRLX_EAGAIN;
    }
    const Int32 status = copyFrames(handleObj, queueObj, ro);
    if (TRLX_SOK != status) {
        JorvMdrv_frameCopyGive(&gJorvMdrvScFrameCopies, &queueObj->frames);
    }
    return status;
}
namespace {

/* A crop of size from start lies within extent; compared without a sum
 * that could wrap in 32 bits. */
Bool spanFits(UInt32 start, UInt32 size, UInt32 extent)
{
    return ((start > extent) || (size > (extent - start))) ? FALSE : TRUE;
}

/* A run-time frame record's pitches hold its lines, in every plane the
 * channel's data format keeps: lines one pitch apart never overlap, so the
 * buffer checks see every byte the hardware moves. */
Bool pitchesHoldLines(const Jorv_FrameParams *p, const TRLX_Format &chFmt)
{
    return JorvMdrv_pitchesHoldWidth(chFmt.dataFormat, p->pitch, p->width);
}

/* The checks of a run-time record (copied); each fault printed once. */
Int32 checkPerHandle(const JorvMdrv_ScHandleObj *h, const JorvMdrv_ScRtCopy &rt)
{
    Int32 result = TRLX_SOK;
    const Jorv_FrameParams *inP = rt.rt.inFrmPrms;
    const Jorv_FrameParams *outP = rt.rt.outFrmPrms;
    const Jorv_CropConfig *crop = rt.rt.srcCropCfg;
    if (NULL != inP) {
        if (FALSE == pitchesHoldLines(inP, h->chParams[0]->inFmt)) {
            JORV_ERRPRINT("Source pitch is less than width\n");
            result = TRLX_EINVALID_PARAMS;
        }
        if (NULL != crop) {
            if (FALSE == spanFits(crop->cropStartX, crop->cropWidth, inP->width)) {
                JORV_ERRPRINT("Target width is less than crop width plus horizontal offset\n");
                result = TRLX_EINVALID_PARAMS;
            }
            if (FALSE == spanFits(crop->cropStartY, crop->cropHeight, inP->height)) {
                JORV_ERRPRINT("Target height is less than crop height plus vertical Offset\n");
                result = TRLX_EINVALID_PARAMS;
            }
        }
    }
    if ((NULL != outP) && (FALSE == pitchesHoldLines(outP, h->chParams[0]->outFmt))) {
        JORV_ERRPRINT("Target Pitch less than Target Width\n");
        result = TRLX_EINVALID_PARAMS;
    }
    return result;
}

/* The request layer's steps. drv: the handle. In a task, with interrupts
 * on: the sending task under the instance's lock, or the request layer's
 * builder task for a request that waited for a set. */

/* A coefficient load's block: its two or three loads, then the list
 * manager's reload. From here on in the list the scaler holds the host's
 * coefficients: the next lazy block loads its sets whatever it finds
 * remembered. */
void prepareCoeff(JorvMdrv_ScHandleObj *h, JorvMdrv_ScQueueObj *q)
{
    const JorvMdrv_ScChObj *c0 = h->chObjs[0];
    UInt8 *blk = static_cast<UInt8 *>(q->coeffDesc);
    JorvHal_vpdmaCreateConfigDesc(blk, c0->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                  c0->horzCoeffOvlySize[0], q->coeffMem[0], NULL,
                                  static_cast<UInt16>(c0->horzCoeffOvlySize[0]));
    JorvHal_vpdmaCreateConfigDesc(blk + 16U, c0->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                  c0->vertCoeffOvlySize[0], q->coeffMem[1], Jorv_addrToPtr(c0->horzCoeffOvlySize[0]),
                                  static_cast<UInt16>(c0->vertCoeffOvlySize[0]));
    if (NULL != q->coeffMem[2]) {
        JorvHal_vpdmaCreateConfigDesc(
            blk + 32U, c0->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
            c0->vertBilinearCoeffOvlySize[0], q->coeffMem[2],
            Jorv_addrToPtr(c0->horzCoeffOvlySize[0] + c0->vertCoeffOvlySize[0]),
            static_cast<UInt16>(c0->vertBilinearCoeffOvlySize[0]));
    } else {
        JorvHal_vpdmaCreateDummyDesc(blk + 32U);
    }
    Mlm_SubmitReqInfo *mlm = &q->req.mlm;
    memset(mlm, 0, sizeof(*mlm));
    mlm->reqStartAddr = blk;
    mlm->lastRlDescAddr = blk + 48U;
    mlm->firstChannelSize = 64U;
    mlm->submitReqType = MLM_SRT_NO_SOC;
    q->heldSets = h->parent->curScFactor;
    h->parent->curScFactor = JorvMdrvScNoFactor();
}

/* A frame request checked whole before its build (a coefficient load has
 * nothing to refuse). */
Int32 scCheck(Ptr drv, JorvMdrv_Req *req)
{
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(drv);
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    return (DMEM_Q_OBJ_TYPE_COEFF == q->type) ? TRLX_SOK : JorvMdrvScCheckDescList(h, q);
}

Int32 scPrepare(Ptr drv, JorvMdrv_Req *req)
{
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(drv);
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    if (DMEM_Q_OBJ_TYPE_COEFF == q->type) {
        prepareCoeff(h, q);
        return TRLX_SOK;
    }
    return JorvMdrvScUpdtDescList(h, q);
}

/* The list manager refused it: the slices and the coefficient sets
 * remembered are what they were. */
void scUnprepare(Ptr drv, JorvMdrv_Req *req)
{
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(drv);
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    if (DMEM_Q_OBJ_TYPE_COEFF == q->type) {
        h->parent->curScFactor = q->heldSets;
        return;
    }
    JorvMdrvScUndoBuild(h, req->set, q->heldSets);
}

/* Submitted: the host learns its sliced frames' progress. */
void scAnswer(Ptr drv, JorvMdrv_Req *req)
{
    (void)drv;
    const JorvMdrv_ScQueueObj *q = static_cast<const JorvMdrv_ScQueueObj *>(req->drvReq);
    UInt16 k = q->frames;
    for (UInt32 i = 0U; (i < q->inList.numFrames) && (JORVMDRV_NO_FRAME_COPY != k); i++, k = JorvMdrvScNextFrame(k)) {
        const JorvMdrv_ScFrameCopy &c = JorvMdrvScFrame(k);
        if (TRUE == c.sliced) {
            (void)JorvMdrv_writeSubFrame(c.out.subFrameInfo, c.answerNum, c.answerLines);
        }
    }
}

/* Built (or handed back): the frame copies go back. */
void scRelease(Ptr drv, JorvMdrv_Req *req)
{
    (void)drv;
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    JorvMdrv_frameCopyGive(&gJorvMdrvScFrameCopies, &q->frames);
}

void scNotify(Ptr drv)
{
    const JorvMdrv_ScHandleObj *h = static_cast<const JorvMdrv_ScHandleObj *>(drv);
    if (NULL != h->cbFxn) {
        (void)h->cbFxn(h->appData, NULL);
    }
}

} // namespace

const JorvMdrv_ReqOps gJorvMdrvScReqOps = {scCheck, scPrepare, scUnprepare, scAnswer, scRelease, NULL, scNotify};

Int32 JorvMdrvScCheckPerChParams(JorvMdrv_ScHandleObj *handleObj, const JorvMdrv_ScQueueObj *queueObj)
{
    const JorvMdrv_ScRtCopy *last = NULL;
    UInt16 k = queueObj->frames;
    for (UInt32 i = 0U; (i < queueObj->inList.numFrames) && (JORVMDRV_NO_FRAME_COPY != k); i++, k = JorvMdrvScNextFrame(k)) {
        const JorvMdrv_ScFrameCopy &f = JorvMdrvScFrame(k);
        if (TRUE == f.rtPresent) {
            last = &f.rt;
        }
        if (NULL == last) {
            continue;
        }
        /* The parameters of the frame's own channel. */
        if (f.in.channelNum >= handleObj->numChannels) {
            return TRLX_EINVALID_PARAMS;
        }
        const Jorv_M2mScChParams *p = handleObj->chParams[f.in.channelNum];
        const Jorv_FrameParams *inP = last->rt.inFrmPrms;
        const Jorv_FrameParams *outP = last->rt.outFrmPrms;
        const Jorv_CropConfig *crop = last->rt.srcCropCfg;
        if ((NULL != inP) && (FALSE == pitchesHoldLines(inP, p->inFmt))) {
            return TRLX_EINVALID_PARAMS;
        }
        if ((NULL != inP) && (NULL != crop) &&
            ((FALSE == spanFits(crop->cropStartX, crop->cropWidth, inP->width)) ||
             (FALSE == spanFits(crop->cropStartY, crop->cropHeight, inP->height)))) {
            return TRLX_EINVALID_PARAMS;
        }
        if ((NULL != outP) && (FALSE == pitchesHoldLines(outP, p->outFmt))) {
            return TRLX_EINVALID_PARAMS;
        }
    }
    return TRLX_SOK;
}

Int32 JorvMdrv_scProcessFrms(Tdrv_Handle handle, TRLX_ProcessList *processList)
{
    JorvMdrv_ScHandleObj *h = JorvMdrvScFindHandle(handle);
    if ((NULL == h) || (NULL == processList)) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        JORV_ERRPRINT("INVALID_PARAMS: Run time params not proper\n");
        return TRLX_EBADARGS;
    }
    /* The request as it came, read once: the process list and its two
     * lists, whole in host memory; then its frames and records. */
    JorvMdrv_ScQueueObj stage;
    memset(&stage, 0, sizeof(stage));
    stage.frames = JORVMDRV_NO_FRAME_COPY;
    JorvMdrv_ScRequestReads reads;
    JorvMdrv_ReadOnce ro;
    JorvMdrv_readOnceInit(&ro, &reads);
    TRLX_ProcessList &pl = stage.req.procList;
    if (TRLX_SOK != JorvMdrv_readOnceKept(&ro, &pl, processList, sizeof(pl))) {
        JORV_ERRPRINT("EBADARGS: process list not in shared memory\n");
        JORV_ERRPRINT("INVALID_PARAMS: Run time params not proper\n");
        return TRLX_EBADARGS;
    }
    /* Other list counts are refused as the common check refuses them, on
     * the copy and before any list is read. */
    if ((1U != pl.numInLists) || (1U != pl.numOutLists)) {
        const Int32 counts = TRLX_checkProcessList(&pl, 1U, 1U, h->numChannels);
        JORV_ERRPRINT("INVALID_PARAMS: Run time params not proper\n");
        return counts;
    }
    if ((TRLX_SOK != JorvMdrv_readOnceKept(&ro, &stage.inList, pl.inFrameList[0], sizeof(stage.inList))) ||
        (TRLX_SOK != JorvMdrv_readOnceKept(&ro, &stage.outList, pl.outFrameList[0], sizeof(stage.outList)))) {
        JORV_ERRPRINT("EBADARGS: frame lists not in shared memory\n");
        JORV_ERRPRINT("INVALID_PARAMS: Run time params not proper\n");
        return TRLX_EBADARGS;
    }
    TRLX_ProcessList checkPl = pl;
    checkPl.inFrameList[0] = &stage.inList;
    checkPl.outFrameList[0] = &stage.outList;
    Int32 status = TRLX_checkProcessList(&checkPl, 1U, 1U, h->numChannels);
    if (TRLX_SOK == status) {
        status = JorvMdrvScCopyFrames(h, &stage, &ro);
    }
    if (TRLX_SOK == status) {
        if (JORV_M2M_SC_MODE_PER_HANDLE == h->mode) {
            const JorvMdrv_ScFrameCopy &first = JorvMdrvScFrame(stage.frames);
            status = (TRUE == first.rtPresent) ? checkPerHandle(h, first.rt) : TRLX_SOK;
        } else if (JORV_M2M_SC_MODE_PER_CHANNEL == h->mode) {
            status = JorvMdrvScCheckPerChParams(h, &stage);
        } else {
            JORV_ERRPRINT("FAIL:Mode not proper\n");
            status = TRLX_EFAIL;
        }
    }
    if (TRLX_SOK != status) {
        JorvMdrv_frameCopyGive(&gJorvMdrvScFrameCopies, &stage.frames);
        JORV_ERRPRINT("INVALID_PARAMS: Run time params not proper\n");
        return status;
    }

    JorvMdrv_Req *req = JorvMdrv_reqTake(&h->reqs);
    if (NULL == req) {
        JorvMdrv_frameCopyGive(&gJorvMdrvScFrameCopies, &stage.frames);
        return TRLX_EAGAIN;
    }
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    req->procList = stage.req.procList;
    q->inList = stage.inList;
    q->outList = stage.outList;
    q->frames = stage.frames;
    q->type = DMEM_Q_OBJ_TYPE_FRAMES;
    /* Built now in a free set (under the instance's lock: the builds of its
     * handles follow the list), or queued for the builder task; on failure
     * the host keeps its lists: nothing of them was written. */
    (void)Semaphore_pend(h->parent->instSemHandle, TARNOS_WAIT_FOREVER);
    status = JorvMdrv_reqSubmit(&h->reqs, req, processList);
    Semaphore_post(h->parent->instSemHandle);
    return status;
}

Int32 JorvMdrv_scMlmCbFxn(Mlm_SubmitReqInfo *reqInfo)
{
    JorvMdrv_reqComplete(static_cast<JorvMdrv_Req *>(reqInfo->cbArg));
    return TRLX_SOK;
}

Int32 JorvMdrv_scGetProcessedFrms(Tdrv_Handle handle, TRLX_ProcessList *processList, UInt32 timeout)
{
    (void)timeout;
    JorvMdrv_ScHandleObj *h = JorvMdrvScFindHandle(handle);
    if ((NULL == h) || (NULL == processList)) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    if (FALSE == Jorv_hostPtrIsValid(processList, sizeof(TRLX_ProcessList))) {
        JORV_ERRPRINT("EBADARGS: process list 0x%08x is not in shared memory\n", static_cast<unsigned>(Jorv_ptrToAddr(processList)));
        return TRLX_EBADARGS;
    }
    return JorvMdrv_reqCollect(&h->reqs, processList, 0U);
}
