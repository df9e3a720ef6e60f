/*
 * Secondary path core: instances with their handle blocks and clock, the
 * channel pool, the format check, the two inbound descriptors and the extra
 * ones, the chroma up-sampler, frame-start events and per-frame updates.
 *
 * Host values the descriptor layer would assert on (pitches off the 16-byte
 * grid, misaligned frame addresses) are refused before anything is written;
 * the extra descriptors go two to a slot, each slot through its own pointer.
 */
#include "core/src/jcore_secPriv.h"

#include "common/src/jorv_debug.h"
#include "core/src/jcore_platform.h"

// Turns a channel's format into VPDMA descriptors and chroma up-sampler settings, reached through
// the SecCoreOps table. Jcore_secInit gives each instance a block of handles; an open claims a
// handle and its channel objects, and setting a format checks and stores it with the descriptor
// counts and overlay sizes. Descriptors and registers can be programmed after that, and buffer
// addresses are then patched in per frame. Handle use and an instance's mode change under the mask
// lock, while channel objects and open counts change under SecPoolSem. Run-time changes are tried
// on a copy of the format and stored once accepted.
Semaphore_Handle SecPoolSem;
// Entry b is TRUE while the handle block SecHandleMemPool[b] belongs to an instance.
UInt32 SecHandleMemFlag[JCORE_SEC_NUM_INST];
// Its numInstance also bounds the instance loops in open and de-initialisation, so it must match
// the filled part of SecInstObjects.
Jcore_Property SecProperty;
Jcore_SecInstObj SecInstObjects[JCORE_SEC_NUM_INST];
Jcore_SecHandleObj SecHandleMemPool[JCORE_SEC_NUM_INST][JCORE_SEC_MAX_HANDLES];
// One pool serves the handles of all instances; isAllocated marks an object as taken.
Jcore_SecChObj SecChannelMemPool[JCORE_SEC_NUM_CH_OBJS];

