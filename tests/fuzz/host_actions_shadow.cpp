/*
 * The shadow of the host's memory (host_actions_shadow.h).
 */
#include "tests/fuzz/host_actions_shadow.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "sim/host/host_proc.h"
#include "tarnos/host/tarnos_host.h"

namespace host_actions {

namespace {

// Finds bytes of host memory that changed during an input although nothing offered covers them.
// keepBaseline() copies the memory once per board, begin() selects the board and drops the ranges
// of the input before, offer() collects half-open ranges clamped to host memory, and check()
// compares copy and present contents page by page. begin() has to come before an input's offers,
// because it clears them.
constexpr UInt32 kPage = 4096u;
constexpr UInt32 kPages = sim::host::HOST_MEM_SIZE / kPage;

UInt64 hostLo() { return Jorv_ptrToAddr(sim::host::memBase()); }

/* The world's view of the host's memory (the firmware's may be closed). */
const UInt8 *contents()
{
    const UInt8 *v = tarnos_host::hostMemDoorView(sim::host::memBase(), sim::host::HOST_MEM_SIZE);
    return (v != nullptr) ? v : static_cast<const UInt8 *>(sim::host::memBase());
}

} // namespace

void HostShadow::keepBaseline(UInt32 board)
{
    // Growing keeps the copies of other boards; an index skipped over stays an empty vector, which
    // check() takes as no baseline.
    if (baseline_.size() <= board) {
        baseline_.resize(board + 1u);
    }
    baseline_[board].assign(contents(), contents() + sim::host::HOST_MEM_SIZE);
}

void HostShadow::begin(UInt32 board)
{
    board_ = board;
    lost_ = false;
    offered_.clear();
}

// From an address inside host memory this length reaches the end or passes it, and offer() cuts
// off the excess.
void HostShadow::offerFrom(UInt64 addr) { offer(addr, sim::host::HOST_MEM_SIZE); }

void HostShadow::offer(UInt64 addr, UInt64 bytes)
{
    const UInt64 lo = std::max(addr, hostLo());
    const UInt64 hi = std::min(addr + bytes, hostLo() + sim::host::HOST_MEM_SIZE);
    // A range wholly outside host memory ends up with lo >= hi after the clamping and is dropped.
    if (lo < hi) {
        offered_.push_back(Range{lo, hi});
    }
}

std::string HostShadow::check()
{
    // An input that lost track gives the same empty result as one with no stray write; tracking()
    // tells them apart.
    if (lost_ || board_ >= baseline_.size() || baseline_[board_].empty()) {
        return std::string();
    }
    touched_.assign(kPages, 0u);
    // Without a usable page map, known is false and every page is compared.
    const bool known = tarnos_host::hostMemTouched(touched_.data(), kPages);
    const UInt8 *now = contents();
    const UInt8 *then = baseline_[board_].data();
    for (UInt32 i = 0; i < kPages; i++) {
        const UInt32 at = i * kPage;
        if ((known && touched_[i] == 0u) || memcmp(now + at, then + at, kPage) == 0) {
            continue;
        }
        covered_.assign(kPage, 0u);
        const UInt64 pageLo = hostLo() + at;
        for (const Range &r : offered_) {
            const UInt64 lo = std::max(r.lo, pageLo);
            // A range may span pages, so each page marks its own part: offsets 4090 to 4106 mark
            // the last 6 bytes of page 0 and the first 10 of page 1.
            const UInt64 hi = std::min(r.hi, pageLo + kPage);
            if (lo < hi) {
                memset(&covered_[lo - pageLo], 1, hi - lo);
            }
        }
        for (UInt32 b = 0; b < kPage; b++) {
            if (covered_[b] != 0u || now[at + b] == then[at + b]) {
                continue;
            }
            // Extends the run to its last uncovered, changed byte, so e is inclusive; a run stops
            // at the page end even if the next page goes on with it.
            UInt32 e = b;
            while (e + 1u < kPage && covered_[e + 1u] == 0u && now[at + e + 1u] != then[at + e + 1u]) {
                e++;
            }
            char what[200];
            snprintf(what, sizeof what,
                     "host bytes 0x%08llx..0x%08llx were written (0x%02x, was 0x%02x), but no record or buffer the "
                     "host offered covers them",
                     static_cast<unsigned long long>(pageLo + b), static_cast<unsigned long long>(pageLo + e),
                     static_cast<unsigned>(now[at + b]), static_cast<unsigned>(then[at + b]));
            return what;
        }
    }
    return std::string();
}

} // namespace host_actions
