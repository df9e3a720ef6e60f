/*
 * Memory-to-memory scaler: the build of a request's descriptors in one of
 * the handle's two descriptor sets, from the frame copies taken when the
 * request arrived. Per position: the channel's own object or a scratch-pad
 * one, the slice's band, the buffers checked for what the hardware moves
 * with the sizes the cores program, the cores' descriptors and run-time
 * memory, the coefficient slots of lazy loading and the reload that chains
 * the blocks. The check runs the same steps first without building, with
 * the cores' own checks of each run-time change, and puts back what it
 * followed, so that no core takes a parameter of a request that is
 * refused. Calls the base objects, the cores and the slice computations.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "core/jcore_vipRes.h"
#include "core/src/jcore_sec.h"
#include "core/src/jcore_swp.h"
#include "core/src/jcore_vip.h"
#include "drivers/m2m/common/src/jorvdrv_m2mFrameCheck.h"
#include "drivers/m2m/sc/src/jorvdrv_m2mSc.h"
#include "drivers/m2m/common/src/jorvdrv_m2mSlice.h"
#include "hal/vpdma/jorvhal_vpdma.h"

namespace {

/* A working copy of a held run-time record, its member pointers leading to
 * its own members (a slice's band goes into it). */
void rtView(const JorvMdrv_ScRtCopy &held, JorvMdrv_ScRtCopy *v)
{
    *v = held;
    v->rt.inFrmPrms = (NULL != held.rt.inFrmPrms) ? &v->in : NULL;
    v->rt.outFrmPrms = (NULL != held.rt.outFrmPrms) ? &v->out : NULL;
    v->rt.srcCropCfg = (NULL != held.rt.srcCropCfg) ? &v->crop : NULL;
    v->rt.scCfg = (NULL != held.rt.scCfg) ? &v->sc : NULL;
}

/* Lays a scratch-pad object out for the channel it stands in for now (its
 * block was sized for the handle's largest needs) and writes its syncs. */
void relayoutScratch(JorvMdrv_ScChObj *sp, const JorvMdrv_ScChObj *cfg, UInt32 mode, UInt32 s)
{
    UInt8 *p = sp->descSetPtr + (s * JorvMdrvScDescSetBytes(cfg));
    if (JORV_M2M_SC_MODE_PER_CHANNEL == mode) {
        sp->coeffDescPtr[s][0] = p;
        sp->coeffDescPtr[s][1] = p + 16U;
        JorvHal_vpdmaCreateDummyDesc(sp->coeffDescPtr[s][0]);
        JorvHal_vpdmaCreateDummyDesc(sp->coeffDescPtr[s][1]);
        p += 32U;
        sp->configDescPtr[s] = p;
        p += 16U;
    }
    UInt8 *firstOut = p;
    for (UInt32 k = 0U; k < cfg->numOutDataDesc; k++) {
        sp->coreDescMem[0][s].outDataDesc[k] = p;
        p += 32U;
    }
    for (UInt32 k = 0U; k < cfg->numInDataDesc; k++) {
        sp->coreDescMem[1][s].inDataDesc[k] = p;
        p += 32U;
    }
    sp->sochCtrlDesc[s] = p;
    for (UInt32 k = 0U; k < cfg->numSochDesc; k++) {
        JorvHal_vpdmaCreateSOCHCtrlDesc(p, static_cast<JorvHal_VpdmaChannel>(cfg->sochChNum[k]));
        p += 16U;
    }
    sp->rldDescPtr[s] = p;
    /* The block is read from the same head as the channel's own. */
    const Bool atCoeff = (cfg->firstDescPtr[s] == cfg->coeffDescPtr[s][0]) ? TRUE : FALSE;
    sp->firstDescPtr[s] = (JORV_M2M_SC_MODE_PER_CHANNEL == mode)
                              ? ((TRUE == atCoeff) ? sp->coeffDescPtr[s][0] : sp->configDescPtr[s])
                              : firstOut;
    for (UInt32 c = 0U; c < 2U; c++) {
        sp->coreDescMem[c][s].shadowOvlyMem = cfg->coreDescMem[c][s].shadowOvlyMem;
        sp->coreDescMem[c][s].nonShadowOvlyMem = cfg->coreDescMem[c][s].nonShadowOvlyMem;
    }
}

Bool sameFactor(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return ((a == c) && (b == d)) ? TRUE : FALSE; }

