/*
 * Graphics core: the operations of GrpxCoreOps and the init and de-init
 * entries. Objects, the region checks and the region store:
 * jcore_grpxPriv.cpp.
 *
 * A channel shows the regions of its last accepted setParams: one region
 * in the channel's own fields, or 2 to 12 in the multi-region record. A
 * created layout only fixes how many regions a multi-region setParams must
 * bring; the descriptor counts, the region store and the descriptor
 * operations follow the accepted parameters, so a layout change never
 * announces slots that programDesc would not write, or the other way round.
 *
 * Refusals change nothing: setParams checks the whole list on a staged copy
 * of the channel before it takes any of it, updateRtMem checks its list and
 * region record before it writes, and the per-frame updates check every
 * frame before the first address is patched.
 */
#include "core/src/jcore_grpxPriv.h"

#include "common/src/jorv_debug.h"

namespace {

/* setParams stages the channel here (under GrpxPoolSem, task context). */
Jcore_GrpxChObj GrpxStageChObj;

// The operations on an open handle start here. Jcore_grpxOpen sets the instance pointer when it
// takes the handle; it is asserted because mode, VPDMA channels and HAL handle are all read
// through it.
Jcore_GrpxHandleObj *toHandle(Jcore_Handle handle)
{
    JORV_assert(NULL != handle);
    Jcore_GrpxHandleObj *hObj = static_cast<Jcore_GrpxHandleObj *>(handle);
    JORV_assert(NULL != hObj->instObj);
    return hObj;
}

// The mode of the instance decides. CLUT, stencil and region descriptors all ask here, so one
// descriptor set does not mix priorities.
JorvHal_VpdmaDataDescPrio descPriority(const Jcore_GrpxInstObj *instObj)
{
    return ((UInt8)JCORE_OPMODE_DISPLAY == instObj->curMode) ? JORVHAL_VPDMA_DATADESCPRIO_1
                                                             : JORVHAL_VPDMA_DATADESCPRIO_7;
}

// Fills an unused slot with two dummy descriptors, the second 16 bytes behind the first. Leaving
// the slot alone would not do: it could still hold a real descriptor from earlier parameters, such
// as a stencil that has since been switched off.
void dummySlot(Ptr slot)
{
    JORV_assert(NULL != slot);
    JorvHal_vpdmaCreateDummyDesc(slot);
    JorvHal_vpdmaCreateDummyDesc(static_cast<UInt8 *>(slot) + 16u);
}

/* Slot d (0 stencil, 1 data) of region r in a descriptor set. */
Ptr regionSlot(const Jcore_DescMem *descMem, UInt32 r, UInt32 d)
{
    // Region 0 has fixed input slots, the others follow in multiWinDataDesc counted from region 1.
    // The data slot of region 3 is therefore entry JCORE_GRPX_DESC_PER_REGION * 2 + 1. r must lie
    // below the channel's region count, because no slots are announced beyond it.
    Ptr slot = (0u == r) ? descMem->inDataDesc[JCORE_GRPX_REG0_STEN_SLOT + d]
                         : descMem->multiWinDataDesc[JCORE_GRPX_DESC_PER_REGION * (r - 1u) + d];
    JORV_assert(NULL != slot);
    return slot;
}

/* The scaler words can be written for these parameters: no zero size, and
 * sizes and ratios within the attribute fields. */
Bool scAttrsOk(const Jorv_GrpxScParams *sc)
{
    // The order of the terms matters, as && stops at the first that fails: the divisions do not
    // meet a zero output size, and the 0xFFFF limits keep the shift within 32 bits (65535 << 11 is
    // 134215680). The ratio carries 11 fraction bits: 1920 to 960 gives 4096, which is 2.0, and
    // 960 to 1920 gives 1024, which is 0.5.
    const Bool ok = (0u != sc->inWidth) && (0u != sc->inHeight) && (0u != sc->outWidth) && (0u != sc->outHeight) &&
                    (sc->inWidth <= 0xFFFFu) && (sc->inHeight <= 0xFFFFu) && (sc->outWidth <= 0xFFFFu) &&
                    (sc->outHeight <= 0xFFFFu) &&
                    (((sc->inWidth << 11) / sc->outWidth) <= JORVHAL_GRPX_SC_RATIO_MAX) &&
                    (((sc->inHeight << 11) / sc->outHeight) <= JORVHAL_GRPX_SC_RATIO_MAX);
    if (!ok) {
        JORV_ERRPRINT("Update scaling coeff failed.\n");
    }
    return ok ? TRUE : FALSE;
}

// Describes the CLUT as one line of JCORE_GRPX_CLUT_BYTES and sets its address at once, while the
// regions get theirs frame by frame. Both callers pass an address that is not NULL; for a channel
// without a CLUT, Jcore_grpxProgramDesc writes a dummy slot instead.
void jcoreGrpxCreateClutDataDesc(const Jcore_GrpxHandleObj *hObj, Ptr slot, Ptr clutAddr)
{
    JORV_assert(NULL != slot);
    const Jcore_GrpxInstObj *instObj = hObj->instObj;
    JorvHal_VpdmaInDescParams p = {};
    p.channel = (JorvHal_VpdmaChannel)instObj->chClut;
    p.nextChannel = (JorvHal_VpdmaChannel)instObj->chClut;
    p.dataType = JORVHAL_VPDMA_CHANDT_CLUT;
    p.transWidth = (UInt16)JCORE_GRPX_CLUT_BYTES;
    p.transHeight = 1u;
    p.lineStride = (UInt16)JCORE_GRPX_CLUT_BYTES;
    p.lineSkip = JORVHAL_VPDMA_LS_1;
    p.notify = FALSE;
    /* The CLUT is fetched with the region descriptors' priority. */
    p.priority = descPriority(instObj);
    p.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
    p.is1DMem = FALSE;
    (void)JorvHal_vpdmaCreateInBoundDataDesc(slot, &p);
    JorvHal_vpdmaSetAddress(slot, 0u, clutAddr);
}

/* Region r's two slots from the channel's stored state. */
Int32 jcoreGrpxRtProgramDataDesc(const Jcore_GrpxHandleObj *hObj, Jcore_GrpxChObj *chObj,
                                 const Jcore_DescMem *descMem, UInt32 r)
{
    const Jcore_GrpxInstObj *instObj = hObj->instObj;
    // The mode mark selects the source of everything that differs per region: mInfo with index r,
    // or the channel's own fields, where r has to be 0. Reading the wrong side would describe
    // regions of earlier parameters.
    const Bool multi = (TRUE == chObj->state.isMultiWinMode) ? TRUE : FALSE;
    const Jorv_GrpxRegionParams &rp = multi ? chObj->mInfo.regParam[r] : chObj->regParam;
    const UInt32 *pitch = multi ? chObj->mInfo.regFmt[r].pitch : chObj->coreFmt.fmt.pitch;
    const UInt32 dataFormat = multi ? chObj->mInfo.regFmt[r].dataFormat : chObj->coreFmt.fmt.dataFormat;
    const JorvHal_VpdmaDataDescPrio prio = descPriority(instObj);

    Ptr stenSlot = regionSlot(descMem, r, 0u);
    if (TRUE == rp.stencilingEnable) {
        JorvHal_VpdmaInDescParams p = {};
        p.channel = (JorvHal_VpdmaChannel)instObj->chSten;
        p.nextChannel = (JorvHal_VpdmaChannel)instObj->chSten;
        p.dataType = JORVHAL_VPDMA_CHANDT_STENCIL;
        p.transWidth = (UInt16)rp.regionWidth;
        p.transHeight = (UInt16)rp.regionHeight;
        p.frameWidth = (UInt16)rp.regionWidth;
        p.frameHeight = (UInt16)rp.regionHeight;
        // Entry 2 of the pitch array holds the stencil pitch and entry 0 the data pitch;
        // Jcore_grpxGetParams reports them from the same places.
        p.lineStride = (UInt16)pitch[2];
        p.lineSkip = JORVHAL_VPDMA_LS_1;
        p.notify = FALSE;
        p.priority = prio;
        p.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
        p.is1DMem = FALSE;
        (void)JorvHal_vpdmaCreateInBoundDataDesc(stenSlot, &p);
    } else {
        dummySlot(stenSlot);
    }

    // The HAL call gets the structure first, and the assignments after it have the last word on
    // channel, data type, line skip, memory type and priority.
    JorvHal_VpdmaRegionDataDescParams d = {};
    (void)JorvHal_grpxSetRegionDescParams(instObj->grpxHandle, &rp, pitch[0], &d);
    const jorvDdrvDataFormatTable *entry = jcoreGrpxFindFormat(dataFormat);
    d.channel = (JorvHal_VpdmaChannel)instObj->chGrpx;
    d.nextChannel = (JorvHal_VpdmaChannel)instObj->chGrpx;
    // A format without a table entry gives the invalid data type instead of a read through NULL.
    d.dataType = (NULL != entry) ? (JorvHal_VpdmaChanDT)entry->vpmdaChanType : JORVHAL_VPDMA_CHANDT_INVALID;
    // Scan format, field merging and memory type come from the channel's format, so they are the
    // same for all regions. Interlaced fields merged in one buffer are read on every second line.
    d.lineSkip = ((TRLX_SF_INTERLACED == chObj->coreFmt.fmt.scanFormat) && (TRUE == chObj->coreFmt.fmt.fieldMerged[0]))
                     ? JORVHAL_VPDMA_LS_2
                     : JORVHAL_VPDMA_LS_1;
    d.memType = (JorvHal_VpdmaMemoryType)chObj->coreFmt.memType;
    d.priority = prio;
    d.notify = FALSE;
    (void)JorvHal_vpdmaCreateRegionDataDesc(regionSlot(descMem, r, 1u), &d);
    return 0;
}

/* The scaler attributes of a set from the given parameters. */
Int32 jcoreGrpxRtProgramOvlyMem(const Jcore_GrpxHandleObj *hObj, const Jorv_GrpxScParams *sc,
                                const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != descMem->coeffOvlyMem);
    // The sizes are tested before the HAL call, so refused parameters leave the overlay memory as
    // it was.
    if (!scAttrsOk(sc)) {
        return TRLX_EINVALID_PARAMS;
    }
    return JorvHal_grpxSetScParams(hObj->instObj->grpxHandle, sc, descMem->coeffOvlyMem);
}

