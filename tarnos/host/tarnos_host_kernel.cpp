/*
 * Host implementation of the kernel: a deterministic uniprocessor in
 * virtual time.
 *
 * Tasks are coroutines on host-allocated stacks; the stack a
 * firmware task asks for is only charged to the default heap. Exactly one
 * context runs: the outside world (the test thread, which also runs the
 * dispatcher), the boot context, or a task. Tasks always hand control back
 * to the dispatcher, which picks the highest-priority ready task (FIFO among
 * equals), so the order of events depends on nothing but the program.
 *
 * Interrupts run on the stack of whatever context reaches an interrupt
 * point (a kernel call or a register access) while they are not masked, and
 * in the dispatcher between tasks. Time moves only in the dispatcher.
 */
#include "tarnos/host/tarnos_host_priv.h"

namespace tarnos_host_priv {

Ctx gMainCtx;
Ctx *gCur = &gMainCtx;
/* Never destroyed: stacks and kernel state stay reachable (not leaks) at exit. */
std::vector<void *> &gStackPool = *new std::vector<void *>();

void *takeStack()
{
    void *s;
    if (!gStackPool.empty()) {
        s = gStackPool.back();
        gStackPool.pop_back();
    } else {
        s = malloc(HOST_STACK_SIZE);
        if (s == nullptr) {
            fprintf(stderr, "tarnos host: out of host memory for a task stack\n");
            abort();
        }
    }
#if JX_ASAN
    /* A dropped coroutine leaves its frames' redzones poisoned. */
    ASAN_UNPOISON_MEMORY_REGION(s, HOST_STACK_SIZE);
#endif
    return s;
}

void giveStack(void *s)
{
    if (s != nullptr && !stackKept(s)) {
        gStackPool.push_back(s);
    }
}

Ctx gBootOver;

/* First code of every coroutine. */
extern "C" void jxCtxStart(Ctx *c)
{
#if JX_ASAN
    /* Coroutines are always entered from the outside world's context. */
    __sanitizer_finish_switch_fiber(nullptr, &gMainCtx.asanBottom, &gMainCtx.asanSize);
#endif
    hostGuardSetFirmware(c->firmware, true);
    if (gStretchOn) {
        gStretchHooks.resumed();
    }
    c->entry(c->arg);
    abort(); /* entries end by switching away for good */
}

#if defined(__i386__)
extern "C" void jxCtxSwitch(void **saveSp, void *newSp);
asm(R"(
    .text
    .globl jxCtxSwitch
    .type jxCtxSwitch, @function
jxCtxSwitch:
    movl 4(%esp), %eax
    movl 8(%esp), %edx
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $8, %esp
    stmxcsr (%esp)
    fnstcw 4(%esp)
    movl %esp, (%eax)
    movl %edx, %esp
    ldmxcsr (%esp)
    fldcw 4(%esp)
    addl $8, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .size jxCtxSwitch, .-jxCtxSwitch
)");

void initCtx(Ctx *c, void (*entry)(void *), void *arg)
{
    c->entry = entry;
    c->arg = arg;
    /* The frame jxCtxSwitch pops: MXCSR, x87 control word, edi, esi, ebx,
     * ebp, return address (jxCtxStart), jxCtxStart's own return address and
     * its argument, which the ABI wants 16-byte aligned. */
    uintptr_t top = (reinterpret_cast<uintptr_t>(c->stack) + HOST_STACK_SIZE) & ~static_cast<uintptr_t>(15);
    UInt32 *argSlot = reinterpret_cast<UInt32 *>(top - 16);
    UInt32 *f = argSlot - 8;
    f[0] = 0x1F80;  /* MXCSR: all exceptions masked, round to nearest */
    f[1] = 0x037F;  /* x87: all exceptions masked, extended precision */
    f[2] = 0;       /* edi */
    f[3] = 0;       /* esi */
    f[4] = 0;       /* ebx */
    f[5] = 0;       /* ebp: ends back traces */
    f[6] = static_cast<UInt32>(reinterpret_cast<uintptr_t>(&jxCtxStart));
    f[7] = 0;       /* jxCtxStart never returns */
    argSlot[0] = static_cast<UInt32>(reinterpret_cast<uintptr_t>(c));
    c->sp = f;
}

inline void rawSwitch(Ctx *from, Ctx *to) { jxCtxSwitch(&from->sp, to->sp); }
#else
void ucStart(int c) { jxCtxStart(reinterpret_cast<Ctx *>(static_cast<uintptr_t>(static_cast<unsigned>(c)))); }

void initCtx(Ctx *c, void (*entry)(void *), void *arg)
{
    c->entry = entry;
    c->arg = arg;
    getcontext(&c->uc);
    c->uc.uc_stack.ss_sp = c->stack;
    c->uc.uc_stack.ss_size = HOST_STACK_SIZE;
    c->uc.uc_link = nullptr;
    makecontext(&c->uc, reinterpret_cast<void (*)()>(ucStart), 1, static_cast<int>(reinterpret_cast<uintptr_t>(c)));
}

inline void rawSwitch(Ctx *from, Ctx *to) { swapcontext(&from->uc, &to->uc); }
#endif

void switchTo(Ctx *to, bool dying)
{
    Ctx *from = gCur;
    if (gStretchOn) {
        gStretchHooks.leaving();
    }
    gCur = to;
    from->firmware = hostGuardSetFirmware(false, false);
#if JX_ASAN
    __sanitizer_start_switch_fiber(dying ? nullptr : &from->asanFake, to->asanBottom, to->asanSize);
#else
    (void)dying;
#endif
    rawSwitch(from, to);
#if JX_ASAN
    __sanitizer_finish_switch_fiber(from->asanFake, nullptr, nullptr);
#endif
    /* Resumed: the main context is always the world. */
    hostGuardSetFirmware(from != &gMainCtx && from->firmware, true);
    if (gStretchOn) {
        gStretchHooks.resumed();
    }
}

UInt64 gRunawayLimit = 20000000ull; /* interrupt points without a switch */

Kernel *gKernel;
SnapshotKeeper gSnapshotKeeper;
StretchHooks gStretchHooks;
bool gStretchOn = false;
bool gPrintsNoted = false;

Kernel &makeKernel()
{
    gKernel = new Kernel();
    return *gKernel;
}

alignas(8) UInt8 gDefaultHeapBuf[TARNOS_DEFAULT_HEAP_SIZE];
Tarnos_Heap gDefaultHeap;

Inject &inj(tarnos_host::Resource r) { return K().inject[static_cast<UInt32>(r)]; }

/* Whether the next create of kind r is to fail. */
bool injectFail(tarnos_host::Resource r)
{
    Inject &i = inj(r);
    if (i.always) {
        return true;
    }
    if (i.nth != 0) {
        i.nth--;
        if (i.nth == 0) {
            return true;
        }
    }
    return false;
}


/* --------------------------------------------------------------- helpers */

int highestReady()
{
    const UInt32 mask = K().readyMask;
    return (mask == 0u) ? -1 : 31 - __builtin_clz(mask);
}

void makeReady(Tarnos_Task *t, bool atHead)
{
    Kernel &k = K();
    t->mode = Task_Mode_READY;
    t->block = Block::None;
    t->waitSem = nullptr;
    if (atHead) {
        k.ready[t->pri].push_front(t);
    } else {
        k.ready[t->pri].push_back(t);
    }
    k.readyMask |= 1u << t->pri;
}

void removeReady(Tarnos_Task *t)
{
    Kernel &k = K();
    auto &q = k.ready[t->pri];
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (*it == t) {
            q.erase(it);
            if (q.empty()) {
                k.readyMask &= ~(1u << t->pri);
            }
            return;
        }
    }
}

