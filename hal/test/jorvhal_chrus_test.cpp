/*
 * Chroma up-sampler module: default sets, register packing, open rules and
 * the overlay applied by a list.
 */
#include "hal/src/jorvhal_chrus.h"
#include "hal/test/jorvhal_procTestUtil.h"

namespace {

using proctest::Block;

// Checks the chroma up-sampler against a simulated register block, by direct programming and
// through an overlay run by a list. The expected words are built by the helper below, which puts
// the odd tap in bits 2 to 15 and the even tap from bit 18, leaving bits 16 and 17 free for the
// mode. The mask cuts a negative tap to 14 bits: -9 becomes 0x3FF7. The fixture opens unit 2
// afresh for each test.
inline UInt32 packed(Int32 oddTap, Int32 evenTap) { return (((UInt32)oddTap & 0x3FFFu) << 2) | ((UInt32)evenTap << 18); }

class ChrusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proctest::startVpdma();
        ASSERT_EQ(JorvHal_chrusInit(NULL), 0);
        h_ = JorvHal_chrusOpen(2u);
        ASSERT_NE(h_, nullptr);
        // Drops the writes made during set-up, so the tests count only their own.
        sim::busClearLog();
    }
    UInt32 reg(UInt32 i) const { return chrus_.reg(JORVHAL_CHRUS_REG_OFFSET(i)); }
    // Must be the model of the unit that SetUp opens, here 2.
    Block chrus_{sim::procModels().chrus[2]};
    JorvHal_Handle h_ = nullptr;
};

TEST_F(ChrusTest, DefaultSetsRowsAddUpToUnity)
{
    for (const JorvHal_ChrusCoeff &k : ChrusDefaultCoeff) {
        for (const auto &row : k.coeff) {
            // The cast restores the sign of a tap stored as 16 unsigned bits.
            EXPECT_EQ((Int16)row[0] + (Int16)row[1] + (Int16)row[2] + (Int16)row[3], 1024);
        }
    }
}

TEST_F(ChrusTest, InterlacedModeCPacking)
{
    JorvHal_ChrusConfig c = {JORVHAL_CHRUS_CFGMODE_C, JORV_SF_INTERLACED, NULL};
    ASSERT_EQ(JorvHal_chrusSetConfig(h_, &c, NULL), 0);
    EXPECT_EQ(reg(0), (981u << 2) | (2u << 16) | (81u << 18));
    EXPECT_EQ(reg(1), packed(-9, -29));
    EXPECT_EQ(reg(2), packed(745, -75));
    EXPECT_EQ(reg(3), packed(-45, 399));
    EXPECT_EQ(reg(4), packed(583, 363));
    EXPECT_EQ(reg(7), packed(-7, 93));
    EXPECT_EQ(chrus_.writes().size(), 8u);
    EXPECT_EQ(chrus_.reg(0), 0u) << "PID untouched";
}

TEST_F(ChrusTest, ProgressiveInputTakesSetZeroAndTheModeIsMasked)
{
    // Only the low two bits of the mode count: 0xFF ends up as 3.
    JorvHal_ChrusConfig c = {0xFF, JORV_SF_PROGRESSIVE, NULL};
    ASSERT_EQ(JorvHal_chrusSetConfig(h_, &c, NULL), 0);
    EXPECT_EQ(reg(0), packed(840, 200) | (3u << 16));
    EXPECT_EQ(reg(1), packed(-40, 24));
}

TEST_F(ChrusTest, SecondOpenFails)
{
    EXPECT_EQ(JorvHal_chrusOpen(2u), nullptr);
    EXPECT_EQ(JorvHal_chrusOpen(6u), nullptr);
    EXPECT_NE(JorvHal_chrusOpen(3u), nullptr);
    EXPECT_EQ(JorvHal_chrusClose(h_), 0);
    EXPECT_EQ(JorvHal_chrusOpen(2u), h_);
}

TEST_F(ChrusTest, OverlayAppliedByTheListEqualsDirectProgramming)
{
    // 0xFFFF stands for -1, so the second row still adds up to 1024.
    JorvHal_ChrusCoeff user = {{{1, 2, 3, 1018}, {0xFFFF, 5, 6, 1014}, {7, 8, 9, 1000}, {10, 11, 12, 991}}};
    JorvHal_ChrusConfig c = {JORVHAL_CHRUS_CFGMODE_B, JORV_SF_INTERLACED, &user};
    ASSERT_EQ(JorvHal_chrusSetConfig(h_, &c, NULL), 0);
    const std::vector<UInt32> direct = chrus_.snapshot();
    // Zeroes the block, so that the final comparison can succeed only through the list's writes.
    chrus_.restore(std::vector<UInt32>(9, 0u));
    proctest::Ovly ovly = {};
    ASSERT_EQ(JorvHal_chrusCreateConfigOvly(h_, ovly.w), 0);
    EXPECT_EQ(ovly.w[0], 0x5404u);
    EXPECT_EQ(ovly.w[1], 8u);
    // 48 bytes are 12 words: the eight register values and four more.
    EXPECT_EQ(JorvHal_chrusGetConfigOvlySize(h_), 48u);
    sim::busClearLog();
    ASSERT_EQ(JorvHal_chrusSetConfig(h_, &c, ovly.w), 0);
    // With an overlay given, the values go to memory and the block sees no write yet.
    EXPECT_TRUE(chrus_.writes().empty());
    proctest::applyOverlay(ovly.w, JorvHal_chrusGetConfigOvlySize(h_));
    EXPECT_EQ(chrus_.snapshot(), direct);
}

/* Nothing de-initialises the module: the subsystem's next initialisation
 * starts every instance closed, whoever had it open. */
TEST_F(ChrusTest, InitAgainClosesEveryInstance)
{
    ASSERT_EQ(JorvHal_chrusInit(NULL), 0);
    EXPECT_EQ(JorvHal_chrusClose(h_), TRLX_EFAIL) << "the fixture's open is forgotten";
    EXPECT_EQ(JorvHal_chrusOpen(2u), h_);
}

} // namespace
