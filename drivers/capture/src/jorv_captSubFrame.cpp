/*
 * Sub-frame capture: the state of channel 0 of a sub-frame stream, the
 * queue objects that tie each programmed buffer to the field the hardware
 * fills, the X-line and end-of-field interrupt handlers, and the sub-frame
 * steps of start and delete.
 *
 * The host is told of every sub-frame through a completion of the
 * instance's channel (the opener's tdmCbFxn), after the frame's
 * subFrameInfo and perFrameCfg have been written; the create record's
 * subFrameCb is a host address and is never called. Both records are host
 * memory: the ones the frame's copy named when it was armed, written
 * through the host-memory door, which checks them at every answer.
 *
 * Each instance has its own 16 queue objects per stream, so one instance's
 * create never re-initialises objects another running instance uses.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "drivers/capture/src/jorv_captPriv.h"
#include "hal/src/jorvhal_vip.h"

// An object is free while its allocStatus is 0. It is claimed when a frame is armed, waits in the
// channel's subFrameQ, and is released by the end-of-field handler or by drain.
Jorv_CaptSubFrameQObj gJorv_captSubFrameQObj[JORV_CAPT_INST_MAX][JORV_CAPT_STREAM_MAX][JORV_CAPT_SUBFRAME_QOBJS];
// Where the next search starts, shared by the pools of all instances and streams. It is only a
// hint: a value left by another pool costs a second pass but never hides a free object.
UInt32 gJorv_captSubFrameQIndex;
Jorv_CaptSubFrameDebug gCaptSubFrameDebug;

namespace {

constexpr UInt32 kNoClient = 0xFFFFFFFFU;

bool isDrop(const TRLX_Frame *f) { return Jorv_captIsDropFrame(f); }

UInt32 heightLines(UInt32 code)
{
    /* Create refuses every other code on a sub-frame stream. */
    JORV_assert((JORV_CAPT_MAX_OUT_HEIGHT_UNLIMITED == code) || (0U != Jorv_captMaxOutHeightLines(code)));
    return Jorv_captMaxOutHeightLines(code);
}

/* The object pool of the channel's instance and stream. */
Jorv_CaptSubFrameQObj *poolOf(const Jorv_CaptChObj *ch)
{
    // The instance comes from the channel number, while Jorv_captSubFrameInitArgs picks the pool
    // by instanceId. Both must lead to the same pool, so channels have to be numbered in blocks of
    // JORV_CAPT_CH_PER_INST per instance.
    const UInt32 inst = (ch->lChannelNum / JORV_CAPT_CH_PER_INST) % JORV_CAPT_INST_MAX;
    return gJorv_captSubFrameQObj[inst][ch->subFrameObj.streamId % JORV_CAPT_STREAM_MAX];
}

/* One pass over the pool from first; the object taken, or NULL. Called
 * with interrupts masked. */
Jorv_CaptSubFrameQObj *takeFrom(Jorv_CaptSubFrameQObj *pool, UInt32 first)
{
    for (UInt32 i = first; i < JORV_CAPT_SUBFRAME_QOBJS; i++) {
        if (0U == pool[i].allocStatus) {
            // Marking the slot under the caller's mask keeps an interrupt from claiming the same
            // one between the test and the write.
            pool[i].allocStatus = 0xFFFFFFFFU;
            gJorv_captSubFrameQIndex = (i + 1U) % JORV_CAPT_SUBFRAME_QOBJS;
            return &pool[i];
        }
    }
    return NULL;
}

/* The queue's head without removing it. Called with interrupts masked. */
Jorv_CaptSubFrameQObj *peekHead(const JorvUtils_QueHandle *q)
{
    if ((0U == q->count) || (NULL == q->queue)) {
        return NULL;
    }
    return static_cast<Jorv_CaptSubFrameQObj *>(q->queue[q->curRd % q->maxElements]);
}