TimerKey addTimer(UInt64 due, Tarnos_Task *t, Tarnos_Clock *c)
{
    Kernel &k = K();
    TimerKey key(due, ++k.seq);
    k.timers[key] = TimerTarget{t, c};
    return key;
}

void cancelTaskTimer(Tarnos_Task *t)
{
    if (t->hasTimer) {
        K().timers.erase(t->timer);
        t->hasTimer = false;
    }
}

/* Back to the dispatcher; returns when this task runs again. */
void yieldToDispatcher()
{
    Kernel &k = K();
    Tarnos_Task *t = k.running;
    k.running = nullptr;
    switchTo(&gMainCtx, false);
    k.running = t;
    t->mode = Task_Mode_RUNNING;
}

/* A task readied something: switch at once when it is above the caller. */
void preemptCheck()
{
    Tarnos_Task *t = current();
    if (t == nullptr || gCur != &t->ctx || t->mode != Task_Mode_RUNNING) {
        return;
    }
    if (highestReady() > t->pri) {
        makeReady(t, true); /* a preempted task stays first among its equals */
        yieldToDispatcher();
    }
}

void runIsr(const std::function<void()> &body, IsrKind kind, Int32 line)
{
    Kernel &k = K();
    IrqState saved = gCur->irq;
    k.inIsr = true;
    const bool firmware = hostGuardSetFirmware(true, true);
    /* The handler is firmware even where it interrupts the simulation's
     * own work (a register access's interrupt point). */
    const UInt32 leaveOut = gCur->leaveOut;
    gCur->leaveOut = 0u;
    if (gStretchOn) {
        gStretchHooks.isrEnter(kind, line);
    }
    body();
    if (gStretchOn) {
        gStretchHooks.isrExit();
    }
    gCur->leaveOut = leaveOut;
    hostGuardSetFirmware(firmware, true);
    k.inIsr = false;
    if (gStretchOn) {
        gStretchHooks.update();
    }
    if (gCur->irq.disabled != saved.disabled || gCur->irq.mask != saved.mask) {
        tarnos_host::reportError("an interrupt handler returned with interrupts still disabled or masked");
        gCur->irq = saved;
    }
}


