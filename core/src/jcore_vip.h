/*
 * VIP path core: a VIP's scaler, colour-space converter and write paths as
 * the output stage of memory-to-memory paths, through the path-core
 * interface (VipCoreOps). Each handle allocates one VIP path (shared within
 * its instance) and describes each channel's outbound descriptors, register
 * overlays and scaler coefficients.
 *
 * Driver order: open (memory mode), setParams per channel, control
 * JCORE_VIP_CMD_ALLOC_PATH, control JCORE_VIP_CMD_GET_MEM_SIZE per channel,
 * getDescInfo, programDesc and programReg per descriptor set, updateDesc
 * (and updateRtMem) per frame, control JCORE_VIP_CMD_FREE_PATH, close.
 */
#ifndef JCORE_VIP_H
#define JCORE_VIP_H

#include "core/jcore_vipRes.h"
#include "core/src/jcore.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/src/jorvhal_sc.h"
#include "jorv_params.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

#define JCORE_VIP_MAX_HANDLES   (4u)    /* per instance; handle objects per block */
#define JCORE_VIP_MAX_CHANNELS  (64u)   /* per handle */
#define JCORE_VIP_NUM_INST_OBJ  (4u)
#define JCORE_VIP_NUM_INIT      (2u)    /* instances set up: one per VIP */
#define JCORE_VIP_NUM_HANDLE_BLOCKS (4u)
#define JCORE_VIP_NUM_CH_OBJ    (256u)  /* shared by every handle of both instances */
#define JCORE_VIP_MAX_STREAMS   (2u)
#define JCORE_VIP_NUM_HAL       (2u)    /* per-module arrays: 0 the scaler, 1 the converter */
#define JCORE_VIP_HAL_SC        (0u)
#define JCORE_VIP_HAL_CSC       (1u)

/* Control commands of the VIP core (beside JCORE_CMD_GET/SET_SC_ADV_CFG). */
#define JCORE_VIP_CMD_ALLOC_PATH    (0x100u)   /* argument ignored */
#define JCORE_VIP_CMD_FREE_PATH     (0x101u)   /* argument ignored */
#define JCORE_VIP_CMD_GET_MEM_SIZE  (0x102u)   /* argument: a record whose first word is the channel */

/* One core instance's build-time description. */
struct Jcore_VipInitParams {
    UInt32 instId;
    UInt32 maxHandle;
    JorvHal_JorvVipInst vipInst;
    JorvHal_Handle halHandle[JCORE_VIP_NUM_HAL];   /* filled by the subsystem initialisation */
    Jcore_VipInSrc vipInSrc;
    UInt32 numVipOutSteams;
};
extern Jcore_VipInitParams vipInitParams[JCORE_VIP_NUM_INIT];

/* What a driver sets for a channel. */
struct Jcore_VipParams {
    UInt32 memType;           /* Jorv_VpdmaMemoryType */
    TRLX_Format fmt;          /* the output written to memory */
    Jorv_ScConfig scCfg;
    Jorv_CropConfig cropCfg;  /* the part of the input the scaler takes */
    UInt32 srcWidth;
    UInt32 srcHeight;
    UInt32 isScReq;           /* the path must contain the scaler */
};

/* Run-time changes (updateRtMem); NULL: unchanged. */
struct Jcore_VipRtParams {
    const Jorv_FrameParams *inFrmPrms;
    const Jorv_FrameParams *outFrmPrms;
    const Jorv_CropConfig *scCropCfg;
    const Jorv_ScRtConfig *scRtCfg;
    UInt32 isDeinterlacing;   /* the source height is twice inFrmPrms.height */
};

struct Jcore_VipStreamObj {
    UInt32 streamId;
    Jcore_VipParams corePrms;
    Jcore_DescInfo descInfo;
    UInt32 numDesc;
    JorvHal_ScConfig scHalCfg;
    Jorv_CscConfig cscHalCfg;
    JorvHal_VpdmaChannel vpdmaCh[JCORE_VIP_RES_MAX_VPDMA_CH];
    JorvHal_VpdmaChanDT vpdmaChDataType[JCORE_VIP_RES_MAX_VPDMA_CH];
    UInt16 isModReq[3];       /* scaler, converter, a down-sampler bypass */
    UInt32 bufIndex[JCORE_VIP_RES_MAX_VPDMA_CH];   /* plane each descriptor writes */
    UInt32 ovlyOffset[JCORE_VIP_NUM_HAL];          /* module blocks in the shadow overlay */
};

struct Jcore_VipChObj {
    Jcore_States state;
    Jcore_VipStreamObj streamObj[JCORE_VIP_MAX_STREAMS];
};

struct Jcore_VipInstObj_t;

