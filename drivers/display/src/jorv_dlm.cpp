/*
 * Display list manager: clients, descriptor memory, start and stop requests.
 */
#include "drivers/display/src/jorv_dlm.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"
#include "drivers/display/src/jorv_dlmPriv.h"
#include "trlx.h"

// Turns client requests into changes of a display list's circular chain of descriptor blocks. A
// client is registered, given descriptor memory, then started and stopped by requests:
// checkStartStopPrms finds the list object and counts its clients, processStartStopReq relinks the
// chain and fills one reload queue per set. For a list not yet running, JorvDlm_startStopClients
// writes both queues out itself and posts the list; otherwise the period task writes them at the
// next frame boundaries. A request must therefore find the queues of the one before it empty. A
// list is given back when its client count is zero.
#define DLM_ERR(fmt, ...) JORV_ERRPRINT(fmt, ##__VA_ARGS__)

namespace {

/* Closing reload of set s (out of the set) and its LM-FID reload. */
inline Ptr closingReload(const JorvDlm_List *l, UInt32 s) { return l->listCtrlNode[s][2].nodeRldDesc; }
inline Ptr lmfidReload(const JorvDlm_List *l, UInt32 s) { return l->listCtrlNode[s][1].nodeRldDesc; }

// i counts within the queue of set s, not over both sets, so the two queues are filled side by
// side.
void queueEntry(JorvDlm_List *l, UInt32 s, UInt32 i, Ptr rldDesc, Ptr addr, UInt32 size)
{
    JORV_assert(i < DLM_MAX_UPDATES);
    l->updateRldDesc[s][i] = rldDesc;
    l->updateRldAddr[s][i] = addr;
    l->updateRldSize[s][i] = size;
}

// Takes one reference on the list for each client to start: the first sets the list object up if
// needed, later ones find it by its number. A request that only stops clients takes no reference
// and gets the list from those clients. Clients started and stopped together must be on the same
// list.
JorvDlm_List *checkStartStopPrms(const JorvDlm_Request *req)
{
    JorvDlm_List *listObj = NULL;
    for (UInt32 c = 0u; c < req->numStart; c++) {
        JorvDlm_Client *client = req->startClients[c];
        JORV_assert(NULL != client);
        JORV_assert(TRUE == client->state.isDescMemSet);
        JORV_assert(TRUE != client->state.isStarted);
        JorvDlm_List *l = jorvDlmAllocListObject(req->listNum, req->lmfid, req->socChNum);
        if (NULL == l) {
            DLM_ERR("Alloc list object failed!!\n");
            // c references were taken before this failure: at c = 2 two are dropped, at c = 0 none
            // and listObj is still NULL. The list object stays set up until
            // JorvDlm_freeListResource.
            for (UInt32 k = 0u; k < c; k++) {
                (void)jorvDlmFreeListObject(listObj);
            }
            return NULL;
        }
        listObj = l;
    }
    for (UInt32 c = 0u; c < req->numStop; c++) {
        JorvDlm_Client *client = req->stopClients[c];
        JORV_assert(NULL != client);
        JORV_assert(TRUE == client->state.isStarted);
        JORV_assert((NULL != client->listObj) && (client->listObj->listNum == req->listNum));
        listObj = client->listObj;
    }
    // The queues are filled from index 0, so entries of an earlier request not yet written out
    // would be overwritten.
    JORV_assert((NULL == listObj) || (0u == listObj->totalUpdates));
    return listObj;
}

// Stops go before starts because jorvDlmApplyQueue writes entries in index order: where both
// change the same reload, the start's entry, made against the chain without the stopped blocks, is
// the one that stays.
Int32 processStartStopReq(JorvDlm_List *l, const JorvDlm_Request *req)
{
    UInt32 startIndex = 0u;
    UInt32 total = 0u;
    for (UInt32 c = 0u; c < req->numStop; c++) {
        JorvDlm_Client *client = req->stopClients[c];
        const UInt32 n = jorvDlmUnlinkClientDesc(client, startIndex);
        // n counts the blocks of both sets while startIndex serves both queues, so a client must
        // use as many blocks in set 0 as in set 1. Three blocks a set give n = 6 and move
        // startIndex by 3.
        startIndex += n / 2u;
        total += n;
        client->state.isStarted = FALSE;
    }
    for (UInt32 c = 0u; c < req->numStart; c++) {
        JorvDlm_Client *client = req->startClients[c];
        client->listObj = l;
        const UInt32 n = jorvDlmLinkClientDesc(client, startIndex);
        startIndex += n / 2u;
        total += n;
        client->state.isStarted = TRUE;
    }
    /* Only the control blocks left: the list runs out. */
    if (DLM_NUM_DESC_SET * DLM_NUM_CTRL_BLOCKS == JorvUtils_getNumNodes(l->descListHandle)) {
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            const UInt32 o = 1u - s;
            // Enters the other set at its send interrupt descriptor, 48 - 16 = 32 bytes, so the
            // channel sync descriptor at the start of that block is not run.
            queueEntry(l, s, startIndex, closingReload(l, s), l->siDesc[o], l->listCtrlNode[o][0].nodeSize - 16u);
            // 32 - 16 = 16 bytes: the set's last block is fetched without its final descriptor, so
            // nothing hands the list on to the next set.
            queueEntry(l, s, startIndex + 1u, lmfidReload(l, s), l->listCtrlNode[s][2].nodeAddr,
                       l->listCtrlNode[s][2].nodeSize - 16u);
        }
        total += 4u;
    }
    const UInt32 perSet = total / 2u;
    // Four starts and four stops of five blocks, plus the two run-out entries, stay within 42 a
    // set.
    JORV_assert(perSet < DLM_MAX_UPDATES);
    /* Set 0's closing reload is fetched only after set 0's sync release:
     * it is rewritten from set 1's queue, applied while set 0 runs. */
    for (UInt32 i = 0u; i < perSet; i++) {
        // The run-out entries above put this reload in queue 0, with set 1's closing reload at the
        // same index of queue 1. Swapping slot i trades the two, so each set's closing reload is
        // written while that same set runs.
        if (l->updateRldDesc[0][i] == closingReload(l, 0u)) {
            Ptr a = l->updateRldAddr[0][i];
            UInt32 sz = l->updateRldSize[0][i];
            Ptr d = l->updateRldDesc[0][i];
            l->updateRldAddr[0][i] = l->updateRldAddr[1][i];
            l->updateRldSize[0][i] = l->updateRldSize[1][i];
            l->updateRldDesc[0][i] = l->updateRldDesc[1][i];
            l->updateRldAddr[1][i] = a;
            l->updateRldSize[1][i] = sz;
            l->updateRldDesc[1][i] = d;
        }
    }
    // Started clients with a callback are parked here and join cbListHandle once their blocks are
    // written into the chain: in JorvDlm_startStopClients for a list not yet running, otherwise in
    // jorvDlmRunPeriod.
    l->totalClientCbUpdates = 0u;
    for (UInt32 c = 0u; c < req->numStart; c++) {
        JorvDlm_Client *client = req->startClients[c];
        if (TRUE == client->state.isLocalClient) {
            JORV_assert(l->totalClientCbUpdates < DLM_NUM_CLIENTS);
            l->updateClients[l->totalClientCbUpdates] = client;
            l->totalClientCbUpdates++;
        }
    }
    l->startUpdates = FALSE;
    l->numUpdates[0] = perSet;
    l->numUpdates[1] = perSet;
    // Written last: the period task can cut in before this and takes a total of 0 as nothing to
    // apply, so it does not see a half-filled queue. With 6 entries a set the total is 12, and the
    // two jorvDlmApplyQueue calls bring it to 6 and then 0.
    l->totalUpdates = total;
    return TRLX_SOK;
}

