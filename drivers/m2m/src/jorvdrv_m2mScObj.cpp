/*
 * Memory-to-memory scaler: the pools, the instance table, initialisation,
 * the take and return helpers and the copy of the channel parameters.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "core/src/jorvcore_vip.h"
#include "drivers/m2m/src/jorvdrv_m2mSc.h"
#include "drivers/m2m/src/jorvdrv_m2mScPriv.h"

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

// Entry i is filled from row i of scwbInitParams by JorvMdrv_scInit. Handles point into this table
// through their parent member, so an entry must stay valid while one is open; its openCnt is what
// makes JorvMdrv_scDeInit refuse.
JorvMdrv_ScInstObj JorvMdrvScInstObjects[JORV_M2M_SC_INST_MAX];
JorvMdrv_ScHandleObj JorvMdrvScHandleObjects[JORVMDRV_SC_MAX_HANDLES];
JorvMdrv_ScChObj JorvMdrvScChannelObjs[JORVMDRV_SC_MAX_CH_OBJS];
// Scratch-pad objects have a pool of their own, as long as the one for normal channel objects. The
// request build turns to them when a channel occurs more than once in the same request.
JorvMdrv_ScChObj JorvMdrvScScPadChObjs[JORVMDRV_SC_MAX_CH_OBJS];
JorvMdrv_ScChParams JorvMdrvScChParams[JORVMDRV_SC_MAX_CH_OBJS];
// Mark i belongs to record i of JorvMdrvScChParams, and FALSE means free. The records carry no
// mark themselves, because taking one clears it whole.
UInt32 JorvMdrvScChParamsIsAllocated[JORVMDRV_SC_MAX_CH_OBJS];
JorvMdrv_ScQueueObj JorvMdrvScQueueObjPool[JORVMDRV_SC_NUM_QOBJ_POOLS][JORVMDRV_SC_QOBJS_PER_POOL];
// One mark covers a whole pool of queue objects, not a single object: the array has one entry per
// first index of JorvMdrvScQueueObjPool.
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
// Each mark array below runs parallel to a memory pool above, so a block and its mark share one
// index. The marks are kept outside the blocks, which hold nothing but what the hardware reads.
UInt32 JorvMdrvScDescPoolIsAllocated[JORVMDRV_SC_MAX_CH_OBJS];
UInt32 JorvMdrvScShadowMemPoolIsAllocated[JORVMDRV_SC_MAX_CH_OBJS];
UInt32 JorvMdrvScNonShadowMemIsAllocated[JORVMDRV_SC_MAX_HANDLES];
UInt32 JorvMdrvScNonShadowConfigDescIsAllocated[JORVMDRV_SC_MAX_HANDLES];
UInt32 JorvMdrvScCoeffDescIsAllocated[JORVMDRV_SC_NUM_COEFF_DESCS];

// alignas fixes only the start of a pool. Row i begins i times the row size further on, so the
// size must be a multiple of 16 too: with 48 bytes row 1 starts at offset 48, with 40 it would
// start 8 bytes past a boundary.
static_assert(0U == (JORVMDRV_SC_MAX_DESC_MEM_PER_CH % 16U), "blocks on descriptor boundaries");
static_assert(0U == (JORVMDRV_SC_SHADOW_OVLY_MEM_PER_CH % 16U), "blocks on descriptor boundaries");
static_assert(0U == (JORVMDRV_SC_NONSHADOW_OVLY_MEM % 16U), "blocks on descriptor boundaries");
static_assert(0U == (JORVMDRV_SC_FIRST_DESC_MEM % 16U), "blocks on descriptor boundaries");

// Stands in for the scaler settings of a channel whose host record has no scCfg.
const Jorv_ScConfig JorvMdrvScDefScCfg = {0U, 0U, 0U, 0U, 0U, 0U};

// The same table address is used to register and to unregister the driver, so it has to outlive
// both calls; hence a constant at file scope.
const TRLX_DrvOps JorvMdrv_ScDriverOps = {
    JORV_DRVID_M2M_SC, JorvMdrv_scCreate,    JorvMdrv_scDelete, JorvMdrv_scControl, NULL, NULL, JorvMdrv_scProcessFrms,
    JorvMdrv_scGetProcessedFrms,
};

namespace {

// Tells JorvMdrv_scDeInit whether there is a registration to take back, which makes it callable
// after a partial initialisation and more than once.
UInt32 gScRegistered;

// Marks an instance with no coefficients loaded. The lazy decision in the request build goes ahead
// only when a channel's types differ from these MAX values, so the first comparison on a fresh
// instance cannot match and the coefficients are loaded.
const JorvHal_ScFactorConfig kNoScFactor = {JORV_SC_HST_MAX, JORV_SC_SET_MAX, JORV_SC_VST_MAX, 2U};

} // namespace

/* ------------------------------------------------------------ lifecycle */

