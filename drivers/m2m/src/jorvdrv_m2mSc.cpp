/*
 * Memory-to-memory scaler driver: the pools, the instance table and
 * initialisation; the parameter copies; opening the cores; descriptor and
 * overlay memory and the fixed descriptors; create with its undo and
 * delete; the scaling-factor fetch and the lazy-loading layout; the request
 * road (process frames, the per-request descriptor build, completion,
 * collection); the control operation. One file: these parts call each
 * other both ways.
 *
 * Host records are read once, through the host-memory door, and only the
 * copies are checked and used: the create record and its channel records
 * at create; a request's process list, frame lists, frames, run-time and
 * slice records when it arrives (held in frame copies until it is built),
 * so that nothing the host rewrites meanwhile reaches a table index or a
 * core. The host's records are written only to answer.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "core/jcore_vipRes.h"
#include "core/src/jcore_sec.h"
#include "core/src/jcore_swp.h"
#include "core/src/jcore_vip.h"
#include "drivers/m2m/src/jorvdrv_m2mSc.h"
#include "drivers/m2m/src/jorvdrv_m2mFrameCheck.h"
#include "drivers/m2m/src/jorvdrv_m2mScPriv.h"
#include "drivers/m2m/src/jorvdrv_m2mSlice.h"
#include "drvmgr/src/trlx_drvMgr.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/src/jorvhal_sc.h"

/* ====================================================================== */
/*
 * Memory-to-memory scaler: the pools, the instance table, initialisation,
 * the take and return helpers and the copy of the channel parameters.
 */

/* The cores' operation tables are stored by the stage before the
 * initialisation copies the rows. */
Scwb_initParams scwbInitParams[JORV_M2M_SC_INST_MAX] = {
    {0U, 0U, 0U, {JRM_RESOURCE_SEC0_PATH, JRM_RESOURCE_SC5_WB2_PATH, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID},
     NULL, NULL},
    {1U, 0U, 0U, {JRM_RESOURCE_BP0_PATH, JRM_RESOURCE_SC5_WB2_PATH, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID},
     NULL, NULL},
    {2U, 1U, 0U, {JRM_RESOURCE_BP1_PATH, JRM_RESOURCE_SC5_WB2_PATH, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID},
     NULL, NULL},
    {3U, 0U, 0U, {JRM_RESOURCE_SEC0_PATH, JRM_RESOURCE_SEC0_MUX, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID},
     NULL, NULL},
    {4U, 1U, 1U, {JRM_RESOURCE_SEC1_PATH, JRM_RESOURCE_SEC1_MUX, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID},
     NULL, NULL},
};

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

const TRLX_DrvOps JorvMdrv_ScDriverOps = {
    JORV_DRVID_M2M_SC, JorvMdrv_scCreate,    JorvMdrv_scDelete, JorvMdrv_scControl, NULL, NULL, JorvMdrv_scProcessFrms,
    JorvMdrv_scGetProcessedFrms,
};

namespace {

UInt32 gScRegistered;

const JorvHal_ScFactorConfig kNoScFactor = {JORV_SC_HST_MAX, JORV_SC_SET_MAX, JORV_SC_VST_MAX, 2U};

/* A step's failure is kept unless an earlier step failed: the host gets
 * the first failure's code (two failures summed would be another code). */
inline void keepFirst(Int32 *status, Int32 st)
{
    if ((TRLX_SOK == *status) && (TRLX_SOK != st)) {
        *status = st;
    }
}

} // namespace

/* ------------------------------------------------------------ lifecycle */

Int32 JorvMdrv_scInit(void)
{
    memset(JorvMdrvScDescSetPool, 0, sizeof(JorvMdrvScDescSetPool));
    memset(JorvMdrvScShadowMemPool, 0, sizeof(JorvMdrvScShadowMemPool));
    memset(JorvMdrvScNonShadowMemPool, 0, sizeof(JorvMdrvScNonShadowMemPool));
    memset(JorvMdrvScNonShadowConfigDescPool, 0, sizeof(JorvMdrvScNonShadowConfigDescPool));
    memset(JorvMdrvScCoeffDescs, 0, sizeof(JorvMdrvScCoeffDescs));
    memset(JorvMdrvScInstObjects, 0, sizeof(JorvMdrvScInstObjects));
    memset(JorvMdrvScHandleObjects, 0, sizeof(JorvMdrvScHandleObjects));
    memset(JorvMdrvScChannelObjs, 0, sizeof(JorvMdrvScChannelObjs));
    memset(JorvMdrvScScPadChObjs, 0, sizeof(JorvMdrvScScPadChObjs));
    memset(JorvMdrvScQueueObjPool, 0, sizeof(JorvMdrvScQueueObjPool));
    memset(JorvMdrvScDescPoolIsAllocated, 0, sizeof(JorvMdrvScDescPoolIsAllocated));
    memset(JorvMdrvScShadowMemPoolIsAllocated, 0, sizeof(JorvMdrvScShadowMemPoolIsAllocated));
    memset(JorvMdrvScChParamsIsAllocated, 0, sizeof(JorvMdrvScChParamsIsAllocated));
    memset(JorvMdrvScNonShadowMemIsAllocated, 0, sizeof(JorvMdrvScNonShadowMemIsAllocated));
    memset(JorvMdrvScNonShadowConfigDescIsAllocated, 0, sizeof(JorvMdrvScNonShadowConfigDescIsAllocated));
    memset(JorvMdrvScCoeffDescIsAllocated, 0, sizeof(JorvMdrvScCoeffDescIsAllocated));
    memset(JorvMdrvScQbjsAllocated, 0, sizeof(JorvMdrvScQbjsAllocated));
    JorvMdrv_frameCopyPoolInit(&gJorvMdrvScFrameCopies);

    Int32 status = TRLX_registerDriver(&JorvMdrv_ScDriverOps);
    if (TRLX_SOK != status) {
        SC_PRINT("FAIL: Driver Register Failed\n");
        return status;
    }
    gScRegistered = TRUE;

    for (UInt32 i = 0U; i < JORV_M2M_SC_INST_MAX; i++) {
        JorvMdrv_ScInstObj *inst = &JorvMdrvScInstObjects[i];
        const Scwb_initParams *row = &scwbInitParams[i];
        inst->instId = row->instId;
        inst->inCoreId = row->inCoreId;
        inst->outCoreId = row->outCoreId;
        memcpy(inst->resrcId, row->resrcId, sizeof(inst->resrcId));
        inst->inCoreOps = row->inCoreOps;
        inst->outCoreOps = row->outCoreOps;
        inst->openCnt = 0U;
        inst->enableLazyLoading = FALSE;
        inst->enableFilterSelect = FALSE;
        inst->curScFactor = kNoScFactor;
        inst->muxSrc = (0U == i)   ? JORVHAL_JORV_WB2_MUX_SRC_SEC1
                       : (1U == i) ? JORVHAL_JORV_WB2_MUX_SRC_BP0
                       : (2U == i) ? JORVHAL_JORV_WB2_MUX_SRC_BP1
                                   : JORVHAL_JORV_WB2_MUX_SRC_DISABLE;
        inst->muxSecSrc = (i >= 3U) ? JORVMDRV_SC_SEC_MUX_SRC_SEC : 0U;
        inst->instSemHandle = Semaphore_create(1, NULL);
        if (NULL == inst->instSemHandle) {
            /* Without its lock no instance can be opened: undo and fail. */
            SC_PRINT("EALLOC: Instance semaphore creation failed\n");
            (void)JorvMdrv_scDeInit();
            return TRLX_EALLOC;
        }
        inst->initDone = TRUE;
    }
    return TRLX_SOK;
}

Int32 JorvMdrv_scDeInit(void)
{
    /* Refused while a handle is open; a partly initialised driver (a lock
     * that could not be made) is taken down. */
    for (const JorvMdrv_ScInstObj &inst : JorvMdrvScInstObjects) {
        if ((TRUE == inst.initDone) && (0U != inst.openCnt)) {
            return TRLX_EFAIL;
        }
    }
    for (JorvMdrv_ScInstObj &inst : JorvMdrvScInstObjects) {
        inst.queueObjPoolPtr = NULL;
        inst.instId = JORV_M2M_SC_INST_MAX;
        if (NULL != inst.instSemHandle) {
            Semaphore_delete(&inst.instSemHandle);
            inst.instSemHandle = NULL;
        }
        inst.initDone = FALSE;
    }
    if (TRUE == gScRegistered) {
        Tarnos_MaskLock mask;
        (void)TRLX_unregisterDriver(&JorvMdrv_ScDriverOps);
        gScRegistered = FALSE;
    }
    return TRLX_SOK;
}

/* ------------------------------------------------------- object helpers */

JorvMdrv_ScInstObj *JorvMdrvScGetInstPtr(UInt32 instanceId)
{
    JORV_assert(instanceId < JORV_M2M_SC_INST_MAX);
    return &JorvMdrvScInstObjects[instanceId];
}

