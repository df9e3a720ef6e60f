/*
 * Memory-to-memory deinterlacer driver: initialisation and registration,
 * the create check, create and delete.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/m2m/src/jorvdrv_m2mFrameCheck.h"
#include "drivers/m2m/src/jorvdrv_m2mDei.h"
#include "drivers/m2m/src/jorvdrv_m2mDeiHq.h"
#include "jorv_m2mSc.h"
#include "hal/src/jorvhal_jorv.h"
#include "core/src/jcore_dwp.h"
#include "core/src/jcore_vip.h"
#include "hal/src/jorvhal_dei.h"

JorvMdrv_DeiInitParams deiMdrvInitParams[JORVMDRV_DEI_NUM_INST] = {
    {0u, 0u, {JRM_RESOURCE_PRI_VIDEO_PATH, JRM_RESOURCE_WB0_PATH, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID},
     {0u, 0u, 0u}, {NULL, NULL, NULL}},
    {1u, 0u, {JRM_RESOURCE_PRI_VIDEO_PATH, JRM_RESOURCE_WB0_PATH, JRM_RESOURCE_SEC0_MUX, JRM_RESOURCE_INVALID},
     {0u, 0u, 0u}, {NULL, NULL, NULL}},
    {2u, 0u, {JRM_RESOURCE_PRI_VIDEO_PATH, JRM_RESOURCE_WB0_PATH, JRM_RESOURCE_SEC0_MUX, JRM_RESOURCE_INVALID},
     {0u, 0u, 0u}, {NULL, NULL, NULL}},
    {3u, 1u, {JRM_RESOURCE_AUX_VIDEO_PATH, JRM_RESOURCE_WB1_PATH, JRM_RESOURCE_INVALID, JRM_RESOURCE_INVALID},
     {1u, 1u, 1u}, {NULL, NULL, NULL}},
    {4u, 1u, {JRM_RESOURCE_AUX_VIDEO_PATH, JRM_RESOURCE_WB1_PATH, JRM_RESOURCE_SEC1_MUX, JRM_RESOURCE_INVALID},
     {1u, 1u, 1u}, {NULL, NULL, NULL}},
    {5u, 1u, {JRM_RESOURCE_AUX_VIDEO_PATH, JRM_RESOURCE_WB1_PATH, JRM_RESOURCE_SEC1_MUX, JRM_RESOURCE_INVALID},
     {1u, 1u, 1u}, {NULL, NULL, NULL}},
};

JorvMdrv_DeiInstObj JorvMdrvDeiInstObjects[JORVMDRV_DEI_NUM_INST];
JorvMdrv_DeiFrameCopies gJorvMdrvDeiFrameCopies;

const TRLX_DrvOps JorvMdrvDeiOps = {
    JORV_DRVID_M2M_DEI, JorvMdrv_deiCreate,          JorvMdrv_deiDelete,          JorvMdrv_deiControl, NULL,
    NULL,               JorvMdrv_deiProcessFrms, JorvMdrv_deiGetProcessedFrms,
};

namespace {

constexpr UInt32 kNoScaler = JORVMDRV_DEI_MAX_CORE;

Bool is420(UInt32 df)
{
    return ((TRLX_DF_YUV420SP_UV == df) || (TRLX_DF_YUV420SP_VU == df) || (TRLX_DF_YUV420P == df)) ? TRUE : FALSE;
}

Bool ctxFieldsHeld(const JorvMdrv_DeiChObj *chObj)
{
    return ((TRUE == chObj->isCtxFieldInit) ||
            (0u == JorvUtils_queIsEmpty(const_cast<JorvUtils_QueHandle *>(&chObj->agedCtxFieldQ))))
               ? TRUE
               : FALSE;
}

void resetCurScFactor(JorvMdrv_DeiInstObj *instObj, UInt32 s)
{
    instObj->curScFactor[s].hsType = JORV_SC_HST_MAX;
    instObj->curScFactor[s].hScalingSet = JORV_SC_SET_MAX;
    instObj->curScFactor[s].vsType = JORV_SC_VST_MAX;
    instObj->curScFactor[s].vScalingSet = 2u;
}


Int32 allocResrc(JorvMdrv_DeiInstObj *instObj)
{
    for (UInt32 i = 0u; i < JORVMDRV_DEI_MAX_RESRC; i++) {
        const Jrm_Resource r = instObj->resrcId[i];
        if (JRM_RESOURCE_INVALID == r) {
            continue;
        }
        if (TRLX_SOK != Jrm_allocResource(r)) {
            JORV_ERRPRINT("Could not allocate resource %d!\n", static_cast<int>(r));
            for (UInt32 k = 0u; k < i; k++) {
                if (JRM_RESOURCE_INVALID != instObj->resrcId[k]) {
                    const Int32 s = Jrm_releaseResource(instObj->resrcId[k]);
                    JORV_assert(TRLX_SOK == s);
                    (void)s;
                }
            }
            return TRLX_EALLOC;
        }
    }
    return TRLX_SOK;
}

} // namespace

/* --------------------------------------------------------- lifecycle */

Int32 jorvMdrvDeiInit(void)
{
    memset(JorvMdrvDeiInstObjects, 0, sizeof(JorvMdrvDeiInstObjects));
    memset(&gJorvMdrvDeiPoolObj, 0, sizeof(gJorvMdrvDeiPoolObj));
    JorvMdrv_frameCopyPoolInit(&gJorvMdrvDeiFrameCopies);
    JorvMdrv_DeiPoolObj *pool = &gJorvMdrvDeiPoolObj;
    JorvUtils_initPool(&pool->handlePoolPrm, pool->handleMemPool, JORVMDRV_DEI_NUM_HANDLE_OBJ,
                       sizeof(JorvMdrv_DeiHandleObj), pool->handleMemFlag);
    JorvUtils_initPool(&pool->chPoolPrm, pool->chMemPool, JORVMDRV_DEI_NUM_CH_OBJ, sizeof(JorvMdrv_DeiChObj),
                       pool->chMemFlag);
    JorvUtils_initPool(&pool->qObjPoolPrm, pool->qObjMemPool, JORVMDRV_DEI_NUM_QOBJ, sizeof(JorvMdrv_DeiQueueObj),
                       pool->qObjMemFlag);
    for (UInt32 i = 0u; i < JORVMDRV_DEI_NUM_INST; i++) {
        const JorvMdrv_DeiInitParams &row = deiMdrvInitParams[i];
        JorvMdrv_DeiInstObj *inst = &JorvMdrvDeiInstObjects[i];
        JORV_assert(NULL != row.coreOps[JORVMDRV_DEI_DEI_CORE_IDX]);
        inst->instSem = Semaphore_create(1, NULL);
        if (NULL == inst->instSem) {
            JORV_ERRPRINT("Instance semaphore create failed!!\n");
            (void)jorvMdrvDeiDeInit();
            return TRLX_EALLOC;
        }
        inst->drvInstId = row.drvInstId;
        inst->secMuxInstId = row.secMuxInstId;
        for (UInt32 r = 0u; r < JORVMDRV_DEI_MAX_RESRC; r++) {
            inst->resrcId[r] = row.resrcId[r];
        }
        for (UInt32 c = 0u; c < JORVMDRV_DEI_MAX_CORE; c++) {
            inst->coreInstId[c] = row.coreInstId[c];
            inst->coreOps[c] = row.coreOps[c];
            inst->isCoreReq[c] = (NULL != row.coreOps[c]) ? TRUE : FALSE;
        }
        inst->numInListReq = (TRUE == inst->isCoreReq[JORVMDRV_DEI_DEI_CORE_IDX]) ? 1u : 0u;
        inst->numOutListReq = ((TRUE == inst->isCoreReq[JORVMDRV_DEI_WB_CORE_IDX]) ? 1u : 0u) +
                              ((TRUE == inst->isCoreReq[JORVMDRV_DEI_VIP_CORE_IDX]) ? 1u : 0u);
        inst->openCnt = 0u;
        for (UInt32 s = 0u; s < JORV_M2M_DEI_SCALAR_ID_MAX; s++) {
            inst->enableFilterSelect[s] = FALSE;
            inst->enableLazyLoading[s] = FALSE;
            inst->scalarCoreId[s] = (0u == s) ? JORVMDRV_DEI_DEI_CORE_IDX : kNoScaler;
            inst->curScFactor[s].hsType = JORV_SC_HST_MAX;
            inst->curScFactor[s].hScalingSet = JORV_SC_SET_MAX;
            inst->curScFactor[s].vsType = JORV_SC_VST_MAX;
            inst->curScFactor[s].vScalingSet = 2u;
        }
        inst->initDone = TRUE;
    }
    return TRLX_SOK;
}

Int32 jorvMdrvDeiDeInit(void)
{
    for (UInt32 i = 0u; i < JORVMDRV_DEI_NUM_INST; i++) {
        JorvMdrv_DeiInstObj *inst = &JorvMdrvDeiInstObjects[i];
        if (TRUE != inst->initDone) {
            /* An init that failed here: its semaphore is all there is. */
            if (NULL != inst->instSem) {
                Semaphore_delete(&inst->instSem);
                inst->instSem = NULL;
            }
            continue;
        }
        if (0u != inst->openCnt) {
            JORV_ERRPRINT("%d handles of driver inst %d not closed!\n", static_cast<int>(inst->openCnt),
                          static_cast<int>(i));
            return TRLX_EDRIVER_INUSE;
        }
        inst->drvInstId = 0u;
        for (UInt32 c = 0u; c < JORVMDRV_DEI_MAX_CORE; c++) {
            inst->coreInstId[c] = 0u;
            inst->isCoreReq[c] = FALSE;
            inst->coreOps[c] = NULL;
        }
        if (NULL != inst->instSem) {
            Semaphore_delete(&inst->instSem);
            inst->instSem = NULL;
        }
        inst->initDone = FALSE;
    }
    return TRLX_SOK;
}

Int32 JorvMdrv_deiInit(const Jcore_Ops *deiOps, const Jcore_Ops *wbOps, const Jcore_Ops *vipOps)
{
    for (UInt32 i = 0u; i < JORVMDRV_DEI_NUM_INST; i++) {
        deiMdrvInitParams[i].coreOps[JORVMDRV_DEI_DEI_CORE_IDX] = deiOps;
        deiMdrvInitParams[i].coreOps[JORVMDRV_DEI_WB_CORE_IDX] = ((1u == i) || (4u == i)) ? NULL : wbOps;
        deiMdrvInitParams[i].coreOps[JORVMDRV_DEI_VIP_CORE_IDX] = ((0u == i) || (3u == i)) ? NULL : vipOps;
    }
    Int32 status = jorvMdrvDeiInit();
    if (TRLX_SOK != status) {
        return status;
    }
    status = TRLX_registerDriver(&JorvMdrvDeiOps);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Registering to TRLX driver manager failed\n");
        (void)jorvMdrvDeiDeInit();
    }
    return status;
}

Int32 JorvMdrv_deiDeInit(void)
{
    Int32 status;
    {
        Tarnos_MaskLock mask;
        status = TRLX_unregisterDriver(&JorvMdrvDeiOps);
    }
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Unregistering from TRLX driver manager failed\n");
    }
    return status | jorvMdrvDeiDeInit();
}

JorvMdrv_DeiInstObj *jorvMdrvDeiFindInst(UInt32 instId)
{
    for (JorvMdrv_DeiInstObj &inst : JorvMdrvDeiInstObjects) {
        if ((TRUE == inst.initDone) && (inst.drvInstId == instId)) {
            return &inst;
        }
    }
    return NULL;
}

/* ------------------------------------------------------------ create */

namespace {

template <typename T> Bool readOpt(const T *host, T *own, JorvMdrv_ReadOnce *ro)
{
    const T *view = NULL;
    return JorvMdrv_readOptRec(host, own, &view, ro);
}

/* One channel record (whole in host memory) and the records it points to,
 * each read once (channels may share records; a record laid over another
 * channel's record or its records is refused). */
void readChRec(const Jorv_M2mDeiChParams *host, JorvMdrv_DeiChRec *r, JorvMdrv_ReadOnce *ro)
{
    memset(r, 0, sizeof(*r));
    if (TRLX_SOK != JorvMdrv_readOnce(ro, &r->rec, host, static_cast<UInt32>(sizeof(r->rec)))) {
        return;
    }
    const Jorv_M2mDeiChParams &g = r->rec;
    r->outFmtVipOk = readOpt(g.outFmtVip, &r->outFmtVip, ro);
    r->recordsOk = (r->outFmtVipOk && readOpt(g.outFmtDei, &r->outFmtDei, ro) &&
                    readOpt(g.inFmtFldN_1, &r->inFmtFldN_1, ro) && readOpt(g.deiHqCfg, &r->deiHqCfg, ro) &&
                    readOpt(g.deiCfg, &r->deiCfg, ro) && readOpt(g.scCfg, &r->scCfg, ro) &&
                    readOpt(g.vipScCfg, &r->vipScCfg, ro) && readOpt(g.deiCropCfg, &r->deiCropCfg, ro) &&
                    readOpt(g.vipCropCfg, &r->vipCropCfg, ro) && readOpt(g.subFrameParams, &r->subFrameParams, ro))
                       ? TRUE
                       : FALSE;
}

} // namespace