/* The coefficient slots of one block of a lazy request: the sets the
 * channel needs where the scaler holds others at this point of the list
 * (what it holds follows the list), dummies where they match or where the
 * scaler needs none, so that a slot never loads sets chosen earlier. */
void decideCoeffSlots(JorvMdrv_ScInstObj *inst, const JorvMdrv_ScChObj *cfg, Ptr horzSlot, Ptr vertSlot)
{
    const Bool lazy = ((TRUE == inst->enableLazyLoading) && (JORV_SC_HST_MAX != cfg->scFactor.hsType) &&
                       (JORV_SC_VST_MAX != cfg->scFactor.vsType))
                          ? TRUE
                          : FALSE;
    JorvHal_ScFactorConfig *cur = &inst->curScFactor;
    if ((FALSE == lazy) ||
        (TRUE == sameFactor(cfg->scFactor.hsType, cfg->scFactor.hScalingSet, cur->hsType, cur->hScalingSet))) {
        JorvHal_vpdmaCreateDummyDesc(horzSlot);
    } else {
        JorvHal_vpdmaCreateConfigDesc(horzSlot, cfg->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET,
                                      JORVHAL_VPDMA_CCT_INDIRECT, cfg->horzCoeffOvlySize[0], cfg->horzCoeffMemPtr[0],
                                      NULL, static_cast<UInt16>(cfg->horzCoeffOvlySize[0]));
        cur->hsType = cfg->scFactor.hsType;
        cur->hScalingSet = cfg->scFactor.hScalingSet;
    }
    if ((FALSE == lazy) ||
        (TRUE == sameFactor(cfg->scFactor.vsType, cfg->scFactor.vScalingSet, cur->vsType, cur->vScalingSet))) {
        JorvHal_vpdmaCreateDummyDesc(vertSlot);
    } else {
        JorvHal_vpdmaCreateConfigDesc(vertSlot, cfg->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET,
                                      JORVHAL_VPDMA_CCT_INDIRECT, cfg->vertCoeffOvlySize[0], cfg->vertCoeffMemPtr[0],
                                      Jorv_addrToPtr(cfg->horzCoeffOvlySize[0]),
                                      static_cast<UInt16>(cfg->vertCoeffOvlySize[0]));
        cur->vsType = cfg->scFactor.vsType;
        cur->vScalingSet = cfg->scFactor.vScalingSet;
    }
}

/* One position of a request as the build works on it: the frames (the
 * slice's band moved into these copies), the channel object that holds it
 * and the run-time records it programs. */
struct Position {
    JorvMdrv_ScFrameCopy *fc;
    TRLX_Frame inFrm;
    TRLX_Frame outFrm;
    UInt32 ci;
    UInt32 co;
    JorvMdrv_ScChObj *obj;       /* the channel's own object or a scratch-pad one */
    JorvMdrv_ScChObj *own;       /* the channel's own object */
    JorvMdrv_ScChObj *cfg;       /* the object holding the configuration */
    Bool scratch;
    Bool sliced;
    Bool takes;                  /* its run-time parameters change the configuration */
    JorvMdrv_ScRtCopy rtc;
    Bool rtPresent;
    TRLX_Format inFmt;           /* the sizes the cores program */
    TRLX_Format outFmt;
    Bool bypass;                 /* the scaler passes its input through */
};

/* The configuration's held sizes as the build found them; its first
 * position of the request not seen yet. */
void keepCfg(JorvMdrv_ScChObj *cfg)
{
    cfg->heldBefore[0] = cfg->heldInFmt;
    cfg->heldBefore[1] = cfg->heldOutFmt;
    cfg->heldBypassBefore = cfg->heldBypass;
    cfg->reqFirst = JORVMDRV_NO_FRAME_COPY;
    cfg->reqFirstSliced = FALSE;
}

void restoreCfg(JorvMdrv_ScChObj *cfg)
{
    cfg->heldInFmt = cfg->heldBefore[0];
    cfg->heldOutFmt = cfg->heldBefore[1];
    cfg->heldBypass = cfg->heldBypassBefore;
}

/* The object of the position in set s: the channel's own for its first
 * position, a free scratch-pad object for the others. */
