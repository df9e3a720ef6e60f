/*
 * Memory-to-memory scaler: opening the cores, descriptor and overlay memory,
 * the fixed descriptors, create with its undo, delete, the scaling-factor
 * fetch and the lazy-loading layout.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "core/src/jorvcore_vip.h"
#include "core/src/jcore_swp.h"
#include "drivers/m2m/src/jorvdrv_m2mSc.h"
#include "drivers/m2m/src/jorvdrv_m2mScPriv.h"
#include "hal/regs/jorvhal_jorvRegs.h"
#include "tarnos/jorv_regaccess.h"

namespace {

inline UInt32 cfgChannels(const JorvMdrv_ScHandleObj *h)
{
    return (JORV_M2M_SC_MODE_PER_HANDLE == h->mode) ? 1U : h->numChannels;
}

inline UInt8 *bytes(Ptr p) { return static_cast<UInt8 *>(p); }

Bool isVipCore(const JorvMdrv_ScHandleObj *h)
{
    Jcore_Property prop = {};
    JORV_assert((NULL != h->outCoreOps->getProperty));
    (void)h->outCoreOps->getProperty(h->outCoreHandle, &prop);
    return (JCORE_TYPE_VIP == prop.name) ? TRUE : FALSE;
}

} // namespace

/* ---------------------------------------------------------------- cores */

Int32 JorvMdrvScOpenCores(JorvMdrv_ScHandleObj *handleObj)
{
    JORV_assert((NULL != handleObj));
    const JorvMdrv_ScInstObj *inst = handleObj->parent;
    const Jcore_Ops *in = handleObj->inCoreOps;
    const Jcore_Ops *out = handleObj->outCoreOps;
    const UInt32 n = cfgChannels(handleObj);
    const UInt32 perChCfg = (JORV_M2M_SC_MODE_PER_HANDLE == handleObj->mode) ? FALSE : TRUE;
    JORV_assert((NULL != in->open) && (NULL != out->open) && (NULL != in->close));

    handleObj->inCoreHandle = in->open(inst->inCoreId, JCORE_OPMODE_MEMORY, handleObj->numChannels, perChCfg);
    if (NULL == handleObj->inCoreHandle) {
        return TRLX_EALLOC;
    }
    handleObj->outCoreHandle = out->open(inst->outCoreId, JCORE_OPMODE_MEMORY, handleObj->numChannels, perChCfg);
    if (NULL == handleObj->outCoreHandle) {
        (void)in->close(handleObj->inCoreHandle);
        handleObj->inCoreHandle = NULL;
        return TRLX_EALLOC;
    }
    const Bool vip = isVipCore(handleObj);
    JORV_assert((NULL != in->setFormat) && (NULL != out->setParams));

    Int32 status = TRLX_SOK;
    for (UInt32 ch = 0U; (ch < n) && (TRLX_SOK == status); ch++) {
        const Jorv_M2mScChParams *p = handleObj->chParams[ch];
        Jcore_Format inFmt = {};
        inFmt.frameWidth = p->inFmt.width;
        inFmt.frameHeight = p->inFmt.height;
        inFmt.secScanFmt = TRLX_SF_PROGRESSIVE;
        inFmt.memType = p->inMemType;
        inFmt.fmt = p->inFmt;
        status = in->setFormat(handleObj->inCoreHandle, ch, &inFmt);
        if (TRLX_SOK != status) {
            break;
        }
        if (TRUE == vip) {
            Jcore_VipParams vp = {};
            vp.memType = p->outMemType;
            vp.fmt = p->outFmt;
            vp.scCfg = *p->scCfg;
            vp.cropCfg = *p->srcCropCfg;
            vp.srcWidth = p->inFmt.width;
            vp.srcHeight = p->inFmt.height;
            vp.isScReq = TRUE;
            status = out->setParams(handleObj->outCoreHandle, ch, &vp);
        } else {
            JORV_assert((NULL != out->setFormat));
            Jcore_SwpParams sp = {};
            sp.scCfg = *p->scCfg;
            sp.srcCropCfg = *p->srcCropCfg;
            sp.srcWidth = p->inFmt.width;
            sp.srcHeight = p->inFmt.height;
            Jcore_Format outFmt = {};
            outFmt.frameWidth = p->outFmt.width;
            outFmt.frameHeight = p->outFmt.height;
            outFmt.secScanFmt = p->outFmt.scanFormat;
            outFmt.memType = p->outMemType;
            outFmt.fmt = p->outFmt;
            status = out->setParams(handleObj->outCoreHandle, ch, &sp);
            status += out->setFormat(handleObj->outCoreHandle, ch, &outFmt);
        }
    }
    if ((TRLX_SOK == status) && (TRUE == vip)) {
        JORV_assert((NULL != out->control));
        status = out->control(handleObj->outCoreHandle, JCORE_VIP_CMD_ALLOC_PATH, NULL);
        for (UInt32 ch = 0U; (ch < n) && (TRLX_SOK == status); ch++) {
            UInt32 arg = ch;
            status = out->control(handleObj->outCoreHandle, JCORE_VIP_CMD_GET_MEM_SIZE, &arg);
            if (TRLX_SOK != status) {
                SC_PRINT("Set Config for %d channel in VIP core failed!\n", static_cast<int>(ch));
            }
        }
    }
    if (TRLX_SOK != status) {
        (void)JorvMdrvScCloseCores(handleObj);
    }
    return status;
}

Int32 JorvMdrvScCloseCores(JorvMdrv_ScHandleObj *handleObj)
{
    const Jcore_Ops *in = handleObj->inCoreOps;
    const Jcore_Ops *out = handleObj->outCoreOps;
    JORV_assert((NULL != in->close) && (NULL != out->close));
    (void)in->close(handleObj->inCoreHandle);
    handleObj->inCoreHandle = NULL;
    if (TRUE == isVipCore(handleObj)) {
        JORV_assert((NULL != out->control));
        (void)out->control(handleObj->outCoreHandle, JCORE_VIP_CMD_FREE_PATH, NULL);
    }
    const Int32 status = out->close(handleObj->outCoreHandle);
    handleObj->outCoreHandle = NULL;
    return status;
}

