/*
 * Stream queue: buffer records with one state each, counted by state, in
 * bounded FIFO queues.
 */
#include "common/src/jorv_streamQue.h"

#include "common/src/jorv_debug.h"
#include "trlx.h"

namespace {

bool isHeldState(UInt32 state)
{
    return (JORV_STREAM_QUEUED == state) || (JORV_STREAM_ACTIVE == state) || (JORV_STREAM_DONE == state);
}

/* The moves a record may make: into the waiting buffers only from free
 * (accepted) or from a state before finished; a finished buffer stays
 * finished until the host takes it back; the driver's own buffers stay
 * its own and only the hardware has them. */
bool mayMove(UInt32 from, UInt32 to)
{
    if (JORV_STREAM_OWN == from) {
        return JORV_STREAM_ACTIVE == to;
    }
    if (JORV_STREAM_DONE == from) {
        return JORV_STREAM_DONE == to;
    }
    if (JORV_STREAM_FREE == from) {
        return JORV_STREAM_QUEUED == to;
    }
    return isHeldState(from) && isHeldState(to);
}

/* *rec takes state to; the counts follow. Called with interrupts masked. */
void moveCounted(Jorv_Stream *s, Jorv_StreamRec *rec, UInt32 to)
{
    JORV_assert(rec->state < JORV_STREAM_STATES);
    JORV_assert(mayMove(rec->state, to));
    if (JORV_STREAM_OWN == rec->state) {
        return;
    }
    if (JORV_STREAM_FREE != rec->state) {
        JORV_assert(0U != s->inState[rec->state]);
        s->inState[rec->state]--;
    }
    s->inState[to]++;
    rec->state = to;
}

/* Called with interrupts masked; FALSE when full. */
bool putAt(Jorv_StreamQue *q, Jorv_StreamRec *rec, bool atHead, UInt32 most)
{
    if ((q->count >= q->maxCount) || (q->count >= most)) {
        return false;
    }
    moveCounted(q->stream, rec, q->state);
    UInt32 pos = 0U;
    if (atHead) {
        q->head = (0U == q->head) ? (q->maxCount - 1U) : (q->head - 1U);
        pos = q->head;
    } else {
        pos = (q->head + q->count) % q->maxCount;
    }
    q->ring[pos] = *rec;
    if (JORV_STREAM_QUEUED == q->state) {
        /* Waiting again: what its last programming named is gone. */
        q->ring[pos].slot = NULL;
        q->ring[pos].rt = NULL;
    }
    q->count++;
    *rec = Jorv_streamNone();
    return true;
}

/* most: the count q may hold before the put, checked in the put's own
 * masked step. */
Bool put(Jorv_StreamQue *q, Jorv_StreamRec *rec, bool atHead, UInt32 most)
{
    bool stored = false;
    {
        Tarnos_MaskLock mask;
        stored = putAt(q, rec, atHead, most);
    }
    if (stored && (NULL != q->semArrived)) {
        Semaphore_post(q->semArrived);
    }
    return stored ? TRUE : FALSE;
}

} // namespace

void Jorv_streamInit(Jorv_Stream *s)
{
    Tarnos_MaskLock mask;
    for (UInt32 &n : s->inState) {
        n = 0U;
    }
}

UInt32 Jorv_streamHeld(const Jorv_Stream *s)
{
    Tarnos_MaskLock mask;
    return s->inState[JORV_STREAM_QUEUED] + s->inState[JORV_STREAM_ACTIVE] + s->inState[JORV_STREAM_DONE];
}

UInt32 Jorv_streamCount(const Jorv_Stream *s, UInt32 state)
{
    Tarnos_MaskLock mask;
    return isHeldState(state) ? s->inState[state] : 0U;
}

UInt32 Jorv_streamForget(Jorv_Stream *s)
{
    Tarnos_MaskLock mask;
    const UInt32 held = s->inState[JORV_STREAM_QUEUED] + s->inState[JORV_STREAM_ACTIVE] + s->inState[JORV_STREAM_DONE];
    for (UInt32 &n : s->inState) {
        n = 0U;
    }
    return held;
}

