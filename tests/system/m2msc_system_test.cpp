/*
 * End to end on the memory-to-memory scaler: the firmware boots with the
 * subsystem and the host drives driver 0x201 through the proxy server:
 * create with its whole status record, frames scaled and collected with
 * the path's reference bytes, a frame in slices, a waiting request that
 * cannot start coming back, delete.
 */
#include <string.h>

#include <gtest/gtest.h>

#include <vector>

#include "firmware/jorv_startup.h"
#include "jorv_m2mSc.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/host/m2msc_host.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/sc_path_model.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

template <typename T> T *hostNew(UInt32 count = 1)
{
    T *p = static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
    memset(p, 0, sizeof(T) * count);
    return p;
}

TRLX_Format fmtOf(UInt32 w, UInt32 h) { return sim::scHostFormat(w, h); }

class M2mScSystemTest : public SimTest {
protected:
    void SetUp() override
    {
        sim::attachPlatformModels();
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::vencModels();
        (void)sim::procModels();
        (void)sim::scPath();
        for (UInt32 n = 4; n < sim::VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
        }
        host_ = new sim::HostClient();
        sim::boot(Jorv_firmwareMain);
        ASSERT_EQ(gJorvStartupStage, JORV_STARTUP_PARKED) << sim::systemPrintText();
    }
    void TearDown() override { delete host_; }

    /* A one-channel handle of instance 1 (64 x 32 to 32 x 16) whose
     * requests complete 100 ticks after they start, and three frame pairs. */
    sim::HostClient::Channel openSlow(sim::ScHostPair (&p)[3])
    {
        sim::HostClient::Channel ch =
            sim::scHostOpen(*host_, 1u, JORV_M2M_SC_MODE_PER_CHANNEL, 1u, 64u, 32u, 32u, 16u);
        sim::vpdma().setCompletionDelay(100u);
        for (UInt32 k = 0; k < 3u; k++) {
            p[k] = sim::scHostPair(0, 64, 32, 32, 16, k + 1u);
        }
        return ch;
    }

    sim::HostClient *host_ = nullptr;
};

TEST_F(M2mScSystemTest, TheHostOpensInstanceOneWithTwoChannelsReadsTheStatusAndCloses)
{
    auto *args = hostNew<Jorv_M2mScCreateParams>();
    args->mode = JORV_M2M_SC_MODE_PER_CHANNEL;
    args->numChannels = 2u;
    args->chParams = hostNew<Jorv_M2mScChParams>(2);
    for (UInt32 ch = 0; ch < 2; ch++) {
        args->chParams[ch].inFmt = fmtOf(720, 480);
        args->chParams[ch].outFmt = fmtOf(360, 240);
    }
    auto *crop = hostNew<Jorv_CropConfig>();
    *crop = {8u, 8u, 704u, 464u};
    args->chParams[1].srcCropCfg = crop;
    sim::HostClient::CreateOpts opts;
    opts.callbacks = true;
    opts.createArgs = args;
    sim::HostClient::Channel ch = host_->create(JORV_DRVID_M2M_SC, 1u, opts);
    ASSERT_TRUE(ch.done);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    const auto *status = static_cast<const Jorv_M2mScCreateStatus *>(ch.block->createStatusArgs);
    EXPECT_EQ(TRLX_SOK, status->retVal);
    EXPECT_EQ(4u, status->maxHandles);
    EXPECT_EQ(64u, status->maxChannelsPerHandle);
    EXPECT_EQ(64u, status->maxSameChPerRequest);
    EXPECT_EQ(64u, status->maxReqInQueue);
    /* The write-back 2 multiplexer takes bypass 0. */
    EXPECT_EQ(0x800u, sim::jorvTop().dps(sim::JorvTopModel::CLKC_DPS) & 0xE00u);

    /* Instance 2 shares the write-back path: refused while 1 is open. */
    sim::HostClient::Channel other = host_->create(JORV_DRVID_M2M_SC, 2u, opts);
    ASSERT_TRUE(other.done);
    EXPECT_EQ(nullptr, other.handle);
    EXPECT_EQ(TRLX_EALLOC, other.createStatus);

    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    EXPECT_EQ(0u, sim::jorvTop().dps(sim::JorvTopModel::CLKC_DPS) & 0xE00u);
    sim::HostClient::Channel again = host_->create(JORV_DRVID_M2M_SC, 2u, opts);
    ASSERT_NE(nullptr, again.handle) << "the path is free again";
    EXPECT_EQ(TRLX_SOK, host_->remove(again));
}

TEST_F(M2mScSystemTest, TheHostScalesFramesAndCollectsThemWithTheReferenceBytes)
{
    sim::HostClient::Channel ch = sim::scHostOpen(*host_, 1u, JORV_M2M_SC_MODE_PER_CHANNEL, 2u, 720u, 480u, 360u, 240u);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    sim::ScHostPair a = sim::scHostPair(0, 720, 480, 360, 240, 1), b = sim::scHostPair(1, 720, 480, 360, 240, 2);
    TRLX_ProcessList *pl = sim::scHostList({&a, &b});
    TRLX_FrameList *sentIn = pl->inFrameList[0];
    TRLX_FrameList *sentOut = pl->outFrameList[0];
    ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, pl));
    sim::runUntilQuiet();
    const auto events = host_->completions(ch.event);
    ASSERT_EQ(1u, events.size()) << "one completion for the request";
    EXPECT_EQ(sim::host::addrOf(ch.ioReqCb), events[0].payload);
    ASSERT_TRUE(host_->clearCompletion(ch.event));
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ(sentIn, back->inFrameList[0]);
    EXPECT_EQ(sentOut, back->outFrameList[0]);
    EXPECT_EQ(0u, sim::scHostMismatches(a));
    EXPECT_EQ(0u, sim::scHostMismatches(b));
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

