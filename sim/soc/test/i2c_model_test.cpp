/*
 * The I2C controller model on its own, driven register by register as a
 * driver would: status levels and write-1-to-clear, the interrupt line,
 * start / repeated start / stop, the receive FIFO, soft reset and faults.
 */
#include <gtest/gtest.h>

#include "sim/core/bus.h"
#include "sim/soc/i2c_model.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace {

// Each test plays the driver through rd and wr on one controller's registers and judges the result
// from the status word, the interrupt line and the bus transcript. A transfer starts with startTx,
// moves on with each data register write or read, and ends in a stop, a soft reset or a fault. The
// bus keeps the transcript across the transfers of a test, so the string compared at the end
// covers all of them in order.
constexpr UInt32 kInst = 2u;
constexpr UInt32 B = 0x4819C000u;
constexpr UInt32 SYSC = 0x10u, IE = 0x84u, STAT = 0x88u, SYSS = 0x90u, CNT = 0x98u, DATA = 0x9Cu, CON = 0xA4u,
                 SA = 0xACu;
constexpr UInt32 AL = 0x1u, NACK = 0x2u, ARDY = 0x4u, RRDY = 0x8u, XRDY = 0x10u, BB = 0x1000u;
// TX_START and TX_START_NOSTOP differ only in bit 0x2, the stop request. Without it the bus stays
// held after the last byte, and the next start shows as "Sr". RX_START lacks bit 0x200, which
// makes the transfer a write.
constexpr UInt32 TX_START = 0x8603u, TX_START_NOSTOP = 0x8601u, RX_START = 0x8403u;

class I2cModelTest : public SimTest {
protected:
    void SetUp() override
    {
        sim::attachI2cModels();
        sim::i2cBus(kInst).attach(&dev_);
    }
    static UInt32 rd(UInt32 off) { return sim::busRead(B + off); }
    static void wr(UInt32 off, UInt32 v) { sim::busWrite(B + off, v); }
    // The CON write comes last because it starts the transfer, with the address and count already
    // in place. No data moves yet: the test supplies the bytes through DATA.
    void startTx(UInt8 addr, UInt32 count, UInt32 con = TX_START)
    {
        wr(SA, addr);
        wr(CNT, count);
        wr(CON, con);
    }
    sim::I2cControllerModel &ctl() { return sim::i2cController(kInst); }
    // The first byte written selects a register and the next is stored there, so 07 then 99 leaves
    // 0x99 in register 0x07. Reads continue from the selected register.
    sim::I2cRegDevice dev_{"dev", 0x50u};
};

TEST_F(I2cModelTest, TransmitRaisesLevelsAndTheLineFollowsTheEnables)
{
    wr(IE, XRDY | ARDY);
    startTx(0x50u, 2u);
    EXPECT_EQ(rd(STAT), XRDY | BB);
    EXPECT_TRUE(ctl().lineHigh());
    wr(STAT, XRDY); /* bytes still wanted: set again */
    EXPECT_EQ(rd(STAT) & XRDY, XRDY);
    wr(DATA, 0x07u);
    wr(STAT, XRDY);
    wr(DATA, 0x99u); /* last byte: stop, access ready */
    EXPECT_EQ(rd(STAT) & (ARDY | BB), ARDY);
    wr(STAT, 0xFFFFu);
    EXPECT_EQ(rd(STAT), 0u);
    EXPECT_FALSE(ctl().lineHigh());
    EXPECT_EQ(dev_.peekReg(0x07u), 0x99u);
    EXPECT_EQ(sim::i2cBus(kInst).transcript(), "S 50W+ 07+ 99+ P");
    // The five log entries are S, 50W+, 07+, 99+ and P; a sixth would mean the late byte reached
    // the bus.
    wr(DATA, 0x55u); /* nothing expects it: dropped */
    EXPECT_EQ(sim::i2cBus(kInst).log().size(), 5u);
}