/* ------------------------------------------------------ descriptor needs */

UInt32 JorvMdrvScDescSetBytes(const JorvMdrv_ScChObj *cfg)
{
    return (32U * (cfg->numInDataDesc + cfg->numOutDataDesc)) + 64U + (16U * cfg->numSochDesc);
}

Int32 JorvMdrvScGetDescInfo(JorvMdrv_ScHandleObj *handleObj)
{
    const UInt32 n = cfgChannels(handleObj);
    if (0U == n) {
        return TRLX_EFAIL;
    }
    JORV_assert((NULL != handleObj->inCoreOps->getDescInfo) && (NULL != handleObj->outCoreOps->getDescInfo));
    for (UInt32 i = 0U; i < n; i++) {
        Jcore_DescInfo inInfo = {};
        Jcore_DescInfo outInfo = {};
        Int32 status = handleObj->inCoreOps->getDescInfo(handleObj->inCoreHandle, i, 0U, &inInfo);
        if (TRLX_SOK != status) {
            return status;
        }
        status = handleObj->outCoreOps->getDescInfo(handleObj->outCoreHandle, i, 0U, &outInfo);
        if (TRLX_SOK != status) {
            return status;
        }
        JorvMdrv_ScChObj *o = handleObj->chObjs[i];
        o->numInDataDesc = inInfo.numInDataDesc + outInfo.numInDataDesc;
        o->numOutDataDesc = inInfo.numOutDataDesc + outInfo.numOutDataDesc;
        o->numConfigDesc = 1U;
        o->numCoeffDesc = 2U;
        o->numRldDesc = 1U;
        o->numSochDesc = outInfo.numChannels + inInfo.numChannels;
        /* More sync channels than the object has room for cannot be laid
         * out: the budget check refuses the handle. */
        UInt32 k = 0U;
        for (UInt32 c = 0U; (c < outInfo.numChannels) && (k < JORVMDRV_SC_MAX_SOCH); c++) {
            o->sochChNum[k++] = outInfo.socChNum[c];
        }
        for (UInt32 c = 0U; (c < inInfo.numChannels) && (k < JORVMDRV_SC_MAX_SOCH); c++) {
            o->sochChNum[k++] = inInfo.socChNum[c];
        }
        o->shadowMemSize[0] = outInfo.shadowOvlySize;
        o->shadowMemSize[1] = inInfo.shadowOvlySize;
        o->nonshadowMemSize[0] = outInfo.nonShadowOvlySize;
        o->nonshadowMemSize[1] = inInfo.nonShadowOvlySize;
        o->horzCoeffOvlySize[0] = outInfo.horzCoeffOvlySize;
        o->vertCoeffOvlySize[0] = outInfo.vertCoeffOvlySize;
        o->vertBilinearCoeffOvlySize[0] = outInfo.vertBilinearCoeffOvlySize;
        o->horzCoeffMemPtr[0] = NULL;
        o->vertCoeffMemPtr[0] = NULL;
        o->configDest[0] = outInfo.coeffConfigDest;
    }
    return TRLX_SOK;
}

/* ---------------------------------------------------- descriptor memory */

namespace {

template <UInt32 N, UInt32 SIZE>
UInt8 *takeBlock(UInt8 (&pool)[N][SIZE], UInt32 (&flags)[N])
{
    for (UInt32 i = 0U; i < N; i++) {
        if (FALSE == flags[i]) {
            flags[i] = TRUE;
            return pool[i];
        }
    }
    return NULL;
}

template <UInt32 N, UInt32 SIZE>
void freeBlock(UInt8 (&pool)[N][SIZE], UInt32 (&flags)[N], Ptr mem)
{
    for (UInt32 i = 0U; i < N; i++) {
        if (static_cast<Ptr>(pool[i]) == mem) {
            JORV_assert((TRUE == flags[i]));
            flags[i] = FALSE;
            return;
        }
    }
}

/* Needs beyond what the blocks hold (a host format reaches them) are
 * refused like an exhausted pool. */
Bool budgetsOk(const JorvMdrv_ScHandleObj *h)
{
    for (UInt32 i = 0U; i < cfgChannels(h); i++) {
        const JorvMdrv_ScChObj *c = h->chObjs[i];
        if ((c->numSochDesc > JORVMDRV_SC_MAX_SOCH) || (c->numOutDataDesc > JCORE_MAX_OUT_DESC) ||
            (c->numInDataDesc > JCORE_MAX_IN_DESC) ||
            ((4U * JorvMdrvScDescSetBytes(c)) > JORVMDRV_SC_MAX_DESC_MEM_PER_CH) ||
            ((2U * (c->shadowMemSize[0] + c->shadowMemSize[1])) > JORVMDRV_SC_SHADOW_OVLY_MEM_PER_CH) ||
            ((c->nonshadowMemSize[0] + c->nonshadowMemSize[1]) > JORVMDRV_SC_NONSHADOW_OVLY_PER_SET)) {
            return FALSE;
        }
    }
    return TRUE;
}

/* The configuration object with the most descriptors of one set: every
 * scratch-pad object is laid out for it, so that any repeated channel fits. */
const JorvMdrv_ScChObj *largestCfg(const JorvMdrv_ScHandleObj *h)
{
    const JorvMdrv_ScChObj *best = h->chObjs[0];
    for (UInt32 i = 1U; i < cfgChannels(h); i++) {
        if (JorvMdrvScDescSetBytes(h->chObjs[i]) > JorvMdrvScDescSetBytes(best)) {
            best = h->chObjs[i];
        }
    }
    return best;
}

void layoutObj(JorvMdrv_ScChObj *obj, const JorvMdrv_ScChObj *cfg, UInt32 mode, Bool setListSize)
{
    UInt8 *p = obj->descSetPtr;
    for (UInt32 s = 0U; s < 2U; s++) {
        if (JORV_M2M_SC_MODE_PER_CHANNEL == mode) {
            for (UInt32 k = 0U; k < cfg->numCoeffDesc; k++) {
                obj->coeffDescPtr[s][k] = p + (16U * k);
            }
            obj->totalCoeffDescMem = 16U * cfg->numCoeffDesc;
            p += obj->totalCoeffDescMem;
            obj->configDescPtr[s] = p;
            p += 16U * cfg->numConfigDesc;
        }
        UInt8 *firstOut = p;
        for (UInt32 k = 0U; k < cfg->numOutDataDesc; k++) {
            obj->coreDescMem[0][s].outDataDesc[k] = p;
            p += 32U;
        }
        obj->firstDescPtr[s] = (JORV_M2M_SC_MODE_PER_CHANNEL == mode) ? obj->configDescPtr[s] : firstOut;
        for (UInt32 k = 0U; k < cfg->numInDataDesc; k++) {
            obj->coreDescMem[1][s].inDataDesc[k] = p;
            p += 32U;
        }
        obj->sochCtrlDesc[s] = p;
        p += 16U * cfg->numSochDesc;
        obj->rldDescPtr[s] = p;
        p += 16U * cfg->numRldDesc;
        if (TRUE == setListSize) {
            obj->descListSize = static_cast<UInt32>(p - bytes(obj->firstDescPtr[s]));
        }
    }
}

} // namespace

