/*
 * Scaler register block: 32 consecutive registers CFG_SC0..CFG_SC31.
 */
#ifndef JORVHAL_SC_REGS_H
#define JORVHAL_SC_REGS_H

#include "tarnos/tarnos_regaccess.h"

/* Holds the addresses and bit layouts for five scaler instances with the same 32-register block.
   Code adds JORVHAL_SC_CFG_OFFSET to the base of the instance it wants and builds the word from
   the field types. Size fields are shared between registers, but the upper size starts at bit 12
   in some and at bit 16 in others, so the choice of type depends on the register. */
#define JORVHAL_SC0_BASE_ADDRESS (0x48100700u)
#define JORVHAL_SC1_BASE_ADDRESS (0x48100B00u)
#define JORVHAL_SC2_BASE_ADDRESS (0x48105000u)
#define JORVHAL_SC3_BASE_ADDRESS (0x48105800u)
#define JORVHAL_SC4_BASE_ADDRESS (0x48105D00u)
#define JORVHAL_SC_NUM_REGS      (32u)
/* 32 registers of 4 bytes make 0x80 bytes, with CFG_SC31 at 0x7C. */
#define JORVHAL_SC_REGS_SIZE     (JORVHAL_SC_NUM_REGS * 4u)
#define JORVHAL_SC_CFG_OFFSET(n) ((UInt32)(n) * 4u)

/* CFG_SC0 */
typedef Jorv_RegField<0, 1> JorvHal_ScCfg0OutInterlaced;
typedef Jorv_RegField<1, 1> JorvHal_ScCfg0LinearHorz;
typedef Jorv_RegField<2, 1> JorvHal_ScCfg0Bypass;
typedef Jorv_RegField<3, 1> JorvHal_ScCfg0InvertFid;
typedef Jorv_RegField<4, 1> JorvHal_ScCfg0VertRav;
typedef Jorv_RegField<5, 1> JorvHal_ScCfg0EdgeDetect;
typedef Jorv_RegField<6, 1> JorvHal_ScCfg0HorzAuto;
typedef Jorv_RegField<7, 1> JorvHal_ScCfg0HorzDcm2x;
typedef Jorv_RegField<8, 1> JorvHal_ScCfg0HorzDcm4x;
/* Overlays the three bits above, so writing it replaces the whole horizontal choice: 1 is
   automatic, 2 is the 2x decimation bit and 4 the 4x bit. */
typedef Jorv_RegField<6, 3> JorvHal_ScCfg0HorzType;      /* bits 6-8 together */
typedef Jorv_RegField<9, 1> JorvHal_ScCfg0HorzPolyBypass;
typedef Jorv_RegField<10, 1> JorvHal_ScCfg0InInterlaced;
typedef Jorv_RegField<11, 1> JorvHal_ScCfg0BilinModified;
typedef Jorv_RegField<14, 1> JorvHal_ScCfg0Peaking;
typedef Jorv_RegField<15, 1> JorvHal_ScCfg0CropEnable;
typedef Jorv_RegField<16, 1> JorvHal_ScCfg0SelfGenFid;

/* Two 11-bit sizes: CFG_SC4 (target), CFG_SC5 (crop), CFG_SC8 (boundaries). */
typedef Jorv_RegField<0, 11> JorvHal_ScSizeLo;
/* For CFG_SC4, CFG_SC5 and CFG_SC8: 480 in the low field and 720 here give 0x002D01E0. Using the
   bit-16 variant here would multiply the upper size by 16 as the hardware reads it. */
typedef Jorv_RegField<12, 11> JorvHal_ScSizeHi12;
typedef Jorv_RegField<24, 3> JorvHal_ScCfg4Zero24;
typedef Jorv_RegField<28, 3> JorvHal_ScCfg4Zero28;
/* CFG_SC24 (source) and CFG_SC25 (crop start): 11-bit fields at 0 and 16. */
typedef Jorv_RegField<16, 11> JorvHal_ScSizeHi16;

/* CFG_SC6: running-average initial values. */
typedef Jorv_RegField<0, 10> JorvHal_ScCfg6InitA;
typedef Jorv_RegField<10, 10> JorvHal_ScCfg6InitB;
/* CFG_SC13 */
typedef Jorv_RegField<0, 10> JorvHal_ScCfg13RavFactor;
typedef Jorv_RegField<12, 10> JorvHal_ScCfg13ChromaIntpThr;
typedef Jorv_RegField<24, 4> JorvHal_ScCfg13DeltaChromaThr;
/* CFG_SC17 */
typedef Jorv_RegField<12, 10> JorvHal_ScCfg17EvThr;
typedef Jorv_RegField<24, 4> JorvHal_ScCfg17DeltaLumaThr;
typedef Jorv_RegField<28, 4> JorvHal_ScCfg17DeltaEvThr;
/* CFG_SC18 */
typedef Jorv_RegField<16, 9> JorvHal_ScCfg18DefConfFactor;
/* CFG_SC19 / CFG_SC20: peaking taps, one byte each. */
typedef Jorv_RegField<0, 8> JorvHal_ScByte0;
typedef Jorv_RegField<8, 8> JorvHal_ScByte1;
typedef Jorv_RegField<16, 8> JorvHal_ScByte2;
typedef Jorv_RegField<24, 8> JorvHal_ScByte3;
/* In CFG_SC20 this field and the clip limit take bits 18:16 and 28:20, which overlap
   JorvHal_ScByte2 and JorvHal_ScByte3. Combine them there with the two lower byte fields, not with
   the upper ones. */
typedef Jorv_RegField<16, 3> JorvHal_ScCfg20NormShift;
typedef Jorv_RegField<20, 9> JorvHal_ScCfg20ClipLimit;
/* CFG_SC21 / CFG_SC22 */
typedef Jorv_RegField<0, 9> JorvHal_ScCfg21LowThr;
typedef Jorv_RegField<16, 8> JorvHal_ScCfg21LowSlopeGain;
typedef Jorv_RegField<0, 9> JorvHal_ScCfg22HighThr;
typedef Jorv_RegField<16, 3> JorvHal_ScCfg22HighSlopeShift;
/* CFG_SC23 */
typedef Jorv_RegField<0, 11> JorvHal_ScCfg23GradThr;
typedef Jorv_RegField<12, 4> JorvHal_ScCfg23GradRange;
typedef Jorv_RegField<16, 10> JorvHal_ScCfg23MinGyThr;
/* Ranges are 4 bits wide, 0 to 15, while their thresholds have 10 or 11 bits. */
typedef Jorv_RegField<28, 4> JorvHal_ScCfg23MinGyRange;

/* Fractional bits of the horizontal accumulators. */
#define JORVHAL_SC_HORZ_FRAC_BITS (24u)

#endif
