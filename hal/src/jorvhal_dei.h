/*
 * Deinterlacer HAL: frame size and scan mode, motion detection, edge-
 * directed interpolation, film-mode detection, expert thresholds and the
 * film-mode status.
 */
#ifndef JORVHAL_DEI_H
#define JORVHAL_DEI_H

#include <stddef.h>

#include "hal/regs/jorvhal_deiRegs.h"
#include "hal/types/jorvhal.h"
#include "hal/src/jorvhal_videoTypes.h"

/* Limits, register-overlay indexes, configuration records and entry points of the deinterlacer.
   Two families of records meet here: the JorvHal_ ones feed the overlay setters, and the larger
   host-visible Jorv_ ones carry thresholds, the lookup table and status for the advanced calls.
   Their layouts are pinned by static assertions. A caller initialises, opens, asks for the overlay
   size, creates the overlay and then applies configurations to it. */
#define JORVHAL_DEI_MAX_INST              (1u)
#define JORVHAL_DEI_MAX_DEI_WIDTH         (2047u)
/* Applied to the field height and again to the doubled frame height when deinterlacing. */
#define JORVHAL_DEI_MAX_DEI_HEIGHT        (2047u)
#define JORVHAL_DEI_MAX_FMD_WINDOW_MINX   (2047u)
#define JORVHAL_DEI_MAX_FMD_WINDOW_MINY   (2047u)
#define JORVHAL_DEI_MAX_FMD_WINDOW_MAXX   (2047u)
#define JORVHAL_DEI_MAX_FMD_WINDOW_MAXY   (2047u)
#define JORVHAL_DEI_NUM_LUT               (16u)

/* Positions in the overlay, not register numbers. They must stay in step with kOvlyRegNum in the
   source file; the last value is the count and sizes the arrays. */
enum JorvHal_DeiConfigOvlyIdx {
    JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG0 = 0, JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG1 = 1,
    JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG3 = 2, JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG8 = 3,
    JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG9 = 4, JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG10 = 5, JORVHAL_DEI_NUM_REG_IDX = 6
};

struct JorvHal_DeiInstParams {
    UInt32 instId;
    UInt32 baseAddress;
};
extern const JorvHal_DeiInstParams deiInstParams[JORVHAL_DEI_MAX_INST];

struct JorvHal_DeiObj {
    UInt32 instId;
    UInt32 openCnt;
    /* Zero means not initialised. */
    UInt32 baseAddress;
    UInt32 configOvlySize;
    /* Full register addresses as pointers, despite the name. */
    UInt32 *regOffset[JORVHAL_DEI_NUM_REG_IDX];
    /* Positions inside the overlay, handed to JorvHal_vpdmaPutOvlyReg for each word. */
    UInt32 virRegOffset[JORVHAL_DEI_NUM_REG_IDX];
};

/* Whole-register expert defaults, written at initialisation. */
struct JorvHal_DeiExpertConfig {
    /* Registers 8 and 9 have no default here; their window bounds come with each configuration.
       The order is fixed by the positional initialiser of gDeiExpertDefaults. */
    UInt32 deiReg2, deiReg3, deiReg4, deiReg5, deiReg6, deiReg7, deiReg10, deiReg11;
};
extern const JorvHal_DeiExpertConfig gDeiExpertDefaults;

struct JorvHal_DeiMdtConfig {
    UInt32 spatMaxBypass;
    UInt32 tempMaxBypass;
};
struct JorvHal_DeiEdiConfig {
    UInt32 inpMode;
    UInt32 tempInpEnable;
    /* May be TRUE only if tempInpEnable is not FALSE; otherwise the setter refuses the
       configuration. */
    UInt32 tempInpChromaEnable;
};
struct JorvHal_DeiFmdConfig {
    UInt32 filmMode;
    UInt32 bed;
    UInt32 window;
    UInt32 lock;
    UInt32 jamDir;
    /* Inclusive bounds that must satisfy min <= max and fit the frame width and field height, even
       with window off. */
    UInt16 windowMinx;
    UInt16 windowMiny;
    UInt16 windowMaxx;
    UInt16 windowMaxy;
};
struct JorvHal_DeiConfig {
    UInt16 width;
    UInt16 height;         /* field height when the input is interlaced */
    /* Compared with JORV_SF_INTERLACED; any other value is handled as progressive. */
    UInt32 scanFormat;
    /* Only the value 1 bypasses. */
    UInt32 bypass;
    UInt32 fieldFlush;
    JorvHal_DeiMdtConfig mdt;
    JorvHal_DeiEdiConfig edi;
    JorvHal_DeiFmdConfig fmd;
};
/* 16 bytes up to fieldFlush, 8 for mdt, 12 for edi and 28 for fmd make 64; fmd therefore starts at
   36. */
