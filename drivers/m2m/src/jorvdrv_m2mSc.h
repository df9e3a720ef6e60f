/*
 * Memory-to-memory scaler driver (driver id 0x201): the object model and
 * what its sources share (internal: the stage table sees only
 * jorvdrv_m2mScDrv.h).
 *
 * Instances are fixed (scwbInitParams); a handle owns two descriptor sets,
 * one channel object and one scratch-pad object per channel (the second
 * copy of a channel's descriptors for a request that names the channel more
 * than once) and its own copies of the channel parameters. Everything comes
 * from static pools; the descriptor and overlay pools are non-cached.
 *
 * Create, per handle: handle object, channel and scratch-pad objects,
 * parameter copies, the two cores, descriptor needs, descriptor and overlay
 * memory, layout, core programming, fixed descriptors; the first open of an
 * instance also takes its resources, programs the data-path select,
 * registers with the list manager and takes a row of request records.
 * Delete undoes the same in reverse.
 */
#ifndef JORVDRV_M2MSC_H
#define JORVDRV_M2MSC_H

#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "core/src/jcore.h"
#include "drivers/m2m/src/jorvdrv_m2mMlm.h"
#include "drivers/m2m/src/jorvdrv_m2mDescState.h"
#include "drivers/m2m/src/jorvdrv_m2mHostRec.h"
#include "drivers/m2m/src/jorvdrv_m2mReq.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/src/jorvhal_sc.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "drivers/m2m/src/jorvdrv_m2mScDrv.h"
#include "jorv_m2mSc.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

#define JORVMDRV_SC_MAX_HANDLES (12U)
#define JORVMDRV_SC_MAX_CH_OBJS (192U)
#define JORVMDRV_SC_NUM_QOBJ_POOLS (3U)
#define JORVMDRV_SC_QOBJS_PER_POOL (64U)
#define JORVMDRV_SC_NUM_RESRC (4U)

#define JORVMDRV_SC_MAX_DESC_MEM_PER_CH (1088U)      /* both objects, both sets */
#define JORVMDRV_SC_SPAD_DESC_OFFSET (544U)
#define JORVMDRV_SC_DESC_MEM_PER_SET (272U)
#define JORVMDRV_SC_SHADOW_OVLY_MEM_PER_CH (512U)
#define JORVMDRV_SC_NONSHADOW_OVLY_MEM (768U)
#define JORVMDRV_SC_NONSHADOW_OVLY_PER_SET (384U)
#define JORVMDRV_SC_FIRST_DESC_MEM (192U)
#define JORVMDRV_SC_FIRST_DESC_PER_SET (80U)
#define JORVMDRV_SC_COEFF_DESC_MEM (64U)
#define JORVMDRV_SC_NUM_COEFF_DESCS (3U)
#define JORVMDRV_SC_FIRST_LIST_PER_HANDLE (0x50U)
#define JORVMDRV_SC_FIRST_LIST_PER_CHANNEL (0x20U)
#define JORVMDRV_SC_MAX_SOCH (4U)
/* Positions of waiting requests whose frames the driver holds, all handles. */
#define JORVMDRV_SC_NUM_FRAME_COPIES (192U)

enum JorvMdrv_QueObjType : UInt32 { DMEM_Q_OBJ_TYPE_FRAMES = 0, DMEM_Q_OBJ_TYPE_COEFF = 1 };

/* A channel's slice state. */
typedef struct {
    UInt32 subFrameMdEnable;
    UInt16 slcSz;
    UInt16 noOfSlcs;
    UInt32 srcFrmH;
    UInt32 tarFrmH;
    UInt32 srcFrmW;
    UInt32 tarFrmW;
    UInt16 subFrameNum;
    UInt16 slcLnsAvailable;
    UInt16 srcH;
    UInt16 tarH;
    UInt16 srcBufOffset;
    UInt16 tarBufOffset;
    UInt16 rowOffset;
    UInt32 filtType;            /* 0 polyphase, 1 running average */
    UInt32 dataFmt;             /* the input TRLX_DataFormat */
    UInt16 chrUsLnMemSlcTop;
    UInt16 chrUsLnMemSlcBtm;
    UInt16 scCropLnsTop;
    UInt16 scCropLnsBtm;
    Int32 rowAccIncr;
    Int32 rowAccOffset;
    Int32 rowAccOffsetB;
    Int32 rowAcc;
    UInt32 ravScFactor;
    Int32 ravRowAccInit;
    Int32 ravRowAccInitB;
    UInt16 ravMaxSrcHtPerSlc;
    UInt32 numOutLines;         /* target lines written since slice 0 (the answer) */
} JorvMdrv_SubFrameChInst;

