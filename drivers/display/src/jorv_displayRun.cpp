/*
 * Video display driver: start and stop, layout create and delete, and the
 * per-frame buffer exchange (the list manager's callbacks); they program
 * through the configuration and run-time calls of jorv_displayPriv.
 */
#include "drivers/display/src/jorv_displayPriv.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "core/src/jcore_bp.h"
#include "core/src/jcore_dei.h"
#include "core/src/jcore_sec.h"
#include "drivers/display/src/jorv_dispShared.h"

/* ------------------------------------------------------------ start, stop */

namespace {

/* One door copy of a list's frames into local (the instance's mosaic
 * scratch, or single), checked for what the list is shown with: the windows
 * of the layout (mosaic), else the picture of inFrm (NULL: the format in
 * force). What the core then programs is what was checked. Only the
 * instance's start or its per-frame callback (never both at once) takes its
 * frames, so nothing is masked. */
Bool takeFrames(JorvDdrv_InstObj *instObj, const TRLX_FrameList *list, Bool mosaic, UInt32 coreLayoutId,
                const Jorv_FrameParams *inFrm, TRLX_FrameList *local, TRLX_Frame *single)
{
    *local = *list;
    if (TRUE == mosaic) {
        if ((TRUE != jorvDdrvCopyFrames(local, instObj->mosaicFrames, JORVDDRV_MAX_FRAMES)) ||
            (TRUE != jorvDdrvMosaicBufsOk(instObj, coreLayoutId, local))) {
            JORV_ERRPRINT("EBADARGS: window buffers not aligned or not in shared memory\n");
            return FALSE;
        }
        return TRUE;
    }
    if ((TRLX_SOK != Jorv_hostReadFrame(single, list->frames[0])) ||
        (TRUE != jorvDdrvScanOutBufsOk(instObj, single, inFrm))) {
        JORV_ERRPRINT("EBADARGS: frame buffers not aligned or not in shared memory\n");
        return FALSE;
    }
    local->frames[0] = single;
    return TRUE;
}

/* The taken frames' buffer addresses into one set, for the layout in
 * force. */
Int32 programFrames(JorvDdrv_InstObj *instObj, TRLX_FrameList *local, UInt32 set, UInt32 fid)
{
    const JorvDdrv_MemObj &m = instObj->memObj[instObj->curMemIdx];
    if (TRUE == instObj->state.isMultiWinMode) {
        JORV_assert((NULL != instObj->coreOps->updateMultiDesc));
        UInt32 frmConsumed = 0U;
        return instObj->coreOps->updateMultiDesc(instObj->coreHandle, m.coreLayoutId, &m.coreDescMem[set], local,
                                                 fid, 0U, &frmConsumed);
    }
    JORV_assert((NULL != instObj->coreOps->updateDesc));
    return instObj->coreOps->updateDesc(instObj->coreHandle, &m.coreDescMem[set], local->frames[0], fid);
}

/* Buffer addresses of the list into one set, with the layout and picture
 * in force. */
Int32 writeBuffers(JorvDdrv_InstObj *instObj, JorvDdrv_QueObj *qObj, UInt32 set, UInt32 fid)
{
    TRLX_FrameList local;
    TRLX_Frame single;
    if (TRUE != takeFrames(instObj, &qObj->frameList, instObj->state.isMultiWinMode,
                           instObj->memObj[instObj->curMemIdx].coreLayoutId, NULL, &local, &single)) {
        return TRLX_EBADARGS;
    }
    return programFrames(instObj, &local, set, fid);
}

/* Run-time parameters and buffer addresses of the list into one set. The
 * buffers are checked for the list's own parameters before any of them is
 * applied: a list refused at its turn changes nothing of the set. */
Int32 programSet(JorvDdrv_InstObj *instObj, JorvDdrv_QueObj *qObj, UInt32 set, UInt32 fid)
{
    JorvDdrv_RtCopy rt;
    const Jorv_DispRtParams *rtPrms = NULL;
    Int32 status = jorvDdrvReadRtParams(qObj->frameList.perListCfg, NULL, &qObj->frameList, &rt, &rtPrms);
    if (TRLX_SOK != status) {
        return status;
    }
    Bool mosaic = (TRUE == instObj->state.isMultiWinMode) ? TRUE : FALSE;
    const JorvDdrv_MemObj *m = &instObj->memObj[instObj->curMemIdx];
    if ((NULL != rtPrms) && (NULL != rtPrms->layoutId)) {
        m = jorvDdrvGetMemObjForLayoutId(instObj, rtPrms->layoutId->layoutId);
        if (NULL == m) {
            JORV_ERRPRINT("Invalid layout ID\n");
            return TRLX_EINVALID_PARAMS;
        }
        mosaic = TRUE;
    }
    /* A layout's windows have their own sizes: frame parameters size only
     * a single window. */
    const Jorv_FrameParams *inFrm = ((NULL != rtPrms) && (TRUE != mosaic)) ? rtPrms->inFrmPrms : NULL;
    TRLX_FrameList local;
    TRLX_Frame single;
    if (TRUE != takeFrames(instObj, &qObj->frameList, mosaic, m->coreLayoutId, inFrm, &local, &single)) {
        return TRLX_EBADARGS;
    }
    status = jorvDdrvUpdateRtParams(instObj, rtPrms, set);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Update RT params failed\n");
        return status;
    }
    return programFrames(instObj, &local, set, fid);
}

