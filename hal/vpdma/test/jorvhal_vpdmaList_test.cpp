/*
 * VPDMA lists, engine start-up and microcode, size limits; the VPDMA model's
 * interpreter applying register overlays.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>

#include <string>
#include <vector>

#include "common/src/jorv_utils.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/src/jorvhal_vip.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_platformIds.h"
#include "sim/core/bus.h"
#include "sim/soc/intc_model.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/soc/vpdma_model.h"
#include "tarnos/tarnos_hostaccess.h"
#include "trlx.h"

namespace {

// Bus writes are checked by absolute address, this base plus a register offset, whereas poke and
// peek on the model take the bare offset.
constexpr UInt32 VPDMA = 0x4810D000u;

// Common ground for the tests that post lists: the simulated devices are brought up, the microcode
// counts as running and the bus log starts empty. A test that needs another start state changes it
// in its own first lines.
class VpdmaListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These accessors are called for their effect alone, as the results are dropped. They come
        // before JorvUtils_init so that the devices exist before driver code runs.
        sim::vpdma();
        sim::jorvTop();
        sim::intc();
        // With the microcode running, a test can post lists without calling JorvHal_vpdmaInit. The
        // start-up tests that need a stopped engine turn this off again.
        sim::vpdma().setFirmwareRunning(true);
        ASSERT_EQ(0, JorvUtils_init(NULL));
        // Cleared last, so that writes made during set-up do not disturb the exact write counts
        // checked later.
        sim::busClearLog();
    }
    // The window spans one 32-bit register. An empty result means the register was not written
    // since the log was last cleared.
    static std::vector<sim::BusWrite> writesTo(UInt32 addr)
    {
        return sim::busWritesIn(addr, addr + 4u);
    }
    // Searches the whole accumulated text, so it tells neither order nor count. A check that
    // something was not printed has to stand before the call that prints it.
    static bool printed(const char *text) { return sim::systemPrintText().find(text) != std::string::npos; }
};

// Room for sixteen 16-byte descriptors, 256 bytes in all. The alignment keeps a list's start on a
// 16-byte boundary, and zero filling gives unused descriptors a known content.
struct alignas(16) List {
    UInt32 w[64] = {};
    // Steps in bytes, not words: at(16) is the second descriptor and equals w + 4. The offset is
    // not checked against the 256 bytes.
    Ptr at(UInt32 byteOffset) { return reinterpret_cast<UInt8 *>(w) + byteOffset; }
};

// Follows one list through the whole chain: the two register writes, the descriptors as the model
// decoded them, the interrupt status and the driver's trace.
TEST_F(VpdmaListTest, PostWritesAddressAndAttributeAndTheModelDecodesTheList)
{
    List l;
    JorvHal_vpdmaCreateSOCHCtrlDesc(l.at(0), JORVHAL_VPDMA_CHANNEL_WB0);
    JorvHal_vpdmaCreateDummyDesc(l.at(16));
    JorvHal_vpdmaCreateSICtrlDesc(l.at(32), 3u);
    // Neither 0 nor -1, so a lambda that never stored a result cannot look like a success or a
    // failure.
    Int32 r = -99;
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaPostList(5u, JORVHAL_VPDMA_LT_NORMAL, l.w, 48u, 1u); }));
    EXPECT_EQ(r, 0);
    auto a = writesTo(VPDMA + JORVHAL_VPDMA_LIST_ADDR_OFFSET);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].value, Jorv_ptrToAddr(l.w));
    auto attr = writesTo(VPDMA + JORVHAL_VPDMA_LIST_ATTR_OFFSET);
    ASSERT_EQ(attr.size(), 1u);
    // The size goes out in 16-byte units, not bytes: 48 / 16 = 3. With list 5 at bit 24 the word
    // is 0x05000003.
    EXPECT_EQ(attr[0].value, (5u << 24) | (0u << 16) | 3u);

    auto posts = sim::vpdma().postsOf(5u);
    ASSERT_EQ(posts.size(), 1u);
    ASSERT_EQ(posts[0].descs.size(), 3u);
    EXPECT_EQ(posts[0].descs[0].kind, sim::VpdmaDesc::Control);
    EXPECT_EQ(posts[0].descs[0].ctrlType, (UInt32)JORVHAL_VPDMA_CDT_SOCH);
    EXPECT_EQ(posts[0].descs[0].channel, 17u);
    EXPECT_EQ(posts[0].descs[1].kind, sim::VpdmaDesc::Dummy);
    EXPECT_EQ(posts[0].descs[2].source, 3u);

    /* The list completed at once: its own status bit only, and the send interrupt went out. */
    EXPECT_EQ(JorvHal_vpdmaGetListCompleteStatus(5u), 1u);
    // The other seven lists must read as not complete, which catches a status mask that is too
    // wide.
    for (UInt8 n = 0; n < 8; n++) {
        if (n != 5u) {
            EXPECT_EQ(JorvHal_vpdmaGetListCompleteStatus(n), 0u) << (int)n;
        }
    }
    // List 5 completes at bit 2 x 5 = 10, and interrupt source 3 shows at bit 19. The mask leaves
    // other bits of the row out of the check.
    EXPECT_EQ(sim::intc().vpdmaStatus(sim::IntcModel::ROW_LIST) & ((1u << 10) | (1u << 19)), (1u << 10) | (1u << 19));
    JorvHal_vpdmaClearListCompleteStatus(5u);
    EXPECT_EQ(JorvHal_vpdmaGetListCompleteStatus(5u), 0u);
    EXPECT_EQ(gJorvHal_vpdmaTrace.listPost[5].totalPosts, 1u);
    // The trace keeps the size in 16-byte units as well, hence 3 for a 48-byte list.
    EXPECT_EQ(gJorvHal_vpdmaTrace.listPost[5].listSize[0], 3u);
    EXPECT_EQ(gJorvHal_vpdmaTrace.listPost[5].retVal[0], 0);
}

// A list's completion bit is twice its number. Poking the status directly tests the read without
// running a list.
TEST_F(VpdmaListTest, ListCompleteStatusOfListThreeIsBitSix)
{
    sim::vpdma().poke(JORVHAL_VPDMA_INT0_LIST0_INT_STAT_OFFSET, 1u << 6);
    EXPECT_EQ(JorvHal_vpdmaGetListCompleteStatus(3u), 1u);
    EXPECT_EQ(JorvHal_vpdmaGetListCompleteStatus(2u), 0u);
    // Sets both neighbours of bit 6 and leaves bit 6 clear, so a wrong shift or a two-bit mask
    // would report list 3 as complete.
    sim::vpdma().poke(JORVHAL_VPDMA_INT0_LIST0_INT_STAT_OFFSET, (1u << 7) | (1u << 5));
    EXPECT_EQ(JorvHal_vpdmaGetListCompleteStatus(3u), 0u);
}

