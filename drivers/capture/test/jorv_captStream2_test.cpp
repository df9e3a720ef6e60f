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
#include <algorithm>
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
    constexpr UInt32 kLost = sim::VipInputModel::kLostField;
    src.fids = {1, 1, 0, kLost, 0, 0, 1};
    sim::vipInput().setSource(0, src);
    const std::vector<TRLX_Frame *> f = queue(o, 12);
    const Jorv_CaptChObj &ch = o->chObj[0][0];
    start(o);
    Int32 lastFid = -1;
    UInt32 lost = 0;
    for (UInt32 set = 1; set <= 16; set++) {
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
        EXPECT_EQ(f[(set - 4) % f.size()], got[0]);
        EXPECT_EQ(tick, got[0]->timeStamp) << "the scan's tick";
        const Int32 field = fieldOf(ch, got[0]->addr[0][0]);
        ASSERT_GE(field, 0);
        const UInt32 sent = src.fids[static_cast<UInt32>(field) % src.fids.size()];
        if (kLost != sent) {
            EXPECT_EQ(sent, got[0]->fid) << "field " << field;
        } else if (lastFid >= 0) {
            lost++;
            EXPECT_EQ(1u - static_cast<UInt32>(lastFid), got[0]->fid) << "a lost write-back: the other field";
        }
        lastFid = static_cast<Int32>(got[0]->fid);
        /* Back for reuse, behind the ones waiting. */
        TRLX_FrameList *q = list();
        q->frames[0] = got[0];
        q->numFrames = 1;
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captQueue(o, q, 0); }));
    }
    EXPECT_GT(lost, 0u);
    EXPECT_EQ(lost, ch.descNotWrittenCount);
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

/* The completion record the hardware writes for a descriptor's buffer. */
void hardwareWrote(UInt8 *slot, const UInt8 *desc, UInt32 vch, UInt32 fid, UInt32 width, UInt32 lines)
{
    UInt32 *rec = reinterpret_cast<UInt32 *>(slot);
    memcpy(rec, desc, 32);
    rec[0] = JorvHal_VpdmaDdFieldId::set(rec[0], fid);
    rec[3] = JorvHal_VpdmaDdChannel::set(rec[3], vch);
    rec[4] = JorvHal_VpdmaDdHigh16::put(width) | JorvHal_VpdmaDdLow16::put(lines);
}

