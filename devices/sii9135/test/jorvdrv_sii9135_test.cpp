/*
 * HDMI receiver driver: output on/off on the second page, chip id, reset
 * sequence, video status with and without a signal (frame interval without
 * overflow), the mode command with its detection wait, device numbers and
 * the create refusals.
 */
#include <string.h>

#include <gtest/gtest.h>

#include "devices/sii9135/src/jorvdrv_sii9135.h"
#include "devices/test/jorv_deviceTestUtil.h"

namespace {

using extdevtest::inTask;
using extdevtest::RegWrites;

// Tests the receiver driver against a simulated chip on a simulated I2C bus, by looking at the
// registers written, the bus log and the ticks that pass. The fixture opens the bus, initialises
// the driver and creates one handle for each test; its helpers build the host records and send
// commands through the driver's control entry inside a task, because reset and mode commands
// sleep. Parameterised fixtures built on it run the same check over timings, video modes and bad
// register lists. The last test stands apart from the fixture because it needs the driver not yet
// initialised.
class Sii9135Test : public SimTest {
protected:
    void SetUp() override
    {
        extdevtest::openBoardBus(sim::Board::VcRevA);
        ASSERT_EQ(inTask([] { return Jorv_sii9135Init(); }), TRLX_SOK);
        h_ = create(1u);
        ASSERT_NE(h_, nullptr);
    }

    static sim::HdmiRxModel &rx() { return sim::boardHdmiRx(); }

    static Tdrv_Handle create(UInt32 numDevices, Int32 *retVal = nullptr)
    {
        Jorv_VideoDecoderCreateParams a;
        memset(&a, 0, sizeof a);
        a.deviceI2cInstId = extdevtest::kBus;
        a.numDevicesAtPort = numDevices;
        a.deviceI2cAddr[0] = sim::HdmiRxModel::DEFAULT_ADDRESS;
        a.deviceI2cAddr[1] = 0x31u; /* nothing there */
        // A value the driver does not return, so a status it failed to write would show up in the
        // checks on retVal.
        Jorv_VideoDecoderCreateStatus st = {0x1234};
        Tdrv_Handle h = Jorv_sii9135Create(JORV_DRVID_SII9135, 0u, &a, &st, nullptr);
        if (retVal != nullptr) {
            *retVal = st.retVal;
        }
        return h;
    }

    // Runs one command on the fixture's handle in a task and hands back the driver's own status,
    // so tests can check refusals as well as successes.
    Int32 control(UInt32 cmd, void *args = nullptr, void *status = nullptr)
    {
        return inTask([&] { return Jorv_sii9135Control(h_, cmd, args, status); });
    }

    Int32 status(Jorv_VideoDecoderVideoStatus *st)
    {
        // The driver only checks that this record is present, so a device number that does not
        // exist here makes no difference.
        Jorv_VideoDecoderVideoStatusParams p = {7u};
        // Filled with a pattern so that fields the driver leaves alone cannot pass for zeros or
        // for real results.
        memset(st, 0xEE, sizeof(*st));
        return control(JORV_VIDDEC_CMD_GET_VIDEO_STATUS, &p, st);
    }

    // Sends a mode record and, when asked, reports how many ticks the whole command took, waits
    // included.
    Int32 setMode(UInt32 standard, UInt32 format, UInt32 *ticks = nullptr)
    {
        Jorv_VideoDecoderVideoModeParams m;
        memset(&m, 0, sizeof m);
        m.standard = standard;
        m.videoDataFormat = format;
        const UInt32 t0 = sim::ticks();
        const Int32 s = control(JORV_VIDDEC_CMD_SET_VIDEO_MODE, &m);
        if (ticks != nullptr) {
            *ticks = sim::ticks() - t0;
        }
        return s;
    }

    // Drops what setup or earlier steps wrote on both pages and on the bus, so that the checks
    // after it see just the command under test.
    static void clearWrites()
    {
        rx().page0().clearRegWrites();
        rx().page1().clearRegWrites();
        sim::i2cBus(extdevtest::kBus).clearLog();
    }

