/*
 * Video display driver: instance objects, descriptor memory of the layouts,
 * the buffer manager and the routines the create, control, queue and
 * per-frame paths share.
 */
#ifndef JORV_DISPLAY_PRIV_H
#define JORV_DISPLAY_PRIV_H

#include "common/src/jorv_utils.h"
#include "drivers/display/src/jorv_dctrlClient.h"
#include "drivers/display/src/jorv_display.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"

#define JORVDDRV_NUM_INST_OBJS (5U)
#define JORVDDRV_MAX_QOBJS (10U)
#define JORVDDRV_NUM_DESC_SET (2U)
#define JORVDDRV_NON_MOSAIC_MEM_IDX (0U)
#define JORVDDRV_NUM_MEM_OBJS (1U + JORV_DISP_MAX_LAYOUTS)
#define JORVDDRV_FREE_LAYOUT_ID (0xFFFFFFFFU)
#define JORVDDRV_MAX_FRAMES (63U)

#define JORVDDRV_MAX_IN_DESC (25U)
#define JORVDDRV_MAX_OUT_DESC (6U)
#define JORVDDRV_MAX_MOSAIC_DESC (124U)
#define JORVDDRV_MAX_ABORT_DESC (17U)

/* Descriptor block indices of a set handed to the controller. */
#define JORVDDRV_BLK_IN (1U)
#define JORVDDRV_BLK_OUT (2U)
#define JORVDDRV_BLK_MOSAIC (4U)

typedef struct {
    UInt32 isInit;
    UInt32 isOpened;
    UInt32 isStarted;
    UInt32 isMultiWinMode;
    /* A stop timed out: stopped, but the descriptor memory and the lists the
     * sets held stay until the stop has reached the hardware
     * (jorvDdrvSettleStop). */
    UInt32 isStopPending;
    /* A start is under way: the first list it took is its own until the
     * start has ended (a dequeue meanwhile answers TRLX_EAGAIN). */
    UInt32 isStarting;
} JorvDdrv_States;

typedef struct {
    JorvUtils_QElem qElem;
    TRLX_FrameList frameList;
} JorvDdrv_QueObj;

typedef struct {
    UInt32 isProgressive;
    UInt32 expectedSet;
    UInt32 fid;
    JorvDdrv_QueObj *semiPrgmedBuf;
    JorvDdrv_QueObj *prgmedBuf[JORVDDRV_NUM_DESC_SET];
    UInt32 numPrgmedFrm;
    JorvUtils_QHandle reqQ;
    JorvUtils_QHandle doneQ;
} JorvDdrv_BufManObj;

typedef struct {
    UInt32 layoutId;
    UInt32 coreLayoutId;
    Ptr descMem;
    UInt32 descMemSize;
    Ptr abortDesc[JORVDDRV_NUM_DESC_SET];
    UInt32 numAbortCh;
    JorvHal_VpdmaChannel abortCh[JCORE_MAX_VPDMA_CH];
    Jcore_DescMem coreDescMem[JORVDDRV_NUM_DESC_SET];
    Dc_DescInfo dcDescInfo;
} JorvDdrv_MemObj;

typedef struct {
    UInt32 drvInstId;
    Jrm_Resource resrcId;
    Dc_NodeNum dcNodeNum;
    UInt32 coreInstId;
    const Jcore_Ops *coreOps;
    TRLX_DrvCbParams tdmCbPrms;
    JorvDdrv_States state;
    JorvUtils_QHandle freeQ;
    JorvDdrv_BufManObj bmObj;
    JorvDdrv_MemObj memObj[JORVDDRV_NUM_MEM_OBJS];
    UInt32 curMemIdx;
    UInt32 isDescDirty[JORVDDRV_NUM_DESC_SET];
    /* The memory object each set was last programmed with: a layout that
     * either set still fetches is not deleted. */
    UInt32 setMemIdx[JORVDDRV_NUM_DESC_SET];
    UInt32 queueCount;
    UInt32 dequeueCount;
    UInt32 displayedFrameCount;
    UInt32 repeatFrameCount;
    UInt32 memType;
    UInt32 periodicCallbackEnable;
    Dc_PathInfo dcPathInfo;
    Dc_RtConfig vcompRtCfg;
    Dc_ClientInfo dcClientInfo;
    Jorv_DeiDispParams deiDispParams;
    /* What the channel scans out: the core's format as last configured, with
     * the run-time frame parameters applied since; the planes its core reads;
     * whether field 1 comes from the second row of a frame's addresses. */
    TRLX_Format scanFmt;
    UInt32 scanPlanes;
    UInt32 field1Row;
    Jcore_Handle coreHandle;
    DcClientHandle dcHandle;
    JorvDdrv_QueObj qObjPool[JORVDDRV_MAX_QOBJS];
    Semaphore_Handle instSem;
    /* The frames of the mosaic list being programmed, copied from the host
     * (3780 bytes): each instance its own, so programming one instance's
     * windows never waits for, nor masks out, another's. */
    TRLX_Frame mosaicFrames[JORVDDRV_MAX_FRAMES];
} JorvDdrv_InstObj;

extern JorvDdrv_InstObj JorvDdrvInstObjects[JORVDDRV_NUM_INST_OBJS];

Int32 jorvDdrvPrivInit(void);
Int32 jorvDdrvPrivDeInit(void);