/* A list that could not be posted is not left marked running with started
 * clients nobody will ever call: the request is taken back whole. */
void undoFirstRequest(JorvDlm_List *l, const JorvDlm_Request *req)
{
    for (UInt32 c = 0u; c < req->numStart; c++) {
        JorvDlm_Client *client = req->startClients[c];
        if (TRUE == client->state.isLocalClient) {
            Tarnos_MaskLock lock;
            JorvUtils_unLinkNode(l->cbListHandle, &client->cbNodeObj);
        }
        // The hardware did not take this list, so the reloads are rewritten directly instead of
        // through the queues.
        jorvDlmRemoveClientNow(l, client);
        client->state.isStarted = FALSE;
        client->listObj = NULL;
        (void)jorvDlmFreeListObject(l);
    }
    l->isListRunning = FALSE;
}

} // namespace

/* ------------------------------------------------------- init / de-init */

namespace {

// Aligned to 8 bytes, as the Arm procedure call standard requires of a stack.
alignas(8) UInt8 gDlmPeriodTaskStack[DLM_PERIOD_TASK_STACK_SIZE];

void periodTask(UArg arg0, UArg arg1)
{
    (void)arg0;
    (void)arg1;
    for (;;) {
        (void)Semaphore_pend(JorvDlmPoolObj.periodSem, TARNOS_WAIT_FOREVER);
        // periodSem is binary, so several send interrupts can leave a single post. This call
        // empties the pending rings of all lists before the task waits again.
        jorvDlmRunPendingPeriods();
    }
}

// Also cleans up a half-made set-up, when either create in JorvDlm_init failed. The task goes
// before the semaphore it waits on, and the NULL left in periodSem makes jorvDlmSendInterruptIsr
// skip its post.
void deletePeriodTask(void)
{
    JorvDlm_PoolObj &p = JorvDlmPoolObj;
    /* Above the caller, the task is waiting for its semaphore here. */
    if (NULL != p.periodTask) {
        Task_delete(&p.periodTask);
        p.periodTask = NULL;
    }
    if (NULL != p.periodSem) {
        Semaphore_delete(&p.periodSem);
        p.periodSem = NULL;
    }
}

} // namespace