/* The channel a per-frame update works on, or NULL (printed). */
Jcore_GrpxChObj *frameChannel(Jcore_GrpxHandleObj *hObj, const TRLX_Frame *frame)
{
    // In display mode the number in the frame is ignored and channel 0 is used. In any other mode
    // the frame names its channel, which must be below numCh.
    UInt32 chNum = 0u;
    if ((UInt8)JCORE_OPMODE_DISPLAY != hObj->instObj->curMode) {
        chNum = frame->channelNum;
        if (chNum >= hObj->numCh) {
            JORV_ERRPRINT("Invalid channel number!!\n");
            return NULL;
        }
    }
    Jcore_GrpxChObj *chObj = jcoreGrpxGetChannelObj(hObj, chNum);
    JORV_assert(NULL != chObj);
    return chObj;
}

// Adds the common closing message to a refused run-time update and returns the status unchanged,
// so it can stand in a return statement.
Int32 rtFail(Int32 status)
{
    JORV_ERRPRINT("Core update RT params failed.\n ");
    return status;
}

/* Channel chNum of the handle, for the operations that need its
 * parameters: a number not below numCh prints chMsg (TRLX_EOUT_OF_RANGE), a
 * channel without parameters prints paramsMsg (NULL: nothing) and gives
 * paramsStatus. */
Int32 paramsChannel(Jcore_GrpxHandleObj *hObj, UInt32 chNum, const Char *chMsg, const Char *paramsMsg,
                    Int32 paramsStatus, Jcore_GrpxChObj **chObj)
{
    // On this path the output pointer is not written, so callers must look at the status before
    // they use it.
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("%s", chMsg);
        return TRLX_EOUT_OF_RANGE;
    }
    *chObj = jcoreGrpxGetChannelObj(hObj, chNum);
    JORV_assert(NULL != *chObj);
    if (TRUE != (*chObj)->state.isParamsSet) {
        if (NULL != paramsMsg) {
            JORV_ERRPRINT("%s", paramsMsg);
        }
        return paramsStatus;
    }
    return TRLX_SOK;
}

const Char kChMsg[] = "Invalid channel number!!\n";
// Differs from kChMsg only in the blank before the line end.
const Char kChMsgBlank[] = "Invalid channel number!! \n";
const Char kDescMsg[] = "Set the parameters before setting the descriptors!!\n";

/* ----------------------------------------------------------- operations */

Int32 Jcore_grpxGetProperty(Jcore_Handle handle, Jcore_Property *property)
{
    (void)handle;
    JORV_assert(NULL != property);
    *property = GrpxProperty;
    return TRLX_SOK;
}

