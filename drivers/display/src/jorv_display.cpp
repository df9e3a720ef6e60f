/*
 * Video display driver (driver 1): initialisation, create and delete, the
 * control commands, queue and dequeue.
 */
#include "drivers/display/src/jorv_display.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/display/src/jorv_dispShared.h"
#include "drivers/display/src/jorv_displayPriv.h"
#include "drvmgr/src/trlx_drvSkeleton.h"

namespace {

// Opens, runs and closes the instances of the pool JorvDdrvInstObjects, which the driver manager
// reaches through the JorvDdrvOps table. Create takes the resource, the core, a controller client
// and two queues; control then sets a format or layout and starts or stops the display. A list
// object leaves freeQ for reqQ at queue and comes back to freeQ at dequeue or delete.
// Interrupt-time code works on the same buffer state, so list objects move under an interrupt
// mask, while create and delete serialise on the instance's semaphore. Delete must see a pending
// stop settled before it frees anything.
Tdrv_Handle JorvDdrv_create(UInt32 drvId, UInt32 instId, Ptr createArgs, Ptr createStatusArgs,
                            const TRLX_DrvCbParams *tdmCbPrms);
Int32 JorvDdrv_delete(Tdrv_Handle handle, Ptr deleteArgs);
Int32 JorvDdrv_control(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);
Int32 JorvDdrv_queue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId);
Int32 JorvDdrv_dequeue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId, UInt32 timeout);

} // namespace

// The functions above have internal linkage, so this table is the way in from outside. Its address
// also identifies the driver: init registers it and deInit must pass the same one to unregister.
const TRLX_DrvOps JorvDdrvOps = {
    JORV_DRVID_DISPLAY, JorvDdrv_create, JorvDdrv_delete, JorvDdrv_control, JorvDdrv_queue, JorvDdrv_dequeue,
    NULL, NULL,
};

Int32 JorvDdrv_init(void)
{
    /* No driver lock: each instance has its own, made by the set-up. */
    static const Jorv_DrvSetUp kSetUp = {[](const void *) { return jorvDdrvPrivInit(); }, jorvDdrvPrivDeInit, NULL};
    // Starts as done, so the message below appears only when the helper reports that registering
    // was the step that failed.
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    const Int32 status = Jorv_drvInitObj(NULL, 0U, NULL, NULL, &JorvDdrvOps, &kSetUp, &step);
    if (JORV_DRV_INIT_NO_REGISTER == step) {
        JORV_ERRPRINT("Registering to TRLX driver manager failed\n");
    }
    return status;
}

Int32 JorvDdrv_deInit(void)
{
    // Unregistering comes first because the private tear-down takes away what the operations
    // depend on, such as the semaphore create waits on.
    const Int32 status = TRLX_unregisterDriver(&JorvDdrvOps);
    if (TRLX_SOK != status) {
        /* A channel is still open: its instance keeps its lock and queues,
         * so that the channel can still be used and deleted. */
        JORV_ERRPRINT("Unregistering from TRLX driver manager failed\n");
        return status;
    }
    return status | jorvDdrvPrivDeInit();
}

