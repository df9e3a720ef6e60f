/*
 * Memory-to-memory scaler driver (0x201): the step of the firmware
 * initialisation that registers it, the one that takes it down, and its
 * driver table. Everything else of the driver is internal
 * (jorvdrv_m2mSc.h).
 */
#ifndef JORVDRV_M2MSCDRV_H
#define JORVDRV_M2MSCDRV_H

#include "core/src/jcore.h"
#include "jorv_m2mSc.h"
#include "trlx.h"

extern const TRLX_DrvOps JorvMdrv_ScDriverOps;

/* The stage: inOps[i] and outOps[i] are the input and output cores'
 * operation tables of instance i. Makes the instances' locks and registers
 * the driver; a failure holds nothing, a second call changes nothing
 * (TRLX_EDRIVER_INUSE). De-init refuses (TRLX_EFAIL) while a handle is
 * open, else unregisters the driver and releases what init made. */
Int32 JorvMdrv_scInit(const Jcore_Ops *const (&inOps)[JORV_M2M_SC_INST_MAX],
                      const Jcore_Ops *const (&outOps)[JORV_M2M_SC_INST_MAX]);
Int32 JorvMdrv_scDeInit(void);

#endif
