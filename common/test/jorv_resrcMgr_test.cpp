/*
 * Resource manager: named resources, list search order by type, all-or-
 * nothing allocation of free channels and send interrupts, field-id slots,
 * and the de-initialisation check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/src/jorv_resrcMgr.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "trlx.h"

namespace {

using U = std::vector<UInt32>;

// Every test starts from a manager that Jrm_init has just set up, and calls it through the helpers
// below, which run the call in a task and hand back its status. The tests also read and set
// JrmInfo directly, to check the counters and flags behind the results.
class ResrcMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts non-zero, so the check for 0 passes only if the task stored the result of
        // Jrm_init.
        Int32 status = 1;
        ASSERT_TRUE(sim::runInTask([&] { status = Jrm_init(NULL); }));
        ASSERT_EQ(0, status);
    }
    /* Runs one call in a task (every call takes the manager's lock). */
    template <typename F>
    Int32 call(F f)
    {
        // 99 is a status no test expects, so a call that never finishes cannot pass for a result.
        // The check below is EXPECT because a fatal gtest assertion cannot be used in a function
        // that returns a value.
        Int32 status = 99;
        EXPECT_TRUE(sim::runInTask([&] { status = f(); }));
        return status;
    }
    Int32 allocChannels(U *out, UInt32 n)
    {
        // One element more than requested, all filled with a marker: the last one shows a write
        // past n, and a refused request must leave the marker in the first. It also keeps the
        // pointer valid when n is 0.
        out->assign(n + 1u, 0xDEADu);
        return call([&] { return Jrm_allocFreeChannel(out->data(), n); });
    }
    Int32 allocSi(U *out, UInt32 n)
    {
        out->assign(n + 1u, 0xDEADu);
        return call([&] { return Jrm_allocSendIntr(out->data(), n); });
    }
    Int32 list(Jrm_ListType type, UInt8 *num)
    {
        return call([&] { return Jrm_allocList(num, type); });
    }
};

TEST_F(ResrcMgrTest, InitFreesEverything)
{
    // Channels are numbered 193 to 255, which makes 63; send interrupts are 0 to 15.
    EXPECT_EQ(16u, JrmInfo.cntFreeSi);
    EXPECT_EQ(63u, JrmInfo.cntFreeChannels);
    EXPECT_NE(nullptr, JrmInfo.semHandle);
}

TEST_F(ResrcMgrTest, NamedResourceIsTakenOnce)
{
    // Bad numbers give TRLX_EALLOC when allocating but TRLX_EFAIL when releasing.
    EXPECT_EQ(TRLX_EALLOC, call([] { return Jrm_allocResource(JRM_RESOURCE_INVALID); }));
    EXPECT_EQ(TRLX_EALLOC, call([] { return Jrm_allocResource(JRM_RESOURCE_MAX); }));
    EXPECT_EQ(TRLX_EALLOC, call([] { return Jrm_allocResource(static_cast<Jrm_Resource>(60)); }));
    EXPECT_EQ(TRLX_EFAIL, call([] { return Jrm_releaseResource(JRM_RESOURCE_MAX); }));
    EXPECT_EQ(0, call([] { return Jrm_allocResource(JRM_RESOURCE_GRPX1_PATH); }));
    EXPECT_EQ(TRLX_EALLOC, call([] { return Jrm_allocResource(JRM_RESOURCE_GRPX1_PATH); }));
    EXPECT_EQ(0, call([] { return Jrm_allocResource(JRM_RESOURCE_SEC1_MUX); }));
    EXPECT_EQ(0, call([] { return Jrm_releaseResource(JRM_RESOURCE_GRPX1_PATH); }));
    EXPECT_EQ(TRLX_EFAIL, call([] { return Jrm_releaseResource(JRM_RESOURCE_GRPX1_PATH); }));
    EXPECT_EQ(0, call([] { return Jrm_allocResource(JRM_RESOURCE_GRPX1_PATH); }));
    // The refused request for JRM_RESOURCE_INVALID must not have marked its entry as taken.
    EXPECT_EQ(static_cast<UInt32>(FALSE), JrmInfo.resource[JRM_RESOURCE_INVALID]);
}