Int32 jorvMdrvDeiCheckParams(const Jorv_M2mDeiCreateParams *createPrms, UInt32 instId, JorvMdrv_DeiChRec *recs)
{
    Int32 retVal = TRLX_SOK;
    const UInt32 numCh = createPrms->numCh;
    const Bool perCh = (JORV_M2M_DEI_MODE_PER_CHANNEL == createPrms->mode) ? TRUE : FALSE;
    if ((0u == numCh) || (numCh > JORV_M2M_DEI_MAX_CH_PER_INST)) {
        JORV_ERRPRINT("Invalid number of channels(%d) - Supported max channels %d\n", static_cast<int>(numCh),
                      static_cast<int>(JORV_M2M_DEI_MAX_CH_PER_INST));
        retVal = TRLX_EINVALID_PARAMS;
    }
    const Jorv_M2mDeiChParams *chp = createPrms->chParams;
    /* The records lie in host memory: the whole array first, then each is
     * read once and only the copies are looked at. */
    const UInt32 numRec = (perCh && (TRLX_SOK == retVal)) ? numCh : 1u;
    Bool haveRecords = FALSE;
    if (NULL == chp) {
        JORV_ERRPRINT("NULL pointer: Ch Params\n");
        retVal = TRLX_EBADARGS;
    } else if (!Jorv_hostArrayIsValid(chp, numRec, sizeof(Jorv_M2mDeiChParams))) {
        JORV_ERRPRINT("EBADARGS: channel records at 0x%08x are not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(chp)));
        retVal = TRLX_EBADARGS;
    } else {
        JorvMdrv_ReadOnce ro;
        JorvMdrv_readOnceInit(&ro);
        for (UInt32 ch = 0u; ch < numRec; ch++) {
            readChRec(&chp[ch], &recs[ch], &ro);
        }
        haveRecords = TRUE;
    }
    if ((TRLX_SOK == retVal) && perCh) {
        const Bool in0 = is420(recs[0].rec.inFmt.dataFormat);
        Bool vipOk = recs[0].outFmtVipOk;
        const Bool vip0is420 = (vipOk && (NULL != recs[0].rec.outFmtVip)) ? is420(recs[0].outFmtVip.dataFormat) : FALSE;
        for (UInt32 ch = 1u; ch < numCh; ch++) {
            if (is420(recs[ch].rec.inFmt.dataFormat) != in0) {
                JORV_ERRPRINT("YUV422 and YUV420 input data format not supported for different channels of the "
                              "same handle\n");
                retVal = TRLX_EINVALID_PARAMS;
                break;
            }
            if (TRUE != recs[ch].outFmtVipOk) {
                vipOk = FALSE;
            }
            if (vipOk && (NULL != recs[ch].rec.outFmtVip) && (is420(recs[ch].outFmtVip.dataFormat) != vip0is420)) {
                JORV_ERRPRINT("YUV422 and YUV420 VIP out data format not supported for different channels of the "
                              "same handle\n");
                retVal = TRLX_EINVALID_PARAMS;
                break;
            }
        }
    }
    if (((0u == instId) || (3u == instId)) && (TRUE == createPrms->isVipScReq)) {
        JORV_ERRPRINT("VIP scalar cannot be enabled for this instances\n");
        retVal = TRLX_EINVALID_PARAMS;
    }
    if ((TRLX_SOK == retVal) && haveRecords && ((3u == instId) || (4u == instId) || (5u == instId))) {
        for (UInt32 ch = 0u; ch < numRec; ch++) {
            if ((NULL != recs[ch].rec.deiCfg) || (NULL != recs[ch].rec.deiHqCfg)) {
                JORV_ERRPRINT("DEI config for this instances should be NULL\n");
                retVal = TRLX_EINVALID_PARAMS;
                break;
            }
        }
    }
    if ((JORV_M2M_DEI_MODE_PER_HANDLE != createPrms->mode) && (JORV_M2M_DEI_MODE_PER_CHANNEL != createPrms->mode)) {
        JORV_ERRPRINT("Invalid mode %d\n", static_cast<int>(createPrms->mode));
        retVal = TRLX_EINVALID_PARAMS;
    }
    return retVal;
}

Tdrv_Handle JorvMdrv_deiCreate(UInt32 drvId, UInt32 instId, Ptr createArgs, Ptr createStatusArgs,
                               const TRLX_DrvCbParams *tdmCbPrms)
{
    (void)drvId;
    JorvMdrv_DeiHandleObj *hObj = NULL;
    JorvMdrv_DeiInstObj *instObj = NULL;
    Int32 retVal = TRLX_SOK;
    Bool coresOpened = FALSE;
    Bool memAllocated = FALSE;
    Bool resrcTaken = FALSE;
    Bool registered = FALSE;
    Jorv_M2mDeiCreateParams prms;
    JorvMdrv_DeiChRec recs[JORV_M2M_DEI_MAX_CH_PER_INST];
    do {
        if ((NULL == createArgs) || (NULL == createStatusArgs) || (NULL == tdmCbPrms)) {
            JORV_ERRPRINT("NULL pointer\n");
            retVal = TRLX_EBADARGS;
            break;
        }
        /* Read once; only the copy is checked and used. */
        if (TRLX_SOK != JorvMdrv_readArgsRec(&prms, createArgs)) {
            JORV_ERRPRINT("EBADARGS: create record at 0x%08x is not in shared memory\n",
                          static_cast<unsigned>(Jorv_ptrToAddr(createArgs)));
            retVal = TRLX_EBADARGS;
            break;
        }
        instObj = jorvMdrvDeiFindInst(instId);
        if (NULL == instObj) {
            JORV_ERRPRINT("Invalid instance ID\n");
            retVal = TRLX_EINVALID_PARAMS;
            break;
        }
        (void)Semaphore_pend(instObj->instSem, TARNOS_WAIT_FOREVER);
        if (JORVMDRV_DEI_MAX_HANDLES <= instObj->openCnt) {
            JORV_ERRPRINT("Only %d handles supported per instance!\n", static_cast<int>(JORVMDRV_DEI_MAX_HANDLES));
            retVal = TRLX_EALLOC;
            break;
        }
        retVal = jorvMdrvDeiCheckParams(&prms, instId, recs);
        if (TRLX_SOK != retVal) {
            break;
        }
        hObj = jorvMdrvDeiAllocHandleObj(&prms, recs, instObj, tdmCbPrms, &retVal);
        if (NULL == hObj) {
            JORV_ERRPRINT("Handle allocation failed\n");
            /* A host record outside shared memory or a bad slice size keeps
             * its own status; everything else is an allocation failure. */
            if (TRLX_EBADARGS != retVal) {
                retVal = TRLX_EALLOC;
            }
            break;
        }
        /* Its records on the request layer: one group, one descriptor set. */
        JorvMdrv_reqOpen(&hObj->reqs, &gJorvMdrvDeiReqOps, hObj, &instObj->mlmHandle, &hObj->reqGroup,
                         JORVMDRV_DEI_MAX_DESC_SET, NULL);
        retVal = jorvMdrvDeiOpenCores(hObj);
        if (TRLX_SOK != retVal) {
            JORV_ERRPRINT("Opening of cores failed\n");
            break;
        }
        coresOpened = TRUE;
        retVal = jorvMdrvDeiAllocCoreMem(hObj);
        if (TRLX_SOK != retVal) {
            JORV_ERRPRINT("Core memory alloc failed\n");
            break;
        }
        memAllocated = TRUE;
        retVal = jorvMdrvDeiProgramDesc(hObj);
        if (TRLX_SOK != retVal) {
            JORV_ERRPRINT("Programming of cores failed\n");
            break;
        }
        if (0u == instObj->openCnt) {
            if (TRLX_SOK != allocResrc(instObj)) {
                JORV_ERRPRINT("Resource alloc failed\n");
                retVal = TRLX_EALLOC;
                break;
            }
            resrcTaken = TRUE;
            if (TRUE == instObj->isCoreReq[JORVMDRV_DEI_VIP_CORE_IDX]) {
                (void)JorvHal_jorvSecMuxSrcSelect((0u == instObj->secMuxInstId) ? 0u : 1u,
                                                  JORVHAL_JORV_SEC_MUX_SRC_DEFAULT);
            }
            memset(&instObj->mlmInfo, 0, sizeof(instObj->mlmInfo));
            instObj->mlmInfo.reqCompleteCb = JorvMdrv_deiMlmCbFxn;
            instObj->mlmInfo.isChannelStatic = FALSE;
            instObj->mlmHandle = Mlm_register(&instObj->mlmInfo);
            if (NULL == instObj->mlmHandle) {
                JORV_ERRPRINT("Registration with MLM failed!\n");
                retVal = TRLX_EALLOC;
                break;
            }
            registered = TRUE;
            /* Another instance of the path may have loaded the shared
             * scalers since: the first lazy request loads. */
            for (UInt32 sc = 0u; sc < JORV_M2M_DEI_SCALAR_ID_MAX; sc++) {
                resetCurScFactor(instObj, sc);
            }
        }
        for (UInt32 s = 0u; s < JORV_M2M_DEI_SCALAR_ID_MAX; s++) {
            if (TRUE == instObj->enableLazyLoading[s]) {
                retVal = jorvMdrvDeiModifyLazyLoadingCfg(hObj, s, TRUE, TRUE);
                if (TRLX_SOK != retVal) {
                    JORV_ERRPRINT("Failed to modify lazy loading config!\n");
                    break;
                }
            }
        }
        if (TRLX_SOK != retVal) {
            break;
        }
        instObj->openCnt++;
    } while (FALSE);

    if ((TRLX_SOK != retVal) && (NULL != hObj)) {
        if (registered) {
            const Int32 s = Mlm_unRegister(instObj->mlmHandle);
            JORV_assert(TRLX_SOK == s);
            (void)s;
            instObj->mlmHandle = NULL;
        }
        if (resrcTaken) {
            const Int32 s = jorvMdrvDeiFreeResrc(instObj);
            JORV_assert(TRLX_SOK == s);
            (void)s;
        }
        if (memAllocated) {
            (void)jorvMdrvDeiFreeCoreMem(hObj);
        }
        if (coresOpened) {
            (void)jorvMdrvDeiCloseCores(hObj);
        }
        (void)jorvMdrvDeiFreeHandleObj(hObj);
        hObj = NULL;
    }
    if (NULL != createStatusArgs) {
        /* A refusal answers in the first word only. */
        const Jorv_M2mDeiCreateStatus st = {retVal, JORVMDRV_DEI_MAX_HANDLES, JORV_M2M_DEI_MAX_CH_PER_INST, 1u,
                                            JORV_M2M_DEI_MAX_REQ_IN_QUEUE};
        (void)JorvMdrv_writeArgs(createStatusArgs, &st, (TRLX_SOK == retVal) ? sizeof(st) : sizeof(st.retVal));
    }
    if ((NULL != instObj) && (NULL != createArgs) && (NULL != createStatusArgs) && (NULL != tdmCbPrms)) {
        Semaphore_post(instObj->instSem);
    }
    return hObj;
}

/* ------------------------------------------------------------ delete */

Int32 JorvMdrv_deiDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(handle);
    if (NULL == hObj) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    Int32 retVal = TRLX_SOK;
    const UInt32 pending = JorvMdrv_reqOutstanding(&hObj->reqs);
    if (0u != pending) {
        JORV_ERRPRINT("Still %d request pending. Dequeue all before closing!!\n", static_cast<int>(pending));
        retVal = TRLX_EAGAIN;
    }
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        if (ctxFieldsHeld(hObj->chObjs[ch])) {
            JORV_ERRPRINT("Context fields are not retrived back. Try TRLX_stop ()                  before closing!!\n");
            return TRLX_EAGAIN;
        }
    }
    if (TRLX_SOK != retVal) {
        return retVal;
    }
    JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    (void)Semaphore_pend(instObj->instSem, TARNOS_WAIT_FOREVER);
    JORV_assert(0u != instObj->openCnt);
    instObj->openCnt--;
    if (0u == instObj->openCnt) {
        if (NULL != instObj->mlmHandle) {
            const Int32 s = Mlm_unRegister(instObj->mlmHandle);
            JORV_assert(TRLX_SOK == s);
            (void)s;
            instObj->mlmHandle = NULL;
        }
        const Int32 s = jorvMdrvDeiFreeResrc(instObj);
        JORV_assert(TRLX_SOK == s);
        (void)s;
    }
    (void)jorvMdrvDeiFreeCoreMem(hObj);
    (void)jorvMdrvDeiCloseCores(hObj);
    (void)jorvMdrvDeiFreeHandleObj(hObj);
    Semaphore_post(instObj->instSem);
    return TRLX_SOK;
}

