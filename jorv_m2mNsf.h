/*
 * Noise filter driver (driver id 0x200, JORV_DRVID_M2M_NSF): create and
 * status records, per-channel data format and processing configuration,
 * per-frame run-time parameters and the control commands.
 *
 * The driver reads YUV 4:2:2 interleaved input and writes YUV 4:2:0 output
 * (a luma and a chroma plane); the previous output of the same channel is
 * the temporal reference. A process list has two input lists (the current
 * frames, then the previous outputs) and one output list, 1 to 64 frames.
 */
#ifndef JORV_M2MNSF_H
#define JORV_M2MNSF_H

#include <stddef.h>

#include "tarnos/tarnos_std.h"
#include "trlx.h"

#define JORV_NSF_MAX_CH (16U)                 /* channels of one handle */
#define JORV_NSF_MAX_HANDLES (4U)
#define JORV_NSF_MAX_REQ_PER_LIST (64U)       /* frames of one process list */
#define JORV_NSF_MAX_FRAMES_PER_CH_IN_QUEUE (4U)
#define JORV_NSF_MAX_REQ_IN_QUEUE (4U)

/* Control commands. */
#define JORV_NSF_CMD_SET_PROCESSING_CFG (JORV_NSF_CMD_BASE + 0x0000U) /* Jorv_NsfProcessingCfg */
#define JORV_NSF_CMD_SET_DATA_FORMAT (JORV_NSF_CMD_BASE + 0x0001U)    /* Jorv_NsfDataFormat */
#define JORV_NSF_CMD_GET_ADV_CONFIG (JORV_NSF_CMD_BASE + 0x0002U)     /* Jorv_NsfAdvConfig */
static_assert(JORV_NSF_CMD_GET_ADV_CONFIG == 0x10050002U, "noise filter command codes");

typedef enum : UInt32 {
    JORV_NSF_DISABLE_NONE = 0,
    JORV_NSF_DISABLE_SNF = 1,      /* no spatial filtering */
    JORV_NSF_DISABLE_TNF = 2,      /* no temporal filtering */
    JORV_NSF_DISABLE_SNF_TNF = 3   /* neither */
} Jorv_NsfBypassMode;

/* Reference (previous output) of the temporal filter. */
enum Jorv_NsfRefFrameConfig {
    JORV_NSF_REF_FRAME_ENABLED = 0,
    JORV_NSF_REF_FRAME_DMA_ENABLED = 1,
    JORV_NSF_REF_FRAME_DISABLED = 2
};

/* A strength, threshold or coefficient of this value takes the module default. */
#define JORV_NSF_USE_DEFAULT (0xFFFFFFFFU)

typedef struct {
    UInt32 channelNum;
    UInt32 inMemType;      /* 0 non-tiled, 1 tiled */
    UInt32 outMemType;     /* also the previous output's */
    UInt32 inDataFormat;   /* kept and reported: the input is YUV 4:2:2 interleaved */
    UInt32 inFrameWidth;
    UInt32 inFrameHeight;
    UInt32 inPitch;        /* bytes, a multiple of 16 */
    UInt32 outDataFormat;  /* kept and reported: the output is YUV 4:2:0, two planes */
    UInt32 outPitch[3];    /* luma, chroma (multiples of 16); [2] unused */
} Jorv_NsfDataFormat;

typedef struct {
    UInt32 channelNum;
    UInt32 bypassMode;               /* Jorv_NsfBypassMode */
    UInt32 frameNoiseAutoCalcEnable; /* 1: the module estimates the frame noise */
    UInt32 frameNoiseCalcReset;      /* 1: start a fresh estimate */
    UInt32 subFrameModeEnable;       /* 1: frames come in slices (fixed at create) */
    UInt32 numLinesPerSubFrame;      /* lines per slice (16 bits), not 0 in slice mode */
    UInt32 staticFrameNoise[3];
    UInt32 spatialStrengthLow[3];
    UInt32 spatialStrengthHigh[3];
    UInt32 temporalStrength;
    UInt32 temporalTriggerNoise;
    UInt32 noiseIirCoeff;
    UInt32 maxNoise;
    UInt32 pureBlackThres;
    UInt32 pureWhiteThres;
} Jorv_NsfProcessingCfg;

typedef struct {
    UInt32 numCh;                          /* 1 to 16 */
    Jorv_NsfDataFormat *dataFormat;        /* numCh records, by channel */
    Jorv_NsfProcessingCfg *processingCfg;  /* numCh records, by channel */
} Jorv_NsfCreateParams;

typedef struct {
    Int32 retVal;
    UInt32 maxFramesInProcessFrames;  /* 64 */
    UInt32 maxFramesPerChInQueue;     /* 4 */
    UInt32 maxReqInQueue;             /* 4 */
} Jorv_NsfCreateStatus;

