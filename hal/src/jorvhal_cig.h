/*
 * Image generator (CIG) HAL: interlacing, decimation, field repeat, the
 * picture-in-picture window and per-output keying.
 */
#ifndef JORVHAL_CIG_H
#define JORVHAL_CIG_H

#include <stddef.h>

#include "hal/regs/jorvhal_compRegs.h"
#include "hal/types/jorvhal.h"

/* Declares the interface of a driver for one image generator: its limits, its configuration
   records, its per-instance state and its calls. A caller initialises the module, opens an
   instance and passes the handle it gets to the other calls. JorvHal_CigConfig describes the block
   as a whole, while the keying and run-time records let one part change without rebuilding the
   rest. The calls that take an overlay pointer work with caller-supplied overlay memory, whose
   size is asked for first. */
#define JORVHAL_CIG_MAX_INST           (1u)
#define JORVHAL_CIG_NUM_REGS           (11u)   /* CIG_REG0..CIG_REG10 */
#define JORVHAL_CIG_MAX_CIG_WIDTH      (1920u)
#define JORVHAL_CIG_MAX_CIG_HEIGHT     (2047u)
#define JORVHAL_CIG_MAX_PIP_DISP_WIDTH (1920u)
#define JORVHAL_CIG_MAX_PIP_DISP_HEIGHT (2047u)
#define JORVHAL_CIG_MAX_PIP_X_POS      (2047u)
#define JORVHAL_CIG_MAX_PIP_Y_POS      (2047u)
#define JORVHAL_CIG_MAX_PIP_WIDTH      (2047u)
#define JORVHAL_CIG_MAX_PIP_HEIGHT     (2047u)

enum JorvHal_CigPipWinSz : UInt8 { JORVHAL_CIG_PWS_SUB_WINDOW = 0, JORVHAL_CIG_PWS_FULL_SIZE = 1 };
enum JorvHal_CigTransMask : UInt8 {
    JORVHAL_CIG_TM_NO_MASK = 0, JORVHAL_CIG_TM_MASK_1_LSB = 1, JORVHAL_CIG_TM_MASK_2_LSB = 2, JORVHAL_CIG_TM_MASK_3_LSB = 3
};
/* Selects one of the three register groups kept in JorvHal_CigObj: 11 registers for the full
   configuration, one for the PIP enable, two for the run-time window. JORVHAL_COT_NUM_CONFIG is
   the count, not a group. */
enum JorvHal_CigOvlyType { JORVHAL_COT_CONFIG = 0, JORVHAL_COT_PIP_ENABLE_CONFIG = 1, JORVHAL_COT_RT_CONFIG = 2, JORVHAL_COT_NUM_CONFIG = 3 };

struct JorvHal_CigPipConfig {
    UInt16 dispWidth, dispHeight, xPos, yPos, pipWidth, pipHeight;
};
/* One record type serves HDMI, HDCOMP and PIP, so the three setters and getters below differ in
   their target, not in their data. */
struct JorvHal_CigTransConfig {
    UInt32 transparency;
    UInt8 mask;
    UInt32 alphaBlending;
    UInt8 alphaValue;
    UInt8 rTransColor;
    UInt8 gTransColor;
    UInt8 bTransColor;
};
struct JorvHal_CigConfig {
    UInt32 enableCig;
    UInt32 nonCtrInterlace;
    UInt32 ctrInterlace;
    UInt32 pipInterlace;
    UInt32 vertDecimation;
    UInt32 fldRepeat;
    UInt32 enablePip;
    UInt8 pipWinSz;
    UInt16 width;
    UInt16 height;
    JorvHal_CigPipConfig pipConfig;
    JorvHal_CigTransConfig hdmi;
    JorvHal_CigTransConfig hdcomp;
    JorvHal_CigTransConfig pip;
};
/* Leaves out dispWidth and dispHeight, so the display width used to check the window has to come
   from elsewhere. Position and size can each be within limits and still not fit: 1900 + 100 =
   2000, beyond 1920. */
