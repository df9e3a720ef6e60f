/*
 * Scaler module: instances, the configuration check, ratio arithmetic,
 * read-back, and the configuration overlay applied by a list.
 */
#include <functional>

#include "hal/src/jorvhal_sc.h"
#include "hal/test/jorvhal_procTestUtil.h"

namespace {

using proctest::Block;

inline UInt32 cfg(UInt32 n) { return JORVHAL_SC_CFG_OFFSET(n); }

// Builds a 1920x1080 to 1280x720 progressive polyphase request that the driver accepts as it
// stands. Fields not set here are zero, so there is no crop offset, strip, bypass, peaking or
// edge-detection block. Tests alter a fresh copy, so a refusal can be put down to that change.
JorvHal_ScConfig baseConfig()
{
    JorvHal_ScConfig c = {};
    c.srcWidth = 1920;
    c.srcHeight = 1080;
    c.cropWidth = 1920;
    c.cropHeight = 1080;
    c.tarWidth = 1280;
    c.tarHeight = 720;
    c.inFrameMode = JORV_SF_PROGRESSIVE;
    c.outFrameMode = JORV_SF_PROGRESSIVE;
    c.hsType = JORV_SC_HST_POLYPHASE;
    c.vsType = JORV_SC_VST_POLYPHASE;
    c.phInfoMode = JORV_SC_SET_PHASE_INFO_DEFAULT;
    return c;
}

// Gives each test freshly initialised scalers, a register view of every instance in blocks_, and
// instance 0 open in h_. sc() and set() both refer to instance 0, so the writes seen through one
// belong to calls made through the other.
class ScTest : public ::testing::Test {
protected:
    // The register views and the VPDMA come up before the driver, whose init runs inside a
    // simulated task. The start value -99 tells an init that never stored its result from one that
    // returned 0. Both logs are cleared last, which leaves a test with only the writes and
    // messages of its own calls.
    void SetUp() override
    {
        for (UInt32 i = 0; i < JORVHAL_SC_MAX_INST; i++) {
            blocks_.emplace_back(new Block(sim::procModels().sc[i]));
        }
        proctest::startVpdma();
        Int32 r = -99;
        ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_scInit(NULL); }));
        ASSERT_EQ(r, 0);
        h_ = JorvHal_scOpen(0u);
        ASSERT_NE(h_, nullptr);
        sim::busClearLog();
        sim::clearSystemPrint();
    }
    Block &sc() { return *blocks_[0]; }
    // With ovly left NULL the driver programs the registers at once. With an overlay it stores the
    // values there, and the registers change only when the overlay is applied.
    Int32 set(const JorvHal_ScConfig &c, Ptr ovly = NULL) { return JorvHal_scSetConfig(h_, &c, ovly); }

    std::vector<std::unique_ptr<Block>> blocks_;
    JorvHal_Handle h_ = nullptr;
};

// SetUp clears the write log but not the registers, so they still hold what init programmed. Other
// tests build on these values: bit 14 of cfg(0) shows up again in the bypass test, and the top
// byte of cfg(19) and the threshold 400 in the peaking test.
TEST_F(ScTest, InitProgramsDefaultPeakingOnEveryScalerAndSizesTheOverlay)
{
    for (UInt32 i = 0; i < JORVHAL_SC_MAX_INST; i++) {
        SCOPED_TRACE(i);
        const Block &b = *blocks_[i];
        EXPECT_EQ(b.reg(cfg(19)), 252u << 24);
        EXPECT_EQ(b.reg(cfg(20)), (8u << 8) | (4u << 16) | (200u << 20));
        EXPECT_EQ(b.reg(cfg(21)), 16u | (16u << 16));
        EXPECT_EQ(b.reg(cfg(22)), 400u | (4u << 16));
        EXPECT_EQ(b.reg(cfg(0)), 1u << 14);
        JorvHal_Handle h = JorvHal_scOpen(i);
        ASSERT_NE(h, nullptr);
        /* SC1..SC6, SC8..SC13, SC18, SC24..SC25, SC0: five blocks. */
        EXPECT_EQ(JorvHal_scGetConfigOvlySize(h), 192u);
        EXPECT_EQ(JorvHal_scGetVpdmaConfigDest(h), scInstParams[i].coeffConfigDest);
    }
    // Opening is not exclusive: instance 0 is already open from SetUp and from the loop. Index 5
    // is past the last instance and gives NULL.
    EXPECT_EQ(JorvHal_scOpen(0u), h_) << "a second open returns the same instance";
    EXPECT_EQ(JorvHal_scOpen(5u), nullptr);
    EXPECT_EQ(JorvHal_scClose(h_), 0);
}

