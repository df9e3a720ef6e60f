/*
 * Scaler HAL: the five scaler blocks, their configuration (directly or into
 * a register overlay), the ratio arithmetic, the built-in and user
 * coefficient memories and the choice of scaler types and coefficient sets
 * for a ratio.
 */
#ifndef JORVHAL_SC_H
#define JORVHAL_SC_H

#include <stddef.h>

#include "hal/regs/jorvhal_scRegs.h"
#include "hal/types/jorvhal.h"
#include "hal/src/jorvhal_videoTypes.h"
#include "hal/vpdma/jorvhal_vpdma.h"

#define JORVHAL_SC_MAX_INST (5u)

/* Limits of the configuration check. */
#define JORVHAL_SC_MAX_TAR_WIDTH   (2014u)
#define JORVHAL_SC_MAX_SIZE        (2047u)   /* 11-bit size fields */
#define JORVHAL_SC_MIN_CROP_WIDTH  (34u)
#define JORVHAL_SC_MIN_CROP_HEIGHT (8u)
#define JORVHAL_SC_MIN_TAR_HEIGHT  (2u)
#define SC_DELTA_LUMA_THR_MAX      (8u)
#define SC_DELTA_CHROMA_THR_MAX    (8u)

enum Jorv_ScHorzScalarType {
    JORV_SC_HST_AUTO = 0, JORV_SC_HST_DCM_2X = 1, JORV_SC_HST_DCM_4X = 2, JORV_SC_HST_POLYPHASE = 3,
    JORV_SC_HST_MAX = 4
};
enum Jorv_ScVertScalarType { JORV_SC_VST_POLYPHASE = 0, JORV_SC_VST_RAV = 1, JORV_SC_VST_MAX = 2 };
enum Jorv_ScBiLinearIntpType { JORV_SC_BINTP_ORIGINAL = 0, JORV_SC_BINTP_MODIFIED = 1, JORV_SC_BINTP_MAX = 2 };
enum JorvHal_ScSetPhaseInfoMode { JORV_SC_SET_PHASE_INFO_DEFAULT = 0, JORV_SC_SET_PHASE_INFO_FROM_APP = 1 };
typedef UInt8 Jorv_ScSelfGenFid;
#define JORV_SC_SELF_GEN_FID_DISABLE (0u)
#define JORV_SC_SELF_GEN_FID_ENABLE  (1u)

enum Jorv_ScCoeffSet {
    JORV_SC_DS_SET_3_16 = 0, JORV_SC_DS_SET_4_16 = 1, JORV_SC_DS_SET_5_16 = 2, JORV_SC_DS_SET_6_16 = 3,
    JORV_SC_DS_SET_7_16 = 4, JORV_SC_DS_SET_8_16 = 5, JORV_SC_DS_SET_9_16 = 6, JORV_SC_DS_SET_10_16 = 7,
    JORV_SC_DS_SET_11_16 = 8, JORV_SC_DS_SET_12_16 = 9, JORV_SC_DS_SET_13_16 = 10, JORV_SC_DS_SET_14_16 = 11,
    JORV_SC_DS_SET_15_16 = 12, JORV_SC_US_SET = 13, JORV_SC_SET_MAX = 14,
    JORV_SC_DS_SET_0 = 5, JORV_SC_DS_SET_1 = 6, JORV_SC_DS_SET_2 = 7, JORV_SC_DS_SET_3 = 8,
    JORV_SC_DS_SET_4 = 9, JORV_SC_DS_SET_5 = 10, JORV_SC_DS_SET_6 = 11, JORV_SC_DS_SET_7 = 12
};

struct Jorv_ScPeakingConfig {
    UInt8 hpfCoeff[6];
    UInt8 hpfNormShift;
    UInt16 nlClipLimit;
    UInt16 nlLowThreshold;
    UInt16 nlHighThreshold;
    UInt16 nlLowSlopeGain;
    UInt16 nlHighSlopeShift;
};

struct Jorv_ScEdgeDetectConfig {
    UInt16 gradientThreshold;
    UInt8 gradientRange;
    UInt16 minGyThreshold;
    UInt8 minGyRange;
    UInt16 chromaIntpThreshold;
    UInt16 evThreshold;
    UInt8 deltaChromaThreshold;
    UInt8 deltaLumaThreshold;
    UInt8 deltaEvThreshold;
};

