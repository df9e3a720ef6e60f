/*
 * Utilities shared by every component: intrusive linked lists and node
 * queues, the descriptor-memory heap, checked memory copy/fill/compare and
 * fixed-element pools.
 *
 * Lists never allocate nodes: the caller embeds a JorvUtils_Node in its own
 * object. Only the list objects come from a fixed pool (150).
 *
 * Locking: list create/delete/unlink-all and every descriptor-heap call take
 * the utilities' pool semaphore (task context only). Link, unlink, count and
 * queue operations and the pool element operations take no semaphore and may
 * run in interrupt context; the caller serialises work on one list.
 */
#ifndef JORV_UTILS_H
#define JORV_UTILS_H

#include <stddef.h>

#include "common/src/jorv_debug.h"
#include "tarnos/tarnos.h"
#include "tarnos/tarnos_std.h"

/* ------------------------------------------------------------- constants */
/* Marks a list object that is in the pool. */
#define JORVUTILS_MEM_FLAG_FREE (0xFFu)

enum {
    JORVUTILS_NUM_LINK_LIST_OBJS = 150,
    /* Size of the non-cached descriptor-memory pool (0x16A800). */
    JORVUTILS_DESC_MEM_SIZE = 1484800,
    JORVUTILS_DESC_MEM_ALIGN = 16
};

/* ----------------------------------------------------------------- lists */
typedef struct JorvUtils_Node_t {
    struct JorvUtils_Node_t *next;  /* NULL at the tail of a double list */
    struct JorvUtils_Node_t *prev;  /* NULL at the head of a double list */
    Ptr data;                       /* the caller's object */
    UInt32 priority;                /* key of priority lists */
} JorvUtils_Node_t;

typedef JorvUtils_Node_t JorvUtils_Node;
typedef JorvUtils_Node_t JorvUtils_QElem;

static_assert(sizeof(JorvUtils_Node) == 16, "node layout");
static_assert(offsetof(JorvUtils_Node, next) == 0, "node layout");
static_assert(offsetof(JorvUtils_Node, prev) == 4, "node layout");
static_assert(offsetof(JorvUtils_Node, data) == 8, "node layout");
static_assert(offsetof(JorvUtils_Node, priority) == 12, "node layout");

typedef void *JorvUtils_Handle;
typedef JorvUtils_Handle JorvUtils_QHandle;

typedef enum {
    JORVUTILS_LLT_DOUBLE = 0,
    JORVUTILS_LLT_CIRCULAR = 1
} JorvUtils_LinkListType;

typedef enum {
    JORVUTILS_LAM_TOP = 0,
    JORVUTILS_LAM_BOTTOM = 1,
    JORVUTILS_LAM_PRIORITY = 2
} JorvUtils_LinkAddMode;

typedef enum {
    JORVUTILS_NODE_DIR_HEAD = 0,
    JORVUTILS_NODE_DIR_TAIL = 1
} JorvUtils_NodDir;

/* A list object of the pool. */
typedef struct {
    UInt32 used;                /* JORVUTILS_MEM_FLAG_FREE in the pool, 0 while taken */
    UInt8 listType;             /* JorvUtils_LinkListType */
    UInt8 addMode;              /* JorvUtils_LinkAddMode */
    JorvUtils_Node *headNode;
    JorvUtils_Node *tailNode;   /* always NULL in a circular list */
    UInt32 numElements;         /* kept by the counted operations */
    UInt32 priorityCnt;         /* reset with the list; no operation reads it */
} JorvUtilsLinkListObj;

static_assert(sizeof(JorvUtilsLinkListObj) == 24, "list object layout");
static_assert(offsetof(JorvUtilsLinkListObj, listType) == 4, "list object layout");
static_assert(offsetof(JorvUtilsLinkListObj, addMode) == 5, "list object layout");
static_assert(offsetof(JorvUtilsLinkListObj, headNode) == 8, "list object layout");
static_assert(offsetof(JorvUtilsLinkListObj, tailNode) == 12, "list object layout");
static_assert(offsetof(JorvUtilsLinkListObj, numElements) == 16, "list object layout");
static_assert(offsetof(JorvUtilsLinkListObj, priorityCnt) == 20, "list object layout");

