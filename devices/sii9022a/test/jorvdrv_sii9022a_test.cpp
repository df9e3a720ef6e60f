/*
 * HDMI transmitter driver: create and the chip set-up, the chip that never
 * answers, per-handle state, the mode command (timing, AVI InfoFrame, sync
 * polarity), output on/off, hot-plug, the format commands and refusals.
 */
#include <string.h>

#include <gtest/gtest.h>

#include "devices/sii9022a/src/jorvdrv_sii9022a.h"
#include "devices/test/jorv_deviceTestUtil.h"

namespace {

using extdevtest::inTask;
using extdevtest::lastWrite;
using extdevtest::RegWrites;

constexpr UInt8 kAddr = sim::HdmiTxModel::DEFAULT_ADDRESS;

// Shared set-up for the driver tests: opens the simulated board bus, initialises the driver, then
// gives helpers that run create and control inside a task and return the driver's own result
// codes. Tests read back what reached the chip through the model returned by tx().
class Sii9022aTest : public SimTest {
protected:
    void SetUp() override
    {
        // The bus is opened and the driver initialised before a test creates its first handle,
        // since create talks to the chip over that bus.
        extdevtest::openBoardBus(sim::Board::Vs);
        ASSERT_EQ(inTask([] { return Jorv_hdmi9022aInit(); }), TRLX_SOK);
        tx().pokeReg(0x1Eu, 0x03u); /* powered down (D3) */
    }

    static sim::HdmiTxModel &tx() { return sim::boardHdmiTx(); }

    static Jorv_VideoEncoderCreateParams args(UInt32 syncMode, UInt32 clkEdge, UInt32 addr = kAddr)
    {
        // Zeroed first, so parameters the tests don't set reach the driver as 0 and not as stack
        // contents.
        Jorv_VideoEncoderCreateParams a;
        memset(&a, 0, sizeof a);
        a.deviceI2cInstId = extdevtest::kBus;
        a.deviceI2cAddr = addr;
        a.syncMode = syncMode;
        a.clkEdge = clkEdge;
        return a;
    }

    Tdrv_Handle create(UInt32 syncMode = JORV_VIDEO_ENCODER_EMBEDDED_SYNC, UInt32 clkEdge = 0u,
                       UInt32 addr = kAddr, Int32 *retVal = nullptr)
    {
        // Both records live on this stack frame, so a handle that still works after this helper
        // returns cannot depend on the caller's copies.
        Jorv_VideoEncoderCreateParams a = args(syncMode, clkEdge, addr);
        // Seeded with a value that is no result the tests expect, so a create that leaves the
        // status untouched shows up when the caller asks for retVal.
        Jorv_VideoEncoderCreateStatus st = {0x1234};
        Tdrv_Handle h = nullptr;
        EXPECT_TRUE(sim::runInTask([&] { h = Jorv_hdmi9022aCreate(JORV_DRVID_SII9022A, 0u, &a, &st, nullptr); }));
        if (retVal != nullptr) {
            *retVal = st.retVal;
        }
        return h;
    }

    static Int32 control(Tdrv_Handle h, UInt32 cmd, void *args = nullptr)
    {
        return inTask([&] { return Jorv_hdmi9022aControl(h, cmd, args, nullptr); });
    }

    static Int32 setFormat(Tdrv_Handle h, UInt32 fmt)
    {
        // The record is gone once the call returns; a later GET_PARAMS can only report the format
        // if the handle holds it.
        Jorv_SiI9022aPrms p = {fmt};
        return control(h, JORV_SII9022A_CMD_SET_PARAMS, &p);
    }

