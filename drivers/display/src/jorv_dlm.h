/*
 * Display list manager.
 *
 * Keeps one endlessly running VPDMA list per display output in use and lets
 * clients (the display controller's own configuration client and the display
 * drivers) hang descriptor blocks into it. A list runs two descriptor sets
 * in turn, one per output frame; software rewrites the idle set while the
 * hardware runs the other. Blocks and the list's control blocks form one
 * circular chain in priority order, linked through reload descriptors; a
 * running list's reloads are rewritten only at frame boundaries, out of a
 * queue that start and stop requests fill.
 *
 * A send interrupt only notes its period and wakes the period task, which
 * rewrites the reloads, calls the clients' per-frame callbacks and releases
 * the list (the list waits at its sync point until then). On the Cortex-M3
 * every handler runs at one priority, so whatever a handler runs holds off
 * every other interrupt: a period's work grows with its clients' windows and
 * regions, and runs with interrupts on. The task is above every other
 * firmware task, so nothing but handlers delays the release; a task masks
 * interrupts to keep a callback out, as it did when callbacks ran in the
 * handler.
 *
 * Task context: init/de-init, register/unregister, descriptor memory, start
 * and stop requests; the period task: the clients' per-frame callbacks,
 * JorvDlm_updateDescMem from a callback and JorvDlm_unLinkDctrlClient.
 * Interrupt context: the two handlers.
 */
#ifndef JORV_DLM_H
#define JORV_DLM_H

#include <stddef.h>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_utils.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"
#include "tarnos/tarnos_std.h"

/* ------------------------------------------------------------- limits */
#define DLM_NUM_CLIENTS (14u)
#define DLM_NUM_DESC_SET (2u)
#define DLM_MAX_DESC_BLOCKS (5u)
#define DLM_NUM_LIST_OBJS (3u)
#define DLM_NUM_CTRL_BLOCKS (3u)
#define DLM_MAX_UPDATES (72u)
#define DLM_MAX_START_STOP_CLIENTS (5u)
/* Control descriptor memory of one set: eleven 16-byte descriptors. */
#define DLM_CTRL_DESC_MEM_SIZE (176u)
#define DLM_FREE_LIST_NUM (0xFFu)
/* Send interrupts of one list waiting for the period task (it runs before
 * the next one can come: the list waits for the release it gives). */
#define DLM_SI_PENDING (4u)
/* The period task: above every other firmware task. */
#define DLM_PERIOD_TASK_PRI (TARNOS_NUM_PRIORITIES - 1)
#define DLM_PERIOD_TASK_STACK_SIZE (8192u)

/* ------------------------------------------------------------- clients */
typedef enum : UInt8 {
    DLM_CT_PRI = 0,
    DLM_CT_AUX = 1,
    DLM_CT_BP0 = 2,
    DLM_CT_BP1 = 3,
    DLM_CT_SD = 4,
    DLM_CT_GRPX0 = 5,
    DLM_CT_GRPX1 = 6,
    DLM_CT_GRPX2 = 7,
    DLM_CT_WB0 = 8,
    DLM_CT_WB1 = 9,
    DLM_CT_SEC0_WB = 10,
    DLM_CT_SEC1_WB = 11,
    DLM_CT_SC_WB2 = 12,
    DLM_CT_DCTRL_MUX = 13,
    DLM_CT_DCTRL_RT = 14,
    DLM_CT_GENERIC = 15
} JorvDlm_ClientType;

/* Per-frame callback, in the period task: curSet is the set whose send
 * interrupt fired; the client prepares set 1 - curSet. Result unused. */
typedef Int32 (*JorvDlm_ClientCbFxn)(UInt32 curSet, UInt32 timeStamp, Ptr arg);

/* One block of a list's chain (a client's block or a control block). */
typedef struct {
    Ptr nodeAddr;
    UInt32 nodeSize;            /* bytes fetched on reload; 0: block not used */
    Ptr nodeRldDesc;            /* reload descriptor handing on to the next block */
    UInt32 priority;            /* (set << 16) | per-set value */
    JorvUtils_Node nodeObj;
} JorvDlm_Node;

typedef struct {
    UInt32 isRegistered;
    UInt32 isDescMemSet;
    UInt32 isStarted;
    UInt32 isLocalClient;       /* has a callback */
} JorvDlm_States;

struct JorvDlm_List_t;

typedef struct {
    struct JorvDlm_List_t *listObj;
    JorvDlm_States state;
    JorvDlm_ClientType clientType;
    UInt32 isFbMode;
    JorvDlm_ClientCbFxn cbFxn;
    Ptr arg;
    JorvUtils_Node cbNodeObj;
    JorvDlm_Node descNode[DLM_NUM_DESC_SET][DLM_MAX_DESC_BLOCKS];
} JorvDlm_Client;

typedef JorvDlm_Client *JorvDlm_Handle;

/* ---------------------------------------------------------------- lists */
/* A send interrupt as its handler saw it, for the period task. */
typedef struct {
    UInt32 numEvents;
    UInt32 events[DLM_NUM_DESC_SET];
    UInt32 timeStamp;
} JorvDlm_SiEvent;

