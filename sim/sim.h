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

/* Runs fxn as the boot context (like main on the target): it may create
 * tasks and call Tarnos_start(); returns when the firmware is quiescent. */
void boot(void (*mainFxn)());

/* ------------------------------------------------------------ execution */
struct RunResult {
    bool quiet;          /* every task blocked and nothing due within the limit */
    UInt32 ticks;        /* tick count at return */
};

/* Runs ready tasks and due interrupts; when every task is blocked and a
 * clock or time-out is due within maxTicks from now, jumps to it. Returns
 * when nothing more can happen within the limit. */
RunResult runUntilQuiet(UInt32 maxTicks = 100000);

/* Advances virtual time by ticks, running everything that becomes due. */
void advance(UInt32 ticks);

UInt32 ticks();

/* Creates a task (default priority 1) that runs fn, and runs until quiet.
 * Returns true when fn returned; false when it was still blocked when the
 * firmware went quiet (see blockedReport()). */
bool runInTask(const std::function<void()> &fn, Int32 priority = 1, UInt32 maxTicks = 100000);

/* What every task is blocked on, one line per task. */
std::string blockedReport();

/* ------------------------------------------------------------ interrupts */
/* Edge: the line's handler runs once, at the next interrupt point. */
void raiseInterrupt(UInt32 line);
/* Level: the handler runs whenever the line is high and not masked
 * (hardware models drive their lines with this). */
void setInterruptLevel(UInt32 line, bool high);

/* Called by the bus on every register access: a point at which pending
 * interrupts run when not masked. */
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

/* ---------------------------------------------------------- system print */
/* The whole text written through System_printf / System_puts since reset. */
const std::string &systemPrintText();
void clearSystemPrint();

/* Echo system print to stdout (the simulator program). */
void setSystemPrintEcho(bool on);

} // namespace sim

#endif
