/*
 * Linked lists, node queues, the descriptor-memory heap and the checked
 * memory utilities.
 */
#include "common/src/jorv_utils.h"

#include <string.h>

#include "tarnos/tarnos_hostaccess.h"

/* ------------------------------------------------------------------ data */
JorvUtilsObj gJorvUtilsObjects;

/* The VPDMA reads descriptors straight from memory: the pool must be
 * non-cached (placed by the link map) and 16-byte aligned. */
alignas(JORVUTILS_DESC_MEM_ALIGN) UInt8 gJorvUtilsDescMemPool[JORVUTILS_DESC_MEM_SIZE];

/* Free size of the empty heap (the heap keeps its own bookkeeping inside
 * the pool): what a de-initialisation without leaks finds again. */
static UInt32 gJorvUtilsDescMemFreeAtInit;

/* ------------------------------------------------------ list internals */
static void dutilsLinkDouble(JorvUtilsLinkListObj *llobj, JorvUtils_Node *node, Ptr data,
                             JorvUtils_NodDir dir)
{
    JORV_assert((NULL != node));
    JORV_assert((NULL != llobj));

    // The list keeps only a pointer to the payload. The link-node calls pass the node's own data
    // back in, so their payload stays as it was, while the queue calls bring a new one.
    node->data = data;
    // An empty list has to get the node as both its head and its tail, so this case comes before
    // dir is looked at.
    if (NULL == llobj->headNode) {
        node->next = NULL;
        node->prev = NULL;
        llobj->headNode = node;
        llobj->tailNode = node;
    } else if (JORVUTILS_NODE_DIR_HEAD == dir) {
        // The old head is read for the new node's link and gets its back link before headNode is
        // overwritten; with headNode changed first, the rest of the chain would be lost.
        node->next = llobj->headNode;
        node->prev = NULL;
        llobj->headNode->prev = node;
        llobj->headNode = node;
    } else {
        node->next = NULL;
        node->prev = llobj->tailNode;
        llobj->tailNode->next = node;
        llobj->tailNode = node;
    }
    // The count also bounds the search in dutilsUnLinkDouble, so a node linked without being
    // counted might not be found again.
    llobj->numElements++;
}

static JorvUtils_Node *dutilsUnLinkDouble(JorvUtilsLinkListObj *llobj, JorvUtils_NodDir dir,
                                          const JorvUtils_Node *nodeToBeRem)
{
    JORV_assert((NULL != llobj));

    // Two ways to remove: a named node is searched for and dir plays no part, or, with nodeToBeRem
    // NULL, the node at the end that dir names is taken.
    JorvUtils_Node *node = NULL;
    if (NULL != nodeToBeRem) {
        /* Bounded by the count, and by the end of the list. */
        JorvUtils_Node *cur = llobj->headNode;
        // The walk proves that the node belongs to this list before any link is touched. A node
        // that is not found gives NULL and leaves list and count alone. The cost grows with the
        // list's length.
        for (UInt32 cnt = 0u; (cnt < llobj->numElements) && (NULL != cur); cnt++) {
            if (cur == nodeToBeRem) {
                node = cur;
                break;
            }
            cur = cur->next;
        }
        if (NULL == node) {
            return NULL;
        }
        // An end node has no neighbour on one side, so each end is handled apart. Only an inner
        // node has both neighbours to join, and a sole node empties the list.
        if ((node == llobj->headNode) && (node == llobj->tailNode)) {
            llobj->headNode = NULL;
            llobj->tailNode = NULL;
        } else if (node == llobj->headNode) {
            llobj->headNode = node->next;
            llobj->headNode->prev = NULL;
        } else if (node == llobj->tailNode) {
            llobj->tailNode = node->prev;
            llobj->tailNode->next = NULL;
        } else {
            node->prev->next = node->next;
            node->next->prev = node->prev;
        }
    } else {
        if (NULL == llobj->headNode) {
            return NULL;
        }
        // Both links NULL on the head means it is the only node, so either direction takes it and
        // both ends become NULL. Past this point the list has at least two nodes, and the new end
        // is not NULL.
        if ((NULL == llobj->headNode->next) && (NULL == llobj->headNode->prev)) {
            node = llobj->headNode;
            llobj->headNode = NULL;
            llobj->tailNode = NULL;
        } else if (JORVUTILS_NODE_DIR_HEAD == dir) {
            node = llobj->headNode;
            llobj->headNode = node->next;
            llobj->headNode->prev = NULL;
        } else {
            node = llobj->tailNode;
            llobj->tailNode = node->prev;
            llobj->tailNode->next = NULL;
        }
    }

    // The links are cleared so that the removed node keeps no pointer into the list it left.
    node->next = NULL;
    node->prev = NULL;
    // The count is unsigned: a decrement at 0 would wrap to the largest value and end its use as a
    // search bound.
    if (llobj->numElements > 0u) {
        llobj->numElements--;
    }
    return node;
}

