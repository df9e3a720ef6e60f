/*
 * Deinterlacer core, descriptors: the field state of a channel, which
 * descriptors it needs, the descriptors of one set and the per-frame and
 * per-request patches (input frame, context buffers, interpolation mode) with
 * run-time changes. Extra descriptors (zero-size, dummy, sync and abort) go
 * two to a 32-byte slot, each slot through its own pointer.
 */
#include "core/src/jcore_deiPriv.h"
#include "core/src/jcore_objs.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"
#include "core/src/jcore_scAdv.h"
#include "core/src/jcore_platform.h"

/* ------------------------------------------- helpers shared with the mosaic layouts */

JorvHal_VpdmaDataDescPrio jcoreDeiDescPrio(const Jcore_DeiInstObj *instObj)
{
    // The input and output descriptor writers below take their priority from here, so all streams
    // of one instance get the same value: 1 in display mode, 7 in any other mode.
    return (JCORE_OPMODE_DISPLAY == instObj->curMode) ? JORVHAL_VPDMA_DATADESCPRIO_1 : JORVHAL_VPDMA_DATADESCPRIO_7;
}

/* Data types of the luma and chroma descriptors of a format; FALSE for a
 * format the path cannot read. */
Bool jcoreDeiDataTypes(UInt32 dataFormat, JorvHal_VpdmaChanDT dt[2], UInt32 *is420)
{
    *is420 = FALSE;
    switch (dataFormat) {
    // An interleaved format has one plane, yet both entries are filled. Callers that walk two
    // descriptors then read the same plane twice, which fits bufIndex[1] being 0 for this format
    // in jcoreDeiDeriveDescState.
    case TRLX_DF_YUV422I_YUYV:
        dt[0] = JORVHAL_VPDMA_CHANDT_YC422;
        dt[1] = JORVHAL_VPDMA_CHANDT_YC422;
        return TRUE;
    case TRLX_DF_YUV422SP_UV:
        dt[0] = JORVHAL_VPDMA_CHANDT_Y422;
        dt[1] = JORVHAL_VPDMA_CHANDT_C422;
        return TRUE;
    case TRLX_DF_YUV420SP_UV:
        dt[0] = JORVHAL_VPDMA_CHANDT_Y420;
        dt[1] = JORVHAL_VPDMA_CHANDT_C420;
        *is420 = TRUE;
        return TRUE;
    // dt stays unwritten here, so a caller must test the result before it reads either entry. The
    // writers below turn FALSE into TRLX_EINVALID_PARAMS before they build a descriptor.
    default:
        return FALSE;
    }
}

/* The n-th 16-byte descriptor of a group that starts at extra slot base. */
Ptr jcoreDeiHalfSlot(const Jcore_DescMem *descMem, UInt32 base, UInt32 n)
{
    // Two descriptors share a slot, so n / 2 picks the slot and n % 2 the half. With base 2 and n
    // 3 the result is the second half of slot 3. Slots have separate pointers, so the address
    // cannot be found by stepping on from the first slot.
    Ptr slot = descMem->multiWinDataDesc[base + (n / 2u)];
    JORV_assert(NULL != slot);
    return static_cast<UInt8 *>(slot) + ((n % 2u) * JORVHAL_VPDMA_CTRL_DESC_SIZE);
}

// Wraps the HAL call so that a missing descriptor pointer stops at the assertion and a refused
// record is logged once, here. Callers just pass the status on.
Int32 jcoreDeiCreateInDesc(Ptr desc, const JorvHal_VpdmaInDescParams *prms)
{
    JORV_assert(NULL != desc);
    const Int32 status = JorvHal_vpdmaCreateInBoundDataDesc(desc, prms);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
    }
    return status;
}

// Gives the context writers a view of the set in which input entry j is the set's entry j + shift,
// past the descriptors of the first row's windows. With 2 descriptors per window and 3 windows in
// that row, view entry 0 is set entry 6. Output, extra and overlay pointers are copied unshifted.
// Entries that would lie beyond the array become NULL, so using one trips the assertion in
// jcoreDeiCreateInDesc instead of reading out of bounds.
void jcoreDeiMosaicContextMem(const Jcore_DeiInstObj *instObj, const Jcore_DeiMosaicInfo *mInfo,
                              const Jcore_DescMem *descMem, Jcore_DescMem *ctxMem)
{
    JORV_assert(NULL != mInfo);
    *ctxMem = *descMem;
    const UInt32 shift = instObj->numDescPerWindow * static_cast<UInt32>(mInfo->mulWinPrms.numWindowsFirstRow);
    for (UInt32 j = 0u; j < JCORE_MAX_IN_DESC; j++) {
        ctxMem->inDataDesc[j] = ((j + shift) < JCORE_MAX_IN_DESC) ? descMem->inDataDesc[j + shift] : NULL;
    }
}

// One axis falling short is enough. The answer ends up in isDummyNeeded, which makes
// jcoreDeiProgramDesc write the zero-size descriptors and, in memory mode, decides whether slots
// for them are announced at all.
UInt32 jcoreDeiIsDummyNeeded(const Jcore_DeiParams *p)
{
    return ((TRUE == Jcore_spanFallsShort(p->startX, p->fmt.width, p->frameWidth)) ||
            (TRUE == Jcore_spanFallsShort(p->startY, p->fmt.height, p->frameHeight)))
               ? TRUE
               : FALSE;
}

namespace {

// Rounds up to a multiple of 16 and leaves exact multiples alone: 720 stays 720, 724 becomes 736.
// Writers and readers of a context buffer must both take their stride from this, or the rows would
// not line up.
UInt32 align16(UInt32 v) { return (v + 15u) & ~15u; }

UInt32 hasCh(const Jcore_DeiInstObj *instObj, UInt32 slot)
{
    return (JORVHAL_VPDMA_CHANNEL_INVALID != instObj->vpdmaCh[slot]) ? TRUE : FALSE;
}

// Both channels of the first output field must exist. The answer tells whether the path writes its
// own previous fields, and so decides their format and stride when they are read back as well as
// the number of output descriptors.
UInt32 hasCurOut(const Jcore_DeiInstObj *instObj)
{
    return ((TRUE == hasCh(instObj, JCORE_DEI_DESC_CUR_OUT0_LUMA)) &&
            (TRUE == hasCh(instObj, JCORE_DEI_DESC_CUR_OUT0_CHROMA)))
               ? TRUE
               : FALSE;
}

// Sets both flags together, and a later call for the same slot overrides an earlier one. The
// descriptor writers in this file look at isDescReq alone, so a slot marked as dummy still takes a
// full descriptor and needs a buffer in Jcore_deiUpdateContext.
void mark(Jcore_DeiChObj *chObj, UInt32 slot, UInt32 dummy)
{
    chObj->isDescReq[slot] = TRUE;
    chObj->isDescDummy[slot] = dummy;
}

// Has to run before the first mark, because marking only adds slots. A slot left over from an
// earlier configuration would still count as required and would push the offsets of the slots
// after it.
void resetState(Jcore_DeiChObj *chObj)
{
    for (UInt32 s = 0u; s < JCORE_DEI_NUM_DESC; s++) {
        chObj->isDescReq[s] = FALSE;
        chObj->isDescDummy[s] = TRUE;
    }
    JorvUtils_memset(&chObj->ctxInfo, 0u, sizeof(chObj->ctxInfo));
}

/* Previous fields are read in the semi-planar layout the path writes, when
 * it writes them itself. */
UInt32 prevFldFormat(const Jcore_DeiInstObj *instObj, const Jcore_DeiParams *p)
{
    return (TRUE == hasCurOut(instObj)) ? static_cast<UInt32>(TRLX_DF_YUV422SP_UV) : p->fmt.dataFormat;
}

Int32 createOut(Ptr desc, const JorvHal_VpdmaOutDescParams *prms)
{
    JORV_assert(NULL != desc);
    const Int32 status = JorvHal_vpdmaCreateOutBoundDataDesc(desc, prms);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
    }
    return status;
}