/* Runs every deliverable interrupt. */
void deliverInterrupts()
{
    Kernel &k = K();
    if (k.inIsr || k.inBoot) {
        return;
    }
    if (!inMainCtx() && k.running == nullptr) {
        return;
    }
    if (!k.irqHint) {
        return;
    }
    /* Interrupts off: nothing is deliverable (the hint stays for the unmask). */
    if (gCur->irq.disabled) {
        return;
    }
    UInt32 lastLine = ~0u;
    UInt32 runs = 0;
    UInt32 total = 0;
    for (;;) {
        /* The first line (by number) of the most urgent priority, as a scan
         * of every line would find it. */
        int pick = -1;
        UInt32 pickPrio = ~0u;
        for (UInt32 w = 0; w < LINE_WORDS; w++) {
            for (UInt32 bits = k.activeLines[w]; bits != 0u; bits &= bits - 1u) {
                const int l = static_cast<int>(32u * w + static_cast<UInt32>(__builtin_ctz(bits)));
                const Line &ln = k.lines[l];
                if (!masked(ln.hwi->prio) && ln.hwi->prio < pickPrio) {
                    pick = l;
                    pickPrio = ln.hwi->prio;
                }
            }
        }
        if (pick >= 0) {
            Line &ln = k.lines[pick];
            if (static_cast<UInt32>(pick) == lastLine) {
                if (++runs >= STORM_LIMIT) {
                    char msg[96];
                    snprintf(msg, sizeof msg, "interrupt storm: line %d ran %u times back to back; line disabled", pick,
                             runs);
                    tarnos_host::reportError(msg);
                    ln.enabled = false;
                    lineChanged(k, pick);
                    continue;
                }
            } else {
                lastLine = static_cast<UInt32>(pick);
                runs = 1;
            }
            if (++total >= DELIVERY_LIMIT) {
                char msg[112];
                snprintf(msg, sizeof msg, "interrupt storm: %u handler runs without a task running; line %d disabled",
                         total, pick);
                tarnos_host::reportError(msg);
                ln.enabled = false;
                lineChanged(k, pick);
                total = 0;
                continue;
            }
            ln.pending = false;
            lineChanged(k, pick);
            Tarnos_Hwi *h = ln.hwi;
            runIsr([h]() { h->fxn(h->arg); }, IsrKind::Line, pick);
            continue;
        }
        if (!k.soft.empty() && !masked(DEFAULT_HWI_PRIO)) {
            std::function<void()> fn = std::move(k.soft.front());
            k.soft.pop_front();
            runIsr(fn, IsrKind::Soft, -1);
            lastLine = ~0u;
            continue;
        }
        break;
    }
    /* Keep scanning at later points only while something waits for an unmask. */
    bool waiting = !k.soft.empty();
    for (UInt32 w = 0; w < LINE_WORDS; w++) {
        waiting = waiting || (k.activeLines[w] != 0u);
    }
    k.irqHint = waiting;
}