/* ----------------------------------------------------------- requests */

namespace {

Bool isLazy(const JorvMdrv_DeiInstObj *instObj, UInt32 s) { return (TRUE == instObj->enableLazyLoading[s]) ? TRUE : FALSE; }

Bool factorValid(const JorvHal_ScFactorConfig &f)
{
    return ((JORV_SC_HST_MAX != f.hsType) && (JORV_SC_VST_MAX != f.vsType)) ? TRUE : FALSE;
}

/* The scaler's core for the handle, or JORVMDRV_DEI_MAX_CORE. */
UInt32 scCore(const JorvMdrv_DeiHandleObj *hObj, UInt32 s)
{
    if (s >= JORV_M2M_DEI_SCALAR_ID_MAX) {
        return kNoScaler;
    }
    const UInt32 core = hObj->scalarCoreId[s];
    if ((core >= JORVMDRV_DEI_MAX_CORE) || (TRUE != hObj->instObj->isCoreReq[core]) ||
        (NULL == hObj->instObj->coreOps[core])) {
        return kNoScaler;
    }
    return core;
}

/* A frame's buffers: the first plane is present, and every plane given is
 * 16-byte aligned and in host memory (the hardware reads and writes there). */
Bool frameBuffersOk(const TRLX_Frame *f)
{
    if (NULL == f->addr[0][0]) {
        return FALSE;
    }
    for (UInt32 r = 0u; r < 2u; r++) {
        for (UInt32 p = 0u; p < 3u; p++) {
            const UInt32 a = Jorv_ptrToAddr(f->addr[r][p]);
            if ((0u != a) && ((0u != (a & 0xFu)) || !Jorv_hostMemIsValid(a, 1u))) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

inline JorvMdrv_DeiFrameCopy &frameCopy(UInt16 k) { return gJorvMdrvDeiFrameCopies.copy[k]; }
inline UInt16 nextCopy(UInt16 k) { return gJorvMdrvDeiFrameCopies.link[k]; }

/* Where a list's frames go in a position's copy: 0 the input, 1 and 2 the
 * output lists, then the N-1 field. */
constexpr UInt32 kN1Frame = 1u + JORVMDRV_DEI_MAX_OUT_LIST;

TRLX_Frame *frameOf(JorvMdrv_DeiFrameCopy &c, UInt32 which)
{
    return (0u == which) ? &c.in : ((kN1Frame == which) ? &c.fldN1 : &c.out[which - 1u]);
}

/* Reads a host frame list once into the request: its count and run-time
 * record, and the frame pointers (the host's frames go back by them). */
Int32 takeList(const TRLX_FrameList *host, JorvMdrv_DeiListCopy *copy, UInt32 maxFrames)
{
    TRLX_FrameList l;
    if (TRLX_SOK != Jorv_hostReadFrameList(&l, host)) {
        JORV_ERRPRINT("EBADARGS: frame list at 0x%08x is not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(host)));
        return TRLX_EBADARGS;
    }
    const UInt32 n = l.numFrames;
    if ((0u == n) || (n > maxFrames) || (n > JORV_M2M_DEI_MAX_CH_PER_INST)) {
        JORV_ERRPRINT("Number of frames %d out of range!!\n", static_cast<int>(n));
        return TRLX_EOUT_OF_RANGE;
    }
    copy->numFrames = n;
    copy->perListCfg = l.perListCfg;
    memcpy(copy->frames, l.frames, n * sizeof(l.frames[0]));
    return TRLX_SOK;
}

/* Reads the list's frames once into the positions' copies (which: where),
 * each whole in host memory with its buffers there too. */
Int32 takeFrames(const JorvMdrv_DeiListCopy &list, UInt16 frames, UInt32 which)
{
    UInt16 k = frames;
    for (UInt32 i = 0u; i < list.numFrames; i++, k = nextCopy(k)) {
        TRLX_Frame *f = frameOf(frameCopy(k), which);
        if (TRLX_SOK != Jorv_hostReadFrame(f, list.frames[i])) {
            JORV_ERRPRINT("EBADARGS: frame %d at 0x%08x is not in shared memory\n", static_cast<int>(i),
                          static_cast<unsigned>(Jorv_ptrToAddr(list.frames[i])));
            return TRLX_EBADARGS;
        }
        if (!frameBuffersOk(f)) {
            JORV_ERRPRINT("EBADARGS: frame %d: buffers missing, not aligned or not in shared memory\n",
                          static_cast<int>(i));
            return TRLX_EBADARGS;
        }
    }
    return TRLX_SOK;
}

/* A list of the request, then its frames, as far as the first list's
 * count (the copies taken for it). */
Int32 takeListAndFrames(const TRLX_FrameList *host, JorvMdrv_DeiListCopy *copy, UInt32 maxFrames, UInt32 count,
                        UInt16 frames, UInt32 which)
{
    Int32 st = takeList(host, copy, maxFrames);
    if ((TRLX_SOK == st) && (copy->numFrames != count)) {
        JORV_ERRPRINT("Num frames don't match across framelist!!\n");
        st = TRLX_EINVALID_PARAMS;
    }
    return (TRLX_SOK == st) ? takeFrames(*copy, frames, which) : st;
}

/* The host's run-time record and its records, read once into *c. */
Int32 takeRt(const void *host, JorvMdrv_DeiRtCopy *c, JorvMdrv_ReadOnce *ro)
{
    if (TRLX_SOK != JorvMdrv_readOnce(ro, &c->rt, host, static_cast<UInt32>(sizeof(c->rt)))) {
        JORV_ERRPRINT("EBADARGS: run-time parameters at 0x%08x are not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(host)));
        return TRLX_EBADARGS;
    }
    const Jorv_M2mDeiRtParams h = c->rt;
    Jorv_M2mDeiRtParams &r = c->rt;
    if (!JorvMdrv_readOptRec(h.deiInFrmPrms, &c->deiIn, &r.deiInFrmPrms, ro) ||
        !JorvMdrv_readOptRec(h.deiOutFrmPrms, &c->deiOut, &r.deiOutFrmPrms, ro) ||
        !JorvMdrv_readOptRec(h.vipOutFrmPrms, &c->vipOut, &r.vipOutFrmPrms, ro) ||
        !JorvMdrv_readOptRec(h.deiScCropCfg, &c->deiCrop, &r.deiScCropCfg, ro) ||
        !JorvMdrv_readOptRec(h.vipScCropCfg, &c->vipCrop, &r.vipScCropCfg, ro) ||
        !JorvMdrv_readOptRec(h.deiScRtCfg, &c->deiSc, &r.deiScRtCfg, ro) ||
        !JorvMdrv_readOptRec(h.vipScRtCfg, &c->vipSc, &r.vipScRtCfg, ro) ||
        !JorvMdrv_readOptRec(h.deiRtCfg, &c->dei, &r.deiRtCfg, ro)) {
        JORV_ERRPRINT("EBADARGS: a run-time record is not in shared memory\n");
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

/* A working copy of a held run-time record, its member pointers leading to
 * its own members (a slice's band goes into it). */
void rtView(const JorvMdrv_DeiRtCopy &held, JorvMdrv_DeiRtCopy *v)
{
    *v = held;
    const Jorv_M2mDeiRtParams &h = held.rt;
    Jorv_M2mDeiRtParams &r = v->rt;
    r.deiInFrmPrms = (NULL != h.deiInFrmPrms) ? &v->deiIn : NULL;
    r.deiOutFrmPrms = (NULL != h.deiOutFrmPrms) ? &v->deiOut : NULL;
    r.vipOutFrmPrms = (NULL != h.vipOutFrmPrms) ? &v->vipOut : NULL;
    r.deiScCropCfg = (NULL != h.deiScCropCfg) ? &v->deiCrop : NULL;
    r.vipScCropCfg = (NULL != h.vipScCropCfg) ? &v->vipCrop : NULL;
    r.deiScRtCfg = (NULL != h.deiScRtCfg) ? &v->deiSc : NULL;
    r.vipScRtCfg = (NULL != h.vipScRtCfg) ? &v->vipSc : NULL;
    r.deiRtCfg = (NULL != h.deiRtCfg) ? &v->dei : NULL;
}

/* Each position's run-time records (the frame's, or the list's on the
 * first position) and a sliced channel's slice records, read once. */
Int32 takeRecords(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiListCopy &in, UInt16 frames)
{
    const Bool perCh = (JORV_M2M_DEI_MODE_PER_CHANNEL == hObj->mode) ? TRUE : FALSE;
    JorvMdrv_ReadOnce ro;  /* frames may share their records */
    JorvMdrv_readOnceInit(&ro);
    UInt16 k = frames;
    for (UInt32 i = 0u; i < in.numFrames; i++, k = nextCopy(k)) {
        JorvMdrv_DeiFrameCopy &c = frameCopy(k);
        const void *hostRt = perCh ? c.in.perFrameCfg : ((0u == i) ? in.perListCfg : NULL);
        c.rtPresent = FALSE;
        if (NULL != hostRt) {
            const Int32 st = takeRt(hostRt, &c.rt, &ro);
            if (TRLX_SOK != st) {
                return st;
            }
            c.rtPresent = TRUE;
        }
        const UInt32 ch = c.in.channelNum;
        c.sliced = ((ch < hObj->numCh) && (TRUE == hObj->chObjs[ch]->slcChObj.subFrameMdEnable)) ? TRUE : FALSE;
        c.answerNum = 0u;
        c.answerLines = 0u;
        if ((TRUE == c.sliced) &&
            ((0u == hObj->instObj->numOutListReq) ||
             (TRLX_SOK != JorvMdrv_readOnce(&ro, &c.inSub, c.in.subFrameInfo, sizeof(c.inSub))) ||
             !Jorv_hostPtrIsValid(c.out[0].subFrameInfo, sizeof(TRLX_SubFrameInfo)))) {
            JORV_ERRPRINT("EBADARGS: a sliced frame needs slice records in shared memory\n");
            return TRLX_EBADARGS;
        }
    }
    return TRLX_SOK;
}

/* The format of the path output list l of the channel feeds: the output
 * cores in order of use (write-back, then VIP). */
const TRLX_Format *outFmtOf(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiChObj *chObj, UInt32 l)
{
    const Bool wb = (TRUE == hObj->instObj->isCoreReq[JORVMDRV_DEI_WB_CORE_IDX]) ? TRUE : FALSE;
    return ((0u == l) && wb) ? &chObj->outFmtDei : &chObj->outFmtVip;
}

/* The frames of the channel being built, whole in host memory for the
 * sizes the cores program: the ones they hold, or the run-time sizes given
 * now (a sliced channel: the frames of its formats, its bands checked
 * apart). */
Bool buildFramesOk(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiChObj *chObj, UInt32 numOut,
                   const Jorv_M2mDeiRtParams *rt)
{
    const Bool sliced = (TRUE == chObj->slcChObj.subFrameMdEnable) ? TRUE : FALSE;
    const TRLX_Format in =
        sliced ? chObj->chPrms.inFmt : JorvMdrv_formatWithRt(chObj->heldIn, (NULL != rt) ? rt->deiInFrmPrms : NULL);
    if (!JorvMdrv_frameAddrsOk(&hObj->bldFrm[0], in)) {
        return FALSE;
    }
    for (UInt32 l = 0u; l < numOut; l++) {
        const TRLX_Format *fmt = outFmtOf(hObj, chObj, l);
        TRLX_Format out;
        if (fmt == &chObj->outFmtDei) {
            out = sliced ? chObj->outFmtDei : JorvMdrv_formatWithRt(chObj->heldOutDei, (NULL != rt) ? rt->deiOutFrmPrms : NULL);
        } else {
            out = JorvMdrv_formatWithRt(chObj->heldOutVip, (NULL != rt) ? rt->vipOutFrmPrms : NULL);
        }
        if (!JorvMdrv_frameAddrsOk(&hObj->bldFrm[1u + l], out)) {
            return FALSE;
        }
    }
    return TRUE;
}

/* A slice's band (moved frame, its record) inside the frame as given
 * (addresses, format) in every plane the format has. */
Bool bandInside(const TRLX_Frame &band, const Jorv_FrameParams &bp, const Ptr whole[2], const TRLX_Format &fmt)
{
    for (UInt32 p = 0u; p < JorvMdrv_planesOf(fmt.dataFormat); p++) {
        const UInt64 w0 = Jorv_ptrToAddr(whole[p]);
        const UInt64 w1 = w0 + Jorv_hostPlaneSpan(fmt.pitch[p], fmt.pitch[p],
                                                  Jorv_hostPlaneLines(fmt.dataFormat, p, fmt.height), 1u);
        const UInt64 b0 = Jorv_ptrToAddr(band.addr[0][p]);
        const UInt64 b1 = b0 + Jorv_hostPlaneSpan(bp.pitch[p], bp.pitch[p],
                                                  Jorv_hostPlaneLines(fmt.dataFormat, p, bp.height), 1u);
        if ((b0 < w0) || (b1 > w1)) {
            return FALSE;
        }
    }
    return TRUE;
}

/* A slice of a sliced channel (the frames copied in the handle): the
 * slice computed from the input slice record read at arrival, the frames
 * moved to the band and its geometry in the four records of the
 * deinterlacer path (scratch records when the request has none). */
Int32 startSlice(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, const JorvMdrv_DeiFrameCopy &fc,
                 JorvMdrv_DeiRtCopy *rt, const Jorv_M2mDeiRtParams **rtPrms)
{
    TRLX_Frame &inFrm = hObj->bldFrm[0];
    TRLX_Frame &outFrm = hObj->bldFrm[1];
    JorvMdrv_SubFrameChInst &slc = chObj->slcChObj;
    if (TRUE != fc.sliced) {
        JORV_ERRPRINT("EBADARGS: a sliced frame needs slice records in shared memory\n");
        return TRLX_EBADARGS;
    }
    if ((NULL != *rtPrms) && ((NULL == (*rtPrms)->deiInFrmPrms) || (NULL == (*rtPrms)->deiOutFrmPrms) ||
                              (NULL == (*rtPrms)->deiScCropCfg) || (NULL == (*rtPrms)->deiScRtCfg))) {
        JORV_ERRPRINT("EBADARGS: a slice needs all four deinterlacer run-time records\n");
        return TRLX_EBADARGS;
    }
    const TRLX_SubFrameInfo &inSub = fc.inSub;
    if (inSub.subFrameNum >= slc.noOfSlcs) {
        JORV_ERRPRINT("EBADARGS: slice %d of %d\n", static_cast<int>(inSub.subFrameNum),
                      static_cast<int>(slc.noOfSlcs));
        return TRLX_EBADARGS;
    }
    slc.subFrameNum = static_cast<UInt16>(inSub.subFrameNum);
    slc.slcLnsAvailable = static_cast<UInt16>(inSub.numInLines);
    if (0u == slc.subFrameNum) {
        jorvMdrvScSubFrameInitInfo(&slc);
        slc.numOutLines = 0u;
    }
    jorvMdrvScSubFrameCalcInfo(&slc);
    if (NULL == *rtPrms) {
        /* Scratch records: the channel's own geometry where the slice sets
         * nothing (the other pitches). */
        const TRLX_Format &in = chObj->chPrms.inFmt;
        const TRLX_Format &out = chObj->outFmtDei;
        memset(rt, 0, sizeof(*rt));
        rt->deiIn = {in.width, in.height, {in.pitch[0], in.pitch[1], in.pitch[2]}, chObj->chPrms.inMemType};
        rt->deiOut = {out.width, out.height, {out.pitch[0], out.pitch[1], out.pitch[2]}, chObj->chPrms.outMemTypeDei};
        rt->rt.deiInFrmPrms = &rt->deiIn;
        rt->rt.deiOutFrmPrms = &rt->deiOut;
        rt->rt.deiScCropCfg = &rt->deiCrop;
        rt->rt.deiScRtCfg = &rt->deiSc;
        *rtPrms = &rt->rt;
    }
    /* Only the write-back output takes the band: on a path without it the
     * first output is the VIP's, which writes its whole frame. */
    const Bool wb = (TRUE == hObj->instObj->isCoreReq[JORVMDRV_DEI_WB_CORE_IDX]) ? TRUE : FALSE;
    TRLX_Frame scratchOut = outFrm;
    const Ptr outWhole[2] = {outFrm.addr[0][0], outFrm.addr[0][1]};
    jorvMdrvDeiSubFrameUpdtBufAddrAndRtPrms(&slc, &inFrm, wb ? &outFrm : &scratchOut, &rt->deiIn, &rt->deiOut,
                                            &rt->deiCrop, &rt->deiSc);
    /* The band lies inside the frames (slices out of order cannot move
     * it past them). */
    if (!bandInside(inFrm, rt->deiIn, hObj->bldInAddr, chObj->chPrms.inFmt) ||
        (wb && !bandInside(outFrm, rt->deiOut, outWhole, chObj->outFmtDei))) {
        JORV_ERRPRINT("EBADARGS: slice %d lies outside its frames\n", static_cast<int>(slc.subFrameNum));
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

} // namespace

Int32 jorvMdrvDeiAgeCtxBufs(JorvMdrv_DeiChObj *chObj, TRLX_Frame *curFrame, UInt32 curFid, const Ptr addr[2])
{
    JORV_assert((NULL != chObj) && (NULL != curFrame) && (NULL != addr));
    if (TRUE != chObj->deiCoreCtxInfo.isDeinterlacing) {
        const Int32 st = JorvUtils_quePut(&chObj->agedCtxFieldQ, curFrame, 0);
        if (0 != st) {
            JORV_ERRPRINT("Could not put aged fields into channels Q");
        }
        return st;
    }
    JorvMdrv_DeiCtxBufObj *fifo = chObj->ctxFieldFifo;
    if (TRUE != chObj->isCtxFieldInit) {
        fifo[1] = {curFrame, 0xFFFFFFFu, {addr[0], addr[1]}};
        fifo[2] = {curFrame, 0xFFFFFFFu, {addr[0], addr[1]}};
        chObj->isCtxFieldInit = TRUE;
    } else {
        const JorvMdrv_DeiCtxBufObj out = fifo[2];
        fifo[2] = fifo[1];
        fifo[2].tth--;
        fifo[1] = fifo[0];
        fifo[1].tth--;
        if (0u == out.tth) {
            const Int32 st = JorvUtils_quePut(&chObj->agedCtxFieldQ, out.fieldCtxBuf, 0);
            if (0 != st) {
                JORV_ERRPRINT("Could not put aged fields into channels Q");
                return st;
            }
        } else if (out.tth < 0xFFFFFFDu) {
            JORV_ERRPRINT("Fields Age is in-correct %d", static_cast<int>(out.tth));
        }
    }
    fifo[0] = {curFrame, 2u, {addr[0], addr[1]}};
    Jcore_DeiUpdateContext &b = chObj->deiCoreCtxBuf;
    UInt32 fid = (TRLX_FID_BOTTOM == curFid) ? 0u : 1u;
    for (UInt32 i = 0u; (i < chObj->deiCoreCtxInfo.numPrevFld) && (i + 1u < JORVMDRV_DEI_MAX_CTX_FLD); i++) {
        const JorvMdrv_DeiCtxBufObj &f = fifo[i + 1u];
        JORV_assert(NULL != f.fieldCtxBuf);
        b.prevInBuf[i][0] = f.addr[0];
        b.prevInBuf[i][1] = f.addr[1];
        b.prevInFid[i] = fid;
        fid = 1u - fid;
    }
    return TRLX_SOK;
}

void jorvMdrvDeiSubFrameUpdtBufAddrAndRtPrms(const JorvMdrv_SubFrameChInst *slcData, TRLX_Frame *inFrm,
                                             TRLX_Frame *outFrm, Jorv_FrameParams *inPrms, Jorv_FrameParams *outPrms,
                                             Jorv_CropConfig *crop, Jorv_ScRtConfig *scRt)
{
    const JorvMdrv_SubFrameChInst &s = *slcData;
    outFrm->addr[0][0] = static_cast<UInt8 *>(outFrm->addr[0][0]) + (s.tarFrmW * s.tarBufOffset * 2u);
    if (TRLX_DF_YUV420SP_UV == s.dataFmt) {
        inFrm->addr[0][0] = static_cast<UInt8 *>(inFrm->addr[0][0]) + (s.srcBufOffset * s.srcFrmW);
        inFrm->addr[0][1] = static_cast<UInt8 *>(inFrm->addr[0][1]) + ((s.srcBufOffset >> 1) * s.srcFrmW);
        inPrms->pitch[0] = s.srcFrmW;
        inPrms->pitch[1] = s.srcFrmW;
    } else if (TRLX_DF_YUV422SP_UV == s.dataFmt) {
        /* 4:2:2 chroma has every line: it moves as far as the luma. */
        inFrm->addr[0][0] = static_cast<UInt8 *>(inFrm->addr[0][0]) + (s.srcBufOffset * s.srcFrmW);
        inFrm->addr[0][1] = static_cast<UInt8 *>(inFrm->addr[0][1]) + (s.srcBufOffset * s.srcFrmW);
        inPrms->pitch[0] = s.srcFrmW;
        inPrms->pitch[1] = s.srcFrmW;
    } else {
        inFrm->addr[0][0] = static_cast<UInt8 *>(inFrm->addr[0][0]) + (s.srcBufOffset * s.srcFrmW * 2u);
        inPrms->pitch[0] = 2u * s.srcFrmW;
    }
    inPrms->width = s.srcFrmW;
    inPrms->height = static_cast<UInt32>(s.srcH) + s.chrUsLnMemSlcTop + s.chrUsLnMemSlcBtm;
    outPrms->width = s.tarFrmW;
    outPrms->height = s.tarH;
    outPrms->pitch[0] = 2u * s.tarFrmW;
    scRt->scBypass = 0u;
    scRt->scSetPhInfo = 1u;
    if (0u == s.filtType) {
        scRt->rowAccInc = static_cast<UInt32>(s.rowAccIncr);
        scRt->rowAccOffset = static_cast<UInt32>(s.rowAccOffset);
        scRt->rowAccOffsetB = static_cast<UInt32>(s.rowAccOffsetB);
    } else {
        scRt->ravScFactor = s.ravScFactor;
        scRt->ravRowAccInit = static_cast<UInt32>(s.ravRowAccInit);
        scRt->ravRowAccInitB = static_cast<UInt32>(s.ravRowAccInitB);
    }
    crop->cropStartX = 0u;
    crop->cropStartY = s.scCropLnsTop;
    crop->cropWidth = s.srcFrmW;
    crop->cropHeight = s.srcH;
}

Int32 JorvMdrvDeiGetScFactorConfig(JorvMdrv_DeiHandleObj *hObj, UInt32 scalarId, UInt32 chNum, UInt32 descSet)
{
    (void)descSet; /* one descriptor set per handle */
    const UInt32 core = scCore(hObj, scalarId);
    if (kNoScaler == core) {
        JORV_ERRPRINT("Invalid Scalar ID\n");
        return TRLX_EINVALID_PARAMS;
    }
    const Jcore_Ops *ops = hObj->instObj->coreOps[core];
    const UInt32 last = (JORV_M2M_DEI_MODE_PER_HANDLE == hObj->mode) ? 1u : hObj->numCh;
    UInt32 from = 0u;
    UInt32 to = last;
    if (0xFFFFFFFFu != chNum) {
        if (chNum >= last) {
            return TRLX_SOK;
        }
        from = chNum;
        to = chNum + 1u;
    }
    for (UInt32 ch = from; ch < to; ch++) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
        const Int32 st = ops->getScFactorConfig(hObj->coreHandle[core], chObj->chNum, &chObj->scFactor[scalarId],
                                                &chObj->coreDescMem[0][core]);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("EFAIL: Getting the Scaling Factor Config Failed: ChNum %d\n", static_cast<int>(ch));
            return st;
        }
    }
    Int32 status = TRLX_SOK;
    for (UInt32 ch = from; ch < to; ch++) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
        const JorvHal_ScFactorConfig &f = chObj->scFactor[scalarId];
        if (!factorValid(f)) {
            continue;
        }
        Jcore_ScCoeffParams cp;
        memset(&cp, 0, sizeof(cp));
        cp.hScalingSet = f.hScalingSet;
        cp.vScalingSet = f.vScalingSet;
        status = ops->programScCoeff(hObj->coreHandle[core], 0u, &cp);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Could not get coeff memory pointers\n");
            continue;
        }
        chObj->horzCoeffMemPtr[core] = cp.horzCoeffMemPtr;
        chObj->vertCoeffMemPtr[core] = cp.vertCoeffMemPtr;
    }
    return status;
}

void jorvMdrvDeiCoeffStep(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, UInt32 descSet, UInt32 *reqFlags)
{
    JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    for (UInt32 s = 0u; s < JORV_M2M_DEI_SCALAR_ID_MAX; s++) {
        const UInt32 core = scCore(hObj, s);
        if (!isLazy(instObj, s) || (TRUE == reqFlags[s]) || !factorValid(chObj->scFactor[s]) || (kNoScaler == core)) {
            continue;
        }
        const JorvHal_ScFactorConfig &f = chObj->scFactor[s];
        JorvHal_ScFactorConfig &cur = instObj->curScFactor[s];
        Ptr hSlot = chObj->coeffDescPtr[descSet][2u * s];
        Ptr vSlot = chObj->coeffDescPtr[descSet][(2u * s) + 1u];
        JORV_assert((NULL != hSlot) && (NULL != vSlot));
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

Int32 jorvMdrvDeiModifyLazyLoadingCfg(JorvMdrv_DeiHandleObj *hObj, UInt32 scalarId, UInt32 enableLazyLoadingModified,
                                      UInt32 enableFilterSelectModified)
{
    (void)enableFilterSelectModified;
    if ((TRUE != enableLazyLoadingModified) || (scalarId >= JORV_M2M_DEI_SCALAR_ID_MAX)) {
        return TRLX_SOK;
    }
    JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    Int32 status = TRLX_SOK;
    /* Channel by channel, each under its own mask: a request built in
     * between finds every channel whole, before or after, and the masked
     * stretch stays one channel's work however many the handle has. */
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        Tarnos_MaskLock mask;
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
        if (isLazy(instObj, scalarId)) {
            const Int32 st = JorvMdrvDeiGetScFactorConfig(hObj, scalarId, ch, 0xFFFFFFFFu);
            if ((TRLX_SOK != st) && (TRLX_SOK == status)) {
                JORV_ERRPRINT("EFAIL: Getting the Scaling Factor Config Failed\n");
                status = st;
            }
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
            continue;
        }
        if (isLazy(instObj, 0u) && factorValid(chObj->scFactor[0])) {
            chObj->slcChObj.filtType = chObj->scFactor[0].vsType;
        }
        chObj->firstDesc[0] = chObj->shwCfgDesc[0];
        for (UInt32 s = 0u; s < JORV_M2M_DEI_SCALAR_ID_MAX; s++) {
            if (isLazy(instObj, s) && factorValid(chObj->scFactor[s]) && (kNoScaler != scCore(hObj, s)) &&
                (NULL != chObj->coeffDescPtr[0][2u * s])) {
                chObj->firstDesc[0] = chObj->coeffDescPtr[0][2u * s];
                break;
            }
        }
    }
    return status;
}

Int32 jorvMdrvDeiUpdateRtParams(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj,
                                const Jorv_M2mDeiRtParams *rtPrms, UInt32 descSet)
{
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    static const char *const kMsg[JORVMDRV_DEI_MAX_CORE] = {"Could not update runtime desc for DEI core!\n",
                                                            "Could not update runtime desc for DWP core!\n",
                                                            "Could not update runtime desc for VIP core!\n"};
    for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
        if (TRUE != instObj->isCoreReq[core]) {
            continue;
        }
        Jcore_DeiRtParams dei;
        Jcore_DwpRtParams dwp;
        Jcore_VipRtParams vip;
        const void *rec = NULL;
        if (NULL != rtPrms) {
            if (JORVMDRV_DEI_DEI_CORE_IDX == core) {
                dei = {rtPrms->deiInFrmPrms, NULL, rtPrms->deiOutFrmPrms, rtPrms->deiScCropCfg, rtPrms->deiScRtCfg,
                       rtPrms->deiRtCfg};
                rec = &dei;
            } else if (JORVMDRV_DEI_WB_CORE_IDX == core) {
                dwp = {rtPrms->deiOutFrmPrms};
                rec = &dwp;
            } else {
                vip = {rtPrms->deiInFrmPrms, rtPrms->vipOutFrmPrms, rtPrms->vipScCropCfg, rtPrms->vipScRtCfg,
                       chObj->deiCoreCtxInfo.isDeinterlacing};
                rec = &vip;
            }
        }
        const Int32 st = instObj->coreOps[core]->updateRtMem(hObj->coreHandle[core], &chObj->coreDescMem[descSet][core],
                                                            chObj->chNum, rec, 0u);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("%s", kMsg[core]);
        } else if ((NULL != rtPrms) && (TRUE != chObj->slcChObj.subFrameMdEnable)) {
            /* What a core took is what later requests are checked for (a
             * sliced channel's sizes are its bands'). */
            if (JORVMDRV_DEI_DEI_CORE_IDX == core) {
                chObj->heldIn = JorvMdrv_formatWithRt(chObj->heldIn, rtPrms->deiInFrmPrms);
            } else if (JORVMDRV_DEI_WB_CORE_IDX == core) {
                chObj->heldOutDei = JorvMdrv_formatWithRt(chObj->heldOutDei, rtPrms->deiOutFrmPrms);
            } else {
                chObj->heldOutVip = JorvMdrv_formatWithRt(chObj->heldOutVip, rtPrms->vipOutFrmPrms);
            }
        } else if ((NULL != rtPrms) && (JORVMDRV_DEI_VIP_CORE_IDX == core)) {
            chObj->heldOutVip = JorvMdrv_formatWithRt(chObj->heldOutVip, rtPrms->vipOutFrmPrms);
        }
        if ((JORVMDRV_DEI_DEI_CORE_IDX == core) && (NULL != rtPrms) && (NULL != rtPrms->deiRtCfg)) {
            if (TRUE == rtPrms->deiRtCfg->resetDei) {
                chObj->prevFldState = 0u;
            }
            if (TRUE == rtPrms->deiRtCfg->fldRepeat) {
                chObj->dontRotateCtxBuf = TRUE;
            }
        }
        if (TRLX_SOK != st) {
            return st;
        }
    }
    Int32 status = TRLX_SOK;
    for (UInt32 s = 0u; s < JORV_M2M_DEI_SCALAR_ID_MAX; s++) {
        if (isLazy(instObj, s)) {
            status = JorvMdrvDeiGetScFactorConfig(hObj, s, chObj->chNum, descSet);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("EFAIL: Getting the Scaling Factor Config Failed\n");
            }
        }
    }
    if (NULL != rtPrms) {
        chObj->isDescDirty[descSet] = DMEM_DESC_STATE_CLEAN;
    }
    return status;
}

Int32 jorvMdrvDeiUpdateChDesc(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, JorvMdrv_DeiQueueObj *qObj,
                              UInt32 frmCnt, UInt32 descSet)
{
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    const Jcore_DeiCtxInfo &ci = chObj->deiCoreCtxInfo;
    const TRLX_Frame *inFrm = &hObj->bldFrm[0];
    UInt32 outList = 0u;
    for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
        if (TRUE != instObj->isCoreReq[core]) {
            continue;
        }
        const TRLX_Frame *frm;
        UInt32 fid = 0u;
        if (JORVMDRV_DEI_DEI_CORE_IDX == core) {
            frm = inFrm;
            if (TRLX_FID_BOTTOM == inFrm->fid) {
                if (TRUE == ci.isDeinterlacing) {
                    fid = 1u;
                } else {
                    JORV_ERRPRINT("FID should be 0 for DEI bypass mode!!\n");
                }
            }
        } else {
            frm = &hObj->bldFrm[1u + outList++];
        }
        const Int32 st = instObj->coreOps[core]->updateDesc(hObj->coreHandle[core], &chObj->coreDescMem[descSet][core],
                                                           frm, fid);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("Could not update desc for core %d!\n", static_cast<int>(core));
            return st;
        }
    }
    const Bool needsCtx = ((TRUE == ci.isDeinterlacing) || (TRUE == ci.isTnrMode)) ? TRUE : FALSE;
    if (needsCtx && (TRUE != chObj->isDeiCtxBufSet)) {
        JORV_ERRPRINT("DEI context buffers are not set for channel %d!\n", static_cast<int>(chObj->chNum));
        return TRLX_EFAIL;
    }
    const Jcore_Ops *deiOps = instObj->coreOps[JORVMDRV_DEI_DEI_CORE_IDX];
    Jcore_Handle deiCore = hObj->coreHandle[JORVMDRV_DEI_DEI_CORE_IDX];
    const Jcore_DescMem *deiMem = &chObj->coreDescMem[descSet][JORVMDRV_DEI_DEI_CORE_IDX];
    Bool hqDone = FALSE;
    Int32 st = TRLX_SOK;
    if ((TRUE == ci.isTnrMode) || (JORV_DEIHQ_CTXMODE_APP_N_1 == hObj->deiHqCtxMode)) {
        st = jorvMdrvDeiHqCtxStep(hObj, chObj, qObj, frmCnt, &hqDone);
        if (TRLX_SOK != st) {
            return st;
        }
    }
    /* A picture sent in slices is one field: its first slice rotates the
     * context and ages the FIFO, the later ones reuse what it set (a later
     * slice with nothing held starts the history instead). */
    const Bool sameField = ((TRUE == chObj->slcChObj.subFrameMdEnable) && (0u != chObj->slcChObj.subFrameNum) &&
                            (TRUE == chObj->isCtxFieldInit))
                               ? TRUE
                               : FALSE;
    if ((TRUE == ci.isDeinterlacing) && !hqDone && sameField) {
        chObj->dontRotateCtxBuf = FALSE;
    } else if ((TRUE == ci.isDeinterlacing) && !hqDone) {
        /* The driver holds every context field (the only mode create selects). */
        if (chObj->prevFldState <= ci.numPrevFld) {
            (void)deiOps->updateMode(deiCore, chObj->chNum, deiMem, chObj->prevFldState);
        }
        const Jorv_DeiCtxInfo &need = chObj->deiCtxInfo;
        if (TRUE != chObj->dontRotateCtxBuf) {
            chObj->fldIdx = (0u == need.numFld) ? 0u : ((0u == chObj->fldIdx) ? need.numFld - 1u : chObj->fldIdx - 1u);
            chObj->mvIdx = (0u == need.numMv) ? 0u : ((0u == chObj->mvIdx) ? need.numMv - 1u : chObj->mvIdx - 1u);
            chObj->mvstmIdx =
                (0u == need.numMvstm) ? 0u : ((0u == chObj->mvstmIdx) ? need.numMvstm - 1u : chObj->mvstmIdx - 1u);
        }
        UInt32 k = chObj->mvIdx;
        UInt32 f = (TRLX_FID_BOTTOM == inFrm->fid) ? 1u : 0u;
        Jcore_DeiUpdateContext &b = chObj->deiCoreCtxBuf;
        for (UInt32 j = 0u; (j < ci.numMvIn) && (j < JCORE_DEI_MAX_MV_IN); j++) {
            f = 1u - f;
            JORV_assert((k < JORV_DEI_MAX_CTX_MV_BUF) && (NULL != chObj->deiCtxBuf.mvBuf[k]));
            b.mvInBuf[j] = chObj->deiCtxBuf.mvBuf[k];
            b.mvInFid[j] = f;
            k = ((k + 1u) >= need.numMv) ? 0u : (k + 1u);
        }
        if (0u != ci.numMvOut) {
            b.mvOutBuf = chObj->deiCtxBuf.mvBuf[k];
        }
        if ((chObj->prevFldState <= ci.numPrevFld) && (TRUE != chObj->dontRotateCtxBuf)) {
            chObj->prevFldState++;
        }
        chObj->dontRotateCtxBuf = FALSE;
    }
    const Bool held = ((TRUE == ci.isDeinterlacing) && sameField) ? TRUE : FALSE;
    st = (hqDone || held) ? TRLX_SOK
                          : jorvMdrvDeiAgeCtxBufs(chObj, qObj->inList.frames[frmCnt], inFrm->fid, hObj->bldInAddr);
    if (TRLX_SOK != st) {
        JORV_ERRPRINT("Error ageing context buffers in normal DEI mode!\n");
        return st;
    }
    if (needsCtx) {
        st = deiOps->updateContext(deiCore, chObj->chNum, deiMem, &chObj->deiCoreCtxBuf);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("Could not update DEI context desc!\n");
            return st;
        }
    }
    return TRLX_SOK;
}

