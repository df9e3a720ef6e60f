/*
 * Capture streaming: the list task (wake-up, scan, completion, re-arming,
 * delivery), the host's queue, dequeue and flush, and start and stop.
 *
 * The list task never waits on a full queue: it holds the list-manager lock,
 * and a wait there would stop capture, start, stop and the controls until
 * the host dequeues. A finished frame that does not fit its full queue goes
 * back to its channel's empty queue and counts as dropped. The empty queue
 * has room for three frames more than queue accepts, so every hand-back
 * (stop, the error route, the full-queue case) fits.
 *
 * Host frames are read through the host-memory door and checked when they
 * are queued, and read and checked once more at each arming (the first
 * ones included); a frame the host changed to a refused value arms a drop
 * frame instead and goes back through the full queue as not captured. The
 * driver knows its drop frames by its own records, never by a field of a
 * host frame.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/capture/src/jorv_captPriv.h"

namespace {

constexpr UInt32 kSkipPeriod = 30U;
/* A delay-line entry whose field was programmed again into the same frame
 * at the next re-arm: the write-back entry then holds the later field, so
 * only the later programming is examined. */
constexpr UInt32 kReprogrammed = 2U;

Jorv_CaptObj *const kGlobal = reinterpret_cast<Jorv_CaptObj *>(static_cast<uintptr_t>(JORV_CAPT_GLOBAL_HANDLE));

/* The instance a handle names for queue, dequeue and flush: *own NULL for
 * the global handle; false for a handle that is neither. */
bool handleOf(Tdrv_Handle handle, Jorv_CaptObj **own)
{
    *own = (kGlobal == handle) ? NULL : Jorv_captInstance(handle);
    return (kGlobal == handle) || (NULL != *own);
}

TRLX_Frame *frameOf(const Jorv_StreamRec &r) { return static_cast<TRLX_Frame *>(r.buf); }

bool isHost(const Jorv_StreamRec &r) { return TRUE == Jorv_streamIsHost(&r); }

/* A place that holds a frame (a host frame or a drop frame). */
bool holds(const Jorv_StreamRec &r) { return JORV_STREAM_FREE != r.state; }

/* Back to the channel's empty queue; it always has room (see above). */
void toEmpty(Jorv_CaptChObj *ch, Jorv_StreamRec *rec)
{
    const Bool st = Jorv_streamQuePut(&ch->emptyQue, rec);
    JORV_assert(TRUE == st);
}

/* A finished host frame to the stream's full queue; one that does not fit
 * waits in the empty queue for reuse. */
void toFull(Jorv_CaptObj *pObj, UInt32 stream, Jorv_CaptChObj *ch, Jorv_StreamRec *rec)
{
    if (TRUE != Jorv_streamQuePut(&pObj->fullQue[stream], rec)) {
        ch->droppedFrameCount++;
        ch->captureFrameCount--;
        toEmpty(ch, rec);
    }
}

void sizeStatistics(Jorv_CaptChObj *ch)
{
    if ((ch->lastFrameWidth < ch->minRecvFrameWidth) && (ch->lastFrameWidth > 1U)) {
        ch->minRecvFrameWidth = ch->lastFrameWidth;
    }
    if (ch->lastFrameWidth > ch->maxRecvFrameWidth) {
        ch->maxRecvFrameWidth = ch->lastFrameWidth;
    }
    if ((ch->lastFrameHeight < ch->minRecvFrameHeight) && (ch->lastFrameHeight > 1U)) {
        ch->minRecvFrameHeight = ch->lastFrameHeight;
    }
    if (ch->lastFrameHeight > ch->maxRecvFrameHeight) {
        ch->maxRecvFrameHeight = ch->lastFrameHeight;
    }
    ch->fieldCount[ch->lastFrameFid & 1U]++;
}

/* Reads a write-back slot; false when the hardware did not write it. */
bool readBack(Jorv_CaptObj *pObj, Jorv_CaptChObj *ch, const Jorv_CaptLmDataDescParseInfo *p, UInt8 *slot,
              UInt32 *fid)
{
    UInt32 w = 0U, h = 0U, f = 0U;
    if (TRLX_SOK != Jorv_captLmParseDescWrInfo(slot, NULL, static_cast<UInt32>(p->vChannel), &f, &w, &h)) {
        ch->descNotWrittenCount++;
        return false;
    }
    ch->lastFrameWidth = w;
    ch->lastFrameHeight = h;
    if ((JORVHAL_VPDMA_CHANDT_C420 == ch->vChannelDataType[p->vChannelIdx & 1U]) &&
        (TRLX_DF_RGB24_888 != ch->dataFormat)) {
        ch->lastFrameHeight *= 2U;
    }
    if ((TRLX_SF_INTERLACED == pObj->createArgs.inScanFormat) && (f == ch->lastFrameFid)) {
        ch->fidRepeatCount++;
    }
    *fid = f;
    return true;
}

/* The received size into the frame's run-time record (the door checks it). */
void writeRtParams(const Jorv_CaptChObj *ch, Ptr rt)
{
    Jorv_captAnswerRt(rt, ch->lastFrameWidth, ch->lastFrameHeight);
}

