/*
 * Bypass core objects: instances, handles, channels, mosaic layouts and the
 * static pools they come from. Private to the core and its tests.
 */
#ifndef JCORE_BP_PRIV_H
#define JCORE_BP_PRIV_H

#include "core/src/jcore_bp.h"
#include "common/src/jorv_utils.h"
#include "tarnos/tarnos.h"

#define JCORE_BP_MAX_LAYOUTS      (16u)   /* per channel: ids 1 to 16 */
/* One supply for both instances: a channel opened on either takes an object that the other can
   then not have. */
#define JCORE_BP_NUM_CH_OBJS      (128u)  /* both instances together */
/* Far fewer than the slots that point at them: each channel has 16 layout slots, so two channels
   with every slot filled (2 x 16) use up all 32 objects. */
#define JCORE_BP_NUM_MOSAIC_OBJS  (32u)
#define JCORE_BP_MAX_FREE_CH      (56u)

/* Defaults of a channel at open. */
#define JCORE_BP_DEFAULT_WIDTH    (720u)
#define JCORE_BP_DEFAULT_HEIGHT   (480u)
/* A line of the default width takes 720 x 2 = 1440 bytes, which is a multiple of 16. */
#define JCORE_BP_BYTES_PER_PIXEL  (2u)

struct Jcore_BpMosaicInfo {
    UInt32 numExtraDesc;
    Jcore_DescInfo descInfo;
    UInt32 numFreeCh;
    Jorv_MultiWinParams appMulWinPrms;
    Jorv_WinFormat appMulWinFmt[JCORE_BP_MAX_MOSAIC_WINDOW];
    JorvHal_VpdmaMosaicSplitWinParam mulWinPrms;
    JorvHal_VpdmaMosaicWinFmt mulWinFmt[JCORE_BP_MAX_MOSAIC_WINDOW];
    UInt32 numAbortDesc;
    /* Sized by the window limit, so a layout can hold at most one entry for each possible window. */
    UInt32 abortFreeChan[JCORE_BP_MAX_MOSAIC_WINDOW];
};

struct Jcore_BpChObj {
    Jcore_States state;
    Jcore_Format coreFmt;
    Jcore_DescInfo descInfo;
    UInt32 numExtraDesc;
    UInt32 isDummyNeeded;
    /* Ids start at 1 but the array at 0, so an id must not be used as the index as it stands: id
       16 would lie one past the end. */
    Jcore_BpMosaicInfo *mInfo[JCORE_BP_MAX_LAYOUTS];
};

/* Declared ahead because the two types refer to each other: a handle points to its instance, and
   the instance holds its handles by value. */
struct Jcore_BpInstObj;

struct Jcore_BpHandleObj {
    UInt32 isUsed;
    Jcore_BpInstObj *instObj;
    UInt32 perChCfg;
    Jcore_BpChObj *chObjs[JCORE_BP_MAX_CHANNELS];
    UInt32 numCh;
};

struct Jcore_BpInstObj {
    UInt32 instId;
    UInt32 numHandle;
    JorvHal_VpdmaChannel vpdmaCh;
    JorvHal_VpdmaPath vpdmaPath;
    UInt32 openCnt;
    Jcore_OpMode curMode;
    UInt32 numVpdmaCh;
    UInt32 numFreeCh;
    /* Room for 56 entries; whoever adds one must keep within that bound. */
    UInt32 freeChList[JCORE_BP_MAX_FREE_CH];
    /* Handles are part of the instance and have no pool of their own; only channel and mosaic
       objects are pooled. */
    Jcore_BpHandleObj hObjs[JCORE_BP_MAX_HANDLES];
};

/* Each object array is paired with a flag array of the same length. Both take their size from one
   macro, so change the macro and not a single array. */
struct Jcore_BpPoolObj {
    Jcore_BpChObj chMemPool[JCORE_BP_NUM_CH_OBJS];
    UInt32 chMemFlag[JCORE_BP_NUM_CH_OBJS];
    JorvUtils_PoolParams chPoolPrm;
    Jcore_BpMosaicInfo mInfoMemPool[JCORE_BP_NUM_MOSAIC_OBJS];
    UInt32 mInfoMemFlag[JCORE_BP_NUM_MOSAIC_OBJS];
    JorvUtils_PoolParams mInfoPoolPrm;
    Semaphore_Handle lockSem;
};

extern Jcore_BpInstObj JcoreBpInstObjs[JCORE_BP_NUM_INST];
extern Jcore_BpPoolObj JcoreBpPoolObjs;
extern Jcore_Property JcoreBpProperty;

Int32 jcoreBpCheckFmt(const Jcore_BpInstObj *instObj, const Jcore_Format *coreFmt);
/* The layout is passed as const, so only the instance's side can be updated through these
   arguments. */
Int32 jcoreBpFreeFreeCh(Jcore_BpInstObj *instObj, const Jcore_BpMosaicInfo *mInfo);
/* Layouts (ids 1 to 16) of a channel; NULL for any other id or a free slot. */
Jcore_BpMosaicInfo *jcoreBpGetLayoutObj(const Jcore_BpChObj *chObj, UInt32 layoutId);
Int32 jcoreBpProgramMosaicDesc(const Jcore_BpInstObj *instObj, const Jcore_BpChObj *chObj, UInt32 layoutId,
                               const Jcore_DescMem *descMem);
Int32 Jcore_bpCreateLayout(Jcore_Handle handle, UInt32 chNum, const Jorv_MultiWinParams *multiWinPrms,
                           UInt32 *layoutId);
Int32 Jcore_bpDeleteLayout(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId);
Int32 Jcore_bpUpdateMultiDesc(Jcore_Handle handle, UInt32 layoutId, const Jcore_DescMem *descMem,
                              const TRLX_FrameList *frameList, UInt32 fid, UInt32 startIdx, UInt32 *frmConsumed);
Int32 Jcore_bpControl(Jcore_Handle handle, UInt32 cmd, Ptr args);
Int32 jcoreBpProgramDesc(const Jcore_BpInstObj *instObj, const Jcore_BpChObj *chObj, const Jcore_DescMem *descMem);

#endif
