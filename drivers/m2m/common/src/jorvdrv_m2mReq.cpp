/*
 * Memory-to-memory request layer.
 */
#include "drivers/m2m/common/src/jorvdrv_m2mReq.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "drivers/m2m/common/src/jorvdrv_m2mHostRec.h"

/* The builder task: the groups whose token a completion handed to it, oldest
 * first. */
typedef struct {
    Task_Handle task;
    Semaphore_Handle wake;
    JorvMdrv_ReqGroup *head, *tail;
} JorvMdrv_ReqBuilder;

JorvMdrv_ReqBuilder gJorvMdrvReqBuilder;
alignas(8) UInt8 gJorvMdrvReqBuilderStack[JORVMDRV_REQ_BUILDER_STACK_SIZE];

namespace {

void pushBack(JorvMdrv_Req **head, JorvMdrv_Req **tail, JorvMdrv_Req *r)
{
    r->next = NULL;
    if (NULL != *tail) {
        (*tail)->next = r;
    } else {
        *head = r;
    }
    *tail = r;
}

JorvMdrv_Req *popFront(JorvMdrv_Req **head, JorvMdrv_Req **tail)
{
    JorvMdrv_Req *r = *head;
    if (NULL != r) {
        *head = r->next;
        if (NULL == *head) {
            *tail = NULL;
        }
        r->next = NULL;
    }
    return r;
}

/* The first free set, or JORVMDRV_REQ_NO_SET. Masked. */
UInt32 freeSet(const JorvMdrv_ReqHandle *rh)
{
    for (UInt32 s = 0U; s < rh->numSets; s++) {
        if (0U == (rh->setBusy & (1U << s))) {
            return s;
        }
    }
    return JORVMDRV_REQ_NO_SET;
}

void takeSet(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req, UInt32 s)
{
    rh->setBusy |= (1U << s);
    req->set = s;
}

void freeSetOf(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req)
{
    if (req->set < rh->numSets) {
        rh->setBusy &= ~(1U << req->set);
    }
    req->set = JORVMDRV_REQ_NO_SET;
}

/* Records are taken oldest first: a record given back is taken last. */
void giveRecord(JorvMdrv_ReqGroup *g, JorvMdrv_Req *req)
{
    req->owner = NULL;
    pushBack(&g->freeRecs, &g->freeTail, req);
}

/* Into the finished queue once it ran (or was handed back) and its call
 * has answered and marked the host's lists taken. Masked. */
void publishIfReady(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req)
{
    if ((TRUE != req->finished) || (TRUE != req->taken) || (TRUE == req->answering)) {
        return;
    }
    if (NULL != req->ownDone) {
        /* The driver's own: told, and its record is free again. */
        const Int32 status =
            static_cast<Int32>(static_cast<UInt32>(reinterpret_cast<uintptr_t>(req->procList.drvData)));
        req->ownDone(rh->drv, req, status);
        rh->numOutstanding--;
        giveRecord(rh->recs, req);
        return;
    }
    pushBack(&rh->doneHead, &rh->doneTail, req);
    if (NULL != rh->doneSem) {
        Semaphore_post(rh->doneSem);
    }
    if (NULL != rh->ops->notify) {
        rh->ops->notify(rh->drv);
    }
}

/* Finished without running: the host's lists come back as they came, with
 * why in drvData. Masked. */
void handBack(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req, Int32 status)
{
    freeSetOf(rh, req);
    if (NULL != rh->ops->release) {
        rh->ops->release(rh->drv, req);
    }
    req->procList.drvData = JorvMdrv_statusWord(status);
    req->finished = TRUE;
    publishIfReady(rh, req);
}

/* Builds, submits and answers a request that holds its set: in the build
 * token's holder, a task, with interrupts on. */
Int32 start(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req)
{
    Int32 st = (NULL != rh->ops->check) ? rh->ops->check(rh->drv, req) : TRLX_SOK;
    if (TRLX_SOK == st) {
        st = rh->ops->prepare(rh->drv, req);
    }
    if (TRLX_SOK != st) {
        return st;
    }
    req->mlm.cbArg = req;
    {
        Tarnos_MaskLock mask;
        rh->numInHw++;
        st = Mlm_submit(*rh->mlm, &req->mlm);
        if (TRLX_SOK != st) {
            rh->numInHw--;
        }
    }
    if ((TRLX_SOK != st) && (NULL != rh->ops->unprepare)) {
        rh->ops->unprepare(rh->drv, req);
    }
    return st;
}

/* The oldest waiting request of a handle of the group that has a free
 * set, its set taken; NULL when none. Masked. */
JorvMdrv_Req *nextToStart(JorvMdrv_ReqGroup *g)
{
    for (JorvMdrv_ReqHandle *rh = g->handles; NULL != rh; rh = rh->nextInGroup) {
        if ((NULL == rh->waitHead) || (TRUE == rh->held)) {
            continue;
        }
        const UInt32 s = freeSet(rh);
        if (JORVMDRV_REQ_NO_SET == s) {
            continue;
        }
        JorvMdrv_Req *req = popFront(&rh->waitHead, &rh->waitTail);
        rh->numWaiting--;
        takeSet(rh, req, s);
        return req;
    }
    return NULL;
}

/* A started request's outcome: answered (it runs), or handed back. */
void settleStart(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req, Int32 st)
{
    if (TRLX_SOK == st) {
        if (NULL != rh->ops->answer) {
            rh->ops->answer(rh->drv, req);
        }
        if (NULL != rh->ops->release) {
            rh->ops->release(rh->drv, req);
        }
        return;
    }
    rh->failedStarts++;
    Tarnos_MaskLock mask;
    handBack(rh, req, st);
}

/* The token holder (the builder, or a task that submits or resumes) starts
 * the waiting requests that have a free set now, each built with interrupts
 * on, then gives the token back. */
void drainAndRelease(JorvMdrv_ReqGroup *g)
{
    for (;;) {
        JorvMdrv_Req *req;
        {
            Tarnos_MaskLock mask;
            req = nextToStart(g);
            if (NULL == req) {
                g->building = FALSE;
                return;
            }
            req->answering = TRUE; /* its completion may come before its answers */
        }
        JorvMdrv_ReqHandle *rh = req->owner;
        settleStart(rh, req, start(rh, req));
        Tarnos_MaskLock mask;
        req->answering = FALSE;
        publishIfReady(rh, req);
    }
}

/* A waiting request of the group has a free set to start in. Masked. */
Bool startable(const JorvMdrv_ReqGroup *g)
{
    for (const JorvMdrv_ReqHandle *rh = g->handles; NULL != rh; rh = rh->nextInGroup) {
        if ((NULL != rh->waitHead) && (TRUE != rh->held) && (JORVMDRV_REQ_NO_SET != freeSet(rh))) {
            return TRUE;
        }
    }
    return FALSE;
}

/* The group, its token taken, goes to the builder. Masked. */
void handOver(JorvMdrv_ReqGroup *g)
{
    JorvMdrv_ReqBuilder *b = &gJorvMdrvReqBuilder;
    JORV_assert(NULL != b->wake);
    g->nextHanded = NULL;
    if (NULL != b->tail) {
        b->tail->nextHanded = g;
    } else {
        b->head = g;
    }
    b->tail = g;
    Semaphore_post(b->wake);
}

JorvMdrv_ReqGroup *nextHanded()
{
    Tarnos_MaskLock mask;
    JorvMdrv_ReqBuilder *b = &gJorvMdrvReqBuilder;
    JorvMdrv_ReqGroup *g = b->head;
    if (NULL != g) {
        b->head = g->nextHanded;
        if (NULL == b->head) {
            b->tail = NULL;
        }
        g->nextHanded = NULL;
    }
    return g;
}

/* Above the command tasks: once a completion has handed over, what waits is
 * built and the list fed before any command runs on. It never blocks inside
 * a build, so a build is whole to every task below it, as a control's
 * state is to the build. */
void builderTask(UArg arg0, UArg arg1)
{
    (void)arg0;
    (void)arg1;
    for (;;) {
        (void)Semaphore_pend(gJorvMdrvReqBuilder.wake, TARNOS_WAIT_FOREVER);
        for (JorvMdrv_ReqGroup *g = nextHanded(); NULL != g; g = nextHanded()) {
            drainAndRelease(g);
        }
    }
}

} // namespace

