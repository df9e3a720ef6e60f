/*
 * Bounded queue: order and wrap-around, full and empty answers, blocking
 * put and get with time-outs in virtual time, minCount, and the refusals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/src/jorv_utilsQue.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "tarnos/tarnos.h"

namespace {

// Default capacity: ten puts fill slots 0 to 9 and the next accepted one lands in slot 0 again.
constexpr UInt32 kCap = 10u;

// Makes a distinct, non-NULL marker, e.g. tag(5) is 0x1005. The tests only compare these pointers
// and never dereference them, so no real object stands behind them.
Ptr tag(UInt32 i) { return reinterpret_cast<Ptr>(static_cast<UArg>(0x1000u + i)); }

class QueueTest : public ::testing::Test {
protected:
    // Creates the queue from within a simulated task and requires that the task ran to its end.
    // The two flags decide which side may wait later on.
    void create(UInt32 flags, UInt32 cap = kCap)
    {
        // Starts at 1, which neither success (0) nor refusal (-1) gives, so a call that never
        // returned can't pass for either.
        Int32 status = 1;
        ASSERT_TRUE(sim::runInTask([&] { status = JorvUtils_queCreate(&q, cap, storage, flags); }));
        ASSERT_EQ(0, status);
    }
    Int32 put(UInt32 i, Int32 timeout = 0) { return JorvUtils_quePut(&q, tag(i), timeout); }
    Int32 get(Ptr *out, UInt32 minCount = 1u, Int32 timeout = 0) { return JorvUtils_queGet(&q, out, minCount, timeout); }

    JorvUtils_QueHandle q;
    // Longer than the default capacity, so a test can put a guard value in storage[kCap] and see
    // whether the queue writes past its end.
    Ptr storage[kCap + 2];
};

TEST_F(QueueTest, FullQueueRefusesAndOrderSurvivesTheWrap)
{
    create(0u);
    storage[kCap] = tag(999);   /* a guard behind the storage */
    EXPECT_EQ(1u, JorvUtils_queIsEmpty(&q));
    for (UInt32 i = 0; i < kCap; i++) {
        ASSERT_EQ(0, put(i));
    }
    EXPECT_EQ(-1, put(100));
    EXPECT_EQ(kCap, q.count);
    // Before the first wrap, element i sits in slot i; the refused put(100) must not have replaced
    // any of them.
    for (UInt32 i = 0; i < kCap; i++) {
        EXPECT_EQ(tag(i), storage[i]);
    }
    Ptr out = NULL;
    ASSERT_EQ(0, get(&out));
    EXPECT_EQ(tag(0), out);
    EXPECT_EQ(0, put(10));          /* wraps to slot 0 */
    EXPECT_EQ(tag(10), storage[0]);
    EXPECT_EQ(-1, put(101));
    // Reads slots 1 to 9 and then slot 0, so tag(10) has to come out last although it lies first
    // in memory.
    for (UInt32 i = 1; i <= kCap; i++) {
        ASSERT_EQ(0, get(&out));
        EXPECT_EQ(tag(i), out);
    }
    EXPECT_EQ(1u, JorvUtils_queIsEmpty(&q));
    EXPECT_EQ(tag(999), storage[kCap]);
}

TEST_F(QueueTest, EmptyGetWithoutBlockingFlagReturnsAtOnce)
{
    create(0u);
    // Preset to a marker rather than NULL, to show that a failed get leaves the caller's pointer
    // untouched.
    Ptr out = tag(77);
    EXPECT_EQ(-1, get(&out, 1u, -1));
    EXPECT_EQ(tag(77), out);
    EXPECT_EQ(0u, sim::ticks());
}

TEST_F(QueueTest, BlockingGetWaitsForAPutFromAnotherContext)
{
    create(JORVUTILS_QUE_FLAG_BLOCK_GET);
    Ptr out = NULL;
    Int32 status = 1;
    bool done = false;
    // False here means the task is still waiting inside get. Its lambda holds references to out,
    // status and done, so these must stay in scope until the task has finished.
    EXPECT_FALSE(sim::runInTask([&] {
        status = get(&out, 1u, JORVUTILS_QUE_WAIT_FOREVER);
        done = true;
    }, 3));
    EXPECT_FALSE(done);
    sim::advance(40);
    EXPECT_FALSE(done);
    /* The outside world puts (as an interrupt handler would). */
    EXPECT_EQ(0, put(5));
    sim::runUntilQuiet();
    EXPECT_TRUE(done);
    EXPECT_EQ(0, status);
    EXPECT_EQ(tag(5), out);
    EXPECT_EQ(1u, JorvUtils_queIsEmpty(&q));
}

