/*
 * The host kernel's controls: what the notify service (ipc/host) and the
 * simulation (sim/core/sim.h, which forwards most of them as sim::...) use
 * to run the deterministic kernel in virtual time. Not for firmware code.
 *
 * The outside world (a test body, the simulator program) acts only while
 * the firmware is quiescent, or at scheduled virtual times, and lets the
 * firmware run with run() or advance().
 */
#ifndef TARNOS_HOST_H
#define TARNOS_HOST_H

#include <functional>
#include <string>
#include <vector>

#include "tarnos/tarnos.h"

/* JX_ASAN is 1 in a build under AddressSanitizer, which the stack switches
 * must be announced to: GCC says so with __SANITIZE_ADDRESS__, clang only
 * through __has_feature. */
#if defined(__SANITIZE_ADDRESS__)
#define JX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JX_ASAN 1
#endif
#endif
#ifndef JX_ASAN
#define JX_ASAN 0
#endif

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

/* ------------------------------------------------------------ execution */
struct RunResult {
    bool quiet;          /* every task blocked and no clock or time-out pending at all
                            (a running periodic clock keeps this false) */
    UInt32 ticks;        /* tick count at return */
};

/* Drops every task, clock, interrupt and heap; tick 0; default heap empty. */
void reset();

/* Runs the dispatcher (ready tasks, pending interrupts, due timers) until
 * stop() holds with nothing ready (stop empty: until quiet), or nothing more
 * is due within maxTicks; idle time jumps to the next due event. */
RunResult run(const std::function<bool()> &stop, UInt32 maxTicks);
/* Advances virtual time by ticks, running everything that becomes due. */
void advance(UInt32 ticks);

UInt32 ticks();

/* Hardware-model timers: fn runs as hardware (outside the firmware) at the
 * first moment the tick count reaches tick (at once when it has passed),
 * before the interrupts and time-outs due then. A pending model timer keeps
 * a run from reporting quiet. Dropped at reset. The id cancels it (an id
 * that already fired is ignored). */
UInt64 addModelTimer(UInt32 tick, const std::function<void()> &fn);
void cancelModelTimer(UInt64 id);

/* What the host heaps write into a block when it is freed (after its first
 * 8 bytes), so that hardware models see a fetch from freed memory. */
constexpr UInt32 kFreedMemoryPoison = 0xF4EEDEADu;

/* Sets the tick count (e.g. just below the 32-bit wrap); only while no
 * clock or time-out is pending. Time-outs keep counting across the wrap. */
void setTicks(UInt32 t);

/* What every task is blocked on, one line per task. */
std::string blockedReport();

/* ------------------------------------------------------------ interrupts */
/* Edge: the line's handler runs once, at the next interrupt point. */
void raiseInterrupt(UInt32 line);
/* Level: the handler runs whenever the line is high and not masked
 * (hardware models drive their lines with this). */
void setInterruptLevel(UInt32 line, bool high);

/* Called on every register access and notify call: a point at which
 * pending interrupts run when not masked. In the outside world (a test
 * body) it does nothing: interrupts never run synchronously there. */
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
/* Called at every park. */
void setParkHook(const std::function<void(const Park &)> &hook);

/* --------------------------------------------------- kernel usage errors */
/* Blocking in an interrupt or outside a task, an interrupt storm, a task
 * that runs without ever blocking, a bad heap free, a delete of a busy
 * object... Each is recorded and passed to the error hook. */
const std::vector<std::string> &errors();
void clearErrors();
void setErrorHook(const std::function<void(const std::string &)> &hook);

/* ---------------------------------------------------------- system print */
/* The whole text written through System_printf / System_puts since reset. */
const std::string &systemPrintText();
void clearSystemPrint();
/* Echo system print to stdout (the simulator program). */
void setSystemPrintEcho(bool on);

/* ------------------------------------------------------------- snapshots */
/* The kernel's state while the outside world runs and no task does (after
 * a boot): every task (its stack from its stack pointer up), semaphore,
 * clock, interrupt line, timer, count and the print so far. Returns its id,
 * or 0 where it cannot be taken soundly (inside the firmware, a boot still
 * running, AddressSanitizer's fake stacks, a context switch without a
 * known stack pointer). Its objects keep their addresses while it exists:
 * a delete only retires them. Hooks and echo are not part of it. */
UInt32 snapshotTake();
/* Puts snapshot id back: objects made since are freed (or retired, if
 * another snapshot keeps them). False for an unknown id. The firmware's
 * data and the models are the simulation's part (sim/core/snapshot.h). */
bool snapshotRestore(UInt32 id);
/* Forgets every snapshot; what they kept that the kernel dropped is freed. */
void snapshotDropAll();
/* The default heap's buffer: memory a snapshot of the simulation holds
 * (the kernel's snapshot keeps only the heap's state). */
void defaultHeapMemory(void **base, UInt32 *bytes);

/* Copy and compare without the sanitizers' checks, for memory that holds
 * their redzones (stacks, the firmware's sections). */
void rawCopy(void *dst, const void *src, size_t n);
bool rawSame(const void *a, const void *b, size_t n);

