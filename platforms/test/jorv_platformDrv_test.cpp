/*
 * Video PLL driver (0x600): commands through the driver manager, the divider
 * search, the stored rates and the platform lock.
 */
#include <math.h>

#include <gtest/gtest.h>

#include "drvmgr/src/trlx_drvMgr.h"
#include "jorv_platform.h"
#include "platforms/src/jorv_platformCommon.h"
#include "platforms/test/jorv_platformTestUtil.h"
#include "sim/core/debuglog.h"
#include "tarnos/tarnos.h"

using platformtest::inTask;
using platformtest::kVideoPllBase;
using platformtest::timesPrinted;

namespace {

// The outputs count from 0 in this order, RF 0, D 1, A 2, HDMI 3, as the refusal messages and the
// test names show; 4 is the first number the driver refuses.
constexpr UInt32 kRF = JORV_SYSTEM_VPLL_OUTPUT_VENC_RF;
constexpr UInt32 kD = JORV_SYSTEM_VPLL_OUTPUT_VENC_D;
constexpr UInt32 kA = JORV_SYSTEM_VPLL_OUTPUT_VENC_A;
constexpr UInt32 kHDMI = JORV_SYSTEM_VPLL_OUTPUT_HDMI;

/* Block of an output: HDMI shares element 2 with VENC_A. */
UInt32 blockOf(UInt32 output)
{
    // The index is not range-checked, so the output must be one of the four real ones.
    return kVideoPllBase[(output == kHDMI) ? 2u : output];
}
UInt32 elementOf(UInt32 output)
{
    return (output == kHDMI) ? 2u : output;
}

// Fixture that brings the platform up on the simulated PLLs and opens the driver once. A test
// starts with 297000 kHz stored for VENC_D, 54000 for VENC_RF and 0 for VENC_A. Commands are
// issued from inside a task and their status is handed back to the test body.
class VideoPllTest : public SimTest {
protected:
    void SetUp() override
    {
        // The models come first because the device init already programs PLLs: the default-rate
        // test finds two of them running when SetUp is done.
        platformtest::attachModels();
        const Jorv_PlatformDeviceInitParams prms = {0u, 0u};
        ASSERT_EQ(inTask([&] {
                      Int32 st = Jorv_platformInit();
                      // The two statuses are OR-ed so that one comparison covers both init calls.
                      // A failed open shows up as a null handle instead, hence the separate check
                      // below.
                      st |= Jorv_platformDeviceInit(&prms);
                      handle_ = TRLX_create(JORV_DRVID_PLATFORM, 0u, nullptr, nullptr, nullptr);
                      return st;
                  }),
                  TRLX_SOK);
        ASSERT_NE(handle_, nullptr);
        // Start-up has written registers by now. Clearing the bus log and the printed text lets
        // the tests demand an empty write log or an exact message count for their own commands.
        sim::busClearLog();
        sim::clearSystemPrint();
    }

    Int32 set(UInt32 output, UInt32 kHz)
    {
        Jorv_SystemVPllClk clk = {output, kHz};
        // The record lives on this stack and is captured by reference; that works because inTask
        // returns the command's result, so the command is over before the record goes away.
        return inTask([&] { return TRLX_control(handle_, JORV_PLATFORM_CMD_SET_VIDEO_PLL, &clk, nullptr); });
    }

    Int32 get(UInt32 output, UInt32 *kHz)
    {
        // The driver fills in outputClk only on success, so after a refused read the caller gets
        // this marker, 57005, and cannot mistake it for a stored rate.
        Jorv_SystemVPllClk clk = {output, 0xDEADu};
        const Int32 st = inTask([&] { return TRLX_control(handle_, JORV_PLATFORM_CMD_GET_VIDEO_PLL, &clk, nullptr); });
        *kHz = clk.outputClk;
        return st;
    }

    // Reads the rate through the driver rather than from the global state, so it also takes and
    // releases the platform lock. A failed read is recorded but does not end the test.
    UInt32 stored(UInt32 output)
    {
        UInt32 kHz = 0u;
        EXPECT_EQ(get(output, &kHz), TRLX_SOK);
        return kHz;
    }

