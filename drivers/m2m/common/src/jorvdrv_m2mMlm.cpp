/*
 * Memory-to-memory list manager.
 */
#include "drivers/m2m/common/src/jorvdrv_m2mMlm.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"
#include "tarnos/tarnos_hostaccess.h"
#include "trlx.h"

// The lock exists only between Mlm_init and Mlm_deInit; outside that time registration returns
// NULL and unregistration TRLX_EFAIL.
Mlm_Obj MlmObj;
// A client's handle points straight into this table, so a slot that is given back and registered
// again yields the same handle value.
Mlm_InstInfo MlmInstInfo[MLM_MAX_CLIENTS];
// Row s, column k describes the same control block for as long as the slot is registered; only the
// queue that holds the record changes.
Mlm_QueueObj MlmQueueObj[MLM_MAX_CLIENTS][MLM_NUM_CTRL_DESC_BLOCKS];
/* The VPDMA reads these blocks as part of each client's list: non-cached. */
alignas(16) UInt8 MlmCtrlDescMem[MLM_MAX_CLIENTS * MLM_NUM_CTRL_DESC_BLOCKS * MLM_CTRL_BLOCK_SIZE]
    __attribute__((section(".bss:extMemNonCache:m2m")));
Mlm_Diag MlmDiag;

static_assert(sizeof(MlmCtrlDescMem) == 21120u, "6 x 10 blocks of 352 bytes");
static_assert(0u == (MLM_CTRL_BLOCK_SIZE % JORVHAL_VPDMA_DESC_ALIGN), "blocks stay 16-byte aligned");
// 20 descriptors of 16 bytes fill 0x000 to 0x13F, right up to the send interrupt at 0x140.
static_assert(MLM_SI_DESC_OFFSET == MLM_MAX_CHANNELS * JORVHAL_VPDMA_CTRL_DESC_SIZE, "room for 20 syncs");

namespace {

inline UInt8 *bytes(Ptr p) { return static_cast<UInt8 *>(p); }

/* Sync-on-channel descriptors below the send interrupt, entry 0 highest;
 * the block's control span then starts at the lowest of them. */
void writeSyncDescs(Mlm_QueueObj *qObj, const JorvHal_VpdmaChannel *channels, UInt32 numChannels)
{
    // Entry 0 goes to block offset 0x130, entry 1 to 0x120 and entry 19 to 0x000. Filling
    // downwards keeps the syncs next to the send interrupt whatever their number, so one
    // contiguous span can run on into it.
    for (UInt32 i = 0u; i < numChannels; i++) {
        JorvHal_vpdmaCreateSOCHCtrlDesc(bytes(qObj->siDescPtr) - (JORVHAL_VPDMA_CTRL_DESC_SIZE * (i + 1u)),
                                        channels[i]);
    }
}

void setSyncSpan(Mlm_QueueObj *qObj, UInt32 numChannels)
{
    // The span ends just before the send interrupt: 3 channels give start 0x110 and 48 bytes.
    // Mlm_submit lengthens it when another request is chained behind.
    qObj->ctrlDescPtr = bytes(qObj->siDescPtr) - (JORVHAL_VPDMA_CTRL_DESC_SIZE * numChannels);
    qObj->ctrlDescSize = JORVHAL_VPDMA_CTRL_DESC_SIZE * numChannels;
}

/* Reports one finished request and gives its block back (the block freed
 * last is taken next). */
void completeRequest(Mlm_InstInfo *instInfo, Mlm_QueueObj *qObj)
{
    // During the callback this block is on no queue. A submission made from inside it needs
    // another free block, and fails with TRLX_EFAIL if all the others are in use.
    JORV_assert(NULL != instInfo->clientInfo.reqCompleteCb);
    (void)instInfo->clientInfo.reqCompleteCb(qObj->submitReqInfo);
    qObj->submitReqInfo = NULL;
    JorvUtils_linkNodeToHead(instInfo->freeCtrlDesc, &qObj->qElem);
}

// Takes the record off the list; NULL when the list is empty.
Mlm_QueueObj *headRecord(JorvUtils_Handle list)
{
    JorvUtils_Node *node = JorvUtils_unLinkNodeFromHead(list);
    return (NULL != node) ? static_cast<Mlm_QueueObj *>(node->data) : NULL;
}

// Only looks: the record stays linked. The walk is short, as a client has ten records at most.
Mlm_QueueObj *tailRecord(JorvUtils_Handle list)
{
    JorvUtils_Node *node = JorvUtils_getHeadNode(list);
    while ((NULL != node) && (NULL != node->next)) {
        node = node->next;
    }
    return (NULL != node) ? static_cast<Mlm_QueueObj *>(node->data) : NULL;
}

/* A failed registration: gives back what it took, newest first. */
void undoRegister(Mlm_InstInfo *instInfo)
{
    // Also called before the lists are made. A slot being registered starts with these handles
    // NULL, so what was not created is skipped.
    JorvUtils_Handle *lists[] = {&instInfo->activeQueue, &instInfo->requestQueue, &instInfo->freeCtrlDesc};
    for (JorvUtils_Handle *list : lists) {
        if (NULL != *list) {
            (void)JorvUtils_deleteLinkList(*list);
            *list = NULL;
        }
    }
    if (NULL != instInfo->jemListCmplHandle) {
        (void)Jem_unRegister(instInfo->jemListCmplHandle);
        instInfo->jemListCmplHandle = NULL;
    }
    if (NULL != instInfo->jemSendIntrHandle) {
        (void)Jem_unRegister(instInfo->jemSendIntrHandle);
        instInfo->jemSendIntrHandle = NULL;
    }
    // The list number and the send interrupt go back only after no hook is registered on them.
    mlmFreeResource(instInfo);
}

} // namespace