/* JORV_NSF_CMD_GET_ADV_CONFIG: channelNum in, the rest out. */
typedef struct {
    UInt32 channelNum;
    Jorv_NsfDataFormat dataFormat;
    Jorv_NsfProcessingCfg processingCfg;
    UInt16 videoSrcIndex;
    UInt32 enable;
    UInt8 refFrameConfig;                  /* Jorv_NsfRefFrameConfig */
} Jorv_NsfAdvConfig;

/* perFrameCfg of an input frame: either record may be NULL (kept). */
typedef struct {
    Jorv_NsfDataFormat *dataFormat;
    Jorv_NsfProcessingCfg *processingCfg;
} Jorv_M2mNsfRtParams;

static_assert(sizeof(Jorv_NsfDataFormat) == 44, "Jorv_NsfDataFormat layout");
static_assert(offsetof(Jorv_NsfDataFormat, inFrameWidth) == 16, "Jorv_NsfDataFormat layout");
static_assert(offsetof(Jorv_NsfDataFormat, inPitch) == 24, "Jorv_NsfDataFormat layout");
static_assert(offsetof(Jorv_NsfDataFormat, outPitch) == 32, "Jorv_NsfDataFormat layout");
static_assert(sizeof(Jorv_NsfProcessingCfg) == 84, "Jorv_NsfProcessingCfg layout");
static_assert(offsetof(Jorv_NsfProcessingCfg, numLinesPerSubFrame) == 20, "Jorv_NsfProcessingCfg layout");
static_assert(offsetof(Jorv_NsfProcessingCfg, staticFrameNoise) == 24, "Jorv_NsfProcessingCfg layout");
static_assert(offsetof(Jorv_NsfProcessingCfg, spatialStrengthLow) == 36, "Jorv_NsfProcessingCfg layout");
static_assert(offsetof(Jorv_NsfProcessingCfg, spatialStrengthHigh) == 48, "Jorv_NsfProcessingCfg layout");
static_assert(offsetof(Jorv_NsfProcessingCfg, temporalStrength) == 60, "Jorv_NsfProcessingCfg layout");
static_assert(offsetof(Jorv_NsfProcessingCfg, pureWhiteThres) == 80, "Jorv_NsfProcessingCfg layout");
static_assert(sizeof(Jorv_NsfCreateParams) == 12, "Jorv_NsfCreateParams layout");
static_assert(offsetof(Jorv_NsfCreateParams, dataFormat) == 4, "Jorv_NsfCreateParams layout");
static_assert(offsetof(Jorv_NsfCreateParams, processingCfg) == 8, "Jorv_NsfCreateParams layout");
static_assert(sizeof(Jorv_NsfCreateStatus) == 16, "Jorv_NsfCreateStatus layout");
static_assert(offsetof(Jorv_NsfCreateStatus, maxReqInQueue) == 12, "Jorv_NsfCreateStatus layout");
static_assert(sizeof(Jorv_NsfAdvConfig) == 144, "Jorv_NsfAdvConfig layout");
static_assert(offsetof(Jorv_NsfAdvConfig, dataFormat) == 4, "Jorv_NsfAdvConfig layout");
static_assert(offsetof(Jorv_NsfAdvConfig, processingCfg) == 48, "Jorv_NsfAdvConfig layout");
static_assert(offsetof(Jorv_NsfAdvConfig, videoSrcIndex) == 132, "Jorv_NsfAdvConfig layout");
static_assert(offsetof(Jorv_NsfAdvConfig, enable) == 136, "Jorv_NsfAdvConfig layout");
static_assert(offsetof(Jorv_NsfAdvConfig, refFrameConfig) == 140, "Jorv_NsfAdvConfig layout");
static_assert(sizeof(Jorv_M2mNsfRtParams) == 8, "Jorv_M2mNsfRtParams layout");
static_assert(offsetof(Jorv_M2mNsfRtParams, processingCfg) == 4, "Jorv_M2mNsfRtParams layout");

/* ------------------------------------------------------------------------ */
/* Host-record sizes (checked whole by the proxy)                            */
/* ------------------------------------------------------------------------ */

inline constexpr TRLX_CmdRecordSizes JORV_NSF_CMD_RECORD_SIZES[] = {
    {JORV_NSF_CMD_SET_PROCESSING_CFG, sizeof(Jorv_NsfProcessingCfg), 0U},
    {JORV_NSF_CMD_SET_DATA_FORMAT, sizeof(Jorv_NsfDataFormat), 0U},
    {JORV_NSF_CMD_GET_ADV_CONFIG, sizeof(Jorv_NsfAdvConfig), 0U},
};
inline constexpr TRLX_CreateRecordSizes JORV_NSF_CREATE_RECORD_SIZES[] = {
    {JORV_DRVID_M2M_NSF, sizeof(Jorv_NsfCreateParams), sizeof(Jorv_NsfCreateStatus)},
};
inline constexpr TRLX_FamilyRecordSizes JORV_NSF_RECORD_SIZES =
    TRLX_familyRecordSizes(JORV_NSF_CMD_RECORD_SIZES, JORV_NSF_CREATE_RECORD_SIZES);

#endif
