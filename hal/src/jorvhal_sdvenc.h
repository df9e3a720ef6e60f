/*
 * SD video encoder (VENC) module: NTSC or PAL analog video (composite,
 * S-video or component) through up to four video DACs.
 *
 * One complete encoder configuration per standard lives in initialised
 * data; set-mode programs timing, modulation, filters and colour-space
 * converters from it, set-output selects the signal of each DAC. The
 * display controller is the only caller after initialisation and
 * serialises all calls.
 */
#ifndef JORVHAL_SDVENC_H
#define JORVHAL_SDVENC_H

#include "hal/regs/jorvhal_sdvencRegs.h"
#include "hal/src/jorvhal_onChipEnc.h"
#include "jorv_dctrl.h"
#include "trlx.h"

/* With a bound of 1 the single index below it is 0. */
#define JORVHAL_SDVENC_MAX_INST (1u)

/* The encoder's own scan-format code (one byte). */
#define JORV_SF_INTERLACED (0u)
#define JORV_SF_PROGRESSIVE (1u)

/* The UInt8 base keeps each selection to one byte. Composite needs one DAC, S-video two (Y and C)
   and component three (YG, UB, VR). Four DACs can therefore carry component plus composite (3 +
   1), but not component plus S-video (3 + 2). */
typedef enum : UInt8 {
    JORVHAL_SDVENC_DAC_SEL_CVBS = 0,
    JORVHAL_SDVENC_DAC_SEL_SVIDEO_Y = 1,
    JORVHAL_SDVENC_DAC_SEL_SVIDEO_C = 2,
    JORVHAL_SDVENC_DAC_SEL_COM_YG = 3,
    JORVHAL_SDVENC_DAC_SEL_COM_UB = 4,
    JORVHAL_SDVENC_DAC_SEL_COM_VR = 5
} JorvHal_SdVencDacSelection;

/* One value per DAC configuration, so the four DACs cannot mix normal and DC output. */
typedef enum : UInt8 {
    JORVHAL_SDVENC_DC_MODE_NORMAL = 0,
    JORVHAL_SDVENC_DC_MODE_DC = 1
} JorvHal_SdVencDacOutMode;

typedef enum : UInt8 {
    JORVHAL_SDVENC_VERT_SYNC_WID_30 = 0,
    JORVHAL_SDVENC_VERT_SYNC_WID_25 = 1
} JorvHal_SdVencVertSyncWidth;

typedef enum : UInt8 {
    JORVHAL_SDVENC_PIX_CLK_1X = 0,
    JORVHAL_SDVENC_PIX_CLK_2X = 1
} JorvHal_SdVencPixClk;

/* Line count and scan type are folded into one code. The configuration also has a separate
   scanFormat, so the two must agree: FMT_525I goes with JORV_SF_INTERLACED, FMT_525P with
   JORV_SF_PROGRESSIVE. */
typedef enum : UInt8 {
    JORVHAL_SDVENC_FMT_525I = 0,
    JORVHAL_SDVENC_FMT_625I = 1,
    JORVHAL_SDVENC_FMT_525P = 2,
    JORVHAL_SDVENC_FMT_625P = 3,
    JORVHAL_SDVENC_FMT_1080I = 4,
    JORVHAL_SDVENC_FMT_720P = 5,
    JORVHAL_SDVENC_FMT_1080P = 6
} JorvHal_SdVencFmt;

typedef enum : UInt8 {
    JORVHAL_SDVENC_POLARITY_ACTIVE_HIGH = 0,
    JORVHAL_SDVENC_POLARITY_ACTIVE_LOW = 1
} JorvHal_SdVencPolarity;

/* Picture to sync amplitude. Of a 1 V signal, 7:3 gives 700 mV picture and 300 mV sync; 10:4 gives
   about 714 mV and 286 mV. */
typedef enum : UInt8 {
    JORVHAL_SDVENC_PIC_SYNC_RAT_10_4 = 0,
    JORVHAL_SDVENC_PIC_SYNC_RAT_7_3 = 1
} JorvHal_SdVencPicSyncRatio;

typedef enum : UInt8 {
    JORVHAL_SDVENC_COLOR_MOD_NTSC = 0,
    JORVHAL_SDVENC_COLOR_MOD_PAL = 1,
    JORVHAL_SDVENC_COLOR_MOD_SECAM = 2
} JorvHal_SdVencColorModulation;

typedef enum : UInt8 {
    JORVHAL_SDVENC_OUTPUT_RGB = 0,
    JORVHAL_SDVENC_OUTPUT_YUV = 1
} JorvHal_SdVencOutputColorSpace;

