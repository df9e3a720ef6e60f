/*
 * Interrupt wrapper (output 3) and VPDMA interrupt set 3 model; see intc_model.h.
 */
#include "sim/soc/intc_model.h"

#include <cstring>

#include "sim/core/sim.h"
#include "sim/core/snapshot.h"

namespace sim {

namespace {

// Turns raised events and firmware register writes into the level of one interrupt line. Two bus
// windows forward their accesses to one shared model, where VPDMA status and mask rows, latched
// wrapper bits and the enable words are stored; raw and pending words are derived from them on
// demand. Events and writes change that state first and then go through update(), which recomputes
// the line. intc() builds the single instance on first use.
constexpr UInt32 OFF_STATUS_ENA0 = 0x00u;
constexpr UInt32 OFF_STATUS_ENA1 = 0x04u;
constexpr UInt32 OFF_ENA_SET0 = 0x08u;
constexpr UInt32 OFF_ENA_SET1 = 0x0Cu;
constexpr UInt32 OFF_ENA_CLR0 = 0x10u;
constexpr UInt32 OFF_ENA_CLR1 = 0x14u;
constexpr UInt32 OFF_EOI = 0x18u;

constexpr UInt32 LIST_BITS_MASK = 0x0000FFFFu;   /* list complete / notify bits */
constexpr UInt32 SI_BITS_MASK = 0xFFFF0000u;     /* send interrupts 0..15 */
constexpr UInt32 WRAPPER_SI_BIT = 16u;
constexpr UInt32 WRAPPER_CLIENT_BIT = 7u;

} // namespace

IntcModel::Window::Window(IntcModel *owner, const char *name, UInt32 base, UInt32 size, bool wrapper)
    : RegModel(name, base, size), owner_(owner), wrapper_(wrapper)
{
}

UInt32 IntcModel::Window::read(UInt32 offset)
{
    return wrapper_ ? owner_->wrapperRead(offset) : owner_->vpdmaRead(offset);
}

void IntcModel::Window::write(UInt32 offset, UInt32 value)
{
    if (wrapper_) {
        owner_->wrapperWrite(offset, value);
    } else {
        owner_->vpdmaWrite(offset, value);
    }
}

void IntcModel::Window::reset()
{
    owner_->reset();
}

// The windows only keep the owner pointer while they are constructed, so passing it before the
// arrays below are cleared reads nothing unset.
IntcModel::IntcModel()
    : eoiCount_(0), lastEoi_(0), line_(false), lose_(false),
      wrapperWin_(this, "intc-wrapper", WRAPPER_BASE, WRAPPER_SIZE, true),
      vpdmaWin_(this, "vpdma-int3", VPDMA_INT_BASE, VPDMA_INT_SIZE, false)
{
    memset(vpdmaStat_, 0, sizeof(vpdmaStat_));
    memset(vpdmaMask_, 0, sizeof(vpdmaMask_));
    memset(latched_, 0, sizeof(latched_));
    memset(enable_, 0, sizeof(enable_));
}

// Both windows forward their reset here, so it may run twice in a row; the second pass finds line_
// already false and does not signal the line again.
void IntcModel::reset()
{
    memset(vpdmaStat_, 0, sizeof(vpdmaStat_));
    memset(vpdmaMask_, 0, sizeof(vpdmaMask_));
    memset(latched_, 0, sizeof(latched_));
    memset(enable_, 0, sizeof(enable_));
    eoiCount_ = 0;
    lastEoi_ = 0;
    lose_ = false;
    hook_ = nullptr;
    if (line_) {
        line_ = false;
        setInterruptLevel(INTERRUPT_LINE, false);
    }
}

UInt32 IntcModel::wrapperRaw(UInt32 set) const
{
    // Derived afresh on each call: a VPDMA-driven bit disappears once its status or mask bit goes,
    // while a latched bit stays until it is written.
    UInt32 raw = latched_[set];
    if (set == 0u) {
        const UInt32 pend = vpdmaStat_[ROW_LIST] & vpdmaMask_[ROW_LIST];
        raw |= pend & LIST_BITS_MASK;
        // All sixteen send interrupts share one wrapper bit: number 3 sets list register bit 19
        // and appears here as set 0 bit 16, so only the list register tells them apart.
        if ((pend & SI_BITS_MASK) != 0u) {
            raw |= 1u << WRAPPER_SI_BIT;
        }
    } else {
        // The row number is also the wrapper bit: channel 70 sits in row 2, bit 6, and drives set
        // 1 bit 2.
        for (UInt32 row = 0; row < ROW_CLIENT0; row++) {
            if ((vpdmaStat_[row] & vpdmaMask_[row]) != 0u) {
                raw |= 1u << row;
            }
        }
        if (((vpdmaStat_[ROW_CLIENT0] & vpdmaMask_[ROW_CLIENT0]) |
             (vpdmaStat_[ROW_CLIENT0 + 1u] & vpdmaMask_[ROW_CLIENT0 + 1u])) != 0u) {
            raw |= 1u << WRAPPER_CLIENT_BIT;
        }
    }
    return raw;
}

void IntcModel::update()
{
    // The switch gates the line alone. Status keeps collecting, so the update() after switching it
    // off raises the line if anything is pending.
    const bool high = !lose_ && ((wrapperPending(0) | wrapperPending(1)) != 0u);
    // Only a change of level is reported; a second event while the line is high makes no further
    // call.
    if (high != line_) {
        line_ = high;
        setInterruptLevel(INTERRUPT_LINE, high);
    }
}

// The line is settled before the hook runs, so the hook sees the effect of the write. It also runs
// for writes that changed no register.
void IntcModel::afterWrite(UInt32 addr, UInt32 value)
{
    update();
    if (hook_) {
        /* Copy: the hook may replace itself. */
        std::function<void(UInt32, UInt32)> hook = hook_;
        hook(addr, value);
    }
}

UInt32 IntcModel::wrapperRead(UInt32 offset)
{
    switch (offset) {
    case OFF_STATUS_ENA0: return wrapperPending(0);
    case OFF_STATUS_ENA1: return wrapperPending(1);
    case OFF_ENA_SET0:
    case OFF_ENA_CLR0: return enable_[0];
    case OFF_ENA_SET1:
    case OFF_ENA_CLR1: return enable_[1];
    default: return 0u;   /* EOI is write-only */
    }
}

void IntcModel::wrapperWrite(UInt32 offset, UInt32 value)
{
    switch (offset) {
    case OFF_STATUS_ENA0: latched_[0] &= ~value; break;
    case OFF_STATUS_ENA1: latched_[1] &= ~value; break;
    case OFF_ENA_SET0: enable_[0] |= value; break;
    case OFF_ENA_SET1: enable_[1] |= value; break;
    case OFF_ENA_CLR0: enable_[0] &= ~value; break;
    case OFF_ENA_CLR1: enable_[1] &= ~value; break;
    // An EOI is only recorded. It clears no status, so the line stays high while something is
    // pending.
    case OFF_EOI:
        eoiCount_++;
        lastEoi_ = value;
        break;
    default: break;
    }
    afterWrite(WRAPPER_BASE + offset, value);
}

UInt32 IntcModel::vpdmaRead(UInt32 offset)
{
    // A row takes eight bytes, status first: offset 0x4C gives row 9 with remainder 4, the list
    // register's mask.
    const UInt32 row = offset / 8u;
    if (row >= NUM_VPDMA_ROWS) {
        return 0u;
    }
    return ((offset % 8u) == 0u) ? vpdmaStat_[row] : vpdmaMask_[row];
}

void IntcModel::vpdmaWrite(UInt32 offset, UInt32 value)
{
    const UInt32 row = offset / 8u;
    if (row < NUM_VPDMA_ROWS) {
        if ((offset % 8u) == 0u) {
            vpdmaStat_[row] &= ~value;   /* write 1 to clear */
        } else {
            vpdmaMask_[row] = value;
        }
    }
    afterWrite(VPDMA_INT_BASE + offset, value);
}

void IntcModel::raiseVpdmaEvent(UInt32 row, UInt32 bit)
{
    if (row >= NUM_VPDMA_ROWS || bit >= 32u) {
        return;
    }
    // The status bit is set even when masked; unmasking it later raises the line through the
    // update() after that write, if the wrapper bit is enabled.
    vpdmaStat_[row] |= 1u << bit;
    update();
}

void IntcModel::raiseListComplete(UInt32 list)
{
    // The limit keeps both bits of a list below 16; list 8 would set bit 16, which belongs to send
    // interrupt 0.
    if (list < 8u) {
        raiseVpdmaEvent(ROW_LIST, 2u * list);
    }
}

void IntcModel::raiseListNotify(UInt32 list)
{
    if (list < 8u) {
        raiseVpdmaEvent(ROW_LIST, 2u * list + 1u);
    }
}

void IntcModel::raiseSendInterrupt(UInt32 n)
{
    if (n < 16u) {
        raiseVpdmaEvent(ROW_LIST, 16u + n);
    }
}

void IntcModel::raiseChannelEvent(UInt32 channel)
{
    // Seven rows of 32 give channels 0..223; channel 224 would spill into the first client row.
    if (channel < 32u * ROW_CLIENT0) {
        raiseVpdmaEvent(channel / 32u, channel % 32u);
    }
}

void IntcModel::raiseClientEvent(UInt32 client)
{
    if (client < 64u) {
        raiseVpdmaEvent(ROW_CLIENT0 + client / 32u, client % 32u);
    }
}

void IntcModel::raiseWrapperEvent(UInt32 set, UInt32 bit)
{
    if (set > 1u || bit >= 32u) {
        return;
    }
    latched_[set] |= 1u << bit;
    update();
}

void IntcModel::loseInterrupts(bool on)
{
    lose_ = on;
    update();
}

IntcModel &intc()
{
    // The model is never deleted, so the window pointers given to the bus stay valid.
    static IntcModel *model = [] {
        IntcModel *m = new IntcModel();
        busAttach(&m->wrapperWin_);
        busAttach(&m->vpdmaWin_);   /* the bus resets attached models at power-on reset */
        snapshotByCopy(m);
        return m;
    }();
    return *model;
}

} // namespace sim