/* The error route of frame storage. */
void errorRoute(Jorv_CaptObj *pObj, UInt32 stream, Jorv_CaptChObj *ch, Jorv_StreamRec *rec)
{
    if (0U != pObj->returnErrFrm) {
        if (TRUE == Jorv_streamQuePut(&pObj->fullQue[stream], rec)) {
            return;
        }
    }
    toEmpty(ch, rec);
}

/* ---------------------------------------------------------- field storage */

void completeField(Jorv_CaptObj *pObj, UInt32 stream, Jorv_CaptChObj *ch, const Jorv_CaptLmDataDescParseInfo *p)
{
    Jorv_StreamRec taken = Jorv_streamNone();
    /* The newest stays: a frame is finished two consumed sets after the
     * hardware took it. */
    if ((Jorv_streamQueCount(&ch->tmpQue) >= 2U) &&
        (TRUE == Jorv_streamQueGet(&ch->tmpQue, &taken, JORV_STREAM_NO_WAIT))) {
        TRLX_Frame *f = frameOf(taken);
        UInt8 *slot = static_cast<UInt8 *>(taken.slot);
        Jorv_captAnswerStamp(f, ch->lastFrameTimestamp);
        if (NULL != slot) {
            UInt32 fid = 0U;
            if (readBack(pObj, ch, p, slot, &fid)) {
                ch->lastFrameFid = fid;
            } else if (TRLX_SF_INTERLACED == pObj->createArgs.inScanFormat) {
                ch->lastFrameFid = 1U - (ch->lastFrameFid & 1U);
            }
        }
        if (!isHost(taken)) {
            ch->droppedFrameCount++;
        } else {
            Jorv_captAnswerFid(f, ch->lastFrameFid);
            writeRtParams(ch, taken.rt);
            ch->captureFrameCount++;
            toFull(pObj, stream, ch, &taken);
        }
        sizeStatistics(ch);
    }
    const Bool st = Jorv_streamQuePut(&ch->tmpQue, &ch->tmpFrame);
    JORV_assert(TRUE == st);
}

void updateField(Jorv_CaptObj *pObj, Jorv_CaptChObj *ch, const Jorv_CaptLmDataDescParseInfo *p)
{
    const UInt32 i = p->vChannelIdx & 1U;
    const bool newFrame = (ch->vChannelNum <= 1U) || (1U == ch->vChannelRecv);
    const UInt32 idx = ch->writeDescIdx[i];
    UInt8 *slot = ch->writeDescAddr[i][idx];
    ch->writeDescIdx[i] = (idx + 1U) % JORV_CAPT_WB_SLOTS;
    if (newFrame) {
        /* A skipped field, or none queued: the drop frame of the slot. */
        JORV_assert(!holds(ch->tmpFrame));
        ch->tmpFrame = Jorv_streamOwn(&ch->dropFrame[idx]);
        if (0U == (ch->frameSkipMask & (1U << ch->frameCount))) {
            (void)Jorv_streamQueGet(&ch->emptyQue, &ch->tmpFrame, JORV_STREAM_NO_WAIT);
        }
        /* The host may have changed the frame since it was queued: its
         * checked copy is what the set's descriptors receive. */
        Jorv_captArmFrame(pObj, ch, &ch->tmpFrame, 0U, idx);
        ch->tmpFrame.slot = slot;
    }
    JorvHal_vpdmaInvalidateRecord(slot);
    if (newFrame && (1U == ch->isSubFrameEnabled)) {
        /* None free (fields whose end never came, after a port reset):
         * the buffer is captured all the same, without sub-frames. */
        if (NULL == Jorv_captVipSubFrameAddQObj(ch, frameOf(ch->tmpFrame), ch->tmpFrame.rt, ch->armInfo)) {
            pObj->subFrameQObjMissCount++;
        }
    }
    Jorv_captArmDesc(ch, p, ch->armAddr[0][i], slot);
}

/* ---------------------------------------------------------- frame storage */

/* When the latest re-arm gave nxtFrame its bottom field, the next frame is
 * taken; a frame still examined then never finished. */
void advanceFrm(Jorv_CaptObj *pObj, UInt32 stream, Jorv_CaptChObj *ch)
{
    if (1U != ch->programmedFid) {
        return;
    }
    if (isHost(ch->prevFrame)) {
        errorRoute(pObj, stream, ch, &ch->prevFrame);
    }
    ch->prevFrame = ch->nxtFrame;
    for (UInt32 k = 0U; k < ch->vChannelNum; k++) {
        ch->writeDescIdx[k] = (ch->writeDescIdx[k] + 1U) % JORV_CAPT_WB_SLOTS;
    }
    ch->nxtFrame = Jorv_streamOwn(&ch->dropFrame[ch->writeDescIdx[ch->vChannelNum - 1U]]);
    (void)Jorv_streamQueGet(&ch->emptyQue, &ch->nxtFrame, JORV_STREAM_NO_WAIT);
}

