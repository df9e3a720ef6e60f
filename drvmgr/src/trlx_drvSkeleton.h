/*
 * Driver skeleton: the initialisation, create and delete steps every TRLX
 * driver of the firmware shares, so that each driver writes only what is
 * its own (its checks, its messages, its hardware).
 *
 * How a driver uses it:
 *   init:    Jorv_drvInit(&gMyObj, &gMyObj.lock, &gMyObj.ops, &kMyOps, &step)
 *            clears the driver object, creates the driver lock, registers
 *            the operations and undoes both when the registration fails; a
 *            second call changes nothing. The driver prints its own message
 *            for the failed step. A driver with more to set up than a lock
 *            hands its set-up and undo to Jorv_drvInitWith; a driver whose
 *            objects each have their own lock passes no driver lock.
 *   create:  Jorv_drvCreateArgs(MY_DRVID, drvId, instanceId, createArgs, &copy)
 *            checks the ids and copies the create record into the driver's
 *            own (the proxy hands drivers firmware copies of the host's
 *            records, reused for its next command: a driver keeps no pointer
 *            into them); the driver checks its copy, takes a handle object
 *            with Jorv_drvPoolAlloc(gMyObj.lock, gMyObj.pool, &lockFailed)
 *            and keeps the copy in it. Pointers inside the copy are host
 *            addresses: followed only through the host-memory door. A driver
 *            of several instances copies with Jorv_drvCopyArgs and finds the
 *            instance's object with Jorv_drvPoolFindIf.
 *   control: Jorv_drvPoolCreated(gMyObj.pool, handle) is the created object
 *            the handle names, or NULL.
 *   delete:  Jorv_drvPoolDelete(gMyObj.lock, gMyObj.pool, handle).
 *
 * A handle pool is a fixed array of handle objects that start with the
 * fields state (JORV_DRV_OBJ_FREE or _CREATED), handleId (pool index) and
 * lock (the handle's own lock), guarded by the driver lock. The host names a
 * handle by its address: only an object of the pool is ever taken as one.
 *
 * Two other shapes of driver use the same lookup:
 *   - one object per instance (a fixed table made at initialisation, each
 *     object with its own lock and open state): Jorv_drvPoolFind on the
 *     table is the object a handle names, Jorv_drvPoolFindIf the object of
 *     an instance;
 *   - one shared object every create opens (counted): Jorv_drvSharedFind
 *     is that object when the handle names it.
 */
#ifndef TRLX_DRV_SKELETON_H
#define TRLX_DRV_SKELETON_H

#include <string.h>

#include "tarnos/tarnos.h"
#include "trlx.h"

#define JORV_DRV_OBJ_FREE (0U)
#define JORV_DRV_OBJ_CREATED (1U)

/* A binary lock, free (count 1); NULL when the kernel has none left. */
Semaphore_Handle Jorv_drvLockCreate(void);

/* The step at which Jorv_drvInit stopped. */
typedef enum : UInt32 {
    JORV_DRV_INIT_DONE = 0,       /* initialised and registered */
    JORV_DRV_INIT_AGAIN = 1,      /* initialised before: nothing changed (TRLX_EDRIVER_INUSE) */
    JORV_DRV_INIT_NO_LOCK = 2,    /* the driver lock cannot be made (TRLX_EALLOC) */
    JORV_DRV_INIT_NO_REGISTER = 3, /* refused by the driver manager (its status) */
    JORV_DRV_INIT_NO_SETUP = 4     /* the driver's own set-up failed (its status) */
} Jorv_DrvInitStep;

/* A driver's own set-up, run after the driver lock is made and before the
 * registration, and its undo for a refused registration. */
typedef struct {
    Int32 (*setUp)(const void *arg); /* TRLX_SOK, or its failure with all it made taken back */
    Int32 (*undo)(void);             /* takes back a whole set-up (its status is not used) */
    const void *arg;                 /* handed to setUp (the driver's init record) */
} Jorv_DrvSetUp;

/* The shared initialisation, on a driver object of size bytes whose driver
 * lock is *lock. A driver whose lock exists is initialised already: its open
 * handles stay intact. Otherwise the object is cleared, the lock created,
 * the driver's set-up run (when given), *ops copied into *opsSlot when
 * opsSlot is given (a record inside the object), and that record (or *ops,
 * which must then outlive the driver) registered. A refused registration
 * undoes the set-up, deletes the lock and leaves the object cleared; a failed
 * set-up deletes the lock. TRLX_SOK, TRLX_EDRIVER_INUSE, TRLX_EALLOC, the
 * set-up's or the registration's status; *step tells which.
 *
 * drvObj NULL: nothing is cleared (an object holding state from before, the
 * driver's set-up clears what it owns). lock NULL: the driver has no driver
 * lock (each of its objects has its own, made by its set-up); it is
 * initialised already while its record is registered. */
Int32 Jorv_drvInitObj(void *drvObj, UInt32 size, Semaphore_Handle *lock, TRLX_DrvOps *opsSlot,
                      const TRLX_DrvOps *ops, const Jorv_DrvSetUp *setUp, Jorv_DrvInitStep *step);

