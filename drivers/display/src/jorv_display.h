/*
 * Video display driver (driver 1): its instance table, the step of the
 * firmware initialisation that registers it and the one that takes it down.
 */
#ifndef JORV_DISPLAY_H
#define JORV_DISPLAY_H

#include "common/src/jorv_resrcMgr.h"
#include "core/src/jcore.h"
#include "jorv_dctrl.h"
#include "jorv_disp.h"
#include "trlx.h"

#define JORVDDRV_NUM_INST (4U)

/* One configured instance; coreOps is written by the initialisation table
 * (the core tables live above this folder's layer). */
typedef struct {
    UInt32 drvInstId;
    Jrm_Resource resrcId;
    Dc_NodeNum dcNodeNum;
    UInt32 coreInstId;
    const Jcore_Ops *coreOps;
} JorvDdrv_InitPrms;

extern JorvDdrv_InitPrms displayDrvInitPrms[JORVDDRV_NUM_INST];
extern const TRLX_DrvOps JorvDdrvOps;

Int32 JorvDdrv_init(void);
Int32 JorvDdrv_deInit(void);

#endif