typedef struct JorvMdrv_ScInstObj_t {
    UInt32 openCnt;
    UInt32 initDone;
    Mlm_Handle mlmHandle;
    /* The request layer's group of the instance: its row of request
     * records, and the build token that orders what the builds decide from
     * the coefficient sets the scaler holds (curScFactor). */
    JorvMdrv_ReqGroup reqGroup;
    struct JorvMdrv_ScQueueObj_t *queueObjPoolPtr;
    Mlm_ClientInfo mlmClientInfo;
    UInt32 instId;
    UInt32 inCoreId;
    UInt32 outCoreId;
    Jrm_Resource resrcId[JORVMDRV_SC_NUM_RESRC];
    const Jcore_Ops *inCoreOps;
    const Jcore_Ops *outCoreOps;
    UInt8 muxSrc;      /* JorvHal_JorvWb2MuxSrc */
    UInt8 muxSecSrc;   /* JorvHal_JorvSecMuxSrc */
    Semaphore_Handle instSemHandle;
    UInt32 enableLazyLoading;
    UInt32 enableFilterSelect;
    JorvHal_ScFactorConfig curScFactor;
} JorvMdrv_ScInstObj;

/* Channel objects and scratch-pad objects; core index 0 the output core, 1 the input core. */
typedef struct {
    Jcore_DescMem coreDescMem[2][2];       /* [core][set] */
    Ptr configDescPtr[2];
    Ptr coeffDescPtr[2][2];
    Ptr rldDescPtr[2];
    Ptr sochCtrlDesc[2];
    UInt8 *descSetPtr;
    UInt8 *shadowMemSetPtr;
    UInt32 numInDataDesc;
    UInt32 numOutDataDesc;
    UInt32 numConfigDesc;
    UInt32 numCoeffDesc;
    UInt32 numRldDesc;
    UInt32 numSochDesc;
    UInt32 sochChNum[JORVMDRV_SC_MAX_SOCH];
    UInt32 totalCoeffDescMem;
    UInt32 shadowMemSize[2];
    UInt32 horzCoeffOvlySize[2];
    UInt32 vertCoeffOvlySize[2];
    UInt32 vertBilinearCoeffOvlySize[2];
    Ptr horzCoeffMemPtr[2];
    Ptr vertCoeffMemPtr[2];
    JorvHal_VpdmaConfigDest configDest[2];
    UInt32 nonshadowMemSize[2];
    UInt32 isAllocated;
    Ptr firstDescPtr[2];
    /* Set s of a channel's own object holds the run-time parameters of its
     * configuration when progGen[s] equals the configuration object's
     * rtGen (the count of run-time changes its cores took): a change on
     * one channel of a per-handle handle leaves every other channel's sets
     * to be programmed again at their next use. */
    UInt32 rtGen;
    UInt32 progGen[2];
    JorvMdrv_SubFrameChInst subFrameChPrms;
    JorvMdrv_SubFrameChInst slcBefore; /* as the request build found it */
    UInt32 descListSize;
    JorvHal_ScFactorConfig scFactor;
    /* On the configuration object (the channel's own in per-channel mode,
     * channel 0's in per-handle mode): the picture sizes the cores hold (its
     * formats, then the run-time frame parameters they took) and whether the
     * scaler is bypassed (it then writes its input size). A request's
     * buffers are checked whole for what these make the hardware move. */
    TRLX_Format heldInFmt;
    TRLX_Format heldOutFmt;
    UInt32 heldBypass;
    TRLX_Format heldBefore[2];         /* in, out: as the request build found them */
    UInt32 heldBypassBefore;
    /* The build of a request: the frame copy whose run-time parameters the
     * configuration takes (every later position sharing it must ask for the
     * same: they all run with its scaler overlay), and whether that
     * position is a slice. */
    UInt16 reqFirst;
    UInt16 reqFirstSliced;
    /* Create: the channel's parameters are the previous channel's, so its
     * cores' configuration, descriptors and overlays are copied from that
     * channel's (JCORE_CMD_REPEAT_CH) instead of being built again. */
    UInt32 repeatsPrev;
} JorvMdrv_ScChObj;

