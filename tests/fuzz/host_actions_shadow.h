/*
 * The fuzz target's shadow of the simulated host's memory: what it held
 * when the input began, and the host bytes the input offered to the
 * firmware (records, blocks, buffers, and every place a word of the host's
 * records points to). After the input, every byte that changed lies in
 * something offered, or the firmware (or the hardware it programmed) wrote
 * host memory the host never handed over.
 *
 * Only the pages touched during the input are compared (the host-memory
 * views' page map), so a check costs about as much as the snapshot's
 * restore of the same pages.
 */
#ifndef TESTS_FUZZ_HOST_ACTIONS_SHADOW_H
#define TESTS_FUZZ_HOST_ACTIONS_SHADOW_H

#include <string>
#include <vector>

#include "tarnos/tarnos_std.h"

namespace host_actions {

class HostShadow {
public:
    /* The host's memory as it is now is what every input on this board
     * starts from (after its boot, before the snapshot is taken). */
    void keepBaseline(UInt32 board);
    /* An input on the board begins: nothing offered yet. */
    void begin(UInt32 board);
    /* Host bytes handed over (clamped to host memory; any address). */
    void offer(UInt64 addr, UInt64 bytes);
    /* Everything from addr to the end of host memory. */
    void offerFrom(UInt64 addr);
    /* The input gave the firmware shapes the target cannot follow: this
     * input's writes are not checked. */
    void loseTrack() { lost_ = true; }
    bool tracking() const { return !lost_; }
    /* Empty when every changed byte was offered; else what was written
     * where nothing was offered. */
    std::string check();

private:
    struct Range {
        UInt64 lo;
        UInt64 hi;
    };
    std::vector<std::vector<UInt8>> baseline_; /* per board: the host's memory at its input's start */
    UInt32 board_ = 0u;
    bool lost_ = false;
    std::vector<Range> offered_;
    std::vector<UInt8> touched_;
    std::vector<UInt8> covered_;
};

} // namespace host_actions

#endif
