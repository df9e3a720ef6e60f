/*
 * Memory-to-memory deinterlacer driver (0x202): the step of the firmware
 * initialisation that registers it, the one that takes it down, and its
 * driver table. Everything else of the driver is internal
 * (jorvdrv_m2mDei.h).
 */
#ifndef JORVDRV_M2MDEIDRV_H
#define JORVDRV_M2MDEIDRV_H

#include "core/src/jcore.h"
#include "trlx.h"

extern const TRLX_DrvOps JorvMdrvDeiOps;

/* The stage: fills coreOps of the table from the three cores' tables, then
 * initialises and registers the driver; the reverse unregisters and
 * de-initialises. */
Int32 JorvMdrv_deiInit(const Jcore_Ops *deiOps, const Jcore_Ops *wbOps, const Jcore_Ops *vipOps);
Int32 JorvMdrv_deiDeInit(void);

#endif