    Tdrv_Handle h_ = nullptr;
};

TEST_F(Sii9135Test, StartAndStopWriteOnlyTheSecondPage)
{
    clearWrites();
    EXPECT_EQ(control(TRLX_CMD_START), TRLX_SOK);
    EXPECT_TRUE(rx().outputOn());
    EXPECT_EQ(control(TRLX_CMD_STOP), TRLX_SOK);
    EXPECT_FALSE(rx().outputOn());
    // One write per command, in the order the commands were sent; both go to the same register and
    // differ in one bit.
    EXPECT_EQ(extdevtest::writesOf(rx().page1()), (RegWrites{{0x3Fu, 0xEDu}, {0x3Fu, 0xADu}}));
    EXPECT_TRUE(rx().page0().regWrites().empty());
    // With the chip gone the transfer fails, and the driver has to turn the device layer's code
    // into its own timeout status.
    rx().setAbsent(true);
    EXPECT_EQ(control(TRLX_CMD_START), TRLX_ETIMEOUT);
}

TEST_F(Sii9135Test, ChipIdComesFromTheFirstFiveRegisters)
{
    rx().setChipId(0x9135u, 0x04u, 0x0203u);
    Jorv_VideoDecoderChipIdParams p = {0u};
    Jorv_VideoDecoderChipIdStatus st;
    memset(&st, 0xEE, sizeof st);
    ASSERT_EQ(control(JORV_VIDDEC_CMD_GET_CHIP_ID, &p, &st), TRLX_SOK);
    EXPECT_EQ(st.chipId, 0x9135u);
    EXPECT_EQ(st.chipRevision, 0x04u);
    EXPECT_EQ(st.firmwareVersion, 0x0203u);
    rx().setAbsent(true);
    // The record still holds the id of the successful read above, so the zero checked next can
    // only come from the driver clearing it.
    EXPECT_EQ(control(JORV_VIDDEC_CMD_GET_CHIP_ID, &p, &st), TRLX_ETIMEOUT);
    EXPECT_EQ(st.chipId, 0u); /* cleared before the read */
    EXPECT_EQ(control(JORV_VIDDEC_CMD_GET_CHIP_ID, nullptr, &st), TRLX_EBADARGS);
    EXPECT_EQ(control(JORV_VIDDEC_CMD_GET_CHIP_ID, &p, nullptr), TRLX_EBADARGS);
}

// Checks the exact writes on both pages and then, from the bus log, how long the software reset
// stayed asserted.
TEST_F(Sii9135Test, ResetSequenceWithItsPause)
{
    clearWrites();
    ASSERT_EQ(control(JORV_VIDDEC_CMD_RESET), TRLX_SOK);
    EXPECT_EQ(extdevtest::writesOf(rx().page1()), (RegWrites{{0x3Fu, 0xADu}}));
    EXPECT_EQ(extdevtest::writesOf(rx().page0()),
              (RegWrites{{0x08u, 0x05u}, {0x05u, 0x2Fu}, {0x05u, 0x10u}, {0x09u, 0x91u}}));
    /* 50 ticks between asserting and releasing the software reset. */
    std::vector<UInt32> resetTicks;
    const auto &log = sim::i2cBus(extdevtest::kBus).log();
    // The byte straight after the address is the register number, so this finds writes to register
    // 0x05 on the first page. The value 0x05 written to register 0x08 does not match, because it
    // follows a register number and not an address.
    for (size_t i = 1; i < log.size(); i++) {
        if (log[i].kind == sim::I2cEvent::Kind::Write && log[i - 1].kind == sim::I2cEvent::Kind::Address &&
            log[i].data == 0x05u && log[i - 1].addr == 0x30u) {
            resetTicks.push_back(log[i].tick);
        }
    }
    ASSERT_EQ(resetTicks.size(), 2u);
    EXPECT_GE(resetTicks[1] - resetTicks[0], 50u);
    // The two spare ticks leave room for the transfers themselves on top of the 50-tick sleep.
    EXPECT_LE(resetTicks[1] - resetTicks[0], 52u);
}

TEST_F(Sii9135Test, StatusWithoutSignalIsAllZero)
{
    rx().setSignal({2200u, 1125u, 1920u, 1080u, 372u, false});
    // The signal is set and then taken away, so the status has to come back empty for a source
    // that has gone.
    rx().setNoSignal();
    Jorv_VideoDecoderVideoStatus st;
    ASSERT_EQ(status(&st), TRLX_SOK);
    const Jorv_VideoDecoderVideoStatus zero = {0u, 0u, 0u, 0u, 0u};
    // The helper filled the record with 0xEE, so each zero compared here was written by the
    // driver.
    EXPECT_EQ(memcmp(&st, &zero, sizeof st), 0);
}

// A source timing as the chip measures it, and the frame time in microseconds the driver must
// derive from it.
struct StatusCase {
    sim::HdmiRxModel::Timing timing;
    UInt32 frameInterval;
};

/* Test names show the case, not its bytes. */
void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.timing.hActive << "x" << c.timing.vActive << (c.timing.interlaced ? "i" : "p") << ", " << c.frameInterval << " us";
}