/* Every kernel call and register access passes here. */
void interruptPoint()
{
    LeaveOut delivery; /* the simulation's, not the kernel's work */
    Kernel &k = K();
    if (inMainCtx() && !k.inIsr) {
        /* Firmware code called straight from a test cannot be switched out:
         * a poll that never ends there can only be stopped. */
        if (++k.outsidePoints > gRunawayLimit) {
            fprintf(stderr, "tarnos host: firmware code called outside a task polls for ever (it waits for an "
                            "interrupt or for time, which never come there: use sim::runInTask)\n");
            abort();
        }
        return;
    }
    if (k.inIsr) {
        return;
    }
    k.tsSub++;
    if (k.running != nullptr && gCur == &k.running->ctx) {
        if (++k.pointsSinceSwitch > gRunawayLimit) {
            Tarnos_Task *t = k.running;
            tarnos_host::reportError("task \"" + t->name + "\" runs without ever blocking; stopped");
            k.pointsSinceSwitch = 0;
            t->mode = Task_Mode_BLOCKED;
            t->block = Block::Runaway;
            t->blockedAt = k.now;
            yieldToDispatcher();
            return;
        }
    }
    deliverInterrupts();
    preemptCheck();
}

void taskEntry(void *arg)
{
    Tarnos_Task *t = static_cast<Tarnos_Task *>(arg);
    if (t->hostFn) {
        t->hostFn();
    } else {
        t->fxn(t->arg0, t->arg1);
    }
    taskFinish();
}

void taskFinish()
{
    Kernel &k = K();
    Tarnos_Task *t = k.running;
    t->mode = Task_Mode_TERMINATED;
    if (t->doneFlag != nullptr) {
        *t->doneFlag = true;
    }
    k.running = nullptr;
    /* The dispatcher returns the stack to the pool once we are off it. */
    switchTo(&gMainCtx, true);
    abort(); /* never resumed */
}

/* Takes a task off the waiter list of the semaphore it waits on, if any. */
static void leaveSemWaiters(Tarnos_Task *t)
{
    if (t->waitSem != nullptr) {
        auto &w = t->waitSem->waiters;
        for (auto it = w.begin(); it != w.end(); ++it) {
            if (*it == t) {
                w.erase(it);
                break;
            }
        }
    }
}

void freeTaskObject(Tarnos_Task *t)
{
    Kernel &k = K();
    removeReady(t);
    cancelTaskTimer(t);
    leaveSemWaiters(t);
    for (auto it = k.tasks.begin(); it != k.tasks.end(); ++it) {
        if (*it == t) {
            k.tasks.erase(it);
            break;
        }
    }
    t->magic = DEAD_MAGIC;
    if (keptBySnapshot(t->snapshot)) {
        return;
    }
    giveStack(t->ctx.stack);
    t->ctx.stack = nullptr;
    delete t;
}

void checkBlockingAllowed(const char *what, bool *ok)
{
    Kernel &k = K();
    *ok = true;
    if (k.inIsr) {
        tarnos_host::reportError(std::string(what) + " would block inside an interrupt handler");
        *ok = false;
    } else if (k.running == nullptr || gCur != &k.running->ctx) {
        tarnos_host::reportError(std::string(what) +
                                 " would block outside a task (run blocking firmware code with sim::runInTask)");
        *ok = false;
    }
}

