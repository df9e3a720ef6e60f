/*
 * VIP input model: a channel takes one descriptor at a time, a field is
 * written only while its port runs, with line skip, drop and the completion
 * record, its lines as wide as the source and cut at the descriptor's
 * limits; the consumption mask of a post reports what was taken; a
 * channel named by an interrupt-change descriptor gets its client event
 * every programmed line count and its channel event at the field end.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "hal/regs/jorvhal_jorvRegs.h"
#include "hal/regs/jorvhal_vpdmaRegs.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/bus.h"
#include "sim/core/sim.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/vpdma_model.h"

namespace {

constexpr UInt32 kList = 2u;
constexpr UInt32 kPortA0 = 0x48105500u + JORVHAL_VIP_PORT_A_OFFSET;

struct Bufs {
    UInt32 *list;
    UInt8 *buf;
    UInt32 *rec;
};

class VipInputModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)sim::vipInput();
        sim::vpdma().setFirmwareRunning(true);
        b_.list = static_cast<UInt32 *>(sim::host::alloc(64, 32));
        b_.buf = static_cast<UInt8 *>(sim::host::alloc(4 * 64, 32));
        b_.rec = static_cast<UInt32 *>(sim::host::alloc(32, 32));
        memset(b_.buf, 0, 4 * 64);
        memset(b_.rec, 0, 32);
    }
    /* One outbound YUYV descriptor on channel ch: stride 64, skip, drop. */
    void build(UInt32 ch, UInt32 skip, bool drop)
    {
        UInt32 *w = b_.list;
        memset(w, 0, 32);
        w[0] = 64u | (skip << 16) | (skip << 20) | (static_cast<UInt32>(JORVHAL_VPDMA_CHANDT_YC422) << 26);
        w[2] = drop ? 0u : Jorv_ptrToAddr(b_.buf);
        w[3] = (0xAu << 27) | (1u << 25) | (ch << 16) | ch;
        w[4] = Jorv_ptrToAddr(b_.rec) | 4u | (drop ? 2u : 0u);
    }
    UInt32 post()
    {
        sim::busWrite(sim::VpdmaModel::BASE + JORVHAL_VPDMA_LIST_ADDR_OFFSET, Jorv_ptrToAddr(b_.list));
        sim::busWrite(sim::VpdmaModel::BASE + JORVHAL_VPDMA_LIST_ATTR_OFFSET,
                      JorvHal_VpdmaListAttrNum::put(kList) | JorvHal_VpdmaListAttrSize::put(2u));
        sim::busWrite(sim::VpdmaModel::BASE + JORVHAL_VPDMA_PID_OFFSET, 0xDEAD0000u | kList);
        return sim::busRead(sim::VpdmaModel::BASE + JORVHAL_VPDMA_PID_OFFSET) & 0xFFu;
    }
    Bufs b_;
};

TEST_F(VipInputModelTest, AFieldIsWrittenOnlyWhileThePortRuns)
{
    sim::VipInputModel::Source src;
    src.periodTicks = 10;
    src.width = 32;
    src.height = 2;
    sim::vipInput().setSource(0, src);
    build(38, 0, false);
    EXPECT_EQ(1u, post()) << "the free slot takes the descriptor";
    EXPECT_EQ(0u, post()) << "the channel's slot is busy";
    sim::advance(25);
    sim::vipInput().catchUp();
    EXPECT_TRUE(sim::vipInput().slotBusy(38)) << "the port is disabled: no field";
    EXPECT_EQ(0u, b_.rec[3]);
    EXPECT_NE(0u, sim::vipParsers().vip0.status() & sim::VipParserModel::PORT_A_DONE);

    sim::busWrite(kPortA0, 1u << 8);
    sim::advance(10);
    sim::vipInput().catchUp();
    EXPECT_FALSE(sim::vipInput().slotBusy(38));
    const UInt32 field = sim::vipInput().fieldsSent(0) - 1u;
    for (UInt32 l = 0; l < 2; l++) {
        for (UInt32 x = 0; x < 64; x++) {
            ASSERT_EQ(sim::VipInputModel::pattern(38, field, l, x), b_.buf[l * 64 + x]);
        }
    }
    EXPECT_EQ(38u, (b_.rec[3] >> 16) & 0x1FFu);
    EXPECT_EQ(0xAu, b_.rec[3] >> 27);
    EXPECT_EQ((32u << 16) | 2u, b_.rec[4]);
    EXPECT_EQ(field & 1u, (b_.rec[0] >> 24) & 1u);
    EXPECT_EQ((32u << 16) | 2u, sim::busRead(0x48105500u + JORVHAL_VIP_OUTPUT_PORT_A_SRC_SIZE_OFFSET));
}