Int32 jorvDdrvConfigCore(JorvDdrv_InstObj *instObj, const TRLX_Format *fmt);
Int32 jorvDrvAllocSliceCoreMem(JorvDdrv_InstObj *instObj, JorvDdrv_MemObj *memObj);
Int32 jorvDrvFreeCoreMem(JorvDdrv_InstObj *instObj, JorvDdrv_MemObj *memObj);
Int32 jorvDdrvConfigDctrl(JorvDdrv_InstObj *instObj);
Int32 jorvDdrvDeConfigDctrl(JorvDdrv_InstObj *instObj);

/* A list's run-time record and the records it names, one door copy each:
 * rt's pointers name the copies (NULL where the host gave none). */
typedef struct {
    Jorv_DispRtParams rt;
    Jorv_LayoutId layoutId;
    Jorv_CropConfig vcompCrop;
    Jorv_PosConfig vcompPos;
    Jorv_FrameParams inFrm;
    Jorv_PosConfig vpdmaPos;
} JorvDdrv_RtCopy;

/* The run-time record at hostCfg (a list's perListCfg) copied through the
 * door with every record it names; *out is copy->rt, or NULL for a NULL
 * record. TRLX_EBADARGS (printed) when a record is not whole in host
 * memory, or laid over the host's frame list record hostList (NULL: not
 * read in this activation) or over a frame list names (list: a copy whose
 * entries are the host's frames; NULL: none). */
Int32 jorvDdrvReadRtParams(Ptr hostCfg, const TRLX_FrameList *hostList, const TRLX_FrameList *list,
                           JorvDdrv_RtCopy *copy, const Jorv_DispRtParams **out);

/* rtPrms is a firmware copy (jorvDdrvReadRtParams), or NULL. */
Int32 jorvDdrvUpdateRtParams(JorvDdrv_InstObj *instObj, const Jorv_DispRtParams *rtPrms, UInt32 descSet);
Int32 jorvDdrvUpdateCoreRtParams(JorvDdrv_InstObj *instObj, const Jorv_DispRtParams *rtPrms, UInt32 descSet);
Int32 jorvDdrvStartIoctl(JorvDdrv_InstObj *instObj);
Int32 jorvDdrvStopIoctl(JorvDdrv_InstObj *instObj);
/* After a timed-out stop: once it has reached the hardware (waiting at
 * most ten frame periods with wait), the descriptor memory is freed and the
 * held lists go back to the queue. TRLX_SOK when nothing is pending. */
Int32 jorvDdrvSettleStop(JorvDdrv_InstObj *instObj, UInt32 wait);

/* The entry index of a memory object of the instance. */
inline UInt32 jorvDdrvMemIdxOf(const JorvDdrv_InstObj *instObj, const JorvDdrv_MemObj *m)
{
    return static_cast<UInt32>(m - instObj->memObj);
}

Int32 jorvDdrvCreateLayoutIoctl(JorvDdrv_InstObj *instObj, const Jorv_MultiWinParams *prms, Jorv_LayoutId *id);
Int32 jorvDdrvDeleteLayout(JorvDdrv_InstObj *instObj, UInt32 layoutId);
Int32 jorvDdrvDeleteAllLayout(JorvDdrv_InstObj *instObj);
JorvDdrv_MemObj *jorvDdrvGetMemObjForLayoutId(JorvDdrv_InstObj *instObj, UInt32 layoutId);

/* TRUE when every plane the core will scan out of the frame lies whole in
 * host memory for the channel's format (with the list's own frame
 * parameters, when given, in place of the format's size and pitch). */
Bool jorvDdrvScanOutBufsOk(const JorvDdrv_InstObj *instObj, const TRLX_Frame *frame, const Jorv_FrameParams *inFrm);

/* TRUE when every window of the created layout (the core's layout id) that
 * the list has a frame for scans out of buffers lying whole in host memory:
 * the channel's format with the window's size and pitches, the window's
 * frame at the list's index of the window. FALSE for a layout the core does
 * not know. */
Bool jorvDdrvMosaicBufsOk(const JorvDdrv_InstObj *instObj, UInt32 coreLayoutId, const TRLX_FrameList *list);

/* The frames of a list copied through the door into frames (firmware
 * memory), and list's entries pointed at the copies; FALSE when a frame is
 * not whole in host memory any more. */
Bool jorvDdrvCopyFrames(TRLX_FrameList *list, TRLX_Frame *frames, UInt32 maxFrames);

Int32 jorvDdrvUpdateBufIsr(UInt32 curSet, UInt32 timeStamp, Ptr arg);
Int32 jorvDdrvStartingCb(Ptr arg, JorvHal_VpdmaFSEvent fsEvent);
Int32 jorvDdrvStartCb(Ptr arg);
Int32 jorvDdrvStopCb(Ptr arg);
JorvDdrv_QueObj *jorvDrvGetNextBufState(JorvDdrv_InstObj *instObj, UInt32 curSet, UInt32 nextSet, UInt32 curFid);
JorvDdrv_QueObj *jorvDdrvRemoveBufFromState(JorvDdrv_BufManObj *bmObj, UInt32 reverseOrder);
void jorvDdrvRetErrFrameList(JorvDdrv_InstObj *instObj, JorvDdrv_QueObj *qObj);

#endif