template <typename DrvObj>
Int32 Jorv_drvInit(DrvObj *drvObj, Semaphore_Handle *lock, TRLX_DrvOps *opsSlot, const TRLX_DrvOps *ops,
                   Jorv_DrvInitStep *step)
{
    return Jorv_drvInitObj(drvObj, sizeof(*drvObj), lock, opsSlot, ops, NULL, step);
}

template <typename DrvObj>
Int32 Jorv_drvInitWith(DrvObj *drvObj, Semaphore_Handle *lock, TRLX_DrvOps *opsSlot, const TRLX_DrvOps *ops,
                       const Jorv_DrvSetUp *setUp, Jorv_DrvInitStep *step)
{
    return Jorv_drvInitObj(drvObj, sizeof(*drvObj), lock, opsSlot, ops, setUp, step);
}

/* The create record copied once into the driver's own: TRLX_SOK, or
 * TRLX_EBADARGS for no record (nothing read). */
template <typename Args>
Int32 Jorv_drvCopyArgs(const void *createArgs, Args *copy)
{
    if (NULL == createArgs) {
        return TRLX_EBADARGS;
    }
    memcpy(copy, createArgs, sizeof(*copy));
    return TRLX_SOK;
}

/* The first steps of a create: a driver has instance 0 only, and its create
 * record is copied once. TRLX_SOK with *copy filled, or TRLX_EBADARGS (another
 * driver's id, another instance or no record; nothing read). */
template <typename Args>
Int32 Jorv_drvCreateArgs(UInt32 ownDrvId, UInt32 drvId, UInt32 instanceId, const void *createArgs, Args *copy)
{
    if ((ownDrvId != drvId) || (0U != instanceId)) {
        return TRLX_EBADARGS;
    }
    return Jorv_drvCopyArgs(createArgs, copy);
}

/* The pool object the handle is, or NULL. */
template <typename Obj, UInt32 N>
Obj *Jorv_drvPoolFind(Obj (&pool)[N], Tdrv_Handle handle)
{
    for (Obj &obj : pool) {
        if (static_cast<Tdrv_Handle>(&obj) == handle) {
            return &obj;
        }
    }
    return NULL;
}

/* The first pool object that satisfies isWanted (for instance, the object
 * of an instance id), or NULL. */
template <typename Obj, UInt32 N, typename Pred>
Obj *Jorv_drvPoolFindIf(Obj (&pool)[N], Pred isWanted)
{
    for (Obj &obj : pool) {
        if (isWanted(obj)) {
            return &obj;
        }
    }
    return NULL;
}

/* The shared object, when the handle is it; else NULL. */
template <typename Obj>
Obj *Jorv_drvSharedFind(Obj *shared, Tdrv_Handle handle)
{
    return (static_cast<Tdrv_Handle>(shared) == handle) ? shared : NULL;
}

/* The created pool object the handle is, or NULL. */
template <typename Obj, UInt32 N>
Obj *Jorv_drvPoolCreated(Obj (&pool)[N], Tdrv_Handle handle)
{
    Obj *obj = Jorv_drvPoolFind(pool, handle);
    return ((NULL != obj) && (JORV_DRV_OBJ_CREATED == obj->state)) ? obj : NULL;
}

/* A free object, cleared, created and with its own lock; NULL when the
 * driver is not initialised (no driver lock), the pool is full, or the
 * handle lock cannot be made (the object stays free; *lockFailed, when
 * given, tells this last case). */
template <typename Obj, UInt32 N>
Obj *Jorv_drvPoolAlloc(Semaphore_Handle drvLock, Obj (&pool)[N], Bool *lockFailed = NULL)
{
    if (NULL != lockFailed) {
        *lockFailed = FALSE;
    }
    if (NULL == drvLock) {
        return NULL;
    }
    Tarnos_SemLock guard(drvLock);
    for (UInt32 i = 0U; i < N; i++) {
        Obj *obj = &pool[i];
        if (JORV_DRV_OBJ_FREE != obj->state) {
            continue;
        }
        memset(obj, 0, sizeof(*obj));
        obj->lock = Jorv_drvLockCreate();
        if (NULL == obj->lock) {
            if (NULL != lockFailed) {
                *lockFailed = TRUE;
            }
            return NULL;
        }
        obj->state = JORV_DRV_OBJ_CREATED;
        obj->handleId = i;
        return obj;
    }
    return NULL;
}

/* Returns a created object to the pool; a free one is left alone. */
template <typename Obj>
void Jorv_drvPoolFree(Semaphore_Handle drvLock, Obj *obj)
{
    Tarnos_SemLock guard(drvLock);
    if (JORV_DRV_OBJ_FREE != obj->state) {
        obj->state = JORV_DRV_OBJ_FREE;
        Semaphore_delete(&obj->lock);
        obj->lock = NULL;
    }
}

/* The shared delete: TRLX_EBADARGS for a handle that is not a pool object
 * (the driver prints its own line), else TRLX_SOK, the object free again
 * (a second delete of the same handle changes nothing). */
template <typename Obj, UInt32 N>
Int32 Jorv_drvPoolDelete(Semaphore_Handle drvLock, Obj (&pool)[N], Tdrv_Handle handle)
{
    Obj *obj = Jorv_drvPoolFind(pool, handle);
    if (NULL == obj) {
        return TRLX_EBADARGS;
    }
    Jorv_drvPoolFree(drvLock, obj);
    return TRLX_SOK;
}

#endif
