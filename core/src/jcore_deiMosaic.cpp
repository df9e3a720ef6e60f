/*
 * Deinterlacer core, mosaic layouts: creating and deleting a channel's
 * layouts (window splits, free channels, the pool of layout objects), the
 * descriptors of a layout's set and the per-frame update of its windows.
 */
#include "core/src/jcore_deiPriv.h"
#include "core/src/jcore_objs.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"
#include "core/src/jcore_scAdv.h"
#include "core/src/jcore_platform.h"

/* The pools of channels and layout objects with their lock. */
Jcore_DeiPoolObj JcoreDeiPoolObjs;

// Hands the layout to the helper shared with other cores, along with the number of layout slots
// and the pool lock, the same lock jcoreDeiCreateLayout holds while it extends the instance's
// freeChList.
Int32 jcoreDeiFreeFreeCh(Jcore_DeiInstObj *instObj, const Jcore_DeiMosaicInfo *mInfo)
{
    return jcoreFreeFreeCh(instObj, mInfo, JCORE_DEI_MAX_LAYOUTS, JcoreDeiPoolObjs.lockSem);
}

namespace {

// Highest row count jcoreDeiCreateLayout accepts; it also sizes the abortFreeChan array in
// jcoreDeiProgramMosaicDesc, so the two must change together.
#define JCORE_DEI_MAX_MOSAIC_ROW (8u)

/* Bytes a buffer offset of x pixels spans in plane 0. */
UInt32 offsetBytes(const Jcore_DeiChObj *chObj, UInt32 x)
{
    // YUYV packs two bytes per pixel, so x = 64 gives 128 bytes; the other formats give 64. The
    // result also serves the 4:2:0 chroma plane, where each pair of pixels shares one U and one V
    // byte.
    return (TRLX_DF_YUV422I_YUYV == chObj->corePrms.fmt.dataFormat) ? (2u * x) : x;
}

/* Slot of plane k of split window i: the first row in inDataDesc, the rest
 * pairwise in multiWinDataDesc (chroma first where the platform fetches so). */
Ptr deiWindowSlot(const Jcore_DeiInstObj *instObj, const Jcore_DeiMosaicInfo *mInfo, const Jcore_DescMem *descMem,
                  UInt32 i, UInt32 k, UInt32 chromaFirst)
{
    // Jcore_deiUpdateMultiDesc finds slots through this same function, so addresses land in the
    // descriptors that jcoreDeiProgramMosaicDesc built. A change to the slot order belongs here,
    // not in either caller.
    const UInt32 n = instObj->numDescPerWindow;
    const UInt32 F = static_cast<UInt32>(mInfo->mulWinPrms.numWindowsFirstRow);
    Ptr slot;
    if (i < F) {
        slot = descMem->inDataDesc[(n * i) + k];
    } else {
        // With n = 2, F = 2 and window 3, luma (k = 0) takes entry 2, or entry 3 when chroma goes
        // first. First-row windows in inDataDesc keep luma first in both cases.
        slot = descMem->multiWinDataDesc[(n * (i - F)) + ((TRUE == chromaFirst) ? (n - 1u - k) : k)];
    }
    JORV_assert(NULL != slot);
    return slot;
}

// Releases a layout's free channels, then its object, and empties the channel's slot. An empty
// slot counts as success, so deleting the same id twice does nothing the second time.
// jcoreDeiCreateLayout also uses it to undo a partly built layout.
Int32 jcoreDeiFreeMosaicObj(Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, UInt32 layoutId)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(0u != layoutId);
    if (layoutId > JCORE_DEI_MAX_LAYOUTS) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    // Layout ids start at 1 while the slot array starts at 0; id 0 stands for "no layout" and is
    // asserted out above.
    Jcore_DeiMosaicInfo *mInfo = chObj->mInfo[layoutId - 1u];
    if (NULL == mInfo) {
        return JORV_SOK;
    }
    Int32 retVal = JORV_SOK;
    // The channels have to go back while mInfo still exists, since the helper reads the layout. A
    // layout that failed during creation still has a count of 0 here and skips this step.
    if (0u != mInfo->numFreeCh) {
        retVal = jcoreDeiFreeFreeCh(instObj, mInfo);
        mInfo->numFreeCh = 0u;
    }
    const Int32 status = JorvUtils_free(&JcoreDeiPoolObjs.mInfoPoolPrm, mInfo);
    // The slot is cleared even when one of the releases failed, so no later call can reach the
    // object through this id.
    chObj->mInfo[layoutId - 1u] = NULL;
    // A failure to release the channels takes precedence over a pool failure, which is reported
    // only as TRLX_EFAIL.
    if (JORV_SOK != retVal) {
        return retVal;
    }
    return (JORV_SOK != status) ? TRLX_EFAIL : JORV_SOK;
}

