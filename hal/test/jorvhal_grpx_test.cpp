/*
 * Graphics module: the built-in graphics coefficient tables, frame and
 * scaler attributes in the attribute overlay, ratio thresholds, region
 * checks and descriptor parameters, error status.
 */
#include <math.h>
#include <string.h>

#include "hal/src/coeffs/jorvhal_coeffTables.h"
#include "hal/src/jorvhal_grpx.h"
#include "hal/test/jorvhal_procTestUtil.h"

namespace {

// Sign-extends a 10-bit two's complement tap: 0x1FF stays 511, 0x200 becomes -512 and 0x3FF
// becomes -1.
Int32 tap10(UInt16 v) { return (v & 0x200u) ? (Int32)v - 0x400 : (Int32)v; }

/* Column (one phase) of a [tap][8] table. */
std::vector<Int32> phase(const UInt16 (*t)[8], UInt32 taps, UInt32 ph)
{
    std::vector<Int32> v;
    for (UInt32 k = 0; k < taps; k++) {
        v.push_back(tap10(t[k][ph]));
    }
    return v;
}

// Finds the half-amplitude point of one filter phase as a fraction of the Nyquist frequency. The
// magnitude of the frequency response is divided by the tap sum, its value at zero frequency, and
// scanned in steps of 1/400; 1.0 means that it did not fall below one half. The tap sum must not
// be zero.
double passBand(const std::vector<Int32> &row)
{
    double sum = 0;
    for (Int32 v : row) {
        sum += v;
    }
    for (int i = 0; i <= 400; i++) {
        const double w = M_PI * i / 400.0;
        double re = 0, im = 0;
        for (size_t k = 0; k < row.size(); k++) {
            re += row[k] * cos(w * k);
            im += row[k] * sin(w * k);
        }
        if (sqrt(re * re + im * im) / sum < 0.5) {
            return i / 400.0;
        }
    }
    return 1.0;
}

TEST(GrpxCoeffTables, PropertiesAndFixedRows)
{
    struct Family {
        const char *name;
        UInt32 taps;
        const UInt16 (*up)[8];
        const UInt16 (*down)[JORVHAL_GRPX_HORZ_TAPS][8];
        const UInt16 (*downV)[JORVHAL_GRPX_VERT_TAPS][8];
    };
    // Two properties hold for the scaling sets. The taps of a phase add up to 256 give or take
    // one, so flat areas keep their brightness, and phase 8 - j is phase j with its taps reversed,
    // so the filter does not shift the picture to one side.
    auto check = [](const char *name, const UInt16 (*t)[8], UInt32 taps) {
        SCOPED_TRACE(name);
        for (UInt32 ph = 0; ph < 8; ph++) {
            Int32 sum = 0;
            for (UInt32 k = 0; k < taps; k++) {
                EXPECT_LT(t[k][ph], 0x400u) << "10-bit taps";
                sum += tap10(t[k][ph]);
            }
            EXPECT_GE(sum, 255);
            EXPECT_LE(sum, 257);
        }
        // Phase 0 has no partner and is left out. Phase 4 is its own partner and must therefore be
        // symmetric.
        for (UInt32 j = 1; j < 8; j++) {
            for (UInt32 k = 0; k < taps; k++) {
                EXPECT_EQ(t[k][8 - j], t[taps - 1 - k][j]) << "phase " << (8 - j) << " mirrors " << j;
            }
        }
    };
    check("horizontal up", GrpxScHorzUpScaleCoeff, 5);
    check("vertical up", GrpxScVertUpScaleCoeff, 4);
    for (UInt32 s = 0; s < JORVHAL_GRPX_NUM_DOWN_SETS; s++) {
        check("horizontal down", GrpxScHorzDownScaleCoeff[s], 5);
        check("vertical down", GrpxScVertDownScaleCoeff[s], 4);
    }
    // The fixed rows sit at the lower end of the tolerance: 20 + 108 + 107 + 20 + 0 = 255. Scaling
    // them up to 256 would change the stored tables.
    EXPECT_EQ(phase(GrpxScHorzDownScaleCoeff[0], 5, 0), (std::vector<Int32>{20, 108, 107, 20, 0}));
    EXPECT_EQ(phase(GrpxScVertUpScaleCoeff, 4, 0), (std::vector<Int32>{0, 255, 0, 0}));
    for (UInt32 k = 0; k < 5; k++) {
        for (UInt32 ph = 0; ph < 8; ph++) {
            EXPECT_EQ(GrpxScHorzAFCoeff[k][ph], (k == 3 && ph == 0) ? 256u : 0u) << "identity";
        }
    }
    /* Sets 0..3 serve ever weaker down-scaling: their pass bands widen up to the up-scaling set. */
    for (UInt32 ph = 0; ph < 8; ph++) {
        SCOPED_TRACE(ph);
        double prevH = 0, prevV = 0;
        // The loop runs one step past the down-scaling sets, and that last step takes the
        // up-scaling set as the widest.
        for (UInt32 s = 0; s <= JORVHAL_GRPX_NUM_DOWN_SETS; s++) {
            const double h = passBand(phase((s < 4) ? GrpxScHorzDownScaleCoeff[s] : GrpxScHorzUpScaleCoeff, 5, ph));
            const double v = passBand(phase((s < 4) ? GrpxScVertDownScaleCoeff[s] : GrpxScVertUpScaleCoeff, 4, ph));
            // 0.005 is two steps of the scan in passBand, which allows for its grid and the
            // rounding of the taps.
            EXPECT_LE(prevH, h + 0.005) << "horizontal set " << s;
            EXPECT_LE(prevV, v + 0.005) << "vertical set " << s;
            prevH = h;
            prevV = v;
        }
    }
}

TEST(GrpxRatio, Thresholds)
{
    // The ratio is input size over output size with 11 fraction bits, so 0x800 is 1:1, smaller
    // values enlarge and larger ones reduce. Neighbouring values mark where the set changes: 0xAAB
    // and 0xAAC at about 4:3, 0x1000 and 0x1001 at 2:1, 0x1555 and 0x1556 at about 8:3.
    const struct {
        UInt32 ratio, set;
    } cases[] = {
        {0x555, GRPX_SC_US_SET}, {0x7FF, GRPX_SC_US_SET}, {0x800, GRPX_SC_AF}, {0x801, GRPX_SC_DS_SET_3},
        {0xAAB, GRPX_SC_DS_SET_3}, {0xAAC, GRPX_SC_DS_SET_2}, {0xC00, GRPX_SC_DS_SET_2}, {0x1000, GRPX_SC_DS_SET_2},
        {0x1001, GRPX_SC_DS_SET_1}, {0x1555, GRPX_SC_DS_SET_1}, {0x1556, GRPX_SC_DS_SET_0},
        {0x2000, GRPX_SC_DS_SET_0}, {0x2004, GRPX_SC_DS_SET_0}, {0x2005, GRPX_SC_US_SET}, {0x2666, GRPX_SC_US_SET},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(JorvHal_grpxScSetForRatio(k.ratio), k.set) << std::hex << k.ratio;
    }
}

class GrpxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proctest::startVpdma();
        ASSERT_EQ(JorvHal_grpxInit(NULL), 0);
        h_ = JorvHal_grpxOpen(1u);
        ASSERT_NE(h_, nullptr);
    }
    // Addresses the scaler part of the overlay by byte offset. It begins 16 bytes in, behind the
    // frame words, matching the offset of 4 words that JorvHal_grpxGetOvlyInfo reports.
    const UInt16 *scHalf(UInt32 byteOffset) const
    {
        return reinterpret_cast<const UInt16 *>(reinterpret_cast<const UInt8 *>(ovly_.w) + 16u + byteOffset);
    }
    JorvHal_GrpxHandle h_ = nullptr;
    proctest::Ovly ovly_ = {};
};

