/*
 * Top-level clock-control block of the video subsystem (at the subsystem
 * register base) and the video input port parser block.
 */
#ifndef JORVHAL_JORV_REGS_H
#define JORVHAL_JORV_REGS_H

#include "tarnos/tarnos_regaccess.h"

/* Subsystem register base and module blocks. */
#define JORVHAL_JORV_BASE_ADDRESS        (0x48100000u)
/* An absolute address, like the two parser bases below; the top-level offsets further down count
   from JORVHAL_JORV_BASE_ADDRESS instead. */
#define JORVHAL_VPDMA_BASE_ADDRESS       (0x4810D000u)
#define JORVHAL_VIP0_PARSER_BASE_ADDRESS (0x48105500u)
/* Both parser blocks use the one set of JORVHAL_VIP offsets below, so the base alone selects the
   instance. */
#define JORVHAL_VIP1_PARSER_BASE_ADDRESS (0x48105A00u)

/* Top-level register offsets. */
#define JORVHAL_JORV_CLKC_PID_OFFSET       (0x000u)
#define JORVHAL_JORV_SYSCONFIG_OFFSET      (0x010u)
/* Start of a range, not a single register: up to the EOI register at 0x0A0 there are 0x80 bytes,
   room for 32 words. */
#define JORVHAL_JORV_INTC_FIRST_OFFSET     (0x020u)
#define JORVHAL_JORV_INTC_EOI_OFFSET       (0x0A0u)
#define JORVHAL_JORV_CLKC_CLKEN_OFFSET     (0x100u)
#define JORVHAL_JORV_CLKC_RST_OFFSET       (0x104u)
#define JORVHAL_JORV_CLKC_DPS_OFFSET       (0x108u)
#define JORVHAL_JORV_CLKC_VIP0DPS_OFFSET   (0x10Cu)
#define JORVHAL_JORV_CLKC_VIP1DPS_OFFSET   (0x110u)
#define JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET (0x114u)
#define JORVHAL_JORV_CLKC_VENC_ENA_OFFSET  (0x118u)
#define JORVHAL_JORV_CLKC_RANGE_MAP_OFFSET (0x11Cu)
#define JORVHAL_JORV_CLKC_VENC_UNDERFLOW_STATUS_OFFSET (0x120u)
#define JORVHAL_JORV_DFT_FIRST_OFFSET      (0x200u)
/* An extent in bytes, so the last word lies at 0x250. */
#define JORVHAL_JORV_REGS_SIZE             (0x254u)

/* Data-path select registers: field tag and the fields. */
typedef Jorv_RegField<28, 4> JorvHal_JorvDpsTag;
/* CLKC_DPS */
typedef Jorv_RegField<0, 2> JorvHal_JorvDpsVcompPipSrc;
typedef Jorv_RegField<2, 1> JorvHal_JorvDpsVcompMainDisable;
typedef Jorv_RegField<3, 3> JorvHal_JorvDpsHdcompSrc;
typedef Jorv_RegField<6, 3> JorvHal_JorvDpsSdvencSrc;
typedef Jorv_RegField<9, 3> JorvHal_JorvDpsScWb2Src;
typedef Jorv_RegField<13, 1> JorvHal_JorvDpsSec0Select;
typedef Jorv_RegField<14, 1> JorvHal_JorvDpsSec1Select;
typedef Jorv_RegField<17, 1> JorvHal_JorvDpsNfBypass;
/* CLKC_VIP0DPS / CLKC_VIP1DPS */
typedef Jorv_RegField<0, 3> JorvHal_JorvVipDpsCscSrc;
typedef Jorv_RegField<3, 3> JorvHal_JorvVipDpsScSrc;
typedef Jorv_RegField<6, 1> JorvHal_JorvVipDpsRgbSrc;
typedef Jorv_RegField<7, 1> JorvHal_JorvVipDpsRgbOutLo;
typedef Jorv_RegField<8, 1> JorvHal_JorvVipDpsRgbOutHi;
typedef Jorv_RegField<9, 3> JorvHal_JorvVipDpsChrDs0Src;
typedef Jorv_RegField<12, 3> JorvHal_JorvVipDpsChrDs1Src;
typedef Jorv_RegField<15, 1> JorvHal_JorvVipDpsMultiChan;
typedef Jorv_RegField<16, 1> JorvHal_JorvVipDpsChrDs0Bypass;
typedef Jorv_RegField<17, 1> JorvHal_JorvVipDpsChrDs1Bypass;

