/*
 * Model of the video subsystem's interrupt wrapper (output 3, this core's
 * line 61) and of the VPDMA engine's interrupt register set 3.
 *
 * Two small register windows, attached on exactly the registers they model
 * so that a whole-block model of the top level or of the VPDMA can sit
 * around them (the smallest range holding an address wins):
 *   wrapper  0x48100088 .. 0x481000A3  INTC_INTR3_STATUS_ENA0/1, ENA_SET0/1,
 *                                      ENA_CLR0/1, INTC_EOI
 *   VPDMA    0x4810D130 .. 0x4810D17F  INT3_CHANNEL0..6_INT_STAT/MASK,
 *                                      INT3_CLIENT0/1_INT_STAT/MASK,
 *                                      INT3_LIST0_INT_STAT/MASK
 *
 * Behaviour:
 *  - VPDMA rows (0..6 channel registers, 7..8 client registers, 9 the list
 *    register): STAT holds the raw events whatever the mask (write 1 to
 *    clear), MASK is plain read/write (1 = source enabled). A row's bit is
 *    "pending" while STAT & MASK has it.
 *  - Each pending VPDMA bit drives one wrapper input bit (level):
 *      list register bits 0..15 (list l complete 2l, notify 2l+1) -> set 0 same bit
 *      list register bits 16..31 (send interrupt s = bit 16+s)   -> set 0 bit 16
 *      channel register i (channels 32i .. 32i+31)               -> set 1 bit i
 *      client registers 0 and 1                                  -> set 1 bit 7
 *  - Wrapper-only sources (raiseWrapperEvent) latch their raw bit until the
 *    firmware writes 1 to it in INTC_INTR3_STATUS_ENAn.
 *  - raw(set) = latched(set) | VPDMA-driven(set). STATUS_ENAn reads
 *    raw & enable; writing 1 clears latched bits (a VPDMA-driven bit stays
 *    until its VPDMA status is cleared or masked).
 *  - ENA_SETn: write 1 enables; ENA_CLRn: write 1 disables; both read back
 *    the enable word.
 *  - INTC_EOI: write-only, counted (eoiCount, lastEoi); reads 0.
 *  - Line 61 is held high (sim::setInterruptLevel) while any
 *    raw & enable bit is set in either set, low otherwise.
 *
 * Switches: loseInterrupts(true) keeps the line low whatever the status
 * (a lost interrupt).
 */
#ifndef SIM_INTC_MODEL_H
#define SIM_INTC_MODEL_H

#include <functional>

#include "sim/core/bus.h"
#include "tarnos/tarnos_std.h"

namespace sim {

class IntcModel {
public:
    /* Register addresses (absolute). */
    static constexpr UInt32 REG_BASE = 0x48100000u;
    static constexpr UInt32 WRAPPER_BASE = REG_BASE + 0x88u;
    static constexpr UInt32 WRAPPER_SIZE = 0xA4u - 0x88u;
    static constexpr UInt32 STATUS_ENA0 = REG_BASE + 0x88u;
    static constexpr UInt32 STATUS_ENA1 = REG_BASE + 0x8Cu;
    static constexpr UInt32 ENA_SET0 = REG_BASE + 0x90u;
    static constexpr UInt32 ENA_SET1 = REG_BASE + 0x94u;
    static constexpr UInt32 ENA_CLR0 = REG_BASE + 0x98u;
    static constexpr UInt32 ENA_CLR1 = REG_BASE + 0x9Cu;
    static constexpr UInt32 EOI = REG_BASE + 0xA0u;

    static constexpr UInt32 VPDMA_BASE = REG_BASE + 0xD000u;
    static constexpr UInt32 VPDMA_INT_BASE = VPDMA_BASE + 0x130u;
    static constexpr UInt32 VPDMA_INT_SIZE = 0x180u - 0x130u;
    static constexpr UInt32 NUM_VPDMA_ROWS = 10u;  /* 0..6 channel, 7..8 client, 9 list */
    static constexpr UInt32 ROW_CLIENT0 = 7u;
    static constexpr UInt32 ROW_LIST = 9u;
    /* STAT of row r at vpdmaStat(r), its MASK 4 bytes above. */
    static constexpr UInt32 vpdmaStat(UInt32 row) { return VPDMA_INT_BASE + 8u * row; }
    static constexpr UInt32 vpdmaMask(UInt32 row) { return VPDMA_INT_BASE + 8u * row + 4u; }

