/*
 * End to end on the memory-to-memory scaler: the firmware boots with the
 * subsystem and the host opens driver 0x201 through the proxy server, reads
 * the whole create status record and closes the channel again.
 */
#include <string.h>

#include <gtest/gtest.h>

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

} // namespace