TEST_F(CaptSteps, AFourTwoZeroChromaPlaneReadFirstReportsTwiceItsLinesRgbDoesNot)
{
    struct Case {
        const char *name;
        UInt32 df;
        UInt32 plane;    /* the only descriptor the set consumed */
        UInt32 lines;    /* written by the hardware */
        UInt32 reported; /* the frame's received height */
        bool type6;      /* the plane's data type has the 4:2:0 chroma number */
    } cases[] = {
        {"4:2:0, chroma first", TRLX_DF_YUV420SP_UV, 1, 120, 240, true},
        {"4:2:0, luma first", TRLX_DF_YUV420SP_UV, 0, 240, 240, false},
        {"RGB 888", TRLX_DF_RGB24_888, 0, 240, 240, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Jorv_CaptObj *o = make(0, c.df);
        Jorv_CaptChObj *ch = &o->chObj[0][0];
        /* RGB 888 data shares its type number with the 4:2:0 chroma plane. */
        EXPECT_EQ(c.type6, JORVHAL_VPDMA_CHANDT_C420 == ch->vChannelDataType[c.plane]);
        const std::vector<TRLX_Frame *> f = queue(o, 2);
        Ptr rts[2] = {f[0]->perFrameCfg, f[1]->perFrameCfg};
        start(o);
        ASSERT_TRUE(sim::runInTask([&] {
            (void)Jorv_captLmLock();
            /* Held: f[0] (its slot written) oldest, then f[1]. */
            Jorv_StreamRec held[2] = {capttest::takeRecord(ch, f[0]), capttest::takeRecord(ch, f[1])};
            Jorv_StreamRec own = Jorv_streamNone();
            while (TRUE == Jorv_streamQueGet(&ch->tmpQue, &own, JORV_STREAM_NO_WAIT)) {
                EXPECT_EQ(JORV_STREAM_OWN, own.state) << "only drop frames besides";
            }
            UInt8 *slot = ch->writeDescAddr[c.plane][5];
            hardwareWrote(slot, o->listAddr + 32 * c.plane, ch->vChannelId[c.plane], 0, 360, c.lines);
            for (UInt32 k = 0; k < 2; k++) {
                ASSERT_EQ(f[k], held[k].buf);
                held[k].slot = (0 == k) ? slot : NULL;
                held[k].rt = rts[k];
                Jorv_streamMove(&o->frames, &held[k], JORV_STREAM_ACTIVE);
                ASSERT_EQ(TRUE, Jorv_streamQuePut(&ch->tmpQue, &held[k]));
            }
            ch->vChannelRecv = 0;
            o->descMask = 1u << c.plane;
            (void)Jorv_captTskUpdateList();
            Jorv_captLmUnlock();
        }));
        const std::vector<TRLX_Frame *> got = dequeue(o);
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(f[0], got[0]);
        const Jorv_CaptRtParams *rt = static_cast<const Jorv_CaptRtParams *>(got[0]->perFrameCfg);
        EXPECT_EQ(360u, rt->captureOutWidth);
        EXPECT_EQ(c.reported, rt->captureOutHeight);
        EXPECT_EQ(c.reported, ch->maxRecvFrameHeight);
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
        (void)flush(o);
        EXPECT_EQ(TRLX_SOK, del(o));
    }
}

/* Frame storage: the source ends a field every 17 ticks, at most one a
 * wake-up, starting after the first wake-up with a top field. */
class CaptFrames : public CaptSteps {
protected:
    Jorv_CaptObj *startFrames(const std::vector<UInt32> &fids, UInt32 returnErrFrm)
    {
        sim::vipInput().reset(); /* the field count starts again at 0, a top field */
        Jorv_CaptObj *o = make();
        Jorv_CaptStorageParams *sp = sim::host::allocRecord<Jorv_CaptStorageParams>();
        memset(sp, 0, sizeof(*sp));
        sp->bufferFmt = TRLX_BUF_FMT_FRAME;
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captSetStorageFmt(o, sp); }));
        UInt32 *err = sim::host::allocRecord<UInt32>();
        *err = returnErrFrm;
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captControl(o, JORV_CAPT_CMD_RETURN_ERR_FRAMES, err, NULL); }));
        frames_ = queue(o, 16);
        start(o);
        /* Its first field fills the first frame's top field. */
        sim::VipInputModel::Source src = source();
        src.periodTicks = 17;
        src.fids = fids;
        sim::vipInput().setSource(0, src);
        return o;
    }
    /* Wake-ups until one finds a set consumed. */
    static void nextSet(const Jorv_CaptChObj &ch)
    {
        const UInt32 count = ch.frameCount;
        for (UInt32 i = 0; (i < 4) && (count == ch.frameCount); i++) {
            (void)step();
        }
        ASSERT_NE(count, ch.frameCount) << "a field within four wake-ups";
    }
    /* Which field of the host frames a descriptor's buffer address is (-1: none). */
    Int32 fieldArmed(UInt32 addr) const
    {
        for (const TRLX_Frame *f : frames_) {
            for (Int32 k = 0; k < 2; k++) {
                if (Jorv_ptrToAddr(f->addr[k][0]) == addr) {
                    return k;
                }
            }
        }
        return -1;
    }
    std::vector<TRLX_Frame *> frames_;
};

