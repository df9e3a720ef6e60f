/*
 * Capture driver: the driver's own objects and the operations its files
 * share. One common object holds the four instances, their channels and
 * queues; one list manager owns the single VPDMA list that every instance's
 * descriptors go through.
 */
#ifndef JORV_CAPTPRIV_H
#define JORV_CAPTPRIV_H

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_streamQue.h"
#include "common/src/jorv_utilsQue.h"
#include "core/jcore_vipRes.h"
#include "drivers/capture/src/jorv_captDrv.h"
#include "hal/src/jorvhal_csc.h"
#include "hal/src/jorvhal_sc.h"
#include "hal/src/jorvhal_vip.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_capture.h"
#include "jorv_platformIds.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

/* ------------------------------------------------------------ limits */

#define JORV_CAPT_CH_PER_INST (JORV_CAPT_STREAM_MAX * JORV_CAPT_CH_PER_PORT_MAX)
#define JORV_CAPT_FRAMES_PER_CH (16U)
/* Room for the frames a stop or an error hands back beyond the 16 queued. */
#define JORV_CAPT_EMPTY_QUE_DEPTH (JORV_CAPT_FRAMES_PER_CH + 3U)
/* Frames the hardware has taken and not finished: two at rest, taken in
 * turn one at each consumed set. */
#define JORV_CAPT_TAKEN_DEPTH (4U)
#define JORV_CAPT_DROP_FRAMES (8U)
#define JORV_CAPT_DROP_FRAME_CHANNEL (0xABCDU)
#define JORV_CAPT_WB_SLOTS (8U)
#define JORV_CAPT_VPDMA_CH (2U)

/* An instance's list block: the list's descriptors, then the eight banks of
 * write-back records. Every descriptor owns a place in every bank: one
 * record (field storage) or one per field (frame storage), so a bank holds
 * two records of each of the most descriptors create accepts. */
#define JORV_CAPT_MAX_DESC (32U)
#define JORV_CAPT_DESC_SIZE (32U)
#define JORV_CAPT_DESC_AREA_SIZE (JORV_CAPT_MAX_DESC * JORV_CAPT_DESC_SIZE)
/* Every channel has a descriptor at least, so the streams of an instance
 * have at most 32 channels between them: the full queues' records. */
#define JORV_CAPT_FULL_QUE_RECS (JORV_CAPT_MAX_DESC * JORV_CAPT_FRAMES_PER_CH)
#define JORV_CAPT_WB_FIELDS (2U)
#define JORV_CAPT_WB_BANK_SIZE (JORV_CAPT_MAX_DESC * JORV_CAPT_WB_FIELDS * JORV_CAPT_DESC_SIZE)
#define JORV_CAPT_LIST_BLOCK_SIZE (JORV_CAPT_DESC_AREA_SIZE + JORV_CAPT_WB_SLOTS * JORV_CAPT_WB_BANK_SIZE)
/* Descriptors one post covers: one status bit each. */
#define JORV_CAPT_DESC_PER_POST (8U)
#define JORV_CAPT_LIST_MEM_SIZE (JORV_CAPT_INST_MAX * JORV_CAPT_LIST_BLOCK_SIZE)
#define JORV_CAPT_SC_COEFF_MEM_SIZE (4096U)
#define JORV_CAPT_SC_COEFF_BLOCK (2048U)
#define JORV_CAPT_VIP_CONFIG_MEM_SIZE (400U)
#define JORV_CAPT_ABORT_MEM_SIZE (4096U)
#define JORV_CAPT_CHANGE_INT_SIZE (32U)
#define JORV_CAPT_TSK_STACK_SIZE (10240U)
/* Below the display list manager's period task only: a display list waits
 * at each frame for that task's release. */
#define JORV_CAPT_TSK_PRI (14)
/* The list task's wake-up period, ticks. */
#define JORV_CAPT_LIST_PERIOD (8U)
/* The most lines one field can have: the parser counts a field's lines in
 * 11 bits. A descriptor without a height limit may write that many. */
#define JORV_CAPT_FIELD_LINES_MAX (2047U)
/* The most pixels one line can have, counted in 11 bits as well: what a
 * descriptor without a width limit may write of a line. */
