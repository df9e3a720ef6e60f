/*
 * Host command protocol and the proxy server that serves it.
 *
 * The host drives the firmware's drivers remotely: it writes a command record
 * (JORV_PSrvCommandStruc) and its argument blocks into memory both
 * processors address and sends the record's address as the payload of a
 * notify event on line 0:
 *  - the control event (9 in this build) for init, de-init, create and the
 *    version query; these always run on the control task and accept simplex
 *    records only;
 *  - a channel event (one of 10..25, handed out at create) for the channel's
 *    other commands; they run on the generic task chosen at create.
 * Every block receives its call's status in its own returnValue as the last
 * write for that block (a create block receives trlxHandle instead). The
 * firmware sends nothing when a command ends: a host detects the end by
 * presetting returnValue (trlxHandle) to a value no call returns and waiting
 * for it to change.
 *
 * Completions travel the other way: the firmware sends a notify event on the
 * channel's own event number whose payload is the address of the channel's
 * JORV_PSrvCallback record (ioReqCb). The next completion of that channel
 * waits until the host has cleared the previous event; completions of other
 * channels do not wait for it. Up to JORV_PSRV_CB_Q_DEPTH completions of one
 * channel wait so; a further one is dropped and counted (a "completion queue
 * full" line), and no other channel's completion is affected. Completions
 * still waiting in the firmware when their channel is deleted are dropped
 * (never sent on the number's next channel). Driver errors are not reported
 * to the host.
 *
 * Composite records: the task runs the blocks at indices 0 through
 * noOfCommands INCLUSIVE (noOfCommands + 1 entries), skipping NULL entries,
 * and yields after every block whose index is a multiple of yieldAfterNCmds
 * (0 = only after block 0). The host passes the number of blocks in
 * noOfCommands and ends the array with a NULL entry. The whole array
 * (noOfCommands + 1 entries, at most JORV_PSRV_MAX_COMPOSITE_ENTRIES) must
 * lie in shared memory; a larger or misplaced array is refused with
 * TRLX_EBADARGS in the record's returnValue before any block runs.
 *
 * Addresses from the host (records, blocks, the composite array, callback
 * records, argument records) must be non-NULL where required, 4-byte aligned
 * and inside memory shared with the host; anything else is refused with
 * TRLX_EBADARGS and a "PS : EBADARGS: ..." message, never followed.
 *
 * The firmware reads each host record once: the command record when it
 * arrives (a record rewritten while it waits in a queue is run as it was
 * then), a block when its task runs it, each composite entry when its turn
 * comes. Create, control and delete argument and status records are copied
 * into firmware memory, as big as the driver's family declares them (one
 * word for records no family declares, see jorv_proxyServerFamilies.h); the
 * driver sees only the copies, and after the call a copy the driver changed
 * is written back whole: the status record, and the argument record of a
 * command that answers in it. A record the driver did not change is not
 * written. A cmdArgs that carries a value is passed on as it is; frame and
 * process lists are passed on as the host's addresses after the check.
 *
 * All records: little-endian 32-bit words; pointers are 32-bit addresses that
 * mean the same memory on both processors.
 */
#ifndef JORV_PROXYSERVER_H
#define JORV_PROXYSERVER_H

#include <stddef.h>

#include "trlx.h"

/* ------------------------------------------------------------------------ */
/* Limits and events                                                        */
/* ------------------------------------------------------------------------ */

#define JORV_PSRV_MAX_NO_OF_CORES (12U) /* host-processor slots (1..11 usable) */
#define JORV_PSRV_MAX_NO_NOTIFY (32U)   /* channel events per host processor (1..31 usable) */
#define JORV_PSRV_NUM_CMD_TASKS (5U)    /* control task + four generic tasks */
#define JORV_PSRV_CMD_Q_DEPTH (10U)     /* records waiting per command task */
#define JORV_PSRV_CB_Q_DEPTH (50U)      /* completions of one channel waiting for the relay task */
#define JORV_PSRV_MAX_COMPOSITE_ENTRIES (1024U) /* array entries of one composite record */
#define JORV_PSRV_TASK_STACK_SIZE (0x14336U) /* 82,742 bytes per server task */

