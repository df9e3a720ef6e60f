/*
 * jorvex-sim scenario "display-controller": after boot the host creates
 * the display controller (driver 0) with a compositor and blender
 * background, shows what reached the blender registers, opens a second
 * channel, sets the tri-display configuration (three encoders run, their
 * frame clocks tick), reads the HDMI mode back, clears the configuration
 * and deletes both channels.
 */
#include "hal/regs/jorvhal_compRegs.h"
#include "jorv_dctrl.h"
#include "sim/core/bus.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/frame_clock.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/program/simulator.h"
#include "trlx.h"

namespace {

// Ignores the options, so the processor models are set up whichever scenario is selected.
void dctrlModelsHook(const jsim::Options &)
{
    (void)sim::procModels();
}

// Static initialisation of this constant registers the hook; its value is not read here.
const bool gDctrlHook = jsim::registerBootHook(dctrlModelsHook);

// Finds the model that covers the address and peeks at the offset from that model's own base,
// which need not be the compositor base. An address without a model reads as 0, which the
// background check then reports as a mismatch.
UInt32 compReg(UInt32 offset)
{
    const UInt32 addr = JORVHAL_COMP_BASE_ADDRESS + offset;
    sim::RegModel *m = sim::busFind(addr);
    return (m != nullptr) ? m->peek(addr - m->base()) : 0u;
}

// Adds up failed checks and returns 0 or 1. The only early exit is a missing proxy server.
int displayController(const jsim::Options &o)
{
    jsim::run(o.ticks);
    // The host's requests are answered by this server, so its registration is tested after the
    // boot ticks and before a client is used.
    if (!sim::host::isRegistered(JORV_PSRV_CTRL_EVENT)) {
        jsim::say("host", "no proxy server on the control event %u", JORV_PSRV_CTRL_EVENT);
        return 1;
    }
    sim::HostClient host;
    host.setTranscript([](const std::string &line) {
        jsim::flush();
        jsim::say("host", "%s", line.c_str());
    });
    auto *cfg = sim::host::allocRecord<Jorv_DcCreateConfig>();
    cfg->compConfig = sim::host::allocRecord<Jorv_DcCompConfig>();
    // Three different 10-bit values, so a swapped pair of components would change the register
    // word checked below.
    cfg->compConfig->bckGrndColor = {0x155, 0x2AA, 0x0F0};
    cfg->vcompConfig = sim::host::allocRecord<Jorv_DcVcompConfig>();
    cfg->vcompConfig->bckGrndColor = {0x040, 0x200, 0x200};
    sim::HostClient::CreateOpts opts;
    opts.createArgs = cfg;
    int failures = 0;
    sim::HostClient::Channel a = host.create(JORV_DRVID_DCTRL, 0, opts);
    jsim::flush();
    failures += (a.done && a.handle != nullptr && a.createStatus == TRLX_SOK) ? 0 : 1;
    // Read right after the create and before a control command, so the value comes from the create
    // arguments alone.
    const UInt32 bg = compReg(JORVHAL_COMP_BACK_COLOR_OFFSET);
    jsim::say("model", "blender background 0x%08x: R 0x%03x G 0x%03x B 0x%03x", bg, bg & 0x3FFu, (bg >> 10) & 0x3FFu,
              (bg >> 20) & 0x3FFu);
    // The components are packed ten bits apart from bit 0 upwards: 0x155, 0x2AA shifted by 10 and
    // 0x0F0 shifted by 20 give 0x0F0AA955.
    failures += (bg == (0x155u | (0x2AAu << 10) | (0x0F0u << 20))) ? 0 : 1;

    // A second channel on the same driver instance, opened without create arguments while the
    // first is still open.
    sim::HostClient::Channel b = host.create(JORV_DRVID_DCTRL, 0);
    jsim::flush();
    failures += (b.done && b.handle != nullptr && b.createStatus == TRLX_SOK) ? 0 : 1;
    // The same record is passed again to the clear command, so it has to keep its contents until
    // then.
    auto *cfgRec = sim::host::allocRecord<Jorv_DcConfig>();
    cfgRec->useCase = JORV_DC_TRIDISPLAY;
    failures += (TRLX_SOK == host.control(a, JORV_DCTRL_CMD_SET_CONFIG, cfgRec, nullptr)) ? 0 : 1;
    jsim::flush();
    // Bound before the clocks have run; the toggle count is read through it after the 50 ticks
    // below.
    sim::FrameClocks &clk = sim::frameClocks();
    jsim::say("model", "encoders: HDMI %s, DVO2 %s, SD %s; frame periods %u / %u / %u us",
              sim::vencModels().hdmi.running() ? "on" : "off", sim::vencModels().dvo2.running() ? "on" : "off",
              sim::vencModels().sd.running() ? "on" : "off", clk.hdmi().periodUs(), clk.dvo2().periodUs(),
              clk.sd().periodUs());
    // Gives the frame clocks time to toggle the field id. The count is printed for the transcript
    // and does not affect the result.
    jsim::run(50u);
    jsim::say("model", "HDMI field id toggled %u times", static_cast<unsigned>(clk.hdmi().toggleTicks().size()));
    // The caller fills in the number of entries and the encoder id of entry 0; the other values
    // printed below are the driver's answer. Only the command status counts as a check.
    auto *vi = sim::host::allocRecord<Jorv_DcVencInfo>();
    vi->numVencs = 1;
    vi->modeInfo[0].vencId = JORV_DC_VENC_HDMI;
    failures += (TRLX_SOK == host.control(a, JORV_DCTRL_CMD_GET_VENC_MODE, vi, nullptr)) ? 0 : 1;
    jsim::flush();
    jsim::say("host", "HDMI: standard %u, %u x %u, running %u, %u input(s) on its paths", vi->modeInfo[0].mInfo.standard,
              vi->modeInfo[0].mInfo.width, vi->modeInfo[0].mInfo.height, vi->modeInfo[0].isVencRunning,
              vi->modeInfo[0].numInPath);
    // The configuration is cleared through the channel that set it, while both channels are open.
    // They are then deleted in reverse order of creation.
    failures += (TRLX_SOK == host.control(a, JORV_DCTRL_CMD_CLEAR_CONFIG, cfgRec, nullptr)) ? 0 : 1;
    jsim::flush();
    // Encoder states appear in the transcript only, so a wrong state here does not raise the
    // failure count.
    jsim::say("model", "encoders after clearing: HDMI %s, DVO2 %s, SD %s", sim::vencModels().hdmi.running() ? "on" : "off",
              sim::vencModels().dvo2.running() ? "on" : "off", sim::vencModels().sd.running() ? "on" : "off");
    failures += (TRLX_SOK == host.remove(b)) ? 0 : 1;
    failures += (TRLX_SOK == host.remove(a)) ? 0 : 1;
    jsim::flush();
    jsim::say("host", "%s", (0 == failures) ? "display controller session done" : "display controller session FAILED");
    return (0 == failures) ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("display-controller",
              "boot, then the host creates the display controller, sets and clears the tri-display configuration, deletes it",
              displayController);
