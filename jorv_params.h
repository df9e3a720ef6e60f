/*
 * Parameter records shared by the path cores, the video drivers and the
 * host: frame sizes, positions, crops, scaler and deinterlacer settings.
 *
 * Host wire format like trlx.h: 32-bit little-endian fields in the order
 * given, pointers as 32-bit addresses. A record that points to another host
 * record (the scaler's peaking and edge-detection settings) carries only the
 * pointer; the records themselves belong to the scaler module.
 */
#ifndef JORV_PARAMS_H
#define JORV_PARAMS_H

#include <stddef.h>

#include "tarnos/tarnos_std.h"

struct Jorv_ScPeakingConfig;
struct Jorv_ScEdgeDetectConfig;

/* A picture in memory: size, bytes per line of each plane, memory type
 * (Jorv_VpdmaMemoryType: 0 non-tiled, 1 tiled). */
struct Jorv_FrameParams {
    UInt32 width;
    UInt32 height;
    UInt32 pitch[3];
    UInt32 memType;
};

/* Position of a picture inside the frame a path delivers. */
struct Jorv_PosConfig {
    UInt32 startX;
    UInt32 startY;
};

/* The part of a source picture a scaler reads. */
struct Jorv_CropConfig {
    UInt32 cropStartX;
    UInt32 cropStartY;
    UInt32 cropWidth;
    UInt32 cropHeight;
};

/* Basic scaler settings as the host gives them. */
struct Jorv_ScConfig {
    UInt32 bypass;
    UInt32 nonLinear;
    UInt32 stripSize;
    UInt32 vsType;          /* Jorv_ScVertScalarType */
    UInt32 enablePeaking;
    UInt32 enableEdgeDetect;
};

/* Run-time scaler changes: bypass and, with scSetPhInfo 1, the phase values. */
struct Jorv_ScRtConfig {
    UInt32 scBypass;
    UInt32 scSetPhInfo;
    UInt32 rowAccInc;
    UInt32 rowAccOffset;
    UInt32 rowAccOffsetB;
    UInt32 ravScFactor;
    UInt32 ravRowAccInit;
    UInt32 ravRowAccInitB;
};

/* The scaler's whole configuration, read and written by the advanced
 * configuration commands. */
struct Jorv_ScAdvConfig {
    UInt32 tarWidth;
    UInt32 tarHeight;
    UInt32 srcWidth;
    UInt32 srcHeight;
    UInt32 cropStartX;
    UInt32 cropStartY;
    UInt32 cropWidth;
    UInt32 cropHeight;
    UInt32 inFrameMode;     /* TRLX_ScanFormat */
    UInt32 outFrameMode;    /* TRLX_ScanFormat */
    UInt32 nonLinear;
    UInt32 stripSize;
    UInt32 fidPol;
    UInt32 selfGenFid;
    UInt32 bypass;
    UInt32 hsType;
    UInt32 vsType;
    UInt16 defConfFactor;
    UInt32 biLinIntpType;
    UInt32 enableEdgeDetect;
    UInt32 hPolyBypass;
    UInt32 enablePeaking;
    UInt32 rowAccInc;
    UInt32 rowAccOffset;
    UInt32 rowAccOffsetB;
    UInt32 ravScFactor;
    UInt32 ravRowAccInit;
    UInt32 ravRowAccInitB;
    Jorv_ScPeakingConfig *peakingCfg;
    Jorv_ScEdgeDetectConfig *edgeDetectCfg;
    Ptr reserved;
};

/* ------------------------------------------------------------ deinterlacer */
enum Jorv_DeiEdiMode : UInt32 {
    JORV_DEI_EDIMODE_LINE_AVG = 0,
    JORV_DEI_EDIMODE_FLD_AVG = 1,
    JORV_DEI_EDIMODE_LUMA_ONLY = 2,
    JORV_DEI_EDIMODE_LUMA_CHROMA = 3,
    JORV_DEI_EDIMODE_MAX = 4
};

enum Jorv_DeiHqEdiMode : UInt32 {
    JORV_DEIHQ_EDIMODE_LINE_AVG = 0,
    JORV_DEIHQ_EDIMODE_FLD_AVG = 1,
    JORV_DEIHQ_EDIMODE_EDI_SMALL_WINDOW = 2,
    JORV_DEIHQ_EDIMODE_EDI_LARGE_WINDOW = 3,
    JORV_DEIHQ_EDIMODE_MAX = 4
};

enum Jorv_DeiHqFldMode : UInt32 {
    JORV_DEIHQ_FLDMODE_4FLD = 1,
    JORV_DEIHQ_FLDMODE_5FLD = 2
};

enum Jorv_DeiHqCtxMode : UInt32 {
    JORV_DEIHQ_CTXMODE_DRIVER_ALL = 0,
    JORV_DEIHQ_CTXMODE_APP_N_1 = 1
};

