/*
 * VPDMA register block and descriptor word layouts.
 */
#ifndef JORVHAL_VPDMA_REGS_H
#define JORVHAL_VPDMA_REGS_H

#include "tarnos/tarnos_regaccess.h"

/* Register offsets from the VPDMA block base. */
#define JORVHAL_VPDMA_PID_OFFSET                 (0x000u)
#define JORVHAL_VPDMA_LIST_ADDR_OFFSET           (0x004u)
#define JORVHAL_VPDMA_LIST_ATTR_OFFSET           (0x008u)
#define JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET      (0x00Cu)
#define JORVHAL_VPDMA_VPI_CTL_ADDRESS_OFFSET     (0x010u)
#define JORVHAL_VPDMA_VPI_CTL_DATA_OFFSET        (0x014u)
#define JORVHAL_VPDMA_BG_RGB_OFFSET              (0x018u)
#define JORVHAL_VPDMA_BG_YUV_OFFSET              (0x01Cu)
#define JORVHAL_VPDMA_DESCRIPTOR_TOP_OFFSET      (0x020u)
#define JORVHAL_VPDMA_DESCRIPTOR_BOTTOM_OFFSET   (0x024u)
#define JORVHAL_VPDMA_CURRENT_DESCRIPTOR_OFFSET  (0x028u)
#define JORVHAL_VPDMA_DESCRIPTOR_STATUS_CONTROL_OFFSET (0x02Cu)
/* Interrupt line k (0..3): status/mask pairs CHANNEL0..6, CLIENT0, CLIENT1, LIST0. */
#define JORVHAL_VPDMA_INT_BASE_OFFSET            (0x040u)
#define JORVHAL_VPDMA_INT_LINE_STRIDE            (0x050u)
/* Slot c of line k; the status word comes first in its 8-byte pair and the mask follows 4 bytes
   later. For k = 1 and c = 2 the result is 0x040 + 0x050 + 0x010 = 0x0A0. Nothing limits c: with c
   = 10 the offset is already slot 0 of the next line. */
#define JORVHAL_VPDMA_INT_CHANNEL_STAT(k, c)     (JORVHAL_VPDMA_INT_BASE_OFFSET + JORVHAL_VPDMA_INT_LINE_STRIDE * (k) + 8u * (c))
/* Slots 0 to 6 belong to the channel groups, so the two client pairs and the list pair take slots
   7, 8 and 9. */
#define JORVHAL_VPDMA_INT_CLIENT0_STAT(k)        (JORVHAL_VPDMA_INT_CHANNEL_STAT((k), 7u))
#define JORVHAL_VPDMA_INT_CLIENT1_STAT(k)        (JORVHAL_VPDMA_INT_CHANNEL_STAT((k), 8u))
#define JORVHAL_VPDMA_INT_LIST0_STAT(k)          (JORVHAL_VPDMA_INT_CHANNEL_STAT((k), 9u))
#define JORVHAL_VPDMA_INT_LIST0_MASK(k)          (JORVHAL_VPDMA_INT_LIST0_STAT(k) + 4u)
/* The same registers that the macros above give for k = 0: 0x040 + 8 * 9 = 0x088, with the mask 4
   bytes further on. The first assertion below ties the written-out status offset to the computed
   one. */
#define JORVHAL_VPDMA_INT0_LIST0_INT_STAT_OFFSET (0x088u)
#define JORVHAL_VPDMA_INT0_LIST0_INT_MASK_OFFSET (0x08Cu)
#define JORVHAL_VPDMA_PERF_MON0_OFFSET           (0x200u)
/* Counters are consecutive 32-bit words. The client registers start at 0x300, so n has to stay
   below 64 to remain outside them. */
