/*
 * Slice computations, slice by slice over whole frames: polyphase and
 * running average, packed and 4:2:0 semi-planar input, the band addresses
 * and run-time records of the scaler's update.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "drivers/m2m/common/src/jorvdrv_m2mSlice.h"

namespace {

// Builds the instance zeroed, so the running offsets, phases and slice number start at 0. The
// slice count drops a remainder: pass an slc that is not 0 and divides srcH, or the last source
// lines belong to no slice.
JorvMdrv_SubFrameChInst channel(UInt32 srcH, UInt32 tarH, UInt32 slc, UInt32 filt, UInt32 fmt = TRLX_DF_YUV422I_YUYV)
{
    JorvMdrv_SubFrameChInst s;
    memset(&s, 0, sizeof(s));
    s.subFrameMdEnable = 1u;
    s.slcSz = static_cast<UInt16>(slc);
    s.noOfSlcs = static_cast<UInt16>(srcH / slc);
    s.srcFrmH = srcH;
    s.tarFrmH = tarH;
    s.srcFrmW = 1920u;
    s.tarFrmW = 1280u;
    s.filtType = filt;
    s.dataFmt = fmt;
    return s;
}

// The members stand in the order in which runFrame fills them by position; a change here has to be
// made there too.
struct Slice {
    UInt32 srcBufOffset, srcH, tarBufOffset, tarH, top, btm, cropTop;
    Int32 rowAccOffset;
    Int32 ravInit;
};

/* Runs every slice of a frame; what each slice fetched and yielded. */
std::vector<Slice> runFrame(JorvMdrv_SubFrameChInst s)
{
    std::vector<Slice> out;
    for (UInt32 k = 0; k < s.noOfSlcs; k++) {
        s.subFrameNum = static_cast<UInt16>(k);
        // Only slice 0 initialises. Later slices go on from the state the slice before them left,
        // so they must run in order.
        if (0u == k) {
            jorvMdrvScSubFrameInitInfo(&s);
        }
        const Int32 ravBefore = s.ravRowAccInit;
        jorvMdrvScSubFrameCalcInfo(&s);
        // Recorded before the post-processing step, which moves the instance on to the next slice.
        out.push_back({s.srcBufOffset, s.srcH, s.tarBufOffset, s.tarH, s.chrUsLnMemSlcTop, s.chrUsLnMemSlcBtm,
                       s.scCropLnsTop, s.rowAccOffset, ravBefore});
        jorvMdrvScSubFrameCalcPostProcInfo(&s);
    }
    return out;
}

// Checks that the bands start at 0 and join without gap or overlap. The sum alone would miss a gap
// made up for by an equal overlap.
UInt32 totalLines(const std::vector<Slice> &v)
{
    UInt32 t = 0;
    UInt32 next = 0;
    for (const Slice &s : v) {
        EXPECT_EQ(next, s.tarBufOffset) << "every target line exactly once";
        next = s.tarBufOffset + s.tarH;
        t += s.tarH;
    }
    return t;
}

TEST(SliceTest, Polyphase1080To720In120LineSlices)
{
    JorvMdrv_SubFrameChInst s = channel(1080, 720, 120, 0);
    jorvMdrvScSubFrameInitInfo(&s);
    // The increment is the line step in 1/65536 of a line: 1079 * 65536 / 719, rounded down.
    EXPECT_EQ(98349, s.rowAccIncr);
    const std::vector<Slice> v = runFrame(channel(1080, 720, 120, 0));
    ASSERT_EQ(9u, v.size());
    // Each phase is the first target line's position counted from the first fetched line. Slice 1:
    // 80 * 98349 - 118 * 65536 = 134672; each later slice adds 80 * 98349 - 120 * 65536 = 3600.
    const Int32 phase[] = {0, 134672, 138272, 141872, 145472, 149072, 152672, 156272, 159872};
    for (UInt32 k = 0; k < 9; k++) {
        EXPECT_EQ(80u, v[k].tarH) << k;
        EXPECT_EQ(80u * k, v[k].tarBufOffset) << k;
        EXPECT_EQ(phase[k], v[k].rowAccOffset) << k;
        EXPECT_EQ((0u == k) ? 0u : 120u * k - 2u, v[k].srcBufOffset) << k;
        // An inner band has two extra lines above and two below its 120. The last has none below:
        // 958 + 122 = 1080.
        EXPECT_EQ((8u == k) ? 122u : 124u, v[k].srcH) << k;
    }
    EXPECT_EQ(720u, totalLines(v));
}