namespace {

/* The instance the handle is, or NULL. */
JorvDdrv_InstObj *instOf(Tdrv_Handle handle)
{
    // The handle is looked up in the pool and not simply cast, so a foreign value gives NULL. A
    // handle whose channel was deleted still matches its pool object, which is why callers test
    // isOpened as well.
    return Jorv_drvPoolFind(JorvDdrvInstObjects, handle);
}

// Describes a picture of the given size that fills its input: crop size equals input size and the
// offsets are zero. The scan format comes from dcPathInfo, so Dc_getPathInfo must have filled that
// before the call. Only the instance's copy changes here; the callers go on to jorvDdrvConfigCore.
void setVcompFromMode(JorvDdrv_InstObj *instObj, UInt32 width, UInt32 height)
{
    Dc_RtConfig &c = instObj->vcompRtCfg;
    c.scanFormat = instObj->dcPathInfo.modeInfo.mInfo.scanFormat;
    // The controller's fields are 16 bits wide, so sizes must stay at or below 65535 to survive
    // the cast.
    c.inputWidth = static_cast<UInt16>(width);
    c.cropWidth = static_cast<UInt16>(width);
    c.inputHeight = static_cast<UInt16>(height);
    c.cropHeight = static_cast<UInt16>(height);
    c.cropStartX = 0U;
    c.cropStartY = 0U;
    c.outCropStartX = 0U;
    c.outCropStartY = 0U;
}

/* --------------------------------------------------------------- create */

Tdrv_Handle JorvDdrv_create(UInt32 drvId, UInt32 instId, Ptr createArgs, Ptr createStatusArgs,
                            const TRLX_DrvCbParams *tdmCbPrms)
{
    (void)drvId;
    // Each stage below runs only while status is TRLX_SOK. A failure thus falls through to the
    // common exit, which reports it in createStatusArgs and returns NULL.
    Int32 status = TRLX_SOK;
    JorvDdrv_InstObj *instObj = NULL;
    Jorv_DispCreateParams args = {};

    if ((NULL == tdmCbPrms) || (TRLX_SOK != Jorv_drvCopyArgs(createArgs, &args))) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        status = TRLX_EBADARGS;
    }
    if (TRLX_SOK == status) {
        // Only instances that the set-up has initialised can match, so the semaphore taken next
        // belongs to a prepared object.
        instObj = Jorv_drvPoolFindIf(JorvDdrvInstObjects, [instId](const JorvDdrv_InstObj &obj) {
            return (TRUE == obj.state.isInit) && (obj.drvInstId == instId);
        });
        if (NULL == instObj) {
            JORV_ERRPRINT("Invalid instance ID\n");
            status = TRLX_EINVALID_PARAMS;
        }
    }
    if (TRLX_SOK == status) {
        (void)Semaphore_pend(instObj->instSem, TARNOS_WAIT_FOREVER);
        // Tested with the semaphore held, so of two creates for one instance the second sees the
        // first one's result.
        if (TRUE == instObj->state.isOpened) {
            JORV_ERRPRINT("DEVICE_INUSE: Device already opened\n");
            // The block that normally posts the semaphore is skipped once status is set, so it has
            // to be given back here.
            Semaphore_post(instObj->instSem);
            status = TRLX_EDEVICE_INUSE;
            instObj = NULL;
        }
    }
    if ((TRLX_SOK == status) && (NULL != instObj)) {
        // The handles and queues are set to NULL before anything is acquired, because the failure
        // path below uses them to tell what was taken and must be released.
        instObj->coreHandle = NULL;
        instObj->dcHandle = NULL;
        instObj->bmObj.reqQ = NULL;
        instObj->bmObj.doneQ = NULL;
        instObj->curMemIdx = JORVDDRV_NON_MOSAIC_MEM_IDX;
        for (JorvDdrv_MemObj &m : instObj->memObj) {
            memset(&m, 0, sizeof(m));
            // Set after the memset, which would otherwise overwrite the mark that this layout slot
            // is free.
            m.layoutId = JORVDDRV_FREE_LAYOUT_ID;
        }
        instObj->setMemIdx[0] = JORVDDRV_NON_MOSAIC_MEM_IDX;
        instObj->setMemIdx[1] = JORVDDRV_NON_MOSAIC_MEM_IDX;

        // The client record is filled in before it is registered below. Its arg is how the
        // callbacks get back to this instance.
        Dc_ClientInfo &ci = instObj->dcClientInfo;
        ci.cbFxn = jorvDdrvUpdateBufIsr;
        ci.arg = instObj;
        ci.isFbMode = FALSE;
        ci.started = jorvDdrvStartCb;
        ci.stopped = jorvDdrvStopCb;
        ci.starting = jorvDdrvStartingCb;

        // The resource is claimed before the core is opened or a client registered; gotResource
        // remembers the result, since there is no handle to test for it later.
        const Bool gotResource = (TRLX_SOK == Jrm_allocResource(instObj->resrcId)) ? TRUE : FALSE;
        JORV_assert((NULL != instObj->coreOps->open));
        /* The path's holder (a memory-to-memory driver) has its core open in
         * another mode, which the core does not allow: without the path
         * nothing else is taken. */
        if (TRUE == gotResource) {
            instObj->coreHandle = instObj->coreOps->open(instObj->coreInstId, JCORE_OPMODE_DISPLAY, 1U, FALSE);
            instObj->dcHandle = Dc_registerClient(instObj->dcNodeNum, &instObj->dcClientInfo);
            instObj->bmObj.reqQ = JorvUtils_createQ();
            instObj->bmObj.doneQ = JorvUtils_createQ();
        }
        // This case is tested first: without the resource the four handles are NULL too, and the
        // second message would give the wrong reason.
        if (TRUE != gotResource) {
            JORV_ERRPRINT("ALLOC: Resource already used by some other driver\n");
            status = TRLX_EALLOC;
        } else if ((NULL == instObj->coreHandle) || (NULL == instObj->dcHandle) || (NULL == instObj->bmObj.reqQ) ||
                   (NULL == instObj->bmObj.doneQ)) {
            JORV_ERRPRINT("ALLOC: Memory allocation failed\n");
            status = TRLX_EALLOC;
        }
        if (TRLX_SOK == status) {
            instObj->memType = args.memType;
            instObj->periodicCallbackEnable = args.periodicCallbackEnable;
            // The display mode has to be known before the vcomp settings can be derived from it.
            status = Dc_getPathInfo(instObj->dcHandle, &instObj->dcPathInfo);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("DCtrl get mode info failed\n");
            }
        }
        if (TRLX_SOK == status) {
            const TRLX_ModeInfo &mode = instObj->dcPathInfo.modeInfo.mInfo;
            setVcompFromMode(instObj, mode.width, mode.height);
            // NULL stands for no caller format: at create time none has been given, unlike in
            // setFormatIoctl, which passes one.
            status = jorvDdrvConfigCore(instObj, NULL);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("Config core failed\n");
            }
        }
        if (TRLX_SOK == status) {
            // From here the other entry points accept the handle; until now they refused it
            // because isOpened was not TRUE.
            instObj->state.isOpened = TRUE;
            instObj->state.isStarted = FALSE;
            instObj->state.isMultiWinMode = FALSE;
            instObj->state.isStopPending = FALSE;
            instObj->state.isStarting = FALSE;
            instObj->queueCount = 0U;
            instObj->dequeueCount = 0U;
            instObj->displayedFrameCount = 0U;
            instObj->repeatFrameCount = 0U;
            instObj->isDescDirty[0] = FALSE;
            instObj->isDescDirty[1] = FALSE;
            JorvDdrv_BufManObj &bm = instObj->bmObj;
            // Both sets start empty and the first expected is set 0, whatever an earlier channel
            // on this instance left.
            bm.expectedSet = 0U;
            bm.fid = 0U;
            bm.semiPrgmedBuf = NULL;
            bm.prgmedBuf[0] = NULL;
            bm.prgmedBuf[1] = NULL;
            // The members are copied one by one into the instance, so the caller's structure
            // itself is not referred to after create returns.
            instObj->tdmCbPrms.tdmCbFxn = tdmCbPrms->tdmCbFxn;
            instObj->tdmCbPrms.tdmErrCbFxn = tdmCbPrms->tdmErrCbFxn;
            instObj->tdmCbPrms.errList = tdmCbPrms->errList;
            instObj->tdmCbPrms.tdmData = tdmCbPrms->tdmData;
        } else {
            // Undoes exactly what was acquired. If the core failed to open but the client was
            // registered, for example, the resource, the client and any queue that was created are
            // released and the close is skipped. isOpened was not set, so a later create may try
            // again.
            if (TRUE == gotResource) {
                JorvDdrv_mustSucceed(Jrm_releaseResource(instObj->resrcId));
            }
            if (NULL != instObj->coreHandle) {
                JorvDdrv_mustSucceed(instObj->coreOps->close(instObj->coreHandle));
                instObj->coreHandle = NULL;
            }
            if (NULL != instObj->dcHandle) {
                JorvDdrv_mustSucceed(Dc_unRegisterClient(instObj->dcHandle));
                instObj->dcHandle = NULL;
            }
            if (NULL != instObj->bmObj.reqQ) {
                JorvDdrv_mustSucceed(JorvUtils_deleteQ(instObj->bmObj.reqQ));
                instObj->bmObj.reqQ = NULL;
            }
            if (NULL != instObj->bmObj.doneQ) {
                JorvDdrv_mustSucceed(JorvUtils_deleteQ(instObj->bmObj.doneQ));
                instObj->bmObj.doneQ = NULL;
            }
        }
        // Pairs with the pend before the in-use test; success and failure both pass here once the
        // set-up block was entered.
        Semaphore_post(instObj->instSem);
    }

    // The status record is optional. After a failure only retVal is written, since instObj may be
    // NULL then and there is no mode to report.
    if (NULL != createStatusArgs) {
        Jorv_DispCreateStatus *cs = static_cast<Jorv_DispCreateStatus *>(createStatusArgs);
        cs->retVal = status;
        if (TRLX_SOK == status) {
            const TRLX_ModeInfo &mode = instObj->dcPathInfo.modeInfo.mInfo;
            // Whether the instance can show several windows is read from its core: one that offers
            // createLayout reports 8 columns by 8 rows, 64 windows; any other reports a single
            // window and 0 layouts.
            const Bool mosaic = (NULL != instObj->coreOps->createLayout) ? TRUE : FALSE;
            cs->standard = mode.standard;
            cs->dispWidth = mode.width;
            cs->dispHeight = mode.height;
            cs->minNumPrimeBuf = 1U;
            cs->maxReqInQueue = JORV_DISP_MAX_REQ_IN_QUEUE;
            cs->maxMultiWin = mosaic ? 64U : 1U;
            cs->maxMultiWinCol = mosaic ? 8U : 1U;
            cs->maxMultiWinRow = mosaic ? 8U : 1U;
            cs->maxMultiWinLayout = mosaic ? JORV_DISP_MAX_LAYOUTS : 0U;
        }
    }
    // The handle is the address of the pool object, which is what instOf searches for on later
    // calls.
    return (TRLX_SOK == status) ? static_cast<Tdrv_Handle>(instObj) : NULL;
}

