/*
 * The replay's count of driver operations (host_actions_ops.h).
 */
#include "tests/fuzz/host_actions_ops.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <map>
#include <utility>

#include "drvmgr/src/trlx_drvMgr.h"
#include "tests/fuzz/host_actions.h"

namespace host_actions {

namespace {

// The values serve three ways: as bit positions in the Seen masks, as indexes into kOpNames, and
// as the order of the pointers in offeredOf. A new operation therefore has to go in the same place
// in all three, ahead of kNumOps.
enum Op : UInt32 { kCreate, kDelete, kControl, kQueue, kDequeue, kProcess, kGetProcessed, kNumOps };
constexpr const char *kOpNames[kNumOps] = {"create", "delete", "control", "queue", "dequeue", "processFrames",
                                           "getProcessedFrames"};

// The two masks are compared bit by bit at report time: offered comes from the non-null pointers
// of a driver's table, reached from the calls that passed through a counting function.
struct Seen {
    UInt32 offered = 0u; /* bit per Op */
    UInt32 reached = 0u;
};
// Results are keyed by drvId, so tables that share an id add to one entry. The map is built on
// first use, and operator[] starts an absent id with both masks zero.
std::map<UInt32, Seen> &seen()
{
    static std::map<UInt32, Seen> s;
    return s;
}

/* Each driver's table is counted in place: its operations are replaced by
 * counting ones of a slot that call the originals (a copy of the table).
 * In place because the driver manager finds a registration by the table's
 * address (an unregister at a de-init), and tables outlive a reset. */
constexpr UInt32 kSlots = 32u;
TRLX_DrvOps gOrigOps[kSlots];
// The address at which each table was found. It identifies the slot on later calls, even when the
// table's contents have changed.
const TRLX_DrvOps *gTables[kSlots];
UInt32 gUsedSlots;
const TRLX_DrvOps *gOrig[kSlots];

// Runs before the original is called, so an operation counts as reached whatever it returns.
void hit(UInt32 slot, Op op) { seen()[gOrig[slot]->drvId].reached |= 1u << op; }

// A driver operation is a plain function pointer with no room for context, so the slot number is
// built into the function itself: each S yields its own set of functions, bound to gOrig[S].
template <UInt32 S> struct Slot {
    static Tdrv_Handle create(UInt32 id, UInt32 inst, Ptr a, Ptr st, const TRLX_DrvCbParams *cb)
    {
        hit(S, kCreate);
        return gOrig[S]->create(id, inst, a, st, cb);
    }
    static Int32 remove(Tdrv_Handle h, Ptr a)
    {
        hit(S, kDelete);
        return gOrig[S]->deleteFxn(h, a);
    }
    static Int32 control(Tdrv_Handle h, UInt32 cmd, Ptr a, Ptr st)
    {
        hit(S, kControl);
        return gOrig[S]->control(h, cmd, a, st);
    }
    static Int32 queue(Tdrv_Handle h, TRLX_FrameList *l, UInt32 stream)
    {
        hit(S, kQueue);
        return gOrig[S]->queue(h, l, stream);
    }
    static Int32 dequeue(Tdrv_Handle h, TRLX_FrameList *l, UInt32 stream, UInt32 timeout)
    {
        hit(S, kDequeue);
        return gOrig[S]->dequeue(h, l, stream, timeout);
    }
    static Int32 process(Tdrv_Handle h, TRLX_ProcessList *l)
    {
        hit(S, kProcess);
        return gOrig[S]->processFrames(h, l);
    }
    static Int32 getProcessed(Tdrv_Handle h, TRLX_ProcessList *l, UInt32 timeout)
    {
        hit(S, kGetProcessed);
        return gOrig[S]->getProcessedFrames(h, l, timeout);
    }
    // A null operation stays null, so a caller that tests for a missing one sees the same table as
    // before. The initializers are positional and must follow the field order of TRLX_DrvOps.
    static TRLX_DrvOps table(const TRLX_DrvOps &o)
    {
        return TRLX_DrvOps{o.drvId,
                           o.create ? create : nullptr,
                           o.deleteFxn ? remove : nullptr,
                           o.control ? control : nullptr,
                           o.queue ? queue : nullptr,
                           o.dequeue ? dequeue : nullptr,
                           o.processFrames ? process : nullptr,
                           o.getProcessedFrames ? getProcessed : nullptr};
    }
};

// Instantiates Slot for every index in the sequence and collects the table functions, so that a
// slot number known only at run time can select a template instance.
template <UInt32... S> constexpr auto tableMakers(std::integer_sequence<UInt32, S...>)
{
    return std::array<TRLX_DrvOps (*)(const TRLX_DrvOps &), sizeof...(S)>{&Slot<S>::table...};
}
const auto kMakers = tableMakers(std::make_integer_sequence<UInt32, kSlots>{});

// Sets bit k when operation k is present: a table with only create, deleteFxn and queue gives 1 +
// 2 + 8 = 0xb.
UInt32 offeredOf(const TRLX_DrvOps &o)
{
    const void *const fns[kNumOps] = {reinterpret_cast<const void *>(o.create),
                                      reinterpret_cast<const void *>(o.deleteFxn),
                                      reinterpret_cast<const void *>(o.control),
                                      reinterpret_cast<const void *>(o.queue),
                                      reinterpret_cast<const void *>(o.dequeue),
                                      reinterpret_cast<const void *>(o.processFrames),
                                      reinterpret_cast<const void *>(o.getProcessedFrames)};
    UInt32 m = 0u;
    for (UInt32 k = 0; k < kNumOps; k++) {
        m |= (fns[k] != nullptr) ? (1u << k) : 0u;
    }
    return m;
}

/* The protection of the mapping that holds addr (from /proc/self/maps). */
int protectionOf(uintptr_t addr)
{
    // Read-only is the answer when the maps file cannot be opened or no mapping holds the address.
    int prot = PROT_READ;
    FILE *f = fopen("/proc/self/maps", "r");
    if (f == nullptr) {
        return prot;
    }
    unsigned long lo = 0, hi = 0;
    char perms[8] = {};
    char line[512];
    while (fgets(line, sizeof line, f) != nullptr) {
        // The end of a mapping is exclusive. The width in %7s leaves room for the terminator in
        // perms.
        if (sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) == 3 && addr >= lo && addr < hi) {
            prot = ((perms[0] == 'r') ? PROT_READ : 0) | ((perms[1] == 'w') ? PROT_WRITE : 0) |
                   ((perms[2] == 'x') ? PROT_EXEC : 0);
            break;
        }
    }
    fclose(f);
    return prot;
}

} // namespace