/* A claimed start: from its first list's take on, a dequeue leaves the
 * list alone until the start has shown it or put it back. */
Int32 startClaimed(JorvDdrv_InstObj *instObj)
{
    if (TRLX_SOK != jorvDdrvSettleStop(instObj, TRUE)) {
        JORV_ERRPRINT("EAGAIN: the last stop has not reached the hardware\n");
        return TRLX_EAGAIN;
    }
    JorvDdrv_BufManObj &bm = instObj->bmObj;
    instObj->displayedFrameCount = 0U;
    instObj->repeatFrameCount = 0U;
    bm.expectedSet = 0U;
    bm.fid = 0U;
    instObj->isDescDirty[0] = FALSE;
    instObj->isDescDirty[1] = FALSE;
    JorvDdrv_QueObj *first = NULL;
    {
        Tarnos_MaskLock mask;
        first = static_cast<JorvDdrv_QueObj *>(JorvUtils_dequeue(bm.reqQ));
        if (TRUE == bm.isProgressive) {
            bm.prgmedBuf[0] = first;
        } else {
            bm.semiPrgmedBuf = first;
        }
    }
    if (NULL == first) {
        JORV_ERRPRINT("ERROR: Insufficient buffers queued\n");
        return TRLX_EFAIL;
    }
    Bool configured = FALSE;
    JorvDdrv_RtCopy rt;
    const Jorv_DispRtParams *rtPrms = NULL;
    Int32 status = jorvDdrvReadRtParams(first->frameList.perListCfg, NULL, &first->frameList, &rt, &rtPrms);
    if (TRLX_SOK == status) {
        status = jorvDdrvUpdateRtParams(instObj, rtPrms, 0U);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Update RT params failed\n");
        }
    }
    if (TRLX_SOK == status) {
        status = jorvDdrvConfigDctrl(instObj);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Config core memory failed\n");
        } else {
            configured = TRUE;
        }
    }
    if (TRLX_SOK == status) {
        status = jorvDdrvUpdateCoreRtParams(instObj, rtPrms, 0U);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Update Core RT params failed\n");
        }
    }
    if (TRLX_SOK == status) {
        JorvDdrv_MemObj &m = instObj->memObj[instObj->curMemIdx];
        UInt8 *slot = static_cast<UInt8 *>(m.abortDesc[0]);
        for (UInt32 i = 0U; (NULL != slot) && (i < m.numAbortCh); i++) {
            JorvHal_vpdmaCreateAbortCtrlDesc(slot + 16U * i, m.abortCh[i]);
        }
        status = writeBuffers(instObj, first, 0U, 0U);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Update buffer failed\n");
        }
    }
    if (TRLX_SOK == status) {
        instObj->state.isStarted = TRUE;
        status = Dc_startClient(instObj->dcHandle);
        /* Timed out, the start completes at the encoder's next frames: the
         * channel is started and its blocks are the hardware's. */
        if (TRLX_ETIMEOUT == status) {
            JORV_ERRPRINT("ETIMEOUT: started; the first frame waits for the encoder\n");
            return status;
        }
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Start client failed\n");
        }
    }
    if (TRLX_SOK != status) {
        /* The list was never shown: it goes back to the head of the queue
         * for the next start or for dequeue. */
        {
            Tarnos_MaskLock mask;
            instObj->state.isStarted = FALSE;
            bm.prgmedBuf[0] = NULL;
            bm.prgmedBuf[1] = NULL;
            bm.semiPrgmedBuf = NULL;
            JorvUtils_queueBack(bm.reqQ, &first->qElem, first);
        }
        if (configured) {
            JorvDdrv_mustSucceed(jorvDdrvDeConfigDctrl(instObj));
        }
    }
    return status;
}

} // namespace

