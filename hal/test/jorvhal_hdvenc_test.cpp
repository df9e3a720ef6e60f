/*
 * HD video encoder module: timing of every standard, the output stage,
 * brightness, start/stop and the paired-encoder pass-through, observed on
 * the encoders' register write log.
 */
#include <limits.h>
#include <stdint.h>

#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hal/src/jorvhal_hdvenc.h"
#include "sim/core/bus.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim_test.h"
#include "sim/soc/venc_model.h"

namespace {

// Base addresses of the two register blocks. The tests use them both to create the encoder
// instances and to pick one encoder's writes out of the shared bus log.
constexpr UInt32 HDMI = JORVHAL_HDVENC_HDMI_BASE_ADDRESS;
constexpr UInt32 DVO2 = JORVHAL_HDVENC_DVO2_BASE_ADDRESS;

// CFG registers are 32-bit words, so CFG10 of an encoder sits at its base + 40.
UInt32 cfgAddr(UInt32 base, UInt32 n) { return base + 4u * n; }

/* The three 12/12/8-bit fields of a timing register. */
UInt32 tim(UInt32 a, UInt32 b, UInt32 c) { return a | (b << 12) | (c << 24); }
// Inverse of tim(): for tim(2200, 1125, 0x84) the three helpers return 2200, 1125 and 0x84. fieldC
// needs no mask because the shift leaves just the top 8 bits.
UInt32 fieldA(UInt32 v) { return v & 0xFFFu; }
UInt32 fieldB(UInt32 v) { return (v >> 12) & 0xFFFu; }
UInt32 fieldC(UInt32 v) { return v >> 24; }

// Set while RGB passes around the colour-space converter. Brightness works by switching the
// converter back in with an identity matrix, which clears this bit.
constexpr UInt32 CFG0_BYPASS_CSC = 1u << 5;
constexpr UInt32 CFG0_ENABLE = 1u << 30;
constexpr UInt32 CFG0_VSFID_MIDDLE = 1u << 28;
constexpr UInt32 CFG0_INTERLACED = 1u << 3;
/* CFG0 after initialisation: YUV from the colour-space converter, format 2,
 * 4:4:4 to 4:2:2 by alternate pixel. */
constexpr UInt32 CFG0_INIT = (1u << 6) | (2u << 11) | (2u << 16) | (1u << 26);

// Leaves everything but the standard and the encoder id at zero. That is enough for a standard
// from the table; a test of TRLX_STD_CUSTOM must also fill in mInfo and mode.
Jorv_DcModeInfo modeOf(UInt32 standard, UInt32 vencId = JORV_DC_VENC_HDMI)
{
    Jorv_DcModeInfo m = {};
    m.vencId = vencId;
    m.mInfo.standard = standard;
    return m;
}

// The polarities stay zero, so a test that wants one to show up in CFG0 has to set it after this
// call.
Jorv_DcOutputInfo outputOf(UInt32 dvoFmt, UInt32 dataFormat)
{
    Jorv_DcOutputInfo o = {};
    o.vencNodeNum = JORV_DC_VENC_HDMI;
    o.dvoFmt = dvoFmt;
    o.aFmt = JORV_DC_A_OUTPUT_COMPONENT;
    o.dataFormat = dataFormat;
    return o;
}

// Each test starts with two initialised, opened and stopped encoders and with empty logs, so
// whatever it finds in a log was caused by its own calls.
class HdVencTest : public SimTest {
protected:
    void SetUp() override
    {
        sim::vencModels();
        // Each row gives the handle index, the register base, the number of paired encoders and
        // their ids. Neither instance has a pair here, so calls end at the encoder's own
        // registers.
        const JorvHal_HdVencInstParams table[2] = {
            {DC_HDVENC_HDMI_HANDLE_IDX, HDMI, 0u, {0u}},
            {DC_HDVENC_DVO2_HANDLE_IDX, DVO2, 0u, {0u}},
        };
        JorvHal_hdvencInit(2u, table);
        hdmi = JorvHal_hdvencOpen(DC_HDVENC_HDMI_HANDLE_IDX);
        dvo2 = JorvHal_hdvencOpen(DC_HDVENC_DVO2_HANDLE_IDX);
        ASSERT_NE(hdmi, nullptr);
        ASSERT_NE(dvo2, nullptr);
        // Initialisation has already written eight registers per encoder. Without clearing them,
        // the exact write counts and the checks for no writes at all would fail.
        sim::busClearLog();
        (void)sim::debugLogTake();
        sim::debugLogClear();
    }

    // Reads the register's present value from the simulated block. busFind takes an absolute
    // address, while peek takes the offset within the block.
    static UInt32 cfg(UInt32 base, UInt32 n) { return sim::busFind(base)->peek(4u * n); }
    // Returns the logged writes to one encoder's block in the order they were made, so a test can
    // check sequence and count as well as the final values.
    static std::vector<sim::BusWrite> writes(UInt32 base) { return sim::busWritesIn(base, base + JORVHAL_HDVENC_BLOCK_SIZE); }