// Inherits the whole fixture, so each timing runs on a freshly created handle.
class Sii9135StatusTest : public Sii9135Test, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Sii9135StatusTest, SignalGivesTimingAndFrameInterval)
{
    const StatusCase &c = GetParam();
    rx().setSignal(c.timing);
    Jorv_VideoDecoderVideoStatus st;
    ASSERT_EQ(status(&st), TRLX_SOK);
    EXPECT_EQ(st.isVideoDetect, 1u);
    EXPECT_EQ(st.frameWidth, c.timing.hActive);
    EXPECT_EQ(st.frameHeight, c.timing.vActive);
    EXPECT_EQ(st.isInterlaced, c.timing.interlaced ? 1u : 0u);
    EXPECT_EQ(st.frameInterval, c.frameInterval);
}

/* Frame interval = V x H x X x 1000 / 55,296,000 microseconds. */
INSTANTIATE_TEST_SUITE_P(
    Sources, Sii9135StatusTest,
    ::testing::Values(
        /* 1080p60: 1125 lines of 14.80 us (a 16.65 ms frame; the 16.67 ms of
         * 60 Hz within the crystal count's resolution). */
        StatusCase{{2200u, 1125u, 1920u, 1080u, 372u, false}, 16650u},
        /* 1080i60: fields of 562 lines. */
        StatusCase{{2200u, 562u, 1920u, 540u, 372u, true}, 8317u},
        /* 720p60. */
        StatusCase{{1650u, 750u, 1280u, 720u, 496u, false}, 11100u},
        /* H x X x 1000 = 4.4e9 does not fit 32 bits. */
        StatusCase{{4400u, 1125u, 3840u, 2160u, 1000u, false}, 89518u},
        /* Every field at its largest: the result stays at the 32-bit limit. */
        StatusCase{{0xFFFFu, 0xFFFFu, 0xFFFFu, 0xFFFFu, 0xFFFFu, true}, 0xFFFFFFFFu}));

TEST_F(Sii9135Test, StatusRefusesNullRecords)
{
    Jorv_VideoDecoderVideoStatusParams p = {0u};
    Jorv_VideoDecoderVideoStatus st;
    clearWrites();
    EXPECT_EQ(control(JORV_VIDDEC_CMD_GET_VIDEO_STATUS, nullptr, &st), TRLX_EBADARGS);
    EXPECT_EQ(control(JORV_VIDDEC_CMD_GET_VIDEO_STATUS, &p, nullptr), TRLX_EBADARGS);
    // An empty log shows that both pointers are checked before any register is read.
    EXPECT_TRUE(sim::i2cBus(extdevtest::kBus).log().empty());
}

// A requested mode and the last five register values it must lead to, listed in the order in which
// SetupVideo writes them.
struct ModeCase {
    UInt32 standard;
    UInt32 format;
    UInt8 values[5]; /* registers 0x4A, 0x49, 0x48, 0x08, 0x56 */
};

void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << "standard " << c.standard << ", format " << c.format;
}

class Sii9135ModeTest : public Sii9135Test, public ::testing::WithParamInterface<ModeCase> {};