// One change to baseConfig() and the text the driver must print if it refuses the result.
struct BoundCase {
    const char *name;
    std::function<void(JorvHal_ScConfig &)> change;
    const char *reason;   /* NULL: accepted */
};

TEST_F(ScTest, ParameterBounds)
{
    // Pairs such as 2014 and 2015 pin a limit from both sides. The width may shrink to a
    // sixteenth: 1920 / 16 = 120 passes, 119 does not. Start 30 plus width 1900 ends at 1930, past
    // the 1920 source. Start 0xFFFFFFF0 plus 1000 wraps to 984 in 32 bits, which would look in
    // range, so a plain 32-bit sum cannot be the whole check. Two strips of 640 use up the 1280
    // target pixels.
    const BoundCase cases[] = {
        {"valid", [](JorvHal_ScConfig &) {}, NULL},
        {"target width 2014", [](JorvHal_ScConfig &c) { c.tarWidth = 2014; }, NULL},
        {"target width 2015", [](JorvHal_ScConfig &c) { c.tarWidth = 2015; }, "Target width is more than supported\n"},
        {"crop width 34", [](JorvHal_ScConfig &c) { c.cropWidth = 34; }, NULL},
        {"crop width 33", [](JorvHal_ScConfig &c) { c.cropWidth = 33; }, "Width less than minumum required width of 34\n"},
        {"crop height 8", [](JorvHal_ScConfig &c) { c.cropHeight = 8; }, NULL},
        {"crop height 7", [](JorvHal_ScConfig &c) { c.cropHeight = 7; }, "Height less than minumum required height of 8\n"},
        {"target = crop / 16", [](JorvHal_ScConfig &c) { c.tarWidth = 120; }, NULL},
        {"target below crop / 16", [](JorvHal_ScConfig &c) { c.tarWidth = 119; }, "Wrong Horz scaling ratio\n"},
        {"start without crop", [](JorvHal_ScConfig &c) { c.cropStartX = 8; }, "Wrong Value of CropStartX\n"},
        {"start with crop", [](JorvHal_ScConfig &c) { c.cropStartX = 8; c.cropWidth = 1900; }, NULL},
        {"crop past the source", [](JorvHal_ScConfig &c) { c.cropStartX = 30; c.cropWidth = 1900; }, "Wrong Value\n"},
        {"crop start that wraps", [](JorvHal_ScConfig &c) { c.cropStartX = 0xFFFFFFF0u; c.cropWidth = 1000; }, "Wrong Value\n"},
        {"source width 2047", [](JorvHal_ScConfig &c) { c.srcWidth = 2047; }, NULL},
        {"source width 2048 (11-bit field)", [](JorvHal_ScConfig &c) { c.srcWidth = 2048; }, "Wrong Value\n"},
        {"target height 2048", [](JorvHal_ScConfig &c) { c.tarHeight = 2048; }, "Wrong Value\n"},
        {"target height 2", [](JorvHal_ScConfig &c) { c.tarHeight = 2; }, NULL},
        {"target height 1", [](JorvHal_ScConfig &c) { c.tarHeight = 1; }, "Target height less than minimum required height of 2\n"},
        {"target height 0", [](JorvHal_ScConfig &c) { c.tarHeight = 0; }, "Target height less than minimum required height of 2\n"},
        {"2x decimation to half width", [](JorvHal_ScConfig &c) { c.hsType = JORV_SC_HST_DCM_2X; c.tarWidth = 960; }, NULL},
        {"2x decimation above half width", [](JorvHal_ScConfig &c) { c.hsType = JORV_SC_HST_DCM_2X; c.tarWidth = 961; },
         "Wrong scaling ratio for decimation\n"},
        {"running average up-scaling", [](JorvHal_ScConfig &c) { c.vsType = JORV_SC_VST_RAV; c.tarHeight = 1080; },
         "Wrong vertical scaling ratio for running average\n"},
        {"non-linear strips", [](JorvHal_ScConfig &c) { c.nonLinear = 1; c.stripSize = 100; }, NULL},
        {"non-linear strips leave no centre", [](JorvHal_ScConfig &c) { c.nonLinear = 1; c.stripSize = 640; }, "Wrong strip size\n"},
        {"linear strip past the target", [](JorvHal_ScConfig &c) { c.stripSize = 1280; }, "Wrong strip size\n"},
    };
    for (const BoundCase &bc : cases) {
        SCOPED_TRACE(bc.name);
        // The driver keeps bits it finds in cfg(0), as the bypass test shows for bit 14, so it is
        // zeroed to stop one case's mode bits from reaching the next. The logs are cleared after
        // the poke, just before the call under test.
        sc().poke(cfg(0), 0u);
        sim::busClearLog();
        sim::clearSystemPrint();
        JorvHal_ScConfig c = baseConfig();
        bc.change(c);
        const Int32 r = set(c);
        if (NULL == bc.reason) {
            EXPECT_EQ(r, 0);
            EXPECT_FALSE(sc().writes().empty());
        } else {
            // Every check has to come before the first register write; otherwise a refusal would
            // leave the scaler with half of a new setup.
            EXPECT_EQ(r, TRLX_EFAIL);
            EXPECT_TRUE(sc().writes().empty()) << "a refused configuration writes nothing";
            EXPECT_TRUE(proctest::printed(bc.reason)) << sim::systemPrintText();
            // The expected prefix stops before the line number, so moving a check within the
            // driver source does not break the test.
            EXPECT_TRUE(proctest::printed("hal/src/jorvhal_sc.cpp @ Line "));
        }
    }
}