static_assert(sizeof(JorvHal_DeiConfig) == 64u, "deinterlacer configuration layout");
static_assert(offsetof(JorvHal_DeiConfig, fmd) == 36u, "deinterlacer configuration layout");
struct JorvHal_DeiFmdStatus {
    UInt32 frameDiff, fldDiff, caf, reset;
};

/* Host-visible records. */
struct Jorv_DeiMdtConfig {
    UInt32 spatMaxBypass;
    UInt32 tempMaxBypass;
    UInt32 mvstmMaxCorThr;
    UInt32 mvCorThr;
    UInt32 sfScThr[3];
};
struct Jorv_DeiEdiConfig {
    UInt32 inpMode;
    UInt32 tempInpEnable;
    UInt32 tempInpChromaEnable;
    UInt32 corScaleFactor;
    UInt32 detCorLowerThr;
    UInt32 chroma3DCorThr;
    /* Four entries to a register, in registers 4 to 7, each cut to JORVHAL_DEI_LUT_MASK. */
    UInt32 lut[JORVHAL_DEI_NUM_LUT];
};
struct Jorv_DeiFmdConfig {
    UInt32 filmMode;
    UInt32 bed;
    UInt32 window;
    UInt32 lock;
    UInt32 jamDir;
    UInt16 windowMinx;
    UInt16 windowMiny;
    UInt16 windowMaxx;
    UInt16 windowMaxy;
    /* The three caf thresholds are written and read back; the four fields after them are status,
       filled by JorvHal_deiGetAdvConfig and ignored when setting. */
    UInt32 cafThr;
    UInt32 cafLineThr;
    UInt32 cafFieldThr;
    UInt32 frameDiff;
    UInt32 fldDiff;
    UInt32 reset;
    UInt32 caf;
};
struct Jorv_DeiRdWrAdvCfg {
    UInt32 chNum;
    UInt32 bypass;
    UInt32 width;
    UInt32 height;
    UInt32 scanFormat;
    UInt32 fieldFlush;
    Jorv_DeiMdtConfig mdtCfg;
    Jorv_DeiEdiConfig ediCfg;
    Jorv_DeiFmdConfig fmdCfg;
};
static_assert(offsetof(Jorv_DeiFmdConfig, cafThr) == 28u, "film-mode record layout");
/* Six leading words give 24 bytes and the nested records 28, 88 and 56, 196 in total. Adding a
   field to a record breaks this check and the layout hosts rely on. */
static_assert(sizeof(Jorv_DeiRdWrAdvCfg) == 24u + 28u + 88u + 56u, "advanced record layout");

/* NULL: the built-in table. Every instance starts closed; there is no
 * de-initialisation: once its handles are closed the module holds nothing. */
Int32 JorvHal_deiInit(const JorvHal_DeiInstParams *initParams);
Int32 halDeiInitInstance(JorvHal_DeiObj *deiObj);
JorvHal_Handle JorvHal_deiOpen(UInt32 instId);
Int32 JorvHal_deiClose(JorvHal_Handle handle);
/* 0, or TRLX_EINVALID_PARAMS for a configuration the block cannot hold (nothing written). */
Int32 JorvHal_deiSetConfig(JorvHal_Handle handle, const JorvHal_DeiConfig *config, Ptr configOvlyPtr);
Int32 JorvHal_deiSetEdiConfig(JorvHal_Handle handle, const JorvHal_DeiEdiConfig *config, Ptr configOvlyPtr);
Int32 JorvHal_deiSetAdvConfig(JorvHal_Handle handle, const Jorv_DeiRdWrAdvCfg *advCfg);
Int32 JorvHal_deiGetAdvConfig(JorvHal_Handle handle, Jorv_DeiRdWrAdvCfg *advCfg);
UInt32 JorvHal_deiGetConfigOvlySize(JorvHal_Handle handle);
Int32 JorvHal_deiCreateConfigOvly(JorvHal_Handle handle, Ptr configOvlyPtr);

#endif
