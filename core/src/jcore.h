/*
 * Path-core interface: the operations record every path core exports and
 * the records that cross it.
 *
 * A driver reaches a core only through its constant Jcore_Ops record. Every
 * operation but open returns JORV_SOK or a negative TRLX_ status; open
 * returns NULL when it is refused. Where a core combines several failures it
 * returns the first one's status, never a combination of codes.
 */
#ifndef JCORE_H
#define JCORE_H

#include <stddef.h>

#include "tarnos/tarnos_std.h"
#include "trlx.h"
#include "jorv_params.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "hal/vpdma/jorvhal_vpdmaMosaic.h"

struct JorvHal_ScFactorConfig;

/* Slots of one descriptor set. */
#define JCORE_MAX_IN_DESC        (25u)
#define JCORE_MAX_OUT_DESC       (6u)
#define JCORE_MAX_MULTI_WIN_DESC (124u)
/* VPDMA channels a channel's descriptors may use (Jcore_DescInfo.socChNum). */
#define JCORE_MAX_VPDMA_CH       (20u)

/* What the video display driver accepts of getDescInfo: counts below the
 * array sizes and at most 17 channels. A core stays within these. */
#define JCORE_DISPLAY_MAX_IN_DESC        (JCORE_MAX_IN_DESC - 1u)
#define JCORE_DISPLAY_MAX_OUT_DESC       (JCORE_MAX_OUT_DESC - 1u)
#define JCORE_DISPLAY_MAX_MULTI_WIN_DESC (JCORE_MAX_MULTI_WIN_DESC - 1u)
#define JCORE_DISPLAY_MAX_VPDMA_CH       (17u)

/* Layout 0 is a channel's plain layout; created layouts start here. */
#define JCORE_START_VALID_LAYOUT_ID (1u)

/* Channels of a display-mode or capture-mode handle. */
#define JCORE_MAX_DISPLAY_CH (1u)
#define JCORE_MAX_CAPTURE_CH (1u)

/* Scaler advanced configuration (control, argument Jcore_ScCfgParams). */
#define JCORE_CMD_GET_SC_ADV_CFG (4u)
#define JCORE_CMD_SET_SC_ADV_CFG (5u)

/* A window of a created layout as the core keeps it (control, argument
 * Jcore_LayoutWin; read only): lets a driver measure the buffers the core
 * will fetch for the window. TRLX_EINVALID_PARAMS for an unknown layout or
 * a window past numWindows. */
#define JCORE_CMD_GET_LAYOUT_WIN (16u)

/* A run of channels repeating another channel of the same per-channel
 * handle (control, argument Jcore_RepeatCh): channels toCh to
 * toCh + numCh - 1 each repeat channel fromCh (outside the run). Without
 * sets (numSets 0): each takes what setFormat and setParams with fromCh's
 * values left in fromCh, but for its format's channelNum, which is its
 * entry of fmtChannelNum (the number its own format carries). With sets,
 * for channels that repeat fromCh so: what programDesc (layout 0) and
 * programReg write into each one's numSets sets (toMem, a pointer a
 * channel), copied from fromCh's sets fromMem, where fromCh's were written.
 * Cheaper than the calls it stands for, and the same in the core and in
 * memory. A core without it, or a run it cannot repeat, answers with an
 * error status; the caller then makes the calls for the run (which write
 * everything a repeat may have written before it stopped). */
#define JCORE_CMD_REPEAT_CH (17u)

/* A run-time change checked as updateRtMem checks it, nothing taken and
 * nothing written (control, argument Jcore_RtCheck): the status
 * updateRtMem would answer for these records on the channel's present
 * configuration. Lets a driver refuse a request of several positions
 * before any core takes a position's parameters. */
#define JCORE_CMD_CHECK_RT (18u)

typedef void *Jcore_Handle;

enum Jcore_OpMode : UInt32 {
    JCORE_OPMODE_DISPLAY = 0,
    JCORE_OPMODE_CAPTURE = 1,
    JCORE_OPMODE_MEMORY = 2,
    JCORE_OPMODE_INVALID = 3
};

enum Jcore_Name : UInt32 {
    JCORE_TYPE_DEI_HQ = 0,
    JCORE_TYPE_DEI = 1,
    JCORE_TYPE_DEI_WB = 2,
    JCORE_TYPE_GRPX = 3,
    JCORE_TYPE_SEC = 4,
    JCORE_TYPE_BP = 5,
    JCORE_TYPE_SC_WB2 = 6,
    JCORE_TYPE_VIP = 7,
    JCORE_TYPE_CSC_CIG = 8
};

