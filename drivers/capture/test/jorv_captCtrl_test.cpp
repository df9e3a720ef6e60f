/*
 * Capture control commands: the dispatch by handle kind, frame skip and
 * channel status lookups, storage format, crop registers by silicon, the
 * overflow check and recovery, and frame skipping while capturing.
 */
#include <functional>

#include "drivers/capture/test/jorv_captTestUtil.h"
#include "hal/regs/jorvhal_jorvRegs.h"
#include "sim/soc/vip_input_model.h"

namespace {

using capttest::CaptTest;

// The handle value that addresses the driver as a whole instead of one instance. It is a plain
// number, not a pointer to an object.
Tdrv_Handle global() { return reinterpret_cast<Tdrv_Handle>(0xFFu); }

// Sends commands through Jorv_captControl as a host would, then checks the driver's state and
// registers directly.
class CaptCtrl : public CaptTest {
protected:
    // Runs the command inside a simulated task because some commands sleep. The result starts at
    // -99, so a call that never finishes cannot pass for a success.
    static Int32 ctl(Tdrv_Handle h, UInt32 cmd, Ptr a = NULL, Ptr s = NULL)
    {
        Int32 r = -99;
        EXPECT_TRUE(sim::runInTask([&] { r = Jorv_captControl(h, cmd, a, s); }, 1, 1000000));
        return r;
    }
    // Channel numbers are chosen by each test because frame skip and status commands find their
    // channel by number. Both pitches are set so that one helper serves single-plane and two-plane
    // formats.
    Jorv_CaptObj *make(UInt32 inst, UInt32 chNum, UInt32 scan = TRLX_SF_INTERLACED, UInt32 memType = 0,
                       UInt32 fmt = TRLX_DF_YUV422I_YUYV)
    {
        Jorv_CaptCreateParams *a = args();
        a->channelNumMap[0][0] = chNum;
        a->inScanFormat = scan;
        a->outStreamInfo[0].dataFormat = fmt;
        a->outStreamInfo[0].memType = memType;
        a->outStreamInfo[0].pitch[0] = 64;
        a->outStreamInfo[0].pitch[1] = 64;
        Jorv_CaptCreateStatus *st = status();
        EXPECT_NE(nullptr, create(inst, a, st));
        EXPECT_EQ(TRLX_SOK, st->retVal);
        return &gJorv_captCommonObj.captureObj[inst];
    }
};

// Each command is valid for one kind of handle. A command sent through the wrong kind, or an
// unknown number through either, must be unsupported rather than merely a bad argument.
TEST_F(CaptCtrl, DispatchByHandleKindAsATable)
{
    Jorv_CaptObj *o = make(2, 7);
    struct Case {
        Tdrv_Handle h;
        UInt32 cmd;
        Int32 expected;
    } cases[] = {
        {global(), TRLX_CMD_START, TRLX_EUNSUPPORTED_CMD},
        {global(), TRLX_CMD_STOP, TRLX_EUNSUPPORTED_CMD},
        {o, JORV_CAPT_CMD_SET_DROP_DATA_BUF, TRLX_EUNSUPPORTED_CMD},
        {o, 3u, TRLX_EUNSUPPORTED_CMD},
        {global(), 4u, TRLX_EUNSUPPORTED_CMD},
        {o, 0x1002000Cu, TRLX_EUNSUPPORTED_CMD},
        {global(), 0x1002000Cu, TRLX_EUNSUPPORTED_CMD},
        {global(), JORV_CAPT_CMD_SET_FRAME_SKIP, TRLX_EUNSUPPORTED_CMD},
        {o, JORV_CAPT_CMD_RESET_VIP_PORT, TRLX_EUNSUPPORTED_CMD}, /* ZERB: no port reset */
        {o, JORV_CAPT_CMD_CHECK_OVERFLOW, TRLX_EBADARGS},           /* no record */
        {o, JORV_CAPT_CMD_RETURN_ERR_FRAMES, TRLX_EBADARGS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cmd);
        EXPECT_EQ(c.expected, ctl(c.h, c.cmd));
    }
    /* RESET_VIP0 through a VIP1 handle resets VIP0. */
    const size_t before = sim::vpdma().postsOf(gJorv_captLmObj.hwListNum).size();
    EXPECT_EQ(TRLX_SOK, ctl(o, JORV_CAPT_CMD_RESET_VIP0));
    const auto posts = sim::vpdma().postsOf(gJorv_captLmObj.hwListNum);
    ASSERT_EQ(before + 1u, posts.size());
    // The single post is the abort list, and the channel number sits from bit 16 of word 3. VIP0's
    // first channel is 38, whereas a reset of VIP1 would have started at 108.
    EXPECT_EQ(38u, (posts.back().descs[0].words[3] >> 16) & 0x1FFu);
    /* Drop buffer: 0 or aligned host memory. */
    EXPECT_EQ(TRLX_EBADARGS, ctl(global(), JORV_CAPT_CMD_SET_DROP_DATA_BUF, reinterpret_cast<Ptr>(0x1234u)));
    Ptr drop = sim::host::alloc(4096, 16);
    EXPECT_EQ(TRLX_SOK, ctl(global(), JORV_CAPT_CMD_SET_DROP_DATA_BUF, drop));
    EXPECT_EQ(drop, gJorv_captCommonObj.dropDataAddr);
    /* One callback per frame is stored as 0 or 1. */
    auto *one = sim::host::allocRecord<Jorv_CaptOneCallBackPerFrm>();
    // A nonzero value other than 1 shows that the driver normalises the flag instead of copying
    // it.
    one->enable = 7;
    EXPECT_EQ(TRLX_SOK, ctl(o, JORV_CAPT_CMD_ONE_CB_PER_FRAME, one));
    EXPECT_EQ(1u, o->oneCallBackPerFrm);
}

// Two instances exist so that a request for channel 7 through the wrong handle can be told apart
// from one through its owner.
TEST_F(CaptCtrl, FrameSkipAndChannelStatusLookUpTheirOwnChannel)
{
    Jorv_CaptObj *o0 = make(0, 3);
    Jorv_CaptObj *o2 = make(2, 7);
    auto *skip = sim::host::allocRecord<Jorv_CaptFrameSkip>();
    skip->channelNum = 7;
    skip->frameSkipMask = 0x2AAAAAAAu;
    EXPECT_EQ(TRLX_EFAIL, ctl(o0, JORV_CAPT_CMD_SET_FRAME_SKIP, skip)) << "a channel of another instance";
    // The refused call must not have reached the channel through the instance that does own it.
    EXPECT_EQ(0u, o2->chObj[0][0].frameSkipMask);
    EXPECT_EQ(TRLX_SOK, ctl(o2, JORV_CAPT_CMD_SET_FRAME_SKIP, skip));
    EXPECT_EQ(0x2AAAAAAAu, o2->chObj[0][0].frameSkipMask);

    auto *a = sim::host::allocRecord<Jorv_CaptChGetStatusArgs>();
    auto *st = sim::host::allocRecord<Jorv_CaptChStatus>();
    // The fill pattern makes the zero expected after the failed call a proof that the record was
    // written.
    memset(st, 0x5A, sizeof(*st));
    a->channelNum = 7;
    a->frameInterval = 10;
    EXPECT_EQ(TRLX_EFAIL, ctl(o0, JORV_CAPT_CMD_GET_CH_STATUS, a, st));
    EXPECT_EQ(0u, st->outWidth) << "cleared even when it fails";
    // No video runs in this test, so the last frame's time and width are planted directly. With an
    // interval of 10, the channel counts as detected for less than 18 ticks.
    o2->chObj[0][0].lastFrameTimestamp = Clock_getTicks();
    o2->chObj[0][0].lastFrameWidth = 720;
    EXPECT_EQ(TRLX_SOK, ctl(o2, JORV_CAPT_CMD_GET_CH_STATUS, a, st));
    EXPECT_EQ(TRUE, st->isVideoDetected);
    EXPECT_EQ(720u, st->outWidth);
    // Sleeps exactly the limit of 10 + 8 ticks, which shows that an age equal to the limit already
    // counts as lost.
    ASSERT_TRUE(sim::runInTask([] { Task_sleep(18); }));
    EXPECT_EQ(TRLX_SOK, ctl(o2, JORV_CAPT_CMD_GET_CH_STATUS, a, st));
    EXPECT_EQ(FALSE, st->isVideoDetected) << "frameInterval + 8 ticks have passed";
}

// Covers three outcomes of the same command: accepted but overridden for progressive input,
// refused for tiled memory, and refused for an unknown format.
TEST_F(CaptCtrl, StorageFormat)
{
    // Progressive input has no separate fields, so the request for unmerged frame storage succeeds
    // but the instance stays in field storage with its fields merged.
    Jorv_CaptObj *prog = make(0, 3, TRLX_SF_PROGRESSIVE);
    auto *p = sim::host::allocRecord<Jorv_CaptStorageParams>();
    p->bufferFmt = TRLX_BUF_FMT_FRAME;
    p->fieldMerged = FALSE;
    EXPECT_EQ(TRLX_SOK, ctl(prog, JORV_CAPT_CMD_SET_STORAGE_FMT, p));
    EXPECT_EQ(TRLX_BUF_FMT_FIELD, prog->frameCapture);
    EXPECT_EQ(TRUE, prog->chObj[0][0].fieldsMerged);
    // The refusal must leave both copies of the format, the instance's and the channel's, as they
    // were.
    Jorv_CaptObj *tiled = make(2, 7, TRLX_SF_INTERLACED, 1, TRLX_DF_YUV420SP_UV);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(tiled, JORV_CAPT_CMD_SET_STORAGE_FMT, p));
    EXPECT_EQ(TRLX_BUF_FMT_FIELD, tiled->frameCapture);
    EXPECT_EQ(TRLX_BUF_FMT_FIELD, tiled->chObj[0][0].frameCapture);
    // The value is neither of the two known formats. It is reported as bad arguments, a different
    // error from the tiled refusal.
    p->bufferFmt = 2;
    EXPECT_EQ(TRLX_EBADARGS, ctl(tiled, JORV_CAPT_CMD_SET_STORAGE_FMT, p));
    EXPECT_TRUE(capttest::printed("EBADARGS: capture: storage format 2"));
    EXPECT_EQ(TRLX_BUF_FMT_FIELD, tiled->frameCapture) << "nothing changed";
}

