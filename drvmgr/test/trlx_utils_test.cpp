/*
 * Request-record checks and moves, and the interface's name and timing
 * tables.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "trlx.h"

namespace {

// Pins the statuses, log texts and pointer changes that the functions and tables from trlx.h must
// give. A fixture resets the simulator before each of its tests and builds frame lists from one
// pool of frames, so a frame's address shows where it has gone. Check tests make a call and then
// read the printed reasons from the simulator's log, which empties it. Move tests compare source
// and destination afterwards, because a copy clears part of its source while a clone leaves it
// alone. Table tests need no fixture: they walk constant arrays for size and order, then
// spot-check entries.
const char *const kExceedsMax = "Number of frames exceeds max!!\n";
const char *const kExceedsTrlx = "Number of frames exceeds TRLX max!!\n";
const char *const kZero = "Number of frames is zero!!\n";
const char *const kNull = "EBADARGS: NULL pointer!!\n";

/* The reasons printed since the last call (location prefix removed). */
std::vector<std::string> reasons()
{
    std::vector<std::string> out;
    for (const std::string &m : sim::debugLogTake()) {
        // The cut is at the first ": ", which belongs to the location prefix, so "EBADARGS: NULL
        // pointer!!" keeps its own colon. A message without the separator is kept whole.
        const size_t colon = m.find(": ");
        out.push_back((std::string::npos == colon) ? m : m.substr(colon + 2));
    }
    return out;
}

// Gives tests a reset simulator, an empty log and zeroed frames, so the reasons compared later are
// those the test itself caused. The tests compare the frames' addresses, not their contents.
class TrlxUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the log is emptied, so nothing it prints can count as a reason.
        sim::powerOnReset();
        (void)sim::debugLogTake();
        sim::debugLogClear();
        memset(frames_, 0, sizeof(frames_));
    }

    /* A list of n frames (entries beyond the record's 64 are never set). */
    void fill(TRLX_FrameList *fl, UInt32 n, UInt32 firstFrame = 0U)
    {
        // Entries past n stay NULL. numFrames takes n unclamped while the loop stops at the
        // record's size: n = 65 gives a list that claims 65 frames but has 64 filled.
        memset(fl, 0, sizeof(*fl));
        fl->numFrames = n;
        for (UInt32 i = 0; (i < n) && (i < TRLX_MAX_TRLV_FRAME_PTR); i++) {
            // The modulo keeps the index inside the pool. One list never repeats a frame, since
            // the pool's 80 exceed the 64 a list can hold.
            fl->frames[i] = &frames_[(firstFrame + i) % kNumFrames];
        }
    }

    static constexpr UInt32 kNumFrames = 80U;
    TRLX_Frame frames_[kNumFrames];
};

/* --------------------------------------------------------- frame-list check */

struct FrameListCase {
    const char *name;
    UInt32 numFrames;
    UInt32 maxFrames;
    // An index into frames, so at most 63.
    Int32 nullEntry; /* -1: none */
    Int32 status;
    // In print order; empty means the check must print nothing.
    std::vector<std::string> printed;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name in
// place of raw bytes.
void PrintTo(const FrameListCase &c, std::ostream *os) { *os << c.name; }

class TrlxFrameListCheckTest : public TrlxUtilsTest, public ::testing::WithParamInterface<FrameListCase> {};

// One run per row: fill the list, break it as the row asks, then compare the status and the whole
// list of reasons, so an extra message fails as surely as a missing one.
TEST_P(TrlxFrameListCheckTest, StatusAndMessages)
{
    const FrameListCase &c = GetParam();
    TRLX_FrameList fl;
    fill(&fl, c.numFrames);
    if (c.nullEntry >= 0) {
        fl.frames[c.nullEntry] = NULL;
    }
    if (c.numFrames > TRLX_MAX_TRLV_FRAME_PTR) {
        /* Over the limit: the entries must not be looked at. */
        for (TRLX_Frame *&f : fl.frames) {
            // A check that still scanned the entries would add the NULL reason, which no row with
            // 65 or more frames expects.
            f = NULL;
        }
    }
    EXPECT_EQ(c.status, TRLX_checkFrameList(&fl, c.maxFrames));
    EXPECT_EQ(c.printed, reasons());
}

// 13 frames against 12 give only the caller's reason, 65 against 100 only the record's, and 65
// against 12 both, the caller's first. In the last row the count fault wins over the NULL at index
// 0. NullBeyondCountIgnored has its NULL at index 3, one past the last counted entry. The lambda
// makes each name a test suffix, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, TrlxFrameListCheckTest,
    ::testing::Values(
        FrameListCase{"Full64", 64, 64, -1, TRLX_SOK, {}},
        FrameListCase{"One", 1, 12, -1, TRLX_SOK, {}},
        FrameListCase{"AboveCallerMax", 13, 12, -1, TRLX_EOUT_OF_RANGE, {kExceedsMax}},
        FrameListCase{"Over64CallerMax12", 65, 12, -1, TRLX_EOUT_OF_RANGE, {kExceedsMax, kExceedsTrlx}},
        FrameListCase{"Over64CallerMax100", 65, 100, -1, TRLX_EOUT_OF_RANGE, {kExceedsTrlx}},
        FrameListCase{"HugeCount", 0xFFFFFFFFU, 0xFFFFFFFFU, -1, TRLX_EOUT_OF_RANGE, {kExceedsTrlx}},
        FrameListCase{"Zero", 0, 64, -1, TRLX_EOUT_OF_RANGE, {kZero}},
        FrameListCase{"SecondOfThreeNull", 3, 64, 1, TRLX_EBADARGS, {kNull}},
        FrameListCase{"LastOf64Null", 64, 64, 63, TRLX_EBADARGS, {kNull}},
        FrameListCase{"NullBeyondCountIgnored", 3, 64, 3, TRLX_SOK, {}},
        FrameListCase{"TooManyWithNullEntry", 13, 12, 0, TRLX_EOUT_OF_RANGE, {kExceedsMax}}),
    [](const ::testing::TestParamInfo<FrameListCase> &i) { return i.param.name; });