enum Jcore_Type : UInt32 {
    JCORE_TYPE_INPUT = 0,
    JCORE_TYPE_OUTPUT = 1,
    JCORE_TYPE_INTERMEDIATE = 2
};

struct Jcore_Property {
    UInt32 numInstance;  /* 0 while the core is not initialised */
    Jcore_Name name;
    Jcore_Type type;
    UInt32 internalContext;
};

/* A channel's format (cores configured by setFormat). */
struct Jcore_Format {
    UInt32 frameWidth;   /* frame the path delivers */
    UInt32 frameHeight;
    UInt32 startX;       /* picture position in that frame */
    UInt32 startY;
    UInt32 secScanFmt;   /* TRLX_ScanFormat the path delivers */
    UInt32 memType;      /* JorvHal_VpdmaMemoryType of the buffer */
    TRLX_Format fmt;     /* the buffer */
};

/* Whether size units from pos lie within extent. No sum is formed: a host
 * position near the top of the 32-bit range must not wrap into the frame. */
static inline Bool Jcore_spanFits(UInt32 pos, UInt32 size, UInt32 extent)
{
    return ((pos <= extent) && (size <= (extent - pos))) ? TRUE : FALSE;
}

/* Whether size units from pos end before extent (a filler completes it). */
static inline Bool Jcore_spanFallsShort(UInt32 pos, UInt32 size, UInt32 extent)
{
    return ((pos < extent) && (size < (extent - pos))) ? TRUE : FALSE;
}

/* pos + size for a message, held at the top where it does not fit. */
static inline UInt32 Jcore_spanEnd(UInt32 pos, UInt32 size)
{
    return (size > (0xFFFFFFFFu - pos)) ? 0xFFFFFFFFu : (pos + size);
}

struct Jcore_LayoutWin {
    UInt32 chNum;          /* in */
    UInt32 layoutId;       /* in */
    UInt32 winIdx;         /* in */
    UInt32 numWindows;     /* out: windows of the layout */
    Jorv_WinFormat winFmt; /* out: the core's copy of the window's record */
};

struct Jcore_States {
    UInt32 isFormatSet;
    UInt32 isParamsSet;
    UInt32 isMultiWinMode;
};

/* Needs of one channel layout per descriptor set. */
struct Jcore_DescInfo {
    UInt32 numInDataDesc;
    UInt32 numOutDataDesc;
    UInt32 numMultiWinDataDesc;
    UInt32 shadowOvlySize;
    UInt32 nonShadowOvlySize;
    UInt32 horzCoeffOvlySize;
    UInt32 vertCoeffOvlySize;
    UInt32 vertBilinearCoeffOvlySize;
    JorvHal_VpdmaConfigDest coeffConfigDest;
    JorvHal_VpdmaChannel socChNum[JCORE_MAX_VPDMA_CH];
    UInt32 numChannels;
};

/* One descriptor set: pointers to 32-byte slots (16-byte aligned) of
 * driver-owned descriptor memory, and the set's overlays. */
struct Jcore_DescMem {
    Ptr inDataDesc[JCORE_MAX_IN_DESC];
    Ptr outDataDesc[JCORE_MAX_OUT_DESC];
    Ptr multiWinDataDesc[JCORE_MAX_MULTI_WIN_DESC];
    Ptr shadowOvlyMem;
    Ptr nonShadowOvlyMem;
    Ptr coeffOvlyMem;
};

struct Jcore_ScCoeffParams {
    UInt32 hScalingSet;            /* in */
    UInt32 vScalingSet;            /* in */
    Ptr horzCoeffMemPtr;           /* out */
    Ptr vertCoeffMemPtr;           /* out */
    Ptr vertBilinearCoeffMemPtr;   /* out */
    Ptr userCoeffPtr;              /* in: host coefficients, NULL for the built-in sets */
};

struct Jcore_ScCfgParams {
    UInt32 chNum;
    Jorv_ScAdvConfig *scAdvCfg;
    Ptr ovlyPtr;                   /* overlay to read or write, NULL for the registers */
    const Jcore_DescMem *descMem;  /* a set of the channel (cores that take the overlay from it) */
};

struct Jcore_RepeatCh {
    UInt32 fromCh;
    UInt32 toCh;                       /* the run's first channel */
    UInt32 numCh;                      /* the run's length */
    const UInt32 *fmtChannelNum;       /* without sets: numCh format channel numbers */
    UInt32 numSets;                    /* 0: the configuration; else the sets' programming */
    const Jcore_DescMem *fromMem;      /* with sets: fromCh's numSets sets */
    const Jcore_DescMem *const *toMem; /* with sets: numCh pointers, numSets sets each */
};

/* JCORE_CMD_CHECK_RT: the channel and the core's run-time record (the
 * kind updateRtMem takes; NULL: no change, always accepted). */
