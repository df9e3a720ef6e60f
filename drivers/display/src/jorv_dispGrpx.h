/*
 * Graphics display driver (driver 2): its instance table, the step of the
 * firmware initialisation that registers it and the one that takes it down.
 */
#ifndef JORV_DISP_GRPX_H
#define JORV_DISP_GRPX_H

#include "common/src/jorv_resrcMgr.h"
#include "core/src/jcore.h"
#include "jorv_dctrl.h"
#include "jorv_grpx.h"
#include "trlx.h"

#define JORVDDRV_GRPX_NUM_INST (3U)

/* One configured plane; coreOps is written by the initialisation table
 * (the core tables live above this folder's layer). */
typedef struct {
    UInt32 drvInstId;
    Jrm_Resource resourceId;
    Dc_NodeNum dcNodeNum;
    UInt32 coreInstId;
    const Jcore_Ops *coreOps;
} JorvDdrv_GrpxInitParams;

extern JorvDdrv_GrpxInitParams grpxDispInitParams[JORVDDRV_GRPX_NUM_INST];
extern const TRLX_DrvOps JorvDdrvGrpxOps;

Int32 JorvDdrv_grpxInit(void);
Int32 JorvDdrv_grpxDeInit(void);

#endif