struct Jcore_VipHandleObj {
    UInt32 isUsed;
    Jcore_VipInstObj_t *parent;
    UInt32 perChCfg;
    Jcore_VipChObj handleContext;
    Jcore_VipChObj *chObjs[JCORE_VIP_MAX_CHANNELS];
    UInt32 numCh;
    Jcore_VipResObj resObj;
    Jcore_VipResAllocParams resAllocParams;
    UInt32 isPathAlloc;       /* resObj holds the handle's path */
};

typedef struct Jcore_VipInstObj_t {
    UInt32 instId;
    JorvHal_JorvVipInst vipInst;
    Jcore_VipInSrc vipInSrc;
    UInt32 numVipOutSteams;
    UInt32 numHandle;
    JorvHal_Handle halHandle[JCORE_VIP_NUM_HAL];
    UInt32 halShwOvlySize[JCORE_VIP_NUM_HAL];
    JorvHal_GetCfgOvlySize getCfgOvlySize[JCORE_VIP_NUM_HAL];
    JorvHal_CreateCfgOvly createCfgOvly[JCORE_VIP_NUM_HAL];
    UInt32 openCnt;
    Jcore_OpMode curMode;
    Jcore_VipHandleObj *hObjs;
} Jcore_VipInstObj;

/* The core's objects (read by the tests). */
extern Semaphore_Handle VipPoolSem;
extern Jcore_Property VipProperty;
extern UInt32 VipHandleMemFlag[JCORE_VIP_NUM_HANDLE_BLOCKS];
extern Jcore_VipInstObj VipInstObjects[JCORE_VIP_NUM_INST_OBJ];
extern UInt32 VipChMemFlag[JCORE_VIP_NUM_CH_OBJ];
extern Jcore_VipHandleObj VipHandleMemPool[JCORE_VIP_NUM_HANDLE_BLOCKS][JCORE_VIP_MAX_HANDLES];
extern Jcore_VipChObj VipChMemPool[JCORE_VIP_NUM_CH_OBJ];

extern const Jcore_Ops VipCoreOps;

/* Shared by the core's two sources (channels and parameters; per-frame
 * work). */
/* Every check runs and prints its reason; TRLX_EINVALID_PARAMS when any
 * failed. */
Int32 jcoreVipCheckParams(const Jcore_VipParams *corePrms);
Ptr jcoreVipBytesAt(Ptr base, UInt32 offset);
/* The channel of a per-channel operation, or NULL with the range error
 * printed. */
Jcore_VipChObj *jcoreVipChannelOf(Jcore_VipHandleObj *hObj, UInt32 chNum);
/* The common entry of the per-channel operations: the handle's instance and
 * channel (notSet NULL: the channel need not be configured yet), or the
 * status the operation returns. */
Int32 jcoreVipEnterChannel(Jcore_Handle handle, UInt32 chNum, const Char *notSet, Jcore_VipHandleObj **hObj,
                           Jcore_VipChObj **chObj);
/* JCORE_CMD_CHECK_RT: what updateRtMem would answer, nothing changed. */
Int32 jcoreVipCheckRt(Jcore_Handle handle, const Jcore_RtCheck *check);

/* TRLX_SOK or TRLX_EALLOC (de-initialised again). */
Int32 Jcore_vipInit(void);
Int32 Jcore_vipDeInit(Ptr arg);

Jcore_Handle Jcore_vipOpen(UInt32 instId, Jcore_OpMode mode, UInt32 numCh, UInt32 perChCfg);
Int32 Jcore_vipClose(Jcore_Handle handle);
Int32 Jcore_vipGetProperty(Jcore_Handle handle, Jcore_Property *property);
Int32 Jcore_vipSetParams(Jcore_Handle handle, UInt32 chNum, const void *params);
Int32 Jcore_vipGetParams(Jcore_Handle handle, UInt32 chNum, void *params);
Int32 Jcore_vipGetDescInfo(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, Jcore_DescInfo *descInfo);
Int32 Jcore_vipSetFsEvent(Jcore_Handle handle, UInt32 chNum, JorvHal_VpdmaFSEvent fsEvent,
                          const Jcore_DescMem *descMem);
Int32 Jcore_vipControl(Jcore_Handle handle, UInt32 cmd, Ptr args);
Int32 Jcore_vipProgramDesc(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, const Jcore_DescMem *descMem);
Int32 Jcore_vipProgramReg(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem);
Int32 Jcore_vipUpdateDesc(Jcore_Handle handle, const Jcore_DescMem *descMem, const TRLX_Frame *frame, UInt32 fid);
Int32 Jcore_vipUpdateRtMem(Jcore_Handle handle, const Jcore_DescMem *descMem, UInt32 chNum, const void *rtPrms,
                           UInt32 frmIdx);
Int32 Jcore_vipProgramScCoeff(Jcore_Handle handle, UInt32 chNum, Jcore_ScCoeffParams *coeffPrms);
Int32 Jcore_vipGetScFactorConfig(Jcore_Handle handle, UInt32 chNum, JorvHal_ScFactorConfig *scFactorConfig,
                                 const Jcore_DescMem *descMem);

#endif
