/*
 * Memory-to-memory scaler driver (driver id 0x201, JORV_DRVID_M2M_SC):
 * create and status records, per-channel parameters and run-time records.
 *
 * Five instances, each a fixed input path (bypass or secondary path) and
 * output path (the scaler write-back path or a video input port's scaler):
 *   0: secondary path 0 -> SC5 write-back    3: secondary path 0 -> VIP0 scaler
 *   1: bypass 0         -> SC5 write-back    4: secondary path 1 -> VIP1 scaler
 *   2: bypass 1         -> SC5 write-back
 * Instances 0 to 2 share the write-back path and instances 0 and 3 the
 * secondary path 0: at most one of each group is open at a time. A handle
 * carries 1 to 64 channels; at most 4 handles are open on one instance.
 */
#ifndef JORV_M2MSC_H
#define JORV_M2MSC_H

#include <stddef.h>

#include "jorv_params.h"
#include "tarnos/tarnos_std.h"
#include "trlx.h"

#define JORV_M2M_SC_INST_MAX (5U)
#define JORV_M2M_SC_MAX_HANDLES (4U)          /* per instance */
#define JORV_M2M_SC_MAX_CH_PER_HANDLE (64U)
#define JORV_M2M_SC_MAX_SAME_CH_PER_REQ (64U)
#define JORV_M2M_SC_MAX_REQ_IN_QUEUE (64U)

/* mode of a handle. */
#define JORV_M2M_SC_MODE_PER_HANDLE (0U)      /* channel 0's parameters serve every channel */
#define JORV_M2M_SC_MODE_PER_CHANNEL (1U)

/* Slices (sub-frames) of a channel: Jorv_SubFrameParams of jorv_params.h;
 * numLinesPerSubFrame must divide the input height. */

/* One channel's parameters; the three pointers may be NULL (no scaler
 * settings: all zero; no crop: the whole input; no slices). */
typedef struct {
    TRLX_Format inFmt;
    TRLX_Format outFmt;
    Jorv_ScConfig *scCfg;
    Jorv_CropConfig *srcCropCfg;
    UInt32 inMemType;             /* Jorv_VpdmaMemoryType */
    UInt32 outMemType;
    Jorv_SubFrameParams *subFrameParams;
} Jorv_M2mScChParams;

/* The create record: numChannels records in per-channel mode, one in
 * per-handle mode. */
typedef struct {
    UInt32 mode;                  /* JORV_M2M_SC_MODE_* */
    UInt32 numChannels;           /* 1 to 64 */
    Jorv_M2mScChParams *chParams;
} Jorv_M2mScCreateParams;

typedef struct {
    Int32 retVal;
    UInt32 maxHandles;
    UInt32 maxChannelsPerHandle;
    UInt32 maxSameChPerRequest;
    UInt32 maxReqInQueue;
} Jorv_M2mScCreateStatus;

/* Run-time changes of a request (perListCfg in per-handle mode, a frame's
 * perFrameCfg in per-channel mode); NULL members: unchanged. */
typedef struct {
    Jorv_FrameParams *inFrmPrms;
    Jorv_FrameParams *outFrmPrms;
    Jorv_CropConfig *srcCropCfg;
    Jorv_ScRtConfig *scCfg;
} Jorv_M2mScRtParams;

/* Control commands. */
#define JORV_CMD_SET_SC_COEFF (JORV_COMMON_CMD_BASE + 0x0000U)        /* Jorv_ScCoeffParams */
#define JORV_CMD_SET_SC_LAZY_LOADING (JORV_COMMON_CMD_BASE + 0x000BU) /* Jorv_ScLazyLoadingParams */
#define JORV_M2M_CMD_READ_SC_ADV_CFG (JORV_M2M_CMD_BASE + 0x0000U)    /* Jorv_ScRdWrAdvCfg */
#define JORV_M2M_CMD_WRITE_SC_ADV_CFG (JORV_M2M_CMD_BASE + 0x0001U)   /* Jorv_ScRdWrAdvCfg */
static_assert(JORV_CMD_SET_SC_LAZY_LOADING == 0x1000000BU, "scaler command codes");
static_assert(JORV_M2M_CMD_WRITE_SC_ADV_CFG == 0x10070001U, "scaler command codes");