Int32 JorvMdrv_reqInit(void)
{
    JorvMdrv_ReqBuilder *b = &gJorvMdrvReqBuilder;
    b->head = NULL;
    b->tail = NULL;
    Semaphore_Params sp;
    Semaphore_Params_init(&sp);
    sp.mode = Semaphore_Mode_BINARY;
    b->wake = Semaphore_create(0, &sp);
    if (NULL == b->wake) {
        return TRLX_EFAIL;
    }
    Task_Params tp;
    Task_Params_init(&tp);
    tp.priority = JORVMDRV_REQ_BUILDER_PRI;
    tp.stack = gJorvMdrvReqBuilderStack;
    tp.stackSize = static_cast<UInt32>(sizeof(gJorvMdrvReqBuilderStack));
    tp.name = "m2mBuilder";
    b->task = Task_create(builderTask, &tp);
    if (NULL == b->task) {
        Semaphore_delete(&b->wake);
        b->wake = NULL;
        return TRLX_EFAIL;
    }
    return TRLX_SOK;
}

Int32 JorvMdrv_reqDeInit(void)
{
    JorvMdrv_ReqBuilder *b = &gJorvMdrvReqBuilder;
    /* Nothing outstanding: it waits for its semaphore, holding no token. */
    JORV_assert(NULL == b->head);
    if (NULL != b->task) {
        Task_delete(&b->task);
        b->task = NULL;
    }
    if (NULL != b->wake) {
        Semaphore_delete(&b->wake);
        b->wake = NULL;
    }
    return TRLX_SOK;
}

