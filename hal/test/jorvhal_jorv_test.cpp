/*
 * Top-level module: clocks, resets, tagged data-path select words.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "hal/src/jorvhal_jorv.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/bus.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

// Runs the top-level module's calls against a simulated register block and checks the exact words
// that reach the bus. Each call is judged through the bus write log, the model's register
// contents, or both, so a test clears the log or seeds a register just before the call it
// measures. The fixture initialises the module first and drops the log of that start-up; the first
// test does without the fixture because those start-up writes are what it checks. Data-path
// selects are checked as tagged words: the top four bits pick the select, the low bits carry its
// value.
constexpr UInt32 BASE = 0x48100000u;

// Leaves the registers at their start-up values with an empty write log, so absolute values such
// as 0x01031FFF can be expected without seeding them first.
class JorvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::jorvTop();
        sim::vpdma();
        // A fatal assertion inside the lambda leaves only the lambda, so the outer one checks
        // separately that the task ran to its end.
        ASSERT_TRUE(sim::runInTask([] { ASSERT_EQ(0, JorvHal_jorvInit(NULL)); }));
        // Initialisation itself writes 0x108 four times; left in the log, those words would break
        // the exact comparisons on that register.
        sim::busClearLog();
    }
    // Lists the words written to one 32-bit register, oldest first. Comparing the whole list also
    // catches a repeated write or a wrong order, which the final register content would hide.
    static std::vector<UInt32> values(UInt32 offset)
    {
        std::vector<UInt32> v;
        for (const auto &w : sim::busWritesIn(BASE + offset, BASE + offset + 4u)) v.push_back(w.value);
        return v;
    }
};

TEST(JorvInit, WritesTheInitialSelectsAndClocks)
{
    // The simulation is set up by hand here because the fixture would clear the log that this test
    // reads.
    sim::jorvTop();
    sim::vpdma();
    ASSERT_TRUE(sim::runInTask([] { ASSERT_EQ(0, JorvHal_jorvInit(NULL)); }));
    std::vector<UInt32> dps;
    for (const auto &w : sim::busWritesIn(BASE + 0x108, BASE + 0x10C)) dps.push_back(w.value);
    // Order counts. Tags 4, 3 and 1 carry a zero field, while tag 2 carries 4, the disabled source
    // of the main mux.
    EXPECT_EQ(dps, std::vector<UInt32>({0x40000000u, 0x30000000u, 0x10000000u, 0x20000004u}));
    EXPECT_EQ(sim::jorvTop().peek(JORVHAL_JORV_CLKC_CLKEN_OFFSET), 0x01031FFFu);
    EXPECT_EQ(sim::jorvTop().peek(JORVHAL_JORV_CLKC_VENC_ENA_OFFSET), 0u);
    EXPECT_EQ(sim::jorvTop().peek(JORVHAL_JORV_CLKC_RST_OFFSET), 0u);
    EXPECT_EQ(sim::jorvTop().peek(JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET), 0x0009010Du);
    // This view shows the fields without their tags: three zero fields and the 4 of the last word
    // leave 0x4.
    EXPECT_EQ(sim::jorvTop().dps(JORVHAL_JORV_CLKC_DPS_OFFSET), 0x4u);
    /* One-register overlays: a 32-byte slot with the value at word 4. */
    EXPECT_EQ(JorvHal_jorvGetMuxConfigOvlySize(), 32u);
    EXPECT_EQ(JorvHal_jorvGetVipMuxConfigOvlySize(), 32u);
    // Later tests read the overlay's value as ovly[4] in an array of eight words, so both this
    // offset and the 32-byte size must hold for them.
    EXPECT_EQ(gJorvHal_regOvly.vipMuxVirtRegOffset[0], 4u);
    EXPECT_EQ(gJorvHal_regOvly.muxVirtRegOffset[0], 4u);
}

