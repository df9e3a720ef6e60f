/*
 * SD video encoder module: the NTSC and PAL register images in write order,
 * the line totals and subcarrier at 27 MHz, DAC routing and read-back,
 * start/stop, observed on the encoder's register write log.
 */
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hal/src/jorvhal_sdvenc.h"
#include "sim/core/bus.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim_test.h"
#include "sim/soc/venc_model.h"

namespace {

constexpr UInt32 SD = JORVHAL_SDVENC_BASE_ADDRESS;

/* a in 12:0, b in 28:16, each 13 bits (negative values as two's complement). */
constexpr UInt32 p13(Int32 a, Int32 b) { return (static_cast<UInt32>(a) & 0x1FFFu) | ((static_cast<UInt32>(b) & 0x1FFFu) << 16); }
// Packs four signed filter coefficients, c0 in the low byte. The cast comes before the shift so
// that negative values keep their low eight bits: b8(6, -20, 78) is 0x004EEC06.
constexpr UInt32 b8(Int32 c0, Int32 c1, Int32 c2 = 0, Int32 c3 = 0)
{
    return (static_cast<UInt32>(c0) & 0xFFu) | (static_cast<UInt32>(c1) & 0xFFu) << 8 |
           (static_cast<UInt32>(c2) & 0xFFu) << 16 | (static_cast<UInt32>(c3) & 0xFFu) << 24;
}

// One expected write, with the offset counted from the encoder's base address.
struct W {
    UInt32 offset;
    UInt32 value;
};

/* The register images of set-mode, in write order. */
std::vector<W> imageNtsc()
{
    // A register listed twice is written twice, first with 0 and then with its fields, and both
    // writes count. Each active window spans 1440 clocks, for example 1682 - 242, which is two
    // clocks for each of the 720 pixels. In the matrices 0x1FD01F06 is p13(-250, -48) and 0x12A is
    // p13(298, 0). The subcarrier words at the end stand for 135 + 25/33.
    return {
        {0x04, 0}, {0x04, 1u << 2}, /* VMOD: stopped, then interlaced */
        {0x08, 0},                  /* SLAVE: own timing */
        {0x0C, p13(1716, 525)},     /* SIZE */
        {0x10, 0},                  /* POL */
        /* DTVS0..7 */
        {0x14, p13(0, 4)}, {0x18, p13(5, 9)}, {0x1C, p13(6, 12)}, {0x20, 8},
        {0x24, 14u | 0u << 13 | 12u << 16 | 1u << 29}, {0x28, p13(242, 1682)}, {0x2C, p13(36, 518)},
        {0x30, p13(37, 519)},
        /* DVOS0..7 */
        {0x34, p13(0, 4)}, {0x38, p13(5, 9)}, {0x3C, p13(6, 12)}, {0x40, p13(8, 0)},
        {0x44, 14u | 12u << 16 | 1u << 29}, {0x48, p13(242, 1682)}, {0x4C, p13(34, 518)}, {0x50, p13(33, 519)},
        {0x54, 0}, {0x58, p13(0, 1)}, {0x5C, 0}, /* TVDETGP0, TVDETGP1, IRQ0 */
        {0x84, 0}, {0x84, 0x4},                 /* ECTL: DAC over-sampling on */
        /* ETMG0..4 */
        {0x88, p13(244, 1684)}, {0x8C, p13(34, 519)}, {0x90, p13(34, 519)}, {0x94, 143u | 211u << 16}, {0x98, 0},
        {0x9C, 188u | 836u << 16},                                     /* CVBS0 */
        {0xA0, 0}, {0xA0, 1u << 2 | 0u << 4 | 418u << 16},             /* CVBS1: chroma LPF, NTSC, burst */
        {0xF4, p13(4095, 0)}, {0xF8, p13(2047, -2048)}, {0xFC, p13(2047, -2048)}, /* composite clips */
        {0xA4, 188u | 836u << 16},                                     /* CMPNT0 */
        {0xA8, 0}, {0xA8, 1u << 4},                                    /* CMPNT1: YUV, sync on Y */
        {0x100, p13(4095, 0)}, {0x104, p13(4095, 0)}, {0x108, p13(4095, 0)}, /* component clips */
        /* CCSC0..8, MCSC0..8 */
        {0xAC, p13(285, 55)}, {0xB0, p13(145, 0)}, {0xB4, 157}, {0xB8, p13(-140, 211)}, {0xBC, p13(-71, 0)},
        {0xC0, 0}, {0xC4, 0x1FD01F06}, {0xC8, 0x12A}, {0xCC, 0},
        {0xD0, p13(285, 55)}, {0xD4, p13(145, 0)}, {0xD8, 157}, {0xDC, p13(-140, 211)}, {0xE0, p13(-71, 0)},
        {0xE4, 0}, {0xE8, 0x1FD01F06}, {0xEC, 0x12A}, {0xF0, 0},
        /* YLPF, CLPF, UPF, DUPF */
        {0x10C, b8(0, 0, 0, 0)}, {0x110, b8(32, 64)}, {0x114, b8(0, 0, 0, 12)}, {0x118, b8(32, 40)},
        {0x11C, b8(0, 0, 0, 0)}, {0x120, b8(6, -20, 78)}, {0x154, b8(0, 0, 0, 0)}, {0x158, b8(6, -20, 78)},
        {0x124, 0}, {0x124, 0}, {0x128, 0}, {0x12C, 0}, /* L21CTL, L21DO, L21DE */
        {0x130, 0},                                     /* WSS off */
        {0x134, 0},                                     /* VIDBCTL off */
        {0x148, 135u << 16}, {0x14C, 25u | 33u << 16},  /* SCCTL0, SCCTL1 */
    };
}

// Has the same register order as the NTSC image, with 625-line timing, levels and matrices. An
// added, dropped or moved write in the driver's common path therefore has to be made in both
// lists.
std::vector<W> imagePal()
{
    // The active windows again span 1440 clocks, as in 1704 - 264 and 1726 - 286, although the
    // total line grows to 1728. The last two words give the subcarrier as 168 + 2516/16875, which
    // the clock test turns back into Hz.
    return {
        {0x04, 0}, {0x04, 1u << 2},
        {0x08, 0},
        {0x0C, p13(1728, 625)},
        {0x10, 0},
        {0x14, p13(0, 5)}, {0x18, p13(5, 9)}, {0x1C, p13(12, 22)}, {0x20, 8},
        {0x24, 14u | 12u << 16 | 1u << 29}, {0x28, p13(264, 1704)}, {0x2C, p13(44, 620)}, {0x30, p13(45, 621)},
        /* the digital output's horizontal sync never comes: all ones */
        {0x34, p13(0x1FFF, 0x1FFF)}, {0x38, p13(0, 1728)}, {0x3C, p13(0, 17)}, {0x40, p13(6, 0)},
        {0x44, 12u | 14u << 16 | 1u << 29}, {0x48, p13(286, 1726)}, {0x4C, p13(48, 624)}, {0x50, p13(49, 625)},
        {0x54, 0}, {0x58, p13(0, 1)}, {0x5C, 0},
        {0x84, 0}, {0x84, 0x108}, /* ECTL: over-sampling off, 25-line vsync, 625I */
        {0x88, p13(264, 1704)}, {0x8C, p13(45, 620)}, {0x90, p13(45, 620)}, {0x94, 151u | 212u << 16}, {0x98, 0},
        {0x9C, 148u | 878u << 16},
        {0xA0, 0}, {0xA0, 1u | 1u << 2 | 1u << 4 | 310u << 16}, /* 7:3, chroma LPF, PAL, burst */
        {0xF4, p13(4095, 0)}, {0xF8, p13(2047, -2048)}, {0xFC, p13(2047, -2048)},
        {0xA4, 148u | 878u << 16},
        {0xA8, 0}, {0xA8, 1u | 1u << 4},
        {0x100, p13(4095, 0)}, {0x104, p13(4095, 0)}, {0x108, p13(4095, 0)},
        {0xAC, p13(351, 68)}, {0xB0, p13(179, 0)}, {0xB4, 0}, {0xB8, p13(-173, 261)}, {0xBC, p13(-88, 0)},
        {0xC0, 0}, {0xC4, p13(-308, -60)}, {0xC8, p13(368, 0)}, {0xCC, 0},
        {0xD0, p13(351, 68)}, {0xD4, p13(179, 0)}, {0xD8, 0}, {0xDC, p13(-173, 261)}, {0xE0, p13(-88, 0)},
        {0xE4, 0}, {0xE8, p13(-308, -60)}, {0xEC, p13(368, 0)}, {0xF0, 0},
        {0x10C, b8(0, 0, 0, 0)}, {0x110, b8(32, 64)}, {0x114, b8(0, 0, 0, 12)}, {0x118, b8(32, 40)},
        {0x11C, b8(0, 0, 0, 0)}, {0x120, b8(6, -20, 78)}, {0x154, b8(0, 0, 0, 0)}, {0x158, b8(6, -20, 78)},
        {0x124, 0}, {0x124, 0}, {0x128, 0}, {0x12C, 0},
        {0x130, 0},
        {0x134, 0},
        {0x148, 168u << 16}, {0x14C, 2516u | 16875u << 16},
    };
}

// Prepares a mode request with every other field zero. The same helper seeds the structures passed
// to the getter, where the given values show what gets overwritten.
Jorv_DcModeInfo modeOf(UInt32 standard, UInt32 vencId = JORV_DC_VENC_SD)
{
    Jorv_DcModeInfo m = {};
    m.vencId = vencId;
    m.mInfo.standard = standard;
    return m;
}

// Prepares an output request that carries only the analog format. Tests of the getter pass an
// invalid format as a marker, to see whether it was replaced.
Jorv_DcOutputInfo analog(UInt32 aFmt)
{
    Jorv_DcOutputInfo o = {};
    o.vencNodeNum = JORV_DC_VENC_SD;
    o.aFmt = aFmt;
    return o;
}

// Opens the only encoder instance for each test. reg() reads the model's current register
// contents, while writes() returns the log for this block in order, so a test can check both the
// final state and the path to it.
class SdVencTest : public SimTest {
protected:
    // The log is not cleared here, so the init test can look at the two writes init makes. Tests
    // that count writes of a later call must clear the log themselves.
    void SetUp() override
    {
        sim::vencModels();
        const JorvHal_SdVencInstParams table[1] = {{0u, SD, 0u, {0u}}};
        ASSERT_EQ(JorvHal_sdvencInit(1u, table), 0);
        sd = JorvHal_sdvencOpen(0u);
        ASSERT_NE(sd, nullptr);
    }
    static UInt32 reg(UInt32 offset) { return sim::vencModels().sd.reg(offset); }
    static std::vector<sim::BusWrite> writes() { return sim::busWritesIn(SD, SD + JORVHAL_SDVENC_BLOCK_SIZE); }

