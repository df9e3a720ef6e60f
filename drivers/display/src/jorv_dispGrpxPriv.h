/*
 * Graphics display driver: instance objects, the descriptor memory of both
 * sets, the buffer manager and the routines create, control, queue and the
 * per-frame callbacks share.
 */
#ifndef JORV_DISP_GRPX_PRIV_H
#define JORV_DISP_GRPX_PRIV_H

#include "common/src/jorv_utils.h"
#include "core/src/jcore_grpx.h"
#include "drivers/display/src/jorv_dctrlClient.h"
#include "drivers/display/src/jorv_dispGrpx.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"

#define JORVDDRV_GRPX_MAX_QOBJS (JORV_GRPX_MAX_REQ)
#define JORVDDRV_GRPX_NUM_DESC_SET (2U)
/* drvInstId of an instance that is not initialised. */
#define JORVDDRV_GRPX_NO_INST (3U)

#define JORVDDRV_GRPX_MAX_IN_DESC (3U)
#define JORVDDRV_GRPX_MAX_MOSAIC_DESC (22U)
#define JORVDDRV_GRPX_ONE_CONFIG_MEM_SIZE (192U)
#define JORVDDRV_GRPX_MAX_ABORT_DESC (3U)
#define JORVDDRV_GRPX_CONFIG_MEM_SIZE (JORVDDRV_GRPX_NUM_DESC_SET * JORVDDRV_GRPX_ONE_CONFIG_MEM_SIZE)

/* Descriptor blocks of a set handed to the controller. */
#define JORVDDRV_GRPX_BLK_IN (1U)
#define JORVDDRV_GRPX_BLK_ABORT (2U)
#define JORVDDRV_GRPX_BLK_CONFIG (3U)
#define JORVDDRV_GRPX_BLK_REGION (4U)

typedef struct {
    UInt32 isInit;
    UInt32 isFbMode;
    UInt32 isOpened;
    UInt32 isStarted;
    UInt32 isMultiRegion;
    /* A stop timed out: stopped, but the descriptor memory and the lists the
     * sets held stay until the stop has reached the hardware
     * (jorvDdrvGrpxSettleStop). */
    UInt32 isStopPending;
    /* A start is under way: the first list it took is its own until the
     * start has ended (a dequeue meanwhile answers TRLX_EAGAIN). */
    UInt32 isStarting;
} JorvDdrv_GrpxStates;

typedef struct {
    JorvUtils_QElem qElem;
    TRLX_FrameList frameList;
} JorvDdrv_GrpxQueueObj;

typedef struct {
    UInt32 isProgressive;
    UInt32 expectedSet;
    UInt32 fid;
    JorvDdrv_GrpxQueueObj *prgmedBuf[JORVDDRV_GRPX_NUM_DESC_SET];
    JorvDdrv_GrpxQueueObj *sPrgmedBuf;
    UInt32 numPrgmedReg;
    JorvUtils_QHandle inQHandle;
    JorvUtils_QHandle outQHandle;
    JorvDdrv_GrpxQueueObj *fbQObj;
} JorvDdrv_GrpxBufManObj;

typedef struct {
    UInt32 dataDescDirty[JORV_GRPX_MAX_REGIONS];
    UInt32 configDescSet[JORV_GRPX_MAX_REGIONS];
} JorvDdrv_GrpxDescDirty;

typedef struct {
    UInt32 numInDataDesc;
    UInt32 numOutDataDesc;
    UInt32 numMultiDataDesc;
    UInt32 configMemSize;
    JorvHal_VpdmaConfigDest configDest;
    UInt32 confgiMemOffset;
    Ptr configDesc[JORVDDRV_GRPX_NUM_DESC_SET];
    Ptr descMem;
    UInt32 descMemSize;
    Jcore_DescMem coreDescMem[JORVDDRV_GRPX_NUM_DESC_SET];
    Ptr configMem;
    Dc_DescInfo dcDescInfo;
    Ptr abortDesc[JORVDDRV_GRPX_NUM_DESC_SET];
    UInt32 numAbortCh;
    JorvHal_VpdmaChannel abortCh[JCORE_MAX_VPDMA_CH];
} JorvDdrv_GrpxDescParams;

/* The palette the hardware fetches from a CLUT address, in bytes. */
#define JORVDDRV_GRPX_CLUT_BYTES (1024U)

