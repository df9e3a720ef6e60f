/*
 * Video compositor module: initial background, inputs, display settings,
 * enable and geometry overlays applied by a list.
 */
#include "hal/src/jorvhal_vcomp.h"
#include "hal/test/jorvhal_procTestUtil.h"

namespace {

using proctest::Block;
// Gives a register's offset inside the module, which is what the block's peeks and pokes take. The
// write log holds absolute addresses, so comparisons against it add JORVHAL_VCOMP_BASE_ADDRESS.
inline UInt32 reg(UInt32 n) { return JORVHAL_VCOMP_REG_OFFSET(n); }

JorvHal_VcompInputPathConfig input(UInt16 pix, UInt16 lines)
{
    JorvHal_VcompInputPathConfig c = {};
    c.enabled = 1;
    c.numPix = pix;
    c.numLines = lines;
    c.clipWindow = {8, (UInt16)(pix - 16), 4, (UInt16)(lines - 8)};
    c.dsplyPos = {20, 40};
    c.altColor = {64, 512, 448};
    c.startUpHandling = JORVHAL_VCOMP_START_UP_VIDEO_IN_NO_OUT;
    return c;
}

class VcompTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proctest::startVpdma();
        // Poked before the init so that the test of the background can tell which bits the init
        // replaces and which it keeps.
        vcomp_.poke(reg(9), 0x801FFFFFu);   /* main on top, luma 0x3FF, chroma garbage */
        ASSERT_EQ(JorvHal_vcompInit(NULL), 0);
        h_ = JorvHal_vcompOpen(0u);
        ASSERT_NE(h_, nullptr);
        // Drops the writes made by the set-up, since the tests count and index the log from its
        // first entry.
        sim::busClearLog();
    }
    Block vcomp_{sim::procModels().vcomp};
    JorvHal_Handle h_ = nullptr;
};

TEST_F(VcompTest, InitSetsTheBackgroundChromaAndOpensOnce)
{
    // 1 << 19 is 512 in the field at bit 10 and 1 << 29 is 512 in the field at bit 20. Bit 31 and
    // the luma 0x3FF keep the values poked before the init.
    EXPECT_EQ(vcomp_.reg(reg(9)), 0x80000000u | 0x3FFu | (1u << 29) | (1u << 19)) << "Cb = Cr = 512";
    EXPECT_EQ(JorvHal_vcompOpen(0u), nullptr);
    EXPECT_EQ(JorvHal_vcompClose(h_), 0);
    EXPECT_EQ(JorvHal_vcompClose(h_), TRLX_EFAIL);
    // The size is in bytes: two blocks of eight words, each with four header words and room for
    // four registers.
    EXPECT_EQ(JorvHal_vcompGetConfigOvlySize(h_, JORVHAL_VCOMP_SOURCE_MAIN), 64u) << "REG0..2 and REG7";
    EXPECT_EQ(JorvHal_vcompGetConfigOvlySize(h_, JORVHAL_VCOMP_SOURCE_AUX), 64u) << "REG3..5 and REG8";
    EXPECT_EQ(JorvHal_vcompGetEnableConfigOvlySize(h_, JORVHAL_VCOMP_SOURCE_AUX), 32u);
    // Source 2 is neither main nor aux, and the answer is size 0 rather than an error code.
    EXPECT_EQ(JorvHal_vcompGetConfigOvlySize(h_, 2u), 0u);
}

TEST_F(VcompTest, DisplaySelectionSurvivesASizeOnlyChange)
{
    // Lines come before pixels in this structure, while the register holds pixels in the low half
    // and lines from bit 16. The second colour value goes to bit 20 and the third to bit 10.
    JorvHal_VcompOutputDsplyConfig d = {1080, 1920, {16, 128, 256}, JORVHAL_VCOMP_SOURCE_MAIN};
    ASSERT_EQ(JorvHal_vcompSetOutputDisplayConfig(h_, &d), 0);
    EXPECT_EQ(vcomp_.reg(reg(6)), 1920u | (1080u << 16));
    EXPECT_EQ(vcomp_.reg(reg(9)), 16u | (256u << 10) | (128u << 20) | (1u << 31));
    JorvHal_VcompOutputDsplyConfig g = {};
    ASSERT_EQ(JorvHal_vcompGetOutputDisplayConfig(h_, &g), 0);
    EXPECT_EQ(g.selectVideoOntop, JORVHAL_VCOMP_SOURCE_MAIN);
    // Only the size changes in the structure just read back, so the layer choice must make the
    // round trip through bit 31. If get and set disagreed on that bit, this step would swap the
    // layers.
    g.dsplyNumPix = 1280;
    g.dsplyNumlines = 720;
    ASSERT_EQ(JorvHal_vcompSetOutputDisplayConfig(h_, &g), 0);
    EXPECT_NE(vcomp_.reg(reg(9)) & (1u << 31), 0u);
    EXPECT_EQ(vcomp_.reg(reg(6)), 1280u | (720u << 16));
    d.selectVideoOntop = JORVHAL_VCOMP_SOURCE_AUX;
    ASSERT_EQ(JorvHal_vcompSetOutputDisplayConfig(h_, &d), 0);
    ASSERT_EQ(JorvHal_vcompGetOutputDisplayConfig(h_, &g), 0);
    EXPECT_EQ(g.selectVideoOntop, JORVHAL_VCOMP_SOURCE_AUX);
}

