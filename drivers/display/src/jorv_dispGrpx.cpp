/*
 * Graphics display driver (driver 2): initialisation, create and delete,
 * the control commands, queue and dequeue.
 */
#include "drivers/display/src/jorv_dispGrpx.h"

#include <stddef.h>
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/display/src/jorv_dispGrpxPriv.h"
#include "drivers/display/src/jorv_dispShared.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "jorv_disp.h"

namespace {

// These five entry points are declared ahead because the operations table needs their addresses
// before their definitions. Create opens an instance and returns it as the handle; the other four
// look that handle up again through instOf. Queue feeds inQ, and dequeue takes lists back from
// outQ and returns their queue objects to freeGrpxQ. In frame buffer mode one held list is
// replaced in place and dequeue is refused. The state flags and queues are shared with the display
// callbacks, so queue changes run under Tarnos_MaskLock, while create, delete and stop hold the
// instance semaphore.
Tdrv_Handle JorvDdrv_grpxCreate(UInt32 drvId, UInt32 instId, Ptr createArgs, Ptr createStatusArgs,
                                const TRLX_DrvCbParams *tdmCbParams);
Int32 JorvDdrv_grpxDelete(Tdrv_Handle handle, Ptr deleteArgs);
Int32 JorvDdrv_grpxControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);
Int32 JorvDdrv_grpxQueue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId);
Int32 JorvDdrv_grpxDequeue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId, UInt32 timeOut);

} // namespace

// The header's extern declaration gives this const table external linkage. Initialisation and
// deinitialisation pass the same address, which identifies the driver to the driver manager.
const TRLX_DrvOps JorvDdrvGrpxOps = {
    JORV_DRVID_GRPX_DISPLAY, JorvDdrv_grpxCreate, JorvDdrv_grpxDelete, JorvDdrv_grpxControl, JorvDdrv_grpxQueue,
    JorvDdrv_grpxDequeue, NULL, NULL,
};

Int32 JorvDdrv_grpxInit(void)
{
    /* No driver lock: each instance has its own, made by the set-up. */
    static const Jorv_DrvSetUp kSetUp = {[](const void *) { return jorvDdrvGrpxPrivInit(); }, jorvDdrvGrpxPrivDeInit, NULL};
    // The step reached is collected because the call takes a pointer for it; the caller of this
    // function gets the status alone.
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    return Jorv_drvInitObj(NULL, 0U, NULL, NULL, &JorvDdrvGrpxOps, &kSetUp, &step);
}

Int32 JorvDdrv_grpxDeInit(void)
{
    // Unregistering comes first. If it is refused, the function leaves before the private state
    // that an open instance depends on is torn down.
    const Int32 status = TRLX_unregisterDriver(&JorvDdrvGrpxOps);
    if (TRLX_SOK != status) {
        /* A plane is still open: its instance keeps its lock and queues, so
         * that it can still be used and deleted. */
        JORV_ERRPRINT("Unregistering GRPX From TRLX driver system failed\n");
        return status;
    }
    (void)jorvDdrvGrpxPrivDeInit();
    return status;
}

