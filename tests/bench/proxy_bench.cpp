/*
 * Counted run of the host command path: the firmware boots, then the host
 * sends a fixed number of commands, each from its notify to the written
 * returnValue, and the run reports commands per second (wall clock of the
 * host simulation).
 *
 *   proxy_bench [version|control|both] [count]
 *
 * version: the version query on the control event; control: a control call
 * (read the video PLL rate) on an open channel of the video PLL driver.
 * tools/bench-proxy.sh also runs it under callgrind to count the firmware's
 * instructions per command.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>

#include "firmware/jorv_startup.h"
#include "jorv_platform.h"
#include "sim/host/host_client.h"
#include "sim/soc/platform_models.h"
#include "sim/core/sim.h"

namespace {

using Clock = std::chrono::steady_clock;

bool runOne(UInt32 event, JORV_PSrvCommandStruc *rec, Int32 *word)
{
    *word = sim::HostClient::kPending;
    if (sim::host::sendEvent(event, sim::host::addrOf(rec)) != 0) {
        return false;
    }
    return sim::runUntil([word] { return *reinterpret_cast<volatile Int32 *>(word) != sim::HostClient::kPending; });
}

double timeRun(const char *what, UInt32 count, UInt32 event, JORV_PSrvCommandStruc *rec, Int32 *word)
{
    const Clock::time_point t0 = Clock::now();
    for (UInt32 i = 0; i < count; i++) {
        if (!runOne(event, rec, word) || *word != 0) {
            fprintf(stderr, "proxy_bench: %s command %u failed (%d)\n", what, i, *word);
            exit(1);
        }
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    const double rate = count / s;
    printf("%-8s %8u commands  %8.3f s  %10.0f commands/s  %7.2f us/command\n", what, count, s, rate, 1e6 / rate);
    return rate;
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "both";
    const UInt32 count = argc > 2 ? static_cast<UInt32>(strtoul(argv[2], nullptr, 0)) : 20000u;
    const bool doVersion = strcmp(mode, "control") != 0;
    const bool doControl = strcmp(mode, "version") != 0;

    sim::powerOnReset();
    sim::attachPlatformModels();
    sim::HostClient host;
    sim::boot(Jorv_firmwareMain);
    if (!sim::host::isRegistered(JORV_PSRV_CTRL_EVENT)) {
        fprintf(stderr, "proxy_bench: the firmware did not start its proxy server\n%s", sim::systemPrintText().c_str());
        return 1;
    }

    if (doVersion) {
        auto *b = host.newBlock<JORV_PSrvGetStatusVerCmdParams>(JORV_TRLX_GET_FIRMWARE_VERSION);
        JORV_PSrvCommandStruc *rec = host.simplex(b);
        timeRun("version", count, JORV_PSRV_CTRL_EVENT, rec, &b->returnValue);
    }
    if (doControl) {
        sim::HostClient::Channel pll = host.create(JORV_DRVID_PLATFORM, 0);
        if (pll.handle == nullptr) {
            fprintf(stderr, "proxy_bench: the video PLL driver did not open\n");
            return 1;
        }
        auto *get = sim::host::allocRecord<Jorv_SystemVPllClk>();
        get->outputVenc = JORV_SYSTEM_VPLL_OUTPUT_VENC_D;
        auto *b = host.newBlock<JORV_PSrvTrlxControlParams>(JORV_TRLX_CONTROL);
        b->trlxHandle = pll.handle;
        b->cmd = JORV_PLATFORM_CMD_GET_VIDEO_PLL;
        b->cmdArgs = get;
        JORV_PSrvCommandStruc *rec = host.simplex(b);
        timeRun("control", count, pll.event, rec, &b->returnValue);
    }
    return 0;
}