#define JORV_CAPT_LINE_PIXELS_MAX (2047U)
/* The largest pitch a descriptor's 16-bit line stride holds (a multiple of
 * JORVHAL_VPDMA_LINE_STRIDE_ALIGN). */
#define JORV_CAPT_PITCH_MAX (0xFFF0U)

/* Instance states. */
#define JORV_CAPT_STATE_FREE (0U)
#define JORV_CAPT_STATE_CREATED (1U)
#define JORV_CAPT_STATE_STARTING (2U)
#define JORV_CAPT_STATE_RUNNING (3U)
#define JORV_CAPT_STATE_STOPPING (4U)
#define JORV_CAPT_STATE_STOPPED (5U)

/* Releases a lock the holder took, on every return. */
class Jorv_CaptUnlock {
public:
    explicit Jorv_CaptUnlock(Semaphore_Handle sem) : sem_(sem) {}
    ~Jorv_CaptUnlock() { Semaphore_post(sem_); }
    Jorv_CaptUnlock(const Jorv_CaptUnlock &) = delete;
    Jorv_CaptUnlock &operator=(const Jorv_CaptUnlock &) = delete;

private:
    Semaphore_Handle sem_;
};

/* ------------------------------------------------------------ objects */

/* Sub-frame queue objects per stream of an instance. */
#define JORV_CAPT_SUBFRAME_QOBJS (16U)
#define JORV_CAPT_SUBFRAME_UNLIMITED (0xFFFFFFFFU)

struct Jorv_CaptChObj_t;
struct Jorv_CaptObj_t;

/* One field of a sub-frame channel: the buffer the hardware fills and the
 * lines delivered so far. */
typedef struct {
    Int32 status;
    TRLX_Frame *pFrame;
    /* The frame's run-time and sub-frame records as its armed copy named
     * them (host addresses, written through the door). */
    Ptr rt;
    TRLX_SubFrameInfo *info;
    struct Jorv_CaptChObj_t *pChObj;
    struct Jorv_CaptObj_t *handle;
    UInt32 totalNoOfLinesPChan;
    UInt32 totalNoOfLinesSChan;
    UInt32 allocStatus;
    UInt32 subFrameNo;
} Jorv_CaptSubFrameQObj;

/* Sub-frame state of channel 0 of a sub-frame stream; its address is the
 * argument of both sub-frame interrupt handlers. */
typedef struct {
    JorvUtils_QueHandle subFrameQ;
    Ptr subFrameQMem[JORV_CAPT_SUBFRAME_QOBJS];
    /* A host address: kept, never called (the host hears of each sub-frame
     * through a completion of the instance's channel). */
    TRLX_SubFrameCbFxn subFrameCb;
    UInt32 streamId;
    Jem_Handle subFrameClientInt[2];
    Jem_Handle subFrameChannelInt;
    UInt32 subFrameSize;
    UInt32 nLineCount;
    UInt32 expectSFCount;
    UInt32 maxFrameHeight;
    Jorv_CaptSubFrameQObj *volatile currCaptField;
    /* 1: the received size is the instance's scaler output; otherwise the
     * instance's parser port tells it (and the field id in any case). */
    UInt32 sizeFromScaler;
    struct Jorv_CaptObj_t *pObj;
} Jorv_CaptSubFrameChObj;

/* Sub-frame debug counters (read by nobody in the driver). */
typedef struct {
    UInt32 eofCounter;
    UInt32 xLineCounter;
    UInt32 fidMismatch;
    UInt32 maxHeight;
    UInt32 minHeight;
    UInt32 maxWidth;
    UInt32 minWidth;
    UInt32 shortFrames;
    UInt32 minSubFrames;
    UInt32 maxSubFrames;
    UInt32 shortFrameTrigFlag;
} Jorv_CaptSubFrameDebug;

