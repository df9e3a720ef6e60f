/*
 * Memory-to-memory deinterlacer driver (driver id 0x202, JORV_DRVID_M2M_DEI):
 * create and status records and the per-channel parameter record.
 *
 * Six instances: 0 to 2 on the primary video path, 3 to 5 on the auxiliary
 * path (no deinterlacer module: the channels pass through). Instances 0 and
 * 3 write the deinterlacer path's output back to memory, 1 and 4 write
 * through the VIP scaler only, 2 and 5 write both. Instances of one path
 * share its resources: one of them can have handles open at a time.
 */
#ifndef JORV_M2MDEI_H
#define JORV_M2MDEI_H

#include <stddef.h>

#include "jorv_params.h"
#include "tarnos/tarnos_std.h"
#include "trlx.h"

#define JORV_M2M_DEI_MAX_INST (6U)
#define JORV_M2M_DEI_MAX_HANDLES (4U)       /* per instance */
#define JORV_M2M_DEI_MAX_CH_PER_INST (16U)  /* channels of one handle */
#define JORV_M2M_DEI_MAX_REQ_IN_QUEUE (10U)
#define JORV_M2M_DEI_SCALAR_ID_MAX (2U)     /* 0 the deinterlacer path's scaler, 1 the VIP scaler */

/* Create modes. */
#define JORV_M2M_DEI_MODE_PER_HANDLE (0U)   /* one channel record for every channel */
#define JORV_M2M_DEI_MODE_PER_CHANNEL (1U)  /* numCh records, in channel order */

/* A channel: every pointer NULL or a host record of its type; NULL takes the
 * default (720 x 480 YUYV progressive formats, scalers in bypass, the whole
 * 720 x 480 as crop, no slices; on instances 3 to 5 the deinterlacer in
 * bypass). drnEnable and comprEnable are accepted and not used. */
typedef struct {
    TRLX_Format inFmt;
    const TRLX_Format *outFmtDei;
    const TRLX_Format *outFmtVip;
    const TRLX_Format *inFmtFldN_1;     /* ignored: the driver holds every context field */
    UInt32 inMemType;                   /* 0 non-tiled, 1 tiled */
    UInt32 outMemTypeDei;
    UInt32 outMemTypeVip;
    UInt32 drnEnable;
    UInt32 comprEnable;
    const Jorv_DeiHqConfig *deiHqCfg;
    const Jorv_DeiConfig *deiCfg;       /* instances 0 to 2: required; 3 to 5: must be NULL */
    const Jorv_ScConfig *scCfg;
    const Jorv_ScConfig *vipScCfg;
    const Jorv_CropConfig *deiCropCfg;
    const Jorv_CropConfig *vipCropCfg;
    const Jorv_SubFrameParams *subFrameParams;
} Jorv_M2mDeiChParams;

typedef struct {
    UInt32 mode;                        /* JORV_M2M_DEI_MODE_PER_HANDLE or _PER_CHANNEL */
    UInt32 numCh;                       /* 1 to 16 */
    UInt32 deiHqCtxMode;                /* ignored: the driver holds every context field */
    const Jorv_M2mDeiChParams *chParams;
    UInt32 isVipScReq;                  /* 1: use the VIP scaler (instances 1, 2, 4, 5) */
} Jorv_M2mDeiCreateParams;

typedef struct {
    Int32 retVal;                       /* always written */
    UInt32 maxHandles;                  /* the rest on success only */
    UInt32 maxChPerHandle;
    UInt32 maxSameChPerRequest;
    UInt32 maxReqInQueue;
} Jorv_M2mDeiCreateStatus;

/* Run-time changes of a request: a frame's perFrameCfg (per-channel mode)
 * or the first input list's perListCfg (per-handle mode). Every member NULL
 * or a host record of its type; NULL keeps the setting. */
typedef struct {
    const Jorv_FrameParams *deiInFrmPrms;   /* deinterlacer input and VIP input */
    const Jorv_FrameParams *deiOutFrmPrms;  /* deinterlacer path output (write-back) */
    const Jorv_FrameParams *vipOutFrmPrms;
    const Jorv_CropConfig *deiScCropCfg;
    const Jorv_CropConfig *vipScCropCfg;
    const Jorv_ScRtConfig *deiScRtCfg;
    const Jorv_ScRtConfig *vipScRtCfg;
    const Jorv_DeiRtConfig *deiRtCfg;       /* resetDei restarts the field history, fldRepeat holds it */
} Jorv_M2mDeiRtParams;

static_assert(sizeof(Jorv_M2mDeiRtParams) == 32U, "Jorv_M2mDeiRtParams layout");

#define JORV_DEI_MAX_CTX_FLD_BUF (4U)
#define JORV_DEI_MAX_CTX_MV_BUF (3U)
#define JORV_DEI_MAX_CTX_MVSTM_BUF (3U)

/* A channel's context needs (buffers the host lends and their sizes). */
typedef struct {
    UInt32 channelNum;
    UInt32 numFld;
    UInt32 numMv;
    UInt32 numMvstm;
    UInt32 fldBufSize;
    UInt32 mvBufSize;
    UInt32 mvstmBufSize;
} Jorv_DeiCtxInfo;