    JorvHal_Handle sd = nullptr;
};

// Init writes only the two DAC registers and leaves the timing alone. In 0x0E000000 the four
// selectors are 0, which routes composite to DAC0, and bits 25 to 27 power down DAC1 to DAC3,
// while bit 24 is clear and keeps DAC0 on.
TEST_F(SdVencTest, InitRoutesCompositeToDacZero)
{
    auto w = writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].addr, SD + JORVHAL_SDVENC_DACSEL_OFFSET);
    EXPECT_EQ(w[0].value, 0x0E000000u);
    EXPECT_EQ(w[1].addr, SD + JORVHAL_SDVENC_DACTST_OFFSET);
    EXPECT_EQ(w[1].value, 0u);
    EXPECT_FALSE(sim::vencModels().sd.running());
    // Before the first set-mode the getter still succeeds, so a caller has to look at the width to
    // learn that no standard is programmed.
    Jorv_DcModeInfo got = modeOf(0u, 0u);
    ASSERT_EQ(JorvHal_sdVencGetMode(sd, &got), 0);
    EXPECT_EQ(got.mInfo.width, 0u); /* no standard programmed yet */
}

// Unlike the scaler, the encoder has a single owner: a second open gives NULL until the first is
// closed. Index 1 is past the one instance in the table. Closing twice reports -1, and the
// instance can then be opened again under the same handle.
TEST_F(SdVencTest, OpenAndCloseAllowOneOpener)
{
    EXPECT_EQ(JorvHal_sdvencOpen(0u), nullptr);
    EXPECT_EQ(JorvHal_sdvencOpen(1u), nullptr);
    EXPECT_EQ(JorvHal_sdvencClose(sd), 0);
    EXPECT_EQ(JorvHal_sdvencClose(sd), -1);
    EXPECT_EQ(JorvHal_sdvencOpen(0u), sd);
}