void takeObj(JorvMdrv_ScHandleObj *h, UInt32 s, Position *p)
{
    if (0U == h->chCnt[p->ci][s]) {
        h->chCnt[p->ci][s] = 1U;
        p->obj = h->chObjs[p->ci];
        p->scratch = FALSE;
        /* Put back if the request is refused (marked in chCnt). */
        p->obj->slcBefore = p->obj->subFrameChPrms;
        if (JORV_M2M_SC_MODE_PER_CHANNEL == h->mode) {
            keepCfg(p->obj);
        }
    } else {
        UInt32 j = 0U;
        while ((j < h->numChannels) && (0U != h->sPadChisAllocated[j][s])) {
            j++;
        }
        JORV_assert(j < h->numChannels);
        h->sPadChisAllocated[j][s] = 1U;
        p->obj = h->sPadChObjs[j];
        p->scratch = TRUE;
    }
}

/* Two run-time records name the same members with the same values. */
template <typename T> Bool sameRec(const T *a, const T *b)
{
    if ((NULL == a) || (NULL == b)) {
        return (a == b) ? TRUE : FALSE;
    }
    return (0 == memcmp(a, b, sizeof(*a))) ? TRUE : FALSE;
}

Bool sameRt(const JorvMdrv_ScFrameCopy &a, const JorvMdrv_ScFrameCopy &b)
{
    if (a.rtPresent != b.rtPresent) {
        return FALSE;
    }
    if (TRUE != a.rtPresent) {
        return TRUE;
    }
    return ((TRUE == sameRec(a.rt.rt.inFrmPrms, b.rt.rt.inFrmPrms)) &&
            (TRUE == sameRec(a.rt.rt.outFrmPrms, b.rt.rt.outFrmPrms)) &&
            (TRUE == sameRec(a.rt.rt.srcCropCfg, b.rt.rt.srcCropCfg)) && (TRUE == sameRec(a.rt.rt.scCfg, b.rt.rt.scCfg)))
               ? TRUE
               : FALSE;
}

/* Every position sharing a configuration runs with its one scaler overlay
 * (the last one written), so they all must program what its first position
 * of the request does: no other run-time parameters, and no slice beside
 * another position (a band's geometry is its own). */
Int32 oneConfiguration(const JorvMdrv_ScHandleObj *h, const JorvMdrv_ScQueueObj *q, UInt32 i, UInt16 k, Position *p)
{
    JorvMdrv_ScChObj *cfg = p->cfg;
    const UInt16 src = (JORV_M2M_SC_MODE_PER_HANDLE == h->mode) ? q->frames : k;
    if (JORVMDRV_NO_FRAME_COPY == cfg->reqFirst) {
        cfg->reqFirst = src;
        cfg->reqFirstSliced = p->sliced;
        p->takes = p->rtPresent;
        return TRLX_SOK;
    }
    p->takes = FALSE;
    const JorvMdrv_ScFrameCopy &c = JorvMdrvScFrame(src);
    if ((TRUE == p->sliced) || (TRUE == cfg->reqFirstSliced) ||
        ((TRUE == c.rtPresent) && (TRUE != sameRt(c, JorvMdrvScFrame(cfg->reqFirst))))) {
        JORV_ERRPRINT("EINVALID_PARAMS: frame %u asks channel %u's configuration for other run-time parameters "
                      "or another slice than an earlier frame of the request\n",
                      static_cast<unsigned>(i), static_cast<unsigned>(p->co));
        return TRLX_EINVALID_PARAMS;
    }
    return TRLX_SOK;
}

/* Slices: the band's addresses go into the frame copies and its geometry
 * into the run-time records, a local set when the request has none; the
 * band lies inside its frames. */
