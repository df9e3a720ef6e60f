/*
 * Graphics core objects: instances, handles, channels, the multi-region
 * record, the static pools and the data-format table. Private to the core
 * and its tests.
 */
#ifndef JCORE_GRPX_PRIV_H
#define JCORE_GRPX_PRIV_H

#include "common/src/jorv_utils.h"
#include "core/src/jcore_grpx.h"
#include "tarnos/tarnos.h"

#define JCORE_GRPX_NUM_CH_OBJS     (JCORE_GRPX_NUM_INST * JCORE_GRPX_MAX_CHANNELS)   /* 48 */
#define JCORE_GRPX_NUM_DATA_FORMATS (50u)
#define JCORE_GRPX_DESC_PER_REGION (2u)    /* stencil slot, data slot */
#define JCORE_GRPX_NUM_IN_DESC     (3u)    /* CLUT, region 0's stencil and data */
#define JCORE_GRPX_CLUT_BYTES      (1024u)
#define JCORE_GRPX_NO_CHANNEL      (0xFFFFu)
#define JCORE_GRPX_DEFAULT_WIDTH   (720u)
#define JCORE_GRPX_DEFAULT_HEIGHT  (480u)
/* Slots of a descriptor set: the CLUT, region 0, then regions 1.. in the
 * further slots, each region's stencil slot before its data slot. */
#define JCORE_GRPX_CLUT_SLOT       (0u)
#define JCORE_GRPX_REG0_STEN_SLOT  (1u)
#define JCORE_GRPX_REG0_DATA_SLOT  (2u)

/* Where a buffer address must lie for the VPDMA. */
#define JCORE_GRPX_ADDR_ALIGN      (JORVHAL_VPDMA_BUF_ADDR_ALIGN)

/* TRUE when a buffer, CLUT or stencil address (NULL too) lies where the
 * VPDMA can fetch from it. */
inline Bool jcoreGrpxIsAligned(const void *addr)
{
    return (0u == (Jorv_ptrToAddr(addr) & (JCORE_GRPX_ADDR_ALIGN - 1u))) ? TRUE : FALSE;
}

struct Jcore_GrpxMulRegionsInfo {
    UInt32 numRegions;                                  /* 0, or 2..12 once a layout was created */
    Jorv_WinFormat regFmt[JCORE_GRPX_MAX_REGIONS];
    Jorv_GrpxScParams scParams[JCORE_GRPX_MAX_REGIONS];  /* cleared with the channel; unused */
    Jorv_GrpxRegionParams regParam[JCORE_GRPX_MAX_REGIONS];
    Ptr stenData[JCORE_GRPX_MAX_REGIONS];
};

struct Jcore_GrpxChObj {
    Jcore_States state;
    Jcore_Format coreFmt;
    Jcore_DescInfo descInfo;
    Jorv_GrpxScParams scParams;
    Jorv_GrpxRegionParams regParam;
    Ptr clutData;
    Ptr stenData;
    Jcore_GrpxMulRegionsInfo mInfo;
    /* The layout's region count as createLayout recorded it (0: none);
     * mInfo.numRegions follows the accepted setParams. */
    UInt32 layoutRegions;
};

struct Jcore_GrpxInstObj;

struct Jcore_GrpxHandleObj {
    Jcore_GrpxInstObj *instObj;
    UInt32 perChCfg;
    Jcore_GrpxChObj handleContext;
    Jcore_GrpxChObj *chObjs[JCORE_GRPX_MAX_CHANNELS];
    UInt32 numCh;
};

struct Jcore_GrpxInstObj {
    UInt32 instId;
    UInt32 openCnt;
    UInt16 chGrpx;
    UInt16 chSten;
    UInt16 chClut;
    UInt8 configDest;         /* JorvHal_VpdmaConfigDest */
    UInt8 curMode;            /* Jcore_OpMode */
    Jcore_GrpxHandleObj hObjs[JCORE_GRPX_MAX_HANDLES];
    UInt32 hObjsFlag[JCORE_GRPX_MAX_HANDLES];
    JorvUtils_PoolParams hObjsPoolParams;
    UInt32 numHandle;
    UInt32 numDescPerReg;
    JorvHal_GrpxHandle grpxHandle;
    Jem_Handle demHandle;
    UInt32 grpxReset;
    /* Pipeline errors since the last one printed, and the tick of that
     * print: a handler prints at most one error a second. */
    UInt32 errUntold;
    UInt32 errPrintTick;
    UInt32 errPrinted;
    UInt8 ptGrpx;
    UInt8 ptSten;
};

