/*
 * Internals of the host kernel shared with the notify service (ipc/host)
 * and the simulation control (sim/). Not for firmware code.
 */
#ifndef TARNOS_HOST_H
#define TARNOS_HOST_H

#include <functional>
#include <string>

#include "sim/core/sim.h"
#include "tarnos/tarnos.h"

namespace tarnos_host {

/* Heap charges of the kernel objects (what a create takes from the default
 * heap besides a task's stack); every charge is a multiple of 8. */
enum : UInt32 {
    TASK_OBJ_SIZE = 80,
    SEM_OBJ_SIZE = 32,
    HWI_OBJ_SIZE = 32,
    CLOCK_OBJ_SIZE = 40,
    HEAP_OBJ_SIZE = 32 /* placed inside the caller's buffer */
};

/* Drops every task, clock, interrupt and heap; tick 0; default heap empty. */
void reset();

/* Runs the dispatcher (ready tasks, pending interrupts, due timers) until
 * stop() holds with nothing ready, or nothing more is due within maxTicks.
 * fastForward false: never moves time (advance() style handled by caller). */
sim::RunResult run(const std::function<bool()> &stop, UInt32 maxTicks);
void advance(UInt32 ticks);

/* A task the kernel does not charge, count or fail (runInTask). *done is set
 * when fn returns. */
Task_Handle createHostTask(const std::function<void()> &fn, Int32 priority, const char *name, bool *done);

/* Runs fxn in a boot context (main on the target). */
void boot(void (*mainFxn)());

/* Queues a simulation interrupt (the notify mailbox): fn runs in interrupt
 * context at the next interrupt point while interrupts are not masked. */
void raiseSoftInterrupt(const std::function<void()> &fn);

/* Internal semaphore: not charged, counted or failed; label for reports. */
Semaphore_Handle createInternalSemaphore(Int32 count, const char *label);
void deleteInternalSemaphore(Semaphore_Handle *h);
/* Tasks blocked on a semaphore now (0 for NULL or an invalid handle). */
UInt32 waiterCount(Semaphore_Handle h);

/* Kernel usage error: recorded, printed and passed to the error hook. */
void reportError(const std::string &what);

/* TRUE when the caller runs in a task (not the outside world, boot or an interrupt). */
bool inTask();
/* The tick count as a 64-bit value. */
UInt64 now64();

/* A task that passes this many interrupt points (kernel calls, register
 * accesses) without blocking or being switched out is stopped and reported
 * (default 20,000,000; not reset by powerOnReset). */
void setRunawayLimit(UInt64 points);

/* Tasks that keep switching (yield loops) while time cannot move stop the
 * run after this many switches at one tick, reported as an error
 * (default 500,000; not reset by powerOnReset). */
void setLivelockLimit(UInt64 switches);

} // namespace tarnos_host

#endif
