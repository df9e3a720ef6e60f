/*
 * What the memory-to-memory drivers read from and write to the host's
 * records, all through the host-memory door: the create and control records
 * they are handed, the nested records those point to, the lists a request
 * takes and hands back, and the answers of sliced frames.
 *
 * A request is copied when it arrives (process list, frame lists, frames,
 * run-time and sub-frame records) and only the copies are checked and used
 * from then on; the host's records are written only to answer, once the
 * whole request is taken (or at collection), never while it may still be
 * refused.
 */
#ifndef JORVDRV_M2MHOSTREC_H
#define JORVDRV_M2MHOSTREC_H

#include "common/src/jorv_hostMem.h"
#include "hal/src/jorvhal_sc.h"
#include "jorv_m2mSc.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

/* The create and control records a driver is handed: the proxy's own copy
 * in firmware memory is read (written) as it is; a record in host memory (a
 * caller that hands the host's record on) goes whole through the door.
 * TRLX_EBADARGS, nothing copied: NULL, or a host record not whole in host
 * memory. */
Int32 JorvMdrv_readArgs(void *dst, const void *args, UInt32 size);
/* A create or control record the driver was handed lies in host memory. */
Bool JorvMdrv_argsInHostMemory(const void *args);
Int32 JorvMdrv_writeArgs(void *args, const void *src, UInt32 size);

template <typename T>
static inline Int32 JorvMdrv_readArgsRec(T *dst, const void *args)
{
    return JorvMdrv_readArgs(dst, args, static_cast<UInt32>(sizeof(T)));
}

template <typename T>
static inline Int32 JorvMdrv_writeArgsRec(void *args, const T &src)
{
    return JorvMdrv_writeArgs(args, &src, static_cast<UInt32>(sizeof(T)));
}

/* What one create or one request reads of the host, each host byte once
 * (the door's reader, Jorv_HostReadOnce): a record the host names more than
 * once (one format for every channel, one run-time record for every frame,
 * one frame list as input and output, a frame in two lists) is read once,
 * and later copies come from that read; a record laid over another one read
 * before (part of its bytes, not the same record) is refused, as its bytes
 * would be read twice, as two records the host may have changed in between.
 *
 * The reader's storage (JorvMdrv_ReadOnceStore) is its user's, sized for the
 * largest request or create its driver accepts: SPANS records (frames and
 * lists included), BYTES bytes of the records it keeps copies of. A record
 * past them is refused (never read twice). */
typedef Jorv_HostReadOnce JorvMdrv_ReadOnce;

template <UInt32 SPANS, UInt32 BYTES>
using JorvMdrv_ReadOnceStore = Jorv_HostReadOnceStore<SPANS, BYTES>;

/* Nothing read yet. */
template <UInt32 SPANS, UInt32 BYTES>
static inline void JorvMdrv_readOnceInit(JorvMdrv_ReadOnce *ro, JorvMdrv_ReadOnceStore<SPANS, BYTES> *st)
{
    Jorv_hostReadOnceInit(ro, st);
}

/* A record ro refused: TRLX_EBADARGS, printed when it lies over a record
 * read before or ro has no room (a record not in host memory is the
 * caller's to print). */
Int32 JorvMdrv_readOnceRefused(JorvMdrv_ReadOnce *ro, const void *host, UInt32 size, Bool kept);

/* size bytes of the host record at host into dst, through the door unless
 * ro (NULL: none) read the same record before; ro keeps a copy of what it
 * read. TRLX_EBADARGS (nothing read) for a record not whole in host memory,
 * laid over one ro read (printed), or past ro's storage (printed). */
static inline Int32 JorvMdrv_readOnce(JorvMdrv_ReadOnce *ro, void *dst, const void *host, UInt32 size)
{
    if (NULL == ro) {
        return Jorv_hostRead(dst, host, size);
    }
    const Int32 status = Jorv_hostReadOnce(ro, dst, host, size);
    return (TRLX_SOK == status) ? status : JorvMdrv_readOnceRefused(ro, host, size, FALSE);
}

/* As JorvMdrv_readOnce, for a record whose copy at dst the caller keeps as
 * read while it uses ro (a frame list, a frame): named again, it is copied
 * from there. */
static inline Int32 JorvMdrv_readOnceKept(JorvMdrv_ReadOnce *ro, void *dst, const void *host, UInt32 size)
{
    if (NULL == ro) {
        return Jorv_hostRead(dst, host, size);
    }
    const Int32 status = Jorv_hostReadOnceKept(ro, dst, host, size);
    return (TRLX_SOK == status) ? status : JorvMdrv_readOnceRefused(ro, host, size, TRUE);
}

/* An array of count records of the host that the caller reads one by one,
 * each once, straight through the door (not through ro): its bytes take one
 * span of ro, so that a record ro reads later and lays over the array is
 * refused, while the array's records are not looked up or kept one by one.
 * TRLX_EBADARGS (nothing claimed) for an array not whole in host memory or
 * laid over a record ro read before. */
Int32 JorvMdrv_readOnceClaimArray(JorvMdrv_ReadOnce *ro, const void *host, UInt32 count, UInt32 elemSize);

/* An optional nested record of the host: NULL stays NULL; anything else is
 * read whole into *own (once for ro, which takes *own as the record's copy:
 * it stays as read while ro is used) and *view points at it. FALSE
 * (nothing read, *view unchanged) when it is not whole in host memory. P is
 * T * or const T *. */
