/*
 * Memory-to-memory scaler: a handle's descriptor and overlay memory. What
 * the cores need per channel, taking and returning the non-cached blocks
 * (checked against what the blocks hold), laying the channel and
 * scratch-pad objects out in them, and the fixed descriptors written once
 * at create. Calls only the base objects.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "drivers/m2m/sc/src/jorvdrv_m2mSc.h"
#include "hal/vpdma/jorvhal_vpdma.h"

/* ------------------------------------------------------ descriptor needs */

UInt32 JorvMdrvScDescSetBytes(const JorvMdrv_ScChObj *cfg)
{
    return (32U * (cfg->numInDataDesc + cfg->numOutDataDesc)) + 64U + (16U * cfg->numSochDesc);
}

namespace {

/* A repeated channel's descriptor needs: the previous channel's (what the
 * calls answer for it), field by field as the cores' answers are taken. */
void takeNeeds(JorvMdrv_ScChObj *o, const JorvMdrv_ScChObj *p)
{
    o->numInDataDesc = p->numInDataDesc;
    o->numOutDataDesc = p->numOutDataDesc;
    o->numConfigDesc = 1U;
    o->numCoeffDesc = 2U;
    o->numRldDesc = 1U;
    o->numSochDesc = p->numSochDesc;
    const UInt32 k = (p->numSochDesc < JORVMDRV_SC_MAX_SOCH) ? p->numSochDesc : JORVMDRV_SC_MAX_SOCH;
    for (UInt32 c = 0U; c < k; c++) {
        o->sochChNum[c] = p->sochChNum[c];
    }
    o->shadowMemSize[0] = p->shadowMemSize[0];
    o->shadowMemSize[1] = p->shadowMemSize[1];
    o->nonshadowMemSize[0] = p->nonshadowMemSize[0];
    o->nonshadowMemSize[1] = p->nonshadowMemSize[1];
    o->horzCoeffOvlySize[0] = p->horzCoeffOvlySize[0];
    o->vertCoeffOvlySize[0] = p->vertCoeffOvlySize[0];
    o->vertBilinearCoeffOvlySize[0] = p->vertBilinearCoeffOvlySize[0];
    o->horzCoeffMemPtr[0] = NULL;
    o->vertCoeffMemPtr[0] = NULL;
    o->configDest[0] = p->configDest[0];
}

} // namespace

