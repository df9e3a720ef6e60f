/*
 * Memory-to-memory scaler: a handle's two cores. Opening them with every
 * channel's configuration and closing them, programming the channels'
 * descriptor sets (a run of channels that repeat the channel before them
 * is copied by the cores), the scaling factors and coefficient locations
 * the output core chose, and the channel lists' layout for lazy
 * coefficient loading. Calls only the base objects.
 */
#include "common/src/jorv_debug.h"
#include "core/jcore_vipRes.h"
#include "core/src/jcore_sec.h"
#include "core/src/jcore_swp.h"
#include "core/src/jcore_vip.h"
#include "drivers/m2m/sc/src/jorvdrv_m2mSc.h"

namespace {

Bool isVipCore(const JorvMdrv_ScHandleObj *h)
{
    Jcore_Property prop = {};
    JORV_assert((NULL != h->outCoreOps->getProperty));
    (void)h->outCoreOps->getProperty(h->outCoreHandle, &prop);
    return (JCORE_TYPE_VIP == prop.name) ? TRUE : FALSE;
}

/* The end of the run of repeated channels that starts at ch (below n). */
UInt32 runEnd(const JorvMdrv_ScHandleObj *h, UInt32 ch, UInt32 n)
{
    UInt32 end = ch;
    while ((end < n) && (TRUE == h->chObjs[end]->repeatsPrev)) {
        end++;
    }
    return end;
}

/* Channels first to end - 1 are built by the calls. */
void notRepeated(const JorvMdrv_ScHandleObj *h, UInt32 first, UInt32 end)
{
    for (UInt32 ch = first; ch < end; ch++) {
        h->chObjs[ch]->repeatsPrev = FALSE;
    }
}

/* Channels first to end - 1 of both cores repeat channel first - 1
 * (JCORE_CMD_REPEAT_CH): their configuration, with their own formats'
 * numbers, or (sets TRUE, once the configuration is repeated) the
 * programming of both descriptor sets. FALSE when a core cannot: the
 * channels are marked as not repeated, and the caller makes their calls. */
Bool repeatRun(const JorvMdrv_ScHandleObj *h, UInt32 first, UInt32 end, Bool sets)
{
    const Jcore_Ops *in = h->inCoreOps;
    const Jcore_Ops *out = h->outCoreOps;
    if ((0U == first) || (end <= first) || (end > h->numChannels) || (NULL == in->control) || (NULL == out->control)) {
        notRepeated(h, first, end);
        return FALSE;
    }
    /* Both cores' arguments gathered in one walk: [1] the input core's,
     * [0] the output core's. */
    const UInt32 numCh = end - first;
    UInt32 nums[2][JORV_M2M_SC_MAX_CH_PER_HANDLE];
    const Jcore_DescMem *mems[2][JORV_M2M_SC_MAX_CH_PER_HANDLE];
    const JorvMdrv_ScChObj *from = h->chObjs[first - 1U];
    Jcore_RepeatCh r[2] = {{first - 1U, first, numCh, nums[0], 0U, NULL, mems[0]},
                           {first - 1U, first, numCh, nums[1], 0U, NULL, mems[1]}};
    if (TRUE == sets) {
        JorvMdrv_ScChObj *const *objs = &h->chObjs[first];
        for (UInt32 j = 0U; j < numCh; j++) {
            mems[0][j] = objs[j]->coreDescMem[0];
            mems[1][j] = objs[j]->coreDescMem[1];
        }
        for (UInt32 core = 0U; core < 2U; core++) {
            r[core].numSets = 2U;
            r[core].fromMem = from->coreDescMem[core];
        }
    } else {
        const Jorv_M2mScChParams *const *params = &h->chParams[first];
        for (UInt32 j = 0U; j < numCh; j++) {
            nums[0][j] = params[j]->outFmt.channelNum;
            nums[1][j] = params[j]->inFmt.channelNum;
        }
    }
    /* Core 1 (the input's) first, then core 0. */
    Bool ok = (TRLX_SOK == in->control(h->inCoreHandle, JCORE_CMD_REPEAT_CH, &r[1])) ? TRUE : FALSE;
    if (TRUE == ok) {
        ok = (TRLX_SOK == out->control(h->outCoreHandle, JCORE_CMD_REPEAT_CH, &r[0])) ? TRUE : FALSE;
    }
    if (FALSE == ok) {
        notRepeated(h, first, end);
    }
    return ok;
}

} // namespace

