/*
 * VPDMA layer: descriptor images and builders, register overlays, lists,
 * engine start-up and the size limits of the VPDMA paths.
 *
 * The descriptor records below are the hardware's memory format (32-bit
 * little-endian words, bit fields allocated from bit 0 upwards).
 */
#ifndef JORVHAL_VPDMA_H
#define JORVHAL_VPDMA_H

#include <stddef.h>

#include "tarnos/tarnos_std.h"
#include "common/src/jorv_debug.h"
#include "hal/regs/jorvhal_vpdmaRegs.h"
#include "hal/regs/jorvhal_jorvRegs.h"
#include "hal/types/jorvhal.h"

/* A power of two, because JorvHal_vpdmaSetAddress tests a buffer address with this value minus 1
   as a mask: 0x80001230 & 15 is 0 and passes, 0x80001238 & 15 is 8 and trips the assertion. */
#define JORVHAL_VPDMA_BUF_ADDR_ALIGN        (16u)
/* Also a power of two for the mask test on strides. Unlike a misaligned address, which is
   asserted, a misaligned stride is refused with a status: 1920 passes, 1928 leaves a remainder of
   8. */
#define JORVHAL_VPDMA_LINE_STRIDE_ALIGN     (16u)
#define JORVHAL_VPDMA_LIST_ADDR_ALIGN       (16u)
#define JORVHAL_VPDMA_LIST_SIZE_ALIGN       (16u)
#define JORVHAL_CONFIG_PAYLOAD_ADDR_ALIGN   (16u)
#define JORVHAL_VPDMA_DESC_ALIGN            (16u)
#define JORVHAL_VPDMA_MAX_SI_SOURCE         (16u)
#define JORVHAL_VPDMA_MAX_LIST              (8u)
#define JORVHAL_VPDMA_MAX_CLIENT_NUM        (127u)
#define JORVHAL_VPDMA_MAX_SKIP_DESC         (8u)
/* Byte sizes for laying out a list by hand. They must agree with the sizeof assertions further
   down, or the next descriptor would be placed at the wrong offset. */
#define JORVHAL_VPDMA_DATA_DESC_SIZE        (32u)
#define JORVHAL_VPDMA_CTRL_DESC_SIZE        (16u)
#define JORVHAL_VPDMA_CONFIG_DESC_SIZE      (16u)
/* Three words, so not a multiple of the 16-byte descriptor alignment. Records of this kind packed
   one after another do not each start on a 16-byte boundary. */
#define JORVHAL_VPDMA_GRPX_FRAME_CFG_DESC_SIZE (12u)
/* Polls of a post's hardware waits. */
#define JORVHAL_VPDMA_MAX_POLL              (500000u)
/* Polls of the microcode start (bounded, unlike the unbounded wait of old). */
#define JORVHAL_VPDMA_FW_LOAD_MAX_POLL      (500000u)
/* Entries kept per list, and there is one trace per list. With 4-byte pointers one list's trace
   takes 8 + 6 * 400 - 300 = 2108 bytes, so raising the depth costs memory eight times over. */
#define JORVHAL_VPDMA_TRACE_DEPTH           (100u)
#define JORVHAL_VPDMA_DEAD_LIST_REQ         (0xDEAD0000u)
#define JORVHAL_VPDMA_SCRATCH_MEM_SIZE      (0xC00u)
#define JORVHAL_VPDMA_BG_RGB_DEFAULT        (0x0u)
#define JORVHAL_VPDMA_BG_YUV_DEFAULT        (0x8080u)

/* ------------------------------------------------------------ enumerations */
enum JorvHal_VpdmaChannel : Int16 {
    /* The Int16 base type lets -1 be represented and makes a channel two bytes wide in the builder
       records, whose asserted sizes depend on that width. */
    JORVHAL_VPDMA_CHANNEL_INVALID = -1,
    JORVHAL_VPDMA_CHANNEL_PRI_LUMA = 0,
    JORVHAL_VPDMA_CHANNEL_PRI_CHROMA = 1,
    JORVHAL_VPDMA_CHANNEL_PRI_FLD1_LUMA = 2,
    JORVHAL_VPDMA_CHANNEL_PRI_FLD1_CHROMA = 3,
    JORVHAL_VPDMA_CHANNEL_PRI_FLD2_LUMA = 4,
    JORVHAL_VPDMA_CHANNEL_PRI_FLD2_CHROMA = 5,
    /* The numbering has holes: 6 to 11, 13, 14, 16, 20 to 27 and 183 have no name. A loop over
       channel numbers must therefore expect values that belong to no channel. */
    JORVHAL_VPDMA_CHANNEL_PRI_MV0 = 12,
    JORVHAL_VPDMA_CHANNEL_PRI_MV_OUT = 15,
    JORVHAL_VPDMA_CHANNEL_WB0 = 17,
    JORVHAL_VPDMA_CHANNEL_AUX_LUMA = 18,
    JORVHAL_VPDMA_CHANNEL_AUX_CHROMA = 19,
    JORVHAL_VPDMA_CHANNEL_WB1 = 28,
    JORVHAL_VPDMA_CHANNEL_GRPX0 = 29,
    JORVHAL_VPDMA_CHANNEL_GRPX1 = 30,
    JORVHAL_VPDMA_CHANNEL_GRPX2 = 31,
    JORVHAL_VPDMA_CHANNEL_STENCIL0 = 32,
    JORVHAL_VPDMA_CHANNEL_STENCIL1 = 33,
    JORVHAL_VPDMA_CHANNEL_STENCIL2 = 34,
    JORVHAL_VPDMA_CHANNEL_CLUT0 = 35,
    JORVHAL_VPDMA_CHANNEL_CLUT1 = 36,
    JORVHAL_VPDMA_CHANNEL_CLUT2 = 37,
    /* The multiplexed sources lie in consecutive blocks of 16, so a source number is added to the
       block's SRC0: port A starts at 38, port B at 54, ancillary A at 70 and ancillary B at 86.
       Port B source 5 is 54 + 5 = 59. Inserting a value here would break that arithmetic. */
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC0 = 38,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC1 = 39,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC2 = 40,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC3 = 41,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC4 = 42,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC5 = 43,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC6 = 44,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC7 = 45,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC8 = 46,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC9 = 47,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC10 = 48,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC11 = 49,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC12 = 50,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC13 = 51,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC14 = 52,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC15 = 53,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC0 = 54,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC1 = 55,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC2 = 56,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC3 = 57,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC4 = 58,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC5 = 59,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC6 = 60,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC7 = 61,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC8 = 62,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC9 = 63,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC10 = 64,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC11 = 65,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC12 = 66,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC13 = 67,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC14 = 68,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTB_SRC15 = 69,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC0 = 70,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC1 = 71,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC2 = 72,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC3 = 73,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC4 = 74,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC5 = 75,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC6 = 76,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC7 = 77,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC8 = 78,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC9 = 79,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC10 = 80,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC11 = 81,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC12 = 82,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC13 = 83,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC14 = 84,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC15 = 85,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC0 = 86,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC1 = 87,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC2 = 88,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC3 = 89,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC4 = 90,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC5 = 91,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC6 = 92,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC7 = 93,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC8 = 94,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC9 = 95,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC10 = 96,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC11 = 97,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC12 = 98,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC13 = 99,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC14 = 100,
    JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCB_SRC15 = 101,
    JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_LUMA = 102,
    JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_CHROMA = 103,
    JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_LUMA = 104,
    JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_CHROMA = 105,
    JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_RGB = 106,
    JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_RGB = 107,
    /* From here to VIP1_PORTB_RGB every VIP1 channel is its VIP0 counterpart plus 70: 38 becomes
       108, and PORTA_LUMA goes from 102 to 172. */
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC0 = 108,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC1 = 109,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC2 = 110,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC3 = 111,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC4 = 112,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC5 = 113,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC6 = 114,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC7 = 115,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC8 = 116,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC9 = 117,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC10 = 118,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC11 = 119,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC12 = 120,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC13 = 121,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC14 = 122,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC15 = 123,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC0 = 124,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC1 = 125,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC2 = 126,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC3 = 127,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC4 = 128,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC5 = 129,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC6 = 130,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC7 = 131,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC8 = 132,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC9 = 133,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC10 = 134,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC11 = 135,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC12 = 136,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC13 = 137,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC14 = 138,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTB_SRC15 = 139,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC0 = 140,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC1 = 141,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC2 = 142,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC3 = 143,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC4 = 144,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC5 = 145,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC6 = 146,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC7 = 147,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC8 = 148,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC9 = 149,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC10 = 150,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC11 = 151,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC12 = 152,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC13 = 153,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC14 = 154,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCA_SRC15 = 155,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC0 = 156,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC1 = 157,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC2 = 158,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC3 = 159,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC4 = 160,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC5 = 161,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC6 = 162,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC7 = 163,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC8 = 164,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC9 = 165,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC10 = 166,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC11 = 167,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC12 = 168,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC13 = 169,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC14 = 170,
    JORVHAL_VPDMA_CHANNEL_VIP1_MULT_ANCB_SRC15 = 171,
    JORVHAL_VPDMA_CHANNEL_VIP1_PORTA_LUMA = 172,
    JORVHAL_VPDMA_CHANNEL_VIP1_PORTA_CHROMA = 173,
    JORVHAL_VPDMA_CHANNEL_VIP1_PORTB_LUMA = 174,
    JORVHAL_VPDMA_CHANNEL_VIP1_PORTB_CHROMA = 175,
    JORVHAL_VPDMA_CHANNEL_VIP1_PORTA_RGB = 176,
    JORVHAL_VPDMA_CHANNEL_VIP1_PORTB_RGB = 177,
    JORVHAL_VPDMA_CHANNEL_NF_RD = 178,
    JORVHAL_VPDMA_CHANNEL_NF_WR_LUMA = 179,
    JORVHAL_VPDMA_CHANNEL_NF_WR_CHROMA = 180,
    JORVHAL_VPDMA_CHANNEL_NF_PREV_LUMA = 181,
    JORVHAL_VPDMA_CHANNEL_NF_PREV_CHROMA = 182,
    JORVHAL_VPDMA_CHANNEL_VBI_SD = 184,
    JORVHAL_VPDMA_CHANNEL_WB2 = 185,
    JORVHAL_VPDMA_CHANNEL_BP0 = 186,
    JORVHAL_VPDMA_CHANNEL_BP1 = 187,
    JORVHAL_VPDMA_CHANNEL_SEC0_LUMA = 188,
    JORVHAL_VPDMA_CHANNEL_SEC0_CHROMA = 189,
    JORVHAL_VPDMA_CHANNEL_SEC1_LUMA = 190,
    JORVHAL_VPDMA_CHANNEL_SEC1_CHROMA = 191,
    /* One past the highest channel, not a channel itself. It sizes VpdmaChannelInfo, which thus
       has entries for the unnamed numbers too. */
    JORVHAL_VPDMA_CHANNEL_NUM_CHANNELS = 192,
};

/* Values repeat between groups, so a data type has a meaning only together with the kind of
   channel it is used on: 7 is YC422, ARGB8888 and CLUT alike. A switch cannot list two names of
   one value, and a format cannot be recovered from the number alone. The descriptor's field has 6
   bits, so 63 is the largest value it can hold. */
