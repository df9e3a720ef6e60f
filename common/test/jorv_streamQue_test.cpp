/*
 * Stream queue: a buffer's states and the moves between them, the counts
 * by state (what the driver holds, what the hardware has), a buffer given
 * back once, full and empty queues over the caller's storage (wrap, head
 * puts, a record that waits again forgets its slot), the wait of a get, and
 * the moves that are broken invariants.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/src/jorv_streamQue.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

namespace {

// Drives made-up buffers through three queues that share one counting object, then checks the
// records, the counts and the raw storage. A test accepts a buffer into the waiting queue, takes
// its record out, moves it or puts it on, and at last gives it back, which takes it out of the
// counts. A get changes neither state nor count, so a record in a test's hands is still counted
// under its last state. Calls that may block or assert run in a simulated task, and the result of
// runInTask tells whether that task came to its end.
constexpr UInt32 kCap = 4u;

// These addresses are only compared and must not be dereferenced. tag(1) is 0x1001, and even
// tag(0) is 0x1000, so a real buffer can be told from the null of an empty record.
Ptr tag(UInt32 i) { return reinterpret_cast<Ptr>(static_cast<UArg>(0x1000u + i)); }

/* A driver object's three queues: waiting, the hardware's and finished
 * buffers, each over its own storage with a guard record behind it. */
class StreamQueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Jorv_streamInit(&s);
        // The guard sits at index kCap, one past the capacity given to create, so a queue that
        // wrapped one record too late would overwrite it. TearDown looks at it after every test.
        for (Jorv_StreamRec *mem : {waitMem, hwMem, doneMem}) {
            mem[kCap] = guard();
        }
        ASSERT_EQ(TRLX_SOK, Jorv_streamQueCreate(&waiting, &s, JORV_STREAM_QUEUED, waitMem, kCap, FALSE));
        ASSERT_EQ(TRLX_SOK, Jorv_streamQueCreate(&hw, &s, JORV_STREAM_ACTIVE, hwMem, kCap, FALSE));
        // Only the finished queue is waitable (last argument TRUE), and it is created inside a
        // task. The status starts as a failure, so a create that did not run cannot pass for a
        // good one.
        Int32 st = TRLX_EFAIL;
        ASSERT_TRUE(sim::runInTask([&] { st = Jorv_streamQueCreate(&done, &s, JORV_STREAM_DONE, doneMem, kCap, TRUE); }));
        ASSERT_EQ(TRLX_SOK, st);
    }
    void TearDown() override
    {
        for (Jorv_StreamRec *mem : {waitMem, hwMem, doneMem}) {
            EXPECT_EQ(tag(999), mem[kCap].buf) << "nothing written behind the storage";
        }
        EXPECT_TRUE(sim::runInTask([&] {
            Jorv_streamQueDelete(&waiting);
            Jorv_streamQueDelete(&hw);
            Jorv_streamQueDelete(&done);
        }));
    }
    static Jorv_StreamRec guard()
    {
        Jorv_StreamRec g = {tag(999), tag(999), tag(999), JORV_STREAM_OWN};
        return g;
    }
    /* Counts: queued, active, done, and all the host's. */
    std::vector<UInt32> counts() const
    {
        // The last entry should equal the sum of the other three, as in {4, 1, 0, 5}. Comparing
        // all four together also shows a move that raised one count without lowering the other.
        return {Jorv_streamCount(&s, JORV_STREAM_QUEUED), Jorv_streamCount(&s, JORV_STREAM_ACTIVE),
                Jorv_streamCount(&s, JORV_STREAM_DONE), Jorv_streamHeld(&s)};
    }
    // Takes the head record without waiting. On an empty queue the expectation fails, but the test
    // goes on with an empty record.
    Jorv_StreamRec take(Jorv_StreamQue *q)
    {
        Jorv_StreamRec r = Jorv_streamNone();
        EXPECT_EQ(TRUE, Jorv_streamQueGet(q, &r, JORV_STREAM_NO_WAIT));
        return r;
    }

    // All three queues count in this one object, which is why a buffer stays held while it passes
    // from one queue to the next.
    Jorv_Stream s;
    Jorv_StreamQue waiting, hw, done;
    Jorv_StreamRec waitMem[kCap + 1], hwMem[kCap + 1], doneMem[kCap + 1];
};

