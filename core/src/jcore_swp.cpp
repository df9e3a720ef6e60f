/*
 * Scaler write-back core: the instance with its handle block, the channel
 * pool, the output format and scaler parameters, the outbound descriptor,
 * the scaler's overlay, per-request updates, advanced configuration and
 * coefficients.
 *
 * Once a channel has both a format and parameters, every call that changes
 * either runs the scaler module's own check on the configuration the channel
 * derives and refuses it (storing nothing) where the module would; pitches
 * off the 16-byte grid and misaligned output addresses are refused too.
 */
#include "core/src/jcore_swpPriv.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_utils.h"
#include "core/src/jcore_scAdv.h"

// Drives the write-back end of a scaler: it validates a channel's output format and scaler
// parameters, then turns them into an outbound VPDMA descriptor and a register overlay in memory
// the caller supplies. Jcore_swpInit must run first, then open, setFormat and setParams.
// programDesc and programReg next fill dataDescParam and scHalCfg in the channel object, and
// updateRtMem later rewrites descriptor and overlay from those stored copies. Changes are tried on
// a candidate copy of the channel, so a refused one leaves the original as it was. Handle and
// channel objects come from static pools.
UInt32 SwpHandleMemFlag;
// Guards the allocation flags of the channel pool and the handing out of the handle block.
// Claiming and freeing a single handle is done under Tarnos_MaskLock instead.
Semaphore_Handle SwpPoolSem;
Jcore_Property SwpProperty;
Jcore_SwpInstObj SwpInstObjects[JCORE_SWP_NUM_INST];
Jcore_SwpHandleObj SwpHandleMemPool[JCORE_SWP_MAX_HANDLES];
Jcore_SwpChObj SwpChannelMemPool[JCORE_SWP_NUM_CH_OBJS];

namespace {

Jcore_SwpHandleObj *toHandle(Jcore_Handle handle)
{
    JORV_assert(NULL != handle);
    return static_cast<Jcore_SwpHandleObj *>(handle);
}

// Gives a channel a plausible format that still counts as unset: isFormatSet is FALSE, so
// needFormat refuses programming until setFormat succeeds. The numbers agree with swpCheckFmt,
// since 720 pixels of 2 bytes fill the 1440-byte pitch and 1440 is 90 times 16.
void swpSetDefaultChInfo(Jcore_SwpChObj *chObj, UInt32 chNum)
{
    TRLX_Format *fmt = &chObj->coreFmt.fmt;
    fmt->channelNum = chNum;
    fmt->width = 720u;
    fmt->height = 480u;
    fmt->pitch[0] = 1440u;
    fmt->fieldMerged[0] = FALSE;
    fmt->dataFormat = TRLX_DF_YUV422I_YUYV;
    fmt->scanFormat = TRLX_SF_PROGRESSIVE;
    fmt->bpp = TRLX_BPP_BITS16;
    fmt->reserved = NULL;
    chObj->coreFmt.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
    chObj->state.isFormatSet = FALSE;
    chObj->state.isMultiWinMode = FALSE;
    chObj->descInfo.numInDataDesc = 0u;
    chObj->descInfo.numOutDataDesc = 0u;
    chObj->descInfo.shadowOvlySize = 0u;
    chObj->descInfo.nonShadowOvlySize = 0u;
    chObj->descInfo.horzCoeffOvlySize = 0u;
    chObj->descInfo.vertCoeffOvlySize = 0u;
    chObj->descInfo.vertBilinearCoeffOvlySize = 0u;
}

/* The channel object of chNum after the channel check; NULL when refused. */
Jcore_SwpChObj *swpGetChObj(Jcore_SwpHandleObj *hObj, UInt32 chNum)
{
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return NULL;
    }
    // Without per-channel configuration the channels of a handle share handleContext, so a format
    // set through channel 0 is also what channel 3 programs. chNum is still held to numCh in that
    // case.
    Jcore_SwpChObj *chObj = (TRUE == hObj->perChCfg) ? hObj->chObjs[chNum] : &hObj->handleContext;
    JORV_assert(NULL != chObj);
    return chObj;
}

// Gate for the calls that write or refresh descriptors and overlays. A call made too early gets
// TRLX_EBADARGS instead of programming the default format.
Int32 needFormat(const Jcore_SwpChObj *chObj)
{
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the format before setting the descriptors!!\n");
        return TRLX_EBADARGS;
    }
    return JORV_SOK;
}

/* The scaler configuration of a channel's format and parameters; the phase
 * values stay as they were. */
void deriveScCfg(const Jcore_SwpChObj *chObj, JorvHal_ScConfig *sc)
{
    const Jcore_SwpParams *p = &chObj->params;
    const TRLX_Format *fmt = &chObj->coreFmt.fmt;
    sc->tarWidth = fmt->width;
    sc->tarHeight = fmt->height;
    sc->srcWidth = p->srcWidth;
    sc->srcHeight = p->srcHeight;
    sc->cropStartX = p->srcCropCfg.cropStartX;
    sc->cropStartY = p->srcCropCfg.cropStartY;
    sc->cropWidth = p->srcCropCfg.cropWidth;
    sc->cropHeight = p->srcCropCfg.cropHeight;
    // Input and output scan modes both come from the output format, so the scaler is not asked to
    // convert between interlaced and progressive.
    sc->inFrameMode = static_cast<Jorv_ScanFormat>(fmt->scanFormat);
    sc->outFrameMode = static_cast<Jorv_ScanFormat>(fmt->scanFormat);
    sc->hsType = JORV_SC_HST_AUTO;
    sc->nonLinear = p->scCfg.nonLinear;
    // The strip size belongs to non-linear scaling. Forcing zero otherwise keeps a leftover value
    // in the parameters from reaching the module's check or the overlay.
    sc->stripSize = (0u != p->scCfg.nonLinear) ? p->scCfg.stripSize : 0u;
    sc->vsType = p->scCfg.vsType;
    sc->fidPol = JORV_FIDPOL_NORMAL;
    sc->selfGenFid = JORV_SC_SELF_GEN_FID_DISABLE;
    sc->defConfFactor = 0u;
    sc->biLinIntpType = JORV_SC_BINTP_MODIFIED;
    sc->enableEdgeDetect = p->scCfg.enableEdgeDetect;
    sc->hPolyBypass = TRUE;
    sc->enablePeaking = p->scCfg.enablePeaking;
    sc->bypass = p->scCfg.bypass;
    sc->arg = NULL;
}