/* Blocks the running task until woken; true unless it timed out. */
bool blockRunning(Block why, Tarnos_Semaphore *sem, UInt32 timeout)
{
    Kernel &k = K();
    Tarnos_Task *t = k.running;
    t->mode = Task_Mode_BLOCKED;
    t->block = why;
    t->waitSem = sem;
    t->timedOut = false;
    t->blockedAt = k.now;
    if (sem != nullptr) {
        sem->waiters.push_back(t);
    }
    if (timeout != TARNOS_WAIT_FOREVER && why != Block::Park) {
        t->timer = addTimer(k.now + timeout, t, nullptr);
        t->hasTimer = true;
    }
    yieldToDispatcher();
    return !t->timedOut;
}

void fireTimer(const TimerKey &key, const TimerTarget &tt)
{
    if (tt.task != nullptr) {
        Tarnos_Task *t = tt.task;
        t->hasTimer = false;
        leaveSemWaiters(t);
        t->timedOut = (t->block == Block::Sem);
        makeReady(t);
        return;
    }
    Tarnos_Clock *c = tt.clock;
    if (c->period != 0) {
        c->timer = addTimer(key.first + c->period, nullptr, c);
    } else {
        c->active = false;
    }
    runIsr([c]() { c->fxn(c->arg); }, IsrKind::Clock, -1);
}

/* Runs ready tasks and interrupts until nothing is ready (no time passes). */
UInt64 gLivelockSwitches = 500000ull;

void dispatch()
{
    Kernel &k = K();
    k.outsidePoints = 0;
    for (;;) {
        deliverInterrupts();
        int p = highestReady();
        if (p < 0) {
            return;
        }
        if (++k.switchesThisTick > gLivelockSwitches) {
            char msg[128];
            snprintf(msg, sizeof msg, "no progress: %llu task switches at tick %u without time moving; run stopped",
                     static_cast<unsigned long long>(k.switchesThisTick - 1), static_cast<UInt32>(k.now));
            k.switchesThisTick = 0;
            k.stalled = true;
            tarnos_host::reportError(msg);
            return;
        }
        Tarnos_Task *t = k.ready[p].front();
        k.ready[p].pop_front();
        if (k.ready[p].empty()) {
            k.readyMask &= ~(1u << p);
        }
        t->mode = Task_Mode_RUNNING;
        k.running = t;
        k.pointsSinceSwitch = 0;
        switchTo(&t->ctx, false);
        k.running = nullptr;
#if defined(__i386__)
        if (t->lowSp == nullptr || t->ctx.sp < t->lowSp) {
            t->lowSp = t->ctx.sp;
        }
#endif
        if (t->mode == Task_Mode_TERMINATED && t->ctx.stack != nullptr) {
            giveStack(t->ctx.stack);
            t->ctx.stack = nullptr;
            if (t->internal) {
                freeTaskObject(t);
            }
        }
    }
}

/* Fires everything due at the earliest due tick; false when nothing is due up to limit. */
bool fireNext(UInt64 limit)
{
    Kernel &k = K();
    UInt64 due = ~0ull;
    if (!k.timers.empty()) {
        due = k.timers.begin()->first.first;
    }
    if (!k.modelTimers.empty() && k.modelTimers.begin()->first.first < due) {
        due = k.modelTimers.begin()->first.first;
    }
    if (due == ~0ull || due > limit) {
        return false;
    }
    if (due > k.now) {
        k.now = due;
        k.tsSub = 0;
        k.switchesThisTick = 0;
    }
    /* Hardware first: what a model does at this tick is seen by the
     * interrupts and time-outs of the same tick. */
    while (!k.modelTimers.empty() && k.modelTimers.begin()->first.first <= k.now) {
        auto it = k.modelTimers.begin();
        std::function<void()> fn = std::move(it->second);
        k.modelTimers.erase(it);
        fn();
    }
    while (!k.timers.empty() && k.timers.begin()->first.first <= k.now) {
        auto it = k.timers.begin();
        TimerKey key = it->first;
        TimerTarget tt = it->second;
        k.timers.erase(it);
        fireTimer(key, tt);
    }
    return true;
}