/* ------------------------------------------------------------ writers */

Int32 jcoreDeiProgramDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, const Jcore_DescMem *descMem)
{
    // Writes the current input descriptors first, then the extra slots, which reuse the same
    // records. The first failure returns at once and leaves the descriptors written so far as they
    // are.
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const Jcore_DeiParams *p = &chObj->corePrms;
    // n must not exceed 2, since dt and prms hold one entry each for luma and chroma.
    const UInt32 n = instObj->numDescPerWindow;
    const UInt32 display = (JCORE_OPMODE_DISPLAY == instObj->curMode) ? TRUE : FALSE;
    JorvHal_VpdmaChanDT dt[2];
    UInt32 is420;
    if (FALSE == jcoreDeiDataTypes(p->fmt.dataFormat, dt, &is420)) {
        return TRLX_EINVALID_PARAMS;
    }
    // Only a display path with an interlaced source halves its lines here. In memory mode the
    // height, frame height and start line are used as the parameters give them.
    const UInt32 field = ((TRUE == display) && (TRLX_SF_INTERLACED == p->fmt.scanFormat)) ? TRUE : FALSE;
    JorvHal_VpdmaInDescParams prms[2] = {};
    for (UInt32 i = 0u; i < n; i++) {
        JorvHal_VpdmaInDescParams &r = prms[i];
        r.channel = instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + i];
        r.nextChannel = r.channel;
        r.dataType = dt[i];
        r.transWidth = static_cast<UInt16>(p->fmt.width);
        r.frameWidth = static_cast<UInt16>(p->frameWidth);
        r.startX = static_cast<UInt16>(p->startX);
        // One halving is for reading a single field, the other for 4:2:0 chroma, and they add up.
        // A 1080-line interlaced 4:2:0 picture on a display path gives 540 luma lines and 270
        // chroma lines. The start line and frame height take the same shift, so the window keeps
        // its place within the frame.
        const UInt32 shift = ((TRUE == field) ? 1u : 0u) + (((TRUE == is420) && (1u == i)) ? 1u : 0u);
        r.transHeight = static_cast<UInt16>(p->fmt.height >> shift);
        r.frameHeight = static_cast<UInt16>(p->frameHeight >> shift);
        r.startY = static_cast<UInt16>(p->startY >> shift);
        // When both fields lie merged in one buffer, the lines of one field are two rows apart,
        // hence the skip of 2. The flag and the pitch are looked up through bufIndex because the
        // second descriptor of an interleaved format has to use plane 0.
        r.lineSkip = ((TRUE == field) && (1u == p->fmt.fieldMerged[chObj->bufIndex[i]])) ? JORVHAL_VPDMA_LS_2
                                                                                          : JORVHAL_VPDMA_LS_1;
        r.lineStride = static_cast<UInt16>(p->fmt.pitch[chObj->bufIndex[i]]);
        r.notify = 0u;
        r.priority = jcoreDeiDescPrio(instObj);
        r.memType = static_cast<JorvHal_VpdmaMemoryType>(p->memType & 1u);
        r.is1DMem = FALSE;
        // The position in the set comes from descOffset, not from the slot number, because slots
        // that are not required take up no descriptor.
        const Int32 status = jcoreDeiCreateInDesc(descMem->inDataDesc[chObj->descOffset[JCORE_DEI_DESC_CUR_LUMA + i]], &r);
        if (JORV_SOK != status) {
            return status;
        }
    }
    if (TRUE == chObj->isDummyNeeded) {
        const UInt32 chromaFirst = jcoreZeroSizeChromaFirst();
        for (UInt32 i = 0u; i < n; i++) {
            // Starts from the finished record of the real descriptor, so channel, data type and
            // stride match it. The size becomes zero and the start moves to the far corner of the
            // frame: a 720 by 240 frame gives start 720, 240. The frame height was already shifted
            // for field and chroma, so it needs no second halving.
            JorvHal_VpdmaInDescParams r = prms[i];
            r.transWidth = 0u;
            r.transHeight = 0u;
            r.startX = r.frameWidth;
            r.startY = r.frameHeight;
            // Luma and chroma swap slots when jcoreZeroSizeChromaFirst asks for it: with n at 2,
            // luma (i = 0) lands in slot 1 and chroma in slot 0. With n at 1 both choices give
            // slot 0.
            Ptr desc = descMem->multiWinDataDesc[(TRUE == chromaFirst) ? (n - 1u - i) : i];
            const Int32 status = jcoreDeiCreateInDesc(desc, &r);
            if (JORV_SOK != status) {
                return status;
            }
            // Nothing is transferred, so the descriptor's own address serves as the buffer
            // address. No frame buffer is tied to it, and Jcore_deiUpdateDesc has nothing to patch
            // in these slots.
            JorvHal_vpdmaSetAddress(desc, 0u, desc);
            JorvHal_vpdmaSetMosaicMode(desc, TRUE);
        }
    } else if ((TRUE == display) || (0u != chObj->numExtraDesc)) {
        /* Slots setParams announced stay in the set: without a zero-size
         * pair to hold (a memory-mode run-time change may remove it) they
         * hold dummies, never a stale pair. */
        for (UInt32 k = 0u; k < 2u * n; k++) {
            JorvHal_vpdmaCreateDummyDesc(jcoreDeiHalfSlot(descMem, 0u, k));
        }
    } else {
        // In memory mode with no extra slots announced the set is complete here, and the
        // multiWinDataDesc pointers are not touched.
        return JORV_SOK;
    }
    if (TRUE == display) {
        for (UInt32 i = 0u; i < n; i++) {
            JorvHal_vpdmaCreateSOCHCtrlDesc(jcoreDeiHalfSlot(descMem, n, i), instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + i]);
            JorvHal_vpdmaCreateAbortCtrlDesc(jcoreDeiHalfSlot(descMem, n + (n / 2u), i),
                                             instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + i]);
        }
    }
    return JORV_SOK;
}