    // The count is 1 while nobody holds the lock. It is read without taking the lock, so a command
    // that returned with the lock still held shows up as 0 instead of blocking the test.
    static bool lockFree() { return Semaphore_getCount(gPlatformCommonObj.glock) == 1; }

    // This is the driver manager's channel, not the driver's own state; calls that go straight to
    // Jorv_platformControl need the latter.
    TRLX_Handle handle_ = nullptr;
};

/* --------------------------------------------------- reference results */

struct RateRow {
    UInt32 output;
    UInt32 kHz;
    // Expected register contents. For HDMI, m2 already includes the extra factor of 10 where it
    // applies; clkCtrl holds just the bits the divider search chooses, not the whole register.
    UInt32 n, m, m2, clkCtrl;
};

/* "VencD_297000": the output and the rate (kHz), as a test name. */
std::string outputRateName(UInt32 output, UInt32 kHz)
{
    static const char *const kOutputs[] = {"VencRf", "VencD", "VencA", "Hdmi"};
    // Refusal rows also use outputs that do not exist, which must not index the table: output 4 at
    // 27000 kHz becomes "Output4_27000". Names within one suite have to be unique and limited to
    // letters, digits and underscores.
    const std::string out = (output < 4u) ? kOutputs[output] : ("Output" + std::to_string(output));
    return out + "_" + std::to_string(kHz);
}
// GoogleTest finds this by argument type and uses it in failure messages; without it a row would
// be shown as raw bytes.
void PrintTo(const RateRow &r, std::ostream *os) { *os << outputRateName(r.output, r.kHz); }

class VideoPllTableTest : public VideoPllTest, public ::testing::WithParamInterface<RateRow> {};

// Checks one row from both ends: the words written to the registers, and the dividers the PLL
// model took from them.
TEST_P(VideoPllTableTest, ProgramsTheReferenceDividers)
{
    const RateRow &r = GetParam();
    /* Forget the default rates, as right after start-up, so every row is programmed. */
    gPlatformCommonObj.vpllCfgVencD.outputClk = 0u;
    // VENC_RF accepts only 54000 kHz, which is also its default, so with the default left in place
    // its row would return early without a register write. VENC_A starts at 0 and needs no reset.
    gPlatformCommonObj.vpllCfgRf.outputClk = 0u;

    ASSERT_EQ(set(r.output, r.kHz), TRLX_SOK);

    const UInt32 base = blockOf(r.output);
    // Each range covers one 32-bit register and excludes its upper bound; otherwise the write at
    // offset 0x14 would be counted in this list and in the next.
    const auto m2ndiv = sim::busWritesIn(base + 0x10u, base + 0x14u);
    const auto mn2div = sim::busWritesIn(base + 0x14u, base + 0x18u);
    const auto clkctrl = sim::busWritesIn(base + 0x04u, base + 0x08u);
    ASSERT_EQ(m2ndiv.size(), 1u);
    ASSERT_EQ(mn2div.size(), 1u);
    ASSERT_EQ(clkctrl.size(), 3u); /* idle, disable, leave idle */
    // N sits in the low half and M2 from bit 16 up: N 19 with M2 2 gives 0x20013.
    EXPECT_EQ(m2ndiv[0].value, r.n | (r.m2 << 16));
    EXPECT_EQ(mn2div[0].value, r.m);
    /* Bits outside the idle request and the DCO range keep their value. */
    EXPECT_EQ(clkctrl[2].value, (sim::PllModel::CLKCTRL_RESET & 0xFF7FE3FEu) | r.clkCtrl);

    const sim::PllModel &pll = sim::videoPll(elementOf(r.output));
    EXPECT_TRUE(pll.locked());
    EXPECT_EQ(pll.programmed().n, r.n);
    EXPECT_EQ(pll.programmed().m, r.m);
    EXPECT_EQ(pll.programmed().m2, r.m2);
    // The stored rate is the requested one even where HDMI rounds: the 74250 row reads back 74250.
    EXPECT_EQ(stored(r.output), r.kHz);
    EXPECT_TRUE(lockFree());
}

// With N 19 the reference is 20 MHz / 20 = 1 MHz, so M is the DCO frequency in MHz and has to
// exceed 500. For 297 MHz, M 297 is too low and 594 / 2 is the first match; for 27 MHz, 18 * 27 =
// 486 is too low, so 513 / 19 wins. The 54 MHz row expects the fixed 1080 / 20, not the 540 / 10
// the search meets first. HDMI at 74250 rounds up to 74500, runs at 745 MHz and takes M2 1 * 10;
// at 27000 it stays below 50000, so M2 remains 2.
INSTANTIATE_TEST_SUITE_P(
    Rates, VideoPllTableTest,
    ::testing::Values(RateRow{kD, 297000u, 19u, 594u, 2u, 0x801u}, RateRow{kRF, 54000u, 19u, 1080u, 20u, 0x801u},
                      RateRow{kD, 148500u, 19u, 594u, 4u, 0x801u}, RateRow{kA, 27000u, 19u, 513u, 19u, 0x801u},
                      /* 1.485 GHz is not a float: found only with single-precision arithmetic */
                      RateRow{kHDMI, 148500u, 19u, 1485u, 10u, 0x200A1001u},
                      RateRow{kHDMI, 74250u, 19u, 745u, 10u, 0x200A0801u},
                      RateRow{kHDMI, 65000u, 19u, 650u, 10u, 0x200A0801u},
                      RateRow{kHDMI, 27000u, 19u, 540u, 2u, 0x200A0801u}),
    [](const ::testing::TestParamInfo<RateRow> &i) { return outputRateName(i.param.output, i.param.kHz); });

TEST_F(VideoPllTest, DefaultRatesRunThePllsAtTheirFrequencies)
{
    EXPECT_DOUBLE_EQ(sim::videoPll(1).programmed().outputHz(), 297e6);
    EXPECT_DOUBLE_EQ(sim::videoPll(0).programmed().outputHz(), 54e6);
    // The frequency alone would not tell the fixed dividers from the search's own 540 / 10, which
    // also gives 54 MHz; M does.
    EXPECT_EQ(sim::videoPll(0).programmed().m, 1080u);
    EXPECT_EQ(stored(kD), 297000u);
    EXPECT_EQ(stored(kRF), 54000u);
    // Start-up gives VENC_A no rate, so its record still reads 0.
    EXPECT_EQ(stored(kA), 0u);
}

/* The HDMI target, 1,485,000,000 Hz, is not representable in float: both the
 * DCO and the target round to the same float, which a wider evaluation of
 * the DCO would not equal. */
TEST(VideoPllFloat, HdmiTargetIsFoundOnlyInSinglePrecision)
{
    // Integer division, as in the driver: N 19 gives exactly 1000000 Hz.
    const Float ref = static_cast<Float>(20000000u / 20u);
    const Float dco = static_cast<Float>(1485u) * ref;
    // Floats of this size are 128 apart, and 1485000000 lies halfway between 1484999936 and
    // 1485000064. The product and the converted target both round to the even neighbour,
    // 1484999936, so they compare equal.
    EXPECT_EQ(dco, static_cast<Float>(1485000000u));
    // A double holds 1485000000 exactly and therefore misses the rounded target by 64.
    EXPECT_NE(static_cast<double>(1485u) * 1e6, static_cast<double>(static_cast<Float>(1485000000u)));

    Jorv_VideoPllCtrl c = {};
    // The search uses only its arguments and constants, so this test needs no fixture, lock or
    // opened driver.
    ASSERT_EQ(Jorv_platformVPllFindDividers(kHDMI, 148500u, &c), TRLX_SOK);
    EXPECT_EQ(c.__m, 1485u);
    EXPECT_EQ(c.__m2, 10u);
    EXPECT_EQ(c.clkCtrlValue, 0x200A1001u);
}

/* ------------------------------------------------------ stored rates */

TEST_F(VideoPllTest, SameRateTwiceProgramsOnce)
{
    // The rate must differ from the 297000 default, or this first request would already be skipped
    // and the test would prove nothing.
    ASSERT_EQ(set(kD, 148500u), TRLX_SOK);
    const UInt32 locks = sim::videoPll(1).lockCount();
    sim::busClearLog();
    EXPECT_EQ(set(kD, 148500u), TRLX_SOK);
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_EQ(sim::videoPll(1).lockCount(), locks);
}

// The driver's early return for an unchanged rate leaves HDMI out, so the repeated request locks
// the PLL a second time.
TEST_F(VideoPllTest, HdmiIsProgrammedEveryTime)
{
    ASSERT_EQ(set(kHDMI, 74250u), TRLX_SOK);
    ASSERT_EQ(set(kHDMI, 74250u), TRLX_SOK);
    EXPECT_EQ(sim::videoPll(2).lockCount(), 2u);
    /* Stored as asked, although the PLL runs for 74.5 MHz. */
    EXPECT_EQ(stored(kHDMI), 74250u);
    // 74250 leaves a remainder of 250, which rounds up to 74500; the PLL's 745 MHz divided by 10
    // is 74.5 MHz.
    EXPECT_DOUBLE_EQ(sim::videoPll(2).programmed().outputHz(), 74.5e6);
}

TEST_F(VideoPllTest, HdmiAndVencAShareTheStoredRate)
{
    ASSERT_EQ(set(kA, 27000u), TRLX_SOK);
    // HDMI was not set here: both outputs read one record, so each reports whatever was last
    // programmed for either.
    EXPECT_EQ(stored(kHDMI), 27000u);
    ASSERT_EQ(set(kHDMI, 65000u), TRLX_SOK);
    EXPECT_EQ(stored(kA), 65000u);
    EXPECT_EQ(stored(kHDMI), 65000u);
}

/* After HDMI reprogrammed the shared PLL, VENC_A at the same number is a
 * different setting: it is programmed, not skipped. */
TEST_F(VideoPllTest, VencAAfterHdmiAtTheSameNumberIsProgrammed)
{
    ASSERT_EQ(set(kHDMI, 74250u), TRLX_SOK);
    // The stored number matches, but the record also names the output it was programmed for. That
    // is HDMI, so the early return does not apply.
    ASSERT_EQ(set(kA, 74250u), TRLX_SOK);
    EXPECT_EQ(sim::videoPll(2).lockCount(), 2u);
    // The exact frequency proves whose setting is active: VENC_A gets 594 / 8 = 74.25 MHz, while
    // HDMI's rounding had left 74.5 MHz.
    EXPECT_DOUBLE_EQ(sim::videoPll(2).programmed().outputHz(), 74.25e6);
    /* Now VENC_A's own setting: a repeat is skipped. */
    sim::busClearLog();
    ASSERT_EQ(set(kA, 74250u), TRLX_SOK);
    EXPECT_TRUE(sim::busWriteLog().empty());
}

/* ------------------------------------------------------------ refusals */

struct Refusal {
    UInt32 output;
    UInt32 kHz;
    Int32 status;
    // Text that must be printed exactly once; it may be just part of the line.
    const char *message;
};

void PrintTo(const Refusal &r, std::ostream *os) { *os << outputRateName(r.output, r.kHz); }

class VideoPllRefusalTest : public VideoPllTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(VideoPllRefusalTest, RefusedWithoutHardwareAccess)
{
    const Refusal &r = GetParam();
    // Reading the rates before the request gives the values to compare with. All three are watched
    // because a bad output number could otherwise end up in another output's record, VENC_A being
    // the default of the driver's lookup.
    const UInt32 d = stored(kD), rf = stored(kRF), a = stored(kA);
    sim::clearSystemPrint();
    EXPECT_EQ(set(r.output, r.kHz), r.status);
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_EQ(timesPrinted(r.message), 1u) << sim::systemPrintText();
    EXPECT_EQ(stored(kD), d);
    EXPECT_EQ(stored(kRF), rf);
    EXPECT_EQ(stored(kA), a);
    EXPECT_TRUE(lockFree());
}

// The two error codes split at 32 bits. 4294968 kHz is 4294968000 Hz and does not fit, so it is
// invalid; 4294967 kHz fits but lies above the 2 GHz DCO limit, so it fails as unreachable. HDMI
// 429497 rounds to 429500, or 4295000000 Hz, and is invalid, while 429000 still fits. At the low
// end 1 kHz is below 500 MHz / 127, and HDMI 100 rounds down to 0. VENC_A at 0 equals its stored
// rate, yet is refused because the early return requires a nonzero rate.
INSTANTIATE_TEST_SUITE_P(
    Rules, VideoPllRefusalTest,
    ::testing::Values(
        /* rate rules */
        Refusal{kRF, 27000u, TRLX_EINVALID_PARAMS, "EINVALID_PARAMS: 27000 kHz not allowed on video PLL output 0"},
        Refusal{kD, 54000u, TRLX_EINVALID_PARAMS, "EINVALID_PARAMS: 54000 kHz not allowed on video PLL output 1"},
        Refusal{kA, 54000u, TRLX_EINVALID_PARAMS, "EINVALID_PARAMS: 54000 kHz not allowed on video PLL output 2"},
        /* unknown outputs */
        Refusal{4u, 27000u, TRLX_EINVALID_PARAMS, "EINVALID_PARAMS: video PLL output 4 does not exist"},
        Refusal{0xFFFFFFFFu, 27000u, TRLX_EINVALID_PARAMS, "video PLL output 4294967295 does not exist"},
        /* targets that do not fit 32 bits are never wrapped into another rate */
        Refusal{kD, 4294968u, TRLX_EINVALID_PARAMS, "EINVALID_PARAMS: 4294968 kHz is out of the video PLL's range"},
        Refusal{kA, 0xFFFFFFFFu, TRLX_EINVALID_PARAMS, "is out of the video PLL's range"},
        Refusal{kHDMI, 429497u, TRLX_EINVALID_PARAMS, "is out of the video PLL's range"},
        Refusal{kHDMI, 0xFFFFFFFFu, TRLX_EINVALID_PARAMS, "is out of the video PLL's range"},
        /* no divider setting meets these: refused at once */
        Refusal{kD, 3000000u, TRLX_EFAIL, "EFAIL: no divider setting gives 3000000 kHz on video PLL output 1"},
        Refusal{kD, 4294967u, TRLX_EFAIL, "EFAIL: no divider setting gives 4294967 kHz"},
        Refusal{kHDMI, 429000u, TRLX_EFAIL, "EFAIL: no divider setting gives 429000 kHz"},
        Refusal{kD, 1u, TRLX_EFAIL, "EFAIL: no divider setting gives 1 kHz"},
        Refusal{kA, 0u, TRLX_EFAIL, "EFAIL: no divider setting gives 0 kHz"},
        Refusal{kHDMI, 100u, TRLX_EFAIL, "EFAIL: no divider setting gives 100 kHz"}),
    [](const ::testing::TestParamInfo<Refusal> &i) { return outputRateName(i.param.output, i.param.kHz); });

TEST_F(VideoPllTest, NoLockFailsKeepsTheRateAndReleasesTheLock)
{
    // The model accepts the dividers but does not report lock until this is cleared again.
    sim::videoPll(1).lock.never = true;
    const UInt32 start = sim::ticks();
    EXPECT_EQ(set(kD, 148500u), TRLX_EFAIL);
    EXPECT_EQ(timesPrinted("PLL Not Getting Locked!!!\n"), 1u);
    EXPECT_TRUE(sim::debugLogContains("PLL Not Getting Locked!!!\n")); /* the host's debug log too */
    EXPECT_LT(sim::ticks() - start, 1200u); /* bounded: 100 polls, 10 ticks apart */
    EXPECT_TRUE(lockFree());
    // The rate is stored only after the PLL programming succeeded, so the old one stays. That is
    // also why the retry below is programmed and not taken for a repeat.
    EXPECT_EQ(stored(kD), 297000u);
    /* The PLL was programmed (and stayed unlocked). */
    EXPECT_EQ(sim::busWritesIn(kVideoPllBase[1] + 0x10u, kVideoPllBase[1] + 0x14u).size(), 1u);
    /* Once the PLL locks again, the same request goes through. */
    sim::videoPll(1).lock.never = false;
    EXPECT_EQ(set(kD, 148500u), TRLX_SOK);
    EXPECT_EQ(stored(kD), 148500u);
}

/* ------------------------------------------------------------ commands */

TEST_F(VideoPllTest, PlatformIdCommand)
{
    UInt32 id = 0u;
    // This command writes a UInt32 through the argument pointer, so the argument must be a UInt32
    // and not a clock record.
    EXPECT_EQ(inTask([&] { return TRLX_control(handle_, JORV_PLATFORM_CMD_GET_PLATFORM_ID, &id, nullptr); }),
              TRLX_SOK);
    EXPECT_EQ(id, static_cast<UInt32>(JORV_PLATFORM_ID_EVM_ZERB));
}

TEST_F(VideoPllTest, BadArgumentsAndUnknownCommands)
{
    // A valid record, so that each refusal below comes from the handle or the command and not from
    // the arguments.
    Jorv_SystemVPllClk clk = {kD, 27000u};
    EXPECT_EQ(inTask([&] { return TRLX_control(handle_, JORV_PLATFORM_CMD_SET_VIDEO_PLL, nullptr, nullptr); }),
              TRLX_EBADARGS);
    // Called directly, past the driver manager, because the handle under test is the driver's own
    // and not a channel.
    EXPECT_EQ(inTask([&] { return Jorv_platformControl(nullptr, JORV_PLATFORM_CMD_GET_VIDEO_PLL, &clk, nullptr); }),
              TRLX_EBADARGS);
    // Any address other than that of the platform state will do: the driver compares the pointer
    // and does not look at what it points to.
    UInt32 foreign = 0u;
    EXPECT_EQ(inTask([&] { return Jorv_platformControl(&foreign, JORV_PLATFORM_CMD_GET_VIDEO_PLL, &clk, nullptr); }),
              TRLX_EBADARGS);
    EXPECT_EQ(timesPrinted("EBADARGS: "), 3u);
    EXPECT_EQ(inTask([&] { return TRLX_control(handle_, JORV_PLATFORM_CMD_BASE + 3u, &clk, nullptr); }),
              TRLX_EUNSUPPORTED_CMD);
    EXPECT_EQ(inTask([&] { return TRLX_control(handle_, TRLX_CMD_START, &clk, nullptr); }), TRLX_EUNSUPPORTED_CMD);
    UInt32 kHz = 0u;
    // The output is checked before the lookup, whose default case would otherwise return VENC_A's
    // rate for output 4.
    EXPECT_EQ(get(4u, &kHz), TRLX_EINVALID_PARAMS);
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_TRUE(lockFree());
}

TEST_F(VideoPllTest, EveryOpenSharesOneHandle)
{
    TRLX_Handle second = nullptr;
    // Instance 5 makes no difference: create ignores its arguments, counts the open and returns
    // the one platform state.
    ASSERT_TRUE(sim::runInTask([&] { second = TRLX_create(JORV_DRVID_PLATFORM, 5u, nullptr, nullptr, nullptr); }));
    ASSERT_NE(second, nullptr);
    // SetUp's open is the first of the two.
    EXPECT_EQ(gPlatformCommonObj.openCnt, 2u);
    // The manager's handle is a channel that carries the pointer the driver returned from create.
    // Both channels must carry the same one.
    EXPECT_EQ(static_cast<Tdm_Channel *>(second)->drvHandle, &gPlatformCommonObj);
    EXPECT_EQ(static_cast<Tdm_Channel *>(handle_)->drvHandle, &gPlatformCommonObj);
    ASSERT_EQ(inTask([&] { return TRLX_delete(second, nullptr); }), TRLX_SOK);
    EXPECT_EQ(gPlatformCommonObj.openCnt, 1u);
    ASSERT_EQ(inTask([&] { return TRLX_delete(handle_, nullptr); }), TRLX_SOK);
    EXPECT_EQ(gPlatformCommonObj.openCnt, 0u);
    /* A stray delete never wraps the count. */
    EXPECT_EQ(inTask([] { return Jorv_platformDelete(&gPlatformCommonObj, nullptr); }), TRLX_SOK);
    EXPECT_EQ(gPlatformCommonObj.openCnt, 0u);
    /* Another object is no handle of the driver: the count stays. */
    ASSERT_TRUE(sim::runInTask([&] { second = TRLX_create(JORV_DRVID_PLATFORM, 0u, nullptr, nullptr, nullptr); }));
    UInt32 foreign = 0u;
    EXPECT_EQ(inTask([&] { return Jorv_platformDelete(&foreign, nullptr); }), TRLX_EBADARGS);
    EXPECT_EQ(inTask([] { return Jorv_platformDelete(nullptr, nullptr); }), TRLX_EBADARGS);
    EXPECT_EQ(gPlatformCommonObj.openCnt, 1u);
    ASSERT_EQ(inTask([&] { return TRLX_delete(second, nullptr); }), TRLX_SOK);
}

/* The lock is held through the PLL programming and its sleeps: a second
 * command waits for the first and sees its result. */
TEST_F(VideoPllTest, CommandsSerialiseOnThePlatformLock)
{
    // Preset to a value other than TRLX_SOK, so a task that did not run or finish fails the checks
    // below.
    Int32 setStatus = 1, getStatus = 1;
    Jorv_SystemVPllClk setClk = {kD, 148500u};
    Jorv_SystemVPllClk getClk = {kD, 0u};
    UInt32 setDone = 0u, getDone = 0u;
    Task_Params p;
    Task_Params_init(&p);
    p.priority = 3;
    // Holds pointers to locals of this test, so both tasks must be finished before it returns;
    // running until quiet sees to that.
    struct Ctx {
        TRLX_Handle h;
        Jorv_SystemVPllClk *clk;
        UInt32 cmd;
        Int32 *status;
        UInt32 *doneAt;
    };
    Ctx setCtx = {handle_, &setClk, JORV_PLATFORM_CMD_SET_VIDEO_PLL, &setStatus, &setDone};
    Ctx getCtx = {handle_, &getClk, JORV_PLATFORM_CMD_GET_VIDEO_PLL, &getStatus, &getDone};
    // A lambda without captures can serve as a plain task function; the context travels in the
    // first task argument instead.
    auto body = [](UArg a0, UArg) {
        Ctx *c = reinterpret_cast<Ctx *>(a0);
        *c->status = TRLX_control(c->h, c->cmd, c->clk, nullptr);
        *c->doneAt = Clock_getTicks();
    };
    p.arg0 = reinterpret_cast<UArg>(&setCtx);
    ASSERT_NE(Task_create(body, &p), nullptr);
    p.arg0 = reinterpret_cast<UArg>(&getCtx);
    p.priority = 5; /* higher, but started while the set holds the lock */
    // The first register write shows that the set is past the search and holds the lock. Started
    // any earlier, the get with its higher priority could run first and read 297000.
    sim::runUntil([&] { return sim::busWriteLog().size() >= 1u; }, 1000u);
    ASSERT_NE(Task_create(body, &p), nullptr);
    sim::runUntilQuiet();
    EXPECT_EQ(setStatus, TRLX_SOK);
    EXPECT_EQ(getStatus, TRLX_SOK);
    // The new rate, not the 297000 default, proves that the get waited until the set had stored
    // its result.
    EXPECT_EQ(getClk.outputClk, 148500u);
    // Equality is allowed: releasing the lock can let the higher-priority get run at once, and
    // both may then finish in the same tick.
    EXPECT_GE(getDone, setDone);
}

/* --------------------------------------------------------- the search */

/* The search exactly as the hardware documentation states it: every N, M
 * and M2 in order, first exact single-precision match. */
Int32 literalSearch(UInt32 output, UInt32 kHz, Jorv_VideoPllCtrl *c)
{
    const bool hdmi = output == kHDMI;
    UInt64 target;
    UInt32 post = 1u;
    if (hdmi) {
        // The 64-bit remainder widens the sums below, so rounding up near the largest kHz value
        // cannot wrap: 4294967295 becomes 4294967500.
        const UInt64 r = kHz % 500u;
        const UInt64 rounded = (r < 250u) ? kHz - r : kHz + (500u - r);
        target = rounded * 10000u;
        post = (rounded >= 50000u) ? 10u : 1u;
    } else {
        target = static_cast<UInt64>(kHz) * 1000u;
    }
    if (target > 0xFFFFFFFFu) {
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 range = (target > 1000000000u) ? 2u : 1u;
    const Float t = static_cast<Float>(static_cast<UInt32>(target));
    for (UInt32 n = 19u; n <= 255u; n++) {
        // The division truncates, as in the driver: n 20 gives 952380, not 952380.95. A fractional
        // reference would find other dividers.
        const Float ref = static_cast<Float>(20000000u / (n + 1u));
        if (!(ref < 2500000.0f)) {
            break;
        }
        bool found = false;
        // Leaving the M2 loop on a match sets found, which ends this loop too, so the smallest M
        // wins and then its smallest M2.
        for (UInt32 m = 2u; m <= 4094u && !found; m++) {
            const Float dco = static_cast<Float>(m) * ref;
            // Both bounds are exclusive: at n 19 in the low range, M 500 and M 1000 are skipped
            // and 501 to 999 remain.
            if (!((500000000.0f * range < dco) && (dco < 1000000000.0f * range))) {
                continue;
            }
            for (UInt32 m2 = 1u; m2 <= 127u; m2++) {
                if (dco / static_cast<Float>(m2) == t) {
                    c->__n = n;
                    c->__m = m;
                    c->__m2 = m2 * post;
                    found = true;
                    break;
                }
            }
        }
        if (found) {
            // The fixed dividers replace a match but do not stand in for one: a search without a
            // result still fails.
            if (target == 54000000u) {
                c->__n = 19u;
                c->__m = 1080u;
                c->__m2 = 20u;
            }
            c->clkCtrlValue = ((range == 2u) ? 0x1001u : 0x801u) | (hdmi ? 0x200A0000u : 0u);
            return TRLX_SOK;
        }
        if (target == 54000000u) {
            return TRLX_EFAIL; /* decided by the first N */
        }
    }
    return TRLX_EFAIL;
}

TEST(VideoPllSearch, SameAnswerAsTheLiteralSearch)
{
    // Many of these sit on an edge. 3937 kHz is just below 500 MHz / 127 = 3937.008 kHz and 3938
    // just above. 1000000 is still in the low range, whose upper bound excludes it, while 1000001
    // switches to the high range. HDMI 49750 rounds up to 50000 and so crosses into the extra
    // division by 10; 199999 rounds to 200000 and lands on the excluded 2 GHz.
    std::vector<std::pair<UInt32, UInt32>> cases = {
        {kD, 25175u}, {kD, 40000u}, {kD, 65000u}, {kD, 74250u}, {kD, 108000u}, {kD, 162000u},
        {kD, 13500u}, {kD, 3938u}, {kD, 3937u}, {kD, 999999u}, {kD, 1000000u}, {kD, 1000001u},
        {kD, 1999999u}, {kD, 2000000u}, {kA, 4000u}, {kA, 33333u}, {kA, 123457u}, {kHDMI, 5400u},
        {kHDMI, 25200u}, {kHDMI, 49750u}, {kHDMI, 50000u}, {kHDMI, 108000u}, {kHDMI, 199999u},
        {kRF, 54000u}, {kD, 54001u},
        /* the costliest rates of the bounded search, and the ends of the
         * high DCO range and of the 32-bit target */
        {kD, 12439u}, {kD, 13617u}, {kD, 37619u}, {kHDMI, 49750u}, {kHDMI, 200000u}, {kHDMI, 429496u}, {kHDMI, 429497u},
        {kD, 4294967u}, {kD, 4294968u},
    };
    // The step is no multiple of 500, so the HDMI requests come with varying remainders: 0 at
    // 4000, 331 at 37331, 162 at 70662.
    for (UInt32 kHz = 4000u; kHz < 400000u; kHz += 33331u) {
        cases.emplace_back(kD, kHz);
        cases.emplace_back(kHDMI, kHz);
    }
    for (const auto &c : cases) {
        Jorv_VideoPllCtrl fast = {}, literal = {};
        const Int32 a = Jorv_platformVPllFindDividers(c.first, c.second, &fast);
        const Int32 b = literalSearch(c.first, c.second, &literal);
        // Refusals are compared as well: the shortcuts of the fast search must give the same error
        // code as the full walk.
        ASSERT_EQ(a, b) << "output " << c.first << " " << c.second << " kHz";
        // Neither search writes its result when it fails, so the dividers mean something only on
        // success.
        if (a == TRLX_SOK) {
            EXPECT_EQ(fast.__n, literal.__n) << c.second;
            EXPECT_EQ(fast.__m, literal.__m) << c.second;
            EXPECT_EQ(fast.__m2, literal.__m2) << c.second;
            EXPECT_EQ(fast.clkCtrlValue, literal.clkCtrlValue) << c.second;
        }
    }
}

} // namespace
