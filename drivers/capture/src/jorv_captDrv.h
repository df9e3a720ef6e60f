/*
 * Capture driver (driver 3): the step of the firmware initialisation that
 * registers it and the one that takes it down. Everything else of the
 * driver is internal (jorv_captPriv.h).
 */
#ifndef JORV_CAPTDRV_H
#define JORV_CAPTDRV_H

#include "tarnos/tarnos_std.h"

/* Creates the instances' locks and the driver's list manager (with its
 * task) and registers the driver; a failure holds nothing. */
Int32 Jorv_captInit(void);
/* Unregisters the driver and releases what its initialisation created;
 * an open channel keeps it (TRLX_EDRIVER_INUSE). */
Int32 Jorv_captDeInit(void);

#endif
