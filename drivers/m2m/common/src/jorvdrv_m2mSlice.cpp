/*
 * Splits the scaling of one frame into horizontal bands and keeps, in a JorvMdrv_SubFrameChInst,
 * what carries over from one band to the next. Initialisation sets the first band's state; for
 * each band the calc step then finds how many source lines it reads and target lines it yields,
 * and the post-processing step moves offsets and phase on to the next band. The buffer and
 * run-time parameter step uses the band's heights and offsets, so it belongs between those two.
 * The band counter is only zeroed here; the caller advances it.
 */
#include "drivers/m2m/common/src/jorvdrv_m2mSlice.h"

namespace {

constexpr UInt32 kPolyphase = 0U;
constexpr UInt32 kRav = 1U;

inline UInt16 lo16(UInt32 v) { return static_cast<UInt16>(v & 0xFFFFU); }

Bool isLast(const JorvMdrv_SubFrameChInst *s, UInt32 num) { return (num + 1U == s->noOfSlcs) ? TRUE : FALSE; }

/* A band's line count from its computed height, as the target's conversion
 * gives it: none for a height below one line or not a number (a phase past
 * the band, which slices sent out of turn reach), all ones past the range. */
UInt32 bandLines(float t)
{
    // Negated so that a NaN, which fails every comparison, also ends here.
    if (!(t > 0.0F)) {
        return 0U;
    }
    // 2^32 is the first float past UInt32, and converting it would be undefined behaviour.
    if (t >= 4294967296.0F) {
        return 0xFFFFFFFFU;
    }
    return static_cast<UInt32>(t);
}

} // namespace

void jorvMdrvScSubFrameInitInfo(JorvMdrv_SubFrameChInst *s)
{
    s->rowOffset = 0U;
    s->tarBufOffset = 0U;
    s->srcBufOffset = 0U;
    s->subFrameNum = 0U;
    if (TRLX_DF_YUV420SP_UV == s->dataFmt) {
        if ((kPolyphase == s->filtType) || (kRav == s->filtType)) {
            // The first band has no lines above it, so only the bottom gets extra lines, which are
            // cropped again after chroma upsampling.
            s->chrUsLnMemSlcBtm = 4U;
            s->scCropLnsBtm = 4U;
            s->chrUsLnMemSlcTop = 0U;
            s->scCropLnsTop = 0U;
        }
    } else {
        s->chrUsLnMemSlcBtm = 0U;
        s->scCropLnsBtm = 0U;
        s->chrUsLnMemSlcTop = 0U;
        s->scCropLnsTop = 0U;
    }
    if (kPolyphase == s->filtType) {
        s->rowAcc = 0;
        s->rowAccOffset = 0;
        s->rowAccOffsetB = 0;
        // Source lines per target line in 16.16 fixed point, first and last lines aligned: 1080 to
        // 540 gives 1079 * 65536 / 539 = 131193. tarFrmH must not be 1, or this divides by zero.
        s->rowAccIncr = static_cast<Int32>(((s->srcFrmH << 16) - 65536U) / (s->tarFrmH - 1U));
    } else if (kRav == s->filtType) {
        s->ravMaxSrcHtPerSlc = s->slcSz;
        s->ravScFactor = ((s->tarFrmH << 10) / s->srcFrmH) & 0xFFFFU;
        Int32 a = static_cast<Int32>(s->ravScFactor + ((s->ravScFactor + 1U) >> 1));
        if (a >= 1024) {
            a -= 1024;
        }
        Int32 b = a + (a >> 1) - 511;
        // b must take the undoubled a, so the order matters: a factor of 128 gives a = 192 and b =
        // -223, then b = -31 and a = 384.
        if (b < 0) {
            b += a;
            a = 2 * a;
        }
        s->ravRowAccInit = a;
        s->ravRowAccInitB = b;
    }
}

