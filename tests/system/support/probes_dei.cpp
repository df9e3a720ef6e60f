/* The memory-to-memory deinterlacer's state. */
#include "tests/system/support/firmware_probes.h"

#include "drivers/m2m/dei/src/jorvdrv_m2mDei.h"
#include "drvmgr/src/trlx_drvMgr.h"

namespace simtest {

// Reports the deinterlacer's per-instance open count, its pool fill levels and the shape of an
// open channel. The first two read driver globals directly, while the last must prove that a
// handle is a live deinterlacer channel before following it.
DeiInstance deiInstance(UInt32 inst)
{
    return DeiInstance{JorvMdrvDeiInstObjects[inst].openCnt, JorvMdrvDeiInstObjects[inst].mlmHandle != nullptr};
}

DeiPools deiPools()
{
    const JorvMdrv_DeiPoolObj &p = gJorvMdrvDeiPoolObj;
    return DeiPools{p.handlePoolPrm.numElem, p.handlePoolPrm.numFreeElem, p.qObjPoolPrm.numElem,
                    p.qObjPoolPrm.numFreeElem};
}

bool deiHandleShape(TRLX_Handle handle, UInt32 *numOutLists, UInt32 *numCh)
{
    /* The host may have closed the channel and another driver's create
     * taken its object: only an open deinterlacer channel counts. */
    const UInt32 a = Jorv_ptrToAddr(handle);
    const UInt32 base = Jorv_ptrToAddr(&gTdmChannelObjects[0]);
    // The address must lie in the table and on an object boundary: with 64-byte objects, base + 64
    // passes and base + 68 fails. Nothing is read through the handle before this.
    if ((a < base) || (a >= base + sizeof(gTdmChannelObjects)) || (((a - base) % sizeof(Tdm_Channel)) != 0u)) {
        return false;
    }
    const auto *tc = static_cast<const Tdm_Channel *>(handle);
    // The driver id is what makes the cast of drvHandle below valid.
    if ((tc->isUsed != 1u) || (tc->drv == nullptr) || (tc->drv->drvOps == nullptr) ||
        (tc->drv->drvOps->drvId != JORV_DRVID_M2M_DEI)) {
        return false;
    }
    const auto *h = static_cast<const JorvMdrv_DeiHandleObj *>(tc->drvHandle);
    if (h == nullptr) {
        return false;
    }
    *numOutLists = h->instObj->numOutListReq;
    *numCh = h->numCh;
    return true;
}

} // namespace simtest
