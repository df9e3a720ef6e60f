/*
 * The host kernel: scheduling order, interrupts and masking, virtual time,
 * clocks, heaps, failure injection and power-on reset.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/sim.h"
#include "sim/sim_test.h"
#include "tarnos/host/tarnos_host.h"
#include "tarnos/tarnos.h"
#include "tarnos/test/reset_probe_fw.h"

namespace {

std::vector<std::string> gTrace;

void trace(const std::string &s) { gTrace.push_back(s); }

Task_Handle makeTask(Task_FuncPtr fxn, Int32 pri, const char *name, UArg arg0 = 0)
{
    Task_Params p;
    Task_Params_init(&p);
    p.priority = pri;
    p.name = name;
    p.arg0 = arg0;
    return Task_create(fxn, &p);
}

Heap_Stats defaultHeapStats()
{
    Heap_Stats s;
    Heap_getStats(nullptr, &s);
    return s;
}

class KernelTest : public SimTest {
protected:
    void SetUp() override { gTrace.clear(); }
};

/* ---------------------------------------------------------- scheduling */
Semaphore_Handle gSem;
Semaphore_Handle gSem2;

void waiter8(UArg, UArg)
{
    trace("8 waits");
    Semaphore_pend(gSem, TARNOS_WAIT_FOREVER);
    trace("8 runs");
}

void poster7(UArg, UArg)
{
    trace("7 posts");
    Semaphore_post(gSem);
    trace("7 post returned");
}

TEST_F(KernelTest, PostToWaitingHigherTaskRunsItBeforePostReturns)
{
    gSem = Semaphore_create(0, nullptr);
    ASSERT_NE(nullptr, makeTask(waiter8, 8, "w8"));
    sim::runUntilQuiet();
    ASSERT_NE(nullptr, makeTask(poster7, 7, "p7"));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"8 waits", "7 posts", "8 runs", "7 post returned"}), gTrace);
}

void equalA(UArg, UArg)
{
    trace("A1");
    Semaphore_post(gSem); /* readies B, same priority: no switch */
    trace("A2");
    Task_yield();
    trace("A3");
    Semaphore_pend(gSem2, TARNOS_WAIT_FOREVER);
    trace("A4");
}

void equalB(UArg, UArg)
{
    trace("B1");
    Semaphore_pend(gSem, TARNOS_WAIT_FOREVER);
    trace("B2");
    Semaphore_post(gSem2);
    trace("B3");
}

TEST_F(KernelTest, EqualPrioritiesSwitchOnlyAtYieldOrBlock)
{
    gSem = Semaphore_create(0, nullptr);
    gSem2 = Semaphore_create(0, nullptr);
    ASSERT_NE(nullptr, makeTask(equalB, 5, "B"));
    ASSERT_NE(nullptr, makeTask(equalA, 5, "A"));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"B1", "A1", "A2", "B2", "B3", "A3", "A4"}), gTrace);
}

void fifoTask(UArg a0, UArg)
{
    trace("run " + std::to_string(a0));
    Task_sleep(10);
    trace("woke " + std::to_string(a0) + " at " + std::to_string(Clock_getTicks()));
}

TEST_F(KernelTest, EqualPrioritiesRunInCreationOrderAndWakeInOrder)
{
    for (UArg i = 1; i <= 3; i++) {
        ASSERT_NE(nullptr, makeTask(fifoTask, 4, "fifo", i));
    }
    sim::RunResult r = sim::runUntilQuiet();
    EXPECT_TRUE(r.quiet);
    EXPECT_EQ(10u, r.ticks);
    EXPECT_EQ((std::vector<std::string>{"run 1", "run 2", "run 3", "woke 1 at 10", "woke 2 at 10", "woke 3 at 10"}),
              gTrace);
}

void creatorLow(UArg, UArg)
{
    trace("low creates");
    makeTask([](UArg, UArg) { trace("high runs"); }, 9, "high");
    trace("low continues");
}

TEST_F(KernelTest, CreatingAHigherTaskSwitchesAtOnce)
{
    ASSERT_NE(nullptr, makeTask(creatorLow, 2, "low"));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"low creates", "high runs", "low continues"}), gTrace);
}

/* ----------------------------------------------------------- interrupts */
constexpr UInt32 LINE = 40;

void postIsr(UArg arg)
{
    trace(Hwi_inInterrupt() ? "isr" : "isr outside interrupt context?");
    Semaphore_post(reinterpret_cast<Semaphore_Handle>(arg));
}

