/*
 * Helpers of the path-core tests: the debug log as the host tool reads it.
 */
#ifndef JCORE_TEST_UTIL_H
#define JCORE_TEST_UTIL_H

#include <string>

#include "sim/core/debuglog.h"

namespace jcoretest {

/* Every debug-log message since the test began (taking the new ones). */
inline std::string log()
{
    (void)sim::debugLogTake();
    return sim::debugLogText();
}

/* How often needle stands in text. */
inline unsigned count(const std::string &text, const std::string &needle)
{
    unsigned n = 0u;
    for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1u)) {
        n++;
    }
    return n;
}

} // namespace jcoretest

#endif