namespace {

void keepBuildState(JorvMdrv_DeiChObj *c)
{
    JorvMdrv_DeiChBuildState &b = c->bldBefore;
    memcpy(b.ctxFieldFifo, c->ctxFieldFifo, sizeof(b.ctxFieldFifo));
    b.isCtxFieldInit = c->isCtxFieldInit;
    b.agedCtxFieldQ = c->agedCtxFieldQ;
    b.fldIdx = c->fldIdx;
    b.mvIdx = c->mvIdx;
    b.mvstmIdx = c->mvstmIdx;
    b.prevFldState = c->prevFldState;
    b.dontRotateCtxBuf = c->dontRotateCtxBuf;
    b.deiCoreCtxBuf = c->deiCoreCtxBuf;
    b.slcChObj = c->slcChObj;
}

/* The aged-field queue takes its indices and count back: what the build
 * put in is gone, what was there stays (nothing takes from it meanwhile). */
void restoreBuildState(JorvMdrv_DeiChObj *c)
{
    const JorvMdrv_DeiChBuildState &b = c->bldBefore;
    memcpy(c->ctxFieldFifo, b.ctxFieldFifo, sizeof(c->ctxFieldFifo));
    c->isCtxFieldInit = b.isCtxFieldInit;
    c->agedCtxFieldQ = b.agedCtxFieldQ;
    c->fldIdx = b.fldIdx;
    c->mvIdx = b.mvIdx;
    c->mvstmIdx = b.mvstmIdx;
    c->prevFldState = b.prevFldState;
    c->dontRotateCtxBuf = b.dontRotateCtxBuf;
    c->deiCoreCtxBuf = b.deiCoreCtxBuf;
    c->slcChObj = b.slcChObj;
}

/* The build from the request's copies into its descriptor set; the
 * request's numTouched: the frames whose channel state it may have moved. */
Int32 buildReq(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiQueueObj *qObj)
{
    const UInt32 descSet = qObj->req.set;
    JORV_assert(descSet < JORVMDRV_DEI_MAX_DESC_SET);
    qObj->numTouched = 0u;
    if ((descSet >= JORVMDRV_DEI_MAX_DESC_SET) || (JORVMDRV_NO_FRAME_COPY == qObj->frames)) {
        return TRLX_EFAIL;
    }
    Ptr link = hObj->rldDesc[descSet];
    UInt32 reqFlags[JORV_M2M_DEI_SCALAR_ID_MAX] = {FALSE, FALSE};
    const UInt32 numOut = qObj->req.procList.numOutLists;
    const JorvMdrv_DeiFrameCopy &first = frameCopy(qObj->frames);
    UInt16 k = qObj->frames;
    for (UInt32 i = 0u; i < qObj->inList.numFrames; i++, k = nextCopy(k)) {
        /* The frames as read when the request came; the cores get these. */
        JorvMdrv_DeiFrameCopy &fc = frameCopy(k);
        TRLX_Frame &inFrm = hObj->bldFrm[0];
        inFrm = fc.in;
        for (UInt32 l = 0u; l < numOut; l++) {
            hObj->bldFrm[1u + l] = fc.out[l];
        }
        hObj->bldFldN1 = fc.fldN1;
        const UInt32 chNum = inFrm.channelNum;
        if (chNum >= hObj->numCh) {
            JORV_ERRPRINT("Invalid channel number\n");
            return TRLX_EOUT_OF_RANGE;
        }
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[chNum];
        qObj->chNum[i] = chNum;
        keepBuildState(chObj);
        qObj->numTouched = i + 1u;
        /* An output frame is the output of its input's channel: the output
         * cores pick their channel by it. */
        for (UInt32 l = 0u; l < numOut; l++) {
            hObj->bldFrm[1u + l].channelNum = chNum;
        }
        hObj->bldInAddr[0] = inFrm.addr[0][0];
        hObj->bldInAddr[1] = inFrm.addr[0][1];
        const JorvMdrv_DeiFrameCopy &rc = (JORV_M2M_DEI_MODE_PER_CHANNEL == hObj->mode) ? fc : first;
        JorvMdrv_DeiRtCopy rt;
        const Jorv_M2mDeiRtParams *rtPrms = NULL;
        if (TRUE == rc.rtPresent) {
            rtView(rc.rt, &rt);
            rtPrms = &rt.rt;
        }
        if (!buildFramesOk(hObj, chObj, numOut, rtPrms)) {
            JORV_ERRPRINT("EBADARGS: frame %d: buffers not aligned or not in shared memory for the format\n",
                          static_cast<int>(i));
            return TRLX_EBADARGS;
        }
        JorvMdrv_SubFrameChInst &slc = chObj->slcChObj;
        Int32 st = TRLX_SOK;
        if (TRUE == slc.subFrameMdEnable) {
            st = startSlice(hObj, chObj, fc, &rt, &rtPrms);
            if (TRLX_SOK != st) {
                return st;
            }
        }
        if ((NULL != rtPrms) || (DMEM_DESC_STATE_DIRTY == chObj->isDescDirty[descSet])) {
            st = jorvMdrvDeiUpdateRtParams(hObj, chObj, rtPrms, descSet);
            if (TRLX_SOK != st) {
                JORV_ERRPRINT("Could not update runtime params for channel %d!\n", static_cast<int>(chNum));
                return st;
            }
        }
        st = jorvMdrvDeiUpdateChDesc(hObj, chObj, qObj, i, descSet);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("Update of channel descriptor failed for channel %d\n", static_cast<int>(chNum));
            return st;
        }
        jorvMdrvDeiCoeffStep(hObj, chObj, descSet, reqFlags);
        UInt32 size = chObj->totalDescMem;
        if (JORV_M2M_DEI_MODE_PER_CHANNEL == hObj->mode) {
            Ptr firstCoeff = (0u != chObj->numCoeffDesc) ? static_cast<Ptr>(chObj->coeffDescPtr[descSet][0])
                                                         : chObj->firstDesc[descSet];
            size -= static_cast<UInt32>(static_cast<UInt8 *>(chObj->firstDesc[descSet]) -
                                        static_cast<UInt8 *>(firstCoeff));
        }
        JorvHal_vpdmaCreateRLCtrlDesc(link, chObj->firstDesc[descSet], size);
        link = chObj->rldDesc[descSet];
        if (TRUE == slc.subFrameMdEnable) {
            /* The host learns the slice's progress once the request is taken. */
            slc.numOutLines += slc.tarH;
            fc.answerNum = slc.subFrameNum;
            fc.answerLines = slc.numOutLines;
            jorvMdrvScSubFrameCalcPostProcInfo(&slc);
        }
    }
    Mlm_SubmitReqInfo &m = qObj->req.mlm;
    memset(&m, 0, sizeof(m));
    m.reqStartAddr = hObj->firstDesc[descSet];
    m.firstChannelSize = hObj->totalDescMem;
    m.submitReqType = MLM_SRT_NO_SOC;
    m.numChannels = 0u;
    m.lastRlDescAddr = link;
    return TRLX_SOK;
}