// The call takes the overlay pointer as its argument, so the same case runs once directly with
// NULL and once into an overlay.
struct TagCase {
    const char *name;
    std::function<void(Ptr)> call;
    UInt32 reg;
    UInt32 word;
};

// Both routes of a select must give the same word: NULL writes the register at once, an overlay
// pointer only fills memory.
TEST_F(JorvTest, TaggedWords)
{
    // In register 0x108 the main mux has tag 2, SD tag 4, HD component tag 3 and PIP tag 1. SD
    // from SEC1 is 4 shifted to bit 6 under tag 4, which gives 0x40000100.
    const TagCase cases[] = {
        {"main disabled", [](Ptr o) { JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_PRI, JORVHAL_JORV_VENC_MUX_SRC_DISABLED, o); },
         0x108, 0x20000004u},
        {"main from BP0", [](Ptr o) { JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_PRI, JORVHAL_JORV_VENC_MUX_SRC_BP0, o); },
         0x108, 0x20000000u},
        {"SD from SEC1", [](Ptr o) { JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_SD, JORVHAL_JORV_VENC_MUX_SRC_SEC1, o); },
         0x108, 0x40000100u},
        {"HD component from BP1", [](Ptr o) {
             // Source 3 at bit 3 is 0x18, under tag 3.
             JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_HDCOMP, JORVHAL_JORV_VENC_MUX_SRC_BP1, o);
         }, 0x108, 0x30000018u},
        {"PIP from AUX", [](Ptr o) { JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_VCOMP, JORVHAL_JORV_VENC_MUX_SRC_AUX, o); },
         0x108, 0x10000001u},
        {"VIP1 down-sampler 1 from port B", [](Ptr o) {
             // VIP1 has its own register at 0x110, and VIP0 uses 0x10C with the same tags. Port B
             // is 4 at bit 12, so 0x4000 under tag 7.
             JorvHal_jorvVipChrdsMuxSrcSelect(JORVHAL_JORV_VIP_INST_VIP1, JORVHAL_JORV_CHRDS_INST_1,
                                              JORVHAL_JORV_VIP_CHRDS_MUX_SRC_VIP_PORTB, o);
         }, 0x110, 0x70004000u},
        {"VIP0 down-sampler 0 from SEC", [](Ptr o) {
             // The field of down-sampler 0 starts at bit 9: SEC is 5 there, so 0xA00 under tag 6.
             JorvHal_jorvVipChrdsMuxSrcSelect(JORVHAL_JORV_VIP_INST_VIP0, JORVHAL_JORV_CHRDS_INST_0,
                                              JORVHAL_JORV_VIP_CHRDS_MUX_SRC_SEC, o);
         }, 0x10C, 0x60000A00u},
        {"VIP0 RGB low on", [](Ptr o) { JorvHal_jorvVipRgbLowEnable(JORVHAL_JORV_VIP_INST_VIP0, 1u, o); }, 0x10C, 0x40000080u},
        {"VIP1 RGB low off (other name)", [](Ptr o) { JorvHal_vpsVipRgbLowEnable(JORVHAL_JORV_VIP_INST_VIP1, 0u, o); },
         0x110, 0x40000000u},
        /* Each select of the VIP data-path register: sources in their field
         * (cut to it), flags on for any non-zero value. */
        {"VIP0 converter from port A RGB", [](Ptr o) {
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP0, JORVHAL_JORV_VIP_DPS_CSC_SRC_SELECT, 4u, o);
         }, 0x10C, 0x10000004u},
        {"VIP1 converter source cut to its 3 bits", [](Ptr o) {
             // 9 is binary 1001; the three-bit field keeps 001. Uncut, its top bit would land at
             // bit 3, where the scaler's source field starts.
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP1, JORVHAL_JORV_VIP_DPS_CSC_SRC_SELECT, 9u, o);
         }, 0x110, 0x10000001u},
        {"VIP0 scaler from port B", [](Ptr o) {
             // The scaler source starts at bit 3, so 3 becomes 0x18 under tag 2.
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP0, JORVHAL_JORV_VIP_DPS_SC_SRC_SELECT, 3u, o);
         }, 0x10C, 0x20000018u},
        {"VIP0 RGB from the converter", [](Ptr o) {
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP0, JORVHAL_JORV_VIP_DPS_RGB_SRC_SELECT, 1u, o);
         }, 0x10C, 0x30000040u},
        {"VIP1 RGB low, flag 7", [](Ptr o) {
             // A flag of 7 must set bit 7 alone. Shifted as a number it would give 0x380 and spill
             // into bits 8 and 9, which belong to other selects.
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP1, JORVHAL_JORV_VIP_DPS_RGB_OUT_LO_SELECT, 7u, o);
         }, 0x110, 0x40000080u},
        {"VIP0 RGB high", [](Ptr o) {
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP0, JORVHAL_JORV_VIP_DPS_RGB_OUT_HI_SELECT, 1u, o);
         }, 0x10C, 0x50000100u},
        {"VIP1 down-sampler 0 from the scaler", [](Ptr o) {
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP1, JORVHAL_JORV_VIP_DPS_CHR_DS_0_SRC_SELECT, 1u, o);
         }, 0x110, 0x60000200u},
        {"VIP0 down-sampler 1 from the converter", [](Ptr o) {
             // Value 2 at bit 12 is 0x2000, under tag 7.
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP0, JORVHAL_JORV_VIP_DPS_CHR_DS_1_SRC_SELECT, 2u, o);
         }, 0x10C, 0x70002000u},
        {"VIP0 multi-channel", [](Ptr o) {
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP0, JORVHAL_JORV_VIP_DPS_MULTI_CHANNEL_SELECT, 1u, o);
         }, 0x10C, 0x80008000u},
        {"VIP1 multi-channel off", [](Ptr o) {
             // Switching a flag off still sends its tag: 0x80000000 names the multi-channel select
             // and clears bit 15.
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP1, JORVHAL_JORV_VIP_DPS_MULTI_CHANNEL_SELECT, 0u, o);
         }, 0x110, 0x80000000u},
        {"VIP1 down-sampler 0 bypassed", [](Ptr o) {
             // Any non-zero value counts as on, so 2 sets bit 16 alone, under tag 9.
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP1, JORVHAL_JORV_VIP_DPS_CHR_DS_0_BYPASS, 2u, o);
         }, 0x110, 0x90010000u},
        {"VIP0 down-sampler 1 bypassed", [](Ptr o) {
             JorvHal_jorvVipDpsSelect(JORVHAL_JORV_VIP_INST_VIP0, JORVHAL_JORV_VIP_DPS_CHR_DS_1_BYPASS, 1u, o);
         }, 0x10C, 0xA0020000u},
    };
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.name);
        sim::busClearLog();
        c.call(NULL);
        // The list must hold exactly one word, so a select split over two writes fails as well.
        EXPECT_EQ(values(c.reg), std::vector<UInt32>({c.word}));
        // A fresh zeroed overlay for each case keeps an earlier case's word from passing for this
        // one's.
        UInt32 ovly[8] = {};
        sim::busClearLog();
        c.call(ovly);
        EXPECT_EQ(ovly[4], c.word);
        // Filling an overlay must not touch the hardware; its word takes effect only when the
        // overlay is loaded.
        EXPECT_TRUE(sim::busWriteLog().empty());
    }
}

