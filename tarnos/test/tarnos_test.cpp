/*
 * The host kernel: scheduling order, interrupts and masking, virtual time,
 * clocks, heaps, failure injection and power-on reset.
 */
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ipc/ipc.h"
#include "sim/host/host_proc.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "tarnos/host/tarnos_host.h"
#include "tarnos/tarnos.h"
#include "tarnos/tarnos_hostaccess.h"
#include "tarnos/test/tarnos_resetProbeFw.h"

#if JX_ASAN
// Declared by hand for builds with the address sanitizer: the bytes the process has allocated at
// this moment. The thousand-reset test compares two readings of it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Tasks, interrupt handlers and clock functions all append here as they run, so one vector holds
// their interleaving. A test compares the whole sequence, which catches a missing or extra step as
// well as a wrong order.
std::vector<std::string> gTrace;

void trace(const std::string &s) { gTrace.push_back(s); }

// Creates a task with default parameters except for priority, name and first argument. Called from
// a running task, it returns only after a new task of higher priority has had its turn; called
// from the test body, the task waits until the simulation is run.
Task_Handle makeTask(Task_FuncPtr fxn, Int32 pri, const char *name, UArg arg0 = 0)
{
    Task_Params p;
    Task_Params_init(&p);
    p.priority = pri;
    p.name = name;
    p.arg0 = arg0;
    return Task_create(fxn, &p);
}

// A null heap handle selects the default heap, the one that kernel objects and task stacks are
// charged to.
Heap_Stats defaultHeapStats()
{
    Heap_Stats s;
    Heap_getStats(nullptr, &s);
    return s;
}

// Clears the trace before each test, so that an expected sequence starts with the test's own first
// event.
class KernelTest : public SimTest {
protected:
    void SetUp() override { gTrace.clear(); }
};

/* ---------------------------------------------------------- scheduling */
Semaphore_Handle gSem;
// The semaphores are globals because a task function or handler is a plain function pointer, and a
// lambda with captures does not convert to one. A test creates the semaphore before it starts
// anything that uses it.
Semaphore_Handle gSem2;

// The two trace entries stand on either side of the pend, so the trace shows both that the task
// reached the wait and when it was released from it.
void waiter8(UArg, UArg)
{
    trace("8 waits");
    Semaphore_pend(gSem, TARNOS_WAIT_FOREVER);
    trace("8 runs");
}

// The entry after the post shows whether the woken task ran before the call returned or only
// later.
void poster7(UArg, UArg)
{
    trace("7 posts");
    Semaphore_post(gSem);
    trace("7 post returned");
}

// The waiter has priority 8 and the poster 7, so the post must switch tasks inside the call: "8
// runs" has to come before "7 post returned".
TEST_F(KernelTest, PostToWaitingHigherTaskRunsItBeforePostReturns)
{
    gSem = Semaphore_create(0, nullptr);
    ASSERT_NE(nullptr, makeTask(waiter8, 8, "w8"));
    // Lets the waiter reach its pend first. Without this run both tasks would be ready together
    // and the post might find nobody waiting.
    sim::runUntilQuiet();
    ASSERT_NE(nullptr, makeTask(poster7, 7, "p7"));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"8 waits", "7 posts", "8 runs", "7 post returned"}), gTrace);
}

// Runs against equalB at the same priority. The post makes B ready but A goes on to A2; the yield
// then lets B run to its end, and by that time B has posted gSem2, so A's pend takes the count
// without blocking.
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

// Starts first because it is created first, and blocks at once on gSem. Its own post finds A ready
// rather than waiting, so it just leaves a count of 1 in gSem2 for A's later pend.
void equalB(UArg, UArg)
{
    trace("B1");
    Semaphore_pend(gSem, TARNOS_WAIT_FOREVER);
    trace("B2");
    Semaphore_post(gSem2);
    trace("B3");
}

// The expected order has A2 directly after A1 although B is ready by then, and B3 directly after
// B2 although A is ready: a post to a task of equal priority is no reason to switch.
TEST_F(KernelTest, EqualPrioritiesSwitchOnlyAtYieldOrBlock)
{
    gSem = Semaphore_create(0, nullptr);
    gSem2 = Semaphore_create(0, nullptr);
    ASSERT_NE(nullptr, makeTask(equalB, 5, "B"));
    ASSERT_NE(nullptr, makeTask(equalA, 5, "A"));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"B1", "A1", "A2", "B2", "B3", "A3", "A4"}), gTrace);
}

// The first argument is the number the task is known by in the trace. The tick is traced after the
// sleep, so that a late or early wake shows as well as a wrong order.
void fifoTask(UArg a0, UArg)
{
    trace("run " + std::to_string(a0));
    Task_sleep(10);
    trace("woke " + std::to_string(a0) + " at " + std::to_string(Clock_getTicks()));
}

// All three tasks share priority 4 and go to sleep at tick 0 for 10 ticks, so they come due at the
// same tick. The order of waking must then follow the order in which they went to sleep.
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

// The new task has priority 9 against 2 here, so it must run to its end inside makeTask, before
// "low continues".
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

// The argument is the address of the text to trace, carried as a UArg. The text has to outlive the
// task, which the string literals used by the callers do.
void namedWaiter(UArg name, UArg)
{
    Semaphore_pend(gSem, TARNOS_WAIT_FOREVER);
    trace(reinterpret_cast<const char *>(name));
}

TEST_F(KernelTest, SemaphoreWakesItsWaitersInTheOrderTheyPended)
{
    /* FIFO, not by priority, the same as the target port: a higher task
     * that pends later does not overtake the waiters before it. */
    gSem = Semaphore_create(0, nullptr);
    const struct {
        const char *name;
        Int32 pri;
    } waiters[] = {{"3", 3}, {"9a", 9}, {"5", 5}, {"9b", 9}};
    // One run per created task fixes the pend order as 3, 9a, 5, 9b. With all four created first,
    // the two tasks of priority 9 would run and pend ahead of the others.
    for (const auto &w : waiters) {
        ASSERT_NE(nullptr, makeTask(namedWaiter, w.pri, w.name, reinterpret_cast<UArg>(w.name)));
        sim::runUntilQuiet(); /* it pends now */
    }
    // One post per run wakes one waiter at a time. Four posts in a row would make all four ready
    // together, and the trace would then show priority order instead of wake order.
    for (size_t i = 0; i < 4; i++) {
        Semaphore_post(gSem);
        sim::runUntilQuiet();
    }
    EXPECT_EQ((std::vector<std::string>{"3", "9a", "5", "9b"}), gTrace);
    EXPECT_EQ(0, Semaphore_getCount(gSem));
}

