/*
 * TRLX request records: the checks a driver runs on what an opener hands
 * in, the moves of frame and process lists between records, and the
 * constant name and timing tables of the interface.
 *
 * Every record these functions are given is firmware memory: a driver reads
 * the host's records through the host-memory door first and hands the
 * copies here (a process list's frame-list pointers lead to copies of the
 * frame lists); answers go back to the host through the door. Nothing here
 * follows an address in a frame (buffers, perFrameCfg) or a list's
 * perListCfg. The counts are still read once and bounded, so that a faulty
 * caller cannot lead a loop past a record.
 *
 * No state, no lock: drivers call the copies in task and interrupt context
 * and protect their own lists.
 */
#include "trlx.h"

#include "common/src/jorv_debug.h"

/* ---------------------------------------------------------------- checks */

Int32 TRLX_checkFrameList(const TRLX_FrameList *frameList, UInt32 maxFrames)
{
    if (NULL == frameList) {
        JORV_ERRPRINT("EBADARGS: NULL pointer!!\n");
        return TRLX_EBADARGS;
    }

    /* The count is read once, so that the entries looked at below are the
     * ones the checks allowed. The count checks all report before the result
     * is returned. */
    const UInt32 numFrames = frameList->numFrames;
    Int32 status = TRLX_SOK;
    if (numFrames > maxFrames) {
        JORV_ERRPRINT("Number of frames exceeds max!!\n");
        status = TRLX_EOUT_OF_RANGE;
    }
    if (numFrames > TRLX_MAX_TRLV_FRAME_PTR) {
        JORV_ERRPRINT("Number of frames exceeds TRLX max!!\n");
        status = TRLX_EOUT_OF_RANGE;
    }
    if (0U == numFrames) {
        JORV_ERRPRINT("Number of frames is zero!!\n");
        status = TRLX_EOUT_OF_RANGE;
    }

    /* Entries are looked at only within a count that is known to fit. */
    if (TRLX_SOK == status) {
        for (UInt32 cnt = 0U; cnt < numFrames; cnt++) {
            if (NULL == frameList->frames[cnt]) {
                JORV_ERRPRINT("EBADARGS: NULL pointer!!\n");
                status = TRLX_EBADARGS;
                break;
            }
        }
    }
    return status;
}

Int32 TRLX_checkProcessList(const TRLX_ProcessList *processList, UInt32 inLists, UInt32 outLists,
                            UInt32 maxFrames)
{
    if (NULL == processList) {
        JORV_ERRPRINT("EBADARGS: NULL pointer!!\n");
        return TRLX_EBADARGS;
    }

    /* The exact counts a driver asks for must also fit the record, or the
     * loops below would read past its four entries. */
    if ((processList->numInLists != inLists) || (processList->numOutLists != outLists) ||
        (inLists > TRLX_MAX_IN_OUT_PROCESS_LISTS) || (outLists > TRLX_MAX_IN_OUT_PROCESS_LISTS)) {
        JORV_ERRPRINT("Number of in/out list doesn't match with requried count!!\n");
        return TRLX_EINVALID_PARAMS;
    }

    /* From here on the loops run on the driver's counts, which the record's
     * equal. */
    for (UInt32 cnt = 0U; cnt < inLists; cnt++) {
        const Int32 status = TRLX_checkFrameList(processList->inFrameList[cnt], maxFrames);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Invalid in frame list: %u!!\n", static_cast<unsigned>(cnt));
            return status;
        }
    }
    for (UInt32 cnt = 0U; cnt < outLists; cnt++) {
        const Int32 status = TRLX_checkFrameList(processList->outFrameList[cnt], maxFrames);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Invalid out frame list: %u!!\n", static_cast<unsigned>(cnt));
            return status;
        }
    }

    /* Every list of one request carries the same number of frames; the
     * first list is the reference. */
    const TRLX_FrameList *reference = NULL;
    const UInt32 numLists = inLists + outLists;
    for (UInt32 cnt = 0U; cnt < numLists; cnt++) {
        const TRLX_FrameList *list = (cnt < inLists) ? processList->inFrameList[cnt]
                                                     : processList->outFrameList[cnt - inLists];
        if (NULL == reference) {
            reference = list;
        } else if (list->numFrames != reference->numFrames) {
            JORV_ERRPRINT("Num frames don't match across framelist!!\n");
            return TRLX_EINVALID_PARAMS;
        }
    }
    return TRLX_SOK;
}