void highWaiter(UArg, UArg)
{
    Semaphore_pend(gSem, TARNOS_WAIT_FOREVER);
    trace("high");
}

struct MaskCase {
    const char *name;
    UInt32 (*mask)();
    void (*unmask)(UInt32);
};

class MaskTest : public ::testing::TestWithParam<MaskCase> {
protected:
    void SetUp() override { gTrace.clear(); }
};

TEST_P(MaskTest, HeldInterruptRunsAtRestoreAndItsPostPreemptsTheInterruptedTask)
{
    gSem = Semaphore_create(0, nullptr);
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    hp.arg = reinterpret_cast<UArg>(gSem);
    ASSERT_NE(nullptr, Hwi_create(LINE, postIsr, &hp));
    ASSERT_NE(nullptr, makeTask(highWaiter, 9, "high"));
    sim::runUntilQuiet();
    const MaskCase c = GetParam();
    ASSERT_TRUE(sim::runInTask([&c]() {
        UInt32 key = c.mask();
        sim::raiseInterrupt(LINE);
        (void)Clock_getTicks(); /* an interrupt point: held */
        trace("masked");
        c.unmask(key);
        trace("after restore");
    }, 3));
    EXPECT_EQ((std::vector<std::string>{"masked", "isr", "high", "after restore"}), gTrace);
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskTest,
                         ::testing::Values(MaskCase{"disable", Hwi_disable, Hwi_restore},
                                           MaskCase{"raiseMask", Hwi_raiseMask, Hwi_restoreMask}),
                         [](const ::testing::TestParamInfo<MaskCase> &i) { return std::string(i.param.name); });

TEST_F(KernelTest, NestedDisableDeliversOnlyAtTheOutermostRestore)
{
    gSem = Semaphore_create(0, nullptr);
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    hp.arg = reinterpret_cast<UArg>(gSem);
    ASSERT_NE(nullptr, Hwi_create(LINE, postIsr, &hp));
    ASSERT_TRUE(sim::runInTask([]() {
        UInt32 outer = Hwi_disable();
        UInt32 inner = Hwi_disable();
        sim::raiseInterrupt(LINE);
        Hwi_restore(inner);
        trace("inner restored");
        Hwi_restore(outer);
        trace("outer restored");
    }));
    EXPECT_EQ((std::vector<std::string>{"inner restored", "isr", "outer restored"}), gTrace);
}

TEST_F(KernelTest, RegisterAccessPointRunsAPendingInterruptInATask)
{
    gSem = Semaphore_create(0, nullptr);
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    hp.arg = reinterpret_cast<UArg>(gSem);
    ASSERT_NE(nullptr, Hwi_create(LINE, postIsr, &hp));
    ASSERT_TRUE(sim::runInTask([]() {
        sim::raiseInterrupt(LINE);
        trace("raised");
        sim::interruptPoint();
        trace("after point");
    }));
    EXPECT_EQ((std::vector<std::string>{"raised", "isr", "after point"}), gTrace);
    EXPECT_EQ(1, Semaphore_getCount(gSem));
}

void traceLine(UArg arg) { trace("line " + std::to_string(arg)); }

TEST_F(KernelTest, PendingInterruptsRunByPriorityThenLine)
{
    const struct {
        Int32 line;
        Int32 prio;
    } lines[] = {{50, -1}, {20, -1}, {60, 0x20}};
    for (const auto &l : lines) {
        Hwi_Params hp;
        Hwi_Params_init(&hp);
        hp.arg = static_cast<UArg>(l.line);
        hp.priority = l.prio;
        ASSERT_NE(nullptr, Hwi_create(l.line, traceLine, &hp));
        sim::raiseInterrupt(static_cast<UInt32>(l.line));
    }
    EXPECT_TRUE(gTrace.empty()); /* never synchronously in the outside world */
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"line 60", "line 20", "line 50"}), gTrace);
}

TEST_F(KernelTest, PriorityMaskHoldsOnlyInterruptsAtOrBelowItsLevel)
{
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    hp.arg = 1;
    hp.priority = 0; /* above the mask level: not held by Hwi_raiseMask */
    ASSERT_NE(nullptr, Hwi_create(1, traceLine, &hp));
    hp.arg = 2;
    hp.priority = TARNOS_INT_MASK_PRIORITY;
    ASSERT_NE(nullptr, Hwi_create(2, traceLine, &hp));
    ASSERT_TRUE(sim::runInTask([]() {
        UInt32 key = Hwi_raiseMask();
        sim::raiseInterrupt(1);
        sim::raiseInterrupt(2);
        sim::interruptPoint();
        trace("masked");
        Hwi_restoreMask(key);
        UInt32 dkey = Hwi_disable();
        sim::raiseInterrupt(1);
        sim::interruptPoint();
        trace("disabled");
        Hwi_restore(dkey);
    }));
    EXPECT_EQ((std::vector<std::string>{"line 1", "masked", "line 2", "disabled", "line 1"}), gTrace);
}