    JorvHal_Handle hdmi = nullptr;
    JorvHal_Handle dvo2 = nullptr;
};

/* --------------------------------------------------------------- initialisation */

TEST_F(HdVencTest, InitProgramsTheDefaultOutputStageAndLeavesTheEncoderStopped)
{
    // The fixture has already initialised the encoders and discarded the log, so the sequence is
    // run again from power-on to make its writes visible.
    sim::powerOnReset();
    sim::vencModels();
    const JorvHal_HdVencInstParams table[2] = {
        {DC_HDVENC_HDMI_HANDLE_IDX, HDMI, 0u, {0u}},
        {DC_HDVENC_DVO2_HANDLE_IDX, DVO2, 0u, {0u}},
    };
    JorvHal_hdvencInit(2u, table);

    /* HDTV graphics RGB-to-YUV set, then the output fields of CFG0, then stop. */
    const std::vector<UInt32> expected = {
        0x275u | 0x3Fu << 16, 0xBBu | 0x1EA5u << 16, 0x1C2u | 0x1F99u << 16, 0x1E67u | 0x1FD7u << 16,
        0x1C2u | 0x40u << 16, 0x200u | 0x200u << 12, CFG0_INIT, CFG0_INIT,
    };
    // Register numbers matched by index with the expected values. CFG0 comes twice: first with the
    // output fields, then from the stop, which clears an enable bit that is already clear and so
    // writes the same value.
    const UInt32 regs[] = {1, 2, 3, 4, 5, 6, 0, 0};
    for (UInt32 base : {HDMI, DVO2}) {
        auto w = writes(base);
        // Fatal on mismatch, because the loop below indexes expected and regs by the length of the
        // log.
        ASSERT_EQ(w.size(), expected.size());
        for (size_t i = 0; i < w.size(); ++i) {
            EXPECT_EQ(w[i].addr, cfgAddr(base, regs[i])) << i;
            EXPECT_EQ(w[i].value, expected[i]) << i;
        }
    }
    EXPECT_TRUE(sim::busUnmapped().empty());
}

TEST_F(HdVencTest, EachEncoderKeepsToItsOwnRegisterBlock)
{
    // A handle is a pointer to the encoder object, which lets the tests look at fields the HAL
    // does not return.
    const HdVenc_Obj *h = static_cast<const HdVenc_Obj *>(hdmi);
    const HdVenc_Obj *d = static_cast<const HdVenc_Obj *>(dvo2);
    EXPECT_EQ(h->regsOvly, HDMI);
    EXPECT_EQ(d->regsOvly, DVO2);
    /* The gamma memory of each encoder lies inside its own block. */
    EXPECT_GE(h->gRegBase, HDMI);
    // The end of the gamma memory may equal the end of the block but not pass it.
    EXPECT_LE(h->gRegBase + JORVHAL_HDVENC_GAMMA_SIZE, HDMI + JORVHAL_HDVENC_BLOCK_SIZE);
    EXPECT_LT(h->gRegBase, DVO2);
    EXPECT_GE(d->gRegBase, DVO2);
    EXPECT_LE(d->gRegBase + JORVHAL_HDVENC_GAMMA_SIZE, DVO2 + JORVHAL_HDVENC_BLOCK_SIZE);

    Jorv_DcModeInfo m = modeOf(TRLX_STD_720P_60);
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);
    ASSERT_EQ(JorvHal_hdvencStartVenc(hdmi), 0);
    // The log was last cleared in SetUp, so this covers both the set-mode and the start on the
    // HDMI encoder.
    EXPECT_TRUE(writes(DVO2).empty());
    sim::busClearLog();
    ASSERT_EQ(JorvHal_hdVencSetMode(dvo2, &m), 0);
    EXPECT_TRUE(writes(HDMI).empty());
    // Set-mode stops the encoder it is called on. HDMI still running after the DVO2 call shows
    // that the stop went to DVO2 alone.
    EXPECT_TRUE(sim::vencModels().hdmi.running());
    EXPECT_FALSE(sim::vencModels().dvo2.running());
}

TEST_F(HdVencTest, OpenAndCloseAllowOneOpenerOfAnExistingInstance)
{
    EXPECT_EQ(JorvHal_hdvencOpen(DC_HDVENC_HDMI_HANDLE_IDX), nullptr);  /* already open */
    EXPECT_EQ(JorvHal_hdvencOpen(DC_HDVENC_HDCOMP_HANDLE_IDX), nullptr); /* not created here */
    // JORVHAL_HDVENC_MAX_INST is an index past the last instance and must be refused rather than
    // looked up.
    EXPECT_EQ(JorvHal_hdvencOpen(JORVHAL_HDVENC_MAX_INST), nullptr);
    EXPECT_EQ(JorvHal_hdvencClose(hdmi), 0);
    // A second close fails because the instance is no longer open. Closing does not destroy it:
    // the next open hands back the same object.
    EXPECT_EQ(JorvHal_hdvencClose(hdmi), -1);
    EXPECT_EQ(JorvHal_hdvencOpen(DC_HDVENC_HDMI_HANDLE_IDX), hdmi);
}

/* --------------------------------------------------------------- set-mode */

TEST_F(HdVencTest, WorkedExample1080p60RegisterByRegister)
{
    Jorv_DcModeInfo m = modeOf(TRLX_STD_1080P_60);
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);

    /* Worked example: totals 2200 x 1125, vbiLineEnd0 43, vbiLineend1 630,
     * numActivePixels 1928, hbiPixelEnd 189, last active line 1124, DVO
     * first active pixel 280, active line start 44, 1080 lines, vsync start
     * 4, field toggle 589; OSD last non-active pixel 272, 1081 lines, second
     * field start 630, vsync start 562, field toggles 8 and 589. */
    const UInt32 cfg0 = CFG0_INIT | JORVHAL_HDVENC_DMODE_720P;
    // Set-mode writes CFG0 twice. The first write puts the display mode in the low three bits, the
    // second adds these two configuration bits. Set-output must later preserve all of them.
    const UInt32 cfg0Config = cfg0 | (1u << 4) /* no 2x up-sampling */ | (1u << 13) /* gamma bypassed */;
    // Listed in write order. With sync 44, back porch 148 and front porch 88, the first active
    // pixel is 44 + 148 + 88 = 280, the OSD value is 280 - 8 = 272 and hbiPixelEnd is 44 + 148 - 3
    // = 189. The 45 blanking lines give vbiLineEnd0 = 45 - 2 = 43, and the last active line is
    // 1080 + 44 = 1124. The field toggle is 36 + 5 + 2 * 4 + 1080 / 2 = 589.
    const struct {
        UInt32 reg;
        UInt32 value;
    } expected[] = {
        {0, cfg0},
        {0, cfg0Config},
        {5, 0x1C2u | 0x40u << 16},
        {6, 0x200u | 0x200u << 12},
        {7, 0xC77u | 0xC0u << 12 | 0x1B6u << 20},
        {8, 0xC30u | 0xC0u << 12 | 0x1C0u << 20},
        {9, 0xC30u | 0xC0u << 12 | 0x1C0u << 20},
        {10, tim(2200, 1125, 0x84)},
        {11, tim(43, 630, 44)},
        {12, tim(189, 1928, 44)},
        {13, tim(1124, 0, 0)},
        {14, tim(0x338, 0x38, 0)},
        {15, tim(280, 1920, 44)},
        {16, tim(0, 44, 0)},
        {17, tim(0, 1080, 0)},
        {18, tim(0, 4, 5)},
        {19, tim(1, 1, 5)},
        {20, tim(589, 589, 0)},
        {21, tim(272, 1920, 44)},
        {22, tim(1, 44, 0)},
        {23, tim(630, 1081, 0)},
        {24, tim(0, 1, 5)},
        {25, tim(562, 8, 5)},
    };
    auto w = writes(HDMI);
    // An extra or missing write fails here, even if the final register values would be right.
    ASSERT_EQ(w.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(w[i].addr, cfgAddr(HDMI, expected[i].reg)) << "write " << i;
        EXPECT_EQ(w[i].value, expected[i].value) << "CFG" << expected[i].reg;
    }
    // Set-mode only configures; the picture starts with a separate call to
    // JorvHal_hdvencStartVenc.
    EXPECT_EQ(cfg(HDMI, 0) & CFG0_ENABLE, 0u);

    Jorv_DcModeInfo got = {};
    // Marker values: vencId belongs to the caller and must come back untouched, while
    // isVencRunning must be overwritten with the real state, 0.
    got.vencId = 0x5Au;
    got.isVencRunning = 7u;
    ASSERT_EQ(JorvHal_hdVencGetMode(hdmi, &got), 0);
    EXPECT_EQ(got.vencId, 0x5Au);
    EXPECT_EQ(got.mInfo.standard, (UInt32)TRLX_STD_1080P_60);
    EXPECT_EQ(got.mInfo.width, 1920u);
    EXPECT_EQ(got.mInfo.height, 1080u);
    EXPECT_EQ(got.mInfo.scanFormat, (UInt32)TRLX_SF_PROGRESSIVE);
    EXPECT_EQ(got.mInfo.fps, 60u);
    EXPECT_EQ(got.mode, (UInt32)JORVHAL_HDVENC_DMODE_720P);
    EXPECT_EQ(got.isVencRunning, 0u);
    EXPECT_EQ(got.numInPath, 0u);
}