namespace {

// Jcore_secOpen returns the address of the handle object itself, so casting it back is enough.
Jcore_SecHandleObj *toHandle(Jcore_Handle handle)
{
    JORV_assert(NULL != handle);
    return static_cast<Jcore_SecHandleObj *>(handle);
}

// With perChCfg TRUE each channel has its own object. Otherwise all channels share handleContext,
// so a format set through channel 2 also holds for channel 0. chNum is not tested here; callers
// compare it with numCh first.
Jcore_SecChObj *secGetChObj(Jcore_SecHandleObj *hObj, UInt32 chNum)
{
    JORV_assert(NULL != hObj);
    return (TRUE == hObj->perChCfg) ? hObj->chObjs[chNum] : &hObj->handleContext;
}

// Fills in a consistent placeholder format: 720 pixels of packed YUYV at 2 bytes each give the
// pitch of 1440. isAllocated is left alone, as the pool owns it.
void secSetDefaultChInfo(Jcore_SecChObj *chObj, UInt32 chNum)
{
    Jcore_Format *f = &chObj->coreFmt;
    f->frameWidth = 720u;
    f->frameHeight = 480u;
    f->fmt.width = 720u;
    f->fmt.height = 480u;
    f->startX = 0u;
    f->startY = 0u;
    f->secScanFmt = TRLX_SF_PROGRESSIVE;
    f->memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
    f->fmt.channelNum = chNum;
    f->fmt.pitch[0] = 1440u;
    f->fmt.fieldMerged[0] = FALSE;
    f->fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
    f->fmt.scanFormat = TRLX_SF_PROGRESSIVE;
    f->fmt.bpp = TRLX_BPP_BITS16;
    f->fmt.reserved = NULL;
    // While this is FALSE, formatted() and Jcore_secGetDescInfo refuse the channel, so the
    // defaults are not programmed by mistake.
    chObj->state.isFormatSet = FALSE;
    chObj->state.isMultiWinMode = FALSE;
    Jcore_DescInfo *d = &chObj->descInfo;
    d->numInDataDesc = 0u;
    d->numOutDataDesc = 0u;
    d->shadowOvlySize = 0u;
    d->nonShadowOvlySize = 0u;
    d->horzCoeffOvlySize = 0u;
    d->vertCoeffOvlySize = 0u;
    d->vertBilinearCoeffOvlySize = 0u;
    chObj->numExtraDesc = 0u;
    chObj->isDummyNeeded = FALSE;
}

// One direction is enough: the answer is TRUE when either the horizontal or the vertical span
// falls short of the frame, and secProgramDataDesc then adds the zero-size pair.
UInt32 isDummyNeeded(const Jcore_Format *f)
{
    return ((TRUE == Jcore_spanFallsShort(f->startX, f->fmt.width, f->frameWidth)) ||
            (TRUE == Jcore_spanFallsShort(f->startY, f->fmt.height, f->frameHeight)))
               ? TRUE
               : FALSE;
}

// The object is looked up by address, so a pointer from outside the pool gives TRLX_EFAIL instead
// of a write to foreign memory. Returning an object twice trips the assert.
Int32 secFreeChannelMem(Jcore_SecChObj *chObj)
{
    Tarnos_SemLock lock(SecPoolSem);
    for (UInt32 i = 0u; i < JCORE_SEC_NUM_CH_OBJS; i++) {
        if (&SecChannelMemPool[i] == chObj) {
            JORV_assert(TRUE == chObj->isAllocated);
            chObj->isAllocated = FALSE;
            return JORV_SOK;
        }
    }
    return TRLX_EFAIL;
}

// Search and marking happen under one lock, so two opens cannot get the same object. The contents
// are not reset here; the caller does that with secSetDefaultChInfo. NULL means the pool is
// exhausted.
Jcore_SecChObj *secAllocChannelMem(void)
{
    Tarnos_SemLock lock(SecPoolSem);
    for (UInt32 i = 0u; i < JCORE_SEC_NUM_CH_OBJS; i++) {
        if (FALSE == SecChannelMemPool[i].isAllocated) {
            SecChannelMemPool[i].isAllocated = TRUE;
            return &SecChannelMemPool[i];
        }
    }
    return NULL;
}

/* Returns the handle's first numCh channel objects; the first failure. */
Int32 secFreeChannelObj(Jcore_SecHandleObj *hObj, UInt32 numCh)
{
    // A failure is remembered but does not end the loop, so the remaining channels still go back
    // to the pool.
    Int32 retVal = JORV_SOK;
    for (UInt32 ch = 0u; ch < numCh; ch++) {
        Jcore_SecChObj *chObj = hObj->chObjs[ch];
        if (NULL == chObj) {
            continue;
        }
        const Int32 status = secFreeChannelMem(chObj);
        if (JORV_SOK == status) {
            JorvUtils_memset(chObj, 0u, sizeof(*chObj));
        } else if (JORV_SOK == retVal) {
            retVal = status;
        }
        // Cleared after a failure too, so the handle keeps no pointer to an object it has given
        // up.
        hObj->chObjs[ch] = NULL;
    }
    return retVal;
}

// Gives the handle back to its instance. The channel objects must be returned before this, because
// numCh is zeroed here and the count would be lost.
Int32 secFreeHandleObj(Jcore_SecHandleObj *hObj)
{
    Jcore_SecInstObj *instObj = hObj->parent;
    Tarnos_MaskLock lock;
    UInt32 found = FALSE;
    UInt32 inUse = FALSE;
    // One pass answers two questions: whether the handle really lies in this instance's block, and
    // whether another handle of the instance is still in use.
    for (UInt32 h = 0u; h < instObj->numHandle; h++) {
        Jcore_SecHandleObj *o = &instObj->hObjs[h];
        if (o == hObj) {
            found = TRUE;
        } else if (TRUE == o->used) {
            inUse = TRUE;
        }
    }
    if (TRUE != found) {
        return TRLX_EFAIL;
    }
    JORV_assert(TRUE == hObj->used);
    hObj->used = FALSE;
    hObj->parent = NULL;
    hObj->perChCfg = FALSE;
    hObj->numCh = 0u;
    secSetDefaultChInfo(&hObj->handleContext, 0u);
    // The last handle to go frees the mode. With two memory handles open, closing the first keeps
    // JCORE_OPMODE_MEMORY; closing the second sets JCORE_OPMODE_INVALID, and the instance can then
    // be opened for display.
    if (FALSE == inUse) {
        instObj->curMode = JCORE_OPMODE_INVALID;
    }
    return JORV_SOK;
}

// Checks a format without changing anything, for both Jcore_secSetFormat and run-time updates. The
// tests up to the size check do not stop at the first fault, so one call prints each problem it
// finds.
Int32 secCheckFormat(const Jcore_SecHandleObj *hObj, const Jcore_Format *f)
{
    JORV_assert(NULL != hObj);
    JORV_assert(NULL != hObj->parent);
    JORV_assert(NULL != f);
    const TRLX_Format *fmt = &f->fmt;
    const UInt32 df = fmt->dataFormat;
    const UInt32 semi = ((TRLX_DF_YUV420SP_UV == df) || (TRLX_DF_YUV422SP_UV == df)) ? TRUE : FALSE;
    const UInt32 yuyv = (TRLX_DF_YUV422I_YUYV == df) ? TRUE : FALSE;
    Int32 retVal = JORV_SOK;
    // Pitches are in bytes. A semi-planar line needs as many bytes as pixels in both planes, since
    // the chroma plane interleaves two half-width components; packed YUYV needs twice that. A
    // width of 720 thus needs a pitch of at least 720 per plane, or 1440 for YUYV.
    if (((TRUE == semi) && ((fmt->width > fmt->pitch[0]) || (fmt->width > fmt->pitch[1]))) ||
        ((TRUE == yuyv) && ((2u * fmt->width) > fmt->pitch[0]))) {
        JORV_ERRPRINT("Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(fmt->pitch[0]),
                      static_cast<int>((TRUE == yuyv) ? (2u * fmt->width) : fmt->width));
        retVal = TRLX_EINVALID_PARAMS;
    }
    /* The descriptor layer takes only line strides on the 16-byte grid. */
    const UInt32 planes = (TRUE == semi) ? 2u : ((TRUE == yuyv) ? 1u : 0u);
    // A pitch of 1440 passes, being 90 times 16, while 1448 leaves 8 and is refused. For an
    // unsupported format planes is 0, and the test below refuses it.
    for (UInt32 p = 0u; p < planes; p++) {
        if (0u != (fmt->pitch[p] % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
            JORV_ERRPRINT("Pitch (%d) of plane %d not a multiple of %d bytes!!\n", static_cast<int>(fmt->pitch[p]),
                          static_cast<int>(p), static_cast<int>(JORVHAL_VPDMA_LINE_STRIDE_ALIGN));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    if ((FALSE == semi) && (FALSE == yuyv)) {
        JORV_ERRPRINT("Buffer format (%d) not supported!!\n", static_cast<int>(df));
        retVal = TRLX_EINVALID_PARAMS;
    }
    // Two neighbouring pixels share one chroma pair in all the formats taken here, so a window
    // cannot begin or end inside such a pair.
    if ((0u != (fmt->width & 1u)) || (0u != (f->startX & 1u))) {
        JORV_ERRPRINT("Width(%d)/StartX(%d) can't be odd!!\n", static_cast<int>(fmt->width),
                      static_cast<int>(f->startX));
        retVal = TRLX_EINVALID_PARAMS;
    }
    if (TRLX_DF_YUV420SP_UV == df) {
        // An interlaced 4:2:0 chroma field has a quarter of the frame's lines: secProgramDataDesc
        // shifts the height right by 2, so 480 becomes 120. A multiple of 4 makes that division
        // exact, for the start line as well.
        if ((TRLX_SF_INTERLACED == fmt->scanFormat) && (JCORE_OPMODE_DISPLAY == hObj->parent->curMode)) {
            if ((0u != (fmt->height & 3u)) || (0u != (f->startY & 3u))) {
                JORV_ERRPRINT("Height(%d)/StartY(%d) should be multiple of 4 for YUV420 format in display mode!!\n",
                              static_cast<int>(fmt->height), static_cast<int>(f->startY));
                retVal = TRLX_EINVALID_PARAMS;
            }
        } else if ((0u != (fmt->height & 1u)) || (0u != (f->startY & 1u))) {
            JORV_ERRPRINT("Height(%d)/StartY(%d) can't be odd for YUV420 format!!\n", static_cast<int>(fmt->height),
                          static_cast<int>(f->startY));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    if (TRUE != Jcore_spanFits(f->startX, fmt->width, f->frameWidth)) {
        JORV_ERRPRINT("Frame Width (%u) less than Width + startX (%u)!!\n", static_cast<unsigned>(f->frameWidth),
                      static_cast<unsigned>(Jcore_spanEnd(f->startX, fmt->width)));
        retVal = TRLX_EINVALID_PARAMS;
    }
    if (TRUE != Jcore_spanFits(f->startY, fmt->height, f->frameHeight)) {
        JORV_ERRPRINT("Frame Height (%u) less than Height + startY (%u)!!\n", static_cast<unsigned>(f->frameHeight),
                      static_cast<unsigned>(Jcore_spanEnd(f->startY, fmt->height)));
        retVal = TRLX_EINVALID_PARAMS;
    }
    // Together with the next test this demands that the buffer is scanned the way the path is; no
    // conversion is done in either direction.
    if ((TRLX_SF_INTERLACED == f->secScanFmt) && (TRLX_SF_INTERLACED != fmt->scanFormat)) {
        JORV_ERRPRINT("Progressive to Interlaced conversion not supported!!\n");
        retVal = TRLX_EINVALID_PARAMS;
    }
    if ((TRLX_SF_PROGRESSIVE == f->secScanFmt) && (TRLX_SF_PROGRESSIVE != fmt->scanFormat)) {
        JORV_ERRPRINT("Interlaced to Progressive conversion not supported!!\n");
        retVal = TRLX_EINVALID_PARAMS;
    }
    // The VPDMA layer is asked about the size once the format has passed the tests above.
    if (JORV_SOK != retVal) {
        return retVal;
    }
    // memType is masked as in secProgramDataDesc, so the size is judged for the same memory type
    // that the descriptor will carry.
    const Int32 status = JorvHal_vpdmaIsValidSize(hObj->parent->vpdmaPath, df,
                                                  static_cast<JorvHal_VpdmaMemoryType>(f->memType & 1u), fmt->width,
                                                  fmt->height);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Wrong Input Size!!\n");
        return status;
    }
    return JORV_SOK;
}

// Finds the place of half descriptor n, counted from slot base: n / 2 picks the slot and n % 2 the
// half. With base 0, n = 3 lands in slot 1, one control descriptor size in. Slots are reached
// through their own pointers, so they need not be adjacent in memory.
Ptr halfSlot(const Jcore_DescMem *descMem, UInt32 base, UInt32 n)
{
    Ptr slot = descMem->multiWinDataDesc[base + (n / 2u)];
    JORV_assert(NULL != slot);
    return static_cast<UInt8 *>(slot) + ((n % 2u) * JORVHAL_VPDMA_CTRL_DESC_SIZE);
}

// Writes the whole descriptor set of a channel from its stored format: the luma and chroma
// fetches, then the zero-size pair or dummies in slots 0 and 1, then, for display, control
// descriptors in slots 2 and 3. Buffer addresses of the two fetches are not set here;
// Jcore_secUpdateDesc supplies them.
Int32 secProgramDataDesc(const Jcore_SecHandleObj *hObj, const Jcore_SecChObj *chObj, const Jcore_DescMem *descMem)
{
    const Jcore_SecInstObj *instObj = hObj->parent;
    const Jcore_Format *f = &chObj->coreFmt;
    const UInt32 display = (JCORE_OPMODE_DISPLAY == instObj->curMode) ? TRUE : FALSE;
    const UInt32 field = (TRLX_SF_INTERLACED == f->fmt.scanFormat) ? TRUE : FALSE;
    // Kept beyond the loop because the zero-size pair is derived from the finished parameters of
    // both channels.
    JorvHal_VpdmaInDescParams prms[2] = {};
    for (UInt32 i = 0u; i < 2u; i++) {
        JorvHal_VpdmaInDescParams &r = prms[i];
        r.channel = instObj->channels[i];
        r.nextChannel = r.channel;
        r.transWidth = static_cast<UInt16>(f->fmt.width);
        r.frameWidth = static_cast<UInt16>(f->frameWidth);
        r.startX = static_cast<UInt16>(f->startX);
        // bufIndex maps a channel to its plane. For packed YUYV both entries are 0, so both
        // channels describe the same buffer with the same pitch.
        r.lineStride = static_cast<UInt16>(f->fmt.pitch[chObj->bufIndex[i]]);
        r.priority = (TRUE == display) ? JORVHAL_VPDMA_DATADESCPRIO_1 : JORVHAL_VPDMA_DATADESCPRIO_7;
        r.memType = static_cast<JorvHal_VpdmaMemoryType>(f->memType & 1u);
        // Counts how often the line numbers are halved: once for a field, once more for 4:2:0
        // chroma. For 480 lines, interlaced luma gets 240 and interlaced 4:2:0 chroma 120;
        // progressive 4:2:0 gets 480 and 240.
        UInt32 shift = (TRUE == field) ? 1u : 0u;
        // In a merged buffer the lines of the two fields alternate, so fetching one field must
        // step over the other's lines. Separate field buffers are read line by line.
        r.lineSkip = ((TRUE == field) && (TRUE == f->fmt.fieldMerged[chObj->bufIndex[i]])) ? JORVHAL_VPDMA_LS_2
                                                                                          : JORVHAL_VPDMA_LS_1;
        switch (f->fmt.dataFormat) {
        case TRLX_DF_YUV420SP_UV:
            r.dataType = (0u == i) ? JORVHAL_VPDMA_CHANDT_Y420 : JORVHAL_VPDMA_CHANDT_C420;
            // i is 1 for the chroma channel, which adds the extra halving there and leaves luma as
            // it is.
            shift += i;
            break;
        case TRLX_DF_YUV422SP_UV:
            r.dataType = (0u == i) ? JORVHAL_VPDMA_CHANDT_Y422 : JORVHAL_VPDMA_CHANDT_C422;
            break;
        // This is YUYV, as secCheckFormat lets no other format through besides the two above.
        default:
            r.dataType = JORVHAL_VPDMA_CHANDT_YC422;
            break;
        }
        // Height, frame height and start line take the same shift, so the window keeps its place
        // in the frame when counted in lines of this plane.
        r.transHeight = static_cast<UInt16>(f->fmt.height >> shift);
        r.frameHeight = static_cast<UInt16>(f->frameHeight >> shift);
        r.startY = static_cast<UInt16>(f->startY >> shift);
        JORV_assert(NULL != descMem->inDataDesc[i]);
        const Int32 status = JorvHal_vpdmaCreateInBoundDataDesc(descMem->inDataDesc[i], &r);
        if (JORV_SOK != status) {
            JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
            return status;
        }
    }
    if (TRUE == chObj->isDummyNeeded) {
        // The order of the pair depends on the platform, so it is asked for here rather than fixed
        // in the slot layout.
        const UInt32 swap = jcoreZeroSizeChromaFirst();
        for (UInt32 i = 0u; i < 2u; i++) {
            // Each filler starts as a copy of its channel's fetch, then gets no size and a start
            // at the far corner of the frame. frameHeight is already halved for the plane, so the
            // corner fits luma and chroma alike.
            JorvHal_VpdmaInDescParams r = prms[i];
            r.transWidth = 0u;
            r.transHeight = 0u;
            r.startX = r.frameWidth;
            r.startY = r.frameHeight;
            // With chroma first, luma (i = 0) goes to slot 1 and chroma (i = 1) to slot 0;
            // otherwise slot and channel numbers agree.
            Ptr desc = descMem->multiWinDataDesc[(TRUE == swap) ? (1u - i) : i];
            JORV_assert(NULL != desc);
            const Int32 status = JorvHal_vpdmaCreateInBoundDataDesc(desc, &r);
            if (JORV_SOK != status) {
                JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
                return status;
            }
            // The descriptor's own address serves as the buffer address. Jcore_secUpdateDesc
            // patches just the two inDataDesc entries, so the pair needs its address from here.
            JorvHal_vpdmaSetAddress(desc, 0u, desc);
        }
    } else if ((TRUE == display) || (0u != chObj->numExtraDesc)) {
        /* Slots the format announced stay in the set: without a zero-size
         * pair to hold (a memory-mode run-time change may remove it) they
         * hold dummies, never a stale pair. */
        for (UInt32 k = 0u; k < 4u; k++) {
            // Four dummies fill slots 0 and 1, two halves each, which is the same space the pair
            // would occupy.
            JorvHal_vpdmaCreateDummyDesc(halfSlot(descMem, 0u, k));
        }
    }
    // Slot 2 takes the SOCH control descriptors of both channels and slot 3 their abort
    // descriptors. Both slots exist in display mode, where Jcore_secSetFormat announces four.
    if (TRUE == display) {
        for (UInt32 i = 0u; i < 2u; i++) {
            JorvHal_vpdmaCreateSOCHCtrlDesc(halfSlot(descMem, 2u, i), instObj->channels[i]);
            JorvHal_vpdmaCreateAbortCtrlDesc(halfSlot(descMem, 3u, i), instObj->channels[i]);
        }
    }
    return JORV_SOK;
}

/* The channel object after the channel and format tests of an operation. */
Int32 formatted(Jcore_SecHandleObj *hObj, UInt32 chNum, Jcore_SecChObj **chObj)
{
    // This test has to precede secGetChObj, which indexes with chNum as it comes.
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    *chObj = secGetChObj(hObj, chNum);
    JORV_assert(NULL != *chObj);
    if (TRUE != (*chObj)->state.isFormatSet) {
        JORV_ERRPRINT("Set the format before setting the descriptors!!\n");
        return TRLX_EBADARGS;
    }
    return JORV_SOK;
}

/* ----------------------------------------------------------- operations */

Int32 Jcore_secGetProperty(Jcore_Handle handle, Jcore_Property *property)
{
    (void)handle;
    // The properties describe the core as a whole and not an instance, so the handle plays no
    // part.
    JORV_assert(NULL != property);
    JorvUtils_memcpy(property, &SecProperty, sizeof(*property));
    return JORV_SOK;
}

// Claims the instance's handle first, then one channel object per channel, then the clock. Each
// stage can thus be undone from the ones before it when it fails. NULL reports failure.
Jcore_Handle Jcore_secOpen(UInt32 instId, Jcore_OpMode mode, UInt32 numCh, UInt32 perChCfg)
{
    // Instance 0 can be opened in memory mode alone.
    JORV_assert((0u != instId) || (JCORE_OPMODE_MEMORY == mode));
    JORV_assert((JCORE_OPMODE_MEMORY == mode) || (JCORE_OPMODE_DISPLAY == mode));
    JORV_assert((numCh >= 1u));
    JORV_assert((numCh <= JCORE_SEC_MAX_CHANNELS_PER_INST));
    JORV_assert((JCORE_OPMODE_DISPLAY != mode) || (numCh <= JCORE_MAX_DISPLAY_CH));
    // A display handle uses one shared configuration, which is why Jcore_secUpdateDesc can use
    // channel 0 for it.
    JORV_assert((JCORE_OPMODE_DISPLAY != mode) || (FALSE == perChCfg));
    Jcore_SecInstObj *instObj = NULL;
    for (UInt32 i = 0u; i < SecProperty.numInstance; i++) {
        if (SecInstObjects[i].instId == instId) {
            instObj = &SecInstObjects[i];
            break;
        }
    }
    Jcore_SecHandleObj *hObj = NULL;
    bool modeClash = false;
    // hObjs is NULL for an instance that has no handle block, and such an instance cannot be
    // opened.
    if ((NULL != instObj) && (NULL != instObj->hObjs)) {
        Tarnos_MaskLock lock;
        /* The clash is printed once the mask is restored. */
        modeClash = (JCORE_OPMODE_DISPLAY == instObj->curMode) ||
                    ((JCORE_OPMODE_MEMORY == instObj->curMode) && (JCORE_OPMODE_MEMORY != mode));
        // A display instance takes no second handle, not even another display one. A memory
        // instance accepts further memory handles as long as one is free. Handle and mode are
        // claimed under the same lock, so a competing open sees both or neither.
        if (!modeClash) {
            for (UInt32 h = 0u; h < instObj->numHandle; h++) {
                if (FALSE == instObj->hObjs[h].used) {
                    hObj = &instObj->hObjs[h];
                    hObj->used = TRUE;
                    hObj->parent = instObj;
                    instObj->curMode = mode;
                    break;
                }
            }
        }
    }
    if (modeClash) {
        JORV_ERRPRINT("Already opened mode and requested mode not matching!!\n");
    }
    // Reached for an unknown instance, a mode clash or a full handle block; nothing has been
    // claimed in these cases.
    if (NULL == hObj) {
        JORV_ERRPRINT("Handle allocation failed!!\n");
        return NULL;
    }
    for (UInt32 ch = 0u; ch < numCh; ch++) {
        Jcore_SecChObj *chObj = secAllocChannelMem();
        if (NULL == chObj) {
            JORV_ERRPRINT("Channel Object memory alloc failed!!\n");
            JORV_ERRPRINT("Channel Object memory alloc failed for channel %d!!\n", static_cast<int>(ch));
            // Only the ch objects obtained so far are returned. The clock has not been touched
            // yet, and secFreeHandleObj also resets the mode if no other handle holds the
            // instance.
            for (UInt32 k = 0u; k < ch; k++) {
                (void)secFreeChannelMem(hObj->chObjs[k]);
                hObj->chObjs[k] = NULL;
            }
            JORV_ERRPRINT("Channel allocation failed!!\n");
            (void)secFreeHandleObj(hObj);
            return NULL;
        }
        secSetDefaultChInfo(chObj, ch);
        hObj->chObjs[ch] = chObj;
    }
    // Stored once all channels have their objects, so numCh counts just entries that are filled.
    hObj->perChCfg = perChCfg;
    hObj->numCh = numCh;
    secSetDefaultChInfo(&hObj->handleContext, 0u);
    {
        Tarnos_SemLock lock(SecPoolSem);
        // The first open of an instance enables its module; later ones merely raise the count.
        // Test and increment share one lock with the close, so a closing handle cannot switch the
        // module off under a new one.
        if (0u == instObj->openCnt) {
            (void)JorvHal_jorvClkcModuleEnable(instObj->module, TRUE);
        }
        instObj->openCnt++;
    }
    return hObj;
}

// Undoes an open in the reverse sense: channels, handle, then the clock. A failing step does not
// stop the later ones, and the first error is returned.
Int32 Jcore_secClose(Jcore_Handle handle)
{
    Jcore_SecHandleObj *hObj = toHandle(handle);
    // Fetched now because secFreeHandleObj clears hObj->parent, while the open count is still
    // needed after it.
    Jcore_SecInstObj *instObj = hObj->parent;
    JORV_assert(NULL != instObj);
    Int32 retVal = secFreeChannelObj(hObj, hObj->numCh);
    Int32 status = secFreeHandleObj(hObj);
    retVal = (JORV_SOK != retVal) ? retVal : status;
    Tarnos_SemLock lock(SecPoolSem);
    // The test keeps the unsigned count from wrapping below zero.
    if (instObj->openCnt > 0u) {
        instObj->openCnt--;
        if (0u == instObj->openCnt) {
            status = JorvHal_jorvClkcModuleEnable(instObj->module, FALSE);
            retVal = (JORV_SOK != retVal) ? retVal : status;
        }
    }
    return retVal;
}

// Checks the format before storing any of it, so a refused format leaves the previous one and its
// descriptor counts in use.
Int32 Jcore_secSetFormat(Jcore_Handle handle, UInt32 chNum, const Jcore_Format *coreFmt)
{
    Jcore_SecHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != coreFmt);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    Jcore_SecChObj *chObj = secGetChObj(hObj, chNum);
    JORV_assert(NULL != chObj);
    const Int32 status = secCheckFormat(hObj, coreFmt);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Invalid Format!!\n");
        return status;
    }
    Jcore_SecInstObj *instObj = hObj->parent;
    const UInt32 display = (JCORE_OPMODE_DISPLAY == instObj->curMode) ? TRUE : FALSE;
    chObj->isDummyNeeded = isDummyNeeded(coreFmt);
    // Display mode reserves four slots whatever the window: two for the zero-size pair or its
    // dummies and two for control descriptors. Memory mode gets two when the pair is needed and
    // none otherwise. secRtCandidate later measures run-time changes against this number.
    chObj->numExtraDesc = (TRUE == display) ? 4u : ((TRUE == chObj->isDummyNeeded) ? 2u : 0u);
    Jcore_DescInfo *d = &chObj->descInfo;
    d->numInDataDesc = 2u;
    d->numOutDataDesc = 0u;
    d->numMultiWinDataDesc = chObj->numExtraDesc;
    d->horzCoeffOvlySize = 0u;
    d->vertCoeffOvlySize = 0u;
    d->vertBilinearCoeffOvlySize = 0u;
    d->numChannels = instObj->numVpdmaCh;
    d->socChNum[0] = instObj->channels[0];
    d->socChNum[1] = instObj->channels[1];
    if (TRUE == display) {
        // No overlay memory is asked for in display mode.
        d->shadowOvlySize = 0u;
        d->nonShadowOvlySize = 0u;
    } else {
        // Memory mode takes its overlay size from the up-sampler, so the instance must have been
        // given one.
        JORV_assert(NULL != instObj->chrusHandle);
        d->shadowOvlySize = JorvHal_chrusGetConfigOvlySize(instObj->chrusHandle);
        for (UInt32 i = 0u; i < JCORE_SEC_NUM_VPDMA_CH; i++) {
            // The client register addresses of both channels, kept in the instance because
            // Jcore_secProgramReg builds the register overlay from the same list.
            instObj->fsRegOffset[i] =
                reinterpret_cast<UInt32 *>(Jorv_addrToPtr(JorvHal_vpdmaGetClientRegAddr(instObj->channels[i])));
        }
        // virtRegOffset goes along with the size calculation and is later used by
        // Jcore_secSetFSEvent to address each register, so a format has to be set before
        // frame-start events go to an overlay.
        d->nonShadowOvlySize =
            JorvHal_vpdmaCalcRegOvlyMemSize(instObj->fsRegOffset, JCORE_SEC_NUM_VPDMA_CH, instObj->virtRegOffset);
    }
    JorvUtils_memcpy(&chObj->coreFmt, coreFmt, sizeof(*coreFmt));
    chObj->bufIndex[0] = 0u;
    // Packed YUYV has a single plane, so the chroma channel reads plane 0 as well; the semi-planar
    // formats keep chroma in plane 1.
    chObj->bufIndex[1] = (TRLX_DF_YUV422I_YUYV == coreFmt->fmt.dataFormat) ? 0u : 1u;
    // Set after the rest is stored, as this flag opens the channel for programming.
    chObj->state.isFormatSet = TRUE;
    return JORV_SOK;
}

Int32 Jcore_secGetFormat(Jcore_Handle handle, UInt32 chNum, Jcore_Format *coreFmt)
{
    Jcore_SecHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != coreFmt);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    // No test for a set format: before the first one the caller receives the defaults from
    // secSetDefaultChInfo.
    const Jcore_SecChObj *chObj = secGetChObj(hObj, chNum);
    JORV_assert(NULL != chObj);
    JorvUtils_memcpy(coreFmt, &chObj->coreFmt, sizeof(*coreFmt));
    return JORV_SOK;
}

Int32 Jcore_secGetDescInfo(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, Jcore_DescInfo *descInfo)
{
    (void)layoutId;
    Jcore_SecHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descInfo);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const Jcore_SecChObj *chObj = secGetChObj(hObj, chNum);
    JORV_assert(NULL != chObj);
    // Before a format is set the counts are still zero and would lead the caller to reserve too
    // little memory.
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the parameter before getting the descriptor info!!\n");
        return TRLX_EFAIL;
    }
    JorvUtils_memcpy(descInfo, &chObj->descInfo, sizeof(*descInfo));
    return JORV_SOK;
}