// Stream 0 alone could take frame storage; only stream 1 is tiled. The command must therefore
// examine every stream before it changes the first, or the instance would be left half converted.
TEST_F(CaptCtrl, FrameStorageWithATiledStreamOneLeavesEveryChannelInFieldStorage)
{
    Jorv_CaptCreateParams *a = args();
    a->numStream = 2;
    // The streams get channels 20 and 21, since each needs its own number.
    for (UInt32 s = 0; s < 2; s++) {
        a->outStreamInfo[s].pitch[0] = 64;
        a->outStreamInfo[s].pitch[1] = 64;
        a->channelNumMap[s][0] = 20 + s;
    }
    a->outStreamInfo[1].dataFormat = TRLX_DF_YUV420SP_UV;
    a->outStreamInfo[1].memType = 1;
    Jorv_CaptCreateStatus *st = status();
    ASSERT_NE(nullptr, create(0, a, st));
    ASSERT_EQ(TRLX_SOK, st->retVal);
    Jorv_CaptObj *o = &gJorv_captCommonObj.captureObj[0];
    auto *p = sim::host::allocRecord<Jorv_CaptStorageParams>();
    p->bufferFmt = TRLX_BUF_FMT_FRAME;
    p->fieldMerged = FALSE;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(o, JORV_CAPT_CMD_SET_STORAGE_FMT, p));
    EXPECT_TRUE(capttest::printed("ERROR: Frame capture not supported for Tiled Mem"));
    // The instance and both streams are checked, because a partial change could show in any one of
    // them.
    EXPECT_EQ(TRLX_BUF_FMT_FIELD, o->frameCapture);
    for (UInt32 s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(TRLX_BUF_FMT_FIELD, o->chObj[s][0].frameCapture);
        EXPECT_EQ(TRUE, o->chObj[s][0].fieldsMerged);
    }
}

