/*
 * Digitizer driver: mode table choice, the older-silicon sync values, the
 * output formatter and colour converter, refused standards and formats,
 * the board's video filter, video status, outputs, register access and
 * create/delete.
 */
#include <string.h>

#include <gtest/gtest.h>

#include "devices/digitor/src/jorvdrv_digitor.h"
#include "devices/test/jorv_deviceTestUtil.h"
#include "platforms/src/jorv_platformCommon.h"
#include "platforms/zerb/src/jorv_platformZerbDevice.h"

namespace {

using extdevtest::inTask;
using extdevtest::lastWrite;
using extdevtest::RegWrites;

// Capture mode used wherever a test wants the discrete-sync tables; 0 and 3 are the values these
// tests use for embedded sync.
constexpr UInt32 kDiscSync = 6u;

// Fixture that opens the simulated board bus, fills in the platform globals, initialises the
// driver and creates one handle. Tests then go through control() and setMode(), and check what
// reached the digitizer model returned by dev().
class DigitorTest : public SimTest {
protected:
    void SetUp() override { setUpBoard(sim::Board::Catalog, JORV_PLATFORM_BOARD_CATALOG); }

    // Order matters here: the bus and the platform globals are set first, then init, then create.
    // platform_ and rev_ are read here, so a derived fixture that wants other silicon has to
    // assign them before this call. A failed ASSERT leaves just this function, as it does in any
    // helper that returns void.
    void setUpBoard(sim::Board board, Jorv_PlatformBoardId id,
                    Jorv_PlatformBoardRev vcCard = JORV_PLATFORM_BOARD_REV_UNKNOWN)
    {
        extdevtest::openBoardBus(board);
        /* The platform state as start-up and board detection leave it. */
        gPlatformCommonObj.platformId = platform_;
        gPlatformCommonObj.cpuRev = rev_;
        gPlatformCommonObj.platBoardId = id;
        gZerbBoardVer.vcCard = vcCard;
        // A revision B card gets expander address 0x21, the other values 0x27. The revision B test
        // relies on this when it looks for its port write on boardExpander21().
        gZerbBoardVer.vcIoExpAddr = (vcCard == JORV_PLATFORM_BOARD_REV_B) ? 0x21u : 0x27u;
        gZerbBoardVer.caIoExpAddr = 0x21u;
        /* The record the board's device initialisation hands the driver. */
        static Jorv_DigitorInitParams prm;
        // Assigned on each call rather than in the initialiser: a static is initialised once, so a
        // later test in the same process would otherwise keep the platform and revision of the
        // first one.
        prm = {platform_, rev_, Jorv_platformZerbSetVideoFilter};
        // The lambda captures nothing and can still name prm because prm is static.
        ASSERT_EQ(inTask([] { return Jorv_digitorInit(&prm); }), TRLX_SOK);
        // One device at the port, so commands that check the device number accept 0 and refuse 1.
        h_ = create(1u);
        ASSERT_NE(h_, nullptr);
    }

    // Defaults under which discrete sync keeps the plain table values; RevisionCase covers the
    // combinations that don't.
    Jorv_PlatformId platform_ = JORV_PLATFORM_ID_EVM_ZERB;
    Jorv_PlatformCpuRev rev_ = JORV_PLATFORM_CPU_REV_2_1;

    static sim::DigitorModel &dev() { return sim::boardDigitor(); }

    // Creates a handle on the test bus at the model's default address. Unlike control(), it calls
    // the driver directly and not through inTask(). The result is the handle, nullptr on failure,
    // with the status code passed out through retVal if the caller asks for it.
    static Tdrv_Handle create(UInt32 numDevices, Int32 *retVal = nullptr)
    {
        Jorv_VideoDecoderCreateParams a;
        memset(&a, 0, sizeof a);
        a.deviceI2cInstId = extdevtest::kBus;
        a.numDevicesAtPort = numDevices;
        a.deviceI2cAddr[0] = sim::DigitorModel::DEFAULT_ADDRESS;
        // Starts at a value that is no expected status, so a create that left the record alone
        // would show up in a caller that compares retVal.
        Jorv_VideoDecoderCreateStatus st = {0x1234};
        Tdrv_Handle h = Jorv_digitorCreate(JORV_DRVID_DIGITOR, 0u, &a, &st, nullptr);
        if (retVal != nullptr) {
            *retVal = st.retVal;
        }
        return h;
    }

    // Runs the command in a task and returns its result. It always uses h_; tests with a second
    // handle or a null one call Jorv_digitorControl themselves.
    Int32 control(UInt32 cmd, void *args = nullptr, void *status = nullptr)
    {
        return inTask([&] { return Jorv_digitorControl(h_, cmd, args, status); });
    }

    // Sends a mode record in which everything but the standard, capture mode and format is zero.
    // The default format, UYVY, needs no colour conversion for 1080i (see the FormatCase list).
    Int32 setMode(UInt32 standard, UInt32 captureMode, UInt32 format = TRLX_DF_YUV422I_UYVY)
    {
        Jorv_VideoDecoderVideoModeParams m;
        memset(&m, 0, sizeof m);
        m.standard = standard;
        m.videoCaptureMode = captureMode;
        m.videoDataFormat = format;
        return control(JORV_VIDDEC_CMD_SET_VIDEO_MODE, &m);
    }

