/*
 * HD video encoder (VENC) module: the encoders behind the HDMI output and
 * the second digital video output (DVO2).
 *
 * Turns a video standard (or a caller-described custom timing) into the
 * encoder's timing registers, programs the output stage (digital format,
 * colour space, sync polarities, output colour-space converter, brightness)
 * and starts and stops the encoder. The display controller is the only
 * caller after initialisation and serialises all calls.
 */
#ifndef JORVHAL_HDVENC_H
#define JORVHAL_HDVENC_H

#include "hal/regs/jorvhal_hdvencRegs.h"
#include "hal/src/jorvhal_onChipEnc.h"
#include "jorv_dctrl.h"
#include "trlx.h"

/* Instance ids: the display controller's handle indexes. */
#define DC_HDVENC_HDMI_HANDLE_IDX (0u)
#define DC_HDVENC_HDCOMP_HANDLE_IDX (1u)
#define DC_HDVENC_DVO2_HANDLE_IDX (2u)
#define JORVHAL_HDVENC_MAX_INST (3u)

/* Display mode: the encoder's internal timing class. */
typedef enum : UInt8 {
    JORVHAL_HDVENC_DMODE_480I = 0,
    JORVHAL_HDVENC_DMODE_480P = 1,
    JORVHAL_HDVENC_DMODE_1080I = 2,
    JORVHAL_HDVENC_DMODE_720P = 3,
    JORVHAL_HDVENC_DMODE_576I = 4,
    JORVHAL_HDVENC_DMODE_576P = 5,
    JORVHAL_HDVENC_DMODE_INVALID = 6
} JorvHal_HdVDispMode;

typedef enum : UInt8 {
    JORVHAL_HDVENC_COLORSPACE_RGB = 0,
    JORVHAL_HDVENC_COLORSPACE_YUV = 1
} JorvHal_HdVencOutputColorSpace;

typedef enum : UInt8 {
    JORVHAL_HDVENC_DVOFMT_10BIT_SINGLECHAN = 0,
    JORVHAL_HDVENC_DVOFMT_10BIT_DOUBLECHAN = 1,
    JORVHAL_HDVENC_DVOFMT_10BIT_TRIPLECHAN_EMBSYNC = 2,
    JORVHAL_HDVENC_DVOFMT_10BIT_TRIPLECHAN_DISCSYNC = 3,
    JORVHAL_HDVENC_DVOFMT_10BIT_DOUBLECHAN_DISCSYNC = 4
} JorvHal_HdVencDvoFmt;

typedef enum : UInt8 {
    JORVHAL_HDVENC_OUTPUTSRC_DATAMGR = 0,
    JORVHAL_HDVENC_OUTPUTSRC_GAMMACRT = 1,
    JORVHAL_HDVENC_OUTPUTSRC_COLORSPC = 2
} JorvHal_HdVencDataSource;

typedef enum : Int8 {
    JORVHAL_HDVENC_CSCMODE_NONE = -1,
    JORVHAL_HDVENC_CSCMODE_SDTV_VIDEO_R2Y = 0,
    JORVHAL_HDVENC_CSCMODE_SDTV_VIDEO_Y2R = 1,
    JORVHAL_HDVENC_CSCMODE_SDTV_GRAPHICS_R2Y = 2,
    JORVHAL_HDVENC_CSCMODE_SDTV_GRAPHICS_Y2R = 3,
    JORVHAL_HDVENC_CSCMODE_HDTV_VIDEO_R2Y = 4,
    JORVHAL_HDVENC_CSCMODE_HDTV_VIDEO_Y2R = 5,
    JORVHAL_HDVENC_CSCMODE_HDTV_GRAPHICS_R2Y = 6,
    JORVHAL_HDVENC_CSCMODE_HDTV_GRAPHICS_Y2R = 7
} JorvHal_HdVencCscMode;
#define JORVHAL_HDVENC_CSC_NUM_MODE (8u)

typedef enum : UInt8 {
    JORVHAL_HDVENC_444TO422_DECIMATION = 0,
    JORVHAL_HDVENC_444TO422_ALTERNATEPIXEL = 1
} JorvHal_HdVenc444to422;

typedef enum : UInt8 {
    JORVHAL_HDVENC_HFLINE_START_LINE_BEGINNING = 0,
    JORVHAL_HDVENC_HFLINE_START_LINE_MIDDLE = 1
} JorvHal_HdVencHfLine;

/* Output colour-space converter: 13-bit two's complement, 0x400 = 1.0;
 * three output rows of three input columns, one offset per output row. */