// The counts follow one buffer: {1, 0, 0, 1} once accepted, {0, 1, 0, 1} once active, {0, 0, 1, 1}
// once done, and all zero after the give-back. The held count stays at 1 through every move
// between.
TEST_F(StreamQueTest, ABufferGoesFromQueuedToTheHardwareToDoneAndBackToTheHostOnce)
{
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(1)));
    EXPECT_EQ((std::vector<UInt32>{1, 0, 0, 1}), counts());
    Jorv_StreamRec r = take(&waiting);
    EXPECT_EQ(tag(1), r.buf);
    EXPECT_EQ(JORV_STREAM_QUEUED, r.state) << "a get leaves the state";
    /* Programmed in a place of the driver's, then taken by the hardware. */
    Jorv_streamMove(&s, &r, JORV_STREAM_ACTIVE);
    r.slot = tag(50);
    r.rt = tag(60);
    EXPECT_EQ((std::vector<UInt32>{0, 1, 0, 1}), counts());
    // The record is already active when it enters the active queue. A successful put takes the
    // contents over and empties the caller's copy, so the same buffer cannot be put twice by
    // mistake.
    ASSERT_EQ(TRUE, Jorv_streamQuePut(&hw, &r));
    EXPECT_EQ(JORV_STREAM_FREE, r.state) << "the place it left is empty";
    EXPECT_EQ(nullptr, r.buf);
    r = take(&hw);
    EXPECT_EQ(tag(50), r.slot) << "the hardware's queue keeps its slot and run-time record";
    EXPECT_EQ(tag(60), r.rt);
    // No move is needed first: the put itself changes the record to its queue's state, here from
    // active to done.
    ASSERT_EQ(TRUE, Jorv_streamQuePut(&done, &r));
    EXPECT_EQ((std::vector<UInt32>{0, 0, 1, 1}), counts());
    r = take(&done);
    EXPECT_EQ(JORV_STREAM_DONE, r.state);
    // The give-back returns the buffer address, drops the held count and leaves the record free.
    EXPECT_EQ(tag(1), Jorv_streamGiveBack(&s, &r));
    EXPECT_EQ((std::vector<UInt32>{0, 0, 0, 0}), counts());
    EXPECT_EQ(JORV_STREAM_FREE, r.state);
    EXPECT_EQ(FALSE, Jorv_streamIsHost(&r)) << "nothing left to give back";
}

TEST_F(StreamQueTest, ARecordThatWaitsAgainForgetsItsSlotAndRunTimeRecord)
{
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(1)));
    Jorv_StreamRec r = take(&waiting);
    Jorv_streamMove(&s, &r, JORV_STREAM_ACTIVE);
    // Both fields are filled here so that the nulls found after the second take prove that the put
    // into the waiting queue cleared them.
    r.slot = tag(50);
    r.rt = tag(60);
    /* A stop hands the hardware's buffer back to the waiting ones. */
    ASSERT_EQ(TRUE, Jorv_streamQuePut(&waiting, &r));
    EXPECT_EQ((std::vector<UInt32>{1, 0, 0, 1}), counts());
    r = take(&waiting);
    EXPECT_EQ(tag(1), r.buf);
    EXPECT_EQ(nullptr, r.slot);
    EXPECT_EQ(nullptr, r.rt);
    (void)Jorv_streamGiveBack(&s, &r);
}

TEST_F(StreamQueTest, TheDriversOwnBuffersTravelThroughTheHardwareUncounted)
{
    // A record made as the driver's own is in none of the counted states, so it can pass through
    // the hardware's queue while all four counts stay at zero.
    Jorv_StreamRec own = Jorv_streamOwn(tag(7));
    own.slot = tag(70);
    EXPECT_EQ(FALSE, Jorv_streamIsHost(&own));
    ASSERT_EQ(TRUE, Jorv_streamQuePut(&hw, &own));
    /* The same own buffer may be in flight twice, with two slots. */
    Jorv_StreamRec again = Jorv_streamOwn(tag(7));
    again.slot = tag(71);
    ASSERT_EQ(TRUE, Jorv_streamQuePut(&hw, &again));
    EXPECT_EQ((std::vector<UInt32>{0, 0, 0, 0}), counts());
    EXPECT_EQ(2u, Jorv_streamQueCount(&hw));
    // Both records carry tag(7), so only the slots tell them apart: 70 must come out before 71.
    const Jorv_StreamRec first = take(&hw);
    const Jorv_StreamRec second = take(&hw);
    EXPECT_EQ(JORV_STREAM_OWN, first.state);
    EXPECT_EQ(tag(70), first.slot);
    EXPECT_EQ(tag(71), second.slot);
}

