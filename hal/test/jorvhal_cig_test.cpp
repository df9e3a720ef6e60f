/*
 * Image generator module: configuration with its shadow, keying, PIP
 * enable and run-time window through overlays, refusals.
 */
#include "hal/src/jorvhal_cig.h"
#include "hal/test/jorvhal_procTestUtil.h"

namespace {

using proctest::Block;
inline UInt32 reg(UInt32 n) { return JORVHAL_CIG_REG_OFFSET(n); }

JorvHal_CigConfig baseConfig()
{
    JorvHal_CigConfig c = {};
    c.enableCig = 1;
    c.ctrInterlace = 1;
    c.enablePip = 1;
    c.pipWinSz = JORVHAL_CIG_PWS_FULL_SIZE;
    c.width = 1920;
    c.height = 1080;
    c.pipConfig = {1920, 1080, 100, 50, 640, 360};
    c.hdmi = {1, JORVHAL_CIG_TM_MASK_2_LSB, 1, 0x80, 0x11, 0x22, 0x33};
    return c;
}

class CigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proctest::startVpdma();
        ASSERT_EQ(JorvHal_cigInit(NULL), 0);
        h_ = JorvHal_cigOpen(0u);
        ASSERT_NE(h_, nullptr);
        // Ones in REG0 to REG11 tell two ways of writing apart: a read-modify-write leaves ones in
        // the bits it keeps, a value built from the shadow does not. The pokes follow init and
        // open, so nothing those two write can hide the pattern.
        for (UInt32 n = 0; n < 12; n++) {
            cig_.poke(reg(n), 0xFFFFFFFFu);
        }
        sim::busClearLog();
    }
    Block cig_{sim::procModels().cig};
    JorvHal_Handle h_ = nullptr;
};

TEST_F(CigTest, ConfigurationAndKeyingKeepTheOtherBits)
{
    const JorvHal_CigConfig c = baseConfig();
    ASSERT_EQ(JorvHal_cigSetConfig(h_, &c), 0);
    EXPECT_EQ(cig_.reg(reg(0)), 1u | 4u | (1u << 5) | (1u << 6)) << "from the shadow, not the register";
    // Two 11-bit fields sit at bits 26:16 and 10:0. The mask 0xF800F800 is what remains of the
    // poked ones, so 1920 (0x780) and 1080 (0x438) give 0xFF80FC38.
    EXPECT_EQ(cig_.reg(reg(1)), 0xF800F800u | (1920u << 16) | 1080u);
    EXPECT_EQ(cig_.reg(reg(7)), 0xF800F800u | (100u << 16) | 50u);
    // The low 12 bits are replaced as a whole: 1 + 4 + 8 + 0x800 = 0x80D, with the two-bit mask
    // value 2 at bits 2:1 and the alpha value from bit 4 up.
    EXPECT_EQ(cig_.reg(reg(2)), 0xFFFFF000u | 1u | (2u << 1) | (1u << 3) | (0x80u << 4));
    EXPECT_EQ(cig_.reg(reg(3)), 0xFF000000u | 0x112233u);
    EXPECT_EQ(cig_.reg(reg(4)), 0xFFFFF000u) << "HDCOMP keying all off";
    JorvHal_CigConfig g = {};
    ASSERT_EQ(JorvHal_cigGetConfig(h_, &g), 0);
    EXPECT_EQ(g.pipWinSz, JORVHAL_CIG_PWS_FULL_SIZE);
    EXPECT_EQ(g.pipConfig.pipWidth, 640u);
    EXPECT_EQ(g.hdmi.mask, JORVHAL_CIG_TM_MASK_2_LSB);
    EXPECT_EQ(g.hdmi.alphaValue, 0x80u);
    EXPECT_EQ(g.hdmi.gTransColor, 0x22u);
    EXPECT_EQ(JorvHal_cigOpen(0u), nullptr);
}