struct ListCase {
    const char *what;
    std::vector<UInt8> taken;
    Jrm_ListType type;
    Int32 result;
    // The list number handed out, or 0xEE, the value set before the call, when the request is
    // refused and the output must stay untouched.
    UInt8 expect;
};

void PrintTo(const ListCase &c, std::ostream *os) { *os << c.what; }

class ResrcMgrListTest : public ResrcMgrTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ResrcMgrListTest, SearchStartsByType)
{
    const ListCase &c = GetParam();
    // The flags are set directly because Jrm_allocList picks the list itself, so a caller could
    // not take an arbitrary set such as 4 to 7.
    for (UInt8 l : c.taken) {
        JrmInfo.vpdmaList[l] = TRUE;
    }
    UInt8 num = 0xEE;
    EXPECT_EQ(c.result, list(c.type, &num));
    EXPECT_EQ(c.expect, num);
}

// Display starts at list 1, capture and an unknown type at 0, M2M at 4; each goes upward and wraps
// after 7. With 1 and 2 taken, display therefore gets 3; with 4 to 7 taken, M2M comes round to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResrcMgrListTest,
    ::testing::Values(ListCase{"DisplayAfter1And2", {1, 2}, JRM_LIST_TYPE_DISPLAY, 0, 3},
                      ListCase{"CaptureAfter1And2", {1, 2}, JRM_LIST_TYPE_CAPTURE, 0, 0},
                      ListCase{"M2mAfter1And2", {1, 2}, JRM_LIST_TYPE_M2M, 0, 4},
                      ListCase{"M2mWraps", {4, 5, 6, 7}, JRM_LIST_TYPE_M2M, 0, 0},
                      ListCase{"M2mWrapsToLowestFree", {0, 4, 5, 6, 7}, JRM_LIST_TYPE_M2M, 0, 1},
                      ListCase{"DisplayTakesZeroLast", {1, 2, 3, 4, 5, 6, 7}, JRM_LIST_TYPE_DISPLAY, 0, 0},
                      ListCase{"UnknownTypeFromZero", {0}, static_cast<Jrm_ListType>(3), 0, 1},
                      ListCase{"AllTaken", {0, 1, 2, 3, 4, 5, 6, 7}, JRM_LIST_TYPE_CAPTURE, -1, 0xEE}),
    [](const ::testing::TestParamInfo<ListCase> &i) { return std::string(i.param.what); });

TEST_F(ResrcMgrTest, ListReleaseChecksRangeAndState)
{
    UInt8 num = 0;
    ASSERT_EQ(0, list(JRM_LIST_TYPE_DISPLAY, &num));
    EXPECT_EQ(1u, num);
    // 8 is the first number past the last list, 2 is in range but was never taken, and the second
    // release of 1 finds it already free.
    EXPECT_EQ(-1, call([] { return Jrm_releaseList(8u); }));
    EXPECT_EQ(-1, call([] { return Jrm_releaseList(2u); }));
    EXPECT_EQ(0, call([] { return Jrm_releaseList(1u); }));
    EXPECT_EQ(-1, call([] { return Jrm_releaseList(1u); }));
    EXPECT_EQ(-1, call([] { return Jrm_allocList(NULL, JRM_LIST_TYPE_CAPTURE); }));
}

