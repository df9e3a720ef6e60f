/*
 * SD video encoder register block (512 bytes).
 */
#ifndef JORVHAL_SDVENC_REGS_H
#define JORVHAL_SDVENC_REGS_H

#include "tarnos/tarnos_regaccess.h"

/* Maps the SD encoder's registers for code that programs its timing, colour conversion, filters,
   data insertion and DAC outputs. Offsets count in bytes from the block base, and runs of equal
   registers have a macro that takes the register's number. Static assertions tie the last member
   of each run to its expected offset and keep the block below the HDMI encoder. The field types
   give the first bit and width within a word, and the pair layout is shared by registers that hold
   two 13-bit values. */
#define JORVHAL_SDVENC_BASE_ADDRESS (0x48105E00u)
/* The block fills the space up to the HDMI encoder exactly: 0x48105E00 + 0x200 = 0x48106000. Any
   increase fails the assertion below. */
#define JORVHAL_SDVENC_BLOCK_SIZE (0x200u)
static_assert(JORVHAL_SDVENC_BASE_ADDRESS + JORVHAL_SDVENC_BLOCK_SIZE <= 0x48106000u,
              "the SD block ends below the HDMI encoder");

/* Register offsets from the block base. */
#define JORVHAL_SDVENC_PID_OFFSET (0x000u)
#define JORVHAL_SDVENC_VMOD_OFFSET (0x004u)
#define JORVHAL_SDVENC_SLAVE_OFFSET (0x008u)
#define JORVHAL_SDVENC_SIZE_OFFSET (0x00Cu)
#define JORVHAL_SDVENC_POL_OFFSET (0x010u)
/* n must stay within 0 to 7, and the macro doesn't check it: n = 8 would give 0x034, which is
   DVOS0. */
#define JORVHAL_SDVENC_DTVS_OFFSET(n) (0x014u + 4u * (n)) /* DTVS0..DTVS7 */
#define JORVHAL_SDVENC_DVOS_OFFSET(n) (0x034u + 4u * (n)) /* DVOS0..DVOS7 */
#define JORVHAL_SDVENC_TVDETGP0_OFFSET (0x054u)
#define JORVHAL_SDVENC_TVDETGP1_OFFSET (0x058u)
#define JORVHAL_SDVENC_IRQ0_OFFSET (0x05Cu)
#define JORVHAL_SDVENC_ESTAT_OFFSET (0x080u)
#define JORVHAL_SDVENC_ECTL_OFFSET (0x084u)
#define JORVHAL_SDVENC_ETMG_OFFSET(n) (0x088u + 4u * (n)) /* ETMG0..ETMG4 */
#define JORVHAL_SDVENC_CVBS0_OFFSET (0x09Cu)
#define JORVHAL_SDVENC_CVBS1_OFFSET (0x0A0u)
#define JORVHAL_SDVENC_CMPNT0_OFFSET (0x0A4u)
#define JORVHAL_SDVENC_CMPNT1_OFFSET (0x0A8u)
/* CCSC and MCSC have nine registers each and lie back to back, so n = 9 here would address MCSC0
   at 0x0D0. */
