/*
 * Interrupt wrapper and VPDMA interrupt model: write-1-to-clear statuses,
 * enable set/clear, the VPDMA-to-wrapper bit routing, line 61, EOI, and
 * coexistence with a whole-block model around its windows.
 */
#include <gtest/gtest.h>

#include "tarnos/tarnos_regaccess.h"
#include "sim/core/bus.h"
#include "sim/soc/intc_model.h"
#include "sim/core/sim.h"
#include "tarnos/tarnos.h"

namespace {

using sim::IntcModel;

// Interrupt sources are raised directly on the model, while masks, enables and clears go through
// the registers as firmware would write them. A VPDMA event passes two gates: its row's mask lets
// it set a wrapper bit, and the wrapper enable lets that bit raise the line. An event raised at
// the wrapper skips the first gate. The tests open the gates one at a time, or close them again,
// and compare raw status, enabled status and line level.
class IntcModelTest : public ::testing::Test {
protected:
    void SetUp() override { m = &sim::intc(); }
    IntcModel *m = nullptr;
};

// The row and bit name a VPDMA status bit, the set and wrapperBit the place it must appear.
// SendIntr7, for example, pends row 9 bit 23 and must set bit 16 of set 0, so wrapperRaw(0) reads
// 0x10000. The test treats a nonzero set as set 1.
struct RouteCase {
    const char *what;
    UInt32 row;
    UInt32 bit;
    UInt32 set;
    UInt32 wrapperBit;
};

// GoogleTest finds this overload through the argument's type and prints the case name in failure
// messages instead of the raw bytes.
void PrintTo(const RouteCase &c, std::ostream *os) { *os << c.what; }

// IntcModelTest already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class IntcRouteTest : public IntcModelTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(IntcRouteTest, PendingVpdmaBitDrivesItsWrapperBit)
{
    const RouteCase &c = GetParam();
    m->raiseVpdmaEvent(c.row, c.bit);
    EXPECT_EQ(1u << c.bit, Jorv_regRead32(IntcModel::vpdmaStat(c.row)));   /* raw, masked or not */
    EXPECT_EQ(0u, m->wrapperRaw(c.set));
    // The event was raised before the mask opened. The wrapper bit appears without a second raise,
    // so the route follows the pending level and not the moment of the event.
    Jorv_regWrite32(IntcModel::vpdmaMask(c.row), 1u << c.bit);
    EXPECT_EQ(1u << c.wrapperBit, m->wrapperRaw(c.set));
    EXPECT_FALSE(m->lineHigh());
    Jorv_regWrite32(c.set == 0u ? IntcModel::ENA_SET0 : IntcModel::ENA_SET1, 1u << c.wrapperBit);
    EXPECT_TRUE(m->lineHigh());
    EXPECT_EQ(1u << c.wrapperBit, Jorv_regRead32(c.set == 0u ? IntcModel::STATUS_ENA0 : IntcModel::STATUS_ENA1));
    /* A wrapper clear does not outlive a pending VPDMA source... */
    Jorv_regWrite32(c.set == 0u ? IntcModel::STATUS_ENA0 : IntcModel::STATUS_ENA1, 1u << c.wrapperBit);
    EXPECT_TRUE(m->lineHigh());
    /* ...the VPDMA clear ends it. */
    Jorv_regWrite32(IntcModel::vpdmaStat(c.row), 1u << c.bit);
    // The line falls without another wrapper write, since the enabled bit had no other source.
    EXPECT_FALSE(m->lineHigh());
    EXPECT_EQ(0u, m->vpdmaStatus(c.row));
}

INSTANTIATE_TEST_SUITE_P(Routes, IntcRouteTest,
                         ::testing::Values(RouteCase{"ListComplete3", 9u, 6u, 0u, 6u},
                                           RouteCase{"ListNotify0", 9u, 1u, 0u, 1u},
                                           RouteCase{"SendIntr7", 9u, 23u, 0u, 16u},
                                           RouteCase{"ChannelRow4", 4u, 9u, 1u, 4u},
                                           RouteCase{"Client1", 8u, 30u, 1u, 7u}),
                         [](const ::testing::TestParamInfo<RouteCase> &i) { return std::string(i.param.what); });

TEST_F(IntcModelTest, WrapperOnlySourceLatchesUntilCleared)
{
    Jorv_regWrite32(IntcModel::ENA_SET1, 0x30000u);
    EXPECT_EQ(0x30000u, Jorv_regRead32(IntcModel::ENA_CLR1));
    m->raiseWrapperEvent(1u, 17u);
    EXPECT_TRUE(m->lineHigh());
    EXPECT_EQ(1u << 17, Jorv_regRead32(IntcModel::STATUS_ENA1));
    // Disabling hides the event from the line and the enabled status, but the raw latch keeps it
    // until the status write below, which works even with the enable off.
    Jorv_regWrite32(IntcModel::ENA_CLR1, 1u << 17);
    EXPECT_FALSE(m->lineHigh());
    EXPECT_EQ(0u, Jorv_regRead32(IntcModel::STATUS_ENA1));
    EXPECT_EQ(1u << 17, m->wrapperRaw(1u));
    Jorv_regWrite32(IntcModel::STATUS_ENA1, 1u << 17);
    EXPECT_EQ(0u, m->wrapperRaw(1u));
}

TEST_F(IntcModelTest, LineRunsTheHandlerUntilTheSourceIsCleared)
{
    // A lambda passed as a plain function pointer cannot capture, so the counter is static. It is
    // set to zero separately because a static keeps its value if the test runs again in the same
    // process.
    static UInt32 runs;
    runs = 0;
    Hwi_Params p;
    Hwi_Params_init(&p);
    ASSERT_NE(nullptr, Hwi_create(IntcModel::INTERRUPT_LINE, [](UArg) {
        // The first run leaves the source pending on purpose. Its EOI does not lower the line, so
        // the handler must run again; the second run clears the row, which gives two runs and two
        // EOIs.
        if (++runs == 2u) {
            Jorv_regWrite32(IntcModel::vpdmaStat(IntcModel::ROW_LIST), 0xFFFFFFFFu);
        }
        Jorv_regWrite32(IntcModel::EOI, 3u);
    }, &p));
    Jorv_regWrite32(IntcModel::vpdmaMask(IntcModel::ROW_LIST), 1u);
    Jorv_regWrite32(IntcModel::ENA_SET0, 1u);
    m->raiseListComplete(0u);
    sim::runUntilQuiet();
    EXPECT_EQ(2u, runs);
    EXPECT_EQ(2u, m->eoiCount());
    EXPECT_EQ(3u, m->lastEoi());
}

TEST_F(IntcModelTest, LostInterruptKeepsTheLineLow)
{
    Jorv_regWrite32(IntcModel::ENA_SET0, 1u << 16);
    Jorv_regWrite32(IntcModel::vpdmaMask(IntcModel::ROW_LIST), 0xFFFF0000u);
    m->loseInterrupts(true);
    m->raiseSendInterrupt(2u);
    EXPECT_FALSE(m->lineHigh());
    // The event was raised while interrupts were being lost. The line rises now without a new
    // raise, so the switch holds back the line and not the pending status.
    m->loseInterrupts(false);
    EXPECT_TRUE(m->lineHigh());
}

TEST_F(IntcModelTest, WholeBlockModelAroundTheWindowsKeepsTheRest)
{
    sim::RegModel vpdma("vpdma-block", IntcModel::VPDMA_BASE, 0x400u);
    sim::RegModel top("top-level", IntcModel::REG_BASE, 0x100u);
    sim::busAttach(&vpdma);
    sim::busAttach(&top);
    Jorv_regWrite32(IntcModel::VPDMA_BASE + 0x004u, 0x1234u);     /* list address: the block's */
    // This address lies inside the attached block too. The interrupt model must take the write, so
    // the block's own word at 0x17C stays zero.
    Jorv_regWrite32(IntcModel::vpdmaMask(IntcModel::ROW_LIST), 5u);
    Jorv_regWrite32(IntcModel::REG_BASE + 0x84u, 0x77u);          /* just below the wrapper window */
    EXPECT_EQ(0x1234u, vpdma.peek(0x004u));
    EXPECT_EQ(5u, m->vpdmaMaskWord(IntcModel::ROW_LIST));
    EXPECT_EQ(0u, vpdma.peek(0x17Cu));
    EXPECT_EQ(0x77u, top.peek(0x84u));
    EXPECT_TRUE(sim::busUnmapped().empty());
}

TEST_F(IntcModelTest, PowerOnResetClearsEverything)
{
    // Enable, mask, source and EOI count are all made nonzero first, so that the zeros after the
    // reset prove something.
    Jorv_regWrite32(IntcModel::ENA_SET0, 1u);
    Jorv_regWrite32(IntcModel::vpdmaMask(IntcModel::ROW_LIST), 1u);
    m->raiseListComplete(0u);
    Jorv_regWrite32(IntcModel::EOI, 3u);
    EXPECT_TRUE(m->lineHigh());
    sim::powerOnReset();
    EXPECT_FALSE(m->lineHigh());
    EXPECT_EQ(0u, m->wrapperEnable(0u));
    EXPECT_EQ(0u, m->vpdmaStatus(IntcModel::ROW_LIST));
    EXPECT_EQ(0u, m->vpdmaMaskWord(IntcModel::ROW_LIST));
    EXPECT_EQ(0u, m->eoiCount());
}

} // namespace