Int32 slicePosition(const JorvMdrv_ScHandleObj *h, const Jorv_M2mScChParams *prms, UInt32 i, Position *p)
{
    JorvMdrv_SubFrameChInst *slc = &p->obj->subFrameChPrms;
    const JorvMdrv_ScFrameCopy &fc = *p->fc;
    const Jorv_M2mScRtParams &rt = p->rtc.rt;
    if ((TRUE == p->rtPresent) &&
        ((NULL == rt.inFrmPrms) || (NULL == rt.outFrmPrms) || (NULL == rt.srcCropCfg) || (NULL == rt.scCfg))) {
        JORV_ERRPRINT("EBADARGS: a slice needs all four run-time records\n");
        return TRLX_EBADARGS;
    }
    if (fc.inSub.subFrameNum >= slc->noOfSlcs) {
        JORV_ERRPRINT("EBADARGS: slice %u of %u\n", static_cast<unsigned>(fc.inSub.subFrameNum),
                      static_cast<unsigned>(slc->noOfSlcs));
        return TRLX_EBADARGS;
    }
    slc->subFrameNum = static_cast<UInt16>(fc.inSub.subFrameNum);
    slc->slcLnsAvailable = static_cast<UInt16>(fc.inSub.numInLines);
    if (0U == slc->subFrameNum) {
        jorvMdrvScSubFrameInitInfo(slc);
        slc->numOutLines = 0U;
    }
    jorvMdrvScSubFrameCalcInfo(slc);
    /* A band starts inside its frame: the host's frames lie whole in host
     * memory for the channel's formats, not only the band. */
    const Jorv_M2mScChParams *chp = h->chParams[p->ci];
    if ((NULL == chp) || (FALSE == JorvMdrv_frameAddrsOk(&p->inFrm, chp->inFmt)) ||
        (FALSE == JorvMdrv_frameAddrsOk(&p->outFrm, chp->outFmt))) {
        JORV_ERRPRINT("EBADARGS: frame %u: buffers not aligned or not in shared memory\n",
                      static_cast<unsigned>(i));
        return TRLX_EBADARGS;
    }
    if (FALSE == p->rtPresent) {
        JorvMdrv_ScRtCopy &c = p->rtc;
        memset(&c, 0, sizeof(c));
        c.rt.inFrmPrms = &c.in;
        c.rt.outFrmPrms = &c.out;
        c.rt.srcCropCfg = &c.crop;
        c.rt.scCfg = &c.sc;
        p->rtPresent = TRUE;
    }
    const Ptr inWhole[2] = {p->inFrm.addr[0][0], p->inFrm.addr[0][1]};
    const Ptr outWhole[2] = {p->outFrm.addr[0][0], p->outFrm.addr[0][1]};
    jorvMdrvScSubFrameUpdtBufAddrAndRtPrms(slc, &p->inFrm, &p->outFrm, &p->rtc.rt, prms->inMemType,
                                           prms->outMemType);
    /* Slices sent out of turn cannot move the band past its frames. */
    if ((FALSE == JorvMdrv_bandInside(p->inFrm, p->rtc.in, inWhole, chp->inFmt)) ||
        (FALSE == JorvMdrv_bandInside(p->outFrm, p->rtc.out, outWhole, chp->outFmt))) {
        JORV_ERRPRINT("EBADARGS: slice %u lies outside its frames\n", static_cast<unsigned>(slc->subFrameNum));
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

/* The records the cores take for the position (NULL where it gives none). */
struct CoreRecs {
    Jcore_SecRtParams in;
    const Jcore_SecRtParams *inPtr;
    Jcore_SwpRtParams swp;
    Jcore_VipRtParams vip;
    const void *outPtr;
};

void coreRecs(const Position &p, UInt32 coreName, CoreRecs *r)
{
    const Jorv_M2mScRtParams &rt = p.rtc.rt;
    r->in = {};
    r->inPtr = NULL;
    r->outPtr = NULL;
    if (TRUE != p.rtPresent) {
        return;
    }
    if (NULL != rt.inFrmPrms) {
        r->in.inFrmPrms = rt.inFrmPrms;
        r->inPtr = &r->in;
    }
    if (JCORE_TYPE_VIP == coreName) {
        r->vip = {rt.inFrmPrms, rt.outFrmPrms, rt.srcCropCfg, rt.scCfg, FALSE};
        r->outPtr = &r->vip;
    } else if (JCORE_TYPE_SC_WB2 == coreName) {
        r->swp = {rt.inFrmPrms, rt.outFrmPrms, rt.srcCropCfg, rt.scCfg};
        r->outPtr = &r->swp;
    } else {
        /* no other output core */
    }
}

/* What the cores take of the position's change, on the configuration: the
 * sizes later buffers are checked for. */
void followChange(const CoreRecs &r, Bool inTook, Bool outTook, Position *p)
{
    const Jorv_M2mScRtParams &rt = p->rtc.rt;
    if ((TRUE == inTook) && (NULL != r.inPtr)) {
        p->cfg->heldInFmt = p->inFmt;
    }
    if ((TRUE == outTook) && (NULL != r.outPtr)) {
        if (NULL != rt.outFrmPrms) {
            p->cfg->heldOutFmt = p->outFmt;
        }
        if (NULL != rt.scCfg) {
            p->cfg->heldBypass = p->bypass;
        }
    }
}

/* The cores' own checks of the position's change: what their run-time
 * update would answer, nothing taken. */
Int32 checkCores(const JorvMdrv_ScHandleObj *h, UInt32 coreName, Position *p)
{
    CoreRecs r;
    coreRecs(*p, coreName, &r);
    const Jcore_Ops *in = h->inCoreOps;
    const Jcore_Ops *out = h->outCoreOps;
    JORV_assert((NULL != in->control));
    JORV_assert((NULL != out->control));
    Int32 status = TRLX_SOK;
    if (NULL != r.inPtr) {
        Jcore_RtCheck c = {p->ci, r.inPtr};
        status = in->control(h->inCoreHandle, JCORE_CMD_CHECK_RT, &c);
    }
    if ((TRLX_SOK == status) && (NULL != r.outPtr)) {
        Jcore_RtCheck c = {p->co, r.outPtr};
        status = out->control(h->outCoreHandle, JCORE_CMD_CHECK_RT, &c);
    }
    if (TRLX_SOK == status) {
        followChange(r, TRUE, TRUE, p);
    }
    return status;
}

/* The run-time parameters into both cores' memory of set s: the change the
 * position takes, or (without one) what the configuration holds. */
Int32 updateRtMem(JorvMdrv_ScHandleObj *h, UInt32 s, UInt32 coreName, Position *p)
{
    const Jcore_Ops *in = h->inCoreOps;
    const Jcore_Ops *out = h->outCoreOps;
    JORV_assert((NULL != in->updateRtMem));
    JORV_assert((NULL != out->updateRtMem));
    CoreRecs r;
    coreRecs(*p, coreName, &r);
    if (TRUE != p->takes) {
        /* Taken at the configuration's first position already. */
        r.inPtr = NULL;
        r.outPtr = NULL;
    }
    const Int32 inSt = in->updateRtMem(h->inCoreHandle, &p->obj->coreDescMem[1][s], p->ci, r.inPtr, 0U);
    const Int32 outSt = out->updateRtMem(h->outCoreHandle, &p->obj->coreDescMem[0][s], p->co, r.outPtr, 0U);
    followChange(r, (TRLX_SOK == inSt) ? TRUE : FALSE, (TRLX_SOK == outSt) ? TRUE : FALSE, p);
    Int32 status = inSt;
    JorvMdrvScKeepFirst(&status, outSt);
    if (TRUE == h->parent->enableLazyLoading) {
        const Int32 chForFetch = (JORV_M2M_SC_MODE_PER_CHANNEL == h->mode) ? static_cast<Int32>(p->co) : 0;
        const Int32 st = JorvMdrvScGetScFactorConfig(h, chForFetch, static_cast<Int32>(s));
        if (0 != st) {
            JORV_ERRPRINT("EFAIL: Getting the Scaling Factor Config Failed\n");
        }
        JorvMdrvScKeepFirst(&status, st);
    }
    return status;
}

/* The position's descriptors of set s: a scratch-pad object laid out for
 * the channel, the frames' addresses, the run-time parameters (a set that
 * missed a change of its configuration takes it now). The check follows
 * the change with the cores' checks instead. */
Int32 programPosition(JorvMdrv_ScHandleObj *h, UInt32 s, Bool dry, Position *p)
{
    const Jcore_Ops *in = h->inCoreOps;
    const Jcore_Ops *out = h->outCoreOps;
    Jcore_Property prop = {};
    JORV_assert((NULL != out->getProperty));
    Int32 status = out->getProperty(h->outCoreHandle, &prop);
    if (TRUE == dry) {
        return ((0 == status) && (TRUE == p->takes)) ? checkCores(h, prop.name, p) : status;
    }
    JorvMdrv_ScChObj *obj = p->obj;
    if (TRUE == p->scratch) {
        const JorvMdrv_ScChObj *cfg = p->cfg;
        relayoutScratch(obj, cfg, h->mode, s);
        JORV_assert((NULL != out->programDesc));
        JORV_assert((NULL != in->programDesc));
        status = out->programDesc(h->outCoreHandle, p->ci, 0U, &obj->coreDescMem[0][s]);
        JorvMdrvScKeepFirst(&status, in->programDesc(h->inCoreHandle, p->ci, 0U, &obj->coreDescMem[1][s]));
        if (JORV_M2M_SC_MODE_PER_CHANNEL == h->mode) {
            JorvHal_vpdmaCreateConfigDesc(obj->configDescPtr[s], JORVHAL_VPDMA_CONFIG_DEST_MMR,
                                          JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                          cfg->shadowMemSize[0] + cfg->shadowMemSize[1],
                                          cfg->coreDescMem[0][s].shadowOvlyMem, NULL, 0U);
        }
    }
    JORV_assert((NULL != in->updateDesc));
    JORV_assert((NULL != out->updateDesc));
    if (0 == status) {
        status = in->updateDesc(h->inCoreHandle, &obj->coreDescMem[1][s], &p->inFrm, 0U);
        JorvMdrvScKeepFirst(&status, out->updateDesc(h->outCoreHandle, &obj->coreDescMem[0][s], &p->outFrm, 0U));
    }
    /* A scratch-pad object was just programmed from what the cores hold. */
    const Bool dirty = ((TRUE != p->scratch) && (TRUE == JorvMdrvScSetIsDirty(p->own, p->cfg, s))) ? TRUE : FALSE;
    if ((0 == status) && ((TRUE == p->takes) || (TRUE == dirty))) {
        status = updateRtMem(h, s, prop.name, p);
        if ((0 == status) && (TRUE == p->takes)) {
            /* Every other set of the configuration's channels is behind. */
            p->cfg->rtGen++;
        }
        if ((0 == status) && (TRUE != p->scratch)) {
            p->own->progGen[s] = p->cfg->rtGen;
        }
    }
    return status;
}

/* The position's frames and objects, its slice and its buffers checked
 * for what the hardware moves with the sizes the cores program. */
Int32 preparePosition(JorvMdrv_ScHandleObj *h, const JorvMdrv_ScQueueObj *q, UInt32 i, UInt16 k, Position *p)
{
    const UInt32 s = q->req.set;
    JorvMdrv_ScFrameCopy &fc = JorvMdrvScFrame(k);
    p->fc = &fc;
    p->inFrm = fc.in;
    p->outFrm = fc.out;
    p->ci = p->inFrm.channelNum;
    p->co = p->outFrm.channelNum;
    if ((p->ci >= h->numChannels) || (p->co != p->ci)) {
        JORV_ERRPRINT("EINVALID_PARAMS: frame %u names channel %u / %u\n", static_cast<unsigned>(i),
                      static_cast<unsigned>(p->ci), static_cast<unsigned>(p->co));
        return TRLX_EINVALID_PARAMS;
    }
    const Jorv_M2mScChParams *prms = h->chParams[(JORV_M2M_SC_MODE_PER_CHANNEL == h->mode) ? p->co : 0U];
    takeObj(h, s, p);
    p->own = h->chObjs[p->ci];
    p->cfg = JorvMdrvGetCfgChObj(h, p->co);
    JORV_assert((NULL != p->cfg));

    const JorvMdrv_ScFrameCopy &first = JorvMdrvScFrame(q->frames);
    const Bool perHandle = (JORV_M2M_SC_MODE_PER_HANDLE == h->mode) ? TRUE : FALSE;
    rtView((TRUE == perHandle) ? first.rt : fc.rt, &p->rtc);
    p->rtPresent = (TRUE == ((TRUE == perHandle) ? first.rtPresent : fc.rtPresent)) ? TRUE : FALSE;
    p->sliced = ((TRUE == fc.sliced) && (TRUE != p->scratch)) ? TRUE : FALSE;
    Int32 status = oneConfiguration(h, q, i, k, p);
    if ((TRLX_SOK == status) && (TRUE == p->sliced)) {
        status = slicePosition(h, prms, i, p);
        p->takes = TRUE;
    }
    if (TRLX_SOK != status) {
        return status;
    }
    /* The buffers as the cores program them (a slice's band, the run-time
     * sizes given now or the ones the configuration holds), each plane
     * whole in host memory: the hardware reads or writes all of it. A
     * bypassed scaler writes its input size. */
    const Jorv_M2mScRtParams &rt = p->rtc.rt;
    p->inFmt = JorvMdrv_formatWithRt(p->cfg->heldInFmt, (TRUE == p->rtPresent) ? rt.inFrmPrms : NULL);
    p->outFmt = JorvMdrv_formatWithRt(p->cfg->heldOutFmt, (TRUE == p->rtPresent) ? rt.outFrmPrms : NULL);
    p->bypass = ((TRUE == p->rtPresent) && (NULL != rt.scCfg)) ? ((0U != rt.scCfg->scBypass) ? TRUE : FALSE)
                                                                 : p->cfg->heldBypass;
    TRLX_Format written = p->outFmt;
    if (TRUE == p->bypass) {
        written.width = p->inFmt.width;
        written.height = p->inFmt.height;
    }
    if ((FALSE == JorvMdrv_pitchesHoldLines(p->inFmt)) || (FALSE == JorvMdrv_pitchesHoldLines(written))) {
        JORV_ERRPRINT("EINVALID_PARAMS: frame %u: a pitch is below its line\n", static_cast<unsigned>(i));
        return TRLX_EINVALID_PARAMS;
    }
    if ((FALSE == JorvMdrv_frameAddrsOk(&p->inFrm, p->inFmt)) || (FALSE == JorvMdrv_frameAddrsOk(&p->outFrm, written))) {
        JORV_ERRPRINT("EBADARGS: frame %u: buffers not aligned or not in shared memory\n", static_cast<unsigned>(i));
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

/* dry: the check only, so that whatever the build or a core refuses is
 * refused before a core takes a position's run-time parameters; the sizes
 * the cores would hold are followed on the configurations (put back with
 * the slice state by JorvMdrvScUndoBuild). */
Int32 buildDescList(JorvMdrv_ScHandleObj *handleObj, JorvMdrv_ScQueueObj *queueObj, Bool dry)
{
    JorvMdrv_ScInstObj *instObj = handleObj->parent;
    const Jcore_Ops *in = handleObj->inCoreOps;
    JORV_assert((NULL != in->setFsEvent));
    const UInt32 s = queueObj->req.set;
    const UInt32 n = queueObj->inList.numFrames;
    if ((s >= 2U) || (JORVMDRV_NO_FRAME_COPY == queueObj->frames)) {
        return TRLX_EFAIL;
    }

    for (UInt32 c = 0U; c < handleObj->numChannels; c++) {
        handleObj->chCnt[c][s] = 0U;
        handleObj->sPadChisAllocated[c][s] = 0U;
    }
    if (JORV_M2M_SC_MODE_PER_HANDLE == handleObj->mode) {
        keepCfg(handleObj->chObjs[0]);
    }
    /* The frames as they were checked when the request came; the slices
     * move the band in copies of these only. */
    const UInt32 firstCh = JorvMdrvScFrame(queueObj->frames).in.channelNum;
    if (firstCh >= handleObj->numChannels) {
        return TRLX_EINVALID_PARAMS;
    }
    if (TRUE != dry) {
        (void)in->setFsEvent(handleObj->inCoreHandle, firstCh, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE,
                             &handleObj->chObjs[firstCh]->coreDescMem[1][s]);
    }

    Ptr pendingRld = handleObj->rldDescPtr[s];
    Bool decisionOpen = TRUE;
    UInt16 k = queueObj->frames;
    for (UInt32 i = 0U; i < n; i++, k = JorvMdrvScNextFrame(k)) {
        Position pos;
        Int32 status = preparePosition(handleObj, queueObj, i, k, &pos);
        if (TRLX_SOK == status) {
            status = programPosition(handleObj, s, dry, &pos);
        }
        if (0 != status) {
            return status;
        }
        JorvMdrv_ScChObj *obj = pos.obj;
        JorvMdrv_ScChObj *cfg = pos.cfg;

        /* Coefficient slots: in per-handle mode the handle's, once a request
         * (one configuration for every position); in per-channel mode each
         * block's own, where its list holds them (lazy loading laid it out
         * so), a repeated channel's block too: an earlier block of another
         * channel may have loaded other sets. */
        if (TRUE == dry) {
            /* no coefficient decision */
        } else if (JORV_M2M_SC_MODE_PER_HANDLE == handleObj->mode) {
            if (TRUE == decisionOpen) {
                decideCoeffSlots(instObj, cfg, cfg->coeffDescPtr[s][0], cfg->coeffDescPtr[s][1]);
                decisionOpen = FALSE;
            }
        } else if (obj->firstDescPtr[s] == obj->coeffDescPtr[s][0]) {
            decideCoeffSlots(instObj, cfg, obj->coeffDescPtr[s][0], obj->coeffDescPtr[s][1]);
        }

        if (TRUE == pos.sliced) {
            /* The host learns the slice's progress once the request is taken. */
            JorvMdrv_SubFrameChInst *slc = &obj->subFrameChPrms;
            slc->numOutLines += slc->tarH;
            pos.fc->answerNum = slc->subFrameNum;
            pos.fc->answerLines = slc->numOutLines;
            jorvMdrvScSubFrameCalcPostProcInfo(slc);
        }

        if (TRUE != dry) {
            JorvHal_vpdmaCreateRLCtrlDesc(pendingRld, obj->firstDescPtr[s], cfg->descListSize);
        }
        pendingRld = obj->rldDescPtr[s];
    }
    if (TRUE == dry) {
        return TRLX_SOK;
    }

    Mlm_SubmitReqInfo *mlm = &queueObj->req.mlm;
    mlm->reqStartAddr = handleObj->nonShadowConfigDescPtr[s];
    mlm->firstChannelSize = handleObj->firstDescListSize;
    mlm->lastRlDescAddr = pendingRld;
    mlm->submitReqType = MLM_SRT_NO_SOC;
    return TRLX_SOK;
}

} // namespace

/* A build that fails leaves every position's slice computations as they
 * were (the running-average accumulator, the band), so that the slices
 * can be sent again: each channel object the build of set s took. And the
 * sets the scaler is remembered to hold: the refused list loads nothing.
 * After the check (heldToo) also the sizes it followed; after a build
 * those stay what the cores took. */
void JorvMdrvScUndoBuild(JorvMdrv_ScHandleObj *h, UInt32 s, const JorvHal_ScFactorConfig &heldSets, Bool heldToo)
{
    h->parent->curScFactor = heldSets;
    const Bool perChannel = (JORV_M2M_SC_MODE_PER_CHANNEL == h->mode) ? TRUE : FALSE;
    for (UInt32 c = 0U; c < h->numChannels; c++) {
        if (0U != h->chCnt[c][s]) {
            h->chObjs[c]->subFrameChPrms = h->chObjs[c]->slcBefore;
            if ((TRUE == heldToo) && (TRUE == perChannel)) {
                restoreCfg(h->chObjs[c]);
            }
        }
    }
    if ((TRUE == heldToo) && (TRUE != perChannel)) {
        restoreCfg(h->chObjs[0]);
    }
}

Int32 JorvMdrvScCheckDescList(JorvMdrv_ScHandleObj *handleObj, JorvMdrv_ScQueueObj *queueObj)
{
    /* Without a run-time change or a slice no core takes anything the build
     * could leave behind: the build's own checks suffice. */
    Bool changes = FALSE;
    UInt16 k = queueObj->frames;
    for (UInt32 i = 0U; (i < queueObj->inList.numFrames) && (JORVMDRV_NO_FRAME_COPY != k) && (TRUE != changes);
         i++, k = JorvMdrvScNextFrame(k)) {
        const JorvMdrv_ScFrameCopy &c = JorvMdrvScFrame(k);
        changes = ((TRUE == c.rtPresent) || (TRUE == c.sliced)) ? TRUE : FALSE;
    }
    if (TRUE != changes) {
        return TRLX_SOK;
    }
    const JorvHal_ScFactorConfig heldSets = handleObj->parent->curScFactor;
    const Int32 status = buildDescList(handleObj, queueObj, TRUE);
    JorvMdrvScUndoBuild(handleObj, queueObj->req.set, heldSets, TRUE);
    return status;
}

/* Builds the checked request's descriptors in its set and fills req.mlm. */
Int32 JorvMdrvScUpdtDescList(JorvMdrv_ScHandleObj *handleObj, JorvMdrv_ScQueueObj *queueObj)
{
    queueObj->heldSets = handleObj->parent->curScFactor;
    const Int32 status = buildDescList(handleObj, queueObj, FALSE);
    if (TRLX_SOK != status) {
        JorvMdrvScUndoBuild(handleObj, queueObj->req.set, queueObj->heldSets);
    }
    return status;
}