struct Jorv_DeiConfig {
    UInt32 bypass;
    UInt32 inpMode;         /* Jorv_DeiEdiMode */
    UInt32 tempInpEnable;
    UInt32 tempInpChromaEnable;
    UInt32 spatMaxBypass;
    UInt32 tempMaxBypass;
};

struct Jorv_DeiHqConfig {
    UInt32 bypass;
    UInt32 inpMode;         /* Jorv_DeiHqEdiMode */
    UInt32 tempInpEnable;
    UInt32 tempInpChromaEnable;
    UInt32 spatMaxBypass;
    UInt32 tempMaxBypass;
    UInt32 fldMode;         /* Jorv_DeiHqFldMode */
    UInt32 lcModeEnable;
    UInt32 mvstmEnable;
    UInt32 tnrEnable;
    UInt32 snrEnable;
    UInt32 sktEnable;
    UInt32 chromaEdiEnable;
};

struct Jorv_DeiRtConfig {
    UInt32 resetDei;
    UInt32 fldRepeat;
};

/* ----------------------------------------------------- sub-frame (slices) */
/* A channel's slice request: with subFrameModeEnable, each frame arrives in
 * slices of numLinesPerSubFrame input lines, one request per slice. */
struct Jorv_SubFrameParams {
    UInt32 subFrameModeEnable;
    UInt32 numLinesPerSubFrame;
};

static_assert(sizeof(Jorv_FrameParams) == 24u, "Jorv_FrameParams layout");
static_assert(offsetof(Jorv_FrameParams, pitch) == 8u, "Jorv_FrameParams layout");
static_assert(offsetof(Jorv_FrameParams, memType) == 20u, "Jorv_FrameParams layout");
static_assert(sizeof(Jorv_PosConfig) == 8u, "Jorv_PosConfig layout");
static_assert(offsetof(Jorv_PosConfig, startY) == 4u, "Jorv_PosConfig layout");
static_assert(sizeof(Jorv_CropConfig) == 16u, "Jorv_CropConfig layout");
static_assert(offsetof(Jorv_CropConfig, cropHeight) == 12u, "Jorv_CropConfig layout");
static_assert(sizeof(Jorv_ScConfig) == 24u, "Jorv_ScConfig layout");
static_assert(offsetof(Jorv_ScConfig, enableEdgeDetect) == 20u, "Jorv_ScConfig layout");
static_assert(sizeof(Jorv_ScRtConfig) == 32u, "Jorv_ScRtConfig layout");
static_assert(offsetof(Jorv_ScRtConfig, ravRowAccInitB) == 28u, "Jorv_ScRtConfig layout");
static_assert(sizeof(Jorv_ScAdvConfig) == 124u, "Jorv_ScAdvConfig layout");
static_assert(offsetof(Jorv_ScAdvConfig, inFrameMode) == 32u, "Jorv_ScAdvConfig layout");
static_assert(offsetof(Jorv_ScAdvConfig, vsType) == 64u, "Jorv_ScAdvConfig layout");
static_assert(offsetof(Jorv_ScAdvConfig, defConfFactor) == 68u, "Jorv_ScAdvConfig layout");
static_assert(offsetof(Jorv_ScAdvConfig, biLinIntpType) == 72u, "Jorv_ScAdvConfig layout");
static_assert(offsetof(Jorv_ScAdvConfig, ravRowAccInitB) == 108u, "Jorv_ScAdvConfig layout");
static_assert(offsetof(Jorv_ScAdvConfig, peakingCfg) == 112u, "Jorv_ScAdvConfig layout");
static_assert(offsetof(Jorv_ScAdvConfig, edgeDetectCfg) == 116u, "Jorv_ScAdvConfig layout");
static_assert(offsetof(Jorv_ScAdvConfig, reserved) == 120u, "Jorv_ScAdvConfig layout");
static_assert(sizeof(Jorv_DeiConfig) == 24u, "Jorv_DeiConfig layout");
static_assert(offsetof(Jorv_DeiConfig, tempMaxBypass) == 20u, "Jorv_DeiConfig layout");
static_assert(sizeof(Jorv_DeiHqConfig) == 52u, "Jorv_DeiHqConfig layout");
static_assert(offsetof(Jorv_DeiHqConfig, fldMode) == 24u, "Jorv_DeiHqConfig layout");
static_assert(offsetof(Jorv_DeiHqConfig, chromaEdiEnable) == 48u, "Jorv_DeiHqConfig layout");
static_assert(sizeof(Jorv_DeiRtConfig) == 8u, "Jorv_DeiRtConfig layout");
static_assert(sizeof(Jorv_SubFrameParams) == 8u, "Jorv_SubFrameParams layout");

#endif
