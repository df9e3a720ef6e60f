/*
 * Which operations of the drivers' TRLX_DrvOps tables the replayed inputs
 * reach: after every boot the replay puts a table of its own in front of
 * each registered driver's (the same operations, counted), and at the end
 * lists every driver of the families the proxy serves with what it offers
 * and what was reached.
 */
#ifndef TESTS_FUZZ_HOST_ACTIONS_OPS_H
#define TESTS_FUZZ_HOST_ACTIONS_OPS_H

namespace host_actions {

/* After a boot: counts the operations of every registered driver. */
void countDriverOps();

/* Prints the table; false when an offered operation of a listed driver was
 * never reached (or a listed driver never registered). */
bool reportDriverOps();

} // namespace host_actions

#endif
