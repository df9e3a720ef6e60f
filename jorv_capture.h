/*
 * Capture driver (driver id 0x100): the host-facing create records and
 * enumerations.
 *
 * Four instances, one per port of the two video input ports: 0 is port A of
 * VIP0, 1 port B of VIP0, 2 port A of VIP1, 3 port B of VIP1. Instance id
 * 0xFF asks for the global handle, which owns no instance.
 *
 * Records are argument blocks of the host command protocol: 32-bit fields,
 * little-endian, in the order given. Pointers are 32-bit host addresses.
 */
#ifndef JORV_CAPTURE_H
#define JORV_CAPTURE_H

#include <stddef.h>

#include "jorv_params.h"
#include "trlx.h"

#define JORV_CAPT_INST_MAX (4U)
#define JORV_CAPT_STREAM_MAX (4U)
#define JORV_CAPT_CH_PER_PORT_MAX (16U)
#define JORV_CAPT_GLOBAL_HANDLE (0xFFU)
/* Application channel numbers lie in 0 to 255. */
#define JORV_CAPT_CHANNEL_NUM_MAX (256U)

typedef enum : UInt32 {
    JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC = 0,
    JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_LINE_MUX_EMBEDDED_SYNC = 1,
    JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC = 2,
    JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VBLK = 3,
    JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VSYNC = 4,
    JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_ACTVID_VBLK = 5,
    JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_ACTVID_VSYNC = 6,
    JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_LINE_MUX_SPLIT_LINE_EMBEDDED_SYNC = 7,
    JORV_CAPT_VIDEO_CAPTURE_MODE_MAX = 8
} Jorv_CaptVideoCaptureMode;

typedef enum : UInt32 {
    JORV_CAPT_VIDEO_IF_MODE_8BIT = 0,
    JORV_CAPT_VIDEO_IF_MODE_16BIT = 1,
    JORV_CAPT_VIDEO_IF_MODE_24BIT = 2,
    JORV_CAPT_VIDEO_IF_MODE_MAX = 3
} Jorv_CaptVideoIfMode;

typedef enum : UInt32 {
    JORV_CAPT_MAX_OUT_HEIGHT_UNLIMITED = 0,
    JORV_CAPT_MAX_OUT_HEIGHT_288_LINES = 4,
    JORV_CAPT_MAX_OUT_HEIGHT_576_LINES = 5,
    JORV_CAPT_MAX_OUT_HEIGHT_720_LINES = 6,
    JORV_CAPT_MAX_OUT_HEIGHT_1080_LINES = 7
} Jorv_CaptMaxOutHeight;

/* Capture commands (TRLX_CMD_START and TRLX_CMD_STOP start and stop an
 * instance). */
#define JORV_CAPT_CMD_SET_SC_PARAMS (JORV_CAPT_CMD_BASE + 0x0000U)
#define JORV_CAPT_CMD_SET_FRAME_SKIP (JORV_CAPT_CMD_BASE + 0x0001U)
#define JORV_CAPT_CMD_GET_CH_STATUS (JORV_CAPT_CMD_BASE + 0x0002U)
#define JORV_CAPT_CMD_RESET_VIP0 (JORV_CAPT_CMD_BASE + 0x0003U)
#define JORV_CAPT_CMD_RESET_VIP1 (JORV_CAPT_CMD_BASE + 0x0004U)
/* cmdArgs carries the time in milliseconds itself, not an address. */
#define JORV_CAPT_CMD_PRINT_ADV_STATISTICS (JORV_CAPT_CMD_BASE + 0x0005U)
#define JORV_CAPT_CMD_CHECK_OVERFLOW (JORV_CAPT_CMD_BASE + 0x0006U)
#define JORV_CAPT_CMD_RESET_AND_RESTART (JORV_CAPT_CMD_BASE + 0x0007U)
#define JORV_CAPT_CMD_FLUSH (JORV_CAPT_CMD_BASE + 0x0008U)
/* Global handle; cmdArgs is the drop buffer's address (0, or 16-byte
 * aligned host memory). */