/* Priority insert into a double list: after every node of lower or equal
 * priority. Counts the node. */
static void dutilsLinkDoublePri(JorvUtilsLinkListObj *llobj, JorvUtils_Node *node, Ptr data, UInt32 priority)
{
    node->priority = priority;
    node->data = data;

    // prev trails cur by one node, so that the insert position is known from both sides when the
    // walk ends.
    JorvUtils_Node *prev = NULL;
    JorvUtils_Node *cur = llobj->headNode;
    // Equal priorities are passed over, which keeps nodes of one priority in order of arrival.
    // With 1, 3, 3, 5 in the list, a new 3 passes the first three and goes in before the 5.
    while ((NULL != cur) && (cur->priority <= priority)) {
        prev = cur;
        cur = cur->next;
    }

    // A NULL prev means that the node is the new head, a NULL cur that it is the new tail. In an
    // empty list both are NULL and the node becomes both.
    node->prev = prev;
    node->next = cur;
    if (NULL == prev) {
        llobj->headNode = node;
    } else {
        prev->next = node;
    }
    if (NULL == cur) {
        llobj->tailNode = node;
    } else {
        cur->prev = node;
    }
    llobj->numElements++;
}

/* Priority insert into a ring; returns the (possibly new) head and tells
 * through linked whether the node went in. */
static JorvUtils_Node *dutilsLinkCircularPri(JorvUtils_Node *headNode, JorvUtils_Node *node,
                                             Ptr data, UInt32 priority, Bool *linked)
{
    *linked = FALSE;
    JORV_assert((NULL != node));
    node->priority = priority;
    node->data = data;

    // A ring has no NULL ends: a single node is its own successor and predecessor.
    if (NULL == headNode) {
        node->next = node;
        node->prev = node;
        *linked = TRUE;
        return node;
    }

    // stopped tells apart the two ways the loop can end at the head: at once, because the head's
    // priority is higher, or after a full round that found no higher priority.
    JorvUtils_Node *curNode = headNode;
    Bool stopped = FALSE;
    do {
        if (curNode->priority > priority) {
            stopped = TRUE;
            break;
        }
        curNode = curNode->next;
        JORV_assert((NULL != curNode));
    } while (curNode != headNode);

    /* Not stopped: curNode is the head again and the node goes last, i.e.
     * before the head. */
    JORV_assert((NULL != curNode->prev));
    JORV_assert((NULL != curNode->prev->next));
    // The new node takes over curNode's back link before that is changed, since curNode->prev is
    // still needed to reach the predecessor.
    node->next = curNode;
    node->prev = curNode->prev;
    curNode->prev->next = node;
    curNode->prev = node;
    *linked = TRUE;

    // In a ring 2, 4, a new 1 stops at the head and becomes the head. A new 6 goes round to the
    // head without stopping: it lands in the same gap, but as the last node, and the head stays.
    if (stopped && (curNode == headNode)) {
        headNode = node;
    }
    return headNode;
}

static JorvUtilsLinkListObj *dutilsObj(JorvUtils_Handle handle)
{
    // A handle is the address of the pool entry itself; nothing here checks it, so callers do
    // their own NULL check.
    return static_cast<JorvUtilsLinkListObj *>(handle);
}

/* An empty list: no nodes, no count, priorities counted from 0 again. */
static void dutilsEmptyList(JorvUtilsLinkListObj *llobj)
{
    llobj->headNode = NULL;
    llobj->tailNode = NULL;
    llobj->numElements = 0u;
    llobj->priorityCnt = 0u;
}

