/*
 * End to end on the noise filter: the firmware boots with the subsystem,
 * the host opens driver 0x200 through the proxy server, hands frames over
 * in process lists, takes the completion events and collects the frames;
 * the output pixels equal a reference computed here by the noise-filter
 * path's declared rule.
 */
#include <string.h>

#include <gtest/gtest.h>

#include <vector>

#include "firmware/jorv_startup.h"
#include "jorv_m2mNsf.h"
#include "sim/host/host_client.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/nf_path_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

constexpr UInt32 kW = 48;

struct HostFrame {
    Jorv_NsfDataFormat fmt;
    UInt8 *in, *outY, *outC;
    TRLX_Frame *inFrame, *prevFrame, *outFrame;
};

template <typename T> T *hostNew(UInt32 count = 1)
{
    return static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
}

Jorv_NsfDataFormat formatOf(UInt32 ch, UInt32 h)
{
    Jorv_NsfDataFormat f = {};
    f.channelNum = ch;
    f.inDataFormat = TRLX_DF_YUV422I_YUYV;
    f.outDataFormat = TRLX_DF_YUV420SP_UV;
    f.inFrameWidth = kW;
    f.inFrameHeight = h;
    f.inPitch = 2 * kW + 32;   /* padded lines */
    f.outPitch[0] = kW + 16;
    f.outPitch[1] = kW + 16;
    return f;
}

Jorv_NsfProcessingCfg cfgOf(UInt32 ch, UInt32 bypass, UInt32 sliceLines)
{
    Jorv_NsfProcessingCfg c;
    memset(&c, 0xFF, sizeof(c));
    c.channelNum = ch;
    c.bypassMode = bypass;
    c.frameNoiseAutoCalcEnable = 1;
    c.frameNoiseCalcReset = 0;
    c.subFrameModeEnable = (0u != sliceLines) ? 1u : 0u;
    c.numLinesPerSubFrame = sliceLines;
    for (UInt32 &v : c.staticFrameNoise) {
        v = 0;
    }
    return c;
}

HostFrame frameOf(const Jorv_NsfDataFormat &f, UInt32 seed)
{
    HostFrame h;
    h.fmt = f;
    h.in = static_cast<UInt8 *>(sim::host::alloc(f.inPitch * f.inFrameHeight, 32));
    h.outY = static_cast<UInt8 *>(sim::host::alloc(f.outPitch[0] * f.inFrameHeight, 32));
    h.outC = static_cast<UInt8 *>(sim::host::alloc(f.outPitch[1] * f.inFrameHeight / 2, 32));
    for (UInt32 i = 0; i < f.inPitch * f.inFrameHeight; i++) {
        h.in[i] = static_cast<UInt8>((i * 13u + seed * 71u) ^ (i >> 7));
    }
    h.inFrame = hostNew<TRLX_Frame>();
    h.prevFrame = hostNew<TRLX_Frame>();
    h.outFrame = hostNew<TRLX_Frame>();
    h.inFrame->addr[0][0] = h.in;
    h.inFrame->channelNum = f.channelNum;
    h.inFrame->fid = seed & 1u;
    h.outFrame->addr[0][0] = h.outY;
    h.outFrame->addr[0][1] = h.outC;
    h.prevFrame->addr[0][0] = h.outY;
    h.prevFrame->addr[0][1] = h.outC;
    return h;
}

TRLX_ProcessList *listOf(const std::vector<HostFrame *> &frames)
{
    auto *pl = hostNew<TRLX_ProcessList>();
    TRLX_FrameList *l[3] = {hostNew<TRLX_FrameList>(), hostNew<TRLX_FrameList>(), hostNew<TRLX_FrameList>()};
    for (size_t i = 0; i < frames.size(); i++) {
        l[0]->frames[i] = frames[i]->inFrame;
        l[1]->frames[i] = frames[i]->prevFrame;
        l[2]->frames[i] = frames[i]->outFrame;
    }
    for (TRLX_FrameList *x : l) {
        x->numFrames = static_cast<UInt32>(frames.size());
    }
    pl->inFrameList[0] = l[0];
    pl->inFrameList[1] = l[1];
    pl->outFrameList[0] = l[2];
    pl->numInLists = 2;
    pl->numOutLists = 1;
    return pl;
}

