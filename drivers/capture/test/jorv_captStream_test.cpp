/*
 * Capture streaming through the VIP input model: queue, start, the list
 * task's capture of fields into the host's buffers (checked byte by byte
 * against the model's pattern), dequeue, stop, flush; the queue's refusals;
 * start and stop by state.
 */
#include <set>
#include <vector>

#include "drivers/capture/test/jorv_captTestUtil.h"
#include "hal/regs/jorvhal_jorvRegs.h"
#include "sim/soc/vip_input_model.h"

namespace {

using capttest::CaptTest;

// A plane is kPitch * kLines = 64 * 4 = 256 bytes. The same two constants size the buffer, set the
// stream's pitch and drive the pattern check, so a change to one has to keep all three in step.
constexpr UInt32 kPitch = 64;
constexpr UInt32 kLines = 4;

// Shared helpers for the streaming tests: an instance with one known channel, a frame record the
// driver accepts, and the pattern check on a filled buffer. Driver calls that queue, start, stop,
// dequeue or flush are made through inTask, so they run in task context.
class CaptStream : public CaptTest {
protected:
    void SetUp() override
    {
        CaptTest::SetUp();
        (void)sim::vipInput();
    }
    // Changes just the pitch and the channel number of the default arguments, then returns the
    // instance's entry in the driver's global table rather than what create returned. The checks
    // are EXPECTs because gtest's ASSERT macros need a function returning void; a failed create is
    // therefore reported here but does not end the test.
    Jorv_CaptObj *createOne(UInt32 inst, UInt32 chNum)
    {
        Jorv_CaptCreateParams *a = args();
        a->outStreamInfo[0].pitch[0] = kPitch;
        a->channelNumMap[0][0] = chNum;
        Jorv_CaptCreateStatus *st = status();
        EXPECT_NE(nullptr, create(inst, a, st));
        EXPECT_EQ(TRLX_SOK, st->retVal);
        return &gJorv_captCommonObj.captureObj[inst];
    }
    // Builds a frame that queue accepts: record, plane and run-time record all come from host
    // memory, and the plane is aligned to 16 bytes. Zeroing the record leaves timeStamp at 0 and
    // addr[1][0] at NULL, so a test of frame storage has to add the second plane itself.
    TRLX_Frame *frame(UInt32 chNum)
    {
        TRLX_Frame *f = sim::host::allocRecord<TRLX_Frame>();
        memset(f, 0, sizeof(*f));
        f->channelNum = chNum;
        f->addr[0][0] = sim::host::alloc(kPitch * kLines, 16);
        memset(f->addr[0][0], 0, kPitch * kLines);
        f->perFrameCfg = sim::host::allocRecord<Jorv_CaptRtParams>();
        return f;
    }
    // Gives the number of the source field whose pattern fills the buffer. The tests take a
    // negative result to mean that the buffer does not hold exactly one field.
    static Int32 fieldOf(UInt32 vch, const UInt8 *buf)
    {
        return sim::VipInputModel::fieldOf(vch, buf, kPitch, kLines);
    }
};

// Follows six buffers through the whole cycle. They are queued before the start, filled, dequeued,
// and half of them are queued again before the stop; the pointers saved in mine are the reference
// for the count at the end.
TEST_F(CaptStream, FieldsReachTheHostsBuffersInOrderAndEveryBufferComesBackOnce)
{
    Jorv_CaptObj *o = createOne(0, 5);
    sim::VipInputModel::Source src;
    src.periodTicks = 17;
    src.width = 32;
    src.height = kLines;
    sim::vipInput().setSource(0, src);

    TRLX_FrameList *q = list();
    std::set<TRLX_Frame *> mine;
    for (UInt32 i = 0; i < 6; i++) {
        q->frames[i] = frame(5);
        mine.insert(q->frames[i]);
    }
    q->numFrames = 6;
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captQueue(o, q, 0); }));
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStart(o); }));
    EXPECT_EQ(JORV_CAPT_STATE_RUNNING, o->state);
    // Bit 8 of the port A register reads as set while the instance runs and as clear after a stop,
    // so this confirms that start reached the hardware and did not merely change the state field.
    EXPECT_NE(0u, sim::busRead(JORVHAL_VIP0_PARSER_BASE_ADDRESS + JORVHAL_VIP_PORT_A_OFFSET) & (1u << 8));
    EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captStart(o); })) << "a running instance";

    // At 17 ticks a field, 400 ticks bring about 23 fields for six buffers. The empty queue must
    // run dry, which is what makes the dropped count below grow.
    ASSERT_TRUE(sim::runInTask([] { Task_sleep(400); }, 1, 1000000));
    TRLX_FrameList *d = list();
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captDequeue(o, d, 0, 0); }));
    ASSERT_EQ(6u, d->numFrames);
    // The model's pattern depends on the virtual channel that the driver assigned at create, not
    // on the host's channel number 5.
    const UInt32 vch = o->chObj[0][0].vChannelId[0];
    // Starting at -1 lets field 0 pass the strict comparison, while a starting stamp of 0 means
    // that the first captured frame must already carry a nonzero time.
    Int32 lastField = -1;
    UInt32 lastStamp = 0;
    for (UInt32 i = 0; i < d->numFrames; i++) {
        TRLX_Frame *f = d->frames[i];
        EXPECT_EQ(1u, mine.count(f));
        const Int32 k = fieldOf(vch, static_cast<const UInt8 *>(f->addr[0][0]));
        ASSERT_GE(k, 0) << "frame " << i << " holds one field of the pattern";
        // Fields have to rise but need not be consecutive, since those that went to a drop frame
        // leave gaps.
        EXPECT_GT(k, lastField);
        // Even fields carry id 0 and odd ones id 1: field 7 gives 7 & 1 = 1.
        EXPECT_EQ(static_cast<UInt32>(k) & 1u, f->fid);
        EXPECT_GT(f->timeStamp, lastStamp);
        const Jorv_CaptRtParams *rt = static_cast<const Jorv_CaptRtParams *>(f->perFrameCfg);
        // The size is what the driver wrote into the host's run-time record, and it must match the
        // source's 32 by 4.
        EXPECT_EQ(32u, rt->captureOutWidth);
        EXPECT_EQ(kLines, rt->captureOutHeight);
        lastField = k;
        lastStamp = f->timeStamp;
    }
    EXPECT_GT(o->chObj[0][0].droppedFrameCount, 0u) << "the start's drop frame and the dry queue";
    EXPECT_EQ(6u, o->chObj[0][0].captureFrameCount);

    /* Requeue three, stop: every buffer comes back exactly once. */
    TRLX_FrameList *r = list();
    for (UInt32 i = 0; i < 3; i++) {
        r->frames[i] = d->frames[i];
    }
    r->numFrames = 3;
    // Stream 0xFFFF stands in place of a stream number, so the frames are accepted without the
    // caller naming their stream.
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captQueue(o, r, 0xFFFF); }));
    // 30 ticks is less than two field periods, so the stop comes before three buffers can be
    // filled. Finished and unfilled buffers are then both present, and it takes dequeue and flush
    // together to recover them.
    ASSERT_TRUE(sim::runInTask([] { Task_sleep(30); }, 1, 1000000));
    EXPECT_EQ(TRLX_EFAIL, del(o)) << "delete of a running instance";
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
    EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captStop(o); }));
    // A multiset keeps duplicates, so a buffer handed back twice shows as a count of 2; a plain
    // set would hide it.
    std::multiset<TRLX_Frame *> back;
    TRLX_FrameList *got = list();
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captDequeue(o, got, 0, 0); }));
    for (UInt32 i = 0; i < got->numFrames; i++) {
        back.insert(got->frames[i]);
    }
    // Flush reuses the list that dequeue has just filled, so those entries had to be copied into
    // back first.
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captFlush(o, got); }));
    for (UInt32 i = 0; i < got->numFrames; i++) {
        back.insert(got->frames[i]);
    }
    // Frames 3 to 5 of the first dequeue were never queued again. The host still holds them, and
    // they complete the six.
    for (UInt32 i = 3; i < 6; i++) {
        back.insert(d->frames[i]);
    }
    EXPECT_EQ(6u, back.size());
    // A total of six could also come from one buffer returned twice and another lost, so the count
    // is checked for every buffer.
    for (TRLX_Frame *f : mine) {
        EXPECT_EQ(1u, back.count(f));
    }
    EXPECT_EQ(TRLX_SOK, del(o));
}