#define JORVHAL_VPDMA_PERF_MON_OFFSET(n)         (JORVHAL_VPDMA_PERF_MON0_OFFSET + 4u * (n))
#define JORVHAL_VPDMA_CLIENT_REG_BASE_OFFSET     (0x300u)
/* One word past the highest client register named below: client 61 lies at 0x300 + 4 * 61 = 0x3F4,
   and 0x3F4 + 4 = 0x3F8. A client with a higher number would need a larger block size. */
#define JORVHAL_VPDMA_REGS_SIZE                  (0x3F8u)

static_assert(JORVHAL_VPDMA_INT_LIST0_STAT(0) == JORVHAL_VPDMA_INT0_LIST0_INT_STAT_OFFSET, "INT0 list status");
/* Checks base, stride and slot arithmetic together at the far end of the range: 0x040 + 3 * 0x050
   + 8 * 9 + 4 = 0x17C. */
static_assert(JORVHAL_VPDMA_INT_LIST0_MASK(3) == 0x17Cu, "INT3 list mask is the last interrupt register");

/* Client control registers (names end in CSTAT): one per client, by client number. */
#define JORVHAL_VPDMA_CSTAT(client)              (JORVHAL_VPDMA_CLIENT_REG_BASE_OFFSET + 4u * (client))
/* Chroma and luma do not follow one order. Chroma has the lower number for PRI, AUX, SEC0 and
   SEC1, luma for the FLD1, FLD2, VIP and NF pairs, so code must not derive one from the other by
   adding a fixed 1. */
#define JORVHAL_VPDMA_PRI_CHROMA_CSTAT           JORVHAL_VPDMA_CSTAT(0u)
#define JORVHAL_VPDMA_PRI_LUMA_CSTAT             JORVHAL_VPDMA_CSTAT(1u)
#define JORVHAL_VPDMA_PRI_FLD1_LUMA_CSTAT        JORVHAL_VPDMA_CSTAT(2u)
#define JORVHAL_VPDMA_PRI_FLD1_CHROMA_CSTAT      JORVHAL_VPDMA_CSTAT(3u)
#define JORVHAL_VPDMA_PRI_FLD2_LUMA_CSTAT        JORVHAL_VPDMA_CSTAT(4u)
#define JORVHAL_VPDMA_PRI_FLD2_CHROMA_CSTAT      JORVHAL_VPDMA_CSTAT(5u)
#define JORVHAL_VPDMA_BP0_CSTAT                  JORVHAL_VPDMA_CSTAT(6u)
#define JORVHAL_VPDMA_BP1_CSTAT                  JORVHAL_VPDMA_CSTAT(7u)
/* The numbers have gaps, here from 7 to 12, so a loop over client numbers would also touch offsets
   that have no name in this list. */
#define JORVHAL_VPDMA_PRI_MV0_CSTAT              JORVHAL_VPDMA_CSTAT(12u)
#define JORVHAL_VPDMA_PRI_MV_OUT_CSTAT           JORVHAL_VPDMA_CSTAT(15u)
#define JORVHAL_VPDMA_WB0_CSTAT                  JORVHAL_VPDMA_CSTAT(17u)
#define JORVHAL_VPDMA_WB1_CSTAT                  JORVHAL_VPDMA_CSTAT(18u)
#define JORVHAL_VPDMA_AUX_CHROMA_CSTAT           JORVHAL_VPDMA_CSTAT(19u)
#define JORVHAL_VPDMA_AUX_LUMA_CSTAT             JORVHAL_VPDMA_CSTAT(20u)
/* Not adjacent to WB0 and WB1, which are 17 and 18, so the WB registers cannot be indexed from
   WB0. Client 29 gives 0x300 + 0x74 = 0x374. */
#define JORVHAL_VPDMA_WB2_CSTAT                  JORVHAL_VPDMA_CSTAT(29u)
#define JORVHAL_VPDMA_GRPX0_CSTAT                JORVHAL_VPDMA_CSTAT(31u)
#define JORVHAL_VPDMA_GRPX1_CSTAT                JORVHAL_VPDMA_CSTAT(32u)
#define JORVHAL_VPDMA_GRPX2_CSTAT                JORVHAL_VPDMA_CSTAT(33u)
/* The eight VIP luma and chroma clients are consecutive: 34, plus 4 for VIP1, plus 2 for UP, plus
   1 for UV. VIP1_UP_Y is therefore 34 + 4 + 2 = 40. */