// Both tasks have priority 5, so the order in which they become ready at tick 10 is the order in
// which they run. The clock's post readies "posted" first and the expired time-out readies "timed"
// behind it, although "timed" was created and pended first.
TEST_F(KernelTest, TaskTimedOutAtATickQueuesBehindTasksReadiedEarlierThatTick)
{
    gSem = Semaphore_create(0, nullptr);
    gSem2 = Semaphore_create(0, nullptr);
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.startFlag = TRUE; /* started before the time-out below: fires first at tick 10 */
    cp.arg = reinterpret_cast<UArg>(gSem);
    ASSERT_NE(nullptr, Clock_create([](UArg a) { Semaphore_post(reinterpret_cast<Semaphore_Handle>(a)); }, 10, &cp));
    ASSERT_NE(nullptr, makeTask([](UArg, UArg) {
        trace(Semaphore_pend(gSem2, 10) ? "took" : "timed out at " + std::to_string(Clock_getTicks()));
    }, 5, "timed"));
    ASSERT_NE(nullptr, makeTask(namedWaiter, 5, "posted", reinterpret_cast<UArg>("posted")));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"posted", "timed out at 10"}), gTrace);
}

// Both waiters queue on one semaphore, w1 in front with a time-out of 50 ticks. Deleting w1 has to
// take it out of two places, the semaphore's queue and the pending time-outs, without disturbing
// w2.
TEST_F(KernelTest, DeletingOneWaiterKeepsTheOthersAndDropsItsTimeOut)
{
    gSem = Semaphore_create(0, nullptr);
    Task_Handle w1 = makeTask([](UArg, UArg) { trace(Semaphore_pend(gSem, 50) ? "w1 took" : "w1 timed out"); }, 6, "w1");
    ASSERT_NE(nullptr, w1);
    ASSERT_NE(nullptr, makeTask(namedWaiter, 6, "w2", reinterpret_cast<UArg>("w2")));
    sim::advance(0); /* both pend; no time passes */
    Task_delete(&w1);
    EXPECT_EQ(nullptr, w1);
    // A time-out left behind by w1 would carry this run on to tick 50; no ticks at all means that
    // it was cancelled.
    sim::RunResult r = sim::runUntilQuiet();
    EXPECT_TRUE(r.quiet); /* w1's time-out went with it */
    EXPECT_EQ(0u, r.ticks);
    // The count has to go to w2. Were w1 still at the head of the queue, the post would be spent
    // on a deleted task.
    Semaphore_post(gSem);
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"w2"}), gTrace);
    EXPECT_EQ(0, Semaphore_getCount(gSem));
}

// A delete with a waiter is refused: it records an error, leaves the handle as it was and keeps
// the semaphore working. The same handle can be deleted once the waiter has gone.
TEST_F(KernelTest, DeletingASemaphoreSomeoneWaitsOnIsReportedAndLeavesItUsable)
{
    simtest::allowErrors();
    gSem = Semaphore_create(0, nullptr);
    ASSERT_NE(nullptr, makeTask(namedWaiter, 4, "w", reinterpret_cast<UArg>("woke")));
    sim::runUntilQuiet();
    Semaphore_Handle h = gSem;
    Semaphore_delete(&h);
    ASSERT_EQ(1u, sim::errors().size());
    EXPECT_NE(std::string::npos, sim::errors()[0].find("Semaphore_delete of a semaphore that task \"w\" waits on"));
    // Delete sets the handle to null when it succeeds, so an unchanged handle shows the refusal.
    EXPECT_EQ(gSem, h);
    Semaphore_post(gSem);
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"woke"}), gTrace);
    // The post above has released the waiter, so this delete goes through and adds no second
    // error.
    Semaphore_delete(&h);
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(1u, sim::errors().size());
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Semaphore));
}

TEST_F(KernelTest, PollNeverBlocksInATaskOrAHandler)
{
    gSem = Semaphore_create(0, nullptr);
    static Bool isrGot;
    // Starts as TRUE so that the FALSE checked at the end can only come from the handler, which
    // proves that it ran and that its poll found nothing.
    isrGot = TRUE;
    ASSERT_NE(nullptr, Hwi_create(30, [](UArg) { isrGot = Semaphore_pend(gSem, TARNOS_NO_WAIT); }, nullptr));
    // A probe for blocking: this task has priority 1 and the polling task 2, so it gets to run
    // early only if a poll gives up the processor. Its entry must therefore come last.
    ASSERT_NE(nullptr, makeTask([](UArg, UArg) { trace("lower ran"); }, 1, "lower"));
    ASSERT_TRUE(sim::runInTask([]() {
        trace(Semaphore_pend(gSem, TARNOS_NO_WAIT) ? "took" : "empty at " + std::to_string(Clock_getTicks()));
        sim::raiseInterrupt(30);
        sim::interruptPoint();
        trace("task goes on");
    }, 2));
    EXPECT_EQ((std::vector<std::string>{"empty at 0", "task goes on", "lower ran"}), gTrace);
    EXPECT_FALSE(isrGot);
}

/* ----------------------------------------------------------- interrupts */
constexpr UInt32 LINE = 40;

// The argument carries the semaphore to post. The trace text depends on Hwi_inInterrupt, so a
// handler run in the wrong context breaks the expected sequence of the test that uses it.
void postIsr(UArg arg)
{
    trace(Hwi_inInterrupt() ? "isr" : "isr outside interrupt context?");
    Semaphore_post(reinterpret_cast<Semaphore_Handle>(arg));
}

// Used at priority 9 as the task that a post from a lower task or a handler must switch to at
// once.
void highWaiter(UArg, UArg)
{
    Semaphore_pend(gSem, TARNOS_WAIT_FOREVER);
    trace("high");
}

// A way of masking and its matching way back. The key that mask returns has to be passed to the
// unmask of the same pair; both pairs have these signatures, so one test body serves both.
struct MaskCase {
    const char *name;
    UInt32 (*mask)();
    void (*unmask)(UInt32);
};

class MaskTest : public ::testing::TestWithParam<MaskCase> {
protected:
    void SetUp() override { gTrace.clear(); }
};