enum JorvHal_VpdmaChanDT : UInt8 {
    JORVHAL_VPDMA_CHANDT_Y444 = 0, JORVHAL_VPDMA_CHANDT_Y422 = 1, JORVHAL_VPDMA_CHANDT_Y420 = 2,
    JORVHAL_VPDMA_CHANDT_YC420 = 3, JORVHAL_VPDMA_CHANDT_C444 = 4, JORVHAL_VPDMA_CHANDT_C422 = 5,
    JORVHAL_VPDMA_CHANDT_C420 = 6, JORVHAL_VPDMA_CHANDT_YC422 = 7, JORVHAL_VPDMA_CHANDT_YC444 = 8,
    JORVHAL_VPDMA_CHANDT_RGB565 = 0, JORVHAL_VPDMA_CHANDT_ARGB1555 = 1, JORVHAL_VPDMA_CHANDT_ARGB4444 = 2,
    JORVHAL_VPDMA_CHANDT_RGBA5551 = 3, JORVHAL_VPDMA_CHANDT_RGBA4444 = 4, JORVHAL_VPDMA_CHANDT_ARGB6666 = 5,
    JORVHAL_VPDMA_CHANDT_RGB888 = 6, JORVHAL_VPDMA_CHANDT_ARGB8888 = 7, JORVHAL_VPDMA_CHANDT_RGBA6666 = 8,
    JORVHAL_VPDMA_CHANDT_RGBA8888 = 9,
    /* Each type with red and blue exchanged is the matching type above plus 16: RGB565 is 0 and
       BGR565 is 16, RGBA8888 is 9 and BGRA8888 is 25. */
    JORVHAL_VPDMA_CHANDT_BGR565 = 16, JORVHAL_VPDMA_CHANDT_ABGR1555 = 17, JORVHAL_VPDMA_CHANDT_ABGR4444 = 18,
    JORVHAL_VPDMA_CHANDT_BGRA5551 = 19, JORVHAL_VPDMA_CHANDT_BGRA4444 = 20, JORVHAL_VPDMA_CHANDT_ABGR6666 = 21,
    JORVHAL_VPDMA_CHANDT_BGR888 = 22, JORVHAL_VPDMA_CHANDT_ABGR8888 = 23, JORVHAL_VPDMA_CHANDT_BGRA6666 = 24,
    JORVHAL_VPDMA_CHANDT_BGRA8888 = 25,
    JORVHAL_VPDMA_CHANDT_BITMAP8 = 32, JORVHAL_VPDMA_CHANDT_BITMAP4_LOWER = 34, JORVHAL_VPDMA_CHANDT_BITMAP4_UPPER = 35,
    JORVHAL_VPDMA_CHANDT_BITMAP2_OFFSET0 = 36, JORVHAL_VPDMA_CHANDT_BITMAP2_OFFSET1 = 37,
    JORVHAL_VPDMA_CHANDT_BITMAP2_OFFSET2 = 38, JORVHAL_VPDMA_CHANDT_BITMAP2_OFFSET3 = 39,
    JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET0 = 40, JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET1 = 41,
    JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET2 = 42, JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET3 = 43,
    JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET4 = 44, JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET5 = 45,
    JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET6 = 46, JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET7 = 47,
    /* The BGRA32 forms of the bitmap types are the plain ones plus 16, for example BITMAP8 goes
       from 32 to 48 and BITMAP1_OFFSET7 from 47 to 63. */
    JORVHAL_VPDMA_CHANDT_BITMAP8_BGRA32 = 48, JORVHAL_VPDMA_CHANDT_BITMAP4_LOWER_BGRA32 = 50,
    JORVHAL_VPDMA_CHANDT_BITMAP4_UPPER_BGRA32 = 51,
    JORVHAL_VPDMA_CHANDT_BITMAP2_OFFSET0_BGRA32 = 52, JORVHAL_VPDMA_CHANDT_BITMAP2_OFFSET1_BGRA32 = 53,
    JORVHAL_VPDMA_CHANDT_BITMAP2_OFFSET2_BGRA32 = 54, JORVHAL_VPDMA_CHANDT_BITMAP2_OFFSET3_BGRA32 = 55,
    JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET0_BGRA32 = 56, JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET1_BGRA32 = 57,
    JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET2_BGRA32 = 58, JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET3_BGRA32 = 59,
    JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET4_BGRA32 = 60, JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET5_BGRA32 = 61,
    JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET6_BGRA32 = 62, JORVHAL_VPDMA_CHANDT_BITMAP1_OFFSET7_BGRA32 = 63,
    /* These reuse numbers from the groups above. The three further 4:2:2 orders step by 16 from
       YC422: 7, 23, 39, 55. */
    JORVHAL_VPDMA_CHANDT_MV = 3, JORVHAL_VPDMA_CHANDT_STENCIL = 0, JORVHAL_VPDMA_CHANDT_CLUT = 7,
    JORVHAL_VPDMA_CHANDT_ANC = 8, JORVHAL_VPDMA_CHANDT_YCb422 = 23, JORVHAL_VPDMA_CHANDT_CY422 = 39,
    JORVHAL_VPDMA_CHANDT_CbY422 = 55,
    /* Does not fit the 6-bit field of a descriptor, so it must be caught before a builder is
       called. */
    JORVHAL_VPDMA_CHANDT_INVALID = 255
};

/* One byte wide, because the builder records and the channel table store it next to other byte
   fields. The values are those of the one-bit memType field. */
enum JorvHal_VpdmaMemoryType : UInt8 { JORVHAL_VPDMA_MT_NONTILEDMEM = 0, JORVHAL_VPDMA_MT_TILEDMEM = 1 };
/* The public memory type carries the same values. */
enum Jorv_VpdmaMemoryType { JORV_VPDMA_MT_NONTILEDMEM = 0, JORV_VPDMA_MT_TILEDMEM = 1, JORV_VPDMA_MT_MAX = 2 };
/* The values are codes, not line counts: a step of one line is 0 and a step of two lines is 1. */
enum JorvHal_VpdmaLineSkip : UInt8 { JORVHAL_VPDMA_LS_1 = 0, JORVHAL_VPDMA_LS_2 = 1 };
/* The eight levels use up the 3-bit priority field of the data descriptors. */
enum JorvHal_VpdmaDataDescPrio : UInt8 {
    JORVHAL_VPDMA_DATADESCPRIO_0 = 0, JORVHAL_VPDMA_DATADESCPRIO_1, JORVHAL_VPDMA_DATADESCPRIO_2,
    JORVHAL_VPDMA_DATADESCPRIO_3, JORVHAL_VPDMA_DATADESCPRIO_4, JORVHAL_VPDMA_DATADESCPRIO_5,
    JORVHAL_VPDMA_DATADESCPRIO_6, JORVHAL_VPDMA_DATADESCPRIO_7
};
/* Codes for the 3-bit maxWidth field, not pixel counts. A width in pixels must be matched to one
   of these names, and 1 to 3 have none. */
enum JorvHal_VpdmaOutBoundMaxWidth : UInt8 {
    JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_UNLIMITED = 0, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_352_PIXELS = 4,
    JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_768_PIXELS = 5, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_1280_PIXELS = 6,
    JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_1920_PIXELS = 7
};
/* Same scheme as the width codes, for the 3-bit maxHeight field. Width and height are separate
   fields, so a limited width can go with an unlimited height. */
enum JorvHal_VpdmaOutBoundMaxHeight : UInt8 {
    JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_UNLIMITED = 0, JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_288_LINES = 4,
    JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_576_LINES = 5, JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_720_LINES = 6,
    JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_1080_LINES = 7
};
/* Goes into the 8-bit destination field of a configuration descriptor. The scaler numbers do not
   run in step with the values: SC5 is 6 while SC3 is 7 and SC4 is 8, so a destination must be
   picked by name and not computed. */
enum JorvHal_VpdmaConfigDest {
    JORVHAL_VPDMA_CONFIG_DEST_MMR = 0, JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX0 = 1,
    JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX1 = 2, JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX2 = 3,
    JORVHAL_VPDMA_CONFIG_DEST_SC1 = 4, JORVHAL_VPDMA_CONFIG_DEST_SC2 = 5, JORVHAL_VPDMA_CONFIG_DEST_SC5 = 6,
    JORVHAL_VPDMA_CONFIG_DEST_SC3 = 7, JORVHAL_VPDMA_CONFIG_DEST_SC4 = 8
};
enum JorvHal_VpdmaConfigPayloadType { JORVHAL_VPDMA_CPT_ADDR_DATA_SET = 0, JORVHAL_VPDMA_CPT_BLOCK_SET = 1 };
/* The value of the descriptor's one-bit direct field. An indirect descriptor refers to a payload
   elsewhere in memory, which is why its payload address can be changed later through
   JorvHal_vpdmaSetConfigPayloadAddr. */
enum JorvHal_VpdmaConfigCmdType { JORVHAL_VPDMA_CCT_INDIRECT = 0, JORVHAL_VPDMA_CCT_DIRECT = 1 };
/* Written to the 4-bit ctrl field. The control descriptors share one size and one descriptor type
   position, so this code is what tells them apart. */
enum JorvHal_VpdmaCtrlDescType {
    JORVHAL_VPDMA_CDT_SOC = 0, JORVHAL_VPDMA_CDT_SOL = 1, JORVHAL_VPDMA_CDT_SOR = 2, JORVHAL_VPDMA_CDT_SOT = 3,
    JORVHAL_VPDMA_CDT_SOCH = 4, JORVHAL_VPDMA_CDT_INTR_CHANGE = 5, JORVHAL_VPDMA_CDT_SI = 6,
    JORVHAL_VPDMA_CDT_RL = 7, JORVHAL_VPDMA_CDT_ABT_CHANNEL = 8, JORVHAL_VPDMA_CDT_TOGGLE_FID = 9
};
enum JorvHal_VpdmaSocEvent {
    JORVHAL_VPDMA_SOC_EOF = 0, JORVHAL_VPDMA_SOC_SOF = 1, JORVHAL_VPDMA_SOC_EOL = 2, JORVHAL_VPDMA_SOC_SOL = 3,
    JORVHAL_VPDMA_SOC_PIXEL = 4, JORVHAL_VPDMA_SOC_ACTIVE = 5, JORVHAL_VPDMA_SOC_NOTACTIVE = 6,
    JORVHAL_VPDMA_SOC_FID_CHANGE01 = 7, JORVHAL_VPDMA_SOC_FID_CHANGE10 = 8, JORVHAL_VPDMA_SOC_EOEL = 9
};
/* Zero means no change, so in a descriptor that names one line-mode field id the zeroed fields of
   the other two leave those ids alone. */