Int32 jorvDdrvStartIoctl(JorvDdrv_InstObj *instObj)
{
    const Int32 claim = JorvDdrv_startClaim(&instObj->state);
    if (TRLX_EFAIL == claim) {
        JORV_ERRPRINT("IOCTL cannot be called when display is running \n");
        return claim;
    }
    if (TRLX_SOK != claim) {
        JORV_ERRPRINT("EAGAIN: another start is under way\n");
        return claim;
    }
    const Int32 status = startClaimed(instObj);
    JorvDdrv_startEnds(&instObj->state);
    return status;
}

namespace {

/* A stop that has reached the hardware: the descriptor memory freed, the
 * lists the sets held back at the head of the queue. */
Int32 finishStop(JorvDdrv_InstObj *instObj)
{
    const Int32 status = jorvDdrvDeConfigDctrl(instObj);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Deconfig core memory failed\n");
        return status;
    }
    Tarnos_MaskLock mask;
    JorvDdrv_QueObj *q = NULL;
    while (NULL != (q = jorvDdrvRemoveBufFromState(&instObj->bmObj, TRUE))) {
        JorvUtils_queueBack(instObj->bmObj.reqQ, &q->qElem, q);
    }
    return TRLX_SOK;
}

} // namespace

Int32 jorvDdrvSettleStop(JorvDdrv_InstObj *instObj, UInt32 wait)
{
    return JorvDdrv_settleStop(instObj->dcHandle, &instObj->state, wait, [instObj] { return finishStop(instObj); });
}

Int32 jorvDdrvStopIoctl(JorvDdrv_InstObj *instObj)
{
    /* A stop that timed out is finished by the next one. */
    if ((TRUE != instObj->state.isStarted) && (TRUE == instObj->state.isStopPending)) {
        return jorvDdrvSettleStop(instObj, TRUE);
    }
    return JorvDdrv_stopClient(instObj->dcHandle, &instObj->state, [instObj] { return finishStop(instObj); },
                               "drivers/display/src/jorv_displayPriv");
}

/* ---------------------------------------------------------------- layouts */

Int32 jorvDdrvCreateLayoutIoctl(JorvDdrv_InstObj *instObj, const Jorv_MultiWinParams *prms, Jorv_LayoutId *id)
{
    JorvDdrv_MemObj *m = NULL;
    for (UInt32 i = 1U; i < JORVDDRV_NUM_MEM_OBJS; i++) {
        if (JORVDDRV_FREE_LAYOUT_ID == instObj->memObj[i].layoutId) {
            m = &instObj->memObj[i];
            break;
        }
    }
    if (NULL == m) {
        JORV_ERRPRINT("ALLOC: Allocation of memory object failed\n");
        return TRLX_EALLOC;
    }
    /* Claimed (not free) but not yet found by an id of 0..15. */
    m->layoutId = JORVDDRV_FREE_LAYOUT_ID - 1U;
    m->coreLayoutId = 0U;
    Int32 status = instObj->coreOps->createLayout(instObj->coreHandle, 0U, prms, &m->coreLayoutId);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Core create layout failed\n");
    } else {
        status = jorvDrvAllocSliceCoreMem(instObj, m);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Alloc and slice core memory failed\n");
            JorvDdrv_mustSucceed(instObj->coreOps->deleteLayout(instObj->coreHandle, 0U, m->coreLayoutId));
        }
    }
    if (TRLX_SOK != status) {
        m->layoutId = JORVDDRV_FREE_LAYOUT_ID;
        m->coreLayoutId = 0U;
        return status;
    }
    {
        Tarnos_MaskLock mask;
        m->layoutId = jorvDdrvMemIdxOf(instObj, m) - 1U;
    }
    id->layoutId = m->layoutId;
    return TRLX_SOK;
}