#define JORVHAL_VPDMA_VIP0_LO_Y_CSTAT            JORVHAL_VPDMA_CSTAT(34u)
#define JORVHAL_VPDMA_VIP0_LO_UV_CSTAT           JORVHAL_VPDMA_CSTAT(35u)
#define JORVHAL_VPDMA_VIP0_UP_Y_CSTAT            JORVHAL_VPDMA_CSTAT(36u)
#define JORVHAL_VPDMA_VIP0_UP_UV_CSTAT           JORVHAL_VPDMA_CSTAT(37u)
#define JORVHAL_VPDMA_VIP1_LO_Y_CSTAT            JORVHAL_VPDMA_CSTAT(38u)
#define JORVHAL_VPDMA_VIP1_LO_UV_CSTAT           JORVHAL_VPDMA_CSTAT(39u)
#define JORVHAL_VPDMA_VIP1_UP_Y_CSTAT            JORVHAL_VPDMA_CSTAT(40u)
#define JORVHAL_VPDMA_VIP1_UP_UV_CSTAT           JORVHAL_VPDMA_CSTAT(41u)
/* STENCIL0 to STENCIL2 run in step with GRPX0 to GRPX2, each 11 client numbers higher. */
#define JORVHAL_VPDMA_STENCIL0_CSTAT             JORVHAL_VPDMA_CSTAT(42u)
#define JORVHAL_VPDMA_STENCIL1_CSTAT             JORVHAL_VPDMA_CSTAT(43u)
#define JORVHAL_VPDMA_STENCIL2_CSTAT             JORVHAL_VPDMA_CSTAT(44u)
#define JORVHAL_VPDMA_NF_RD_CSTAT                JORVHAL_VPDMA_CSTAT(45u)
#define JORVHAL_VPDMA_NF_PREV_LUMA_CSTAT         JORVHAL_VPDMA_CSTAT(46u)
#define JORVHAL_VPDMA_NF_PREV_CHROMA_CSTAT       JORVHAL_VPDMA_CSTAT(47u)
#define JORVHAL_VPDMA_NF_WR_LUMA_CSTAT           JORVHAL_VPDMA_CSTAT(48u)
#define JORVHAL_VPDMA_NF_WR_CHROMA_CSTAT         JORVHAL_VPDMA_CSTAT(49u)
#define JORVHAL_VPDMA_VBI_SD_CSTAT               JORVHAL_VPDMA_CSTAT(51u)
#define JORVHAL_VPDMA_SEC0_CHROMA_CSTAT          JORVHAL_VPDMA_CSTAT(54u)
#define JORVHAL_VPDMA_SEC0_LUMA_CSTAT            JORVHAL_VPDMA_CSTAT(55u)
#define JORVHAL_VPDMA_SEC1_CHROMA_CSTAT          JORVHAL_VPDMA_CSTAT(56u)
#define JORVHAL_VPDMA_SEC1_LUMA_CSTAT            JORVHAL_VPDMA_CSTAT(57u)
/* These four are consecutive as well: 58, plus 2 for VIP1, plus 1 for ANC_B. */
#define JORVHAL_VPDMA_VIP0_ANC_A_CSTAT           JORVHAL_VPDMA_CSTAT(58u)
#define JORVHAL_VPDMA_VIP0_ANC_B_CSTAT           JORVHAL_VPDMA_CSTAT(59u)
#define JORVHAL_VPDMA_VIP1_ANC_A_CSTAT           JORVHAL_VPDMA_CSTAT(60u)
#define JORVHAL_VPDMA_VIP1_ANC_B_CSTAT           JORVHAL_VPDMA_CSTAT(61u)

