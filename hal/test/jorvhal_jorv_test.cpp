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

constexpr UInt32 BASE = 0x48100000u;

class JorvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::jorvTop();
        sim::vpdma();
        ASSERT_TRUE(sim::runInTask([] { ASSERT_EQ(0, JorvHal_jorvInit(NULL)); }));
        sim::busClearLog();
    }
    static std::vector<UInt32> values(UInt32 offset)
    {
        std::vector<UInt32> v;
        for (const auto &w : sim::busWritesIn(BASE + offset, BASE + offset + 4u)) v.push_back(w.value);
        return v;
    }
};

TEST(JorvInit, WritesTheInitialSelectsAndClocks)
{
    sim::jorvTop();
    sim::vpdma();
    ASSERT_TRUE(sim::runInTask([] { ASSERT_EQ(0, JorvHal_jorvInit(NULL)); }));
    std::vector<UInt32> dps;
    for (const auto &w : sim::busWritesIn(BASE + 0x108, BASE + 0x10C)) dps.push_back(w.value);
    EXPECT_EQ(dps, std::vector<UInt32>({0x40000000u, 0x30000000u, 0x10000000u, 0x20000004u}));
    EXPECT_EQ(sim::jorvTop().peek(JORVHAL_JORV_CLKC_CLKEN_OFFSET), 0x01031FFFu);
    EXPECT_EQ(sim::jorvTop().peek(JORVHAL_JORV_CLKC_VENC_ENA_OFFSET), 0u);
    EXPECT_EQ(sim::jorvTop().peek(JORVHAL_JORV_CLKC_RST_OFFSET), 0u);
    EXPECT_EQ(sim::jorvTop().peek(JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET), 0x0009010Du);
    EXPECT_EQ(sim::jorvTop().dps(JORVHAL_JORV_CLKC_DPS_OFFSET), 0x4u);
    /* One-register overlays: a 32-byte slot with the value at word 4. */
    EXPECT_EQ(JorvHal_jorvGetMuxConfigOvlySize(), 32u);
    EXPECT_EQ(JorvHal_jorvGetVipMuxConfigOvlySize(), 32u);
    EXPECT_EQ(gJorvHal_regOvly.vipMuxVirtRegOffset[0], 4u);
    EXPECT_EQ(gJorvHal_regOvly.muxVirtRegOffset[0], 4u);
}

struct TagCase {
    const char *name;
    std::function<void(Ptr)> call;
    UInt32 reg;
    UInt32 word;
};

TEST_F(JorvTest, TaggedWords)
{
    const TagCase cases[] = {
        {"main disabled", [](Ptr o) { JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_PRI, JORVHAL_JORV_VENC_MUX_SRC_DISABLED, o); },
         0x108, 0x20000004u},
        {"main from BP0", [](Ptr o) { JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_PRI, JORVHAL_JORV_VENC_MUX_SRC_BP0, o); },
         0x108, 0x20000000u},
        {"SD from SEC1", [](Ptr o) { JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_SD, JORVHAL_JORV_VENC_MUX_SRC_SEC1, o); },
         0x108, 0x40000100u},
        {"HD component from BP1", [](Ptr o) {
             JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_HDCOMP, JORVHAL_JORV_VENC_MUX_SRC_BP1, o);
         }, 0x108, 0x30000018u},
        {"PIP from AUX", [](Ptr o) { JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_VCOMP, JORVHAL_JORV_VENC_MUX_SRC_AUX, o); },
         0x108, 0x10000001u},
        {"VIP1 down-sampler 1 from port B", [](Ptr o) {
             JorvHal_jorvVipChrdsMuxSrcSelect(JORVHAL_JORV_VIP_INST_VIP1, JORVHAL_JORV_CHRDS_INST_1,
                                              JORVHAL_JORV_VIP_CHRDS_MUX_SRC_VIP_PORTB, o);
         }, 0x110, 0x70004000u},
        {"VIP0 down-sampler 0 from SEC", [](Ptr o) {
             JorvHal_jorvVipChrdsMuxSrcSelect(JORVHAL_JORV_VIP_INST_VIP0, JORVHAL_JORV_CHRDS_INST_0,
                                              JORVHAL_JORV_VIP_CHRDS_MUX_SRC_SEC, o);
         }, 0x10C, 0x60000A00u},
        {"VIP0 RGB low on", [](Ptr o) { JorvHal_jorvVipRgbLowEnable(JORVHAL_JORV_VIP_INST_VIP0, 1u, o); }, 0x10C, 0x40000080u},
        {"VIP1 RGB low off (other name)", [](Ptr o) { JorvHal_vpsVipRgbLowEnable(JORVHAL_JORV_VIP_INST_VIP1, 0u, o); },
         0x110, 0x40000000u},
    };
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.name);
        sim::busClearLog();
        c.call(NULL);
        EXPECT_EQ(values(c.reg), std::vector<UInt32>({c.word}));
        UInt32 ovly[8] = {};
        sim::busClearLog();
        c.call(ovly);
        EXPECT_EQ(ovly[4], c.word);
        EXPECT_TRUE(sim::busWriteLog().empty());
    }
}