TEST_F(ResrcMgrTest, FreeChannelsAreAllOrNothing)
{
    U ch;
    // One more than the 63 that exist: no number is written and the count stays.
    EXPECT_EQ(-1, allocChannels(&ch, 64u));
    EXPECT_EQ(0xDEADu, ch[0]);
    EXPECT_EQ(63u, JrmInfo.cntFreeChannels);

    EXPECT_EQ(0, allocChannels(&ch, 2u));
    EXPECT_EQ((U{193u, 194u, 0xDEADu}), ch);
    EXPECT_EQ(0, allocChannels(&ch, 2u));
    EXPECT_EQ((U{195u, 196u, 0xDEADu}), ch);

    // Four are taken, so 59 are left; 58 of them are 197 to 254, and only 255 remains. A request
    // for two must then fail without using up that last one.
    EXPECT_EQ(0, allocChannels(&ch, 58u));
    EXPECT_EQ(254u, ch[57]);
    EXPECT_EQ(1u, JrmInfo.cntFreeChannels);
    EXPECT_EQ(-1, allocChannels(&ch, 2u));
    EXPECT_EQ(1u, JrmInfo.cntFreeChannels);
    EXPECT_EQ(0, allocChannels(&ch, 1u));
    EXPECT_EQ(255u, ch[0]);
    // Asking for none succeeds even with the pool empty, and writes nothing.
    EXPECT_EQ(0, allocChannels(&ch, 0u));
    EXPECT_EQ(0xDEADu, ch[0]);
    EXPECT_EQ(-1, call([] { return Jrm_allocFreeChannel(NULL, 1u); }));
}

TEST_F(ResrcMgrTest, ReleasingChannelsStopsAtTheFirstBadNumber)
{
    U ch;
    ASSERT_EQ(0, allocChannels(&ch, 2u));
    // 193 is released before 300 ends the call, and 194 behind it stays taken. The earlier release
    // is not undone, so the count is 61 + 1 = 62. Flag index 0 stands for channel 193.
    const UInt32 rel[] = {193u, 300u, 194u};
    EXPECT_EQ(-1, call([&] { return Jrm_releaseFreeChannel(rel, 3u); }));
    EXPECT_EQ(static_cast<UInt32>(FALSE), JrmInfo.vpdmaFreeChanFlag[0]);
    EXPECT_EQ(static_cast<UInt32>(TRUE), JrmInfo.vpdmaFreeChanFlag[1]);
    EXPECT_EQ(62u, JrmInfo.cntFreeChannels);

    // 194 is still held and goes back, bringing the count to 63, before 195, which was never
    // taken, fails the call.
    const UInt32 notTaken[] = {194u, 195u};
    EXPECT_EQ(-1, call([&] { return Jrm_releaseFreeChannel(notTaken, 2u); }));
    const UInt32 below[] = {192u};
    EXPECT_EQ(-1, call([&] { return Jrm_releaseFreeChannel(below, 1u); }));
    EXPECT_EQ(63u, JrmInfo.cntFreeChannels);
    EXPECT_EQ(-1, call([] { return Jrm_releaseFreeChannel(NULL, 1u); }));
}

TEST_F(ResrcMgrTest, SendInterruptsAreAllOrNothing)
{
    U si;
    EXPECT_EQ(-1, allocSi(&si, 17u));
    EXPECT_EQ(16u, JrmInfo.cntFreeSi);
    EXPECT_EQ(0, allocSi(&si, 3u));
    EXPECT_EQ((U{0u, 1u, 2u, 0xDEADu}), si);
    // The gap at 1 is filled before higher numbers, so the next two are 1 and 3. That leaves 12,
    // and a request for 13 is refused.
    const UInt32 one[] = {1u};
    EXPECT_EQ(0, call([&] { return Jrm_releaseSendIntr(one, 1u); }));
    EXPECT_EQ(0, allocSi(&si, 2u));
    EXPECT_EQ((U{1u, 3u, 0xDEADu}), si);
    EXPECT_EQ(-1, allocSi(&si, 13u));
    EXPECT_EQ(12u, JrmInfo.cntFreeSi);
    EXPECT_EQ(0, allocSi(&si, 12u));
    EXPECT_EQ(15u, si[11]);

    // 4 is released, 16 is out of range and stops the call, and 5 stays taken.
    const UInt32 bad[] = {4u, 16u, 5u};
    EXPECT_EQ(-1, call([&] { return Jrm_releaseSendIntr(bad, 3u); }));
    EXPECT_EQ(1u, JrmInfo.cntFreeSi);
    EXPECT_EQ(static_cast<UInt32>(TRUE), JrmInfo.vpdmaFreeSiFlag[5]);
}

