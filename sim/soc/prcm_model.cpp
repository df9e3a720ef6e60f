/*
 * Clock and power manager model; see prcm_model.h.
 */
#include "sim/soc/prcm_model.h"

#include "sim/core/snapshot.h"

namespace sim {

namespace {
constexpr UInt32 MODE_MASK = 0x3u;          /* transition mode / module mode */
constexpr UInt32 MODE_ON = 0x2u;            /* software wake-up / module enable */
constexpr UInt32 CLKACTIVITY = 0x100u;
constexpr UInt32 IDLEST_MASK = 0x30000u;
constexpr UInt32 IDLEST_DISABLED = 0x30000u;

constexpr RegDef kPrcmRegs[] = {
    regPlain(PrcmModel::CLKSTCTRL, 0u, CLKACTIVITY),
    regPlain(PrcmModel::JORVEX_CLKCTRL, 0u, IDLEST_MASK),
    regPlain(PrcmModel::HDMI_CLKCTRL, 0u, IDLEST_MASK),
    regPlain(PrcmModel::I2C02_CLKCTRL, 0u, IDLEST_MASK),
    regPlain(PrcmModel::RSTCTRL, PrcmModel::RSTCTRL_RESET),
};
} // namespace

PrcmModel::PrcmModel() : TableModel("prcm", BASE, SIZE, kPrcmRegs, sizeof kPrcmRegs / sizeof kPrcmRegs[0]) {}

void PrcmModel::reset()
{
    TableModel::reset();
    for (PollSettle &s : settle_) {
        s.reset();
    }
}

// On false, *clock is left unset, so callers must test the result before they use it.
bool PrcmModel::clockOf(UInt32 offset, Clock *clock)
{
    switch (offset) {
    case CLKSTCTRL:
        *clock = Clock::JorvexDomain;
        return true;
    case JORVEX_CLKCTRL:
        *clock = Clock::JorvexModule;
        return true;
    case HDMI_CLKCTRL:
        *clock = Clock::HdmiModule;
        return true;
    case I2C02_CLKCTRL:
        *clock = Clock::I2c02Module;
        return true;
    default:
        return false;
    }
}

void PrcmModel::onWrite(UInt32 offset, UInt32 oldValue, UInt32 newValue, UInt32 written)
{
    (void)oldValue;
    (void)written;
    Clock clock;
    if (!clockOf(offset, &clock)) {
        return;
    }
    PollSettle &s = settle_[index(clock)];
    // PollSettle::reset() clears the fault switch too. It is saved here and put back, so a clock
    // forced to "not ready" stays so when firmware switches it off and on again.
    const bool never = s.never;
    // A write of mode 2 starts the count again even if the clock had already settled, so a
    // repeated enable makes the status read "not ready" once more.
    if ((newValue & MODE_MASK) == MODE_ON) {
        s.start(SETTLE_POLLS);
    } else {
        s.reset(); /* switched off: not ready until the next switch-on */
        s.never = never;
    }
}

UInt32 PrcmModel::onRead(UInt32 offset, UInt32 value)
{
    Clock clock;
    if (!clockOf(offset, &clock)) {
        return value;
    }
    // Any read of a clock register counts as a poll, including the read half of a
    // read-modify-write.
    const bool settled = settle_[index(clock)].poll();
    if (clock == Clock::JorvexDomain) {
        return settled ? (value | CLKACTIVITY) : (value & ~CLKACTIVITY);
    }
    if (settled) {
        return value & ~IDLEST_MASK;
    }
    // Only the returned value is altered; the stored register keeps the mode as written. After a
    // write of 0x2 the first two reads give 0x30000 and the third gives 0x2.
    return (value & ~(IDLEST_MASK | MODE_MASK)) | IDLEST_DISABLED;
}

PrcmModel &prcm()
{
    /* Never destroyed: it stays attached until the process ends. */
    static PrcmModel *model = [] {
        PrcmModel *m = new PrcmModel();
        busAttach(m);
        snapshotByCopy(m);
        return m;
    }();
    return *model;
}

} // namespace sim