TEST(SliceTest, RunningAverage1080To540In120LineSlices)
{
    JorvMdrv_SubFrameChInst s = channel(1080, 540, 120, 1);
    jorvMdrvScSubFrameInitInfo(&s);
    EXPECT_EQ(512u, s.ravScFactor);
    EXPECT_EQ(768, s.ravRowAccInit);
    EXPECT_EQ(641, s.ravRowAccInitB);
    const std::vector<Slice> v = runFrame(channel(1080, 540, 120, 1));
    ASSERT_EQ(9u, v.size());
    EXPECT_EQ(120u, v[0].srcH);
    for (UInt32 k = 0; k < 9; k++) {
        EXPECT_EQ(60u, v[k].tarH) << k;
        EXPECT_EQ((0u == k) ? 0u : 120u * k - 1u, v[k].srcBufOffset) << k;
    }
    // The accumulator as slice 1 finds it: 768 + 119 * 512 - 60 * 1024 = 256, with 119 the line
    // where its band starts.
    EXPECT_EQ(256, v[1].ravInit) << "left after slice 0";
    EXPECT_EQ(540u, totalLines(v));
}

TEST(SliceTest, SemiPlanarInputFetchesChromaLines)
{
    const std::vector<Slice> p = runFrame(channel(1080, 720, 120, 0, TRLX_DF_YUV420SP_UV));
    EXPECT_EQ(0u, p[0].top);
    EXPECT_EQ(4u, p[0].btm);
    for (UInt32 k = 1; k < 8; k++) {
        EXPECT_EQ(2u, p[k].top) << k;
        EXPECT_EQ(4u, p[k].btm) << k;
        // The lines added above for chroma are cropped again, so the scaler's band stays that of
        // packed input.
        EXPECT_EQ(2u, p[k].cropTop) << k;
    }
    /* The last band ends at the frame's last line. */
    EXPECT_EQ(0u, p[8].btm);
    // Two lines above the packed start: 960 - 2 - 2 = 956.
    EXPECT_EQ(956u, p[8].srcBufOffset);
    EXPECT_EQ(1079u, p[8].srcBufOffset + p[8].top + p[8].srcH - 1u);
    const std::vector<Slice> r = runFrame(channel(1080, 540, 120, 1, TRLX_DF_YUV420SP_UV));
    for (UInt32 k = 1; k < 8; k++) {
        // Three lines above 120k - 1 reach 120k - 4, the same even line as two above the polyphase
        // start 120k - 2.
        EXPECT_EQ(3u, r[k].top) << k;
        EXPECT_EQ(3u, r[k].cropTop) << k;
    }
    EXPECT_EQ(0u, r[8].btm);
}

TEST(SliceTest, UpscalingSlicesStayInsideTheTarget)
{
    // The step is 479 / 959, slightly under half a line, so only the total is checked, not an even
    // 120 lines per slice.
    const std::vector<Slice> v = runFrame(channel(480, 960, 60, 0));
    EXPECT_EQ(960u, totalLines(v));
}

TEST(SliceTest, SliceZeroRestartsAFrame)
{
    JorvMdrv_SubFrameChInst s = channel(1080, 720, 120, 0);
    s.subFrameNum = 0;
    jorvMdrvScSubFrameInitInfo(&s);
    jorvMdrvScSubFrameCalcInfo(&s);
    jorvMdrvScSubFrameCalcPostProcInfo(&s);
    s.subFrameNum = 1;
    jorvMdrvScSubFrameCalcInfo(&s);
    jorvMdrvScSubFrameCalcPostProcInfo(&s);
    // The slice number is still 1 here, so the zero offsets and phase expected below depend on
    // this call.
    jorvMdrvScSubFrameInitInfo(&s);
    jorvMdrvScSubFrameCalcInfo(&s);
    EXPECT_EQ(0u, s.tarBufOffset);
    EXPECT_EQ(0u, s.srcBufOffset);
    EXPECT_EQ(0, s.rowAccOffset);
    EXPECT_EQ(80u, s.tarH);
}