/* ----------------------------------------------------------------- moves */

/* A NULL list is a faulty driver. *numFrames is the source's count, read
 * once: a count past 64 (a list that was never checked) is refused, nothing
 * moves, never an assertion, and never leads the copy past the entries of
 * either list. */
static Bool trlxFrameListMovable(const TRLX_FrameList *dest, const TRLX_FrameList *src, UInt32 *numFrames)
{
    JORV_assertOr((NULL != dest), return FALSE);
    JORV_assertOr((NULL != src), return FALSE);
    *numFrames = src->numFrames;
    if (*numFrames > TRLX_MAX_TRLV_FRAME_PTR) {
        JORV_ERRPRINT("EBADARGS: Number of frames %u exceeds TRLX max, list not moved!!\n",
                      static_cast<unsigned>(*numFrames));
        return FALSE;
    }
    return TRUE;
}

void TRLX_copyFrameList(TRLX_FrameList *dest, TRLX_FrameList *src)
{
    UInt32 numFrames = 0U;
    if (!trlxFrameListMovable(dest, src, &numFrames)) {
        return;
    }
    dest->numFrames = numFrames;
    dest->perListCfg = src->perListCfg;
    src->perListCfg = NULL;
    dest->drvData = src->drvData;
    dest->reserved = src->reserved;
    for (UInt32 cnt = 0U; cnt < numFrames; cnt++) {
        dest->frames[cnt] = src->frames[cnt];
        src->frames[cnt] = NULL;
    }
    /* The source keeps its count and both lists keep their appData. */
}

void TRLX_cloneFrameList(TRLX_FrameList *dest, const TRLX_FrameList *src)
{
    UInt32 numFrames = 0U;
    if (!trlxFrameListMovable(dest, src, &numFrames)) {
        return;
    }
    dest->numFrames = numFrames;
    dest->perListCfg = src->perListCfg;
    dest->drvData = src->drvData;
    dest->reserved = src->reserved;
    for (UInt32 cnt = 0U; cnt < numFrames; cnt++) {
        dest->frames[cnt] = src->frames[cnt];
    }
}

void TRLX_copyProcessList(TRLX_ProcessList *dest, TRLX_ProcessList *src)
{
    JORV_assertOr((NULL != dest), return);
    JORV_assertOr((NULL != src), return);
    /* A checked list has at most four of each; never index past the record.
     * The counts are read once; larger counts are refused (nothing moves). */
    const UInt32 numInLists = src->numInLists;
    const UInt32 numOutLists = src->numOutLists;
    if ((numInLists > TRLX_MAX_IN_OUT_PROCESS_LISTS) || (numOutLists > TRLX_MAX_IN_OUT_PROCESS_LISTS)) {
        JORV_ERRPRINT("EBADARGS: %u in / %u out lists exceed the process list, not moved!!\n",
                      static_cast<unsigned>(numInLists), static_cast<unsigned>(numOutLists));
        return;
    }
    for (UInt32 cnt = 0U; cnt < numInLists; cnt++) {
        dest->inFrameList[cnt] = src->inFrameList[cnt];
        src->inFrameList[cnt] = NULL;
    }
    for (UInt32 cnt = 0U; cnt < numOutLists; cnt++) {
        dest->outFrameList[cnt] = src->outFrameList[cnt];
        src->outFrameList[cnt] = NULL;
    }
    dest->numInLists = numInLists;
    dest->numOutLists = numOutLists;
    dest->drvData = src->drvData;
    dest->reserved = src->reserved;
}

/* ---------------------------------------------------------------- tables */