/* Every mode of the table against its public standard (CEA-861 or VESA DMT). */
struct StdCase {
    UInt32 standard;
    // Becomes part of the test's name, so it must be unique and hold letters and digits only.
    const char *name;
    // Size of the whole frame. For interlaced modes the test halves the height before comparing it
    // with the per-field line count.
    UInt32 width, height;
    bool interlaced;
    UInt32 hTotal, vTotal; /* per frame */
    // Sync widths, the first in pixels and the second in lines.
    UInt32 hSync, vSync;
    UInt32 pixelClockKHz; /* the standard's clock at the table's frame rate */
};

// For the interlaced rows the clock follows from the frame rate, not the field rate: 1080i60 gives
// 2200 x 1125 x 30 = 74250 kHz.
const StdCase kStandards[] = {
    {TRLX_STD_1080P_60, "1080p60", 1920, 1080, false, 2200, 1125, 44, 5, 148500},
    {TRLX_STD_1080P_50, "1080p50", 1920, 1080, false, 2640, 1125, 44, 5, 148500},
    {TRLX_STD_1080P_30, "1080p30", 1920, 1080, false, 2200, 1125, 44, 5, 74250},
    {TRLX_STD_720P_60, "720p60", 1280, 720, false, 1650, 750, 40, 5, 74250},
    {TRLX_STD_720P_50, "720p50", 1280, 720, false, 1980, 750, 40, 5, 74250},
    {TRLX_STD_1080I_60, "1080i60", 1920, 1080, true, 2200, 1125, 44, 5, 74250},
    {TRLX_STD_1080I_50, "1080i50", 1920, 1080, true, 2640, 1125, 44, 5, 74250},
    {TRLX_STD_480P, "480p", 720, 480, false, 858, 525, 62, 6, 27027},
    {TRLX_STD_576P, "576p", 720, 576, false, 864, 625, 64, 5, 27000},
    {TRLX_STD_XGA_60, "XGA60", 1024, 768, false, 1344, 806, 136, 6, 65000},
    {TRLX_STD_XGA_75, "XGA75", 1024, 768, false, 1312, 800, 96, 3, 78750},
    {TRLX_STD_SXGA_60, "SXGA60", 1280, 1024, false, 1688, 1066, 112, 3, 108000},
    {TRLX_STD_SXGA_75, "SXGA75", 1280, 1024, false, 1688, 1066, 144, 3, 135000},
    {TRLX_STD_UXGA_60, "UXGA60", 1600, 1200, false, 2160, 1250, 192, 3, 162000},
};

// GoogleTest finds this by argument-dependent lookup and prints the mode's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const StdCase &c, std::ostream *os) { *os << c.name; }

// Combines the encoder fixture with a table row. SetUp runs anew for each row, so no mode inherits
// register values from the one before.
class HdVencStdTest : public HdVencTest, public ::testing::WithParamInterface<StdCase> {};

TEST_P(HdVencStdTest, TimingMatchesThePublicStandard)
{
    const StdCase &c = GetParam();
    Jorv_DcModeInfo m = modeOf(c.standard);
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);

    const UInt32 cfg10 = cfg(HDMI, 10);
    EXPECT_EQ(fieldA(cfg10), c.hTotal);
    EXPECT_EQ(fieldB(cfg10), c.vTotal);
    EXPECT_EQ(fieldB(cfg(HDMI, 15)), c.width);  /* DVO active line width */
    EXPECT_EQ(fieldC(cfg(HDMI, 12)), c.hSync);  /* analog hsync width */
    EXPECT_EQ(fieldC(cfg(HDMI, 18)), c.vSync);  /* DVO vsync width */
    // An interlaced encoder is programmed with the lines of one field: 540 for 1080i, against 1080
    // for 1080p.
    const UInt32 activeLines = c.interlaced ? c.height / 2u : c.height;
    EXPECT_EQ(fieldB(cfg(HDMI, 17)), activeLines);

    const UInt32 cfg0 = cfg(HDMI, 0);
    EXPECT_EQ((cfg0 & CFG0_INTERLACED) != 0u, c.interlaced);
    EXPECT_EQ((cfg0 & CFG0_VSFID_MIDDLE) != 0u, c.interlaced); /* the 1080i standards */
    EXPECT_EQ(cfg0 & CFG0_ENABLE, 0u);

    Jorv_DcModeInfo got = {};
    ASSERT_EQ(JorvHal_hdVencGetMode(hdmi, &got), 0);
    EXPECT_EQ(got.mInfo.width, c.width);
    EXPECT_EQ(got.mInfo.height, c.height);
    /* Implied pixel clock = totals x frame rate; VESA rates are nominal, so
     * allow 500 ppm (XGA 75 runs at 75.03 Hz). */
    const double implied = (double)fieldA(cfg10) * fieldB(cfg10) * got.mInfo.fps / 1000.0;
    // For XGA 75 the totals give 1312 x 800 x 75 = 78720 kHz against the nominal 78750. The
    // difference of 30 is within the allowed 39.375.
    EXPECT_NEAR(implied, c.pixelClockKHz, c.pixelClockKHz * 500e-6) << c.name;
}