/* The memory-to-memory paths' selects: one direct tagged write each, or a
 * refusal that writes nothing. */
TEST_F(JorvTest, MemoryToMemorySelects)
{
    // A refused call has an empty word list, so one comparison serves for both outcomes.
    struct Case {
        const char *name;
        std::function<Int32()> call;
        Int32 status;
        std::vector<UInt32> words;
    };
    // These selects share register 0x108 with the encoder muxes but have tags of their own: 5 for
    // write-back 2, 6 and 7 for the two secondaries, 10 for the noise filter. Write-back 2 from
    // SEC1 is 0xC00 under tag 5. Unlike the main mux, its disabled source is a zero field. The
    // bypass accepts just 0 and 1, where the VIP flags take any non-zero value.
    const Case cases[] = {
        {"write-back 2 disabled", [] { return JorvHal_jorvWb2MuxSrcSelect(JORVHAL_JORV_WB2_MUX_SRC_DISABLE); }, 0,
         {0x50000000u}},
        {"write-back 2 from BP0", [] { return JorvHal_jorvWb2MuxSrcSelect(JORVHAL_JORV_WB2_MUX_SRC_BP0); }, 0,
         {0x50000800u}},
        {"write-back 2 from SEC1", [] { return JorvHal_jorvWb2MuxSrcSelect(JORVHAL_JORV_WB2_MUX_SRC_SEC1); }, 0,
         {0x50000C00u}},
        {"write-back 2 source 7", [] { return JorvHal_jorvWb2MuxSrcSelect(static_cast<JorvHal_JorvWb2MuxSrc>(7)); },
         TRLX_EBADARGS, {}},
        {"secondary 0 default", [] { return JorvHal_jorvSecMuxSrcSelect(0u, JORVHAL_JORV_SEC_MUX_SRC_DEFAULT); }, 0,
         {0x60000000u}},
        {"secondary 0 from SEC", [] { return JorvHal_jorvSecMuxSrcSelect(0u, JORVHAL_JORV_SEC_MUX_SRC_SEC); }, 0,
         {0x60002000u}},
        {"secondary 1 default", [] { return JorvHal_jorvSecMuxSrcSelect(1u, JORVHAL_JORV_SEC_MUX_SRC_DEFAULT); }, 0,
         {0x70000000u}},
        {"secondary 1 from SEC", [] { return JorvHal_jorvSecMuxSrcSelect(1u, JORVHAL_JORV_SEC_MUX_SRC_SEC); }, 0,
         {0x70004000u}},
        {"secondary 2", [] { return JorvHal_jorvSecMuxSrcSelect(2u, JORVHAL_JORV_SEC_MUX_SRC_SEC); }, TRLX_EBADARGS, {}},
        {"noise filter in the path", [] { return JorvHal_jorvNfBypass(0u); }, 0, {0xA0000000u}},
        {"noise filter bypassed", [] { return JorvHal_jorvNfBypass(1u); }, 0, {0xA0020000u}},
        {"noise filter flag 2", [] { return JorvHal_jorvNfBypass(2u); }, TRLX_EBADARGS, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::busClearLog();
        EXPECT_EQ(c.status, c.call());
        EXPECT_EQ(values(0x108), c.words);
    }
}

/* A select the VIP register does not have, or a VIP the top level does not
 * have, is refused and writes neither the registers nor an overlay. */
TEST_F(JorvTest, VipSelectsItDoesNotHaveAreRefused)
{
    // No status is stored because each case must be refused with the same code.
    struct Case {
        const char *name;
        JorvHal_JorvVipInst vip;
        JorvHal_JorvVipDps select;
    };
    // The first two cases pair an existing VIP with a select that is refused; the last pairs a
    // valid select with the count enumerator used as an instance.
    const Case cases[] = {
        {"the all-fields tag", JORVHAL_JORV_VIP_INST_VIP0, JORVHAL_JORV_VIP_DPS_ALL},
        {"tag 11", JORVHAL_JORV_VIP_INST_VIP0, static_cast<JorvHal_JorvVipDps>(11)},
        {"VIP 2", JORVHAL_JORV_VIP_INST_MAX, JORVHAL_JORV_VIP_DPS_CSC_SRC_SELECT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UInt32 ovly[8] = {};
        EXPECT_EQ(TRLX_EBADARGS, JorvHal_jorvVipDpsSelect(c.vip, c.select, 1u, NULL));
        EXPECT_EQ(TRLX_EBADARGS, JorvHal_jorvVipDpsSelect(c.vip, c.select, 1u, ovly));
        // The log is not cleared inside the loop, so it must stay empty across the cases so far,
        // not just this one.
        EXPECT_TRUE(sim::busWriteLog().empty());
        EXPECT_EQ(ovly[4], 0u);
    }
}

TEST_F(JorvTest, TaggedWordsChangeOnlyTheirField)
{
    // SD goes first, so the two later writes have to leave its field alone.
    JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_SD, JORVHAL_JORV_VENC_MUX_SRC_BP0, NULL);
    JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_HDCOMP, JORVHAL_JORV_VENC_MUX_SRC_AUX, NULL);
    JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_PRI, JORVHAL_JORV_VENC_MUX_SRC_AUX, NULL);
    // SD keeps 2 at bit 6 and HD component 1 at bit 3, 0x88 together. Main from AUX is a zero
    // field, so its write must also have cleared the 4 left by initialisation.
    EXPECT_EQ(sim::jorvTop().dps(0x108), (2u << 6) | (1u << 3));
}

