/*
 * What the video and the graphics display drivers share: taking a host
 * frame list (one copy, every frame checked whole in host memory), handing
 * back a list whose programming failed, the check of the buffers a frame
 * scans out, and the walk that takes the lists a buffer state still holds
 * out of it.
 */
#ifndef JORV_DISP_SHARED_H
#define JORV_DISP_SHARED_H

#include "common/src/jorv_debug.h"
#include "common/src/jorv_utils.h"
#include "drivers/display/src/jorv_dctrlClient.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

/* Copies the host's list once through the door into local (entries past
 * its count NULL), checks the copy with maxFrames and that every frame
 * record lies whole in host memory (its contents are read later, one door
 * copy each). A refusal prints checkMsg or the frame's line with the
 * caller's source and line, and local must not be used. */
Int32 JorvDdrv_cloneHostFrameList(TRLX_FrameList *local, const TRLX_FrameList *host, UInt32 maxFrames,
                                  const Char *src, Int32 line, const Char *checkMsg);

/* The host's entries of a taken list (frames and perListCfg) cleared
 * through the door. */
void JorvDdrv_clearHostFrameList(TRLX_FrameList *host, UInt32 numFrames);

/* The answer of a dequeue written into the host's list through the door:
 * the frames and count of the driver's copy, then its perListCfg, drvData
 * and reserved; the host's appData stays. */
Int32 JorvDdrv_writeDequeued(TRLX_FrameList *host, const TRLX_FrameList *list);

/* The completion time written into every frame of a completed list (the
 * host's frame records, through the door). */
void JorvDdrv_stampFrames(const TRLX_FrameList *list, UInt32 timeStamp);

/* A list whose programming failed goes to the done queue like a completed
 * one, and the opener is told: the opener's error record is the proxy's,
 * not a place for lists. */
void JorvDdrv_returnFailedList(JorvUtils_QHandle doneQ, JorvUtils_QElem *qElem, Ptr obj,
                               const TRLX_DrvCbParams *cbParams);

/* The bytes the hardware reads of each line of a plane, per plane. */
typedef struct {
    UInt32 bytes[TRLX_MAX_PLANES];
} JorvDdrv_LineBytes;

/* TRUE when the planes the hardware scans out of the frame (a firmware
 * copy) lie whole in host memory for fmt, by the door's size rules: planes
 * 0 to planes - 1 of the first row of addresses, each 16-byte aligned, its
 * lines (half of them for 4:2:0 chroma) at the plane's pitch, each line
 * lineBytes long; when fmt is not progressive and field 1 comes from the
 * second row (field1Row), both rows, each holding one field (every other
 * line of a merged frame, else half the lines). */
Bool JorvDdrv_scanOutPlanesOk(const TRLX_Frame *frame, const TRLX_Format *fmt, UInt32 planes, Bool field1Row,
                              const JorvDdrv_LineBytes *lineBytes);

/* One list held by a buffer state, removed from it (every slot that names
 * it cleared), or NULL. prgmedBuf has numPrgmed slots in use; the walk
 * starts at startIdx (the set the next period was programmed for). Reverse
 * order (stop): the half-programmed list first, then the slots from the one
 * before startIdx backwards, so the next period's list comes first and the
 * list on screen after it. Forward order (dequeue, delete): the slots from
 * startIdx on, then the half-programmed one. */
template <typename Q>
Q *JorvDdrv_removeHeldList(Q **prgmedBuf, UInt32 numPrgmed, Q **semiPrgmed, UInt32 startIdx, UInt32 reverseOrder)
{
    Q *q = NULL;
    UInt32 idx = startIdx;
    if (TRUE == reverseOrder) {
        q = *semiPrgmed;
        for (UInt32 k = 0U; (NULL == q) && (k < numPrgmed); k++) {
            idx = (0U == idx) ? (numPrgmed - 1U) : (idx - 1U);
            q = prgmedBuf[idx];
        }
    } else {
        for (UInt32 k = 0U; (NULL == q) && (k < numPrgmed); k++) {
            if (idx >= numPrgmed) {
                idx = 0U;
            }
            q = prgmedBuf[idx];
            idx++;
        }
        if (NULL == q) {
            q = *semiPrgmed;
        }
    }
    if (NULL != q) {
        for (UInt32 k = 0U; k < 2U; k++) {
            if (prgmedBuf[k] == q) {
                prgmedBuf[k] = NULL;
            }
        }
        if (*semiPrgmed == q) {
            *semiPrgmed = NULL;
        }
    }
    return q;
}

