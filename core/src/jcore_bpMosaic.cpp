/*
 * Bypass core: mosaic layouts of a channel. A layout splits the host's
 * windows into rectangles the VPDMA fetches in raster order, each on the
 * path's channel or on one of the free channels the instance holds for all
 * its layouts (as many as the most demanding layout needs).
 *
 * A layout is refused at creation when a set could not carry it (the video
 * display driver's bounds), when a window pitch is off the 16-byte grid, or
 * when a split window starts off that grid; updateMultiDesc checks the whole
 * frame list before it writes anything.
 */
#include "core/src/jcore_bpPriv.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"

// Upper bound on the rows of a layout. Creation refuses more rows with TRLX_EOUT_OF_RANGE, and
// jcoreBpProgramMosaicDesc sizes its stack array of channels to abort with the same value, so the
// two uses have to change together.
#define JCORE_BP_MAX_MOSAIC_ROW  (8u)

namespace {

// The three listed byte orders map to their own VPDMA data type; the default branch expects YUYV,
// so a new format needs a case of its own here or it ends up in the assert.
JorvHal_VpdmaChanDT mosaicDataType(UInt32 dataFormat)
{
    switch (dataFormat) {
    case TRLX_DF_YUV422I_YVYU:
        return JORVHAL_VPDMA_CHANDT_YCb422;
    case TRLX_DF_YUV422I_UYVY:
        return JORVHAL_VPDMA_CHANDT_CY422;
    case TRLX_DF_YUV422I_VYUY:
        return JORVHAL_VPDMA_CHANDT_CbY422;
    default:
        JORV_assert(TRLX_DF_YUV422I_YUYV == dataFormat);
        return JORVHAL_VPDMA_CHANDT_YC422;
    }
}

// The cast checks nothing about the object, so the handle has to be one that belongs to this core.
Jcore_BpHandleObj *toHandle(Jcore_Handle handle)
{
    JORV_assert(NULL != handle);
    return static_cast<Jcore_BpHandleObj *>(handle);
}

// Finds the descriptor of split window i. The first F windows use the inbound array and the rest
// continue at index 0 of the multi-window array: with F = 3, window 2 is inDataDesc[2] and window
// 4 is multiWinDataDesc[1]. Programming and address update both go through here, so they agree on
// the slot.
Ptr windowSlot(const Jcore_BpMosaicInfo *mInfo, const Jcore_DescMem *descMem, UInt32 i)
{
    const UInt32 F = static_cast<UInt32>(mInfo->mulWinPrms.numWindowsFirstRow);
    Ptr slot = (i < F) ? descMem->inDataDesc[i] : descMem->multiWinDataDesc[i - F];
    JORV_assert(NULL != slot);
    return slot;
}

// Serves both deletion and the failure path of creation. IDs count from 1, so layout 1 is slot 0.
// An empty slot returns JORV_SOK, which makes deleting the same layout twice harmless.
Int32 jcoreBpFreeMosaicObj(Jcore_BpInstObj *instObj, Jcore_BpChObj *chObj, UInt32 layoutId)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(0u != layoutId);
    if (layoutId > JCORE_BP_MAX_LAYOUTS) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    Jcore_BpMosaicInfo *mInfo = chObj->mInfo[layoutId - 1u];
    if (NULL == mInfo) {
        return JORV_SOK;
    }
    Int32 retVal = JORV_SOK;
    // A layout that failed during creation still has zero here, so the free channels of the
    // instance are left alone for it.
    if (0u != mInfo->numFreeCh) {
        retVal = jcoreBpFreeFreeCh(instObj, mInfo);
        mInfo->numFreeCh = 0u;
    }
    // The object goes back to the pool and the slot is emptied even if releasing the channels
    // failed, so the ID can be used again. The channel error takes precedence over a pool error in
    // the return value.
    const Int32 status = JorvUtils_free(&JcoreBpPoolObjs.mInfoPoolPrm, mInfo);
    chObj->mInfo[layoutId - 1u] = NULL;
    if (JORV_SOK != retVal) {
        return retVal;
    }
    return (JORV_SOK != status) ? TRLX_EFAIL : JORV_SOK;
}

