/*
 * The one register accessor set of the firmware. Every hardware access goes
 * through these functions: on the target they are volatile loads and stores,
 * in the host build they reach the simulated bus and its register models.
 */
#ifndef TARNOS_REGACCESS_H
#define TARNOS_REGACCESS_H

#include "tarnos/tarnos_std.h"

UInt32 Jorv_regRead32(UInt32 addr);
void Jorv_regWrite32(UInt32 addr, UInt32 value);

/* Read-modify-write of the bits in mask. */
static inline void Jorv_regWriteField32(UInt32 addr, UInt32 mask, UInt32 value)
{
    Jorv_regWrite32(addr, (Jorv_regRead32(addr) & ~mask) | (value & mask));
}

/* A register bit field: shift and mask. */
template <UInt32 Shift, UInt32 Width>
struct Jorv_RegField {
    static constexpr UInt32 SHIFT = Shift;
    static constexpr UInt32 MASK = ((Width >= 32u) ? 0xFFFFFFFFu : ((1u << Width) - 1u)) << Shift;
    static constexpr UInt32 put(UInt32 v) { return (v << Shift) & MASK; }
    static constexpr UInt32 get(UInt32 word) { return (word & MASK) >> Shift; }
    static constexpr UInt32 set(UInt32 word, UInt32 v) { return (word & ~MASK) | put(v); }
};

#endif
