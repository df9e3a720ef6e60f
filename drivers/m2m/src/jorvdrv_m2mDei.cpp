/*
 * Memory-to-memory deinterlacer driver, create and delete: the instance
 * table, initialisation and registration, the create check, create and
 * delete of a handle (its objects, cores, memory and the instance's shared
 * resources and list-manager client).
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/m2m/src/jorvdrv_m2mFrameCheck.h"
#include "drivers/m2m/src/jorvdrv_m2mDei.h"
#include "drivers/m2m/src/jorvdrv_m2mDeiHq.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "jorv_m2mSc.h"
#include "hal/src/jorvhal_jorv.h"
#include "core/src/jcore_dwp.h"
#include "core/src/jcore_vip.h"
#include "hal/src/jorvhal_dei.h"

/* The instance's static configuration (coreOps filled by the stage). */
typedef struct {
    UInt32 drvInstId;
    // Selects which secondary source mux openInstance programs: 0 for instances 0 to 2, 1 for
    // instances 3 to 5.
    UInt8 secMuxInstId;
    // Path resources the instance holds while it has at least one open handle. Unused slots hold
    // JRM_RESOURCE_INVALID, which allocResrc skips.
    Jrm_Resource resrcId[JORVMDRV_DEI_MAX_RESRC];
    UInt32 coreInstId[JORVMDRV_DEI_MAX_CORE];
    // Indexed by the JORVMDRV_DEI_*_CORE_IDX values. A NULL entry means the instance does not use
    // that core, and jorvMdrvDeiInit derives isCoreReq from it.
    const Jcore_Ops *coreOps[JORVMDRV_DEI_MAX_CORE];
} JorvMdrv_DeiInitParams;