TEST_F(KernelTest, DisabledLineIsHeldUntilEnabled)
{
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    hp.arg = 7;
    hp.enableInt = FALSE;
    ASSERT_NE(nullptr, Hwi_create(7, traceLine, &hp));
    sim::raiseInterrupt(7);
    sim::runUntilQuiet();
    EXPECT_TRUE(gTrace.empty());
    Hwi_enableInterrupt(7);
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"line 7"}), gTrace);
}

UInt32 gLevelRuns;

void levelIsr(UArg)
{
    if (++gLevelRuns == 3) {
        sim::setInterruptLevel(LINE, false); /* the handler cleared the cause */
    }
}

TEST_F(KernelTest, LevelLineRerunsWhileHigh)
{
    gLevelRuns = 0;
    ASSERT_NE(nullptr, Hwi_create(LINE, levelIsr, nullptr));
    sim::setInterruptLevel(LINE, true);
    sim::runUntilQuiet();
    EXPECT_EQ(3u, gLevelRuns);
}

TEST_F(KernelTest, InterruptStormIsReportedNotAHang)
{
    simtest::allowErrors();
    ASSERT_NE(nullptr, Hwi_create(LINE, [](UArg) {}, nullptr));
    sim::setInterruptLevel(LINE, true);
    sim::runUntilQuiet();
    ASSERT_EQ(1u, sim::errors().size());
    EXPECT_NE(std::string::npos, sim::errors()[0].find("interrupt storm: line 40"));
}

TEST_F(KernelTest, BlockingInsideAnInterruptIsReportedNotAHang)
{
    simtest::allowErrors();
    gSem = Semaphore_create(0, nullptr);
    ASSERT_NE(nullptr, Hwi_create(LINE, [](UArg) {
        trace(Semaphore_pend(gSem, 100) ? "took" : "refused");
        Task_sleep(5);
    }, nullptr));
    sim::raiseInterrupt(LINE);
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"refused"}), gTrace);
    ASSERT_EQ(2u, sim::errors().size());
    EXPECT_NE(std::string::npos, sim::errors()[0].find("Semaphore_pend would block inside an interrupt"));
    EXPECT_NE(std::string::npos, sim::errors()[1].find("Task_sleep would block inside an interrupt"));
}

TEST_F(KernelTest, BlockingInTheOutsideWorldIsReported)
{
    simtest::allowErrors();
    gSem = Semaphore_create(0, nullptr);
    EXPECT_FALSE(Semaphore_pend(gSem, TARNOS_WAIT_FOREVER));
    ASSERT_EQ(1u, sim::errors().size());
    EXPECT_NE(std::string::npos, sim::errors()[0].find("outside a task"));
}

/* ------------------------------------------------------------------ time */
TEST_F(KernelTest, PendTimeOutExpiresExactlyAtTheTick)
{
    gSem = Semaphore_create(0, nullptr);
    Bool got = TRUE;
    UInt32 at = 0;
    ASSERT_TRUE(sim::runInTask([&]() {
        got = Semaphore_pend(gSem, 500);
        at = Clock_getTicks();
    }));
    EXPECT_FALSE(got);
    EXPECT_EQ(500u, at);
}

TEST_F(KernelTest, TimeOutCountsAcrossTheTickWrap)
{
    sim::setTicks(0xFFFFFF00u);
    gSem = Semaphore_create(0, nullptr);
    UInt32 at = 0;
    ASSERT_TRUE(sim::runInTask([&]() {
        EXPECT_FALSE(Semaphore_pend(gSem, 0x200));
        at = Clock_getTicks();
    }));
    EXPECT_EQ(0x100u, at);
}

TEST_F(KernelTest, PostBeforeTheTimeOutWinsAndCancelsIt)
{
    gSem = Semaphore_create(0, nullptr);
    Bool got = FALSE;
    UInt32 at = 0;
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.startFlag = TRUE;
    cp.arg = reinterpret_cast<UArg>(gSem);
    ASSERT_NE(nullptr, Clock_create([](UArg a) { Semaphore_post(reinterpret_cast<Semaphore_Handle>(a)); }, 200, &cp));
    ASSERT_TRUE(sim::runInTask([&]() {
        got = Semaphore_pend(gSem, 500);
        at = Clock_getTicks();
    }));
    EXPECT_TRUE(got);
    EXPECT_EQ(200u, at);
    EXPECT_TRUE(sim::runUntilQuiet().quiet); /* the time-out is gone */
    EXPECT_EQ(200u, sim::ticks());
}