Int32 jorvDdrvDeleteLayout(JorvDdrv_InstObj *instObj, UInt32 layoutId)
{
    JorvDdrv_MemObj *m = jorvDdrvGetMemObjForLayoutId(instObj, layoutId);
    if (NULL == m) {
        JORV_ERRPRINT("Invalid layout ID\n");
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 idx = jorvDdrvMemIdxOf(instObj, m);
    if (TRLX_SOK != jorvDdrvSettleStop(instObj, TRUE)) {
        JORV_ERRPRINT("EAGAIN: the last stop has not reached the hardware\n");
        return TRLX_EAGAIN;
    }
    Bool inUse = FALSE;
    {
        /* Masked: the per-frame callback switches layouts and sets. */
        Tarnos_MaskLock mask;
        if (TRUE == instObj->state.isStarted) {
            inUse = ((idx == instObj->curMemIdx) || (idx == instObj->setMemIdx[0]) || (idx == instObj->setMemIdx[1]))
                        ? TRUE
                        : FALSE;
        } else if (idx == instObj->curMemIdx) {
            instObj->curMemIdx = JORVDDRV_NON_MOSAIC_MEM_IDX;
            instObj->state.isMultiWinMode = FALSE;
        }
        if (TRUE != inUse) {
            /* No lookup finds it from here on, before its memory goes. */
            m->layoutId = JORVDDRV_FREE_LAYOUT_ID - 1U;
        }
    }
    if (TRUE == inUse) {
        JORV_ERRPRINT("Can't delete the current layout used for display\n");
        return TRLX_EINVALID_PARAMS;
    }
    const Int32 s1 = jorvDrvFreeCoreMem(instObj, m);
    const Int32 s2 = instObj->coreOps->deleteLayout(instObj->coreHandle, 0U, m->coreLayoutId);
    m->layoutId = JORVDDRV_FREE_LAYOUT_ID;
    m->coreLayoutId = 0U;
    return s1 | s2;
}

Int32 jorvDdrvDeleteAllLayout(JorvDdrv_InstObj *instObj)
{
    for (UInt32 i = 1U; i < JORVDDRV_NUM_MEM_OBJS; i++) {
        const UInt32 id = instObj->memObj[i].layoutId;
        if (JORVDDRV_FREE_LAYOUT_ID == id) {
            continue;
        }
        const Int32 status = jorvDdrvDeleteLayout(instObj, id);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Error deleting layout ID: %u\n", static_cast<unsigned>(id));
            return status;
        }
    }
    return TRLX_SOK;
}

/* ------------------------------------------------------------- per frame */

Bool jorvDdrvScanOutBufsOk(const JorvDdrv_InstObj *instObj, const TRLX_Frame *frame, const Jorv_FrameParams *inFrm)
{
    TRLX_Format fmt = instObj->scanFmt;
    if (NULL != inFrm) {
        fmt.width = inFrm->width;
        fmt.height = inFrm->height;
        for (UInt32 p = 0U; p < TRLX_MAX_PLANES; p++) {
            fmt.pitch[p] = inFrm->pitch[p];
        }
    }
    /* The bytes of a line: two a pixel of interleaved 4:2:2, one a pixel in
     * each plane of the semi-planar formats (the chroma plane holds both
     * chroma samples of a pixel pair); any other format is measured by its
     * pitch. */
    JorvDdrv_LineBytes lb;
    for (UInt32 p = 0U; p < TRLX_MAX_PLANES; p++) {
        UInt64 bytes = fmt.pitch[p];
        if (fmt.dataFormat <= TRLX_DF_YUV422I_VYUY) {
            bytes = 2ULL * fmt.width;
        } else if ((TRLX_DF_YUV422SP_UV == fmt.dataFormat) || (TRLX_DF_YUV422SP_VU == fmt.dataFormat) ||
                   (TRLX_DF_YUV420SP_UV == fmt.dataFormat) || (TRLX_DF_YUV420SP_VU == fmt.dataFormat)) {
            bytes = fmt.width;
        }
        if (bytes > 0xFFFFFFFFULL) {
            return FALSE;
        }
        lb.bytes[p] = static_cast<UInt32>(bytes);
    }
    return JorvDdrv_scanOutPlanesOk(frame, &fmt, instObj->scanPlanes, (TRUE == instObj->field1Row) ? TRUE : FALSE,
                                    &lb);
}

Bool jorvDdrvCopyFrames(TRLX_FrameList *list, TRLX_Frame *frames, UInt32 maxFrames)
{
    if (list->numFrames > maxFrames) {
        return FALSE;
    }
    for (UInt32 i = 0U; i < list->numFrames; i++) {
        if (NULL != list->frames[i]) {
            if (TRLX_SOK != Jorv_hostReadFrame(&frames[i], list->frames[i])) {
                return FALSE;
            }
            list->frames[i] = &frames[i];
        }
    }
    return TRUE;
}