/* The scaler module's check on what a candidate channel would program, once
 * it has both a format and parameters. */
Int32 scCheck(const Jcore_SwpChObj *cand)
{
    // Format and parameters may arrive in either order: the first finds the other's flag unset and
    // passes, and the second triggers the check on the pair. A bypassed scaler passes without the
    // module being asked.
    if ((TRUE != cand->state.isFormatSet) || (TRUE != cand->state.isParamsSet) || (TRUE == cand->params.scCfg.bypass)) {
        return JORV_SOK;
    }
    // The check starts from the candidate's own scHalCfg because deriveScCfg does not fill the
    // phase values, which must be part of what the module judges. The copy is local, so callers
    // that want the derived values must store them themselves.
    JorvHal_ScConfig sc = cand->scHalCfg;
    deriveScCfg(cand, &sc);
    if (JORV_SOK != JorvHal_scCheckConfig(&sc)) {
        JORV_ERRPRINT("Scaler configuration not supported!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    return JORV_SOK;
}

// On the 16-byte grid a pitch of 1440 passes, while 1450 leaves a remainder of 10 and is refused.
Int32 pitchOnGrid(UInt32 pitch)
{
    if (0u != (pitch % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
        JORV_ERRPRINT("Pitch (%d) not a multiple of %d bytes!!\n", static_cast<int>(pitch),
                      static_cast<int>(JORVHAL_VPDMA_LINE_STRIDE_ALIGN));
        return TRLX_EINVALID_PARAMS;
    }
    return JORV_SOK;
}

/* What the write-back can write (setFormat, and every run-time change of
 * the output): YUYV lines of an even width, at a pitch on the line grid
 * that holds them; each fault printed. */
Int32 swpCheckFmt(const TRLX_Format *fmt)
{
    // Faults are collected rather than returned at once, so one call prints all that apply.
    Int32 retVal = JORV_SOK;
    // YUYV packs 2 bytes per pixel into one plane, so pitch[0] is the pitch that counts: a width
    // of 1920 needs at least 3840 bytes.
    if (fmt->pitch[0] < (2u * fmt->width)) {
        JORV_ERRPRINT("Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(fmt->pitch[0]),
                      static_cast<int>(2u * fmt->width));
        retVal = TRLX_EINVALID_PARAMS;
    }
    if (TRLX_DF_YUV422I_YUYV != fmt->dataFormat) {
        JORV_ERRPRINT("Buffer format (%d) not supported!!\n", static_cast<int>(fmt->dataFormat));
        retVal = TRLX_EINVALID_PARAMS;
    }
    // Two neighbouring YUYV pixels share their chroma samples in 4 bytes, so an odd width would
    // end in half a pair.
    if (0u != (fmt->width & 1u)) {
        JORV_ERRPRINT("Width(%d) can't be odd!!\n", static_cast<int>(fmt->width));
        retVal = TRLX_EINVALID_PARAMS;
    }
    if (JORV_SOK != pitchOnGrid(fmt->pitch[0])) {
        retVal = TRLX_EINVALID_PARAMS;
    }
    return retVal;
}

/* The channel as the run-time records would leave it (*cand), checked as
 * setFormat and setParams check what they take; the refusal is printed. */
Int32 swpRtCandidate(const Jcore_SwpChObj *chObj, const Jcore_SwpRtParams *rt, Jcore_SwpChObj *cand)
{
    *cand = *chObj;
    // A NULL record keeps the stored values, because cand began as a full copy. Data format and
    // scan format cannot change here, so the checks below judge the new sizes against the layout
    // set by setFormat.
    if (NULL != rt->outFrmPrms) {
        cand->coreFmt.fmt.width = rt->outFrmPrms->width;
        cand->coreFmt.fmt.height = rt->outFrmPrms->height;
        for (UInt32 p = 0u; p < TRLX_MAX_PLANES; p++) {
            cand->coreFmt.fmt.pitch[p] = rt->outFrmPrms->pitch[p];
        }
    }
    if (NULL != rt->inFrmPrms) {
        cand->params.srcWidth = rt->inFrmPrms->width;
        cand->params.srcHeight = rt->inFrmPrms->height;
    }
    if (NULL != rt->srcCropCfg) {
        cand->params.srcCropCfg = *rt->srcCropCfg;
    } else if (NULL != rt->inFrmPrms) {
        // A new input size without a new crop could leave the old window outside the frame, so the
        // crop becomes the full input: 1280 x 720 gives start 0,0 and size 1280 x 720. With
        // neither record the old crop stays.
        cand->params.srcCropCfg.cropStartX = 0u;
        cand->params.srcCropCfg.cropStartY = 0u;
        cand->params.srcCropCfg.cropWidth = rt->inFrmPrms->width;
        cand->params.srcCropCfg.cropHeight = rt->inFrmPrms->height;
    }
    if (NULL != rt->scRtCfg) {
        cand->params.scCfg.bypass = rt->scRtCfg->scBypass;
        // The phases must be in scHalCfg before scCheck runs, since it builds its test
        // configuration from there.
        jcoreScTakeRtPhase(rt->scRtCfg, &cand->scHalCfg);
    }
    Int32 status = swpCheckFmt(&cand->coreFmt.fmt);
    if (JORV_SOK == status) {
        status = scCheck(cand);
    }
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Invalid runtime parameters!!\n");
        return status;
    }
    // scCheck derived into a local copy, so the accepted values are written to the candidate here.
    // Fields not listed, such as the scan modes and peaking, keep what scHalCfg already holds from
    // the last programReg.
    JorvHal_ScConfig *sc = &cand->scHalCfg;
    sc->tarWidth = cand->coreFmt.fmt.width;
    sc->tarHeight = cand->coreFmt.fmt.height;
    sc->cropStartX = cand->params.srcCropCfg.cropStartX;
    sc->cropStartY = cand->params.srcCropCfg.cropStartY;
    sc->cropWidth = cand->params.srcCropCfg.cropWidth;
    sc->cropHeight = cand->params.srcCropCfg.cropHeight;
    sc->srcWidth = cand->params.srcWidth;
    sc->srcHeight = cand->params.srcHeight;
    sc->bypass = cand->params.scCfg.bypass;
    // Keeps the stored descriptor parameters in step with the new pitch, so Jcore_swpUpdateRtMem
    // can recreate the descriptor without another programDesc.
    cand->dataDescParam.lineStride = static_cast<UInt16>(cand->coreFmt.fmt.pitch[0]);
    return JORV_SOK;
}

// Finds the object by its address among the pool entries, so a pointer from elsewhere returns
// TRLX_EFAIL and changes nothing.
Int32 swpFreeChannelMem(Jcore_SwpChObj *chObj)
{
    Tarnos_SemLock lock(SwpPoolSem);
    for (UInt32 i = 0u; i < JCORE_SWP_NUM_CH_OBJS; i++) {
        if (&SwpChannelMemPool[i] == chObj) {
            JORV_assert(TRUE == chObj->isAllocated);
            chObj->isAllocated = FALSE;
            return JORV_SOK;
        }
    }
    return TRLX_EFAIL;
}

/* Channels 0 to numCh - 1 of a handle, each with its defaults, from the
 * pool's first free objects in one walk. FALSE when the pool runs short:
 * the objects taken are given back and none is the handle's. */
Bool swpTakeChannels(Jcore_SwpHandleObj *hObj, UInt32 numCh)
{
    UInt32 ch = 0u;
    {
        // The lock's scope ends before the error prints further down, so the pool is not held
        // while they run.
        Tarnos_SemLock lock(SwpPoolSem);
        for (UInt32 i = 0u; (i < JCORE_SWP_NUM_CH_OBJS) && (ch < numCh); i++) {
            Jcore_SwpChObj *chObj = &SwpChannelMemPool[i];
            if (FALSE == chObj->isAllocated) {
                chObj->isAllocated = TRUE;
                swpSetDefaultChInfo(chObj, ch);
                hObj->chObjs[ch] = chObj;
                ch++;
            }
        }
        // The walk ended early. With 4 channels wanted and 3 objects free, ch stops at 3 and
        // objects 0 to 2 are returned. Doing this under the same lock keeps another open from
        // seeing the pool short because of a request that fails.
        if (ch < numCh) {
            for (UInt32 k = 0u; k < ch; k++) {
                hObj->chObjs[k]->isAllocated = FALSE;
                hObj->chObjs[k] = NULL;
            }
        }
    }
    if (ch < numCh) {
        JORV_ERRPRINT("Channel Object memory alloc failed!!\n");
        JORV_ERRPRINT("Channel Object memory alloc failed for channel %d!!\n", static_cast<int>(ch));
        JORV_ERRPRINT("Channel allocation failed!!\n");
        return FALSE;
    }
    return TRUE;
}

// Undoes the claim made in Jcore_swpOpen, both on close and when open cannot get its channels. The
// channel objects must already be back in the pool, because numCh is reset here and the handle can
// be claimed again afterwards.
Int32 swpFreeHandleObj(Jcore_SwpHandleObj *hObj)
{
    Jcore_SwpInstObj *instObj = hObj->parent;
    JORV_assert(NULL != instObj);
    Tarnos_MaskLock lock;
    for (UInt32 h = 0u; h < instObj->numHandle; h++) {
        if (&instObj->handleObjs[h] != hObj) {
            continue;
        }
        JORV_assert(TRUE == hObj->used);
        hObj->used = FALSE;
        hObj->parent = NULL;
        hObj->perChCfg = FALSE;
        hObj->numCh = 0u;
        swpSetDefaultChInfo(&hObj->handleContext, 0u);
        if (instObj->openCnt > 0u) {
            instObj->openCnt--;
        }
        // The mode belongs to the instance and lasts as long as a handle is open. Once the last
        // one goes, the next open may choose memory or display afresh.
        if (0u == instObj->openCnt) {
            instObj->curMode = JCORE_OPMODE_INVALID;
        }
        return JORV_SOK;
    }
    return TRLX_EFAIL;
}

/* ----------------------------------------------------------- operations */

Int32 Jcore_swpGetProperty(Jcore_Handle handle, Jcore_Property *property)
{
    (void)handle;
    JORV_assert(NULL != property);
    // Callers get a copy, so changing it does not disturb the core's own record. numInstance in it
    // is zero before init and after deinit.
    JorvUtils_memcpy(property, &SwpProperty, sizeof(*property));
    return JORV_SOK;
}

// Claims a handle under the mask first, then takes channel objects under the pool semaphore, and
// gives the handle back if the pool runs short. Returns NULL on any refusal. Display use is
// exclusive: while an instance is open for display, further opens are refused, whereas several
// memory handles can coexist.
Jcore_Handle Jcore_swpOpen(UInt32 instId, Jcore_OpMode mode, UInt32 numCh, UInt32 perChCfg)
{
    JORV_assert(instId < JCORE_SWP_NUM_INST);
    JORV_assert((JCORE_OPMODE_MEMORY == mode) || (JCORE_OPMODE_DISPLAY == mode));
    JORV_assert(numCh >= 1u);
    JORV_assert(numCh <= JCORE_SWP_MAX_CHANNELS_PER_INST);
    if ((JCORE_OPMODE_DISPLAY == mode) && (TRUE == perChCfg)) {
        JORV_ERRPRINT("Per channel format not supported for display!!\n");
        return NULL;
    }
    Jcore_SwpInstObj *instObj = NULL;
    // The instance is looked up by its stored instId, not by array position. Before init
    // numInstance is zero, so nothing is found and the open ends as a failed handle allocation.
    for (UInt32 i = 0u; i < SwpProperty.numInstance; i++) {
        if (SwpInstObjects[i].instId == instId) {
            instObj = &SwpInstObjects[i];
        }
    }
    Jcore_SwpHandleObj *hObj = NULL;
    bool modeClash = false;
    if ((NULL != instObj) && (NULL != instObj->handleObjs)) {
        Tarnos_MaskLock lock;
        /* The clash is printed once the mask is restored. */
        modeClash = (JCORE_OPMODE_DISPLAY == instObj->curMode) ||
                    ((JCORE_OPMODE_MEMORY == instObj->curMode) && (JCORE_OPMODE_MEMORY != mode));
        if (!modeClash) {
            // Testing and setting used within the same masked section keeps two opens from
            // claiming one handle. Mode and count change along with it, so the clash test sees a
            // consistent instance.
            for (UInt32 h = 0u; h < instObj->numHandle; h++) {
                if (FALSE == instObj->handleObjs[h].used) {
                    hObj = &instObj->handleObjs[h];
                    hObj->used = TRUE;
                    hObj->parent = instObj;
                    instObj->curMode = mode;
                    instObj->openCnt++;
                    break;
                }
            }
        }
    }
    if (modeClash) {
        JORV_ERRPRINT("Already opened mode and requested mode not matching!!\n");
    }
    if (NULL == hObj) {
        JORV_ERRPRINT("Handle allocation failed!!\n");
        return NULL;
    }
    // Channel objects are taken even when perChCfg is FALSE and the handle works from
    // handleContext, so such a handle still uses up numCh pool entries.
    if (FALSE == swpTakeChannels(hObj, numCh)) {
        (void)swpFreeHandleObj(hObj);
        return NULL;
    }
    hObj->perChCfg = perChCfg;
    // Until this is set numCh is zero, and swpGetChObj turns away every channel number.
    hObj->numCh = numCh;
    swpSetDefaultChInfo(&hObj->handleContext, 0u);
    return hObj;
}

// Frees the channels first and the handle after them, because the handle's numCh and chObjs are
// needed for the walk. A channel that fails to free does not stop the rest.
Int32 Jcore_swpClose(Jcore_Handle handle)
{
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    Int32 retVal = JORV_SOK;
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        Jcore_SwpChObj *chObj = hObj->chObjs[ch];
        if (NULL == chObj) {
            continue;
        }
        const Int32 status = swpFreeChannelMem(chObj);
        if (JORV_SOK == status) {
            JorvUtils_memset(chObj, 0u, sizeof(*chObj));
        } else if (JORV_SOK == retVal) {
            retVal = status;
        }
        hObj->chObjs[ch] = NULL;
    }
    const Int32 status = swpFreeHandleObj(hObj);
    // The first channel failure outranks the handle's own status, but the handle has been released
    // in either case.
    return (JORV_SOK != retVal) ? retVal : status;
}

// Checks the plain format rules first, then the scaler with the channel's parameters if it has
// them. On success it also works out the descriptor needs that Jcore_swpGetDescInfo reports, so
// callers can size their memory before programming.
Int32 Jcore_swpSetFormat(Jcore_Handle handle, UInt32 chNum, const Jcore_Format *coreFmt)
{
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != coreFmt);
    Jcore_SwpChObj *chObj = swpGetChObj(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    Int32 retVal = swpCheckFmt(&coreFmt->fmt);
    if (JORV_SOK == retVal) {
        Jcore_SwpChObj cand = *chObj;
        cand.coreFmt = *coreFmt;
        // The flag is raised on the candidate so that scCheck does not skip a channel getting its
        // first format.
        cand.state.isFormatSet = TRUE;
        retVal = scCheck(&cand);
    }
    if (JORV_SOK != retVal) {
        JORV_ERRPRINT("Invalid Format!!\n");
        return retVal;
    }
    const Jcore_SwpInstObj *instObj = hObj->parent;
    Jcore_DescInfo *d = &chObj->descInfo;
    // The write-back sends data out and fetches none, hence one outbound descriptor and no inbound
    // one, on the same channel that programDesc puts in the descriptor.
    d->numOutDataDesc = 1u;
    d->numInDataDesc = 0u;
    d->numChannels = 1u;
    d->socChNum[0] = instObj->scCh;
    d->shadowOvlySize = JorvHal_scGetConfigOvlySize(instObj->scHandle);
    JorvHal_scGetCoeffOvlySize(instObj->scHandle, &d->horzCoeffOvlySize, &d->vertCoeffOvlySize,
                               &d->vertBilinearCoeffOvlySize);
    d->coeffConfigDest = JORVHAL_VPDMA_CONFIG_DEST_SC5;
    chObj->coreFmt = *coreFmt;
    chObj->state.isFormatSet = TRUE;
    return JORV_SOK;
}

// Works before setFormat too, and then returns the defaults from swpSetDefaultChInfo without an
// error.
Int32 Jcore_swpGetFormat(Jcore_Handle handle, UInt32 chNum, Jcore_Format *coreFmt)
{
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != coreFmt);
    const Jcore_SwpChObj *chObj = swpGetChObj(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    *coreFmt = chObj->coreFmt;
    return JORV_SOK;
}

Int32 Jcore_swpGetDescInfo(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, Jcore_DescInfo *descInfo)
{
    (void)layoutId;
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descInfo);
    const Jcore_SwpChObj *chObj = swpGetChObj(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    // Before setFormat the counts and overlay sizes are zero, and a caller sizing memory from them
    // would allocate nothing, so the request is refused.
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the format before getting the descriptor info!!\n");
        return TRLX_EFAIL;
    }
    *descInfo = chObj->descInfo;
    return JORV_SOK;
}

