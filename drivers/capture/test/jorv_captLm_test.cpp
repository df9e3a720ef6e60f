/*
 * Capture list manager: descriptor words as the hardware reads them, the
 * write-back parse, the periodic post's status read-back and statistics,
 * lists longer than one post, and the post's bounded wait, asleep until the
 * list's completion interrupt, for the list's completion.
 */
#include "drivers/capture/test/jorv_captTestUtil.h"
#include "hal/regs/jorvhal_vpdmaRegs.h"

namespace {

using capttest::CaptTest;

class CaptLm : public CaptTest {};

// One descriptor is eight words, 32 bytes, and the alignment keeps the low five address bits zero.
// The tests share this buffer, so each one fills it before relying on its content.
alignas(32) UInt8 gDesc[64];

TEST_F(CaptLm, AfterInitEveryChannelIsUnmapped)
{
    for (UInt32 v = 0; v < JORV_CAPT_LM_NUM_VCH; v++) {
        // 0xFFFF is the mark of a channel without a logical channel. The parse tests depend on it
        // for descriptors that must be refused.
        EXPECT_EQ(0xFFFFu, gJorv_captLmObj.vChannelInfo[v].vChannel2lChannelMap);
    }
    // Both minima start at a high value, so that the first measurement replaces them; starting
    // from zero they would never move.
    EXPECT_EQ(0xFFFFu, gJorv_captLmObj.minListPostTime);
    EXPECT_EQ(0x7FFFFFFFu, gJorv_captLmObj.minLoopCnt);
}

// The expected words are built by hand from the bit positions. For the first case word 3 is
// 0x50000000 for the type, 0x02000000 for bit 25, 0x280000 for channel 40, 0x600 for priority 3
// and 0x28 for the channel again, together 0x52280628. Memory type 1 adds bit 26, but not when the
// address is null: that descriptor loses bit 26 and carries the drop flag, bit 1, in word 4.
TEST_F(CaptLm, AddAndUpdateWordsAreBitExact)
{
    struct Case {
        UInt8 memType;
        bool nullAddr;
        UInt32 w3, w4;
    } cases[] = {
        /* channel 40, priority 3, skip 1, stride 1440 */
        {0, false, (0xAu << 27) | (1u << 25) | (40u << 16) | (3u << 9) | 40u, 1u << 2},
        {1, false, (0xAu << 27) | (1u << 26) | (1u << 25) | (40u << 16) | (3u << 9) | 40u, 0u},
        {1, true, (0xAu << 27) | (1u << 25) | (40u << 16) | (3u << 9) | 40u, (1u << 1)},
    };
    for (const Case &c : cases) {
        // The 0xEE fill exposes a word the driver leaves unwritten: words 1 and 6 have to be
        // cleared by the call, not found clear.
        memset(gDesc, 0xEE, sizeof(gDesc));
        Jorv_CaptLmDataDescAddInfo a = {};
        a.dataType = static_cast<JorvHal_VpdmaChanDT>(1);
        a.priority = 3;
        a.memType = c.memType;
        a.lineSkip = 1;
        a.lineStride = 1440;
        a.addr = c.nullAddr ? NULL : reinterpret_cast<Ptr>(0x80001000u);
        a.maxOutHeight = 5;
        a.vChannel = static_cast<JorvHal_VpdmaChannel>(40);
        a.descAddr = gDesc;
        const UInt32 before = gJorv_captLmObj.vChannelInfo[40].curDescId;
        ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captLmAddDataDesc(&a); }));
        const UInt32 *w = reinterpret_cast<const UInt32 *>(gDesc);
        // Data type 1 lands at bit 26, the line skip at both bit 20 and bit 16, and the stride in
        // the low half: 0x041105A0.
        EXPECT_EQ((1u << 26) | (1u << 20) | (1u << 16) | 1440u, w[0]);
        EXPECT_EQ(0u, w[1]);
        EXPECT_EQ(c.nullAddr ? 0u : 0x80001000u, w[2]);
        EXPECT_EQ(c.w3, w[3]);
        EXPECT_EQ(c.w4, w[4]);
        EXPECT_EQ(5u, w[5]);
        EXPECT_EQ(0u, w[6]);
        // Each added descriptor flips the channel's current id between 0 and 1, so the value
        // before the call is needed to know the one after it.
        EXPECT_EQ(before ^ 1u, gJorv_captLmObj.vChannelInfo[40].curDescId);
    }

    /* Update: write-back on, then a drop with write-back off. */
    Jorv_CaptLmDataDescUpdateInfo u = {};
    u.descAddr = gDesc;
    u.bufAddr = reinterpret_cast<Ptr>(0x80002000u);
    u.enableDescWb = TRUE;
    // The write-back address is a multiple of 32, because word 4 keeps flags in its low five bits.
    // With bit 2 set, the word becomes 0x80003024.
    u.descWrAddr = reinterpret_cast<Ptr>(0x80003020u);
    u.memType = 1;
    u.maxOutHeight = 6;
    u.maxOutWidth = 4;
    u.vChannel = static_cast<JorvHal_VpdmaChannel>(40);
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captLmUpdateDataDesc(&u); }));
    const UInt32 *w = reinterpret_cast<const UInt32 *>(gDesc);
    EXPECT_EQ(0x80003020u | 4u, w[4]);
    EXPECT_EQ(0x80002000u, w[2]);
    EXPECT_NE(0u, w[3] & (1u << 26));
    // The height code sits in the low bits and the width code from bit 4 up: 6 and 4 give 0x46.
    EXPECT_EQ(6u | (4u << 4), w[5]);
    const UInt32 drops = gJorv_captLmObj.dropFrameCount;
    // A null buffer turns the same descriptor into a drop. Word 4 is then exactly 2, so nothing of
    // the earlier write-back address may remain, and bit 26 goes although memType is still 1.
    u.bufAddr = NULL;
    u.enableDescWb = FALSE;
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captLmUpdateDataDesc(&u); }));
    EXPECT_EQ(2u, w[4]);
    EXPECT_EQ(0u, w[2]);
    EXPECT_EQ(0u, w[3] & (1u << 26));
    EXPECT_EQ(drops + 1u, gJorv_captLmObj.dropFrameCount);
}