TEST_F(CaptFrames, AFieldReportedOppositeToTheExpectedOneReprogramsTheOtherField)
{
    struct Case {
        const char *name;
        std::vector<UInt32> fids;
    } cases[] = {
        {"a repeated bottom field", {0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {"a repeated top field", {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Jorv_CaptObj *o = startFrames(c.fids, 0);
        const Jorv_CaptChObj &ch = o->chObj[0][0];
        const UInt32 *w = reinterpret_cast<const UInt32 *>(o->listAddr);
        /* The sets up to the first whose field is not the one programmed
         * (the first three programme the first frames). */
        UInt32 sets = 0;
        UInt32 armedBefore = 0;
        do {
            armedBefore = w[2];
            nextSet(ch);
            sets++;
        } while (((sets < 3) || (ch.expectedFid == ch.curFid)) && (sets < 16));
        ASSERT_LT(sets, 16u);
        EXPECT_GT(sets, 4u) << "frames were regular before";
        /* The descriptor now carries the field opposite to the reported one:
         * the field the re-arm before carried, not the next in turn. */
        const UInt32 other = 1 - ch.curFid;
        EXPECT_EQ(Jorv_ptrToAddr(static_cast<const TRLX_Frame *>(ch.nxtFrame.buf)->addr[other][0]), w[2]);
        EXPECT_EQ(fieldArmed(armedBefore), fieldArmed(w[2])) << "the same field again, not the next in turn";
        EXPECT_EQ(Jorv_ptrToAddr(static_cast<const UInt8 *>(ch.nxtFrame.slot) + 32 * other), w[4] & ~0x1Fu)
            << "and its write-back entry";
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
        (void)dequeue(o);
        (void)flush(o);
        EXPECT_EQ(TRLX_SOK, del(o));
    }
}

TEST_F(CaptFrames, ABottomFieldWithoutItsTopReachesTheHostOnlyWithReturnErrFrm)
{
    for (UInt32 returnErr = 0; returnErr < 2; returnErr++) {
        SCOPED_TRACE(returnErr);
        Jorv_CaptObj *o = startFrames({}, returnErr);
        Jorv_CaptChObj *ch = &o->chObj[0][0];
        for (UInt32 s = 0; s < 6; s++) {
            nextSet(*ch);
        }
        std::vector<TRLX_Frame *> got = dequeue(o);
        ASSERT_FALSE(got.empty()) << "regular frames first";
        sim::vipInput().source(0).stopped = true;
        TRLX_Frame *p = static_cast<TRLX_Frame *>(ch->prevFrame.buf);
        ASSERT_NE(nullptr, p);
        ASSERT_NE(JORV_CAPT_DROP_FRAME_CHANNEL, p->channelNum);
        /* The next set examines p's bottom field, which the hardware wrote,
         * while its top field is not counted as captured. */
        ASSERT_TRUE(sim::runInTask([&] {
            (void)Jorv_captLmLock();
            ch->evenFieldCaptured = 0;
            ch->programmedField[ch->expectedDescSet] = 1;
            hardwareWrote(static_cast<UInt8 *>(ch->prevFrame.slot) + 32, o->listAddr, ch->vChannelId[0], 1, kPitch / 2,
                          kLines);
            ch->vChannelRecv = 0;
            o->descMask = 1;
            (void)Jorv_captTskUpdateList();
            Jorv_captLmUnlock();
        }));
        EXPECT_EQ(1u, ch->expectedFid);
        EXPECT_EQ(1u, ch->curFid);
        got = dequeue(o);
        EXPECT_EQ(returnErr ? 1u : 0u, got.size());
        if (!got.empty()) {
            EXPECT_EQ(p, got[0]);
        }
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
        /* Without returnErrFrm the frame waits for reuse: a flush returns it. */
        const std::vector<TRLX_Frame *> back = flush(o);
        EXPECT_EQ(returnErr ? 0 : 1, std::count(back.begin(), back.end(), p));
        EXPECT_EQ(TRLX_SOK, del(o));
    }
}

/* One field too many or a lost write-back must not stop the merge for good,
 * nor a source whose first field is a bottom field; and a frame is finished
 * only with both its fields. */
TEST_F(CaptFrames, FramesKeepComingAfterARepeatedOrLostFieldAndWhicheverFieldComesFirst)
{
    constexpr UInt32 kLost = sim::VipInputModel::kLostField;
    /* Twenty alternating fields, then the odd one: once every 21 fields. */
    std::vector<UInt32> alternating;
    for (UInt32 k = 0; k < 20; k++) {
        alternating.push_back(k & 1u);
    }
    std::vector<UInt32> bottomTwice = alternating, topTwice = alternating, lost = alternating, lostTwo = alternating;
    bottomTwice.push_back(1);
    topTwice.push_back(0);
    lost[10] = kLost;
    lostTwo[10] = kLost;
    lostTwo[11] = kLost;
    struct Case {
        const char *name;
        std::vector<UInt32> fids;
    } cases[] = {
        {"a bottom field first", {1, 0}},
        {"a repeated bottom field", bottomTwice},
        {"a repeated top field", topTwice},
        {"a lost write-back", lost},
        {"two write-backs lost in a row", lostTwo},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Jorv_CaptObj *o = startFrames(c.fids, 0);
        const Jorv_CaptChObj &ch = o->chObj[0][0];
        UInt32 late = 0;
        for (UInt32 set = 0; set < 60; set++) {
            nextSet(ch);
            for (TRLX_Frame *f : dequeue(o)) {
                /* A finished frame holds two consecutive fields, top first. */
                const Int32 top = fieldOf(ch, f->addr[0][0]);
                EXPECT_GE(top, 0);
                EXPECT_EQ(top + 1, fieldOf(ch, f->addr[1][0]));
                EXPECT_EQ(1u, f->fid);
                late += (set >= 40) ? 1u : 0u;
                TRLX_FrameList *q = list();
                q->frames[0] = f;
                q->numFrames = 1;
                EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captQueue(o, q, 0); }));
            }
        }
        EXPECT_GE(late, 4u) << "frames after the odd field";
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
        (void)flush(o);
        EXPECT_EQ(TRLX_SOK, del(o));
    }
}

/* Whatever the stream meets (field or frame storage, a lost or repeated
 * field, a frame the host spoils while it waits), every frame the host
 * queued comes back exactly once, by dequeue or by flush. The instance
 * counts the frames it holds all along; after a stop the hardware has
 * none, and once all came back it holds none. */
TEST_F(CaptFrames, EveryQueuedFrameComesBackExactlyOnceAndTheInstanceCountsWhatItHolds)
{
    constexpr UInt32 kLost = sim::VipInputModel::kLostField;
    struct Case {
        const char *name;
        bool frames;
        UInt32 returnErr;
        std::vector<UInt32> fids;
        bool spoil;
    } cases[] = {
        {"field storage", false, 0, {}, false},
        {"field storage, a frame spoiled while it waits", false, 0, {}, true},
        {"frame storage, a lost field", true, 0, {0, 1, 0, 1, 0, 1, kLost, 1, 0, 1, 0, 1}, false},
        {"frame storage returning error frames, a repeated field, a spoiled frame", true, 1,
         {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Jorv_CaptObj *o = nullptr;
        std::vector<TRLX_Frame *> queued;
        if (c.frames) {
            o = startFrames(c.fids, c.returnErr);
            queued = frames_;
        } else {
            sim::vipInput().reset();
            o = make();
            queued = queue(o, 16);
            sim::vipInput().setSource(0, source());
            start(o);
        }
        const Jorv_CaptChObj &ch = o->chObj[0][0];
        std::vector<TRLX_Frame *> back;
        for (UInt32 set = 0; set < 24; set++) {
            if (c.frames) {
                nextSet(ch);
            } else {
                (void)step();
            }
            if (c.spoil && (2 == set)) {
                queued[8]->addr[0][0] = NULL; /* still waiting, armed within the run */
            }
            /* The host queues again what it got back (a spoiled frame is refused). */
            const std::vector<TRLX_Frame *> got = dequeue(o);
            back.insert(back.end(), got.begin(), got.end());
            if (!got.empty()) {
                TRLX_FrameList *q = list();
                for (TRLX_Frame *f : got) {
                    q->frames[q->numFrames++] = f;
                }
                (void)inTask([&] { return Jorv_captQueue(o, q, 0); });
                for (UInt32 i = 0; i < q->numFrames; i++) {
                    if (nullptr == q->frames[i]) {
                        queued.push_back(got[i]);
                    }
                }
            }
            ASSERT_EQ(queued.size() - back.size(), Jorv_streamHeld(&o->frames)) << "set " << set;
        }
        EXPECT_GT(back.size(), 4u) << "frames came back while it ran";
        if (c.spoil) {
            EXPECT_TRUE(capttest::printed("no longer valid"));
        }
        EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
        EXPECT_EQ(0u, Jorv_streamCount(&o->frames, JORV_STREAM_ACTIVE)) << "the hardware has none";
        EXPECT_EQ(queued.size() - back.size(), Jorv_streamHeld(&o->frames));
        for (const std::vector<TRLX_Frame *> &more : {dequeue(o), flush(o)}) {
            back.insert(back.end(), more.begin(), more.end());
        }
        EXPECT_EQ(0u, Jorv_streamHeld(&o->frames));
        std::sort(queued.begin(), queued.end());
        std::sort(back.begin(), back.end());
        EXPECT_EQ(queued, back) << "each queue of a frame, one return";
        sim::clearSystemPrint();
        EXPECT_EQ(TRLX_SOK, del(o));
        EXPECT_FALSE(capttest::printed("not taken back"));
    }
}

/* A frame the host queued twice and spoiled between its two turns: the
 * second turn is refused and comes back at once; the first, programmed
 * while it was valid, is still finished. Two queues, two returns. */
TEST_F(CaptFrames, AFrameQueuedTwiceAndSpoiledBetweenItsTurnsComesBackTwice)
{
    sim::vipInput().reset();
    Jorv_CaptObj *o = make();
    Jorv_CaptStorageParams *sp = sim::host::allocRecord<Jorv_CaptStorageParams>();
    memset(sp, 0, sizeof(*sp));
    sp->bufferFmt = TRLX_BUF_FMT_FRAME;
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captSetStorageFmt(o, sp); }));
    const std::vector<TRLX_Frame *> a = queue(o, 1);
    const std::vector<TRLX_Frame *> f = queue(o, 1);
    TRLX_FrameList *again = list();
    again->frames[0] = f[0];
    again->numFrames = 1;
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captQueue(o, again, 0); }));
    start(o);
    sim::VipInputModel::Source src = source();
    src.periodTicks = 17;
    sim::vipInput().setSource(0, src);
    const Jorv_CaptChObj &ch = o->chObj[0][0];
    /* Two sets programme a, the third f's top field and the fourth its
     * bottom field (the first set came with the start): f's second turn
     * gets its top field next, while the first turn's fields are examined. */
    for (UInt32 set = 1; set <= 2; set++) {
        nextSet(ch);
    }
    const Ptr top = f[0]->addr[0][0];
    f[0]->addr[0][0] = NULL;
    std::vector<TRLX_Frame *> back;
    for (UInt32 set = 3; set <= 12; set++) {
        nextSet(ch);
        const std::vector<TRLX_Frame *> got = dequeue(o);
        back.insert(back.end(), got.begin(), got.end());
    }
    EXPECT_TRUE(capttest::printed("no longer valid"));
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
    for (const std::vector<TRLX_Frame *> &more : {dequeue(o), flush(o)}) {
        back.insert(back.end(), more.begin(), more.end());
    }
    EXPECT_EQ(1, std::count(back.begin(), back.end(), a[0]));
    EXPECT_EQ(2, std::count(back.begin(), back.end(), f[0])) << "each of its turns";
    f[0]->addr[0][0] = top;
    EXPECT_EQ(TRLX_SOK, del(o));
}

