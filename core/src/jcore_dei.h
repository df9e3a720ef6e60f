/*
 * Deinterlacer path core: the primary path (chroma up-samplers, the
 * deinterlacer with its previous-field and motion inputs and outputs, the
 * scaler) and the auxiliary path (chroma up-sampler and scaler only).
 */
#ifndef JCORE_DEI_H
#define JCORE_DEI_H

#include "core/src/jcore.h"
#include "hal/types/jorvhal.h"

#define JCORE_DEI_NUM_INST          (2u)
#define JCORE_DEI_MAX_HANDLES       (4u)
#define JCORE_DEI_MAX_CHANNELS      (32u)   /* per handle */
#define JCORE_DEI_NUM_DESC          (17u)   /* descriptor slots of a channel */
#define JCORE_DEI_MAX_HAL           (11u)   /* module slots */
#define JCORE_DEI_MAX_PREV_FLD      (3u)
#define JCORE_DEI_MAX_MV_IN         (2u)
#define JCORE_DEI_MAX_MVSTM_IN      (1u)
#define JCORE_DEI_MAX_OUT_FLD       (2u)
#define JCORE_DEI_MAX_FS_EVT_REG    (6u)

/* Descriptor slots: 0 to 10 inbound, 11 to 16 outbound. */
enum {
    JCORE_DEI_DESC_FLD1_LUMA = 0,
    JCORE_DEI_DESC_FLD1_CHROMA = 1,
    JCORE_DEI_DESC_FLD2_LUMA = 2,
    JCORE_DEI_DESC_FLD2_CHROMA = 3,
    JCORE_DEI_DESC_FLD3_LUMA = 4,
    JCORE_DEI_DESC_FLD3_CHROMA = 5,
    JCORE_DEI_DESC_MV_IN0 = 6,
    JCORE_DEI_DESC_MV_IN1 = 7,
    JCORE_DEI_DESC_MVSTM_IN = 8,
    JCORE_DEI_DESC_CUR_LUMA = 9,
    JCORE_DEI_DESC_CUR_CHROMA = 10,
    JCORE_DEI_DESC_CUR_OUT0_LUMA = 11,
    JCORE_DEI_DESC_CUR_OUT0_CHROMA = 12,
    JCORE_DEI_DESC_CUR_OUT1_LUMA = 13,
    JCORE_DEI_DESC_CUR_OUT1_CHROMA = 14,
    JCORE_DEI_DESC_MV_OUT = 15,
    JCORE_DEI_DESC_MVSTM_OUT = 16,
    JCORE_DEI_DESC_FIRST_OUT = JCORE_DEI_DESC_CUR_OUT0_LUMA
};

/* Module slots of an instance. */
enum {
    JCORE_DEI_CHRUS0_IDX = 0,
    JCORE_DEI_CHRUS1_IDX = 1,
    JCORE_DEI_CHRUS2_IDX = 2,
    JCORE_DEI_DEI_IDX = 4,
    JCORE_DEI_SC_IDX = 5
};

/* Control commands (0 to 3; 4 and 5 are the common scaler commands). */
#define JCORE_CMD_GET_DEIHQ_ADV_CFG (0u)
#define JCORE_CMD_SET_DEIHQ_ADV_CFG (1u)
#define JCORE_CMD_GET_DEI_ADV_CFG   (2u)
#define JCORE_CMD_SET_DEI_ADV_CFG   (3u)

/* One instance of the build-time table; halHandle is filled at start-up. */
struct Jcore_DeiInitParams {
    UInt32 instId;
    UInt32 maxHandle;
    UInt32 isHqDei;
    JorvHal_VpdmaChannel vpdmaCh[JCORE_DEI_NUM_DESC];   /* INVALID: the path has no such channel */
    JorvHal_Handle halHandle[JCORE_DEI_MAX_HAL];
    JorvHal_VpdmaPath vpdmaPath;
};

/* A channel's parameters (setParams, getParams). */
struct Jcore_DeiParams {
    UInt32 frameWidth;
    UInt32 frameHeight;
    UInt32 startX;
    UInt32 startY;
    UInt32 secScanFmt;
    UInt32 memType;
    TRLX_Format fmt;
    TRLX_Format inFmtFldN_1;
    UInt32 deiHqCtxMode;
    UInt32 drnEnable;
    UInt32 comprEnable[2];
    UInt32 dcomprEnable[3];
    Jorv_DeiHqConfig deiHqCfg;
    Jorv_DeiConfig deiCfg;
    Jorv_ScConfig scCfg;
    Jorv_CropConfig cropCfg;
    UInt32 tarWidth;
    UInt32 tarHeight;
};

/* Context buffers a channel needs per request. */
struct Jcore_DeiCtxInfo {
    UInt32 isDeinterlacing;
    UInt32 isTnrMode;
    UInt32 numPrevFld;
    UInt32 numCurFldOut;
    UInt32 numMvIn;
    UInt32 numMvOut;
    UInt32 numMvstmIn;
    UInt32 numMvstmOut;
};

/* The context buffers of one request (every address 16-byte aligned). */
struct Jcore_DeiUpdateContext {
    Ptr prevInBuf[JCORE_DEI_MAX_PREV_FLD][2];
    UInt32 prevInFid[JCORE_DEI_MAX_PREV_FLD];
    Ptr curOutBuf[JCORE_DEI_MAX_OUT_FLD][2];
    Ptr mvInBuf[JCORE_DEI_MAX_MV_IN];
    UInt32 mvInFid[JCORE_DEI_MAX_MV_IN];
    Ptr mvOutBuf;
    Ptr mvstmInBuf[JCORE_DEI_MAX_MVSTM_IN + 1u];
    UInt32 mvstmInFid[JCORE_DEI_MAX_MVSTM_IN + 1u];
    Ptr mvstmOutBuf;
    UInt32 prevFldState;
    UInt32 dcomprEnable[JCORE_DEI_MAX_PREV_FLD];
    Ptr curOutWriteDesc[JCORE_DEI_MAX_OUT_FLD][2];
    UInt32 frameSize[JCORE_DEI_MAX_PREV_FLD][2];
    UInt32 transferSize[JCORE_DEI_MAX_PREV_FLD][2];
};

/* Run-time changes; NULL fields: no change. */
struct Jcore_DeiRtParams {
    const Jorv_FrameParams *inFrmPrms;
    const Jorv_PosConfig *posCfg;
    const Jorv_FrameParams *outFrmPrms;
    const Jorv_CropConfig *scCropCfg;
    const Jorv_ScRtConfig *scRtCfg;
    const Jorv_DeiRtConfig *deiRtCfg;
};

extern const Jcore_Ops DeiCoreOps;

/* Builds the instances of the table (numInst entries, at most
 * JCORE_DEI_NUM_INST) and the pool semaphore. JORV_SOK, TRLX_EALLOC without
 * a semaphore, TRLX_EINVALID_PARAMS for a high-quality instance (no module
 * binding for it); nothing is left created on failure. */
Int32 Jcore_deiInit(UInt32 numInst, const Jcore_DeiInitParams *initPrms);
Int32 Jcore_deiDeInit(void);

#endif
