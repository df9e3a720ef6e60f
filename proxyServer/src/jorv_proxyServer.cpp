/*
 * Proxy server: the firmware's end of the host command protocol.
 *
 * Records arrive as notify events (interrupt context); the callbacks only
 * stamp two record fields, queue the address and post the owning task. The
 * control task runs control-event records (init, de-init, create, version);
 * four generic tasks run channel-event records; a relay task sends driver
 * completions back to the host.
 *
 * The host is not trusted: every address it hands over is checked before it
 * is followed (jorv_hostMem.h), fields are read once, and a failed check is
 * answered with TRLX_EBADARGS and a "PS : EBADARGS: " line. The firmware
 * never passes a host function address on: the driver manager receives the
 * server's own relay functions in a record of the firmware's own.
 */
#include "proxyServer/src/jorv_proxyServer.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorvutils_que.h"
#include "common/src/jorv_hostMem.h"
#include "ipc/ipc.h"
#include "proxyServer/src/jorv_proxyServerFamilies.h"
#include "proxyServer/src/jorv_proxyServerPriv.h"
#include "tarnos/tarnos.h"

/* Every message of the server carries this location prefix. */
#define PS_PRINT(fmt, ...) Jorv_printf("%s @ Line %d: " fmt, "src/jorv_proxyServer", __LINE__, ##__VA_ARGS__)

JORV_PSrvTaskObject_t gPSrvTaskObjInstances[JORV_PSRV_NUM_CMD_TASKS];
JORV_PSrvTaskObject_t gPSrvNtfyClientTaskObj;
JORV_PSrvNtyNumsPerProcInst_t gPSrvNtyNo4AllCores[JORV_PSRV_MAX_NO_OF_CORES];
JORV_PSrvChannelObj_t gPSrvChannelObjs[JORV_PSRV_MAX_NO_OF_CORES][JORV_PSRV_MAX_NO_NOTIFY];
volatile UInt32 gPSrvLostCompletions;
UInt32 gPSrvTaskStartOrder[JORV_PSRV_NUM_TASKS];