// Runs the mode command with no source connected: it must use up all its tries, still succeed, and
// program the formatter as for RGB input.
TEST_P(Sii9135ModeTest, WithoutSignalWaitsAndProgramsForRgbInput)
{
    const ModeCase &c = GetParam();
    // If the driver took the 3 as a repeat count, register 0x08 would end as 0xF5 and not as the
    // 0x55 or 0x05 expected below.
    rx().setAviInfoFrame(2u, 1u, 3u); /* what the source says is not used */
    clearWrites();
    UInt32 ticks = 0u;
    ASSERT_EQ(setMode(c.standard, c.format, &ticks), TRLX_SOK);
    /* Reset pause, first wait and four rounds of 250 ticks. */
    EXPECT_GE(ticks, 1150u);
    // The waits add up to 50 + 100 + 4 x 250 = 1150 ticks; the other ten allow for the transfers.
    EXPECT_LE(ticks, 1160u);
    EXPECT_EQ(rx().statusPolls(), 4u);
    const RegWrites w = extdevtest::writesOf(rx().page0());
    ASSERT_GE(w.size(), 5u);
    // The reset writes to the first page as well, so only the last five writes belong to the
    // formatter.
    const RegWrites tail(w.end() - 5, w.end());
    EXPECT_EQ(tail, (RegWrites{{0x4Au, c.values[0]},
                               {0x49u, c.values[1]},
                               {0x48u, c.values[2]},
                               {0x08u, c.values[3]},
                               {0x56u, c.values[4]}}));
    // The reset switched the output off, and the mode command must leave it so until a start
    // command comes.
    EXPECT_FALSE(rx().outputOn());
}

// NTSC and D1 are sent with doubled pixels, hence 0x55 in register 0x08, where the other two have
// 0x05. The last case asks for a format without a colour rule and keeps 0x30 in register 0x4A, yet
// gets the not-RGB bit: 0x09 | 0x02 = 0x0B.
INSTANTIATE_TEST_SUITE_P(
    Standards, Sii9135ModeTest,
    ::testing::Values(ModeCase{TRLX_STD_NTSC, TRLX_DF_YUV422P, {0xBAu, 0x0Bu, 0x05u, 0x55u, 0x05u}},
                      ModeCase{TRLX_STD_D1, TRLX_DF_YUV444P, {0x38u, 0x0Bu, 0x05u, 0x55u, 0x05u}},
                      ModeCase{TRLX_STD_1080P_60, TRLX_DF_RGB24_888, {0x30u, 0x09u, 0x05u, 0x05u, 0x05u}},
                      ModeCase{TRLX_STD_720P_60, TRLX_DF_YUV422I_UYVY, {0x30u, 0x0Bu, 0x05u, 0x05u, 0x05u}}));

TEST_F(Sii9135Test, ModeRecordRewrittenDuringTheSignalWaitProgramsTheModeSent)
{
    /* The host rewrites its record while the driver waits for a signal: the
     * formatter is still programmed for the record as it was sent. */
    static Jorv_VideoDecoderVideoModeParams m;
    memset(&m, 0, sizeof m);
    m.standard = TRLX_STD_NTSC;
    m.videoDataFormat = TRLX_DF_YUV422P;
    Task_Params tp;
    Task_Params_init(&tp);
    tp.priority = 3;
    // The second task reaches the record through a static variable because its function cannot
    // capture anything. It wakes at about tick 200, after the 50 of the reset and the 100 of the
    // first wait, while the driver sleeps between two polls.
    ASSERT_NE(Task_create(
                  [](UArg, UArg) {
                      Task_sleep(200u); /* past the reset, inside the signal wait */
                      m.standard = TRLX_STD_1080P_60;
                      m.videoDataFormat = TRLX_DF_RGB24_888;
                  },
                  &tp),
              nullptr);
    clearWrites();
    ASSERT_EQ(control(JORV_VIDDEC_CMD_SET_VIDEO_MODE, &m), TRLX_SOK);
    // Makes sure the rewrite really happened before the command returned; without it the next
    // check would prove nothing.
    EXPECT_EQ(m.standard, static_cast<UInt32>(TRLX_STD_1080P_60));
    const RegWrites w = extdevtest::writesOf(rx().page0());
    ASSERT_GE(w.size(), 5u);
    const RegWrites tail(w.end() - 5, w.end());
    // These are the NTSC values. Had the driver read the record again, 1080p RGB would have given
    // 0x30, 0x09, 0x05, 0x05 and 0x05.
    EXPECT_EQ(tail, (RegWrites{{0x4Au, 0xBAu}, {0x49u, 0x0Bu}, {0x48u, 0x05u}, {0x08u, 0x55u}, {0x56u, 0x05u}}));
}