// A standard with the function that builds its expected writes, and the frame height the getter
// must report for it.
struct ImageCase {
    const char *name;
    UInt32 standard;
    std::vector<W> (*image)();
    UInt32 height;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// place of the raw bytes of the structure.
void PrintTo(const ImageCase &c, std::ostream *os) { *os << c.name; }

class SdVencImageTest : public SdVencTest, public ::testing::WithParamInterface<ImageCase> {};

// Compares every write by position, so reordering or an extra write fails even when the final
// register contents are right. Init's writes are cleared first because they would shift each
// index.
TEST_P(SdVencImageTest, SetModeWritesTheWholeImageInOrder)
{
    const ImageCase &c = GetParam();
    sim::busClearLog();
    Jorv_DcModeInfo m = modeOf(c.standard);
    ASSERT_EQ(JorvHal_sdVencSetMode(sd, &m), 0);

    const std::vector<W> expected = c.image();
    auto w = writes();
    // Has to be an ASSERT: the loop below indexes expected with positions from w and would run
    // past its end if the driver wrote more.
    ASSERT_EQ(w.size(), expected.size());
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(w[i].addr, SD + expected[i].offset) << "write " << i;
        EXPECT_EQ(w[i].value, expected[i].value) << "write " << i << " at 0x" << std::hex << expected[i].offset;
    }
    EXPECT_TRUE(sim::busUnmapped().empty());
    /* The DAC routing belongs to set-output. */
    EXPECT_EQ(reg(JORVHAL_SDVENC_DACSEL_OFFSET), 0x0E000000u);

