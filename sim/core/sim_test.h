/*
 * Test support for every test program (library jx_testmain).
 *
 * Before each test the process is power-on reset (sim::powerOnReset). A
 * task park (a firmware assertion) or a kernel usage error fails the test
 * at once unless the test allowed it; a test that expects an assertion
 * says so and then checks sim::parks().
 */
#ifndef SIM_SIM_TEST_H
#define SIM_SIM_TEST_H

#include <gtest/gtest.h>

#include <string>

#include "sim/core/sim.h"

namespace simtest {

/* For the rest of the current test. */
void allowParks(bool on = true);
void allowErrors(bool on = true);

/* A case's name written as a test name: letters and digits kept, anything
 * else an underscore (for the name generators of parameterised tests). */
std::string caseName(const char *phrase);

} // namespace simtest

/* Optional fixture base: the reset already happened (parks and kernel
 * usage errors fail the test as they happen, through the test main's hooks). */
class SimTest : public ::testing::Test {
protected:
    void SetUp() override {}
    void TearDown() override {}
};

#endif
