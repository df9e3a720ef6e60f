/*
 * The simulated host processor (see host_proc.h).
 */
#include "sim/host/host_proc.h"

#include <string.h>

#include "ipc/host/notify_host.h"
#include "sim/core/sim.h"
#include "sim/core/snapshot.h"
#include "tarnos/host/tarnos_host.h"

namespace sim {
namespace host {

namespace {

alignas(4096) UInt8 gHostMem[HOST_MEM_SIZE];

struct HostState {
    UInt32 used = 0;
    bool hookRegistered = false;
};

HostState &H()
{
    static HostState s;
    return s;
}

void resetMem()
{
    HostState &h = H();
    memset(gHostMem, 0, h.used);
    h.used = 0;
}

/* The host's memory and its use belong to a snapshot; registered at start-up,
 * before any snapshot exists. */
[[maybe_unused]] const bool gInSnapshots = [] {
    addSnapshotHostMemory(gHostMem, sizeof gHostMem);
    snapshotByCopy(&H());
    return true;
}();

void ensureHook()
{
    HostState &h = H();
    if (!h.hookRegistered) {
        h.hookRegistered = true;
        /* Seen twice: the door copies through its own view (the guard). */
        tarnos_host::mapHostMemory(gHostMem, HOST_MEM_SIZE);
        addResetHook(resetMem);
    }
}

/* Mapped before any firmware is told the region's address. */
struct MapAtStart {
    MapAtStart() { ensureHook(); }
} gMapAtStart;

} // namespace

void setAttachAfter(UInt32 failedAttempts) { notify_host::setAttachAfter(failedAttempts); }
UInt32 attachAttempts() { return notify_host::attachAttempts(); }
bool attached() { return notify_host::attached(); }

Int32 sendEvent(UInt32 eventId, UInt32 payload) { return notify_host::send(eventId, payload); }
bool isRegistered(UInt32 eventId) { return notify_host::isRegistered(eventId); }

const std::vector<Event> &pendingEvents() { return notify_host::pending(); }
const std::vector<Event> &eventLog() { return notify_host::log(); }
bool clearEvent(UInt32 eventId) { return notify_host::clear(eventId); }

bool takeEvent(Event *out) { return notify_host::take(out); }

void setAutoClear(bool on) { notify_host::setAutoClear(on); }

void setObserver(const std::function<void(bool, UInt32, UInt32)> &fn) { notify_host::setObserver(fn); }

void *alloc(UInt32 size, UInt32 align)
{
    ensureHook();
    HostState &h = H();
    if (align == 0 || (align & (align - 1u)) != 0) {
        return nullptr;
    }
    /* Aligned as an address (the region itself is only 4 KB aligned). */
    const UInt32 base = Jorv_ptrToAddr(gHostMem);
    const UInt64 addr = (static_cast<UInt64>(base) + h.used + align - 1u) & ~static_cast<UInt64>(align - 1u);
    const UInt64 start = addr - base;
    if (start > HOST_MEM_SIZE || size > HOST_MEM_SIZE - start) {
        return nullptr;
    }
    h.used = static_cast<UInt32>(start) + size;
    return &gHostMem[start];
}

UInt32 addrOf(const void *p) { return Jorv_ptrToAddr(p); }

UInt32 memUsed() { return H().used; }

const void *memBase()
{
    ensureHook();
    return gHostMem;
}

bool owns(UInt32 addr, UInt32 size)
{
    UInt32 lo = Jorv_ptrToAddr(gHostMem);
    return addr >= lo && size <= HOST_MEM_SIZE && addr - lo <= HOST_MEM_SIZE - size;
}

} // namespace host
} // namespace sim