    // Seeds the structure with values the driver would not report. Afterwards mode must have
    // become 0, while vencId must still be 0x8 because the getter leaves it alone.
    Jorv_DcModeInfo got = modeOf(0u, 0x8u);
    got.mode = 99u;
    ASSERT_EQ(JorvHal_sdVencGetMode(sd, &got), 0);
    EXPECT_EQ(got.vencId, 0x8u);
    EXPECT_EQ(got.mInfo.standard, c.standard);
    EXPECT_EQ(got.mInfo.width, 720u);
    EXPECT_EQ(got.mInfo.height, c.height);
    EXPECT_EQ(got.mInfo.scanFormat, (UInt32)TRLX_SF_INTERLACED);
    EXPECT_EQ(got.mode, 0u);
    // Set-mode programs the encoder but does not start it; that takes a separate call.
    EXPECT_EQ(got.isVencRunning, 0u);
}

INSTANTIATE_TEST_SUITE_P(Standards, SdVencImageTest,
                         ::testing::Values(ImageCase{"NTSC", TRLX_STD_NTSC, imageNtsc, 480},
                                           ImageCase{"PAL", TRLX_STD_PAL, imagePal, 576}),
                         [](const ::testing::TestParamInfo<ImageCase> &i) { return std::string(i.param.name); });

/* Line totals and subcarrier words at the encoder's 27 MHz clock. */
struct ClockCase {
    const char *name;
    UInt32 standard;
    UInt32 pixels, lines;
    // Rates are kept as fractions because neither 30000/1001 nor 315000000/88 is a whole number,
    // and a rounded value would rule out an exact comparison.
    UInt64 frameNum, frameDen; /* frame rate as a fraction */
    UInt64 scNum, scDen;       /* subcarrier in Hz as a fraction */
};

// 64 bits wide, since the products in the test outgrow 32 bits at once: 27000000 * 1001 is already
// 27027000000.
constexpr UInt64 CLOCK_HZ = 27000000u;

void PrintTo(const ClockCase &c, std::ostream *os) { *os << c.name; }

class SdVencClockTest : public SdVencTest, public ::testing::WithParamInterface<ClockCase> {};