// A width of 5000 and a crop height of 0 would each be refused in a normal configuration, so
// success here shows that bypass returns before the checks. The single write goes to cfg(0), at
// the block base, and adds bit 2 to the bit 14 left by init.
TEST_F(ScTest, BypassWritesOnlyTheBypassBitAndChecksNothing)
{
    JorvHal_ScConfig c = baseConfig();
    c.bypass = 1;
    c.tarWidth = 5000;
    c.cropHeight = 0;
    ASSERT_EQ(set(c), 0);
    auto w = sc().writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].addr, sc().base());
    EXPECT_EQ(w[0].value, (1u << 14) | (1u << 2));
}

// The increment is ((crop width >> shift) - 1) << 24, divided by target width - 1, so it has 24
// fraction bits and 1 << 24 is a step of one pixel. The shift depends on the target: up to a
// quarter of 1920 it is 2, up to a half it is 1, and above that 0.
TEST_F(ScTest, HorizontalIncrementAndDecimationShift)
{
    const struct {
        // At 961 no shift applies, and 1919 << 24 no longer fits in 32 bits. The product must be
        // formed in 64 bits; only the quotient, 33536955 or just under two pixels, is narrowed to
        // the register width.
        UInt32 tar, sc9;
    } cases[] = {
        {480, 1u << 24},                                          /* shift 2: (479 << 24) / 479 */
        {960, 1u << 24},                                          /* shift 1: (959 << 24) / 959 */
        {961, (UInt32)((1919ull << 24) / 960u)},                  /* shift 0: needs 35 bits */
        {1920, (UInt32)((1919ull << 24) / 1919u)},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.tar);
        JorvHal_ScConfig c = baseConfig();
        c.tarWidth = k.tar;
        ASSERT_EQ(set(c), 0);
        EXPECT_EQ(sc().reg(cfg(9)), k.sc9);
        // Holds the index of the last target pixel, one less than the width stored in cfg(4).
        EXPECT_EQ(sc().reg(cfg(8)), ((k.tar - 1u) << 12));
        EXPECT_EQ(sc().reg(cfg(4)), 720u | (k.tar << 12));
        EXPECT_EQ(sc().reg(cfg(5)), 1080u | (1920u << 12));
        EXPECT_EQ(sc().reg(cfg(24)), 1080u | (1920u << 16));
    }
}