TEST_F(VpdmaListTest, PostWhileBusyFailsWithListAddressUnwritten)
{
    // With false as second argument the list would still obey a stop request; true makes it ignore
    // one. Nothing stops it here, so it is busy when the post comes.
    sim::vpdma().forceBusy(2u, false);
    List l;
    JorvHal_vpdmaCreateDummyDesc(l.at(0));
    // Starts at the success value, so the expected -1 must really come from the call.
    Int32 r = 0;
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaPostList(2u, JORVHAL_VPDMA_LT_NORMAL, l.w, 16u, 1u); }));
    EXPECT_EQ(r, -1);
    // The address must stay unwritten as well as the attribute: a refused post may not disturb the
    // list that is running.
    EXPECT_TRUE(writesTo(VPDMA + JORVHAL_VPDMA_LIST_ADDR_OFFSET).empty());
    EXPECT_TRUE(writesTo(VPDMA + JORVHAL_VPDMA_LIST_ATTR_OFFSET).empty());
    // A refused post still takes a trace entry, with its error as the return value.
    EXPECT_EQ(gJorvHal_vpdmaTrace.listPost[2].totalPosts, 1u);
    EXPECT_EQ(gJorvHal_vpdmaTrace.listPost[2].retVal[0], -1);
}

// Here the list itself is free but the list manager never becomes ready. The wait has to be
// bounded, or the task would never return.
TEST_F(VpdmaListTest, PostWhenListManagerNeverReadyFails)
{
    sim::vpdma().setNeverReady(true);
    List l;
    JorvHal_vpdmaCreateDummyDesc(l.at(0));
    Int32 r = 0;
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaPostList(1u, JORVHAL_VPDMA_LT_NORMAL, l.w, 16u, 1u); }));
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(writesTo(VPDMA + JORVHAL_VPDMA_LIST_ADDR_OFFSET).empty());
}

TEST_F(VpdmaListTest, SlowAddressTakeIsCountedAndPostedAnyway)
{
    // The model takes the address after three polls, so the post has to wait before it can go on.
    sim::vpdma().setListAddrTakePolls(3u);
    List l;
    JorvHal_vpdmaCreateDummyDesc(l.at(0));
    Int32 r = -99;
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaPostList(0u, JORVHAL_VPDMA_LT_NORMAL, l.w, 16u, 1u); }));
    EXPECT_EQ(r, 0);
    // The counter goes up once for a post that had to wait, whatever the number of polls; the
    // longest wait is kept apart and reads 3.
    EXPECT_EQ(gJorvHal_vpdmaTrace.listWaitCnt, 1u);
    EXPECT_EQ(gJorvHal_vpdmaTrace.maxListWait, 3u);
}

TEST_F(VpdmaListTest, HundredAndFirstPostOverwritesTraceEntryZero)
{
    // Static to keep about 25 KB off the stack. Separate lists are needed because the checks
    // recognise a trace entry by its list address.
    static List lists[101];
    ASSERT_TRUE(sim::runInTask([&] {
        for (auto &l : lists) {
            JorvHal_vpdmaCreateDummyDesc(l.at(0));
            (void)JorvHal_vpdmaPostList(1u, JORVHAL_VPDMA_LT_NORMAL, l.w, 16u, 1u);
        }
    }));
    const Vpdma_ListPostTrace &t = gJorvHal_vpdmaTrace.listPost[1];
    // The total keeps counting while the index wraps: after 101 posts into 100 entries the next
    // free entry is 1.
    EXPECT_EQ(t.totalPosts, 101u);
    EXPECT_EQ(t.curIdx, 1u);
    EXPECT_EQ(t.listAddr[0], (Ptr)lists[100].w);
    // Entry 1 still holds the second post, so the wrap replaced just the oldest entry.
    EXPECT_EQ(t.listAddr[1], (Ptr)lists[1].w);
}

// One run of the wait: how long the list stays busy, how long the caller allows, and what should
// come of it.
struct WaitCase {
    UInt32 pollsUntilDone;   /* reads of the busy bit that still see it set */
    UInt32 timeout;
    Int32 result;
    bool debugWrite;
};

// Test names within a suite must be unique, so no two cases may share both numbers. The two cases
// with 9 busy polls differ in their timeout.
std::string waitName(const WaitCase &c)
{
    return "Busy" + std::to_string(c.pollsUntilDone) + "Timeout" + std::to_string(c.timeout);
}
// GoogleTest finds this by argument lookup and prints a failing case by name instead of as raw
// bytes. It has to stay in the namespace of WaitCase.
void PrintTo(const WaitCase &c, std::ostream *os) { *os << waitName(c); }

class VpdmaWait : public VpdmaListTest, public ::testing::WithParamInterface<WaitCase> {};

// The wait polls the busy bit round by round and asks for debug status at the ninth. A list busy
// for 8 polls finishes first; one busy for 9 triggers the write and still succeeds, even with a
// timeout of 9. With a timeout of 3 the wait gives up before reaching that round.
TEST_P(VpdmaWait, DebugStatusTakenOnlyWhenStillBusyAtTheNinthRound)
{
    const WaitCase c = GetParam();
    sim::vpdma().setTiming(sim::VpdmaModel::Timing::AfterPolls, c.pollsUntilDone);
    // A recognisable debug value for list 4, so the trace check below shows that it came from this
    // list's status.
    sim::vpdma().setConsumedMask(4u, 0xFEu);
    List l;
    JorvHal_vpdmaCreateDummyDesc(l.at(0));
    Int32 r = -99;
    ASSERT_TRUE(sim::runInTask([&] {
        ASSERT_EQ(0, JorvHal_vpdmaPostList(4u, JORVHAL_VPDMA_LT_NORMAL, l.w, 16u, 1u));
        r = JorvHal_vpdmaListWaitComplete(4u, c.timeout);
    }));
    EXPECT_EQ(r, c.result);
    auto pid = writesTo(VPDMA + JORVHAL_VPDMA_PID_OFFSET);
    if (c.debugWrite) {
        // Exactly one write, also in the case that goes on waiting after the ninth round: the
        // status is taken once per wait.
        ASSERT_EQ(pid.size(), 1u);
        // The low bits carry the list number, 4 here, under the fixed upper half 0xDEAD.
        EXPECT_EQ(pid[0].value, 0xDEAD0004u);
        EXPECT_EQ(gJorvHal_vpdmaTrace.listPost[4].listStatus[0], 0x0FEu);
    } else {
        EXPECT_TRUE(pid.empty());
    }
}