// Takes the totals and the subcarrier from the registers, not from the image lists, and checks
// them against the standard's frequencies. It would catch a wrong number that had been entered in
// both the driver and the expected image.
TEST_P(SdVencClockTest, TotalsAndSubcarrierMatchTheStandard)
{
    const ClockCase &c = GetParam();
    Jorv_DcModeInfo m = modeOf(c.standard);
    ASSERT_EQ(JorvHal_sdVencSetMode(sd, &m), 0);

    const UInt32 size = reg(JORVHAL_SDVENC_SIZE_OFFSET);
    // Width and line count are 13-bit fields at bits 0 and 16, the layout p13() produces.
    const UInt64 pixels = size & 0x1FFFu;
    const UInt64 lines = (size >> 16) & 0x1FFFu;
    EXPECT_EQ(pixels, c.pixels);
    EXPECT_EQ(lines, c.lines);
    /* 27 MHz / (pixels x lines) is the standard's frame rate exactly. */
    EXPECT_EQ(CLOCK_HZ * c.frameDen, c.frameNum * pixels * lines);

    /* f = 27 MHz x (par0 + par1 / par2) / 1024 */
    const UInt32 sc0 = reg(JORVHAL_SDVENC_SCCTL0_OFFSET);
    // The fraction's numerator is in the low half and its denominator in the high half. For NTSC
    // the word holds 25 and 33.
    const UInt32 sc1 = reg(JORVHAL_SDVENC_SCCTL1_OFFSET);
    const UInt64 par0 = (sc0 >> 16) & 0xFFu;
    const UInt64 par1 = sc1 & 0xFFFFu;
    const UInt64 par2 = sc1 >> 16;
    // With both parts of the fraction zero, the integer comparison below would be 0 = 0 and prove
    // nothing, and the floating-point one would divide by zero.
    ASSERT_NE(par2, 0u);
    // The frequency formula multiplied out by par2, 1024 and scDen, so no rounding can hide an
    // error. For NTSC, par0 * par2 + par1 is 135 * 33 + 25 = 4480, and 27000000 * 4480 * 88 equals
    // 315000000 * 33 * 1024.
    EXPECT_EQ(CLOCK_HZ * (par0 * par2 + par1) * c.scDen, c.scNum * par2 * 1024u) << c.name;
    // The same frequency in Hz, held to 0.005, so that a failure also shows a readable value.
    const double f = (double)CLOCK_HZ * ((double)par0 + (double)par1 / (double)par2) / 1024.0;
    EXPECT_NEAR(f, (double)c.scNum / (double)c.scDen, 0.005) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Standards, SdVencClockTest,
    ::testing::Values(
        /* 29.97 Hz = 30000/1001; 3,579,545.45 Hz = 315/88 MHz */
        ClockCase{"NTSC", TRLX_STD_NTSC, 1716, 525, 30000, 1001, 315000000, 88},
        /* 25 Hz; 4,433,618.75 Hz */
        ClockCase{"PAL", TRLX_STD_PAL, 1728, 625, 25, 1, 443361875, 100}),
    [](const ::testing::TestParamInfo<ClockCase> &i) { return std::string(i.param.name); });

TEST_F(SdVencTest, OtherStandardsAreRefusedWithNoRegisterWritten)
{
    // A valid mode goes in first, so the test can show that a refusal keeps the old one in the
    // registers, in the driver's object and in what the getter reports.
    Jorv_DcModeInfo ntsc = modeOf(TRLX_STD_NTSC);
    ASSERT_EQ(JorvHal_sdVencSetMode(sd, &ntsc), 0);
    sim::busClearLog();
    // The casts give the braced list a single element type, which the range loop needs to deduce
    // it.
    for (UInt32 std : {(UInt32)TRLX_STD_480P, (UInt32)TRLX_STD_480I, (UInt32)TRLX_STD_1080P_60, (UInt32)TRLX_STD_CUSTOM,
                       0xFFFFFFFFu}) {
        Jorv_DcModeInfo m = modeOf(std);
        EXPECT_EQ(JorvHal_sdVencSetMode(sd, &m), TRLX_EFAIL) << std;
    }
    EXPECT_TRUE(writes().empty());
    // The handle points to the driver's own object, so the stored standard can be read without
    // going through the getter.
    EXPECT_EQ(static_cast<const SdVenc_Obj *>(sd)->vencCfg.sdVencMode, (UInt32)TRLX_STD_NTSC);
    Jorv_DcModeInfo got = {};
    ASSERT_EQ(JorvHal_sdVencGetMode(sd, &got), 0);
    EXPECT_EQ(got.mInfo.standard, (UInt32)TRLX_STD_NTSC);
    EXPECT_TRUE(sim::debugLogContains("EFAIL: "));
}