/* PID */
typedef Jorv_RegField<7, 1> JorvHal_VpdmaPidFwRunning;   /* microcode running */
typedef Jorv_RegField<15, 1> JorvHal_VpdmaPidListBusy;   /* list address not yet taken */
/* Bits 0 to 11, which overlap the running flag in bit 7 and the list number in bits 0 to 3. These
   are different readings of one PID word, not fields to be combined. */
typedef Jorv_RegField<0, 12> JorvHal_VpdmaPidDebugStatus;
typedef Jorv_RegField<0, 4> JorvHal_VpdmaPidDebugList;
/* LIST_ATTR */
typedef Jorv_RegField<0, 16> JorvHal_VpdmaListAttrSize;
typedef Jorv_RegField<16, 3> JorvHal_VpdmaListAttrType;
typedef Jorv_RegField<19, 1> JorvHal_VpdmaListAttrRdy;     /* read: list manager ready */
/* The same bit as JorvHal_VpdmaListAttrRdy, with another meaning on write. A value read from
   LIST_ATTR must not be written back unchanged, because a ready flag that reads as 1 would then
   start the debug list. */
typedef Jorv_RegField<19, 1> JorvHal_VpdmaListAttrDebug;   /* write: start debug list */
typedef Jorv_RegField<20, 1> JorvHal_VpdmaListAttrStop;
/* Three bits give list numbers 0 to 7. With those numbers JORVHAL_VPDMA_LIST_COMPLETE_BIT uses the
   even bits 0 to 14; list 3, for example, is 1 << 6 = 0x40. */
typedef Jorv_RegField<24, 3> JorvHal_VpdmaListAttrNum;
/* LIST_STAT_SYNC */
#define JORVHAL_VPDMA_LIST_BUSY_SHIFT            (16u)
/* VPI_CTL_ADDRESS */
typedef Jorv_RegField<24, 8> JorvHal_VpdmaVpiCtlClient;
#define JORVHAL_VPDMA_VPI_CTL_READ_SELECT        (4u)
/* Client control register */
typedef Jorv_RegField<8, 2> JorvHal_VpdmaCstatLineMode;
/* Adjoins the line mode; together the two fields cover bits 8 to 13, mask 0x3F00. */
typedef Jorv_RegField<10, 4> JorvHal_VpdmaCstatFsEvent;
/* INT0_LIST0_INT_STAT: list n complete at bit 2n */
#define JORVHAL_VPDMA_LIST_COMPLETE_BIT(n)       (1u << (2u * (n)))

/* ---------------------------------------------------------------------------
 * Descriptor words (word index within a descriptor, field shift and width).
 * ------------------------------------------------------------------------- */
#define JORVHAL_VPDMA_DESC_W0 (0u)
/* Indices count 32-bit words, so word 7 begins at byte 28 and a descriptor that uses all eight
   words takes 32 bytes. */
#define JORVHAL_VPDMA_DESC_W1 (1u)
#define JORVHAL_VPDMA_DESC_W2 (2u)
#define JORVHAL_VPDMA_DESC_W3 (3u)
#define JORVHAL_VPDMA_DESC_W4 (4u)
#define JORVHAL_VPDMA_DESC_W5 (5u)
#define JORVHAL_VPDMA_DESC_W6 (6u)
#define JORVHAL_VPDMA_DESC_W7 (7u)

/* Word 3 of every descriptor */
typedef Jorv_RegField<27, 5> JorvHal_VpdmaDescType;
/* The type sits in the top five bits of word 3, so 0xA appears there as 0x50000000, 0xB as
   0x58000000 and 0xC as 0x60000000. */
#define JORVHAL_VPDMA_DESC_TYPE_DATA    (0xAu)
#define JORVHAL_VPDMA_DESC_TYPE_CONFIG  (0xBu)
#define JORVHAL_VPDMA_DESC_TYPE_CONTROL (0xCu)