/* --------------------------------------------------------------- delete */

Int32 JorvDdrv_delete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    JorvDdrv_InstObj *instObj = instOf(handle);
    if (NULL == instObj) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    if (NULL == instObj->instSem) {
        JORV_ERRPRINT("ERROR: Driver not opened\n");
        return TRLX_EFAIL;
    }
    // Held until the function returns, on the error paths too, so a create for the same instance
    // waits until the tear-down is complete.
    Tarnos_SemLock lock(instObj->instSem);
    if (TRUE != instObj->state.isOpened) {
        JORV_ERRPRINT("ERROR: Driver not opened\n");
        return TRLX_EFAIL;
    }
    if (TRUE == instObj->state.isStarted) {
        const Int32 status = jorvDdrvStopIoctl(instObj);
        // A timeout is let through because the settling step below decides whether the hardware is
        // finished. Other errors leave the channel open and its resources in place.
        if ((TRLX_SOK != status) && (TRLX_ETIMEOUT != status)) {
            JORV_ERRPRINT("Stop display failed\n");
            return status;
        }
    }
    /* Nothing the hardware may still read is freed: a stop that has not
     * reached it yet keeps the channel (delete again later). */
    const Int32 settled = jorvDdrvSettleStop(instObj, TRUE);
    if (TRLX_SOK != settled) {
        JORV_ERRPRINT("EAGAIN: the stop has not reached the hardware\n");
        return settled;
    }
    JorvDdrv_BufManObj &bm = instObj->bmObj;
    // The list objects belong to the instance's freeQ, which outlives the channel. They must go
    // back before the two queues are deleted below, or the next channel would have fewer objects
    // to queue with.
    JorvDdrv_freeAllLists<JorvDdrv_QueObj>(instObj->freeQ, bm.doneQ, bm.reqQ,
                                           [&bm] { return jorvDdrvRemoveBufFromState(&bm, FALSE); });
    // Layouts can exist only on a core that supports them; for the others there is nothing to
    // delete.
    if (NULL != instObj->coreOps->deleteLayout) {
        JorvDdrv_mustSucceed(jorvDdrvDeleteAllLayout(instObj));
    }
    JorvDdrv_mustSucceed(Jrm_releaseResource(instObj->resrcId));
    JORV_assert((NULL != instObj->coreOps->close));
    JorvDdrv_mustSucceed(instObj->coreOps->close(instObj->coreHandle));
    instObj->coreHandle = NULL;
    JorvDdrv_mustSucceed(Dc_unRegisterClient(instObj->dcHandle));
    instObj->dcHandle = NULL;
    // Both queues were emptied above, so no list object is lost with them.
    JorvDdrv_mustSucceed(JorvUtils_deleteQ(bm.reqQ));
    bm.reqQ = NULL;
    JorvDdrv_mustSucceed(JorvUtils_deleteQ(bm.doneQ));
    bm.doneQ = NULL;

    // isStopPending needs no reset here, because delete gets this far only after the stop was
    // settled.
    instObj->state.isOpened = FALSE;
    instObj->state.isStarted = FALSE;
    instObj->state.isMultiWinMode = FALSE;
    instObj->curMemIdx = JORVDDRV_NON_MOSAIC_MEM_IDX;
    instObj->queueCount = 0U;
    instObj->dequeueCount = 0U;
    instObj->displayedFrameCount = 0U;
    instObj->repeatFrameCount = 0U;
    bm.isProgressive = FALSE;
    bm.expectedSet = 0U;
    bm.fid = 0U;
    // freeAllLists kept removing held lists until there were none, so a pointer left here would
    // mean that a list was missed.
    JORV_assert((NULL == bm.semiPrgmedBuf) && (NULL == bm.prgmedBuf[0]) && (NULL == bm.prgmedBuf[1]));
    bm.semiPrgmedBuf = NULL;
    bm.prgmedBuf[0] = NULL;
    bm.prgmedBuf[1] = NULL;
    // Done after the controller client is unregistered, so the opener's callback is dropped once
    // the updates that use it have ended.
    memset(&instObj->tdmCbPrms, 0, sizeof(instObj->tdmCbPrms));
    return TRLX_SOK;
}

