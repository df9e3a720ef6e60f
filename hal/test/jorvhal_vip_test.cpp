/*
 * Video input port parsers: configuration, enables, the crop, completion and
 * overflow status, what a port received, the port register's overlay.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hal/src/jorvhal_vip.h"
#include "sim/core/bus.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "trlx.h"

namespace {

// Puts a register model behind each of the two parser instances, so a test can check the registers
// of one and see that calls reach the right base address. The models are attached before the init,
// and the log is cleared last so that it starts empty for each test.
class VipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::busAttach(&vip0_);
        sim::busAttach(&vip1_);
        JorvHal_vipInit(0u, NULL);
        sim::busClearLog();
    }
    // Returns the values written to one 32-bit register since the log was last cleared. This shows
    // short pulses that a peek at the final value would miss, and an empty result means that the
    // register was not written.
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
    // The two ports of an instance are opened independently: port A being taken does not block
    // port B.
    EXPECT_NE(JorvHal_vipOpen(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_B), nullptr);
    EXPECT_EQ(JorvHal_vipOpen((JorvHal_VipInst)2, JORVHAL_VIP_PORT_A), nullptr);
    JorvHal_vipClose(a);
    // Closing frees the port, and the next open hands out the same handle object again.
    EXPECT_EQ(JorvHal_vipOpen(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_A), a);
}

TEST_F(VipTest, InstanceAndPortConfiguration)
{
    JorvHal_VipConfig vc = {{1u, 1u}, JORVHAL_VIP_INTF_MODE_8B};
    JorvHal_vipSetVipConfig(JORVHAL_VIP_INST_0, &vc);
    // The instance setting is expected as one complete word in a single write.
    EXPECT_EQ(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x00), std::vector<UInt32>({0x32u}));

    JorvHal_VipHandle h = JorvHal_vipOpen(JORVHAL_VIP_INST_0, JORVHAL_VIP_PORT_B);
    JorvHal_VipPortConfig pc = {};
    pc.syncType = JORVHAL_VIP_SYNC_TYPE_DIS_SINGLE_24B_RGB;
    pc.ctrlChanSel = JORV_VIP_CTRL_CHAN_SEL_15_8;
    pc.ancChSel8b = JORV_VIP_ANC_CH_SEL_8B_CHROMA_SIDE;
    pc.pixClkEdgePol = JORV_VIP_PIX_CLK_EDGE_POL_FALLING;
    // The first two values are fields of several bits: 5 lands at bit 24 and 3 at bit 16 of the
    // expected word.
    pc.disConfig = {5u, 3u, 1u, 1u, 1u, 0u, 1u};
    pc.embConfig = {1u, 1u, 1u};
    pc.invertFidPol = 1u;
    // Enable is bit 8 of the port register, which is therefore absent from the expected word.
    pc.enablePort = 0u;
    // The two FIFO clears get different values to tell their bits apart: the read side is bit 7,
    // set here, and the write side is bit 6, clear here.
    pc.clrAsyncFifoRd = 1u;
    pc.clrAsyncFifoWr = 0u;
    pc.discreteBasicMode = 1u;
    JorvHal_vipSetPortConfig(h, &pc);
    const UInt32 want = (1u << 31) | (1u << 30) | (5u << 24) | (1u << 22) | (3u << 16) | (1u << 15) | (1u << 14) |
                        (1u << 13) | (0u << 12) | (1u << 11) | (1u << 10) | (1u << 9) | (1u << 7) | (1u << 4) | 10u;
    EXPECT_EQ(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x0C), std::vector<UInt32>({want}));
    // Port B's configuration takes two registers, 0x0C and 0x10, each written once. Port A's
    // register at 0x04 must see no write.
    EXPECT_EQ(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x10), std::vector<UInt32>({(1u << 13) | (1u << 12)}));
    EXPECT_TRUE(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x04).empty());
}

TEST_F(VipTest, EnableDisableAndFifoReset)
{
    // Different low bits in the two port registers show which port a call changed and that it kept
    // the bits already there.
    vip1_.poke(0x04, 0x3u);
    vip1_.poke(0x0C, 0x5u);
    JorvHal_vipInstPortEnable(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_A, NULL);
    // Enabling a port first pulses the whole clear register, all ones and then 0, so no clear bit
    // is left set. The port register then gains bit 8: 0x003 becomes 0x103.
    EXPECT_EQ(values(JORVHAL_VIP1_PARSER_BASE_ADDRESS, 0x18), std::vector<UInt32>({0xFFFFFFFFu, 0u}));
    EXPECT_EQ(vip1_.peek(0x04), 0x103u);
    // The FIFO reset works on the whole instance: bits 6 and 7 (0xC0) go into both port registers,
    // although only port A is enabled. 0x103 becomes 0x1C3 and 0x05 becomes 0xC5.
    JorvHal_vipInstResetFIFO(JORVHAL_VIP_INST_1, TRUE);
    EXPECT_EQ(vip1_.peek(0x04), 0x1C3u);
    EXPECT_EQ(vip1_.peek(0x0C), 0xC5u);
    JorvHal_vipInstResetFIFO(JORVHAL_VIP_INST_1, FALSE);
    JorvHal_vipInstDisable(JORVHAL_VIP_INST_1);
    // Releasing the reset takes away 0xC0 and the disable takes away bit 8, which leaves the
    // values poked at the start.
    EXPECT_EQ(vip1_.peek(0x04), 0x03u);
    EXPECT_EQ(vip1_.peek(0x0C), 0x05u);

    UInt32 ovly[8] = {};
    JorvHal_vipInstPortEnable(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_B, ovly);
    // The overlay began as zeros, so the 0x5 in 0x105 comes from the port register. The register
    // itself keeps 0x05, as the enable goes only into the overlay copy.
    EXPECT_EQ(ovly[4], 0x105u);
    EXPECT_EQ(vip1_.peek(0x0C), 0x05u);
}

TEST_F(VipTest, OverflowFlagsAndClears)
{
    // Starting from 7 proves that the call stores a 0 when there is no overflow instead of leaving
    // the caller's value alone.
    volatile UInt32 a = 7u, b = 7u;
    JorvHal_vipInstPortIsOverflow(JORVHAL_VIP_INST_0, &a, &b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    EXPECT_TRUE(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x18).empty());
    vip0_.poke(0x1C, 0x90u);
    JorvHal_vipInstPortIsOverflow(JORVHAL_VIP_INST_0, &a, &b);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 1u);
    // Each port has its own flag, 0x10 or 0x80, and its own pair of writes: 0 and then the flag.
    // The earlier call found no overflow and wrote nothing.
    EXPECT_EQ(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, 0x18), std::vector<UInt32>({0u, 0x10u, 0u, 0x80u}));
}

/* A port's enable and reset bits: one read-modify-write each that changes
 * only that bit of the handle's own port register. */