// Each row pairs a good frame with one made bad by a single change. The call must fail as a whole
// and leave the bad entry in the list, while entries that were accepted are set to NULL.
TEST_F(CaptStream, QueueRefusalsAsATable)
{
    Jorv_CaptObj *o = createOne(0, 5);
    // Instance 2 owns channel 9, so the row using that number tests a channel that exists but
    // belongs to another instance.
    Jorv_CaptObj *o2 = createOne(2, 9);
    struct Case {
        const char *name;
        // Applied to the second frame alone. The first row, for example, moves a 16-byte aligned
        // plane on by 4, which breaks the alignment and nothing else. The last row edits nothing
        // because its fault lies in the stream number.
        std::function<void(TRLX_Frame *)> edit;
        Jorv_CaptObj *handle;
        UInt32 stream;
    } cases[] = {
        {"misaligned plane", [](TRLX_Frame *f) { f->addr[0][0] = static_cast<UInt8 *>(f->addr[0][0]) + 4; }, o, 0},
        {"plane outside host memory", [](TRLX_Frame *f) { f->addr[0][0] = reinterpret_cast<Ptr>(0x1000u); }, o, 0},
        {"no plane", [](TRLX_Frame *f) { f->addr[0][0] = NULL; }, o, 0},
        {"perFrameCfg outside host memory", [](TRLX_Frame *f) { f->perFrameCfg = reinterpret_cast<Ptr>(0x2000u); },
         o, 0},
        {"channel of another instance", [](TRLX_Frame *f) { f->channelNum = 9; }, o, 0},
        {"channel number 256", [](TRLX_Frame *f) { f->channelNum = 256; }, o, 0},
        {"stream the instance lacks", [](TRLX_Frame *) {}, o, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRLX_FrameList *q = list();
        TRLX_Frame *good = frame(5);
        TRLX_Frame *bad = frame(5);
        c.edit(bad);
        q->frames[0] = good;
        q->frames[1] = bad;
        q->numFrames = 2;
        EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captQueue(c.handle, q, c.stream); }));
        EXPECT_EQ(bad, q->frames[1]) << "refused: left in the list";
        TRLX_FrameList *fl = list();
        // Good frames taken in this row have to leave the queue here, or they would add up over
        // the rows towards the limit of 16 for the channel.
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captFlush(o, fl); }));
    }
    /* A frame record outside host memory, a NULL entry, counts 0 and 65. */
    TRLX_FrameList *q = list();
    q->frames[0] = reinterpret_cast<TRLX_Frame *>(0x3000u);
    q->frames[1] = NULL;
    q->frames[2] = frame(9);
    q->numFrames = 3;
    // Handle 0xFF with stream 0xFFFF names no instance, so the frame is routed by its channel
    // number. The two bad entries make the call fail but do not end the walk: the third entry is
    // still taken.
    EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captQueue(reinterpret_cast<Tdrv_Handle>(0xFFu), q, 0xFFFF); }));
    EXPECT_EQ(nullptr, q->frames[2]) << "the good frame went to instance 2";
    q->numFrames = 0;
    EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captQueue(o, q, 0); }));
    q->numFrames = 65;
    EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captQueue(o, q, 0); }));
    /* A frame the list names twice is taken once (the second entry is left). */
    TRLX_FrameList *twice = list();
    // Both entries hold the same pointer. Taking the first sets just that entry to NULL, and the
    // flush below must find one frame, not two.
    twice->frames[0] = twice->frames[1] = frame(5);
    twice->numFrames = 2;
    EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captQueue(o, twice, 0); }));
    EXPECT_EQ(nullptr, twice->frames[0]);
    EXPECT_NE(nullptr, twice->frames[1]);
    TRLX_FrameList *once = list();
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captFlush(o, once); }));
    EXPECT_EQ(1u, once->numFrames);
    /* A 17th frame is refused. */
    TRLX_FrameList *many = list();
    // All 17 frames go to one channel whose queue holds 16. Entries 0 to 15 are taken and entry 16
    // stays with the host, so an EFAIL from queue does not mean that nothing was accepted; the
    // list entries tell which frames were.
    for (UInt32 i = 0; i < 17; i++) {
        many->frames[i] = frame(5);
    }
    many->numFrames = 17;
    EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captQueue(o, many, 0); }));
    EXPECT_NE(nullptr, many->frames[16]);
    EXPECT_EQ(nullptr, many->frames[15]);
    TRLX_FrameList *fl = list();
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captFlush(o, fl); }));
    EXPECT_EQ(16u, fl->numFrames);
    EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captDequeue(o, fl, 4, 0); }));
    EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captDequeue(o, fl, 1, 0); })) << "a stream it lacks";
    EXPECT_EQ(TRLX_SOK, del(o));
    EXPECT_EQ(TRLX_SOK, del(o2));
}