namespace {

/* The instance the handle is, or NULL. */
JorvDdrv_GrpxInstObj *instOf(Tdrv_Handle handle)
{
    // The handle is searched for in the instance table and not simply cast, so callers must test
    // the result for NULL before using it.
    return Jorv_drvPoolFind(JorvDdrvGrpxInstObjects, handle);
}

/* --------------------------------------------------------------- create */

/* Everything a create takes given back (steps that were not reached hold
 * NULL). */
void undoCreate(JorvDdrv_GrpxInstObj *instObj)
{
    // This release is unconditional, so undoCreate may run only after Jrm_allocResource has
    // succeeded for this instance. A create refused earlier returns without coming here.
    JorvDdrv_mustSucceed(Jrm_releaseResource(instObj->resourceId));
    // Handles are set to NULL once released, so the next create or undo does not meet a stale one.
    // The same pattern covers the controller client and both queues.
    if (NULL != instObj->coreHandle) {
        JORV_assert((NULL != instObj->coreOps->close));
        JorvDdrv_mustSucceed(instObj->coreOps->close(instObj->coreHandle));
        instObj->coreHandle = NULL;
    }
    if (NULL != instObj->dcHandle) {
        (void)Dc_unRegisterClient(instObj->dcHandle);
        instObj->dcHandle = NULL;
    }
    // Deleting the queues does not recycle the objects standing in them. Delete empties both
    // first, and a failed create has not yet queued anything.
    JorvDdrv_GrpxBufManObj &bm = instObj->bmObj;
    if (NULL != bm.inQHandle) {
        JorvDdrv_mustSucceed(JorvUtils_deleteQ(bm.inQHandle));
        bm.inQHandle = NULL;
    }
    if (NULL != bm.outQHandle) {
        JorvDdrv_mustSucceed(JorvUtils_deleteQ(bm.outQHandle));
        bm.outQHandle = NULL;
    }
    // Create chooses the mode before it opens anything, so a failed create has to take the flag
    // back as well.
    instObj->state.isFbMode = FALSE;
}

/* Create under the instance lock: refuses an open instance, takes the
 * plane's path resource, sets up the controller client's callbacks for the
 * chosen mode, opens the core, registers with the controller, creates the
 * buffer queues, reads the path's mode and sets the core's format; anything
 * that fails gives back what was taken. */
Int32 createLocked(JorvDdrv_GrpxInstObj *instObj, const Jorv_GrpxCreateParams *args,
                   const TRLX_DrvCbParams *tdmCbParams)
{
    // The instance semaphore is held here, so two creates cannot both find the instance closed.
    // This refusal skips undoCreate, because the resources belong to the create that succeeded
    // earlier.
    if (TRUE == instObj->state.isOpened) {
        JORV_ERRPRINT("GRPX%d Device is alreay in used\n", static_cast<int>(instObj->drvInstId));
        return TRLX_EDEVICE_INUSE;
    }
    JORV_assert((NULL != instObj->coreOps) && (NULL != instObj->coreOps->open));
    // From here on, each failing step must go through undoCreate, or the path resource would stay
    // allocated and the next create would be refused.
    if (TRLX_SOK != Jrm_allocResource(instObj->resourceId)) {
        JORV_ERRPRINT("DEVICE_INUSE: Resource is already allocated.\n");
        return TRLX_EALLOC;
    }
    // The client record is filled in before Dc_registerClient receives its address. It lives in
    // the instance, and arg hands the instance itself to the callbacks.
    Dc_ClientInfo &ci = instObj->dcClientInfo;
    ci.arg = instObj;
    ci.started = jorvDdrvGrpxStartCb;
    ci.stopped = jorvDdrvGrpxStopCb;
    ci.starting = jorvDdrvGrpxStartingCb;
    instObj->periodicCallbackEnable = args->periodicCallbackEnable;
    instObj->memType = args->memType;
    // Any drvMode other than streaming selects frame buffer mode. The mode is stored both in the
    // instance and in the client record, and must agree with the callback chosen: one updates from
    // queued lists, the other from the held list.
    if (static_cast<UInt32>(JORV_GRPX_STREAMING_MODE) == args->drvMode) {
        instObj->state.isFbMode = FALSE;
        ci.isFbMode = FALSE;
        ci.cbFxn = jorvDdrvGrpxUpdateBufIsr;
    } else {
        instObj->state.isFbMode = TRUE;
        ci.isFbMode = TRUE;
        ci.cbFxn = jorvDdrvGrpxFbUpdateBufIsr;
    }
    JorvDdrv_GrpxBufManObj &bm = instObj->bmObj;
    // The four acquisitions run one after the other and are tested together below. That works
    // because undoCreate skips the handles that are NULL, whichever of the four failed.
    instObj->coreHandle = instObj->coreOps->open(instObj->coreInstId, JCORE_OPMODE_DISPLAY, 1U, FALSE);
    instObj->dcHandle = Dc_registerClient(instObj->dcNodeNum, &instObj->dcClientInfo);
    bm.inQHandle = JorvUtils_createQ();
    bm.outQHandle = JorvUtils_createQ();
    bm.fbQObj = NULL;
    if ((NULL == instObj->coreHandle) || (NULL == instObj->dcHandle) || (NULL == bm.inQHandle) ||
        (NULL == bm.outQHandle)) {
        JORV_ERRPRINT("GRPX: Alloc memory allocation failed.\n");
        undoCreate(instObj);
        return TRLX_EALLOC;
    }
    // The controller handle must exist before the path can be asked for its mode. Create later
    // reports the width and height from dcPathInfo to the caller.
    Int32 status = Dc_getPathInfo(instObj->dcHandle, &instObj->dcPathInfo);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("DCtrl get mode info failed\n");
        undoCreate(instObj);
        return status;
    }
    // No format has come from the caller yet, so NULL is passed. setFormatIoctl makes the same
    // call with the host's format.
    status = jorvDdrvGrpxSetCore(instObj, NULL);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("GRPX Set Core Failed\n");
        undoCreate(instObj);
        return status;
    }
    // The instance counts as open only after every step that can fail has passed; a failed create
    // therefore leaves it closed and it can be tried again.
    instObj->state.isOpened = TRUE;
    instObj->state.isStarted = FALSE;
    instObj->state.isMultiRegion = FALSE;
    instObj->state.isStopPending = FALSE;
    instObj->state.isStarting = FALSE;
    instObj->displayCount = 0U;
    // One slot for each of the two descriptor sets, plus sPrgmedBuf. They start empty, and delete
    // asserts that they are empty again.
    bm.prgmedBuf[0] = NULL;
    bm.prgmedBuf[1] = NULL;
    bm.sPrgmedBuf = NULL;
    // The callbacks are copied field by field, so the caller's structure is not needed after
    // create. Delete clears the copy.
    instObj->tdmCbParams.tdmCbFxn = tdmCbParams->tdmCbFxn;
    instObj->tdmCbParams.tdmErrCbFxn = tdmCbParams->tdmErrCbFxn;
    instObj->tdmCbParams.errList = tdmCbParams->errList;
    instObj->tdmCbParams.tdmData = tdmCbParams->tdmData;
    return TRLX_SOK;
}

