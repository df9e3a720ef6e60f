/*
 * Memory-to-memory deinterlacer driver (0x202), private header: what the
 * driver's files share (the driver's tests and the host-action fuzz target
 * read it too). The stage table includes jorvdrv_m2mDeiDrv.h only.
 *
 * The files of the driver:
 *   jorvdrv_m2mDei.cpp       instance table, init and registration, the create
 *                            check, create and delete of a handle
 *   jorvdrv_m2mDeiPriv.cpp   handle, channel and request objects and their
 *                            pools, the path cores of a handle, its descriptor
 *                            and overlay memory, the descriptors of create
 *   jorvdrv_m2mDeiReq.cpp    a process list read once and checked, its build
 *                            (the request layer's steps), the field FIFO,
 *                            slices, the completion and collection
 *   jorvdrv_m2mDeiCoeff.cpp  scaling factors, lazy coefficient loading and the
 *                            explicit coefficient load
 *   jorvdrv_m2mDeiCtrl.cpp   the controls
 *   jorvdrv_m2mDeiHq.cpp     noise-reduction and application-managed context
 *                            paths (jorvdrv_m2mDeiHq.h)
 *
 * Here: the limits, the objects (instance, channel, handle, request record,
 * the frame copies of waiting requests) and the functions one file offers
 * another; each file keeps its own helpers.
 *
 * Cores by index: 0 the deinterlacer path core, 1 its write-back core, 2 the
 * VIP core; scalers by index: 0 the deinterlacer path's, 1 the VIP's
 * (scalarCoreId 3: the instance has no such scaler).
 */
#ifndef JORVDRV_M2MDEI_H
#define JORVDRV_M2MDEI_H

#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "common/src/jorv_utilsQue.h"
#include "core/src/jcore.h"
#include "core/src/jcore_dei.h"
#include "drivers/m2m/common/src/jorvdrv_m2mMlm.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDeiDrv.h"
#include "drivers/m2m/common/src/jorvdrv_m2mDescState.h"
#include "drivers/m2m/common/src/jorvdrv_m2mHostRec.h"
#include "drivers/m2m/common/src/jorvdrv_m2mReq.h"
#include "drivers/m2m/common/src/jorvdrv_m2mSlice.h"
#include "hal/src/jorvhal_sc.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_m2mDei.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

#define JORVMDRV_DEI_NUM_INST (6u)
#define JORVMDRV_DEI_MAX_HANDLES (JORV_M2M_DEI_MAX_HANDLES)
#define JORVMDRV_DEI_NUM_HANDLE_OBJ (8u)
#define JORVMDRV_DEI_NUM_CH_OBJ (32u)
#define JORVMDRV_DEI_NUM_QOBJ_PER_HANDLE (JORV_M2M_DEI_MAX_REQ_IN_QUEUE)
#define JORVMDRV_DEI_NUM_QOBJ (88u)
#define JORVMDRV_DEI_MAX_DESC_SET (1u)
#define JORVMDRV_DEI_MAX_CORE (3u)
#define JORVMDRV_DEI_DEI_CORE_IDX (0u)
#define JORVMDRV_DEI_WB_CORE_IDX (1u)
#define JORVMDRV_DEI_VIP_CORE_IDX (2u)
#define JORVMDRV_DEI_MAX_SOCH_DESC (20u)
#define JORVMDRV_DEI_MAX_RESRC (4u)
#define JORVMDRV_DEI_MAX_CTX_FLD (3u)     /* context fields held per channel */
#define JORVMDRV_DEI_MAX_AGED_FLD (11u)   /* aged fields waiting per channel */
#define JORVMDRV_DEI_MAX_COEFF_DESC (4u)  /* horizontal, vertical per scaler */
#define JORVMDRV_DEI_MAX_CUR_OUT (2u)
/* Positions of waiting requests whose frames the driver holds, all handles. */
#define JORVMDRV_DEI_NUM_FRAME_COPIES (96u)

/* Fixed areas of a handle. */
#define JORVMDRV_DEI_SHW_OVLY_SIZE (864u)
#define JORVMDRV_DEI_NSHW_OVLY_SIZE (416u)
#define JORVMDRV_DEI_DESC_ALIGN (16u)
#define JORVMDRV_DEI_WR_DESC_ALIGN (32u)
#define JORVMDRV_DEI_DATA_DESC_SIZE (32u)
#define JORVMDRV_DEI_CTRL_DESC_SIZE (16u)


