/*
 * Bounded queue: a fixed-capacity circular FIFO of pointers over storage the
 * caller supplies. Put and get may be called from tasks and interrupt
 * handlers (interrupt handlers never wait); with the matching flag a task's
 * put may wait for room and a get may wait for elements.
 */
#ifndef JORV_UTILS_QUE_H
#define JORV_UTILS_QUE_H

#include <stddef.h>

#include "tarnos/tarnos.h"
#include "tarnos/tarnos_std.h"

/* A put may wait for room. */
#define JORVUTILS_QUE_FLAG_BLOCK_PUT (0x00000001u)
/* A get may wait for elements. */
#define JORVUTILS_QUE_FLAG_BLOCK_GET (0x00000002u)

/* Time-outs in ticks: 0 does not wait, -1 waits without limit. */
#define JORVUTILS_QUE_NO_WAIT (0)
#define JORVUTILS_QUE_WAIT_FOREVER (-1)

/* The queue object; the caller allocates it (usually inside its own object). */
typedef struct {
    UInt32 curRd;           /* next element to get */
    UInt32 curWr;           /* next free slot */
    UInt32 count;           /* elements held */
    UInt32 maxElements;     /* capacity */
    Ptr *queue;             /* the caller's storage of maxElements pointers */
    Semaphore_Handle semRd; /* only with JORVUTILS_QUE_FLAG_BLOCK_GET */
    Semaphore_Handle semWr; /* only with JORVUTILS_QUE_FLAG_BLOCK_PUT */
    UInt32 flags;
} JorvUtils_QueHandle;

static_assert(sizeof(JorvUtils_QueHandle) == 32, "queue object layout");
static_assert(offsetof(JorvUtils_QueHandle, maxElements) == 12, "queue object layout");
static_assert(offsetof(JorvUtils_QueHandle, queue) == 16, "queue object layout");
static_assert(offsetof(JorvUtils_QueHandle, semRd) == 20, "queue object layout");
static_assert(offsetof(JorvUtils_QueHandle, semWr) == 24, "queue object layout");
static_assert(offsetof(JorvUtils_QueHandle, flags) == 28, "queue object layout");

/* 0, or -1 (NULL storage or handle, capacity 0, a semaphore not created). */
Int32 JorvUtils_queCreate(JorvUtils_QueHandle *handle, UInt32 maxElements, Ptr queueMem, UInt32 flags);
Int32 JorvUtils_queDelete(JorvUtils_QueHandle *handle);
/* 0 when stored; -1 when full (after the time-out with the blocking-put flag). */
Int32 JorvUtils_quePut(JorvUtils_QueHandle *handle, Ptr data, Int32 timeout);
/* Removes the oldest pointer once at least minCount (1 .. capacity) are held;
 * -1 otherwise (after the time-out with the blocking-get flag). */
Int32 JorvUtils_queGet(JorvUtils_QueHandle *handle, Ptr *data, UInt32 minCount, Int32 timeout);
UInt32 JorvUtils_queIsEmpty(JorvUtils_QueHandle *handle);

#endif
