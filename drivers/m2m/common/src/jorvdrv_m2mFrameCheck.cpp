/*
 * Answers the size and address questions the drivers ask before a core is programmed, from the
 * data format, the pitches and the dimensions alone. The plane count and the bytes per pixel drive
 * the rest: the pitch checks compare a pitch with the bytes of a line, while the address and band
 * checks multiply pitch by lines. No state is kept and nothing passed in is changed. The checks
 * stop at the first plane that fails, and frame or parameter pointers are read without a NULL
 * test, except the optional run-time record.
 */
#include "drivers/m2m/common/src/jorvdrv_m2mFrameCheck.h"

#include "common/src/jorv_hostMem.h"

UInt32 JorvMdrv_planesOf(UInt32 dataFormat)
{
    switch (dataFormat) {
    case TRLX_DF_YUV420SP_UV:
    case TRLX_DF_YUV420SP_VU:
    case TRLX_DF_YUV422SP_UV:
    case TRLX_DF_YUV422SP_VU:
        return 2U;
    default:
        return 1U;
    }
}

namespace {

/* Bytes of one pixel in each plane of the format (semi-planar and planar:
 * a byte a pixel in each plane). */
UInt32 planeBytesPerPixel(UInt32 dataFormat)
{
    switch (dataFormat) {
    case TRLX_DF_YUV420SP_UV:
    case TRLX_DF_YUV420SP_VU:
    case TRLX_DF_YUV422SP_UV:
    case TRLX_DF_YUV422SP_VU:
    case TRLX_DF_YUV420P:
    case TRLX_DF_YUV422P:
    case TRLX_DF_YUV444P:
        return 1U;
    case TRLX_DF_YUV444I:
    case TRLX_DF_RGB24_888:
    case TRLX_DF_BGR24_888:
    case TRLX_DF_ARGB24_6666:
    case TRLX_DF_RGBA24_6666:
    case TRLX_DF_ABGR24_6666:
    case TRLX_DF_BGRA24_6666:
        return 3U;
    case TRLX_DF_ARGB32_8888:
    case TRLX_DF_RGBA32_8888:
    case TRLX_DF_ABGR32_8888:
    case TRLX_DF_BGRA32_8888:
        return 4U;
    default:
        /* 4:2:2 interleaved and the 16-bit formats. */
        return 2U;
    }
}

} // namespace

UInt32 JorvMdrv_lineBytes(UInt32 dataFormat, UInt32 plane, UInt32 width)
{
    (void)plane;
    // The product is taken in 64 bits and capped instead of wrapping. A width of 0x60000000 at 4
    // bytes gives 0x180000000 and returns 0xFFFFFFFF, where a wrapped 0x80000000 would let too
    // small a pitch pass.
    const UInt64 bytes = static_cast<UInt64>(width) * planeBytesPerPixel(dataFormat);
    return (bytes > 0xFFFFFFFFULL) ? 0xFFFFFFFFU : static_cast<UInt32>(bytes);
}

Bool JorvMdrv_pitchesHoldLines(const TRLX_Format &fmt)
{
    return JorvMdrv_pitchesHoldWidth(fmt.dataFormat, fmt.pitch, fmt.width);
}

Bool JorvMdrv_pitchesHoldWidth(UInt32 dataFormat, const UInt32 *pitch, UInt32 width)
{
    /* Every plane's line has the same bytes at one width. */
    const UInt32 line = JorvMdrv_lineBytes(dataFormat, 0U, width);
    const UInt32 planes = JorvMdrv_planesOf(dataFormat);
    for (UInt32 p = 0U; p < planes; p++) {
        // A pitch equal to the line is enough: 720 pixels of interleaved 4:2:2 need 1440 bytes, so
        // 1440 passes and 1439 fails.
        if (pitch[p] < line) {
            return FALSE;
        }
    }
    return TRUE;
}

Bool JorvMdrv_frameAddrsOk(const TRLX_Frame *f, const TRLX_Format &fmt)
{
    /* The cores program each line at the pitch: a plane spans pitch x lines. */
    for (UInt32 p = 0U; p < JorvMdrv_planesOf(fmt.dataFormat); p++) {
        const UInt32 lines = Jorv_hostPlaneLines(fmt.dataFormat, p, fmt.height);
        // The pitch also stands in for the line length, so the padding after the last line has to
        // be in host memory too. Only row 0 of the addresses is looked at.
        if (FALSE == Jorv_hostPlaneSpanIsValid(Jorv_ptrToAddr(f->addr[0][p]), fmt.pitch[p], fmt.pitch[p], lines, 1U)) {
            return FALSE;
        }
    }
    return TRUE;
}

TRLX_Format JorvMdrv_formatWithRt(const TRLX_Format &held, const Jorv_FrameParams *rt)
{
    // Works on a copy, so the held format keeps its own size. The data format is never taken from
    // the run-time record.
    TRLX_Format f = held;
    if (NULL != rt) {
        f.width = rt->width;
        f.height = rt->height;
        for (UInt32 p = 0U; p < 3U; p++) {
            f.pitch[p] = rt->pitch[p];
        }
    }
    return f;
}

Bool JorvMdrv_bandInside(const TRLX_Frame &band, const Jorv_FrameParams &bandPrms, const Ptr whole[2],
                         const TRLX_Format &fmt)
{
    for (UInt32 p = 0U; p < JorvMdrv_planesOf(fmt.dataFormat); p++) {
        const UInt64 w0 = Jorv_ptrToAddr(whole[p]);
        const UInt64 w1 = w0 + Jorv_hostPlaneSpan(fmt.pitch[p], fmt.pitch[p],
                                                  Jorv_hostPlaneLines(fmt.dataFormat, p, fmt.height), 1U);
        const UInt64 b0 = Jorv_ptrToAddr(band.addr[0][p]);
        const UInt64 b1 = b0 + Jorv_hostPlaneSpan(bandPrms.pitch[p], bandPrms.pitch[p],
                                                  Jorv_hostPlaneLines(fmt.dataFormat, p, bandPrms.height), 1U);
        if ((b0 < w0) || (b1 > w1)) {
            return FALSE;
        }
    }
    return TRUE;
}
