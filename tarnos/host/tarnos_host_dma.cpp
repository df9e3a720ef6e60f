/*
 * Host kernel: the simulated DMA's check of the memory its transfers touch
 * (tarnos_host.h): the simulated host's memory and the firmware's declared
 * DMA areas, nothing else.
 */
#include "tarnos/host/tarnos_host_priv.h"

namespace tarnos_host_priv {
namespace {

// A range starts at addr and ends before addr + size. The checks form that sum in 64 bits, so a
// range may reach the top of the 32-bit address space without wrapping.
struct Area {
    UInt32 addr;
    UInt32 size;
};

/* The firmware declares a handful of static areas. */
constexpr UInt32 kMaxAreas = 32u;
Area gAreas[kMaxAreas];
// Entries below this count are in use. They are only appended, by dmaDeclareArea, and never
// removed.
UInt32 gNumAreas;
// Size 0 means that no window is set.
Area gHostWindow;

// Both ranges are half-open, so equal ends still fit: 0x1000..0x1100 lies inside an area at 0x1000
// of size 0x100.
bool inside(UInt64 lo, UInt64 hi, UInt64 addr, UInt64 size) { return lo >= addr && hi <= addr + size; }

// The whole span must fit in a single range; neighbouring ranges are not joined.
bool allowed(UInt64 lo, UInt64 hi)
{
    if (gViewBase != nullptr && inside(lo, hi, Jorv_ptrToAddr(gViewBase), gViewSize)) {
        return true;
    }
    if (gHostWindow.size != 0u && inside(lo, hi, gHostWindow.addr, gHostWindow.size)) {
        return true;
    }
    for (UInt32 i = 0; i < gNumAreas; i++) {
        if (inside(lo, hi, gAreas[i].addr, gAreas[i].size)) {
            return true;
        }
    }
    return false;
}

/* The first byte of [lo, hi) outside every allowed range (ranges are
 * disjoint in practice; the walk goes area by area until none covers it). */
UInt64 firstOutside(UInt64 lo, UInt64 hi)
{
    UInt64 at = lo;
    // The areas are unsorted, so a jump may land in one already passed, which calls for another
    // pass. Each jump moves forward, so the walk ends. With lo 0x1000, hi 0x1200 and one area at
    // 0x1000 of size 0x100, it stops at 0x1100.
    for (bool moved = true; moved && at < hi;) {
        moved = false;
        const UInt64 host = Jorv_ptrToAddr(gViewBase);
        if (gViewBase != nullptr && at >= host && at < host + gViewSize) {
            at = host + gViewSize;
            moved = true;
        }
        // An unset window needs no test of its own: with size 0 the two conditions cannot both
        // hold.
        if (at >= gHostWindow.addr && at < static_cast<UInt64>(gHostWindow.addr) + gHostWindow.size) {
            at = static_cast<UInt64>(gHostWindow.addr) + gHostWindow.size;
            moved = true;
        }
        for (UInt32 i = 0; i < gNumAreas; i++) {
            if (at >= gAreas[i].addr && at < static_cast<UInt64>(gAreas[i].addr) + gAreas[i].size) {
                at = static_cast<UInt64>(gAreas[i].addr) + gAreas[i].size;
                moved = true;
            }
        }
    }
    return at;
}

__attribute__((noinline)) void reportOutside(const char *who, bool write, UInt64 lo, UInt64 hi, UInt32 line,
                                             UInt32 lines, UInt64 stride)
{
    const UInt64 bad = firstOutside(lo, hi);
    fprintf(stderr,
            "\n==jorvex== DMA transfer outside host memory: %s %s 0x%08llx..0x%08llx (line %u of %u, every %llu "
            "bytes): byte 0x%08llx is neither host memory nor a DMA area of the firmware; the hardware must never "
            "make this transfer\n",
            who, write ? "writes" : "reads", static_cast<unsigned long long>(lo),
            static_cast<unsigned long long>(hi - 1u), static_cast<unsigned>(line), static_cast<unsigned>(lines),
            static_cast<unsigned long long>(stride), static_cast<unsigned long long>(bad));
    if (gViewBase != nullptr) {
        fprintf(stderr, "  host memory 0x%08x..0x%08x\n", static_cast<unsigned>(Jorv_ptrToAddr(gViewBase)),
                static_cast<unsigned>(Jorv_ptrToAddr(gViewBase) + gViewSize - 1u));
    }
    if (gHostWindow.size != 0u) {
        fprintf(stderr, "  host memory window 0x%08x..0x%08x\n", static_cast<unsigned>(gHostWindow.addr),
                static_cast<unsigned>(gHostWindow.addr + gHostWindow.size - 1u));
    }
    for (UInt32 i = 0; i < gNumAreas; i++) {
        fprintf(stderr, "  firmware DMA area 0x%08x..0x%08x\n", static_cast<unsigned>(gAreas[i].addr),
                static_cast<unsigned>(gAreas[i].addr + gAreas[i].size - 1u));
    }
    fflush(stderr);
}

} // namespace
} // namespace tarnos_host_priv

namespace tarnos_host {

using namespace tarnos_host_priv;

void dmaDeclareArea(UInt32 addr, UInt32 size)
{
    if (size == 0u) {
        return;
    }
    // Only an exact repeat is dropped; the same address with another size takes a new entry. As
    // this comes before the limit check, a full table still accepts repeats.
    for (UInt32 i = 0; i < gNumAreas; i++) {
        if (gAreas[i].addr == addr && gAreas[i].size == size) {
            return;
        }
    }
    if (gNumAreas == kMaxAreas) {
        fprintf(stderr, "tarnos host: more than %u DMA areas declared\n", static_cast<unsigned>(kMaxAreas));
        abort();
    }
    gAreas[gNumAreas++] = Area{addr, size};
}

void dmaSetHostWindow(UInt32 addr, UInt32 size) { gHostWindow = Area{addr, size}; }

// An empty transfer passes at any address. Otherwise the end is formed in 64 bits: 0xFFFFFFF0 plus
// 0x20 gives 0x100000010, not a small wrapped address that could pass.
bool dmaMayTouch(UInt32 addr, UInt64 size)
{
    return size == 0u || allowed(addr, static_cast<UInt64>(addr) + size);
}

// Returns only if every line of the transfer is allowed; the first line that is not gets reported
// and ends the process.
void dmaCheck(const char *who, bool write, UInt32 addr, UInt64 stride, UInt32 lineBytes, UInt32 lines)
{
    if (lines == 0u || lineBytes == 0u) {
        return;
    }
    const UInt64 first = addr;
    // The start of the last line, not its end. For address 0x1000, stride 0x100 and 3 lines of
    // 0x40 bytes it is 0x1200, and the span ends at 0x1240. The early return for zero lines keeps
    // lines - 1u from wrapping.
    const UInt64 last = first + stride * (lines - 1u);
    /* Mostly the whole span lies in one place; else line by line, since the
     * bytes between lines are not touched. */
    if (allowed(first, last + lineBytes)) {
        return;
    }
    for (UInt32 k = 0; k < lines; k++) {
        const UInt64 lo = first + stride * k;
        if (!allowed(lo, lo + lineBytes)) {
            reportOutside(who, write, lo, lo + lineBytes, k, lines, stride);
            abort();
        }
    }
}

} // namespace tarnos_host