// The values sit on both sides of the ninth round, and each timeout result is tried with and
// without the debug write.
INSTANTIATE_TEST_SUITE_P(Rounds, VpdmaWait,
                         ::testing::Values(WaitCase{8u, 20u, 0, false}, WaitCase{9u, 20u, 0, true},
                                           WaitCase{9u, 9u, 0, true}, WaitCase{30u, 12u, -1, true},
                                           WaitCase{5u, 3u, -1, false}),
                         [](const ::testing::TestParamInfo<WaitCase> &i) { return waitName(i.param); });

TEST_F(VpdmaListTest, WaitTimesOutAfterTheGivenTicks)
{
    // The list never finishes by itself, so nothing but the timeout can end the wait.
    sim::vpdma().forceBusy(6u, false);
    Int32 r = 0;
    UInt32 start = sim::ticks();
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaListWaitComplete(6u, 20u); }));
    EXPECT_EQ(r, -1);
    // The simulated clock makes an exact comparison possible: one round too many or too few would
    // show.
    EXPECT_EQ(sim::ticks() - start, 20u);
}

// Checks the encodings of the small register helpers, where the list number is a field in one
// register and a bit position in another.
TEST_F(VpdmaListTest, StopSyncDeadListAndClientRegisters)
{
    JorvHal_vpdmaStopList(3u);
    JorvHal_vpdmaSetSyncList(6u);
    // A stop goes through the attribute register used for posting, told apart by bit 20:
    // 0x03100000 for list 3. Using at(0) makes a missing write throw instead of reading past the
    // end.
    EXPECT_EQ(writesTo(VPDMA + JORVHAL_VPDMA_LIST_ATTR_OFFSET).at(0).value, (3u << 24) | (1u << 20));
    // One bit per list here, so list 6 is 0x40 and not a number in a field.
    EXPECT_EQ(writesTo(VPDMA + JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET).at(0).value, 1u << 6);

    sim::vpdma().setConsumedMask(7u, 0x1Fu);
    // The caller passes the upper part and the helper adds list number 7. The comparison covers
    // just the low byte, which carries the mask set above.
    EXPECT_EQ(JorvHal_vpdmaGetDeadListStatus(7u, 0xDEAD0000u) & 0xFFu, 0x1Fu);
    EXPECT_EQ(writesTo(VPDMA + JORVHAL_VPDMA_PID_OFFSET).at(0).value, 0xDEAD0007u);

    const UInt32 words[4] = {1, 2, 3, 4};
    // Four different words, so that a swapped or repeated read would show in the first or last
    // one.
    sim::vpdma().setClientDebug(31u, words);
    UInt32 data[4] = {};
    JorvHal_vpdmaReadClientRegs(31u, data);
    EXPECT_EQ(writesTo(VPDMA + JORVHAL_VPDMA_VPI_CTL_ADDRESS_OFFSET).at(0).value, (31u << 24) | 4u);
    EXPECT_EQ(data[0], 1u);
    EXPECT_EQ(data[3], 4u);
}

/* PERF_MON<n> is 0x200 + 4n for client n; a number outside the clients
 * touches no register. */
TEST_F(VpdmaListTest, PerformanceMonitorsByClient)
{
    const struct {
        JorvHal_VpdmaClient client;
        UInt32 offset;  /* 0: none */
    } cases[] = {
        {JORVHAL_VPDMA_CLIENT_DEI_HQ_1_CHROMA, 0x200u},
        {JORVHAL_VPDMA_CLIENT_VIP0_LO_Y, 0x288u},
        {JORVHAL_VPDMA_CLIENT_VIP1_LO_UV, 0x29Cu},
        {JORVHAL_VPDMA_CLIENT_VIP1_ANC_B, 0x2F4u},
        {JORVHAL_VPDMA_CLIENT_MAX, 0u},
        {JORVHAL_VPDMA_CLIENT_INVALID, 0u},
    };
    // Worked back from the offsets: 0x288 is client 34, as (0x288 - 0x200) / 4 = 34, and 0x2F4 is
    // client 61. The last two entries are numbers outside the clients.
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.client));
        // Cleared per case, so the single write counted below belongs to this client.
        sim::busClearLog();
        JorvHal_vpdmaWritePerfMon(c.client, 0x43050000u);
        if (0u == c.offset) {
            // The whole log must be empty, not just the monitor's address: an out-of-range number
            // could otherwise hit some other register unseen.
            EXPECT_TRUE(sim::busWriteLog().empty());
            EXPECT_EQ(0u, JorvHal_vpdmaReadPerfMon(c.client));
            continue;
        }
        ASSERT_EQ(1u, sim::busWriteLog().size());
        EXPECT_EQ(VPDMA + c.offset, sim::busWriteLog()[0].addr);
        EXPECT_EQ(0x43050000u, sim::busWriteLog()[0].value);
        // Compared with a read over the bus, so the check holds whatever the model keeps of the
        // written value.
        EXPECT_EQ(sim::busRead(VPDMA + c.offset), JorvHal_vpdmaReadPerfMon(c.client));
    }
    EXPECT_EQ(sim::busRead(VPDMA + JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET), JorvHal_vpdmaReadListStatus());
    UInt32 addr = 0u;
    // With a pointer the call also reports the absolute address of the register it read; without
    // one it returns the value alone.
    EXPECT_EQ(sim::busRead(VPDMA + JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET), JorvHal_vpdmaReadListStatus(&addr));
    EXPECT_EQ(VPDMA + JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET, addr);
}

// The first descriptor waits for a register release and the second raises an interrupt, so the
// interrupt shows how far the list got.
TEST_F(VpdmaListTest, SyncOnRegisterHoldsTheListUntilReleased)
{
    List l;
    JorvHal_vpdmaCreateSORCtrlDesc(l.at(0), 2u);
    JorvHal_vpdmaCreateSICtrlDesc(l.at(16), 9u);
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(2u, JORVHAL_VPDMA_LT_NORMAL, l.w, 32u, 1u)); }));
    EXPECT_TRUE(sim::vpdma().listBusy(2u));
    EXPECT_TRUE(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).empty());
    // Setting the sync bit runs the rest of the list at once, within this write, so no tick is
    // needed before the next check.
    JorvHal_vpdmaSetSyncList(2u);
    EXPECT_FALSE(sim::vpdma().listBusy(2u));
    ASSERT_EQ(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size(), 1u);
    EXPECT_EQ(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt)[0].a, 9u);
}

