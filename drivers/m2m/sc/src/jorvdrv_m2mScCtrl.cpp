/*
 * Memory-to-memory scaler: the control operation. An explicit coefficient
 * load runs as a small request through the request layer and the caller
 * waits for it; the lazy-loading switch re-lays the handle's channel
 * lists; the advanced configuration is read from or written to both sets'
 * overlays through the output core. Calls the base objects and the cores.
 */
#include "common/src/jorv_debug.h"
#include "core/jcore_vipRes.h"
#include "core/src/jcore_swp.h"
#include "drivers/m2m/sc/src/jorvdrv_m2mSc.h"

// Carries out the four control commands of an open scaler handle. JorvMdrv_scControl finds the
// handle, filters the command and passes it to one of three handlers, which work on a driver-side
// copy of the host's record. A coefficient load is checked, programmed and submitted under the
// instance's lock, then waited for outside it until coeffDone posts the handle's semaphore. Lazy
// loading changes flags held by the instance under that same lock, while the advanced
// configuration goes straight to one channel's overlays without a request.
static_assert(sizeof(Jorv_ScCoeffParams) == JORV_SC_COEFF_PARAMS_SIZE, "Jorv_ScCoeffParams layout");
static_assert(sizeof(Jorv_ScCoeff) == JORV_SC_COEFF_SIZE, "Jorv_ScCoeff layout");

namespace {

// Finds the block by comparing addresses across the pool; a pointer that matches no block changes
// nothing.
void freeCoeffDesc(Ptr descPtr)
{
    for (UInt32 i = 0U; i < JORVMDRV_SC_NUM_COEFF_DESCS; i++) {
        if (static_cast<Ptr>(JorvMdrvScCoeffDescs[i]) == descPtr) {
            JORV_assert((TRUE == JorvMdrvScCoeffDescIsAllocated[i]));
            JorvMdrvScCoeffDescIsAllocated[i] = FALSE;
            return;
        }
    }
}

/* A coefficient load ended (run, or handed back unrun): its block is free
 * and the control call that waits for it goes on. */
void coeffDone(Ptr drv, JorvMdrv_Req *req, Int32 status)
{
    JorvMdrv_ScHandleObj *h = static_cast<JorvMdrv_ScHandleObj *>(drv);
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    freeCoeffDesc(q->coeffDesc);
    q->coeffDesc = NULL;
    h->coeffIoctlDescPtr = NULL;
    // The status has to be stored before the post, because setCoeff reads it as soon as it wakes.
    h->coeffLoadStatus = status;
    Semaphore_post(h->controlSemHandle);
}

// On failure the descriptor block still belongs to the caller, and progCoeff frees it; after a
// successful submit, coeffDone does.
Int32 setCoeffQObj(JorvMdrv_ScHandleObj *handleObj, Ptr descPtr, Ptr horzCoeffMemPtr, Ptr vertCoeffMemPtr,
                             Ptr vertBilinearCoeffMemPtr)
{
    JorvMdrv_Req *req = JorvMdrv_reqTake(&handleObj->reqs);
    if (NULL == req) {
        return TRLX_EALLOC;
    }
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(req->drvReq);
    q->type = DMEM_Q_OBJ_TYPE_COEFF;
    // A coefficient request carries no frames, so it holds no frame copy and its list is empty.
    q->frames = JORVMDRV_NO_FRAME_COPY;
    q->inList.numFrames = 0U;
    q->coeffDesc = descPtr;
    q->coeffMem[0] = horzCoeffMemPtr;
    q->coeffMem[1] = vertCoeffMemPtr;
    q->coeffMem[2] = vertBilinearCoeffMemPtr;
    // Set before the submit: coeffDone clears this field, and setting it afterwards could
    // overwrite that with a stale pointer if the load had already ended.
    handleObj->coeffIoctlDescPtr = descPtr;
    if (TRLX_SOK != JorvMdrv_reqSubmitOwn(&handleObj->reqs, req, coeffDone)) {
        handleObj->coeffIoctlDescPtr = NULL;
        return TRLX_EALLOC;
    }
    return TRLX_SOK;
}

/* Under the instance's lock. */
Int32 progCoeff(JorvMdrv_ScHandleObj *handleObj, const Jorv_ScCoeffParams *params)
{
    // A load is accepted only when the handle has no request outstanding. Nothing has been taken
    // yet, so the caller can simply try again.
    if (0U != JorvMdrv_reqOutstanding(&handleObj->reqs)) {
        return TRLX_EAGAIN;
    }
    Ptr blk = NULL;
    {
        // The descriptor pool is shared by all instances, so the instance's lock alone doesn't
        // cover it. Masking makes finding a free block and marking it one step.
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
    // The core call comes before the request is built because the three coefficient memory
    // pointers passed on below are read from cp afterwards. Any core error is reported as invalid
    // parameters.
    if (TRLX_SOK != handleObj->outCoreOps->programScCoeff(handleObj->outCoreHandle, 0U, &cp)) {
        freeCoeffDesc(blk);
        return TRLX_EINVALID_PARAMS;
    }
    const Int32 status = setCoeffQObj(handleObj, blk, cp.horzCoeffMemPtr, cp.vertCoeffMemPtr,
                                                cp.vertBilinearCoeffMemPtr);
    if (TRLX_SOK != status) {
        freeCoeffDesc(blk);
    }
    return status;
}

Int32 setCoeff(JorvMdrv_ScHandleObj *h, const void *args)
{
    Jorv_ScCoeffParams p;
    if (TRLX_SOK != JorvMdrv_readArgsRec(&p, args)) {
        JORV_ERRPRINT("EBADARGS: record 0x%08x is not in shared memory\n", static_cast<unsigned>(Jorv_ptrToAddr(args)));
        return TRLX_EBADARGS;
    }
    /* The core loads the driver's copy of the host's coefficients. */
    Jorv_ScCoeff coeff;
    // The host's address is kept for the error message, since the next call is given p.coeffPtr to
    // redirect to the local copy.
    const Jorv_ScCoeff *hostCoeff = p.coeffPtr;
    if (FALSE == JorvMdrv_readOptRec(hostCoeff, &coeff, &p.coeffPtr)) {
        JORV_ERRPRINT("EBADARGS: coefficients 0x%08x are not in shared memory\n",
                 static_cast<unsigned>(Jorv_ptrToAddr(hostCoeff)));
        return TRLX_EBADARGS;
    }
    Semaphore_Handle lock = h->parent->instSemHandle;
    (void)Semaphore_pend(lock, TARNOS_WAIT_FOREVER);
    const Int32 status = progCoeff(h, &p);
    Semaphore_post(lock);
    // When progCoeff fails, no load was submitted and no post will come, so waiting below would
    // block for ever.
    if (TRLX_SOK != status) {
        return status;
    }
    /* Loaded, or handed back without running. */
    (void)Semaphore_pend(h->controlSemHandle, TARNOS_WAIT_FOREVER);
    return h->coeffLoadStatus;
}

// Records which of the two instance flags really change and re-lays the lists only then. Going
// from 0/0 to 1/1 marks both as modified; sending 1/1 again returns success without touching the
// lists. A handle created later reads the flags from the instance.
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
        JORV_ERRPRINT("Failed to modify lazy loading config!\n");
    }
    return status;
}