/* A refused request leaves nothing of itself: its channels' fields stay
 * the host's and the rotations stand where they stood. The channels of one
 * request are distinct. */
void undoBuild(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiQueueObj *qObj)
{
    for (UInt32 i = qObj->numTouched; i > 0u; i--) {
        restoreBuildState(hObj->chObjs[qObj->chNum[i - 1u]]);
    }
    qObj->numTouched = 0u;
}

/* ---- the request layer's steps (drv: the handle, req: a record of its group) */

inline JorvMdrv_DeiQueueObj *qObjOf(JorvMdrv_Req *req) { return static_cast<JorvMdrv_DeiQueueObj *>(req->drvReq); }

/* The request built into its set; under the handle lock, or in the
 * completion. */
Int32 prepareReq(Ptr drv, JorvMdrv_Req *req)
{
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(drv);
    JorvMdrv_DeiQueueObj *qObj = qObjOf(req);
    const Int32 st = buildReq(hObj, qObj);
    if (TRLX_SOK != st) {
        undoBuild(hObj, qObj);
    }
    return st;
}

/* The list manager refused the built request: the host hears a failure. */
void unprepareReq(Ptr drv, JorvMdrv_Req *req)
{
    JORV_ERRPRINT("Submission to MLM failed\n");
    undoBuild(static_cast<JorvMdrv_DeiHandleObj *>(drv), qObjOf(req));
}