const Tdm_StdString gTdmStdStrTable[TRLX_NUM_STD_STRINGS] = {
    {TRLX_STD_NTSC, "NTSC"},
    {TRLX_STD_PAL, "PAL"},
    {TRLX_STD_480I, "480I"},
    {TRLX_STD_576I, "576I"},
    {TRLX_STD_CIF, "CIF"},
    {TRLX_STD_HALF_D1, "HALF_D1"},
    {TRLX_STD_D1, "D1"},
    {TRLX_STD_480P, "480P"},
    {TRLX_STD_576P, "576P"},
    {TRLX_STD_720P_60, "720P60"},
    {TRLX_STD_720P_50, "720P50"},
    {TRLX_STD_1080I_60, "1080I60"},
    {TRLX_STD_1080I_50, "1080I50"},
    {TRLX_STD_1080P_60, "1080P60"},
    {TRLX_STD_1080P_50, "1080P50"},
    {TRLX_STD_1080P_24, "1080P24"},
    {TRLX_STD_1080P_30, "1080P30"},
    {TRLX_STD_VGA_60, "VGA60"},
    {TRLX_STD_VGA_72, "VGA72"},
    {TRLX_STD_VGA_75, "VGA75"},
    {TRLX_STD_VGA_85, "VGA85"},
    {TRLX_STD_SVGA_60, "SVGA60"},
    {TRLX_STD_SVGA_72, "SVGA72"},
    {TRLX_STD_SVGA_75, "SVGA75"},
    {TRLX_STD_SVGA_85, "SVGA85"},
    {TRLX_STD_XGA_60, "XGA60"},
    {TRLX_STD_XGA_70, "XGA70"},
    {TRLX_STD_XGA_75, "XGA75"},
    {TRLX_STD_XGA_85, "XGA85"},
    {TRLX_STD_WXGA_60, "WXGA60"},
    {TRLX_STD_WXGA_75, "WXGA75"},
    {TRLX_STD_WXGA_85, "WXGA85"},
    {TRLX_STD_SXGA_60, "SXGA60"},
    {TRLX_STD_SXGA_75, "SXGA75"},
    {TRLX_STD_SXGA_85, "SXGA85"},
    {TRLX_STD_SXGAP_60, "SXGAP60"},
    {TRLX_STD_SXGAP_75, "SXGAP75"},
    {TRLX_STD_UXGA_60, "UXGA60"},
    {TRLX_STD_MUX_2CH_D1, "MUX_2CH_D1"},
    {TRLX_STD_MUX_2CH_HALF_D1, "MUX_2CH_HALF_D1"},
    {TRLX_STD_MUX_2CH_CIF, "MUX_2CH_CIF"},
    {TRLX_STD_MUX_4CH_D1, "MUX_4CH_D1"},
    {TRLX_STD_MUX_4CH_CIF, "MUX_4CH_CIF"},
    {TRLX_STD_MUX_4CH_HALF_D1, "MUX_4CH_HALF_D1"},
    {TRLX_STD_MUX_8CH_CIF, "MUX_8CH_CIF"},
    {TRLX_STD_MUX_8CH_HALF_D1, "MUX_8CH_HALF_D1"},
    {TRLX_STD_AUTO_DETECT, "AUTO_DETECT"},
    {TRLX_STD_CUSTOM, "CUSTOM"},
};