void JorvMdrvScFreeDescSet(Ptr mem) { freeBlock(JorvMdrvScDescSetPool, JorvMdrvScDescPoolIsAllocated, mem); }
void JorvMdrvScFreeShadowMem(Ptr mem) { freeBlock(JorvMdrvScShadowMemPool, JorvMdrvScShadowMemPoolIsAllocated, mem); }
void JorvMdrvScFreeNonShadowMem(Ptr mem)
{
    freeBlock(JorvMdrvScNonShadowMemPool, JorvMdrvScNonShadowMemIsAllocated, mem);
}
void JorvMdrvScFreeNonShadowCfgDesc(Ptr mem)
{
    freeBlock(JorvMdrvScNonShadowConfigDescPool, JorvMdrvScNonShadowConfigDescIsAllocated, mem);
}

void JorvMdrvScRelChDescs(JorvMdrv_ScChObj **chObjs, UInt32 numChannels)
{
    for (UInt32 i = 0U; i < numChannels; i++) {
        if (NULL != chObjs[i]) {
            JorvMdrvScFreeDescSet(chObjs[i]->descSetPtr);
            chObjs[i]->descSetPtr = NULL;
        }
    }
}

Int32 JorvMdrvScAllocDescsAndMems(JorvMdrv_ScHandleObj *handleObj)
{
    if (FALSE == budgetsOk(handleObj)) {
        SC_PRINT("EALLOC: Descriptor or overlay needs beyond the channel's memory\n");
        return TRLX_EALLOC;
    }
    UInt8 *first = takeBlock(JorvMdrvScNonShadowConfigDescPool, JorvMdrvScNonShadowConfigDescIsAllocated);
    if (NULL == first) {
        SC_PRINT("EALLOC: Non shadow config desc alloc ailed\n");
        return TRLX_EALLOC;
    }
    for (UInt32 s = 0U; s < 2U; s++) {
        UInt8 *p = first + (JORVMDRV_SC_FIRST_DESC_PER_SET * s);
        handleObj->nonShadowConfigDescPtr[s] = p;
        if (JORV_M2M_SC_MODE_PER_HANDLE == handleObj->mode) {
            handleObj->coeffDescPtr[s][0] = p + 16U;
            handleObj->coeffDescPtr[s][1] = p + 32U;
            JorvHal_vpdmaCreateDummyDesc(handleObj->coeffDescPtr[s][0]);
            JorvHal_vpdmaCreateDummyDesc(handleObj->coeffDescPtr[s][1]);
            handleObj->shadowConfigDescPtr[s] = p + 48U;
            handleObj->rldDescPtr[s] = p + 64U;
        } else {
            handleObj->coeffDescPtr[s][0] = NULL;
            handleObj->coeffDescPtr[s][1] = NULL;
            handleObj->shadowConfigDescPtr[s] = NULL;
            handleObj->rldDescPtr[s] = p + 16U;
        }
    }
    handleObj->firstDescListSize = (JORV_M2M_SC_MODE_PER_HANDLE == handleObj->mode)
                                       ? JORVMDRV_SC_FIRST_LIST_PER_HANDLE
                                       : JORVMDRV_SC_FIRST_LIST_PER_CHANNEL;

    UInt8 *ns = takeBlock(JorvMdrvScNonShadowMemPool, JorvMdrvScNonShadowMemIsAllocated);
    if (NULL == ns) {
        JorvMdrvScFreeNonShadowCfgDesc(first);
        SC_PRINT("EALLOC: Non shadow ovly mem alloc failed\n");
        return TRLX_EALLOC;
    }
    handleObj->nonShadowOvlyPtr[0] = ns;
    handleObj->nonShadowOvlyPtr[1] = ns + JORVMDRV_SC_NONSHADOW_OVLY_PER_SET;

    const UInt32 n = handleObj->numChannels;
    for (UInt32 i = 0U; i < n; i++) {
        handleObj->chObjs[i]->descSetPtr = NULL;
        handleObj->chObjs[i]->shadowMemSetPtr = NULL;
    }
    Bool ok = TRUE;
    for (UInt32 i = 0U; (i < n) && (TRUE == ok); i++) {
        UInt8 *blk = takeBlock(JorvMdrvScDescSetPool, JorvMdrvScDescPoolIsAllocated);
        if (NULL == blk) {
            ok = FALSE;
            break;
        }
        handleObj->chObjs[i]->descSetPtr = blk;
        handleObj->sPadChObjs[i]->descSetPtr = blk + JORVMDRV_SC_SPAD_DESC_OFFSET;
    }
    for (UInt32 i = 0U; (i < n) && (TRUE == ok); i++) {
        UInt8 *blk = takeBlock(JorvMdrvScShadowMemPool, JorvMdrvScShadowMemPoolIsAllocated);
        if (NULL == blk) {
            ok = FALSE;
            break;
        }
        handleObj->chObjs[i]->shadowMemSetPtr = blk;
    }
    if (FALSE == ok) {
        for (UInt32 i = 0U; i < n; i++) {
            JorvMdrvScFreeShadowMem(handleObj->chObjs[i]->shadowMemSetPtr);
            handleObj->chObjs[i]->shadowMemSetPtr = NULL;
            handleObj->sPadChObjs[i]->descSetPtr = NULL;
        }
        JorvMdrvScRelChDescs(handleObj->chObjs, n);
        JorvMdrvScFreeNonShadowMem(ns);
        JorvMdrvScFreeNonShadowCfgDesc(first);
        return TRLX_EALLOC;
    }
    handleObj->isDescSetFree[0] = TRUE;
    handleObj->isDescSetFree[1] = TRUE;
    return TRLX_SOK;
}

