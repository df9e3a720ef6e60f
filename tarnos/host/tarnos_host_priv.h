/*
 * Private header of the host kernel (tarnos/host): the kernel objects, the
 * kernel state and the helpers its files share. The kernel's files are one
 * per kernel object (tasks, semaphores, interrupts, clocks, heaps) around
 * tarnos_host_kernel.cpp (contexts, scheduler, interrupt delivery, time,
 * system print), with tarnos_host_control.cpp on top (power-on reset and the
 * simulation's controls, tarnos_host.h). The scheduler calls no object's
 * file; the object files call the scheduler.
 * Nothing outside tarnos/host includes this file.
 */
#ifndef TARNOS_HOST_PRIV_H
#define TARNOS_HOST_PRIV_H

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <signal.h>
#include <string.h>
#include <ucontext.h>

#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tarnos/host/tarnos_host.h"
#include "tarnos/tarnos_heapcore.h"

#if JX_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace tarnos_host_priv {

/* ------------------------------------------------------------ contexts */
#if JX_ASAN
constexpr size_t HOST_STACK_SIZE = 256 * 1024;
#else
constexpr size_t HOST_STACK_SIZE = 128 * 1024;
#endif

struct IrqState {
    bool disabled = false;
    UInt32 mask = 0; /* 0: no priority mask */
};

/* A coroutine. On 32-bit x86 the switch is a few instructions of our own
 * (callee-saved registers, the x87 control word and MXCSR); elsewhere it
 * falls back to ucontext. */
struct Ctx {
#if defined(__i386__)
    void *sp = nullptr;
#else
    ucontext_t uc;
#endif
    void (*entry)(void *) = nullptr;
    void *arg = nullptr;
    void *stack = nullptr;
    void *asanFake = nullptr;
    const void *asanBottom = nullptr;
    size_t asanSize = 0;
    IrqState irq;
    bool firmware = true; /* firmware code, not the world, runs here when it resumes (not the main context) */
};

extern Ctx gMainCtx;
extern Ctx *gCur;

/* --------------------------------------------------------- kernel objects */
enum : UInt32 {
    TASK_MAGIC = 0x7A5C0001,
    SEM_MAGIC = 0x5E3A0002,
    HWI_MAGIC = 0x4A710003,
    CLOCK_MAGIC = 0xC10C0004,
    HEAP_MAGIC = 0x4EA90005,
    DEAD_MAGIC = 0xDEAD0000
};

enum class Block { None, Sem, Sleep, Park, Runaway };

using TimerKey = std::pair<UInt64, UInt64>; /* due tick, sequence */

/* A door read the host-memory guard keeps: [lo, hi) of host memory, and who
 * read it (the door and its callers; builds without frame pointers leave it
 * short). */
constexpr UInt32 HOST_READ_STACK = 6;
struct HostRead {
    UInt32 lo;
    UInt32 hi;
    void *by[HOST_READ_STACK];
};

/* The door reads of one host command, from its arrival to its answer, or of
 * one activation of code that serves none: parts[0] are the command's own;
 * each later part (a block of a composite record, the driver's call, a
 * take) reads afresh and ends back in the one before
 * (tarnos/tarnos_hostaccess.h). */
struct HostReads {
    std::vector<std::vector<HostRead>> parts;
};

} // namespace tarnos_host_priv

using namespace tarnos_host_priv;

struct Tarnos_Task {
    UInt32 magic;
    UInt32 snapshot; /* the snapshot that keeps this object (tarnos_host_snapshot.cpp), 0 none */
    Ctx ctx;
    Task_FuncPtr fxn;
    UArg arg0, arg1;
    std::function<void()> hostFn;
    bool *doneFlag;
    Int32 pri;
    std::string name;
    Task_Mode mode;
    bool internal;
    bool started;
    Ptr heapStack;
    UInt32 heapStackSize;
    Ptr charge;
    Block block;
    Tarnos_Semaphore *waitSem;
    bool timedOut;
    bool hasTimer;
    TimerKey timer;
    UInt64 blockedAt;
    /* The lowest stack pointer it left the processor at since the last
     * snapshot take or restore (NULL: it has not run since): how much of
     * its stack a restore puts back. */
    const void *lowSp;
    /* The host command it serves (its door reads across its activations),
     * while hostCommand. */
    bool hostCommand;
    HostReads hostReads;
};