struct Jcore_RtCheck {
    UInt32 chNum;
    const void *rtPrms;
};

/* A repeat with sets gathers the places it writes this many channels at a
 * time (one HAL call a kind of place and set for them all). */
#define JCORE_REPEAT_BATCH (64u)

/* A Jcore_RepeatCh whose run lies within a handle of numCh channels, does
 * not hold fromCh and has what its kind needs. */
static inline Bool Jcore_repeatArgsOk(const Jcore_RepeatCh *r, UInt32 numCh)
{
    if ((NULL == r) || (r->fromCh >= numCh) || (r->toCh >= numCh) || (0u == r->numCh) ||
        (r->numCh > (numCh - r->toCh)) || ((r->fromCh >= r->toCh) && ((r->fromCh - r->toCh) < r->numCh))) {
        return FALSE;
    }
    return (0u == r->numSets) ? ((NULL != r->fmtChannelNum) ? TRUE : FALSE)
                              : (((NULL != r->fromMem) && (NULL != r->toMem)) ? TRUE : FALSE);
}

/* ------------------------------------------------------------- operations */
typedef Int32 (*Jcore_GetProperty)(Jcore_Handle handle, Jcore_Property *property);
typedef Jcore_Handle (*Jcore_Open)(UInt32 instId, Jcore_OpMode mode, UInt32 numCh, UInt32 perChCfg);
typedef Int32 (*Jcore_Close)(Jcore_Handle handle);
typedef Int32 (*Jcore_SetFormat)(Jcore_Handle handle, UInt32 chNum, const Jcore_Format *coreFmt);
typedef Int32 (*Jcore_GetFormat)(Jcore_Handle handle, UInt32 chNum, Jcore_Format *coreFmt);
typedef Int32 (*Jcore_SetMultipleWinCfg)(Jcore_Handle handle, UInt32 chNum, const Jorv_MultiWinParams *multiWinPrms);
typedef Int32 (*Jcore_CreateLayout)(Jcore_Handle handle, UInt32 chNum, const Jorv_MultiWinParams *multiWinPrms,
                                    UInt32 *layoutId);
typedef Int32 (*Jcore_DeleteLayout)(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId);
typedef Int32 (*Jcore_GetDescInfo)(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, Jcore_DescInfo *descInfo);
typedef Int32 (*Jcore_SetFsEvent)(Jcore_Handle handle, UInt32 chNum, JorvHal_VpdmaFSEvent fsEvent,
                                  const Jcore_DescMem *descMem);
typedef Int32 (*Jcore_SetParams)(Jcore_Handle handle, UInt32 chNum, const void *prms);
typedef Int32 (*Jcore_GetParams)(Jcore_Handle handle, UInt32 chNum, void *prms);
typedef Int32 (*Jcore_Control)(Jcore_Handle handle, UInt32 cmd, Ptr args);
typedef Int32 (*Jcore_ProgramDesc)(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, const Jcore_DescMem *descMem);
typedef Int32 (*Jcore_ProgramReg)(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem);
typedef Int32 (*Jcore_UpdateDesc)(Jcore_Handle handle, const Jcore_DescMem *descMem, const TRLX_Frame *frame,
                                  UInt32 fid);
typedef Int32 (*Jcore_UpdateMultiDesc)(Jcore_Handle handle, UInt32 layoutId, const Jcore_DescMem *descMem,
                                       const TRLX_FrameList *frameList, UInt32 fid, UInt32 startIdx,
                                       UInt32 *frmConsumed);
typedef Int32 (*Jcore_GetDeiCtxInfo)(Jcore_Handle handle, UInt32 chNum, void *ctxInfo);
typedef Int32 (*Jcore_UpdateContext)(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem,
                                     const void *ctx);
typedef Int32 (*Jcore_UpdateRtMem)(Jcore_Handle handle, const Jcore_DescMem *descMem, UInt32 chNum,
                                   const void *rtPrms, UInt32 frmIdx);
typedef Int32 (*Jcore_ProgramScCoeff)(Jcore_Handle handle, UInt32 chNum, Jcore_ScCoeffParams *coeffPrms);
typedef Int32 (*Jcore_UpdateMode)(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem,
                                  UInt32 prevFldState);
typedef Int32 (*Jcore_GetScFactorConfig)(Jcore_Handle handle, UInt32 chNum, JorvHal_ScFactorConfig *scFactorConfig,
                                         const Jcore_DescMem *descMem);

