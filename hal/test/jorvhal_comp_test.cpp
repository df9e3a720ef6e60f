/*
 * Blender module: shadows, ordering, input and output enables, background
 * colour and the per-blender overlay applied by a list.
 */
#include "hal/src/jorvhal_comp.h"
#include "hal/test/jorvhal_procTestUtil.h"

namespace {

using proctest::Block;

// One open blender module serves the whole fixture; the blender is chosen by an index in the
// calls, not by the handle. The log is cleared last so that the writes of init do not count in a
// test.
class CompTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proctest::startVpdma();
        ASSERT_EQ(JorvHal_compInit(NULL), 0);
        h_ = JorvHal_compOpen(0u);
        ASSERT_NE(h_, nullptr);
        sim::busClearLog();
    }
    UInt32 settings(UInt32 b) const { return comp_.reg(JORVHAL_COMP_SETTINGS_OFFSET(b)); }
    Block comp_{sim::procModels().comp};
    JorvHal_Handle h_ = nullptr;
};

TEST_F(CompTest, InitBackgroundAndOpenRules)
{
    // The default background is 0x40 in three 10-bit fields: 0x40 + (0x40 << 10) + (0x40 << 20) =
    // 0x04010040.
    EXPECT_EQ(comp_.reg(JORVHAL_COMP_BACK_COLOR_OFFSET), 0x04010040u);
    EXPECT_EQ(JorvHal_compOpen(0u), nullptr);
    EXPECT_EQ(JorvHal_compClose(h_), 0);
    EXPECT_EQ(JorvHal_compClose(h_), TRLX_EFAIL);
    // 0x7FF is one bit too wide for its field and comes out as 0x3FF; without the mask it would
    // spill into the component at bit 20.
    const Jorv_DcRgbColor c = {0x3FF, 0x7FF, 1};
    EXPECT_EQ(JorvHal_compSetBackGroundColor(h_, &c), 0);
    EXPECT_EQ(comp_.reg(JORVHAL_COMP_BACK_COLOR_OFFSET), 0x3FFu | (0x3FFu << 10) | (1u << 20));
}

TEST_F(CompTest, GlobalReorderWritesAllFourOrders)
{
    for (UInt32 b = 0; b < JORVHAL_COMP_NUM_MAX; b++) {
        SCOPED_TRACE(b);
        JorvHal_CompConfig c = {};
        c.gReorderMode = JORVHAL_COMP_GLOBAL_REORDER_ON;
        c.displayOrder[0] = 0;
        c.displayOrder[1] = 1;
        c.displayOrder[2] = 2;
        c.displayOrder[3] = 3;
        ASSERT_EQ(JorvHal_compSetConfig(h_, b, &c), 0);
        // Two bits per order, the first order lowest: 0 + (1 << 2) + (2 << 4) + (3 << 6) = 0xE4,
        // placed at bits 15:8. Bit 7 is the global reorder flag.
        EXPECT_EQ(settings(b) & 0xFF80u, 0x80u | (0xE4u << 8));
        c.gReorderMode = JORVHAL_COMP_GLOBAL_REORDER_OFF;
        // Orders 1 to 3 still hold 1, 2 and 3 in the structure. With global reorder off they must
        // not reach the register, and so displayOrder[1] reads back as 0 below.
        c.displayOrder[0] = 2;
        c.fbPath = 1;
        ASSERT_EQ(JorvHal_compSetConfig(h_, b, &c), 0);
        EXPECT_EQ(settings(b) & 0x1FF80u, (2u << 8) | (1u << 16)) << "only displayOrder[0], bits 15:10 zero";
        JorvHal_CompConfig g = {};
        ASSERT_EQ(JorvHal_compGetConfig(h_, b, &g), 0);
        EXPECT_EQ(g.gReorderMode, 0u);
        EXPECT_EQ(g.displayOrder[0], 2u);
        EXPECT_EQ(g.displayOrder[1], 0u);
        EXPECT_EQ(g.fbPath, 1u);
    }
}

TEST_F(CompTest, SetConfigOfABlenderThatDoesNotExistIsRefusedAndWritesNothing)
{
    JorvHal_CompConfig c = {};
    c.grpx0InEnable = 1;
    sim::busClearLog();
    EXPECT_EQ(JorvHal_compSetConfig(h_, JORVHAL_COMP_NUM_MAX, &c), TRLX_EINVALID_PARAMS);
    // The whole bus is checked and not just the blender block, since an offset computed from a bad
    // index could land in another module.
    EXPECT_TRUE(sim::busWriteLog().empty());
}