/* The parser port of the stream's instance. */
JorvHal_VipInst parserOf(const Jorv_CaptSubFrameChObj *sf)
{
    return static_cast<JorvHal_VipInst>(sf->pObj->vipInstId);
}

JorvHal_VipPort portOf(const Jorv_CaptSubFrameChObj *sf)
{
    return (0U == sf->pObj->vipPortId) ? JORVHAL_VIP_PORT_A : JORVHAL_VIP_PORT_B;
}

/* The size the port received: the parser's, or the scaler's output. */
void receivedSize(const Jorv_CaptSubFrameChObj *sf, UInt32 *width, UInt32 *height)
{
    // With the scaler in the path, the parser's size is that of the source and not of the picture
    // written to the buffer, so the configured output size is used.
    if (0U != sf->sizeFromScaler) {
        *width = sf->pObj->createArgs.scParams.outWidth & 0xFFFFU;
        *height = sf->pObj->createArgs.scParams.outHeight & 0xFFFFU;
        return;
    }
    (void)JorvHal_vipReadSrcSize(parserOf(sf), portOf(sf), width, height);
}

// Runs in interrupt context, from both handlers and outside their masked sections. The handle is
// set at create and survives Jorv_captVipSubFrameFreeQObj, so a reused object still leads to its
// instance.
void tellHost(const Jorv_CaptSubFrameQObj *q)
{
    Jorv_CaptObj *o = q->handle;
    if ((NULL != o) && (NULL != o->cbPrm.tdmCbFxn)) {
        (void)o->cbPrm.tdmCbFxn(o->cbPrm.tdmData, o);
    }
}

// Takes the zero-based number of a field's last sub-frame: with 10 expected, anything but 9 is a
// short frame. Without an expected count, a new minimum marks a short frame, except the first,
// which only sets the flag. Fields ending at 9, 9 and 7 leave minSubFrames at 7 and shortFrames at
// 1.
void countSubFrames(const Jorv_CaptSubFrameChObj *sf, UInt32 subFrameNo)
{
    Jorv_CaptSubFrameDebug *d = &gCaptSubFrameDebug;
    if (JORV_CAPT_SUBFRAME_UNLIMITED == sf->expectSFCount) {
        if (subFrameNo < d->minSubFrames) {
            d->minSubFrames = subFrameNo;
            if (0U == d->shortFrameTrigFlag) {
                d->shortFrameTrigFlag = 1U;
            } else {
                d->shortFrames++;
            }
        }
        if (subFrameNo > d->maxSubFrames) {
            d->maxSubFrames = subFrameNo;
        }
    } else if (subFrameNo != (sf->expectSFCount - 1U)) {
        d->shortFrames++;
    }
}

/* Unregisters what a channel holds; a failing unregistration is a broken
 * invariant (the handle came from the event manager). */
void unregisterChannel(Jorv_CaptSubFrameChObj *sf)
{
    for (Jem_Handle &h : sf->subFrameClientInt) {
        if (NULL != h) {
            const Int32 st = Jem_unRegister(h);
            JORV_assert(TRLX_SOK == st);
            // Clearing the handle lets a repeated call skip it, and makes the next start register
            // again.
            h = NULL;
        }
    }
    if (NULL != sf->subFrameChannelInt) {
        const Int32 st = Jem_unRegister(sf->subFrameChannelInt);
        JORV_assert(TRLX_SOK == st);
        sf->subFrameChannelInt = NULL;
    }
}

/* Objects left in the queue by an earlier run (the last fields before a
 * stop never end) go back to the pool, so every start begins empty. */
void drain(Jorv_CaptSubFrameChObj *sf)
{
    Ptr p = NULL;
    while (TRLX_SOK == JorvUtils_queGet(&sf->subFrameQ, &p, 1U, JORVUTILS_QUE_NO_WAIT)) {
        Jorv_captVipSubFrameFreeQObj(static_cast<Jorv_CaptSubFrameQObj *>(p));
    }
    // The X-line handler reports only for the current field, so with none set it stays silent
    // until currCaptField is set again, as the end-of-field handler does from the queue's new
    // head.
    sf->currCaptField = NULL;
}

} // namespace

