/*
 * Capture end to end with a drop buffer: the host sets it through the global
 * handle, then captures from a one-channel instance with too few frames.
 * Every field goes somewhere: into the host's frames while it has some
 * queued, into the drop buffer when it has none; every frame comes back
 * once.
 */
#include <string.h>

#include <set>

#include <gtest/gtest.h>

#include "drivers/capture/src/jorv_captPriv.h"
#include "firmware/jorv_startup.h"
#include "jorv_capture.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/host_client.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/vpdma_model.h"

namespace {

// Boots the firmware on simulated hardware and runs one capture channel out of host frames on
// purpose. The fixture attaches the models, creates the host client and then boots; the test sets
// the drop buffer through the global channel, creates the instance, queues three frames and
// starts. After 300 ticks it compares the field numbers found in the dequeued frames with the one
// in the drop buffer, then stops, flushes and removes both channels.
constexpr UInt32 kPitch = 64;
constexpr UInt32 kLines = 8;

class CaptureDropSystemTest : public SimTest {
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
        // A fatal failure here keeps the test body from running, so the test can rely on a parked
        // firmware; TearDown() still deletes the client.
        ASSERT_EQ(gJorvStartupStage, JORV_STARTUP_PARKED) << sim::systemPrintText();
    }
    void TearDown() override { delete host_; }
    sim::HostClient *host_ = nullptr;
};

TEST_F(CaptureDropSystemTest, FieldsNoHostFrameTookLandInTheDropBuffer)
{
    ASSERT_EQ(TRLX_SOK, host_->init());
    sim::HostClient::Channel global = host_->create(JORV_DRVID_CAPTURE, JORV_CAPT_GLOBAL_HANDLE);
    ASSERT_TRUE(global.done);
    // One whole field: 64 bytes by 8 lines, 512 bytes, the same size as each host frame, so
    // fieldOf() can read both with the same pitch and height.
    UInt8 *drop = static_cast<UInt8 *>(sim::host::alloc(kPitch * kLines, 16));
    memset(drop, 0, kPitch * kLines);
    ASSERT_EQ(TRLX_SOK, host_->control(global, JORV_CAPT_CMD_SET_DROP_DATA_BUF, drop, NULL));

    auto *args = sim::host::allocRecord<Jorv_CaptCreateParams>();
    memset(args, 0, sizeof(*args));
    args->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
    args->inDataFormat = TRLX_DF_YUV422P;
    args->numCh = 1;
    args->numStream = 1;
    // The host's own number for this channel; each queued frame has to carry the same 3 in
    // channelNum.
    args->channelNumMap[0][0] = 3;
    args->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
    args->outStreamInfo[0].pitch[0] = kPitch;
    sim::HostClient::CreateOpts opts;
    opts.createArgs = args;
    opts.callbacks = true;
    sim::HostClient::Channel inst = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
    ASSERT_TRUE(inst.done);
    ASSERT_EQ(TRLX_SOK, inst.createStatus);
    sim::VipInputModel::Source src;
    src.periodTicks = 17;
    // YUYV takes two bytes a pixel, so 32 pixels fill the 64-byte pitch exactly.
    src.width = kPitch / 2;
    src.height = kLines;
    sim::vipInput().setSource(0, src);

    auto *list = sim::host::allocRecord<TRLX_FrameList>();
    memset(list, 0, sizeof(*list));
    std::set<TRLX_Frame *> mine;
    // Three frames are queued once and not given back during the run, which is what leaves the
    // later fields without a host frame.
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
    // At 17 ticks a field, 300 ticks hold about 17 fields: three for the host's frames and some 14
    // over, well above the 5 drops the test asks for. The limit of 400 leaves the wait room to end
    // by its own condition.
    const UInt32 until = sim::ticks() + 300u;
    (void)sim::runUntil([until] { return sim::ticks() >= until; }, 400);

    // fieldOf() takes the driver's virtual channel id, not the host's channel number 3, so it is
    // read from the driver's object while the instance still exists.
    const UInt32 vch = gJorv_captCommonObj.captureObj[0].chObj[0][0].vChannelId[0];
    auto *out = sim::host::allocRecord<TRLX_FrameList>();
    memset(out, 0, sizeof(*out));
    ASSERT_EQ(TRLX_SOK, host_->dequeue(inst, out, 0, 0));
    ASSERT_EQ(3u, out->numFrames);
    // Starting at -1 lets field 0 pass; the strict comparison then rejects a repeated field as
    // well as one out of order.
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
    // A field number above the last host frame's shows that the drop buffer was written after the
    // host's frames were used up.
    EXPECT_GT(dropped, lastHost);
    EXPECT_GT(gJorv_captCommonObj.captureObj[0].chObj[0][0].droppedFrameCount, 5u);

    ASSERT_EQ(TRLX_SOK, host_->control(inst, TRLX_CMD_STOP, NULL, NULL));
    auto *flushed = sim::host::allocRecord<TRLX_FrameList>();
    memset(flushed, 0, sizeof(*flushed));
    ASSERT_EQ(TRLX_SOK, host_->control(inst, JORV_CAPT_CMD_FLUSH, NULL, flushed));
    EXPECT_EQ(0u, flushed->numFrames) << "nothing held: the drop frames stay with the driver";
    // The set folds duplicates: with three entries dequeued, a frame returned twice would leave
    // fewer than three members and differ from mine.
    std::set<TRLX_Frame *> back(out->frames, out->frames + out->numFrames);
    EXPECT_EQ(mine, back);
    EXPECT_EQ(TRLX_SOK, host_->remove(inst));
    EXPECT_EQ(TRLX_SOK, host_->remove(global));
}

} // namespace