enum JorvHal_VpdmaLmFidCtrl {
    JORVHAL_VPDMA_LM_FID_UNCHANGED = 0, JORVHAL_VPDMA_LM_FID_TOGGLE = 1,
    JORVHAL_VPDMA_LM_FID_CHANGE_0 = 2, JORVHAL_VPDMA_LM_FID_CHANGE_1 = 3
};
enum JorvHal_VpdmaFSEvent {
    JORVHAL_VPDMA_FSEVENT_HDMI_FID = 0, JORVHAL_VPDMA_FSEVENT_DVO2_FID = 1, JORVHAL_VPDMA_FSEVENT_HDCOMP_FID = 2,
    JORVHAL_VPDMA_FSEVENT_SD_FID = 3, JORVHAL_VPDMA_FSEVENT_LM_FID0 = 4, JORVHAL_VPDMA_FSEVENT_LM_FID1 = 5,
    JORVHAL_VPDMA_FSEVENT_LM_FID2 = 6, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE = 7
};
enum JorvHal_VpdmaLineMode { JORVHAL_VPDMA_LM_0 = 0, JORVHAL_VPDMA_LM_1, JORVHAL_VPDMA_LM_2, JORVHAL_VPDMA_LM_3 };
/* Two bits in the region descriptor, as for the transparency mask below, so the four names cover
   every possible value. */
enum JorvHal_VpdmaGrpxBlendType : UInt8 {
    JORVHAL_VPDMA_GBT_NOBLENDING = 0, JORVHAL_VPDMA_GBT_GLOBALBLENDING = 1,
    JORVHAL_VPDMA_GBT_CLUTBLENDING = 2, JORVHAL_VPDMA_GBT_PIXELBLENDING = 3
};
enum JorvHal_VpdmaGrpxTransMask : UInt8 {
    JORVHAL_VPDMA_GTM_NOMASKING = 0, JORVHAL_VPDMA_GTM_MASK1BIT = 1,
    JORVHAL_VPDMA_GTM_MASK2BIT = 2, JORVHAL_VPDMA_GTM_MASK3BIT = 3
};
/* Client numbers differ from channel numbers: GRPX0 is channel 29 but client 31, the primary path
   has luma as channel 0 while client 0 is chroma, and the third graphics client is called GRPX3
   where the channel is GRPX2. Never cast one enumeration to the other; JorvHal_vpdmaGetClientNo
   converts. */
enum JorvHal_VpdmaClient {
    JORVHAL_VPDMA_CLIENT_INVALID = -1,
    JORVHAL_VPDMA_CLIENT_DEI_HQ_1_CHROMA = 0, JORVHAL_VPDMA_CLIENT_DEI_HQ_1_LUMA = 1,
    JORVHAL_VPDMA_CLIENT_DEI_HQ_2_LUMA = 2, JORVHAL_VPDMA_CLIENT_DEI_HQ_2_CHROMA = 3,
    JORVHAL_VPDMA_CLIENT_DEI_HQ_3_LUMA = 4, JORVHAL_VPDMA_CLIENT_DEI_HQ_3_CHROMA = 5,
    JORVHAL_VPDMA_CLIENT_DEI_HQ_MV_IN = 12, JORVHAL_VPDMA_CLIENT_DEI_HQ_MV_OUT = 15,
    JORVHAL_VPDMA_CLIENT_DEI_SC_OUT = 17, JORVHAL_VPDMA_CLIENT_PIP_WRBK = 18,
    JORVHAL_VPDMA_CLIENT_SC_IN_CHROMA = 19, JORVHAL_VPDMA_CLIENT_SC_IN_LUMA = 20,
    JORVHAL_VPDMA_CLIENT_SC_OUT = 29, JORVHAL_VPDMA_CLIENT_COMP_WRBK = 30,
    JORVHAL_VPDMA_CLIENT_GRPX0 = 31, JORVHAL_VPDMA_CLIENT_GRPX1 = 32, JORVHAL_VPDMA_CLIENT_GRPX3 = 33,
    JORVHAL_VPDMA_CLIENT_VIP0_LO_Y = 34, JORVHAL_VPDMA_CLIENT_VIP0_LO_UV = 35,
    JORVHAL_VPDMA_CLIENT_VIP0_HI_Y = 36, JORVHAL_VPDMA_CLIENT_VIP0_HI_UV = 37,
    JORVHAL_VPDMA_CLIENT_VIP1_LO_Y = 38, JORVHAL_VPDMA_CLIENT_VIP1_LO_UV = 39,
    JORVHAL_VPDMA_CLIENT_VIP1_HI_Y = 40, JORVHAL_VPDMA_CLIENT_VIP1_HI_UV = 41,
    JORVHAL_VPDMA_CLIENT_GRPX0_ST = 42, JORVHAL_VPDMA_CLIENT_GRPX1_ST = 43, JORVHAL_VPDMA_CLIENT_GRPX3_ST = 44,
    JORVHAL_VPDMA_CLIENT_NF_422_IN = 45, JORVHAL_VPDMA_CLIENT_NF_420_Y_IN = 46,
    JORVHAL_VPDMA_CLIENT_NF_420_UV_IN = 47, JORVHAL_VPDMA_CLIENT_NF_420_Y_OUT = 48,
    JORVHAL_VPDMA_CLIENT_NF_420_UV_OUT = 49, JORVHAL_VPDMA_CLIENT_VBI_SDVENC = 51,
    JORVHAL_VPDMA_CLIENT_VBI_CTL = 52, JORVHAL_VPDMA_CLIENT_HDMI_WRBK_OUT = 53,
    JORVHAL_VPDMA_CLIENT_TRANS1_CHROMA = 54, JORVHAL_VPDMA_CLIENT_TRANS1_LUMA = 55,
    JORVHAL_VPDMA_CLIENT_TRANS2_CHROMA = 56, JORVHAL_VPDMA_CLIENT_TRANS2_LUMA = 57,
    JORVHAL_VPDMA_CLIENT_VIP0_ANC_A = 58, JORVHAL_VPDMA_CLIENT_VIP0_ANC_B = 59,
    JORVHAL_VPDMA_CLIENT_VIP1_ANC_A = 60, JORVHAL_VPDMA_CLIENT_VIP1_ANC_B = 61,
    /* One past the last client. Some smaller numbers, such as 6 to 11 or 50, have no name, so
       being below this value does not prove that a number names a client. */
    JORVHAL_VPDMA_CLIENT_MAX = 62
};
enum JorvHal_VpdmaListType {
    JORVHAL_VPDMA_LT_NORMAL = 0, JORVHAL_VPDMA_LT_SELFMODIFYING = 1, JORVHAL_VPDMA_LT_DEBUG = 7
};
/* Numbered without gaps from 0 to 29, so that a path can index VpdmaPathInfo. The graphics paths
   alternate with their stencil paths: graphics n is 21 + 2n and its stencil is one more, giving 23
   and 24 for n = 1. */
enum JorvHal_VpdmaPath : Int32 {
    JORVHAL_VPDMA_PATH_VIP0_LO_UV = 0, JORVHAL_VPDMA_PATH_VIP0_LO_Y = 1, JORVHAL_VPDMA_PATH_VIP0_UP_UV = 2,
    JORVHAL_VPDMA_PATH_VIP0_UP_Y = 3, JORVHAL_VPDMA_PATH_VIP1_LO_UV = 4, JORVHAL_VPDMA_PATH_VIP1_LO_Y = 5,
    JORVHAL_VPDMA_PATH_VIP1_UP_UV = 6, JORVHAL_VPDMA_PATH_VIP1_UP_Y = 7, JORVHAL_VPDMA_PATH_VIP0_ANCA = 8,
    JORVHAL_VPDMA_PATH_VIP0_ANCB = 9, JORVHAL_VPDMA_PATH_VIP1_ANCA = 10, JORVHAL_VPDMA_PATH_VIP1_ANCB = 11,
    JORVHAL_VPDMA_PATH_SEC0 = 12, JORVHAL_VPDMA_PATH_SEC1 = 13, JORVHAL_VPDMA_PATH_PRI = 14,
    JORVHAL_VPDMA_PATH_WB0 = 15, JORVHAL_VPDMA_PATH_AUX = 16, JORVHAL_VPDMA_PATH_WB1 = 17,
    JORVHAL_VPDMA_PATH_BP0 = 18, JORVHAL_VPDMA_PATH_BP1 = 19, JORVHAL_VPDMA_PATH_WB2 = 20,
    JORVHAL_VPDMA_PATH_GRPX0 = 21, JORVHAL_VPDMA_PATH_GRPX0_STENC = 22, JORVHAL_VPDMA_PATH_GRPX1 = 23,
    JORVHAL_VPDMA_PATH_GRPX1_STENC = 24, JORVHAL_VPDMA_PATH_GRPX2 = 25, JORVHAL_VPDMA_PATH_GRPX2_STENC = 26,
    JORVHAL_VPDMA_PATH_VBI_HD = 27, JORVHAL_VPDMA_PATH_VBI_SD = 28, JORVHAL_VPDMA_PATH_NF = 29,
    JORVHAL_VPDMA_MAX_PATH = 30
};
/* The values are ordinals, not the microcode's own number: 1B2 is 12. JORVHAL_VPDMA_VER_1XX_MAX
   divides the families, so a comparison with 100 separates the 1xx versions from the 28x and 290
   ones. Keep both ranges in ascending order when adding a version. */
enum JorvHal_VpdmaVersion {
    JORVHAL_VPDMA_VER_195 = 0, JORVHAL_VPDMA_VER_19B = 1, JORVHAL_VPDMA_VER_19F = 2, JORVHAL_VPDMA_VER_1A0 = 3,
    JORVHAL_VPDMA_VER_1A1 = 4, JORVHAL_VPDMA_VER_1A3 = 5, JORVHAL_VPDMA_VER_1A4 = 6, JORVHAL_VPDMA_VER_1A5 = 7,
    JORVHAL_VPDMA_VER_1A6 = 8, JORVHAL_VPDMA_VER_1AD = 9, JORVHAL_VPDMA_VER_1AE = 10, JORVHAL_VPDMA_VER_1B0 = 11,
    JORVHAL_VPDMA_VER_1B2 = 12, JORVHAL_VPDMA_VER_1XX_MAX = 100, JORVHAL_VPDMA_VER_286 = 101,
    JORVHAL_VPDMA_VER_287 = 102, JORVHAL_VPDMA_VER_288 = 103, JORVHAL_VPDMA_VER_28A = 104,
    JORVHAL_VPDMA_VER_28C = 105, JORVHAL_VPDMA_VER_28D = 106, JORVHAL_VPDMA_VER_290 = 107,
    JORVHAL_VPDMA_VER_MAX = 108
};