typedef struct Jorv_CaptChObj_t {
    UInt32 channelNum;
    UInt32 pitch[TRLX_MAX_PLANES];
    UInt32 dataFormat;
    UInt16 vChannelRecv;
    UInt16 vChannelNum;
    JorvHal_VpdmaChannel vChannelId[JORV_CAPT_VPDMA_CH];
    JorvHal_VpdmaChanDT vChannelDataType[JORV_CAPT_VPDMA_CH];
    UInt16 lChannelNum;
    /* Each frame the channel holds is one record of the instance's stream
     * (frames): the frame, its write-back slot and its run-time record as
     * its last arming read them (kept here, never in a host frame's
     * drvData, so the driver follows no address the host wrote). A record
     * is in one place at a time: emptyQue (queued by the host, waiting),
     * tmpFrame (field storage: the frame the descriptors carry since their
     * last re-arm), tmpQue (field storage: taken by the hardware, oldest
     * first), nxtFrame and prevFrame (frame storage: the frame whose fields
     * are programmed, the one whose fields are examined) or its stream's
     * full queue. Drop frames travel as the driver's own records. */
    Jorv_StreamQue emptyQue;
    Jorv_StreamRec emptyQueMem[JORV_CAPT_EMPTY_QUE_DEPTH];
    Jorv_StreamQue tmpQue;
    Jorv_StreamRec tmpQueMem[JORV_CAPT_TAKEN_DEPTH];
    Jorv_StreamRec tmpFrame;
    Jorv_StreamRec prevFrame;
    Jorv_StreamRec nxtFrame;
    /* The plane addresses the descriptors of the current set receive, and
     * the sub-frame record: the checked copy of the frame armed
     * (Jorv_captArmFrame; NULL for a drop frame). */
    Ptr armAddr[TRLX_MAX_FIELDS][JORV_CAPT_VPDMA_CH];
    TRLX_SubFrameInfo *armInfo;
    UInt32 frameSkipMask;
    UInt32 frameCount;
    UInt32 lastFrameWidth;
    UInt32 lastFrameHeight;
    UInt32 lastFrameTimestamp;
    UInt32 lastFrameFid;
    UInt32 memType;
    UInt16 maxOutWidth;
    UInt16 maxOutHeight;
    /* The most bytes one line of a plane may receive: the width code's
     * pixels (JORV_CAPT_LINE_PIXELS_MAX without one) times the bytes of a
     * pixel. */
    UInt32 maxLineBytes;
    UInt32 droppedFrameCount;
    UInt32 captureFrameCount;
    UInt32 fieldCount[2];
    UInt32 maxRecvFrameWidth;
    UInt32 minRecvFrameWidth;
    UInt32 maxRecvFrameHeight;
    UInt32 minRecvFrameHeight;
    UInt8 *writeDescAddr[JORV_CAPT_VPDMA_CH][JORV_CAPT_WB_SLOTS];
    UInt32 writeDescIdx[JORV_CAPT_VPDMA_CH];
    UInt32 frameNotWrittenCount;
    UInt32 secFrameNotWrittenCount;
    UInt32 descNotWrittenCount;
    UInt32 secDescNotWrittenCount;
    TRLX_Frame dropFrame[JORV_CAPT_DROP_FRAMES];
    UInt32 fidRepeatCount;
    UInt8 frameCapture;
    Bool fieldsMerged;
    UInt32 programmedField[2];
    UInt32 expectedDescSet;
    UInt32 evenFieldCaptured;
    UInt32 curFid;
    UInt32 expectedFid;
    UInt32 frameCaptureState;
    UInt32 programmedFid;
    UInt32 isSubFrameEnabled;
    Jorv_CaptSubFrameChObj subFrameObj;
} Jorv_CaptChObj;

/* The optional records of the create arguments, read once from the host. */
typedef struct {
    Jorv_VipConfig vipInst;
    Jorv_VipPortConfig vipPort;
    Jorv_CscConfig csc;
    Jorv_CscCoeff cscCoeff;
    Jorv_ScConfig scConfig;
    Jorv_CaptScCoeffParams scCoeffHost;
    Jorv_ScCoeffParams scCoeff;
    Jorv_ScCoeff userCoeff;
    Bool hasVipInst;
    Bool hasVipPort;
    Bool hasCsc;
    Bool hasScConfig;
    Bool hasScCoeff;
} Jorv_CaptHostCfg;