bool Jorv_captHasSubFrames(const Jorv_CaptObj *pObj)
{
    for (UInt32 s = 0U; (s < pObj->createArgs.numStream) && (s < JORV_CAPT_STREAM_MAX); s++) {
        if (1U == pObj->createArgs.outStreamInfo[s].subFrameModeEnable) {
            return true;
        }
    }
    return false;
}

// Prepares the pools and the channel state from the create arguments. It wipes every object of the
// instance's sub-frame streams, so none of them may be queued when it runs.
Int32 Jorv_captSubFrameInitArgs(Jorv_CaptObj *pObj)
{
    gJorv_captSubFrameQIndex = 0U;
    const Jorv_CaptCreateParams *a = &pObj->createArgs;
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        const Jorv_CaptOutInfo &o = a->outStreamInfo[s];
        if (1U != o.subFrameModeEnable) {
            continue;
        }
        // The sub-frame code reaches a stream's state through chObj[s][0] alone, so a second
        // channel would go unserved.
        JORV_assert(1U == pObj->numCh);
        Jorv_CaptChObj *ch = &pObj->chObj[s][0];
        for (Jorv_CaptSubFrameQObj &q : gJorv_captSubFrameQObj[pObj->instanceId][s]) {
            memset(&q, 0, sizeof(q));
            q.pChObj = ch;
            q.handle = pObj;
        }
        Jorv_CaptSubFrameChObj *sf = &ch->subFrameObj;
        ch->isSubFrameEnabled = 1U;
        sf->pObj = pObj;
        sf->subFrameCb = o.subFrameCb;
        sf->streamId = s;
        sf->nLineCount = o.numLinesInSubFrame;
        // Start programs this larger size as the interrupt's line count, while each interrupt
        // reports only nLineCount more lines. The reported count thus trails what has been
        // received: for 100 lines the interrupt is set to 110.
        sf->subFrameSize = o.numLinesInSubFrame + 10U;
        sf->currCaptField = NULL;
        // A height of 0 means no known limit. For interlaced input the height is halved, because
        // each queue object stands for one field.
        UInt32 height = (1U == o.scEnable) ? a->scParams.outHeight : heightLines(o.maxOutHeight);
        if ((0U != height) && (TRLX_SF_INTERLACED == a->inScanFormat)) {
            height /= 2U;
        }
        sf->maxFrameHeight = height;
        // Rounded up so that a partial last sub-frame counts. 1080 lines at a subFrameSize of 110
        // give 9 full ones and 90 lines left over, hence 10.
        sf->expectSFCount = (0U == height) ? JORV_CAPT_SUBFRAME_UNLIMITED
                                           : (height / sf->subFrameSize) + (((height % sf->subFrameSize) != 0U) ? 1U : 0U);
        sf->sizeFromScaler = (1U == o.scEnable) ? 1U : 0U;
    }
    return TRLX_SOK;
}

// Claims an object, ties it to the frame and appends it to the channel's queue. Frames must be
// added in the order the hardware fills them, since the handlers match the queue's head to the
// field being received. NULL means the pool or the queue had no room, and nothing stays claimed.
Jorv_CaptSubFrameQObj *Jorv_captVipSubFrameAddQObj(Jorv_CaptChObj *pChObj, TRLX_Frame *pFrame, Ptr rt,
                                                   TRLX_SubFrameInfo *info)
{
    JORV_assert((NULL != pChObj));
    JORV_assert((NULL != pFrame));
    JORV_assert(1U == pChObj->isSubFrameEnabled);
    Jorv_CaptSubFrameQObj *pool = poolOf(pChObj);
    Jorv_CaptSubFrameQObj *q = NULL;
    {
        Tarnos_MaskLock lock;
        if (gJorv_captSubFrameQIndex < JORV_CAPT_SUBFRAME_QOBJS) {
            q = takeFrom(pool, gJorv_captSubFrameQIndex);
        }
    }
    // The first pass looked only from the hint upwards. This one covers the whole pool: with the
    // hint at 12 and slots 12 to 15 taken, a free slot 3 is found here.
    if (NULL == q) {
        Tarnos_MaskLock lock;
        q = takeFrom(pool, 0U);
    }
    if (NULL == q) {
        return NULL;
    }
    // Filled in before the object is queued, because an interrupt may pick it up as soon as it is
    // in the queue.
    q->pFrame = pFrame;
    q->rt = rt;
    q->info = info;
    if (TRLX_SOK != JorvUtils_quePut(&pChObj->subFrameObj.subFrameQ, q, JORVUTILS_QUE_NO_WAIT)) {
        Jorv_captVipSubFrameFreeQObj(q);
        return NULL;
    }
    return q;
}