// Runs the same helpers on silicon 2.1, where the crop commands are supported.
class CaptCtrlRev21 : public CaptCtrl {
protected:
    void SetUp() override
    {
        // Set before the base SetUp so that the driver is brought up for this revision.
        cpuRev_ = JORV_PLATFORM_CPU_REV_2_1;
        CaptCtrl::SetUp();
    }
};

// Each register packs a start in its low half and a size from bit 16, with bit 15 of the X
// register as the enable. Start 10 and width 700 give 0x02BC800A; start 20 and height 480 give
// 0x01E00014.
TEST_F(CaptCtrlRev21, CropRegistersOfPortA)
{
    Jorv_CaptObj *o = make(0, 3);
    auto *c = sim::host::allocRecord<Jorv_CaptVipCropParams>();
    c->vipCropEnable = 1;
    c->vipCropCfg = {10, 20, 700, 480};
    EXPECT_EQ(TRLX_SOK, ctl(o, JORV_CAPT_CMD_SET_VIP_CROP_CFG, c));
    EXPECT_EQ(10u | 0x8000u | (700u << 16), sim::busRead(JORVHAL_VIP0_PARSER_BASE_ADDRESS + 0xC0u));
    EXPECT_EQ(20u | (480u << 16), sim::busRead(JORVHAL_VIP0_PARSER_BASE_ADDRESS + 0xC4u));
    // A fresh record is used for reading, so the values must come from the registers and not from
    // the request.
    auto *g = sim::host::allocRecord<Jorv_CaptVipCropParams>();
    EXPECT_EQ(TRLX_SOK, ctl(o, JORV_CAPT_CMD_GET_VIP_CROP_CFG, g));
    EXPECT_EQ(1u, g->vipCropEnable);
    EXPECT_EQ(700u, g->vipCropCfg.cropWidth);
    EXPECT_EQ(480u, g->vipCropCfg.cropHeight);
    // The width is refused before anything is written, so the X register still holds the earlier
    // crop.
    c->vipCropCfg.cropWidth = 2048;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ctl(o, JORV_CAPT_CMD_SET_VIP_CROP_CFG, c));
    EXPECT_EQ(10u | 0x8000u | (700u << 16), sim::busRead(JORVHAL_VIP0_PARSER_BASE_ADDRESS + 0xC0u));
}