    static Int32 setMode(Tdrv_Handle h, UInt32 standard)
    {
        Jorv_SiI9022aModeParams m = {standard};
        return control(h, JORV_VIDENC_CMD_SET_MODE, &m);
    }
};

/* ------------------------------------------------------------- create */

struct CreateCase {
    // Sync mode decides bit 7 of register 0x60 (0x84 embedded, 0x04 external) and clock edge
    // decides bit 4 of register 0x08 (0x60 for edge 0, 0x70 for edge 1). The four instances cover
    // each combination, which shows the two settings don't influence each other.
    UInt32 syncMode;
    UInt32 clkEdge;
    UInt8 inBus;   /* register 0x08 */
    UInt8 syncCfg; /* register 0x60 */
};

/* Test names show the case, not its bytes. */
void PrintTo(const CreateCase &c, std::ostream *os)
{
    *os << "sync mode " << c.syncMode << ", clock edge " << c.clkEdge;
}

class Sii9022aCreateTest : public Sii9022aTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(Sii9022aCreateTest, BringsTheChipUpInOrder)
{
    const CreateCase &c = GetParam();
    Int32 retVal = 0;
    Tdrv_Handle h = create(c.syncMode, c.clkEdge, kAddr, &retVal);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(retVal, TRLX_SOK);

    // The whole write list is compared, so an extra, missing or reordered write fails. The enable
    // write to 0xC7 comes first, then 0x1E leaves the D3 state that SetUp poked in. 0xBC, 0xBD and
    // 0xBE form one indexed access (page 0x01, index 0x82, data 0x01), so their order matters; the
    // check below looks for that value in the internal register.
    const RegWrites expected = {{0xC7u, 0x00u}, {0x1Eu, 0x00u},    {0xBCu, 0x01u}, {0xBDu, 0x82u},
                                {0xBEu, 0x01u}, {0x08u, c.inBus}, {0x0Bu, 0x00u}, {0x60u, c.syncCfg}};
    EXPECT_EQ(extdevtest::writesOf(tx()), expected);
    EXPECT_EQ(tx().internalReg(0x01u, 0x82u), 0x01u);

