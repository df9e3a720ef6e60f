/*
 * Deinterlacer (DEI_REG0..DEI_REG14) and noise filter (NF_REG0..NF_REG9)
 * register blocks.
 */
#ifndef JORVHAL_DEI_REGS_H
#define JORVHAL_DEI_REGS_H

#include "tarnos/tarnos_regaccess.h"

/* Describes the deinterlacer and noise filter registers as constants and bit-field types for code
   that reads and writes them. A register is reached by its block base plus four bytes per register
   number. Some registers hold settings from more than one group, so the KEEP masks name the bits
   that an update has to carry over from the old word. Wider fields such as JorvHal_DeiReg3Edi
   overlay several narrow ones, so that a group can be replaced in one step. */
#define JORVHAL_DEI_BASE_ADDRESS (0x48100600u)
#define JORVHAL_DEI_NUM_REGS     (15u)
#define JORVHAL_DEI_REG_OFFSET(n) ((UInt32)(n) * 4u)

/* DEI_REG0 */
typedef Jorv_RegField<0, 11> JorvHal_DeiReg0Width;
typedef Jorv_RegField<16, 11> JorvHal_DeiReg0Height;
typedef Jorv_RegField<29, 1> JorvHal_DeiReg0Progressive;
typedef Jorv_RegField<30, 1> JorvHal_DeiReg0FieldFlush;
#define JORVHAL_DEI_REG0_KEEP (0x0000F800u | 0x18000000u)   /* bits 11-15, 27-28 */
/* DEI_REG1 */
typedef Jorv_RegField<0, 1> JorvHal_DeiReg1TempMaxBypass;
typedef Jorv_RegField<1, 1> JorvHal_DeiReg1SpatMaxBypass;
/* DEI_REG2 */
typedef Jorv_RegField<0, 8> JorvHal_DeiReg2SfScThr0;
typedef Jorv_RegField<8, 8> JorvHal_DeiReg2SfScThr1;
typedef Jorv_RegField<16, 8> JorvHal_DeiReg2SfScThr2;
typedef Jorv_RegField<24, 4> JorvHal_DeiReg2MvCorThr;
typedef Jorv_RegField<28, 4> JorvHal_DeiReg2MvstmMaxCorThr;
/* DEI_REG3 */
typedef Jorv_RegField<0, 2> JorvHal_DeiReg3InpMode;
typedef Jorv_RegField<2, 1> JorvHal_DeiReg3TempInp;
typedef Jorv_RegField<3, 1> JorvHal_DeiReg3TempInpChroma;
/* Overlays the three fields above: input mode 2 with both temporal flags set is 2 | 4 | 8 = 0xE. */
typedef Jorv_RegField<0, 4> JorvHal_DeiReg3Edi;            /* bits 0-3 */
/* The three fields below fill bits 8 to 31, so an update of them replaces the upper 24 bits and
   must leave JorvHal_DeiReg3Edi in the low byte alone. */
#define JORVHAL_DEI_REG3_ADV_KEEP (0x000000FFu)   /* bits 0-7: not advanced-configuration fields, kept */
typedef Jorv_RegField<8, 8> JorvHal_DeiReg3Chroma3DCorThr;
typedef Jorv_RegField<16, 8> JorvHal_DeiReg3DetCorLowerThr;
typedef Jorv_RegField<24, 8> JorvHal_DeiReg3CorScaleFactor;
/* DEI_REG4..7: four 5-bit look-up entries, one per byte. */
#define JORVHAL_DEI_LUT_SHIFT(k) ((UInt32)(k) * 8u)
#define JORVHAL_DEI_LUT_MASK     (0x1Fu)
/* DEI_REG8 / DEI_REG9 */
typedef Jorv_RegField<0, 11> JorvHal_DeiWinMin;
typedef Jorv_RegField<16, 11> JorvHal_DeiWinMax;
typedef Jorv_RegField<31, 1> JorvHal_DeiReg8WinEnable;
/* Leaves out bit 31, which is the window enable in this register; DEI_REG9 has no such field, so
   its mask keeps bit 31 too. Swapping the two masks would carry an old enable bit over into the
   new word. */