struct Tarnos_Semaphore {
    UInt32 magic;
    UInt32 snapshot;
    Int32 count;
    bool binary;
    bool internal;
    std::deque<Tarnos_Task *> waiters;
    std::string label;
    UInt32 id; /* creation number since reset, for reports */
    Ptr charge;
};

struct Tarnos_Hwi {
    UInt32 magic;
    UInt32 snapshot;
    Int32 line;
    Hwi_FuncPtr fxn;
    UArg arg;
    UInt32 prio;
    Ptr charge;
};

struct Tarnos_Clock {
    UInt32 magic;
    UInt32 snapshot;
    Clock_FuncPtr fxn;
    UArg arg;
    UInt32 timeout;
    UInt32 period;
    bool active;
    TimerKey timer;
    Ptr charge;
};

/* Lives at the start of the caller's buffer (or statically for the default heap). */
struct Tarnos_Heap {
    UInt32 magic;
    TarnosHeap_Core core;
    UInt32 liveAllocs;
    UInt32 pad[3];
};
static_assert(sizeof(Tarnos_Heap) <= tarnos_host::HEAP_OBJ_SIZE, "heap object fits its charge");

namespace tarnos_host_priv {

constexpr UInt32 HEAP_ALIGN = TARNOS_HEAP_ALIGN;
constexpr UInt32 DEFAULT_HWI_PRIO = 0xE0;
constexpr UInt32 STORM_LIMIT = 10000;
/* Handler runs in one delivery without a task running in between: catches
 * handlers that keep raising each other, which the per-line count misses. */
constexpr UInt32 DELIVERY_LIMIT = 100000;
extern UInt64 gRunawayLimit; /* interrupt points without a switch */
extern UInt64 gLivelockSwitches;
constexpr UInt32 NUM_RES = 6;

struct TimerTarget {
    Tarnos_Task *task;   /* time-out or sleep */
    Tarnos_Clock *clock; /* clock function */
};

struct Line {
    Tarnos_Hwi *hwi = nullptr;
    bool pending = false;
    bool level = false;
    bool enabled = false;
};

constexpr UInt32 LINE_WORDS = (TARNOS_NUM_INTERRUPTS + 31) / 32;

struct Inject {
    UInt32 nth = 0; /* 0: none armed */
    bool always = false;
    UInt32 live = 0;
};

struct Kernel {
    UInt64 now = 0;
    UInt64 seq = 0;
    std::deque<Tarnos_Task *> ready[TARNOS_NUM_PRIORITIES];
    UInt32 readyMask = 0; /* bit p: ready[p] is not empty */
    static_assert(TARNOS_NUM_PRIORITIES <= 32, "a ready bit per priority");
    std::vector<Tarnos_Task *> tasks; /* every live task, creation order */
    std::set<Tarnos_Semaphore *> sems;
    std::set<Tarnos_Clock *> clocks;
    std::set<Tarnos_Heap *> heaps;
    std::map<TimerKey, TimerTarget> timers;
    /* Hardware models' timers: they run as hardware (outside the firmware),
     * before the interrupts and time-outs due at the same tick. */
    std::map<TimerKey, std::function<void()>> modelTimers;
    Line lines[TARNOS_NUM_INTERRUPTS];
    /* Bit l: line l is raised (pending or high), enabled and has a handler
     * (lineChanged keeps it), so that delivery looks only at those. */
    UInt32 activeLines[(TARNOS_NUM_INTERRUPTS + 31) / 32] = {};
    std::deque<std::function<void()>> soft;
    Tarnos_Task *running = nullptr;
    bool inIsr = false;
    bool irqHint = false; /* something may be deliverable (saves a scan per register access) */
    bool inBoot = false;
    Ctx *bootCtx = nullptr;
    bool bootDead = false;
    Inject inject[NUM_RES];
    UInt32 taskNameSeq = 0;
    UInt32 semSeq = 0;
    UInt64 pointsSinceSwitch = 0;
    UInt64 outsidePoints = 0;    /* interrupt points in the outside world since the last run */
    UInt64 switchesThisTick = 0; /* task switches without time moving */
    bool stalled = false;        /* a run stopped: tasks keep switching but time cannot move */
    UInt32 tsSub = 0;
    std::string sysText;
    std::string lastLine;
    std::string curLine;
    bool echo = false;
    std::vector<tarnos_host::Park> parks;
    std::vector<std::string> errors;
    std::function<void(const tarnos_host::Park &)> parkHook;
    std::function<void(const std::string &)> errorHook;
};

/* After any change of a line's pending, level, enabled or handler. */
inline void lineChanged(Kernel &k, int l)
{
    const Line &ln = k.lines[l];
    const UInt32 bit = 1u << (static_cast<UInt32>(l) % 32u);
    if ((ln.pending || ln.level) && ln.enabled && ln.hwi != nullptr) {
        k.activeLines[static_cast<UInt32>(l) / 32u] |= bit;
    } else {
        k.activeLines[static_cast<UInt32>(l) / 32u] &= ~bit;
    }
}

extern UInt8 gDefaultHeapBuf[TARNOS_DEFAULT_HEAP_SIZE];
extern Tarnos_Heap gDefaultHeap;

/* ------------------------------------------------ contexts (kernel file) */
void *takeStack();
void giveStack(void *s);
/* The context of a boot that is over, once a snapshot has let its stack go. */
extern Ctx gBootOver;
void initCtx(Ctx *c, void (*entry)(void *), void *arg);
void switchTo(Ctx *to, bool dying);

/* ------------------------------------------------------ state (kernel file) */
/* Made on first use (a model's static constructor may reach the kernel
 * before this file's); inline, as every kernel call and register access
 * asks for it. */
extern Kernel *gKernel;
Kernel &makeKernel();
inline Kernel &K() { return (gKernel != nullptr) ? *gKernel : makeKernel(); }
Inject &inj(tarnos_host::Resource r);
/* Whether the next create of kind r is to fail. */
bool injectFail(tarnos_host::Resource r);

/* --------------------------------------------------- heaps (heap file) */
UInt32 roundUp(UInt32 v, UInt32 a);
void heapInit(Tarnos_Heap *h, UInt8 *base, UInt32 size);
Ptr heapTake(Tarnos_Heap *h, UInt32 size, UInt32 align);
bool heapGive(Tarnos_Heap *h, Ptr block, UInt32 size);
/* A kernel object's charge to the default heap, and its return. */
Ptr charge(UInt32 size);
void uncharge(Ptr p, UInt32 size);
Tarnos_Heap *heapOf(Heap_Handle h);

/* --------------------------------------- scheduler helpers (kernel file) */
/* Inline: every kernel call and register access asks. */
inline Tarnos_Task *current() { return K().inIsr ? nullptr : K().running; }
inline bool inMainCtx() { return gCur == &gMainCtx; }
int highestReady();
void makeReady(Tarnos_Task *t, bool atHead = false);
void removeReady(Tarnos_Task *t);
TimerKey addTimer(UInt64 due, Tarnos_Task *t, Tarnos_Clock *c);
void cancelTaskTimer(Tarnos_Task *t);
void yieldToDispatcher();
void preemptCheck();
void runIsr(const std::function<void()> &body);
inline bool masked(UInt32 prio)
{
    const IrqState &s = gCur->irq;
    return s.disabled || (s.mask != 0 && prio >= s.mask);
}
void deliverInterrupts();
/* A point at which pending interrupts run (kernel calls, register accesses). */
void interruptPoint();
void taskEntry(void *arg);
void taskFinish();
void freeTaskObject(Tarnos_Task *t);
void checkBlockingAllowed(const char *what, bool *ok);
bool blockRunning(Block why, Tarnos_Semaphore *sem, UInt32 timeout);
void fireTimer(const TimerKey &key, const TimerTarget &tt);
void dispatch();
bool fireNext(UInt64 limit);
void requireMain(const char *what);
Tarnos_Task *newTask(Int32 pri, const char *name);
bool validTask(Tarnos_Task *t);
bool validSem(Tarnos_Semaphore *s);
bool validClock(Tarnos_Clock *c);
bool validHwi(Tarnos_Hwi *h);
void sysWrite(const char *text);

/* -------------------------- the firmware's view of host memory (hostview file) */
/* Who runs and whether the firmware's view of the host region is open; the
 * scheduler keeps it at every switch, the guard (hostmem file) reads it, in
 * its fault handler too. */
enum HostGuardMode : sig_atomic_t { MODE_OFF = 0, MODE_STOP = 1, MODE_SURVEY = 2 };
extern UInt8 *gViewBase; /* NULL until the host region is mapped */
extern UInt32 gViewSize;
extern volatile sig_atomic_t gGuardMode;    /* HostGuardMode */
extern volatile sig_atomic_t gFirmwareRuns; /* firmware code runs (not the world) */
extern volatile sig_atomic_t gViewOpen;     /* the firmware's view has access */
extern UInt32 gActivation;                  /* counts firmware activations */
void protectView(bool open);
/* The same from a fault handler: the interrupted code resumes with the
 * view open or closed. */
void protectViewOnReturn(void *uctx, bool open);
extern int gViewKey; /* the view's protection key, -1: none */
/* The processor and the system offer protection keys. */
bool keysUsable();
/* The pages' protection a mapping of the view gets now. */
int hostViewProtection();
/* After the view was mapped (first: the first time, else mapped again over
 * its old place): its pages get the view's protection key, where there is one. */
void hostViewMapped(bool first);
/* Firmware code or the world runs from now on; returns which ran before.
 * newActivation: a new firmware activation begins (a task resumed, an
 * interrupt handler entered or left). */
bool hostGuardSetFirmware(bool firmware, bool newActivation);
/* A semaphore wait: the host may act before the firmware goes on. */
void hostGuardNewActivation();
/* The world gets control back from a run: its view opens at once (it may
 * hand host memory to system calls, which see no fault handler). */
void hostGuardOpenForWorld();

/* ------------------------------------------ host memory guard (hostmem file) */
/* The door's view of [addr, addr + size), or NULL when that range is not
 * whole in the simulated host's region. */
UInt8 *hostMemAlias(UInt32 addr, UInt32 size);
/* A door copy of host bytes the firmware makes (in the region). */
void hostMemNoteRead(UInt32 addr, UInt32 size);
void hostMemNoteWrite(UInt32 addr, UInt32 size);
/* The marks of tarnos/tarnos_hostaccess.h: which record the reads join. */
void hostMemCommandArrives();
void hostMemCommandQueued(const void *key);
void hostMemCommandRuns(const void *key);
void hostMemCommandAnswered();
void hostMemPartBegins();
void hostMemPartEnds();
void hostMemPartRestarts();

/* ------------------------------------------------- semaphores (sem file) */
void semFree(Tarnos_Semaphore *s);

/* -------------------------------------------------- snapshots (snapshot file) */
/* What snapshots keep, asked by the kernel when it drops an object: the
 * snapshot file fills the table at its first snapshot (until then nothing
 * is kept), so that the kernel calls it only through the table. */
struct SnapshotKeeper {
    bool (*kept)(UInt32 snapshot);
    bool (*stackKept)(const void *stack);
};
extern SnapshotKeeper gSnapshotKeeper;
/* An object a snapshot keeps is only retired when the kernel drops it: it
 * leaves the kernel's lists and reads as dead, but its memory (and a task's
 * stack) stays where the snapshot will put it back. True: retired, not to
 * be freed. */
inline bool keptBySnapshot(UInt32 snapshot)
{
    return snapshot != 0u && gSnapshotKeeper.kept != nullptr && gSnapshotKeeper.kept(snapshot);
}
/* Whether a task stack belongs to a task a snapshot keeps (never pooled). */
inline bool stackKept(const void *stack)
{
    return gSnapshotKeeper.stackKept != nullptr && gSnapshotKeeper.stackKept(stack);
}

} // namespace tarnos_host_priv

#endif
