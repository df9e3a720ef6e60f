/*
 * End to end on a delete the memory-to-memory deinterlacer refuses: the
 * host deletes a channel with a request outstanding and fields held, gets
 * the driver's error, and the channel goes on as before (its completion
 * reaches it, its handle and event still serve, a later create gets another
 * channel); once the host has collected and stopped, the delete closes the
 * channel and the firmware holds the kernel objects it held after boot.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "drivers/m2m/src/jorvdrv_m2mDei.h"
#include "drivers/src/trlx_drvMgr.h"
#include "firmware/jorv_startup.h"
#include "jorv_m2mDei.h"
#include "proxyServer/src/jorv_proxyServerPriv.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/dei_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/dei_path_model.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

constexpr sim::Resource kCounted[] = {sim::Resource::Task, sim::Resource::Semaphore, sim::Resource::Hwi,
                                      sim::Resource::Clock, sim::Resource::HeapAlloc};
constexpr const char *kCountedNames[] = {"tasks", "semaphores", "interrupts", "clocks", "heap blocks"};
constexpr UInt32 kNumCounted = 5u;

class M2mRefusedDeleteTest : public SimTest {
protected:
    void SetUp() override
    {
        sim::attachPlatformModels();
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::vencModels();
        (void)sim::procModels();
        for (UInt32 n = 4; n < sim::VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
        }
        (void)sim::deiPath();
        host_ = new sim::HostClient();
        sim::boot(Jorv_firmwareMain);
        ASSERT_EQ(gJorvStartupStage, JORV_STARTUP_PARKED) << sim::systemPrintText();
        for (UInt32 r = 0; r < kNumCounted; r++) {
            liveAfterBoot_[r] = sim::liveCount(kCounted[r]);
        }
    }
    void TearDown() override { delete host_; }

    static const Tdm_Channel *channelOf(const sim::HostClient::Channel &ch)
    {
        return static_cast<const Tdm_Channel *>(ch.handle);
    }

    sim::HostClient *host_ = nullptr;
    UInt32 liveAfterBoot_[kNumCounted] = {};
};

template <typename T> T *hostNew()
{
    T *p = static_cast<T *>(sim::host::alloc(sizeof(T), 32));
    memset(static_cast<void *>(p), 0, sizeof(T));
    return p;
}

TEST_F(M2mRefusedDeleteTest, ADeleteWithARequestOutstandingIsRefusedThenTheCollectedChannelCloses)
{
    constexpr UInt32 kW = 64u, kLines = 16u;
    sim::HostClient::Channel ch = sim::deiHostOpen(*host_, 0u, 1u, {sim::deiHostChannel(0u, kW, kLines, true)}, 0u);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    Int32 st = -99;
    Jorv_DeiCtxBuf *mv = sim::deiHostLend(*host_, ch, 0u, &st);
    ASSERT_EQ(TRLX_SOK, st) << sim::systemPrintText();
    const Tdm_Channel *tc = channelOf(ch);
    const Tdrv_Handle drvHandle = tc->drvHandle;
    const UInt32 numOpens = tc->drv->numOpens;

    /* Deleted before the host collects: refused with the driver's status. */
    sim::DeiHostRequest req = sim::deiHostRequest(1u, {0u}, kW, kLines, 2u * kLines, 0u, 1u);
    ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, req.pl)) << sim::systemPrintText();
    EXPECT_EQ(TRLX_EAGAIN, host_->remove(ch));
    EXPECT_NE(std::string::npos, sim::systemPrintText().find("Dequeue all before closing")) << sim::systemPrintText();
    EXPECT_EQ(1u, tc->isUsed);
    EXPECT_EQ(drvHandle, tc->drvHandle);
    EXPECT_EQ(numOpens, tc->drv->numOpens);
    EXPECT_EQ(1u, JorvMdrvDeiInstObjects[0].openCnt);
    EXPECT_TRUE(sim::host::isRegistered(ch.event));

    /* Its completion reaches this channel, with its callback record. */
    sim::runUntilQuiet();
    const auto events = host_->completions(ch.event);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(sim::host::addrOf(ch.ioReqCb), events[0].payload);
    ASSERT_TRUE(host_->clearCompletion(ch.event));

    /* The next create gets another channel object and event. */
    sim::HostClient::Channel other =
        sim::deiHostOpen(*host_, 0u, 0u, {sim::deiHostChannel(0u, kW, kLines, false)}, 0u);
    ASSERT_NE(nullptr, other.handle) << sim::systemPrintText();
    EXPECT_NE(ch.handle, other.handle);
    EXPECT_NE(ch.event, other.event);
    EXPECT_EQ(TRLX_SOK, host_->remove(other));

    /* Collected, but the field is still held: refused again. */
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ(req.in, back->inFrameList[0]);
    EXPECT_EQ(req.outs[0], back->outFrameList[0]);
    EXPECT_EQ(TRLX_EAGAIN, host_->remove(ch));
    EXPECT_EQ(1u, tc->isUsed);

    /* Stopped and collected: the delete closes it. */
    ASSERT_EQ(TRLX_SOK, host_->control(ch, TRLX_CMD_STOP, NULL, NULL));
    ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ(req.fields[0], back->inFrameList[0]->frames[0]);
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->getProcessedFrames(ch, back, 0));
    ASSERT_EQ(TRLX_SOK, host_->control(ch, JORV_CMD_GET_DEI_CTX_BUF, mv, NULL));
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    EXPECT_FALSE(sim::host::isRegistered(ch.event));
    EXPECT_EQ(0u, JorvMdrvDeiInstObjects[0].openCnt);
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    EXPECT_TRUE(sim::host::pendingEvents().empty());

    /* The firmware holds what it held after boot. */
    for (UInt32 r = 0; r < kNumCounted; r++) {
        EXPECT_EQ(liveAfterBoot_[r], sim::liveCount(kCounted[r])) << kCountedNames[r];
    }
    for (const Tdm_Channel &c : gTdmChannelObjects) {
        EXPECT_EQ(0u, c.isUsed);
    }
    for (const Tdm_Driver &d : gTdmDriverObjects) {
        EXPECT_EQ(0u, d.numOpens);
    }
    for (const JORV_PSrvChannelObj_t &p : gPSrvChannelObjs[0]) {
        EXPECT_EQ(JORV_PSRV_CHAN_FREE, p.state);
    }
    const JorvMdrv_DeiPoolObj &pool = gJorvMdrvDeiPoolObj;
    EXPECT_EQ(pool.handlePoolPrm.numElem, pool.handlePoolPrm.numFreeElem);
    EXPECT_EQ(pool.qObjPoolPrm.numElem, pool.qObjPoolPrm.numFreeElem);
}

} // namespace
