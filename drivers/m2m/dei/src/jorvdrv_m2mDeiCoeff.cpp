/*
 * Memory-to-memory deinterlacer driver, scaler coefficients: the scaling
 * factors the cores give per channel, the coefficient slots a lazy request
 * writes (loading only what the scaler does not hold) and the explicit load
 * of a coefficient set.
 */
#include <string.h>
#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/m2m/common/src/jorvdrv_m2mFrameCheck.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDei.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDeiHq.h"
#include "jorv_m2mSc.h"
#include "hal/src/jorvhal_jorv.h"
#include "core/src/jcore_dwp.h"
#include "core/src/jcore_vip.h"
#include "hal/src/jorvhal_dei.h"

/* A scaling factor the core has given (both directions known). */
static Bool jorvMdrvDeiFactorValid(const JorvHal_ScFactorConfig &f)
{
    return ((JORV_SC_HST_MAX != f.hsType) && (JORV_SC_VST_MAX != f.vsType)) ? TRUE : FALSE;
}

namespace {

/* What a scaling-factor query found, for a print after any mask. */
struct ScFactorOutcome {
    Int32 status;
    Bool noScaler;        /* the instance has no such scaler */
    Bool factorFailed;    /* the core gave no factor for channel failedCh */
    UInt32 failedCh;
    UInt32 coeffFailures; /* channels whose coefficient memory the core did not give */
};

/* The scaling factor and coefficient memory of one channel (chNum) or of
 * every channel (0xFFFFFFFF), without a print: a caller may hold interrupts
 * masked. */
ScFactorOutcome scFactorConfig(JorvMdrv_DeiHandleObj *hObj, UInt32 scalarId, UInt32 chNum)
{
    ScFactorOutcome o = {TRLX_SOK, FALSE, FALSE, 0u, 0u};
    const UInt32 core = jorvMdrvDeiScCore(hObj, scalarId);
    if (JORVMDRV_DEI_NO_SCALER == core) {
        o.noScaler = TRUE;
        o.status = TRLX_EINVALID_PARAMS;
        return o;
    }
    const Jcore_Ops *ops = hObj->instObj->coreOps[core];
    const UInt32 last = (JORV_M2M_DEI_MODE_PER_HANDLE == hObj->mode) ? 1u : hObj->numCh;
    UInt32 from = 0u;
    UInt32 to = last;
    if (0xFFFFFFFFu != chNum) {
        if (chNum >= last) {
            return o;
        }
        from = chNum;
        to = chNum + 1u;
    }
    for (UInt32 ch = from; ch < to; ch++) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
        const Int32 st = ops->getScFactorConfig(hObj->coreHandle[core], chObj->chNum, &chObj->scFactor[scalarId],
                                                &chObj->coreDescMem[0][core]);
        if (TRLX_SOK != st) {
            o.factorFailed = TRUE;
            o.failedCh = ch;
            o.status = st;
            return o;
        }
    }
    for (UInt32 ch = from; ch < to; ch++) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
        const JorvHal_ScFactorConfig &f = chObj->scFactor[scalarId];
        if (!jorvMdrvDeiFactorValid(f)) {
            continue;
        }
        Jcore_ScCoeffParams cp;
        memset(&cp, 0, sizeof(cp));
        cp.hScalingSet = f.hScalingSet;
        cp.vScalingSet = f.vScalingSet;
        o.status = ops->programScCoeff(hObj->coreHandle[core], 0u, &cp);
        if (TRLX_SOK != o.status) {
            o.coeffFailures++;
            continue;
        }
        chObj->horzCoeffMemPtr[core] = cp.horzCoeffMemPtr;
        chObj->vertCoeffMemPtr[core] = cp.vertCoeffMemPtr;
    }
    return o;
}