// Arguments are checked in a chain where the first failure sets the status and the later stages
// are skipped. Only then is the instance looked up, and only a found instance is locked and
// opened. The status record is filled in at the end on success and failure alike, and a failure
// returns NULL.
Tdrv_Handle JorvDdrv_grpxCreate(UInt32 drvId, UInt32 instId, Ptr createArgs, Ptr createStatusArgs,
                                const TRLX_DrvCbParams *tdmCbParams)
{
    Int32 status = TRLX_SOK;
    JorvDdrv_GrpxInstObj *instObj = NULL;
    Jorv_GrpxCreateParams args = {};
    // The arguments are copied before any field is looked at, so the values checked here are the
    // ones createLocked uses.
    if ((NULL == tdmCbParams) || (TRLX_SOK != Jorv_drvCopyArgs(createArgs, &args))) {
        JORV_ERRPRINT("BADARGS: NULL pointer.\n");
        status = TRLX_EBADARGS;
    } else if (JORV_DRVID_GRPX_DISPLAY != drvId) {
        status = TRLX_EINVALID_PARAMS;
    } else if (args.memType > static_cast<UInt32>(JORVHAL_VPDMA_MT_TILEDMEM)) {
        JORV_ERRPRINT("EINVALID_PARAMS: memory type %u\n", static_cast<unsigned>(args.memType));
        status = TRLX_EINVALID_PARAMS;
    }
    if (TRLX_SOK == status) {
        // An instance matches only when its isInit flag is set too; a known number whose instance
        // was not initialised is refused like an unknown one.
        instObj = Jorv_drvPoolFindIf(JorvDdrvGrpxInstObjects, [instId](const JorvDdrv_GrpxInstObj &obj) {
            return (obj.drvInstId == instId) && (TRUE == obj.state.isInit);
        });
        if (NULL == instObj) {
            JORV_ERRPRINT("Invalid instance ID\n");
            status = TRLX_EINVALID_PARAMS;
        }
    }
    if (TRLX_SOK == status) {
        // The lock covers the test of isOpened and its setting in createLocked as one step, and is
        // given up before the status record is written.
        Tarnos_SemLock lock(instObj->instSem);
        status = createLocked(instObj, &args, tdmCbParams);
    }
    // The status record is optional. On failure only retVal is written, because instObj can still
    // be NULL when the arguments were refused.
    if (NULL != createStatusArgs) {
        Jorv_GrpxCreateStatus *cs = static_cast<Jorv_GrpxCreateStatus *>(createStatusArgs);
        cs->retVal = status;
        if (TRLX_SOK == status) {
            const TRLX_ModeInfo &mode = instObj->dcPathInfo.modeInfo.mInfo;
            // Frame buffer mode reports one request and one region, in line with the single list
            // held in fbQObj. Streaming mode reports the driver's limits.
            const Bool fb = (TRUE == instObj->state.isFbMode) ? TRUE : FALSE;
            cs->dispWidth = mode.width;
            cs->dispHeight = mode.height;
            cs->minBufNum = 1U;
            cs->maxReq = fb ? 1U : JORV_GRPX_MAX_REQ;
            cs->maxRegions = fb ? 1U : JORV_GRPX_MAX_REGIONS;
        }
    }
    return (TRLX_SOK == status) ? static_cast<Tdrv_Handle>(instObj) : NULL;
}

/* --------------------------------------------------------------- delete */