const Tdm_DataFmtString gTdmDataFmtStrTable[TRLX_NUM_DATA_FMT_STRINGS] = {
    {TRLX_DF_YUV422I_UYVY, "YUV422I_UYVY"},
    {TRLX_DF_YUV422I_YUYV, "YUV422I_YUYV"},
    {TRLX_DF_YUV422I_YVYU, "YUV422I_YVYU"},
    {TRLX_DF_YUV422I_VYUY, "YUV422I_VYUY"},
    {TRLX_DF_YUV422SP_UV, "YUV422SP_UV"},
    {TRLX_DF_YUV422SP_VU, "YUV422SP_VU"},
    {TRLX_DF_YUV422P, "YUV422P"},
    {TRLX_DF_YUV420SP_UV, "YUV420SP_UV"},
    {TRLX_DF_YUV420SP_VU, "YUV420SP_VU"},
    {TRLX_DF_YUV420P, "YUV420P"},
    {TRLX_DF_YUV444P, "YUV444P"},
    {TRLX_DF_YUV444I, "YUV444I"},
    {TRLX_DF_RGB16_565, "RGB16_565"},
    {TRLX_DF_ARGB16_1555, "ARGB16_1555"},
    {TRLX_DF_RGBA16_5551, "RGBA16_5551"},
    {TRLX_DF_ARGB16_4444, "ARGB16_4444"},
    {TRLX_DF_RGBA16_4444, "RGBA16_4444"},
    {TRLX_DF_ARGB24_6666, "ARGB24_6666"},
    {TRLX_DF_RGBA24_6666, "RGBA24_6666"},
    {TRLX_DF_RGB24_888, "RGB24_888"},
    {TRLX_DF_ARGB32_8888, "ARGB32_8888"},
    {TRLX_DF_RGBA32_8888, "RGBA32_8888"},
    {TRLX_DF_BGR16_565, "BGR16_565"},
    {TRLX_DF_ABGR16_1555, "ABGR16_1555"},
    {TRLX_DF_ABGR16_4444, "ABGR16_4444"},
    {TRLX_DF_BGRA16_5551, "BGRA16_5551"},
    {TRLX_DF_BGRA16_4444, "BGRA16_4444"},
    {TRLX_DF_ABGR24_6666, "ABGR24_6666"},
    {TRLX_DF_BGR24_888, "BGR24_888"},
    {TRLX_DF_ABGR32_8888, "ABGR32_8888"},
    {TRLX_DF_BGRA24_6666, "BGRA24_6666"},
    {TRLX_DF_BGRA32_8888, "BGRA32_8888"},
    {TRLX_DF_BITMAP8, "BITMAP8"},
    {TRLX_DF_BITMAP4_LOWER, "BITMAP4_LOWER"},
    {TRLX_DF_BITMAP4_UPPER, "BITMAP4_UPPER"},
    {TRLX_DF_BITMAP2_OFFSET0, "BITMAP2_OFFSET0"},
    {TRLX_DF_BITMAP2_OFFSET1, "BITMAP2_OFFSET1"},
    {TRLX_DF_BITMAP2_OFFSET2, "BITMAP2_OFFSET2"},
    {TRLX_DF_BITMAP2_OFFSET3, "BITMAP2_OFFSET3"},
    {TRLX_DF_BITMAP1_OFFSET0, "BITMAP1_OFFSET0"},
    {TRLX_DF_BITMAP1_OFFSET1, "BITMAP1_OFFSET1"},
    {TRLX_DF_BITMAP1_OFFSET2, "BITMAP1_OFFSET2"},
    {TRLX_DF_BITMAP1_OFFSET3, "BITMAP1_OFFSET3"},
    {TRLX_DF_BITMAP1_OFFSET4, "BITMAP1_OFFSET4"},
    {TRLX_DF_BITMAP1_OFFSET5, "BITMAP1_OFFSET5"},
    {TRLX_DF_BITMAP1_OFFSET6, "BITMAP1_OFFSET6"},
    {TRLX_DF_BITMAP1_OFFSET7, "BITMAP1_OFFSET7"},
    {TRLX_DF_BITMAP8_BGRA32, "BITMAP8_BGRA32"},
    {TRLX_DF_BITMAP4_BGRA32_LOWER, "BITMAP4_BGRA32_LOWER"},
    {TRLX_DF_BITMAP4_BGRA32_UPPER, "BITMAP4_BGRA32_UPPER"},
    {TRLX_DF_BITMAP2_BGRA32_OFFSET0, "BITMAP2_BGRA32_OFFSET0"},
    {TRLX_DF_BITMAP2_BGRA32_OFFSET1, "BITMAP2_BGRA32_OFFSET1"},
    {TRLX_DF_BITMAP2_BGRA32_OFFSET2, "BITMAP2_BGRA32_OFFSET2"},
    {TRLX_DF_BITMAP2_BGRA32_OFFSET3, "BITMAP2_BGRA32_OFFSET3"},
    {TRLX_DF_BITMAP1_BGRA32_OFFSET0, "BITMAP1_BGRA32_OFFSET0"},
    {TRLX_DF_BITMAP1_BGRA32_OFFSET1, "BITMAP1_BGRA32_OFFSET1"},
    {TRLX_DF_BITMAP1_BGRA32_OFFSET2, "BITMAP1_BGRA32_OFFSET2"},
    {TRLX_DF_BITMAP1_BGRA32_OFFSET3, "BITMAP1_BGRA32_OFFSET3"},
    {TRLX_DF_BITMAP1_BGRA32_OFFSET4, "BITMAP1_BGRA32_OFFSET4"},
    {TRLX_DF_BITMAP1_BGRA32_OFFSET5, "BITMAP1_BGRA32_OFFSET5"},
    {TRLX_DF_BITMAP1_BGRA32_OFFSET6, "BITMAP1_BGRA32_OFFSET6"},
    {TRLX_DF_BITMAP1_BGRA32_OFFSET7, "BITMAP1_BGRA32_OFFSET7"},
    {TRLX_DF_BAYER_RAW, "BAYER_RAW"},
    {TRLX_DF_RAW_VBI, "RAW_VBI"},
    {TRLX_DF_RAW, "RAW"},
    {TRLX_DF_MISC, "MISC"},
    {TRLX_DF_INVALID, "INVALID"},
};