/* JORV_CMD_SET_SC_COEFF: scalarId (not used), hScalingSet, vScalingSet, and
 * a pointer to the host's coefficients (NULL: the built-in sets). */
#define JORV_SC_COEFF_PARAMS_SIZE (16U)
#define JORV_SC_COEFF_SIZE (2432U)   /* the host's coefficient block */

typedef struct {
    UInt32 scalarId;             /* not used */
    UInt32 enableLazyLoading;    /* 0 or 1 */
    UInt32 enableFilterSelect;   /* must be 1 with enableLazyLoading 1 */
} Jorv_ScLazyLoadingParams;

typedef struct {
    UInt32 chNum;
    UInt32 scalarId;             /* not used */
    Jorv_ScAdvConfig scAdvCfg;   /* read or written in place */
} Jorv_ScRdWrAdvCfg;

static_assert(sizeof(Jorv_ScLazyLoadingParams) == 12, "Jorv_ScLazyLoadingParams layout");
static_assert(offsetof(Jorv_ScRdWrAdvCfg, scAdvCfg) == 8, "Jorv_ScRdWrAdvCfg layout");

static_assert(sizeof(Jorv_SubFrameParams) == 8, "Jorv_SubFrameParams layout");
static_assert(sizeof(Jorv_M2mScChParams) == 124, "Jorv_M2mScChParams layout");
static_assert(offsetof(Jorv_M2mScChParams, outFmt) == 52, "Jorv_M2mScChParams layout");
static_assert(offsetof(Jorv_M2mScChParams, scCfg) == 104, "Jorv_M2mScChParams layout");
static_assert(offsetof(Jorv_M2mScChParams, srcCropCfg) == 108, "Jorv_M2mScChParams layout");
static_assert(offsetof(Jorv_M2mScChParams, inMemType) == 112, "Jorv_M2mScChParams layout");
static_assert(offsetof(Jorv_M2mScChParams, subFrameParams) == 120, "Jorv_M2mScChParams layout");
static_assert(sizeof(Jorv_M2mScCreateParams) == 12, "Jorv_M2mScCreateParams layout");
static_assert(offsetof(Jorv_M2mScCreateParams, chParams) == 8, "Jorv_M2mScCreateParams layout");
static_assert(sizeof(Jorv_M2mScCreateStatus) == 20, "Jorv_M2mScCreateStatus layout");
static_assert(offsetof(Jorv_M2mScCreateStatus, maxReqInQueue) == 16, "Jorv_M2mScCreateStatus layout");
static_assert(sizeof(Jorv_M2mScRtParams) == 16, "Jorv_M2mScRtParams layout");

/* ------------------------------------------------------------------------ */
/* Host-record sizes (checked whole by the proxy)                            */
/* ------------------------------------------------------------------------ */

inline constexpr TRLX_CreateRecordSizes JORV_M2M_SC_CREATE_RECORD_SIZES[] = {
    {JORV_DRVID_M2M_SC, sizeof(Jorv_M2mScCreateParams), sizeof(Jorv_M2mScCreateStatus)},
};
/* JORV_M2M_CMD_WRITE_SC_ADV_CFG shares its code with the encoders' set-mode
 * command: the proxy takes a channel's own family's entry first (the
 * deinterlacer, which lists neither, gets the larger record). */
inline constexpr TRLX_CmdRecordSizes JORV_M2M_SC_CMD_RECORD_SIZES[] = {
    {JORV_CMD_SET_SC_COEFF, JORV_SC_COEFF_PARAMS_SIZE, 0U},
    {JORV_CMD_SET_SC_LAZY_LOADING, sizeof(Jorv_ScLazyLoadingParams), 0U},
    {JORV_M2M_CMD_READ_SC_ADV_CFG, sizeof(Jorv_ScRdWrAdvCfg), 0U},
    {JORV_M2M_CMD_WRITE_SC_ADV_CFG, sizeof(Jorv_ScRdWrAdvCfg), 0U},
};
inline constexpr TRLX_FamilyRecordSizes JORV_M2M_SC_RECORD_SIZES =
    TRLX_familyRecordSizes(JORV_M2M_SC_CMD_RECORD_SIZES, JORV_M2M_SC_CREATE_RECORD_SIZES);

#endif
