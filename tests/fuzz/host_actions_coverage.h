/*
 * The fuzz target's view of its coverage counters.
 */
#ifndef TESTS_FUZZ_HOST_ACTIONS_COVERAGE_H
#define TESTS_FUZZ_HOST_ACTIONS_COVERAGE_H

namespace host_actions {

/* Forgets what ran so far (the boot: the same for every input of a board),
 * so that libFuzzer weighs only what the input itself reaches. Nothing in a
 * build without libFuzzer coverage. */
void forgetCoverage();

} // namespace host_actions

#endif