/* ------------------------------------------------------- descriptor images */
struct JorvHal_VpdmaInDataDesc {
    /* Word 0. The stride fills bits 0 to 15, the two skips start at bits 16 and 20, then come oneD
       at 23, fieldId at 24, notify at 25 and the data type from 26. A stride of 1920 with notify
       set and data type 7 gives 0x780 + 0x02000000 + 0x1C000000 = 0x1E000780. */
    UInt32 lineStride : 16; UInt32 oddSkip : 3; UInt32 reserved1 : 1; UInt32 evenSkip : 3;
    UInt32 oneD : 1; UInt32 fieldId : 1; UInt32 notify : 1; UInt32 dataType : 6;
    /* Word 1, height in the low half and width in the high half: 1920 by 1080 is 0x07800438. */
    UInt32 transferHeight : 16; UInt32 transferWidth : 16;
    /* Word 2. The builders leave it as it was, so a freshly built descriptor still needs
       JorvHal_vpdmaSetAddress before it may be posted. */
    UInt32 address;
    /* Word 3. Bit 15, reserved in this layout, is the skip bit that JorvHal_vpdmaSetDescBit15
       writes. The descriptor type in the top five bits has the same place in the outbound, region,
       configuration and control layouts. */
    UInt32 nextChannel : 9; UInt32 priority : 3; UInt32 reserved2 : 2; UInt32 mosaicMode : 1;
    UInt32 reserved3 : 1; UInt32 channel : 9; UInt32 direction : 1; UInt32 memType : 1; UInt32 descType : 5;
    /* Word 4, laid out as word 1. This is the size of the whole frame, into which the start
       position of word 5 places the transfer. */
    UInt32 frameHeight : 16; UInt32 frameWidth : 16;
    UInt32 verticalStart : 16; UInt32 horizontalStart : 16;
    UInt32 clientSpecific1;
    UInt32 clientSpecific2;
};

struct JorvHal_VpdmaOutDataDesc {
    /* Word 0 matches the inbound one except that bit 24, the inbound field id, is reserved here. */
    UInt32 lineStride : 16; UInt32 oddSkip : 3; UInt32 reserved1 : 1; UInt32 evenSkip : 3;
    UInt32 oneD : 1; UInt32 reserved2 : 1; UInt32 notify : 1; UInt32 dataType : 6;
    /* Reserved where an inbound descriptor keeps its transfer size, so the transfer size accessors
       have no meaning for an outbound descriptor. */
    UInt32 reserved3;
    UInt32 address;
    UInt32 nextChannel : 9; UInt32 priority : 3; UInt32 reserved4 : 4; UInt32 channel : 9;
    UInt32 direction : 1; UInt32 memType : 1; UInt32 descType : 5;
    /* Word 4 holds control bits, not a frame size. The inbound frame size and height accessors
       would overwrite these bits and the record address. */
    UInt32 useDescReg : 1; UInt32 dropData : 1; UInt32 writeDesc : 1; UInt32 reserved5 : 2;
    /* The record address without its low five bits, which is why a record must be 32-byte aligned.
       A record at 0x80001040 is stored as 0x04000082, and with writeDesc set the whole word reads
       0x80001044. */
    UInt32 outDescAddress : 27;
    /* Takes the size codes, with one reserved bit between them: 1920 pixels and 1080 lines are
       both code 7 and give 0x77. */
    UInt32 maxHeight : 3; UInt32 reserved6 : 1; UInt32 maxWidth : 3; UInt32 reserved7 : 25;
    UInt32 clientSpecific1;
    UInt32 clientSpecific2;
};

struct JorvHal_VpdmaRegionDataDesc {
    /* Bit 23, oneD in the other data descriptors, is reserved in a region, so
       JorvHal_vpdmaSetDesc1DMem does not apply here. */
    UInt32 lineStride : 16; UInt32 oddSkip : 3; UInt32 reserved1 : 1; UInt32 evenSkip : 3;
    UInt32 reserved2 : 1; UInt32 fieldId : 1; UInt32 notify : 1; UInt32 dataType : 6;
    UInt32 transferHeight : 16; UInt32 transferWidth : 16;
    UInt32 address;
    /* defaultSize takes bits 12 to 15, where an inbound descriptor has its mosaic mode and skip
       bits. Calling the accessors of those two on a region would change defaultSize. */
    UInt32 nextChannel : 9; UInt32 priority : 3; UInt32 defaultSize : 4; UInt32 channel : 9;
    UInt32 direction : 1; UInt32 memType : 1; UInt32 descType : 5;
    /* The region's own size sits where an inbound descriptor has the frame size, with the same
       split into halves. */
    UInt32 regionHeight : 16; UInt32 regionWidth : 16;
    UInt32 verticalStart : 16; UInt32 horizontalStart : 16;
    /* regionAttr has 9 bits and regionPriority 4, narrower than the UInt32 and UInt8 that carry
       them in the builder record, so larger values cannot be represented. */
    UInt32 regionPriority : 4; UInt32 reserved3 : 3; UInt32 regionAttr : 9; UInt32 bbAlpha : 8; UInt32 blendAlpha : 8;
    /* transColor is 24 bits wide and starts at bit 8, behind the blend type, the transparency
       enable and the mask. */
    UInt32 blendType : 2; UInt32 reserved5 : 3; UInt32 enableTransparency : 1; UInt32 transMask : 2;
    UInt32 transColor : 24;
};

/* The same 32 bytes as plain words, for in-place updates. */
struct JorvHal_VpdmaInDataDescOverlay {
    /* Plain words let several fields of one word change in a single store, where bit fields would
       read and write the word again for each of them. */
    UInt32 dataInfo; UInt32 transferWidthHeight; UInt32 startAddr; UInt32 channelInfo;
    UInt32 frameWidthHeight; UInt32 horzVertStart; UInt32 clientSpecific[2];
};
struct JorvHal_VpdmaOutDataDescOverlay {
    /* Word 4 carries the record address with its control bits and word 5 the size codes, unlike
       the inbound overlay, whose words 4 and 5 are frame size and start position. */
    UInt32 dataInfo; UInt32 reserved; UInt32 startAddr; UInt32 channelInfo;
    UInt32 descWriteInfo; UInt32 maxWidthHeight; UInt32 clientSpecific[2];
};

struct JorvHal_VpdmaConfigDesc {
    /* Words 0 and 1 describe the destination and the data length, words 2 and 3 the payload. The
       descriptor type again ends up in bits 27 to 31 of word 3, so JorvHal_vpdmaGetDescType can
       read it. */
    UInt32 destAddr;
    UInt32 dataLength : 16; UInt32 reserved1 : 16;
    UInt32 payloadAddress;
    UInt32 payloadLength : 16; UInt32 destination : 8; UInt32 class_ : 2; UInt32 direct : 1; UInt32 descType : 5;
};

struct JorvHal_VpdmaGrpxFrameConfigDesc {
    /* The payload address comes first here and the word with the type is word 2, not word 3.
       JorvHal_vpdmaGetDescType must not be used on this record: it would read past its 12 bytes. */
    UInt32 payloadAddress;
    UInt32 address : 24; UInt32 length : 8;
    UInt32 payloadLength : 16; UInt32 destination : 8; UInt32 class_ : 2; UInt32 direct : 1; UInt32 descType : 5;
};

/* Control descriptors: word 3 is common. */
#define JORVHAL_VPDMA_CTRL_WORD3_FIELDS                                        \
    UInt32 ctrl : 4; UInt32 reserved3 : 12; UInt32 channel : 9; UInt32 reserved4 : 2; UInt32 descType : 5

/* Halts the list for a client event. The line and pixel counts qualify the events that refer to a
   position; JorvHal_vpdmaCreateSOCCtrlDesc has no arguments for them. */
struct JorvHal_VpdmaSyncOnClientDesc {
    UInt32 reserved1;
    UInt32 lineCount : 16; UInt32 pixelCount : 16;
    UInt32 event : 4; UInt32 reserved2 : 28;
    JORVHAL_VPDMA_CTRL_WORD3_FIELDS;
};
struct JorvHal_VpdmaSyncOnListDesc {
    UInt32 reserved1; UInt32 reserved2; UInt32 reserved3_;
    UInt32 ctrl : 4; UInt32 reserved4 : 12; UInt32 lists : 9; UInt32 reserved5 : 2; UInt32 descType : 5;
};
/* The field holds a list number where the channel-based descriptors hold a channel.
   JorvHal_vpdmaSetSyncList releases the list that waits here. */
struct JorvHal_VpdmaSyncOnRegDesc {
    UInt32 reserved1; UInt32 reserved2; UInt32 reserved3_;
    UInt32 ctrl : 4; UInt32 reserved4 : 12; UInt32 listNum : 9; UInt32 reserved5 : 2; UInt32 descType : 5;
};
/* Waits for a number of cycles, at most 65535 in 16 bits. No channel is involved, so the bits
   between ctrl and the type are all reserved. */
struct JorvHal_VpdmaSyncOnLmTimerDesc {
    UInt32 numCycles : 16; UInt32 reserved1 : 16;
    UInt32 reserved2; UInt32 reserved3_;
    UInt32 ctrl : 4; UInt32 reserved4 : 23; UInt32 descType : 5;
};
struct JorvHal_VpdmaSyncOnChannelDesc {
    UInt32 reserved1; UInt32 reserved2; UInt32 reserved3_;
    UInt32 ctrl : 4; UInt32 reserved4 : 12; UInt32 channel : 9; UInt32 reserved5 : 2; UInt32 descType : 5;
};
/* The source is a JorvHal_VpdmaClient, although it occupies the bits that other control
   descriptors use for a channel. A channel number put here would name an unrelated client. */
struct JorvHal_VpdmaChangeClientIntSrc {
    UInt32 reserved1;
    UInt32 lineCount : 16; UInt32 pixelCount : 16;
    UInt32 event : 4; UInt32 reserved2 : 28;
    UInt32 ctrl : 4; UInt32 reserved3 : 12; UInt32 source : 9; UInt32 reserved4 : 2; UInt32 descType : 5;
};
struct JorvHal_VpdmaSendIntrDesc {
    UInt32 reserved1; UInt32 reserved2; UInt32 reserved3_;
    UInt32 ctrl : 4; UInt32 reserved4 : 12; UInt32 source : 9; UInt32 reserved5 : 2; UInt32 descType : 5;
};
/* Names another list by address and size. The size has 16 bits, so a longer list cannot be
   expressed in one reload. */
struct JorvHal_VpdmaReloadDesc {
    UInt32 reloadAddr;
    UInt32 listSize : 16; UInt32 reserved1 : 16;
    UInt32 reserved2;
    UInt32 ctrl : 4; UInt32 reserved3 : 23; UInt32 descType : 5;
};
struct JorvHal_VpdmaAbortDesc {
    UInt32 reserved1; UInt32 reserved2; UInt32 reserved3_;
    UInt32 ctrl : 4; UInt32 reserved4 : 12; UInt32 channel : 9; UInt32 reserved5 : 2; UInt32 descType : 5;
};
/* Three independent two-bit controls in word 2. Toggling id 1 and leaving the others unchanged
   means lmFidCtrl1 = 1, which makes the word 4. */
struct JorvHal_VpdmaToggleLmFidDesc {
    UInt32 reserved1; UInt32 reserved2_;
    UInt32 lmFidCtrl0 : 2; UInt32 lmFidCtrl1 : 2; UInt32 lmFidCtrl2 : 2; UInt32 reserved2 : 26;
    UInt32 ctrl : 4; UInt32 reserved3 : 23; UInt32 descType : 5;
};

/* The sizes are part of the hardware format. Bit field widths that add up to more than 32 push a
   field into a new word and shift all that follows; these checks stop the build when that changes
   the size. */
