/*
 * Start-up: main creates the start-up task, which runs platform set-up,
 * TRLX_init, the device initialisation, the notify attach (retried until
 * the host answers) and the proxy set-up, then parks. A failing step prints
 * one error line and nothing after it runs.
 *
 * The subsystem initialisation (Jorv_init) is replaced in this program by a
 * double whose status the test chooses, so that TRLX_init can fail.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>

#include "init/src/jorv_init_zerb.h"
#include "firmware/jorv_startup.h"
#include "ipc/ipc.h"
#include "firmware/jorv_memoryMap.h"
#include "jorv_platform.h"
#include "sim/host/host_client.h"
#include "proxyServer/src/jorv_proxyServerPriv.h"
#include "sim/soc/ctrl_module_model.h"
#include "sim/core/debuglog.h"
#include "sim/host/host_proc.h"
#include "sim/soc/pll_model.h"
#include "sim/soc/prcm_model.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace {
Int32 gFakeInitStatus = 0;
int gFakeInitCalls = 0;
} // namespace

/* Test double of the subsystem initialisation (see the file comment). */
Int32 Jorv_init(Ptr)
{
    gFakeInitCalls++;
    return gFakeInitStatus;
}
Int32 Jorv_deInit(Ptr) { return 0; }

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gFakeInitStatus = 0;
        gFakeInitCalls = 0;
        sim::ctrlModule();
        sim::prcm();
        sim::dssPll();
        for (UInt32 i = 0; i < 3u; i++) {
            sim::videoPll(i);
        }
    }

    size_t count(const std::string &needle) const
    {
        const std::string &all = sim::systemPrintText();
        size_t n = 0;
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) {
            n++;
        }
        return n;
    }

    /* The line number of the one "Error" line, or -1. */
    int errorLine() const
    {
        const std::string &all = sim::systemPrintText();
        const std::string head = "jorvPsHostTestTask: Error ";
        size_t at = all.find(head);
        if (at == std::string::npos) {
            return -1;
        }
        size_t l = all.find("@ line ", at);
        return l == std::string::npos ? -1 : atoi(all.c_str() + l + 7);
    }
};

TEST_F(StartupTest, BringsTheSystemUpAndParks)
{
    sim::boot(Jorv_firmwareMain);
    EXPECT_EQ(JORV_STARTUP_PARKED, gJorvStartupStage);
    EXPECT_EQ(1, gFakeInitCalls);
    EXPECT_EQ(1u, count("notify_attach  rtnVal  0\n"));
    EXPECT_TRUE(sim::host::isRegistered(JORV_PSRV_CTRL_EVENT)) << "the proxy serves the control event";
    EXPECT_TRUE(sim::debugLogContains("jorvPsHostTestTask: Going to block now. 0 @ line "));
    EXPECT_EQ(0u, count("Error"));
    /* The device initialisation programmed the default video PLL rates. */
    EXPECT_EQ(2u, sim::videoPll(1).lockCount() + sim::videoPll(0).lockCount());
    /* The start-up task parks on its own semaphore, the server tasks wait. */
    const std::string blocked = sim::blockedReport();
    EXPECT_NE(std::string::npos, blocked.find("jorvPsHostTestTask")) << blocked;
}

class StartupMapTest : public StartupTest, public ::testing::WithParamInterface<Jorv_MemMapId> {};

TEST_P(StartupMapTest, BootsWithEitherMemoryMapAndServesTheHost)
{
    ASSERT_EQ(0, Jorv_memMapSelect(GetParam()));
    sim::HostClient host;
    sim::boot(Jorv_firmwareMain);
    EXPECT_EQ(JORV_STARTUP_PARKED, gJorvStartupStage);
    EXPECT_EQ(GetParam(), Jorv_memMapActiveId());
    sim::HostClient::Version v = host.version();
    EXPECT_TRUE(v.done);
    EXPECT_EQ(0x01000133u, v.version);
    sim::HostClient::Channel pll = host.create(JORV_DRVID_PLATFORM, 0);
    EXPECT_NE(nullptr, pll.handle);
}

INSTANTIATE_TEST_SUITE_P(Maps, StartupMapTest, ::testing::Values(JORV_MEMMAP_512M, JORV_MEMMAP_1G));

TEST_F(StartupTest, TasksStartInTheOrderOfTheirPriorities)
{
    sim::boot(Jorv_firmwareMain);
    /* Control (8) and relay (9) run at once and block; generic task 1 (7,
     * the start-up task's priority) at the server's yield; generic tasks 2
     * to 4 (6, 5, 4) once the start-up task blocks. */
    EXPECT_EQ(1u, gPSrvTaskStartOrder[0]);
    EXPECT_EQ(2u, gPSrvTaskStartOrder[JORV_PSRV_RELAY_TASK_INSTANCE]);
    EXPECT_EQ(3u, gPSrvTaskStartOrder[1]);
    EXPECT_EQ(4u, gPSrvTaskStartOrder[2]);
    EXPECT_EQ(5u, gPSrvTaskStartOrder[3]);
    EXPECT_EQ(6u, gPSrvTaskStartOrder[4]);
}