// The slot is filled as the hardware would: field id at bit 24 of word 0, channel 60 in word 3,
// width over height in word 4. The first parse has to use the slot up, because the second call on
// the same memory must return -1 and count one error. The outputs still hold the first call's
// values afterwards.
TEST_F(CaptLm, AWriteBackSlotParsesOnce)
{
    UInt32 *w = reinterpret_cast<UInt32 *>(gDesc);
    memset(gDesc, 0, sizeof(gDesc));
    w[0] = 1u << 24;
    w[3] = (0xAu << 27) | (60u << 16);
    w[4] = (720u << 16) | 240u;
    // 9 is no field id, so reading 1 later proves that the parse stored it.
    UInt32 fid = 9, width = 0, height = 0;
    const UInt32 errs = gJorv_captLmObj.errorDescWrCount;
    Int32 r1 = 1, r2 = 1;
    ASSERT_TRUE(sim::runInTask([&] {
        r1 = Jorv_captLmParseDescWrInfo(gDesc, NULL, 60, &fid, &width, &height);
        r2 = Jorv_captLmParseDescWrInfo(gDesc, NULL, 60, &fid, &width, &height);
    }));
    EXPECT_EQ(0, r1);
    EXPECT_EQ(-1, r2);
    EXPECT_EQ(1u, fid);
    EXPECT_EQ(720u, width);
    EXPECT_EQ(240u, height);
    EXPECT_EQ(errs + 1u, gJorv_captLmObj.errorDescWrCount);
}

// Channel 150 is not mapped, so each parse fails and is logged. The log holds 500 entries while
// the counter runs on: the 501st, with address 500, overwrites entry 0.
TEST_F(CaptLm, UnmappedDescriptorsAreLoggedInARing)
{
    UInt32 *w = reinterpret_cast<UInt32 *>(gDesc);
    memset(gDesc, 0, sizeof(gDesc));
    w[3] = (0xAu << 27) | (150u << 16);
    Jorv_CaptLmDataDescParseInfo p = {};
    p.descAddr = gDesc;
    Int32 r = 0;
    ASSERT_TRUE(sim::runInTask([&] {
        for (UInt32 i = 0; i < 501; i++) {
            // The loop index serves as the buffer address and so tells which descriptor a log
            // entry came from.
            w[2] = i;
            r = Jorv_captLmParseDataDesc(&p);
        }
    }));
    EXPECT_EQ(-1, r);
    EXPECT_EQ(501u, gJorv_captLmObj.errorDescCount);
    EXPECT_EQ(500u, gJorv_captLmObj.errorDescInfo[0].addr);
    EXPECT_EQ(150u, gJorv_captLmObj.errorDescInfo[0].vChannel);
}

