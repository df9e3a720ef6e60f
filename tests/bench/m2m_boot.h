/*
 * The counted runs' booted subsystem for the memory-to-memory drivers: the
 * platform's models, the VPDMA running its firmware with every list in
 * memory-to-memory mode, the host-memory door hooked, then the firmware's
 * initialisation (Jorv_init) in a task.
 */
#ifndef TESTS_BENCH_M2M_BOOT_H
#define TESTS_BENCH_M2M_BOOT_H

#include <stddef.h>

#include "init/src/jorv_init_zerb.h"
#include "sim/core/sim.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

/* FALSE when the initialisation failed (or did not finish). */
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

#endif