// The capture result set in the model should come back through the record that the descriptor
// points to, and the four getters should unpack it.
TEST_F(VpdmaListTest, OutboundWriteBackWritesTheCompletionRecord)
{
    /* The record lies in DMA memory, as a capture list's write-back banks. */
    alignas(32) static UInt32 record[8];
    Jorv_hostAccessDmaArea(record, static_cast<UInt32>(sizeof record));
    List l;
    JorvHal_VpdmaOutDescParams p = {};
    p.channel = JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_LUMA;
    p.dataType = JORVHAL_VPDMA_CHANDT_Y422;
    // 720 pixels at two bytes each for packed 4:2:2 data, matching the captured width set below.
    p.lineStride = 1440;
    p.nextChannel = p.channel;
    JorvHal_vpdmaCreateOutBoundDataDesc(l.at(0), &p);
    JorvHal_vpdmaSetDescAddress(l.at(0), 0u, Jorv_addrToPtr(0x90000000u));
    // Turns on the write-back; the next call gives the record its address. Both are needed for the
    // record to be filled.
    JorvHal_vpdmaSetWriteDesc(l.at(0), 1u);
    JorvHal_vpdmaSetOutDescAddress(l.at(0), record);
    // 102 is the number of the channel named in the descriptor, and the result is looked up by it.
    // Width, height and field id all differ, so mixed-up fields cannot pass.
    sim::vpdma().setCaptureResult(102u, 720u, 243u, 1u);
    // An outbound data descriptor takes 32 bytes, twice the size of a control descriptor.
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(0u, JORVHAL_VPDMA_LT_NORMAL, l.w, 32u, 1u)); }));
    EXPECT_EQ(JorvHal_vpdmaGetCapturedWidth(record), 720u);
    EXPECT_EQ(JorvHal_vpdmaGetCapturedHeight(record), 243u);
    EXPECT_EQ(JorvHal_vpdmaGetCapturedFid(record), 1u);
    EXPECT_EQ(JorvHal_vpdmaGetCapturedChannel(record), 102u);
}

TEST_F(VpdmaListTest, SteppedListCompletesAtTheFrameTick)
{
    // In this timing a posted list stays pending until the next frame tick, which separates the
    // post from its effect.
    sim::vpdma().setTiming(sim::VpdmaModel::Timing::Stepped);
    List l;
    JorvHal_vpdmaCreateAbortCtrlDesc(l.at(0), JORVHAL_VPDMA_CHANNEL_GRPX1);
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(1u, JORVHAL_VPDMA_LT_NORMAL, l.w, 16u, 1u)); }));
    EXPECT_TRUE(sim::vpdma().listBusy(1u));
    sim::vpdma().frameTick();
    EXPECT_FALSE(sim::vpdma().listBusy(1u));
    ASSERT_EQ(sim::vpdma().actionsOf(sim::VpdmaAction::Abort).size(), 1u);
    // The abort reports its channel number; 30 is JORVHAL_VPDMA_CHANNEL_GRPX1.
    EXPECT_EQ(sim::vpdma().actionsOf(sim::VpdmaAction::Abort)[0].a, 30u);
}

TEST_F(VpdmaListTest, ReloadChainsAndASelfChainedListRunsUntilStopped)
{
    // Reload descriptors hold plain addresses, so both lists must stay in place for as long as the
    // engine may follow them.
    static List a, b;
    // A marker in list a: as a never comes round again, this change must appear exactly once.
    JorvHal_vpdmaCreateIntrChangeCtrlDesc(a.at(0), JORVHAL_VPDMA_CLIENT_VIP1_HI_Y, JORVHAL_VPDMA_SOC_EOF, 1, 2);
    JorvHal_vpdmaCreateRLCtrlDesc(a.at(16), b.w, 32u);
    JorvHal_vpdmaCreateSICtrlDesc(b.at(0), 12u);
    JorvHal_vpdmaCreateRLCtrlDesc(b.at(16), b.w, 32u);   /* b chains to itself */
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(3u, JORVHAL_VPDMA_LT_NORMAL, a.w, 32u, 1u)); }));
    auto change = sim::vpdma().actionsOf(sim::VpdmaAction::ClientIntChange);
    ASSERT_EQ(change.size(), 1u);
    // 40 is the number of the client named in the descriptor.
    EXPECT_EQ(change[0].a, 40u);
    /* One pass of b per step: b ran once after a, and once more at the frame tick. */
    EXPECT_EQ(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size(), 1u);
    EXPECT_TRUE(sim::vpdma().listBusy(3u)) << "a list chained to itself never completes";
    sim::vpdma().frameTick();
    EXPECT_EQ(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size(), 2u);
    // The chain has no end of its own, so stopping it is the way to free the list.
    JorvHal_vpdmaStopList(3u);
    EXPECT_FALSE(sim::vpdma().listBusy(3u));
    // A stop is not a completion: the status bit stays clear.
    EXPECT_EQ(JorvHal_vpdmaGetListCompleteStatus(3u), 0u);
}

/* A memory-to-memory list runs to its end in one step however many
 * reloads it takes; coming back to an address it already ran is a loop. */
