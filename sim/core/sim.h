/*
 * Control of the host simulation: the deterministic kernel in virtual time,
 * power-on reset, failure injection and the record of parked tasks.
 *
 * The test (or the simulator program) is the outside world. It acts only
 * while the firmware is quiescent, or at scheduled virtual times, and then
 * lets the firmware run with runUntilQuiet() or advance().
 *
 * Code that is not a task (a test body) may call non-blocking kernel
 * functions directly (create, post, register access); to run firmware code
 * that blocks, use runInTask().
 */
#ifndef SIM_SIM_H
#define SIM_SIM_H

#include <functional>
#include <string>
#include <vector>

#include "tarnos/host/tarnos_host.h"
#include "tarnos/tarnos_std.h"

namespace sim {

/* ------------------------------------------------------------ lifecycle */
/* Power-on reset: every firmware global back to its value after the boot
 * routine (initialised data restored, zero-initialised data zeroed), no
 * tasks, interrupts, clocks or heaps, tick 0, the registered reset hooks
 * run (hardware models, host processor). Cheap: call it per test case. */
void powerOnReset();

/* Hook run by powerOnReset() (models register theirs once, at start-up of
 * the process). */
void addResetHook(const std::function<void()> &hook);

/* Runs fxn as the boot context (like main on the target, interrupts off):
 * it may create tasks and call Tarnos_start(), which never returns to it;
 * tasks start at Tarnos_start. Then runs until quiet (runUntilQuiet()). */
void boot(void (*mainFxn)());

/* ------------------------------------------------- the kernel's controls */
/* Owned by the host kernel (tarnos/host/tarnos_host.h): time, interrupt
 * lines, failure injection, parks, kernel usage errors, system print. */
using tarnos_host::RunResult;
using tarnos_host::advance;
using tarnos_host::ticks;
using tarnos_host::addModelTimer;
using tarnos_host::cancelModelTimer;
using tarnos_host::kFreedMemoryPoison;
using tarnos_host::setTicks;
using tarnos_host::blockedReport;
using tarnos_host::raiseInterrupt;
using tarnos_host::setInterruptLevel;
using tarnos_host::interruptPoint;
using tarnos_host::Resource;
using tarnos_host::failNth;
using tarnos_host::failAlways;
using tarnos_host::liveCount;
using tarnos_host::Park;
using tarnos_host::parks;
using tarnos_host::clearParks;
using tarnos_host::setParkHook; /* jx_testmain fails the test at a park unless parks are allowed */
using tarnos_host::errors;
using tarnos_host::clearErrors;
using tarnos_host::setErrorHook; /* jx_testmain fails the test unless errors are allowed */
using tarnos_host::systemPrintText;
using tarnos_host::clearSystemPrint;
using tarnos_host::setSystemPrintEcho;

/* ------------------------------------------------- the host-memory door */
/* The guard (tarnos/host/tarnos_host.h): on, firmware code that touches the
 * simulated host's memory except through the door (common/src/jorv_hostMem.h)
 * stops the test with "direct access to host memory", and a second door
 * read of the same host bytes in one activation with "double fetch of host
 * bytes". The default is the environment's (JORVEX_HOSTMEM_GUARD=1 on,
 * unset or 0 off, survey: report each place once and go on);
 * powerOnReset() returns to it, so a test that sets it keeps it for itself. */
inline void setHostMemGuard(bool on) { tarnos_host::setHostMemGuard(on); }
inline bool hostMemGuard() { return tarnos_host::hostMemGuard(); }
/* Test code inside runInTask that plays the host or the hardware (writes a
 * host record, checks a buffer) runs inside one of these. */
using HostWorld = tarnos_host::WorldScope;

/* ------------------------------------------------------------ execution */
/* Runs ready tasks and due interrupts; when every task is blocked and a
 * clock or time-out is due within maxTicks from now, jumps to it. Returns
 * when nothing more can happen within the limit (time stays at the last
 * event; it does not move on to the limit). */
RunResult runUntilQuiet(UInt32 maxTicks = 100000);

/* Creates a task (default priority 1, named "runInTask") that runs fn, and
 * runs the firmware until fn has returned and no task is ready (idle time
 * is fast-forwarded up to maxTicks meanwhile). Returns true when fn
 * returned; false when it was still blocked (the blocked-task report is
 * printed to stderr). The task is not charged to the heap, not counted by
 * liveCount and not subject to failure injection. */
bool runInTask(const std::function<void()> &fn, Int32 priority = 1, UInt32 maxTicks = 100000);

/* Runs like runUntilQuiet() but stops as soon as stop() holds and no task
 * is ready (checked whenever the firmware is idle). Returns stop(). */
bool runUntil(const std::function<bool()> &stop, UInt32 maxTicks = 100000);


} // namespace sim

#endif