JorvUtils_Handle JorvUtils_createLinkList(JorvUtils_LinkListType listType, JorvUtils_LinkAddMode addMode);
Int32 JorvUtils_deleteLinkList(JorvUtils_Handle handle);
void JorvUtils_linkNodeToHead(JorvUtils_Handle handle, JorvUtils_Node *node);
void JorvUtils_linkNodeToTail(JorvUtils_Handle handle, JorvUtils_Node *node);
void JorvUtils_unLinkNode(JorvUtils_Handle handle, const JorvUtils_Node *node);
JorvUtils_Node *JorvUtils_unLinkNodeFromHead(JorvUtils_Handle handle);
void JorvUtils_linkNodePri(JorvUtils_Handle handle, JorvUtils_Node *node, UInt32 priority);
void JorvUtils_unLinkNodePri(JorvUtils_Handle handle, JorvUtils_Node *node);
UInt32 JorvUtils_getNumNodes(JorvUtils_Handle handle);
UInt32 JorvUtils_isListEmpty(JorvUtils_Handle handle);
JorvUtils_Node *JorvUtils_getHeadNode(JorvUtils_Handle handle);

/* Node-based unbounded FIFO queues over double lists. */
JorvUtils_QHandle JorvUtils_createQ(void);
Int32 JorvUtils_deleteQ(JorvUtils_QHandle handle);
void JorvUtils_queue(JorvUtils_QHandle handle, JorvUtils_QElem *qElem, Ptr data);
void JorvUtils_queueBack(JorvUtils_QHandle handle, JorvUtils_QElem *qElem, Ptr data);
Ptr JorvUtils_dequeue(JorvUtils_QHandle handle);
UInt32 JorvUtils_getNumQElem(JorvUtils_QHandle handle);

/* ----------------------------------------------------- descriptor memory */
/* The utilities object. */
typedef struct {
    Semaphore_Handle poolSem;   /* guards the list pool and every heap call */
    Heap_Handle descMemHeap;    /* NULL before init and after de-init */
    Ptr descMemAddr;
    UInt32 descMemSize;
    UInt32 minFreeDescMem;      /* low-water mark of the heap's free size */
    JorvUtilsLinkListObj linkListPool[JORVUTILS_NUM_LINK_LIST_OBJS];
} JorvUtilsObj;

extern JorvUtilsObj gJorvUtilsObjects;

/* The non-cached descriptor-memory pool. On the target the link map places
 * this object (its own input section, .bss.gJorvUtilsDescMemPool, with
 * -fdata-sections) in the non-cached external-memory region. */
extern UInt8 gJorvUtilsDescMemPool[JORVUTILS_DESC_MEM_SIZE];

Int32 JorvUtils_init(Ptr arg);
Int32 JorvUtils_deInit(Ptr arg);
Ptr JorvUtils_allocDescMem(UInt32 size, UInt32 align);
Int32 JorvUtils_freeDescMem(Ptr addr, UInt32 size);

/* ------------------------------------------------------ memory utilities */
Ptr JorvUtils_memcpy(Ptr dest, const void *src, UInt32 byteCount);
Ptr JorvUtils_memset(Ptr mem, UInt8 ch, UInt32 byteCount);
Int32 JorvUtils_memcmp(const void *mem1, const void *mem2, UInt32 byteCount);

/* ---------------------------------------------------- fixed-element pools */
typedef struct {
    Ptr mem;                /* first element of the caller's array */
    UInt32 numElem;
    UInt32 elemSize;        /* stride in bytes */
    UInt32 *flag;           /* per element: TRUE taken, FALSE free */
    UInt32 numFreeElem;
} JorvUtils_PoolParams;