/* A polyphase band whose computed height leaves the range of a line count:
 * a phase past the band (slices sent out of turn accumulate one) yields no
 * line, a height past 32 bits all the lines a band can say. */
TEST(SliceTest, ABandHeightOutOfRangeIsClampedAsTheTargetConverts)
{
    struct Case {
        const char *name;
        UInt32 srcH, tarH, slc, num;
        Int32 rowAccOffset;
        UInt32 expected;
    };
    const Case cases[] = {
        {"phase ten lines into a four-line band", 16u, 32u, 4u, 2u, 653214, 0u},
        {"phase leaving less than one line", 16u, 32u, 4u, 2u, 376832, 0u},
        {"height of exactly 2^32 lines", 3u, 3435973838u, 1u, 1u, 0, 0xFFFFu},
        {"height past 32 bits", 3u, 0xFFFFFFFFu, 1u, 1u, 0, 0xFFFFu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        JorvMdrv_SubFrameChInst s = channel(c.srcH, c.tarH, c.slc, 0);
        jorvMdrvScSubFrameInitInfo(&s);
        s.subFrameNum = static_cast<UInt16>(c.num);
        // Set after the init, which starts a frame and would put the phase back to 0.
        s.rowAccOffset = c.rowAccOffset;
        jorvMdrvScSubFrameCalcInfo(&s);
        EXPECT_EQ(c.expected, s.tarH);
    }
}

TEST(SliceTest, TheScalerBandAddressesAndRunTimeRecords)
{
    JorvMdrv_SubFrameChInst s = channel(1080, 720, 120, 0);
    jorvMdrvScSubFrameInitInfo(&s);
    jorvMdrvScSubFrameCalcInfo(&s);
    // Carries the phase and offsets over to slice 1. The step is not repeated after slice 1, whose
    // own values the update needs.
    jorvMdrvScSubFrameCalcPostProcInfo(&s);
    s.subFrameNum = 1;
    jorvMdrvScSubFrameCalcInfo(&s);
    TRLX_Frame in = {}, out = {};
    in.addr[0][0] = reinterpret_cast<Ptr>(0x10000000u);
    out.addr[0][0] = reinterpret_cast<Ptr>(0x20000000u);
    Jorv_FrameParams ip = {}, op = {};
    Jorv_CropConfig crop = {};
    Jorv_ScRtConfig sc = {};
    Jorv_M2mScRtParams rt = {&ip, &op, &crop, &sc};
    jorvMdrvScSubFrameUpdtBufAddrAndRtPrms(&s, &in, &out, &rt, 0u, 1u);
    EXPECT_EQ(0x10000000u + 1920u * 118u * 2u, Jorv_ptrToAddr(in.addr[0][0]));
    EXPECT_EQ(0x20000000u + 1280u * 80u * 2u, Jorv_ptrToAddr(out.addr[0][0]));
    EXPECT_EQ(3840u, ip.pitch[0]);
    EXPECT_EQ(124u, ip.height);
    EXPECT_EQ(80u, op.height);
    EXPECT_EQ(2560u, op.pitch[0]);
    EXPECT_EQ(1u, op.memType);
    EXPECT_EQ(1u, sc.scSetPhInfo);
    EXPECT_EQ(98349u, sc.rowAccInc);
    EXPECT_EQ(134672u, sc.rowAccOffset);
    // The crop height follows the fetched band of 124 lines, not the frame's 1080.
    EXPECT_EQ(124u, crop.cropHeight);
    EXPECT_EQ(1920u, crop.cropWidth);
}

} // namespace