// Writes the input descriptors for the previous fields that the channel state requires. The
// records carry geometry and format but no buffer address: Jcore_deiUpdateContext supplies that
// for each request, together with the sizes.
Int32 jcoreDeiProgramPrevFldDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj,
                                 const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const Jcore_DeiParams *p = &chObj->corePrms;
    UInt32 any = FALSE;
    for (UInt32 s = JCORE_DEI_DESC_FLD1_LUMA; s <= JCORE_DEI_DESC_FLD3_CHROMA; s++) {
        any |= chObj->isDescReq[s];
    }
    // In plain bypass no previous field is required. Returning here also keeps the format test
    // below from refusing a channel that has none to read.
    if (FALSE == any) {
        return JORV_SOK;
    }
    const UInt32 selfWritten = hasCurOut(instObj);
    JorvHal_VpdmaChanDT dt[2];
    UInt32 is420;
    // When the path writes the fields itself the format is semi-planar 4:2:2 whatever the input
    // is. A 4:2:0 input then yields is420 FALSE, and the chroma of the previous fields keeps full
    // height.
    if (FALSE == jcoreDeiDataTypes(prevFldFormat(instObj, p), dt, &is420)) {
        return TRLX_EINVALID_PARAMS;
    }
    JorvHal_VpdmaInDescParams main[2] = {};
    // A progressive height is split into two fields, so 480 lines become 240, and 4:2:0 chroma
    // halves that again to 120. Other scan formats use the height as given. Jcore_deiUpdateContext
    // repeats this calculation when it restores the sizes, so the two must change together.
    const UInt32 fldHeight = (TRLX_SF_PROGRESSIVE == p->fmt.scanFormat) ? (p->fmt.height >> 1) : p->fmt.height;
    for (UInt32 c = 0u; c < 2u; c++) {
        JorvHal_VpdmaInDescParams &r = main[c];
        r.dataType = dt[c];
        r.transWidth = static_cast<UInt16>(p->fmt.width);
        r.frameWidth = r.transWidth;
        const UInt32 h = ((TRUE == is420) && (1u == c)) ? (fldHeight >> 1) : fldHeight;
        r.transHeight = static_cast<UInt16>(h);
        r.frameHeight = static_cast<UInt16>(h);
        // Fields the path wrote itself must be read with the stride jcoreDeiProgramCurOutDesc
        // used, the width rounded up to 16. Fields from elsewhere keep the pitch of the input
        // format.
        r.lineStride = static_cast<UInt16>((TRUE == selfWritten) ? align16(p->fmt.width)
                                                                 : p->fmt.pitch[chObj->bufIndex[c]]);
        r.lineSkip = JORVHAL_VPDMA_LS_1;
        r.priority = jcoreDeiDescPrio(instObj);
        r.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
    }
    // The first previous field starts out like the others. Only when the application supplies it
    // are its data types and strides replaced; width and height stay shared.
    JorvHal_VpdmaInDescParams n1[2] = {main[0], main[1]};
    const UInt32 appN1 = (JORV_DEIHQ_CTXMODE_APP_N_1 == p->deiHqCtxMode) ? TRUE : FALSE;
    if (TRUE == appN1) {
        if (TRLX_DF_YUV422I_YUYV == p->inFmtFldN_1.dataFormat) {
            n1[0].dataType = JORVHAL_VPDMA_CHANDT_YC422;
            n1[1].dataType = JORVHAL_VPDMA_CHANDT_YC422;
            n1[0].lineStride = static_cast<UInt16>(p->inFmtFldN_1.pitch[0]);
            n1[1].lineStride = n1[0].lineStride;
        } else {
            // Every format except interleaved YUYV is treated as semi-planar 4:2:2 here, with a
            // pitch of its own for each plane.
            n1[0].dataType = JORVHAL_VPDMA_CHANDT_Y422;
            n1[1].dataType = JORVHAL_VPDMA_CHANDT_C422;
            n1[0].lineStride = static_cast<UInt16>(p->inFmtFldN_1.pitch[0]);
            n1[1].lineStride = static_cast<UInt16>(p->inFmtFldN_1.pitch[1]);
        }
    }
    for (UInt32 f = 0u; f < JCORE_DEI_MAX_PREV_FLD; f++) {
        for (UInt32 c = 0u; c < 2u; c++) {
            // This arithmetic relies on the previous-field slots starting at 0 and running luma,
            // chroma, field by field: field 1 chroma is slot 3. hqMark and Jcore_deiUpdateContext
            // depend on the same order, so the slot list cannot be rearranged on its own.
            const UInt32 slot = 2u * f + c;
            if (TRUE != chObj->isDescReq[slot]) {
                continue;
            }
            JorvHal_VpdmaInDescParams r = ((0u == f) && (TRUE == appN1)) ? n1[c] : main[c];
            r.channel = instObj->vpdmaCh[slot];
            r.nextChannel = r.channel;
            const Int32 status = jcoreDeiCreateInDesc(descMem->inDataDesc[chObj->descOffset[slot]], &r);
            if (JORV_SOK != status) {
                return status;
            }
        }
    }
    return JORV_SOK;
}

/* Motion vectors (slots first..last in, outSlot out) and the motion history
 * share one record. */
Int32 programMv(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, const Jcore_DescMem *descMem,
                UInt32 first, UInt32 last, UInt32 outSlot)
{
    // One input record serves all slots from first to last, with only the channel changed for
    // each. Passing the same slot as first and last gives at most one input descriptor, which is
    // how the motion history uses this function.
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const Jcore_DeiParams *p = &chObj->corePrms;
    JorvHal_VpdmaInDescParams r = {};
    r.dataType = JORVHAL_VPDMA_CHANDT_MV;
    r.transWidth = static_cast<UInt16>(p->fmt.width);
    r.frameWidth = r.transWidth;
    r.transHeight = static_cast<UInt16>(p->fmt.height);
    r.frameHeight = r.transHeight;
    // The stride is half the width, rounded up to 16: a width of 720 gives 360 and then 368. The
    // output below copies it, because what is written now is read back later with the same layout.
    r.lineStride = static_cast<UInt16>(align16(p->fmt.width / 2u));
    r.lineSkip = JORVHAL_VPDMA_LS_1;
    r.priority = jcoreDeiDescPrio(instObj);
    r.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
    for (UInt32 s = first; s <= last; s++) {
        if (TRUE != chObj->isDescReq[s]) {
            continue;
        }
        r.channel = instObj->vpdmaCh[s];
        r.nextChannel = r.channel;
        const Int32 status = jcoreDeiCreateInDesc(descMem->inDataDesc[chObj->descOffset[s]], &r);
        if (JORV_SOK != status) {
            return status;
        }
    }
    // Handled after the inputs, but not dependent on them: r.lineStride was set before the loop,
    // so it is valid even when no input slot was required.
    if (TRUE == chObj->isDescReq[outSlot]) {
        JorvHal_VpdmaOutDescParams o = {};
        o.channel = instObj->vpdmaCh[outSlot];
        o.nextChannel = o.channel;
        o.dataType = JORVHAL_VPDMA_CHANDT_MV;
        o.lineStride = r.lineStride;
        o.lineSkip = JORVHAL_VPDMA_LS_1;
        o.priority = jcoreDeiDescPrio(instObj);
        o.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
        o.maxWidth = JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_UNLIMITED;
        o.maxHeight = JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_UNLIMITED;
        return createOut(descMem->outDataDesc[chObj->descOffset[outSlot]], &o);
    }
    return JORV_SOK;
}

// Writes the fields the path stores for its own later use. The data types are fixed to semi-planar
// 4:2:2 and the stride is the aligned width, exactly what jcoreDeiProgramPrevFldDesc assumes when
// it reads them back. Changing the layout on one side alone would garble the previous fields.
Int32 jcoreDeiProgramCurOutDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj,
                                const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const Jcore_DeiParams *p = &chObj->corePrms;
    for (UInt32 f = 0u; f < JCORE_DEI_MAX_OUT_FLD; f++) {
        for (UInt32 c = 0u; c < 2u; c++) {
            const UInt32 slot = JCORE_DEI_DESC_CUR_OUT0_LUMA + 2u * f + c;
            if (TRUE != chObj->isDescReq[slot]) {
                continue;
            }
            JorvHal_VpdmaOutDescParams o = {};
            o.channel = instObj->vpdmaCh[slot];
            o.nextChannel = o.channel;
            o.dataType = (0u == c) ? JORVHAL_VPDMA_CHANDT_Y422 : JORVHAL_VPDMA_CHANDT_C422;
            o.lineStride = static_cast<UInt16>(align16(p->fmt.width));
            o.lineSkip = JORVHAL_VPDMA_LS_1;
            o.priority = jcoreDeiDescPrio(instObj);
            o.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
            // The record carries no transfer size of its own for an output, and the unlimited
            // settings put no cap on the width or height written.
            o.maxWidth = JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_UNLIMITED;
            o.maxHeight = JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_UNLIMITED;
            const Int32 status = createOut(descMem->outDataDesc[chObj->descOffset[slot]], &o);
            if (JORV_SOK != status) {
                return status;
            }
        }
    }
    return JORV_SOK;
}

