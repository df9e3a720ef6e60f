/*
 * Proxy server: the firmware's end of the host command protocol.
 *
 * Records arrive as notify events (interrupt context); the callbacks copy the
 * record, stamp two of its fields, queue the copy and post the owning task.
 * The control task runs control-event records (init, de-init, create,
 * version); four generic tasks run channel-event records; a relay task sends
 * driver completions back to the host (jorv_proxyServerRelay.cpp).
 *
 * The host is not trusted and runs at the same time: every record it hands
 * over is read once through the host-memory door (jorv_hostMem.h) and only
 * the copy is checked and used; answers go back through the door. A failed
 * check is answered with TRLX_EBADARGS and a "PS : EBADARGS: " line. The
 * firmware never passes a host function address on: the driver manager
 * receives the server's own relay functions in a record of the firmware's
 * own.
 */
#include "proxyServer/src/jorv_proxyServer.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_utilsQue.h"
#include "common/src/jorv_hostMem.h"
#include "ipc/ipc.h"
#include "proxyServer/src/jorv_proxyServerFamilies.h"
#include "proxyServer/src/jorv_proxyServerPriv.h"
#include "tarnos/tarnos.h"

JORV_PSrvTaskObject_t gPSrvTaskObjInstances[JORV_PSRV_NUM_CMD_TASKS];
JORV_PSrvNtyNumsPerProcInst_t gPSrvNtyNo4AllCores[JORV_PSRV_MAX_NO_OF_CORES];
JORV_PSrvChannelObj_t gPSrvChannelObjs[JORV_PSRV_MAX_NO_OF_CORES][JORV_PSRV_MAX_NO_NOTIFY];
JORV_PSrvQueuedCmd_t gPSrvCmdSlots[JORV_PSRV_NUM_CMD_TASKS][JORV_PSRV_CMD_SLOTS];
UInt32 gPSrvTaskStartOrder[JORV_PSRV_NUM_TASKS];

namespace {

constexpr UInt32 kSemDrainTimeout = 500U; /* ticks per take while draining a new semaphore */
constexpr UInt32 kNoYield = 0x7FFFFFFFU;  /* yieldAfterNCmds 0 */
constexpr UInt32 kNoDriver = 0xFFFFFFFFU; /* a handle that names no channel: no family of its own */

UInt32 state; /* 0 until a set-up succeeded */
Ptr gPSrvQSpace[JORV_PSRV_NUM_CMD_TASKS][JORV_PSRV_CMD_Q_DEPTH];
Semaphore_Handle gPSrvGuardNtyNo4AllCores;
/* Each stack starts 8-byte aligned (the size itself is not a multiple of 8). */
constexpr UInt32 kStackSlot = (JORV_PSRV_TASK_STACK_SIZE + 7U) & ~7U;
UInt8 gPSrvTskStackSpace[JORV_PSRV_NUM_CMD_TASKS][kStackSlot] __attribute__((aligned(8)));
UInt8 gPSrvNtfyClientTaskStackSpace[kStackSlot] __attribute__((aligned(8)));
UInt32 gPSrvTaskStartCount;

/* Set-up values the server keeps (the record itself belongs to the caller). */
UInt32 gPSrvNoOfCores;
UInt32 gPSrvCtrlEvent[JORV_PSRV_MAX_NO_OF_CORES];
UInt16 gPSrvCtrlProcId[JORV_PSRV_MAX_NO_OF_CORES];

/* The copies of the argument and status records a driver is handed, one set
 * per command task (a task runs one block at a time), with the bytes as
 * read beside them to tell what the driver wrote. */
constexpr UInt32 kArgsBytes = JORV_PSrvMaxArgsSize();
constexpr UInt32 kStatusBytes = JORV_PSrvMaxStatusSize();
struct DriverRecords {
    alignas(8) UInt8 args[kArgsBytes];
    alignas(8) UInt8 status[kStatusBytes];
    UInt8 argsAsRead[kArgsBytes];
    UInt8 statusAsRead[kStatusBytes];
};
DriverRecords gPSrvDriverRecords[JORV_PSRV_NUM_CMD_TASKS];

/* Notified records not in host memory (a host may send them at will):
 * their address and event, noted by the notify callback and told by its
 * task. */
JORV_PSrvNotes_t gPSrvBadRecords[JORV_PSRV_NUM_CMD_TASKS];

JORV_PSrvNotes_t *badRecordsOf(const JORV_PSrvTaskObject_t *obj)
{
    return &gPSrvBadRecords[obj->taskInstance % JORV_PSRV_NUM_CMD_TASKS];
}

void ntyCbCtrl(UInt16 procId, UInt16 lineId, UInt32 eventId, UArg arg, UInt32 payload);
void ntyCbGeneric(UInt16 procId, UInt16 lineId, UInt32 eventId, UArg arg, UInt32 payload);

} // namespace

void psrvNoteTaskStart(const JORV_PSrvTaskObject_t *obj)
{
    if ((obj->taskInstance < JORV_PSRV_NUM_TASKS) && (0U == gPSrvTaskStartOrder[obj->taskInstance])) {
        gPSrvTaskStartOrder[obj->taskInstance] = ++gPSrvTaskStartCount;
    }
}