// Works in two locked steps: first a handle from the instance's pool, with open count and mode set
// along with it, then the channel objects from the pool that serves all handles. If the second
// step fails, objects and handle are given back. numCh and perChCfg are stored only when
// everything is held.
Jcore_Handle Jcore_grpxOpen(UInt32 instId, Jcore_OpMode mode, UInt32 numCh, UInt32 perChCfg)
{
    JORV_assert(instId < JCORE_GRPX_NUM_INST);
    JORV_assert((JCORE_OPMODE_DISPLAY == mode) || (JCORE_OPMODE_MEMORY == mode));
    // numCh drives the loop that fills chObjs, so a count outside the range has to end the open
    // here.
    JORV_assertOr(numCh >= 1u, return NULL);
    JORV_assertOr(numCh <= JCORE_GRPX_MAX_CHANNELS, return NULL);
    JORV_assert((JCORE_OPMODE_DISPLAY != mode) || (numCh <= JCORE_MAX_DISPLAY_CH));
    JORV_assert((JCORE_OPMODE_DISPLAY != mode) || (FALSE == perChCfg));
    // Without the semaphore neither pool can be locked, so the open stops before it touches one.
    if (NULL == GrpxPoolSem) {
        JORV_ERRPRINT("Channel allocation failed!!\n");
        return NULL;
    }

    Jcore_GrpxHandleObj *hObj = NULL;
    {
        Tarnos_SemLock lock(GrpxPoolSem);
        Jcore_GrpxInstObj *instObj = NULL;
        for (Jcore_GrpxInstObj &o : GrpxInstObjects) {
            if (o.instId == instId) {
                instObj = &o;
                break;
            }
        }
        if (NULL != instObj) {
            // An unopened instance takes either mode. One open in memory mode takes further memory
            // opens. Display mode is exclusive: a second open is refused even if it asks for
            // display again.
            const Bool modeOk = ((UInt8)JCORE_OPMODE_INVALID == instObj->curMode) ||
                                (((UInt8)JCORE_OPMODE_MEMORY == instObj->curMode) && (JCORE_OPMODE_MEMORY == mode));
            if (!modeOk) {
                JORV_ERRPRINT("Already opened mode and requested mode not matching!!\n");
            } else {
                hObj = static_cast<Jcore_GrpxHandleObj *>(
                    JorvUtils_alloc(&instObj->hObjsPoolParams, sizeof(Jcore_GrpxHandleObj)));
                // Count and mode change only when a handle was obtained, so an exhausted pool
                // leaves the instance as it was.
                if (NULL != hObj) {
                    hObj->instObj = instObj;
                    instObj->openCnt++;
                    instObj->curMode = (UInt8)mode;
                }
            }
        }
    }
    if (NULL == hObj) {
        JORV_ERRPRINT("Channel allocation failed!!\n");
        return NULL;
    }

    UInt32 ch = 0u;
    Int32 status = TRLX_SOK;
    {
        Tarnos_SemLock lock(GrpxPoolSem);
        for (ch = 0u; ch < numCh; ch++) {
            hObj->chObjs[ch] = static_cast<Jcore_GrpxChObj *>(JorvUtils_alloc(&GrpxChanPoolParams, sizeof(Jcore_GrpxChObj)));
            // ch stops at the failing index and so equals the number of objects obtained: a
            // failure at 2 makes the cleanup free channels 0 and 1.
            if (NULL == hObj->chObjs[ch]) {
                JORV_ERRPRINT("Channel Object memory alloc failed for context %d!!\n", (int)ch);
                status = TRLX_EALLOC;
                break;
            }
            jcoreGrpxSetDefaultCh(hObj->chObjs[ch], ch);
        }
    }
    if (TRLX_SOK != status) {
        (void)jcoreGrpxFreeChObj(hObj->chObjs, ch);
        JORV_ERRPRINT("Channel allocation failed!!\n");
        (void)jcoreGrpxFreeHandleObj(hObj);
        return NULL;
    }
    hObj->numCh = numCh;
    hObj->perChCfg = perChCfg;
    // A handle without per-channel configuration also gets its handleContext prepared, with the
    // defaults of channel 0.
    if (FALSE == perChCfg) {
        jcoreGrpxSetDefaultCh(&hObj->handleContext, 0u);
    }
    return hObj;
}

// The channels are released first, since their pointers lie in the handle. The handle must not be
// used after this call.
Int32 Jcore_grpxClose(Jcore_Handle handle)
{
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    /* Both run; the first failure is the answer. */
    Int32 status = jcoreGrpxFreeChObj(hObj->chObjs, hObj->numCh);
    const Int32 handleStatus = jcoreGrpxFreeHandleObj(hObj);
    if (TRLX_SOK == status) {
        status = handleStatus;
    }
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Grpx Free Memory Failed!!\n");
    }
    return status;
}

