/*
 * Video display driver (driver 1): the host's records and command codes.
 * Instances 0 and 1 show frames on the two bypass paths, 2 on the
 * secondary path 1, 5 on the main path through the deinterlacer.
 */
#ifndef JORV_DISP_H
#define JORV_DISP_H

#include <stddef.h>

#include "jorv_params.h"
#include "trlx.h"

/* Instance ids of the driver. */
#define JORV_DISP_INST_BP0 (0U)
#define JORV_DISP_INST_BP1 (1U)
#define JORV_DISP_INST_SEC1 (2U)
#define JORV_DISP_INST_DEI (5U)

/* Layout commands shared by the drivers that show mosaics. */
#define JORV_CMD_CREATE_LAYOUT (JORV_COMMON_CMD_BASE + 0x7U)
#define JORV_CMD_DELETE_LAYOUT (JORV_COMMON_CMD_BASE + 0x8U)
#define JORV_CMD_SELECT_LAYOUT (JORV_COMMON_CMD_BASE + 0x9U)
#define JORV_CMD_DELETE_ALL_LAYOUTS (JORV_COMMON_CMD_BASE + 0xaU)

#define JORV_DISP_CMD_GET_STATUS (JORV_DISP_CMD_BASE + 0x1U)
#define JORV_DISP_CMD_SET_DEI_DISP_PARAMS (JORV_DISP_CMD_BASE + 0x2U)

/* Bytes of the layout request (Jorv_MultiWinParams: channel, window count,
 * window format array). */
#define JORV_DISP_MULTI_WIN_PARAMS_SIZE (8U + sizeof(Ptr))

/* Limits a create reports. */
#define JORV_DISP_MAX_REQ_IN_QUEUE (10U)
#define JORV_DISP_MAX_LAYOUTS (16U)

/* Create argument (required). */
typedef struct {
    UInt32 memType;                /* Jorv_VpdmaMemoryType: 0 non-tiled, 1 tiled */
    UInt32 periodicCallbackEnable; /* TRUE: a completion callback every output frame */
} Jorv_DispCreateParams;
static_assert(sizeof(Jorv_DispCreateParams) == 8U, "Jorv_DispCreateParams layout");

/* Create status (optional); only retVal on a failure. */
typedef struct {
    Int32 retVal;
    UInt32 standard; /* encoder mode at the end of the path */
    UInt32 dispWidth;
    UInt32 dispHeight;
    UInt32 minNumPrimeBuf;
    UInt32 maxReqInQueue;
    UInt32 maxMultiWin;
    UInt32 maxMultiWinCol;
    UInt32 maxMultiWinRow;
    UInt32 maxMultiWinLayout;
} Jorv_DispCreateStatus;
static_assert(sizeof(Jorv_DispCreateStatus) == 40U, "Jorv_DispCreateStatus layout");
static_assert(offsetof(Jorv_DispCreateStatus, maxMultiWinLayout) == 36U, "Jorv_DispCreateStatus layout");

/* JORV_DISP_CMD_GET_STATUS. */
typedef struct {
    UInt32 queueCount;
    UInt32 dequeueCount;
    UInt32 displayedFrameCount;
    UInt32 repeatFrameCount;
} Jorv_DispStatus;
static_assert(sizeof(Jorv_DispStatus) == 16U, "Jorv_DispStatus layout");

/* A layout id (layout commands, run-time parameters). */
typedef struct {
    UInt32 layoutId;
} Jorv_LayoutId;
static_assert(sizeof(Jorv_LayoutId) == 4U, "Jorv_LayoutId layout");

/* Run-time parameters of a frame list (its perListCfg); NULL: no change. */
typedef struct {
    Jorv_LayoutId *layoutId;
    Jorv_CropConfig *vcompCropCfg;
    Jorv_PosConfig *vcompPosCfg;
    Jorv_FrameParams *inFrmPrms;
    Jorv_PosConfig *vpdmaPosCfg;
} Jorv_DispRtParams;
static_assert(sizeof(Jorv_DispRtParams) == 5U * sizeof(Ptr), "Jorv_DispRtParams layout");

/* Display parameters of the deinterlacer path (instance 5). */
typedef struct {
    TRLX_Format fmt;
    UInt32 drnEnable;
    UInt32 scEnable;
    Jorv_ScConfig scCfg;
    Jorv_DeiHqConfig *deiHqCfg;
    Jorv_DeiConfig *deiCfg;
    Jorv_CropConfig deiCropCfg;
    UInt32 startX;
    UInt32 startY;
    UInt32 scTarWidth;
    UInt32 scTarHeight;
} Jorv_DeiDispParams;
static_assert(offsetof(Jorv_DeiDispParams, drnEnable) == 52U, "Jorv_DeiDispParams layout");
static_assert(offsetof(Jorv_DeiDispParams, scCfg) == 60U, "Jorv_DeiDispParams layout");
static_assert(offsetof(Jorv_DeiDispParams, deiCropCfg) == 84U + 2U * sizeof(Ptr), "Jorv_DeiDispParams layout");
static_assert(sizeof(Jorv_DeiDispParams) == 116U + 2U * sizeof(Ptr), "Jorv_DeiDispParams layout");

/* ------------------------------------------------------------------------ */
/* Host-record sizes (checked whole by the proxy)                            */
/* ------------------------------------------------------------------------ */

inline constexpr TRLX_CmdRecordSizes JORV_DISP_CMD_RECORD_SIZES[] = {
    {TRLX_CMD_SET_FORMAT, sizeof(TRLX_Format), 0U},
    {TRLX_CMD_GET_FORMAT, sizeof(TRLX_Format), 0U},
    {JORV_CMD_CREATE_LAYOUT, JORV_DISP_MULTI_WIN_PARAMS_SIZE, sizeof(Jorv_LayoutId)},
    {JORV_CMD_DELETE_LAYOUT, sizeof(Jorv_LayoutId), 0U},
    {JORV_CMD_SELECT_LAYOUT, sizeof(Jorv_LayoutId), 0U},
    {JORV_DISP_CMD_GET_STATUS, sizeof(Jorv_DispStatus), 0U},
    {JORV_DISP_CMD_SET_DEI_DISP_PARAMS, sizeof(Jorv_DeiDispParams), 0U},
};
inline constexpr TRLX_CreateRecordSizes JORV_DISP_CREATE_RECORD_SIZES[] = {
    {JORV_DRVID_DISPLAY, sizeof(Jorv_DispCreateParams), sizeof(Jorv_DispCreateStatus)},
};
inline constexpr TRLX_FamilyRecordSizes JORV_DISP_RECORD_SIZES =
    TRLX_familyRecordSizes(JORV_DISP_CMD_RECORD_SIZES, JORV_DISP_CREATE_RECORD_SIZES);

#endif
