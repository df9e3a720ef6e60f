/*
 * Display controller (driver 0): the hardware module handles it drives, the
 * step of the firmware initialisation that creates and registers it, the
 * one that takes it down, and its driver table. Everything else of the
 * controller is internal (jorv_dctrlPriv.h); the display drivers reach it
 * through jorv_dctrlClient.h.
 */
#ifndef JORV_DCTRLDRV_H
#define JORV_DCTRLDRV_H

#include "hal/types/jorvhal.h"
#include "trlx.h"

#define DC_NUM_HAL_HANDLES (13u)

/* Slots of Dc_InitParams.halHandle. */
enum {
    DC_HAL_CSC_HDCOMP = 0,
    DC_HAL_CSC_SD = 1,
    DC_HAL_VCOMP = 2,
    DC_HAL_CIG = 4,
    DC_HAL_COMP = 6,
    DC_HAL_HDMI_VENC = 8,
    DC_HAL_DVO2_VENC = 10,
    DC_HAL_SD_VENC = 11,
    DC_HAL_CSC_VCOMP = 12
};

typedef struct {
    JorvHal_Handle halHandle[DC_NUM_HAL_HANDLES];
} Dc_InitParams;

extern const TRLX_DrvOps DCtrlOps;

/* Builds the routing graph and the controller's overlays from the handles
 * and registers the controller (TRLX_EBADARGS without parameters). */
Int32 Dc_init(const Dc_InitParams *initParams);
/* Takes the controller down; an open channel keeps it (TRLX_EDEVICE_INUSE). */
Int32 Dc_deInit(Ptr arg);

#endif
