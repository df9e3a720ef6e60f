/*
 * The counted runs' use of the kernel simulation's masked-section probe
 * (tarnos_host::setMaskProbe; tools/bench.d/70-masked.sh reads the dumps).
 */
#ifndef TESTS_BENCH_MASK_PROBE_H
#define TESTS_BENCH_MASK_PROBE_H

#include <stdio.h>

#include <functional>

#include "sim/core/sim.h"
#include "sim/soc/intc_model.h"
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

/* Requests handed over in a task with the interrupts held back (submit),
 * then their completions until the system is quiet, all with the probe on:
 * a completion that frees a descriptor set builds the request that waited
 * for it. Prints and returns the sections written. */
inline UInt32 runRequestsUnderMaskProbe(const char *who, const std::function<void()> &submit)
{
    tarnos_host::setMaskProbe(true);
    sim::intc().holdDelivery(true);
    (void)sim::runInTask(submit, 1, 0);
    sim::intc().holdDelivery(false);
    (void)sim::runUntilQuiet();
    tarnos_host::setMaskProbe(false);
    const UInt32 n = tarnos_host::maskProbeSections();
    printf("%s: %u masked sections\n", who, static_cast<unsigned>(n));
    return n;
}

#endif
