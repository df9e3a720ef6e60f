/*
 * Memory-to-memory scaler: the driver itself on the driver skeleton. Its
 * table, initialisation (the driver lock, the instances and their locks,
 * then the registration) and de-initialisation, create (a handle's objects, the
 * copies of its channel records, its cores, descriptor memory and fixed
 * descriptors; the first open of an instance takes the instance's
 * resources and data path and registers it with the list manager) with
 * one undo that delete shares. Calls the other parts of the driver; none
 * calls it.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/m2m/sc/src/jorvdrv_m2mSc.h"
#include "drivers/m2m/sc/src/jorvdrv_m2mScDrv.h"
#include "drvmgr/src/trlx_drvMgr.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/vpdma/jorvhal_vpdma.h"

#define JORVMDRV_SC_SEC_MUX_SRC_SEC (1U)   /* JORVHAL_JORV_SEC_MUX_SRC_SEC */

const TRLX_DrvOps JorvMdrv_ScDriverOps = {
    JORV_DRVID_M2M_SC, JorvMdrv_scCreate,    JorvMdrv_scDelete, JorvMdrv_scControl, NULL, NULL, JorvMdrv_scProcessFrms,
    JorvMdrv_scGetProcessedFrms,
};

namespace {

/* The driver lock: every take from and give back to the pools the
 * instances share (handle, channel and parameter objects, descriptor and
 * overlay blocks, request-record rows) is made under it. Taken outside an
 * instance's lock, never inside one. */
Semaphore_Handle gScDrvLock = NULL;

/* One row of the instance table. */
typedef struct {
    UInt32 instId;
    UInt32 inCoreId;
    UInt32 outCoreId;
    Jrm_Resource resrcId[JORVMDRV_SC_NUM_RESRC];
} ScInstRow;

/* The instances: their cores and the resources their paths take. */
const ScInstRow kInstRows[JORV_M2M_SC_INST_MAX] = {
    {0U, 0U, 0U, {JRM_RESOURCE_SEC0_PATH, JRM_RESOURCE_SC5_WB2_PATH, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID}},
    {1U, 0U, 0U, {JRM_RESOURCE_BP0_PATH, JRM_RESOURCE_SC5_WB2_PATH, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID}},
    {2U, 1U, 0U, {JRM_RESOURCE_BP1_PATH, JRM_RESOURCE_SC5_WB2_PATH, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID}},
    {3U, 0U, 0U, {JRM_RESOURCE_SEC0_PATH, JRM_RESOURCE_SEC0_MUX, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID}},
    {4U, 1U, 1U, {JRM_RESOURCE_SEC1_PATH, JRM_RESOURCE_SEC1_MUX, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID}},
};


/* The stage's core tables, handed to the set-up. */
struct ScCoreTables {
    const Jcore_Ops *const *in;
    const Jcore_Ops *const *out;
};

/* Takes down what the set-up made (the instances' locks). */
Int32 scUndoSetUp(void)
{
    for (JorvMdrv_ScInstObj &inst : JorvMdrvScInstObjects) {
        inst.queueObjPoolPtr = NULL;
        inst.instId = JORV_M2M_SC_INST_MAX;
        if (NULL != inst.instSemHandle) {
            Semaphore_delete(&inst.instSemHandle);
            inst.instSemHandle = NULL;
        }
        inst.initDone = FALSE;
    }
    return TRLX_SOK;
}

void clearPools(void)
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
}

/* The pools cleared and the instances made with their locks; a lock that
 * cannot be made takes back the ones made. */
