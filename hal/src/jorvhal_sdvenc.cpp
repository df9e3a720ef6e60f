/*
 * SD video encoder module (NTSC and PAL).
 */
#include "hal/src/jorvhal_sdvenc.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "tarnos/tarnos.h"

namespace {

// Drives the SD video encoder by turning one of two built-in configurations, NTSC or PAL, into a
// full set of register writes. The objects in SdVencObj are the shared state: JorvHal_sdvencInit
// fills them, and each handle points to one of them. Setting a mode copies a template into the
// object, programs the registers and passes the mode on to the paired encoders, but leaves the
// encoder stopped, so a start call must follow. DAC routing goes its own way through
// sdVencSetOutput, and the readback of it decodes the registers rather than the cached copy.
constexpr UInt32 SDVENC_INST_NONE = 0xFFFFFFFFu;
/* All ones: a sync edge that never comes (the PAL digital output's
 * horizontal sync). */
constexpr UInt32 SDVENC_NEVER = 0xFFFFFFFFu;

/* ------------------------------------------------------------ defaults */
const Int16 defaultLumaLpfCoeffs[JORVHAL_SDVENC_NUM_LPF_COEFF] = {0, 0, 0, 0, 32, 64};
// writeFilter packs this as 0x0C000000 (12 in the top byte) and 0x00002820 (32, then 40).
const Int16 defaultChromaLpfCoeffs[JORVHAL_SDVENC_NUM_LPF_COEFF] = {0, 0, 0, 12, 32, 40};
// The tables hold signed values, and each must fit in 8 bits because coeffBytes keeps only the low
// byte. Here -20 becomes 0xEC, so the second register word is 0x004EEC06.
const Int16 defaultLuma2xUpSampCoeffs[JORVHAL_SDVENC_NUM_UPF_COEFF] = {0, 0, 0, 0, 6, -20, 78};
const Int16 defaultDac2xOvrSampCoeffs[JORVHAL_SDVENC_NUM_UPF_COEFF] = {0, 0, 0, 0, 6, -20, 78};

// Rows two and three each sum to zero (-140 + 211 - 71 and -250 - 48 + 298), so three equal inputs
// cancel in them. Keep that balance when changing a coefficient. The PAL matrices below have the
// same property.
const JorvHal_SdVencCscCoeff defaultCvbsCscCoeffs_NTSC = {
    {{285, 55, 145}, {-140, 211, -71}, {-250, -48, 298}}, {0, 0, 0}, {157, 0, 0}};
const JorvHal_SdVencCscCoeff defaultComponentCscCoeffs_NTSC = {
    {{285, 55, 145}, {-140, 211, -71}, {-250, -48, 298}}, {0, 0, 0}, {157, 0, 0}};
const JorvHal_SdVencCscCoeff defaultCvbsCscCoeffs_PAL = {
    {{351, 68, 179}, {-173, 261, -88}, {-308, -60, 368}}, {0, 0, 0}, {0, 0, 0}};
const JorvHal_SdVencCscCoeff defaultComponentCscCoeffs_PAL = {
    {{351, 68, 179}, {-173, 261, -88}, {-308, -60, 368}}, {0, 0, 0}, {0, 0, 0}};

/* ---------------------------------------------------- built-in configurations */
constexpr JorvHal_SdVencConfig makeNtscCfg()
{
    // Value initialisation zeroes every field not assigned below. The code relies on this: null
    // coefficient pointers make sdVencProgram pick the default tables, and zero enables keep the
    // WSS and CGMS blocks off.
    JorvHal_SdVencConfig c{};
    c.sdVencMode = TRLX_STD_NTSC;
    c.scanFormat = JORV_SF_INTERLACED;
    c.totalPixels = 1716u;
    c.totalLines = 525u;
    c.Dac2xOverSamplingEnable = 1u;
    c.vertSyncWidth = JORVHAL_SDVENC_VERT_SYNC_WID_30;
    c.blankingShapeEnable = 1u;
    c.fmt = JORVHAL_SDVENC_FMT_525I;

    c.dtvConfig.hSyncStopPixel = 4u;
    c.dtvConfig.vSyncStartPixel = 5u;
    c.dtvConfig.vSyncStopPixel = 9u;
    c.dtvConfig.vSyncStartLine = 6u;
    c.dtvConfig.vSyncStopLine = 12u;
    c.dtvConfig.fidTogglePixelPosition = 8u;
    c.dtvConfig.fidStartLine0 = 14u;
    c.dtvConfig.fidId0 = 0u;
    c.dtvConfig.fidStartLine1 = 12u;
    c.dtvConfig.fidId1 = 1u;
    // Horizontal positions count two per pixel: 1682 - 242 = 1440, twice the 720 pixels in the
    // mode record. The DVO window and the encoder's active window keep the same span, so move
    // start and stop together.
    c.dtvConfig.avidStartPixel = 242u;
    c.dtvConfig.avidStopPixel = 1682u;
    c.dtvConfig.avidStartLine0 = 36u;
    c.dtvConfig.avidStopLine0 = 518u;
    c.dtvConfig.avidStartLine1 = 37u;
    c.dtvConfig.avidStopLine1 = 519u;

    c.dvoConfig.hSyncStartPixel = 0u;
    c.dvoConfig.hSyncStopPixel = 4u;
    c.dvoConfig.vSyncStartPixel = 5u;
    c.dvoConfig.vSyncStopPixel = 9u;
    c.dvoConfig.vSyncStartLine = 6u;
    c.dvoConfig.vSyncStopLine = 12u;
    c.dvoConfig.fidTogglePixelPosition = 8u;
    c.dvoConfig.fidStartLine0 = 14u;
    c.dvoConfig.fidId0 = 0u;
    c.dvoConfig.fidStartLine1 = 12u;
    c.dvoConfig.fidId1 = 1u;
    c.dvoConfig.avidStartPixel = 242u;
    c.dvoConfig.avidStopPixel = 1682u;
    c.dvoConfig.avidStartLine0 = 34u;
    c.dvoConfig.avidStopLine0 = 518u;
    c.dvoConfig.avidStartLine1 = 33u;
    c.dvoConfig.avidStopLine1 = 519u;

    c.tvDetectConfig.teDeteStopLine = 1u;
    c.slaveConfig.fieldDetectionMode = 3u;

    // Starts two counts after the DTV and DVO windows (244 against 242) and also stops two counts
    // later, so the span stays 1440.
    c.encoderTiming.activeVidHorzStartPos = 244u;
    c.encoderTiming.activeVidHorzStopPos = 1684u;
    c.encoderTiming.activeVidVertStarPos0 = 34u;
    c.encoderTiming.activeVidVertStopPos0 = 519u;
    c.encoderTiming.activeVidVertStarPos1 = 34u;
    c.encoderTiming.activeVidVertStopPos1 = 519u;
    c.encoderTiming.colorBurstStartPos = 143u;
    c.encoderTiming.colorBurstStopPos = 211u;

    c.cvbsConfig.synctipAmp = 188u;
    c.cvbsConfig.syncAmp = 836u;
    c.cvbsConfig.pictSynRatio = JORVHAL_SDVENC_PIC_SYNC_RAT_10_4;
    c.cvbsConfig.chromaLpfEnable = 1u;
    c.cvbsConfig.colorModulation = JORVHAL_SDVENC_COLOR_MOD_NTSC;
    c.cvbsConfig.burstAmplitude = 418u;
    // Luma limits are unsigned in effect, 0 to 4095, while the U and V limits are signed, -2048 to
    // 2047. All of them fit the 13-bit two's complement fields that pairS fills.
    c.cvbsConfig.yClipUpperLimit = 4095;
    c.cvbsConfig.yClipLowerLimit = 0;
    c.cvbsConfig.uClipUpperLimit = 2047;
    c.cvbsConfig.uClipLowerLimit = -2048;
    c.cvbsConfig.vClipUpperLimit = 2047;
    c.cvbsConfig.vClipLowerLimit = -2048;

    c.componentConfig.synctipAmp = 188u;
    c.componentConfig.syncAmp = 836u;
    c.componentConfig.pictSynRatio = JORVHAL_SDVENC_PIC_SYNC_RAT_10_4;
    c.componentConfig.outColorSpace = JORVHAL_SDVENC_OUTPUT_YUV;
    c.componentConfig.syncOnYOrG = 1u;
    c.componentConfig.yGUpperLimit = 4095;
    c.componentConfig.yGLowerLimit = 0;
    c.componentConfig.uBUpperLimit = 4095;
    c.componentConfig.uBLowerLimit = 0;
    c.componentConfig.vRUpperLimit = 4095;
    c.componentConfig.vRLowerLimit = 0;

    // sdVencProgram writes no DAC register, so these values do not reach the hardware when the
    // mode is set. They become the base for the next sdVencSetOutput call, which overrides every
    // enable but only the selections its format uses.
    c.dacConfig.dac0 = JORVHAL_SDVENC_DAC_SEL_CVBS;
    c.dacConfig.dac1 = JORVHAL_SDVENC_DAC_SEL_CVBS;
    c.dacConfig.dac2 = JORVHAL_SDVENC_DAC_SEL_CVBS;
    c.dacConfig.dac3 = JORVHAL_SDVENC_DAC_SEL_CVBS;
    c.dacConfig.enableDac0 = 1u;
    c.dacConfig.enableDac1 = 1u;
    c.dacConfig.enableDac2 = 1u;
    c.dacConfig.enableDac3 = 1u;

    c.subCarrierFreqPar0 = 135u;
    c.subCarrierFreqPar1 = 25u;
    c.subCarrierFreqPar2 = 33u;
    return c;
}

// Same scheme as the NTSC builder: anything not assigned stays zero and so selects the defaults.
constexpr JorvHal_SdVencConfig makePalCfg()
{
    JorvHal_SdVencConfig c{};
    c.sdVencMode = TRLX_STD_PAL;
    c.scanFormat = JORV_SF_INTERLACED;
    c.totalPixels = 1728u;
    c.totalLines = 625u;
    c.Dac2xOverSamplingEnable = 0u;
    c.vertSyncWidth = JORVHAL_SDVENC_VERT_SYNC_WID_25;
    c.blankingShapeEnable = 1u;
    c.fmt = JORVHAL_SDVENC_FMT_625I;

    c.dtvConfig.hSyncStopPixel = 5u;
    c.dtvConfig.vSyncStartPixel = 5u;
    c.dtvConfig.vSyncStopPixel = 9u;
    c.dtvConfig.vSyncStartLine = 12u;
    c.dtvConfig.vSyncStopLine = 22u;
    c.dtvConfig.fidTogglePixelPosition = 8u;
    c.dtvConfig.fidStartLine0 = 14u;
    c.dtvConfig.fidId0 = 0u;
    c.dtvConfig.fidStartLine1 = 12u;
    c.dtvConfig.fidId1 = 1u;
    // Again 1440 counts wide (1704 - 264), and 576 lines high for both line pairs (620 - 44 and
    // 621 - 45), which matches the height in the PAL mode record.
    c.dtvConfig.avidStartPixel = 264u;
    c.dtvConfig.avidStopPixel = 1704u;
    c.dtvConfig.avidStartLine0 = 44u;
    c.dtvConfig.avidStopLine0 = 620u;
    c.dtvConfig.avidStartLine1 = 45u;
    c.dtvConfig.avidStopLine1 = 621u;

    // pair keeps 13 bits of each value, so both edges reach the register as 8191. A line has only
    // 1728 counts, so that position is never reached.
    c.dvoConfig.hSyncStartPixel = SDVENC_NEVER;
    c.dvoConfig.hSyncStopPixel = SDVENC_NEVER;
    // Runs from 0 to totalPixels, the full width of a line. If totalPixels changes, the stop value
    // has to follow it.
    c.dvoConfig.vSyncStartPixel = 0u;
    c.dvoConfig.vSyncStopPixel = 1728u;
    c.dvoConfig.vSyncStartLine = 0u;
    c.dvoConfig.vSyncStopLine = 17u;
    c.dvoConfig.fidTogglePixelPosition = 6u;
    c.dvoConfig.fidStartLine0 = 12u;
    c.dvoConfig.fidId0 = 0u;
    c.dvoConfig.fidStartLine1 = 14u;
    c.dvoConfig.fidId1 = 1u;
    // Shifted 22 counts from the DTV window (286 against 264) with the same span of 1440; the line
    // window is shifted by four (48 against 44).
    c.dvoConfig.avidStartPixel = 286u;
    c.dvoConfig.avidStopPixel = 1726u;
    c.dvoConfig.avidStartLine0 = 48u;
    c.dvoConfig.avidStopLine0 = 624u;
    c.dvoConfig.avidStartLine1 = 49u;
    c.dvoConfig.avidStopLine1 = 625u;

    c.tvDetectConfig.teDeteStopLine = 1u;
    c.slaveConfig.fieldDetectionMode = 3u;

    c.encoderTiming.activeVidHorzStartPos = 264u;
    c.encoderTiming.activeVidHorzStopPos = 1704u;
    c.encoderTiming.activeVidVertStarPos0 = 45u;
    c.encoderTiming.activeVidVertStopPos0 = 620u;
    c.encoderTiming.activeVidVertStarPos1 = 45u;
    c.encoderTiming.activeVidVertStopPos1 = 620u;
    c.encoderTiming.colorBurstStartPos = 151u;
    c.encoderTiming.colorBurstStopPos = 212u;

    c.cvbsConfig.synctipAmp = 148u;
    c.cvbsConfig.syncAmp = 878u;
    c.cvbsConfig.pictSynRatio = JORVHAL_SDVENC_PIC_SYNC_RAT_7_3;
    c.cvbsConfig.chromaLpfEnable = 1u;
    c.cvbsConfig.colorModulation = JORVHAL_SDVENC_COLOR_MOD_PAL;
    c.cvbsConfig.burstAmplitude = 310u;
    c.cvbsConfig.yClipUpperLimit = 4095;
    c.cvbsConfig.yClipLowerLimit = 0;
    c.cvbsConfig.uClipUpperLimit = 2047;
    c.cvbsConfig.uClipLowerLimit = -2048;
    c.cvbsConfig.vClipUpperLimit = 2047;
    c.cvbsConfig.vClipLowerLimit = -2048;

    c.componentConfig.synctipAmp = 148u;
    c.componentConfig.syncAmp = 878u;
    c.componentConfig.pictSynRatio = JORVHAL_SDVENC_PIC_SYNC_RAT_7_3;
    c.componentConfig.outColorSpace = JORVHAL_SDVENC_OUTPUT_YUV;
    c.componentConfig.syncOnYOrG = 1u;
    c.componentConfig.yGUpperLimit = 4095;
    c.componentConfig.yGLowerLimit = 0;
    c.componentConfig.uBUpperLimit = 4095;
    c.componentConfig.uBLowerLimit = 0;
    c.componentConfig.vRUpperLimit = 4095;
    c.componentConfig.vRLowerLimit = 0;

    // As for NTSC, this is only the base for a later sdVencSetOutput. A composite request after a
    // PAL mode set therefore keeps the S-Video selections on DACs 1 to 3, but powers those DACs
    // down.
    c.dacConfig.dac0 = JORVHAL_SDVENC_DAC_SEL_CVBS;
    c.dacConfig.dac1 = JORVHAL_SDVENC_DAC_SEL_SVIDEO_Y;
    c.dacConfig.dac2 = JORVHAL_SDVENC_DAC_SEL_SVIDEO_C;
    c.dacConfig.dac3 = JORVHAL_SDVENC_DAC_SEL_SVIDEO_C;
    c.dacConfig.enableDac0 = 1u;
    c.dacConfig.enableDac1 = 0u;
    c.dacConfig.enableDac2 = 0u;
    c.dacConfig.enableDac3 = 0u;

    c.subCarrierFreqPar0 = 168u;
    c.subCarrierFreqPar1 = 2516u;
    c.subCarrierFreqPar2 = 16875u;
    return c;
}

// Both templates are built at compile time and never modified; JorvHal_sdVencSetMode works on a
// copy inside the object.
constexpr JorvHal_SdVencConfig sdVencNtscCfg = makeNtscCfg();
constexpr JorvHal_SdVencConfig sdVencPalCfg = makePalCfg();

/* Mode records of the two standards. */
constexpr Jorv_DcModeInfo makeMode(UInt32 standard, UInt32 height)
{
    // The remaining mode fields stay zero, including vencId, which is why JorvHal_sdVencGetMode
    // has to preserve the caller's value.
    Jorv_DcModeInfo m{};
    m.mInfo.standard = standard;
    m.mInfo.width = 720u;
    m.mInfo.height = height;
    m.mInfo.scanFormat = TRLX_SF_INTERLACED;
    return m;
}
// The order matters: JorvHal_sdVencSetMode uses index 0 for NTSC and index 1 for PAL.
constexpr Jorv_DcModeInfo standardModes[2] = {makeMode(TRLX_STD_NTSC, 480u), makeMode(TRLX_STD_PAL, 576u)};

// Objects are filled in the order of the init parameters, so an object's position need not equal
// its instId. The handles that sdVencObj accepts are addresses inside this array.
SdVenc_Obj SdVencObj[JORVHAL_SDVENC_MAX_INST];

/* --------------------------------------------------------------- helpers */
SdVenc_Obj *sdVencObj(JorvHal_Handle handle)
{
    // Each public call that takes a handle comes through here or repeats the check by calling this
    // function, so the rest of the code can use the object without testing it again.
    JORV_assert((NULL != handle));
    SdVenc_Obj *obj = static_cast<SdVenc_Obj *>(handle);
    /* Only this module's own objects are handles. */
    JORV_assert((obj >= &SdVencObj[0]));
    // The upper bound is exclusive: the address just past the last object is refused.
    JORV_assert((obj < &SdVencObj[JORVHAL_SDVENC_MAX_INST]));
    return obj;
}

// Offsets are in bytes from the instance's base address, so neighbouring 32-bit registers are 4
// apart. regOvly must be set before the first call.
void regWrite(const SdVenc_Obj *obj, UInt32 offset, UInt32 value) { Jorv_regWrite32(obj->regOvly + offset, value); }

// Reduces any nonzero value to 1. An enable given as 2 thus sets its bit instead of reaching the
// register field as 2.
UInt32 flag(UInt32 v) { return (0u != v) ? 1u : 0u; }

/* a in 12:0, b in 28:16, each masked to 13 bits (signed values as two's complement). */
UInt32 pair(UInt32 a, UInt32 b) { return JorvHal_SdVencPairLo::put(a) | JorvHal_SdVencPairHi::put(b); }
// The conversion to unsigned keeps the two's complement bits, and pair then cuts them to 13. For
// the limits 2047 and -2048 the result is 0x180007FF, with the first argument in the low half.
UInt32 pairS(Int32 a, Int32 b) { return pair(static_cast<UInt32>(a), static_cast<UInt32>(b)); }
// For a register that holds a single signed value; the upper half is written as zero.
UInt32 lo13(Int32 a) { return JorvHal_SdVencPairLo::put(static_cast<UInt32>(a)); }

/* Filter coefficients: 8 bits each, the first at bits 7:0. */
UInt32 coeffBytes(const Int16 *c, UInt32 count)
{
    // Takes at most four coefficients, since a fifth would need a shift by the full width of the
    // word. The mask matters for negative values: without it, the sign bits of one coefficient
    // would overwrite all the bytes above it.
    UInt32 v = 0u;
    for (UInt32 i = 0u; i < count; i++) {
        v |= JorvHal_SdVencCoeffByte::put(static_cast<UInt32>(c[i])) << (JORVHAL_SDVENC_FILTER_COEFF_BITS * i);
    }
    return v;
}

// Splits a table over two registers: the first four coefficients go to offset0 and the rest to
// offset1. numCoeff must be from 4 to 8, because the unsigned subtraction would wrap below 4 and
// coeffBytes can pack no more than four. The table must hold numCoeff entries, which also applies
// to tables supplied through the configuration.
void writeFilter(const SdVenc_Obj *obj, UInt32 offset0, UInt32 offset1, const Int16 *c, UInt32 numCoeff)
{
    regWrite(obj, offset0, coeffBytes(&c[0], 4u));
    regWrite(obj, offset1, coeffBytes(&c[4], numCoeff - 4u));
}

// Writes nine consecutive registers, three for each matrix row.
void writeCsc(const SdVenc_Obj *obj, UInt32 firstOffset, const JorvHal_SdVencCscCoeff *c)
{
    for (UInt32 row = 0u; row < 3u; row++) {
        // A row takes three 32-bit words, hence the step of 12 bytes: rows start at 0, 12 and 24
        // from firstOffset.
        const UInt32 at = firstOffset + 12u * row;
        // For row two of the NTSC matrix, -140 becomes 0x1F74 and 211 becomes 0x00D3, so the word
        // is 0x00D31F74.
        regWrite(obj, at, pairS(c->mulCoeff[row][0], c->mulCoeff[row][1]));
        // The third coefficient shares its word with the row's input offset; the output offset has
        // the next word to itself.
        regWrite(obj, at + 4u, pairS(c->mulCoeff[row][2], c->inOff[row]));
        regWrite(obj, at + 8u, lo13(c->outOff[row]));
    }
}

// Picks the two matrices independently: a null pointer falls back to the built-in one for the
// standard, so a configuration may supply just one of them.
void sdVencSetCscCoeffs(const JorvHal_SdVencConfig *cfg, const SdVenc_Obj *obj)
{
    // Anything other than NTSC gets the PAL defaults. JorvHal_sdVencSetMode admits only the two
    // standards, so no third one arrives here through it.
    const bool ntsc = (TRLX_STD_NTSC == cfg->sdVencMode);
    const JorvHal_SdVencCscCoeff *cvbs = cfg->cvbsCoeffs;
    const JorvHal_SdVencCscCoeff *cmpnt = cfg->componentCoeffs;
    if (NULL == cvbs) {
        cvbs = ntsc ? &defaultCvbsCscCoeffs_NTSC : &defaultCvbsCscCoeffs_PAL;
    }
    if (NULL == cmpnt) {
        cmpnt = ntsc ? &defaultComponentCscCoeffs_NTSC : &defaultComponentCscCoeffs_PAL;
    }
    writeCsc(obj, JORVHAL_SDVENC_CCSC_OFFSET(0), cvbs);
    writeCsc(obj, JORVHAL_SDVENC_MCSC_OFFSET(0), cmpnt);
}

// Packs the start line and the field identity for both fields into one word. The identities go
// through flag, so any nonzero identity counts as 1; the lines are passed as given.
UInt32 fidWord(UInt32 line0, UInt32 id0, UInt32 line1, UInt32 id1)
{
    return JorvHal_SdVencFidStartLine0::put(line0) | JorvHal_SdVencFidId0::put(flag(id0)) |
           JorvHal_SdVencFidStartLine1::put(line1) | JorvHal_SdVencFidId1::put(flag(id1));
}

/* The whole register image of a configuration, in the encoder's order. */
void sdVencProgram(const SdVenc_Obj *obj, const JorvHal_SdVencConfig *cfg)
{
    // Short names for the parts of the configuration. Nothing below changes cfg, and no step can
    // fail, so the caller gets no status.
    const JorvHal_SdVencDtvConfig *dtv = &cfg->dtvConfig;
    const JorvHal_SdVencDvoConfig *dvo = &cfg->dvoConfig;
    const JorvHal_SdVencEncoderTiming *et = &cfg->encoderTiming;
    const JorvHal_SdVencCvbsConfig *cv = &cfg->cvbsConfig;
    const JorvHal_SdVencComponentConfig *cm = &cfg->componentConfig;

    /* Stop the encoder first. */
    regWrite(obj, JORVHAL_SDVENC_VMOD_OFFSET, 0u);
    // The enable bit is left out on purpose of this word: the registers that follow are written
    // while the encoder is stopped, and JorvHal_sdvencStartVenc sets the bit later without
    // disturbing the mode bits written here.
    regWrite(obj, JORVHAL_SDVENC_VMOD_OFFSET,
             JorvHal_SdVencVmodInterlaced::put(JORV_SF_INTERLACED == cfg->scanFormat ? 1u : 0u) |
                 JorvHal_SdVencVmodFieldLineSym::put(flag(cfg->FieldLineSym)) | JorvHal_SdVencVmodColorBar::put(0u) |
                 JorvHal_SdVencVmodInputInv::put(flag(cfg->inputDataInv)));
    /* The encoder generates its own timing. */
    Jorv_regWriteField32(obj->regOvly + JORVHAL_SDVENC_SLAVE_OFFSET, JorvHal_SdVencSlaveEnable::MASK, 0u);
    // Pixels go in the low half and lines in the high half. NTSC with 1716 and 525 gives
    // 0x020D06B4; PAL with 1728 and 625 gives 0x027106C0.
    regWrite(obj, JORVHAL_SDVENC_SIZE_OFFSET, pair(cfg->totalPixels, cfg->totalLines));
    // Unlike the enables, the polarities do not pass through flag, so the configuration must
    // already hold them in the form the register takes. Both templates leave them at zero.
    regWrite(obj, JORVHAL_SDVENC_POL_OFFSET,
             JorvHal_SdVencPolDtvHs::put(dtv->hsPolarity) | JorvHal_SdVencPolDtvVs::put(dtv->vsPolarity) |
                 JorvHal_SdVencPolDtvFid::put(dtv->fidPolarity) | JorvHal_SdVencPolDtvAvid::put(dtv->activVidPolarity) |
                 JorvHal_SdVencPolDvoHs::put(dvo->hsPolarity) | JorvHal_SdVencPolDvoVs::put(dvo->vsPolarity) |
                 JorvHal_SdVencPolDvoFid::put(dvo->fidPolarity) | JorvHal_SdVencPolDvoAvid::put(dvo->activVidPolarity) |
                 JorvHal_SdVencPolTvDetect::put(cfg->tvDetectConfig.tvDetePolarity));

    regWrite(obj, JORVHAL_SDVENC_DTVS_OFFSET(0), pair(dtv->hSyncStartPixel, dtv->hSyncStopPixel));
    regWrite(obj, JORVHAL_SDVENC_DTVS_OFFSET(1), pair(dtv->vSyncStartPixel, dtv->vSyncStopPixel));
    regWrite(obj, JORVHAL_SDVENC_DTVS_OFFSET(2), pair(dtv->vSyncStartLine, dtv->vSyncStopLine));
    regWrite(obj, JORVHAL_SDVENC_DTVS_OFFSET(3), JorvHal_SdVencPairLo::put(dtv->fidTogglePixelPosition));
    regWrite(obj, JORVHAL_SDVENC_DTVS_OFFSET(4), fidWord(dtv->fidStartLine0, dtv->fidId0, dtv->fidStartLine1, dtv->fidId1));
    regWrite(obj, JORVHAL_SDVENC_DTVS_OFFSET(5), pair(dtv->avidStartPixel, dtv->avidStopPixel));
    regWrite(obj, JORVHAL_SDVENC_DTVS_OFFSET(6), pair(dtv->avidStartLine0, dtv->avidStopLine0));
    regWrite(obj, JORVHAL_SDVENC_DTVS_OFFSET(7), pair(dtv->avidStartLine1, dtv->avidStopLine1));

    regWrite(obj, JORVHAL_SDVENC_DVOS_OFFSET(0), pair(dvo->hSyncStartPixel, dvo->hSyncStopPixel));
    regWrite(obj, JORVHAL_SDVENC_DVOS_OFFSET(1), pair(dvo->vSyncStartPixel, dvo->vSyncStopPixel));
    regWrite(obj, JORVHAL_SDVENC_DVOS_OFFSET(2), pair(dvo->vSyncStartLine, dvo->vSyncStopLine));
    // The DVO version of this register also carries a horizontal delay in its high half, where the
    // DTV version above has only the toggle position.
    regWrite(obj, JORVHAL_SDVENC_DVOS_OFFSET(3), pair(dvo->fidTogglePixelPosition, dvo->horzDelay));
    regWrite(obj, JORVHAL_SDVENC_DVOS_OFFSET(4), fidWord(dvo->fidStartLine0, dvo->fidId0, dvo->fidStartLine1, dvo->fidId1));
    regWrite(obj, JORVHAL_SDVENC_DVOS_OFFSET(5), pair(dvo->avidStartPixel, dvo->avidStopPixel));
    regWrite(obj, JORVHAL_SDVENC_DVOS_OFFSET(6), pair(dvo->avidStartLine0, dvo->avidStopLine0));
    regWrite(obj, JORVHAL_SDVENC_DVOS_OFFSET(7), pair(dvo->avidStartLine1, dvo->avidStopLine1));

    regWrite(obj, JORVHAL_SDVENC_TVDETGP0_OFFSET,
             pair(cfg->tvDetectConfig.tvDeteStartPixel, cfg->tvDetectConfig.tvDeteStopPixel));
    regWrite(obj, JORVHAL_SDVENC_TVDETGP1_OFFSET,
             pair(cfg->tvDetectConfig.tvDeteStartLine, cfg->tvDetectConfig.teDeteStopLine));
    regWrite(obj, JORVHAL_SDVENC_IRQ0_OFFSET, pair(cfg->irqOutputStartPixel, cfg->irqOutputStartLine));

    regWrite(obj, JORVHAL_SDVENC_ECTL_OFFSET, 0u);
    // The blanking bit has inverted sense: it turns shaping off. It is compared with 1 instead of
    // using flag, so only a blankingShapeEnable of exactly 1 keeps shaping on, and 0 or 2 both set
    // the bit.
    regWrite(obj, JORVHAL_SDVENC_ECTL_OFFSET,
             JorvHal_SdVencEctlGamma::put(flag(cfg->gammaCorrEnable)) |
                 JorvHal_SdVencEctlUpsmp2x::put(flag(cfg->Upsampling2XEnable)) |
                 JorvHal_SdVencEctlDacOvrsmp2x::put(flag(cfg->Dac2xOverSamplingEnable)) |
                 JorvHal_SdVencEctlVsyncWidth::put(cfg->vertSyncWidth) |
                 JorvHal_SdVencEctlNoBlankShape::put(1u != cfg->blankingShapeEnable ? 1u : 0u) |
                 JorvHal_SdVencEctlVbi::put(flag(cfg->vbiEnable)) |
                 JorvHal_SdVencEctlPixRate::put(cfg->pixelRateMultiplier) | JorvHal_SdVencEctlFmt::put(cfg->fmt));

    regWrite(obj, JORVHAL_SDVENC_ETMG_OFFSET(0), pair(et->activeVidHorzStartPos, et->activeVidHorzStopPos));
    regWrite(obj, JORVHAL_SDVENC_ETMG_OFFSET(1), pair(et->activeVidVertStarPos0, et->activeVidVertStopPos0));
    regWrite(obj, JORVHAL_SDVENC_ETMG_OFFSET(2), pair(et->activeVidVertStarPos1, et->activeVidVertStopPos1));
    regWrite(obj, JORVHAL_SDVENC_ETMG_OFFSET(3),
             JorvHal_SdVencBurstStart::put(et->colorBurstStartPos) | JorvHal_SdVencBurstStop::put(et->colorBurstStopPos));
    regWrite(obj, JORVHAL_SDVENC_ETMG_OFFSET(4), pair(et->vbiReqStartPos, et->vbiReqStopPos));

    regWrite(obj, JORVHAL_SDVENC_CVBS0_OFFSET,
             JorvHal_SdVencSynctipAmp::put(cv->synctipAmp) | JorvHal_SdVencSyncAmp::put(cv->syncAmp));
    regWrite(obj, JORVHAL_SDVENC_CVBS1_OFFSET, 0u);
    regWrite(obj, JORVHAL_SDVENC_CVBS1_OFFSET,
             JorvHal_SdVencCvbsPicSyncRatio::put(cv->pictSynRatio) | JorvHal_SdVencCvbsLumaLpf::put(flag(cv->lumaLpfEnable)) |
                 JorvHal_SdVencCvbsChromaLpf::put(flag(cv->chromaLpfEnable)) |
                 JorvHal_SdVencCvbsColorMod::put(cv->colorModulation) | JorvHal_SdVencCvbsYDelay::put(cv->yDelayAdjustment) |
                 JorvHal_SdVencCvbsBurstAmp::put(cv->burstAmplitude));
    // The upper limit goes in the low half and the lower limit in the high half. Swapping the
    // arguments would exchange the two bounds.
    regWrite(obj, JORVHAL_SDVENC_CYGCLP_OFFSET, pairS(cv->yClipUpperLimit, cv->yClipLowerLimit));
    regWrite(obj, JORVHAL_SDVENC_CUBCLP_OFFSET, pairS(cv->uClipUpperLimit, cv->uClipLowerLimit));
    regWrite(obj, JORVHAL_SDVENC_CVRCLP_OFFSET, pairS(cv->vClipUpperLimit, cv->vClipLowerLimit));

    regWrite(obj, JORVHAL_SDVENC_CMPNT0_OFFSET,
             JorvHal_SdVencSynctipAmp::put(cm->synctipAmp) | JorvHal_SdVencSyncAmp::put(cm->syncAmp));
    regWrite(obj, JORVHAL_SDVENC_CMPNT1_OFFSET, 0u);
    regWrite(obj, JORVHAL_SDVENC_CMPNT1_OFFSET,
             JorvHal_SdVencCmpntPicSyncRatio::put(cm->pictSynRatio) |
                 JorvHal_SdVencCmpntRgb::put(JORVHAL_SDVENC_OUTPUT_RGB == cm->outColorSpace ? 1u : 0u) |
                 JorvHal_SdVencCmpntSyncOnYG::put(flag(cm->syncOnYOrG)) |
                 JorvHal_SdVencCmpntSyncOnPbB::put(flag(cm->syncOnPbOrB)) |
                 JorvHal_SdVencCmpntSyncOnPrR::put(flag(cm->syncOnPrOrR)));
    regWrite(obj, JORVHAL_SDVENC_MYGCLP_OFFSET, pairS(cm->yGUpperLimit, cm->yGLowerLimit));
    regWrite(obj, JORVHAL_SDVENC_MUBCLP_OFFSET, pairS(cm->uBUpperLimit, cm->uBLowerLimit));
    regWrite(obj, JORVHAL_SDVENC_MVRCLP_OFFSET, pairS(cm->vRUpperLimit, cm->vRLowerLimit));

    // Must see the same cfg as the rest of the image, because the default matrices depend on its
    // sdVencMode.
    sdVencSetCscCoeffs(cfg, obj);

    // Each of the four filters uses the caller's table if there is one and the built-in table
    // otherwise. All are written whether or not the matching filter is enabled, so the register
    // contents do not depend on what was programmed before.
    writeFilter(obj, JORVHAL_SDVENC_YLPF0_OFFSET, JORVHAL_SDVENC_YLPF1_OFFSET,
                (NULL != cfg->lumaLpfCoeffs) ? cfg->lumaLpfCoeffs : defaultLumaLpfCoeffs, JORVHAL_SDVENC_NUM_LPF_COEFF);
    writeFilter(obj, JORVHAL_SDVENC_CLPF0_OFFSET, JORVHAL_SDVENC_CLPF1_OFFSET,
                (NULL != cfg->chromaLpfCoeffs) ? cfg->chromaLpfCoeffs : defaultChromaLpfCoeffs,
                JORVHAL_SDVENC_NUM_LPF_COEFF);
    writeFilter(obj, JORVHAL_SDVENC_UPF0_OFFSET, JORVHAL_SDVENC_UPF1_OFFSET,
                (NULL != cfg->upSamplingCoeffs) ? cfg->upSamplingCoeffs : defaultLuma2xUpSampCoeffs,
                JORVHAL_SDVENC_NUM_UPF_COEFF);
    writeFilter(obj, JORVHAL_SDVENC_DUPF0_OFFSET, JORVHAL_SDVENC_DUPF1_OFFSET,
                (NULL != cfg->dacOverSamplingCoeffs) ? cfg->dacOverSamplingCoeffs : defaultDac2xOvrSampCoeffs,
                JORVHAL_SDVENC_NUM_UPF_COEFF);

    const JorvHal_SdVencCcConfig *cc = &cfg->ccConfig;
    regWrite(obj, JORVHAL_SDVENC_L21CTL_OFFSET, 0u);
    regWrite(obj, JORVHAL_SDVENC_L21CTL_OFFSET,
             JorvHal_SdVencL21Selection::put(cc->ccSelection) | JorvHal_SdVencL21DefaultData::put(cc->ccDefaultData));
    // Each data register takes two bytes of one array: ccData0 goes to L21DO and ccData1 to L21DE,
    // with index 0 in the Byte0 field and index 1 in Byte1.
    regWrite(obj, JORVHAL_SDVENC_L21DO_OFFSET,
             JorvHal_SdVencL21Byte1::put(cc->ccData0[1]) | JorvHal_SdVencL21Byte0::put(cc->ccData0[0]));
    regWrite(obj, JORVHAL_SDVENC_L21DE_OFFSET,
             JorvHal_SdVencL21Byte1::put(cc->ccData1[1]) | JorvHal_SdVencL21Byte0::put(cc->ccData1[0]));

    const JorvHal_SdVencWssConfig *wss = &cfg->wssConfig;
    // Clearing comes first and unconditionally, so a configuration without WSS switches off what
    // an earlier one enabled.
    regWrite(obj, JORVHAL_SDVENC_WSS_OFFSET, 0u);
    if (0u != wss->enable) {
        UInt32 v;
        // The two layouts share one register: mode 0 uses three words and a CRC, and any other
        // mode uses four groups. The CRC is taken from the configuration and not computed here, so
        // it must match the words.
        if (JORVHAL_SDVENC_WSS_MODE0 == wss->wssMode) {
            v = JorvHal_SdVencWssWord0::put(wss->word0) | JorvHal_SdVencWssWord1::put(wss->word1) |
                JorvHal_SdVencWssWord2::put(wss->word2) | JorvHal_SdVencWssCrc::put(wss->crc);
        } else {
            v = JorvHal_SdVencWssGroup1::put(wss->group1) | JorvHal_SdVencWssGroup2::put(wss->group2) |
                JorvHal_SdVencWssGroup3::put(wss->group3) | JorvHal_SdVencWssGroup4::put(wss->group4);
        }
        // The enable bit goes in the same write as the data, so the block is never enabled with an
        // empty payload.
        regWrite(obj, JORVHAL_SDVENC_WSS_OFFSET, v | JorvHal_SdVencWssEnable::put(1u));
    }

    const JorvHal_SdVencCgmsConfig *cgms = &cfg->cgmsConfig;
    regWrite(obj, JORVHAL_SDVENC_VIDBCTL_OFFSET, 0u);
    // Needs exactly 1, whereas WSS accepts any nonzero enable. Otherwise the control register
    // stays zero and the payload registers keep their earlier contents.
    if (1u == cgms->enable) {
        regWrite(obj, JORVHAL_SDVENC_VIDBCTL_OFFSET,
                 JorvHal_SdVencVidbHeader::put(cgms->typeBPacketHeader) | JorvHal_SdVencVidbEnable::put(1u));
        regWrite(obj, JORVHAL_SDVENC_VIDBDATA_OFFSET(0), cgms->typeBPayLoad0);
        regWrite(obj, JORVHAL_SDVENC_VIDBDATA_OFFSET(1), cgms->typeBPayLoad1);
        regWrite(obj, JORVHAL_SDVENC_VIDBDATA_OFFSET(2), cgms->typeBPayLoad2);
        regWrite(obj, JORVHAL_SDVENC_VIDBDATA_OFFSET(3), cgms->typeBPayLoad3);
    }

    regWrite(obj, JORVHAL_SDVENC_SCCTL0_OFFSET,
             JorvHal_SdVencScIniPhase::put(cfg->subCarrierIniPhase) | JorvHal_SdVencScFreqPar0::put(cfg->subCarrierFreqPar0));
    regWrite(obj, JORVHAL_SDVENC_SCCTL1_OFFSET,
             JorvHal_SdVencScFreqPar1::put(cfg->subCarrierFreqPar1) | JorvHal_SdVencScFreqPar2::put(cfg->subCarrierFreqPar2));
}

// Builds the selection word for all four DACs. The register has power-down bits where the
// configuration has enables, so the sense is inverted: an enable of 0 sets the bit.
UInt32 dacSelWord(const JorvHal_SdVencDacConfig *dac)
{
    const UInt32 sel[JORVHAL_SDVENC_NUM_DACS] = {dac->dac0, dac->dac1, dac->dac2, dac->dac3};
    const UInt32 en[JORVHAL_SDVENC_NUM_DACS] = {dac->enableDac0, dac->enableDac1, dac->enableDac2, dac->enableDac3};
    UInt32 v = 0u;
    for (UInt32 n = 0u; n < JORVHAL_SDVENC_NUM_DACS; n++) {
        // The mask confines each selection to its own field, so an oversized value cannot spill
        // into a neighbour's. A disabled DAC still has its selection written.
        v |= (sel[n] << JORVHAL_SDVENC_DACSEL_SEL_SHIFT(n)) & JORVHAL_SDVENC_DACSEL_SEL_MASK(n);
        if (0u == en[n]) {
            v |= JORVHAL_SDVENC_DACSEL_PWDN_MASK(n);
        }
    }
    return v;
}

// DC level, DC output mode and inversion. The format cases in sdVencSetOutput leave these fields
// alone, so they carry over from the stored configuration.
UInt32 dacTstWord(const JorvHal_SdVencDacConfig *dac)
{
    return JorvHal_SdVencDactstDcLevel::put(dac->dclevelControl) | JorvHal_SdVencDactstDcMode::put(dac->dcOutputMode) |
           JorvHal_SdVencDactstInvert::put(flag(dac->invert));
}

// Reverses the selection part of dacSelWord for DAC n, which must be below
// JORVHAL_SDVENC_NUM_DACS.
JorvHal_SdVencDacSelection dacSel(UInt32 word, UInt32 n)
{
    return static_cast<JorvHal_SdVencDacSelection>((word & JORVHAL_SDVENC_DACSEL_SEL_MASK(n)) >>
                                                   JORVHAL_SDVENC_DACSEL_SEL_SHIFT(n));
}

// Undoes the inversion in dacSelWord: a clear power-down bit reads back as enabled.
UInt32 dacEnabled(UInt32 word, UInt32 n) { return (0u == (word & JORVHAL_SDVENC_DACSEL_PWDN_MASK(n))) ? 1u : 0u; }

// Maps an analog format to DAC selections and enables, writes the two DAC registers and then
// records the result. Shared by init and by the public set-output call.
Int32 sdVencSetOutput(SdVenc_Obj *obj, UInt32 aFmt)
{
    /* Work on a copy: a refused format changes nothing. */
    JorvHal_SdVencDacConfig dac = obj->vencCfg.dacConfig;
    // Each case sets all four enables, so nothing stays on from an earlier format: going from
    // component to composite powers down DACs 1 and 2. Selections of unused DACs are left as they
    // were.
    switch (aFmt) {
    case JORV_DC_A_OUTPUT_COMPOSITE:
        dac.dac0 = JORVHAL_SDVENC_DAC_SEL_CVBS;
        dac.enableDac0 = 1u;
        dac.enableDac1 = 0u;
        dac.enableDac2 = 0u;
        dac.enableDac3 = 0u;
        break;
    case JORV_DC_A_OUTPUT_SVIDEO:
        dac.dac0 = JORVHAL_SDVENC_DAC_SEL_SVIDEO_Y;
        dac.dac1 = JORVHAL_SDVENC_DAC_SEL_SVIDEO_C;
        dac.enableDac0 = 1u;
        dac.enableDac1 = 1u;
        dac.enableDac2 = 0u;
        dac.enableDac3 = 0u;
        break;
    case JORV_DC_A_OUTPUT_COMPONENT:
        // DAC1 carries VR and DAC2 carries UB, not the other way round.
        dac.dac0 = JORVHAL_SDVENC_DAC_SEL_COM_YG;
        dac.dac1 = JORVHAL_SDVENC_DAC_SEL_COM_VR;
        dac.dac2 = JORVHAL_SDVENC_DAC_SEL_COM_UB;
        dac.enableDac0 = 1u;
        dac.enableDac1 = 1u;
        dac.enableDac2 = 1u;
        dac.enableDac3 = 0u;
        break;
    default:
        JORV_ERRPRINT("EINVALID_PARAMS: Unsupported analog output format %u\n", (unsigned)aFmt);
        return TRLX_EINVALID_PARAMS;
    }
    regWrite(obj, JORVHAL_SDVENC_DACSEL_OFFSET, dacSelWord(&dac));
    regWrite(obj, JORVHAL_SDVENC_DACTST_OFFSET, dacTstWord(&dac));
    // Both copies are updated. vencCfg.dacConfig is the starting point for the next call, while
    // dacConfig is the one JorvHal_sdvencGetOutput refreshes from the registers.
    obj->vencCfg.dacConfig = dac;
    obj->dacConfig = dac;
    return TRLX_SOK;
}

} // namespace