/* The driver's copy of one channel's parameters; the pointers of chParams
 * lead to the members that follow it, or, for a channel whose host record
 * repeats the one before, to those of its run's first channel (read only,
 * freed with the handle's other copies). */
typedef struct {
    Jorv_M2mScChParams chParams;
    Jorv_ScConfig scCfg;
    Jorv_CropConfig srcCropCfg;
    Jorv_SubFrameParams subFrameParams;
} JorvMdrv_ScChParams;

typedef struct JorvMdrv_ScHandleObj_t {
    JorvMdrv_ScInstObj *parent;
    JorvMdrv_ScChObj *chObjs[JORV_M2M_SC_MAX_CH_PER_HANDLE];
    JorvMdrv_ScChObj *sPadChObjs[JORV_M2M_SC_MAX_CH_PER_HANDLE];
    Jorv_M2mScChParams *chParams[JORV_M2M_SC_MAX_CH_PER_HANDLE];
    UInt32 mode;
    UInt32 numChannels;
    Jcore_Handle inCoreHandle;
    Jcore_Handle outCoreHandle;
    /* The request layer: the two descriptor sets, the waiting and the
     * finished requests, what is outstanding (a coefficient load too). */
    JorvMdrv_ReqHandle reqs;
    Int32 coeffLoadStatus;      /* how the last coefficient load ended */
    TRLX_TdmCbFxn cbFxn;
    TRLX_TdmErrCbFxn errCbFxn;
    Ptr errProcList;
    Ptr appData;
    const Jcore_Ops *inCoreOps;
    const Jcore_Ops *outCoreOps;
    Semaphore_Handle controlSemHandle;
    Ptr coeffIoctlDescPtr;
    Ptr nonShadowConfigDescPtr[2];
    Ptr coeffDescPtr[2][2];
    Ptr shadowConfigDescPtr[2];
    Ptr rldDescPtr[2];
    Ptr nonShadowOvlyPtr[2];
    UInt32 chCnt[JORV_M2M_SC_MAX_CH_PER_HANDLE][2];
    UInt32 sPadChisAllocated[JORV_M2M_SC_MAX_CH_PER_HANDLE][2];
    UInt32 firstDescListSize;
    UInt32 isAllocated;
} JorvMdrv_ScHandleObj;

/* A run-time record read once, with its four members (each member pointer
 * NULL or leading to its copy here). */
typedef struct {
    Jorv_M2mScRtParams rt;
    Jorv_FrameParams in, out;
    Jorv_CropConfig crop;
    Jorv_ScRtConfig sc;
} JorvMdrv_ScRtCopy;

/* One position of a request as it arrived: its two frames, a sliced
 * channel's input slice record and the run-time records (the frame's in
 * per-channel mode; the list's, on the first position, in per-handle
 * mode), and the slice's answer until the request is taken. */
typedef struct {
    TRLX_Frame in;
    TRLX_Frame out;
    TRLX_SubFrameInfo inSub;
    JorvMdrv_ScRtCopy rt;
    UInt32 rtPresent;
    UInt32 sliced;             /* the build uses inSub and answers in out.subFrameInfo */
    UInt32 answerNum;
    UInt32 answerLines;
} JorvMdrv_ScFrameCopy;