/* The values work as a bit mask: odd is 1, even is 2 and both is 1 | 2 = 3. */
typedef enum : UInt8 {
    JORVHAL_SDVENC_CC_NO_DATA = 0,
    JORVHAL_SDVENC_CC_ODD_FIELD = 1,
    JORVHAL_SDVENC_CC_EVEN_FIELD = 2,
    JORVHAL_SDVENC_CC_BOTH_FIELDS = 3
} JorvHal_SdVencCcSelection;

typedef enum : UInt8 {
    JORVHAL_SDVENC_WSS_MODE0 = 0,
    JORVHAL_SDVENC_WSS_MODE1 = 1
} JorvHal_SdVencWssMode;

/* Each dacN selection is paired with its enableDacN. A zero-filled structure selects composite on
   the four DACs, because CVBS is 0, but has the enables off, so a selection alone does not mean
   that a signal is wanted. */
typedef struct {
    JorvHal_SdVencDacSelection dac0;
    JorvHal_SdVencDacSelection dac1;
    JorvHal_SdVencDacSelection dac2;
    JorvHal_SdVencDacSelection dac3;
    UInt32 enableDac0;
    UInt32 enableDac1;
    UInt32 enableDac2;
    UInt32 enableDac3;
    UInt32 dclevelControl;
    JorvHal_SdVencDacOutMode dcOutputMode;
    UInt32 invert;
} JorvHal_SdVencDacConfig;

/* Timing of the digital TV output and of the digital video output. */
typedef struct {
    /* A new timing must set the polarities on purpose: zero-filled data means active high. */
    JorvHal_SdVencPolarity hsPolarity;
    JorvHal_SdVencPolarity vsPolarity;
    JorvHal_SdVencPolarity fidPolarity;
    JorvHal_SdVencPolarity activVidPolarity;
    UInt32 hSyncStartPixel;
    UInt32 hSyncStopPixel;
    /* A vertical sync edge needs a line and a pixel, so vSyncStartPixel belongs with
       vSyncStartLine and vSyncStopPixel with vSyncStopLine. */
    UInt32 vSyncStartPixel;
    UInt32 vSyncStopPixel;
    UInt32 vSyncStartLine;
    UInt32 vSyncStopLine;
    UInt32 fidTogglePixelPosition;
    /* Each start line is paired with the id of the same suffix, one pair per field, while both
       share the one toggle pixel. Swapping only the ids would exchange the two fields. */
    UInt32 fidStartLine0;
    UInt32 fidId0;
    UInt32 fidStartLine1;
    UInt32 fidId1;
    /* One pixel range serves both line ranges; suffixes 0 and 1 tell the line ranges apart. */
    UInt32 avidStartPixel;
    UInt32 avidStopPixel;
    UInt32 avidStartLine0;
    UInt32 avidStopLine0;
    UInt32 avidStartLine1;
    UInt32 avidStopLine1;
} JorvHal_SdVencDtvConfig;

/* Repeats the digital TV layout field for field and adds horzDelay. The types are still distinct,
   so one cannot be assigned to the other, and a field added to one has to be added to the other by
   hand if both need it. */
typedef struct {
    JorvHal_SdVencPolarity hsPolarity;
    JorvHal_SdVencPolarity vsPolarity;
    JorvHal_SdVencPolarity fidPolarity;
    JorvHal_SdVencPolarity activVidPolarity;
    UInt32 hSyncStartPixel;
    UInt32 hSyncStopPixel;
    UInt32 vSyncStartPixel;
    UInt32 vSyncStopPixel;
    UInt32 vSyncStartLine;
    UInt32 vSyncStopLine;
    UInt32 fidTogglePixelPosition;
    UInt32 fidStartLine0;
    UInt32 fidId0;
    UInt32 fidStartLine1;
    UInt32 fidId1;
    UInt32 avidStartPixel;
    UInt32 avidStopPixel;
    UInt32 avidStartLine0;
    UInt32 avidStopLine0;
    UInt32 avidStartLine1;
    UInt32 avidStopLine1;
    UInt32 horzDelay;
} JorvHal_SdVencDvoConfig;

typedef struct {
    JorvHal_SdVencPolarity tvDetePolarity;
    UInt32 tvDeteStartPixel;
    UInt32 tvDeteStopPixel;
    UInt32 tvDeteStartLine;
    UInt32 teDeteStopLine;
} JorvHal_SdVencTvDetectConfig;

/* Carries no active-video polarity, unlike the two digital output configurations. */
typedef struct {
    JorvHal_SdVencPolarity hsPolarity;
    JorvHal_SdVencPolarity vsPolarity;
    JorvHal_SdVencPolarity fidPolarity;
    UInt32 fieldDetectionMode;
} JorvHal_SdVencSlaveConfig;