// Transfer and frame size are set to the same values, since a context buffer is read whole and not
// as a window in a larger frame.
void setSizes(Ptr desc, UInt32 width, UInt32 height)
{
    JorvHal_vpdmaSetTransferSize(desc, width, height);
    JorvHal_vpdmaSetFrameSize(desc, width, height);
}

// The mask test works only while JORVHAL_VPDMA_BUF_ADDR_ALIGN is a power of two. The const_cast is
// there for the conversion call; the memory itself is not accessed.
UInt32 aligned(const void *addr)
{
    return (0u == (Jorv_ptrToAddr(const_cast<void *>(addr)) & (JORVHAL_VPDMA_BUF_ADDR_ALIGN - 1u))) ? TRUE : FALSE;
}

/* A context buffer of the driver's: present and on the 16-byte grid. */
void ctxBuf(const void *addr)
{
    // A bad context buffer is a programming error and stops at an assertion. Jcore_deiUpdateDesc,
    // in contrast, reports a misaligned frame address from its caller as a status.
    JORV_assert(NULL != addr);
    JORV_assert(TRUE == aligned(addr));
}

} // namespace

/* The context writers after the current input: the first failure's status. */
Int32 jcoreDeiProgramContextDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, const Jcore_DescMem *descMem)
{
    // All four writers run even after one has failed, and the status kept is the earliest. If the
    // previous fields and the motion vectors both fail, the caller sees the status of the previous
    // fields.
    Int32 retVal = jcoreDeiProgramPrevFldDesc(instObj, chObj, descMem);
    Int32 status = jcoreDeiProgramCurOutDesc(instObj, chObj, descMem);
    retVal = (JORV_SOK != retVal) ? retVal : status;
    status = programMv(instObj, chObj, descMem, JCORE_DEI_DESC_MV_IN0, JCORE_DEI_DESC_MV_IN1, JCORE_DEI_DESC_MV_OUT);
    retVal = (JORV_SOK != retVal) ? retVal : status;
    status = programMv(instObj, chObj, descMem, JCORE_DEI_DESC_MVSTM_IN, JCORE_DEI_DESC_MVSTM_IN,
                       JCORE_DEI_DESC_MVSTM_OUT);
    return (JORV_SOK != retVal) ? retVal : status;
}

// The channel number is tested before it indexes chObjs. A number out of range and a channel
// without parameters give different status codes. notSet is printed as it stands, so the caller's
// text has to bring its own newline.
Int32 jcoreDeiCheckChannel(const Jcore_DeiHandleObj *hObj, UInt32 chNum, const char *notSet)
{
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    JORV_assert(NULL != hObj->chObjs[chNum]);
    if (TRUE != hObj->chObjs[chNum]->state.isParamsSet) {
        JORV_ERRPRINT("%s", notSet);
        return TRLX_EFAIL;
    }
    return JORV_SOK;
}

/* -------------------------------------------------------- shared */

Int32 jcoreDeiFigureOutState(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, const Jcore_DeiParams *p)
{
    // Works out the slots and stream counts for an instance that is not high-quality. The counts
    // in ctxInfo and the slots marked must describe the same context streams: jcoreDeiSetDescInfo
    // sizes the set from the counts, while jcoreDeiDeriveDescState hands out offsets from the
    // marks.
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != p);
    resetState(chObj);
    Jcore_DeiCtxInfo *ctx = &chObj->ctxInfo;
    mark(chObj, JCORE_DEI_DESC_CUR_LUMA, FALSE);
    mark(chObj, JCORE_DEI_DESC_CUR_CHROMA, FALSE);
    // In bypass just the current input is read. The counts stay at the zeros resetState left, so
    // no context descriptors are announced.
    if (1u == p->deiCfg.bypass) {
        return JORV_SOK;
    }
    const UInt32 c = hasCurOut(instObj);
    ctx->isDeinterlacing = TRUE;
    ctx->numPrevFld = 2u;
    ctx->numMvIn = 1u;
    ctx->numMvOut = 1u;
    ctx->numCurFldOut = c;
    // Line averaging makes every context stream a dummy. Field averaging needs real previous
    // fields but no motion vectors, so only the vectors are dummies. Any other mode has no
    // dummies.
    const UInt32 lineAvg = (JORV_DEI_EDIMODE_LINE_AVG == p->deiCfg.inpMode) ? TRUE : FALSE;
    const UInt32 fldAvg = (JORV_DEI_EDIMODE_FLD_AVG == p->deiCfg.inpMode) ? TRUE : FALSE;
    for (UInt32 s = JCORE_DEI_DESC_FLD1_LUMA; s <= JCORE_DEI_DESC_FLD2_CHROMA; s++) {
        mark(chObj, s, lineAvg);
    }
    mark(chObj, JCORE_DEI_DESC_MV_IN0, lineAvg | fldAvg);
    mark(chObj, JCORE_DEI_DESC_MV_OUT, lineAvg | fldAvg);
    if (TRUE == c) {
        mark(chObj, JCORE_DEI_DESC_CUR_OUT0_LUMA, lineAvg);
        mark(chObj, JCORE_DEI_DESC_CUR_OUT0_CHROMA, lineAvg);
    }
    return JORV_SOK;
}

namespace {
/* Slot flags of the high-quality rules: dummy per kind of stream. */
void hqMark(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, UInt32 prevDummy, UInt32 mvDummy,
            UInt32 outDummy)
{
    // The loops run on the counts in ctxInfo, so those must be filled in before this is called.
    // Slots beyond a count keep the state resetState gave them. The current input is marked last
    // and is real in all modes.
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    const Jcore_DeiCtxInfo *ctx = &chObj->ctxInfo;
    for (UInt32 f = 0u; f < ctx->numPrevFld; f++) {
        mark(chObj, 2u * f, prevDummy);
        mark(chObj, 2u * f + 1u, prevDummy);
    }
    for (UInt32 i = 0u; i < ctx->numMvIn; i++) {
        mark(chObj, JCORE_DEI_DESC_MV_IN0 + i, mvDummy);
    }
    if (0u != ctx->numMvOut) {
        mark(chObj, JCORE_DEI_DESC_MV_OUT, mvDummy);
    }
    // One slot is marked even when the count is 2. jcoreDeiSetDescInfo allows for this by adding a
    // single descriptor for the stream.
    if (0u != ctx->numMvstmIn) {
        mark(chObj, JCORE_DEI_DESC_MVSTM_IN, mvDummy);
    }
    if (0u != ctx->numMvstmOut) {
        mark(chObj, JCORE_DEI_DESC_MVSTM_OUT, mvDummy);
    }
    for (UInt32 f = 0u; f < ctx->numCurFldOut; f++) {
        mark(chObj, JCORE_DEI_DESC_CUR_OUT0_LUMA + 2u * f, outDummy);
        mark(chObj, JCORE_DEI_DESC_CUR_OUT0_CHROMA + 2u * f, outDummy);
    }
    mark(chObj, JCORE_DEI_DESC_CUR_LUMA, FALSE);
    mark(chObj, JCORE_DEI_DESC_CUR_CHROMA, FALSE);
}
} // namespace