Int32 scSetUp(const void *arg)
{
    const ScCoreTables *cores = static_cast<const ScCoreTables *>(arg);
    clearPools();
    JorvMdrv_scDeclareDmaMemory();
    for (UInt32 i = 0U; i < JORV_M2M_SC_INST_MAX; i++) {
        JorvMdrv_ScInstObj *inst = &JorvMdrvScInstObjects[i];
        const ScInstRow *row = &kInstRows[i];
        inst->instId = row->instId;
        inst->inCoreId = row->inCoreId;
        inst->outCoreId = row->outCoreId;
        memcpy(inst->resrcId, row->resrcId, sizeof(inst->resrcId));
        inst->inCoreOps = cores->in[i];
        inst->outCoreOps = cores->out[i];
        inst->openCnt = 0U;
        inst->enableLazyLoading = FALSE;
        inst->enableFilterSelect = FALSE;
        inst->curScFactor = JorvMdrvScNoFactor();
        inst->muxSrc = (0U == i)   ? JORVHAL_JORV_WB2_MUX_SRC_SEC1
                       : (1U == i) ? JORVHAL_JORV_WB2_MUX_SRC_BP0
                       : (2U == i) ? JORVHAL_JORV_WB2_MUX_SRC_BP1
                                   : JORVHAL_JORV_WB2_MUX_SRC_DISABLE;
        inst->muxSecSrc = (i >= 3U) ? JORVMDRV_SC_SEC_MUX_SRC_SEC : 0U;
        inst->instSemHandle = Semaphore_create(1, NULL);
        if (NULL == inst->instSemHandle) {
            JORV_ERRPRINT("EALLOC: Instance semaphore creation failed\n");
            (void)scUndoSetUp();
            return TRLX_EALLOC;
        }
        inst->initDone = TRUE;
    }
    return TRLX_SOK;
}

/* Every resource of the instance, in index order; a failing release
 * ends the releasing. */
void releaseResources(const JorvMdrv_ScInstObj *inst)
{
    for (UInt32 i = 0U; i < JORVMDRV_SC_NUM_RESRC; i++) {
        if (JRM_RESOURCE_INVALID == inst->resrcId[i]) {
            continue;
        }
        if (TRLX_SOK != Jrm_releaseResource(inst->resrcId[i])) {
            JORV_ERRPRINT("Could not free resource %d!\n", static_cast<int>(inst->resrcId[i]));
            break;
        }
    }
}

/* The instance's request records (its group) and their row. */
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

/* The handle's part of the request layer and its control semaphore. */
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

/* The first open of an instance: its resources, its data path, its
 * registration with the list manager and a row of request records; a
 * failure undoes its own part. */
Int32 firstOpen(JorvMdrv_ScInstObj *inst)
{
    for (UInt32 i = 0U; i < JORVMDRV_SC_NUM_RESRC; i++) {
        if (JRM_RESOURCE_INVALID == inst->resrcId[i]) {
            continue;
        }
        const Int32 st = Jrm_allocResource(inst->resrcId[i]);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("Could not allocate resource %d!\n", static_cast<int>(inst->resrcId[i]));
            for (UInt32 k = 0U; k < i; k++) {
                if (JRM_RESOURCE_INVALID != inst->resrcId[k]) {
                    const Int32 rel = Jrm_releaseResource(inst->resrcId[k]);
                    JORV_assert((TRLX_SOK == rel));
                    (void)rel;
                }
            }
            JORV_ERRPRINT("EALLOC: Reservation of resources failed\n");
            return st;
        }
    }
    selectPath(inst);

    inst->mlmClientInfo.reqCompleteCb = JorvMdrv_scMlmCbFxn;
    inst->mlmHandle = Mlm_register(&inst->mlmClientInfo);
    if (NULL == inst->mlmHandle) {
        JORV_ERRPRINT("EALLOC: MLM Register failed\n");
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
        JORV_ERRPRINT("EALLOC: Free Queue Objects alloc failed\n");
        (void)Mlm_unRegister(inst->mlmHandle);
        inst->mlmHandle = NULL;
        releaseResources(inst);
        return TRLX_EALLOC;
    }
    JorvMdrvScQbjsAllocated[row] = TRUE;
    inst->queueObjPoolPtr = JorvMdrvScQueueObjPool[row];
    JorvMdrv_reqGroupInit(&inst->reqGroup);
    for (JorvMdrv_ScQueueObj &q : JorvMdrvScQueueObjPool[row]) {
        q.frames = JORVMDRV_NO_FRAME_COPY;
        JorvMdrv_reqGroupAdd(&inst->reqGroup, &q.req, &q);
    }
    return TRLX_SOK;
}