// Start and stop rewrite the mode register with only bit 0 changed: 0x5 is the interlaced bit 2
// plus enable, and 0x4 keeps the interlaced bit. Nothing else in the block is written, so the
// programmed timing survives a stop.
TEST_F(SdVencTest, StartAndStopToggleOnlyTheEnableBit)
{
    Jorv_DcModeInfo m = modeOf(TRLX_STD_PAL);
    ASSERT_EQ(JorvHal_sdVencSetMode(sd, &m), 0);
    EXPECT_FALSE(sim::vencModels().sd.running());
    sim::busClearLog();
    ASSERT_EQ(JorvHal_sdvencStartVenc(sd), 0);
    ASSERT_EQ(JorvHal_sdvencStopVenc(sd), 0);
    auto w = writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].addr, SD + JORVHAL_SDVENC_VMOD_OFFSET);
    EXPECT_EQ(w[0].value, 0x5u);
    EXPECT_EQ(w[1].value, 0x4u);

    /* Set-mode stops a running encoder. */
    ASSERT_EQ(JorvHal_sdvencStartVenc(sd), 0);
    // The first write of each image is a zero to the mode register, which clears the enable bit.
    // After changing the mode of a running encoder the caller has to start it again.
    ASSERT_EQ(JorvHal_sdVencSetMode(sd, &m), 0);
    EXPECT_FALSE(sim::vencModels().sd.running());
}

TEST_F(SdVencTest, ResetDoesNothing)
{
    sim::busClearLog();
    EXPECT_EQ(JorvHal_sdvencResetVenc(sd), 0);
    // Looks at the log of the whole bus, not just the encoder block, so a reset through some other
    // module's register would fail too.
    EXPECT_TRUE(sim::busWriteLog().empty());
}

/* --------------------------------------------------------------- DACs */

TEST_F(SdVencTest, EachAnalogFormatRoundTripsThroughTheDacRegisters)
{
    // The rows depend on their order, because a format sets only the selectors it needs and leaves
    // the rest. S-video keeps the 4 that component gave DAC2, and composite keeps that 4 and the 2
    // that S-video gave DAC1. Selectors take four bits per DAC from bit 0, and power-down bits
    // start at bit 24.
    const struct {
        UInt32 aFmt;
        UInt32 dacsel;
    } cases[] = {
        {JORV_DC_A_OUTPUT_COMPONENT, 3u | 5u << 4 | 4u << 8 | 0u << 12 | 1u << 27},
        {JORV_DC_A_OUTPUT_SVIDEO, 1u | 2u << 4 | 4u << 8 | 0u << 12 | 1u << 26 | 1u << 27},
        {JORV_DC_A_OUTPUT_COMPOSITE, 0u | 2u << 4 | 4u << 8 | 0u << 12 | 0xEu << 24},
    };
    for (auto c : cases) {
        sim::busClearLog();
        Jorv_DcOutputInfo o = analog(c.aFmt);
        ASSERT_EQ(JorvHal_sdvencSetOutput(sd, &o), 0);
        auto w = writes();
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].addr, SD + JORVHAL_SDVENC_DACSEL_OFFSET);
        EXPECT_EQ(w[0].value, c.dacsel) << c.aFmt;
        EXPECT_EQ(w[1].addr, SD + JORVHAL_SDVENC_DACTST_OFFSET);

        // Both fields get marker values: aFmt must be replaced by the decoded format, and dvoFmt
        // must survive.
        Jorv_DcOutputInfo got = analog(0xAAu);
        got.dvoFmt = 0x55u;
        JorvHal_sdvencGetOutput(sd, &got);
        EXPECT_EQ(got.aFmt, c.aFmt);
        EXPECT_EQ(got.dvoFmt, 0x55u); /* only aFmt is written */
    }
}