/* -------------------------------------------------------------- control */

Int32 setFormatIoctl(JorvDdrv_InstObj *instObj, const TRLX_Format *hostFmt)
{
    if (NULL == hostFmt) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    // A format change reconfigures the core, which is refused while the display is running.
    if (TRUE == instObj->state.isStarted) {
        JORV_ERRPRINT("IOCTL cannot be called when display is running \n");
        return TRLX_EFAIL;
    }
    TRLX_Format fmt;
    memcpy(&fmt, hostFmt, sizeof(fmt)); /* checked and used as one copy */
    // The mode is read afresh, since it may have changed since create or the last format call.
    Int32 status = Dc_getPathInfo(instObj->dcHandle, &instObj->dcPathInfo);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("DCtrl get mode info failed\n");
        return status;
    }
    const TRLX_ModeInfo &mode = instObj->dcPathInfo.modeInfo.mInfo;
    setVcompFromMode(instObj, mode.width, mode.height);
    // The two sizes are tested independently, so a format wrong in both prints both messages.
    // Equality is allowed: in a mode 1920 wide, a width of 1920 passes and 1921 is refused.
    if (fmt.width > mode.width) {
        JORV_ERRPRINT("INVALID_PARAMS: Width greater than destination width\n");
        status = TRLX_EINVALID_PARAMS;
    }
    if (fmt.height > mode.height) {
        JORV_ERRPRINT("INVALID_PARAMS: Height greater than destination height\n");
        status = TRLX_EINVALID_PARAMS;
    }
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Check format failed\n");
        return status;
    }
    status = jorvDdrvConfigCore(instObj, &fmt);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Config core failed\n");
        return status;
    }
    // Setting a format ends mosaic mode, but only after the core has accepted it; a refused format
    // leaves the selected layout in force.
    instObj->curMemIdx = JORVDDRV_NON_MOSAIC_MEM_IDX;
    instObj->state.isMultiWinMode = FALSE;
    return TRLX_SOK;
}