// The lambda replaces the default numeric suffix with the mode's name, so that a single mode can
// be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(AllModes, HdVencStdTest, ::testing::ValuesIn(kStandards),
                         [](const ::testing::TestParamInfo<StdCase> &i) { return std::string(i.param.name); });

TEST_F(HdVencTest, StandardOutsideTheTableIsRefusedWithNoRegisterWritten)
{
    // A valid mode goes in first, so that keeping the old standard can be told apart from having
    // none recorded.
    Jorv_DcModeInfo m = modeOf(TRLX_STD_720P_60);
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);
    sim::busClearLog();

    // The casts give the list a single element type, which the range-based for needs to deduce it.
    // The last value is far beyond any table index.
    for (UInt32 std : {(UInt32)TRLX_STD_NTSC, (UInt32)TRLX_STD_1080P_24, (UInt32)TRLX_STD_AUTO_DETECT, 0xFFFFFFFFu}) {
        Jorv_DcModeInfo bad = modeOf(std);
        EXPECT_EQ(JorvHal_hdVencSetMode(hdmi, &bad), TRLX_EFAIL);
    }
    EXPECT_TRUE(writes(HDMI).empty());
    /* The rejected standard is not recorded anywhere. */
    EXPECT_EQ(static_cast<const HdVenc_Obj *>(hdmi)->vencCfg.hdVencMode, (UInt32)TRLX_STD_720P_60);
    Jorv_DcModeInfo got = {};
    ASSERT_EQ(JorvHal_hdVencGetMode(hdmi, &got), 0);
    EXPECT_EQ(got.mInfo.standard, (UInt32)TRLX_STD_720P_60);
    EXPECT_TRUE(sim::debugLogContains("EFAIL: "));
}

TEST_F(HdVencTest, CustomTimingUsesTheCallersTimingAndDisplayMode)
{
    /* 800 x 600 at 60 Hz (VESA): 1056 x 628. */
    Jorv_DcModeInfo m = modeOf(TRLX_STD_CUSTOM);
    // Fields run in the order given above kBadCustom. The totals follow from them: 800 + 40 + 88 +
    // 128 = 1056 pixels and 600 + 1 + 23 + 4 = 628 lines.
    m.mInfo = {TRLX_STD_CUSTOM, 800, 600, TRLX_SF_PROGRESSIVE, 40000, 60, 40, 88, 128, 1, 23, 4, {0, 0, 0, 0}};
    // A custom timing has no table row to supply the display mode, so the caller's value is used
    // and ends up in the low three bits of CFG0.
    m.mode = JORVHAL_HDVENC_DMODE_480P;
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);

    EXPECT_EQ(cfg(HDMI, 10), tim(1056, 628, 0x84));
    EXPECT_EQ(cfg(HDMI, 0) & 7u, (UInt32)JORVHAL_HDVENC_DMODE_480P);
    /* OSD field-toggle starts 4 and 4. */
    const UInt32 fidToggle1 = 23 + 4 + 2 * 1 + 600 / 2;
    EXPECT_EQ(fieldB(cfg(HDMI, 25)), 4u);
    // The first toggle is 23 + 4 + 2 + 300 = 329 and the second 4 lines later, 333.
    EXPECT_EQ(cfg(HDMI, 20), tim(fidToggle1, fidToggle1 + 4, 0));

    Jorv_DcModeInfo got = {};
    ASSERT_EQ(JorvHal_hdVencGetMode(hdmi, &got), 0);
    EXPECT_EQ(got.mInfo.width, 800u);
    EXPECT_EQ(got.mInfo.pixelClock, 40000u);
    EXPECT_EQ(got.mode, (UInt32)JORVHAL_HDVENC_DMODE_480P);
}

struct BadCustom {
    // Names the broken rule in the failure message; the loop that runs the cases has no other
    // label.
    const char *what;
    TRLX_ModeInfo t;
    // Display mode passed beside the timing. It is valid in each row but the last, so the timing
    // alone causes the other refusals.
    UInt32 mode;
};

/* std, w, h, scan, clk, fps, hfp, hbp, hsync, vfp, vbp, vsync */
const BadCustom kBadCustom[] = {
    {"sync plus back porch below the blanking lead", {47, 640, 480, 1, 0, 60, 16, 1, 1, 10, 33, 2, {}}, 1},
    {"first active pixel before the OSD lead", {47, 640, 480, 1, 0, 60, 1, 3, 3, 10, 33, 2, {}}, 1},
    {"one vertical blanking line (progressive)", {47, 640, 480, 1, 0, 60, 16, 48, 96, 0, 1, 0, {}}, 1},
    {"no vertical blanking (interlaced)", {47, 640, 480, 0, 0, 30, 16, 48, 96, 0, 0, 0, {}}, 2},
    {"total pixels beyond 12 bits", {47, 4000, 480, 1, 0, 60, 16, 48, 96, 10, 33, 2, {}}, 1},
    {"total lines beyond 12 bits", {47, 640, 4000, 1, 0, 60, 16, 48, 96, 10, 90, 2, {}}, 1},
    {"hsync beyond its 8-bit fields", {47, 640, 480, 1, 0, 60, 16, 48, 256, 10, 33, 2, {}}, 1},
    {"vsync beyond its 8-bit fields", {47, 640, 480, 1, 0, 60, 16, 48, 96, 10, 33, 256, {}}, 1},
    {"values that would wrap a sum", {47, 0xFFFFFFF0u, 480, 1, 0, 60, 0x20u, 48, 96, 10, 33, 2, {}}, 1},
    {"zero width", {47, 0, 480, 1, 0, 60, 16, 48, 96, 10, 33, 2, {}}, 1},
    {"scan format out of range", {47, 640, 480, 2, 0, 60, 16, 48, 96, 10, 33, 2, {}}, 1},
    {"display mode out of range", {47, 640, 480, 1, 0, 60, 16, 48, 96, 10, 33, 2, {}}, JORVHAL_HDVENC_DMODE_INVALID},
};