namespace {

/* A nominal mode: porches, sync lengths and reserved are 0. */
constexpr TRLX_ModeInfo trlxMode(UInt32 standard, UInt32 width, UInt32 height, UInt32 scanFormat,
                                 UInt32 pixelClock, UInt32 fps)
{
    return TRLX_ModeInfo{standard, width, height, scanFormat, pixelClock, fps,
                         0U, 0U, 0U, 0U, 0U, 0U, {0U, 0U, 0U, 0U}};
}

constexpr UInt32 I = TRLX_SF_INTERLACED;
constexpr UInt32 P = TRLX_SF_PROGRESSIVE;

} // namespace

const TRLX_ModeInfo gTdmStdInfoTable[TRLX_NUM_STD_INFO] = {
    trlxMode(TRLX_STD_NTSC, 720, 480, I, 27000, 30),
    trlxMode(TRLX_STD_PAL, 720, 576, I, 27000, 25),
    trlxMode(TRLX_STD_480I, 720, 480, I, 27000, 30),
    trlxMode(TRLX_STD_576I, 720, 576, I, 27000, 25),
    trlxMode(TRLX_STD_480P, 720, 480, P, 27000, 60),
    trlxMode(TRLX_STD_576P, 720, 576, P, 27000, 50),
    trlxMode(TRLX_STD_720P_60, 1280, 720, P, 74250, 60),
    trlxMode(TRLX_STD_720P_50, 1280, 720, P, 74250, 50),
    trlxMode(TRLX_STD_1080I_60, 1920, 1080, I, 74250, 30),
    trlxMode(TRLX_STD_1080I_50, 1920, 1080, I, 74250, 25),
    trlxMode(TRLX_STD_1080P_60, 1920, 1080, P, 148500, 60),
    trlxMode(TRLX_STD_1080P_50, 1920, 1080, P, 148500, 50),
    trlxMode(TRLX_STD_1080P_24, 1920, 1080, P, 74250, 24),
    trlxMode(TRLX_STD_1080P_30, 1920, 1080, P, 74250, 30),
    trlxMode(TRLX_STD_VGA_60, 640, 480, P, 25175, 60),
    trlxMode(TRLX_STD_VGA_72, 640, 480, P, 31500, 72),
    trlxMode(TRLX_STD_VGA_75, 640, 480, P, 31500, 75),
    trlxMode(TRLX_STD_VGA_85, 640, 480, P, 36000, 85),
    trlxMode(TRLX_STD_SVGA_60, 800, 600, P, 40000, 60),
    trlxMode(TRLX_STD_SVGA_72, 800, 600, P, 50000, 72),
    trlxMode(TRLX_STD_SVGA_75, 800, 600, P, 49500, 75),
    trlxMode(TRLX_STD_SVGA_85, 800, 600, P, 56250, 85),
    trlxMode(TRLX_STD_XGA_60, 1024, 768, P, 65000, 60),
    trlxMode(TRLX_STD_XGA_70, 1024, 768, P, 75000, 70),
    trlxMode(TRLX_STD_XGA_75, 1024, 768, P, 78750, 75),
    trlxMode(TRLX_STD_XGA_85, 1024, 768, P, 94500, 85),
    trlxMode(TRLX_STD_WXGA_60, 1280, 768, P, 68250, 60),
    trlxMode(TRLX_STD_WXGA_75, 1280, 768, P, 102250, 75),
    trlxMode(TRLX_STD_WXGA_85, 1280, 768, P, 117500, 85),
    trlxMode(TRLX_STD_SXGA_60, 1280, 1024, P, 108000, 60),
    trlxMode(TRLX_STD_SXGA_75, 1280, 1024, P, 135000, 75),
    trlxMode(TRLX_STD_SXGA_85, 1280, 1024, P, 157500, 85),
    trlxMode(TRLX_STD_SXGAP_60, 1400, 1050, P, 121750, 60),
    trlxMode(TRLX_STD_SXGAP_75, 1400, 1050, P, 156000, 75),
    trlxMode(TRLX_STD_UXGA_60, 1600, 1200, P, 162000, 60),
};