void putCaptFrm(Jorv_CaptObj *pObj, UInt32 stream, Jorv_CaptChObj *ch, const Jorv_CaptLmDataDescParseInfo *p)
{
    if (1U != ch->vChannelRecv) {
        return;
    }
    const Jorv_StreamRec *r = holds(ch->prevFrame) ? &ch->prevFrame : &ch->nxtFrame;
    if (!holds(*r)) {
        return;
    }
    TRLX_Frame *f = frameOf(*r);
    UInt8 *slot = static_cast<UInt8 *>(r->slot);
    const Ptr rt = r->rt;
    const bool drop = !isHost(*r);
    Jorv_captAnswerStamp(f, ch->lastFrameTimestamp);
    ch->expectedFid = ch->programmedField[ch->expectedDescSet & 1U];
    if (kReprogrammed == ch->expectedFid) {
        /* Nothing to read yet: the next field follows the one programmed last. */
        ch->curFid = ch->programmedFid;
        advanceFrm(pObj, stream, ch);
        return;
    }
    if (NULL != slot) {
        UInt32 fid = 0U;
        if (readBack(pObj, ch, p, slot + 32U * ch->vChannelNum * (ch->expectedFid & 1U), &fid)) {
            ch->curFid = fid;
            ch->lastFrameFid = fid;
        } else if (TRLX_SF_INTERLACED == pObj->createArgs.inScanFormat) {
            ch->curFid = 1U - (ch->lastFrameFid & 1U);
        }
    }
    if (!drop) {
        /* Sub-frame channels report the field and size through their
         * interrupts. */
        if (1U != ch->isSubFrameEnabled) {
            Jorv_captAnswerFid(f, ch->curFid);
            writeRtParams(ch, rt);
        } else {
            Jorv_captAnswerFid(f, 0U);
        }
    }
    bool captured = false;
    if ((1U == ch->expectedFid) && (1U == ch->curFid)) {
        if (isHost(ch->prevFrame)) {
            if (1U == ch->evenFieldCaptured) {
                if (TRUE != Jorv_streamQuePut(&pObj->fullQue[stream], &ch->prevFrame)) {
                    ch->droppedFrameCount++;
                    toEmpty(ch, &ch->prevFrame);
                } else {
                    captured = true;
                }
            } else {
                errorRoute(pObj, stream, ch, &ch->prevFrame);
            }
        }
        ch->prevFrame = Jorv_streamNone();
        ch->evenFieldCaptured = 0U;
    } else if ((0U == ch->expectedFid) && (0U == ch->curFid)) {
        ch->evenFieldCaptured = 1U;
        captured = true;
    } else if ((1U == ch->expectedFid) && isHost(ch->prevFrame)) {
        errorRoute(pObj, stream, ch, &ch->prevFrame);
        /* Its top field says nothing about the next frame's. */
        ch->evenFieldCaptured = 0U;
    } else if (0U == ch->expectedFid) {
        ch->evenFieldCaptured = 0U;
    }
    if (drop) {
        ch->droppedFrameCount++;
    } else if (captured) {
        ch->captureFrameCount++;
    }
    advanceFrm(pObj, stream, ch);
    sizeStatistics(ch);
}

void updateFrm(Jorv_CaptObj *pObj, Jorv_CaptChObj *ch, const Jorv_CaptLmDataDescParseInfo *p)
{
    const UInt32 i = p->vChannelIdx & 1U;
    const bool first = (ch->vChannelNum <= 1U) || (1U == ch->vChannelRecv);
    const UInt32 before = ch->programmedFid;
    if (1U == ch->vChannelRecv) {
        ch->programmedField[ch->expectedDescSet & 1U] = before;
    }
    ch->programmedFid = 1U - (ch->curFid & 1U);
    /* The top field of the same frame again: its write-back entry will hold
     * this field, not the one programmed before. */
    if ((1U == ch->vChannelRecv) && (0U == before) && (0U == ch->programmedFid)) {
        ch->programmedField[ch->expectedDescSet & 1U] = kReprogrammed;
    }
    if (ch->vChannelRecv == ch->vChannelNum) {
        ch->expectedDescSet = 1U - ch->expectedDescSet;
    }
    if (first) {
        /* The frame read and checked once more for the field it receives. */
        Jorv_captArmFrame(pObj, ch, &ch->nxtFrame, ch->programmedFid, ch->writeDescIdx[i]);
    }
    UInt8 *slot = ch->writeDescAddr[i][ch->writeDescIdx[i]];
    if (1U == ch->vChannelRecv) {
        ch->nxtFrame.slot = slot;
    }
    UInt8 *wb = slot + 32U * ch->vChannelNum * ch->programmedFid;
    /* Every entry handed to the hardware is invalidated first. */
    JorvHal_vpdmaInvalidateRecord(wb);
    Jorv_captArmDesc(ch, p, ch->armAddr[ch->programmedFid & 1U][i], wb);
}

/* ---------------------------------------------------------- the scan */