/* The instance-level part of the last close (and of a create that failed
 * after the first open of its instance). Instances 3 and 4 leave the data-path select alone: its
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

/* How far a create got: what the undo gives back. */
struct ScReached {
    Bool chObjs;
    Bool params;
    Bool cores;
    Bool mem;
    Bool firstOpen;
};

/* Everything a handle holds, in the reverse order of taking: the one undo
 * of a failed create, and the delete (everything reached). */
void releaseHandle(JorvMdrv_ScHandleObj *h, JorvMdrv_ScInstObj *inst, const ScReached &r)
{
    relHandleQueues(h);
    if (TRUE == r.firstOpen) {
        lastClose(inst);
    }
    if (TRUE == r.mem) {
        JorvMdrvScRelHandleMem(h);
    }
    if (TRUE == r.cores) {
        (void)JorvMdrvScCloseCores(h);
    }
    if (TRUE == r.params) {
        JorvMdrvScRelChParams(h);
    }
    if (TRUE == r.chObjs) {
        JorvMdrvScRelChObjs(h);
    }
    h->cbFxn = NULL;
    h->parent = NULL;
    h->appData = NULL;
    h->errCbFxn = NULL;
    h->errProcList = NULL;
    h->inCoreOps = NULL;
    h->outCoreOps = NULL;
    JorvMdrvScFreeHandleObj(h);
}

/* The handle's channel and scratch-pad objects (numChannels first, so that
 * the undo knows how many). */
Int32 takeChObjs(JorvMdrv_ScHandleObj *h, UInt32 numChannels)
{
    h->numChannels = numChannels;
    const Int32 status = ((numChannels == JorvMdrvScAllocChObjs(JorvMdrvScChannelObjs, h->chObjs, numChannels)) &&
                          (numChannels == JorvMdrvScAllocChObjs(JorvMdrvScScPadChObjs, h->sPadChObjs, numChannels)))
                             ? TRLX_SOK
                             : TRLX_EALLOC;
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("EALLOC: Allocation of channel object failed\n");
    }
    return status;
}

/* The steps of a create after the handle object, each recorded in *r as
 * it is reached; the first failure is returned (the caller undoes). */
Int32 setUpHandle(JorvMdrv_ScHandleObj *h, JorvMdrv_ScInstObj *inst, const Jorv_M2mScCreateParams &args,
                  ScReached *r)
{
    r->chObjs = TRUE;
    Int32 status = takeChObjs(h, args.numChannels);
    if (TRLX_SOK != status) {
        return status;
    }
    status = JorvMdrvScGetAndUpdtParams(h, &args);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("EALLOC: Param structure allocation failed\n");
        return status;
    }
    r->params = TRUE;
    status = JorvMdrvScOpenCores(h);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("EFAIL: Core Opening failed\n");
        return status;
    }
    r->cores = TRUE;
    status = JorvMdrvScGetDescInfo(h);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("EFAIL: Getting the Descriptor information Failed\n");
        return status;
    }
    status = JorvMdrvScAllocDescsAndMems(h);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("EALLOC: Descriptor or Memory allocation failed\n");
        return status;
    }
    r->mem = TRUE;
    JorvMdrvScLayOut(h);
    status = JorvMdrvScProgramChannels(h);
    if (TRLX_SOK != status) {
        return status;
    }
    JorvMdrvScCreateCfgDescs(h, h->numChannels, h->mode);
    if (0U == inst->openCnt) {
        status = firstOpen(inst);
        if (TRLX_SOK != status) {
            return status;
        }
        r->firstOpen = TRUE;
    }
    const JorvMdrv_ScChObj *c0 = h->chObjs[0];
    for (UInt32 k = 0U; k < 2U; k++) {
        JorvHal_vpdmaCreateConfigDesc(h->nonShadowConfigDescPtr[k], JORVHAL_VPDMA_CONFIG_DEST_MMR,
                                      JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                      c0->nonshadowMemSize[0] + c0->nonshadowMemSize[1], h->nonShadowOvlyPtr[k],
                                      NULL, 0U);
    }
    JorvMdrv_reqOpen(&h->reqs, &gJorvMdrvScReqOps, h, &inst->mlmHandle, &inst->reqGroup, 2U, NULL);
    h->controlSemHandle = Semaphore_create(0, NULL);
    if (NULL == h->controlSemHandle) {
        JORV_ERRPRINT("EALLOC: Creation of Semaphore failed\n");
        return TRLX_EALLOC;
    }
    if (TRUE == inst->enableLazyLoading) {
        status = JorvMdrvScModifyLazyLoadingCfg(h, 0U, TRUE, TRUE);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Failed to modify lazy loading config!\n");
        }
    }
    return status;
}

