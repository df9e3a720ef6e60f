/*
 * Scaler coefficients: the built-in tables' properties and fixed rows, the
 * choice of scaler types and sets for a ratio, coefficient memories and
 * user coefficient loads.
 */
#include <math.h>
#include <string.h>

#include <functional>

#include "hal/src/coeffs/jorvhal_coeffTables.h"
#include "hal/src/jorvhal_sc.h"
#include "hal/test/jorvhal_procTestUtil.h"

namespace {

using proctest::Block;

// Checks the scaler's coefficient tables as filters, then the selection and memory handling built
// on them. The table tests need no module: they decode the raw words with this helper, which reads
// bit 12 as the sign, so 0x1F90 becomes 8080 - 8192 = -112. The fixture tests initialise the
// scaler in a task, open instance 0 and create a configuration overlay, since choosing the scaler
// types also programs that overlay. The last test shuts the module down and starts it again under
// failing allocations.
Int32 tap13(UInt16 v)
{
    return (v & 0x1000u) ? (Int32)v - 0x2000 : (Int32)v;
}

/* Frequency (fraction of the input Nyquist) where the phase's gain first
 * falls below one half; 1 when it never does. */
double passBand(const UInt16 *row, UInt32 n)
{
    // The sum is the gain at frequency zero. Dividing by it makes one half a relative limit that
    // does not depend on the coefficients' scale.
    double sum = 0;
    for (UInt32 k = 0; k < n; k++) {
        sum += tap13(row[k]);
    }
    // Steps through 401 frequencies from zero to Nyquist, so the result is exact to 1/400.
    for (int i = 0; i <= 400; i++) {
        const double w = M_PI * i / 400.0;
        double re = 0, im = 0;
        for (UInt32 k = 0; k < n; k++) {
            // Real and imaginary parts of the filter's response at w. Only the magnitude is used,
            // so the sign of the sine part does not matter.
            re += tap13(row[k]) * cos(w * k);
            im += tap13(row[k]) * sin(w * k);
        }
        if (sqrt(re * re + im * im) / sum < 0.5) {
            return i / 400.0;
        }
    }
    return 1.0;
}

// The array is indexed by set, then luma or chroma, then 32 phases of 8 entries. Taps beyond the
// filter's length must be zero.
struct TableCase {
    const char *name;
    const UInt16 (*sets)[2][32][8];
    UInt32 numSets;
    UInt32 taps;
};

// The bilinear table is vertical but has seven taps, not the five of the other vertical tables.
const TableCase kTables[] = {
    {"horizontal up", ScHorzUpScaleCoeff, 1, 7},
    {"horizontal down", ScHorzDownScaleCoeff, JORVHAL_SC_HORZ_DOWN_NUM_SETS, 7},
    {"vertical up", ScVertUpScaleCoeff, 1, 5},
    {"vertical down", ScVertDownScaleCoeff, JORVHAL_SC_VERT_DOWN_NUM_SETS, 5},
    {"vertical bilinear", ScVertBilinearCoeff, 1, 7},
};

TEST(ScCoeffTables, UnityGainMirrorSymmetryAndValueRange)
{
    for (const TableCase &t : kTables) {
        for (UInt32 s = 0; s < t.numSets; s++) {
            SCOPED_TRACE(std::string(t.name) + " set " + std::to_string(s));
            EXPECT_EQ(0, memcmp(t.sets[s][0], t.sets[s][1], sizeof t.sets[s][0])) << "chroma equals luma";
            // Luma alone is examined from here on, because the comparison above has shown chroma
            // to be identical.
            const UInt16(*ph)[8] = t.sets[s][0];
            for (UInt32 p = 0; p < 32; p++) {
                Int32 sum = 0;
                for (UInt32 e = 0; e < 8; e++) {
                    EXPECT_LT(ph[p][e], 0x2000u) << "13-bit taps";
                    sum += tap13(ph[p][e]);
                    if (e >= t.taps) {
                        EXPECT_EQ(ph[p][e], 0u) << "unused entry " << e;
                    }
                }
                // A gain other than unity in one phase would make brightness vary from pixel to
                // pixel. Horizontal up phase 0 gives 31 - 112 + 210 + 1790 + 210 - 112 + 31 =
                // 2048.
                EXPECT_EQ(sum, JORVHAL_SC_COEFF_UNITY) << "phase " << p;
            }
            // Phases p and 32 - p lie equally far on either side of a sample, so phase 31 must be
            // phase 1 read backwards. Phase 0 has no partner, and phase 16 is its own and is
            // checked below.
            for (UInt32 p = 1; p <= 15; p++) {
                for (UInt32 e = 0; e < t.taps; e++) {
                    EXPECT_EQ(ph[32 - p][e], ph[p][t.taps - 1 - e]) << "phase " << (32 - p) << " mirrors " << p;
                }
            }
            /* Phase 16: symmetric even filter from entry 0. */
            for (UInt32 e = 0; e < t.taps - 1; e++) {
                // Halfway between two samples an even number of taps is used, one fewer than the
                // filter has: 44, -244, 1224, 1224, -244, 44.
                EXPECT_EQ(ph[16][e], ph[16][t.taps - 2 - e]);
            }
            EXPECT_EQ(ph[16][t.taps - 1], 0u);
        }
    }
}

TEST(ScCoeffTables, StrongerDownScalingHasANarrowerPassBand)
{
    struct Family {
        const char *name;
        const UInt16 (*down)[2][32][8];
        UInt32 numDown;
        const UInt16 (*up)[2][32][8];
        UInt32 taps;
    };
    const Family fams[] = {{"horizontal", ScHorzDownScaleCoeff, JORVHAL_SC_HORZ_DOWN_NUM_SETS, ScHorzUpScaleCoeff, 7},
                           {"vertical", ScVertDownScaleCoeff, JORVHAL_SC_VERT_DOWN_NUM_SETS, ScVertUpScaleCoeff, 5}};
    for (const Family &f : fams) {
        for (UInt32 p = 0; p < 32; p++) {
            SCOPED_TRACE(std::string(f.name) + " phase " + std::to_string(p));
            double prev = 0.0;
            // One step past the last down-scaling set takes the up-scaling table, so the chain
            // runs from the strongest reduction to none.
            for (UInt32 s = 0; s <= f.numDown; s++) {
                const UInt16 *row = (s < f.numDown) ? f.down[s][0][p] : f.up[0][0][p];
                const double bw = passBand(row, f.taps);
                // The slack of 0.005 is two steps of the frequency grid, which keeps rounding from
                // failing sets with nearly equal bands.
                EXPECT_LE(prev, bw + 0.005) << "set " << s;
                prev = bw;
            }
            EXPECT_LT(passBand(f.down[0][0][p], f.taps) + 0.3, passBand(f.up[0][0][p], f.taps))
                << "3/16 is far narrower than up-scaling";
        }
    }
}

TEST(ScCoeffTables, FixedRows)
{
    struct Pin {
        const char *name;
        const UInt16 *row;
        // Written as signed numbers; the rows are decoded before they are compared.
        Int32 taps[8];
    };
    const Pin pins[] = {
        {"horizontal up 0", ScHorzUpScaleCoeff[0][0][0], {31, -112, 210, 1790, 210, -112, 31, 0}},
        {"horizontal up 16", ScHorzUpScaleCoeff[0][0][16], {44, -244, 1224, 1224, -244, 44, 0, 0}},
        {"horizontal down 0/0", ScHorzDownScaleCoeff[0][0][0], {40, 210, 471, 606, 471, 210, 40, 0}},
        {"horizontal down 0/16", ScHorzDownScaleCoeff[0][0][16], {107, 344, 573, 573, 344, 107, 0, 0}},
        {"horizontal down 11/0", ScHorzDownScaleCoeff[11][0][0], {110, -220, 318, 1632, 318, -220, 110, 0}},
        {"vertical up 0", ScVertUpScaleCoeff[0][0][0], {-47, 177, 1788, 177, -47, 0, 0, 0}},
        {"vertical up 16", ScVertUpScaleCoeff[0][0][16], {-162, 1186, 1186, -162, 0, 0, 0, 0}},
        {"vertical down 0/0", ScVertDownScaleCoeff[0][0][0], {130, 515, 758, 515, 130, 0, 0, 0}},
        {"vertical down 0/16", ScVertDownScaleCoeff[0][0][16], {314, 710, 710, 314, 0, 0, 0, 0}},
        {"vertical down 12/0", ScVertDownScaleCoeff[12][0][0], {-61, 248, 1674, 248, -61, 0, 0, 0}},
        {"bilinear 0", ScVertBilinearCoeff[0][0][0], {-11, -106, 190, 1902, 190, -106, -11, 0}},
        {"bilinear 16", ScVertBilinearCoeff[0][0][16], {-64, -64, 1152, 1152, -64, -64, 0, 0}},
    };
    for (const Pin &p : pins) {
        SCOPED_TRACE(p.name);
        for (UInt32 e = 0; e < 8; e++) {
            EXPECT_EQ(tap13(p.row[e]), p.taps[e]) << "entry " << e;
        }
    }
    // Checks the raw word too, since the rows above are compared only after decoding.
    EXPECT_EQ(ScHorzUpScaleCoeff[0][0][0][1], 0x1F90u) << "-112 as a 13-bit word";
}

class ScCoeffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (sim::RegModel &m : sim::procModels().sc) {
            blocks_.emplace_back(new Block(m));
        }
        proctest::startVpdma();
        Int32 r = -99;
        ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_scInit(NULL); }));
        ASSERT_EQ(r, 0);
        h_ = JorvHal_scOpen(0u);
        // The selection calls write into this overlay, so it has to be laid out before a test
        // passes it on.
        ASSERT_EQ(JorvHal_scCreateConfigOvly(h_, ovly_.w), 0);
    }
    // Finds a register's word through the instance's offset table, because overlay words do not
    // sit at the register's own index. The reference lets a test seed the word as well as read it.
    UInt32 &ovlyWord(UInt32 idx) { return ovly_.w[ScInfo[0].virtRegOffset[idx]]; }

    std::vector<std::unique_ptr<Block>> blocks_;
    JorvHal_Handle h_ = nullptr;
    proctest::Ovly ovly_ = {};
};