Int32 Mlm_init(Ptr arg)
{
    (void)arg;
    for (UInt32 i = 0u; i < MLM_MAX_CLIENTS; i++) {
        memset(&MlmInstInfo[i], 0, sizeof(MlmInstInfo[i]));
        // The slot number picks the row of queue records and the ten control blocks that go with
        // it.
        MlmInstInfo[i].instNum = i;
        MlmInstInfo[i].isRegistered = FALSE;
        MlmInstInfo[i].isListAllocated = FALSE;
        MlmInstInfo[i].isListActive = FALSE;
    }
    memset(&MlmDiag, 0, sizeof(MlmDiag));
    Jorv_hostAccessDmaArea(MlmCtrlDescMem, static_cast<UInt32>(sizeof(MlmCtrlDescMem)));
    MlmObj.semHandle = Semaphore_create(1, NULL);
    return (NULL == MlmObj.semHandle) ? TRLX_EFAIL : TRLX_SOK;
}

Int32 Mlm_deInit(Ptr arg)
{
    (void)arg;
    // The slots are left as they are, so clients have to unregister first: without the lock
    // Mlm_unRegister can no longer release anything.
    if (NULL != MlmObj.semHandle) {
        Semaphore_delete(&MlmObj.semHandle);
        MlmObj.semHandle = NULL;
    }
    return TRLX_SOK;
}