// Instances 0 to 2 share the primary path and core instance 0, while 3 to 5 share the auxiliary
// path and core instance 1. The table is not const because JorvMdrv_deiInit writes the coreOps
// columns before the set-up copies the rows into the instance objects.
static JorvMdrv_DeiInitParams deiMdrvInitParams[JORVMDRV_DEI_NUM_INST] = {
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

// Run-time state of the instances, in the same order as deiMdrvInitParams. After set-up, instSem
// guards openCnt and the shared resources of an instance during create and delete.
JorvMdrv_DeiInstObj JorvMdrvDeiInstObjects[JORVMDRV_DEI_NUM_INST];

const TRLX_DrvOps JorvMdrvDeiOps = {
    JORV_DRVID_M2M_DEI, JorvMdrv_deiCreate,          JorvMdrv_deiDelete,          JorvMdrv_deiControl, NULL,
    NULL,               JorvMdrv_deiProcessFrms, JorvMdrv_deiGetProcessedFrms,
};

namespace {

// A format other than these three counts as not 4:2:0, so the channel checks tell apart just two
// classes: 4:2:0 and everything else.
Bool is420(UInt32 df)
{
    return ((TRLX_DF_YUV420SP_UV == df) || (TRLX_DF_YUV420SP_VU == df) || (TRLX_DF_YUV420P == df)) ? TRUE : FALSE;
}


// Takes the instance's resources all or none. On a failure the ones already taken are released
// here, so the caller must not release them again; openInstance therefore sets resrcTaken only
// after success.
Int32 allocResrc(JorvMdrv_DeiInstObj *instObj)
{
    for (UInt32 i = 0u; i < JORVMDRV_DEI_MAX_RESRC; i++) {
        const Jrm_Resource r = instObj->resrcId[i];
        if (JRM_RESOURCE_INVALID == r) {
            continue;
        }
        if (TRLX_SOK != Jrm_allocResource(r)) {
            JORV_ERRPRINT("Could not allocate resource %d!\n", static_cast<int>(r));
            // Releases the slots before the failing one. For {PRI_VIDEO_PATH, WB0_PATH, SEC0_MUX,
            // INVALID}, a failure at i = 2 gives back slots 0 and 1.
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

static Int32 jorvMdrvDeiInit(void)
{
    // Clearing first gives every instance a FALSE initDone and a NULL instSem. jorvMdrvDeiDeInit
    // relies on both to recognise instances that a failed init never reached.
    memset(JorvMdrvDeiInstObjects, 0, sizeof(JorvMdrvDeiInstObjects));
    memset(&gJorvMdrvDeiPoolObj, 0, sizeof(gJorvMdrvDeiPoolObj));
    JorvMdrv_frameCopyPoolInit(&gJorvMdrvDeiFrameCopies);
    JorvMdrv_DeiPoolObj *pool = &gJorvMdrvDeiPoolObj;
    // The three pools for handles, channels and queue objects run on fixed arrays inside the pool
    // object, so their sizes are compile-time limits across all instances together.
    JorvUtils_initPool(&pool->handlePoolPrm, pool->handleMemPool, JORVMDRV_DEI_NUM_HANDLE_OBJ,
                       sizeof(JorvMdrv_DeiHandleObj), pool->handleMemFlag);
    JorvUtils_initPool(&pool->chPoolPrm, pool->chMemPool, JORVMDRV_DEI_NUM_CH_OBJ, sizeof(JorvMdrv_DeiChObj),
                       pool->chMemFlag);
    JorvUtils_initPool(&pool->qObjPoolPrm, pool->qObjMemPool, JORVMDRV_DEI_NUM_QOBJ, sizeof(JorvMdrv_DeiQueueObj),
                       pool->qObjMemFlag);
    for (UInt32 i = 0u; i < JORVMDRV_DEI_NUM_INST; i++) {
        const JorvMdrv_DeiInitParams &row = deiMdrvInitParams[i];
        JorvMdrv_DeiInstObj *inst = &JorvMdrvDeiInstObjects[i];
        // The deinterlacer core is mandatory for every instance, so JorvMdrv_deiInit must have
        // filled the coreOps columns before this runs.
        JORV_assert(NULL != row.coreOps[JORVMDRV_DEI_DEI_CORE_IDX]);
        JorvMdrv_reqGroupInit(&inst->buildGroup);
        // An initial count of 1 makes the semaphore a lock: the first pend passes and a second one
        // waits for the post.
        inst->instSem = Semaphore_create(1, NULL);
        // The failing instance still has initDone FALSE, so the clean-up tears down the earlier
        // ones and passes over this one. A failure at i = 2, for example, undoes instances 0 and
        // 1.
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
        // One input list comes from the deinterlacer core and one output list from each writing
        // core. With write-back and VIP operations supplied, instances 0 and 1 get one output list
        // and instance 2 gets two.
        inst->numInListReq = (TRUE == inst->isCoreReq[JORVMDRV_DEI_DEI_CORE_IDX]) ? 1u : 0u;
        inst->numOutListReq = ((TRUE == inst->isCoreReq[JORVMDRV_DEI_WB_CORE_IDX]) ? 1u : 0u) +
                              ((TRUE == inst->isCoreReq[JORVMDRV_DEI_VIP_CORE_IDX]) ? 1u : 0u);
        inst->openCnt = 0u;
        for (UInt32 s = 0u; s < JORV_M2M_DEI_SCALAR_ID_MAX; s++) {
            inst->enableFilterSelect[s] = FALSE;
            inst->enableLazyLoading[s] = FALSE;
            // Scaler 0 belongs to the deinterlacer core; the other ids start with no scaler behind
            // them.
            inst->scalarCoreId[s] = (0u == s) ? JORVMDRV_DEI_DEI_CORE_IDX : JORVMDRV_DEI_NO_SCALER;
            // These start at the enum end markers rather than at the zero left by the memset, so
            // that no ordinary filter choice is recorded as loaded.
            inst->curScFactor[s].hsType = JORV_SC_HST_MAX;
            inst->curScFactor[s].hScalingSet = JORV_SC_SET_MAX;
            inst->curScFactor[s].vsType = JORV_SC_VST_MAX;
            inst->curScFactor[s].vScalingSet = 2u;
        }
        // Set last, once the instance is complete. jorvMdrvDeiFindInst ignores an instance until
        // then.
        inst->initDone = TRUE;
    }
    return TRLX_SOK;
}

// Tears down the instances in order and stops with TRLX_EDRIVER_INUSE at the first that still has
// open handles. Instances before that one are already down by then; a repeated call passes over
// them because initDone is FALSE and instSem is NULL.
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
        // The semaphore goes after the openCnt test, since create and delete pend on it for as
        // long as the instance has handles.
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
    /* No driver lock: each instance has its own, made by the set-up. A
     * second init finds the table registered and changes nothing. */
    static const Jorv_DrvSetUp kSetUp = {[](const void *) { return jorvMdrvDeiInit(); }, jorvMdrvDeiDeInit, NULL};
    // The operations must be in the table before Jorv_drvInitObj, because the set-up copies them
    // from there into the instance objects.
    for (UInt32 i = 0u; i < JORVMDRV_DEI_NUM_INST; i++) {
        deiMdrvInitParams[i].coreOps[JORVMDRV_DEI_DEI_CORE_IDX] = deiOps;
        // Instances 1 and 4 have no write-back core and 0 and 3 have no VIP core, so 2 and 5 are
        // the ones that drive both outputs. The instance tests in jorvMdrvDeiCheckParams depend on
        // this split.
        deiMdrvInitParams[i].coreOps[JORVMDRV_DEI_WB_CORE_IDX] = ((1u == i) || (4u == i)) ? NULL : wbOps;
        deiMdrvInitParams[i].coreOps[JORVMDRV_DEI_VIP_CORE_IDX] = ((0u == i) || (3u == i)) ? NULL : vipOps;
    }
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    const Int32 status = Jorv_drvInitObj(NULL, 0U, NULL, NULL, &JorvMdrvDeiOps, &kSetUp, &step);
    // A failed registration gets its own message here; any other failing step is reported through
    // the returned status alone.
    if (JORV_DRV_INIT_NO_REGISTER == step) {
        JORV_ERRPRINT("Registering to TRLX driver manager failed\n");
    }
    return status;
}

Int32 JorvMdrv_deiDeInit(void)
{
    Int32 status;
    {
        // The mask lock covers just the unregistering, and its inner scope ends before the
        // instances are torn down.
        Tarnos_MaskLock mask;
        status = TRLX_unregisterDriver(&JorvMdrvDeiOps);
    }
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Unregistering from TRLX driver manager failed\n");
    }
    const Int32 deInit = jorvMdrvDeiDeInit();
    // When both steps fail, the status of the unregistering is the one returned.
    return (TRLX_SOK != status) ? status : deInit;
}

/* The instance whose drvInstId is instId, or NULL. */
static JorvMdrv_DeiInstObj *jorvMdrvDeiFindInst(UInt32 instId)
{
    for (JorvMdrv_DeiInstObj &inst : JorvMdrvDeiInstObjects) {
        // The initDone test matters for id 0: jorvMdrvDeiDeInit resets drvInstId to 0, so without
        // it a torn-down instance would match.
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
    // The view pointer is dropped. Users of the record look at the copy in own and test the
    // original host pointer to learn whether the record was given.
    const T *view = NULL;
    return JorvMdrv_readOptRec(host, own, &view, ro);
}

/* One channel record (whole in host memory) and the records it points to,
 * each read once (channels may share records; a record laid over another
 * channel's record or its records is refused). */
void readChRec(const Jorv_M2mDeiChParams *host, JorvMdrv_DeiChRec *r, JorvMdrv_ReadOnce *ro)
{
    // Zeroing first means that a channel record that cannot be read leaves outFmtVipOk and
    // recordsOk clear.
    memset(r, 0, sizeof(*r));
    if (TRLX_SOK != JorvMdrv_readOnceKept(ro, &r->rec, host, static_cast<UInt32>(sizeof(r->rec)))) {
        return;
    }
    const Jorv_M2mDeiChParams &g = r->rec;
    // The VIP format keeps a flag of its own because jorvMdrvDeiCheckParams compares it across
    // channels, even when one of the later records is bad.
    r->outFmtVipOk = readOpt(g.outFmtVip, &r->outFmtVip, ro);
    // The chain stops at the first record that fails, so the copies after it stay zero and must
    // not be used when recordsOk is FALSE. The flag travels inside recs to
    // jorvMdrvDeiAllocHandleObj; jorvMdrvDeiCheckParams does not test it.
    r->recordsOk = (r->outFmtVipOk && readOpt(g.outFmtDei, &r->outFmtDei, ro) &&
                    readOpt(g.inFmtFldN_1, &r->inFmtFldN_1, ro) && readOpt(g.deiHqCfg, &r->deiHqCfg, ro) &&
                    readOpt(g.deiCfg, &r->deiCfg, ro) && readOpt(g.scCfg, &r->scCfg, ro) &&
                    readOpt(g.vipScCfg, &r->vipScCfg, ro) && readOpt(g.deiCropCfg, &r->deiCropCfg, ro) &&
                    readOpt(g.vipCropCfg, &r->vipCropCfg, ro) && readOpt(g.subFrameParams, &r->subFrameParams, ro))
                       ? TRUE
                       : FALSE;
}

/* What one create reads of the host, each byte once: every channel record
 * and the ten records each one may point to (into the channel's copies,
 * which stay as read). */
typedef JorvMdrv_ReadOnceStore<11U * JORV_M2M_DEI_MAX_CH_PER_INST, 0U> DeiCreateReads;

} // namespace

// Checks the create record and, as a side effect, fills recs with the copies that createHandle
// works from. The checks do not all stop at the first failure, and a later one overwrites retVal:
// NULL channel records together with isVipScReq on instance 0 give TRLX_EINVALID_PARAMS, not
// TRLX_EBADARGS.
Int32 jorvMdrvDeiCheckParams(const Jorv_M2mDeiCreateParams *createPrms, UInt32 instId, JorvMdrv_DeiChRec *recs)
{
    Int32 retVal = TRLX_SOK;
    const UInt32 numCh = createPrms->numCh;
    const Bool perCh = (JORV_M2M_DEI_MODE_PER_CHANNEL == createPrms->mode) ? TRUE : FALSE;
    // numCh also bounds the writes into recs, which has JORV_M2M_DEI_MAX_CH_PER_INST entries. A
    // count out of range therefore makes numRec fall back to 1. With a valid count of 3,
    // per-channel mode reads three records and per-handle mode reads one.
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
        // The store behind ro must outlive the loop, since it remembers what was read for earlier
        // channels and later reads are checked against it.
        DeiCreateReads reads;
        JorvMdrv_ReadOnce ro;
        JorvMdrv_readOnceInit(&ro, &reads);
        for (UInt32 ch = 0u; ch < numRec; ch++) {
            readChRec(&chp[ch], &recs[ch], &ro);
        }
        haveRecords = TRUE;
    }
    // Only per-channel mode has several records to compare; each is held against channel 0.
    if ((TRLX_SOK == retVal) && perCh) {
        const Bool in0 = is420(recs[0].rec.inFmt.dataFormat);
        Bool vipOk = recs[0].outFmtVipOk;
        // With no usable VIP format on channel 0 this is FALSE, so channel 0 then counts as not
        // 4:2:0 in the comparison below.
        const Bool vip0is420 = (vipOk && (NULL != recs[0].rec.outFmtVip)) ? is420(recs[0].outFmtVip.dataFormat) : FALSE;
        for (UInt32 ch = 1u; ch < numCh; ch++) {
            if (is420(recs[ch].rec.inFmt.dataFormat) != in0) {
                JORV_ERRPRINT("YUV422 and YUV420 input data format not supported for different channels of the "
                              "same handle\n");
                retVal = TRLX_EINVALID_PARAMS;
                break;
            }
            // An unreadable VIP record ends the VIP comparison for this and the remaining
            // channels, as its copy means nothing. The input formats are still compared.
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
    // Instances 0 and 3 are set up without a VIP core, so there is no VIP scaler to enable.
    if (((0u == instId) || (3u == instId)) && (TRUE == createPrms->isVipScReq)) {
        JORV_ERRPRINT("VIP scalar cannot be enabled for this instances\n");
        retVal = TRLX_EINVALID_PARAMS;
    }
    // Instances 3 to 5 take no deinterlacer configuration. The pointers in the copied channel
    // records are enough to decide this, so the configurations themselves are not looked at.
    if ((TRLX_SOK == retVal) && haveRecords && ((3u == instId) || (4u == instId) || (5u == instId))) {
        for (UInt32 ch = 0u; ch < numRec; ch++) {
            if ((NULL != recs[ch].rec.deiCfg) || (NULL != recs[ch].rec.deiHqCfg)) {
                JORV_ERRPRINT("DEI config for this instances should be NULL\n");
                retVal = TRLX_EINVALID_PARAMS;
                break;
            }
        }
    }
    // An unknown mode has been handled like per-handle mode up to here, with one record read, and
    // is refused now.
    if ((JORV_M2M_DEI_MODE_PER_HANDLE != createPrms->mode) && (JORV_M2M_DEI_MODE_PER_CHANNEL != createPrms->mode)) {
        JORV_ERRPRINT("Invalid mode %d\n", static_cast<int>(createPrms->mode));
        retVal = TRLX_EINVALID_PARAMS;
    }
    return retVal;
}

namespace {

/* What a create has taken so far; undone in reverse by undoCreate. */
typedef struct {
    JorvMdrv_DeiHandleObj *hObj;
    // This flag and the ones below are set only after their step has succeeded, so a step that
    // fails is not undone by undoCreate and has to leave nothing behind itself.
    Bool coresOpened;
    Bool memAllocated;
    Bool resrcTaken;
    Bool registered;
} DeiCreateTaken;

// Runs the steps of createHandle backwards. For a handle that is not the instance's first,
// registered and resrcTaken are FALSE, so the list-manager client and path resources that other
// handles are using stay in place.
void undoCreate(JorvMdrv_DeiInstObj *instObj, DeiCreateTaken *t)
{
    if (t->registered) {
        const Int32 s = Mlm_unRegister(instObj->mlmHandle);
        JORV_assert(TRLX_SOK == s);
        (void)s;
        instObj->mlmHandle = NULL;
    }
    if (t->resrcTaken) {
        const Int32 s = jorvMdrvDeiFreeResrc(instObj);
        JORV_assert(TRLX_SOK == s);
        (void)s;
    }
    if (t->memAllocated) {
        (void)jorvMdrvDeiFreeCoreMem(t->hObj);
    }
    if (t->coresOpened) {
        (void)jorvMdrvDeiCloseCores(t->hObj);
    }
    // The handle object goes last because freeing the core memory and closing the cores still need
    // it. Clearing t->hObj is what makes JorvMdrv_deiCreate return NULL.
    if (NULL != t->hObj) {
        (void)jorvMdrvDeiFreeHandleObj(t->hObj);
        t->hObj = NULL;
    }
}

/* The instance's shared part, taken by its first handle: the resources of
 * its path, the secondary source and the list-manager client. */
Int32 openInstance(JorvMdrv_DeiInstObj *instObj, DeiCreateTaken *t)
{
    if (TRLX_SOK != allocResrc(instObj)) {
        JORV_ERRPRINT("Resource alloc failed\n");
        return TRLX_EALLOC;
    }
    t->resrcTaken = TRUE;
    // The mux feeds the VIP side, so it is left alone for instances 0 and 3, which have no VIP
    // core.
    if (TRUE == instObj->isCoreReq[JORVMDRV_DEI_VIP_CORE_IDX]) {
        (void)JorvHal_jorvSecMuxSrcSelect((0u == instObj->secMuxInstId) ? 0u : 1u, JORVHAL_JORV_SEC_MUX_SRC_DEFAULT);
    }
    memset(&instObj->mlmInfo, 0, sizeof(instObj->mlmInfo));
    instObj->mlmInfo.reqCompleteCb = JorvMdrv_deiMlmCbFxn;
    instObj->mlmInfo.isChannelStatic = FALSE;
    // createHandle gave the request layer the address of mlmHandle before this point, so the value
    // stored here is seen by the handle that is already open.
    instObj->mlmHandle = Mlm_register(&instObj->mlmInfo);
    if (NULL == instObj->mlmHandle) {
        JORV_ERRPRINT("Registration with MLM failed!\n");
        return TRLX_EALLOC;
    }
    t->registered = TRUE;
    /* Another instance of the path may have loaded the shared scalers
     * since: the first lazy request loads. */
    for (UInt32 sc = 0u; sc < JORV_M2M_DEI_SCALAR_ID_MAX; sc++) {
        jorvMdrvDeiForgetScFactor(instObj, sc);
    }
    return TRLX_SOK;
}

/* A handle on the instance from the checked copies (instance lock held):
 * TRLX_SOK with t->hObj, or the first failure (t says what to undo). */
Int32 createHandle(const Jorv_M2mDeiCreateParams *prms, const JorvMdrv_DeiChRec *recs, JorvMdrv_DeiInstObj *instObj,
                   const TRLX_DrvCbParams *tdmCbPrms, DeiCreateTaken *t)
{
    Int32 retVal = TRLX_SOK;
    // The status comes back through retVal and is looked at only when no object is returned.
    t->hObj = jorvMdrvDeiAllocHandleObj(prms, recs, instObj, tdmCbPrms, &retVal);
    if (NULL == t->hObj) {
        JORV_ERRPRINT("Handle allocation failed\n");
        /* A host record outside shared memory or a bad slice size keeps its
         * own status; everything else is an allocation failure. */
        return (TRLX_EBADARGS == retVal) ? retVal : TRLX_EALLOC;
    }
    JorvMdrv_DeiHandleObj *hObj = t->hObj;
    /* On the request layer: its own records, the instance's build token,
     * one descriptor set. */
    JorvMdrv_reqOpen(&hObj->reqs, &gJorvMdrvDeiReqOps, hObj, &instObj->mlmHandle, &instObj->buildGroup,
                     JORVMDRV_DEI_MAX_DESC_SET, NULL);
    JorvMdrv_reqOwnRecords(&hObj->reqs, &hObj->reqGroup);
    // Cores are opened first, then their memory is allocated, then the descriptors are programmed.
    // Programming has no flag in t: what it needs undone goes with the memory and the cores.
    retVal = jorvMdrvDeiOpenCores(hObj);
    if (TRLX_SOK != retVal) {
        JORV_ERRPRINT("Opening of cores failed\n");
        return retVal;
    }
    t->coresOpened = TRUE;
    retVal = jorvMdrvDeiAllocCoreMem(hObj);
    if (TRLX_SOK != retVal) {
        JORV_ERRPRINT("Core memory alloc failed\n");
        return retVal;
    }
    t->memAllocated = TRUE;
    retVal = jorvMdrvDeiProgramDesc(hObj);
    if (TRLX_SOK != retVal) {
        JORV_ERRPRINT("Programming of cores failed\n");
        return retVal;
    }
    // openCnt is raised by JorvMdrv_deiCreate after this function succeeds, so 0 here means this
    // is the first handle and the shared part has not been taken.
    if (0u == instObj->openCnt) {
        retVal = openInstance(instObj, t);
        if (TRLX_SOK != retVal) {
            return retVal;
        }
    }
    for (UInt32 s = 0u; s < JORV_M2M_DEI_SCALAR_ID_MAX; s++) {
        // Lazy loading is a setting of the instance, so a handle created while it is on has to
        // have its own configuration changed to match.
        if (TRUE == instObj->enableLazyLoading[s]) {
            retVal = jorvMdrvDeiModifyLazyLoadingCfg(hObj, s, TRUE, TRUE);
            if (TRLX_SOK != retVal) {
                JORV_ERRPRINT("Failed to modify lazy loading config!\n");
                return retVal;
            }
        }
    }
    return TRLX_SOK;
}

} // namespace

// Returns the new handle, or NULL with the reason in the first word of the status record. Argument
// and instance errors are found before the lock is taken; the channel checks and the creation
// itself run under it.
Tdrv_Handle JorvMdrv_deiCreate(UInt32 drvId, UInt32 instId, Ptr createArgs, Ptr createStatusArgs,
                               const TRLX_DrvCbParams *tdmCbPrms)
{
    (void)drvId;
    JorvMdrv_DeiInstObj *instObj = NULL;
    Int32 retVal = TRLX_SOK;
    DeiCreateTaken taken = {NULL, FALSE, FALSE, FALSE, FALSE};
    Jorv_M2mDeiCreateParams prms;
    JorvMdrv_DeiChRec recs[JORV_M2M_DEI_MAX_CH_PER_INST];
    if ((NULL == createArgs) || (NULL == createStatusArgs) || (NULL == tdmCbPrms)) {
        JORV_ERRPRINT("NULL pointer\n");
        retVal = TRLX_EBADARGS;
    } else if (TRLX_SOK != JorvMdrv_readArgsRec(&prms, createArgs)) {
        /* Read once; only the copy is checked and used. */
        JORV_ERRPRINT("EBADARGS: create record at 0x%08x is not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(createArgs)));
        retVal = TRLX_EBADARGS;
    } else {
        instObj = jorvMdrvDeiFindInst(instId);
        if (NULL == instObj) {
            JORV_ERRPRINT("Invalid instance ID\n");
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    // The instance lock is held from here until after the status is written, so testing openCnt
    // and raising it is one step towards other creates and deletes on the instance.
    if (NULL != instObj) {
        (void)Semaphore_pend(instObj->instSem, TARNOS_WAIT_FOREVER);
        if (JORVMDRV_DEI_MAX_HANDLES <= instObj->openCnt) {
            JORV_ERRPRINT("Only %d handles supported per instance!\n", static_cast<int>(JORVMDRV_DEI_MAX_HANDLES));
            retVal = TRLX_EALLOC;
        }
        if (TRLX_SOK == retVal) {
            retVal = jorvMdrvDeiCheckParams(&prms, instId, recs);
        }
        if (TRLX_SOK == retVal) {
            retVal = createHandle(&prms, recs, instObj, tdmCbPrms, &taken);
        }
        if (TRLX_SOK == retVal) {
            instObj->openCnt++;
        } else {
            // Also reached when the handle limit or the parameter check refused the create; taken
            // is then still empty and nothing is undone.
            undoCreate(instObj, &taken);
        }
    }
    // The status pointer can be NULL here, since that error passes through as well; the caller
    // then sees just the NULL handle.
    if (NULL != createStatusArgs) {
        /* A refusal answers in the first word only. */
        const Jorv_M2mDeiCreateStatus st = {retVal, JORVMDRV_DEI_MAX_HANDLES, JORV_M2M_DEI_MAX_CH_PER_INST, 1u,
                                            JORV_M2M_DEI_MAX_REQ_IN_QUEUE};
        (void)JorvMdrv_writeArgs(createStatusArgs, &st, (TRLX_SOK == retVal) ? sizeof(st) : sizeof(st.retVal));
    }
    if (NULL != instObj) {
        Semaphore_post(instObj->instSem);
    }
    return taken.hObj;
}

/* ------------------------------------------------------------ delete */

Int32 JorvMdrv_deiDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    JorvMdrv_DeiHandleObj *hObj = jorvMdrvDeiHandleOf(handle);
    if (NULL == hObj) {
        JORV_ERRPRINT("EBADARGS: not a handle of the driver\n");
        return TRLX_EBADARGS;
    }
    Int32 retVal = TRLX_SOK;
    // Requests not yet dequeued and context fields still held both refuse the delete with
    // TRLX_EAGAIN. Nothing has been changed at that point, so the caller can get them back and
    // delete again.
    const UInt32 pending = JorvMdrv_reqOutstanding(&hObj->reqs);
    if (0u != pending) {
        JORV_ERRPRINT("Still %d request pending. Dequeue all before closing!!\n", static_cast<int>(pending));
        retVal = TRLX_EAGAIN;
    }
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        if (jorvMdrvDeiCtxFieldsHeld(hObj->chObjs[ch])) {
            JORV_ERRPRINT("Context fields are not retrived back. Try TRLX_stop ()                  before closing!!\n");
            return TRLX_EAGAIN;
        }
    }
    if (TRLX_SOK != retVal) {
        return retVal;
    }
    // Kept in a local because the lock has to be posted after hObj has been freed.
    JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    (void)Semaphore_pend(instObj->instSem, TARNOS_WAIT_FOREVER);
    JORV_assert(0u != instObj->openCnt);
    instObj->openCnt--;
    // The last handle gives back what openInstance took, in reverse: the list-manager client
    // first, then the path resources. A later create finds openCnt at 0 and takes them afresh.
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