TEST_F(KernelTest, PollNeverBlocks)
{
    gSem = Semaphore_create(1, nullptr);
    EXPECT_TRUE(Semaphore_pend(gSem, TARNOS_NO_WAIT));
    EXPECT_FALSE(Semaphore_pend(gSem, TARNOS_NO_WAIT));
}

TEST_F(KernelTest, BinarySemaphoreCountStaysAtOne)
{
    Semaphore_Params sp;
    Semaphore_Params_init(&sp);
    sp.mode = Semaphore_Mode_BINARY;
    gSem = Semaphore_create(0, &sp);
    Semaphore_post(gSem);
    Semaphore_post(gSem);
    EXPECT_EQ(1, Semaphore_getCount(gSem));
}

TEST_F(KernelTest, AdvanceMovesExactlyAndRunsWhatIsDue)
{
    ASSERT_NE(nullptr, makeTask(fifoTask, 3, "sleeper", 1));
    sim::advance(9);
    EXPECT_EQ(9u, sim::ticks());
    EXPECT_EQ((std::vector<std::string>{"run 1"}), gTrace);
    sim::advance(1);
    EXPECT_EQ((std::vector<std::string>{"run 1", "woke 1 at 10"}), gTrace);
    sim::advance(1000);
    EXPECT_EQ(1010u, sim::ticks());
}

TEST_F(KernelTest, TimestampRunsAtTheProcessorClock)
{
    EXPECT_EQ(200000000u, Timestamp_getFreq());
    UInt32 t0 = 0, t1 = 0;
    ASSERT_TRUE(sim::runInTask([&]() {
        t0 = Timestamp_get32();
        Task_sleep(3);
        t1 = Timestamp_get32();
    }));
    EXPECT_GE(t1 - t0, 3u * 200000u - 200000u);
    EXPECT_LT(t0, 200000u);
    EXPECT_GE(t1, 3u * 200000u);
}

/* ---------------------------------------------------------------- clocks */
void clockFn(UArg arg)
{
    trace(std::to_string(arg) + "@" + std::to_string(Clock_getTicks()) + (Hwi_inInterrupt() ? "" : " (not isr)"));
}

TEST_F(KernelTest, PeriodicAndOneShotClocksStartAndStop)
{
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.period = 10;
    cp.arg = 1;
    Clock_Handle periodic = Clock_create(clockFn, 5, &cp);
    ASSERT_NE(nullptr, periodic);
    Clock_Params_init(&cp);
    cp.arg = 2;
    cp.startFlag = TRUE;
    Clock_Handle oneShot = Clock_create(clockFn, 12, &cp);
    ASSERT_NE(nullptr, oneShot);
    EXPECT_FALSE(Clock_isActive(periodic));
    EXPECT_TRUE(Clock_isActive(oneShot));
    Clock_start(periodic);
    sim::advance(30);
    EXPECT_FALSE(Clock_isActive(oneShot));
    Clock_stop(periodic);
    sim::advance(100);
    EXPECT_EQ((std::vector<std::string>{"1@5", "2@12", "1@15", "1@25"}), gTrace);
    gTrace.clear();
    Clock_setPeriod(periodic, 3);
    Clock_setTimeout(periodic, 1);
    Clock_start(periodic);
    sim::advance(7);
    EXPECT_EQ((std::vector<std::string>{"1@131", "1@134", "1@137"}), gTrace);
    Clock_delete(&periodic);
    Clock_delete(&oneShot);
    EXPECT_EQ(nullptr, periodic);
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
}

TEST_F(KernelTest, RunUntilQuietIsNotQuietWhileAPeriodicClockRuns)
{
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.period = 100;
    cp.startFlag = TRUE;
    ASSERT_NE(nullptr, Clock_create([](UArg) {}, 100, &cp));
    sim::RunResult r = sim::runUntilQuiet(1000);
    EXPECT_FALSE(r.quiet);
    EXPECT_EQ(1000u, r.ticks);
}

/* ----------------------------------------------------------------- heaps */
alignas(8) UInt8 gHeapBuf[4096];

