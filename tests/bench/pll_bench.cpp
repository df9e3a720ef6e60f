/*
 * The video PLL divider search of the Cortex-M3 counting image, in the host
 * build: the same calls for the rates given ("OUTPUT KHZ ..."), for
 * callgrind (--toggle-collect on the search). tools/bench.d/20-cm3-counts.sh
 * sets the x86 instructions it counts beside the Cortex-M3 instructions of
 * the same rates: the factor that turns the simulation's counts into
 * Cortex-M3 estimates.
 *
 *   pll_bench OUTPUT KHZ [OUTPUT KHZ ...]
 */
#include <stdio.h>
#include <stdlib.h>

#include "platforms/src/jorv_platformCommon.h"
#include "sim/core/sim.h"

int main(int argc, char **argv)
{
    sim::powerOnReset();
    UInt32 met = 0u;
    for (int i = 1; (i + 1) < argc; i += 2) {
        Jorv_VideoPllCtrl c = {};
        const UInt32 output = static_cast<UInt32>(strtoul(argv[i], NULL, 0));
        const UInt32 kHz = static_cast<UInt32>(strtoul(argv[i + 1], NULL, 0));
        if (TRLX_SOK == Jorv_platformVPllFindDividers(output, kHz, &c)) {
            met++;
        }
    }
    printf("pll_bench: %u rates, %u met\n", static_cast<unsigned>((argc - 1) / 2), static_cast<unsigned>(met));
    return 0;
}