TEST_F(JorvTest, EncoderClockEnables)
{
    EXPECT_EQ(0, JorvHal_jorvClkcModuleEnable(JORVHAL_JORV_CLKC_SD_VENC, 1u));
    EXPECT_EQ(0, JorvHal_jorvClkcModuleEnable(JORVHAL_JORV_CLKC_HDMI_VENC, 1u));
    // The SD enable is bit 3 and the HDMI enable bit 0. The second word is 0x9 and not 0x1, which
    // shows that the register is read and merged before it is written.
    EXPECT_EQ(values(0x118), std::vector<UInt32>({0x8u, 0x9u}));
    EXPECT_EQ(0, JorvHal_jorvClkcModuleEnable(JORVHAL_JORV_CLKC_SD_VENC, 0u));
    // Switching SD off takes bit 3 out of 0x9 and leaves HDMI running.
    EXPECT_EQ(sim::jorvTop().peek(0x118), 0x1u);
    sim::busClearLog();
    // This module is accepted with status 0 although the call writes no register at all.
    EXPECT_EQ(0, JorvHal_jorvClkcModuleEnable(JORVHAL_JORV_CLKC_NF, 1u));
    EXPECT_TRUE(sim::busWriteLog().empty());
}

TEST_F(JorvTest, ResetReleaseClearsOnlyTheReleasedModule)
{
    JorvHal_jorvClkcModuleReset(JORVHAL_JORV_CLKC_VIP0, TRUE);
    JorvHal_jorvClkcModuleReset(JORVHAL_JORV_CLKC_VIP1, TRUE);
    // VIP0 is bit 16 and VIP1 bit 17, so holding the second must not release the first. Releasing
    // VIP0 then takes 0x30000 to 0x20000.
    EXPECT_EQ(sim::jorvTop().peek(0x104), (1u << 16) | (1u << 17));
    JorvHal_jorvClkcModuleReset(JORVHAL_JORV_CLKC_VIP0, FALSE);
    EXPECT_EQ(sim::jorvTop().peek(0x104), 1u << 17);
}