// The interrupt is raised while masked and must wait through an interrupt point. The unmask then
// runs the handler, whose post wakes the task at priority 9, and that task runs before the unmask
// returns to the task at priority 3.
TEST_P(MaskTest, HeldInterruptRunsAtRestoreAndItsPostPreemptsTheInterruptedTask)
{
    gSem = Semaphore_create(0, nullptr);
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    hp.arg = reinterpret_cast<UArg>(gSem);
    ASSERT_NE(nullptr, Hwi_create(LINE, postIsr, &hp));
    ASSERT_NE(nullptr, makeTask(highWaiter, 9, "high"));
    // The high task must already be waiting when the handler posts; otherwise it would run for its
    // own creation and prove nothing about the interrupt.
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

/* A task switched out by a higher one it readied (by a post, or by an
 * interrupt at one of its interrupt points) stays first among its equals. */
struct PreemptCase {
    const char *name;
    // Selects what wakes the high task: true raises the interrupt line, whose handler posts; false
    // posts straight from the task.
    bool byInterrupt;
    std::vector<std::string> expect;
};

class PreemptTest : public ::testing::TestWithParam<PreemptCase> {
protected:
    void SetUp() override { gTrace.clear(); }
};

// A and B both have priority 5 and are ready together. A is switched out by the task at priority 9
// and must go on to A2 before B starts. Being preempted is not a yield, which would have put A
// behind B.
TEST_P(PreemptTest, PreemptedTaskResumesBeforeItsEquals)
{
    gSem = Semaphore_create(0, nullptr);
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    hp.arg = reinterpret_cast<UArg>(gSem);
    ASSERT_NE(nullptr, Hwi_create(LINE, postIsr, &hp));
    ASSERT_NE(nullptr, makeTask(highWaiter, 9, "high"));
    sim::runUntilQuiet();
    // The choice between post and interrupt comes in as the task's first argument, since the task
    // function cannot capture the test's parameter.
    ASSERT_NE(nullptr, makeTask([](UArg byIsr, UArg) {
        trace("A1");
        if (byIsr != 0) {
            sim::raiseInterrupt(LINE);
            sim::interruptPoint();
        } else {
            Semaphore_post(gSem);
        }
        trace("A2");
    }, 5, "A", GetParam().byInterrupt ? 1 : 0));
    ASSERT_NE(nullptr, makeTask([](UArg, UArg) { trace("B"); }, 5, "B"));
    sim::runUntilQuiet();
    EXPECT_EQ(GetParam().expect, gTrace);
}

// The two sequences differ by the "isr" entry alone; the order of A1, high, A2 and B is the same
// for both triggers.
INSTANTIATE_TEST_SUITE_P(Triggers, PreemptTest,
                         ::testing::Values(PreemptCase{"post", false, {"A1", "high", "A2", "B"}},
                                           PreemptCase{"interruptExit", true, {"A1", "isr", "high", "A2", "B"}}),
                         [](const ::testing::TestParamInfo<PreemptCase> &i) { return std::string(i.param.name); });

TEST_F(KernelTest, InterruptRaisedInsideAHandlerRunsBeforeTheTaskResumes)
{
    gSem = Semaphore_create(0, nullptr);
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    hp.arg = reinterpret_cast<UArg>(gSem);
    ASSERT_NE(nullptr, Hwi_create(11, postIsr, &hp));
    ASSERT_NE(nullptr, Hwi_create(10, [](UArg) {
        trace("isr 10 raises 11");
        sim::raiseInterrupt(11);
        sim::interruptPoint(); /* no nesting: 11 waits for 10 to end */
        trace("isr 10 ends");
    }, nullptr));
    ASSERT_NE(nullptr, makeTask(highWaiter, 9, "high"));
    sim::runUntilQuiet();
    ASSERT_TRUE(sim::runInTask([]() {
        sim::raiseInterrupt(10);
        sim::interruptPoint();
        trace("task resumes");
    }, 3));
    EXPECT_EQ((std::vector<std::string>{"isr 10 raises 11", "isr 10 ends", "isr", "high", "task resumes"}), gTrace);
}

// The one task waits for ever, so nothing but the two clocks can move the run forward. Time has to
// jump to tick 250 and then 400 and stop there, with each handler and the woken task seeing the
// tick of its own event.
TEST_F(KernelTest, InterruptsRaisedByTimersRunAtTheirTickDuringIdleFastForward)
{
    gSem = Semaphore_create(0, nullptr);
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    hp.arg = reinterpret_cast<UArg>(gSem);
    ASSERT_NE(nullptr, Hwi_create(LINE, [](UArg a) {
        trace("edge isr@" + std::to_string(Clock_getTicks()));
        Semaphore_post(reinterpret_cast<Semaphore_Handle>(a));
    }, &hp));
    ASSERT_NE(nullptr, Hwi_create(LINE + 1, [](UArg) {
        trace("level isr@" + std::to_string(Clock_getTicks()));
        // A level line stays pending for as long as it is high, so the handler has to lower it or
        // it would be run again and again.
        sim::setInterruptLevel(LINE + 1, false);
    }, nullptr));
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.startFlag = TRUE;
    ASSERT_NE(nullptr, Clock_create([](UArg) { sim::raiseInterrupt(LINE); }, 250, &cp));
    ASSERT_NE(nullptr, Clock_create([](UArg) { sim::setInterruptLevel(LINE + 1, true); }, 400, &cp));
    ASSERT_NE(nullptr, makeTask([](UArg, UArg) {
        for (;;) {
            Semaphore_pend(gSem, TARNOS_WAIT_FOREVER);
            trace("task@" + std::to_string(Clock_getTicks()));
        }
    }, 2, "waiter"));
    sim::RunResult r = sim::runUntilQuiet();
    EXPECT_TRUE(r.quiet);
    EXPECT_EQ(400u, r.ticks);
    EXPECT_EQ((std::vector<std::string>{"edge isr@250", "task@250", "level isr@400"}), gTrace);
}

// Each handler makes the other's line pending, so there is always one more interrupt to serve and
// no task or tick would get a turn. The kernel has to break this off with one recorded error, and
// the run has to return.
TEST_F(KernelTest, HandlersThatKeepRaisingEachOtherAreReportedNotAHang)
{
    simtest::allowErrors();
    ASSERT_NE(nullptr, Hwi_create(1, [](UArg) { sim::raiseInterrupt(2); }, nullptr));
    ASSERT_NE(nullptr, Hwi_create(2, [](UArg) { sim::raiseInterrupt(1); }, nullptr));
    sim::raiseInterrupt(1);
    sim::runUntilQuiet();
    ASSERT_EQ(1u, sim::errors().size());
    EXPECT_NE(std::string::npos, sim::errors()[0].find("interrupt storm")) << sim::errors()[0];
}

// The inner key holds the state found by the second disable, which is already disabled, so
// restoring it changes nothing. Delivery has to wait for the outer key, which holds the enabled
// state.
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

/* The stretch probe counts a masked section from the mask that masks to
 * the restore that unmasks: nested masks, a disable inside a priority mask
 * and the other way round are one stretch each; nothing counts while it is
 * off, and power-on reset sets it as JORVEX_STRETCH_PROBE asks (off here). */
TEST_F(KernelTest, StretchProbeCountsAMaskedSectionFromMaskToUnmask)
{
    tarnos_host::setStretchProbe(true);
    ASSERT_TRUE(sim::runInTask([]() {
        UInt32 a = Hwi_disable(); /* 1: nested disables */
        UInt32 b = Hwi_disable();
        Hwi_restore(b);
        Hwi_restore(a);
        a = Hwi_raiseMask(); /* 2: a disable inside a mask */
        b = Hwi_disable();
        Hwi_restore(b);
        Hwi_restoreMask(a);
        // Here the restores come in the order of the masks, not reversed. After Hwi_restore the
        // priority mask is still in force, so the stretch ends at Hwi_restoreMask.
        a = Hwi_disable(); /* 3: a mask inside a disable, restored first */
        b = Hwi_raiseMask();
        Hwi_restore(a);
        Hwi_restoreMask(b);
        Tarnos_MaskLock lock; /* 4: the scoped mask, until the task ends */
    }));
    EXPECT_EQ(4u, tarnos_host::stretchProbeCount());
    tarnos_host::setStretchProbe(false);
    // With the probe off this masked section must not count, yet the old count of 4 has to stay
    // readable.
    ASSERT_TRUE(sim::runInTask([]() { Hwi_restore(Hwi_disable()); }));
    EXPECT_EQ(4u, tarnos_host::stretchProbeCount());
    tarnos_host::setStretchProbe(true);
    EXPECT_EQ(0u, tarnos_host::stretchProbeCount()) << "switched on again: counts anew";
    // The probe was on and at 0 just before, so the 0 read after the next masked section shows
    // that the reset switched it off.
    sim::powerOnReset();
    ASSERT_TRUE(sim::runInTask([]() { Hwi_restore(Hwi_disable()); }));
    EXPECT_EQ(0u, tarnos_host::stretchProbeCount()) << "power-on reset: as the environment asks";
}

/* On the target every handler runs at one priority: a handler run holds
 * off every other interrupt and is a stretch of its own, clock functions
 * and masks inside it included (a mask there is no stretch of its own). */
TEST_F(KernelTest, StretchProbeCountsEveryHandlerRunWithItsMasksAsOneStretch)
{
    static bool collectedInHandler;
    static bool collectedUnderMask;
    collectedInHandler = collectedUnderMask = false;
    ASSERT_NE(nullptr, Hwi_create(LINE, [](UArg) {
        collectedInHandler = tarnos_host::stretchProbeCollects();
        Hwi_restore(Hwi_disable());
        Hwi_restoreMask(Hwi_raiseMask());
        collectedUnderMask = tarnos_host::stretchProbeCollects();
    }, nullptr));
    Clock_Params cp;
    Clock_Params_init(&cp);
    // Created without the start flag and without a period, so it does nothing until Clock_start
    // and then fires once, 5 ticks later, within the 10-tick sleep.
    Clock_Handle c = Clock_create([](UArg) { Hwi_restore(Hwi_disable()); }, 5, &cp);
    ASSERT_NE(nullptr, c);
    tarnos_host::setStretchProbe(true);
    ASSERT_TRUE(sim::runInTask([c]() {
        EXPECT_FALSE(tarnos_host::stretchProbeCollects()) << "a task with interrupts on";
        sim::raiseInterrupt(LINE); /* 1 */
        Task_yield();
        sim::raiseInterrupt(LINE); /* 2 */
        Task_yield();
        Clock_start(c);
        Task_sleep(10); /* 3: the clock function */
    }));
    EXPECT_EQ(3u, tarnos_host::stretchProbeCount());
    EXPECT_TRUE(collectedInHandler);
    EXPECT_TRUE(collectedUnderMask) << "the handler's stretch goes on after its own restore";
    EXPECT_FALSE(tarnos_host::stretchProbeCollects());
    tarnos_host::setStretchProbe(false);
    Clock_delete(&c);
}

/* The simulation's own work inside a stretch is left out, and a handler
 * that runs inside it (a register access's interrupt point) is collected;
 * a task switched out inside its masked section goes on with the same
 * stretch when it resumes. */
TEST_F(KernelTest, StretchProbeLeavesOutTheSimulationsWorkAndFollowsASwitchedOutSection)
{
    static bool inHandler;
    inHandler = false;
    ASSERT_NE(nullptr, Hwi_create(LINE, [](UArg) { inHandler = tarnos_host::stretchProbeCollects(); }, nullptr));
    gSem = Semaphore_create(0, nullptr);
    tarnos_host::setStretchProbe(true);
    ASSERT_TRUE(sim::runInTask([]() {
        const UInt32 key = Hwi_disable();
        EXPECT_TRUE(tarnos_host::stretchProbeCollects());
        {
            // The exclusion lasts for the lifetime of this object; leaving the scope lets the
            // masked section be collected again, because the interrupts are still off.
            tarnos_host::SimulationWork model;
            EXPECT_FALSE(tarnos_host::stretchProbeCollects()) << "the simulation's work";
        }
        EXPECT_TRUE(tarnos_host::stretchProbeCollects());
        Hwi_restore(key);
        {
            tarnos_host::SimulationWork access;
            // The yield below delivers this interrupt while the exclusion is in force. The handler
            // must be collected all the same, and it makes the second of the three counted
            // stretches.
            sim::raiseInterrupt(LINE);
            Task_yield(); /* an interrupt point inside the access */
        }
        /* 2: masked while a higher task takes over, and back. */
        const UInt32 mask = Hwi_raiseMask();
        Task_Params tp;
        Task_Params_init(&tp);
        // Priority 3 is above the 2 of the running task, so the new task runs to its end inside
        // Task_create. The masked section is therefore left and entered again in the middle of a
        // single stretch.
        tp.priority = 3;
        EXPECT_NE(nullptr, Task_create([](UArg, UArg) { Semaphore_post(gSem); }, &tp));
        EXPECT_TRUE(tarnos_host::stretchProbeCollects()) << "resumed inside its section";
        Hwi_restoreMask(mask);
        EXPECT_FALSE(tarnos_host::stretchProbeCollects());
    }, 2));
    EXPECT_TRUE(inHandler) << "a handler inside the simulation's work is firmware";
    EXPECT_EQ(3u, tarnos_host::stretchProbeCount()) << "the section, the handler, the switched-out section";
    tarnos_host::setStretchProbe(false);
}

/* A window collects what the firmware runs in its tasks and handlers, not
 * the world's work between them; a write watch fires once, at the first
 * door write that touches its bytes. */
TEST_F(KernelTest, AWindowCollectsTheFirmwareUntilTheWatchedWrite)
{
    static bool inHandler;
    static bool inTask;
    static UInt32 word[4];
    inHandler = inTask = false;
    ASSERT_NE(nullptr, Hwi_create(LINE, [](UArg) { inHandler = tarnos_host::stretchProbeCollects(); }, nullptr));
    UInt32 fired = 0u;
    // Watches bytes 8 to 11 of word. The callback closes the window itself, so the collecting
    // state tells inside the task whether it has fired yet.
    tarnos_host::watchHostWrite(Jorv_ptrToAddr(&word[2]), 4u, [&fired] {
        fired++;
        tarnos_host::closeWindow(nullptr);
    });
    tarnos_host::openWindow();
    EXPECT_FALSE(tarnos_host::stretchProbeCollects()) << "the world";
    sim::raiseInterrupt(LINE);
    sim::runUntilQuiet();
    EXPECT_TRUE(inHandler);
    EXPECT_FALSE(tarnos_host::stretchProbeCollects()) << "the world again, after the handler";
    ASSERT_TRUE(sim::runInTask([] {
        inTask = tarnos_host::stretchProbeCollects();
        const UInt32 v[2] = {7u, 8u};
        Jorv_hostAccessCopyOut(Jorv_ptrToAddr(&word[0]), v, 4u); /* not watched */
        EXPECT_TRUE(tarnos_host::stretchProbeCollects());
        // Eight bytes starting at byte 4 cover bytes 4 to 11 and so reach the watched ones,
        // although the write begins before them. The write above ended at byte 3.
        Jorv_hostAccessCopyOut(Jorv_ptrToAddr(&word[1]), v, 8u); /* touches word[2] */
        EXPECT_FALSE(tarnos_host::stretchProbeCollects()) << "closed at the watched write";
        // Hits the watched bytes again. The count of 1 checked below shows that a watch is used up
        // by its first hit.
        Jorv_hostAccessCopyOut(Jorv_ptrToAddr(&word[2]), v, 4u);
    }));
    EXPECT_TRUE(inTask);
    EXPECT_EQ(1u, fired);
}

// Raising an interrupt from a task marks it pending and does not run it: "raised" comes before
// "isr". It is served at the next interrupt point, and with nobody waiting its post stays in the
// count.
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

// An interrupt raised on a disabled line is remembered, not lost: the handler runs after the
// enable although the line is not raised a second time.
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

// Counts the runs of levelIsr. The handler uses it to decide when to lower its line, so it has to
// be 0 before the line goes high.
UInt32 gLevelRuns;

void levelIsr(UArg)
{
    if (++gLevelRuns == 3) {
        sim::setInterruptLevel(LINE, false); /* the handler cleared the cause */
    }
}

// The line is set high once and the handler lowers it in its third run, so exactly three runs are
// due: a level line is served again after each return while it is still high.
TEST_F(KernelTest, LevelLineRerunsWhileHigh)
{
    gLevelRuns = 0;
    ASSERT_NE(nullptr, Hwi_create(LINE, levelIsr, nullptr));
    sim::setInterruptLevel(LINE, true);
    sim::runUntilQuiet();
    EXPECT_EQ(3u, gLevelRuns);
}

// The handler leaves the line high, so it becomes due again each time it returns. The message has
// to name the line, which is 40 here.
TEST_F(KernelTest, InterruptStormIsReportedNotAHang)
{
    simtest::allowErrors();
    ASSERT_NE(nullptr, Hwi_create(LINE, [](UArg) {}, nullptr));
    sim::setInterruptLevel(LINE, true);
    sim::runUntilQuiet();
    ASSERT_EQ(1u, sim::errors().size());
    EXPECT_NE(std::string::npos, sim::errors()[0].find("interrupt storm: line 40"));
}

// Both calls would have to wait, and a handler cannot. Each must record an error and return: the
// pend gives FALSE, hence "refused", and the handler then goes on to the sleep, which adds the
// second error.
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

// The test body is not a task, so there is nothing the kernel could put to sleep. The pend must
// return FALSE instead of waiting for ever.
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
    // Starts as the opposite of the expected result, so that a pend that never ran cannot pass for
    // a time-out.
    Bool got = TRUE;
    UInt32 at = 0;
    ASSERT_TRUE(sim::runInTask([&]() {
        got = Semaphore_pend(gSem, 500);
        at = Clock_getTicks();
    }));
    EXPECT_FALSE(got);
    EXPECT_EQ(500u, at);
}