void deliver(Jorv_CaptObj *pObj)
{
    if ((JORV_CAPT_STATE_RUNNING != pObj->state) || (NULL == pObj->cbPrm.tdmCbFxn)) {
        return;
    }
    bool any = false;
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        any = any || (0U != Jorv_streamQueCount(&pObj->fullQue[s]));
    }
    if ((0U == pObj->createArgs.periodicCallbackEnable) && !any) {
        return;
    }
    if (0U != pObj->oneCallBackPerFrm) {
        bool moved = false;
        for (UInt32 s = 0U; s < pObj->numStream; s++) {
            Jorv_StreamRec f = Jorv_streamNone();
            if ((Jorv_streamQueCount(&pObj->fullQue1[s]) < pObj->fullQue1[s].maxCount) &&
                (TRUE == Jorv_streamQueGet(&pObj->fullQue[s], &f, JORV_STREAM_NO_WAIT))) {
                const Bool st = Jorv_streamQuePut(&pObj->fullQue1[s], &f);
                JORV_assert(TRUE == st);
                moved = true;
            }
        }
        if (!moved) {
            return;
        }
    }
    (void)pObj->cbPrm.tdmCbFxn(pObj->cbPrm.tdmData, pObj);
}

} // namespace

Int32 Jorv_captTskUpdateList(void)
{
    const UInt32 now = Clock_getTicks();
    for (UInt32 inst = 0U; inst < JORV_CAPT_INST_MAX; inst++) {
        Jorv_CaptObj *pObj = &gJorv_captCommonObj.captureObj[inst];
        if (JORV_CAPT_STATE_RUNNING != pObj->state) {
            continue;
        }
        pObj->loopCount++;
        const UInt32 numDesc = pObj->listSize / 32U;
        for (UInt32 d = 0U; d < numDesc; d++) {
            if (0U == (pObj->descMask & (1U << d))) {
                continue;
            }
            Jorv_CaptLmDataDescParseInfo p;
            memset(&p, 0, sizeof(p));
            p.descAddr = pObj->listAddr + 32U * d;
            if (TRLX_SOK != Jorv_captLmParseDataDesc(&p)) {
                gJorv_captCommonObj.descParseErrorCount++;
                continue;
            }
            UInt32 s = 0U, c = 0U;
            if (!Jorv_captDescChannel(pObj, p.lChannel, &s, &c, "Jorv_captTskUpdateList")) {
                return TRLX_EFAIL;
            }
            Jorv_CaptChObj *ch = &pObj->chObj[s][c];
            ch->vChannelRecv++;
            ch->lastFrameTimestamp = now;
            const bool frame = (TRLX_BUF_FMT_FRAME == ch->frameCapture);
            if (frame && (ch->frameCaptureState >= 3U)) {
                putCaptFrm(pObj, s, ch, &p);
            } else if (!frame && (1U == ch->vChannelRecv)) {
                completeField(pObj, s, ch, &p);
            }
            if ((ch->vChannelNum > 1U) && (1U == ch->vChannelRecv)) {
                for (UInt32 e = d + 1U; e < numDesc; e++) {
                    Jorv_CaptLmDataDescParseInfo q;
                    memset(&q, 0, sizeof(q));
                    q.descAddr = pObj->listAddr + 32U * e;
                    if ((TRLX_SOK == Jorv_captLmParseDataDesc(&q)) && (q.lChannel == p.lChannel)) {
                        if (0U == (pObj->descMask & (1U << e))) {
                            ch->secDescNotWrittenCount++;
                        }
                        pObj->descMask |= (1U << e);
                    }
                }
            }
            if (frame && (ch->frameCaptureState >= 3U)) {
                updateFrm(pObj, ch, &p);
            } else if (!frame) {
                updateField(pObj, ch, &p);
            }
            if (frame && (ch->frameCaptureState < 3U)) {
                Jorv_captProgInitialFrms(pObj, ch, &p);
            }
            if (ch->vChannelRecv >= ch->vChannelNum) {
                ch->vChannelRecv = 0U;
                ch->frameCount = (ch->frameCount + 1U) % kSkipPeriod;
            }
        }
    }
    return TRLX_SOK;
}

void Jorv_captTskListUpdate(UArg arg0, UArg arg1)
{
    (void)arg0;
    (void)arg1;
    Jorv_CaptCommonObj *c = &gJorv_captCommonObj;
    for (const JorvHal_VpdmaClient client : JORV_CAPT_PERF_MON_CLIENTS) {
        JorvHal_vpdmaWritePerfMon(client, JORV_CAPT_PERF_MON_INIT);
    }
    for (;;) {
        const Bool ok = Semaphore_pend(c->semListUpdate, TARNOS_WAIT_FOREVER);
        if (0U != c->exitListTsk) {
            return;
        }
        if (!ok) {
            JORV_ERRPRINT("CAPTURE_LM: ERROR !!! \n");
            continue;
        }
        (void)Jorv_captLmLock();
        for (UInt32 i = 0U; i < JORV_CAPT_INST_MAX; i++) {
            Jorv_CaptObj *pObj = &c->captureObj[i];
            if (JORV_CAPT_STATE_STARTING == pObj->state) {
                Jcore_vipEnablePort(&pObj->resObj, TRUE);
                pObj->state = JORV_CAPT_STATE_RUNNING;
                Semaphore_post(pObj->semStartDone);
            }
        }
        (void)Jorv_captTskSubmitFrameList();
        (void)Jorv_captTskUpdateList();
        (void)Jorv_captTskSubmitFieldList();
        Jorv_captLmUnlock();
        for (UInt32 i = 0U; i < JORV_CAPT_INST_MAX; i++) {
            deliver(&c->captureObj[i]);
        }
    }
}