// The first checks do not stop at a fault, so one call prints all it finds among them. Only a
// format that passes them goes on to the line size check, whose own status is returned. The
// channel is written last, so a refused format leaves the previous one in force.
Int32 Jcore_grpxSetFormat(Jcore_Handle handle, UInt32 chNum, const Jcore_Format *coreFmt)
{
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != coreFmt);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!! \n");
        return TRLX_EOUT_OF_RANGE;
    }
    const TRLX_Format &f = coreFmt->fmt;
    Int32 status = TRLX_SOK;
    if (!jcoreGrpxIsFormatSupported(f.dataFormat)) {
        JORV_ERRPRINT("Data format (%d) not supported!!\n", (int)f.dataFormat);
        status = TRLX_EINVALID_PARAMS;
    }
    if (0u != (f.pitch[0] % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
        JORV_ERRPRINT("grpx data pitch(%d) is not on OCP word boundry.\n", (int)f.pitch[0]);
        status = TRLX_EINVALID_PARAMS;
    }
    const jorvDdrvDataFormatTable *entry = jcoreGrpxFindFormat(f.dataFormat);
    // Width times bits is computed in 64 bits and cannot wrap. For example, 720 pixels at 32 bits
    // need a pitch of 2880 bytes. Without a table entry there is no pixel size, and the test is
    // skipped.
    if ((NULL != entry) && ((UInt64)f.pitch[0] < ((UInt64)f.width * (UInt32)entry->bitsPerPixel) / 8u)) {
        JORV_ERRPRINT("Pitch (%d) less than Width (%d) in bytes!!\n", (int)f.pitch[0], (int)f.width);
        status = TRLX_EINVALID_PARAMS;
    }
    // Only this direction is refused; a progressive source with an interlaced output passes this
    // test.
    if ((TRLX_SF_INTERLACED == f.scanFormat) && (TRLX_SF_PROGRESSIVE == coreFmt->secScanFmt)) {
        JORV_ERRPRINT("Interlaced Source does not provide progressive Output!!\n");
        status = TRLX_EINVALID_PARAMS;
    }
    /* The frame attribute words hold at most 2047 pixels and lines. */
    if ((coreFmt->frameWidth > QELT_JORV_GRPX_FRAME_DISPLAY_ATTRIBUTE_FRAME_WIDTH_MAX) ||
        (coreFmt->frameHeight > QELT_JORV_GRPX_FRAME_DISPLAY_ATTRIBUTE_FRAME_HEIGHT_MAX)) {
        JORV_ERRPRINT("EBADARGS: frame %d x %d above the frame attributes\n", (int)coreFmt->frameWidth,
                      (int)coreFmt->frameHeight);
        status = TRLX_EINVALID_PARAMS;
    }
    if (TRLX_SOK == status) {
        status = JorvHal_vpdmaIsValidSize((JorvHal_VpdmaPath)hObj->instObj->ptGrpx, f.dataFormat,
                                          (JorvHal_VpdmaMemoryType)coreFmt->memType, f.width, f.height);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Size over VPMDA line size\n");
        }
    }
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Invalid Format!!\n");
        return status;
    }

    Jcore_GrpxChObj *chObj = jcoreGrpxGetChannelObj(hObj, chNum);
    JORV_assert(NULL != chObj);
    const Jcore_GrpxInstObj *instObj = hObj->instObj;
    JorvHal_GrpxVpdmaOvlyInfo ovly = {};
    (void)JorvHal_grpxGetOvlyInfo(instObj->grpxHandle, JORVHAL_GRPX_VPDMA_OVLY_ALL_ATTRS, &ovly);
    Jcore_DescInfo &di = chObj->descInfo;
    di.numInDataDesc = JCORE_GRPX_NUM_IN_DESC;
    /* The slots of the regions the channel shows now. */
    di.numMultiWinDataDesc = JCORE_GRPX_DESC_PER_REGION * (jcoreGrpxNumRegions(chObj) - 1u);
    di.numOutDataDesc = 0u;
    // Frame and scaler attributes are both written to coeffOvlyMem, so no room is asked for in the
    // shadow and non-shadow overlays.
    di.shadowOvlySize = 0u;
    di.nonShadowOvlySize = 0u;
    di.horzCoeffOvlySize = 2u * ovly.sizeOfOvly;
    di.vertCoeffOvlySize = 2u * ovly.sizeOfOvly;
    di.vertBilinearCoeffOvlySize = 0u;
    di.coeffConfigDest = (JorvHal_VpdmaConfigDest)instObj->configDest;
    // The order is CLUT, stencil, graphics, and numChannels must count exactly the entries filled
    // here.
    di.socChNum[0] = (JorvHal_VpdmaChannel)instObj->chClut;
    di.socChNum[1] = (JorvHal_VpdmaChannel)instObj->chSten;
    di.socChNum[2] = (JorvHal_VpdmaChannel)instObj->chGrpx;
    di.numChannels = 3u;
    chObj->coreFmt = *coreFmt;
    // Jcore_grpxSetParams refuses the channel until this mark is set. isParamsSet is left alone,
    // so a channel that already shows regions keeps them.
    chObj->state.isFormatSet = TRUE;
    return TRLX_SOK;
}

Int32 Jcore_grpxGetFormat(Jcore_Handle handle, UInt32 chNum, Jcore_Format *coreFmt)
{
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != coreFmt);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!! \n");
        return TRLX_EOUT_OF_RANGE;
    }
    *coreFmt = jcoreGrpxGetChannelObj(hObj, chNum)->coreFmt;
    return TRLX_SOK;
}

// Accepts 2 to 12 windows; a single region needs no layout. All checks come before the first
// store, so a refused layout leaves the earlier one valid. layoutId is not written, and the
// operations that take one ignore it, so a channel has just one layout at a time.
Int32 Jcore_grpxCreateLayout(Jcore_Handle handle, UInt32 chNum, const Jorv_MultiWinParams *multiWinPrms,
                             UInt32 *layoutId)
{
    (void)layoutId;
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != multiWinPrms);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!! \n");
        return TRLX_EOUT_OF_RANGE;
    }
    const UInt32 n = multiWinPrms->numWindows;
    if (n > JCORE_GRPX_MAX_REGIONS) {
        JORV_ERRPRINT("Number of Regions more than what could be supported (%d)!!.\n", (int)JCORE_GRPX_MAX_REGIONS);
        JORV_ERRPRINT("Number of regions more than what could be supported (%d)\n", (int)JCORE_GRPX_MAX_REGIONS);
        return TRLX_EOUT_OF_RANGE;
    }
    if (n < 2u) {
        JORV_ERRPRINT("Number of Regions in this ioctl should not be small than 2\n");
        return TRLX_EINVALID_PARAMS;
    }
    if (NULL == multiWinPrms->winFmt) {
        JORV_ERRPRINT("EBADARGS: layout of %d regions without windows\n", (int)n);
        return TRLX_EBADARGS;
    }
    Jcore_GrpxChObj *chObj = jcoreGrpxGetChannelObj(hObj, chNum);
    JORV_assert(NULL != chObj);
    /* Only the count and the windows' priorities are taken: positions,
     * sizes and formats come with the regions of setParams. */
    chObj->layoutRegions = n;
    // n has been limited above, which keeps k inside regFmt. The priorities go straight into the
    // channel's record, from where the next setParams copies them onto its stage.
    for (UInt32 k = 0u; k < n; k++) {
        chObj->mInfo.regFmt[k].priority = multiWinPrms->winFmt[k].priority;
    }
    return TRLX_SOK;
}