// The wait starts 0x100 ticks before the 32-bit counter wraps and lasts 0x200, so it has to end at
// 0x100 after the wrap. Comparing plain tick values would make the deadline look long past at the
// start.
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

// The clock posts at tick 200, well before the time-out at 500. The later run has to stay at tick
// 200; an uncancelled time-out would move it on to 500.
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

// A poll needs no task to block, so it may be made straight from the test body. The first takes
// the initial count of 1 and the second finds 0.
TEST_F(KernelTest, PollNeverBlocks)
{
    gSem = Semaphore_create(1, nullptr);
    EXPECT_TRUE(Semaphore_pend(gSem, TARNOS_NO_WAIT));
    EXPECT_FALSE(Semaphore_pend(gSem, TARNOS_NO_WAIT));
}

// The second post finds the count at 1 already and is dropped, so one poll succeeds and the next
// fails. An initial count of 5 is cut to 1 in the same way.
TEST_F(KernelTest, BinarySemaphoreCountStaysAtOne)
{
    Semaphore_Params sp;
    Semaphore_Params_init(&sp);
    sp.mode = Semaphore_Mode_BINARY;
    gSem = Semaphore_create(0, &sp);
    Semaphore_post(gSem);
    Semaphore_post(gSem);
    EXPECT_EQ(1, Semaphore_getCount(gSem));
    EXPECT_TRUE(Semaphore_pend(gSem, TARNOS_NO_WAIT));
    EXPECT_FALSE(Semaphore_pend(gSem, TARNOS_NO_WAIT));
    EXPECT_EQ(1, Semaphore_getCount(Semaphore_create(5, &sp))); /* created full: still 1 */
}