Int32 Jorv_captTskMvDescTempToEmpty(Jorv_CaptObj *pObj)
{
    for (UInt32 c = 0U; c < pObj->numCh; c++) {
        for (UInt32 s = 0U; s < pObj->numStream; s++) {
            Jorv_CaptChObj *ch = &pObj->chObj[s][c];
            Jorv_StreamRec r = Jorv_streamNone();
            while (TRUE == Jorv_streamQueGet(&ch->tmpQue, &r, JORV_STREAM_NO_WAIT)) {
                if (isHost(r)) {
                    toEmpty(ch, &r);
                }
            }
            Jorv_StreamRec *const places[] = {&ch->tmpFrame, &ch->prevFrame, &ch->nxtFrame};
            for (Jorv_StreamRec *held : places) {
                if (isHost(*held)) {
                    toEmpty(ch, held);
                }
                *held = Jorv_streamNone();
            }
            ch->tmpFrame = Jorv_streamOwn(&ch->dropFrame[0]);
        }
    }
    return TRLX_SOK;
}

/* ------------------------------------------------------------ host frames */

namespace {

/* Entry i of the host's frame list set to NULL: the frame was accepted. */
void clearEntry(TRLX_FrameList *frameList, UInt32 i)
{
    TRLX_Frame *const none = NULL;
    (void)Jorv_captRecWrite(reinterpret_cast<UInt8 *>(frameList) + offsetof(TRLX_FrameList, frames) +
                                (i * static_cast<UInt32>(sizeof(TRLX_Frame *))),
                            &none, static_cast<UInt32>(sizeof(none)));
}

/* A frame list the answer can be written into whole. */
bool answerListIsValid(const TRLX_FrameList *frameList, const Char *op)
{
    if (Jorv_captRecWritable(frameList, sizeof(TRLX_FrameList))) {
        return true;
    }
    Jorv_printf("EBADARGS: capture: %s list at 0x%08x is not host memory\n", op,
                static_cast<unsigned>(Jorv_ptrToAddr(frameList)));
    return false;
}

/* A checked copy of host frame f (entry i) into its channel's empty queue:
 * false when the instance has no such stream or channel, the frame does not
 * fit the channel or 16 frames wait. */
bool takeFrame(Jorv_CaptObj *pObj, UInt32 lch, UInt32 streamId, const TRLX_Frame *copy, TRLX_Frame *f, UInt32 i)
{
    const UInt32 s = (JORV_CAPT_STREAM_ID_ANY == streamId) ? ((lch & 0x3FU) / 16U) : (streamId & 0xFFFFU);
    if ((s >= pObj->numStream) || (((lch & 0x3FU) / 16U) != s) || ((lch & 0xFU) >= pObj->numCh)) {
        return false;
    }
    Jorv_CaptChObj *ch = &pObj->chObj[s][lch & 0xFU];
    if (!Jorv_captFrameFits(ch, copy)) {
        Jorv_printf("EBADARGS: capture: frame %u of channel %u refused\n", static_cast<unsigned>(i),
                    static_cast<unsigned>(copy->channelNum));
        return false;
    }
    /* At most 16 waiting: the rest of the queue's room is for hand-backs. */
    return TRUE == Jorv_streamAccept(&ch->emptyQue, f, JORV_CAPT_FRAMES_PER_CH);
}

} // namespace

bool Jorv_captEnterQueues(Jorv_CaptObj *pObj)
{
    Tarnos_MaskLock mask;
    if (JORV_CAPT_STATE_FREE == pObj->state) {
        return false;
    }
    pObj->queueUsers++;
    return true;
}

void Jorv_captLeaveQueues(Jorv_CaptObj *pObj)
{
    Tarnos_MaskLock mask;
    JORV_assert(0U != pObj->queueUsers);
    pObj->queueUsers--;
}