void Jorv_captVipSubFrameFreeQObj(Jorv_CaptSubFrameQObj *qObj)
{
    JORV_assert(NULL != qObj);
    // The mask covers the whole reset. allocStatus is cleared before subFrameNo, so without it an
    // interrupt could claim the object while it is still being cleaned.
    Tarnos_MaskLock lock;
    qObj->status = 0;
    qObj->pFrame = NULL;
    qObj->rt = NULL;
    qObj->info = NULL;
    qObj->totalNoOfLinesPChan = 0U;
    qObj->totalNoOfLinesSChan = 0U;
    qObj->allocStatus = 0U;
    qObj->subFrameNo = 0U;
}

// Reports one more finished part of the field being received. The object is only peeked at, as it
// must stay at the head until the field ends.
void Jorv_captVipSubFrameXlinePIsr(const UInt32 *event, UInt32 numEvents, Ptr arg)
{
    (void)event;
    (void)numEvents;
    Jorv_CaptSubFrameChObj *sf = static_cast<Jorv_CaptSubFrameChObj *>(arg);
    Jorv_CaptSubFrameQObj *q = NULL;
    {
        Tarnos_MaskLock lock;
        q = peekHead(&sf->subFrameQ);
    }
    if (NULL != q) {
        JORV_assert(NULL != q->pFrame);
        TRLX_Frame *f = q->pFrame;
        // The head must also be the current field: until an end of field has made it so, the lines
        // counted may belong to a field that has no object.
        if ((0 == q->status) && !isDrop(f) && (q == sf->currCaptField)) {
            // The count is cumulative: with nLineCount at 100, sub-frames 0, 1 and 2 report 100,
            // 200 and 300 lines.
            q->totalNoOfLinesPChan += sf->nLineCount;
            // The field ID is read once, with the first sub-frame, and holds for the rest of the
            // field.
            if (0U == q->subFrameNo) {
                Jorv_captAnswerFid(f, JorvHal_vipReadSrcFid(parserOf(sf), portOf(sf)));
            }
            (void)Jorv_captAnswerSubFrame(q->info, q->subFrameNo, q->totalNoOfLinesPChan);
            // Advanced after the answer, so it holds the number of the next sub-frame, which the
            // end-of-field handler uses for the last one.
            q->subFrameNo++;
            tellHost(q);
        }
    }
    gCaptSubFrameDebug.xLineCounter++;
}