TEST_F(ScTest, VerticalPolyphasePhases)
{
    const struct {
        Jorv_ScanFormat in, out;
        // For interlaced input with progressive output, sc3 is 0xFFFF8000, which is -0x8000 in
        // two's complement, or minus half a line with 16 fraction bits. Progressive input and
        // output need no such offset and expect 0.
        UInt32 tar, sc1, sc3;
    } cases[] = {
        {JORV_SF_PROGRESSIVE, JORV_SF_PROGRESSIVE, 720, 98349u, 0u},
        {JORV_SF_INTERLACED, JORV_SF_PROGRESSIVE, 720, ((1080u << 18) - (1u << 16)) / (4u * 720u - 4u), 0xFFFF8000u},
        {JORV_SF_INTERLACED, JORV_SF_INTERLACED, 540, ((1080u << 18) - (1u << 16)) / (4u * 540u - 1u),
         ((1080u << 15) - (1u << 15)) / 539u - 1u},
        {JORV_SF_PROGRESSIVE, JORV_SF_INTERLACED, 540, ((1080u << 17) - (1u << 17)) / (4u * 540u - 1u),
         ((1080u << 16) - (1u << 16)) / 539u},
        {JORV_SF_PROGRESSIVE, JORV_SF_PROGRESSIVE, 2, (1079u << 16), 0u},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.tar);
        JorvHal_ScConfig c = baseConfig();
        c.inFrameMode = k.in;
        c.outFrameMode = k.out;
        c.tarHeight = k.tar;
        ASSERT_EQ(set(c), 0);
        EXPECT_EQ(sc().reg(cfg(1)), k.sc1);
        EXPECT_EQ(sc().reg(cfg(2)), 0u);
        EXPECT_EQ(sc().reg(cfg(3)), k.sc3);
        // Only the two scan bits are compared: bit 10 follows the input format and bit 0 the
        // output format. The other bits of cfg(0) may differ from case to case.
        EXPECT_EQ(sc().reg(cfg(0)) & ((1u << 10) | 1u),
                  ((k.in == JORV_SF_INTERLACED) ? (1u << 10) : 0u) | ((k.out == JORV_SF_INTERLACED) ? 1u : 0u));
    }
}

TEST_F(ScTest, RunningAveragePhases)
{
    const struct {
        UInt32 tar, factor, sc6;
    } cases[] = {
        {240, 227, 341},
        {100, 94, 282u | (865u << 10)},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.tar);
        // The factor shares cfg(13) with other fields, so the driver must read, merge and write
        // back. The pattern in the high bits would be lost if it stored the factor alone.
        sc().poke(cfg(13), 0xABC00000u);
        JorvHal_ScConfig c = baseConfig();
        c.vsType = JORV_SC_VST_RAV;
        c.tarHeight = k.tar;
        ASSERT_EQ(set(c), 0);
        EXPECT_EQ(sc().reg(cfg(13)), 0xABC00000u | k.factor) << "bits 10-31 kept";
        EXPECT_EQ(sc().reg(cfg(6)), k.sc6);
        EXPECT_NE(sc().reg(cfg(0)) & (1u << 4), 0u);
    }
}

TEST_F(ScTest, ReadBackDecodesTheRegisters)
{
    // The registers do not record which decimation was asked for: 2x, 4x and automatic are all
    // reported as automatic, while polyphase comes back as itself. A caller cannot rely on getting
    // its own hsType back.
    const struct {
        UInt32 set, back;
    } types[] = {{JORV_SC_HST_DCM_2X, JORV_SC_HST_AUTO},
                 {JORV_SC_HST_DCM_4X, JORV_SC_HST_AUTO},
                 {JORV_SC_HST_AUTO, JORV_SC_HST_AUTO},
                 {JORV_SC_HST_POLYPHASE, JORV_SC_HST_POLYPHASE}};
    for (const auto &t : types) {
        JorvHal_ScConfig c = baseConfig();
        c.hsType = t.set;
        // One geometry has to suit every type in the table. 400 is below half and a quarter of the
        // 1900 crop (950 and 475) and above a sixteenth of it, and the crop ends at 1916 and 1008,
        // inside the source.
        c.tarWidth = 400;
        c.cropStartX = 16;
        c.cropStartY = 8;
        c.cropWidth = 1900;
        c.cropHeight = 1000;
        c.inFrameMode = JORV_SF_INTERLACED;
        c.fidPol = JORV_FIDPOL_INVERT;
        c.defConfFactor = 0x155;
        c.biLinIntpType = JORV_SC_BINTP_MODIFIED;
        ASSERT_EQ(set(c), 0);
        JorvHal_ScConfig g = {};
        ASSERT_EQ(JorvHal_scGetConfig(h_, &g, NULL), 0);
        EXPECT_EQ(g.hsType, t.back);
        EXPECT_EQ(g.tarWidth, 400u);
        EXPECT_EQ(g.tarHeight, 720u);
        EXPECT_EQ(g.srcWidth, 1920u);
        EXPECT_EQ(g.cropStartX, 16u);
        EXPECT_EQ(g.cropStartY, 8u);
        EXPECT_EQ(g.cropWidth, 1900u);
        EXPECT_EQ(g.cropHeight, 1000u);
        EXPECT_EQ(g.inFrameMode, JORV_SF_INTERLACED);
        EXPECT_EQ(g.outFrameMode, JORV_SF_PROGRESSIVE);
        EXPECT_EQ(g.fidPol, JORV_FIDPOL_INVERT);
        EXPECT_EQ(g.defConfFactor, 0x155u);
        EXPECT_EQ(g.biLinIntpType, 1u);
        EXPECT_EQ(g.nonLinear, 0u);
        // Read-back returns the row increment as the raw register value, so it can be compared
        // without repeating the phase arithmetic.
        EXPECT_EQ(g.rowAccInc, sc().reg(cfg(1)));
        EXPECT_NE(sc().reg(cfg(0)) & (1u << 15), 0u) << "crop enable";
    }
}