Mlm_Handle Mlm_register(const Mlm_ClientInfo *clientInfo)
{
    JORV_assert(NULL != clientInfo);
    if (NULL == MlmObj.semHandle) {
        return NULL;
    }
    /* A static client's channels are written into every block below the
     * send interrupt: 21 would run below the block, 0 would end each
     * request with a reload of size 0. */
    if ((TRUE == clientInfo->isChannelStatic) &&
        ((0u == clientInfo->numChannels) || (clientInfo->numChannels > MLM_MAX_CHANNELS))) {
        return NULL;
    }

    // Covers the search for a slot as well as filling it, so two tasks cannot pick the same one.
    Tarnos_SemLock lock(MlmObj.semHandle);
    Mlm_InstInfo *instInfo = NULL;
    for (UInt32 i = 0u; i < MLM_MAX_CLIENTS; i++) {
        if (FALSE == MlmInstInfo[i].isRegistered) {
            instInfo = &MlmInstInfo[i];
            break;
        }
    }
    if (NULL == instInfo) {
        return NULL;
    }
    // Set before the allocation and the hook registration below, which both take it as their
    // count.
    instInfo->numSiSrc = MLM_NUM_SI_SRC;
    JORV_assert(FALSE == instInfo->isListAllocated);

    UInt8 listNum = 0u;
    if (TRLX_SOK != Jrm_allocList(&listNum, JRM_LIST_TYPE_M2M)) {
        return NULL;
    }
    instInfo->listNum = listNum;
    // The list is released by hand on this path: isListAllocated is still FALSE, so
    // mlmFreeResource would skip it.
    if (TRLX_SOK != Jrm_allocSendIntr(instInfo->siEventNum, instInfo->numSiSrc)) {
        (void)Jrm_releaseList(listNum);
        return NULL;
    }
    instInfo->isListAllocated = TRUE;

    /* Send interrupts before list-complete within one interrupt. */
    instInfo->jemSendIntrHandle = Jem_register(JEM_EG_SI, instInfo->siEventNum, instInfo->numSiSrc, JEM_PRIORITY0,
                                               mlmSendIntrIsr, instInfo);
    // The hooks go in before the queues exist. That works because both return at once while
    // isListActive is FALSE.
    instInfo->jemListCmplHandle =
        Jem_register(JEM_EG_LISTCOMPLETE, &instInfo->listNum, 1u, JEM_PRIORITY1, mlmListCompleteIsr, instInfo);
    // The slot was not yet marked registered, so after the undo the next caller can take it.
    if ((NULL == instInfo->jemSendIntrHandle) || (NULL == instInfo->jemListCmplHandle)) {
        undoRegister(instInfo);
        return NULL;
    }

    instInfo->freeCtrlDesc = JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_PRIORITY);
    instInfo->requestQueue = JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_PRIORITY);
    instInfo->activeQueue = JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_PRIORITY);
    if ((NULL == instInfo->freeCtrlDesc) || (NULL == instInfo->requestQueue) || (NULL == instInfo->activeQueue)) {
        undoRegister(instInfo);
        return NULL;
    }

    for (UInt32 k = 0u; k < MLM_NUM_CTRL_DESC_BLOCKS; k++) {
        Mlm_QueueObj *qObj = &MlmQueueObj[instInfo->instNum][k];
        // Block 3 of slot 2 is block 23 overall and starts at byte 23 * 352 = 8096.
        UInt8 *block = &MlmCtrlDescMem[((instInfo->instNum * MLM_NUM_CTRL_DESC_BLOCKS) + k) * MLM_CTRL_BLOCK_SIZE];
        // The queue helpers hand back node->data, so this has to point to the record itself.
        qObj->qElem.data = qObj;
        qObj->descPtr = block;
        // A starting value only: setSyncSpan or Mlm_submit replaces it before the block is used.
        qObj->ctrlDescPtr = block + MLM_CTRL_DESC_OFFSET;
        qObj->siDescPtr = block + MLM_SI_DESC_OFFSET;
        qObj->rlDescPtr = block + MLM_RL_DESC_OFFSET;
        qObj->ctrlDescSize = 0u;
        qObj->submitReqInfo = NULL;
        qObj->mlmInstInfo = instInfo;
        // Linking at the head reverses the order, so block 9 is the first to be taken.
        JorvUtils_linkNodeToHead(instInfo->freeCtrlDesc, &qObj->qElem);
    }

    // From here on the copy is used, and the caller's record need not outlive the call.
    instInfo->clientInfo = *clientInfo;
    instInfo->isRegistered = TRUE;
    instInfo->ctrlDescSize = MLM_CTRL_BLOCK_SIZE;

    for (UInt32 k = 0u; k < MLM_NUM_CTRL_DESC_BLOCKS; k++) {
        Mlm_QueueObj *qObj = &MlmQueueObj[instInfo->instNum][k];
        // The send interrupt is the same for all of the client's requests, so it is written once
        // here and not again at submission. The same goes for a static client's syncs.
        JorvHal_vpdmaCreateSICtrlDesc(qObj->siDescPtr, instInfo->siEventNum[0]);
        if (TRUE == instInfo->clientInfo.isChannelStatic) {
            writeSyncDescs(qObj, instInfo->clientInfo.channelNum, instInfo->clientInfo.numChannels);
            setSyncSpan(qObj, instInfo->clientInfo.numChannels);
        }
        JorvHal_vpdmaCreateDummyDesc(qObj->rlDescPtr);
    }
    return instInfo;
}