/* Events of this build (filled in by the start-up task). */
#define JORV_PSRV_CTRL_EVENT (9U)
#define JORV_PSRV_FIRST_CHANNEL_EVENT (10U)
#define JORV_PSRV_NUM_CHANNEL_EVENTS (16U)

/* The firmware version number answered by JORV_TRLX_GET_FIRMWARE_VERSION. */
#define JORV_PSRV_FIRMWARE_VERSION TRLX_VERSION_NUMBER

/* ------------------------------------------------------------------------ */
/* Enumerations                                                             */
/* ------------------------------------------------------------------------ */

typedef enum : UInt32 {
    JORV_TRLX_CMDTYPE_SIMPLEX = 1,   /* one argument block */
    JORV_TRLX_CMDTYPE_COMPOSITE = 2, /* an array of argument blocks */
    JORV_TRLX_CMDTYPEMAX = 3         /* bound of the enumeration, not a type */
} JORV_PSrvCommandType;

/* Command code: the least significant byte of a block's first word. */
typedef enum : UInt32 {
    JORV_TRLX_INIT = 1,                 /* control event */
    JORV_TRLX_DE_INIT = 2,              /* control event */
    JORV_TRLX_CREATE = 3,               /* control event */
    JORV_TRLX_DELETE = 4,               /* channel event */
    JORV_TRLX_CONTROL = 5,              /* channel event */
    JORV_TRLX_QUEUE = 6,                /* channel event */
    JORV_TRLX_DEQUEUE = 7,              /* channel event */
    JORV_TRLX_PROCESS_FRAMES = 8,       /* channel event */
    JORV_TRLX_GET_PROCESSED_FRAMES = 9, /* channel event */
    JORV_TRLX_GET_FIRMWARE_VERSION = 10 /* control event */
} JORV_PSrvCommands;

#define JORV_PSRV_CMD_CODE_MASK (0xFFU)

typedef enum : UInt32 {
    JORV_TRLX_TASK_TYPE_LOWER_GUARD = 0,
    JORV_TRLX_TASK_TYPE_1 = 1,
    JORV_TRLX_TASK_TYPE_2 = 2,
    JORV_TRLX_TASK_TYPE_3 = 3,
    JORV_TRLX_TASK_TYPE_4 = 4,
    JORV_TRLX_TASK_TYPE_UPPER_GUARD = 5
} JORV_PSrvHostTaskType;

typedef enum : UInt32 {
    JORV_TRLX_IO_CALLBACK = 1,
    JORV_TRLX_ERR_CALLBACK = 2
} JORV_PSrvCallbackType;

/* ------------------------------------------------------------------------ */
/* Command record and argument blocks                                       */
/* ------------------------------------------------------------------------ */

/* The command record (36 bytes). */
typedef struct {
    UInt32 cmdType;         /* host: JORV_PSrvCommandType */
    UInt32 yieldAfterNCmds; /* host, composite: yield after each block index multiple of this (0: block 0 only) */
    UInt32 tandrlProcId;    /* firmware, on arrival: the sender's processor id */
    UInt32 tandrlNtyNo;     /* firmware, on arrival on a channel event: that event number */
    UInt32 reserved;
    Int32 returnValue;      /* firmware: record-level failure only (-12 queue full, -9, -2) */
    UInt32 noOfCommands;    /* host, composite: blocks 0..noOfCommands inclusive are run */
    Ptr simplexCmdArg;      /* host, simplex: the argument block */
    Ptr *compositeCmdArgs;  /* host, composite: array of block addresses, NULL entries skipped */
} JORV_PSrvCommandStruc;

