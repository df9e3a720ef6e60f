/*
 * Noise filter module: sizes, strengths, saved frame noise, reset, and the
 * fixed two-block overlay applied by a list.
 */
#include "hal/src/jorvhal_nf.h"
#include "hal/test/jorvhal_procTestUtil.h"

namespace {

using proctest::Block;
// Programs the noise filter directly and through its overlay and checks that both leave the same
// registers. The fixture opens instance 0 after initialising the module and clears the write log,
// so each test counts only its own writes. Register contents are read by byte offset through the
// model view, while this helper turns a register number into the bus address found in the log. The
// overlay test goes further and has a VPDMA list load the overlay, then compares register
// snapshots.
inline UInt32 reg(UInt32 n) { return JORVHAL_NF_BASE_ADDRESS + JORVHAL_NF_REG_OFFSET(n); }

class NfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proctest::startVpdma();
        ASSERT_EQ(JorvHal_nfInit(NULL), 0);
        h_ = JorvHal_nfOpen(0u);
        ASSERT_NE(h_, nullptr);
        sim::busClearLog();
    }
    // Starts from the defaults and sets distinct values, so that a swapped field shows up in the
    // packed registers.
    JorvHal_NfConfig config()
    {
        JorvHal_NfConfig c;
        JorvHal_nfGetDefaultConfig(&c);
        c.enable = 1;
        c.refFrameConfig = JORV_NSF_REF_FRAME_DISABLED;
        c.videoSrcIndex = 17;
        c.updateFrameNoise = 1;
        c.width = 720;
        c.height = 480;
        // One bit too wide on purpose: cut to 13 bits, 0x2ABC becomes 0x0ABC.
        c.frameNoise[0] = 0x2ABC;
        c.frameNoise[1] = 0x0123;
        c.frameNoise[2] = 0x0456;
        return c;
    }
    Block nf_{sim::procModels().nf};
    JorvHal_Handle h_ = nullptr;
};

TEST_F(NfTest, SetConfigWritesEveryRegisterWithTheEnableLast)
{
    const JorvHal_NfConfig c = config();
    ASSERT_EQ(JorvHal_nfSetConfig(h_, &c, NULL), 0);
    auto w = nf_.writes();
    ASSERT_EQ(w.size(), 10u);
    // The enable must go out after the sizes and strengths, or the filter would start on a
    // half-written setup.
    EXPECT_EQ(w.back().addr, reg(0));
    EXPECT_EQ(nf_.reg(0x00), 1u | (2u << 1) | (17u << 4) | (1u << 12));
    EXPECT_EQ(nf_.reg(0x04), 720u | (480u << 16));
    EXPECT_EQ(nf_.reg(0x08), 8u | (8u << 8));
    EXPECT_EQ(nf_.reg(0x0C), 16u | (16u << 8) | (16u << 16) | (16u << 24));
    EXPECT_EQ(nf_.reg(0x10), 13u | (6u << 8));
    EXPECT_EQ(nf_.reg(0x14), 13u | (10u << 4));
    EXPECT_EQ(nf_.reg(0x18), 15u | (15u << 8));
    EXPECT_EQ(nf_.reg(0x1C), 17u);
    EXPECT_EQ(nf_.reg(0x20), 0x0ABCu) << "13-bit noise";
    // The second and third noise values share a register, with the third in the low half.
    EXPECT_EQ(nf_.reg(0x24), 0x0456u | (0x0123u << 16));
}

TEST_F(NfTest, SizesAreEven)
{
    // Odd sizes are rounded down by dropping bit 0, in direct writes and in the overlay alike: 721
    // becomes 720 and 3 becomes 2.
    ASSERT_EQ(JorvHal_nfSetWidthHeight(h_, 721, 481, NULL), 0);
    EXPECT_EQ(nf_.reg(0x04), 720u | (480u << 16));
    JorvHal_NfConfigOverlay o = {};
    ASSERT_EQ(JorvHal_nfSetWidthHeight(h_, 2047, 3, &o), 0);
    EXPECT_EQ(o.NF_REG1, 2046u | (2u << 16));
}