// The factor takes bits 16 to 24 of cfg(18), and the low half belongs to other fields. Writing
// 0x1FF and then 0x002 exposes a merge that only ORs, since the field would stay at 0x1FF. 0xFFFF
// must be cut to 0x1FF or it would spill into bits 25 to 31.
TEST_F(ScTest, ConfidenceFactorFieldHoldsTheLastValue)
{
    sc().poke(cfg(18), 0x0000BEEFu);
    JorvHal_ScConfig c = baseConfig();
    c.defConfFactor = 0x1FF;
    ASSERT_EQ(set(c), 0);
    c.defConfFactor = 0x002;
    ASSERT_EQ(set(c), 0);
    EXPECT_EQ(sc().reg(cfg(18)), 0x0000BEEFu | (0x002u << 16)) << "field cleared before the new value";
    c.defConfFactor = 0xFFFF;
    ASSERT_EQ(set(c), 0);
    EXPECT_EQ(sc().reg(cfg(18)), 0x0000BEEFu | (0x1FFu << 16)) << "host value masked to 9 bits";
}

// Programs each configuration twice from the same register state, once directly and once through
// an overlay, and compares the whole block. A register or bit field that only one of the two paths
// handles shows up as a difference.
TEST_F(ScTest, OverlayAppliedByTheListEqualsDirectProgramming)
{
    struct Case {
        const char *name;
        std::function<void(JorvHal_ScConfig &)> change;
    };
    const Case cases[] = {
        {"linear crop, progressive", [](JorvHal_ScConfig &c) { c.cropStartX = 20; c.cropWidth = 1880; c.defConfFactor = 7; }},
        {"interlaced running average", [](JorvHal_ScConfig &c) {
             c.inFrameMode = JORV_SF_INTERLACED; c.outFrameMode = JORV_SF_INTERLACED;
             c.vsType = JORV_SC_VST_RAV; c.tarHeight = 200; c.defConfFactor = 0x1AB; }},
        {"non-linear up-scaling", [](JorvHal_ScConfig &c) {
             // Strips of 100 pixels on both sides leave a centre of 1280 - 200 = 1080 pixels, so
             // the strip check passes.
             c.srcWidth = 720; c.cropWidth = 720; c.srcHeight = 480; c.cropHeight = 480; c.tarWidth = 1280;
             c.nonLinear = 1; c.stripSize = 100; c.inFrameMode = JORV_SF_INTERLACED; }},
        {"2x decimation, phases from the caller", [](JorvHal_ScConfig &c) {
             // 800 is within half of 1920, as 2x decimation needs. The row values are arbitrary,
             // and in this mode they come from the caller instead of being worked out from the
             // heights.
             c.hsType = JORV_SC_HST_DCM_2X; c.tarWidth = 800; c.phInfoMode = JORV_SC_SET_PHASE_INFO_FROM_APP;
             c.rowAccInc = 0x12345; c.rowAccOffset = 0x10; c.rowAccOffsetB = 0x20; }},
    };
    // Both passes must begin here, because the driver keeps some register bits it finds; bits left
    // by the direct pass could hide a gap in the overlay.
    const std::vector<UInt32> start = sc().snapshot();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        JorvHal_ScConfig c = baseConfig();
        k.change(c);
        sc().restore(start);
        ASSERT_EQ(set(c), 0);
        const std::vector<UInt32> direct = sc().snapshot();

        sc().restore(start);
        // A fresh zeroed overlay for each case, laid out by JorvHal_scCreateConfigOvly() before
        // any configuration is stored in it.
        proctest::Ovly ovly = {};
        ASSERT_EQ(JorvHal_scCreateConfigOvly(h_, ovly.w), 0);
        sim::busClearLog();
        ASSERT_EQ(set(c, ovly.w), 0);
        EXPECT_TRUE(sc().writes().empty()) << "overlay mode leaves the registers alone";
        // Given an overlay, read-back must take its values from there: the registers were restored
        // and do not hold this configuration yet.
        JorvHal_ScConfig fromOvly = {};
        ASSERT_EQ(JorvHal_scGetConfig(h_, &fromOvly, ovly.w), 0);
        EXPECT_EQ(fromOvly.tarWidth, c.tarWidth);
        proctest::applyOverlay(ovly.w, JorvHal_scGetConfigOvlySize(h_));
        EXPECT_EQ(sc().snapshot(), direct);
    }
}