TEST_F(TrlxUtilsTest, NullFrameList)
{
    EXPECT_EQ(TRLX_EBADARGS, TRLX_checkFrameList(NULL, 64U));
    EXPECT_EQ(std::vector<std::string>{kNull}, reasons());
}

TEST_F(TrlxUtilsTest, CheckChangesNothing)
{
    TRLX_FrameList fl, before;
    fill(&fl, 5);
    // A non-NULL value lets the comparison notice a check that clears this pointer, as a copy
    // does.
    fl.perListCfg = &fl;
    before = fl;
    EXPECT_EQ(TRLX_SOK, TRLX_checkFrameList(&fl, 12U));
    EXPECT_EQ(0, memcmp(&fl, &before, sizeof(fl)));
}

/* ------------------------------------------------------- process-list check */

class TrlxProcessListTest : public TrlxUtilsTest {
protected:
    // The base SetUp runs first, as it zeroes the frames and resets the simulator. The lists then
    // take frames 0-3, 4-7 and so on up to 28-31, so no two share a frame.
    void SetUp() override
    {
        TrlxUtilsTest::SetUp();
        memset(&pl_, 0, sizeof(pl_));
        for (UInt32 i = 0; i < 8; i++) {
            fill(&lists_[i], 4, i * 4);
        }
    }
    // Inputs come from lists_[0] on and outputs from lists_[4] on, however few inputs there are.
    // Neither count may exceed 4, or the pointers would run past their arrays. Entries left by an
    // earlier, larger call are not cleared.
    void use(UInt32 numIn, UInt32 numOut)
    {
        pl_.numInLists = numIn;
        pl_.numOutLists = numOut;
        for (UInt32 i = 0; i < numIn; i++) {
            pl_.inFrameList[i] = &lists_[i];
        }
        for (UInt32 i = 0; i < numOut; i++) {
            pl_.outFrameList[i] = &lists_[4 + i];
        }
    }
    TRLX_ProcessList pl_;
    TRLX_FrameList lists_[8];
};

TEST_F(TrlxProcessListTest, ValidRequestPasses)
{
    use(2, 1);
    EXPECT_EQ(TRLX_SOK, TRLX_checkProcessList(&pl_, 2U, 1U, 64U));
    use(4, 4);
    // The limit equals the 4 frames in each list: a limit is the highest value allowed.
    EXPECT_EQ(TRLX_SOK, TRLX_checkProcessList(&pl_, 4U, 4U, 4U));
    EXPECT_TRUE(reasons().empty());
}

TEST_F(TrlxProcessListTest, NullRecord)
{
    EXPECT_EQ(TRLX_EBADARGS, TRLX_checkProcessList(NULL, 1U, 1U, 64U));
    EXPECT_EQ(std::vector<std::string>{kNull}, reasons());
}