#define JORV_CAPT_CMD_SET_DROP_DATA_BUF (JORV_CAPT_CMD_BASE + 0x0009U)
#define JORV_CAPT_CMD_RESET_VIP_PORT (JORV_CAPT_CMD_BASE + 0x000AU)
#define JORV_CAPT_CMD_SET_STORAGE_FMT (JORV_CAPT_CMD_BASE + 0x000BU)
#define JORV_CAPT_CMD_RETURN_ERR_FRAMES (JORV_CAPT_CMD_BASE + 0x000DU)
#define JORV_CAPT_CMD_ONE_CB_PER_FRAME (JORV_CAPT_CMD_BASE + 0x000EU)
#define JORV_CAPT_CMD_SET_VIP_CROP_CFG (JORV_CAPT_CMD_BASE + 0x000FU)
#define JORV_CAPT_CMD_GET_VIP_CROP_CFG (JORV_CAPT_CMD_BASE + 0x0010U)
static_assert(JORV_CAPT_CMD_FLUSH == 0x10020008U, "capture command codes");
static_assert(JORV_CAPT_CMD_GET_VIP_CROP_CFG == 0x10020010U, "capture command codes");

/* The frames queue and dequeue take: one stream per call, or 0xFFFF for
 * each frame's own stream (queue). */
#define JORV_CAPT_STREAM_ID_ANY (0xFFFFU)

/* A frame's perFrameCfg (8 bytes): the size the port received. */
typedef struct {
    UInt32 captureOutWidth;
    UInt32 captureOutHeight;
} Jorv_CaptRtParams;

typedef struct {
    UInt32 channelNum;
    UInt32 frameSkipMask;   /* bit n: drop field n of every 30 */
} Jorv_CaptFrameSkip;

typedef struct {
    UInt32 channelNum;
    UInt32 frameInterval;   /* ticks expected between fields */
} Jorv_CaptChGetStatusArgs;

typedef struct {
    UInt32 isVideoDetected;
    UInt32 outWidth;
    UInt32 outHeight;
    UInt32 droppedFrameCount;
    UInt32 captureFrameCount;
} Jorv_CaptChStatus;

/* One entry per instance: VIP0 A, VIP0 B, VIP1 A, VIP1 B. */
typedef struct {
    UInt32 isPortOverFlowed[JORV_CAPT_INST_MAX];
} Jorv_CaptOverFlowStatus;

typedef struct {
    UInt32 channelNum;      /* not used: the whole instance */
    UInt32 bufferFmt;       /* TRLX_BUF_FMT_FIELD or TRLX_BUF_FMT_FRAME */
    UInt32 fieldMerged;
} Jorv_CaptStorageParams;

typedef struct {
    UInt32 enable;
} Jorv_CaptReturnErrFrms;

typedef struct {
    UInt32 enable;
} Jorv_CaptOneCallBackPerFrm;

typedef struct {
    UInt32 channelNum;
    UInt32 vipCropEnable;
    Jorv_CropConfig vipCropCfg;
} Jorv_CaptVipCropParams;

/* Called by the host's own driver; the firmware never calls it. */
typedef Int32 (*TRLX_SubFrameCbFxn)(TRLX_Handle handle, TRLX_Frame *subFrame);

/* Parser port settings the host may override; a field of 0xFFFFFFFF keeps
 * the driver's default (56 bytes). */
typedef struct {
    UInt32 ctrlChanSel;
    UInt32 ancChSel8b;
    UInt32 pixClkEdgePol;
    UInt32 invertFidPol;
    struct {
        UInt32 errCorrEnable;
        UInt32 srcNumPos;
        UInt32 isMaxChan3Bits;
    } embConfig;
    struct {
        UInt32 fidSkewPostCnt;
        UInt32 fidSkewPreCnt;
        UInt32 lineCaptureStyle;
        UInt32 fidDetectMode;
        UInt32 actvidPol;
        UInt32 vsyncPol;
        UInt32 hsyncPol;
    } disConfig;
} Jorv_VipPortConfig;

/* Parser instance settings (8 bytes: clipActive, clipBlank) and colour-space
 * converter settings (12 bytes: bypass, mode, coeff), as the hardware layer
 * defines them. */
struct Jorv_VipConfig;
struct Jorv_CscConfig;

