/*
 * Display list manager: list objects, control descriptors, chain
 * primitives, the interrupt handlers and the period task's work.
 */
#include "drivers/display/src/jorv_dlmPriv.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "common/src/jorv_resrcMgr.h"
#include "trlx.h"

// Holds the pool of list objects and the work done on them at each frame. jorvDlmAllocListObject
// builds a list's control descriptors, links them into a closed ring and registers two handlers;
// client blocks are later linked between them, their reload changes going into per-set queues. The
// send interrupt handler notes a period in the list's ring, and the period task takes it out,
// applies a queue, runs callbacks and releases the list. lockSem guards the taking of list objects
// and their client counts, and interrupt masking guards the ring. The list-complete handler writes
// out what is left in the queues and wakes a waiter.
#define DLM_PRIV_ERR(fmt, ...) JORV_ERRPRINT(fmt, ##__VA_ARGS__)

JorvDlm_PoolObj JorvDlmPoolObj;

// Indexed by block number, not by place in the chain: blocks 2, 1 and 0 come first at 10, 20 and
// 30, then block 3 at 50 and block 4 at 70.
const UInt32 JorvDlmDescNodePriorityTbl[DLM_MAX_DESC_BLOCKS] = {30u, 20u, 10u, 50u, 70u};
// Falls between the client values, so one set runs 10, 20, 30, [40], 50, [60], 70, [80], with the
// control blocks in brackets. Changing a value in either table moves blocks across the sync
// points.
const UInt32 JorvDlmListCtrlNodePriorityTbl[DLM_NUM_CTRL_BLOCKS] = {40u, 60u, 80u};

namespace {

/* (nodeAddr offset, nodeSize, link reload offset) of the control blocks. */
struct CtrlBlockLayout {
    UInt32 addrOffset;
    UInt32 size;
    UInt32 rldOffset;
};
// At 16 bytes a descriptor, the first block fetches three and the other two fetch two each.
constexpr CtrlBlockLayout kCtrlBlocks[DLM_NUM_CTRL_BLOCKS] = {
    {DLM_OFF_SOC, 48u, DLM_OFF_CB0_RLD},
    {DLM_OFF_LMFID, 32u, DLM_OFF_CB1_RLD},
    {DLM_OFF_SOR, 32u, DLM_OFF_CB2_RLD},
};

inline Ptr at(Ptr base, UInt32 offset) { return static_cast<UInt8 *>(base) + offset; }

// List objects are reused, so a newly taken one must not keep queue entries, parked clients or
// pending periods of its last use.
void clearQueue(JorvDlm_List *l)
{
    l->totalUpdates = 0u;
    l->startUpdates = FALSE;
    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
        l->numUpdates[s] = 0u;
        for (UInt32 i = 0u; i < DLM_MAX_UPDATES; i++) {
            l->updateRldAddr[s][i] = NULL;
            l->updateRldSize[s][i] = 0u;
            l->updateRldDesc[s][i] = NULL;
        }
    }
    l->totalClientCbUpdates = 0u;
    for (UInt32 c = 0u; c < DLM_NUM_CLIENTS; c++) {
        l->updateClients[c] = NULL;
    }
    jorvDlmDropPendingPeriods(l);
}

// Needs listNum and siEventNum already set, since both are written into descriptors, and must run
// before jorvDlmLinkListCtrlDesc, which sorts by the priorities set here.
void buildCtrlDescs(JorvDlm_List *l, UInt32 lmfid, JorvHal_VpdmaChannel socChNum)
{
    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
        JorvHal_vpdmaCreateLmFidCtrlDesc(l->startLmfidDesc[s], lmfid, JORVHAL_VPDMA_LM_FID_CHANGE_1);
        JorvHal_vpdmaCreateSOCCtrlDesc(l->startSocDesc[s], socChNum, JORVHAL_VPDMA_SOC_FID_CHANGE01);
        // The sets wait for opposite field changes: the start block for 01, set 0 for 10, set 1
        // for 01, then set 0 for 10 again, so consecutive waits do not match the same change.
        JorvHal_vpdmaCreateSOCCtrlDesc(l->socDesc[s], socChNum,
                                       (0u == s) ? JORVHAL_VPDMA_SOC_FID_CHANGE10 : JORVHAL_VPDMA_SOC_FID_CHANGE01);
        JorvHal_vpdmaCreateSICtrlDesc(l->siDesc[s], l->siEventNum[s]);
        JorvHal_vpdmaCreateLmFidCtrlDesc(l->lmfidDesc[s], lmfid,
                                         (0u == s) ? JORVHAL_VPDMA_LM_FID_CHANGE_0 : JORVHAL_VPDMA_LM_FID_CHANGE_1);
        JorvHal_vpdmaCreateSORCtrlDesc(l->sorDesc[s], l->listNum);
        // The closing reload is fetched by a reload of its own, 16 bytes, instead of with the rest
        // of the last block. This late fetch is what lets it be rewritten while its own set runs.
        JorvHal_vpdmaCreateRLCtrlDesc(l->sorIntrCtrlRldDesc[s], at(l->descMem[s], DLM_OFF_CB2_RLD), 16u);
        for (UInt32 k = 0u; k < DLM_NUM_CTRL_BLOCKS; k++) {
            l->listCtrlNode[s][k].priority = (s << 16) | JorvDlmListCtrlNodePriorityTbl[k];
        }
    }
}