struct JorvHal_ScConfig {
    UInt32 tarWidth;
    UInt32 tarHeight;
    UInt32 srcWidth;
    UInt32 srcHeight;
    UInt32 cropStartX;
    UInt32 cropStartY;
    UInt32 cropWidth;
    UInt32 cropHeight;
    Jorv_ScanFormat inFrameMode;
    Jorv_ScanFormat outFrameMode;
    UInt32 hsType;
    UInt32 nonLinear;
    UInt32 stripSize;
    UInt32 vsType;
    Jorv_FidPol fidPol;
    Jorv_ScSelfGenFid selfGenFid;
    UInt32 defConfFactor;
    UInt32 biLinIntpType;
    UInt32 enableEdgeDetect;
    UInt32 hPolyBypass;
    UInt32 enablePeaking;
    UInt32 bypass;
    UInt32 phInfoMode;
    UInt32 rowAccInc;
    UInt32 rowAccOffset;
    UInt32 rowAccOffsetB;
    UInt32 ravScFactor;
    UInt32 ravRowAccInit;
    UInt32 ravRowAccInitB;
    Jorv_ScPeakingConfig *peakingCfg;
    Jorv_ScEdgeDetectConfig *edgeDetectCfg;
    Ptr arg;
};

static_assert(sizeof(Jorv_ScPeakingConfig) == 18u, "peaking record layout");
static_assert(offsetof(Jorv_ScPeakingConfig, nlClipLimit) == 8u, "peaking record layout");
static_assert(sizeof(Jorv_ScEdgeDetectConfig) == 16u, "edge-detection record layout");
static_assert(offsetof(Jorv_ScEdgeDetectConfig, minGyThreshold) == 4u, "edge-detection record layout");
static_assert(sizeof(JorvHal_ScConfig) == 120u, "scaler configuration layout");
static_assert(offsetof(JorvHal_ScConfig, inFrameMode) == 32u, "scaler configuration layout");
static_assert(offsetof(JorvHal_ScConfig, fidPol) == 52u, "scaler configuration layout");
static_assert(offsetof(JorvHal_ScConfig, peakingCfg) == 108u, "scaler configuration layout");

struct JorvHal_ScInstParams {
    UInt32 instId;
    UInt32 baseAddress;
    JorvHal_VpdmaConfigDest coeffConfigDest;
    UInt32 isHqScalar;
};

/* Overlay order of the configuration registers. */
enum Sc_ConfigOvlyReg {
    SC_CONFIG_OVLY_CFG_SC1_IDX = 0, SC_CONFIG_OVLY_CFG_SC2_IDX, SC_CONFIG_OVLY_CFG_SC3_IDX,
    SC_CONFIG_OVLY_CFG_SC4_IDX, SC_CONFIG_OVLY_CFG_SC5_IDX, SC_CONFIG_OVLY_CFG_SC6_IDX,
    SC_CONFIG_OVLY_CFG_SC8_IDX, SC_CONFIG_OVLY_CFG_SC9_IDX, SC_CONFIG_OVLY_CFG_SC10_IDX,
    SC_CONFIG_OVLY_CFG_SC11_IDX, SC_CONFIG_OVLY_CFG_SC12_IDX, SC_CONFIG_OVLY_CFG_SC13_IDX,
    SC_CONFIG_OVLY_CFG_SC18_IDX, SC_CONFIG_OVLY_CFG_SC24_IDX, SC_CONFIG_OVLY_CFG_SC25_IDX,
    SC_CONFIG_OVLY_CFG_SC0_IDX, SC_CONFIG_OVLY_NUM_IDX
};

struct Sc_ScalarInfo {
    UInt32 instId;
    UInt32 regs;                 /* register block address; 0 after de-initialisation */
    JorvHal_VpdmaConfigDest coeffConfigDest;
    UInt32 isHqScalar;
    UInt32 *userScCoeff;         /* NULL: built-in coefficients in use */
    UInt32 openCnt;
    UInt32 virtRegOffset[SC_CONFIG_OVLY_NUM_IDX];
    UInt32 *regOffset[SC_CONFIG_OVLY_NUM_IDX];
    UInt32 regOvlySize;
    UInt32 blockHeads;           /* one bit an overlay index that heads a block */
};

/* Result of the ratio rule and the sets a core asks memories for. */
struct JorvHal_ScFactorConfig {
    UInt32 hsType;
    UInt32 hScalingSet;
    UInt32 vsType;
    UInt32 vScalingSet;
};
struct JorvHal_ScCoeffConfig {
    UInt32 hScalingSet;
    UInt32 vScalingSet;
};

/* Host-given coefficients. */
struct Jorv_ScCoeff {
    UInt16 hsLuma[224];
    UInt16 hsChroma[224];
    UInt16 vsLuma[160];
    UInt16 vsChroma[160];
    UInt16 vsBilinearLuma[224];
    UInt16 vsBilinearChroma[224];
};
static_assert(sizeof(Jorv_ScCoeff) == 2432u, "user coefficient record is 2,432 bytes");
static_assert(offsetof(Jorv_ScCoeff, hsChroma) == 448u, "user record layout");
static_assert(offsetof(Jorv_ScCoeff, vsLuma) == 896u, "user record layout");
static_assert(offsetof(Jorv_ScCoeff, vsChroma) == 1216u, "user record layout");
static_assert(offsetof(Jorv_ScCoeff, vsBilinearLuma) == 1536u, "user record layout");
static_assert(offsetof(Jorv_ScCoeff, vsBilinearChroma) == 1984u, "user record layout");