namespace {

/* ------------------------------------------------------------------ */
/* Host records                                                        */
/* ------------------------------------------------------------------ */

Bool hostOk(const void *p, UInt32 size)
{
    return Jorv_hostPtrIsValid(p, size);
}

unsigned addrOf(const void *p)
{
    return static_cast<unsigned>(Jorv_ptrToAddr(p));
}

/* An answer in a block's returnValue (a create block: its word at offset 8). */
void answerBlock(Ptr block, Int32 value)
{
    (void)JORV_HOST_WRITE_FIELD(block, JORV_PSrvTrlxCmdOverlay_t, returnValue, value);
}

void answerRecord(JORV_PSrvCommandStruc *rec, Int32 value)
{
    (void)JORV_HOST_WRITE_FIELD(rec, JORV_PSrvCommandStruc, returnValue, value);
}

UInt32 blockSizeOf(UInt32 code)
{
    switch (code) {
    case JORV_TRLX_INIT:
        return sizeof(JORV_PSrvTrlxInitParams);
    case JORV_TRLX_DE_INIT:
        return sizeof(JORV_PSrvTrlxDeInitParams);
    case JORV_TRLX_CREATE:
        return sizeof(JORV_PSrvTrlxCreateParams);
    case JORV_TRLX_DELETE:
        return sizeof(JORV_PSrvTrlxDeleteParams);
    case JORV_TRLX_CONTROL:
        return sizeof(JORV_PSrvTrlxControlParams);
    case JORV_TRLX_QUEUE:
        return sizeof(JORV_PSrvTrlxQueueParams);
    case JORV_TRLX_DEQUEUE:
        return sizeof(JORV_PSrvTrlxDequeueParams);
    case JORV_TRLX_PROCESS_FRAMES:
        return sizeof(JORV_PSrvTrlxProcessFramesParams);
    case JORV_TRLX_GET_PROCESSED_FRAMES:
        return sizeof(JORV_PSrvTrlxGetProcessedFramesParams);
    case JORV_TRLX_GET_FIRMWARE_VERSION:
        return sizeof(JORV_PSrvGetStatusVerCmdParams);
    default:
        return sizeof(JORV_PSrvTrlxCmdOverlay_t);
    }
}

/* A block as its task reads it: each byte once, its three common words
 * first (the code tells the block's size), then the rest of its block. */
union BlockCopy {
    JORV_PSrvTrlxCmdOverlay_t ov;
    JORV_PSrvGetStatusVerCmdParams version;
    JORV_PSrvTrlxCreateParams create;
    JORV_PSrvTrlxDeleteParams del;
    JORV_PSrvTrlxControlParams control;
    JORV_PSrvTrlxDequeueParams dequeue; /* the queue block is its first six words */
    JORV_PSrvTrlxGetProcessedFramesParams processed; /* the process-frames block is its first five */
    UInt8 bytes[sizeof(JORV_PSrvTrlxCreateParams)];
};
static_assert(sizeof(BlockCopy) == sizeof(JORV_PSrvTrlxCreateParams), "the create block is the largest");

/* The three common words of the block at host into *b, and its code: FALSE
 * when they do not lie in host memory (nothing can be answered in it). */
Bool readBlockHead(Ptr host, BlockCopy *b, UInt32 *code)
{
    memset(b, 0, sizeof(*b));
    if (TRLX_SOK != Jorv_hostReadRec(&b->ov, host)) {
        return FALSE;
    }
    *code = b->ov.command & JORV_PSRV_CMD_CODE_MASK;
    return TRUE;
}

/* The rest of the block its code names: FALSE when the block is not whole
 * in host memory. */
Bool readBlockRest(Ptr host, BlockCopy *b, UInt32 code)
{
    const UInt32 head = static_cast<UInt32>(sizeof(JORV_PSrvTrlxCmdOverlay_t));
    const UInt32 size = blockSizeOf(code);
    if (!Jorv_hostPtrIsValid(host, size)) {
        return FALSE;
    }
    return ((size == head) || (TRLX_SOK == Jorv_hostRead(&b->bytes[head], static_cast<UInt8 *>(host) + head,
                                                         size - head)))
               ? TRUE
               : FALSE;
}

/* The argument and status records of a control command and the create
 * records of a driver, as the driver's family declares them: the whole
 * record the driver reads or writes is copied, not just its first word (a
 * record cut by the end of the host's memory is refused). Codes and drivers
 * no family lists get one word; their drivers refuse them. */
void controlRecordSizes(UInt32 drvId, UInt32 cmd, UInt32 *argsSize, UInt32 *statusSize)
{
    const TRLX_CmdRecordSizes e = JORV_PSrvCmdRecordSizes(drvId, cmd);
    /* 0: cmdArgs is a value, passed on as it is. */
    *argsSize = (TRLX_CMD_ARGS_BY_VALUE == e.argsSize) ? 0U : JORV_PSrvCheckedSize(e.argsSize);
    *statusSize = JORV_PSrvCheckedSize(e.statusSize);
}

void createRecordSizes(UInt32 drvId, UInt32 *argsSize, UInt32 *statusSize)
{
    const TRLX_CreateRecordSizes *e = JORV_PSrvCreateRecordSizes(drvId);
    *argsSize = JORV_PSrvCheckedSize((NULL != e) ? e->createArgsSize : 0U);
    *statusSize = JORV_PSrvCheckedSize((NULL != e) ? e->createStatusSize : 0U);
}

/* A host argument or status record handed to a driver as a firmware copy,
 * as an operating-system kernel copies the arguments of a call. */
struct RecordCopy {
    Ptr host;      /* NULL: no record, the driver gets NULL */
    UInt32 size;
    UInt8 *copy;   /* what the driver sees */
    UInt8 *asRead; /* the copy as read */
};

/* Copies size bytes of the host's record (NULL: none): FALSE when the
 * record is not whole in host memory (nothing copied). */
Bool copyIn(RecordCopy *r, Ptr host, UInt32 size, UInt8 *copy, UInt8 *asRead)
{
    r->host = host;
    r->size = size;
    r->copy = copy;
    r->asRead = asRead;
    if (NULL == host) {
        return TRUE;
    }
    if (TRLX_SOK != Jorv_hostRead(copy, host, size)) {
        r->host = NULL;
        return FALSE;
    }
    memcpy(asRead, copy, size);
    return TRUE;
}

Ptr driverView(const RecordCopy &r)
{
    return (NULL != r.host) ? static_cast<Ptr>(r.copy) : NULL;
}

/* A host record one command reads (NULL: none). */
struct HostRange {
    const void *p;
    UInt32 size;
};

/* TRUE when two of the records share a byte: a host that lays one record
 * over another would have the firmware read the same bytes as two records;
 * such a command is refused. */
Bool rangesOverlap(const HostRange *r, UInt32 n)
{
    for (UInt32 i = 0U; i < n; i++) {
        for (UInt32 j = i + 1U; j < n; j++) {
            if ((NULL == r[i].p) || (NULL == r[j].p)) {
                continue;
            }
            const UInt64 a = Jorv_ptrToAddr(r[i].p);
            const UInt64 b = Jorv_ptrToAddr(r[j].p);
            if ((a < (b + r[j].size)) && (b < (a + r[i].size))) {
                return TRUE;
            }
        }
    }
    return FALSE;
}

/* After the call: the copy goes back whole when the driver changed it (an
 * answer), and nothing is written when it did not. */
void copyBack(const RecordCopy &r)
{
    if ((NULL != r.host) && (0 != memcmp(r.copy, r.asRead, r.size))) {
        (void)Jorv_hostWrite(r.host, r.copy, r.size);
    }
}

/* ------------------------------------------------------------------ */
/* Channel event numbers                                               */
/* ------------------------------------------------------------------ */

/* Takes the lowest free number of the processor's pool: TRUE with the pool
 * and entry index, FALSE when none is free. */
Bool allocTandrlNtyNumber(UInt32 procId, UInt32 *poolOut, UInt32 *idxOut)
{
    for (UInt32 pool = 0U; pool < JORV_PSRV_MAX_NO_OF_CORES; pool++) {
        JORV_PSrvNtyNumsPerProcInst_t *p = &gPSrvNtyNo4AllCores[pool];
        if (p->determinedProcId != procId) {
            continue;
        }
        Tarnos_SemLock lock(gPSrvGuardNtyNo4AllCores);
        const UInt32 count = (p->ntyNumCountMax <= JORV_PSRV_MAX_NO_NOTIFY) ? p->ntyNumCountMax : 0U;
        for (UInt32 i = 0U; i < count; i++) {
            if (JORV_PSRV_NTY_FREE == p->ntyNoInst[i].status) {
                p->ntyNoInst[i].status = JORV_PSRV_NTY_TAKEN;
                JORV_PSrvChannelObj_t *ch = &gPSrvChannelObjs[pool][i];
                /* The relay counts stay: completions of an earlier channel
                 * may still wait in the relay queue. */
                ch->handle = NULL;
                ch->taskObj = NULL;
                ch->ioReqCbAddr = 0U;
                ch->state = JORV_PSRV_CHAN_OPENING;
                ch->procId = procId;
                ch->ntyNo = p->ntyNoInst[i].ntyNumber;
                *poolOut = pool;
                *idxOut = i;
                return TRUE;
            }
        }
    }
    return FALSE;
}

/* Returns a number to its pool. */
void deallocTandrlNtyNumber(UInt32 procId, UInt32 ntyNo)
{
    JORV_assert(procId < JORV_PSRV_MAX_NO_OF_CORES);
    for (UInt32 pool = 0U; pool < JORV_PSRV_MAX_NO_OF_CORES; pool++) {
        JORV_PSrvNtyNumsPerProcInst_t *p = &gPSrvNtyNo4AllCores[pool];
        if (p->determinedProcId != procId) {
            continue;
        }
        Tarnos_SemLock lock(gPSrvGuardNtyNo4AllCores);
        const UInt32 count = (p->ntyNumCountMax <= JORV_PSRV_MAX_NO_NOTIFY) ? p->ntyNumCountMax : 0U;
        for (UInt32 i = 0U; i < count; i++) {
            if (p->ntyNoInst[i].ntyNumber == ntyNo) {
                JORV_PSrvChannelObj_t *ch = &gPSrvChannelObjs[pool][i];
                {
                    /* The channel is gone: what it still has in the relay
                     * queue is dropped there, never sent on the number's
                     * next channel. */
                    Tarnos_MaskLock mask;
                    ch->relayStale = ch->relayQueued;
                    ch->ioReqCbAddr = 0U;
                }
                ch->state = JORV_PSRV_CHAN_FREE;
                ch->handle = NULL;
                p->ntyNoInst[i].status = JORV_PSRV_NTY_FREE;
                break;
            }
        }
    }
}

/* The open channel of a handle: marks it closing so that one channel is
 * deleted once; NULL when no number is bound to the handle. *closing tells
 * that a delete of the handle is running on another task: its driver may
 * still refuse and the channel open again, so this delete must not reach the
 * driver manager in between. */
JORV_PSrvChannelObj_t *claimChannel(TRLX_Handle handle, Bool *closing)
{
    *closing = FALSE;
    if (NULL == handle) {
        return NULL;
    }
    Tarnos_SemLock lock(gPSrvGuardNtyNo4AllCores);
    for (UInt32 pool = 0U; pool < JORV_PSRV_MAX_NO_OF_CORES; pool++) {
        for (UInt32 i = 0U; i < JORV_PSRV_MAX_NO_NOTIFY; i++) {
            JORV_PSrvChannelObj_t *ch = &gPSrvChannelObjs[pool][i];
            if (ch->handle != handle) {
                continue;
            }
            if (JORV_PSRV_CHAN_OPEN == ch->state) {
                ch->state = JORV_PSRV_CHAN_CLOSING;
                *closing = FALSE;
                return ch;
            }
            if (JORV_PSRV_CHAN_CLOSING == ch->state) {
                *closing = TRUE;
            }
        }
    }
    return NULL;
}

/* A delete its driver refused: the channel serves on as before. */
void reopenChannel(JORV_PSrvChannelObj_t *ch)
{
    Tarnos_SemLock lock(gPSrvGuardNtyNo4AllCores);
    ch->state = JORV_PSRV_CHAN_OPEN;
}

/* ------------------------------------------------------------------ */
/* Receiving records                                                   */
/* ------------------------------------------------------------------ */

/* A free copy slot of the task's, taken; NULL when all are in use (the
 * queue is full then). In interrupt context. */
JORV_PSrvQueuedCmd_t *takeSlot(const JORV_PSrvTaskObject_t *obj)
{
    if (obj->taskInstance >= JORV_PSRV_NUM_CMD_TASKS) {
        return NULL;
    }
    Tarnos_MaskLock mask;
    for (JORV_PSrvQueuedCmd_t &slot : gPSrvCmdSlots[obj->taskInstance]) {
        if (0U == slot.inUse) {
            slot.inUse = 1U;
            return &slot;
        }
    }
    return NULL;
}

void releaseSlot(JORV_PSrvQueuedCmd_t *slot)
{
    Tarnos_MaskLock mask;
    slot->inUse = 0U;
}

/* The record is copied as it arrives: what the task runs later is this
 * copy, whatever the host writes into its record meanwhile. */
void receive(JORV_PSrvTaskObject_t *obj, UInt16 procId, UInt32 eventId, UInt32 payload, Bool isChannel)
{
    JORV_PSrvCommandStruc *host = static_cast<JORV_PSrvCommandStruc *>(Jorv_addrToPtr(payload));
    if (NULL == host) {
        /* Wakes the task, which reports it. */
        if (0 == JorvUtils_quePut(obj->cmdQHndl, NULL, JORVUTILS_QUE_NO_WAIT)) {
            Semaphore_post(obj->tSem);
        }
        return;
    }
    JORV_PSrvCommandStruc rec;
    Jorv_hostCommandArrives();
    if (TRLX_SOK != Jorv_hostReadRec(&rec, host)) {
        /* Told by the task: one wake-up until it has. */
        if (TRUE == psrvNote(badRecordsOf(obj), payload, eventId)) {
            Semaphore_post(obj->tSem);
        }
        return;
    }
    rec.tandrlProcId = procId;
    if (isChannel) {
        /* The two stamps are neighbours: one write. */
        static_assert(offsetof(JORV_PSrvCommandStruc, tandrlNtyNo) ==
                          offsetof(JORV_PSrvCommandStruc, tandrlProcId) + sizeof(UInt32),
                      "stamps side by side");
        rec.tandrlNtyNo = eventId;
        (void)Jorv_hostWrite(&host->tandrlProcId, &rec.tandrlProcId, 2U * static_cast<UInt32>(sizeof(UInt32)));
    } else {
        (void)JORV_HOST_WRITE_FIELD(host, JORV_PSrvCommandStruc, tandrlProcId, rec.tandrlProcId);
    }
    JORV_PSrvQueuedCmd_t *slot = takeSlot(obj);
    if (NULL != slot) {
        slot->rec = rec;
        slot->host = host;
        Jorv_hostCommandQueued(slot);
        if (0 == JorvUtils_quePut(obj->cmdQHndl, slot, JORVUTILS_QUE_NO_WAIT)) {
            Semaphore_post(obj->tSem);
            return;
        }
        releaseSlot(slot);
    }
    answerRecord(host, TRLX_EDRIVER_INUSE);
}

void ntyCbCtrl(UInt16 procId, UInt16 lineId, UInt32 eventId, UArg arg, UInt32 payload)
{
    (void)lineId;
    JORV_assertOr(arg != 0U, return);
    receive(reinterpret_cast<JORV_PSrvTaskObject_t *>(arg), procId, eventId, payload, FALSE);
}

void ntyCbGeneric(UInt16 procId, UInt16 lineId, UInt32 eventId, UArg arg, UInt32 payload)
{
    (void)lineId;
    JORV_assertOr(arg != 0U, return);
    receive(reinterpret_cast<JORV_PSrvTaskObject_t *>(arg), procId, eventId, payload, TRUE);
}

/* Waits for the next record of a command task's queue; NULL entries and
 * spurious wake-ups are reported and skipped. */
JORV_PSrvQueuedCmd_t *nextRecord(JORV_PSrvTaskObject_t *obj, Bool isCtrl)
{
    for (;;) {
        if (!Semaphore_pend(obj->tSem, TARNOS_WAIT_FOREVER)) {
            if (isCtrl) {
                JORV_ERRPRINT("PS : sem take - timed out\n");
                JORV_ERRPRINT("PS : Going back to wait\n");
            }
            continue;
        }
        /* A wake-up for notified records that were not in host memory. */
        UInt32 w[JORV_PSRV_NOTES][2];
        UInt32 untold = 0U;
        const UInt32 n = psrvTakeNotes(badRecordsOf(obj), w, &untold);
        for (UInt32 i = 0U; i < n; i++) {
            JORV_ERRPRINT("PS : EBADARGS: record 0x%08x on event %u is not in shared memory, ignored\n",
                          static_cast<unsigned>(w[i][0]), static_cast<unsigned>(w[i][1]));
        }
        if (0U != untold) {
            JORV_ERRPRINT("PS : EBADARGS: %u more notified records not in shared memory, ignored\n",
                          static_cast<unsigned>(untold));
        }
        if ((0U != n) || (0U != untold)) {
            continue;
        }
        Ptr entry = NULL;
        if ((0 != JorvUtils_queGet(obj->cmdQHndl, &entry, 1U, JORVUTILS_QUE_NO_WAIT)) || (NULL == entry)) {
            JORV_ERRPRINT("PS : Some one woke us up \n");
            JORV_ERRPRINT("PS : no command available\n");
            JORV_ERRPRINT("PS : Ignoring\n");
            continue;
        }
        return static_cast<JORV_PSrvQueuedCmd_t *>(entry);
    }
}

/* The task's copies for a driver. */
DriverRecords &recordsOf(const JORV_PSrvTaskObject_t *obj)
{
    JORV_assert(obj->taskInstance < JORV_PSRV_NUM_CMD_TASKS);
    return gPSrvDriverRecords[(obj->taskInstance < JORV_PSRV_NUM_CMD_TASKS) ? obj->taskInstance : 0U];
}

/* ------------------------------------------------------------------ */
/* Control task                                                        */
/* ------------------------------------------------------------------ */

/* Ends a refused create: the status word when the host gave a usable
 * record, then trlxHandle NULL as the last write. */
void createRefused(Ptr blk, Ptr statusRec, Int32 status)
{
    if (NULL != statusRec) {
        (void)Jorv_hostWriteField(statusRec, 0U, status);
    }
    const TRLX_Handle none = NULL;
    (void)JORV_HOST_WRITE_FIELD(blk, JORV_PSrvTrlxCreateParams, trlxHandle, none);
}

/* The callback records as the host reads them, and its cbParams changed in
 * place to the server's relays (the host's own functions are never called
 * and never reach a driver). */
void fillCallbackRecords(const TRLX_CbParams &hostCb, TRLX_CbParams *cbParams, JORV_PSrvCallback *ioReqCb,
                         JORV_PSrvErrorCallback *errCb, UInt32 ntyNo, UInt32 procId)
{
    (void)JORV_HOST_WRITE_FIELD(ioReqCb, JORV_PSrvCallback, tandrlNtyNo, ntyNo);
    (void)JORV_HOST_WRITE_FIELD(ioReqCb, JORV_PSrvCallback, appCallBack, reinterpret_cast<Ptr>(hostCb.cbFxn));
    (void)JORV_HOST_WRITE_FIELD(ioReqCb, JORV_PSrvCallback, appData, hostCb.appData);
    (void)JORV_HOST_WRITE_FIELD(ioReqCb, JORV_PSrvCallback, tandrlProcId, procId);
    (void)JORV_HOST_WRITE_FIELD(ioReqCb, JORV_PSrvCallback, cbType, static_cast<UInt32>(JORV_TRLX_IO_CALLBACK));

    (void)JORV_HOST_WRITE_FIELD(errCb, JORV_PSrvErrorCallback, tandrlNtyNo, ntyNo);
    (void)JORV_HOST_WRITE_FIELD(errCb, JORV_PSrvErrorCallback, appCallBack, reinterpret_cast<Ptr>(hostCb.errCbFxn));
    (void)JORV_HOST_WRITE_FIELD(errCb, JORV_PSrvErrorCallback, errList, hostCb.errList);
    (void)JORV_HOST_WRITE_FIELD(errCb, JORV_PSrvErrorCallback, tandrlProcId, procId);
    (void)JORV_HOST_WRITE_FIELD(errCb, JORV_PSrvErrorCallback, cbType, static_cast<UInt32>(JORV_TRLX_ERR_CALLBACK));

    const TRLX_CbFxn relay = psrvCompletionCb;
    const TRLX_ErrCbFxn errRelay = psrvErrorCb;
    (void)JORV_HOST_WRITE_FIELD(cbParams, TRLX_CbParams, cbFxn, relay);
    (void)JORV_HOST_WRITE_FIELD(cbParams, TRLX_CbParams, appData, static_cast<Ptr>(ioReqCb));
    (void)JORV_HOST_WRITE_FIELD(cbParams, TRLX_CbParams, errCbFxn, errRelay);
    (void)JORV_HOST_WRITE_FIELD(cbParams, TRLX_CbParams, errList, static_cast<Ptr>(errCb));
}

void psCreate(const JORV_PSrvTrlxCreateParams &blk, Ptr hostBlk, UInt32 procId, DriverRecords &recs)
{
    const UInt32 hostTaskInstance = blk.hostTaskInstance;
    const UInt32 drvId = blk.drvId;
    TRLX_CbParams *cbParams = blk.cbParams;
    JORV_PSrvCallback *ioReqCb = static_cast<JORV_PSrvCallback *>(blk.ioReqCb);
    JORV_PSrvErrorCallback *errCb = static_cast<JORV_PSrvErrorCallback *>(blk.errCb);

    UInt32 createArgsSize = 0U;
    UInt32 createStatusSize = 0U;
    createRecordSizes(drvId, &createArgsSize, &createStatusSize);
    const HostRange read[] = {{hostBlk, static_cast<UInt32>(sizeof(JORV_PSrvTrlxCreateParams))},
                              {blk.createStatusArgs, createStatusSize},
                              {blk.createArgs, createArgsSize},
                              {cbParams, static_cast<UInt32>(sizeof(TRLX_CbParams))}};
    if (rangesOverlap(read, static_cast<UInt32>(sizeof(read) / sizeof(read[0])))) {
        JORV_ERRPRINT("PS : EBADARGS: create records overlap each other or their block\n");
        createRefused(hostBlk, hostOk(blk.createStatusArgs, createStatusSize) ? blk.createStatusArgs : NULL,
                      TRLX_EBADARGS);
        return;
    }
    RecordCopy status = {};
    if (!copyIn(&status, blk.createStatusArgs, createStatusSize, recs.status, recs.statusAsRead)) {
        JORV_ERRPRINT("PS : EBADARGS: create status record 0x%08x is not in shared memory\n",
                      addrOf(blk.createStatusArgs));
        createRefused(hostBlk, NULL, TRLX_EBADARGS);
        return;
    }
    Ptr statusRec = blk.createStatusArgs;

    if (procId >= JORV_PSRV_MAX_NO_OF_CORES) {
        JORV_ERRPRINT("PS : EBADARGS: create from processor %u\n", static_cast<unsigned>(procId));
        createRefused(hostBlk, statusRec, TRLX_EBADARGS);
        return;
    }
    if ((hostTaskInstance <= JORV_TRLX_TASK_TYPE_LOWER_GUARD) || (hostTaskInstance >= JORV_TRLX_TASK_TYPE_UPPER_GUARD)) {
        JORV_ERRPRINT("PS : EBADARGS: host task instance %u is not 1 to 4\n", static_cast<unsigned>(hostTaskInstance));
        createRefused(hostBlk, statusRec, TRLX_EBADARGS);
        return;
    }
    RecordCopy args = {};
    if (!copyIn(&args, blk.createArgs, createArgsSize, recs.args, recs.argsAsRead)) {
        JORV_ERRPRINT("PS : EBADARGS: create argument record 0x%08x is not in shared memory\n", addrOf(blk.createArgs));
        createRefused(hostBlk, statusRec, TRLX_EBADARGS);
        return;
    }
    const Bool withCb = (NULL != cbParams);
    TRLX_CbParams hostCb;
    memset(&hostCb, 0, sizeof(hostCb));
    if (withCb) {
        if ((TRLX_SOK != Jorv_hostReadRec(&hostCb, cbParams)) || !hostOk(ioReqCb, sizeof(JORV_PSrvCallback)) ||
            !hostOk(errCb, sizeof(JORV_PSrvErrorCallback))) {
            JORV_ERRPRINT("PS : EBADARGS: cbParams needs both callback records in shared memory\n");
            createRefused(hostBlk, statusRec, TRLX_EBADARGS);
            return;
        }
    }

    UInt32 pool = 0U;
    UInt32 idx = 0U;
    if (!allocTandrlNtyNumber(procId, &pool, &idx)) {
        JORV_ERRPRINT("PS : No more notification numbers\n");
        JORV_ERRPRINT("PS : cmd from core\n");
        createRefused(hostBlk, statusRec, TRLX_EALLOC);
        return;
    }
    JORV_PSrvChannelObj_t *ch = &gPSrvChannelObjs[pool][idx];
    const UInt32 ntyNo = ch->ntyNo;
    JORV_PSrvTaskObject_t *taskObj = &gPSrvTaskObjInstances[hostTaskInstance];
    ch->taskObj = taskObj;

    if (Notify_registerEvent(static_cast<UInt16>(procId), JORV_PSRV_LINE_ID, ntyNo, ntyCbGeneric,
                             reinterpret_cast<UArg>(taskObj)) < 0) {
        deallocTandrlNtyNumber(procId, ntyNo);
        JORV_ERRPRINT("PS : Error - Could not register\n");
        createRefused(hostBlk, statusRec, TRLX_EALLOC);
        return;
    }

    /* The driver manager gets the server's own relays in a record of the
     * firmware's own. */
    TRLX_CbParams relayCb;
    memset(&relayCb, 0, sizeof(relayCb));
    if (withCb) {
        fillCallbackRecords(hostCb, cbParams, ioReqCb, errCb, ntyNo, procId);
        ch->ioReqCbAddr = Jorv_ptrToAddr(ioReqCb);
        relayCb.cbFxn = psrvCompletionCb;
        relayCb.errCbFxn = psrvErrorCb;
        relayCb.errList = errCb;
        relayCb.appData = ch;
    }

    (void)JORV_HOST_WRITE_FIELD(hostBlk, JORV_PSrvTrlxCreateParams, tandrlNtyNo, ntyNo);
    const Jorv_HostDriverCall call;
    TRLX_Handle handle =
        TRLX_create(drvId, blk.instanceId, driverView(args), driverView(status), withCb ? &relayCb : NULL);
    copyBack(args);
    copyBack(status);

    if (NULL == handle) {
        (void)Notify_unregisterEvent(static_cast<UInt16>(procId), JORV_PSRV_LINE_ID, ntyNo, ntyCbGeneric,
                                     reinterpret_cast<UArg>(taskObj));
        ch->ioReqCbAddr = 0U;
        deallocTandrlNtyNumber(procId, ntyNo);
    } else {
        if (withCb) {
            (void)JORV_HOST_WRITE_FIELD(ioReqCb, JORV_PSrvCallback, trlxHandle, handle);
            (void)JORV_HOST_WRITE_FIELD(errCb, JORV_PSrvErrorCallback, trlxHandle, handle);
        }
        Tarnos_SemLock lock(gPSrvGuardNtyNo4AllCores);
        ch->handle = handle;
        ch->state = JORV_PSRV_CHAN_OPEN;
    }
    (void)JORV_HOST_WRITE_FIELD(hostBlk, JORV_PSrvTrlxCreateParams, trlxHandle, handle);
}

void psControlRecord(const JORV_PSrvQueuedCmd_t &q, DriverRecords &recs)
{
    const JORV_PSrvCommandStruc &rec = q.rec;
    if (JORV_TRLX_CMDTYPE_SIMPLEX != rec.cmdType) {
        answerRecord(q.host, TRLX_EUNSUPPORTED_CMD);
        return;
    }
    Ptr arg = rec.simplexCmdArg;
    if (NULL == arg) {
        answerRecord(q.host, TRLX_EBADARGS);
        return;
    }
    const Jorv_HostPart blockPart; /* as a channel block is */
    BlockCopy blk;
    UInt32 code = 0U;
    if (!readBlockHead(arg, &blk, &code)) {
        JORV_ERRPRINT("PS : EBADARGS: argument block 0x%08x is not in shared memory\n", addrOf(arg));
        answerRecord(q.host, TRLX_EBADARGS);
        return;
    }
    const Bool isCtrlCode = (JORV_TRLX_INIT == code) || (JORV_TRLX_DE_INIT == code) || (JORV_TRLX_CREATE == code) ||
                            (JORV_TRLX_GET_FIRMWARE_VERSION == code);
    if (!isCtrlCode) {
        return; /* not a control-event command: nothing is done or written */
    }
    if (!readBlockRest(arg, &blk, code)) {
        JORV_ERRPRINT("PS : EBADARGS: argument block 0x%08x is not in shared memory\n", addrOf(arg));
        answerRecord(q.host, TRLX_EBADARGS);
        return;
    }

    switch (code) {
    case JORV_TRLX_INIT:
        answerBlock(arg, TRLX_init(NULL));
        break;
    case JORV_TRLX_DE_INIT:
        answerBlock(arg, TRLX_deInit());
        break;
    case JORV_TRLX_GET_FIRMWARE_VERSION:
        (void)JORV_HOST_WRITE_FIELD(arg, JORV_PSrvGetStatusVerCmdParams, version, gTdmVersionNumber);
        answerBlock(arg, TRLX_SOK);
        break;
    default: /* JORV_TRLX_CREATE */
        psCreate(blk.create, arg, rec.tandrlProcId, recs);
        break;
    }
}

void psCtrlTask(UArg arg0, UArg arg1)
{
    (void)arg1;
    JORV_PSrvTaskObject_t *obj = reinterpret_cast<JORV_PSrvTaskObject_t *>(arg0);
    JORV_assert(obj != NULL); /* taskArgs != NULL */
    psrvNoteTaskStart(obj);
    for (;;) {
        JORV_PSrvQueuedCmd_t *q = nextRecord(obj, TRUE);
        Jorv_hostCommandRuns(q);
        psControlRecord(*q, recordsOf(obj));
        Jorv_hostCommandAnswered();
        releaseSlot(q);
    }
}

/* ------------------------------------------------------------------ */
/* Generic tasks                                                       */
/* ------------------------------------------------------------------ */

void psDelete(const JORV_PSrvTrlxDeleteParams &blk, Ptr hostBlk, DriverRecords &recs)
{
    TRLX_Handle handle = blk.trlxHandle;
    const HostRange read[] = {{hostBlk, static_cast<UInt32>(sizeof(JORV_PSrvTrlxDeleteParams))},
                              {blk.deleteArgs, static_cast<UInt32>(sizeof(UInt32))}};
    RecordCopy deleteArgs = {};
    if (rangesOverlap(read, 2U) ||
        !copyIn(&deleteArgs, blk.deleteArgs, sizeof(UInt32), recs.args, recs.argsAsRead)) {
        JORV_ERRPRINT("PS : EBADARGS: delete argument record 0x%08x is not in shared memory, or overlaps its block\n",
                      addrOf(blk.deleteArgs));
        answerBlock(hostBlk, TRLX_EBADARGS);
        return;
    }

    /* The channel's number is found by its handle, so a delete sent on the
     * wrong event cannot free another channel's number. */
    Bool closing = FALSE;
    JORV_PSrvChannelObj_t *ch = claimChannel(handle, &closing);
    if (closing) {
        JORV_ERRPRINT("PS : EBADARGS: handle 0x%08x is being deleted\n", addrOf(handle));
        answerBlock(hostBlk, TRLX_EBADARGS);
        return;
    }
    const Jorv_HostDriverCall call;
    Int32 status = TRLX_delete(handle, driverView(deleteArgs));
    copyBack(deleteArgs);
    if ((NULL != ch) && (TRLX_SOK != status)) {
        /* Refused by the driver: the channel is still open in the driver
         * manager and its completions still come, so its number, its event
         * and its callback record stay. */
        reopenChannel(ch);
    } else if (NULL != ch) {
        /* The channel is gone: the number goes back with it. */
        if (0 == Notify_unregisterEvent(static_cast<UInt16>(ch->procId), JORV_PSRV_LINE_ID, ch->ntyNo, ntyCbGeneric,
                                        reinterpret_cast<UArg>(ch->taskObj))) {
            deallocTandrlNtyNumber(ch->procId, ch->ntyNo);
        } else {
            JORV_ERRPRINT("PS : Error - Could not unregister event %u\n", static_cast<unsigned>(ch->ntyNo));
            status = TRLX_EFAIL;
        }
    }
    answerBlock(hostBlk, status);
}

void psControl(const JORV_PSrvTrlxControlParams &blk, Ptr hostBlk, DriverRecords &recs)
{
    /* The records are sized by the family of the channel's driver: one code
     * may mean other records to other drivers. */
    UInt32 drvId = kNoDriver;
    (void)TRLX_getDriverId(blk.trlxHandle, &drvId);
    UInt32 argsSize = 0U;
    UInt32 statusSize = 0U;
    controlRecordSizes(drvId, blk.cmd, &argsSize, &statusSize);
    RecordCopy args = {};
    RecordCopy status = {};
    const Bool byValue = (0U == argsSize) ? TRUE : FALSE;
    const HostRange read[] = {{hostBlk, static_cast<UInt32>(sizeof(JORV_PSrvTrlxControlParams))},
                              {blk.cmdStatusArgs, statusSize},
                              {byValue ? NULL : blk.cmdArgs, argsSize}};
    if (rangesOverlap(read, 3U) || (!byValue && !copyIn(&args, blk.cmdArgs, argsSize, recs.args, recs.argsAsRead)) ||
        !copyIn(&status, blk.cmdStatusArgs, statusSize, recs.status, recs.statusAsRead)) {
        JORV_ERRPRINT("PS : EBADARGS: control records 0x%08x / 0x%08x are not in shared memory, or overlap\n", addrOf(blk.cmdArgs),
                      addrOf(blk.cmdStatusArgs));
        answerBlock(hostBlk, TRLX_EBADARGS);
        return;
    }
    const Jorv_HostDriverCall call;
    const Int32 rv =
        TRLX_control(blk.trlxHandle, blk.cmd, byValue ? blk.cmdArgs : driverView(args), driverView(status));
    if (!byValue) {
        copyBack(args);
    }
    copyBack(status);
    answerBlock(hostBlk, rv);
}

/* A block that lies in its composite record's array: refused before it is
 * read (the array's bytes are read as entries). */
Bool blockInArray(Ptr block, UInt32 size, const HostRange *array)
{
    if (NULL == array) {
        return FALSE;
    }
    const HostRange r[] = {{block, size}, *array};
    if (!rangesOverlap(r, 2U)) {
        return FALSE;
    }
    JORV_ERRPRINT("PS : EBADARGS: argument block 0x%08x lies in its composite array\n", addrOf(block));
    return TRUE;
}

/* Runs one channel-event block (array: the composite array it comes from,
 * or NULL); FALSE when the block's own address was refused (nothing could
 * be written into it). */
Bool psCallTrlxApi(Ptr block, DriverRecords &recs, const HostRange *array)
{
    if (NULL == block) {
        return TRUE;
    }
    const Jorv_HostPart blockPart; /* each block is a command of its own */
    BlockCopy blk;
    UInt32 code = 0U;
    if (blockInArray(block, static_cast<UInt32>(sizeof(JORV_PSrvTrlxCmdOverlay_t)), array)) {
        return FALSE;
    }
    if (!readBlockHead(block, &blk, &code)) {
        JORV_ERRPRINT("PS : EBADARGS: argument block 0x%08x is not in shared memory\n", addrOf(block));
        return FALSE;
    }
    if ((code < JORV_TRLX_DELETE) || (code > JORV_TRLX_GET_PROCESSED_FRAMES)) {
        answerBlock(block, TRLX_EUNSUPPORTED_CMD);
        return TRUE;
    }
    if (blockInArray(block, blockSizeOf(code), array)) {
        return FALSE;
    }
    if (!readBlockRest(block, &blk, code)) {
        JORV_ERRPRINT("PS : EBADARGS: argument block 0x%08x is not in shared memory\n", addrOf(block));
        answerBlock(block, TRLX_EBADARGS);
        return TRUE;
    }

    switch (code) {
    case JORV_TRLX_DELETE:
        psDelete(blk.del, block, recs);
        break;
    case JORV_TRLX_CONTROL:
        psControl(blk.control, block, recs);
        break;
    case JORV_TRLX_QUEUE:
    case JORV_TRLX_DEQUEUE: {
        /* The driver keeps the list's host address: it copies the list
         * itself, after this check of the address. */
        const JORV_PSrvTrlxDequeueParams &b = blk.dequeue;
        if (!Jorv_hostOptPtrIsValid(b.frameList, sizeof(TRLX_FrameList))) {
            JORV_ERRPRINT("PS : EBADARGS: frame list 0x%08x is not in shared memory\n", addrOf(b.frameList));
            answerBlock(block, TRLX_EBADARGS);
            break;
        }
        const Jorv_HostDriverCall call;
        answerBlock(block, (JORV_TRLX_QUEUE == code) ? TRLX_queue(b.trlxHandle, b.frameList, b.streamId)
                                                     : TRLX_dequeue(b.trlxHandle, b.frameList, b.streamId, b.timeout));
        break;
    }
    default: { /* JORV_TRLX_PROCESS_FRAMES, JORV_TRLX_GET_PROCESSED_FRAMES */
        const JORV_PSrvTrlxGetProcessedFramesParams &b = blk.processed;
        if (!Jorv_hostOptPtrIsValid(b.processList, sizeof(TRLX_ProcessList))) {
            JORV_ERRPRINT("PS : EBADARGS: process list 0x%08x is not in shared memory\n", addrOf(b.processList));
            answerBlock(block, TRLX_EBADARGS);
            break;
        }
        const Jorv_HostDriverCall call;
        answerBlock(block, (JORV_TRLX_PROCESS_FRAMES == code)
                               ? TRLX_processFrames(b.trlxHandle, b.processList)
                               : TRLX_getProcessedFrames(b.trlxHandle, b.processList, b.timeout));
        break;
    }
    }
    return TRUE;
}

void psGenericRecord(const JORV_PSrvQueuedCmd_t &q, DriverRecords &recs)
{
    const JORV_PSrvCommandStruc &rec = q.rec;
    if (JORV_TRLX_CMDTYPE_SIMPLEX == rec.cmdType) {
        if (!psCallTrlxApi(rec.simplexCmdArg, recs, NULL)) {
            answerRecord(q.host, TRLX_EBADARGS);
        }
        return;
    }
    if (JORV_TRLX_CMDTYPE_COMPOSITE != rec.cmdType) {
        return;
    }
    Ptr *arr = rec.compositeCmdArgs;
    if (NULL == arr) {
        return;
    }
    /* Blocks 0 .. noOfCommands inclusive; the count is bounded and the
     * whole array must be shared memory before any block runs. */
    const UInt32 noOfCommands = rec.noOfCommands;
    if (noOfCommands >= JORV_PSRV_MAX_COMPOSITE_ENTRIES) {
        JORV_ERRPRINT("PS : EBADARGS: composite record of %u blocks, at most %u\n",
                      static_cast<unsigned>(noOfCommands), static_cast<unsigned>(JORV_PSRV_MAX_COMPOSITE_ENTRIES - 1U));
        answerRecord(q.host, TRLX_EBADARGS);
        return;
    }
    const UInt32 entries = noOfCommands + 1U;
    if (!hostOk(arr, entries * static_cast<UInt32>(sizeof(Ptr)))) {
        JORV_ERRPRINT("PS : EBADARGS: composite array 0x%08x of %u entries is not in shared memory\n", addrOf(arr),
                      static_cast<unsigned>(entries));
        answerRecord(q.host, TRLX_EBADARGS);
        return;
    }
    const HostRange array = {arr, entries * static_cast<UInt32>(sizeof(Ptr))};
    const UInt32 yieldN = (0U == rec.yieldAfterNCmds) ? kNoYield : rec.yieldAfterNCmds;
    Bool allAccepted = TRUE;
    for (UInt32 i = 0U; i < entries; i++) {
        /* Each entry is read once, when its turn comes, as the composite
         * record's own read (the block before, a part of its own, has
         * ended): the driver of the block before may have read records laid
         * over the array, and the block's own records may lie over it too. */
        Ptr entry = NULL;
        const Bool read = (TRLX_SOK == Jorv_hostRead(&entry, &arr[i], static_cast<UInt32>(sizeof(entry))));
        allAccepted = read && psCallTrlxApi(entry, recs, &array) && allAccepted;
        if (0U == (i % yieldN)) {
            Task_yield();
        }
    }
    if (!allAccepted) {
        answerRecord(q.host, TRLX_EBADARGS); /* a block could not be answered in itself */
    }
}

void psGenericTask(UArg arg0, UArg arg1)
{
    (void)arg1;
    JORV_PSrvTaskObject_t *obj = reinterpret_cast<JORV_PSrvTaskObject_t *>(arg0);
    JORV_assert(obj != NULL); /* taskArgs != NULL */
    psrvNoteTaskStart(obj);
    for (;;) {
        JORV_PSrvQueuedCmd_t *q = nextRecord(obj, FALSE);
        Jorv_hostCommandRuns(q);
        psGenericRecord(*q, recordsOf(obj));
        Jorv_hostCommandAnswered();
        releaseSlot(q);
    }
}

/* The relay task: runs the relay's rounds (jorv_proxyServerRelay.cpp). */
void relayTask(UArg arg0, UArg arg1)
{
    (void)arg1;
    JORV_PSrvTaskObject_t *obj = reinterpret_cast<JORV_PSrvTaskObject_t *>(arg0);
    JORV_assert(obj != NULL); /* taskArgs != NULL */
    psrvNoteTaskStart(obj);
    psrvRelayRun(obj);
}

/* ------------------------------------------------------------------ */
/* Set-up                                                              */
/* ------------------------------------------------------------------ */

Int32 validate(const JORV_PSrvInitParams *p)
{
    if ((p->tandrlNoOfCores < 1U) || (p->tandrlNoOfCores >= JORV_PSRV_MAX_NO_OF_CORES)) {
        JORV_ERRPRINT("PS : Error -Incorrect number of cores\n");
        return TRLX_EBADARGS;
    }
    for (UInt32 i = 0U; i < p->tandrlNoOfCores; i++) {
        const UInt32 n = p->tandrlNoOfNtyEvt[i];
        if ((n < 1U) || (n >= JORV_PSRV_MAX_NO_NOTIFY)) {
            JORV_ERRPRINT("PS : Error - No of notify event \n");
            JORV_ERRPRINT("PS : should be between 1 and \n");
            JORV_ERRPRINT("PS : JORV_PSRV_MAX_NO_NOTIFY \n");
            JORV_ERRPRINT("PS : for core %d\n", static_cast<int>(i));
            return TRLX_EBADARGS;
        }
        for (UInt32 j = 0U; j < n; j++) {
            if (p->tandrlNtyEvtNo[i][j] == p->resTandrlNtyNo[i]) {
                JORV_ERRPRINT("PS : Error - Reserved event \n");
                JORV_ERRPRINT("PS : given as an event to be\n");
                JORV_ERRPRINT("PS : allocated for client \n");
                JORV_ERRPRINT("PS : from core %d\n", static_cast<int>(i));
                return TRLX_EBADARGS;
            }
        }
    }
    for (UInt32 k = 0U; k < JORV_PSRV_NUM_CMD_TASKS; k++) {
        if (p->taskPriority[k] >= p->completionCbTaskPri) {
            JORV_ERRPRINT("PS : Error - Completion Tasks \n");
            JORV_ERRPRINT("priority is <= one/more of task\n");
            JORV_ERRPRINT("that process TLRV commands\n");
            return TRLX_EBADARGS;
        }
    }
    return TRLX_SOK;
}

/* Creates a counting semaphore with count n and drains it to 0. */
Semaphore_Handle createDrainedSem(UInt32 n)
{
    Semaphore_Handle sem = Semaphore_create(static_cast<Int32>(n), NULL);
    if (NULL == sem) {
        JORV_ERRPRINT("PS : Error - Could not acquire\n");
        JORV_ERRPRINT("PS : counting semaphore\n");
        return NULL;
    }
    for (UInt32 i = 0U; i < n; i++) {
        if (!Semaphore_pend(sem, kSemDrainTimeout)) {
            JORV_ERRPRINT("PS : Error - Could not take\n");
            JORV_ERRPRINT("semaphore for handle %d\n", static_cast<int>(Jorv_ptrToAddr(sem)));
            break;
        }
    }
    return sem;
}

const Char *const kTaskNames[JORV_PSRV_NUM_TASKS] = {"psCtrlTask",     "psGenericTask1", "psGenericTask2",
                                                      "psGenericTask3", "psGenericTask4", "psNtfyClientTask"};

/* qSpace NULL: the task has no queue (the relay keeps its own lists). */
Int32 createServerTask(JORV_PSrvTaskObject_t *obj, UInt32 instance, UInt32 depth, Ptr *qSpace, Task_FuncPtr body,
                       UInt32 priority, UInt8 *stack)
{
    obj->tSem = createDrainedSem(depth);
    if (NULL == obj->tSem) {
        return TRLX_EALLOC;
    }
    if (NULL != qSpace) {
        if (0 != JorvUtils_queCreate(&obj->spaceHolder4QHnld, depth, qSpace, 0U)) {
            JORV_ERRPRINT("PS : Error - Create Q for %d\n", static_cast<int>(instance));
            return TRLX_EALLOC;
        }
        obj->cmdQHndl = &obj->spaceHolder4QHnld;
    }
    obj->taskInstance = static_cast<UInt8>(instance);

    Task_Params tp;
    Task_Params_init(&tp);
    tp.priority = static_cast<Int32>(priority);
    tp.stack = stack;
    tp.stackSize = JORV_PSRV_TASK_STACK_SIZE;
    tp.arg0 = reinterpret_cast<UArg>(obj);
    tp.name = kTaskNames[instance];
    obj->taskOwnHndl = Task_create(body, &tp);
    if (NULL == obj->taskOwnHndl) {
        if (JORV_PSRV_RELAY_TASK_INSTANCE == instance) {
            JORV_ERRPRINT("PS : Error -Create Task for completion task\n");
        } else {
            JORV_ERRPRINT("PS : Error -Create Task for %d\n", static_cast<int>(instance));
        }
        return TRLX_EALLOC;
    }
    return TRLX_SOK;
}

void destroyServerTask(JORV_PSrvTaskObject_t *obj)
{
    /* The task first: it may be waiting on its own semaphore. */
    if (NULL != obj->taskOwnHndl) {
        Task_delete(&obj->taskOwnHndl);
    }
    if (NULL != obj->cmdQHndl) {
        (void)JorvUtils_queDelete(obj->cmdQHndl);
        obj->cmdQHndl = NULL;
    }
    if (NULL != obj->tSem) {
        Semaphore_delete(&obj->tSem);
    }
}

Int32 initializeClientNtfyTask(UInt32 priority)
{
    return createServerTask(&gPSrvNtfyClientTaskObj, JORV_PSRV_RELAY_TASK_INSTANCE, JORV_PSRV_CB_Q_DEPTH, NULL,
                            relayTask, priority, gPSrvNtfyClientTaskStackSpace);
}

Int32 initTandrlNtyShm(const JORV_PSrvInitParams *p)
{
    Tarnos_SemLock lock(gPSrvGuardNtyNo4AllCores);
    for (UInt32 i = 0U; i < p->tandrlNoOfCores; i++) {
        JORV_PSrvNtyNumsPerProcInst_t *pool = &gPSrvNtyNo4AllCores[i];
        pool->ntyNumCountMax = p->tandrlNoOfNtyEvt[i];
        pool->determinedProcId = MultiProc_getId(p->tandrlCoreNames[i]);
        for (UInt32 j = 0U; j < pool->ntyNumCountMax; j++) {
            pool->ntyNoInst[j].ntyNumber = p->tandrlNtyEvtNo[i][j];
            pool->ntyNoInst[j].status = JORV_PSRV_NTY_FREE;
        }
        const UInt16 procId = static_cast<UInt16>(pool->determinedProcId);
        const UInt32 event = p->resTandrlNtyNo[i];
        if (Notify_registerEvent(procId, JORV_PSRV_LINE_ID, event, ntyCbCtrl, reinterpret_cast<UArg>(&gPSrvTaskObjInstances[0])) <
            0) {
            JORV_ERRPRINT("PS : Error - Could not attach\n");
            JORV_ERRPRINT("PS : handler event %d for core %d\n", static_cast<int>(event), static_cast<int>(i));
            JORV_ERRPRINT("PS : Error - Could not register a cb\n");
            JORV_ERRPRINT("PS : rsvd event no for core %d\n", static_cast<int>(i));
            for (UInt32 k = i; k > 0U; k--) {
                (void)Notify_unregisterEvent(gPSrvCtrlProcId[k - 1U], JORV_PSRV_LINE_ID, gPSrvCtrlEvent[k - 1U], ntyCbCtrl,
                                             reinterpret_cast<UArg>(&gPSrvTaskObjInstances[0]));
            }
            /* No number of a half-built server may be handed out. */
            memset(gPSrvNtyNo4AllCores, 0xFF, sizeof(gPSrvNtyNo4AllCores));
            return TRLX_EALLOC;
        }
        gPSrvCtrlProcId[i] = procId;
        gPSrvCtrlEvent[i] = event;
    }
    gPSrvNoOfCores = p->tandrlNoOfCores;
    return TRLX_SOK;
}

} // namespace