typedef struct Jorv_CaptObj_t {
    Semaphore_Handle lock;
    UInt16 numCh;
    UInt16 numStream;
    UInt16 instanceId;
    UInt16 vipPortId;
    UInt16 vipInstId;
    UInt16 state;
    /* The host's frames the instance holds, counted by state: queued (in
     * the empty queues), active (the hardware's) and done (in the full
     * queues). */
    Jorv_Stream frames;
    /* Per stream, numCh x 16 records of the instance's storage each. */
    Jorv_StreamQue fullQue[JORV_CAPT_STREAM_MAX];
    Jorv_StreamRec fullQueMem[JORV_CAPT_FULL_QUE_RECS];
    Jorv_StreamQue fullQue1[JORV_CAPT_STREAM_MAX];
    Jorv_StreamRec fullQueMem1[JORV_CAPT_FULL_QUE_RECS];
    Jorv_CaptChObj chObj[JORV_CAPT_STREAM_MAX][JORV_CAPT_CH_PER_PORT_MAX];
    Jorv_CaptCreateParams createArgs;
    TRLX_DrvCbParams cbPrm;
    Semaphore_Handle semStartDone;
    Jcore_VipResObj resObj;
    Jcore_VipResAllocParams resAllocParams;
    Bool resetStatistics;
    UInt8 *listAddr;
    UInt32 listSize;
    volatile UInt32 descMask;
    UInt32 loopCount;
    UInt32 strVChCnt[JORV_CAPT_STREAM_MAX];
    UInt32 allDescMask;
    UInt32 firstDescMissMatch;
    UInt32 secDescMissMatch;
    UInt32 thirdDescMissMatch;
    UInt8 cpuRev;
    UInt8 platform;
    UInt8 frameCapture;
    UInt32 returnErrFrm;
    UInt32 oneCallBackPerFrm;
    /* The create record's optional records, in firmware memory. */
    Jorv_CaptHostCfg hostCfg;
    /* Sub-frame buffers programmed without a queue object (none free). */
    UInt32 subFrameQObjMissCount;
    /* The VIP path is held (create frees it on a later failure). */
    Bool pathAllocated;
    /* The host's queue, dequeue and flush calls inside the instance's
     * queues (they work without the instance lock): delete waits for none
     * of them, it refuses while one is inside. Changed masked. */
    UInt32 queueUsers;
} Jorv_CaptObj;

typedef struct {
    Semaphore_Handle semListUpdate;
    Task_Handle tskListUpdate;
    UInt32 clockTicks;
    TRLX_DrvOps trlvDrvOps;
    Jorv_CaptObj captureObj[JORV_CAPT_INST_MAX];
    UInt8 trlvChannelNum2lChannelNumMap[JORV_CAPT_CHANNEL_NUM_MAX];
    volatile UInt32 exitListTsk;
    UInt32 descParseErrorCount;
    UInt32 resetCount;
    UInt32 descMissFound;
    Ptr dropDataAddr;
} Jorv_CaptCommonObj;

extern Jorv_CaptCommonObj gJorv_captCommonObj;

/* ------------------------------------------------------------ list manager */

#define JORV_CAPT_LM_NUM_VCH (JORVHAL_VPDMA_CHANNEL_NUM_CHANNELS)
#define JORV_CAPT_LM_LOG_SIZE (500U)
#define JORV_CAPT_LM_LOOP_LOG_SIZE (1024U)
#define JORV_CAPT_LM_WAIT_POLLS (3000U)
/* The longest a post waits for its list's completion, ticks (the
 * list-complete interrupt ends the wait at once). */
#define JORV_CAPT_LM_COMPLETE_TICKS (2U)
#define JORV_CAPT_LM_UNMAPPED (0xFFFFU)
/* The VPDMA performance monitors of the lower VIP clients: the list-update
 * task loads each with JORV_CAPT_PERF_MON_INIT when it starts, the
 * statistics print reads them back. */
constexpr JorvHal_VpdmaClient JORV_CAPT_PERF_MON_CLIENTS[] = {
    JORVHAL_VPDMA_CLIENT_VIP0_LO_Y, JORVHAL_VPDMA_CLIENT_VIP0_LO_UV, JORVHAL_VPDMA_CLIENT_VIP1_LO_Y,
    JORVHAL_VPDMA_CLIENT_VIP1_LO_UV};
#define JORV_CAPT_PERF_MON_INIT (0x43050000U)

typedef void (*Jorv_CaptLmCompleteCb)(void);
/* Called with the tick count before a post that never finishes stops the task. */
typedef void (*Jorv_CaptLmStuckCb)(UInt32 curTime);