Int32 setLazy(JorvMdrv_ScHandleObj *h, const void *args)
{
    Jorv_ScLazyLoadingParams p;
    if (TRLX_SOK != JorvMdrv_readArgsRec(&p, args)) {
        return TRLX_EBADARGS;
    }
    // Accepted pairs of lazy loading and filter select are 0/0, 0/1 and 1/1. The pair 1/0 is
    // refused with a message, and a value such as 2 is refused without one.
    const Bool ok = ((0U == p.enableLazyLoading) && (p.enableFilterSelect <= 1U)) ||
                    ((1U == p.enableLazyLoading) && (1U == p.enableFilterSelect));
    if (FALSE == ok) {
        if ((1U == p.enableLazyLoading) && (0U == p.enableFilterSelect)) {
            JORV_ERRPRINT("enableFilterSelect must be set to TRUE if enableLazyLoading is TRUE for the scalar!\n");
        }
        return TRLX_EBADARGS;
    }
    /* The layouts change under the instance's lock, so no sending task
     * builds meanwhile; the builder task may build a waiting request
     * between two channels and finds each one whole (each is masked). */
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
    // The channel number comes from the host, so it is bounded before it selects a channel object.
    if (chNum >= h->numChannels) {
        return TRLX_EINVALID_PARAMS;
    }
    // Only the read and write commands get here, so whatever isn't a read is a write.
    const Bool read = (JORV_M2M_CMD_READ_SC_ADV_CFG == cmd) ? TRUE : FALSE;
    JorvMdrv_ScChObj *o = JorvMdrvGetCfgChObj(h, chNum);
    JORV_assert((NULL != h->outCoreOps->control));
    Int32 status = TRLX_SOK;
    // Both descriptor sets are visited even if the first call fails, each with its own overlay and
    // descriptor memory but the same configuration record.
    for (UInt32 s = 0U; s < 2U; s++) {
        Jcore_ScCfgParams cp = {};
        cp.chNum = chNum;
        cp.scAdvCfg = &copy.rec.scAdvCfg;
        cp.ovlyPtr = o->coreDescMem[0][s].shadowOvlyMem;
        cp.descMem = &o->coreDescMem[0][s];
        JorvMdrvScKeepFirst(&status, h->outCoreOps->control(h->outCoreHandle,
                                                  (TRUE == read) ? JCORE_CMD_GET_SC_ADV_CFG : JCORE_CMD_SET_SC_ADV_CFG,
                                                  &cp));
    }
    if (TRUE == read) {
        JorvMdrv_answerScAdvCfg(&copy, args);
    }
    return status;
}

} // namespace

// The handle is looked up rather than just cast, so an unknown one ends in TRLX_EBADARGS. An
// unsupported command gives TRLX_EINVALID_PARAMS even when its arguments are NULL, because the
// pointer is tested only for the four known commands.
Int32 JorvMdrv_scControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    (void)cmdStatusArgs;
    JorvMdrv_ScHandleObj *h = JorvMdrvScFindHandle(handle);
    if (NULL == h) {
        return TRLX_EBADARGS;
    }
    switch (cmd) {
    case JORV_CMD_SET_SC_COEFF:
    case JORV_CMD_SET_SC_LAZY_LOADING:
    case JORV_M2M_CMD_READ_SC_ADV_CFG:
    case JORV_M2M_CMD_WRITE_SC_ADV_CFG:
        if (NULL == cmdArgs) {
            JORV_ERRPRINT("BADARGS: NULL pointer\n");
            return TRLX_EBADARGS;
        }
        break;
    default:
        JORV_ERRPRINT("INVAtLID_PARAMS: Not a supported IOCTL\n");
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