// Closes the field at the queue's head: makes the next object current, reports the last sub-frame
// and the received size, then returns the object to its pool. With an empty queue only the counter
// moves.
void Jorv_captVipSubFrameEOFIsr(const UInt32 *event, UInt32 numEvents, Ptr arg)
{
    (void)event;
    (void)numEvents;
    Jorv_CaptSubFrameChObj *sf = static_cast<Jorv_CaptSubFrameChObj *>(arg);
    Ptr taken = NULL;
    if (TRLX_SOK == JorvUtils_queGet(&sf->subFrameQ, &taken, 1U, JORVUTILS_QUE_NO_WAIT)) {
        {
            Tarnos_MaskLock lock;
            Jorv_CaptSubFrameQObj *next = peekHead(&sf->subFrameQ);
            if (NULL != next) {
                // Done before the finished field is reported, so that X-lines from here on are
                // credited to the next object.
                sf->currCaptField = next;
            }
        }
        Jorv_CaptSubFrameQObj *q = static_cast<Jorv_CaptSubFrameQObj *>(taken);
        JORV_assert(NULL != q->pFrame);
        TRLX_Frame *f = q->pFrame;
        if (!isDrop(f)) {
            UInt32 width = 0U, height = 0U;
            receivedSize(sf, &width, &height);
            // The last sub-frame carries the full received height rather than another step of
            // nLineCount. For 1080 lines with a step of 100 and an interrupt every 110, nine
            // X-lines report 100 to 900 as numbers 0 to 8, and this reports 1080 as number 9.
            if (Jorv_captAnswerSubFrame(q->info, q->subFrameNo, height)) {
                countSubFrames(sf, q->subFrameNo);
            }
            Jorv_captAnswerRt(q->rt, width, height);
            Jorv_CaptSubFrameDebug *d = &gCaptSubFrameDebug;
            d->maxHeight = (height > d->maxHeight) ? height : d->maxHeight;
            d->maxWidth = (width > d->maxWidth) ? width : d->maxWidth;
            d->minHeight = (height < d->minHeight) ? height : d->minHeight;
            d->minWidth = (width < d->minWidth) ? width : d->minWidth;
            tellHost(q);
        }
        // Drop frames come here too: they are never reported to the host, but their object must
        // still go back to the pool.
        Jorv_captVipSubFrameFreeQObj(q);
    }
    gCaptSubFrameDebug.eofCounter++;
}

// Maps a VPDMA channel number to the client whose line interrupt serves it, or to kNoClient. The
// VIP1 numbers are the VIP0 ones plus 70, so 38 to 53 become 108 to 123 and 107 becomes 177; a
// change to one half needs its twin.
UInt32 Jorv_captSubFrameClientOf(JorvHal_VpdmaChannel vChannel)
{
    const UInt32 v = static_cast<UInt32>(vChannel);
    if (((v >= 38U) && (v <= 53U)) || (104U == v) || (107U == v)) {
        return JORVHAL_VPDMA_CLIENT_VIP0_LO_Y;
    }
    if (((v >= 54U) && (v <= 69U)) || (105U == v)) {
        return JORVHAL_VPDMA_CLIENT_VIP0_LO_UV;
    }
    if ((102U == v) || (106U == v)) {
        return JORVHAL_VPDMA_CLIENT_VIP0_HI_Y;
    }
    if (103U == v) {
        return JORVHAL_VPDMA_CLIENT_VIP0_HI_UV;
    }
    if (((v >= 108U) && (v <= 123U)) || (174U == v) || (177U == v)) {
        return JORVHAL_VPDMA_CLIENT_VIP1_LO_Y;
    }
    if (((v >= 124U) && (v <= 139U)) || (175U == v)) {
        return JORVHAL_VPDMA_CLIENT_VIP1_LO_UV;
    }
    if ((172U == v) || (176U == v)) {
        return JORVHAL_VPDMA_CLIENT_VIP1_HI_Y;
    }
    if (173U == v) {
        return JORVHAL_VPDMA_CLIENT_VIP1_HI_UV;
    }
    return kNoClient;
}

