/*
 * jorvex-sim --board NAME: the firmware boots on that board profile with
 * device initialisation, I2C and the probe report on; scenario "board" then
 * opens, as the host, the driver of every device the board carries and
 * reads its identification.
 *
 *   tools/sim --board vc-a --scenario board
 */
#include "firmware/jorv_startup.h"
#include "jorv_platform.h"
#include "sim/host/board_session.h"
#include "sim/host/host_client.h"
#include "sim/core/sim.h"
#include "sim/program/simulator.h"

namespace {

const char *boardIdName(Jorv_PlatformBoardId id)
{
    switch (id) {
    case JORV_PLATFORM_BOARD_VS:
        return "VS";
    case JORV_PLATFORM_BOARD_VC:
        return "VC";
    case JORV_PLATFORM_BOARD_CATALOG:
        return "CATALOG";
    case JORV_PLATFORM_BOARD_CUSTOM:
        return "CUSTOM";
    case JORV_PLATFORM_BOARD_UNKNOWN:
        return "UNKNOWN";
    default:
        return "not detected";
    }
}

void boardBootHook(const jsim::Options &o)
{
    if (o.board.empty()) {
        return;
    }
    gJorvStartupDevInitPrms.isI2cInitReq = 1u;
    gJorvStartupDevInitPrms.isI2cProbingReq = 1u;
    jsim::say("sim", "board profile \"%s\" on I2C bus 2; device initialisation with I2C and probing",
              o.board.c_str());
}

const bool gHook = jsim::registerBootHook(boardBootHook);

int boardScenario(const jsim::Options &o)
{
    jsim::run(o.ticks);
    jsim::say("sim", "board detected: %s", boardIdName(Jorv_platformGetBoardId()));
    if (!sim::host::isRegistered(JORV_PSRV_CTRL_EVENT)) {
        jsim::say("host", "no proxy server: no session");
        return 1;
    }
    sim::HostClient host;
    int failures = 0;
    for (UInt32 drvId : sim::boardDrivers(sim::selectedBoard())) {
        const sim::DeviceSession s = sim::openAndIdentify(host, drvId);
        jsim::flush();
        jsim::say("host", "%s", s.text.c_str());
        failures += (s.opened && s.idStatus == TRLX_SOK && s.closeStatus == TRLX_SOK) ? 0 : 1;
    }
    jsim::run(10u);
    return failures == 0 ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("board", "boot on the --board profile; the host opens each device's driver and reads its chip id",
              boardScenario);