/* Submitted: its sliced frames' progress goes to the host. */
void answerReq(Ptr drv, JorvMdrv_Req *req)
{
    (void)drv;
    const JorvMdrv_DeiQueueObj *qObj = qObjOf(req);
    UInt16 k = qObj->frames;
    for (UInt32 i = 0u; i < qObj->inList.numFrames; i++, k = nextCopy(k)) {
        const JorvMdrv_DeiFrameCopy &c = frameCopy(k);
        if (TRUE == c.sliced) {
            (void)JorvMdrv_writeSubFrame(c.out[0].subFrameInfo, c.answerNum, c.answerLines);
        }
    }
}

/* The positions' copies are needed until the build only. */
void releaseReq(Ptr drv, JorvMdrv_Req *req)
{
    (void)drv;
    JorvMdrv_frameCopyGive(&gJorvMdrvDeiFrameCopies, &qObjOf(req)->frames);
}

/* The hardware ran it (interrupt context): the compressed sizes read back
 * and the aged fields go back in the host's first input list (read whole in
 * host memory when the request came), indexed by channel; while a stop
 * holds the handle they stay for the stop list. */
void completeReq(Ptr drv, JorvMdrv_Req *req)
{
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(drv);
    const JorvMdrv_DeiQueueObj *qObj = qObjOf(req);
    jorvMdrvDeiExtractComprSize(hObj, qObj);
    TRLX_FrameList *list = req->procList.inFrameList[0];
    JORV_assert(NULL != list);
    TRLX_Frame *aged[JORV_M2M_DEI_MAX_CH_PER_INST] = {};
    req->procList.numInLists = 1u;
    if (TRUE != hObj->reqs.held) {
        for (UInt32 c = 0u; c < hObj->numCh; c++) {
            Ptr field = NULL;
            if (0 == JorvUtils_queGet(&hObj->chObjs[c]->agedCtxFieldQ, &field, 1u, 0)) {
                JORV_assert(NULL != field);
                aged[c] = static_cast<TRLX_Frame *>(field);
            }
        }
        (void)Jorv_hostWriteFrames(list, aged, hObj->numCh);
    } else {
        (void)Jorv_hostWriteArray(list, aged, hObj->numCh, static_cast<UInt32>(sizeof(aged[0])));
    }
}

void notifyHost(Ptr drv)
{
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(drv);
    if (NULL != hObj->tdmCbPrms.tdmCbFxn) {
        (void)hObj->tdmCbPrms.tdmCbFxn(hObj->tdmCbPrms.tdmData, NULL);
    }
}

} // namespace

const JorvMdrv_ReqOps gJorvMdrvDeiReqOps = {prepareReq, unprepareReq, answerReq, releaseReq, completeReq, notifyHost};

UInt32 jorvMdrvDeiUnprocessed(JorvMdrv_DeiHandleObj *hObj)
{
    Tarnos_MaskLock mask;
    return hObj->reqs.numWaiting + hObj->reqs.numInHw;
}

namespace {

/* The request's lists and frames, read once into *stage and its frame
 * copies (given back on failure). */
Int32 takeRequest(const JorvMdrv_DeiHandleObj *hObj, const TRLX_ProcessList &pl, UInt32 numInLists,
                  JorvMdrv_DeiQueueObj *stage)
{
    Int32 st = takeList(pl.inFrameList[0], &stage->inList, hObj->numCh);
    if (TRLX_SOK == st) {
        stage->frames = JorvMdrv_frameCopyTake(&gJorvMdrvDeiFrameCopies, stage->inList.numFrames);
        if (JORVMDRV_NO_FRAME_COPY == stage->frames) {
            JORV_ERRPRINT("EAGAIN: the frames of waiting requests fill the driver's copies\n");
            return TRLX_EAGAIN;
        }
        st = takeFrames(stage->inList, stage->frames, 0u);
    }
    const UInt32 n = stage->inList.numFrames;
    if ((TRLX_SOK == st) && (numInLists > 1u)) {
        st = takeListAndFrames(pl.inFrameList[1], &stage->fldN1List, hObj->numCh, n, stage->frames, kN1Frame);
    }
    for (UInt32 l = 0u; (TRLX_SOK == st) && (l < pl.numOutLists); l++) {
        st = takeListAndFrames(pl.outFrameList[l], &stage->outList[l], hObj->numCh, n, stage->frames, 1u + l);
    }
    if (TRLX_SOK != st) {
        JORV_ERRPRINT("Error in process list\n");
        return st;
    }
    /* One block per channel in the chain: a channel twice would loop it. */
    UInt32 seen = 0u;
    UInt16 k = stage->frames;
    for (UInt32 i = 0u; i < n; i++, k = nextCopy(k)) {
        const UInt32 ch = frameCopy(k).in.channelNum;
        if (ch >= hObj->numCh) {
            continue; /* refused by the build, with the set given back */
        }
        if (0u != (seen & (1u << ch))) {
            JORV_ERRPRINT("EINVALID_PARAMS: channel %d twice in one request\n", static_cast<int>(ch));
            return TRLX_EINVALID_PARAMS;
        }
        seen |= (1u << ch);
    }
    return takeRecords(hObj, stage->inList, stage->frames);
}

} // namespace