/* The reference without a temporal reference: luma = Y, chroma = the
 * rounded average of U and V over each line pair. */
void expectBypassOutput(const HostFrame &h, UInt32 firstLine, UInt32 lines)
{
    const Jorv_NsfDataFormat &f = h.fmt;
    for (UInt32 y = firstLine; y < firstLine + lines; y++) {
        for (UInt32 x = 0; x < kW; x++) {
            ASSERT_EQ(h.in[y * f.inPitch + 2 * x], h.outY[y * f.outPitch[0] + x]) << "luma " << x << "," << y;
        }
    }
    for (UInt32 j = firstLine / 2; j < (firstLine + lines) / 2; j++) {
        for (UInt32 x = 0; x < kW; x++) {
            const UInt32 a = h.in[2 * j * f.inPitch + 2 * x + 1];
            const UInt32 b = h.in[(2 * j + 1) * f.inPitch + 2 * x + 1];
            ASSERT_EQ((a + b + 1) / 2, h.outC[j * f.outPitch[1] + x]) << "chroma " << x << "," << j;
        }
    }
}

class NsfSystemTest : public SimTest {
protected:
    void SetUp() override
    {
        sim::attachPlatformModels();
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::vencModels();
        (void)sim::procModels();
        (void)sim::nfPath();
        for (UInt32 n = 4; n < sim::VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
        }
        host_ = new sim::HostClient();
        sim::boot(Jorv_firmwareMain);
        ASSERT_EQ(gJorvStartupStage, JORV_STARTUP_PARKED) << sim::systemPrintText();
    }
    void TearDown() override { delete host_; }

    sim::HostClient::Channel open(const std::vector<Jorv_NsfDataFormat> &f, const std::vector<Jorv_NsfProcessingCfg> &c)
    {
        auto *args = hostNew<Jorv_NsfCreateParams>();
        args->numCh = static_cast<UInt32>(f.size());
        args->dataFormat = hostNew<Jorv_NsfDataFormat>(args->numCh);
        args->processingCfg = hostNew<Jorv_NsfProcessingCfg>(args->numCh);
        memcpy(args->dataFormat, f.data(), f.size() * sizeof(f[0]));
        memcpy(args->processingCfg, c.data(), c.size() * sizeof(c[0]));
        sim::HostClient::CreateOpts opts;
        opts.createArgs = args;
        opts.callbacks = true;
        return host_->create(JORV_DRVID_M2M_NSF, 0, opts);
    }

    sim::HostClient *host_ = nullptr;
};