TEST_F(VpdmaListTest, AMemoryToMemoryListRunsPastTheReloadBoundInOneStepAndALoopIsReported)
{
    /* Past the display lists' bound of 1,024 reloads a step. */
    constexpr UInt32 kPieces = 300u;
    // Static because 300 pieces of 256 bytes are about 77 KB, a lot for a stack.
    static List pieces[kPieces];
    for (UInt32 k = 0; k < kPieces; k++) {
        for (UInt32 r = 0; r < 4u; r++) {
            /* Four reloads per piece, each to the next descriptor of the same piece. */
            JorvHal_vpdmaCreateRLCtrlDesc(pieces[k].at(16u * r), pieces[k].at(16u * (r + 1u)), 16u);
        }
        // The fifth descriptor of a piece leads to the next piece. In the last piece it is an
        // interrupt instead, which ends the chain.
        if (k + 1u < kPieces) {
            JorvHal_vpdmaCreateRLCtrlDesc(pieces[k].at(64), pieces[k + 1u].w, 16u);
        } else {
            JorvHal_vpdmaCreateSICtrlDesc(pieces[k].at(64), 2u);
        }
    }
    sim::vpdma().setListMode(6u, sim::VpdmaModel::ListMode::MemToMem);
    // Only the first descriptor is posted; each reload brings in the next one, 16 bytes at a time.
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(6u, JORVHAL_VPDMA_LT_NORMAL, pieces[0].w, 16u, 1u)); }));
    EXPECT_FALSE(sim::vpdma().listBusy(6u));
    EXPECT_EQ(1u, sim::vpdma().completions(6u));
    // 300 x 5 - 1 = 1,499 reloads, well past 1,024. The one descriptor taken off is the closing
    // interrupt.
    EXPECT_EQ(kPieces * 5u - 1u, sim::vpdma().actionsOf(sim::VpdmaAction::Reload).size());
    EXPECT_EQ(0u, sim::vpdma().loops(6u));

    /* The same chain as a display list pauses at its bound. */
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(1u, JORVHAL_VPDMA_LT_NORMAL, pieces[0].w, 16u, 1u)); }));
    // List 1 was given no mode, so it is treated as a display list, stops at the bound for this
    // step and remains busy.
    EXPECT_TRUE(sim::vpdma().listBusy(1u));

    static List loop;
    JorvHal_vpdmaCreateDummyDesc(loop.at(0));
    // Leads back to the start of its own list, an address that has already run.
    JorvHal_vpdmaCreateRLCtrlDesc(loop.at(16), loop.w, 32u);
    sim::vpdma().setListMode(7u, sim::VpdmaModel::ListMode::MemToMem);
    // The loop is reported as a simulator error, which this test expects, so errors must be
    // allowed before the post.
    simtest::allowErrors();
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(7u, JORVHAL_VPDMA_LT_NORMAL, loop.w, 32u, 1u)); }));
    EXPECT_EQ(1u, sim::vpdma().loops(7u));
    EXPECT_TRUE(sim::vpdma().listBusy(7u)) << "a looping list hangs";
    // Guards the back() below, which is undefined on an empty container.
    ASSERT_FALSE(sim::errors().empty());
    EXPECT_NE(std::string::npos, sim::errors().back().find("memory-to-memory list 7 loops"));
    sim::vpdma().frameTick();
    EXPECT_EQ(1u, sim::vpdma().loops(7u)) << "it is not run again";
}

TEST_F(VpdmaListTest, ACompletionDelayKeepsTheListBusyForThatManyTicks)
{
    List l;
    JorvHal_vpdmaCreateSICtrlDesc(l.at(0), 4u);
    // Must be set before the post, since the delay applies to the list posted next.
    sim::vpdma().setCompletionDelay(7u);
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(5u, JORVHAL_VPDMA_LT_NORMAL, l.w, 16u, 1u)); }, 1, 0));
    EXPECT_TRUE(sim::vpdma().listBusy(5u));
    EXPECT_TRUE(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).empty()) << "nothing ran yet";
    // 6 + 1 = 7 ticks: checking just before and just after the end catches a delay that is one
    // tick off.
    sim::advance(6u);
    EXPECT_TRUE(sim::vpdma().listBusy(5u));
    sim::advance(1u);
    EXPECT_FALSE(sim::vpdma().listBusy(5u));
    EXPECT_EQ(1u, sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size());
    EXPECT_EQ(1u, JorvHal_vpdmaGetListCompleteStatus(5u));
}

/* A list whose path still works on what it moved can be stopped; posted
 * again it runs and completes (the stop ends the wait for the path). */
TEST_F(VpdmaListTest, AListStoppedWhileItsPathStillWorksRunsWhenPostedAgain)
{
    // Static because the model is handed its address and nothing here takes it back. It moves no
    // data and just reports how long the path stays busy.
    static struct SlowPath : sim::VpdmaPathModel {
        // The test changes this between posts, so one registered object serves as a slow path
        // first and an instant one later.
        UInt32 ticks = 0;
        void onDescriptor(UInt32, const sim::VpdmaDesc &, const std::function<UInt32(UInt32)> &) override {}
        UInt32 takeBusyTicks(UInt32) override { return ticks; }
    } path;
    sim::vpdma().addPathModel(&path);
    path.ticks = 5u;
    List l;
    JorvHal_vpdmaCreateSICtrlDesc(l.at(0), 4u);
    // The descriptor itself is done at once; the list is still busy because the path reported 5
    // ticks of work.
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(5u, JORVHAL_VPDMA_LT_NORMAL, l.w, 16u, 1u)); }, 1, 0));
    EXPECT_TRUE(sim::vpdma().listBusy(5u)) << "the path's time runs";
    JorvHal_vpdmaStopList(5u);
    EXPECT_FALSE(sim::vpdma().listBusy(5u));
    // Lets the original 5 ticks run out after the stop, to show that the old wait does not
    // complete the list late.
    sim::advance(5u);
    EXPECT_EQ(0u, sim::vpdma().completions(5u)) << "a stopped list does not complete";
    // With no path time left, the second post should complete straight away. Any remainder of the
    // stopped wait would keep it busy.
    path.ticks = 0u;
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(5u, JORVHAL_VPDMA_LT_NORMAL, l.w, 16u, 1u)); }, 1, 0));
    EXPECT_FALSE(sim::vpdma().listBusy(5u));
    EXPECT_EQ(1u, sim::vpdma().completions(5u));
    EXPECT_EQ(1u, JorvHal_vpdmaGetListCompleteStatus(5u));
}

/* ------------------------------------------------------------ start-up */

TEST_F(VpdmaListTest, RevisionSelectsTheImage)
{
    EXPECT_EQ(JorvHal_vpdmaVersionForCpuRev(JORV_PLATFORM_CPU_REV_1_0), JORVHAL_VPDMA_VER_286);
    EXPECT_EQ(JorvHal_vpdmaVersionForCpuRev(JORV_PLATFORM_CPU_REV_2_1), JORVHAL_VPDMA_VER_1AD);
    // Has to come before the revision 1.1 call, since the printed text is kept and would then
    // contain the message.
    EXPECT_FALSE(printed("UNKNOWN CPU"));
    // Revision 1.1 has no choice of its own, so it falls back to the image of 2.1 and says so.
    EXPECT_EQ(JorvHal_vpdmaVersionForCpuRev(JORV_PLATFORM_CPU_REV_1_1), JORVHAL_VPDMA_VER_1AD);
    EXPECT_TRUE(printed("PLATFORM: UNKNOWN CPU detected, defaulting to JORV_PLATFORM_CPU_REV_2_1\n"));

    // Sizes are in bytes although the images are 16-bit words. The last two versions have no image
    // of their own and get the one of 1AD, so the pointer is compared as well as the size.
    const struct {
        JorvHal_VpdmaVersion ver;
        const UInt16 *img;
        UInt32 bytes;
    } images[] = {
        {JORVHAL_VPDMA_VER_195, gJorvHal_vpdmaFirmware_195, 3706}, {JORVHAL_VPDMA_VER_1A3, gJorvHal_vpdmaFirmware_1A3, 3760},
        {JORVHAL_VPDMA_VER_1AD, gJorvHal_vpdmaFirmware_1AD, 3760}, {JORVHAL_VPDMA_VER_1AE, gJorvHal_vpdmaFirmware_1AE, 3760},
        {JORVHAL_VPDMA_VER_1B0, gJorvHal_vpdmaFirmware_1B0, 4002}, {JORVHAL_VPDMA_VER_1B2, gJorvHal_vpdmaFirmware_1B2, 4002},
        {JORVHAL_VPDMA_VER_286, gJorvHal_vpdmaFirmware_286, 3708}, {JORVHAL_VPDMA_VER_288, gJorvHal_vpdmaFirmware_288, 3708},
        {JORVHAL_VPDMA_VER_19B, gJorvHal_vpdmaFirmware_1AD, 3760}, {JORVHAL_VPDMA_VER_290, gJorvHal_vpdmaFirmware_1AD, 3760},
    };
    for (const auto &i : images) {
        UInt32 bytes = 0;
        EXPECT_EQ(JorvHal_vpdmaGetFirmware(i.ver, &bytes), i.img) << i.ver;
        EXPECT_EQ(bytes, i.bytes) << i.ver;
        // The low four address bits must be zero, so an image starts on a 16-byte boundary,
        // whatever its length.
        EXPECT_EQ(Jorv_ptrToAddr(i.img) & 0xFu, 0u) << i.ver;
    }
}