// Programs the line interrupts, resets the statistics, empties the queues and registers the
// handlers. Frames for the new run must be queued after the drain, which would otherwise discard
// them.
Int32 Jorv_captSubFrameStart(Jorv_CaptObj *pObj)
{
    if (!Jorv_captHasSubFrames(pObj)) {
        return TRLX_SOK;
    }
    const UInt32 numStream = pObj->createArgs.numStream;
    for (UInt32 s = 0U; s < numStream; s++) {
        if (1U != pObj->createArgs.outStreamInfo[s].subFrameModeEnable) {
            continue;
        }
        const Jorv_CaptChObj *ch = &pObj->chObj[s][0];
        /* The source field names the VPDMA channel whose client counts. */
        JorvHal_vpdmaCreateIntrChangeCtrlDesc(gJorv_captChangeClientInt,
                                              static_cast<JorvHal_VpdmaClient>(ch->vChannelId[0]),
                                              JORVHAL_VPDMA_SOC_EOEL,
                                              static_cast<UInt16>(ch->subFrameObj.subFrameSize), 0U);
        (void)Jorv_captLmPostList(gJorv_captChangeClientInt, 16U);
    }
    // The record is shared by all instances, so this also clears what a running one has gathered.
    // The minima start at 0xFFFF so that the first smaller value replaces them.
    Jorv_CaptSubFrameDebug *d = &gCaptSubFrameDebug;
    memset(d, 0, sizeof(*d));
    d->minHeight = 0xFFFFU;
    d->minWidth = 0xFFFFU;
    d->minSubFrames = 0xFFFFU;

    for (UInt32 s = 0U; s < numStream; s++) {
        if (1U == pObj->createArgs.outStreamInfo[s].subFrameModeEnable) {
            drain(&pObj->chObj[s][0].subFrameObj);
        }
    }

    Int32 status = TRLX_SOK;
    // Marks the streams this call registers, so that a failure undoes those and leaves handlers
    // kept from an earlier start in place.
    bool registered[JORV_CAPT_STREAM_MAX] = {};
    for (UInt32 s = 0U; (s < numStream) && (TRLX_SOK == status); s++) {
        if (1U != pObj->createArgs.outStreamInfo[s].subFrameModeEnable) {
            continue;
        }
        Jorv_CaptChObj *ch = &pObj->chObj[s][0];
        Jorv_CaptSubFrameChObj *sf = &ch->subFrameObj;
        /* A restart keeps what an earlier start registered. */
        if ((NULL != sf->subFrameClientInt[0]) && (NULL != sf->subFrameChannelInt)) {
            continue;
        }
        const UInt32 client = Jorv_captSubFrameClientOf(ch->vChannelId[0]);
        JORV_assert(kNoClient != client);
        const UInt32 chEvent = static_cast<UInt32>(ch->vChannelId[0]);
        // Set before the first registration, so that a stream whose client handler registered but
        // whose channel handler failed is cleaned up as well.
        registered[s] = true;
        sf->subFrameClientInt[0] =
            Jem_register(JEM_EG_CLIENT, &client, 1U, JEM_PRIORITY1, Jorv_captVipSubFrameXlinePIsr, sf);
        if (NULL == sf->subFrameClientInt[0]) {
            status = TRLX_EFAIL;
            break;
        }
        sf->subFrameChannelInt =
            Jem_register(JEM_EG_CHANNEL, &chEvent, 1U, JEM_PRIORITY0, Jorv_captVipSubFrameEOFIsr, sf);
        if (NULL == sf->subFrameChannelInt) {
            status = TRLX_EFAIL;
        }
    }
    if (TRLX_SOK != status) {
        /* Nothing this start registered stays behind. */
        for (UInt32 s = 0U; s < numStream; s++) {
            if (registered[s]) {
                unregisterChannel(&pObj->chObj[s][0].subFrameObj);
            }
        }
        Jorv_printf(" CAPTURE:%s:%d: sub-frame interrupt registration failed !!!\n", "Jorv_captStart", __LINE__);
    }
    return status;
}

void Jorv_captSubFrameDelete(Jorv_CaptObj *pObj)
{
    for (UInt32 s = 0U; (s < pObj->createArgs.numStream) && (s < JORV_CAPT_STREAM_MAX); s++) {
        if (1U == pObj->createArgs.outStreamInfo[s].subFrameModeEnable) {
            Jorv_CaptSubFrameChObj *sf = &pObj->chObj[s][0].subFrameObj;
            // The handlers go first, so that none can take an object from the queue while it is
            // being drained.
            unregisterChannel(sf);
            drain(sf);
        }
    }
}