Int32 JorvDlm_init(void)
{
    JorvDlm_PoolObj &p = JorvDlmPoolObj;
    p.isrWaitSem = NULL;
    p.isrWaitFlag = NULL;
    p.periodTask = NULL;
    p.periodSem = NULL;
    Int32 status = jorvDlmPrivInit();
    if (TRLX_SOK != status) {
        return status;
    }
    Semaphore_Params sp;
    Semaphore_Params_init(&sp);
    sp.mode = Semaphore_Mode_BINARY;
    // Made before the task, which has a higher priority than its creator and can pend on this
    // semaphore as soon as it exists.
    p.periodSem = Semaphore_create(0, &sp);
    if (NULL != p.periodSem) {
        Task_Params tp;
        Task_Params_init(&tp);
        tp.priority = DLM_PERIOD_TASK_PRI;
        tp.stack = gDlmPeriodTaskStack;
        tp.stackSize = sizeof(gDlmPeriodTaskStack);
        tp.name = "DlmPeriod";
        p.periodTask = Task_create(periodTask, &tp);
    }
    if (NULL == p.periodTask) {
        DLM_ERR("Period task create failed!!\n");
        deletePeriodTask();
        (void)jorvDlmPrivDeInit();
        status = TRLX_EALLOC;
    }
    return status;
}

// Lists must have been given back through JorvDlm_freeListResource first: their handlers stay
// registered until then, and jorvDlmPrivDeInit frees the control descriptors the lists run
// through.
Int32 JorvDlm_deInit(void)
{
    // The semaphore is cleared before the flag: a NULL flag beside a semaphore still set would
    // make the list-complete handler post with nobody waiting.
    JorvDlmPoolObj.isrWaitSem = NULL;
    JorvDlmPoolObj.isrWaitFlag = NULL;
    deletePeriodTask();
    return jorvDlmPrivDeInit();
}