void JorvMdrvScSplitDescMemPtrs(JorvMdrv_ScHandleObj *handleObj, UInt32 numChannels, UInt32 mode)
{
    JORV_assert(0U != numChannels);
    for (UInt32 i = 0U; i < numChannels; i++) {
        layoutObj(handleObj->chObjs[i], JorvMdrvGetCfgChObj(handleObj, i), mode, TRUE);
    }
}

void JorvMdrvScSplitSPadDescMemPtrs(JorvMdrv_ScHandleObj *handleObj, UInt32 numChannels, UInt32 mode)
{
    const JorvMdrv_ScChObj *cfg = largestCfg(handleObj);
    for (UInt32 i = 0U; i < numChannels; i++) {
        layoutObj(handleObj->sPadChObjs[i], cfg, mode, FALSE);
    }
}

void JorvMdrvScCreateCfgDescs(JorvMdrv_ScHandleObj *handleObj, UInt32 numChannels, UInt32 mode)
{
    if (JORV_M2M_SC_MODE_PER_CHANNEL == mode) {
        for (UInt32 i = 0U; i < numChannels; i++) {
            JorvMdrv_ScChObj *o = handleObj->chObjs[i];
            for (UInt32 s = 0U; s < 2U; s++) {
                JorvHal_vpdmaCreateDummyDesc(o->coeffDescPtr[s][0]);
                JorvHal_vpdmaCreateDummyDesc(o->coeffDescPtr[s][1]);
                JorvHal_vpdmaCreateConfigDesc(o->configDescPtr[s], JORVHAL_VPDMA_CONFIG_DEST_MMR,
                                              JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                              o->shadowMemSize[0] + o->shadowMemSize[1],
                                              o->coreDescMem[0][s].shadowOvlyMem, NULL, 0U);
            }
            /* A repeated channel's block heads with its own coefficient
             * slots once lazy loading brings them into the list: they must
             * hold valid descriptors. */
            JorvMdrv_ScChObj *sp = handleObj->sPadChObjs[i];
            for (UInt32 s = 0U; s < 2U; s++) {
                JorvHal_vpdmaCreateDummyDesc(sp->coeffDescPtr[s][0]);
                JorvHal_vpdmaCreateDummyDesc(sp->coeffDescPtr[s][1]);
            }
        }
    } else {
        JorvMdrv_ScChObj *c0 = handleObj->chObjs[0];
        for (UInt32 s = 0U; s < 2U; s++) {
            JorvHal_vpdmaCreateDummyDesc(handleObj->coeffDescPtr[s][0]);
            JorvHal_vpdmaCreateDummyDesc(handleObj->coeffDescPtr[s][1]);
            c0->coeffDescPtr[s][0] = handleObj->coeffDescPtr[s][0];
            c0->coeffDescPtr[s][1] = handleObj->coeffDescPtr[s][1];
            JorvHal_vpdmaCreateConfigDesc(handleObj->shadowConfigDescPtr[s], JORVHAL_VPDMA_CONFIG_DEST_MMR,
                                          JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                          c0->shadowMemSize[0] + c0->shadowMemSize[1],
                                          c0->coreDescMem[0][s].shadowOvlyMem, NULL, 0U);
        }
    }
    for (UInt32 i = 0U; i < numChannels; i++) {
        const JorvMdrv_ScChObj *cfg = JorvMdrvGetCfgChObj(handleObj, i);
        for (UInt32 s = 0U; s < 2U; s++) {
            for (UInt32 k = 0U; k < cfg->numSochDesc; k++) {
                const JorvHal_VpdmaChannel ch = static_cast<JorvHal_VpdmaChannel>(cfg->sochChNum[k]);
                JorvHal_vpdmaCreateSOCHCtrlDesc(bytes(handleObj->chObjs[i]->sochCtrlDesc[s]) + (16U * k), ch);
                JorvHal_vpdmaCreateSOCHCtrlDesc(bytes(handleObj->sPadChObjs[i]->sochCtrlDesc[s]) + (16U * k), ch);
            }
        }
    }
}

