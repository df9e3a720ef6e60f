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

/* ------------------------------------------------------------ execution */
struct RunResult {
    bool quiet;          /* every task blocked and no clock or time-out pending at all
                            (a running periodic clock keeps this false) */
    UInt32 ticks;        /* tick count at return */
};

/* Runs ready tasks and due interrupts; when every task is blocked and a
 * clock or time-out is due within maxTicks from now, jumps to it. Returns
 * when nothing more can happen within the limit (time stays at the last
 * event; it does not move on to the limit). */
RunResult runUntilQuiet(UInt32 maxTicks = 100000);

/* Advances virtual time by ticks, running everything that becomes due. */
void advance(UInt32 ticks);

UInt32 ticks();
/* Sets the tick count (e.g. just below the 32-bit wrap); only while no
 * clock or time-out is pending. Time-outs keep counting across the wrap. */
void setTicks(UInt32 t);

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

/* What every task is blocked on, one line per task. */
std::string blockedReport();

/* ------------------------------------------------------------ interrupts */
/* Edge: the line's handler runs once, at the next interrupt point. */
void raiseInterrupt(UInt32 line);
/* Level: the handler runs whenever the line is high and not masked
 * (hardware models drive their lines with this). */
void setInterruptLevel(UInt32 line, bool high);

/* Called by the bus on every register access: a point at which pending
 * interrupts run when not masked. In the outside world (a test body) it
 * does nothing: interrupts never run synchronously there. */
void interruptPoint();

/* ---------------------------------------------------- failure injection */
enum class Resource { Task, Semaphore, Hwi, Clock, HeapAlloc, Heap };

/* The nth create (1 = the next one) of kind r from now fails. */
void failNth(Resource r, UInt32 nth);
/* Every create of kind r fails until cleared. */
void failAlways(Resource r, bool on);
/* Counts of live objects, for leak checks. */
UInt32 liveCount(Resource r);

/* ---------------------------------------------------------- assertions */
struct Park {
    std::string task;    /* name of the parked task */
    std::string text;    /* last debug/system print line before the park */
    UInt32 tick;
};
const std::vector<Park> &parks();
void clearParks();
/* Called at every park (jx_testmain fails the test unless parks are allowed). */
void setParkHook(const std::function<void(const Park &)> &hook);

/* --------------------------------------------------- kernel usage errors */
/* Blocking in an interrupt or outside a task, an interrupt storm, a task
 * that runs without ever blocking, a bad heap free, a delete of a busy
 * object... Each is recorded and passed to the error hook (jx_testmain
 * fails the test unless errors are allowed). */
const std::vector<std::string> &errors();
void clearErrors();
void setErrorHook(const std::function<void(const std::string &)> &hook);

/* ---------------------------------------------------------- system print */
/* The whole text written through System_printf / System_puts since reset. */
const std::string &systemPrintText();
void clearSystemPrint();

/* Echo system print to stdout (the simulator program). */
void setSystemPrintEcho(bool on);

} // namespace sim

#endif