// The plane address is good when queued and bad by the time the list is built, so it has to be
// checked again when a frame is armed, not just in queue.
TEST_F(CaptStream, AnAddressChangedAfterQueueArmsADropAndReturnsTheFrame)
{
    Jorv_CaptObj *o = createOne(0, 5);
    sim::VipInputModel::Source src;
    src.periodTicks = 17;
    src.width = 32;
    src.height = kLines;
    sim::vipInput().setSource(0, src);
    TRLX_FrameList *q = list();
    TRLX_Frame *f = frame(5);
    q->frames[0] = f;
    q->numFrames = 1;
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captQueue(o, q, 0); }));
    // 0x10 is a multiple of 16, so an alignment check alone would let it through.
    f->addr[0][0] = reinterpret_cast<Ptr>(0x10u);
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStart(o); }));
    ASSERT_TRUE(sim::runInTask([] { Task_sleep(100); }, 1, 1000000));
    TRLX_FrameList *d = list();
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captDequeue(o, d, 0, 0); }));
    // About five fields pass in 100 ticks, yet the single frame comes back once, through the
    // normal dequeue path, so the host does not lose it.
    ASSERT_EQ(1u, d->numFrames);
    EXPECT_EQ(f, d->frames[0]);
    EXPECT_EQ(0u, f->timeStamp) << "handed back as not captured";
    EXPECT_TRUE(capttest::printed("no longer valid"));
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
    EXPECT_EQ(TRLX_SOK, del(o));
}

