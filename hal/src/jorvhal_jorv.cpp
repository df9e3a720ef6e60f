/*
 * Top-level module of the video subsystem.
 */
#include "hal/src/jorvhal_jorv.h"

#include "common/src/jorv_debug.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_platformIds.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

// Programs the video subsystem's clock, reset and data-path select registers, and keeps the
// bookkeeping for writing some selects through an overlay instead. Initialisation comes first: it
// sets the base address that register accesses build on, works out the overlay sizes and word
// indexes, disconnects the encoder inputs and then turns the module clocks on. Later calls build a
// tagged select word and send it to the register or to the caller's overlay, or change single bits
// of the clock and reset registers. The encoder enables go through a shadow word in
// gJorvHal_regOvly that has to stay in step with its register.
JorvHal_RegOvly gJorvHal_regOvly;

namespace {

// Passed to Task_sleep, so the code that enables the clocks must run in a task that may block.
constexpr UInt32 kClkSettleTicks = 10u;
// Passes of a busy loop, not a time: the length of the reset pulse depends on the CPU clock.
constexpr UInt32 kMainResetLoops = 1000u;

// Starts at the default address, so an access before initialisation still goes to the default
// register block.
UInt32 gJorvBase = JORVHAL_JORV_BASE_ADDRESS;
/* From the init record; without one: an unknown platform. */
UInt32 gJorvPlatformId = JORV_PLATFORM_ID_UNKNOWN;
// Used together with the platform id, and only to decide whether the main reset is pulsed.
UInt32 gJorvCpuRev = JORV_PLATFORM_CPU_REV_1_0;

inline UInt32 reg(UInt32 offset) { return gJorvBase + offset; }

// With the tag in bits 31..28, tag 3 (HDCOMP_DVO2) and field bits 0 give 0x30000000, which
// disconnects that input and leaves the other selects alone.
inline UInt32 tagged(UInt32 tag, UInt32 fieldBits) { return JorvHal_JorvDpsTag::put(tag) | fieldBits; }

inline Ptr regPtr(UInt32 offset) { return Jorv_addrToPtr(reg(offset)); }

/* Writes a tagged word to the register, or to word `index` of the caller's overlay. */
void writeTagged(UInt32 regOffset, UInt32 word, Ptr configOvlyPtr, UInt32 index)
{
    if (NULL != configOvlyPtr) {
        // The index counts 32-bit words, not bytes.
        static_cast<UInt32 *>(configOvlyPtr)[index] = word;
    } else {
        Jorv_regWrite32(reg(regOffset), word);
    }
}

inline UInt32 vipDpsOffset(JorvHal_JorvVipInst vipInst)
{
    // A value other than VIP0 gets the VIP1 register, so callers check the instance range
    // themselves.
    return (JORVHAL_JORV_VIP_INST_VIP0 == vipInst) ? JORVHAL_JORV_CLKC_VIP0DPS_OFFSET : JORVHAL_JORV_CLKC_VIP1DPS_OFFSET;
}

/* The field bits of a VIP data-path select (a flag: on for any non-zero
 * value); FALSE for a select the register does not have. */
Bool vipDpsField(JorvHal_JorvVipDps select, UInt32 value, UInt32 *bits)
{
    // Reduces a value such as 4 to 1, so a flag does not depend on which bit of the value was set.
    // Source selects take the value as given, and the caller keeps it within the field.
    const UInt32 flag = (0u != value) ? 1u : 0u;
    switch (select) {
    case JORVHAL_JORV_VIP_DPS_CSC_SRC_SELECT: *bits = JorvHal_JorvVipDpsCscSrc::put(value); return TRUE;
    case JORVHAL_JORV_VIP_DPS_SC_SRC_SELECT: *bits = JorvHal_JorvVipDpsScSrc::put(value); return TRUE;
    case JORVHAL_JORV_VIP_DPS_RGB_SRC_SELECT: *bits = JorvHal_JorvVipDpsRgbSrc::put(value); return TRUE;
    case JORVHAL_JORV_VIP_DPS_RGB_OUT_LO_SELECT: *bits = JorvHal_JorvVipDpsRgbOutLo::put(flag); return TRUE;
    case JORVHAL_JORV_VIP_DPS_RGB_OUT_HI_SELECT: *bits = JorvHal_JorvVipDpsRgbOutHi::put(flag); return TRUE;
    case JORVHAL_JORV_VIP_DPS_CHR_DS_0_SRC_SELECT: *bits = JorvHal_JorvVipDpsChrDs0Src::put(value); return TRUE;
    case JORVHAL_JORV_VIP_DPS_CHR_DS_1_SRC_SELECT: *bits = JorvHal_JorvVipDpsChrDs1Src::put(value); return TRUE;
    case JORVHAL_JORV_VIP_DPS_MULTI_CHANNEL_SELECT: *bits = JorvHal_JorvVipDpsMultiChan::put(flag); return TRUE;
    case JORVHAL_JORV_VIP_DPS_CHR_DS_0_BYPASS: *bits = JorvHal_JorvVipDpsChrDs0Bypass::put(flag); return TRUE;
    case JORVHAL_JORV_VIP_DPS_CHR_DS_1_BYPASS: *bits = JorvHal_JorvVipDpsChrDs1Bypass::put(flag); return TRUE;
    // Also reached by JORVHAL_JORV_VIP_DPS_ALL, which names no single field. *bits is left
    // untouched.
    default: return FALSE;
    }
}

/* One CLKC_VENC_CLKSEL bit changed with the encoder's clock gated off; a
 * bit that ends at 1 is written 0 first. */
void clkselBit(UInt32 gate, UInt32 bit, UInt32 on)
{
    // Both registers are read, changed and written back in several steps, so calls must not
    // overlap with other writers of them.
    const UInt32 clkenAddr = reg(JORVHAL_JORV_CLKC_CLKEN_OFFSET);
    const UInt32 selAddr = reg(JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET);
    // The whole word is kept so that the last write puts the gate back as it was: a clock that was
    // already off stays off.
    const UInt32 clken = Jorv_regRead32(clkenAddr);
    Jorv_regWrite32(clkenAddr, clken & ~gate);
    const UInt32 sel = Jorv_regRead32(selAddr) & ~bit;
    // Written even when the bit ends at 1, so the select passes through 0 before it is set.
    Jorv_regWrite32(selAddr, sel);
    if (0u != on) {
        Jorv_regWrite32(selAddr, sel | bit);
    }
    // The clock comes back only after the select has its final value.
    Jorv_regWrite32(clkenAddr, clken);
}

} // namespace