/* The regions the core shows as its parameters stand, and the plane's scan
 * type: what the buffers of a list are checked against. */
typedef struct {
    UInt32 numRegions;
    UInt32 scanFormat;
    UInt32 fieldMerged;
    Jorv_GrpxRtParams regions[JORV_GRPX_MAX_REGIONS];
    Jorv_GrpxScParams sc;
} JorvDdrv_GrpxRegions;

/* A list as it is programmed: its frames and run-time records, one door
 * copy each, and the regions its buffers were checked for. Used by start,
 * by the callbacks and by the frame-buffer queue of a stopped plane, which
 * never run at the same time. */
typedef struct {
    TRLX_FrameList list; /* its frames name frames[] */
    TRLX_Frame frames[JORV_GRPX_MAX_REGIONS];
    /* The list's run-time record (NULL: none); FALSE: not in host memory. */
    Bool rtListOk;
    const Jorv_GrpxRtList *rtList;
    Jorv_GrpxRtList rtListCopy;
    Jorv_GrpxScParams rtListSc;
    /* Each frame's region record likewise. */
    Bool rtOk[JORV_GRPX_MAX_REGIONS];
    const Jorv_GrpxRtParams *rt[JORV_GRPX_MAX_REGIONS];
    Jorv_GrpxRtParams rtCopy[JORV_GRPX_MAX_REGIONS];
    Jorv_GrpxScParams rtSc[JORV_GRPX_MAX_REGIONS];
    JorvDdrv_GrpxRegions regions;
} JorvDdrv_GrpxProgCopy;

typedef struct {
    UInt32 drvInstId;
    Jrm_Resource resourceId;
    Dc_NodeNum dcNodeNum;
    UInt32 coreInstId;
    const Jcore_Ops *coreOps;
    TRLX_DrvCbParams tdmCbParams;
    JorvDdrv_GrpxStates state;
    JorvDdrv_GrpxBufManObj bmObj;
    JorvUtils_QHandle freeGrpxQ;
    UInt32 memType;
    Dc_PathInfo dcPathInfo;
    Dc_RtConfig dcRtConfig;
    Dc_ClientInfo dcClientInfo;
    Jcore_Handle coreHandle;
    DcClientHandle dcHandle;
    JorvDdrv_GrpxDescParams descParams;
    UInt32 configSet[JORVDDRV_GRPX_NUM_DESC_SET];
    UInt32 clutSet[JORVDDRV_GRPX_NUM_DESC_SET];
    JorvDdrv_GrpxDescDirty descDirty[JORVDDRV_GRPX_NUM_DESC_SET];
    /* Per set: its region descriptors hold the buffers of the list the set
     * shows, checked for the regions as the descriptors describe them.
     * FALSE from the moment the core rewrites them (they then hold no
     * address) or the set takes another list, until that list's buffers
     * are programmed: a set left so at the end of its callback fetches
     * nothing for its regions (jorvDdrvGrpxDummyUnaddressed). */
    UInt32 regionsAddressed[JORVDDRV_GRPX_NUM_DESC_SET];
    UInt32 numRegions;
    Semaphore_Handle instSem;
    JorvDdrv_GrpxQueueObj qObjPool[JORVDDRV_GRPX_MAX_QOBJS];
    UInt32 displayCount;
    UInt32 periodicCallbackEnable;
    /* Frame-buffer mode: per set, the held list was replaced and the set
     * still shows the one before (programmed by the set's next callback). */
    UInt32 fbPending[JORVDDRV_GRPX_NUM_DESC_SET];
    JorvDdrv_GrpxProgCopy progCopy;
    /* The regions as they stood before the last programmed list's region
     * records were applied: what a failed programming puts back. */
    JorvDdrv_GrpxRegions rtBefore;
} JorvDdrv_GrpxInstObj;

extern JorvDdrv_GrpxInstObj JorvDdrvGrpxInstObjects[JORVDDRV_GRPX_NUM_INST];

Int32 jorvDdrvGrpxPrivInit(void);
Int32 jorvDdrvGrpxPrivDeInit(void);

