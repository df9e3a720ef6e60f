/*
 * Memory-to-memory deinterlacer driver: initialisation and registration,
 * the create check, create and delete.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/m2m/src/jorvdrv_m2mDei.h"
#include "hal/regs/jorvhal_jorvRegs.h"
#include "hal/src/jorvhal_dei.h"
#include "tarnos/jorv_regaccess.h"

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

const TRLX_DrvOps JorvMdrvDeiOps = {
    JORV_DRVID_M2M_DEI, JorvMdrv_deiCreate, JorvMdrv_deiDelete, JorvMdrv_deiControl, NULL, NULL, NULL, NULL,
};

namespace {

constexpr UInt32 kNoScaler = JORVMDRV_DEI_MAX_CORE;
constexpr UInt32 kDpsPri = 0x60000000u;
constexpr UInt32 kDpsAux = 0x70000000u;

Bool is420(UInt32 df)
{
    return ((TRLX_DF_YUV420SP_UV == df) || (TRLX_DF_YUV420SP_VU == df) || (TRLX_DF_YUV420P == df)) ? TRUE : FALSE;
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

Int32 jorvMdrvDeiCheckParams(const Jorv_M2mDeiCreateParams *createPrms, UInt32 instId)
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
    /* The records read below lie in host memory: the whole array first. */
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
        haveRecords = TRUE;
    }
    if ((TRLX_SOK == retVal) && perCh) {
        const Bool in0 = is420(chp[0].inFmt.dataFormat);
        const TRLX_Format *vip0 = chp[0].outFmtVip;
        Bool vipOk = Jorv_hostOptPtrIsValid(vip0, sizeof(TRLX_Format));
        const Bool vip0is420 = (vipOk && (NULL != vip0)) ? is420(vip0->dataFormat) : FALSE;
        for (UInt32 ch = 1u; ch < numCh; ch++) {
            if (is420(chp[ch].inFmt.dataFormat) != in0) {
                JORV_ERRPRINT("YUV422 and YUV420 input data format not supported for different channels of the "
                              "same handle\n");
                retVal = TRLX_EINVALID_PARAMS;
                break;
            }
            const TRLX_Format *vip = chp[ch].outFmtVip;
            if (!Jorv_hostOptPtrIsValid(vip, sizeof(TRLX_Format))) {
                vipOk = FALSE;
            }
            if (vipOk && (NULL != vip) && (is420(vip->dataFormat) != vip0is420)) {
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
            if ((NULL != chp[ch].deiCfg) || (NULL != chp[ch].deiHqCfg)) {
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

Int32 jorvMdrvDeiModifyLazyLoadingCfg(JorvMdrv_DeiHandleObj *hObj, UInt32 scalarId, UInt32 enableLazyLoadingModified,
                                      UInt32 enableFilterSelectModified)
{
    /* Lazy loading is switched on by control; until then nothing to bring
     * in line. */
    (void)hObj;
    (void)scalarId;
    (void)enableLazyLoadingModified;
    (void)enableFilterSelectModified;
    return TRLX_SOK;
}

UInt32 jorvMdrvDeiAllocDescSet(JorvMdrv_DeiHandleObj *hObj)
{
    if (TRUE == hObj->isDescSetFree[0]) {
        hObj->isDescSetFree[0] = FALSE;
        return 0u;
    }
    return JORVMDRV_DEI_INVALID_DESC_SET;
}

Int32 JorvMdrv_deiMlmCbFxn(Mlm_SubmitReqInfo *reqInfo)
{
    (void)reqInfo;
    return TRLX_SOK;
}

Tdrv_Handle JorvMdrv_deiCreate(UInt32 drvId, UInt32 instId, Ptr createArgs, Ptr createStatusArgs,
                               const TRLX_DrvCbParams *tdmCbPrms)
{
    (void)drvId;
    auto *status = static_cast<Jorv_M2mDeiCreateStatus *>(createStatusArgs);
    JorvMdrv_DeiHandleObj *hObj = NULL;
    JorvMdrv_DeiInstObj *instObj = NULL;
    Int32 retVal = TRLX_SOK;
    Bool coresOpened = FALSE;
    Bool memAllocated = FALSE;
    Bool resrcTaken = FALSE;
    Bool registered = FALSE;
    Jorv_M2mDeiCreateParams prms;
    do {
        if ((NULL == createArgs) || (NULL == createStatusArgs) || (NULL == tdmCbPrms)) {
            JORV_ERRPRINT("NULL pointer\n");
            retVal = TRLX_EBADARGS;
            break;
        }
        if (!Jorv_hostPtrIsValid(createArgs, sizeof(Jorv_M2mDeiCreateParams))) {
            JORV_ERRPRINT("EBADARGS: create record at 0x%08x is not in shared memory\n",
                          static_cast<unsigned>(Jorv_ptrToAddr(createArgs)));
            retVal = TRLX_EBADARGS;
            break;
        }
        /* Read once; only the copy is checked and used. */
        prms = *static_cast<const Jorv_M2mDeiCreateParams *>(createArgs);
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
        retVal = jorvMdrvDeiCheckParams(&prms, instId);
        if (TRLX_SOK != retVal) {
            break;
        }
        hObj = jorvMdrvDeiAllocHandleObj(&prms, instObj, tdmCbPrms, &retVal);
        if (NULL == hObj) {
            JORV_ERRPRINT("Handle allocation failed\n");
            /* A host record outside shared memory or a bad slice size keeps
             * its own status; everything else is an allocation failure. */
            if (TRLX_EBADARGS != retVal) {
                retVal = TRLX_EALLOC;
            }
            break;
        }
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
                Jorv_regWrite32(JORVHAL_JORV_BASE_ADDRESS + JORVHAL_JORV_CLKC_DPS_OFFSET,
                                (0u == instObj->secMuxInstId) ? kDpsPri : kDpsAux);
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
    if (NULL != status) {
        status->retVal = retVal;
        if (TRLX_SOK == retVal) {
            status->maxHandles = JORVMDRV_DEI_MAX_HANDLES;
            status->maxChPerHandle = JORV_M2M_DEI_MAX_CH_PER_INST;
            status->maxSameChPerRequest = 1u;
            status->maxReqInQueue = JORV_M2M_DEI_MAX_REQ_IN_QUEUE;
        }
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
    if (0u != hObj->numPendReq) {
        JORV_ERRPRINT("Still %d request pending. Dequeue all before closing!!\n", static_cast<int>(hObj->numPendReq));
        retVal = TRLX_EAGAIN;
    }
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        if (TRUE == hObj->chObjs[ch]->isCtxFieldInit) {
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

Int32 getCtxInfo(JorvMdrv_DeiHandleObj *hObj, Jorv_DeiCtxInfo *info)
{
    const Int32 status = ctxCheck(hObj, info, (NULL != info) ? info->channelNum : 0u);
    if (TRLX_SOK != status) {
        return status;
    }
    *info = hObj->chObjs[info->channelNum]->deiCtxInfo;
    /* The previous fields are the host's own input fields. */
    info->numFld = 0u;
    info->fldBufSize = 0u;
    return TRLX_SOK;
}

Int32 ctxBufCheck(JorvMdrv_DeiHandleObj *hObj, const Jorv_DeiCtxBuf *buf, const char *what)
{
    if (!hasDeinterlacer(hObj)) {
        return notForInstance();
    }
    if (NULL == buf) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    Int32 status = TRLX_SOK;
    if (buf->channelNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number\n");
        status = TRLX_EOUT_OF_RANGE;
    }
    if (0u != hObj->numUnProcessedReq) {
        JORV_ERRPRINT("Can't %s context buffers when %d request are pending!!", what,
                      static_cast<int>(hObj->numUnProcessedReq));
        status = TRLX_EAGAIN;
    }
    return status;
}

Int32 setCtxBuf(JorvMdrv_DeiHandleObj *hObj, const Jorv_DeiCtxBuf *arg)
{
    Tarnos_MaskLock mask;
    Int32 status = ctxBufCheck(hObj, arg, "set");
    if (TRLX_SOK != status) {
        return status;
    }
    const Jorv_DeiCtxBuf buf = *arg;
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
    chObj->deiCtxBuf = buf;
    chObj->isDeiCtxBufSet = TRUE;
    status = TRLX_SOK;
    return status;
}

Int32 getCtxBuf(JorvMdrv_DeiHandleObj *hObj, Jorv_DeiCtxBuf *arg)
{
    Tarnos_MaskLock mask;
    const Int32 status = ctxBufCheck(hObj, arg, "get");
    if (TRLX_SOK != status) {
        return status;
    }
    JorvMdrv_DeiChObj *chObj = hObj->chObjs[arg->channelNum];
    *arg = chObj->deiCtxBuf;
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
    const Int32 status = ctxCheck(hObj, args, (NULL != args) ? *static_cast<const UInt32 *>(args) : 0u);
    if (TRLX_SOK != status) {
        return status;
    }
    const UInt32 chNum = *static_cast<const UInt32 *>(args);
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
    st = ops->control(core, cmd, args);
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
    }
    return st;
}

/* Hands back the fields the channels hold as context, in one list that the
 * host collects like a finished request. */
Int32 stop(JorvMdrv_DeiHandleObj *hObj)
{
    Tarnos_MaskLock mask;
    if (0u != hObj->numPendReq) {
        hObj->isStopped = TRUE;
    }
    auto *qObj = static_cast<JorvMdrv_DeiQueueObj *>(JorvUtils_dequeue(hObj->freeQ));
    if (NULL == qObj) {
        return TRLX_EAGAIN;
    }
    qObj->qObjType = JORVMDRV_QOBJ_TYPE_FRAMES;
    TRLX_FrameList &list = hObj->tempFrameList;
    memset(&list, 0, sizeof(list));
    UInt32 n = 0u;
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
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
        }
        for (UInt32 i = 0u; (i < chObj->deiCoreCtxInfo.numPrevFld) && (i < JCORE_DEI_MAX_PREV_FLD); i++) {
            chObj->deiCoreCtxBuf.prevInBuf[i][0] = NULL;
            chObj->deiCoreCtxBuf.prevInBuf[i][1] = NULL;
            chObj->deiCoreCtxBuf.prevInFid[i] = 0u;
        }
    }
    if (0u == n) {
        JorvUtils_queue(hObj->freeQ, &qObj->qElem, qObj);
        return TRLX_SOK;
    }
    list.numFrames = n;
    memset(&qObj->procList, 0, sizeof(qObj->procList));
    qObj->procList.inFrameList[0] = &list;
    qObj->procList.numInLists = 1u;
    qObj->procList.numOutLists = 0u;
    JorvUtils_queue(hObj->doneQ, &qObj->qElem, qObj);
    return TRLX_SOK;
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
    switch (cmd) {
    case TRLX_CMD_STOP:
        return stop(hObj);
    case JORV_CMD_GET_DEI_CTX_INFO:
        return getCtxInfo(hObj, static_cast<Jorv_DeiCtxInfo *>(cmdArgs));
    case JORV_CMD_SET_DEI_CTX_BUF:
        return setCtxBuf(hObj, static_cast<const Jorv_DeiCtxBuf *>(cmdArgs));
    case JORV_CMD_GET_DEI_CTX_BUF:
        return getCtxBuf(hObj, static_cast<Jorv_DeiCtxBuf *>(cmdArgs));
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