// Resets all objects and then sets up the first numInst of them. With numInst at zero, every
// object is left marked unused.
Int32 JorvHal_sdvencInit(UInt32 numInst, const JorvHal_SdVencInstParams *initParams)
{
    JORV_assert((NULL != initParams));
    JORV_assert((numInst <= JORVHAL_SDVENC_MAX_INST));

    // This also erases open counts and the paired encoders' callbacks from an earlier run, so
    // callbacks have to be registered after init.
    memset(SdVencObj, 0, sizeof(SdVencObj));
    for (SdVenc_Obj &obj : SdVencObj) {
        // Zeroing alone is not enough, since 0 is itself a valid instance id and an unused object
        // would look like instance 0.
        obj.instId = SDVENC_INST_NONE;
    }
    for (UInt32 instCnt = 0u; instCnt < numInst; instCnt++) {
        const JorvHal_SdVencInstParams *prm = &initParams[instCnt];
        JORV_assert((initParams[instCnt].instId < JORVHAL_SDVENC_MAX_INST));
        JORV_assert((prm->pairedEncCnt <= JORVHAL_VENC_MAX_PAIRED_ENC));
        // Every register access is built on this address, and the first one happens at the end of
        // this loop pass.
        JORV_assert((0u != prm->baseAddress));

        SdVenc_Obj *obj = &SdVencObj[instCnt];
        obj->instId = prm->instId;
        obj->openCnt = 0u;
        obj->regOvly = prm->baseAddress;
        obj->noOfEncs = prm->pairedEncCnt;
        // Only the ids are known here. The callbacks stay null, and the mode calls skip entries
        // whose callback is null.
        for (UInt32 i = 0u; i < prm->pairedEncCnt; i++) {
            obj->enc[i].encId = prm->encIds[i];
        }
        memset(&obj->dacConfig, 0, sizeof(obj->dacConfig));
        /* Composite video on DAC0 until the display controller says otherwise. */
        (void)sdVencSetOutput(obj, JORV_DC_A_OUTPUT_COMPOSITE);
    }
    return TRLX_SOK;
}

