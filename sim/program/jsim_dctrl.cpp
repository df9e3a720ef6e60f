/*
 * jorvex-sim scenario "display-controller": after boot the host creates
 * the display controller (driver 0) with a compositor and blender
 * background, shows what reached the blender registers, opens a second
 * channel, sends a control call, and deletes both channels.
 */
#include "hal/regs/jorvhal_compRegs.h"
#include "jorv_dctrl.h"
#include "sim/core/bus.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/proc_models.h"
#include "sim/program/simulator.h"
#include "trlx.h"

namespace {

void dctrlModelsHook(const jsim::Options &)
{
    (void)sim::procModels();
}

const bool gDctrlHook = jsim::registerBootHook(dctrlModelsHook);

UInt32 compReg(UInt32 offset)
{
    const UInt32 addr = JORVHAL_COMP_BASE_ADDRESS + offset;
    sim::RegModel *m = sim::busFind(addr);
    return (m != nullptr) ? m->peek(addr - m->base()) : 0u;
}

int displayController(const jsim::Options &o)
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
    auto *cfg = sim::host::allocRecord<Jorv_DcCreateConfig>();
    cfg->compConfig = sim::host::allocRecord<Jorv_DcCompConfig>();
    cfg->compConfig->bckGrndColor = {0x155, 0x2AA, 0x0F0};
    cfg->vcompConfig = sim::host::allocRecord<Jorv_DcVcompConfig>();
    cfg->vcompConfig->bckGrndColor = {0x040, 0x200, 0x200};
    sim::HostClient::CreateOpts opts;
    opts.createArgs = cfg;
    int failures = 0;
    sim::HostClient::Channel a = host.create(JORV_DRVID_DCTRL, 0, opts);
    jsim::flush();
    failures += (a.done && a.handle != nullptr && a.createStatus == TRLX_SOK) ? 0 : 1;
    const UInt32 bg = compReg(JORVHAL_COMP_BACK_COLOR_OFFSET);
    jsim::say("model", "blender background 0x%08x: R 0x%03x G 0x%03x B 0x%03x", bg, bg & 0x3FFu, (bg >> 10) & 0x3FFu,
              (bg >> 20) & 0x3FFu);
    failures += (bg == (0x155u | (0x2AAu << 10) | (0x0F0u << 20))) ? 0 : 1;

    sim::HostClient::Channel b = host.create(JORV_DRVID_DCTRL, 0);
    jsim::flush();
    failures += (b.done && b.handle != nullptr && b.createStatus == TRLX_SOK) ? 0 : 1;
    auto *arg = static_cast<UInt32 *>(sim::host::alloc(4u, 4u));
    const Int32 ctl = host.control(a, JORV_DCTRL_CMD_BASE + 0x1u, arg, nullptr);
    jsim::flush();
    jsim::say("host", "control 0x%08x answered %d", JORV_DCTRL_CMD_BASE + 0x1u, static_cast<int>(ctl));
    failures += (TRLX_SOK == host.remove(b)) ? 0 : 1;
    failures += (TRLX_SOK == host.remove(a)) ? 0 : 1;
    jsim::flush();
    jsim::say("host", "%s", (0 == failures) ? "display controller session done" : "display controller session FAILED");
    return (0 == failures) ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("display-controller",
              "boot, then the host creates the display controller with background colours, twice, and deletes it",
              displayController);
