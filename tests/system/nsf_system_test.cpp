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
#include "sim/host/host_proc.h"
#include "sim/host/nsf_host.h"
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

using sim::NsfHostFrame;

template <typename T> T *hostNew(UInt32 count = 1)
{
    return static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
}

constexpr UInt32 kW = 48;

/* Padded lines: the pitches are not the line lengths. */
Jorv_NsfDataFormat formatOf(UInt32 ch, UInt32 h) { return sim::nsfHostFormat(ch, kW, h, 32, 16); }

/* The reference without a temporal reference: luma = Y, chroma = the
 * rounded average of U and V over each line pair. */
void expectBypassOutput(const NsfHostFrame &h, UInt32 firstLine, UInt32 lines)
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
        return sim::nsfHostOpen(*host_, f, c);
    }

    sim::HostClient *host_ = nullptr;
};

TEST_F(NsfSystemTest, TheHostFiltersFramesOfTwoChannelsThenASlicedChannel)
{
    const Jorv_NsfDataFormat f0 = formatOf(0, 24), f1 = formatOf(1, 16);
    sim::HostClient::Channel ch = open({f0, f1}, {sim::nsfHostConfig(0, JORV_NSF_DISABLE_SNF_TNF), sim::nsfHostConfig(1, JORV_NSF_DISABLE_SNF_TNF)});
    ASSERT_TRUE(ch.done);
    ASSERT_NE(nullptr, ch.handle);
    const auto *status = static_cast<const Jorv_NsfCreateStatus *>(ch.block->createStatusArgs);
    EXPECT_EQ(0, status->retVal);
    EXPECT_EQ(64u, status->maxFramesInProcessFrames);
    EXPECT_EQ(4u, status->maxFramesPerChInQueue);
    EXPECT_EQ(4u, status->maxReqInQueue);

    NsfHostFrame a = sim::nsfHostFrame(f0, 1), b = sim::nsfHostFrame(f1, 2), c = sim::nsfHostFrame(f0, 3);
    TRLX_ProcessList *pl = sim::nsfHostList({&a, &b, &c});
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
    for (const NsfHostFrame *h : {&a, &b, &c}) {
        expectBypassOutput(*h, 0, h->fmt.inFrameHeight);
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->getProcessedFrames(ch, back, 0));

    /* A sliced channel: 100-line slices of a 260-line frame. */
    const Jorv_NsfDataFormat fs = formatOf(0, 260);
    sim::HostClient::Channel sliced = open({fs}, {sim::nsfHostConfig(0, JORV_NSF_DISABLE_SNF_TNF, 100)});
    ASSERT_NE(nullptr, sliced.handle);
    NsfHostFrame s = sim::nsfHostFrame(fs, 7);
    auto *inSub = hostNew<TRLX_SubFrameInfo>();
    auto *outSub = hostNew<TRLX_SubFrameInfo>();
    s.inFrame->subFrameInfo = inSub;
    s.outFrame->subFrameInfo = outSub;
    for (UInt32 k = 0; k < 3; k++) {
        inSub->subFrameNum = k;
        inSub->numInLines = (k < 2) ? 100 : 60;
        ASSERT_EQ(TRLX_SOK, host_->processFrames(sliced, sim::nsfHostList({&s}))) << k;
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
    sim::HostClient::Channel ch = open({f0}, {sim::nsfHostConfig(0, JORV_NSF_DISABLE_TNF)});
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
