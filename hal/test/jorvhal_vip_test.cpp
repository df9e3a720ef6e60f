/*
 * Video input port parsers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hal/src/jorvhal_vip.h"
#include "sim/core/bus.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace {

class VipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::busAttach(&vip0_);
        sim::busAttach(&vip1_);
        JorvHal_vipInit(0u, NULL);
        sim::busClearLog();
    }
    std::vector<UInt32> values(UInt32 base, UInt32 offset)
    {
        std::vector<UInt32> v;
        for (const auto &w : sim::busWritesIn(base + offset, base + offset + 4u)) v.push_back(w.value);
        return v;
    }
    sim::RegModel vip0_{"vip0", JORVHAL_VIP0_PARSER_BASE_ADDRESS, JORVHAL_VIP_REGS_SIZE};
    sim::RegModel vip1_{"vip1", JORVHAL_VIP1_PARSER_BASE_ADDRESS, JORVHAL_VIP_REGS_SIZE};
};

TEST_F(VipTest, OpenTwiceGivesNull)
{
    JorvHal_VipHandle a = JorvHal_vipOpen(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_A);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->instId, 1u);
    EXPECT_EQ(a->portId, 0u);
    EXPECT_EQ(JorvHal_vipOpen(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_A), nullptr);
    EXPECT_NE(JorvHal_vipOpen(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_B), nullptr);
    EXPECT_EQ(JorvHal_vipOpen((JorvHal_VipInst)2, JORVHAL_VIP_PORT_A), nullptr);
    JorvHal_vipClose(a);
    EXPECT_EQ(JorvHal_vipOpen(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_A), a);
}

TEST_F(VipTest, InstanceAndPortConfiguration)
{
    JorvHal_VipConfig vc = {{1u, 1u}, JORVHAL_VIP_INTF_MODE_8B};
    JorvHal_vipSetVipConfig(JORVHAL_VIP_INST_0, &vc);
    EXPECT_EQ(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x00), std::vector<UInt32>({0x32u}));

    JorvHal_VipHandle h = JorvHal_vipOpen(JORVHAL_VIP_INST_0, JORVHAL_VIP_PORT_B);
    JorvHal_VipPortConfig pc = {};
    pc.syncType = JORVHAL_VIP_SYNC_TYPE_DIS_SINGLE_24B_RGB;
    pc.ctrlChanSel = JORV_VIP_CTRL_CHAN_SEL_15_8;
    pc.ancChSel8b = JORV_VIP_ANC_CH_SEL_8B_CHROMA_SIDE;
    pc.pixClkEdgePol = JORV_VIP_PIX_CLK_EDGE_POL_FALLING;
    pc.disConfig = {5u, 3u, 1u, 1u, 1u, 0u, 1u};
    pc.embConfig = {1u, 1u, 1u};
    pc.invertFidPol = 1u;
    pc.enablePort = 0u;
    pc.clrAsyncFifoRd = 1u;
    pc.clrAsyncFifoWr = 0u;
    pc.discreteBasicMode = 1u;
    JorvHal_vipSetPortConfig(h, &pc);
    const UInt32 want = (1u << 31) | (1u << 30) | (5u << 24) | (1u << 22) | (3u << 16) | (1u << 15) | (1u << 14) |
                        (1u << 13) | (0u << 12) | (1u << 11) | (1u << 10) | (1u << 9) | (1u << 7) | (1u << 4) | 10u;
    EXPECT_EQ(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x0C), std::vector<UInt32>({want}));
    EXPECT_EQ(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x10), std::vector<UInt32>({(1u << 13) | (1u << 12)}));
    EXPECT_TRUE(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x04).empty());
}

TEST_F(VipTest, EnableDisableAndFifoReset)
{
    vip1_.poke(0x04, 0x3u);
    vip1_.poke(0x0C, 0x5u);
    JorvHal_vipInstPortEnable(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_A, NULL);
    EXPECT_EQ(values(JORVHAL_VIP1_PARSER_BASE_ADDRESS, 0x18), std::vector<UInt32>({0xFFFFFFFFu, 0u}));
    EXPECT_EQ(vip1_.peek(0x04), 0x103u);
    JorvHal_vipInstResetFIFO(JORVHAL_VIP_INST_1, TRUE);
    EXPECT_EQ(vip1_.peek(0x04), 0x1C3u);
    EXPECT_EQ(vip1_.peek(0x0C), 0xC5u);
    JorvHal_vipInstResetFIFO(JORVHAL_VIP_INST_1, FALSE);
    JorvHal_vipInstDisable(JORVHAL_VIP_INST_1);
    EXPECT_EQ(vip1_.peek(0x04), 0x03u);
    EXPECT_EQ(vip1_.peek(0x0C), 0x05u);

    UInt32 ovly[8] = {};
    JorvHal_vipInstPortEnable(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_B, ovly);
    EXPECT_EQ(ovly[4], 0x105u);
    EXPECT_EQ(vip1_.peek(0x0C), 0x05u);
}

TEST_F(VipTest, OverflowFlagsAndClears)
{
    volatile UInt32 a = 7u, b = 7u;
    JorvHal_vipInstPortIsOverflow(JORVHAL_VIP_INST_0, &a, &b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    EXPECT_TRUE(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x18).empty());
    vip0_.poke(0x1C, 0x90u);
    JorvHal_vipInstPortIsOverflow(JORVHAL_VIP_INST_0, &a, &b);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x18), std::vector<UInt32>({0u, 0x10u, 0u, 0x80u}));
}

} // namespace
