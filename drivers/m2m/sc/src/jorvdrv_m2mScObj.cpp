/*
 * Memory-to-memory scaler: its base objects. The static pools (instances,
 * handles, channel and scratch-pad objects, channel parameter copies,
 * request records, descriptor and overlay blocks, frame copies), taking
 * and returning handle and channel objects, and the driver's copies of a
 * create record's channel records (read once through the host-memory door;
 * only the copies are checked and used). Calls nothing else of the driver.
 */
#include <stddef.h>
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/m2m/sc/src/jorvdrv_m2mSc.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "tarnos/tarnos_hostaccess.h"


JorvMdrv_ScInstObj JorvMdrvScInstObjects[JORV_M2M_SC_INST_MAX];
JorvMdrv_ScHandleObj JorvMdrvScHandleObjects[JORVMDRV_SC_MAX_HANDLES];
JorvMdrv_ScChObj JorvMdrvScChannelObjs[JORVMDRV_SC_MAX_CH_OBJS];
JorvMdrv_ScChObj JorvMdrvScScPadChObjs[JORVMDRV_SC_MAX_CH_OBJS];
JorvMdrv_ScChParams JorvMdrvScChParams[JORVMDRV_SC_MAX_CH_OBJS];
UInt32 JorvMdrvScChParamsIsAllocated[JORVMDRV_SC_MAX_CH_OBJS];
JorvMdrv_ScQueueObj JorvMdrvScQueueObjPool[JORVMDRV_SC_NUM_QOBJ_POOLS][JORVMDRV_SC_QOBJS_PER_POOL];
UInt32 JorvMdrvScQbjsAllocated[JORVMDRV_SC_NUM_QOBJ_POOLS];

/* The VPDMA reads these blocks: non-cached, on descriptor boundaries. */
#define JORVMDRV_SC_NONCACHED __attribute__((section(".bss:extMemNonCache:m2m")))
alignas(16) UInt8 JorvMdrvScDescSetPool[JORVMDRV_SC_MAX_CH_OBJS][JORVMDRV_SC_MAX_DESC_MEM_PER_CH] JORVMDRV_SC_NONCACHED;
alignas(16) UInt8 JorvMdrvScShadowMemPool[JORVMDRV_SC_MAX_CH_OBJS][JORVMDRV_SC_SHADOW_OVLY_MEM_PER_CH]
    JORVMDRV_SC_NONCACHED;
alignas(16) UInt8 JorvMdrvScNonShadowMemPool[JORVMDRV_SC_MAX_HANDLES][JORVMDRV_SC_NONSHADOW_OVLY_MEM]
    JORVMDRV_SC_NONCACHED;
alignas(16) UInt8 JorvMdrvScNonShadowConfigDescPool[JORVMDRV_SC_MAX_HANDLES][JORVMDRV_SC_FIRST_DESC_MEM]
    JORVMDRV_SC_NONCACHED;
alignas(16) UInt8 JorvMdrvScCoeffDescs[JORVMDRV_SC_NUM_COEFF_DESCS][JORVMDRV_SC_COEFF_DESC_MEM] JORVMDRV_SC_NONCACHED;
void JorvMdrv_scDeclareDmaMemory(void)
{
    Jorv_hostAccessDmaArea(JorvMdrvScDescSetPool, static_cast<UInt32>(sizeof(JorvMdrvScDescSetPool)));
    Jorv_hostAccessDmaArea(JorvMdrvScShadowMemPool, static_cast<UInt32>(sizeof(JorvMdrvScShadowMemPool)));
    Jorv_hostAccessDmaArea(JorvMdrvScNonShadowMemPool, static_cast<UInt32>(sizeof(JorvMdrvScNonShadowMemPool)));
    Jorv_hostAccessDmaArea(JorvMdrvScNonShadowConfigDescPool,
                           static_cast<UInt32>(sizeof(JorvMdrvScNonShadowConfigDescPool)));
    Jorv_hostAccessDmaArea(JorvMdrvScCoeffDescs, static_cast<UInt32>(sizeof(JorvMdrvScCoeffDescs)));
}
UInt32 JorvMdrvScDescPoolIsAllocated[JORVMDRV_SC_MAX_CH_OBJS];
UInt32 JorvMdrvScShadowMemPoolIsAllocated[JORVMDRV_SC_MAX_CH_OBJS];
UInt32 JorvMdrvScNonShadowMemIsAllocated[JORVMDRV_SC_MAX_HANDLES];
UInt32 JorvMdrvScNonShadowConfigDescIsAllocated[JORVMDRV_SC_MAX_HANDLES];
UInt32 JorvMdrvScCoeffDescIsAllocated[JORVMDRV_SC_NUM_COEFF_DESCS];