/* The per-frame callback's turn of a buffer state (prgmedBuf with
 * numPrgmed slots in use, semi the half-programmed list of field
 * handling). */

/* At a frame end: the list slot dqSet held, taken out of it, unless another
 * slot or semi still names it (then NULL). It goes back to the host only
 * once the next set is programmed: a set that cannot take its new list
 * keeps showing it. */
template <typename Q>
Q *JorvDdrv_frameEndList(Q **prgmedBuf, UInt32 numPrgmed, Q *semi, UInt32 dqSet)
{
    Q *done = prgmedBuf[dqSet];
    for (UInt32 i = 0U; (NULL != done) && (i < numPrgmed); i++) {
        if ((i != dqSet) && (prgmedBuf[i] == done)) {
            done = NULL;
        }
    }
    if (semi == done) {
        done = NULL;
    }
    if (NULL != done) {
        prgmedBuf[dqSet] = NULL;
    }
    return done;
}

/* At a field-1 callback: a list refused at its field 1 the callback before
 * still shows its field 0 from set 0. It is taken out of semi, to go back
 * once set 0 is given another list now. */
template <typename Q>
Q *JorvDdrv_takeRefused(Q **semi, Bool prog, UInt32 curFid)
{
    Q *refused = NULL;
    if ((TRUE != prog) && (1U == curFid) && (NULL != *semi)) {
        refused = *semi;
        *semi = NULL;
    }
    return refused;
}

/* The state after next (NULL: none) was programmed into the next set, or
 * failed (nextFailed). A failed list is not shown: the next set shows the
 * list on display again, so that no completed buffer stays on screen; at a
 * field-0 callback the failed list's field 0 is on display, so it waits
 * half programmed and the list before it (*done, then kept) stays, its
 * field 1 shown again. With a list refused before and nothing new, set 0
 * shows the held list's field 0 again. *shown: the list to program into the
 * next set in its place (NULL: none); the result: the list to hand back as
 * failed now, or NULL. *repeat: a frame is shown again. */
template <typename Q>
Q *JorvDdrv_failedTurn(Q **prgmedBuf, Q **semi, Bool prog, UInt32 curFid, UInt32 curSet, Q *next, Bool nextFailed,
                       Q *refused, Q **done, Q **shown, Bool *repeat)
{
    *shown = NULL;
    *repeat = FALSE;
    if ((NULL == next) || (TRUE != nextFailed)) {
        if ((NULL != refused) && (NULL == next)) {
            *shown = *semi;
        }
        return NULL;
    }
    *repeat = TRUE;
    if (TRUE == prog) {
        *shown = prgmedBuf[curSet];
        prgmedBuf[1U - curSet] = *shown;
    } else if (1U == curFid) {
        *shown = prgmedBuf[0];
        *semi = *shown;
    } else {
        *shown = (NULL != *done) ? *done : next;
        prgmedBuf[0] = *shown;
        *semi = (*shown != next) ? next : NULL;
        *done = NULL;
        return NULL;
    }
    return (*shown != next) ? next : NULL;
}

/* The lists an instance's buffer state holds are the hardware's, or a
 * start's, not the host's: while it is started, while a stop is on its way
 * to the hardware, and while a start is under way (it has taken its first
 * list, and puts it back if it fails). */
template <typename States>
Bool JorvDdrv_holdsLists(const States *state)
{
    return ((TRUE == state->isStarted) || (TRUE == state->isStopPending) || (TRUE == state->isStarting)) ? TRUE
                                                                                                          : FALSE;
}

/* The list a dequeue hands back, taken with interrupts masked: the head of
 * the done queue; unless the buffer state holds its lists
 * (JorvDdrv_holdsLists, read under the same mask), else a list the buffer
 * state still has (removeHeld(), forward order), else the head of the
 * request queue. NULL with *status TRLX_EAGAIN (held, nothing done) or
 * TRLX_ENO_MORE_BUFFERS. */