/* Data descriptors, word 0 */
typedef Jorv_RegField<0, 16> JorvHal_VpdmaDdLineStride;
typedef Jorv_RegField<16, 3> JorvHal_VpdmaDdOddSkip;
typedef Jorv_RegField<19, 1> JorvHal_VpdmaDdRsvd1;
typedef Jorv_RegField<20, 3> JorvHal_VpdmaDdEvenSkip;
typedef Jorv_RegField<23, 1> JorvHal_VpdmaDdOneD;
typedef Jorv_RegField<24, 1> JorvHal_VpdmaDdFieldId;
typedef Jorv_RegField<25, 1> JorvHal_VpdmaDdNotify;
/* With this field word 0 is full: 16 + 3 + 1 + 3 + 1 + 1 + 1 + 6 = 32 bits. */
typedef Jorv_RegField<26, 6> JorvHal_VpdmaDdDataType;
/* word 1 and word 4 (inbound / region), word 5 (inbound / region) */
typedef Jorv_RegField<0, 16> JorvHal_VpdmaDdLow16;     /* heights, vertical start */
/* One pair of halves serves several words, with the horizontal quantity on top. A width of 1920
   and a height of 1080 pack to 0x07800438. */
typedef Jorv_RegField<16, 16> JorvHal_VpdmaDdHigh16;   /* widths, horizontal start */
/* word 3 */
typedef Jorv_RegField<0, 9> JorvHal_VpdmaDdNextChannel;
typedef Jorv_RegField<9, 3> JorvHal_VpdmaDdPriority;
typedef Jorv_RegField<12, 2> JorvHal_VpdmaDdInRsvd2;
/* Covers the same four bits as JorvHal_VpdmaDdInRsvd2, JorvHal_VpdmaDdMosaicMode and
   JorvHal_VpdmaDdBit15 together. Build a word from the one wide field or from the three narrow
   ones; ORing both would mix their values. */
typedef Jorv_RegField<12, 4> JorvHal_VpdmaDdBits15To12;
typedef Jorv_RegField<14, 1> JorvHal_VpdmaDdMosaicMode;
typedef Jorv_RegField<15, 1> JorvHal_VpdmaDdBit15;
typedef Jorv_RegField<16, 9> JorvHal_VpdmaDdChannel;
typedef Jorv_RegField<25, 1> JorvHal_VpdmaDdDirection;
/* Bit 26 is the last one below the descriptor type, which starts at bit 27, so word 3 has no spare
   bits. */
typedef Jorv_RegField<26, 1> JorvHal_VpdmaDdMemType;
/* outbound word 4, word 5 */
typedef Jorv_RegField<0, 1> JorvHal_VpdmaOdUseDescReg;
typedef Jorv_RegField<1, 1> JorvHal_VpdmaOdDropData;
typedef Jorv_RegField<2, 1> JorvHal_VpdmaOdWriteDesc;
/* The address shares word 4 with the flags in bits 0 to 2, and only its bits 5 to 31 have room.
   The target therefore has to be 32-byte aligned; 0x80001040, for example, loses nothing. */
typedef Jorv_RegField<5, 27> JorvHal_VpdmaOdOutDescAddr;
/* Three bits hold 0 to 7, so this and the width below are codes, not counts of lines or pixels. */
typedef Jorv_RegField<0, 3> JorvHal_VpdmaOdMaxHeight;
typedef Jorv_RegField<4, 3> JorvHal_VpdmaOdMaxWidth;
/* region word 6, word 7 */
typedef Jorv_RegField<0, 4> JorvHal_VpdmaRdRegionPriority;
typedef Jorv_RegField<7, 9> JorvHal_VpdmaRdRegionAttr;
typedef Jorv_RegField<16, 8> JorvHal_VpdmaRdBbAlpha;
typedef Jorv_RegField<24, 8> JorvHal_VpdmaRdBlendAlpha;
/* Word 7 starts here. Its low bits overlap those of the region priority in word 6, so putting a
   field into the wrong word still compiles but changes another setting. */