/* A caller's own bound (capture keeps room for hand-backs) is checked in
 * the put's masked step: past it nothing is held, below it the put goes on. */
TEST_F(StreamQueTest, AnAcceptBoundedBelowTheRoomRefusesAtItsBound)
{
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(1), 2u));
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(2), 2u));
    // Two buffers wait and the bound is 2, so the third is refused although two of the four
    // records are still free. The bound belongs to the call, so the next accept without one
    // succeeds.
    EXPECT_EQ(FALSE, Jorv_streamAccept(&waiting, tag(3), 2u)) << "at the caller's bound";
    EXPECT_EQ(2u, Jorv_streamHeld(&s)) << "a refused buffer is not held";
    EXPECT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(3))) << "the queue's own room is larger";
    EXPECT_EQ(3u, Jorv_streamQueCount(&waiting));
}

TEST_F(StreamQueTest, AFullQueueRefusesAndLeavesTheRecordWhereItWasOrderSurvivesTheWrap)
{
    for (UInt32 i = 0; i < kCap; i++) {
        ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(i)));
    }
    EXPECT_EQ(FALSE, Jorv_streamAccept(&waiting, tag(100))) << "bounded";
    EXPECT_EQ(kCap, Jorv_streamHeld(&s)) << "a refused buffer is not held";
    // Taking tag(0) frees the first record of the storage, and moving it to active keeps it
    // counted as held while it is outside any queue.
    Jorv_StreamRec r = take(&waiting);
    Jorv_streamMove(&s, &r, JORV_STREAM_ACTIVE);
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(kCap))); /* wraps to the first record */
    EXPECT_EQ(tag(kCap), waitMem[0].buf);
    // The queue is full again with tags 1 to 4. The put has to find room before it touches the
    // record, or the refused buffer would lose its state and its count.
    EXPECT_EQ(FALSE, Jorv_streamQuePut(&waiting, &r));
    EXPECT_EQ(tag(0), r.buf) << "still the caller's";
    EXPECT_EQ(JORV_STREAM_ACTIVE, r.state);
    // Four queued and one active make five held, one more than a single queue can store.
    EXPECT_EQ((std::vector<UInt32>{kCap, 1, 0, kCap + 1}), counts());
    // Tags 1, 2 and 3 come from indexes 1 to 3 and tag(4) from index 0, so arrival order holds
    // across the wrap.
    for (UInt32 i = 1; i <= kCap; i++) {
        Jorv_StreamRec w = take(&waiting);
        EXPECT_EQ(tag(i), w.buf);
        (void)Jorv_streamGiveBack(&s, &w);
    }
    Jorv_StreamRec none = Jorv_streamNone();
    EXPECT_EQ(FALSE, Jorv_streamQueGet(&waiting, &none, JORV_STREAM_NO_WAIT));
    EXPECT_EQ(nullptr, none.buf) << "an empty queue gives nothing";
    (void)Jorv_streamGiveBack(&s, &r);
    EXPECT_EQ(0u, Jorv_streamHeld(&s));
}

TEST_F(StreamQueTest, APutAtTheHeadIsTakenFirstAcrossTheWrap)
{
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(1)));
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(2)));
    // The take moves the head from index 0 to 1. The put at the head below steps it back to 0, so
    // tag(1) is again in front of tag(2).
    Jorv_StreamRec r = take(&waiting);
    Jorv_streamMove(&s, &r, JORV_STREAM_ACTIVE);
    /* A start that failed puts its first buffer back where it was. */
    ASSERT_EQ(TRUE, Jorv_streamQuePutHead(&waiting, &r));
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(3)));
    r = take(&waiting);
    Jorv_streamMove(&s, &r, JORV_STREAM_DONE);
    // The head of the unused queue is at index 0, and one step back from there must wrap to index
    // 3, not go below the storage.
    ASSERT_EQ(TRUE, Jorv_streamQuePutHead(&done, &r)); /* at the head of an empty queue: the last record */
    EXPECT_EQ(tag(1), doneMem[kCap - 1].buf);
    std::vector<Ptr> order;
    // The waiting queue is drained first and gives 2 and 3, then the finished one gives 1. Each
    // loop ends when a get without waiting returns FALSE.
    for (Jorv_StreamQue *q : {&waiting, &done}) {
        Jorv_StreamRec w = Jorv_streamNone();
        while (TRUE == Jorv_streamQueGet(q, &w, JORV_STREAM_NO_WAIT)) {
            order.push_back(Jorv_streamGiveBack(&s, &w));
        }
    }
    EXPECT_EQ((std::vector<Ptr>{tag(2), tag(3), tag(1)}), order);
}