// The sleeper is due at tick 10: 9 ticks must not wake it and one more must. With nothing left to
// run, advance still moves time by the full amount, to 1010.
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
    // At 200 MHz and 200000 counts a tick, three ticks are 600000 counts. The first reading may
    // come late within its tick, so the difference is allowed to fall short by up to one tick, to
    // 400000.
    EXPECT_GE(t1 - t0, 3u * 200000u - 200000u);
    EXPECT_LT(t0, 200000u);
    EXPECT_GE(t1, 3u * 200000u);
}

/* ---------------------------------------------------------------- clocks */
void clockFn(UArg arg)
{
    trace(std::to_string(arg) + "@" + std::to_string(Clock_getTicks()) + (Hwi_inInterrupt() ? "" : " (not isr)"));
}

// The periodic clock first fires after its timeout of 5 and then every 10 ticks: 5, 15, 25. The
// one-shot, with no period, fires at 12 and is inactive afterwards.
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
    // Stopped at tick 30, before the firing due at 35; the 100 ticks that follow must add nothing
    // to the trace.
    Clock_stop(periodic);
    sim::advance(100);
    EXPECT_EQ((std::vector<std::string>{"1@5", "2@12", "1@15", "1@25"}), gTrace);
    gTrace.clear();
    // The new values count from the next start. Time stands at 130 by now, so a timeout of 1 and a
    // period of 3 give 131, 134 and 137, the last one exactly where the advance ends.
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

/* A clock function that stops, restarts or deletes its own clock. */
Clock_Handle gClock;
// Lets a clock function tell its runs apart and change its clock at the right one. SetUp sets it
// to 0 for each case.
UInt32 gClockRuns;

// A period of 0 makes the clock a one-shot. The function works on the clock through gClock,
// because it is a plain function pointer and the handle does not exist before the create.
struct SelfClockCase {
    const char *name;
    UInt32 timeout;
    UInt32 period;
    Clock_FuncPtr fxn;
    std::vector<std::string> expect;
};

class SelfClockTest : public ::testing::TestWithParam<SelfClockCase> {
protected:
    void SetUp() override
    {
        gTrace.clear();
        gClockRuns = 0;
    }
};

// The clock is started by the create, but it cannot fire before time moves, so gClock is set by
// the time its function first reads it.
TEST_P(SelfClockTest, ClockFunctionControlsItsOwnClock)
{
    const SelfClockCase &c = GetParam();
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.period = c.period;
    cp.startFlag = TRUE;
    gClock = Clock_create(c.fxn, c.timeout, &cp);
    ASSERT_NE(nullptr, gClock);
    sim::advance(100);
    EXPECT_EQ(c.expect, gTrace);
    // After the case that deletes its own clock gClock is null here, so this also expects FALSE
    // for a null handle.
    EXPECT_FALSE(Clock_isActive(gClock));
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
}

