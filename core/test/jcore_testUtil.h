/*
 * Helpers of the path-core tests: the debug log as the host tool reads it.
 */
#ifndef JCORE_TEST_UTIL_H
#define JCORE_TEST_UTIL_H

#include <string>
#include <vector>

#include "sim/core/debuglog.h"
#include "sim/soc/vpdma_model.h"
#include "tarnos/tarnos_std.h"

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

/* The descriptors of one 32-byte slot as the VPDMA reads them. */
inline std::vector<sim::VpdmaDesc> slotDescs(const void *slot)
{
    return sim::VpdmaModel::decode(Jorv_ptrToAddr(const_cast<void *>(slot)), 32u);
}

/* A slot holds one zero-size data descriptor (half of a filler pair). */
inline bool holdsZeroSize(const void *slot)
{
    const std::vector<sim::VpdmaDesc> d = slotDescs(slot);
    return (1u == d.size()) && (0u == d[0].transferWidth) && (0u == d[0].transferHeight);
}

/* A slot holds two dummy descriptors. */
inline bool holdsDummies(const void *slot)
{
    const std::vector<sim::VpdmaDesc> d = slotDescs(slot);
    return (2u == d.size()) && (sim::VpdmaDesc::Dummy == d[0].kind) && (sim::VpdmaDesc::Dummy == d[1].kind);
}

} // namespace jcoretest

#endif
