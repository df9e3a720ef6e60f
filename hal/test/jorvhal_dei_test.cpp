/*
 * Deinterlacer module: initial registers, frame size and window checks,
 * expert thresholds, and the configuration overlay applied by a list.
 */
#include "hal/src/jorvhal_dei.h"
#include "hal/test/jorvhal_procTestUtil.h"

namespace {

using proctest::Block;
inline UInt32 reg(UInt32 n) { return JORVHAL_DEI_REG_OFFSET(n); }

// An interlaced SD source: 240 is the height of one field. The film mode window spans it fully,
// and since its maxima are inclusive they are 719 and 239.
JorvHal_DeiConfig baseConfig()
{
    JorvHal_DeiConfig c = {};
    c.width = 720;
    c.height = 240;
    c.scanFormat = JORV_SF_INTERLACED;
    c.edi.inpMode = 3;
    c.edi.tempInpEnable = 1;
    c.edi.tempInpChromaEnable = 1;
    c.fmd.windowMaxx = 719;
    c.fmd.windowMaxy = 239;
    return c;
}

class DeiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proctest::startVpdma();
        ASSERT_EQ(JorvHal_deiInit(NULL), 0);
        h_ = JorvHal_deiOpen(0u);
        ASSERT_NE(h_, nullptr);
        sim::busClearLog();
    }
    Block dei_{sim::procModels().dei};
    JorvHal_Handle h_ = nullptr;
};