/* The host record's channelNum is not the parser's: whatever it holds, the
 * channel field of the X register is written as 0 and read back as 0. */
TEST_F(CaptCtrlRev21, CropLeavesTheChannelFieldAtZero)
{
    Jorv_CaptObj *o = make(0, 3);
    const UInt32 x = JORVHAL_VIP0_PARSER_BASE_ADDRESS + 0xC0u;
    // The channel field begins at bit 28 and has room for four bits. 15 is the largest value that
    // would fit, and 16 and all ones would overflow it.
    for (const UInt32 ch : {0u, 5u, 15u, 16u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(ch);
        auto *c = sim::host::allocRecord<Jorv_CaptVipCropParams>();
        c->channelNum = ch;
        c->vipCropEnable = 1;
        c->vipCropCfg = {3, 4, 640, 240};
        EXPECT_EQ(TRLX_SOK, ctl(o, JORV_CAPT_CMD_SET_VIP_CROP_CFG, c));
        // From the second pass on this also proves that the write clears the channel bits, because
        // the previous pass left 7 there.
        EXPECT_EQ(3u | 0x8000u | (640u << 16), sim::busRead(x));
        // Planted so that the read-back has something to mask out: neither this 7 nor the 9 in the
        // record may appear in the result.
        sim::busWrite(x, sim::busRead(x) | (7u << 28));  /* a channel the parser holds */
        auto *g = sim::host::allocRecord<Jorv_CaptVipCropParams>();
        g->channelNum = 9;
        EXPECT_EQ(TRLX_SOK, ctl(o, JORV_CAPT_CMD_GET_VIP_CROP_CFG, g));
        EXPECT_EQ(0u, g->channelNum);
        EXPECT_EQ(1u, g->vipCropEnable);
        EXPECT_EQ(3u, g->vipCropCfg.cropStartX);
        EXPECT_EQ(4u, g->vipCropCfg.cropStartY);
        EXPECT_EQ(640u, g->vipCropCfg.cropWidth);
        EXPECT_EQ(240u, g->vipCropCfg.cropHeight);
    }
}

// The command fails on the default silicon whatever the record holds, so its fields are not filled
// in.
TEST_F(CaptCtrl, CropOnZerb20PrintsTheTrimmerMessage)
{
    Jorv_CaptObj *o = make(0, 3);
    auto *c = sim::host::allocRecord<Jorv_CaptVipCropParams>();
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, ctl(o, JORV_CAPT_CMD_SET_VIP_CROP_CFG, c));
    EXPECT_TRUE(capttest::printed("VIP trimmer not supported for this CPU!!!"));
}

