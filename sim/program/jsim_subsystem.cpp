/*
 * jorvex-sim: the video subsystem's hardware models (VPDMA and top level,
 * interrupt wrapper, encoders), attached before the firmware boots so that
 * its subsystem initialisation finds them; and the scenario "subsystem":
 * after boot the host de-initialises and initialises the subsystem twice and
 * the transcript shows each stage the firmware ran.
 */
#include <string>

#include "init/src/jorv_init_zerb.h"
#include "sim/host/host_client.h"
#include "sim/soc/intc_model.h"
#include "sim/core/sim.h"
#include "sim/program/simulator.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

void subsystemModelsHook(const jsim::Options &)
{
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    (void)sim::vencModels();
}

const bool gSubsystemHook = jsim::registerBootHook(subsystemModelsHook);

/* The stages run since entry `from` of the firmware's stage trace. */
void sayStages(UInt32 from)
{
    for (UInt32 k = from; k < gJorviObj.numTrace; k++) {
        const Jorvi_TraceEntry &e = gJorviObj.trace[k % JORVI_TRACE_DEPTH];
        const Jorvi_Stage &s = gJorviStages[e.stage];
        jsim::say("stage", "%-6s %-34s %d", e.op == JORVI_OP_INIT ? "init" : "deinit",
                  e.op == JORVI_OP_INIT ? s.name : s.deInitName, static_cast<int>(e.status));
    }
}

int subsystemCycle(const jsim::Options &o)
{
    jsim::run(o.ticks);
    if (!sim::host::isRegistered(JORV_PSRV_CTRL_EVENT)) {
        jsim::say("host", "no proxy server on the control event %u", JORV_PSRV_CTRL_EVENT);
        return 1;
    }
    sayStages(0u);
    sim::HostClient host;
    host.setTranscript([](const std::string &line) {
        jsim::flush();
        jsim::say("host", "%s", line.c_str());
    });
    int failures = 0;
    for (int round = 0; round < 2; round++) {
        UInt32 mark = gJorviObj.numTrace;
        failures += (TRLX_SOK == host.deInit()) ? 0 : 1;
        jsim::flush();
        sayStages(mark);
        mark = gJorviObj.numTrace;
        failures += (TRLX_SOK == host.init()) ? 0 : 1;
        jsim::flush();
        sayStages(mark);
    }
    const sim::HostClient::Version v = host.version();
    failures += (v.done && TRLX_SOK == v.returnValue) ? 0 : 1;
    jsim::flush();
    jsim::say("host", "%s", (0 == failures) ? "subsystem cycle done" : "subsystem cycle FAILED");
    return (0 == failures) ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("subsystem", "boot, then the host de-initialises and initialises the subsystem twice", subsystemCycle);