Int32 Mlm_unRegister(Mlm_Handle handle)
{
    JORV_assert(NULL != handle);
    if (NULL == MlmObj.semHandle) {
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(MlmObj.semHandle);
    // An outstanding request would still have the VPDMA reading its block and a callback to make,
    // so both queues have to be empty before anything is torn down.
    JORV_assert(TRUE == JorvUtils_isListEmpty(handle->activeQueue));
    JORV_assert(TRUE == JorvUtils_isListEmpty(handle->requestQueue));
    mlmFreeQueues(handle);
    mlmFreeResource(handle);
    memset(&handle->clientInfo, 0, sizeof(handle->clientInfo));
    if (NULL != handle->jemSendIntrHandle) {
        (void)Jem_unRegister(handle->jemSendIntrHandle);
        handle->jemSendIntrHandle = NULL;
    }
    if (NULL != handle->jemListCmplHandle) {
        (void)Jem_unRegister(handle->jemListCmplHandle);
        handle->jemListCmplHandle = NULL;
    }
    // Cleared last: the slot can now be taken again, and until it is, Mlm_submit on the old handle
    // returns TRLX_EFAIL.
    handle->isRegistered = FALSE;
    return TRLX_SOK;
}

void mlmFreeQueues(Mlm_InstInfo *instInfo)
{
    JORV_assert(NULL != instInfo);
    if (NULL != instInfo->freeCtrlDesc) {
        // All ten blocks have to be home; a smaller count means a request is still queued or
        // running.
        JORV_assert(MLM_NUM_CTRL_DESC_BLOCKS == JorvUtils_getNumNodes(instInfo->freeCtrlDesc));
        for (Mlm_QueueObj *qObj = headRecord(instInfo->freeCtrlDesc); NULL != qObj;
             qObj = headRecord(instInfo->freeCtrlDesc)) {
            // Mlm_register fills these fields in again for the slot's next client.
            qObj->ctrlDescPtr = NULL;
            qObj->siDescPtr = NULL;
            qObj->rlDescPtr = NULL;
            qObj->ctrlDescSize = 0u;
            qObj->submitReqInfo = NULL;
            qObj->qElem.data = NULL;
        }
    }
    JorvUtils_Handle *lists[] = {&instInfo->freeCtrlDesc, &instInfo->requestQueue, &instInfo->activeQueue};
    for (JorvUtils_Handle *list : lists) {
        if (NULL != *list) {
            (void)JorvUtils_deleteLinkList(*list);
            *list = NULL;
        }
    }
}

void mlmFreeResource(Mlm_InstInfo *instInfo)
{
    JORV_assert(NULL != instInfo);
    // One flag stands for both the list and the send interrupt, so a second call releases nothing
    // twice.
    if (TRUE != instInfo->isListAllocated) {
        return;
    }
    (void)Jrm_releaseList(static_cast<UInt8>(instInfo->listNum));
    (void)Jrm_releaseSendIntr(instInfo->siEventNum, instInfo->numSiSrc);
    instInfo->isListAllocated = FALSE;
}

Int32 Mlm_submit(Mlm_Handle handle, Mlm_SubmitReqInfo *reqInfo)
{
    JORV_assertOr(NULL != handle, return TRLX_EFAIL);
    JORV_assert(NULL != reqInfo);
    if (TRUE != handle->isRegistered) {
        return TRLX_EFAIL;
    }
    // The queues and isListActive are shared with the two event hooks. If list-complete came
    // between the test of isListActive and the linking below, the request would wait on a list
    // that had already gone idle, with nothing left to post it.
    Tarnos_MaskLock lock;

    const Bool isStatic = (TRUE == handle->clientInfo.isChannelStatic);
    const Bool useSoc = (MLM_SRT_USE_SOC == reqInfo->submitReqType);
    // For a static client the request's own channel count is ignored; the registered one was
    // checked at registration.
    if (useSoc && !isStatic && ((0u == reqInfo->numChannels) || (reqInfo->numChannels > MLM_MAX_CHANNELS))) {
        return TRLX_EFAIL;
    }
    Mlm_QueueObj *qObj = headRecord(handle->freeCtrlDesc);
    if (NULL == qObj) {
        return TRLX_EFAIL;
    }
    qObj->submitReqInfo = reqInfo;
    // The block's previous use may have left a reload into an older request here. The dummy
    // removes it until a new follower is chained.
    JorvHal_vpdmaCreateDummyDesc(qObj->rlDescPtr);

    if (useSoc) {
        const UInt32 n = isStatic ? handle->clientInfo.numChannels : reqInfo->numChannels;
        if (!isStatic) {
            writeSyncDescs(qObj, reqInfo->channelNum, n);
        }
        // Also shrinks the span back, since chaining may have lengthened it the last time the
        // block was used.
        setSyncSpan(qObj, n);
    } else {
        // With no syncs to run, the request's last reload still needs something to lead to: the
        // 16-byte dummy in the block's reload slot.
        qObj->ctrlDescPtr = qObj->rlDescPtr;
        qObj->ctrlDescSize = JORVHAL_VPDMA_CTRL_DESC_SIZE;
    }
    // Joins the client's descriptors to the block. With 3 channels the reload leads to block
    // offset 0x110 for 48 bytes.
    JorvHal_vpdmaCreateRLCtrlDesc(reqInfo->lastRlDescAddr, qObj->ctrlDescPtr, qObj->ctrlDescSize);

    if (TRUE == handle->isListActive) {
        // Only waiting requests are chained; the posted list is left alone. With nothing waiting,
        // this request becomes the first of the next list and needs no link.
        Mlm_QueueObj *prev = tailRecord(handle->requestQueue);
        if (NULL != prev) {
            /* The waiting request in front now runs its send interrupt and
             * reloads into this one instead of ending the list. */
            Mlm_SubmitReqInfo *prevReq = prev->submitReqInfo;
            Ptr start = prev->ctrlDescPtr;
            if (MLM_SRT_USE_SOC == prevReq->submitReqType) {
                // Syncs, send interrupt and reload lie in a row: 3 channels grow from 48 to 80
                // bytes, 0x110 to the block's end at 0x160.
                prev->ctrlDescSize += 2u * JORVHAL_VPDMA_CTRL_DESC_SIZE;
            } else {
                // Without syncs the span grows from the 16-byte reload slot to 32 bytes and has to
                // start earlier, at the send interrupt.
                prev->ctrlDescSize += JORVHAL_VPDMA_CTRL_DESC_SIZE;
                start = prev->siDescPtr;
                prev->ctrlDescPtr = start;
            }
            // The earlier reload still carries the old start and size, so it is written again.
            // This happens once per request, because the new one then becomes the tail.
            JorvHal_vpdmaCreateRLCtrlDesc(prevReq->lastRlDescAddr, start, prev->ctrlDescSize);
            JorvHal_vpdmaCreateRLCtrlDesc(prev->rlDescPtr, reqInfo->reqStartAddr, reqInfo->firstChannelSize);
        }
        // Linked only after the tail was looked up; otherwise the request would be chained to
        // itself.
        JorvUtils_linkNodeToTail(handle->requestQueue, &qObj->qElem);
        return TRLX_SOK;
    }

    // An idle list implies both queues are empty: mlmListCompleteIsr clears isListActive only when
    // nothing is left.
    JORV_assert(TRUE == JorvUtils_isListEmpty(handle->requestQueue));
    JORV_assert(TRUE == JorvUtils_isListEmpty(handle->activeQueue));
    JorvUtils_linkNodeToTail(handle->activeQueue, &qObj->qElem);
    handle->isListActive = TRUE;
    // This request has no follower, so its span stops short of the send interrupt and
    // mlmListCompleteIsr reports it.
    const Int32 status = JorvHal_vpdmaPostList(static_cast<UInt8>(handle->listNum), JORVHAL_VPDMA_LT_NORMAL,
                                               reqInfo->reqStartAddr, reqInfo->firstChannelSize, 1u);
    if (TRLX_SOK != status) {
        /* Not posted: it would never complete. The client keeps it. */
        JorvUtils_unLinkNode(handle->activeQueue, &qObj->qElem);
        qObj->submitReqInfo = NULL;
        // Restores the idle state as it was before the call. The callback is not made; the return
        // value is the client's only notice.
        JorvUtils_linkNodeToHead(handle->freeCtrlDesc, &qObj->qElem);
        handle->isListActive = FALSE;
        return TRLX_EFAIL;
    }
    return TRLX_SOK;
}

void mlmSendIntrIsr(const UInt32 *event, UInt32 numEvents, Ptr arg)
{
    (void)event;
    (void)numEvents;
    Mlm_InstInfo *instInfo = static_cast<Mlm_InstInfo *>(arg);
    if ((NULL == instInfo) || (TRUE != instInfo->isListActive)) {
        return;
    }
    // Requests run in queue order, so the interrupt belongs to the oldest active one.
    Mlm_QueueObj *qObj = headRecord(instInfo->activeQueue);
    JORV_assert(NULL != qObj);
    completeRequest(instInfo, qObj);
}

void mlmListCompleteIsr(const UInt32 *event, UInt32 numEvents, Ptr arg)
{
    (void)event;
    (void)numEvents;
    Mlm_InstInfo *instInfo = static_cast<Mlm_InstInfo *>(arg);
    if ((NULL == instInfo) || (TRUE != instInfo->isListActive)) {
        return;
    }
    // Usually just the last request is left; others whose send interrupt was not handled are
    // reported here too, in order. isListActive stays TRUE meanwhile, so a submission from a
    // callback joins the request queue instead of posting on its own.
    for (JorvUtils_Node *node = JorvUtils_unLinkNodeFromHead(instInfo->activeQueue); NULL != node;
         node = JorvUtils_unLinkNodeFromHead(instInfo->activeQueue)) {
        Mlm_QueueObj *qObj = static_cast<Mlm_QueueObj *>(node->data);
        JORV_assert(NULL != qObj);
        completeRequest(instInfo, qObj);
    }
    // Tested after the callbacks, so that requests they submitted are picked up now.
    if (TRUE == JorvUtils_isListEmpty(instInfo->requestQueue)) {
        instInfo->isListActive = FALSE;
        return;
    }
    // The waiting requests are already chained by their reloads, so all move together and one post
    // runs them. If B and C were submitted while A ran, posting B runs both: B is reported at its
    // send interrupt, C at the next list-complete.
    for (Mlm_QueueObj *qObj = headRecord(instInfo->requestQueue); NULL != qObj;
         qObj = headRecord(instInfo->requestQueue)) {
        JorvUtils_linkNodeToTail(instInfo->activeQueue, &qObj->qElem);
    }
    JorvUtils_Node *head = JorvUtils_getHeadNode(instInfo->activeQueue);
    // The head stays linked; only its first piece is passed to the post, and the reloads lead on
    // from there.
    const Mlm_SubmitReqInfo *first = static_cast<Mlm_QueueObj *>(head->data)->submitReqInfo;
    const Int32 status = JorvHal_vpdmaPostList(static_cast<UInt8>(instInfo->listNum), JORVHAL_VPDMA_LT_NORMAL,
                                               first->reqStartAddr, first->firstChannelSize, 1u);
    if (TRLX_SOK != status) {
        /* Only after the layer's bounded waits ran out: the engine is stuck.
         * These requests never ran, so they are not reported. */
        MlmDiag.listCmplPostFailures++;
        JORV_ERRPRINT("EFAIL: list %u refused the waiting requests (%u times)\n",
                      static_cast<unsigned>(instInfo->listNum), static_cast<unsigned>(MlmDiag.listCmplPostFailures));
        JORV_assert(TRLX_SOK == status);
    }
}
