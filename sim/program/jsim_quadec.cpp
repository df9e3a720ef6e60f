/*
 * jorvex-sim scenario "quadec": the firmware boots with device
 * initialisation and I2C on (the simulation profile), detects the board by
 * the four-channel decoders on bus 2 and registers their driver; the host
 * then opens driver 0x400 for a port of two decoders, reads both chip ids
 * and the video status of channel 0, and closes the channel.
 *
 * Unless the chosen board already carries them, two decoder models answer
 * at 0x58 and 0x5A.
 */
#include <stdio.h>

#include "firmware/jorv_startup.h"
#include "jorv_videoDecoder.h"
#include "sim/host/host_client.h"
#include "sim/soc/i2c_model.h"
#include "sim/board/quadec_model.h"
#include "sim/core/sim.h"
#include "sim/program/simulator.h"

namespace {

constexpr UInt32 kBus = 2u;
constexpr UInt8 kAddr[2] = {0x58u, 0x5Au};

sim::QuadecModel *gDecoders[2];

void quadecBootHook(const jsim::Options &o)
{
    if (o.scenario != "quadec") {
        return;
    }
    gJorvStartupDevInitPrms.isI2cInitReq = 1u;
    gJorvStartupDevInitPrms.isI2cProbingReq = 1u;
    sim::attachI2cModels();
    for (UInt32 i = 0u; i < 2u; i++) {
        if (sim::i2cBus(kBus).find(kAddr[i]) == nullptr) {
            gDecoders[i] = new sim::QuadecModel(kAddr[i]);
            sim::i2cBus(kBus).attach(gDecoders[i]);
        }
    }
    jsim::say("sim", "I2C profile: device initialisation with I2C and probing; decoders at 0x58, 0x5a on bus 2");
}

const bool gHook = jsim::registerBootHook(quadecBootHook);

int quadecScenario(const jsim::Options &o)
{
    jsim::run(o.ticks);
    if (!sim::host::isRegistered(JORV_PSRV_CTRL_EVENT)) {
        jsim::say("host", "no proxy server: no session");
        return 1;
    }
    sim::HostClient host;
    host.setTranscript([](const std::string &line) {
        jsim::flush();
        jsim::say("host", "%s", line.c_str());
    });
    auto *args = sim::host::allocRecord<Jorv_VideoDecoderCreateParams>();
    args->deviceI2cInstId = kBus;
    args->numDevicesAtPort = 2u;
    args->deviceI2cAddr[0] = kAddr[0];
    args->deviceI2cAddr[1] = kAddr[1];
    sim::HostClient::CreateOpts opts;
    opts.createArgs = args;
    sim::HostClient::Channel ch = host.create(JORV_DRVID_QUADEC, 0u, opts);
    if (!ch.done || ch.handle == nullptr) {
        jsim::flush();
        jsim::say("host", "the four-channel decoder driver did not open");
        return 1;
    }
    int failures = 0;
    for (UInt32 dev = 0u; dev < 2u; dev++) {
        auto *prm = sim::host::allocRecord<Jorv_VideoDecoderChipIdParams>();
        auto *st = sim::host::allocRecord<Jorv_VideoDecoderChipIdStatus>();
        prm->deviceNum = dev;
        const Int32 rc = host.control(ch, JORV_VIDDEC_CMD_GET_CHIP_ID, prm, st);
        jsim::flush();
        jsim::say("host", "device %u: chip id 0x%04x revision 0x%02x firmware 0x%04x (status %d)", dev, st->chipId,
                  st->chipRevision, st->firmwareVersion, rc);
        failures += (rc == TRLX_SOK) ? 0 : 1;
    }
    auto *sp = sim::host::allocRecord<Jorv_VideoDecoderVideoStatusParams>();
    auto *vs = sim::host::allocRecord<Jorv_VideoDecoderVideoStatus>();
    sp->channelNum = 0u;
    const Int32 rc = host.control(ch, JORV_VIDDEC_CMD_GET_VIDEO_STATUS, sp, vs);
    jsim::flush();
    jsim::say("host", "channel 0: video %s (status %d)", vs->isVideoDetect ? "detected" : "not detected", rc);
    failures += (rc == TRLX_SOK) ? 0 : 1;
    failures += (host.remove(ch) == TRLX_SOK) ? 0 : 1;
    jsim::run(10u);
    return failures == 0 ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("quadec", "boot with I2C on; the host opens the four-channel decoder driver and reads its chip ids",
              quadecScenario);