TEST_F(VpdmaListTest, InitLoadsTheMicrocodeAndCleansEveryChannel)
{
    // Undoes the fixture's setting; otherwise init would find a running engine and skip the load.
    sim::vpdma().setFirmwareRunning(false);
    Int32 r = -99;
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaInit(JORVHAL_VPDMA_VER_286); }));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(sim::vpdma().loadedImage(), Jorv_ptrToAddr(gJorvHal_vpdmaFirmware_286));
    EXPECT_EQ(sim::vpdma().engineResets(), 1u);
    auto rst = writesTo(0x48100000u + JORVHAL_JORV_CLKC_RST_OFFSET);
    // The reset is a pulse, bit 0 set and then cleared. A single write would leave the engine in
    // reset or never reset it.
    ASSERT_EQ(rst.size(), 2u);
    EXPECT_EQ(rst[0].value & 1u, 1u);
    EXPECT_EQ(rst[1].value & 1u, 0u);
    EXPECT_TRUE(printed("*** VPDMA Firmware Load Success ***\n\n"));
    EXPECT_EQ(sim::vpdma().peek(JORVHAL_VPDMA_BG_YUV_OFFSET), 0x8080u);

    auto posts = sim::vpdma().postsOf(0u);
    ASSERT_FALSE(posts.empty());
    // The clean-up is the last post on list 0, so earlier posts on that list do not matter.
    const auto &clean = posts.back();
    // One 16-byte abort for each of 192 channels: 192 x 16 = 3,072 bytes.
    EXPECT_EQ(clean.sizeBytes, 3072u);
    ASSERT_EQ(clean.descs.size(), 192u);
    for (UInt32 ch = 0; ch < 192u; ch++) {
        EXPECT_EQ(clean.descs[ch].ctrlType, (UInt32)JORVHAL_VPDMA_CDT_ABT_CHANNEL);
        EXPECT_EQ(clean.descs[ch].channel, ch);
    }
}

// The fixture already has the microcode running. A reset now would break whatever the engine is
// doing, so init must leave it alone and still succeed.
TEST_F(VpdmaListTest, InitDoesNotResetARunningEngine)
{
    Int32 r = -99;
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaInit(JORVHAL_VPDMA_VER_1AD); }));
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(printed("VPDMA Firmware already loaded !!!\n"));
    EXPECT_TRUE(writesTo(0x48100000u + JORVHAL_JORV_CLKC_RST_OFFSET).empty());
    EXPECT_EQ(sim::vpdma().engineResets(), 0u);
    // Zero means that no image address reached the model.
    EXPECT_EQ(sim::vpdma().loadedImage(), 0u);
}

TEST_F(VpdmaListTest, InitFailsWhenTheMicrocodeNeverStarts)
{
    sim::vpdma().setFirmwareRunning(false);
    // The load is accepted but the engine never reports that it runs, so init has to give up by
    // itself.
    sim::vpdma().setFirmwareNeverStarts(true);
    Int32 r = 0;
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaInit(JORVHAL_VPDMA_VER_1AD); }));
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(printed("*** VPDMA Firmware Load ERROR!!! ***\n\n"));
    // Without running microcode nothing could process a list, so init must return before it posts
    // the clean-up.
    EXPECT_TRUE(sim::vpdma().posts().empty());
}

TEST_F(VpdmaListTest, InitStopsListsLeftRunning)
{
    // A list left busy that does obey a stop. Init should stop it once and then carry on to
    // success.
    sim::vpdma().forceBusy(3u, false);
    Int32 r = -99;
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaInit(JORVHAL_VPDMA_VER_1AD); }));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(sim::vpdma().stopRequests(3u), 1u);
    EXPECT_FALSE(sim::vpdma().listBusy(3u));
}

// The lists are handled in turn, so a failure on list 2 must be remembered while list 6 is still
// stopped. Returning just the last result would give 0 here.
TEST_F(VpdmaListTest, InitFailsWhenAnyListFailsToStopNotOnlyTheLast)
{
    sim::vpdma().forceBusy(2u, true);    /* never stops */
    sim::vpdma().forceBusy(6u, false);   /* stops: the last one handled succeeds */
    Int32 r = 0;
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaInit(JORVHAL_VPDMA_VER_1AD); }));
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(printed("List 2 is busy, starting debug list to stop it\n"));
    EXPECT_TRUE(printed("List 2 is busy, Could not stop it\n"));
    EXPECT_FALSE(sim::vpdma().listBusy(6u));
    /* No channel clean-up after a failure; the scratch memory went back. */
    for (const auto &p : sim::vpdma().posts()) {
        // 3,072 bytes is the size of the channel clean-up list, which makes that post recognisable
        // among others.
        EXPECT_NE(p.sizeBytes, 3072u);
    }
}

TEST_F(VpdmaListTest, InitWithoutDescriptorMemoryFails)
{
    // Makes the first heap allocation fail, which here is the descriptor memory.
    sim::failNth(sim::Resource::HeapAlloc, 1u);
    Int32 r = 0;
    ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaInit(JORVHAL_VPDMA_VER_1AD); }));
    // The allocation error is passed on as it is, unlike the plain -1 of the other start-up
    // failures.
    EXPECT_EQ(r, TRLX_EALLOC);
    EXPECT_TRUE(printed("Desc memory alloc failed!!\n"));
    EXPECT_TRUE(sim::vpdma().posts().empty());
}