// The steps depend on each other: the base address must be set before the first register pointer
// is formed, and the overlay indexes must exist before a select is written to an overlay. A null
// parameter record gives the default address and an unknown platform, which also means no main
// reset pulse.
Int32 JorvHal_jorvInit(const JorvHal_JorvInstParams *jorvInstParams)
{
    gJorvBase = (NULL != jorvInstParams) ? jorvInstParams->baseAddress : JORVHAL_JORV_BASE_ADDRESS;
    gJorvPlatformId = (NULL != jorvInstParams) ? jorvInstParams->platformId : (UInt32)JORV_PLATFORM_ID_UNKNOWN;
    gJorvCpuRev = (NULL != jorvInstParams) ? jorvInstParams->cpuRev : (UInt32)JORV_PLATFORM_CPU_REV_1_0;
    gJorvHal_regOvly.muxRegOffset[0] = static_cast<UInt32 *>(regPtr(JORVHAL_JORV_CLKC_DPS_OFFSET));
    // Yields the overlay size in bytes and the virtual offset that later serves as the word index
    // into a caller's overlay.
    gJorvHal_regOvly.muxConfigOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(gJorvHal_regOvly.muxRegOffset, JORVHAL_JORV_CONFIG_OVLY_NUM_REG,
                                                                gJorvHal_regOvly.muxVirtRegOffset);
    gJorvHal_regOvly.vc1RegOffset[0] = static_cast<UInt32 *>(regPtr(JORVHAL_JORV_CLKC_RANGE_MAP_OFFSET));
    gJorvHal_regOvly.vc1ConfigOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(gJorvHal_regOvly.vc1RegOffset, 1u, gJorvHal_regOvly.vc1VirtRegOffset);
    // VIP0 stands in for both instances here: the size and word index found for its register are
    // used for VIP1 too. Creating an overlay points this entry at the right instance.
    gJorvHal_regOvly.vipMuxRegOffset[0] = static_cast<UInt32 *>(regPtr(JORVHAL_JORV_CLKC_VIP0DPS_OFFSET));
    gJorvHal_regOvly.vipMuxConfigOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(
        gJorvHal_regOvly.vipMuxRegOffset, JORVHAL_JORV_VIP_CONFIG_OVLY_NUM_REG, gJorvHal_regOvly.vipMuxVirtRegOffset);

    /* Every encoder input disconnected, the compositor's main input disabled. */
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_DPS_OFFSET), tagged(JORVHAL_JORV_MAIN_DPS_SDVENC_SELECT, 0u));
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_DPS_OFFSET), tagged(JORVHAL_JORV_MAIN_DPS_HDCOMP_DVO2_SELECT, 0u));
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_DPS_OFFSET), tagged(JORVHAL_JORV_MAIN_DPS_VCOMP_PIP_SELECT, 0u));
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_DPS_OFFSET),
                    tagged(JORVHAL_JORV_MAIN_DPS_VCOMP_MAIN_DISABLE, JorvHal_JorvDpsVcompMainDisable::put(1u)));
    // Shadow and register are cleared together; otherwise the first encoder enable would write
    // back stale bits.
    gJorvHal_regOvly.valClkcVencEna = 0u;
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_VENC_ENA_OFFSET), 0u);
    Int32 result = JorvHal_jorvClkcModuleEnableAll();
    JorvHal_jorvVencClkSelInit();
    return result;
}