// Recovery works on one VIP at a time. Instances 2 and 3 are on VIP1 and instance 0 on VIP0, so an
// overflow on VIP1 must disturb neither instance 0 nor an instance that was never started.
TEST_F(CaptCtrl, OverflowOnVip1PortBRestartsOnlyTheRunningVip1Instances)
{
    (void)sim::vipInput();
    Jorv_CaptObj *running = make(2, 7);
    Jorv_CaptObj *created = make(3, 8);
    Jorv_CaptObj *other = make(0, 3);
    EXPECT_EQ(TRLX_SOK, ctl(running, TRLX_CMD_START));
    EXPECT_EQ(TRLX_SOK, ctl(other, TRLX_CMD_START));
    // One status bit is raised, yet both ports of VIP1 are reported, at indexes 2 and 3.
    sim::vipParsers().vip1.raiseStatus(1u << 7);
    auto *ov = sim::host::allocRecord<Jorv_CaptOverFlowStatus>();
    EXPECT_EQ(TRLX_SOK, ctl(global(), JORV_CAPT_CMD_CHECK_OVERFLOW, NULL, ov));
    EXPECT_EQ(0u, ov->isPortOverFlowed[0]);
    EXPECT_EQ(0u, ov->isPortOverFlowed[1]);
    EXPECT_EQ(1u, ov->isPortOverFlowed[2]);
    EXPECT_EQ(1u, ov->isPortOverFlowed[3]);
    // Taken after the check and before the recovery, so the difference counts the recovery's
    // resets only.
    const UInt32 resets = gJorv_captCommonObj.resetCount;
    const UInt32 otherLoops = other->loopCount;
    EXPECT_EQ(TRLX_SOK, ctl(global(), JORV_CAPT_CMD_RESET_AND_RESTART, ov));
    // On this silicon the whole VIP is reset once, although two of its ports are flagged.
    EXPECT_EQ(resets + 1u, gJorv_captCommonObj.resetCount);
    EXPECT_EQ(JORV_CAPT_STATE_RUNNING, running->state);
    EXPECT_EQ(FALSE, running->resetStatistics);
    EXPECT_EQ(JORV_CAPT_STATE_CREATED, created->state) << "never started: not recovery";
    EXPECT_EQ(JORV_CAPT_STATE_RUNNING, other->state);
    // A growing loop count shows that instance 0 went on capturing, which its running state alone
    // would not prove.
    EXPECT_GT(other->loopCount, otherLoops) << "VIP0 kept running";
    EXPECT_EQ(TRLX_SOK, ctl(running, TRLX_CMD_STOP));
    EXPECT_EQ(TRLX_SOK, ctl(other, TRLX_CMD_STOP));
}

