/*
 * Handle pools of the external device drivers: a fixed array of handle
 * objects, each with a state (0 free, 1 created), its pool index and its
 * own lock, and one pool lock guarding allocation and release.
 *
 * The host names a handle by its address: only an object of the pool is
 * ever taken as a handle.
 */
#ifndef JORV_DEVICEPOOL_H
#define JORV_DEVICEPOOL_H

#include <string.h>

#include "tarnos/tarnos.h"
#include "trlx.h"

#define JORV_DEVICE_POOL_FREE (0U)
#define JORV_DEVICE_POOL_CREATED (1U)

/* The pool object the handle is, or NULL. */
template <typename Obj, UInt32 N>
Obj *Jorv_devicePoolFind(Obj (&pool)[N], Tdrv_Handle handle)
{
    for (Obj &obj : pool) {
        if (static_cast<Tdrv_Handle>(&obj) == handle) {
            return &obj;
        }
    }
    return NULL;
}

/* A free object, cleared, created and with its own lock; NULL when the pool
 * is full or the lock cannot be created (the object stays free). */
template <typename Obj, UInt32 N>
Obj *Jorv_devicePoolAlloc(Semaphore_Handle poolLock, Obj (&pool)[N])
{
    Tarnos_SemLock lock(poolLock);
    for (UInt32 i = 0U; i < N; i++) {
        Obj *obj = &pool[i];
        if (JORV_DEVICE_POOL_FREE != obj->state) {
            continue;
        }
        memset(obj, 0, sizeof(*obj));
        Semaphore_Params prm;
        Semaphore_Params_init(&prm);
        prm.mode = Semaphore_Mode_BINARY;
        obj->lock = Semaphore_create(1, &prm);
        if (NULL == obj->lock) {
            return NULL;
        }
        obj->state = JORV_DEVICE_POOL_CREATED;
        obj->handleId = i;
        return obj;
    }
    return NULL;
}

/* Returns a created object to the pool; a free one is left alone. */
template <typename Obj>
void Jorv_devicePoolFree(Semaphore_Handle poolLock, Obj *obj)
{
    Tarnos_SemLock lock(poolLock);
    if (JORV_DEVICE_POOL_FREE != obj->state) {
        obj->state = JORV_DEVICE_POOL_FREE;
        Semaphore_delete(&obj->lock);
        obj->lock = NULL;
    }
}

#endif