TEST_F(StreamQueTest, ForgetCountsWhatTheObjectHeldAndStartsAgainEmpty)
{
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(1)));
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(2)));
    Jorv_StreamRec r = take(&waiting);
    // A waiting buffer may go straight to done without having been active. One buffer is then
    // queued and one done, so forget must answer 2.
    ASSERT_EQ(TRUE, Jorv_streamQuePut(&done, &r));
    EXPECT_EQ(2u, Jorv_streamForget(&s));
    EXPECT_EQ((std::vector<UInt32>{0, 0, 0, 0}), counts());
    EXPECT_EQ(0u, Jorv_streamForget(&s));
}

TEST_F(StreamQueTest, AWaitableGetWaitsForAPutOrTimesOutInVirtualTime)
{
    Jorv_StreamRec r = Jorv_streamNone();
    // Starts as TRUE, so the FALSE checked below can only come from the get that timed out.
    Bool got = TRUE;
    UInt32 at = 0;
    ASSERT_TRUE(sim::runInTask([&] {
        got = Jorv_streamQueGet(&done, &r, 25);
        at = Clock_getTicks();
    }));
    EXPECT_EQ(FALSE, got);
    EXPECT_EQ(25u, at);
    // This queue was created without a wait, so even a wait forever returns at once. That lets the
    // call run outside a task, and the clock stays at 25.
    EXPECT_EQ(FALSE, Jorv_streamQueGet(&waiting, &r, JORV_STREAM_WAIT_FOREVER)) << "not waitable: at once";
    EXPECT_EQ(25u, sim::ticks());

    bool returned = false;
    // The task is still blocked when runInTask returns, hence the false. It goes on writing r, got
    // and returned by reference, so they must live until it has finished below.
    EXPECT_FALSE(sim::runInTask([&] {
        got = Jorv_streamQueGet(&done, &r, JORV_STREAM_WAIT_FOREVER);
        returned = true;
    }, 3));
    sim::advance(40);
    EXPECT_FALSE(returned);
    /* The list task finishes a buffer. */
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(4)));
    Jorv_StreamRec w = take(&waiting);
    ASSERT_EQ(TRUE, Jorv_streamQuePut(&done, &w));
    // The put only makes the waiting task ready. It has to run before its results can be read.
    sim::runUntilQuiet();
    EXPECT_TRUE(returned);
    EXPECT_EQ(TRUE, got);
    EXPECT_EQ(tag(4), r.buf);
    (void)Jorv_streamGiveBack(&s, &r);
}

/* A host that takes its finished buffers without waiting leaves no wake-ups
 * behind: its next waiting get waits at once, after one look at most. */
TEST_F(StreamQueTest, GetsWithoutAWaitLeaveNoWakeUpsForALaterWait)
{
    // Each round puts one buffer into the waitable queue and takes it without waiting. If every
    // put left its signal behind, the semaphore would stand at 1000 after the loop.
    for (UInt32 i = 0; i < 1000u; i++) {
        ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(i)));
        Jorv_StreamRec w = take(&waiting);
        ASSERT_EQ(TRUE, Jorv_streamQuePut(&done, &w));
        Jorv_StreamRec r = take(&done);
        ASSERT_EQ(tag(i), r.buf);
        (void)Jorv_streamGiveBack(&s, &r);
    }
    EXPECT_LE(Semaphore_getCount(done.semArrived), 1) << "one wake-up at most, not one per buffer";
    Jorv_StreamRec r = Jorv_streamNone();
    Bool got = TRUE;
    // A signal left over may wake this get once. It must then find the queue empty and wait on for
    // the rest of its 10 ticks, so the clock reads 10 and the semaphore 0.
    ASSERT_TRUE(sim::runInTask([&] { got = Jorv_streamQueGet(&done, &r, 10); }));
    EXPECT_EQ(FALSE, got);
    EXPECT_EQ(10u, sim::ticks());
    EXPECT_EQ(0, Semaphore_getCount(done.semArrived));
}