TEST_F(ScCoeffTest, HorizontalSelection)
{
    const struct {
        UInt32 tar;
        Int32 ret;
        UInt32 hsType, set;
    } cases[] = {
        {1920, 0, JORV_SC_HST_POLYPHASE, JORV_SC_US_SET}, {2000, 0, JORV_SC_HST_POLYPHASE, JORV_SC_US_SET},
        {1440, 0, JORV_SC_HST_POLYPHASE, JORV_SC_DS_SET_11_16}, {961, 0, JORV_SC_HST_POLYPHASE, 4},
        {960, 0, JORV_SC_HST_DCM_2X, JORV_SC_US_SET}, {600, 0, JORV_SC_HST_DCM_2X, 6},
        {480, 0, JORV_SC_HST_DCM_4X, JORV_SC_US_SET}, {300, 0, JORV_SC_HST_DCM_4X, 6},
        {150, 0, JORV_SC_HST_DCM_4X, 6}, {120, 0, JORV_SC_HST_DCM_4X, 4},
        {119, TRLX_EFAIL, 0, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.tar);
        JorvHal_ScConfig c = {};
        c.cropWidth = 1920;
        c.cropHeight = 1080;
        c.tarWidth = k.tar;
        c.tarHeight = 1080;
        // Seeded with the other vertical type: equal heights must change it to polyphase, and a
        // refusal must leave it alone.
        c.vsType = JORV_SC_VST_RAV;
        // 77 stands out from the results expected here, so a field that was not written can be
        // told from one that was.
        JorvHal_ScFactorConfig f = {77, 77, 77, 77};
        const proctest::Ovly before = ovly_;
        EXPECT_EQ(JorvHal_scGetScFactorConfig(h_, &c, &f, ovly_.w), k.ret);
        if (0 == k.ret) {
            EXPECT_EQ(f.hsType, k.hsType);
            EXPECT_EQ(f.hScalingSet, k.set);
            EXPECT_EQ(c.vsType, (UInt32)JORV_SC_VST_POLYPHASE);
        } else {
            EXPECT_EQ(f.hsType, 77u) << "nothing written on refusal";
            EXPECT_EQ(c.vsType, (UInt32)JORV_SC_VST_RAV);
            EXPECT_EQ(0, memcmp(before.w, ovly_.w, sizeof ovly_.w));
        }
    }
}