/* Runs the instance for ticks with a source on port A of VIP0. */
class CaptStreamRun : public CaptStream {
protected:
    // Keeps the order create, source, queue, start. With frames at 0 the queue call is skipped,
    // because a list with a count of 0 is refused. More than 16 frames would also fail, since
    // there is one channel.
    Jorv_CaptObj *startWith(const sim::VipInputModel::Source &src, UInt32 frames)
    {
        Jorv_CaptObj *o = createOne(0, 5);
        sim::vipInput().setSource(0, src);
        TRLX_FrameList *q = list();
        for (UInt32 i = 0; i < frames; i++) {
            q->frames[i] = frame(5);
        }
        q->numFrames = frames;
        if (frames > 0) {
            EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captQueue(o, q, 0); }));
        }
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStart(o); }));
        return o;
    }
    // The ASSERT returns from this helper alone, so a failed run is reported while the calling
    // test carries on.
    static void runFor(UInt32 ticks)
    {
        ASSERT_TRUE(sim::runInTask([ticks] { Task_sleep(ticks); }, 1, 1000000));
    }
    // A field period of 17 ticks is just over two of the list clock's 8-tick periods, so at least
    // two wake-ups fall within each field.
    static sim::VipInputModel::Source source()
    {
        sim::VipInputModel::Source src;
        src.periodTicks = 17;
        src.width = 32;
        src.height = kLines;
        return src;
    }
};