TEST_F(StartupTest, FillsTheProxySetUpRecordWithTheBuildValues)
{
    sim::boot(Jorv_firmwareMain);
    const JORV_PSrvInitParams &p = psInitParams;
    EXPECT_EQ(0u, p.confIpcNtyDriver);
    EXPECT_EQ(1u, p.tandrlNoOfCores);
    ASSERT_NE(nullptr, p.tandrlCoreNames[0]);
    EXPECT_STREQ("HOST", p.tandrlCoreNames[0]);
    for (UInt32 slot = 0; slot < JORV_PSRV_MAX_NO_OF_CORES; slot++) {
        const bool filled = slot < 2u;
        EXPECT_EQ(filled ? 16u : 0u, p.tandrlNoOfNtyEvt[slot]) << slot;
        EXPECT_EQ(filled ? 9u : 0u, p.resTandrlNtyNo[slot]) << slot;
        for (UInt32 i = 0; i < JORV_PSRV_MAX_NO_NOTIFY; i++) {
            EXPECT_EQ((filled && i < 16u) ? 10u + i : 0u, p.tandrlNtyEvtNo[slot][i]) << slot << "/" << i;
        }
        if (slot > 0) {
            EXPECT_EQ(nullptr, p.tandrlCoreNames[slot]);
        }
    }
    const UInt32 pri[5] = {8, 7, 6, 5, 4};
    for (UInt32 k = 0; k < 5; k++) {
        EXPECT_EQ(pri[k], p.taskPriority[k]);
    }
    EXPECT_EQ(9u, p.completionCbTaskPri);
}

TEST_F(StartupTest, ALateHostGetsOneAttachLinePerAttempt)
{
    sim::host::setAttachAfter(3);
    sim::boot(Jorv_firmwareMain);
    EXPECT_EQ(4u, sim::host::attachAttempts());
    EXPECT_EQ(3u, count("notify_attach  rtnVal  -1\n"));
    EXPECT_EQ(1u, count("notify_attach  rtnVal  0\n"));
    const std::string &all = sim::systemPrintText();
    EXPECT_LT(all.rfind("notify_attach  rtnVal  -1\n"), all.find("notify_attach  rtnVal  0\n")) << "the success last";
    EXPECT_EQ(JORV_STARTUP_PARKED, gJorvStartupStage);
    EXPECT_TRUE(sim::host::isRegistered(JORV_PSRV_CTRL_EVENT));
}

/* A failing step: one error line with its status and line; nothing after it. */
struct FailCase {
    const char *what;
    void (*inject)();
    Int32 status;
    bool trlxInitRan;
    bool ratesProgrammed; /* the device initialisation set the default video PLL rates */
    bool attached;
};

const FailCase kFailures[] = {
    {"platform set-up (I2C clock)", [] { sim::prcm().neverReady(sim::PrcmModel::Clock::I2c02Module, true); },
     TRLX_ETIMEOUT, false, false, false},
    {"TRLX_init", [] { gFakeInitStatus = TRLX_EFAIL; }, TRLX_EFAIL, true, false, false},
    {"device initialisation (platform lock)", [] { sim::failNth(sim::Resource::Semaphore, 1); }, TRLX_EALLOC, true,
     false, false},
    /* Task 1 is the start-up task itself; task 2 the server's control task. */
    {"proxy set-up (control task)", [] { sim::failNth(sim::Resource::Task, 2); }, TRLX_EALLOC, true, true, true},
};

void PrintTo(const FailCase &c, std::ostream *os) { *os << c.what; }

class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(StartupFailureTest, PrintsOneErrorLineAndStartsNoProxy)
{
    const FailCase &c = GetParam();
    c.inject();
    sim::boot(Jorv_firmwareMain);
    EXPECT_EQ(JORV_STARTUP_FAILED, gJorvStartupStage);
    EXPECT_EQ(1u, count("jorvPsHostTestTask: Error " + std::to_string(c.status) + " @ line ")) << sim::systemPrintText();
    EXPECT_EQ(1u, count("jorvPsHostTestTask: Error ")) << "one error line";
    EXPECT_EQ(c.trlxInitRan ? 1 : 0, gFakeInitCalls);
    EXPECT_EQ(c.attached, sim::host::attached());
    EXPECT_EQ(c.attached ? 1u : 0u, count("notify_attach  rtnVal  "));
    EXPECT_FALSE(sim::host::isRegistered(JORV_PSRV_CTRL_EVENT)) << "no proxy server";
    EXPECT_FALSE(sim::debugLogContains("Going to block now"));
    EXPECT_EQ(c.ratesProgrammed, sim::videoPll(1).lockCount() > 0u);
}

INSTANTIATE_TEST_SUITE_P(Steps, StartupFailureTest, ::testing::ValuesIn(kFailures));

TEST_F(StartupTest, EveryFailingStepReportsItsOwnLine)
{
    std::set<int> lines;
    for (const FailCase &c : kFailures) {
        sim::powerOnReset();
        SetUp();
        c.inject();
        sim::boot(Jorv_firmwareMain);
        lines.insert(errorLine());
    }
    EXPECT_EQ(sizeof(kFailures) / sizeof(kFailures[0]), lines.size());
    EXPECT_EQ(0u, lines.count(-1));
}

} // namespace