// Stop leaves the firings at 10 and 20. Restart arms a one-shot again from the tick it fires at,
// which gives 5, 10 and 15. Delete must prevent the firing that the period of 4 would bring at
// tick 7.
INSTANTIATE_TEST_SUITE_P(
    Own, SelfClockTest,
    ::testing::Values(SelfClockCase{"StopInsidePeriodic", 10, 10,
                                    [](UArg) {
                                        trace(std::to_string(Clock_getTicks()));
                                        if (++gClockRuns == 2) {
                                            Clock_stop(gClock);
                                        }
                                    },
                                    {"10", "20"}},
                      SelfClockCase{"RestartInsideOneShot", 5, 0,
                                    [](UArg) {
                                        trace(std::to_string(Clock_getTicks()));
                                        if (++gClockRuns < 3) {
                                            Clock_start(gClock);
                                        }
                                    },
                                    {"5", "10", "15"}},
                      SelfClockCase{"DeleteInsidePeriodic", 3, 4,
                                    [](UArg) {
                                        trace(std::to_string(Clock_getTicks()));
                                        Clock_delete(&gClock);
                                    },
                                    {"3"}}),
    [](const ::testing::TestParamInfo<SelfClockCase> &i) { return std::string(i.param.name); });

// The restart at tick 5 replaces the deadline at 10 with one at 15, and the period then leads to
// 25. Had the start been ignored, the trace would show 10, 20 and 30.
TEST_F(KernelTest, StartingAnActiveClockRearmsItFromNow)
{
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.period = 10;
    cp.startFlag = TRUE;
    cp.arg = 1;
    Clock_Handle c = Clock_create(clockFn, 10, &cp);
    ASSERT_NE(nullptr, c);
    sim::advance(5);
    Clock_start(c);
    sim::advance(25);
    EXPECT_EQ((std::vector<std::string>{"1@15", "1@25"}), gTrace);
}

// A periodic clock always has a next firing, so the run could go on without end. The limit of 1000
// ticks has to stop it, and the result must say that it did not become quiet.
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

// Creating the heap takes the object's own bytes from the front of the buffer, so the usable total
// is smaller than the buffer. The test fills it completely, frees every other block and then the
// rest, checking free and largest size at each stage.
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

    // The total has to divide by the block size, or a rest too small for a block would stay free
    // and the check for a completely full heap would not hold.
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
        // Free is given the size that was asked for, 27, and rounds it to 32 as the allocation
        // did. Each freed block has neighbours in use, so no two holes can merge.
        Heap_free(h, blocks[i], 27);
    }
    Heap_getStats(h, &s);
    // The +1 counts the last even index when the number of blocks is odd: of 127 blocks, 64 are
    // freed.
    EXPECT_EQ(((blocks.size() + 1) / 2) * 32, s.totalFreeSize);
    EXPECT_EQ(32u, s.largestFreeSize);
    for (size_t i = 1; i < blocks.size(); i += 2) {
        Heap_free(h, blocks[i], 27);
    }
    Heap_getStats(h, &s);
    EXPECT_EQ(total, s.totalFreeSize);
    // Each block freed in the second round closes the gap between two holes, so the largest block
    // must grow back to the whole heap.
    EXPECT_EQ(total, s.largestFreeSize);
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::HeapAlloc));
    Heap_delete(&h);
    EXPECT_EQ(nullptr, h);
}

// The 8-byte block moves the free space off its start, so the request for a 256-byte boundary has
// to look further in. The three refused requests must leave the heap intact, which the full merge
// at the end confirms.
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

// Aligned to 256 so that the place of the first 256-byte boundary inside the heap is known and the
// tests can state exact addresses.
alignas(256) UInt8 gSmallHeapBuf[1024];

UInt32 addr(Ptr p) { return Jorv_ptrToAddr(p); }

// The blocks a, b, c and d start at offsets 0, 64, 192 and 256 of the heap. Freeing a and c leaves
// two 64-byte holes with b between them, which sets up both the first-fit choice and the merge on
// both sides.
TEST_F(KernelTest, FirstFitTakesTheLowestHoleAndFreeMergesBothNeighbours)
{
    Heap_Handle h = Heap_create(gSmallHeapBuf, sizeof gSmallHeapBuf);
    ASSERT_NE(nullptr, h);
    const UInt32 base = addr(gSmallHeapBuf) + tarnos_host::HEAP_OBJ_SIZE;
    const UInt32 total = sizeof gSmallHeapBuf - tarnos_host::HEAP_OBJ_SIZE; /* 992 */
    Ptr a = Heap_alloc(h, 64, 0);
    Ptr b = Heap_alloc(h, 128, 0);
    Ptr c = Heap_alloc(h, 64, 0);
    Ptr d = Heap_alloc(h, 64, 0);
    ASSERT_EQ(base, addr(a));
    ASSERT_EQ(base + 192, addr(c));
    ASSERT_EQ(base + 256, addr(d));
    Heap_free(h, a, 64);
    Heap_free(h, c, 64);
    Ptr p = Heap_alloc(h, 60, 0); /* both 64-byte holes fit: the lower one */
    EXPECT_EQ(addr(a), addr(p));
    // 100 rounds to 104. The lower hole is taken again by p and the one left by c has 64 bytes, so
    // the search goes on to the free space after d at offset 320.
    Ptr q = Heap_alloc(h, 100, 0); /* no hole fits: after d */
    EXPECT_EQ(base + 320, addr(q));
    Heap_free(h, p, 60);
    Heap_free(h, b, 128); /* merges with both holes */
    Heap_Stats s;
    Heap_getStats(h, &s);
    // In numbers: 992 - 64 - 104 leaves 824 free, made up of the merged hole of 256 and the tail
    // of 568. The tail is the larger, hence the next check.
    EXPECT_EQ(total - 64 - 104, s.totalFreeSize);
    EXPECT_EQ(total - 320 - 104, s.largestFreeSize);
    // Fits only if 64, 128 and 64 bytes have become one block; with the merge missing on either
    // side the allocation would land in the tail.
    Ptr m = Heap_alloc(h, 256, 0); /* the merged hole, exactly */
    EXPECT_EQ(base, addr(m));
    Heap_free(h, m, 256);
    Heap_free(h, q, 100);
    Heap_free(h, d, 64);
    Heap_getStats(h, &s);
    EXPECT_EQ(total, s.totalFreeSize);
    EXPECT_EQ(total, s.largestFreeSize);
}

// x takes offsets 32 to 40 of the buffer and y has to start at 256. The gap from 40 to 256 must go
// back on the free list as a block of its own, not be charged to y.
TEST_F(KernelTest, AlignmentPaddingStaysFreeCountedAndUsable)
{
    Heap_Handle h = Heap_create(gSmallHeapBuf, sizeof gSmallHeapBuf);
    ASSERT_NE(nullptr, h);
    const UInt32 buf = addr(gSmallHeapBuf);
    const UInt32 total = sizeof gSmallHeapBuf - tarnos_host::HEAP_OBJ_SIZE;
    Ptr x = Heap_alloc(h, 8, 0);
    Ptr y = Heap_alloc(h, 16, 256);
    ASSERT_EQ(buf + 32, addr(x));
    ASSERT_EQ(buf + 256, addr(y));
    Heap_Stats s;
    Heap_getStats(h, &s);
    EXPECT_EQ(total - 8 - 16, s.totalFreeSize); /* the 216 bytes skipped for alignment are free */
    EXPECT_EQ(sizeof gSmallHeapBuf - 272, s.largestFreeSize);
    Ptr z = Heap_alloc(h, 200, 0); /* first fit: in the padding */
    EXPECT_EQ(buf + 40, addr(z));
    // z ends at 240, so 16 bytes of padding remain below y. Together with y's 16 and the tail of
    // 752 they make one block of 784, which is 1024 - 240.
    Heap_free(h, y, 16); /* merges with the padding's rest and the tail */
    Heap_getStats(h, &s);
    EXPECT_EQ(sizeof gSmallHeapBuf - 240, s.largestFreeSize);
    Heap_free(h, z, 200);
    Heap_free(h, x, 8);
    Heap_getStats(h, &s);
    EXPECT_EQ(total, s.totalFreeSize);
    EXPECT_EQ(total, s.largestFreeSize);
}