Int32 jorvDdrvGetFmtIoctl(JorvDdrv_InstObj *instObj, TRLX_Format *fmt)
{
    if (NULL == fmt) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    if (NULL == instObj->coreOps->getFormat) {
        return TRLX_EUNSUPPORTED_OPS;
    }
    // The core fills a local record of its own type, and only the fmt part is passed on. The
    // caller's format is therefore untouched when the core reports an error.
    Jcore_Format cf;
    const Int32 status = instObj->coreOps->getFormat(instObj->coreHandle, 0U, &cf);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Core get format failed\n");
        return status;
    }
    memcpy(fmt, &cf.fmt, sizeof(*fmt));
    return TRLX_SOK;
}

Int32 setDeiDispParamsIoctl(JorvDdrv_InstObj *instObj, const Jorv_DeiDispParams *prms)
{
    if (NULL == prms) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    // These parameters apply to one particular instance; the others are turned away before
    // anything is stored.
    if (JORV_DISP_INST_DEI != instObj->drvInstId) {
        JORV_ERRPRINT("IOCTL Not supported for this Instance of driver \n");
        return TRLX_EFAIL;
    }
    if (TRUE == instObj->state.isStarted) {
        JORV_ERRPRINT("IOCTL cannot be called when display is running \n");
        return TRLX_EFAIL;
    }
    // The parameters are kept in the instance, and the steps below read that copy, not the
    // caller's record.
    memcpy(&instObj->deiDispParams, prms, sizeof(instObj->deiDispParams));
    Int32 status = Dc_getPathInfo(instObj->dcHandle, &instObj->dcPathInfo);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("DCtrl get mode info failed\n");
        return status;
    }
    // Unlike in setFormatIoctl, the vcomp size is taken from scTarWidth and scTarHeight and not
    // from the mode. The scan format still comes from the path information just read.
    setVcompFromMode(instObj, instObj->deiDispParams.scTarWidth, instObj->deiDispParams.scTarHeight);
    status = jorvDdrvConfigCore(instObj, &instObj->deiDispParams.fmt);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Config core failed\n");
        return status;
    }
    instObj->curMemIdx = JORVDDRV_NON_MOSAIC_MEM_IDX;
    instObj->state.isMultiWinMode = FALSE;
    return TRLX_SOK;
}