// Replaces the regions, the CLUT and, if the list brings it, the scaling in one step. It needs a
// set format and, for more than one region, a layout with the same count. No descriptor memory is
// written: Jcore_grpxProgramDesc and Jcore_grpxProgramReg carry the accepted state there.
Int32 Jcore_grpxSetParams(Jcore_Handle handle, UInt32 chNum, const void *prms)
{
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    const Jorv_GrpxParamsList *list = static_cast<const Jorv_GrpxParamsList *>(prms);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid Channel Number !!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    if (NULL == list) {
        JORV_ERRPRINT("EBADARGS: no parameter list\n");
        return TRLX_EBADARGS;
    }
    Jcore_GrpxChObj *chObj = jcoreGrpxGetChannelObj(hObj, chNum);
    JORV_assert(NULL != chObj);
    // A missing format is printed here but returned only after the count tests. A call with zero
    // regions on an unformatted channel therefore answers TRLX_EINVALID_PARAMS, not TRLX_EFAIL.
    const Bool formatSet = (TRUE == chObj->state.isFormatSet) ? TRUE : FALSE;
    if (!formatSet) {
        JORV_ERRPRINT("Set the format before setting the descriptors!!\n");
    }
    const UInt32 n = list->numRegions;
    if (0u == n) {
        JORV_ERRPRINT("number of regions in this ioctl can not be zero.\n");
        return TRLX_EINVALID_PARAMS;
    }
    // With a layout of 3 the list may bring 3 regions or 1, and 2 are refused. A single region
    // also passes on a channel that has no layout.
    if ((1u != n) && (n != chObj->layoutRegions)) {
        JORV_ERRPRINT(" Region number %d in the params not match                                 number %d in "
                      "MultRegion info.\n",
                      (int)n, (int)chObj->layoutRegions);
        return TRLX_EINVALID_PARAMS;
    }
    if (!formatSet) {
        return TRLX_EFAIL;
    }
    if (NULL == list->gParams) {
        JORV_ERRPRINT("EBADARGS: %d regions without region records\n", (int)n);
        return TRLX_EBADARGS;
    }
    if (!jcoreGrpxIsAligned(list->clutPtr)) {
        JORV_ERRPRINT("EBADARGS: CLUT 0x%08x not on a 16-byte boundary\n", (unsigned)Jorv_ptrToAddr(list->clutPtr));
        return TRLX_EINVALID_PARAMS;
    }

    /* Every region is checked and stored on the staged copy; the channel
     * takes the copy only when the whole list passed. */
    Tarnos_SemLock lock(GrpxPoolSem);
    // One stage object serves the channels of all handles, so the lock must be held from this copy
    // until the channel has taken the result. The returns inside the loop release it by leaving
    // the scope.
    Jcore_GrpxChObj &stage = GrpxStageChObj;
    stage = *chObj;
    // The CLUT pointer is taken even when it is NULL, and programDesc then writes a dummy slot.
    // Scaling is treated differently: without a record in the list the copy keeps what the channel
    // had.
    stage.clutData = list->clutPtr;
    if (NULL != list->scParams) {
        stage.scParams = *list->scParams;
    }
    /* A region is tested when it changed, when the region above it changed
     * (its test reads that region's end line), when it is shown with other
     * scaling, and always on a channel without parameters (the defaults were
     * never tested): an update must refuse what a fresh channel refuses. */
    Bool aboveChanged = FALSE;
    for (UInt32 r = 0u; r < n; r++) {
        const Jorv_GrpxRtParams *g = &list->gParams[r];
        // Here each stencilled region has to bring its own buffer, even if the channel already
        // holds one. Jcore_grpxUpdateRtMem is more lenient and falls back on the stored buffer.
        if ((TRUE == g->regParams.stencilingEnable) && (NULL == g->stenPtr)) {
            JORV_ERRPRINT("stenciling enable without valid point!!\n");
            return TRLX_EBADARGS;
        }
        if ((TRUE == g->regParams.scEnable) && (NULL == list->scParams)) {
            JORV_ERRPRINT("Scaling enable without Coefficient!!\n");
            return TRLX_EBADARGS;
        }
        // Each step runs only if the one before it passed: the region index, then pitch and data
        // format, and last the call that stores the region on the stage.
        Int32 status = jcoreGrpxCheckRegionIndex(g, n);
        if (TRLX_SOK == status) {
            status = jcoreGrpxCheckPitchDataFormat(hObj, &stage, g);
        }
        if (TRLX_SOK == status) {
            // A region's own scaling goes before the list's. The comparison is made with the
            // accepted channel, because the stage already carries the list's values. It works byte
            // by byte, so a different coefficient pointer counts as a change too.
            const Jorv_GrpxScParams *sc = (NULL != g->scParams) ? g->scParams : &stage.scParams;
            const Bool scChanged = (0 != JorvUtils_memcmp(sc, &chObj->scParams, sizeof(*sc))) ? TRUE : FALSE;
            // At this point aboveChanged still speaks of the previous region; the call below
            // updates it for the next one. It starts as FALSE, since region 0 has none above it.
            const Bool retest =
                ((TRUE == aboveChanged) || (TRUE == scChanged) || (TRUE != chObj->state.isParamsSet)) ? TRUE : FALSE;
            status = jcoreGrpxSetParams(hObj, &stage, g, n, retest, &aboveChanged);
        }
        if (TRLX_SOK != status) {
            return status;
        }
    }
    // With a single region the old count stays in mInfo; the mode mark set below tells that the
    // record is not in use.
    stage.mInfo.numRegions = (n > 1u) ? n : stage.mInfo.numRegions;
    stage.descInfo.numInDataDesc = JCORE_GRPX_NUM_IN_DESC;
    // One region gives 0, as region 0 lives in the fixed input slots; 3 regions give 2 *
    // JCORE_GRPX_DESC_PER_REGION.
    stage.descInfo.numMultiWinDataDesc = JCORE_GRPX_DESC_PER_REGION * (n - 1u);
    // The marks are set on the stage, so they reach the channel in the same assignment as the
    // regions and counts they describe.
    stage.state.isParamsSet = TRUE;
    stage.state.isMultiWinMode = (n > 1u) ? TRUE : FALSE;
    *chObj = stage;
    return TRLX_SOK;
}

