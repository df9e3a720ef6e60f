/*
 * Snapshots of the simulation (see snapshot.h).
 *
 * Written pages are found by page protection: after a take every page of
 * the held memory is read-only, and the first write to one faults into
 * onFault, which makes it writable (open). A restore compares each open
 * page with the snapshot and copies it back where it differs; a page found
 * unchanged at as many restores in a row as its limit is protected again.
 * A fault and the protection after it cost some 25 compares of a page, so
 * a page that faults again soon after it was protected has its limit
 * doubled, and one that stays protected long has it halved (from 8 to 256
 * restores: on the fuzz target's inputs half the faults of 2 to 32, for
 * half again as many open pages). Pages the held memory shares with other
 * data (the first and last page of a section) fault like the others, but
 * only the held bytes are compared and copied, without sanitizer checks
 * (the sections hold the globals' redzones).
 *
 * The host's memory is not protected page by page: the host-memory guard
 * owns the protection of the firmware's view of it (tarnos_host.h). It is
 * read and put back through the door's view of the same memory. After a
 * take or restore the pages' mappings are dropped (tarnos_host::
 * hostMemForgetTouches), so a restore compares only the pages mapped again
 * since (touched) and those in which the two snapshots differ. That also
 * keeps the guard's protection changes cheap: their cost grows with the
 * pages mapped.
 */
#include "sim/core/snapshot.h"

#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <utility>
#include <vector>

#include "ipc/host/notify_host.h"
#include "tarnos/host/tarnos_host.h"