static_assert(sizeof(JorvHal_VpdmaInDataDesc) == 32u, "inbound descriptor is 32 bytes");
static_assert(sizeof(JorvHal_VpdmaOutDataDesc) == 32u, "outbound descriptor is 32 bytes");
static_assert(sizeof(JorvHal_VpdmaRegionDataDesc) == 32u, "region descriptor is 32 bytes");
static_assert(sizeof(JorvHal_VpdmaInDataDescOverlay) == 32u, "inbound overlay is 32 bytes");
static_assert(sizeof(JorvHal_VpdmaOutDataDescOverlay) == 32u, "outbound overlay is 32 bytes");
static_assert(sizeof(JorvHal_VpdmaConfigDesc) == 16u, "configuration descriptor is 16 bytes");
/* Smaller than the other configuration descriptor on purpose of its layout: it has no destination
   address word and packs the address and length into word 1. */
static_assert(sizeof(JorvHal_VpdmaGrpxFrameConfigDesc) == 12u, "graphics frame configuration is 12 bytes");
static_assert(sizeof(JorvHal_VpdmaSyncOnClientDesc) == 16u, "control descriptor is 16 bytes");
static_assert(sizeof(JorvHal_VpdmaSyncOnListDesc) == 16u, "control descriptor is 16 bytes");
static_assert(sizeof(JorvHal_VpdmaSyncOnRegDesc) == 16u, "control descriptor is 16 bytes");
static_assert(sizeof(JorvHal_VpdmaSyncOnLmTimerDesc) == 16u, "control descriptor is 16 bytes");
static_assert(sizeof(JorvHal_VpdmaSyncOnChannelDesc) == 16u, "control descriptor is 16 bytes");
static_assert(sizeof(JorvHal_VpdmaChangeClientIntSrc) == 16u, "control descriptor is 16 bytes");
static_assert(sizeof(JorvHal_VpdmaSendIntrDesc) == 16u, "control descriptor is 16 bytes");
static_assert(sizeof(JorvHal_VpdmaReloadDesc) == 16u, "control descriptor is 16 bytes");
static_assert(sizeof(JorvHal_VpdmaAbortDesc) == 16u, "control descriptor is 16 bytes");
static_assert(sizeof(JorvHal_VpdmaToggleLmFidDesc) == 16u, "control descriptor is 16 bytes");
/* The accessors work on numbered words, not on the named fields. These checks tie the two views
   together, so that writing word 2 and writing address reach the same place. */
static_assert(offsetof(JorvHal_VpdmaInDataDesc, address) == 8u, "address is word 2");
static_assert(offsetof(JorvHal_VpdmaOutDataDesc, address) == 8u, "address is word 2");
static_assert(offsetof(JorvHal_VpdmaConfigDesc, payloadAddress) == 8u, "payload address is word 2");
static_assert(offsetof(JorvHal_VpdmaReloadDesc, reloadAddr) == 0u, "reload address is word 0");

/* ------------------------------------------------------- builder records */
struct JorvHal_VpdmaInDescParams {
    /* Arguments for one inbound descriptor. There is no buffer address and no field id among them:
       the builder keeps whatever the descriptor has in those places, and JorvHal_vpdmaSetAddress
       supplies both. */
    JorvHal_VpdmaChannel channel;
    JorvHal_VpdmaChanDT dataType;
    UInt16 transWidth;
    UInt16 transHeight;
    UInt16 frameWidth;
    UInt16 frameHeight;
    /* Position of the transfer within the frame, written to word 5 with the horizontal value in
       the high half. */
    UInt16 startX;
    UInt16 startY;
    /* Must be a multiple of 16, or the builder refuses the whole record and leaves the descriptor
       alone. */
    UInt16 lineStride;
    JorvHal_VpdmaLineSkip lineSkip;
    JorvHal_VpdmaChannel nextChannel;
    UInt32 notify;
    JorvHal_VpdmaDataDescPrio priority;
    JorvHal_VpdmaMemoryType memType;
    UInt32 is1DMem;
};
/* The 36 bytes include padding: the byte-sized lineSkip is followed by one unused byte and
   nextChannel by two, which brings notify to offset 24. Reordering members or changing an
   enumeration's base type trips these checks. */
static_assert(sizeof(JorvHal_VpdmaInDescParams) == 36u, "inbound builder record");
static_assert(offsetof(JorvHal_VpdmaInDescParams, notify) == 24u, "inbound builder record layout");

/* What differs between the inbound descriptors of one mosaic's pieces (the
 * rest they share: see JorvHal_vpdmaCreateInBoundPieceDesc). */
struct JorvHal_VpdmaInDescPiece {
    /* Data type, frame size, notify, priority and memory type are absent because they come from
       the shared descriptor. If pieces differ in one of those, they need separate shared
       descriptors. */
    JorvHal_VpdmaChannel channel;
    JorvHal_VpdmaChannel nextChannel;
    UInt16 transWidth;
    UInt16 transHeight;
    UInt16 startX;
    UInt16 startY;
    UInt16 lineStride;
    /* A flag in spite of its 16-bit type: any nonzero value sets the mode and zero clears it,
       whatever the shared descriptor had. */
    UInt16 mosaicMode;
};

/* Has neither a size nor a start position, since the outbound layout has no place for them. The
   width and height codes only set an upper bound. */
struct JorvHal_VpdmaOutDescParams {
    JorvHal_VpdmaChannel channel;
    JorvHal_VpdmaChanDT dataType;
    UInt16 lineStride;
    JorvHal_VpdmaLineSkip lineSkip;
    UInt32 notify;
    JorvHal_VpdmaDataDescPrio priority;
    JorvHal_VpdmaMemoryType memType;
    JorvHal_VpdmaChannel nextChannel;
    JorvHal_VpdmaOutBoundMaxWidth maxWidth;
    JorvHal_VpdmaOutBoundMaxHeight maxHeight;
    UInt32 is1DMem;
};
/* channel, dataType, lineStride and lineSkip take 7 bytes and one byte of padding follows, so
   notify begins at offset 8. The trailing is1DMem is aligned up to 20, which gives 24 bytes. */
static_assert(sizeof(JorvHal_VpdmaOutDescParams) == 24u, "outbound builder record");
static_assert(offsetof(JorvHal_VpdmaOutDescParams, notify) == 8u, "outbound builder record layout");

/* Unlike the inbound record it carries one size, that of the region, and no frame size or
   one-dimensional flag, because the region layout offers neither. */
struct JorvHal_VpdmaRegionDataDescParams {
    JorvHal_VpdmaChannel channel;
    JorvHal_VpdmaChanDT dataType;
    UInt16 regionWidth;
    UInt16 regionHeight;
    UInt16 startX;
    UInt16 startY;
    UInt16 lineStride;
    JorvHal_VpdmaLineSkip lineSkip;
    JorvHal_VpdmaChannel nextChannel;
    UInt8 regionPriority;
    /* Only 9 bits reach the descriptor, so the useful range is 0 to 511. */
    UInt32 regionAttr;
    UInt8 blendAlpha;
    UInt8 bbAlpha;
    /* A 24-bit colour for the comparison; the upper byte has no place in the descriptor. */
    UInt32 transColor;
    JorvHal_VpdmaGrpxTransMask transMask;
    JorvHal_VpdmaGrpxBlendType blendType;
    UInt32 notify;
    JorvHal_VpdmaDataDescPrio priority;
    JorvHal_VpdmaMemoryType memType;
};
static_assert(sizeof(JorvHal_VpdmaRegionDataDescParams) == 44u, "region builder record");

/* ------------------------------------------------------- overlays */
struct JorvHal_VpdmaSubBlockHeader {
    /* Stands in front of a run of register values in an overlay. Its four words must be counted
       when a register's word index is worked out: the first value of a block lies at word 4 of
       that block, not at word 0. */
    UInt32 nextClientAddr;
    UInt32 subBlockLength : 16; UInt32 reserved1 : 16;
    UInt32 reserved2;
    UInt32 reserved3;
};
static_assert(sizeof(JorvHal_VpdmaSubBlockHeader) == 16u, "overlay block header is 16 bytes");
/* Must equal the header's size in words, 16 / 4, since word indexes into an overlay skip the
   header by this amount. */
#define JORVHAL_VPDMA_OVLY_HEADER_WORDS   (4u)
/* With the header a full block is 4 + 28 = 32 words, or 128 bytes. A run of 40 registers therefore
   does not fit one block. */
#define JORVHAL_VPDMA_OVLY_MAX_BLOCK_REG  (28u)
#define JORVHAL_VPDMA_OVLY_REG_STEP       (4u)   /* consecutive registers only */

/* ------------------------------------------------------- layer tables */
struct JorvHal_VpdmaInstParams {
    /* Optional input to JorvHal_vpdmaInit. Without it the fixed addresses are used and the
       revision falls back to 1.0, so a caller on another revision must pass this record to get the
       matching line-buffer limits. */
    UInt32 vpdmaBaseAddress;
    UInt32 jorvBaseAddress;
    /* The SoC revision (Jorv_PlatformCpuRev): line-buffer sizes. */
    UInt32 cpuRev;
};

/* One row per channel number, including the numbers that have no name in the enumeration. The row
   ties a channel to its client's control register, which is how a channel number leads to a
   register address. */
struct Vpdma_ChannelInfo {
    JorvHal_VpdmaChannel channelNum;
    UInt32 clientCtrlReg;
    JorvHal_VpdmaMemoryType memType;
    UInt8 assigned;
};

/* Line limits of one path, with separate values for tiled and non-tiled data.
   JorvHal_vpdmaIsValidSize takes the path, the memory type and the width that such limits depend
   on. */
struct Vpdma_PathInfo {
    JorvHal_VpdmaPath vpdmaPath;
    UInt32 isTiledDataSupported;
    UInt32 tiledLineSize;
    UInt32 lineSize;
    UInt32 enhancedLineSize;
};

struct Vpdma_ListPostTrace {
    /* The arrays below run in parallel: the same index in each of them describes one post. An
       entry must be filled in all of them before it is read as a whole, and curIdx has to stay
       below JORVHAL_VPDMA_TRACE_DEPTH. */
    UInt32 totalPosts;
    UInt32 curIdx;
    Ptr listAddr[JORVHAL_VPDMA_TRACE_DEPTH];
    UInt32 listSize[JORVHAL_VPDMA_TRACE_DEPTH];
    Int32 retVal[JORVHAL_VPDMA_TRACE_DEPTH];
    UInt8 listType[JORVHAL_VPDMA_TRACE_DEPTH];
    UInt32 timeStamp[JORVHAL_VPDMA_TRACE_DEPTH];
    UInt32 listStatus[JORVHAL_VPDMA_TRACE_DEPTH];
};

struct Vpdma_TraceObj {
    /* Indexed by list number, so a number of 8 or more would run into the wait counters that
       follow. */
    Vpdma_ListPostTrace listPost[JORVHAL_VPDMA_MAX_LIST];
    UInt32 listWaitCnt;
    UInt32 maxListWait;
};

/* Layer state (set at initialisation). */
extern UInt32 gJorvHal_vpdmaBaseAddress;
/* The SoC revision from the init record (JORV_PLATFORM_CPU_REV_1_0 without one). */
extern UInt32 gJorvHal_vpdmaCpuRev;
extern UInt32 gJorvHal_jorvBaseAddress;
/* Shared by all lists of the layer; the per-list part is separate, while the wait counter and the
   longest wait are common to them. */