TEST_F(ScCoeffTest, NonLinearSelectionUsesTheCropWidth)
{
    JorvHal_ScConfig c = {};
    c.cropWidth = 1920;
    c.cropHeight = 480;
    // The target includes a strip of 100 on each side, so the evenly scaled middle is 1640 - 200 =
    // 1440.
    c.tarWidth = 1640;
    c.tarHeight = 480;
    c.nonLinear = 1;
    c.stripSize = 100;
    JorvHal_ScFactorConfig f = {};
    ASSERT_EQ(JorvHal_scGetScFactorConfig(h_, &c, &f, ovly_.w), 0);
    /* 1440 of 1920: the 11/16 set. */
    EXPECT_EQ(f.hsType, (UInt32)JORV_SC_HST_POLYPHASE);
    EXPECT_EQ(f.hScalingSet, (UInt32)JORV_SC_DS_SET_11_16);
    // Two strips of 820 use up the whole 1640 and leave no middle to scale.
    c.stripSize = 820;
    EXPECT_EQ(JorvHal_scGetScFactorConfig(h_, &c, &f, ovly_.w), TRLX_EFAIL) << "strips wider than the target";
}

TEST_F(ScCoeffTest, VerticalSelectionProgramsTheOverlay)
{
    const struct {
        UInt32 tar;
        UInt32 vsType, set;
    } cases[] = {
        {1080, JORV_SC_VST_POLYPHASE, JORV_SC_US_SET}, {810, JORV_SC_VST_POLYPHASE, JORV_SC_DS_SET_12_16},
        {270, JORV_SC_VST_POLYPHASE, 1}, {269, JORV_SC_VST_RAV, JORV_SC_US_SET},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.tar);
        // Seeds the upper bits so that the factor written below them can be seen to leave them
        // alone.
        ovlyWord(SC_CONFIG_OVLY_CFG_SC13_IDX) = 0x55500000u;
        JorvHal_ScConfig c = {};
        c.cropWidth = 1920;
        c.cropHeight = 1080;
        c.tarWidth = 1920;
        c.tarHeight = k.tar;
        c.inFrameMode = c.outFrameMode = JORV_SF_PROGRESSIVE;
        JorvHal_ScFactorConfig f = {};
        ASSERT_EQ(JorvHal_scGetScFactorConfig(h_, &c, &f, ovly_.w), 0);
        EXPECT_EQ(f.vsType, k.vsType);
        EXPECT_EQ(f.vScalingSet, k.set);
        EXPECT_EQ(c.vsType, k.vsType);
        const UInt32 sc0 = ovlyWord(SC_CONFIG_OVLY_CFG_SC0_IDX);
        if (JORV_SC_VST_RAV == k.vsType) {
            EXPECT_NE(sc0 & (1u << 4), 0u);
            // For 269 lines the factor is 275456 / 1080 = 255 after truncation, so the word
            // becomes 0x555000FF.
            EXPECT_EQ(ovlyWord(SC_CONFIG_OVLY_CFG_SC13_IDX), 0x55500000u | ((269u << 10) / 1080u));
        } else {
            EXPECT_EQ(sc0 & (1u << 4), 0u);
            if (k.tar < 1080) {
                // The step between output lines in 16-bit fixed point, counted over gaps and not
                // lines: for 810 it is 1079 * 65536 / 809 = 87408, about 1.33 input lines.
                EXPECT_EQ(ovlyWord(SC_CONFIG_OVLY_CFG_SC1_IDX), (1079u << 16) / (k.tar - 1u));
            }
        }
    }
}

