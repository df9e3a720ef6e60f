/*
 * Noise filter driver: objects and the operations shared by its files.
 *
 *   jorvdrv_m2mNsfCommon   the driver state, the object pool, the driver lock
 *   jorvdrv_m2mNsfApi      initialisation, create, delete, control,
 *                          completion, collection
 *   jorvdrv_m2mNsfChannel  channel formats, configurations, descriptor sets
 *   jorvdrv_m2mNsfReq      process frames
 *
 * Up to four handles of 1 to 16 channels share one client of the
 * memory-to-memory list manager, registered by the first create and given
 * up by the last delete. Each channel owns four descriptor sets; each
 * handle four request records of the request layer (jorvdrv_m2mReq), which
 * submits, completes and collects them. A request of n frames is one chain
 * of n sets that the list manager runs as one request.
 *
 * Locks: the driver lock (pool, frame-noise index table, open count and the
 * list-manager registration; the list manager's lock is taken inside it);
 * each handle's lock (its channels, between control and process frames).
 * Queues, set flags and counts shared with the completion callback change
 * with interrupts masked.
 */
#ifndef JORVDRV_M2MNSF_H
#define JORVDRV_M2MNSF_H

#include <stddef.h>

#include "common/src/jorv_utilsQue.h"
#include "drivers/m2m/common/src/jorvdrv_m2mHostRec.h"
#include "drivers/m2m/common/src/jorvdrv_m2mMlm.h"
#include "drivers/m2m/common/src/jorvdrv_m2mReq.h"
#include "drivers/m2m/nsf/src/jorvdrv_m2mNsfDrv.h"
#include "hal/src/jorvhal_nf.h"
#include "jorv_m2mNsf.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

enum {
    JORV_NSF_NUM_DESC_SETS = 4,           /* per channel */
    JORV_NSF_DESC_SET_SIZE = 0x160,
    JORV_NSF_DESC_SET_LIST_SIZE = 0x100,  /* what the list runs of a set */
    JORV_NSF_DESC_MEM_ALIGN = 32,
    JORV_NSF_NUM_REQ_LISTS = 4,           /* per handle */
    JORV_NSF_NUM_FRAME_NOISE_IDX = 32,
    JORV_NSF_NUM_CLIENT_CHANNELS = 5
};

/* Offsets in a descriptor set. */
enum {
    JORV_NSF_OFF_CONFIG = 0x000,
    JORV_NSF_OFF_OUT_LUMA = 0x010,
    JORV_NSF_OFF_OUT_CHROMA = 0x030,
    JORV_NSF_OFF_PREV_LUMA = 0x050,
    JORV_NSF_OFF_PREV_CHROMA = 0x070,
    JORV_NSF_OFF_IN = 0x090,
    JORV_NSF_OFF_SYNC = 0x0B0,
    JORV_NSF_OFF_RELOAD = 0x0F0,
    JORV_NSF_OFF_OVERLAY = 0x100
};

/* Frame-noise index table entries. */
#define JORV_NSF_FN_IDX_FREE (0x0000U)
#define JORV_NSF_FN_IDX_EXCLUSIVE (0xFFFFU)

/* Frame-noise reset state of a channel. */
enum { JORV_NSF_FN_RESET_NONE = 0, JORV_NSF_FN_RESET_REQUESTED = 1, JORV_NSF_FN_RESET_APPLIED = 2 };

typedef struct {
    UInt32 subFrameMdEnable;
    UInt16 slcSz;
    UInt16 subFrameNum;
    UInt32 numOfSlcs;
    UInt32 numOutLines;            /* output lines since slice 0 (the answer) */
} JorvMdrv_NsfSubFrameChInst;

typedef struct {
    Ptr descSetMem[JORV_NSF_NUM_DESC_SETS];
    JorvUtils_QueHandle descSetFreeQue;
    Ptr descSetQueMem[JORV_NSF_NUM_DESC_SETS];
    UInt32 updateDescSet;          /* sets still to rebuild */
    UInt32 staleSets;              /* bit k: descSetMem[k] still carries an older format or
                                    * configuration (sets come back out of turn) */
    JorvHal_NfConfig nfHwConfig;
    UInt32 isCreate;
    Int16 hwFrameNoiseIdx;         /* -1: none */
    UInt16 frameNoiseCalcReset;    /* JORV_NSF_FN_RESET_* */
    UInt32 initFrameNoiseOrg;
    UInt32 refFrameConfigOrg;
    Ptr resetDescSet;              /* the set built with the reset values, until rebuilt */
    Ptr descMem;                   /* the 1,408-byte block of the four sets */
    UInt32 recvDescWidthY, recvDescWidthC;
    JorvMdrv_NsfSubFrameChInst subFrameChPrms;
} Jorv_NsfChObj;

typedef struct {
    UInt32 chId;
    Ptr descSetMem;
} Jorv_NsfReq;

struct Jorv_NsfObj_t;

/* What a frame answers in the host's records once its request is taken:
 * the output frame's field id and a slice's progress. */
typedef struct {
    TRLX_Frame *outFrame;
    UInt32 fid;
    TRLX_SubFrameInfo *outSub;   /* NULL: not sliced */
    UInt32 subFrameNum;
    UInt32 numOutLines;
} Jorv_NsfFrameAnswer;