TEST_F(NfTest, ResetDisablesTheFilterAndClearsEverySavedNoise)
{
    // Filled with ones so that a register the reset skips cannot pass for cleared.
    for (UInt32 off = 0; off < 0x28; off += 4) {
        nf_.poke(off, 0xFFFFFFFFu);
    }
    ASSERT_EQ(JorvHal_nfReset(h_), 0);
    EXPECT_EQ(nf_.reg(0x00), 0u);
    auto w = nf_.writes();
    UInt32 src = 0;
    // After ten register writes come groups of three: the source index in register 7, then two
    // zero noise words. src is both the expected index and the count of groups.
    for (size_t i = 10; i + 2 < w.size() + 0; i += 3) {
        EXPECT_EQ(w[i].addr, reg(7));
        EXPECT_EQ(w[i].value, src);
        EXPECT_EQ(w[i + 1].value, 0u);
        EXPECT_EQ(w[i + 2].value, 0u);
        src++;
    }
    EXPECT_EQ(src, 32u) << "all 32 sources";
}

TEST_F(NfTest, SourceIndexOf32IsRefused)
{
    JorvHal_NfConfig c = config();
    c.videoSrcIndex = 32;
    EXPECT_EQ(JorvHal_nfSetConfig(h_, &c, NULL), TRLX_EINVALID_PARAMS);
    const UInt16 fn[3] = {1, 2, 3};
    EXPECT_EQ(Nf_writeSavedFrameNoise(h_, 32, fn, NULL), TRLX_EINVALID_PARAMS);
    EXPECT_TRUE(nf_.writes().empty());
    // 31 is the highest index accepted.
    EXPECT_EQ(Nf_writeSavedFrameNoise(h_, 31, fn, NULL), 0);
    EXPECT_EQ(nf_.reg(0x1C), 31u);
}

TEST_F(NfTest, OverlayHoldsTheEnableInItsSecondBlockAndEqualsDirectProgramming)
{
    const JorvHal_NfConfig c = config();
    ASSERT_EQ(JorvHal_nfSetConfig(h_, &c, NULL), 0);
    const std::vector<UInt32> direct = nf_.snapshot();
    // Zeroed so that a match with the direct snapshot can only come from the loaded overlay.
    nf_.restore(std::vector<UInt32>(JORVHAL_NF_NUM_REGS, 0u));
    static JorvHal_NfConfigOverlay ovly alignas(16);
    ovly = JorvHal_NfConfigOverlay{};
    sim::busClearLog();
    ASSERT_EQ(JorvHal_nfSetConfig(h_, &c, &ovly), 0);
    EXPECT_TRUE(nf_.writes().empty());
    // The first block starts at register 1 and carries nine registers; the second carries register
    // 0 alone, which puts the enable last.
    EXPECT_EQ(ovly.NF_ADDR1, 0xC200u);
    EXPECT_EQ(ovly.NF_ADDR0, 0xC204u);
    EXPECT_EQ(ovly.NF_NUM_REGS0, 9u);
    EXPECT_EQ(ovly.NF_NUM_REGS1, 1u);
    proctest::applyOverlay(&ovly, sizeof ovly);
    EXPECT_EQ(nf_.snapshot(), direct);
    auto w = nf_.writes();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back().addr, reg(0)) << "the enable is applied last";
}

TEST_F(NfTest, OpenCountsUsersAndCloseStopsAtZero)
{
    EXPECT_EQ(JorvHal_nfOpen(0u), h_);
    // The fixture's open and the one above make two users, so two closes succeed and the third
    // fails.
    EXPECT_EQ(JorvHal_nfClose(h_), 0);
    EXPECT_EQ(JorvHal_nfClose(h_), 0);
    EXPECT_EQ(JorvHal_nfClose(h_), TRLX_EFAIL);
    EXPECT_EQ(JorvHal_nfOpen(1u), nullptr);
}

/* Nothing de-initialises the module: the subsystem's next initialisation
 * starts every instance closed, whoever had it open. */
TEST_F(NfTest, InitAgainClosesEveryInstance)
{
    ASSERT_EQ(JorvHal_nfInit(NULL), 0);
    EXPECT_EQ(JorvHal_nfClose(h_), TRLX_EFAIL) << "the fixture's open is forgotten";
    EXPECT_EQ(JorvHal_nfOpen(0u), h_);
}

} // namespace