void JorvMdrv_reqGroupInit(JorvMdrv_ReqGroup *g)
{
    g->freeRecs = NULL;
    g->freeTail = NULL;
    g->handles = NULL;
    g->building = FALSE;
    g->nextHanded = NULL;
}

void JorvMdrv_reqGroupAdd(JorvMdrv_ReqGroup *g, JorvMdrv_Req *rec, Ptr drvReq)
{
    rec->drvReq = drvReq;
    rec->set = JORVMDRV_REQ_NO_SET;
    giveRecord(g, rec);
}

UInt32 JorvMdrv_reqGroupCount(const JorvMdrv_ReqGroup *g)
{
    Tarnos_MaskLock mask;
    UInt32 n = 0U;
    for (const JorvMdrv_Req *r = g->freeRecs; NULL != r; r = r->next) {
        n++;
    }
    return n;
}

void JorvMdrv_reqOpen(JorvMdrv_ReqHandle *rh, const JorvMdrv_ReqOps *ops, Ptr drv, Mlm_Handle *mlm,
                      JorvMdrv_ReqGroup *g, UInt32 numSets, Semaphore_Handle doneSem)
{
    JORV_assert((numSets >= 1U) && (numSets <= JORVMDRV_REQ_MAX_SETS));
    rh->ops = ops;
    rh->drv = drv;
    rh->mlm = mlm;
    rh->group = g;
    rh->waitHead = rh->waitTail = NULL;
    rh->doneHead = rh->doneTail = NULL;
    rh->numSets = numSets;
    rh->setBusy = 0U;
    rh->numOutstanding = 0U;
    rh->numWaiting = 0U;
    rh->numInHw = 0U;
    rh->failedStarts = 0U;
    rh->doneSem = doneSem;
    rh->held = FALSE;
    rh->recs = g;
    Tarnos_MaskLock mask;
    rh->nextInGroup = g->handles;
    g->handles = rh;
}