static_assert(sizeof(JorvUtils_PoolParams) == 20, "pool params layout");

static inline void JorvUtils_initPool(JorvUtils_PoolParams *params, Ptr mem, UInt32 numElem,
                                      UInt32 elemSize, UInt32 *flag)
{
    JORV_assert((NULL != params));
    JORV_assert((NULL != flag));
    params->mem = mem;
    params->numElem = numElem;
    params->elemSize = elemSize;
    params->flag = flag;
    params->numFreeElem = numElem;
    for (UInt32 cnt = 0u; cnt < numElem; cnt++) {
        flag[cnt] = FALSE;
    }
}

/* The lowest free element at or after index *from, which moves past it (a
 * run of elements taken in one pass); NULL when none is free there. */
static inline Ptr JorvUtils_allocFrom(JorvUtils_PoolParams *params, UInt32 size, UInt32 *from)
{
    JORV_assert((NULL != params));
    JORV_assertOr((size <= params->elemSize), return NULL);
    Ptr allocMem = NULL;
    Tarnos_MaskLock lock;
    for (UInt32 cnt = *from; cnt < params->numElem; cnt++) {
        if (FALSE == params->flag[cnt]) {
            JORV_assert((0u != params->numFreeElem));
            params->flag[cnt] = TRUE;
            params->numFreeElem--;
            allocMem = static_cast<UInt8 *>(params->mem) + (cnt * params->elemSize);
            *from = cnt + 1u;
            break;
        }
    }
    return allocMem;
}

/* Lowest free element first; NULL when all are taken. */
static inline Ptr JorvUtils_alloc(JorvUtils_PoolParams *params, UInt32 size)
{
    UInt32 from = 0u;
    return JorvUtils_allocFrom(params, size, &from);
}

/* n elements (at least one) of a pool of T, the lowest free first, into
 * elems[0] to elems[n - 1] in one walk with interrupts masked once. n when
 * taken; else the number of free elements (fewer than n), none taken and
 * elems untouched. */
template <typename T> UInt32 JorvUtils_allocMany(JorvUtils_PoolParams *params, UInt32 n, T **elems)
{
    JORV_assert((NULL != params));
    JORV_assert((NULL != elems));
    JORV_assert((0u != n));
    JORV_assertOr((sizeof(T) <= params->elemSize), return 0u);
    Tarnos_MaskLock lock;
    if (n > params->numFreeElem) {
        return params->numFreeElem;
    }
    UInt8 *elem = static_cast<UInt8 *>(params->mem);
    UInt32 taken = 0u;
    for (UInt32 cnt = 0u; (cnt < params->numElem) && (taken < n); cnt++) {
        if (FALSE == params->flag[cnt]) {
            params->flag[cnt] = TRUE;
            elems[taken] = reinterpret_cast<T *>(elem);
            taken++;
        }
        elem += params->elemSize;
    }
    JORV_assert(taken == n); /* the free count matches the flags */
    params->numFreeElem -= taken;
    return taken;
}

/* 0, or -1 when mem is not the start of an element of this pool. */
static inline Int32 JorvUtils_free(JorvUtils_PoolParams *params, const void *mem)
{
    JORV_assert((NULL != params));
    if (NULL == mem) {
        return -1;
    }
    Int32 retVal = -1;
    Tarnos_MaskLock lock;
    for (UInt32 cnt = 0u; cnt < params->numElem; cnt++) {
        if (mem == static_cast<UInt8 *>(params->mem) + (cnt * params->elemSize)) {
            JORV_assertOr((TRUE == params->flag[cnt]), break);
            params->flag[cnt] = FALSE;
            params->numFreeElem++;
            JORV_assert((params->numFreeElem <= params->numElem));
            retVal = 0;
            break;
        }
    }
    return retVal;
}

#endif