// The first free succeeds silently and the second is recorded as an error, since the bytes it
// names are already free.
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

// A semaphore costs its object and a task its object plus its stack, both taken from the default
// heap. When all the objects are deleted, the free total and the largest block must be back where
// they started.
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
    // Brings the task to its sleep before the deletes, so that a task with a pending wake is what
    // gets deleted.
    sim::runUntilQuiet(10); /* the task runs and sleeps */
    Task_delete(&t);
    Semaphore_delete(&s);
    Hwi_delete(&hw);
    Clock_delete(&c);
    const Heap_Stats after = defaultHeapStats();
    EXPECT_EQ(before.totalFreeSize, after.totalFreeSize);
    // Compared as well as the total, since the total alone would not show blocks that were given
    // back but not merged.
    EXPECT_EQ(before.largestFreeSize, after.largestFreeSize);
    for (sim::Resource r : {sim::Resource::Task, sim::Resource::Semaphore, sim::Resource::Hwi, sim::Resource::Clock}) {
        EXPECT_EQ(0u, sim::liveCount(r));
    }
}

// A stack as large as the whole default heap cannot fit beside the task object. After each failure
// the free size must be unchanged, so nothing taken for the attempt may stay behind.
TEST_F(KernelTest, TaskCreateFailsWhenTheStackDoesNotFit)
{
    Task_Params tp;
    Task_Params_init(&tp);
    for (UInt32 size : {static_cast<UInt32>(TARNOS_DEFAULT_HEAP_SIZE), 0xFFFFFFFFu, 0xFFFFFFF9u}) {
        tp.stackSize = size; /* the last two would round up to nothing */
        EXPECT_EQ(nullptr, Task_create([](UArg, UArg) {}, &tp)) << size;
        EXPECT_EQ(static_cast<UInt32>(TARNOS_DEFAULT_HEAP_SIZE), defaultHeapStats().totalFreeSize);
    }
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
// Moves to another line with each call, so that the creates of one case do not ask for the same
// interrupt; the remainder keeps the number in range.
bool createHwi()
{
    static Int32 line;
    return Hwi_create(line++ % TARNOS_NUM_INTERRUPTS, [](UArg) {}, nullptr) != nullptr;
}
bool createClock() { return Clock_create([](UArg) {}, 1, nullptr) != nullptr; }
bool createAlloc() { return Heap_alloc(nullptr, 16, 0) != nullptr; }
// The index also moves on for a create that is made to fail. In the injection test the successful
// calls are the first, third and sixth, which use buffers 0, 2 and 1 counted from the first, so no
// two live heaps share memory.
bool createHeap()
{
    static UInt8 bufs[4][256];
    static UInt32 i;
    return Heap_create(bufs[i++ % 4], 256) != nullptr;
}

class InjectTest : public ::testing::TestWithParam<CreateCase> {};

// failNth(2) lets one create through, fails the next and is then spent. failAlways fails until it
// is switched off. Failed creates must not count as live, hence 2 after three calls and 3 after
// six.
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
    // Armed but not used before the reset. The create after the reset succeeds only if the reset
    // has disarmed it.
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

// Time is moved to tick 3 first, so that the recorded tick cannot be a mere default of 0. The
// parked task has priority 6 and the other 2, so the other one runs only because parking gives up
// the processor.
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

// A text of 3000 characters leaves one less than the buffer size, the last place being kept for
// the end of the string. System_puts does no formatting, so its %d must come out as written.
TEST_F(KernelTest, SystemPrintCutsAMessageAtTheBufferSize)
{
    std::string big(3000, 'x');
    System_printf("%s", big.c_str());
    EXPECT_EQ(static_cast<size_t>(TARNOS_SYSPRINT_BUF_SIZE - 1), sim::systemPrintText().size());
    System_puts("\nplain %d\n");
    EXPECT_NE(std::string::npos, sim::systemPrintText().find("plain %d"));
}

// The two tasks are blocked in different ways, one with no time limit and one until tick 10. The
// report has to name the reason, the limit and the tick at which the wait began, even though time
// has moved on to 2.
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

// The body never finishes, so the call has to come back with false instead of waiting for it. The
// task is still there afterwards, under its default name and priority 1, for the report to show.
TEST_F(KernelTest, RunInTaskReportsAStuckTask)
{
    gSem = Semaphore_create(0, nullptr);
    EXPECT_FALSE(sim::runInTask([]() { Semaphore_pend(gSem, TARNOS_WAIT_FOREVER); }));
    EXPECT_NE(std::string::npos, sim::blockedReport().find("\"runInTask\" pri 1: blocked on semaphore"));
}

// The waiter is deleted while it is queued on the semaphore. The post must then find nobody and
// stay in the count as 1, and "8 runs" must not appear.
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
    // Lowered so that the spinning task is caught after few interrupt points instead of millions.
    tarnos_host::setRunawayLimit(1000);
    ASSERT_NE(nullptr, makeTask([](UArg, UArg) {
        for (;;) {
            sim::interruptPoint(); /* e.g. polling a register that never changes */
        }
    }, 4, "spinner"));
    // Has a lower priority than the spinner, so it can run only once the spinner has been stopped:
    // the run has to go on without that task, not end with it.
    ASSERT_NE(nullptr, makeTask([](UArg, UArg) { trace("lower still runs"); }, 2, "lower"));
    sim::runUntilQuiet();
    // Set back ahead of the assertions, because a failed ASSERT leaves the test at once and the
    // low limit would stay in force.
    tarnos_host::setRunawayLimit(20000000ull);
    ASSERT_EQ(1u, sim::errors().size());
    EXPECT_NE(std::string::npos, sim::errors()[0].find("task \"spinner\" runs without ever blocking"));
    EXPECT_EQ((std::vector<std::string>{"lower still runs"}), gTrace);
    EXPECT_NE(std::string::npos, sim::blockedReport().find("stopped (ran without blocking)"));
}

// Two tasks of equal priority hand the processor to each other for ever at tick 0. Neither runs on
// alone, so it is the number of switches without any passing of time that has to stop the whole
// run.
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

TEST_F(KernelTest, ManyShortRunsAtOneTickAreNotALivelock)
{
    /* A long script of the outside world that never moves time (a fuzz run,
     * a benchmark) acts between the runs: that is progress. */
    tarnos_host::setLivelockLimit(100);
    bool allDone = true;
    // 200 runs with at least one switch each exceed the limit of 100 in total while the tick stays
    // at 0. They pass only if the count starts anew with each run.
    for (int i = 0; i < 200; i++) {
        allDone = sim::runInTask([]() { Task_yield(); }) && allDone;
    }
    tarnos_host::setLivelockLimit(500000ull);
    EXPECT_TRUE(allDone);
    EXPECT_TRUE(sim::errors().empty());
    EXPECT_EQ(0u, sim::ticks());
}