    /* The 27 mode registers of the last mode block (a block starts with
     * register 0x01; later writes, e.g. the converter's 0x18, are not in it). */
    static std::vector<int> modeRegs()
    {
        const auto &w = dev().regWrites();
        // Stays at the end of the log if no block start is found, which makes all 27 results -1.
        size_t start = w.size();
        // Runs through the whole log without stopping at a match, so the last block start wins
        // when a test sets more than one mode.
        for (size_t i = 0; i < w.size(); i++) {
            if (w[i].reg == gDigitorModeAddrList[0]) {
                start = i;
            }
        }
        std::vector<int> out;
        for (size_t k = 0; k < JORV_DIGITOR_NUM_MODE_REGS; k++) {
            const size_t i = start + k;
            // The block has to be 27 consecutive writes in address-list order. A missing or
            // misplaced write yields -1, which no register byte can equal, so the comparison with
            // a table fails at that position.
            out.push_back((i < w.size() && w[i].reg == gDigitorModeAddrList[k]) ? w[i].value : -1);
        }
        return out;
    }

    // Widens the bytes to int so that a table compares directly with modeRegs(), whose -1 entries
    // don't fit in a UInt8.
    static std::vector<int> tableAsInts(const UInt8 *t)
    {
        return std::vector<int>(t, t + JORV_DIGITOR_NUM_MODE_REGS);
    }