/* Delete returns no frame: what the host did not take back is counted in
 * the log and gone with the instance; a new create holds nothing. */
TEST_F(CaptSteps, ADeleteTellsOfTheFramesNotTakenBackAndTheNextCreateHoldsNone)
{
    Jorv_CaptObj *o = make();
    (void)queue(o, 3);
    start(o);
    for (UInt32 set = 0; set < 6; set++) {
        (void)step();
    }
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
    EXPECT_EQ(3u, Jorv_streamHeld(&o->frames));
    EXPECT_EQ(TRLX_SOK, del(o));
    EXPECT_TRUE(capttest::printed(" CAPTURE: delete of instance 0: 3 frames not taken back"));
    o = make();
    EXPECT_EQ(0u, Jorv_streamHeld(&o->frames));
    EXPECT_TRUE(flush(o).empty());
    EXPECT_TRUE(dequeue(o).empty());
}

TEST_F(CaptSteps, StartStopDeleteAndFlushByStateAndHandle)
{
    Tdrv_Handle global = reinterpret_cast<Tdrv_Handle>(static_cast<uintptr_t>(JORV_CAPT_GLOBAL_HANDLE));
    Jorv_CaptObj *other = make(1);
    Jorv_CaptObj *o = make(0); /* the later create owns the channel number */
    (void)queue(o, 2);
    struct Case {
        const char *name;
        std::function<Int32()> op;
        Int32 expected;
    } beforeStart[] = {
        {"start, global handle", [&] { return Jorv_captStart(global); }, TRLX_EFAIL},
        {"stop, global handle", [&] { return Jorv_captStop(global); }, TRLX_SOK},
        {"delete, global handle", [&] { return Jorv_captDelete(global, NULL); }, TRLX_SOK},
        {"stop, created", [&] { return Jorv_captStop(o); }, TRLX_EFAIL},
    };
    for (const Case &c : beforeStart) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, inTask(c.op));
        EXPECT_EQ(JORV_CAPT_STATE_CREATED, o->state);
    }
    start(o);
    /* The wake-ups keep the phase of the first start's clock. */
    const UInt32 phase = o->chObj[0][0].lastFrameTimestamp % JORV_CAPT_LIST_PERIOD;
    ASSERT_TRUE(sim::runInTask([] { Task_sleep(3); }));
    start(other);
    EXPECT_EQ(phase, other->chObj[0][0].lastFrameTimestamp % JORV_CAPT_LIST_PERIOD) << "a second start";
    TRLX_FrameList *fl = list();
    fl->numFrames = 9;
    EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captFlush(o, fl); })) << "flush of a running instance";
    EXPECT_EQ(0u, fl->numFrames);
    EXPECT_EQ(TRLX_EFAIL, del(o));
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
    /* The global handle passes over the running instance. */
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captFlush(global, fl); }));
    EXPECT_EQ(2u, fl->numFrames) << "the stopped instance's frames";
    ASSERT_TRUE(sim::runInTask([] { Task_sleep(5); }));
    start(o);
    EXPECT_EQ(phase, o->chObj[0][0].lastFrameTimestamp % JORV_CAPT_LIST_PERIOD) << "a restart";
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(other); }));
}