Int32 Jcore_secSetFSEvent(Jcore_Handle handle, UInt32 chNum, JorvHal_VpdmaFSEvent fsEvent,
                          const Jcore_DescMem *descMem)
{
    Jcore_SecHandleObj *hObj = toHandle(handle);
    Ptr ovly = NULL;
    // Without descriptor memory ovly stays NULL and no overlay is named in the calls below. If the
    // memory is given, its non-shadow overlay must exist.
    if (NULL != descMem) {
        JORV_assert(NULL != descMem->nonShadowOvlyMem);
        ovly = descMem->nonShadowOvlyMem;
    }
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const Jcore_SecChObj *chObj = secGetChObj(hObj, chNum);
    JORV_assert(NULL != chObj);
    const Jcore_SecInstObj *instObj = hObj->parent;
    const UInt32 df = chObj->coreFmt.fmt.dataFormat;
    // The line mode depends on the chroma lines: 4:2:2 has one for each luma line, 4:2:0 one for
    // every two. Luma uses JORVHAL_VPDMA_LM_0 for all formats.
    const JorvHal_VpdmaLineMode chromaLm =
        ((TRLX_DF_YUV422I_YUYV == df) || (TRLX_DF_YUV422SP_UV == df)) ? JORVHAL_VPDMA_LM_1 : JORVHAL_VPDMA_LM_0;
    JorvHal_vpdmaSetFrameStartEvent(instObj->channels[0], fsEvent, JORVHAL_VPDMA_LM_0, ovly,
                                    instObj->virtRegOffset[0]);
    JorvHal_vpdmaSetFrameStartEvent(instObj->channels[1], fsEvent, chromaLm, ovly, instObj->virtRegOffset[1]);
    return JORV_SOK;
}