TEST_F(ScCoeffTest, HeightsBeyondTheSizeFieldsAreRefusedBeforeAnyDivision)
{
    /* 4 * 0x40000001 - 4 wraps to 0: the interlaced-to-progressive increment
     * would divide by zero. */
    const struct {
        // In the second case the crop height of 2048 alone has to cause the refusal, as its target
        // of 1080 is accepted elsewhere.
        UInt32 cropHeight, tarHeight;
    } cases[] = {{0x50000000u, 0x40000001u}, {2048u, 1080u}, {4000u, 2048u}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.tarHeight);
        JorvHal_ScConfig c = {};
        c.cropWidth = 1920;
        c.tarWidth = 1920;
        c.cropHeight = k.cropHeight;
        c.tarHeight = k.tarHeight;
        c.inFrameMode = JORV_SF_INTERLACED;
        c.outFrameMode = JORV_SF_PROGRESSIVE;
        JorvHal_ScFactorConfig f = {77, 77, 77, 77};
        // Taken before the call, so the comparison also catches an overlay word written ahead of
        // the refusal.
        const proctest::Ovly before = ovly_;
        EXPECT_EQ(JorvHal_scGetScFactorConfig(h_, &c, &f, ovly_.w), TRLX_EFAIL);
        EXPECT_EQ(f.vsType, 77u) << "nothing written on refusal";
        EXPECT_EQ(0, memcmp(before.w, ovly_.w, sizeof ovly_.w));
    }
}