TEST_F(SdVencTest, GetOutputDecodesWhatTheRegistersHold)
{
    sim::SdVencModel &m = sim::vencModels().sd;
    // Values are placed straight in the registers, so decoding is tested without the setter. 0x77
    // is the marker the getter leaves when no format matches. Composite needs DAC0 powered and
    // S-video needs DAC0 and DAC1, but the component selectors 3, 5 and 4 are recognised with
    // every DAC down.
    const struct {
        UInt32 dacsel;
        UInt32 aFmt;
    } cases[] = {
        {0x0E000000u, JORV_DC_A_OUTPUT_COMPOSITE},
        {0x0F000000u, 0x77u},                    /* DAC0 powered down: unknown */
        {0x0C000021u, JORV_DC_A_OUTPUT_SVIDEO},
        {0x0E000021u, 0x77u},                    /* S-video without DAC1 */
        {0x0F000453u, JORV_DC_A_OUTPUT_COMPONENT}, /* component even with DAC0 down */
        {0x00000005u, 0x77u},
    };
    for (auto c : cases) {
        m.poke(JORVHAL_SDVENC_DACSEL_OFFSET, c.dacsel);
        Jorv_DcOutputInfo got = analog(0x77u);
        JorvHal_sdvencGetOutput(sd, &got);
        EXPECT_EQ(got.aFmt, c.aFmt) << std::hex << c.dacsel;
    }

    /* The DAC test register is read back into the DAC settings. */
    m.poke(JORVHAL_SDVENC_DACSEL_OFFSET, 0x0C000021u);
    // 0x123 is the DC level in the low bits, and bits 16 and 17 set the output mode and the
    // inversion, which are both expected on below.
    m.poke(JORVHAL_SDVENC_DACTST_OFFSET, 0x123u | 1u << 16 | 1u << 17);
    Jorv_DcOutputInfo got = analog(0);
    JorvHal_sdvencGetOutput(sd, &got);
    // The getter has a side effect: it refreshes the driver's stored DAC settings from the
    // registers, including fields it does not hand to the caller. 0x0C000021 decodes to selector 1
    // on DAC0 and 2 on DAC1, with the last two DACs off.
    const JorvHal_SdVencDacConfig &dac = static_cast<const SdVenc_Obj *>(sd)->dacConfig;
    EXPECT_EQ(dac.dac0, JORVHAL_SDVENC_DAC_SEL_SVIDEO_Y);
    EXPECT_EQ(dac.dac1, JORVHAL_SDVENC_DAC_SEL_SVIDEO_C);
    EXPECT_EQ(dac.enableDac0, 1u);
    EXPECT_EQ(dac.enableDac1, 1u);
    EXPECT_EQ(dac.enableDac2, 0u);
    EXPECT_EQ(dac.enableDac3, 0u);
    EXPECT_EQ(dac.dclevelControl, 0x123u);
    EXPECT_EQ(dac.dcOutputMode, JORVHAL_SDVENC_DC_MODE_DC);
    EXPECT_EQ(dac.invert, 1u);
}

// Component goes in first because its selectors differ from those left by init, so a trace of a
// refused request would be visible. The value just past the last format and the largest one must
// both fail before any write.
TEST_F(SdVencTest, UnknownAnalogFormatIsRefusedAndChangesNothing)
{
    Jorv_DcOutputInfo comp = analog(JORV_DC_A_OUTPUT_COMPONENT);
    ASSERT_EQ(JorvHal_sdvencSetOutput(sd, &comp), 0);
    const UInt32 dacsel = reg(JORVHAL_SDVENC_DACSEL_OFFSET);
    sim::busClearLog();
    for (UInt32 aFmt : {(UInt32)JORV_DC_A_OUTPUT_MAX, 0xFFFFFFFFu}) {
        Jorv_DcOutputInfo o = analog(aFmt);
        EXPECT_EQ(JorvHal_sdvencSetOutput(sd, &o), TRLX_EINVALID_PARAMS);
    }
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(reg(JORVHAL_SDVENC_DACSEL_OFFSET), dacsel);
    EXPECT_TRUE(sim::debugLogContains("EINVALID_PARAMS: "));
    /* The next accepted format starts from the last accepted one. */
    Jorv_DcOutputInfo composite = analog(JORV_DC_A_OUTPUT_COMPOSITE);
    ASSERT_EQ(JorvHal_sdvencSetOutput(sd, &composite), 0);
    // DAC0 changes from 3 to 0 for composite, while DAC1 and DAC2 keep the 5 and 4 of the
    // component setup and are only powered down. Had a refused request altered the stored
    // settings, those two selectors could differ.
    EXPECT_EQ(reg(JORVHAL_SDVENC_DACSEL_OFFSET), 0u | 5u << 4 | 4u << 8 | 0xEu << 24);
}

} // namespace