typedef struct JorvMdrv_DeiInstObj_t {
    UInt32 openCnt;
    UInt32 initDone;
    UInt32 drvInstId;
    UInt8 secMuxInstId;
    Jrm_Resource resrcId[JORVMDRV_DEI_MAX_RESRC];
    UInt32 coreInstId[JORVMDRV_DEI_MAX_CORE];
    const Jcore_Ops *coreOps[JORVMDRV_DEI_MAX_CORE];
    UInt32 isCoreReq[JORVMDRV_DEI_MAX_CORE];
    UInt32 numInListReq;
    UInt32 numOutListReq;
    Semaphore_Handle instSem;
    Mlm_Handle mlmHandle;
    Mlm_ClientInfo mlmInfo;
    UInt32 scalarCoreId[JORV_M2M_DEI_SCALAR_ID_MAX];
    UInt32 enableLazyLoading[JORV_M2M_DEI_SCALAR_ID_MAX];
    UInt32 enableFilterSelect[JORV_M2M_DEI_SCALAR_ID_MAX];
    JorvHal_ScFactorConfig curScFactor[JORV_M2M_DEI_SCALAR_ID_MAX];
    /* The build token of the instance's handles (their records are each
     * handle's own): the coefficient sets the scalers hold (curScFactor)
     * are the instance's, so one build at a time, in the list's order,
     * decides from them. */
    JorvMdrv_ReqGroup buildGroup;
} JorvMdrv_DeiInstObj;

/* A field held as context: the host's frame (handed back once it ages)
 * and its buffers as checked when it came (the previous-field inputs are
 * taken from these, never read again from the host's record). */
typedef struct {
    TRLX_Frame *fieldCtxBuf;
    UInt32 tth;
    Ptr addr[2];
} JorvMdrv_DeiCtxBufObj;

/* A channel's rotation, field FIFO and slice state as a request build
 * found it: a build that fails puts it back, so that the host, which keeps
 * the refused request's frames, gets back only those of requests taken. */
typedef struct {
    JorvMdrv_DeiCtxBufObj ctxFieldFifo[JORVMDRV_DEI_MAX_CTX_FLD];
    UInt32 isCtxFieldInit;
    JorvUtils_QueHandle agedCtxFieldQ; /* no semaphores: the indices and count */
    UInt32 fldIdx;
    UInt32 mvIdx;
    UInt32 mvstmIdx;
    UInt32 prevFldState;
    UInt32 dontRotateCtxBuf;
    Jcore_DeiUpdateContext deiCoreCtxBuf;
    JorvMdrv_SubFrameChInst slcChObj;
} JorvMdrv_DeiChBuildState;