/* ------------------------------------------------------- list interface */
JorvUtils_Handle JorvUtils_createLinkList(JorvUtils_LinkListType listType, JorvUtils_LinkAddMode addMode)
{
    // The head and tail inserts end the chain with NULL, which a ring must not have, so a ring can
    // only be created with priority inserts.
    if ((JORVUTILS_LLT_CIRCULAR == listType) && (JORVUTILS_LAM_PRIORITY != addMode)) {
        return NULL;
    }

    JorvUtilsLinkListObj *llobj = NULL;
    // Searching for a free entry and claiming it happen under one lock, so two callers cannot get
    // the same entry.
    Tarnos_SemLock lock(gJorvUtilsObjects.poolSem);
    for (UInt32 cnt = 0u; cnt < JORVUTILS_NUM_LINK_LIST_OBJS; cnt++) {
        if (JORVUTILS_MEM_FLAG_FREE == gJorvUtilsObjects.linkListPool[cnt].used) {
            llobj = &gJorvUtilsObjects.linkListPool[cnt];
            // The value 0 marks the entry as taken; JorvUtils_init and JorvUtils_deleteLinkList
            // write the free flag.
            llobj->used = 0u;
            llobj->listType = static_cast<UInt8>(listType);
            llobj->addMode = static_cast<UInt8>(addMode);
            dutilsEmptyList(llobj);
            break;
        }
    }
    // Still NULL when every entry of the pool is in use.
    return llobj;
}

Int32 JorvUtils_deleteLinkList(JorvUtils_Handle handle)
{
    JORV_assert((NULL != handle));
    JorvUtilsLinkListObj *llobj = dutilsObj(handle);
    // Only a list that is in use and empty can be deleted, otherwise the result is -1. The nodes
    // belong to the callers and are not released here, so they must be unlinked first.
    JORV_assertOr((JORVUTILS_MEM_FLAG_FREE != llobj->used), return -1);
    JORV_assertOr((NULL == llobj->headNode), return -1);
    JORV_assertOr((NULL == llobj->tailNode), return -1);

    Tarnos_SemLock lock(gJorvUtilsObjects.poolSem);
    // The entry is emptied before it is flagged free, as the next create may take it from then on.
    dutilsEmptyList(llobj);
    llobj->used = JORVUTILS_MEM_FLAG_FREE;
    return 0;
}


void JorvUtils_linkNodeToHead(JorvUtils_Handle handle, JorvUtils_Node *node)
{
    JORV_assert((NULL != node));
    JORV_assert((NULL != handle));
    // Linking takes no lock, here or in the other node calls: the pool semaphore covers only
    // creating and deleting lists. Tasks that share a list must serialise their calls themselves.
    dutilsLinkDouble(dutilsObj(handle), node, node->data, JORVUTILS_NODE_DIR_HEAD);
}

void JorvUtils_linkNodeToTail(JorvUtils_Handle handle, JorvUtils_Node *node)
{
    JORV_assert((NULL != node));
    JORV_assert((NULL != handle));
    dutilsLinkDouble(dutilsObj(handle), node, node->data, JORVUTILS_NODE_DIR_TAIL);
}

void JorvUtils_unLinkNode(JorvUtils_Handle handle, const JorvUtils_Node *node)
{
    // The node is looked up first, so one that is not in the list is ignored without notice. This
    // suits lists with NULL ends; nodes of a ring leave through JorvUtils_unLinkNodePri.
    JORV_assert((NULL != handle));
    JORV_assert((NULL != node));
    (void)dutilsUnLinkDouble(dutilsObj(handle), JORVUTILS_NODE_DIR_HEAD, node);
}

JorvUtils_Node *JorvUtils_unLinkNodeFromHead(JorvUtils_Handle handle)
{
    JORV_assert((NULL != handle));
    return dutilsUnLinkDouble(dutilsObj(handle), JORVUTILS_NODE_DIR_HEAD, NULL);
}

void JorvUtils_linkNodePri(JorvUtils_Handle handle, JorvUtils_Node *node, UInt32 priority)
{
    JORV_assert((NULL != handle));
    JORV_assert((NULL != node));
    JorvUtilsLinkListObj *llobj = dutilsObj(handle);
    // The helper for the double list counts the node itself. The ring helper sees only the head
    // node, so for a ring the new head and the count are stored here.
    if (JORVUTILS_LLT_DOUBLE == llobj->listType) {
        dutilsLinkDoublePri(llobj, node, node->data, priority);
    } else if (JORVUTILS_LLT_CIRCULAR == llobj->listType) {
        Bool linked = FALSE;
        llobj->headNode = dutilsLinkCircularPri(llobj->headNode, node, node->data, priority, &linked);
        if (linked) {
            llobj->numElements++;
        }
    }
}


