/*
 * Video digitizer driver (driver id 0x401): driver and handle objects, the
 * fixed mode and colour-conversion tables and the driver's operations.
 *
 * One device per handle: every access goes to the first address of the
 * create record; numDevicesAtPort only bounds the device numbers that
 * commands accept.
 */
#ifndef JORVDRV_DIGITOR_H
#define JORVDRV_DIGITOR_H

#include "devices/src/jorv_device.h"
#include "jorv_videoDecoder.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

#define JORV_DIGITOR_MAX_HANDLES (4U)
#define JORV_DIGITOR_NUM_MODE_REGS (27U)
#define JORV_DIGITOR_NUM_CSC_COEFFS (9U)
#define JORV_DIGITOR_CHIP_ID (0x6A19U)

typedef struct {
    UInt32 state;    /* 0 free, 1 created */
    UInt32 handleId; /* pool index */
    Semaphore_Handle lock;
    Jorv_VideoDecoderCreateParams createArgs;
    UInt8 regValList[JORV_DIGITOR_NUM_MODE_REGS]; /* the mode table being written */
} Jorv_DigitorHandleObj;

typedef struct {
    Semaphore_Handle lock; /* guards the handle pool */
    Jorv_DigitorHandleObj handlePool[JORV_DIGITOR_MAX_HANDLES];
} Jorv_DigitorObj;

extern Jorv_DigitorObj gJorvDigitorObj;
extern const TRLX_DrvOps gJorvDigitorDrvOps;

extern const UInt8 gDigitorModeAddrList[JORV_DIGITOR_NUM_MODE_REGS];
extern const UInt8 gDigitorDefAddrList[1];
extern const UInt8 gDigitorDefValueList[1];
extern const UInt8 gDigitorValue1080p60EmbSync[JORV_DIGITOR_NUM_MODE_REGS];
extern const UInt8 gDigitorValue1080p60DiscSync[JORV_DIGITOR_NUM_MODE_REGS];
extern const UInt8 gDigitorValue1080i60EmbSync[JORV_DIGITOR_NUM_MODE_REGS];
extern const UInt8 gDigitorValue1080i60DiscSync[JORV_DIGITOR_NUM_MODE_REGS];
extern const UInt8 gDigitorValue720p60DiscSync[JORV_DIGITOR_NUM_MODE_REGS];
extern const UInt8 gDigitorValueSxga60[JORV_DIGITOR_NUM_MODE_REGS];
extern const UInt16 gDigitorCscCoeffRgb2Yuv[JORV_DIGITOR_NUM_CSC_COEFFS];
extern const UInt16 gDigitorCscCoeffYuv2Rgb[JORV_DIGITOR_NUM_CSC_COEFFS];

/* What the board tells the driver at init (it never asks the platform). */
typedef struct {
    UInt32 platformId; /* Jorv_PlatformId: older silicon needs other sync-separator values */
    UInt32 cpuRev;     /* Jorv_PlatformCpuRev */
    /* Sets the board's video filter for a standard (TRLX_Standard) before the
     * digitizer is programmed for it: TRLX_SOK or the failed access's status.
     * NULL: the board has no filter. */
    Int32 (*setVideoFilter)(UInt32 standard);
} Jorv_DigitorInitParams;

/* initPrms NULL: an unknown platform without a filter. The record is copied. */
Int32 Jorv_digitorInit(const Jorv_DigitorInitParams *initPrms);
Tdrv_Handle Jorv_digitorCreate(UInt32 drvId, UInt32 instId, Ptr createArgs, Ptr createStatusArgs,
                               const TRLX_DrvCbParams *tdmCbPrms);
Int32 Jorv_digitorDelete(Tdrv_Handle handle, Ptr deleteArgs);
Int32 Jorv_digitorControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);

/* Internal operations, always given a created handle and non-NULL arrays. */
Int32 Jorv_digitorI2cRead8(Jorv_DigitorHandleObj *pObj, UInt32 i2cInstId, UInt32 i2cDevAddr, const UInt8 *regAddr,
                           UInt8 *regVal, UInt32 numRegs);
Int32 Jorv_digitorI2cWrite8(Jorv_DigitorHandleObj *pObj, UInt32 i2cInstId, UInt32 i2cDevAddr, const UInt8 *regAddr,
                            const UInt8 *regVal, UInt32 numRegs);
Int32 Jorv_digitorOutputEnable(Jorv_DigitorHandleObj *pObj, UInt32 enable);
Int32 Jorv_digitorResetIoctl(Jorv_DigitorHandleObj *pObj);
Int32 Jorv_digitorSetupVideo(Jorv_DigitorHandleObj *pObj, const Jorv_VideoDecoderVideoModeParams *pPrm);
Int32 Jorv_digitorSetOutputFormat(Jorv_DigitorHandleObj *pObj, const Jorv_VideoDecoderVideoModeParams *pPrm);
void Jorv_digitorApplyCsc(Jorv_DigitorHandleObj *pObj, const UInt16 *cscCoeffs);

#endif
