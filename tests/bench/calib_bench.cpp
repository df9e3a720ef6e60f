/*
 * The calibration pieces of driver-like firmware work (calib_work.h) in the
 * simulation, the host side of the Cortex-M3 calibration image: each piece
 * runs in a task as one window of the kernel simulation's probe ("window
 * NAME"), which tools/bench.d/05-m3-factor.sh counts under callgrind beside
 * the piece's Cortex-M3 instructions.
 *
 *   calib_bench
 */
#include <stdio.h>

#include "sim/core/sim.h"
#include "tarnos/host/tarnos_host.h"
#include "tests/bench/calib_work.h"

int main()
{
    sim::powerOnReset();
    alignas(16) static UInt8 host[CALIB_HOST_BYTES];
    calibSetUp(host, sizeof host);
    for (UInt32 i = 0u; i < gCalibNumPieces; i++) {
        (void)sim::runInTask([i] {
            tarnos_host::openWindow();
            gCalibPieces[i].run();
            tarnos_host::closeWindow(gCalibPieces[i].name);
        });
    }
    printf("calib_bench: %u pieces\n", static_cast<unsigned>(gCalibNumPieces));
    return 0;
}
