/*
 * Default subsystem initialisation of the driver manager library: no stage
 * at all, both sequences succeed. Programs that carry the subsystem (the
 * firmware, the simulator, the system tests) link the chip's stage table
 * (jx_init, jorv_init_zerb.cpp), whose definitions take precedence.
 */
#include "drivers/src/jorv_init.h"

#include "trlx.h"

__attribute__((weak)) Int32 Jorv_init(Ptr arg)
{
    (void)arg;
    return JORV_SOK;
}

__attribute__((weak)) Int32 Jorv_deInit(Ptr arg)
{
    (void)arg;
    return JORV_SOK;
}