/* Bits per pixel of the formats a plane shows; 0 for any other. */
UInt32 jorvDdrvGrpxBitsPerPixel(UInt32 dataFormat);
Int32 jorvDdrvGrpxSetCore(JorvDdrv_GrpxInstObj *instObj, const TRLX_Format *fmt);
Int32 jorvDdrvGrpxAllocDescMem(JorvDdrv_GrpxInstObj *instObj, JorvDdrv_GrpxDescParams *descParams);
Int32 jorvDdrvGrpxFreeDescMem(JorvDdrv_GrpxInstObj *instObj, JorvDdrv_GrpxDescParams *descParams);
Int32 jorvDdrvGrpxConfigDctrl(JorvDdrv_GrpxInstObj *instObj);
Int32 jorvDdrvGrpxDeConfigDctrl(JorvDdrv_GrpxInstObj *instObj);
/* TRUE when the list's run-time record (a copy, or NULL) brings scaler
 * parameters whose coefficients the set loads again. */
UInt32 jorvDdrvGrpxCanReCreateConfigDesc(JorvDdrv_GrpxInstObj *instObj, const Jorv_GrpxRtList *rtList);

Int32 jorvDdrvGrpxStartIoctl(JorvDdrv_GrpxInstObj *instObj, Ptr cmdArgs);
Int32 jorvDdrvGrpxStop(JorvDdrv_GrpxInstObj *instObj);
/* After a timed-out stop: once it has reached the hardware (waiting at
 * most ten frame periods with wait), the descriptor memory is freed and the
 * held lists go back to the queue. TRLX_SOK when nothing is pending. */
Int32 jorvDdrvGrpxSettleStop(JorvDdrv_GrpxInstObj *instObj, UInt32 wait);
/* The list's frames and run-time records copied through the door into the
 * instance's programming copy (progCopy); NULL when a frame is not whole in
 * host memory. */
const JorvDdrv_GrpxProgCopy *jorvDdrvGrpxTakeList(JorvDdrv_GrpxInstObj *instObj, const TRLX_FrameList *list);
/* The same into *c (a list being checked at queue): FALSE when a frame is
 * not whole in host memory. Each host record is read once: a run-time,
 * region or scaler record several frames name is copied from its first
 * read; one laid over a frame, over another record or over hostList (the
 * host's list record when it was read in this activation; NULL: not) is
 * refused. */
Bool jorvDdrvGrpxTakeListInto(JorvDdrv_GrpxProgCopy *c, const TRLX_FrameList *list,
                              const TRLX_FrameList *hostList = NULL);
/* TRUE when every run-time record of a taken list lies whole in host
 * memory: the list's, its scaler parameters and their coefficients, each
 * frame's region record and its scaler parameters. */
Bool jorvDdrvGrpxRtTaken(const JorvDdrv_GrpxProgCopy *c);
/* The list's run-time records into one set; when the core refuses one,
 * the regions the others changed are put back first. */
Int32 jorvDdrvGrpxUpdateRtParams(JorvDdrv_GrpxInstObj *instObj, const JorvDdrv_GrpxProgCopy *prog, UInt32 descSet);
/* The regions the list's records changed back as they stood before them,
 * in the core and in one set's slots. */
void jorvDdrvGrpxPutBackRegions(JorvDdrv_GrpxInstObj *instObj, const JorvDdrv_GrpxProgCopy *prog, UInt32 descSet);
Int32 JorvDdrvGrpxUpdateDesc(JorvDdrv_GrpxInstObj *instObj, const TRLX_FrameList *frameList);
/* A set whose region descriptors do not hold the buffers of its list
 * (regionsAddressed) gets dummies in every region slot, and each region is
 * rebuilt by the set's next programming. */
void jorvDdrvGrpxDummyUnaddressed(JorvDdrv_GrpxInstObj *instObj, UInt32 set);

/* The host records one take has read (the host's list at queue, its
 * frames, a list's run-time record and its scaler record, its frames'
 * region records, their scaler records): a record named again is copied
 * from the copy of its first read, never read twice, so that every frame
 * that names it sees the same bytes; one laid over another is refused. */
#define JORVDDRV_GRPX_READ_ONCE (3U * JORV_GRPX_MAX_REGIONS + 3U)
typedef struct {
    const void *host[JORVDDRV_GRPX_READ_ONCE];
    UInt32 size[JORVDDRV_GRPX_READ_ONCE];
    const void *copy[JORVDDRV_GRPX_READ_ONCE]; /* the taken copy */
    UInt32 n;
} JorvDdrv_GrpxReadOnce;