/* A failed set-up gives back what it took: registrations, control blocks
 * in the chain, node lists, send interrupts. */
void undoListSetUp(JorvDlm_List *l, Bool ctrlLinked)
{
    if (NULL != l->jemSendIntr) {
        (void)Jem_unRegister(l->jemSendIntr);
        l->jemSendIntr = NULL;
    }
    if (NULL != l->jemListComp) {
        (void)Jem_unRegister(l->jemListComp);
        l->jemListComp = NULL;
    }
    // Before the control blocks are linked they have no neighbours, and removing them would follow
    // prev and next pointers that were not set up.
    if (ctrlLinked) {
        jorvDlmUnLinkListCtrlDesc(l);
    }
    if (NULL != l->descListHandle) {
        (void)JorvUtils_deleteLinkList(l->descListHandle);
        l->descListHandle = NULL;
    }
    if (NULL != l->cbListHandle) {
        (void)JorvUtils_deleteLinkList(l->cbListHandle);
        l->cbListHandle = NULL;
    }
    (void)Jrm_releaseSendIntr(l->siEventNum, DLM_NUM_DESC_SET);
    // Marks the object as free for jorvDlmAllocListObject, once all it held has been given back.
    l->listNum = DLM_FREE_LIST_NUM;
}

/* Inserts a block into the chain by its priority. */
void linkNode(JorvDlm_List *l, JorvDlm_Node *node)
{
    // The way back from a list node to its block; jorvDlmPrevNode and jorvDlmNextNode read it from
    // the neighbours.
    node->nodeObj.data = node;
    JorvUtils_linkNodePri(l->descListHandle, &node->nodeObj, node->priority);
}

} // namespace

/* ---------------------------------------------------------------- helpers */

JorvDlm_Node *jorvDlmPrevNode(const JorvDlm_Node *node)
{
    // The chain is circular, so a linked block has a neighbour on both sides; a block alone in it
    // is its own neighbour. NULL here means the block is not linked.
    JORV_assert(NULL != node->nodeObj.prev);
    return static_cast<JorvDlm_Node *>(node->nodeObj.prev->data);
}

JorvDlm_Node *jorvDlmNextNode(const JorvDlm_Node *node)
{
    JORV_assert(NULL != node->nodeObj.next);
    return static_cast<JorvDlm_Node *>(node->nodeObj.next->data);
}

// Takes address and size from the block as recorded now, so a block's fields must be up to date
// before others are pointed at it.
void jorvDlmPointReload(Ptr rldDesc, const JorvDlm_Node *to)
{
    JorvHal_vpdmaCreateRLCtrlDesc(rldDesc, to->nodeAddr, to->nodeSize);
}

// The reload is written first, while the neighbours can still be found through the node. nodeSize
// is left as it is, so the caller must clear it if the block is to count as unused. Meant for
// reloads the hardware is not about to fetch.
void jorvDlmRemoveNodeNow(JorvDlm_List *l, JorvDlm_Node *node)
{
    jorvDlmPointReload(jorvDlmPrevNode(node)->nodeRldDesc, jorvDlmNextNode(node));
    JorvUtils_unLinkNodePri(l->descListHandle, &node->nodeObj);
}

