/*
 * HD video encoder register block (one per HD encoder: HDMI, DVO2).
 *
 * 26 consecutive 32-bit configuration registers CFG0 ... CFG25 at the block
 * base; the gamma-correction memory lies in the same block above them.
 */
#ifndef JORVHAL_HDVENC_REGS_H
#define JORVHAL_HDVENC_REGS_H

#include <stddef.h>

#include "tarnos/tarnos_regaccess.h"

/* Register blocks of the two HD encoders and their extent. The HDMI block
 * ends where the DVO2 block begins; the DVO2 block ends below the noise
 * filter at 0x4810C200. */
#define JORVHAL_HDVENC_HDMI_BASE_ADDRESS (0x48106000u)
#define JORVHAL_HDVENC_DVO2_BASE_ADDRESS (0x4810A000u)
#define JORVHAL_HDVENC_BLOCK_SIZE (0x2000u)

/* Gamma-correction memory: 1,024 words at this offset inside the block. */
#define JORVHAL_HDVENC_GAMMA_OFFSET (0x1000u)
#define JORVHAL_HDVENC_GAMMA_SIZE (0x1000u)

static_assert(JORVHAL_HDVENC_GAMMA_OFFSET + JORVHAL_HDVENC_GAMMA_SIZE <= JORVHAL_HDVENC_BLOCK_SIZE,
              "the gamma memory lies inside the encoder's own block");
static_assert(JORVHAL_HDVENC_HDMI_BASE_ADDRESS + JORVHAL_HDVENC_BLOCK_SIZE <= JORVHAL_HDVENC_DVO2_BASE_ADDRESS,
              "the HDMI block does not reach into the DVO2 block");
static_assert(JORVHAL_HDVENC_DVO2_BASE_ADDRESS + JORVHAL_HDVENC_BLOCK_SIZE <= 0x4810C200u,
              "the DVO2 block does not reach into the noise filter");

/* The register file (layout of the block start). */
typedef struct {
    UInt32 CFG[26];
} QELT_Jorv_hd_venc_aRegs;
static_assert(sizeof(QELT_Jorv_hd_venc_aRegs) == 0x68, "CFG0 ... CFG25");

#define JORVHAL_HDVENC_NUM_CFG_REGS (26u)
/* Byte offset of CFGn from the block base. */
#define JORVHAL_HDVENC_CFG_OFFSET(n) (4u * (n))
static_assert(JORVHAL_HDVENC_CFG_OFFSET(25) == 0x64u, "CFG25 offset");

/* ---------------------------------------------------------------- CFG0 */
typedef Jorv_RegField<0, 3> JorvHal_HdVencCfg0DispMode;
typedef Jorv_RegField<3, 1> JorvHal_HdVencCfg0Interlaced;
typedef Jorv_RegField<4, 1> JorvHal_HdVencCfg0Bypass2xUpSmp;
typedef Jorv_RegField<5, 1> JorvHal_HdVencCfg0BypassCsc;   /* RGB output */
typedef Jorv_RegField<6, 1> JorvHal_HdVencCfg0YuvOutput;
typedef Jorv_RegField<7, 1> JorvHal_HdVencCfg0Dac0PwDn;
typedef Jorv_RegField<8, 1> JorvHal_HdVencCfg0Dac1PwDn;
typedef Jorv_RegField<9, 1> JorvHal_HdVencCfg0Dac2PwDn;
typedef Jorv_RegField<10, 1> JorvHal_HdVencCfg0DacInvert;
typedef Jorv_RegField<11, 2> JorvHal_HdVencCfg0DataSource;
typedef Jorv_RegField<13, 1> JorvHal_HdVencCfg0BypassGamma;
typedef Jorv_RegField<14, 1> JorvHal_HdVencCfg0RdGammaMem;
typedef Jorv_RegField<15, 1> JorvHal_HdVencCfg0SelfTest;
typedef Jorv_RegField<16, 3> JorvHal_HdVencCfg0Fmt;
typedef Jorv_RegField<19, 1> JorvHal_HdVencCfg0Dac0RfPdn;
typedef Jorv_RegField<20, 1> JorvHal_HdVencCfg0Dac1RfPdn;
typedef Jorv_RegField<21, 2> JorvHal_HdVencCfg0InvtFid;      /* both bits follow the flag */
typedef Jorv_RegField<23, 1> JorvHal_HdVencCfg0InvtVs;
typedef Jorv_RegField<24, 1> JorvHal_HdVencCfg0InvtHs;
typedef Jorv_RegField<25, 1> JorvHal_HdVencCfg0InvtActs;
typedef Jorv_RegField<26, 1> JorvHal_HdVencCfg0AltPixel;     /* 4:4:4 to 4:2:2 by alternate pixel */
typedef Jorv_RegField<27, 1> JorvHal_HdVencCfg0DvoOff;
typedef Jorv_RegField<28, 1> JorvHal_HdVencCfg0VsFidLineStart;
typedef Jorv_RegField<29, 1> JorvHal_HdVencCfg0JeidaFmt;
typedef Jorv_RegField<30, 1> JorvHal_HdVencCfg0Enable;
typedef Jorv_RegField<31, 1> JorvHal_HdVencCfg0MacroVision;