typedef struct {
    UInt16 vChannel2lChannelMap;
    UInt16 vChannel2vChannelIdxMap;
    UInt32 curDescId;
} Jorv_CaptLmVpdmaChannelInfo;

typedef struct {
    UInt32 vChannel;
    UInt32 width;
    UInt32 height;
    UInt32 addr;
    UInt32 descAddr;
    UInt32 timestamp;
    UInt32 fid;
} Jorv_CaptLmDescInfo;

typedef struct {
    Int32 state;
    UInt8 hwListNum;
    Semaphore_Handle lock;
    /* Posted by the list's completion interrupt; a post waits on it. */
    Semaphore_Handle semListDone;
    Jem_Handle listDoneHandle;
    Jorv_CaptLmVpdmaChannelInfo vChannelInfo[JORV_CAPT_LM_NUM_VCH];
    Jorv_CaptLmCompleteCb completeCb;
    Clock_Handle clockHndl;
    UInt32 maxListPostTime;
    UInt32 minListPostTime;
    UInt32 avgListPostTime;
    UInt32 totalListPostTime;
    UInt32 listPostCount;
    UInt32 listStallCount;
    UInt32 listStallTimestamp[JORV_CAPT_LM_LOG_SIZE];
    Jorv_CaptLmDescInfo errorDescInfo[JORV_CAPT_LM_LOG_SIZE];
    UInt32 errorDescCount;
    UInt32 dropFrameCount;
    UInt32 errorDescWrCount;
    UInt32 intcTimeoutCount;
    UInt32 intcTimeoutCount2;
    UInt32 pidSpecialConditionCount;
    UInt32 zeroPidCnt;
    UInt32 loopCntLog[JORV_CAPT_LM_LOOP_LOG_SIZE];
    UInt32 minLoopCnt;
    UInt32 loopNum;
    UInt32 loop2CntLog[JORV_CAPT_LM_LOOP_LOG_SIZE];
    UInt32 minLoop2Cnt;
    UInt32 loop2Num;
} Jorv_CaptLmObj;

extern Jorv_CaptLmObj gJorv_captLmObj;

typedef struct {
    JorvHal_VpdmaChanDT dataType;
    UInt8 priority;
    UInt8 memType;
    UInt8 lineSkip;
    UInt16 lineStride;
    Ptr addr;
    UInt16 maxOutWidth;
    UInt16 maxOutHeight;
    JorvHal_VpdmaChannel vChannel;
    UInt8 *descAddr;
    UInt32 enableDescSkip;
} Jorv_CaptLmDataDescAddInfo;

typedef struct {
    UInt8 *descAddr;
    Ptr bufAddr;
    UInt32 enableDescWb;
    Ptr descWrAddr;
    UInt32 enableDescSkip;
    UInt16 memType;
    UInt16 maxOutWidth;
    UInt16 maxOutHeight;
    JorvHal_VpdmaChannel vChannel;
} Jorv_CaptLmDataDescUpdateInfo;

typedef struct {
    UInt8 *descAddr;
    UInt16 fid;
    UInt16 frameWidth;
    UInt16 frameHeight;
    JorvHal_VpdmaChannel vChannel;
    UInt16 lChannel;
    UInt16 vChannelIdx;
} Jorv_CaptLmDataDescParseInfo;

Int32 Jorv_captLmInit(Jorv_CaptLmCompleteCb completeCb, Jorv_CaptLmStuckCb stuckCb);
Int32 Jorv_captLmDeInit(void);
UInt32 Jorv_captLmPostDescList(UInt8 *listAddr, UInt16 listSize);
UInt32 Jorv_captLmPostList(UInt8 *listAddr, UInt16 listSize);
/* An instance's list longer than one post, in pieces of at most 8
 * descriptors: piece p gives bits 8p to 8p + 7 of the consumption mask. */
UInt32 Jorv_captLmPostDescListAll(UInt8 *listAddr, UInt32 listSize);
Int32 Jorv_captLmAddDataDesc(const Jorv_CaptLmDataDescAddInfo *info);
Int32 Jorv_captLmUpdateDataDesc(const Jorv_CaptLmDataDescUpdateInfo *info);
Int32 Jorv_captLmAddDummyDisSyncDesc(UInt8 *memPtr, JorvHal_VpdmaChannel vChannel);
Int32 Jorv_captLmParseDataDesc(Jorv_CaptLmDataDescParseInfo *info);
Int32 Jorv_captLmParseDescWrInfo(UInt8 *pDescPtr, Ptr pDataAddr, UInt32 channelNum, UInt32 *fid, UInt32 *frameWidth,
                                 UInt32 *frameHeight);