TEST_F(Sii9135Test, ModeStopsPollingOnceTheSignalLocks)
{
    rx().setSignal({2200u, 1125u, 1920u, 1080u, 372u, false});
    // The first poll finds nothing and the second finds the signal, so exactly one retry wait of
    // 250 ticks is spent.
    rx().signalAfterPolls = 2u;
    UInt32 ticks = 0u;
    ASSERT_EQ(setMode(TRLX_STD_1080P_60, TRLX_DF_RGB24_888, &ticks), TRLX_SOK);
    EXPECT_EQ(rx().statusPolls(), 2u);
    EXPECT_LT(ticks, 420u); /* 50 + 100 + one round of 250 */
}

// A missing record must be refused before the reset starts, which the empty log shows. With the
// chip absent, the very first write of the reset fails and ends the command.
TEST_F(Sii9135Test, ModeRefusals)
{
    clearWrites();
    EXPECT_EQ(control(JORV_VIDDEC_CMD_SET_VIDEO_MODE, nullptr), TRLX_EBADARGS);
    EXPECT_TRUE(sim::i2cBus(extdevtest::kBus).log().empty());
    rx().setAbsent(true);
    EXPECT_EQ(setMode(TRLX_STD_1080P_60, TRLX_DF_RGB24_888), TRLX_ETIMEOUT);
}

TEST_F(Sii9135Test, RegisterAccessNamesOnlyDevicesThatArePresent)
{
    // The lists are made by the helper for host memory, because the driver refuses register lists
    // that lie elsewhere.
    UInt8 *regs = extdevtest::hostBytes({0x02u, 0x03u});
    UInt8 *vals = extdevtest::hostBytes({0xEEu, 0xEEu});
    Jorv_VideoDecoderRegRdWrParams p = {0u, 2u, regs, vals};
    ASSERT_EQ(control(JORV_VIDDEC_CMD_REG_READ, &p), TRLX_SOK);
    // The low byte of the chip id comes first, from register 2, and the high byte from register 3.
    EXPECT_EQ(vals[0], 0x35u);
    EXPECT_EQ(vals[1], 0x91u);

    UInt8 *wr = extdevtest::hostBytes({0x4Au, 0x49u});
    UInt8 *wv = extdevtest::hostBytes({0x11u, 0x22u});
    Jorv_VideoDecoderRegRdWrParams w = {0u, 2u, wr, wv};
    clearWrites();
    ASSERT_EQ(control(JORV_VIDDEC_CMD_REG_WRITE, &w), TRLX_SOK);
    EXPECT_EQ(extdevtest::writesOf(rx().page0()), (RegWrites{{0x4Au, 0x11u}, {0x49u, 0x22u}}));

    clearWrites();
    p.deviceNum = 1u; /* numDevicesAtPort is 1 */
    // The fixture's handle was created for one device, so number 1 is refused although the create
    // record does hold an address for it.
    EXPECT_EQ(control(JORV_VIDDEC_CMD_REG_READ, &p), TRLX_EBADARGS);
    w.deviceNum = 1u;
    EXPECT_EQ(control(JORV_VIDDEC_CMD_REG_WRITE, &w), TRLX_EBADARGS);
    p.deviceNum = 0u;
    // The device number is good again, so the count of 0 is now the only reason to refuse; the
    // next step does the same for the missing address list.
    p.numRegs = 0u;
    EXPECT_EQ(control(JORV_VIDDEC_CMD_REG_READ, &p), TRLX_EBADARGS);
    p.numRegs = 2u;
    p.regAddr = nullptr;
    EXPECT_EQ(control(JORV_VIDDEC_CMD_REG_READ, &p), TRLX_EBADARGS);
    EXPECT_EQ(control(JORV_VIDDEC_CMD_REG_READ, nullptr), TRLX_EBADARGS);
    // Covers all refusals since the last clear: not one of them may have reached the bus.
    EXPECT_TRUE(sim::i2cBus(extdevtest::kBus).log().empty());
    EXPECT_TRUE(sim::debugLogContains("EBADARGS"));
    /* A device that does not answer: the I2C layer's code. */
    w.deviceNum = 0u;
    rx().setAbsent(true);
    // The raw register commands pass the lower layer's status on, where start or reset would
    // report TRLX_ETIMEOUT for the same absent chip.
    EXPECT_EQ(control(JORV_VIDDEC_CMD_REG_WRITE, &w), TRLX_EFAIL);
}