TEST_F(HdVencTest, CustomTimingThatWouldWrapIsRefusedBeforeAnyWrite)
{
    // The recorded 1080p60 must outlive all the refusals below.
    Jorv_DcModeInfo m = modeOf(TRLX_STD_1080P_60);
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);
    sim::busClearLog();
    // The first rows would take an unsigned subtraction below zero: sync 1 + back porch 1 - 3,
    // then 1 + 3 + 3 - 8, then 1 blanking line - 2. Others overflow a field: 4000 + 16 + 48 + 96 =
    // 4160 exceeds 4095. In the wrapping row, 0xFFFFFFF0 + 0x20 gives 0x10, so the sum looks small
    // and checking only the total would let it through.
    for (const BadCustom &c : kBadCustom) {
        Jorv_DcModeInfo bad = modeOf(TRLX_STD_CUSTOM);
        // Replaces the whole timing, including the standard set by modeOf. The rows must therefore
        // carry the number of TRLX_STD_CUSTOM themselves; a standard outside the table would
        // return TRLX_EFAIL instead.
        bad.mInfo = c.t;
        bad.mode = c.mode;
        EXPECT_EQ(JorvHal_hdVencSetMode(hdmi, &bad), TRLX_EINVALID_PARAMS) << c.what;
    }
    EXPECT_TRUE(writes(HDMI).empty());
    EXPECT_EQ(static_cast<const HdVenc_Obj *>(hdmi)->vencCfg.hdVencMode, (UInt32)TRLX_STD_1080P_60);
    EXPECT_TRUE(sim::debugLogContains("EINVALID_PARAMS: "));

    /* The smallest timing that does not wrap is accepted. */
    Jorv_DcModeInfo edge = modeOf(TRLX_STD_CUSTOM);
    // Horizontal blanking is 0 + 5 + 3 = 8 pixels and vertical blanking 0 + 1 + 1 = 2 lines,
    // exactly the amounts subtracted later. The pixel clock of 0 is accepted too.
    edge.mInfo = {47, 16, 16, TRLX_SF_PROGRESSIVE, 0, 60, 0, 5, 3, 0, 1, 1, {}};
    edge.mode = JORVHAL_HDVENC_DMODE_480P;
    EXPECT_EQ(JorvHal_hdVencSetMode(hdmi, &edge), 0);
    EXPECT_EQ(fieldA(cfg(HDMI, 12)), 5u); /* hbiPixelEnd = 3 + 5 - 3 */
    EXPECT_EQ(fieldA(cfg(HDMI, 11)), 0u); /* vbiLineEnd0 = 2 - 2 */
    EXPECT_EQ(fieldA(cfg(HDMI, 21)), 0u); /* OSD last non-active pixel = 8 - 8 */
}

TEST_F(HdVencTest, DiscreteSyncFormatStartsThePictureAfterSyncAndBackPorch)
{
    // The output format has to be set before the mode: set-mode derives the first active pixel
    // from it, whereas set-output leaves the timing registers alone.
    Jorv_DcOutputInfo o = outputOf(JORV_DC_DVOFMT_TRIPLECHAN_DISCSYNC, TRLX_DF_YUV444P);
    ASSERT_EQ(JorvHal_hdVencSetOutput(hdmi, &o), 0);
    Jorv_DcModeInfo m = modeOf(TRLX_STD_1080P_60);
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);
    // 192 pixels: the front porch of 88 is left out, while with embedded syncs it is counted and
    // gives 280.
    EXPECT_EQ(fieldA(cfg(HDMI, 15)), 44u + 148u);
    EXPECT_EQ(fieldA(cfg(HDMI, 21)), 44u + 148u - 8u);
    /* The output stage is per encoder: DVO2 still embeds its syncs. */
    ASSERT_EQ(JorvHal_hdVencSetMode(dvo2, &m), 0);
    EXPECT_EQ(fieldA(cfg(DVO2, 15)), 280u);
}

/* --------------------------------------------------------------- set-output */

TEST_F(HdVencTest, SetOutputProgramsOnlyTheOutputStage)
{
    Jorv_DcModeInfo m = modeOf(TRLX_STD_1080P_60);
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);
    // Kept to show that a change of output leaves the total size as set-mode wrote it.
    const UInt32 timing10 = cfg(HDMI, 10);
    sim::busClearLog();

    Jorv_DcOutputInfo o = outputOf(JORV_DC_DVOFMT_SINGLECHAN, TRLX_DF_RGB24_888);
    o.dvoFidPolarity = JORV_DC_POLARITY_ACT_LOW;
    o.dvoVsPolarity = JORV_DC_POLARITY_ACT_LOW;
    o.dvoHsPolarity = JORV_DC_POLARITY_ACT_LOW;
    o.dvoActVidPolarity = JORV_DC_POLARITY_ACT_LOW;
    ASSERT_EQ(JorvHal_hdVencSetOutput(hdmi, &o), 0);

    auto w = writes(HDMI);
    // The six converter registers come before CFG0, which selects whether the converter is used.
    ASSERT_EQ(w.size(), 7u); /* CFG1..CFG6, CFG0 */
    for (UInt32 i = 0; i < 6; ++i) {
        EXPECT_EQ(w[i].addr, cfgAddr(HDMI, i + 1));
    }
    EXPECT_EQ(w[6].addr, cfgAddr(HDMI, 0));
    // Bits set by set-mode. Set-output must merge its own fields into CFG0; a plain overwrite
    // would lose the display mode and the two configuration bits.
    const UInt32 timingBits = JORVHAL_HDVENC_DMODE_720P | (1u << 4) | (1u << 13);
    // The zero terms stand for fields that held 2 after initialisation. They must be cleared
    // before the new value goes in, since OR-ing alone would leave the old 2 in place.
    const UInt32 outputBits = CFG0_BYPASS_CSC | (0u << 16) | (0u << 11) | (3u << 21) | (1u << 23) | (1u << 24) |
                              (1u << 25) | (1u << 26);
    EXPECT_EQ(w[6].value, timingBits | outputBits);
    EXPECT_EQ(cfg(HDMI, 10), timing10);

    Jorv_DcOutputInfo got = {};
    JorvHal_hdVencGetOutput(hdmi, &got);
    // Compares the whole record, so a field that is dropped or altered when the configuration is
    // stored shows up here.
    EXPECT_EQ(memcmp(&got, &o, sizeof o), 0);
}