/* The memory-to-memory paths' selects: one direct tagged write each, or a
 * refusal that writes nothing. */
TEST_F(JorvTest, MemoryToMemorySelects)
{
    struct Case {
        const char *name;
        std::function<Int32()> call;
        Int32 status;
        std::vector<UInt32> words;
    };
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

TEST_F(JorvTest, TaggedWordsChangeOnlyTheirField)
{
    JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_SD, JORVHAL_JORV_VENC_MUX_SRC_BP0, NULL);
    JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_HDCOMP, JORVHAL_JORV_VENC_MUX_SRC_AUX, NULL);
    JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_PRI, JORVHAL_JORV_VENC_MUX_SRC_AUX, NULL);
    EXPECT_EQ(sim::jorvTop().dps(0x108), (2u << 6) | (1u << 3));
}

TEST_F(JorvTest, EncoderClockEnables)
{
    EXPECT_EQ(0, JorvHal_jorvClkcModuleEnable(JORVHAL_JORV_CLKC_SD_VENC, 1u));
    EXPECT_EQ(0, JorvHal_jorvClkcModuleEnable(JORVHAL_JORV_CLKC_HDMI_VENC, 1u));
    EXPECT_EQ(values(0x118), std::vector<UInt32>({0x8u, 0x9u}));
    EXPECT_EQ(0, JorvHal_jorvClkcModuleEnable(JORVHAL_JORV_CLKC_SD_VENC, 0u));
    EXPECT_EQ(sim::jorvTop().peek(0x118), 0x1u);
    sim::busClearLog();
    EXPECT_EQ(0, JorvHal_jorvClkcModuleEnable(JORVHAL_JORV_CLKC_NF, 1u));
    EXPECT_TRUE(sim::busWriteLog().empty());
}

TEST_F(JorvTest, ResetReleaseClearsOnlyTheReleasedModule)
{
    JorvHal_jorvClkcModuleReset(JORVHAL_JORV_CLKC_VIP0, TRUE);
    JorvHal_jorvClkcModuleReset(JORVHAL_JORV_CLKC_VIP1, TRUE);
    EXPECT_EQ(sim::jorvTop().peek(0x104), (1u << 16) | (1u << 17));
    JorvHal_jorvClkcModuleReset(JORVHAL_JORV_CLKC_VIP0, FALSE);
    EXPECT_EQ(sim::jorvTop().peek(0x104), 1u << 17);
}

TEST_F(JorvTest, UnderflowStatusAndVipOverlayHeaders)
{
    sim::jorvTop().poke(0x120, 0x2u);
    JorvHal_jorvSetVencUnderflowStatus(0x11u);
    EXPECT_EQ(values(0x120), std::vector<UInt32>({0x3u}));

    UInt32 ovly[8] = {};
    EXPECT_EQ(0, JorvHal_jorvVipCreateConfigOvly(JORVHAL_JORV_VIP_INST_VIP0, ovly));
    EXPECT_EQ(ovly[0], 0x10Cu);
    EXPECT_EQ(ovly[1], 1u);
    EXPECT_EQ(0, JorvHal_vpsVipCreateConfigOvly(JORVHAL_JORV_VIP_INST_VIP1, ovly));
    EXPECT_EQ(ovly[0], 0x110u);
}

TEST_F(JorvTest, SourceSec1OnlyForTheSdMux)
{
    simtest::allowParks();
    EXPECT_FALSE(sim::runInTask([] {
        JorvHal_jorvVencMuxSrcSelect(JORVHAL_JORV_VENC_MUX_HDCOMP, JORVHAL_JORV_VENC_MUX_SRC_SEC1, NULL);
    }));
    ASSERT_EQ(sim::parks().size(), 1u);
    EXPECT_TRUE(sim::busWritesIn(BASE + 0x108, BASE + 0x10C).empty());
}

} // namespace
