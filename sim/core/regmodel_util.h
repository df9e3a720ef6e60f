/*
 * Building blocks for register-block models, so that a model only states
 * what is special about its registers.
 *
 *   TableModel   a RegModel driven by a table of RegDef entries: reset
 *                values, read-only bits, write-1-to-clear bits, strobe bits
 *                that read back 0, and set/clear alias registers (an enable
 *                SET register ORs into its target, a CLR register clears).
 *   IrqLine      an interrupt line driven as a level from (status & enable),
 *                with a "lost interrupt" fault switch.
 *   PollSettle   a bit that settles after N polls (reads), with a "never"
 *                fault switch.
 *   TickSettle   a bit that settles at a virtual tick.
 *   bit helpers  w1c(), maskedWrite().
 *
 * Every block is header-only and has no state outside the model using it.
 */
#ifndef SIM_REGMODEL_UTIL_H
#define SIM_REGMODEL_UTIL_H

#include <stddef.h>

#include "sim/core/bus.h"
#include "sim/core/sim.h"

namespace sim {

/* ---------------------------------------------------------- bit helpers */
/* Write-1-to-clear: the bits of mask set in value are cleared. */
constexpr UInt32 w1c(UInt32 current, UInt32 value, UInt32 mask)
{
    return current & ~(value & mask);
}

/* Only the bits of writable change; the others keep their value. */
constexpr UInt32 maskedWrite(UInt32 current, UInt32 value, UInt32 writable)
{
    return (current & ~writable) | (value & writable);
}

/* --------------------------------------------------------------- RegDef */
enum class RegKind {
    Plain,      /* stored register with the masks below */
    SetAlias,   /* write: target |= value (enable set); read: target */
    ClearAlias, /* write: target &= ~value (enable clear); read: target */
};

struct RegDef {
    UInt32 offset;
    UInt32 resetValue = 0u;
    UInt32 roMask = 0u;        /* bits a write does not change */
    UInt32 w1cMask = 0u;       /* bits a written 1 clears (status) */
    UInt32 strobeMask = 0u;    /* bits that act on write and read back 0 */
    RegKind kind = RegKind::Plain;
    UInt32 target = 0u;        /* offset of the target register of an alias */
};

/* Convenience constructors for table entries. */
constexpr RegDef regPlain(UInt32 offset, UInt32 resetValue = 0u, UInt32 roMask = 0u)
{
    return RegDef{offset, resetValue, roMask, 0u, 0u, RegKind::Plain, 0u};
}
constexpr RegDef regStatusW1c(UInt32 offset, UInt32 w1cMask = 0xFFFFFFFFu, UInt32 resetValue = 0u)
{
    /* Status bits are set by the hardware only: writes never set them. */
    return RegDef{offset, resetValue, 0xFFFFFFFFu, w1cMask, 0u, RegKind::Plain, 0u};
}
constexpr RegDef regStrobe(UInt32 offset, UInt32 strobeMask, UInt32 resetValue = 0u)
{
    return RegDef{offset, resetValue, 0u, 0u, strobeMask, RegKind::Plain, 0u};
}
constexpr RegDef regSetAlias(UInt32 offset, UInt32 target)
{
    return RegDef{offset, 0u, 0u, 0u, 0u, RegKind::SetAlias, target};
}
constexpr RegDef regClearAlias(UInt32 offset, UInt32 target)
{
    return RegDef{offset, 0u, 0u, 0u, 0u, RegKind::ClearAlias, target};
}

/* ------------------------------------------------------------ TableModel */
/* Registers not in the table are plain memory. Derived models override the
 * hooks, not read()/write(), and call TableModel::reset() from theirs. */
class TableModel : public RegModel {
public:
    TableModel(const char *name, UInt32 base, UInt32 size, const RegDef *defs, size_t count)
        : RegModel(name, base, size), defs_(defs), count_(count)
    {
    }

    UInt32 read(UInt32 offset) override
    {
        const RegDef *s = def(offset);
        UInt32 at = (s != nullptr && s->kind != RegKind::Plain) ? s->target : offset;
        return onRead(offset, peek(at));
    }