void JorvMdrv_reqClose(JorvMdrv_ReqHandle *rh)
{
    if (NULL == rh->group) {
        return;
    }
    Tarnos_MaskLock mask;
    for (JorvMdrv_ReqHandle **p = &rh->group->handles; NULL != *p; p = &(*p)->nextInGroup) {
        if (*p == rh) {
            *p = rh->nextInGroup;
            break;
        }
    }
    rh->nextInGroup = NULL;
    rh->group = NULL;
}

void JorvMdrv_reqOwnRecords(JorvMdrv_ReqHandle *rh, JorvMdrv_ReqGroup *recs)
{
    Tarnos_MaskLock mask;
    rh->recs = recs;
}

JorvMdrv_Req *JorvMdrv_reqTake(JorvMdrv_ReqHandle *rh)
{
    Tarnos_MaskLock mask;
    JorvMdrv_ReqGroup *g = rh->recs;
    JorvMdrv_Req *req = popFront(&g->freeRecs, &g->freeTail);
    if (NULL != req) {
        req->owner = rh;
        req->set = JORVMDRV_REQ_NO_SET;
    }
    return req;
}

void JorvMdrv_reqGiveUp(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req)
{
    Tarnos_MaskLock mask;
    freeSetOf(rh, req);
    giveRecord(rh->recs, req);
}

namespace {

Int32 submit(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req, TRLX_ProcessList *hostPl)
{
    JorvMdrv_ReqGroup *g = rh->group;
    req->owner = rh;
    req->taken = FALSE;
    req->finished = FALSE;
    req->answering = FALSE;
    req->procList.drvData = NULL; /* collected: the hardware ran it, unless it says otherwise */
    req->mlm.cbArg = NULL;
    Bool build = FALSE;
    {
        Tarnos_MaskLock mask;
        const UInt32 s = freeSet(rh);
        if ((NULL == rh->waitHead) && (JORVMDRV_REQ_NO_SET != s) && (TRUE != g->building)) {
            takeSet(rh, req, s);
            g->building = TRUE;
            build = TRUE;
        } else {
            /* Behind the waiting ones: a completion (or the token's
             * holder) starts it. */
            pushBack(&rh->waitHead, &rh->waitTail, req);
            rh->numWaiting++;
        }
        rh->numOutstanding++;
    }
    if (TRUE == build) {
        const Int32 st = start(rh, req);
        if (TRLX_SOK != st) {
            if (NULL != rh->ops->release) {
                rh->ops->release(rh->drv, req);
            }
            {
                Tarnos_MaskLock mask;
                rh->numOutstanding--;
                freeSetOf(rh, req);
                giveRecord(rh->recs, req);
            }
            drainAndRelease(g);
            return st;
        }
        settleStart(rh, req, TRLX_SOK);
    }
    /* Taken: the lists are the driver's until collection. */
    if (NULL != hostPl) {
        (void)JorvMdrv_takeHostLists(hostPl, &req->procList);
    }
    {
        Tarnos_MaskLock mask;
        req->taken = TRUE;
        publishIfReady(rh, req);
    }
    if (TRUE == build) {
        drainAndRelease(g);
    }
    return TRLX_SOK;
}

} // namespace

Int32 JorvMdrv_reqSubmit(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req, TRLX_ProcessList *hostPl)
{
    req->ownDone = NULL;
    return submit(rh, req, hostPl);
}

Int32 JorvMdrv_reqSubmitOwn(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req,
                            void (*done)(Ptr drv, JorvMdrv_Req *req, Int32 status))
{
    req->ownDone = done;
    memset(&req->procList, 0, sizeof(req->procList));
    return submit(rh, req, NULL);
}

