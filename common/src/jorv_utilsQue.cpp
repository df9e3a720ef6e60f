/*
 * Bounded queue of pointers.
 */
#include "common/src/jorv_utilsQue.h"

#include <string.h>

#include "common/src/jorv_debug.h"

/* An interrupt handler never waits, whatever time-out it passes. */
static UInt32 queWaitTicks(Int32 timeout)
{
    // The cast turns a time-out of -1 into 0xFFFFFFFF ticks. In an interrupt handler the time-out
    // is ignored, so put and get fail at once there instead of pending.
    return Hwi_inInterrupt() ? TARNOS_NO_WAIT : static_cast<UInt32>(timeout);
}

Int32 JorvUtils_queCreate(JorvUtils_QueHandle *handle, UInt32 maxElements, Ptr queueMem, UInt32 flags)
{
    JORV_assert(queueMem != NULL);
    if (NULL == handle) {
        return -1;
    }
    if (0u == maxElements) {
        JORV_ERRPRINT("EBADARGS: Queue capacity 0\n");
        return -1;
    }

    // Zeroing starts the queue empty and sets both semaphores to NULL, which lets the failure path
    // and the delete tell a created semaphore from one that was not.
    memset(handle, 0, sizeof(*handle));
    handle->maxElements = maxElements;
    handle->flags = flags;
    handle->queue = static_cast<Ptr *>(queueMem);

    if (0u != (flags & JORVUTILS_QUE_FLAG_BLOCK_GET)) {
        // Starts at 0 because nothing is held yet; each put posts it.
        handle->semRd = Semaphore_create(0, NULL);
        if (NULL == handle->semRd) {
            JORV_ERRPRINT("EALLOC: Queue read semaphore create failed\n");
            return -1;
        }
    }
    if (0u != (flags & JORVUTILS_QUE_FLAG_BLOCK_PUT)) {
        handle->semWr = Semaphore_create(0, NULL);
        if (NULL == handle->semWr) {
            JORV_ERRPRINT("EALLOC: Queue write semaphore create failed\n");
            // Undoes the read semaphore, so a failed create leaves neither behind.
            if (NULL != handle->semRd) {
                Semaphore_delete(&handle->semRd);
                handle->semRd = NULL;
            }
            return -1;
        }
    }
    return 0;
}

Int32 JorvUtils_queDelete(JorvUtils_QueHandle *handle)
{
    if (NULL == handle) {
        return -1;
    }
    if ((0u != (handle->flags & JORVUTILS_QUE_FLAG_BLOCK_GET)) && (NULL != handle->semRd)) {
        Semaphore_delete(&handle->semRd);
        handle->semRd = NULL;
    }
    if ((0u != (handle->flags & JORVUTILS_QUE_FLAG_BLOCK_PUT)) && (NULL != handle->semWr)) {
        Semaphore_delete(&handle->semWr);
        handle->semWr = NULL;
    }
    return 0;
}

Int32 JorvUtils_quePut(JorvUtils_QueHandle *handle, Ptr data, Int32 timeout)
{
    // Also keeps the modulo below from dividing by zero.
    if ((NULL == handle) || (0u == handle->maxElements)) {
        return -1;
    }
    // A wake-up reserves no slot: another task may fill it first, so the test for room is repeated
    // after each pend.
    for (;;) {
        Bool stored = FALSE;
        {
            // The test and the update must be one step against interrupts. The lock ends with this
            // block, before the post or the pend.
            Tarnos_MaskLock lock;
            if (handle->count < handle->maxElements) {
                handle->queue[handle->curWr] = data;
                // With a capacity of 4, index 3 wraps to 0.
                handle->curWr = (handle->curWr + 1u) % handle->maxElements;
                handle->count++;
                stored = TRUE;
            }
        }
        if (stored) {
            // Posted for every stored element, even when no task waits. A get that succeeds at
            // once leaves its post behind, so a later get may wake to an empty queue and pend
            // again.
            if (0u != (handle->flags & JORVUTILS_QUE_FLAG_BLOCK_GET)) {
                Semaphore_post(handle->semRd);
            }
            return 0;
        }
        const UInt32 waitTicks = queWaitTicks(timeout);
        // Without the flag semWr is NULL, so this must return before the pend.
        if ((TARNOS_NO_WAIT == waitTicks) || (0u == (handle->flags & JORVUTILS_QUE_FLAG_BLOCK_PUT))) {
            return -1;
        }
        if (!Semaphore_pend(handle->semWr, waitTicks)) {
            return -1;
        }
    }
}

Int32 JorvUtils_queGet(JorvUtils_QueHandle *handle, Ptr *data, UInt32 minCount, Int32 timeout)
{
    if ((NULL == handle) || (NULL == data) || (0u == handle->maxElements)) {
        return -1;
    }
    /* Never read an empty queue: at least one element must be held. */
    if (0u == minCount) {
        minCount = 1u;
    }
    // A larger minimum could never be met: with a capacity of 4, a request for 9 waits for 4.
    if (minCount > handle->maxElements) {
        minCount = handle->maxElements;
    }
    for (;;) {
        Bool taken = FALSE;
        {
            Tarnos_MaskLock lock;
            // The minimum is a threshold; one element is taken. With 3 held and a minimum of 3,
            // this get succeeds and the next one finds only 2.
            if (handle->count >= minCount) {
                *data = handle->queue[handle->curRd];
                handle->curRd = (handle->curRd + 1u) % handle->maxElements;
                handle->count--;
                taken = TRUE;
            }
        }
        if (taken) {
            if (0u != (handle->flags & JORVUTILS_QUE_FLAG_BLOCK_PUT)) {
                Semaphore_post(handle->semWr);
            }
            return 0;
        }
        const UInt32 waitTicks = queWaitTicks(timeout);
        if ((TARNOS_NO_WAIT == waitTicks) || (0u == (handle->flags & JORVUTILS_QUE_FLAG_BLOCK_GET))) {
            return -1;
        }
        // Each put posts once, so a get waiting for 3 elements in an empty queue wakes after the
        // first and second put and pends again.
        if (!Semaphore_pend(handle->semRd, waitTicks)) {
            return -1;
        }
    }
}

UInt32 JorvUtils_queIsEmpty(JorvUtils_QueHandle *handle)
{
    if (NULL == handle) {
        return 1u;
    }
    // A snapshot: a put or get may change the answer as soon as the lock is gone.
    Tarnos_MaskLock lock;
    return (0u == handle->count) ? 1u : 0u;
}