typedef struct {
    UInt16 mulCoeff[9];
    UInt16 addCoeff[3];
} JorvHal_HdVencCscCoeff;

typedef struct {
    JorvHal_HdVencOutputColorSpace outColorSpace;
    UInt32 dac0PwDn;
    UInt32 dac1PwDn;
    UInt32 dac2PwDn;
    UInt32 dacInvertData;
    UInt32 dac0RfPdn;
    UInt32 dac1RfPdn;
    UInt16 scale0Coeff;
    UInt16 shift0Coeff;
    UInt16 blank0Level;
    UInt16 scale1Coeff;
    UInt16 shift1Coeff;
    UInt16 blank1Level;
    UInt16 scale2Coeff;
    UInt16 shift2Coeff;
    UInt16 blank2Level;
    UInt16 totalPixelsPerLine;
    UInt16 totalLinesPerFrame;
    UInt16 clampPeriod;
    UInt16 vbiLineEnd0;
    UInt16 vbiLineend1;
    UInt16 equPulseWidth;
    UInt16 hbiPixelEnd;
    UInt16 numActivePixels;
    UInt16 hsWidth;
    UInt16 lastActiveLineFirstField;
    UInt16 pbPrShifting;
    UInt16 VencEnableDelayCount;
    UInt16 syncHighLevelAmp;
    UInt16 syncLowLevelAmp;
} JorvHal_HdVencAnalogConfig;

typedef struct {
    JorvHal_HdVencDataSource dataSource;
    UInt8 fmt; /* JorvHal_HdVencDvoFmt */
    UInt32 invtfidPol;
    UInt32 invtVsPol;
    UInt32 invtHsPol;
    UInt32 invtActsPol;
    JorvHal_HdVenc444to422 decimationMethod;
    UInt32 dvoOff;
    JorvHal_HdVencHfLine vsFidLineStart;
    UInt32 jeidaFmt;
    UInt32 firstActivePixelLine;
    UInt32 activeVideoLineWidth;
    UInt32 hsWidth;
    UInt32 hsStartPixel;
    UInt32 activeLineStart0;
    UInt32 activeLineStart1;
    UInt32 activeVideoLines0;
    UInt32 activeVideoLines1;
    UInt32 vsStartLine0;
    UInt32 vsStartLine1;
    UInt32 vsWidth0;
    UInt32 vsWidth1;
    UInt32 fidToggleLine0;
    UInt32 fidToggleLine1;
} JorvHal_HdVencDvoConfig;

typedef struct {
    UInt32 invtfidPol;
    UInt16 HbiSignalStartPixel;
    UInt16 lastNonActivePixelInLine;
    UInt16 activeVideoLineWidth;
    UInt16 hsWidth;
    UInt16 hsStartPixel;
    UInt16 activeLineStart0;
    UInt16 activeLineStart1;
    UInt16 activeVideoLines0;
    UInt16 activeVideoLines1;
    UInt16 vsStartLine0;
    UInt16 vsStartLine1;
    UInt16 vsWidth0;
    UInt16 vsWidth1;
    UInt32 fidToggleLine0;
    UInt32 fidToggleLine1;
} JorvHal_HdVencOsdConfig;

/* Analog pulse insertion; kept all zero in this system. */
#define JORVHAL_HDVENC_MV_NUM_PULSE_FIELDS (12u)
typedef struct {
    UInt32 macroVisionEnable;
    UInt16 peakingValue;
    UInt16 backPorchPeakValue;
    UInt16 mv100mvAgcPulseYSection;
    UInt16 mv450mvAgcPulseXSection;
    UInt8 blankLevelReductionMethod;
    UInt8 agcAmp;
    UInt32 backPorchPulseControl;
    UInt32 mvEnable480i;
    UInt16 pulse[JORVHAL_HDVENC_MV_NUM_PULSE_FIELDS];
} JorvHal_HdVencMvConfig;

/* VBI insertion; kept all zero, no register is written from it. */
typedef struct {
    UInt32 enable;
    UInt32 lineStart;
    UInt32 lineEnd;
    UInt32 data;
} JorvHal_HdVencVbiConfig;