Int32 JorvMdrv_deiProcessFrms(Tdrv_Handle handle, TRLX_ProcessList *procList)
{
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(handle);
    if ((NULL == hObj) || (NULL == procList)) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    /* The process list and everything it points to is the host's: read
     * once into the request and copies, and only those are checked. */
    TRLX_ProcessList pl;
    if (TRLX_SOK != Jorv_hostReadProcessList(&pl, procList)) {
        JORV_ERRPRINT("EBADARGS: process list at 0x%08x is not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(procList)));
        return TRLX_EBADARGS;
    }
    const UInt32 numInLists = instObj->numInListReq + jorvMdrvDeiHqExtraInLists(hObj);
    if ((pl.numInLists != numInLists) || (pl.numOutLists != instObj->numOutListReq) ||
        (pl.numOutLists > JORVMDRV_DEI_MAX_OUT_LIST)) {
        JORV_ERRPRINT("Number of in/out list doesn't match with requried count!!\n");
        JORV_ERRPRINT("Error in process list\n");
        return TRLX_EINVALID_PARAMS;
    }
    JorvMdrv_DeiQueueObj stage;
    memset(&stage.inList, 0, sizeof(stage.inList));
    memset(stage.outList, 0, sizeof(stage.outList));
    stage.fldN1List.numFrames = 0u;
    stage.frames = JORVMDRV_NO_FRAME_COPY;
    Int32 st = takeRequest(hObj, pl, numInLists, &stage);
    if (TRLX_SOK != st) {
        JorvMdrv_frameCopyGive(&gJorvMdrvDeiFrameCopies, &stage.frames);
        return st;
    }
    JorvMdrv_Req *req = JorvMdrv_reqTake(&hObj->reqs);
    if (NULL == req) {
        JorvMdrv_frameCopyGive(&gJorvMdrvDeiFrameCopies, &stage.frames);
        return TRLX_EAGAIN;
    }
    JorvMdrv_DeiQueueObj *qObj = qObjOf(req);
    qObj->inList = stage.inList;
    qObj->fldN1List.numFrames = 0u;
    if (numInLists > 1u) {
        qObj->fldN1List = stage.fldN1List;
    }
    memcpy(qObj->outList, stage.outList, sizeof(qObj->outList));
    qObj->frames = stage.frames;
    qObj->numTouched = 0u;
    qObj->qObjType = JORVMDRV_QOBJ_TYPE_FRAMES;
    req->procList = pl;
    /* Built with interrupts on, under the instance's lock (the cores and
     * the coefficient sets the scalers hold are the instance's). Requests
     * left waiting by a refused stop run first: the host's order holds. */
    (void)Semaphore_pend(instObj->instSem, TARNOS_WAIT_FOREVER);
    JorvMdrv_reqResume(&hObj->reqs);
    st = JorvMdrv_reqSubmit(&hObj->reqs, req, procList);
    Semaphore_post(instObj->instSem);
    return st;
}

Int32 JorvMdrv_deiMlmCbFxn(Mlm_SubmitReqInfo *reqInfo)
{
    JORV_assert((NULL != reqInfo) && (NULL != reqInfo->cbArg));
    auto *req = static_cast<JorvMdrv_Req *>(reqInfo->cbArg);
    JorvMdrv_DeiQueueObj *qObj = qObjOf(req);
    JORV_assert((NULL != qObj) && (NULL != qObj->hObj) && (NULL != qObj->hObj->instObj));
    if (JORVMDRV_QOBJ_TYPE_COEFF == qObj->qObjType) {
        Semaphore_post(qObj->hObj->ctrlSem);
        return TRLX_SOK;
    }
    JorvMdrv_reqComplete(req);
    return TRLX_SOK;
}

Int32 JorvMdrv_deiGetProcessedFrms(Tdrv_Handle handle, TRLX_ProcessList *procList, UInt32 timeout)
{
    (void)timeout;
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(handle);
    if ((NULL == hObj) || (NULL == procList)) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    if (!Jorv_hostPtrIsValid(procList, sizeof(TRLX_ProcessList))) {
        JORV_ERRPRINT("EBADARGS: process list at 0x%08x is not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(procList)));
        return TRLX_EBADARGS;
    }
    return JorvMdrv_reqCollect(&hObj->reqs, procList, 0u);
}

Int32 jorvMdrvDeiSetScCoeffIoctl(JorvMdrv_DeiHandleObj *hObj, UInt32 scalarId, UInt32 hScalingSet,
                                 UInt32 vScalingSet, Ptr userCoeff)
{
    const UInt32 core = scCore(hObj, scalarId);
    if (kNoScaler == core) {
        JORV_ERRPRINT("Invalid Scalar ID\n");
        return TRLX_EINVALID_PARAMS;
    }
    /* The allocation may wait for the heap: before interrupts are masked. */
    Ptr blk = JorvUtils_allocDescMem(4u * JORVMDRV_DEI_CTRL_DESC_SIZE, JORVMDRV_DEI_DESC_ALIGN);
    JorvMdrv_Req *req = NULL;
    JorvMdrv_DeiQueueObj *qObj = NULL;
    Int32 status = TRLX_SOK;
    Bool submitted = FALSE;
    {
        Tarnos_MaskLock mask;
        req = JorvMdrv_reqTake(&hObj->reqs);
        qObj = (NULL != req) ? qObjOf(req) : NULL;
        if ((NULL == blk) || (NULL == qObj)) {
            JORV_ERRPRINT("Could not allocate coeff memory/descriptor/queue object\n");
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
                JORV_ERRPRINT("Could not program coeff memory\n");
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
                JORV_ERRPRINT("Submission to MLM failed\n");
                status = TRLX_EFAIL;
            } else {
                submitted = TRUE;
            }
        }
    }
    if (submitted) {
        (void)Semaphore_pend(hObj->ctrlSem, TARNOS_WAIT_FOREVER);
    }
    Tarnos_MaskLock mask;
    if (submitted) {
        /* The scaler now holds other sets than the lazy requests believe. */
        resetCurScFactor(hObj->instObj, scalarId);
    }
    if (NULL != req) {
        qObj->qObjType = JORVMDRV_QOBJ_TYPE_FRAMES;
        JorvMdrv_reqGiveUp(&hObj->reqs, req);
    }
    if (NULL != blk) {
        (void)JorvUtils_freeDescMem(blk, 4u * JORVMDRV_DEI_CTRL_DESC_SIZE);
    }
    return status;
}

/* ----------------------------------------------------------- control */

static_assert(sizeof(Jorv_DeiRdWrAdvCfg) == JORV_M2M_DEI_ADV_CFG_SIZE, "the family's advanced record size");

namespace {

Bool hasDeinterlacer(const JorvMdrv_DeiHandleObj *hObj)
{
    const UInt32 id = hObj->instObj->drvInstId;
    return ((3u == id) || (4u == id) || (5u == id)) ? FALSE : TRUE;
}

Int32 notForInstance()
{
    JORV_ERRPRINT("IOCTL not supported for this instance\n");
    return TRLX_EUNSUPPORTED_CMD;
}

/* The checks every context command makes, in their order. */
Int32 ctxCheck(const JorvMdrv_DeiHandleObj *hObj, const void *args, UInt32 chNum)
{
    if (!hasDeinterlacer(hObj)) {
        return notForInstance();
    }
    if (NULL == args) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number\n");
        return TRLX_EOUT_OF_RANGE;
    }
    return TRLX_SOK;
}

Int32 getCtxInfo(JorvMdrv_DeiHandleObj *hObj, void *args)
{
    Jorv_DeiCtxInfo info = {};
    Int32 status = ctxCheck(hObj, args, 0u);
    if ((TRLX_SOK == status) && (TRLX_SOK != JorvMdrv_readArgsRec(&info, args))) {
        status = TRLX_EBADARGS;
    }
    if (TRLX_SOK == status) {
        status = ctxCheck(hObj, args, info.channelNum);
    }
    if (TRLX_SOK != status) {
        return status;
    }
    const JorvMdrv_DeiChObj *chObj = hObj->chObjs[info.channelNum];
    info = chObj->deiCtxInfo;
    if (!jorvMdrvDeiHqUsesFldBuf(hObj, chObj)) {
        /* The previous fields are the host's own input fields. */
        info.numFld = 0u;
        info.fldBufSize = 0u;
    }
    return JorvMdrv_writeArgsRec(args, info);
}

/* The record of a context-buffer command, read once into *buf. */
Int32 ctxBufCheck(JorvMdrv_DeiHandleObj *hObj, const void *args, Jorv_DeiCtxBuf *buf, const char *what)
{
    if (!hasDeinterlacer(hObj)) {
        return notForInstance();
    }
    if ((NULL == args) || (TRLX_SOK != JorvMdrv_readArgsRec(buf, args))) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    Int32 status = TRLX_SOK;
    if (buf->channelNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number\n");
        status = TRLX_EOUT_OF_RANGE;
    }
    const UInt32 unprocessed = jorvMdrvDeiUnprocessed(hObj);
    if (0u != unprocessed) {
        JORV_ERRPRINT("Can't %s context buffers when %d request are pending!!", what, static_cast<int>(unprocessed));
        status = TRLX_EAGAIN;
    }
    return status;
}

Int32 setCtxBuf(JorvMdrv_DeiHandleObj *hObj, const void *args)
{
    Tarnos_MaskLock mask;
    Jorv_DeiCtxBuf buf;
    Int32 status = ctxBufCheck(hObj, args, &buf, "set");
    if (TRLX_SOK != status) {
        return status;
    }
    JorvMdrv_DeiChObj *chObj = hObj->chObjs[buf.channelNum];
    const Jorv_DeiCtxInfo &need = chObj->deiCtxInfo;
    for (UInt32 i = 0u; i < need.numMv; i++) {
        /* The hardware reads and writes them whole: aligned and in host memory. */
        if ((NULL == buf.mvBuf[i]) || (0u != (Jorv_ptrToAddr(buf.mvBuf[i]) & 15u)) ||
            !Jorv_hostMemIsValid(Jorv_ptrToAddr(buf.mvBuf[i]), need.mvBufSize)) {
            JORV_ERRPRINT("MV buffer NULL pointer\n");
            return TRLX_EBADARGS;
        }
    }
    for (UInt32 i = 0u; i < need.numMvstm; i++) {
        if ((NULL == buf.mvstmBuf[i]) || (0u != (Jorv_ptrToAddr(buf.mvstmBuf[i]) & 15u)) ||
            !Jorv_hostMemIsValid(Jorv_ptrToAddr(buf.mvstmBuf[i]), need.mvstmBufSize)) {
            JORV_ERRPRINT("MV buffer NULL pointer\n");
            return TRLX_EBADARGS;
        }
    }
    status = jorvMdrvDeiHqCheckFldBufs(hObj, chObj, &buf);
    if (TRLX_SOK != status) {
        return status;
    }
    chObj->deiCtxBuf = buf;
    chObj->isDeiCtxBufSet = TRUE;
    status = TRLX_SOK;
    return status;
}

Int32 getCtxBuf(JorvMdrv_DeiHandleObj *hObj, void *args)
{
    Tarnos_MaskLock mask;
    Jorv_DeiCtxBuf buf;
    const Int32 status = ctxBufCheck(hObj, args, &buf, "get");
    if (TRLX_SOK != status) {
        return status;
    }
    JorvMdrv_DeiChObj *chObj = hObj->chObjs[buf.channelNum];
    if (TRLX_SOK != JorvMdrv_writeArgsRec(args, chObj->deiCtxBuf)) {
        return TRLX_EBADARGS;
    }
    chObj->isDeiCtxBufSet = FALSE;
    const Jorv_DeiCtxInfo &need = chObj->deiCtxInfo;
    for (UInt32 i = 0u; (i < need.numFld) && (i < JORV_DEI_MAX_CTX_FLD_BUF); i++) {
        chObj->deiCtxBuf.fldBuf[i] = NULL;
    }
    for (UInt32 i = 0u; (i < need.numMv) && (i < JORV_DEI_MAX_CTX_MV_BUF); i++) {
        chObj->deiCtxBuf.mvBuf[i] = NULL;
    }
    for (UInt32 i = 0u; (i < need.numMvstm) && (i < JORV_DEI_MAX_CTX_MVSTM_BUF); i++) {
        chObj->deiCtxBuf.mvstmBuf[i] = NULL;
    }
    Jcore_DeiUpdateContext &b = chObj->deiCoreCtxBuf;
    memset(b.prevInBuf, 0, sizeof(b.prevInBuf));
    memset(b.curOutBuf, 0, sizeof(b.curOutBuf));
    memset(b.mvInBuf, 0, sizeof(b.mvInBuf));
    b.mvOutBuf = NULL;
    memset(b.mvstmInBuf, 0, sizeof(b.mvstmInBuf));
    b.mvstmOutBuf = NULL;
    return TRLX_SOK;
}

/* The deinterlacer's advanced settings of one channel (hq: the
 * high-quality kind). */
Int32 deiAdvCfg(JorvMdrv_DeiHandleObj *hObj, Ptr args, Bool write, Bool hq)
{
    /* The core sees the driver's copy of the record (the high-quality one
     * is one word); a read answers in the record. */
    union {
        Jorv_DeiRdWrAdvCfg dei;
        UInt32 chNum;
    } rec;
    const UInt32 size = hq ? JORV_M2M_DEIHQ_ADV_CFG_SIZE : JORV_M2M_DEI_ADV_CFG_SIZE;
    static_assert(sizeof(rec) >= JORV_M2M_DEI_ADV_CFG_SIZE, "the record fits the copy");
    memset(&rec, 0, sizeof(rec));
    Int32 status = ctxCheck(hObj, args, 0u);
    if ((TRLX_SOK == status) && (TRLX_SOK != JorvMdrv_readArgs(&rec, args, size))) {
        JORV_ERRPRINT("EBADARGS: record 0x%08x is not in shared memory\n", static_cast<unsigned>(Jorv_ptrToAddr(args)));
        status = TRLX_EBADARGS;
    }
    if (TRLX_SOK == status) {
        status = ctxCheck(hObj, args, rec.chNum);
    }
    if (TRLX_SOK != status) {
        return status;
    }
    const UInt32 chNum = rec.chNum;
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    const Jcore_Ops *ops = instObj->coreOps[JORVMDRV_DEI_DEI_CORE_IDX];
    Jcore_Handle core = hObj->coreHandle[JORVMDRV_DEI_DEI_CORE_IDX];
    Jcore_Property prop;
    Int32 st = ops->getProperty(core, &prop);
    if (TRLX_SOK != st) {
        JORV_ERRPRINT("Could not get DEI core property\n");
        return st;
    }
    if ((prop.name != (hq ? JCORE_TYPE_DEI_HQ : JCORE_TYPE_DEI)) ||
        (TRUE != instObj->isCoreReq[JORVMDRV_DEI_DEI_CORE_IDX]) || (NULL == ops->control)) {
        return notForInstance();
    }
    const UInt32 cmd = hq ? (write ? JCORE_CMD_SET_DEIHQ_ADV_CFG : JCORE_CMD_GET_DEIHQ_ADV_CFG)
                          : (write ? JCORE_CMD_SET_DEI_ADV_CFG : JCORE_CMD_GET_DEI_ADV_CFG);
    st = ops->control(core, cmd, &rec);
    if (TRLX_SOK != st) {
        if (hq) {
            JORV_ERRPRINT("Get DEIHQ Adv IOCTL failed\n");
        } else {
            JORV_ERRPRINT("Get DEI Adv IOCTL failed\n");
        }
        return st;
    }
    if (write) {
        st = ops->programReg(core, chNum, &hObj->chObjs[chNum]->coreDescMem[0][JORVMDRV_DEI_DEI_CORE_IDX]);
    } else {
        st = JorvMdrv_writeArgs(args, &rec, size);
    }
    return st;
}

/* Hands back the fields the channels hold as context (and those aged and
 * not yet returned), in one list that the host collects like a finished
 * request; requests still waiting come back unprocessed. Nothing goes back
 * while the hardware may still read it: while a request runs the stop is
 * refused and holds the waiting ones (the next request or stop finds them
 * in the order sent). Under the instance's lock. */
Int32 stop(JorvMdrv_DeiHandleObj *hObj)
{
    JorvMdrv_ReqHandle *rh = &hObj->reqs;
    if (0u != JorvMdrv_reqOutstanding(rh)) {
        JorvMdrv_reqHold(rh);
    }
    {
        Tarnos_MaskLock mask;
        if (0u != rh->setBusy) {
            /* A request of the handle is in the hardware: its fields are in use. */
            return TRLX_EAGAIN;
        }
    }
    (void)JorvMdrv_reqStopWaiting(rh); /* stopped before they ran: send them again */
    /* One stop list at a time: it is the handle's single tempFrameList. */
    if ((NULL != hObj->stopReq) && (TRUE == JorvMdrv_reqIsFinished(rh, hObj->stopReq))) {
        JORV_ERRPRINT("Stop list not collected yet\n");
        return TRLX_EAGAIN;
    }
    hObj->stopReq = NULL;
    Bool held = FALSE;
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        if (ctxFieldsHeld(hObj->chObjs[ch])) {
            held = TRUE;
        }
    }
    if (!held) {
        return TRLX_SOK;
    }
    JorvMdrv_Req *req = JorvMdrv_reqTake(rh);
    if (NULL == req) {
        return TRLX_EAGAIN;
    }
    qObjOf(req)->qObjType = JORVMDRV_QOBJ_TYPE_FRAMES;
    TRLX_FrameList &list = hObj->tempFrameList;
    memset(&list, 0, sizeof(list));
    UInt32 n = 0u;
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
        /* Aged fields first (the oldest), then the held ones newest first. */
        Ptr field = NULL;
        while (0 == JorvUtils_queGet(&chObj->agedCtxFieldQ, &field, 1u, 0)) {
            JORV_assert(n < TRLX_MAX_TRLV_FRAME_PTR);
            list.frames[n++] = static_cast<TRLX_Frame *>(field);
        }
        if (TRUE != chObj->isCtxFieldInit) {
            continue;
        }
        chObj->isCtxFieldInit = FALSE;
        for (JorvMdrv_DeiCtxBufObj &e : chObj->ctxFieldFifo) {
            JORV_assert(NULL != e.fieldCtxBuf);
            if ((NULL != e.fieldCtxBuf) && (e.tth <= 2u)) {
                JORV_assert(n < TRLX_MAX_TRLV_FRAME_PTR);
                list.frames[n++] = e.fieldCtxBuf;
            }
            e.fieldCtxBuf = NULL;
            e.tth = 0u;
        }
        for (UInt32 i = 0u; (i < chObj->deiCoreCtxInfo.numPrevFld) && (i < JCORE_DEI_MAX_PREV_FLD); i++) {
            chObj->deiCoreCtxBuf.prevInBuf[i][0] = NULL;
            chObj->deiCoreCtxBuf.prevInBuf[i][1] = NULL;
            chObj->deiCoreCtxBuf.prevInFid[i] = 0u;
        }
    }
    list.numFrames = n;
    memset(&req->procList, 0, sizeof(req->procList));
    req->procList.inFrameList[0] = &list;
    req->procList.numInLists = 1u;
    req->procList.numOutLists = 0u;
    /* Counted, so that delete waits until the host has collected it. */
    hObj->stopReq = req;
    JorvMdrv_reqDeliver(rh, req);
    return TRLX_SOK;
}