void jcoreDeiHqCalStateLineAvg(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj)
{
    hqMark(instObj, chObj, TRUE, TRUE, TRUE);
}

// Averaging fields reads and stores real fields but uses no motion data, so only the motion
// streams become dummies.
void jcoreDeiHqCalStateFldAvg(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj)
{
    hqMark(instObj, chObj, FALSE, TRUE, FALSE);
}

void jcoreDeiHqCalStateEdi(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj)
{
    hqMark(instObj, chObj, FALSE, FALSE, FALSE);
}

Int32 jcoreDeiHqFigureOutState(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, const Jcore_DeiParams *p)
{
    // Fills in the counts first, because the mode functions at the end mark slots from them.
    // Bypass is dealt with in between and replaces the counts already set.
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != p);
    resetState(chObj);
    Jcore_DeiCtxInfo *ctx = &chObj->ctxInfo;
    const Jorv_DeiHqConfig *hq = &p->deiHqCfg;
    // Four-field mode needs two previous fields and one motion vector input, which makes five
    // descriptors. Any other field mode takes three and two, which makes eight.
    if (JORV_DEIHQ_FLDMODE_4FLD == hq->fldMode) {
        ctx->numPrevFld = 2u;
        ctx->numMvIn = 1u;
    } else {
        ctx->numPrevFld = 3u;
        ctx->numMvIn = 2u;
    }
    // The motion history is dropped only when lcModeEnable is 1 and mvstmEnable is 0 together.
    // Otherwise one output is kept, and the input count depends on whether the application
    // supplies the first previous field.
    if ((1u == hq->lcModeEnable) && (0u == hq->mvstmEnable)) {
        ctx->numMvstmIn = 0u;
        ctx->numMvstmOut = 0u;
    } else {
        ctx->numMvstmIn = (JORV_DEIHQ_CTXMODE_APP_N_1 == p->deiHqCtxMode) ? 1u : 2u;
        ctx->numMvstmOut = 1u;
    }
    const UInt32 out = hasCurOut(instObj);
    ctx->numCurFldOut = out;
    ctx->numMvOut = 1u;
    if (1u == hq->bypass) {
        // The counts were filled in above, so bypass has to clear them again. No slot has been
        // marked yet at this point, which is why ctxInfo alone needs wiping.
        JorvUtils_memset(ctx, 0u, sizeof(*ctx));
        mark(chObj, JCORE_DEI_DESC_CUR_LUMA, FALSE);
        mark(chObj, JCORE_DEI_DESC_CUR_CHROMA, FALSE);
        // Noise reduction in bypass runs only on a progressive source, whose frame is handled as
        // two fields of half height. That gives two previous fields and, where output channels
        // exist, two output fields: four input and four output descriptors on top of the current
        // input. isDeinterlacing stays 0, so Jcore_deiUpdateDesc still picks the address row by
        // field.
        if ((1u == hq->tnrEnable) && (TRLX_SF_PROGRESSIVE == p->fmt.scanFormat)) {
            ctx->isTnrMode = 1u;
            ctx->numPrevFld = 2u;
            ctx->numCurFldOut = (TRUE == out) ? 2u : 0u;
            for (UInt32 s = JCORE_DEI_DESC_FLD1_LUMA; s <= JCORE_DEI_DESC_FLD2_CHROMA; s++) {
                mark(chObj, s, FALSE);
            }
            for (UInt32 f = 0u; f < ctx->numCurFldOut; f++) {
                mark(chObj, JCORE_DEI_DESC_CUR_OUT0_LUMA + 2u * f, FALSE);
                mark(chObj, JCORE_DEI_DESC_CUR_OUT0_CHROMA + 2u * f, FALSE);
            }
        }
        return JORV_SOK;
    }
    ctx->isTnrMode = 0u;
    ctx->isDeinterlacing = 1u;
    if (JORV_DEIHQ_EDIMODE_LINE_AVG == hq->inpMode) {
        jcoreDeiHqCalStateLineAvg(instObj, chObj);
    } else if (JORV_DEIHQ_EDIMODE_FLD_AVG == hq->inpMode) {
        jcoreDeiHqCalStateFldAvg(instObj, chObj);
    } else {
        jcoreDeiHqCalStateEdi(instObj, chObj);
    }
    return JORV_SOK;
}

Int32 jcoreDeiSetDescInfo(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, Jcore_DescInfo *descInfo,
                          UInt32 numIn, UInt32 numExtra)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descInfo);
    const Jcore_DeiCtxInfo *ctx = &chObj->ctxInfo;
    // Each previous field takes a luma and a chroma descriptor, hence the factor 2. With numIn 2,
    // two vector inputs and three previous fields the sum is 2 + 2 + 6 = 10, and the motion
    // history below brings it to 11.
    descInfo->numInDataDesc = numIn + ctx->numMvIn + 2u * ctx->numPrevFld;
    if (0u != ctx->numMvstmIn) {
        // Both branches add exactly 1, matching the single slot hqMark marks: the count is 1 when
        // the application supplies the first previous field and 2 otherwise.
        descInfo->numInDataDesc += (JORV_DEIHQ_CTXMODE_APP_N_1 == chObj->corePrms.deiHqCtxMode) ? ctx->numMvstmIn
                                                                                                 : (ctx->numMvstmIn - 1u);
    }
    descInfo->numOutDataDesc = ctx->numMvstmOut + ctx->numMvOut + 2u * ctx->numCurFldOut;
    descInfo->numMultiWinDataDesc = numExtra;
    descInfo->shadowOvlySize = 0u;
    for (UInt32 m = 0u; m < JCORE_DEI_MAX_HAL; m++) {
        descInfo->shadowOvlySize += instObj->halShadowOvlySize[m];
    }
    // Only memory mode carries this overlay; in other modes its size is reported as zero.
    descInfo->nonShadowOvlySize = (JCORE_OPMODE_MEMORY == instObj->curMode) ? instObj->fsCfgOvlySize : 0u;
    if (NULL != instObj->halHandle[JCORE_DEI_SC_IDX]) {
        JorvHal_scGetCoeffOvlySize(instObj->halHandle[JCORE_DEI_SC_IDX], &descInfo->horzCoeffOvlySize,
                                   &descInfo->vertCoeffOvlySize, &descInfo->vertBilinearCoeffOvlySize);
        descInfo->coeffConfigDest = JorvHal_scGetVpdmaConfigDest(instObj->halHandle[JCORE_DEI_SC_IDX]);
    } else {
        // Without a scaler the coefficient sizes must read as zero. coeffConfigDest is left alone,
        // so it holds whatever the caller put there; jcoreDeiDeriveDescState clears the record
        // beforehand.
        descInfo->horzCoeffOvlySize = 0u;
        descInfo->vertCoeffOvlySize = 0u;
        descInfo->vertBilinearCoeffOvlySize = 0u;
    }
    // Channels are packed without gaps in slot order, so cnt is both the next free entry and, at
    // the end, the number of channels.
    UInt32 cnt = 0u;
    for (UInt32 s = 0u; s < JCORE_DEI_NUM_DESC; s++) {
        if (TRUE == chObj->isDescReq[s]) {
            descInfo->socChNum[cnt] = instObj->vpdmaCh[s];
            cnt++;
        }
    }
    descInfo->numChannels = cnt;
    return static_cast<Int32>(cnt);
}