// Rewrites the complete set from the stored format, so it can be repeated after a format change
// with the same memory, provided the announced slots are there.
Int32 Jcore_secProgramDesc(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, const Jcore_DescMem *descMem)
{
    (void)layoutId;
    Jcore_SecHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    Jcore_SecChObj *chObj = NULL;
    const Int32 status = formatted(hObj, chNum, &chObj);
    if (JORV_SOK != status) {
        return status;
    }
    return secProgramDataDesc(hObj, chObj, descMem);
}

Int32 Jcore_secProgramReg(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem)
{
    Jcore_SecHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != hObj->parent);
    Jcore_SecChObj *chObj = NULL;
    Int32 status = formatted(hObj, chNum, &chObj);
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_SecInstObj *instObj = hObj->parent;
    const UInt32 df = chObj->coreFmt.fmt.dataFormat;
    // 4:2:0 needs its missing chroma lines made up and runs in mode A; both 4:2:2 formats already
    // have them and use mode B.
    chObj->chrusConfig.cfgMode = (TRLX_DF_YUV420SP_UV == df) ? JORVHAL_CHRUS_CFGMODE_A : JORVHAL_CHRUS_CFGMODE_B;
    chObj->chrusConfig.mode =
        (TRLX_SF_INTERLACED == chObj->coreFmt.fmt.scanFormat) ? JORV_SF_INTERLACED : JORV_SF_PROGRESSIVE;
    chObj->chrusConfig.coeff = NULL;
    // An overlay has to be created before the configuration is written into it. Without one the
    // same configuration is set with a NULL overlay.
    if ((NULL != descMem) && (NULL != descMem->shadowOvlyMem)) {
        status = JorvHal_chrusCreateConfigOvly(instObj->chrusHandle, descMem->shadowOvlyMem);
        if (JORV_SOK != status) {
            return status;
        }
        status = JorvHal_chrusSetConfig(instObj->chrusHandle, &chObj->chrusConfig, descMem->shadowOvlyMem);
    } else {
        status = JorvHal_chrusSetConfig(instObj->chrusHandle, &chObj->chrusConfig, NULL);
    }
    // Skipped after an up-sampler failure. The register list comes from Jcore_secSetFormat, which
    // fills it in memory mode.
    if ((JORV_SOK == status) && (NULL != descMem) && (NULL != descMem->nonShadowOvlyMem)) {
        status = JorvHal_vpdmaCreateRegOverlay(instObj->fsRegOffset,
                                               JCORE_SEC_NUM_VPDMA_CH, descMem->nonShadowOvlyMem);
    }
    return status;
}

