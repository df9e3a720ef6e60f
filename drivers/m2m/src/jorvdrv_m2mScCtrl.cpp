/*
 * Memory-to-memory scaler: the control operation. An explicit coefficient
 * load runs as a small request through the list manager and the caller
 * waits for it; the lazy-loading switch re-lays the handle's channel lists;
 * the advanced configuration is read from or written to both sets'
 * overlays through the output core.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "core/jorvcore_vipRes.h"
#include "drivers/m2m/src/jorvdrv_m2mSc.h"
#include "drivers/m2m/src/jorvdrv_m2mScPriv.h"
#include "hal/src/jorvhal_sc.h"

// setCoeff copies the first record and range-checks the second by sizeof, so a change of either
// size against its constant has to stop the build. Size is all this pins: two swapped members of
// equal size would still pass.
static_assert(sizeof(Jorv_ScCoeffParams) == JORV_SC_COEFF_PARAMS_SIZE, "Jorv_ScCoeffParams layout");
static_assert(sizeof(Jorv_ScCoeff) == JORV_SC_COEFF_SIZE, "Jorv_ScCoeff layout");

// Finds the block by comparing its address with each pool entry; an address outside the pool
// changes nothing. It takes no lock itself: JorvMdrvScProgCoeff calls it with its own lock held.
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

// Turns one coefficient load into a list manager request: takes a queue object, writes the
// descriptors into the block and submits it. On failure the queue object is back in the free queue
// or was never taken, and the block stays the caller's to free. Both failures return TRLX_EALLOC,
// whatever code the list manager gave.
Int32 JorvMdrvScSetCoeffQObj(JorvMdrv_ScHandleObj *handleObj, Ptr descPtr, Ptr horzCoeffMemPtr, Ptr vertCoeffMemPtr,
                             Ptr vertBilinearCoeffMemPtr)
{
    JorvMdrv_ScQueueObj *q = static_cast<JorvMdrv_ScQueueObj *>(JorvUtils_dequeue(handleObj->parent->freeQ));
    if (NULL == q) {
        return TRLX_EALLOC;
    }
    // Overlay sizes and the destination come from channel 0's object, index 0 being the output
    // core, the same core and channel that JorvMdrvScProgCoeff programs.
    const JorvMdrv_ScChObj *c0 = handleObj->chObjs[0];
    UInt8 *blk = static_cast<UInt8 *>(descPtr);
    q->handleObj = handleObj;
    q->type = DMEM_Q_OBJ_TYPE_COEFF;
    // A coefficient load uses neither of the handle's two descriptor sets, so no set index may be
    // recorded here.
    q->descSetInUse = -1;
    // Queue objects are reused, so a parameter not assigned below would otherwise keep the value
    // of an earlier request.
    memset(&q->mlmParams, 0, sizeof(q->mlmParams));
    q->mlmParams.reqStartAddr = blk;
    // The 64-byte block holds four 16-byte slots: horizontal at 0, vertical at 16, bilinear or
    // dummy at 32, and the one at 48, which is left to the list manager. Another descriptor would
    // need a larger JORVMDRV_SC_COEFF_DESC_MEM as well as new values here.
    q->mlmParams.lastRlDescAddr = blk + 48U;
    q->mlmParams.firstChannelSize = 64U;
    q->mlmParams.submitReqType = MLM_SRT_NO_SOC;
    q->mlmParams.cbArg = q;
    JorvHal_vpdmaCreateConfigDesc(blk, c0->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                  c0->horzCoeffOvlySize[0], horzCoeffMemPtr, NULL,
                                  static_cast<UInt16>(c0->horzCoeffOvlySize[0]));
    // The destination offset is the sum of the overlay sizes before it. With a horizontal size of
    // 0x100 and a vertical size of 0x80, for example, the three tables go to 0, 0x100 and 0x180.
    JorvHal_vpdmaCreateConfigDesc(blk + 16U, c0->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                  c0->vertCoeffOvlySize[0], vertCoeffMemPtr, Jorv_addrToPtr(c0->horzCoeffOvlySize[0]),
                                  static_cast<UInt16>(c0->vertCoeffOvlySize[0]));
    if (NULL != vertBilinearCoeffMemPtr) {
        JorvHal_vpdmaCreateConfigDesc(
            blk + 32U, c0->configDest[0], JORVHAL_VPDMA_CPT_BLOCK_SET, JORVHAL_VPDMA_CCT_INDIRECT,
            c0->vertBilinearCoeffOvlySize[0], vertBilinearCoeffMemPtr,
            Jorv_addrToPtr(c0->horzCoeffOvlySize[0] + c0->vertCoeffOvlySize[0]),
            static_cast<UInt16>(c0->vertBilinearCoeffOvlySize[0]));
    } else {
        // The slot is filled even without bilinear coefficients: the list is submitted with a
        // fixed size, and a reused block could still hold the descriptor of an earlier load.
        JorvHal_vpdmaCreateDummyDesc(blk + 32U);
    }
    if (TRLX_SOK != Mlm_submit(handleObj->parent->mlmHandle, &q->mlmParams)) {
        JorvUtils_queue(handleObj->parent->freeQ, &q->qNode, q);
        return TRLX_EALLOC;
    }
    // Recorded only once the submit has succeeded. The raised count makes JorvMdrvScProgCoeff
    // answer TRLX_EAGAIN for this handle until it is back at zero.
    handleObj->coeffIoctlDescPtr = descPtr;
    handleObj->reqCnt++;
    return TRLX_SOK;
}

// Starts an explicit load without waiting for it: claims a block, has the output core prepare the
// coefficient memory, then submits. On success the block stays claimed, since the submitted list
// lies in it; each failure after the claim gives it back.
Int32 JorvMdrvScProgCoeff(JorvMdrv_ScHandleObj *handleObj, const Jorv_ScCoeffParams *params)
{
    // Held until return, so that the check of reqCnt, the claim of a block and the submission form
    // one step.
    Tarnos_MaskLock mask;
    if (0U != handleObj->reqCnt) {
        return TRLX_EAGAIN;
    }
    Ptr blk = NULL;
    for (UInt32 i = 0U; i < JORVMDRV_SC_NUM_COEFF_DESCS; i++) {
        if (FALSE == JorvMdrvScCoeffDescIsAllocated[i]) {
            JorvMdrvScCoeffDescIsAllocated[i] = TRUE;
            blk = JorvMdrvScCoeffDescs[i];
            break;
        }
    }
    if (NULL == blk) {
        return TRLX_EALLOC;
    }
    // Zeroed first, so a memory pointer the core does not fill in stays NULL; for the bilinear
    // table that selects the dummy descriptor.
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
    // The pointer that is checked must be the one used later, so both come from this single copy
    // of the record.
    Jorv_ScCoeffParams p;
    memcpy(&p, args, sizeof(p));
    if (FALSE == Jorv_hostOptPtrIsValid(p.coeffPtr, sizeof(Jorv_ScCoeff))) {
        SC_PRINT("EBADARGS: coefficients 0x%08x are not in shared memory\n",
                 static_cast<unsigned>(Jorv_ptrToAddr(p.coeffPtr)));
        return TRLX_EBADARGS;
    }
    const Int32 status = JorvMdrvScProgCoeff(h, &p);
    // Nothing was submitted in this case, so the wait below would have no completion to end it.
    if (TRLX_SOK != status) {
        return status;
    }
    (void)Semaphore_pend(h->controlSemHandle, TARNOS_WAIT_FOREVER);
    /* The host's coefficients are in the scaler now: the next lazy request
     * loads its sets whatever it finds remembered. */
    h->parent->curScFactor = {JORV_SC_HST_MAX, JORV_SC_SET_MAX, JORV_SC_VST_MAX, 2U};
    return TRLX_SOK;
}