/* --------------------------------------------------- host memory guard */
/* The simulated host's memory (size bytes at base, both page aligned) is
 * made one memory object seen twice: at base, the address every record and
 * buffer of the host has, and at a second address only the host-memory
 * door's copies use (tarnos/tarnos_hostaccess.h). Once, from the outside world;
 * the contents are kept. */
void mapHostMemory(void *base, UInt32 size);

/* The guard. On: while firmware code runs (a task, the boot routine, an
 * interrupt handler or clock function) its view of host memory has no
 * access, and a direct access stops the process with "direct access to host
 * memory", the address and the firmware's call stack; the world (the test
 * thread, hardware models reached through the register bus, the notify
 * service's host side, model timers) uses the view freely. A second door
 * read of the same host bytes stops the process with "double fetch of host
 * bytes" (unless the firmware wrote them in between): by one host command,
 * from its arrival in the notify callback to its answer, across every
 * activation that serves it; or, for code that serves no command, within
 * one activation (a task's run between switches and semaphore waits, one
 * interrupt handler). Parts of their own (a block of a composite record,
 * the driver's call, a take) read afresh (tarnos/tarnos_hostaccess.h).
 * Every read is kept. Off: plain memory.
 * The default comes from the environment: JORVEX_HOSTMEM_GUARD=1 on, 0 or
 * unset off, "survey" on but reporting each offending place once and letting
 * the access through (a count at exit), to list every offender in one run;
 * resetHostMemGuard() (the power-on reset) returns to it. setHostMemGuard
 * switches between off and on (stop at the first offence). The view is
 * closed by a protection key of its own where the processor has them
 * (JORVEX_HOSTMEM_KEYS=0: by the pages' protection, slower). */
void setHostMemGuard(bool on);
bool hostMemGuard();
/* The view is closed by its protection key (else by the pages' protection). */
bool hostMemKeyed();
/* The view gets a protection key: the processor has them and
 * JORVEX_HOSTMEM_KEYS is not 0. */
bool hostMemKeysOffered();
/* Back to the environment's mode, with no firmware code running and no
 * door read recorded (a power-on reset, a snapshot's restore). */
void resetHostMemGuard();
/* The door's view of [p, p + size) of the host's memory, or NULL where that
 * is not whole in the mapped region: for the world only (a snapshot of the
 * simulation reads and puts back host memory through it). */
UInt8 *hostMemDoorView(const void *p, UInt32 size);
/* Which pages of the host's memory were touched (read or written, through
 * either view) since the last hostMemForgetTouches(): touched[i] set to 1
 * for page i of the region (pages entries, the region's size in pages), the
 * others left alone. False where that cannot be told (every page may have
 * been touched). For the world only; cheap: the pages' mappings are read. */
bool hostMemTouched(UInt8 *touched, UInt32 pages);
/* Drops both views' mappings of the pages (the contents stay): from now on
 * a page is mapped again only when touched. */
void hostMemForgetTouches();

/* ------------------------------------------------------- simulated DMA */
/* Every data transfer of the simulated video DMA (the VPDMA model and the
 * paths and video input behind it) is checked before it touches memory:
 * its bytes must lie in the simulated host's memory (mapHostMemory) or in
 * one area the firmware declared as its own DMA memory
 * (Jorv_hostAccessDmaArea: descriptor, coefficient and capture list
 * memory). Anything else is a transfer the hardware must never make, so the
 * firmware that programmed it is at fault: the process stops with "DMA
 * transfer outside host memory", who moved what, the range and the first
 * byte outside. Always on. The declared areas are static memory of the
 * firmware: they stay across resets. */
void dmaDeclareArea(UInt32 addr, UInt32 size);
/* A program's own window of host memory, declared to the firmware as the
 * platform's in place of the simulated host's region (a bench that needs
 * more), is host memory for the check too (size 0: none). */
void dmaSetHostWindow(UInt32 addr, UInt32 size);
/* TRUE when [addr, addr + size) lies whole in host memory or in one
 * declared area (size 0: nothing to touch). */
bool dmaMayTouch(UInt32 addr, UInt64 size);
/* lines lines of lineBytes bytes, one every stride bytes from addr (the
 * bytes between lines are not touched); who names the engine and the
 * descriptor, for the report. */
void dmaCheck(const char *who, bool write, UInt32 addr, UInt64 stride, UInt32 lineBytes, UInt32 lines);

/* Code that plays the world inside a firmware context (the register bus's
 * models, the notify service's host side, a test's own code inside
 * sim::runInTask) runs inside one of these. Nests; cheap. */
class WorldScope {
public:
    WorldScope();
    ~WorldScope();
    WorldScope(const WorldScope &) = delete;
    WorldScope &operator=(const WorldScope &) = delete;

private:
    bool firmware_;
};

/* ------------------------------------------------------------ internals */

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

/* The masked-section probe for callgrind runs (started with
 * --collect-atstart=no): while on, the instructions of each section with
 * interrupts disabled or masked, from the mask to the restore that
 * unmasks, are collected alone and written as one dump of their own, so
 * the longest section is the largest dump. Outside callgrind it does
 * nothing; off by default and after powerOnReset. A task switch inside a
 * section counts what the other tasks run until it comes back. */
void setMaskProbe(bool on);
/* Sections the probe has written since it was switched on. */
UInt32 maskProbeSections();

} // namespace tarnos_host

#endif
