/*
 * Capture streaming, one list-task wake-up at a time: which frame each
 * consumed set finishes, what stop hands back, a start that waits behind
 * another, the received height of a 4:2:0 chroma plane, and the frame
 * storage's error route and field re-programming.
 *
 * The source ends a field every 4 ticks, so at every wake-up (every 8
 * ticks) each descriptor posted at the one before has been consumed. The
 * tests look half a period after each wake-up.
 */
#include <vector>

#include "drivers/capture/test/jorv_captTestUtil.h"
#include "sim/soc/vip_input_model.h"

namespace {

using capttest::CaptTest;

constexpr UInt32 kPitch = 64;
constexpr UInt32 kLines = 4;
constexpr UInt32 kChNum = 5;

class CaptSteps : public CaptTest {
protected:
    void SetUp() override
    {
        CaptTest::SetUp();
        (void)sim::vipInput();
    }

    /* Instance inst, one channel (number kChNum) of format df. */
    Jorv_CaptObj *make(UInt32 inst = 0, UInt32 df = TRLX_DF_YUV422I_YUYV)
    {
        Jorv_CaptCreateParams *a = args();
        a->outStreamInfo[0].dataFormat = df;
        a->outStreamInfo[0].pitch[0] = kPitch;
        a->outStreamInfo[0].pitch[1] = kPitch;
        if (TRLX_DF_RGB24_888 == df) {
            a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_24BIT;
            a->inDataFormat = TRLX_DF_RGB24_888;
        }
        a->channelNumMap[0][0] = kChNum;
        Jorv_CaptCreateStatus *st = status();
        EXPECT_NE(nullptr, create(inst, a, st));
        EXPECT_EQ(TRLX_SOK, st->retVal);
        return &gJorv_captCommonObj.captureObj[inst];
    }
    static sim::VipInputModel::Source source()
    {
        sim::VipInputModel::Source s;
        s.periodTicks = 4;
        s.width = kPitch / 2;
        s.height = kLines;
        return s;
    }
    /* n host frames of the channel, both fields' planes, queued in order. */
    static std::vector<TRLX_Frame *> queue(Jorv_CaptObj *o, UInt32 n)
    {
        std::vector<TRLX_Frame *> v;
        TRLX_FrameList *q = list();
        for (UInt32 i = 0; i < n; i++) {
            TRLX_Frame *f = sim::host::allocRecord<TRLX_Frame>();
            memset(f, 0, sizeof(*f));
            f->channelNum = kChNum;
            for (UInt32 fld = 0; fld < 2; fld++) {
                f->addr[fld][0] = sim::host::alloc(kPitch * kLines, 16);
                f->addr[fld][1] = sim::host::alloc(kPitch * kLines, 16);
            }
            f->perFrameCfg = sim::host::allocRecord<Jorv_CaptRtParams>();
            q->frames[q->numFrames++] = f;
            v.push_back(f);
        }
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captQueue(o, q, 0); }));
        return v;
    }
    static TRLX_FrameList *list()
    {
        TRLX_FrameList *l = sim::host::allocRecord<TRLX_FrameList>();
        memset(l, 0, sizeof(*l));
        return l;
    }
    static Int32 inTask(const std::function<Int32()> &fn)
    {
        Int32 r = -99;
        EXPECT_TRUE(sim::runInTask([&] { r = fn(); }, 1, 1000000));
        return r;
    }
    /* Starts; returns half a period after the first wake-up. */
    static void start(Jorv_CaptObj *o)
    {
        EXPECT_EQ(TRLX_SOK, inTask([&] {
            const Int32 r = Jorv_captStart(o);
            Task_sleep(JORV_CAPT_LIST_PERIOD / 2);
            return r;
        }));
    }
    /* The next wake-up; returns half a period after it, with its tick. */
    static UInt32 step()
    {
        UInt32 t = 0;
        EXPECT_TRUE(sim::runInTask([&] {
            Task_sleep(JORV_CAPT_LIST_PERIOD);
            t = Clock_getTicks() - JORV_CAPT_LIST_PERIOD / 2;
        }));
        return t;
    }
    static std::vector<TRLX_Frame *> dequeue(Jorv_CaptObj *o)
    {
        TRLX_FrameList *d = list();
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captDequeue(o, d, 0, 0); }));
        return std::vector<TRLX_Frame *>(d->frames, d->frames + d->numFrames);
    }
    static std::vector<TRLX_Frame *> flush(Jorv_CaptObj *o)
    {
        TRLX_FrameList *d = list();
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captFlush(o, d); }));
        return std::vector<TRLX_Frame *>(d->frames, d->frames + d->numFrames);
    }
    static Int32 fieldOf(const Jorv_CaptChObj &ch, const Ptr buf)
    {
        return sim::VipInputModel::fieldOf(ch.vChannelId[0], static_cast<const UInt8 *>(buf), kPitch, kLines);
    }
};