JorvHal_Handle JorvHal_sdvencOpen(UInt32 instId)
{
    // Declared before the return, so it lives until the helper has finished with the shared
    // objects.
    Tarnos_MaskLock lock;
    return JorvHal_vencOpenObj(SdVencObj, instId);
}

Int32 JorvHal_sdvencClose(JorvHal_Handle handle)
{
    // The handle is checked before the lock is taken; only the helper's work on the object runs
    // under it.
    SdVenc_Obj *obj = sdVencObj(handle);
    Tarnos_MaskLock lock;
    return JorvHal_vencCloseObj(obj);
}

// Selects a template by standard alone. Width, height and scan format in the caller's record do
// not affect the registers. The encoder is stopped afterwards, even if it was running, until
// JorvHal_sdvencStartVenc is called.
Int32 JorvHal_sdVencSetMode(JorvHal_Handle handle, Jorv_DcModeInfo *mode)
{
    SdVenc_Obj *obj = sdVencObj(handle);
    JORV_assert((NULL != mode));

    const JorvHal_SdVencConfig *tmpl;
    const Jorv_DcModeInfo *stdMode;
    if (TRLX_STD_NTSC == mode->mInfo.standard) {
        tmpl = &sdVencNtscCfg;
        stdMode = &standardModes[0];
    } else if (TRLX_STD_PAL == mode->mInfo.standard) {
        tmpl = &sdVencPalCfg;
        stdMode = &standardModes[1];
    } else {
        // Refused before anything is written, so the previous mode stays in force.
        JORV_ERRPRINT("EFAIL: Standard %u is not supported by the SD encoder\n", (unsigned)mode->mInfo.standard);
        return TRLX_EFAIL;
    }

    // Replaces the whole stored configuration, including its DAC part. The DAC registers are not
    // touched, so the current output routing continues.
    obj->vencCfg = *tmpl;
    sdVencProgram(obj, &obj->vencCfg);
    // Records the built-in description and not the caller's, so a later get returns the standard's
    // true size. The paired encoders below do receive the caller's record.
    obj->mode = *stdMode;

    for (UInt32 i = 0u; i < obj->noOfEncs; i++) {
        if (NULL != obj->enc[i].setModeEnc) {
            const Int32 status = obj->enc[i].setModeEnc(obj->enc[i].handle, mode);
            if (TRLX_SOK != status) {
                // The first failure ends the loop: later encoders are not called, while this
                // encoder has already been programmed and its new mode recorded.
                return status;
            }
        }
    }
    return TRLX_SOK;
}

