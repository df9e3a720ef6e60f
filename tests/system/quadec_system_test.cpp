/*
 * End to end with I2C: the firmware boots with device initialisation and
 * I2C on (the simulation profile), finds the four-channel decoders on bus 2,
 * registers their driver, and the host opens driver 0x400 through the proxy
 * server and drives the decoders over the command protocol.
 */
#include <string.h>

#include <gtest/gtest.h>

#include "jorv_platform.h"
#include "jorv_videoDecoder.h"
#include "sim/board/quadec_model.h"
#include "sim/host/host_client.h"
#include "sim/soc/i2c_model.h"
#include "tests/system/support/booted_firmware.h"

namespace {

constexpr UInt32 kBus = 2u;

/* The simulation profile: device initialisation with I2C, no probe report;
 * the test's two decoders on the bus. */
class QuadecSystemTest : public simtest::BootedFirmware {
protected:
    QuadecSystemTest() : BootedFirmware(simtest::FirmwareModels().withDevices(false)) {}
    void attachOwnModels() override
    {
        sim::attachI2cModels();
        sim::i2cBus(kBus).attach(&q0_);
        sim::i2cBus(kBus).attach(&q1_);
        q0_.setChipId(0x6A10u, 0x01u, 0x0203u);
        q1_.setChipId(0x6A11u, 0x02u, 0x0204u);
    }
    void SetUp() override
    {
        BootedFirmware::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(sim::host::isRegistered(JORV_PSRV_CTRL_EVENT));
    }

    sim::HostClient::Channel openPort(UInt32 numDevices)
    {
        auto *args = sim::host::allocRecord<Jorv_VideoDecoderCreateParams>();
        args->deviceI2cInstId = kBus;
        args->numDevicesAtPort = numDevices;
        args->deviceI2cAddr[0] = 0x58u;
        args->deviceI2cAddr[1] = 0x5Au;
        sim::HostClient::CreateOpts opts;
        opts.createArgs = args;
        return host_->create(JORV_DRVID_QUADEC, 0u, opts);
    }

    sim::QuadecModel q0_{0x58u, "quadec0"};
    sim::QuadecModel q1_{0x5Au, "quadec1"};
};

TEST_F(QuadecSystemTest, HostOpensTheDecoderDriverAndReadsTheChipIds)
{
    EXPECT_EQ(Jorv_platformGetBoardId(), JORV_PLATFORM_BOARD_VS);
    sim::HostClient::Channel ch = openPort(2u);
    ASSERT_TRUE(ch.done);
    ASSERT_NE(ch.handle, nullptr);
    EXPECT_EQ(ch.createStatus, TRLX_SOK);

    const struct {
        UInt32 device;
        UInt32 chipId, rev, fw;
    } expected[] = {{0u, 0x6A10u, 0x01u, 0x0203u}, {1u, 0x6A11u, 0x02u, 0x0204u}};
    for (const auto &e : expected) {
        auto *prm = sim::host::allocRecord<Jorv_VideoDecoderChipIdParams>();
        auto *st = sim::host::allocRecord<Jorv_VideoDecoderChipIdStatus>();
        prm->deviceNum = e.device;
        EXPECT_EQ(host_->control(ch, JORV_VIDDEC_CMD_GET_CHIP_ID, prm, st), TRLX_SOK);
        EXPECT_EQ(st->chipId, e.chipId);
        EXPECT_EQ(st->chipRevision, e.rev);
        EXPECT_EQ(st->firmwareVersion, e.fw);
    }

    /* A device the port does not have: refused, nothing on the bus. */
    sim::i2cBus(kBus).clearLog();
    auto *bad = sim::host::allocRecord<Jorv_VideoDecoderChipIdParams>();
    auto *st = sim::host::allocRecord<Jorv_VideoDecoderChipIdStatus>();
    bad->deviceNum = 2u;
    EXPECT_EQ(host_->control(ch, JORV_VIDDEC_CMD_GET_CHIP_ID, bad, st), TRLX_EBADARGS);
    EXPECT_TRUE(sim::i2cBus(kBus).log().empty());
    EXPECT_EQ(host_->remove(ch), TRLX_SOK);
}

TEST_F(QuadecSystemTest, HostResetsProgramsAndQueriesThePort)
{
    sim::HostClient::Channel ch = openPort(1u);
    ASSERT_NE(ch.handle, nullptr);
    EXPECT_EQ(host_->control(ch, JORV_VIDDEC_CMD_RESET, nullptr, nullptr), TRLX_SOK);
    EXPECT_TRUE(q0_.patchRunning());
    EXPECT_EQ(q0_.patch().size(), 11176u);
    EXPECT_TRUE(q1_.patch().empty()); /* not part of this port */

    auto *mode = sim::host::allocRecord<Jorv_VideoDecoderVideoModeParams>();
    mode->standard = TRLX_STD_MUX_4CH_D1;
    mode->videoCaptureMode = 1u;
    mode->videoSystem = JORV_VIDEO_DECODER_VIDEO_SYSTEM_NTSC;
    EXPECT_EQ(host_->control(ch, JORV_VIDDEC_CMD_SET_VIDEO_MODE, mode, nullptr), TRLX_SOK);
    EXPECT_EQ(q0_.peekReg(0xB0u), 0xA0u);
    EXPECT_EQ(host_->control(ch, TRLX_CMD_START, nullptr, nullptr), TRLX_SOK);
    EXPECT_EQ(q0_.peekReg(0xB2u), 0x25u);

    q0_.setSignal(3u, true, false, 1u);
    auto *sp = sim::host::allocRecord<Jorv_VideoDecoderVideoStatusParams>();
    auto *vs = sim::host::allocRecord<Jorv_VideoDecoderVideoStatus>();
    sp->channelNum = 3u;
    EXPECT_EQ(host_->control(ch, JORV_VIDDEC_CMD_GET_VIDEO_STATUS, sp, vs), TRLX_SOK);
    EXPECT_EQ(vs->isVideoDetect, 1u);
    EXPECT_EQ(vs->frameHeight, 240u);
    /* Channel 5 is on a device this port does not have. */
    sp->channelNum = 5u;
    EXPECT_EQ(host_->control(ch, JORV_VIDDEC_CMD_GET_VIDEO_STATUS, sp, vs), TRLX_EINVALID_PARAMS);
    EXPECT_EQ(host_->control(ch, 0x10060005u, nullptr, nullptr), TRLX_EUNSUPPORTED_CMD);
}

} // namespace