extern Vpdma_TraceObj gJorvHal_vpdmaTrace;
/* The bound in the declaration lets users take sizeof and lets the compiler check it against the
   definition. The same holds for the path table below, where the index is a JorvHal_VpdmaPath. */
extern const Vpdma_ChannelInfo VpdmaChannelInfo[JORVHAL_VPDMA_CHANNEL_NUM_CHANNELS];
extern const Vpdma_PathInfo VpdmaPathInfo[JORVHAL_VPDMA_MAX_PATH];
/* The VPDMA register block address, as the capture driver reads it. */
extern UInt32 &VpdmaBaseAddress;

/* Microcode images (16-bit words, 16-byte aligned). */
#define JORVHAL_VPDMA_FW_195_WORDS (1853u)
/* Counts 16-bit words, whereas JorvHal_vpdmaGetFirmware reports bytes: 1880 words are 3760 bytes.
   Mixing the two would load half an image or read beyond its end. */
#define JORVHAL_VPDMA_FW_1A3_WORDS (1880u)
#define JORVHAL_VPDMA_FW_1AD_WORDS (1880u)
#define JORVHAL_VPDMA_FW_1AE_WORDS (1880u)
#define JORVHAL_VPDMA_FW_1B0_WORDS (2001u)
#define JORVHAL_VPDMA_FW_1B2_WORDS (2001u)
#define JORVHAL_VPDMA_FW_286_WORDS (1854u)
#define JORVHAL_VPDMA_FW_288_WORDS (1854u)
/* There are fewer images than names in JorvHal_VpdmaVersion, so a version cannot be turned into an
   array by name. Ask JorvHal_vpdmaGetFirmware for the image and its size together. */
extern const UInt16 gJorvHal_vpdmaFirmware_195[JORVHAL_VPDMA_FW_195_WORDS];
extern const UInt16 gJorvHal_vpdmaFirmware_1A3[JORVHAL_VPDMA_FW_1A3_WORDS];
extern const UInt16 gJorvHal_vpdmaFirmware_1AD[JORVHAL_VPDMA_FW_1AD_WORDS];
extern const UInt16 gJorvHal_vpdmaFirmware_1AE[JORVHAL_VPDMA_FW_1AE_WORDS];
extern const UInt16 gJorvHal_vpdmaFirmware_1B0[JORVHAL_VPDMA_FW_1B0_WORDS];
extern const UInt16 gJorvHal_vpdmaFirmware_1B2[JORVHAL_VPDMA_FW_1B2_WORDS];
extern const UInt16 gJorvHal_vpdmaFirmware_286[JORVHAL_VPDMA_FW_286_WORDS];
extern const UInt16 gJorvHal_vpdmaFirmware_288[JORVHAL_VPDMA_FW_288_WORDS];
/* The image the layer loads for a version, and its size in bytes. */
const UInt16 *JorvHal_vpdmaGetFirmware(JorvHal_VpdmaVersion ver, UInt32 *sizeBytes);
/* The microcode version a silicon revision (Jorv_PlatformCpuRev value) selects. */
JorvHal_VpdmaVersion JorvHal_vpdmaVersionForCpuRev(UInt32 cpuRev);

/* ------------------------------------------------------- builders */
/* 0, or TRLX_EBADARGS (descriptor untouched) for a line stride that is not a
 * multiple of JORVHAL_VPDMA_LINE_STRIDE_ALIGN. */
Int32 JorvHal_vpdmaCreateInBoundDataDesc(Ptr memPtr, const JorvHal_VpdmaInDescParams *descInfo);
/* The builders' answer to a line stride that is not a multiple of
 * JORVHAL_VPDMA_LINE_STRIDE_ALIGN: an EBADARGS line, TRLX_EBADARGS. */
Int32 JorvHal_vpdmaRefuseStride(UInt32 lineStride);
/* Follows the same stride rule as the inbound builder. Build a descriptor once with this and
   prepare it for later buffers with JorvHal_vpdmaRearmOutBoundDesc, which expects the fields set
   here to be in place. */
Int32 JorvHal_vpdmaCreateOutBoundDataDesc(Ptr memPtr, const JorvHal_VpdmaOutDescParams *descInfo);
/* An outbound descriptor JorvHal_vpdmaCreateOutBoundDataDesc built, armed for
 * its next buffer: field id and transfer size 0, outbound, the skip bit (as
 * JorvHal_vpdmaSetDescBit15), the buffer's address, the maximum width and
 * height codes, and word 4 whole: a completion record written at recordAddr
 * (NULL: none), the data dropped when bufAddr is NULL. The memory type is set
 * for a tiled buffer (memType 1), cleared for dropped data, and otherwise
 * stays as built. */
void JorvHal_vpdmaRearmOutBoundDesc(Ptr memPtr, Ptr bufAddr, UInt32 memType, UInt32 descSkip, Ptr recordAddr,
                                    UInt32 maxWidth, UInt32 maxHeight);
/* The data descriptor a builder above made at src, as the same builder makes
 * it at each of the numDsts places dsts (none NULL or src): the words it
 * writes copied from src; the address word, and an inbound descriptor's
 * field id, stay each place's own (the builders keep them). */
void JorvHal_vpdmaRepeatDataDesc(Ptr const *dsts, UInt32 numDsts, const void *src);
/* A run of descriptor or overlay words: count words from word first. */
struct JorvHal_VpdmaWordRun {
    /* Counted in 32-bit words, not bytes. With a last run of first 4 and count 2, adding words 6
       to 8 extends it to count 5, while adding word 10 instead starts a new run and leaves word 6
       onwards uncopied. */
    UInt16 first;
    UInt16 count;
};
/* count words from word first onto the runs[0..*numRuns) (room for max):
 * the last run grows when they follow it, else a new run is added. FALSE,
 * the runs as they were, when that needs more than max runs. */
Bool JorvHal_vpdmaAddWordRun(JorvHal_VpdmaWordRun *runs, UInt32 *numRuns, UInt32 max, UInt32 first, UInt32 count);
/* The runs' words of src into the same words of each of the numDsts blocks
 * dsts (word-aligned, none NULL or overlapping src); every other word of a
 * block is left as it is. */
void JorvHal_vpdmaCopyWordRuns(Ptr const *dsts, UInt32 numDsts, const void *src, const JorvHal_VpdmaWordRun *runs,
                               UInt32 numRuns);
/* Same result convention as the other data descriptor builders, so the status has to be checked
   before the descriptor is given an address and posted. */
Int32 JorvHal_vpdmaCreateRegionDataDesc(Ptr memPtr, const JorvHal_VpdmaRegionDataDescParams *descInfo);
/* payloadAddr must be 16-byte aligned, as the later accessor for it asserts. Once built, an
   indirect descriptor can be pointed at another payload of the same size by
   JorvHal_vpdmaSetConfigPayloadAddr without building it again. */
void JorvHal_vpdmaCreateConfigDesc(Ptr memPtr, JorvHal_VpdmaConfigDest dest, JorvHal_VpdmaConfigPayloadType clss,
                                   JorvHal_VpdmaConfigCmdType direct, UInt32 payloadSize, Ptr payloadAddr,
                                   Ptr destAddr, UInt16 dataSize);
void JorvHal_vpdmaCreateDummyDesc(Ptr memPtr);
/* Waits for an event such as a frame start on the channel's client, while the next builder waits
   for the channel itself. The channel number is given in both cases, not the client number. */
void JorvHal_vpdmaCreateSOCCtrlDesc(Ptr memPtr, JorvHal_VpdmaChannel channelNum, JorvHal_VpdmaSocEvent event);
void JorvHal_vpdmaCreateSOCHCtrlDesc(Ptr memPtr, JorvHal_VpdmaChannel channelNum);
/* count sync-on-channel descriptors one after another from memPtr, the
 * k-th for channels[k]: what count JorvHal_vpdmaCreateSOCHCtrlDesc calls
 * write, in one. */
void JorvHal_vpdmaCreateSOCHCtrlDescs(Ptr memPtr, const UInt32 *channels, UInt32 count);
/* The waiting half of a handshake with the processor. The list stops at this descriptor until
   JorvHal_vpdmaSetSyncList is called for the same list number; with a different number the release
   goes to another list and this one stays halted. */
void JorvHal_vpdmaCreateSORCtrlDesc(Ptr memPtr, UInt32 listNum);
/* source ranges over 0 to JORVHAL_VPDMA_MAX_SI_SOURCE - 1, that is 0 to 15. */
void JorvHal_vpdmaCreateSICtrlDesc(Ptr memPtr, UInt32 source);
/* Takes a client, so convert a channel with JorvHal_vpdmaGetClientNo first. The 16-bit counts
   match the two halves of word 1. */
void JorvHal_vpdmaCreateIntrChangeCtrlDesc(Ptr memPtr, JorvHal_VpdmaClient source, JorvHal_VpdmaSocEvent event,
                                           UInt16 lineCount, UInt16 pixelCount);
/* size must fit the 16-bit listSize field, although the parameter is 32 bits wide. */
void JorvHal_vpdmaCreateRLCtrlDesc(Ptr memPtr, Ptr rlListAddr, UInt32 size);
void JorvHal_vpdmaCreateAbortCtrlDesc(Ptr memPtr, JorvHal_VpdmaChannel channelNum);
/* fidNum picks one of the three control fields, so it ranges over 0 to 2. */
void JorvHal_vpdmaCreateLmFidCtrlDesc(Ptr memPtr, UInt32 fidNum, JorvHal_VpdmaLmFidCtrl lmFidCtrl);
void JorvHal_vpdmaSetFrameStartEvent(JorvHal_VpdmaChannel chanNum, JorvHal_VpdmaFSEvent fsEvent,
                                     JorvHal_VpdmaLineMode lineMode, Ptr ovlyPtr, UInt32 index);
/* The bridge between the two numberings. It is needed before calls that take a client, such as the
   performance monitor and interrupt change functions. */
JorvHal_VpdmaClient JorvHal_vpdmaGetClientNo(JorvHal_VpdmaChannel channel);
/* Address of the client control register of a channel (0 for a number that names no channel). */
UInt32 JorvHal_vpdmaGetClientRegAddr(JorvHal_VpdmaChannel channel);

/* ------------------------------------------------------- overlays */
UInt32 JorvHal_vpdmaCalcRegOvlyMemSize(UInt32 *const *regOffset, UInt32 numReg, UInt32 *virtRegOffset);
/* Second step of three. JorvHal_vpdmaCalcRegOvlyMemSize first gives the memory size and the word
   index of each register, then this call prepares the overlay, then JorvHal_vpdmaPutOvlyReg fills
   in values. The same registers in the same order must be used for the first two, or the stored
   word indexes would point at other registers or into a header. */
Int32 JorvHal_vpdmaCreateRegOverlay(UInt32 *const *configRegList, UInt32 numConfigReg, void *regOverlay);
/* One module register value: into its word of the caller's overlay (ovly not
 * NULL; wordIdx as computed by JorvHal_vpdmaCalcRegOvlyMemSize at the module's
 * initialisation), or straight into the register at regAddr. */
void JorvHal_vpdmaPutOvlyReg(Ptr ovly, UInt32 wordIdx, UInt32 regAddr, UInt32 value);

