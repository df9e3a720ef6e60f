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
#include "sim/core/snapshot.h"
#include "tarnos/host/tarnos_host.h"

namespace sim {

namespace {

/* The address space cut at every model's bounds: each piece [lo, hi) has
 * one owner (or none), so that a lookup is a binary search instead of a
 * scan of every model. Rebuilt when a model attaches or detaches. */
struct Segment {
    UInt64 lo;
    UInt64 hi;
    RegModel *owner;
};

struct BusState {
    std::vector<RegModel *> models;
    std::vector<Segment> segments;
    bool segmentsStale = true;
    const Segment *last = nullptr; /* the piece of the previous lookup */
    std::vector<BusWrite> writes;
    std::vector<UInt32> unmapped;
    UInt32 logEpoch = 0u; /* newLogEpoch() at each clear (snapshot.h) */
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
    b.logEpoch = newLogEpoch();
}

/* A snapshot keeps the attached models and the logs (cut back). */
std::function<void()> saveBus()
{
    BusState &b = bus();
    auto models = std::make_shared<const std::vector<RegModel *>>(b.models);
    auto writes = std::make_shared<const std::vector<BusWrite>>(b.writes);
    auto unmapped = std::make_shared<const std::vector<UInt32>>(b.unmapped);
    const UInt32 epoch = b.logEpoch;
    return [models, writes, unmapped, epoch] {
        BusState &s = bus();
        if (s.models != *models) {
            s.models = *models;
            s.segmentsStale = true;
        }
        UInt32 writesEpoch = s.logEpoch;
        putBackLog(&s.writes, &writesEpoch, *writes, epoch);
        putBackLog(&s.unmapped, &s.logEpoch, *unmapped, epoch);
    };
}

/* The hooks are registered on first use rather than from a static
 * constructor, so the order of static initialisation does not matter. */
bool gHooked; /* zero before any constructor runs */
void ensureResetHook()
{
    if (!gHooked) {
        gHooked = true;
        addResetHook(resetAll);
        addSnapshotState(saveBus);
    }
}

bool contains(const RegModel *m, UInt32 addr)
{
    return addr >= m->base() && (addr - m->base()) < m->size();
}

/* Smallest range wins; among equal sizes the first attached. */
RegModel *findByScan(const std::vector<RegModel *> &models, UInt32 addr)
{
    RegModel *best = nullptr;
    for (RegModel *m : models) {
        if (contains(m, addr) && (best == nullptr || m->size() < best->size())) {
            best = m;
        }
    }
    return best;
}

void rebuildSegments(BusState &b)
{
    std::vector<UInt64> cuts;
    for (const RegModel *m : b.models) {
        cuts.push_back(m->base());
        cuts.push_back(static_cast<UInt64>(m->base()) + m->size());
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    b.segments.clear();
    for (size_t i = 0; i + 1 < cuts.size(); i++) {
        /* Every address of a piece has the same owner as its first. */
        RegModel *owner = findByScan(b.models, static_cast<UInt32>(cuts[i]));
        if (owner != nullptr) {
            b.segments.push_back(Segment{cuts[i], cuts[i + 1], owner});
        }
    }
    b.segmentsStale = false;
    b.last = nullptr;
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
    b.segmentsStale = true;
    /* Attaching puts the model into its power-on state. */
    model->reset();
}

void busDetach(RegModel *model)
{
    BusState &b = bus();
    const auto end = std::remove(b.models.begin(), b.models.end(), model);
    if (end != b.models.end()) {
        b.models.erase(end, b.models.end());
        b.segmentsStale = true;
    }
}

RegModel *busFind(UInt32 addr)
{
    BusState &b = bus();
    if (b.segmentsStale) {
        rebuildSegments(b);
    }
    /* Drivers mostly touch one block many times in a row. */
    if (b.last != nullptr && addr >= b.last->lo && addr < b.last->hi) {
        return b.last->owner;
    }
    auto it = std::upper_bound(b.segments.begin(), b.segments.end(), static_cast<UInt64>(addr),
                               [](UInt64 a, const Segment &s) { return a < s.lo; });
    if (it == b.segments.begin()) {
        return nullptr;
    }
    --it;
    if (addr >= it->hi) {
        return nullptr;
    }
    b.last = &*it;
    return it->owner;
}

namespace {

/* Out of line, so that the accessors keep no stack object of their own
 * (a sanitizer frame at every register access). */
__attribute__((noinline)) void noteUnmapped(UInt32 addr) { bus().unmapped.push_back(addr); }

__attribute__((noinline)) void noteWrite(UInt32 addr, UInt32 value)
{
    bus().writes.push_back(BusWrite{addr, value, ticks()});
}

} // namespace

/* Every register access passes here: the model's dynamic type is not
 * checked at each call (the bus holds only attached models). */
UInt32 busRead(UInt32 addr) __attribute__((no_sanitize("vptr")));
UInt32 busRead(UInt32 addr)
{
    tarnos_host::SimulationWork access; /* on the target: one load */
    ensureResetHook();
    interruptPoint();
    RegModel *m = busFind(addr);
    if (m == nullptr) {
        noteUnmapped(addr);
        return 0u;
    }
    tarnos_host::WorldScope hardware; /* a model may act on host memory */
    return m->read((addr - m->base()) & ~3u);
}

void busWrite(UInt32 addr, UInt32 value) __attribute__((no_sanitize("vptr")));
void busWrite(UInt32 addr, UInt32 value)
{
    tarnos_host::SimulationWork access; /* on the target: one store */
    ensureResetHook();
    interruptPoint();
    /* Logged before the behaviour runs, so that anything the write
     * triggers (an interrupt handler's own writes) follows it in the log. */
    noteWrite(addr, value);
    RegModel *m = busFind(addr);
    if (m == nullptr) {
        noteUnmapped(addr);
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
    BusState &b = bus();
    b.writes.clear();
    b.unmapped.clear();
    b.logEpoch = newLogEpoch();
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