void requireMain(const char *what)
{
    if (!inMainCtx()) {
        fprintf(stderr, "tarnos host: %s called from inside the firmware\n", what);
        abort();
    }
}

Tarnos_Task *newTask(Int32 pri, const char *name)
{
    Kernel &k = K();
    Tarnos_Task *t = new Tarnos_Task();
    t->magic = TASK_MAGIC;
    t->pri = pri;
    if (name != nullptr) {
        t->name = name;
    } else {
        char buf[24];
        snprintf(buf, sizeof buf, "task%u", ++k.taskNameSeq);
        t->name = buf;
    }
    t->mode = Task_Mode_READY;
    t->block = Block::None;
    t->ctx.stack = takeStack();
    t->ctx.asanBottom = t->ctx.stack;
    t->ctx.asanSize = HOST_STACK_SIZE;
    initCtx(&t->ctx, taskEntry, t);
    k.tasks.push_back(t);
    makeReady(t);
    return t;
}

/* Handles are checked against the live objects (never by reading them):
 * a stale handle is reported, not a use after free. */
bool validTask(Tarnos_Task *t)
{
    for (Tarnos_Task *x : K().tasks) {
        if (x == t) {
            return true;
        }
    }
    return false;
}
bool validSem(Tarnos_Semaphore *s) { return s != nullptr && K().sems.count(s) != 0; }
bool validClock(Tarnos_Clock *c) { return c != nullptr && K().clocks.count(c) != 0; }
bool validHwi(Tarnos_Hwi *h)
{
    for (const Line &ln : K().lines) {
        if (h != nullptr && ln.hwi == h) {
            return true;
        }
    }
    return false;
}

void sysWrite(const char *text)
{
    Kernel &k = K();
    const size_t n = strlen(text);
    /* What the target does: the text into the circular buffer. */
    Tarnos_sysPrintPut(k.sysBuf, &k.sysPos, text, static_cast<UInt32>(n));
    /* The simulation's record of everything printed, for the tests. */
    LeaveOut record;
    k.sysText.append(text, n);
    const char *p = text;
    const char *end = text + n;
    for (;;) {
        const char *nl = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (nl == nullptr) {
            k.curLine.append(p, static_cast<size_t>(end - p));
            break;
        }
        k.curLine.append(p, static_cast<size_t>(nl - p));
        if (!k.curLine.empty()) {
            k.lastLine = k.curLine;
        }
        k.curLine.clear();
        p = nl + 1;
    }
    if (k.echo) {
        fputs(text, stdout);
        fflush(stdout);
    }
}

} // namespace tarnos_host_priv

/* ========================================================== system print */
/* The target copies into its buffer with interrupts off: so does this,
 * for the stretch probe. */
static void sysWriteLocked(const char *text)
{
    if (gPrintsNoted) {
        gStretchHooks.notePrint(text);
    }
    const bool was = gCur->irq.disabled;
    gCur->irq.disabled = true;
    if (gStretchOn) {
        gStretchHooks.masked();
    }
    sysWrite(text);
    gCur->irq.disabled = was;
    if (gStretchOn) {
        gStretchHooks.restored();
    }
}

void System_printf(const Char *format, ...)
{
    interruptPoint();
    char buf[TARNOS_SYSPRINT_BUF_SIZE];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    sysWriteLocked(buf);
}

void System_puts(const Char *text)
{
    interruptPoint();
    if (text != nullptr) {
        sysWriteLocked(text);
    }
}

/* ================================================================ kernel */
void Tarnos_start(void)
{
    Kernel &k = K();
    if (!k.inBoot || gCur != k.bootCtx) {
        /* Outside a boot context the simulated kernel is always running. */
        return;
    }
    k.inBoot = false;
    k.bootDead = true;
    switchTo(&gMainCtx, true);
    abort(); /* the boot context is never resumed */
}