Int32 JorvDdrv_grpxDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    // The order of the teardown matters: stop the display, wait until the stop has settled, take
    // back the frame lists, release the handles, then reset the state for the next create.
    JorvDdrv_GrpxInstObj *instObj = instOf(handle);
    if ((NULL == instObj) || (NULL == instObj->instSem)) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    Tarnos_SemLock lock(instObj->instSem);
    // Tested under the lock, so of two deletes running at once the second finds the instance
    // closed and fails without releasing anything twice.
    if (TRUE != instObj->state.isOpened) {
        JORV_ERRPRINT("ERROR: Driver not opened\n");
        return TRLX_EFAIL;
    }
    if (TRUE == instObj->state.isStarted) {
        // A timeout is let through here because the stop was requested; jorvDdrvGrpxSettleStop
        // below decides whether it has arrived. Any other error leaves the instance open.
        const Int32 status = jorvDdrvGrpxStop(instObj);
        if ((TRLX_SOK != status) && (TRLX_ETIMEOUT != status)) {
            JORV_ERRPRINT("ERROR: Stop Display Failed\n");
            return status;
        }
    }
    /* Nothing the hardware may still read is freed: a stop that has not
     * reached it yet keeps the plane (delete again later). */
    const Int32 settled = jorvDdrvGrpxSettleStop(instObj, TRUE);
    if (TRLX_SOK != settled) {
        JORV_ERRPRINT("EAGAIN: the stop has not reached the hardware\n");
        return settled;
    }
    JorvDdrv_GrpxBufManObj &bm = instObj->bmObj;
    // This must run before undoCreate, which deletes inQ and outQ. The callback hands over the
    // lists still held by the descriptor sets, and the assertions below rely on none being left.
    JorvDdrv_freeAllLists<JorvDdrv_GrpxQueueObj>(instObj->freeGrpxQ, bm.outQHandle, bm.inQHandle,
                                                 [&bm] { return jorvDdrvGrpxRemoveBufFromState(&bm, FALSE); });
    undoCreate(instObj);
    // The held object also stood in inQ, so it was taken back with the rest; this drops the second
    // reference to it. Otherwise the next open could write into an object that now belongs to
    // someone else.
    bm.fbQObj = NULL;
    instObj->state.isStarted = FALSE;
    instObj->state.isOpened = FALSE;
    instObj->state.isMultiRegion = FALSE;
    bm.expectedSet = 0U;
    bm.fid = 0U;
    bm.isProgressive = FALSE;
    instObj->displayCount = 0U;
    // The set flags are cleared as well, so the next open does not inherit a configuration or
    // palette mark from this one.
    for (UInt32 s = 0U; s < JORVDDRV_GRPX_NUM_DESC_SET; s++) {
        JORV_assert((NULL == bm.prgmedBuf[s]));
        bm.prgmedBuf[s] = NULL;
        instObj->configSet[s] = FALSE;
        instObj->clutSet[s] = FALSE;
    }
    JORV_assert((NULL == bm.sPrgmedBuf));
    memset(&instObj->tdmCbParams, 0, sizeof(instObj->tdmCbParams));
    return TRLX_SOK;
}

/* -------------------------------------------------------------- control */

Int32 setFormatIoctl(JorvDdrv_GrpxInstObj *instObj, const TRLX_Format *hostFmt)
{
    // The format is accepted only on a stopped display. It is copied once, the path's mode is read
    // again, and the core is set from both; an error at any step leaves isMultiRegion as it was.
    if (NULL == hostFmt) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* The running callbacks program with the scan type and the descriptor
     * memory taken at start. */
    if (TRUE == instObj->state.isStarted) {
        JORV_ERRPRINT("EFAIL: format cannot change while the display runs\n");
        return TRLX_EFAIL;
    }
    TRLX_Format fmt;
    memcpy(&fmt, hostFmt, sizeof(fmt)); /* checked and used as one copy */
    // The mode may have changed since create, so dcPathInfo is refreshed before the core is set.
    Int32 status = Dc_getPathInfo(instObj->dcHandle, &instObj->dcPathInfo);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("DCtrl get mode info failed\n");
        return status;
    }
    status = jorvDdrvGrpxSetCore(instObj, &fmt);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("GRPX core Set failed\n");
        return status;
    }
    // A plain format ends the layout: queue stops asking for one frame per region until a layout
    // or a multi-region parameter set turns the flag on again.
    instObj->state.isMultiRegion = FALSE;
    return TRLX_SOK;
}

// The core answers into a local record, and only its format part is copied out. A failed request
// leaves the host's memory untouched; cmdArgs must have room for a whole TRLX_Format.
Int32 jorvDdrvGrpxGetFmtIoctl(JorvDdrv_GrpxInstObj *instObj, Ptr cmdArgs)
{
    if (NULL == cmdArgs) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    JORV_assert((NULL != instObj->coreOps->getFormat));
    Jcore_Format cf;
    const Int32 status = instObj->coreOps->getFormat(instObj->coreHandle, 0U, &cf);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("ERROR: Get format failed\n");
        return status;
    }
    memcpy(cmdArgs, &cf.fmt, sizeof(cf.fmt));
    return TRLX_SOK;
}

/* The region count the descriptor memory of a started instance has room
 * for. */
UInt32 startedRegions(const JorvDdrv_GrpxInstObj *instObj)
{
    // Two descriptors stand for each region after the first: 0 gives 1 region, 2 gives 2, and 4
    // gives 3.
    return 1U + (instObj->descParams.numMultiDataDesc / 2U);
}

