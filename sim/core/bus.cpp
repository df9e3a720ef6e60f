/*
 * The simulated register bus and the host build's register accessors.
 *
 * All state lives in function-local statics so that models may attach from
 * static constructors of any translation unit, in any order.
 */
#include "sim/core/bus.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "tarnos/tarnos_regaccess.h"
#include "sim/core/sim.h"
#include "tarnos/host/tarnos_host.h"

namespace sim {

namespace {

struct BusState {
    std::vector<RegModel *> models;
    std::vector<BusWrite> writes;
    std::vector<UInt32> unmapped;
    bool hookRegistered = false;
};

BusState &bus()
{
    static BusState state;
    return state;
}

void resetAll()
{
    BusState &b = bus();
    /* Copy: a model's reset may (rarely) attach or detach others. */
    std::vector<RegModel *> models = b.models;
    for (RegModel *m : models) {
        m->reset();
    }
    b.writes.clear();
    b.unmapped.clear();
}

/* The hook is registered on first use rather than from a static
 * constructor, so the order of static initialisation does not matter. */
void ensureResetHook()
{
    BusState &b = bus();
    if (!b.hookRegistered) {
        b.hookRegistered = true;
        addResetHook(resetAll);
    }
}

bool contains(const RegModel *m, UInt32 addr)
{
    return addr >= m->base() && (addr - m->base()) < m->size();
}

[[noreturn]] void setupError(const char *what, const RegModel *a, const RegModel *b)
{
    fprintf(stderr, "sim bus: %s: \"%s\" [0x%08X, +0x%X) and \"%s\" [0x%08X, +0x%X)\n", what,
            a->name(), static_cast<unsigned>(a->base()), static_cast<unsigned>(a->size()),
            b->name(), static_cast<unsigned>(b->base()), static_cast<unsigned>(b->size()));
    abort();
}

} // namespace

/* ------------------------------------------------------------ RegModel */
RegModel::RegModel(const char *name, UInt32 base, UInt32 size)
    : regs_((size + 3u) / 4u, 0u), name_(name), base_(base), size_(size)
{
}

RegModel::~RegModel()
{
    /* A model that goes away (a test's local model) must not stay routed. */
    busDetach(this);
}

UInt32 RegModel::read(UInt32 offset)
{
    return peek(offset);
}

void RegModel::write(UInt32 offset, UInt32 value)
{
    poke(offset, value);
}

void RegModel::reset()
{
    std::fill(regs_.begin(), regs_.end(), 0u);
}

UInt32 RegModel::peek(UInt32 offset) const
{
    UInt32 idx = offset / 4u;
    return (idx < regs_.size()) ? regs_[idx] : 0u;
}

void RegModel::poke(UInt32 offset, UInt32 value)
{
    UInt32 idx = offset / 4u;
    if (idx < regs_.size()) {
        regs_[idx] = value;
    }
}

/* ----------------------------------------------------------------- bus */
void busAttach(RegModel *model)
{
    ensureResetHook();
    BusState &b = bus();
    if (model == nullptr || model->size() == 0u) {
        return;
    }
    for (RegModel *m : b.models) {
        if (m == model) {
            return;
        }
        if (m->base() == model->base() && m->size() == model->size()) {
            setupError("two models on one range", m, model);
        }
    }
    b.models.push_back(model);
    /* Attaching puts the model into its power-on state. */
    model->reset();
}

void busDetach(RegModel *model)
{
    BusState &b = bus();
    b.models.erase(std::remove(b.models.begin(), b.models.end(), model), b.models.end());
}

RegModel *busFind(UInt32 addr)
{
    RegModel *best = nullptr;
    for (RegModel *m : bus().models) {
        /* Smallest range wins; among equal sizes the first attached. */
        if (contains(m, addr) && (best == nullptr || m->size() < best->size())) {
            best = m;
        }
    }
    return best;
}

UInt32 busRead(UInt32 addr)
{
    ensureResetHook();
    interruptPoint();
    RegModel *m = busFind(addr);
    if (m == nullptr) {
        bus().unmapped.push_back(addr);
        return 0u;
    }
    tarnos_host::WorldScope hardware; /* a model may act on host memory */
    return m->read((addr - m->base()) & ~3u);
}

void busWrite(UInt32 addr, UInt32 value)
{
    ensureResetHook();
    interruptPoint();
    BusState &b = bus();
    /* Logged before the behaviour runs, so that anything the write
     * triggers (an interrupt handler's own writes) follows it in the log. */
    b.writes.push_back(BusWrite{addr, value, ticks()});
    RegModel *m = busFind(addr);
    if (m == nullptr) {
        b.unmapped.push_back(addr);
        return;
    }
    tarnos_host::WorldScope hardware; /* a model may act on host memory */
    m->write((addr - m->base()) & ~3u, value);
}

const std::vector<BusWrite> &busWriteLog()
{
    return bus().writes;
}

void busClearLog()
{
    bus().writes.clear();
    bus().unmapped.clear();
}

std::vector<BusWrite> busWritesIn(UInt32 lo, UInt32 hi)
{
    std::vector<BusWrite> out;
    for (const BusWrite &w : bus().writes) {
        if (w.addr >= lo && w.addr < hi) {
            out.push_back(w);
        }
    }
    return out;
}

const std::vector<UInt32> &busUnmapped()
{
    return bus().unmapped;
}

} // namespace sim

/* ------------------------------------------- the firmware's accessors */
UInt32 Jorv_regRead32(UInt32 addr)
{
    return sim::busRead(addr);
}

void Jorv_regWrite32(UInt32 addr, UInt32 value)
{
    sim::busWrite(addr, value);
}
