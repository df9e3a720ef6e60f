/*
 * Subsystem initialisation and de-initialisation hooks, called only by the
 * driver manager (TRLX_init / TRLX_deInit).
 */
#ifndef JORV_INIT_H
#define JORV_INIT_H

#include "tarnos/tarnos_std.h"

/* Brings the subsystem up in its fixed order; JORV_SOK or the first failing
 * stage's status. */
Int32 Jorv_init(Ptr arg);

/* Takes the subsystem down; the stages' statuses combined by OR. */
Int32 Jorv_deInit(Ptr arg);

#endif