// Overwrites the whole register, so clock sources and pixel-clock outputs selected earlier are
// lost.
void JorvHal_jorvVencClkSelInit(void)
{
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET), JORVHAL_JORV_VENC_CLKSEL_INIT);
}

// Turns the clocks on and lets them settle before touching the resets, then releases the resets
// and waits again. Blocks the calling task twice.
Int32 JorvHal_jorvClkcModuleEnableAll(void)
{
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_CLKEN_OFFSET), JORVHAL_JORV_CLKEN_ALL_MODULES);
    Task_sleep(kClkSettleTicks);
    // Both conditions must hold, so an unknown platform skips the pulse whatever its revision.
    if (((UInt32)JORV_PLATFORM_ID_EVM_ZERA == gJorvPlatformId) && (gJorvCpuRev >= (UInt32)JORV_PLATFORM_CPU_REV_2_0)) {
        Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_RST_OFFSET), JorvHal_JorvRstMain::MASK);
        // The counter is volatile so that the compiler keeps the otherwise empty loop, which holds
        // the reset asserted.
        for (volatile UInt32 i = 0u; i < kMainResetLoops; i = i + 1u) {
        }
    }
    // Writes the whole word: this ends the main reset and also releases modules that were held
    // through JorvHal_jorvClkcModulesReset.
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_RST_OFFSET), 0u);
    Task_sleep(kClkSettleTicks);
    return 0;
}

// Only the encoder clocks, numbered 33 to 36, really switch. For a module clock the call reports
// success and changes nothing, even when asked to disable it.
Int32 JorvHal_jorvClkcModuleEnable(JorvHal_JorvClkcModule module, UInt32 isEnabled)
{
    // MAIN (31) lies below the encoder range and would otherwise be accepted like a module clock.
    JORV_assertOr(JORVHAL_JORV_CLKC_MAIN != module, return TRLX_EBADARGS);
    JORV_assertOr((UInt32)module <= JORVHAL_JORV_CLKC_VENC_LAST, return TRLX_EBADARGS);
    if ((UInt32)module >= JORVHAL_JORV_CLKC_VENC_FIRST) {
        // The distance from the first encoder number is the enable bit: DVO2_VENC (35) gives 35 -
        // 33 = 2, so mask 0x4.
        return JorvHal_jorvClkcVencEnable(1u << ((UInt32)module - JORVHAL_JORV_CLKC_VENC_FIRST), isEnabled);
    }
    /* Module clocks are all on from initialisation. */
    return 0;
}