/* ------------------------------------------------------------ sizes */

struct SizeCase {
    JorvHal_VpdmaPath path;
    UInt32 format;
    JorvHal_VpdmaMemoryType mem;
    UInt32 width, height;
    Jorv_PlatformCpuRev rev;
    Int32 result;
};

/* "Path4_Tiled_Fmt4097_1920x1080_Rev3": every field but the result. */
std::string sizeName(const SizeCase &c)
{
    // Two cases that differ just in their result would get the same name, which GoogleTest
    // rejects; they would contradict each other anyway.
    return "Path" + std::to_string(static_cast<UInt32>(c.path)) +
           ((JORVHAL_VPDMA_MT_TILEDMEM == c.mem) ? "_Tiled" : "_NonTiled") + "_Fmt" + std::to_string(c.format) +
           "_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_Rev" +
           std::to_string(static_cast<UInt32>(c.rev));
}
void PrintTo(const SizeCase &c, std::ostream *os) { *os << sizeName(c); }

// No simulator set-up here: the size check needs nothing but its arguments and the revision
// variable.
class VpdmaSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(VpdmaSize, Limits)
{
    const SizeCase c = GetParam();
    // This global outlives the test, so each case sets its own value and does not rely on the one
    // before.
    gJorvHal_vpdmaCpuRev = c.rev; /* as the init record gives it */
    EXPECT_EQ(JorvHal_vpdmaIsValidSize(c.path, c.format, c.mem, c.width, c.height), c.result);
}

constexpr UInt32 kYuyv = (UInt32)TRLX_DF_YUV422I_YUYV;
// Stands for a format other than YUYV; the cases need it just to be different.
constexpr UInt32 kOther = kYuyv + 1u;

// Several cases come in pairs around a limit: 1920 and 1921 for tiled primary, 2048 and 2049 for
// the VIP path. A width of 4096 on SEC0 passes on revision 2.0 and on an unknown one but fails on
// 1.1. The BP0 cases each break one rule: tiled memory, too narrow, too low, too high or zero
// width.
INSTANTIATE_TEST_SUITE_P(
    Table, VpdmaSize,
    ::testing::Values(
        SizeCase{JORVHAL_VPDMA_PATH_SEC0, kOther, JORVHAL_VPDMA_MT_NONTILEDMEM, 4096, 1080, JORV_PLATFORM_CPU_REV_2_0, 0},
        SizeCase{JORVHAL_VPDMA_PATH_SEC0, kOther, JORVHAL_VPDMA_MT_NONTILEDMEM, 4096, 1080, JORV_PLATFORM_CPU_REV_UNKNOWN, 0},
        SizeCase{JORVHAL_VPDMA_PATH_SEC0, kOther, JORVHAL_VPDMA_MT_NONTILEDMEM, 4096, 1080, JORV_PLATFORM_CPU_REV_1_1, -3},
        SizeCase{JORVHAL_VPDMA_PATH_PRI, kOther, JORVHAL_VPDMA_MT_TILEDMEM, 1921, 1080, JORV_PLATFORM_CPU_REV_2_1, -3},
        SizeCase{JORVHAL_VPDMA_PATH_PRI, kOther, JORVHAL_VPDMA_MT_TILEDMEM, 1920, 1080, JORV_PLATFORM_CPU_REV_2_1, 0},
        SizeCase{JORVHAL_VPDMA_PATH_BP0, kOther, JORVHAL_VPDMA_MT_TILEDMEM, 720, 480, JORV_PLATFORM_CPU_REV_2_1, -3},
        SizeCase{JORVHAL_VPDMA_PATH_BP0, kOther, JORVHAL_VPDMA_MT_NONTILEDMEM, 23, 480, JORV_PLATFORM_CPU_REV_2_1, -3},
        SizeCase{JORVHAL_VPDMA_PATH_BP0, kOther, JORVHAL_VPDMA_MT_NONTILEDMEM, 720, 7, JORV_PLATFORM_CPU_REV_2_1, -3},
        SizeCase{JORVHAL_VPDMA_PATH_BP0, kOther, JORVHAL_VPDMA_MT_NONTILEDMEM, 720, 2049, JORV_PLATFORM_CPU_REV_2_1, -3},
        SizeCase{JORVHAL_VPDMA_PATH_BP0, kOther, JORVHAL_VPDMA_MT_NONTILEDMEM, 0, 480, JORV_PLATFORM_CPU_REV_2_1, -3},
        SizeCase{JORVHAL_VPDMA_PATH_VIP0_LO_Y, kYuyv, JORVHAL_VPDMA_MT_NONTILEDMEM, 2048, 1080, JORV_PLATFORM_CPU_REV_1_0, 0},
        SizeCase{JORVHAL_VPDMA_PATH_VIP0_LO_Y, kYuyv, JORVHAL_VPDMA_MT_NONTILEDMEM, 2049, 1080, JORV_PLATFORM_CPU_REV_1_0, -3},
        /* The path id is checked before it indexes the table. */
        SizeCase{(JorvHal_VpdmaPath)30, kOther, JORVHAL_VPDMA_MT_NONTILEDMEM, 720, 480, JORV_PLATFORM_CPU_REV_2_1, -3},
        SizeCase{(JorvHal_VpdmaPath)-1, kOther, JORVHAL_VPDMA_MT_NONTILEDMEM, 720, 480, JORV_PLATFORM_CPU_REV_2_1, -3}),
    [](const ::testing::TestParamInfo<SizeCase> &i) { return sizeName(i.param); });

/* ------------------------------------------------ overlays through a list */

struct alignas(16) Overlay {
    UInt32 w[16];
};

/* Loads an overlay with one configuration descriptor on list 7. */
/* The engine reads the overlay from DMA memory: a copy in the test's own,
 * declared as a driver declares its pool. */
void applyThroughList(Overlay &ovly, UInt32 bytes)
{
    static List l;
    static Overlay dma;
    // Keeps the copy inside the 64-byte buffer. A failure here leaves just this helper, and the
    // calling test goes on.
    ASSERT_LE(bytes, sizeof dma);
    Jorv_hostAccessDmaArea(&dma, static_cast<UInt32>(sizeof dma));
    // A snapshot: changes made to the caller's overlay after this point do not reach the engine.
    memcpy(dma.w, ovly.w, bytes);
    JorvHal_vpdmaCreateConfigDesc(l.at(0), JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                  JORVHAL_VPDMA_CCT_INDIRECT, bytes, dma.w, NULL, 0);
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, JorvHal_vpdmaPostList(7u, JORVHAL_VPDMA_LT_NORMAL, l.w, 16u, 1u)); }));
}

