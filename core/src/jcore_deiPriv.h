/*
 * Deinterlacer core objects: instances with their module binding, handles,
 * channels with their derived descriptor and module state, mosaic layouts
 * and the static pools. Private to the core and its tests.
 */
#ifndef JCORE_DEI_PRIV_H
#define JCORE_DEI_PRIV_H

#include "core/src/jcore_dei.h"
#include "common/src/jorv_utils.h"
#include "hal/src/jorvhal_chrus.h"
#include "hal/src/jorvhal_dei.h"
#include "hal/src/jorvhal_sc.h"
#include "tarnos/tarnos.h"

#define JCORE_DEI_MAX_LAYOUTS      (16u)
#define JCORE_DEI_NUM_CH_OBJS      (64u)
#define JCORE_DEI_NUM_MOSAIC_OBJS  (32u)
#define JCORE_DEI_MAX_FREE_CH      (112u)
#define JCORE_DEI_MAX_MOSAIC_WINDOW (64u)
#define JCORE_DEI_NUM_DESC_PER_WINDOW (2u)

#define JCORE_DEI_DEFAULT_WIDTH    (720u)
#define JCORE_DEI_DEFAULT_HEIGHT   (480u)

typedef UInt32 (*JorvHal_GetCfgOvlySize)(JorvHal_Handle handle);
typedef Int32 (*JorvHal_CreateCfgOvly)(JorvHal_Handle handle, Ptr configOvlyPtr);

struct Jcore_DeiMosaicInfo {
    UInt32 numExtraDesc;
    Jcore_DescInfo descInfo;
    UInt32 numFreeCh;
    Jorv_MultiWinParams appMulWinPrms;
    Jorv_WinFormat appMulWinFmt[JCORE_DEI_MAX_MOSAIC_WINDOW];
    JorvHal_VpdmaMosaicSplitWinParam mulWinPrms;
    JorvHal_VpdmaMosaicWinFmt mulWinFmt[JCORE_DEI_MAX_MOSAIC_WINDOW];
    UInt32 numAbortDesc;
};

struct Jcore_DeiChObj {
    Jcore_States state;
    Jcore_DeiParams corePrms;
    Jcore_DeiCtxInfo ctxInfo;
    Jcore_DescInfo descInfo;
    UInt32 numExtraDesc;
    UInt32 isDummyNeeded;
    UInt32 isDescReq[JCORE_DEI_NUM_DESC];
    UInt32 isDescDummy[JCORE_DEI_NUM_DESC];
    UInt32 descOffset[JCORE_DEI_NUM_DESC];
    UInt32 bufIndex[2];
    Jcore_DeiMosaicInfo *mInfo[JCORE_DEI_MAX_LAYOUTS];
    JorvHal_ChrusConfig chrusHalCfg;
    JorvHal_DeiConfig deiHalCfg;
    JorvHal_ScConfig scHalCfg;
};

struct Jcore_DeiInstObj_t;

struct Jcore_DeiHandleObj {
    UInt32 isUsed;
    Jcore_DeiInstObj_t *instObj;
    UInt32 perChCfg;
    Jcore_DeiChObj *chObjs[JCORE_DEI_MAX_CHANNELS];
    UInt32 numCh;
};

struct Jcore_DeiInstObj_t {
    UInt32 instId;
    UInt32 numHandle;
    UInt32 isHqDei;
    JorvHal_VpdmaChannel vpdmaCh[JCORE_DEI_NUM_DESC];
    JorvHal_Handle halHandle[JCORE_DEI_MAX_HAL];
    JorvHal_VpdmaPath vpdmaPath;
    UInt32 openCnt;
    Jcore_OpMode curMode;
    UInt32 numDescPerWindow;
    UInt32 numFreeCh;
    UInt32 freeChList[JCORE_DEI_MAX_FREE_CH];
    Jcore_DeiHandleObj hObjs[JCORE_DEI_MAX_HANDLES];
    UInt32 halShadowOvlySize[JCORE_DEI_MAX_HAL];
    JorvHal_GetCfgOvlySize getCfgOvlySize[JCORE_DEI_MAX_HAL];
    JorvHal_CreateCfgOvly createCfgOvly[JCORE_DEI_MAX_HAL];
    UInt32 ovlyOffset[JCORE_DEI_MAX_HAL];
    UInt32 numFsEvtReg;
    UInt32 fsCfgOvlySize;
    UInt32 *fsRegOffset[JCORE_DEI_MAX_FS_EVT_REG];
    UInt32 fsVirRegOffset[JCORE_DEI_MAX_FS_EVT_REG];
};
typedef Jcore_DeiInstObj_t Jcore_DeiInstObj;