TEST_F(DeiTest, InitWritesTheExpertDefaultsAndOpensOnce)
{
    // Pairs of register number and value. The fields read back by JorvHal_deiGetAdvConfig below
    // are cut from these words: REG3 0x0118100F gives scale factor 1, lower threshold 0x18 = 24
    // and chroma threshold 0x10 = 16.
    const UInt32 golden[][2] = {{2, 0x020C0804u}, {3, 0x0118100Fu}, {4, 0x08040200u}, {5, 0x1010100Cu},
                                {6, 0x10101010u}, {7, 0x10101010u}, {10, 0x080A0000u}, {11, 0x00002004u}};
    for (const auto &g : golden) {
        EXPECT_EQ(dei_.reg(reg(g[0])), g[1]) << "DEI_REG" << g[0];
    }
    /* REG0, REG1, REG3, REG8..REG10: three blocks. */
    EXPECT_EQ(JorvHal_deiGetConfigOvlySize(h_), 96u);
    EXPECT_EQ(JorvHal_deiOpen(0u), nullptr) << "a second open fails";
    EXPECT_EQ(JorvHal_deiClose(h_), 0);
    EXPECT_EQ(JorvHal_deiClose(h_), TRLX_EFAIL);
    EXPECT_EQ(JorvHal_deiOpen(0u), h_);

    Jorv_DeiRdWrAdvCfg adv = {};
    ASSERT_EQ(JorvHal_deiGetAdvConfig(h_, &adv), 0);
    EXPECT_EQ(adv.mdtCfg.sfScThr[0], 4u);
    EXPECT_EQ(adv.mdtCfg.sfScThr[2], 12u);
    EXPECT_EQ(adv.mdtCfg.mvCorThr, 2u);
    EXPECT_EQ(adv.ediCfg.corScaleFactor, 1u);
    EXPECT_EQ(adv.ediCfg.detCorLowerThr, 24u);
    EXPECT_EQ(adv.ediCfg.chroma3DCorThr, 16u);
    // Four entries per register from REG4 to REG7, lowest byte first: 0x08040200 holds 0, 2, 4, 8
    // and 0x1010100C holds 12, 16, 16, 16.
    const UInt32 lut[16] = {0, 2, 4, 8, 12, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
    for (UInt32 i = 0; i < 16; i++) {
        EXPECT_EQ(adv.ediCfg.lut[i], lut[i]) << i;
    }
    EXPECT_EQ(adv.fmdCfg.cafLineThr, 8u);
    EXPECT_EQ(adv.fmdCfg.cafFieldThr, 10u);
    EXPECT_EQ(adv.fmdCfg.cafThr, 8196u);
}

TEST_F(DeiTest, InterlacedInputDoublesTheFieldHeightUnlessBypassed)
{
    dei_.poke(reg(0), 0x9800F800u);   /* kept bits 11-15, 27-28; bit 31 dropped */
    JorvHal_DeiConfig c = baseConfig();
    ASSERT_EQ(JorvHal_deiSetConfig(h_, &c, NULL), 0);
    // The register takes the frame height, so a 240-line field is entered as 480. Bit 31 of the
    // poked value is cleared while bits 27 and 28 stay.
    EXPECT_EQ(dei_.reg(reg(0)), 0x1800F800u | 720u | (480u << 16));
    c.bypass = 1;
    ASSERT_EQ(JorvHal_deiSetConfig(h_, &c, NULL), 0);
    // In bypass nothing is interpolated, so the height stays 240, and bit 29 is set.
    EXPECT_EQ(dei_.reg(reg(0)), 0x1800F800u | 720u | (240u << 16) | (1u << 29));
    c.bypass = 0;
    c.fieldFlush = 1;
    c.scanFormat = JORV_SF_PROGRESSIVE;
    c.height = 480;
    c.fmd.windowMaxy = 479;
    ASSERT_EQ(JorvHal_deiSetConfig(h_, &c, NULL), 0);
    // Progressive input sets bit 29 as well, although bypass is back at 0, and its 480 lines are
    // not doubled. Bit 30 comes from fieldFlush.
    EXPECT_EQ(dei_.reg(reg(0)), 0x1800F800u | 720u | (480u << 16) | (1u << 29) | (1u << 30));
}

TEST_F(DeiTest, RefusedConfigurationsWriteNothing)
{
    struct Case {
        const char *name;
        void (*change)(JorvHal_DeiConfig &);
        Int32 ret;
    };
    const Case cases[] = {
        {"window of the frame size", [](JorvHal_DeiConfig &) {}, 0},
        {"window one pixel wider", [](JorvHal_DeiConfig &c) { c.fmd.windowMaxx = 720; }, TRLX_EINVALID_PARAMS},
        {"window one line higher", [](JorvHal_DeiConfig &c) { c.fmd.windowMaxy = 240; }, TRLX_EINVALID_PARAMS},
        {"window ends before it starts", [](JorvHal_DeiConfig &c) { c.fmd.windowMinx = 10; c.fmd.windowMaxx = 5; },
         TRLX_EINVALID_PARAMS},
        {"window coordinate 2048", [](JorvHal_DeiConfig &c) { c.fmd.windowMinx = 2048; }, TRLX_EINVALID_PARAMS},
        {"width 2048", [](JorvHal_DeiConfig &c) { c.width = 2048; }, TRLX_EINVALID_PARAMS},
        {"field height 1023 doubled fits", [](JorvHal_DeiConfig &c) { c.height = 1023; }, 0},
        {"field height 1024 doubled overflows 11 bits", [](JorvHal_DeiConfig &c) { c.height = 1024; },
         TRLX_EINVALID_PARAMS},
        {"bypassed field height 1024", [](JorvHal_DeiConfig &c) { c.height = 1024; c.bypass = 1; }, 0},
        {"chroma without temporal interpolation",
         [](JorvHal_DeiConfig &c) { c.edi.tempInpEnable = 0; c.edi.tempInpChromaEnable = 1; }, TRLX_EINVALID_PARAMS},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        sim::busClearLog();
        JorvHal_DeiConfig c = baseConfig();
        k.change(c);
        EXPECT_EQ(JorvHal_deiSetConfig(h_, &c, NULL), k.ret);
        // Checked in both directions: a refused case must leave the log empty and an accepted one
        // must have written something.
        EXPECT_EQ(dei_.writes().empty(), k.ret != 0);
        if (0 != k.ret) {
            EXPECT_TRUE(proctest::printed("EBADARGS: ")) << sim::systemPrintText();
        }
        // Clearing the text keeps one case's message from satisfying the check of the next.
        sim::clearSystemPrint();
    }
    // The chroma rule also holds when the interpolation settings are changed alone, without a full
    // configuration.
    JorvHal_DeiEdiConfig e = {1, 0, 1};
    sim::busClearLog();
    EXPECT_EQ(JorvHal_deiSetEdiConfig(h_, &e, NULL), TRLX_EINVALID_PARAMS);
    EXPECT_TRUE(dei_.writes().empty());
}

TEST_F(DeiTest, FilmModeAndMotionBitsKeepTheOtherBits)
{
    // REG1 is poked with its two low bits clear, so the one that gets set stands out. REG8 and
    // REG10 are given ones in bits the call has to keep.
    dei_.poke(reg(1), 0xFFFFFFFCu);
    dei_.poke(reg(8), 0xFFFFFFFFu);
    dei_.poke(reg(10), 0x080A00F0u);
    JorvHal_DeiConfig c = baseConfig();
    c.mdt.tempMaxBypass = 1;
    c.fmd.window = 1;
    c.fmd.filmMode = 1;
    c.fmd.bed = 1;
    c.fmd.windowMinx = 16;
    c.fmd.windowMaxx = 700;
    ASSERT_EQ(JorvHal_deiSetConfig(h_, &c, NULL), 0);
    EXPECT_EQ(dei_.reg(reg(1)), 0xFFFFFFFDu);
    // The poked ones survive in bits 11 to 15 and 27 to 30. The minimum goes to the low half, the
    // maximum to the high half, and bit 31 is the window enable.
    EXPECT_EQ(dei_.reg(reg(8)), 0x7800F800u | 16u | (700u << 16) | (1u << 31));
    EXPECT_EQ(dei_.reg(reg(9)), (239u << 16));
    // The film mode switches share REG10 with the two comb artefact thresholds in its upper half,
    // so a plain write would wipe 0x080A0000.
    EXPECT_EQ(dei_.reg(reg(10)), 0x080A00F0u | 1u | 8u);
    EXPECT_EQ(dei_.reg(reg(3)), 0x0118100Fu) << "EDI bits as configured";
}

TEST_F(DeiTest, AdvancedConfigMasksToTheFieldsAndReadsTheStatus)
{
    Jorv_DeiRdWrAdvCfg adv = {};
    // Several values are wider than their fields on purpose, to show that they are cut and do not
    // spill into a neighbour: 0x1FF becomes 0xFF, 0x13 becomes 3, and 0x20 + i in the table
    // becomes i.
    adv.mdtCfg.sfScThr[0] = 0x1FF;
    adv.mdtCfg.sfScThr[1] = 1;
    adv.mdtCfg.sfScThr[2] = 2;
    adv.mdtCfg.mvCorThr = 0x13;
    adv.mdtCfg.mvstmMaxCorThr = 5;
    adv.ediCfg.chroma3DCorThr = 9;
    adv.ediCfg.detCorLowerThr = 10;
    adv.ediCfg.corScaleFactor = 11;
    for (UInt32 i = 0; i < 16; i++) {
        adv.ediCfg.lut[i] = i + 0x20;
    }
    adv.fmdCfg.cafFieldThr = 0x41;
    adv.fmdCfg.cafLineThr = 3;
    adv.fmdCfg.cafThr = 0x123456;
    dei_.poke(reg(4), 0xE0E0E0E0u);
    ASSERT_EQ(JorvHal_deiSetAdvConfig(h_, &adv), 0);
    EXPECT_EQ(dei_.reg(reg(2)), 0xFFu | (1u << 8) | (2u << 16) | (3u << 24) | (5u << 28));
    // The low byte holds the interpolation mode and enables, which JorvHal_deiSetEdiConfig owns,
    // so the thresholds above it must be changed without touching 0x0F.
    EXPECT_EQ(dei_.reg(reg(3)), 0x0Fu | (9u << 8) | (10u << 16) | (11u << 24));
    EXPECT_EQ(dei_.reg(reg(4)), 0xE0E0E0E0u | 0x03020100u) << "bits 5-7 of each byte kept";
    EXPECT_EQ(dei_.reg(reg(10)), 0x00000000u | (1u << 16) | (3u << 24));
    EXPECT_EQ(dei_.reg(reg(11)), 0x23456u);
    // REG12 to REG14 hold status. Ones above the fields check the masks on reading: 28 bits for
    // the field difference, and 20 for the frame difference, so 0x00ABCDEF reads as 0xBCDEF.
    dei_.poke(reg(12), (1u << 24) | 0x1FFFFFu);
    dei_.poke(reg(13), 0xFFFFFFFFu);
    dei_.poke(reg(14), 0x00ABCDEFu);
    Jorv_DeiRdWrAdvCfg back = {};
    ASSERT_EQ(JorvHal_deiGetAdvConfig(h_, &back), 0);
    EXPECT_EQ(back.fmdCfg.reset, 1u);
    EXPECT_EQ(back.fmdCfg.caf, 0x1FFFFFu);
    EXPECT_EQ(back.fmdCfg.fldDiff, 0x0FFFFFFFu);
    EXPECT_EQ(back.fmdCfg.frameDiff, 0xBCDEFu);
    EXPECT_EQ(back.ediCfg.lut[15], 15u);
}

TEST_F(DeiTest, OverlayAppliedByTheListEqualsDirectProgramming)
{
    // These bits lie outside what the configuration sets. An overlay carries whole register words,
    // so it has to bring them along or the final comparison fails.
    dei_.poke(reg(0), 0x18000000u);
    dei_.poke(reg(10), 0x080A0000u);
    const std::vector<UInt32> start = dei_.snapshot();
    JorvHal_DeiConfig c = baseConfig();
    c.mdt.spatMaxBypass = 1;
    c.fmd.window = 1;
    c.fmd.lock = 1;
    c.fmd.jamDir = 1;
    c.fmd.windowMiny = 4;
    ASSERT_EQ(JorvHal_deiSetConfig(h_, &c, NULL), 0);
    const std::vector<UInt32> direct = dei_.snapshot();
    dei_.restore(start);
    proctest::Ovly ovly = {};
    ASSERT_EQ(JorvHal_deiCreateConfigOvly(h_, ovly.w), 0);
    // The first of the three blocks starts at REG0 and has two registers. REG2 is not part of the
    // configuration and ends the run, so REG3 needs its own header.
    EXPECT_EQ(ovly.w[0], 0x600u);
    EXPECT_EQ(ovly.w[1], 2u);
    sim::busClearLog();
    ASSERT_EQ(JorvHal_deiSetConfig(h_, &c, ovly.w), 0);
    EXPECT_TRUE(dei_.writes().empty());
    proctest::applyOverlay(ovly.w, JorvHal_deiGetConfigOvlySize(h_));
    EXPECT_EQ(dei_.snapshot(), direct);
}

} // namespace