void JorvDlm_setIsrWaitSem(Semaphore_Handle sem)
{
    JorvDlmPoolObj.isrWaitSem = sem;
}

// The pointer is kept and read later by the list-complete handler, so the flag must stay valid
// until it is replaced here or JorvDlm_deInit clears it.
void JorvDlm_setIsrWaitFlag(const volatile UInt32 *flag)
{
    JorvDlmPoolObj.isrWaitFlag = flag;
}

// 0 stands both for a list that is not set up and for one without clients.
UInt32 JorvDlm_getNumClients(UInt8 listNum)
{
    const JorvDlm_List *l = jorvDlmGetListObject(listNum);
    return (NULL != l) ? l->numClients : 0u;
}

// The client count falls before a stop request returns, while the hardware may still be in the
// chain. The caller must therefore wait for the list to complete before giving it back; the count
// alone does not show that.
Int32 JorvDlm_freeListResource(UInt8 listNum)
{
    JorvDlm_List *l = jorvDlmGetListObject(listNum);
    if (NULL == l) {
        DLM_ERR("Invalid list number\n");
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(JorvDlmPoolObj.lockSem);
    if (0u != l->numClients) {
        DLM_ERR("Still clients active in the list!!\n");
        return TRLX_EFAIL;
    }
    l->listNum = DLM_FREE_LIST_NUM;
    l->isListRunning = FALSE;
    (void)Jem_unRegister(l->jemSendIntr);
    (void)Jem_unRegister(l->jemListComp);
    l->jemSendIntr = NULL;
    l->jemListComp = NULL;
    // Comes after the handlers are unregistered, so that no period is noted behind it.
    jorvDlmDropPendingPeriods(l);
    // Needs the chain intact, since removing a block goes through its neighbours; the node list is
    // deleted after this.
    jorvDlmUnLinkListCtrlDesc(l);
    (void)Jrm_releaseSendIntr(l->siEventNum, DLM_NUM_DESC_SET);
    (void)JorvUtils_deleteLinkList(l->descListHandle);
    (void)JorvUtils_deleteLinkList(l->cbListHandle);
    l->descListHandle = NULL;
    l->cbListHandle = NULL;
    return TRLX_SOK;
}

/* -------------------------------------------------------------- clients */

JorvDlm_Handle JorvDlm_register(JorvDlm_ClientType clientType, UInt32 isFbMode, JorvDlm_ClientCbFxn cbFxn, Ptr arg)
{
    JorvDlm_Client *client =
        static_cast<JorvDlm_Client *>(JorvUtils_alloc(&JorvDlmPoolObj.clientPoolPrm, sizeof(JorvDlm_Client)));
    if (NULL == client) {
        DLM_ERR("Alloc client object failed!!\n");
        return NULL;
    }
    client->clientType = clientType;
    client->isFbMode = isFbMode;
    client->cbFxn = cbFxn;
    client->arg = arg;
    client->state.isLocalClient = (NULL != cbFxn) ? TRUE : FALSE;
    client->listObj = NULL;
    client->state.isRegistered = TRUE;
    client->state.isDescMemSet = FALSE;
    client->state.isStarted = FALSE;
    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
        for (UInt32 k = 0u; k < DLM_MAX_DESC_BLOCKS; k++) {
            UInt32 value = JorvDlmDescNodePriorityTbl[k];
            if ((1u == k) && (TRUE == isFbMode)) {
                value = DLM_FB_MODE_BLOCK1_PRIORITY;
            }
            // The set number in the upper half sorts the whole of set 1 behind set 0: block 0 gets
            // 30 in set 0 and 65536 + 30 = 65566 in set 1.
            client->descNode[s][k].priority = (s << 16) | value;
        }
    }
    return client;
}

