/*
 * jorvex-sim scenario "m2msc": the host opens the memory-to-memory scaler
 * (driver 0x201) on instance 1 (bypass 0 to the SC5 write-back path) with
 * two channels, scales 720 x 480 YUYV frames to 360 x 240 in two process
 * lists, takes the completion events and collects them; every output byte
 * is compared with the scaler path model's declared rule (nearest pixel
 * pair). The path model is hooked to the VPDMA model before boot and
 * moves pixels at its nominal rate (so each request takes virtual time), and
 * the memory-to-memory lists 4 to 7 run whole in one step.
 */
#include <string>
#include <vector>

#include "jorv_m2mSc.h"
#include "sim/core/sim.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/host/m2msc_host.h"
#include "sim/program/simulator.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/sc_path_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

void scModelsHook(const jsim::Options &)
{
    (void)sim::procModels();
    sim::scPath().setPixelRate(sim::ScPathModel::kNominalPixelsPerTick);
    for (UInt32 n = 4; n < sim::VpdmaModel::NUM_LISTS; n++) {
        sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
    }
}

const bool gScHook = jsim::registerBootHook(scModelsHook);

int scSession(const jsim::Options &o)
{
    jsim::run(o.ticks);
    if (!sim::host::isRegistered(JORV_PSRV_CTRL_EVENT)) {
        jsim::say("host", "no proxy server on the control event %u", JORV_PSRV_CTRL_EVENT);
        return 1;
    }
    sim::HostClient host;
    host.setTranscript([](const std::string &line) {
        jsim::flush();
        jsim::say("host", "%s", line.c_str());
    });
    int failures = 0;
    sim::HostClient::Channel ch = sim::scHostOpen(host, 1u, JORV_M2M_SC_MODE_PER_CHANNEL, 2u, 720u, 480u, 360u, 240u);
    if (nullptr == ch.handle) {
        jsim::say("host", "scaler not opened");
        return 1;
    }
    const auto *status = static_cast<const Jorv_M2mScCreateStatus *>(ch.block->createStatusArgs);
    jsim::say("host", "scaler open: status %d, %u handles, %u channels a handle", static_cast<int>(status->retVal),
              static_cast<unsigned>(status->maxHandles), static_cast<unsigned>(status->maxChannelsPerHandle));
    sim::ScHostPair p[4] = {sim::scHostPair(0, 720, 480, 360, 240, 1), sim::scHostPair(1, 720, 480, 360, 240, 2),
                            sim::scHostPair(0, 720, 480, 360, 240, 3), sim::scHostPair(1, 720, 480, 360, 240, 4)};
    const UInt32 t0 = sim::ticks();
    failures += (TRLX_SOK == host.processFrames(ch, sim::scHostList({&p[0], &p[1]}))) ? 0 : 1;
    failures += (TRLX_SOK == host.processFrames(ch, sim::scHostList({&p[2], &p[3]}))) ? 0 : 1;
    /* 864,000 pixels a request at 200,000 a tick. */
    jsim::run(20);
    const size_t events = host.completions(ch.event).size();
    const std::vector<sim::host::Event> done = host.completions(ch.event);
    jsim::say("host", "completion events on %u: %u, the last %u ticks after the first request (%u pixels a tick)",
              static_cast<unsigned>(ch.event), static_cast<unsigned>(events),
              static_cast<unsigned>(done.empty() ? 0u : done.back().tick - t0),
              static_cast<unsigned>(sim::ScPathModel::kNominalPixelsPerTick));
    while (host.clearCompletion(ch.event)) {
        jsim::run(1);
    }
    auto *back = static_cast<TRLX_ProcessList *>(sim::host::alloc(sizeof(TRLX_ProcessList), 32));
    for (int k = 0; k < 2; k++) {
        failures += (TRLX_SOK == host.getProcessedFrames(ch, back, 0)) ? 0 : 1;
    }
    failures += (TRLX_ENO_MORE_BUFFERS == host.getProcessedFrames(ch, back, 0)) ? 0 : 1;
    UInt32 bad = 0;
    for (const sim::ScHostPair &x : p) {
        bad += sim::scHostMismatches(x);
    }
    jsim::say("host", "4 frames collected, %u bytes differ from the reference", static_cast<unsigned>(bad));
    failures += (0u == bad) ? 0 : 1;
    failures += (TRLX_SOK == host.remove(ch)) ? 0 : 1;
    jsim::flush();
    jsim::say("host", "%s", (0 == failures) ? "scaler session done" : "scaler session FAILED");
    return (0 == failures) ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("m2msc", "the host scales 720 x 480 frames of two channels to 360 x 240 on the memory-to-memory scaler",
              scSession);