namespace {

/* U5: the handle's descriptor and overlay memory. */
void relHandleMem(JorvMdrv_ScHandleObj *h)
{
    JorvMdrvScRelChDescs(h->chObjs, h->numChannels);
    for (UInt32 i = 0U; i < h->numChannels; i++) {
        if (NULL != h->chObjs[i]) {
            JorvMdrvScFreeShadowMem(h->chObjs[i]->shadowMemSetPtr);
            h->chObjs[i]->shadowMemSetPtr = NULL;
        }
        if (NULL != h->sPadChObjs[i]) {
            h->sPadChObjs[i]->descSetPtr = NULL;
        }
    }
    JorvMdrvScFreeNonShadowMem(h->nonShadowOvlyPtr[0]);
    JorvMdrvScFreeNonShadowCfgDesc(h->nonShadowConfigDescPtr[0]);
    h->nonShadowOvlyPtr[0] = h->nonShadowOvlyPtr[1] = NULL;
    h->nonShadowConfigDescPtr[0] = h->nonShadowConfigDescPtr[1] = NULL;
}

/* U6: every resource of the instance, in index order; a failing release
 * ends the releasing. */
void releaseResources(const JorvMdrv_ScInstObj *inst)
{
    for (UInt32 i = 0U; i < JORVMDRV_SC_NUM_RESRC; i++) {
        if (JRM_RESOURCE_INVALID == inst->resrcId[i]) {
            continue;
        }
        if (TRLX_SOK != Jrm_releaseResource(inst->resrcId[i])) {
            SC_PRINT("Could not free resource %d!\n", static_cast<int>(inst->resrcId[i]));
            break;
        }
    }
}

/* U9 (with U8): the instance's free records and their row. */
void relFreeQ(JorvMdrv_ScInstObj *inst)
{
    while (NULL != JorvUtils_dequeue(inst->freeQ)) {
    }
    for (UInt32 r = 0U; r < JORVMDRV_SC_NUM_QOBJ_POOLS; r++) {
        if (JorvMdrvScQueueObjPool[r] == inst->queueObjPoolPtr) {
            JorvMdrvScQbjsAllocated[r] = FALSE;
        }
    }
    inst->queueObjPoolPtr = NULL;
    (void)JorvUtils_deleteLinkList(inst->freeQ);
    inst->freeQ = NULL;
}

/* U10: the handle's queues and control semaphore. */
void relHandleQueues(JorvMdrv_ScHandleObj *h)
{
    if (NULL != h->controlSemHandle) {
        Semaphore_delete(&h->controlSemHandle);
        h->controlSemHandle = NULL;
    }
    if (NULL != h->doneQ) {
        (void)JorvUtils_deleteLinkList(h->doneQ);
        h->doneQ = NULL;
    }
    if (NULL != h->requestQ) {
        (void)JorvUtils_deleteLinkList(h->requestQ);
        h->requestQ = NULL;
    }
}

UInt32 dpsValue(const JorvMdrv_ScInstObj *inst)
{
    if (inst->instId <= 2U) {
        return JORVMDRV_SC_DPS_WB2 | (static_cast<UInt32>(inst->muxSrc) << JORVMDRV_SC_DPS_WB2_SRC_SHIFT);
    }
    const Bool sec = (JORVMDRV_SC_SEC_MUX_SRC_SEC == inst->muxSecSrc) ? TRUE : FALSE;
    if (3U == inst->instId) {
        return JORVMDRV_SC_DPS_SEC0 | ((TRUE == sec) ? JORVMDRV_SC_DPS_SEC0_SRC_SEC : 0U);
    }
    return JORVMDRV_SC_DPS_SEC1 | ((TRUE == sec) ? JORVMDRV_SC_DPS_SEC1_SRC_SEC : 0U);
}

void writeDps(UInt32 value) { Jorv_regWrite32(JORVHAL_JORV_BASE_ADDRESS + JORVHAL_JORV_CLKC_DPS_OFFSET, value); }

/* Steps 14.1 to 14.6, the first open of an instance; undoes its own part. */
Int32 firstOpen(JorvMdrv_ScInstObj *inst)
{
    for (UInt32 i = 0U; i < JORVMDRV_SC_NUM_RESRC; i++) {
        if (JRM_RESOURCE_INVALID == inst->resrcId[i]) {
            continue;
        }
        const Int32 st = Jrm_allocResource(inst->resrcId[i]);
        if (TRLX_SOK != st) {
            SC_PRINT("Could not allocate resource %d!\n", static_cast<int>(inst->resrcId[i]));
            for (UInt32 k = 0U; k < i; k++) {
                if (JRM_RESOURCE_INVALID != inst->resrcId[k]) {
                    const Int32 rel = Jrm_releaseResource(inst->resrcId[k]);
                    JORV_assert((TRLX_SOK == rel));
                    (void)rel;
                }
            }
            SC_PRINT("EALLOC: Reservation of resources failed\n");
            return st;
        }
    }
    writeDps(dpsValue(inst));

    inst->mlmClientInfo.reqCompleteCb = JorvMdrv_scMlmCbFxn;
    inst->mlmHandle = Mlm_register(&inst->mlmClientInfo);
    if (NULL == inst->mlmHandle) {
        SC_PRINT("EALLOC: MLM Register failed\n");
        releaseResources(inst);
        return TRLX_EALLOC;
    }
    UInt32 row = JORVMDRV_SC_NUM_QOBJ_POOLS;
    for (UInt32 r = 0U; r < JORVMDRV_SC_NUM_QOBJ_POOLS; r++) {
        if (FALSE == JorvMdrvScQbjsAllocated[r]) {
            row = r;
            break;
        }
    }
    if (JORVMDRV_SC_NUM_QOBJ_POOLS == row) {
        SC_PRINT("EALLOC: Free Queue Objects alloc failed\n");
        (void)Mlm_unRegister(inst->mlmHandle);
        inst->mlmHandle = NULL;
        releaseResources(inst);
        return TRLX_EALLOC;
    }
    JorvMdrvScQbjsAllocated[row] = TRUE;
    inst->queueObjPoolPtr = JorvMdrvScQueueObjPool[row];
    inst->freeQ = JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM);
    if (NULL == inst->freeQ) {
        SC_PRINT("EALLOC: Queue creation Failed\n");
        JorvMdrvScQbjsAllocated[row] = FALSE;
        inst->queueObjPoolPtr = NULL;
        (void)Mlm_unRegister(inst->mlmHandle);
        inst->mlmHandle = NULL;
        releaseResources(inst);
        return TRLX_EALLOC;
    }
    for (UInt32 k = 0U; k < JORVMDRV_SC_QOBJS_PER_POOL; k++) {
        JorvMdrv_ScQueueObj *q = &inst->queueObjPoolPtr[k];
        JorvUtils_queue(inst->freeQ, &q->qNode, q);
    }
    return TRLX_SOK;
}

/* The instance-level part of the last close (and of a failed first open
 * after step 14). Instances 3 and 4 leave the data-path select alone: its
 * write-back field belongs to instances 0 to 2. */
void lastClose(JorvMdrv_ScInstObj *inst)
{
    (void)Mlm_unRegister(inst->mlmHandle);
    inst->mlmHandle = NULL;
    releaseResources(inst);
    if (inst->instId <= 2U) {
        writeDps(JORVMDRV_SC_DPS_WB2);
    }
    relFreeQ(inst);
}