Int32 JorvDlm_unRegister(JorvDlm_Handle handle)
{
    if (NULL == handle) {
        return TRLX_EFAIL;
    }
    if (TRUE != handle->state.isRegistered) {
        DLM_ERR("Client not registered!!\n");
        return TRLX_EFAIL;
    }
    /* Stopping here would free blocks the hardware still fetches for up to
     * two frames, with nobody waiting: clients stop through the display
     * controller first. */
    if (TRUE == handle->state.isStarted) {
        DLM_ERR("Client is started!!\n");
        return TRLX_EFAIL;
    }
    if (TRUE == handle->state.isDescMemSet) {
        (void)JorvDlm_clrDescMem(handle);
    }
    handle->listObj = NULL;
    handle->state.isRegistered = FALSE;
    handle->clientType = DLM_CT_GENERIC;
    handle->isFbMode = 0u;
    handle->cbFxn = NULL;
    handle->arg = NULL;
    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
        for (UInt32 k = 0u; k < DLM_MAX_DESC_BLOCKS; k++) {
            handle->descNode[s][k].priority = 0u;
        }
    }
    if (0 != JorvUtils_free(&JorvDlmPoolObj.clientPoolPrm, handle)) {
        DLM_ERR("Free client object failed!!\n");
        return TRLX_EFAIL;
    }
    return TRLX_SOK;
}

// Records the blocks without linking them; the chain changes when a request starts the client.
// Size 0 marks a block as not used, and its addresses may then be NULL. Memory set earlier has to
// be cleared first.
Int32 JorvDlm_setDescMem(JorvDlm_Handle handle, const JorvDlm_DescInfo *descInfo)
{
    JORV_assert((NULL != handle) && (NULL != descInfo));
    if ((NULL == handle) || (NULL == descInfo)) {
        return TRLX_EFAIL;
    }
    JORV_assert(TRUE != handle->state.isDescMemSet);
    handle->state.isDescMemSet = TRUE;
    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
        for (UInt32 k = 0u; k < DLM_MAX_DESC_BLOCKS; k++) {
            JORV_assert((0u == descInfo->descSize[s][k]) ||
                        ((NULL != descInfo->descAddr[s][k]) && (NULL != descInfo->rldDescAddr[s][k])));
            JorvDlm_Node *node = &handle->descNode[s][k];
            node->nodeAddr = descInfo->descAddr[s][k];
            node->nodeSize = descInfo->descSize[s][k];
            node->nodeRldDesc = descInfo->rldDescAddr[s][k];
        }
    }
    return TRLX_SOK;
}

Int32 JorvDlm_clrDescMem(JorvDlm_Handle handle)
{
    if (NULL == handle) {
        return TRLX_EFAIL;
    }
    JORV_assert(TRUE == handle->state.isDescMemSet);
    // While a client is started, a nonzero nodeSize marks a block as linked. Zeroing it here would
    // leave the block in the chain with the unlink code skipping it.
    if (TRUE == handle->state.isStarted) {
        DLM_ERR("Client is started!!\n");
        return TRLX_EFAIL;
    }
    handle->state.isDescMemSet = FALSE;
    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
        for (UInt32 k = 0u; k < DLM_MAX_DESC_BLOCKS; k++) {
            JorvDlm_Node *node = &handle->descNode[s][k];
            node->nodeAddr = NULL;
            node->nodeSize = 0u;
            node->nodeRldDesc = NULL;
        }
    }
    return TRLX_SOK;
}