TEST_F(CaptStreamRun, RepeatedAndLostFieldIdsAreCounted)
{
    sim::VipInputModel::Source src = source();
    // The neighbouring 1, 1 is the repeated id, and kLostField stands for a field whose descriptor
    // is not written. They must raise two separate counters.
    src.fids = {0, 1, 1, 0, sim::VipInputModel::kLostField, 0, 1};
    Jorv_CaptObj *o = startWith(src, 16);
    // 17 * 14 = 238 ticks is about 14 fields, twice the length of the id list and still fewer than
    // the 16 buffers queued.
    runFor(17 * 14);
    const Jorv_CaptChObj &ch = o->chObj[0][0];
    EXPECT_GT(ch.fidRepeatCount, 0u);
    EXPECT_GT(ch.descNotWrittenCount, 0u);
    TRLX_FrameList *d = list();
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captDequeue(o, d, 0, 0); }));
    ASSERT_GT(d->numFrames, 4u);
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
}

// With the full queue blocked, the list task must drop frames rather than wait for room; if it
// waited, its wake-ups and the stop would hang.
TEST_F(CaptStreamRun, AHostThatNeverDequeuesLosesFramesNotTheListTask)
{
    Jorv_CaptObj *o = createOne(0, 5);
    sim::vipInput().setSource(0, source());
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStart(o); }));
    /* Keep the empty queue full; nothing is ever dequeued. */
    for (UInt32 round = 0; round < 12; round++) {
        TRLX_FrameList *q = list();
        for (UInt32 i = 0; i < 16; i++) {
            q->frames[i] = frame(5);
        }
        // Once earlier frames are still waiting, part of a new batch may be refused. The result of
        // the call is therefore ignored and the loop simply tops the queue up.
        q->numFrames = 16;
        (void)inTask([&] { return Jorv_captQueue(o, q, 0); });
        // Twelve rounds of four field periods give about 48 fields, three times what the full
        // queue can hold.
        runFor(17 * 4);
    }
    const UInt32 posts = gJorv_captLmObj.listPostCount;
    runFor(80);
    // 80 ticks at 8 ticks a wake-up make 10; the bound of 9 allows for one falling just outside
    // the measured span.
    EXPECT_GE(gJorv_captLmObj.listPostCount - posts, 9u) << "wake-ups keep their period";
    EXPECT_EQ(16u, Jorv_streamQueCount(&o->fullQue[0])) << "the full queue holds numCh x 16";
    EXPECT_GT(o->chObj[0][0].droppedFrameCount, 0u);
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); })) << "stop returns";
}

TEST_F(CaptStreamRun, StopResetsThePortFromRevision11AndOnlyDisablesItOn10)
{
    struct Case {
        Jorv_PlatformCpuRev rev;
        bool aborts;
    } cases[] = {{JORV_PLATFORM_CPU_REV_1_0, false}, {JORV_PLATFORM_CPU_REV_1_1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rev);
        // The revision is set in the platform object before create, and again in the instance
        // before stop, so both hold the row's value when stop chooses between abort and plain
        // disable.
        gPlatformCommonObj.cpuRev = c.rev;
        Jorv_CaptObj *o = startWith(source(), 4);
        runFor(40);
        o->cpuRev = static_cast<UInt8>(c.rev);
        // The model's action log carries over from row to row, so the aborts of this stop are
        // counted as a difference.
        const size_t before = sim::vpdma().actionsOf(sim::VpdmaAction::Abort).size();
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
        const size_t aborts = sim::vpdma().actionsOf(sim::VpdmaAction::Abort).size() - before;
        EXPECT_EQ(c.aborts ? 1u : 0u, aborts);
        EXPECT_EQ(0u, sim::busRead(JORVHAL_VIP0_PARSER_BASE_ADDRESS + JORVHAL_VIP_PORT_A_OFFSET) & (1u << 8));
        /* Everything held comes back: 4 frames, none a drop frame. */
        TRLX_FrameList *fl = list();
        TRLX_FrameList *dq = list();
        // Two fields or so arrive in 40 ticks, so the four buffers are split between the full
        // queue and those still held or empty. Their sum is fixed, the split is not.
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captDequeue(o, dq, 0, 0); }));
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captFlush(o, fl); }));
        EXPECT_EQ(4u, fl->numFrames + dq->numFrames);
        for (UInt32 i = 0; i < fl->numFrames; i++) {
            // The driver's own drop frames take part in the list but must never be handed to the
            // host.
            EXPECT_NE(JORV_CAPT_DROP_FRAME_CHANNEL, fl->frames[i]->channelNum);
        }
        /* A restart rebuilds the list. */
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStart(o); }));
        EXPECT_EQ(32u, o->listSize);
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
        EXPECT_EQ(TRLX_SOK, del(o));
    }
}