TEST_F(CaptSteps, AFrameStorageChannelTakesSixtyFourBytesOfEachBankPerPlane)
{
    /* Stream 0 writes 4:2:0 (two planes), stream 1 YUYV. */
    Jorv_CaptCreateParams *a = args();
    a->numStream = 2;
    a->channelNumMap[0][0] = 1;
    a->channelNumMap[1][0] = 2;
    a->outStreamInfo[0].dataFormat = TRLX_DF_YUV420SP_UV;
    a->outStreamInfo[0].pitch[0] = kPitch;
    a->outStreamInfo[0].pitch[1] = kPitch;
    a->outStreamInfo[1].dataFormat = TRLX_DF_YUV422I_YUYV;
    a->outStreamInfo[1].pitch[0] = kPitch;
    Jorv_CaptCreateStatus *st = status();
    ASSERT_NE(nullptr, create(0, a, st)) << sim::systemPrintText();
    ASSERT_EQ(TRLX_SOK, st->retVal);
    Jorv_CaptObj *o = &gJorv_captCommonObj.captureObj[0];
    Jorv_CaptStorageParams *sp = sim::host::allocRecord<Jorv_CaptStorageParams>();
    memset(sp, 0, sizeof(*sp));
    sp->bufferFmt = TRLX_BUF_FMT_FRAME;
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captSetStorageFmt(o, sp); }));
    start(o);
    /* B is past the descriptor area: field 0 at B and B + 32, field 1 at
     * B + 64 and B + 96; the next channel starts at B + 128. */
    UInt8 *b = o->listAddr + JORV_CAPT_DESC_AREA_SIZE;
    constexpr UInt32 kBank = JORV_CAPT_WB_BANK_SIZE;
    const Jorv_CaptChObj &two = o->chObj[0][0];
    const Jorv_CaptChObj &one = o->chObj[1][0];
    ASSERT_EQ(2u, two.vChannelNum);
    for (UInt32 k = 0; k < 8; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(b + kBank * k, two.writeDescAddr[0][k]);
        EXPECT_EQ(b + 32 + kBank * k, two.writeDescAddr[1][k]);
        EXPECT_EQ(b + 128 + kBank * k, one.writeDescAddr[0][k]);
    }
    /* After the first wake-up the descriptors carry the first frame's bottom
     * field: its write-back entries are 32 bytes a plane after the top's. */
    const UInt32 *d = reinterpret_cast<const UInt32 *>(o->listAddr);
    EXPECT_EQ(96u, o->listSize);
    EXPECT_EQ(Jorv_ptrToAddr(b + 64), d[4] & ~0x1Fu);
    EXPECT_EQ(Jorv_ptrToAddr(b + 96), d[8 + 4] & ~0x1Fu);
    EXPECT_EQ(Jorv_ptrToAddr(b + 128 + 32), d[16 + 4] & ~0x1Fu);
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
}