// Reads the shown regions back from the place setParams stored them in. gParams must have room for
// as many records as the channel shows, up to 12. The count in the list is output only: its value
// on entry is ignored.
Int32 Jcore_grpxGetParams(Jcore_Handle handle, UInt32 chNum, void *prms)
{
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    Jorv_GrpxParamsList *list = static_cast<Jorv_GrpxParamsList *>(prms);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid Channel Number !!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const Jcore_GrpxChObj *chObj = jcoreGrpxGetChannelObj(hObj, chNum);
    JORV_assert(NULL != chObj);
    if (TRUE != chObj->state.isParamsSet) {
        JORV_ERRPRINT("Set the parameters first!!\n");
        return TRLX_EFAIL;
    }
    /* The list and both records it names are filled: none may be missing. */
    if ((NULL == list) || (NULL == list->gParams) || (NULL == list->scParams)) {
        JORV_ERRPRINT("EBADARGS: parameter list without room for the regions or the scaler\n");
        return TRLX_EBADARGS;
    }
    const Bool multi = (TRUE == chObj->state.isMultiWinMode) ? TRUE : FALSE;
    const UInt32 n = jcoreGrpxNumRegions(chObj);
    list->numRegions = n;
    for (UInt32 r = 0u; r < n; r++) {
        Jorv_GrpxRtParams &g = list->gParams[r];
        g.regId = r;
        g.format = multi ? chObj->mInfo.regFmt[r].dataFormat : chObj->coreFmt.fmt.dataFormat;
        g.pitch[0] = multi ? chObj->mInfo.regFmt[r].pitch[0] : chObj->coreFmt.fmt.pitch[0];
        g.stenPtr = multi ? chObj->mInfo.stenData[r] : chObj->stenData;
        g.stenPitch = multi ? chObj->mInfo.regFmt[r].pitch[2] : chObj->coreFmt.fmt.pitch[2];
        g.regParams = multi ? chObj->mInfo.regParam[r] : chObj->regParam;
        // Scaling is reported once for the whole channel, in the list's own record.
        g.scParams = NULL;
    }
    list->clutPtr = chObj->clutData;
    // The structure copy would replace the caller's coefficient pointer with the channel's, so the
    // caller's is saved and put back.
    Jorv_GrpxScCoeff *const keep = list->scParams->scCoeff;
    *list->scParams = chObj->scParams;
    list->scParams->scCoeff = keep;
    return TRLX_SOK;
}

Int32 Jcore_grpxGetDescInfo(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, Jcore_DescInfo *descInfo)
{
    (void)layoutId;
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descInfo);
    Jcore_GrpxChObj *chObj = NULL;
    // Parameters are required because the number of region slots follows from them. A channel
    // without any is refused with TRLX_EFAIL and no message.
    const Int32 status = paramsChannel(hObj, chNum, kChMsgBlank, NULL, TRLX_EFAIL, &chObj);
    if (TRLX_SOK != status) {
        return status;
    }
    *descInfo = chObj->descInfo;
    return TRLX_SOK;
}

Int32 Jcore_grpxSetFsEvent(Jcore_Handle handle, UInt32 chNum, JorvHal_VpdmaFSEvent fsEvent,
                           const Jcore_DescMem *descMem)
{
    (void)descMem;
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    Jcore_GrpxChObj *chObj = NULL;
    const Int32 status = paramsChannel(hObj, chNum, kChMsg, "Set the Params before setting the frame start event!!\n",
                                       TRLX_EFAIL, &chObj);
    if (TRLX_SOK != status) {
        return status;
    }
    const Jcore_GrpxInstObj *instObj = hObj->instObj;
    // The stencil channel starts when it becomes active, whatever event the caller chose; that
    // event applies to the graphics channel. The CLUT channel gets none here.
    JorvHal_vpdmaSetFrameStartEvent((JorvHal_VpdmaChannel)instObj->chSten, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE,
                                    JORVHAL_VPDMA_LM_0, NULL, 0u);
    JorvHal_vpdmaSetFrameStartEvent((JorvHal_VpdmaChannel)instObj->chGrpx, fsEvent, JORVHAL_VPDMA_LM_0, NULL, 0u);
    return TRLX_SOK;
}

// Writes the whole set from the accepted parameters: the CLUT slot, then the stencil and data slot
// of each shown region. The regions' buffer addresses are not passed on here, so updateDesc or
// updateMultiDesc must follow before the set can fetch a picture.
Int32 Jcore_grpxProgramDesc(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, const Jcore_DescMem *descMem)
{
    (void)layoutId;
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    Jcore_GrpxChObj *chObj = NULL;
    const Int32 status = paramsChannel(hObj, chNum, kChMsg, kDescMsg, TRLX_EFAIL, &chObj);
    if (TRLX_SOK != status) {
        return status;
    }
    Ptr clutSlot = descMem->inDataDesc[JCORE_GRPX_CLUT_SLOT];
    if (NULL != chObj->clutData) {
        jcoreGrpxCreateClutDataDesc(hObj, clutSlot, chObj->clutData);
    } else {
        dummySlot(clutSlot);
    }
    const UInt32 n = jcoreGrpxNumRegions(chObj);
    for (UInt32 r = 0u; r < n; r++) {
        (void)jcoreGrpxRtProgramDataDesc(hObj, chObj, descMem, r);
    }
    return TRLX_SOK;
}

// Writes frame attributes and then scaler attributes into the same overlay memory. A failure in
// the first step returns at once and leaves the scaler words untouched.
Int32 Jcore_grpxProgramReg(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem)
{
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    Jcore_GrpxChObj *chObj = NULL;
    Int32 status = paramsChannel(hObj, chNum, kChMsgBlank, kDescMsg, TRLX_EFAIL, &chObj);
    if (TRLX_SOK != status) {
        return status;
    }
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Frame attribute get failed.!!\n");
        return TRLX_EFAIL;
    }
    JORV_assert(NULL != descMem->coeffOvlyMem);
    // The last value is 1 for any scan format other than progressive.
    const JorvHal_GrpxFrmDispAttr frm = {chObj->coreFmt.frameHeight, chObj->coreFmt.frameWidth,
                                         (TRLX_SF_PROGRESSIVE != chObj->coreFmt.fmt.scanFormat) ? 1u : 0u};
    status = JorvHal_grpxSetFrameAttr(hObj->instObj->grpxHandle, &frm, descMem->coeffOvlyMem);
    if (TRLX_SOK != status) {
        return status;
    }
    return jcoreGrpxRtProgramOvlyMem(hObj, &chObj->scParams, descMem);
}