// Reports the mode last recorded by JorvHal_sdVencSetMode. Before the first set, the record is all
// zero apart from the caller's vencId.
Int32 JorvHal_sdVencGetMode(JorvHal_Handle handle, Jorv_DcModeInfo *mode)
{
    SdVenc_Obj *obj = sdVencObj(handle);
    JORV_assert((NULL != mode));

    // Saved because the structure assignment below overwrites the caller's whole record.
    const UInt32 vencId = mode->vencId;
    *mode = obj->mode;
    for (UInt32 i = 0u; i < obj->noOfEncs; i++) {
        if (NULL != obj->enc[i].getModeEnc) {
            // A fresh copy for each encoder, discarded afterwards: the answers do not change the
            // result. A failing encoder ends the loop, but the call still returns success.
            Jorv_DcModeInfo scratch = obj->mode;
            if (TRLX_SOK != obj->enc[i].getModeEnc(obj->enc[i].handle, &scratch)) {
                break;
            }
        }
    }
    mode->vencId = vencId;
    return TRLX_SOK;
}

// An unsupported format returns an error and leaves both registers and stored configuration
// unchanged.
Int32 JorvHal_sdvencSetOutput(JorvHal_Handle handle, Jorv_DcOutputInfo *output)
{
    SdVenc_Obj *obj = sdVencObj(handle);
    JORV_assert((NULL != output));
    return sdVencSetOutput(obj, output->aFmt);
}

