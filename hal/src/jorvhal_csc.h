/*
 * Colour-space converter HAL: 3x3 matrix and offsets, or bypass.
 */
#ifndef JORVHAL_CSC_H
#define JORVHAL_CSC_H

#include <stddef.h>

#include "hal/regs/jorvhal_cscRegs.h"
#include "hal/types/jorvhal.h"

#define JORVHAL_CSC_MAX_INST (6u)

enum Jorv_CscMode {
    JORV_CSC_MODE_SDTV_VIDEO_R2Y = 0, JORV_CSC_MODE_SDTV_VIDEO_Y2R = 1, JORV_CSC_MODE_SDTV_GRAPHICS_R2Y = 2,
    JORV_CSC_MODE_SDTV_GRAPHICS_Y2R = 3, JORV_CSC_MODE_HDTV_VIDEO_R2Y = 4, JORV_CSC_MODE_HDTV_VIDEO_Y2R = 5,
    JORV_CSC_MODE_HDTV_GRAPHICS_R2Y = 6, JORV_CSC_MODE_HDTV_GRAPHICS_Y2R = 7, JORV_CSC_MODE_MAX = 8,
    JORV_CSC_MODE_NONE = 0xFFFF
};

/* Multipliers: 13-bit two's complement, 1024 = 1; offsets: 12-bit two's complement. */
struct Jorv_CscCoeff {
    UInt32 mulCoeff[3][3];
    UInt32 addCoeff[3];
};
struct Jorv_CscConfig {
    UInt32 bypass;
    UInt32 mode;
    Jorv_CscCoeff *coeff;    /* NULL: the default set of mode */
};
static_assert(sizeof(Jorv_CscCoeff) == 48u, "coefficient record layout");
static_assert(offsetof(Jorv_CscCoeff, addCoeff) == 36u, "coefficient record layout");
static_assert(sizeof(Jorv_CscConfig) == 12u, "configuration record layout");

struct JorvHal_CscInstParams {
    UInt32 instId;
    UInt32 baseAddress;
};
extern const JorvHal_CscInstParams cscInstParams[JORVHAL_CSC_MAX_INST];

enum Csc_ConfigOvlyReg {
    CSC_CONFIG_OVLY_CSC00_IDX = 0, CSC_CONFIG_OVLY_CSC01_IDX, CSC_CONFIG_OVLY_CSC02_IDX, CSC_CONFIG_OVLY_CSC03_IDX,
    CSC_CONFIG_OVLY_CSC04_IDX, CSC_CONFIG_OVLY_CSC05_IDX, CSC_CONFIG_OVLY_NUM_IDX
};

struct Csc_Info {
    UInt32 instId;
    UInt32 openCnt;
    UInt32 regOvly;
    UInt32 configOvlySize;
    UInt32 *regOffset[CSC_CONFIG_OVLY_NUM_IDX];
    UInt32 virtRegOffset[CSC_CONFIG_OVLY_NUM_IDX];
};

/* Default sets, indexed by Jorv_CscMode (signed values as 32-bit words). */
extern const Jorv_CscCoeff CscDefaultCoeff[JORV_CSC_MODE_MAX];

/* NULL: the built-in table. Every instance starts closed; there is no
 * de-initialisation: once its handles are closed the module holds nothing. */
Int32 JorvHal_cscInit(const JorvHal_CscInstParams *initParams);
JorvHal_Handle JorvHal_cscOpen(UInt32 cscInst);
Int32 JorvHal_cscClose(JorvHal_Handle handle);
/* 0, or TRLX_EINVALID_PARAMS for a mode without a default set and no coefficients. */
Int32 JorvHal_cscSetConfig(JorvHal_Handle handle, const Jorv_CscConfig *config, Ptr configOvlyPtr);
UInt32 JorvHal_cscGetConfigOvlySize(JorvHal_Handle handle);
Int32 JorvHal_cscCreateConfigOvly(JorvHal_Handle handle, Ptr configOvlyPtr);

#endif