typedef struct {
    JorvMdrv_Req req;              /* the request layer's record: the host's lists, the submission */
    Jorv_NsfReq reqObj[JORV_NSF_MAX_REQ_PER_LIST];
    UInt32 numReq;
    struct Jorv_NsfObj_t *pNsfObj;
    /* The host's frame lists as checked: the request works on these. */
    TRLX_FrameList inList[2];
    TRLX_FrameList outList;
    Jorv_NsfFrameAnswer answers[JORV_NSF_MAX_REQ_PER_LIST];
    UInt32 outLinesBefore[JORV_NSF_MAX_CH];  /* the channels' slice progress before the build */
    /* What the process-frames call that took it has read of the host (the
     * process list and the lists): its build, within the call (a request
     * never waits), reads the frames and records through it. */
    JorvMdrv_ReadOnce *reads;
} Jorv_NsfReqList;

/* A handle: it starts as the driver skeleton's pool objects do. */
typedef struct Jorv_NsfObj_t {
    UInt32 state;                  /* JORV_DRV_OBJ_FREE / JORV_DRV_OBJ_CREATED */
    UInt32 handleId;
    Semaphore_Handle lock;
    Jorv_NsfCreateParams createArgs;   /* its arrays are the two below */
    Jorv_NsfDataFormat dataFormat[JORV_NSF_MAX_CH];
    Jorv_NsfProcessingCfg processingCfg[JORV_NSF_MAX_CH];
    Jorv_NsfCreateStatus createStatus;
    TRLX_DrvCbParams cbParams;
    UInt32 descSetSize;
    Jorv_NsfChObj chObj[JORV_NSF_MAX_CH];
    UInt32 chDescSetFreeTimeout;
    Jorv_NsfReqList reqList[JORV_NSF_NUM_REQ_LISTS];
    /* The request layer: the four records, each in the hardware or free
     * (a request never waits), the finished queue and its count. */
    JorvMdrv_ReqGroup reqGroup;
    JorvMdrv_ReqHandle reqs;
    Semaphore_Handle doneSem;
    UInt32 reqIsCreate;
    UInt32 blockOnChQueFull;
} Jorv_NsfObj;

typedef struct {
    Semaphore_Handle lock;
    Mlm_Handle mlmHandle;
    TRLX_DrvOps trlvDrvOps;
    JorvHal_Handle nsfHalHandle;
    Jorv_NsfObj nsfObj[JORV_NSF_MAX_HANDLES];
    UInt16 hwFrameNoiseIdxAllocStatus[JORV_NSF_NUM_FRAME_NOISE_IDX];
    UInt32 openCnt;
} Jorv_NsfCommonObj;

extern Jorv_NsfCommonObj gJorv_nsfCommonObj;

/* The list manager's static channels of the driver: write luma, write
 * chroma, previous luma, previous chroma, read. */
extern const JorvHal_VpdmaChannel gJorv_nsfClientChannels[JORV_NSF_NUM_CLIENT_CHANNELS];

/* ------------------------------------------------------------- common */
/* A free handle object, cleared, with its own lock (the driver skeleton's
 * pool); NULL when all four are open or no lock is left. */
Jorv_NsfObj *Jorv_nsfAllocObj(void);
void Jorv_nsfLock(void);
void Jorv_nsfUnlock(void);
/* TRUE on a ZERB board of revision 1.0 / a ZERA board of revision 1.0. */
Bool Jorv_nsfIsZerb10(void);
Bool Jorv_nsfIsZera10(void);

/* ---------------------------------------------------------------- api */
Tdrv_Handle Jorv_nsfCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                           const TRLX_DrvCbParams *cbParams);
Int32 Jorv_nsfDelete(Tdrv_Handle handle, Ptr deleteArgs);
Int32 Jorv_nsfControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);
Int32 Jorv_nsfReqComplete(Mlm_SubmitReqInfo *reqInfo);
/* The driver's steps for the request layer (jorvdrv_m2mNsfReq). */
extern const JorvMdrv_ReqOps gJorv_nsfReqOps;
Int32 Jorv_nsfGetProcessedFrames(Tdrv_Handle handle, TRLX_ProcessList *processList, UInt32 timeout);

/* ------------------------------------------------------------ channel */
/* The sizes a set's inbound descriptors program, so what the engine reads
 * of the input and the previous output: widths and luma heights rounded up
 * to a multiple of 32, the previous chroma half the luma height rounded up
 * the same way and cut to a multiple of 16. The buffer checks count them,
 * up to 31 lines and pixels past a frame's own. */
static inline UInt16 Jorv_nsfReadLumaSize(UInt32 v) { return static_cast<UInt16>((v + 31u) & 0xFFE0u); }
static inline UInt16 Jorv_nsfReadChromaLines(UInt32 lumaLines)
{
    return static_cast<UInt16>(((lumaLines + 31u) >> 1) & 0xFFF0u);
}

/* 0, or -3: a channel not below numCh, a pitch that is not a multiple of
 * 16 or above 16 bits. */
Int32 Jorv_nsfChannelSetFormat(Jorv_NsfObj *obj, const Jorv_NsfDataFormat *format);
/* 0, or -3: a channel not below numCh, a slice size of 0 on a sliced channel. */
Int32 Jorv_nsfChannelSetProcessingCfg(Jorv_NsfObj *obj, const Jorv_NsfProcessingCfg *cfg);
Int32 Jorv_nsfChannelUpdateDescSet(Jorv_NsfObj *obj, Jorv_NsfChObj *chObj, const Jorv_NsfDataFormat *format,
                                   Ptr descSet);
Int32 Jorv_nsfChannelUpdateHeight(Jorv_NsfObj *obj, Jorv_NsfChObj *chObj, const Jorv_NsfDataFormat *format,
                                  Ptr descSet);

/* ------------------------------------------------------------ request */
Int32 Jorv_nsfProcessFrames(Tdrv_Handle handle, TRLX_ProcessList *processList);

#endif