// Takes the host's list, its region records and their scaler records into local copies, points the
// list at them and hands it to the core. The driver's own flags change only after the core has
// accepted the list, so a refused call leaves them as they were.
Int32 setParamsIoctl(JorvDdrv_GrpxInstObj *instObj, const Jorv_GrpxParamsList *hostList)
{
    if (NULL == hostList) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    Jorv_GrpxParamsList list;
    memcpy(&list, hostList, sizeof(list)); /* read once */
    const UInt32 n = list.numRegions;
    // This bound must come before the copying, since n indexes the local arrays of
    // JORV_GRPX_MAX_REGIONS entries.
    if (n > JORV_GRPX_MAX_REGIONS) {
        JORV_ERRPRINT("Num Region %d is bigger than supported(%d)\n", static_cast<int>(n),
                      static_cast<int>(JORV_GRPX_MAX_REGIONS));
        return TRLX_EOUT_OF_RANGE;
    }
    if (0U == n) {
        JORV_ERRPRINT("Num Region can not be zero\n");
        return TRLX_EINVALID_PARAMS;
    }
    // A single region is accepted whatever the layout, but several must match it. After a layout
    // of 2 windows both n = 2 and n = 1 pass; n = 1 then stores numRegions = 1, so a later n = 2
    // is refused until a new layout is created.
    if ((n > 1U) && (n != instObj->numRegions)) {
        JORV_ERRPRINT("number Regions %d not match %d regions in Mult info\n", static_cast<int>(n),
                      static_cast<int>(instObj->numRegions));
        return TRLX_EINVALID_PARAMS;
    }
    // While running, the count must equal what the descriptors taken at start hold. With 2 extra
    // descriptors that is 2 regions, so even n = 1 is refused.
    if ((TRUE == instObj->state.isStarted) && (n != startedRegions(instObj))) {
        JORV_ERRPRINT("EFAIL: %d regions while %d are shown\n", static_cast<int>(n),
                      static_cast<int>(startedRegions(instObj)));
        return TRLX_EFAIL;
    }
    /* One copy of every record the core reads, its pointers checked. */
    Jorv_GrpxRtParams regions[JORV_GRPX_MAX_REGIONS];
    Jorv_GrpxScParams regionSc[JORV_GRPX_MAX_REGIONS];
    Jorv_GrpxScParams listSc;
    // The whole array is checked first, because the loop below forms the address of each element
    // in it.
    if (!Jorv_hostArrayIsValid(list.gParams, n, sizeof(Jorv_GrpxRtParams))) {
        JORV_ERRPRINT("EBADARGS: region parameters not in shared memory\n");
        return TRLX_EBADARGS;
    }
    /* A scaler record several regions (or the list) name is read once. */
    JorvDdrv_GrpxReadOnce ro;
    // Only the count needs a start value; entries at or above it are not looked at.
    ro.n = 0U;
    for (UInt32 r = 0U; r < n; r++) {
        const Jorv_GrpxRtParams *taken = NULL;
        if (!jorvDdrvGrpxTakeRtParams(&list.gParams[r], &regions[r], &regionSc[r], &taken, &ro)) {
            JORV_ERRPRINT("EBADARGS: region %u scaler record not in shared memory\n",
                          static_cast<unsigned>(r));
            return TRLX_EBADARGS;
        }
    }
    // The same read-once record is used as for the regions. A scaler record already read there is
    // taken from its first copy, and one that partly overlaps a record already read is refused. A
    // NULL pointer is accepted and leaves sc NULL.
    const Jorv_GrpxScParams *sc = NULL;
    if (!jorvDdrvGrpxTakeScParams(list.scParams, &listSc, &sc, &ro)) {
        JORV_ERRPRINT("EBADARGS: scaler record not in shared memory\n");
        return TRLX_EBADARGS;
    }
    if (TRUE != jorvDdrvGrpxClutOk(list.clutPtr)) {
        JORV_ERRPRINT("EBADARGS: palette not in shared memory\n");
        return TRLX_EBADARGS;
    }
    // From here the core sees the local copies. They end with this function, so these pointers
    // must not be kept beyond the call. The palette pointer still names the host's memory.
    list.gParams = regions;
    list.scParams = const_cast<Jorv_GrpxScParams *>(sc);
    JORV_assert((NULL != instObj->coreOps->setParams));
    const Int32 status = instObj->coreOps->setParams(instObj->coreHandle, 0U, &list);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Core Set parameters failed.\n");
        return status;
    }
    Tarnos_MaskLock mask; /* the callbacks read the flags */
    // Without a new palette the existing marks stay. With one, both descriptor sets are marked,
    // since each set has its own flag.
    if (NULL != list.clutPtr) {
        instObj->clutSet[0] = TRUE;
        instObj->clutSet[1] = TRUE;
    }
    // The flag and the count change together under the mask, so a callback cannot see a new flag
    // beside an old count.
    instObj->state.isMultiRegion = (n > 1U) ? TRUE : FALSE;
    instObj->numRegions = n;
    return TRLX_SOK;
}