#define JORVHAL_SDVENC_CCSC_OFFSET(n) (0x0ACu + 4u * (n)) /* CCSC0..CCSC8 */
#define JORVHAL_SDVENC_MCSC_OFFSET(n) (0x0D0u + 4u * (n)) /* MCSC0..MCSC8 */
#define JORVHAL_SDVENC_CYGCLP_OFFSET (0x0F4u)
#define JORVHAL_SDVENC_CUBCLP_OFFSET (0x0F8u)
#define JORVHAL_SDVENC_CVRCLP_OFFSET (0x0FCu)
#define JORVHAL_SDVENC_MYGCLP_OFFSET (0x100u)
#define JORVHAL_SDVENC_MUBCLP_OFFSET (0x104u)
#define JORVHAL_SDVENC_MVRCLP_OFFSET (0x108u)
#define JORVHAL_SDVENC_YLPF0_OFFSET (0x10Cu)
#define JORVHAL_SDVENC_YLPF1_OFFSET (0x110u)
#define JORVHAL_SDVENC_CLPF0_OFFSET (0x114u)
#define JORVHAL_SDVENC_CLPF1_OFFSET (0x118u)
#define JORVHAL_SDVENC_UPF0_OFFSET (0x11Cu)
#define JORVHAL_SDVENC_UPF1_OFFSET (0x120u)
#define JORVHAL_SDVENC_L21CTL_OFFSET (0x124u)
#define JORVHAL_SDVENC_L21DO_OFFSET (0x128u)
#define JORVHAL_SDVENC_L21DE_OFFSET (0x12Cu)
#define JORVHAL_SDVENC_WSS_OFFSET (0x130u)
#define JORVHAL_SDVENC_VIDBCTL_OFFSET (0x134u)
#define JORVHAL_SDVENC_VIDBDATA_OFFSET(n) (0x138u + 4u * (n)) /* VIDBDATA0..3 */
#define JORVHAL_SDVENC_SCCTL0_OFFSET (0x148u)
#define JORVHAL_SDVENC_SCCTL1_OFFSET (0x14Cu)
#define JORVHAL_SDVENC_DACSEL_OFFSET (0x150u)
#define JORVHAL_SDVENC_DUPF0_OFFSET (0x154u)
#define JORVHAL_SDVENC_DUPF1_OFFSET (0x158u)
#define JORVHAL_SDVENC_DACTST_OFFSET (0x15Cu)
/* Stands apart from the run that ends with DACTST at 0x15C; VTEST below is the last word of the
   0x200-byte block. */
#define JORVHAL_SDVENC_MACR0_OFFSET (0x1E0u)
#define JORVHAL_SDVENC_VTEST_OFFSET (0x1FCu)

/* These checks compare the last register of each run with its fixed offset, so a wrong start or
   stride stops the build. They don't limit the n that a caller passes. */
static_assert(JORVHAL_SDVENC_DTVS_OFFSET(7) == 0x030u, "DTVS7");
static_assert(JORVHAL_SDVENC_DVOS_OFFSET(7) == 0x050u, "DVOS7");
static_assert(JORVHAL_SDVENC_ETMG_OFFSET(4) == 0x098u, "ETMG4");
static_assert(JORVHAL_SDVENC_CCSC_OFFSET(8) == 0x0CCu, "CCSC8");
static_assert(JORVHAL_SDVENC_MCSC_OFFSET(8) == 0x0F0u, "MCSC8");
static_assert(JORVHAL_SDVENC_VIDBDATA_OFFSET(3) == 0x144u, "VIDBDATA3");

/* The common pair layout: a in 12:0, b in 28:16. */
typedef Jorv_RegField<0, 13> JorvHal_SdVencPairLo;
typedef Jorv_RegField<16, 13> JorvHal_SdVencPairHi;

/* VMOD */
typedef Jorv_RegField<0, 1> JorvHal_SdVencVmodEnable;
typedef Jorv_RegField<2, 1> JorvHal_SdVencVmodInterlaced;
typedef Jorv_RegField<3, 1> JorvHal_SdVencVmodFieldLineSym;
typedef Jorv_RegField<4, 1> JorvHal_SdVencVmodColorBar;
typedef Jorv_RegField<5, 1> JorvHal_SdVencVmodInputInv;

/* SLAVE */
typedef Jorv_RegField<0, 1> JorvHal_SdVencSlaveEnable;