Int32 setScCoeff(JorvMdrv_DeiHandleObj *hObj, const void *args)
{
    Jorv_ScCoeffParams p;
    if ((NULL == args) || (TRLX_SOK != JorvMdrv_readArgsRec(&p, args))) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* The core loads the driver's copy of the host's coefficients. */
    Jorv_ScCoeff coeff;
    const Jorv_ScCoeff *hostCoeff = p.coeffPtr;
    if (!JorvMdrv_readOptRec(hostCoeff, &coeff, &p.coeffPtr)) {
        JORV_ERRPRINT("EBADARGS: coefficients at 0x%08x are not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(hostCoeff)));
        return TRLX_EBADARGS;
    }
    return jorvMdrvDeiSetScCoeffIoctl(hObj, p.scalarId, p.hScalingSet, p.vScalingSet,
                                      const_cast<Jorv_ScCoeff *>(p.coeffPtr));
}

Int32 setLazyLoading(JorvMdrv_DeiHandleObj *hObj, const void *args)
{
    Jorv_ScLazyLoadingParams p;
    if ((NULL == args) || (TRLX_SOK != JorvMdrv_readArgsRec(&p, args))) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* Checked before anything is stored. */
    if ((p.scalarId >= JORV_M2M_DEI_SCALAR_ID_MAX) || (p.enableLazyLoading > 1u) || (p.enableFilterSelect > 1u)) {
        JORV_ERRPRINT("EINVALID_PARAMS: lazy loading %d / %d for scalar %d\n", static_cast<int>(p.enableLazyLoading),
                      static_cast<int>(p.enableFilterSelect), static_cast<int>(p.scalarId));
        return TRLX_EINVALID_PARAMS;
    }
    if ((TRUE == p.enableLazyLoading) && (TRUE != p.enableFilterSelect)) {
        JORV_ERRPRINT("enableFilterSelect must be set to TRUE if enableLazyLoading is TRUE for the scalar!\n");
        return TRLX_EBADARGS;
    }
    JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    const UInt32 lazyChanged = (instObj->enableLazyLoading[p.scalarId] != p.enableLazyLoading) ? TRUE : FALSE;
    const UInt32 filtChanged = (instObj->enableFilterSelect[p.scalarId] != p.enableFilterSelect) ? TRUE : FALSE;
    instObj->enableLazyLoading[p.scalarId] = p.enableLazyLoading;
    instObj->enableFilterSelect[p.scalarId] = p.enableFilterSelect;
    if ((TRUE != lazyChanged) && (TRUE != filtChanged)) {
        return TRLX_SOK;
    }
    const Int32 st = jorvMdrvDeiModifyLazyLoadingCfg(hObj, p.scalarId, lazyChanged, filtChanged);
    if (TRLX_SOK != st) {
        JORV_ERRPRINT("Failed to modify lazy loading config!\n");
    }
    return st;
}

Int32 scAdvCfg(JorvMdrv_DeiHandleObj *hObj, void *args, Bool write)
{
    if (NULL == args) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* The core sees the driver's copy. */
    JorvMdrv_ScAdvCopy copy;
    if (TRLX_SOK != JorvMdrv_readScAdvCfg(&copy, args)) {
        return TRLX_EBADARGS;
    }
    if (copy.rec.chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const UInt32 core = scCore(hObj, copy.rec.scalarId);
    if (kNoScaler == core) {
        JORV_ERRPRINT("Invalid Scalar ID\n");
        return TRLX_EINVALID_PARAMS;
    }
    const Jcore_Ops *ops = hObj->instObj->coreOps[core];
    if (NULL == ops->control) {
        return notForInstance();
    }
    Jcore_ScCfgParams cfg;
    memset(&cfg, 0, sizeof(cfg));
    cfg.chNum = copy.rec.chNum;
    cfg.scAdvCfg = &copy.rec.scAdvCfg;
    cfg.descMem = &hObj->chObjs[copy.rec.chNum]->coreDescMem[0][core];
    const Int32 st = ops->control(hObj->coreHandle[core], write ? JCORE_CMD_SET_SC_ADV_CFG : JCORE_CMD_GET_SC_ADV_CFG,
                                  &cfg);
    if (TRLX_SOK != st) {
        if (write) {
            JORV_ERRPRINT("Set SC Adv IOCTL failed\n");
        } else {
            JORV_ERRPRINT("Get SC Adv IOCTL failed\n");
        }
        return st;
    }
    if (!write) {
        JorvMdrv_answerScAdvCfg(&copy, args);
    }
    return st;
}

/* The commands, under the instance's lock. */
Int32 control(JorvMdrv_DeiHandleObj *hObj, UInt32 cmd, Ptr cmdArgs)
{
    switch (cmd) {
    case TRLX_CMD_STOP:
        return stop(hObj);
    case JORV_CMD_SET_SC_COEFF:
        return setScCoeff(hObj, cmdArgs);
    case JORV_CMD_SET_SC_LAZY_LOADING:
        return setLazyLoading(hObj, cmdArgs);
    case JORV_M2M_CMD_READ_SC_ADV_CFG:
        return scAdvCfg(hObj, cmdArgs, FALSE);
    case JORV_M2M_CMD_WRITE_SC_ADV_CFG:
        return scAdvCfg(hObj, cmdArgs, TRUE);
    case JORV_CMD_GET_DEI_CTX_INFO:
        return getCtxInfo(hObj, cmdArgs);
    case JORV_CMD_SET_DEI_CTX_BUF:
        return setCtxBuf(hObj, cmdArgs);
    case JORV_CMD_GET_DEI_CTX_BUF:
        return getCtxBuf(hObj, cmdArgs);
    case JORV_M2M_CMD_READ_DEI_ADV_CFG:
        return deiAdvCfg(hObj, cmdArgs, FALSE, FALSE);
    case JORV_M2M_CMD_WRITE_DEI_ADV_CFG:
        return deiAdvCfg(hObj, cmdArgs, TRUE, FALSE);
    case JORV_M2M_CMD_READ_DEIHQ_ADV_CFG:
        return deiAdvCfg(hObj, cmdArgs, FALSE, TRUE);
    case JORV_M2M_CMD_WRITE_DEIHQ_ADV_CFG:
        return deiAdvCfg(hObj, cmdArgs, TRUE, TRUE);
    default:
        JORV_ERRPRINT("UNSUPPORTED_CMD: IOCTL (%d) not supported\n", static_cast<int>(cmd));
        return TRLX_EUNSUPPORTED_CMD;
    }
}

} // namespace

Int32 JorvMdrv_deiControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    (void)cmdStatusArgs;
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(handle);
    if (NULL == hObj) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    (void)Semaphore_pend(hObj->instObj->instSem, TARNOS_WAIT_FOREVER);
    const Int32 st = control(hObj, cmd, cmdArgs);
    Semaphore_post(hObj->instObj->instSem);
    return st;
}
