/*
 * Checks that each plane of a frame lies whole in host memory for a given format, and lays
 * run-time sizes over a held format so that the check can use the sizes about to be programmed.
 */
#include "drivers/m2m/src/jorvdrv_m2mFrameCheck.h"

#include "common/src/jorv_hostMem.h"

UInt32 JorvMdrv_planesOf(UInt32 dataFormat)
{
    // Formats not listed count as one plane, so their second address is not looked at.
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

Bool JorvMdrv_frameAddrsOk(const TRLX_Frame *f, const TRLX_Format &fmt)
{
    /* The cores program each line at the pitch: a plane spans pitch x lines. */
    for (UInt32 p = 0U; p < JorvMdrv_planesOf(fmt.dataFormat); p++) {
        const UInt32 lines = Jorv_hostPlaneLines(fmt.dataFormat, p, fmt.height);
        if (FALSE == Jorv_hostPlaneSpanIsValid(Jorv_ptrToAddr(f->addr[0][p]), fmt.pitch[p], fmt.pitch[p], lines, 1U)) {
            return FALSE;
        }
    }
    return TRUE;
}

TRLX_Format JorvMdrv_formatWithRt(const TRLX_Format &held, const Jorv_FrameParams *rt)
{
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