    Jorv_HdmiChipId id;
    // Filled with 0xEE so that a field the command fails to fill cannot pass for a real id byte,
    // the expected 0x00 included.
    memset(&id, 0xEE, sizeof id);
    EXPECT_EQ(control(h, JORV_SII9022A_CMD_GET_CHIP_ID, &id), TRLX_SOK);
    EXPECT_EQ(id.deviceId, 0xB0u);
    EXPECT_EQ(id.deviceProdRevId, 0x02u);
    EXPECT_EQ(id.tpiRevId, 0x03u);
    EXPECT_EQ(id.hdcpRevTpi, 0x00u);
}

INSTANTIATE_TEST_SUITE_P(SyncAndEdge, Sii9022aCreateTest,
                         ::testing::Values(CreateCase{JORV_VIDEO_ENCODER_EMBEDDED_SYNC, 0u, 0x60u, 0x84u},
                                           CreateCase{JORV_VIDEO_ENCODER_EXTERNAL_SYNC, 1u, 0x70u, 0x04u},
                                           CreateCase{JORV_VIDEO_ENCODER_EMBEDDED_SYNC, 1u, 0x70u, 0x84u},
                                           CreateCase{JORV_VIDEO_ENCODER_EXTERNAL_SYNC, 0u, 0x60u, 0x04u}));

TEST_F(Sii9022aTest, ChipThatNeverAnswersStillGivesAHandleButNoChipId)
{
    // Must be set before create, because the chip set-up with its retries runs inside create.
    tx().absent = true;
    Int32 retVal = 0x55;
    Tdrv_Handle h = create(JORV_VIDEO_ENCODER_EMBEDDED_SYNC, 0u, kAddr, &retVal);
    // A chip that stays silent does not fail create: the caller gets a usable handle and TRLX_SOK,
    // and learns of the problem from later commands.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(retVal, TRLX_SOK);
    /* Five tries of the TPI enable write, nothing after them. */
    UInt32 addressings = 0u;
    for (const sim::I2cEvent &e : sim::i2cBus(extdevtest::kBus).log()) {
        if (e.kind == sim::I2cEvent::Kind::Address) {
            EXPECT_EQ(e.addr, kAddr);
            EXPECT_FALSE(e.ack);
            addressings++;
        }
    }
    EXPECT_EQ(addressings, 5u);

    Jorv_HdmiChipId id;
    // The ids are read at create, so a handle whose set-up never finished refuses the query rather
    // than returning an empty record.
    EXPECT_EQ(control(h, JORV_SII9022A_CMD_GET_CHIP_ID, &id), TRLX_EFAIL);
    EXPECT_EQ(control(h, TRLX_CMD_START), TRLX_EFAIL); /* the I2C layer's no-acknowledge */
}

TEST_F(Sii9022aTest, ChipThatWakesUpLateIsSetUpOnALaterTry)
{
    // Three refused starts stay below the five tries of the enable write, so the fourth try gets
    // through and the rest of the set-up follows.
    tx().nackFirstStarts = 3u;
    Tdrv_Handle h = create();
    ASSERT_NE(h, nullptr);
    Jorv_HdmiChipId id;
    EXPECT_EQ(control(h, JORV_SII9022A_CMD_GET_CHIP_ID, &id), TRLX_SOK);
    EXPECT_EQ(id.deviceId, 0xB0u);
}

TEST_F(Sii9022aTest, ReadyStateAndFormatBelongToEachHandle)
{
    Tdrv_Handle good = create();
    ASSERT_NE(good, nullptr);
    // Changed from the default before the second create, so a create that reset shared state would
    // be caught by the checks on this handle below.
    ASSERT_EQ(setFormat(good, JORV_SII9022A_HDMI_YUV422), TRLX_SOK);

    /* A second handle on an address where nothing answers. */
    Tdrv_Handle dead = create(JORV_VIDEO_ENCODER_EMBEDDED_SYNC, 0u, 0x3Bu);
    ASSERT_NE(dead, nullptr);
    ASSERT_NE(dead, good);

    Jorv_HdmiChipId id;
    EXPECT_EQ(control(dead, JORV_SII9022A_CMD_GET_CHIP_ID, &id), TRLX_EFAIL);
    EXPECT_EQ(control(good, JORV_SII9022A_CMD_GET_CHIP_ID, &id), TRLX_SOK);

    // 0xFF is no valid format, so the first check needs a real write. The record then still holds
    // YUV422 when the second handle is queried, so reading RGB there proves that handle has its
    // own value.
    Jorv_SiI9022aPrms p = {0xFFu};
    EXPECT_EQ(control(good, JORV_SII9022A_CMD_GET_PARAMS, &p), TRLX_SOK);
    EXPECT_EQ(p.outputFormat, static_cast<UInt32>(JORV_SII9022A_HDMI_YUV422));
    EXPECT_EQ(control(dead, JORV_SII9022A_CMD_GET_PARAMS, &p), TRLX_SOK);
    EXPECT_EQ(p.outputFormat, static_cast<UInt32>(JORV_SII9022A_HDMI_RGB));
}

TEST_F(Sii9022aTest, CreateRefusals)
{
    Jorv_VideoEncoderCreateParams a = args(1u, 0u);
    Jorv_VideoEncoderCreateStatus st = {0x1234};
    // Without a status record there is nowhere to report the reason, so NULL is the only sign of
    // failure. These refusals are called directly, not through the task helper.
    EXPECT_EQ(Jorv_hdmi9022aCreate(JORV_DRVID_SII9022A, 0u, &a, nullptr, nullptr), nullptr);
    EXPECT_EQ(Jorv_hdmi9022aCreate(JORV_DRVID_SII9135, 0u, &a, &st, nullptr), nullptr);
    EXPECT_EQ(st.retVal, TRLX_EBADARGS);
    EXPECT_EQ(Jorv_hdmi9022aCreate(JORV_DRVID_SII9022A, 1u, &a, &st, nullptr), nullptr);
    EXPECT_EQ(st.retVal, TRLX_EBADARGS);
    EXPECT_EQ(Jorv_hdmi9022aCreate(JORV_DRVID_SII9022A, 0u, nullptr, &st, nullptr), nullptr);
    EXPECT_EQ(st.retVal, TRLX_EBADARGS);
    a.deviceI2cInstId = 4u;
    EXPECT_EQ(Jorv_hdmi9022aCreate(JORV_DRVID_SII9022A, 0u, &a, &st, nullptr), nullptr);
    EXPECT_EQ(st.retVal, TRLX_EINVALID_PARAMS);
    // 0x80 is the first value that no longer fits a 7-bit I2C address. The record is rebuilt to
    // undo the bad bus instance set above.
    a = args(1u, 0u, 0x80u);
    EXPECT_EQ(Jorv_hdmi9022aCreate(JORV_DRVID_SII9022A, 0u, &a, &st, nullptr), nullptr);
    EXPECT_EQ(st.retVal, TRLX_EINVALID_PARAMS);
    // Arguments are checked before the bus is used: none of the refused creates addressed a chip.
    EXPECT_TRUE(sim::i2cBus(extdevtest::kBus).log().empty());
    EXPECT_TRUE(sim::debugLogContains("EBADARGS"));

    /* Four handles, then none; a delete frees one again. */
    Tdrv_Handle h[4];
    for (Tdrv_Handle &x : h) {
        x = create();
        ASSERT_NE(x, nullptr);
    }
    Int32 retVal = 0;
    EXPECT_EQ(create(1u, 0u, kAddr, &retVal), nullptr);
    EXPECT_EQ(retVal, TRLX_EALLOC);
    EXPECT_EQ(Jorv_hdmi9022aDelete(h[2], nullptr), TRLX_SOK);
    // Deleting a handle that is already free is accepted and changes nothing, unlike a control
    // command on it, which is refused.
    EXPECT_EQ(Jorv_hdmi9022aDelete(h[2], nullptr), TRLX_SOK);
    // Handles are pool slots, so with the other three still taken the freed slot is the only
    // choice and the same address comes back. An old copy of a deleted handle can therefore become
    // valid again for a new owner.
    EXPECT_EQ(create(), h[2]);
    EXPECT_EQ(Jorv_hdmi9022aDelete(nullptr, nullptr), TRLX_EBADARGS);
}

/* --------------------------------------------------------------- mode */

struct AviCase {
    // The format sets data byte 1 in register 0x0D, and the checksum in 0x0C follows from it. An
    // InfoFrame's header, data and checksum add up to 0 modulo 256: for RGB the header 0x82 + 0x02
    // + 0x0D is 0x91, the data 0x01 + 0xA0 + 0x10 is 0xB1, and 0x142 + 0xBE = 0x200. Raising byte
    // 1 by 0x20 lowers the checksum by 0x20.
    UInt32 format;
    UInt8 byte1;
    UInt8 checksum;
};

void PrintTo(const AviCase &c, std::ostream *os)
{
    *os << "output format " << c.format;
}

class Sii9022aAviTest : public Sii9022aTest, public ::testing::WithParamInterface<AviCase> {};

TEST_P(Sii9022aAviTest, Mode1080p60SendsTheInfoFrame)
{
    const AviCase &c = GetParam();
    Tdrv_Handle h = create();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(setFormat(h, c.format), TRLX_SOK);
    // Drops the writes made by create, so the list compared below holds the mode command's writes
    // alone.
    tx().clearRegWrites();
    // The mode command reads this value back at its end: the last write to 0x63 is 0x60, the
    // configured 0x40 plus 0x20 for the detected 0x02.
    tx().setDetectedSync(0x02u);
    ASSERT_EQ(setMode(h, TRLX_STD_1080P_60), TRLX_SOK);

    // DVI carries no InfoFrame, yet the same registers are still written, all with 0, which clears
    // a frame left by an earlier HDMI mode.
    const bool dvi = (c.format == JORV_SII9022A_DVI_RGB);
    // Multi-byte values go low byte first: 14850 is 0x3A02 (0x02, 0x3A), 2200 is 0x0898 and 1125
    // is 0x0465.
    RegWrites expected = {
        /* embedded-sync timing */
        {0x62u, 88u}, {0x63u, 0x40u}, {0x64u, 0u}, {0x65u, 0u}, {0x66u, 44u}, {0x67u, 0u}, {0x68u, 4u},
        {0x69u, 5u},
        /* 148.5 MHz, 60 Hz, 2200 x 1125 */
        {0x00u, 0x02u}, {0x01u, 0x3Au}, {0x02u, 60u}, {0x03u, 0u}, {0x04u, 0x98u}, {0x05u, 0x08u},
        {0x06u, 0x65u}, {0x07u, 0x04u}, {0x08u, 0x60u}, {0x09u, 0x02u},
        {0x0Au, static_cast<UInt8>(0x10u + c.format)},
        /* AVI InfoFrame: data bytes 1 to 13, checksum */
        {0x0Du, dvi ? 0u : c.byte1}, {0x0Eu, dvi ? 0u : 0xA0u}, {0x0Fu, 0u}, {0x10u, dvi ? 0u : 16u},
    };
    // Nine zero bytes after the four above complete the 13 data bytes in 0x0D to 0x19.
    for (UInt8 r = 0x11u; r <= 0x19u; r++) {
        expected.emplace_back(r, 0u);
    }
    // The checksum is written after the data, and 0x19 is then written once more, so the sequence
    // ends on the last InfoFrame register.
    expected.emplace_back(0x0Cu, dvi ? 0u : c.checksum);
    expected.emplace_back(0x19u, 0u);
    /* sync polarity and configuration, then the detected polarities */
    expected.emplace_back(0x63u, 0x40u);
    expected.emplace_back(0x60u, 0x84u);
    expected.emplace_back(0x63u, 0x60u);
    EXPECT_EQ(extdevtest::writesOf(tx()), expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, Sii9022aAviTest,
                         ::testing::Values(AviCase{JORV_SII9022A_HDMI_RGB, 0x01u, 0xBEu},
                                           AviCase{JORV_SII9022A_HDMI_YUV422, 0x21u, 0x9Eu},
                                           AviCase{JORV_SII9022A_HDMI_YUV444, 0x41u, 0x7Eu},
                                           AviCase{JORV_SII9022A_DVI_RGB, 0u, 0u}));

TEST_F(Sii9022aTest, Mode1080p50RunsAt148MHz)
{
    Tdrv_Handle h = create(JORV_VIDEO_ENCODER_EXTERNAL_SYNC, 0u);
    ASSERT_NE(h, nullptr);
    tx().clearRegWrites();
    // The clock equals that of 60 Hz because the longer line makes up for the lower rate: 2640 x
    // 1125 x 50 = 2200 x 1125 x 60 = 148.5 million pixels a second.
    ASSERT_EQ(setMode(h, TRLX_STD_1080P_50), TRLX_SOK);
    EXPECT_EQ(lastWrite(tx(), 0x00u), 0x02u); /* 14850 x 10 kHz */
    EXPECT_EQ(lastWrite(tx(), 0x01u), 0x3Au);
    EXPECT_EQ(lastWrite(tx(), 0x02u), 50);
    EXPECT_EQ(lastWrite(tx(), 0x04u), 0x50); /* 2640 */
    EXPECT_EQ(lastWrite(tx(), 0x05u), 0x0A);
    EXPECT_EQ(lastWrite(tx(), 0x10u), 31);   /* VIC 31 */
    /* External sync: DE delay 192, top 41, 1920 x 1080, input format 0. */
    EXPECT_EQ(lastWrite(tx(), 0x62u), 192);
    EXPECT_EQ(lastWrite(tx(), 0x64u), 41);
    EXPECT_EQ(lastWrite(tx(), 0x66u), 0x80);
    EXPECT_EQ(lastWrite(tx(), 0x67u), 0x07);
    EXPECT_EQ(lastWrite(tx(), 0x68u), 0x38);
    EXPECT_EQ(lastWrite(tx(), 0x69u), 0x04);
    // lastWrite gives -1 when the register was not written. 0x65 belongs to the embedded-sync
    // timing only, so external sync must leave it alone.
    EXPECT_EQ(lastWrite(tx(), 0x65u), -1);
    EXPECT_EQ(lastWrite(tx(), 0x09u), 0x00);
}

TEST_F(Sii9022aTest, UnsupportedModeTouchesNothing)
{
    Tdrv_Handle h = create();
    ASSERT_NE(h, nullptr);
    // Clears the bus log rather than the register writes, so the check below also rules out reads:
    // the mode is looked up before the chip is addressed.
    sim::i2cBus(extdevtest::kBus).clearLog();
    EXPECT_EQ(setMode(h, TRLX_STD_NTSC), TRLX_EINVALID_PARAMS);
    EXPECT_TRUE(sim::i2cBus(extdevtest::kBus).log().empty());
    EXPECT_TRUE(sim::debugLogContains("Unsupported mode\n"));
}

/* A bad sync mode and a failing InfoFrame: the first failure is reported,
 * never a bitwise OR of both (-3 | -1 would read as -1). */
TEST_F(Sii9022aTest, ModeReportsTheFirstFailure)
{
    // Create accepts a sync mode that is neither embedded nor external; the error appears only
    // when the mode command has to choose a timing.
    Tdrv_Handle h = create(7u, 0u);
    ASSERT_NE(h, nullptr);
    tx().nackRegs.insert(0x0Du);
    tx().clearRegWrites();
    // The timing step runs before the InfoFrame, so its TRLX_EINVALID_PARAMS wins over the bus
    // failure on 0x0D. A failed step does not end the command.
    EXPECT_EQ(setMode(h, TRLX_STD_720P_60), TRLX_EINVALID_PARAMS);
    /* No timing; the InfoFrame failed; the sync steps still ran. */
    EXPECT_EQ(lastWrite(tx(), 0x62u), -1);
    EXPECT_EQ(lastWrite(tx(), 0x19u), 0x00);
    // Bit 7 is set for embedded sync only, so the unknown mode 7 gets the same value as external
    // sync.
    EXPECT_EQ(lastWrite(tx(), 0x60u), 0x04);
}

/* ----------------------------------------------------- output, hot-plug */

TEST_F(Sii9022aTest, StartAndStopSwitchTheTmdsOutput)
{
    Tdrv_Handle h = create();
    ASSERT_NE(h, nullptr);
    tx().clearRegWrites();
    EXPECT_EQ(control(h, TRLX_CMD_START), TRLX_SOK);
    EXPECT_TRUE(tx().tmdsOn());
    // Start also rewrites the input bus configuration chosen at create (0x60 for clock edge 0),
    // after the output is switched on. Stop writes 0x1A alone; the two values differ in bit 4,
    // which turns the output off.
    EXPECT_EQ(extdevtest::writesOf(tx()), (RegWrites{{0x1Au, 0x01u}, {0x08u, 0x60u}}));
    tx().clearRegWrites();
    EXPECT_EQ(control(h, TRLX_CMD_STOP), TRLX_SOK);
    EXPECT_FALSE(tx().tmdsOn());
    EXPECT_EQ(extdevtest::writesOf(tx()), (RegWrites{{0x1Au, 0x11u}}));
}

TEST_F(Sii9022aTest, HotPlugQueryReportsTheBitsInPlace)
{
    Tdrv_Handle h = create();
    ASSERT_NE(h, nullptr);
    const struct {
        // Each flag comes back as its masked bit, not as 0 or 1: status 0x07 gives 1, 2 and 4.
        // Callers must test for non-zero. The 0xF8 row shows that the upper five bits are ignored.
        UInt8 reg;
        UInt32 pending, busError, status;
    } cases[] = {{0x07u, 1u, 2u, 4u}, {0x04u, 0u, 0u, 4u}, {0xF8u, 0u, 0u, 0u}, {0x01u, 1u, 0u, 0u}};
    for (const auto &c : cases) {
        tx().setInterruptStatus(c.reg);
        Jorv_SiI9022aHpdPrms hpd;
        memset(&hpd, 0xEE, sizeof hpd);
        EXPECT_EQ(control(h, JORV_SII9022A_CMD_QUERY_HPD, &hpd), TRLX_SOK);
        EXPECT_EQ(hpd.hpdEvtPending, c.pending);
        EXPECT_EQ(hpd.busError, c.busError);
        EXPECT_EQ(hpd.hpdStatus, c.status);
    }
    EXPECT_EQ(control(h, JORV_SII9022A_CMD_QUERY_HPD, nullptr), TRLX_EBADARGS);
}

TEST_F(Sii9022aTest, FormatCommandsCheckTheirRecord)
{
    Tdrv_Handle h = create();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(setFormat(h, JORV_SII9022A_DVI_RGB), TRLX_SOK);
    // The end marker of the format list is the first value refused. The refusal must leave the
    // stored format as it was, which the query below confirms with DVI.
    EXPECT_EQ(setFormat(h, JORV_SII9022A_MAX_FORMAT), TRLX_EINVALID_PARAMS);
    EXPECT_TRUE(extdevtest::printed("Sii9022A: Wrong output Type\n"));
    Jorv_SiI9022aPrms p = {0u};
    EXPECT_EQ(control(h, JORV_SII9022A_CMD_GET_PARAMS, &p), TRLX_SOK);
    EXPECT_EQ(p.outputFormat, static_cast<UInt32>(JORV_SII9022A_DVI_RGB));
    // Empties the captured output, so the message checked next can only come from the NULL record.
    sim::clearSystemPrint();
    EXPECT_EQ(control(h, JORV_SII9022A_CMD_SET_PARAMS, nullptr), TRLX_EBADARGS);
    EXPECT_TRUE(extdevtest::printed("Sii9022A: Null Pointer\n"));
    EXPECT_EQ(control(h, JORV_SII9022A_CMD_GET_PARAMS, nullptr), TRLX_EBADARGS);
    EXPECT_EQ(control(h, JORV_VIDENC_CMD_SET_MODE, nullptr), TRLX_EBADARGS);
    EXPECT_EQ(control(h, JORV_SII9022A_CMD_GET_CHIP_ID, nullptr), TRLX_EBADARGS);
}

TEST_F(Sii9022aTest, UnknownCodesAndForeignHandles)
{
    Tdrv_Handle h = create();
    ASSERT_NE(h, nullptr);
    for (UInt32 cmd : {0x10060000u, 0x10060005u, 0x10070000u, 0x10071004u, 3u}) {
        EXPECT_EQ(control(h, cmd), TRLX_EUNSUPPORTED_CMD) << std::hex << cmd;
    }
    // Readable memory that is not one of the pool's objects: a handle has to be refused because it
    // isn't the driver's, not merely because it is NULL.
    UInt32 foreign[64] = {};
    EXPECT_EQ(control(nullptr, TRLX_CMD_START), TRLX_EBADARGS);
    EXPECT_EQ(control(foreign, TRLX_CMD_START), TRLX_EBADARGS);
    EXPECT_EQ(Jorv_hdmi9022aDelete(foreign, nullptr), TRLX_EBADARGS);
    ASSERT_EQ(Jorv_hdmi9022aDelete(h, nullptr), TRLX_SOK);
    // The address still points into the pool, so it is the slot's free state that makes the
    // command fail.
    EXPECT_EQ(control(h, TRLX_CMD_START), TRLX_EBADARGS); /* deleted */
}

} // namespace

namespace {

// Doesn't use the fixture, whose SetUp would already have initialised the driver and left no first
// init to fail.
TEST(Sii9022aInitTest, LockAndRegistrationFailures)
{
    // Fails the first semaphore creation, which is the driver's pool lock. The init that follows
    // succeeds, so the failed one left nothing registered.
    sim::failNth(sim::Resource::Semaphore, 1);
    EXPECT_EQ(Jorv_hdmi9022aInit(), TRLX_EALLOC);
    EXPECT_TRUE(sim::debugLogContains(" ERROR sii9022a/src/jorvdrv_sii9022a:Jorv_hdmi9022aInit:"));
    ASSERT_EQ(Jorv_hdmi9022aInit(), TRLX_SOK);
    // Taken after the good init, so a repeated init that created a lock and lost it, or deleted
    // the one in use, would change the count.
    const UInt32 live = sim::liveCount(sim::Resource::Semaphore);
    EXPECT_EQ(Jorv_hdmi9022aInit(), TRLX_EDRIVER_INUSE); /* a second init changes nothing */
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), live);

    // Removes the registration made above; otherwise the next init would be refused for that
    // reason and not because of the other driver.
    sim::powerOnReset();
    // Takes the same driver id first, so init gets as far as creating its lock and then fails at
    // registration, the path that has to undo the lock.
    static const TRLX_DrvOps squatter = {JORV_DRVID_SII9022A, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(TRLX_registerDriver(&squatter), TRLX_SOK);
    EXPECT_EQ(Jorv_hdmi9022aInit(), TRLX_EDRIVER_INUSE);
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), 0u); /* the lock is deleted again */
}

} // namespace