TEST_F(I2cModelTest, RepeatedStartReceiveAndFifo)
{
    dev_.pokeReg(0x10u, 0xA1u);
    dev_.pokeReg(0x11u, 0xB2u);
    startTx(0x50u, 1u, TX_START_NOSTOP);
    wr(DATA, 0x10u);
    EXPECT_EQ(rd(STAT), ARDY | BB); /* no stop: the bus stays held */
    wr(STAT, 0xFFFFu);
    wr(CNT, 2u);
    // Starting while the bus is held gives a repeated start, and the device still has register
    // 0x10 selected from the write before it.
    wr(CON, RX_START);
    EXPECT_EQ(rd(STAT), RRDY); /* both bytes in the FIFO, stop sent */
    EXPECT_EQ(rd(DATA), 0xA1u);
    EXPECT_EQ(rd(STAT), RRDY);
    EXPECT_EQ(rd(DATA), 0xB2u);
    // RRDY is still set with the FIFO empty because nothing has written it back to STAT since the
    // bytes arrived.
    EXPECT_EQ(rd(STAT), RRDY | ARDY); /* drained: access ready */
    EXPECT_EQ(sim::i2cBus(kInst).transcript(), "S 50W+ 10+ Sr 50R+ =a1+ =b2- P");
}

TEST_F(I2cModelTest, NackHoldsTheBusUntilAStop)
{
    startTx(0x51u, 1u);
    EXPECT_EQ(rd(STAT), NACK | BB);
    wr(CON, 0x0002u);
    EXPECT_EQ(rd(STAT), NACK);
    // Here the device accepts its address but refuses the register byte, so the NACK comes from
    // the data phase, not from an absent device as above.
    dev_.nackRegs.insert(0x03u);
    wr(STAT, 0xFFFFu);
    startTx(0x50u, 2u);
    wr(DATA, 0x03u);
    EXPECT_EQ(rd(STAT) & NACK, NACK);
    wr(CON, 0x8002u);
    EXPECT_EQ(sim::i2cBus(kInst).transcript(), "S 51W- P S 50W+ 03- P");
}

TEST_F(I2cModelTest, SoftResetReleasesTheBusWithoutAStop)
{
    startTx(0x50u, 2u, TX_START_NOSTOP);
    EXPECT_TRUE(sim::i2cBus(kInst).held());
    // XRDY is already pending from the start, so enabling it afterwards is enough to raise the
    // line.
    wr(IE, XRDY);
    EXPECT_TRUE(ctl().lineHigh());
    wr(SYSC, 0x2u);
    EXPECT_FALSE(sim::i2cBus(kInst).held());
    EXPECT_FALSE(ctl().lineHigh());
    EXPECT_EQ(rd(IE), 0u);
    EXPECT_EQ(rd(SYSS), 1u);
    EXPECT_EQ(ctl().softResets(), 1u);
    EXPECT_EQ(sim::i2cBus(kInst).transcript(), "S 50W+");
}

TEST_F(I2cModelTest, FaultSwitchesAndTheirReset)
{
    ctl().arbitrationLoss = true;
    startTx(0x50u, 1u);
    EXPECT_EQ(rd(STAT), AL);
    ctl().arbitrationLoss = false;
    ctl().stuckBusy = true;
    wr(STAT, 0xFFFFu);
    EXPECT_EQ(rd(STAT), BB);
    ctl().resetNeverDone = true;
    EXPECT_EQ(rd(SYSS), 0u);
    // Only the completion status is withheld: the byte and the stop still reach the bus, as the
    // transcript shows.
    ctl().lostCompletion = true;
    ctl().stuckBusy = false;
    startTx(0x50u, 1u);
    wr(DATA, 0x01u);
    EXPECT_EQ(rd(STAT) & ARDY, 0u);
    ctl().loseInterrupts(true);
    wr(IE, 0xFFFFu);
    EXPECT_FALSE(ctl().lineHigh());
    EXPECT_EQ(sim::i2cBus(kInst).transcript(), "AL S 50W+ 01+ P");

    // resetNeverDone and lostCompletion are still on at this point, so the check below shows the
    // reset turning them off.
    sim::powerOnReset();
    EXPECT_FALSE(ctl().arbitrationLoss || ctl().stuckBusy || ctl().lostCompletion || ctl().resetNeverDone);
    EXPECT_TRUE(sim::i2cBus(kInst).log().empty());
    EXPECT_EQ(sim::i2cBus(kInst).find(0x50u), &dev_); /* devices stay attached */
}

} // namespace