// The run-time call stores only part of a configuration. The cfg(0) slot keeps the zero it had
// after creation, so mode bits have to come from a full configuration.
TEST_F(ScTest, RunTimeConfigWritesSizesAndPhasesIntoTheOverlayOnly)
{
    proctest::Ovly ovly = {};
    ASSERT_EQ(JorvHal_scCreateConfigOvly(h_, ovly.w), 0);
    JorvHal_ScConfig c = baseConfig();
    ASSERT_EQ(JorvHal_scSetRunTimeConfig(h_, &c, ovly.w), 0);
    EXPECT_TRUE(sc().writes().empty());
    EXPECT_EQ(ovly.w[ScInfo[0].virtRegOffset[SC_CONFIG_OVLY_CFG_SC0_IDX]], 0u) << "CFG_SC0 is not touched";
    // A target of one line would make the phase divisor target - 1 zero, so it has to be refused
    // before the division and before the first store. The copy lets the test compare the overlay
    // byte for byte.
    proctest::Ovly before = ovly;
    c.tarHeight = 1;
    EXPECT_EQ(JorvHal_scSetRunTimeConfig(h_, &c, ovly.w), TRLX_EFAIL) << "no division by T - 1 = 0";
    EXPECT_EQ(0, memcmp(before.w, ovly.w, sizeof ovly.w)) << "a refused run-time configuration stores nothing";
    // Applied after the refused call, so the registers must show the earlier 720-line request:
    // step 98349 and size 720 by 1280.
    proctest::applyOverlay(ovly.w, JorvHal_scGetConfigOvlySize(h_));
    EXPECT_EQ(sc().reg(cfg(1)), 98349u);
    EXPECT_EQ(sc().reg(cfg(4)), 720u | (1280u << 12));
}

TEST_F(ScTest, AdvancedConfigChecksPeakingBeforeWritingAnything)
{
    Jorv_ScPeakingConfig pk = gScDefaultPeakingCfg;
    // Equal to the default high threshold, which read-back below reports as 400. A low threshold
    // that reaches the high one is refused, and even the scaling registers, whose values are
    // valid, stay unwritten.
    pk.nlLowThreshold = 400;
    JorvHal_ScConfig c = baseConfig();
    c.peakingCfg = &pk;
    c.hsType = JORV_SC_HST_AUTO;
    EXPECT_EQ(JorvHal_scSetAdvConfig(h_, &c, NULL), TRLX_EFAIL);
    EXPECT_TRUE(sc().writes().empty());

    // Now a valid set. The new coefficient lands in the low byte of cfg(19) beside the unchanged
    // 252 in the top byte, and the oversized clip limit must not run past its 9 bits.
    pk.nlLowThreshold = 32;
    pk.hpfCoeff[0] = 0x11;
    pk.nlClipLimit = 0xFFFF;
    ASSERT_EQ(JorvHal_scSetAdvConfig(h_, &c, NULL), 0);
    EXPECT_EQ(sc().reg(cfg(19)), 0x11u | (252u << 24));
    EXPECT_EQ(sc().reg(cfg(20)) >> 20, 0x1FFu) << "clip limit masked to 9 bits";
    EXPECT_EQ(sc().reg(cfg(21)) & 0x1FFu, 32u);
    EXPECT_NE(sc().reg(cfg(0)) & (1u << 6), 0u);
    // The caller supplies the memory for the peaking values, and the getter fills it through
    // g.peakingCfg.
    Jorv_ScPeakingConfig back = {};
    JorvHal_ScConfig g = {};
    g.peakingCfg = &back;
    ASSERT_EQ(JorvHal_scGetConfig(h_, &g, NULL), 0);
    EXPECT_EQ(back.hpfCoeff[0], 0x11u);
    EXPECT_EQ(back.nlLowThreshold, 32u);
    EXPECT_EQ(back.nlHighThreshold, 400u);
}