TEST_F(QueueTest, BlockingGetTimesOutInVirtualTime)
{
    create(JORVUTILS_QUE_FLAG_BLOCK_GET);
    Ptr out = tag(3);
    Int32 status = 1;
    UInt32 at = 0;
    ASSERT_TRUE(sim::runInTask([&] {
        status = get(&out, 1u, 25);
        // Read in the task right after get returns, so it records the wake-up tick itself: 25 for
        // a timeout of 25.
        at = Clock_getTicks();
    }));
    EXPECT_EQ(-1, status);
    EXPECT_EQ(25u, at);
    EXPECT_EQ(tag(3), out);
}

TEST_F(QueueTest, BlockingPutTimesOutWhenNobodyGets)
{
    create(JORVUTILS_QUE_FLAG_BLOCK_PUT);
    for (UInt32 i = 0; i < kCap; i++) {
        ASSERT_EQ(0, put(i));
    }
    Int32 status = 1;
    UInt32 at = 0;
    ASSERT_TRUE(sim::runInTask([&] {
        status = put(50, 40);
        at = Clock_getTicks();
    }));
    EXPECT_EQ(-1, status);
    EXPECT_EQ(40u, at);
    EXPECT_EQ(kCap, q.count);
    // After ten puts the next write position is slot 0 again, so a put that timed out but still
    // stored its element would show here.
    EXPECT_EQ(tag(0), storage[0]);
}

TEST_F(QueueTest, BlockingPutGoesInOnceAGetMakesRoom)
{
    create(JORVUTILS_QUE_FLAG_BLOCK_PUT | JORVUTILS_QUE_FLAG_BLOCK_GET);
    for (UInt32 i = 0; i < kCap; i++) {
        ASSERT_EQ(0, put(i));
    }
    Int32 status = 1;
    EXPECT_FALSE(sim::runInTask([&] { status = put(50, 1000); }, 2, 10));
    sim::advance(10);
    Ptr out = NULL;
    // Takes tag(0) and frees slot 0. The waiting put then stores tag(50) there, which brings the
    // count back to ten.
    ASSERT_EQ(0, get(&out));
    sim::runUntilQuiet();
    EXPECT_EQ(0, status);
    EXPECT_EQ(kCap, q.count);
    EXPECT_EQ(tag(50), storage[0]);
    // Ending before tick 1000 shows that the get woke the put, not its time-out.
    EXPECT_LT(sim::ticks(), 1000u);
}

TEST_F(QueueTest, MinCountWaitsForEnoughElements)
{
    create(0u);
    ASSERT_EQ(0, put(1));
    ASSERT_EQ(0, put(2));
    Ptr out = NULL;
    // minCount is a threshold, not an amount to take: with two held the get fails, with three it
    // removes just the oldest and leaves two.
    EXPECT_EQ(-1, get(&out, 3u));
    EXPECT_EQ(nullptr, out);
    ASSERT_EQ(0, put(3));
    EXPECT_EQ(0, get(&out, 3u));
    EXPECT_EQ(tag(1), out);
    EXPECT_EQ(2u, q.count);
}

TEST_F(QueueTest, BlockingMinCountGetWakesWhenTheThirdArrives)
{
    create(JORVUTILS_QUE_FLAG_BLOCK_GET);
    ASSERT_EQ(0, put(1));
    Ptr out = NULL;
    Int32 status = 1;
    EXPECT_FALSE(sim::runInTask([&] { status = get(&out, 3u, JORVUTILS_QUE_WAIT_FOREVER); }));
    ASSERT_EQ(0, put(2));
    sim::runUntilQuiet();
    EXPECT_EQ(1, status);   /* still two held: waits again */
    ASSERT_EQ(0, put(3));
    sim::runUntilQuiet();
    EXPECT_EQ(0, status);
    EXPECT_EQ(tag(1), out);
    EXPECT_EQ(2u, q.count);
}