void writeCreateStatus(Ptr createStatusArgs, Int32 status)
{
    if (NULL == createStatusArgs) {
        return;
    }
    Jorv_M2mScCreateStatus *st = static_cast<Jorv_M2mScCreateStatus *>(createStatusArgs);
    st->retVal = status;
    /* A record cut short by the end of the host's memory gets its first
     * word only (the proxy has checked that much). */
    if (TRUE == Jorv_hostPtrIsValid(createStatusArgs, sizeof(Jorv_M2mScCreateStatus))) {
        st->maxHandles = JORV_M2M_SC_MAX_HANDLES;
        st->maxChannelsPerHandle = JORV_M2M_SC_MAX_CH_PER_HANDLE;
        st->maxSameChPerRequest = JORV_M2M_SC_MAX_SAME_CH_PER_REQ;
        st->maxReqInQueue = JORV_M2M_SC_MAX_REQ_IN_QUEUE;
    }
}

} // namespace

/* --------------------------------------------------------------- create */

Tdrv_Handle JorvMdrv_scCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                              const TRLX_DrvCbParams *tdmCbParams)
{
    Int32 status = TRLX_SOK;
    Jorv_M2mScCreateParams args = {};

    if ((NULL == tdmCbParams) || (NULL == createArgs) || (NULL == tdmCbParams->tdmErrCbFxn) ||
        (NULL == tdmCbParams->errList)) {
        SC_PRINT("BADARGS: NULL pointer\n");
        status = TRLX_EBADARGS;
    } else if (FALSE == Jorv_hostPtrIsValid(createArgs, sizeof(Jorv_M2mScCreateParams))) {
        SC_PRINT("EBADARGS: create record 0x%08x is not in shared memory\n",
                 static_cast<unsigned>(Jorv_ptrToAddr(createArgs)));
        status = TRLX_EBADARGS;
    } else if ((JORV_DRVID_M2M_SC != drvId) || (instanceId >= JORV_M2M_SC_INST_MAX)) {
        SC_PRINT("EINVALID_PARAMS: Invalid Driver Name\n");
        status = TRLX_EINVALID_PARAMS;
    } else {
        memcpy(&args, createArgs, sizeof(args));
        if ((0U == args.numChannels) || (args.numChannels > JORV_M2M_SC_MAX_CH_PER_HANDLE)) {
            SC_PRINT("EINVALID_PARAMS: More Channels than max supported                   channels %d\n",
                     static_cast<int>(JORV_M2M_SC_MAX_CH_PER_HANDLE));
            status = TRLX_EINVALID_PARAMS;
        } else if ((JORV_M2M_SC_MODE_PER_HANDLE != args.mode) && (JORV_M2M_SC_MODE_PER_CHANNEL != args.mode)) {
            SC_PRINT("EINVALID_PARAMS: Invalid mode %u\n", static_cast<unsigned>(args.mode));
            status = TRLX_EINVALID_PARAMS;
        }
    }
    if (TRLX_SOK != status) {
        SC_PRINT("ERROR\n");
        writeCreateStatus(createStatusArgs, status);
        return NULL;
    }

    JorvMdrv_ScInstObj *inst = JorvMdrvScGetInstPtr(instanceId);
    if ((TRUE != inst->initDone) || (NULL == inst->instSemHandle)) {
        SC_PRINT("EINVALID_PARAMS: Invalid Driver Name\n");
        writeCreateStatus(createStatusArgs, TRLX_EINVALID_PARAMS);
        return NULL;
    }
    const Bool full = (JORV_M2M_SC_MAX_HANDLES == inst->openCnt) ? TRUE : FALSE;
    (void)Semaphore_pend(inst->instSemHandle, TARNOS_WAIT_FOREVER);
    if (TRUE == full) {
        SC_PRINT("EINVALID_PARAMS: More handles than max supported                   handles %d\n",
                 static_cast<int>(JORV_M2M_SC_MAX_HANDLES));
        SC_PRINT("ERROR\n");
        Semaphore_post(inst->instSemHandle);
        writeCreateStatus(createStatusArgs, TRLX_EALLOC);
        return NULL;
    }

    /* undo levels reached */
    Bool chObjsTaken = FALSE, paramsTaken = FALSE, coresOpen = FALSE, memTaken = FALSE, didFirstOpen = FALSE;
    JorvMdrv_ScHandleObj *h = JorvMdrvScAllocHandleObj();
    if (NULL == h) {
        SC_PRINT("EALLOC: Handle allocation failed\n");
        status = TRLX_EALLOC;
    }
    if (TRLX_SOK == status) {
        JorvMdrv_ScHandleObj *keep = h;
        memset(h, 0, sizeof(*h));
        h = keep;
        h->isAllocated = TRUE;
        h->parent = inst;
        h->cbFxn = tdmCbParams->tdmCbFxn;
        h->errCbFxn = tdmCbParams->tdmErrCbFxn;
        h->errProcList = tdmCbParams->errList;
        h->appData = tdmCbParams->tdmData;
        h->inCoreOps = inst->inCoreOps;
        h->outCoreOps = inst->outCoreOps;
        /* numChannels first, so that the undo knows how many objects. */
        h->numChannels = args.numChannels;
        chObjsTaken = TRUE;
        for (UInt32 ch = 0U; (ch < args.numChannels) && (TRLX_SOK == status); ch++) {
            h->chObjs[ch] = JorvMdrvScAllocChObj(JorvMdrvScChannelObjs);
            status = (NULL == h->chObjs[ch]) ? TRLX_EALLOC : TRLX_SOK;
        }
        for (UInt32 ch = 0U; (ch < args.numChannels) && (TRLX_SOK == status); ch++) {
            h->sPadChObjs[ch] = JorvMdrvScAllocChObj(JorvMdrvScScPadChObjs);
            status = (NULL == h->sPadChObjs[ch]) ? TRLX_EALLOC : TRLX_SOK;
        }
        if (TRLX_SOK != status) {
            SC_PRINT("EALLOC: Allocation of channel object failed\n");
        }
    }
    if (TRLX_SOK == status) {
        status = JorvMdrvScGetAndUpdtParams(h, &args);
        if (TRLX_SOK != status) {
            SC_PRINT("EALLOC: Param structure allocation failed\n");
        } else {
            paramsTaken = TRUE;
        }
    }
    if (TRLX_SOK == status) {
        status = JorvMdrvScOpenCores(h);
        if (TRLX_SOK != status) {
            SC_PRINT("EFAIL: Core Opening failed\n");
        } else {
            coresOpen = TRUE;
        }
    }
    if (TRLX_SOK == status) {
        status = JorvMdrvScGetDescInfo(h);
        if (TRLX_SOK != status) {
            SC_PRINT("EFAIL: Getting the Descriptor information Failed\n");
        }
    }
    if (TRLX_SOK == status) {
        status = JorvMdrvScAllocDescsAndMems(h);
        if (TRLX_SOK != status) {
            SC_PRINT("EALLOC: Descriptor or Memory allocation failed\n");
        } else {
            memTaken = TRUE;
        }
    }
    if (TRLX_SOK == status) {
        JorvMdrvScSplitDescMemPtrs(h, h->numChannels, h->mode);
        JorvMdrvScSplitSPadDescMemPtrs(h, h->numChannels, h->mode);
        for (UInt32 ch = 0U; ch < h->numChannels; ch++) {
            const JorvMdrv_ScChObj *cfg = JorvMdrvGetCfgChObj(h, ch);
            JorvMdrv_ScChObj *o = h->chObjs[ch];
            UInt8 *p = cfg->shadowMemSetPtr;
            for (UInt32 k = 0U; k < 2U; k++) {
                o->coreDescMem[0][k].shadowOvlyMem = p;
                p += cfg->shadowMemSize[0];
                o->coreDescMem[1][k].shadowOvlyMem = p;
                p += cfg->shadowMemSize[1];
                o->coreDescMem[1][k].nonShadowOvlyMem = h->nonShadowOvlyPtr[k];
                o->coreDescMem[0][k].nonShadowOvlyMem = bytes(h->nonShadowOvlyPtr[k]) + cfg->nonshadowMemSize[1];
            }
        }
        const Jcore_Ops *in = h->inCoreOps;
        const Jcore_Ops *out = h->outCoreOps;
        JORV_assert((NULL != in->programDesc) && (NULL != out->programDesc) && (NULL != in->programReg) &&
                    (NULL != out->programReg));
        for (UInt32 ch = 0U; (ch < h->numChannels) && (TRLX_SOK == status); ch++) {
            JorvMdrv_ScChObj *o = h->chObjs[ch];
            for (UInt32 k = 0U; (k < 2U) && (TRLX_SOK == status); k++) {
                Int32 sum = in->programDesc(h->inCoreHandle, ch, 0U, &o->coreDescMem[1][k]);
                sum += out->programDesc(h->outCoreHandle, ch, 0U, &o->coreDescMem[0][k]);
                sum += in->programReg(h->inCoreHandle, ch, &o->coreDescMem[1][k]);
                sum += out->programReg(h->outCoreHandle, ch, &o->coreDescMem[0][k]);
                if (0 != sum) {
                    SC_PRINT("EFAIL: Initialization of the Descriptor failed\n");
                    status = TRLX_EFAIL;
                }
            }
        }
    }
    if (TRLX_SOK == status) {
        JorvMdrvScCreateCfgDescs(h, h->numChannels, h->mode);
        if (0U == inst->openCnt) {
            status = firstOpen(inst);
            didFirstOpen = (TRLX_SOK == status) ? TRUE : FALSE;
        }
    }
    if (TRLX_SOK == status) {
        const JorvMdrv_ScChObj *c0 = h->chObjs[0];
        for (UInt32 k = 0U; k < 2U; k++) {
            JorvHal_vpdmaCreateConfigDesc(h->nonShadowConfigDescPtr[k], JORVHAL_VPDMA_CONFIG_DEST_MMR,
                                          JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                          c0->nonshadowMemSize[0] + c0->nonshadowMemSize[1], h->nonShadowOvlyPtr[k],
                                          NULL, 0U);
        }
        h->requestQ = JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM);
        if (NULL == h->requestQ) {
            SC_PRINT("EALLOC: Creation of Request Q failed\n");
            status = TRLX_EALLOC;
        }
    }
    if (TRLX_SOK == status) {
        h->doneQ = JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM);
        status = (NULL == h->doneQ) ? TRLX_EALLOC : TRLX_SOK;
    }
    if (TRLX_SOK == status) {
        h->controlSemHandle = Semaphore_create(0, NULL);
        if (NULL == h->controlSemHandle) {
            SC_PRINT("EALLOC: Creation of Semaphore failed\n");
            status = TRLX_EALLOC;
        }
    }
    if ((TRLX_SOK == status) && (TRUE == inst->enableLazyLoading)) {
        status = JorvMdrvScModifyLazyLoadingCfg(h, 0U, TRUE, TRUE);
        if (TRLX_SOK != status) {
            SC_PRINT("Failed to modify lazy loading config!\n");
        }
    }

    if (TRLX_SOK == status) {
        if (0U == inst->openCnt) {
            /* What a closed instance remembers loading may be gone: its
             * scaler is shared with other users. */
            inst->curScFactor = {JORV_SC_HST_MAX, JORV_SC_SET_MAX, JORV_SC_VST_MAX, 2U};
        }
        inst->openCnt++;
    } else if (NULL != h) {
        relHandleQueues(h);
        if (TRUE == didFirstOpen) {
            lastClose(inst);
        }
        if (TRUE == memTaken) {
            relHandleMem(h);
        }
        if (TRUE == coresOpen) {
            (void)JorvMdrvScCloseCores(h);
        }
        if (TRUE == paramsTaken) {
            JorvMdrvScRelChParams(h);
        }
        if (TRUE == chObjsTaken) {
            JorvMdrvScRelChObjs(h);
        }
        JorvMdrvScFreeHandleObj(h);
        h = NULL;
    }
    Semaphore_post(inst->instSemHandle);
    writeCreateStatus(createStatusArgs, status);
    return h;
}

