/*
 * Snapshots of the simulation: firmware data, kernel objects and their
 * tasks' stacks, time and model state come back as they were when the
 * snapshot was taken, however often it is restored and whatever ran since.
 */
#include <gtest/gtest.h>

#include "sim/core/bus.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/core/snapshot.h"
#include "tarnos/jorv_regaccess.h"
#include "tarnos/tarnos.h"
#include "tarnos/test/reset_probe_fw.h"

namespace {

class SnapshotTest : public SimTest {
protected:
    void TearDown() override { sim::dropSnapshots(); }
};

TEST_F(SnapshotTest, FirmwareDataWrittenAfterItComesBack)
{
    gProbeInit = 11u;
    gProbeTable[7] = 12u;
    const UInt32 id = sim::takeSnapshot();
    ASSERT_NE(id, 0u);
    /* Twice: the second time the pages written the first time are open. */
    for (UInt32 round = 0; round < 2u; round++) {
        gProbeInit = 21u + round;
        gProbeZero = 22u;
        gProbeTable[7] = 23u;
        gProbeBulk[0] = 24u;
        gProbeBulk[4703520u / 4u - 1u] = 25u;
        ASSERT_TRUE(sim::restoreSnapshot(id));
        EXPECT_EQ(gProbeInit, 11u);
        EXPECT_EQ(gProbeZero, 0u);
        EXPECT_EQ(gProbeTable[7], 12u);
        EXPECT_EQ(gProbeBulk[0], 0u);
        EXPECT_EQ(gProbeBulk[4703520u / 4u - 1u], 0u);
    }
}

Semaphore_Handle gSem;

/* Counts its wake-ups on its own stack and publishes the count. */
void counter(UArg, UArg)
{
    UInt32 wakeUps = 0u;
    for (;;) {
        (void)Semaphore_pend(gSem, TARNOS_WAIT_FOREVER);
        wakeUps++;
        gProbeZero = wakeUps;
    }
}

void post(UInt32 n)
{
    for (UInt32 i = 0; i < n; i++) {
        Semaphore_post(gSem);
        (void)sim::runUntilQuiet();
    }
}

TEST_F(SnapshotTest, ATaskGoesOnFromWhereItWaitedAtTheSnapshot)
{
    gSem = Semaphore_create(0, nullptr);
    ASSERT_NE(gSem, nullptr);
    ASSERT_NE(Task_create(counter, nullptr), nullptr);
    post(2u);
    ASSERT_EQ(gProbeZero, 2u);
    const UInt32 id = sim::takeSnapshot();
    ASSERT_NE(id, 0u);
    post(5u);
    EXPECT_EQ(gProbeZero, 7u);
    ASSERT_TRUE(sim::restoreSnapshot(id));
    EXPECT_EQ(gProbeZero, 2u);
    /* The count on the task's stack is the snapshot's too. */
    post(1u);
    EXPECT_EQ(gProbeZero, 3u);
    ASSERT_TRUE(sim::restoreSnapshot(id));
    post(3u);
    EXPECT_EQ(gProbeZero, 5u);
}

TEST_F(SnapshotTest, ObjectsDeletedSinceComeBackAndObjectsMadeSinceGo)
{
    Semaphore_Handle kept = Semaphore_create(1, nullptr);
    ASSERT_NE(kept, nullptr);
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    const UInt32 tasks = sim::liveCount(sim::Resource::Task);
    const UInt32 id = sim::takeSnapshot();
    ASSERT_NE(id, 0u);
    for (UInt32 round = 0; round < 2u; round++) {
        Semaphore_Handle gone = kept;
        Semaphore_delete(&gone);
        ASSERT_NE(Semaphore_create(0, nullptr), nullptr);
        gSem = Semaphore_create(0, nullptr);
        ASSERT_NE(Task_create(counter, nullptr), nullptr);
        EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems + 1u);
        EXPECT_EQ(sim::liveCount(sim::Resource::Task), tasks + 1u);
        ASSERT_TRUE(sim::restoreSnapshot(id));
        EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems);
        EXPECT_EQ(sim::liveCount(sim::Resource::Task), tasks);
        /* The deleted one is a semaphore again, with its count. */
        EXPECT_EQ(Semaphore_getCount(kept), 1);
        EXPECT_TRUE(Semaphore_pend(kept, TARNOS_NO_WAIT));
        EXPECT_EQ(Semaphore_getCount(kept), 0);
        ASSERT_TRUE(sim::restoreSnapshot(id));
    }
}

