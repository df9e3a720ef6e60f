/*
 * Colour-space converter (CSC00..CSC05) and chroma up-sampler (PID, REG0..7)
 * register blocks.
 */
#ifndef JORVHAL_CSC_REGS_H
#define JORVHAL_CSC_REGS_H

#include "tarnos/tarnos_regaccess.h"

/* Supplies the base addresses, offsets and bit layouts for six colour-space converters and six
   chroma up-samplers. The instances of a kind share one layout, so an address is the instance's
   base plus the common offset. The bases are irregularly spaced and can't be computed from the
   instance number. */
#define JORVHAL_CSC0_BASE_ADDRESS (0x48100C00u)
#define JORVHAL_CSC1_BASE_ADDRESS (0x48100D00u)
#define JORVHAL_CSC2_BASE_ADDRESS (0x48105300u)
#define JORVHAL_CSC3_BASE_ADDRESS (0x48105700u)
#define JORVHAL_CSC4_BASE_ADDRESS (0x48105C00u)
#define JORVHAL_CSC5_BASE_ADDRESS (0x48100F00u)
#define JORVHAL_CSC_NUM_REGS      (6u)
#define JORVHAL_CSC_REG_OFFSET(n) ((UInt32)(n) * 4u)

typedef Jorv_RegField<0, 13> JorvHal_CscMulLo;
typedef Jorv_RegField<16, 13> JorvHal_CscMulHi;
typedef Jorv_RegField<0, 12> JorvHal_CscOffLo;
typedef Jorv_RegField<16, 12> JorvHal_CscOffHi;
/* Sits directly above JorvHal_CscOffHi (bits 27:16), so an offset and the bypass flag fit in one
   word. */
typedef Jorv_RegField<28, 1> JorvHal_Csc05Bypass;

#define JORVHAL_CHRUS0_BASE_ADDRESS (0x48100300u)
#define JORVHAL_CHRUS1_BASE_ADDRESS (0x48100A00u)
#define JORVHAL_CHRUS2_BASE_ADDRESS (0x48105400u)
#define JORVHAL_CHRUS3_BASE_ADDRESS (0x48105480u)
#define JORVHAL_CHRUS4_BASE_ADDRESS (0x48100400u)
#define JORVHAL_CHRUS5_BASE_ADDRESS (0x48100500u)
#define JORVHAL_CHRUS_NUM_COEFF_REGS (8u)
/* Skips the PID word: i = 0 gives 0x04 and i = 7 gives 0x20. */
#define JORVHAL_CHRUS_REG_OFFSET(i)  (4u + (UInt32)(i) * 4u)   /* REG entry i (PID at 0) */

typedef Jorv_RegField<2, 14> JorvHal_ChrusOddTap;
typedef Jorv_RegField<16, 2> JorvHal_ChrusRegCfgMode;
typedef Jorv_RegField<18, 14> JorvHal_ChrusEvenTap;

#endif