namespace sim {

namespace {

constexpr uintptr_t kPage = 4096u;
/* The limits of a page's unchanged restores (powers of two). */
constexpr UInt8 kFirstLimit = 3u;  /* 8 restores */
constexpr UInt8 kLastLimit = 8u;   /* 256 */
/* A page protected again within this many restores faults "soon". */
constexpr UInt32 kSoon = 16u;

using tarnos_host::rawCopy;
using tarnos_host::rawSame;

struct Region {
    UInt8 *lo;
    UInt8 *hi;
    bool door; /* the host's memory: read and written through the door's view, never protected */
    uintptr_t firstPage;
    UInt32 pages;
    std::vector<UInt8> open;      /* per page: writable (compared at restore) */
    std::vector<UInt16> idle;     /* per open page: restores it was found unchanged */
    std::vector<UInt8> limit;     /* per page: log2 of the unchanged restores it stays open */
    std::vector<UInt32> closedAt; /* per page: the restore that protected it */
    std::vector<UInt8> touched;   /* the host's memory: per page, touched since the last restore */
};

struct Page {
    UInt32 region;
    UInt32 index;
};

struct Snap {
    UInt32 id; /* the kernel's snapshot id */
    std::vector<std::vector<UInt8>> mem; /* per region */
    std::vector<std::function<void()>> restores;
};

struct State {
    std::vector<Region> regions;
    std::vector<std::function<std::function<void()>()>> savers;
    std::vector<std::unique_ptr<Snap>> snaps;
    UInt32 base = 0u;        /* held memory equals this snapshot on every protected page (0: unknown) */
    UInt32 restores = 0u;    /* restores so far (the pages' clock) */
    bool protecting = false; /* pages not open are read-only */
    std::vector<Page> open;  /* reserved for every page: the fault handler never allocates */
    std::map<std::pair<UInt32, UInt32>, std::vector<Page>> diffs; /* pages two snapshots differ in */
    bool handler = false;
    struct sigaction previous;
};

/* Never destroyed: the fault handler may run until the process ends. */
State &S()
{
    static State *s = new State();
    return *s;
}

uintptr_t pageOf(const void *p) { return reinterpret_cast<uintptr_t>(p) & ~(kPage - 1u); }

void addRegion(void *lo, UInt32 bytes, bool door)
{
    State &s = S();
    if (lo == nullptr || bytes == 0u) {
        return;
    }
    Region r;
    r.lo = static_cast<UInt8 *>(lo);
    r.hi = r.lo + bytes;
    r.door = door;
    r.firstPage = pageOf(r.lo);
    r.pages = static_cast<UInt32>((pageOf(r.hi - 1) - r.firstPage) / kPage + 1u);
    r.open.assign(r.pages, 0u);
    r.idle.assign(r.pages, 0u);
    r.limit.assign(r.pages, kFirstLimit);
    r.closedAt.assign(r.pages, 0u);
    r.touched.assign(door ? r.pages : 0u, 0u);
    s.regions.push_back(std::move(r));
    UInt32 total = 0u;
    for (const Region &x : s.regions) {
        total += x.pages;
    }
    s.open.reserve(total);
}

bool protect(uintptr_t page, UInt32 pages, bool writable)
{
    return mprotect(reinterpret_cast<void *>(page), pages * kPage, PROT_READ | (writable ? PROT_WRITE : 0)) == 0;
}

void openPage(UInt32 region, UInt32 index)
{
    State &s = S();
    Region &r = s.regions[region];
    r.open[index] = 1u;
    r.idle[index] = 0u;
    s.open.push_back(Page{region, index});
    if (s.restores - r.closedAt[index] < kSoon) {
        r.limit[index] = (r.limit[index] < kLastLimit) ? static_cast<UInt8>(r.limit[index] + 1u) : kLastLimit;
    } else if (r.limit[index] > kFirstLimit) {
        r.limit[index]--;
    }
}

void onFault(int sig, siginfo_t *info, void *context)
{
    State &s = S();
    const uintptr_t a = reinterpret_cast<uintptr_t>(info->si_addr);
    if (s.protecting && info->si_code == SEGV_ACCERR) {
        for (UInt32 r = 0; r < s.regions.size(); r++) {
            Region &reg = s.regions[r];
            if (!reg.door && a >= reg.firstPage && a - reg.firstPage < static_cast<uintptr_t>(reg.pages) * kPage) {
                const UInt32 idx = static_cast<UInt32>((a - reg.firstPage) / kPage);
                if (reg.open[idx] == 0u && protect(reg.firstPage + idx * kPage, 1u, true)) {
                    openPage(r, idx);
                    return;
                }
            }
        }
    }
    /* Not ours: whoever handled it before (the host-memory guard, the
     * sanitizer's report). */
    if ((s.previous.sa_flags & SA_SIGINFO) != 0 && s.previous.sa_sigaction != nullptr) {
        s.previous.sa_sigaction(sig, info, context);
        return;
    }
    if (s.previous.sa_handler != SIG_DFL && s.previous.sa_handler != SIG_IGN && s.previous.sa_handler != nullptr) {
        s.previous.sa_handler(sig);
        return;
    }
    signal(SIGSEGV, SIG_DFL); /* the access runs again and ends the process */
}

bool installHandler()
{
    State &s = S();
    if (s.handler) {
        return true;
    }
    if (sysconf(_SC_PAGESIZE) != static_cast<long>(kPage)) {
        return false;
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = onFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGSEGV, &sa, &s.previous) != 0) {
        return false;
    }
    s.handler = true;
    return true;
}

/* Every page writable (nothing held: the memory is rewritten whole), or
 * every page protected and none open. */
void protectAll(bool writable)
{
    State &s = S();
    for (Region &r : s.regions) {
        if (!r.door) {
            (void)protect(r.firstPage, r.pages, writable);
        }
        std::fill(r.open.begin(), r.open.end(), 0u);
    }
    s.open.clear();
    s.protecting = !writable;
}

Snap *findSnap(UInt32 id)
{
    for (auto &p : S().snaps) {
        if (p->id == id) {
            return p.get();
        }
    }
    return nullptr;
}

/* The held bytes of a page: [lo, hi) of its region. */
void heldBytes(const Region &r, UInt32 index, size_t *lo, size_t *hi)
{
    const uintptr_t page = r.firstPage + index * kPage;
    const uintptr_t base = reinterpret_cast<uintptr_t>(r.lo);
    *lo = (page < base) ? 0u : page - base;
    *hi = std::min(static_cast<size_t>(r.hi - r.lo), static_cast<size_t>(page + kPage - base));
}

/* Where a region's bytes are read and written: the host's memory through
 * the door's view (the firmware's view may have no access now). */
UInt8 *contents(const Region &r)
{
    if (!r.door) {
        return r.lo;
    }
    UInt8 *view = tarnos_host::hostMemDoorView(r.lo, static_cast<UInt32>(r.hi - r.lo));
    return (view != nullptr) ? view : r.lo;
}

/* The pages of the host's memory marked in r.touched (every page, where
 * the touches are not known) that differ from the snapshot's are copied
 * back; the touches are forgotten. */
void restoreDoorRegion(Region &r, const std::vector<UInt8> &saved)
{
    const bool known = tarnos_host::hostMemTouched(r.touched.data(), r.pages);
    UInt8 *now = contents(r);
    const size_t bytes = static_cast<size_t>(r.hi - r.lo);
    for (UInt32 i = 0; i < r.pages; i++) {
        const size_t at = static_cast<size_t>(i) * kPage;
        const size_t n = std::min(static_cast<size_t>(kPage), bytes - at);
        if ((!known || r.touched[i] != 0u) && !rawSame(now + at, saved.data() + at, n)) {
            rawCopy(now + at, saved.data() + at, n);
        }
    }
    std::fill(r.touched.begin(), r.touched.end(), 0u);
    tarnos_host::hostMemForgetTouches();
}

void forgetTouches()
{
    for (Region &r : S().regions) {
        if (r.door) {
            std::fill(r.touched.begin(), r.touched.end(), 0u);
            tarnos_host::hostMemForgetTouches();
        }
    }
}

const std::vector<Page> &diffOf(const Snap &a, const Snap &b)
{
    State &s = S();
    const auto key = std::make_pair(a.id, b.id);
    auto it = s.diffs.find(key);
    if (it != s.diffs.end()) {
        return it->second;
    }
    std::vector<Page> out;
    for (UInt32 r = 0; r < s.regions.size(); r++) {
        for (UInt32 i = 0; i < s.regions[r].pages; i++) {
            size_t lo = 0;
            size_t hi = 0;
            heldBytes(s.regions[r], i, &lo, &hi);
            if (!rawSame(a.mem[r].data() + lo, b.mem[r].data() + lo, hi - lo)) {
                out.push_back(Page{r, i});
            }
        }
    }
    return s.diffs.emplace(key, std::move(out)).first->second;
}

void restoreMemory(const Snap &n)
{
    State &s = S();
    if (!s.protecting || s.base == 0u || findSnap(s.base) == nullptr) {
        /* Rewritten (or never held): all of it. */
        protectAll(true);
        for (UInt32 r = 0; r < s.regions.size(); r++) {
            rawCopy(contents(s.regions[r]), n.mem[r].data(), n.mem[r].size());
        }
        forgetTouches();
        protectAll(false);
        return;
    }
    /* Protected pages hold the base snapshot: where it differs from this
     * one they are opened. */
    if (s.base != n.id) {
        for (const Page &p : diffOf(*findSnap(s.base), n)) {
            Region &r = s.regions[p.region];
            if (r.door) {
                r.touched[p.index] = 1u;
            } else if (r.open[p.index] == 0u && protect(r.firstPage + p.index * kPage, 1u, true)) {
                openPage(p.region, p.index);
            }
        }
    }
    s.restores++;
    for (UInt32 r = 0; r < s.regions.size(); r++) {
        if (s.regions[r].door) {
            restoreDoorRegion(s.regions[r], n.mem[r]);
        }
    }
    /* Open pages: put back where written, protected again once idle. */
    size_t keep = 0;
    for (size_t k = 0; k < s.open.size(); k++) {
        const Page p = s.open[k];
        Region &r = s.regions[p.region];
        size_t lo = 0;
        size_t hi = 0;
        heldBytes(r, p.index, &lo, &hi);
        if (!rawSame(r.lo + lo, n.mem[p.region].data() + lo, hi - lo)) {
            rawCopy(r.lo + lo, n.mem[p.region].data() + lo, hi - lo);
            r.idle[p.index] = 0u;
        } else if (++r.idle[p.index] >= (1u << r.limit[p.index]) &&
                   protect(r.firstPage + p.index * kPage, 1u, false)) {
            r.open[p.index] = 0u;
            r.closedAt[p.index] = s.restores;
            continue;
        }
        s.open[keep++] = p;
    }
    s.open.resize(keep);
}

} // namespace

