/*
 * Memory-to-memory list manager: one VPDMA list per registered client (a
 * scaler or deinterlacer instance, or the noise filter), requests run back
 * to back on it.
 *
 * A client builds a request's descriptors in non-cached memory, ending
 * with a reload descriptor that belongs to the list manager, and submits
 * it. The list manager points that reload at one of the client's ten
 * control blocks (sync-on-channel descriptors, a send interrupt, a reload)
 * and posts the list when it is idle; requests submitted while the list
 * runs are chained to each other and posted as the next list when the
 * running one completes. Every request of a posted list but the last is
 * reported at the client's send interrupt, the last at list-complete, each
 * exactly once, in submission order, through the client's callback in
 * interrupt context. Clients never queue or chain requests themselves.
 *
 * Registration and unregistration: task context, under the list manager's
 * lock (always the inner lock: the list manager never takes a client's).
 * Submission: task or interrupt context (from inside a completion
 * callback), with interrupts masked throughout.
 */
#ifndef JORVDRV_M2MMLM_H
#define JORVDRV_M2MMLM_H

#include <stddef.h>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_utils.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"
#include "tarnos/tarnos_std.h"

enum {
    MLM_MAX_CLIENTS = 6,
    MLM_NUM_CTRL_DESC_BLOCKS = 10,  /* requests of one client in flight */
    MLM_MAX_CHANNELS = 20,          /* sync-on-channel descriptors of one request */
    MLM_CTRL_BLOCK_SIZE = 0x160,
    MLM_CTRL_DESC_OFFSET = 0x130,   /* the first sync-on-channel slot */
    MLM_SI_DESC_OFFSET = 0x140,
    MLM_RL_DESC_OFFSET = 0x150,
    MLM_NUM_SI_SRC = 1
};

/* The request-complete callback (interrupt context); its result is ignored. */
struct Mlm_SubmitReqInfo;
typedef Int32 (*Mlm_ClientCbFxn)(struct Mlm_SubmitReqInfo *reqInfo);

enum Mlm_SubmitReqType : UInt8 {
    MLM_SRT_USE_SOC = 0,   /* the list manager waits for the request's channels */
    MLM_SRT_NO_SOC = 1     /* the client's own descriptors end with their syncs */
};

/* Registration record; the list manager keeps a copy. */
typedef struct {
    Mlm_ClientCbFxn reqCompleteCb;
    UInt32 isChannelStatic;                         /* TRUE: channels fixed here, 1 to 20 */
    JorvHal_VpdmaChannel channelNum[MLM_MAX_CHANNELS];
    UInt32 numChannels;
} Mlm_ClientInfo;

static_assert(sizeof(Mlm_ClientInfo) == 52u, "client record layout");
static_assert(offsetof(Mlm_ClientInfo, isChannelStatic) == 4u, "client record layout");
static_assert(offsetof(Mlm_ClientInfo, channelNum) == 8u, "client record layout");
static_assert(offsetof(Mlm_ClientInfo, numChannels) == 48u, "client record layout");

/* One request. The client leaves it and its descriptors alone from
 * submission until its callback receives it. */
typedef struct Mlm_SubmitReqInfo {
    Ptr reqStartAddr;           /* first descriptor, 16-byte aligned */
    Ptr lastRlDescAddr;         /* the reload slot ending the request (the list manager writes it) */
    UInt32 firstChannelSize;    /* bytes of the first piece, up to and including its reload */
    Mlm_SubmitReqType submitReqType;
    JorvHal_VpdmaChannel channelNum[MLM_MAX_CHANNELS];
    UInt32 numChannels;
    Ptr cbArg;                  /* the client's own; never touched */
} Mlm_SubmitReqInfo;

static_assert(sizeof(Mlm_SubmitReqInfo) == 64u, "request record layout");
static_assert(offsetof(Mlm_SubmitReqInfo, lastRlDescAddr) == 4u, "request record layout");
static_assert(offsetof(Mlm_SubmitReqInfo, firstChannelSize) == 8u, "request record layout");
static_assert(offsetof(Mlm_SubmitReqInfo, submitReqType) == 12u, "request record layout");
static_assert(offsetof(Mlm_SubmitReqInfo, channelNum) == 14u, "request record layout");
static_assert(offsetof(Mlm_SubmitReqInfo, numChannels) == 56u, "request record layout");
static_assert(offsetof(Mlm_SubmitReqInfo, cbArg) == 60u, "request record layout");