/* Bytes of one coefficient load (one set: luma and chroma, 32 phases of 8). */
#define JORVHAL_SC_COEFF_LOAD_BYTES (1024u)
/* The user memory: the horizontal, vertical and bilinear loads, one slot
 * each, so that no load reaches into the next. */
#define JORVHAL_SC_USER_COEFF_HORZ_OFFSET     (0u)
#define JORVHAL_SC_USER_COEFF_VERT_OFFSET     (1024u)
#define JORVHAL_SC_USER_COEFF_BILINEAR_OFFSET (2048u)
#define JORVHAL_SC_USER_COEFF_BYTES           (3072u)

extern Sc_ScalarInfo ScInfo[JORVHAL_SC_MAX_INST];
extern const JorvHal_ScInstParams scInstParams[JORVHAL_SC_MAX_INST];
extern const Jorv_ScPeakingConfig gScDefaultPeakingCfg;
extern const Jorv_ScEdgeDetectConfig gScDefaultEdgeDetectCfg;

/* The coefficient memories (descriptor memory, shared by all instances). */
extern UInt16 *gScVertBilinearCoeffMemPtr;
extern UInt16 *gScVertUpScaleCoeffMemPtr;
extern UInt16 *gScVertDownScaleCoeffMemPtr;
extern UInt16 *gScHorzUpScaleCoeffMemPtr;
extern UInt16 *gScHorzDownScaleCoeffMemPtr;
extern UInt16 *gUserScCoeff;

/* NULL: the built-in table scInstParams. */
Int32 JorvHal_scInit(const JorvHal_ScInstParams *initParams);
Int32 JorvHal_scDeInit(Ptr arg);
JorvHal_Handle JorvHal_scOpen(UInt32 scalar);
Int32 JorvHal_scClose(JorvHal_Handle handle);
/* The configuration check of set-config, without touching the scaler: 0, or
 * TRLX_EFAIL with each failing rule's message printed. Bypass is not looked at. */
Int32 JorvHal_scCheckConfig(const JorvHal_ScConfig *config);
Int32 JorvHal_scSetConfig(JorvHal_Handle handle, const JorvHal_ScConfig *config, Ptr ovlyPtr);
Int32 JorvHal_scGetConfig(JorvHal_Handle handle, JorvHal_ScConfig *config, Ptr ovlyPtr);
Int32 JorvHal_scSetAdvConfig(JorvHal_Handle handle, const JorvHal_ScConfig *config, Ptr ovlyPtr);
Int32 JorvHal_scSetRunTimeConfig(JorvHal_Handle handle, const JorvHal_ScConfig *config, Ptr memPtr);
UInt32 JorvHal_scGetConfigOvlySize(JorvHal_Handle handle);
Int32 JorvHal_scCreateConfigOvly(JorvHal_Handle handle, Ptr configOvlyPtr);
/* At most one run a block header and one a register. */
#define JORVHAL_SC_OVLY_RUNS_MAX (2u * SC_CONFIG_OVLY_NUM_IDX)
/* The words of an overlay that JorvHal_scCreateConfigOvly and then
 * JorvHal_scSetConfig with config (accepted) write: the block headers and
 * the register words set-config writes for config, in ascending runs (one
 * word after another; a repeated overlay is these copied, every other word
 * left as it is). The number of runs into runs[JORVHAL_SC_OVLY_RUNS_MAX],
 * or 0 for an invalid handle or a NULL argument. */
UInt32 JorvHal_scConfigOvlyRuns(JorvHal_Handle handle, const JorvHal_ScConfig *config, JorvHal_VpdmaWordRun *runs);
JorvHal_VpdmaConfigDest JorvHal_scGetVpdmaConfigDest(JorvHal_Handle handle);

Int32 JorvHal_scGetScFactorConfig(JorvHal_Handle handle, JorvHal_ScConfig *config,
                                  JorvHal_ScFactorConfig *scFactorConfig, Ptr ovlyPtr);
void JorvHal_scGetCoeffOvlySize(JorvHal_Handle handle, UInt32 *horzCoeffOvlySize, UInt32 *vertCoeffOvlySize,
                                UInt32 *vertBilinearCoeffOvlySize);
Int32 JorvHal_scCreateCoeffOvly(JorvHal_Handle handle, const JorvHal_ScCoeffConfig *config, Ptr *horzCoeffMemPtr,
                                Ptr *vertCoeffMemPtr, Ptr *vertBilinearCoeffMemPtr);
Int32 JorvHal_scCreateUserCoeffOvly(JorvHal_Handle handle, const Jorv_ScCoeff *coeff, Ptr *horzCoeffMemPtr,
                                    Ptr *vertCoeffMemPtr, Ptr *vertBilinearCoeffMemPtr);

#endif