struct Jcore_DeiPoolObj {
    Jcore_DeiChObj chMemPool[JCORE_DEI_NUM_CH_OBJS];
    UInt32 chMemFlag[JCORE_DEI_NUM_CH_OBJS];
    JorvUtils_PoolParams chPoolPrm;
    Jcore_DeiMosaicInfo mInfoMemPool[JCORE_DEI_NUM_MOSAIC_OBJS];
    UInt32 mInfoMemFlag[JCORE_DEI_NUM_MOSAIC_OBJS];
    JorvUtils_PoolParams mInfoPoolPrm;
    Semaphore_Handle lockSem;
};

extern Jcore_DeiInstObj DeiInstObjects[JCORE_DEI_NUM_INST];
extern Jcore_DeiPoolObj JcoreDeiPoolObjs;
extern Jcore_Property JcoreDeiProperty;

/* Common part. */
Int32 jcoreDeiCheckParams(const Jcore_DeiInstObj *instObj, const Jcore_DeiParams *corePrms);
Int32 jcoreDeiFreeFreeCh(Jcore_DeiInstObj *instObj, const Jcore_DeiMosaicInfo *mInfo);
UInt32 jcoreDeiIsDummyNeeded(const Jcore_DeiParams *p);
/* JCORE_CMD_CHECK_RT: what updateRtMem would answer for the channels the
 * change reaches, nothing changed. */
Int32 jcoreDeiCheckRt(const Jcore_DeiHandleObj *hObj, UInt32 chNum, const Jcore_DeiRtParams *rt);
/* TRLX_EOUT_OF_RANGE for a channel the handle does not have, TRLX_EFAIL
 * with notSet printed for one without parameters. */
Int32 jcoreDeiCheckChannel(const Jcore_DeiHandleObj *hObj, UInt32 chNum, const char *notSet);
/* The context descriptors of a channel's set. */
Int32 jcoreDeiProgramContextDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj,
                                 const Jcore_DescMem *descMem);

/* Descriptor state and descriptors. */
Int32 jcoreDeiFigureOutState(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, const Jcore_DeiParams *p);
Int32 jcoreDeiHqFigureOutState(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, const Jcore_DeiParams *p);
void jcoreDeiHqCalStateLineAvg(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj);
void jcoreDeiHqCalStateFldAvg(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj);
void jcoreDeiHqCalStateEdi(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj);
Int32 jcoreDeiSetDescInfo(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, Jcore_DescInfo *descInfo,
                          UInt32 numIn, UInt32 numExtra);
void jcoreDeiDeriveDescState(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj);
Int32 jcoreDeiProgramAllDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj,
                             const Jcore_DescMem *descMem);
/* Descriptor helpers of the descriptor part that the mosaic layouts use too:
 * the data-descriptor priority of the instance's mode, the luma and chroma
 * data types of a format (FALSE for one the path cannot read), the n-th
 * 16-byte descriptor of a group of extra slots and an inbound descriptor. */
JorvHal_VpdmaDataDescPrio jcoreDeiDescPrio(const Jcore_DeiInstObj *instObj);
Bool jcoreDeiDataTypes(UInt32 dataFormat, JorvHal_VpdmaChanDT dt[2], UInt32 *is420);
Ptr jcoreDeiHalfSlot(const Jcore_DescMem *descMem, UInt32 base, UInt32 n);
Int32 jcoreDeiCreateInDesc(Ptr desc, const JorvHal_VpdmaInDescParams *prms);
/* A view of a layout's set in which the context descriptors follow the
 * window descriptors of the first row. */