typedef struct JorvMdrv_DeiChObj_t {
    UInt32 chNum;
    Jorv_M2mDeiChParams chPrms;
    TRLX_Format outFmtDei;
    TRLX_Format outFmtVip;
    TRLX_Format inFmtFldN_1;
    Jorv_DeiHqConfig deiHqCfg;
    Jorv_DeiConfig deiCfg;
    Jorv_ScConfig scCfg;
    Jorv_ScConfig vipScCfg;
    Jorv_CropConfig deiCropCfg;
    Jorv_CropConfig vipCropCfg;
    Jorv_SubFrameParams subFrameInitPrms;
    Ptr descMem;
    Ptr wrDescMem;
    Ptr shwOvlyMem;
    UInt32 totalDescMem;
    UInt32 totalCoeffDescMem;
    UInt32 totalWrDescMem;
    UInt32 totalShwOvlyMem;
    UInt32 numCfgDesc;
    UInt32 numCoeffDesc;
    UInt32 horzCoeffOvlySize[JORVMDRV_DEI_MAX_CORE];
    UInt32 vertCoeffOvlySize[JORVMDRV_DEI_MAX_CORE];
    UInt32 vertBilinearCoeffOvlySize[JORVMDRV_DEI_MAX_CORE];
    Ptr horzCoeffMemPtr[JORVMDRV_DEI_MAX_CORE];
    Ptr vertCoeffMemPtr[JORVMDRV_DEI_MAX_CORE];
    JorvHal_VpdmaConfigDest coeffConfigDest[JORVMDRV_DEI_MAX_CORE];
    Jcore_DeiCtxInfo deiCoreCtxInfo;
    Jcore_DeiUpdateContext deiCoreCtxBuf;
    Ptr curOutWriteDesc[JORVMDRV_DEI_MAX_CUR_OUT][2];
    UInt32 curOutFrmSize[JORVMDRV_DEI_MAX_CUR_OUT][2];
    UInt32 curOutTxSize[JORVMDRV_DEI_MAX_CUR_OUT][2];
    JorvMdrv_DeiCtxBufObj ctxFieldFifo[JORVMDRV_DEI_MAX_CTX_FLD];
    UInt32 isCtxFieldInit;
    JorvUtils_QueHandle agedCtxFieldQ;
    UInt32 sapce4AgedCtxFieldQ[JORVMDRV_DEI_MAX_AGED_FLD];
    Jorv_DeiCtxInfo deiCtxInfo;
    Jorv_DeiCtxBuf deiCtxBuf;
    UInt32 isDeiCtxBufSet;
    UInt32 fldIdx;
    UInt32 mvIdx;
    UInt32 mvstmIdx;
    UInt32 prevFldState;
    UInt32 dontRotateCtxBuf;
    Ptr firstDesc[JORVMDRV_DEI_MAX_DESC_SET];
    JorvHal_VpdmaConfigDesc *coeffDescPtr[JORVMDRV_DEI_MAX_DESC_SET][JORVMDRV_DEI_MAX_COEFF_DESC];
    JorvHal_VpdmaConfigDesc *shwCfgDesc[JORVMDRV_DEI_MAX_DESC_SET];
    JorvHal_VpdmaSyncOnChannelDesc *sochDesc[JORVMDRV_DEI_MAX_DESC_SET];
    JorvHal_VpdmaReloadDesc *rldDesc[JORVMDRV_DEI_MAX_DESC_SET];
    Jcore_DescMem coreDescMem[JORVMDRV_DEI_MAX_DESC_SET][JORVMDRV_DEI_MAX_CORE];
    /* The channel's descriptors hold its configuration's run-time
     * parameters when progGen equals the configuration object's rtGen (the
     * count of run-time changes its cores took): a change on one channel of
     * a per-handle handle leaves the others to be programmed again at their
     * next request. */
    UInt32 rtGen;
    UInt32 progGen;
    JorvMdrv_SubFrameChInst slcChObj;
    /* On the configuration object (the channel's own in per-channel mode,
     * channel 0's in per-handle mode, whose cores keep one configuration):
     * the sizes the cores hold (input, the write-back output, the VIP
     * output): the formats of create, then the run-time frame parameters a
     * core took; and whether each scaler (by scaler index) is programmed
     * bypassed, as create set it and run-time scaler records changed it.
     * Buffers are checked for what the path writes with them. */
    TRLX_Format heldIn;
    TRLX_Format heldOutDei;
    TRLX_Format heldOutVip;
    UInt32 heldScBypass[JORV_M2M_DEI_SCALAR_ID_MAX];
    TRLX_Format heldBefore[3];          /* as a request's check found them */
    UInt32 heldScBypassBefore[JORV_M2M_DEI_SCALAR_ID_MAX];
    JorvHal_ScFactorConfig scFactor[JORV_M2M_DEI_SCALAR_ID_MAX];
    JorvMdrv_DeiChBuildState bldBefore; /* kept by the request build */
} JorvMdrv_DeiChObj;

struct JorvMdrv_DeiHandleObj_t;

typedef enum : UInt8 {
    JORVMDRV_QOBJ_TYPE_FRAMES = 0,
    JORVMDRV_QOBJ_TYPE_COEFF = 1
} JorvMdrv_QobjType;

/* A request's frame list as checked: read once from the host's list. */
typedef struct {
    TRLX_Frame *frames[JORV_M2M_DEI_MAX_CH_PER_INST];
    UInt32 numFrames;
    Ptr perListCfg;
} JorvMdrv_DeiListCopy;