/* Every plane the channel reads needs a pitch on the 16-byte grid in every
 * window of the layout. */
Int32 checkWindowPitches(const Jcore_DeiChObj *chObj, const Jcore_DeiMosaicInfo *mInfo)
{
    // YUYV keeps all samples in one plane; the other formats are checked for a luma and a chroma
    // pitch. The loop reads the layout's own copy of the windows, so that copy must be filled in
    // before the call.
    const UInt32 planes = (TRLX_DF_YUV422I_YUYV == chObj->corePrms.fmt.dataFormat) ? 1u : 2u;
    for (UInt32 w = 0u; w < mInfo->appMulWinPrms.numWindows; w++) {
        for (UInt32 pl = 0u; pl < planes; pl++) {
            if (0u != (mInfo->appMulWinFmt[w].pitch[pl] % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
                JORV_ERRPRINT("Pitch (%d) of window %d not a multiple of %d bytes!!\n",
                              static_cast<int>(mInfo->appMulWinFmt[w].pitch[pl]), static_cast<int>(w),
                              static_cast<int>(JORVHAL_VPDMA_LINE_STRIDE_ALIGN));
                return TRLX_EINVALID_PARAMS;
            }
        }
    }
    return JORV_SOK;
}

/* The split windows' buffer offsets are on the descriptor grid (a 4:2:0 band
 * starts on a chroma line); counts the abort descriptors, one for each run of
 * windows without a channel of their own that starts a row or follows a
 * window with one. */
Int32 checkSplitWindows(const Jcore_DeiChObj *chObj, const Jcore_DeiMosaicInfo *mInfo, UInt32 numSplit,
                        UInt32 *numAbort)
{
    // TRUE means the next window without its own channel opens a new run. For windows needing
    // free, free, own, free, own the count becomes 2: the first and the fourth window each open a
    // run.
    UInt32 isStartOfRow = TRUE;
    const UInt32 is420 = (TRLX_DF_YUV420SP_UV == chObj->corePrms.fmt.dataFormat) ? TRUE : FALSE;
    for (UInt32 i = 0u; i < numSplit; i++) {
        const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
        JORV_assert(NULL != sw->ipWindowFmt);
        // Only the offset inside the buffer can be checked at this point; the buffer's address is
        // known per frame and is checked in Jcore_deiUpdateMultiDesc.
        const UInt32 offset = offsetBytes(chObj, sw->bufferOffsetX);
        if (0u != (offset % JORVHAL_VPDMA_BUF_ADDR_ALIGN)) {
            JORV_ERRPRINT("Buffer offset %d of split window %d not aligned to %d\n", static_cast<int>(offset),
                          static_cast<int>(i), static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
            return TRLX_EINVALID_PARAMS;
        }
        // The update halves this line offset for the chroma plane, so an odd value such as 101
        // would lose half a line and shift chroma against luma.
        if ((TRUE == is420) && (0u != (sw->bufferOffsetY & 1u))) {
            JORV_ERRPRINT("Buffer offset line %d of split window %d is odd for YUV420 format!!\n",
                          static_cast<int>(sw->bufferOffsetY), static_cast<int>(i));
            return TRLX_EINVALID_PARAMS;
        }
        // The count goes up through the caller's variable, which must start at 0. It is per run,
        // not per plane; the caller multiplies it by the descriptors per window.
        if (FALSE == sw->isActualChanReq) {
            if (TRUE == isStartOfRow) {
                (*numAbort)++;
                isStartOfRow = FALSE;
            }
        } else {
            isStartOfRow = TRUE;
        }
    }
    return JORV_SOK;
}

// Builds a layout in a pool object: take a free slot of the channel, copy the windows, let the HAL
// split them, check every limit, then extend the instance's free channel list. That allocation is
// the last step that can fail, so undoing a failure only has to remove the object. On failure
// *layoutId is 0xFFFFFFFF.
Int32 jcoreDeiCreateLayout(Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, const Jorv_MultiWinParams *multiWinPrms,
                           UInt32 *layoutId)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != multiWinPrms);
    JORV_assert(NULL != layoutId);
    const UInt32 n = instObj->numDescPerWindow;
    Jcore_DeiMosaicInfo *mInfo = static_cast<Jcore_DeiMosaicInfo *>(
        JorvUtils_alloc(&JcoreDeiPoolObjs.mInfoPoolPrm, sizeof(Jcore_DeiMosaicInfo)));
    UInt32 id = 0u;
    if (NULL != mInfo) {
        JorvUtils_memset(mInfo, 0u, sizeof(*mInfo));
        // Gives all window entries a valid format first; the copy further down overwrites only the
        // first numWindows of them.
        for (UInt32 w = 0u; w < JCORE_DEI_MAX_MOSAIC_WINDOW; w++) {
            mInfo->appMulWinFmt[w].dataFormat = TRLX_DF_YUV422I_YUYV;
            mInfo->appMulWinFmt[w].bpp = TRLX_BPP_BITS16;
        }
        // Takes the lowest empty slot, so ids of deleted layouts are reused. The id must map back
        // to the slot by subtracting 1, as jcoreDeiFreeMosaicObj does.
        for (UInt32 l = 0u; l < JCORE_DEI_MAX_LAYOUTS; l++) {
            if (NULL == chObj->mInfo[l]) {
                chObj->mInfo[l] = mInfo;
                id = l + JCORE_START_VALID_LAYOUT_ID;
                break;
            }
        }
        // No slot was free: the object goes back to the pool and the caller gets the same
        // TRLX_EALLOC as for an empty pool.
        if (0u == id) {
            (void)JorvUtils_free(&JcoreDeiPoolObjs.mInfoPoolPrm, mInfo);
            mInfo = NULL;
        }
    }
    if (NULL == mInfo) {
        *layoutId = 0xFFFFFFFFu;
        JORV_ERRPRINT("Mosaic object memory alloc failed!!\n");
        return TRLX_EALLOC;
    }
    *layoutId = id;
    Int32 retVal = JORV_SOK;
    const UInt32 numWindows = multiWinPrms->numWindows;
    // Bounds the copy into the fixed appMulWinFmt array.
    JORV_assert(numWindows <= JCORE_DEI_MAX_MOSAIC_WINDOW);
    mInfo->appMulWinPrms.channelNum = multiWinPrms->channelNum;
    mInfo->appMulWinPrms.numWindows = numWindows;
    // The HAL is given the layout's own copy of the windows rather than the caller's array.
    mInfo->appMulWinPrms.winFmt = mInfo->appMulWinFmt;
    if (0u != numWindows) {
        JORV_assert(NULL != multiWinPrms->winFmt);
        JorvUtils_memcpy(mInfo->appMulWinFmt, multiWinPrms->winFmt, numWindows * sizeof(Jorv_WinFormat));
    }
    retVal = checkWindowPitches(chObj, mInfo);
    JorvHal_VpdmaMosaicSplitWinParam *split = &mInfo->mulWinPrms;
    if (JORV_SOK == retVal) {
        split->frameWidth = chObj->corePrms.frameWidth;
        split->frameHeight = chObj->corePrms.frameHeight;
        // The HAL writes its split windows into the layout object, bounded by maxNumSplitWindows.
        // Windows per row are not requested, hence the NULL array.
        split->splitWindows = mInfo->mulWinFmt;
        split->maxNumSplitWindows = JCORE_DEI_MAX_MOSAIC_WINDOW;
        split->getNoWinsPerRow = FALSE;
        split->numWindowsPerRow = NULL;
        retVal = JorvHal_vpdmaSetupMosaicCfg(&mInfo->appMulWinPrms, split);
        if (JORV_SOK != retVal) {
            JORV_ERRPRINT("VPDMA HAL set mosaic configuration failed!!\n");
        }
    }
    // After an earlier failure these values are read but not acted on, because each later step
    // tests retVal first.
    const UInt32 S = static_cast<UInt32>(split->numSplitWindows);
    const UInt32 F = static_cast<UInt32>(split->numWindowsFirstRow);
    UInt32 numAbort = 0u;
    if (JORV_SOK == retVal) {
        retVal = checkSplitWindows(chObj, mInfo, S, &numAbort);
    }
    // The HAL counts free channels per window, but each plane needs its own: 3 free channels with
    // n = 2 make 6.
    const UInt32 numFreeChans = static_cast<UInt32>(split->numFreeChans) * n;
    if ((JORV_SOK == retVal) && (numFreeChans > JCORE_DEI_MAX_FREE_CH)) {
        JORV_ERRPRINT("Number of VPDMA free channels %d is more than supported %d\n", static_cast<int>(numFreeChans),
                      static_cast<int>(JCORE_DEI_MAX_FREE_CH));
        retVal = TRLX_EOUT_OF_RANGE;
    }
    if ((JORV_SOK == retVal) && (static_cast<UInt32>(split->numRows) > JCORE_DEI_MAX_MOSAIC_ROW)) {
        JORV_ERRPRINT("Number of rows %d is more than supported %d\n", static_cast<int>(split->numRows),
                      static_cast<int>(JCORE_DEI_MAX_MOSAIC_ROW));
        retVal = TRLX_EOUT_OF_RANGE;
    }
    Jcore_DescInfo info = {};
    UInt32 numExtra = 0u;
    if (JORV_SOK == retVal) {
        // S - F is unsigned and would wrap to a huge descriptor count if the first row had more
        // windows than the whole layout.
        JORV_assert(F <= S);
        // Reserves the slots that follow the window descriptors, and must match what
        // jcoreDeiProgramMosaicDesc writes there: n for the filler, and in display mode n for the
        // control descriptors of the plane channels plus the free channel aborts, two to a slot.
        // With n = 2, three runs and a filler this is 2 + 2 + (6 + 1) / 2 = 7.
        numExtra = (TRUE == split->isDummyNeeded) ? n : 0u;
        if (JCORE_OPMODE_DISPLAY == instObj->curMode) {
            numExtra += n + (((n * numAbort) + 1u) / 2u);
        }
        (void)jcoreDeiSetDescInfo(instObj, chObj, &info, n * F, (n * (S - F)) + numExtra);
        /* What one descriptor set can carry to the display driver, context included. */
        if ((info.numInDataDesc > JCORE_DISPLAY_MAX_IN_DESC) ||
            (info.numMultiWinDataDesc > JCORE_DISPLAY_MAX_MULTI_WIN_DESC) ||
            (info.numOutDataDesc > JCORE_DISPLAY_MAX_OUT_DESC) || (info.numChannels > JCORE_DISPLAY_MAX_VPDMA_CH)) {
            JORV_ERRPRINT("Layout needs %d inbound and %d further descriptors, more than a set carries!!\n",
                          static_cast<int>(info.numInDataDesc), static_cast<int>(info.numMultiWinDataDesc));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    if (JORV_SOK == retVal) {
        Tarnos_SemLock lock(JcoreDeiPoolObjs.lockSem);
        // Layouts of an instance index the same list from entry 0, so it only has to cover the
        // largest need. With 4 channels present and 6 needed, two more are allocated and appended
        // at entry 4; a smaller layout allocates nothing.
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
        (void)jcoreDeiFreeMosaicObj(instObj, chObj, id);
        *layoutId = 0xFFFFFFFFu;
        return retVal;
    }
    // Recorded only once everything has succeeded. Until then the count is 0 from the memset, so
    // the failure path leaves the shared free channel list alone.
    mInfo->numFreeCh = numFreeChans;
    mInfo->numAbortDesc = numAbort;
    mInfo->numExtraDesc = numExtra;
    mInfo->descInfo = info;
    return JORV_SOK;
}

} // namespace

// Writes every descriptor of a layout except the context ones: windows, then the filler if needed,
// then in display mode the control descriptors. Window buffer addresses are not set here;
// Jcore_deiUpdateMultiDesc fills them in for each frame. The order of slots has to agree with the
// count reserved in jcoreDeiCreateLayout.
Int32 jcoreDeiProgramMosaicDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, UInt32 layoutId,
                                const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const UInt32 chromaFirst = jcoreZeroSizeChromaFirst();
    const Jcore_DeiParams *p = &chObj->corePrms;
    const UInt32 n = instObj->numDescPerWindow;
    const UInt32 display = (JCORE_OPMODE_DISPLAY == instObj->curMode) ? TRUE : FALSE;
    // Lines are halved for fields only in display mode; in other modes an interlaced format is
    // programmed with full heights.
    const UInt32 field = ((TRUE == display) && (TRLX_SF_INTERLACED == p->fmt.scanFormat)) ? TRUE : FALSE;
    const Jcore_DeiMosaicInfo *mInfo = jcoreDeiGetLayoutObj(chObj, layoutId);
    if (NULL == mInfo) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    JorvHal_VpdmaChanDT dt[2];
    UInt32 is420;
    if (FALSE == jcoreDeiDataTypes(p->fmt.dataFormat, dt, &is420)) {
        return TRLX_EINVALID_PARAMS;
    }
    JorvHal_VpdmaInDescParams prms[2] = {};
    JorvHal_VpdmaChannel sochCh[2];
    // Per plane, the free channel of the window handled just before, or -1 when there is none or
    // that window ran on the plane's own channel.
    Int32 nextCh[2] = {-1, -1};
    for (UInt32 k = 0u; k < n; k++) {
        JorvHal_VpdmaInDescParams &r = prms[k];
        r.dataType = dt[k];
        r.frameWidth = static_cast<UInt16>(p->frameWidth);
        // Each shift halves the lines, once for a field and once for 4:2:0 chroma. A 1080-line
        // interlaced frame gives 540 luma and 270 chroma lines.
        const UInt32 shift = ((TRUE == field) ? 1u : 0u) + (((TRUE == is420) && (1u == k)) ? 1u : 0u);
        r.frameHeight = static_cast<UInt16>(p->frameHeight >> shift);
        // Merged fields alternate line by line in one buffer, so reading one field has to step
        // over the other field's lines.
        r.lineSkip = ((TRUE == field) && (1u == p->fmt.fieldMerged[chObj->bufIndex[k]])) ? JORVHAL_VPDMA_LS_2
                                                                                        : JORVHAL_VPDMA_LS_1;
        r.notify = 0u;
        r.priority = jcoreDeiDescPrio(instObj);
        r.memType = static_cast<JorvHal_VpdmaMemoryType>(p->memType & 1u);
        r.is1DMem = FALSE;
        // The SOCH control descriptor names the plane's own channel unless the window loop
        // replaces it with a free one.
        sochCh[k] = instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + k];
    }
    /* What every piece's descriptor of a plane shares, built once. */
    UInt32 shared[JCORE_DEI_NUM_DESC_PER_WINDOW][JORVHAL_VPDMA_DATA_DESC_SIZE / sizeof(UInt32)] = {};
    for (UInt32 k = 0u; k < n; k++) {
        // Window size and position stay at zero in this template; each window supplies them, with
        // its channels, stride and mosaic mode, when its descriptor is made from it.
        JorvHal_VpdmaInDescParams r = prms[k];
        r.channel = instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + k];
        r.nextChannel = r.channel;
        const Int32 status = jcoreDeiCreateInDesc(shared[k], &r);
        if (JORV_SOK != status) {
            return status;
        }
    }
    const UInt32 S = static_cast<UInt32>(mInfo->mulWinPrms.numSplitWindows);
    const UInt32 F = static_cast<UInt32>(mInfo->mulWinPrms.numWindowsFirstRow);
    const UInt32 dummy = mInfo->mulWinPrms.isDummyNeeded;
    UInt32 abortFreeChan[JCORE_DEI_NUM_DESC_PER_WINDOW * JCORE_DEI_MAX_MOSAIC_ROW];
    UInt32 numAbort = 0u;
    for (UInt32 i = 0u; i < S; i++) {
        const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
        JORV_assert(NULL != sw->ipWindowFmt);
        for (UInt32 k = 0u; k < n; k++) {
            Ptr slot = deiWindowSlot(instObj, mInfo, descMem, i, k, chromaFirst);
            const JorvHal_VpdmaChannel own = instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + k];
            JorvHal_VpdmaChannel freeCh = own;
            if (FALSE == sw->isActualChanReq) {
                JORV_assert(sw->freeChanIndex < (instObj->numFreeCh / n));
                // The list is interleaved by plane: with n = 2, free channel index 3 uses entry 6
                // for luma and entry 7 for chroma.
                freeCh = static_cast<JorvHal_VpdmaChannel>(instObj->freeChList[(n * sw->freeChanIndex) + k]);
            }
            // When the last window runs on a free channel, the SOCH descriptor must name that
            // channel. With a filler this does not apply, as the filler comes last and uses the
            // plane's own channel.
            if ((TRUE == display) && (TRUE != dummy) && (TRUE == sw->isLastWin) && (FALSE == sw->isActualChanReq)) {
                sochCh[k] = freeCh;
            }
            JorvHal_VpdmaInDescPiece r;
            const UInt32 shift = ((TRUE == field) ? 1u : 0u) + (((TRUE == is420) && (1u == k)) ? 1u : 0u);
            r.transWidth = static_cast<UInt16>(sw->width);
            r.startX = static_cast<UInt16>(sw->startX);
            // The pitch comes from the window's own format, so windows of one layout may lie in
            // buffers of different widths.
            r.lineStride = static_cast<UInt16>(sw->ipWindowFmt->pitch[chObj->bufIndex[k]]);
            r.transHeight = static_cast<UInt16>(sw->height >> shift);
            r.startY = static_cast<UInt16>(sw->startY >> shift);
            // Channels are linked backwards. For windows A and B on free channels and C on the
            // plane's own channel, A points to own, B to A's channel and C to B's channel, so the
            // chain runs own, B, A and back to own.
            r.nextChannel = (nextCh[k] >= 0) ? static_cast<JorvHal_VpdmaChannel>(nextCh[k]) : own;
            // The first free channel of a run is the one that links back to the plane's own
            // channel, and it is the one to abort. Each run adds one entry per plane, which gives
            // the n * numAbort entries counted at creation.
            if ((nextCh[k] < 0) && (FALSE == sw->isActualChanReq)) {
                JORV_assert(numAbort < (JCORE_DEI_NUM_DESC_PER_WINDOW * JCORE_DEI_MAX_MOSAIC_ROW));
                abortFreeChan[numAbort++] = static_cast<UInt32>(freeCh);
            }
            r.channel = freeCh;
            // Must come after nextChannel is set, which still needs the previous window's value. A
            // window on its own channel ends the run.
            nextCh[k] = (TRUE == sw->isActualChanReq) ? -1 : static_cast<Int32>(freeCh);
            // Only windows after the first row that run on the plane's own channel get mosaic
            // mode; first-row windows and those on free channels do not.
            r.mosaicMode = ((i >= F) && (TRUE == sw->isActualChanReq)) ? TRUE : FALSE;
            const Int32 status = JorvHal_vpdmaCreateInBoundPieceDesc(slot, shared[k], r);
            if (JORV_SOK != status) {
                JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
                return status;
            }
        }
    }
    // Next unused entry of multiWinDataDesc, counted in whole slots; it moves past each group
    // written below.
    UInt32 next = n * (S - F);
    if (TRUE == dummy) {
        for (UInt32 k = 0u; k < n; k++) {
            Ptr filler = descMem->multiWinDataDesc[next + ((TRUE == chromaFirst) ? (n - 1u - k) : k)];
            JORV_assert(NULL != filler);
            JorvHal_VpdmaInDescParams r = prms[k];
            r.channel = instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + k];
            r.nextChannel = r.channel;
            // The filler is a window of zero size placed at the frame's bottom right corner, in
            // the plane's own line count.
            r.transWidth = 0u;
            r.transHeight = 0u;
            r.startX = r.frameWidth;
            r.startY = r.frameHeight;
            const Int32 status = jcoreDeiCreateInDesc(filler, &r);
            if (JORV_SOK != status) {
                return status;
            }
            // With no pixels to fetch, the filler gets its own descriptor's address in place of a
            // frame buffer. The per-frame update does not touch it, so this value stays.
            JorvHal_vpdmaSetAddress(filler, 0u, filler);
            JorvHal_vpdmaSetMosaicMode(filler, TRUE);
        }
        next += n;
    }
    if (TRUE == display) {
        for (UInt32 k = 0u; k < n; k++) {
            // Control descriptors take half a slot each. With n = 2 the two SOCH descriptors fill
            // slot next and the two aborts of the planes' own channels fill slot next + 1.
            JorvHal_vpdmaCreateSOCHCtrlDesc(jcoreDeiHalfSlot(descMem, next, k), sochCh[k]);
            JorvHal_vpdmaCreateAbortCtrlDesc(jcoreDeiHalfSlot(descMem, next + (n / 2u), k),
                                             instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + k]);
        }
        next += n;
        for (UInt32 a = 0u; a < numAbort; a++) {
            JorvHal_vpdmaCreateAbortCtrlDesc(jcoreDeiHalfSlot(descMem, next, a),
                                             static_cast<JorvHal_VpdmaChannel>(abortFreeChan[a]));
        }
        // An odd number of aborts leaves half a slot over, which must still hold a valid
        // descriptor. Three aborts use halves 0 to 2 and the dummy takes half 3; with two planes
        // the number is even and no dummy is written.
        if (1u == (numAbort % 2u)) {
            JorvHal_vpdmaCreateDummyDesc(jcoreDeiHalfSlot(descMem, next, numAbort));
        }
    }
    return JORV_SOK;
}