typedef JorvMdrv_FrameCopyPool<JorvMdrv_ScFrameCopy, JORVMDRV_SC_NUM_FRAME_COPIES> JorvMdrv_ScFrameCopies;

/* One request record: the request layer's (the host's process list as
 * read, the descriptor set, the submission) and the scaler's own part. */
typedef struct JorvMdrv_ScQueueObj_t {
    JorvMdrv_Req req;
    JorvMdrv_QueObjType type;
    /* The driver's copies of the host's two lists, taken once checked. */
    TRLX_FrameList inList;
    TRLX_FrameList outList;
    UInt16 frames;               /* the positions' copies until the build (JORVMDRV_NO_FRAME_COPY: none) */
    /* The coefficient sets the scaler was remembered to hold before the
     * build: put back when the list manager refuses it. */
    JorvHal_ScFactorConfig heldSets;
    /* A coefficient load: its block and the core's coefficient memory. */
    Ptr coeffDesc;
    Ptr coeffMem[3];
} JorvMdrv_ScQueueObj;

/* ----------------------------------------------------------- the pools */
extern JorvMdrv_ScInstObj JorvMdrvScInstObjects[JORV_M2M_SC_INST_MAX];
extern JorvMdrv_ScHandleObj JorvMdrvScHandleObjects[JORVMDRV_SC_MAX_HANDLES];
extern JorvMdrv_ScChObj JorvMdrvScChannelObjs[JORVMDRV_SC_MAX_CH_OBJS];
extern JorvMdrv_ScChObj JorvMdrvScScPadChObjs[JORVMDRV_SC_MAX_CH_OBJS];
extern JorvMdrv_ScChParams JorvMdrvScChParams[JORVMDRV_SC_MAX_CH_OBJS];
extern UInt32 JorvMdrvScChParamsIsAllocated[JORVMDRV_SC_MAX_CH_OBJS];
extern JorvMdrv_ScQueueObj JorvMdrvScQueueObjPool[JORVMDRV_SC_NUM_QOBJ_POOLS][JORVMDRV_SC_QOBJS_PER_POOL];
extern UInt32 JorvMdrvScQbjsAllocated[JORVMDRV_SC_NUM_QOBJ_POOLS];
extern UInt8 JorvMdrvScDescSetPool[JORVMDRV_SC_MAX_CH_OBJS][JORVMDRV_SC_MAX_DESC_MEM_PER_CH];
extern UInt32 JorvMdrvScDescPoolIsAllocated[JORVMDRV_SC_MAX_CH_OBJS];
extern UInt8 JorvMdrvScShadowMemPool[JORVMDRV_SC_MAX_CH_OBJS][JORVMDRV_SC_SHADOW_OVLY_MEM_PER_CH];
extern UInt32 JorvMdrvScShadowMemPoolIsAllocated[JORVMDRV_SC_MAX_CH_OBJS];
extern UInt8 JorvMdrvScNonShadowMemPool[JORVMDRV_SC_MAX_HANDLES][JORVMDRV_SC_NONSHADOW_OVLY_MEM];
extern UInt32 JorvMdrvScNonShadowMemIsAllocated[JORVMDRV_SC_MAX_HANDLES];
extern UInt8 JorvMdrvScNonShadowConfigDescPool[JORVMDRV_SC_MAX_HANDLES][JORVMDRV_SC_FIRST_DESC_MEM];
extern UInt32 JorvMdrvScNonShadowConfigDescIsAllocated[JORVMDRV_SC_MAX_HANDLES];
extern UInt8 JorvMdrvScCoeffDescs[JORVMDRV_SC_NUM_COEFF_DESCS][JORVMDRV_SC_COEFF_DESC_MEM];
extern UInt32 JorvMdrvScCoeffDescIsAllocated[JORVMDRV_SC_NUM_COEFF_DESCS];
extern JorvMdrv_ScFrameCopies gJorvMdrvScFrameCopies;
/* Declares the blocks above that the VPDMA reads as the driver's DMA memory. */
void JorvMdrv_scDeclareDmaMemory(void);

extern const Jorv_ScConfig JorvMdrvScDefScCfg;