void printScFactorOutcome(const ScFactorOutcome &o)
{
    if (TRUE == o.noScaler) {
        JORV_ERRPRINT("Invalid Scalar ID\n");
    }
    if (TRUE == o.factorFailed) {
        JORV_ERRPRINT("EFAIL: Getting the Scaling Factor Config Failed: ChNum %d\n", static_cast<int>(o.failedCh));
    }
    for (UInt32 k = 0u; k < o.coeffFailures; k++) {
        JORV_ERRPRINT("Could not get coeff memory pointers\n");
    }
}

} // namespace

Int32 JorvMdrvDeiGetScFactorConfig(JorvMdrv_DeiHandleObj *hObj, UInt32 scalarId, UInt32 chNum, UInt32 descSet)
{
    (void)descSet; /* one descriptor set per handle */
    const ScFactorOutcome o = scFactorConfig(hObj, scalarId, chNum);
    printScFactorOutcome(o);
    return o.status;
}

void jorvMdrvDeiCoeffStep(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, UInt32 descSet, UInt32 *reqFlags)
{
    JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    for (UInt32 s = 0u; s < JORV_M2M_DEI_SCALAR_ID_MAX; s++) {
        const UInt32 core = jorvMdrvDeiScCore(hObj, s);
        if (!jorvMdrvDeiIsLazy(instObj, s) || (TRUE == reqFlags[s]) || !jorvMdrvDeiFactorValid(chObj->scFactor[s]) || (JORVMDRV_DEI_NO_SCALER == core)) {
            continue;
        }
        const JorvHal_ScFactorConfig &f = chObj->scFactor[s];
        JorvHal_ScFactorConfig &cur = instObj->curScFactor[s];
        Ptr hSlot = chObj->coeffDescPtr[descSet][2u * s];
        Ptr vSlot = chObj->coeffDescPtr[descSet][(2u * s) + 1u];
        JORV_assert((NULL != hSlot));
        JORV_assert((NULL != vSlot));
        if ((f.hsType == cur.hsType) && (f.hScalingSet == cur.hScalingSet)) {
            JorvHal_vpdmaCreateDummyDesc(hSlot);
        } else {
            const UInt32 sz = chObj->horzCoeffOvlySize[core];
            JorvHal_vpdmaCreateConfigDesc(hSlot, chObj->coeffConfigDest[core], JORVHAL_VPDMA_CPT_BLOCK_SET,
                                          JORVHAL_VPDMA_CCT_INDIRECT, sz, chObj->horzCoeffMemPtr[core], NULL,
                                          static_cast<UInt16>(sz & 0xFFFFu));
            cur.hsType = f.hsType;
            cur.hScalingSet = f.hScalingSet;
        }
        if ((f.vsType == cur.vsType) && (f.vScalingSet == cur.vScalingSet)) {
            JorvHal_vpdmaCreateDummyDesc(vSlot);
        } else {
            const UInt32 sz = chObj->vertCoeffOvlySize[core];
            JorvHal_vpdmaCreateConfigDesc(vSlot, chObj->coeffConfigDest[core], JORVHAL_VPDMA_CPT_BLOCK_SET,
                                          JORVHAL_VPDMA_CCT_INDIRECT, sz, chObj->vertCoeffMemPtr[core],
                                          reinterpret_cast<Ptr>(static_cast<uintptr_t>(chObj->horzCoeffOvlySize[core])),
                                          static_cast<UInt16>(sz & 0xFFFFu));
            cur.vsType = f.vsType;
            cur.vScalingSet = f.vScalingSet;
        }
        if (JORV_M2M_DEI_MODE_PER_HANDLE == hObj->mode) {
            reqFlags[s] = TRUE;
        }
    }
}