// Claims a pool object and a slot, then runs the checks as a chain in which each step is skipped
// once retVal holds an error. The counts and the descriptor info are stored only after the last
// check, and any failure after the slot is claimed leaves through one cleanup block.
Int32 jcoreBpCreateLayout(Jcore_BpInstObj *instObj, Jcore_BpChObj *chObj, const Jorv_MultiWinParams *multiWinPrms,
                          UInt32 *layoutId)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != multiWinPrms);
    JORV_assert(NULL != layoutId);
    Jcore_BpMosaicInfo *mInfo = static_cast<Jcore_BpMosaicInfo *>(
        JorvUtils_alloc(&JcoreBpPoolObjs.mInfoPoolPrm, sizeof(Jcore_BpMosaicInfo)));
    UInt32 id = 0u;
    if (NULL != mInfo) {
        // Clearing matters beyond tidiness: the cleanup on failure reads numFreeCh and must find
        // zero until the layout is complete.
        JorvUtils_memset(mInfo, 0u, sizeof(*mInfo));
        for (UInt32 w = 0u; w < JCORE_BP_MAX_MOSAIC_WINDOW; w++) {
            mInfo->appMulWinFmt[w].dataFormat = TRLX_DF_YUV422I_YUYV;
            mInfo->appMulWinFmt[w].bpp = TRLX_BPP_BITS16;
        }
        // The lowest empty slot wins, so the ID of a deleted layout is handed out again by a later
        // creation.
        for (UInt32 l = 0u; l < JCORE_BP_MAX_LAYOUTS; l++) {
            if (NULL == chObj->mInfo[l]) {
                chObj->mInfo[l] = mInfo;
                id = l + JCORE_START_VALID_LAYOUT_ID;
                break;
            }
        }
        // With every slot taken the object is returned at once, and the caller sees the same
        // TRLX_EALLOC as for an exhausted pool.
        if (0u == id) {
            (void)JorvUtils_free(&JcoreBpPoolObjs.mInfoPoolPrm, mInfo);
            mInfo = NULL;
        }
    }
    if (NULL == mInfo) {
        *layoutId = 0xFFFFFFFFu;
        JORV_ERRPRINT("Mosaic object memory alloc failed!!\n");
        return TRLX_EALLOC;
    }
    *layoutId = id;
    /* From here on a failure gives the layout back; it holds no free channel yet. */
    Int32 retVal = JORV_SOK;
    const UInt32 numWindows = multiWinPrms->numWindows;
    JORV_assert(numWindows <= JCORE_BP_MAX_MOSAIC_WINDOW);
    mInfo->appMulWinPrms.channelNum = multiWinPrms->channelNum;
    mInfo->appMulWinPrms.numWindows = numWindows;
    // The window formats are kept in the layout itself, so the HAL is given this copy and not the
    // caller's array.
    mInfo->appMulWinPrms.winFmt = mInfo->appMulWinFmt;
    if (0u != numWindows) {
        JORV_assert(NULL != multiWinPrms->winFmt);
        JorvUtils_memcpy(mInfo->appMulWinFmt, multiWinPrms->winFmt, numWindows * sizeof(Jorv_WinFormat));
    }
    // The pitch is later used as line stride and as the step to a window's first line, so it has
    // to keep the alignment. On a 16-byte grid 1440 passes (90 * 16) and 1448 does not. The loop
    // ends at the first bad window.
    for (UInt32 w = 0u; (w < numWindows) && (JORV_SOK == retVal); w++) {
        if (0u != (mInfo->appMulWinFmt[w].pitch[0] % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
            JORV_ERRPRINT("Pitch (%d) of window %d not a multiple of %d bytes!!\n",
                          static_cast<int>(mInfo->appMulWinFmt[w].pitch[0]), static_cast<int>(w),
                          static_cast<int>(JORVHAL_VPDMA_LINE_STRIDE_ALIGN));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    JorvHal_VpdmaMosaicSplitWinParam *split = &mInfo->mulWinPrms;
    if (JORV_SOK == retVal) {
        // The split is computed against the channel's current frame size, which is why a format
        // has to be set before a layout is created. The results land in mulWinFmt inside the
        // layout and live as long as it does.
        split->frameWidth = chObj->coreFmt.frameWidth;
        split->frameHeight = chObj->coreFmt.frameHeight;
        split->splitWindows = mInfo->mulWinFmt;
        split->maxNumSplitWindows = JCORE_BP_MAX_MOSAIC_WINDOW;
        split->getNoWinsPerRow = FALSE;
        split->numWindowsPerRow = NULL;
        retVal = JorvHal_vpdmaSetupMosaicCfg(&mInfo->appMulWinPrms, split);
        if (JORV_SOK != retVal) {
            JORV_ERRPRINT("VPDMA HAL set mosaic configuration failed!!\n");
        }
    }
    // These counts mean something only if the split succeeded; the code below uses them only while
    // retVal is JORV_SOK.
    const UInt32 S = static_cast<UInt32>(split->numSplitWindows);
    const UInt32 F = static_cast<UInt32>(split->numWindowsFirstRow);
    UInt32 numAbort = 0u;
    if (JORV_SOK == retVal) {
        // Counts runs of neighbouring windows on free channels, not the windows themselves; a
        // window on the path's own channel ends a run. The sequence free, free, actual, free,
        // actual gives 2. jcoreBpProgramMosaicDesc collects its abort list by the same rule, so
        // the two must stay in step.
        UInt32 isStartOfRow = TRUE;
        for (UInt32 i = 0u; i < S; i++) {
            const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
            JORV_assert(NULL != sw->ipWindowFmt);
            // Only the horizontal offset needs checking, since the vertical one moves by whole
            // pitches that were verified above. At 2 bytes per pixel, 360 pixels give 720 bytes
            // (45 * 16) and pass, while 100 pixels give 200 bytes and fail.
            const UInt32 offset = sw->bufferOffsetX * JCORE_BP_BYTES_PER_PIXEL;
            if (0u != (offset % JORVHAL_VPDMA_BUF_ADDR_ALIGN)) {
                JORV_ERRPRINT("Buffer offset %d of split window %d not aligned to %d\n", static_cast<int>(offset),
                              static_cast<int>(i), static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
                retVal = TRLX_EINVALID_PARAMS;
                break;
            }
            if (FALSE == sw->isActualChanReq) {
                if (TRUE == isStartOfRow) {
                    numAbort++;
                    isStartOfRow = FALSE;
                }
            } else {
                isStartOfRow = TRUE;
            }
        }
    }
    const UInt32 numFreeChans = static_cast<UInt32>(split->numFreeChans);
    // Has to come before the allocation below, which writes channels into the instance's list up
    // to this count.
    if ((JORV_SOK == retVal) && (numFreeChans > JCORE_BP_MAX_FREE_CH)) {
        JORV_ERRPRINT("Number of VPDMA free channels %d is more than supported %d\n", static_cast<int>(numFreeChans),
                      static_cast<int>(JCORE_BP_MAX_FREE_CH));
        retVal = TRLX_EOUT_OF_RANGE;
    }
    if ((JORV_SOK == retVal) && (static_cast<UInt32>(split->numRows) > JCORE_BP_MAX_MOSAIC_ROW)) {
        JORV_ERRPRINT("Number of rows %d is more than supported %d\n", static_cast<int>(split->numRows),
                      static_cast<int>(JCORE_BP_MAX_MOSAIC_ROW));
        retVal = TRLX_EOUT_OF_RANGE;
    }
    UInt32 numExtra = 0u;
    if (JORV_SOK == retVal) {
        // Keeps the unsigned S - F from wrapping around.
        JORV_assert(F <= S);
        numExtra = (TRUE == split->isDummyNeeded) ? 1u : 0u;
        if (JCORE_OPMODE_DISPLAY == instObj->curMode) {
            // Display mode adds one slot for the SOCH descriptor and the abort of the path's
            // channel, then one slot for every two further aborts, rounded up. With S = 5, F = 2,
            // no dummy and 3 runs, that is 1 + 2 = 3 extra slots and 5 - 2 + 3 = 6 multi-window
            // descriptors.
            numExtra += 1u + ((numAbort + 1u) / 2u);
        }
        /* What one descriptor set can carry to the display driver. */
        if ((F > JCORE_DISPLAY_MAX_IN_DESC) || ((S - F + numExtra) > JCORE_DISPLAY_MAX_MULTI_WIN_DESC)) {
            JORV_ERRPRINT("Layout needs %d inbound and %d further descriptors, more than a set carries!!\n",
                          static_cast<int>(F), static_cast<int>(S - F + numExtra));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    if (JORV_SOK == retVal) {
        // The free channel list is shared by the layouts of the instance and only grows here. If
        // it holds 2 and this layout needs 3, one channel is added at index 2; a layout needing 2
        // adds nothing. The count moves only after the allocation succeeded. The lock ends with
        // this block, before the cleanup runs.
        Tarnos_SemLock lock(JcoreBpPoolObjs.lockSem);
        if (instObj->numFreeCh < numFreeChans) {
            retVal = Jrm_allocFreeChannel(&instObj->freeChList[instObj->numFreeCh], numFreeChans - instObj->numFreeCh);
            if (JORV_SOK == retVal) {
                instObj->numFreeCh = numFreeChans;
            } else {
                JORV_ERRPRINT("VPDMA free channel allocation failed!!\n");
                JORV_ERRPRINT("Alloc free channels failed!!\n");
            }
        }
    }
    if (JORV_SOK != retVal) {
        (void)jcoreBpFreeMosaicObj(instObj, chObj, id);
        *layoutId = 0xFFFFFFFFu;
        return retVal;
    }
    // Set last on purpose: from here on the layout counts as a user of free channels, and deleting
    // it goes through jcoreBpFreeFreeCh.
    mInfo->numFreeCh = numFreeChans;
    mInfo->numAbortDesc = numAbort;
    mInfo->numExtraDesc = numExtra;
    mInfo->descInfo.numInDataDesc = F;
    // Must equal the number of multi-window slots jcoreBpProgramMosaicDesc fills: the remaining
    // windows, the filler and the control descriptors.
    mInfo->descInfo.numMultiWinDataDesc = S - F + numExtra;
    mInfo->descInfo.numChannels = chObj->descInfo.numChannels;
    for (UInt32 c = 0u; c < chObj->descInfo.numChannels; c++) {
        mInfo->descInfo.socChNum[c] = chObj->descInfo.socChNum[c];
    }
    return JORV_SOK;
}

} // namespace

// Turns bad arguments into error codes before the helper, which merely asserts on them. A request
// refused here leaves *layoutId untouched, whereas a failure inside the helper sets it to
// 0xFFFFFFFF.
Int32 Jcore_bpCreateLayout(Jcore_Handle handle, UInt32 chNum, const Jorv_MultiWinParams *multiWinPrms, UInt32 *layoutId)
{
    Jcore_BpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != multiWinPrms);
    JORV_assert(NULL != layoutId);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    // Protects the copy into the layout's fixed array of window formats.
    if (multiWinPrms->numWindows > JCORE_BP_MAX_MOSAIC_WINDOW) {
        JORV_ERRPRINT("Number of windows more than what could be supported (%d)\n",
                      static_cast<int>(JCORE_BP_MAX_MOSAIC_WINDOW));
        JORV_ERRPRINT("Invalid Mosaic Configuration!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    Jcore_BpChObj *chObj = hObj->chObjs[chNum];
    JORV_assert(NULL != chObj);
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the parameter before creating layouts!!\n");
        return TRLX_EFAIL;
    }
    const Int32 status = jcoreBpCreateLayout(hObj->instObj, chObj, multiWinPrms, layoutId);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Create layout failed!!\n");
    }
    return status;
}

Int32 Jcore_bpDeleteLayout(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId)
{
    Jcore_BpHandleObj *hObj = toHandle(handle);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    JORV_assert(NULL != hObj->chObjs[chNum]);
    JORV_assert(NULL != hObj->instObj);
    const Int32 status = jcoreBpFreeMosaicObj(hObj->instObj, hObj->chObjs[chNum], layoutId);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Delete layout failed!!\n");
    }
    return status;
}

// Writes only buffer addresses, which jcoreBpProgramMosaicDesc leaves open for the windows. The
// layout takes one frame per host window, consecutively from startIdx, and several split windows
// may read the same frame. *frmConsumed is added to, not set, and only on success.
Int32 Jcore_bpUpdateMultiDesc(Jcore_Handle handle, UInt32 layoutId, const Jcore_DescMem *descMem,
                              const TRLX_FrameList *frameList, UInt32 fid, UInt32 startIdx, UInt32 *frmConsumed)
{
    Jcore_BpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != frameList);
    JORV_assert(NULL != frmConsumed);
    JORV_assert(NULL != hObj->instObj);
    if ((startIdx >= TRLX_MAX_TRLV_FRAME_PTR) || (NULL == frameList->frames[startIdx])) {
        JORV_ERRPRINT("Null Pointer!!\n");
        return TRLX_EBADARGS;
    }
    UInt32 chNum = 0u;
    // In display mode channel 0 is used whatever the frames say; otherwise the first frame names
    // the channel for the whole layout.
    if (JCORE_OPMODE_DISPLAY != hObj->instObj->curMode) {
        chNum = frameList->frames[startIdx]->channelNum;
        if (chNum >= hObj->numCh) {
            JORV_ERRPRINT("Invalid channel number!!\n");
            return TRLX_EOUT_OF_RANGE;
        }
    }
    const Jcore_BpChObj *chObj = hObj->chObjs[chNum];
    JORV_assert(NULL != chObj);
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the parameter before updating the descriptors!!\n");
        return TRLX_EFAIL;
    }
    if (0u == layoutId) {
        JORV_ERRPRINT("Update multiwin desc fn called in non-multi window mode!!\n");
        return TRLX_EFAIL;
    }
    const Jcore_BpMosaicInfo *mInfo = jcoreBpGetLayoutObj(chObj, layoutId);
    if (NULL == mInfo) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 numWindows = mInfo->appMulWinPrms.numWindows;
    // The frames must fit both the filled part of the list and its array: startIdx 2 with 4
    // windows needs numFrames of at least 6.
    if (((startIdx + numWindows) > frameList->numFrames) || ((startIdx + numWindows) > TRLX_MAX_TRLV_FRAME_PTR)) {
        JORV_ERRPRINT("Num frames not sufficient for required mosaic mode!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const UInt32 field = (1u == fid) ? 1u : 0u;
    const UInt32 S = static_cast<UInt32>(mInfo->mulWinPrms.numSplitWindows);
    /* The whole list first: a set never mixes two frames. */
    for (UInt32 pass = 0u; pass < 2u; pass++) {
        // Pass 0 only checks and pass 1 only writes, so an error return leaves the descriptors
        // with their previous addresses.
        for (UInt32 i = 0u; i < S; i++) {
            const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
            JORV_assert(NULL != sw->ipWindowFmt);
            JORV_assert(sw->frameIndex < numWindows);
            const TRLX_Frame *frame = frameList->frames[startIdx + sw->frameIndex];
            if ((NULL == frame) || (NULL == frame->addr[field][0])) {
                JORV_ERRPRINT("Null Pointer!!\n");
                return TRLX_EBADARGS;
            }
            // Steps down by whole lines, then right by pixels. With pitch 1440, offset Y 10 and
            // offset X 360 the window starts 14400 + 720 = 15120 bytes into the frame. Creation
            // already verified both steps, so a misaligned result points to the frame's own
            // address.
            const UInt32 addr = Jorv_ptrToAddr(frame->addr[field][0]) + (sw->ipWindowFmt->pitch[0] * sw->bufferOffsetY) +
                                (JCORE_BP_BYTES_PER_PIXEL * sw->bufferOffsetX);
            if (0u == pass) {
                if (0u != (addr & (JORVHAL_VPDMA_BUF_ADDR_ALIGN - 1u))) {
                    JORV_ERRPRINT("Buffer address (0x%08x) of window %d not aligned to %d bytes!!\n",
                                  static_cast<unsigned>(addr), static_cast<int>(sw->frameIndex),
                                  static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
                    return TRLX_EINVALID_PARAMS;
                }
            } else {
                JorvHal_vpdmaSetAddress(windowSlot(mInfo, descMem, i), fid & 1u, Jorv_addrToPtr(addr));
            }
        }
    }
    *frmConsumed += numWindows;
    return JORV_SOK;
}


// NULL stands for an ID out of range as well as for an empty slot, so callers have to test the
// result.
Jcore_BpMosaicInfo *jcoreBpGetLayoutObj(const Jcore_BpChObj *chObj, UInt32 layoutId)
{
    JORV_assert(NULL != chObj);
    if ((layoutId < JCORE_START_VALID_LAYOUT_ID) || (layoutId > JCORE_BP_MAX_LAYOUTS)) {
        return NULL;
    }
    return chObj->mInfo[layoutId - JCORE_START_VALID_LAYOUT_ID];
}

// Fills the slots in a fixed order: one data descriptor per split window, then the filler if the
// layout needs one, then the control descriptors in display mode. An error midway returns with the
// earlier slots already written.
Int32 jcoreBpProgramMosaicDesc(const Jcore_BpInstObj *instObj, const Jcore_BpChObj *chObj, UInt32 layoutId,
                               const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const Jcore_Format *f = &chObj->coreFmt;
    const UInt32 interlaced = (TRLX_SF_INTERLACED == f->fmt.scanFormat) ? TRUE : FALSE;
    // An interlaced descriptor covers one field, so heights and vertical positions are halved
    // (1080 becomes 540) while widths stay. Lines are skipped only when both fields share one
    // buffer.
    const UInt32 shift = (TRUE == interlaced) ? 1u : 0u;
    const UInt32 display = (JCORE_OPMODE_DISPLAY == instObj->curMode) ? TRUE : FALSE;
    JorvHal_VpdmaInDescParams prms = {};
    prms.dataType = mosaicDataType(f->fmt.dataFormat);
    prms.frameWidth = static_cast<UInt16>(f->frameWidth);
    prms.frameHeight = static_cast<UInt16>(f->frameHeight >> shift);
    prms.lineSkip = ((TRUE == interlaced) && (TRUE == f->fmt.fieldMerged[0])) ? JORVHAL_VPDMA_LS_2 : JORVHAL_VPDMA_LS_1;
    prms.notify = 0u;
    prms.priority = (TRUE == display) ? JORVHAL_VPDMA_DATADESCPRIO_1 : JORVHAL_VPDMA_DATADESCPRIO_7;
    prms.memType = static_cast<JorvHal_VpdmaMemoryType>(f->memType & 1u);
    prms.is1DMem = FALSE;
    const Jcore_BpMosaicInfo *mInfo = jcoreBpGetLayoutObj(chObj, layoutId);
    if (NULL == mInfo) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 S = static_cast<UInt32>(mInfo->mulWinPrms.numSplitWindows);
    const UInt32 F = static_cast<UInt32>(mInfo->mulWinPrms.numWindowsFirstRow);
    const UInt32 dummy = mInfo->mulWinPrms.isDummyNeeded;
    JorvHal_VpdmaChannel sochCh = instObj->vpdmaCh;
    // Holds the free channel of the previous window, or -1 if there was none or it used the path's
    // channel.
    Int32 nextCh = -1;
    UInt32 abortFreeChan[JCORE_BP_MAX_MOSAIC_ROW];
    UInt32 numAbort = 0u;
    for (UInt32 i = 0u; i < S; i++) {
        const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
        Ptr slot = windowSlot(mInfo, descMem, i);
        JORV_assert(NULL != sw->ipWindowFmt);
        // Without a filler, a last window on a free channel is the one the SOCH descriptor has to
        // name. With a filler the list of data descriptors ends on the path's channel, so the
        // initial value stays.
        if ((TRUE == display) && (TRUE != dummy) && (TRUE == sw->isLastWin) && (FALSE == sw->isActualChanReq)) {
            JORV_assert(sw->freeChanIndex < instObj->numFreeCh);
            sochCh = static_cast<JorvHal_VpdmaChannel>(instObj->freeChList[sw->freeChanIndex]);
        }
        prms.transWidth = static_cast<UInt16>(sw->width);
        prms.startX = static_cast<UInt16>(sw->startX);
        prms.lineStride = static_cast<UInt16>(sw->ipWindowFmt->pitch[0]);
        prms.transHeight = static_cast<UInt16>(sw->height >> shift);
        prms.startY = static_cast<UInt16>(sw->startY >> shift);
        // Links each window back to the one before it. For free A, free B, actual, the next
        // channels are path, A and B: the path's descriptor leads to B, B to A, and A back to the
        // path.
        prms.nextChannel = (nextCh >= 0) ? static_cast<JorvHal_VpdmaChannel>(nextCh) : instObj->vpdmaCh;
        // Only the first free channel of a run is recorded for the abort list, here A but not B.
        if ((nextCh < 0) && (FALSE == sw->isActualChanReq)) {
            JORV_assert(numAbort < JCORE_BP_MAX_MOSAIC_ROW);
            JORV_assert(sw->freeChanIndex < instObj->numFreeCh);
            abortFreeChan[numAbort++] = instObj->freeChList[sw->freeChanIndex];
        }
        if (TRUE == sw->isActualChanReq) {
            prms.channel = instObj->vpdmaCh;
            nextCh = -1;
        } else {
            JORV_assert(sw->freeChanIndex < instObj->numFreeCh);
            prms.channel = static_cast<JorvHal_VpdmaChannel>(instObj->freeChList[sw->freeChanIndex]);
            nextCh = static_cast<Int32>(prms.channel);
        }
        const Int32 status = JorvHal_vpdmaCreateInBoundDataDesc(slot, &prms);
        if (JORV_SOK != status) {
            JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
            return status;
        }
        // Mosaic mode is set only for windows after the first F that run on the path's own
        // channel; those on free channels keep it off.
        JorvHal_vpdmaSetMosaicMode(slot, ((i >= F) && (TRUE == sw->isActualChanReq)) ? TRUE : FALSE);
    }
    // Continues right behind the slots windowSlot assigned to the remaining windows.
    UInt32 next = S - F;
    if (TRUE == dummy) {
        Ptr filler = descMem->multiWinDataDesc[next++];
        JORV_assert(NULL != filler);
        // Starts from the last window's settings, then becomes a 0 by 0 transfer placed at the far
        // corner of the frame, so it adds no picture data.
        JorvHal_VpdmaInDescParams r = prms;
        r.channel = instObj->vpdmaCh;
        r.nextChannel = instObj->vpdmaCh;
        r.transWidth = 0u;
        r.transHeight = 0u;
        r.startX = r.frameWidth;
        r.startY = r.frameHeight;
        const Int32 status = JorvHal_vpdmaCreateInBoundDataDesc(filler, &r);
        if (JORV_SOK != status) {
            JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
            return status;
        }
        // Nothing is fetched for an empty transfer, so the descriptor's own memory serves as its
        // address.
        JorvHal_vpdmaSetAddress(filler, 0u, filler);
        JorvHal_vpdmaSetMosaicMode(filler, TRUE);
    }
    if (TRUE == display) {
        Ptr slot = descMem->multiWinDataDesc[next++];
        JORV_assert(NULL != slot);
        // Two control descriptors share one slot, the SOCH descriptor first and the abort of the
        // path's channel behind it.
        JorvHal_vpdmaCreateSOCHCtrlDesc(slot, sochCh);
        JorvHal_vpdmaCreateAbortCtrlDesc(static_cast<UInt8 *>(slot) + JORVHAL_VPDMA_CTRL_DESC_SIZE, instObj->vpdmaCh);
        // The remaining aborts are packed in pairs: with 3 of them, the first slot takes 0 and 1
        // and the second takes 2.
        for (UInt32 k = 0u; k < numAbort; k++) {
            if (0u == (k % 2u)) {
                slot = descMem->multiWinDataDesc[next++];
                JORV_assert(NULL != slot);
            }
            JorvHal_vpdmaCreateAbortCtrlDesc(static_cast<UInt8 *>(slot) + ((k % 2u) * JORVHAL_VPDMA_CTRL_DESC_SIZE),
                                             static_cast<JorvHal_VpdmaChannel>(abortFreeChan[k]));
        }
        // An odd count leaves the second half of the last slot empty; the dummy descriptor fills
        // it so that it does not keep whatever the memory held before.
        if (1u == (numAbort % 2u)) {
            JorvHal_vpdmaCreateDummyDesc(static_cast<UInt8 *>(slot) + JORVHAL_VPDMA_CTRL_DESC_SIZE);
        }
    }
    return JORV_SOK;
}