/* --------------------------------------------------------------- delete */

Int32 JorvMdrv_scDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(handle);
    if (NULL == h) {
        SC_PRINT("EBADARGS: NULL handle\n");
        return TRLX_EBADARGS;
    }
    JorvMdrv_ScInstObj *inst = h->parent;
    JORV_assert((NULL != inst));
    (void)Semaphore_pend(inst->instSemHandle, TARNOS_WAIT_FOREVER);
    if (0U != h->reqCnt) {
        Semaphore_post(inst->instSemHandle);
        return TRLX_EAGAIN;
    }
    relHandleQueues(h);
    inst->openCnt--;
    if (0U == inst->openCnt) {
        lastClose(inst);
    }
    relHandleMem(h);
    (void)JorvMdrvScCloseCores(h);
    JorvMdrvScRelChParams(h);
    JorvMdrvScRelChObjs(h);
    h->cbFxn = NULL;
    h->parent = NULL;
    h->appData = NULL;
    h->errCbFxn = NULL;
    h->errProcList = NULL;
    h->inCoreOps = NULL;
    h->outCoreOps = NULL;
    JorvMdrvScFreeHandleObj(h);
    Semaphore_post(inst->instSemHandle);
    return TRLX_SOK;
}

/* ------------------------------------------------ factors, lazy loading */