TEST_F(TrlxProcessListTest, CountsMustMatchExactly)
{
    const std::string mismatch = "Number of in/out list doesn't match with requried count!!\n";
    use(2, 1);
    // One input too many here, one output too few in the next call: the counts must be equal, not
    // merely within a limit.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, TRLX_checkProcessList(&pl_, 1U, 1U, 64U));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, TRLX_checkProcessList(&pl_, 2U, 2U, 64U));
    /* More lists than the record holds, even when asked for. */
    pl_.numInLists = 5U;
    // The requested count agrees with the record, so only the record's capacity can refuse it. The
    // count is set directly because use(5, 1) would write a fifth pointer.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, TRLX_checkProcessList(&pl_, 5U, 1U, 64U));
    EXPECT_EQ(std::vector<std::string>(3, mismatch), reasons());
}

TEST_F(TrlxProcessListTest, InvalidInputListNamesItsIndex)
{
    use(2, 1);
    lists_[1].numFrames = 0U;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, TRLX_checkProcessList(&pl_, 2U, 1U, 64U));
    // The frame-list reason comes first, then the position in the request. The status is that of
    // the list: a zero count gives TRLX_EOUT_OF_RANGE, the NULL list below TRLX_EBADARGS.
    EXPECT_EQ((std::vector<std::string>{kZero, "Invalid in frame list: 1!!\n"}), reasons());

    // Repairs list 1, leaving input 0 as the only fault for the next call.
    lists_[1].numFrames = 4U;
    pl_.inFrameList[0] = NULL;
    EXPECT_EQ(TRLX_EBADARGS, TRLX_checkProcessList(&pl_, 2U, 1U, 64U));
    EXPECT_EQ((std::vector<std::string>{kNull, "Invalid in frame list: 0!!\n"}), reasons());
}

TEST_F(TrlxProcessListTest, InvalidOutputListNamesItsIndex)
{
    use(1, 2);
    // lists_[5] is the second output, hence index 1 in the message: outputs are numbered
    // separately from inputs.
    lists_[5].frames[2] = NULL;
    EXPECT_EQ(TRLX_EBADARGS, TRLX_checkProcessList(&pl_, 1U, 2U, 64U));
    EXPECT_EQ((std::vector<std::string>{kNull, "Invalid out frame list: 1!!\n"}), reasons());
}

TEST_F(TrlxProcessListTest, FrameCountsMustAgreeAcrossLists)
{
    /* Two inputs of 4 frames, one output of 3: each valid alone. */
    use(2, 1);
    lists_[4].numFrames = 3U;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, TRLX_checkProcessList(&pl_, 2U, 1U, 64U));
    EXPECT_EQ(std::vector<std::string>{"Num frames don't match across framelist!!\n"}, reasons());

    /* Between inputs too. */
    lists_[4].numFrames = 4U;
    lists_[1].numFrames = 2U;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, TRLX_checkProcessList(&pl_, 2U, 1U, 64U));
}

/* --------------------------------------------------------------- moves */

TEST_F(TrlxUtilsTest, CopyMovesAFullList)
{
    TRLX_FrameList src, dest;
    int cfg, drvData, reserved, srcApp, destApp;
    fill(&src, 64);
    src.perListCfg = &cfg;
    src.drvData = &drvData;
    src.reserved = &reserved;
    src.appData = &srcApp;
    memset(&dest, 0, sizeof(dest));
    dest.appData = &destApp;
    // Ends the test if the source is not a valid full list, so later failures belong to the copy.
    ASSERT_EQ(TRLX_SOK, TRLX_checkFrameList(&src, 64U));

    TRLX_copyFrameList(&dest, &src);

    EXPECT_EQ(64u, dest.numFrames);
    for (UInt32 i = 0; i < 64; i++) {
        EXPECT_EQ(&frames_[i], dest.frames[i]) << i;
        // Each entry is cleared as it is handed over, so a frame is not left in both lists.
        EXPECT_EQ(nullptr, src.frames[i]) << i;
    }
    EXPECT_EQ(&cfg, dest.perListCfg);
    EXPECT_EQ(nullptr, src.perListCfg);
    // drvData is copied but stays set in the source, unlike the frames and perListCfg.
    EXPECT_EQ(&drvData, dest.drvData);
    EXPECT_EQ(&reserved, dest.reserved);
    /* The source keeps its count; appData stays with each list. */
    EXPECT_EQ(64u, src.numFrames);
    EXPECT_EQ(&srcApp, src.appData);
    EXPECT_EQ(&destApp, dest.appData);
    EXPECT_EQ(&drvData, src.drvData);
}

