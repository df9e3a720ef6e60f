/*
 * The subsystem's initialisation and de-initialisation as the driver manager
 * sees them: TRLX_init and TRLX_deInit run the two functions of the record
 * the program installed. The sequence itself (the stage table,
 * init/) sits above the drivers it starts, so the driver manager
 * never calls it by name; the firmware start-up installs it before its
 * first TRLX_init. Without a record both succeed at once.
 */
#ifndef TRLX_INIT_H
#define TRLX_INIT_H

#include "tarnos/tarnos_std.h"

typedef struct {
    /* Brings the subsystem up in its fixed order; JORV_SOK or the first
     * failing stage's status. */
    Int32 (*init)(Ptr arg);
    /* Takes the subsystem down; the stages' statuses combined by OR. */
    Int32 (*deInit)(Ptr arg);
} Jorv_SubsystemOps;

/* Installs the record (kept, not copied; NULL removes it). */
void TRLX_setSubsystemOps(const Jorv_SubsystemOps *ops);

#endif