Int32 JorvMdrv_scInit(void)
{
    // Everything starts from zero, which also means free in the mark arrays. An earlier
    // initialisation must have been taken down first, since clearing the instance table also
    // clears the semaphore handles kept there.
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
    // Only the marks of the channel parameters are cleared here; the records are zeroed one at a
    // time when allocChParams hands them out.
    memset(JorvMdrvScChParamsIsAllocated, 0, sizeof(JorvMdrvScChParamsIsAllocated));
    memset(JorvMdrvScNonShadowMemIsAllocated, 0, sizeof(JorvMdrvScNonShadowMemIsAllocated));
    memset(JorvMdrvScNonShadowConfigDescIsAllocated, 0, sizeof(JorvMdrvScNonShadowConfigDescIsAllocated));
    memset(JorvMdrvScCoeffDescIsAllocated, 0, sizeof(JorvMdrvScCoeffDescIsAllocated));
    memset(JorvMdrvScQbjsAllocated, 0, sizeof(JorvMdrvScQbjsAllocated));

    // Comes before the instances are set up, so a failure can return at once: no semaphore exists
    // yet and nothing has to be undone.
    Int32 status = TRLX_registerDriver(&JorvMdrv_ScDriverOps);
    if (TRLX_SOK != status) {
        SC_PRINT("FAIL: Driver Register Failed\n");
        return status;
    }
    // Set before the loop, because a semaphore failure in it calls JorvMdrv_scDeInit, which
    // unregisters only when this is TRUE.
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
        // Follows the resources in scwbInitParams: rows 0 to 2 hold the SC5 WB2 path and each need
        // a mux source, while rows 3 and 4 do not use it and leave the mux disabled.
        inst->muxSrc = (0U == i)   ? JORVHAL_JORV_WB2_MUX_SRC_SEC1
                       : (1U == i) ? JORVHAL_JORV_WB2_MUX_SRC_BP0
                       : (2U == i) ? JORVHAL_JORV_WB2_MUX_SRC_BP1
                                   : JORVHAL_JORV_WB2_MUX_SRC_DISABLE;
        // The counterpart for rows 3 and 4, the two that list a SEC mux among their resources.
        inst->muxSecSrc = (i >= 3U) ? JORVMDRV_SC_SEC_MUX_SRC_SEC : 0U;
        // An initial count of 1 makes the semaphore a lock: the first taker passes and the next
        // waits for a post.
        inst->instSemHandle = Semaphore_create(1, NULL);
        if (NULL == inst->instSemHandle) {
            /* Without its lock no instance can be opened: undo and fail. */
            SC_PRINT("EALLOC: Instance semaphore creation failed\n");
            (void)JorvMdrv_scDeInit();
            return TRLX_EALLOC;
        }
        // Set last, so TRUE implies that the lock exists and the copied row is complete.
        inst->initDone = TRUE;
    }
    return TRLX_SOK;
}