    static constexpr UInt32 INTERRUPT_LINE = 61u;

    IntcModel();

    /* ------------------------------------------- events (other models, tests) */
    /* VPDMA list l (0..7) completed: list register bit 2l. */
    void raiseListComplete(UInt32 list);
    /* VPDMA list l (0..7) notify: list register bit 2l + 1. */
    void raiseListNotify(UInt32 list);
    /* VPDMA send interrupt n (0..15): list register bit 16 + n. */
    void raiseSendInterrupt(UInt32 n);
    /* VPDMA channel c (0..223): channel register c / 32, bit c % 32. */
    void raiseChannelEvent(UInt32 channel);
    /* VPDMA client c (0..63): client register c / 32, bit c % 32. */
    void raiseClientEvent(UInt32 client);
    /* Any VPDMA status bit: row 0..9 as above, bit 0..31. */
    void raiseVpdmaEvent(UInt32 row, UInt32 bit);
    /* A wrapper-only source (processing-block errors: set 1 bits 16..25;
     * other events: set 0 bits 17 + 2e): latched in set 0 or 1, bit 0..31. */
    void raiseWrapperEvent(UInt32 set, UInt32 bit);

    /* ------------------------------------------------------- observation */
    UInt32 vpdmaStatus(UInt32 row) const { return vpdmaStat_[row]; }
    UInt32 vpdmaMaskWord(UInt32 row) const { return vpdmaMask_[row]; }
    UInt32 wrapperEnable(UInt32 set) const { return enable_[set]; }
    UInt32 wrapperRaw(UInt32 set) const;      /* latched | VPDMA-driven */
    UInt32 wrapperPending(UInt32 set) const { return wrapperRaw(set) & enable_[set]; }
    bool lineHigh() const { return line_; }
    UInt32 eoiCount() const { return eoiCount_; }
    UInt32 lastEoi() const { return lastEoi_; }

    /* ------------------------------------------------------------ faults */
    void loseInterrupts(bool on);
    /* Holds delivery: the line stays low while events collect in the status
     * registers; releasing it delivers what is pending in one interrupt. */
    void holdDelivery(bool on) { loseInterrupts(on); }

    /* Called after every firmware write to one of the modelled registers
     * (address, value), e.g. to raise an event in the middle of a
     * registration. Cleared by reset(). */
    void setWriteHook(const std::function<void(UInt32, UInt32)> &hook) { hook_ = hook; }

    /* Power-on state: everything 0, line low. Registered as a reset hook. */
    void reset();

    /* Bus side (used by the two register windows). */
    UInt32 wrapperRead(UInt32 offset);
    void wrapperWrite(UInt32 offset, UInt32 value);
    UInt32 vpdmaRead(UInt32 offset);
    void vpdmaWrite(UInt32 offset, UInt32 value);

private:
    friend IntcModel &intc();
    void update();
    void afterWrite(UInt32 addr, UInt32 value);

    class Window : public RegModel {
    public:
        Window(IntcModel *owner, const char *name, UInt32 base, UInt32 size, bool wrapper);
        UInt32 read(UInt32 offset) override;
        void write(UInt32 offset, UInt32 value) override;
        void reset() override;
    private:
        IntcModel *owner_;
        bool wrapper_;
    };

    UInt32 vpdmaStat_[NUM_VPDMA_ROWS];
    UInt32 vpdmaMask_[NUM_VPDMA_ROWS];
    UInt32 latched_[2];
    UInt32 enable_[2];
    UInt32 eoiCount_;
    UInt32 lastEoi_;
    bool line_;
    bool lose_;
    std::function<void(UInt32, UInt32)> hook_;
    Window wrapperWin_;
    Window vpdmaWin_;
};

/* The one model, attached to the bus on first use. */
IntcModel &intc();

} // namespace sim

#endif