Int32 Jcore_deiCreateLayout(Jcore_Handle handle, UInt32 chNum, const Jorv_MultiWinParams *multiWinPrms,
                            UInt32 *layoutId)
{
    // A layout can only be built once the channel's parameters are set, since jcoreDeiCreateLayout
    // reads the frame size and data format from them.
    const auto ready = [](const auto *chObj) { return chObj->state.isParamsSet; };
    return jcoreCreateLayoutOnCh<JCORE_DEI_MAX_MOSAIC_WINDOW>(jcoreDeiHandle(handle), chNum, multiWinPrms, layoutId, ready,
                                                              jcoreDeiCreateLayout);
}

Int32 Jcore_deiDeleteLayout(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId)
{
    return jcoreDeleteLayoutOnCh(jcoreDeiHandle(handle), chNum, layoutId, jcoreDeiFreeMosaicObj);
}

// Points a programmed layout's window descriptors at the buffers of a new frame list, one frame
// per application window starting at startIdx. Sizes, channels and links stay as
// jcoreDeiProgramMosaicDesc left them, so that must have run on this descMem before.
Int32 Jcore_deiUpdateMultiDesc(Jcore_Handle handle, UInt32 layoutId, const Jcore_DescMem *descMem,
                               const TRLX_FrameList *frameList, UInt32 fid, UInt32 startIdx, UInt32 *frmConsumed)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != frameList);
    JORV_assert(NULL != frmConsumed);
    JORV_assert(NULL != hObj->instObj);
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    // The index is tested against the array size before the entry is read; the pointer is needed
    // below for the channel number.
    if ((startIdx >= TRLX_MAX_TRLV_FRAME_PTR) || (NULL == frameList->frames[startIdx])) {
        JORV_ERRPRINT("Null Pointer!!\n");
        return TRLX_EBADARGS;
    }
    // Display mode uses channel 0 and ignores the frame's channel number; in other modes the first
    // frame of the group selects the channel.
    UInt32 chNum = 0u;
    if (JCORE_OPMODE_DISPLAY != instObj->curMode) {
        chNum = frameList->frames[startIdx]->channelNum;
        if (chNum >= hObj->numCh) {
            JORV_ERRPRINT("Invalid channel number!!\n");
            return TRLX_EOUT_OF_RANGE;
        }
    }
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    JORV_assert(NULL != chObj);
    if (TRUE != chObj->state.isParamsSet) {
        JORV_ERRPRINT("Set the parameter before updating the descriptors!!\n");
        return TRLX_EFAIL;
    }
    if (0u == layoutId) {
        JORV_ERRPRINT("Update multiwin desc fn called in non-multi window mode!!\n");
        return TRLX_EFAIL;
    }
    const Jcore_DeiMosaicInfo *mInfo = jcoreDeiGetLayoutObj(chObj, layoutId);
    if (NULL == mInfo) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 numWindows = mInfo->appMulWinPrms.numWindows;
    // The list must hold the whole group: with startIdx 2 and four windows at least 6 frames are
    // needed.
    if (((startIdx + numWindows) > frameList->numFrames) || ((startIdx + numWindows) > TRLX_MAX_TRLV_FRAME_PTR)) {
        JORV_ERRPRINT("Num frames not sufficient for required mosaic mode!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const UInt32 chromaFirst = jcoreZeroSizeChromaFirst();
    const UInt32 n = instObj->numDescPerWindow;
    const UInt32 row = (1u == fid) ? 1u : 0u;
    const UInt32 is420 = (TRLX_DF_YUV420SP_UV == chObj->corePrms.fmt.dataFormat) ? TRUE : FALSE;
    const UInt32 S = static_cast<UInt32>(mInfo->mulWinPrms.numSplitWindows);
    /* The whole list first: a set never mixes two frames. */
    for (UInt32 pass = 0u; pass < 2u; pass++) {
        for (UInt32 i = 0u; i < S; i++) {
            const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
            JORV_assert(NULL != sw->ipWindowFmt);
            JORV_assert(sw->frameIndex < numWindows);
            // frameIndex counts from the group's start, and one frame can serve several split
            // windows when its window was cut into pieces.
            const TRLX_Frame *frame = frameList->frames[startIdx + sw->frameIndex];
            if (NULL == frame) {
                JORV_ERRPRINT("Null Pointer!!\n");
                return TRLX_EBADARGS;
            }
            for (UInt32 k = 0u; k < n; k++) {
                const UInt32 plane = chObj->bufIndex[k];
                const Ptr buf = frame->addr[row][plane];
                if (NULL == buf) {
                    JORV_ERRPRINT("Null Pointer!!\n");
                    return TRLX_EBADARGS;
                }
                /* A 4:2:0 chroma plane has half the lines of the luma plane. */
                const UInt32 lines = ((TRUE == is420) && (1u == k)) ? (sw->bufferOffsetY / 2u) : sw->bufferOffsetY;
                const UInt32 addr = Jorv_ptrToAddr(buf) + (sw->ipWindowFmt->pitch[plane] * lines) +
                                    offsetBytes(chObj, sw->bufferOffsetX);
                if (0u == pass) {
                    // The first pass only checks, so an error return leaves the descriptors as
                    // they were. The mask works only while the alignment is a power of two.
                    if (0u != (addr & (JORVHAL_VPDMA_BUF_ADDR_ALIGN - 1u))) {
                        JORV_ERRPRINT("Buffer address (0x%08x) of window %d not aligned to %d bytes!!\n",
                                      static_cast<unsigned>(addr), static_cast<int>(sw->frameIndex),
                                      static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
                        return TRLX_EINVALID_PARAMS;
                    }
                } else {
                    JorvHal_vpdmaSetAddress(deiWindowSlot(instObj, mInfo, descMem, i, k, chromaFirst), fid & 1u,
                                            Jorv_addrToPtr(addr));
                }
            }
        }
    }
    *frmConsumed += numWindows;
    return JORV_SOK;
}

/* A channel's descriptors: a layout's window descriptors with the context
 * descriptors after them, or the set without layout. */
Int32 Jcore_deiProgramDesc(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, const Jcore_DescMem *descMem)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != hObj->instObj);
    // Tests the channel number and its parameters before chObjs is indexed with chNum.
    const Int32 status = jcoreDeiCheckChannel(hObj, chNum, "Set the parameter before programming the descriptors!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    if (0u != layoutId) {
        const Int32 st = jcoreDeiProgramMosaicDesc(hObj->instObj, chObj, layoutId, descMem);
        if (JORV_SOK != st) {
            return st;
        }
        /* The context descriptors follow the window descriptors. */
        Jcore_DescMem ctxMem;
        // The layout lookup cannot fail here, because jcoreDeiProgramMosaicDesc has already
        // rejected an unknown id. ctxMem is a view into descMem rather than separate descriptor
        // memory, so the context descriptors join the same set.
        jcoreDeiMosaicContextMem(hObj->instObj, jcoreDeiGetLayoutObj(chObj, layoutId), descMem, &ctxMem);
        return jcoreDeiProgramContextDesc(hObj->instObj, chObj, &ctxMem);
    }
    return jcoreDeiProgramAllDesc(hObj->instObj, chObj, descMem);
}