namespace {

/* One channel's part of a lazy-loading change, with interrupts masked by
 * the caller: what it found is printed after the mask. */
void lazyChannelStep(JorvMdrv_DeiHandleObj *hObj, UInt32 ch, UInt32 scalarId, ScFactorOutcome *o)
{
    JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
    if (jorvMdrvDeiIsLazy(instObj, scalarId)) {
        *o = scFactorConfig(hObj, scalarId, ch);
    } else {
        /* Slots no longer written per request would repeat their last
         * load: they become dummies. */
        for (UInt32 k = 2u * scalarId; k < (2u * scalarId) + 2u; k++) {
            if (NULL != chObj->coeffDescPtr[0][k]) {
                JorvHal_vpdmaCreateDummyDesc(chObj->coeffDescPtr[0][k]);
            }
        }
    }
    if (JORV_M2M_DEI_MODE_PER_CHANNEL != hObj->mode) {
        return;
    }
    if (jorvMdrvDeiIsLazy(instObj, 0u) && jorvMdrvDeiFactorValid(chObj->scFactor[0])) {
        chObj->slcChObj.filtType = chObj->scFactor[0].vsType;
    }
    chObj->firstDesc[0] = chObj->shwCfgDesc[0];
    for (UInt32 s = 0u; s < JORV_M2M_DEI_SCALAR_ID_MAX; s++) {
        if (jorvMdrvDeiIsLazy(instObj, s) && jorvMdrvDeiFactorValid(chObj->scFactor[s]) &&
            (JORVMDRV_DEI_NO_SCALER != jorvMdrvDeiScCore(hObj, s)) && (NULL != chObj->coeffDescPtr[0][2u * s])) {
            chObj->firstDesc[0] = chObj->coeffDescPtr[0][2u * s];
            break;
        }
    }
}

} // namespace

Int32 jorvMdrvDeiModifyLazyLoadingCfg(JorvMdrv_DeiHandleObj *hObj, UInt32 scalarId, UInt32 enableLazyLoadingModified,
                                      UInt32 enableFilterSelectModified)
{
    (void)enableFilterSelectModified;
    if ((TRUE != enableLazyLoadingModified) || (scalarId >= JORV_M2M_DEI_SCALAR_ID_MAX)) {
        return TRLX_SOK;
    }
    Int32 status = TRLX_SOK;
    /* Channel by channel, each under its own mask: a request built in
     * between finds every channel whole, before or after, and the masked
     * stretch stays one channel's work however many the handle has. What a
     * channel's step found is printed after its mask. */
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        ScFactorOutcome o = {TRLX_SOK, FALSE, FALSE, 0u, 0u};
        {
            Tarnos_MaskLock mask;
            lazyChannelStep(hObj, ch, scalarId, &o);
        }
        printScFactorOutcome(o);
        if ((TRLX_SOK != o.status) && (TRLX_SOK == status)) {
            JORV_ERRPRINT("EFAIL: Getting the Scaling Factor Config Failed\n");
            status = o.status;
        }
    }
    return status;
}