/* The buffers lent to one channel; the first numFld, numMv, numMvstm used. */
typedef struct {
    UInt32 channelNum;
    Ptr fldBuf[JORV_DEI_MAX_CTX_FLD_BUF];
    Ptr mvBuf[JORV_DEI_MAX_CTX_MV_BUF];
    Ptr mvstmBuf[JORV_DEI_MAX_CTX_MVSTM_BUF];
} Jorv_DeiCtxBuf;

static_assert(sizeof(Jorv_DeiCtxInfo) == 28U, "Jorv_DeiCtxInfo layout");
static_assert(sizeof(Jorv_DeiCtxBuf) == 44U, "Jorv_DeiCtxBuf layout");
static_assert(sizeof(Jorv_M2mDeiChParams) == 112U, "Jorv_M2mDeiChParams layout");
static_assert(offsetof(Jorv_M2mDeiChParams, outFmtDei) == 52U, "Jorv_M2mDeiChParams layout");
static_assert(offsetof(Jorv_M2mDeiChParams, inMemType) == 64U, "Jorv_M2mDeiChParams layout");
static_assert(offsetof(Jorv_M2mDeiChParams, deiHqCfg) == 84U, "Jorv_M2mDeiChParams layout");
static_assert(offsetof(Jorv_M2mDeiChParams, subFrameParams) == 108U, "Jorv_M2mDeiChParams layout");
static_assert(sizeof(Jorv_M2mDeiCreateParams) == 20U, "Jorv_M2mDeiCreateParams layout");
static_assert(offsetof(Jorv_M2mDeiCreateParams, chParams) == 12U, "Jorv_M2mDeiCreateParams layout");
static_assert(sizeof(Jorv_M2mDeiCreateStatus) == 20U, "Jorv_M2mDeiCreateStatus layout");

/* Control commands of the deinterlacer (the scaler commands it shares are
 * the scaler family's). Instances 3 to 5 answer TRLX_EUNSUPPORTED_CMD. */
#define JORV_CMD_GET_DEI_CTX_INFO (JORV_COMMON_CMD_BASE + 0x0004U)       /* Jorv_DeiCtxInfo, channelNum in */
#define JORV_CMD_SET_DEI_CTX_BUF (JORV_COMMON_CMD_BASE + 0x0005U)        /* Jorv_DeiCtxBuf: lend buffers */
#define JORV_CMD_GET_DEI_CTX_BUF (JORV_COMMON_CMD_BASE + 0x0006U)        /* Jorv_DeiCtxBuf: take them back */
#define JORV_M2M_CMD_READ_DEIHQ_ADV_CFG (JORV_M2M_CMD_BASE + 0x0010U)
#define JORV_M2M_CMD_WRITE_DEIHQ_ADV_CFG (JORV_M2M_CMD_BASE + 0x0011U)
#define JORV_M2M_CMD_READ_DEI_ADV_CFG (JORV_M2M_CMD_BASE + 0x0012U)      /* the deinterlacer's advanced record */
#define JORV_M2M_CMD_WRITE_DEI_ADV_CFG (JORV_M2M_CMD_BASE + 0x0013U)
static_assert(JORV_CMD_GET_DEI_CTX_BUF == 0x10000006U, "deinterlacer command codes");
static_assert(JORV_M2M_CMD_WRITE_DEI_ADV_CFG == 0x10070013U, "deinterlacer command codes");

/* Bytes of the advanced deinterlacer record (channel, bypass, size, scan
 * format, field flush, then the motion, interpolation and film-mode
 * settings) and of the high-quality one. */
#define JORV_M2M_DEI_ADV_CFG_SIZE (196U)
#define JORV_M2M_DEIHQ_ADV_CFG_SIZE (4U)

/* Host-record sizes of the family (the proxy checks whole records). */
inline constexpr TRLX_CmdRecordSizes JORV_M2M_DEI_CMD_RECORD_SIZES[] = {
    {JORV_CMD_GET_DEI_CTX_INFO, sizeof(Jorv_DeiCtxInfo), 0U},
    {JORV_CMD_SET_DEI_CTX_BUF, sizeof(Jorv_DeiCtxBuf), 0U},
    {JORV_CMD_GET_DEI_CTX_BUF, sizeof(Jorv_DeiCtxBuf), 0U},
    {JORV_M2M_CMD_READ_DEIHQ_ADV_CFG, JORV_M2M_DEIHQ_ADV_CFG_SIZE, 0U},
    {JORV_M2M_CMD_WRITE_DEIHQ_ADV_CFG, JORV_M2M_DEIHQ_ADV_CFG_SIZE, 0U},
    {JORV_M2M_CMD_READ_DEI_ADV_CFG, JORV_M2M_DEI_ADV_CFG_SIZE, 0U},
    {JORV_M2M_CMD_WRITE_DEI_ADV_CFG, JORV_M2M_DEI_ADV_CFG_SIZE, 0U},
};
inline constexpr TRLX_CreateRecordSizes JORV_M2M_DEI_CREATE_RECORD_SIZES[] = {
    {JORV_DRVID_M2M_DEI, sizeof(Jorv_M2mDeiCreateParams), sizeof(Jorv_M2mDeiCreateStatus)},
};
inline constexpr TRLX_FamilyRecordSizes JORV_M2M_DEI_RECORD_SIZES =
    TRLX_familyRecordSizes(JORV_M2M_DEI_CMD_RECORD_SIZES, JORV_M2M_DEI_CREATE_RECORD_SIZES);

#endif
