/*
 * Colour-space converter module: default sets against BT.601 / BT.709,
 * register packing, bypass, refusals and the overlay applied by a list.
 */
#include <math.h>

#include "hal/src/jorvhal_csc.h"
#include "hal/test/jorvhal_procTestUtil.h"

namespace {

using proctest::Block;

// Absolute base addresses, needed where a test looks at the address of a logged write and not at
// an offset inside the block.
const UInt32 kBases[JORVHAL_CSC_MAX_INST] = {JORVHAL_CSC0_BASE_ADDRESS, JORVHAL_CSC1_BASE_ADDRESS,
                                             JORVHAL_CSC2_BASE_ADDRESS, JORVHAL_CSC3_BASE_ADDRESS,
                                             JORVHAL_CSC4_BASE_ADDRESS, JORVHAL_CSC5_BASE_ADDRESS};

// The tables keep negative coefficients as unsigned two's complement words: 0xFFFFFE4A is -438.
inline Int32 s(UInt32 v) { return (Int32)v; }

TEST(CscTables, RgbToYuvSetsMatchTheStandardsAndKeepGreyGrey)
{
    // Luma weights of red and blue. Green is derived as 1 - kr - kb, so the three add up to one
    // and grey keeps its level.
    struct Std {
        UInt32 mode;
        double kr, kb;
        bool graphics;
    };
    const Std stds[] = {{JORV_CSC_MODE_SDTV_VIDEO_R2Y, 0.299, 0.114, false},
                        {JORV_CSC_MODE_SDTV_GRAPHICS_R2Y, 0.299, 0.114, true},
                        {JORV_CSC_MODE_HDTV_VIDEO_R2Y, 0.2126, 0.0722, false},
                        {JORV_CSC_MODE_HDTV_GRAPHICS_R2Y, 0.2126, 0.0722, true}};
    for (const Std &st : stds) {
        SCOPED_TRACE(st.mode);
        const Jorv_CscCoeff &k = CscDefaultCoeff[st.mode];
        const double kg = 1.0 - st.kr - st.kb;
        /* Video: studio RGB in, luma keeps its range, chroma 224/219.
         * Graphics: full-range RGB into studio range (219/255, 224/255). */
        const double yGain = st.graphics ? 219.0 / 255.0 : 1.0;
        const double cGain = st.graphics ? 224.0 / 255.0 : 224.0 / 219.0;
        // Rows are Y, Cb and Cr, columns R, G and B. Cb is (B - Y) / (2 * (1 - kb)) and Cr is (R -
        // Y) / (2 * (1 - kr)), each times the chroma gain. For SDTV video the first row times 1024
        // is 306.2, 601.1 and 116.7, stored as 306, 601 and 117.
        const double ref[3][3] = {
            {st.kr * yGain, kg * yGain, st.kb * yGain},
            {-st.kr / (2 * (1 - st.kb)) * cGain, -kg / (2 * (1 - st.kb)) * cGain, 0.5 * cGain},
            {0.5 * cGain, -kg / (2 * (1 - st.kr)) * cGain, -st.kb / (2 * (1 - st.kr)) * cGain},
        };
        for (UInt32 r = 0; r < 3; r++) {
            for (UInt32 c = 0; c < 3; c++) {
                // The tolerance of one unit is needed because plain rounding can break the zero
                // sums checked below. In the SDTV video Cr row the ideal green value is about
                // -438.5; -438 is stored, since 523 - 438 - 85 = 0.
                EXPECT_NEAR(s(k.mulCoeff[r][c]), ref[r][c] * 1024.0, 1.0) << "row " << r << " column " << c;
            }
        }
        EXPECT_EQ(s(k.mulCoeff[1][0]) + s(k.mulCoeff[1][1]) + s(k.mulCoeff[1][2]), 0) << "Cb of grey is 0";
        EXPECT_EQ(s(k.mulCoeff[2][0]) + s(k.mulCoeff[2][1]) + s(k.mulCoeff[2][2]), 0) << "Cr of grey is 0";
        // Offsets are in 10-bit units: 64 is the 8-bit studio black of 16 times four, and 512 is
        // the chroma middle. Studio RGB input already carries its black level, so its luma offset
        // is 0.
        EXPECT_EQ(s(k.addCoeff[0]), st.graphics ? 64 : 0) << "studio black for full-range input";
        EXPECT_EQ(s(k.addCoeff[1]), 512);
        EXPECT_EQ(s(k.addCoeff[2]), 512);
    }
    EXPECT_EQ(s(CscDefaultCoeff[JORV_CSC_MODE_SDTV_VIDEO_R2Y].mulCoeff[2][1]), -438);
}

class CscTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture opens instance 0, but the blocks of the other instances are kept as well
        // because the overlay test works on instance 5.
        for (sim::RegModel &m : sim::procModels().csc) {
            blocks_.emplace_back(new Block(m));
        }
        proctest::startVpdma();
        ASSERT_EQ(JorvHal_cscInit(NULL), 0);
        h_ = JorvHal_cscOpen(0u);
        ASSERT_NE(h_, nullptr);
        sim::busClearLog();
    }
    Block &csc() { return *blocks_[0]; }
    std::vector<std::unique_ptr<Block>> blocks_;
    JorvHal_Handle h_ = nullptr;
};