TEST_F(VipInputModelTest, LineSkipDropAndLostRecords)
{
    sim::VipInputModel::Source src;
    src.periodTicks = 5;
    src.width = 32;
    src.height = 2;
    src.fids = {1, sim::VipInputModel::kLostField};
    sim::vipInput().setSource(0, src);
    sim::busWrite(kPortA0, 1u << 8);
    build(38, 1, false);
    EXPECT_EQ(1u, post());
    sim::advance(5);
    sim::vipInput().catchUp();
    EXPECT_EQ(sim::VipInputModel::pattern(38, 0, 1, 0), b_.buf[2 * 64]) << "line 1 two lines down";
    EXPECT_EQ(0u, b_.buf[64]);
    EXPECT_EQ(1u, (b_.rec[0] >> 24) & 1u);

    memset(b_.buf, 0, 4 * 64);
    memset(b_.rec, 0, 32);
    build(38, 0, true);
    EXPECT_EQ(1u, post());
    sim::advance(5);
    sim::vipInput().catchUp();
    EXPECT_FALSE(sim::vipInput().slotBusy(38));
    EXPECT_EQ(0u, b_.buf[0]) << "dropped data";
    EXPECT_EQ(0u, b_.rec[3]) << "a lost completion record";
}

/* A line is as wide as the source, the pitch only spaces the lines; the
 * descriptor's maximum-width and -height codes cut the line and the field,
 * and the completion record gives the size written. */
TEST_F(VipInputModelTest, TheDescriptorsLimitsCutTheLinesAndTheField)
{
    constexpr UInt32 kStride = 1024u;
    constexpr UInt32 kLinesIn = 300u;
    struct Case {
        const char *name;
        UInt32 widthCode, heightCode;
        UInt32 lineBytes, lines;
    } cases[] = {
        {"no limits", 0u, 0u, 800u, 300u},
        {"352 pixels, 288 lines", JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_352_PIXELS,
         JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_288_LINES, 704u, 288u},
        {"limits above the source", JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_768_PIXELS,
         JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_576_LINES, 800u, 300u},
    };
    sim::busWrite(kPortA0, 1u << 8);
    sim::VipInputModel::Source src;
    src.periodTicks = 5;
    src.width = 400;
    src.height = kLinesIn;
    sim::vipInput().setSource(0, src);
    UInt8 *buf = static_cast<UInt8 *>(sim::host::alloc(kStride * (kLinesIn + 1u), 32));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        memset(buf, 0, kStride * (kLinesIn + 1u));
        build(38, 0, false);
        b_.list[0] = (b_.list[0] & ~0xFFFFu) | kStride;
        b_.list[2] = Jorv_ptrToAddr(buf);
        b_.list[5] = (c.widthCode << 4) | c.heightCode;
        ASSERT_EQ(1u, post());
        sim::advance(5);
        sim::vipInput().catchUp();
        const UInt32 field = sim::vipInput().fieldsSent(0) - 1u;
        for (UInt32 l : {0u, c.lines - 1u}) {
            const UInt8 *line = buf + l * kStride;
            EXPECT_EQ(sim::VipInputModel::pattern(38, field, l, c.lineBytes - 1u), line[c.lineBytes - 1u]) << l;
            EXPECT_EQ(0u, line[c.lineBytes]) << "nothing past the line's bytes, line " << l;
        }
        EXPECT_EQ(0u, buf[c.lines * kStride]) << "nothing past the field's lines";
        EXPECT_EQ(((c.lineBytes / 2u) << 16) | c.lines, b_.rec[4]);
    }
}

/* The simulated DMA check covers what the engine writes: lines as wide as
 * the source, wider here than the pitch that spaces them, so the last
 * line's tail reaches past the last pitch. */
using VipInputModelDeathTest = VipInputModelTest;

