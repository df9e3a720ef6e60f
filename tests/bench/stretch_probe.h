/*
 * The counted runs' side of the kernel simulation's stretch probe
 * (tarnos_host::setStretchProbe, switched on for a whole run by
 * JORVEX_STRETCH_PROBE=1; tools/bench.d/70-stretch.sh reads the dumps).
 */
#ifndef TESTS_BENCH_STRETCH_PROBE_H
#define TESTS_BENCH_STRETCH_PROBE_H

#include <stdio.h>

#include <functional>

#include "sim/core/sim.h"
#include "sim/soc/intc_model.h"
#include "tarnos/host/tarnos_host.h"

/* Requests handed over in a task with the interrupts held back (submit),
 * then their completions until the system is quiet: a completion that
 * frees a descriptor set hands the request that waited for it to the
 * builder task. */
inline void runRequestsThenCompletions(const std::function<void()> &submit)
{
    sim::intc().holdDelivery(true);
    (void)sim::runInTask(submit, 1, 0);
    sim::intc().holdDelivery(false);
    (void)sim::runUntilQuiet();
}

/* Prints the stretches the probe ended (0 without JORVEX_STRETCH_PROBE). */
inline void reportStretches(const char *who)
{
    printf("%s: %u stretches with interrupts held off\n", who, static_cast<unsigned>(tarnos_host::stretchProbeCount()));
}

#endif