/* Scaler coefficient request (16 bytes): the built-in sets, or the host's
 * 2,432-byte coefficient record at coeffPtr. */
typedef struct {
    UInt32 scalarId;
    UInt32 hScalingSet;
    UInt32 vScalingSet;
    Ptr coeffPtr;
} Jorv_CaptScCoeffParams;

/* One output stream (40 bytes). */
typedef struct {
    UInt32 dataFormat;          /* TRLX_DataFormat */
    UInt32 memType;             /* 1 tiled: only for the semi-planar formats */
    UInt32 pitch[TRLX_MAX_PLANES];
    UInt32 maxOutHeight;        /* Jorv_CaptMaxOutHeight */
    UInt32 scEnable;
    UInt32 subFrameModeEnable;
    UInt32 numLinesInSubFrame;
    TRLX_SubFrameCbFxn subFrameCb;
} Jorv_CaptOutInfo;

/* VIP scaler parameters (44 bytes). */
typedef struct {
    UInt32 inWidth;
    UInt32 inHeight;
    UInt32 outWidth;
    UInt32 outHeight;
    Jorv_CropConfig inCropCfg;
    UInt32 inScanFormat;
    Jorv_ScConfig *scConfig;                /* optional */
    Jorv_CaptScCoeffParams *scCoeffConfig;  /* optional */
} Jorv_CaptScParams;

/* Create arguments (500 bytes). */
typedef struct {
    UInt32 videoCaptureMode;    /* Jorv_CaptVideoCaptureMode */
    UInt32 videoIfMode;         /* Jorv_CaptVideoIfMode */
    UInt32 inDataFormat;        /* TRLX_DataFormat */
    UInt32 periodicCallbackEnable;
    UInt32 numCh;               /* 1 to 16 */
    UInt32 numStream;           /* 1 to 4 */
    Jorv_CaptOutInfo outStreamInfo[JORV_CAPT_STREAM_MAX];
    Jorv_CaptScParams scParams;
    Jorv_VipConfig *vipParserInstConfig;  /* optional */
    Jorv_VipPortConfig *vipParserPortConfig;      /* optional */
    Jorv_CscConfig *cscConfig;           /* optional; coeff must be NULL */
    UInt32 channelNumMap[JORV_CAPT_STREAM_MAX][JORV_CAPT_CH_PER_PORT_MAX];
    UInt32 inScanFormat;        /* TRLX_ScanFormat */
} Jorv_CaptCreateParams;

typedef struct {
    Int32 retVal;
} Jorv_CaptCreateStatus;

static_assert(sizeof(Jorv_VipPortConfig) == 56, "Jorv_VipPortConfig layout");
static_assert(offsetof(Jorv_VipPortConfig, embConfig) == 16, "Jorv_VipPortConfig layout");
static_assert(offsetof(Jorv_VipPortConfig, disConfig) == 28, "Jorv_VipPortConfig layout");
static_assert(sizeof(Jorv_CaptScCoeffParams) == 16, "Jorv_CaptScCoeffParams layout");
static_assert(sizeof(Jorv_CaptOutInfo) == 40, "Jorv_CaptOutInfo layout");
static_assert(offsetof(Jorv_CaptOutInfo, maxOutHeight) == 20, "Jorv_CaptOutInfo layout");
static_assert(offsetof(Jorv_CaptOutInfo, subFrameCb) == 36, "Jorv_CaptOutInfo layout");
static_assert(sizeof(Jorv_CaptScParams) == 44, "Jorv_CaptScParams layout");
static_assert(offsetof(Jorv_CaptScParams, inCropCfg) == 16, "Jorv_CaptScParams layout");
static_assert(offsetof(Jorv_CaptScParams, scConfig) == 36, "Jorv_CaptScParams layout");
static_assert(sizeof(Jorv_CaptCreateParams) == 500, "Jorv_CaptCreateParams layout");
static_assert(offsetof(Jorv_CaptCreateParams, outStreamInfo) == 24, "Jorv_CaptCreateParams layout");
static_assert(offsetof(Jorv_CaptCreateParams, scParams) == 184, "Jorv_CaptCreateParams layout");
static_assert(offsetof(Jorv_CaptCreateParams, vipParserInstConfig) == 228, "Jorv_CaptCreateParams layout");
static_assert(offsetof(Jorv_CaptCreateParams, channelNumMap) == 240, "Jorv_CaptCreateParams layout");
static_assert(offsetof(Jorv_CaptCreateParams, inScanFormat) == 496, "Jorv_CaptCreateParams layout");
static_assert(sizeof(Jorv_CaptCreateStatus) == 4, "Jorv_CaptCreateStatus layout");
static_assert(sizeof(Jorv_CaptRtParams) == 8, "Jorv_CaptRtParams layout");
static_assert(sizeof(Jorv_CaptFrameSkip) == 8, "Jorv_CaptFrameSkip layout");
static_assert(sizeof(Jorv_CaptChGetStatusArgs) == 8, "Jorv_CaptChGetStatusArgs layout");
static_assert(sizeof(Jorv_CaptChStatus) == 20, "Jorv_CaptChStatus layout");
static_assert(sizeof(Jorv_CaptOverFlowStatus) == 16, "Jorv_CaptOverFlowStatus layout");
static_assert(sizeof(Jorv_CaptStorageParams) == 12, "Jorv_CaptStorageParams layout");
static_assert(sizeof(Jorv_CaptVipCropParams) == 24, "Jorv_CaptVipCropParams layout");
static_assert(offsetof(Jorv_CaptVipCropParams, vipCropCfg) == 8, "Jorv_CaptVipCropParams layout");