/* The encoder image. */
typedef struct {
    UInt32 hdVencMode; /* TRLX_Standard */
    JorvHal_HdVDispMode dispMode;
    UInt32 scanFormat;
    UInt32 bypass2XUpSampling;
    UInt32 bypassCsc;
    UInt32 bypassGammaCor;
    UInt32 rdGammaCorMem;
    UInt32 selfTest;
    UInt32 startEncoder;
    JorvHal_HdVencCscMode cscMode;
    const JorvHal_HdVencCscCoeff *cscCoefficients;
    const UInt32 *gammaCoeffs;
    JorvHal_HdVencAnalogConfig analogConfig;
    JorvHal_HdVencDvoConfig dvoConfig;
    JorvHal_HdVencOsdConfig osdConfig;
    JorvHal_HdVencMvConfig mvConfig;
    JorvHal_HdVencVbiConfig vbiConfig;
} JorvHal_HdVencConfig;

/* Output-stage settings derived from the output record. */
typedef struct {
    JorvHal_HdVencOutputColorSpace outColorSpace;
    UInt8 fmt; /* JorvHal_HdVencDvoFmt, or the analog format 0..2 (HD component) */
    JorvHal_HdVencDataSource dataSource;
    JorvHal_HdVencCscMode cscMode;
    const JorvHal_HdVencCscCoeff *cscCoefficients;
    struct {
        UInt32 dac0PwDn;
        UInt32 dac1PwDn;
        UInt32 dac2PwDn;
        UInt32 dacInvertData;
        UInt32 dac0RfPdn;
        UInt32 dac1RfPdn;
    } analogCfg;
    struct {
        UInt32 invtfidPol;
        UInt32 invtVsPol;
        UInt32 invtHsPol;
        UInt32 invtActsPol;
        JorvHal_HdVenc444to422 decimationMethod;
        UInt32 dvoOff;
    } dvoCfg;
} HdVenc_OutputCfg;

/* One row of the mode table. */
typedef struct {
    TRLX_ModeInfo mInfo;
    UInt32 dispMode;
    UInt32 osdFidSt1;
    UInt32 osdFidSt2;
} HdVenc_StdModeInfo;

#define JORVHAL_HDVENC_NUM_STD_MODES (14u)

/* Brightness: the level is the CSC offset, a 12-bit signed field. */
#define JORVHAL_HDVENC_BRIGHTNESS_MIN (-2048)
#define JORVHAL_HDVENC_BRIGHTNESS_MAX (2047)

/* The encoder object. */
typedef struct {
    UInt32 instId;
    UInt8 openCnt;
    UInt32 regsOvly; /* register block base address */
    UInt32 currModeIdx;
    UInt32 gRegBase; /* gamma-correction memory (never written) */
    JorvHal_HdVencConfig vencCfg;
    Jorv_DcOutputInfo output;
    Jorv_DcModeInfo mode;
    Jorv_OnChipEncoderOps enc[JORVHAL_VENC_MAX_PAIRED_ENC];
    UInt32 noOfEncs;
    HdVenc_OutputCfg outputCfg;
} HdVenc_Obj;

/* Initialises one object per table entry, in table order, programs the
 * default output stage (YUV 4:4:4, triple channel with embedded syncs) and
 * leaves each encoder stopped. A broken table is an assertion. */
void JorvHal_hdvencInit(UInt32 numInst, const JorvHal_HdVencInstParams *initParams);

/* NULL when the instance does not exist or is already open. */
JorvHal_Handle JorvHal_hdvencOpen(UInt32 instId);
/* 0, or -1 when the instance is not open. */
Int32 JorvHal_hdvencClose(JorvHal_Handle handle);

/* Output-record slots of the display controller. */
Int32 JorvHal_hdVencSetMode(JorvHal_Handle handle, Jorv_DcModeInfo *mode);
Int32 JorvHal_hdVencGetMode(JorvHal_Handle handle, Jorv_DcModeInfo *mode);
Int32 JorvHal_hdVencSetOutput(JorvHal_Handle handle, Jorv_DcOutputInfo *output);
void JorvHal_hdVencGetOutput(JorvHal_Handle handle, Jorv_DcOutputInfo *output);
Int32 JorvHal_hdvencStartVenc(JorvHal_Handle handle);
Int32 JorvHal_hdvencStopVenc(JorvHal_Handle handle);
Int32 JorvHal_hdvencResetVenc(JorvHal_Handle handle);
Int32 JorvHal_hdvencIoctl(JorvHal_Handle handle, UInt32 cmd, Ptr args, Ptr cmdStatusArgs);

/* Programs the timing registers from an image (used by set-mode); leaves
 * the encoder stopped. */
Int32 JorvHal_hdVencSetConfig(JorvHal_Handle handle, const JorvHal_HdVencConfig *vencCfg);

#endif
