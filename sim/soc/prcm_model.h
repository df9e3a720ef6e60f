/*
 * Model of the clock and power manager registers the platform set-up
 * programs and polls (block at 0x48180000, 8 KB modelled; other offsets are
 * plain memory).
 *
 *   CLKSTCTRL       +0x800   bits 1:0 transition mode; bit 8 clock activity
 *                            (read-only): set from the SETTLE_POLLS-th read
 *                            after a write of mode 2 (software wake-up)
 *   JORVEX_CLKCTRL  +0x820   module clock controls: bits 1:0 module mode,
 *   HDMI_CLKCTRL    +0x824   bits 17:16 idle status (read-only). A written
 *   I2C02_CLKCTRL   +0x1564  mode 2 (enable) takes effect from the
 *                            SETTLE_POLLS-th read on: before that the mode
 *                            reads 0 and the idle status 3 (disabled); then
 *                            the mode reads back and the idle status is 0
 *   RSTCTRL         +0xE10   plain; reset RSTCTRL_RESET (resets asserted)
 *
 * Fault switches (cleared at power-on reset): neverReady(clock, true) keeps
 * that clock's status at "not ready" for ever.
 */
#ifndef SIM_PRCM_MODEL_H
#define SIM_PRCM_MODEL_H

#include "sim/core/regmodel_util.h"

namespace sim {

class PrcmModel : public TableModel {
public:
    static constexpr UInt32 BASE = 0x48180000u;
    static constexpr UInt32 SIZE = 0x2000u;
    static constexpr UInt32 CLKSTCTRL = 0x800u; /* offsets */
    static constexpr UInt32 JORVEX_CLKCTRL = 0x820u;
    static constexpr UInt32 HDMI_CLKCTRL = 0x824u;
    static constexpr UInt32 RSTCTRL = 0xE10u;
    static constexpr UInt32 I2C02_CLKCTRL = 0x1564u;
    static constexpr UInt32 RSTCTRL_RESET = 0x7u;
    static constexpr UInt32 SETTLE_POLLS = 3u;

    enum class Clock { JorvexDomain = 0, JorvexModule, HdmiModule, I2c02Module, Count };

    PrcmModel();
    void reset() override;

    void neverReady(Clock clock, bool on) { settle_[index(clock)].never = on; }
    /* The clock has been requested (written on) and has settled. */
    bool ready(Clock clock) const { return settle_[index(clock)].settled(); }

protected:
    void onWrite(UInt32 offset, UInt32 oldValue, UInt32 newValue, UInt32 written) override;
    UInt32 onRead(UInt32 offset, UInt32 value) override;

private:
    static constexpr size_t index(Clock c) { return static_cast<size_t>(c); }
    static bool clockOf(UInt32 offset, Clock *clock);
    PollSettle settle_[static_cast<size_t>(Clock::Count)];
};

/* The one model, attached to the bus on first use. */
PrcmModel &prcm();

} // namespace sim

#endif
