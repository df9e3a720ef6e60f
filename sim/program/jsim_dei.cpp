/*
 * jorvex-sim scenario "dei": the host opens the memory-to-memory
 * deinterlacer (driver 0x202) on instance 2 with the VIP scaler, reads the
 * create status, is refused a second instance of the same path, and closes
 * the channel.
 */
#include <string>

#include "jorv_m2mDei.h"
#include "sim/core/sim.h"
#include "sim/host/dei_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/program/simulator.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

void deiModelsHook(const jsim::Options &)
{
    (void)sim::procModels();
    for (UInt32 n = 4; n < sim::VpdmaModel::NUM_LISTS; n++) {
        sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
    }
}

const bool gDeiHook = jsim::registerBootHook(deiModelsHook);

int deiSession(const jsim::Options &o)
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
    Jorv_M2mDeiCreateStatus *st = nullptr;
    sim::HostClient::Channel ch = sim::deiHostOpen(host, 2u, 0u, {sim::deiHostChannel(2u, 64u, 16u, true)}, 1u, &st);
    jsim::say("host", "deinterlacer instance 2: status %d, %u handles, %u channels, %u requests in queue",
              static_cast<int>(st->retVal), static_cast<unsigned>(st->maxHandles),
              static_cast<unsigned>(st->maxChPerHandle), static_cast<unsigned>(st->maxReqInQueue));
    failures += ((nullptr != ch.handle) && (TRLX_SOK == st->retVal) && (4u == st->maxHandles)) ? 0 : 1;
    Jorv_M2mDeiCreateStatus *st1 = nullptr;
    sim::HostClient::Channel other = sim::deiHostOpen(host, 1u, 0u, {sim::deiHostChannel(1u, 64u, 16u, true)}, 1u, &st1);
    jsim::say("host", "instance 1 on the same path: status %d", static_cast<int>(st1->retVal));
    failures += ((nullptr == other.handle) && (TRLX_EALLOC == st1->retVal)) ? 0 : 1;
    if (nullptr != ch.handle) {
        failures += (TRLX_SOK == host.remove(ch)) ? 0 : 1;
    }
    jsim::flush();
    jsim::say("host", "%s", (0 == failures) ? "deinterlacer session done" : "deinterlacer session FAILED");
    return (0 == failures) ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("dei", "the host opens the deinterlacer with the VIP scaler, reads the status and closes it",
              deiSession);