Int32 Jcore_secUpdateDesc(Jcore_Handle handle, const Jcore_DescMem *descMem, const TRLX_Frame *frame, UInt32 fid)
{
    Jcore_SecHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != frame);
    JORV_assert(NULL != hObj->parent);
    // A display handle has one shared configuration, so the frame's channel number is ignored
    // there; in memory mode it selects the channel.
    const UInt32 chNum = (JCORE_OPMODE_DISPLAY == hObj->parent->curMode) ? 0u : frame->channelNum;
    Jcore_SecChObj *chObj = NULL;
    const Int32 status = formatted(hObj, chNum, &chObj);
    if (JORV_SOK != status) {
        return status;
    }
    /* Only the two rows of addr exist: field 1's row for fid 1 only. */
    const UInt32 row = (1u == fid) ? 1u : 0u;
    // Both addresses are tested before either is written, so a refused frame cannot leave luma
    // pointing to the new buffer and chroma to the old one.
    for (UInt32 i = 0u; i < 2u; i++) {
        const Ptr addr = frame->addr[row][chObj->bufIndex[i]];
        if (0u != (Jorv_ptrToAddr(addr) & (JORVHAL_VPDMA_BUF_ADDR_ALIGN - 1u))) {
            JORV_ERRPRINT("Buffer address (0x%08x) not aligned to %d bytes!!\n",
                          static_cast<unsigned>(Jorv_ptrToAddr(addr)), static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
            return TRLX_EINVALID_PARAMS;
        }
    }
    for (UInt32 i = 0u; i < 2u; i++) {
        JORV_assert(NULL != descMem->inDataDesc[i]);
        // fid goes to the descriptor as given, while row stays within the two rows: a fid of 2
        // reads row 0. For YUYV both descriptors receive the same address.
        JorvHal_vpdmaSetAddress(descMem->inDataDesc[i], fid, frame->addr[row][chObj->bufIndex[i]]);
    }
    return JORV_SOK;
}

