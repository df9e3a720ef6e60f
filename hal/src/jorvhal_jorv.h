/*
 * Top-level module of the video subsystem: module clocks and resets, the
 * encoder input multiplexers, encoder clocks and the VIP data-path selects.
 *
 * The data-path select registers are written as whole tagged words (field
 * tag in bits 31..28, the field's value in place); the hardware updates only
 * the tagged field, so no caller ever reads them back.
 */
#ifndef JORVHAL_JORV_H
#define JORVHAL_JORV_H

#include "tarnos/tarnos_std.h"
#include "hal/regs/jorvhal_jorvRegs.h"

enum JorvHal_JorvClkcModule {
    JORVHAL_JORV_CLKC_VPDMA = 0, JORVHAL_JORV_CLKC_PRI = 1, JORVHAL_JORV_CLKC_AUX = 2, JORVHAL_JORV_CLKC_GRPX0 = 3,
    JORVHAL_JORV_CLKC_GRPX1 = 4, JORVHAL_JORV_CLKC_GRPX2 = 5, JORVHAL_JORV_CLKC_COMP = 6, JORVHAL_JORV_CLKC_SEC0 = 7,
    JORVHAL_JORV_CLKC_SEC1 = 8, JORVHAL_JORV_CLKC_HDMI_DVO1 = 9, JORVHAL_JORV_CLKC_DVO2 = 11,
    JORVHAL_JORV_CLKC_SDVENC = 12, JORVHAL_JORV_CLKC_VIP0 = 16, JORVHAL_JORV_CLKC_VIP1 = 17,
    JORVHAL_JORV_CLKC_VIP0_VIP = 18, JORVHAL_JORV_CLKC_VIP1_VIP = 19, JORVHAL_JORV_CLKC_VIP0_CSC = 20,
    JORVHAL_JORV_CLKC_VIP1_CSC = 21, JORVHAL_JORV_CLKC_VIP0_SC = 22, JORVHAL_JORV_CLKC_VIP1_SC = 23,
    JORVHAL_JORV_CLKC_NF = 24, JORVHAL_JORV_CLKC_VIP0_CHR_DS0 = 25, JORVHAL_JORV_CLKC_VIP1_CHR_DS0 = 26,
    JORVHAL_JORV_CLKC_VIP0_CHR_DS1 = 27, JORVHAL_JORV_CLKC_VIP1_CHR_DS1 = 28, JORVHAL_JORV_CLKC_MAIN = 31,
    JORVHAL_JORV_CLKC_HDMI_VENC = 33, JORVHAL_JORV_CLKC_DVO2_VENC = 35, JORVHAL_JORV_CLKC_SD_VENC = 36
};
#define JORVHAL_JORV_CLKC_VENC_FIRST (33u)
#define JORVHAL_JORV_CLKC_VENC_LAST  (36u)