/* The create's own checks, on the driver's copy of the create record. */
Int32 checkCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, const TRLX_DrvCbParams *tdmCbParams,
                  Jorv_M2mScCreateParams *args)
{
    if ((NULL == tdmCbParams) || (NULL == createArgs) || (NULL == tdmCbParams->tdmErrCbFxn) ||
        (NULL == tdmCbParams->errList)) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    if (TRLX_SOK != JorvMdrv_readArgsRec(args, createArgs)) {
        JORV_ERRPRINT("EBADARGS: create record 0x%08x is not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(createArgs)));
        return TRLX_EBADARGS;
    }
    if ((JORV_DRVID_M2M_SC != drvId) || (instanceId >= JORV_M2M_SC_INST_MAX)) {
        JORV_ERRPRINT("EINVALID_PARAMS: Invalid Driver Name\n");
        return TRLX_EINVALID_PARAMS;
    }
    if ((0U == args->numChannels) || (args->numChannels > JORV_M2M_SC_MAX_CH_PER_HANDLE)) {
        JORV_ERRPRINT("EINVALID_PARAMS: More Channels than max supported                   channels %d\n",
                      static_cast<int>(JORV_M2M_SC_MAX_CH_PER_HANDLE));
        return TRLX_EINVALID_PARAMS;
    }
    if ((JORV_M2M_SC_MODE_PER_HANDLE != args->mode) && (JORV_M2M_SC_MODE_PER_CHANNEL != args->mode)) {
        JORV_ERRPRINT("EINVALID_PARAMS: Invalid mode %u\n", static_cast<unsigned>(args->mode));
        return TRLX_EINVALID_PARAMS;
    }
    return TRLX_SOK;
}

/* A handle of the instance under its lock: its object and everything it
 * holds, or NULL with nothing held. */
JorvMdrv_ScHandleObj *createLocked(JorvMdrv_ScInstObj *inst, const Jorv_M2mScCreateParams &args,
                                   const TRLX_DrvCbParams *tdmCbParams, Int32 *status)
{
    JorvMdrv_ScHandleObj *h = JorvMdrvScAllocHandleObj();
    if (NULL == h) {
        JORV_ERRPRINT("EALLOC: Handle allocation failed\n");
        *status = TRLX_EALLOC;
        return NULL;
    }
    memset(h, 0, sizeof(*h));
    h->isAllocated = TRUE;
    h->parent = inst;
    h->cbFxn = tdmCbParams->tdmCbFxn;
    h->errCbFxn = tdmCbParams->tdmErrCbFxn;
    h->errProcList = tdmCbParams->errList;
    h->appData = tdmCbParams->tdmData;
    h->inCoreOps = inst->inCoreOps;
    h->outCoreOps = inst->outCoreOps;
    ScReached reached = {};
    *status = setUpHandle(h, inst, args, &reached);
    if (TRLX_SOK != *status) {
        releaseHandle(h, inst, reached);
        return NULL;
    }
    if (0U == inst->openCnt) {
        /* What a closed instance remembers loading may be gone: its scaler
         * is shared with other users. */
        inst->curScFactor = JorvMdrvScNoFactor();
    }
    inst->openCnt++;
    return h;
}

} // namespace

/* ------------------------------------------------------------ lifecycle */

