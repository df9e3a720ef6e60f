/*
 * The simulated register bus: routing (smallest range wins), the write log,
 * unmapped accesses, power-on reset of the models, and the model building
 * blocks the hardware models are made of.
 */
#include <gtest/gtest.h>

#include "tarnos/tarnos_regaccess.h"
#include "sim/core/bus.h"
#include "sim/core/regmodel_util.h"
#include "sim/core/sim.h"
#include "tarnos/tarnos.h"

namespace {

// Drives the register bus through the firmware's accessors, Jorv_regWrite32 and Jorv_regRead32,
// and checks the outcome in the models' stored words, the write log and the list of unmapped
// addresses. Each fixture begins with a power-on reset and then attaches models that live as
// locals or fixture members, so they leave the bus when the test ends. The later tests use a block
// model made of table rows, an interrupt line and a poll counter. Its write hook recomputes the
// line from status and enable, and its read hook mixes the poll result into the ready register.
constexpr UInt32 kBigBase = 0x48200000u;
constexpr UInt32 kBigSize = 0x1000u;
// The small window lies inside the big one, 0x48200100 to 0x4820010F within 0x48200000 to
// 0x48200FFF, so both models claim its addresses.
constexpr UInt32 kSmallBase = 0x48200100u;
constexpr UInt32 kSmallSize = 0x10u;

class BusTest : public ::testing::Test {
protected:
    // The tests index the log and the unmapped list from 0 and expect the first write at tick 0,
    // so records left by an earlier test would break them.
    void SetUp() override { sim::powerOnReset(); }
};

TEST_F(BusTest, UnmappedReadsZeroAndIsRecorded)
{
    Jorv_regWrite32(0x40000010u, 0x55u);
    EXPECT_EQ(Jorv_regRead32(0x40000010u), 0u);
    // The write and the read each add an entry, so one address appears twice: the list is a record
    // of accesses, not a set.
    ASSERT_EQ(sim::busUnmapped().size(), 2u);
    EXPECT_EQ(sim::busUnmapped()[0], 0x40000010u);
    EXPECT_EQ(sim::busUnmapped()[1], 0x40000010u);
    /* Unmapped writes are still in the log: the firmware made them. */
    ASSERT_EQ(sim::busWriteLog().size(), 1u);
    EXPECT_EQ(sim::busWriteLog()[0].value, 0x55u);
}

TEST_F(BusTest, PlainModelIsMemory)
{
    sim::RegModel m("plain", kBigBase, kBigSize);
    sim::busAttach(&m);
    Jorv_regWrite32(kBigBase + 0x20u, 0xDEADBEEFu);
    EXPECT_EQ(Jorv_regRead32(kBigBase + 0x20u), 0xDEADBEEFu);
    EXPECT_EQ(m.peek(0x20u), 0xDEADBEEFu);
    EXPECT_TRUE(sim::busUnmapped().empty());
}

/* The smallest range holding the address wins, whatever the attach order. */
class BusOverlapTest : public BusTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BusOverlapTest, SmallestRangeWins)
{
    sim::RegModel big("big", kBigBase, kBigSize);
    sim::RegModel small("small", kSmallBase, kSmallSize);
    if (GetParam()) {
        sim::busAttach(&big);
        sim::busAttach(&small);
    } else {
        sim::busAttach(&small);
        sim::busAttach(&big);
    }
    struct Case {
        UInt32 addr;
        sim::RegModel *owner;
    };
    // The addresses sit on both sides of each edge: 0x482000FC is big, 0x48200100 and 0x4820010C
    // are small, 0x48200110 is big again. Ranges exclude their end, so 0x48201000 belongs to no
    // model.
    const Case cases[] = {
        {kSmallBase - 4u, &big},
        {kSmallBase, &small},
        {kSmallBase + kSmallSize - 4u, &small},
        {kSmallBase + kSmallSize, &big},
        {kBigBase, &big},
        {kBigBase + kBigSize - 4u, &big},
        {kBigBase + kBigSize, nullptr},
    };
    // Each case writes a different value, so a word left by an earlier case cannot pass for this
    // one's.
    UInt32 value = 1u;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.addr);
        EXPECT_EQ(sim::busFind(c.addr), c.owner);
        Jorv_regWrite32(c.addr, value);
        if (c.owner != nullptr) {
            // peek() takes an offset from the model's own base: 0x48200110 is offset 0x110 in the
            // big model.
            EXPECT_EQ(c.owner->peek(c.addr - c.owner->base()), value);
        }
        ++value;
    }
    /* The big model's word under the small window was never written. */
    EXPECT_EQ(big.peek(kSmallBase - kBigBase), 0u);
}