TEST_F(CaptStreamRun, TheListClockRunsAtEightTicksOnlyWhileAnInstanceRuns)
{
    EXPECT_EQ(0, gJorv_captLmObj.state);
    // No frames are queued: the clock has to follow the running state, not the presence of
    // buffers.
    Jorv_CaptObj *o = startWith(source(), 0);
    EXPECT_EQ(1, gJorv_captLmObj.state);
    EXPECT_TRUE(Clock_isActive(gJorv_captLmObj.clockHndl));
    UInt32 posts = gJorv_captLmObj.listPostCount;
    runFor(80);
    // 80 / 8 = 10 wake-ups exactly.
    EXPECT_EQ(10u, gJorv_captLmObj.listPostCount - posts);
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
    EXPECT_FALSE(Clock_isActive(gJorv_captLmObj.clockHndl)) << "the last stop stops the clock";
    EXPECT_EQ(0, gJorv_captLmObj.state);
    /* Stopped, flushed and deleted: the list task no longer wakes. */
    TRLX_FrameList *fl = list();
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captFlush(o, fl); }));
    EXPECT_EQ(TRLX_SOK, del(o));
    runFor(16); /* a wake-up already due */
    // Both counters are sampled, one for clock calls and one for wake-ups of the list task. In the
    // next 200 ticks a clock still running would add 25 to them.
    const UInt32 ticks = gJorv_captCommonObj.clockTicks;
    const UInt32 loops = gJorv_captLmObj.listPostCount;
    runFor(200);
    EXPECT_EQ(ticks, gJorv_captCommonObj.clockTicks) << "no clock call";
    EXPECT_EQ(loops, gJorv_captLmObj.listPostCount);
    /* The next start starts it again. */
    o = startWith(source(), 0);
    EXPECT_TRUE(Clock_isActive(gJorv_captLmObj.clockHndl));
    posts = gJorv_captLmObj.listPostCount;
    runFor(80);
    EXPECT_EQ(10u, gJorv_captLmObj.listPostCount - posts);
    /* Two instances: the clock runs until the second stops. */
    Jorv_CaptCreateParams *a = args();
    a->outStreamInfo[0].pitch[0] = kPitch;
    a->channelNumMap[0][0] = 7;
    Jorv_CaptCreateStatus *st = status();
    ASSERT_NE(nullptr, create(1, a, st));
    Jorv_CaptObj *o1 = &gJorv_captCommonObj.captureObj[1];
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStart(o1); }));
    // The first instance stops while the second runs, so a stop that halted the clock without
    // looking at other instances would fail the next check.
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
    EXPECT_TRUE(Clock_isActive(gJorv_captLmObj.clockHndl)) << "instance 1 still runs";
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o1); }));
    EXPECT_FALSE(Clock_isActive(gJorv_captLmObj.clockHndl));
}