TEST_F(VcompTest, WholeConfigurationWritesAuxMainDisplayWithTheFieldIds)
{
    JorvHal_VcompConfig c = {};
    c.mainVideo = input(1920, 1080);
    c.auxVideo = input(720, 480);
    c.dsplyConfig = {1080, 1920, {64, 512, 512}, JORVHAL_VCOMP_SOURCE_AUX};
    c.dsplyTimeout = 0xABCD;
    c.dwnStrmSrcFid = JORVHAL_VCOMP_DWNSTRM_SRC_FID_INVERSE;
    c.dwnStrmEncoderFid = JORVHAL_VCOMP_DWNSTRM_ENC_FID_ALWAYS1;
    c.nfHandling = JORVHAL_VCOMP_NF_USE_AUX_SRC;
    ASSERT_EQ(JorvHal_vcompSetConfig(h_, &c), 0);
    auto w = vcomp_.writes();
    // The order is checked as well as the count: REG3 is the fifth write, REG0 the tenth, and
    // three more follow.
    ASSERT_EQ(w.size(), 13u);
    EXPECT_EQ(w[4].addr, JORVHAL_VCOMP_BASE_ADDRESS + reg(3)) << "aux enable last of the aux words";
    EXPECT_EQ(w[9].addr, JORVHAL_VCOMP_BASE_ADDRESS + reg(0));
    EXPECT_EQ(vcomp_.reg(reg(0)), (1u << 31) | (1080u << 16) | 1920u);
    EXPECT_EQ(vcomp_.reg(reg(1)), (8u << 16) | 1904u | (1u << 30));
    EXPECT_EQ(vcomp_.reg(reg(8)), (20u << 16) | 40u | (1u << 30));
    EXPECT_EQ(vcomp_.reg(reg(12)) >> 30, 3u);
    // The alternate colour {64, 512, 448} is stored like the background, with its third value at
    // bit 10 and its second at bit 20. Bits 30 and 31 are not part of the colour.
    EXPECT_EQ(vcomp_.reg(reg(11)), 64u | (448u << 10) | (512u << 20) | (3u << 30));
    EXPECT_EQ(vcomp_.reg(reg(10)), 0xABCDu);
    JorvHal_VcompConfig g = {};
    ASSERT_EQ(JorvHal_vcompGetConfig(h_, &g), 0);
    EXPECT_EQ(g.mainVideo.numPix, 1920u);
    // 480 lines less the 8 that input() takes off.
    EXPECT_EQ(g.auxVideo.clipWindow.useNumLines, 472u);
    EXPECT_EQ(g.dwnStrmSrcFid, JORVHAL_VCOMP_DWNSTRM_SRC_FID_INVERSE);
    EXPECT_EQ(g.nfHandling, JORVHAL_VCOMP_NF_USE_AUX_SRC);
    EXPECT_EQ(g.dsplyTimeout, 0xABCDu);
    UInt16 pix = 0, lines = 0;
    ASSERT_EQ(JorvHal_vcompGetInputSize(h_, JORVHAL_VCOMP_SOURCE_AUX, &pix, &lines), 0);
    EXPECT_EQ(pix, 720u);
    EXPECT_EQ(lines, 480u);
}

TEST_F(VcompTest, GeometryIsMaskedToItsFields)
{
    JorvHal_VcompInputPathConfig c = input(1920, 1080);
    // Sixteen one bits go into a 12-bit field, so 0xFFF is expected and bits 12 to 15 stay clear.
    // The input is disabled so that a stray bit 31 would show too.
    c.numPix = 0xFFFF;
    c.enabled = 0;
    c.enableFixedData = 0;
    ASSERT_EQ(vcompSetVideoMain(h_, &c, NULL, NULL), 0);
    EXPECT_EQ(vcomp_.reg(reg(0)), (1080u << 16) | 0xFFFu) << "no spill into the enable bits";
}