Jorv_StreamRec Jorv_streamNone(void)
{
    const Jorv_StreamRec none = {NULL, NULL, NULL, JORV_STREAM_FREE};
    return none;
}

Jorv_StreamRec Jorv_streamOwn(Ptr buf)
{
    const Jorv_StreamRec own = {buf, NULL, NULL, JORV_STREAM_OWN};
    return own;
}

Bool Jorv_streamIsHost(const Jorv_StreamRec *rec)
{
    return isHeldState(rec->state) ? TRUE : FALSE;
}

Int32 Jorv_streamQueCreate(Jorv_StreamQue *q, Jorv_Stream *s, UInt32 state, Jorv_StreamRec *mem, UInt32 maxCount,
                           Bool waitable)
{
    if ((NULL == q) || (NULL == s) || (NULL == mem) || (0U == maxCount) || !isHeldState(state)) {
        return TRLX_EFAIL;
    }
    q->stream = s;
    q->ring = mem;
    q->maxCount = maxCount;
    q->head = 0U;
    q->count = 0U;
    q->state = state;
    q->semArrived = NULL;
    if (TRUE == waitable) {
        /* Binary: a get looks at the queue before it waits, so one wake-up
         * is all a put must leave behind. Counted, the puts that gets
         * without a wait took would pile up, and a later get would go
         * round its loop once for every one of them before it waits. */
        Semaphore_Params sp;
        Semaphore_Params_init(&sp);
        sp.mode = Semaphore_Mode_BINARY;
        q->semArrived = Semaphore_create(0, &sp);
        if (NULL == q->semArrived) {
            JORV_ERRPRINT("EALLOC: stream queue semaphore create failed\n");
            return TRLX_EFAIL;
        }
    }
    return TRLX_SOK;
}

void Jorv_streamQueDelete(Jorv_StreamQue *q)
{
    if (NULL != q->semArrived) {
        Semaphore_delete(&q->semArrived);
        q->semArrived = NULL;
    }
    q->count = 0U;
    q->maxCount = 0U;
}

UInt32 Jorv_streamQueCount(const Jorv_StreamQue *q)
{
    Tarnos_MaskLock mask;
    return q->count;
}

Bool Jorv_streamAccept(Jorv_StreamQue *q, Ptr buf, UInt32 most)
{
    JORV_assert(JORV_STREAM_QUEUED == q->state);
    Jorv_StreamRec rec = {buf, NULL, NULL, JORV_STREAM_FREE};
    return put(q, &rec, false, most);
}

Bool Jorv_streamQuePut(Jorv_StreamQue *q, Jorv_StreamRec *rec) { return put(q, rec, false, q->maxCount); }

Bool Jorv_streamQuePutHead(Jorv_StreamQue *q, Jorv_StreamRec *rec) { return put(q, rec, true, q->maxCount); }

Bool Jorv_streamQueGet(Jorv_StreamQue *q, Jorv_StreamRec *rec, Int32 timeout)
{
    for (;;) {
        {
            Tarnos_MaskLock mask;
            if (0U != q->count) {
                *rec = q->ring[q->head];
                q->head = (q->head + 1U) % q->maxCount;
                q->count--;
                return TRUE;
            }
        }
        /* An interrupt handler never waits, whatever time-out it passes. */
        if ((NULL == q->semArrived) || (JORV_STREAM_NO_WAIT == timeout) || Hwi_inInterrupt()) {
            return FALSE;
        }
        if (!Semaphore_pend(q->semArrived, static_cast<UInt32>(timeout))) {
            return FALSE;
        }
    }
}

void Jorv_streamMove(Jorv_Stream *s, Jorv_StreamRec *rec, UInt32 state)
{
    Tarnos_MaskLock mask;
    moveCounted(s, rec, state);
}

Ptr Jorv_streamGiveBack(Jorv_Stream *s, Jorv_StreamRec *rec)
{
    Tarnos_MaskLock mask;
    JORV_assert(isHeldState(rec->state));
    JORV_assert(0U != s->inState[rec->state]);
    s->inState[rec->state]--;
    const Ptr buf = rec->buf;
    *rec = Jorv_streamNone();
    return buf;
}