TEST_F(KernelTest, HeapFilledAndEmptiedReportsExactStatistics)
{
    Heap_Handle h = Heap_create(gHeapBuf, sizeof gHeapBuf);
    ASSERT_NE(nullptr, h);
    const UInt32 total = sizeof gHeapBuf - tarnos_host::HEAP_OBJ_SIZE;
    Heap_Stats s;
    Heap_getStats(h, &s);
    EXPECT_EQ(total, s.totalSize);
    EXPECT_EQ(total, s.totalFreeSize);
    EXPECT_EQ(total, s.largestFreeSize);

    ASSERT_EQ(0u, total % 32);
    std::vector<Ptr> blocks;
    for (;;) {
        Ptr p = Heap_alloc(h, 27, 0); /* rounds to 32 */
        if (p == nullptr) {
            break;
        }
        EXPECT_EQ(0u, Jorv_ptrToAddr(p) % 8);
        blocks.push_back(p);
    }
    ASSERT_EQ(total / 32, blocks.size());
    Heap_getStats(h, &s);
    EXPECT_EQ(total, s.totalSize);
    EXPECT_EQ(0u, s.totalFreeSize);
    EXPECT_EQ(0u, s.largestFreeSize);
    EXPECT_EQ(blocks.size(), sim::liveCount(sim::Resource::HeapAlloc));

    /* Free every other block: free space is fragmented into 32-byte holes. */
    for (size_t i = 0; i < blocks.size(); i += 2) {
        Heap_free(h, blocks[i], 27);
    }
    Heap_getStats(h, &s);
    EXPECT_EQ(((blocks.size() + 1) / 2) * 32, s.totalFreeSize);
    EXPECT_EQ(32u, s.largestFreeSize);
    for (size_t i = 1; i < blocks.size(); i += 2) {
        Heap_free(h, blocks[i], 27);
    }
    Heap_getStats(h, &s);
    EXPECT_EQ(total, s.totalFreeSize);
    EXPECT_EQ(total, s.largestFreeSize);
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::HeapAlloc));
    Heap_delete(&h);
    EXPECT_EQ(nullptr, h);
}

TEST_F(KernelTest, HeapAllocHonoursAlignmentAndFailsCleanly)
{
    Heap_Handle h = Heap_create(gHeapBuf, sizeof gHeapBuf);
    ASSERT_NE(nullptr, h);
    Ptr a = Heap_alloc(h, 8, 0);
    Ptr b = Heap_alloc(h, 16, 256);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0u, Jorv_ptrToAddr(b) % 256);
    EXPECT_EQ(nullptr, Heap_alloc(h, 4096, 0));
    EXPECT_EQ(nullptr, Heap_alloc(h, 0, 0));
    EXPECT_EQ(nullptr, Heap_alloc(h, 8, 24)); /* not a power of two */
    Heap_free(h, b, 16);
    Heap_free(h, a, 8);
    Heap_Stats s;
    Heap_getStats(h, &s);
    EXPECT_EQ(s.totalSize, s.largestFreeSize);
}

TEST_F(KernelTest, BadFreeIsReported)
{
    simtest::allowErrors();
    Heap_Handle h = Heap_create(gHeapBuf, sizeof gHeapBuf);
    Ptr a = Heap_alloc(h, 64, 0);
    Heap_free(h, a, 64);
    Heap_free(h, a, 64); /* double free */
    ASSERT_EQ(1u, sim::errors().size());
    EXPECT_NE(std::string::npos, sim::errors()[0].find("Heap_free"));
}