TEST_F(ScCoeffTest, BypassSelectsNothingAndLeavesTheOverlay)
{
    JorvHal_ScConfig c = {};
    c.bypass = 1;
    JorvHal_ScFactorConfig f = {};
    const proctest::Ovly before = ovly_;
    ASSERT_EQ(JorvHal_scGetScFactorConfig(h_, &c, &f, ovly_.w), 0);
    // Both type values differ from the ones expected for real scaling. Set 13 is also the number
    // that picks the up-scaling tables when coefficients are requested.
    EXPECT_EQ(f.hsType, 4u);
    EXPECT_EQ(f.hScalingSet, 13u);
    EXPECT_EQ(f.vsType, 2u);
    EXPECT_EQ(f.vScalingSet, 13u);
    EXPECT_EQ(0, memcmp(before.w, ovly_.w, sizeof ovly_.w));
}

TEST_F(ScCoeffTest, BuiltInMemoriesHoldTheTables)
{
    // The bilinear size starts at 99 so that the expected 0 must have been written by the call.
    UInt32 hz = 0, vt = 0, bl = 99;
    JorvHal_scGetCoeffOvlySize(h_, &hz, &vt, &bl);
    // Two components of 32 phases with 8 entries of two bytes make 1,024 bytes.
    EXPECT_EQ(hz, 1024u);
    EXPECT_EQ(vt, 1024u);
    EXPECT_EQ(bl, 0u);
    const struct {
        UInt32 h, v;
        const void *hTable, *vTable;
    } cases[] = {
        {13, 13, ScHorzUpScaleCoeff[0], ScVertUpScaleCoeff[0]},
        {5, 12, ScHorzDownScaleCoeff[5], ScVertDownScaleCoeff[12]},
        {0, 0, ScHorzDownScaleCoeff[0], ScVertDownScaleCoeff[0]},
        {11, 1, ScHorzDownScaleCoeff[11], ScVertDownScaleCoeff[1]},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.h);
        JorvHal_ScCoeffConfig cc = {k.h, k.v};
        // The bilinear pointer starts non-null, so finding it null shows that the call cleared it.
        Ptr hp = NULL, vp = NULL, bp = reinterpret_cast<Ptr>(1);
        ASSERT_EQ(JorvHal_scCreateCoeffOvly(h_, &cc, &hp, &vp, &bp), 0);
        EXPECT_EQ(bp, nullptr);
        EXPECT_EQ(0, memcmp(hp, k.hTable, 1024));
        EXPECT_EQ(0, memcmp(vp, k.vTable, 1024));
        // Overlay memory handed to the VPDMA is kept on 16-byte boundaries.
        EXPECT_EQ(Jorv_ptrToAddr(hp) % 16u, 0u);
    }
    // Vertical set 12 is valid, as the case above shows, but horizontal sets stop at 11. The
    // refusal must leave the output pointers as they were.
    JorvHal_ScCoeffConfig bad = {12, 13};
    Ptr hp = NULL, vp = NULL;
    EXPECT_EQ(JorvHal_scCreateCoeffOvly(h_, &bad, &hp, &vp, NULL), TRLX_EBADARGS) << "no horizontal 15/16 set";
    EXPECT_EQ(hp, nullptr);
}