namespace {

constexpr UInt32 kSemDrainTimeout = 500U; /* ticks per take while draining a new semaphore */
constexpr UInt32 kNoYield = 0x7FFFFFFFU;  /* yieldAfterNCmds 0 */
constexpr UInt16 kLineId = 0U;

UInt32 state; /* 0 until a set-up succeeded */
Ptr gPSrvQSpace[JORV_PSRV_NUM_CMD_TASKS][JORV_PSRV_CMD_Q_DEPTH];
Ptr gPSrvNtfyClientQSpace[JORV_PSRV_CB_Q_DEPTH];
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

void ntyCbCtrl(UInt16 procId, UInt16 lineId, UInt32 eventId, UArg arg, UInt32 payload);
void ntyCbGeneric(UInt16 procId, UInt16 lineId, UInt32 eventId, UArg arg, UInt32 payload);
Int32 completionCb(TRLX_Handle handle, Ptr appData, Ptr reserved);
Int32 errorCb(TRLX_Handle handle, Ptr errList, Ptr appData, Ptr reserved);

void noteTaskStart(const JORV_PSrvTaskObject_t *obj)
{
    if ((obj->taskInstance < JORV_PSRV_NUM_TASKS) && (0U == gPSrvTaskStartOrder[obj->taskInstance])) {
        gPSrvTaskStartOrder[obj->taskInstance] = ++gPSrvTaskStartCount;
    }
}

/* ------------------------------------------------------------------ */
/* Host addresses                                                      */
/* ------------------------------------------------------------------ */

Bool hostOk(const void *p, UInt32 size)
{
    return Jorv_hostPtrIsValid(p, size);
}

unsigned addrOf(const void *p)
{
    return static_cast<unsigned>(Jorv_ptrToAddr(p));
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

/* The argument and status records of a control command and the create
 * records of a driver, as its family declares them: the whole record the
 * driver reads or writes must lie in shared memory, not just its first word
 * (a record cut by the end of the host's memory would be read or written
 * past it). Codes and drivers no family lists keep the one-word check;
 * their drivers refuse them. */
void controlRecordSizes(UInt32 cmd, UInt32 *argsSize, UInt32 *statusSize)
{
    const TRLX_CmdRecordSizes *e = JORV_PSrvCmdRecordSizes(cmd);
    /* 0: cmdArgs is a value, passed on as it is. */
    *argsSize = ((NULL != e) && (TRLX_CMD_ARGS_BY_VALUE == e->argsSize))
                    ? 0U
                    : JORV_PSrvCheckedSize((NULL != e) ? e->argsSize : 0U);
    *statusSize = JORV_PSrvCheckedSize((NULL != e) ? e->statusSize : 0U);
}

void createRecordSizes(UInt32 drvId, UInt32 *argsSize, UInt32 *statusSize)
{
    const TRLX_CreateRecordSizes *e = JORV_PSrvCreateRecordSizes(drvId);
    *argsSize = JORV_PSrvCheckedSize((NULL != e) ? e->createArgsSize : 0U);
    *statusSize = JORV_PSrvCheckedSize((NULL != e) ? e->createStatusSize : 0U);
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

void receive(JORV_PSrvTaskObject_t *obj, UInt16 procId, UInt32 eventId, UInt32 payload, Bool isChannel)
{
    JORV_PSrvCommandStruc *rec = static_cast<JORV_PSrvCommandStruc *>(Jorv_addrToPtr(payload));
    if (NULL != rec) {
        if (!hostOk(rec, sizeof(*rec))) {
            PS_PRINT("PS : EBADARGS: record 0x%08x on event %u is not in shared memory, ignored\n",
                     static_cast<unsigned>(payload), static_cast<unsigned>(eventId));
            return;
        }
        rec->tandrlProcId = procId;
        if (isChannel) {
            rec->tandrlNtyNo = eventId;
        }
    }
    if (0 == JorvUtils_quePut(obj->cmdQHndl, rec, JORVUTILS_QUE_NO_WAIT)) {
        Semaphore_post(obj->tSem);
    } else if (NULL != rec) {
        rec->returnValue = TRLX_EDRIVER_INUSE;
    }
}

void ntyCbCtrl(UInt16 procId, UInt16 lineId, UInt32 eventId, UArg arg, UInt32 payload)
{
    (void)lineId;
    JORV_assert(arg != 0U);
    if (0U == arg) {
        return;
    }
    receive(reinterpret_cast<JORV_PSrvTaskObject_t *>(arg), procId, eventId, payload, FALSE);
}

void ntyCbGeneric(UInt16 procId, UInt16 lineId, UInt32 eventId, UArg arg, UInt32 payload)
{
    (void)lineId;
    JORV_assert(arg != 0U);
    if (0U == arg) {
        return;
    }
    receive(reinterpret_cast<JORV_PSrvTaskObject_t *>(arg), procId, eventId, payload, TRUE);
}

/* Waits for the next entry of a task's queue; NULL entries and spurious
 * wake-ups are reported and skipped. */
Ptr nextEntry(JORV_PSrvTaskObject_t *obj, Bool isRelay, Bool isCtrl)
{
    for (;;) {
        if (!Semaphore_pend(obj->tSem, TARNOS_WAIT_FOREVER)) {
            if (isCtrl) {
                PS_PRINT("PS : sem take - timed out\n");
                PS_PRINT("PS : Going back to wait\n");
            }
            continue;
        }
        Ptr entry = NULL;
        if ((0 != JorvUtils_queGet(obj->cmdQHndl, &entry, 1U, JORVUTILS_QUE_NO_WAIT)) || (NULL == entry)) {
            PS_PRINT("PS : Some one woke us up \n");
            if (isRelay) {
                PS_PRINT("PS : no CB available\n");
            } else {
                PS_PRINT("PS : no command available\n");
            }
            PS_PRINT("PS : Ignoring\n");
            continue;
        }
        return entry;
    }
}

/* ------------------------------------------------------------------ */
/* Control task                                                        */
/* ------------------------------------------------------------------ */

/* Ends a refused create: the status word when the host gave a usable one,
 * then trlxHandle NULL as the last write. */
void createRefused(JORV_PSrvTrlxCreateParams *blk, Int32 *statusWord, Int32 status)
{
    if (NULL != statusWord) {
        *statusWord = status;
    }
    blk->trlxHandle = NULL;
}

void psCreate(JORV_PSrvTrlxCreateParams *blk, UInt32 procId)
{
    /* Read once: the host may rewrite its block while the create runs. */
    const UInt32 hostTaskInstance = blk->hostTaskInstance;
    const UInt32 drvId = blk->drvId;
    const UInt32 instanceId = blk->instanceId;
    Ptr createArgs = blk->createArgs;
    Ptr createStatusArgs = blk->createStatusArgs;
    TRLX_CbParams *cbParams = blk->cbParams;
    JORV_PSrvCallback *ioReqCb = static_cast<JORV_PSrvCallback *>(blk->ioReqCb);
    JORV_PSrvErrorCallback *errCb = static_cast<JORV_PSrvErrorCallback *>(blk->errCb);

    UInt32 createArgsSize = 0U;
    UInt32 createStatusSize = 0U;
    createRecordSizes(drvId, &createArgsSize, &createStatusSize);
    if (!Jorv_hostOptPtrIsValid(createStatusArgs, createStatusSize)) {
        PS_PRINT("PS : EBADARGS: create status record 0x%08x is not in shared memory\n", addrOf(createStatusArgs));
        createRefused(blk, NULL, TRLX_EBADARGS);
        return;
    }
    Int32 *statusWord = static_cast<Int32 *>(createStatusArgs);

    if (procId >= JORV_PSRV_MAX_NO_OF_CORES) {
        PS_PRINT("PS : EBADARGS: create from processor %u\n", static_cast<unsigned>(procId));
        createRefused(blk, statusWord, TRLX_EBADARGS);
        return;
    }
    if ((hostTaskInstance <= JORV_TRLX_TASK_TYPE_LOWER_GUARD) || (hostTaskInstance >= JORV_TRLX_TASK_TYPE_UPPER_GUARD)) {
        PS_PRINT("PS : EBADARGS: host task instance %u is not 1 to 4\n", static_cast<unsigned>(hostTaskInstance));
        createRefused(blk, statusWord, TRLX_EBADARGS);
        return;
    }
    if (!Jorv_hostOptPtrIsValid(createArgs, createArgsSize)) {
        PS_PRINT("PS : EBADARGS: create argument record 0x%08x is not in shared memory\n", addrOf(createArgs));
        createRefused(blk, statusWord, TRLX_EBADARGS);
        return;
    }
    const Bool withCb = (NULL != cbParams);
    if (withCb) {
        if (!hostOk(cbParams, sizeof(TRLX_CbParams)) || !hostOk(ioReqCb, sizeof(JORV_PSrvCallback)) ||
            !hostOk(errCb, sizeof(JORV_PSrvErrorCallback))) {
            PS_PRINT("PS : EBADARGS: cbParams needs both callback records in shared memory\n");
            createRefused(blk, statusWord, TRLX_EBADARGS);
            return;
        }
    }

    UInt32 pool = 0U;
    UInt32 idx = 0U;
    if (!allocTandrlNtyNumber(procId, &pool, &idx)) {
        PS_PRINT("PS : No more notification numbers\n");
        PS_PRINT("PS : cmd from core\n");
        createRefused(blk, statusWord, TRLX_EALLOC);
        return;
    }
    JORV_PSrvChannelObj_t *ch = &gPSrvChannelObjs[pool][idx];
    const UInt32 ntyNo = ch->ntyNo;
    JORV_PSrvTaskObject_t *taskObj = &gPSrvTaskObjInstances[hostTaskInstance];
    ch->taskObj = taskObj;

    if (Notify_registerEvent(static_cast<UInt16>(procId), kLineId, ntyNo, ntyCbGeneric,
                             reinterpret_cast<UArg>(taskObj)) < 0) {
        deallocTandrlNtyNumber(procId, ntyNo);
        PS_PRINT("PS : Error - Could not register\n");
        createRefused(blk, statusWord, TRLX_EALLOC);
        return;
    }

    /* The driver manager gets the server's own relays in a record of the
     * firmware's own; the host's record is changed in place as the host
     * expects, but never read back. */
    TRLX_CbParams relayCb;
    memset(&relayCb, 0, sizeof(relayCb));
    if (withCb) {
        const TRLX_CbFxn hostCbFxn = cbParams->cbFxn;
        const TRLX_ErrCbFxn hostErrCbFxn = cbParams->errCbFxn;
        Ptr hostAppData = cbParams->appData;
        Ptr hostErrList = cbParams->errList;

        ioReqCb->tandrlNtyNo = ntyNo;
        ioReqCb->appCallBack = reinterpret_cast<Ptr>(hostCbFxn);
        ioReqCb->appData = hostAppData;
        ioReqCb->tandrlProcId = procId;
        ioReqCb->cbType = JORV_TRLX_IO_CALLBACK;

        errCb->tandrlNtyNo = ntyNo;
        errCb->appCallBack = reinterpret_cast<Ptr>(hostErrCbFxn);
        errCb->errList = hostErrList;
        errCb->tandrlProcId = procId;
        errCb->cbType = JORV_TRLX_ERR_CALLBACK;

        cbParams->cbFxn = completionCb;
        cbParams->appData = ioReqCb;
        cbParams->errCbFxn = errorCb;
        cbParams->errList = errCb;

        ch->ioReqCbAddr = Jorv_ptrToAddr(ioReqCb);
        relayCb.cbFxn = completionCb;
        relayCb.errCbFxn = errorCb;
        relayCb.errList = errCb;
        relayCb.appData = ch;
    }

    blk->tandrlNtyNo = ntyNo;
    TRLX_Handle handle = TRLX_create(drvId, instanceId, createArgs, createStatusArgs, withCb ? &relayCb : NULL);

    if (NULL == handle) {
        (void)Notify_unregisterEvent(static_cast<UInt16>(procId), kLineId, ntyNo, ntyCbGeneric,
                                     reinterpret_cast<UArg>(taskObj));
        ch->ioReqCbAddr = 0U;
        deallocTandrlNtyNumber(procId, ntyNo);
    } else {
        if (withCb) {
            ioReqCb->trlxHandle = handle;
            errCb->trlxHandle = handle;
        }
        Tarnos_SemLock lock(gPSrvGuardNtyNo4AllCores);
        ch->handle = handle;
        ch->state = JORV_PSRV_CHAN_OPEN;
    }
    blk->trlxHandle = handle;
}

void psControlRecord(JORV_PSrvCommandStruc *rec)
{
    if (JORV_TRLX_CMDTYPE_SIMPLEX != rec->cmdType) {
        rec->returnValue = TRLX_EUNSUPPORTED_CMD;
        return;
    }
    Ptr arg = rec->simplexCmdArg;
    if (NULL == arg) {
        rec->returnValue = TRLX_EBADARGS;
        return;
    }
    /* Looked up once: the block's size is known only from its code. */
    const UInt32 span = Jorv_hostMemSpan(Jorv_ptrToAddr(arg));
    if (span < sizeof(JORV_PSrvTrlxCmdOverlay_t)) {
        PS_PRINT("PS : EBADARGS: argument block 0x%08x is not in shared memory\n", addrOf(arg));
        rec->returnValue = TRLX_EBADARGS;
        return;
    }
    JORV_PSrvTrlxCmdOverlay_t *ov = static_cast<JORV_PSrvTrlxCmdOverlay_t *>(arg);
    const UInt32 code = ov->command & JORV_PSRV_CMD_CODE_MASK;
    const Bool isCtrlCode = (JORV_TRLX_INIT == code) || (JORV_TRLX_DE_INIT == code) || (JORV_TRLX_CREATE == code) ||
                            (JORV_TRLX_GET_FIRMWARE_VERSION == code);
    if (!isCtrlCode) {
        return; /* not a control-event command: nothing is done or written */
    }
    if (span < blockSizeOf(code)) {
        PS_PRINT("PS : EBADARGS: argument block 0x%08x is not in shared memory\n", addrOf(arg));
        rec->returnValue = TRLX_EBADARGS;
        return;
    }

    switch (code) {
    case JORV_TRLX_INIT:
        static_cast<JORV_PSrvTrlxInitParams *>(arg)->returnValue = TRLX_init(NULL);
        break;
    case JORV_TRLX_DE_INIT:
        static_cast<JORV_PSrvTrlxDeInitParams *>(arg)->returnValue = TRLX_deInit();
        break;
    case JORV_TRLX_GET_FIRMWARE_VERSION: {
        JORV_PSrvGetStatusVerCmdParams *v = static_cast<JORV_PSrvGetStatusVerCmdParams *>(arg);
        v->version = gTdmVersionNumber;
        v->returnValue = TRLX_SOK;
        break;
    }
    default: /* JORV_TRLX_CREATE */
        psCreate(static_cast<JORV_PSrvTrlxCreateParams *>(arg), rec->tandrlProcId);
        break;
    }
}

void psCtrlTask(UArg arg0, UArg arg1)
{
    (void)arg1;
    JORV_PSrvTaskObject_t *obj = reinterpret_cast<JORV_PSrvTaskObject_t *>(arg0);
    JORV_assert(obj != NULL); /* taskArgs != NULL */
    if (NULL == obj) {
        return;
    }
    noteTaskStart(obj);
    for (;;) {
        psControlRecord(static_cast<JORV_PSrvCommandStruc *>(nextEntry(obj, FALSE, TRUE)));
    }
}

/* ------------------------------------------------------------------ */
/* Generic tasks                                                       */
/* ------------------------------------------------------------------ */

void psDelete(JORV_PSrvTrlxDeleteParams *blk)
{
    TRLX_Handle handle = blk->trlxHandle;
    Ptr deleteArgs = blk->deleteArgs;
    if (!Jorv_hostOptPtrIsValid(deleteArgs, sizeof(UInt32))) {
        PS_PRINT("PS : EBADARGS: delete argument record 0x%08x is not in shared memory\n", addrOf(deleteArgs));
        blk->returnValue = TRLX_EBADARGS;
        return;
    }

    /* The channel's number is found by its handle, so a delete sent on the
     * wrong event cannot free another channel's number. */
    Bool closing = FALSE;
    JORV_PSrvChannelObj_t *ch = claimChannel(handle, &closing);
    if (closing) {
        PS_PRINT("PS : EBADARGS: handle 0x%08x is being deleted\n", addrOf(handle));
        blk->returnValue = TRLX_EBADARGS;
        return;
    }
    Int32 status = TRLX_delete(handle, deleteArgs);
    if ((NULL != ch) && (TRLX_SOK != status)) {
        /* Refused by the driver: the channel is still open in the driver
         * manager and its completions still come, so its number, its event
         * and its callback record stay. */
        reopenChannel(ch);
    } else if (NULL != ch) {
        /* The channel is gone: the number goes back with it. */
        if (0 == Notify_unregisterEvent(static_cast<UInt16>(ch->procId), kLineId, ch->ntyNo, ntyCbGeneric,
                                        reinterpret_cast<UArg>(ch->taskObj))) {
            deallocTandrlNtyNumber(ch->procId, ch->ntyNo);
        } else {
            PS_PRINT("PS : Error - Could not unregister event %u\n", static_cast<unsigned>(ch->ntyNo));
            status = TRLX_EFAIL;
        }
    }
    blk->returnValue = status;
}

/* Runs one channel-event block; FALSE when the block's own address was
 * refused (nothing could be written into it). */
Bool psCallTrlxApi(Ptr block, JORV_PSrvTaskObject_t *obj, UInt32 procId, UInt32 ntyNo)
{
    (void)obj;
    (void)procId;
    (void)ntyNo;
    if (NULL == block) {
        return TRUE;
    }
    /* Looked up once: the block's size is known only from its code. */
    const UInt32 span = Jorv_hostMemSpan(Jorv_ptrToAddr(block));
    if (span < sizeof(JORV_PSrvTrlxCmdOverlay_t)) {
        PS_PRINT("PS : EBADARGS: argument block 0x%08x is not in shared memory\n", addrOf(block));
        return FALSE;
    }
    JORV_PSrvTrlxCmdOverlay_t *ov = static_cast<JORV_PSrvTrlxCmdOverlay_t *>(block);
    const UInt32 code = ov->command & JORV_PSRV_CMD_CODE_MASK;
    if ((code < JORV_TRLX_DELETE) || (code > JORV_TRLX_GET_PROCESSED_FRAMES)) {
        ov->returnValue = TRLX_EUNSUPPORTED_CMD;
        return TRUE;
    }
    if (span < blockSizeOf(code)) {
        PS_PRINT("PS : EBADARGS: argument block 0x%08x is not in shared memory\n", addrOf(block));
        ov->returnValue = TRLX_EBADARGS;
        return TRUE;
    }

    switch (code) {
    case JORV_TRLX_DELETE:
        psDelete(static_cast<JORV_PSrvTrlxDeleteParams *>(block));
        break;
    case JORV_TRLX_CONTROL: {
        JORV_PSrvTrlxControlParams *b = static_cast<JORV_PSrvTrlxControlParams *>(block);
        /* Read once: the code checked is the code the driver gets. */
        const UInt32 cmd = b->cmd;
        Ptr cmdArgs = b->cmdArgs;
        Ptr cmdStatusArgs = b->cmdStatusArgs;
        UInt32 argsSize = 0U;
        UInt32 statusSize = 0U;
        controlRecordSizes(cmd, &argsSize, &statusSize);
        if (((0U != argsSize) && !Jorv_hostOptPtrIsValid(cmdArgs, argsSize)) ||
            !Jorv_hostOptPtrIsValid(cmdStatusArgs, statusSize)) {
            PS_PRINT("PS : EBADARGS: control records 0x%08x / 0x%08x are not in shared memory\n", addrOf(cmdArgs),
                     addrOf(cmdStatusArgs));
            b->returnValue = TRLX_EBADARGS;
            break;
        }
        b->returnValue = TRLX_control(b->trlxHandle, cmd, cmdArgs, cmdStatusArgs);
        break;
    }
    case JORV_TRLX_QUEUE:
    case JORV_TRLX_DEQUEUE: {
        /* The queue and dequeue blocks share their first six words. */
        JORV_PSrvTrlxDequeueParams *b = static_cast<JORV_PSrvTrlxDequeueParams *>(block);
        TRLX_FrameList *frameList = b->frameList;
        if (!Jorv_hostOptPtrIsValid(frameList, sizeof(TRLX_FrameList))) {
            PS_PRINT("PS : EBADARGS: frame list 0x%08x is not in shared memory\n", addrOf(frameList));
            b->returnValue = TRLX_EBADARGS;
            break;
        }
        b->returnValue = (JORV_TRLX_QUEUE == code) ? TRLX_queue(b->trlxHandle, frameList, b->streamId)
                                                   : TRLX_dequeue(b->trlxHandle, frameList, b->streamId, b->timeout);
        break;
    }
    default: { /* JORV_TRLX_PROCESS_FRAMES, JORV_TRLX_GET_PROCESSED_FRAMES */
        JORV_PSrvTrlxGetProcessedFramesParams *b = static_cast<JORV_PSrvTrlxGetProcessedFramesParams *>(block);
        TRLX_ProcessList *processList = b->processList;
        if (!Jorv_hostOptPtrIsValid(processList, sizeof(TRLX_ProcessList))) {
            PS_PRINT("PS : EBADARGS: process list 0x%08x is not in shared memory\n", addrOf(processList));
            b->returnValue = TRLX_EBADARGS;
            break;
        }
        b->returnValue = (JORV_TRLX_PROCESS_FRAMES == code)
                             ? TRLX_processFrames(b->trlxHandle, processList)
                             : TRLX_getProcessedFrames(b->trlxHandle, processList, b->timeout);
        break;
    }
    }
    return TRUE;
}

void psGenericRecord(JORV_PSrvCommandStruc *rec, JORV_PSrvTaskObject_t *obj)
{
    const UInt32 cmdType = rec->cmdType;
    const UInt32 procId = rec->tandrlProcId;
    const UInt32 ntyNo = rec->tandrlNtyNo;
    if (JORV_TRLX_CMDTYPE_SIMPLEX == cmdType) {
        if (!psCallTrlxApi(rec->simplexCmdArg, obj, procId, ntyNo)) {
            rec->returnValue = TRLX_EBADARGS;
        }
        return;
    }
    if (JORV_TRLX_CMDTYPE_COMPOSITE != cmdType) {
        return;
    }
    Ptr *arr = rec->compositeCmdArgs;
    if (NULL == arr) {
        return;
    }
    /* Blocks 0 .. noOfCommands inclusive; the count is bounded and the
     * whole array must be shared memory before any block runs. */
    const UInt32 noOfCommands = rec->noOfCommands;
    if (noOfCommands >= JORV_PSRV_MAX_COMPOSITE_ENTRIES) {
        PS_PRINT("PS : EBADARGS: composite record of %u blocks, at most %u\n",
                 static_cast<unsigned>(noOfCommands), static_cast<unsigned>(JORV_PSRV_MAX_COMPOSITE_ENTRIES - 1U));
        rec->returnValue = TRLX_EBADARGS;
        return;
    }
    const UInt32 entries = noOfCommands + 1U;
    if (!hostOk(arr, entries * static_cast<UInt32>(sizeof(Ptr)))) {
        PS_PRINT("PS : EBADARGS: composite array 0x%08x of %u entries is not in shared memory\n", addrOf(arr),
                 static_cast<unsigned>(entries));
        rec->returnValue = TRLX_EBADARGS;
        return;
    }
    const UInt32 yieldAfter = rec->yieldAfterNCmds; /* read once: it divides below */
    const UInt32 yieldN = (0U == yieldAfter) ? kNoYield : yieldAfter;
    Bool allAccepted = TRUE;
    for (UInt32 i = 0U; i < entries; i++) {
        allAccepted = psCallTrlxApi(arr[i], obj, procId, ntyNo) && allAccepted;
        if (0U == (i % yieldN)) {
            Task_yield();
        }
    }
    if (!allAccepted) {
        rec->returnValue = TRLX_EBADARGS; /* a block could not be answered in itself */
    }
}

void psGenericTask(UArg arg0, UArg arg1)
{
    (void)arg1;
    JORV_PSrvTaskObject_t *obj = reinterpret_cast<JORV_PSrvTaskObject_t *>(arg0);
    JORV_assert(obj != NULL); /* taskArgs != NULL */
    if (NULL == obj) {
        return;
    }
    noteTaskStart(obj);
    for (;;) {
        psGenericRecord(static_cast<JORV_PSrvCommandStruc *>(nextEntry(obj, FALSE, FALSE)), obj);
    }
}

/* ------------------------------------------------------------------ */
/* Completions                                                         */
/* ------------------------------------------------------------------ */

Int32 completionCb(TRLX_Handle handle, Ptr appData, Ptr reserved)
{
    (void)handle;
    (void)reserved;
    JORV_PSrvChannelObj_t *ch = static_cast<JORV_PSrvChannelObj_t *>(appData);
    Bool queued = FALSE;
    if (NULL != ch) {
        /* Queued and counted in one step: the relay task may take the entry
         * as soon as it is in the queue. */
        Tarnos_MaskLock mask;
        queued = (0 == JorvUtils_quePut(gPSrvNtfyClientTaskObj.cmdQHndl, ch, JORVUTILS_QUE_NO_WAIT)) ? TRUE : FALSE;
        if (queued) {
            ch->relayQueued++;
        }
    }
    if (queued) {
        Semaphore_post(gPSrvNtfyClientTaskObj.tSem);
    } else {
        const UInt32 lost = gPSrvLostCompletions + 1U;
        gPSrvLostCompletions = lost;
        PS_PRINT("PS : Error - completion queue full, completion on event %u lost (%u lost)\n",
                 (NULL != ch) ? static_cast<unsigned>(ch->ntyNo) : 0U, static_cast<unsigned>(lost));
    }
    return 0;
}

Int32 errorCb(TRLX_Handle handle, Ptr errList, Ptr appData, Ptr reserved)
{
    /* Driver errors end here: the host is not told. */
    (void)handle;
    (void)errList;
    (void)appData;
    (void)reserved;
    return 0;
}

/* An entry leaves the relay: it no longer counts as its channel's. Under
 * the interrupt mask. */
void takeRelayEntry(JORV_PSrvChannelObj_t *ch, Bool stale)
{
    if (0U != ch->relayQueued) {
        ch->relayQueued--;
    }
    if (stale && (0U != ch->relayStale)) {
        ch->relayStale--;
    }
}

/* Sends one completion. The entry counts as its channel's until it is sent
 * or dropped, so that a delete while the relay waits for the host's clear
 * marks it stale too; and whether it is stale is decided again after every
 * wait, in one step with a send that does not wait. So a deleted channel's
 * completion is never sent, neither on its number's next channel nor after
 * the number went back to the pool. The route is the firmware's copy made
 * at create, not the host's record, which the host may have rewritten. */
void relayCompletion(JORV_PSrvChannelObj_t *ch)
{
    const UInt32 procId = ch->procId;
    const UInt32 ntyNo = ch->ntyNo;
    for (;;) {
        Bool stale;
        UInt32 payload;
        {
            Tarnos_MaskLock mask;
            stale = (0U != ch->relayStale) ? TRUE : FALSE;
            payload = ch->ioReqCbAddr;
            if (stale || (0U == payload)) {
                takeRelayEntry(ch, stale);
            }
        }
        if (stale) {
            PS_PRINT("PS : completion of a deleted channel on event %u dropped\n", static_cast<unsigned>(ntyNo));
            return;
        }
        if (0U == payload) {
            PS_PRINT("PS : Error - completion on event %u without a callback record, dropped\n",
                     static_cast<unsigned>(ntyNo));
            return;
        }
        /* Only a delete can make the entry stale, and no delete runs between
         * the check and a send that does not wait (the relay outranks the
         * tasks that delete). */
        Int32 st = Notify_sendEvent(static_cast<UInt16>(procId), kLineId, ntyNo, payload, FALSE);
        if (Notify_E_FAIL == st) {
            /* The host has not taken the number's previous event: wait for
             * it, then decide again. */
            st = Notify_waitClear(static_cast<UInt16>(procId), kLineId, ntyNo);
            if (st >= 0) {
                continue;
            }
        }
        {
            Tarnos_MaskLock mask;
            takeRelayEntry(ch, FALSE);
        }
        if (st < 0) {
            PS_PRINT("PS : Error - completion notify to core %u event %u failed (%d)\n", static_cast<unsigned>(procId),
                     static_cast<unsigned>(ntyNo), static_cast<int>(st));
        }
        return;
    }
}

void psNtfyClientTask(UArg arg0, UArg arg1)
{
    (void)arg1;
    JORV_PSrvTaskObject_t *obj = reinterpret_cast<JORV_PSrvTaskObject_t *>(arg0);
    JORV_assert(obj != NULL); /* taskArgs != NULL */
    if (NULL == obj) {
        return;
    }
    noteTaskStart(obj);
    for (;;) {
        relayCompletion(static_cast<JORV_PSrvChannelObj_t *>(nextEntry(obj, TRUE, FALSE)));
    }
}

/* ------------------------------------------------------------------ */
/* Set-up                                                              */
/* ------------------------------------------------------------------ */

Int32 validate(const JORV_PSrvInitParams *p)
{
    if ((p->tandrlNoOfCores < 1U) || (p->tandrlNoOfCores >= JORV_PSRV_MAX_NO_OF_CORES)) {
        PS_PRINT("PS : Error -Incorrect number of cores\n");
        return TRLX_EBADARGS;
    }
    for (UInt32 i = 0U; i < p->tandrlNoOfCores; i++) {
        const UInt32 n = p->tandrlNoOfNtyEvt[i];
        if ((n < 1U) || (n >= JORV_PSRV_MAX_NO_NOTIFY)) {
            PS_PRINT("PS : Error - No of notify event \n");
            PS_PRINT("PS : should be between 1 and \n");
            PS_PRINT("PS : JORV_PSRV_MAX_NO_NOTIFY \n");
            PS_PRINT("PS : for core %d\n", static_cast<int>(i));
            return TRLX_EBADARGS;
        }
        for (UInt32 j = 0U; j < n; j++) {
            if (p->tandrlNtyEvtNo[i][j] == p->resTandrlNtyNo[i]) {
                PS_PRINT("PS : Error - Reserved event \n");
                PS_PRINT("PS : given as an event to be\n");
                PS_PRINT("PS : allocated for client \n");
                PS_PRINT("PS : from core %d\n", static_cast<int>(i));
                return TRLX_EBADARGS;
            }
        }
    }
    for (UInt32 k = 0U; k < JORV_PSRV_NUM_CMD_TASKS; k++) {
        if (p->taskPriority[k] >= p->completionCbTaskPri) {
            PS_PRINT("PS : Error - Completion Tasks \n");
            PS_PRINT("priority is <= one/more of task\n");
            PS_PRINT("that process TLRV commands\n");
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
        PS_PRINT("PS : Error - Could not acquire\n");
        PS_PRINT("PS : counting semaphore\n");
        return NULL;
    }
    for (UInt32 i = 0U; i < n; i++) {
        if (!Semaphore_pend(sem, kSemDrainTimeout)) {
            PS_PRINT("PS : Error - Could not take\n");
            PS_PRINT("semaphore for handle %d\n", static_cast<int>(Jorv_ptrToAddr(sem)));
            break;
        }
    }
    return sem;
}

const Char *const kTaskNames[JORV_PSRV_NUM_TASKS] = {"psCtrlTask",     "psGenericTask1", "psGenericTask2",
                                                      "psGenericTask3", "psGenericTask4", "psNtfyClientTask"};

Int32 createServerTask(JORV_PSrvTaskObject_t *obj, UInt32 instance, UInt32 depth, Ptr *qSpace, Task_FuncPtr body,
                       UInt32 priority, UInt8 *stack)
{
    obj->tSem = createDrainedSem(depth);
    if (NULL == obj->tSem) {
        return TRLX_EALLOC;
    }
    if (0 != JorvUtils_queCreate(&obj->spaceHolder4QHnld, depth, qSpace, 0U)) {
        if (JORV_PSRV_RELAY_TASK_INSTANCE == instance) {
            PS_PRINT("PS : Error - Could not create Q for \n");
            PS_PRINT("Completion task\n");
        } else {
            PS_PRINT("PS : Error - Create Q for %d\n", static_cast<int>(instance));
        }
        return TRLX_EALLOC;
    }
    obj->cmdQHndl = &obj->spaceHolder4QHnld;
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
            PS_PRINT("PS : Error -Create Task for completion task\n");
        } else {
            PS_PRINT("PS : Error -Create Task for %d\n", static_cast<int>(instance));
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
    return createServerTask(&gPSrvNtfyClientTaskObj, JORV_PSRV_RELAY_TASK_INSTANCE, JORV_PSRV_CB_Q_DEPTH,
                            gPSrvNtfyClientQSpace, psNtfyClientTask, priority, gPSrvNtfyClientTaskStackSpace);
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
        if (Notify_registerEvent(procId, kLineId, event, ntyCbCtrl, reinterpret_cast<UArg>(&gPSrvTaskObjInstances[0])) <
            0) {
            PS_PRINT("PS : Error - Could not attach\n");
            PS_PRINT("PS : handler event %d for core %d\n", static_cast<int>(event), static_cast<int>(i));
            PS_PRINT("PS : Error - Could not register a cb\n");
            PS_PRINT("PS : rsvd event no for core %d\n", static_cast<int>(i));
            for (UInt32 k = i; k > 0U; k--) {
                (void)Notify_unregisterEvent(gPSrvCtrlProcId[k - 1U], kLineId, gPSrvCtrlEvent[k - 1U], ntyCbCtrl,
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
        PS_PRINT("PS : EBADARGS: NULL set-up record\n");
        return TRLX_EBADARGS;
    }
    const Int32 valid = validate(initParams);
    if (1U == state) {
        PS_PRINT("PS :Error - PS is already initialized\n");
        return valid;
    }
    if (TRLX_SOK != valid) {
        return valid;
    }

    memset(gPSrvQSpace, 0, sizeof(gPSrvQSpace));
    memset(gPSrvNtfyClientQSpace, 0, sizeof(gPSrvNtfyClientQSpace));
    memset(gPSrvTaskObjInstances, 0, sizeof(gPSrvTaskObjInstances));
    memset(&gPSrvNtfyClientTaskObj, 0, sizeof(gPSrvNtfyClientTaskObj));
    memset(gPSrvNtyNo4AllCores, 0xFF, sizeof(gPSrvNtyNo4AllCores));
    memset(gPSrvChannelObjs, 0, sizeof(gPSrvChannelObjs));
    memset(gPSrvTaskStartOrder, 0, sizeof(gPSrvTaskStartOrder));
    gPSrvTaskStartCount = 0U;
    gPSrvLostCompletions = 0U;

    Int32 status = TRLX_SOK;
    for (UInt32 k = 0U; (k < JORV_PSRV_NUM_CMD_TASKS) && (TRLX_SOK == status); k++) {
        status = createServerTask(&gPSrvTaskObjInstances[k], k, JORV_PSRV_CMD_Q_DEPTH, gPSrvQSpace[k],
                                  (0U == k) ? psCtrlTask : psGenericTask, initParams->taskPriority[k],
                                  gPSrvTskStackSpace[k]);
    }

    gPSrvGuardNtyNo4AllCores = Semaphore_create(1, NULL);
    if (NULL == gPSrvGuardNtyNo4AllCores) {
        PS_PRINT("PS : Error -Could not acquire sem\n");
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