// Blocks go one by one, so the reload before a run of them is written last with the right target.
// For blocks at 30, 20 and 10, the block before 10 ends up leading to the one after 30.
void jorvDlmRemoveClientNow(JorvDlm_List *l, JorvDlm_Client *client)
{
    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
        for (UInt32 k = 0u; k < DLM_MAX_DESC_BLOCKS; k++) {
            JorvDlm_Node *node = &client->descNode[s][k];
            if (0u != node->nodeSize) {
                jorvDlmRemoveNodeNow(l, node);
            }
        }
    }
}

// Entries are written from index 0 up, and several may name the same reload descriptor: the last
// one counts, so the order must be kept. Clearing numUpdates makes a second call for the same set
// do nothing.
void jorvDlmApplyQueue(JorvDlm_List *l, UInt32 s)
{
    const UInt32 num = l->numUpdates[s];
    JORV_assert(num <= l->totalUpdates);
    for (UInt32 i = 0u; i < num; i++) {
        JorvHal_vpdmaCreateRLCtrlDesc(l->updateRldDesc[s][i], l->updateRldAddr[s][i], l->updateRldSize[s][i]);
    }
    // Held at 0 instead of wrapping below it, since a huge total would look like updates still to
    // be applied.
    l->totalUpdates = (num <= l->totalUpdates) ? (l->totalUpdates - num) : 0u;
    l->numUpdates[s] = 0u;
}

/* ---------------------------------------------------------- init / deinit */

Int32 jorvDlmPrivInit(void)
{
    JorvDlm_PoolObj &p = JorvDlmPoolObj;
    p.lockSem = NULL;
    JorvUtils_initPool(&p.clientPoolPrm, p.clientPool, DLM_NUM_CLIENTS, sizeof(JorvDlm_Client), p.clientPoolFlag);
    // Goes over the whole pool before anything is created, so that jorvDlmPrivDeInit can run after
    // a failure at any point and tell by NULL what was not made.
    for (JorvDlm_List &l : p.listPool) {
        l.listSem = NULL;
        l.listNum = DLM_FREE_LIST_NUM;
        l.descMem[0] = NULL;
        l.descMem[1] = NULL;
        l.descListHandle = NULL;
        l.cbListHandle = NULL;
        l.jemSendIntr = NULL;
        l.jemListComp = NULL;
        l.isListRunning = FALSE;
        l.siHead = 0u;
        l.siCount = 0u;
        l.siDropped = 0u;
    }
    for (JorvDlm_List &l : p.listPool) {
        // Starts at 1, so the first request on the list gets through and a second one waits.
        l.listSem = Semaphore_create(1, NULL);
        if (NULL == l.listSem) {
            DLM_PRIV_ERR("List semaphore create failed!!\n");
            (void)jorvDlmPrivDeInit();
            return TRLX_EALLOC;
        }
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            l.descMem[s] = JorvUtils_allocDescMem(DLM_CTRL_DESC_MEM_SIZE, JORVUTILS_DESC_MEM_ALIGN);
            if (NULL == l.descMem[s]) {
                DLM_PRIV_ERR("Desc memory alloc failed!!\n");
                (void)jorvDlmPrivDeInit();
                return TRLX_EALLOC;
            }
            Ptr m = l.descMem[s];
            // These addresses stay fixed while the memory is held; the descriptors behind them are
            // written anew each time the object is taken for a list.
            l.startLmfidDesc[s] = at(m, DLM_OFF_START_LMFID);
            l.startSocDesc[s] = at(m, DLM_OFF_START_SOC);
            l.startRldDesc[s] = at(m, DLM_OFF_START_RLD);
            l.socDesc[s] = at(m, DLM_OFF_SOC);
            l.siDesc[s] = at(m, DLM_OFF_SI);
            l.lmfidDesc[s] = at(m, DLM_OFF_LMFID);
            l.sorDesc[s] = at(m, DLM_OFF_SOR);
            l.sorIntrCtrlRldDesc[s] = at(m, DLM_OFF_SOR_RLD);
            for (UInt32 k = 0u; k < DLM_NUM_CTRL_BLOCKS; k++) {
                l.listCtrlNode[s][k].nodeAddr = at(m, kCtrlBlocks[k].addrOffset);
                l.listCtrlNode[s][k].nodeSize = kCtrlBlocks[k].size;
                l.listCtrlNode[s][k].nodeRldDesc = at(m, kCtrlBlocks[k].rldOffset);
            }
        }
    }
    p.lockSem = Semaphore_create(1, NULL);
    if (NULL == p.lockSem) {
        DLM_PRIV_ERR("Semaphore create failed!!\n");
        (void)jorvDlmPrivDeInit();
        return TRLX_EALLOC;
    }
    return TRLX_SOK;
}

