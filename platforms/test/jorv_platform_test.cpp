/*
 * Platform set-up at start-up, the SoC revision and the device
 * initialisation (the path without I2C).
 */
#include <string.h>

#include <gtest/gtest.h>

#include "drvmgr/src/trlx_drvMgr.h"
#include "jorv_platform.h"
#include "platforms/src/jorv_platformCommon.h"
#include "platforms/test/jorv_platformTestUtil.h"
#include "sim/board/board_profiles.h"

using platformtest::inTask;
using platformtest::timesPrinted;
using platformtest::writesIn;
using Writes = std::vector<std::pair<UInt32, UInt32>>;

namespace {

// Checks the platform start-up and the device initialisation by the register writes recorded on
// the simulated bus, the settings that reached the PLL models, the global platform record and the
// printed messages. The fixtures build on each other: PlatformInitTest attaches the models and
// leaves the start-up to the test, while DeviceInitTest runs the start-up itself and then clears
// the logs. Faults and register presets go into the models before the call under test, which reads
// them while it runs. Calls that sleep between polls run inside a simulated task.
constexpr UInt32 kIntMux = 0x48140F64u;
constexpr UInt32 kPrcmClkStCtrl = 0x48180800u;
constexpr UInt32 kPrcmJorvexClkCtrl = 0x48180820u;
constexpr UInt32 kPrcmHdmiClkCtrl = 0x48180824u;
constexpr UInt32 kPrcmRstCtrl = 0x48180E10u;
constexpr UInt32 kPrcmI2c02ClkCtrl = 0x48181564u;
constexpr UInt32 kI2cRegsLo = 0x48028000u; /* the four I2C controllers lie in these two windows */
constexpr UInt32 kI2cRegsHi = 0x4802C000u;
constexpr UInt32 kI2cRegs2Lo = 0x4819C000u;
constexpr UInt32 kI2cRegs2Hi = 0x481A0000u;

// This and the next three texts must match the firmware's output character for character, because
// timesPrinted searches for the plain string.
const char kI2cActive[] = "=== I2C0/2 Clk is active ===\n";
const char kI2cNotActive[] = "=== I2C0/2 Clk is Non active ===\n";
const char kUnknownCpu[] = "PLATFORM: UNKNOWN CPU detected, defaulting to JORV_PLATFORM_CPU_REV_2_1\n";
// Printed by the common PLL sequence, so it can come from the subsystem PLL at start-up as well as
// from a video PLL during device initialisation.
const char kNotLocked[] = "PLL Not Getting Locked!!!\n";

class PlatformInitTest : public SimTest {
protected:
    void SetUp() override
    {
        platformtest::attachModels();
        // Cleared after the models are attached, so the log starts with the first write of the
        // code under test.
        sim::busClearLog();
    }
};

/* The whole start-up sequence of the platform, write by write. */
TEST_F(PlatformInitTest, StartUpWritesInOrder)
{
    ASSERT_EQ(inTask([] { return Jorv_platformInit(); }), TRLX_SOK);

    const UInt32 clk = platformtest::kDssPllBase + 0x04u;
    const UInt32 clkReset = sim::PllModel::CLKCTRL_RESET; /* enabled, DCO range 3, bit 20 */
    // The PLL part follows Jorv_platformPllCfg: request idle (0x00800000), clear enable (bit 0),
    // write N = 19 with M2 = 4 in the upper half, then M = 800, and pulse each strobe register
    // with 1 and 0. The final value 0x00100801 has the enable bit set again and the idle request
    // gone. The reset register appears twice because Jorv_platformZERBEnableJorvexClk writes it
    // both first and last.
    const Writes expected = {
        {kIntMux, 0x04000000u},
        /* subsystem PLL: idle, disable, dividers, strobes, leave idle with 0x801 */
        {clk, clkReset | 0x00800000u},
        {clk, (clkReset | 0x00800000u) & ~1u},
        {platformtest::kDssPllBase + 0x10u, 19u | (4u << 16)},
        {platformtest::kDssPllBase + 0x14u, 800u},
        {platformtest::kDssPllBase + 0x0Cu, 1u},
        {platformtest::kDssPllBase + 0x0Cu, 0u},
        {platformtest::kDssPllBase + 0x08u, 1u},
        {platformtest::kDssPllBase + 0x08u, 0u},
        {clk, 0x00100801u},
        /* subsystem clocks */
        {kPrcmRstCtrl, 0u},
        {kPrcmClkStCtrl, 2u},
        {kPrcmJorvexClkCtrl, 2u},
        {kPrcmHdmiClkCtrl, 2u},
        {kPrcmRstCtrl, 0u},
        /* I2C controllers' clock */
        {kPrcmI2c02ClkCtrl, 2u},
    };
    // The range spans the address space, so an additional write anywhere fails the test, as does a
    // changed order.
    EXPECT_EQ(writesIn(0u, 0xFFFFFFFFu), expected);
    EXPECT_TRUE(sim::busUnmapped().empty());

    /* The clock domain is woken a tick before the module clocks are enabled. */
    const auto w = sim::busWritesIn(kPrcmClkStCtrl, kPrcmClkStCtrl + 0x28u);
    // The window holds the domain control and the two module clock registers, one write each. The
    // size is asserted because the next line indexes the list.
    ASSERT_EQ(w.size(), 3u);
    // The tick between them comes from the one-tick sleep after the wake-up request.
    EXPECT_EQ(w[1].tick, w[0].tick + 1u);

    const sim::PllModel::Setting &dss = sim::dssPll().programmed();
    EXPECT_TRUE(sim::dssPll().locked());
    // The 800 MHz oscillator divided by M2 = 4 gives the 200 MHz output.
    EXPECT_DOUBLE_EQ(dss.outputHz(), 200e6);
    EXPECT_DOUBLE_EQ(dss.dcoHz(), 800e6);

    EXPECT_EQ(gPlatformCommonObj.platformId, JORV_PLATFORM_ID_EVM_ZERB);
    EXPECT_EQ(Jorv_platformGetId(), JORV_PLATFORM_ID_EVM_ZERB);
    // MAX stands for a board that has not been looked for yet. UNKNOWN is a result of the
    // detection, so the two must not be mixed up.
    EXPECT_EQ(gPlatformCommonObj.platBoardId, JORV_PLATFORM_BOARD_MAX);
    EXPECT_EQ(gPlatformCommonObj.isPlatformEvm, 1u);
    EXPECT_EQ(gPlatformCommonObj.baseBoardRev, JORV_PLATFORM_BOARD_REV_MAX);
    EXPECT_EQ(gPlatformCommonObj.dcBoardRev, JORV_PLATFORM_BOARD_REV_MAX);
    EXPECT_EQ(timesPrinted(kI2cActive), 1u);
    EXPECT_EQ(timesPrinted(kNotLocked), 0u);
}

TEST_F(PlatformInitTest, ClearsThePlatformState)
{
    // Fills the record with non-zero bytes, so that the zeros found afterwards must come from the
    // start-up itself and not from static storage.
    memset(&gPlatformCommonObj, 0xA5, sizeof(gPlatformCommonObj));
    ASSERT_EQ(inTask([] { return Jorv_platformInit(); }), TRLX_SOK);
    // The start-up leaves the lock empty; it is created later, by the device initialisation.
    EXPECT_EQ(gPlatformCommonObj.glock, nullptr);
    EXPECT_EQ(gPlatformCommonObj.openCnt, 0u);
    EXPECT_EQ(gPlatformCommonObj.vpllCfgVencD.outputClk, 0u);
    EXPECT_EQ(gPlatformCommonObj.vpllCfgVencA.outputClk, 0u);
    EXPECT_EQ(gPlatformCommonObj.vpllCfgRf.outputClk, 0u);
    EXPECT_EQ(gPlatformCommonObj.trlvDrvOps.control, nullptr);
}

TEST_F(PlatformInitTest, KeepsOtherInterruptMultiplexerBits)
{
    // Sets two unrelated bits beforehand. The firmware reads the register and ORs its own bit in:
    // 0x00000011 | 0x04000000 = 0x04000011. A plain write would lose them.
    sim::ctrlModule().poke(sim::CtrlModuleModel::INT_MUX, 0x00000011u);
    ASSERT_EQ(inTask([] { return Jorv_platformInit(); }), TRLX_SOK);
    EXPECT_EQ(sim::ctrlModule().intMux(), 0x04000011u);
}

TEST_F(PlatformInitTest, I2cClockNeverReadyFailsWithTimeout)
{
    // The idle status of the I2C clock never becomes functional, so the poll runs through all its
    // tries.
    sim::prcm().neverReady(sim::PrcmModel::Clock::I2c02Module, true);
    const UInt32 start = sim::ticks();
    ASSERT_EQ(inTask([] { return Jorv_platformInit(); }), TRLX_ETIMEOUT);
    EXPECT_EQ(timesPrinted(kI2cNotActive), 1u);
    EXPECT_EQ(timesPrinted(kI2cActive), 0u);
    /* The wait is bounded: 100 polls, a tick apart. */
    EXPECT_LT(sim::ticks() - start, 400u);
    /* The revision is still read. */
    EXPECT_EQ(Jorv_platformGetCpuRev(), JORV_PLATFORM_CPU_REV_2_1);
    EXPECT_EQ(gPlatformCommonObj.baseBoardRev, JORV_PLATFORM_BOARD_REV_MAX);
}

TEST_F(PlatformInitTest, SubsystemClocksNeverReadyOnlyPrint)
{
    // The domain and the module are polled in two separate loops, each printing the same text on
    // failure, which is why two lines are expected.
    sim::prcm().neverReady(sim::PrcmModel::Clock::JorvexDomain, true);
    sim::prcm().neverReady(sim::PrcmModel::Clock::JorvexModule, true);
    ASSERT_EQ(inTask([] { return Jorv_platformInit(); }), TRLX_SOK);
    EXPECT_EQ(timesPrinted("JORVEX Clocks not enabled\n"), 2u);
    EXPECT_EQ(timesPrinted(kI2cActive), 1u);
    /* The reset is released again after the waits. */
    const auto rst = sim::busWritesIn(kPrcmRstCtrl, kPrcmRstCtrl + 4u);
    // One write before the clocks are enabled and one after the polls. A return at the first
    // failed wait would leave only one.
    EXPECT_EQ(rst.size(), 2u);
}

TEST_F(PlatformInitTest, SubsystemPllThatNeverLocksDoesNotStopStartUp)
{
    sim::dssPll().lock.never = true;
    ASSERT_EQ(inTask([] { return Jorv_platformInit(); }), TRLX_SOK);
    // The sequence reports the missing lock once and returns a failure, which the start-up does
    // not pass on.
    EXPECT_EQ(timesPrinted(kNotLocked), 1u);
    EXPECT_FALSE(sim::dssPll().locked());
    // The I2C clock is enabled after the PLL in the start-up order, so this write shows that the
    // later steps still ran.
    EXPECT_EQ(sim::busWritesIn(kPrcmI2c02ClkCtrl, kPrcmI2c02ClkCtrl + 4u).size(), 1u);
}

TEST_F(PlatformInitTest, SubsystemPllThatNeverIdlesIsProgrammedAllTheSame)
{
    // The idle wait is bounded and its failure only printed. The dividers are written afterwards
    // and the PLL still locks, as the checks below show.
    sim::dssPll().idle.never = true;
    ASSERT_EQ(inTask([] { return Jorv_platformInit(); }), TRLX_SOK);
    EXPECT_EQ(timesPrinted("Not able to put PLL in idle!!!\n"), 1u);
    EXPECT_TRUE(sim::dssPll().locked());
    EXPECT_EQ(sim::dssPll().programmed().m, 800u);
}

/* ------------------------------------------------------------ revision */

struct RevisionCase {
    // Value planted in the revision field of the device id register before the start-up reads it.
    UInt32 field;
    Jorv_PlatformCpuRev rev;
    // True for the values that the firmware does not know and answers with its default, printing a
    // message.
    bool message;
};

// Used both for the test name and for failure output. The number is decimal, so field 0xC appears
// as Field12.
std::string revisionName(const RevisionCase &c) { return "Field" + std::to_string(c.field); }
void PrintTo(const RevisionCase &c, std::ostream *os) { *os << revisionName(c); }

// The inherited SetUp does not run the platform start-up, which leaves room to plant the revision
// first.
class CpuRevisionTest : public PlatformInitTest, public ::testing::WithParamInterface<RevisionCase> {};

TEST_P(CpuRevisionTest, RevisionFieldGivesTheRevision)
{
    const RevisionCase &c = GetParam();
    sim::ctrlModule().setRevision(c.field);
    ASSERT_EQ(inTask([] { return Jorv_platformInit(); }), TRLX_SOK);
    EXPECT_EQ(Jorv_platformGetCpuRev(), c.rev);
    EXPECT_EQ(gPlatformCommonObj.cpuRev, c.rev);
    // Counted before the direct read below, which prints the message again for an unknown field. A
    // count of one also shows that Jorv_platformGetCpuRev did not decode the register anew.
    EXPECT_EQ(timesPrinted(kUnknownCpu), c.message ? 1u : 0u);

    /* A second read from the hardware gives the same answer. */
    EXPECT_EQ(Jorv_platformZERBGetCpuRev(), c.rev);
}

// 0x3 and 0xC are both known as revision 2.1. 0x5 and 0xF give the same revision through the
// default branch, so only the message tells them apart.
INSTANTIATE_TEST_SUITE_P(Fields, CpuRevisionTest,
                         ::testing::Values(RevisionCase{0x0u, JORV_PLATFORM_CPU_REV_1_0, false},
                                           RevisionCase{0x3u, JORV_PLATFORM_CPU_REV_2_1, false},
                                           RevisionCase{0xCu, JORV_PLATFORM_CPU_REV_2_1, false},
                                           RevisionCase{0x5u, JORV_PLATFORM_CPU_REV_2_1, true},
                                           RevisionCase{0xFu, JORV_PLATFORM_CPU_REV_2_1, true}),
                         [](const ::testing::TestParamInfo<RevisionCase> &i) { return revisionName(i.param); });

/* ------------------------------------------------- device initialisation */

class DeviceInitTest : public PlatformInitTest {
protected:
    void SetUp() override
    {
        // The base set-up must come first, since it attaches the models that the start-up works
        // on.
        PlatformInitTest::SetUp();
        ASSERT_EQ(inTask([] { return Jorv_platformInit(); }), TRLX_SOK);
        // Drops the writes and messages of the start-up, so the tests can compare whole logs and
        // counts for the device initialisation alone.
        sim::busClearLog();
        sim::clearSystemPrint();
    }

