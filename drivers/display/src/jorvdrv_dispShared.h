/*
 * What the video and the graphics display drivers share: taking a host
 * frame list (one copy, every frame checked whole in host memory), handing
 * back a list whose programming failed, the check of the buffers a frame
 * scans out, and the walk that takes the lists a buffer state still holds
 * out of it.
 */
#ifndef JORVDRV_DISPSHARED_H
#define JORVDRV_DISPSHARED_H

#include "common/src/jorv_utils.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

/* Copies the host's list into local (the count read once, entries past it
 * NULL), checks the copy with maxFrames and every frame whole in host
 * memory. A refusal prints checkMsg or the frame's line with the caller's
 * source and line, and local must not be used. */
Int32 JorvDdrv_cloneHostFrameList(TRLX_FrameList *local, const TRLX_FrameList *host, UInt32 maxFrames,
                                  const Char *src, Int32 line, const Char *checkMsg);

/* The host's entries of a taken list (frames and perListCfg) cleared. */
void JorvDdrv_clearHostFrameList(TRLX_FrameList *host, UInt32 numFrames);

/* A list whose programming failed goes to the done queue like a completed
 * one, and the opener is told: the opener's error record is the proxy's,
 * not a place for lists. */
void JorvDdrv_returnFailedList(JorvUtils_QHandle doneQ, JorvUtils_QElem *qElem, Ptr obj,
                               const TRLX_DrvCbParams *cbParams);

/* TRUE when the planes the hardware scans out of the frame lie whole in
 * host memory for fmt (16-byte aligned, pitch x lines each): planes 0 to
 * planes - 1 of the first row of addresses; when fmt is not progressive and
 * field 1 comes from the second row (field1Row), both rows, each holding
 * one field. */
Bool JorvDdrv_scanOutPlanesOk(const TRLX_Frame *frame, const TRLX_Format *fmt, UInt32 planes, Bool field1Row);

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

/* The list a dequeue hands back, taken with interrupts masked: the head of
 * the done queue; while stopped, else a list the buffer state still holds
 * (removeHeld(), forward order), else the head of the request queue. NULL
 * with *status TRLX_EAGAIN (started, nothing done) or TRLX_ENO_MORE_BUFFERS. */
template <typename Q, typename RemoveHeld>
Q *JorvDdrv_takeDequeued(JorvUtils_QHandle doneQ, JorvUtils_QHandle reqQ, UInt32 isStarted, RemoveHeld removeHeld,
                         Int32 *status)
{
    Tarnos_MaskLock mask;
    Q *q = static_cast<Q *>(JorvUtils_dequeue(doneQ));
    if (NULL != q) {
        return q;
    }
    if (TRUE == isStarted) {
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

#endif