struct BadOutput {
    UInt32 dvoFmt;
    UInt32 dataFormat;
};
// Each pair has at least one unacceptable half. JORV_DC_DVOFMT_MAX is tried with both a YUV and an
// RGB format that are accepted elsewhere, so the check on dvoFmt has to work for either colour
// space.
const BadOutput kBadOutputs[] = {
    {JORV_DC_DVOFMT_TRIPLECHAN_EMBSYNC, TRLX_DF_YUV422I_UYVY},
    {JORV_DC_DVOFMT_MAX, TRLX_DF_YUV444P},
    {JORV_DC_DVOFMT_MAX, TRLX_DF_RGB24_888},
    {JORV_DC_DVOFMT_SINGLECHAN, TRLX_DF_ARGB32_8888},
    {0xFFFFFFFFu, 0xFFFFFFFFu},
};

TEST_F(HdVencTest, RefusedOutputWritesNothingAndKeepsTheStoredConfiguration)
{
    Jorv_DcOutputInfo before = {};
    JorvHal_hdVencGetOutput(hdmi, &before);
    for (const BadOutput &b : kBadOutputs) {
        Jorv_DcOutputInfo o = outputOf(b.dvoFmt, b.dataFormat);
        // Differs from the stored polarity, so a partly applied record would show in the
        // comparison below and in bit 24 of CFG0.
        o.dvoHsPolarity = JORV_DC_POLARITY_ACT_LOW;
        EXPECT_EQ(JorvHal_hdVencSetOutput(hdmi, &o), TRLX_EINVALID_PARAMS) << b.dvoFmt << " " << b.dataFormat;
    }
    EXPECT_TRUE(writes(HDMI).empty());
    Jorv_DcOutputInfo after = {};
    JorvHal_hdVencGetOutput(hdmi, &after);
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
    EXPECT_TRUE(sim::debugLogContains("EINVALID_PARAMS: "));

    /* The refused RGB record did not switch the colour space: brightness
     * still sees the converter in use, and the refused format 5 did not
     * reach the first-active-pixel computation. */
    Int32 level = 0;
    // Level 0 is within range, so TRLX_EFAIL can only come from the converter being in use for
    // YUV.
    EXPECT_EQ(JorvHal_hdvencIoctl(hdmi, JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS, &level, NULL), TRLX_EFAIL);
    // Set-mode reads the stored output configuration, which makes it a second probe for values
    // left behind by a refused call.
    Jorv_DcModeInfo m = modeOf(TRLX_STD_1080P_60);
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);
    EXPECT_EQ(fieldA(cfg(HDMI, 15)), 280u);
    EXPECT_EQ((cfg(HDMI, 0) >> 24) & 1u, 0u); /* hsync polarity not taken over */
}

/* --------------------------------------------------------------- brightness */

class HdVencBrightnessTest : public HdVencTest {
protected:
    // Switches the HDMI encoder to RGB output, because brightness is refused while the converter
    // carries YUV.
    void SetUp() override
    {
        HdVencTest::SetUp();
        Jorv_DcOutputInfo o = outputOf(JORV_DC_DVOFMT_TRIPLECHAN_EMBSYNC, TRLX_DF_RGB24_888);
        ASSERT_EQ(JorvHal_hdVencSetOutput(hdmi, &o), 0);
        // Checks the precondition of the tests below: the converter is bypassed, hence free for
        // brightness to use.
        ASSERT_NE(cfg(HDMI, 0) & CFG0_BYPASS_CSC, 0u);
        sim::busClearLog();
    }
    Int32 setLevel(Int32 level)
    {
        // Only the address of the level is handed over. The command's argument is a plain Int32,
        // not the whole record.
        Jorv_DcVencBrightness b = {JORV_DC_VENC_HDMI, level};
        return JorvHal_hdvencIoctl(hdmi, JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS, &b.level, NULL);
    }
};

TEST_F(HdVencBrightnessTest, LevelsThatFitTwelveSignedBitsProgramTheOffset)
{
    // The offset is the level's low 12 bits in two's complement: -1 becomes 0xFFF and -2048
    // becomes 0x800.
    const struct {
        Int32 level;
        UInt32 offset;
    } cases[] = {{0, 0x000}, {1, 0x001}, {2047, 0x7FF}, {-1, 0xFFF}, {-2048, 0x800}};
    // From the second pass on, the bypass bit has already been cleared by the previous level. The
    // calls still succeed, so the refusal for YUV rests on the stored output format and not on
    // that bit.
    for (auto c : cases) {
        sim::busClearLog();
        ASSERT_EQ(setLevel(c.level), 0) << c.level;
        auto w = writes(HDMI);
        ASSERT_EQ(w.size(), 7u);
        /* Identity matrix, the level as every row's offset. */
        EXPECT_EQ(w[0].value, 0x400u);
        // The nine coefficients fill CFG1 to CFG5 two per register, low half first. The diagonal
        // 0x400 therefore lands in the low halves of CFG1, CFG3 and CFG5, and the high half of
        // CFG5 is left for the first offset.
        EXPECT_EQ(w[1].value, 0u);
        EXPECT_EQ(w[2].value, 0x400u);
        EXPECT_EQ(w[3].value, 0u);
        EXPECT_EQ(w[4].value, 0x400u | c.offset << 16);
        // The other two offsets share CFG6 as 12-bit fields. Level -1 gives 0xFFFFFF here and
        // 0x0FFF0400 in CFG5.
        EXPECT_EQ(w[5].value, c.offset | c.offset << 12);
        EXPECT_EQ(w[6].addr, cfgAddr(HDMI, 0));
        EXPECT_EQ(cfg(HDMI, 0) & CFG0_BYPASS_CSC, 0u);
    }
}