/* One entry per operation in this order; NULL: the core does not offer it. */
struct Jcore_Ops {
    Jcore_GetProperty getProperty;
    Jcore_Open open;
    Jcore_Close close;
    Jcore_SetFormat setFormat;
    Jcore_GetFormat getFormat;
    Jcore_SetMultipleWinCfg setMultiWinCfg;
    Jcore_CreateLayout createLayout;
    Jcore_DeleteLayout deleteLayout;
    Jcore_GetDescInfo getDescInfo;
    Jcore_SetFsEvent setFsEvent;
    Jcore_SetParams setParams;
    Jcore_GetParams getParams;
    Jcore_Control control;
    Jcore_ProgramDesc programDesc;
    Jcore_ProgramReg programReg;
    Jcore_UpdateDesc updateDesc;
    Jcore_UpdateMultiDesc updateMultiDesc;
    Jcore_GetDeiCtxInfo getDeiCtxInfo;
    Jcore_UpdateContext updateContext;
    Jcore_UpdateRtMem updateRtMem;
    Jcore_ProgramScCoeff programScCoeff;
    Jcore_UpdateMode updateMode;
    Jcore_GetScFactorConfig getScFactorConfig;
};

#define JCORE_OPS_SLOT(member, slot) \
    static_assert(offsetof(Jcore_Ops, member) == ((slot) - 1u) * sizeof(void (*)()), "Jcore_Ops slot order")
JCORE_OPS_SLOT(getProperty, 1u);
JCORE_OPS_SLOT(open, 2u);
JCORE_OPS_SLOT(close, 3u);
JCORE_OPS_SLOT(setFormat, 4u);
JCORE_OPS_SLOT(getFormat, 5u);
JCORE_OPS_SLOT(setMultiWinCfg, 6u);
JCORE_OPS_SLOT(createLayout, 7u);
JCORE_OPS_SLOT(deleteLayout, 8u);
JCORE_OPS_SLOT(getDescInfo, 9u);
JCORE_OPS_SLOT(setFsEvent, 10u);
JCORE_OPS_SLOT(setParams, 11u);
JCORE_OPS_SLOT(getParams, 12u);
JCORE_OPS_SLOT(control, 13u);
JCORE_OPS_SLOT(programDesc, 14u);
JCORE_OPS_SLOT(programReg, 15u);
JCORE_OPS_SLOT(updateDesc, 16u);
JCORE_OPS_SLOT(updateMultiDesc, 17u);
JCORE_OPS_SLOT(getDeiCtxInfo, 18u);
JCORE_OPS_SLOT(updateContext, 19u);
JCORE_OPS_SLOT(updateRtMem, 20u);
JCORE_OPS_SLOT(programScCoeff, 21u);
JCORE_OPS_SLOT(updateMode, 22u);
JCORE_OPS_SLOT(getScFactorConfig, 23u);
#undef JCORE_OPS_SLOT
static_assert(sizeof(Jcore_Ops) == 23u * sizeof(void (*)()), "Jcore_Ops has 23 slots");

static_assert(sizeof(Jcore_Property) == 16u, "Jcore_Property layout");
static_assert(sizeof(Jcore_States) == 12u, "Jcore_States layout");
static_assert(offsetof(Jcore_Format, fmt) == 24u, "Jcore_Format layout");
static_assert(sizeof(Jcore_Format) == 24u + sizeof(TRLX_Format), "Jcore_Format layout");
static_assert(offsetof(Jcore_DescInfo, coeffConfigDest) == 32u, "Jcore_DescInfo layout");
static_assert(offsetof(Jcore_DescMem, outDataDesc) == JCORE_MAX_IN_DESC * sizeof(Ptr), "Jcore_DescMem layout");
static_assert(offsetof(Jcore_DescMem, multiWinDataDesc) == (JCORE_MAX_IN_DESC + JCORE_MAX_OUT_DESC) * sizeof(Ptr),
              "Jcore_DescMem layout");
static_assert(offsetof(Jcore_DescMem, shadowOvlyMem) ==
                  (JCORE_MAX_IN_DESC + JCORE_MAX_OUT_DESC + JCORE_MAX_MULTI_WIN_DESC) * sizeof(Ptr),
              "Jcore_DescMem layout");
static_assert(sizeof(Jcore_DescMem) ==
                  (JCORE_MAX_IN_DESC + JCORE_MAX_OUT_DESC + JCORE_MAX_MULTI_WIN_DESC + 3u) * sizeof(Ptr),
              "Jcore_DescMem layout");
static_assert(sizeof(Jcore_ScCoeffParams) == 8u + 4u * sizeof(Ptr), "Jcore_ScCoeffParams layout");
static_assert(offsetof(Jcore_ScCfgParams, descMem) == 4u + 2u * sizeof(Ptr), "Jcore_ScCfgParams layout");

#endif