// Decodes the DAC registers back into a format. It refreshes dacConfig on the way but not
// vencCfg.dacConfig, so reading does not alter the base of the next set-output call.
void JorvHal_sdvencGetOutput(JorvHal_Handle handle, Jorv_DcOutputInfo *output)
{
    SdVenc_Obj *obj = sdVencObj(handle);
    JORV_assert((NULL != output));

    const UInt32 sel = Jorv_regRead32(obj->regOvly + JORVHAL_SDVENC_DACSEL_OFFSET);
    const UInt32 tst = Jorv_regRead32(obj->regOvly + JORVHAL_SDVENC_DACTST_OFFSET);
    JorvHal_SdVencDacConfig *dac = &obj->dacConfig;
    dac->dac0 = dacSel(sel, 0u);
    dac->dac1 = dacSel(sel, 1u);
    dac->dac2 = dacSel(sel, 2u);
    dac->dac3 = dacSel(sel, 3u);
    dac->enableDac0 = dacEnabled(sel, 0u);
    dac->enableDac1 = dacEnabled(sel, 1u);
    dac->enableDac2 = dacEnabled(sel, 2u);
    dac->enableDac3 = dacEnabled(sel, 3u);
    dac->dclevelControl = JorvHal_SdVencDactstDcLevel::get(tst);
    dac->dcOutputMode = static_cast<JorvHal_SdVencDacOutMode>(JorvHal_SdVencDactstDcMode::get(tst));
    dac->invert = JorvHal_SdVencDactstInvert::get(tst);

    // DAC0's selection decides first, as each format puts a different signal there. After an
    // S-Video request, DAC0 reads as SVIDEO_Y with DACs 0 and 1 enabled, so the second test
    // matches. If none matches, aFmt keeps the value it had on entry.
    if ((JORVHAL_SDVENC_DAC_SEL_CVBS == dac->dac0) && (0u != dac->enableDac0)) {
        output->aFmt = JORV_DC_A_OUTPUT_COMPOSITE;
    } else if ((JORVHAL_SDVENC_DAC_SEL_SVIDEO_Y == dac->dac0) && (0u != dac->enableDac0) && (0u != dac->enableDac1)) {
        output->aFmt = JORV_DC_A_OUTPUT_SVIDEO;
    } else if (JORVHAL_SDVENC_DAC_SEL_COM_YG == dac->dac0) {
        output->aFmt = JORV_DC_A_OUTPUT_COMPONENT;
    }
}