UInt32 takeSnapshot()
{
    State &s = S();
    if (!installHandler()) {
        return 0u;
    }
    const UInt32 id = tarnos_host::snapshotTake();
    if (id == 0u) {
        return 0u;
    }
    auto n = std::make_unique<Snap>();
    n->id = id;
    for (const Region &r : s.regions) {
        n->mem.emplace_back(static_cast<size_t>(r.hi - r.lo));
        rawCopy(n->mem.back().data(), contents(r), n->mem.back().size());
    }
    n->restores.push_back(notify_host::snapshot());
    for (const auto &save : s.savers) {
        n->restores.push_back(save());
    }
    s.snaps.push_back(std::move(n));
    protectAll(false);
    forgetTouches();
    s.base = id;
    return id;
}

bool restoreSnapshot(UInt32 id)
{
    State &s = S();
    Snap *n = findSnap(id);
    if (n == nullptr || !tarnos_host::snapshotRestore(id)) {
        return false;
    }
    /* As after a power-on reset: the guard in the environment's mode, and
     * the door reads it recorded (an activation of the state left behind)
     * forgotten. */
    tarnos_host::resetHostMemGuard();
    restoreMemory(*n);
    s.base = id;
    for (const auto &fn : n->restores) {
        fn();
    }
    return true;
}

void dropSnapshots()
{
    State &s = S();
    protectAll(true);
    s.protecting = false;
    s.base = 0u;
    s.snaps.clear();
    s.diffs.clear();
    tarnos_host::snapshotDropAll();
}

void addSnapshotState(const std::function<std::function<void()>()> &save)
{
    State &s = S();
    s.savers.push_back(save);
    if (!s.snaps.empty()) {
        dropSnapshots();
    }
}

void addSnapshotMemory(void *lo, UInt32 bytes)
{
    State &s = S();
    if (!s.snaps.empty()) {
        dropSnapshots();
    }
    addRegion(lo, bytes, false);
}

void addSnapshotHostMemory(void *lo, UInt32 bytes)
{
    State &s = S();
    if (!s.snaps.empty()) {
        dropSnapshots();
    }
    addRegion(lo, bytes, true);
}

UInt32 newLogEpoch()
{
    static UInt32 epochs = 0u;
    return ++epochs;
}

void snapshotMemoryRewritten()
{
    State &s = S();
    if (s.protecting) {
        protectAll(true);
    }
    s.base = 0u;
}

} // namespace sim