TEST_F(KernelTest, DefaultHeapIsChargedForKernelObjectsAndGetsAllBack)
{
    const Heap_Stats before = defaultHeapStats();
    EXPECT_EQ(static_cast<UInt32>(TARNOS_DEFAULT_HEAP_SIZE), before.totalSize);
    EXPECT_EQ(before.totalSize, before.totalFreeSize);

    Semaphore_Handle s = Semaphore_create(0, nullptr);
    EXPECT_EQ(before.totalFreeSize - tarnos_host::SEM_OBJ_SIZE, defaultHeapStats().totalFreeSize);
    Task_Params tp;
    Task_Params_init(&tp);
    tp.priority = 1;
    Task_Handle t = Task_create([](UArg, UArg) { Task_sleep(1000); }, &tp);
    EXPECT_EQ(before.totalFreeSize - tarnos_host::SEM_OBJ_SIZE - tarnos_host::TASK_OBJ_SIZE -
                  TARNOS_DEFAULT_STACK_SIZE,
              defaultHeapStats().totalFreeSize);
    Hwi_Handle hw = Hwi_create(3, [](UArg) {}, nullptr);
    Clock_Handle c = Clock_create([](UArg) {}, 10, nullptr);
    EXPECT_EQ(1u, sim::liveCount(sim::Resource::Task));
    EXPECT_EQ(1u, sim::liveCount(sim::Resource::Hwi));
    EXPECT_EQ(1u, sim::liveCount(sim::Resource::Clock));
    sim::runUntilQuiet(10); /* the task runs and sleeps */
    Task_delete(&t);
    Semaphore_delete(&s);
    Hwi_delete(&hw);
    Clock_delete(&c);
    const Heap_Stats after = defaultHeapStats();
    EXPECT_EQ(before.totalFreeSize, after.totalFreeSize);
    EXPECT_EQ(before.largestFreeSize, after.largestFreeSize);
    for (sim::Resource r : {sim::Resource::Task, sim::Resource::Semaphore, sim::Resource::Hwi, sim::Resource::Clock}) {
        EXPECT_EQ(0u, sim::liveCount(r));
    }
}

TEST_F(KernelTest, TaskCreateFailsWhenTheStackDoesNotFit)
{
    Task_Params tp;
    Task_Params_init(&tp);
    tp.stackSize = TARNOS_DEFAULT_HEAP_SIZE;
    EXPECT_EQ(nullptr, Task_create([](UArg, UArg) {}, &tp));
    EXPECT_EQ(static_cast<UInt32>(TARNOS_DEFAULT_HEAP_SIZE), defaultHeapStats().totalFreeSize);
    static UInt8 stack[1 << 20];
    tp.stack = stack;
    tp.stackSize = sizeof stack; /* a static stack costs only the object */
    EXPECT_NE(nullptr, Task_create([](UArg, UArg) {}, &tp));
}

/* ------------------------------------------------------ failure injection */
struct CreateCase {
    const char *name;
    sim::Resource res;
    bool (*create)(); /* true when the create succeeded */
};

bool createTask() { return Task_create([](UArg, UArg) {}, nullptr) != nullptr; }
bool createSem() { return Semaphore_create(0, nullptr) != nullptr; }
bool createHwi()
{
    static Int32 line;
    return Hwi_create(line++ % TARNOS_NUM_INTERRUPTS, [](UArg) {}, nullptr) != nullptr;
}
bool createClock() { return Clock_create([](UArg) {}, 1, nullptr) != nullptr; }
bool createAlloc() { return Heap_alloc(nullptr, 16, 0) != nullptr; }
bool createHeap()
{
    static UInt8 bufs[4][256];
    static UInt32 i;
    return Heap_create(bufs[i++ % 4], 256) != nullptr;
}

class InjectTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(InjectTest, NthAndAlwaysFailAndLiveCountsFollow)
{
    const CreateCase c = GetParam();
    sim::failNth(c.res, 2);
    EXPECT_TRUE(c.create());
    EXPECT_FALSE(c.create());
    EXPECT_TRUE(c.create());
    EXPECT_EQ(2u, sim::liveCount(c.res));
    sim::failAlways(c.res, true);
    EXPECT_FALSE(c.create());
    EXPECT_FALSE(c.create());
    sim::failAlways(c.res, false);
    EXPECT_TRUE(c.create());
    EXPECT_EQ(3u, sim::liveCount(c.res));
    sim::failNth(c.res, 1);
    sim::powerOnReset(); /* reset disarms injection and drops everything */
    EXPECT_EQ(0u, sim::liveCount(c.res));
    EXPECT_TRUE(c.create());
}

INSTANTIATE_TEST_SUITE_P(Kinds, InjectTest,
                         ::testing::Values(CreateCase{"Task", sim::Resource::Task, createTask},
                                           CreateCase{"Semaphore", sim::Resource::Semaphore, createSem},
                                           CreateCase{"Hwi", sim::Resource::Hwi, createHwi},
                                           CreateCase{"Clock", sim::Resource::Clock, createClock},
                                           CreateCase{"HeapAlloc", sim::Resource::HeapAlloc, createAlloc},
                                           CreateCase{"Heap", sim::Resource::Heap, createHeap}),
                         [](const ::testing::TestParamInfo<CreateCase> &i) { return std::string(i.param.name); });

/* ------------------------------------------------------- parks and print */
void parkingTask(UArg, UArg)
{
    System_printf(" 3: Assertion @ Line: %d in %s: %s : failed !!!\n", 12, "x.cpp", "a == b");
    Task_park();
    trace("never");
}