#define JORVMDRV_DEI_MAX_OUT_LIST (2u)

/* The host's run-time record and its records, read once (each member
 * pointer NULL or leading to its copy here). */
typedef struct {
    Jorv_M2mDeiRtParams rt;
    Jorv_FrameParams deiIn, deiOut, vipOut;
    Jorv_CropConfig deiCrop, vipCrop;
    Jorv_ScRtConfig deiSc, vipSc;
    Jorv_DeiRtConfig dei;
} JorvMdrv_DeiRtCopy;

/* One position of a request as it arrived: its input field, a frame per
 * output list and the N-1 field of the application-managed mode, a sliced
 * channel's input slice record and the run-time records (the frame's in
 * per-channel mode; the list's, on the first position, in per-handle
 * mode), and the slice's answer until the request is taken. */
typedef struct {
    TRLX_Frame in;
    TRLX_Frame out[JORVMDRV_DEI_MAX_OUT_LIST];
    TRLX_Frame fldN1;
    TRLX_SubFrameInfo inSub;
    JorvMdrv_DeiRtCopy rt;
    UInt32 rtPresent;
    UInt32 sliced;             /* the build uses inSub and answers in out[0].subFrameInfo */
    UInt32 answerNum;
    UInt32 answerLines;
} JorvMdrv_DeiFrameCopy;

typedef JorvMdrv_FrameCopyPool<JorvMdrv_DeiFrameCopy, JORVMDRV_DEI_NUM_FRAME_COPIES> JorvMdrv_DeiFrameCopies;
extern JorvMdrv_DeiFrameCopies gJorvMdrvDeiFrameCopies;

/* One channel record of a create as read, once: the record as given (its
 * pointers say which records came) and a copy of each record it points to. */
typedef struct {
    Jorv_M2mDeiChParams rec;
    TRLX_Format outFmtDei;
    TRLX_Format outFmtVip;
    TRLX_Format inFmtFldN_1;
    Jorv_DeiHqConfig deiHqCfg;
    Jorv_DeiConfig deiCfg;
    Jorv_ScConfig scCfg;
    Jorv_ScConfig vipScCfg;
    Jorv_CropConfig deiCropCfg;
    Jorv_CropConfig vipCropCfg;
    Jorv_SubFrameParams subFrameParams;
    UInt32 recordsOk;          /* every record it points to was whole in host memory */
    UInt32 outFmtVipOk;        /* the VIP output format was */
} JorvMdrv_DeiChRec;

/* A request record: the request layer's record (the host's process list
 * as taken, the descriptor set, the submission) and the driver's own. */
typedef struct {
    JorvMdrv_Req req;
    struct JorvMdrv_DeiHandleObj_t *hObj;
    JorvMdrv_DeiListCopy inList;
    JorvMdrv_DeiListCopy outList[JORVMDRV_DEI_MAX_OUT_LIST];
    JorvMdrv_DeiListCopy fldN1List; /* the host's N-1 fields (application-managed context) */
    /* Each input frame's channel as the build read it (the completion
     * uses these, never the host's records again). */
    UInt32 chNum[JORV_M2M_DEI_MAX_CH_PER_INST];
    UInt32 numTouched;   /* the frames whose channel state the build may have moved */
    JorvMdrv_QobjType qObjType;
    /* The instance's coefficient sets as the build found them: a refused
     * build puts them back. */
    JorvHal_ScFactorConfig curScBefore[JORV_M2M_DEI_SCALAR_ID_MAX];
    UInt16 frames;   /* the positions' copies until the build (JORVMDRV_NO_FRAME_COPY: none) */
} JorvMdrv_DeiQueueObj;

