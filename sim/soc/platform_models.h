/*
 * The SoC models the platform set-up needs (control module, clock and power
 * manager, PLL blocks), attached in one call: a simulation that runs
 * Jorv_platformInit / Jorv_platformDeviceInit calls this first, otherwise the
 * PLL waits run to their bounds and fail.
 */
#ifndef SIM_PLATFORM_MODELS_H
#define SIM_PLATFORM_MODELS_H

#include "sim/soc/ctrl_module_model.h"
#include "sim/soc/pll_model.h"
#include "sim/soc/prcm_model.h"

namespace sim {

inline void attachPlatformModels()
{
    (void)ctrlModule();
    (void)prcm();
    (void)dssPll();
    for (UInt32 element = 0u; element < 3u; element++) {
        (void)videoPll(element);
    }
}

} // namespace sim

#endif