Int32 jorvMdrvDeiSetScCoeffIoctl(JorvMdrv_DeiHandleObj *hObj, UInt32 scalarId, UInt32 hScalingSet,
                                 UInt32 vScalingSet, Ptr userCoeff)
{
    const UInt32 core = jorvMdrvDeiScCore(hObj, scalarId);
    if (JORVMDRV_DEI_NO_SCALER == core) {
        JORV_ERRPRINT("Invalid Scalar ID\n");
        return TRLX_EINVALID_PARAMS;
    }
    /* The allocation may wait for the heap: before interrupts are masked. */
    Ptr blk = JorvUtils_allocDescMem(4u * JORVMDRV_DEI_CTRL_DESC_SIZE, JORVMDRV_DEI_DESC_ALIGN);
    JorvMdrv_Req *req = NULL;
    JorvMdrv_DeiQueueObj *qObj = NULL;
    Int32 status = TRLX_SOK;
    Bool submitted = FALSE;
    /* What failed under the mask, printed after it. */
    const Char *failed = NULL;
    {
        Tarnos_MaskLock mask;
        req = JorvMdrv_reqTake(&hObj->reqs);
        qObj = (NULL != req) ? jorvMdrvDeiQObjOf(req) : NULL;
        if ((NULL == blk) || (NULL == qObj)) {
            failed = "Could not allocate coeff memory/descriptor/queue object";
            status = TRLX_EALLOC;
        }
        const JorvMdrv_DeiChObj *c0 = hObj->chObjs[0];
        const Jcore_Ops *ops = hObj->instObj->coreOps[core];
        Jcore_ScCoeffParams cp;
        memset(&cp, 0, sizeof(cp));
        if (TRLX_SOK == status) {
            cp.hScalingSet = hScalingSet;
            cp.vScalingSet = vScalingSet;
            cp.userCoeffPtr = userCoeff;
            status = ops->programScCoeff(hObj->coreHandle[core], 0u, &cp);
            if (TRLX_SOK != status) {
                failed = "Could not program coeff memory";
            }
        }
        if (TRLX_SOK == status) {
            UInt8 *d = static_cast<UInt8 *>(blk);
            const UInt32 hSz = c0->horzCoeffOvlySize[core];
            const UInt32 vSz = c0->vertCoeffOvlySize[core];
            const UInt32 bSz = c0->vertBilinearCoeffOvlySize[core];
            JorvHal_vpdmaCreateConfigDesc(d, c0->coeffConfigDest[core], JORVHAL_VPDMA_CPT_BLOCK_SET,
                                          JORVHAL_VPDMA_CCT_INDIRECT, hSz, cp.horzCoeffMemPtr, NULL,
                                          static_cast<UInt16>(hSz & 0xFFFFu));
            JorvHal_vpdmaCreateConfigDesc(d + 16u, c0->coeffConfigDest[core], JORVHAL_VPDMA_CPT_BLOCK_SET,
                                          JORVHAL_VPDMA_CCT_INDIRECT, vSz, cp.vertCoeffMemPtr, Jorv_addrToPtr(hSz),
                                          static_cast<UInt16>(vSz & 0xFFFFu));
            if (NULL != cp.vertBilinearCoeffMemPtr) {
                JorvHal_vpdmaCreateConfigDesc(d + 32u, c0->coeffConfigDest[core], JORVHAL_VPDMA_CPT_BLOCK_SET,
                                              JORVHAL_VPDMA_CCT_INDIRECT, bSz, cp.vertBilinearCoeffMemPtr,
                                              Jorv_addrToPtr(hSz + vSz), static_cast<UInt16>(bSz & 0xFFFFu));
            } else {
                JorvHal_vpdmaCreateDummyDesc(d + 32u);
            }
            /* Straight to the list manager, outside the request layer's
             * queues: its completion only wakes this call. */
            qObj->qObjType = JORVMDRV_QOBJ_TYPE_COEFF;
            Mlm_SubmitReqInfo &m = req->mlm;
            memset(&m, 0, sizeof(m));
            m.reqStartAddr = d;
            m.firstChannelSize = 4u * JORVMDRV_DEI_CTRL_DESC_SIZE;
            m.submitReqType = MLM_SRT_NO_SOC;
            m.numChannels = 0u;
            m.cbArg = req;
            m.lastRlDescAddr = d + 48u;
            if (TRLX_SOK != Mlm_submit(hObj->instObj->mlmHandle, &m)) {
                failed = "Submission to MLM failed";
                status = TRLX_EFAIL;
            } else {
                submitted = TRUE;
                /* From here on in the list the scaler holds the host's
                 * coefficients: a lazy request built behind the load (by the
                 * builder, while this call waits) loads its own sets. */
                jorvMdrvDeiForgetScFactor(hObj->instObj, scalarId);
            }
        }
    }
    if (NULL != failed) {
        JORV_ERRPRINT("%s\n", failed);
    }
    if (submitted) {
        (void)Semaphore_pend(hObj->ctrlSem, TARNOS_WAIT_FOREVER);
    }
    Tarnos_MaskLock mask;
    if (NULL != req) {
        qObj->qObjType = JORVMDRV_QOBJ_TYPE_FRAMES;
        JorvMdrv_reqGiveUp(&hObj->reqs, req);
    }
    if (NULL != blk) {
        (void)JorvUtils_freeDescMem(blk, 4u * JORVMDRV_DEI_CTRL_DESC_SIZE);
    }
    return status;
}

