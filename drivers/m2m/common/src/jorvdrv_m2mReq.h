/*
 * Memory-to-memory request layer: what the memory-to-memory drivers do
 * alike with a host's request once they have read and checked it. Per
 * handle: the descriptor sets (which one is free, which one a request
 * holds), the waiting queue in arrival order, the build and submission to
 * the list manager, completion, the queue of finished requests and their
 * collection, and stop (waiting requests handed back). The request records
 * come from a group shared by the handles of one list-manager client (or
 * one handle's own); the group also holds the build token: one build at a
 * time, so that what the builds decide from shared state (the coefficient
 * sets a scaler holds) follows the order of the list.
 *
 * A driver supplies its own steps (JorvMdrv_ReqOps). The layer masks
 * interrupts only for its queue and set bookkeeping and the submission, and
 * every request is built in a task, by the build token's holder: a task
 * builds its own request under the caller's handle lock and then what waits
 * behind it. On this core every handler runs at one priority and holds off
 * every other interrupt, the tick included, for its whole run, so a
 * completion never builds: it frees the set, finishes and publishes the
 * request and, when a request of its group waits for a set and nobody holds
 * the token, takes the token for the builder task and wakes it. The builder
 * (one task for every group, above the command tasks so that the list is fed
 * again before they run) builds what waits, oldest first, then gives the
 * token back. A set that comes free at a completion while a build runs is
 * taken up by the token's holder after its own submission.
 *
 * A request's publication (to the finished queue, with the driver's
 * notification) waits until the host's process list has been marked taken,
 * so a host never collects a request whose call has not answered yet.
 *
 * Contexts: take, submit, collect, stop: task context; complete: interrupt
 * context; the start of waiting requests: the task holding the build token
 * (the builder, or a task that submits or resumes).
 */
#ifndef JORVDRV_M2MREQ_H
#define JORVDRV_M2MREQ_H

#include "drivers/m2m/common/src/jorvdrv_m2mMlm.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

#define JORVMDRV_REQ_MAX_SETS (4U)
#define JORVMDRV_REQ_NO_SET (0xFFFFFFFFU)
/* The builder task: above the proxy's command tasks (4 to 8) and its
 * completion relay (9), below the capture list task (14) and the display
 * list manager's period task (15), whose deadlines are the frame's. */
#define JORVMDRV_REQ_BUILDER_PRI (13)
#define JORVMDRV_REQ_BUILDER_STACK_SIZE (10240U)

struct JorvMdrv_ReqHandle_t;

/* One request record; a driver's record holds one (drvReq leads back). */
typedef struct JorvMdrv_Req_t {
    struct JorvMdrv_Req_t *next;
    struct JorvMdrv_ReqHandle_t *owner;
    Ptr drvReq;
    Mlm_SubmitReqInfo mlm;         /* filled by the driver's prepare step; cbArg: this record */
    TRLX_ProcessList procList;     /* the host's lists as taken; drvData: NULL, or why it never ran */
    UInt32 set;                    /* the descriptor set it holds, or JORVMDRV_REQ_NO_SET */
    UInt32 taken;                  /* the host's process list is marked taken */
    UInt32 finished;               /* run, or handed back: published once taken too */
    UInt32 answering;              /* a task writes its answers: published after them */
    /* A request of the driver's own (JorvMdrv_reqSubmitOwn): called, under
     * the mask, when it finished (TRLX_SOK: the hardware ran it) or was
     * handed back (why); its record then goes back to its group. NULL for
     * a host's request. */
    void (*ownDone)(Ptr drv, struct JorvMdrv_Req_t *req, Int32 status);
} JorvMdrv_Req;

/* The driver's steps. drv: the driver's handle. */
typedef struct {
    /* Checks the whole request against what its build will program (every
     * position, with the cores' own checks) before the build starts, so
     * that a refused request leaves the driver and every core as they
     * were, whether it is refused in the task or at a completion. May be
     * NULL (a build that takes nothing it can refuse). */
    Int32 (*check)(Ptr drv, JorvMdrv_Req *req);
    /* Builds the checked request into req->set and fills req->mlm. On
     * failure it leaves the driver's state as it was; nothing is written to
     * the host. */
    Int32 (*prepare)(Ptr drv, JorvMdrv_Req *req);
    /* The list manager refused a prepared request: puts back what the
     * prepare step changed. */
    void (*unprepare)(Ptr drv, JorvMdrv_Req *req);
    /* Submitted: what the request answers in the host's records (a slice's
     * progress). May be NULL. */
    void (*answer)(Ptr drv, JorvMdrv_Req *req);
    /* After a start, whatever its outcome, and at a hand-back: gives back
     * what the request held only until its build (frame copies). May be NULL. */
    void (*release)(Ptr drv, JorvMdrv_Req *req);
    /* The hardware finished it (interrupt context, interrupts not masked by
     * the layer), before its set is freed and it is published: a short step
     * (the whole handler run holds every other interrupt off). May be NULL. */
    void (*complete)(Ptr drv, JorvMdrv_Req *req);
    /* A request was published. May be NULL. */
    void (*notify)(Ptr drv);
} JorvMdrv_ReqOps;

/* Records and the build token of the handles of one list-manager client
 * (or of one handle). */
typedef struct JorvMdrv_ReqGroup_t {
    JorvMdrv_Req *freeRecs, *freeTail;      /* oldest given back first */
    struct JorvMdrv_ReqHandle_t *handles;   /* the handles that take from it */
    UInt32 building;                        /* a task holds the token (the builder: from the hand-over) */
    struct JorvMdrv_ReqGroup_t *nextHanded; /* in the builder's queue */
} JorvMdrv_ReqGroup;

