/*
 * Steps the counted runs of the memory-to-memory drivers share: the booted
 * subsystem, and one request handed over, completed and collected.
 */
#ifndef TESTS_BENCH_M2M_BENCH_H
#define TESTS_BENCH_M2M_BENCH_H

#include <stddef.h>

#include <functional>

#include "init/src/jorv_init_zerb.h"
#include "sim/core/sim.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

/* The platform's models, the VPDMA running its firmware with every list in
 * memory-to-memory mode, the host-memory door hooked, then the firmware's
 * initialisation (Jorv_init) in a task; false when it failed (or did not
 * finish). */
inline bool m2mBenchBoot()
{
    sim::powerOnReset();
    sim::attachPlatformModels();
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    (void)sim::vencModels();
    (void)sim::procModels();
    sim::vpdma().setFirmwareRunning(true);
    for (UInt32 n = 0; n < sim::VpdmaModel::NUM_LISTS; n++) {
        sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
    }
    sim::installHostMemHook();
    Int32 st = -99;
    return sim::runInTask([&] { st = Jorv_init(NULL); }) && (TRLX_SOK == st);
}

/* One request: process (process-frames) in a task with the interrupts held
 * back, so that the completion runs in the list manager's handlers and not
 * inside the process call; then the handlers until the system is quiet, the
 * completion counted in *done, then collect in a task. NULL, or what
 * failed. */
inline const char *m2mBenchCycle(const std::function<Int32()> &process, const UInt32 *done,
                                 const std::function<Int32()> &collect)
{
    const UInt32 before = *done;
    Int32 st = -99;
    sim::intc().holdDelivery(true);
    const bool ran = sim::runInTask([&] { st = process(); }, 1, 0);
    sim::intc().holdDelivery(false);
    if (!ran || (TRLX_SOK != st)) {
        return "process";
    }
    (void)sim::runUntilQuiet();
    if (*done != before + 1u) {
        return "no completion";
    }
    st = -99;
    (void)sim::runInTask([&] { st = collect(); });
    return (TRLX_SOK == st) ? NULL : "collect";
}

#endif