TEST_F(CaptSteps, ADequeueThatWaitsReturnsWithTheFirstFinishedFrame)
{
    Jorv_CaptObj *o = make();
    sim::vipInput().setSource(0, source());
    const std::vector<TRLX_Frame *> f = queue(o, 4);
    start(o);
    TRLX_FrameList *d = list();
    UInt32 t0 = 0, t1 = 0;
    Int32 r = -99;
    /* The host rewrites its list while the dequeue waits. */
    (void)sim::addModelTimer(sim::ticks() + 1u, [d] {
        d->numFrames = 200;
        d->frames[0] = reinterpret_cast<TRLX_Frame *>(0x1234u);
    });
    ASSERT_TRUE(sim::runInTask([&] {
        t0 = Clock_getTicks();
        r = Jorv_captDequeue(o, d, 0, 100);
        t1 = Clock_getTicks();
    }));
    EXPECT_EQ(TRLX_SOK, r);
    ASSERT_EQ(1u, d->numFrames) << "the count the dequeue kept, not the 200 the host wrote while it waited";
    EXPECT_EQ(f[0], d->frames[0]);
    EXPECT_EQ(d->frames[0]->timeStamp, t1) << "woken by the wake-up that finished it";
    EXPECT_LT(t1 - t0, 3 * JORV_CAPT_LIST_PERIOD);
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captStop(o); }));
}

