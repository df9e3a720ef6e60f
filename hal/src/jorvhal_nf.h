/*
 * Noise filter HAL: frame size, spatial and temporal strengths, noise
 * estimation and the saved per-source frame noise.
 */
#ifndef JORVHAL_NF_H
#define JORVHAL_NF_H

#include <stddef.h>

#include "hal/regs/jorvhal_deiRegs.h"
#include "hal/types/jorvhal.h"
#include "jorv_m2mNsf.h"   /* Jorv_NsfRefFrameConfig */

struct JorvHal_NfInstParams {
    UInt32 instId;
    UInt32 baseAddress;
};
extern const JorvHal_NfInstParams nfInstParams[1];

struct JorvHal_NfObj {
    UInt16 instId;
    UInt32 regs;
    UInt32 openCnt;
};

struct JorvHal_NfConfig {
    UInt32 enable;
    UInt32 refFrameConfig;
    UInt32 bypassSpatial;
    UInt32 bypassTemporal;
    UInt16 videoSrcIndex;
    UInt32 initFrameNoise;
    UInt32 updateFrameNoise;
    UInt16 width;
    UInt16 height;
    UInt16 spatialStrengthLow[3];
    UInt16 spatialStrengthHigh[3];
    UInt16 temporalStrength;
    UInt16 temporalTriggerNoise;
    UInt16 noiseIirCoeff;
    UInt16 maxNoise;
    UInt16 pureBlackThres;
    UInt16 pureWhiteThres;
    UInt16 frameNoise[3];
};
static_assert(sizeof(JorvHal_NfConfig) == 64u, "noise filter configuration layout");
static_assert(offsetof(JorvHal_NfConfig, width) == 28u, "noise filter configuration layout");

/* Two overlay blocks: NF_REG1..NF_REG9, then NF_REG0 (the enable) last. */
struct JorvHal_NfConfigOverlay {
    UInt32 NF_ADDR0;
    UInt32 NF_NUM_REGS0;
    UInt32 RSV0[2];
    UInt32 NF_REG1, NF_REG2, NF_REG3, NF_REG4, NF_REG5, NF_REG6, NF_REG7, NF_REG8, NF_REG9;
    UInt32 RSV1[3];
    UInt32 NF_ADDR1;
    UInt32 NF_NUM_REGS1;
    UInt32 RSV2[2];
    UInt32 NF_REG0;
    UInt32 RSV3[3];
};
static_assert(sizeof(JorvHal_NfConfigOverlay) == 96u, "noise filter overlay is 96 bytes");
static_assert(offsetof(JorvHal_NfConfigOverlay, NF_REG1) == 16u, "first block values");
static_assert(offsetof(JorvHal_NfConfigOverlay, NF_ADDR1) == 64u, "second block header");
static_assert(offsetof(JorvHal_NfConfigOverlay, NF_REG0) == 80u, "second block value");

/* NULL: the built-in table. Every instance starts closed; there is no
 * de-initialisation: once its handles are closed the module holds nothing. */
Int32 JorvHal_nfInit(const JorvHal_NfInstParams *initParams);
JorvHal_Handle JorvHal_nfOpen(UInt32 instId);
Int32 JorvHal_nfClose(JorvHal_Handle handle);
Int32 JorvHal_nfGetDefaultConfig(JorvHal_NfConfig *config);
/* 0, or TRLX_EINVALID_PARAMS for a source index of 32 or more (nothing written). */
Int32 JorvHal_nfSetConfig(JorvHal_Handle handle, const JorvHal_NfConfig *config, JorvHal_NfConfigOverlay *configOverlay);
Int32 JorvHal_nfSetWidthHeight(JorvHal_Handle handle, UInt16 width, UInt16 height,
                               JorvHal_NfConfigOverlay *configOverlay);
Int32 Nf_writeSavedFrameNoise(JorvHal_Handle handle, UInt16 srcIdx, const UInt16 *frameNoise,
                              JorvHal_NfConfigOverlay *configOverlay);
Int32 JorvHal_nfReset(JorvHal_Handle handle);

#endif