typedef struct JorvMdrv_DeiHandleObj_t {
    JorvMdrv_DeiInstObj *instObj;
    JorvMdrv_DeiChObj *chObjs[JORV_M2M_DEI_MAX_CH_PER_INST];
    UInt32 mode;
    UInt32 numCh;
    UInt32 deiHqCtxMode;
    TRLX_DrvCbParams tdmCbPrms;
    /* The request layer: the handle's ten records (its own group; the
     * build token is the instance's), its one descriptor set, the waiting
     * and finished queues. */
    JorvMdrv_ReqGroup reqGroup;
    JorvMdrv_ReqHandle reqs;
    JorvMdrv_DeiQueueObj *qObjs[JORVMDRV_DEI_NUM_QOBJ_PER_HANDLE];
    Semaphore_Handle ctrlSem;
    Ptr descMem;
    Ptr shwOvlyMem;
    Ptr nshwOvlyMem;
    UInt32 numCfgDesc;
    UInt32 numCoeffDesc;
    UInt32 totalDescMem;
    UInt32 totalCoeffDescMem;
    UInt32 totalShwOvlyMem;
    UInt32 totalNshwOvlyMem;
    Ptr firstDesc[JORVMDRV_DEI_MAX_DESC_SET];
    JorvHal_VpdmaConfigDesc *coeffDescPtr[JORVMDRV_DEI_MAX_DESC_SET][JORVMDRV_DEI_MAX_COEFF_DESC];
    JorvHal_VpdmaConfigDesc *shwCfgDesc[JORVMDRV_DEI_MAX_DESC_SET];
    JorvHal_VpdmaConfigDesc *nshwCfgDesc[JORVMDRV_DEI_MAX_DESC_SET];
    JorvHal_VpdmaReloadDesc *rldDesc[JORVMDRV_DEI_MAX_DESC_SET];
    Jcore_Handle coreHandle[JORVMDRV_DEI_MAX_CORE];
    UInt16 isVipScReq;
    JorvHal_VpdmaChannel socChNum[JORVMDRV_DEI_MAX_SOCH_DESC];
    UInt32 numVpdmaChannels;
    UInt32 sochIdx;
    TRLX_FrameList tempFrameList;
    JorvMdrv_Req *stopReq;  /* the record of the stop list, while it waits for collection */
    /* The handle's own VIP-scaler choice (the instance's scalarCoreId[1]
     * where the handle asked for the VIP scaler, else none). */
    UInt32 scalarCoreId[JORV_M2M_DEI_SCALAR_ID_MAX];
    /* The frames of the channel being built, read once from the host's
     * records and checked: input, then one per output list. The cores
     * read these (a slice moves their addresses, never the host's). */
    TRLX_Frame bldFrm[1u + JORVMDRV_DEI_MAX_OUT_LIST];
    TRLX_Frame bldFldN1;  /* the application-managed mode's N-1 field */
    Ptr bldInAddr[2];   /* the input's planes as given (the field FIFO's) */
} JorvMdrv_DeiHandleObj;

typedef struct {
    JorvMdrv_DeiHandleObj handleMemPool[JORVMDRV_DEI_NUM_HANDLE_OBJ];
    UInt32 handleMemFlag[JORVMDRV_DEI_NUM_HANDLE_OBJ];
    JorvUtils_PoolParams handlePoolPrm;
    JorvMdrv_DeiChObj chMemPool[JORVMDRV_DEI_NUM_CH_OBJ];
    UInt32 chMemFlag[JORVMDRV_DEI_NUM_CH_OBJ];
    JorvUtils_PoolParams chPoolPrm;
    JorvMdrv_DeiQueueObj qObjMemPool[JORVMDRV_DEI_NUM_QOBJ];
    UInt32 qObjMemFlag[JORVMDRV_DEI_NUM_QOBJ];
    JorvUtils_PoolParams qObjPoolPrm;
} JorvMdrv_DeiPoolObj;

extern JorvMdrv_DeiInstObj JorvMdrvDeiInstObjects[JORVMDRV_DEI_NUM_INST];
extern JorvMdrv_DeiPoolObj gJorvMdrvDeiPoolObj;

/* A scaler index of no scaler (scalarCoreId, scCore). */
#define JORVMDRV_DEI_NO_SCALER (JORVMDRV_DEI_MAX_CORE)

inline Bool jorvMdrvDeiIsLazy(const JorvMdrv_DeiInstObj *instObj, UInt32 s)
{
    return (TRUE == instObj->enableLazyLoading[s]) ? TRUE : FALSE;
}