Int32 JORV_PSrvInit(const JORV_PSrvInitParams *initParams)
{
    if (NULL == initParams) {
        JORV_ERRPRINT("PS : EBADARGS: NULL set-up record\n");
        return TRLX_EBADARGS;
    }
    const Int32 valid = validate(initParams);
    if (1U == state) {
        JORV_ERRPRINT("PS :Error - PS is already initialized\n");
        return valid;
    }
    if (TRLX_SOK != valid) {
        return valid;
    }

    memset(gPSrvQSpace, 0, sizeof(gPSrvQSpace));
    memset(gPSrvCmdSlots, 0, sizeof(gPSrvCmdSlots));
    psrvRelayReset();
    memset(gPSrvTaskObjInstances, 0, sizeof(gPSrvTaskObjInstances));
    memset(&gPSrvNtfyClientTaskObj, 0, sizeof(gPSrvNtfyClientTaskObj));
    memset(gPSrvNtyNo4AllCores, 0xFF, sizeof(gPSrvNtyNo4AllCores));
    memset(gPSrvChannelObjs, 0, sizeof(gPSrvChannelObjs));
    memset(gPSrvTaskStartOrder, 0, sizeof(gPSrvTaskStartOrder));
    gPSrvTaskStartCount = 0U;
    gPSrvLostCompletions = 0U;
    memset(gPSrvBadRecords, 0, sizeof(gPSrvBadRecords));

    Int32 status = TRLX_SOK;
    for (UInt32 k = 0U; (k < JORV_PSRV_NUM_CMD_TASKS) && (TRLX_SOK == status); k++) {
        status = createServerTask(&gPSrvTaskObjInstances[k], k, JORV_PSRV_CMD_Q_DEPTH, gPSrvQSpace[k],
                                  (0U == k) ? psCtrlTask : psGenericTask, initParams->taskPriority[k],
                                  gPSrvTskStackSpace[k]);
    }

    gPSrvGuardNtyNo4AllCores = Semaphore_create(1, NULL);
    if (NULL == gPSrvGuardNtyNo4AllCores) {
        JORV_ERRPRINT("PS : Error -Could not acquire sem\n");
        status = TRLX_EALLOC;
    }

    if (TRLX_SOK == status) {
        status = initializeClientNtfyTask(initParams->completionCbTaskPri);
    }
    if (TRLX_SOK == status) {
        Task_yield();
        status = initTandrlNtyShm(initParams);
    }
    if (TRLX_SOK == status) {
        state = 1U;
        return TRLX_SOK;
    }

    for (UInt32 k = 0U; k < JORV_PSRV_NUM_CMD_TASKS; k++) {
        destroyServerTask(&gPSrvTaskObjInstances[k]);
    }
    destroyServerTask(&gPSrvNtfyClientTaskObj);
    if (NULL != gPSrvGuardNtyNo4AllCores) {
        Semaphore_delete(&gPSrvGuardNtyNo4AllCores);
    }
    return status;
}