TEST_F(HdVencBrightnessTest, LevelsOutsideTwelveSignedBitsAreRefused)
{
    // 2048 and -2049 are the first values outside the range on either side; the extremes of Int32
    // must not slip through by being truncated to 12 bits.
    for (Int32 level : {2048, 2049, -2049, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(setLevel(level), TRLX_EOUT_OF_RANGE) << level;
    }
    EXPECT_TRUE(writes(HDMI).empty());
    EXPECT_TRUE(sim::debugLogContains("Brightness level out of range!!\n"));
    // The output is RGB here, so the range message has to appear alone.
    EXPECT_FALSE(sim::debugLogContains("CSC is enabled"));
}

TEST_F(HdVencTest, BrightnessIsRefusedWhileTheConverterCarriesYuv)
{
    // Within range, so the refusal comes from the default YUV output alone.
    Int32 level = 100;
    EXPECT_EQ(JorvHal_hdvencIoctl(hdmi, JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS, &level, NULL), TRLX_EFAIL);
    EXPECT_TRUE(sim::debugLogContains("Brightness control is not possible when CSC is enabled!!\n"));
    /* Both faults: both messages, the range status wins. */
    level = 5000;
    EXPECT_EQ(JorvHal_hdvencIoctl(hdmi, JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS, &level, NULL), TRLX_EOUT_OF_RANGE);
    EXPECT_TRUE(sim::debugLogContains("Brightness level out of range!!\n"));
    EXPECT_TRUE(writes(HDMI).empty());
    // A null level pointer gets its own status, although the converter is still in use and would
    // by itself give TRLX_EFAIL.
    EXPECT_EQ(JorvHal_hdvencIoctl(hdmi, JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS, NULL, NULL), TRLX_EBADARGS);
}

TEST_F(HdVencTest, UnknownControlCommandIsUnsupported)
{
    UInt32 arg = 0;
    // Without a paired encoder to pass them to, commands other than brightness end here, even
    // JORV_DCTRL_CMD_SET_VENC_OUTPUT, which has a direct function instead.
    for (UInt32 cmd : {(UInt32)JORV_DCTRL_CMD_SET_VENC_OUTPUT, 0x10040035u, (UInt32)TRLX_CMD_START, 0u}) {
        EXPECT_EQ(JorvHal_hdvencIoctl(hdmi, cmd, &arg, NULL), TRLX_EUNSUPPORTED_CMD) << cmd;
    }
    EXPECT_TRUE(writes(HDMI).empty());
}

/* --------------------------------------------------------------- start, stop, reset */

TEST_F(HdVencTest, StartAndStopToggleOnlyTheEnableBit)
{
    // An interlaced mode sets additional CFG0 flags, so a start or stop that rebuilt the register
    // instead of changing one bit would be noticed.
    Jorv_DcModeInfo m = modeOf(TRLX_STD_1080I_50);
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);
    const UInt32 configured = cfg(HDMI, 0);
    EXPECT_EQ(configured & CFG0_ENABLE, 0u);
    sim::busClearLog();

    ASSERT_EQ(JorvHal_hdvencStartVenc(hdmi), 0);
    ASSERT_EQ(JorvHal_hdvencStopVenc(hdmi), 0);
    auto w = writes(HDMI);
    // One write for each call; the timing registers are not programmed again.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].addr, cfgAddr(HDMI, 0));
    EXPECT_EQ(w[0].value, configured | CFG0_ENABLE);
    EXPECT_EQ(w[1].value, configured);

    /* Set-mode on a running encoder leaves it stopped. */
    ASSERT_EQ(JorvHal_hdvencStartVenc(hdmi), 0);
    // The encoder is not restarted afterwards, so a caller changing modes on the fly has to start
    // it again.
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);
    EXPECT_FALSE(sim::vencModels().hdmi.running());
}

TEST_F(HdVencTest, ResetClearsTheTotalSizeRegisterOnly)
{
    // Gives CFG10 a non-zero value of 858 x 525 totals, so that the reset has something to clear.
    Jorv_DcModeInfo m = modeOf(TRLX_STD_480P);
    ASSERT_EQ(JorvHal_hdVencSetMode(hdmi, &m), 0);
    sim::busClearLog();
    EXPECT_EQ(JorvHal_hdvencResetVenc(hdmi), 0);
    auto w = writes(HDMI);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].addr, cfgAddr(HDMI, 10));
    EXPECT_EQ(w[0].value, 0u);
}

/* --------------------------------------------------------------- HD component instance */

TEST_F(HdVencTest, AnalogInstanceSelectsItsDacsAndFirstActivePixel)
{
    sim::powerOnReset();
    sim::vencModels();
    // The component instance is placed on the HDMI register block. What it does follows from its
    // handle index, not from its address.
    const JorvHal_HdVencInstParams table[1] = {{DC_HDVENC_HDCOMP_HANDLE_IDX, HDMI, 0u, {0u}}};
    JorvHal_hdvencInit(1u, table);
    JorvHal_Handle comp = JorvHal_hdvencOpen(DC_HDVENC_HDCOMP_HANDLE_IDX);
    ASSERT_NE(comp, nullptr);
    // The HDMI instance was not in this table, so it does not exist even though its registers are
    // in use.
    EXPECT_EQ(JorvHal_hdvencOpen(DC_HDVENC_HDMI_HANDLE_IDX), nullptr);

    // A set bit powers a DAC down. Composite leaves one of the three running (0x300), S-Video two
    // (0x200) and component all three (0).
    const struct {
        UInt32 aFmt;
        UInt32 fmt;
        UInt32 dacPwDn; /* bits 7, 8, 9 */
    } cases[] = {{JORV_DC_A_OUTPUT_COMPOSITE, 0, 0x300}, {JORV_DC_A_OUTPUT_SVIDEO, 1, 0x200}, {JORV_DC_A_OUTPUT_COMPONENT, 2, 0}};
    for (auto c : cases) {
        Jorv_DcOutputInfo o = outputOf(JORV_DC_DVOFMT_MAX, TRLX_DF_YUV444P); /* dvoFmt is not read */
        o.aFmt = c.aFmt;
        ASSERT_EQ(JorvHal_hdVencSetOutput(comp, &o), 0);
        EXPECT_EQ((cfg(HDMI, 0) >> 16) & 7u, c.fmt);
        EXPECT_EQ(cfg(HDMI, 0) & 0x380u, c.dacPwDn);
    }
    sim::busClearLog();
    // The data format is valid and dvoFmt is ignored by this instance, so aFmt is the only cause
    // of the refusal.
    Jorv_DcOutputInfo bad = outputOf(0, TRLX_DF_YUV444P);
    bad.aFmt = JORV_DC_A_OUTPUT_MAX;
    EXPECT_EQ(JorvHal_hdVencSetOutput(comp, &bad), TRLX_EINVALID_PARAMS);
    EXPECT_TRUE(sim::busWriteLog().empty());

    Jorv_DcModeInfo m = modeOf(TRLX_STD_1080P_60);
    ASSERT_EQ(JorvHal_hdVencSetMode(comp, &m), 0);
    // As with discrete syncs, the picture starts after sync and back porch, at 192. The OSD lead
    // is 5 pixels here instead of 8, giving 187.
    EXPECT_EQ(fieldA(cfg(HDMI, 15)), 44u + 148u);
    EXPECT_EQ(fieldA(cfg(HDMI, 21)), 44u + 148u - 5u);
}

