/*
 * End to end on the memory-to-memory deinterlacer: the firmware boots with
 * the subsystem and the host opens driver 0x202 through the proxy server,
 * reads the create status and closes the channel; refusals reach the host
 * as the create status.
 */
#include <gtest/gtest.h>

#include "drivers/m2m/src/jorvdrv_m2mDei.h"
#include "firmware/jorv_startup.h"
#include "jorv_m2mDei.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/dei_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

class DeiSystemTest : public SimTest {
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
        host_ = new sim::HostClient();
        sim::boot(Jorv_firmwareMain);
        ASSERT_EQ(gJorvStartupStage, JORV_STARTUP_PARKED) << sim::systemPrintText();
    }
    void TearDown() override { delete host_; }

    sim::HostClient *host_ = nullptr;
};

TEST_F(DeiSystemTest, TheHostOpensInstanceTwoWithTheVipScalerReadsTheStatusAndCloses)
{
    Jorv_M2mDeiCreateStatus *st = nullptr;
    sim::HostClient::Channel ch =
        sim::deiHostOpen(*host_, 2u, 0u, {sim::deiHostChannel(2u, 64u, 16u, true)}, 1u, &st);
    ASSERT_TRUE(ch.done);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    EXPECT_EQ(TRLX_SOK, st->retVal);
    EXPECT_EQ(4u, st->maxHandles);
    EXPECT_EQ(16u, st->maxChPerHandle);
    EXPECT_EQ(1u, st->maxSameChPerRequest);
    EXPECT_EQ(10u, st->maxReqInQueue);
    EXPECT_EQ(1u, JorvMdrvDeiInstObjects[2].openCnt);
    EXPECT_NE(nullptr, JorvMdrvDeiInstObjects[2].mlmHandle);
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    EXPECT_EQ(0u, JorvMdrvDeiInstObjects[2].openCnt);
    EXPECT_EQ(nullptr, JorvMdrvDeiInstObjects[2].mlmHandle);
}

TEST_F(DeiSystemTest, RefusalsReachTheHostInTheStatusRecord)
{
    Jorv_M2mDeiCreateStatus *st = nullptr;
    /* The VIP scaler on an instance without the VIP core. */
    sim::HostClient::Channel ch = sim::deiHostOpen(*host_, 0u, 0u, {sim::deiHostChannel(0u, 64u, 16u, true)}, 1u, &st);
    ASSERT_TRUE(ch.done);
    EXPECT_EQ(nullptr, ch.handle);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, st->retVal);
    EXPECT_EQ(0u, st->maxHandles);
    /* A second instance of the same path while one is open. */
    sim::HostClient::Channel first = sim::deiHostOpen(*host_, 0u, 0u, {sim::deiHostChannel(0u, 64u, 16u, true)}, 0u);
    ASSERT_NE(nullptr, first.handle) << sim::systemPrintText();
    ch = sim::deiHostOpen(*host_, 1u, 0u, {sim::deiHostChannel(1u, 64u, 16u, true)}, 1u, &st);
    EXPECT_EQ(nullptr, ch.handle);
    EXPECT_EQ(TRLX_EALLOC, st->retVal);
    EXPECT_TRUE(std::string::npos != sim::systemPrintText().find("Could not allocate resource 1!"));
    EXPECT_EQ(TRLX_SOK, host_->remove(first));
}

} // namespace