/* ======================================================= host internals */
namespace tarnos_host {

void reportError(const std::string &what)
{
    Kernel &k = K();
    k.errors.push_back(what);
    fprintf(stderr, "[tarnos host] error at tick %u: %s\n", static_cast<UInt32>(k.now), what.c_str());
    if (k.errorHook) {
        k.errorHook(what);
    }
}

/* Here, beside the kernel's own, so that it compiles into one call. */
void interruptPoint() { tarnos_host_priv::interruptPoint(); }

bool inTask()
{
    Kernel &k = K();
    return !k.inIsr && k.running != nullptr && gCur == &k.running->ctx;
}

UInt64 now64() { return K().now; }

void setRunawayLimit(UInt64 points) { gRunawayLimit = points; }

void setLivelockLimit(UInt64 switches) { gLivelockSwitches = switches; }

tarnos_host::RunResult run(const std::function<bool()> &stop, UInt32 maxTicks)
{
    requireMain("sim::runUntilQuiet");
    Kernel &k = K();
    UInt64 limit = k.now + maxTicks;
    k.stalled = false;
    k.switchesThisTick = 0; /* the outside world acting between runs is progress */
    for (;;) {
        dispatch();
        if (k.stalled || (stop && stop())) {
            break;
        }
        if (!fireNext(limit)) {
            break;
        }
    }
    hostGuardOpenForWorld();
    tarnos_host::RunResult r;
    r.quiet = k.timers.empty() && k.modelTimers.empty() && highestReady() < 0;
    r.ticks = static_cast<UInt32>(k.now);
    return r;
}

void advance(UInt32 ticks)
{
    requireMain("sim::advance");
    Kernel &k = K();
    UInt64 target = k.now + ticks;
    k.stalled = false;
    k.switchesThisTick = 0;
    for (;;) {
        dispatch();
        if (k.stalled || !fireNext(target)) {
            break;
        }
    }
    if (!k.stalled) {
        if (k.now != target) {
            k.now = target;
            k.tsSub = 0;
            k.switchesThisTick = 0;
        }
        dispatch();
    }
    hostGuardOpenForWorld();
}

Task_Handle createHostTask(const std::function<void()> &fn, Int32 priority, const char *name, bool *done)
{
    if (priority < 0 || priority >= TARNOS_NUM_PRIORITIES) {
        priority = 1;
    }
    Tarnos_Task *t = newTask(priority, name);
    t->hostFn = fn;
    t->doneFlag = done;
    t->internal = true;
    preemptCheck();
    return t;
}

namespace {
void (*gBootFxn)();
void bootEntry(void *)
{
    gBootFxn();
    Kernel &k = K();
    k.inBoot = false;
    k.bootDead = true;
    switchTo(&gMainCtx, true);
    abort();
}
} // namespace

void boot(void (*mainFxn)())
{
    requireMain("sim::boot");
    Kernel &k = K();
    if (k.bootCtx != nullptr) {
        reportError("sim::boot called twice without a power-on reset");
        return;
    }
    Ctx *c = new Ctx();
    c->stack = takeStack();
    c->asanBottom = c->stack;
    c->asanSize = HOST_STACK_SIZE;
    c->irq.disabled = true; /* interrupts stay off until the scheduler starts */
    initCtx(c, bootEntry, nullptr);
    k.bootCtx = c;
    k.inBoot = true;
    gBootFxn = mainFxn;
    switchTo(c, false);
    k.inBoot = false;
    hostGuardOpenForWorld();
}

void raiseSoftInterrupt(const std::function<void()> &fn)
{
    K().soft.push_back(fn);
    K().irqHint = true;
}

/* The world's work, and the guard's page switching on its way in and out,
 * are left out of a stretch. */
WorldScope::WorldScope() : firmware_((leaveOutBegin(), hostGuardSetFirmware(false, false))) {}

WorldScope::~WorldScope()
{
    hostGuardSetFirmware(firmware_, false);
    leaveOutEnd();
}

} // namespace tarnos_host