// Counts the frames captured under each mask. Ten rounds of 40 ticks with a source period of 10
// make about 40 periods, the upper bound without skipping. A mask with half its 30 bits set halves
// that to 20.
TEST_F(CaptCtrl, SkipMasksAsATable)
{
    (void)sim::vipInput();
    struct Case {
        UInt32 mask;
        UInt32 minCaptured, maxCaptured;
    } cases[] = {
        {0u, 20u, 40u},
        {0x2AAAAAAAu, 8u, 20u},  /* the odd bits: half */
        {0x3FFFFFFFu, 0u, 0u},   /* all 30: none */
        {0xC0000000u, 20u, 40u}, /* bits 30 and 31: no change */
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        // Each pass creates the instance anew and deletes it at the end, so no mask or counter
        // carries over.
        Jorv_CaptObj *o = make(0, 3);
        sim::VipInputModel::Source src;
        src.periodTicks = 10;
        // A line of 32 YUYV pixels takes 64 bytes, the pitch set by make. Four lines need 256
        // bytes, which is the size of each buffer allocated below.
        src.width = 32;
        src.height = 4;
        sim::vipInput().setSource(0, src);
        auto *skip = sim::host::allocRecord<Jorv_CaptFrameSkip>();
        skip->channelNum = 3;
        skip->frameSkipMask = c.mask;
        // Set before the start so that the mask holds from the first frame.
        EXPECT_EQ(TRLX_SOK, ctl(o, JORV_CAPT_CMD_SET_FRAME_SKIP, skip));
        EXPECT_EQ(TRLX_SOK, ctl(o, TRLX_CMD_START));
        /* Keep the channel supplied: every dequeued frame goes back. */
        TRLX_FrameList *q = sim::host::allocRecord<TRLX_FrameList>();
        memset(q, 0, sizeof(*q));
        for (UInt32 i = 0; i < 16; i++) {
            TRLX_Frame *f = sim::host::allocRecord<TRLX_Frame>();
            memset(f, 0, sizeof(*f));
            f->channelNum = 3;
            f->addr[0][0] = sim::host::alloc(256, 16);
            q->frames[q->numFrames++] = f;
        }
        Int32 r = -99;
        ASSERT_TRUE(sim::runInTask([&] { r = Jorv_captQueue(o, q, 0); }));
        UInt32 got = 0;
        for (UInt32 round = 0; round < 10; round++) {
            TRLX_FrameList *d = sim::host::allocRecord<TRLX_FrameList>();
            ASSERT_TRUE(sim::runInTask([&] {
                // Simulated time has to pass inside a task, so the sleep and the dequeue share
                // one. Each round lets about four source periods go by.
                Task_sleep(40);
                (void)Jorv_captDequeue(o, d, 0, 0);
            }, 1, 1000000));
            got += d->numFrames;
            // The dequeued list itself is queued again, which keeps the 16 buffers in circulation.
            // An empty list is not passed on.
            if (d->numFrames > 0) {
                ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captQueue(o, d, 0); }));
            }
        }
        EXPECT_GE(got, c.minCaptured);
        EXPECT_LE(got, c.maxCaptured);
        EXPECT_EQ(TRLX_SOK, ctl(o, TRLX_CMD_STOP));
        // Flushed after the stop, so that the frames the driver still holds are handed back before
        // the instance is deleted.
        TRLX_FrameList *fl = sim::host::allocRecord<TRLX_FrameList>();
        ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captFlush(o, fl); }));
        EXPECT_EQ(TRLX_SOK, del(o));
    }
}

// Pairs the other platform with silicon 2.0. Crop and the single-port reset are both available
// here, unlike on ZERB 2.0.
class CaptCtrlZera20 : public CaptCtrl {
protected:
    void SetUp() override
    {
        // Platform and revision must both be in place before the base SetUp runs.
        platform_ = JORV_PLATFORM_ID_EVM_ZERA;
        cpuRev_ = JORV_PLATFORM_CPU_REV_2_0;
        CaptCtrl::SetUp();
    }
};