INSTANTIATE_TEST_SUITE_P(AttachOrder, BusOverlapTest, ::testing::Bool());

TEST_F(BusTest, TwoModelsOnOneRangeAreASetupError)
{
    // The threadsafe style runs the test program again for the child instead of going on from a
    // fork. googletest puts its flags back after the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sim::RegModel a("a", kBigBase, kBigSize);
    sim::RegModel b("b", kBigBase, kBigSize);
    sim::busAttach(&a);
    // Equal ranges leave the smallest-range rule without a winner. The first attach stays outside
    // the death statement, so a failure there cannot be taken for the expected one.
    EXPECT_DEATH(sim::busAttach(&b), "two models on one range");
}

TEST_F(BusTest, WriteLogIsOrderedWithTicks)
{
    sim::RegModel m("plain", kBigBase, kBigSize);
    sim::busAttach(&m);
    Jorv_regWrite32(kBigBase + 0x8u, 1u);
    // Time moves from tick 0 to 5 here, so the first write carries tick 0 and the second tick 5.
    sim::advance(5);
    Jorv_regWrite32(kBigBase + 0x4u, 2u);
    Jorv_regWrite32(0x40000000u, 3u);
    Jorv_regWrite32(kBigBase + 0x8u, 4u);

    const std::vector<sim::BusWrite> &log = sim::busWriteLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].addr, kBigBase + 0x8u);
    EXPECT_EQ(log[0].tick, 0u);
    EXPECT_EQ(log[1].tick, 5u);
    EXPECT_EQ(log[2].addr, 0x40000000u);
    EXPECT_EQ(log[3].value, 4u);

    /* [lo, hi): the word at hi is excluded. */
    std::vector<sim::BusWrite> in = sim::busWritesIn(kBigBase + 0x4u, kBigBase + 0x8u);
    // The log holds offsets 8, 4, an unmapped address and 8 again; only the write of 2 at offset 4
    // lies in the range.
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].value, 2u);
    in = sim::busWritesIn(kBigBase, kBigBase + kBigSize);
    // The result keeps the order of the writes, not of the addresses: 1, 2, 4. The 3 went to
    // 0x40000000, outside the range.
    ASSERT_EQ(in.size(), 3u);
    EXPECT_EQ(in[0].value, 1u);
    EXPECT_EQ(in[1].value, 2u);
    EXPECT_EQ(in[2].value, 4u);

    sim::busClearLog();
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_TRUE(sim::busUnmapped().empty());
}

/* A model with a power-on value that is not 0. */
constexpr sim::RegDef kResetRegs[] = {sim::regPlain(0x0u, 0xA5u)};

TEST_F(BusTest, PowerOnResetResetsModelsAndClearsRecords)
{
    sim::TableModel m("resettable", kBigBase, kBigSize, kResetRegs, 1);
    sim::busAttach(&m);
    EXPECT_EQ(Jorv_regRead32(kBigBase), 0xA5u);
    Jorv_regWrite32(kBigBase, 0x1u);
    // Offset 0x40 has no row in the table. It acts as plain memory and goes back to 0 at the
    // reset, while offset 0 goes back to 0xA5.
    Jorv_regWrite32(kBigBase + 0x40u, 0x2u);
    (void)Jorv_regRead32(0x40000000u);

    sim::powerOnReset();

    // The model is still attached after the reset: on an empty bus this read would give 0 and
    // leave an entry in the unmapped list checked below.
    EXPECT_EQ(Jorv_regRead32(kBigBase), 0xA5u);
    EXPECT_EQ(Jorv_regRead32(kBigBase + 0x40u), 0u);
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_TRUE(sim::busUnmapped().empty());
}