Int32 createLayoutCmd(JorvDdrv_InstObj *instObj, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    Int32 status = TRLX_SOK;
    // Both pointers are required: one brings the request, the other receives the layout ID.
    if ((NULL == cmdArgs) || (NULL == cmdStatusArgs)) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        status = TRLX_EBADARGS;
    } else if (NULL == instObj->coreOps->createLayout) {
        JORV_ERRPRINT("Create layout not supported for this instance\n");
        status = TRLX_EUNSUPPORTED_OPS;
    }
    // Taken even when the arguments were already refused; the status test after it then skips the
    // work, and the lock ends with the function.
    Tarnos_SemLock lock(instObj->instSem);
    if (TRLX_SOK == status) {
        /* One copy of the request; its window array is checked whole
         * before the core reads it. */
        Jorv_MultiWinParams prms;
        memcpy(&prms, cmdArgs, sizeof(prms));
        Jorv_WinFormat win[JORV_CFG_MAX_MULTI_WIN];
        // A request for zero windows is refused here, before its array is examined.
        if ((0U == prms.numWindows) ||
            !Jorv_hostArrayIsValid(prms.winFmt, prms.numWindows, sizeof(Jorv_WinFormat))) {
            JORV_ERRPRINT("EBADARGS: window formats not in shared memory\n");
            status = TRLX_EBADARGS;
        } else {
            /* The core reads the driver's copy of the windows; more windows
             * than a layout can have it refuses before it reads any. */
            if (prms.numWindows <= JORV_CFG_MAX_MULTI_WIN) {
                (void)Jorv_hostReadArray(win, prms.winFmt, prms.numWindows, sizeof(Jorv_WinFormat));
            }
            // The pointer is switched from the host's array to the local one, so a change the host
            // makes from now on does not reach the layout.
            prms.winFmt = win;
            status = jorvDdrvCreateLayoutIoctl(instObj, &prms, static_cast<Jorv_LayoutId *>(cmdStatusArgs));
        }
    }
    return status;
}

Int32 layoutIdCmd(JorvDdrv_InstObj *instObj, UInt32 cmd, Ptr cmdArgs)
{
    if (NULL == cmdArgs) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    // The ID is read once, so deleting and selecting both work on the same value throughout the
    // call.
    const UInt32 layoutId = static_cast<const Jorv_LayoutId *>(cmdArgs)->layoutId;
    if (JORV_CMD_DELETE_LAYOUT == cmd) {
        if (NULL == instObj->coreOps->deleteLayout) {
            JORV_ERRPRINT("Delete layout not supported for this instance\n");
            return TRLX_EUNSUPPORTED_OPS;
        }
        // Deleting a layout takes the lock here; the running-display test below applies to
        // selection alone.
        Tarnos_SemLock lock(instObj->instSem);
        return jorvDdrvDeleteLayout(instObj, layoutId);
    }
    Tarnos_SemLock lock(instObj->instSem);
    // While the display runs, a layout is chosen per list instead, through the layoutId in its
    // run-time parameters, which checkQueuedList looks up.
    if (TRUE == instObj->state.isStarted) {
        JORV_ERRPRINT("Can't select a layout using IOCTL when display in progress\n");
        JORV_ERRPRINT("Select the layout using runtime parameter\n");
        return TRLX_EFAIL;
    }
    JorvDdrv_MemObj *m = jorvDdrvGetMemObjForLayoutId(instObj, layoutId);
    if (NULL == m) {
        JORV_ERRPRINT("Invalid layout ID\n");
        return TRLX_EINVALID_PARAMS;
    }
    // Pointer subtraction turns the object found back into its index: for &memObj[2] the result is
    // 2. The index is what checkQueuedList later uses to find the layout in force.
    instObj->curMemIdx = static_cast<UInt32>(m - instObj->memObj);
    instObj->state.isMultiWinMode = TRUE;
    return TRLX_SOK;
}