TEST_F(VipTest, PortEnableAndResetBitsOfTheHandlesPort)
{
    JorvHal_VipHandle b = JorvHal_vipOpen(JORVHAL_VIP_INST_0, JORVHAL_VIP_PORT_B);
    ASSERT_NE(b, nullptr);
    vip0_.poke(JORVHAL_VIP_PORT_A_OFFSET, 0x5u);
    vip0_.poke(JORVHAL_VIP_PORT_B_OFFSET, 0x80000003u);
    EXPECT_EQ(0, JorvHal_vipSetPortEnable(b, 1u));
    // 2 counts as on: it sets the single bit 23 and is not shifted in as a number. 0x80000103
    // becomes 0x80800103.
    EXPECT_EQ(0, JorvHal_vipSetPortReset(b, 2u));
    EXPECT_EQ(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, JORVHAL_VIP_PORT_B_OFFSET),
              std::vector<UInt32>({0x80000103u, 0x80800103u}));
    EXPECT_EQ(0, JorvHal_vipSetPortReset(b, 0u));
    EXPECT_EQ(0, JorvHal_vipSetPortEnable(b, 0u));
    // Turning both bits off again restores the poked value, so bits 31, 1 and 0 came through all
    // four calls.
    EXPECT_EQ(vip0_.peek(JORVHAL_VIP_PORT_B_OFFSET), 0x80000003u);
    EXPECT_TRUE(values(JORVHAL_VIP0_PARSER_BASE_ADDRESS, JORVHAL_VIP_PORT_A_OFFSET).empty());
    sim::busClearLog();
    EXPECT_EQ(TRLX_EBADARGS, JorvHal_vipSetPortEnable(NULL, 1u));
    EXPECT_EQ(TRLX_EBADARGS, JorvHal_vipSetPortReset(NULL, 1u));
    EXPECT_TRUE(sim::busWriteLog().empty());
}

/* The active-video crop: X (channel, size, enable, start) then Y, read back
 * as written; a value past a field's width is refused and writes nothing. */