/* The first three words of every block. */
typedef struct {
    UInt32 command;    /* JORV_PSrvCommands in the low byte; upper bytes ignored */
    UInt32 reserved;
    Int32 returnValue; /* the call's status (a create block: hostTaskInstance) */
} JORV_PSrvTrlxCmdOverlay_t;

typedef struct {
    UInt32 command;
    UInt32 reserved;
    Int32 returnValue; /* TRLX_init's status */
    Ptr args;          /* not used */
} JORV_PSrvTrlxInitParams;

typedef struct {
    UInt32 command;
    UInt32 reserved;
    Int32 returnValue; /* TRLX_deInit's status */
    Ptr args;          /* not used */
} JORV_PSrvTrlxDeInitParams;

/* Create block (48 bytes; no returnValue). */
typedef struct {
    UInt32 command;
    UInt32 reserved;
    UInt32 hostTaskInstance;      /* JORV_PSrvHostTaskType 1..4: the task that runs the channel */
    UInt32 tandrlNtyNo;           /* firmware: the channel's event number, written before the driver's create */
    TRLX_Handle trlxHandle;       /* firmware: the handle, NULL on failure; the LAST field written */
    UInt32 drvId;
    UInt32 instanceId;
    Ptr createArgs;
    Ptr createStatusArgs;         /* first word: the create status (Int32) */
    TRLX_CbParams *cbParams;      /* NULL: no completions; else ioReqCb and errCb are required */
    Ptr ioReqCb;                  /* JORV_PSrvCallback filled by the firmware */
    Ptr errCb;                    /* JORV_PSrvErrorCallback filled by the firmware */
} JORV_PSrvTrlxCreateParams;

typedef struct {
    UInt32 command;
    UInt32 reserved;
    Int32 returnValue;
    TRLX_Handle trlxHandle;
    Ptr deleteArgs;
} JORV_PSrvTrlxDeleteParams;

typedef struct {
    UInt32 command;
    UInt32 reserved;
    Int32 returnValue;
    TRLX_Handle trlxHandle;
    UInt32 cmd;
    Ptr cmdArgs;
    Ptr cmdStatusArgs;
} JORV_PSrvTrlxControlParams;

typedef struct {
    UInt32 command;
    UInt32 reserved;
    Int32 returnValue;
    TRLX_Handle trlxHandle;
    TRLX_FrameList *frameList;
    UInt32 streamId;
} JORV_PSrvTrlxQueueParams;

typedef struct {
    UInt32 command;
    UInt32 reserved;
    Int32 returnValue;
    TRLX_Handle trlxHandle;
    TRLX_FrameList *frameList;
    UInt32 streamId;
    UInt32 timeout;
} JORV_PSrvTrlxDequeueParams;

typedef struct {
    UInt32 command;
    UInt32 reserved;
    Int32 returnValue;
    TRLX_Handle trlxHandle;
    TRLX_ProcessList *processList;
} JORV_PSrvTrlxProcessFramesParams;

typedef struct {
    UInt32 command;
    UInt32 reserved;
    Int32 returnValue;
    TRLX_Handle trlxHandle;
    TRLX_ProcessList *processList;
    UInt32 timeout;
} JORV_PSrvTrlxGetProcessedFramesParams;

typedef struct {
    UInt32 command;
    UInt32 reserved;
    Int32 returnValue; /* 0 */
    UInt32 status;     /* not written */
    UInt32 version;    /* JORV_PSRV_FIRMWARE_VERSION */
} JORV_PSrvGetStatusVerCmdParams;

/* Completion record (32 bytes), owned by the host, filled at create. */
typedef struct {
    UInt32 cbType;           /* JORV_TRLX_IO_CALLBACK */
    UInt32 tandrlNtyNo;      /* the channel event number */
    UInt32 tandrlProcId;     /* the host processor id */
    Int32 callbackRtnValue;  /* not written */
    TRLX_Handle trlxHandle;  /* written after a successful create */
    Ptr appCallBack;         /* the host's cbFxn, kept for the host (never called) */
    Ptr appData;             /* the host's appData */
    UInt32 reserved;
} JORV_PSrvCallback;