Bool jorvDdrvMosaicBufsOk(const JorvDdrv_InstObj *instObj, UInt32 coreLayoutId, const TRLX_FrameList *list)
{
    if (NULL == instObj->coreOps->control) {
        return FALSE;
    }
    /* The core's copy of each window is what it programs: the window's
     * buffer is its pitch times its lines from the frame's address (the
     * pieces the core splits a window into lie inside it). */
    Jcore_LayoutWin lw = {};
    lw.layoutId = coreLayoutId;
    do {
        if (JORV_SOK != instObj->coreOps->control(instObj->coreHandle, JCORE_CMD_GET_LAYOUT_WIN, &lw)) {
            return FALSE;
        }
        if (lw.winIdx < list->numFrames) {
            Jorv_FrameParams win = {};
            win.width = lw.winFmt.winWidth;
            win.height = lw.winFmt.winHeight;
            for (UInt32 p = 0U; p < TRLX_MAX_PLANES; p++) {
                win.pitch[p] = lw.winFmt.pitch[p];
            }
            const TRLX_Frame *frame = list->frames[lw.winIdx];
            if ((NULL == frame) || (TRUE != jorvDdrvScanOutBufsOk(instObj, frame, &win))) {
                return FALSE;
            }
        }
        lw.winIdx++;
    } while (lw.winIdx < lw.numWindows);
    return TRUE;
}

Int32 jorvDdrvStartingCb(Ptr arg, JorvHal_VpdmaFSEvent fsEvent)
{
    JorvDdrv_InstObj *instObj = static_cast<JorvDdrv_InstObj *>(arg);
    JORV_assert((NULL != instObj->coreOps->setFsEvent));
    const Int32 status = instObj->coreOps->setFsEvent(instObj->coreHandle, 0U, fsEvent, NULL);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Set frame start event failed\n");
    }
    return status;
}

Int32 jorvDdrvStartCb(Ptr arg)
{
    (void)arg;
    return TRLX_SOK;
}

Int32 jorvDdrvStopCb(Ptr arg)
{
    (void)arg;
    return TRLX_SOK;
}

JorvDdrv_QueObj *jorvDrvGetNextBufState(JorvDdrv_InstObj *instObj, UInt32 curSet, UInt32 nextSet, UInt32 curFid)
{
    JorvDdrv_BufManObj &bm = instObj->bmObj;
    if (TRUE == bm.isProgressive) {
        JorvDdrv_QueObj *q = static_cast<JorvDdrv_QueObj *>(JorvUtils_dequeue(bm.reqQ));
        if (NULL != q) {
            bm.prgmedBuf[nextSet] = q;
            return q;
        }
        JORV_assert((NULL != bm.prgmedBuf[curSet]));
        JorvDdrv_QueObj *result = (bm.prgmedBuf[curSet] != bm.prgmedBuf[nextSet]) ? bm.prgmedBuf[curSet] : NULL;
        bm.prgmedBuf[nextSet] = bm.prgmedBuf[curSet];
        instObj->repeatFrameCount++;
        return result;
    }
    if (0U == curFid) {
        JORV_assert((NULL != bm.semiPrgmedBuf));
        bm.prgmedBuf[0] = bm.semiPrgmedBuf;
        bm.semiPrgmedBuf = NULL;
        return bm.prgmedBuf[0];
    }
    JorvDdrv_QueObj *q = static_cast<JorvDdrv_QueObj *>(JorvUtils_dequeue(bm.reqQ));
    if (NULL != q) {
        bm.semiPrgmedBuf = q;
        return q;
    }
    bm.semiPrgmedBuf = bm.prgmedBuf[0];
    instObj->repeatFrameCount++;
    return NULL;
}

JorvDdrv_QueObj *jorvDdrvRemoveBufFromState(JorvDdrv_BufManObj *bmObj, UInt32 reverseOrder)
{
    const UInt32 idx = (TRUE == bmObj->isProgressive) ? bmObj->expectedSet : (bmObj->expectedSet / 2U);
    return JorvDdrv_removeHeldList(bmObj->prgmedBuf, bmObj->numPrgmedFrm, &bmObj->semiPrgmedBuf, idx, reverseOrder);
}

/* A list whose programming failed goes to the done queue like a completed
 * one: the opener's error record is the proxy's, not a place for lists. */