// Changes the chain at once, past the queues, so descSet must be the idle set. A callback passes 1
// - curSet, which the list reaches only after the release that follows the callbacks.
Int32 JorvDlm_updateDescMem(JorvDlm_Handle handle, UInt32 descSet, const JorvDlm_UpdateDescInfo *descInfo)
{
    JORV_assert((NULL != handle) && (NULL != descInfo));
    JORV_assert(descSet < DLM_NUM_DESC_SET);
    if ((NULL == handle) || (NULL == descInfo) || (descSet >= DLM_NUM_DESC_SET)) {
        return TRLX_EFAIL;
    }
    JORV_assert((TRUE == handle->state.isDescMemSet) && (TRUE == handle->state.isStarted) &&
                (NULL != handle->listObj));
    JorvDlm_List *l = handle->listObj;
    if (NULL == l) {
        return TRLX_EFAIL;
    }
    for (UInt32 k = 0u; k < DLM_MAX_DESC_BLOCKS; k++) {
        JorvDlm_Node *node = &handle->descNode[descSet][k];
        const UInt32 size = descInfo->descSize[k];
        if (0u != size) {
            JORV_assert((NULL != descInfo->descAddr[k]) && (NULL != descInfo->rldDescAddr[k]));
            // A block unused until now is not in the chain yet; it must be linked before its
            // neighbours can be looked up.
            if (0u == node->nodeSize) {
                node->nodeObj.data = node;
                JorvUtils_linkNodePri(l->descListHandle, &node->nodeObj, node->priority);
            }
            // Leads the preceding block to the new memory, then the new reload on to the next
            // block. With table priorities, blocks 0, 1, 2 sit at 30, 20, 10 and are handled back
            // to front: when block 1's reload is written, block 0 already holds its new address.
            JorvHal_vpdmaCreateRLCtrlDesc(jorvDlmPrevNode(node)->nodeRldDesc, descInfo->descAddr[k], size);
            jorvDlmPointReload(descInfo->rldDescAddr[k], jorvDlmNextNode(node));
        } else if (0u != node->nodeSize) {
            jorvDlmRemoveNodeNow(l, node);
        }
        // Stored after the steps above, which need the old nodeSize to tell whether the block was
        // linked.
        node->nodeAddr = descInfo->descAddr[k];
        node->nodeSize = size;
        node->nodeRldDesc = descInfo->rldDescAddr[k];
    }
    return TRLX_SOK;
}

/* ------------------------------------------------------ start and stop */

