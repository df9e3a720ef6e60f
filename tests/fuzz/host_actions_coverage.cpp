/*
 * The coverage counters of the libFuzzer build (host_actions_coverage.h).
 * Built without coverage itself: a file the compiler instruments may not
 * name the counters' section bounds (its own references to them then stay
 * unresolved and libFuzzer gets no counters).
 */
#include "tests/fuzz/host_actions_coverage.h"

#include <stdint.h>
#include <string.h>

#if defined(HOST_ACTIONS_COVERAGE)
extern "C" {
extern uint8_t __start___sancov_cntrs[] __attribute__((visibility("hidden")));
extern uint8_t __stop___sancov_cntrs[] __attribute__((visibility("hidden")));
}
#endif

namespace host_actions {

void forgetCoverage()
{
#if defined(HOST_ACTIONS_COVERAGE)
    memset(__start___sancov_cntrs, 0, static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs));
#endif
}

} // namespace host_actions