Int32 JorvDdrv_control(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    JorvDdrv_InstObj *instObj = instOf(handle);
    // Commands need an open channel, so a handle kept after delete is refused here although it
    // still matches a pool object.
    if ((NULL == instObj) || (TRUE != instObj->state.isOpened)) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    switch (cmd) {
    case TRLX_CMD_SET_FORMAT:
        return setFormatIoctl(instObj, static_cast<const TRLX_Format *>(cmdArgs));
    case TRLX_CMD_GET_FORMAT:
        return jorvDdrvGetFmtIoctl(instObj, static_cast<TRLX_Format *>(cmdArgs));
    case TRLX_CMD_START:
        return jorvDdrvStartIoctl(instObj);
    case TRLX_CMD_STOP:
        return jorvDdrvStopIoctl(instObj);
    case JORV_CMD_CREATE_LAYOUT:
        return createLayoutCmd(instObj, cmdArgs, cmdStatusArgs);
    case JORV_CMD_DELETE_LAYOUT:
    case JORV_CMD_SELECT_LAYOUT:
        return layoutIdCmd(instObj, cmd, cmdArgs);
    case JORV_CMD_DELETE_ALL_LAYOUTS: {
        // Tests the single-layout operation, as delete does, since the core table has it only
        // where layouts are supported.
        if (NULL == instObj->coreOps->deleteLayout) {
            JORV_ERRPRINT("Delete layout not supported for this instance\n");
            return TRLX_EUNSUPPORTED_OPS;
        }
        Tarnos_SemLock lock(instObj->instSem);
        return jorvDdrvDeleteAllLayout(instObj);
    }
    case JORV_DISP_CMD_GET_STATUS: {
        if (NULL == cmdArgs) {
            JORV_ERRPRINT("BADARGS: NULL pointer\n");
            return TRLX_EBADARGS;
        }
        Jorv_DispStatus *s = static_cast<Jorv_DispStatus *>(cmdArgs);
        // queueCount rises with each list taken and dequeueCount with each one handed back. After
        // 5 queues and 3 dequeues, 2 lists are still with the driver.
        s->queueCount = instObj->queueCount;
        s->dequeueCount = instObj->dequeueCount;
        s->displayedFrameCount = instObj->displayedFrameCount;
        s->repeatFrameCount = instObj->repeatFrameCount;
        return TRLX_SOK;
    }
    case JORV_DISP_CMD_SET_DEI_DISP_PARAMS:
        return setDeiDispParamsIoctl(instObj, static_cast<const Jorv_DeiDispParams *>(cmdArgs));
    default:
        JORV_ERRPRINT("UNSUPPORTED_CMD: IOCTL not supported\n");
        return TRLX_EUNSUPPORTED_CMD;
    }
}

/* --------------------------------------------------------- queue, dequeue */

/* The checks of a copied list beyond its count: run-time records whole in
 * shared memory and apart from the host's list record (hostList) and its
 * frames, a layout the instance has, the buffers of one door copy of each
 * frame. */