void jcoreDeiMosaicContextMem(const Jcore_DeiInstObj *instObj, const Jcore_DeiMosaicInfo *mInfo,
                              const Jcore_DescMem *descMem, Jcore_DescMem *ctxMem);
Int32 jcoreDeiProgramMosaicDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, UInt32 layoutId,
                                const Jcore_DescMem *descMem);

/* Module binding. */
void jcoreDeiInitHalParams(Jcore_DeiInstObj *instObj, const Jcore_DeiInitParams *initPrms);
/* The scaler configuration a channel with these parameters derives. */
void jcoreDeiDeriveScCfg(const Jcore_DeiInstObj *instObj, const Jcore_DeiParams *p, UInt32 isDeinterlacing,
                         JorvHal_ScConfig *scCfg);
Int32 jcoreDeiSetHalCfg(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj);
Int32 jcoreDeiProgramReg(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, const Jcore_DescMem *descMem);

/* Operations of other units. */
Int32 Jcore_deiGetDescInfo(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, Jcore_DescInfo *descInfo);
Int32 Jcore_deiProgramDesc(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, const Jcore_DescMem *descMem);
Int32 Jcore_deiUpdateDesc(Jcore_Handle handle, const Jcore_DescMem *descMem, const TRLX_Frame *frame, UInt32 fid);
Int32 Jcore_deiGetDeiCtxInfo(Jcore_Handle handle, UInt32 chNum, void *ctxInfo);
Int32 Jcore_deiUpdateContext(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem, const void *ctx);
Int32 Jcore_deiUpdateMode(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem, UInt32 prevFldState);
Int32 Jcore_deiUpdateRtMem(Jcore_Handle handle, const Jcore_DescMem *descMem, UInt32 chNum, const void *rtPrms,
                           UInt32 frmIdx);
Int32 Jcore_deiCreateLayout(Jcore_Handle handle, UInt32 chNum, const Jorv_MultiWinParams *multiWinPrms,
                            UInt32 *layoutId);
Int32 Jcore_deiDeleteLayout(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId);
Int32 Jcore_deiUpdateMultiDesc(Jcore_Handle handle, UInt32 layoutId, const Jcore_DescMem *descMem,
                               const TRLX_FrameList *frameList, UInt32 fid, UInt32 startIdx, UInt32 *frmConsumed);
Int32 Jcore_deiProgramReg(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem);
Int32 Jcore_deiSetFsEvent(Jcore_Handle handle, UInt32 chNum, JorvHal_VpdmaFSEvent fsEvent,
                          const Jcore_DescMem *descMem);
Int32 Jcore_deiControl(Jcore_Handle handle, UInt32 cmd, Ptr args);
Int32 Jcore_deiProgramScCoeff(Jcore_Handle handle, UInt32 chNum, Jcore_ScCoeffParams *coeffPrms);
Int32 Jcore_deiGetScFactorConfig(Jcore_Handle handle, UInt32 chNum, JorvHal_ScFactorConfig *scFactorConfig,
                                 const Jcore_DescMem *descMem);

/* The layout object of a layout id; NULL for an id out of range or unused. */
static inline Jcore_DeiMosaicInfo *jcoreDeiGetLayoutObj(const Jcore_DeiChObj *chObj, UInt32 layoutId)
{
    JORV_assert(NULL != chObj);
    if ((layoutId < JCORE_START_VALID_LAYOUT_ID) || (layoutId > JCORE_DEI_MAX_LAYOUTS)) {
        return NULL;
    }
    return chObj->mInfo[layoutId - JCORE_START_VALID_LAYOUT_ID];
}

static inline Jcore_DeiHandleObj *jcoreDeiHandle(Jcore_Handle handle)
{
    JORV_assert(NULL != handle);
    return static_cast<Jcore_DeiHandleObj *>(handle);
}

#endif