TEST_F(GrpxTest, OverlayPartsAndOpenRules)
{
    // Sizes and offsets count 32-bit words: 4 for the frame part and 44 for the scaler part,
    // together 48. The scaler part's 44 words are the 176 bytes ending with the vertical ratio
    // word at byte 160 and its padding.
    const struct {
        JorvHal_GrpxVpdmaAttrOvly t;
        UInt8 dest, size, off;
    } parts[] = {{JORVHAL_GRPX_VPDMA_OVLY_FRAME_ONLY_ATTR, 1, 4, 0},
                 {JORVHAL_GRPX_VPDMA_OVLY_ALL_ATTRS, 1, 48, 0},
                 {JORVHAL_GRPX_VPDMA_OVLY_SC_ONLY_ATTR, 2, 44, 4}};
    for (const auto &p : parts) {
        JorvHal_GrpxVpdmaOvlyInfo info = {};
        ASSERT_EQ(JorvHal_grpxGetOvlyInfo(h_, p.t, &info), 0);
        EXPECT_EQ(info.destAddr, p.dest);
        EXPECT_EQ(info.sizeOfOvly, p.size);
        EXPECT_EQ(info.offsetOfAttr, p.off);
    }
    JorvHal_GrpxVpdmaOvlyInfo info = {};
    EXPECT_EQ(JorvHal_grpxGetOvlyInfo(h_, JORVHAL_GRPX_VPDMA_OVLY_ATTR_MAX, &info), TRLX_EBADARGS);
    EXPECT_EQ(JorvHal_grpxOpen(1u), nullptr);
    // Index 3 is outside the range of pipelines, while index 1 fails just above because it is
    // already open.
    EXPECT_EQ(JorvHal_grpxOpen(3u), nullptr);
    EXPECT_EQ(JorvHal_grpxClose(h_), 0);
    EXPECT_EQ(JorvHal_grpxClose(h_), TRLX_EFAIL);
}

