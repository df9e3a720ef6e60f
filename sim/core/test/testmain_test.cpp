/*
 * The test main: a park or a kernel usage error fails the test unless the
 * test allowed it, and every test starts from a power-on reset.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "tarnos/tarnos.h"

namespace {

void parkInTask()
{
    sim::runInTask([]() {
        System_printf("about to park\n");
        Task_park();
    });
}

void blockOutsideATask() { Task_sleep(3); }

TEST(TestMain, UnexpectedParkFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(parkInTask(), "unexpected park of task \"runInTask\" at tick 0 after: about to park");
}

TEST(TestMain, AllowedParkIsOnlyRecorded)
{
    simtest::allowParks();
    parkInTask();
    ASSERT_EQ(1u, sim::parks().size());
    EXPECT_EQ("about to park", sim::parks()[0].text);
}

TEST(TestMain, KernelUsageErrorFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(blockOutsideATask(), "kernel usage error: Task_sleep would block outside a task");
}

TEST(TestMain, EachTestStartsFromReset)
{
    /* The tests above left parks, errors and a parked task behind. */
    EXPECT_TRUE(sim::parks().empty());
    EXPECT_TRUE(sim::errors().empty());
    EXPECT_EQ("no tasks\n", sim::blockedReport());
}

} // namespace