/* A register list outside host memory is refused before the handle lock,
 * the bus lock or the bus. */
class Sii9135BadRegListTest : public Sii9135Test, public ::testing::WithParamInterface<extdevtest::BadRegListCase> {};

// Each bad list goes through the fixture's normal command path. The shared helper also gets the
// handle's lock, and afterwards neither page may show a write.
TEST_P(Sii9135BadRegListTest, IsRefusedBeforeAnyLockOrTransfer)
{
    clearWrites();
    extdevtest::RegListTarget t;
    t.control = [this](UInt32 cmd, Jorv_VideoDecoderRegRdWrParams *rec) { return control(cmd, rec); };
    // The handle is the pool object itself, which is why the cast gives access to its lock.
    t.handleLock = static_cast<Jorv_Sii9135Obj *>(h_)->lock;
    t.deviceNum = 0u;
    extdevtest::expectBadRegListRefused(GetParam(), t);
    EXPECT_TRUE(rx().page0().regWrites().empty());
    EXPECT_TRUE(rx().page1().regWrites().empty());
}

// Here the two lists handed to the helper are good ones, so the refusals have to come from the way
// it spoils the record around them.
TEST_F(Sii9135Test, MalformedRegisterRecordsAreBadArguments)
{
    clearWrites();
    extdevtest::RegListTarget t;
    t.control = [this](UInt32 cmd, Jorv_VideoDecoderRegRdWrParams *rec) { return control(cmd, rec); };
    t.handleLock = static_cast<Jorv_Sii9135Obj *>(h_)->lock;
    t.deviceNum = 0u;
    extdevtest::expectMalformedRegRecordsRefused(t, extdevtest::hostBytes({0x4Au, 0x49u}),
                                                 extdevtest::hostBytes({0x11u, 0x22u}));
    EXPECT_TRUE(rx().page0().regWrites().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Sii9135BadRegListTest, ::testing::ValuesIn(extdevtest::kBadRegListCases));

/* A host record that claims more devices than the address array holds: a
 * device number past the array is refused. */
TEST_F(Sii9135Test, DeviceNumberIsBoundedByTheAddressArray)
{
    ASSERT_EQ(Jorv_sii9135Delete(h_, nullptr), TRLX_SOK);
    // Create accepts a count of 9 since both addresses in the record are valid; the limit is
    // applied later, command by command.
    h_ = create(9u);
    ASSERT_NE(h_, nullptr);
    UInt8 *regs = extdevtest::hostBytes({0x02u});
    UInt8 *vals = extdevtest::hostBytes({0u});
    clearWrites();
    // All three numbers are below the claimed count of 9, so only the bound of two array entries
    // can refuse them.
    for (UInt32 dev : {2u, 3u, 8u}) {
        Jorv_VideoDecoderRegRdWrParams p = {dev, 1u, regs, vals};
        EXPECT_EQ(control(JORV_VIDDEC_CMD_REG_READ, &p), TRLX_EBADARGS);
        Jorv_VideoDecoderChipIdParams c = {dev};
        Jorv_VideoDecoderChipIdStatus st;
        EXPECT_EQ(control(JORV_VIDDEC_CMD_GET_CHIP_ID, &c, &st), TRLX_EBADARGS);
    }
    EXPECT_TRUE(sim::i2cBus(extdevtest::kBus).log().empty());
}

// Goes through the create refusals one at a time, then fills the pool and checks that a deleted
// entry can be used again.
TEST_F(Sii9135Test, CreateAndDelete)
{
    Jorv_VideoDecoderCreateParams a;
    memset(&a, 0, sizeof a);
    a.deviceI2cInstId = extdevtest::kBus;
    a.deviceI2cAddr[0] = 0x30u;
    Jorv_VideoDecoderCreateStatus st = {0x1234};
    // With no status record the only sign of the refusal is the NULL handle.
    EXPECT_EQ(Jorv_sii9135Create(JORV_DRVID_SII9135, 0u, &a, nullptr, nullptr), nullptr);
    EXPECT_EQ(Jorv_sii9135Create(JORV_DRVID_DIGITOR, 0u, &a, &st, nullptr), nullptr);
    EXPECT_EQ(st.retVal, TRLX_EBADARGS);
    EXPECT_EQ(Jorv_sii9135Create(JORV_DRVID_SII9135, 2u, &a, &st, nullptr), nullptr);
    EXPECT_EQ(st.retVal, TRLX_EBADARGS);
    EXPECT_EQ(Jorv_sii9135Create(JORV_DRVID_SII9135, 0u, nullptr, &st, nullptr), nullptr);
    EXPECT_EQ(st.retVal, TRLX_EBADARGS);
    a.deviceI2cInstId = 4u;
    EXPECT_EQ(Jorv_sii9135Create(JORV_DRVID_SII9135, 0u, &a, &st, nullptr), nullptr);
    EXPECT_EQ(st.retVal, TRLX_EINVALID_PARAMS);
    // Back to a bus number that is accepted, so the address alone is wrong: 0x7C + 4 = 0x80 no
    // longer fits in seven bits.
    a.deviceI2cInstId = 2u;
    a.deviceI2cAddr[0] = 0x7Cu; /* its second page would be past 0x7F */
    EXPECT_EQ(Jorv_sii9135Create(JORV_DRVID_SII9135, 0u, &a, &st, nullptr), nullptr);
    EXPECT_EQ(st.retVal, TRLX_EINVALID_PARAMS);

    // With the fixture's own handle these make four, which fills the pool; the next create must
    // fail with TRLX_EALLOC.
    Tdrv_Handle more[3];
    for (Tdrv_Handle &m : more) {
        m = create(1u);
        ASSERT_NE(m, nullptr);
    }
    Int32 retVal = 0;
    EXPECT_EQ(create(1u, &retVal), nullptr);
    EXPECT_EQ(retVal, TRLX_EALLOC);
    EXPECT_EQ(Jorv_sii9135Delete(more[1], nullptr), TRLX_SOK);
    // The entry just deleted is the only free one, so the new handle has to be the same pointer.
    EXPECT_EQ(create(1u, &retVal), more[1]);
    EXPECT_EQ(retVal, TRLX_SOK);
    EXPECT_EQ(Jorv_sii9135Delete(nullptr, nullptr), TRLX_EBADARGS);
    EXPECT_EQ(inTask([] { return Jorv_sii9135Control(nullptr, TRLX_CMD_START, nullptr, nullptr); }),
              TRLX_EBADARGS);
    // Numbers for which the driver's command switch has no case; they must be refused by that
    // code, not ignored.
    for (UInt32 cmd : {0x10060004u, 0x10060005u, 0x10070000u, 0x10061000u}) {
        EXPECT_EQ(control(cmd), TRLX_EUNSUPPORTED_CMD) << std::hex << cmd;
    }
}

} // namespace