TEST_F(TrlxUtilsTest, CopyTouchesOnlyCountedEntries)
{
    TRLX_FrameList src, dest;
    fill(&src, 64);
    // Entries 3 to 63 still hold pointers, so moving all 64 would clear src.frames[3] and fill
    // dest.frames[3].
    src.numFrames = 3U;
    memset(&dest, 0, sizeof(dest));
    TRLX_copyFrameList(&dest, &src);
    EXPECT_EQ(3u, dest.numFrames);
    EXPECT_EQ(nullptr, src.frames[2]);
    EXPECT_EQ(&frames_[3], src.frames[3]);
    EXPECT_EQ(nullptr, dest.frames[3]);
}

TEST_F(TrlxUtilsTest, CloneLeavesSourceUntouched)
{
    TRLX_FrameList src, before, dest;
    int cfg, drvData, reserved, srcApp, destApp;
    fill(&src, 7);
    src.perListCfg = &cfg;
    src.drvData = &drvData;
    src.reserved = &reserved;
    src.appData = &srcApp;
    before = src;
    memset(&dest, 0, sizeof(dest));
    dest.appData = &destApp;

    TRLX_cloneFrameList(&dest, &src);

    // Comparing the whole record covers the count, frames and pointers at once. After a clone both
    // lists point at the same frames.
    EXPECT_EQ(0, memcmp(&src, &before, sizeof(src)));
    EXPECT_EQ(7u, dest.numFrames);
    for (UInt32 i = 0; i < 7; i++) {
        EXPECT_EQ(src.frames[i], dest.frames[i]);
    }
    EXPECT_EQ(&cfg, dest.perListCfg);
    EXPECT_EQ(&drvData, dest.drvData);
    EXPECT_EQ(&reserved, dest.reserved);
    EXPECT_EQ(&destApp, dest.appData);
}

TEST_F(TrlxUtilsTest, CopyProcessListMovesLists)
{
    // Left uninitialised, as the test only follows their addresses.
    TRLX_FrameList lists[8];
    TRLX_ProcessList src, dest;
    int drvData, reserved;
    memset(&src, 0, sizeof(src));
    memset(&dest, 0, sizeof(dest));
    src.numInLists = 3U;
    src.numOutLists = 1U;
    for (UInt32 i = 0; i < 3; i++) {
        src.inFrameList[i] = &lists[i];
    }
    src.outFrameList[0] = &lists[4];
    src.outFrameList[1] = &lists[5]; /* beyond the count: stays */
    src.drvData = &drvData;
    src.reserved = &reserved;

    TRLX_copyProcessList(&dest, &src);

    EXPECT_EQ(3u, dest.numInLists);
    EXPECT_EQ(1u, dest.numOutLists);
    for (UInt32 i = 0; i < 3; i++) {
        EXPECT_EQ(&lists[i], dest.inFrameList[i]);
        EXPECT_EQ(nullptr, src.inFrameList[i]);
    }
    EXPECT_EQ(&lists[4], dest.outFrameList[0]);
    EXPECT_EQ(nullptr, src.outFrameList[0]);
    EXPECT_EQ(&lists[5], src.outFrameList[1]);
    EXPECT_EQ(nullptr, dest.outFrameList[1]);
    EXPECT_EQ(&drvData, dest.drvData);
    EXPECT_EQ(&reserved, dest.reserved);
    // The count survives although the counted entries are now NULL, so the source is not a valid
    // request until lists are put back.
    EXPECT_EQ(3u, src.numInLists);
}

/* A host may rewrite a count after the driver checked its list: a move
 * with a count past the record refuses, moves nothing and never asserts
 * (jx_testmain fails a test that parks). */