typedef struct JorvMdrv_ReqHandle_t {
    const JorvMdrv_ReqOps *ops;
    Ptr drv;
    Mlm_Handle *mlm;               /* where the client's list-manager handle is kept */
    JorvMdrv_ReqGroup *group;
    struct JorvMdrv_ReqHandle_t *nextInGroup;
    JorvMdrv_Req *waitHead, *waitTail;
    JorvMdrv_Req *doneHead, *doneTail;
    UInt32 numSets;
    UInt32 setBusy;                /* bit s: set s held by a request */
    UInt32 numOutstanding;         /* taken and not yet collected */
    UInt32 numWaiting;
    UInt32 numInHw;                /* submitted and not yet finished */
    UInt32 failedStarts;           /* waiting requests that could not start */
    Semaphore_Handle doneSem;      /* optional: collection may wait on it */
    UInt32 held;                   /* completions start none of its waiting requests */
    JorvMdrv_ReqGroup *recs;       /* where its records come from: group, or its own (reqOwnRecords) */
} JorvMdrv_ReqHandle;

/* Creates the builder task (task context, before any handle opens): 0, or
 * TRLX_EFAIL with nothing created. */
Int32 JorvMdrv_reqInit(void);
/* Deletes the builder (no request outstanding on any handle): 0. */
Int32 JorvMdrv_reqDeInit(void);

/* An empty group; adds records to it (task context, no request outstanding). */
void JorvMdrv_reqGroupInit(JorvMdrv_ReqGroup *g);
void JorvMdrv_reqGroupAdd(JorvMdrv_ReqGroup *g, JorvMdrv_Req *rec, Ptr drvReq);
/* Takes back the records of a group (nothing outstanding): their count. */
UInt32 JorvMdrv_reqGroupCount(const JorvMdrv_ReqGroup *g);

/* Joins a handle to a group, numSets descriptor sets (1 to 4), all free. */
void JorvMdrv_reqOpen(JorvMdrv_ReqHandle *rh, const JorvMdrv_ReqOps *ops, Ptr drv, Mlm_Handle *mlm,
                      JorvMdrv_ReqGroup *g, UInt32 numSets, Semaphore_Handle doneSem);
void JorvMdrv_reqClose(JorvMdrv_ReqHandle *rh);

/* Optional, after reqOpen: the handle takes its records from recs (a group
 * of its own, never joined by a handle) and shares only the build token
 * with the other handles of its group, so that the builds of handles that
 * decide from shared state follow the list's order without the handles
 * taking each other's records. */
void JorvMdrv_reqOwnRecords(JorvMdrv_ReqHandle *rh, JorvMdrv_ReqGroup *recs);

/* A free record, or NULL (all taken). */
JorvMdrv_Req *JorvMdrv_reqTake(JorvMdrv_ReqHandle *rh);
/* Gives back a record taken and not submitted. */
void JorvMdrv_reqGiveUp(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req);

/* Builds and submits the request, or queues it behind the waiting ones
 * (no set free); req->procList holds the host's lists as read. On
 * success the host's process list is marked taken; on failure the record
 * is back in its group and nothing was written to the host. Task context,
 * under the caller's handle lock. */
Int32 JorvMdrv_reqSubmit(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req, TRLX_ProcessList *hostPl);

/* As JorvMdrv_reqSubmit, for a request of the driver's own (a coefficient
 * load): no host lists; it runs in its place in the arrival order, counts
 * as outstanding until it finished, and is never collected: done is told
 * how it ended. */
Int32 JorvMdrv_reqSubmitOwn(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req,
                            void (*done)(Ptr drv, JorvMdrv_Req *req, Int32 status));

/* The list manager finished the request (its callback, interrupt context):
 * its set comes free, and the builder task starts what waits for it. */
void JorvMdrv_reqComplete(JorvMdrv_Req *req);

/* The oldest finished request's lists into the host's process list.
 * TRLX_ENO_MORE_BUFFERS when nothing is outstanding, TRLX_EAGAIN when
 * nothing finished within timeout (a wait only with doneSem). */
Int32 JorvMdrv_reqCollect(JorvMdrv_ReqHandle *rh, TRLX_ProcessList *hostPl, UInt32 timeout);

/* Hands every waiting request back, unprocessed, with TRLX_EAGAIN in its
 * drvData: the number handed back. */
UInt32 JorvMdrv_reqStopWaiting(JorvMdrv_ReqHandle *rh);

/* Requests taken and not collected (under the mask). */
UInt32 JorvMdrv_reqOutstanding(JorvMdrv_ReqHandle *rh);

/* Optional, for a driver whose stop may be refused while a request runs:
 * from reqHold on, completions start none of the handle's waiting
 * requests (they stay in arrival order for a stop to hand back);
 * reqResume lifts the hold and starts, oldest first, those that have a
 * free set (task context, under the handle lock). */
void JorvMdrv_reqHold(JorvMdrv_ReqHandle *rh);
void JorvMdrv_reqResume(JorvMdrv_ReqHandle *rh);

/* Optional: a record taken (reqTake) that the driver answers itself,
 * without the hardware, into the finished queue as it is (its procList as
 * the driver filled it; drvData as set), without the driver's
 * notification (the driver's call answers for it). Counted outstanding
 * until collected. */
void JorvMdrv_reqDeliver(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req);
/* The record waits in the handle's finished queue (not collected yet). */
Bool JorvMdrv_reqIsFinished(JorvMdrv_ReqHandle *rh, const JorvMdrv_Req *req);

#endif