// Also used to back out of a failed jorvDlmPrivInit: what was not created is still NULL and is
// skipped.
Int32 jorvDlmPrivDeInit(void)
{
    JorvDlm_PoolObj &p = JorvDlmPoolObj;
    if (NULL != p.lockSem) {
        Semaphore_delete(&p.lockSem);
        p.lockSem = NULL;
    }
    for (JorvDlm_List &l : p.listPool) {
        if (NULL != l.listSem) {
            Semaphore_delete(&l.listSem);
            l.listSem = NULL;
        }
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            if (NULL != l.descMem[s]) {
                (void)JorvUtils_freeDescMem(l.descMem[s], DLM_CTRL_DESC_MEM_SIZE);
                l.descMem[s] = NULL;
            }
        }
    }
    return TRLX_SOK;
}

/* ------------------------------------------------------------ list objects */

JorvDlm_List *jorvDlmAllocListObject(UInt8 listNum, UInt32 lmfid, JorvHal_VpdmaChannel socChNum)
{
    // Also keeps out DLM_FREE_LIST_NUM, which would match a free object in the search below.
    JORV_assert(listNum < JORVHAL_VPDMA_MAX_LIST);
    JorvDlm_PoolObj &p = JorvDlmPoolObj;
    Tarnos_SemLock lock(p.lockSem);

    JorvDlm_List *freeObj = NULL;
    for (JorvDlm_List &l : p.listPool) {
        // A list already set up just gains a client; its lmfid and socChNum stay those of the
        // first call, and the ones passed now are not used.
        if (l.listNum == listNum) {
            l.numClients++;
            return &l;
        }
        if (DLM_FREE_LIST_NUM == l.listNum) {
            // The search goes on past a free object because a later one may already hold listNum.
            // With a pool of free, 0, free, a request for list 1 ends up with the third object.
            freeObj = &l;
        }
    }
    if (NULL == freeObj) {
        DLM_PRIV_ERR("List object alloc failed for List: %d!!\n", static_cast<int>(listNum));
        return NULL;
    }
    JorvDlm_List *l = freeObj;
    // Nothing else has been taken at this point, so a failure here can return without
    // undoListSetUp.
    if (0 != Jrm_allocSendIntr(l->siEventNum, DLM_NUM_DESC_SET)) {
        DLM_PRIV_ERR("Alloc SI failed!!\n");
        DLM_PRIV_ERR("List object alloc failed for List: %d!!\n", static_cast<int>(listNum));
        return NULL;
    }
    l->descListHandle = JorvUtils_createLinkList(JORVUTILS_LLT_CIRCULAR, JORVUTILS_LAM_PRIORITY);
    l->cbListHandle = (NULL != l->descListHandle) ? JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_TOP)
                                                  : NULL;
    if ((NULL == l->descListHandle) || (NULL == l->cbListHandle)) {
        DLM_PRIV_ERR("Create link list failed!!\n");
        undoListSetUp(l, FALSE);
        DLM_PRIV_ERR("List object alloc failed for List: %d!!\n", static_cast<int>(listNum));
        return NULL;
    }
    // Set before buildCtrlDescs, which writes it into the sync descriptors.
    l->listNum = listNum;
    l->isListRunning = FALSE;
    l->numClients = 0u;
    l->lastSiSet = 1u;
    clearQueue(l);
    buildCtrlDescs(l, lmfid, socChNum);
    // The ring is closed before the handlers are registered, so it is complete when the first
    // interrupt can be delivered.
    jorvDlmLinkListCtrlDesc(l);

    l->jemSendIntr = Jem_register(JEM_EG_SI, l->siEventNum, DLM_NUM_DESC_SET, JEM_PRIORITY0,
                                  jorvDlmSendInterruptIsr, l);
    const UInt32 listEvent = listNum;
    // Not tried if the first registration failed; the test below covers both cases.
    l->jemListComp = (NULL != l->jemSendIntr)
                         ? Jem_register(JEM_EG_LISTCOMPLETE, &listEvent, 1u, JEM_PRIORITY0, jorvDlmListCompleteIsr, l)
                         : NULL;
    if ((NULL == l->jemSendIntr) || (NULL == l->jemListComp)) {
        DLM_PRIV_ERR("JEM registeration failed!!\n");
        undoListSetUp(l, TRUE);
        DLM_PRIV_ERR("List object alloc failed for List: %d!!\n", static_cast<int>(listNum));
        return NULL;
    }
    l->numClients = 1u;
    return l;
}