TEST_F(CigTest, GeometryBeyondTheLimitsIsRefusedBeforeAnyWrite)
{
    struct Case {
        const char *name;
        void (*change)(JorvHal_CigConfig &);
    };
    const Case cases[] = {
        {"width 1921", [](JorvHal_CigConfig &c) { c.width = 1921; }},
        {"height 2048", [](JorvHal_CigConfig &c) { c.height = 2048; }},
        {"display width 1921", [](JorvHal_CigConfig &c) { c.pipConfig.dispWidth = 1921; }},
        {"PIP height 2048", [](JorvHal_CigConfig &c) { c.pipConfig.pipHeight = 2048; }},
        {"window past the display", [](JorvHal_CigConfig &c) { c.pipConfig.xPos = 1300; }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        JorvHal_CigConfig c = baseConfig();
        k.change(c);
        // The window case fails on the sum: 1300 + 640 = 1940 is past 1920 although both numbers
        // fit their fields. The log is not cleared between cases, so a write by an earlier case
        // would show up here too.
        EXPECT_EQ(JorvHal_cigSetConfig(h_, &c), TRLX_EINVALID_PARAMS);
        EXPECT_TRUE(cig_.writes().empty());
    }
    JorvHal_CigConfig c = baseConfig();
    // 1280 + 640 is exactly 1920, so the end of the window may equal the display width.
    c.pipConfig.xPos = 1280;
    EXPECT_EQ(JorvHal_cigSetConfig(h_, &c), 0) << "window ending at the display edge";
}

TEST_F(CigTest, PipEnableThroughTheOverlayClearsTheFullSizeBit)
{
    const JorvHal_CigConfig c = baseConfig();
    ASSERT_EQ(JorvHal_cigSetConfig(h_, &c), 0);
    const std::vector<UInt32> start = cig_.snapshot();
    // A NULL overlay makes the call program the register itself. The snapshot taken after it is
    // the reference for the overlay path.
    JorvHal_cigSetPipEnable(h_, 1u, NULL);
    const std::vector<UInt32> direct = cig_.snapshot();
    EXPECT_EQ(cig_.reg(reg(0)), 1u | 4u | (1u << 5));
    // Putting the old registers back means that an equal snapshot at the end can come only from
    // applying the overlay.
    cig_.restore(start);
    proctest::Ovly ovly = {};
    ASSERT_EQ(JorvHal_cigCreateConfigOvly(h_, JORVHAL_COT_PIP_ENABLE_CONFIG, ovly.w), 0);
    EXPECT_EQ(ovly.w[0], 0x5100u);
    sim::busClearLog();
    JorvHal_cigUpdatePipEnable(h_, ovly.w);
    EXPECT_TRUE(cig_.writes().empty());
    // The register value starts at word 4, behind four header words. 0x65 from the configuration
    // becomes 0x25 because bit 6, the full-size bit, is dropped.
    EXPECT_EQ(ovly.w[4], 1u | 4u | (1u << 5));
    proctest::applyOverlay(ovly.w, JorvHal_cigGetConfigOvlySize(h_, JORVHAL_COT_PIP_ENABLE_CONFIG));
    EXPECT_EQ(cig_.snapshot(), direct);
    JorvHal_cigSetPipEnable(h_, 0u, ovly.w);
    // Switching PIP off clears bit 5, and bit 6 does not come back: 0x25 becomes 5.
    EXPECT_EQ(ovly.w[4], 1u | 4u);
}

TEST_F(CigTest, RunTimeWindowGoesIntoItsOverlayOnlyAndStaysInsideTheDisplay)
{
    const JorvHal_CigConfig c = baseConfig();
    ASSERT_EQ(JorvHal_cigSetConfig(h_, &c), 0);
    proctest::Ovly ovly = {};
    ASSERT_EQ(JorvHal_cigCreateConfigOvly(h_, JORVHAL_COT_RT_CONFIG, ovly.w), 0);
    EXPECT_EQ(JorvHal_cigGetConfigOvlySize(h_, JORVHAL_COT_RT_CONFIG), 32u);
    // 0x511C lies 0x1C, or seven 32-bit registers, above the 0x5100 of the PIP enable overlay, so
    // this one begins at REG7. Its count of 2 covers REG7 and REG8.
    EXPECT_EQ(ovly.w[0], 0x511Cu);
    EXPECT_EQ(ovly.w[1], 2u);
    sim::busClearLog();
    // 2048 needs a twelfth bit, and 1900 + 100 = 2000 passes the display edge. The call passes no
    // display size, so the 1920 has to come from the earlier JorvHal_cigSetConfig.
    const JorvHal_CigRtConfig bad[] = {{2048, 0, 16, 16}, {0, 0, 2048, 16}, {1900, 0, 100, 16}};
    for (const JorvHal_CigRtConfig &r : bad) {
        const proctest::Ovly before = ovly;
        EXPECT_EQ(JorvHal_cigSetRtConfig(h_, &r, ovly.w), TRLX_EINVALID_PARAMS);
        EXPECT_EQ(0, memcmp(before.w, ovly.w, sizeof ovly.w));
    }
    const JorvHal_CigRtConfig rt = {200, 100, 320, 180};
    ASSERT_EQ(JorvHal_cigSetRtConfig(h_, &rt, ovly.w), 0);
    EXPECT_TRUE(cig_.writes().empty());
    proctest::applyOverlay(ovly.w, JorvHal_cigGetConfigOvlySize(h_, JORVHAL_COT_RT_CONFIG));
    EXPECT_EQ(cig_.reg(reg(7)), 0xF800F800u | (200u << 16) | 100u);
    EXPECT_EQ(cig_.reg(reg(8)), 0xF800F800u | (320u << 16) | 180u);
}

/* Nothing de-initialises the module: the subsystem's next initialisation
 * starts every instance closed, whoever had it open. */
TEST_F(CigTest, InitAgainClosesEveryInstance)
{
    ASSERT_EQ(JorvHal_cigInit(NULL), 0);
    EXPECT_EQ(JorvHal_cigClose(h_), TRLX_EFAIL) << "the fixture's open is forgotten";
    EXPECT_EQ(JorvHal_cigOpen(0u), h_);
}

} // namespace
