/*
 * HDMI receiver driver (driver id 0x402): driver and handle objects and the
 * driver's operations. The chip answers at its base address and at the base
 * address plus 4 (its second register page).
 */
#ifndef JORVDRV_SII9135_H
#define JORVDRV_SII9135_H

#include "devices/src/jorv_device.h"
#include "jorv_videoDecoder.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

#define JORV_SII9135_MAX_HANDLES (4U)
#define JORV_SII9135_PAGE1_OFFSET (4U) /* second register page: base address + 4 */

typedef struct {
    UInt32 state;    /* 0 free, 1 created */
    UInt32 handleId; /* pool index */
    Semaphore_Handle lock;
    Jorv_VideoDecoderCreateParams createArgs;
    UInt8 regCache[2][256]; /* cleared at allocation, not used */
} Jorv_Sii9135Obj;

typedef struct {
    TRLX_DrvOps trlvDrvOps;
    Semaphore_Handle lock; /* guards the handle pool */
    Jorv_Sii9135Obj sii9135Obj[JORV_SII9135_MAX_HANDLES];
} Jorv_Sii9135CommonObj;

/* What the received AVI InfoFrame says (CEA-861 codes). */
typedef struct {
    UInt32 colorSpace;   /* 0 RGB, 1 YCbCr 4:2:2, 2 YCbCr 4:4:4 */
    UInt32 colorImetric; /* 1 ITU-R BT.601, other values BT.709 */
    UInt32 pixelRepeat;  /* repetition factor minus one, 0 to 3 */
} Jorv_Sii9135AviInfoFrame;

extern Jorv_Sii9135CommonObj gJorv_sii9135CommonObj;

Int32 Jorv_sii9135Init(void);
Tdrv_Handle Jorv_sii9135Create(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                               const TRLX_DrvCbParams *tdmCbParams);
Int32 Jorv_sii9135Delete(Tdrv_Handle handle, Ptr deleteArgs);
Int32 Jorv_sii9135Control(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);

/* Operations on a created handle: 0, TRLX_ETIMEOUT when a device access
 * fails, TRLX_EBADARGS for NULL records. */
Int32 Jorv_sii9135Reset(Jorv_Sii9135Obj *pObj);
Int32 Jorv_sii9135OutputEnable(Jorv_Sii9135Obj *pObj, UInt32 enable);
Int32 Jorv_sii9135DetectVideo(Jorv_Sii9135Obj *pObj, Jorv_Sii9135AviInfoFrame *aviInfo);
Int32 Jorv_sii9135ReadAviInfo(Jorv_Sii9135Obj *pObj, Jorv_Sii9135AviInfoFrame *aviInfo);
Int32 Jorv_sii9135SetupVideo(Jorv_Sii9135Obj *pObj, const Jorv_Sii9135AviInfoFrame *aviInfo,
                             const Jorv_VideoDecoderVideoModeParams *pPrm);
Int32 Jorv_sii9135GetVideoStatus(Jorv_Sii9135Obj *pObj, const Jorv_VideoDecoderVideoStatusParams *pPrm,
                                 Jorv_VideoDecoderVideoStatus *pStatus);

#endif