Int32 JorvDlm_startStopClients(const JorvDlm_Request *reqObj)
{
    JORV_assert(NULL != reqObj);
    JORV_assert(reqObj->listNum < JORVHAL_VPDMA_MAX_LIST);
    JORV_assert((reqObj->numStart < DLM_MAX_START_STOP_CLIENTS) && (reqObj->numStop < DLM_MAX_START_STOP_CLIENTS));
    JORV_assert((0u != reqObj->numStart) || (0u != reqObj->numStop));
    if ((reqObj->listNum >= JORVHAL_VPDMA_MAX_LIST) || (reqObj->numStart >= DLM_MAX_START_STOP_CLIENTS) ||
        (reqObj->numStop >= DLM_MAX_START_STOP_CLIENTS) || ((0u == reqObj->numStart) && (0u == reqObj->numStop))) {
        return TRLX_EFAIL;
    }

    // Takes the references for the clients to start, so a later failure has to give them back, as
    // undoFirstRequest does.
    JorvDlm_List *l = checkStartStopPrms(reqObj);
    if (NULL == l) {
        DLM_ERR("Invalid start/stop params\n");
        return TRLX_EALLOC;
    }

    Tarnos_SemLock lock(l->listSem);
    for (UInt32 c = 0u; c < reqObj->numStop; c++) {
        JorvDlm_Client *client = reqObj->stopClients[c];
        if (TRUE == client->state.isLocalClient) {
            // Callbacks are taken out before the blocks are unlinked, so a stopped client's
            // callback cannot update blocks that are leaving the chain. The mask keeps the period
            // task from walking the list during the change.
            Tarnos_MaskLock mask;
            JorvUtils_unLinkNode(l->cbListHandle, &client->cbNodeObj);
        }
    }
    (void)processStartStopReq(l, reqObj);

    if (TRUE != l->isListRunning) {
        JORV_assert(0u != l->totalUpdates);
        for (UInt32 c = 0u; c < l->totalClientCbUpdates; c++) {
            JorvDlm_Client *client = l->updateClients[c];
            client->cbNodeObj.data = client;
            JorvUtils_linkNodeToHead(l->cbListHandle, &client->cbNodeObj);
            l->updateClients[c] = NULL;
        }
        l->totalClientCbUpdates = 0u;
        // With the list not running there is no idle set to wait for, so both queues are written
        // in one go.
        jorvDlmApplyQueue(l, 0u);
        jorvDlmApplyQueue(l, 1u);
        l->startUpdates = FALSE;
        l->isListRunning = TRUE;
        l->lastSiSet = 1u; /* the list's first set is 0 */
        const JorvUtils_Node *head = JorvUtils_getHeadNode(l->descListHandle);
        // The head is the block of lowest priority value in set 0: a client block at 10 if there
        // is one, or the first control block at 40 if nothing comes before it. It is looked up
        // after the request's blocks are linked.
        jorvDlmPointReload(l->startRldDesc[0], static_cast<const JorvDlm_Node *>(head->data));
        const Int32 status =
            JorvHal_vpdmaPostList(l->listNum, JORVHAL_VPDMA_LT_NORMAL, l->startLmfidDesc[0], DLM_START_BLOCK_SIZE, 1u);
        if (TRLX_SOK != status) {
            DLM_ERR("Posting list %d failed!!\n", static_cast<int>(l->listNum));
            undoFirstRequest(l, reqObj);
            return TRLX_EFAIL;
        }
    }

    // On a running list the stopped blocks leave the hardware's path only when the period task has
    // applied both queues. Their memory must stay untouched after this returns until that has
    // happened.
    for (UInt32 c = 0u; c < reqObj->numStop; c++) {
        JorvDlm_Client *client = reqObj->stopClients[c];
        (void)jorvDlmFreeListObject(l);
        client->listObj = NULL;
    }
    return TRLX_SOK;
}

Int32 JorvDlm_unLinkDctrlClient(JorvDlm_Handle handle)
{
    if (NULL == handle) {
        return TRLX_EFAIL;
    }
    JorvDlm_List *l = handle->listObj;
    JORV_assert((NULL != l) && (DLM_CT_DCTRL_MUX == handle->clientType) && (TRUE == handle->state.isDescMemSet) &&
                (TRUE == handle->state.isStarted));
    if (NULL == l) {
        return TRLX_EFAIL;
    }
    if (TRUE == handle->state.isLocalClient) {
        JorvUtils_unLinkNode(l->cbListHandle, &handle->cbNodeObj);
    }
    // Rewrites the reloads directly, which fits the period task: the list is held at its sync
    // point while callbacks run.
    jorvDlmRemoveClientNow(l, handle);
    handle->state.isStarted = FALSE;
    handle->listObj = NULL;
    // Six blocks are the two sets' control blocks alone. The same run-out reloads as in
    // processStartStopReq are written, here without queues and so without the swap.
    if (DLM_NUM_DESC_SET * DLM_NUM_CTRL_BLOCKS == JorvUtils_getNumNodes(l->descListHandle)) {
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            const UInt32 o = 1u - s;
            JorvHal_vpdmaCreateRLCtrlDesc(closingReload(l, s), l->siDesc[o], l->listCtrlNode[o][0].nodeSize - 16u);
            JorvHal_vpdmaCreateRLCtrlDesc(lmfidReload(l, s), l->listCtrlNode[s][2].nodeAddr,
                                          l->listCtrlNode[s][2].nodeSize - 16u);
        }
    }
    JORV_assert(0u != l->numClients);
    // Lowering a count of 0 would wrap to 0xFFFFFFFF, and JorvDlm_freeListResource would then
    // refuse the list.
    if (0u != l->numClients) {
        l->numClients--;
    }
    return TRLX_SOK;
}