/* POL: bit n of a group is set for an active-low signal. */
typedef Jorv_RegField<0, 1> JorvHal_SdVencPolDtvHs;
typedef Jorv_RegField<1, 1> JorvHal_SdVencPolDtvVs;
typedef Jorv_RegField<2, 1> JorvHal_SdVencPolDtvFid;
typedef Jorv_RegField<3, 1> JorvHal_SdVencPolDtvAvid;
/* The DVO bits repeat the DTV order four bits higher: active-low HS and VS give 0x3 for DTV and
   0x30 for DVO. */
typedef Jorv_RegField<4, 1> JorvHal_SdVencPolDvoHs;
typedef Jorv_RegField<5, 1> JorvHal_SdVencPolDvoVs;
typedef Jorv_RegField<6, 1> JorvHal_SdVencPolDvoFid;
typedef Jorv_RegField<7, 1> JorvHal_SdVencPolDvoAvid;
typedef Jorv_RegField<8, 1> JorvHal_SdVencPolTvDetect;

/* DTVS4 / DVOS4: field-id start lines and ids. */
typedef Jorv_RegField<0, 13> JorvHal_SdVencFidStartLine0;
typedef Jorv_RegField<13, 1> JorvHal_SdVencFidId0;
typedef Jorv_RegField<16, 13> JorvHal_SdVencFidStartLine1;
typedef Jorv_RegField<29, 1> JorvHal_SdVencFidId1;

/* ECTL */
typedef Jorv_RegField<0, 1> JorvHal_SdVencEctlGamma;
typedef Jorv_RegField<1, 1> JorvHal_SdVencEctlUpsmp2x;
typedef Jorv_RegField<2, 1> JorvHal_SdVencEctlDacOvrsmp2x;
typedef Jorv_RegField<3, 1> JorvHal_SdVencEctlVsyncWidth;
typedef Jorv_RegField<4, 1> JorvHal_SdVencEctlNoBlankShape;
typedef Jorv_RegField<5, 1> JorvHal_SdVencEctlVbi;
typedef Jorv_RegField<6, 1> JorvHal_SdVencEctlPixRate;
/* Three bits starting at bit 8, so the format must be shifted past the flags in the low byte:
   format 2 is 0x200. */
typedef Jorv_RegField<8, 3> JorvHal_SdVencEctlFmt;

/* ETMG3: colour-burst window, 9 bits each. */
typedef Jorv_RegField<0, 9> JorvHal_SdVencBurstStart;
typedef Jorv_RegField<16, 9> JorvHal_SdVencBurstStop;

/* CVBS0 / CMPNT0: sync amplitudes, 12 bits each. */
typedef Jorv_RegField<0, 12> JorvHal_SdVencSynctipAmp;
typedef Jorv_RegField<16, 12> JorvHal_SdVencSyncAmp;

/* CVBS1 */
typedef Jorv_RegField<0, 1> JorvHal_SdVencCvbsPicSyncRatio;
typedef Jorv_RegField<1, 1> JorvHal_SdVencCvbsLumaLpf;
typedef Jorv_RegField<2, 1> JorvHal_SdVencCvbsChromaLpf;
typedef Jorv_RegField<4, 2> JorvHal_SdVencCvbsColorMod;
typedef Jorv_RegField<8, 4> JorvHal_SdVencCvbsYDelay;
typedef Jorv_RegField<16, 12> JorvHal_SdVencCvbsBurstAmp;

/* CMPNT1 */
typedef Jorv_RegField<0, 1> JorvHal_SdVencCmpntPicSyncRatio;
/* Bit 0 has the same role as in CVBS1, but from here the layouts part: bit 1 selects RGB in this
   register and the luma low-pass filter in CVBS1. */
typedef Jorv_RegField<1, 1> JorvHal_SdVencCmpntRgb;
typedef Jorv_RegField<4, 1> JorvHal_SdVencCmpntSyncOnYG;
typedef Jorv_RegField<5, 1> JorvHal_SdVencCmpntSyncOnPbB;
typedef Jorv_RegField<6, 1> JorvHal_SdVencCmpntSyncOnPrR;

