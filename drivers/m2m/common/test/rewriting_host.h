/*
 * A host that rewrites its records while the firmware works on them: while
 * a Scope is open, every record the firmware reads through the host-memory
 * door is overwritten right after the read (each byte read becomes the
 * pattern), as a host running beside the firmware could do. A firmware that
 * copies a record once and uses only its copy behaves as if nothing had
 * happened; one that reads a record again, or follows a pointer it did not
 * copy, meets the pattern (counts, channel numbers and pointers far out of
 * range).
 *
 * The test executable links the door's copy seam wrapped (the library's
 * link option), so the rewrite happens inside the firmware's own read.
 */
#ifndef M2M_TEST_REWRITING_HOST_H
#define M2M_TEST_REWRITING_HOST_H

#include "tarnos/tarnos_std.h"

namespace rewriting_host {

class Scope {
public:
    explicit Scope(UInt8 pattern = 0xA5U);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

/* Reads rewritten since the last Scope opened. */
UInt32 rewrites();

} // namespace rewriting_host

#endif