TEST_F(TrlxUtilsTest, MovesRefuseCountsPastTheRecord)
{
    TRLX_FrameList src, dest, before;
    // All 64 entries are filled, so a move that clamped the count instead of refusing would show
    // in both records.
    fill(&src, 64U);
    src.numFrames = 65U; /* rewritten after the check */
    memset(&dest, 0, sizeof(dest));
    before = src;

    TRLX_copyFrameList(&dest, &src);
    TRLX_cloneFrameList(&dest, &src);
    EXPECT_EQ(0, memcmp(&src, &before, sizeof(src)));
    EXPECT_EQ(0u, dest.numFrames);
    EXPECT_EQ(nullptr, dest.frames[0]);

    TRLX_FrameList lists[2];
    TRLX_ProcessList pl, plDest;
    memset(&pl, 0, sizeof(pl));
    memset(&plDest, 0, sizeof(plDest));
    // Only the input count is too high, yet the single valid output must stay put too: the move is
    // all or nothing.
    pl.numInLists = 5U;
    pl.numOutLists = 1U;
    pl.inFrameList[0] = &lists[0];
    pl.outFrameList[0] = &lists[1];
    TRLX_copyProcessList(&plDest, &pl);
    EXPECT_EQ(&lists[0], pl.inFrameList[0]);
    EXPECT_EQ(&lists[1], pl.outFrameList[0]);
    EXPECT_EQ(nullptr, plDest.inFrameList[0]);
    EXPECT_EQ(0u, plDest.numInLists);

    const std::vector<std::string> r = reasons();
    ASSERT_EQ(3u, r.size());
    EXPECT_EQ("EBADARGS: Number of frames 65 exceeds TRLX max, list not moved!!\n", r[0]);
    EXPECT_EQ(r[0], r[1]);
    EXPECT_EQ("EBADARGS: 5 in / 1 out lists exceed the process list, not moved!!\n", r[2]);
    EXPECT_TRUE(sim::parks().empty());
}

/* --------------------------------------------------------------- tables */

TEST(TrlxTablesTest, StandardNamesInValueOrder)
{
    // A wrong size ends the test here, before the loops index the table.
    ASSERT_EQ(48u, sizeof(gTdmStdStrTable) / sizeof(gTdmStdStrTable[0]));
    for (UInt32 i = 0; i < 48; i++) {
        // Position equals value, so a standard can index the table directly, as the spot checks
        // do.
        EXPECT_EQ(i, gTdmStdStrTable[i].standard);
        ASSERT_NE(nullptr, gTdmStdStrTable[i].stdStr);
    }
    /* The names that end in a rate drop the underscore before it. */
    for (UInt32 i = TRLX_STD_720P_60; i <= TRLX_STD_UXGA_60; i++) {
        EXPECT_EQ(nullptr, strchr(gTdmStdStrTable[i].stdStr, '_')) << gTdmStdStrTable[i].stdStr;
    }
    EXPECT_EQ(29u, TRLX_STD_UXGA_60 - TRLX_STD_720P_60 + 1U);

    const struct {
        TRLX_Standard std;
        const char *name;
    } spot[] = {
        {TRLX_STD_NTSC, "NTSC"},           {TRLX_STD_HALF_D1, "HALF_D1"},
        {TRLX_STD_576P, "576P"},           {TRLX_STD_720P_60, "720P60"},
        {TRLX_STD_1080I_50, "1080I50"},    {TRLX_STD_1080P_24, "1080P24"},
        {TRLX_STD_VGA_72, "VGA72"},        {TRLX_STD_SXGAP_75, "SXGAP75"},
        {TRLX_STD_UXGA_60, "UXGA60"},      {TRLX_STD_MUX_2CH_HALF_D1, "MUX_2CH_HALF_D1"},
        {TRLX_STD_MUX_4CH_CIF, "MUX_4CH_CIF"}, {TRLX_STD_AUTO_DETECT, "AUTO_DETECT"},
        {TRLX_STD_CUSTOM, "CUSTOM"},
    };
    for (const auto &s : spot) {
        EXPECT_STREQ(s.name, gTdmStdStrTable[s.std].stdStr);
    }
}

TEST(TrlxTablesTest, DataFormatNamesInValueOrder)
{
    ASSERT_EQ(67u, sizeof(gTdmDataFmtStrTable) / sizeof(gTdmDataFmtStrTable[0]));
    EXPECT_EQ(static_cast<UInt32>(TRLX_DF_YUV422I_UYVY), gTdmDataFmtStrTable[0].dataFmt);
    EXPECT_EQ(static_cast<UInt32>(TRLX_DF_INVALID), gTdmDataFmtStrTable[66].dataFmt);
    /* Consecutive within each group; groups start at 0x1000, 0x2000, 0x3000. */
    const UInt32 groupStart[] = {0U, 12U, 32U, 62U};
    const UInt32 groupBase[] = {0x0000U, 0x1000U, 0x2000U, 0x3000U};
    for (UInt32 g = 0; g < 4; g++) {
        const UInt32 end = (g < 3) ? groupStart[g + 1] : 67U;
        for (UInt32 i = groupStart[g]; i < end; i++) {
            EXPECT_EQ(groupBase[g] + (i - groupStart[g]), gTdmDataFmtStrTable[i].dataFmt) << i;
        }
    }
    const struct {
        UInt32 index;
        const char *name;
    } spot[] = {
        {0, "YUV422I_UYVY"},  {11, "YUV444I"},        {12, "RGB16_565"},
        {31, "BGRA32_8888"},  {32, "BITMAP8"},        {46, "BITMAP1_OFFSET7"},
        {47, "BITMAP8_BGRA32"}, {61, "BITMAP1_BGRA32_OFFSET7"}, {62, "BAYER_RAW"},
        {66, "INVALID"},
    };
    // Looked up by position, since the values jump between groups and cannot serve as indexes.
    for (const auto &s : spot) {
        EXPECT_STREQ(s.name, gTdmDataFmtStrTable[s.index].dataFmtStr);
    }
}