static_assert(0U == (JORVMDRV_SC_MAX_DESC_MEM_PER_CH % 16U), "blocks on descriptor boundaries");
static_assert(0U == (JORVMDRV_SC_SHADOW_OVLY_MEM_PER_CH % 16U), "blocks on descriptor boundaries");
static_assert(0U == (JORVMDRV_SC_NONSHADOW_OVLY_MEM % 16U), "blocks on descriptor boundaries");
static_assert(0U == (JORVMDRV_SC_FIRST_DESC_MEM % 16U), "blocks on descriptor boundaries");

const Jorv_ScConfig JorvMdrvScDefScCfg = {0U, 0U, 0U, 0U, 0U, 0U};
/* ------------------------------------------------------- object helpers */

JorvMdrv_ScInstObj *JorvMdrvScGetInstPtr(UInt32 instanceId)
{
    JORV_assert(instanceId < JORV_M2M_SC_INST_MAX);
    return &JorvMdrvScInstObjects[instanceId];
}

JorvMdrv_ScHandleObj *JorvMdrvScFindHandle(Tdrv_Handle handle)
{
    JorvMdrv_ScHandleObj *h = Jorv_drvPoolFind(JorvMdrvScHandleObjects, handle);
    return ((NULL != h) && (TRUE == h->isAllocated)) ? h : NULL;
}

JorvMdrv_ScChObj *JorvMdrvGetCfgChObj(JorvMdrv_ScHandleObj *handleObj, UInt32 index)
{
    JORV_assert(index < handleObj->numChannels);
    return (JORV_M2M_SC_MODE_PER_CHANNEL == handleObj->mode) ? handleObj->chObjs[index] : handleObj->chObjs[0];
}

JorvMdrv_ScHandleObj *JorvMdrvScAllocHandleObj(void)
{
    for (JorvMdrv_ScHandleObj &h : JorvMdrvScHandleObjects) {
        if (FALSE == h.isAllocated) {
            h.isAllocated = TRUE;
            return &h;
        }
    }
    return NULL;
}

void JorvMdrvScFreeHandleObj(JorvMdrv_ScHandleObj *handleObj)
{
    JORV_assert((TRUE == handleObj->isAllocated));
    handleObj->isAllocated = FALSE;
}

UInt32 JorvMdrvScAllocChObjs(JorvMdrv_ScChObj *pool, JorvMdrv_ScChObj **objs, UInt32 n)
{
    UInt32 k = 0U;
    for (JorvMdrv_ScChObj *o = pool; (k < n) && (o < &pool[JORVMDRV_SC_MAX_CH_OBJS]); o++) {
        if (FALSE == o->isAllocated) {
            o->isAllocated = TRUE;
            /* Whatever a previous handle left: no slices until the
             * parameters say so. */
            o->subFrameChPrms.subFrameMdEnable = FALSE;
            /* Both sets hold what the cores are programmed with at create. */
            o->rtGen = 0U;
            o->progGen[0] = 0U;
            o->progGen[1] = 0U;
            o->heldBypass = FALSE;
            objs[k] = o;
            k++;
        }
    }
    return k;
}

namespace {

void freeChObj(JorvMdrv_ScChObj *chObj)
{
    JORV_assert((TRUE == chObj->isAllocated));
    chObj->isAllocated = FALSE;
}

/* A copy's chParams is its first member: the copy is found from it. */
static_assert(0U == offsetof(JorvMdrv_ScChParams, chParams), "a copy starts with its chParams");
inline JorvMdrv_ScChParams *copyOf(Jorv_M2mScChParams *chParams)
{
    return reinterpret_cast<JorvMdrv_ScChParams *>(chParams);
}

void freeChParam(Jorv_M2mScChParams *chParams)
{
    const JorvMdrv_ScChParams *rec = copyOf(chParams);
    if ((rec < &JorvMdrvScChParams[0]) || (rec >= &JorvMdrvScChParams[JORVMDRV_SC_MAX_CH_OBJS])) {
        return;
    }
    const UInt32 i = static_cast<UInt32>(rec - &JorvMdrvScChParams[0]);
    JORV_assert((TRUE == JorvMdrvScChParamsIsAllocated[i]));
    JorvMdrvScChParamsIsAllocated[i] = FALSE;
}

} // namespace