void jcoreDeiDeriveDescState(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj)
{
    // Expects corePrms to be in place and rebuilds everything derived from it. The state has to
    // come first, since the descriptor counts and the offsets are read from it, and numExtraDesc
    // must be known before the descriptor info is filled.
    const Jcore_DeiParams *p = &chObj->corePrms;
    if (TRUE == instObj->isHqDei) {
        (void)jcoreDeiHqFigureOutState(instObj, chObj, p);
    } else {
        (void)jcoreDeiFigureOutState(instObj, chObj, p);
    }
    (void)jcoreDeiSetHalCfg(instObj, chObj);
    const UInt32 n = instObj->numDescPerWindow;
    chObj->isDummyNeeded = jcoreDeiIsDummyNeeded(p);
    if (JCORE_OPMODE_DISPLAY == instObj->curMode) {
        // Display mode reserves its extra slots whether or not zero-size descriptors are needed
        // now, so a later change of window can bring them in. Memory mode reserves n slots only if
        // they are needed at this moment, and deiRtCandidate refuses a change that would need them
        // later.
        chObj->numExtraDesc = 2u * n;
    } else {
        chObj->numExtraDesc = (TRUE == chObj->isDummyNeeded) ? n : 0u;
    }
    JorvUtils_memset(&chObj->descInfo, 0u, sizeof(chObj->descInfo));
    (void)jcoreDeiSetDescInfo(instObj, chObj, &chObj->descInfo, n, chObj->numExtraDesc);
    UInt32 in = 0u;
    UInt32 out = 0u;
    for (UInt32 s = 0u; s < JCORE_DEI_NUM_DESC; s++) {
        // Input and output descriptors live in separate arrays, so each side counts from 0. A slot
        // that is not required gets the offset of the next required one on its side, so descOffset
        // means something only after isDescReq has been tested.
        UInt32 *cnt = (s < JCORE_DEI_DESC_FIRST_OUT) ? &in : &out;
        chObj->descOffset[s] = *cnt;
        if (TRUE == chObj->isDescReq[s]) {
            (*cnt)++;
        }
    }
    chObj->bufIndex[0] = 0u;
    // Interleaved data keeps both components in plane 0, so both descriptors take their address,
    // pitch and merge flag from there.
    chObj->bufIndex[1] = (TRLX_DF_YUV422I_YUYV == p->fmt.dataFormat) ? 0u : 1u;
}

Int32 jcoreDeiProgramAllDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj,
                             const Jcore_DescMem *descMem)
{
    // The current input goes first, and a failure there, such as a format the path cannot read,
    // stops the run before any context descriptor is written.
    const Int32 status = jcoreDeiProgramDesc(instObj, chObj, descMem);
    if (JORV_SOK != status) {
        return status;
    }
    return jcoreDeiProgramContextDesc(instObj, chObj, descMem);
}

/* ----------------------------------------------------------- operations */

Int32 Jcore_deiGetDescInfo(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, Jcore_DescInfo *descInfo)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descInfo);
    const Int32 status = jcoreDeiCheckChannel(hObj, chNum, "Set the parameter before getting the descriptor info!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    // Layout 0 stands for the channel's own descriptors. Any other id is looked up among its
    // mosaic layouts, each of which has its own counts.
    if (0u == layoutId) {
        JorvUtils_memcpy(descInfo, &chObj->descInfo, sizeof(*descInfo));
        return JORV_SOK;
    }
    const Jcore_DeiMosaicInfo *mInfo = jcoreDeiGetLayoutObj(chObj, layoutId);
    if (NULL == mInfo) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    JorvUtils_memcpy(descInfo, &mInfo->descInfo, sizeof(*descInfo));
    return JORV_SOK;
}

Int32 Jcore_deiUpdateDesc(Jcore_Handle handle, const Jcore_DescMem *descMem, const TRLX_Frame *frame, UInt32 fid)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != frame);
    JORV_assert(NULL != hObj->instObj);
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    UInt32 chNum = 0u;
    // A display path always works on channel 0 and ignores the number in the frame. In other modes
    // the frame names its channel, and the check below covers that number.
    if (JCORE_OPMODE_DISPLAY != instObj->curMode) {
        chNum = frame->channelNum;
    }
    const Int32 status = jcoreDeiCheckChannel(hObj, chNum, "Set the parameter before updating the descriptors!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    /* A deinterlacing path reads the frame's first row; otherwise the field's
     * row, and only field 1 selects the second row. */
    const UInt32 row = ((TRUE != chObj->ctxInfo.isDeinterlacing) && (1u == fid)) ? 1u : 0u;
    const UInt32 n = instObj->numDescPerWindow;
    // All addresses are tested before any is written. With a good luma and a misaligned chroma
    // address the call fails and both descriptors keep their old addresses, so the set never mixes
    // two frames.
    for (UInt32 i = 0u; i < n; i++) {
        if (TRUE != aligned(frame->addr[row][chObj->bufIndex[i]])) {
            JORV_ERRPRINT("Buffer address (0x%08x) not aligned to %d bytes!!\n",
                          static_cast<unsigned>(Jorv_ptrToAddr(frame->addr[row][chObj->bufIndex[i]])),
                          static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
            return TRLX_EINVALID_PARAMS;
        }
    }
    for (UInt32 i = 0u; i < n; i++) {
        Ptr desc = descMem->inDataDesc[chObj->descOffset[JCORE_DEI_DESC_CUR_LUMA + i]];
        JORV_assert(NULL != desc);
        JorvHal_vpdmaSetAddress(desc, fid, frame->addr[row][chObj->bufIndex[i]]);
    }
    return JORV_SOK;
}

Int32 Jcore_deiGetDeiCtxInfo(Jcore_Handle handle, UInt32 chNum, void *ctxInfo)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != ctxInfo);
    const Int32 status = jcoreDeiCheckChannel(hObj, chNum, "Set the parameter before getting the descriptor info!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    // The destination is untyped, so the caller must provide room for a whole Jcore_DeiCtxInfo.
    JorvUtils_memcpy(ctxInfo, &hObj->chObjs[chNum]->ctxInfo, sizeof(Jcore_DeiCtxInfo));
    return JORV_SOK;
}