Int32 JorvMdrv_scInit(const Jcore_Ops *const (&inOps)[JORV_M2M_SC_INST_MAX],
                      const Jcore_Ops *const (&outOps)[JORV_M2M_SC_INST_MAX])
{
    const ScCoreTables cores = {inOps, outOps};
    const Jorv_DrvSetUp setUp = {scSetUp, scUndoSetUp, &cores};
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    /* The driver lock guards the shared pools; each instance's own lock,
     * made by the set-up, its open state. */
    const Int32 status = Jorv_drvInitObj(NULL, 0U, &gScDrvLock, NULL, &JorvMdrv_ScDriverOps, &setUp, &step);
    if (JORV_DRV_INIT_NO_REGISTER == step) {
        JORV_ERRPRINT("FAIL: Driver Register Failed\n");
    }
    return status;
}

Int32 JorvMdrv_scDeInit(void)
{
    /* Refused while a handle is open. */
    for (const JorvMdrv_ScInstObj &inst : JorvMdrvScInstObjects) {
        if ((TRUE == inst.initDone) && (0U != inst.openCnt)) {
            return TRLX_EFAIL;
        }
    }
    {
        Tarnos_MaskLock mask;
        (void)TRLX_unregisterDriver(&JorvMdrv_ScDriverOps);
    }
    (void)scUndoSetUp();
    if (NULL != gScDrvLock) {
        Semaphore_delete(&gScDrvLock);
        gScDrvLock = NULL;
    }
    return TRLX_SOK;
}

/* --------------------------------------------------------------- create */

Tdrv_Handle JorvMdrv_scCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                              const TRLX_DrvCbParams *tdmCbParams)
{
    Jorv_M2mScCreateParams args = {};
    Int32 status = checkCreate(drvId, instanceId, createArgs, tdmCbParams, &args);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("ERROR\n");
        writeCreateStatus(createStatusArgs, status);
        return NULL;
    }
    JorvMdrv_ScInstObj *inst = Jorv_drvPoolFindIf(JorvMdrvScInstObjects, [instanceId](const JorvMdrv_ScInstObj &o) {
        return (TRUE == o.initDone) && (NULL != o.instSemHandle) && (instanceId == o.instId);
    });
    if (NULL == inst) {
        JORV_ERRPRINT("EINVALID_PARAMS: Invalid Driver Name\n");
        writeCreateStatus(createStatusArgs, TRLX_EINVALID_PARAMS);
        return NULL;
    }
    JorvMdrv_ScHandleObj *h = NULL;
    {
        Tarnos_SemLock pools(gScDrvLock);
        Tarnos_SemLock lock(inst->instSemHandle);
        if (JORV_M2M_SC_MAX_HANDLES == inst->openCnt) {
            JORV_ERRPRINT("EINVALID_PARAMS: More handles than max supported                   handles %d\n",
                          static_cast<int>(JORV_M2M_SC_MAX_HANDLES));
            JORV_ERRPRINT("ERROR\n");
            status = TRLX_EALLOC;
        } else {
            h = createLocked(inst, args, tdmCbParams, &status);
        }
    }
    writeCreateStatus(createStatusArgs, status);
    return h;
}

/* --------------------------------------------------------------- delete */

Int32 JorvMdrv_scDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    JorvMdrv_ScHandleObj *h = JorvMdrvScFindHandle(handle);
    if (NULL == h) {
        JORV_ERRPRINT("EBADARGS: not a handle of the driver\n");
        return TRLX_EBADARGS;
    }
    JorvMdrv_ScInstObj *inst = h->parent;
    Tarnos_SemLock pools(gScDrvLock);
    Tarnos_SemLock lock(inst->instSemHandle);
    if (0U != JorvMdrv_reqOutstanding(&h->reqs)) {
        return TRLX_EAGAIN;
    }
    inst->openCnt--;
    const ScReached all = {TRUE, TRUE, TRUE, TRUE, (0U == inst->openCnt) ? TRUE : FALSE};
    releaseHandle(h, inst, all);
    return TRLX_SOK;
}