Int32 Jorv_captLmMapChannel(JorvHal_VpdmaChannel vChannel, UInt16 lChannel, UInt16 vChannelIdx);
void Jorv_captLmCompleteIsr(UArg arg);
Int32 Jorv_captLmLock(void);
void Jorv_captLmUnlock(void);

/* ------------------------------------------------------------ driver */

Int32 Jorv_captLockCreate(Jorv_CaptObj *pObj);
Int32 Jorv_captLock(Jorv_CaptObj *pObj);
Tdrv_Handle Jorv_captCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                            const TRLX_DrvCbParams *cbPrm);
Int32 Jorv_captDelete(Tdrv_Handle handle, Ptr deleteArgs);
Int32 Jorv_captControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);
Int32 Jorv_captCreateChObj(Jorv_CaptObj *pObj);
Int32 Jorv_captAllocPath(Jorv_CaptObj *pObj);
Int32 Jorv_captCreateQueues(Jorv_CaptObj *pObj);
Int32 Jorv_captSubFrameInitArgs(Jorv_CaptObj *pObj);
/* The lines of a maximum-height code (0: unlimited or no known code). */
UInt32 Jorv_captMaxOutHeightLines(UInt32 code);
/* The pixels of a maximum-width code (0: unlimited or no known code). */
UInt32 Jorv_captMaxOutWidthPixels(UInt32 code);

/* ------------------------------------------------------------ sub-frames */

extern Jorv_CaptSubFrameQObj gJorv_captSubFrameQObj[JORV_CAPT_INST_MAX][JORV_CAPT_STREAM_MAX][JORV_CAPT_SUBFRAME_QOBJS];
extern UInt32 gJorv_captSubFrameQIndex;
extern Jorv_CaptSubFrameDebug gCaptSubFrameDebug;

/* Ties the frame just armed, with the records its armed copy named, to the
 * next field; NULL when the stream's objects are all taken or the
 * channel's queue is full. */
Jorv_CaptSubFrameQObj *Jorv_captVipSubFrameAddQObj(Jorv_CaptChObj *pChObj, TRLX_Frame *pFrame, Ptr rt,
                                                   TRLX_SubFrameInfo *info);
void Jorv_captVipSubFrameFreeQObj(Jorv_CaptSubFrameQObj *qObj);
void Jorv_captVipSubFrameXlinePIsr(const UInt32 *event, UInt32 numEvents, Ptr arg);
void Jorv_captVipSubFrameEOFIsr(const UInt32 *event, UInt32 numEvents, Ptr arg);
/* The VPDMA client whose interrupt counts a sub-frame channel's lines. */
UInt32 Jorv_captSubFrameClientOf(JorvHal_VpdmaChannel vChannel);
/* Start's sub-frame step: the interrupt-change descriptors, the debug
 * counters and the event registrations; TRLX_EFAIL (nothing held from this
 * start) when a registration fails. Called with the list-manager lock. */
Int32 Jorv_captSubFrameStart(Jorv_CaptObj *pObj);
/* Delete's sub-frame step: unregisters what exists. */
void Jorv_captSubFrameDelete(Jorv_CaptObj *pObj);
/* True when a stream of the create record asks for sub-frames. */
bool Jorv_captHasSubFrames(const Jorv_CaptObj *pObj);
/* The created instance a driver handle names, or NULL (global handle,
 * unknown address, free instance). */
Jorv_CaptObj *Jorv_captInstance(Tdrv_Handle handle);

/* ------------------------------------------------------------ list building */

Int32 Jorv_captAddToList(Jorv_CaptObj *pObj, Jorv_CaptChObj *pChObj);
/* descWrAddOffset: the channel's first write-back slot in bank 0. */
Int32 Jorv_captAddFrmToList(Jorv_CaptObj *pObj, Jorv_CaptChObj *pChObj, UInt8 *descWrAddOffset);
void Jorv_captProgInitialFrms(Jorv_CaptObj *pObj, Jorv_CaptChObj *pChObj, const Jorv_CaptLmDataDescParseInfo *parse);
/* Re-arms the parsed descriptor with a buffer and its write-back entry. */
void Jorv_captArmDesc(const Jorv_CaptChObj *ch, const Jorv_CaptLmDataDescParseInfo *p, Ptr buf, UInt8 *wb);
/* The stream and channel of a descriptor's logical channel; false (and the
 * report, naming fn) when the instance has no such stream or channel. */