// Uses instance 2 to show that the crop goes to VIP1's parser, with the same layout as on VIP0.
// Start 4 and width 640 give 0x02808004.
TEST_F(CaptCtrlZera20, CropWorks)
{
    Jorv_CaptObj *o = make(2, 7);
    auto *c = sim::host::allocRecord<Jorv_CaptVipCropParams>();
    c->vipCropEnable = 1;
    c->vipCropCfg = {4, 2, 640, 360};
    EXPECT_EQ(TRLX_SOK, ctl(o, JORV_CAPT_CMD_SET_VIP_CROP_CFG, c));
    EXPECT_EQ(4u | 0x8000u | (640u << 16), sim::busRead(JORVHAL_VIP1_PARSER_BASE_ADDRESS + 0xC0u));
    EXPECT_EQ(2u | (360u << 16), sim::busRead(JORVHAL_VIP1_PARSER_BASE_ADDRESS + 0xC4u));
}

// Where single ports can be reset, recovery resets each flagged port in turn instead of the whole
// VIP. Instance 0 on the other VIP must keep running throughout.
TEST_F(CaptCtrlZera20, RecoveryResetsEachOverflowedPortOfARunningVip)
{
    (void)sim::vipInput();
    Jorv_CaptObj *a = make(2, 7);
    Jorv_CaptObj *b = make(3, 8);
    Jorv_CaptObj *other = make(0, 3);
    EXPECT_EQ(TRLX_SOK, ctl(a, TRLX_CMD_START));
    EXPECT_EQ(TRLX_SOK, ctl(b, TRLX_CMD_START));
    EXPECT_EQ(TRLX_SOK, ctl(other, TRLX_CMD_START));
    /* The counters a recovery keeps. */
    a->chObj[0][0].captureFrameCount = 1234;
    // Issued before the reset counter is sampled, so this reset is not part of the two expected
    // below.
    EXPECT_EQ(TRLX_SOK, ctl(a, JORV_CAPT_CMD_RESET_VIP_PORT)) << "the port reset exists on ZERA 2.0";
    // A different status bit from the one in the ZERB test, but again both ports of VIP1 are
    // reported.
    sim::vipParsers().vip1.raiseStatus(1u << 4);
    auto *ov = sim::host::allocRecord<Jorv_CaptOverFlowStatus>();
    EXPECT_EQ(TRLX_SOK, ctl(global(), JORV_CAPT_CMD_CHECK_OVERFLOW, NULL, ov));
    EXPECT_EQ(1u, ov->isPortOverFlowed[2]);
    EXPECT_EQ(1u, ov->isPortOverFlowed[3]);
    const UInt32 resets = gJorv_captCommonObj.resetCount;
    sim::busClearLog();
    EXPECT_EQ(TRLX_SOK, ctl(global(), JORV_CAPT_CMD_RESET_AND_RESTART, ov));
    // Instances 2 and 3 are both running on flagged ports, hence two resets, where a whole-VIP
    // reset would count one.
    EXPECT_EQ(resets + 2u, gJorv_captCommonObj.resetCount) << "one port reset per VIP1 instance";
    EXPECT_EQ(JORV_CAPT_STATE_RUNNING, a->state);
    EXPECT_EQ(JORV_CAPT_STATE_RUNNING, b->state);
    EXPECT_EQ(JORV_CAPT_STATE_RUNNING, other->state);
    // At least 1234 rather than exactly, because capture goes on after the restart and may add
    // frames.
    EXPECT_GE(a->chObj[0][0].captureFrameCount, 1234u) << "the restart keeps the counters";
    for (Jorv_CaptObj *o : {a, b, other}) {
        EXPECT_EQ(TRLX_SOK, ctl(o, TRLX_CMD_STOP));
    }
}

} // namespace
