/*
 * Subsystem initialisation and de-initialisation.
 *
 * The ordered stage table (utilities, hardware modules, managers, display
 * controller, path cores, drivers) comes with the subsystem initialisation;
 * until then both sequences have no stage and succeed.
 */
#include "drivers/src/jorv_init.h"

#include "trlx.h"

Int32 Jorv_init(Ptr arg)
{
    (void)arg;
    return JORV_SOK;
}

Int32 Jorv_deInit(Ptr arg)
{
    (void)arg;
    return JORV_SOK;
}