Int32 JorvHal_jorvClkcVencEnable(UInt32 vencMask, UInt32 isEnabled)
{
    UInt32 mask = JorvHal_JorvVencEna::put(vencMask);
    // Exactly 1 enables; other values, 2 included, disable.
    if (1u == isEnabled) {
        gJorvHal_regOvly.valClkcVencEna |= mask;
    } else {
        gJorvHal_regOvly.valClkcVencEna &= ~mask;
    }
    // Written from the shadow, without reading the register: with 0x1 enabled, adding 0x4 writes
    // 0x5. A write to this register elsewhere would be undone by the next call.
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_VENC_ENA_OFFSET), gJorvHal_regOvly.valClkcVencEna);
    return 0;
}

// Passes its one module as a list of length one, so the range check and the register update are
// shared with the list form.
Int32 JorvHal_jorvClkcModuleReset(JorvHal_JorvClkcModule module, Bool assertReset)
{
    JORV_assert((UInt32)module < (UInt32)JORVHAL_JORV_CLKC_MAIN);
    return JorvHal_jorvClkcModulesReset(&module, 1u, assertReset);
}

Int32 JorvHal_jorvClkcModulesReset(const JorvHal_JorvClkcModule *modules, UInt32 numModules, Bool assertReset)
{
    if ((NULL == modules) && (0u != numModules)) {
        return TRLX_EBADARGS;
    }
    UInt32 mask = 0u;
    // The whole list is checked before the register is touched, so a bad entry at the end leaves
    // no partial reset. A module named twice sets the same bit again.
    for (UInt32 k = 0u; k < numModules; k++) {
        if ((UInt32)modules[k] >= (UInt32)JORVHAL_JORV_CLKC_MAIN) {
            return TRLX_EBADARGS;
        }
        // The module number is the reset bit: SEC0 (7) and NF (24) together give 0x01000080.
        mask |= 1u << (UInt32)modules[k];
    }
    if (0u == mask) {
        return 0;
    }
    /* Only these modules' resets change; others held in reset stay held. */
    Jorv_regWriteField32(reg(JORVHAL_JORV_CLKC_RST_OFFSET), mask, assertReset ? mask : 0u);
    return 0;
}

Int32 JorvHal_jorvVencClkSrcSelect(JorvHal_JorvClkcModule venc, JorvHal_JorvVencClkSrc clkSrc)
{
    /* By division (whole, halved, halved differentially). */
    static constexpr UInt32 kWhole[3] = {1u, 0u, 0u};
    // Halved differentially has 0 in both tables, so that choice is both select bits clear.
    static constexpr UInt32 kHalf[3] = {0u, 1u, 0u};
    const UInt32 src = (UInt32)clkSrc;
    if (JORVHAL_JORV_CLKC_HDMI_DVO1 == venc) {
        // The D sources are numbered 0 to 2, so after this check the source indexes the tables
        // directly.
        if (src > (UInt32)JORVHAL_JORV_VENC_CLK_SRC_D_DIV2_DIFF) {
            return TRLX_EBADARGS;
        }
        const UInt32 gate = JorvHal_JorvClkenVencD::MASK;
        clkselBit(gate, JorvHal_JorvClkselHdHalf::MASK, kHalf[src]);
        clkselBit(gate, JorvHal_JorvClkselHdWhole::MASK, kWhole[src]);
        return 0;
    }
    if ((JORVHAL_JORV_CLKC_DVO2 != venc) || (src > (UInt32)JORVHAL_JORV_VENC_CLK_SRC_A_DIV2_DIFF)) {
        return TRLX_EBADARGS;
    }
    const UInt32 gate = JorvHal_JorvClkenVencG::MASK;
    // The sources come in threes, D then A: A_DIV2 (4) gives 4 % 3 = 1, so the A-clock and half
    // bits end at 1 and the whole bit at 0.
    const UInt32 div = src % 3u;
    clkselBit(gate, JorvHal_JorvClkselDvo2AClk::MASK, (src >= (UInt32)JORVHAL_JORV_VENC_CLK_SRC_A) ? 1u : 0u);
    clkselBit(gate, JorvHal_JorvClkselDvo2Half::MASK, kHalf[div]);
    clkselBit(gate, JorvHal_JorvClkselDvo2Whole::MASK, kWhole[div]);
    return 0;
}

