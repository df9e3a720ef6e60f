/*
 * The counted runs' use of the kernel simulation's masked-section probe
 * (tarnos_host::setMaskProbe; tools/bench.d/70-masked.sh reads the dumps).
 */
#ifndef TESTS_BENCH_MASK_PROBE_H
#define TESTS_BENCH_MASK_PROBE_H

#include <stdio.h>

#include <functional>

#include "sim/core/sim.h"
#include "tarnos/host/tarnos_host.h"

/* Runs fn in a task with the probe on; prints and returns the sections it
 * wrote. */
inline UInt32 runUnderMaskProbe(const char *who, const std::function<void()> &fn)
{
    tarnos_host::setMaskProbe(true);
    (void)sim::runInTask(fn);
    tarnos_host::setMaskProbe(false);
    const UInt32 n = tarnos_host::maskProbeSections();
    printf("%s: %u masked sections\n", who, static_cast<unsigned>(n));
    return n;
}

#endif