void JorvUtils_unLinkNodePri(JorvUtils_Handle handle, JorvUtils_Node *node)
{
    JORV_assert((NULL != handle));
    JORV_assert((NULL != node));
    // Unlike JorvUtils_unLinkNode, this works from the node's own links without a search, so its
    // cost is the same for any length. The node must be in this very list, or the wrong head, tail
    // and count are changed.
    JorvUtilsLinkListObj *llobj = dutilsObj(handle);

    if (JORVUTILS_LLT_CIRCULAR == llobj->listType) {
        JorvUtils_Node *headNode = llobj->headNode;
        JORV_assert((NULL != headNode));
        JORV_assert((NULL != node->next));
        JORV_assert((NULL != node->prev));
        // The head moves on while the node's links are still intact. A head that points to itself
        // is the last node, and the ring becomes empty.
        if (node == headNode) {
            if ((headNode == headNode->next) || (headNode == headNode->prev)) {
                JORV_assert((headNode == headNode->next));
                JORV_assert((headNode == headNode->prev));
                llobj->headNode = NULL;
            } else {
                llobj->headNode = node->next;
            }
        }
        // For a sole node both writes only touch the node itself, and its links are cleared below.
        node->prev->next = node->next;
        node->next->prev = node->prev;
    } else {
        // With no predecessor the node is the head, so its successor takes over. For a sole node
        // that is NULL, and the tail becomes NULL below as well.
        if (NULL == node->prev) {
            llobj->headNode = node->next;
        } else {
            node->prev->next = node->next;
        }
        if (NULL != node->next) {
            node->next->prev = node->prev;
        } else {
            /* The last node goes: its predecessor is the new tail. */
            llobj->tailNode = node->prev;
        }
    }
    node->next = NULL;
    node->prev = NULL;
    if (llobj->numElements > 0u) {
        llobj->numElements--;
    }
}

UInt32 JorvUtils_getNumNodes(JorvUtils_Handle handle)
{
    JORV_assert((NULL != handle));
    const JorvUtilsLinkListObj *llobj = dutilsObj(handle);
    // The nodes are counted by walking the links, not read from numElements, so the cost grows
    // with the length.
    UInt32 numNodes = 0u;
    if (JORVUTILS_LLT_DOUBLE == llobj->listType) {
        for (const JorvUtils_Node *node = llobj->headNode; NULL != node; node = node->next) {
            numNodes++;
        }
    } else if ((JORVUTILS_LLT_CIRCULAR == llobj->listType) && (NULL != llobj->headNode)) {
        const JorvUtils_Node *node = llobj->headNode;
        // The walk ends where it began, so the head must be counted before the end test; a test up
        // front would always give 0.
        do {
            numNodes++;
            node = node->next;
            JORV_assert((NULL != node));
        } while ((NULL != node) && (node != llobj->headNode));
    }
    return numNodes;
}


UInt32 JorvUtils_isListEmpty(JorvUtils_Handle handle)
{
    JORV_assert((NULL != handle));
    // An empty list has a NULL head in both list types, so no count is needed.
    return (NULL == dutilsObj(handle)->headNode) ? 1u : 0u;
}

JorvUtils_Node *JorvUtils_getHeadNode(JorvUtils_Handle handle)
{
    JORV_assert((NULL != handle));
    // The node stays linked; NULL when the list is empty.
    return dutilsObj(handle)->headNode;
}

/* ---------------------------------------------------------- node queues */
JorvUtils_QHandle JorvUtils_createQ(void)
{
    // A queue is an ordinary double list, so it takes an entry from the same pool and is NULL when
    // that is used up.
    return JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM);
}

Int32 JorvUtils_deleteQ(JorvUtils_QHandle handle)
{
    return JorvUtils_deleteLinkList(handle);
}