// Checks the room the host offers, lets the core fill local records, and copies them out only when
// the region count fits. Nothing is written to the host on any of the failing paths.
Int32 getParamsIoctl(JorvDdrv_GrpxInstObj *instObj, Jorv_GrpxParamsList *args)
{
    if (NULL == args) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* The host offers room for the regions of the plane's layout. */
    const Jorv_GrpxParamsList list = *args;
    // The room is at least one region: numRegions 0 or 1 asks for 1 record, and 3 asks for 3.
    const UInt32 room = (instObj->numRegions > 1U) ? instObj->numRegions : 1U;
    if (!Jorv_hostArrayIsValid(list.gParams, room, sizeof(Jorv_GrpxRtParams)) ||
        !Jorv_hostPtrIsValid(list.scParams, sizeof(Jorv_GrpxScParams))) {
        JORV_ERRPRINT("EBADARGS: parameter records not in shared memory\n");
        return TRLX_EBADARGS;
    }
    /* The core fills the driver's records; the host gets what fits. */
    Jorv_GrpxRtParams regions[JORV_GRPX_MAX_REGIONS];
    Jorv_GrpxScParams sc = {};
    // The count starts at 0 and the palette at NULL; the core fills both in. The two record
    // pointers lead to local storage.
    Jorv_GrpxParamsList fw = {0U, regions, &sc, NULL};
    JORV_assert((NULL != instObj->coreOps->getParams));
    const Int32 status = instObj->coreOps->getParams(instObj->coreHandle, 0U, &fw);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Core get parameters failed\n");
        return status;
    }
    /* The core answers its last accepted parameters, which a layout
     * created since may have outgrown or shrunk. */
    if ((fw.numRegions > room) || (fw.numRegions > JORV_GRPX_MAX_REGIONS)) {
        JORV_ERRPRINT("EOUT_OF_RANGE: %u regions, room for %u\n", static_cast<unsigned>(fw.numRegions),
                      static_cast<unsigned>(room));
        return TRLX_EOUT_OF_RANGE;
    }
    /* The host's coefficient pointer stays its own. */
    (void)Jorv_hostWriteArray(list.gParams, regions, fw.numRegions, sizeof(Jorv_GrpxRtParams));
    (void)Jorv_hostWrite(list.scParams, &sc, static_cast<UInt32>(offsetof(Jorv_GrpxScParams, scCoeff)));
    // Just the count and the palette pointer go back into the host's list. Copying fw whole would
    // replace the host's record pointers with addresses on this stack.
    args->numRegions = fw.numRegions;
    args->clutPtr = fw.clutPtr;
    return TRLX_SOK;
}

Int32 createLayoutIoctl(JorvDdrv_GrpxInstObj *instObj, const Jorv_MultiWinParams *hostPrms)
{
    if (NULL == hostPrms) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    Jorv_MultiWinParams prms;
    memcpy(&prms, hostPrms, sizeof(prms)); /* read once */
    // The range check comes second and overrides this result. A core without createLayout answers
    // 1 window with TRLX_EOUT_OF_RANGE, but 2 windows with TRLX_EUNSUPPORTED_OPS.
    Int32 status = (NULL == instObj->coreOps->createLayout) ? TRLX_EUNSUPPORTED_OPS : TRLX_SOK;
    if ((prms.numWindows > JORV_GRPX_MAX_REGIONS) || (prms.numWindows < 2U)) {
        status = TRLX_EOUT_OF_RANGE;
    }
    if (TRLX_SOK != status) {
        return status;
    }
    /* The descriptor memory taken at start has no room for other regions. */
    if (TRUE == instObj->state.isStarted) {
        JORV_ERRPRINT("EFAIL: layout cannot change while the display runs\n");
        return TRLX_EFAIL;
    }
    /* The core reads the driver's copy of the windows. */
    Jorv_WinFormat win[JORV_GRPX_MAX_REGIONS];
    // numWindows was bounded above, so the read cannot run past the local array.
    if (TRLX_SOK != Jorv_hostReadArray(win, prms.winFmt, prms.numWindows, sizeof(Jorv_WinFormat))) {
        JORV_ERRPRINT("EBADARGS: window formats not in shared memory\n");
        return TRLX_EBADARGS;
    }
    prms.winFmt = win;
    status = instObj->coreOps->createLayout(instObj->coreHandle, 0U, &prms, NULL);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("ERROR: Set mosaic format failed\n");
        return status;
    }
    // From now on queue wants at least numWindows frames in a list, and a multi-region parameter
    // set must bring exactly that many regions.
    instObj->state.isMultiRegion = TRUE;
    instObj->numRegions = prms.numWindows;
    return TRLX_SOK;
}