// Succeeds without looking at its arguments, so a caller going through SwpCoreOps needs no special
// case for this core.
Int32 Jcore_swpSetFSEvent(Jcore_Handle handle, UInt32 chNum, JorvHal_VpdmaFSEvent fsEvent, const Jcore_DescMem *descMem)
{
    (void)handle;
    (void)chNum;
    (void)fsEvent;
    (void)descMem;
    return JORV_SOK;
}

// Stores the scaler parameters once scCheck accepts them together with any format already set.
// They reach scHalCfg in full when programReg next derives it; until then the overlay keeps its
// earlier settings.
Int32 Jcore_swpSetParams(Jcore_Handle handle, UInt32 chNum, const void *prms)
{
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != prms);
    Jcore_SwpChObj *chObj = swpGetChObj(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    Jcore_SwpChObj cand = *chObj;
    // prms is untyped, so the caller must pass a complete Jcore_SwpParams; that many bytes are
    // copied whatever it points to.
    JorvUtils_memcpy(&cand.params, prms, sizeof(cand.params));
    cand.state.isParamsSet = TRUE;
    if (JORV_SOK != scCheck(&cand)) {
        JORV_ERRPRINT("Invalid Parameters!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    chObj->params = cand.params;
    chObj->state.isParamsSet = TRUE;
    return JORV_SOK;
}

// Copies out a whole Jcore_SwpParams, so the caller's buffer must be at least that large.
Int32 Jcore_swpGetParams(Jcore_Handle handle, UInt32 chNum, void *prms)
{
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != prms);
    const Jcore_SwpChObj *chObj = swpGetChObj(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    JorvUtils_memcpy(prms, &chObj->params, sizeof(chObj->params));
    return JORV_SOK;
}

/* What setFormat and setParams write into a channel object, taken from
 * one they wrote with the same values: the format but its channelNum, the
 * parameters, the two flags and the format's descriptor needs. */
void swpTakeConfig(Jcore_SwpChObj *o, const Jcore_SwpChObj *from, UInt32 channelNum)
{
    o->state.isFormatSet = from->state.isFormatSet;
    o->state.isParamsSet = from->state.isParamsSet;
    o->params = from->params;
    o->coreFmt = from->coreFmt;
    // The structure copy above brought the source's channel number with it, so the target's own
    // must be written afterwards.
    o->coreFmt.fmt.channelNum = channelNum;
    Jcore_DescInfo *d = &o->descInfo;
    const Jcore_DescInfo *f = &from->descInfo;
    d->numOutDataDesc = f->numOutDataDesc;
    d->numInDataDesc = f->numInDataDesc;
    d->numChannels = f->numChannels;
    d->socChNum[0] = f->socChNum[0];
    d->shadowOvlySize = f->shadowOvlySize;
    d->horzCoeffOvlySize = f->horzCoeffOvlySize;
    d->vertCoeffOvlySize = f->vertCoeffOvlySize;
    d->vertBilinearCoeffOvlySize = f->vertBilinearCoeffOvlySize;
    d->coeffConfigDest = f->coeffConfigDest;
}

/* JCORE_CMD_REPEAT_CH with sets: the outbound descriptor and the scaler's
 * overlay as programDesc and programReg write them, and what they keep in
 * the channel object (descriptor parameters, scaler configuration). */
Int32 swpRepeatSets(const Jcore_SwpHandleObj *hObj, const Jcore_RepeatCh *r)
{
    const Jcore_SwpChObj *from = hObj->chObjs[r->fromCh];
    // The source must have been through programDesc and programReg already, since its descriptor,
    // overlay, dataDescParam and scHalCfg are what gets repeated.
    if (TRUE != from->state.isFormatSet) {
        return TRLX_EBADARGS;
    }
    // The source memory of all sets is checked before anything is written, so a missing source
    // leaves the targets untouched.
    for (UInt32 s = 0u; s < r->numSets; s++) {
        if ((NULL == r->fromMem[s].outDataDesc[0]) || (NULL == r->fromMem[s].shadowOvlyMem)) {
            return TRLX_EBADARGS;
        }
    }
    /* The overlay words programReg writes, worked out once for the run. */
    JorvHal_VpdmaWordRun runs[JORVHAL_SC_OVLY_RUNS_MAX];
    const UInt32 numRuns = JorvHal_scConfigOvlyRuns(hObj->parent->scHandle, &from->scHalCfg, runs);
    if (0u == numRuns) {
        return TRLX_EBADARGS;
    }
    Jcore_SwpChObj *const *to = &hObj->chObjs[r->toCh];
    // Targets are handled in batches so the pointer arrays stay small and fixed on the stack. The
    // last batch takes the remainder: were the batch 4, then 10 channels would go as 4, 4 and 2.
    for (UInt32 j0 = 0u; j0 < r->numCh; j0 += JCORE_REPEAT_BATCH) {
        const UInt32 nb = ((r->numCh - j0) < JCORE_REPEAT_BATCH) ? (r->numCh - j0) : JCORE_REPEAT_BATCH;
        for (UInt32 s = 0u; s < r->numSets; s++) {
            Ptr desc[JCORE_REPEAT_BATCH];
            Ptr ovly[JCORE_REPEAT_BATCH];
            for (UInt32 b = 0u; b < nb; b++) {
                const Jcore_DescMem *m = &r->toMem[j0 + b][s];
                desc[b] = m->outDataDesc[0];
                ovly[b] = m->shadowOvlyMem;
                // Target memory is checked batch by batch, so an error return here can come after
                // earlier batches or sets have been written.
                if ((NULL == desc[b]) || (NULL == ovly[b])) {
                    return TRLX_EBADARGS;
                }
            }
            JorvHal_vpdmaRepeatDataDesc(desc, nb, r->fromMem[s].outDataDesc[0]);
            JorvHal_vpdmaCopyWordRuns(ovly, nb, r->fromMem[s].shadowOvlyMem, runs, numRuns);
        }
        // The targets need these copies as well as the memory, because Jcore_swpUpdateRtMem
        // rebuilds descriptor and overlay from them.
        for (UInt32 b = 0u; b < nb; b++) {
            to[j0 + b]->dataDescParam = from->dataDescParam;
            to[j0 + b]->scHalCfg = from->scHalCfg;
        }
    }
    return JORV_SOK;
}

/* JCORE_CMD_REPEAT_CH: without sets, what the configuring calls write;
 * with the sets, their programming. */
Int32 swpRepeatCh(const Jcore_SwpHandleObj *hObj, const Jcore_RepeatCh *r)
{
    // Repeating needs separate channel objects. With shared configuration the channels already use
    // one handleContext and there is nothing to copy between them.
    if ((TRUE != hObj->perChCfg) || (FALSE == Jcore_repeatArgsOk(r, hObj->numCh))) {
        return TRLX_EBADARGS;
    }
    // The two forms are meant to run in order: first without sets, which gives the targets their
    // format and parameters, then with sets, which copies the programmed memory but leaves those
    // settings alone.
    if (0u != r->numSets) {
        return swpRepeatSets(hObj, r);
    }
    const Jcore_SwpChObj *from = hObj->chObjs[r->fromCh];
    Jcore_SwpChObj *const *to = &hObj->chObjs[r->toCh];
    for (UInt32 j = 0u; j < r->numCh; j++) {
        swpTakeConfig(to[j], from, r->fmtChannelNum[j]);
    }
    return JORV_SOK;
}

// The type behind args depends on cmd, so the repeat and run-time check commands are handled and
// returned from before args is read as Jcore_ScCfgParams. An unknown command gives
// TRLX_EINVALID_PARAMS.
Int32 Jcore_swpControl(Jcore_Handle handle, UInt32 cmd, Ptr args)
{
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != args);
    JORV_assert(NULL != hObj->parent);
    if (JCORE_CMD_REPEAT_CH == cmd) {
        return swpRepeatCh(hObj, static_cast<const Jcore_RepeatCh *>(args));
    }
    if (JCORE_CMD_CHECK_RT == cmd) {
        const Jcore_RtCheck *c = static_cast<const Jcore_RtCheck *>(args);
        const Jcore_SwpChObj *chObj = swpGetChObj(hObj, c->chNum);
        if (NULL == chObj) {
            return TRLX_EOUT_OF_RANGE;
        }
        const Int32 status = needFormat(chObj);
        // No run-time parameters means nothing to check, but the channel must still have a format
        // for the answer to be success.
        if ((JORV_SOK != status) || (NULL == c->rtPrms)) {
            return status;
        }
        // The candidate is dropped on return, so this tells whether Jcore_swpUpdateRtMem would
        // accept the parameters without changing the channel.
        Jcore_SwpChObj cand;
        return swpRtCandidate(chObj, static_cast<const Jcore_SwpRtParams *>(c->rtPrms), &cand);
    }
    const Jcore_ScCfgParams *prms = static_cast<const Jcore_ScCfgParams *>(args);
    // The advanced configuration goes to the instance's scaler and takes no channel number, unlike
    // the calls around it.
    JorvHal_Handle sc = hObj->parent->scHandle;
    if (JCORE_CMD_GET_SC_ADV_CFG == cmd) {
        JORV_assert(NULL != prms->scAdvCfg);
        return jcoreScGetAdvCfg(sc, prms->scAdvCfg, prms->ovlyPtr);
    }
    if (JCORE_CMD_SET_SC_ADV_CFG == cmd) {
        JORV_assert(NULL != prms->scAdvCfg);
        return jcoreScSetAdvCfg(sc, prms->scAdvCfg, prms->ovlyPtr);
    }
    return TRLX_EINVALID_PARAMS;
}

// Rebuilds dataDescParam from the format and creates the outbound descriptor from it. The
// parameters stay in the channel object for later run-time updates; the buffer address comes per
// frame through Jcore_swpUpdateDesc.
Int32 Jcore_swpProgramDesc(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, const Jcore_DescMem *descMem)
{
    (void)layoutId;
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    Jcore_SwpChObj *chObj = swpGetChObj(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    const Int32 ok = needFormat(chObj);
    if (JORV_SOK != ok) {
        return ok;
    }
    const Jcore_Format *f = &chObj->coreFmt;
    JorvHal_VpdmaOutDescParams *o = &chObj->dataDescParam;
    // Clearing first keeps fields not assigned below from carrying values of an earlier
    // programming.
    JorvUtils_memset(o, 0u, sizeof(*o));
    o->channel = hObj->parent->scCh;
    o->nextChannel = o->channel;
    o->dataType = JORVHAL_VPDMA_CHANDT_YC422;
    o->lineStride = static_cast<UInt16>(f->fmt.pitch[0]);
    // An interlaced format with merged fields selects the two-line skip, so that one field lands
    // on alternate lines of the shared buffer. Separate fields and progressive frames use
    // consecutive lines.
    o->lineSkip = ((TRLX_SF_INTERLACED == f->fmt.scanFormat) && (TRUE == f->fmt.fieldMerged[0])) ? JORVHAL_VPDMA_LS_2
                                                                                                : JORVHAL_VPDMA_LS_1;
    o->notify = FALSE;
    o->priority = JORVHAL_VPDMA_DATADESCPRIO_7;
    // Only the lowest bit of the format's memory type is passed on.
    o->memType = static_cast<JorvHal_VpdmaMemoryType>(f->memType & 1u);
    o->maxWidth = JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_UNLIMITED;
    o->maxHeight = JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_UNLIMITED;
    o->is1DMem = FALSE;
    JORV_assert(NULL != descMem->outDataDesc[0]);
    const Int32 status = JorvHal_vpdmaCreateOutBoundDataDesc(descMem->outDataDesc[0], o);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
    }
    return status;
}

// Derives the scaler configuration from format and parameters, keeps it in scHalCfg, then builds
// the overlay. This must precede Jcore_swpUpdateRtMem, which refills an existing overlay but does
// not create one.
Int32 Jcore_swpProgramReg(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem)
{
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != hObj->parent);
    Jcore_SwpChObj *chObj = swpGetChObj(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    const Int32 ok = needFormat(chObj);
    // With a format set and no descriptor memory, ok is JORV_SOK, so the call reports success
    // having derived and written nothing.
    if ((JORV_SOK != ok) || (NULL == descMem)) {
        return ok;
    }
    JORV_assert((0u == chObj->descInfo.shadowOvlySize) || (NULL != descMem->shadowOvlyMem));
    deriveScCfg(chObj, &chObj->scHalCfg);
    // deriveScCfg does not set the phase mode, so it is put back to the default here and a full
    // programming does not inherit whatever mode the channel held.
    chObj->scHalCfg.phInfoMode = JORV_SC_SET_PHASE_INFO_DEFAULT;
    JorvHal_Handle sc = hObj->parent->scHandle;
    // The overlay has to be created before scSetConfig can fill its values, so a failure to create
    // it skips the second step.
    Int32 status = JorvHal_scCreateConfigOvly(sc, descMem->shadowOvlyMem);
    if (JORV_SOK == status) {
        status = JorvHal_scSetConfig(sc, &chObj->scHalCfg, descMem->shadowOvlyMem);
    }
    return status;
}

// Puts a frame's buffer address into an already created descriptor. frame->channelNum is used as
// the channel index within the handle, so it must be below numCh.
Int32 Jcore_swpUpdateDesc(Jcore_Handle handle, const Jcore_DescMem *descMem, const TRLX_Frame *frame, UInt32 fid)
{
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != frame);
    const Jcore_SwpChObj *chObj = swpGetChObj(hObj, frame->channelNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    const Int32 ok = needFormat(chObj);
    if (JORV_SOK != ok) {
        return ok;
    }
    // Only a fid of 1 picks the second field's address; any other value uses the first. The last
    // index is 0 because YUYV has a single plane.
    const Ptr addr = frame->addr[(1u == fid) ? 1u : 0u][0];
    // The mask works for a power-of-two alignment. With 16, for example, an address ending in 0x8
    // leaves 8 and is refused, while one ending in 0x0 passes.
    if (0u != (Jorv_ptrToAddr(addr) & (JORVHAL_VPDMA_BUF_ADDR_ALIGN - 1u))) {
        JORV_ERRPRINT("Buffer address (0x%08x) not aligned to %d bytes!!\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(addr)), static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
        return TRLX_EINVALID_PARAMS;
    }
    JORV_assert(NULL != descMem->outDataDesc[0]);
    JorvHal_vpdmaSetAddress(descMem->outDataDesc[0], 0u, addr);
    return JORV_SOK;
}

// Applies a request's run-time changes to the channel, then rewrites both overlay and descriptor
// from the stored configuration. On a handle with shared configuration the change lands in
// handleContext and therefore affects all its channels.
Int32 Jcore_swpUpdateRtMem(Jcore_Handle handle, const Jcore_DescMem *descMem, UInt32 chNum, const void *rtPrms,
                           UInt32 frmIdx)
{
    (void)frmIdx;
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    Jcore_SwpChObj *chObj = swpGetChObj(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    Int32 status = needFormat(chObj);
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_SwpRtParams *rt = static_cast<const Jcore_SwpRtParams *>(rtPrms);
    // NULL parameters skip the change but not the rewriting, so the given memory still ends up
    // with the channel's current settings.
    if (NULL != rt) {
        Jcore_SwpChObj cand;
        status = swpRtCandidate(chObj, rt, &cand);
        if (JORV_SOK != status) {
            JORV_ERRPRINT("Update RT params failed for channel %d!!\n", static_cast<int>(chNum));
            return status;
        }
        *chObj = cand;
    }
    JORV_assert((0u == chObj->descInfo.shadowOvlySize) || (NULL != descMem->shadowOvlyMem));
    status = JorvHal_scSetConfig(hObj->parent->scHandle, &chObj->scHalCfg, descMem->shadowOvlyMem);
    JORV_assert(NULL != descMem->outDataDesc[0]);
    const Int32 st = JorvHal_vpdmaCreateOutBoundDataDesc(descMem->outDataDesc[0], &chObj->dataDescParam);
    // Both writes are attempted whatever the first returns; if both fail, the scaler's error is
    // the one reported.
    return (JORV_SOK != status) ? status : st;
}

// Fills the coefficient overlays from the caller's table if there is one, otherwise from the
// scaling sets named in coeffPrms. The memory pointers are passed by address, so the HAL can
// update them in coeffPrms.
Int32 Jcore_swpProgramScCoeff(Jcore_Handle handle, UInt32 chNum, Jcore_ScCoeffParams *coeffPrms)
{
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != coeffPrms);
    // The channel number is only checked for range; the coefficients are built for the instance's
    // scaler and do not depend on the channel's settings.
    if (NULL == swpGetChObj(hObj, chNum)) {
        return TRLX_EOUT_OF_RANGE;
    }
    JorvHal_Handle sc = hObj->parent->scHandle;
    if (NULL == coeffPrms->userCoeffPtr) {
        JorvHal_ScCoeffConfig cfg = {coeffPrms->hScalingSet, coeffPrms->vScalingSet};
        return JorvHal_scCreateCoeffOvly(sc, &cfg, &coeffPrms->horzCoeffMemPtr, &coeffPrms->vertCoeffMemPtr,
                                         &coeffPrms->vertBilinearCoeffMemPtr);
    }
    return JorvHal_scCreateUserCoeffOvly(sc, static_cast<const Jorv_ScCoeff *>(coeffPrms->userCoeffPtr),
                                         &coeffPrms->horzCoeffMemPtr, &coeffPrms->vertCoeffMemPtr,
                                         &coeffPrms->vertBilinearCoeffMemPtr);
}

// Reads from the stored scHalCfg and the shadow overlay, so it reflects the last programReg or
// run-time update, not parameters set since then.
Int32 Jcore_swpGetScFactorConfig(Jcore_Handle handle, UInt32 chNum, JorvHal_ScFactorConfig *scFactorConfig,
                                 const Jcore_DescMem *descMem)
{
    Jcore_SwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != scFactorConfig);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != descMem->shadowOvlyMem);
    Jcore_SwpChObj *chObj = swpGetChObj(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    return JorvHal_scGetScFactorConfig(hObj->parent->scHandle, &chObj->scHalCfg, scFactorConfig,
                                       descMem->shadowOvlyMem);
}

} // namespace

