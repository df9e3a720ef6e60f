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
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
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

TRLX_Format fmtOf(UInt32 w, UInt32 h)
{
    TRLX_Format f = {};
    f.width = w;
    f.height = h;
    f.pitch[0] = 2u * w;
    f.dataFormat = TRLX_DF_YUV422I_YUYV;
    f.scanFormat = TRLX_SF_PROGRESSIVE;
    return f;
}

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

} // namespace
