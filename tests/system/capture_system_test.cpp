/*
 * Capture driver end to end: the firmware boots with the subsystem, the
 * host initialises it, creates capture instance 0 and the global handle,
 * reads the create status and deletes both.
 */
#include <string.h>

#include <gtest/gtest.h>

#include "firmware/jorv_startup.h"
#include "jorv_capture.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/host_client.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/venc_model.h"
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
        host_ = new sim::HostClient();
        sim::boot(Jorv_firmwareMain);
        ASSERT_EQ(gJorvStartupStage, JORV_STARTUP_PARKED) << sim::systemPrintText();
    }
    void TearDown() override { delete host_; }
    sim::HostClient *host_ = nullptr;
};

TEST_F(CaptureSystemTest, HostCreatesAnInstanceAndTheGlobalHandleAndDeletesThem)
{
    ASSERT_EQ(TRLX_SOK, host_->init()) << sim::systemPrintText();
    auto *args = sim::host::allocRecord<Jorv_CaptCreateParams>();
    memset(args, 0, sizeof(*args));
    args->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
    args->inDataFormat = TRLX_DF_YUV422P;
    args->numCh = 1;
    args->numStream = 1;
    args->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
    args->outStreamInfo[0].pitch[0] = 1440;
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

    EXPECT_EQ(TRLX_SOK, host_->remove(global));
    EXPECT_EQ(TRLX_SOK, host_->remove(inst));
    sim::HostClient::Channel fresh = host_->create(JORV_DRVID_CAPTURE, 0u, opts);
    ASSERT_TRUE(fresh.done);
    EXPECT_EQ(TRLX_SOK, fresh.createStatus) << "delete freed the instance";
    EXPECT_EQ(TRLX_SOK, host_->remove(fresh));
}

} // namespace