void jorvMdrvScSubFrameCalcInfo(JorvMdrv_SubFrameChInst *s)
{
    if (kPolyphase == s->filtType) {
        const Bool last = isLast(s, s->subFrameNum);
        s->srcH = static_cast<UInt16>(s->slcSz + ((TRUE == last) ? 2U : 4U));
        const double p = static_cast<double>(s->rowAccOffset) * 1.52587890625e-05;
        const Int32 h = static_cast<Int32>(s->srcH);
        double x;
        if (0U == s->subFrameNum) {
            x = (static_cast<double>(h - 5) + 0.5) - p;
        } else if (TRUE == last) {
            x = ((static_cast<double>(h - 3) + 0.5) - p) + 2.0;
        } else {
            // The 2.0 cancels the two-line bias that post-processing adds to rowAccOffset.
            x = ((static_cast<double>(h - 5) + 0.5) - p) + 2.0;
        }
        double y = x * static_cast<double>(s->tarFrmH - 1U);
        y = y / static_cast<double>(s->srcFrmH - 1U);
        // The row at the starting phase counts too, hence the 1: for 1080 to 540 with slcSz 64,
        // the first band has x = 63.5, y = 31.72 and 32 target lines.
        const float t = static_cast<float>(y) + 1.0F;
        UInt32 tarH = bandLines(t);
        /* The band stays inside the target frame. */
        const UInt32 left = (s->tarFrmH > s->tarBufOffset) ? (s->tarFrmH - s->tarBufOffset) : 0U;
        if ((TRUE == last) && (tarH > left)) {
            tarH = left;
        }
        s->tarH = lo16(tarH);
    } else if (kRav == s->filtType) {
        UInt32 acc = static_cast<UInt32>(s->ravRowAccInit);
        UInt32 kept = acc;
        UInt32 tarRow = 0U;
        UInt32 lastRow = 0U;
        // Each time acc reaches 1024 a target row is complete. Source rows after the last
        // completed one are left to the next band, which resumes from kept. With factor 256, acc
        // 384 and 64 rows, rows 3, 7 up to 63 complete: 16 target rows, kept 128.
        for (UInt32 srcRow = 0U; srcRow < s->ravMaxSrcHtPerSlc; srcRow++) {
            if (acc >= 1024U) {
                acc -= 1024U;
                tarRow++;
                lastRow = srcRow;
                kept = acc;
            }
            acc += s->ravScFactor;
        }
        s->ravRowAccInit = static_cast<Int32>(kept);
        s->srcH = lo16(lastRow + 1U);
        s->tarH = lo16(tarRow);
    } else {
        /* no other kind */
    }
}

void jorvMdrvScSubFrameCalcPostProcInfo(JorvMdrv_SubFrameChInst *s)
{
    // subFrameNum must still name the band just calculated, as the phase below also counts bands
    // with subFrameNum + 1.
    const Bool nextIsLast = isLast(s, static_cast<UInt32>(s->subFrameNum) + 1U);
    const UInt32 srcH = s->srcH;
    const UInt32 tarH = s->tarH;
    if (TRLX_DF_YUV420SP_UV != s->dataFmt) {
        s->chrUsLnMemSlcTop = 0U;
        s->chrUsLnMemSlcBtm = 0U;
        s->scCropLnsTop = 0U;
        s->scCropLnsBtm = 0U;
        if (kPolyphase == s->filtType) {
            // Unsigned sums let the 16.16 position wrap without signed overflow; the subtraction
            // below wraps alike, so the small difference survives.
            s->rowAcc = static_cast<Int32>(static_cast<UInt32>(s->rowAcc) + (tarH * static_cast<UInt32>(s->rowAccIncr)));
            s->rowOffset = lo16(s->rowOffset + srcH - 4U);
            // Phase relative to the next band's first line, which lies two lines (0x20000) above
            // rowOffset. After 32 rows at 131193, with srcH 68, it is 4198176 - 4194304 + 131072 =
            // 134944, about 2.06 lines.
            s->rowAccOffset = static_cast<Int32>(static_cast<UInt32>(s->rowAcc) -
                                                 (((srcH - 4U) * (s->subFrameNum + 1U)) << 16) + 0x20000U);
            s->tarBufOffset = lo16(s->tarBufOffset + tarH);
            s->srcBufOffset = lo16(s->rowOffset - 2U);
        } else if (kRav == s->filtType) {
            s->srcBufOffset = lo16(s->srcBufOffset + srcH - 1U);
            s->tarBufOffset = lo16(s->tarBufOffset + tarH);
            UInt32 m = lo16(s->slcSz + (s->ravMaxSrcHtPerSlc - srcH) + 1U);
            if (s->srcFrmH < (m + s->srcBufOffset)) {
                m = s->srcFrmH - s->srcBufOffset;
            }
            s->ravMaxSrcHtPerSlc = lo16(m);
        } else {
            /* no other kind */
        }
        return;
    }
    // The last band has no source lines below it to feed the chroma upsampler.
    const UInt16 btm = (TRUE == nextIsLast) ? 0U : 4U;
    if (kPolyphase == s->filtType) {
        s->chrUsLnMemSlcTop = 2U;
        s->scCropLnsTop = 2U;
        s->chrUsLnMemSlcBtm = btm;
        s->scCropLnsBtm = btm;
        s->rowAcc = static_cast<Int32>(static_cast<UInt32>(s->rowAcc) + (tarH * static_cast<UInt32>(s->rowAccIncr)));
        s->rowOffset = lo16(s->rowOffset + srcH - 4U);
        s->rowAccOffset = static_cast<Int32>(static_cast<UInt32>(s->rowAcc) -
                                             (((srcH - 4U) * (s->subFrameNum + 1U)) << 16) + 0x20000U);
        s->tarBufOffset = lo16(s->tarBufOffset + tarH);
        // Two lines of filter context plus the two that scCropLnsTop removes, so the scaler still
        // starts at rowOffset - 2.
        s->srcBufOffset = lo16(s->rowOffset - 4U);
    } else if (kRav == s->filtType) {
        s->chrUsLnMemSlcTop = 3U;
        s->scCropLnsTop = 3U;
        s->chrUsLnMemSlcBtm = btm;
        s->scCropLnsBtm = btm;
        s->rowOffset = lo16(s->rowOffset + srcH - 1U);
        s->tarBufOffset = lo16(s->tarBufOffset + tarH);
        UInt32 m = lo16(s->slcSz + (s->ravMaxSrcHtPerSlc - srcH) + 1U);
        if (s->srcFrmH < (m + s->srcBufOffset)) {
            m = s->srcFrmH - s->srcBufOffset;
        }
        s->ravMaxSrcHtPerSlc = lo16(m);
        s->srcBufOffset = lo16(s->rowOffset - 4U);
    } else {
        /* no other kind */
    }
}