TEST_F(VcompTest, MainInputThroughTheOverlayLeavesTheRegistersAndEqualsDirectProgramming)
{
    // Presets the two bits above the colour in REG11, so the snapshots also show what each route
    // does to them.
    vcomp_.poke(reg(11), 2u << 30);
    const std::vector<UInt32> start = vcomp_.snapshot();
    JorvHal_VcompInputPathConfig c = input(1280, 720);
    ASSERT_EQ(JorvHal_vcompSetInputConfig(h_, JORVHAL_VCOMP_SOURCE_MAIN, &c, NULL), 0);
    const std::vector<UInt32> direct = vcomp_.snapshot();
    // Back to the starting state, so that the final match cannot come from values the direct route
    // left behind.
    vcomp_.restore(start);
    proctest::Ovly ovly = {};
    ASSERT_EQ(JorvHal_vcompCreateConfigOvly(h_, JORVHAL_VCOMP_SOURCE_MAIN, ovly.w), 0);
    sim::busClearLog();
    ASSERT_EQ(vcompSetVideoMain(h_, &c, NULL, ovly.w), 0);
    EXPECT_TRUE(vcomp_.writes().empty()) << "REG0..REG2, REG7 and REG11 untouched";
    // Words 0 to 3 are the block's header, so word 4 is the first register, REG0. The second block
    // starts at word 8 and its first register is word 12.
    EXPECT_EQ(ovly.w[4], (1u << 31) | (720u << 16) | 1280u);
    EXPECT_EQ(ovly.w[12], (20u << 16) | 40u) << "REG7 opens the second block";
    ASSERT_EQ(JorvHal_vcompSetInputConfig(h_, JORVHAL_VCOMP_SOURCE_MAIN, &c, ovly.w), 0);
    proctest::applyOverlay(ovly.w, JorvHal_vcompGetConfigOvlySize(h_, JORVHAL_VCOMP_SOURCE_MAIN));
    // REG11 has no place in the overlay, so comparing the whole module also checks that the
    // alternate colour ends up the same on both routes.
    EXPECT_EQ(vcomp_.snapshot(), direct);
}

TEST_F(VcompTest, EnableOverlayCarriesTheRememberedSizeAndTheEnable)
{
    // Sets bits 12 to 15 and 28 to 30, which lie outside the two size fields and the enable bit.
    // They must survive both routes.
    vcomp_.poke(reg(3), 0x7000F000u);
    const std::vector<UInt32> start = vcomp_.snapshot();
    JorvHal_vcompSetInputSize(h_, JORVHAL_VCOMP_SOURCE_AUX, 720, 480, NULL);
    ASSERT_EQ(JorvHal_vcompEnableVideoInputPath(h_, JORVHAL_VCOMP_SOURCE_AUX, 1u, NULL), 0);
    const std::vector<UInt32> direct = vcomp_.snapshot();
    EXPECT_EQ(vcomp_.reg(reg(3)), 0xF000F000u | (480u << 16) | 720u);
    vcomp_.restore(start);
    proctest::Ovly ovly = {};
    ASSERT_EQ(JorvHal_vcompCreateEnableConfigOvly(h_, JORVHAL_VCOMP_SOURCE_AUX, ovly.w), 0);
    EXPECT_EQ(ovly.w[0], 0x0E0Cu);
    EXPECT_EQ(ovly.w[1], 1u);
    // The overlay replaces the whole register when applied, so its copy starts from the current
    // value. With a zero there, the bits poked above would be missing from the result.
    ovly.w[4] = vcomp_.reg(reg(3));
    sim::busClearLog();
    JorvHal_vcompSetInputSize(h_, JORVHAL_VCOMP_SOURCE_AUX, 720, 480, ovly.w);
    ASSERT_EQ(JorvHal_vcompEnableVideoInputPath(h_, JORVHAL_VCOMP_SOURCE_AUX, 1u, ovly.w), 0);
    EXPECT_TRUE(vcomp_.writes().empty());
    proctest::applyOverlay(ovly.w, JorvHal_vcompGetEnableConfigOvlySize(h_, JORVHAL_VCOMP_SOURCE_AUX));
    EXPECT_EQ(vcomp_.snapshot(), direct);
    ASSERT_EQ(JorvHal_vcompEnableVideoInputPath(h_, JORVHAL_VCOMP_SOURCE_AUX, 0u, ovly.w), 0);
    EXPECT_EQ(ovly.w[4], 0x7000F000u | (480u << 16) | 720u) << "disable clears bit 31 only";
    EXPECT_EQ(JorvHal_vcompEnableVideoInputPath(h_, 2u, 1u, NULL), TRLX_EBADARGS);
}

/* Nothing de-initialises the module: the subsystem's next initialisation
 * starts every instance closed, whoever had it open. */
TEST_F(VcompTest, InitAgainClosesEveryInstance)
{
    ASSERT_EQ(JorvHal_vcompInit(NULL), 0);
    EXPECT_EQ(JorvHal_vcompClose(h_), TRLX_EFAIL) << "the fixture's open is forgotten";
    // Reopening returns the same pointer, so the handle belongs to the instance and not to one
    // particular open.
    EXPECT_EQ(JorvHal_vcompOpen(0u), h_);
}

} // namespace