void JorvUtils_queue(JorvUtils_QHandle handle, JorvUtils_QElem *qElem, Ptr data)
{
    JORV_assert((NULL != handle));
    // Elements go in at the tail and JorvUtils_dequeue takes them from the head, which gives first
    // in, first out. The element is the caller's and must not be in a list already, since its
    // links are overwritten.
    dutilsLinkDouble(dutilsObj(handle), qElem, data, JORVUTILS_NODE_DIR_TAIL);
}

void JorvUtils_queueBack(JorvUtils_QHandle handle, JorvUtils_QElem *qElem, Ptr data)
{
    JORV_assert((NULL != handle));
    // Placed at the head, the element is the next to come out: after queueing A and B and putting
    // back C, the order is C, A, B.
    dutilsLinkDouble(dutilsObj(handle), qElem, data, JORVUTILS_NODE_DIR_HEAD);
}

Ptr JorvUtils_dequeue(JorvUtils_QHandle handle)
{
    JORV_assert((NULL != handle));
    JorvUtils_Node *node = dutilsUnLinkDouble(dutilsObj(handle), JORVUTILS_NODE_DIR_HEAD, NULL);
    // NULL stands for an empty queue, but also for an element queued with NULL data; callers that
    // queue NULL need the element count to tell them apart.
    return (NULL == node) ? NULL : node->data;
}

UInt32 JorvUtils_getNumQElem(JorvUtils_QHandle handle)
{
    return JorvUtils_getNumNodes(handle);
}

/* ----------------------------------------------------- descriptor memory */
Int32 JorvUtils_init(Ptr arg)
{
    (void)arg;
    // Everything is cleared before the first create, because a failure below calls
    // JorvUtils_deInit, which decides by these pointers what there is to delete.
    gJorvUtilsObjects.poolSem = NULL;
    gJorvUtilsObjects.descMemHeap = NULL;
    gJorvUtilsObjects.descMemAddr = NULL;
    gJorvUtilsObjects.descMemSize = 0u;
    for (UInt32 cnt = 0u; cnt < JORVUTILS_NUM_LINK_LIST_OBJS; cnt++) {
        gJorvUtilsObjects.linkListPool[cnt].used = JORVUTILS_MEM_FLAG_FREE;
    }

    // A starting count of 1 leaves the lock free for the first caller.
    gJorvUtilsObjects.poolSem = Semaphore_create(1, NULL);
    if (NULL == gJorvUtilsObjects.poolSem) {
        JORV_ERRPRINT("Pool semaphore create failed!!\n");
        (void)JorvUtils_deInit(NULL);
        return -6;
    }

    gJorvUtilsObjects.descMemHeap = Heap_create(gJorvUtilsDescMemPool, JORVUTILS_DESC_MEM_SIZE);
    if (NULL == gJorvUtilsObjects.descMemHeap) {
        JORV_ERRPRINT("Desc heap create failed!!\n");
        (void)JorvUtils_deInit(NULL);
        return -6;
    }

    Heap_Stats stats;
    Heap_getStats(gJorvUtilsObjects.descMemHeap, &stats);
    // Taken before any block is handed out, so that it can serve as the reference for the leak
    // check.
    gJorvUtilsDescMemFreeAtInit = stats.totalFreeSize;

    /* The video DMA reads descriptors, overlays and coefficients here. */
    Jorv_hostAccessDmaArea(gJorvUtilsDescMemPool, JORVUTILS_DESC_MEM_SIZE);
    gJorvUtilsObjects.descMemAddr = gJorvUtilsDescMemPool;
    gJorvUtilsObjects.descMemSize = JORVUTILS_DESC_MEM_SIZE;
    // The low-water mark starts at the full pool size, and allocations can only lower it.
    gJorvUtilsObjects.minFreeDescMem = JORVUTILS_DESC_MEM_SIZE;
    return 0;
}

