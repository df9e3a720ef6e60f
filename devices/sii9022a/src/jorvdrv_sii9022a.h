/*
 * HDMI transmitter driver (driver id 0x500): driver and handle objects, the
 * mode table and the driver's operations.
 *
 * The chip-ready state and the output format belong to the handle: a create
 * or a failure on one handle never changes what another handle reports.
 */
#ifndef JORVDRV_SII9022A_H
#define JORVDRV_SII9022A_H

#include <stddef.h>

#include "devices/src/jorv_device.h"
#include "jorv_videoEncoder.h"
#include "jorv_sii9022a.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

#define JORV_SII9022A_MAX_HANDLES (4U)
#define JORV_SII9022A_NUM_MODES (9U)

/* Handle object; the TRLX handle is its address. */
typedef struct {
    UInt32 state;    /* 0 free, 1 created */
    UInt32 handleId; /* pool index */
    Semaphore_Handle lock;
    Jorv_VideoEncoderCreateParams createArgs;
    Jorv_HdmiChipId hdmiChipid; /* read at create */
    UInt32 hpd;                 /* not used */
    UInt32 syncCfgReg;          /* value for register 0x60 */
    UInt32 syncPolarityReg;     /* value for register 0x63 */
    UInt32 isRgbOutput;         /* 1: RGB output (set by the mode command) */
    UInt32 inBusCfg;            /* value for register 0x08 */
    UInt32 deviceState;         /* 1 once this handle's create completed the chip set-up */
    Jorv_SiI9022aPrms prms;     /* this handle's output format */
} Jorv_Sii9022aObj;

/* Driver object, cleared by initialisation. */
typedef struct {
    TRLX_DrvOps trlvDrvOps;
    Semaphore_Handle glock; /* guards the handle pool */
    Jorv_Sii9022aObj sii9022aObj[JORV_SII9022A_MAX_HANDLES];
} Jorv_Sii9022aCommonObj;

typedef struct {
    UInt32 hBitToHSync;
    UInt32 field2Offset;
    UInt32 hWidth;
    UInt32 vBitToVSync;
    UInt32 vWidth;
} JorvDrv_SiI9022AEmbSyncPrms;

typedef struct {
    UInt32 deDelay;
    UInt32 deTop;
    UInt32 deCnt;
    UInt32 deLine;
} JorvDrv_SiI9022AExtSyncPrms;

/* One row of the mode table (CEA-861 timings). */
typedef struct {
    UInt32 standard; /* TRLX_Standard */
    UInt32 modeCode; /* video identification code */
    UInt32 pixClk;   /* 10 kHz units */
    UInt32 vFreq;    /* Hz */
    UInt32 pixels;   /* total per line */
    UInt32 lines;    /* total per frame */
    JorvDrv_SiI9022AEmbSyncPrms embSyncPrms;
    JorvDrv_SiI9022AExtSyncPrms extSyncPrms;
} JorvDrv_SiI9022AModeInfo;

extern Jorv_Sii9022aCommonObj gJorvSii9022aCommonObj;
extern const JorvDrv_SiI9022AModeInfo SiI9022ModeInfo[JORV_SII9022A_NUM_MODES];

/* Prepares the driver object and registers the driver. TRLX_SOK,
 * TRLX_EALLOC or the registration's failure. */
Int32 Jorv_hdmi9022aInit(void);

Tdrv_Handle Jorv_hdmi9022aCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                                 const TRLX_DrvCbParams *tdmCbParams);
Int32 Jorv_hdmi9022aDelete(Tdrv_Handle handle, Ptr deleteArgs);
Int32 Jorv_hdmi9022aControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);

#endif