// Drops one client's reference. Even at 0 the object keeps its number, chain and handlers, and a
// later start on the same list picks it up again; JorvDlm_freeListResource is what gives it back.
Int32 jorvDlmFreeListObject(JorvDlm_List *listObj)
{
    JORV_assert(NULL != listObj);
    Tarnos_SemLock lock(JorvDlmPoolObj.lockSem);
    JORV_assert(0u != listObj->numClients);
    if (0u != listObj->numClients) {
        listObj->numClients--;
    }
    return TRLX_SOK;
}

JorvDlm_List *jorvDlmGetListObject(UInt8 listNum)
{
    JORV_assert(listNum < JORVHAL_VPDMA_MAX_LIST);
    for (JorvDlm_List &l : JorvDlmPoolObj.listPool) {
        if (l.listNum == listNum) {
            return &l;
        }
    }
    // NULL tells the caller that no object is set up for this list number.
    return NULL;
}

/* ---------------------------------------------------------------- chain */

void jorvDlmLinkListCtrlDesc(JorvDlm_List *l)
{
    JORV_assert(NULL != l);
    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
        for (UInt32 k = 0u; k < DLM_NUM_CTRL_BLOCKS; k++) {
            JorvDlm_Node *node = &l->listCtrlNode[s][k];
            if (0u == node->nodeSize) {
                continue;
            }
            linkNode(l, node);
            // Reloads are written directly, as the list has not been posted. The first block
            // linked points to itself; with the second at 60, 40 leads to 60 and 60 back to 40.
            // After six blocks, the last of set 1 leads to the first of set 0.
            jorvDlmPointReload(jorvDlmPrevNode(node)->nodeRldDesc, node);
            jorvDlmPointReload(node->nodeRldDesc, jorvDlmNextNode(node));
        }
    }
}

void jorvDlmUnLinkListCtrlDesc(JorvDlm_List *l)
{
    JORV_assert(NULL != l);
    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
        for (UInt32 k = 0u; k < DLM_NUM_CTRL_BLOCKS; k++) {
            JorvDlm_Node *node = &l->listCtrlNode[s][k];
            if (0u != node->nodeSize) {
                jorvDlmRemoveNodeNow(l, node);
            }
        }
    }
}

// Links the client's used blocks and queues, for each, the change to the reload before it. Both
// queues are filled from startIndex; the return value counts both sets together. Linking 30, 20
// and 10 into an otherwise empty stretch gives three entries for the same closing reload, and the
// last, leading to 10, is the one that stays.
UInt32 jorvDlmLinkClientDesc(JorvDlm_Client *client, UInt32 startIndex)
{
    JORV_assert((NULL != client) && (NULL != client->listObj));
    JorvDlm_List *l = client->listObj;
    UInt32 count = 0u;
    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
        UInt32 idx = startIndex;
        for (UInt32 k = 0u; k < DLM_MAX_DESC_BLOCKS; k++) {
            JorvDlm_Node *node = &client->descNode[s][k];
            if (0u == node->nodeSize) {
                continue;
            }
            linkNode(l, node);
            JORV_assert(idx < DLM_MAX_UPDATES);
            // Queued instead of written, because on a running list the hardware may be about to
            // fetch this reload.
            l->updateRldDesc[s][idx] = jorvDlmPrevNode(node)->nodeRldDesc;
            l->updateRldAddr[s][idx] = node->nodeAddr;
            l->updateRldSize[s][idx] = node->nodeSize;
            idx++;
            count++;
            /* Not reachable yet: its own reload is written at once. */
            jorvDlmPointReload(node->nodeRldDesc, jorvDlmNextNode(node));
        }
    }
    return count;
}