/* ------------------------------------------------------------- helpers */

/* A step's failure is kept unless an earlier step failed: the host gets
 * the first failure's code (two failures summed would be another code). */
inline void JorvMdrvScKeepFirst(Int32 *status, Int32 st)
{
    if ((TRLX_SOK == *status) && (TRLX_SOK != st)) {
        *status = st;
    }
}

/* No coefficient sets known to be held by the scaler. */
inline JorvHal_ScFactorConfig JorvMdrvScNoFactor(void)
{
    return {JORV_SC_HST_MAX, JORV_SC_SET_MAX, JORV_SC_VST_MAX, 2U};
}

/* The channels with their own configuration: one in per-handle mode. */
inline UInt32 JorvMdrvScCfgChannels(const JorvMdrv_ScHandleObj *h)
{
    return (JORV_M2M_SC_MODE_PER_HANDLE == h->mode) ? 1U : h->numChannels;
}

/* Set s of the channel's own object still has to take its configuration's
 * run-time parameters. */
inline Bool JorvMdrvScSetIsDirty(const JorvMdrv_ScChObj *own, const JorvMdrv_ScChObj *cfg, UInt32 s)
{
    return (own->progGen[s] != cfg->rtGen) ? TRUE : FALSE;
}

inline JorvMdrv_ScFrameCopy &JorvMdrvScFrame(UInt16 k) { return gJorvMdrvScFrameCopies.copy[k]; }
inline UInt16 JorvMdrvScNextFrame(UInt16 k) { return gJorvMdrvScFrameCopies.link[k]; }

/* ------------------------------------------- base objects (ScObj.cpp) */

JorvMdrv_ScInstObj *JorvMdrvScGetInstPtr(UInt32 instanceId);
/* The allocated handle object the handle is, or NULL (a handle the host
 * made up, a deleted one). */
JorvMdrv_ScHandleObj *JorvMdrvScFindHandle(Tdrv_Handle handle);
/* The object holding channel index's configuration (channel 0's in
 * per-handle mode). */
JorvMdrv_ScChObj *JorvMdrvGetCfgChObj(JorvMdrv_ScHandleObj *handleObj, UInt32 index);
JorvMdrv_ScHandleObj *JorvMdrvScAllocHandleObj(void);
void JorvMdrvScFreeHandleObj(JorvMdrv_ScHandleObj *handleObj);
/* Up to n free objects of pool, taken in one pass in pool order into
 * objs; the count taken. */
UInt32 JorvMdrvScAllocChObjs(JorvMdrv_ScChObj *pool, JorvMdrv_ScChObj **objs, UInt32 n);
void JorvMdrvScRelChObjs(JorvMdrv_ScHandleObj *handleObj);
void JorvMdrvScRelChParams(JorvMdrv_ScHandleObj *handleObj);
/* Reads the create record's channel records once into the driver's
 * copies and checks them; a failure holds no copy. */
Int32 JorvMdrvScGetAndUpdtParams(JorvMdrv_ScHandleObj *handleObj, const Jorv_M2mScCreateParams *params);

/* ------------------------------- descriptor and overlay memory (ScMem) */

/* Bytes of one descriptor set of an object laid out with these counts. */
UInt32 JorvMdrvScDescSetBytes(const JorvMdrv_ScChObj *cfg);
Int32 JorvMdrvScGetDescInfo(JorvMdrv_ScHandleObj *handleObj);
/* The handle's descriptor and overlay blocks; a failure holds none. */
Int32 JorvMdrvScAllocDescsAndMems(JorvMdrv_ScHandleObj *handleObj);
/* Lays the handle's objects out in their blocks, points the cores'
 * overlays into them and writes the fixed descriptors. */
void JorvMdrvScLayOut(JorvMdrv_ScHandleObj *handleObj);
void JorvMdrvScCreateCfgDescs(JorvMdrv_ScHandleObj *handleObj, UInt32 numChannels, UInt32 mode);
void JorvMdrvScRelHandleMem(JorvMdrv_ScHandleObj *handleObj);