    // Returns the first used slot with this id, or null when there is none. The pointer leads into
    // the global table itself, so it shows the live entry and not a copy.
    static const Tdm_Driver *registered(UInt32 drvId)
    {
        for (const Tdm_Driver &d : gTdmDriverObjects) {
            if ((d.isUsed != 0u) && (d.drvOps != nullptr) && (d.drvOps->drvId == drvId)) {
                return &d;
            }
        }
        return nullptr;
    }
};

/* The start-up task's setting: no I2C initialisation, no probing. */
TEST_F(DeviceInitTest, WithoutI2cRegistersTheDriverSetsDefaultsAndOpensNoBus)
{
    const Jorv_PlatformDeviceInitParams prms = {0u, 0u};
    ASSERT_EQ(inTask([&] { return Jorv_platformDeviceInit(&prms); }), TRLX_SOK);

    const Tdm_Driver *drv = registered(JORV_DRVID_PLATFORM);
    ASSERT_NE(drv, nullptr);
    // The table must point at the ops record inside the global platform object.
    EXPECT_EQ(drv->drvOps, &gPlatformCommonObj.trlvDrvOps);
    EXPECT_NE(drv->drvOps->create, nullptr);
    EXPECT_NE(drv->drvOps->deleteFxn, nullptr);
    EXPECT_NE(drv->drvOps->control, nullptr);
    // The platform driver has create, delete and control only. The four frame functions stay null
    // because it handles no frames.
    EXPECT_EQ(drv->drvOps->queue, nullptr);
    EXPECT_EQ(drv->drvOps->dequeue, nullptr);
    EXPECT_EQ(drv->drvOps->processFrames, nullptr);
    EXPECT_EQ(drv->drvOps->getProcessedFrames, nullptr);
    EXPECT_NE(gPlatformCommonObj.glock, nullptr);
    EXPECT_EQ(gPlatformCommonObj.openCnt, 0u);

    /* VENC_D at 297 MHz, then VENC_RF at 54 MHz; VENC_A untouched. */
    const auto w = sim::busWriteLog();
    ASSERT_FALSE(w.empty());
    // Masking the low six bits lets any register of the block count: a write to 0x481C51D4 and the
    // base 0x481C51D0 both give 0x481C51C0, while the blocks of the other two video PLLs give
    // different values.
    EXPECT_EQ(w.front().addr & ~0x3Fu, platformtest::kVideoPllBase[1] & ~0x3Fu);
    // Offset 0x04 is the clock control register, whose write takes the PLL out of idle and ends
    // the programming sequence.
    EXPECT_EQ(w.back().addr, platformtest::kVideoPllBase[0] + 0x04u);
    EXPECT_EQ(sim::videoPll(1).programmed().outputHz(), 297e6);
    EXPECT_EQ(sim::videoPll(0).programmed().outputHz(), 54e6);
    EXPECT_TRUE(sim::busWritesIn(platformtest::kVideoPllBase[2], platformtest::kVideoPllBase[2] + 0x28u).empty());
    // The record keeps the rates in kHz, while the PLL model reports Hz.
    EXPECT_EQ(gPlatformCommonObj.vpllCfgVencD.outputClk, 297000u);
    EXPECT_EQ(gPlatformCommonObj.vpllCfgRf.outputClk, 54000u);

    /* Only the two video PLL blocks were written: no I2C controller. */
    EXPECT_EQ(sim::busWritesIn(platformtest::kVideoPllBase[0], platformtest::kVideoPllBase[2]).size(), w.size());
    EXPECT_TRUE(sim::busWritesIn(kI2cRegsLo, kI2cRegsHi).empty());
    EXPECT_TRUE(sim::busWritesIn(kI2cRegs2Lo, kI2cRegs2Hi).empty());
    EXPECT_TRUE(sim::busUnmapped().empty());

    /* The board is not detected yet; the first question resolves it to unknown, once. */
    EXPECT_EQ(gPlatformCommonObj.platBoardId, JORV_PLATFORM_BOARD_MAX);
    EXPECT_EQ(Jorv_platformGetBoardId(), JORV_PLATFORM_BOARD_UNKNOWN);
    EXPECT_EQ(gPlatformCommonObj.platBoardId, JORV_PLATFORM_BOARD_UNKNOWN);
    EXPECT_EQ(Jorv_platformGetBoardId(), JORV_PLATFORM_BOARD_UNKNOWN);
    EXPECT_TRUE(sim::busUnmapped().empty());

    /* No external device driver was registered. */
    UInt32 used = 0u;
    for (const Tdm_Driver &d : gTdmDriverObjects) {
        used += d.isUsed;
    }
    // The in-use flags are summed, so 1 means that the platform driver's slot is the only one
    // taken.
    EXPECT_EQ(used, 1u);
}

/* A NULL record asks for I2C and probing: bus 2 is opened and, on a board
 * without devices, the board resolves to unknown. */
TEST_F(DeviceInitTest, NullParametersOpenBusTwoAndDetectTheBoard)
{
    sim::selectBoard(sim::Board::Empty);
    const Int32 status = inTask([] { return Jorv_platformDeviceInit(nullptr); });
    EXPECT_EQ(status, TRLX_SOK);
    EXPECT_NE(registered(JORV_DRVID_PLATFORM), nullptr);
    EXPECT_EQ(gPlatformCommonObj.vpllCfgVencD.outputClk, 297000u);
    EXPECT_EQ(gPlatformCommonObj.vpllCfgRf.outputClk, 54000u);
    // Writes in this window show that an I2C controller was set up, in contrast to the test
    // without I2C, where it stays untouched.
    EXPECT_FALSE(sim::busWritesIn(0x4819C000u, 0x4819C100u).empty());
    EXPECT_EQ(timesPrinted(" Jorv_deviceInit Daughter card not detected/connected!"), 1u);
    EXPECT_EQ(Jorv_platformGetBoardId(), JORV_PLATFORM_BOARD_UNKNOWN);
}

TEST_F(DeviceInitTest, LockCreateFailureSkipsTheDriver)
{
    // The driver's own lock is the first semaphore that the device initialisation creates.
    sim::failNth(sim::Resource::Semaphore, 1);
    const Jorv_PlatformDeviceInitParams prms = {0u, 0u};
    EXPECT_EQ(inTask([&] { return Jorv_platformDeviceInit(&prms); }), TRLX_EALLOC);
    EXPECT_EQ(registered(JORV_DRVID_PLATFORM), nullptr);
    // No lock means no registration and no default rates either, so no video PLL is touched.
    EXPECT_TRUE(sim::busWriteLog().empty());
    /* Without its lock the driver refuses every call with a status (no
     * assertion, no wait), and the open count stays. */
    UInt32 id = 0u;
    // Create returns a handle and not a status, so it is run in a task directly instead of through
    // inTask.
    EXPECT_TRUE(sim::runInTask([] {
        EXPECT_EQ(Jorv_platformCreate(JORV_DRVID_PLATFORM, 0u, nullptr, nullptr, nullptr), nullptr);
    }));
    EXPECT_EQ(inTask([] { return Jorv_platformDelete(&gPlatformCommonObj, nullptr); }), TRLX_EFAIL);
    EXPECT_EQ(inTask([&] {
                  return Jorv_platformControl(&gPlatformCommonObj, JORV_PLATFORM_CMD_GET_PLATFORM_ID, &id, nullptr);
              }),
              TRLX_EFAIL);
    EXPECT_EQ(gPlatformCommonObj.openCnt, 0u);
    // The refused control call must not have written to its output argument.
    EXPECT_EQ(id, 0u);
}

TEST_F(DeviceInitTest, RegistrationFailureDeletesTheLockAndSetsNoRate)
{
    // Takes the platform driver's id first, so that the real registration is refused. It is static
    // because the driver table keeps the pointer.
    static const TRLX_DrvOps other = {JORV_DRVID_PLATFORM, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(TRLX_registerDriver(&other), TRLX_SOK);
    // Taken just before the call, so the difference contains only the semaphores that the
    // initialisation leaves behind.
    const UInt32 semsBefore = sim::liveCount(sim::Resource::Semaphore);
    const Jorv_PlatformDeviceInitParams prms = {0u, 0u};
    EXPECT_EQ(inTask([&] { return Jorv_platformDeviceInit(&prms); }), TRLX_EDRIVER_INUSE);
    /* Only the board part's expander lock stays (it is made whatever the request). */
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), semsBefore + 1u);
    // The handle must be cleared along with the deleted lock, or later driver calls would use a
    // semaphore that no longer exists.
    EXPECT_EQ(gPlatformCommonObj.glock, nullptr);
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_EQ(gPlatformCommonObj.vpllCfgVencD.outputClk, 0u);
}

