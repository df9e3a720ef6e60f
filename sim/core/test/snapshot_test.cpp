/*
 * Snapshots of the simulation: firmware data, kernel objects and their
 * tasks' stacks, time and model state come back as they were when the
 * snapshot was taken, however often it is restored and whatever ran since.
 */
#include <gtest/gtest.h>

#include "common/src/jorv_hostMem.h"
#include "sim/core/bus.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/core/snapshot.h"
#include "sim/core/test/host_dma_model.h"
#include "sim/host/host_proc.h"
#include "tarnos/tarnos_regaccess.h"
#include "tarnos/tarnos.h"
#include "tarnos/test/tarnos_resetProbeFw.h"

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

/* ------------------------------------------- host memory, with the guard on */
using simtest::HostDmaModel;
constexpr UInt32 kDmaBase = simtest::kHostDmaBase;

UInt32 *gHostWords; /* two words on each of two pages */

struct HostWriter {
    const char *name;
    void (*write)(UInt32 at, UInt32 value);
};

const HostWriter kHostWriters[] = {
    {"the world", [](UInt32 at, UInt32 value) { gHostWords[at] = value; }},
    {"the door, from a task",
     [](UInt32 at, UInt32 value) {
         ASSERT_TRUE(sim::runInTask([at, value] { (void)Jorv_hostWrite(&gHostWords[at], &value, sizeof value); }));
     }},
    {"a model the firmware programmed",
     [](UInt32 at, UInt32 value) {
         ASSERT_TRUE(sim::runInTask([at, value] {
             Jorv_regWrite32(kDmaBase, Jorv_ptrToAddr(&gHostWords[at]));
             Jorv_regWrite32(kDmaBase + 4u, value);
         }));
     }},
};

class SnapshotHostMemTest : public SnapshotTest {
protected:
    void SetUp() override
    {
        SnapshotTest::SetUp();
        /* Never destroyed: the bus may be gone when the program ends. */
        static HostDmaModel *dma = new HostDmaModel();
        sim::busAttach(dma);
        Jorv_hostMemSetPlatformWindow(sim::host::addrOf(sim::host::memBase()), sim::host::HOST_MEM_SIZE);
        gHostWords = static_cast<UInt32 *>(sim::host::alloc(8192u, 4096u));
        gHostWords[0] = 0x11u;
        gHostWords[1023] = 0x12u;
        gHostWords[1024] = 0x13u;
        sim::setHostMemGuard(true);
    }
};

/* Host bytes written after the snapshot come back, also the second time
 * (the pages then are the ones touched since the first restore). */
TEST_F(SnapshotHostMemTest, HostMemoryWrittenByAnyoneComesBack)
{
    const UInt32 id = sim::takeSnapshot();
    ASSERT_NE(id, 0u);
    for (const HostWriter &w : kHostWriters) {
        SCOPED_TRACE(w.name);
        for (UInt32 round = 0; round < 2u; round++) {
            w.write(0u, 0x21u + round);
            w.write(1024u, 0x22u);
            w.write(2047u, 0x23u);
            ASSERT_TRUE(sim::restoreSnapshot(id));
            EXPECT_EQ(gHostWords[0], 0x11u);
            EXPECT_EQ(gHostWords[1023], 0x12u);
            EXPECT_EQ(gHostWords[1024], 0x13u);
            EXPECT_EQ(gHostWords[2047], 0u);
            /* The checks touched the pages: forgotten, so that the next
             * writer's touches alone tell the restore where to look. */
            ASSERT_TRUE(sim::restoreSnapshot(id));
        }
    }
    /* A restore of the snapshot while nothing was touched changes nothing. */
    ASSERT_TRUE(sim::restoreSnapshot(id));
    EXPECT_EQ(gHostWords[1024], 0x13u);
}

/* Snapshots of two boots differ in host memory: each restore puts back its
 * own, though neither was touched in between. */
TEST_F(SnapshotHostMemTest, TwoSnapshotsHostMemoryAlternates)
{
    const UInt32 first = sim::takeSnapshot();
    ASSERT_NE(first, 0u);
    gHostWords[1024] = 0x31u;
    const UInt32 second = sim::takeSnapshot();
    ASSERT_NE(second, 0u);
    for (UInt32 round = 0; round < 2u; round++) {
        ASSERT_TRUE(sim::restoreSnapshot(first));
        EXPECT_EQ(gHostWords[1024], 0x13u);
        ASSERT_TRUE(sim::restoreSnapshot(second));
        EXPECT_EQ(gHostWords[1024], 0x31u);
    }
}

__attribute__((noinline)) void touchHostAfterRestore()
{
    static_cast<volatile UInt32 *>(static_cast<void *>(gHostWords))[1] = 5u;
}

using SnapshotHostMemDeathTest = SnapshotHostMemTest;

/* The guard still stops firmware that touches host memory after a restore
 * (the firmware sections' write faults and the guard's share the handler). */
TEST_F(SnapshotHostMemDeathTest, FirmwareTouchingHostMemoryAfterARestoreIsStopped)
{
    const UInt32 id = sim::takeSnapshot();
    ASSERT_NE(id, 0u);
    gProbeInit = 3u; /* a firmware page written: open */
    ASSERT_TRUE(sim::restoreSnapshot(id));
    EXPECT_DEATH(sim::runInTask([] {
        gProbeInit = 4u; /* a protected firmware page: its fault is the snapshot's */
        touchHostAfterRestore();
    }),
                 "direct access to host memory: write of 0x[0-9a-f]+ \\(host memory \\+0x[0-9a-f]+\\) by firmware "
                 "code in task \"runInTask\"");
}

} // namespace