// Changes the output bit directly, without gating the encoder's clock as a source change does.
Int32 JorvHal_jorvVencPixClkEnable(JorvHal_JorvVencOutPixClk pixClk, UInt32 enable)
{
    UInt32 bit;
    switch (pixClk) {
    case JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO1: bit = JorvHal_JorvClkselDvo1PixClk::MASK; break;
    case JORVHAL_JORV_VENC_OUT_PIX_CLK_HDMI: bit = JorvHal_JorvClkselHdmiPixClk::MASK; break;
    case JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO2: bit = JorvHal_JorvClkselDvo2PixClk::MASK; break;
    default: return TRLX_EBADARGS;
    }
    Jorv_regWriteField32(reg(JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET), bit, (0u != enable) ? bit : 0u);
    return 0;
}

// Builds the tagged word for one multiplexer. With an overlay the register itself is not written
// by this call.
Int32 JorvHal_jorvVencMuxSrcSelect(JorvHal_JorvVencMux vencMuxInst, JorvHal_JorvVencMuxSrc muxSrc, Ptr configOvlyPtr)
{
    // Only the SD multiplexer accepts SEC1 as a source.
    JORV_assertOr(!((JORVHAL_JORV_VENC_MUX_SD != vencMuxInst) && (JORVHAL_JORV_VENC_MUX_SRC_SEC1 == muxSrc)),
                  return TRLX_EBADARGS);
    UInt32 word;
    switch (vencMuxInst) {
    case JORVHAL_JORV_VENC_MUX_SD:
        word = tagged(JORVHAL_JORV_MAIN_DPS_SDVENC_SELECT, JorvHal_JorvDpsSdvencSrc::put(muxSrc));
        break;
    case JORVHAL_JORV_VENC_MUX_HDCOMP:
        word = tagged(JORVHAL_JORV_MAIN_DPS_HDCOMP_DVO2_SELECT, JorvHal_JorvDpsHdcompSrc::put(muxSrc));
        break;
    case JORVHAL_JORV_VENC_MUX_VCOMP:
        word = tagged(JORVHAL_JORV_MAIN_DPS_VCOMP_PIP_SELECT, JorvHal_JorvDpsVcompPipSrc::put(muxSrc));
        break;
    case JORVHAL_JORV_VENC_MUX_PRI:
        // This field is a disable flag, not a source number, so the sense is inverted: DISABLED
        // writes 1, and a real source such as AUX writes 0.
        word = tagged(JORVHAL_JORV_MAIN_DPS_VCOMP_MAIN_DISABLE,
                      JorvHal_JorvDpsVcompMainDisable::put((JORVHAL_JORV_VENC_MUX_SRC_DISABLED == muxSrc) ? 1u : 0u));
        break;
    default:
        JORV_assert(JORVHAL_JORV_VENC_MUX_PRI >= vencMuxInst);
        return TRLX_EBADARGS;
    }
    writeTagged(JORVHAL_JORV_CLKC_DPS_OFFSET, word, configOvlyPtr, gJorvHal_regOvly.muxVirtRegOffset[0]);
    return 0;
}

Int32 JorvHal_jorvWb2MuxSrcSelect(JorvHal_JorvWb2MuxSrc muxSrc)
{
    // DISABLE (0) passes and disconnects the path; SEC1 (6) is the highest source.
    if (JORVHAL_JORV_WB2_MUX_SRC_SEC1 < muxSrc) {
        return TRLX_EBADARGS;
    }
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_DPS_OFFSET),
                    tagged(JORVHAL_JORV_MAIN_DPS_SC_WB2_SELECT, JorvHal_JorvDpsScWb2Src::put(muxSrc)));
    return 0;
}

Int32 JorvHal_jorvSecMuxSrcSelect(UInt32 secInst, JorvHal_JorvSecMuxSrc muxSrc)
{
    if ((1u < secInst) || (JORVHAL_JORV_SEC_MUX_SRC_SEC < muxSrc)) {
        return TRLX_EBADARGS;
    }
    // Each secondary path has its own tag and field, so switching one leaves the other as it was.
    const UInt32 word = (0u == secInst)
                            ? tagged(JORVHAL_JORV_MAIN_DPS_SEC0_SELECT, JorvHal_JorvDpsSec0Select::put(muxSrc))
                            : tagged(JORVHAL_JORV_MAIN_DPS_SEC1_SELECT, JorvHal_JorvDpsSec1Select::put(muxSrc));
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_DPS_OFFSET), word);
    return 0;
}