bool Jorv_captDescChannel(const Jorv_CaptObj *pObj, UInt16 lChannel, UInt32 *stream, UInt32 *channel, const Char *fn);
Int32 Jorv_captTskSubmitFrameList(void);
Int32 Jorv_captTskSubmitFieldList(void);
/* Clears the channel's statistics (and the instance's mismatch counts)
 * while the instance's resetStatistics is set. */
void Jorv_captResetStatitics(Jorv_CaptObj *pObj, Jorv_CaptChObj *pChObj);

/* ------------------------------------------------------------ VIP */

Int32 Jorv_captCreateVip(Jorv_CaptObj *pObj);
Int32 Jorv_captVipScConfigSetup(Jorv_CaptObj *pObj, JorvHal_ScConfig *scCfg, Jorv_ScCoeffParams *coeffPrms);
Int32 Jorv_captVipSetScParams(Jorv_CaptObj *pObj, const Jorv_CaptScParams *scParams);
Int32 Jorv_captVipInstReset(UInt32 vipInst);
void Jorv_captVipWaitForComplete(Jorv_CaptObj *pObj);
Int32 Jorv_captStopVip(Jorv_CaptObj *pObj);
/* The port configuration create programs (defaults, then the host's overrides). */
void Jorv_captVipPortDefaults(const Jorv_CaptObj *pObj, JorvHal_VipConfig *instCfg, JorvHal_VipPortConfig *portCfg);

/* ------------------------------------------------------------ lists */

extern UInt8 gJorv_captListMem[JORV_CAPT_LIST_MEM_SIZE];
extern UInt8 gJorv_captScCoeffMem[JORV_CAPT_SC_COEFF_MEM_SIZE];
extern UInt8 gJorv_captVipConfigMem[JORV_CAPT_VIP_CONFIG_MEM_SIZE];
extern UInt8 gJorv_captAbortDescMem[JORV_CAPT_ABORT_MEM_SIZE];
extern UInt8 gJorv_captChangeClientInt[JORV_CAPT_CHANGE_INT_SIZE];
/* Declares the memories above as the driver's DMA memory. */
void Jorv_captDeclareDmaMemory(void);

Int32 Jorv_captInitList(Task_FuncPtr listTask);
void Jorv_captDeInitList(void);
void Jorv_captIsrListComplete(void);
Int32 Jorv_captPostAbortList(Jorv_CaptObj *pObj);
Int32 Jorv_captDoDisSyncStartSequence(Jorv_CaptObj *pObj);
UInt8 *Jorv_captGetScCoeffMem(UInt32 vipInstId);
void Jorv_captPrintAdvancedStatistics(UInt32 curTime);
void Jorv_captTskListUpdate(UArg arg0, UArg arg1);
Int32 Jorv_captInitializeList(Jorv_CaptObj *pObj);

/* ------------------------------------------------------------ host records */

/* True for one of the driver's own drop frames (recognised by where the
 * record lies, never by a field a host frame could carry). */
bool Jorv_captIsDropFrame(const TRLX_Frame *f);
/* The lines one descriptor of the channel's plane may write (its height
 * code's, the most a field has without one; half for 4:2:0 chroma), the
 * line skip it writes them with (2 for merged fields of frame storage) and
 * the bytes of its widest line (maxLineBytes). */
void Jorv_captPlaneShape(const Jorv_CaptChObj *ch, UInt32 plane, UInt32 *lines, UInt32 *lineSkip,
                         UInt32 *lineBytes);
/* The planes of one field, addr[0 .. vChannelNum), hold what the channel's
 * descriptors write into them, whole in host memory. */
bool Jorv_captFieldFits(const Jorv_CaptChObj *ch, const Ptr *addr);
/* A copy of a host frame fits the channel: every field its storage uses,
 * and its optional run-time and sub-frame records are host memory. */