/* One client slot. */
typedef struct {
    UInt32 instNum;
    UInt32 listNum;
    UInt32 isListAllocated;     /* the list and the send interrupt are held */
    UInt32 siEventNum[MLM_NUM_SI_SRC];
    UInt32 numSiSrc;
    Mlm_ClientInfo clientInfo;
    UInt32 ctrlDescSize;        /* MLM_CTRL_BLOCK_SIZE */
    UInt32 isRegistered;
    JorvUtils_Handle freeCtrlDesc;
    JorvUtils_Handle requestQueue;  /* waiting, chained to each other */
    JorvUtils_Handle activeQueue;   /* the posted list, in run order */
    UInt32 isListActive;
    Jem_Handle jemSendIntrHandle;
    Jem_Handle jemListCmplHandle;
} Mlm_InstInfo;

static_assert(sizeof(Mlm_InstInfo) == 104u, "client slot layout");
static_assert(offsetof(Mlm_InstInfo, clientInfo) == 20u, "client slot layout");
static_assert(offsetof(Mlm_InstInfo, ctrlDescSize) == 72u, "client slot layout");
static_assert(offsetof(Mlm_InstInfo, freeCtrlDesc) == 80u, "client slot layout");
static_assert(offsetof(Mlm_InstInfo, isListActive) == 92u, "client slot layout");
static_assert(offsetof(Mlm_InstInfo, jemListCmplHandle) == 100u, "client slot layout");

typedef Mlm_InstInfo *Mlm_Handle;

/* The record of one control block. */
typedef struct {
    JorvUtils_Node qElem;       /* first: the record is the node; data points back */
    Ptr descPtr;                /* the block's 352 bytes */
    Ptr ctrlDescPtr;            /* where the request's last reload leads */
    Ptr siDescPtr;              /* block + 0x140 */
    Ptr rlDescPtr;              /* block + 0x150 */
    UInt32 ctrlDescSize;        /* bytes run from ctrlDescPtr */
    Mlm_SubmitReqInfo *submitReqInfo;  /* NULL while free */
    Mlm_InstInfo *mlmInstInfo;
} Mlm_QueueObj;

static_assert(offsetof(Mlm_QueueObj, qElem) == 0u, "queue record layout");
static_assert(offsetof(Mlm_QueueObj, descPtr) == 16u, "queue record layout");
static_assert(offsetof(Mlm_QueueObj, ctrlDescSize) == 32u, "queue record layout");
static_assert(offsetof(Mlm_QueueObj, mlmInstInfo) == 40u, "queue record layout");
static_assert(sizeof(Mlm_QueueObj) == 44u, "queue record layout");

typedef struct {
    Semaphore_Handle semHandle;
} Mlm_Obj;

/* Diagnostics: posts of a waiting chain that the VPDMA layer refused. */
typedef struct {
    UInt32 listCmplPostFailures;
} Mlm_Diag;

extern Mlm_Obj MlmObj;
extern Mlm_InstInfo MlmInstInfo[MLM_MAX_CLIENTS];
extern Mlm_QueueObj MlmQueueObj[MLM_MAX_CLIENTS][MLM_NUM_CTRL_DESC_BLOCKS];
/* The control blocks, in the non-cached memory-to-memory region: block k
 * of slot s at (s * 10 + k) * 0x160. */
extern UInt8 MlmCtrlDescMem[MLM_MAX_CLIENTS * MLM_NUM_CTRL_DESC_BLOCKS * MLM_CTRL_BLOCK_SIZE];
extern Mlm_Diag MlmDiag;

/* 0, or -1 when the lock cannot be created (the slots are cleared all the same). */
Int32 Mlm_init(Ptr arg);
/* Deletes the lock; 0. */
Int32 Mlm_deInit(Ptr arg);

/* The client's handle, or NULL (holding nothing) when no slot, VPDMA list
 * or send interrupt is free, an event hook or a list cannot be made, or a
 * static client names 0 or more than 20 channels. Task context. */
Mlm_Handle Mlm_register(const Mlm_ClientInfo *clientInfo);
/* 0; the client has no request outstanding. Task context. */
Int32 Mlm_unRegister(Mlm_Handle handle);

/* 0 when accepted; -1 (the client keeps the request) when all ten blocks
 * are in use, a USE_SOC request of a non-static client names 0 or more than
 * 20 channels, or the VPDMA layer refuses to post it on the idle list. */
Int32 Mlm_submit(Mlm_Handle handle, Mlm_SubmitReqInfo *reqInfo);

/* The event hooks (interrupt context; arg is the client slot). */
void mlmSendIntrIsr(const UInt32 *event, UInt32 numEvents, Ptr arg);
void mlmListCompleteIsr(const UInt32 *event, UInt32 numEvents, Ptr arg);
/* Release steps of unregistration and of a failed registration. */
void mlmFreeQueues(Mlm_InstInfo *instInfo);
void mlmFreeResource(Mlm_InstInfo *instInfo);

#endif