/* The scaler's core for the handle, or JORVMDRV_DEI_NO_SCALER. */
inline UInt32 jorvMdrvDeiScCore(const JorvMdrv_DeiHandleObj *hObj, UInt32 s)
{
    if (s >= JORV_M2M_DEI_SCALAR_ID_MAX) {
        return JORVMDRV_DEI_NO_SCALER;
    }
    const UInt32 core = hObj->scalarCoreId[s];
    if ((core >= JORVMDRV_DEI_MAX_CORE) || (TRUE != hObj->instObj->isCoreReq[core]) ||
        (NULL == hObj->instObj->coreOps[core])) {
        return JORVMDRV_DEI_NO_SCALER;
    }
    return core;
}

/* The scaler holds no known set: the next lazy request loads both tables. */
inline void jorvMdrvDeiForgetScFactor(JorvMdrv_DeiInstObj *instObj, UInt32 s)
{
    instObj->curScFactor[s].hsType = JORV_SC_HST_MAX;
    instObj->curScFactor[s].hScalingSet = JORV_SC_SET_MAX;
    instObj->curScFactor[s].vsType = JORV_SC_VST_MAX;
    instObj->curScFactor[s].vScalingSet = 2u;
}

/* The channel holds context fields of the host (in its FIFO or aged). */
inline Bool jorvMdrvDeiCtxFieldsHeld(const JorvMdrv_DeiChObj *chObj)
{
    return ((TRUE == chObj->isCtxFieldInit) ||
            (0u == JorvUtils_queIsEmpty(const_cast<JorvUtils_QueHandle *>(&chObj->agedCtxFieldQ))))
               ? TRUE
               : FALSE;
}

inline JorvMdrv_DeiQueueObj *jorvMdrvDeiQObjOf(JorvMdrv_Req *req)
{
    return static_cast<JorvMdrv_DeiQueueObj *>(req->drvReq);
}

/* The object holding a channel's configuration: the channel's own, or
 * channel 0's on a per-handle handle (its cores keep one for every
 * channel). */
inline JorvMdrv_DeiChObj *jorvMdrvDeiCfgOf(const JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj)
{
    return (JORV_M2M_DEI_MODE_PER_CHANNEL == hObj->mode) ? chObj : hObj->chObjs[0];
}

/* The channel's descriptors still have to take a run-time change of its
 * configuration. */
inline Bool jorvMdrvDeiIsDirty(const JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj)
{
    return (chObj->progGen != jorvMdrvDeiCfgOf(hObj, chObj)->rtGen) ? TRUE : FALSE;
}

/* ------------------------------------------------- the driver table's entries */
/* Create and delete in jorvdrv_m2mDei.cpp, control in jorvdrv_m2mDeiCtrl.cpp,
 * the process and collection entries in jorvdrv_m2mDeiReq.cpp. */
Tdrv_Handle JorvMdrv_deiCreate(UInt32 drvId, UInt32 instId, Ptr createArgs, Ptr createStatusArgs,
                               const TRLX_DrvCbParams *tdmCbPrms);
Int32 JorvMdrv_deiDelete(Tdrv_Handle handle, Ptr deleteArgs);
Int32 JorvMdrv_deiControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);
Int32 JorvMdrv_deiProcessFrms(Tdrv_Handle handle, TRLX_ProcessList *procList);
Int32 JorvMdrv_deiGetProcessedFrms(Tdrv_Handle handle, TRLX_ProcessList *procList, UInt32 timeout);

/* The list-manager callback (the completion path, jorvdrv_m2mDeiReq.cpp). */
Int32 JorvMdrv_deiMlmCbFxn(Mlm_SubmitReqInfo *reqInfo);

/* --------------------------------------------- create and delete (jorvdrv_m2mDei.cpp) */
/* Takes the instances down (the reverse of the init the registration runs):
 * TRLX_EDRIVER_INUSE while an instance has open handles. */
Int32 jorvMdrvDeiDeInit(void);
/* The create checks on the record's copy; the channel records it names are
 * read once into recs (JORV_M2M_DEI_MAX_CH_PER_INST of them) on the way, and
 * only the copies are checked. */
Int32 jorvMdrvDeiCheckParams(const Jorv_M2mDeiCreateParams *createPrms, UInt32 instId, JorvMdrv_DeiChRec *recs);

/* ----------------------------------------- objects, cores, memory (jorvdrv_m2mDeiPriv.cpp) */
/* The allocated handle object the handle names, or NULL (any other value,
 * a freed object or an address inside one). */