// An unknown or closed handle is refused before the command is looked at. cmdArgs is merely cast
// here; the format, parameter and layout handlers test it for NULL themselves.
Int32 JorvDdrv_grpxControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    (void)cmdStatusArgs;
    JorvDdrv_GrpxInstObj *instObj = instOf(handle);
    if ((NULL == instObj) || (TRUE != instObj->state.isOpened)) {
        JORV_ERRPRINT("BADARGS: NULL pinter.\n");
        return TRLX_EBADARGS;
    }
    switch (cmd) {
    case TRLX_CMD_SET_FORMAT:
        return setFormatIoctl(instObj, static_cast<const TRLX_Format *>(cmdArgs));
    case TRLX_CMD_GET_FORMAT:
        return jorvDdrvGrpxGetFmtIoctl(instObj, cmdArgs);
    case TRLX_CMD_START:
        return jorvDdrvGrpxStartIoctl(instObj, cmdArgs);
    case TRLX_CMD_STOP: {
        // The lock keeps a stop from running beside create or delete, and both flags below are
        // read while it is held.
        Tarnos_SemLock lock(instObj->instSem);
        /* A stop that timed out is finished by the next one. */
        if (TRUE == instObj->state.isStopPending) {
            return jorvDdrvGrpxSettleStop(instObj, TRUE);
        }
        // Reached only when no stop is pending. A second stop after a finished one therefore
        // fails, while one after a timeout waits for the first to settle.
        if (TRUE != instObj->state.isStarted) {
            JORV_ERRPRINT("ERROR: Handled already stopped\n");
            return TRLX_EFAIL;
        }
        return jorvDdrvGrpxStop(instObj);
    }
    case JORV_CMD_SET_GRPX_PARAMS:
        return setParamsIoctl(instObj, static_cast<const Jorv_GrpxParamsList *>(cmdArgs));
    case JORV_CMD_GET_GRPX_PARAMS:
        return getParamsIoctl(instObj, static_cast<Jorv_GrpxParamsList *>(cmdArgs));
    case JORV_CMD_CREATE_LAYOUT:
        return createLayoutIoctl(instObj, static_cast<const Jorv_MultiWinParams *>(cmdArgs));
    default:
        JORV_ERRPRINT("UNSUPPORTED_CMD: IOCTL not supported\n");
        return TRLX_EUNSUPPORTED_CMD;
    }
}

/* --------------------------------------------------------- queue, dequeue */

Int32 JorvDdrv_grpxQueue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId)
{
    (void)streamId;
    // The list is copied and checked in full before any queue is touched, so a refusal leaves the
    // queues and the host's list unchanged. Streaming mode then appends a queue object to inQ,
    // while frame buffer mode overwrites the one list it holds.
    JorvDdrv_GrpxInstObj *instObj = instOf(handle);
    if ((NULL == instObj) || (NULL == frameList) || (TRUE != instObj->state.isOpened)) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* The host's list is copied once and the copy checked; the host's
     * entries are cleared only when the list is taken. */
    TRLX_FrameList local;
    Int32 status = JorvDdrv_cloneHostFrameList(&local, frameList, JORV_GRPX_MAX_REGIONS, __FILE__, __LINE__,
                                               "ERROR: Check frame list error\n");
    if (TRLX_SOK != status) {
        return status;
    }
    /* One door copy of each frame and each run-time record is what the
     * checks read. */
    JorvDdrv_GrpxProgCopy checked;
    if (TRUE != jorvDdrvGrpxTakeListInto(&checked, &local, frameList)) {
        JORV_ERRPRINT("EBADARGS: frame not in shared memory\n");
        return TRLX_EBADARGS;
    }
    // The take above fails just for frames it could not read. Refused run-time records are noted
    // as flags in the copy, so they have to be asked for separately.
    if (TRUE != jorvDdrvGrpxRtTaken(&checked)) {
        JORV_ERRPRINT("EBADARGS: run-time records not in shared memory\n");
        return TRLX_EBADARGS;
    }
    /* A list the layout cannot be programmed with would be refused every
     * period. */
    if ((TRUE == instObj->state.isMultiRegion) && (local.numFrames < instObj->numRegions)) {
        JORV_ERRPRINT("EINVALID_PARAMS: %u frames for %u regions\n", static_cast<unsigned>(local.numFrames),
                      static_cast<unsigned>(instObj->numRegions));
        return TRLX_EINVALID_PARAMS;
    }
    /* The buffers as the core will program them: its regions with the
     * list's own region records applied (checked again on the driver's
     * copy when the list is programmed). */
    if (TRUE != jorvDdrvGrpxListBufsOk(instObj, &checked.regions, &checked.list, checked.rt)) {
        JORV_ERRPRINT("EBADARGS: region buffers not aligned or not in shared memory\n");
        return TRLX_EBADARGS;
    }
    JorvDdrv_GrpxBufManObj &bm = instObj->bmObj;
    if (TRUE != instObj->state.isFbMode) {
        JorvDdrv_GrpxQueueObj *qObj = NULL;
        {
            // The mask covers just the queue operation. Once dequeued, the object belongs to this
            // call and can be filled with the callbacks running.
            Tarnos_MaskLock mask;
            qObj = static_cast<JorvDdrv_GrpxQueueObj *>(JorvUtils_dequeue(instObj->freeGrpxQ));
        }
        // Every queue object is in use. The host's list has not been cleared, so the caller can
        // queue it again after a dequeue.
        if (NULL == qObj) {
            JORV_ERRPRINT("ALLOC: Q object allocation failed\n");
            return TRLX_EALLOC;
        }
        // The queued list is local, whose entries still point to the host's frames. The checked
        // copy served the tests alone and ends with this call.
        memcpy(&qObj->frameList, &local, sizeof(local));
        // Cleared before the object enters inQ, so the host's list is already empty when a
        // callback can first take the frames.
        JorvDdrv_clearHostFrameList(frameList, local.numFrames);
        Tarnos_MaskLock mask;
        JorvUtils_queue(bm.inQHandle, &qObj->qElem, qObj);
        return TRLX_SOK;
    }
    // The first queue after create takes an object and keeps it in fbQObj; later ones reuse it, so
    // frame buffer mode uses one object however often it is called.
    if (NULL == bm.fbQObj) {
        Bool taken = FALSE;
        {
            Tarnos_MaskLock mask;
            JorvDdrv_GrpxQueueObj *qObj =
                static_cast<JorvDdrv_GrpxQueueObj *>(JorvUtils_dequeue(instObj->freeGrpxQ));
            if (NULL != qObj) {
                // The object enters inQ before its frames are filled in below under a second mask.
                // Zeroing it gives a callback in between an empty list and not the frames of an
                // earlier use.
                memset(&qObj->frameList, 0, sizeof(qObj->frameList));
                bm.fbQObj = qObj;
                JorvUtils_queue(bm.inQHandle, &qObj->qElem, qObj);
                taken = TRUE;
            }
        }
        if (TRUE != taken) {
            JORV_ERRPRINT("ALLOC: Q object allocation failed\n");
            return TRLX_EALLOC;
        }
    }
    /* The held list is replaced whole between two callbacks; a running
     * plane shows it in each set from the callback that names the set. */
    Tarnos_MaskLock mask;
    TRLX_FrameList &held = bm.fbQObj->frameList;
    held.numFrames = local.numFrames;
    held.perListCfg = local.perListCfg;
    held.drvData = local.drvData;
    held.reserved = local.reserved;
    // Entries past the new count are cleared. If the held list had 3 frames and the new one has 1,
    // entries 1 and 2 become NULL and no old frame stays reachable.
    for (UInt32 i = 0U; i < TRLX_MAX_TRLV_FRAME_PTR; i++) {
        held.frames[i] = (i < local.numFrames) ? local.frames[i] : NULL;
    }
    // Each descriptor set has its own pending flag, and both are raised so that neither goes on
    // showing the old list. On a stopped plane the list is stored without raising them.
    if (TRUE == instObj->state.isStarted) {
        instObj->fbPending[0] = TRUE;
        instObj->fbPending[1] = TRUE;
    }
    return TRLX_SOK;
}