TEST_F(KernelTest, ParkRecordsTaskTextAndTickAndBlocksForEver)
{
    simtest::allowParks();
    sim::advance(3);
    ASSERT_NE(nullptr, makeTask(parkingTask, 6, "parker"));
    ASSERT_NE(nullptr, makeTask([](UArg, UArg) { trace("others run"); }, 2, "other"));
    sim::RunResult r = sim::runUntilQuiet();
    EXPECT_TRUE(r.quiet); /* a parked task has no timer */
    ASSERT_EQ(1u, sim::parks().size());
    EXPECT_EQ("parker", sim::parks()[0].task);
    EXPECT_EQ(" 3: Assertion @ Line: 12 in x.cpp: a == b : failed !!!", sim::parks()[0].text);
    EXPECT_EQ(3u, sim::parks()[0].tick);
    EXPECT_EQ((std::vector<std::string>{"others run"}), gTrace);
    EXPECT_NE(std::string::npos, sim::blockedReport().find("task \"parker\" pri 6: blocked parked since tick 3"));
}

TEST_F(KernelTest, SystemPrintCutsAMessageAtTheBufferSize)
{
    std::string big(3000, 'x');
    System_printf("%s", big.c_str());
    EXPECT_EQ(static_cast<size_t>(TARNOS_SYSPRINT_BUF_SIZE - 1), sim::systemPrintText().size());
    System_puts("\nplain %d\n");
    EXPECT_NE(std::string::npos, sim::systemPrintText().find("plain %d"));
}

TEST_F(KernelTest, BlockedReportNamesWhatEachTaskWaitsFor)
{
    gSem = Semaphore_create(0, nullptr);
    ASSERT_NE(nullptr, makeTask(waiter8, 8, "waiter"));
    ASSERT_NE(nullptr, makeTask(fifoTask, 3, "sleeper", 1));
    sim::advance(2);
    const std::string r = sim::blockedReport();
    EXPECT_NE(std::string::npos, r.find("task \"waiter\" pri 8: blocked on semaphore")) << r;
    EXPECT_NE(std::string::npos, r.find("for ever since tick 0")) << r;
    EXPECT_NE(std::string::npos, r.find("task \"sleeper\" pri 3: blocked sleeping until tick 10 since tick 0")) << r;
}

TEST_F(KernelTest, RunInTaskReportsAStuckTask)
{
    gSem = Semaphore_create(0, nullptr);
    EXPECT_FALSE(sim::runInTask([]() { Semaphore_pend(gSem, TARNOS_WAIT_FOREVER); }));
    EXPECT_NE(std::string::npos, sim::blockedReport().find("\"runInTask\" pri 1: blocked on semaphore"));
}

TEST_F(KernelTest, DeletingABlockedTaskDropsIt)
{
    gSem = Semaphore_create(0, nullptr);
    Task_Handle t = makeTask(waiter8, 8, "w");
    sim::runUntilQuiet();
    EXPECT_EQ(Task_Mode_BLOCKED, Task_getMode(t));
    Task_delete(&t);
    Semaphore_post(gSem);
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"8 waits"}), gTrace);
    EXPECT_EQ(1, Semaphore_getCount(gSem));
}

TEST_F(KernelTest, TaskThatNeverBlocksIsStoppedAndReported)
{
    simtest::allowErrors();
    tarnos_host::setRunawayLimit(1000);
    ASSERT_NE(nullptr, makeTask([](UArg, UArg) {
        for (;;) {
            sim::interruptPoint(); /* e.g. polling a register that never changes */
        }
    }, 4, "spinner"));
    ASSERT_NE(nullptr, makeTask([](UArg, UArg) { trace("lower still runs"); }, 2, "lower"));
    sim::runUntilQuiet();
    tarnos_host::setRunawayLimit(20000000ull);
    ASSERT_EQ(1u, sim::errors().size());
    EXPECT_NE(std::string::npos, sim::errors()[0].find("task \"spinner\" runs without ever blocking"));
    EXPECT_EQ((std::vector<std::string>{"lower still runs"}), gTrace);
    EXPECT_NE(std::string::npos, sim::blockedReport().find("stopped (ran without blocking)"));
}