Int32 JorvMdrvScGetScFactorConfig(JorvMdrv_ScHandleObj *handleObj, Int32 chNum, Int32 descSet)
{
    JORV_assert((NULL != handleObj));
    const UInt32 n = cfgChannels(handleObj);
    UInt32 first = 0U;
    UInt32 last = n;
    if (chNum >= 0) {
        if (static_cast<UInt32>(chNum) >= n) {
            return TRLX_SOK;
        }
        first = static_cast<UInt32>(chNum);
        last = first + 1U;
    }
    const Jcore_Ops *out = handleObj->outCoreOps;
    JORV_assert((NULL != out->getScFactorConfig) && (NULL != out->programScCoeff));
    for (UInt32 ch = first; ch < last; ch++) {
        JorvMdrv_ScChObj *o = handleObj->chObjs[ch];
        const JorvMdrv_ScChObj *cfg = JorvMdrvGetCfgChObj(handleObj, ch);
        JORV_assert((NULL != o) && (NULL != cfg));
        for (UInt32 s = 0U; s < 2U; s++) {
            if ((descSet >= 0) && (static_cast<UInt32>(descSet) != s)) {
                continue;
            }
            const Int32 st = out->getScFactorConfig(handleObj->outCoreHandle, ch, &o->scFactor, &cfg->coreDescMem[0][s]);
            if (TRLX_SOK != st) {
                SC_PRINT("EFAIL: Getting the Scaling Factor Config Failed: ChNum %d\n", static_cast<int>(ch));
                return st;
            }
        }
    }
    /* The coefficient locations of each channel's sets; a failure is
     * reported and the walk goes on (the last result is returned). */
    Int32 result = TRLX_SOK;
    for (UInt32 ch = first; ch < last; ch++) {
        JorvMdrv_ScChObj *o = handleObj->chObjs[ch];
        if ((JORV_SC_HST_MAX == o->scFactor.hsType) || (JORV_SC_VST_MAX == o->scFactor.vsType)) {
            continue;
        }
        Jcore_ScCoeffParams cp = {};
        cp.hScalingSet = o->scFactor.hScalingSet;
        cp.vScalingSet = o->scFactor.vScalingSet;
        result = out->programScCoeff(handleObj->outCoreHandle, 0U, &cp);
        if (TRLX_SOK != result) {
            SC_PRINT("Could not get coeff memory pointers\n");
            continue;
        }
        JORV_assert((NULL != cp.horzCoeffMemPtr) && (NULL != cp.vertCoeffMemPtr));
        o->horzCoeffMemPtr[0] = cp.horzCoeffMemPtr;
        o->vertCoeffMemPtr[0] = cp.vertCoeffMemPtr;
    }
    return result;
}

Int32 JorvMdrvScModifyLazyLoadingCfg(JorvMdrv_ScHandleObj *handleObj, UInt32 scalarId,
                                     UInt32 enableLazyLoadingModified, UInt32 enableFilterSelectModified)
{
    (void)scalarId;
    (void)enableFilterSelectModified;
    Tarnos_MaskLock mask;
    const JorvMdrv_ScInstObj *inst = handleObj->parent;
    Int32 status = TRLX_SOK;
    if ((TRUE == enableLazyLoadingModified) && (TRUE == inst->enableLazyLoading)) {
        status = JorvMdrvScGetScFactorConfig(handleObj, -1, -1);
        if (TRLX_SOK != status) {
            SC_PRINT("EFAIL: Getting the Scaling Factor Config Failed\n");
        }
    }
    if (JORV_M2M_SC_MODE_PER_CHANNEL != handleObj->mode) {
        return status;
    }
    for (UInt32 ch = 0U; ch < handleObj->numChannels; ch++) {
        JorvMdrv_ScChObj *o = handleObj->chObjs[ch];
        const Bool lazy = ((TRUE == inst->enableLazyLoading) && (JORV_SC_HST_MAX != o->scFactor.hsType) &&
                           (JORV_SC_VST_MAX != o->scFactor.vsType))
                              ? TRUE
                              : FALSE;
        JorvMdrv_ScChObj *objs[2] = {o, handleObj->sPadChObjs[ch]};
        for (JorvMdrv_ScChObj *x : objs) {
            /* Grown or shrunk once: the list head says which it is now. */
            const Bool atCoeff = (x->firstDescPtr[0] == x->coeffDescPtr[0][0]) ? TRUE : FALSE;
            for (UInt32 s = 0U; s < 2U; s++) {
                x->firstDescPtr[s] = (TRUE == lazy) ? x->coeffDescPtr[s][0] : x->configDescPtr[s];
            }
            if ((TRUE == lazy) && (FALSE == atCoeff)) {
                x->descListSize += x->totalCoeffDescMem;
            } else if ((FALSE == lazy) && (TRUE == atCoeff)) {
                x->descListSize -= x->totalCoeffDescMem;
            }
        }
        if (TRUE == lazy) {
            o->subFrameChPrms.filtType = o->scFactor.vsType;
            handleObj->sPadChObjs[ch]->subFrameChPrms.filtType = o->scFactor.vsType;
        }
    }
    return status;
}