#define JORVHAL_DEI_REG8_KEEP (0x0000F800u | 0x78000000u)   /* bits 11-15, 27-30 */
#define JORVHAL_DEI_REG9_KEEP (0x0000F800u | 0xF8000000u)   /* bits 11-15, 27-31 */
/* DEI_REG10 */
typedef Jorv_RegField<0, 1> JorvHal_DeiReg10FilmMode;
typedef Jorv_RegField<1, 1> JorvHal_DeiReg10Lock;
typedef Jorv_RegField<2, 1> JorvHal_DeiReg10JamDir;
typedef Jorv_RegField<3, 1> JorvHal_DeiReg10Bed;
/* Covers the film mode, lock, jam direction and bad-edit bits above as one value, clear of the two
   thresholds from bit 16 up. */
typedef Jorv_RegField<0, 4> JorvHal_DeiReg10Fmd;           /* bits 0-3 */
typedef Jorv_RegField<16, 6> JorvHal_DeiReg10CafFieldThr;
typedef Jorv_RegField<24, 6> JorvHal_DeiReg10CafLineThr;
/* DEI_REG11..14 */
typedef Jorv_RegField<0, 20> JorvHal_DeiReg11CafThr;
/* One bit wider than the threshold in DEI_REG11: this field reaches 0x1FFFFF, the threshold
   0xFFFFF. */
typedef Jorv_RegField<0, 21> JorvHal_DeiReg12Caf;
typedef Jorv_RegField<24, 1> JorvHal_DeiReg12Reset;
typedef Jorv_RegField<0, 28> JorvHal_DeiReg13FldDiff;
typedef Jorv_RegField<0, 20> JorvHal_DeiReg14FrameDiff;

/* Noise filter. */
#define JORVHAL_NF_BASE_ADDRESS (0x4810C200u)
#define JORVHAL_NF_NUM_REGS     (10u)
#define JORVHAL_NF_REG_OFFSET(n) ((UInt32)(n) * 4u)
/* NF_REG0 */
typedef Jorv_RegField<0, 1> JorvHal_NfReg0Enable;
typedef Jorv_RegField<1, 2> JorvHal_NfReg0RefFrameConfig;
typedef Jorv_RegField<4, 5> JorvHal_NfReg0VideoSrcIndex;
typedef Jorv_RegField<11, 1> JorvHal_NfReg0InitFrameNoise;
typedef Jorv_RegField<12, 1> JorvHal_NfReg0UpdateFrameNoise;
/* NF_REG1: even width and height. */
typedef Jorv_RegField<0, 11> JorvHal_NfReg1Width;
typedef Jorv_RegField<16, 11> JorvHal_NfReg1Height;
/* Clears bit 0 and the bits above 10, so 1081 becomes 1080 and the largest size is 2046. */
#define JORVHAL_NF_EVEN_SIZE_MASK (0x7FEu)
/* NF_REG2 / NF_REG3: spatial strengths, one byte each. */
typedef Jorv_RegField<0, 8> JorvHal_NfByte0;
typedef Jorv_RegField<8, 8> JorvHal_NfByte1;
typedef Jorv_RegField<16, 8> JorvHal_NfByte2;
typedef Jorv_RegField<24, 8> JorvHal_NfByte3;
/* NF_REG4..6 */
typedef Jorv_RegField<0, 6> JorvHal_NfReg4TemporalStrength;
typedef Jorv_RegField<8, 4> JorvHal_NfReg4TemporalTriggerNoise;
typedef Jorv_RegField<0, 4> JorvHal_NfReg5NoiseIirCoeff;
typedef Jorv_RegField<4, 5> JorvHal_NfReg5MaxNoise;
typedef Jorv_RegField<0, 6> JorvHal_NfReg6PureBlackThres;
typedef Jorv_RegField<8, 6> JorvHal_NfReg6PureWhiteThres;
/* NF_REG7..9: saved frame noise. */
typedef Jorv_RegField<0, 5> JorvHal_NfReg7SrcIdx;
typedef Jorv_RegField<0, 13> JorvHal_NfNoiseLo;
typedef Jorv_RegField<16, 13> JorvHal_NfNoiseHi;
/* Matches the 5-bit source indexes in NF_REG0 and NF_REG7, which hold 0 to 31. */
#define JORVHAL_NF_NUM_SOURCES (32u)

#endif