/* Several modules' resets in one read-modify-write that changes only their
 * bits; a list naming a module without a reset bit writes nothing. */
TEST_F(JorvTest, SeveralModulesResetAtOnce)
{
    // The register content before the call is part of each case, since the expected word depends
    // on the bits that must survive.
    struct Case {
        const char *name;
        std::vector<JorvHal_JorvClkcModule> modules;
        Bool assertReset;
        UInt32 before;
        Int32 status;
        std::vector<UInt32> writes;
    };
    // The four VIP0 modules are bits 20, 22, 25 and 27, together 0x0A500000. Added to 0x00020001
    // they give 0x0A520001 in a single write, and the release takes just those four away. An empty
    // list succeeds without a write. A list whose first module is valid and whose second is not
    // also writes nothing, so the modules have to be checked before the register is changed.
    const Case cases[] = {
        {"a VIP0 path's converter, scaler and down-samplers held",
         {JORVHAL_JORV_CLKC_VIP0_CSC, JORVHAL_JORV_CLKC_VIP0_SC, JORVHAL_JORV_CLKC_VIP0_CHR_DS0,
          JORVHAL_JORV_CLKC_VIP0_CHR_DS1},
         TRUE, 0x00020001u, 0, {0x0A520001u}},
        {"and released, the others kept",
         {JORVHAL_JORV_CLKC_VIP0_CSC, JORVHAL_JORV_CLKC_VIP0_SC, JORVHAL_JORV_CLKC_VIP0_CHR_DS0,
          JORVHAL_JORV_CLKC_VIP0_CHR_DS1},
         FALSE, 0x0A520001u, 0, {0x00020001u}},
        {"one module", {JORVHAL_JORV_CLKC_VIP1_SC}, TRUE, 0u, 0, {0x00800000u}},
        {"none", {}, TRUE, 0x1u, 0, {}},
        {"with the main reset", {JORVHAL_JORV_CLKC_VIP0_SC, JORVHAL_JORV_CLKC_MAIN}, TRUE, 0u, TRLX_EBADARGS, {}},
        {"with an encoder clock", {JORVHAL_JORV_CLKC_HDMI_VENC}, FALSE, 0x1u, TRLX_EBADARGS, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::jorvTop().poke(JORVHAL_JORV_CLKC_RST_OFFSET, c.before);
        sim::busClearLog();
        EXPECT_EQ(c.status, JorvHal_jorvClkcModulesReset(c.modules.data(), static_cast<UInt32>(c.modules.size()),
                                                         c.assertReset));
        EXPECT_EQ(values(JORVHAL_JORV_CLKC_RST_OFFSET), c.writes);
        // Comparing the total count as well rules out a write to any other register.
        EXPECT_EQ(sim::busWriteLog().size(), c.writes.size());
    }
}

/* An HD encoder's clock source, one select bit at a time with the encoder's
 * clock gated: every write in order, from the start-up value. */
TEST_F(JorvTest, EncoderClockSourceBitByBitWithTheClockGated)
{
    constexpr UInt32 CLKEN = JORVHAL_JORV_CLKC_CLKEN_OFFSET;
    constexpr UInt32 CLKSEL = JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET;
    sim::busClearLog();
    // The start-up select ends in binary 01 and the halved D clock needs 10, so both bits change
    // and two gated steps are expected.
    ASSERT_EQ(0, JorvHal_jorvVencClkSrcSelect(JORVHAL_JORV_CLKC_HDMI_DVO1, JORVHAL_JORV_VENC_CLK_SRC_D_DIV2));
    std::vector<std::pair<UInt32, UInt32>> got;
    for (const auto &w : sim::busWriteLog()) got.push_back({w.addr - BASE, w.value});
    // Bit 9 of the clock enables is off in 0x01031DFF and gates this encoder. The select ends in
    // 01, then 11, then 10, so no step changes two bits. The first gated step begins by writing
    // the select unchanged. The clock comes back on between the two steps.
    const std::vector<std::pair<UInt32, UInt32>> want = {
        {CLKEN, 0x01031DFFu}, {CLKSEL, 0x0009010Du}, {CLKSEL, 0x0009010Fu}, {CLKEN, 0x01031FFFu}, /* bit 1 on */
        {CLKEN, 0x01031DFFu}, {CLKSEL, 0x0009010Eu}, {CLKEN, 0x01031FFFu},                         /* bit 0 off */
    };
    EXPECT_EQ(got, want);

    struct Case {
        const char *name;
        JorvHal_JorvClkcModule venc;
        // Kept as a plain number so that a case can pass 6, which the call must refuse.
        UInt32 src;
        Int32 status;
        UInt32 selBits;   /* CLKC_VENC_CLKSEL & (0x3 | 0x70000) afterwards */
        UInt32 gate;      /* the CLKC_CLKEN bit every select write happens without */
    };
    // HDMI selects with bits 0 and 1, DVO2 with bits 16 to 18, and the start-up value reads
    // 0x10001 under that mask. DVO2 from A puts 3 at bit 16 and keeps HDMI's 1, hence 0x30001.
    // Refused cases expect 0x10001 unchanged, and their zero gate is not used.
    const Case cases[] = {
        {"HDMI D", JORVHAL_JORV_CLKC_HDMI_DVO1, JORVHAL_JORV_VENC_CLK_SRC_D, 0, 0x10001u, 1u << 9},
        {"HDMI D halved", JORVHAL_JORV_CLKC_HDMI_DVO1, JORVHAL_JORV_VENC_CLK_SRC_D_DIV2, 0, 0x10002u, 1u << 9},
        {"HDMI D halved differentially", JORVHAL_JORV_CLKC_HDMI_DVO1, JORVHAL_JORV_VENC_CLK_SRC_D_DIV2_DIFF, 0,
         0x10000u, 1u << 9},
        {"DVO2 D halved", JORVHAL_JORV_CLKC_DVO2, JORVHAL_JORV_VENC_CLK_SRC_D_DIV2, 0, 0x40001u, 1u << 11},
        {"DVO2 A", JORVHAL_JORV_CLKC_DVO2, JORVHAL_JORV_VENC_CLK_SRC_A, 0, 0x30001u, 1u << 11},
        {"DVO2 A halved differentially", JORVHAL_JORV_CLKC_DVO2, JORVHAL_JORV_VENC_CLK_SRC_A_DIV2_DIFF, 0, 0x20001u,
         1u << 11},
        {"HDMI refuses the A clock", JORVHAL_JORV_CLKC_HDMI_DVO1, JORVHAL_JORV_VENC_CLK_SRC_A, TRLX_EBADARGS, 0x10001u,
         0u},
        {"DVO2 source 6", JORVHAL_JORV_CLKC_DVO2, 6u, TRLX_EBADARGS, 0x10001u, 0u},
        {"the SD encoder has none", JORVHAL_JORV_CLKC_SDVENC, JORVHAL_JORV_VENC_CLK_SRC_D, TRLX_EBADARGS, 0x10001u,
         0u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both registers are put back for each case, as the previous one left its own source
        // selected.
        sim::jorvTop().poke(CLKSEL, JORVHAL_JORV_VENC_CLKSEL_INIT);
        sim::jorvTop().poke(CLKEN, JORVHAL_JORV_CLKEN_ALL_MODULES);
        sim::busClearLog();
        EXPECT_EQ(c.status, JorvHal_jorvVencClkSrcSelect(c.venc, static_cast<JorvHal_JorvVencClkSrc>(c.src)));
        EXPECT_EQ(sim::jorvTop().peek(CLKSEL) & 0x70003u, c.selBits);
        // The bits outside the two select fields must come through the steps unchanged.
        EXPECT_EQ(sim::jorvTop().peek(CLKSEL) & ~0x70003u, JORVHAL_JORV_VENC_CLKSEL_INIT & ~0x70003u);
        EXPECT_EQ(sim::jorvTop().peek(CLKEN), JORVHAL_JORV_CLKEN_ALL_MODULES);
        if (0 != c.status) {
            EXPECT_TRUE(sim::busWriteLog().empty());
            continue;
        }
        // Replays the log while keeping the clock enables in force at each point, so the order of
        // writes is checked without fixing the number of steps.
        UInt32 clken = JORVHAL_JORV_CLKEN_ALL_MODULES;
        for (const auto &w : sim::busWriteLog()) {
            if (w.addr == BASE + CLKEN) {
                clken = w.value;
            } else {
                EXPECT_EQ(w.addr, BASE + CLKSEL);
                // Just this encoder's bit may be off: for DVO2 the enables must read 0x010317FF,
                // so gating other modules along with it fails too.
                EXPECT_EQ(clken, JORVHAL_JORV_CLKEN_ALL_MODULES & ~c.gate) << "written with the clock gated";
            }
        }
    }
}

TEST_F(JorvTest, PixelClockOutputsAndTheStartUpClockSelect)
{
    struct Case {
        const char *name;
        JorvHal_JorvVencOutPixClk pix;
        UInt32 enable;
        UInt32 before;
        Int32 status;
        std::vector<UInt32> writes;
    };
    // DVO1 is bit 2, HDMI bit 3 and DVO2 bit 19 of the clock select. Switching DVO1 off turns the
    // final D into 9, and a flag of 2 counts as on.
    const Case cases[] = {
        {"DVO1 off", JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO1, 0u, 0x0009010Du, 0, {0x00090109u}},
        {"DVO1 on", JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO1, 1u, 0x00090109u, 0, {0x0009010Du}},
        {"HDMI off", JORVHAL_JORV_VENC_OUT_PIX_CLK_HDMI, 0u, 0x0009010Du, 0, {0x00090105u}},
        {"DVO2 on, flag 2", JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO2, 2u, 0x0001010Du, 0, {0x0009010Du}},
        {"DVO2 off", JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO2, 0u, 0x0009010Du, 0, {0x0001010Du}},
        {"no output", JORVHAL_JORV_VENC_OUT_PIX_CLK_INVALID, 1u, 0x0009010Du, TRLX_EBADARGS, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::jorvTop().poke(JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET, c.before);
        sim::busClearLog();
        EXPECT_EQ(c.status, JorvHal_jorvVencPixClkEnable(c.pix, c.enable));
        EXPECT_EQ(values(JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET), c.writes);
        EXPECT_EQ(sim::busWriteLog().size(), c.writes.size());
    }
    sim::busClearLog();
    // The start-up select goes out as one whole word, with no gating writes around it.
    JorvHal_jorvVencClkSelInit();
    EXPECT_EQ(values(JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET), std::vector<UInt32>({JORVHAL_JORV_VENC_CLKSEL_INIT}));
    EXPECT_EQ(sim::busWriteLog().size(), 1u);
}

TEST_F(JorvTest, UnderflowStatusAndVipOverlayHeaders)
{
    sim::jorvTop().poke(0x120, 0x2u);
    JorvHal_jorvSetVencUnderflowStatus(0x11u);
    // 0x11 on top of 0x2 is written as 0x3: bit 0 is added, bit 1 is kept and bit 4 does not reach
    // the register.
    EXPECT_EQ(values(0x120), std::vector<UInt32>({0x3u}));

    UInt32 ovly[8] = {};
    EXPECT_EQ(0, JorvHal_jorvVipCreateConfigOvly(JORVHAL_JORV_VIP_INST_VIP0, ovly));
    // The header holds the register's offset in word 0 and the number of registers in word 1.
    EXPECT_EQ(ovly[0], 0x10Cu);
    EXPECT_EQ(ovly[1], 1u);
    // The same memory is used again, so word 0 has to change from 0x10C to 0x110.
    EXPECT_EQ(0, JorvHal_vpsVipCreateConfigOvly(JORVHAL_JORV_VIP_INST_VIP1, ovly));
    EXPECT_EQ(ovly[0], 0x110u);
}

TEST_F(JorvTest, SourceSec1OnlyForTheSdMux)
{
    // Has to come before the call, because here the parked task is the expected result.
    simtest::allowParks();
    // The bad source does not come back as a status: the task parks inside the call, so the run
    // reports false.
    EXPECT_FALSE(sim::runInTask([] {
        JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_HDCOMP, JORVHAL_JORV_VENC_MUX_SRC_SEC1, NULL);
    }));
    ASSERT_EQ(sim::parks().size(), 1u);
    // The source must be checked before the register is touched, so no half-valid select is left
    // behind.
    EXPECT_TRUE(sim::busWritesIn(BASE + 0x108, BASE + 0x10C).empty());
}

} // namespace