// Ties a programming call to the register it touches and the word it should produce there.
struct TopCase {
    const char *name;
    // Called with NULL to write the register directly and with an overlay to write into memory
    // instead; the test compares both ways.
    std::function<void(Ptr)> program;
    UInt32 reg;
    UInt32 word;
};

TEST_F(VpdmaListTest, TopLevelOverlayAppliedByTheListEqualsDirectProgramming)
{
    // Brings the register block into its initial state first, as the expected words build on it.
    ASSERT_TRUE(sim::runInTask([] { JorvHal_jorvInit(NULL); }));
    const TopCase cases[] = {
        {"SD input SEC1", [](Ptr o) { JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_SD, JORVHAL_JORV_VENC_MUX_SRC_SEC1, o); },
         JORVHAL_JORV_CLKC_DPS_OFFSET, 0x40000100u},
        {"main input on", [](Ptr o) { JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_PRI, JORVHAL_JORV_VENC_MUX_SRC_AUX, o); },
         JORVHAL_JORV_CLKC_DPS_OFFSET, 0x20000000u},
        {"VIP1 down-sampler 1", [](Ptr o) {
             JorvHal_jorvVipChrdsMuxSrcSelect(JORVHAL_JORV_VIP_INST_VIP1, JORVHAL_JORV_CHRDS_INST_1,
                                              JORVHAL_JORV_VIP_CHRDS_MUX_SRC_VIP_PORTB, o);
         }, JORVHAL_JORV_CLKC_VIP1DPS_OFFSET, 0x70004000u},
        {"VIP0 RGB low", [](Ptr o) { JorvHal_jorvVipRgbLowEnable(JORVHAL_JORV_VIP_INST_VIP0, 1u, o); },
         JORVHAL_JORV_CLKC_VIP0DPS_OFFSET, 0x40000080u},
    };
    for (const TopCase &c : cases) {
        SCOPED_TRACE(c.name);
        const UInt32 addr = 0x48100000u + c.reg;
        // Saved so that the overlay way can start from the same value as the direct way.
        const UInt32 before = sim::jorvTop().dps(c.reg);
        sim::busClearLog();
        c.program(NULL);
        const UInt32 direct = sim::jorvTop().dps(c.reg);
        ASSERT_EQ(writesTo(addr).size(), 1u);
        EXPECT_EQ(writesTo(addr)[0].value, c.word);

        // Without this restore the register would already hold the result, and an overlay that did
        // nothing would pass the last check.
        sim::jorvTop().poke(c.reg, before);
        Overlay ovly = {};
        UInt32 bytes;
        // The display register has a mux overlay of its own, while the two VIP registers use one
        // made per VIP instance. The size must come from the same family as the overlay.
        if (c.reg == JORVHAL_JORV_CLKC_DPS_OFFSET) {
            JorvHal_vpdmaCreateRegOverlay(gJorvHal_regOvly.muxRegOffset, 1u, ovly.w);
            bytes = JorvHal_jorvGetMuxConfigOvlySize();
        } else {
            JorvHal_jorvVipCreateConfigOvly(c.reg == JORVHAL_JORV_CLKC_VIP0DPS_OFFSET ? JORVHAL_JORV_VIP_INST_VIP0
                                                                                   : JORVHAL_JORV_VIP_INST_VIP1,
                                            ovly.w);
            bytes = JorvHal_jorvGetVipMuxConfigOvlySize();
        }
        // Cleared again so that the direct write above is not taken for one made by the overlay.
        sim::busClearLog();
        c.program(ovly.w);
        EXPECT_TRUE(writesTo(addr).empty()) << "an overlay write leaves the register alone";
        applyThroughList(ovly, bytes);
        // Exactly one write: the list changes the register in one go, with no intermediate value.
        ASSERT_EQ(writesTo(addr).size(), 1u);
        EXPECT_EQ(writesTo(addr)[0].value, c.word);
        EXPECT_EQ(sim::jorvTop().dps(c.reg), direct);
    }
}

// Same comparison for a VIP port, with one difference: enabling the port also clears FIQ status,
// and that part does not wait for the list.
TEST_F(VpdmaListTest, VipPortEnableOverlayAppliedByTheListEqualsDirectProgramming)
{
    sim::RegModel vip0("vip0", JORVHAL_VIP0_PARSER_BASE_ADDRESS, JORVHAL_VIP_REGS_SIZE);
    sim::busAttach(&vip0);
    JorvHal_vipInit(0u, NULL);
    JorvHal_VipHandle h = JorvHal_vipOpen(JORVHAL_VIP_INST_0, JORVHAL_VIP_PORT_B);
    ASSERT_NE(h, nullptr);
    // A start value with several bits set, to show that enabling the port keeps them.
    vip0.poke(JORVHAL_VIP_PORT_B_OFFSET, 0x00000015u);

    JorvHal_vipInstPortEnable(JORVHAL_VIP_INST_0, JORVHAL_VIP_PORT_B, NULL);
    const UInt32 direct = vip0.peek(JORVHAL_VIP_PORT_B_OFFSET);
    // Enabling adds bit 8 and leaves the rest: 0x15 | 0x100 = 0x115.
    EXPECT_EQ(direct, 0x00000115u);

    // Back to the start value, so that the bit seen at the end comes from the list.
    vip0.poke(JORVHAL_VIP_PORT_B_OFFSET, 0x00000015u);
    Overlay ovly = {};
    JorvHal_vpdmaCreateRegOverlay(h->regOffset, 1u, ovly.w);
    // The first overlay word says which register the block is for, taken from the port's
    // regOffset.
    EXPECT_EQ(ovly.w[0], 0x550Cu);
    sim::busClearLog();
    JorvHal_vipInstPortEnable(JORVHAL_VIP_INST_0, JORVHAL_VIP_PORT_B, ovly.w);
    auto fiq = writesTo(JORVHAL_VIP0_PARSER_BASE_ADDRESS + JORVHAL_VIP_FIQ_CLEAR_OFFSET);
    // Both FIQ clear writes reach the bus although an overlay was given, all bits set and then
    // released. The bus log was cleared just before, so they belong to this call.
    ASSERT_EQ(fiq.size(), 2u);
    EXPECT_EQ(fiq[0].value, 0xFFFFFFFFu);
    EXPECT_EQ(fiq[1].value, 0u);
    EXPECT_EQ(vip0.peek(JORVHAL_VIP_PORT_B_OFFSET), 0x00000015u) << "unchanged until the list runs";
    applyThroughList(ovly, h->regOvlySize);
    EXPECT_EQ(vip0.peek(JORVHAL_VIP_PORT_B_OFFSET), direct);
}

} // namespace
