/*
 * jorvex-sim scenario "host-session": the firmware boots (start-up task,
 * platform, TRLX_init, devices, notify attach, proxy server), then the host
 * runs a short session over the command protocol: the version query, a
 * channel of the video PLL driver (0x600) opened, a rate set and read back,
 * the channel closed. Every record that crosses is shown with its result,
 * interleaved with the firmware's debug log.
 *
 * Also the simulator's boot hooks for the firmware: the SoC models the
 * platform set-up needs, and the memory map chosen with --map.
 */
#include <stdio.h>

#include "firmware/jorv_memoryMap.h"
#include "jorv_platform.h"
#include "sim/host/host_client.h"
#include "sim/soc/platform_models.h"
#include "sim/core/sim.h"
#include "sim/program/simulator.h"

namespace {

void firmwareBootHook(const jsim::Options &o)
{
    sim::attachPlatformModels();
    (void)Jorv_memMapSelect(o.mapMB == 1024u ? JORV_MEMMAP_1G : JORV_MEMMAP_512M);
    jsim::say("sim", "image %s", Jorv_memMapActive()->name);
}

const bool gBootHook = jsim::registerBootHook(firmwareBootHook);

int hostSession(const jsim::Options &o)
{
    jsim::run(o.ticks);
    if (!sim::host::isRegistered(JORV_PSRV_CTRL_EVENT)) {
        jsim::say("host", "no proxy server on the control event %u: no session", JORV_PSRV_CTRL_EVENT);
        return 1;
    }
    sim::HostClient host;
    host.setTranscript([](const std::string &line) {
        jsim::flush();
        jsim::say("host", "%s", line.c_str());
    });

    int failures = 0;
    sim::HostClient::Version v = host.version();
    failures += (v.done && v.returnValue == 0 && v.version == TRLX_VERSION_NUMBER) ? 0 : 1;

    sim::HostClient::Channel pll = host.create(JORV_DRVID_PLATFORM, 0);
    if (!pll.done || pll.handle == nullptr) {
        jsim::flush();
        jsim::say("host", "the video PLL driver did not open");
        return 1;
    }

    auto *set = sim::host::allocRecord<Jorv_SystemVPllClk>();
    set->outputVenc = JORV_SYSTEM_VPLL_OUTPUT_VENC_D;
    set->outputClk = 148500u;
    host.note("set video PLL VENC_D to 148500 kHz");
    failures += host.control(pll, JORV_PLATFORM_CMD_SET_VIDEO_PLL, set, nullptr) == TRLX_SOK ? 0 : 1;

    auto *get = sim::host::allocRecord<Jorv_SystemVPllClk>();
    get->outputVenc = JORV_SYSTEM_VPLL_OUTPUT_VENC_D;
    const Int32 got = host.control(pll, JORV_PLATFORM_CMD_GET_VIDEO_PLL, get, nullptr);
    host.note("video PLL VENC_D reads back " + std::to_string(get->outputClk) + " kHz");
    failures += (got == TRLX_SOK && get->outputClk == 148500u) ? 0 : 1;

    failures += host.remove(pll) == TRLX_SOK ? 0 : 1;
    jsim::run(10);
    jsim::say("host", "session %s", failures == 0 ? "complete" : "FAILED");
    return failures == 0 ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("host-session",
              "boot, then a host session: version, open the video PLL driver, set and read a rate, close",
              hostSession);