typedef struct JorvDlm_List_t {
    UInt8 listNum;              /* DLM_FREE_LIST_NUM: free object */
    UInt32 isListRunning;
    UInt32 siEventNum[DLM_NUM_DESC_SET];
    UInt32 numClients;
    /* The set of the last send interrupt handled (1 until the first): the
     * next one of this period is of the other set. */
    UInt32 lastSiSet;
    volatile UInt32 totalUpdates;
    volatile UInt32 startUpdates;
    volatile UInt32 numUpdates[DLM_NUM_DESC_SET];
    Ptr updateRldAddr[DLM_NUM_DESC_SET][DLM_MAX_UPDATES];
    UInt32 updateRldSize[DLM_NUM_DESC_SET][DLM_MAX_UPDATES];
    Ptr updateRldDesc[DLM_NUM_DESC_SET][DLM_MAX_UPDATES];
    volatile UInt32 totalClientCbUpdates;
    JorvDlm_Client *updateClients[DLM_NUM_CLIENTS];
    Ptr descMem[DLM_NUM_DESC_SET];
    Ptr startLmfidDesc[DLM_NUM_DESC_SET];
    Ptr startSocDesc[DLM_NUM_DESC_SET];
    Ptr startRldDesc[DLM_NUM_DESC_SET];
    Ptr socDesc[DLM_NUM_DESC_SET];
    Ptr siDesc[DLM_NUM_DESC_SET];
    Ptr lmfidDesc[DLM_NUM_DESC_SET];
    Ptr sorDesc[DLM_NUM_DESC_SET];
    Ptr sorIntrCtrlRldDesc[DLM_NUM_DESC_SET];
    JorvUtils_Handle descListHandle;    /* circular, ascending priority: the chain */
    JorvUtils_Handle cbListHandle;      /* double: started clients with callbacks */
    JorvDlm_Node listCtrlNode[DLM_NUM_DESC_SET][DLM_NUM_CTRL_BLOCKS];
    Semaphore_Handle listSem;
    Jem_Handle jemSendIntr;
    Jem_Handle jemListComp;
    /* Send interrupts handed to the period task, oldest at siHead; those
     * that found no room (siDropped) are counted and told by the task. */
    JorvDlm_SiEvent siPending[DLM_SI_PENDING];
    UInt32 siHead;
    UInt32 siCount;
    UInt32 siDropped;
} JorvDlm_List;

typedef struct {
    JorvDlm_List listPool[DLM_NUM_LIST_OBJS];
    JorvDlm_Client clientPool[DLM_NUM_CLIENTS];
    UInt32 clientPoolFlag[DLM_NUM_CLIENTS];
    JorvUtils_PoolParams clientPoolPrm;
    Semaphore_Handle lockSem;
    /* Posted by the list-complete handler: the display controller's wait
     * semaphore, handed over at its initialisation. */
    Semaphore_Handle isrWaitSem;
    /* Non-NULL: isrWaitSem is posted only while *isrWaitFlag is not 0 (a
     * list that runs out with nobody waiting leaves no stale post). */
    const volatile UInt32 *isrWaitFlag;
    /* The period task and the semaphore the send interrupts post. */
    Task_Handle periodTask;
    Semaphore_Handle periodSem;
} JorvDlm_PoolObj;

extern JorvDlm_PoolObj JorvDlmPoolObj;

/* ------------------------------------------------------- client records */
typedef struct {
    Ptr descAddr[DLM_NUM_DESC_SET][DLM_MAX_DESC_BLOCKS];
    UInt32 descSize[DLM_NUM_DESC_SET][DLM_MAX_DESC_BLOCKS];
    Ptr rldDescAddr[DLM_NUM_DESC_SET][DLM_MAX_DESC_BLOCKS];
} JorvDlm_DescInfo;

typedef struct {
    Ptr descAddr[DLM_MAX_DESC_BLOCKS];
    UInt32 descSize[DLM_MAX_DESC_BLOCKS];
    Ptr rldDescAddr[DLM_MAX_DESC_BLOCKS];
} JorvDlm_UpdateDescInfo;

typedef struct {
    UInt32 numStart;
    UInt32 numStop;
    JorvDlm_Handle startClients[DLM_MAX_START_STOP_CLIENTS];
    JorvDlm_Handle stopClients[DLM_MAX_START_STOP_CLIENTS];
    UInt8 listNum;
    UInt32 lmfid;
    JorvHal_VpdmaChannel socChNum;
} JorvDlm_Request;

/* ------------------------------------------------------------ interface */
Int32 JorvDlm_init(void);
Int32 JorvDlm_deInit(void);
/* The semaphore the list-complete handler posts (NULL: none), and the
 * waiter's flag that must be up for a post (NULL: always post). */
void JorvDlm_setIsrWaitSem(Semaphore_Handle sem);
void JorvDlm_setIsrWaitFlag(const volatile UInt32 *flag);

UInt32 JorvDlm_getNumClients(UInt8 listNum);
Int32 JorvDlm_freeListResource(UInt8 listNum);

JorvDlm_Handle JorvDlm_register(JorvDlm_ClientType clientType, UInt32 isFbMode, JorvDlm_ClientCbFxn cbFxn, Ptr arg);
Int32 JorvDlm_unRegister(JorvDlm_Handle handle);
Int32 JorvDlm_setDescMem(JorvDlm_Handle handle, const JorvDlm_DescInfo *descInfo);
Int32 JorvDlm_clrDescMem(JorvDlm_Handle handle);
Int32 JorvDlm_updateDescMem(JorvDlm_Handle handle, UInt32 descSet, const JorvDlm_UpdateDescInfo *descInfo);

Int32 JorvDlm_startStopClients(const JorvDlm_Request *reqObj);
Int32 JorvDlm_unLinkDctrlClient(JorvDlm_Handle handle);

#endif
