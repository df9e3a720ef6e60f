/*
 * Proxy server internals: the task objects, the channel event pools and the
 * per-channel bookkeeping. Only the server changes them; tests read them.
 */
#ifndef JORV_PROXYSERVERPRIV_H
#define JORV_PROXYSERVERPRIV_H

#include "common/src/jorv_utilsQue.h"
#include "proxyServer/src/jorv_proxyServer.h"
#include "tarnos/tarnos.h"

/* taskInstance of the relay task. */
#define JORV_PSRV_RELAY_TASK_INSTANCE (5U)
#define JORV_PSRV_NUM_TASKS (JORV_PSRV_NUM_CMD_TASKS + 1U)

/* One task of the server. */
typedef struct {
    JorvUtils_QueHandle spaceHolder4QHnld; /* the task's bounded queue */
    JorvUtils_QueHandle *cmdQHndl;         /* -> spaceHolder4QHnld once created */
    Semaphore_Handle tSem;                 /* counts queued entries */
    Task_Handle taskOwnHndl;
    UInt8 taskInstance;                    /* 0 control, 1..4 generic, 5 relay */
} JORV_PSrvTaskObject_t;

/* Channel event number states. */
#define JORV_PSRV_NTY_FREE (2U)
#define JORV_PSRV_NTY_TAKEN (1U)
#define JORV_PSRV_NTY_UNCONFIGURED (0xFFFFFFFFU)

typedef struct {
    UInt32 status;    /* JORV_PSRV_NTY_FREE / _TAKEN / _UNCONFIGURED */
    UInt32 ntyNumber; /* the event number */
} JORV_PSrvNtyNumObject_t;

typedef struct {
    JORV_PSrvNtyNumObject_t ntyNoInst[JORV_PSRV_MAX_NO_NOTIFY];
    UInt32 ntyNumCountMax;   /* configured entries */
    UInt32 determinedProcId; /* all ones: serves no processor */
} JORV_PSrvNtyNumsPerProcInst_t;

/* What the server keeps per channel event number while a channel uses it
 * (beside the pool entry): the firmware's own copy of everything the relay
 * and the delete need, so neither trusts words the host can rewrite. */
typedef struct JORV_PSrvChannelObj_s {
    UInt32 state;                  /* JORV_PSRV_CHAN_* */
    TRLX_Handle handle;            /* the channel opened on the number */
    JORV_PSrvTaskObject_t *taskObj;/* the generic task the number is registered to */
    UInt32 procId;
    UInt32 ntyNo;
    UInt32 ioReqCbAddr;            /* completion payload; 0: the channel has no completions */
    /* The number's completions not yet sent (at most JORV_PSRV_CB_Q_DEPTH),
     * and how many of them, the oldest, belong to a channel that is gone
     * (the relay drops those, so that a later channel on the same number
     * never receives them). Kept across reuse of the entry; changed under
     * the interrupt mask, as are the two relay fields below. */
    UInt32 relayQueued;
    UInt32 relayStale;
    UInt32 relayState;                     /* JORV_PSRV_RELAY_* */
    struct JORV_PSrvChannelObj_s *relayNext; /* next entry of the relay list it is on */
} JORV_PSrvChannelObj_t;

/* Where an entry's waiting completions are: nowhere (none wait), in the
 * relay's ready list, or parked until the host takes the number's last
 * event (a clear watch on the number wakes the relay then). */
#define JORV_PSRV_RELAY_IDLE (0U)
#define JORV_PSRV_RELAY_READY (1U)
#define JORV_PSRV_RELAY_PARKED (2U)

/* A command record waiting for its task: the firmware's copy, made when the
 * record arrives; the task runs the copy and answers in the host's record. */
typedef struct {
    JORV_PSrvCommandStruc rec;   /* with tandrlProcId and tandrlNtyNo as stamped on arrival */
    JORV_PSrvCommandStruc *host; /* the host's record */
    UInt32 inUse;
} JORV_PSrvQueuedCmd_t;

/* Copies per task: the queue's, and the one its task is running. */
#define JORV_PSRV_CMD_SLOTS (JORV_PSRV_CMD_Q_DEPTH + 1U)

#define JORV_PSRV_CHAN_FREE (0U)
#define JORV_PSRV_CHAN_OPENING (1U) /* number taken, create running */
#define JORV_PSRV_CHAN_OPEN (2U)
#define JORV_PSRV_CHAN_CLOSING (3U) /* delete running */

extern JORV_PSrvTaskObject_t gPSrvTaskObjInstances[JORV_PSRV_NUM_CMD_TASKS];
extern JORV_PSrvTaskObject_t gPSrvNtfyClientTaskObj;
extern JORV_PSrvNtyNumsPerProcInst_t gPSrvNtyNo4AllCores[JORV_PSRV_MAX_NO_OF_CORES];
extern JORV_PSrvChannelObj_t gPSrvChannelObjs[JORV_PSRV_MAX_NO_OF_CORES][JORV_PSRV_MAX_NO_NOTIFY];

extern JORV_PSrvQueuedCmd_t gPSrvCmdSlots[JORV_PSRV_NUM_CMD_TASKS][JORV_PSRV_CMD_SLOTS];

/* Completions dropped because their number had JORV_PSRV_CB_Q_DEPTH waiting
 * already (since set-up). */
extern volatile UInt32 gPSrvLostCompletions;

/* Order in which the six server tasks first ran (1 = first, 0 = not yet),
 * indexed by taskInstance. */
extern UInt32 gPSrvTaskStartOrder[JORV_PSRV_NUM_TASKS];

/* ------------------------------------------------ between the sources */

/* The notify line every event of the server goes on. */
#define JORV_PSRV_LINE_ID (0U)

/* Events a host can cause at will, noted where nothing may print (a notify
 * callback, a driver's handler) for a task to tell, one line each: two
 * words a line, oldest first; past the ring they are only counted (untold).
 * Noted and taken with interrupts masked. */
#define JORV_PSRV_NOTES (16U)
typedef struct {
    UInt32 words[JORV_PSRV_NOTES][2];
    UInt32 head;
    UInt32 count;
    UInt32 untold;
} JORV_PSrvNotes_t;

/* Notes (w0, w1); TRUE when there was nothing to tell before (the task
 * needs a wake-up). */
Bool psrvNote(JORV_PSrvNotes_t *notes, UInt32 w0, UInt32 w1);
/* Takes every note at once, oldest first into words, and how many found
 * the ring full (*untold); the result is the count taken. One take empties
 * the notes the wake-up was posted for. */
UInt32 psrvTakeNotes(JORV_PSrvNotes_t *notes, UInt32 words[JORV_PSRV_NOTES][2], UInt32 *untold);

/* Records the first run of a server task in gPSrvTaskStartOrder. */
void psrvNoteTaskStart(const JORV_PSrvTaskObject_t *obj);

/* The completion relay (jorv_proxyServerRelay.cpp): the callbacks the
 * drivers are handed, the relay task's rounds and the reset of its lists at
 * set-up. */
Int32 psrvCompletionCb(TRLX_Handle handle, Ptr appData, Ptr reserved);
Int32 psrvErrorCb(TRLX_Handle handle, Ptr errList, Ptr appData, Ptr reserved);
/* The relay task's rounds, for ever. */
void psrvRelayRun(const JORV_PSrvTaskObject_t *obj);
void psrvRelayReset(void);

#endif