// Runs in two passes: the first only looks for open handles, so a refused call leaves every
// instance untouched, and the second takes them down. A repeated call finds NULL semaphores and no
// registration and returns TRLX_SOK.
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
        // One past the last valid index, so a closed entry cannot be mistaken for instance 0.
        inst.instId = JORV_M2M_SC_INST_MAX;
        if (NULL != inst.instSemHandle) {
            Semaphore_delete(&inst.instSemHandle);
            inst.instSemHandle = NULL;
        }
        inst.initDone = FALSE;
    }
    if (TRUE == gScRegistered) {
        // Held to the end of this block, so the unregistration and the change of the flag happen
        // under one lock.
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

// Finds the object that holds a channel's configuration. In per-channel mode that is the channel's
// own; in any other mode all channels share the first, so channel 3 of a per-handle handle gets
// chObjs[0].
JorvMdrv_ScChObj *JorvMdrvGetCfgChObj(JorvMdrv_ScHandleObj *handleObj, UInt32 index)
{
    JORV_assert((NULL != handleObj));
    JORV_assert(!(index > handleObj->numChannels));
    return (JORV_M2M_SC_MODE_PER_CHANNEL == handleObj->mode) ? handleObj->chObjs[index] : handleObj->chObjs[0];
}

// Takes the first free handle object, or gives NULL when all are in use. Only the mark is set:
// other members keep what the last user left, so the caller has to fill them in. Search and mark
// are not locked here.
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

// Clears the mark and nothing else; whatever the handle holds must be released before. The
// assertion catches a handle freed twice.
void JorvMdrvScFreeHandleObj(JorvMdrv_ScHandleObj *handleObj)
{
    JORV_assert((TRUE == handleObj->isAllocated));
    handleObj->isAllocated = FALSE;
}

// Works on either channel object pool, since both have JORVMDRV_SC_MAX_CH_OBJS entries; a shorter
// array must not be passed. Returns NULL when the pool is full.
JorvMdrv_ScChObj *JorvMdrvScAllocChObj(JorvMdrv_ScChObj *pool)
{
    for (UInt32 i = 0U; i < JORVMDRV_SC_MAX_CH_OBJS; i++) {
        if (FALSE == pool[i].isAllocated) {
            pool[i].isAllocated = TRUE;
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

// Gives back the normal and the scratch-pad objects. NULL entries are skipped and freed ones set
// to NULL, so it suits a half-built handle and a second call. numChannels must still be the count
// the objects were taken for, or some stay marked.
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

// The caller holds a pointer to the inner chParams, not to the record, so the index of the mark is
// found by comparing addresses. A pointer from outside the pool matches nothing and changes
// nothing.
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

// Walks all channels although a per-handle handle fills only entry 0; the others are skipped as
// long as they are NULL.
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

JorvMdrv_ScChParams *allocChParams(void)
{
    for (UInt32 i = 0U; i < JORVMDRV_SC_MAX_CH_OBJS; i++) {
        if (FALSE == JorvMdrvScChParamsIsAllocated[i]) {
            JorvMdrvScChParamsIsAllocated[i] = TRUE;
            JorvMdrv_ScChParams *p = &JorvMdrvScChParams[i];
            memset(p, 0, sizeof(*p));
            // The three pointers lead to members of the same record, so readers follow them
            // without NULL checks and never reach host memory. They must be set after the memset,
            // which would wipe them.
            p->chParams.scCfg = &p->scCfg;
            p->chParams.srcCropCfg = &p->srcCropCfg;
            p->chParams.subFrameParams = &p->subFrameParams;
            return p;
        }
    }
    return NULL;
}

/* Every pointer of the host's records is checked whole before any is read. */
Bool hostChParamsOk(const Jorv_M2mScChParams *arr, UInt32 n)
{
    // Comes first because the loop below reads the array's elements.
    if (FALSE == Jorv_hostArrayIsValid(arr, n, sizeof(Jorv_M2mScChParams))) {
        return FALSE;
    }
    for (UInt32 i = 0U; i < n; i++) {
        const Jorv_M2mScChParams *c = &arr[i];
        if ((FALSE == Jorv_hostOptPtrIsValid(c->scCfg, sizeof(Jorv_ScConfig))) ||
            (FALSE == Jorv_hostOptPtrIsValid(c->srcCropCfg, sizeof(Jorv_CropConfig))) ||
            (FALSE == Jorv_hostOptPtrIsValid(c->subFrameParams, sizeof(Jorv_SubFrameParams)))) {
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace

// Copies the host's channel parameters into records of the driver and derives each channel's slice
// settings. The channel objects must already be in handleObj->chObjs, because the slice settings
// are written there. On failure the records taken here are given back, but the channel objects
// stay with the handle.
Int32 JorvMdrvScGetAndUpdtParams(JorvMdrv_ScHandleObj *handleObj, const Jorv_M2mScCreateParams *params)
{
    handleObj->mode = params->mode;
    handleObj->numChannels = params->numChannels;
    // In per-handle mode one record describes all channels, so only element 0 of the host's array
    // is checked and read.
    const UInt32 n = (JORV_M2M_SC_MODE_PER_HANDLE == params->mode) ? 1U : params->numChannels;
    if (NULL == params->chParams) {
        SC_PRINT("EBADARGS: NULL Pointer in Chparams struct\n");
        return TRLX_EBADARGS;
    }
    if (FALSE == hostChParamsOk(params->chParams, n)) {
        SC_PRINT("EBADARGS: channel parameters 0x%08x are not in shared memory\n",
                 static_cast<unsigned>(Jorv_ptrToAddr(params->chParams)));
        return TRLX_EBADARGS;
    }

    Int32 status = TRLX_SOK;
    for (UInt32 i = 0U; i < n; i++) {
        JorvMdrv_ScChParams *rec = allocChParams();
        if (NULL == rec) {
            SC_PRINT("EALLOC: Allocation of Channel params failed\n");
            status = TRLX_EALLOC;
            // Goes on instead of returning, so that every failure leaves through the common
            // clean-up after the loop.
            continue;
        }
        // Stored before anything can fail, because the clean-up finds the records to free through
        // this array.
        handleObj->chParams[i] = &rec->chParams;
        /* One read of each host record, into the driver's copy. */
        Jorv_M2mScChParams host;
        memcpy(&host, &params->chParams[i], sizeof(host));
        rec->chParams.inFmt = host.inFmt;
        rec->chParams.outFmt = host.outFmt;
        rec->scCfg = (NULL != host.scCfg) ? *host.scCfg : JorvMdrvScDefScCfg;
        if (NULL != host.srcCropCfg) {
            rec->srcCropCfg = *host.srcCropCfg;
        } else {
            // Without a crop the whole source is used: a 1920 by 1080 input gives a window at 0, 0
            // of 1920 by 1080.
            rec->srcCropCfg = {0U, 0U, host.inFmt.width, host.inFmt.height};
        }
        JorvMdrv_SubFrameChInst *sf = &handleObj->chObjs[i]->subFrameChPrms;
        memset(sf, 0, sizeof(*sf));
        if (NULL != host.subFrameParams) {
            rec->subFrameParams = *host.subFrameParams;
        } else {
            // Slicing off, with one slice as high as the frame.
            rec->subFrameParams = {0U, host.inFmt.height};
        }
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
    }
    if (TRLX_SOK != status) {
        for (UInt32 i = 0U; i < n; i++) {
            // Entries whose allocation failed are still NULL here, provided the handle's array
            // held NULL before the call.
            if (NULL != handleObj->chParams[i]) {
                JorvMdrvScFreeChParam(handleObj->chParams[i]);
                handleObj->chParams[i] = NULL;
            }
        }
    }
    return status;
}