/* ------------------------------------------------------------------ boot */
void bootMain()
{
    makeTask([](UArg, UArg) { trace("task runs at " + std::to_string(Clock_getTicks())); }, 7, "t");
    trace("main before start");
    Tarnos_start();
    trace("never");
}

// "main before start" comes first although the task exists by then: creating a task before the
// kernel has started does not switch to it.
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
    // A worker waits three times for at most 8 ticks, so it is done by tick 24 and the 60 ticks
    // cover every wait.
    sim::advance(60);
    return gTrace;
}

// The second run starts from a power-on reset, so equal traces show both that the kernel decides
// nothing by chance and that nothing of the first run influences the second.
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
    // The file counter starts at 7 and grows by 3 a call: 1 * 1000 + 10 is 1010, then 2 * 1000 +
    // 13 is 2013. Getting 1010 again after the reset shows that the function-local static and the
    // file static were both restored.
    EXPECT_EQ(1010u, probeBump());
    EXPECT_EQ(2013u, probeBump());
    gProbeInit = 1;
    gProbeZero = 2;
    // The last element, so that a reset that stops short of the end of the table is noticed.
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

/* A boot that dirties firmware data, kernel objects and system print; after
 * a power-on reset the next boot sees none of it. */
TEST_F(KernelTest, ResetIsolationTheNextBootSeesPowerOnState)
{
    gProbeZero = 99;
    probeBump();
    gSem = Semaphore_create(0, nullptr);
    makeTask(waiter8, 8, "left over");
    sim::runUntilQuiet();
    System_printf("left over\n");
    // Makes sure that there is something to clean up; without it the checks after the reset could
    // pass because nothing was ever left.
    ASSERT_NE("no tasks\n", sim::blockedReport());

    sim::powerOnReset();

    EXPECT_EQ(0u, gProbeZero);
    EXPECT_EQ(1010u, probeBump());
    EXPECT_EQ("no tasks\n", sim::blockedReport());
    EXPECT_TRUE(sim::systemPrintText().empty());
}

TEST_F(KernelTest, DefaultHeapMemoryFromTheLastBootIsNotSeen)
{
    UInt8 *p = static_cast<UInt8 *>(Heap_alloc(nullptr, 256, 0));
    ASSERT_NE(nullptr, p);
    memset(p, 0xA5, 256);
    sim::powerOnReset();
    UInt8 *q = static_cast<UInt8 *>(Heap_alloc(nullptr, 256, 0));
    // The check below means something only if the second allocation gets the same memory as the
    // first, so a different address ends the test.
    ASSERT_EQ(p, q);
    UInt32 stale = 0;
    for (UInt32 i = 0; i < 256; i++) {
        stale += q[i] == 0xA5 ? 1u : 0u;
    }
    EXPECT_EQ(0u, stale);
}

// Given to Notify_attach by dirtyEverything. It is static because the attachment goes on using it
// after that function has returned.
UInt8 gResetLoopNotifyMem[64] __attribute__((aligned(8)));

/* One boot's worth of everything reset must drop: tasks blocked in every
 * way, a semaphore, a running clock, a held interrupt, a host record, a
 * host event not yet delivered, an event the host has not cleared, a heap. */
void dirtyEverything()
{
    alignas(8) static UInt8 heapBuf[512];
    gSem = Semaphore_create(0, nullptr);
    makeTask([](UArg, UArg) { Semaphore_pend(gSem, TARNOS_WAIT_FOREVER); }, 8, "waiter");
    makeTask([](UArg, UArg) { Task_sleep(1000); }, 3, "sleeper");
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.period = 5;
    cp.startFlag = TRUE;
    Clock_create([](UArg) {}, 5, &cp);
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    // Keeps the interrupt raised below from being delivered, so that the reset meets it while it
    // is still pending.
    hp.enableInt = FALSE;
    Hwi_create(LINE, [](UArg) {}, &hp);
    sim::raiseInterrupt(LINE);
    Heap_Handle h = Heap_create(heapBuf, sizeof heapBuf);
    (void)Heap_alloc(h, 64, 0);
    (void)Heap_alloc(nullptr, 128, 0);
    (void)sim::host::alloc(100);
    (void)Notify_attach(3, gResetLoopNotifyMem);
    (void)Notify_registerEvent(3, 0, 9, [](UInt16, UInt16, UInt32, UArg, UInt32) {}, 0);
    (void)sim::runInTask([]() {
        (void)Notify_sendEvent(3, 0, 12, 1, TRUE);
        (void)Notify_sendEvent(3, 0, 12, 2, TRUE); /* blocks: the host never clears */
    }, 2, 20);
    (void)sim::host::sendEvent(9, 5);
    // Dirties a word well inside the large zero-initialised array, which the caller expects to
    // find at 0 after the reset.
    gProbeBulk[4096] = 1;
}

// Repeats a full boot and reset, since state that leaks a little each time shows up only over many
// rounds. The count of bad rounds is checked once at the end, so that a fault does not print a
// failure per round.
TEST_F(KernelTest, ThousandResetsLeaveNothingBehindAndDoNotGrowHostMemory)
{
    size_t bytesAfterWarmUp = 0;
    UInt32 dirty = 0;
    for (int i = 0; i < 1000; i++) {
        dirtyEverything();
        sim::powerOnReset();
        const Heap_Stats hs = defaultHeapStats();
        // The last two terms run the kernel after the reset. A clock, sleep or time-out that
        // survived would move time or keep the run from becoming quiet, even if no counter shows
        // it.
        const bool clean = sim::ticks() == 0 && sim::blockedReport() == "no tasks\n" &&
                           hs.totalFreeSize == TARNOS_DEFAULT_HEAP_SIZE && sim::liveCount(sim::Resource::Task) == 0 &&
                           sim::liveCount(sim::Resource::Semaphore) == 0 && sim::liveCount(sim::Resource::Clock) == 0 &&
                           sim::liveCount(sim::Resource::Hwi) == 0 && sim::liveCount(sim::Resource::Heap) == 0 &&
                           sim::liveCount(sim::Resource::HeapAlloc) == 0 && !sim::host::attached() &&
                           sim::host::pendingEvents().empty() && sim::host::eventLog().empty() &&
                           sim::host::memUsed() == 0 && !sim::host::isRegistered(9) && gProbeBulk[4096] == 0 &&
                           sim::runUntilQuiet().quiet && sim::ticks() == 0;
        dirty += clean ? 0u : 1u;
#if JX_ASAN
        // The reading is taken after eleven rounds, so that memory allocated once and then kept
        // for reuse is already included. From there on the rounds must come out even to the byte.
        if (i == 10) {
            bytesAfterWarmUp = __sanitizer_get_current_allocated_bytes();
        }
#endif
    }
    EXPECT_EQ(0u, dirty);
    EXPECT_TRUE(sim::errors().empty());
#if JX_ASAN
    EXPECT_EQ(bytesAfterWarmUp, __sanitizer_get_current_allocated_bytes()) << "host memory grows with every reset";
#else
    (void)bytesAfterWarmUp;
#endif
}

} // namespace
