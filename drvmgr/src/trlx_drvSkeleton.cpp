/*
 * Driver skeleton: the shared initialisation (see trlx_drvSkeleton.h).
 */
#include "drvmgr/src/trlx_drvSkeleton.h"

#include "drvmgr/src/trlx_drvMgr.h"

#include <string.h>

// Runs a driver's initialisation as a chain of steps: clear, lock, set-up, copy of the operations,
// registration. A failure takes back the earlier steps, and step tells two failures with the same
// status apart. Whether the driver is already initialised is read from its lock or, without one,
// from the driver manager's table.
Semaphore_Handle Jorv_drvLockCreate(void)
{
    Semaphore_Params prm;
    Semaphore_Params_init(&prm);
    prm.mode = Semaphore_Mode_BINARY;
    return Semaphore_create(1, &prm);
}

namespace {

/* The record is registered now (the driver manager's table). */
Bool isRegistered(const TRLX_DrvOps *ops)
{
    Tarnos_MaskLock mask;
    for (const Tdm_Driver &d : gTdmDriverObjects) {
        // Matches the record's address, not its drvId; another record with the same id passes here
        // and is refused later by TRLX_registerDriver.
        if ((0U != d.isUsed) && (ops == d.drvOps)) {
            return TRUE;
        }
    }
    return FALSE;
}

void clearObj(void *drvObj, UInt32 size)
{
    if (NULL != drvObj) {
        memset(drvObj, 0, size);
    }
}

void deleteLock(Semaphore_Handle *lock)
{
    if (NULL != lock) {
        Semaphore_delete(lock);
        *lock = NULL;
    }
}

} // namespace

Int32 Jorv_drvInitObj(void *drvObj, UInt32 size, Semaphore_Handle *lock, TRLX_DrvOps *opsSlot,
                      const TRLX_DrvOps *ops, const Jorv_DrvSetUp *setUp, Jorv_DrvInitStep *step)
{
    const TRLX_DrvOps *registered = (NULL != opsSlot) ? opsSlot : ops;
    const Bool again = (NULL != lock) ? ((NULL != *lock) ? TRUE : FALSE) : isRegistered(registered);
    if (TRUE == again) {
        *step = JORV_DRV_INIT_AGAIN;
        return TRLX_EDRIVER_INUSE;
    }
    clearObj(drvObj, size);
    if (NULL != lock) {
        *lock = Jorv_drvLockCreate();
        if (NULL == *lock) {
            *step = JORV_DRV_INIT_NO_LOCK;
            return TRLX_EALLOC;
        }
    }
    if (NULL != setUp) {
        const Int32 status = setUp->setUp(setUp->arg);
        if (TRLX_SOK != status) {
            // No undo here, since a failing setUp has already taken back its own work.
            deleteLock(lock);
            *step = JORV_DRV_INIT_NO_SETUP;
            return status;
        }
    }
    // Filled before registration, because the manager keeps this pointer and reads drvId through
    // it.
    if (NULL != opsSlot) {
        *opsSlot = *ops;
    }
    const Int32 status = TRLX_registerDriver(registered);
    if (TRLX_SOK != status) {
        if (NULL != setUp) {
            (void)setUp->undo();
        }
        deleteLock(lock);
        clearObj(drvObj, size);
        *step = JORV_DRV_INIT_NO_REGISTER;
        return status;
    }
    *step = JORV_DRV_INIT_DONE;
    return TRLX_SOK;
}