// Serves channels that show one region, and patches a frame's address into the slots of region 0.
// In multi-region mode it refuses, as it would leave the other regions on their old buffers. State
// and alignment are checked before the first address is written.
Int32 Jcore_grpxUpdateDesc(Jcore_Handle handle, const Jcore_DescMem *descMem, const TRLX_Frame *frame, UInt32 fid)
{
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    JORV_assertOr(NULL != descMem, return TRLX_EBADARGS);
    JORV_assertOr(NULL != frame, return TRLX_EBADARGS);
    JORV_assert(fid <= 1u);
    Jcore_GrpxChObj *chObj = frameChannel(hObj, frame);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    Int32 status = TRLX_SOK;
    if (TRUE != chObj->state.isParamsSet) {
        JORV_ERRPRINT(" Set the parameters before updating!\n");
        status = TRLX_EINVALID_PARAMS;
    }
    // Runs even if the parameters are missing, so both messages can appear in one call.
    if (TRUE == chObj->state.isMultiWinMode) {
        JORV_ERRPRINT("Update non-region based desc fn in region-based mode!!\n");
        status = TRLX_EINVALID_PARAMS;
    }
    if (TRLX_SOK != status) {
        return status;
    }
    const UInt32 f = fid & 1u;
    Ptr addr = frame->addr[f][0];
    if (!jcoreGrpxIsAligned(addr)) {
        JORV_ERRPRINT("EBADARGS: frame buffer 0x%08x not on a 16-byte boundary\n", (unsigned)Jorv_ptrToAddr(addr));
        return TRLX_EINVALID_PARAMS;
    }
    // The stencil buffer comes from the region parameters, not from the frame, and is set again
    // for the field in use. With stencilling off, programDesc has filled the slot with dummies,
    // which must not receive an address.
    if (TRUE == chObj->regParam.stencilingEnable) {
        JorvHal_vpdmaSetAddress(descMem->inDataDesc[JCORE_GRPX_REG0_STEN_SLOT], f, chObj->stenData);
    }
    JorvHal_vpdmaSetAddress(descMem->inDataDesc[JCORE_GRPX_REG0_DATA_SLOT], f, addr);
    return TRLX_SOK;
}