TEST_F(CscTest, ModeZeroPacking)
{
    // With bypass 0 and no coefficients from the caller, the mode picks the set from
    // CscDefaultCoeff.
    Jorv_CscConfig c = {0u, JORV_CSC_MODE_SDTV_VIDEO_R2Y, NULL};
    ASSERT_EQ(JorvHal_cscSetConfig(h_, &c, NULL), 0);
    EXPECT_EQ(csc().reg(0x00), 306u | (601u << 16));
    // Coefficients go row by row, two to a register, the first in the low half. Negative ones are
    // cut to 13 bits: -176 becomes 8192 - 176 = 0x1F50.
    EXPECT_EQ(csc().reg(0x04), 117u | ((UInt32)(-176 & 0x1FFF) << 16));
    EXPECT_EQ(csc().reg(0x08), (UInt32)(-347 & 0x1FFF) | (523u << 16));
    EXPECT_EQ(csc().reg(0x0C), 523u | ((UInt32)(-438 & 0x1FFF) << 16));
    // The ninth multiplier shares this register with the first offset. The other two offsets fill
    // 0x14, which makes six registers in all.
    EXPECT_EQ(csc().reg(0x10), (UInt32)(-85 & 0x1FFF) | (0u << 16));
    EXPECT_EQ(csc().reg(0x14), 512u | (512u << 16));
    EXPECT_EQ(csc().writes().size(), 6u);
}

TEST_F(CscTest, BypassWritesOnlyCsc05AndAModeRewritesAllSix)
{
    // Bypass is looked at before the mode, so JORV_CSC_MODE_NONE is accepted here although it is
    // refused without bypass.
    Jorv_CscConfig c = {1u, JORV_CSC_MODE_NONE, NULL};
    ASSERT_EQ(JorvHal_cscSetConfig(h_, &c, NULL), 0);
    auto w = csc().writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].addr, kBases[0] + 0x14u);
    EXPECT_EQ(w[0].value, 0x10000000u);
    sim::busClearLog();
    c = {0u, JORV_CSC_MODE_HDTV_GRAPHICS_Y2R, NULL};
    ASSERT_EQ(JorvHal_cscSetConfig(h_, &c, NULL), 0);
    EXPECT_EQ(csc().writes().size(), 6u);
    // The bypass bit, bit 28, lives in the same register as the last two offsets. Leaving bypass
    // therefore depends on the mode rewriting 0x14.
    EXPECT_EQ(csc().reg(0x14) & 0x10000000u, 0u);
    // Offsets have 12 bits, not 13: -992 becomes 4096 - 992 = 0xC20.
    EXPECT_EQ(csc().reg(0x10), 0u | ((UInt32)(-992 & 0xFFF) << 16));
}