void JorvMdrvScRelChObjs(JorvMdrv_ScHandleObj *handleObj)
{
    for (UInt32 i = 0U; i < handleObj->numChannels; i++) {
        if (NULL != handleObj->chObjs[i]) {
            freeChObj(handleObj->chObjs[i]);
            handleObj->chObjs[i] = NULL;
        }
        if (NULL != handleObj->sPadChObjs[i]) {
            freeChObj(handleObj->sPadChObjs[i]);
            handleObj->sPadChObjs[i] = NULL;
        }
    }
}

void JorvMdrvScRelChParams(JorvMdrv_ScHandleObj *handleObj)
{
    for (UInt32 i = 0U; i < handleObj->numChannels; i++) {
        if (NULL != handleObj->chParams[i]) {
            freeChParam(handleObj->chParams[i]);
            handleObj->chParams[i] = NULL;
        }
    }
}

namespace {

/* Up to n free copies in one pass, in pool order, their chParams into
 * chParams; the count taken. Their contents are as they were: the caller
 * fills each whole. */
UInt32 allocChParams(Jorv_M2mScChParams **chParams, UInt32 n)
{
    UInt32 k = 0U;
    for (UInt32 i = 0U; (k < n) && (i < JORVMDRV_SC_MAX_CH_OBJS); i++) {
        if (FALSE == JorvMdrvScChParamsIsAllocated[i]) {
            JorvMdrvScChParamsIsAllocated[i] = TRUE;
            chParams[k] = &JorvMdrvScChParams[i].chParams;
            k++;
        }
    }
    return k;
}

/* chParams' pointers lead to p's own members. */
void pointAtOwn(JorvMdrv_ScChParams *p)
{
    p->chParams.scCfg = &p->scCfg;
    p->chParams.srcCropCfg = &p->srcCropCfg;
    p->chParams.subFrameParams = &p->subFrameParams;
}

/* The records a channel record of the host (read into *host) points to,
 * each read once through the door into rec's own members (absent ones take
 * their defaults). FALSE when one is not whole in host memory or lies over
 * a record read before. */
Bool readChParams(const Jorv_M2mScChParams *host, JorvMdrv_ScChParams *rec, JorvMdrv_ReadOnce *ro)
{
    memset(rec, 0, sizeof(*rec));
    pointAtOwn(rec);
    Jorv_ScConfig *sc = NULL;
    Jorv_CropConfig *crop = NULL;
    Jorv_SubFrameParams *sub = NULL;
    if ((FALSE == JorvMdrv_readOptRec(host->scCfg, &rec->scCfg, &sc, ro)) ||
        (FALSE == JorvMdrv_readOptRec(host->srcCropCfg, &rec->srcCropCfg, &crop, ro)) ||
        (FALSE == JorvMdrv_readOptRec(host->subFrameParams, &rec->subFrameParams, &sub, ro))) {
        return FALSE;
    }
    if (NULL == sc) {
        rec->scCfg = JorvMdrvScDefScCfg;
    }
    if (NULL == crop) {
        rec->srcCropCfg = {0U, 0U, host->inFmt.width, host->inFmt.height};
    }
    if (NULL == sub) {
        rec->subFrameParams = {0U, host->inFmt.height};
    }
    return TRUE;
}

/* A host channel record as the words it was read into. */
static_assert(0U == (sizeof(Jorv_M2mScChParams) % sizeof(UInt32)), "a channel record is whole words");
constexpr UInt32 kRecWords = static_cast<UInt32>(sizeof(Jorv_M2mScChParams) / sizeof(UInt32));
constexpr UInt32 kInNumWord = static_cast<UInt32>(offsetof(Jorv_M2mScChParams, inFmt.channelNum) / sizeof(UInt32));
constexpr UInt32 kOutNumWord = static_cast<UInt32>(offsetof(Jorv_M2mScChParams, outFmt.channelNum) / sizeof(UInt32));
static_assert((0U == kInNumWord) && (kInNumWord < kOutNumWord) && (kOutNumWord < kRecWords), "record layout");

typedef struct {
    UInt32 w[kRecWords];
} HostRecWords;
static_assert(sizeof(HostRecWords) == sizeof(Jorv_M2mScChParams), "a record's words are the record");

/* Host channel records read through the door in one call. */
constexpr UInt32 kReadBatch = 16U;

/* A host channel record (one of an array of them) alike the one before it
 * but for their formats' channel numbers: the same parameters, the
 * records they point to being the same records (read once). Words 1 to 12
 * and 14 to 29 are seven runs of four: difference l gathers word l of
 * every run; word 30 is taken alone. The record before is found from the
 * record (one address for both). */
static_assert((kRecWords == 31U) && (kOutNumWord == 13U), "record layout");
inline Bool repeatsRecBefore(const HostRecWords *rec)
{
    const UInt32 *x = rec->w;
    const UInt32 *y = rec[-1].w;
    UInt32 d[4];
    for (UInt32 l = 0U; l < 4U; l++) {
        d[l] = (x[1U + l] ^ y[1U + l]) | (x[5U + l] ^ y[5U + l]) | (x[9U + l] ^ y[9U + l]) |
               (x[14U + l] ^ y[14U + l]) | (x[18U + l] ^ y[18U + l]) | (x[22U + l] ^ y[22U + l]) |
               (x[26U + l] ^ y[26U + l]);
    }
    return (0U == (d[0] | d[1] | d[2] | d[3] | (x[30] ^ y[30]))) ? TRUE : FALSE;
}

/* Two formats alike but for their channel numbers (which program nothing:
 * a repeated channel keeps its own). */
Bool sameFormat(const TRLX_Format &a, const TRLX_Format &b)
{
    TRLX_Format x = a;
    x.channelNum = b.channelNum;
    return (0 == memcmp(&x, &b, sizeof(x))) ? TRUE : FALSE;
}

/* Two channels' copies hold the same parameters (the records they point
 * to included), their channel numbers aside. */
Bool sameChParams(const Jorv_M2mScChParams &x, const Jorv_M2mScChParams &y)
{
    return ((TRUE == sameFormat(x.inFmt, y.inFmt)) && (TRUE == sameFormat(x.outFmt, y.outFmt)) &&
            (x.inMemType == y.inMemType) && (x.outMemType == y.outMemType) &&
            (0 == memcmp(x.scCfg, y.scCfg, sizeof(*x.scCfg))) &&
            (0 == memcmp(x.srcCropCfg, y.srcCropCfg, sizeof(*x.srcCropCfg))) &&
            (0 == memcmp(x.subFrameParams, y.subFrameParams, sizeof(*x.subFrameParams))))
               ? TRUE
               : FALSE;
}

/* A channel whose host record is the previous channel's but for the
 * numbers: the previous channel's checked copy, its numbers its own. The
 * records the copy points to are the run's first channel's (read only,
 * freed with the handle's other copies); the slice state and the held
 * sizes are the channel object's own. */
void repeatChannel(JorvMdrv_ScChParams *rec, const JorvMdrv_ScChParams *prev, const UInt32 *words,
                   JorvMdrv_ScChObj *obj, const JorvMdrv_ScChObj *prevObj)
{
    rec->chParams = prev->chParams;
    rec->chParams.inFmt.channelNum = words[kInNumWord];
    rec->chParams.outFmt.channelNum = words[kOutNumWord];
    obj->subFrameChPrms = prevObj->subFrameChPrms;
    obj->heldInFmt = rec->chParams.inFmt;
    obj->heldOutFmt = rec->chParams.outFmt;
    obj->heldBypass = prevObj->heldBypass;
    obj->repeatsPrev = TRUE;
}

/* The channels b + j on (b + j > 0), while their host records (recs[j +
 * 1] on, read in one batch with the one before in recs[j]) repeat the one
 * before: each the previous channel's copy. The first j that does not
 * repeat (cnt: all did). */
UInt32 repeatRun(JorvMdrv_ScHandleObj *handleObj, const HostRecWords *recs, UInt32 b, UInt32 j, UInt32 cnt)
{
    Jorv_M2mScChParams *const *params = &handleObj->chParams[b + j - 1U];
    JorvMdrv_ScChObj *const *objs = &handleObj->chObjs[b + j - 1U];
    for (; (j < cnt) && (TRUE == repeatsRecBefore(&recs[j + 1U])); j++) {
        repeatChannel(copyOf(params[1]), copyOf(params[0]), recs[j + 1U].w, objs[1], objs[0]);
        params++;
        objs++;
    }
    return j;
}

/* A channel taken from its host record (as read, in words): the records
 * it points to read into rec, the slice state of obj set from them; a bad
 * slice size is kept in *status (the first failure). FALSE (TRLX_EBADARGS
 * for the caller) when a record it points to cannot be read. */
Bool takeChannel(const HostRecWords &words, JorvMdrv_ScChParams *rec, JorvMdrv_ScChObj *obj,
                 JorvMdrv_ReadOnce *ro, Int32 *status)
{
    Jorv_M2mScChParams host;
    memcpy(&host, &words, sizeof(host));
    if (FALSE == readChParams(&host, rec, ro)) {
        return FALSE;
    }
    Int32 st = TRLX_SOK;
    rec->chParams.inFmt = host.inFmt;
    rec->chParams.outFmt = host.outFmt;
    JorvMdrv_SubFrameChInst *sf = &obj->subFrameChPrms;
    memset(sf, 0, sizeof(*sf));
    sf->subFrameMdEnable = (NULL != host.subFrameParams) ? rec->subFrameParams.subFrameModeEnable : 0U;
    sf->slcSz = static_cast<UInt16>((NULL != host.subFrameParams) ? rec->subFrameParams.numLinesPerSubFrame
                                                                  : host.inFmt.height);
    sf->srcFrmH = host.inFmt.height;
    sf->tarFrmH = host.outFmt.height;
    sf->srcFrmW = host.inFmt.width;
    sf->tarFrmW = host.outFmt.width;
    sf->dataFmt = host.inFmt.dataFormat;
    sf->filtType = rec->scCfg.vsType;
    if ((0U == sf->slcSz) || (0U != (sf->srcFrmH % sf->slcSz))) {
        JORV_ERRPRINT("EBADARGS: NoOfSubFrames not integer, adjust subFrameSize \n");
        st = TRLX_EBADARGS;
    } else {
        sf->noOfSlcs = static_cast<UInt16>(sf->srcFrmH / sf->slcSz);
    }
    if (TRUE == sf->subFrameMdEnable) {
        /* The slice computations divide by these. */
        if ((sf->tarFrmH <= 1U) || (0U == sf->srcFrmH)) {
            JORV_ERRPRINT("EBADARGS: a sliced channel needs more than one target line and a source\n");
            st = TRLX_EBADARGS;
        }
        /* One slice is the whole frame: run unsliced. */
        if (1U == sf->noOfSlcs) {
            sf->subFrameMdEnable = FALSE;
        }
    }
    rec->chParams.inMemType = host.inMemType;
    rec->chParams.outMemType = host.outMemType;
    obj->heldInFmt = rec->chParams.inFmt;
    obj->heldOutFmt = rec->chParams.outFmt;
    obj->heldBypass = (0U != rec->scCfg.bypass) ? TRUE : FALSE;
    JorvMdrvScKeepFirst(status, st);
    return TRUE;
}

/* A channel array, or a record one of its channels points to, the door
 * refuses. */
Int32 notInSharedMemory(const Jorv_M2mScCreateParams *params)
{
    JORV_ERRPRINT("EBADARGS: channel parameters 0x%08x are not in shared memory\n",
                  static_cast<unsigned>(Jorv_ptrToAddr(params->chParams)));
    return TRLX_EBADARGS;
}

} // namespace