TEST_F(ResrcMgrTest, ThreeFieldIdSlots)
{
    for (UInt32 i = 0; i < 3; i++) {
        UInt32 slot = 99;
        EXPECT_EQ(0, call([&] { return Jrm_allocLmFid(&slot); }));
        EXPECT_EQ(i, slot);
    }
    UInt32 slot = 99;
    EXPECT_EQ(-1, call([&] { return Jrm_allocLmFid(&slot); }));
    // A refused request leaves the caller's variable as it was.
    EXPECT_EQ(99u, slot);
    EXPECT_EQ(-1, call([] { return Jrm_releaseLmFid(3u); }));
    EXPECT_EQ(0, call([] { return Jrm_releaseLmFid(1u); }));
    EXPECT_EQ(-1, call([] { return Jrm_releaseLmFid(1u); }));
    EXPECT_EQ(0, call([&] { return Jrm_allocLmFid(&slot); }));
    EXPECT_EQ(1u, slot);
}

TEST_F(ResrcMgrTest, OutOfRangeFieldIdReleaseDoesNotWaitForTheLock)
{
    /* Another task holds the manager's lock. */
    EXPECT_FALSE(sim::runInTask([] {
        (void)Semaphore_pend(JrmInfo.semHandle, TARNOS_WAIT_FOREVER);
        // Sleeps without posting the semaphore, so the lock stays held and the task does not
        // finish, hence the expected false.
        Task_sleep(0xFFFFFFF0u);
    }, 2));
    // The range check must come before the lock: a call that waited here would not finish, and
    // call() would report it.
    EXPECT_EQ(-1, call([] { return Jrm_releaseLmFid(3u); }));
    EXPECT_EQ(-1, call([] { return Jrm_releaseList(8u); }));
}

TEST_F(ResrcMgrTest, DeInitWithHeldResourcesReportsAndFails)
{
    EXPECT_EQ(0, call([] { return Jrm_allocResource(JRM_RESOURCE_HDMI_BLEND); }));
    EXPECT_EQ(0, call([] { return Jrm_allocResource(JRM_RESOURCE_NF0); }));
    // Counted before de-initialisation, to show below that the semaphore is deleted even when the
    // call fails.
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    EXPECT_EQ(TRLX_EFAIL, call([] { return Jrm_deInit(); }));
    EXPECT_TRUE(sim::debugLogContains("EFAIL: Resource 13 still allocated\n"));
    EXPECT_TRUE(sim::debugLogContains("EFAIL: Resource 22 still allocated\n"));
    // Held resources are only reported in the log; the calling task is not parked as it would be
    // by an assertion.
    EXPECT_TRUE(sim::parks().empty());
    EXPECT_EQ(sems - 1u, sim::liveCount(sim::Resource::Semaphore));
    /* Calls after de-initialisation are refused, not crashed. */
    EXPECT_EQ(TRLX_EFAIL, call([] { return Jrm_releaseResource(JRM_RESOURCE_NF0); }));
}

TEST_F(ResrcMgrTest, DeInitWithEverythingBackIsSilent)
{
    U ch;
    ASSERT_EQ(0, allocChannels(&ch, 3u));   /* not examined */
    EXPECT_EQ(0, call([] { return Jrm_allocResource(JRM_RESOURCE_CIG); }));
    EXPECT_EQ(0, call([] { return Jrm_releaseResource(JRM_RESOURCE_CIG); }));
    EXPECT_EQ(0, call([] { return Jrm_deInit(); }));
    EXPECT_FALSE(sim::debugLogContains("still allocated"));
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Semaphore));
}

// Does without the fixture, whose SetUp would already have initialised the manager before the
// failure could be arranged.
TEST(ResrcMgrInitTest, SemaphoreFailureGivesMinusOne)
{
    sim::failNth(sim::Resource::Semaphore, 1);
    Int32 status = 0;
    ASSERT_TRUE(sim::runInTask([&] { status = Jrm_init(NULL); }));
    EXPECT_EQ(-1, status);
    EXPECT_EQ(TRLX_EALLOC, Jrm_allocResource(JRM_RESOURCE_CIG));
}

} // namespace