// The entries are matched to Jcore_Ops by position, so their order must follow that structure. A
// NULL marks an operation this core does not offer, and a caller has to test for it before
// calling.
const Jcore_Ops SwpCoreOps = {
    Jcore_swpGetProperty,
    Jcore_swpOpen,
    Jcore_swpClose,
    Jcore_swpSetFormat,
    Jcore_swpGetFormat,
    NULL,                 /* setMultiWinCfg */
    NULL,                 /* createLayout */
    NULL,                 /* deleteLayout */
    Jcore_swpGetDescInfo,
    Jcore_swpSetFSEvent,
    Jcore_swpSetParams,
    Jcore_swpGetParams,
    Jcore_swpControl,
    Jcore_swpProgramDesc,
    Jcore_swpProgramReg,
    Jcore_swpUpdateDesc,
    NULL,                 /* updateMultiDesc */
    NULL,                 /* getDeiCtxInfo */
    NULL,                 /* updateContext */
    Jcore_swpUpdateRtMem,
    Jcore_swpProgramScCoeff,
    NULL,                 /* updateMode */
    Jcore_swpGetScFactorConfig,
};

// Releases the handle block and the semaphore. It also serves as the clean-up for a failed init,
// so it copes with a missing semaphore and with instances that got no handles. Open handles are
// not closed here.
Int32 Jcore_swpDeInit(void)
{
    for (UInt32 i = 0u; i < SwpProperty.numInstance; i++) {
        Jcore_SwpInstObj *instObj = &SwpInstObjects[i];
        instObj->instId = 0u;
        instObj->scCh = static_cast<JorvHal_VpdmaChannel>(0);
        instObj->curMode = JCORE_OPMODE_INVALID;
        if (NULL != instObj->handleObjs) {
            if (SwpHandleMemPool == instObj->handleObjs) {
                JORV_assert(TRUE == SwpHandleMemFlag);
                SwpHandleMemFlag = FALSE;
            }
            instObj->handleObjs = NULL;
            instObj->numHandle = 0u;
        }
    }
    // With this at zero and the semaphore gone, a second call finds nothing to release.
    SwpProperty.numInstance = 0u;
    if (NULL != SwpPoolSem) {
        Semaphore_delete(&SwpPoolSem);
        SwpPoolSem = NULL;
    }
    return JORV_SOK;
}