void jorvDdrvRetErrFrameList(JorvDdrv_InstObj *instObj, JorvDdrv_QueObj *qObj)
{
    JorvDdrv_returnFailedList(instObj->bmObj.doneQ, &qObj->qElem, qObj, &instObj->tdmCbPrms);
}

Int32 jorvDdrvUpdateBufIsr(UInt32 curSet, UInt32 timeStamp, Ptr arg)
{
    JorvDdrv_InstObj *instObj = static_cast<JorvDdrv_InstObj *>(arg);
    JORV_assert((curSet < JORVDDRV_NUM_DESC_SET));
    JorvDdrv_BufManObj &bm = instObj->bmObj;
    const UInt32 nextSet = (0U == curSet) ? 1U : 0U;
    const UInt32 prevSet = nextSet;
    const Bool prog = (TRUE == bm.isProgressive) ? TRUE : FALSE;
    const UInt32 curFid = prog ? 0U : curSet;
    const UInt32 nextFid = prog ? 0U : (1U - curSet);

    if (!prog && (curFid != bm.fid)) {
        JORV_ERRPRINT("Expected field %u but getting field %u\n", static_cast<unsigned>(bm.fid),
                      static_cast<unsigned>(curFid));
    }
    if (curSet != bm.expectedSet) {
        JORV_ERRPRINT("Expected set %u but getting set %u\n", static_cast<unsigned>(bm.expectedSet),
                      static_cast<unsigned>(curSet));
    }
    if (0U == instObj->displayedFrameCount) {
        /* The channel aborts written at start run once. */
        JorvDdrv_MemObj &m = instObj->memObj[instObj->curMemIdx];
        UInt8 *slot = static_cast<UInt8 *>(m.abortDesc[0]);
        for (UInt32 i = 0U; (NULL != slot) && (i < m.numAbortCh); i++) {
            JorvHal_vpdmaCreateDummyDesc(slot + 16U * i);
        }
    }
    JorvDdrv_QueObj *done = NULL;
    const Bool frameEnd = (prog || (0U == curFid)) ? TRUE : FALSE;
    if (frameEnd) {
        instObj->displayedFrameCount++;
        done = JorvDdrv_frameEndList(bm.prgmedBuf, bm.numPrgmedFrm, bm.semiPrgmedBuf, prog ? prevSet : 0U);
    }
    JorvDdrv_QueObj *refused = JorvDdrv_takeRefused(&bm.semiPrgmedBuf, prog, curFid);
    Int32 status = TRLX_SOK;
    JorvDdrv_QueObj *next = jorvDrvGetNextBufState(instObj, curSet, nextSet, curFid);
    if (NULL != next) {
        status = programSet(instObj, next, nextSet, nextFid);
    }
    JorvDdrv_QueObj *shown = NULL;
    Bool repeat = FALSE;
    JorvDdrv_QueObj *failed = JorvDdrv_failedTurn(bm.prgmedBuf, &bm.semiPrgmedBuf, prog, curFid, curSet, next,
                                                  (TRLX_SOK != status) ? TRUE : FALSE, refused, &done, &shown,
                                                  &repeat);
    if (TRUE == repeat) {
        instObj->repeatFrameCount++;
    }
    if ((NULL != shown) && (shown != next)) {
        /* The dropped list's copies are done with: the shown list is taken
         * afresh, whatever host bytes the two share. */
        Jorv_hostTakeBegins();
        (void)jorvDdrvUpdateRtParams(instObj, NULL, nextSet);
        if (TRLX_SOK != writeBuffers(instObj, shown, nextSet, nextFid)) {
            JORV_ERRPRINT("Reprogramming the shown frame failed\n");
        }
    }
    /* Back to the host in the order they left the screen. */
    if (NULL != done) {
        JorvDdrv_stampFrames(&done->frameList, timeStamp);
        JorvUtils_queue(bm.doneQ, &done->qElem, done);
    }
    if (frameEnd && ((NULL != done) || (TRUE == instObj->periodicCallbackEnable)) &&
        (NULL != instObj->tdmCbPrms.tdmCbFxn)) {
        (void)instObj->tdmCbPrms.tdmCbFxn(instObj->tdmCbPrms.tdmData, NULL);
    }
    JorvDdrv_QueObj *const back[2] = {refused, failed};
    for (JorvDdrv_QueObj *q : back) {
        if (NULL != q) {
            jorvDdrvRetErrFrameList(instObj, q);
        }
    }
    bm.expectedSet = nextSet;
    if (!prog) {
        bm.fid ^= 1U;
    }
    return status;
}