TEST_F(ScTest, HighQualityInstanceGetsEdgeDetectionAndRefusesLargeDeltas)
{
    // A copy of the default table with only instance 1 marked high quality. The driver has to be
    // shut down and initialised again to take it, so h_ from SetUp is not used after that.
    JorvHal_ScInstParams table[JORVHAL_SC_MAX_INST];
    for (UInt32 i = 0; i < JORVHAL_SC_MAX_INST; i++) {
        table[i] = scInstParams[i];
    }
    table[1].isHqScalar = 1u;
    ASSERT_TRUE(sim::runInTask([&] {
        // An ASSERT inside the lambda leaves only the lambda, so a failed init is recorded but the
        // test body goes on.
        JorvHal_scDeInit(NULL);
        ASSERT_EQ(JorvHal_scInit(table), 0);
    }));
    const Block &b = *blocks_[1];
    EXPECT_EQ(b.reg(cfg(23)), 200u | (6u << 12) | (64u << 16) | (3u << 28));
    EXPECT_EQ(b.reg(cfg(13)), (64u << 12) | (4u << 24));
    EXPECT_EQ(b.reg(cfg(17)), (12u << 12) | (4u << 24) | (1u << 28));
    JorvHal_Handle h = JorvHal_scOpen(1u);
    UInt32 hz = 0, vt = 0, bl = 0;
    JorvHal_scGetCoeffOvlySize(h, &hz, &vt, &bl);
    EXPECT_EQ(bl, 1024u);
    Jorv_ScEdgeDetectConfig e = gScDefaultEdgeDetectCfg;
    // 8 is the first refused value and 7, set below, is accepted. As with peaking, the refusal
    // comes before any write.
    e.deltaLumaThreshold = 8;
    JorvHal_ScConfig c = baseConfig();
    c.edgeDetectCfg = &e;
    sim::busClearLog();
    EXPECT_EQ(JorvHal_scSetAdvConfig(h, &c, NULL), TRLX_EFAIL);
    EXPECT_TRUE(b.writes().empty());
    e.deltaLumaThreshold = 7;
    e.chromaIntpThreshold = 5;
    ASSERT_EQ(JorvHal_scSetAdvConfig(h, &c, NULL), 0);
    // The mask picks bits 12 to 27 and leaves out the running-average factor in the low bits. Init
    // stored 64 in the lower field; ORing 5 onto it would give 69.
    EXPECT_EQ(b.reg(cfg(13)) & 0x0FFFF000u, (5u << 12) | (4u << 24)) << "fields cleared before the new values";
}

// The handle is checked by an assertion, not by a return code: the task that passes a bad one
// parks, and runInTask() returns false. The recorded text names the failed condition, and no
// scaler register is written before it.
TEST_F(ScTest, ForeignHandleIsAFirmwareFault)
{
    simtest::allowParks();
    UInt32 notAScaler[32] = {};
    JorvHal_ScConfig c = baseConfig();
    EXPECT_FALSE(sim::runInTask([&] { (void)JorvHal_scSetConfig(notAScaler, &c, NULL); }));
    ASSERT_EQ(sim::parks().size(), 1u);
    EXPECT_NE(sim::parks()[0].text.find("(0 == scIsValidScalar(handle))"), std::string::npos) << sim::parks()[0].text;
    EXPECT_TRUE(sc().writes().empty());
}

} // namespace