Int32 Jcore_deiUpdateContext(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem, const void *ctxPtr)
{
    // Patches addresses, field ids and, for previous fields, sizes in descriptors that already
    // exist. jcoreDeiProgramContextDesc must have written the set before, as channels, data types
    // and strides are not set here.
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    const Jcore_DeiUpdateContext *ctx = static_cast<const Jcore_DeiUpdateContext *>(ctxPtr);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != ctx);
    JORV_assert(NULL != hObj->instObj);
    const Int32 status = jcoreDeiCheckChannel(hObj, chNum, "Set the parameter before updating the descriptors!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    const Jcore_DeiParams *p = &chObj->corePrms;
    const UInt32 P = prevFldFormat(instObj, p);
    const UInt32 appN1 = (JORV_DEIHQ_CTXMODE_APP_N_1 == p->deiHqCtxMode) ? TRUE : FALSE;

    for (UInt32 f = 0u; f < JCORE_DEI_MAX_PREV_FLD; f++) {
        for (UInt32 c = 0u; c < 2u; c++) {
            const UInt32 slot = 2u * f + c;
            if (TRUE != chObj->isDescReq[slot]) {
                continue;
            }
            Ptr desc = descMem->inDataDesc[chObj->descOffset[slot]];
            JORV_assert(NULL != desc);
            // Both descriptors of an interleaved field point at the same buffer. That holds for
            // all previous fields when P is YUYV, but for field 0 alone when just the
            // application's field is. In that case field 0 uses one address twice, while field 1
            // still has separate luma and chroma buffers.
            const UInt32 oneBuffer = ((TRLX_DF_YUV422I_YUYV == P) ||
                                      ((0u == f) && (TRUE == appN1) &&
                                       (TRLX_DF_YUV422I_YUYV == p->inFmtFldN_1.dataFormat)))
                                         ? TRUE
                                         : FALSE;
            const Ptr buf = ctx->prevInBuf[f][(TRUE == oneBuffer) ? TRLX_YUV_INT_ADDR_IDX : c];
            ctxBuf(buf);
            JorvHal_vpdmaSetAddress(desc, ctx->prevInFid[f], buf);
            // Written for each request, in both directions, because a descriptor used for a
            // compressed field may next serve an uncompressed one.
            JorvHal_vpdmaSetDesc1DMem(desc, ctx->dcomprEnable[f] & 1u);
            if (1u == ctx->dcomprEnable[f]) {
                // The size words of a compressed field come ready from the request, one per
                // component, and cannot be worked out from the picture size.
                JorvHal_vpdmaSetTransferSizeWord(desc, ctx->transferSize[f][c]);
                JorvHal_vpdmaSetFrameSizeWord(desc, ctx->frameSize[f][c]);
            } else {
                // The sizes are written again because an earlier compressed request may have
                // replaced them. They must equal what jcoreDeiProgramPrevFldDesc set: 480
                // progressive lines give 240, and 4:2:0 chroma gives 120.
                UInt32 h = (TRLX_SF_PROGRESSIVE == p->fmt.scanFormat) ? (p->fmt.height >> 1) : p->fmt.height;
                if ((TRLX_DF_YUV420SP_UV == P) && (1u == c)) {
                    h >>= 1;
                }
                setSizes(desc, p->fmt.width, h);
            }
        }
    }
    for (UInt32 f = 0u; f < JCORE_DEI_MAX_OUT_FLD; f++) {
        for (UInt32 c = 0u; c < 2u; c++) {
            const UInt32 slot = JCORE_DEI_DESC_CUR_OUT0_LUMA + 2u * f + c;
            if (TRUE != chObj->isDescReq[slot]) {
                continue;
            }
            Ptr desc = descMem->outDataDesc[chObj->descOffset[slot]];
            JORV_assert(NULL != desc);
            ctxBuf(ctx->curOutBuf[f][c]);
            JorvHal_vpdmaSetAddress(desc, 0u, ctx->curOutBuf[f][c]);
        }
    }
    for (UInt32 m = 0u; m < JCORE_DEI_MAX_MV_IN; m++) {
        if (TRUE == chObj->isDescReq[JCORE_DEI_DESC_MV_IN0 + m]) {
            Ptr desc = descMem->inDataDesc[chObj->descOffset[JCORE_DEI_DESC_MV_IN0 + m]];
            JORV_assert(NULL != desc);
            ctxBuf(ctx->mvInBuf[m]);
            JorvHal_vpdmaSetAddress(desc, ctx->mvInFid[m], ctx->mvInBuf[m]);
        }
    }
    if (TRUE == chObj->isDescReq[JCORE_DEI_DESC_MV_OUT]) {
        Ptr desc = descMem->outDataDesc[chObj->descOffset[JCORE_DEI_DESC_MV_OUT]];
        JORV_assert(NULL != desc);
        ctxBuf(ctx->mvOutBuf);
        JorvHal_vpdmaSetAddress(desc, 0u, ctx->mvOutBuf);
    }
    if (TRUE == chObj->isDescReq[JCORE_DEI_DESC_MVSTM_IN]) {
        // One history descriptor exists, but its buffer depends on the mode. When the application
        // supplies the first previous field it reads entry 0; otherwise numMvstmIn is 2 and it
        // reads the second entry.
        const UInt32 i = (TRUE == appN1) ? 0u : 1u;
        Ptr desc = descMem->inDataDesc[chObj->descOffset[JCORE_DEI_DESC_MVSTM_IN]];
        JORV_assert(NULL != desc);
        ctxBuf(ctx->mvstmInBuf[i]);
        JorvHal_vpdmaSetAddress(desc, ctx->mvstmInFid[i], ctx->mvstmInBuf[i]);
    }
    if (TRUE == chObj->isDescReq[JCORE_DEI_DESC_MVSTM_OUT]) {
        Ptr desc = descMem->outDataDesc[chObj->descOffset[JCORE_DEI_DESC_MVSTM_OUT]];
        JORV_assert(NULL != desc);
        ctxBuf(ctx->mvstmOutBuf);
        JorvHal_vpdmaSetAddress(desc, 0u, ctx->mvstmOutBuf);
    }
    return JORV_SOK;
}

// Switches the interpolation mode as previous fields become available, by rewriting the
// configuration in the overlay memory of this descriptor set. High-quality instances and channels
// configured for line averaging have nothing to switch and return early.
Int32 Jcore_deiUpdateMode(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem, UInt32 prevFldState)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != hObj->instObj);
    const Int32 status = jcoreDeiCheckChannel(hObj, chNum, "Set the parameter before updating the descriptors!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    if (TRUE == instObj->isHqDei) {
        return JORV_SOK;
    }
    JORV_assert(NULL != instObj->halHandle[JCORE_DEI_DEI_IDX]);
    JORV_assert(NULL != descMem->shadowOvlyMem);
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    const Jorv_DeiConfig *d = &chObj->corePrms.deiCfg;
    if (JORV_DEI_EDIMODE_LINE_AVG == d->inpMode) {
        return JORV_SOK;
    }
    JorvHal_DeiEdiConfig edi = {};
    edi.tempInpEnable = d->tempInpEnable;
    edi.tempInpChromaEnable = d->tempInpChromaEnable;
    // With no previous field yet, line averaging is used because it needs none. Once all are there
    // the configured mode is restored. Any value in between leaves the overlay as it is: with
    // numPrevFld at 2, state 0 selects line averaging, 1 changes nothing and 2 selects the
    // configured mode.
    if (0u == prevFldState) {
        edi.inpMode = JORV_DEI_EDIMODE_LINE_AVG;
    } else if (chObj->ctxInfo.numPrevFld == prevFldState) {
        edi.inpMode = d->inpMode;
    } else {
        return JORV_SOK;
    }
    // The offset places the write in the DEI's own part of the shared overlay memory; the parts of
    // the other blocks are not addressed.
    const Int32 st = JorvHal_deiSetEdiConfig(instObj->halHandle[JCORE_DEI_DEI_IDX], &edi,
                                             static_cast<UInt8 *>(descMem->shadowOvlyMem) +
                                                 instObj->ovlyOffset[JCORE_DEI_DEI_IDX]);
    if (JORV_SOK != st) {
        JORV_ERRPRINT("DEI HAL Set EDI Config Overlay Failed!!\n");
        return st;
    }
    return JORV_SOK;
}