Int32 Jorv_captQueue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId)
{
    if (NULL == frameList) {
        return TRLX_EFAIL;
    }
    /* One copy of the list: its count and entries are read once. */
    TRLX_FrameList l;
    if (TRLX_SOK != Jorv_captRecRead(&l, frameList, sizeof(l))) {
        Jorv_printf("EBADARGS: capture: queue list at 0x%08x is not host memory\n",
                    static_cast<unsigned>(Jorv_ptrToAddr(frameList)));
        return TRLX_EBADARGS;
    }
    if ((0U == l.numFrames) || (l.numFrames > TRLX_MAX_TRLV_FRAME_PTR)) {
        return TRLX_EFAIL;
    }
    /* Each frame is read once: a frame laid over another or over the list
     * refuses the whole list (a frame named twice is refused below). */
    if (TRUE != Jorv_hostRecordsApart(reinterpret_cast<const void *const *>(l.frames), l.numFrames,
                                      static_cast<UInt32>(sizeof(TRLX_Frame)), frameList,
                                      static_cast<UInt32>(sizeof(TRLX_FrameList)), TRUE)) {
        Jorv_printf("EBADARGS: capture: queue list at 0x%08x has frames laid over each other or over it\n",
                    static_cast<unsigned>(Jorv_ptrToAddr(frameList)));
        return TRLX_EBADARGS;
    }
    Jorv_CaptObj *own = NULL;
    if (!handleOf(handle, &own)) {
        return TRLX_EFAIL;
    }
    Int32 result = TRLX_SOK;
    for (UInt32 i = 0U; i < l.numFrames; i++) {
        TRLX_Frame *f = l.frames[i];
        bool named = false; /* by an earlier entry: it was taken or refused there */
        for (UInt32 j = 0U; (j < i) && !named; j++) {
            named = (f == l.frames[j]);
        }
        if ((NULL == f) || named) {
            result = TRLX_EFAIL;
            continue;
        }
        TRLX_Frame copy;
        if (TRLX_SOK != Jorv_hostReadFrame(&copy, f)) {
            Jorv_printf("EBADARGS: capture: frame %u at 0x%08x is not host memory\n", static_cast<unsigned>(i),
                        static_cast<unsigned>(Jorv_ptrToAddr(f)));
            result = TRLX_EFAIL;
            continue;
        }
        const UInt32 chNum = copy.channelNum;
        if (chNum >= JORV_CAPT_CHANNEL_NUM_MAX) {
            result = TRLX_EFAIL;
            continue;
        }
        const UInt32 lch = gJorv_captCommonObj.trlvChannelNum2lChannelNumMap[chNum];
        Jorv_CaptObj *pObj = &gJorv_captCommonObj.captureObj[lch / JORV_CAPT_CH_PER_INST];
        if (((NULL != own) && (own != pObj)) || !Jorv_captEnterQueues(pObj)) {
            result = TRLX_EFAIL;
            continue;
        }
        if (takeFrame(pObj, lch, streamId, &copy, f, i)) {
            clearEntry(frameList, i);
        } else {
            result = TRLX_EFAIL;
        }
        Jorv_captLeaveQueues(pObj);
    }
    return result;
}

Int32 Jorv_captDequeue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId, UInt32 timeout)
{
    if ((NULL == frameList) || (streamId >= JORV_CAPT_STREAM_MAX)) {
        return TRLX_EFAIL;
    }
    Jorv_CaptObj *own = NULL;
    if (!handleOf(handle, &own)) {
        return TRLX_EFAIL;
    }
    /* Checked before a frame is taken, so that none is lost. */
    if (!answerListIsValid(frameList, "dequeue")) {
        return TRLX_EBADARGS;
    }
    TRLX_FrameList answer;
    answer.numFrames = 0U;
    Int32 result = TRLX_SOK;
    Int32 wait = (0xFFFFFFFFU == timeout) ? JORV_STREAM_WAIT_FOREVER : static_cast<Int32>(timeout & 0x7FFFFFFFU);
    for (UInt32 inst = 0U; inst < JORV_CAPT_INST_MAX; inst++) {
        Jorv_CaptObj *pObj = &gJorv_captCommonObj.captureObj[inst];
        if ((NULL != own) && (own != pObj)) {
            continue;
        }
        if (answer.numFrames >= TRLX_MAX_TRLV_FRAME_PTR) {
            break;
        }
        if (!Jorv_captEnterQueues(pObj)) {
            continue;
        }
        if (streamId >= pObj->numStream) {
            result = TRLX_EFAIL;
        }
        Jorv_StreamQue *q = (0U != pObj->oneCallBackPerFrm) ? &pObj->fullQue1[streamId] : &pObj->fullQue[streamId];
        while (TRLX_SOK == result) {
            Jorv_StreamRec f = Jorv_streamNone();
            const Bool got = Jorv_streamQueGet(q, &f, wait);
            wait = JORV_STREAM_NO_WAIT;
            if (TRUE != got) {
                break;
            }
            /* Back to the host: the frame is no longer the driver's. */
            answer.frames[answer.numFrames++] = static_cast<TRLX_Frame *>(Jorv_streamGiveBack(&pObj->frames, &f));
            if ((answer.numFrames >= TRLX_MAX_TRLV_FRAME_PTR) || (0U != pObj->oneCallBackPerFrm)) {
                break;
            }
        }
        Jorv_captLeaveQueues(pObj);
    }
    (void)Jorv_captWriteFrameList(frameList, &answer);
    return result;
}

Int32 Jorv_captDequeueFromQueToFrameList(Jorv_StreamQue *queHandle, TRLX_FrameList *frameList)
{
    while (frameList->numFrames < TRLX_MAX_TRLV_FRAME_PTR) {
        Jorv_StreamRec f = Jorv_streamNone();
        if (TRUE != Jorv_streamQueGet(queHandle, &f, JORV_STREAM_NO_WAIT)) {
            break;
        }
        if (isHost(f)) {
            frameList->frames[frameList->numFrames++] =
                static_cast<TRLX_Frame *>(Jorv_streamGiveBack(queHandle->stream, &f));
        }
    }
    return TRLX_SOK;
}