TEST_F(BusTest, DestroyedModelIsDetached)
{
    {
        sim::RegModel m("local", kBigBase, kBigSize);
        sim::busAttach(&m);
        EXPECT_EQ(sim::busFind(kBigBase), &m);
    }
    EXPECT_EQ(sim::busFind(kBigBase), nullptr);
    (void)Jorv_regRead32(kBigBase);
    EXPECT_EQ(sim::busUnmapped().size(), 1u);
}

/* ------------------------------------------------------- building blocks */
constexpr UInt32 kStatus = 0x00u;
constexpr UInt32 kEnaSet = 0x04u;
constexpr UInt32 kEnaClr = 0x08u;
constexpr UInt32 kEnable = 0x0Cu;
constexpr UInt32 kCtrl = 0x10u;
constexpr UInt32 kReady = 0x14u;
constexpr UInt32 kIrqLine = 40u;

// Both aliases act on kEnable. In kCtrl, bit 0x1 is the strobe and bit 0x100 is kept; in kReady,
// writes cannot change bit 0x1.
constexpr sim::RegDef kBlockRegs[] = {
    sim::regStatusW1c(kStatus),
    sim::regSetAlias(kEnaSet, kEnable),
    sim::regClearAlias(kEnaClr, kEnable),
    sim::regStrobe(kCtrl, 0x1u, 0x100u),
    sim::regPlain(kReady, 0x0u, 0x1u),
};

class BlockModel : public sim::TableModel {
public:
    BlockModel() : TableModel("block", kBigBase, 0x20u, kBlockRegs, sizeof kBlockRegs / sizeof kBlockRegs[0]) {}
    // The base class restores only the table's registers. The line, the poll counter and the start
    // count live beside the table and must be reset here, or they would outlast a power-on.
    void reset() override
    {
        TableModel::reset();
        irq.reset();
        ready.reset();
        starts = 0;
    }
    // Status bits cannot be set by a register write, so the model sets them itself. No write hook
    // runs for that, hence the line is updated here as well.
    void raiseEvent(UInt32 bits)
    {
        setBits(kStatus, bits);
        irq.update(peek(kStatus), peek(kEnable));
    }
    sim::IrqLine irq{kIrqLine};
    sim::PollSettle ready;
    int starts = 0;

protected:
    void onWrite(UInt32 offset, UInt32, UInt32, UInt32 written) override
    {
        // The start bit is looked for in the written word, because the stored one reads back 0 for
        // a strobe.
        if (offset == kCtrl && (written & 0x1u) != 0u) {
            ++starts;
            ready.start(3);
        }
        // Runs after every write, since kStatus, kEnaSet and kEnaClr each change one of the two
        // inputs. Enabling a status that is already pending therefore raises the line.
        irq.update(peek(kStatus), peek(kEnable));
    }
    UInt32 onRead(UInt32 offset, UInt32 value) override
    {
        // The offset is compared first, so reads of other registers do not use up polls. Bit 0 is
        // added to the returned value only; the stored word stays as it is.
        return (offset == kReady && ready.poll()) ? (value | 0x1u) : value;
    }
};

class BlockTest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        sim::busAttach(&model);
    }
    UInt32 reg(UInt32 off) { return Jorv_regRead32(kBigBase + off); }
    void put(UInt32 off, UInt32 v) { Jorv_regWrite32(kBigBase + off, v); }
    BlockModel model;
};

TEST_F(BlockTest, StatusIsWriteOneToClearAndNeverSetByWrites)
{
    // Status is 0 here, so writing ones has nothing to clear. Later 0x6 with 0x2 written leaves
    // 0x4.
    put(kStatus, 0xFFu);
    EXPECT_EQ(reg(kStatus), 0u);
    model.raiseEvent(0x6u);
    put(kStatus, 0x2u);
    EXPECT_EQ(reg(kStatus), 0x4u);
}