/* --------------------------------------------------------------- paired encoders */

struct FakeEnc {
    // Names of the operations in the order they were called; the test compares the whole list.
    std::vector<std::string> calls;
    // Status returned by all the fakes. Setting it to an error simulates a failing paired encoder.
    Int32 result = 0;
    UInt32 lastStandard = 0;
};
// Global because the operations are plain function pointers and have no object of their own to
// record into. It outlives a test, so the test resets it first.
FakeEnc gFake;

Int32 fakeGetMode(JorvHal_Handle, Jorv_DcModeInfo *m)
{
    gFake.calls.push_back("get");
    m->vencId = 0xDEADu; /* scratch: must not reach the caller */
    return gFake.result;
}
// Keeps the standard it was given, to show that the caller's mode reaches the paired encoder.
Int32 fakeSetMode(JorvHal_Handle, Jorv_DcModeInfo *m)
{
    gFake.calls.push_back("set");
    gFake.lastStandard = m->mInfo.standard;
    return gFake.result;
}
Int32 fakeStart(JorvHal_Handle, Ptr)
{
    gFake.calls.push_back("start");
    return gFake.result;
}
Int32 fakeStop(JorvHal_Handle, Ptr)
{
    gFake.calls.push_back("stop");
    return gFake.result;
}
Int32 fakeControl(JorvHal_Handle, UInt32, Ptr, Ptr)
{
    gFake.calls.push_back("control");
    return gFake.result;
}

TEST_F(HdVencTest, PairedEncoderReceivesTheCallsAndItsErrorsComeBack)
{
    gFake = FakeEnc();
    sim::powerOnReset();
    sim::vencModels();
    // One paired encoder with id 7. Initialisation copies the count and the id into the object but
    // the test supplies the functions.
    const JorvHal_HdVencInstParams table[1] = {{DC_HDVENC_HDMI_HANDLE_IDX, HDMI, 1u, {7u}}};
    JorvHal_hdvencInit(1u, table);
    JorvHal_Handle h = JorvHal_hdvencOpen(DC_HDVENC_HDMI_HANDLE_IDX);
    ASSERT_NE(h, nullptr);

    /* The paired encoder's operations, filled in its slot of the object. */
    HdVenc_Obj *obj = static_cast<HdVenc_Obj *>(h);
    ASSERT_EQ(obj->noOfEncs, 1u);
    ASSERT_EQ(obj->enc[0].encId, 7u);
    // The initialiser is positional. Get and set have the same signature, as do start and stop, so
    // swapping them would still compile and only the order of recorded calls would reveal it.
    obj->enc[0] = Jorv_OnChipEncoderOps{7u, NULL, fakeGetMode, fakeSetMode, fakeStart, fakeStop, fakeControl};

    Jorv_DcModeInfo m = modeOf(TRLX_STD_720P_50, 0x1u);
    EXPECT_EQ(JorvHal_hdVencSetMode(h, &m), 0);
    EXPECT_EQ(gFake.lastStandard, (UInt32)TRLX_STD_720P_50);
    Jorv_DcModeInfo got = {};
    got.vencId = 0x1u;
    EXPECT_EQ(JorvHal_hdVencGetMode(h, &got), 0);
    // The fake overwrote vencId with 0xDEAD, so the value 1 shows that the paired encoder's answer
    // does not go straight into the caller's record.
    EXPECT_EQ(got.vencId, 0x1u);
    EXPECT_EQ(JorvHal_hdvencStartVenc(h), 0);
    EXPECT_EQ(JorvHal_hdvencStopVenc(h), 0);
    UInt32 arg = 0;
    // A command the encoder does not handle itself goes to the pair, and the pair's status
    // replaces TRLX_EUNSUPPORTED_CMD.
    EXPECT_EQ(JorvHal_hdvencIoctl(h, 0x10040040u, &arg, NULL), 0);
    // One call for each request and nothing more: set-mode leaves its own encoder stopped but
    // sends the pair no separate stop.
    EXPECT_EQ(gFake.calls, (std::vector<std::string>{"set", "get", "start", "stop", "control"}));

    // From here each forwarded call fails in the pair, and that status must come back unchanged.
    gFake.result = TRLX_ETIMEOUT;
    EXPECT_EQ(JorvHal_hdVencSetMode(h, &m), TRLX_ETIMEOUT);
    EXPECT_EQ(JorvHal_hdvencStartVenc(h), TRLX_ETIMEOUT);
    EXPECT_TRUE(sim::vencModels().hdmi.running()); /* the encoder's own bit is set first */
    EXPECT_EQ(JorvHal_hdvencIoctl(h, 0x10040040u, &arg, NULL), TRLX_ETIMEOUT);
    EXPECT_EQ(JorvHal_hdVencGetMode(h, &got), TRLX_ETIMEOUT);
}

} // namespace