Int32 JorvMdrvScGetDescInfo(JorvMdrv_ScHandleObj *handleObj)
{
    const UInt32 n = JorvMdrvScCfgChannels(handleObj);
    if (0U == n) {
        return TRLX_EFAIL;
    }
    JORV_assert((NULL != handleObj->inCoreOps->getDescInfo));
    JORV_assert((NULL != handleObj->outCoreOps->getDescInfo));
    for (UInt32 i = 0U; i < n; i++) {
        JorvMdrv_ScChObj *o = handleObj->chObjs[i];
        /* A repeated channel's needs are the previous channel's. */
        if ((0U != i) && (TRUE == o->repeatsPrev)) {
            takeNeeds(o, handleObj->chObjs[i - 1U]);
            continue;
        }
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

/* The first free block at or after *from (moved past it). */
template <UInt32 N, UInt32 SIZE>
UInt8 *takeBlock(UInt8 (&pool)[N][SIZE], UInt32 (&flags)[N], UInt32 *from)
{
    for (UInt32 i = *from; i < N; i++) {
        if (FALSE == flags[i]) {
            flags[i] = TRUE;
            *from = i + 1U;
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
    for (UInt32 i = 0U; i < JorvMdrvScCfgChannels(h); i++) {
        const JorvMdrv_ScChObj *c = h->chObjs[i];
        if (TRUE == c->repeatsPrev) {
            continue; /* the previous channel's needs, checked */
        }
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

/* A per-channel set heads with its two coefficient slots (16 bytes each),
 * its configuration descriptor the set's first in the list. */
constexpr UInt32 kCoeffSlotBytes = 16U;
constexpr UInt32 kCoeffDescBytes = 2U * kCoeffSlotBytes;

/* Where an object's pointers lie in its blocks, as byte offsets: the same
 * for every object laid out with the same counts, so worked out once for a
 * run of channels alike and laid over each object's own blocks. A set: the
 * coefficient and configuration descriptors (per-channel mode), the
 * outbound then the inbound data descriptors (32 bytes apart), the sync
 * descriptors, the reload descriptor; the second set starts where the
 * first ends, laid out alike. In a channel object's overlay block each
 * core's shadow overlay, set by set; the non-shadow overlays are the
 * handle's, the same for every channel object. */
struct ScLayout {
    UInt32 numOut;
    UInt32 numIn;
    Bool oneEach;         /* one outbound and one inbound data descriptor */
    UInt32 listSize;
    UInt32 setBytes;      /* where the second set starts */
    UInt32 out;           /* from a set's start, as the three below */
    UInt32 in;
    UInt32 soch;
    UInt32 rld;
    UInt32 shadow[2][2];  /* [core][set] */
    Ptr nonShadow[2][2];  /* [core][set]: core 0's after core 1's */
};

/* The layout of an object with cfg's counts (PER_CH: per-channel mode);
 * nonShadow the handle's non-shadow overlay of each set. */
template <bool PER_CH> void planLayout(ScLayout *t, const JorvMdrv_ScChObj *cfg, Ptr const *nonShadow)
{
    JORV_assert(2U == cfg->numCoeffDesc); /* the object's two slots a set */
    t->numOut = cfg->numOutDataDesc;
    t->numIn = cfg->numInDataDesc;
    t->oneEach = ((1U == t->numOut) && (1U == t->numIn)) ? TRUE : FALSE;
    const UInt32 first = PER_CH ? kCoeffDescBytes : 0U;
    UInt32 p = PER_CH ? (first + (16U * cfg->numConfigDesc)) : first;
    t->out = p;
    p += 32U * t->numOut;
    t->in = p;
    p += 32U * t->numIn;
    t->soch = p;
    p += 16U * cfg->numSochDesc;
    t->rld = p;
    p += 16U * cfg->numRldDesc;
    t->listSize = p - first;
    t->setBytes = p;
    p = 0U;
    for (UInt32 s = 0U; s < 2U; s++) {
        t->shadow[0][s] = p;
        p += cfg->shadowMemSize[0];
        t->shadow[1][s] = p;
        p += cfg->shadowMemSize[1];
        t->nonShadow[1][s] = nonShadow[s];
        t->nonShadow[0][s] = static_cast<UInt8 *>(nonShadow[s]) + cfg->nonshadowMemSize[1];
    }
}

/* count data descriptor pointers from the one at d, 32 bytes apart. */
void layDataDescs(Ptr *ptrs, UInt8 *d, UInt32 count)
{
    for (UInt32 k = 0U; k < count; k++) {
        ptrs[k] = d + (32U * k);
    }
}

/* obj's pointers of set s, the set starting at p. */
template <bool PER_CH> inline void laySet(JorvMdrv_ScChObj *obj, UInt32 s, UInt8 *p, const ScLayout &t)
{
    if (PER_CH) {
        obj->coeffDescPtr[s][0] = p;
        obj->coeffDescPtr[s][1] = p + kCoeffSlotBytes;
        obj->configDescPtr[s] = p + kCoeffDescBytes;
        obj->firstDescPtr[s] = p + kCoeffDescBytes;
    } else {
        obj->firstDescPtr[s] = p;
    }
    /* Mostly one data descriptor each way. */
    if (TRUE == t.oneEach) {
        obj->coreDescMem[0][s].outDataDesc[0] = p + t.out;
        obj->coreDescMem[1][s].inDataDesc[0] = p + t.in;
    } else {
        layDataDescs(obj->coreDescMem[0][s].outDataDesc, p + t.out, t.numOut);
        layDataDescs(obj->coreDescMem[1][s].inDataDesc, p + t.in, t.numIn);
    }
    obj->sochCtrlDesc[s] = p + t.soch;
    obj->rldDescPtr[s] = p + t.rld;
}

/* obj's descriptor pointers laid over its descriptor block. */
template <bool PER_CH> inline void layDescs(JorvMdrv_ScChObj *obj, const ScLayout &t)
{
    UInt8 *const b = obj->descSetPtr;
    if (PER_CH) {
        obj->totalCoeffDescMem = kCoeffDescBytes;
    }
    laySet<PER_CH>(obj, 0U, b, t);
    laySet<PER_CH>(obj, 1U, b + t.setBytes, t);
}

/* A channel object's overlays: the shadow ones in shadow (its
 * configuration object's block), the non-shadow ones the handle's. */
inline void layOvlys(JorvMdrv_ScChObj *o, const ScLayout &t, UInt8 *shadow)
{
    o->coreDescMem[0][0].shadowOvlyMem = shadow;
    o->coreDescMem[1][0].shadowOvlyMem = shadow + t.shadow[1][0];
    o->coreDescMem[0][1].shadowOvlyMem = shadow + t.shadow[0][1];
    o->coreDescMem[1][1].shadowOvlyMem = shadow + t.shadow[1][1];
    o->coreDescMem[0][0].nonShadowOvlyMem = t.nonShadow[0][0];
    o->coreDescMem[1][0].nonShadowOvlyMem = t.nonShadow[1][0];
    o->coreDescMem[0][1].nonShadowOvlyMem = t.nonShadow[0][1];
    o->coreDescMem[1][1].nonShadowOvlyMem = t.nonShadow[1][1];
}

/* JorvMdrvScLayOut in one mode. */
template <bool PER_CH> void layOut(JorvMdrv_ScHandleObj *h)
{
    ScLayout t;
    JorvMdrv_ScChObj *const c0 = h->chObjs[0];
    planLayout<PER_CH>(&t, c0, h->nonShadowOvlyPtr);
    /* The configuration object with the most descriptors of one set (the
     * first of them). */
    const JorvMdrv_ScChObj *largest = c0;
    UInt32 largestBytes = JorvMdrvScDescSetBytes(c0);
    for (UInt32 ch = 0U; ch < h->numChannels; ch++) {
        JorvMdrv_ScChObj *o = h->chObjs[ch];
        /* A repeated channel has the previous channel's counts, and so its
         * layout; in per-handle mode every channel has channel 0's. */
        if (PER_CH && (0U != ch) && (TRUE != o->repeatsPrev)) {
            planLayout<PER_CH>(&t, o, h->nonShadowOvlyPtr);
            const UInt32 bytes = JorvMdrvScDescSetBytes(o);
            if (bytes > largestBytes) {
                largest = o;
                largestBytes = bytes;
            }
        }
        layDescs<PER_CH>(o, t);
        o->descListSize = t.listSize;
        layOvlys(o, t, PER_CH ? o->shadowMemSetPtr : c0->shadowMemSetPtr);
    }
    /* Every scratch-pad object is laid out for the largest configuration,
     * so that any repeated channel fits. */
    planLayout<PER_CH>(&t, largest, h->nonShadowOvlyPtr);
    for (UInt32 ch = 0U; ch < h->numChannels; ch++) {
        layDescs<PER_CH>(h->sPadChObjs[ch], t);
    }
}

void freeDescSet(Ptr mem) { freeBlock(JorvMdrvScDescSetPool, JorvMdrvScDescPoolIsAllocated, mem); }
void freeShadowMem(Ptr mem) { freeBlock(JorvMdrvScShadowMemPool, JorvMdrvScShadowMemPoolIsAllocated, mem); }
void freeNonShadowMem(Ptr mem)
{
    freeBlock(JorvMdrvScNonShadowMemPool, JorvMdrvScNonShadowMemIsAllocated, mem);
}
void freeNonShadowCfgDesc(Ptr mem)
{
    freeBlock(JorvMdrvScNonShadowConfigDescPool, JorvMdrvScNonShadowConfigDescIsAllocated, mem);
}

void relChDescs(JorvMdrv_ScChObj **chObjs, UInt32 numChannels)
{
    for (UInt32 i = 0U; i < numChannels; i++) {
        if (NULL != chObjs[i]) {
            freeDescSet(chObjs[i]->descSetPtr);
            chObjs[i]->descSetPtr = NULL;
        }
    }
}

} // namespace

Int32 JorvMdrvScAllocDescsAndMems(JorvMdrv_ScHandleObj *handleObj)
{
    if (FALSE == budgetsOk(handleObj)) {
        JORV_ERRPRINT("EALLOC: Descriptor or overlay needs beyond the channel's memory\n");
        return TRLX_EALLOC;
    }
    UInt32 from = 0U;
    UInt8 *first = takeBlock(JorvMdrvScNonShadowConfigDescPool, JorvMdrvScNonShadowConfigDescIsAllocated, &from);
    if (NULL == first) {
        JORV_ERRPRINT("EALLOC: Non shadow config desc alloc ailed\n");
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

    from = 0U;
    UInt8 *ns = takeBlock(JorvMdrvScNonShadowMemPool, JorvMdrvScNonShadowMemIsAllocated, &from);
    if (NULL == ns) {
        freeNonShadowCfgDesc(first);
        JORV_ERRPRINT("EALLOC: Non shadow ovly mem alloc failed\n");
        return TRLX_EALLOC;
    }
    handleObj->nonShadowOvlyPtr[0] = ns;
    handleObj->nonShadowOvlyPtr[1] = ns + JORVMDRV_SC_NONSHADOW_OVLY_PER_SET;

    const UInt32 n = handleObj->numChannels;
    UInt32 descs = 0U;
    for (from = 0U; descs < n; descs++) {
        UInt8 *blk = takeBlock(JorvMdrvScDescSetPool, JorvMdrvScDescPoolIsAllocated, &from);
        if (NULL == blk) {
            break;
        }
        handleObj->chObjs[descs]->descSetPtr = blk;
        handleObj->sPadChObjs[descs]->descSetPtr = blk + JORVMDRV_SC_SPAD_DESC_OFFSET;
    }
    UInt32 shadows = 0U;
    for (from = 0U; (descs == n) && (shadows < n); shadows++) {
        UInt8 *blk = takeBlock(JorvMdrvScShadowMemPool, JorvMdrvScShadowMemPoolIsAllocated, &from);
        if (NULL == blk) {
            break;
        }
        handleObj->chObjs[shadows]->shadowMemSetPtr = blk;
    }
    if (shadows < n) {
        /* What was taken given back; every object without blocks. */
        for (UInt32 i = 0U; i < n; i++) {
            JorvMdrv_ScChObj *o = handleObj->chObjs[i];
            if (i < shadows) {
                freeShadowMem(o->shadowMemSetPtr);
            }
            if (i < descs) {
                freeDescSet(o->descSetPtr);
            }
            o->shadowMemSetPtr = NULL;
            o->descSetPtr = NULL;
            handleObj->sPadChObjs[i]->descSetPtr = NULL;
        }
        freeNonShadowMem(ns);
        freeNonShadowCfgDesc(first);
        return TRLX_EALLOC;
    }
    return TRLX_SOK;
}

void JorvMdrvScLayOut(JorvMdrv_ScHandleObj *handleObj)
{
    JORV_assert(0U != handleObj->numChannels);
    if (JORV_M2M_SC_MODE_PER_CHANNEL == handleObj->mode) {
        layOut<true>(handleObj);
    } else {
        layOut<false>(handleObj);
    }
}

namespace {

/* A coefficient slot's dummy descriptor, its every word written (no
 * payload): the block's slots are then copied whole. */
inline void fixedDummy(Ptr desc)
{
    JorvHal_vpdmaCreateDummyDesc(desc);
    JorvHal_vpdmaSetConfigPayloadAddr(desc, NULL);
}

/* The fixed descriptors of a per-channel block: what the builders write. */
void buildFixedDescs(JorvMdrv_ScChObj *o, JorvMdrv_ScChObj *sp)
{
    for (UInt32 s = 0U; s < 2U; s++) {
        fixedDummy(o->coeffDescPtr[s][0]);
        fixedDummy(o->coeffDescPtr[s][1]);
        JorvHal_vpdmaCreateConfigDesc(o->configDescPtr[s], JORVHAL_VPDMA_CONFIG_DEST_MMR,
                                      JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                      o->shadowMemSize[0] + o->shadowMemSize[1], o->coreDescMem[0][s].shadowOvlyMem,
                                      NULL, 0U);
        /* A repeated channel's block heads with its own coefficient slots
         * once lazy loading brings them into the list: they must hold valid
         * descriptors. */
        fixedDummy(sp->coeffDescPtr[s][0]);
        fixedDummy(sp->coeffDescPtr[s][1]);
        JorvHal_vpdmaCreateSOCHCtrlDescs(o->sochCtrlDesc[s], o->sochChNum, o->numSochDesc);
        JorvHal_vpdmaCreateSOCHCtrlDescs(sp->sochCtrlDesc[s], o->sochChNum, o->numSochDesc);
    }
}

constexpr UInt32 kMaxFixedRuns = 32U;

/* count words from word first of the descriptor at desc, as words of the
 * block at base. */
Bool addDescWords(JorvHal_VpdmaWordRun *runs, UInt32 *numRuns, const UInt8 *base, const void *desc, UInt32 first,
                  UInt32 count)
{
    const UInt32 w = (static_cast<UInt32>(static_cast<const UInt8 *>(desc) - base) / 4U) + first;
    return (0U == count) ? TRUE : JorvHal_vpdmaAddWordRun(runs, numRuns, kMaxFixedRuns, w, count);
}

/* The words buildFixedDescs writes in o's block (its scratch-pad object sp
 * included): all of a dummy descriptor, a configuration descriptor's 1 to
 * 3 (word 2 the block's own overlay address, put in after the copy), all
 * of a sync descriptor. 0 when they do not fit the runs. */
UInt32 fixedDescRuns(const JorvMdrv_ScChObj *o, const JorvMdrv_ScChObj *sp, JorvHal_VpdmaWordRun *runs)
{
    const UInt8 *base = o->descSetPtr;
    UInt32 n = 0U;
    Bool ok = TRUE;
    const JorvMdrv_ScChObj *objs[2] = {o, sp};
    for (const JorvMdrv_ScChObj *x : objs) {
        for (UInt32 s = 0U; s < 2U; s++) {
            for (UInt32 k = 0U; k < 2U; k++) {
                ok = ok && addDescWords(runs, &n, base, x->coeffDescPtr[s][k], 0U, 4U);
            }
            if (x == o) {
                ok = ok && addDescWords(runs, &n, base, o->configDescPtr[s], 1U, 3U);
            }
            ok = ok && addDescWords(runs, &n, base, x->sochCtrlDesc[s], 0U, 4U * o->numSochDesc);
        }
    }
    return (TRUE == ok) ? n : 0U;
}

/* Channels [from, to) repeat channel from - 1, whose fixed descriptors are
 * built: theirs are its words, the configuration descriptors pointing at
 * each channel's own overlays. */
void copyFixedDescs(JorvMdrv_ScHandleObj *h, UInt32 from, UInt32 to)
{
    const JorvMdrv_ScChObj *src = h->chObjs[from - 1U];
    JorvHal_VpdmaWordRun runs[kMaxFixedRuns];
    const UInt32 numRuns = fixedDescRuns(src, h->sPadChObjs[from - 1U], runs);
    if (0U == numRuns) {
        for (UInt32 i = from; i < to; i++) {
            buildFixedDescs(h->chObjs[i], h->sPadChObjs[i]);
        }
        return;
    }
    Ptr dsts[JORVMDRV_SC_MAX_CH_OBJS];
    for (UInt32 i = from; i < to; i++) {
        dsts[i - from] = h->chObjs[i]->descSetPtr;
    }
    JorvHal_vpdmaCopyWordRuns(dsts, to - from, src->descSetPtr, runs, numRuns);
    /* The copy took src's overlay addresses: each block's own go there. */
    for (UInt32 i = from; i < to; i++) {
        JorvMdrv_ScChObj *o = h->chObjs[i];
        JorvHal_vpdmaSetConfigPayloadAddr(o->configDescPtr[0], o->coreDescMem[0][0].shadowOvlyMem);
        JorvHal_vpdmaSetConfigPayloadAddr(o->configDescPtr[1], o->coreDescMem[0][1].shadowOvlyMem);
    }
}

} // namespace

void JorvMdrvScCreateCfgDescs(JorvMdrv_ScHandleObj *handleObj, UInt32 numChannels, UInt32 mode)
{
    if (JORV_M2M_SC_MODE_PER_CHANNEL == mode) {
        UInt32 i = 0U;
        while (i < numChannels) {
            buildFixedDescs(handleObj->chObjs[i], handleObj->sPadChObjs[i]);
            UInt32 end = i + 1U;
            while ((end < numChannels) && (TRUE == handleObj->chObjs[end]->repeatsPrev)) {
                end++;
            }
            if (end > (i + 1U)) {
                copyFixedDescs(handleObj, i + 1U, end);
            }
            i = end;
        }
        return;
    }
    JorvMdrv_ScChObj *c0 = handleObj->chObjs[0];
    for (UInt32 s = 0U; s < 2U; s++) {
        JorvHal_vpdmaCreateDummyDesc(handleObj->coeffDescPtr[s][0]);
        JorvHal_vpdmaCreateDummyDesc(handleObj->coeffDescPtr[s][1]);
        c0->coeffDescPtr[s][0] = handleObj->coeffDescPtr[s][0];
        c0->coeffDescPtr[s][1] = handleObj->coeffDescPtr[s][1];
        JorvHal_vpdmaCreateConfigDesc(handleObj->shadowConfigDescPtr[s], JORVHAL_VPDMA_CONFIG_DEST_MMR,
                                      JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                      c0->shadowMemSize[0] + c0->shadowMemSize[1], c0->coreDescMem[0][s].shadowOvlyMem,
                                      NULL, 0U);
    }
    for (UInt32 i = 0U; i < numChannels; i++) {
        for (UInt32 s = 0U; s < 2U; s++) {
            JorvHal_vpdmaCreateSOCHCtrlDescs(handleObj->chObjs[i]->sochCtrlDesc[s], c0->sochChNum, c0->numSochDesc);
            JorvHal_vpdmaCreateSOCHCtrlDescs(handleObj->sPadChObjs[i]->sochCtrlDesc[s], c0->sochChNum,
                                             c0->numSochDesc);
        }
    }
}

void JorvMdrvScRelHandleMem(JorvMdrv_ScHandleObj *handleObj)
{
    JorvMdrv_ScHandleObj *h = handleObj;
    relChDescs(h->chObjs, h->numChannels);
    for (UInt32 i = 0U; i < h->numChannels; i++) {
        if (NULL != h->chObjs[i]) {
            freeShadowMem(h->chObjs[i]->shadowMemSetPtr);
            h->chObjs[i]->shadowMemSetPtr = NULL;
        }
        if (NULL != h->sPadChObjs[i]) {
            h->sPadChObjs[i]->descSetPtr = NULL;
        }
    }
    freeNonShadowMem(h->nonShadowOvlyPtr[0]);
    freeNonShadowCfgDesc(h->nonShadowConfigDescPtr[0]);
    h->nonShadowOvlyPtr[0] = h->nonShadowOvlyPtr[1] = NULL;
    h->nonShadowConfigDescPtr[0] = h->nonShadowConfigDescPtr[1] = NULL;
}