TEST_F(CompTest, SetConfigAddsEnablesAndInputEnableRemovesThem)
{
    JorvHal_CompConfig c = {};
    c.videoInConfig.hdmiConfig = {JORVHAL_COMP_HDMI_BLEND_BASE_HD_PIP, 1, 1};
    c.grpx0InEnable = 1;
    ASSERT_EQ(JorvHal_compSetConfig(h_, JORVHAL_COMP_SELECT_HDMI, &c), 0);
    // Bits 2 and 3 are the two HDMI video inputs, bit 5 is graphics 0 and bit 6 the blend base,
    // together 0x6C.
    EXPECT_EQ(settings(0), (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6));
    // An all-zero configuration takes bit 6 away, because the blend base follows each
    // configuration, but leaves the enables: 0x6C becomes 0x2C. A caller who wants an input off
    // has to use JorvHal_compEnableInput.
    c = {};
    ASSERT_EQ(JorvHal_compSetConfig(h_, JORVHAL_COMP_SELECT_HDMI, &c), 0);
    EXPECT_EQ(settings(0), (1u << 2) | (1u << 3) | (1u << 5)) << "enables stay until switched off";
    ASSERT_EQ(JorvHal_compEnableInput(h_, JORVHAL_COMP_SELECT_HDMI, 1u, 0u, NULL), 0);
    EXPECT_EQ(settings(0), (1u << 2) | (1u << 5));
    JorvHal_CompConfig g = {};
    ASSERT_EQ(JorvHal_compGetConfig(h_, JORVHAL_COMP_SELECT_HDMI, &g), 0);
    EXPECT_EQ(g.videoInConfig.hdmiConfig.enableHdPip, 0u);
    EXPECT_EQ(g.videoInConfig.hdmiConfig.enableHdVid, 1u);
    EXPECT_EQ(g.grpx0InEnable, 1u);
}

TEST_F(CompTest, InputPositionsMapToTheirBits)
{
    // The position-to-bit map differs per blender: position 0 is bit 4 on HDCOMP and bit 5 on the
    // other three. A single shift formula for all blenders would therefore switch the wrong input.
    const struct {
        UInt32 blender, pos, bit;
    } cases[] = {
        {JORVHAL_COMP_SELECT_HDMI, 0, 5}, {JORVHAL_COMP_SELECT_HDMI, 1, 3}, {JORVHAL_COMP_SELECT_HDMI, 2, 2},
        {JORVHAL_COMP_SELECT_HDMI, 4, 0}, {JORVHAL_COMP_SELECT_HDCOMP, 0, 4}, {JORVHAL_COMP_SELECT_HDCOMP, 1, 3},
        {JORVHAL_COMP_SELECT_DVO2, 0, 5}, {JORVHAL_COMP_SELECT_SD, 0, 5}, {JORVHAL_COMP_SELECT_SD, 1, 2},
        {JORVHAL_COMP_SELECT_SD, 3, 0},
    };
    for (const auto &k : cases) {
        // The trace number is the blender times ten plus the position, so 21 means blender 2,
        // position 1.
        SCOPED_TRACE(k.blender * 10 + k.pos);
        comp_.poke(JORVHAL_COMP_SETTINGS_OFFSET(k.blender), 0u);
        ASSERT_EQ(JorvHal_compEnableInput(h_, k.blender, k.pos, 1u, NULL), 0);
        EXPECT_EQ(settings(k.blender), 1u << k.bit);
        // Switching the input off again also leaves the blender's enables at zero for the next
        // case that uses it.
        ASSERT_EQ(JorvHal_compEnableInput(h_, k.blender, k.pos, 0u, NULL), 0);
        EXPECT_EQ(settings(k.blender), 0u);
    }
    sim::busClearLog();
    // Both arguments are range checked, each with the first value past its end, and the empty log
    // shows that the check comes before the write.
    EXPECT_EQ(JorvHal_compEnableInput(h_, 4u, 0u, 1u, NULL), TRLX_EFAIL);
    EXPECT_EQ(JorvHal_compEnableInput(h_, JORVHAL_COMP_SELECT_SD, 4u, 1u, NULL), TRLX_EFAIL) << "SD has four inputs";
    EXPECT_EQ(JorvHal_compEnableInput(h_, JORVHAL_COMP_SELECT_HDMI, 5u, 1u, NULL), TRLX_EFAIL);
    EXPECT_TRUE(comp_.writes().empty());
}