/* As in the digital outputs, one horizontal range is combined with two vertical ranges, suffixes 0
   and 1. */
typedef struct {
    UInt32 activeVidHorzStartPos;
    UInt32 activeVidHorzStopPos;
    UInt32 activeVidVertStarPos0;
    UInt32 activeVidVertStopPos0;
    UInt32 activeVidVertStarPos1;
    UInt32 activeVidVertStopPos1;
    UInt32 colorBurstStartPos;
    UInt32 colorBurstStopPos;
    UInt32 vbiReqStartPos;
    UInt32 vbiReqStopPos;
} JorvHal_SdVencEncoderTiming;

typedef struct {
    UInt32 synctipAmp;
    UInt32 syncAmp;
    JorvHal_SdVencPicSyncRatio pictSynRatio;
    UInt32 lumaLpfEnable;
    UInt32 chromaLpfEnable;
    JorvHal_SdVencColorModulation colorModulation;
    UInt32 yDelayAdjustment;
    UInt32 burstAmplitude;
    /* The limits are signed, unlike the amplitudes, since colour difference values swing around
       zero. In each pair the upper limit must not lie below the lower one, or no value fits
       between them. */
    Int32 yClipUpperLimit;
    Int32 yClipLowerLimit;
    Int32 uClipUpperLimit;
    Int32 uClipLowerLimit;
    Int32 vClipUpperLimit;
    Int32 vClipLowerLimit;
} JorvHal_SdVencCvbsConfig;

/* The three channels match the COM_YG, COM_UB and COM_VR DAC selections. Whether they carry YUV or
   RGB follows outColorSpace, so limits chosen for one colour space have to be reconsidered when it
   changes. */
typedef struct {
    UInt32 synctipAmp;
    UInt32 syncAmp;
    JorvHal_SdVencPicSyncRatio pictSynRatio;
    JorvHal_SdVencOutputColorSpace outColorSpace;
    UInt32 syncOnYOrG;
    UInt32 syncOnPbOrB;
    UInt32 syncOnPrOrR;
    Int32 yGUpperLimit;
    Int32 yGLowerLimit;
    Int32 uBUpperLimit;
    Int32 uBLowerLimit;
    Int32 vRUpperLimit;
    Int32 vRLowerLimit;
} JorvHal_SdVencComponentConfig;

typedef struct {
    JorvHal_SdVencCcSelection ccSelection;
    UInt32 ccDefaultData;
    UInt32 ccData0[2];
    UInt32 ccData1[2];
} JorvHal_SdVencCcConfig;

typedef struct {
    UInt32 word0;
    UInt32 word1;
    UInt32 word2;
    UInt32 crc;
    UInt32 group1;
    UInt32 group2;
    UInt32 group3;
    UInt32 group4;
    UInt32 enable;
    JorvHal_SdVencWssMode wssMode;
} JorvHal_SdVencWssConfig;

typedef struct {
    UInt32 typeBPacketHeader;
    UInt32 enable;
    UInt32 typeBPayLoad0;
    UInt32 typeBPayLoad1;
    UInt32 typeBPayLoad2;
    UInt32 typeBPayLoad3;
} JorvHal_SdVencCgmsConfig;

/* A 3 x 3 matrix with one offset per input and per output channel. The integers carry no scale of
   their own, so a new table must use the same fixed-point form as the existing ones. */
typedef struct {
    Int16 mulCoeff[3][3];
    Int16 inOff[3];
    Int16 outOff[3];
} JorvHal_SdVencCscCoeff;

/* The filter tables are reached through plain pointers, which carry no length. A table must
   therefore hold at least this many entries: 6 for a low-pass filter, 7 for an upsampling filter. */
#define JORVHAL_SDVENC_NUM_LPF_COEFF (6u)
#define JORVHAL_SDVENC_NUM_UPF_COEFF (7u)