// Can be called repeatedly: later calls pick up newly registered tables and patch restored ones
// again, while slots and results are kept.
void countDriverOps()
{
    for (UInt32 i = 0; i < TRLX_MAX_DRIVERS; i++) {
        const Tdm_Driver &d = gTdmDriverObjects[i];
        if (d.isUsed != 1u || d.drvOps == nullptr) {
            continue;
        }
        // gUsedSlots stands for "not found"; a match on the table's address replaces it with the
        // existing slot.
        UInt32 slot = gUsedSlots;
        for (UInt32 k = 0; k < gUsedSlots; k++) {
            slot = (gTables[k] == d.drvOps) ? k : slot;
        }
        // Every slot is taken and this table is new, so it stays uncounted.
        if (slot == kSlots) {
            continue;
        }
        if (slot == gUsedSlots) {
            gUsedSlots++;
            // The originals must be saved before the patch below, since the counting functions
            // call through this copy. Only a new slot is filled; copying an already patched table
            // would make the functions call themselves.
            gOrigOps[slot] = *d.drvOps;
            gOrig[slot] = &gOrigOps[slot];
            gTables[slot] = d.drvOps;
            seen()[d.drvOps->drvId].offered |= offeredOf(*d.drvOps);
        }
        /* A table in firmware data is put back by every reset: patched
         * again. */
        const TRLX_DrvOps counting = kMakers[slot](gOrigOps[slot]);
        // Already patched, so the page protection is left alone.
        if (memcmp(d.drvOps, &counting, sizeof counting) == 0) {
            continue;
        }
        /* A constant table's pages are made writable for the patch. */
        const long page = sysconf(_SC_PAGESIZE);
        // mprotect needs a page-aligned start: with 4096-byte pages, 0x12345 becomes 0x12000. The
        // length then runs to the table's end, which also covers a table that crosses a page
        // boundary.
        const uintptr_t lo = reinterpret_cast<uintptr_t>(d.drvOps) & ~static_cast<uintptr_t>(page - 1);
        const uintptr_t hi = reinterpret_cast<uintptr_t>(d.drvOps + 1);
        void *base = reinterpret_cast<void *>(lo);
        const int prot = protectionOf(lo);
        const int protHi = protectionOf(hi - 1u);
        // A single value is used to restore the protection afterwards, so both ends of the table
        // must have the same one.
        if (prot != protHi || mprotect(base, hi - lo, prot | PROT_WRITE) != 0) {
            fprintf(stderr, "driver 0x%x: its table cannot be counted\n", static_cast<unsigned>(d.drvOps->drvId));
            continue;
        }
        *const_cast<TRLX_DrvOps *>(d.drvOps) = counting;
        (void)mprotect(base, hi - lo, prot);
    }
}

// True only if each driver in kDrivers has an entry and each operation it offered was reached.
// With offered 0xb and reached 0x3, queue is printed as NOT REACHED and the result is false.
bool reportDriverOps()
{
    bool ok = true;
    for (const Driver &d : kDrivers) {
        const auto it = seen().find(d.drvId);
        if (it == seen().end()) {
            printf("driver 0x%x: never registered\n", static_cast<unsigned>(d.drvId));
            ok = false;
            continue;
        }
        printf("driver 0x%x:", static_cast<unsigned>(d.drvId));
        for (UInt32 k = 0; k < kNumOps; k++) {
            // Operations the driver does not offer are neither printed nor held against it.
            if ((it->second.offered & (1u << k)) != 0u) {
                const bool reached = (it->second.reached & (1u << k)) != 0u;
                printf(" %s%s", kOpNames[k], reached ? "" : " (NOT REACHED)");
                ok = ok && reached;
            }
        }
        printf("\n");
    }
    return ok;
}

} // namespace host_actions