JorvMdrv_DeiHandleObj *jorvMdrvDeiHandleOf(Tdrv_Handle handle);
/* A handle object with its channels, request records and control semaphore
 * (the channels' parameters taken from recs), or NULL with *retValPtr set. */
JorvMdrv_DeiHandleObj *jorvMdrvDeiAllocHandleObj(const Jorv_M2mDeiCreateParams *createPrms,
                                                 const JorvMdrv_DeiChRec *recs, JorvMdrv_DeiInstObj *instObj,
                                                 const TRLX_DrvCbParams *tdmCbPrms, Int32 *retValPtr);
Int32 jorvMdrvDeiFreeHandleObj(JorvMdrv_DeiHandleObj *hObj);
Int32 jorvMdrvDeiFreeResrc(JorvMdrv_DeiInstObj *instObj);
Int32 jorvMdrvDeiOpenCores(JorvMdrv_DeiHandleObj *hObj);
Int32 jorvMdrvDeiCloseCores(JorvMdrv_DeiHandleObj *hObj);
Int32 jorvMdrvDeiAllocCoreMem(JorvMdrv_DeiHandleObj *hObj);
Int32 jorvMdrvDeiFreeCoreMem(JorvMdrv_DeiHandleObj *hObj);
/* The descriptors written once at create (configuration, frame start). */
Int32 jorvMdrvDeiProgramDesc(JorvMdrv_DeiHandleObj *hObj);
/* The context buffers a channel's cores need, as the context information
 * control reports them (counts and sizes from the input format); resets the
 * channel's context rotation and its scaling factors. */
Int32 jorvMdrvDeiCalcChCtxMem(const JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj);

/* ------------------------------------------------------ requests (jorvdrv_m2mDeiReq.cpp) */
/* The driver's steps for the request layer. */
extern const JorvMdrv_ReqOps gJorvMdrvDeiReqOps;
/* Requests taken and not yet run or handed back (waiting or in the hardware). */
UInt32 jorvMdrvDeiUnprocessed(JorvMdrv_DeiHandleObj *hObj);
/* A slice's band: the frames' addresses moved to it and the four records
 * of the deinterlacer path (the driver's own copies: the host's run-time
 * record's deiInFrmPrms, deiOutFrmPrms, deiScCropCfg, deiScRtCfg)
 * describing it. */
void jorvMdrvDeiSubFrameUpdtBufAddrAndRtPrms(const JorvMdrv_SubFrameChInst *slcData, TRLX_Frame *inFrm,
                                             TRLX_Frame *outFrm, Jorv_FrameParams *inPrms, Jorv_FrameParams *outPrms,
                                             Jorv_CropConfig *crop, Jorv_ScRtConfig *scRt);

/* ------------------------------------------------ coefficients (jorvdrv_m2mDeiCoeff.cpp) */
/* Asks the scaler's core for the scaling factor of one channel (chNum) or of
 * every channel (chNum 0xFFFFFFFF), kept in the channel with the coefficient
 * memory of each factor given (what the lazy load writes). */
Int32 JorvMdrvDeiGetScFactorConfig(JorvMdrv_DeiHandleObj *hObj, UInt32 scalarId, UInt32 chNum, UInt32 descSet);
/* The request build's coefficient step for a channel: writes the lazy
 * scalers' coefficient slots (a dummy where the scaler holds the set) and
 * marks in reqFlags the scalers decided for the whole request (per-handle
 * mode: one channel decides). */
void jorvMdrvDeiCoeffStep(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, UInt32 descSet, UInt32 *reqFlags);
/* The explicit load of a coefficient set (the control), waiting for the
 * hardware to take it. */
Int32 jorvMdrvDeiSetScCoeffIoctl(JorvMdrv_DeiHandleObj *hObj, UInt32 scalarId, UInt32 hScalingSet,
                                 UInt32 vScalingSet, Ptr userCoeff);
Int32 jorvMdrvDeiModifyLazyLoadingCfg(JorvMdrv_DeiHandleObj *hObj, UInt32 scalarId, UInt32 enableLazyLoadingModified,
                                      UInt32 enableFilterSelectModified);

#endif