/* The fields that set-output owns and the fields that set-config owns. */
#define JORVHAL_HDVENC_CFG0_OUTPUT_MASK                                                  \
    (JorvHal_HdVencCfg0BypassCsc::MASK | JorvHal_HdVencCfg0YuvOutput::MASK |             \
     JorvHal_HdVencCfg0Dac0PwDn::MASK | JorvHal_HdVencCfg0Dac1PwDn::MASK |               \
     JorvHal_HdVencCfg0Dac2PwDn::MASK | JorvHal_HdVencCfg0DacInvert::MASK |              \
     JorvHal_HdVencCfg0DataSource::MASK | JorvHal_HdVencCfg0Fmt::MASK |                  \
     JorvHal_HdVencCfg0Dac0RfPdn::MASK | JorvHal_HdVencCfg0Dac1RfPdn::MASK |             \
     JorvHal_HdVencCfg0InvtFid::MASK | JorvHal_HdVencCfg0InvtVs::MASK |                  \
     JorvHal_HdVencCfg0InvtHs::MASK | JorvHal_HdVencCfg0InvtActs::MASK |                 \
     JorvHal_HdVencCfg0AltPixel::MASK | JorvHal_HdVencCfg0DvoOff::MASK)
#define JORVHAL_HDVENC_CFG0_CONFIG_MASK                                                  \
    (JorvHal_HdVencCfg0DispMode::MASK | JorvHal_HdVencCfg0Interlaced::MASK |             \
     JorvHal_HdVencCfg0Bypass2xUpSmp::MASK | JorvHal_HdVencCfg0BypassGamma::MASK |       \
     JorvHal_HdVencCfg0RdGammaMem::MASK | JorvHal_HdVencCfg0SelfTest::MASK |             \
     JorvHal_HdVencCfg0VsFidLineStart::MASK | JorvHal_HdVencCfg0JeidaFmt::MASK |         \
     JorvHal_HdVencCfg0Enable::MASK | JorvHal_HdVencCfg0MacroVision::MASK)
static_assert((JORVHAL_HDVENC_CFG0_OUTPUT_MASK & JORVHAL_HDVENC_CFG0_CONFIG_MASK) == 0u,
              "set-output and set-config own disjoint CFG0 fields");

/* ------------------------------------------------------ CFG1 ... CFG6: CSC */
/* CFG1..CFG4: two multiplier coefficients each. */
typedef Jorv_RegField<0, 13> JorvHal_HdVencCscLo;
typedef Jorv_RegField<16, 13> JorvHal_HdVencCscHi;
/* CFG5: mulCoeff[8] | addCoeff[0]; set-config ORs peaking bits 9:8 at 29:28. */
typedef Jorv_RegField<0, 16> JorvHal_HdVencCfg5Mul8;
typedef Jorv_RegField<16, 16> JorvHal_HdVencCfg5Add0;
#define JORVHAL_HDVENC_CFG5_PEAK_HI_MASK (0x300u)
#define JORVHAL_HDVENC_CFG5_PEAK_HI_SHIFT (20u)
/* CFG6: addCoeff[1] | addCoeff[2]; set-config ORs the peaking value at 31:24. */
typedef Jorv_RegField<0, 12> JorvHal_HdVencCfg6Add1;
typedef Jorv_RegField<12, 12> JorvHal_HdVencCfg6Add2;
#define JORVHAL_HDVENC_CFG6_PEAK_SHIFT (24u)

/* ------------------------------------------ CFG7 ... CFG9: analog channels */
typedef Jorv_RegField<0, 12> JorvHal_HdVencChScale;
typedef Jorv_RegField<12, 8> JorvHal_HdVencChShift;
typedef Jorv_RegField<20, 12> JorvHal_HdVencChBlank;

/* ------------------------------------- CFG10 ... CFG25: timing registers */
/* The common layout: two 12-bit fields and an 8-bit field at 31:24. */
typedef Jorv_RegField<0, 12> JorvHal_HdVencTimA;
typedef Jorv_RegField<12, 12> JorvHal_HdVencTimB;
typedef Jorv_RegField<24, 8> JorvHal_HdVencTimC;
/* CFG13: bits 11:8 of pbPrShifting at 27:24, bits 11:8 of the enable
 * delay count at 31:28. */
typedef Jorv_RegField<24, 4> JorvHal_HdVencCfg13PbPrHi;
typedef Jorv_RegField<28, 4> JorvHal_HdVencCfg13DelayHi;
#define JORVHAL_HDVENC_HI_NIBBLE_SHIFT (8u)
/* CFG17: bits 9:8 of the back-porch peak value at 25:24. */
typedef Jorv_RegField<24, 2> JorvHal_HdVencCfg17BpPeakHi;

/* Register numbers by content. */
#define JORVHAL_HDVENC_CFG_TOTAL (10u) /* total pixels, total lines, clamp */

#endif