namespace {

// Uses no fixture, because its setup would already have initialised the driver.
TEST(Sii9135InitTest, LockAndRegistrationFailures)
{
    sim::failNth(sim::Resource::Semaphore, 1);
    EXPECT_EQ(Jorv_sii9135Init(), TRLX_EALLOC);
    EXPECT_TRUE(sim::debugLogContains(" ERROR sii9135/src/jorvdrv_sii9135Api:Jorv_sii9135Init:"));
    // Succeeds straight after the failure, so the failed attempt left nothing behind that blocks a
    // new one.
    ASSERT_EQ(Jorv_sii9135Init(), TRLX_SOK);
    const UInt32 live = sim::liveCount(sim::Resource::Semaphore);
    EXPECT_EQ(Jorv_sii9135Init(), TRLX_EDRIVER_INUSE); /* a second init changes nothing */
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), live);

    sim::powerOnReset();
    static const TRLX_DrvOps squatter = {JORV_DRVID_SII9135, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // Another driver now holds the same id, so this time the lock can be made and it is the
    // registration that fails.
    ASSERT_EQ(TRLX_registerDriver(&squatter), TRLX_SOK);
    EXPECT_EQ(Jorv_sii9135Init(), TRLX_EDRIVER_INUSE);
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), 0u); /* the lock is deleted again */
}

} // namespace
