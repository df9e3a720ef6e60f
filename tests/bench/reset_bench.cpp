/*
 * Counted run of the simulation's power-on reset: a boot that leaves a task
 * blocked on a semaphore and a word dirtied in 4.7 MB of firmware data (the
 * size of the image's zero-initialised data), then a reset, many times over;
 * prints the wall time per reset.
 *
 *   reset_bench [count]
 */
#include <stdio.h>
#include <stdlib.h>

#include <chrono>

#include "sim/core/sim.h"
#include "tarnos/tarnos.h"
#include "tarnos/test/tarnos_resetProbeFw.h"

namespace {

Semaphore_Handle gSem;

void waiter(UArg, UArg) { Semaphore_pend(gSem, TARNOS_WAIT_FOREVER); }

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? atoi(argv[1]) : 200;
    if (count <= 0) {
        fprintf(stderr, "reset_bench: count must be positive\n");
        return 1;
    }
    constexpr UInt32 kWords = sizeof gProbeBulk / sizeof gProbeBulk[0];
    sim::powerOnReset();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; i++) {
        gProbeBulk[(static_cast<UInt32>(i) * 97u) % kWords] = 1u;
        gSem = Semaphore_create(0, nullptr);
        Task_Params p;
        Task_Params_init(&p);
        p.priority = 8;
        p.name = "w";
        Task_create(waiter, &p);
        sim::runUntilQuiet();
        sim::powerOnReset();
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / count;
    printf("power-on reset with one task and %u bytes of firmware data: %.1f us each (%d resets)\n",
           static_cast<unsigned>(sizeof gProbeBulk), us, count);
    return 0;
}