/* ---------------------------------------------------- the cores (ScCores) */

Int32 JorvMdrvScOpenCores(JorvMdrv_ScHandleObj *handleObj);
Int32 JorvMdrvScCloseCores(JorvMdrv_ScHandleObj *handleObj);
/* Programs both descriptor sets of every channel into the cores (a run of
 * repeated channels copied from the channel before it). */
Int32 JorvMdrvScProgramChannels(JorvMdrv_ScHandleObj *handleObj);
Int32 JorvMdrvScGetScFactorConfig(JorvMdrv_ScHandleObj *handleObj, Int32 chNum, Int32 descSet);
Int32 JorvMdrvScModifyLazyLoadingCfg(JorvMdrv_ScHandleObj *handleObj, UInt32 scalarId,
                                     UInt32 enableLazyLoadingModified, UInt32 enableFilterSelectModified);

/* -------------------------------------------- the request build (ScBuild) */

/* Checks the request whole for a build in its set (queueObj->req.set):
 * every position's slice, buffers and run-time change, with the cores' own
 * checks; nothing is left changed. */
Int32 JorvMdrvScCheckDescList(JorvMdrv_ScHandleObj *handleObj, JorvMdrv_ScQueueObj *queueObj);
/* Builds the checked request's descriptors in its set from its frame
 * copies and fills req.mlm (the copies stay with the record). */
Int32 JorvMdrvScUpdtDescList(JorvMdrv_ScHandleObj *handleObj, JorvMdrv_ScQueueObj *queueObj);
/* Puts back what a build of set s changed (see ScBuild). */
void JorvMdrvScUndoBuild(JorvMdrv_ScHandleObj *h, UInt32 s, const JorvHal_ScFactorConfig &heldSets,
                         Bool heldToo = FALSE);

/* ------------------------------------------------ the requests (ScReq) */

/* What one process-frames reads of the host, each byte once: the process
 * list, its two frame lists, two frames a position, a position's run-time
 * record and its four records, and the input slice record of a channel's
 * first position, for the most frames a request takes. Copies of their
 * own: the run-time and slice records (the frames and the four records
 * are read into the positions' copies, which stay as read). */
typedef JorvMdrv_ReadOnceStore<3U + (8U * JORV_M2M_SC_MAX_CH_PER_HANDLE),
                               JORV_M2M_SC_MAX_CH_PER_HANDLE *
                                   (sizeof(Jorv_M2mScRtParams) + sizeof(TRLX_SubFrameInfo))>
    JorvMdrv_ScRequestReads;

/* Reads the frames of the record's lists (inList, outList: the checked
 * copies) into frame copies, once for ro (which read the process list and
 * the lists), with the run-time and slice records the build uses, and
 * checks them: whole in host memory, channels the handle has, the same on
 * both sides. queueObj->frames is the chain (given back on failure).
 * TRLX_EAGAIN when too few copies are free. */
Int32 JorvMdrvScCopyFrames(JorvMdrv_ScHandleObj *handleObj, JorvMdrv_ScQueueObj *queueObj, JorvMdrv_ReadOnce *ro);
/* The scaler's steps for the request layer. */
extern const JorvMdrv_ReqOps gJorvMdrvScReqOps;
/* The list manager's callback: the request layer completes the request. */
Int32 JorvMdrv_scMlmCbFxn(Mlm_SubmitReqInfo *reqInfo);
Int32 JorvMdrv_scProcessFrms(Tdrv_Handle handle, TRLX_ProcessList *processList);
Int32 JorvMdrv_scGetProcessedFrms(Tdrv_Handle handle, TRLX_ProcessList *processList, UInt32 timeout);

/* ------------------------------------------------- the control (ScCtrl) */

Int32 JorvMdrv_scControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);

/* ------------------------------------------- create and delete (ScDrv) */

Tdrv_Handle JorvMdrv_scCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                              const TRLX_DrvCbParams *tdmCbParams);
Int32 JorvMdrv_scDelete(Tdrv_Handle handle, Ptr deleteArgs);

#endif
