/*
 * Capture driver end to end: the firmware boots with the subsystem, the
 * host initialises it, creates capture instance 0 and the global handle,
 * reads the create status and deletes both; captures from one- and
 * four-channel instances; and a host that changes its frames after queue
 * (a plane address moved into firmware memory before start, a storage
 * format changed with frames queued, a frame renamed as a drop frame) or
 * hands merged-field frames at the very end of its memory never gets the
 * firmware's memory written, and gets every frame back.
 */
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drivers/capture/src/jorv_captPriv.h"
#include "firmware/jorv_startup.h"
#include "jorv_capture.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/vpdma_model.h"

namespace {

class CaptureSystemTest : public SimTest {
protected:
    void SetUp() override
    {
        sim::attachPlatformModels();
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::vencModels();
        (void)sim::vipParsers();
        (void)sim::vipInput();
        host_ = new sim::HostClient();
        sim::boot(Jorv_firmwareMain);
        ASSERT_EQ(gJorvStartupStage, JORV_STARTUP_PARKED) << sim::systemPrintText();
    }
    void TearDown() override { delete host_; }
    sim::HostClient *host_ = nullptr;
};

/* A create record in host memory: one channel (number chNum) of YUYV from
 * an 8-bit YUV 4:2:2 source at the pitch given; tests change the rest. */
Jorv_CaptCreateParams *oneChannel(UInt32 chNum, UInt32 pitch)
{
    auto *a = sim::host::allocRecord<Jorv_CaptCreateParams>();
    memset(a, 0, sizeof(*a));
    a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
    a->inDataFormat = TRLX_DF_YUV422P;
    a->numCh = 1;
    a->numStream = 1;
    a->channelNumMap[0][0] = chNum;
    a->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
    a->outStreamInfo[0].pitch[0] = pitch;
    return a;
}

/* A host frame of channel chNum with a buffer of the given bytes for each
 * field and a run-time record. */
TRLX_Frame *twoFields(UInt32 chNum, UInt32 bytes)
{
    auto *f = sim::host::allocRecord<TRLX_Frame>();
    memset(f, 0, sizeof(*f));
    f->channelNum = chNum;
    f->addr[0][0] = sim::host::alloc(bytes, 16);
    f->addr[1][0] = sim::host::alloc(bytes, 16);
    f->perFrameCfg = sim::host::allocRecord<Jorv_CaptRtParams>();
    return f;
}

TEST_F(CaptureSystemTest, HostCreatesAnInstanceAndTheGlobalHandleAndDeletesThem)
{
    ASSERT_EQ(TRLX_SOK, host_->init()) << sim::systemPrintText();
    auto *args = oneChannel(0, 1440);
    sim::HostClient::CreateOpts opts;
    opts.createArgs = args;
    sim::HostClient::Channel inst = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
    ASSERT_TRUE(inst.done);
    EXPECT_NE(nullptr, inst.handle);
    EXPECT_EQ(TRLX_SOK, inst.createStatus);

    /* The same instance again: in use. */
    sim::HostClient::Channel again = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
    ASSERT_TRUE(again.done);
    EXPECT_EQ(nullptr, again.handle);
    EXPECT_EQ(TRLX_EDEVICE_INUSE, again.createStatus);

    sim::HostClient::Channel global = host_->create(JORV_DRVID_CAPTURE, JORV_CAPT_GLOBAL_HANDLE, opts);
    ASSERT_TRUE(global.done);
    EXPECT_NE(nullptr, global.handle);

    /* Two commands carry a value in cmdArgs, not an address. */
    EXPECT_EQ(TRLX_SOK, host_->control(global, JORV_CAPT_CMD_PRINT_ADV_STATISTICS, reinterpret_cast<Ptr>(10000u),
                                       NULL));
    EXPECT_NE(std::string::npos, sim::systemPrintText().find(" *** Capture Driver Advanced Statistics *** "));
    EXPECT_EQ(TRLX_EBADARGS, host_->control(global, JORV_CAPT_CMD_SET_DROP_DATA_BUF, reinterpret_cast<Ptr>(0x1234u),
                                            NULL))
        << "refused by the driver: a misaligned drop buffer";
    EXPECT_EQ(TRLX_SOK, host_->remove(global));
    EXPECT_EQ(TRLX_SOK, host_->remove(inst));
    sim::HostClient::Channel fresh = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
    ASSERT_TRUE(fresh.done);
    EXPECT_EQ(TRLX_SOK, fresh.createStatus) << "delete freed the instance";
    EXPECT_EQ(TRLX_SOK, host_->remove(fresh));
}

constexpr UInt32 kPitch = 64;
constexpr UInt32 kLines = 8;

/* What create refuses: pitches the DMA engine's line stride cannot hold,
 * and more channels than a single-channel mode carries (they would all get
 * its one DMA channel). A refused create answers TRLX_EBADARGS with a
 * debug line and holds nothing: the same instance is created afterwards. */
TEST_F(CaptureSystemTest, CreateRefusesPitchesTheEngineCannotTakeAndChannelsAModeDoesNotCarry)
{
    ASSERT_EQ(TRLX_SOK, host_->init());
    struct Case {
        const char *name;
        UInt32 mode;
        UInt32 numCh;
        UInt32 dataFormat;
        UInt32 pitch[2];
        const char *line;
    } cases[] = {
        {"pitch 1448, not a multiple of 16", JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC, 1,
         TRLX_DF_YUV422I_YUYV, {1448, 0}, "EBADARGS: capture: stream 0 plane 0 pitch 1448"},
        {"pitch 66976, 1440 in the descriptor's 16 bits", JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC,
         1, TRLX_DF_YUV422I_YUYV, {0x10000u + 1440u, 0}, "EBADARGS: capture: stream 0 plane 0 pitch 66976"},
        {"4:2:0 chroma pitch 1448", JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC, 1,
         TRLX_DF_YUV420SP_UV, {1440, 1448}, "EBADARGS: capture: stream 0 plane 1 pitch 1448"},
        {"2 channels, embedded sync", JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC, 2,
         TRLX_DF_YUV422I_YUYV, {1440, 0}, "EBADARGS: capture: 2 channels in single-channel mode 0"},
        {"4 channels, discrete sync", JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VBLK, 4,
         TRLX_DF_YUV422I_YUYV, {1440, 0}, "EBADARGS: capture: 4 channels in single-channel mode 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *args = oneChannel(0, c.pitch[0]);
        args->videoCaptureMode = c.mode;
        args->numCh = c.numCh;
        for (UInt32 ch = 0; ch < c.numCh; ch++) {
            args->channelNumMap[0][ch] = ch;
        }
        args->outStreamInfo[0].dataFormat = c.dataFormat;
        args->outStreamInfo[0].pitch[1] = c.pitch[1];
        sim::HostClient::CreateOpts opts;
        opts.createArgs = args;
        sim::debugLogClear();
        sim::HostClient::Channel refused = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
        ASSERT_TRUE(refused.done);
        EXPECT_EQ(nullptr, refused.handle);
        EXPECT_EQ(TRLX_EBADARGS, refused.createStatus);
        EXPECT_TRUE(sim::debugLogContains(c.line)) << sim::systemPrintText();

        args->numCh = 1;
        args->outStreamInfo[0].pitch[0] = 1440;
        args->outStreamInfo[0].pitch[1] = 1440;
        sim::HostClient::Channel ok = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
        ASSERT_TRUE(ok.done);
        ASSERT_EQ(TRLX_SOK, ok.createStatus) << "the refusal held nothing";
        EXPECT_EQ(TRLX_SOK, host_->remove(ok));
    }
}

struct Inst {
    sim::HostClient::Channel ch;
    UInt32 numCh;
    UInt32 firstChNum;
    UInt32 firstVch;
};

TEST_F(CaptureSystemTest, TheHostCapturesFromAOneAndAFourChannelInstance)
{
    ASSERT_EQ(TRLX_SOK, host_->init());
    sim::VipInputModel::Source one;
    one.periodTicks = 17;
    one.width = 32;
    one.height = kLines;
    sim::vipInput().setSource(0, one); /* VIP0 port A */
    sim::VipInputModel::Source four = one;
    four.numCh = 4;
    four.periodTicks = 20;
    sim::vipInput().setSource(2, four); /* VIP1 port A */

    Inst insts[2] = {{{}, 1, 10, 0}, {{}, 4, 40, 108}};
    const UInt32 instIds[2] = {0, 2};
    std::vector<TRLX_Frame *> all;
    for (UInt32 n = 0; n < 2; n++) {
        auto *args = sim::host::allocRecord<Jorv_CaptCreateParams>();
        memset(args, 0, sizeof(*args));
        args->videoCaptureMode = (1 == insts[n].numCh) ? JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC
                                                       : JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC;
        args->inDataFormat = TRLX_DF_YUV422P;
        args->numCh = insts[n].numCh;
        args->numStream = 1;
        args->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
        args->outStreamInfo[0].pitch[0] = kPitch;
        for (UInt32 c = 0; c < insts[n].numCh; c++) {
            args->channelNumMap[0][c] = insts[n].firstChNum + c;
        }
        sim::HostClient::CreateOpts opts;
        opts.createArgs = args;
        opts.callbacks = true;
        insts[n].ch = host_->create(JORV_DRVID_CAPTURE, instIds[n], opts);
        ASSERT_TRUE(insts[n].ch.done);
        ASSERT_EQ(TRLX_SOK, insts[n].ch.createStatus);
        auto *list = sim::host::allocRecord<TRLX_FrameList>();
        memset(list, 0, sizeof(*list));
        for (UInt32 c = 0; c < insts[n].numCh; c++) {
            for (UInt32 i = 0; i < 6; i++) {
                auto *f = sim::host::allocRecord<TRLX_Frame>();
                memset(f, 0, sizeof(*f));
                f->channelNum = insts[n].firstChNum + c;
                f->addr[0][0] = sim::host::alloc(kPitch * kLines, 16);
                f->perFrameCfg = sim::host::allocRecord<Jorv_CaptRtParams>();
                list->frames[list->numFrames++] = f;
                all.push_back(f);
            }
        }
        ASSERT_EQ(TRLX_SOK, host_->queue(insts[n].ch, list, JORV_CAPT_STREAM_ID_ANY));
        ASSERT_EQ(TRLX_SOK, host_->control(insts[n].ch, TRLX_CMD_START, NULL, NULL));
    }
    const UInt32 until = sim::ticks() + 300u;
    (void)sim::runUntil([until] { return sim::ticks() >= until; }, 400);
    std::multiset<TRLX_Frame *> back;
    for (Inst &in : insts) {
        EXPECT_FALSE(host_->completions(in.ch.event).empty()) << "completion events arrive";
        auto *out = sim::host::allocRecord<TRLX_FrameList>();
        memset(out, 0, sizeof(*out));
        ASSERT_EQ(TRLX_SOK, host_->dequeue(in.ch, out, 0, 0));
        EXPECT_EQ(6u * in.numCh, out->numFrames);
        std::vector<Int32> last(in.numCh, -1);
        std::vector<UInt32> lastTime(in.numCh, 0);
        for (UInt32 i = 0; i < out->numFrames; i++) {
            TRLX_Frame *f = out->frames[i];
            const UInt32 c = f->channelNum - in.firstChNum;
            ASSERT_LT(c, in.numCh);
            const UInt32 vch = (0 == in.firstVch) ? 0xFFFFFFFFu : in.firstVch + c;
            if (0xFFFFFFFFu != vch) {
                const UInt8 *buf = static_cast<const UInt8 *>(f->addr[0][0]);
                const Int32 k = sim::VipInputModel::fieldOf(vch, buf, kPitch, kLines);
                EXPECT_GT(k, last[c]);
                EXPECT_EQ(static_cast<UInt32>(k) & 1u, f->fid);
                last[c] = k;
            }
            EXPECT_GT(f->timeStamp, lastTime[c]);
            lastTime[c] = f->timeStamp;
            EXPECT_EQ(kLines, static_cast<const Jorv_CaptRtParams *>(f->perFrameCfg)->captureOutHeight);
            back.insert(f);
        }
        ASSERT_EQ(TRLX_SOK, host_->control(in.ch, TRLX_CMD_STOP, NULL, NULL));
        auto *flushed = sim::host::allocRecord<TRLX_FrameList>();
        memset(flushed, 0, sizeof(*flushed));
        ASSERT_EQ(TRLX_SOK, host_->control(in.ch, JORV_CAPT_CMD_FLUSH, NULL, flushed));
        for (UInt32 i = 0; i < flushed->numFrames; i++) {
            back.insert(flushed->frames[i]);
        }
        EXPECT_EQ(TRLX_SOK, host_->remove(in.ch));
    }
    EXPECT_EQ(all.size(), back.size());
    for (TRLX_Frame *f : all) {
        EXPECT_EQ(1u, back.count(f)) << "every buffer comes back exactly once";
    }
}

/* The largest list create accepts, in frame storage: a 16-channel pixel
 * multiplex with a VBI stream beside it is 32 descriptors, each with two
 * write-back records (one a field) in each of the eight banks. They all
 * stay in the instance's block (the firmware's memory around it, the other
 * blocks and the scaler coefficients, keeps a guard pattern), and no two
 * descriptors share a record: every channel gets whole frames back. */
TEST_F(CaptureSystemTest, FrameStorageOfThirtyTwoDescriptorsKeepsItsWriteBackRecordsInItsBlock)
{
    ASSERT_EQ(TRLX_SOK, host_->init());
    constexpr UInt32 kCh = 16;
    auto *args = sim::host::allocRecord<Jorv_CaptCreateParams>();
    memset(args, 0, sizeof(*args));
    args->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC;
    args->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
    args->inDataFormat = TRLX_DF_YUV422P;
    args->inScanFormat = TRLX_SF_INTERLACED;
    args->numCh = kCh;
    args->numStream = 2;
    args->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
    args->outStreamInfo[1].dataFormat = TRLX_DF_RAW_VBI;
    for (UInt32 s = 0; s < 2; s++) {
        args->outStreamInfo[s].pitch[0] = kPitch;
        for (UInt32 c = 0; c < kCh; c++) {
            args->channelNumMap[s][c] = s * kCh + c;
        }
    }
    sim::HostClient::CreateOpts opts;
    opts.createArgs = args;
    opts.callbacks = true;
    sim::HostClient::Channel inst = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
    ASSERT_TRUE(inst.done);
    ASSERT_EQ(TRLX_SOK, inst.createStatus) << sim::systemPrintText();
    auto *sp = sim::host::allocRecord<Jorv_CaptStorageParams>();
    memset(sp, 0, sizeof(*sp));
    sp->bufferFmt = TRLX_BUF_FMT_FRAME;
    ASSERT_EQ(TRLX_SOK, host_->control(inst, JORV_CAPT_CMD_SET_STORAGE_FMT, sp, NULL));

    std::vector<TRLX_Frame *> all;
    for (UInt32 n = 0; n < 2 * kCh; n++) {
        auto *list = sim::host::allocRecord<TRLX_FrameList>();
        memset(list, 0, sizeof(*list));
        for (UInt32 i = 0; i < 6; i++) {
            TRLX_Frame *f = twoFields(n, kPitch * kLines);
            list->frames[list->numFrames++] = f;
            all.push_back(f);
        }
        ASSERT_EQ(TRLX_SOK, host_->queue(inst, list, JORV_CAPT_STREAM_ID_ANY));
    }
    /* Every byte of the capture memories but instance 0's block. */
    UInt8 *const block = gJorv_captListMem;
    memset(block + JORV_CAPT_LIST_BLOCK_SIZE, 0xC3, sizeof(gJorv_captListMem) - JORV_CAPT_LIST_BLOCK_SIZE);
    memset(gJorv_captScCoeffMem, 0xC3, sizeof(gJorv_captScCoeffMem));
    const std::vector<UInt8> others(block + JORV_CAPT_LIST_BLOCK_SIZE, block + sizeof(gJorv_captListMem));
    const std::vector<UInt8> coeffs(gJorv_captScCoeffMem, gJorv_captScCoeffMem + sizeof(gJorv_captScCoeffMem));

    sim::VipInputModel::Source src;
    src.periodTicks = 17;
    src.width = kPitch / 2;
    src.height = kLines;
    for (UInt32 c = 0; c < kCh; c++) {
        src.channels.push_back(JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC0 + c);
        src.channels.push_back(JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC0 + c);
    }
    sim::vipInput().setSource(0, src);
    ASSERT_EQ(TRLX_SOK, host_->control(inst, TRLX_CMD_START, NULL, NULL));
    ASSERT_EQ(32u * 32u, gJorv_captCommonObj.captureObj[0].listSize) << "32 descriptors";
    const UInt32 until = sim::ticks() + 300u;
    (void)sim::runUntil([until] { return sim::ticks() >= until; }, 400);
    ASSERT_EQ(TRLX_SOK, host_->control(inst, TRLX_CMD_STOP, NULL, NULL));

    EXPECT_TRUE(0 == memcmp(others.data(), block + JORV_CAPT_LIST_BLOCK_SIZE, others.size()))
        << "the other instances' blocks were written";
    EXPECT_TRUE(0 == memcmp(coeffs.data(), gJorv_captScCoeffMem, coeffs.size()))
        << "the scaler coefficients were written";
    std::vector<UInt32> whole(2 * kCh, 0);
    std::multiset<TRLX_Frame *> back;
    for (UInt32 s = 0; s < 2; s++) {
        for (;;) {
            auto *out = sim::host::allocRecord<TRLX_FrameList>();
            memset(out, 0, sizeof(*out));
            ASSERT_EQ(TRLX_SOK, host_->dequeue(inst, out, s, 0));
            if (0u == out->numFrames) {
                break;
            }
            for (UInt32 i = 0; i < out->numFrames; i++) {
                TRLX_Frame *f = out->frames[i];
                back.insert(f);
                const auto *rt = static_cast<const Jorv_CaptRtParams *>(f->perFrameCfg);
                if ((1u == f->fid) && (kLines == rt->captureOutHeight) && (f->channelNum < 2 * kCh)) {
                    whole[f->channelNum]++;
                }
            }
        }
    }
    for (UInt32 n = 0; n < 2 * kCh; n++) {
        EXPECT_GE(whole[n], 3u) << "channel " << n << ": whole frames";
    }
    auto *flushed = sim::host::allocRecord<TRLX_FrameList>();
    memset(flushed, 0, sizeof(*flushed));
    for (;;) {
        ASSERT_EQ(TRLX_SOK, host_->control(inst, JORV_CAPT_CMD_FLUSH, NULL, flushed));
        if (0u == flushed->numFrames) {
            break;
        }
        back.insert(flushed->frames, flushed->frames + flushed->numFrames);
    }
    EXPECT_EQ(all.size(), back.size()) << "every frame comes back once";
    EXPECT_EQ(TRLX_SOK, host_->remove(inst));
}

/* A dequeue on the global handle waits on instance 0's full queue; a
 * delete of instance 0 meanwhile (from another proxy task) is refused with
 * TRLX_EAGAIN and changes nothing: the dequeue still waits and ends at its
 * time-out, the instance still takes frames, and a delete after the
 * dequeue has returned frees it. */
TEST_F(CaptureSystemTest, ADeleteUnderADequeueThatWaitsOnTheInstanceIsRefused)
{
    ASSERT_EQ(TRLX_SOK, host_->init());
    sim::HostClient::CreateOpts gopts;
    gopts.taskInstance = JORV_TRLX_TASK_TYPE_1;
    sim::HostClient::Channel global = host_->create(JORV_DRVID_CAPTURE, JORV_CAPT_GLOBAL_HANDLE, gopts);
    ASSERT_TRUE(global.done);
    sim::HostClient::CreateOpts opts;
    opts.createArgs = oneChannel(9, kPitch);
    opts.taskInstance = JORV_TRLX_TASK_TYPE_2;
    sim::HostClient::Channel inst = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
    ASSERT_TRUE(inst.done);
    ASSERT_EQ(TRLX_SOK, inst.createStatus);

    constexpr UInt32 kWait = 300u;
    auto *out = sim::host::allocRecord<TRLX_FrameList>();
    memset(out, 0, sizeof(*out));
    out->numFrames = 7;
    auto *dq = host_->newBlock<JORV_PSrvTrlxDequeueParams>(JORV_TRLX_DEQUEUE);
    dq->trlxHandle = global.handle;
    dq->frameList = out;
    dq->streamId = 0;
    dq->timeout = kWait;
    const UInt32 sent = sim::ticks();
    ASSERT_EQ(0, host_->send(global.event, host_->simplex(dq)));
    const UInt32 soon = sent + 10u;
    (void)sim::runUntil([soon] { return sim::ticks() >= soon; }, 20);
    ASSERT_EQ(sim::HostClient::kPending, dq->returnValue) << "the dequeue waits";

    sim::debugLogClear();
    EXPECT_EQ(TRLX_EAGAIN, host_->remove(inst));
    EXPECT_TRUE(sim::debugLogContains("delete of instance 0")) << sim::systemPrintText();
    EXPECT_EQ(JORV_CAPT_STATE_CREATED, gJorv_captCommonObj.captureObj[0].state);
    EXPECT_EQ(sim::HostClient::kPending, dq->returnValue) << "still waiting";
    auto *list = sim::host::allocRecord<TRLX_FrameList>();
    memset(list, 0, sizeof(*list));
    auto *f = sim::host::allocRecord<TRLX_Frame>();
    memset(f, 0, sizeof(*f));
    f->channelNum = 9;
    f->addr[0][0] = sim::host::alloc(kPitch * kLines, 16);
    list->frames[list->numFrames++] = f;
    EXPECT_EQ(TRLX_SOK, host_->queue(inst, list, 0)) << "the instance is as it was";

    ASSERT_TRUE(host_->waitWord(&dq->returnValue));
    EXPECT_EQ(TRLX_SOK, dq->returnValue);
    EXPECT_EQ(0u, out->numFrames);
    EXPECT_GE(sim::ticks() - sent, kWait) << "it ended at its time-out";
    auto *flushed = sim::host::allocRecord<TRLX_FrameList>();
    memset(flushed, 0, sizeof(*flushed));
    ASSERT_EQ(TRLX_SOK, host_->control(inst, JORV_CAPT_CMD_FLUSH, NULL, flushed));
    ASSERT_EQ(1u, flushed->numFrames);
    EXPECT_EQ(f, flushed->frames[0]);
    EXPECT_EQ(TRLX_SOK, host_->remove(inst));
    EXPECT_EQ(JORV_CAPT_STATE_FREE, gJorv_captCommonObj.captureObj[0].state);
    EXPECT_EQ(TRLX_SOK, host_->remove(global));
}

/* With a drop buffer: the host sets it through the global
 * handle, then captures from a one-channel instance with too few frames.
 * Every field goes somewhere: into the host's frames while it has some
 * queued, into the drop buffer when it has none; every frame comes back
 * once.
 */
TEST_F(CaptureSystemTest, FieldsNoHostFrameTookLandInTheDropBuffer)
{
    ASSERT_EQ(TRLX_SOK, host_->init());
    sim::HostClient::Channel global = host_->create(JORV_DRVID_CAPTURE, JORV_CAPT_GLOBAL_HANDLE);
    ASSERT_TRUE(global.done);
    UInt8 *drop = static_cast<UInt8 *>(sim::host::alloc(kPitch * kLines, 16));
    memset(drop, 0, kPitch * kLines);
    ASSERT_EQ(TRLX_SOK, host_->control(global, JORV_CAPT_CMD_SET_DROP_DATA_BUF, drop, NULL));

    sim::HostClient::CreateOpts opts;
    opts.createArgs = oneChannel(3, kPitch);
    opts.callbacks = true;
    sim::HostClient::Channel inst = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
    ASSERT_TRUE(inst.done);
    ASSERT_EQ(TRLX_SOK, inst.createStatus);
    sim::VipInputModel::Source src;
    src.periodTicks = 17;
    src.width = kPitch / 2;
    src.height = kLines;
    sim::vipInput().setSource(0, src);

    auto *list = sim::host::allocRecord<TRLX_FrameList>();
    memset(list, 0, sizeof(*list));
    std::set<TRLX_Frame *> mine;
    for (UInt32 i = 0; i < 3; i++) {
        auto *f = sim::host::allocRecord<TRLX_Frame>();
        memset(f, 0, sizeof(*f));
        f->channelNum = 3;
        f->addr[0][0] = sim::host::alloc(kPitch * kLines, 16);
        f->perFrameCfg = sim::host::allocRecord<Jorv_CaptRtParams>();
        list->frames[list->numFrames++] = f;
        mine.insert(f);
    }
    ASSERT_EQ(TRLX_SOK, host_->queue(inst, list, 0));
    ASSERT_EQ(TRLX_SOK, host_->control(inst, TRLX_CMD_START, NULL, NULL));
    const UInt32 until = sim::ticks() + 300u;
    (void)sim::runUntil([until] { return sim::ticks() >= until; }, 400);

    const UInt32 vch = gJorv_captCommonObj.captureObj[0].chObj[0][0].vChannelId[0];
    auto *out = sim::host::allocRecord<TRLX_FrameList>();
    memset(out, 0, sizeof(*out));
    ASSERT_EQ(TRLX_SOK, host_->dequeue(inst, out, 0, 0));
    ASSERT_EQ(3u, out->numFrames);
    Int32 lastHost = -1;
    for (UInt32 i = 0; i < out->numFrames; i++) {
        const Int32 k = sim::VipInputModel::fieldOf(vch, static_cast<const UInt8 *>(out->frames[i]->addr[0][0]),
                                                    kPitch, kLines);
        EXPECT_GT(k, lastHost) << "frame " << i << " holds a later field";
        lastHost = k;
        EXPECT_EQ(kLines, static_cast<const Jorv_CaptRtParams *>(out->frames[i]->perFrameCfg)->captureOutHeight);
    }
    /* The host ran dry after three fields: later fields went to the drop buffer. */
    const Int32 dropped = sim::VipInputModel::fieldOf(vch, drop, kPitch, kLines);
    EXPECT_GT(dropped, lastHost);
    EXPECT_GT(gJorv_captCommonObj.captureObj[0].chObj[0][0].droppedFrameCount, 5u);

    ASSERT_EQ(TRLX_SOK, host_->control(inst, TRLX_CMD_STOP, NULL, NULL));
    auto *flushed = sim::host::allocRecord<TRLX_FrameList>();
    memset(flushed, 0, sizeof(*flushed));
    ASSERT_EQ(TRLX_SOK, host_->control(inst, JORV_CAPT_CMD_FLUSH, NULL, flushed));
    EXPECT_EQ(0u, flushed->numFrames) << "nothing held: the drop frames stay with the driver";
    std::set<TRLX_Frame *> back(out->frames, out->frames + out->numFrames);
    EXPECT_EQ(mine, back);
    EXPECT_EQ(TRLX_SOK, host_->remove(inst));
    EXPECT_EQ(TRLX_SOK, host_->remove(global));
}

/* ------------------------------------------------------------ a host that changes its frames */

constexpr UInt32 kBufLines = 288; /* the height code of these streams */

/* One interlaced YUYV channel (number kHostileCh) on VIP0 port A with a
 * 288-line height code, and firmware memory the VIP must never write:
 * VIP1's scaler coefficient block, which nothing here uses, filled with a
 * pattern. */
class CaptureHostileFrames : public CaptureSystemTest {
protected:
    static constexpr UInt32 kHostileCh = 12;

    void SetUp() override
    {
        CaptureSystemTest::SetUp();
        ASSERT_EQ(TRLX_SOK, host_->init());
        firmware_ = Jorv_captGetScCoeffMem(1);
        memset(firmware_, 0xC3, JORV_CAPT_SC_COEFF_BLOCK);
        before_.assign(firmware_, firmware_ + JORV_CAPT_SC_COEFF_BLOCK);
    }
    void TearDown() override
    {
        EXPECT_TRUE(firmwareIntact()) << "the VIP wrote firmware memory";
        CaptureSystemTest::TearDown();
    }
    bool firmwareIntact() const { return 0 == memcmp(before_.data(), firmware_, before_.size()); }
    Ptr firmwareAddr() const { return firmware_; }

    void open(UInt32 fmt = TRLX_BUF_FMT_FIELD, UInt32 merged = FALSE, UInt32 pitch = kPitch)
    {
        pitch_ = pitch;
        auto *args = oneChannel(kHostileCh, pitch);
        args->inScanFormat = TRLX_SF_INTERLACED;
        args->outStreamInfo[0].maxOutHeight = JORV_CAPT_MAX_OUT_HEIGHT_288_LINES;
        sim::HostClient::CreateOpts opts;
        opts.createArgs = args;
        opts.callbacks = true;
        inst_ = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
        ASSERT_TRUE(inst_.done);
        ASSERT_EQ(TRLX_SOK, inst_.createStatus);
        if (TRLX_BUF_FMT_FIELD != fmt) {
            ASSERT_EQ(TRLX_SOK, storage(fmt, merged));
        }
    }
    Int32 storage(UInt32 fmt, UInt32 merged)
    {
        auto *sp = sim::host::allocRecord<Jorv_CaptStorageParams>();
        memset(sp, 0, sizeof(*sp));
        sp->bufferFmt = fmt;
        sp->fieldMerged = merged;
        return host_->control(inst_, JORV_CAPT_CMD_SET_STORAGE_FMT, sp, NULL);
    }
    /* A frame with a buffer of one 288-line field for each field. */
    TRLX_Frame *frame() const { return twoFields(kHostileCh, pitch_ * kBufLines); }
    std::vector<TRLX_Frame *> frames(UInt32 n) const
    {
        std::vector<TRLX_Frame *> v;
        for (UInt32 i = 0; i < n; i++) {
            v.push_back(frame());
        }
        return v;
    }
    /* Queues the frames; the list's entries after it (NULL: accepted). */
    std::vector<TRLX_Frame *> queue(const std::vector<TRLX_Frame *> &v, Int32 expected = TRLX_SOK)
    {
        auto *list = sim::host::allocRecord<TRLX_FrameList>();
        memset(list, 0, sizeof(*list));
        for (TRLX_Frame *f : v) {
            list->frames[list->numFrames++] = f;
        }
        EXPECT_EQ(expected, host_->queue(inst_, list, 0));
        return std::vector<TRLX_Frame *>(list->frames, list->frames + v.size());
    }
    /* width 0: a source as wide as the pitch holds. */
    void startAndRun(UInt32 ticks, UInt32 fieldLines = kBufLines, UInt32 width = 0)
    {
        sim::VipInputModel::Source src;
        src.periodTicks = 17;
        src.width = (0u != width) ? width : pitch_ / 2;
        src.height = fieldLines;
        sim::vipInput().setSource(0, src);
        ASSERT_EQ(TRLX_SOK, host_->control(inst_, TRLX_CMD_START, NULL, NULL));
        const UInt32 until = sim::ticks() + ticks;
        (void)sim::runUntil([until] { return sim::ticks() >= until; }, ticks + 100u);
    }
    std::vector<TRLX_Frame *> dequeue()
    {
        auto *out = sim::host::allocRecord<TRLX_FrameList>();
        memset(out, 0, sizeof(*out));
        EXPECT_EQ(TRLX_SOK, host_->dequeue(inst_, out, 0, 0));
        return std::vector<TRLX_Frame *>(out->frames, out->frames + out->numFrames);
    }
    /* Stops, collects and deletes: every frame given comes back exactly once. */
    void finish(const std::vector<TRLX_Frame *> &mine, std::multiset<TRLX_Frame *> back)
    {
        ASSERT_EQ(TRLX_SOK, host_->control(inst_, TRLX_CMD_STOP, NULL, NULL));
        for (TRLX_Frame *f : dequeue()) {
            back.insert(f);
        }
        auto *flushed = sim::host::allocRecord<TRLX_FrameList>();
        memset(flushed, 0, sizeof(*flushed));
        ASSERT_EQ(TRLX_SOK, host_->control(inst_, JORV_CAPT_CMD_FLUSH, NULL, flushed));
        back.insert(flushed->frames, flushed->frames + flushed->numFrames);
        EXPECT_EQ(mine.size(), back.size());
        for (TRLX_Frame *f : mine) {
            EXPECT_EQ(1u, back.count(f)) << "every frame comes back exactly once";
        }
        EXPECT_EQ(TRLX_SOK, host_->remove(inst_));
    }

    sim::HostClient::Channel inst_;
    UInt32 pitch_ = kPitch;
    UInt8 *firmware_ = nullptr;
    std::vector<UInt8> before_;
};

TEST_F(CaptureHostileFrames, APlaneMovedIntoFirmwareMemoryBeforeStartIsNeverArmed)
{
    struct Case {
        const char *name;
        UInt32 fmt;
        UInt32 frame; /* of the frames queued */
        UInt32 field; /* the field whose address the host moves */
    } cases[] = {
        {"field storage, the first frame", TRLX_BUF_FMT_FIELD, 0, 0},
        {"frame storage, the first frame's top field", TRLX_BUF_FMT_FRAME, 0, 0},
        {"frame storage, the first frame's bottom field", TRLX_BUF_FMT_FRAME, 0, 1},
        {"frame storage, the second frame's top field", TRLX_BUF_FMT_FRAME, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.fmt);
        const std::vector<TRLX_Frame *> mine = frames(4);
        (void)queue(mine);
        TRLX_Frame *moved = mine[c.frame];
        moved->addr[c.field][0] = firmwareAddr();
        sim::debugLogClear();
        startAndRun(200);
        EXPECT_TRUE(firmwareIntact());
        EXPECT_TRUE(sim::debugLogContains("EBADARGS: capture: channel 12 frame")) << sim::systemPrintText();
        const std::vector<TRLX_Frame *> got = dequeue();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(moved, got[0]) << "handed back first, when it was armed";
        EXPECT_EQ(0u, moved->timeStamp) << "as not captured";
        finish(mine, std::multiset<TRLX_Frame *>(got.begin(), got.end()));
    }
}

TEST_F(CaptureHostileFrames, AStorageFormatChangeChecksTheFramesQueuedForTheNewLayout)
{
    open();
    /* Checked for field storage: only the top field's buffer counts there. */
    std::vector<TRLX_Frame *> mine = frames(3);
    mine[0]->addr[1][0] = firmwareAddr();
    mine[1]->addr[1][0] = NULL;
    (void)queue(mine);
    sim::debugLogClear();
    ASSERT_EQ(TRLX_SOK, storage(TRLX_BUF_FMT_FRAME, FALSE));
    EXPECT_TRUE(sim::debugLogContains("does not fit the storage format"));
    /* Given back before start; the third frame is captured. */
    std::vector<TRLX_Frame *> got = dequeue();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(mine[0], got[0]);
    EXPECT_EQ(mine[1], got[1]);
    startAndRun(200);
    EXPECT_TRUE(firmwareIntact());
    const std::vector<TRLX_Frame *> captured = dequeue();
    ASSERT_EQ(1u, captured.size());
    EXPECT_EQ(mine[2], captured[0]);
    EXPECT_EQ(1u, mine[2]->fid) << "a whole frame, its bottom field last";
    got.insert(got.end(), captured.begin(), captured.end());
    finish(mine, std::multiset<TRLX_Frame *>(got.begin(), got.end()));
}

/* The bytes of field k the VIP wrote into a merged frame: every other line
 * from the field's first. */
bool holdsField(const UInt8 *first, UInt32 vch, UInt32 k, UInt32 lines, UInt32 pitch)
{
    for (UInt32 l = 0; l < lines; l++) {
        for (UInt32 b = 0; b < pitch; b++) {
            if (first[static_cast<size_t>(l) * 2u * pitch + b] != sim::VipInputModel::pattern(vch, k, l, b)) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(CaptureHostileFrames, MergedFieldsAtTheEndOfHostMemoryNeedTheWholeFrame)
{
    /* 352 pixels a line, the narrowest width code: the lines the VIP may
     * write are exactly the pitch. */
    constexpr UInt32 pitch = 352u * 2u;
    open(TRLX_BUF_FMT_FRAME, TRUE, pitch);
    UInt8 *end = static_cast<UInt8 *>(const_cast<void *>(sim::host::memBase())) + sim::host::HOST_MEM_SIZE;
    /* A buffer of one 288-line field and a line, field 1 a line into it:
     * pitch x 288 bytes from either field's start, but each merged field
     * spans 575 lines. */
    TRLX_Frame *small = frame();
    small->addr[0][0] = end - pitch * (kBufLines + 1u);
    small->addr[1][0] = end - pitch * kBufLines;
    const std::vector<TRLX_Frame *> left = queue({small}, TRLX_EFAIL);
    EXPECT_EQ(small, left[0]) << "refused: left in the list";
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: capture: frame 0 of channel 12 refused"));
    /* The whole 576-line frame, ending at the last byte of host memory. */
    TRLX_Frame *whole = frame();
    whole->addr[0][0] = end - 2u * pitch * kBufLines;
    whole->addr[1][0] = end - 2u * pitch * kBufLines + pitch;
    (void)queue({whole});
    startAndRun(200);
    const std::vector<TRLX_Frame *> got = dequeue();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(whole, got[0]);
    const UInt32 vch = gJorv_captCommonObj.captureObj[0].chObj[0][0].vChannelId[0];
    const UInt8 *top = static_cast<const UInt8 *>(whole->addr[0][0]);
    Int32 k = -1;
    for (UInt32 f = 0; (f < 32u) && (k < 0); f += 2u) {
        k = holdsField(top, vch, f, kBufLines, pitch) ? static_cast<Int32>(f) : -1;
    }
    ASSERT_GE(k, 0) << "a top field on the even lines";
    EXPECT_TRUE(holdsField(top + pitch, vch, static_cast<UInt32>(k) + 1u, kBufLines, pitch))
        << "the next field on the odd lines, up to the last byte";
    finish({small, whole}, std::multiset<TRLX_Frame *>({small, whole}));
}

/* A source wider than the pitch: each line is as wide as the source, cut
 * at the width code create chose (the narrowest, 352 pixels, for a 64-byte
 * pitch), so the last line runs 640 bytes past pitch x lines. A buffer of
 * pitch x lines at the end of host memory is refused; one that holds the
 * last line whole is captured, its last line up to the last byte. */
TEST_F(CaptureHostileFrames, ASourceWiderThanThePitchIsCheckedForTheLinesItWrites)
{
    constexpr UInt32 kLine = 352u * 2u;
    open();
    UInt8 *end = static_cast<UInt8 *>(const_cast<void *>(sim::host::memBase())) + sim::host::HOST_MEM_SIZE;
    TRLX_Frame *tight = frame();
    tight->addr[0][0] = end - kPitch * kBufLines;
    sim::debugLogClear();
    ASSERT_EQ(tight, queue({tight}, TRLX_EFAIL)[0]) << "refused: its last line would leave host memory";
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: capture: frame 0 of channel 12 refused"));
    TRLX_Frame *fits = frame();
    UInt8 *buf = end - (kPitch * (kBufLines - 1u) + kLine);
    fits->addr[0][0] = buf;
    (void)queue({fits});
    startAndRun(200, kBufLines, 720);
    const std::vector<TRLX_Frame *> got = dequeue();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(fits, got[0]);
    EXPECT_NE(0u, fits->timeStamp);
    const auto *rt = static_cast<const Jorv_CaptRtParams *>(fits->perFrameCfg);
    EXPECT_EQ(352u, rt->captureOutWidth) << "cut at the width code";
    EXPECT_EQ(kBufLines, rt->captureOutHeight);
    const UInt32 vch = gJorv_captCommonObj.captureObj[0].chObj[0][0].vChannelId[0];
    const UInt8 *last = buf + kPitch * (kBufLines - 1u);
    bool whole = false;
    for (UInt32 k = 0; (k < 32u) && !whole; k++) {
        whole = true;
        for (UInt32 b = 0; (b < kLine) && whole; b++) {
            whole = (sim::VipInputModel::pattern(vch, k, kBufLines - 1u, b) == last[b]);
        }
    }
    EXPECT_TRUE(whole) << "the last line, 704 bytes up to the end of host memory";
    finish({tight, fits}, std::multiset<TRLX_Frame *>({tight, fits}));
}

TEST_F(CaptureHostileFrames, AFrameRenamedAsADropFrameIsStillTheHostsFrame)
{
    open();
    const std::vector<TRLX_Frame *> mine = frames(4);
    (void)queue(mine);
    /* After queue: one renamed with its plane moved into firmware memory,
     * one renamed only. */
    mine[0]->channelNum = JORV_CAPT_DROP_FRAME_CHANNEL;
    mine[0]->addr[0][0] = firmwareAddr();
    mine[1]->channelNum = JORV_CAPT_DROP_FRAME_CHANNEL;
    startAndRun(200);
    EXPECT_TRUE(firmwareIntact()) << "checked at its arming like any host frame";
    const std::vector<TRLX_Frame *> got = dequeue();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(mine[0], got[0]);
    EXPECT_EQ(0u, mine[0]->timeStamp);
    EXPECT_EQ(mine[1], got[1]) << "captured and delivered, not kept as a drop frame";
    EXPECT_NE(0u, mine[1]->timeStamp);
    EXPECT_EQ(kBufLines, static_cast<const Jorv_CaptRtParams *>(mine[1]->perFrameCfg)->captureOutHeight);
    finish(mine, std::multiset<TRLX_Frame *>(got.begin(), got.end()));
}

} // namespace