/* Error record (32 bytes): filled at create, never sent. */
typedef struct {
    UInt32 cbType;           /* JORV_TRLX_ERR_CALLBACK */
    UInt32 tandrlNtyNo;
    UInt32 tandrlProcId;
    Int32 callbackRtnValue;
    TRLX_Handle trlxHandle;
    Ptr appCallBack;         /* the host's errCbFxn (never called) */
    Ptr errList;             /* the host's errList */
    UInt32 reserved;
} JORV_PSrvErrorCallback;

#define JORV_PSRV_CHECK_FIELD(type, field, off) \
    static_assert(offsetof(type, field) == (off), #type "." #field " offset")

static_assert(sizeof(JORV_PSrvCommandStruc) == 36, "JORV_PSrvCommandStruc size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvCommandStruc, cmdType, 0);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCommandStruc, yieldAfterNCmds, 4);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCommandStruc, tandrlProcId, 8);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCommandStruc, tandrlNtyNo, 12);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCommandStruc, reserved, 16);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCommandStruc, returnValue, 20);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCommandStruc, noOfCommands, 24);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCommandStruc, simplexCmdArg, 28);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCommandStruc, compositeCmdArgs, 32);

static_assert(sizeof(JORV_PSrvTrlxCmdOverlay_t) == 12, "JORV_PSrvTrlxCmdOverlay_t size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCmdOverlay_t, reserved, 4);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCmdOverlay_t, returnValue, 8);

static_assert(sizeof(JORV_PSrvTrlxInitParams) == 16, "JORV_PSrvTrlxInitParams size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxInitParams, returnValue, 8);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxInitParams, args, 12);
static_assert(sizeof(JORV_PSrvTrlxDeInitParams) == 16, "JORV_PSrvTrlxDeInitParams size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxDeInitParams, returnValue, 8);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxDeInitParams, args, 12);

static_assert(sizeof(JORV_PSrvTrlxCreateParams) == 48, "JORV_PSrvTrlxCreateParams size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCreateParams, hostTaskInstance, 8);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCreateParams, tandrlNtyNo, 12);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCreateParams, trlxHandle, 16);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCreateParams, drvId, 20);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCreateParams, instanceId, 24);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCreateParams, createArgs, 28);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCreateParams, createStatusArgs, 32);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCreateParams, cbParams, 36);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCreateParams, ioReqCb, 40);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxCreateParams, errCb, 44);

static_assert(sizeof(JORV_PSrvTrlxDeleteParams) == 20, "JORV_PSrvTrlxDeleteParams size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxDeleteParams, returnValue, 8);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxDeleteParams, trlxHandle, 12);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxDeleteParams, deleteArgs, 16);

static_assert(sizeof(JORV_PSrvTrlxControlParams) == 28, "JORV_PSrvTrlxControlParams size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxControlParams, returnValue, 8);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxControlParams, trlxHandle, 12);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxControlParams, cmd, 16);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxControlParams, cmdArgs, 20);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxControlParams, cmdStatusArgs, 24);

static_assert(sizeof(JORV_PSrvTrlxQueueParams) == 24, "JORV_PSrvTrlxQueueParams size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxQueueParams, trlxHandle, 12);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxQueueParams, frameList, 16);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxQueueParams, streamId, 20);

static_assert(sizeof(JORV_PSrvTrlxDequeueParams) == 28, "JORV_PSrvTrlxDequeueParams size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxDequeueParams, trlxHandle, 12);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxDequeueParams, frameList, 16);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxDequeueParams, streamId, 20);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxDequeueParams, timeout, 24);

static_assert(sizeof(JORV_PSrvTrlxProcessFramesParams) == 20, "JORV_PSrvTrlxProcessFramesParams size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxProcessFramesParams, trlxHandle, 12);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxProcessFramesParams, processList, 16);

static_assert(sizeof(JORV_PSrvTrlxGetProcessedFramesParams) == 24, "JORV_PSrvTrlxGetProcessedFramesParams size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxGetProcessedFramesParams, trlxHandle, 12);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxGetProcessedFramesParams, processList, 16);
JORV_PSRV_CHECK_FIELD(JORV_PSrvTrlxGetProcessedFramesParams, timeout, 20);

static_assert(sizeof(JORV_PSrvGetStatusVerCmdParams) == 20, "JORV_PSrvGetStatusVerCmdParams size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvGetStatusVerCmdParams, returnValue, 8);
JORV_PSRV_CHECK_FIELD(JORV_PSrvGetStatusVerCmdParams, status, 12);
JORV_PSRV_CHECK_FIELD(JORV_PSrvGetStatusVerCmdParams, version, 16);

static_assert(sizeof(JORV_PSrvCallback) == 32, "JORV_PSrvCallback size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvCallback, tandrlNtyNo, 4);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCallback, tandrlProcId, 8);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCallback, callbackRtnValue, 12);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCallback, trlxHandle, 16);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCallback, appCallBack, 20);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCallback, appData, 24);
JORV_PSRV_CHECK_FIELD(JORV_PSrvCallback, reserved, 28);

static_assert(sizeof(JORV_PSrvErrorCallback) == 32, "JORV_PSrvErrorCallback size");
JORV_PSRV_CHECK_FIELD(JORV_PSrvErrorCallback, tandrlNtyNo, 4);
JORV_PSRV_CHECK_FIELD(JORV_PSrvErrorCallback, tandrlProcId, 8);
JORV_PSRV_CHECK_FIELD(JORV_PSrvErrorCallback, trlxHandle, 16);
JORV_PSRV_CHECK_FIELD(JORV_PSrvErrorCallback, appCallBack, 20);
JORV_PSRV_CHECK_FIELD(JORV_PSrvErrorCallback, errList, 24);

static_assert(sizeof(JORV_PSrvCommandType) == 4 && sizeof(JORV_PSrvCommands) == 4 &&
                  sizeof(JORV_PSrvHostTaskType) == 4 && sizeof(JORV_PSrvCallbackType) == 4,
              "protocol enumerations travel in 32-bit words");

/* ------------------------------------------------------------------------ */
/* Server set-up                                                            */
/* ------------------------------------------------------------------------ */

/* The set-up record, filled by the start-up task. */
typedef struct {
    UInt32 confIpcNtyDriver;                                            /* not used */
    UInt32 tandrlNoOfCores;                                             /* 1..11 */
    const Char *tandrlCoreNames[JORV_PSRV_MAX_NO_OF_CORES];             /* processor names */
    UInt32 tandrlNoOfNtyEvt[JORV_PSRV_MAX_NO_OF_CORES];                 /* 1..31 each */
    UInt32 tandrlNtyEvtNo[JORV_PSRV_MAX_NO_OF_CORES][JORV_PSRV_MAX_NO_NOTIFY]; /* channel events */
    UInt32 resTandrlNtyNo[JORV_PSRV_MAX_NO_OF_CORES];                   /* control event */
    UInt32 taskPriority[JORV_PSRV_NUM_CMD_TASKS];                       /* control, generic 1..4 */
    UInt32 completionCbTaskPri;                                         /* relay task; above all of taskPriority */
} JORV_PSrvInitParams;

/* Validates the set-up record and starts the server: 0, TRLX_EBADARGS for
 * an invalid record (nothing changed), TRLX_EALLOC when a kernel object,
 * queue or notify registration cannot be made (everything made is undone).
 * A second call after a successful one prints a message and changes nothing. */
Int32 JORV_PSrvInit(const JORV_PSrvInitParams *initParams);

#endif