// The first status read reports all eight descriptors consumed, 0xFF, and the model then supplies
// a different second read. A second read of 0x09 makes the post return 1 and counts a special
// condition; 0x0B leaves the result at 0xFF and the counter alone.
TEST_F(CaptLm, SpecialStatusesTakeTheSecondRead)
{
    const UInt32 list = gJorv_captLmObj.hwListNum;
    UInt8 *mem = gJorv_captListMem;
    struct Case {
        UInt32 second;
        UInt32 expected;
        UInt32 special;
    } cases[] = {{0x09u, 1u, 1u}, {0x0Bu, 0xFFu, 0u}};
    for (const Case &c : cases) {
        sim::vpdma().setConsumedMask(list, 0xFFu);
        sim::vpdma().setSecondDeadRead(list, c.second);
        const UInt32 before = gJorv_captLmObj.pidSpecialConditionCount;
        UInt32 st = 0;
        ASSERT_TRUE(sim::runInTask([&] { st = Jorv_captLmPostDescList(mem, 32); }));
        EXPECT_EQ(c.expected, st);
        EXPECT_EQ(before + c.special, gJorv_captLmObj.pidSpecialConditionCount);
    }
}

// Twelve descriptors of 32 bytes make 384 bytes, which go out as 256 and then 128, eight
// descriptors and four. The second post's four status bits are moved up behind the first post's
// eight, so bit n of the result stands for descriptor n of the whole list and the mask is 0xFFF.
TEST_F(CaptLm, ListsLongerThanOnePostGoOutInPieces)
{
    const UInt32 list = gJorv_captLmObj.hwListNum;
    UInt8 *mem = gJorv_captListMem;
    for (UInt32 d = 0; d < 12; d++) {
        Jorv_CaptLmDataDescAddInfo a = {};
        a.lineStride = 1440;
        // With null addresses these are drop descriptors, so no frame buffers are needed.
        a.addr = NULL;
        a.vChannel = static_cast<JorvHal_VpdmaChannel>(38 + d);
        a.descAddr = mem + 32 * d;
        ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captLmAddDataDesc(&a); }));
    }
    const size_t postsBefore = sim::vpdma().postsOf(list).size();
    UInt32 mask = 0;
    ASSERT_TRUE(sim::runInTask([&] { mask = Jorv_captLmPostDescListAll(mem, 12 * 32); }));
    const std::vector<sim::VpdmaPostedList> posts = sim::vpdma().postsOf(list);
    ASSERT_EQ(postsBefore + 2u, posts.size());
    EXPECT_EQ(256u, posts[postsBefore].sizeBytes);
    EXPECT_EQ(128u, posts[postsBefore + 1].sizeBytes);
    EXPECT_EQ(0xFFFu, mask);
    EXPECT_EQ(2u, gJorv_captLmObj.listPostCount);
}

} // namespace

namespace {

using capttest::CaptTest;

class CaptLmStall : public CaptTest {};

/* Keeps the capture list busy for 9 ticks. */
void releaseLater(UArg, UArg)
{
    // Nine ticks hold the post just beyond the 8 that the stall test requires.
    Task_sleep(9);
    sim::vpdma().releaseBusy(gJorv_captLmObj.hwListNum);
}

// The list is made busy and the releasing task created before the post, since the post waits for a
// list that only this task frees early.
void slowPost(UInt8 *mem)
{
    sim::vpdma().forceBusy(gJorv_captLmObj.hwListNum, false);
    Task_Params tp;
    Task_Params_init(&tp);
    tp.priority = 2;
    Task_Handle t = Task_create(releaseLater, &tp);
    (void)Jorv_captLmPostDescList(mem, 32);
    // This tick lets the helper return from its release before it is deleted.
    Task_sleep(1);
    Task_delete(&t);
}

TEST_F(CaptLmStall, ASlowPostCountsAStallAndThe501stIsNotStored)
{
    UInt8 *mem = gJorv_captListMem;
    UInt32 t0 = 0;
    ASSERT_TRUE(sim::runInTask([&] {
        t0 = Clock_getTicks();
        slowPost(mem);
    }));
    ASSERT_GT(gJorv_captLmObj.maxListPostTime, 8u);
    EXPECT_EQ(1u, gJorv_captLmObj.listStallCount);
    // The time stamp is the tick at which the post began, not the one at which the stall was
    // noticed.
    EXPECT_EQ(t0, gJorv_captLmObj.listStallTimestamp[0]);
    // The stall log is set to full by hand. A further stall may only raise the counter; the marker
    // in the last entry must survive, unlike in the error descriptor log, which wraps round.
    gJorv_captLmObj.listStallCount = 500;
    gJorv_captLmObj.listStallTimestamp[499] = 0x1234;
    ASSERT_TRUE(sim::runInTask([&] { slowPost(mem); }));
    EXPECT_EQ(501u, gJorv_captLmObj.listStallCount);
    EXPECT_EQ(0x1234u, gJorv_captLmObj.listStallTimestamp[499]);
}

} // namespace

