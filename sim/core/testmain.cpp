/*
 * main() of every test program: power-on reset before each test, and a
 * test failure for every unexpected task park or kernel usage error.
 */
#include <ctype.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace simtest {

namespace {
bool gAllowParks;
bool gAllowErrors;
} // namespace

void allowParks(bool on) { gAllowParks = on; }
void allowErrors(bool on) { gAllowErrors = on; }

std::string caseName(const char *phrase)
{
    std::string n;
    for (const char *p = phrase; '\0' != *p; p++) {
        n += (isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
    }
    return n;
}

} // namespace simtest

namespace {

class ResetListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        simtest::allowParks(false);
        simtest::allowErrors(false);
        sim::powerOnReset();
    }
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    /* The first reset snapshots the firmware's data before any firmware code runs. */
    sim::powerOnReset();
    sim::setParkHook([](const sim::Park &p) {
        if (!simtest::gAllowParks) {
            ADD_FAILURE() << "unexpected park of task \"" << p.task << "\" at tick " << p.tick << " after: " << p.text;
        }
    });
    sim::setErrorHook([](const std::string &what) {
        if (!simtest::gAllowErrors) {
            ADD_FAILURE() << "kernel usage error: " << what;
        }
    });
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
    return RUN_ALL_TESTS();
}
