/*
 * VIP resource allocator: a path request under the allocator's lock, handed
 * to the chooser of its source; a release that restores the multiplexers
 * and gives everything back. Above the choosers and the sub-block
 * operations they use.
 */
#include "core/src/jcore_vipResCommon.h"

#include "trlx.h"

namespace {

bool holdsAnything(const Jcore_VipResObj *pObj)
{
    for (UInt32 id = 0u; id < JCORE_VIP_RES_MAX; id++) {
        if (0u != pObj->resTable[id].isAlloc) {
            return true;
        }
    }
    return false;
}

} // namespace

/* ------------------------------------------------------------- paths */

Int32 Jcore_vipResAllocPath(Jcore_VipResObj *pObj, const Jcore_VipResAllocParams *pParams)
{
    JORV_assert(pObj != NULL);
    JORV_assert(pParams != NULL);
    /* Refused before anything is taken; the tables and channel blocks have
     * room for two VIPs and four outputs. */
    if ((pParams->vipInstId < 0) || (pParams->vipInstId >= JCORE_VIP_RES_NUM_VIP) ||
        (pParams->numOutParams > JCORE_VIP_RES_MAX_OUT_PARAMS)) {
        JORV_ERRPRINT("EFAIL: VIP %d with %u outputs: no such path\n", static_cast<int>(pParams->vipInstId),
                      static_cast<unsigned>(pParams->numOutParams));
        return TRLX_EFAIL;
    }

    (void)Semaphore_pend(gJcore_vipResCommonObj.lock, TARNOS_WAIT_FOREVER);
    VIPRES_TRACE(" VIP %d RES: DRV [%s, 0x%08x] path alloc in progress ... \n", static_cast<int>(pParams->vipInstId),
                 pParams->drvName, static_cast<unsigned>(pParams->drvId));

    /* A path object that still holds a path would lose those sub-blocks
     * for good if it were reset here. */
    if (holdsAnything(pObj)) {
        VIPRES_TRACE(" VIP %d RES: DRV [%s, 0x%08x] path alloc ERROR !!! \n", static_cast<int>(pParams->vipInstId),
                     pParams->drvName, static_cast<unsigned>(pParams->drvId));
        (void)Jcore_vipResUnlock();
        JORV_ERRPRINT("EFAIL: the path object still holds a path\n");
        return TRLX_EFAIL;
    }

    (void)Jcore_vipResResetObj(pObj);
    pObj->resParams = *pParams;

    Int32 status;
    const Jcore_VipInSrc inSrc = pParams->inSrc;
    if (0u != Jcore_vipResIsInSrcMultiChYuv422(inSrc)) {
        status = Jcore_vipResAllocMultiChPath(pObj);
    } else if ((inSrc >= JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_8_BIT) && (inSrc <= JCORE_VIP_IN_SRC_SEC_YUV422_16_BIT)) {
        status = Jcore_vipResAllocSingleChYuv422Path(pObj);
    } else if ((JCORE_VIP_IN_SRC_PARSER_PORT_A_RGB888_24_BIT == inSrc) || (JCORE_VIP_IN_SRC_COMP_RGB888_24_BIT == inSrc)) {
        status = Jcore_vipResAllocSingleChRgb888Path(pObj);
    } else {
        status = TRLX_EFAIL;
    }

    if (JORV_SOK != status) {
        (void)Jcore_vipResFreeAll(pObj);
        VIPRES_TRACE(" VIP %d RES: DRV [%s, 0x%08x] path alloc ERROR !!! \n", static_cast<int>(pParams->vipInstId),
                     pParams->drvName, static_cast<unsigned>(pParams->drvId));
    } else {
        VIPRES_TRACE(" VIP %d RES: DRV [%s, 0x%08x] path alloc is DONE !!! \n", static_cast<int>(pParams->vipInstId),
                     pParams->drvName, static_cast<unsigned>(pParams->drvId));
    }
    (void)Jcore_vipResUnlock();
    return status;
}

Int32 Jcore_vipResFreePath(Jcore_VipResObj *pObj)
{
    (void)Semaphore_pend(gJcore_vipResCommonObj.lock, TARNOS_WAIT_FOREVER);
    const Jcore_VipResAllocParams *p = &pObj->resParams;
    VIPRES_TRACE(" VIP %d RES: DRV [%s, 0x%08x] path free in progress ... \n", static_cast<int>(p->vipInstId),
                 p->drvName, static_cast<unsigned>(p->drvId));
    Jcore_vipRestoreMux(pObj);
    (void)Jcore_vipResFreeAll(pObj);
    VIPRES_TRACE(" VIP %d RES: DRV [%s, 0x%08x] path free is DONE !!! \n", static_cast<int>(p->vipInstId),
                 p->drvName, static_cast<unsigned>(p->drvId));
    (void)Jcore_vipResUnlock();
    return JORV_SOK;
}