Int32 JorvMdrvScGetAndUpdtParams(JorvMdrv_ScHandleObj *handleObj, const Jorv_M2mScCreateParams *params)
{
    handleObj->mode = params->mode;
    handleObj->numChannels = params->numChannels;
    const UInt32 n = (JORV_M2M_SC_MODE_PER_HANDLE == params->mode) ? 1U : params->numChannels;
    if (NULL == params->chParams) {
        JORV_ERRPRINT("EBADARGS: NULL Pointer in Chparams struct\n");
        return TRLX_EBADARGS;
    }

    /* Channels may share their records: the channel array and each
     * channel's scaler, crop and slice records, each read once (into the
     * channel's copy, which stays as read). */
    JorvMdrv_ReadOnceStore<1U + (3U * JORV_M2M_SC_MAX_CH_PER_HANDLE), 0U> reads;
    JorvMdrv_ReadOnce ro;
    JorvMdrv_readOnceInit(&ro, &reads);
    if (TRLX_SOK != JorvMdrv_readOnceClaimArray(&ro, params->chParams, n, static_cast<UInt32>(sizeof(Jorv_M2mScChParams)))) {
        return notInSharedMemory(params);
    }
    /* The copies, taken in one pass; when too few are free, the channels
     * that have one are read and checked as far as they go. */
    const UInt32 taken = allocChParams(handleObj->chParams, n);
    Int32 status = TRLX_SOK;
    Bool stop = FALSE;
    /* The previous channel was taken and nothing has failed: the next may
     * repeat it. */
    Bool canRepeat = FALSE;
    /* The host records, read kReadBatch at a time into slots 1 on; slot 0
     * keeps the last record of the batch before. */
    HostRecWords hostRecs[kReadBatch + 1U];
    for (UInt32 b = 0U; (b < taken) && (FALSE == stop); b += kReadBatch) {
        const UInt32 cnt = ((taken - b) < kReadBatch) ? (taken - b) : kReadBatch;
        if (0U != b) {
            hostRecs[0] = hostRecs[kReadBatch];
        }
        /* One read of each host record, into the driver's copy; only the
         * copy is checked and used. The channel array is ro's already (one
         * span): its records are read straight, each once. */
        if (TRLX_SOK != Jorv_hostReadArray(&hostRecs[1], &params->chParams[b], cnt,
                                           static_cast<UInt32>(sizeof(Jorv_M2mScChParams)))) {
            status = notInSharedMemory(params);
            stop = TRUE;
            break;
        }
        for (UInt32 j = 0U; (j < cnt) && (FALSE == stop); j++) {
            /* The run that repeats the channel before in one go (slot 0
             * holds the record before the batch). */
            if (TRUE == canRepeat) {
                j = repeatRun(handleObj, hostRecs, b, j, cnt);
                if (cnt == j) {
                    break;
                }
            }
            const UInt32 i = b + j;
            JorvMdrv_ScChParams *rec = copyOf(handleObj->chParams[i]);
            JorvMdrv_ScChObj *obj = handleObj->chObjs[i];
            const JorvMdrv_ScChParams *prev = (0U != i) ? copyOf(handleObj->chParams[i - 1U]) : NULL;
            if (TRUE == takeChannel(hostRecs[j + 1U], rec, obj, &ro, &status)) {
                obj->repeatsPrev =
                    ((NULL != prev) && (TRUE == sameChParams(rec->chParams, prev->chParams))) ? TRUE : FALSE;
                canRepeat = (TRLX_SOK == status) ? TRUE : FALSE;
            } else {
                status = notInSharedMemory(params);
                stop = TRUE;
            }
        }
    }
    if ((FALSE == stop) && (taken < n)) {
        JORV_ERRPRINT("EALLOC: Allocation of Channel params failed\n");
        status = TRLX_EALLOC;
    }
    if (TRLX_SOK == status) {
        /* Per handle: every channel starts with channel 0's sizes and
         * repeats nothing. */
        const JorvMdrv_ScChObj *c0 = handleObj->chObjs[0];
        for (UInt32 ch = n; ch < handleObj->numChannels; ch++) {
            handleObj->chObjs[ch]->heldInFmt = c0->heldInFmt;
            handleObj->chObjs[ch]->heldOutFmt = c0->heldOutFmt;
            handleObj->chObjs[ch]->heldBypass = c0->heldBypass;
            handleObj->chObjs[ch]->repeatsPrev = FALSE;
        }
    } else {
        for (UInt32 i = 0U; i < taken; i++) {
            freeChParam(handleObj->chParams[i]);
            handleObj->chParams[i] = NULL;
        }
    }
    return status;
}

JorvMdrv_ScFrameCopies gJorvMdrvScFrameCopies;