enum JorvHal_JorvMainDps {
    JORVHAL_JORV_MAIN_DPS_All = 0, JORVHAL_JORV_MAIN_DPS_VCOMP_PIP_SELECT = 1,
    JORVHAL_JORV_MAIN_DPS_VCOMP_MAIN_DISABLE = 2, JORVHAL_JORV_MAIN_DPS_HDCOMP_DVO2_SELECT = 3,
    JORVHAL_JORV_MAIN_DPS_SDVENC_SELECT = 4, JORVHAL_JORV_MAIN_DPS_SC_WB2_SELECT = 5,
    JORVHAL_JORV_MAIN_DPS_SEC0_SELECT = 6, JORVHAL_JORV_MAIN_DPS_SEC1_SELECT = 7,
    JORVHAL_JORV_MAIN_DPS_COMP_DECOMP_PRI_BYPASS = 8, JORVHAL_JORV_MAIN_DPS_COMP_DECOMP_AUX_BYPASS = 9,
    JORVHAL_JORV_MAIN_DPS_NF_BYPASS = 10
};
enum JorvHal_JorvVipDps {
    JORVHAL_JORV_VIP_DPS_ALL = 0, JORVHAL_JORV_VIP_DPS_CSC_SRC_SELECT = 1, JORVHAL_JORV_VIP_DPS_SC_SRC_SELECT = 2,
    JORVHAL_JORV_VIP_DPS_RGB_SRC_SELECT = 3, JORVHAL_JORV_VIP_DPS_RGB_OUT_LO_SELECT = 4,
    JORVHAL_JORV_VIP_DPS_RGB_OUT_HI_SELECT = 5, JORVHAL_JORV_VIP_DPS_CHR_DS_0_SRC_SELECT = 6,
    JORVHAL_JORV_VIP_DPS_CHR_DS_1_SRC_SELECT = 7, JORVHAL_JORV_VIP_DPS_MULTI_CHANNEL_SELECT = 8,
    JORVHAL_JORV_VIP_DPS_CHR_DS_0_BYPASS = 9, JORVHAL_JORV_VIP_DPS_CHR_DS_1_BYPASS = 10
};
enum JorvHal_JorvVipCscMuxSrc {
    JORVHAL_JORV_VIP_CSC_MUX_SRC_DISABLED = 0, JORVHAL_JORV_VIP_CSC_MUX_SRC_VIP_PORTA_422 = 1,
    JORVHAL_JORV_VIP_CSC_MUX_SRC_VIP_PORTB_422 = 2, JORVHAL_JORV_VIP_CSC_MUX_SRC_SEC = 3,
    JORVHAL_JORV_VIP_CSC_MUX_SRC_VIP_PORTA_RGB = 4, JORVHAL_JORV_VIP_CSC_MUX_SRC_COMP = 5
};
enum JorvHal_JorvVipScMuxSrc {
    JORVHAL_JORV_VIP_SC_MUX_SRC_DISABLED = 0, JORVHAL_JORV_VIP_SC_MUX_SRC_CSC = 1,
    JORVHAL_JORV_VIP_SC_MUX_SRC_VIP_PORTA = 2, JORVHAL_JORV_VIP_SC_MUX_SRC_VIP_PORTB = 3,
    JORVHAL_JORV_VIP_SC_MUX_SRC_VIP_SEC = 4
};
enum JorvHal_JorvVipRgbMuxSrc { JORVHAL_JORV_VIP_RGB_MUX_SRC_COMP = 0, JORVHAL_JORV_VIP_RGB_MUX_SRC_CSC = 1 };
enum JorvHal_JorvWb2MuxSrc {
    JORVHAL_JORV_WB2_MUX_SRC_DISABLE = 0, JORVHAL_JORV_WB2_MUX_SRC_HDMI = 1, JORVHAL_JORV_WB2_MUX_SRC_EDE = 2,
    JORVHAL_JORV_WB2_MUX_SRC_VCOMP = 3, JORVHAL_JORV_WB2_MUX_SRC_BP0 = 4, JORVHAL_JORV_WB2_MUX_SRC_BP1 = 5,
    JORVHAL_JORV_WB2_MUX_SRC_SEC1 = 6
};
/* Source of a secondary path's multiplexer (CLKC_DPS bit 13 / bit 14). */
enum JorvHal_JorvSecMuxSrc { JORVHAL_JORV_SEC_MUX_SRC_DEFAULT = 0, JORVHAL_JORV_SEC_MUX_SRC_SEC = 1 };
enum JorvHal_JorvVencMux {
    JORVHAL_JORV_VENC_MUX_SD = 0, JORVHAL_JORV_VENC_MUX_HDCOMP = 1, JORVHAL_JORV_VENC_MUX_VCOMP = 2,
    JORVHAL_JORV_VENC_MUX_PRI = 3
};
enum JorvHal_JorvVencMuxSrc {
    JORVHAL_JORV_VENC_MUX_SRC_DISABLED = 0, JORVHAL_JORV_VENC_MUX_SRC_AUX = 1, JORVHAL_JORV_VENC_MUX_SRC_BP0 = 2,
    JORVHAL_JORV_VENC_MUX_SRC_BP1 = 3, JORVHAL_JORV_VENC_MUX_SRC_SEC1 = 4
};
/* The clock source of an HD encoder (CLKC_VENC_CLKSEL): the D or the A
 * clock, whole, halved or halved differentially. */