Int32 Jorv_captFlush(Tdrv_Handle handle, TRLX_FrameList *frameList)
{
    if (NULL == frameList) {
        return TRLX_EFAIL;
    }
    Jorv_CaptObj *own = NULL;
    if (!handleOf(handle, &own)) {
        return TRLX_EFAIL;
    }
    if (!answerListIsValid(frameList, "flush")) {
        return TRLX_EBADARGS;
    }
    TRLX_FrameList answer;
    answer.numFrames = 0U;
    Int32 result = TRLX_SOK;
    for (UInt32 inst = 0U; (inst < JORV_CAPT_INST_MAX) && (TRLX_SOK == result); inst++) {
        Jorv_CaptObj *pObj = &gJorv_captCommonObj.captureObj[inst];
        if ((NULL != own) && (own != pObj)) {
            continue;
        }
        if (answer.numFrames >= TRLX_MAX_TRLV_FRAME_PTR) {
            break;
        }
        const bool entered = Jorv_captEnterQueues(pObj);
        if (!entered || ((JORV_CAPT_STATE_CREATED != pObj->state) && (JORV_CAPT_STATE_STOPPED != pObj->state))) {
            if (entered) {
                Jorv_captLeaveQueues(pObj);
            }
            if (NULL != own) {
                result = TRLX_EFAIL; /* the list stays empty */
            }
            continue;
        }
        for (UInt32 s = 0U; s < pObj->numStream; s++) {
            /* The one-callback queue first: nothing may stay behind for a delete. */
            (void)Jorv_captDequeueFromQueToFrameList(&pObj->fullQue1[s], &answer);
            (void)Jorv_captDequeueFromQueToFrameList(&pObj->fullQue[s], &answer);
            for (UInt32 c = 0U; c < pObj->numCh; c++) {
                (void)Jorv_captDequeueFromQueToFrameList(&pObj->chObj[s][c].tmpQue, &answer);
                (void)Jorv_captDequeueFromQueToFrameList(&pObj->chObj[s][c].emptyQue, &answer);
            }
        }
        Jorv_captLeaveQueues(pObj);
    }
    (void)Jorv_captWriteFrameList(frameList, &answer);
    return result;
}

/* ------------------------------------------------------------ start, stop */

Int32 Jorv_captStart(Tdrv_Handle handle)
{
    if (kGlobal == handle) {
        return TRLX_EFAIL;
    }
    Jorv_CaptObj *pObj = Jorv_captInstance(handle);
    if ((NULL == pObj) || (NULL == pObj->lock)) {
        return TRLX_EFAIL;
    }
    (void)Jorv_captLock(pObj);
    Jorv_CaptUnlock unlock(pObj->lock);
    if ((JORV_CAPT_STATE_CREATED != pObj->state) && (JORV_CAPT_STATE_STOPPED != pObj->state)) {
        return TRLX_EFAIL;
    }
    (void)Jorv_captLmLock();
    pObj->listAddr = gJorv_captListMem + pObj->instanceId * JORV_CAPT_LIST_BLOCK_SIZE;
    pObj->listSize = 0U;
    JORV_assert(pObj->vipInstId < 2U);
    if (NULL != pObj->resObj.resInfo.scHalHandle) {
        JorvHal_vpdmaCreateConfigDesc(
            pObj->listAddr, static_cast<JorvHal_VpdmaConfigDest>(JORVHAL_VPDMA_CONFIG_DEST_SC3 + pObj->vipInstId),
            JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT, JORV_CAPT_SC_COEFF_BLOCK,
            Jorv_captGetScCoeffMem(pObj->vipInstId), NULL, static_cast<UInt16>(JORV_CAPT_SC_COEFF_BLOCK));
        (void)Jorv_captLmPostList(pObj->listAddr, 16U);
    }
    const Jorv_CaptCreateParams *a = &pObj->createArgs;
    if (pObj->cpuRev < JORV_PLATFORM_CPU_REV_2_0) {
        const bool disMode = (a->videoCaptureMode >= JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VBLK) &&
                             (a->videoCaptureMode <= JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_ACTVID_VSYNC);
        bool yuvOut = false;
        for (UInt32 s = 0U; s < pObj->numStream; s++) {
            const UInt32 df = a->outStreamInfo[s].dataFormat;
            yuvOut = yuvOut || (TRLX_DF_YUV422I_YUYV == df) || (TRLX_DF_YUV422SP_UV == df) || (TRLX_DF_YUV420SP_UV == df);
        }
        if (disMode && ((TRLX_DF_RGB24_888 != a->inDataFormat) || yuvOut)) {
            (void)Jorv_captDoDisSyncStartSequence(pObj);
        }
    }
    if (TRLX_SOK != Jorv_captSubFrameStart(pObj)) {
        Jorv_captLmUnlock();
        return TRLX_EFAIL;
    }
    pObj->allDescMask = 0U;
    UInt8 *wrAddr = pObj->listAddr + JORV_CAPT_DESC_AREA_SIZE;
    UInt32 k = 0U;
    Int32 built = TRLX_SOK;
    for (UInt32 c = 0U; (c < pObj->numCh) && (TRLX_SOK == built); c++) {
        for (UInt32 s = 0U; (s < pObj->numStream) && (TRLX_SOK == built); s++) {
            Jorv_CaptChObj *ch = &pObj->chObj[s][c];
            pObj->strVChCnt[s] = 0U;
            if ((TRLX_SF_INTERLACED == a->inScanFormat) && (TRLX_BUF_FMT_FRAME == ch->frameCapture)) {
                built = Jorv_captAddFrmToList(pObj, ch, wrAddr);
                wrAddr += ch->vChannelNum * 64U;
                ch->frameCaptureState = 0U;
            } else {
                built = Jorv_captAddToList(pObj, ch);
                wrAddr += ch->vChannelNum * 32U;
            }
            for (UInt32 v = 0U; v < ch->vChannelNum; v++) {
                pObj->strVChCnt[s]++;
                if (k < 32U) {
                    pObj->allDescMask |= (1U << k);
                }
                k++;
            }
        }
    }
    if (TRLX_SOK != built) {
        /* Nothing runs: the instance stays as it was. */
        Jorv_captLmUnlock();
        return TRLX_EFAIL;
    }
    JORV_assert(0U != pObj->listSize);
    /* Every channel's records lie in its own place of the banks. */
    JORV_assert(wrAddr <= (pObj->listAddr + JORV_CAPT_DESC_AREA_SIZE + JORV_CAPT_WB_BANK_SIZE));
    pObj->descMask = 0xFFFFFFFFU;
    if (TRLX_BUF_FMT_FRAME == pObj->frameCapture) {
        (void)Jorv_captInitializeList(pObj);
    }
    pObj->state = JORV_CAPT_STATE_STARTING;
    /* The list clock runs only while an instance runs. */
    if (0 == gJorv_captLmObj.state) {
        Clock_setTimeout(gJorv_captLmObj.clockHndl, JORV_CAPT_LIST_PERIOD);
        Clock_setPeriod(gJorv_captLmObj.clockHndl, JORV_CAPT_LIST_PERIOD);
        Clock_start(gJorv_captLmObj.clockHndl);
        gJorv_captLmObj.state = 1;
    }
    Jorv_captLmUnlock();
    (void)Semaphore_pend(pObj->semStartDone, TARNOS_WAIT_FOREVER);
    pObj->state = JORV_CAPT_STATE_RUNNING;
    return TRLX_SOK;
}