Int32 JorvUtils_deInit(Ptr arg)
{
    (void)arg;
    // Each object is deleted only if it exists, so this also clears up after an initialisation
    // that stopped half way.
    if (NULL != gJorvUtilsObjects.poolSem) {
        Semaphore_delete(&gJorvUtilsObjects.poolSem);
        gJorvUtilsObjects.poolSem = NULL;
    }
    if (NULL != gJorvUtilsObjects.descMemHeap) {
        Heap_Stats stats;
        Heap_getStats(gJorvUtilsObjects.descMemHeap, &stats);
        // A leak is only reported: the heap is deleted all the same and the result stays 0, so
        // blocks still out must not be used afterwards.
        if (stats.totalFreeSize != gJorvUtilsDescMemFreeAtInit) {
            JORV_ERRPRINT("%d bytes memory leak in descriptor heap!!\n",
                          static_cast<int>(gJorvUtilsDescMemFreeAtInit - stats.totalFreeSize));
        }
        Heap_delete(&gJorvUtilsObjects.descMemHeap);
        gJorvUtilsObjects.descMemHeap = NULL;
    }
    gJorvUtilsObjects.descMemAddr = NULL;
    gJorvUtilsObjects.descMemSize = 0u;
    return 0;
}

Ptr JorvUtils_allocDescMem(UInt32 size, UInt32 align)
{
    // There is no heap before JorvUtils_init or after JorvUtils_deInit, and no semaphore to take
    // either.
    if (NULL == gJorvUtilsObjects.descMemHeap) {
        return NULL;
    }
    Tarnos_SemLock lock(gJorvUtilsObjects.poolSem);
    Ptr addr = Heap_alloc(gJorvUtilsObjects.descMemHeap, size, align);
    Heap_Stats stats;
    Heap_getStats(gJorvUtilsObjects.descMemHeap, &stats);
    // Records the least free memory ever seen: with 900, 400 and then 700 bytes free after three
    // allocations, it stays at 400.
    if (stats.totalFreeSize < gJorvUtilsObjects.minFreeDescMem) {
        gJorvUtilsObjects.minFreeDescMem = stats.totalFreeSize;
    }
    return addr;
}

Int32 JorvUtils_freeDescMem(Ptr addr, UInt32 size)
{
    /* Only blocks of the pool go back to the heap: anything else would
     * corrupt its bookkeeping. */
    const UInt32 poolStart = Jorv_ptrToAddr(gJorvUtilsDescMemPool);
    const UInt32 blockStart = Jorv_ptrToAddr(addr);
    // The start is checked first so that the subtraction cannot wrap, and the size is compared
    // with the room left because start plus size could overflow. In a pool of 1024 bytes, a block
    // at offset 1000 passes with size 24 and fails with 25.
    const Bool inPool = (NULL != gJorvUtilsObjects.descMemHeap) && (NULL != addr) && (blockStart >= poolStart) &&
                        (blockStart - poolStart < JORVUTILS_DESC_MEM_SIZE) &&
                        (size <= JORVUTILS_DESC_MEM_SIZE - (blockStart - poolStart));
    JORV_assertOr(inPool, return -1);

    Tarnos_SemLock lock(gJorvUtilsObjects.poolSem);
    // The size comes from the caller and was only checked against the pool's bounds, not against
    // what was allocated.
    Heap_free(gJorvUtilsObjects.descMemHeap, addr, size);
    return 0;
}

/* ------------------------------------------------------ memory utilities */
Ptr JorvUtils_memcpy(Ptr dest, const void *src, UInt32 byteCount)
{
    JORV_assert((NULL != dest));
    JORV_assert((NULL != src));
    // As for memcpy itself, the two areas must not overlap.
    return memcpy(dest, src, byteCount);
}

Ptr JorvUtils_memset(Ptr mem, UInt8 ch, UInt32 byteCount)
{
    JORV_assert((NULL != mem));
    return memset(mem, ch, byteCount);
}

Int32 JorvUtils_memcmp(const void *mem1, const void *mem2, UInt32 byteCount)
{
    JORV_assert((NULL != mem1));
    JORV_assert((NULL != mem2));
    // The bytes are compared as unsigned values, so 0x80 ranks above 0x7F.
    const UInt8 *p1 = static_cast<const UInt8 *>(mem1);
    const UInt8 *p2 = static_cast<const UInt8 *>(mem2);
    for (UInt32 cnt = 0u; cnt < byteCount; cnt++) {
        if (p1[cnt] != p2[cnt]) {
            // The result is the difference of the first unequal pair, from -255 to 255: 0x10
            // against 0x20 gives -16. A byteCount of 0 compares equal.
            return static_cast<Int32>(p1[cnt]) - static_cast<Int32>(p2[cnt]);
        }
    }
    return 0;
}