enum JorvHal_JorvVencClkSrc {
    JORVHAL_JORV_VENC_CLK_SRC_D = 0, JORVHAL_JORV_VENC_CLK_SRC_D_DIV2 = 1, JORVHAL_JORV_VENC_CLK_SRC_D_DIV2_DIFF = 2,
    JORVHAL_JORV_VENC_CLK_SRC_A = 3, JORVHAL_JORV_VENC_CLK_SRC_A_DIV2 = 4, JORVHAL_JORV_VENC_CLK_SRC_A_DIV2_DIFF = 5
};
/* The pixel-clock output an encoder drives (CLKC_VENC_CLKSEL bits 2, 3, 19). */
enum JorvHal_JorvVencOutPixClk : UInt8 {
    JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO1 = 0, JORVHAL_JORV_VENC_OUT_PIX_CLK_HDMI = 1,
    JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO2 = 2, JORVHAL_JORV_VENC_OUT_PIX_CLK_INVALID = 3
};
enum JorvHal_JorvVipInst { JORVHAL_JORV_VIP_INST_VIP0 = 0, JORVHAL_JORV_VIP_INST_VIP1 = 1, JORVHAL_JORV_VIP_INST_MAX = 2 };
enum JorvHal_JorvChrdsInst { JORVHAL_JORV_CHRDS_INST_0 = 0, JORVHAL_JORV_CHRDS_INST_1 = 1 };
enum JorvHal_JorvVipChrdsMuxSrc {
    JORVHAL_JORV_VIP_CHRDS_MUX_SRC_DISABLED = 0, JORVHAL_JORV_VIP_CHRDS_MUX_SRC_SC = 1,
    JORVHAL_JORV_VIP_CHRDS_MUX_SRC_CSC = 2, JORVHAL_JORV_VIP_CHRDS_MUX_SRC_VIP_PORTA = 3,
    JORVHAL_JORV_VIP_CHRDS_MUX_SRC_VIP_PORTB = 4, JORVHAL_JORV_VIP_CHRDS_MUX_SRC_SEC = 5
};

/* Overlay word indexes. */
#define JORVHAL_JORV_CONFIG_OVLY_JORV_CLKC_DPS (0u)
#define JORVHAL_JORV_CONFIG_OVLY_NUM_REG (1u)
#define JORVHAL_JORV_VIP_CONFIG_OVLY_VIP_CLKC (0u)
#define JORVHAL_JORV_VIP_CONFIG_OVLY_NUM_REG (1u)

struct JorvHal_JorvInstParams {
    UInt32 baseAddress;
    /* The platform (Jorv_PlatformId) and the SoC revision (Jorv_PlatformCpuRev):
     * the clock enable pulses the main reset only on ZERA 2.0 and later. */
    UInt32 platformId;
    UInt32 cpuRev;
};

/* Overlay bookkeeping of the top level (one-register overlays). */
struct JorvHal_RegOvly {
    UInt32 *muxRegOffset[JORVHAL_JORV_CONFIG_OVLY_NUM_REG];
    UInt32 muxVirtRegOffset[JORVHAL_JORV_CONFIG_OVLY_NUM_REG];
    UInt32 muxConfigOvlySize;
    UInt32 *vc1RegOffset[1];
    UInt32 vc1VirtRegOffset[1];
    UInt32 vc1ConfigOvlySize;
    UInt32 *vipMuxRegOffset[JORVHAL_JORV_VIP_CONFIG_OVLY_NUM_REG];
    UInt32 vipMuxVirtRegOffset[JORVHAL_JORV_VIP_CONFIG_OVLY_NUM_REG];
    UInt32 vipMuxConfigOvlySize;
    UInt32 valClkcVencEna;
};

extern JorvHal_RegOvly gJorvHal_regOvly;

Int32 JorvHal_jorvInit(const JorvHal_JorvInstParams *jorvInstParams);
Int32 JorvHal_jorvClkcModuleEnableAll(void);
Int32 JorvHal_jorvClkcModuleEnable(JorvHal_JorvClkcModule module, UInt32 isEnabled);
Int32 JorvHal_jorvClkcModuleReset(JorvHal_JorvClkcModule module, Bool assertReset);
/* The resets of several modules at once: one read-modify-write of CLKC_RST
 * in which only their bits change (none named: nothing written).
 * TRLX_EBADARGS, and nothing written, when one of them has no reset bit
 * (the main reset, the encoder clocks). */
Int32 JorvHal_jorvClkcModulesReset(const JorvHal_JorvClkcModule *modules, UInt32 numModules, Bool assertReset);
/* CLKC_VENC_CLKSEL as the subsystem starts: every encoder's clock source and
 * pixel-clock output. */
