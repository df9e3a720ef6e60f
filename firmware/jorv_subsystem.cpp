/*
 * Default subsystem sequence of a firmware program that does not carry the
 * subsystem: no stage at all, both sequences succeed. The start-up installs
 * Jorv_init / Jorv_deInit into the driver manager; programs that carry the
 * subsystem (the images, the simulator, the system tests) link the chip's
 * stage table (jx_init, init/src/jorv_init_zerb.cpp) whole, whose
 * definitions take precedence.
 */
#include "init/src/jorv_init_zerb.h"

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