/* A second initialisation leaves the registered driver as it is: its lock,
 * its open count and the rates (before, the new lock went with the refused
 * registration and took the driver's lock with it). */
TEST_F(DeviceInitTest, ASecondInitialisationKeepsTheDriver)
{
    const Jorv_PlatformDeviceInitParams prms = {0u, 0u};
    ASSERT_EQ(inTask([&] { return Jorv_platformDeviceInit(&prms); }), TRLX_SOK);
    TRLX_Handle h = nullptr;
    // Opens the driver, so that there is an open count and a live handle which the second
    // initialisation could destroy.
    ASSERT_TRUE(sim::runInTask([&] { h = TRLX_create(JORV_DRVID_PLATFORM, 0u, nullptr, nullptr, nullptr); }));
    ASSERT_NE(h, nullptr);
    const Semaphore_Handle lock = gPlatformCommonObj.glock;
    // Removes the rate programming of the first initialisation, so that the empty range below
    // speaks for the second one only.
    sim::busClearLog();
    EXPECT_EQ(inTask([&] { return Jorv_platformDeviceInit(&prms); }), TRLX_EDRIVER_INUSE);
    EXPECT_EQ(gPlatformCommonObj.glock, lock);
    EXPECT_EQ(gPlatformCommonObj.openCnt, 1u);
    EXPECT_TRUE(sim::busWritesIn(platformtest::kVideoPllBase[1], platformtest::kVideoPllBase[1] + 0x40u).empty());
    EXPECT_EQ(gPlatformCommonObj.vpllCfgVencD.outputClk, 297000u);
    // The rate starts at 0, so the 297000 read back must come from the driver. The call also shows
    // that the handle and the lock still work.
    Jorv_SystemVPllClk clk = {JORV_SYSTEM_VPLL_OUTPUT_VENC_D, 0u};
    EXPECT_EQ(inTask([&] { return TRLX_control(h, JORV_PLATFORM_CMD_GET_VIDEO_PLL, &clk, nullptr); }), TRLX_SOK);
    EXPECT_EQ(clk.outputClk, 297000u);
    EXPECT_EQ(inTask([&] { return TRLX_delete(h, nullptr); }), TRLX_SOK);
}