TEST_F(VipInputModelDeathTest, ALineWiderThanThePitchIsCheckedToItsLastByte)
{
    constexpr UInt32 kStride = 64u;
    constexpr UInt32 kLineBytes = 800u; /* 400 pixels of 4:2:2 */
    const UInt32 hostEnd = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    sim::busWrite(kPortA0, 1u << 8);
    sim::VipInputModel::Source src;
    src.periodTicks = 5;
    src.width = 400;
    src.height = 2;
    sim::vipInput().setSource(0, src);
    const auto field = [&](UInt32 addr) {
        build(38, 0, false);
        b_.list[0] = (b_.list[0] & ~0xFFFFu) | kStride;
        b_.list[2] = addr;
        ASSERT_EQ(1u, post());
        sim::advance(5);
        sim::vipInput().catchUp();
    };
    const UInt32 atTheEnd = hostEnd - kStride - kLineBytes;
    field(atTheEnd);
    const UInt32 n = sim::vipInput().fieldsSent(0) - 1u;
    EXPECT_EQ(sim::VipInputModel::pattern(38, n, 1u, kLineBytes - 1u),
              *static_cast<const UInt8 *>(Jorv_addrToPtr(hostEnd - 1u)))
        << "the last line ends where host memory ends";
    EXPECT_DEATH(field(atTheEnd + 16u), "DMA transfer outside host memory: vip input, outbound channel 38 writes "
                                        "0x[0-9a-f]+\\.\\.0x[0-9a-f]+ \\(line 1 of 2, every 64 bytes\\)");
}

TEST_F(VipInputModelTest, AStoppedSourceAndAnAbortFreeTheSlotOnlyByAbort)
{
    sim::VipInputModel::Source src;
    src.stopped = true;
    sim::vipInput().setSource(0, src);
    sim::busWrite(kPortA0, 1u << 8);
    build(38, 0, false);
    EXPECT_EQ(1u, post());
    sim::advance(100);
    sim::vipInput().catchUp();
    EXPECT_TRUE(sim::vipInput().slotBusy(38));
    sim::vipInput().abort(38);
    EXPECT_FALSE(sim::vipInput().slotBusy(38));
}

TEST_F(VipInputModelTest, SubFrameEventsFollowTheProgrammedLineCount)
{
    sim::busWrite(kPortA0, 1u << 8);
    /* Client of channel 38 (VIP0_LO_Y, client 34): row 8 bit 2; channel 38: row 1 bit 6. */
    const UInt32 clientStat = sim::IntcModel::vpdmaStat(sim::IntcModel::ROW_CLIENT0 + 1u);
    const UInt32 chanStat = sim::IntcModel::vpdmaStat(1u);
    auto clientRaised = [&] {
        const bool on = 0u != (sim::intc().vpdmaStatus(sim::IntcModel::ROW_CLIENT0 + 1u) & (1u << 2));
        sim::busWrite(clientStat, 1u << 2);
        return on;
    };
    auto channelRaised = [&] {
        const bool on = 0u != (sim::intc().vpdmaStatus(1u) & (1u << 6));
        sim::busWrite(chanStat, 1u << 6);
        return on;
    };
    JorvHal_vpdmaCreateIntrChangeCtrlDesc(b_.list, static_cast<JorvHal_VpdmaClient>(38), JORVHAL_VPDMA_SOC_EOEL, 30u,
                                          0u);
    sim::busWrite(sim::VpdmaModel::BASE + JORVHAL_VPDMA_LIST_ADDR_OFFSET, Jorv_ptrToAddr(b_.list));
    sim::busWrite(sim::VpdmaModel::BASE + JORVHAL_VPDMA_LIST_ATTR_OFFSET,
                  JorvHal_VpdmaListAttrNum::put(kList) | JorvHal_VpdmaListAttrSize::put(1u));
    EXPECT_EQ(30u, sim::vipInput().subFrameLines(38));
    sim::VipInputModel::Source src;
    src.periodTicks = 30;
    src.width = 32;
    src.height = 90; /* blocks end at lines 30 and 60: ticks 10 and 20 of the field */
    sim::vipInput().setSource(0, src);
    build(38, 0, false);
    ASSERT_EQ(1u, post());
    sim::advance(9);
    EXPECT_FALSE(clientRaised());
    sim::advance(1);
    EXPECT_TRUE(clientRaised()) << "line 30";
    EXPECT_FALSE(channelRaised());
    sim::advance(10);
    EXPECT_TRUE(clientRaised()) << "line 60";
    sim::advance(10);
    EXPECT_FALSE(clientRaised()) << "90 is the field end, not a block";
    EXPECT_TRUE(channelRaised()) << "the field's descriptor was written";
    /* The next field: blocks again; no descriptor taken, no channel event. */
    sim::advance(30);
    EXPECT_TRUE(clientRaised());
    EXPECT_FALSE(channelRaised());
    /* A stopped port counts no lines. */
    sim::busWrite(kPortA0, 0u);
    sim::advance(30);
    EXPECT_FALSE(clientRaised());
}

} // namespace
