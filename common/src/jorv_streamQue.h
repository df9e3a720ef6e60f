/*
 * Stream queue: what a streaming driver keeps of each buffer the host
 * hands it. Every buffer the driver holds is one record (the host's buffer,
 * where the hardware reports on it, its run-time record) in one explicit
 * state, and the driver object counts its records by state, so that it can
 * tell at any time how many of the host's buffers it holds and whether the
 * hardware still has any. A record lives in exactly one place: a bounded
 * FIFO of records of one state, or a position of the driver's (the buffer
 * a descriptor carries); putting it into a queue moves it there and
 * empties the place it came from, and giving it back to the host ends it,
 * so a buffer is returned exactly once.
 *
 * The driver's own buffers (drop frames) travel the same way as records of
 * their own state, counted nowhere and never returned.
 *
 * Every operation is a few instructions with interrupts masked, the same
 * for any count: usable from interrupt handlers (which never wait).
 */
#ifndef JORV_STREAM_QUE_H
#define JORV_STREAM_QUE_H

#include "tarnos/tarnos.h"
#include "tarnos/tarnos_std.h"

/* Buffer states. */
#define JORV_STREAM_FREE (0U)   /* no buffer: an empty record or place */
#define JORV_STREAM_QUEUED (1U) /* the host's, waiting to be programmed */
#define JORV_STREAM_ACTIVE (2U) /* programmed: the hardware fills or shows it */
#define JORV_STREAM_DONE (3U)   /* finished: waits for the host to take it back */
#define JORV_STREAM_OWN (4U)    /* the driver's own buffer: never the host's */
#define JORV_STREAM_STATES (5U)

/* Time-outs of a get, in ticks: 0 does not wait, -1 waits without limit. */
#define JORV_STREAM_NO_WAIT (0)
#define JORV_STREAM_WAIT_FOREVER (-1)

typedef struct {
    Ptr buf;  /* the host's buffer record (or the driver's own buffer) */
    Ptr slot; /* where the hardware reports on it (NULL: nowhere) */
    Ptr rt;   /* its run-time record, as its last programming read it */
    UInt32 state;
} Jorv_StreamRec;

/* The records of one driver object, counted by state (the host's buffers
 * only: free and own records are not counted). */
typedef struct {
    UInt32 inState[JORV_STREAM_STATES];
} Jorv_Stream;

/* A bounded FIFO of records, all in the queue's state, over the caller's
 * storage. A get may wait for a record when the queue was made waitable. */
typedef struct {
    Jorv_Stream *stream;
    Jorv_StreamRec *ring;
    UInt32 maxCount;
    UInt32 head;
    UInt32 count;
    UInt32 state;
    Semaphore_Handle semArrived;
} Jorv_StreamQue;

/* No buffer held. */
void Jorv_streamInit(Jorv_Stream *s);
/* The host's buffers held, in every state. */
UInt32 Jorv_streamHeld(const Jorv_Stream *s);
/* The host's buffers in one state. */
UInt32 Jorv_streamCount(const Jorv_Stream *s, UInt32 state);
/* Forgets every buffer held (the object goes away): how many there were. */
UInt32 Jorv_streamForget(Jorv_Stream *s);

/* An empty record: no buffer. */
Jorv_StreamRec Jorv_streamNone(void);
/* A record of the driver's own buffer. */
Jorv_StreamRec Jorv_streamOwn(Ptr buf);
/* TRUE for a record of one of the host's buffers. */
Bool Jorv_streamIsHost(const Jorv_StreamRec *rec);

/* TRLX_SOK, or TRLX_EFAIL (no storage, capacity 0, state free or own, the
 * semaphore of a waitable queue not made). */
Int32 Jorv_streamQueCreate(Jorv_StreamQue *q, Jorv_Stream *s, UInt32 state, Jorv_StreamRec *mem, UInt32 maxCount,
                           Bool waitable);
void Jorv_streamQueDelete(Jorv_StreamQue *q);
UInt32 Jorv_streamQueCount(const Jorv_StreamQue *q);

/* A new record of the host's buffer buf at the tail of q, a queue of
 * waiting buffers: now held. FALSE when q is full or already holds most
 * records (nothing held); the count is checked in the put's own masked
 * step, so two callers cannot both pass it. */
Bool Jorv_streamAccept(Jorv_StreamQue *q, Ptr buf, UInt32 most = 0xFFFFFFFFU);
/* *rec moves to the tail of q and takes q's state; *rec is left empty (a
 * record that waits again keeps no slot or run-time record).
 * FALSE when q is full (*rec unchanged). A finished buffer goes nowhere but
 * to finished buffers and back to the host, and the driver's own buffers
 * only to the hardware's queues: any other move is a broken invariant. */
Bool Jorv_streamQuePut(Jorv_StreamQue *q, Jorv_StreamRec *rec);
/* The same, at the head (a buffer put back where it was taken from). */
Bool Jorv_streamQuePutHead(Jorv_StreamQue *q, Jorv_StreamRec *rec);
/* The oldest record out of q into *rec (its state unchanged); FALSE when q
 * is empty, after waiting up to timeout ticks on a waitable queue. */
Bool Jorv_streamQueGet(Jorv_StreamQue *q, Jorv_StreamRec *rec, Int32 timeout);
/* A record held in a place of the driver's changes state (the same rules
 * as a put). */
void Jorv_streamMove(Jorv_Stream *s, Jorv_StreamRec *rec, UInt32 state);
/* The host takes the buffer of *rec back: it is no longer held, *rec is
 * left empty. Returns the buffer. Only a held buffer can be given back,
 * and only once. */
Ptr Jorv_streamGiveBack(Jorv_Stream *s, Jorv_StreamRec *rec);

#endif