// In frame storage one record receives two fields, the top in addr[0][0] and the bottom in
// addr[1][0], and must not reach the full queue until the second has arrived.
TEST_F(CaptStreamRun, FrameStorageDeliversEachFrameOnceAfterItsBottomField)
{
    Jorv_CaptObj *o = createOne(0, 5);
    // The storage mode is switched on the created object, in the instance and in its channel
    // alike, before any frame is queued.
    o->frameCapture = TRLX_BUF_FMT_FRAME;
    o->chObj[0][0].frameCapture = TRLX_BUF_FMT_FRAME;
    sim::vipInput().setSource(0, source());
    TRLX_FrameList *q = list();
    for (UInt32 i = 0; i < 8; i++) {
        TRLX_Frame *f = frame(5);
        f->addr[1][0] = sim::host::alloc(kPitch * kLines, 16);
        q->frames[i] = f;
    }
    q->numFrames = 8;
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captQueue(o, q, 0); }));
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStart(o); }));
    // Fourteen field periods make about seven frames, so the eight buffers are enough without
    // running dry.
    runFor(17 * 14);
    TRLX_FrameList *d = list();
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captDequeue(o, d, 0, 0); }));
    ASSERT_GT(d->numFrames, 2u);
    std::set<TRLX_Frame *> seen;
    const UInt32 vch = o->chObj[0][0].vChannelId[0];
    for (UInt32 i = 0; i < d->numFrames; i++) {
        TRLX_Frame *f = d->frames[i];
        EXPECT_TRUE(seen.insert(f).second) << "delivered once";
        EXPECT_EQ(1u, f->fid) << "the bottom field came last";
        const Int32 top = fieldOf(vch, static_cast<const UInt8 *>(f->addr[0][0]));
        const Int32 bottom = fieldOf(vch, static_cast<const UInt8 *>(f->addr[1][0]));
        EXPECT_EQ(0, top & 1);
        // A top field 4 must be paired with bottom field 5; any other number would mean that two
        // frames were mixed in one buffer.
        EXPECT_EQ(top + 1, bottom) << "one frame's two fields";
    }
    /* Two fields a finished frame, and the top field of one still waiting. */
    EXPECT_GE(o->chObj[0][0].captureFrameCount, 2u * d->numFrames);
    // captureFrameCount counts fields here. Five delivered frames give 10, or 11 when a sixth has
    // just its top field.
    EXPECT_LE(o->chObj[0][0].captureFrameCount, 2u * d->numFrames + 1u);
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
}

TEST_F(CaptStream, DequeueLimitsTimeoutsAndFlushOrder)
{
    Jorv_CaptCreateParams *a = args();
    a->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC;
    // Two channels double the full queue to 32 entries, and they make the flush order between
    // channels visible.
    a->numCh = 2;
    a->channelNumMap[0][0] = 5;
    a->channelNumMap[0][1] = 6;
    a->outStreamInfo[0].pitch[0] = kPitch;
    Jorv_CaptCreateStatus *st = status();
    ASSERT_NE(nullptr, create(0, a, st));
    Jorv_CaptObj *o = &gJorv_captCommonObj.captureObj[0];
    /* 70 finished frames waiting (the queue holds 2 x 16: fill it twice). */
    std::vector<TRLX_Frame *> frames;
    for (UInt32 i = 0; i < 70; i++) {
        frames.push_back(frame(5));
    }
    TRLX_FrameList *d = list();
    UInt32 got = 0;
    for (UInt32 i = 0; i < 70; i++) {
        // The frame is placed as finished without a running capture, so the test controls exactly
        // how many are waiting.
        ASSERT_TRUE(capttest::holdFinished(o, 0, frames[i])) << i;
        // The queue reaches 32 at i = 31 and again at i = 63. Each time it is drained, which gives
        // got = 64 and leaves 6 of the 70 for the last dequeue.
        if (Jorv_streamQueCount(&o->fullQue[0]) == 32u) {
            EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captDequeue(o, d, 0, 0); }));
            got += d->numFrames;
        }
    }
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captDequeue(o, d, 0, 0); }));
    EXPECT_EQ(6u, d->numFrames);
    EXPECT_EQ(64u, got);
    /* Time-outs: 0 returns at once, 10 after 10 ticks. */
    UInt32 t0 = 0, t1 = 0;
    // Both tick readings are taken inside the same task as the call, so the time needed to start
    // the task is not measured.
    ASSERT_TRUE(sim::runInTask([&] {
        t0 = Clock_getTicks();
        (void)Jorv_captDequeue(o, d, 0, 0);
        t1 = Clock_getTicks();
    }));
    EXPECT_EQ(t0, t1);
    EXPECT_EQ(0u, d->numFrames);
    ASSERT_TRUE(sim::runInTask([&] {
        t0 = Clock_getTicks();
        (void)Jorv_captDequeue(o, d, 0, 10);
        t1 = Clock_getTicks();
    }));
    // The queue is empty and nothing is capturing, so the wait must last its full 10 ticks.
    EXPECT_EQ(10u, t1 - t0);
    /* Flush: the full queue, then channel 0's held and empty frames, then channel 1's. */
    TRLX_Frame *full = frame(5);
    TRLX_Frame *empty0 = frame(5);
    TRLX_Frame *empty1 = frame(6);
    ASSERT_TRUE(capttest::holdFinished(o, 0, full));
    TRLX_FrameList *q = list();
    // Channel 1's frame is queued ahead of channel 0's. The flush must still return channel 0
    // first, which shows that it walks the channels rather than the order of queueing.
    q->frames[0] = empty1;
    q->frames[1] = empty0;
    q->numFrames = 2;
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captQueue(o, q, 0xFFFF); }));
    TRLX_FrameList *fl = list();
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captFlush(o, fl); }));
    ASSERT_EQ(3u, fl->numFrames);
    EXPECT_EQ(full, fl->frames[0]);
    EXPECT_EQ(empty0, fl->frames[1]);
    EXPECT_EQ(empty1, fl->frames[2]);
    EXPECT_EQ(TRLX_SOK, del(o));
}