TEST(TrlxTablesTest, ModeTable)
{
    ASSERT_EQ(35u, sizeof(gTdmStdInfoTable) / sizeof(gTdmStdInfoTable[0]));
    /* In standard order, each standard once; porches, syncs, reserved 0. */
    for (UInt32 i = 0; i < 35; i++) {
        const TRLX_ModeInfo &m = gTdmStdInfoTable[i];
        if (i > 0) {
            // Strictly less proves both ascending order and the absence of duplicates.
            EXPECT_LT(gTdmStdInfoTable[i - 1].standard, m.standard);
        }
        EXPECT_EQ(0u, m.hFrontPorch + m.hBackPorch + m.hSyncLen + m.vFrontPorch + m.vBackPorch +
                          m.vSyncLen + m.reserved[0] + m.reserved[1] + m.reserved[2] + m.reserved[3]);
        // These standards must have no row, and there are 35 rows against 48 names, so a search of
        // this table by standard can find nothing.
        const bool noRaster = (m.standard == TRLX_STD_CIF) || (m.standard == TRLX_STD_HALF_D1) ||
                              (m.standard == TRLX_STD_D1) || (m.standard >= TRLX_STD_MUX_2CH_D1);
        EXPECT_FALSE(noRaster) << m.standard;
    }

    // The interlaced 1080I_60 row has a rate of 30 and a clock of 74250, half the 60 and 148500 of
    // 1080P_60.
    const TRLX_ModeInfo spot[] = {
        {TRLX_STD_NTSC, 720, 480, TRLX_SF_INTERLACED, 27000, 30, 0, 0, 0, 0, 0, 0, {}},
        {TRLX_STD_576P, 720, 576, TRLX_SF_PROGRESSIVE, 27000, 50, 0, 0, 0, 0, 0, 0, {}},
        {TRLX_STD_1080I_60, 1920, 1080, TRLX_SF_INTERLACED, 74250, 30, 0, 0, 0, 0, 0, 0, {}},
        {TRLX_STD_1080P_60, 1920, 1080, TRLX_SF_PROGRESSIVE, 148500, 60, 0, 0, 0, 0, 0, 0, {}},
        {TRLX_STD_VGA_60, 640, 480, TRLX_SF_PROGRESSIVE, 25175, 60, 0, 0, 0, 0, 0, 0, {}},
        {TRLX_STD_SVGA_75, 800, 600, TRLX_SF_PROGRESSIVE, 49500, 75, 0, 0, 0, 0, 0, 0, {}},
        {TRLX_STD_WXGA_75, 1280, 768, TRLX_SF_PROGRESSIVE, 102250, 75, 0, 0, 0, 0, 0, 0, {}},
        {TRLX_STD_SXGAP_60, 1400, 1050, TRLX_SF_PROGRESSIVE, 121750, 60, 0, 0, 0, 0, 0, 0, {}},
        {TRLX_STD_UXGA_60, 1600, 1200, TRLX_SF_PROGRESSIVE, 162000, 60, 0, 0, 0, 0, 0, 0, {}},
    };
    for (const TRLX_ModeInfo &want : spot) {
        // The table skips some standards, so a row is searched for, not indexed. Without a match
        // got stays NULL, and the ASSERT ends the test before memcmp reads it.
        const TRLX_ModeInfo *got = NULL;
        for (const TRLX_ModeInfo &m : gTdmStdInfoTable) {
            if (m.standard == want.standard) {
                got = &m;
            }
        }
        ASSERT_NE(nullptr, got) << want.standard;
        EXPECT_EQ(0, memcmp(&want, got, sizeof(want))) << gTdmStdStrTable[want.standard].stdStr;
    }
}

} // namespace