TEST_F(BlockTest, EnableSetAndClearPairs)
{
    // 0x3 then 0x8 give 0xB, and clearing 0x1 gives 0xA. Reading either alias returns the enable
    // register.
    put(kEnaSet, 0x3u);
    put(kEnaSet, 0x8u);
    EXPECT_EQ(reg(kEnable), 0xBu);
    put(kEnaClr, 0x1u);
    EXPECT_EQ(reg(kEnable), 0xAu);
    EXPECT_EQ(reg(kEnaSet), 0xAu);
    EXPECT_EQ(reg(kEnaClr), 0xAu);
}

TEST_F(BlockTest, StrobeActsAndReadsBackZeroReadOnlyBitsStay)
{
    put(kCtrl, 0x101u);
    EXPECT_EQ(model.starts, 1);
    EXPECT_EQ(reg(kCtrl), 0x100u);
    put(kReady, 0xFFu);
    // Read with peek(), as a bus read passes through onRead(), which may add bit 0 to the value.
    EXPECT_EQ(model.peek(kReady), 0xFEu);
}

TEST_F(BlockTest, ReadySettlesOnTheThirdPollAndNeverWithTheFault)
{
    // The strobe calls start(3): two reads are not ready, the third is, and the bit then stays.
    put(kCtrl, 0x1u);
    EXPECT_EQ(reg(kReady) & 1u, 0u);
    EXPECT_EQ(reg(kReady) & 1u, 0u);
    EXPECT_EQ(reg(kReady) & 1u, 1u);
    EXPECT_EQ(reg(kReady) & 1u, 1u);

    model.ready.never = true;
    put(kCtrl, 0x1u);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(reg(kReady) & 1u, 0u);
    }
}

int gIrqCount;
// Writing ones clears the block model's status, and its write hook then lowers the line. With a
// plain model the same write only marks in the log when the handler ran.
void clearingHandler(UArg)
{
    ++gIrqCount;
    Jorv_regWrite32(kBigBase + kStatus, 0xFFFFFFFFu);
}

TEST_F(BlockTest, InterruptLineFollowsStatusAndEnable)
{
    gIrqCount = 0;
    Hwi_Handle hwi = Hwi_create(kIrqLine, clearingHandler, nullptr);
    ASSERT_NE(hwi, nullptr);
    ASSERT_TRUE(sim::runInTask([&] {
        model.raiseEvent(0x1u);      /* not enabled: no interrupt */
        (void)reg(kStatus);
        EXPECT_EQ(gIrqCount, 0);
        // Status 0x1 is still pending, so this write raises the line. The handler runs at the next
        // register access, which is why a status read comes before each check of the count.
        put(kEnaSet, 0x1u);          /* enabling a pending status raises the line */
        (void)reg(kStatus);
        EXPECT_EQ(gIrqCount, 1);
        EXPECT_FALSE(model.irq.high());

        model.irq.lost = true;       /* fault: the interrupt never arrives */
        // The enable bit is still set from above, so without the fault this event would bring the
        // count to 2.
        model.raiseEvent(0x1u);
        (void)reg(kStatus);
        EXPECT_EQ(gIrqCount, 1);
    }));
    Hwi_delete(&hwi);
}

TEST_F(BusTest, PendingInterruptRunsBeforeTheRegisterAccess)
{
    sim::RegModel m("plain", kBigBase, kBigSize);
    sim::busAttach(&m);
    gIrqCount = 0;
    Hwi_Handle hwi = Hwi_create(kIrqLine, clearingHandler, nullptr);
    ASSERT_NE(hwi, nullptr);
    ASSERT_TRUE(sim::runInTask([&] {
        // Raising only makes the interrupt pending. The write below is the interrupt point, so the
        // handler's write is logged before the 7.
        sim::raiseInterrupt(kIrqLine);
        Jorv_regWrite32(kBigBase + 0x4u, 7u);
    }));
    EXPECT_EQ(gIrqCount, 1);
    /* The handler's write came first: it ran at the access's interrupt point. */
    const std::vector<sim::BusWrite> &log = sim::busWriteLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].addr, kBigBase + kStatus);
    EXPECT_EQ(log[1].addr, kBigBase + 0x4u);
    Hwi_delete(&hwi);
}

} // namespace