    void write(UInt32 offset, UInt32 value) override
    {
        const RegDef *s = def(offset);
        if (s == nullptr) {
            UInt32 old = peek(offset);
            poke(offset, value);
            onWrite(offset, old, value, value);
            return;
        }
        UInt32 at = (s->kind == RegKind::Plain) ? offset : s->target;
        UInt32 old = peek(at);
        UInt32 now = old;
        switch (s->kind) {
        case RegKind::SetAlias:
            now = old | value;
            break;
        case RegKind::ClearAlias:
            now = old & ~value;
            break;
        case RegKind::Plain:
            now = maskedWrite(old, value, ~(s->roMask | s->w1cMask | s->strobeMask));
            now = w1c(now, value, s->w1cMask);
            break;
        }
        poke(at, now);
        /* The hook sees the raw written value too, for strobe bits. */
        onWrite(at, old, now, value);
    }

    void reset() override
    {
        RegModel::reset();
        for (size_t i = 0; i < count_; ++i) {
            if (defs_[i].kind == RegKind::Plain) {
                poke(defs_[i].offset, defs_[i].resetValue);
            }
        }
    }

    /* Hardware side: set status bits (as the block raising an event). */
    void setBits(UInt32 offset, UInt32 bits) { poke(offset, peek(offset) | bits); }
    void clearBits(UInt32 offset, UInt32 bits) { poke(offset, peek(offset) & ~bits); }

protected:
    /* After a firmware write changed register `offset` (the alias target
     * for alias writes) from oldValue to newValue; written is the raw value. */
    virtual void onWrite(UInt32 offset, UInt32 oldValue, UInt32 newValue, UInt32 written)
    {
        (void)offset;
        (void)oldValue;
        (void)newValue;
        (void)written;
    }
    /* A firmware read of `offset`; returns what the firmware sees. */
    virtual UInt32 onRead(UInt32 offset, UInt32 value)
    {
        (void)offset;
        return value;
    }

    const RegDef *def(UInt32 offset) const
    {
        for (size_t i = 0; i < count_; ++i) {
            if (defs_[i].offset == offset) {
                return &defs_[i];
            }
        }
        return nullptr;
    }

private:
    const RegDef *defs_;
    size_t count_;
};

/* ---------------------------------------------------------------- IrqLine */
/* Level interrupt: high while (status & enable) != 0. Call update() after
 * every change of status or enable. */
class IrqLine {
public:
    explicit IrqLine(UInt32 line) : line_(line) {}

    void update(UInt32 status, UInt32 enable) { drive((status & enable) != 0u); }

    void drive(bool pending)
    {
        high_ = pending && !lost;
        setInterruptLevel(line_, high_);
    }

    /* Power-on: line low; the fault switch is cleared too. The line is
     * lowered only when it was high, so that a model attached from a
     * static constructor does not reach the kernel before it exists. */
    void reset()
    {
        lost = false;
        if (high_) {
            high_ = false;
            setInterruptLevel(line_, false);
        }
    }

    bool high() const { return high_; }
    UInt32 line() const { return line_; }

    /* Fault: the interrupt never reaches the processor. */
    bool lost = false;

private:
    UInt32 line_;
    bool high_ = false;
};

/* ------------------------------------------------------------- PollSettle */
/* A busy/ready bit that settles after a number of polls: start(n) and then
 * every poll() counts one read; the n-th poll and all later ones see it
 * settled. start(0) settles at once. */
class PollSettle {
public:
    void start(UInt32 polls)
    {
        remaining_ = polls;
        active_ = true;
    }
    /* Counts one poll; true when settled. */
    bool poll()
    {
        if (!active_ || never) {
            return false;
        }
        if (remaining_ > 0u) {
            --remaining_;
        }
        return remaining_ == 0u;
    }
    bool settled() const { return active_ && !never && remaining_ == 0u; }
    void reset()
    {
        remaining_ = 0u;
        active_ = false;
        never = false;
    }

    /* Fault: never settles (a PLL that never locks, a block never ready). */
    bool never = false;

private:
    UInt32 remaining_ = 0u;
    bool active_ = false;
};

/* ------------------------------------------------------------- TickSettle */
/* A bit that settles a number of virtual ticks after start(). */
class TickSettle {
public:
    void start(UInt32 afterTicks)
    {
        at_ = ticks() + afterTicks;
        active_ = true;
    }
    bool settled() const { return active_ && !never && static_cast<Int32>(ticks() - at_) >= 0; }
    void reset()
    {
        active_ = false;
        never = false;
    }

    bool never = false;

private:
    UInt32 at_ = 0u;
    bool active_ = false;
};

} // namespace sim

#endif