/* Filter coefficients, 8 bits each, four to a register. */
#define JORVHAL_SDVENC_FILTER_COEFF_BITS (8u)
/* Four coefficients fill the word completely, so each must be cut to 8 bits before it is shifted.
   The sign bits of a negative number would otherwise overwrite its neighbours: -3 has to go in as
   0xFD. */
typedef Jorv_RegField<0, 8> JorvHal_SdVencCoeffByte;

/* L21CTL, L21DO, L21DE */
typedef Jorv_RegField<0, 2> JorvHal_SdVencL21Selection;
typedef Jorv_RegField<8, 8> JorvHal_SdVencL21DefaultData;
/* The byte order runs against the bit order: byte 0 is the upper one. Bytes 0x41 and 0x42 are
   stored as 0x4142. */
typedef Jorv_RegField<0, 8> JorvHal_SdVencL21Byte1;
typedef Jorv_RegField<8, 8> JorvHal_SdVencL21Byte0;

/* WSS */
typedef Jorv_RegField<0, 2> JorvHal_SdVencWssWord0;
typedef Jorv_RegField<2, 4> JorvHal_SdVencWssWord1;
typedef Jorv_RegField<6, 8> JorvHal_SdVencWssWord2;
typedef Jorv_RegField<14, 6> JorvHal_SdVencWssCrc;
/* The four groups are a second view of the 14 data bits that words 0 to 2 describe (4 + 4 + 3 + 3
   against 2 + 4 + 8). Fill a word through one view or the other; the CRC field in bits 19:14 lies
   above both. */
typedef Jorv_RegField<0, 4> JorvHal_SdVencWssGroup1;
typedef Jorv_RegField<4, 4> JorvHal_SdVencWssGroup2;
typedef Jorv_RegField<8, 3> JorvHal_SdVencWssGroup3;
typedef Jorv_RegField<11, 3> JorvHal_SdVencWssGroup4;
typedef Jorv_RegField<28, 1> JorvHal_SdVencWssEnable;

/* VIDBCTL */
typedef Jorv_RegField<0, 6> JorvHal_SdVencVidbHeader;
typedef Jorv_RegField<28, 1> JorvHal_SdVencVidbEnable;

/* SCCTL0 / SCCTL1: subcarrier phase and frequency words. */
typedef Jorv_RegField<0, 10> JorvHal_SdVencScIniPhase;
/* The frequency is spread over two registers: this part shares SCCTL0 with the initial phase, and
   the other two fill SCCTL1. A change of frequency can therefore need both writes, and this one
   must carry the phase along. */
typedef Jorv_RegField<16, 8> JorvHal_SdVencScFreqPar0;
typedef Jorv_RegField<0, 16> JorvHal_SdVencScFreqPar1;
typedef Jorv_RegField<16, 16> JorvHal_SdVencScFreqPar2;

/* DACSEL: the signal of each DAC and its power-down bit. */
#define JORVHAL_SDVENC_NUM_DACS (4u)
/* For DAC 2 the shift is 8, the select mask 0xF00 and the power-down bit 0x04000000. n must be
   below JORVHAL_SDVENC_NUM_DACS, since n = 6 would put the select mask on the power-down bits. */
#define JORVHAL_SDVENC_DACSEL_SEL_SHIFT(n) (4u * (n))
#define JORVHAL_SDVENC_DACSEL_SEL_MASK(n) (0xFu << JORVHAL_SDVENC_DACSEL_SEL_SHIFT(n))
#define JORVHAL_SDVENC_DACSEL_PWDN_MASK(n) (1u << (24u + (n)))

/* DACTST */
typedef Jorv_RegField<0, 12> JorvHal_SdVencDactstDcLevel;
typedef Jorv_RegField<16, 1> JorvHal_SdVencDactstDcMode;
typedef Jorv_RegField<17, 1> JorvHal_SdVencDactstInvert;

#endif
