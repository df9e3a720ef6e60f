/*
 * Chroma up-sampler HAL: four 4-tap filters (anchor and interpolated line
 * of each field) and the configuration mode.
 */
#ifndef JORVHAL_CHRUS_H
#define JORVHAL_CHRUS_H

#include <stddef.h>

#include "hal/regs/jorvhal_cscRegs.h"
#include "hal/types/jorvhal.h"
#include "hal/src/jorvhal_videoTypes.h"

#define JORVHAL_CHRUS_MAX_INST (6u)

enum JorvHal_ChrusCfgMode : UInt8 {
    JORVHAL_CHRUS_CFGMODE_A = 0, JORVHAL_CHRUS_CFGMODE_B = 1, JORVHAL_CHRUS_CFGMODE_C = 2, JORVHAL_CHRUS_CFGMODE_D = 3
};
enum Jorv_ChrusCoeffType {
    JORV_CHRUS_COEFFTYPE_ANCHOR_FID0 = 0, JORV_CHRUS_COEFFTYPE_INTERP_FID0 = 1,
    JORV_CHRUS_COEFFTYPE_ANCHOR_FID1 = 2, JORV_CHRUS_COEFFTYPE_INTERP_FID1 = 3, JORV_CHRUS_NUM_COEFFTYPE = 4
};

/* 14-bit two's-complement taps; the four taps of a row add up to 1024. */
struct JorvHal_ChrusCoeff {
    UInt16 coeff[JORV_CHRUS_NUM_COEFFTYPE][4];
};
struct JorvHal_ChrusConfig {
    UInt8 cfgMode;
    Jorv_ScanFormat mode;
    JorvHal_ChrusCoeff *coeff;   /* NULL: the default set for mode */
};
static_assert(sizeof(JorvHal_ChrusCoeff) == 32u, "coefficient record layout");
static_assert(sizeof(JorvHal_ChrusConfig) == 8u, "configuration record layout");

struct JorvHal_ChrusInstParams {
    UInt32 instId;
    UInt32 baseAddress;
};
extern const JorvHal_ChrusInstParams chrusInstParams[JORVHAL_CHRUS_MAX_INST];

enum Chrus_ConfigOvlyIdx {
    CHRUS_CONFIGOVLYIDX_REG0 = 0, CHRUS_CONFIGOVLYIDX_REG1, CHRUS_CONFIGOVLYIDX_REG2, CHRUS_CONFIGOVLYIDX_REG3,
    CHRUS_CONFIGOVLYIDX_REG4, CHRUS_CONFIGOVLYIDX_REG5, CHRUS_CONFIGOVLYIDX_REG6, CHRUS_CONFIGOVLYIDX_REG7,
    CHRUS_CONFIGOVLYIDX_MAX
};

struct ChrusInfo {
    UInt32 instId;
    UInt32 openCnt;
    UInt32 regOvly;
    UInt32 configOvlySize;
    UInt32 *regOffset[CHRUS_CONFIGOVLYIDX_MAX];
    UInt32 virRegOffset[CHRUS_CONFIGOVLYIDX_MAX];
};

/* Set 0: progressive input, set 1: interlaced input. */
extern const JorvHal_ChrusCoeff ChrusDefaultCoeff[2];

/* NULL: the built-in table. Every instance starts closed; there is no
 * de-initialisation: once its handles are closed the module holds nothing. */
Int32 JorvHal_chrusInit(const JorvHal_ChrusInstParams *initParams);
JorvHal_Handle JorvHal_chrusOpen(UInt32 chrusInst);
Int32 JorvHal_chrusClose(JorvHal_Handle handle);
Int32 JorvHal_chrusSetConfig(JorvHal_Handle handle, const JorvHal_ChrusConfig *config, Ptr configOvlyPtr);
UInt32 JorvHal_chrusGetConfigOvlySize(JorvHal_Handle handle);
Int32 JorvHal_chrusCreateConfigOvly(JorvHal_Handle handle, Ptr configOvlyPtr);

#endif