template <typename P, typename T>
static inline Bool JorvMdrv_readOptRec(P host, T *own, P *view, JorvMdrv_ReadOnce *ro = NULL)
{
    if (NULL == host) {
        *view = NULL;
        return TRUE;
    }
    if (TRLX_SOK != JorvMdrv_readOnceKept(ro, own, host, static_cast<UInt32>(sizeof(T)))) {
        return FALSE;
    }
    *view = own;
    return TRUE;
}

/* The scaler's advanced record of a read or write control, as the core
 * sees it: the record read once, its peaking and edge-detection records
 * (host records) read into the driver's own, which rec.scAdvCfg leads to. */
typedef struct {
    Jorv_ScRdWrAdvCfg rec;
    Jorv_ScPeakingConfig peak;
    Jorv_ScEdgeDetectConfig edge;
    Jorv_ScPeakingConfig *hostPeak;
    Jorv_ScEdgeDetectConfig *hostEdge;
} JorvMdrv_ScAdvCopy;

/* TRLX_EBADARGS (printed) for a record, or a record it leads to, not whole
 * in host memory. */
Int32 JorvMdrv_readScAdvCfg(JorvMdrv_ScAdvCopy *c, const void *args);
/* A read's answer: the host's peaking and edge-detection records and the
 * record's scAdvCfg (its pointers the host's again). */
void JorvMdrv_answerScAdvCfg(JorvMdrv_ScAdvCopy *c, void *args);

/* ------------------------------------------------------------------------ */
/* Frame copies                                                              */
/* ------------------------------------------------------------------------ */
/*
 * A fixed pool of per-position copies (T: a driver's record of one
 * position's frames and records). A request takes one per position when it
 * arrives, chained in order, and gives the chain back once it is built:
 * a request waiting for the hardware holds its copies, a running one none.
 * Take and give mask interrupts (task and completion context).
 */
#define JORVMDRV_NO_FRAME_COPY (0xFFFFU)

template <typename T, UInt32 N>
struct JorvMdrv_FrameCopyPool {
    static_assert(N < JORVMDRV_NO_FRAME_COPY, "the chain's indexes are 16 bits");
    T copy[N];
    UInt16 link[N];   /* the next copy of a chain or of the free list */
    UInt16 freeHead;
    UInt16 numFree;
};

template <typename T, UInt32 N>
void JorvMdrv_frameCopyPoolInit(JorvMdrv_FrameCopyPool<T, N> *pool)
{
    for (UInt32 i = 0U; i < N; i++) {
        pool->link[i] = static_cast<UInt16>(((i + 1U) < N) ? (i + 1U) : JORVMDRV_NO_FRAME_COPY);
    }
    pool->freeHead = (0U != N) ? 0U : JORVMDRV_NO_FRAME_COPY;
    pool->numFree = static_cast<UInt16>(N);
}

/* A chain of n copies (n > 0), or JORVMDRV_NO_FRAME_COPY (nothing taken)
 * when fewer are free. */
template <typename T, UInt32 N>
UInt16 JorvMdrv_frameCopyTake(JorvMdrv_FrameCopyPool<T, N> *pool, UInt32 n)
{
    Tarnos_MaskLock mask;
    if ((0U == n) || (n > pool->numFree)) {
        return JORVMDRV_NO_FRAME_COPY;
    }
    const UInt16 head = pool->freeHead;
    UInt16 last = head;
    for (UInt32 k = 1U; k < n; k++) {
        last = pool->link[last];
    }
    pool->freeHead = pool->link[last];
    pool->link[last] = JORVMDRV_NO_FRAME_COPY;
    pool->numFree = static_cast<UInt16>(pool->numFree - n);
    return head;
}

/* Gives a chain back (JORVMDRV_NO_FRAME_COPY: nothing) and empties *head. */
template <typename T, UInt32 N>
void JorvMdrv_frameCopyGive(JorvMdrv_FrameCopyPool<T, N> *pool, UInt16 *head)
{
    Tarnos_MaskLock mask;
    UInt16 i = *head;
    while ((JORVMDRV_NO_FRAME_COPY != i) && (i < N)) {
        const UInt16 next = pool->link[i];
        pool->link[i] = pool->freeHead;
        pool->freeHead = i;
        pool->numFree++;
        i = next;
    }
    *head = JORVMDRV_NO_FRAME_COPY;
}

/* ------------------------------------------------------------------------ */
/* Answers                                                                   */
/* ------------------------------------------------------------------------ */

/* The request took its lists: the host's process list no longer names them
 * (its first numInLists input and numOutLists output pointers become NULL),
 * as a process-frames call that succeeds always answered. */
Int32 JorvMdrv_takeHostLists(TRLX_ProcessList *host, const TRLX_ProcessList *taken);

/* Collection: the lists of a finished request go back into the host's
 * process list (its first numInLists and numOutLists pointers, the counts,
 * drvData and reserved; the other entries stay the host's). */
Int32 JorvMdrv_giveHostLists(TRLX_ProcessList *host, const TRLX_ProcessList *lists);

/* A request's status in the drvData of the process list the host collects:
 * NULL for a request the hardware ran, the (negative) status of one handed
 * back without running. */
static inline Ptr JorvMdrv_statusWord(Int32 status)
{
    return reinterpret_cast<Ptr>(static_cast<uintptr_t>(static_cast<UInt32>(status)));
}

/* A sliced frame's progress in the host's output record: the slice's
 * number and the output lines written since the frame's first slice (the
 * host's numInLines stays as it is). */
Int32 JorvMdrv_writeSubFrame(TRLX_SubFrameInfo *host, UInt32 subFrameNum, UInt32 numOutLines);

#endif