// Clears the pools and binds each instance to its scaler channel, scaler handle and handle
// objects. It must finish before any open, since open relies on numInstance and the pool
// semaphore.
Int32 Jcore_swpInit(UInt32 numInst, const Jcore_SwpInitParams *initPrms)
{
    JORV_assert(NULL != initPrms);
    JORV_assert(numInst <= JCORE_SWP_NUM_INST);
    // Zeroing marks the handles unused and the channel objects free. It also leaves numInstance at
    // zero, so a deinit after a failed semaphore creation has no instances to walk.
    JorvUtils_memset(SwpInstObjects, 0u, sizeof(SwpInstObjects));
    JorvUtils_memset(&SwpProperty, 0u, sizeof(SwpProperty));
    JorvUtils_memset(SwpHandleMemPool, 0u, sizeof(SwpHandleMemPool));
    JorvUtils_memset(SwpChannelMemPool, 0u, sizeof(SwpChannelMemPool));
    SwpHandleMemFlag = FALSE;
    // An initial count of 1 makes this a mutual-exclusion lock, free for the first taker.
    SwpPoolSem = Semaphore_create(1, NULL);
    if (NULL == SwpPoolSem) {
        JORV_ERRPRINT("Sem create failed!!\n");
        (void)Jcore_swpDeInit();
        return TRLX_EALLOC;
    }
    // Set before the loop so that a deinit from within it covers the instances already given their
    // handles.
    SwpProperty.numInstance = (numInst <= JCORE_SWP_NUM_INST) ? numInst : JCORE_SWP_NUM_INST;
    SwpProperty.name = JCORE_TYPE_SC_WB2;
    SwpProperty.type = JCORE_TYPE_OUTPUT;
    SwpProperty.internalContext = 0u;
    for (UInt32 i = 0u; i < SwpProperty.numInstance; i++) {
        Jcore_SwpInstObj *instObj = &SwpInstObjects[i];
        JORV_assert(initPrms[i].instId < JCORE_SWP_NUM_INST);
        JORV_assert(initPrms[i].maxHandle <= JCORE_SWP_MAX_HANDLES);
        instObj->instId = initPrms[i].instId;
        instObj->scCh = initPrms[i].scCh;
        instObj->scHandle = initPrms[i].scHandle;
        instObj->curMode = JCORE_OPMODE_INVALID;
        instObj->numVpdmaCh = 1u;
        {
            Tarnos_SemLock lock(SwpPoolSem);
            // There is one handle block and one flag for it, so the first instance takes the whole
            // block and a further one would fail the init with TRLX_EALLOC.
            if (FALSE == SwpHandleMemFlag) {
                SwpHandleMemFlag = TRUE;
                instObj->handleObjs = SwpHandleMemPool;
            } else {
                JORV_ERRPRINT("Handle Object memory alloc failed!!\n");
            }
        }
        if (NULL == instObj->handleObjs) {
            JORV_ERRPRINT("Handle allocation failed for %d!!\n", static_cast<int>(i));
            (void)Jcore_swpDeInit();
            return TRLX_EALLOC;
        }
        // numHandle bounds the search in open, so it is capped at the pool size to keep that
        // search inside the array.
        instObj->numHandle = (initPrms[i].maxHandle <= JCORE_SWP_MAX_HANDLES) ? initPrms[i].maxHandle
                                                                              : JCORE_SWP_MAX_HANDLES;
    }
    return JORV_SOK;
}