Int32 checkQueuedList(JorvDdrv_InstObj *instObj, const TRLX_FrameList *hostList, const TRLX_FrameList *list)
{
    // Starts from the instance's mode; a layout named by the list itself switches it to TRUE
    // below, even when the instance is in single-window mode.
    Bool mosaic = (TRUE == instObj->state.isMultiWinMode) ? TRUE : FALSE;
    /* The layout the list is measured by: its own, else the one in force. */
    const JorvDdrv_MemObj *memObj = &instObj->memObj[instObj->curMemIdx];
    // Storage for the run-time records, declared here so that it lasts as long as rt is used. rt
    // may remain NULL, meaning the list has no such parameters, and each use below allows for
    // that.
    JorvDdrv_RtCopy rtCopy;
    const Jorv_DispRtParams *rt = NULL;
    const Int32 status = jorvDdrvReadRtParams(list->perListCfg, hostList, list, &rtCopy, &rt);
    if (TRLX_SOK != status) {
        return status;
    }
    if ((NULL != rt) && (NULL != rt->layoutId)) {
        memObj = jorvDdrvGetMemObjForLayoutId(instObj, rt->layoutId->layoutId);
        if (NULL == memObj) {
            JORV_ERRPRINT("Invalid layout ID\n");
            JORV_ERRPRINT("Invalid runtime params\n");
            return TRLX_EINVALID_PARAMS;
        }
        mosaic = TRUE;
    }
    // NULL tells the buffer check that the list brings no input frame parameters of its own.
    const Jorv_FrameParams *inFrm = (NULL != rt) ? rt->inFrmPrms : NULL;
    /* The frames checked at queue (3780 bytes) on the caller's stack (a
     * server task's): the check runs with interrupts on, and only the link
     * into the queue is masked. */
    TRLX_Frame queueFrames[JORVDDRV_MAX_FRAMES];
    // A second copy for the frame check. The list passed in stays unchanged, because
    // JorvDdrv_queue stores it afterwards with the host's frame pointers that dequeue has to
    // return.
    TRLX_FrameList local = *list;
    if (TRUE != jorvDdrvCopyFrames(&local, queueFrames, JORVDDRV_MAX_FRAMES)) {
        JORV_ERRPRINT("EBADARGS: frame not in shared memory\n");
        return TRLX_EBADARGS;
    }
    /* A single window scans out the first frame: its buffers must hold what
     * the format says (checked again when it is programmed). */
    if ((TRUE != mosaic) && (TRUE != jorvDdrvScanOutBufsOk(instObj, local.frames[0], inFrm))) {
        JORV_ERRPRINT("EBADARGS: frame buffers not aligned or not in shared memory\n");
        return TRLX_EBADARGS;
    }
    /* Each window's frame likewise, for the window's size and pitches. */
    if ((TRUE == mosaic) && (TRUE != jorvDdrvMosaicBufsOk(instObj, memObj->coreLayoutId, &local))) {
        // The layout is named by the core's own ID, kept in the memory object, not by the ID the
        // host uses.
        JORV_ERRPRINT("EBADARGS: window buffers not aligned or not in shared memory\n");
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

Int32 JorvDdrv_queue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId)
{
    (void)streamId;
    JorvDdrv_InstObj *instObj = instOf(handle);
    if ((NULL == instObj) || (NULL == frameList) || (TRUE != instObj->state.isOpened)) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* The host's list is copied once and the copy checked; the host's
     * entries are cleared only when the list is taken. */
    TRLX_FrameList local;
    Int32 status = JorvDdrv_cloneHostFrameList(&local, frameList, JORVDDRV_MAX_FRAMES, __FILE__, __LINE__,
                                               "Check frame list error\n");
    if (TRLX_SOK == status) {
        // Runs only on a list whose count and frame records have passed, since it reads the frames
        // themselves.
        status = checkQueuedList(instObj, frameList, &local);
    }
    if (TRLX_SOK != status) {
        return status;
    }
    const UInt32 numFrames = local.numFrames;
    JorvDdrv_QueObj *qObj = NULL;
    {
        // Only the unlinking needs the mask; the copy into the object runs with this mask
        // released, as the object is in no queue and belongs to this call.
        Tarnos_MaskLock mask;
        qObj = static_cast<JorvDdrv_QueObj *>(JorvUtils_dequeue(instObj->freeQ));
    }
    // With every list object in use the call is refused. The host's entries have not been cleared
    // yet, so it can queue the same list again after a dequeue.
    if (NULL == qObj) {
        JORV_ERRPRINT("ALLOC: Q object allocation failed\n");
        return TRLX_EALLOC;
    }
    memcpy(&qObj->frameList, &local, sizeof(local));
    // Clearing has to precede the linking. Once in the queue, the list may complete and be
    // dequeued, and a late clear could wipe an answer written into the same record.
    JorvDdrv_clearHostFrameList(frameList, numFrames);
    // Stays in force until the return, so the link and the count change together as seen from
    // interrupt code.
    Tarnos_MaskLock mask;
    JorvUtils_queue(instObj->bmObj.reqQ, &qObj->qElem, qObj);
    instObj->queueCount++;
    return TRLX_SOK;
}

Int32 JorvDdrv_dequeue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId, UInt32 timeout)
{
    (void)streamId;
    (void)timeout;
    JorvDdrv_InstObj *instObj = instOf(handle);
    if ((NULL == instObj) || (NULL == frameList) || (TRUE != instObj->state.isOpened)) {
        JORV_ERRPRINT("BADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* The answer's record is checked before a list is taken for it. */
    if (!Jorv_hostPtrIsValid(frameList, sizeof(TRLX_FrameList))) {
        JORV_ERRPRINT("EBADARGS: frame list not in shared memory\n");
        return TRLX_EBADARGS;
    }
    // JorvDdrv_takeDequeued sets this only when it returns NULL, so it needs a starting value. The
    // call does not wait: timeout is ignored and an empty result is returned at once.
    Int32 status = TRLX_SOK;
    JorvDdrv_BufManObj &bm = instObj->bmObj;
    /* While a stop is still on its way to the hardware or a start is under
     * way, the lists the sets hold stay held. */
    JorvDdrv_QueObj *qObj = JorvDdrv_takeDequeued<JorvDdrv_QueObj>(
        bm.doneQ, bm.reqQ, &instObj->state, [&bm] { return jorvDdrvRemoveBufFromState(&bm, FALSE); }, &status);
    // The host's count is set to 0 so that it does not take old entries for an answer. The status
    // tells the reason: TRLX_EAGAIN when lists are still held, TRLX_ENO_MORE_BUFFERS when there
    // are none.
    if (NULL == qObj) {
        (void)JORV_HOST_WRITE_FIELD(frameList, TRLX_FrameList, numFrames, 0U);
        return status;
    }
    (void)JorvDdrv_writeDequeued(frameList, &qObj->frameList);
    // The object is released only after its list was written out. Once in freeQ it may be taken by
    // the next queue call, which overwrites its frameList.
    Tarnos_MaskLock mask;
    JorvUtils_queue(instObj->freeQ, &qObj->qElem, qObj);
    instObj->dequeueCount++;
    return TRLX_SOK;
}

} // namespace