// Offsets are added to the addresses in place, so both frames must hold the whole frame's start
// addresses on each call.
void jorvMdrvScSubFrameUpdtBufAddrAndRtPrms(const JorvMdrv_SubFrameChInst *s, TRLX_Frame *inFrm, TRLX_Frame *outFrm,
                                            Jorv_M2mScRtParams *rt, UInt32 inMemType, UInt32 outMemType)
{
    Jorv_FrameParams *inP = rt->inFrmPrms;
    Jorv_FrameParams *outP = rt->outFrmPrms;
    outFrm->addr[0][0] = static_cast<UInt8 *>(outFrm->addr[0][0]) + (s->tarFrmW * s->tarBufOffset * 2U);
    if (TRLX_DF_YUV420SP_UV == s->dataFmt) {
        inFrm->addr[0][0] = static_cast<UInt8 *>(inFrm->addr[0][0]) + (s->srcBufOffset * s->srcFrmW);
        inFrm->addr[0][1] = static_cast<UInt8 *>(inFrm->addr[0][1]) + ((s->srcBufOffset >> 1) * s->srcFrmW);
        inP->pitch[0] = s->srcFrmW;
        inP->pitch[1] = s->srcFrmW;
    } else {
        inFrm->addr[0][0] = static_cast<UInt8 *>(inFrm->addr[0][0]) + (s->srcFrmW * s->srcBufOffset * 2U);
        inP->pitch[0] = 2U * s->srcFrmW;
    }
    inP->width = s->srcFrmW;
    // The input includes the extra chroma lines and the crop below removes them: a middle
    // polyphase 4:2:0 band with slcSz 64 reads 2 + 68 + 4 = 74 lines and passes on 68.
    inP->height = static_cast<UInt32>(s->chrUsLnMemSlcTop) + s->srcH + s->chrUsLnMemSlcBtm;
    outP->width = s->tarFrmW;
    outP->height = s->tarH;
    outP->pitch[0] = 2U * s->tarFrmW;
    rt->scCfg->scBypass = 0U;
    rt->scCfg->scSetPhInfo = 1U;
    if (kPolyphase == s->filtType) {
        rt->scCfg->rowAccInc = static_cast<UInt32>(s->rowAccIncr);
        rt->scCfg->rowAccOffset = static_cast<UInt32>(s->rowAccOffset);
        rt->scCfg->rowAccOffsetB = static_cast<UInt32>(s->rowAccOffsetB);
    } else {
        rt->scCfg->ravScFactor = s->ravScFactor;
        rt->scCfg->ravRowAccInit = static_cast<UInt32>(s->ravRowAccInit);
        rt->scCfg->ravRowAccInitB = static_cast<UInt32>(s->ravRowAccInitB);
    }
    rt->srcCropCfg->cropStartX = 0U;
    rt->srcCropCfg->cropStartY = s->scCropLnsTop;
    rt->srcCropCfg->cropWidth = s->srcFrmW;
    rt->srcCropCfg->cropHeight = s->srcH;
    inP->memType = inMemType;
    outP->memType = outMemType;
}