namespace {

using capttest::CaptTest;

/* The VPDMA's list-complete status register, counted: reads and writes go
 * to the VPDMA model's register; with `hide` the status reads as clear (a
 * completion the hardware never reports). */
class ListStatusCounter : public sim::RegModel {
public:
    static constexpr UInt32 kOffset = JORVHAL_VPDMA_INT0_LIST0_INT_STAT_OFFSET;
    ListStatusCounter() : RegModel("capture list status", sim::VpdmaModel::BASE + kOffset, 4u)
    {
        sim::busAttach(this);
    }
    UInt32 read(UInt32) override
    {
        reads++;
        return hide ? 0u : sim::vpdma().peek(kOffset);
    }
    // Writes are passed on even with hide set, so the driver's clearing of the status still
    // reaches the model.
    void write(UInt32, UInt32 value) override { sim::vpdma().write(kOffset, value); }
    UInt32 reads = 0;
    bool hide = false;
};

class CaptLmWait : public CaptTest {};

// The number of status reads is what tells sleeping from polling: a busy loop would read the
// register far more often within one tick. A wait that sleeps reads about once per wake-up, so
// even the completion that is never reported stays within JORV_CAPT_LM_COMPLETE_TICKS plus two
// reads.
TEST_F(CaptLmWait, APostWaitsForItsListsCompletionAsleepNeverInABusyLoop)
{
    UInt8 *mem = gJorv_captListMem;
    struct Case {
        const char *name;
        UInt32 delay;      /* ticks the list runs */
        bool hidden;       /* the completion is never reported */
        UInt32 maxReads;   /* of the status register (a wake left from the list before costs one) */
        UInt32 ticks;      /* the post takes */
        UInt32 timeouts;   /* of the first wait */
    } cases[] = {
        {"a list that completes at once", 0u, false, 1u, 0u, 0u},
        {"a list that runs a tick: its interrupt ends the wait", 1u, false, 3u, 1u, 0u},
        {"a completion never reported", 0u, true, 2u + JORV_CAPT_LM_COMPLETE_TICKS, JORV_CAPT_LM_COMPLETE_TICKS, 1u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new counter for each case starts its reads at zero, while the driver's timeout
        // counters carry over and are compared by difference.
        ListStatusCounter status;
        status.hide = c.hidden;
        sim::vpdma().setCompletionDelay(c.delay);
        const UInt32 timeouts = gJorv_captLmObj.intcTimeoutCount;
        const UInt32 timeouts2 = gJorv_captLmObj.intcTimeoutCount2;
        UInt32 t0 = 0, t1 = 0;
        ASSERT_TRUE(sim::runInTask([&] {
            t0 = Clock_getTicks();
            (void)Jorv_captLmPostDescList(mem, 32);
            t1 = Clock_getTicks();
        }));
        // The model outlives the case, so its delay is put back before anything else posts a list.
        sim::vpdma().setCompletionDelay(0u);
        EXPECT_LE(status.reads, c.maxReads);
        EXPECT_EQ(c.ticks, t1 - t0) << "as long as the list runs, or the bound";
        EXPECT_EQ(timeouts + c.timeouts, gJorv_captLmObj.intcTimeoutCount);
        EXPECT_EQ(timeouts2, gJorv_captLmObj.intcTimeoutCount2) << "the stopped list is idle at once";
        // This holds for the hidden completion too: after a timeout the post must not leave the
        // list running.
        EXPECT_FALSE(sim::vpdma().listBusy(gJorv_captLmObj.hwListNum));
    }
}

} // namespace