TEST_F(CscTest, ModeWithoutADefaultSetIsRefused)
{
    // The mode indexes the default table, so a value without a set has to be turned down before
    // the lookup.
    for (UInt32 mode : {(UInt32)JORV_CSC_MODE_NONE, 8u, 0xFFFFFFFFu}) {
        Jorv_CscConfig c = {0u, mode, NULL};
        EXPECT_EQ(JorvHal_cscSetConfig(h_, &c, NULL), TRLX_EINVALID_PARAMS);
    }
    EXPECT_TRUE(csc().writes().empty());
    // A set supplied by the caller replaces the lookup, which is why the mode that was just
    // refused now passes. Its values are not range checked but masked: 0xFFFFF400 is cut to
    // 0x1400.
    Jorv_CscCoeff user = {{{0xFFFFF400u, 1, 2}, {3, 4, 5}, {6, 7, 8}}, {0xFFFFFFFFu, 9, 10}};
    Jorv_CscConfig c = {0u, JORV_CSC_MODE_NONE, &user};
    ASSERT_EQ(JorvHal_cscSetConfig(h_, &c, NULL), 0);
    EXPECT_EQ(csc().reg(0x00), 0x1400u | (1u << 16)) << "multipliers masked to 13 bits";
    EXPECT_EQ(csc().reg(0x10), 8u | (0xFFFu << 16)) << "offsets masked to 12 bits";
}

TEST_F(CscTest, OpenTwiceGivesTheSameInstanceAndCloseCountsDown)
{
    EXPECT_EQ(JorvHal_cscOpen(0u), h_);
    EXPECT_EQ(JorvHal_cscOpen(6u), nullptr);
    EXPECT_EQ(JorvHal_cscClose(h_), 0);
    EXPECT_EQ(JorvHal_cscClose(h_), TRLX_EFAIL);
}

TEST_F(CscTest, OverlayAppliedByTheListEqualsDirectProgramming)
{
    // An instance other than 0 shows that the overlay header takes its address from the handle.
    JorvHal_Handle h = JorvHal_cscOpen(5u);
    ASSERT_NE(h, nullptr);
    Block &b = *blocks_[5];
    // 16 header bytes plus six registers of 4 bytes, padded from 24 to 32, make 48.
    EXPECT_EQ(JorvHal_cscGetConfigOvlySize(h), 48u);
    for (UInt32 mode = 0; mode < JORV_CSC_MODE_MAX; mode++) {
        SCOPED_TRACE(mode);
        // The same pattern is put in before the direct and the overlay run, so a register that one
        // of them leaves out shows as a difference.
        b.restore(std::vector<UInt32>(6, 0xA5A5A5A5u));
        Jorv_CscConfig c = {0u, mode, NULL};
        ASSERT_EQ(JorvHal_cscSetConfig(h, &c, NULL), 0);
        const std::vector<UInt32> direct = b.snapshot();
        b.restore(std::vector<UInt32>(6, 0xA5A5A5A5u));
        proctest::Ovly ovly = {};
        ASSERT_EQ(JorvHal_cscCreateConfigOvly(h, ovly.w), 0);
        EXPECT_EQ(ovly.w[0], 0x0F00u);
        EXPECT_EQ(ovly.w[1], 6u);
        sim::busClearLog();
        ASSERT_EQ(JorvHal_cscSetConfig(h, &c, ovly.w), 0);
        EXPECT_TRUE(b.writes().empty());
        proctest::applyOverlay(ovly.w, JorvHal_cscGetConfigOvlySize(h));
        EXPECT_EQ(b.snapshot(), direct);
    }
}

/* Nothing de-initialises the module: the subsystem's next initialisation
 * starts every instance closed, whoever had it open. */
TEST_F(CscTest, InitAgainClosesEveryInstance)
{
    ASSERT_EQ(JorvHal_cscInit(NULL), 0);
    EXPECT_EQ(JorvHal_cscClose(h_), TRLX_EFAIL) << "the fixture's open is forgotten";
    EXPECT_EQ(JorvHal_cscOpen(0u), h_);
}

} // namespace