Int32 Jorv_captStopList(Jorv_CaptObj *pObj)
{
    (void)Jorv_captLmLock();
    pObj->state = JORV_CAPT_STATE_STOPPING;
    const bool resets = ((JORV_PLATFORM_ID_EVM_ZERB == pObj->platform) && (JORV_PLATFORM_CPU_REV_1_0 != pObj->cpuRev)) ||
                        ((JORV_PLATFORM_ID_EVM_ZERA == pObj->platform) && (pObj->cpuRev >= JORV_PLATFORM_CPU_REV_2_0));
    Jcore_vipEnablePort(&pObj->resObj, FALSE);
    if (resets) {
        Jorv_captVipWaitForComplete(pObj);
        Jcore_vipResetPort(&pObj->resObj, TRUE);
        Jcore_vipResetModules(&pObj->resObj, TRUE);
        Task_sleep(1U);
        (void)Jorv_captPostAbortList(pObj);
        Task_sleep(1U);
        Jcore_vipResetModules(&pObj->resObj, FALSE);
        Jcore_vipResetPort(&pObj->resObj, FALSE);
    }
    (void)Jorv_captTskMvDescTempToEmpty(pObj);
    /* Every frame the instance holds is the host's to take back now. */
    JORV_assert(0U == Jorv_streamCount(&pObj->frames, JORV_STREAM_ACTIVE));
    pObj->state = JORV_CAPT_STATE_STOPPED;
    /* The last instance to stop stops the list clock: the list task then
     * sleeps until the next start. */
    bool anyRunning = false;
    for (const Jorv_CaptObj &o : gJorv_captCommonObj.captureObj) {
        anyRunning = anyRunning || (JORV_CAPT_STATE_STARTING == o.state) || (JORV_CAPT_STATE_RUNNING == o.state);
    }
    if (!anyRunning && (0 != gJorv_captLmObj.state)) {
        Clock_stop(gJorv_captLmObj.clockHndl);
        gJorv_captLmObj.state = 0;
    }
    Jorv_captLmUnlock();
    return TRLX_SOK;
}

Int32 Jorv_captStop(Tdrv_Handle handle)
{
    if (kGlobal == handle) {
        return TRLX_SOK;
    }
    Jorv_CaptObj *pObj = Jorv_captInstance(handle);
    if ((NULL == pObj) || (NULL == pObj->lock)) {
        return TRLX_EFAIL;
    }
    (void)Jorv_captLock(pObj);
    Jorv_CaptUnlock unlock(pObj->lock);
    return (JORV_CAPT_STATE_RUNNING == pObj->state) ? Jorv_captStopList(pObj) : TRLX_EFAIL;
}