/* The channel's format as the run-time records would leave it (*f, with
 * whether it needs the zero-size pair), checked as setFormat checks; the
 * refusal is printed. */
Int32 secRtCandidate(const Jcore_SecHandleObj *hObj, const Jcore_SecChObj *chObj, const Jcore_SecRtParams *rt,
                     Jcore_Format *f, UInt32 *dummy)
{
    const UInt32 memory = (JCORE_OPMODE_MEMORY == hObj->parent->curMode) ? TRUE : FALSE;
    *f = chObj->coreFmt;
    // A missing record leaves that part of the stored format as it is, so size and position can be
    // changed separately.
    if (NULL != rt->inFrmPrms) {
        f->fmt.width = rt->inFrmPrms->width;
        f->fmt.height = rt->inFrmPrms->height;
        // In memory mode the new size is the whole frame. In display mode the frame stays as the
        // format set it, and the new size is a window inside it.
        if (TRUE == memory) {
            f->frameWidth = rt->inFrmPrms->width;
            f->frameHeight = rt->inFrmPrms->height;
            f->memType = rt->inFrmPrms->memType;
        }
        for (UInt32 p = 0u; p < TRLX_MAX_PLANES; p++) {
            f->fmt.pitch[p] = rt->inFrmPrms->pitch[p];
        }
    }
    if (NULL != rt->posCfg) {
        f->startX = rt->posCfg->startX;
        f->startY = rt->posCfg->startY;
    }
    *dummy = isDummyNeeded(f);
    // The candidate meets the same rules as a format set in advance, so a run-time change cannot
    // bring in a pitch or window that Jcore_secSetFormat would refuse.
    Int32 status = secCheckFormat(hObj, f);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Invalid runtime parameters!!\n");
    } else if ((TRUE == memory) && (TRUE == *dummy) && (0u == chObj->numExtraDesc)) {
        /* setFormat announced no slots for the zero-size pair. */
        JORV_ERRPRINT("Runtime parameters need descriptors the format did not announce!!\n");
        // Display mode is exempt because its slots are reserved in any case; in memory mode the
        // pair would be written to slots the caller was not told to provide.
        status = TRLX_EINVALID_PARAMS;
    }
    return status;
}