/* ------------------------------------------------------- lists and engine */
/* instParams NULL: the subsystem's fixed addresses. */
Int32 JorvHal_vpdmaInit(JorvHal_VpdmaVersion ver, const JorvHal_VpdmaInstParams *instParams = NULL);
/* listNum must be below JORVHAL_VPDMA_MAX_LIST, and listAddr 16-byte aligned. The descriptors must
   be complete in memory before the call, because the engine reads them on its own from then on.
   The status is worth checking: the hardware waits of a post are bounded and may give up. */
Int32 JorvHal_vpdmaPostList(UInt8 listNum, JorvHal_VpdmaListType listType, Ptr listAddr, UInt32 listSize,
                            UInt32 enableCheck);
/* The counterpart of a post: descriptors and payloads of a list should not be changed while the
   engine may still be reading them, so wait here before reusing them. */
Int32 JorvHal_vpdmaListWaitComplete(UInt8 listNum, UInt32 timeout);
void JorvHal_vpdmaStopList(UInt8 listNum);
/* Releases a list that stands at its sync-on-register descriptor. The release is one bit per list
   and does not count, so two calls before the list gets there act as one.
   JorvHal_vpdmaIsSyncListPending shows whether an earlier release is still waiting. */
void JorvHal_vpdmaSetSyncList(UInt8 listNum);
UInt32 JorvHal_vpdmaGetListCompleteStatus(UInt8 listNum);
void JorvHal_vpdmaClearListCompleteStatus(UInt8 listNum);
UInt32 JorvHal_vpdmaGetDeadListStatus(UInt8 listNum, UInt32 deadValue);
/* The 4 in the parameter is not enforced, since an array parameter is a pointer in C++. The caller
   must provide room for four words. */
void JorvHal_vpdmaReadClientRegs(UInt32 clientNum, UInt32 data[4]);
/* Takes the format and memory type along with the size because the permitted width depends on how
   the data passes through the path's line buffer. */
Int32 JorvHal_vpdmaIsValidSize(JorvHal_VpdmaPath vpdmaPath, UInt32 dataFormat, JorvHal_VpdmaMemoryType memType,
                               UInt32 width, UInt32 height);
/* Busy bit of a list in LIST_STAT_SYNC. */
UInt32 JorvHal_vpdmaIsListBusy(UInt8 listNum);
/* LIST_STAT_SYNC whole: the busy and sync bits of every list; the register's
 * address into *regAddr when regAddr is non-NULL (for the statistics print). */
UInt32 JorvHal_vpdmaReadListStatus(UInt32 *regAddr = NULL);
/* The performance monitor of a client (PERF_MON<client>); a number that
 * names no client writes nothing and reads 0. */
void JorvHal_vpdmaWritePerfMon(JorvHal_VpdmaClient client, UInt32 value);
UInt32 JorvHal_vpdmaReadPerfMon(JorvHal_VpdmaClient client);
/* 1 while a release written for the list (JorvHal_vpdmaSetSyncList) waits in
 * LIST_STAT_SYNC for the list's next sync-on-register descriptor: the list
 * has not yet reached the wait it was released from. */
UInt32 JorvHal_vpdmaIsSyncListPending(UInt8 listNum);

/* ------------------------------------------------------- field accessors */
namespace jorvhal_vpdma_detail {
/* Two overloads keep a const descriptor const, so the getters cannot write by accident. The
   pointer must be word aligned. The accesses are ordinary memory accesses without cache
   maintenance or barriers, which the caller must provide where the engine reads the result. */
static inline UInt32 *words(void *desc) { return static_cast<UInt32 *>(desc); }
static inline const UInt32 *words(const void *desc) { return static_cast<const UInt32 *>(desc); }
}

/* Buffer address (16-byte aligned) and field id of a data descriptor. */
static inline void JorvHal_vpdmaSetAddress(void *desc, UInt32 fid, Ptr bufferAddr)
{
    JORV_assert(NULL != desc);
    /* The low four bits must be zero. NULL satisfies this too, and is stored as address 0. */
    JORV_assert((0u == (((UInt32)(uintptr_t)bufferAddr & (JORVHAL_VPDMA_BUF_ADDR_ALIGN - 1u)))));
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    /* An aligned address has these two bits clear already; the mask keeps them out of the word in
       any case. */
    w[JORVHAL_VPDMA_DESC_W2] = Jorv_ptrToAddr(bufferAddr) & ~0x3u;
    /* Changes one bit and keeps the stride, skips and data type that share the word. Only the
       lowest bit of fid counts, so a running field counter can be passed directly: 4 gives 0 and 5
       gives 1. */
    w[JORVHAL_VPDMA_DESC_W0] = JorvHal_VpdmaDdFieldId::set(w[JORVHAL_VPDMA_DESC_W0], fid & 1u);
}
static inline void JorvHal_vpdmaSetDescAddress(void *desc, UInt32 fid, Ptr bufferAddr)
{
    JorvHal_vpdmaSetAddress(desc, fid, bufferAddr);
}
static inline UInt32 JorvHal_vpdmaGetAddress(const void *desc)
{
    JORV_assert(NULL != desc);
    /* The stored word, with no conversion back to a pointer. For a descriptor that was built but
       not yet addressed it is whatever the memory held before. */
    return jorvhal_vpdma_detail::words(desc)[JORVHAL_VPDMA_DESC_W2];
}
/* The payload address (word 2) of an indirect configuration descriptor, as
 * JorvHal_vpdmaCreateConfigDesc writes it. */
static inline void JorvHal_vpdmaSetConfigPayloadAddr(void *desc, Ptr payloadAddr)
{
    JORV_assert(NULL != desc);
    JORV_assert(0u == (Jorv_ptrToAddr(payloadAddr) & (JORVHAL_CONFIG_PAYLOAD_ADDR_ALIGN - 1u)));
    /* The whole word is replaced and nothing else changes, so the payload length in word 3 must
       still be right for the new payload. */
    jorvhal_vpdma_detail::words(desc)[JORVHAL_VPDMA_DESC_W2] = Jorv_ptrToAddr(payloadAddr);
}
/* Transfer size (word 1) and frame size (word 4). */
static inline void JorvHal_vpdmaSetTransferSize(void *desc, UInt32 width, UInt32 height)
{
    JORV_assert(NULL != desc);
    /* Replaces both halves at once: 720 by 240 gives 0x02D000F0. Use JorvHal_vpdmaSetHeights to
       keep the width. */
    jorvhal_vpdma_detail::words(desc)[JORVHAL_VPDMA_DESC_W1] =
        JorvHal_VpdmaDdHigh16::put(width) | JorvHal_VpdmaDdLow16::put(height);
}
static inline void JorvHal_vpdmaSetFrameSize(void *desc, UInt32 width, UInt32 height)
{
    JORV_assert(NULL != desc);
    /* For inbound descriptors. In an outbound one word 4 holds the drop and write-back bits with
       the record address, and this store would destroy them. */
    jorvhal_vpdma_detail::words(desc)[JORVHAL_VPDMA_DESC_W4] =
        JorvHal_VpdmaDdHigh16::put(width) | JorvHal_VpdmaDdLow16::put(height);
}
static inline void JorvHal_vpdmaSetTransferSizeWord(void *desc, UInt32 widthHeight)
{
    JORV_assert(NULL != desc);
    /* For a value worked out beforehand, width in the high half and height in the low half. It
       saves the packing when the same size goes into many descriptors. */
    jorvhal_vpdma_detail::words(desc)[JORVHAL_VPDMA_DESC_W1] = widthHeight;
}
static inline void JorvHal_vpdmaSetFrameSizeWord(void *desc, UInt32 widthHeight)
{
    JORV_assert(NULL != desc);
    /* Same packing as for the transfer size and the same restriction to inbound descriptors as
       JorvHal_vpdmaSetFrameSize. */
    jorvhal_vpdma_detail::words(desc)[JORVHAL_VPDMA_DESC_W4] = widthHeight;
}
/* Only the line stride (word 0): a pitch the caller has checked. */
static inline void JorvHal_vpdmaSetLineStride(void *desc, UInt32 lineStride)
{
    JORV_assert(NULL != desc);
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    /* No alignment test is made here, in contrast to the builders, which refuse such a stride. The
       data type and field id in the upper half of the word are kept. */
    w[JORVHAL_VPDMA_DESC_W0] = JorvHal_VpdmaDdLineStride::set(w[JORVHAL_VPDMA_DESC_W0], lineStride);
}
/* Only the two heights (interlaced fields). */
static inline void JorvHal_vpdmaSetHeights(void *desc, UInt32 transferHeight, UInt32 frameHeight)
{
    JORV_assert(NULL != desc);
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    /* Both updates keep the widths in the upper halves. For the fields of a 1920 by 1080 picture a
       height of 540 turns 0x07800438 into 0x0780021C. Word 4 is a frame size only in an inbound
       descriptor. */
    w[JORVHAL_VPDMA_DESC_W1] = JorvHal_VpdmaDdLow16::set(w[JORVHAL_VPDMA_DESC_W1], transferHeight);
    w[JORVHAL_VPDMA_DESC_W4] = JorvHal_VpdmaDdLow16::set(w[JORVHAL_VPDMA_DESC_W4], frameHeight);
}
static inline void JorvHal_vpdmaSetDesc1DMem(void *desc, UInt32 enable)
{
    JORV_assert(NULL != desc);
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    /* Any nonzero argument is reduced to 1 before it goes into the one-bit field, so a flag value
       such as 2 switches the mode on and does not lose its only set bit. */
    w[JORVHAL_VPDMA_DESC_W0] = JorvHal_VpdmaDdOneD::set(w[JORVHAL_VPDMA_DESC_W0], (0u != enable) ? 1u : 0u);
}
static inline void JorvHal_vpdmaSetMosaicMode(void *desc, UInt32 enable)
{
    JORV_assert(NULL != desc);
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    /* Lives in word 3 between the channel numbers, so the word is updated and not rebuilt. */
    w[JORVHAL_VPDMA_DESC_W3] = JorvHal_VpdmaDdMosaicMode::set(w[JORVHAL_VPDMA_DESC_W3], (0u != enable) ? 1u : 0u);
}
static inline void JorvHal_vpdmaSetMemType(void *desc, UInt32 memType)
{
    JORV_assert(NULL != desc);
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    /* Only the lowest bit is taken, unlike the flags treated as zero or nonzero:
       JORV_VPDMA_MT_MAX, which is 2, would come out as non-tiled. */
    w[JORVHAL_VPDMA_DESC_W3] = JorvHal_VpdmaDdMemType::set(w[JORVHAL_VPDMA_DESC_W3], memType & 1u);
}
static inline void JorvHal_vpdmaSetDescMemType(void *desc, UInt32 memType) { JorvHal_vpdmaSetMemType(desc, memType); }
/* Outbound descriptors. */
static inline void JorvHal_vpdmaSetDropData(void *desc, UInt32 enable)
{
    JORV_assert(NULL != desc);
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    /* Sets bit 1 of word 4 and keeps the record address and write-back enable. In an inbound
       descriptor the same bit belongs to the frame height. */
    w[JORVHAL_VPDMA_DESC_W4] = JorvHal_VpdmaOdDropData::set(w[JORVHAL_VPDMA_DESC_W4], (0u != enable) ? 1u : 0u);
}
static inline void JorvHal_vpdmaSetDescDropData(void *desc, UInt32 enable) { JorvHal_vpdmaSetDropData(desc, enable); }
/* Write-back of a completed-descriptor record to a 32-byte aligned address. */
static inline void JorvHal_vpdmaSetWriteDesc(void *desc, UInt32 enable)
{
    JORV_assert(NULL != desc);
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    /* Only switches the write-back on or off. The place of the record is set by
       JorvHal_vpdmaSetOutDescAddress, in either order, but both must be done before the descriptor
       is posted. */
    w[JORVHAL_VPDMA_DESC_W4] = JorvHal_VpdmaOdWriteDesc::set(w[JORVHAL_VPDMA_DESC_W4], (0u != enable) ? 1u : 0u);
}
static inline void JorvHal_vpdmaSetOutDescAddress(void *desc, Ptr recordAddr)
{
    JORV_assert(NULL != desc);
    /* The low five bits share their word with the control bits and cannot be stored, so a record
       that is not 32-byte aligned would be written to a lower address than asked for. */
    JORV_assert(0u == (Jorv_ptrToAddr(recordAddr) & 0x1Fu));
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    /* The shift drops the five zero bits and the field puts the rest back at bit 5, so the upper
       27 bits appear in the word unchanged: 0x80001040 goes in as 0x04000082. The control bits
       below are kept. */
    w[JORVHAL_VPDMA_DESC_W4] = JorvHal_VpdmaOdOutDescAddr::set(w[JORVHAL_VPDMA_DESC_W4],
                                                              Jorv_ptrToAddr(recordAddr) >> JorvHal_VpdmaOdOutDescAddr::SHIFT);
}
static inline void JorvHal_vpdmaClearUseDescReg(void *desc)
{
    JORV_assert(NULL != desc);
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    /* Clears bit 0 of word 4 alone; drop, write-back enable and record address stay. */
    w[JORVHAL_VPDMA_DESC_W4] = JorvHal_VpdmaOdUseDescReg::set(w[JORVHAL_VPDMA_DESC_W4], 0u);
}
static inline void JorvHal_vpdmaSetDescBit15(void *desc, UInt32 enable)
{
    JORV_assert(NULL != desc);
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    /* The skip bit that JorvHal_vpdmaRearmOutBoundDesc also sets. It changes no other part of word
       3, so a descriptor can be skipped and enabled again without building it anew. */
    w[JORVHAL_VPDMA_DESC_W3] = JorvHal_VpdmaDdBit15::set(w[JORVHAL_VPDMA_DESC_W3], (0u != enable) ? 1u : 0u);
}
/* Descriptor type (JORVHAL_VPDMA_DESC_TYPE_*) and a data descriptor's
 * transfer size. */