TEST_F(StreamQueTest, TheRefusalsOfCreate)
{
    Jorv_StreamQue q;
    Jorv_StreamRec mem[2];
    // Refused are missing storage, a capacity of zero, a missing counting object, and the free and
    // own states, which no queue can stand for.
    EXPECT_EQ(TRLX_EFAIL, Jorv_streamQueCreate(&q, &s, JORV_STREAM_QUEUED, NULL, 2, FALSE));
    EXPECT_EQ(TRLX_EFAIL, Jorv_streamQueCreate(&q, &s, JORV_STREAM_QUEUED, mem, 0, FALSE));
    EXPECT_EQ(TRLX_EFAIL, Jorv_streamQueCreate(&q, NULL, JORV_STREAM_QUEUED, mem, 2, FALSE));
    EXPECT_EQ(TRLX_EFAIL, Jorv_streamQueCreate(&q, &s, JORV_STREAM_FREE, mem, 2, FALSE));
    EXPECT_EQ(TRLX_EFAIL, Jorv_streamQueCreate(&q, &s, JORV_STREAM_OWN, mem, 2, FALSE));
}

/* The moves no driver may make: each parks the caller at its assertion
 * and changes no count. */
struct MisuseCase {
    // Chooses the branch in the test body and names the generated test, so it must match one of
    // the strings compared there.
    const char *name;
    const char *expr;
};

// GoogleTest finds this function by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const MisuseCase &c, std::ostream *os) { *os << c.name; }

class StreamQueMisuse : public StreamQueTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(StreamQueMisuse, ParksAtTheAssertion)
{
    // A name without a branch would do nothing, the task would finish, and the expectation that it
    // does not would fail.
    const std::string name = GetParam().name;
    ASSERT_EQ(TRUE, Jorv_streamAccept(&waiting, tag(1)));
    Jorv_StreamRec r = take(&waiting);
    ASSERT_EQ(TRUE, Jorv_streamQuePut(&done, &r));
    r = take(&done);
    const std::vector<UInt32> before = counts();
    simtest::allowParks();
    EXPECT_FALSE(sim::runInTask([&] {
        if (name == "GivenBackTwice") {
            // The first give-back is valid and leaves the record free. The second finds no held
            // state and parks.
            Jorv_StreamRec copy = r;
            (void)Jorv_streamGiveBack(&s, &r);
            (void)Jorv_streamGiveBack(&s, &r);
            r = copy;
        } else if (name == "DoneProgrammedAgain") {
            (void)Jorv_streamQuePut(&hw, &r);
        } else if (name == "DoneQueuedAgain") {
            // Only a done buffer is refused here; an active one may wait again, as after a stop.
            Jorv_streamMove(&s, &r, JORV_STREAM_QUEUED);
        } else if (name == "OwnToTheHost") {
            Jorv_StreamRec own = Jorv_streamOwn(tag(9));
            (void)Jorv_streamQuePut(&done, &own);
        } else if (name == "OwnGivenBack") {
            Jorv_StreamRec own = Jorv_streamOwn(tag(9));
            (void)Jorv_streamGiveBack(&s, &own);
        } else if (name == "NothingProgrammed") {
            Jorv_StreamRec none = Jorv_streamNone();
            (void)Jorv_streamQuePut(&hw, &none);
        }
    }));
    ASSERT_EQ(1u, sim::parks().size());
    EXPECT_NE(std::string::npos, sim::parks()[0].text.find(GetParam().expr)) << sim::parks()[0].text;
    // The double give-back is left out because its valid first call already lowers the done and
    // held counts from 1 to 0.
    if (name != "GivenBackTwice") {
        EXPECT_EQ(before, counts());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, StreamQueMisuse,
    ::testing::Values(MisuseCase{"GivenBackTwice", "isHeldState(rec->state)"},
                      MisuseCase{"DoneProgrammedAgain", "mayMove(rec->state, to)"},
                      MisuseCase{"DoneQueuedAgain", "mayMove(rec->state, to)"},
                      MisuseCase{"OwnToTheHost", "mayMove(rec->state, to)"},
                      MisuseCase{"OwnGivenBack", "isHeldState(rec->state)"},
                      MisuseCase{"NothingProgrammed", "mayMove(rec->state, to)"}),
    [](const ::testing::TestParamInfo<MisuseCase> &i) { return std::string(i.param.name); });

} // namespace