Int32 Jcore_secUpdateRtMem(Jcore_Handle handle, const Jcore_DescMem *descMem, UInt32 chNum, const void *rtPrms,
                           UInt32 frmIdx)
{
    (void)frmIdx;
    Jcore_SecHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    Jcore_SecChObj *chObj = NULL;
    Int32 status = formatted(hObj, chNum, &chObj);
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_SecRtParams *rt = static_cast<const Jcore_SecRtParams *>(rtPrms);
    // Without run-time parameters the descriptors are simply written again from the stored format.
    if (NULL != rt) {
        Jcore_Format f;
        UInt32 dummy = FALSE;
        // The changes are worked out in the local copy f, so a refusal leaves the channel and its
        // descriptors as they were.
        status = secRtCandidate(hObj, chObj, rt, &f, &dummy);
        if (JORV_SOK != status) {
            JORV_ERRPRINT("Update RT params failed for channel %d!!\n", static_cast<int>(chNum));
            return status;
        }
        // Format and flag belong together: secProgramDataDesc reads both, and an old flag would
        // give the new window the wrong filler. numExtraDesc keeps its value, since the slots were
        // fixed when the format was set.
        chObj->coreFmt = f;
        chObj->isDummyNeeded = dummy;
    }
    status = secProgramDataDesc(hObj, chObj, descMem);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Update RT memory failed for channel %d!!\n", static_cast<int>(chNum));
    }
    return status;
}

/* JCORE_CMD_CHECK_RT only. */
Int32 Jcore_secControl(Jcore_Handle handle, UInt32 cmd, Ptr args)
{
    // A dry run of Jcore_secUpdateRtMem: it applies the same tests and returns their result, but
    // stores nothing and writes no descriptor.
    Jcore_SecHandleObj *hObj = toHandle(handle);
    if ((JCORE_CMD_CHECK_RT != cmd) || (NULL == args)) {
        JORV_ERRPRINT("Unsupported IOCTL\n");
        return TRLX_EUNSUPPORTED_CMD;
    }
    const Jcore_RtCheck *c = static_cast<const Jcore_RtCheck *>(args);
    Jcore_SecChObj *chObj = NULL;
    const Int32 status = formatted(hObj, c->chNum, &chObj);
    // With no run-time parameters the answer is just whether the channel exists and has a format.
    if ((JORV_SOK != status) || (NULL == c->rtPrms)) {
        return status;
    }
    Jcore_Format f;
    UInt32 dummy = FALSE;
    // The candidate and its flag are dropped; the status is the answer.
    return secRtCandidate(hObj, chObj, static_cast<const Jcore_SecRtParams *>(c->rtPrms), &f, &dummy);
}

} // namespace