/* CLKC_CLKEN / CLKC_RST */
#define JORVHAL_JORV_CLKEN_ALL_MODULES     (0x01031FFFu)  /* modules 0..12, VIP0, VIP1, NF */
typedef Jorv_RegField<9, 1> JorvHal_JorvClkenVencD;
typedef Jorv_RegField<10, 1> JorvHal_JorvClkenVencA;
typedef Jorv_RegField<11, 1> JorvHal_JorvClkenVencG;
/* This and the next field belong to CLKC_RST, not CLKC_CLKEN, although bit 0 is in use in both
   registers. */
typedef Jorv_RegField<0, 1> JorvHal_JorvRstVpdma;
typedef Jorv_RegField<31, 1> JorvHal_JorvRstMain;
/* CLKC_VENC_CLKSEL */
#define JORVHAL_JORV_VENC_CLKSEL_INIT      (0x0009010Du)
typedef Jorv_RegField<10, 1> JorvHal_JorvClkselAClkSrc;
/* The HDMI/DVO1 encoder's clock: the D clock whole, halved, or (both 0)
 * halved differentially. */
typedef Jorv_RegField<0, 1> JorvHal_JorvClkselHdWhole;
typedef Jorv_RegField<1, 1> JorvHal_JorvClkselHdHalf;
/* The DVO2 encoder's clock: the same choice of the A or the D clock. */
typedef Jorv_RegField<16, 1> JorvHal_JorvClkselDvo2Whole;
/* Lies between the whole bit (16) and the half bit (18), so the DVO2 bits aren't the HDMI bits
   moved up by 16: that would put the half selection on this clock-source bit. */
typedef Jorv_RegField<17, 1> JorvHal_JorvClkselDvo2AClk;
typedef Jorv_RegField<18, 1> JorvHal_JorvClkselDvo2Half;
/* Pixel-clock outputs. */
typedef Jorv_RegField<2, 1> JorvHal_JorvClkselDvo1PixClk;
typedef Jorv_RegField<3, 1> JorvHal_JorvClkselHdmiPixClk;
typedef Jorv_RegField<19, 1> JorvHal_JorvClkselDvo2PixClk;
/* CLKC_VENC_ENA */
typedef Jorv_RegField<0, 4> JorvHal_JorvVencEna;
/* CLKC_VENC_UNDERFLOW_STATUS */
typedef Jorv_RegField<0, 4> JorvHal_JorvVencUnderflow;

/* VIP parser register offsets (from the parser block). */
#define JORVHAL_VIP_MAIN_OFFSET              (0x00u)
#define JORVHAL_VIP_PORT_A_OFFSET            (0x04u)
#define JORVHAL_VIP_XTRA_PORT_A_OFFSET       (0x08u)
#define JORVHAL_VIP_PORT_B_OFFSET            (0x0Cu)
#define JORVHAL_VIP_XTRA_PORT_B_OFFSET       (0x10u)
#define JORVHAL_VIP_FIQ_MASK_OFFSET          (0x14u)
#define JORVHAL_VIP_FIQ_CLEAR_OFFSET         (0x18u)
#define JORVHAL_VIP_FIQ_STATUS_OFFSET        (0x1Cu)
#define JORVHAL_VIP_OUTPUT_PORT_A_SRC_FID_OFFSET (0x20u)
#define JORVHAL_VIP_OUTPUT_PORT_A_ENC_FID_OFFSET (0x24u)
#define JORVHAL_VIP_OUTPUT_PORT_B_SRC_FID_OFFSET (0x28u)
#define JORVHAL_VIP_OUTPUT_PORT_B_ENC_FID_OFFSET (0x2Cu)
/* From here to port B's first size register, and from there to 0xB0, there are 0x40 bytes each,
   room for 16 words per port. */
#define JORVHAL_VIP_OUTPUT_PORT_A_SRC_SIZE_OFFSET (0x30u)
#define JORVHAL_VIP_OUTPUT_PORT_B_SRC_SIZE_OFFSET (0x70u)
#define JORVHAL_VIP_PORT_A_VDET_VEC_OFFSET   (0xB0u)
#define JORVHAL_VIP_PORT_B_VDET_VEC_OFFSET   (0xB4u)
/* The four crop registers of port B follow in the same order 0x10 higher, so one routine can serve
   both ports by adding that distance. */
#define JORVHAL_VIP_PORT_A_ANC_X_CROP_CFG_OFFSET (0xB8u)
#define JORVHAL_VIP_PORT_A_ANC_Y_CROP_CFG_OFFSET (0xBCu)
#define JORVHAL_VIP_PORT_A_ACT_X_CROP_CFG_OFFSET (0xC0u)
#define JORVHAL_VIP_PORT_A_ACT_Y_CROP_CFG_OFFSET (0xC4u)
#define JORVHAL_VIP_PORT_B_ANC_X_CROP_CFG_OFFSET (0xC8u)
#define JORVHAL_VIP_PORT_B_ANC_Y_CROP_CFG_OFFSET (0xCCu)
#define JORVHAL_VIP_PORT_B_ACT_X_CROP_CFG_OFFSET (0xD0u)
#define JORVHAL_VIP_PORT_B_ACT_Y_CROP_CFG_OFFSET (0xD4u)
#define JORVHAL_VIP_XTRA6_PORT_A_OFFSET      (0xD8u)
#define JORVHAL_VIP_XTRA7_PORT_B_OFFSET      (0xDCu)
#define JORVHAL_VIP_REGS_SIZE                (0xE0u)