TEST_F(GrpxTest, Interlaced1080FrameWords)
{
    ovly_.w[3] = 0x12345678u;
    JorvHal_GrpxFrmDispAttr a = {1080, 1920, 1};
    ASSERT_EQ(JorvHal_grpxSetFrameAttr(h_, &a, ovly_.w), 0);
    // The overlay gets the lines of one field, 1080 / 2 = 540, in the low half and the width in
    // the high half. The handle keeps the full 1080.
    EXPECT_EQ(ovly_.w[1], 540u | (1920u << 16));
    EXPECT_EQ(ovly_.w[3], 0x40000000u);
    EXPECT_EQ(h_->frmAttr.frameHeight, 1080u);
    EXPECT_EQ(h_->frmAttr.interlacedSrc, 1u);

    ovly_.w[3] = 0x7FFFFFFFu;
    a = {721, 1280, 0};
    ASSERT_EQ(JorvHal_grpxSetFrameAttr(h_, &a, ovly_.w), 0);
    EXPECT_EQ(ovly_.w[1], 720u | (1280u << 16)) << "odd height made even";
    EXPECT_EQ(ovly_.w[3], 0x3FFFFFFFu);
    // The handle stores the height after it was made even, so later checks work with the value
    // that is really programmed.
    EXPECT_EQ(h_->frmAttr.frameHeight, 720u);

    const proctest::Ovly before = ovly_;
    a = {1080, 2048, 0};
    // A width of 2048 does not fit 11 bits. The comparison that follows covers the whole overlay,
    // so a partly written frame would be noticed.
    EXPECT_EQ(JorvHal_grpxSetFrameAttr(h_, &a, ovly_.w), TRLX_EINVALID_PARAMS);
    EXPECT_EQ(0, memcmp(before.w, ovly_.w, sizeof ovly_.w));
    EXPECT_EQ(JorvHal_grpxClose(h_), 0);
    EXPECT_EQ(h_->frmAttr.frameWidth, 0u) << "cleared by the last close";
}

TEST_F(GrpxTest, ScalerAttributesCarryTheSetInReverseTapOrder)
{
    // Width 1920 to 720 gives 1920 * 2048 / 720 = 5461 = 0x1555, which selects down-scaling set 1.
    // The height is unchanged, so its ratio is 0x800 and the AF set applies. Each direction
    // chooses on its own.
    Jorv_GrpxScParams p = {1920, 1080, 720, 1080, 0x1234, 0x8005, NULL};
    ASSERT_EQ(JorvHal_grpxSetScParams(h_, &p, ovly_.w), 0);
    EXPECT_EQ(ovly_.w[0], 0u) << "frame words untouched";
    const UInt16 *hz = scHalf(0);
    for (UInt32 g = 0; g < 5; g++) {
        for (UInt32 ph = 0; ph < 8; ph++) {
            // The groups lie in the overlay last tap first, so group 0 holds tap 4, with the eight
            // phases of a tap side by side. Copying the table straight would mirror the filter.
            EXPECT_EQ(hz[g * 8 + ph], GrpxScHorzDownScaleCoeff[GRPX_SC_DS_SET_1][4 - g][ph]);
        }
    }
    const UInt16 *vt = scHalf(96);
    for (UInt32 g = 0; g < 4; g++) {
        for (UInt32 ph = 0; ph < 8; ph++) {
            EXPECT_EQ(vt[g * 8 + ph], GrpxScVertAFCoeff[3 - g][ph]);
        }
    }
    // Five groups of eight 16-bit values take 80 bytes, so the horizontal ratio and start offset
    // follow there. The vertical groups begin at 96, after padding to 16 bytes, and end at 160.
    EXPECT_EQ(*reinterpret_cast<const UInt32 *>(scHalf(80)), 0x1555u | (0x1234u << 16));
    // The offset 0x8005 loses its top bit and is stored as 5.
    EXPECT_EQ(*reinterpret_cast<const UInt32 *>(scHalf(160)), 0x800u | (0x0005u << 16)) << "fine offset 15 bits";

    Jorv_GrpxScCoeff user;
    for (UInt32 i = 0; i < 40; i++) {
        // The numbers encode their own position, tap times eight plus phase, so a wrong order can
        // be read from the value. The high bits are there to be masked off.
        user.hsCoeff[i] = (UInt16)(0xF000 + i);
    }
    for (UInt32 i = 0; i < 32; i++) {
        user.vsCoeff[i] = (UInt16)i;
    }
    // Coefficients from the caller take the place of both built-in sets, whatever the ratios are.
    p.scCoeff = &user;
    ASSERT_EQ(JorvHal_grpxSetScParams(h_, &p, ovly_.w), 0);
    // Tap 4, phase 0 is entry 4 * 8 = 32, and 0xF020 cut to 10 bits is 0x20.
    EXPECT_EQ(hz[0], (UInt16)((0xF000 + 32) & 0x3FF)) << "group 0 is tap 4, masked to 10 bits";
    EXPECT_EQ(vt[8 * 3 + 7], 7u);
}

