/*
 * Deinterlacer core, the parameter check: it refuses everything a lower
 * layer would assert on or truncate (line strides off the 16-byte grid,
 * sizes beyond the deinterlacer's 11-bit fields, a scaler configuration the
 * scaler rejects, deinterlacing on a path without a deinterlacer), so that
 * an accepted channel never fails later, half programmed.
 */
#include "core/src/jcore_deiPriv.h"
#include "core/src/jcore_objs.h"

#include "common/src/jorv_debug.h"
#include "core/src/jcore_scAdv.h"

namespace {

/* Pitch checks of one buffer format against a width: each plane's pitch
 * holds at least one line of the width (two bytes a pixel for interleaved
 * YUV 4:2:2, one for the luma and chroma planes of semi-planar formats) and
 * is a multiple of the descriptor layer's 16-byte line stride. */
Int32 checkPitches(const TRLX_Format *fmt, UInt32 width)
{
    // Errors are collected and not returned at once, so one call logs every pitch that is wrong.
    // For an unknown format planes stays 0 and the result is JORV_SOK; refusing the format itself
    // is left to the caller.
    Int32 retVal = JORV_SOK;
    UInt32 planes = 0u;
    if (TRLX_DF_YUV422I_YUYV == fmt->dataFormat) {
        // A width of 720 needs at least 1440 bytes here; the semi-planar formats below need 720
        // for each plane.
        if (fmt->pitch[0] < (width * 2u)) {
            JORV_ERRPRINT("Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(fmt->pitch[0]),
                          static_cast<int>(width * 2u));
            retVal = TRLX_EINVALID_PARAMS;
        }
        planes = 1u;
    } else if ((TRLX_DF_YUV420SP_UV == fmt->dataFormat) || (TRLX_DF_YUV422SP_UV == fmt->dataFormat)) {
        if (fmt->pitch[0] < width) {
            JORV_ERRPRINT("Y Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(fmt->pitch[0]),
                          static_cast<int>(width));
            retVal = TRLX_EINVALID_PARAMS;
        }
        if (fmt->pitch[1] < width) {
            JORV_ERRPRINT("CbCr Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(fmt->pitch[1]),
                          static_cast<int>(width));
            retVal = TRLX_EINVALID_PARAMS;
        }
        planes = 2u;
    }
    // Being long enough is not sufficient. For YUYV with a width of 724, a pitch of 1448 holds the
    // line but leaves a remainder of 8 and is refused; 1456 (91 x 16) passes.
    for (UInt32 pl = 0u; pl < planes; pl++) {
        if (0u != (fmt->pitch[pl] % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
            JORV_ERRPRINT("Pitch (%d) of plane %d not a multiple of %d bytes!!\n", static_cast<int>(fmt->pitch[pl]),
                          static_cast<int>(pl), static_cast<int>(JORVHAL_VPDMA_LINE_STRIDE_ALIGN));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    return retVal;
}

} // namespace

// Works in two stages. The first tests the fields against each other and against the instance,
// logging nearly every fault before giving up. The second, reached only without faults, asks the
// hardware layer about the size and the scaler configuration. Nothing is modified, so a refusal
// needs no undoing.
Int32 jcoreDeiCheckParams(const Jcore_DeiInstObj *instObj, const Jcore_DeiParams *corePrms)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != corePrms);
    const Jcore_DeiParams *p = corePrms;
    const TRLX_Format *fmt = &p->fmt;
    const UInt32 width = fmt->width;
    const UInt32 height = fmt->height;
    // What the instance can do is read from the module bound to its slot, not from the instance
    // number.
    const UInt32 hasDei = (NULL != instObj->halHandle[JCORE_DEI_DEI_IDX]) ? TRUE : FALSE;
    Int32 retVal = JORV_SOK;

    const UInt32 df = fmt->dataFormat;
    if ((TRLX_DF_YUV422I_YUYV != df) && (TRLX_DF_YUV420SP_UV != df) && (TRLX_DF_YUV422SP_UV != df)) {
        JORV_ERRPRINT("Data format (%d) not supported!!\n", static_cast<int>(df));
        retVal = TRLX_EINVALID_PARAMS;
    }
    if (JORV_SOK != checkPitches(fmt, width)) {
        retVal = TRLX_EINVALID_PARAMS;
    }
    // In the 4:2:2 and 4:2:0 formats two neighbouring pixels share one chroma pair, so a line can
    // neither start nor end in the middle of a pair.
    if ((0u != (width & 1u)) || (0u != (p->startX & 1u))) {
        JORV_ERRPRINT("Width(%d)/StartX(%d) can't be odd!!\n", static_cast<int>(width), static_cast<int>(p->startX));
        retVal = TRLX_EINVALID_PARAMS;
    }
    // Converting between interlaced and progressive is the deinterlacer's work, so without one the
    // input and secScanFmt must not differ in this way.
    if (FALSE == hasDei) {
        if ((TRLX_SF_INTERLACED == fmt->scanFormat) && (TRLX_SF_PROGRESSIVE == p->secScanFmt)) {
            JORV_ERRPRINT("Interlaced to progressive is not supported for this instance \n");
            retVal = TRLX_EINVALID_PARAMS;
        }
        if ((TRLX_SF_PROGRESSIVE == fmt->scanFormat) && (TRLX_SF_INTERLACED == p->secScanFmt)) {
            JORV_ERRPRINT("progressive to interlaced is not supported for this instance \n");
            retVal = TRLX_EINVALID_PARAMS;
        }
        /* Without a deinterlacer there are no previous-field or motion channels. */
        if ((FALSE == instObj->isHqDei) && (1u != p->deiCfg.bypass)) {
            JORV_ERRPRINT("Deinterlacing is not supported for this instance!!\n");
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    // 4:2:0 has one chroma line for two luma lines, hence the even height and start. An interlaced
    // frame in display mode is also split into two fields, each of which must be even: 480 lines
    // give 240 per field and pass, while 482 give 241 and are refused.
    if (TRLX_DF_YUV420SP_UV == df) {
        if ((TRLX_SF_INTERLACED == fmt->scanFormat) && (JCORE_OPMODE_DISPLAY == instObj->curMode)) {
            if ((0u != (height & 3u)) || (0u != (p->startY & 3u))) {
                JORV_ERRPRINT("Height(%d)/StartY(%d) should be multiple of 4 for YUV420 format in display mode!!\n",
                              static_cast<int>(height), static_cast<int>(p->startY));
                retVal = TRLX_EINVALID_PARAMS;
            }
        } else if ((0u != (height & 1u)) || (0u != (p->startY & 1u))) {
            JORV_ERRPRINT("Height(%d)/StartY(%d) can't be odd for YUV420 format!!\n", static_cast<int>(height),
                          static_cast<int>(p->startY));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    // The picture must lie within its frame: a width of 720 starting at 16 needs a frame width of
    // at least 736. The vertical check below works the same way.
    if (TRUE != Jcore_spanFits(p->startX, width, p->frameWidth)) {
        JORV_ERRPRINT("Frame Width (%u) less than Width + HOffset (%u)!!\n", static_cast<unsigned>(p->frameWidth),
                      static_cast<unsigned>(Jcore_spanEnd(p->startX, width)));
        retVal = TRLX_EINVALID_PARAMS;
    }
    if (TRUE != Jcore_spanFits(p->startY, height, p->frameHeight)) {
        JORV_ERRPRINT("Frame Height (%u) less than Height + VOffset (%u)!!\n", static_cast<unsigned>(p->frameHeight),
                      static_cast<unsigned>(Jcore_spanEnd(p->startY, height)));
        retVal = TRLX_EINVALID_PARAMS;
    }
    // Only in this context mode is the second format used, so only here is it checked; in other
    // modes its content does not matter.
    if (JORV_DEIHQ_CTXMODE_APP_N_1 == p->deiHqCtxMode) {
        const TRLX_Format *n1 = &p->inFmtFldN_1;
        if ((n1->width != width) || (n1->height != height)) {
            JORV_ERRPRINT("N-1 field width/height not same as in width/height!!\n");
            retVal = TRLX_EINVALID_PARAMS;
        }
        // Narrower than the choice for the current input: 4:2:0 is accepted there but not for this
        // field.
        if ((TRLX_DF_YUV422I_YUYV != n1->dataFormat) && (TRLX_DF_YUV422SP_UV != n1->dataFormat)) {
            JORV_ERRPRINT("Data format (%d) not supported for N-1 field buffer!!\n",
                          static_cast<int>(n1->dataFormat));
            retVal = TRLX_EINVALID_PARAMS;
        }
        // Measured against the current width, not the field's own; if the two differ, the call has
        // already been marked as failed above.
        if (JORV_SOK != checkPitches(n1, width)) {
            retVal = TRLX_EINVALID_PARAMS;
        }
        if (TRLX_SF_INTERLACED != n1->scanFormat) {
            JORV_ERRPRINT("N-1 field should be interlaced scan format!!\n");
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    // Unlike the tests before it, this one returns at once.
    if (TRUE == instObj->isHqDei) {
        if ((TRUE == p->deiHqCfg.bypass) && (TRUE == p->deiHqCfg.tnrEnable) &&
            (TRLX_SF_PROGRESSIVE == fmt->scanFormat) && (TRUE == p->comprEnable[0])) {
            JORV_ERRPRINT("Enabling of compression not supported in progressive TNR mode\n");
            return TRLX_EINVALID_PARAMS;
        }
    }
    /* What the deinterlacer module can hold: 11-bit sizes, and temporal
     * chroma interpolation only with temporal interpolation. */
    if ((TRUE == hasDei) && (FALSE == instObj->isHqDei)) {
        // Gives the height in lines as the deinterlacer sees it. Interlaced frames in display mode
        // are halved into fields, and deinterlacing doubles the lines again. A frameHeight of 1080
        // thus gives 540 and then 1080 in display mode. In memory mode it is not halved, so the
        // same value gives 2160, more than 11 bits can hold.
        const UInt32 deiHeight = ((JCORE_OPMODE_DISPLAY == instObj->curMode) && (TRLX_SF_INTERLACED == fmt->scanFormat))
                                     ? (p->frameHeight >> 1)
                                     : p->frameHeight;
        /* 64 bits: a doubled host height must not wrap below the limit. */
        const UInt64 deiFrame = ((TRLX_SF_INTERLACED == fmt->scanFormat) && (1u != p->deiCfg.bypass))
                                    ? (static_cast<UInt64>(deiHeight) * 2u)
                                    : deiHeight;
        // Compares the whole frame, not the picture inside it, so a small picture in an oversized
        // frame is refused too.
        if ((p->frameWidth > JORVHAL_DEI_MAX_DEI_WIDTH) || (deiFrame > JORVHAL_DEI_MAX_DEI_HEIGHT)) {
            JORV_ERRPRINT("Frame (%d x %d) larger than the deinterlacer takes!!\n", static_cast<int>(p->frameWidth),
                          static_cast<int>(deiFrame));
            retVal = TRLX_EINVALID_PARAMS;
        }
        if ((TRUE != p->deiCfg.tempInpEnable) && (FALSE != p->deiCfg.tempInpChromaEnable)) {
            JORV_ERRPRINT("Temporal chroma interpolation needs temporal interpolation!!\n");
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    // The calls below need a known format and consistent sizes, so they are not made once a fault
    // has been found.
    if (JORV_SOK != retVal) {
        return retVal;
    }
    // The mask reduces memType to 0 or 1 before the cast, whatever its other bits hold. A failure
    // returns the hardware layer's own status instead of the general parameter error.
    const Int32 status = JorvHal_vpdmaIsValidSize(instObj->vpdmaPath, df,
                                                  static_cast<JorvHal_VpdmaMemoryType>(p->memType & 1u), width, height);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Wrong Input Size!!\n");
        return status;
    }
    /* A scaler in use must accept the configuration the channel derives. */
    if ((NULL != instObj->halHandle[JCORE_DEI_SC_IDX]) && (TRUE != p->scCfg.bypass)) {
        // A zeroed local copy, used for the test and then dropped, so the channel's own
        // configuration stays as it was. The third argument tells the derivation whether the
        // deinterlacer is in use; any bypass value other than 1 counts as in use, as in the checks
        // above.
        JorvHal_ScConfig scCfg = {};
        jcoreDeiDeriveScCfg(instObj, p, (1u != p->deiCfg.bypass) ? TRUE : FALSE, &scCfg);
        if (JORV_SOK != JorvHal_scCheckConfig(&scCfg)) {
            JORV_ERRPRINT("Scaler configuration not supported!!\n");
            return TRLX_EINVALID_PARAMS;
        }
    }
    return JORV_SOK;
}