TEST_F(CaptSteps, EachConsumedSetFinishesTheFrameArmedThreeSetsEarlier)
{
    Jorv_CaptObj *o = make();
    sim::VipInputModel::Source src = source();
    src.fids = {1, 1, 0, 1, 0, 0, 1};
    sim::vipInput().setSource(0, src);
    const std::vector<TRLX_Frame *> f = queue(o, 12);
    const Jorv_CaptChObj &ch = o->chObj[0][0];
    start(o);
    for (UInt32 set = 1; set <= 10; set++) {
        SCOPED_TRACE(set);
        const UInt32 tick = (1 == set) ? 0 : step();
        const std::vector<TRLX_Frame *> got = dequeue(o);
        /* Sets 1 and 2 fill the temporary queue; set 3 finishes the start's
         * drop frame; set n finishes the frame set n - 3 armed. */
        EXPECT_EQ((set >= 3) ? 1u : 0u, ch.droppedFrameCount);
        EXPECT_EQ((set >= 4) ? set - 3 : 0u, ch.captureFrameCount);
        if (set < 4) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(f[set - 4], got[0]);
        EXPECT_EQ(tick, got[0]->timeStamp) << "the scan's tick";
        const Int32 field = fieldOf(ch, got[0]->addr[0][0]);
        ASSERT_GE(field, 0);
        EXPECT_EQ(src.fids[static_cast<UInt32>(field) % src.fids.size()], got[0]->fid) << "field " << field;
    }
    EXPECT_GT(ch.fidRepeatCount, 0u);
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
}

TEST_F(CaptSteps, StopHandsBackTheHeldFramesOldestFirstBehindSixteenWaiting)
{
    struct Case {
        UInt32 sets;     /* wake-ups before the stop, one host frame each */
        UInt32 finished; /* of them delivered */
    } cases[] = {
        {2, 0}, /* the temporary queue still holds the start's drop frame */
        {5, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sets);
        Jorv_CaptObj *o = make();
        sim::vipInput().setSource(0, source());
        const std::vector<TRLX_Frame *> f = queue(o, c.sets);
        start(o);
        for (UInt32 s = 1; s < c.sets; s++) {
            (void)step();
        }
        /* The host refills the empty queue to its 16 while three frames are held. */
        const std::vector<TRLX_Frame *> waiting = queue(o, 16);
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
        std::vector<TRLX_Frame *> expected(f.begin(), f.begin() + c.finished);
        expected.insert(expected.end(), waiting.begin(), waiting.end());
        for (UInt32 k = (c.sets >= 3) ? c.sets - 3 : 0; k < c.sets; k++) {
            expected.push_back(f[k]);
        }
        EXPECT_EQ(expected, flush(o)) << "full queue, the 16 waiting, then the held frames oldest first";
        EXPECT_TRUE(flush(o).empty());
        EXPECT_EQ(TRLX_SOK, del(o));
    }
}

struct SecondStart {
    Jorv_CaptObj *o;
    Int32 result;
    UInt32 called;
    UInt32 returned;
};

void secondStart(UArg arg, UArg)
{
    SecondStart *s = reinterpret_cast<SecondStart *>(arg);
    Task_sleep(1);
    s->called = Clock_getTicks();
    s->result = Jorv_captStart(s->o);
    s->returned = Clock_getTicks();
}

TEST_F(CaptSteps, ASecondStartWaitsBehindTheFirstThenFails)
{
    Jorv_CaptObj *o = make();
    SecondStart second = {o, -99, 0, 0};
    UInt32 t0 = 0, t1 = 0;
    Int32 first = -99;
    ASSERT_TRUE(sim::runInTask([&] {
        Task_Params tp;
        Task_Params_init(&tp);
        tp.priority = 2;
        tp.arg0 = reinterpret_cast<UArg>(&second);
        Task_Handle t = Task_create(secondStart, &tp);
        t0 = Clock_getTicks();
        first = Jorv_captStart(o);
        t1 = Clock_getTicks();
        EXPECT_EQ(Task_Mode_TERMINATED, Task_getMode(t));
        Task_delete(&t);
    }));
    EXPECT_EQ(TRLX_SOK, first);
    EXPECT_GT(t1, t0 + 1) << "the first start waits for a wake-up";
    EXPECT_EQ(t0 + 1, second.called) << "made while the first waits";
    EXPECT_EQ(TRLX_EFAIL, second.result);
    EXPECT_EQ(t1, second.returned) << "blocked until the first had the instance running";
    EXPECT_EQ(JORV_CAPT_STATE_RUNNING, o->state);
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
}

} // namespace