TEST_F(NsfSystemTest, TheHostFiltersFramesOfTwoChannelsThenASlicedChannel)
{
    const Jorv_NsfDataFormat f0 = formatOf(0, 24), f1 = formatOf(1, 16);
    sim::HostClient::Channel ch = open({f0, f1}, {cfgOf(0, JORV_NSF_DISABLE_SNF_TNF, 0), cfgOf(1, JORV_NSF_DISABLE_SNF_TNF, 0)});
    ASSERT_TRUE(ch.done);
    ASSERT_NE(nullptr, ch.handle);
    const auto *status = static_cast<const Jorv_NsfCreateStatus *>(ch.block->createStatusArgs);
    EXPECT_EQ(0, status->retVal);
    EXPECT_EQ(64u, status->maxFramesInProcessFrames);
    EXPECT_EQ(4u, status->maxFramesPerChInQueue);
    EXPECT_EQ(4u, status->maxReqInQueue);

    HostFrame a = frameOf(f0, 1), b = frameOf(f1, 2), c = frameOf(f0, 3);
    TRLX_ProcessList *pl = listOf({&a, &b, &c});
    TRLX_FrameList *sent[3] = {pl->inFrameList[0], pl->inFrameList[1], pl->outFrameList[0]};
    ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, pl));
    sim::runUntilQuiet();
    const auto events = host_->completions(ch.event);
    ASSERT_EQ(1u, events.size()) << "one completion for the request";
    EXPECT_EQ(sim::host::addrOf(ch.ioReqCb), events[0].payload);
    ASSERT_TRUE(host_->clearCompletion(ch.event));

    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ(sent[0], back->inFrameList[0]);
    EXPECT_EQ(sent[1], back->inFrameList[1]);
    EXPECT_EQ(sent[2], back->outFrameList[0]);
    EXPECT_EQ(1u, c.outFrame->fid);
    for (const HostFrame *h : {&a, &b, &c}) {
        expectBypassOutput(*h, 0, h->fmt.inFrameHeight);
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->getProcessedFrames(ch, back, 0));

    /* A sliced channel: 100-line slices of a 260-line frame. */
    const Jorv_NsfDataFormat fs = formatOf(0, 260);
    sim::HostClient::Channel sliced = open({fs}, {cfgOf(0, JORV_NSF_DISABLE_SNF_TNF, 100)});
    ASSERT_NE(nullptr, sliced.handle);
    HostFrame s = frameOf(fs, 7);
    auto *inSub = hostNew<TRLX_SubFrameInfo>();
    auto *outSub = hostNew<TRLX_SubFrameInfo>();
    s.inFrame->subFrameInfo = inSub;
    s.outFrame->subFrameInfo = outSub;
    for (UInt32 k = 0; k < 3; k++) {
        inSub->subFrameNum = k;
        inSub->numInLines = (k < 2) ? 100 : 60;
        ASSERT_EQ(TRLX_SOK, host_->processFrames(sliced, listOf({&s}))) << k;
        sim::runUntilQuiet();
        ASSERT_TRUE(host_->clearCompletion(sliced.event));
        ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(sliced, back, 0));
        EXPECT_EQ(k, outSub->subFrameNum);
        EXPECT_EQ(100u * (k + 1), outSub->numOutLines);
        expectBypassOutput(s, 0, 100 * k + inSub->numInLines);
    }
    EXPECT_EQ(TRLX_SOK, host_->remove(sliced));
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

TEST_F(NsfSystemTest, ControlRecordsAndRefusalsThroughTheProxy)
{
    const Jorv_NsfDataFormat f0 = formatOf(0, 16);
    sim::HostClient::Channel ch = open({f0}, {cfgOf(0, JORV_NSF_DISABLE_TNF, 0)});
    ASSERT_NE(nullptr, ch.handle);
    auto *adv = hostNew<Jorv_NsfAdvConfig>();
    adv->channelNum = 0;
    ASSERT_EQ(TRLX_SOK, host_->control(ch, JORV_NSF_CMD_GET_ADV_CONFIG, adv, nullptr));
    EXPECT_EQ(2u, adv->processingCfg.bypassMode);
    EXPECT_EQ(16u, adv->dataFormat.inFrameHeight);
    /* A record cut by the end of the host's memory never reaches the driver. */
    auto *cut = reinterpret_cast<Jorv_NsfAdvConfig *>(
        static_cast<UInt8 *>(sim::host::alloc(8, 8)) + (sim::host::HOST_MEM_SIZE - sim::host::memUsed()) - 64);
    EXPECT_EQ(TRLX_EBADARGS, host_->control(ch, JORV_NSF_CMD_GET_ADV_CONFIG, cut, nullptr));
    EXPECT_EQ(TRLX_EBADARGS, host_->control(ch, TRLX_CMD_START, adv, nullptr));
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

} // namespace