TEST_F(CompTest, OutputEnablesGoThroughTheStatusShadow)
{
    // The poked ones must not survive: the status word is built from the shadow, so bits the
    // driver did not set are written as zero.
    comp_.poke(JORVHAL_COMP_STATUS_OFFSET, 0xFFFFFFFFu);
    ASSERT_EQ(JorvHal_compEnableOutput(h_, JORVHAL_COMP_SELECT_HDMI, JORVHAL_COMP_MODE_INTERLACED), 0);
    ASSERT_EQ(JorvHal_compEnableOutput(h_, JORVHAL_COMP_SELECT_DVO2, JORVHAL_COMP_MODE_PROGRESSIVE), 0);
    ASSERT_EQ(JorvHal_compEnableOutput(h_, JORVHAL_COMP_SELECT_SD, JORVHAL_COMP_MODE_INTERLACED), 0);
    // An interlaced output puts 3 in its blender's byte and a progressive one puts 1. DVO2 owns
    // byte 2, which is why disabling it below removes just 0x00010000.
    EXPECT_EQ(comp_.reg(0), 0x03010003u) << "written from the shadow";
    ASSERT_EQ(JorvHal_compDisableOutput(h_, JORVHAL_COMP_SELECT_DVO2), 0);
    EXPECT_EQ(comp_.reg(0), 0x03000003u);
    EXPECT_EQ(JorvHal_compGetStatus(h_), 0x03000003u);
    sim::busClearLog();
    // Blender 7 is not an error here, unlike in JorvHal_compEnableInput: the call returns 0 and
    // still makes one write.
    ASSERT_EQ(JorvHal_compDisableOutput(h_, 7u), 0);
    auto w = comp_.writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].value, 0x03000003u) << "an unknown blender writes the shadow back unchanged";
}

TEST_F(CompTest, InputEnableOverlayAppliedByTheListEqualsDirectProgramming)
{
    JorvHal_CompConfig c = {};
    c.videoInConfig.hdCompConfig = {0, 1, 0};
    c.grpx1InEnable = 1;
    ASSERT_EQ(JorvHal_compSetConfig(h_, JORVHAL_COMP_SELECT_HDCOMP, &c), 0);
    const std::vector<UInt32> start = comp_.snapshot();
    ASSERT_EQ(JorvHal_compEnableInput(h_, JORVHAL_COMP_SELECT_HDCOMP, 1u, 1u, NULL), 0);
    const std::vector<UInt32> direct = comp_.snapshot();
    comp_.restore(start);
    // Restoring the registers does not undo what the driver remembers, so the input is switched
    // off through the driver first and the registers are then put back once more. Otherwise the
    // new overlay could already hold the enable and the test would prove nothing.
    ASSERT_EQ(JorvHal_compEnableInput(h_, JORVHAL_COMP_SELECT_HDCOMP, 1u, 0u, NULL), 0);
    comp_.restore(start);
    proctest::Ovly ovly = {};
    ASSERT_EQ(JorvHal_compCreateConfigOvly(h_, JORVHAL_COMP_SELECT_HDCOMP, ovly.w), 0);
    EXPECT_EQ(ovly.w[0], 0x5208u);
    // 16 header bytes plus one register, padded to the next 16 bytes, make 32.
    EXPECT_EQ(JorvHal_compGetConfigOvlySize(h_, JORVHAL_COMP_SELECT_HDCOMP), 32u);
    sim::busClearLog();
    ASSERT_EQ(JorvHal_compEnableInput(h_, JORVHAL_COMP_SELECT_HDCOMP, 1u, 1u, ovly.w), 0);
    EXPECT_TRUE(comp_.writes().empty());
    proctest::applyOverlay(ovly.w, JorvHal_compGetConfigOvlySize(h_, JORVHAL_COMP_SELECT_HDCOMP));
    EXPECT_EQ(comp_.snapshot(), direct);
}

/* Nothing de-initialises the module: the subsystem's next initialisation
 * starts every instance closed, whoever had it open. */
TEST_F(CompTest, InitAgainClosesEveryInstance)
{
    // The second init comes while the fixture still holds the module open. The close then fails as
    // on a closed module, and the next open hands out the same handle.
    ASSERT_EQ(JorvHal_compInit(NULL), 0);
    EXPECT_EQ(JorvHal_compClose(h_), TRLX_EFAIL) << "the fixture's open is forgotten";
    EXPECT_EQ(JorvHal_compOpen(0u), h_);
}

} // namespace