TEST_F(VipTest, ActiveVideoCropWordsAndTheirRange)
{
    JorvHal_VipHandle a = JorvHal_vipOpen(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_A);
    JorvHal_VipHandle b = JorvHal_vipOpen(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_B);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Channel 15 and width 2047 are the largest values their 4-bit and 11-bit fields can hold, so
    // this also tests the upper limit that must still be accepted.
    const JorvHal_VipCropConfig c = {15u, 1u, {10u, 20u, 2047u, 480u}};
    EXPECT_EQ(0, JorvHal_vipSetCropConfig(b, &c));
    // The parts add up to 0xF7FF800A, where 0x8000 is the crop enable. The Y word below carries
    // only height and start, without channel or enable.
    EXPECT_EQ(values(JORVHAL_VIP1_PARSER_BASE_ADDRESS, JORVHAL_VIP_PORT_B_ACT_X_CROP_CFG_OFFSET),
              std::vector<UInt32>({(15u << 28) | (2047u << 16) | 0x8000u | 10u}));
    EXPECT_EQ(values(JORVHAL_VIP1_PARSER_BASE_ADDRESS, JORVHAL_VIP_PORT_B_ACT_Y_CROP_CFG_OFFSET),
              std::vector<UInt32>({(480u << 16) | 20u}));
    JorvHal_VipCropConfig back = {};
    EXPECT_EQ(0, JorvHal_vipGetCropConfig(b, &back));
    EXPECT_EQ(back.channelNum, 15u);
    EXPECT_EQ(back.vipCropEnable, 1u);
    EXPECT_EQ(back.vipCropCfg.cropStartX, 10u);
    EXPECT_EQ(back.vipCropCfg.cropStartY, 20u);
    EXPECT_EQ(back.vipCropCfg.cropWidth, 2047u);
    EXPECT_EQ(back.vipCropCfg.cropHeight, 480u);

    const JorvHal_VipCropConfig onlyOne = {0u, 2u, {0u, 0u, 720u, 240u}};   /* on only when exactly 1 */
    sim::busClearLog();
    EXPECT_EQ(0, JorvHal_vipSetCropConfig(a, &onlyOne));
    // The width is still written, but bit 15 stays clear. Unlike the port reset, which takes 2 as
    // on, the crop does not.
    EXPECT_EQ(values(JORVHAL_VIP1_PARSER_BASE_ADDRESS, JORVHAL_VIP_PORT_A_ACT_X_CROP_CFG_OFFSET),
              std::vector<UInt32>({720u << 16}));

    struct Case {
        const char *name;
        JorvHal_VipCropConfig cfg;
    };
    // Each case puts one field a single step past its limit and keeps the others valid, so the
    // refusal can only come from that field.
    const Case refused[] = {
        {"channel 16", {16u, 1u, {0u, 0u, 720u, 240u}}},
        {"start x 2048", {0u, 1u, {2048u, 0u, 720u, 240u}}},
        {"start y 2048", {0u, 1u, {0u, 2048u, 720u, 240u}}},
        {"width 2048", {0u, 1u, {0u, 0u, 2048u, 240u}}},
        {"height 2048", {0u, 1u, {0u, 0u, 720u, 2048u}}},
    };
    for (const Case &r : refused) {
        SCOPED_TRACE(r.name);
        sim::busClearLog();
        EXPECT_EQ(TRLX_EOUT_OF_RANGE, JorvHal_vipSetCropConfig(b, &r.cfg));
        // All fields must be checked before the first write. Otherwise a bad height, which belongs
        // to the Y word, would be noticed only after the X word had changed.
        EXPECT_TRUE(sim::busWriteLog().empty());
    }
    EXPECT_EQ(TRLX_EBADARGS, JorvHal_vipSetCropConfig(NULL, &c));
    EXPECT_EQ(TRLX_EBADARGS, JorvHal_vipGetCropConfig(b, NULL));
}

/* A port's completion bit, and its clear: the bit set and cleared again in
 * FIQ_CLEAR, the other bits of that register as they were. */
TEST_F(VipTest, PortCompletionAndItsClear)
{
    // Bit 21 is port B's completion, so port A and the other instance must still read 0.
    vip0_.poke(JORVHAL_VIP_FIQ_STATUS_OFFSET, 1u << 21);
    EXPECT_EQ(0u, JorvHal_vipPortIsComplete(JORVHAL_VIP_INST_0, JORVHAL_VIP_PORT_A));
    EXPECT_EQ(1u, JorvHal_vipPortIsComplete(JORVHAL_VIP_INST_0, JORVHAL_VIP_PORT_B));
    EXPECT_EQ(0u, JorvHal_vipPortIsComplete(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_B));
    // An instance out of range also gives 0, which the caller cannot tell from a port that has not
    // completed.
    EXPECT_EQ(0u, JorvHal_vipPortIsComplete(JORVHAL_VIP_INST_MAX, JORVHAL_VIP_PORT_B));
    // An unrelated bit is set beforehand. It must appear in both writes of the pulse, first
    // together with port A's bit 20 and then alone.
    vip1_.poke(JORVHAL_VIP_FIQ_CLEAR_OFFSET, 0x10u);
    EXPECT_EQ(0, JorvHal_vipPortClearComplete(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_A));
    EXPECT_EQ(values(JORVHAL_VIP1_PARSER_BASE_ADDRESS, JORVHAL_VIP_FIQ_CLEAR_OFFSET),
              std::vector<UInt32>({0x00100010u, 0x10u}));
    sim::busClearLog();
    EXPECT_EQ(TRLX_EBADARGS, JorvHal_vipPortClearComplete(JORVHAL_VIP_INST_0, JORVHAL_VIP_PORT_MAX));
    EXPECT_TRUE(sim::busWriteLog().empty());
}