JorvMdrv_ScChObj *JorvMdrvGetCfgChObj(JorvMdrv_ScHandleObj *handleObj, UInt32 index)
{
    JORV_assert((NULL != handleObj));
    JORV_assert(!(index > handleObj->numChannels));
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

JorvMdrv_ScChObj *JorvMdrvScAllocChObj(JorvMdrv_ScChObj *pool, UInt32 *from)
{
    for (UInt32 i = *from; i < JORVMDRV_SC_MAX_CH_OBJS; i++) {
        if (FALSE == pool[i].isAllocated) {
            pool[i].isAllocated = TRUE;
            *from = i + 1U;
            /* Whatever a previous handle left: no slices until the
             * parameters say so. */
            pool[i].subFrameChPrms.subFrameMdEnable = FALSE;
            return &pool[i];
        }
    }
    return NULL;
}

void JorvMdrvScFreeChObj(JorvMdrv_ScChObj *chObj)
{
    JORV_assert((TRUE == chObj->isAllocated));
    chObj->isAllocated = FALSE;
}

void JorvMdrvScRelChObjs(JorvMdrv_ScHandleObj *handleObj)
{
    for (UInt32 i = 0U; i < handleObj->numChannels; i++) {
        if (NULL != handleObj->chObjs[i]) {
            JorvMdrvScFreeChObj(handleObj->chObjs[i]);
            handleObj->chObjs[i] = NULL;
        }
        if (NULL != handleObj->sPadChObjs[i]) {
            JorvMdrvScFreeChObj(handleObj->sPadChObjs[i]);
            handleObj->sPadChObjs[i] = NULL;
        }
    }
}

void JorvMdrvScFreeChParam(Jorv_M2mScChParams *chParams)
{
    for (UInt32 i = 0U; i < JORVMDRV_SC_MAX_CH_OBJS; i++) {
        if (&JorvMdrvScChParams[i].chParams == chParams) {
            JORV_assert((TRUE == JorvMdrvScChParamsIsAllocated[i]));
            JorvMdrvScChParamsIsAllocated[i] = FALSE;
            return;
        }
    }
}

void JorvMdrvScRelChParams(JorvMdrv_ScHandleObj *handleObj)
{
    for (UInt32 i = 0U; i < handleObj->numChannels; i++) {
        if (NULL != handleObj->chParams[i]) {
            JorvMdrvScFreeChParam(handleObj->chParams[i]);
            handleObj->chParams[i] = NULL;
        }
    }
}

namespace {

/* The first free copy at or after *from (moved past it), its contents as
 * they were: the caller fills it whole. */
JorvMdrv_ScChParams *allocChParams(UInt32 *from)
{
    for (UInt32 i = *from; i < JORVMDRV_SC_MAX_CH_OBJS; i++) {
        if (FALSE == JorvMdrvScChParamsIsAllocated[i]) {
            JorvMdrvScChParamsIsAllocated[i] = TRUE;
            *from = i + 1U;
            return &JorvMdrvScChParams[i];
        }
    }
    return NULL;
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

/* The bits in which words [FROM, TO) of x and y differ, four at a time. */
template <UInt32 FROM, UInt32 TO>
inline UInt32 wordsDiffer(const UInt32 *x, const UInt32 *y)
{
    constexpr UInt32 kFours = FROM + (((TO - FROM) / 4U) * 4U);
    UInt32 d = 0U;
    for (UInt32 k = FROM; k < kFours; k += 4U) {
        d |= (x[k] ^ y[k]) | (x[k + 1U] ^ y[k + 1U]) | (x[k + 2U] ^ y[k + 2U]) | (x[k + 3U] ^ y[k + 3U]);
    }
    for (UInt32 k = kFours; k < TO; k++) {
        d |= x[k] ^ y[k];
    }
    return d;
}

/* Two host channel records alike but for their formats' channel numbers:
 * the same parameters, the records they point to being the same records
 * (read once). */
Bool sameHostRec(const UInt32 *x, const UInt32 *y)
{
    return (0U == (wordsDiffer<kInNumWord + 1U, kOutNumWord>(x, y) | wordsDiffer<kOutNumWord + 1U, kRecWords>(x, y)))
               ? TRUE
               : FALSE;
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
Bool sameChParams(const JorvMdrv_ScChParams *a, const JorvMdrv_ScChParams *b)
{
    const Jorv_M2mScChParams &x = a->chParams;
    const Jorv_M2mScChParams &y = b->chParams;
    return ((TRUE == sameFormat(x.inFmt, y.inFmt)) && (TRUE == sameFormat(x.outFmt, y.outFmt)) &&
            (x.inMemType == y.inMemType) && (x.outMemType == y.outMemType) &&
            (0 == memcmp(&a->scCfg, &b->scCfg, sizeof(a->scCfg))) &&
            (0 == memcmp(&a->srcCropCfg, &b->srcCropCfg, sizeof(a->srcCropCfg))) &&
            (0 == memcmp(&a->subFrameParams, &b->subFrameParams, sizeof(a->subFrameParams))))
               ? TRUE
               : FALSE;
}

} // namespace

Int32 JorvMdrvScGetAndUpdtParams(JorvMdrv_ScHandleObj *handleObj, const Jorv_M2mScCreateParams *params)
{
    handleObj->mode = params->mode;
    handleObj->numChannels = params->numChannels;
    const UInt32 n = (JORV_M2M_SC_MODE_PER_HANDLE == params->mode) ? 1U : params->numChannels;
    if (NULL == params->chParams) {
        SC_PRINT("EBADARGS: NULL Pointer in Chparams struct\n");
        return TRLX_EBADARGS;
    }

    Int32 status = TRLX_SOK;
    JorvMdrv_ReadOnce ro;  /* channels may share their records */
    JorvMdrv_readOnceInit(&ro);
    for (UInt32 i = 0U; i < handleObj->numChannels; i++) {
        handleObj->chObjs[i]->repeatsPrev = FALSE;
    }
    const JorvMdrv_ScChParams *prev = NULL;
    UInt32 hostRecs[2][kRecWords]; /* this channel's host record, and the previous one's */
    UInt32 from = 0U;
    if (TRLX_SOK != JorvMdrv_readOnceClaimArray(&ro, params->chParams, n, static_cast<UInt32>(sizeof(Jorv_M2mScChParams)))) {
        SC_PRINT("EBADARGS: channel parameters 0x%08x are not in shared memory\n",
                 static_cast<unsigned>(Jorv_ptrToAddr(params->chParams)));
        return TRLX_EBADARGS;
    }
    for (UInt32 i = 0U; i < n; i++) {
        JorvMdrv_ScChParams *rec = allocChParams(&from);
        if (NULL == rec) {
            SC_PRINT("EALLOC: Allocation of Channel params failed\n");
            status = TRLX_EALLOC;
            continue;
        }
        handleObj->chParams[i] = &rec->chParams;
        /* One read of each host record, into the driver's copy; only the
         * copy is checked and used. The channel array is ro's already (one
         * span): its records are read straight, each once. */
        UInt32 *words = hostRecs[i & 1U];
        const Bool readOk =
            (TRLX_SOK == Jorv_hostRead(words, &params->chParams[i], static_cast<UInt32>(sizeof(Jorv_M2mScChParams))))
                ? TRUE
                : FALSE;
        if ((TRUE == readOk) && (TRLX_SOK == status) && (NULL != prev) &&
            (TRUE == sameHostRec(words, hostRecs[(i - 1U) & 1U]))) {
            /* The previous channel's record but for the numbers: its checked
             * copy, taken whole. */
            *rec = *prev;
            pointAtOwn(rec);
            rec->chParams.inFmt.channelNum = words[kInNumWord];
            rec->chParams.outFmt.channelNum = words[kOutNumWord];
            handleObj->chObjs[i]->subFrameChPrms = handleObj->chObjs[i - 1U]->subFrameChPrms;
            handleObj->chObjs[i]->repeatsPrev = TRUE;
            prev = rec;
            continue;
        }
        Jorv_M2mScChParams host;
        memcpy(&host, words, sizeof(host));
        if ((FALSE == readOk) || (FALSE == readChParams(&host, rec, &ro))) {
            SC_PRINT("EBADARGS: channel parameters 0x%08x are not in shared memory\n",
                     static_cast<unsigned>(Jorv_ptrToAddr(params->chParams)));
            status = TRLX_EBADARGS;
            break;
        }
        rec->chParams.inFmt = host.inFmt;
        rec->chParams.outFmt = host.outFmt;
        JorvMdrv_SubFrameChInst *sf = &handleObj->chObjs[i]->subFrameChPrms;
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
            SC_PRINT("EBADARGS: NoOfSubFrames not integer, adjust subFrameSize \n");
            status = TRLX_EBADARGS;
        } else {
            sf->noOfSlcs = static_cast<UInt16>(sf->srcFrmH / sf->slcSz);
        }
        if (TRUE == sf->subFrameMdEnable) {
            /* The slice computations divide by these. */
            if ((sf->tarFrmH <= 1U) || (0U == sf->srcFrmH)) {
                SC_PRINT("EBADARGS: a sliced channel needs more than one target line and a source\n");
                status = TRLX_EBADARGS;
            }
            /* One slice is the whole frame: run unsliced. */
            if (1U == sf->noOfSlcs) {
                sf->subFrameMdEnable = FALSE;
            }
        }
        rec->chParams.inMemType = host.inMemType;
        rec->chParams.outMemType = host.outMemType;
        handleObj->chObjs[i]->repeatsPrev = ((NULL != prev) && (TRUE == sameChParams(rec, prev))) ? TRUE : FALSE;
        prev = rec;
    }
    if (TRLX_SOK == status) {
        /* Every channel starts with the sizes it is configured with. */
        for (UInt32 ch = 0U; ch < handleObj->numChannels; ch++) {
            const Jorv_M2mScChParams *c = handleObj->chParams[(1U == n) ? 0U : ch];
            handleObj->chObjs[ch]->heldInFmt = c->inFmt;
            handleObj->chObjs[ch]->heldOutFmt = c->outFmt;
        }
    }
    if (TRLX_SOK != status) {
        for (UInt32 i = 0U; i < n; i++) {
            if (NULL != handleObj->chParams[i]) {
                JorvMdrvScFreeChParam(handleObj->chParams[i]);
                handleObj->chParams[i] = NULL;
            }
        }
    }
    return status;
}

/* ====================================================================== */
/*
 * Memory-to-memory scaler: opening the cores, descriptor and overlay memory,
 * the fixed descriptors, create with its undo, delete, the scaling-factor
 * fetch and the lazy-loading layout.
 */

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
    Bool ok = TRUE;
    UInt32 nums[JORV_M2M_SC_MAX_CH_PER_HANDLE];
    const Jcore_DescMem *mems[JORV_M2M_SC_MAX_CH_PER_HANDLE];
    const JorvMdrv_ScChObj *from = h->chObjs[first - 1U];
    Jcore_RepeatCh r = {first - 1U, first, end - first, nums, 0U, NULL, mems};
    /* Core 1 (the input's) first, then core 0. */
    for (UInt32 c = 2U; (c > 0U) && (TRUE == ok); c--) {
        const UInt32 core = c - 1U;
        for (UInt32 j = 0U; j < r.numCh; j++) {
            if (TRUE == sets) {
                mems[j] = h->chObjs[first + j]->coreDescMem[core];
            } else {
                const Jorv_M2mScChParams *p = h->chParams[first + j];
                nums[j] = (1U == core) ? p->inFmt.channelNum : p->outFmt.channelNum;
            }
        }
        if (TRUE == sets) {
            r.numSets = 2U;
            r.fromMem = from->coreDescMem[core];
        }
        const Jcore_Ops *ops = (1U == core) ? in : out;
        ok = (TRLX_SOK == ops->control((1U == core) ? h->inCoreHandle : h->outCoreHandle, JCORE_CMD_REPEAT_CH, &r))
                 ? TRUE
                 : FALSE;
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
            keepFirst(&status, out->setFormat(handleObj->outCoreHandle, ch, &outFmt));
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
    Jcore_DescInfo inInfo = {};
    Jcore_DescInfo outInfo = {};
    for (UInt32 i = 0U; i < n; i++) {
        JorvMdrv_ScChObj *o = handleObj->chObjs[i];
        /* A repeated channel's needs are the previous channel's. */
        if (TRUE != o->repeatsPrev) {
            inInfo = {};
            outInfo = {};
            Int32 status = handleObj->inCoreOps->getDescInfo(handleObj->inCoreHandle, i, 0U, &inInfo);
            if (TRLX_SOK != status) {
                return status;
            }
            status = handleObj->outCoreOps->getDescInfo(handleObj->outCoreHandle, i, 0U, &outInfo);
            if (TRLX_SOK != status) {
                return status;
            }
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
    /* cfg may be obj: its counts are read before any pointer is laid. */
    const Bool perCh = (JORV_M2M_SC_MODE_PER_CHANNEL == mode) ? TRUE : FALSE;
    const UInt32 numCoeff = cfg->numCoeffDesc;
    const UInt32 cfgBytes = 16U * cfg->numConfigDesc;
    const UInt32 numOut = cfg->numOutDataDesc;
    const UInt32 numIn = cfg->numInDataDesc;
    const UInt32 sochBytes = 16U * cfg->numSochDesc;
    const UInt32 rldBytes = 16U * cfg->numRldDesc;
    if (TRUE == perCh) {
        obj->totalCoeffDescMem = 16U * numCoeff;
    }
    UInt8 *p = obj->descSetPtr;
    for (UInt32 s = 0U; s < 2U; s++) {
        if (TRUE == perCh) {
            for (UInt32 k = 0U; k < numCoeff; k++) {
                obj->coeffDescPtr[s][k] = p;
                p += 16U;
            }
            obj->configDescPtr[s] = p;
        }
        UInt8 *first = p;
        if (TRUE == perCh) {
            p += cfgBytes;
        }
        for (UInt32 k = 0U; k < numOut; k++) {
            obj->coreDescMem[0][s].outDataDesc[k] = p;
            p += 32U;
        }
        for (UInt32 k = 0U; k < numIn; k++) {
            obj->coreDescMem[1][s].inDataDesc[k] = p;
            p += 32U;
        }
        obj->firstDescPtr[s] = first;
        obj->sochCtrlDesc[s] = p;
        p += sochBytes;
        obj->rldDescPtr[s] = p;
        p += rldBytes;
        if (TRUE == setListSize) {
            obj->descListSize = static_cast<UInt32>(p - first);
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
    UInt32 from = 0U;
    UInt8 *first = takeBlock(JorvMdrvScNonShadowConfigDescPool, JorvMdrvScNonShadowConfigDescIsAllocated, &from);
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

    from = 0U;
    UInt8 *ns = takeBlock(JorvMdrvScNonShadowMemPool, JorvMdrvScNonShadowMemIsAllocated, &from);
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
    from = 0U;
    for (UInt32 i = 0U; (i < n) && (TRUE == ok); i++) {
        UInt8 *blk = takeBlock(JorvMdrvScDescSetPool, JorvMdrvScDescPoolIsAllocated, &from);
        if (NULL == blk) {
            ok = FALSE;
            break;
        }
        handleObj->chObjs[i]->descSetPtr = blk;
        handleObj->sPadChObjs[i]->descSetPtr = blk + JORVMDRV_SC_SPAD_DESC_OFFSET;
    }
    from = 0U;
    for (UInt32 i = 0U; (i < n) && (TRUE == ok); i++) {
        UInt8 *blk = takeBlock(JorvMdrvScShadowMemPool, JorvMdrvScShadowMemPoolIsAllocated, &from);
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
            JorvHal_vpdmaCreateSOCHCtrlDescs(handleObj->chObjs[i]->sochCtrlDesc[s], cfg->sochChNum, cfg->numSochDesc);
            JorvHal_vpdmaCreateSOCHCtrlDescs(handleObj->sPadChObjs[i]->sochCtrlDesc[s], cfg->sochChNum,
                                             cfg->numSochDesc);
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

/* U9 (with U8): the instance's request records (its group) and their row. */
void relFreeQ(JorvMdrv_ScInstObj *inst)
{
    JorvMdrv_reqGroupInit(&inst->reqGroup);
    for (UInt32 r = 0U; r < JORVMDRV_SC_NUM_QOBJ_POOLS; r++) {
        if (JorvMdrvScQueueObjPool[r] == inst->queueObjPoolPtr) {
            JorvMdrvScQbjsAllocated[r] = FALSE;
        }
    }
    inst->queueObjPoolPtr = NULL;
}

/* U10: the handle's part of the request layer and its control semaphore. */
void relHandleQueues(JorvMdrv_ScHandleObj *h)
{
    if (NULL != h->controlSemHandle) {
        Semaphore_delete(&h->controlSemHandle);
        h->controlSemHandle = NULL;
    }
    JorvMdrv_reqClose(&h->reqs);
}

/* The instance's data path: the write-back 2 mux (instances 0 to 2) or the
 * secondary mux of its secondary path (3, 4). */
void selectPath(const JorvMdrv_ScInstObj *inst)
{
    if (inst->instId <= 2U) {
        (void)JorvHal_jorvWb2MuxSrcSelect(static_cast<JorvHal_JorvWb2MuxSrc>(inst->muxSrc));
        return;
    }
    const JorvHal_JorvSecMuxSrc src =
        (JORVMDRV_SC_SEC_MUX_SRC_SEC == inst->muxSecSrc) ? JORVHAL_JORV_SEC_MUX_SRC_SEC : JORVHAL_JORV_SEC_MUX_SRC_DEFAULT;
    (void)JorvHal_jorvSecMuxSrcSelect((3U == inst->instId) ? 0U : 1U, src);
}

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
    selectPath(inst);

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
    JorvMdrv_reqGroupInit(&inst->reqGroup);
    for (UInt32 k = 0U; k < JORVMDRV_SC_QOBJS_PER_POOL; k++) {
        JorvMdrv_ScQueueObj *q = &inst->queueObjPoolPtr[k];
        q->frames = JORVMDRV_NO_FRAME_COPY;
        JorvMdrv_reqGroupAdd(&inst->reqGroup, &q->req, q);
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
        (void)JorvHal_jorvWb2MuxSrcSelect(JORVHAL_JORV_WB2_MUX_SRC_DISABLE);
    }
    relFreeQ(inst);
}

void writeCreateStatus(Ptr createStatusArgs, Int32 status)
{
    if (NULL == createStatusArgs) {
        return;
    }
    const Jorv_M2mScCreateStatus st = {status, JORV_M2M_SC_MAX_HANDLES, JORV_M2M_SC_MAX_CH_PER_HANDLE,
                                       JORV_M2M_SC_MAX_SAME_CH_PER_REQ, JORV_M2M_SC_MAX_REQ_IN_QUEUE};
    /* A record cut short by the end of the host's memory gets its first
     * word only (the proxy has checked that much). */
    if (TRLX_SOK != JorvMdrv_writeArgsRec(createStatusArgs, st)) {
        (void)JorvMdrv_writeArgs(createStatusArgs, &status, static_cast<UInt32>(sizeof(status)));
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
    } else if (TRLX_SOK != JorvMdrv_readArgsRec(&args, createArgs)) {
        SC_PRINT("EBADARGS: create record 0x%08x is not in shared memory\n",
                 static_cast<unsigned>(Jorv_ptrToAddr(createArgs)));
        status = TRLX_EBADARGS;
    } else if ((JORV_DRVID_M2M_SC != drvId) || (instanceId >= JORV_M2M_SC_INST_MAX)) {
        SC_PRINT("EINVALID_PARAMS: Invalid Driver Name\n");
        status = TRLX_EINVALID_PARAMS;
    } else {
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
        UInt32 from = 0U;
        for (UInt32 ch = 0U; (ch < args.numChannels) && (TRLX_SOK == status); ch++) {
            h->chObjs[ch] = JorvMdrvScAllocChObj(JorvMdrvScChannelObjs, &from);
            status = (NULL == h->chObjs[ch]) ? TRLX_EALLOC : TRLX_SOK;
        }
        from = 0U;
        for (UInt32 ch = 0U; (ch < args.numChannels) && (TRLX_SOK == status); ch++) {
            h->sPadChObjs[ch] = JorvMdrvScAllocChObj(JorvMdrvScScPadChObjs, &from);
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
            if (TRUE == o->repeatsPrev) {
                const UInt32 end = runEnd(h, ch, h->numChannels);
                if (TRUE == repeatRun(h, ch, end, TRUE)) {
                    ch = end - 1U;
                    continue;
                }
            }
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
        JorvMdrv_reqOpen(&h->reqs, &gJorvMdrvScReqOps, h, &inst->mlmHandle, &inst->reqGroup, 2U, NULL);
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
    if (0U != JorvMdrv_reqOutstanding(&h->reqs)) {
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
    const UInt32 fetched = (TRUE == fetch) ? cfgChannels(handleObj) : 0U;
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
            keepFirst(&status, JorvMdrvScGetScFactorConfig(handleObj, static_cast<Int32>(ch), -1));
        }
        if (ch < laid) {
            layLazyChannel(handleObj, ch);
        }
    }
    if (TRLX_SOK != status) {
        SC_PRINT("EFAIL: Getting the Scaling Factor Config Failed\n");
    }
    return status;
}

/* ====================================================================== */
/*
 * Memory-to-memory scaler: the request road. Process frames reads the
 * host's request once (process list, frame lists, each position's frames,
 * run-time and slice records) into a request record and frame copies and
 * checks the copies; the request layer (jorvdrv_m2mReq) builds it in a
 * free descriptor set through the scaler's steps and submits it, or queues
 * it; the list manager's callback completes it and the layer builds the
 * waiting ones from their copies; get processed frames collects finished
 * requests through the layer. The host's records are written only to
 * answer: the lists a request took, a sliced frame's progress once its
 * request is submitted, the lists at collection. A coefficient load is a
 * request of the driver's own on the same layer, in its place in the list.
 */

JorvMdrv_ScFrameCopies gJorvMdrvScFrameCopies;

namespace {

/* The host's run-time record and its four members, read once into *c.
 * NULL: none (*present FALSE); FALSE for a record or member not whole in
 * host memory. */
Bool copyRt(const void *hostRt, JorvMdrv_ScRtCopy *c, UInt32 *present, JorvMdrv_ReadOnce *ro)
{
    *present = FALSE;
    if (NULL == hostRt) {
        return TRUE;
    }
    if (TRLX_SOK != JorvMdrv_readOnce(ro, &c->rt, hostRt, static_cast<UInt32>(sizeof(c->rt)))) {
        return FALSE;
    }
    const Jorv_M2mScRtParams h = c->rt;
    if ((FALSE == JorvMdrv_readOptRec(h.inFrmPrms, &c->in, &c->rt.inFrmPrms, ro)) ||
        (FALSE == JorvMdrv_readOptRec(h.outFrmPrms, &c->out, &c->rt.outFrmPrms, ro)) ||
        (FALSE == JorvMdrv_readOptRec(h.srcCropCfg, &c->crop, &c->rt.srcCropCfg, ro)) ||
        (FALSE == JorvMdrv_readOptRec(h.scCfg, &c->sc, &c->rt.scCfg, ro))) {
        return FALSE;
    }
    *present = TRUE;
    return TRUE;
}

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

inline JorvMdrv_ScFrameCopy &frameCopy(UInt16 k) { return gJorvMdrvScFrameCopies.copy[k]; }
inline UInt16 nextCopy(UInt16 k) { return gJorvMdrvScFrameCopies.link[k]; }

/* The frames, then each position's run-time and slice records, in that
 * order of checks. */
Int32 copyFrames(const JorvMdrv_ScHandleObj *h, JorvMdrv_ScQueueObj *q)
{
    const UInt32 n = q->inList.numFrames;
    UInt16 k = q->frames;
    for (UInt32 i = 0U; i < n; i++, k = nextCopy(k)) {
        JorvMdrv_ScFrameCopy &c = frameCopy(k);
        if ((TRLX_SOK != Jorv_hostReadFrame(&c.in, q->inList.frames[i])) ||
            (TRLX_SOK != Jorv_hostReadFrame(&c.out, q->outList.frames[i]))) {
            SC_PRINT("EBADARGS: frame %u not in shared memory\n", static_cast<unsigned>(i));
            return TRLX_EBADARGS;
        }
        /* The tables of the build are indexed by these numbers. */
        const UInt32 ci = c.in.channelNum;
        const UInt32 co = c.out.channelNum;
        if ((ci >= h->numChannels) || (co != ci)) {
            SC_PRINT("EINVALID_PARAMS: frame %u names channel %u / %u of %u\n", static_cast<unsigned>(i),
                     static_cast<unsigned>(ci), static_cast<unsigned>(co), static_cast<unsigned>(h->numChannels));
            return TRLX_EINVALID_PARAMS;
        }
    }
    /* A channel's first position runs on its own object, which slices when
     * the channel does; a repeated one runs whole on a scratch-pad object. */
    UInt32 seen[(JORV_M2M_SC_MAX_CH_PER_HANDLE + 31U) / 32U] = {};
    JorvMdrv_ReadOnce ro;  /* frames may share their records */
    JorvMdrv_readOnceInit(&ro);
    k = q->frames;
    for (UInt32 i = 0U; i < n; i++, k = nextCopy(k)) {
        JorvMdrv_ScFrameCopy &c = frameCopy(k);
        const UInt32 ch = c.in.channelNum;
        const Bool first = (0U == (seen[ch / 32U] & (1U << (ch % 32U)))) ? TRUE : FALSE;
        seen[ch / 32U] |= (1U << (ch % 32U));
        const void *hostRt = (JORV_M2M_SC_MODE_PER_HANDLE == h->mode) ? ((0U == i) ? q->inList.perListCfg : NULL)
                                                                       : c.in.perFrameCfg;
        if (FALSE == copyRt(hostRt, &c.rt, &c.rtPresent, &ro)) {
            SC_PRINT("EBADARGS: run-time parameters of frame %u are not in shared memory\n", static_cast<unsigned>(i));
            return TRLX_EBADARGS;
        }
        c.sliced = ((TRUE == first) && (TRUE == h->chObjs[ch]->subFrameChPrms.subFrameMdEnable)) ? TRUE : FALSE;
        c.answerNum = 0U;
        c.answerLines = 0U;
        if (TRUE == c.sliced) {
            if ((TRLX_SOK != JorvMdrv_readOnce(&ro, &c.inSub, c.in.subFrameInfo, sizeof(c.inSub))) ||
                (FALSE == Jorv_hostPtrIsValid(c.out.subFrameInfo, sizeof(TRLX_SubFrameInfo)))) {
                SC_PRINT("EBADARGS: a sliced frame needs slice records in shared memory\n");
                return TRLX_EBADARGS;
            }
        }
    }
    return TRLX_SOK;
}

} // namespace

Int32 JorvMdrvScCopyFrames(JorvMdrv_ScHandleObj *handleObj, JorvMdrv_ScQueueObj *queueObj)
{
    queueObj->frames = JorvMdrv_frameCopyTake(&gJorvMdrvScFrameCopies, queueObj->inList.numFrames);
    if (JORVMDRV_NO_FRAME_COPY == queueObj->frames) {
        SC_PRINT("EAGAIN: the frames of waiting requests fill the driver's copies\n");
        return TRLX_EAGAIN;
    }
    const Int32 status = copyFrames(handleObj, queueObj);
    if (TRLX_SOK != status) {
        JorvMdrv_frameCopyGive(&gJorvMdrvScFrameCopies, &queueObj->frames);
    }
    return status;
}

namespace {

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

/* dry: the checks only, so that whatever the build itself refuses is
 * refused before a core takes a position's run-time parameters; the
 * formats the cores would hold are followed in heldInFmt / heldOutFmt
 * (put back with the slice state by undoBuild). */
Int32 buildDescList(JorvMdrv_ScHandleObj *handleObj, JorvMdrv_ScQueueObj *queueObj, Bool dry)
{
    JORV_assert((NULL != handleObj));
    JorvMdrv_ScInstObj *instObj = handleObj->parent;
    JORV_assert((NULL != instObj));
    const Jcore_Ops *in = handleObj->inCoreOps;
    const Jcore_Ops *out = handleObj->outCoreOps;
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
    /* The frames as they were checked when the request came; the slices
     * move the band in these copies only. */
    const JorvMdrv_ScRtCopy &listRt = frameCopy(queueObj->frames).rt;
    const UInt32 listRtPresent = frameCopy(queueObj->frames).rtPresent;
    TRLX_Frame inFrm = frameCopy(queueObj->frames).in;
    TRLX_Frame outFrm;
    if (inFrm.channelNum >= handleObj->numChannels) {
        return TRLX_EINVALID_PARAMS;
    }
    if (TRUE != dry) {
        (void)in->setFsEvent(handleObj->inCoreHandle, inFrm.channelNum, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE,
                             &handleObj->chObjs[inFrm.channelNum]->coreDescMem[1][s]);
    }

    Ptr pendingRld = handleObj->rldDescPtr[s];
    Bool decisionOpen = TRUE;
    UInt16 k = queueObj->frames;
    for (UInt32 i = 0U; i < n; i++, k = nextCopy(k)) {
        JorvMdrv_ScFrameCopy &fc = frameCopy(k);
        inFrm = fc.in;
        outFrm = fc.out;
        const UInt32 ci = inFrm.channelNum;
        const UInt32 co = outFrm.channelNum;
        if ((ci >= handleObj->numChannels) || (co != ci)) {
            SC_PRINT("EINVALID_PARAMS: frame %u names channel %u / %u\n", static_cast<unsigned>(i),
                     static_cast<unsigned>(ci), static_cast<unsigned>(co));
            return TRLX_EINVALID_PARAMS;
        }
        const Jorv_M2mScChParams *prms =
            handleObj->chParams[(JORV_M2M_SC_MODE_PER_CHANNEL == handleObj->mode) ? co : 0U];
        JorvMdrv_ScChObj *obj;
        Bool scratch = FALSE;
        if (0U == handleObj->chCnt[ci][s]) {
            handleObj->chCnt[ci][s] = 1U;
            obj = handleObj->chObjs[ci];
            /* The formats its cores hold, put back if the build fails. */
            obj->heldBefore[0] = obj->heldInFmt;
            obj->heldBefore[1] = obj->heldOutFmt;
        } else {
            UInt32 j = 0U;
            while ((j < handleObj->numChannels) && (0U != handleObj->sPadChisAllocated[j][s])) {
                j++;
            }
            JORV_assert(j < handleObj->numChannels);
            handleObj->sPadChisAllocated[j][s] = 1U;
            obj = handleObj->sPadChObjs[j];
            scratch = TRUE;
        }
        JORV_assert((NULL != obj));
        /* Put back if the build fails (marked in chCnt/sPadChisAllocated). */
        obj->slcBefore = obj->subFrameChPrms;
        JorvMdrv_ScChObj *cfg = JorvMdrvGetCfgChObj(handleObj, co);
        JORV_assert((NULL != cfg));

        JorvMdrv_ScRtCopy rtc;
        const Bool perHandle = (JORV_M2M_SC_MODE_PER_HANDLE == handleObj->mode) ? TRUE : FALSE;
        rtView((TRUE == perHandle) ? listRt : fc.rt, &rtc);
        Bool rtPresent = (TRUE == ((TRUE == perHandle) ? listRtPresent : fc.rtPresent)) ? TRUE : FALSE;

        /* Slices: the band's addresses go into the frame copies and its
         * geometry into the run-time records, a local set when the request
         * has none. */
        JorvMdrv_SubFrameChInst *slc = &obj->subFrameChPrms;
        if (TRUE == slc->subFrameMdEnable) {
            if (TRUE != fc.sliced) {
                SC_PRINT("EBADARGS: a sliced frame needs slice records in shared memory\n");
                return TRLX_EBADARGS;
            }
            if ((TRUE == rtPresent) && ((NULL == rtc.rt.inFrmPrms) || (NULL == rtc.rt.outFrmPrms) ||
                                        (NULL == rtc.rt.srcCropCfg) || (NULL == rtc.rt.scCfg))) {
                SC_PRINT("EBADARGS: a slice needs all four run-time records\n");
                return TRLX_EBADARGS;
            }
            slc->subFrameNum = static_cast<UInt16>(fc.inSub.subFrameNum);
            slc->slcLnsAvailable = static_cast<UInt16>(fc.inSub.numInLines);
            if (0U == slc->subFrameNum) {
                jorvMdrvScSubFrameInitInfo(slc);
                slc->numOutLines = 0U;
            }
            jorvMdrvScSubFrameCalcInfo(slc);
            /* A band starts inside its frame: the host's frames lie whole in
             * host memory for the channel's formats, not only the band. */
            const Jorv_M2mScChParams *chp = handleObj->chParams[ci];
            if ((NULL == chp) || (FALSE == JorvMdrv_frameAddrsOk(&inFrm, chp->inFmt)) ||
                (FALSE == JorvMdrv_frameAddrsOk(&outFrm, chp->outFmt))) {
                SC_PRINT("EBADARGS: frame %u: buffers not aligned or not in shared memory\n", static_cast<unsigned>(i));
                return TRLX_EBADARGS;
            }
            if (FALSE == rtPresent) {
                memset(&rtc, 0, sizeof(rtc));
                rtc.rt.inFrmPrms = &rtc.in;
                rtc.rt.outFrmPrms = &rtc.out;
                rtc.rt.srcCropCfg = &rtc.crop;
                rtc.rt.scCfg = &rtc.sc;
                rtPresent = TRUE;
            }
            jorvMdrvScSubFrameUpdtBufAddrAndRtPrms(slc, &inFrm, &outFrm, &rtc.rt, prms->inMemType, prms->outMemType);
        }

        /* The buffers as the cores program them (a slice's band, the
         * run-time sizes given now or the ones the channel holds), each
         * plane whole in host memory: the hardware reads or writes all of
         * it. */
        JorvMdrv_ScChObj *own = handleObj->chObjs[ci];
        const TRLX_Format inFmt = JorvMdrv_formatWithRt(own->heldInFmt, (TRUE == rtPresent) ? rtc.rt.inFrmPrms : NULL);
        const TRLX_Format outFmt = JorvMdrv_formatWithRt(own->heldOutFmt, (TRUE == rtPresent) ? rtc.rt.outFrmPrms : NULL);
        if ((FALSE == JorvMdrv_frameAddrsOk(&inFrm, inFmt)) || (FALSE == JorvMdrv_frameAddrsOk(&outFrm, outFmt))) {
            SC_PRINT("EBADARGS: frame %u: buffers not aligned or not in shared memory\n", static_cast<unsigned>(i));
            return TRLX_EBADARGS;
        }

        Jcore_Property prop = {};
        JORV_assert((NULL != out->getProperty));
        Int32 status = out->getProperty(handleObj->outCoreHandle, &prop);
        if (TRUE == scratch) {
            relayoutScratch(obj, cfg, handleObj->mode, s);
            JORV_assert((NULL != out->programDesc) && (NULL != in->programDesc));
            status = out->programDesc(handleObj->outCoreHandle, ci, 0U, &obj->coreDescMem[0][s]);
            keepFirst(&status, in->programDesc(handleObj->inCoreHandle, ci, 0U, &obj->coreDescMem[1][s]));
            if (JORV_M2M_SC_MODE_PER_CHANNEL == handleObj->mode) {
                JorvHal_vpdmaCreateConfigDesc(obj->configDescPtr[s], JORVHAL_VPDMA_CONFIG_DEST_MMR,
                                              JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                              cfg->shadowMemSize[0] + cfg->shadowMemSize[1],
                                              cfg->coreDescMem[0][s].shadowOvlyMem, NULL, 0U);
            }
        }
        Jcore_SecRtParams inRt = {};
        const Jcore_SecRtParams *inRtPtr = NULL;
        if ((TRUE == rtPresent) && (NULL != rtc.rt.inFrmPrms)) {
            inRt.inFrmPrms = rtc.rt.inFrmPrms;
            inRtPtr = &inRt;
        }
        JORV_assert((NULL != in->updateDesc) && (NULL != out->updateDesc));
        if (0 == status) {
            status = in->updateDesc(handleObj->inCoreHandle, &obj->coreDescMem[1][s], &inFrm, 0U);
            keepFirst(&status, out->updateDesc(handleObj->outCoreHandle, &obj->coreDescMem[0][s], &outFrm, 0U));
        }
        /* Dirty marks per channel object: every channel's memory of both
         * sets follows the run-time changes it was given. */
        JorvMdrv_ScChObj *stateObj = (TRUE == scratch) ? handleObj->chObjs[ci] : obj;
        if ((0 == status) && (TRUE == dry)) {
            /* As the cores would take them. */
            if ((TRUE == rtPresent) && (NULL != inRtPtr)) {
                own->heldInFmt = inFmt;
            }
            if ((TRUE == rtPresent) && (NULL != rtc.rt.outFrmPrms)) {
                own->heldOutFmt = outFmt;
            }
        } else if ((0 == status) && ((TRUE == rtPresent) || (DMEM_DESC_STATE_DIRTY == stateObj->descState[s]))) {
            JORV_assert((NULL != in->updateRtMem) && (NULL != out->updateRtMem));
            const Int32 inSt = in->updateRtMem(handleObj->inCoreHandle, &obj->coreDescMem[1][s], ci, inRtPtr, 0U);
            if ((TRLX_SOK == inSt) && (NULL != inRtPtr)) {
                own->heldInFmt = inFmt;
            }
            keepFirst(&status, inSt);
            Int32 outSt = TRLX_SOK;
            if (JCORE_TYPE_VIP == prop.name) {
                Jcore_VipRtParams vrt = {};
                if (TRUE == rtPresent) {
                    vrt = {rtc.rt.inFrmPrms, rtc.rt.outFrmPrms, rtc.rt.srcCropCfg, rtc.rt.scCfg, FALSE};
                }
                outSt = out->updateRtMem(handleObj->outCoreHandle, &obj->coreDescMem[0][s], co,
                                         (TRUE == rtPresent) ? &vrt : NULL, 0U);
            } else if (JCORE_TYPE_SC_WB2 == prop.name) {
                Jcore_SwpRtParams srt = {};
                if (TRUE == rtPresent) {
                    srt = {rtc.rt.inFrmPrms, rtc.rt.outFrmPrms, rtc.rt.srcCropCfg, rtc.rt.scCfg};
                }
                outSt = out->updateRtMem(handleObj->outCoreHandle, &obj->coreDescMem[0][s], co,
                                         (TRUE == rtPresent) ? &srt : NULL, 0U);
            }
            /* What the cores took is what later requests are checked for. */
            if ((TRLX_SOK == outSt) && (TRUE == rtPresent) && (NULL != rtc.rt.outFrmPrms)) {
                own->heldOutFmt = outFmt;
            }
            keepFirst(&status, outSt);
            if (TRUE == instObj->enableLazyLoading) {
                const Int32 chForFetch = (JORV_M2M_SC_MODE_PER_CHANNEL == handleObj->mode) ? static_cast<Int32>(co) : 0;
                const Int32 st = JorvMdrvScGetScFactorConfig(handleObj, chForFetch, static_cast<Int32>(s));
                if (0 != st) {
                    SC_PRINT("EFAIL: Getting the Scaling Factor Config Failed\n");
                }
                keepFirst(&status, st);
            }
            if (TRUE == rtPresent) {
                stateObj->descState[0] = DMEM_DESC_STATE_DIRTY;
                stateObj->descState[1] = DMEM_DESC_STATE_DIRTY;
            }
            stateObj->descState[s] = DMEM_DESC_STATE_CLEAN;
        }
        if (0 != status) {
            return status;
        }

        /* Coefficient slots: in per-handle mode the handle's, once a request
         * (one configuration for every position); in per-channel mode each
         * block's own, where its list holds them (lazy loading laid it out
         * so), a repeated channel's block too: an earlier block of another
         * channel may have loaded other sets. */
        if (TRUE == dry) {
            /* no coefficient decision */
        } else if (TRUE == perHandle) {
            if (TRUE == decisionOpen) {
                decideCoeffSlots(instObj, cfg, cfg->coeffDescPtr[s][0], cfg->coeffDescPtr[s][1]);
                decisionOpen = FALSE;
            }
        } else if (obj->firstDescPtr[s] == obj->coeffDescPtr[s][0]) {
            decideCoeffSlots(instObj, cfg, obj->coeffDescPtr[s][0], obj->coeffDescPtr[s][1]);
        }

        if (TRUE == slc->subFrameMdEnable) {
            /* The host learns the slice's progress once the request is taken. */
            slc->numOutLines += slc->tarH;
            fc.answerNum = slc->subFrameNum;
            fc.answerLines = slc->numOutLines;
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

/* A build that fails leaves every position's slice computations as they
 * were (the running-average accumulator, the band), so that the slices
 * can be sent again: each channel object the build of set s took. And the
 * sets the scaler is remembered to hold: the refused list loads nothing.
 * After the checks (heldToo) also the formats they followed; after a build
 * those stay what the cores took. */
void undoBuild(JorvMdrv_ScHandleObj *h, UInt32 s, const JorvHal_ScFactorConfig &heldSets, Bool heldToo = FALSE)
{
    h->parent->curScFactor = heldSets;
    for (UInt32 c = 0U; c < h->numChannels; c++) {
        if (0U != h->chCnt[c][s]) {
            h->chObjs[c]->subFrameChPrms = h->chObjs[c]->slcBefore;
            if (TRUE == heldToo) {
                h->chObjs[c]->heldInFmt = h->chObjs[c]->heldBefore[0];
                h->chObjs[c]->heldOutFmt = h->chObjs[c]->heldBefore[1];
            }
        }
        if (0U != h->sPadChisAllocated[c][s]) {
            h->sPadChObjs[c]->subFrameChPrms = h->sPadChObjs[c]->slcBefore;
        }
    }
}

} // namespace

/* Builds the request's descriptors in its set and fills req.mlm: the
 * checks first, then the build (the cores take the run-time parameters
 * only once everything the driver checks has passed). */
Int32 JorvMdrvScUpdtDescList(JorvMdrv_ScHandleObj *handleObj, JorvMdrv_ScQueueObj *queueObj)
{
    queueObj->heldSets = handleObj->parent->curScFactor;
    Int32 status = buildDescList(handleObj, queueObj, TRUE);
    undoBuild(handleObj, queueObj->req.set, queueObj->heldSets, TRUE);
    if (TRLX_SOK == status) {
        status = buildDescList(handleObj, queueObj, FALSE);
        if (TRLX_SOK != status) {
            undoBuild(handleObj, queueObj->req.set, queueObj->heldSets);
        }
    }
    return status;
}

namespace {

/* A crop of size from start lies within extent; compared without a sum
 * that could wrap in 32 bits. */
Bool spanFits(UInt32 start, UInt32 size, UInt32 extent)
{
    return ((start > extent) || (size > (extent - start))) ? FALSE : TRUE;
}

/* The pitch checks of a run-time record (copied); each fault printed once. */
Int32 checkPerHandle(const JorvMdrv_ScHandleObj *h, const JorvMdrv_ScRtCopy &rt)
{
    Int32 result = TRLX_SOK;
    const UInt32 pMul = (TRLX_DF_YUV422I_YUYV == h->chParams[0]->inFmt.dataFormat) ? 2U : 1U;
    const Jorv_FrameParams *inP = rt.rt.inFrmPrms;
    const Jorv_FrameParams *outP = rt.rt.outFrmPrms;
    const Jorv_CropConfig *crop = rt.rt.srcCropCfg;
    if (NULL != inP) {
        if ((inP->width > (pMul * inP->pitch[0])) || ((1U == pMul) && (inP->width > inP->pitch[1]))) {
            SC_PRINT("Source pitch is less than width\n");
            result = TRLX_EINVALID_PARAMS;
        }
        if (NULL != crop) {
            if (FALSE == spanFits(crop->cropStartX, crop->cropWidth, inP->width)) {
                SC_PRINT("Target width is less than crop width plus horizontal offset\n");
                result = TRLX_EINVALID_PARAMS;
            }
            if (FALSE == spanFits(crop->cropStartY, crop->cropHeight, inP->height)) {
                SC_PRINT("Target height is less than crop height plus vertical Offset\n");
                result = TRLX_EINVALID_PARAMS;
            }
        }
    }
    if ((NULL != outP) && (outP->pitch[0] < (2U * outP->width))) {
        SC_PRINT("Target Pitch less than Target Width\n");
        result = TRLX_EINVALID_PARAMS;
    }
    return result;
}

Bool pitchOk(const Jorv_FrameParams *p, UInt32 dataFormat)
{
    const UInt32 pMul = (TRLX_DF_YUV422I_YUYV == dataFormat) ? 2U : 1U;
    return ((p->width > (pMul * p->pitch[0])) || ((1U == pMul) && (p->width > p->pitch[1]))) ? FALSE : TRUE;
}

/* The request layer's steps. drv: the handle. Under the instance's lock
 * (a task's build) or in the completion (interrupt context). */

/* A coefficient load's block: its two or three loads, then the list
 * manager's reload. From here on in the list the scaler holds the host's
 * coefficients: the next lazy block loads its sets whatever it finds
 * remembered. */
void prepareCoeff(JorvMdrv_ScHandleObj *h, JorvMdrv_ScQueueObj *q)
{
    const JorvMdrv_ScChObj *c0 = h->chObjs[0];
    UInt8 *blk = static_cast<UInt8 *>(q->coeffDesc);
    JorvHal_vpdmaCreateConfigDesc(blk, c0->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                  c0->horzCoeffOvlySize[0], q->coeffMem[0], NULL,
                                  static_cast<UInt16>(c0->horzCoeffOvlySize[0]));
    JorvHal_vpdmaCreateConfigDesc(blk + 16U, c0->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                  c0->vertCoeffOvlySize[0], q->coeffMem[1], Jorv_addrToPtr(c0->horzCoeffOvlySize[0]),
                                  static_cast<UInt16>(c0->vertCoeffOvlySize[0]));
    if (NULL != q->coeffMem[2]) {
        JorvHal_vpdmaCreateConfigDesc(
            blk + 32U, c0->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
            c0->vertBilinearCoeffOvlySize[0], q->coeffMem[2],
            Jorv_addrToPtr(c0->horzCoeffOvlySize[0] + c0->vertCoeffOvlySize[0]),
            static_cast<UInt16>(c0->vertBilinearCoeffOvlySize[0]));
    } else {
        JorvHal_vpdmaCreateDummyDesc(blk + 32U);
    }
    Mlm_SubmitReqInfo *mlm = &q->req.mlm;
    memset(mlm, 0, sizeof(*mlm));
    mlm->reqStartAddr = blk;
    mlm->lastRlDescAddr = blk + 48U;
    mlm->firstChannelSize = 64U;
    mlm->submitReqType = MLM_SRT_NO_SOC;
    q->heldSets = h->parent->curScFactor;
    h->parent->curScFactor = kNoScFactor;
}

Int32 scPrepare(Ptr drv, JorvMdrv_Req *req)
{
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(drv);
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    if (DMEM_Q_OBJ_TYPE_COEFF == q->type) {
        prepareCoeff(h, q);
        return TRLX_SOK;
    }
    return JorvMdrvScUpdtDescList(h, q);
}

/* The list manager refused it: the slices and the coefficient sets
 * remembered are what they were. */
void scUnprepare(Ptr drv, JorvMdrv_Req *req)
{
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(drv);
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    if (DMEM_Q_OBJ_TYPE_COEFF == q->type) {
        h->parent->curScFactor = q->heldSets;
        return;
    }
    undoBuild(h, req->set, q->heldSets);
}

/* Submitted: the host learns its sliced frames' progress. */
void scAnswer(Ptr drv, JorvMdrv_Req *req)
{
    (void)drv;
    const JorvMdrv_ScQueueObj *q = static_cast<const JorvMdrv_ScQueueObj *>(req->drvReq);
    UInt16 k = q->frames;
    for (UInt32 i = 0U; (i < q->inList.numFrames) && (JORVMDRV_NO_FRAME_COPY != k); i++, k = nextCopy(k)) {
        const JorvMdrv_ScFrameCopy &c = frameCopy(k);
        if (TRUE == c.sliced) {
            (void)JorvMdrv_writeSubFrame(c.out.subFrameInfo, c.answerNum, c.answerLines);
        }
    }
}

/* Built (or handed back): the frame copies go back. */
void scRelease(Ptr drv, JorvMdrv_Req *req)
{
    (void)drv;
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    JorvMdrv_frameCopyGive(&gJorvMdrvScFrameCopies, &q->frames);
}

void scNotify(Ptr drv)
{
    const JorvMdrv_ScHandleObj *h = static_cast<const JorvMdrv_ScHandleObj *>(drv);
    if (NULL != h->cbFxn) {
        (void)h->cbFxn(h->appData, NULL);
    }
}

/* A coefficient load ended (run, or handed back unrun): its block is free
 * and the control call that waits for it goes on. */
void coeffDone(Ptr drv, JorvMdrv_Req *req, Int32 status)
{
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(drv);
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    JorvMdrvScFreeCoeffDesc(q->coeffDesc);
    q->coeffDesc = NULL;
    h->coeffIoctlDescPtr = NULL;
    h->coeffLoadStatus = status;
    Semaphore_post(h->controlSemHandle);
}

} // namespace

const JorvMdrv_ReqOps gJorvMdrvScReqOps = {scPrepare, scUnprepare, scAnswer, scRelease, NULL, scNotify};

Int32 JorvMdrvScCheckPerChParams(JorvMdrv_ScHandleObj *handleObj, const JorvMdrv_ScQueueObj *queueObj)
{
    const JorvMdrv_ScRtCopy *last = NULL;
    UInt16 k = queueObj->frames;
    for (UInt32 i = 0U; (i < queueObj->inList.numFrames) && (JORVMDRV_NO_FRAME_COPY != k); i++, k = nextCopy(k)) {
        const JorvMdrv_ScFrameCopy &f = frameCopy(k);
        if (TRUE == f.rtPresent) {
            last = &f.rt;
        }
        if (NULL == last) {
            continue;
        }
        /* The parameters of the frame's own channel. */
        if (f.in.channelNum >= handleObj->numChannels) {
            return TRLX_EINVALID_PARAMS;
        }
        const Jorv_M2mScChParams *p = handleObj->chParams[f.in.channelNum];
        const Jorv_FrameParams *inP = last->rt.inFrmPrms;
        const Jorv_FrameParams *outP = last->rt.outFrmPrms;
        const Jorv_CropConfig *crop = last->rt.srcCropCfg;
        if ((NULL != inP) && (FALSE == pitchOk(inP, p->inFmt.dataFormat))) {
            return TRLX_EINVALID_PARAMS;
        }
        if ((NULL != inP) && (NULL != crop) &&
            ((FALSE == spanFits(crop->cropStartX, crop->cropWidth, inP->width)) ||
             (FALSE == spanFits(crop->cropStartY, crop->cropHeight, inP->height)))) {
            return TRLX_EINVALID_PARAMS;
        }
        if ((NULL != outP) && (FALSE == pitchOk(outP, p->outFmt.dataFormat))) {
            return TRLX_EINVALID_PARAMS;
        }
    }
    return TRLX_SOK;
}

Int32 JorvMdrv_scProcessFrms(Tdrv_Handle handle, TRLX_ProcessList *processList)
{
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(handle);
    if ((NULL == h) || (NULL == processList)) {
        SC_PRINT("BADARGS: NULL pointer\n");
        SC_PRINT("INVALID_PARAMS: Run time params not proper\n");
        return TRLX_EBADARGS;
    }
    /* The request as it came, read once: the process list and its two
     * lists, whole in host memory; then its frames and records. */
    JorvMdrv_ScQueueObj stage;
    memset(&stage, 0, sizeof(stage));
    stage.frames = JORVMDRV_NO_FRAME_COPY;
    TRLX_ProcessList &pl = stage.req.procList;
    if (TRLX_SOK != Jorv_hostReadProcessList(&pl, processList)) {
        SC_PRINT("EBADARGS: process list not in shared memory\n");
        SC_PRINT("INVALID_PARAMS: Run time params not proper\n");
        return TRLX_EBADARGS;
    }
    /* Other list counts are refused as the common check refuses them, on
     * the copy and before any list is read. */
    if ((1U != pl.numInLists) || (1U != pl.numOutLists)) {
        const Int32 counts = TRLX_checkProcessList(&pl, 1U, 1U, h->numChannels);
        SC_PRINT("INVALID_PARAMS: Run time params not proper\n");
        return counts;
    }
    if ((TRLX_SOK != Jorv_hostReadFrameList(&stage.inList, pl.inFrameList[0])) ||
        (TRLX_SOK != Jorv_hostReadFrameList(&stage.outList, pl.outFrameList[0]))) {
        SC_PRINT("EBADARGS: frame lists not in shared memory\n");
        SC_PRINT("INVALID_PARAMS: Run time params not proper\n");
        return TRLX_EBADARGS;
    }
    TRLX_ProcessList checkPl = pl;
    checkPl.inFrameList[0] = &stage.inList;
    checkPl.outFrameList[0] = &stage.outList;
    Int32 status = TRLX_checkProcessList(&checkPl, 1U, 1U, h->numChannels);
    if (TRLX_SOK == status) {
        status = JorvMdrvScCopyFrames(h, &stage);
    }
    if (TRLX_SOK == status) {
        if (JORV_M2M_SC_MODE_PER_HANDLE == h->mode) {
            const JorvMdrv_ScFrameCopy &first = frameCopy(stage.frames);
            status = (TRUE == first.rtPresent) ? checkPerHandle(h, first.rt) : TRLX_SOK;
        } else if (JORV_M2M_SC_MODE_PER_CHANNEL == h->mode) {
            status = JorvMdrvScCheckPerChParams(h, &stage);
        } else {
            SC_PRINT("FAIL:Mode not proper\n");
            status = TRLX_EFAIL;
        }
    }
    if (TRLX_SOK != status) {
        JorvMdrv_frameCopyGive(&gJorvMdrvScFrameCopies, &stage.frames);
        SC_PRINT("INVALID_PARAMS: Run time params not proper\n");
        return status;
    }

    JorvMdrv_Req *req = JorvMdrv_reqTake(&h->reqs);
    if (NULL == req) {
        JorvMdrv_frameCopyGive(&gJorvMdrvScFrameCopies, &stage.frames);
        return TRLX_EAGAIN;
    }
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    req->procList = stage.req.procList;
    q->inList = stage.inList;
    q->outList = stage.outList;
    q->frames = stage.frames;
    q->type = DMEM_Q_OBJ_TYPE_FRAMES;
    /* Built now in a free set (with interrupts on, under the instance's
     * lock: the builds of its handles follow the list), or queued; on
     * failure the host keeps its lists: nothing of them was written. */
    (void)Semaphore_pend(h->parent->instSemHandle, TARNOS_WAIT_FOREVER);
    status = JorvMdrv_reqSubmit(&h->reqs, req, processList);
    Semaphore_post(h->parent->instSemHandle);
    return status;
}

Int32 JorvMdrv_scMlmCbFxn(Mlm_SubmitReqInfo *reqInfo)
{
    JorvMdrv_reqComplete(static_cast<JorvMdrv_Req *>(reqInfo->cbArg));
    return TRLX_SOK;
}

Int32 JorvMdrv_scGetProcessedFrms(Tdrv_Handle handle, TRLX_ProcessList *processList, UInt32 timeout)
{
    (void)timeout;
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(handle);
    if ((NULL == h) || (NULL == processList)) {
        SC_PRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    if (FALSE == Jorv_hostPtrIsValid(processList, sizeof(TRLX_ProcessList))) {
        SC_PRINT("EBADARGS: process list 0x%08x is not in shared memory\n", static_cast<unsigned>(Jorv_ptrToAddr(processList)));
        return TRLX_EBADARGS;
    }
    return JorvMdrv_reqCollect(&h->reqs, processList, 0U);
}

/* ====================================================================== */
/*
 * Memory-to-memory scaler: the control operation. An explicit coefficient
 * load runs as a small request through the list manager and the caller
 * waits for it; the lazy-loading switch re-lays the handle's channel lists;
 * the advanced configuration is read from or written to both sets'
 * overlays through the output core.
 */

static_assert(sizeof(Jorv_ScCoeffParams) == JORV_SC_COEFF_PARAMS_SIZE, "Jorv_ScCoeffParams layout");
static_assert(sizeof(Jorv_ScCoeff) == JORV_SC_COEFF_SIZE, "Jorv_ScCoeff layout");

void JorvMdrvScFreeCoeffDesc(Ptr descPtr)
{
    for (UInt32 i = 0U; i < JORVMDRV_SC_NUM_COEFF_DESCS; i++) {
        if (static_cast<Ptr>(JorvMdrvScCoeffDescs[i]) == descPtr) {
            JORV_assert((TRUE == JorvMdrvScCoeffDescIsAllocated[i]));
            JorvMdrvScCoeffDescIsAllocated[i] = FALSE;
            return;
        }
    }
}

Int32 JorvMdrvScSetCoeffQObj(JorvMdrv_ScHandleObj *handleObj, Ptr descPtr, Ptr horzCoeffMemPtr, Ptr vertCoeffMemPtr,
                             Ptr vertBilinearCoeffMemPtr)
{
    JorvMdrv_Req *req = JorvMdrv_reqTake(&handleObj->reqs);
    if (NULL == req) {
        return TRLX_EALLOC;
    }
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    q->type = DMEM_Q_OBJ_TYPE_COEFF;
    q->frames = JORVMDRV_NO_FRAME_COPY;
    q->inList.numFrames = 0U;
    q->coeffDesc = descPtr;
    q->coeffMem[0] = horzCoeffMemPtr;
    q->coeffMem[1] = vertCoeffMemPtr;
    q->coeffMem[2] = vertBilinearCoeffMemPtr;
    handleObj->coeffIoctlDescPtr = descPtr;
    if (TRLX_SOK != JorvMdrv_reqSubmitOwn(&handleObj->reqs, req, coeffDone)) {
        handleObj->coeffIoctlDescPtr = NULL;
        return TRLX_EALLOC;
    }
    return TRLX_SOK;
}

/* Under the instance's lock. */
Int32 JorvMdrvScProgCoeff(JorvMdrv_ScHandleObj *handleObj, const Jorv_ScCoeffParams *params)
{
    if (0U != JorvMdrv_reqOutstanding(&handleObj->reqs)) {
        return TRLX_EAGAIN;
    }
    Ptr blk = NULL;
    {
        Tarnos_MaskLock mask;
        for (UInt32 i = 0U; i < JORVMDRV_SC_NUM_COEFF_DESCS; i++) {
            if (FALSE == JorvMdrvScCoeffDescIsAllocated[i]) {
                JorvMdrvScCoeffDescIsAllocated[i] = TRUE;
                blk = JorvMdrvScCoeffDescs[i];
                break;
            }
        }
    }
    if (NULL == blk) {
        return TRLX_EALLOC;
    }
    Jcore_ScCoeffParams cp = {};
    cp.hScalingSet = params->hScalingSet;
    cp.vScalingSet = params->vScalingSet;
    cp.userCoeffPtr = const_cast<Jorv_ScCoeff *>(params->coeffPtr);
    JORV_assert((NULL != handleObj->outCoreOps->programScCoeff));
    if (TRLX_SOK != handleObj->outCoreOps->programScCoeff(handleObj->outCoreHandle, 0U, &cp)) {
        JorvMdrvScFreeCoeffDesc(blk);
        return TRLX_EINVALID_PARAMS;
    }
    const Int32 status = JorvMdrvScSetCoeffQObj(handleObj, blk, cp.horzCoeffMemPtr, cp.vertCoeffMemPtr,
                                                cp.vertBilinearCoeffMemPtr);
    if (TRLX_SOK != status) {
        JorvMdrvScFreeCoeffDesc(blk);
    }
    return status;
}

namespace {

Int32 setCoeff(JorvMdrv_ScHandleObj *h, const void *args)
{
    Jorv_ScCoeffParams p;
    if (TRLX_SOK != JorvMdrv_readArgsRec(&p, args)) {
        SC_PRINT("EBADARGS: record 0x%08x is not in shared memory\n", static_cast<unsigned>(Jorv_ptrToAddr(args)));
        return TRLX_EBADARGS;
    }
    /* The core loads the driver's copy of the host's coefficients. */
    Jorv_ScCoeff coeff;
    const Jorv_ScCoeff *hostCoeff = p.coeffPtr;
    if (FALSE == JorvMdrv_readOptRec(hostCoeff, &coeff, &p.coeffPtr)) {
        SC_PRINT("EBADARGS: coefficients 0x%08x are not in shared memory\n",
                 static_cast<unsigned>(Jorv_ptrToAddr(hostCoeff)));
        return TRLX_EBADARGS;
    }
    Semaphore_Handle lock = h->parent->instSemHandle;
    (void)Semaphore_pend(lock, TARNOS_WAIT_FOREVER);
    const Int32 status = JorvMdrvScProgCoeff(h, &p);
    Semaphore_post(lock);
    if (TRLX_SOK != status) {
        return status;
    }
    /* Loaded, or handed back without running. */
    (void)Semaphore_pend(h->controlSemHandle, TARNOS_WAIT_FOREVER);
    return h->coeffLoadStatus;
}

Int32 setLazyLocked(JorvMdrv_ScHandleObj *h, const Jorv_ScLazyLoadingParams &p)
{
    JorvMdrv_ScInstObj *inst = h->parent;
    UInt32 lazyMod = FALSE;
    UInt32 filtMod = FALSE;
    if (inst->enableLazyLoading != p.enableLazyLoading) {
        inst->enableLazyLoading = p.enableLazyLoading;
        lazyMod = TRUE;
    }
    if (inst->enableFilterSelect != p.enableFilterSelect) {
        inst->enableFilterSelect = p.enableFilterSelect;
        filtMod = TRUE;
    }
    if ((FALSE == lazyMod) && (FALSE == filtMod)) {
        return TRLX_SOK;
    }
    const Int32 status = JorvMdrvScModifyLazyLoadingCfg(h, p.scalarId, lazyMod, filtMod);
    if (TRLX_SOK != status) {
        SC_PRINT("Failed to modify lazy loading config!\n");
    }
    return status;
}

Int32 setLazy(JorvMdrv_ScHandleObj *h, const void *args)
{
    Jorv_ScLazyLoadingParams p;
    if (TRLX_SOK != JorvMdrv_readArgsRec(&p, args)) {
        return TRLX_EBADARGS;
    }
    const Bool ok = ((0U == p.enableLazyLoading) && (p.enableFilterSelect <= 1U)) ||
                    ((1U == p.enableLazyLoading) && (1U == p.enableFilterSelect));
    if (FALSE == ok) {
        if ((1U == p.enableLazyLoading) && (0U == p.enableFilterSelect)) {
            SC_PRINT("enableFilterSelect must be set to TRUE if enableLazyLoading is TRUE for the scalar!\n");
        }
        return TRLX_EBADARGS;
    }
    /* The layouts change under the instance's lock: no task builds
     * meanwhile (a completion's build finds each channel whole). */
    (void)Semaphore_pend(h->parent->instSemHandle, TARNOS_WAIT_FOREVER);
    const Int32 status = setLazyLocked(h, p);
    Semaphore_post(h->parent->instSemHandle);
    return status;
}

Int32 advCfg(JorvMdrv_ScHandleObj *h, UInt32 cmd, void *args)
{
    /* The write's code is another family's too: its record is checked here.
     * The core sees the driver's copy. */
    JorvMdrv_ScAdvCopy copy;
    if (TRLX_SOK != JorvMdrv_readScAdvCfg(&copy, args)) {
        return TRLX_EBADARGS;
    }
    const UInt32 chNum = copy.rec.chNum;
    if (chNum >= h->numChannels) {
        return TRLX_EINVALID_PARAMS;
    }
    const Bool read = (JORV_M2M_CMD_READ_SC_ADV_CFG == cmd) ? TRUE : FALSE;
    JorvMdrv_ScChObj *o = JorvMdrvGetCfgChObj(h, chNum);
    JORV_assert((NULL != h->outCoreOps->control));
    Int32 status = TRLX_SOK;
    for (UInt32 s = 0U; s < 2U; s++) {
        Jcore_ScCfgParams cp = {};
        cp.chNum = chNum;
        cp.scAdvCfg = &copy.rec.scAdvCfg;
        cp.ovlyPtr = o->coreDescMem[0][s].shadowOvlyMem;
        cp.descMem = &o->coreDescMem[0][s];
        keepFirst(&status, h->outCoreOps->control(h->outCoreHandle,
                                                  (TRUE == read) ? JCORE_CMD_GET_SC_ADV_CFG : JCORE_CMD_SET_SC_ADV_CFG,
                                                  &cp));
    }
    if (TRUE == read) {
        JorvMdrv_answerScAdvCfg(&copy, args);
    }
    return status;
}

} // namespace

Int32 JorvMdrv_scControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    (void)cmdStatusArgs;
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(handle);
    if (NULL == h) {
        return TRLX_EBADARGS;
    }
    switch (cmd) {
    case JORV_CMD_SET_SC_COEFF:
    case JORV_CMD_SET_SC_LAZY_LOADING:
    case JORV_M2M_CMD_READ_SC_ADV_CFG:
    case JORV_M2M_CMD_WRITE_SC_ADV_CFG:
        if (NULL == cmdArgs) {
            SC_PRINT("BADARGS: NULL pointer\n");
            return TRLX_EBADARGS;
        }
        break;
    default:
        SC_PRINT("INVAtLID_PARAMS: Not a supported IOCTL\n");
        return TRLX_EINVALID_PARAMS;
    }
    if (JORV_CMD_SET_SC_COEFF == cmd) {
        return setCoeff(h, cmdArgs);
    }
    if (JORV_CMD_SET_SC_LAZY_LOADING == cmd) {
        return setLazy(h, cmdArgs);
    }
    return advCfg(h, cmd, cmdArgs);
}