void JorvHal_jorvVencClkSelInit(void);
/* The clock source of the HDMI/DVO1 encoder (JORVHAL_JORV_CLKC_HDMI_DVO1, D
 * clock sources only) or of the DVO2 encoder (JORVHAL_JORV_CLKC_DVO2): one
 * select bit at a time, each with the encoder's clock gated in CLKC_CLKEN
 * and a bit that ends at 1 written 0 first. TRLX_EBADARGS, and nothing
 * written, for another encoder or a source the encoder does not have. */
Int32 JorvHal_jorvVencClkSrcSelect(JorvHal_JorvClkcModule venc, JorvHal_JorvVencClkSrc clkSrc);
/* Drives (enable non-zero) or stops a pixel-clock output: a read-modify-write
 * of its CLKC_VENC_CLKSEL bit. TRLX_EBADARGS, and nothing written, for
 * JORVHAL_JORV_VENC_OUT_PIX_CLK_INVALID. */
Int32 JorvHal_jorvVencPixClkEnable(JorvHal_JorvVencOutPixClk pixClk, UInt32 enable);
/* Several encoder clocks at once: mask of CLKC_VENC_ENA bits 0..3. */
Int32 JorvHal_jorvClkcVencEnable(UInt32 vencMask, UInt32 isEnabled);
Int32 JorvHal_jorvVencMuxSrcSelect(JorvHal_JorvVencMux vencMuxInst, JorvHal_JorvVencMuxSrc muxSrc, Ptr configOvlyPtr);
/* The data-path selects of the memory-to-memory paths, each one tagged write
 * of CLKC_DPS that changes only its own select: the write-back 2 mux source,
 * the secondary mux of secondary path 0 or 1, the noise filter's bypass.
 * TRLX_EBADARGS for a source, path or flag the select does not have. */
Int32 JorvHal_jorvWb2MuxSrcSelect(JorvHal_JorvWb2MuxSrc muxSrc);
Int32 JorvHal_jorvSecMuxSrcSelect(UInt32 secInst, JorvHal_JorvSecMuxSrc muxSrc);
Int32 JorvHal_jorvNfBypass(UInt32 bypass);
/* One select of a VIP's data-path select register (CLKC_VIP0DPS or
 * CLKC_VIP1DPS) as its tagged word: a source select takes value in its field,
 * a flag (the RGB outputs, multi-channel, a down-sampler's bypass) is on for
 * any non-zero value. Written to the register, or (configOvlyPtr non-NULL)
 * to the value word of the caller's overlay. TRLX_EBADARGS, and nothing
 * written, for a VIP or a select the top level does not have. */
Int32 JorvHal_jorvVipDpsSelect(JorvHal_JorvVipInst vipInst, JorvHal_JorvVipDps select, UInt32 value,
                               Ptr configOvlyPtr);
Int32 JorvHal_jorvVipChrdsMuxSrcSelect(JorvHal_JorvVipInst vipInst, JorvHal_JorvChrdsInst chrdsInst,
                                       JorvHal_JorvVipChrdsMuxSrc muxSrc, Ptr configOvlyPtr);
Int32 JorvHal_jorvVipRgbLowEnable(JorvHal_JorvVipInst vipInst, UInt32 enable, Ptr configOvlyPtr);
Int32 JorvHal_jorvVipCreateConfigOvly(JorvHal_JorvVipInst vipInst, Ptr configOvlyPtr);
void JorvHal_jorvSetVencUnderflowStatus(UInt32 vencBits);
/* Overlay sizes (bytes) of the CLKC_DPS and the VIP mux one-register overlays. */
UInt32 JorvHal_jorvGetMuxConfigOvlySize(void);
UInt32 JorvHal_jorvGetVipMuxConfigOvlySize(void);

/* Other names of the same operations. */
static inline Int32 JorvHal_vpsVipCreateConfigOvly(JorvHal_JorvVipInst vipInst, Ptr configOvlyPtr)
{
    return JorvHal_jorvVipCreateConfigOvly(vipInst, configOvlyPtr);
}
static inline Int32 JorvHal_vpsVipRgbLowEnable(JorvHal_JorvVipInst vipInst, UInt32 enable, Ptr configOvlyPtr)
{
    return JorvHal_jorvVipRgbLowEnable(vipInst, enable, configOvlyPtr);
}

#endif