static inline UInt32 JorvHal_vpdmaGetDescType(const void *desc)
{
    JORV_assert(NULL != desc);
    /* Works on data, configuration and control descriptors alike, because the type is in the top
       five bits of word 3 in each. The 12-byte graphics frame configuration is the exception. */
    return JorvHal_VpdmaDescType::get(jorvhal_vpdma_detail::words(desc)[JORVHAL_VPDMA_DESC_W3]);
}
static inline UInt32 JorvHal_vpdmaGetTransferWidth(const void *desc)
{
    JORV_assert(NULL != desc);
    /* Meaningful for inbound and region descriptors; word 1 of an outbound one is reserved, and 0
       once it has been rearmed. */
    return JorvHal_VpdmaDdHigh16::get(jorvhal_vpdma_detail::words(desc)[JORVHAL_VPDMA_DESC_W1]);
}
static inline UInt32 JorvHal_vpdmaGetTransferHeight(const void *desc)
{
    JORV_assert(NULL != desc);
    return JorvHal_VpdmaDdLow16::get(jorvhal_vpdma_detail::words(desc)[JORVHAL_VPDMA_DESC_W1]);
}
/* A completion record's slot before the hardware writes it: word 3 all ones,
 * a type no descriptor has. */
static inline void JorvHal_vpdmaInvalidateRecord(void *rec)
{
    JORV_assert(NULL != rec);
    /* The type then reads as 31 and the channel as 511. Do this before the descriptor that names
       the slot is posted, or it could wipe out a record just written. The other words keep old
       contents, so they are valid only after the type has changed. */
    jorvhal_vpdma_detail::words(rec)[JORVHAL_VPDMA_DESC_W3] = 0xFFFFFFFFu;
}
/* A completion record taken: its type, channel and buffer address cleared,
 * so that it is not taken again. */
static inline void JorvHal_vpdmaClearCapturedRecord(void *rec)
{
    JORV_assert(NULL != rec);
    UInt32 *w = jorvhal_vpdma_detail::words(rec);
    /* Leaves type 0, not the 31 of JorvHal_vpdmaInvalidateRecord, so a test for a finished record
       must reject both. The type is the thing to test: channel 0 is a real channel. Size and field
       id stay readable afterwards. */
    w[JORVHAL_VPDMA_DESC_W3] &= ~(JorvHal_VpdmaDescType::MASK | JorvHal_VpdmaDdChannel::MASK);
    /* Read the buffer address before this call, since it is gone afterwards. */
    w[JORVHAL_VPDMA_DESC_W2] = 0u;
}
/* Completed-descriptor records (inbound layout, written by the hardware). */
static inline UInt32 JorvHal_vpdmaGetCapturedWidth(const void *rec)
{
    JORV_assert(NULL != rec);
    /* A record keeps the captured size in word 4, where an inbound descriptor has its frame size.
       JorvHal_vpdmaGetTransferWidth reads word 1 and is not a substitute. */
    return JorvHal_VpdmaDdHigh16::get(jorvhal_vpdma_detail::words(rec)[JORVHAL_VPDMA_DESC_W4]);
}
static inline UInt32 JorvHal_vpdmaGetCapturedHeight(const void *rec)
{
    JORV_assert(NULL != rec);
    return JorvHal_VpdmaDdLow16::get(jorvhal_vpdma_detail::words(rec)[JORVHAL_VPDMA_DESC_W4]);
}
static inline UInt32 JorvHal_vpdmaGetCapturedFid(const void *rec)
{
    JORV_assert(NULL != rec);
    /* The same bit that JorvHal_vpdmaSetAddress writes in a descriptor, here filled in by the
       hardware for the field it captured. */
    return JorvHal_VpdmaDdFieldId::get(jorvhal_vpdma_detail::words(rec)[JORVHAL_VPDMA_DESC_W0]);
}
static inline UInt32 JorvHal_vpdmaGetCapturedChannel(const void *rec)
{
    JORV_assert(NULL != rec);
    /* Tells which source a multiplexed capture came from once the block's first channel is
       subtracted: 59 is VIP0 port B source 59 - 54 = 5. */
    return JorvHal_VpdmaDdChannel::get(jorvhal_vpdma_detail::words(rec)[JORVHAL_VPDMA_DESC_W3]);
}

/* The descriptor JorvHal_vpdmaCreateInBoundDataDesc builds with the piece's
 * channels, sizes, start and stride in place of shared's, its mosaic mode
 * then set as JorvHal_vpdmaSetMosaicMode does, from shared, a descriptor that
 * builder made: what the pieces of a mosaic share is built once. Same status
 * and stride rule as the builder (a refused descriptor is untouched). */
static inline Int32 JorvHal_vpdmaCreateInBoundPieceDesc(void *desc, const void *shared,
                                                        const JorvHal_VpdmaInDescPiece &piece)
{
    JORV_assert(NULL != desc);
    JORV_assert(NULL != shared);
    /* Tested before the first write, so a refusal cannot leave a half-built descriptor. A stride
       of 1928 gives 1928 & 15 = 8 and is refused, 1920 gives 0. */
    if (0u != (piece.lineStride & (JORVHAL_VPDMA_LINE_STRIDE_ALIGN - 1u))) {
        return JorvHal_vpdmaRefuseStride(piece.lineStride);
    }
    UInt32 *w = jorvhal_vpdma_detail::words(desc);
    const UInt32 *t = jorvhal_vpdma_detail::words(shared);
    /* Words 0 and 3 wholly the builder's but for the field id (the address
     * of word 2 stays too): the address accessor owns them. */
    const UInt32 fid = w[JORVHAL_VPDMA_DESC_W0] & JorvHal_VpdmaDdFieldId::MASK;
    /* The shared descriptor's field id is masked out before this one's is put back with OR.
       Without the mask a shared id of 1 would turn a 0 kept here into 1. */
    w[JORVHAL_VPDMA_DESC_W0] =
        JorvHal_VpdmaDdLineStride::set(t[JORVHAL_VPDMA_DESC_W0] & ~JorvHal_VpdmaDdFieldId::MASK, piece.lineStride) | fid;
    /* The cast to UInt16 keeps a negative channel value from being sign-extended to 32 bits on its
       way into the field. */
    UInt32 w3 = JorvHal_VpdmaDdChannel::set(t[JORVHAL_VPDMA_DESC_W3], (UInt16)piece.channel);
    w3 = JorvHal_VpdmaDdNextChannel::set(w3, (UInt16)piece.nextChannel);
    /* Written for zero as well, so a mode set in the shared descriptor does not pass on to a piece
       that has none. Word 3 is stored once, after all three fields have been replaced. */
    w[JORVHAL_VPDMA_DESC_W3] = JorvHal_VpdmaDdMosaicMode::set(w3, (0u != piece.mosaicMode) ? 1u : 0u);
    w[JORVHAL_VPDMA_DESC_W1] = JorvHal_VpdmaDdHigh16::put(piece.transWidth) | JorvHal_VpdmaDdLow16::put(piece.transHeight);
    /* The frame size is the shared one; the pieces differ in where they lie within it. */
    w[JORVHAL_VPDMA_DESC_W4] = t[JORVHAL_VPDMA_DESC_W4];
    /* The piece at the lower right quarter of a 1920 by 1080 frame starts at 960, 540 and gets
       0x03C0021C. */
    w[JORVHAL_VPDMA_DESC_W5] = JorvHal_VpdmaDdHigh16::put(piece.startX) | JorvHal_VpdmaDdLow16::put(piece.startY);
    /* Zeroed and not copied, so client words added to the shared descriptor after it was built do
       not reach the pieces. */
    w[JORVHAL_VPDMA_DESC_W6] = 0u;
    w[JORVHAL_VPDMA_DESC_W7] = 0u;
    return 0;
}

/* Other names of the same builders. */
static inline void JorvHal_vpdmaCreateSendIntrCtrlDesc(Ptr memPtr, UInt16 source)
{
    /* The narrower parameter does not widen the permitted range: the source limits of
       JorvHal_vpdmaCreateSICtrlDesc apply. */
    JorvHal_vpdmaCreateSICtrlDesc(memPtr, source);
}
static inline void JorvHal_vpdmaCreateSyncOnRegCtrlDesc(Ptr memPtr, UInt32 listNum)
{
    JorvHal_vpdmaCreateSORCtrlDesc(memPtr, listNum);
}

#endif