TEST_F(ScCoeffTest, UserLoadsHaveSlotsOfTheirOwnAndStayInForce)
{
    static Jorv_ScCoeff user;
    // Each table gets a value range of its own, so a word copied from the wrong one is noticed.
    // 224 is 32 phases of 7 taps and 160 is 32 phases of 5; the values stay within 13 bits.
    for (UInt32 i = 0; i < 224; i++) {
        user.hsLuma[i] = (UInt16)(0x100 + i);
        user.hsChroma[i] = (UInt16)(0x400 + i);
        user.vsBilinearLuma[i] = (UInt16)(0x800 + i);
        user.vsBilinearChroma[i] = (UInt16)(0xC00 + i);
    }
    for (UInt32 i = 0; i < 160; i++) {
        user.vsLuma[i] = (UInt16)(0x1000 + i);
        user.vsChroma[i] = (UInt16)(0x1400 + i);
    }
    Ptr hp = NULL, vp = NULL, bp = NULL;
    ASSERT_EQ(JorvHal_scCreateUserCoeffOvly(h_, &user, &hp, &vp, &bp), 0);
    const UInt32 base = Jorv_ptrToAddr(gUserScCoeff);
    /* Each load is 1,024 bytes: the three stay apart and inside the memory. */
    EXPECT_EQ(Jorv_ptrToAddr(hp), base);
    EXPECT_EQ(Jorv_ptrToAddr(vp), base + 1024u);
    EXPECT_EQ(Jorv_ptrToAddr(bp), base + 2048u);
    EXPECT_LE(Jorv_ptrToAddr(bp) + 1024u, base + JORVHAL_SC_USER_COEFF_BYTES);
    const UInt16 *hz = static_cast<const UInt16 *>(hp);
    const UInt16 *vt = static_cast<const UInt16 *>(vp);
    const UInt16 *bl = static_cast<const UInt16 *>(bp);
    // User tables are packed without gaps, while the memory has eight entries per phase. Phase 1
    // of a seven-tap table therefore moves from index 7 to index 8, with a zero at 7. Chroma
    // starts at entry 256, after 32 * 8 of luma.
    for (UInt32 p = 0; p < 32; p++) {
        for (UInt32 e = 0; e < 8; e++) {
            EXPECT_EQ(hz[p * 8 + e], (e < 7) ? user.hsLuma[p * 7 + e] : 0u);
            EXPECT_EQ(hz[256 + p * 8 + e], (e < 7) ? user.hsChroma[p * 7 + e] : 0u);
            EXPECT_EQ(vt[p * 8 + e], (e < 5) ? user.vsLuma[p * 5 + e] : 0u);
            EXPECT_EQ(vt[256 + p * 8 + e], (e < 5) ? user.vsChroma[p * 5 + e] : 0u);
            EXPECT_EQ(bl[256 + p * 8 + e], (e < 7) ? user.vsBilinearChroma[p * 7 + e] : 0u);
        }
    }
    // Asks for built-in set 5 after the user load: the same instance must still return the user
    // memory.
    JorvHal_ScCoeffConfig cc = {5, 5};
    Ptr h2 = NULL, v2 = NULL;
    ASSERT_EQ(JorvHal_scCreateCoeffOvly(h_, &cc, &h2, &v2, NULL), 0);
    EXPECT_EQ(h2, hp) << "user coefficients stay in force";
    EXPECT_EQ(v2, vp);
    JorvHal_Handle other = JorvHal_scOpen(1u);
    ASSERT_EQ(JorvHal_scCreateCoeffOvly(other, &cc, &h2, &v2, NULL), 0);
    // User coefficients belong to one instance. The second one gets the built-in memory, where set
    // 5 starts 5 * 1,024 bytes in.
    EXPECT_EQ(h2, static_cast<Ptr>(reinterpret_cast<UInt8 *>(gScHorzDownScaleCoeffMemPtr) + 5 * 1024));
}

TEST_F(ScCoeffTest, AllocationFailureFreesEverything)
{
    // The fixture has already initialised the module, so it is shut down first to make the heap
    // count below a baseline without its memories.
    ASSERT_TRUE(sim::runInTask([] { JorvHal_scDeInit(NULL); }));
    const UInt32 live = sim::liveCount(sim::Resource::HeapAlloc);
    // Initialisation makes six allocations, so each one fails in turn and those made before it
    // must be given back.
    for (UInt32 nth = 1; nth <= 6; nth++) {
        SCOPED_TRACE(nth);
        sim::failNth(sim::Resource::HeapAlloc, nth);
        Int32 r = 0;
        ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_scInit(NULL); }));
        EXPECT_EQ(r, TRLX_EALLOC);
        EXPECT_EQ(sim::liveCount(sim::Resource::HeapAlloc), live);
        EXPECT_EQ(gScHorzUpScaleCoeffMemPtr, nullptr);
        EXPECT_EQ(JorvHal_scOpen(0u), nullptr) << "a failed initialisation leaves no instance";
    }
    // Ends the failure injection so that the next initialisation can succeed.
    sim::failAlways(sim::Resource::HeapAlloc, false);
    Int32 r = -1;
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_scInit(NULL); }));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(sim::liveCount(sim::Resource::HeapAlloc), live + 6u);
    // Repeated without a shutdown in between: the count must stay at six above the baseline, so
    // the first six memories are either reused or freed.
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_scInit(NULL); }));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(sim::liveCount(sim::Resource::HeapAlloc), live + 6u) << "initialising again leaks nothing";
}

} // namespace