// One row: held elements are put first, then a single get with minCount must give result. The what
// text also becomes the test's name suffix, so it must be unique and made of letters, digits or
// underscores.
struct MinCase {
    const char *what;
    UInt32 held;
    UInt32 minCount;
    Int32 result;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of MinCase;
// without it, failures print the record's raw bytes.
void PrintTo(const MinCase &c, std::ostream *os) { *os << c.what; }

class QueueMinCountTest : public QueueTest, public ::testing::WithParamInterface<MinCase> {};

// With capacity 4, a minCount of 9 acts as 4: four held elements satisfy it, three don't. A
// minCount of 0 acts as 1, so an empty queue still refuses.
TEST_P(QueueMinCountTest, MinCountIsClampedToOneAndTheCapacity)
{
    const MinCase &c = GetParam();
    create(0u, 4u);
    for (UInt32 i = 0; i < c.held; i++) {
        ASSERT_EQ(0, put(i));
    }
    Ptr out = NULL;
    EXPECT_EQ(c.result, get(&out, c.minCount));
    EXPECT_EQ(c.result == 0 ? c.held - 1u : c.held, q.count);
    if (c.result == 0) {
        EXPECT_EQ(tag(0), out);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QueueMinCountTest,
                         ::testing::Values(MinCase{"ZeroOnEmpty", 0u, 0u, -1}, MinCase{"ZeroWithOne", 1u, 0u, 0},
                                           MinCase{"AboveCapacityFull", 4u, 9u, 0},
                                           MinCase{"AboveCapacityNotFull", 3u, 9u, -1}),
                         [](const ::testing::TestParamInfo<MinCase> &i) { return std::string(i.param.what); });

TEST_F(QueueTest, InterruptHandlerNeverWaits)
{
    create(JORVUTILS_QUE_FLAG_BLOCK_PUT | JORVUTILS_QUE_FLAG_BLOCK_GET, 1u);
    // The handler lambda captures nothing, so it reaches the queue and its results through
    // statics. They are set again before the interrupt is created, as statics keep their values
    // between runs.
    static JorvUtils_QueHandle *gq;
    static Int32 results[2];
    gq = &q;
    results[0] = results[1] = 1;
    Hwi_Params p;
    Hwi_Params_init(&p);
    ASSERT_NE(nullptr, Hwi_create(40, [](UArg) {
        results[0] = JorvUtils_quePut(gq, tag(1), -1);   /* room: goes in */
        results[1] = JorvUtils_quePut(gq, tag(2), -1);   /* full: -1 at once */
    }, &p));
    sim::raiseInterrupt(40);
    sim::runUntilQuiet();
    EXPECT_EQ(0, results[0]);
    EXPECT_EQ(-1, results[1]);
    EXPECT_EQ(1u, q.count);
}

TEST_F(QueueTest, CapacityZeroIsRefused)
{
    // Starts at 0 because -1 is expected here; a preset of -1 would hide a create that never
    // reported.
    Int32 status = 0;
    ASSERT_TRUE(sim::runInTask([&] { status = JorvUtils_queCreate(&q, 0u, storage, JORVUTILS_QUE_FLAG_BLOCK_GET); }));
    EXPECT_EQ(-1, status);
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: "));
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Semaphore));
}

TEST_F(QueueTest, NullStorageIsAFirmwareFault)
{
    // Announces that a parked task is expected in this test. The failed check never returns to the
    // lambda, hence the false from runInTask, and the park text names the condition and the source
    // file.
    simtest::allowParks();
    EXPECT_FALSE(sim::runInTask([&] { (void)JorvUtils_queCreate(&q, 4u, NULL, 0u); }));
    ASSERT_EQ(1u, sim::parks().size());
    EXPECT_NE(std::string::npos, sim::parks()[0].text.find("queueMem != NULL"));
    EXPECT_NE(std::string::npos, sim::parks()[0].text.find("common/src/jorv_utilsQue"));
}

struct SemFailCase {
    const char *what;
    // Which semaphore creation fails, counted from 1. With both blocking flags set, the queue
    // creates two.
    UInt32 nth;
};

void PrintTo(const SemFailCase &c, std::ostream *os) { *os << c.what; }

class QueueSemFailTest : public QueueTest, public ::testing::WithParamInterface<SemFailCase> {};

// In the second case one semaphore already exists when the other fails, so create must give it
// back before returning -1; the live count of 0 checks that.
TEST_P(QueueSemFailTest, SemaphoreFailureReturnsMinusOneAndLeaksNothing)
{
    sim::failNth(sim::Resource::Semaphore, GetParam().nth);
    Int32 status = 0;
    ASSERT_TRUE(sim::runInTask([&] {
        status = JorvUtils_queCreate(&q, 4u, storage, JORVUTILS_QUE_FLAG_BLOCK_GET | JORVUTILS_QUE_FLAG_BLOCK_PUT);
    }));
    EXPECT_EQ(-1, status);
    EXPECT_TRUE(sim::debugLogContains("EALLOC: "));
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Semaphore));
}

INSTANTIATE_TEST_SUITE_P(Cases, QueueSemFailTest,
                         ::testing::Values(SemFailCase{"Read", 1u}, SemFailCase{"Write", 2u}),
                         [](const ::testing::TestParamInfo<SemFailCase> &i) { return std::string(i.param.what); });

TEST_F(QueueTest, DeleteReturnsTheSemaphores)
{
    create(JORVUTILS_QUE_FLAG_BLOCK_GET | JORVUTILS_QUE_FLAG_BLOCK_PUT);
    // One semaphore for each blocking flag; delete must bring the count back to 0.
    EXPECT_EQ(2u, sim::liveCount(sim::Resource::Semaphore));
    Int32 status = 1;
    ASSERT_TRUE(sim::runInTask([&] { status = JorvUtils_queDelete(&q); }));
    EXPECT_EQ(0, status);
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Semaphore));
}

} // namespace