// The counterpart of jorvDlmLinkClientDesc, with the same indexing and count. Taking out 30, 20
// and 10 before a control block at 40 queues 20 to 40, 10 to 40, and the block before 10 to 40;
// the last one takes the blocks out of the hardware's path.
UInt32 jorvDlmUnlinkClientDesc(JorvDlm_Client *client, UInt32 startIndex)
{
    JORV_assert((NULL != client) && (NULL != client->listObj));
    JorvDlm_List *l = client->listObj;
    UInt32 count = 0u;
    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
        UInt32 idx = startIndex;
        for (UInt32 k = 0u; k < DLM_MAX_DESC_BLOCKS; k++) {
            JorvDlm_Node *node = &client->descNode[s][k];
            if (0u == node->nodeSize) {
                continue;
            }
            // Both neighbours are read before the node is unlinked below. The block's own reload
            // is left alone, so a list still inside the block finds its way on.
            const JorvDlm_Node *next = jorvDlmNextNode(node);
            JORV_assert(idx < DLM_MAX_UPDATES);
            l->updateRldDesc[s][idx] = jorvDlmPrevNode(node)->nodeRldDesc;
            l->updateRldAddr[s][idx] = next->nodeAddr;
            l->updateRldSize[s][idx] = next->nodeSize;
            idx++;
            count++;
            JorvUtils_unLinkNodePri(l->descListHandle, &node->nodeObj);
        }
    }
    return count;
}

/* ------------------------------------------------------------- handlers */

void jorvDlmSendInterruptIsr(const UInt32 *eventList, UInt32 numEvents, Ptr arg)
{
    JORV_assert((NULL != eventList) && (NULL != arg));
    JORV_assert((1u == numEvents) || (2u == numEvents));
    JorvDlm_List *l = static_cast<JorvDlm_List *>(arg);
    // Read in the handler, so clients get the time of the interrupt and not that of the period
    // task's later run.
    const UInt32 timeStamp = Timestamp_get32();
    if (l->siCount < DLM_SI_PENDING) {
        // The slot behind the newest entry: with siHead = 3 and siCount = 2, slots 3 and 0 are
        // taken and (3 + 2) % 4 = 1 is next. A full ring keeps its entries, and the new interrupt
        // is only counted.
        JorvDlm_SiEvent &si = l->siPending[(l->siHead + l->siCount) % DLM_SI_PENDING];
        si.numEvents = (numEvents < DLM_NUM_DESC_SET) ? numEvents : DLM_NUM_DESC_SET;
        for (UInt32 e = 0u; e < si.numEvents; e++) {
            si.events[e] = eventList[e];
        }
        si.timeStamp = timeStamp;
        l->siCount++;
    } else {
        l->siDropped++;
    }
    // Posted also for a dropped interrupt, so the task empties the ring and reports the loss.
    if (NULL != JorvDlmPoolObj.periodSem) {
        Semaphore_post(JorvDlmPoolObj.periodSem);
    }
}