TEST_F(KernelTest, TasksThatOnlyYieldStopTheRunInsteadOfHangingIt)
{
    simtest::allowErrors();
    tarnos_host::setLivelockLimit(1000);
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(nullptr, makeTask([](UArg, UArg) {
            for (;;) {
                Task_yield(); /* e.g. waiting for a register that only time would change */
            }
        }, 5, "yielder"));
    }
    sim::RunResult r = sim::runUntilQuiet();
    tarnos_host::setLivelockLimit(500000ull);
    EXPECT_FALSE(r.quiet);
    ASSERT_EQ(1u, sim::errors().size());
    EXPECT_NE(std::string::npos, sim::errors()[0].find("no progress: 1000 task switches at tick 0"));
}

/* ------------------------------------------------------------------ boot */
void bootMain()
{
    makeTask([](UArg, UArg) { trace("task runs at " + std::to_string(Clock_getTicks())); }, 7, "t");
    trace("main before start");
    Tarnos_start();
    trace("never");
}

TEST_F(KernelTest, BootRunsMainAndStartsTheTasksAtKernelStart)
{
    sim::boot(bootMain);
    EXPECT_EQ((std::vector<std::string>{"main before start", "task runs at 0"}), gTrace);
}

/* ---------------------------------------------------- determinism, reset */
std::vector<std::string> scenario()
{
    gTrace.clear();
    gSem = Semaphore_create(0, nullptr);
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    hp.arg = reinterpret_cast<UArg>(gSem);
    Hwi_create(LINE, postIsr, &hp);
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.period = 7;
    cp.startFlag = TRUE;
    Clock_create([](UArg) { sim::raiseInterrupt(LINE); }, 3, &cp);
    for (UArg i = 0; i < 4; i++) {
        makeTask(
            [](UArg a, UArg) {
                for (int n = 0; n < 3; n++) {
                    Semaphore_pend(gSem, 5 + a);
                    trace(std::to_string(a) + ":" + std::to_string(Clock_getTicks()));
                    Task_yield();
                }
            },
            static_cast<Int32>(2 + i % 2), "worker", i);
    }
    sim::advance(60);
    return gTrace;
}

TEST_F(KernelTest, SameRunTwiceGivesTheSameResult)
{
    std::vector<std::string> first = scenario();
    sim::powerOnReset();
    std::vector<std::string> second = scenario();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST_F(KernelTest, PowerOnResetRestoresFirmwareData)
{
    EXPECT_EQ(0x1234ABCDu, gProbeInit);
    EXPECT_EQ(0u, gProbeZero);
    EXPECT_EQ(1010u, probeBump());
    EXPECT_EQ(2013u, probeBump());
    gProbeInit = 1;
    gProbeZero = 2;
    gProbeTable[255] = 3;
    gProbeBulk[12345] = 4;
    Semaphore_create(0, nullptr);
    sim::advance(5);
    sim::powerOnReset();
    EXPECT_EQ(0x1234ABCDu, gProbeInit);
    EXPECT_EQ(0u, gProbeZero);
    EXPECT_EQ(0u, gProbeTable[255]);
    EXPECT_EQ(0u, gProbeBulk[12345]);
    EXPECT_EQ(1010u, probeBump());
    EXPECT_EQ(0u, sim::ticks());
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Semaphore));
    EXPECT_EQ(static_cast<UInt32>(TARNOS_DEFAULT_HEAP_SIZE), defaultHeapStats().totalFreeSize);
}

/* Two tests in a row: the second must not see what the first left. */
TEST_F(KernelTest, ResetIsolationFirstBootDirtiesState)
{
    gProbeZero = 99;
    probeBump();
    gSem = Semaphore_create(0, nullptr);
    makeTask(waiter8, 8, "left over");
    sim::runUntilQuiet();
}

TEST_F(KernelTest, ResetIsolationSecondBootSeesPowerOnState)
{
    EXPECT_EQ(0u, gProbeZero);
    EXPECT_EQ(1010u, probeBump());
    EXPECT_EQ("no tasks\n", sim::blockedReport());
    EXPECT_TRUE(sim::systemPrintText().empty());
}

TEST_F(KernelTest, ResetCostFigure)
{
    /* A figure for the record (not asserted): wall time per reset. */
    constexpr int N = 200;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < N; i++) {
        gProbeBulk[i * 97] = 1u;
        gSem = Semaphore_create(0, nullptr);
        makeTask(waiter8, 8, "w");
        sim::runUntilQuiet();
        sim::powerOnReset();
    }
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    RecordProperty("reset_us", static_cast<int>(us / N));
    printf("power-on reset with one task and %u bytes of firmware data: %.1f us each\n",
           static_cast<unsigned>(sizeof gProbeBulk), static_cast<double>(us) / N);
}

} // namespace