/* The complete encoder configuration of one standard. */
typedef struct {
    UInt32 sdVencMode; /* TRLX_Standard */
    UInt32 enable;
    UInt8 scanFormat; /* JORV_SF_INTERLACED / JORV_SF_PROGRESSIVE */
    UInt32 FieldLineSym;
    UInt32 TestColorBar;
    UInt32 inputDataInv;
    UInt32 slave;
    /* The timing blocks below place their edges by pixel and line, so changing the raster totals
       means checking those positions too. */
    UInt32 totalPixels;
    UInt32 totalLines;
    UInt32 irqOutputStartPixel;
    UInt32 irqOutputStartLine;
    UInt32 gammaCorrEnable;
    UInt32 Upsampling2XEnable;
    UInt32 Dac2xOverSamplingEnable;
    JorvHal_SdVencVertSyncWidth vertSyncWidth;
    UInt32 blankingShapeEnable;
    UInt32 vbiEnable;
    JorvHal_SdVencPixClk pixelRateMultiplier;
    JorvHal_SdVencFmt fmt;
    JorvHal_SdVencDtvConfig dtvConfig;
    JorvHal_SdVencDvoConfig dvoConfig;
    JorvHal_SdVencTvDetectConfig tvDetectConfig;
    JorvHal_SdVencSlaveConfig slaveConfig;
    JorvHal_SdVencEncoderTiming encoderTiming;
    JorvHal_SdVencCvbsConfig cvbsConfig;
    JorvHal_SdVencComponentConfig componentConfig;
    JorvHal_SdVencDacConfig dacConfig;
    JorvHal_SdVencCcConfig ccConfig;
    JorvHal_SdVencWssConfig wssConfig;
    JorvHal_SdVencCgmsConfig cgmsConfig;
    /* Copying a configuration copies these pointers and not the tables behind them. The tables
       must outlive each copy, and an edit to a table shows in the copies that share it. */
    const JorvHal_SdVencCscCoeff *cvbsCoeffs;
    const JorvHal_SdVencCscCoeff *componentCoeffs;
    const Int16 *lumaLpfCoeffs;         /* JORVHAL_SDVENC_NUM_LPF_COEFF */
    const Int16 *chromaLpfCoeffs;       /* JORVHAL_SDVENC_NUM_LPF_COEFF */
    const Int16 *upSamplingCoeffs;      /* JORVHAL_SDVENC_NUM_UPF_COEFF */
    const Int16 *dacOverSamplingCoeffs; /* JORVHAL_SDVENC_NUM_UPF_COEFF */
    /* These four values belong to one standard. The NTSC subcarrier is about 3.58 MHz and the
       common PAL one about 4.43 MHz, so they cannot be carried over from one to the other. */
    UInt32 subCarrierIniPhase;
    UInt32 subCarrierFreqPar0;
    UInt32 subCarrierFreqPar1;
    UInt32 subCarrierFreqPar2;
} JorvHal_SdVencConfig;

/* The encoder object. */
typedef struct {
    UInt32 instId;
    /* Open fails on an object that is already open, so there is one holder at a time. */
    UInt8 openCnt;
    UInt32 regOvly; /* register block base address */
    /* Held by value: changing this copy leaves the configuration it was assigned from alone, apart
       from the shared coefficient tables. */
    JorvHal_SdVencConfig vencCfg;
    Jorv_DcModeInfo mode;
    Jorv_OnChipEncoderOps enc[JORVHAL_VENC_MAX_PAIRED_ENC];
    /* Number of enc entries in use; it must not exceed JORVHAL_VENC_MAX_PAIRED_ENC, the size of
       the array. */
    UInt32 noOfEncs;
    /* Separate from vencCfg.dacConfig. Writing one does not update the other, so code that changes
       the DAC routing must know which of them it means. */
    JorvHal_SdVencDacConfig dacConfig;
} SdVenc_Obj;

/* Initialises the object of the table's entry and routes composite video
 * to DAC0 (DACs 1 to 3 powered down). A broken table is an assertion. */
Int32 JorvHal_sdvencInit(UInt32 numInst, const JorvHal_SdVencInstParams *initParams);

/* NULL when the instance does not exist or is already open. */
JorvHal_Handle JorvHal_sdvencOpen(UInt32 instId);
/* 0, or -1 when the instance is not open. */
Int32 JorvHal_sdvencClose(JorvHal_Handle handle);

/* Output-record slots of the display controller. */
Int32 JorvHal_sdVencSetMode(JorvHal_Handle handle, Jorv_DcModeInfo *mode);
Int32 JorvHal_sdVencGetMode(JorvHal_Handle handle, Jorv_DcModeInfo *mode);
Int32 JorvHal_sdvencSetOutput(JorvHal_Handle handle, Jorv_DcOutputInfo *output);
/* Returns nothing, so unlike its neighbours it cannot report a failure to the caller. */
void JorvHal_sdvencGetOutput(JorvHal_Handle handle, Jorv_DcOutputInfo *output);
Int32 JorvHal_sdvencStartVenc(JorvHal_Handle handle);
Int32 JorvHal_sdvencStopVenc(JorvHal_Handle handle);
Int32 JorvHal_sdvencResetVenc(JorvHal_Handle handle);

#endif