/* A 64 x 1080 frame scaled to 32 x 720 in nine 120-line slices, one
 * request a slice: the target frame is the rule's band by band. */
TEST_F(M2mScSystemTest, TheHostScalesAFrameInNineSlices)
{
    auto *args = hostNew<Jorv_M2mScCreateParams>();
    args->mode = JORV_M2M_SC_MODE_PER_CHANNEL;
    args->numChannels = 1u;
    args->chParams = hostNew<Jorv_M2mScChParams>();
    args->chParams->inFmt = fmtOf(64, 1080);
    args->chParams->outFmt = fmtOf(32, 720);
    args->chParams->subFrameParams = hostNew<Jorv_SubFrameParams>();
    *args->chParams->subFrameParams = {1u, 120u};
    sim::HostClient::CreateOpts opts;
    opts.callbacks = true;
    opts.createArgs = args;
    sim::HostClient::Channel ch = host_->create(JORV_DRVID_M2M_SC, 1u, opts);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    sim::ScHostPair p = sim::scHostPair(0, 64, 1080, 32, 720, 7);
    auto *inSub = hostNew<TRLX_SubFrameInfo>();
    auto *outSub = hostNew<TRLX_SubFrameInfo>();
    p.in->subFrameInfo = inSub;
    p.out->subFrameInfo = outSub;
    auto *back = hostNew<TRLX_ProcessList>();
    for (UInt32 k = 0; k < 9u; k++) {
        inSub->subFrameNum = k;
        inSub->numInLines = 120u;
        ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, sim::scHostList({&p}))) << k << sim::systemPrintText();
        sim::runUntilQuiet();
        ASSERT_EQ(1u, host_->completions(ch.event).size()) << k;
        ASSERT_TRUE(host_->clearCompletion(ch.event));
        ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0)) << k;
        EXPECT_EQ(k, outSub->subFrameNum);
        EXPECT_EQ(80u * (k + 1u), outSub->numOutLines);
    }
    /* The reference: each band by the rule, with the lines the slice
     * fetched (two context lines above every band but the first). */
    std::vector<UInt8> ref(2u * 32u * 720u, 0xEE);
    for (UInt32 k = 0; k < 9u; k++) {
        const UInt32 first = (0u == k) ? 0u : 120u * k - 2u;
        const UInt32 lines = (8u == k) ? 122u : 124u;
        sim::ScPathModel::scale(p.inBuf + 2u * 64u * first, 128u, ref.data() + 64u * 80u * k, 64u, 32u, 80u, 0u, 0u,
                                64u, lines);
    }
    EXPECT_EQ(0, memcmp(ref.data(), p.outBuf, ref.size())) << "the whole target frame";
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

/* Three requests, two in the hardware; the waiting one asks the output
 * core for a pitch off the line grid: it comes back unprocessed, its lists
 * as sent. */
TEST_F(M2mScSystemTest, AWaitingRequestThatCannotStartComesBackToTheHost)
{
    sim::ScHostPair p[3];
    sim::HostClient::Channel ch = openSlow(p);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    auto *rt = hostNew<Jorv_M2mScRtParams>();
    rt->outFrmPrms = hostNew<Jorv_FrameParams>();
    *rt->outFrmPrms = {32u, 16u, {72u, 0u, 0u}, 0u};
    p[2].in->perFrameCfg = rt;
    TRLX_FrameList *sent[3];
    for (UInt32 k = 0; k < 3u; k++) {
        TRLX_ProcessList *pl = sim::scHostList({&p[k]});
        sent[k] = pl->inFrameList[0];
        ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, pl)) << k;
    }
    sim::runUntilQuiet();
    auto *back = hostNew<TRLX_ProcessList>();
    std::vector<TRLX_FrameList *> got;
    for (UInt32 k = 0; k < 3u; k++) {
        ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0)) << k;
        got.push_back(back->inFrameList[0]);
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ((std::vector<TRLX_FrameList *>{sent[0], sent[2], sent[1]}), got) << "the failed one at the first completion";
    EXPECT_EQ(p[2].in, sent[2]->frames[0]);
    EXPECT_EQ(1u, sent[2]->numFrames);
    EXPECT_EQ(0u, sim::scHostMismatches(p[0]));
    EXPECT_EQ(0u, sim::scHostMismatches(p[1]));
    EXPECT_NE(0u, sim::scHostMismatches(p[2])) << "not processed";
    EXPECT_TRUE(host_->completions(ch.event).size() >= 1u);
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

/* The host moves the waiting request's input buffer off its alignment and
 * names another channel after the request was taken: the request runs as
 * it was checked, on the buffers it came with. */
TEST_F(M2mScSystemTest, AWaitingRequestRunsAsItWasChecked)
{
    sim::ScHostPair p[3];
    sim::HostClient::Channel ch = openSlow(p);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    for (UInt32 k = 0; k < 3u; k++) {
        ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, sim::scHostList({&p[k]}))) << k;
    }
    UInt8 *checkedIn = p[2].inBuf;
    p[2].in->addr[0][0] = checkedIn + 8;
    p[2].in->channelNum = 5u;
    p[2].out->channelNum = 5u;
    sim::runUntilQuiet();
    p[2].in->addr[0][0] = checkedIn;
    auto *back = hostNew<TRLX_ProcessList>();
    for (UInt32 k = 0; k < 3u; k++) {
        ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0)) << k;
    }
    for (const sim::ScHostPair &x : p) {
        EXPECT_EQ(0u, sim::scHostMismatches(x));
    }
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

} // namespace