/* One copy of an optional host record in *copy, its pointers checked whole
 * in host memory (a region's scaler record copied into *sc); *out is the
 * copy, or NULL for a NULL record. FALSE: a record outside host memory.
 * With ro (NULL: none) a record ro has seen is copied from its first copy,
 * which must stay as it was taken while ro is used. */
Bool jorvDdrvGrpxTakeScParams(const Jorv_GrpxScParams *host, Jorv_GrpxScParams *copy,
                              const Jorv_GrpxScParams **out, JorvDdrv_GrpxReadOnce *ro = NULL);
Bool jorvDdrvGrpxTakeRtParams(const Jorv_GrpxRtParams *host, Jorv_GrpxRtParams *copy, Jorv_GrpxScParams *sc,
                              const Jorv_GrpxRtParams **out, JorvDdrv_GrpxReadOnce *ro = NULL);
Bool jorvDdrvGrpxTakeRtList(const Jorv_GrpxRtList *host, Jorv_GrpxRtList *copy, Jorv_GrpxScParams *sc,
                            const Jorv_GrpxRtList **out, JorvDdrv_GrpxReadOnce *ro = NULL);

/* The core's regions and the plane's scan type into *regs; FALSE when the
 * core has no region parameters yet. */
Bool jorvDdrvGrpxGetRegions(const JorvDdrv_GrpxInstObj *instObj, JorvDdrv_GrpxRegions *regs);
/* A region record of a list applied to *regs as the core stores it (the
 * region its regId names: format, pitch, size, stencil). */
void jorvDdrvGrpxApplyRegion(JorvDdrv_GrpxRegions *regs, const Jorv_GrpxRtParams *rt);
/* TRUE when every buffer the regions scan out of the list lies whole in
 * host memory: frame r's buffer for region r's format, pitch and height
 * (in interlaced mode each field from its own row of addresses: every
 * other line of a merged frame, else a field of the region's height), and
 * a stenciled region's stencil, stencil pitch x height. */
Bool jorvDdrvGrpxScanOutBufsOk(const JorvDdrv_GrpxRegions *regs, const TRLX_FrameList *list);
/* TRUE when the buffers of list (its frames firmware copies) fit the
 * regions the core shows once each frame's region record rt[r] (a copy, or
 * NULL) is applied; regs is the caller's scratch. Without region parameters
 * nothing can be programmed: TRUE, the core refuses the list itself. */
Bool jorvDdrvGrpxListBufsOk(const JorvDdrv_GrpxInstObj *instObj, JorvDdrv_GrpxRegions *regs,
                            const TRLX_FrameList *list, const Jorv_GrpxRtParams *const *rt);
/* The frames of a list (at most JORV_GRPX_MAX_REGIONS) copied through the
 * door into frames, and list's entries pointed at the copies; FALSE when a
 * frame is not whole in host memory. */
Bool jorvDdrvGrpxCopyFrames(TRLX_FrameList *list, TRLX_Frame *frames);
/* NULL, or a palette of JORVDDRV_GRPX_CLUT_BYTES whole in host memory. */
Bool jorvDdrvGrpxClutOk(const void *clut);

Int32 jorvDdrvGrpxUpdateBufIsr(UInt32 curSet, UInt32 timeStamp, Ptr arg);
Int32 jorvDdrvGrpxFbUpdateBufIsr(UInt32 curSet, UInt32 timeStamp, Ptr arg);
Int32 jorvDdrvGrpxStartingCb(Ptr arg, JorvHal_VpdmaFSEvent fsEvent);
Int32 jorvDdrvGrpxStartCb(Ptr arg);
Int32 jorvDdrvGrpxStopCb(Ptr arg);
JorvDdrv_GrpxQueueObj *jorvDdrvGrpxGetNextBufState(JorvDdrv_GrpxBufManObj *bmObj, UInt32 curSet, UInt32 nextSet,
                                                   UInt32 curFid);
JorvDdrv_GrpxQueueObj *jorvDdrvGrpxRemoveBufFromState(JorvDdrv_GrpxBufManObj *bmObj, UInt32 reverseOrder);
UInt32 jorvDdrvGrpxIsDuplicateQ(const JorvDdrv_GrpxInstObj *instObj);

#endif