Int32 setLazy(JorvMdrv_ScHandleObj *h, const void *args)
{
    Jorv_ScLazyLoadingParams p;
    memcpy(&p, args, sizeof(p));
    // Accepted pairs of lazy loading and filter select are 0/0, 0/1 and 1/1. The pair 1/0 is
    // refused with a message, and a value above 1 in either member without one.
    const Bool ok = ((0U == p.enableLazyLoading) && (p.enableFilterSelect <= 1U)) ||
                    ((1U == p.enableLazyLoading) && (1U == p.enableFilterSelect));
    if (FALSE == ok) {
        if ((1U == p.enableLazyLoading) && (0U == p.enableFilterSelect)) {
            SC_PRINT("enableFilterSelect must be set to TRUE if enableLazyLoading is TRUE for the scalar!\n");
        }
        return TRLX_EBADARGS;
    }
    JorvMdrv_ScInstObj *inst = h->parent;
    // These tell JorvMdrvScModifyLazyLoadingCfg which switch changed. Going from 0/1 to 1/1 sets
    // only lazyMod; going from 0/0 to 1/1 sets both.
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

Int32 advCfg(JorvMdrv_ScHandleObj *h, UInt32 cmd, void *args)
{
    /* The write's code is another family's too: its record is checked here. */
    if (FALSE == Jorv_hostPtrIsValid(args, sizeof(Jorv_ScRdWrAdvCfg))) {
        SC_PRINT("EBADARGS: record 0x%08x is not in shared memory\n", static_cast<unsigned>(Jorv_ptrToAddr(args)));
        return TRLX_EBADARGS;
    }
    Jorv_ScRdWrAdvCfg *rec = static_cast<Jorv_ScRdWrAdvCfg *>(args);
    /* The core sees a driver copy: the record's two pointers lead to host
     * records that are checked whole and copied (a write) or filled from
     * the copy afterwards (a read). */
    Jorv_ScRdWrAdvCfg copy;
    memcpy(&copy, rec, sizeof(copy));
    Jorv_ScPeakingConfig *hostPeak = copy.scAdvCfg.peakingCfg;
    Jorv_ScEdgeDetectConfig *hostEdge = copy.scAdvCfg.edgeDetectCfg;
    if ((FALSE == Jorv_hostOptPtrIsValid(hostPeak, sizeof(Jorv_ScPeakingConfig))) ||
        (FALSE == Jorv_hostOptPtrIsValid(hostEdge, sizeof(Jorv_ScEdgeDetectConfig)))) {
        SC_PRINT("EBADARGS: peaking or edge-detection record not in shared memory\n");
        return TRLX_EBADARGS;
    }
    Jorv_ScPeakingConfig peak = {};
    Jorv_ScEdgeDetectConfig edge = {};
    // Done for a read too, so members the core does not fill go back to the host with the values
    // it passed in.
    if (NULL != hostPeak) {
        memcpy(&peak, hostPeak, sizeof(peak));
        copy.scAdvCfg.peakingCfg = &peak;
    }
    if (NULL != hostEdge) {
        memcpy(&edge, hostEdge, sizeof(edge));
        copy.scAdvCfg.edgeDetectCfg = &edge;
    }
    const UInt32 chNum = copy.chNum;
    if (chNum >= h->numChannels) {
        return TRLX_EINVALID_PARAMS;
    }
    // In per-handle mode this is channel 0's object for every channel, while the core is still
    // given the channel number the host asked for.
    JorvMdrv_ScChObj *o = JorvMdrvGetCfgChObj(h, chNum);
    JORV_assert((NULL != h->outCoreOps->control));
    Int32 status = TRLX_SOK;
    // Each set has its own overlay, so a write has to reach both or the setting would depend on
    // which set a request uses. A read goes through both as well, into the same copy, so set 1 is
    // read last.
    for (UInt32 s = 0U; s < 2U; s++) {
        Jcore_ScCfgParams cp = {};
        cp.chNum = chNum;
        cp.scAdvCfg = &copy.scAdvCfg;
        cp.ovlyPtr = o->coreDescMem[0][s].shadowOvlyMem;
        cp.descMem = &o->coreDescMem[0][s];
        status += h->outCoreOps->control(h->outCoreHandle,
                                         (JORV_M2M_CMD_READ_SC_ADV_CFG == cmd) ? JCORE_CMD_GET_SC_ADV_CFG
                                                                               : JCORE_CMD_SET_SC_ADV_CFG,
                                         &cp);
    }
    if (JORV_M2M_CMD_READ_SC_ADV_CFG == cmd) {
        // The pointers are taken from the copy again because the core may have changed them; where
        // it left NULL, the host's record is not written.
        const Jorv_ScPeakingConfig *gotPeak = copy.scAdvCfg.peakingCfg;
        const Jorv_ScEdgeDetectConfig *gotEdge = copy.scAdvCfg.edgeDetectCfg;
        if ((NULL != hostPeak) && (NULL != gotPeak)) {
            memcpy(hostPeak, gotPeak, sizeof(*hostPeak));
        }
        if ((NULL != hostEdge) && (NULL != gotEdge)) {
            memcpy(hostEdge, gotEdge, sizeof(*hostEdge));
        }
        // The host's own pointers go back in before the copy out; otherwise the record would
        // return addresses of locals that end with this call. Only scAdvCfg is written, so the
        // host's chNum stays as it was.
        copy.scAdvCfg.peakingCfg = hostPeak;
        copy.scAdvCfg.edgeDetectCfg = hostEdge;
        memcpy(&rec->scAdvCfg, &copy.scAdvCfg, sizeof(rec->scAdvCfg));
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
    // Unsupported commands are turned away before cmdArgs is looked at, so they get
    // TRLX_EINVALID_PARAMS even with a NULL argument. A new command needs a case here and a branch
    // below, or it would end up in advCfg.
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