// Handles one send interrupt: writes queued reloads of the idle set, runs the callbacks, takes in
// newly started clients and then releases the list. An entry with two events cannot be tied to one
// set, so it is reported and just gives the release.
void jorvDlmRunPeriod(JorvDlm_List *l, const JorvDlm_SiEvent *si)
{
    if (2u == si->numEvents) {
        Jorv_printf("SI occurred for more than one event: (%d, %d)\n", static_cast<int>(si->events[0]),
                    static_cast<int>(si->events[1]));
    } else {
        const UInt32 curSet = (si->events[0] == l->siEventNum[1]) ? 1u : 0u;
        /* The list raises one send interrupt a period, the sets in turn, and
         * reaches the next only after taking the release given at the last
         * one. Any other (raised again, or while that release still waits
         * for the list) is not this period's: it changes nothing, and gives
         * no release the list would run on through a set not prepared. */
        if ((curSet == l->lastSiSet) || (0u != JorvHal_vpdmaIsSyncListPending(l->listNum))) {
            return;
        }
        l->lastSiSet = curSet;
        /* The list waits at its sync point until the release below, so its
         * list-complete handler cannot run into these rewrites. */
        Bool applied = FALSE;
        if (0u != l->totalUpdates) {
            // Applying begins at an interrupt of set 1, so queue 0 goes first and queue 1 a period
            // later. With 6 entries a set: at set 0 nothing happens, at set 1 the total falls from
            // 12 to 6, at the next set 0 to 0.
            if (1u == curSet) {
                l->startUpdates = TRUE;
            }
            if (TRUE == l->startUpdates) {
                // Done before the callbacks: JorvDlm_updateDescMem called from one may write the
                // same reloads, and a queue applied after it would put the older target back.
                jorvDlmApplyQueue(l, 1u - curSet);
                applied = TRUE;
                if (0u == l->totalUpdates) {
                    l->startUpdates = FALSE;
                }
            }
        }
        JorvUtils_Node *node = JorvUtils_getHeadNode(l->cbListHandle);
        while (NULL != node) {
            // Fetched before the callback, which may take its own client out of this list through
            // JorvDlm_unLinkDctrlClient.
            JorvUtils_Node *next = node->next;
            JorvDlm_Client *client = static_cast<JorvDlm_Client *>(node->data);
            JORV_assert(NULL != client);
            if ((NULL != client) && (NULL != client->cbFxn)) {
                (void)client->cbFxn(curSet, si->timeStamp, client->arg);
            }
            node = next;
        }
        // New clients join after the walk, so their first callback comes in the next period, when
        // their blocks in the queue just applied are part of the chain.
        if (applied) {
            for (UInt32 c = 0u; c < l->totalClientCbUpdates; c++) {
                JorvDlm_Client *client = l->updateClients[c];
                client->cbNodeObj.data = client;
                JorvUtils_linkNodeToHead(l->cbListHandle, &client->cbNodeObj);
                l->updateClients[c] = NULL;
            }
            l->totalClientCbUpdates = 0u;
        }
    }
    // Must stay the last step: once released, the list moves on towards the set prepared above.
    JorvHal_vpdmaSetSyncList(l->listNum);
}

void jorvDlmRunPendingPeriods(void)
{
    for (JorvDlm_List &l : JorvDlmPoolObj.listPool) {
        for (;;) {
            JorvDlm_SiEvent si;
            UInt32 dropped = 0u;
            {
                // Covers just the copy and the ring indices; the period itself runs with
                // interrupts on, and the handler may add entries meanwhile.
                Tarnos_MaskLock mask;
                if (0u == l.siCount) {
                    break;
                }
                si = l.siPending[l.siHead];
                l.siHead = (l.siHead + 1u) % DLM_SI_PENDING;
                l.siCount--;
                // A drop happens only with the ring full, so there is an entry left to take and
                // the count gets reported with it.
                dropped = l.siDropped;
                l.siDropped = 0u;
            }
            if (0u != dropped) {
                DLM_PRIV_ERR("List %d: %u send interrupts found no room and were not handled\n",
                             static_cast<int>(l.listNum), static_cast<unsigned>(dropped));
            }
            /* Each period reads its host records afresh, as a handler run
             * of its own did. */
            Jorv_HostPart part;
            jorvDlmRunPeriod(&l, &si);
        }
    }
}

void jorvDlmDropPendingPeriods(JorvDlm_List *l)
{
    // Keeps the send interrupt handler from adding an entry between the resets.
    Tarnos_MaskLock mask;
    l->siHead = 0u;
    l->siCount = 0u;
    l->siDropped = 0u;
}

void jorvDlmListCompleteIsr(const UInt32 *eventList, UInt32 numEvents, Ptr arg)
{
    JORV_assert((NULL != eventList) && (NULL != arg) && (1u == numEvents));
    JorvDlm_List *l = static_cast<JorvDlm_List *>(arg);
    JORV_assert(eventList[0] == l->listNum);
    // No further send interrupt will come from a list that has run out, so what the period task
    // had not applied is written here. If queue 0 was already done, its count is 0 and just queue
    // 1 is written.
    if (0u != l->totalUpdates) {
        jorvDlmApplyQueue(l, 0u);
        jorvDlmApplyQueue(l, 1u);
        l->startUpdates = FALSE;
    }
    JORV_assert(0u == l->totalUpdates);
    // Read once, so the NULL test and the read through it use the same pointer even if
    // JorvDlm_setIsrWaitFlag changes it.
    const volatile UInt32 *flag = JorvDlmPoolObj.isrWaitFlag;
    if ((NULL != JorvDlmPoolObj.isrWaitSem) && ((NULL == flag) || (0u != *flag))) {
        Semaphore_post(JorvDlmPoolObj.isrWaitSem);
    }
}