typedef Jorv_RegField<0, 2> JorvHal_VpdmaRdBlendType;
typedef Jorv_RegField<5, 1> JorvHal_VpdmaRdEnableTrans;
typedef Jorv_RegField<6, 2> JorvHal_VpdmaRdTransMask;
typedef Jorv_RegField<8, 24> JorvHal_VpdmaRdTransColor;
/* Bits 0 to 4 and bit 8 are set and bits 5 to 7 are clear; the mask fits the nine bits of
   JorvHal_VpdmaRdRegionAttr. */
#define JORVHAL_VPDMA_REGION_ATTR_MASK        (0x11Fu)
#define JORVHAL_VPDMA_REGION_ATTR_TRANS_SHIFT (16u)

/* Configuration descriptor */
typedef Jorv_RegField<0, 16> JorvHal_VpdmaCdDataLength;      /* word 1 */
/* Length, destination, class and direct flag fill bits 0 to 26 of word 3, right up to the
   descriptor type. */
typedef Jorv_RegField<0, 16> JorvHal_VpdmaCdPayloadLength;   /* word 3 */
typedef Jorv_RegField<16, 8> JorvHal_VpdmaCdDestination;
typedef Jorv_RegField<24, 2> JorvHal_VpdmaCdClass;
typedef Jorv_RegField<26, 1> JorvHal_VpdmaCdDirect;
/* A size of exactly 1 MB, 0x100000, becomes 0 under this mask. */
#define JORVHAL_VPDMA_SIZE_MOD_MASK  (0xFFFFFu)   /* sizes are taken modulo 1 MB */
/* The largest masked size, 0xFFFFF, shifts down to 0xFFFF and so just fits a 16-bit length field.
   A size of 0x120 bytes becomes 0x12 units; a remainder below 16 bytes is dropped by the shift. */
#define JORVHAL_VPDMA_SIZE_UNIT_SHIFT (4u)        /* 16-byte units */

/* Control descriptors */
typedef Jorv_RegField<0, 4> JorvHal_VpdmaCtlType;            /* word 3 */
/* One field whose meaning depends on JorvHal_VpdmaCtlType. It has the position and width of
   JorvHal_VpdmaDdChannel, so a 9-bit channel number fits. */
typedef Jorv_RegField<16, 9> JorvHal_VpdmaCtlSource;         /* word 3: channel, client, source, list */
typedef Jorv_RegField<0, 16> JorvHal_VpdmaCtlLineCount;      /* word 1 */
typedef Jorv_RegField<16, 16> JorvHal_VpdmaCtlPixelCount;    /* word 1 */
typedef Jorv_RegField<0, 4> JorvHal_VpdmaCtlEvent;           /* word 2 */
typedef Jorv_RegField<0, 16> JorvHal_VpdmaCtlNumCycles;      /* word 0 */
/* Uses the same bits of word 1 as the line count; the control type decides which of them applies. */
typedef Jorv_RegField<0, 16> JorvHal_VpdmaCtlListSize;       /* word 1 */
typedef Jorv_RegField<0, 2> JorvHal_VpdmaCtlLmFid0;          /* word 2 */
typedef Jorv_RegField<2, 2> JorvHal_VpdmaCtlLmFid1;
/* The three values lie side by side in bits 0 to 5 of word 2, so 1, 2 and 3 pack to 0x39. They
   overlap JorvHal_VpdmaCtlEvent, so a descriptor carries one or the other. */
typedef Jorv_RegField<4, 2> JorvHal_VpdmaCtlLmFid2;

/* Register overlay block header */
typedef Jorv_RegField<0, 16> JorvHal_VpdmaOvlyBlockLength;   /* word 1 */

#endif