TEST_F(DeviceInitTest, DefaultRateThatDoesNotLockFailsTheInitialisation)
{
    // PLL 1 carries VENC_D, the first of the two default rates.
    sim::videoPll(1).lock.never = true;
    const Jorv_PlatformDeviceInitParams prms = {0u, 0u};
    // The failure of the first rate must survive the success of the second.
    EXPECT_EQ(inTask([&] { return Jorv_platformDeviceInit(&prms); }), TRLX_EFAIL);
    EXPECT_EQ(timesPrinted(kNotLocked), 1u);
    // A rate is recorded only when its PLL has locked, so the field keeps the 0 from the start-up.
    EXPECT_EQ(gPlatformCommonObj.vpllCfgVencD.outputClk, 0u);
    /* The second default is still set and the driver stays registered. */
    EXPECT_EQ(gPlatformCommonObj.vpllCfgRf.outputClk, 54000u);
    EXPECT_NE(registered(JORV_DRVID_PLATFORM), nullptr);
}

TEST_F(DeviceInitTest, UnknownPlatformIdFailsTheBoardPart)
{
    // Overwrites the ZERB id that the start-up in SetUp has stored.
    gPlatformCommonObj.platformId = JORV_PLATFORM_ID_UNKNOWN;
    const Jorv_PlatformDeviceInitParams prms = {0u, 0u};
    EXPECT_EQ(inTask([&] { return Jorv_platformDeviceInit(&prms); }), TRLX_EFAIL);
    EXPECT_EQ(timesPrinted(" Jorv_deviceInit UNKNOWN platformID\r\n"), 1u);
    // The platform driver is registered even though the board part fails, so a failed status here
    // does not mean that the driver is absent.
    EXPECT_NE(registered(JORV_DRVID_PLATFORM), nullptr);
}

} // namespace