bool Jorv_captFrameFits(const Jorv_CaptChObj *ch, const TRLX_Frame *copy);
/* At the first descriptor of a set: the frame of *rec whose field `field`
 * the set programs. A host frame is read once more and checked; the
 * checked copy's addresses go to armAddr, its run-time record into *rec,
 * and the frame is the hardware's. A refused frame goes back to the host
 * (below) and drop frame idx takes its place in *rec (with its slot). */
void Jorv_captArmFrame(Jorv_CaptObj *pObj, Jorv_CaptChObj *ch, Jorv_StreamRec *rec, UInt32 field, UInt32 idx);
/* A host frame refused after queue: through its stream's full queue as not
 * captured (time stamp 0), or back to the empty queue when that is full;
 * *rec is left empty. */
void Jorv_captGiveBack(Jorv_CaptObj *pObj, Jorv_CaptChObj *ch, Jorv_StreamRec *rec);
/* Answers written into a host frame (nothing for a drop frame) and into
 * the run-time and sub-frame records its armed copy named (NULL: none). */
void Jorv_captAnswerStamp(TRLX_Frame *f, UInt32 timeStamp);
void Jorv_captAnswerFid(TRLX_Frame *f, UInt32 fid);
void Jorv_captAnswerRt(Ptr rt, UInt32 width, UInt32 height);
/* false when the record is not in host memory. */
bool Jorv_captAnswerSubFrame(TRLX_SubFrameInfo *info, UInt32 subFrameNum, UInt32 numOutLines);
/* Control and create records arrive as the proxy's copies in firmware
 * memory; a record still in host memory (a caller that hands the host's
 * own record on) is read and written through the host-memory door. */
Int32 Jorv_captRecRead(void *dst, const void *rec, UInt32 size);
Int32 Jorv_captRecWrite(void *rec, const void *src, UInt32 size);
/* The record may be written whole (a host record: whole in host memory). */
bool Jorv_captRecWritable(const void *rec, UInt32 size);
/* The answer of a dequeue or flush, built in firmware memory, into the
 * caller's list: frames[0 .. numFrames), numFrames, and perListCfg,
 * drvData and reserved cleared (appData is the opener's). */
Int32 Jorv_captWriteFrameList(TRLX_FrameList *list, const TRLX_FrameList *answer);

/* ------------------------------------------------------------ streaming */

Int32 Jorv_captTskUpdateList(void);
/* Stop's hand-back: every frame the hardware held goes back to its
 * channel's empty queue (the driver's own are left behind); none is the
 * hardware's after it. */
Int32 Jorv_captTskMvDescTempToEmpty(Jorv_CaptObj *pObj);
Int32 Jorv_captQueue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId);
Int32 Jorv_captDequeue(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId, UInt32 timeout);
Int32 Jorv_captFlush(Tdrv_Handle handle, TRLX_FrameList *frameList);
/* A queue, dequeue or flush call enters an instance's queues only while it
 * is created (false: it is free or being deleted) and leaves them when done. */
bool Jorv_captEnterQueues(Jorv_CaptObj *pObj);
void Jorv_captLeaveQueues(Jorv_CaptObj *pObj);
/* Gives a queue's frames back to the host at the end of an answer in
 * firmware memory (the driver's own records are left out). */
Int32 Jorv_captDequeueFromQueToFrameList(Jorv_StreamQue *queHandle, TRLX_FrameList *frameList);
Int32 Jorv_captStart(Tdrv_Handle handle);
Int32 Jorv_captStop(Tdrv_Handle handle);
Int32 Jorv_captStopList(Jorv_CaptObj *pObj);

/* ------------------------------------------------------------ controls */

Int32 Jorv_captSetStorageFmt(Jorv_CaptObj *pObj, const Jorv_CaptStorageParams *prm);
Int32 Jorv_captSetVipCropCfg(Jorv_CaptObj *pObj, const Jorv_CaptVipCropParams *prm);
Int32 Jorv_captGetVipCropCfg(Jorv_CaptObj *pObj, Jorv_CaptVipCropParams *prm);
Int32 Jorv_captCheckOverflow(Jorv_CaptOverFlowStatus *overFlowStatus);
Int32 Jorv_captResetAndRestart(Jorv_CaptOverFlowStatus *overFlowStatus);

#endif