/* ---------------------------------------------------------------- cores */

Int32 JorvMdrvScOpenCores(JorvMdrv_ScHandleObj *handleObj)
{
    JORV_assert((NULL != handleObj));
    const JorvMdrv_ScInstObj *inst = handleObj->parent;
    const Jcore_Ops *in = handleObj->inCoreOps;
    const Jcore_Ops *out = handleObj->outCoreOps;
    const UInt32 n = JorvMdrvScCfgChannels(handleObj);
    const UInt32 perChCfg = (JORV_M2M_SC_MODE_PER_HANDLE == handleObj->mode) ? FALSE : TRUE;
    JORV_assert((NULL != in->open));
    JORV_assert((NULL != out->open));
    JORV_assert((NULL != in->close));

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
    JORV_assert((NULL != in->setFormat));
    JORV_assert((NULL != out->setParams));

    Int32 status = TRLX_SOK;
    for (UInt32 ch = 0U; (ch < n) && (TRLX_SOK == status); ch++) {
        if (TRUE == handleObj->chObjs[ch]->repeatsPrev) {
            const UInt32 end = runEnd(handleObj, ch, n);
            if (TRUE == vip) {
                notRepeated(handleObj, ch, end);
            } else if (TRUE == repeatRun(handleObj, ch, end, FALSE)) {
                ch = end - 1U;
                continue;
            }
        }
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
            JorvMdrvScKeepFirst(&status, out->setFormat(handleObj->outCoreHandle, ch, &outFmt));
        }
    }
    if ((TRLX_SOK == status) && (TRUE == vip)) {
        JORV_assert((NULL != out->control));
        status = out->control(handleObj->outCoreHandle, JCORE_VIP_CMD_ALLOC_PATH, NULL);
        for (UInt32 ch = 0U; (ch < n) && (TRLX_SOK == status); ch++) {
            UInt32 arg = ch;
            status = out->control(handleObj->outCoreHandle, JCORE_VIP_CMD_GET_MEM_SIZE, &arg);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("Set Config for %d channel in VIP core failed!\n", static_cast<int>(ch));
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
    JORV_assert((NULL != in->close));
    JORV_assert((NULL != out->close));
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
Int32 JorvMdrvScProgramChannels(JorvMdrv_ScHandleObj *handleObj)
{
    JorvMdrv_ScHandleObj *h = handleObj;
    const Jcore_Ops *in = h->inCoreOps;
    const Jcore_Ops *out = h->outCoreOps;
    JORV_assert((NULL != in->programDesc));
    JORV_assert((NULL != out->programDesc));
    JORV_assert((NULL != in->programReg));
    JORV_assert((NULL != out->programReg));
    Int32 status = TRLX_SOK;
    for (UInt32 ch = 0U; (ch < h->numChannels) && (TRLX_SOK == status); ch++) {
        JorvMdrv_ScChObj *o = h->chObjs[ch];
        if (TRUE == o->repeatsPrev) {
            const UInt32 end = runEnd(h, ch, h->numChannels);
            if (TRUE == repeatRun(h, ch, end, TRUE)) {
                ch = end - 1U;
                continue;
            }
        }
        for (UInt32 k = 0U; (k < 2U) && (TRLX_SOK == status); k++) {
            Int32 st = in->programDesc(h->inCoreHandle, ch, 0U, &o->coreDescMem[1][k]);
            JorvMdrvScKeepFirst(&st, out->programDesc(h->outCoreHandle, ch, 0U, &o->coreDescMem[0][k]));
            JorvMdrvScKeepFirst(&st, in->programReg(h->inCoreHandle, ch, &o->coreDescMem[1][k]));
            JorvMdrvScKeepFirst(&st, out->programReg(h->outCoreHandle, ch, &o->coreDescMem[0][k]));
            if (TRLX_SOK != st) {
                JORV_ERRPRINT("EFAIL: Initialization of the Descriptor failed\n");
                status = TRLX_EFAIL;
            }
        }
    }
    return status;
}

/* ------------------------------------------------ factors, lazy loading */

Int32 JorvMdrvScGetScFactorConfig(JorvMdrv_ScHandleObj *handleObj, Int32 chNum, Int32 descSet)
{
    JORV_assert((NULL != handleObj));
    const UInt32 n = JorvMdrvScCfgChannels(handleObj);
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
    JORV_assert((NULL != out->getScFactorConfig));
    JORV_assert((NULL != out->programScCoeff));
    for (UInt32 ch = first; ch < last; ch++) {
        JorvMdrv_ScChObj *o = handleObj->chObjs[ch];
        const JorvMdrv_ScChObj *cfg = JorvMdrvGetCfgChObj(handleObj, ch);
        JORV_assert((NULL != o));
        JORV_assert((NULL != cfg));
        for (UInt32 s = 0U; s < 2U; s++) {
            if ((descSet >= 0) && (static_cast<UInt32>(descSet) != s)) {
                continue;
            }
            const Int32 st = out->getScFactorConfig(handleObj->outCoreHandle, ch, &o->scFactor, &cfg->coreDescMem[0][s]);
            if (TRLX_SOK != st) {
                JORV_ERRPRINT("EFAIL: Getting the Scaling Factor Config Failed: ChNum %d\n", static_cast<int>(ch));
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
            JORV_ERRPRINT("Could not get coeff memory pointers\n");
            continue;
        }
        JORV_assert((NULL != cp.horzCoeffMemPtr));
        JORV_assert((NULL != cp.vertCoeffMemPtr));
        o->horzCoeffMemPtr[0] = cp.horzCoeffMemPtr;
        o->vertCoeffMemPtr[0] = cp.vertCoeffMemPtr;
    }
    return result;
}

namespace {

/* One channel's lists laid out for its lazy-loading state, both objects
 * and both sets: the head and the size follow the state whatever changed,
 * so a repeated change leaves the lists as they are. */
void layLazyChannel(JorvMdrv_ScHandleObj *h, UInt32 ch)
{
    JorvMdrv_ScChObj *o = h->chObjs[ch];
    const Bool lazy = ((TRUE == h->parent->enableLazyLoading) && (JORV_SC_HST_MAX != o->scFactor.hsType) &&
                       (JORV_SC_VST_MAX != o->scFactor.vsType))
                          ? TRUE
                          : FALSE;
    JorvMdrv_ScChObj *objs[2] = {o, h->sPadChObjs[ch]};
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
        h->sPadChObjs[ch]->subFrameChPrms.filtType = o->scFactor.vsType;
    }
}

} // namespace

Int32 JorvMdrvScModifyLazyLoadingCfg(JorvMdrv_ScHandleObj *handleObj, UInt32 scalarId,
                                     UInt32 enableLazyLoadingModified, UInt32 enableFilterSelectModified)
{
    (void)scalarId;
    (void)enableFilterSelectModified;
    const JorvMdrv_ScInstObj *inst = handleObj->parent;
    const Bool fetch = ((TRUE == enableLazyLoadingModified) && (TRUE == inst->enableLazyLoading)) ? TRUE : FALSE;
    const UInt32 fetched = (TRUE == fetch) ? JorvMdrvScCfgChannels(handleObj) : 0U;
    const UInt32 laid = (JORV_M2M_SC_MODE_PER_CHANNEL == handleObj->mode) ? handleObj->numChannels : 0U;
    Int32 status = TRLX_SOK;
    /* One channel at a time with interrupts masked, not the whole handle: a
     * request built between two channels finds each one whole (its factors
     * and its layout), and a block decides its coefficient slots only where
     * its list holds them. A channel the core cannot answer for is
     * reported (the first failure) and the others are still refreshed. */
    for (UInt32 ch = 0U; (ch < fetched) || (ch < laid); ch++) {
        Tarnos_MaskLock mask;
        if (ch < fetched) {
            JorvMdrvScKeepFirst(&status, JorvMdrvScGetScFactorConfig(handleObj, static_cast<Int32>(ch), -1));
        }
        if (ch < laid) {
            layLazyChannel(handleObj, ch);
        }
    }
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("EFAIL: Getting the Scaling Factor Config Failed\n");
    }
    return status;
}