template <typename Q, typename States, typename RemoveHeld>
Q *JorvDdrv_takeDequeued(JorvUtils_QHandle doneQ, JorvUtils_QHandle reqQ, const States *state, RemoveHeld removeHeld,
                         Int32 *status)
{
    Tarnos_MaskLock mask;
    Q *q = static_cast<Q *>(JorvUtils_dequeue(doneQ));
    if (NULL != q) {
        return q;
    }
    if (TRUE == JorvDdrv_holdsLists(state)) {
        *status = TRLX_EAGAIN;
        return NULL;
    }
    q = removeHeld();
    if (NULL == q) {
        q = static_cast<Q *>(JorvUtils_dequeue(reqQ));
    }
    if (NULL == q) {
        *status = TRLX_ENO_MORE_BUFFERS;
    }
    return q;
}

/* Every list a stopped instance holds back to its free queue: the done
 * ones, those the buffer state holds (removeHeld(), forward order), the
 * queued ones. */
template <typename Q, typename RemoveHeld>
void JorvDdrv_freeAllLists(JorvUtils_QHandle freeQ, JorvUtils_QHandle doneQ, JorvUtils_QHandle reqQ,
                           RemoveHeld removeHeld)
{
    Tarnos_MaskLock mask;
    Q *q = NULL;
    while (NULL != (q = static_cast<Q *>(JorvUtils_dequeue(doneQ)))) {
        JorvUtils_queue(freeQ, &q->qElem, q);
    }
    while (NULL != (q = removeHeld())) {
        JorvUtils_queue(freeQ, &q->qElem, q);
    }
    while (NULL != (q = static_cast<Q *>(JorvUtils_dequeue(reqQ)))) {
        JorvUtils_queue(freeQ, &q->qElem, q);
    }
}

/* The claim of a start (state: its isStarted and isStarting): TRLX_EFAIL
 * while started, TRLX_EAGAIN while another start is under way; else
 * TRLX_SOK, and the instance is starting (its first list stays its own)
 * until JorvDdrv_startEnds. */
template <typename States>
Int32 JorvDdrv_startClaim(States *state)
{
    Tarnos_MaskLock mask;
    if (TRUE == state->isStarted) {
        return TRLX_EFAIL;
    }
    if (TRUE == state->isStarting) {
        return TRLX_EAGAIN;
    }
    state->isStarting = TRUE;
    return TRLX_SOK;
}

template <typename States>
void JorvDdrv_startEnds(States *state)
{
    Tarnos_MaskLock mask;
    state->isStarting = FALSE;
}

/* An instance's stop through the controller (state: its isStarted and
 * isStopPending). A stop that times out has stopped the instance, but the
 * hardware may still fetch its blocks and buffers until the stop has
 * reached it: its memory and held lists are kept (isStopPending) until
 * JorvDdrv_settleStop sees the stop through. finish() frees them; src
 * names the caller's source in the messages. */
template <typename States, typename Finish>
Int32 JorvDdrv_stopClient(DcClientHandle dcHandle, States *state, Finish finish, const Char *src)
{
    const Int32 status = Dc_stopClient(dcHandle);
    if (TRLX_ETIMEOUT == status) {
        Jorv_printf("%s: ETIMEOUT: stopped; its memory and lists are kept until the stop reaches the encoder\n", src);
        state->isStarted = FALSE;
        state->isStopPending = TRUE;
        return status;
    }
    if (TRLX_SOK != status) {
        Jorv_printf("%s: Stop client failed\n", src);
        return status;
    }
    state->isStarted = FALSE;
    return finish();
}

/* After a timed-out stop: once it has reached the hardware (waiting at most
 * ten frame periods with wait), finish() frees what it kept. TRLX_SOK when
 * nothing is pending any more; TRLX_EAGAIN while the stop is on its way. */
template <typename States, typename Finish>
Int32 JorvDdrv_settleStop(DcClientHandle dcHandle, States *state, UInt32 wait, Finish finish)
{
    if (TRUE != state->isStopPending) {
        return TRLX_SOK;
    }
    const Int32 status = Dc_settleClient(dcHandle, wait);
    if (TRLX_SOK != status) {
        return status;
    }
    state->isStopPending = FALSE;
    return finish();
}

/* A call that cannot fail once its arguments were checked. */
inline void JorvDdrv_mustSucceed(Int32 status)
{
    JORV_assert((TRLX_SOK == status));
    (void)status;
}

#endif