UInt32 gFired[8];
UInt32 gFires;
void tick(UArg) { gFired[gFires++ % 8u] = Clock_getTicks(); }

TEST_F(SnapshotTest, TimeAndAClockRunAsFromTheSnapshot)
{
    Clock_Params p;
    Clock_Params_init(&p);
    p.period = 5u;
    p.startFlag = TRUE;
    ASSERT_NE(Clock_create(tick, 3u, &p), nullptr); /* ticks 3, 8, 13, ... */
    sim::advance(4u);
    const UInt32 id = sim::takeSnapshot();
    ASSERT_NE(id, 0u);
    for (UInt32 round = 0; round < 2u; round++) {
        gFires = 0u;
        sim::advance(100u);
        ASSERT_TRUE(sim::restoreSnapshot(id));
        EXPECT_EQ(sim::ticks(), 4u);
        gFires = 0u;
        sim::advance(10u);
        ASSERT_EQ(gFires, 2u);
        EXPECT_EQ(gFired[0], 8u);
        EXPECT_EQ(gFired[1], 13u);
        ASSERT_TRUE(sim::restoreSnapshot(id));
    }
}

/* Two snapshots of two boots (a reset between them) are put back in turn. */
TEST_F(SnapshotTest, SnapshotsOfTwoBootsAlternate)
{
    gProbeInit = 1u;
    Semaphore_Handle a = Semaphore_create(1, nullptr);
    const UInt32 first = sim::takeSnapshot();
    ASSERT_NE(first, 0u);
    sim::powerOnReset();
    gProbeInit = 2u;
    Semaphore_Handle b = Semaphore_create(2, nullptr);
    const UInt32 second = sim::takeSnapshot();
    ASSERT_NE(second, 0u);
    for (UInt32 round = 0; round < 3u; round++) {
        ASSERT_TRUE(sim::restoreSnapshot(first));
        EXPECT_EQ(gProbeInit, 1u);
        EXPECT_EQ(Semaphore_getCount(a), 1);
        EXPECT_EQ(Semaphore_getCount(b), 0); /* not a semaphore of this one */
        gProbeInit = 9u;
        ASSERT_TRUE(sim::restoreSnapshot(second));
        EXPECT_EQ(gProbeInit, 2u);
        EXPECT_EQ(Semaphore_getCount(b), 2);
        EXPECT_EQ(Semaphore_getCount(a), 0);
    }
    EXPECT_FALSE(sim::restoreSnapshot(first + second + 1u));
}

/* A model's registered state and the bus's write log come back; a
 * registration while snapshots exist drops them (they lack its state). */
struct Counter {
    UInt32 n = 0u;
};

TEST_F(SnapshotTest, ModelStateAndTheWriteLogComeBack)
{
    static Counter c;
    static const bool registered = (sim::snapshotByCopy(&c), true);
    (void)registered;
    c.n = 5u;
    Jorv_regWrite32(0x40000000u, 1u);
    const size_t writes = sim::busWriteLog().size();
    const UInt32 id = sim::takeSnapshot();
    ASSERT_NE(id, 0u);
    c.n = 6u;
    Jorv_regWrite32(0x40000004u, 2u);
    ASSERT_TRUE(sim::restoreSnapshot(id));
    EXPECT_EQ(c.n, 5u);
    EXPECT_EQ(sim::busWriteLog().size(), writes);
    sim::busClearLog();
    ASSERT_TRUE(sim::restoreSnapshot(id));
    ASSERT_EQ(sim::busWriteLog().size(), writes);
    EXPECT_EQ(sim::busWriteLog().back().addr, 0x40000000u);

    static Counter late;
    sim::snapshotByCopy(&late);
    EXPECT_FALSE(sim::restoreSnapshot(id));
}

/* Not from inside the firmware: a task that asks gets no snapshot. */
TEST_F(SnapshotTest, NoneIsTakenWhileATaskRuns)
{
    UInt32 id = 1u;
    ASSERT_TRUE(sim::runInTask([&id] { id = sim::takeSnapshot(); }));
    EXPECT_EQ(id, 0u);
}

} // namespace