/* MAIN */
typedef Jorv_RegField<0, 2> JorvHal_VipMainIntfMode;
typedef Jorv_RegField<4, 1> JorvHal_VipMainClipBlank;
typedef Jorv_RegField<5, 1> JorvHal_VipMainClipActive;
/* PORT_A / PORT_B */
typedef Jorv_RegField<0, 4> JorvHal_VipPortSyncType;
typedef Jorv_RegField<4, 2> JorvHal_VipPortCtrlChanSel;
typedef Jorv_RegField<6, 1> JorvHal_VipPortClrAsyncFifoWr;
typedef Jorv_RegField<7, 1> JorvHal_VipPortClrAsyncFifoRd;
/* Both FIFO clear bits at once: the value 3 gives 0xC0, the OR of the write-side and read-side
   masks above. */
typedef Jorv_RegField<6, 2> JorvHal_VipPortClrAsyncFifo;
typedef Jorv_RegField<8, 1> JorvHal_VipPortEnable;
typedef Jorv_RegField<9, 1> JorvHal_VipPortInvertFidPol;
typedef Jorv_RegField<10, 1> JorvHal_VipPortPixClkEdgePol;
typedef Jorv_RegField<11, 1> JorvHal_VipPortHsyncPol;
typedef Jorv_RegField<12, 1> JorvHal_VipPortVsyncPol;
typedef Jorv_RegField<13, 1> JorvHal_VipPortActvidPol;
typedef Jorv_RegField<14, 1> JorvHal_VipPortFidDetectMode;
typedef Jorv_RegField<15, 1> JorvHal_VipPortLineCaptureStyle;
typedef Jorv_RegField<16, 6> JorvHal_VipPortFidSkewPreCnt;
typedef Jorv_RegField<22, 1> JorvHal_VipPortDiscreteBasicMode;
typedef Jorv_RegField<24, 6> JorvHal_VipPortFidSkewPostCnt;
/* Declared out of bit order: bit 23 fills the gap between the discrete mode bit (22) and the post
   count, which starts at bit 24. */
typedef Jorv_RegField<23, 1> JorvHal_VipPortReset;
typedef Jorv_RegField<30, 1> JorvHal_VipPortSrcNumPos;
/* A bare shift count, unlike the fields above. The value shifted by it must be unsigned, because
   bit 31 is the sign bit of a 32-bit int. */
#define JORVHAL_VIP_PORT_ERR_CORR_SHIFT (31u)
/* XTRA_PORT_A / XTRA_PORT_B */
typedef Jorv_RegField<12, 1> JorvHal_VipXtraMaxChan3Bits;
typedef Jorv_RegField<13, 1> JorvHal_VipXtraAncChSel8b;
/* FIQ_STATUS / FIQ_CLEAR */
typedef Jorv_RegField<4, 1> JorvHal_VipFiqPortAOverflow;
typedef Jorv_RegField<7, 1> JorvHal_VipFiqPortBOverflow;
typedef Jorv_RegField<20, 1> JorvHal_VipFiqPortAComplete;
typedef Jorv_RegField<21, 1> JorvHal_VipFiqPortBComplete;
#define JORVHAL_VIP_FIQ_CLEAR_ALL (0xFFFFFFFFu)
/* OUTPUT_PORT_x_SRC_FID / OUTPUT_PORT_x_SRC_SIZE: what the port received */
typedef Jorv_RegField<1, 1> JorvHal_VipSrcFid;
/* Height is the low half and width the high half: 0x07800438 reads as 1920 by 1080. */
typedef Jorv_RegField<0, 11> JorvHal_VipSrcHeight;
typedef Jorv_RegField<16, 11> JorvHal_VipSrcWidth;
/* PORT_x_ACT_X_CROP_CFG / PORT_x_ACT_Y_CROP_CFG (the channel in X only) */
typedef Jorv_RegField<0, 11> JorvHal_VipCropStart;
typedef Jorv_RegField<15, 1> JorvHal_VipCropEnable;
typedef Jorv_RegField<16, 11> JorvHal_VipCropSize;
typedef Jorv_RegField<28, 4> JorvHal_VipCropChannel;

#endif