/* ------------------------------------------------------------------------ */
/* Host-record sizes (checked whole by the proxy)                            */
/* ------------------------------------------------------------------------ */

inline constexpr TRLX_CmdRecordSizes JORV_CAPTURE_CMD_RECORD_SIZES[] = {
    {JORV_CAPT_CMD_SET_SC_PARAMS, sizeof(Jorv_CaptScParams), 0U},
    {JORV_CAPT_CMD_SET_FRAME_SKIP, sizeof(Jorv_CaptFrameSkip), 0U},
    {JORV_CAPT_CMD_GET_CH_STATUS, sizeof(Jorv_CaptChGetStatusArgs), sizeof(Jorv_CaptChStatus)},
    {JORV_CAPT_CMD_PRINT_ADV_STATISTICS, TRLX_CMD_ARGS_BY_VALUE, 0U},
    {JORV_CAPT_CMD_CHECK_OVERFLOW, 0U, sizeof(Jorv_CaptOverFlowStatus)},
    {JORV_CAPT_CMD_RESET_AND_RESTART, sizeof(Jorv_CaptOverFlowStatus), 0U},
    {JORV_CAPT_CMD_FLUSH, 0U, sizeof(TRLX_FrameList)},
    {JORV_CAPT_CMD_SET_DROP_DATA_BUF, TRLX_CMD_ARGS_BY_VALUE, 0U},
    {JORV_CAPT_CMD_SET_STORAGE_FMT, sizeof(Jorv_CaptStorageParams), 0U},
    {JORV_CAPT_CMD_RETURN_ERR_FRAMES, sizeof(Jorv_CaptReturnErrFrms), 0U},
    {JORV_CAPT_CMD_ONE_CB_PER_FRAME, sizeof(Jorv_CaptOneCallBackPerFrm), 0U},
    {JORV_CAPT_CMD_SET_VIP_CROP_CFG, sizeof(Jorv_CaptVipCropParams), 0U},
    {JORV_CAPT_CMD_GET_VIP_CROP_CFG, sizeof(Jorv_CaptVipCropParams), 0U},
};
inline constexpr TRLX_CreateRecordSizes JORV_CAPTURE_CREATE_RECORD_SIZES[] = {
    {JORV_DRVID_CAPTURE, sizeof(Jorv_CaptCreateParams), sizeof(Jorv_CaptCreateStatus)},
};
inline constexpr TRLX_FamilyRecordSizes JORV_CAPTURE_RECORD_SIZES =
    TRLX_familyRecordSizes(JORV_CAPTURE_CMD_RECORD_SIZES, JORV_CAPTURE_CREATE_RECORD_SIZES);

#endif