struct jorvDdrvDataFormatTable {
    UInt32 dataFormat;        /* TRLX_DataFormat */
    UInt32 trlx_bpp;          /* TRLX_BitsPerPixel */
    UInt32 vpmdaChanType;     /* JorvHal_VpdmaChanDT */
    Int32 bitsPerPixel;
};

extern Semaphore_Handle GrpxPoolSem;
extern JorvUtils_PoolParams GrpxChanPoolParams;
extern Jcore_GrpxChObj GrpxChannelMemPool[JCORE_GRPX_NUM_CH_OBJS];
extern UInt32 GrpxChannelMemFlag[JCORE_GRPX_NUM_CH_OBJS];
extern Jcore_GrpxInstObj GrpxInstObjects[JCORE_GRPX_NUM_INST];
extern Jcore_Property GrpxProperty;
extern const jorvDdrvDataFormatTable JorvDdrDataTable[JCORE_GRPX_NUM_DATA_FORMATS];

/* The table entry of a format, or NULL. */
const jorvDdrvDataFormatTable *jcoreGrpxFindFormat(UInt32 dataFormat);
/* TRUE when the SoC shows the format (the revision rule, then the table). */
Bool jcoreGrpxIsFormatSupported(UInt32 dataFormat);

Int32 jcoreGrpxPrivInit(UInt32 numInst, const Jcore_GrpxInitParams *initParams);
Int32 jcoreGrpxPrivDeinit(void);
void jcoreGrpxSetDefaultCh(Jcore_GrpxChObj *chObj, UInt32 chNum);
Jcore_GrpxChObj *jcoreGrpxGetChannelObj(Jcore_GrpxHandleObj *hObj, UInt32 chNum);
Int32 jcoreGrpxFreeHandleObj(Jcore_GrpxHandleObj *hObj);
/* TRLX_SOK, or TRLX_EFAIL when an object was not one of the pool's (the
 * others still go back). */
Int32 jcoreGrpxFreeChObj(Jcore_GrpxChObj **chObjs, UInt32 numCh);

/* The regions a channel shows now: the multi-region count or 1. */
UInt32 jcoreGrpxNumRegions(const Jcore_GrpxChObj *chObj);
/* One region's size, format and pitches against the channel. */
Int32 jcoreGrpxCheckPitchDataFormat(const Jcore_GrpxHandleObj *hObj, const Jcore_GrpxChObj *chObj,
                                    const Jorv_GrpxRtParams *gParams);
/* The host values of one region that would index or divide: its regId
 * against numRegions, its first/last flags, a stencil buffer's alignment.
 * TRLX_SOK or the refusal's status (printed). */
Int32 jcoreGrpxCheckRegionIndex(const Jorv_GrpxRtParams *gParams, UInt32 numRegions);
/* Region r with attributes rp against the frame and the region above it
 * (above: NULL for the top region), scaled with sc. TRLX_SOK or the
 * refusal's status (printed). */
Int32 jcoreGrpxTestRegion(const Jcore_GrpxHandleObj *hObj, const Jcore_GrpxChObj *chObj, UInt32 r,
                          const Jorv_GrpxRegionParams *rp, const Jorv_GrpxRegionParams *above,
                          const Jorv_GrpxScParams *sc);
/* Before a run-time change of one region (gParams, NULL for none) and of
 * the channel's scaling (sc, changed when scChanged): the stored regions
 * whose test reads what changes, with the new values. Nothing is stored. */
Int32 jcoreGrpxTestOtherRegions(const Jcore_GrpxHandleObj *hObj, const Jcore_GrpxChObj *chObj,
                                const Jorv_GrpxRtParams *gParams, const Jorv_GrpxScParams *sc, Bool scChanged);
/* One region against the frame and the region above it, stored in the
 * channel's region store for numRegions regions (multi: numRegions > 1).
 * The test is skipped for attributes equal to the stored ones unless
 * retest (the region above or the scaling changed); changed tells whether
 * the attributes differed, so that the region below is tested too. */
Int32 jcoreGrpxSetParams(const Jcore_GrpxHandleObj *hObj, Jcore_GrpxChObj *chObj, const Jorv_GrpxRtParams *gParams,
                         UInt32 numRegions, Bool retest, Bool *changed);

/* The error callback of an instance (arg: the instance object). */
void jcoreGrpxErrCallback(const UInt32 *event, UInt32 numEvents, Ptr arg);

#endif