/* What a port received: port A's and port B's own registers, each field cut
 * to its bits; and the FIQ status with its address for the statistics. */
TEST_F(VipTest, ReceivedFieldIdSizeAndStatus)
{
    // Every bit except bit 1 is set, and the field id still reads 0: only bit 1 counts. Port B has
    // the opposite pattern and reads 1.
    vip1_.poke(JORVHAL_VIP_OUTPUT_PORT_A_SRC_FID_OFFSET, 0xFFFFFFFDu);
    vip1_.poke(JORVHAL_VIP_OUTPUT_PORT_B_SRC_FID_OFFSET, 0x2u);
    // 0xF800F800 fills the bits above the two 11-bit fields. They must be cut off to leave 1280
    // and 720.
    vip1_.poke(JORVHAL_VIP_OUTPUT_PORT_A_SRC_SIZE_OFFSET, 0xF800F800u | (1280u << 16) | 720u);
    vip1_.poke(JORVHAL_VIP_OUTPUT_PORT_B_SRC_SIZE_OFFSET, (352u << 16) | 288u);
    EXPECT_EQ(0u, JorvHal_vipReadSrcFid(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_A));
    EXPECT_EQ(1u, JorvHal_vipReadSrcFid(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_B));
    UInt32 w = 0u, h = 0u;
    EXPECT_EQ(0, JorvHal_vipReadSrcSize(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_A, &w, &h));
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 720u);
    EXPECT_EQ(0, JorvHal_vipReadSrcSize(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_B, &w, &h));
    EXPECT_EQ(w, 352u);
    EXPECT_EQ(h, 288u);
    // A refused call still writes its outputs: width and height go from 352 and 288 to 0, so no
    // old size remains.
    EXPECT_EQ(TRLX_EBADARGS, JorvHal_vipReadSrcSize(JORVHAL_VIP_INST_MAX, JORVHAL_VIP_PORT_B, &w, &h));
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
    // A port out of range reads as field 0, the same value as a real field 0.
    EXPECT_EQ(0u, JorvHal_vipReadSrcFid(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_MAX));

    vip1_.poke(JORVHAL_VIP_FIQ_STATUS_OFFSET, 0x00300090u);
    UInt32 addr = 0u;
    // The status comes back whole, with no port's bits picked out, and the register's address is
    // returned beside it. The address argument may be left out, as the call after next shows.
    EXPECT_EQ(0x00300090u, JorvHal_vipReadFiqStatus(JORVHAL_VIP_INST_1, &addr));
    EXPECT_EQ(addr, JORVHAL_VIP1_PARSER_BASE_ADDRESS + JORVHAL_VIP_FIQ_STATUS_OFFSET);
    EXPECT_EQ(0x00300090u, JorvHal_vipReadFiqStatus(JORVHAL_VIP_INST_1));
    // For an instance out of range both the status and the address become 0, replacing the address
    // stored by the earlier call.
    EXPECT_EQ(0u, JorvHal_vipReadFiqStatus(JORVHAL_VIP_INST_MAX, &addr));
    EXPECT_EQ(addr, 0u);
    EXPECT_TRUE(sim::busWriteLog().empty()) << "reads only";
}

/* The port register's one-register overlay for a list: its header names the
 * port's register, and the list applies what the port enable put in it. */
TEST_F(VipTest, PortOverlayHeader)
{
    UInt32 ovly[8] = {};
    UInt32 size = 0u;
    EXPECT_EQ(0, JorvHal_vipCreatePortConfigOvly(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_B, ovly, &size));
    // The size is in bytes: eight words, the first four of them the header and word 4 the port
    // register's value.
    EXPECT_EQ(size, 32u);
    // The header holds the register's address as an offset from 0x48100000, not the absolute
    // address. Word 1 is the number of registers, here one.
    EXPECT_EQ(ovly[0], JORVHAL_VIP1_PARSER_BASE_ADDRESS + JORVHAL_VIP_PORT_B_OFFSET - 0x48100000u);
    EXPECT_EQ(ovly[1], 1u);
    EXPECT_EQ(TRLX_EBADARGS, JorvHal_vipCreatePortConfigOvly(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_MAX, ovly, &size));
    EXPECT_EQ(TRLX_EBADARGS, JorvHal_vipCreatePortConfigOvly(JORVHAL_VIP_INST_MAX, JORVHAL_VIP_PORT_A, ovly, &size));
    // Building the overlay only fills the caller's memory, and neither the good call nor the
    // refused ones write a register.
    EXPECT_TRUE(sim::busWriteLog().empty());
}

} // namespace