void JorvMdrv_reqComplete(JorvMdrv_Req *req)
{
    JORV_assert((NULL != req) && (NULL != req->owner));
    JorvMdrv_ReqHandle *rh = req->owner;
    JorvMdrv_ReqGroup *g = rh->group;
    /* The driver's short step (what the request gives back to the host),
     * before the request is published. */
    if (NULL != rh->ops->complete) {
        rh->ops->complete(rh->drv, req);
    }
    Tarnos_MaskLock mask;
    if (0U != rh->numInHw) {
        rh->numInHw--;
    }
    freeSetOf(rh, req);
    req->finished = TRUE;
    publishIfReady(rh, req);
    /* The handler builds nothing: what waits goes to the builder, unless
     * the token's holder is at work (it starts what waits after its own
     * submission). */
    if ((TRUE == g->building) || (TRUE != startable(g))) {
        return;
    }
    g->building = TRUE;
    handOver(g);
}

Int32 JorvMdrv_reqCollect(JorvMdrv_ReqHandle *rh, TRLX_ProcessList *hostPl, UInt32 timeout)
{
    {
        /* Nothing outstanding: nothing can arrive, so a wait would never end. */
        Tarnos_MaskLock mask;
        if (0U == rh->numOutstanding) {
            return TRLX_ENO_MORE_BUFFERS;
        }
    }
    if ((NULL != rh->doneSem) && (TRUE != Semaphore_pend(rh->doneSem, timeout))) {
        Tarnos_MaskLock mask;
        return (0U == rh->numOutstanding) ? TRLX_ENO_MORE_BUFFERS : TRLX_EAGAIN;
    }
    JorvMdrv_Req *req;
    {
        Tarnos_MaskLock mask;
        req = popFront(&rh->doneHead, &rh->doneTail);
        if (NULL == req) {
            return (0U == rh->numOutstanding) ? TRLX_ENO_MORE_BUFFERS : TRLX_EAGAIN;
        }
    }
    (void)JorvMdrv_giveHostLists(hostPl, &req->procList);
    Tarnos_MaskLock mask;
    rh->numOutstanding--;
    giveRecord(rh->recs, req);
    return TRLX_SOK;
}

UInt32 JorvMdrv_reqStopWaiting(JorvMdrv_ReqHandle *rh)
{
    Tarnos_MaskLock mask;
    UInt32 n = 0U;
    for (JorvMdrv_Req *req = popFront(&rh->waitHead, &rh->waitTail); NULL != req;
         req = popFront(&rh->waitHead, &rh->waitTail)) {
        rh->numWaiting--;
        handBack(rh, req, TRLX_EAGAIN); /* stopped before it ran: send it again */
        n++;
    }
    return n;
}

UInt32 JorvMdrv_reqOutstanding(JorvMdrv_ReqHandle *rh)
{
    Tarnos_MaskLock mask;
    return rh->numOutstanding;
}

void JorvMdrv_reqHold(JorvMdrv_ReqHandle *rh)
{
    Tarnos_MaskLock mask;
    rh->held = TRUE;
}

void JorvMdrv_reqResume(JorvMdrv_ReqHandle *rh)
{
    JorvMdrv_ReqGroup *g = rh->group;
    {
        Tarnos_MaskLock mask;
        rh->held = FALSE;
        if ((NULL == rh->waitHead) || (TRUE == g->building)) {
            return; /* nothing waits, or the token's holder starts it */
        }
        g->building = TRUE;
    }
    drainAndRelease(g);
}

void JorvMdrv_reqDeliver(JorvMdrv_ReqHandle *rh, JorvMdrv_Req *req)
{
    Tarnos_MaskLock mask;
    req->owner = rh;
    req->set = JORVMDRV_REQ_NO_SET;
    req->answering = FALSE;
    req->taken = TRUE;
    req->finished = TRUE;
    rh->numOutstanding++;
    /* The driver's call answers for it: no notification. */
    pushBack(&rh->doneHead, &rh->doneTail, req);
    if (NULL != rh->doneSem) {
        Semaphore_post(rh->doneSem);
    }
}

Bool JorvMdrv_reqIsFinished(JorvMdrv_ReqHandle *rh, const JorvMdrv_Req *req)
{
    Tarnos_MaskLock mask;
    for (const JorvMdrv_Req *r = rh->doneHead; NULL != r; r = r->next) {
        if (r == req) {
            return TRUE;
        }
    }
    return FALSE;
}