// The entries are matched by position, so their order must follow the members of Jcore_Ops. NULL
// marks an operation this core does not offer.
const Jcore_Ops SecCoreOps = {
    Jcore_secGetProperty,
    Jcore_secOpen,
    Jcore_secClose,
    Jcore_secSetFormat,
    Jcore_secGetFormat,
    NULL,                 /* setMultiWinCfg */
    NULL,                 /* createLayout */
    NULL,                 /* deleteLayout */
    Jcore_secGetDescInfo,
    Jcore_secSetFSEvent,
    NULL,                 /* setParams */
    NULL,                 /* getParams */
    Jcore_secControl,
    Jcore_secProgramDesc,
    Jcore_secProgramReg,
    Jcore_secUpdateDesc,
    NULL,                 /* updateMultiDesc */
    NULL,                 /* getDeiCtxInfo */
    NULL,                 /* updateContext */
    Jcore_secUpdateRtMem,
    NULL,                 /* programScCoeff */
    NULL,                 /* updateMode */
    NULL,                 /* getScFactorConfig */
};

// Also serves as the clean-up of a failed Jcore_secInit, so it copes with instances that have no
// handle block and with a missing semaphore.
Int32 Jcore_secDeInit(void)
{
    for (UInt32 i = 0u; i < SecProperty.numInstance; i++) {
        Jcore_SecInstObj *instObj = &SecInstObjects[i];
        instObj->instId = 0u;
        instObj->channels[0] = static_cast<JorvHal_VpdmaChannel>(0);
        instObj->channels[1] = static_cast<JorvHal_VpdmaChannel>(0);
        instObj->curMode = JCORE_OPMODE_INVALID;
        if (NULL != instObj->hObjs) {
            // The block is found by comparing addresses, as the instance does not record its index
            // in the pool.
            for (UInt32 b = 0u; b < JCORE_SEC_NUM_INST; b++) {
                if (SecHandleMemPool[b] == instObj->hObjs) {
                    JORV_assert(TRUE == SecHandleMemFlag[b]);
                    SecHandleMemFlag[b] = FALSE;
                }
            }
            instObj->hObjs = NULL;
            instObj->numHandle = 0u;
        }
    }
    SecProperty.numInstance = 0u;
    // Tested and then cleared, so a repeated call does not delete the semaphore twice.
    if (NULL != SecPoolSem) {
        Semaphore_delete(&SecPoolSem);
        SecPoolSem = NULL;
    }
    return JORV_SOK;
}

// Resets all pools and then sets up one instance per entry of initPrms. Since this wipes the
// handle and channel objects, it must not run while handles are open.
Int32 Jcore_secInit(UInt32 numInst, const Jcore_SecInitParams *initPrms)
{
    JORV_assert(NULL != initPrms);
    JORV_assert(numInst <= JCORE_SEC_NUM_INST);
    // Zeroing makes the flags FALSE and the hObjs pointers NULL, which the block search and the
    // clean-up below depend on.
    JorvUtils_memset(SecInstObjects, 0u, sizeof(SecInstObjects));
    JorvUtils_memset(&SecProperty, 0u, sizeof(SecProperty));
    JorvUtils_memset(SecHandleMemPool, 0u, sizeof(SecHandleMemPool));
    JorvUtils_memset(SecChannelMemPool, 0u, sizeof(SecChannelMemPool));
    JorvUtils_memset(SecHandleMemFlag, 0u, sizeof(SecHandleMemFlag));
    // A count of 1 makes the semaphore a lock for one holder at a time.
    SecPoolSem = Semaphore_create(1, NULL);
    if (NULL == SecPoolSem) {
        JORV_ERRPRINT("Sem create failed!!\n");
        (void)Jcore_secDeInit();
        return TRLX_EALLOC;
    }
    // Limited again after the assert, so the instance loops stay within the arrays even if
    // execution goes on past it. The count is set before the loop, so a failure midway lets
    // Jcore_secDeInit reach the instances already set up.
    SecProperty.numInstance = (numInst <= JCORE_SEC_NUM_INST) ? numInst : JCORE_SEC_NUM_INST;
    SecProperty.name = JCORE_TYPE_SEC;
    SecProperty.type = JCORE_TYPE_INPUT;
    SecProperty.internalContext = FALSE;
    for (UInt32 i = 0u; i < SecProperty.numInstance; i++) {
        Jcore_SecInstObj *instObj = &SecInstObjects[i];
        instObj->instId = initPrms[i].instId;
        instObj->channels[0] = initPrms[i].vpdmaCh[0];
        instObj->channels[1] = initPrms[i].vpdmaCh[1];
        instObj->chrusHandle = initPrms[i].chrusHandle;
        instObj->module = initPrms[i].module;
        instObj->vpdmaPath = initPrms[i].vpdmaPath;
        instObj->curMode = JCORE_OPMODE_INVALID;
        instObj->numVpdmaCh = JCORE_SEC_NUM_VPDMA_CH;
        JORV_assert(initPrms[i].maxHandle <= JCORE_SEC_MAX_HANDLES);
        {
            Tarnos_SemLock lock(SecPoolSem);
            // Takes the first free block for this instance; the break keeps it from claiming more
            // than one.
            for (UInt32 b = 0u; b < JCORE_SEC_NUM_INST; b++) {
                if (FALSE == SecHandleMemFlag[b]) {
                    SecHandleMemFlag[b] = TRUE;
                    instObj->hObjs = SecHandleMemPool[b];
                    break;
                }
            }
        }
        if (NULL == instObj->hObjs) {
            JORV_ERRPRINT("Handle Object memory alloc failed!!\n");
            JORV_ERRPRINT("Handle allocation failed for %d!!\n", static_cast<int>(i));
            (void)Jcore_secDeInit();
            return TRLX_EALLOC;
        }
        // Later searches for a handle run up to this number, so it may not exceed the length of a
        // block.
        instObj->numHandle = (initPrms[i].maxHandle <= JCORE_SEC_MAX_HANDLES) ? initPrms[i].maxHandle
                                                                              : JCORE_SEC_MAX_HANDLES;
    }
    return JORV_SOK;
}