TEST_F(CaptSteps, ListsThatAreNotHostMemoryAreRefusedAndNoFrameIsLost)
{
    Jorv_CaptObj *o = make();
    const std::vector<TRLX_Frame *> f = queue(o, 2);
    /* Starting 16 bytes before the end of host memory: not whole in it. */
    TRLX_FrameList *tail = reinterpret_cast<TRLX_FrameList *>(
        static_cast<UInt8 *>(const_cast<void *>(sim::host::memBase())) + sim::host::HOST_MEM_SIZE - 16u);
    static TRLX_FrameList notHost;
    EXPECT_EQ(TRLX_EBADARGS, inTask([&] { return Jorv_captQueue(o, tail, 0); }));
    EXPECT_EQ(TRLX_EBADARGS, inTask([&] { return Jorv_captDequeue(o, tail, 0, 0); }));
    EXPECT_EQ(TRLX_EBADARGS, inTask([&] { return Jorv_captFlush(o, tail); }));
    EXPECT_TRUE(capttest::printed("EBADARGS: capture: flush list"));
    /* A list in firmware memory is the driver's own (the proxy's copy of a
     * flush's status record). */
    TRLX_Frame *filled = sim::host::allocRecord<TRLX_Frame>();
    ASSERT_TRUE(capttest::holdFinished(o, 0, filled));
    EXPECT_EQ(TRLX_SOK, inTask([&] { return Jorv_captDequeue(o, &notHost, 0, 0); }));
    ASSERT_EQ(1u, notHost.numFrames);
    EXPECT_EQ(filled, notHost.frames[0]);
    EXPECT_EQ(f, flush(o)) << "the flush refused kept its frames";
    EXPECT_EQ(TRLX_SOK, del(o));
}

/* The bytes a plane must have whole in host memory: the lines and line
 * skip its descriptors write (at the very end of host memory a buffer that
 * size is taken, one 16 bytes shorter is refused). */