// Feeds one frame of the list to each shown region, beginning at startIdx. frmConsumed is added
// to, not set: the caller gives it a start value and can go through one list with several calls. A
// refusal leaves it unchanged.
Int32 Jcore_grpxUpdateMultiDesc(Jcore_Handle handle, UInt32 layoutId, const Jcore_DescMem *descMem,
                                const TRLX_FrameList *frameList, UInt32 fid, UInt32 startIdx, UInt32 *frmConsumed)
{
    (void)layoutId;
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    JORV_assertOr(NULL != descMem, return TRLX_EBADARGS);
    JORV_assertOr(NULL != frameList, return TRLX_EBADARGS);
    JORV_assertOr(NULL != frmConsumed, return TRLX_EBADARGS);
    JORV_assert(fid <= 1u);
    /* The list's own bound first: startIdx indexes its frames. */
    const UInt32 numFrames = (frameList->numFrames < TRLX_MAX_TRLV_FRAME_PTR) ? frameList->numFrames
                                                                              : TRLX_MAX_TRLV_FRAME_PTR;
    if (startIdx >= numFrames) {
        JORV_ERRPRINT("Num frames not sufficient for required multi window mode!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    // This frame chooses the channel for the whole range; the channel numbers of the frames after
    // it are not looked at.
    const TRLX_Frame *first = frameList->frames[startIdx];
    if (NULL == first) {
        JORV_ERRPRINT("Null Pointer!!\n");
        return TRLX_EBADARGS;
    }
    Jcore_GrpxChObj *chObj = frameChannel(hObj, first);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    if (TRUE != chObj->state.isParamsSet) {
        JORV_ERRPRINT(" Set the parameters before updating!\n");
        return TRLX_EINVALID_PARAMS;
    }
    Int32 status = TRLX_SOK;
    // The wrong mode is not returned yet: a list that is too short as well answers
    // TRLX_EOUT_OF_RANGE.
    if (TRUE != chObj->state.isMultiWinMode) {
        JORV_ERRPRINT("Update region-based desc fn called in non-region based mode!!\n");
        status = TRLX_EINVALID_PARAMS;
    }
    const UInt32 n = jcoreGrpxNumRegions(chObj);
    // The sum is made in 64 bits so that it cannot wrap. With startIdx 2 and 3 regions, frames 2,
    // 3 and 4 are needed: a list of 5 passes, a list of 4 does not.
    if ((UInt64)startIdx + n > numFrames) {
        JORV_ERRPRINT("Num frames not sufficient for required multi window mode!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    if (TRLX_SOK != status) {
        return status;
    }
    const UInt32 f = fid & 1u;
    /* Every frame of the range before the first patch. */
    for (UInt32 k = 0u; k < n; k++) {
        const TRLX_Frame *frame = frameList->frames[startIdx + k];
        if (NULL == frame) {
            JORV_ERRPRINT("Null Pointer!!\n");
            return TRLX_EBADARGS;
        }
        if (!jcoreGrpxIsAligned(frame->addr[f][0])) {
            JORV_ERRPRINT("EBADARGS: frame buffer 0x%08x not on a 16-byte boundary\n",
                          (unsigned)Jorv_ptrToAddr(frame->addr[f][0]));
            return TRLX_EINVALID_PARAMS;
        }
    }
    /* Frame startIdx + k feeds region k. */
    for (UInt32 k = 0u; k < n; k++) {
        const TRLX_Frame *frame = frameList->frames[startIdx + k];
        if (TRUE == chObj->mInfo.regParam[k].stencilingEnable) {
            JorvHal_vpdmaSetAddress(regionSlot(descMem, k, 0u), f, chObj->mInfo.stenData[k]);
        }
        JorvHal_vpdmaSetAddress(regionSlot(descMem, k, 1u), f, frame->addr[f][0]);
        (*frmConsumed)++;
    }
    return TRLX_SOK;
}

// Applies a run-time record in a fixed order: check everything, store the region, then write the
// scaler words, the CLUT and the region descriptors. A refusal returns before any descriptor
// memory is written. With rtPrms NULL nothing stored changes, and the descriptors of regIdx are
// only rebuilt from the channel's state.
Int32 Jcore_grpxUpdateRtMem(Jcore_Handle handle, const Jcore_DescMem *descMem, UInt32 chNum, const void *rtPrms,
                            UInt32 regIdx)
{
    Jcore_GrpxHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    Jcore_GrpxChObj *chObj = NULL;
    const Int32 chStatus =
        paramsChannel(hObj, chNum, kChMsg, " Set the parameters before updating!\n", TRLX_EINVALID_PARAMS, &chObj);
    if (TRLX_SOK != chStatus) {
        return rtFail(chStatus);
    }
    const UInt32 n = jcoreGrpxNumRegions(chObj);
    if (regIdx >= n) {
        JORV_ERRPRINT("region ID %d is out of range %d\n", (int)regIdx, (int)n);
        return rtFail(TRLX_EOUT_OF_RANGE);
    }
    const Jcore_GrpxRtParams *rt = static_cast<const Jcore_GrpxRtParams *>(rtPrms);
    if (NULL == rt) {
        return jcoreGrpxRtProgramDataDesc(hObj, chObj, descMem, regIdx);
    }
    const Jorv_GrpxRtList *rtList = rt->rtList;
    const Jorv_GrpxRtParams *g = rt->rtParams;
    const Jorv_GrpxScParams *listSc = (NULL != rtList) ? rtList->scParams : NULL;

    /* Everything is checked before the first change. */
    if ((NULL != rtList) && !jcoreGrpxIsAligned(rtList->clutPtr)) {
        JORV_ERRPRINT("EBADARGS: CLUT 0x%08x not on a 16-byte boundary\n", (unsigned)Jorv_ptrToAddr(rtList->clutPtr));
        return rtFail(TRLX_EINVALID_PARAMS);
    }
    // Serves twice: as the measure for a scaling change, and to put the old scaling back if the
    // region update refuses.
    const Jorv_GrpxScParams saved = chObj->scParams;
    /* The scaler words follow the channel's parameters after the region
     * update: a region's own scaling wins over the list's. */
    const Jorv_GrpxScParams *attrSc = listSc;
    if ((NULL != g) && (NULL != g->scParams)) {
        attrSc = g->scParams;
    }
    if ((NULL != listSc) && !scAttrsOk(attrSc)) {
        return rtFail(TRLX_EINVALID_PARAMS);
    }
    /* The scaling the regions are shown with after this call. */
    const Jorv_GrpxScParams *shownSc = (NULL != attrSc) ? attrSc : &chObj->scParams;
    const Bool scChanged = (0 != JorvUtils_memcmp(shownSc, &saved, sizeof(saved))) ? TRUE : FALSE;
    Int32 status = TRLX_SOK;
    if (NULL != g) {
        const Bool multi = (TRUE == chObj->state.isMultiWinMode) ? TRUE : FALSE;
        // The index must pass before the stencil test, which uses regId to index stenData. A
        // stencilled region may come without a buffer if the channel already holds one for it.
        status = jcoreGrpxCheckRegionIndex(g, n);
        if ((TRLX_SOK == status) && (TRUE == g->regParams.stencilingEnable) && (NULL == g->stenPtr) &&
            (NULL == (multi ? chObj->mInfo.stenData[g->regId] : chObj->stenData))) {
            JORV_ERRPRINT("stenciling enable without valid point!!\n");
            status = TRLX_EBADARGS;
        }
        if (TRLX_SOK == status) {
            status = jcoreGrpxCheckPitchDataFormat(hObj, chObj, g);
        }
    }
    /* The stored regions that meet the change are tested before anything
     * is stored: the region below a changed one, every one with new scaling. */
    if (TRLX_SOK == status) {
        // The region record may be NULL here: new list scaling on its own still has to suit the
        // regions already stored.
        status = jcoreGrpxTestOtherRegions(hObj, chObj, g, shownSc, scChanged);
    }
    if ((TRLX_SOK == status) && (NULL != g)) {
        /* The region is tested with the list's scaling; the region update
         * stores nothing when its test fails. */
        if (NULL != listSc) {
            chObj->scParams = *listSc;
        }
        Bool changed = FALSE;
        // The changed flag is not used afterwards, because the regions it could matter for were
        // tested by the call above.
        status = jcoreGrpxSetParams(hObj, chObj, g, n, scChanged, &changed);
        if (TRLX_SOK != status) {
            chObj->scParams = saved;
        }
    }
    if (TRLX_SOK != status) {
        return rtFail(status);
    }
    // attrSc passed scAttrsOk before anything was stored, so the size test inside this call cannot
    // refuse it now.
    if (NULL != listSc) {
        (void)jcoreGrpxRtProgramOvlyMem(hObj, attrSc, descMem);
    }
    // NULL keeps the CLUT in use, unlike in setParams, where it removes it. The new pointer is
    // stored as well, so that a later programDesc describes the same table.
    if ((NULL != rtList) && (NULL != rtList->clutPtr)) {
        jcoreGrpxCreateClutDataDesc(hObj, descMem->inDataDesc[JCORE_GRPX_CLUT_SLOT], rtList->clutPtr);
        chObj->clutData = rtList->clutPtr;
    }
    /* The region the record changed may be another than regIdx: its
     * descriptor must describe what it now fetches. */
    if ((NULL != g) && (g->regId != regIdx)) {
        (void)jcoreGrpxRtProgramDataDesc(hObj, chObj, descMem, g->regId);
    }
    return jcoreGrpxRtProgramDataDesc(hObj, chObj, descMem, regIdx);
}

} // namespace

// The entries are positional and must stay in the member order of Jcore_Ops. updateDesc serves
// channels with one region and updateMultiDesc those with several; each refuses the other's mode.
const Jcore_Ops GrpxCoreOps = {
    Jcore_grpxGetProperty,
    Jcore_grpxOpen,
    Jcore_grpxClose,
    Jcore_grpxSetFormat,
    Jcore_grpxGetFormat,
    NULL,                       /* setMultiWinCfg */
    Jcore_grpxCreateLayout,
    NULL,                       /* deleteLayout */
    Jcore_grpxGetDescInfo,
    Jcore_grpxSetFsEvent,
    Jcore_grpxSetParams,
    Jcore_grpxGetParams,
    NULL,                       /* control */
    Jcore_grpxProgramDesc,
    Jcore_grpxProgramReg,
    Jcore_grpxUpdateDesc,
    Jcore_grpxUpdateMultiDesc,
    NULL,                       /* getDeiCtxInfo */
    NULL,                       /* updateContext */
    Jcore_grpxUpdateRtMem,
    NULL,                       /* programScCoeff */
    NULL,                       /* updateMode */
    NULL,                       /* getScFactorConfig */
};

// A failed init cleans up through the private de-init and returns its own status, not that of the
// cleanup. The property is filled in only after success.
Int32 Jcore_grpxInit(UInt32 numInst, const Jcore_GrpxInitParams *initParams)
{
    const Int32 status = jcoreGrpxPrivInit(numInst, initParams);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("GRPX Core Init Failed!!\n");
        (void)jcoreGrpxPrivDeinit();
        return status;
    }
    GrpxProperty.numInstance = JCORE_GRPX_NUM_INST;
    GrpxProperty.name = JCORE_TYPE_GRPX;
    GrpxProperty.type = JCORE_TYPE_INPUT;
    GrpxProperty.internalContext = FALSE;
    return TRLX_SOK;
}

Int32 Jcore_grpxDeInit(void)
{
    return jcoreGrpxPrivDeinit();
}