TEST_F(GrpxTest, ZeroSizesAndRatiosBeyondTheFieldAreRefused)
{
    // The ratio field holds at most 32767, just under 16:1. 1920 to 10 would need 192 * 2048 =
    // 393216, and a truncated ratio would scale to some unrelated size.
    const Jorv_GrpxScParams bad[] = {
        {1920, 1080, 0, 1080, 0, 0, NULL},        /* output width 0: no division by zero */
        {0, 1080, 1920, 1080, 0, 0, NULL},
        {1920, 1080, 1920, 0x10000, 0, 0, NULL},  /* would be 0 in 16 bits */
        {1920, 1080, 10, 1080, 0, 0, NULL},       /* 192:1 does not fit 15 bits */
    };
    for (const Jorv_GrpxScParams &p : bad) {
        const proctest::Ovly before = ovly_;
        EXPECT_EQ(JorvHal_grpxSetScParams(h_, &p, ovly_.w), TRLX_EINVALID_PARAMS);
        EXPECT_EQ(0, memcmp(before.w, ovly_.w, sizeof ovly_.w));
    }
}

TEST_F(GrpxTest, RegionChecks)
{
    const JorvHal_GrpxFrmDispAttr prog = {1080, 1920, 0};
    const JorvHal_GrpxFrmDispAttr inter = {1080, 1920, 1};
    Jorv_GrpxScParams up = {640, 480, 1920, 1080, 0, 0, NULL};
    Jorv_GrpxScParams down = {1920, 1080, 960, 540, 0, 0, NULL};
    Jorv_GrpxScParams noWidth = {640, 480, 0, 1080, 0, 0, NULL};
    struct Case {
        const char *name;
        const JorvHal_GrpxFrmDispAttr *frm;
        Jorv_GrpxRegionParams r;
        Jorv_GrpxScParams *sc;
        // Line at which the region above ends, against which the position of a region that is not
        // the first is checked.
        UInt32 prevY;
        Int32 ret;
    };
    auto region = [](UInt32 w, UInt32 h, UInt32 x, UInt32 y, UInt32 first, UInt32 last, UInt32 scEnable) {
        Jorv_GrpxRegionParams r = {};
        r.regionWidth = w;
        r.regionHeight = h;
        r.regionPosX = x;
        r.regionPosY = y;
        r.firstRegion = first;
        r.lastRegion = last;
        r.scEnable = scEnable;
        return r;
    };
    const Case cases[] = {
        {"fits", &prog, region(1920, 1080, 0, 0, 1, 1, 0), NULL, 0, 0},
        {"one pixel too wide", &prog, region(1920, 1080, 1, 0, 1, 1, 0), NULL, 0, TRLX_EFAIL},
        {"interlaced frame: half the lines", &inter, region(1920, 541, 0, 0, 1, 1, 0), NULL, 0, TRLX_EFAIL},
        {"position that wraps", &prog, region(2, 2, 0xFFFFFFFFu, 0, 1, 1, 0), NULL, 0, TRLX_EFAIL},
        {"scaled single region ends at 1082", &prog, region(640, 480, 0, 0, 1, 1, 1), &up, 0, TRLX_EFAIL},
        {"scaled output width 0", &prog, region(640, 480, 0, 0, 1, 1, 1), &noWidth, 0, TRLX_EINVALID_PARAMS},
        {"scaled without scaler parameters", &prog, region(640, 480, 0, 0, 1, 1, 1), NULL, 0, TRLX_EINVALID_PARAMS},
        {"down-scaled second region, gap 1", &prog, region(960, 100, 0, 101, 0, 1, 1), &down, 100, TRLX_EFAIL},
        {"down-scaled second region, gap 2", &prog, region(960, 100, 0, 102, 0, 1, 1), &down, 100, 0},
        {"up-scaled second region, gap 1", &prog, region(64, 48, 0, 101, 0, 1, 1), &up, 100, 0},
        {"up-scaled second region, gap 0", &prog, region(64, 48, 0, 100, 0, 1, 1), &up, 100, TRLX_EFAIL},
        {"unscaled second region, gap 0", &prog, region(64, 48, 0, 100, 0, 1, 0), NULL, 100, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(JorvHal_grpxRegionParamsCheck(h_, k.frm, &k.r, k.sc, k.prevY), k.ret);
    }
}

TEST_F(GrpxTest, RegionDescriptorParameters)
{
    Jorv_GrpxRegionParams r = {};
    r.regionWidth = 640;
    r.regionHeight = 480;
    r.regionPosX = 16;
    r.regionPosY = 8;
    r.dispPriority = 2;
    r.firstRegion = 1;
    r.scEnable = 1;
    r.bbEnable = 1;
    r.transEnable = 1;
    r.transType = JORV_GRPX_TRANS_2BIT_MASK;
    r.transColorRgb24 = 0xFF123456u;
    r.blendType = JORV_GRPX_BLEND_PIXEL;
    r.blendAlpha = 0x80;
    JorvHal_VpdmaRegionDataDescParams d = {};
    // A stride of 100 bytes is shorter than a line of 640 pixels, so lines would overlap. 2560 is
    // 640 times 4 bytes.
    EXPECT_EQ(JorvHal_grpxSetRegionDescParams(h_, &r, 100, &d), TRLX_EINVALID_PARAMS);
    ASSERT_EQ(JorvHal_grpxSetRegionDescParams(h_, &r, 2560, &d), 0);
    EXPECT_EQ(d.regionWidth, 640u);
    EXPECT_EQ(d.startY, 8u);
    EXPECT_EQ(d.lineStride, 2560u);
    EXPECT_EQ(d.regionAttr, 1u | 4u | 0x100u | 0x10000u);
    // The top byte of 0xFF123456 is not part of the 24-bit colour and is dropped.
    EXPECT_EQ(d.transColor, 0x123456u);
    EXPECT_EQ(d.transMask, JORVHAL_VPDMA_GTM_MASK2BIT);
    EXPECT_EQ(d.blendType, JORVHAL_VPDMA_GBT_PIXELBLENDING);
    EXPECT_EQ(d.blendAlpha, 0x80u);
}

TEST_F(GrpxTest, ErrorStatusFromThePipelinesClient)
{
    // Three flags are set and two are left clear, so a decoder that takes a neighbouring bit gives
    // a wrong answer. The region number is at bit 8 of the first word; the third word has the
    // horizontal position in its high half and the vertical one in its low half.
    const UInt32 words[4] = {(1u << 3) | (1u << 5) | (1u << 7) | (0xBu << 8), 0u, (300u << 16) | 200u, 0u};
    // The status is placed at client 32, the one read for pipeline 1 that the fixture opened.
    // Another pipeline's handle would need another client.
    sim::vpdma().setClientDebug(32u, words);
    JorvHal_GrpxIntStatus st = {};
    ASSERT_EQ(JorvHal_grpxGetIntStatus(h_, &st), 0);
    EXPECT_EQ(st.vpiDataFlushStatus, 1u);
    EXPECT_EQ(st.frameCfgErrorInt, 0u);
    EXPECT_EQ(st.eolMissingInt, 1u);
    EXPECT_EQ(st.eofMissingInt, 0u);
    EXPECT_EQ(st.faultyPosInt, 1u);
    EXPECT_EQ(st.faultyRegId, 0xBu);
    EXPECT_EQ(st.hPosition, 300u);
    EXPECT_EQ(st.vPosition, 200u);
}

} // namespace
