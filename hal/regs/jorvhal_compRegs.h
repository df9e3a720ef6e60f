/*
 * Video compositor (VCOMP REG0..REG12), image generator (CIG_REG0..11) and
 * blender (COMP) register blocks.
 */
#ifndef JORVHAL_COMP_REGS_H
#define JORVHAL_COMP_REGS_H

#include "tarnos/tarnos_regaccess.h"

/* Gives register code the addresses, byte offsets and bit positions of three display blocks;
   nothing here executes. A register's address is its block base plus an offset macro. Its word is
   put together from Jorv_RegField types, whose two arguments are the first bit and the width.
   Several fields name the same bits, so the user of a field must pair it with the right register. */
#define JORVHAL_VCOMP_BASE_ADDRESS (0x48100E00u)
#define JORVHAL_VCOMP_NUM_REGS     (13u)
#define JORVHAL_VCOMP_REG_OFFSET(n) ((UInt32)(n) * 4u)
typedef Jorv_RegField<31, 1> JorvHal_VcompEnable;
typedef Jorv_RegField<30, 1> JorvHal_VcompFixedData;
typedef Jorv_RegField<30, 1> JorvHal_VcompStartUp;
typedef Jorv_RegField<31, 1> JorvHal_VcompMainOnTop;
typedef Jorv_RegField<16, 12> JorvHal_VcompHi12;
typedef Jorv_RegField<0, 12> JorvHal_VcompLo12;
/* Spans bits 31:30, so writing it replaces both of the one-bit fields declared above at those
   positions. */
typedef Jorv_RegField<30, 2> JorvHal_VcompTop2;         /* NF handling / field ids */
typedef Jorv_RegField<0, 10> JorvHal_VcompLuma;
typedef Jorv_RegField<10, 10> JorvHal_VcompCb;
typedef Jorv_RegField<20, 10> JorvHal_VcompCr;
/* Exact complement of the Hi12 and Lo12 masks (0x0FFF0FFF): AND the old word with it, then OR in
   the two new sizes. */
#define JORVHAL_VCOMP_SIZE_KEEP    (0xF000F000u)         /* bits 31:28 and 15:12 of a size word */
/* Cb is 512 << 10 = 0x00080000 and Cr is 512 << 20 = 0x20000000; luma stays 0. */
#define JORVHAL_VCOMP_BG_CHROMA_INIT (0x20080000u)      /* background Cb, Cr = 512 */

#define JORVHAL_CIG_BASE_ADDRESS (0x48105100u)
#define JORVHAL_CIG_REG_OFFSET(n) ((UInt32)(n) * 4u)
typedef Jorv_RegField<0, 1> JorvHal_CigEnable;
typedef Jorv_RegField<1, 1> JorvHal_CigNonCtrInterlace;
typedef Jorv_RegField<2, 1> JorvHal_CigCtrInterlace;
typedef Jorv_RegField<3, 1> JorvHal_CigVertDecimation;
typedef Jorv_RegField<4, 1> JorvHal_CigFldRepeat;
typedef Jorv_RegField<5, 1> JorvHal_CigEnablePip;
typedef Jorv_RegField<6, 1> JorvHal_CigRegPipWinSz;
typedef Jorv_RegField<7, 1> JorvHal_CigPipInterlace;
#define JORVHAL_CIG_REG0_FLAGS (0xFFu)
typedef Jorv_RegField<16, 11> JorvHal_CigHi11;
typedef Jorv_RegField<0, 11> JorvHal_CigLo11;
#define JORVHAL_CIG_SIZE_KEEP (0xF800F800u)
typedef Jorv_RegField<0, 1> JorvHal_CigTransEnable;
typedef Jorv_RegField<1, 2> JorvHal_CigRegTransMask;
typedef Jorv_RegField<3, 1> JorvHal_CigAlphaBlend;
typedef Jorv_RegField<4, 8> JorvHal_CigAlphaValue;
#define JORVHAL_CIG_TRANS_FIELDS (0xFFFu)
typedef Jorv_RegField<16, 8> JorvHal_CigRed;
typedef Jorv_RegField<8, 8> JorvHal_CigGreen;
typedef Jorv_RegField<0, 8> JorvHal_CigBlue;
#define JORVHAL_CIG_COLOR_KEEP (0xFF000000u)

#define JORVHAL_COMP_BASE_ADDRESS (0x48105200u)
#define JORVHAL_COMP_STATUS_OFFSET (0x00u)
/* b runs from 0 to 3: 3 gives 0x10, while 4 would give 0x14, the background colour register. */
#define JORVHAL_COMP_SETTINGS_OFFSET(b) (0x04u + (UInt32)(b) * 4u)
#define JORVHAL_COMP_BACK_COLOR_OFFSET (0x14u)
/* One byte per b: for b = 2 the enable bit is 0x00010000 and the interlaced bit 0x00020000. From b
   = 4 the shift would reach 32, which is undefined for a 32-bit value. */
#define JORVHAL_COMP_STATUS_ENABLE_BIT(b)     (1u << ((UInt32)(b) * 8u))
#define JORVHAL_COMP_STATUS_INTERLACED_BIT(b) (2u << ((UInt32)(b) * 8u))
typedef Jorv_RegField<0, 1> JorvHal_CompG2Enable;
typedef Jorv_RegField<1, 1> JorvHal_CompG1Enable;
typedef Jorv_RegField<2, 1> JorvHal_CompG0Enable;
typedef Jorv_RegField<3, 1> JorvHal_CompHdPipEnable;
typedef Jorv_RegField<4, 1> JorvHal_CompHdCitEnable;
typedef Jorv_RegField<5, 1> JorvHal_CompVidEnable;
typedef Jorv_RegField<6, 1> JorvHal_CompBlendBase;
typedef Jorv_RegField<7, 1> JorvHal_CompGlobalReorder;
/* Two bits per slot: i = 3 lands on bits 15:14, and i = 4 would run into bit 16,
   JorvHal_CompFbPath. */
#define JORVHAL_COMP_ORDER_SHIFT(i) (8u + 2u * (UInt32)(i))
#define JORVHAL_COMP_ORDER_MASK     (3u)
typedef Jorv_RegField<16, 1> JorvHal_CompFbPath;
#define JORVHAL_COMP_INPUT_ENABLES (0x3Fu)
typedef Jorv_RegField<0, 10> JorvHal_CompBgRed;
typedef Jorv_RegField<10, 10> JorvHal_CompBgGreen;
typedef Jorv_RegField<20, 10> JorvHal_CompBgBlue;
#define JORVHAL_COMP_BACK_COLOR_INIT (0x04010040u)     /* red, green, blue 64 */

#endif