// The pointer to the run-time record can change after queue has checked it, so it must be checked
// again before the size is written through it. A bad record costs the host the size, not the
// frame.
TEST_F(CaptStream, ARunTimeRecordTheHostMovedAfterQueueingIsNotWritten)
{
    Jorv_CaptObj *o = createOne(0, 5);
    sim::VipInputModel::Source src;
    src.periodTicks = 17;
    src.width = 32;
    src.height = kLines;
    sim::vipInput().setSource(0, src);
    TRLX_FrameList *q = list();
    for (UInt32 i = 0; i < 4; i++) {
        q->frames[q->numFrames++] = frame(5);
    }
    // The pointers are copied before the call because queue sets the entries it takes to NULL.
    std::vector<TRLX_Frame *> frames(q->frames, q->frames + 4);
    ASSERT_EQ(TRLX_SOK, inTask([&] { return Jorv_captQueue(o, q, 0); }));
    /* After the checks of queue the host points a frame's record at firmware memory. */
    static Jorv_CaptRtParams firmwareWords = {0x5A5A5A5Au, 0x5A5A5A5Au};
    // Changed after queue and before start, so the checks made by queue have already passed on the
    // old pointer.
    frames[0]->perFrameCfg = &firmwareWords;
    ASSERT_EQ(TRLX_SOK, inTask([&] { return Jorv_captControl(o, TRLX_CMD_START, NULL, NULL); }));
    // 150 ticks bring about eight fields for four buffers, time enough for the changed frame to be
    // filled as well.
    ASSERT_TRUE(sim::runInTask([] { Task_sleep(150); }, 1, 1000000));
    TRLX_FrameList *d = list();
    ASSERT_EQ(TRLX_SOK, inTask([&] { return Jorv_captDequeue(o, d, 0, 0); }));
    bool sawMoved = false;
    for (UInt32 i = 0; i < d->numFrames; i++) {
        // The changed frame is left out of the height check since its record must stay untouched;
        // the other three must have theirs written.
        if (d->frames[i] == frames[0]) {
            sawMoved = true;
        } else {
            EXPECT_EQ(kLines, static_cast<const Jorv_CaptRtParams *>(d->frames[i]->perFrameCfg)->captureOutHeight);
        }
    }
    // Without this check the test would also pass if the frame had never been captured, and the
    // untouched words below would prove nothing.
    EXPECT_TRUE(sawMoved) << "the frame itself is captured and returned";
    // A stray write would replace the marker with the source's 32 or 4, so both words are
    // compared.
    EXPECT_EQ(0x5A5A5A5Au, firmwareWords.captureOutWidth);
    EXPECT_EQ(0x5A5A5A5Au, firmwareWords.captureOutHeight);
    ASSERT_EQ(TRLX_SOK, inTask([&] { return Jorv_captControl(o, TRLX_CMD_STOP, NULL, NULL); }));
}

} // namespace