// Sets only the enable bit, keeping the scan and input bits from sdVencProgram, and then starts
// the paired encoders. A mode must have been set before. The returned status comes from the paired
// encoders alone.
Int32 JorvHal_sdvencStartVenc(JorvHal_Handle handle)
{
    SdVenc_Obj *obj = sdVencObj(handle);
    Jorv_regWriteField32(obj->regOvly + JORVHAL_SDVENC_VMOD_OFFSET, JorvHal_SdVencVmodEnable::MASK,
                         JorvHal_SdVencVmodEnable::put(1u));
    return Jorv_onChipEncRunEach(obj->enc, obj->noOfEncs, &Jorv_OnChipEncoderOps::startEnc);
}

// Clears only the enable bit, so a later start resumes with the same configuration. This encoder
// stops before the paired ones.
Int32 JorvHal_sdvencStopVenc(JorvHal_Handle handle)
{
    SdVenc_Obj *obj = sdVencObj(handle);
    Jorv_regWriteField32(obj->regOvly + JORVHAL_SDVENC_VMOD_OFFSET, JorvHal_SdVencVmodEnable::MASK, 0u);
    return Jorv_onChipEncRunEach(obj->enc, obj->noOfEncs, &Jorv_OnChipEncoderOps::stopEnc);
}

// Touches no register and no stored state; mode and DAC routing are the same afterwards.
Int32 JorvHal_sdvencResetVenc(JorvHal_Handle handle)
{
    (void)sdVencObj(handle);
    return TRLX_SOK;
}