namespace {

/* A channel's parameters as the run-time records would leave them (*p,
 * with whether they need the zero-size descriptors), checked as setParams
 * checks; the refusal is printed. */
Int32 deiRtCandidate(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, const Jcore_DeiRtParams *rt,
                     UInt32 ch, Jcore_DeiParams *p, UInt32 *dummy)
{
    // Works on a copy and leaves the channel untouched, so the same function can serve the check
    // and the update. A record that is NULL keeps the channel's present values for its part.
    const UInt32 memory = (JCORE_OPMODE_MEMORY == instObj->curMode) ? TRUE : FALSE;
    *p = chObj->corePrms;
    const Jorv_FrameParams *in = rt->inFrmPrms;
    // Only the input frame record is ignored. Position, output, crop and scaler changes still
    // apply, and the crop is not reset to the ignored size.
    if ((NULL != in) && (TRUE == p->comprEnable[0])) {
        JORV_ERRPRINT("Ignoring IN Frame RT param since compressor is enabled\n");
        in = NULL;
    }
    if (NULL != in) {
        p->fmt.width = in->width;
        p->fmt.height = in->height;
        for (UInt32 pl = 0u; pl < TRLX_MAX_PLANES; pl++) {
            p->fmt.pitch[pl] = in->pitch[pl];
        }
        p->memType = in->memType;
        // In memory mode the frame is the input picture itself, so its size follows. In other
        // modes the frame size stays, and a smaller picture becomes a window that may need the
        // zero-size descriptors.
        if (TRUE == memory) {
            p->frameWidth = in->width;
            p->frameHeight = in->height;
        }
    }
    if (NULL != rt->posCfg) {
        p->startX = rt->posCfg->startX;
        p->startY = rt->posCfg->startY;
    }
    if (NULL != rt->outFrmPrms) {
        p->tarWidth = rt->outFrmPrms->width;
        p->tarHeight = rt->outFrmPrms->height;
    }
    // An explicit crop wins. Otherwise a new input size resets the crop to the full picture, as
    // the old rectangle may no longer fit. Deinterlacing doubles the lines before the scaler sees
    // them, so a 240-line input gives a crop height of 480. With neither record the old crop
    // stays.
    if (NULL != rt->scCropCfg) {
        p->cropCfg = *rt->scCropCfg;
    } else if (NULL != in) {
        p->cropCfg.cropStartX = 0u;
        p->cropCfg.cropStartY = 0u;
        p->cropCfg.cropWidth = in->width;
        p->cropCfg.cropHeight = (TRUE == chObj->ctxInfo.isDeinterlacing) ? (2u * in->height) : in->height;
    }
    if (NULL != rt->scRtCfg) {
        p->scCfg.bypass = rt->scRtCfg->scBypass;
    }
    *dummy = jcoreDeiIsDummyNeeded(p);
    Int32 status = jcoreDeiCheckParams(instObj, p);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Invalid runtime parameters!!\n");
    } else if ((TRUE == memory) && (TRUE == *dummy) && (0u == chObj->numExtraDesc)) {
        /* setParams announced no extra slots for the zero-size descriptors. */
        JORV_ERRPRINT("Runtime parameters need extra descriptors the parameters did not announce!!\n");
        status = TRLX_EINVALID_PARAMS;
    }
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Update RT params failed for channel %d!!\n", static_cast<int>(ch));
    }
    return status;
}

/* The channels a change of chNum reaches: the one, or every channel of a
 * per-handle handle. */
void rtRange(const Jcore_DeiHandleObj *hObj, UInt32 chNum, UInt32 *first, UInt32 *last)
{
    *first = chNum;
    *last = chNum + 1u;
    // last is exclusive: a handle with 4 channels gives 0 and 4, a single channel 2 gives 2 and 3.
    // chNum is not tested here; jcoreDeiCheckRt does that first.
    if (TRUE != hObj->perChCfg) {
        *first = 0u;
        *last = hObj->numCh;
    }
}

} // namespace

// A trial run for all channels a change would reach. Each candidate is built and checked on the
// stack and then dropped, so a refusal on the last channel leaves the earlier ones as they were. A
// NULL rt still tests the channel number and that parameters are set.
Int32 jcoreDeiCheckRt(const Jcore_DeiHandleObj *hObj, UInt32 chNum, const Jcore_DeiRtParams *rt)
{
    JORV_assert(NULL != hObj->instObj);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    UInt32 first;
    UInt32 last;
    rtRange(hObj, chNum, &first, &last);
    for (UInt32 ch = first; ch < last; ch++) {
        const Jcore_DeiChObj *chObj = hObj->chObjs[ch];
        JORV_assert(NULL != chObj);
        if (TRUE != chObj->state.isParamsSet) {
            JORV_ERRPRINT("Set the parameter before updating the descriptors!!\n");
            return TRLX_EFAIL;
        }
        if (NULL != rt) {
            Jcore_DeiParams p;
            UInt32 dummy = FALSE;
            const Int32 status = deiRtCandidate(hObj->instObj, chObj, rt, ch, &p, &dummy);
            if (JORV_SOK != status) {
                return status;
            }
        }
    }
    return JORV_SOK;
}

Int32 Jcore_deiUpdateRtMem(Jcore_Handle handle, const Jcore_DescMem *descMem, UInt32 chNum, const void *rtPrms,
                           UInt32 frmIdx)
{
    (void)frmIdx;
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != hObj->instObj);
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    const Jcore_DeiRtParams *rt = static_cast<const Jcore_DeiRtParams *>(rtPrms);
    /* Every channel the change reaches takes it, or none does. */
    const Int32 checked = jcoreDeiCheckRt(hObj, chNum, rt);
    if (JORV_SOK != checked) {
        return checked;
    }
    UInt32 first;
    UInt32 last;
    rtRange(hObj, chNum, &first, &last);
    for (UInt32 ch = first; ch < last; ch++) {
        Jcore_DeiChObj *chObj = hObj->chObjs[ch];
        // Without records the parameters stay, but registers and descriptors are still written
        // again below, which fills a descriptor set from the channel's current state.
        if (NULL != rt) {
            Jcore_DeiParams taken;
            UInt32 dummy = FALSE;
            (void)deiRtCandidate(instObj, chObj, rt, ch, &taken, &dummy);
            // The candidate is built from the same unchanged channel values the check used, so it
            // comes out the same. corePrms has to be stored before jcoreDeiSetHalCfg runs, and the
            // scaler phase is applied to scHalCfg after that call and before the registers are
            // written.
            chObj->corePrms = taken;
            chObj->isDummyNeeded = dummy;
            const Int32 st = jcoreDeiSetHalCfg(instObj, chObj);
            JORV_assert(JORV_SOK == st);
            jcoreScTakeRtPhase(rt->scRtCfg, &chObj->scHalCfg);
        }
        JORV_assert((0u == chObj->descInfo.shadowOvlySize) || (NULL != descMem->shadowOvlyMem));
        // Registers go first and descriptors only if that worked. The whole set is rewritten, not
        // just the changed parts, because one new size reaches strides, heights and the zero-size
        // descriptors alike. The records hold no frame or context addresses; those come from
        // Jcore_deiUpdateDesc and Jcore_deiUpdateContext.
        Int32 status = jcoreDeiProgramReg(instObj, chObj, descMem);
        if (JORV_SOK == status) {
            status = jcoreDeiProgramAllDesc(instObj, chObj, descMem);
        }
        if (JORV_SOK != status) {
            JORV_ERRPRINT("Update RT memory failed for channel %d!!\n", static_cast<int>(ch));
            return status;
        }
    }
    return JORV_SOK;
}