// Returns one finished list to the host and its queue object to the free queue. The timeOut
// argument has no effect here.
Int32 JorvDdrv_grpxDequeue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId, UInt32 timeOut)
{
    (void)streamId;
    (void)timeOut;
    JorvDdrv_GrpxInstObj *instObj = instOf(handle);
    if ((NULL == instObj) || (NULL == frameList) || (TRUE != instObj->state.isOpened)) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    // Frame buffer mode keeps its one list for reuse, so there is nothing to hand back.
    if (TRUE == instObj->state.isFbMode) {
        JORV_ERRPRINT("deQueue command is not valid when                     operating in Frame Buffer Mode\n");
        return TRLX_EUNSUPPORTED_CMD;
    }
    /* The answer's record is checked before a list is taken for it. */
    if (!Jorv_hostPtrIsValid(frameList, sizeof(TRLX_FrameList))) {
        JORV_ERRPRINT("EBADARGS: frame list not in shared memory\n");
        return TRLX_EBADARGS;
    }
    JorvDdrv_GrpxBufManObj &bm = instObj->bmObj;
    Int32 status = TRLX_SOK;
    /* While a stop is still on its way to the hardware or a start is under
     * way, the lists the sets hold stay held. */
    JorvDdrv_GrpxQueueObj *qObj = JorvDdrv_takeDequeued<JorvDdrv_GrpxQueueObj>(
        bm.outQHandle, bm.inQHandle, &instObj->state,
        [&bm] { return jorvDdrvGrpxRemoveBufFromState(&bm, FALSE); }, &status);
    // No list could be taken; status carries the reason from the helper.
    if (NULL == qObj) {
        return status;
    }
    (void)JorvDdrv_writeDequeued(frameList, &qObj->frameList);
    // The object is recycled after its list was written out, since a queue call may refill it at
    // once. The result of that write is ignored, so the object returns to freeGrpxQ even if the
    // write failed.
    Tarnos_MaskLock mask;
    JorvUtils_queue(instObj->freeGrpxQ, &qObj->qElem, qObj);
    return TRLX_SOK;
}

} // namespace
