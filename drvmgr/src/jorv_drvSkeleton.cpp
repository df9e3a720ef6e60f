/*
 * Driver skeleton: the shared initialisation (see jorv_drvSkeleton.h).
 */
#include "drvmgr/src/jorv_drvSkeleton.h"

#include <string.h>

// Initialises a driver object once, with the lock handle doubling as the mark that this was done.
// Jorv_drvInitObj clears the object, makes the lock through this function and registers the
// operations, and reports through step where it ended.
Semaphore_Handle Jorv_drvLockCreate(void)
{
    Semaphore_Params prm;
    Semaphore_Params_init(&prm);
    prm.mode = Semaphore_Mode_BINARY;
    return Semaphore_create(1, &prm);
}

Int32 Jorv_drvInitObj(void *drvObj, UInt32 size, Semaphore_Handle *lock, TRLX_DrvOps *opsSlot,
                      const TRLX_DrvOps *ops, Jorv_DrvInitStep *step)
{
    if (NULL != *lock) {
        *step = JORV_DRV_INIT_AGAIN;
        return TRLX_EDRIVER_INUSE;
    }
    memset(drvObj, 0, size);
    *lock = Jorv_drvLockCreate();
    if (NULL == *lock) {
        *step = JORV_DRV_INIT_NO_LOCK;
        return TRLX_EALLOC;
    }
    // Copied only after the clear, which would wipe a slot lying inside drvObj.
    const TRLX_DrvOps *registered = ops;
    if (NULL != opsSlot) {
        *opsSlot = *ops;
        registered = opsSlot;
    }
    const Int32 status = TRLX_registerDriver(registered);
    if (TRLX_SOK != status) {
        Semaphore_delete(lock);
        memset(drvObj, 0, size);
        *step = JORV_DRV_INIT_NO_REGISTER;
        return status;
    }
    *step = JORV_DRV_INIT_DONE;
    return TRLX_SOK;
}
