/*
 * Shared set-up of the platform tests: the SoC's register models on the bus
 * and small helpers to run blocking firmware calls and read the messages.
 */
#ifndef JORV_PLATFORM_TEST_UTIL_H
#define JORV_PLATFORM_TEST_UTIL_H

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/core/bus.h"
#include "sim/soc/platform_models.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace platformtest {

constexpr UInt32 kVideoPllBase[3] = {0x481C51A0u, 0x481C51D0u, 0x481C5200u};
constexpr UInt32 kDssPllBase = 0x481C5170u;

inline void attachModels()
{
    sim::attachPlatformModels();
}

/* Runs a blocking firmware call in a task; its status, or a failure. */
inline Int32 inTask(const std::function<Int32()> &fn)
{
    Int32 status = 0x7EADBEEF;
    EXPECT_TRUE(sim::runInTask([&] { status = fn(); })) << sim::blockedReport();
    return status;
}

inline size_t timesPrinted(const std::string &text)
{
    const std::string &all = sim::systemPrintText();
    size_t count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) {
        count++;
    }
    return count;
}

/* Writes in [lo, hi) as (address, value) pairs. */
inline std::vector<std::pair<UInt32, UInt32>> writesIn(UInt32 lo, UInt32 hi)
{
    std::vector<std::pair<UInt32, UInt32>> out;
    for (const sim::BusWrite &w : sim::busWritesIn(lo, hi)) {
        out.emplace_back(w.addr, w.value);
    }
    return out;
}

} // namespace platformtest

#endif