TEST_F(CaptSteps, APlaneIsCheckedForTheLinesAndLineSkipItsDescriptorsWrite)
{
    constexpr UInt32 p = kPitch;
    /* The last line as wide as the narrowest width code (352 pixels) lets
     * it be: 2 bytes a pixel of YUYV, 1 of a 4:2:0 plane. */
    constexpr UInt32 yuyv = 352u * 2u;
    constexpr UInt32 plane = 352u;
    struct Case {
        const char *name;
        UInt32 df;
        UInt32 heightCode;
        UInt32 fmt;
        UInt32 merged;
        UInt32 field; /* the field and plane placed at the end */
        UInt32 plane;
        UInt32 bytes;
    } cases[] = {
        {"field storage, 288 lines", TRLX_DF_YUV422I_YUYV, JORV_CAPT_MAX_OUT_HEIGHT_288_LINES, TRLX_BUF_FMT_FIELD,
         FALSE, 0, 0, p * 287u + yuyv},
        {"no height limit: the most lines a field has", TRLX_DF_YUV422I_YUYV, JORV_CAPT_MAX_OUT_HEIGHT_UNLIMITED,
         TRLX_BUF_FMT_FIELD, FALSE, 0, 0, p * (JORV_CAPT_FIELD_LINES_MAX - 1u) + yuyv},
        {"frame storage, separate fields", TRLX_DF_YUV422I_YUYV, JORV_CAPT_MAX_OUT_HEIGHT_576_LINES,
         TRLX_BUF_FMT_FRAME, FALSE, 1, 0, p * 575u + yuyv},
        {"merged fields, the top field", TRLX_DF_YUV422I_YUYV, JORV_CAPT_MAX_OUT_HEIGHT_288_LINES,
         TRLX_BUF_FMT_FRAME, TRUE, 0, 0, p * 2u * 287u + yuyv},
        {"merged fields, the bottom field", TRLX_DF_YUV422I_YUYV, JORV_CAPT_MAX_OUT_HEIGHT_288_LINES,
         TRLX_BUF_FMT_FRAME, TRUE, 1, 0, p * 2u * 287u + yuyv},
        {"4:2:0 chroma: half the lines", TRLX_DF_YUV420SP_UV, JORV_CAPT_MAX_OUT_HEIGHT_576_LINES,
         TRLX_BUF_FMT_FIELD, FALSE, 0, 1, p * 287u + plane},
        {"4:2:0 chroma, merged fields", TRLX_DF_YUV420SP_UV, JORV_CAPT_MAX_OUT_HEIGHT_576_LINES, TRLX_BUF_FMT_FRAME,
         TRUE, 1, 1, p * 2u * 287u + plane},
    };
    UInt8 *end = static_cast<UInt8 *>(const_cast<void *>(sim::host::memBase())) + sim::host::HOST_MEM_SIZE;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Jorv_CaptCreateParams *a = args();
        a->outStreamInfo[0].dataFormat = c.df;
        a->outStreamInfo[0].pitch[0] = p;
        a->outStreamInfo[0].pitch[1] = p;
        a->outStreamInfo[0].maxOutHeight = c.heightCode;
        a->channelNumMap[0][0] = kChNum;
        Jorv_CaptCreateStatus *st = status();
        ASSERT_NE(nullptr, create(0, a, st));
        Jorv_CaptObj *o = &gJorv_captCommonObj.captureObj[0];
        Jorv_CaptStorageParams *sp = sim::host::allocRecord<Jorv_CaptStorageParams>();
        sp->bufferFmt = c.fmt;
        sp->fieldMerged = c.merged;
        sp->channelNum = kChNum;
        ASSERT_EQ(TRLX_SOK, inTask([&] { return Jorv_captSetStorageFmt(o, sp); }));
        for (UInt32 shorter = 0; shorter <= 16u; shorter += 16u) {
            TRLX_FrameList *q = list();
            TRLX_Frame *f = sim::host::allocRecord<TRLX_Frame>();
            memset(f, 0, sizeof(*f));
            f->channelNum = kChNum;
            /* The other planes: early in host memory, with room behind them. */
            for (UInt32 fld = 0; fld < 2; fld++) {
                for (UInt32 pl = 0; pl < 2; pl++) {
                    f->addr[fld][pl] = sim::host::alloc(16u, 16);
                }
            }
            f->addr[c.field][c.plane] = end - c.bytes + shorter;
            q->frames[0] = f;
            q->numFrames = 1;
            EXPECT_EQ((0u == shorter) ? TRLX_SOK : TRLX_EFAIL, inTask([&] { return Jorv_captQueue(o, q, 0); }))
                << shorter << " bytes short";
        }
        (void)flush(o);
        EXPECT_EQ(TRLX_SOK, del(o));
    }
}

} // namespace