Int32 JorvHal_jorvNfBypass(UInt32 bypass)
{
    if (1u < bypass) {
        return TRLX_EBADARGS;
    }
    Jorv_regWrite32(reg(JORVHAL_JORV_CLKC_DPS_OFFSET),
                    tagged(JORVHAL_JORV_MAIN_DPS_NF_BYPASS, JorvHal_JorvDpsNfBypass::put(bypass)));
    return 0;
}

Int32 JorvHal_jorvVipDpsSelect(JorvHal_JorvVipInst vipInst, JorvHal_JorvVipDps select, UInt32 value,
                               Ptr configOvlyPtr)
{
    UInt32 bits = 0u;
    // The instance is checked first, and the field lookup fills bits only when it succeeds, so a
    // rejected call stops before anything is written.
    if (((UInt32)vipInst >= (UInt32)JORVHAL_JORV_VIP_INST_MAX) || !vipDpsField(select, value, &bits)) {
        return TRLX_EBADARGS;
    }
    writeTagged(vipDpsOffset(vipInst), tagged(select, bits), configOvlyPtr, gJorvHal_regOvly.vipMuxVirtRegOffset[0]);
    return 0;
}

Int32 JorvHal_jorvVipChrdsMuxSrcSelect(JorvHal_JorvVipInst vipInst, JorvHal_JorvChrdsInst chrdsInst,
                                       JorvHal_JorvVipChrdsMuxSrc muxSrc, Ptr configOvlyPtr)
{
    JORV_assert(vipInst < JORVHAL_JORV_VIP_INST_MAX);
    // An instance other than 0 selects down-sampler 1.
    const JorvHal_JorvVipDps select = (JORVHAL_JORV_CHRDS_INST_0 == chrdsInst) ? JORVHAL_JORV_VIP_DPS_CHR_DS_0_SRC_SELECT
                                                                               : JORVHAL_JORV_VIP_DPS_CHR_DS_1_SRC_SELECT;
    return JorvHal_jorvVipDpsSelect(vipInst, select, (UInt32)muxSrc, configOvlyPtr);
}

Int32 JorvHal_jorvVipRgbLowEnable(JorvHal_JorvVipInst vipInst, UInt32 enable, Ptr configOvlyPtr)
{
    JORV_assert(vipInst < JORVHAL_JORV_VIP_INST_MAX);
    // Affects the low RGB output only; the high one has its own select.
    return JorvHal_jorvVipDpsSelect(vipInst, JORVHAL_JORV_VIP_DPS_RGB_OUT_LO_SELECT, enable, configOvlyPtr);
}

Int32 JorvHal_jorvVipCreateConfigOvly(JorvHal_JorvVipInst vipInst, Ptr configOvlyPtr)
{
    JORV_assertOr(vipInst < JORVHAL_JORV_VIP_INST_MAX, return TRLX_EBADARGS);
    JORV_assert(NULL != configOvlyPtr);
    // This entry is shared by both VIPs and keeps pointing at the last one used, so calls for the
    // two instances must not overlap.
    gJorvHal_regOvly.vipMuxRegOffset[0] = static_cast<UInt32 *>(regPtr(vipDpsOffset(vipInst)));
    return JorvHal_vpdmaCreateRegOverlay(gJorvHal_regOvly.vipMuxRegOffset, JORVHAL_JORV_VIP_CONFIG_OVLY_NUM_REG, configOvlyPtr);
}

// Adds the given bits to what the register reads, so bits already reading as 1 are written as 1
// again.
void JorvHal_jorvSetVencUnderflowStatus(UInt32 vencBits)
{
    const UInt32 addr = reg(JORVHAL_JORV_CLKC_VENC_UNDERFLOW_STATUS_OFFSET);
    Jorv_regWrite32(addr, Jorv_regRead32(addr) | JorvHal_JorvVencUnderflow::put(vencBits));
}

// Both sizes are 0 until initialisation has run, so a caller must not size its overlay memory
// before then.
UInt32 JorvHal_jorvGetMuxConfigOvlySize(void) { return gJorvHal_regOvly.muxConfigOvlySize; }
UInt32 JorvHal_jorvGetVipMuxConfigOvlySize(void) { return gJorvHal_regOvly.vipMuxConfigOvlySize; }
