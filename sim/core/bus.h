/*
 * The simulated register bus: routes each 32-bit register access to the
 * register-block model that owns the address, and keeps an ordered log of
 * writes. Addresses no model owns read as 0 and are logged as unmapped.
 */
#ifndef SIM_BUS_H
#define SIM_BUS_H

#include <string>
#include <vector>

#include "tarnos/tarnos_std.h"

namespace sim {

/* A register block. The default behaviour is plain memory. */
class RegModel {
public:
    RegModel(const char *name, UInt32 base, UInt32 size);
    virtual ~RegModel();
    /* offset is relative to base, 4-byte aligned */
    virtual UInt32 read(UInt32 offset);
    virtual void write(UInt32 offset, UInt32 value);
    /* Back to power-on values. */
    virtual void reset();

    const char *name() const { return name_; }
    UInt32 base() const { return base_; }
    UInt32 size() const { return size_; }
    /* Direct access that bypasses behaviour and the log (tests, models). */
    UInt32 peek(UInt32 offset) const;
    void poke(UInt32 offset, UInt32 value);

protected:
    std::vector<UInt32> regs_;

private:
    const char *name_;
    UInt32 base_;
    UInt32 size_;
};

struct BusWrite {
    UInt32 addr;
    UInt32 value;
    UInt32 tick;
};

/* Registers a model (not owned). Where ranges overlap, the smallest range
 * that holds the address wins (a model of a few registers can sit inside a
 * larger block's model); two models on the same range are a setup error. */
void busAttach(RegModel *model);
void busDetach(RegModel *model);
RegModel *busFind(UInt32 addr);

/* Reads/writes as the firmware does (with behaviour, interrupt point and log). */
UInt32 busRead(UInt32 addr);
void busWrite(UInt32 addr, UInt32 value);

const std::vector<BusWrite> &busWriteLog();
void busClearLog();
/* Writes to addresses in [lo, hi) in order. */
std::vector<BusWrite> busWritesIn(UInt32 lo, UInt32 hi);
/* Accesses to addresses no model owns (reads and writes). */
const std::vector<UInt32> &busUnmapped();

} // namespace sim

#endif