    Tdrv_Handle h_ = nullptr;
};

/* ------------------------------------------------------ mode tables */

struct TableCase {
    UInt32 standard;
    UInt32 captureMode;
    // The table expected on the wire, compared byte for byte with the mode block.
    const UInt8 *table;
};

/* Test names show the case, not its bytes. */
void PrintTo(const TableCase &c, std::ostream *os)
{
    *os << "standard " << c.standard << ", capture mode " << c.captureMode;
}

class DigitorTableTest : public DigitorTest, public ::testing::WithParamInterface<TableCase> {};

// Checks the block as the device received it, so both the choice of table and the write order are
// covered. The outputs must still be off at the end, because setting a mode doesn't start them.
TEST_P(DigitorTableTest, StandardAndCaptureModeChooseTheTable)
{
    const TableCase &c = GetParam();
    dev().clearRegWrites();
    ASSERT_EQ(setMode(c.standard, c.captureMode), TRLX_SOK);
    EXPECT_EQ(modeRegs(), tableAsInts(c.table));
    /* The outputs stay off until the host starts them. */
    EXPECT_FALSE(dev().outputsEnabled());
}

// Auto-detect shares the 1080i tables, and SXGA has one table whatever the capture mode. Modes 0
// and 3 both count as embedded sync.
INSTANTIATE_TEST_SUITE_P(
    Standards, DigitorTableTest,
    ::testing::Values(TableCase{TRLX_STD_1080P_60, 0u, gDigitorValue1080p60EmbSync},
                      TableCase{TRLX_STD_1080P_60, kDiscSync, gDigitorValue1080p60DiscSync},
                      TableCase{TRLX_STD_1080I_60, 3u, gDigitorValue1080i60EmbSync},
                      TableCase{TRLX_STD_1080I_60, kDiscSync, gDigitorValue1080i60DiscSync},
                      TableCase{TRLX_STD_AUTO_DETECT, 0u, gDigitorValue1080i60EmbSync},
                      TableCase{TRLX_STD_AUTO_DETECT, kDiscSync, gDigitorValue1080i60DiscSync},
                      /* 720p with embedded syncs uses the 1080i values */
                      TableCase{TRLX_STD_720P_60, 0u, gDigitorValue1080i60EmbSync},
                      TableCase{TRLX_STD_720P_60, kDiscSync, gDigitorValue720p60DiscSync},
                      TableCase{TRLX_STD_SXGA_60, 0u, gDigitorValueSxga60},
                      TableCase{TRLX_STD_SXGA_60, kDiscSync, gDigitorValueSxga60}));

// Pins the order of the first writes: outputs off, reset, default register, then the table. The
// two registers are preset so that a plain overwrite could be told from a read-modify-write.
TEST_F(DigitorTest, ModeSequenceResetsThenWritesDefaultThenTable)
{
    // Bit 0 is an output-off bit: 0x12 has it clear, and setting it gives the 0x13 expected as the
    // first write.
    dev().pokeReg(0x17u, 0x12u); /* outputs on */
    dev().pokeReg(0x0Fu, 0x40u);
    dev().clearRegWrites();
    ASSERT_EQ(setMode(TRLX_STD_1080P_60, 0u), TRLX_SOK);
    const RegWrites w = extdevtest::writesOf(dev());
    // Three writes precede the 27 table writes, so fewer than 30 means the sequence broke off.
    // ASSERT also keeps the indexing below within the log.
    ASSERT_GE(w.size(), 3u + JORV_DIGITOR_NUM_MODE_REGS);
    EXPECT_EQ(w[0], std::make_pair(UInt8{0x17u}, UInt8{0x13u})); /* outputs off, other bits kept */
    EXPECT_EQ(w[1], std::make_pair(UInt8{0x0Fu}, UInt8{0x42u})); /* power control: reset bit */
    EXPECT_EQ(w[2], std::make_pair(UInt8{0x17u}, UInt8{0x13u})); /* the default register */
    EXPECT_EQ(w[3].first, 0x01u);
}

struct RevisionCase {
    Jorv_PlatformId platform;
    Jorv_PlatformCpuRev rev;
    // True if this platform and revision must get the older sync-separator values.
    bool oldValues;
};

void PrintTo(const RevisionCase &c, std::ostream *os)
{
    *os << "platform " << c.platform << ", silicon " << c.rev;
}

class DigitorRevisionTest : public DigitorTest, public ::testing::WithParamInterface<RevisionCase> {
protected:
    // Both members are set before the base SetUp runs, since that is where they are copied into
    // the init record; set afterwards, they would not reach the driver.
    void SetUp() override
    {
        platform_ = GetParam().platform;
        rev_ = GetParam().rev;
        DigitorTest::SetUp();
    }
};

// With discrete sync, older silicon gets 00 00 01 01 in registers 0x44 to 0x47 in place of the
// table's 05 00 2D 00. The driver must make this change on a copy, as the tables are shared by all
// handles.
TEST_P(DigitorRevisionTest, DiscreteSyncOnOlderSiliconChangesFourRegisters)
{
    const RevisionCase &c = GetParam();
    ASSERT_EQ(setMode(TRLX_STD_1080P_60, kDiscSync), TRLX_SOK);
    const std::vector<int> expected = c.oldValues ? std::vector<int>{0x00, 0x00, 0x01, 0x01}
                                                  : std::vector<int>{0x05, 0x00, 0x2D, 0x00};
    // Kept in a local because begin() and end() must come from the same vector; two calls to
    // modeRegs() would give iterators into two different temporaries.
    const std::vector<int> regs = modeRegs();
    // Indexes 21 to 24 of the block; the end iterator at 25 is exclusive.
    EXPECT_EQ(std::vector<int>(regs.begin() + 21, regs.begin() + 25), expected); /* 0x44 .. 0x47 */
    /* The tables themselves are not changed. */
    EXPECT_EQ(gDigitorValue1080p60DiscSync[21], 0x05u);
}

// The limit depends on the platform: revision 2.0 is old on EVM_ZERB but not on EVM_ZERA, where
// 1.1 still is. SIM_ZERB gets the old values even at 2.1.
INSTANTIATE_TEST_SUITE_P(Revisions, DigitorRevisionTest,
                         ::testing::Values(RevisionCase{JORV_PLATFORM_ID_EVM_ZERB, JORV_PLATFORM_CPU_REV_2_0, true},
                                           RevisionCase{JORV_PLATFORM_ID_EVM_ZERB, JORV_PLATFORM_CPU_REV_1_0, true},
                                           RevisionCase{JORV_PLATFORM_ID_EVM_ZERB, JORV_PLATFORM_CPU_REV_2_1, false},
                                           RevisionCase{JORV_PLATFORM_ID_EVM_ZERA, JORV_PLATFORM_CPU_REV_2_0, false},
                                           RevisionCase{JORV_PLATFORM_ID_EVM_ZERA, JORV_PLATFORM_CPU_REV_1_1, true},
                                           RevisionCase{JORV_PLATFORM_ID_SIM_ZERB, JORV_PLATFORM_CPU_REV_2_1, true}));

// Uses revision 1.0, which does change the discrete-sync values, to show that embedded sync is
// left alone.
class DigitorOldSiliconTest : public DigitorTest {
protected:
    void SetUp() override
    {
        rev_ = JORV_PLATFORM_CPU_REV_1_0;
        DigitorTest::SetUp();
    }
};

TEST_F(DigitorOldSiliconTest, EmbeddedSyncKeepsTheTableOnOlderSilicon)
{
    ASSERT_EQ(setMode(TRLX_STD_1080P_60, 0u), TRLX_SOK);
    EXPECT_EQ(modeRegs(), tableAsInts(gDigitorValue1080p60EmbSync));
}

/* ---------------------------------------------- formatter and converter */

struct FormatCase {
    UInt32 standard;
    UInt32 format;
    // Expected value of the output formatter register, 0x15.
    UInt8 outFormat;
    bool csc;
    // The nine expected coefficients; nullptr when csc is false, in which case it isn't read.
    const UInt16 *coeffs;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << "standard " << c.standard << ", format " << c.format;
}

class DigitorFormatTest : public DigitorTest, public ::testing::WithParamInterface<FormatCase> {};

// Checks the formatter value, the converter enable in register 0x18, and the coefficients. Where
// no conversion is due, the coefficient registers must not be written at all.
TEST_P(DigitorFormatTest, FormatterAndConverter)
{
    const FormatCase &c = GetParam();
    // Empties the log so that a result of -1 from lastWrite() below means this mode change didn't
    // write the register.
    dev().clearRegWrites();
    ASSERT_EQ(setMode(c.standard, 0u, c.format), TRLX_SOK);
    EXPECT_EQ(lastWrite(dev(), 0x15u), c.outFormat);
    /* Register 0x18 is also a mode register (0x00 in every table). */
    EXPECT_EQ(dev().peekReg(0x18u), c.csc ? 0x10u : 0x00u);
    if (c.csc) {
        for (UInt32 k = 0u; k < JORV_DIGITOR_NUM_CSC_COEFFS; k++) {
            EXPECT_EQ(dev().coefficient(k), c.coeffs[k]) << k;
        }
    } else {
        // 0x4A to 0x5B is 18 registers, two bytes for each of the nine 16-bit coefficients.
        for (UInt8 r = 0x4Au; r <= 0x5Bu; r++) {
            EXPECT_EQ(lastWrite(dev(), r), -1) << int(r);
        }
    }
}

// Conversion happens when source and output differ in colour space: SXGA is treated as RGB and the
// 1080 standards as YUV. So SXGA to YUYV uses the RGB-to-YUV set, 1080i to RGB24 the opposite one,
// and SXGA to RGB24 none.
INSTANTIATE_TEST_SUITE_P(
    Formats, DigitorFormatTest,
    ::testing::Values(FormatCase{TRLX_STD_SXGA_60, TRLX_DF_YUV422I_YUYV, 0x47u, true, gDigitorCscCoeffRgb2Yuv},
                      FormatCase{TRLX_STD_1080I_60, TRLX_DF_RGB24_888, 0x04u, true, gDigitorCscCoeffYuv2Rgb},
                      FormatCase{TRLX_STD_SXGA_60, TRLX_DF_RGB24_888, 0x04u, false, nullptr},
                      FormatCase{TRLX_STD_1080I_60, TRLX_DF_YUV422I_UYVY, 0x47u, false, nullptr},
                      FormatCase{TRLX_STD_1080I_60, TRLX_DF_YUV422I_YVYU, 0x43u, false, nullptr},
                      FormatCase{TRLX_STD_1080I_60, TRLX_DF_YUV422I_VYUY, 0x43u, false, nullptr},
                      FormatCase{TRLX_STD_1080P_60, TRLX_DF_YUV422SP_UV, 0x47u, false, nullptr},
                      FormatCase{TRLX_STD_1080P_60, TRLX_DF_YUV422P, 0x47u, false, nullptr},
                      FormatCase{TRLX_STD_1080P_60, TRLX_DF_YUV444P, 0x44u, false, nullptr},
                      FormatCase{TRLX_STD_SXGA_60, TRLX_DF_YUV444I, 0x44u, true, gDigitorCscCoeffRgb2Yuv}));

// The format is checked late: a refused one still leaves the new mode table in the device, while
// formatter register 0x15 stays untouched. A caller can't take this error to mean that nothing
// changed.
TEST_F(DigitorTest, RefusedFormatComesAfterTheModeRegisters)
{
    dev().clearRegWrites();
    EXPECT_EQ(setMode(TRLX_STD_1080P_60, 0u, TRLX_DF_YUV420SP_UV), TRLX_EINVALID_PARAMS);
    EXPECT_EQ(modeRegs(), tableAsInts(gDigitorValue1080p60EmbSync));
    EXPECT_EQ(lastWrite(dev(), 0x15u), -1);
    EXPECT_TRUE(sim::debugLogContains("Invalid data format\n"));
    EXPECT_TRUE(sim::debugLogContains("Setup video failed\n"));
}

// A bad standard, unlike a bad format, is caught before the table is written. Register 0x01 opens
// the mode block, so its absence from the log shows that no block was started.
TEST_F(DigitorTest, RefusedStandardWritesNoModeRegister)
{
    dev().clearRegWrites();
    EXPECT_EQ(setMode(TRLX_STD_NTSC, 0u), TRLX_EINVALID_PARAMS);
    EXPECT_EQ(lastWrite(dev(), 0x01u), -1);
    EXPECT_TRUE(sim::debugLogContains("Invalid standard\n"));
}

/* A failed default write does not stop the mode registers, and its own
 * failure is the result. */
TEST_F(DigitorTest, DefaultWriteFailureIsReportedAfterTheTable)
{
    dev().pokeReg(0x17u, 0x13u);
    // Refuses register 0x17 alone, the one the default list writes; the mode registers still get
    // through.
    dev().nackRegs.insert(0x17u);
    // Calls the setup step itself and not the command, so the result can't come from another step
    // that also writes 0x17, such as switching the outputs off.
    EXPECT_EQ(inTask([&] {
                  Jorv_VideoDecoderVideoModeParams m;
                  memset(&m, 0, sizeof m);
                  m.standard = TRLX_STD_1080P_60;
                  return Jorv_digitorSetupVideo(static_cast<Jorv_DigitorHandleObj *>(h_), &m);
              }),
              TRLX_EFAIL);
    EXPECT_EQ(modeRegs(), tableAsInts(gDigitorValue1080p60EmbSync));
    EXPECT_EQ(lastWrite(dev(), 0x15u), -1);
}

/* ------------------------------------------------------------ filters */

TEST_F(DigitorTest, CatalogBoardSetsFiltrbBehindItsExpander)
{
    // Port 0 starts at 0x3A (0011 1010) and must become 0x4A (0100 1010): bits 7:6 change to 01,
    // bits 5:4 are cleared and the low nibble stays. Port 1 must be written back as it was read.
    sim::boardExpander21().setPorts(0x3Au, 0x5Cu);
    const UInt32 t0 = sim::ticks();
    ASSERT_EQ(setMode(TRLX_STD_1080I_60, 0u), TRLX_SOK);
    // A mode change has to include at least 500 ticks of waiting.
    EXPECT_GE(sim::ticks() - t0, 500u);
    // One write carries both ports; the count is asserted before element 0 is read.
    ASSERT_EQ(sim::boardExpander21().portWrites().size(), 1u);
    EXPECT_EQ(sim::boardExpander21().portWrites()[0][0], 0x4Au); /* low nibble kept, bits 7:6 = 01 */
    EXPECT_EQ(sim::boardExpander21().portWrites()[0][1], 0x5Cu);
}

// The filter is set before the mode table, so when its expander doesn't answer the command fails
// and register 0x01 is never written.
TEST_F(DigitorTest, FilterFailureStopsTheMode)
{
    sim::boardExpander21().absent = true;
    dev().clearRegWrites();
    EXPECT_EQ(setMode(TRLX_STD_1080I_60, 0u), TRLX_EFAIL);
    EXPECT_TRUE(sim::debugLogContains("FILTR filter programming failed\n"));
    EXPECT_EQ(lastWrite(dev(), 0x01u), -1);
}

class DigitorVcTest : public DigitorTest {
protected:
    // Left empty so that each test can choose its board and card. A test must call setUpBoard()
    // before anything else, as h_ is null until then.
    void SetUp() override {}
};

TEST_F(DigitorVcTest, RevisionACardProgramsFiltra)
{
    setUpBoard(sim::Board::VcRevA, JORV_PLATFORM_BOARD_VC, JORV_PLATFORM_BOARD_REV_A);
    ASSERT_EQ(setMode(TRLX_STD_1080I_60, 0u), TRLX_SOK);
    // Three registers, written in ascending order with the same value; an extra or missing write
    // fails the comparison.
    EXPECT_EQ(extdevtest::writesOf(sim::boardFiltra()), (RegWrites{{1u, 0x94u}, {2u, 0x94u}, {3u, 0x94u}}));
}

TEST_F(DigitorVcTest, RevisionBCardProgramsFiltrb)
{
    setUpBoard(sim::Board::VcRevB, JORV_PLATFORM_BOARD_VC, JORV_PLATFORM_BOARD_REV_B);
    ASSERT_EQ(setMode(TRLX_STD_SXGA_60, 0u), TRLX_SOK);
    ASSERT_EQ(sim::boardExpander21().portWrites().size(), 1u);
    // From 0xFF, bits 7:6 are set to 11, bits 5:4 are cleared and the low nibble stays F, which
    // gives 0xCF.
    EXPECT_EQ(sim::boardExpander21().portWrites()[0][0], 0xCFu); /* full HD: 11, from 0xFF */
}

// On this board an unidentified card is an error, because the filter type follows from the card
// revision. Nothing may be sent to the filter on a guess.
TEST_F(DigitorVcTest, UnknownCardIsAFilterFailure)
{
    setUpBoard(sim::Board::VcRevA, JORV_PLATFORM_BOARD_VC, JORV_PLATFORM_BOARD_REV_UNKNOWN);
    EXPECT_EQ(setMode(TRLX_STD_1080I_60, 0u), TRLX_EFAIL);
    EXPECT_TRUE(sim::boardFiltra().regWrites().empty());
}

// An unknown board, in contrast to an unknown card, counts as having no filter: the callback
// succeeds without a transfer and the mode is set.
TEST_F(DigitorVcTest, BoardWithoutFilterNeedsNone)
{
    setUpBoard(sim::Board::VcRevA, JORV_PLATFORM_BOARD_UNKNOWN);
    ASSERT_EQ(setMode(TRLX_STD_1080I_60, 0u), TRLX_SOK);
    EXPECT_TRUE(sim::boardFiltra().regWrites().empty());
    EXPECT_TRUE(sim::boardVcExpanderA().portWrites().empty());
}

/* ------------------------------------------------------------- status */

TEST_F(DigitorTest, VideoStatusWaitsThenReadsTheTiming)
{
    // 1125 lines of 2200, progressive, with sync flag 0x02, which is enough on its own to count as
    // a detected signal.
    dev().setSignal(1125u, 2200u, true, 0x02u);
    Jorv_VideoDecoderVideoStatusParams p = {3u};
    Jorv_VideoDecoderVideoStatus st;
    // Filled with 0xEE so that a field expected to be 0, such as isInterlaced, passes only if the
    // driver wrote it.
    memset(&st, 0xEE, sizeof st);
    const UInt32 t0 = sim::ticks();
    ASSERT_EQ(control(JORV_VIDDEC_CMD_GET_VIDEO_STATUS, &p, &st), TRLX_SOK);
    // The command must wait at least 100 ticks before it returns.
    EXPECT_GE(sim::ticks() - t0, 100u);
    EXPECT_EQ(st.isVideoDetect, 1u);
    EXPECT_EQ(st.frameHeight, 1125u);
    EXPECT_EQ(st.frameWidth, 2200u);
    EXPECT_EQ(st.isInterlaced, 0u);
    // Integer division: 2200 * 1125 / 27 = 2475000 / 27, which is cut to 91666.
    EXPECT_EQ(st.frameInterval, 2200u * 1125u / 27u);

    /* Interlaced, hsync and vsync only (bits 4 and 7). */
    dev().setSignal(562u, 2200u, false, 0x90u);
    ASSERT_EQ(control(JORV_VIDDEC_CMD_GET_VIDEO_STATUS, &p, &st), TRLX_SOK);
    EXPECT_EQ(st.isVideoDetect, 1u);
    EXPECT_EQ(st.isInterlaced, 1u);
    /* Only one of them: no signal. */
    dev().setSignal(562u, 2200u, false, 0x10u);
    ASSERT_EQ(control(JORV_VIDDEC_CMD_GET_VIDEO_STATUS, &p, &st), TRLX_SOK);
    EXPECT_EQ(st.isVideoDetect, 0u);
}

// The missing status record is noticed only after the wait, so even this refused call takes 100
// ticks or more.
TEST_F(DigitorTest, VideoStatusWithoutRecordStillWaits)
{
    Jorv_VideoDecoderVideoStatusParams p = {0u};
    const UInt32 t0 = sim::ticks();
    EXPECT_EQ(control(JORV_VIDDEC_CMD_GET_VIDEO_STATUS, &p, nullptr), TRLX_EBADARGS);
    EXPECT_GE(sim::ticks() - t0, 100u);
}

/* ---------------------------------------------- outputs, chip, registers */

TEST_F(DigitorTest, StartAndStopToggleOnlyBitZero)
{
    // 0xA5 has bit 0 set, so start must clear it (0xA4) and stop must set it again, with the other
    // seven bits unchanged.
    dev().pokeReg(0x17u, 0xA5u);
    ASSERT_EQ(control(TRLX_CMD_START), TRLX_SOK);
    EXPECT_EQ(dev().peekReg(0x17u), 0xA4u);
    ASSERT_EQ(control(TRLX_CMD_STOP), TRLX_SOK);
    EXPECT_EQ(dev().peekReg(0x17u), 0xA5u);
    // The bit is changed by reading the register first, so with the device gone it is the read
    // that fails; both the transfer and the command then log an error.
    dev().absent = true;
    EXPECT_EQ(control(TRLX_CMD_START), TRLX_EFAIL);
    EXPECT_TRUE(sim::debugLogContains("I2C read failed\n"));
    EXPECT_TRUE(sim::debugLogContains("Output enable failed\n"));
}

TEST_F(DigitorTest, ChipIdIsFixedWithTheRevisionRegister)
{
    dev().setRevision(0x22u);
    Jorv_VideoDecoderChipIdParams p = {0u};
    Jorv_VideoDecoderChipIdStatus st;
    // Prefilled so that the zero firmwareVersion below must come from the driver.
    memset(&st, 0xEE, sizeof st);
    ASSERT_EQ(control(JORV_VIDDEC_CMD_GET_CHIP_ID, &p, &st), TRLX_SOK);
    EXPECT_EQ(st.chipId, 0x6A19u);
    EXPECT_EQ(st.chipRevision, 0x22u);
    EXPECT_EQ(st.firmwareVersion, 0u);
    // The handle was created for one device, so 0 is the only valid device number.
    p.deviceNum = 1u;
    EXPECT_EQ(control(JORV_VIDDEC_CMD_GET_CHIP_ID, &p, &st), TRLX_EBADARGS);
}

TEST_F(DigitorTest, RegisterAccessChecksItsRecord)
{
    // Both lists come from hostBytes() because the driver refuses register lists outside host
    // memory.
    UInt8 *regs = extdevtest::hostBytes({0x00u, 0x17u});
    UInt8 *vals = extdevtest::hostBytes({0xEEu, 0xEEu});
    // Fields in order: device number, register count, address list, value list.
    Jorv_VideoDecoderRegRdWrParams p = {0u, 2u, regs, vals};
    ASSERT_EQ(control(JORV_VIDDEC_CMD_REG_READ, &p), TRLX_SOK);
    EXPECT_EQ(vals[0], 0x01u);
    EXPECT_EQ(vals[1], 0x13u);

    // Emptied after the good read, so that the empty log checked at the end proves the refused
    // records caused no transfer.
    sim::i2cBus(extdevtest::kBus).clearLog();
    // Each record has one fault: zero count, no address list, no value list, device number 1 or 5,
    // and a count of 257, more than the 256 registers an 8-bit address can name.
    const Jorv_VideoDecoderRegRdWrParams bad[] = {
        {0u, 0u, regs, vals}, {0u, 2u, nullptr, vals}, {0u, 2u, regs, nullptr}, {1u, 2u, regs, vals},
        {5u, 2u, regs, vals}, {0u, 257u, regs, vals},
    };
    for (const Jorv_VideoDecoderRegRdWrParams &b : bad) {
        // control() takes a non-const pointer, so the command gets a copy of the const record.
        Jorv_VideoDecoderRegRdWrParams copy = b;
        EXPECT_EQ(control(JORV_VIDDEC_CMD_REG_READ, &copy), TRLX_EBADARGS);
        EXPECT_EQ(control(JORV_VIDDEC_CMD_REG_WRITE, &copy), TRLX_EBADARGS);
    }
    EXPECT_EQ(control(JORV_VIDDEC_CMD_REG_READ, nullptr), TRLX_EBADARGS);
    EXPECT_TRUE(sim::i2cBus(extdevtest::kBus).log().empty());
    EXPECT_TRUE(sim::debugLogContains("Null pointer/Invalid arguments\n"));
}

/* A register list outside host memory is refused before the handle lock,
 * the bus lock or the bus. */
class DigitorBadRegListTest : public DigitorTest, public ::testing::WithParamInterface<extdevtest::BadRegListCase> {};

// The shared helper gets a way to issue commands and the handle's lock, which it needs to check
// that the refusal comes before locking. The check on the write log is this driver's own addition.
TEST_P(DigitorBadRegListTest, IsRefusedBeforeAnyLockOrTransfer)
{
    dev().clearRegWrites();
    extdevtest::RegListTarget t;
    t.control = [this](UInt32 cmd, Jorv_VideoDecoderRegRdWrParams *rec) { return control(cmd, rec); };
    // A driver handle is the pool object's address, so the cast gives access to the lock inside
    // it.
    t.handleLock = static_cast<Jorv_DigitorHandleObj *>(h_)->lock;
    t.deviceNum = 0u;
    extdevtest::expectBadRegListRefused(GetParam(), t);
    EXPECT_TRUE(dev().regWrites().empty());
}

TEST_F(DigitorTest, MalformedRegisterRecordsAreBadArguments)
{
    dev().clearRegWrites();
    extdevtest::RegListTarget t;
    t.control = [this](UInt32 cmd, Jorv_VideoDecoderRegRdWrParams *rec) { return control(cmd, rec); };
    t.handleLock = static_cast<Jorv_DigitorHandleObj *>(h_)->lock;
    t.deviceNum = 0u;
    // The lists themselves are valid host memory, so a refusal must come from the rest of the
    // record.
    extdevtest::expectMalformedRegRecordsRefused(t, extdevtest::hostBytes({0x00u, 0x17u}),
                                                 extdevtest::hostBytes({0x01u, 0x13u}));
    EXPECT_TRUE(dev().regWrites().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DigitorBadRegListTest, ::testing::ValuesIn(extdevtest::kBadRegListCases));

// No arguments are passed, yet the result must be the unsupported-command code and not the
// bad-argument one.
TEST_F(DigitorTest, UnsupportedCommands)
{
    for (UInt32 cmd : {0x10060004u, 0x10060005u, 0x10060007u, 0x10070000u}) {
        EXPECT_EQ(control(cmd), TRLX_EUNSUPPORTED_CMD);
    }
    EXPECT_TRUE(sim::debugLogContains("Unsupported command\n"));
}

// Follows the four-entry handle pool until it is full. The fixture's h_ holds the first entry and
// h the second; the refused creates in between must not use one up, or third and fourth would
// fail.
TEST_F(DigitorTest, CreateAndDelete)
{
    Jorv_VideoDecoderCreateParams a;
    memset(&a, 0, sizeof a);
    a.deviceI2cInstId = extdevtest::kBus;
    a.numDevicesAtPort = 1u;
    a.deviceI2cAddr[0] = 0x5Du;
    /* No status record: the handle is made all the same. */
    Tdrv_Handle h = Jorv_digitorCreate(JORV_DRVID_DIGITOR, 0u, &a, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    Jorv_VideoDecoderChipIdParams p = {0u};
    Jorv_VideoDecoderChipIdStatus st;
    // Shows that the handle made without a status record works, by reading the chip through it.
    EXPECT_EQ(inTask([&] { return Jorv_digitorControl(h, JORV_VIDDEC_CMD_GET_CHIP_ID, &p, &st); }), TRLX_SOK);

    Jorv_VideoDecoderCreateStatus cs = {0x1234};
    EXPECT_EQ(Jorv_digitorCreate(JORV_DRVID_QUADEC, 0u, &a, &cs, nullptr), nullptr);
    EXPECT_EQ(cs.retVal, TRLX_EBADARGS);
    EXPECT_EQ(Jorv_digitorCreate(JORV_DRVID_DIGITOR, 0u, nullptr, &cs, nullptr), nullptr);
    EXPECT_EQ(cs.retVal, TRLX_EBADARGS);
    // 4 is not a valid bus instance. This has its own status code, apart from the bad-argument one
    // for a null record or a wrong driver id.
    a.deviceI2cInstId = 4u;
    EXPECT_EQ(Jorv_digitorCreate(JORV_DRVID_DIGITOR, 0u, &a, &cs, nullptr), nullptr);
    EXPECT_EQ(cs.retVal, TRLX_EINVALID_PARAMS);
    EXPECT_TRUE(sim::debugLogContains("Invalid I2C instance ID\n"));
    a.deviceI2cInstId = 2u;
    Tdrv_Handle third = create(1u);
    Tdrv_Handle fourth = create(1u);
    ASSERT_NE(third, nullptr);
    ASSERT_NE(fourth, nullptr);
    Int32 retVal = 0;
    // All four entries are now in use, so a fifth handle is refused with the allocation error.
    EXPECT_EQ(create(1u, &retVal), nullptr);
    EXPECT_EQ(retVal, TRLX_EALLOC);
    EXPECT_EQ(Jorv_digitorDelete(third, nullptr), TRLX_SOK);
    // Deleting an already free handle succeeds and changes nothing.
    EXPECT_EQ(Jorv_digitorDelete(third, nullptr), TRLX_SOK);
    // The freed entry is the only one available, so the new handle has the same address as the old
    // one.
    EXPECT_EQ(create(1u, &retVal), third);
    EXPECT_EQ(Jorv_digitorDelete(nullptr, nullptr), TRLX_EBADARGS);
    EXPECT_EQ(inTask([] { return Jorv_digitorControl(nullptr, TRLX_CMD_START, nullptr, nullptr); }), TRLX_EBADARGS);
}

} // namespace

namespace {

// Covers the ways init and create can fail part-way, and checks that each gives back what it had
// taken. It runs without the fixture because it needs the driver before init.
TEST(DigitorInitTest, LockAndRegistrationFailures)
{
    sim::failNth(sim::Resource::Semaphore, 1);
    EXPECT_EQ(Jorv_digitorInit(nullptr), TRLX_EALLOC);
    EXPECT_TRUE(sim::debugLogContains("Global semaphore create failed\n"));

    // Succeeds right after the failed attempt, so that failure must have left the driver
    // uninitialised.
    ASSERT_EQ(Jorv_digitorInit(nullptr), TRLX_SOK);
    const UInt32 live = sim::liveCount(sim::Resource::Semaphore);
    Semaphore_Handle lock = gJorvDigitorObj.lock;
    EXPECT_EQ(Jorv_digitorInit(nullptr), TRLX_EDRIVER_INUSE); /* a second init changes nothing */
    EXPECT_EQ(gJorvDigitorObj.lock, lock);
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), live);

    /* Registration refused (the slot is taken by another record). */
    sim::powerOnReset();
    // Static because the driver manager is given its address; it occupies the digitizer's driver
    // id so that the real registration is refused.
    static const TRLX_DrvOps squatter = {JORV_DRVID_DIGITOR, nullptr, nullptr, nullptr,
                                         nullptr,            nullptr, nullptr, nullptr};
    ASSERT_EQ(TRLX_registerDriver(&squatter), TRLX_SOK);
    EXPECT_EQ(Jorv_digitorInit(nullptr), TRLX_EDRIVER_INUSE);
    EXPECT_TRUE(sim::debugLogContains("Registering to TRLX driver manager failed\n"));
    // Init makes its lock before registering, so on refusal it has to delete the lock and clear
    // the pointer; the live count of 0 confirms the deletion.
    EXPECT_EQ(gJorvDigitorObj.lock, nullptr);
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), 0u);

    /* A handle whose lock cannot be made is given back. */
    Jorv_VideoDecoderCreateParams a;
    memset(&a, 0, sizeof a);
    a.deviceI2cInstId = 2u;
    a.deviceI2cAddr[0] = 0x5Du;
    // Also removes the record registered above, without which the next init would be refused
    // again.
    sim::powerOnReset();
    ASSERT_EQ(Jorv_digitorInit(nullptr), TRLX_SOK);
    // Armed after init, so that the semaphore that fails is the handle's own lock and not the pool
    // lock.
    sim::failNth(sim::Resource::Semaphore, 1);
    Jorv_VideoDecoderCreateStatus st = {0};
    EXPECT_EQ(Jorv_digitorCreate(JORV_DRVID_DIGITOR, 0u, &a, &st, nullptr), nullptr);
    EXPECT_EQ(st.retVal, TRLX_EALLOC);
    EXPECT_TRUE(sim::debugLogContains("Handle semaphore create failed\n"));
    // The entry was taken before its lock was made, so the failure path must mark it free again or
    // the pool would shrink by one.
    EXPECT_EQ(gJorvDigitorObj.handlePool[0].state, 0u);
}

} // namespace