struct JorvHal_CigRtConfig {
    UInt16 xPos, yPos, pipWidth, pipHeight;
};
/* The sizes include padding. In JorvHal_CigConfig seven words take 28 bytes, pipWinSz sits at 28,
   width at 30, height at 32 and pipConfig at 34 to 45; hdmi is then aligned to 48, and three
   16-byte records end at 96. */
static_assert(sizeof(JorvHal_CigTransConfig) == 16u, "keying record layout");
static_assert(sizeof(JorvHal_CigConfig) == 96u, "image generator configuration layout");
static_assert(offsetof(JorvHal_CigConfig, hdmi) == 48u, "image generator configuration layout");

struct JorvHal_CigInstParams {
    UInt32 instId;
    UInt32 baseAddress;
};
extern const JorvHal_CigInstParams cigInstParams[JORVHAL_CIG_MAX_INST];

/* Each overlay group has its own size, register pointers and virtual offsets, with array lengths
   matching the group's register count. */
struct JorvHal_CigObj {
    UInt32 instId;
    UInt32 openCnt;
    UInt32 baseAddress;
    UInt32 configOvlySize;
    UInt32 *regOffset[JORVHAL_CIG_NUM_REGS];
    UInt32 virRegOffset[JORVHAL_CIG_NUM_REGS];
    UInt32 rtConfigOvlySize;
    UInt32 *rtRegOffset[2];
    UInt32 rtVirRegOffset[2];
    UInt32 pipEnableConfigOvlySize;
    UInt32 *pipEnableRegOffset[1];
    UInt32 pipEnableVirRegOffset[1];
    UInt32 cigCfg0Reg;     /* shadow of CIG_REG0 */
};

/* NULL: the built-in table. Every instance starts closed; there is no
 * de-initialisation: once its handles are closed the module holds nothing. */
Int32 JorvHal_cigInit(const JorvHal_CigInstParams *initParams);
JorvHal_Handle JorvHal_cigOpen(UInt32 instId);
Int32 JorvHal_cigClose(JorvHal_Handle handle);
/* 0, or TRLX_EINVALID_PARAMS for geometry beyond the limits (nothing written). */
Int32 JorvHal_cigSetConfig(JorvHal_Handle handle, const JorvHal_CigConfig *config);
Int32 JorvHal_cigGetConfig(JorvHal_Handle handle, JorvHal_CigConfig *config);
Int32 JorvHal_cigSetHdmiTransConfig(JorvHal_Handle handle, const JorvHal_CigTransConfig *config);
Int32 JorvHal_cigSetHdcompTransConfig(JorvHal_Handle handle, const JorvHal_CigTransConfig *config);
Int32 JorvHal_cigSetPipTransConfig(JorvHal_Handle handle, const JorvHal_CigTransConfig *config);
Int32 JorvHal_cigGetHdmiTransConfig(JorvHal_Handle handle, JorvHal_CigTransConfig *config);
Int32 JorvHal_cigGetHdcompTransConfig(JorvHal_Handle handle, JorvHal_CigTransConfig *config);
Int32 JorvHal_cigGetPipTransConfig(JorvHal_Handle handle, JorvHal_CigTransConfig *config);
/* Neither PIP enable call returns a status, so a caller learns nothing of a rejected handle from
   them. */
void JorvHal_cigSetPipEnable(JorvHal_Handle handle, UInt32 enable, Ptr ovlyPtr);
void JorvHal_cigUpdatePipEnable(JorvHal_Handle handle, Ptr ovlyPtr);
/* 0, or TRLX_EINVALID_PARAMS for a window beyond the limits or the display width (nothing stored). */
Int32 JorvHal_cigSetRtConfig(JorvHal_Handle handle, const JorvHal_CigRtConfig *config, Ptr configOvlyPtr);
/* Ask for the size with the same ovlyType that is later passed to JorvHal_cigCreateConfigOvly,
   since the groups differ in length. */
UInt32 JorvHal_cigGetConfigOvlySize(JorvHal_Handle handle, UInt32 ovlyType);
Int32 JorvHal_cigCreateConfigOvly(JorvHal_Handle handle, UInt32 ovlyType, Ptr ovlyPtr);

#endif
