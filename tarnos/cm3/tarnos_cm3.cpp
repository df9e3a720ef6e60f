/*
 * The kernel on the Cortex-M3 core (see tarnos_cm3.h for the execution model).
 *
 * Scheduling: one FIFO ready queue per priority (16) and a bit map of the
 * non-empty ones. The running task stays at the head of its queue, so a
 * preempted task is still first among its equals when it runs again; a task
 * that blocks leaves the queue, a yield moves it to the tail.
 *
 * Time: one list of timers sorted by due tick (equal due ticks in the order
 * they were started) for task time-outs, sleeps and clock objects, worked
 * off by the SysTick handler.
 *
 * Kernel data is changed only with PRIMASK set. Every switch goes through
 * PendSV; a task that blocks or readies a higher task pends PendSV and opens
 * its interrupt mask for that moment, so the switch happens before the call
 * returns even inside the caller's own critical section (whose mask state is
 * the task's own and comes back when it runs again).
 */
#include "tarnos/cm3/tarnos_cm3.h"
#include "tarnos/tarnos_heapcore.h"
#include "tarnos/tarnos_sysprint.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

namespace {

// Object creation writes its own magic value and deletion overwrites it with DEAD_MAGIC, so a
// stale handle is refused for as long as its memory has not been reused.
enum : UInt32 {
    TASK_MAGIC = 0x7A5C0001u,
    SEM_MAGIC = 0x5E3A0002u,
    HWI_MAGIC = 0x4A710003u,
    CLOCK_MAGIC = 0xC10C0004u,
    HEAP_MAGIC = 0x4EA90005u,
    DEAD_MAGIC = 0xDEAD0000u,
    HEAP_ALIGN = TARNOS_HEAP_ALIGN,
    // The Thumb bit of the saved xPSR. A Cortex-M3 executes Thumb code only, so a first frame
    // without this bit would fault on the task's first instruction.
    XPSR_THUMB = 0x01000000u,
    SYSPRINT_LINE = 256u
};

enum TimerKind : UInt8 { TIMER_TASK = 1, TIMER_CLOCK = 2 };

// The node sits inside the task or clock it serves, so arming a timer needs no allocation and
// cannot fail. owner and kind lead the tick handler back to that object.
struct Timer {
    Timer *next;
    UInt32 due;
    void *owner;
    UInt8 kind;
    // Nonzero exactly while the node is linked in gK.timers, which lets timerCancel be called on a
    // timer that is not running.
    UInt8 armed;
    UInt16 pad;
};

} // namespace

/* Field 0 (the saved stack pointer) is used by the context switch. */
struct Tarnos_Task {
    UInt32 sp;
    UInt32 magic;
    // One link serves both queues because a task is in at most one of them: Semaphore_pend takes
    // it off the ready queue before linking it to the waiters.
    Tarnos_Task *next; /* ready queue or semaphore wait queue */
    // Non-null while the task is queued on a semaphore. The tick handler uses it to tell a pend
    // that timed out from a sleep that simply ended.
    Tarnos_Semaphore *waitSem;
    Timer timer;
    Task_FuncPtr fxn;
    UArg arg0;
    UArg arg1;
    const Char *name;
    UInt32 *stackBase;
    UInt32 stackSize;
    UInt8 pri;
    UInt8 mode;
    // Written by the tick handler or Semaphore_post before the waiter is readied, and read by
    // Semaphore_pend once the waiter runs again.
    UInt8 timedOut;
    UInt8 heapStack;
};
static_assert(offsetof(Tarnos_Task, sp) == 0, "the context switch saves the stack pointer at offset 0");
static_assert(sizeof(Tarnos_Task) <= TARNOS_CM3_TASK_OBJ_SIZE, "task object fits its heap charge");

struct Tarnos_Semaphore {
    UInt32 magic;
    // Stays at 0 while tasks wait: pend queues a task only when nothing is left to take, and post
    // hands its unit straight to a waiter without counting it.
    Int32 count;
    Tarnos_Task *head; /* waiters, FIFO */
    Tarnos_Task *tail;
    UInt8 binary;
    UInt8 pad[3];
};
static_assert(sizeof(Tarnos_Semaphore) <= TARNOS_CM3_SEM_OBJ_SIZE, "semaphore object fits its heap charge");

struct Tarnos_Hwi {
    UInt32 magic;
    Int32 line;
    Hwi_FuncPtr fxn;
    UArg arg;
    UInt32 prio;
};
static_assert(sizeof(Tarnos_Hwi) <= TARNOS_CM3_HWI_OBJ_SIZE, "interrupt object fits its heap charge");

struct Tarnos_Clock {
    UInt32 magic;
    Timer timer;
    Clock_FuncPtr fxn;
    UArg arg;
    UInt32 timeout;
    // Zero makes the clock one-shot. Otherwise the tick handler adds it to the old due tick for
    // the next expiry.
    UInt32 period;
};
static_assert(sizeof(Tarnos_Clock) <= TARNOS_CM3_CLOCK_OBJ_SIZE, "clock object fits its heap charge");

/* Lives at the start of the caller's buffer (statically for the default heap). */
struct Tarnos_Heap {
    UInt32 magic;
    TarnosHeap_Core core;
    // Fills the object up to exactly TARNOS_CM3_HEAP_OBJ_SIZE, the distance Heap_create leaves
    // between the start of the object and the memory it manages.
    UInt32 pad[4];
};
static_assert(sizeof(Tarnos_Heap) == TARNOS_CM3_HEAP_OBJ_SIZE, "heap object takes its charge inside the buffer");

extern "C" {
// Null until the first switch, which tells the switch code that there is no outgoing task to check
// or update. Inside an interrupt handler it still names the interrupted task.
Tarnos_Task *volatile gTarnosCur = nullptr;
Char System_outputBuffer[TARNOS_SYSPRINT_BUF_SIZE];
UInt32 System_outputPos = 0;
}

namespace {

struct ReadyQ {
    Tarnos_Task *head;
    Tarnos_Task *tail;
};

struct Kernel {
    ReadyQ ready[TARNOS_NUM_PRIORITIES];
    // With tasks ready at priorities 0 and 5 the map is 0x21. Its 26 leading zeros give 31 - 26 =
    // 5 in highestReady.
    UInt32 readyBits; /* bit p: ready[p] not empty */
    Timer *timers;
    volatile UInt32 ticks;
    Bool started;
    // Indexed by vector number, not by external interrupt number, so the entries of the core's own
    // exceptions stay null.
    Tarnos_Hwi *lines[TARNOS_NUM_INTERRUPTS];
};

Kernel gK;
alignas(8) UInt8 gDefaultHeapBuf[TARNOS_DEFAULT_HEAP_SIZE];
Tarnos_Heap gDefaultHeap;
Tarnos_Task gIdleTask;
alignas(8) UInt32 gIdleStack[CM3_IDLE_STACK_SIZE / 4u];

/* ------------------------------------------------------------ low level */
inline UInt32 lock()
{
    // The previous mask is read before it is set and handed back as the key. Nested pairs
    // therefore work: the inner unlock restores a mask that was already set, and only the
    // outermost one opens it.
    UInt32 key = Cm3_getPrimask();
    Cm3_disableIrq();
    return key;
}

inline void unlock(UInt32 key) { Cm3_setPrimask(key); }

// IPSR holds the number of the active exception and reads 0 in thread mode, where tasks run.
inline Bool inHandler() { return Cm3_getIpsr() != 0u ? TRUE : FALSE; }

// This only requests the switch. While PRIMASK is set, or another handler of the same or higher
// urgency is active, PendSV waits. The zeros written to the other set and clear bits of ICSR have
// no effect.
inline void pendSwitch() { Jorv_regWrite32(CM3_ICSR, Cm3_IcsrPendSvSet::put(1u)); }

void kernelError(const Char *what) { System_printf("tarnos: %s\n", what); }

// Works only when a is a power of two: for v = 13 and a = 8, 20 with the low three bits cleared
// gives 16.
UInt32 roundUp(UInt32 v, UInt32 a) { return (v + a - 1u) & ~(a - 1u); }

/* ----------------------------------------------------------------- heap */
void heapInit(Tarnos_Heap *h, UInt8 *base, UInt32 size)
{
    h->magic = HEAP_MAGIC;
    TarnosHeap_init(&h->core, base, size);
}

Ptr heapTake(Tarnos_Heap *h, UInt32 size, UInt32 align)
{
    // PRIMASK is held across the whole allocator call, so neither another task nor a handler can
    // enter the same heap while its bookkeeping is half changed.
    UInt32 key = lock();
    Ptr p = TarnosHeap_take(&h->core, size, align);
    unlock(key);
    return p;
}

Bool heapGive(Tarnos_Heap *h, Ptr block, UInt32 size)
{
    UInt32 key = lock();
    Bool ok = TarnosHeap_give(&h->core, block, size);
    unlock(key);
    return ok;
}

Ptr charge(UInt32 size) { return heapTake(&gDefaultHeap, size, HEAP_ALIGN); }

// The caller must name the same size it charged, because the heap is told the size again when the
// block goes back. Null is accepted, and a refused block is reported but not retried.
void uncharge(Ptr p, UInt32 size)
{
    if (p != nullptr && !heapGive(&gDefaultHeap, p, size)) {
        kernelError("kernel object could not be returned to the default heap");
    }
}

/* ------------------------------------------------------------ scheduler */
int highestReady()
{
    /* 31 - clz: the highest set bit. */
    return gK.readyBits != 0u ? 31 - __builtin_clz(gK.readyBits) : -1;
}

// Needs the kernel locked and a task that is in no queue, since its link is overwritten. It also
// sets the mode to READY, which a caller queuing the running task has to correct.
void readyAppend(Tarnos_Task *t)
{
    ReadyQ &q = gK.ready[t->pri];
    t->next = nullptr;
    if (q.tail != nullptr) {
        q.tail->next = t;
    } else {
        q.head = t;
    }
    q.tail = t;
    gK.readyBits |= 1u << t->pri;
    t->mode = Task_Mode_READY;
}

// Searches from the head, so the running task is found at the first step. A task that is not
// queued leaves the list as it was, and the mode is left for the caller to set.
void readyRemove(Tarnos_Task *t)
{
    ReadyQ &q = gK.ready[t->pri];
    Tarnos_Task *prev = nullptr;
    for (Tarnos_Task *x = q.head; x != nullptr; prev = x, x = x->next) {
        if (x == t) {
            if (prev != nullptr) {
                prev->next = x->next;
            } else {
                q.head = x->next;
            }
            if (q.tail == x) {
                // prev is null when the only entry is removed, which leaves both head and tail
                // null, the state readyAppend takes as empty.
                q.tail = prev;
            }
            x->next = nullptr;
            break;
        }
    }
    if (q.head == nullptr) {
        // The bit goes only with the last task of this priority. If it stayed set, highestReady
        // would select a queue without a head.
        gK.readyBits &= ~(1u << t->pri);
    }
}

// Unlinks the task only. The caller clears waitSem itself or discards the task.
void waitRemove(Tarnos_Semaphore *s, Tarnos_Task *t)
{
    Tarnos_Task *prev = nullptr;
    for (Tarnos_Task *x = s->head; x != nullptr; prev = x, x = x->next) {
        if (x == t) {
            if (prev != nullptr) {
                prev->next = x->next;
            } else {
                s->head = x->next;
            }
            if (s->tail == x) {
                s->tail = prev;
            }
            x->next = nullptr;
            return;
        }
    }
}

/* -------------------------------------------------------------- timers */
/* Due ticks are compared as signed distances from the current tick, so no
 * time-out may reach 2^31 ticks (about 24 days): a longer one is cut to the
 * longest, never wrapped into one that is already due. */
constexpr UInt32 MAX_TIMER_DELAY = 0x7FFFFFFFu;

// The sum may wrap, and that is harmless: from 0xFFFFFFF0 with delay 0x20 the due tick is 0x10,
// and 0x10 - 0xFFFFFFF0 is still a distance of +0x20.
UInt32 dueAfter(UInt32 from, UInt32 delay) { return from + (delay > MAX_TIMER_DELAY ? MAX_TIMER_DELAY : delay); }

/* Equal due ticks keep the order they were started in. */
void timerAdd(Timer *tm, UInt32 due)
{
    // The timer must not be linked already, or the list would be broken. Clock_start cancels first
    // for this reason, and the tick handler unlinks a timer before adding it again.
    tm->due = due;
    tm->armed = 1u;
    Timer **link = &gK.timers;
    // The comparison passes over equal due ticks too, so a new timer for 20 in the list 10, 20, 30
    // lands between 20 and 30. The signed difference keeps this order across a wrap of the tick
    // counter.
    while (*link != nullptr && static_cast<Int32>((*link)->due - due) <= 0) {
        link = &(*link)->next;
    }
    tm->next = *link;
    *link = tm;
}

void timerCancel(Timer *tm)
{
    if (tm->armed == 0u) {
        return;
    }
    for (Timer **link = &gK.timers; *link != nullptr; link = &(*link)->next) {
        if (*link == tm) {
            *link = tm->next;
            break;
        }
    }
    tm->armed = 0u;
    tm->next = nullptr;
}

/* ------------------------------------------------------ task switching */
/* Called with the kernel locked (key = the caller's PRIMASK) in a task: the
 * running task has left the ready queue or a higher one is ready. Returns
 * when the task runs again, with the caller's interrupt state restored. */
void switchFromTask(UInt32 key)
{
    // A level raised with Hwi_raiseMask could hold PendSV back, so it is dropped for the switch.
    // The saved value lives on this task's own stack and is put back when the task runs again.
    UInt32 basepri = Cm3_getBasepri();
    pendSwitch();
    Cm3_setBasepri(0u);
    Cm3_enableIrq(); /* PendSV is taken here */
    // The barrier makes the core recognise the pending exception before it goes on to the next
    // instructions, so the task does not run past this point before the switch.
    Cm3_isb();
    Cm3_setBasepri(basepri);
    unlock(key);
}

/* Something was readied: switch when it is above the running task. */
void preempt(UInt32 key)
{
    Tarnos_Task *cur = gTarnosCur;
    // Equality does not preempt: with a priority 5 task running, readying another one of priority
    // 5 leaves 5 <= 5 and just unlocks. Before the scheduler starts, tasks are only queued.
    if (!gK.started || cur == nullptr || highestReady() <= static_cast<int>(cur->pri)) {
        unlock(key);
        return;
    }
    // A handler cannot wait for the switch itself. PendSV stays pending and is taken once the
    // active handlers are done.
    if (inHandler()) {
        pendSwitch(); /* at the end of the outermost handler */
        unlock(key);
        return;
    }
    switchFromTask(key);
}

/* Blocks the running task (already off the ready queue). */
void blockRunning(UInt32 key)
{
    // The mode is set before the switch because Tarnos_cm3PickNext turns only RUNNING into READY,
    // so BLOCKED survives it.
    gTarnosCur->mode = Task_Mode_BLOCKED;
    switchFromTask(key);
}

// Called before any queue is touched, so a refused call leaves the task and the semaphore
// unchanged. It must run unlocked, as it may print.
Bool blockingAllowed(const Char *what)
{
    if (inHandler()) {
        System_printf("tarnos: %s would block inside an interrupt handler\n", what);
        return FALSE;
    }
    if (!gK.started || gTarnosCur == nullptr) {
        System_printf("tarnos: %s would block before the scheduler runs\n", what);
        return FALSE;
    }
    return TRUE;
}

void taskExitLocked(UInt32 key)
{
    Tarnos_Task *t = gTarnosCur;
    // Off the ready queue the task cannot be picked again. Its object and stack remain allocated
    // until another task calls Task_delete, because this code still runs on that stack.
    readyRemove(t);
    t->mode = Task_Mode_TERMINATED;
    switchFromTask(key);
    Tarnos_cm3Fatal("a terminated task ran again");
}

// Entered through the first exception frame, with the task in r0. A task function that simply
// returns ends the same way as one that calls Task_exit.
extern "C" void taskStart(Tarnos_Task *t)
{
    t->fxn(t->arg0, t->arg1);
    Task_exit();
}

extern "C" void taskReturnTrap(void) { Tarnos_cm3Fatal("task start frame returned"); }

/* The first context of a task: an exception frame (r0 = the task) below the
 * registers the switch restores by software. */
void taskInitStack(Tarnos_Task *t, UInt32 *base, UInt32 size)
{
    t->stackBase = base;
    t->stackSize = size;
    // Stacks grow downward, so the lowest word is the last one a legal push could reach and the
    // first sign of an overrun.
    base[0] = CM3_STACK_GUARD;
    // size is in bytes, and the top is rounded down to the 8-byte alignment the ARM calling
    // convention needs. A base of 0x20000104 with size 0x200 ends at 0x20000304 and starts pushing
    // at 0x20000300.
    UInt32 top = (Jorv_ptrToAddr(base) + size) & ~7u;
    // The frame is written from high to low addresses, the reverse of the order in which the core
    // unstacks it. The PC has bit 0 cleared because the Thumb state comes from xPSR, while LR
    // keeps that bit for a later branch.
    UInt32 *sp = static_cast<UInt32 *>(Jorv_addrToPtr(top));
    *--sp = XPSR_THUMB;                                                         /* xPSR */
    *--sp = reinterpret_cast<UInt32>(&taskStart) & ~1u;                         /* PC */
    *--sp = reinterpret_cast<UInt32>(&taskReturnTrap);                          /* LR */
    *--sp = 0u;                                                                 /* r12 */
    *--sp = 0u;                                                                 /* r3 */
    *--sp = 0u;                                                                 /* r2 */
    *--sp = 0u;                                                                 /* r1 */
    *--sp = Jorv_ptrToAddr(t);                                                  /* r0 */
    for (int i = 0; i < 8; i++) {
        *--sp = 0u;                                                             /* r11..r4 */
    }
    // Sixteen words lie below the top, eight of exception frame and eight for r4 to r11. A top of
    // 0x20000300 therefore gives a saved pointer of 0x200002C0.
    t->sp = Jorv_ptrToAddr(sp);
}

/* A stack ran past its limit when the guard word there changed, or when its
 * saved context reaches below it. */
Bool taskStackOverrun(const Tarnos_Task *t)
{
    // A task without a stack yet counts as intact. The second test catches a context saved below
    // the stack even when the guard word itself was jumped over.
    return (t->stackBase != nullptr) &&
           ((t->stackBase[0] != CM3_STACK_GUARD) || (t->sp < Jorv_ptrToAddr(t->stackBase)));
}

/* The boot stack carries every handler once the kernel runs: the boot
 * routine sets its guard word. */
Bool bootStackOverrun() { return reinterpret_cast<const UInt32 *>(gTarnosBootStack)[0] != CM3_STACK_GUARD; }

void taskInit(Tarnos_Task *t, Task_FuncPtr fxn, const Task_Params *p)
{
    // Zeroing first leaves the task unlinked, its timer unarmed and its wait fields empty. The
    // stack fields are filled in afterwards, so this must come before taskInitStack.
    memset(t, 0, sizeof *t);
    t->magic = TASK_MAGIC;
    t->fxn = fxn;
    t->arg0 = p->arg0;
    t->arg1 = p->arg1;
    t->pri = static_cast<UInt8>(p->priority);
    // Only the pointer is kept, so the name must stay valid for as long as the task exists.
    t->name = p->name != nullptr ? p->name : "task";
}

void idleFxn(UArg, UArg)
{
    // The idle task must not block or return: its place in the priority 0 queue is what guarantees
    // that there is a task to pick.
    for (;;) {
        Cm3_wfi();
    }
}

// Reads the magic through the handle without taking the lock, so the pointer must at least refer
// to readable memory.
Bool validTask(Tarnos_Task *t) { return t != nullptr && t->magic == TASK_MAGIC; }
Bool validSem(Tarnos_Semaphore *s) { return s != nullptr && s->magic == SEM_MAGIC; }
Bool validClock(Tarnos_Clock *c) { return c != nullptr && c->magic == CLOCK_MAGIC; }

void writeNvicPriority(UInt32 vector, UInt32 prio)
{
    UInt32 addr;
    UInt32 shift;
    if (vector >= CM3_NUM_EXCEPTIONS) {
        UInt32 irq = vector - CM3_NUM_EXCEPTIONS;
        // Four priority bytes share a register. Vector 21 is external interrupt 5, which gives the
        // second register (offset 4) and shift 8.
        addr = CM3_NVIC_IPR0 + (irq & ~3u);
        shift = (irq & 3u) * 8u;
    } else {
        // Valid from vector 4 upward. Vector 14 gives offset 8 and shift 16, vector 15 the same
        // register with shift 24.
        addr = CM3_SHPR1 + ((vector - 4u) & ~3u); /* SHPR1..3 hold vectors 4..15 */
        shift = (vector & 3u) * 8u;
    }
    // The mask covers one byte, because the three neighbouring bytes hold the priorities of other
    // vectors.
    Jorv_regWriteField32(addr, 0xFFu << shift, (prio & 0xFFu) << shift);
}

// Together with irqWord this locates a line in the NVIC bit registers: vector 50 is external
// interrupt 34, so bit 2 of the word at offset 4.
inline UInt32 irqBit(UInt32 vector) { return 1u << ((vector - CM3_NUM_EXCEPTIONS) & 31u); }
inline UInt32 irqWord(UInt32 vector) { return ((vector - CM3_NUM_EXCEPTIONS) >> 5) * 4u; }

/* --------------------------------------------------------- system print */
void sysWrite(const Char *text, UInt32 len)
{
    // The lock covers the buffer and its position, which belong together. The output hook is
    // called after it is released, so a slow port adds no masked time here, though output from a
    // handler can come in between.
    UInt32 key = lock();
    Tarnos_sysPrintPut(System_outputBuffer, &System_outputPos, text, len);
    unlock(key);
    Tarnos_cm3SysOut(text, len);
}

} // namespace

/* =========================================================== port hooks */
extern "C" {

// Weak empty defaults, so the kernel links without a port. A strong definition of the same name
// replaces them at link time.
__attribute__((weak)) void Tarnos_cm3SysOut(const Char *, UInt32) {}
__attribute__((weak)) void Tarnos_cm3BootHook(void) {}
__attribute__((weak)) void Tarnos_cm3Halt(void) {}

void Tarnos_cm3Fatal(const Char *what)
{
    System_printf("tarnos: fatal: %s\n", what);
    // Masking stops further switches and ticks after the message is out. The endless loop is
    // needed because the halt hook may return, and WFI can wake even with PRIMASK set.
    Cm3_disableIrq();
    Tarnos_cm3Halt();
    for (;;) {
        Cm3_wfi();
    }
}

void Tarnos_cm3Init(void)
{
    // The heap comes first because object creation charges to it. The idle task itself uses static
    // storage and needs no allocation.
    heapInit(&gDefaultHeap, gDefaultHeapBuf, sizeof gDefaultHeapBuf);
    Task_Params p;
    Task_Params_init(&p);
    p.priority = 0;
    p.name = "idle";
    taskInit(&gIdleTask, idleFxn, &p);
    taskInitStack(&gIdleTask, gIdleStack, sizeof gIdleStack);
    readyAppend(&gIdleTask);
    Jorv_regWrite32(CM3_VTOR, CM3_VECTOR_TABLE_ADDR);
    /* Exception entry keeps handler stacks 8-byte aligned (not the reset
     * state on every core revision); handlers are compiled C++. */
    Jorv_regWriteField32(CM3_CCR, Cm3_CcrStkAlign::MASK, Cm3_CcrStkAlign::put(1u));
    /* Priority grouping 0: seven bits of preemption priority. */
    Jorv_regWrite32(CM3_AIRCR, Cm3_AircrVectKey::put(CM3_AIRCR_KEY) | Cm3_AircrPriGroup::put(0u));
    writeNvicPriority(14u, CM3_PENDSV_PRIORITY);
    writeNvicPriority(CM3_SYSTICK_VECTOR, CM3_SYSTICK_PRIORITY);
    /* The mask level needs at least four implemented priority bits. */
    Cm3_setBasepri(TARNOS_INT_MASK_PRIORITY);
    // Priority bits the core lacks read back as zero. With three bits implemented, 0x10 would read
    // as 0, and a BASEPRI of 0 masks nothing.
    if (Cm3_getBasepri() != TARNOS_INT_MASK_PRIORITY) {
        kernelError("the interrupt priority mask level 0x10 is not implemented by this core");
    }
    Cm3_setBasepri(0u);
}

const Char *Tarnos_cm3StackOverrun(void)
{
    // Reports the first overrun found: the interrupt stack, then the running task, then the idle
    // task. Other tasks are not looked at here; Tarnos_cm3PickNext checks each one as it is
    // switched out.
    UInt32 key = lock();
    const Char *which = nullptr;
    if (bootStackOverrun()) {
        which = "the interrupt stack";
    } else if (gTarnosCur != nullptr && taskStackOverrun(gTarnosCur)) {
        which = gTarnosCur->name;
    } else if (gIdleTask.stackBase != nullptr && taskStackOverrun(&gIdleTask)) {
        which = gIdleTask.name;
    }
    unlock(key);
    return which;
}

/* Next task to run: the head of the highest non-empty ready queue. */
Tarnos_Task *Tarnos_cm3PickNext(void)
{
    Tarnos_Task *cur = gTarnosCur;
    if (cur != nullptr) {
        if (taskStackOverrun(cur)) {
            System_printf("tarnos: the stack of task %s ran past its limit\n", cur->name);
            Tarnos_cm3Fatal("task stack overflow");
        }
        // A preempted or yielding task is still RUNNING and becomes READY. A task that blocked or
        // ended has set its mode already and must keep it.
        if (cur->mode == Task_Mode_RUNNING) {
            cur->mode = Task_Mode_READY;
        }
    }
    if (bootStackOverrun()) {
        Tarnos_cm3Fatal("interrupt stack overflow");
    }
    // With an empty map highestReady returns -1, which would index before the array. Bit 0, held
    // by the idle task, rules that out.
    Tarnos_Task *next = gK.ready[highestReady()].head; /* the idle task is always ready */
    next->mode = Task_Mode_RUNNING;
    gTarnosCur = next;
    return next;
}

void Tarnos_cm3SysTick(void)
{
    UInt32 key = lock();
    UInt32 now = ++gK.ticks;
    // The signed difference works across the counter's wrap: now = 2 and due = 0xFFFFFFFE differ
    // by 4, so the timer is due. As the list is sorted, the loop can stop at the first timer that
    // is not.
    while (gK.timers != nullptr && static_cast<Int32>(now - gK.timers->due) >= 0) {
        Timer *tm = gK.timers;
        gK.timers = tm->next;
        tm->next = nullptr;
        tm->armed = 0u;
        if (tm->kind == TIMER_TASK) {
            Tarnos_Task *t = static_cast<Tarnos_Task *>(tm->owner);
            // The task has to leave the wait queue here, or a later post would give its unit to a
            // task that no longer waits. For a plain sleep waitSem is null and timedOut stays
            // untouched.
            if (t->waitSem != nullptr) {
                waitRemove(t->waitSem, t);
                t->waitSem = nullptr;
                t->timedOut = 1u;
            }
            // Readying alone does not switch. The single preempt after the loop decides once for
            // everything this tick woke.
            readyAppend(t);
            continue;
        }
        Tarnos_Clock *c = static_cast<Tarnos_Clock *>(tm->owner);
        // The next due tick counts from the old one, not from the current tick, so delays do not
        // add up: due 100 with period 10 gives 110 even if handled at 103. Arming before the
        // callback lets the callback stop its own clock.
        if (c->period != 0u) {
            timerAdd(&c->timer, dueAfter(tm->due, c->period));
        }
        // The callback may start, stop or delete clocks, so c is not used after it and the loop
        // reads the list head afresh under the lock.
        unlock(key);
        c->fxn(c->arg); /* unlocked, but still in the tick handler: every handler runs at one priority */
        key = lock();
    }
    preempt(key);
}

void Tarnos_cm3HwiDispatch(void)
{
    // The low nine bits of IPSR are the active vector number, which is also the index into
    // gK.lines.
    UInt32 vector = Cm3_getIpsr() & 0x1FFu;
    Tarnos_Hwi *h = vector < TARNOS_NUM_INTERRUPTS ? gK.lines[vector] : nullptr;
    if (h == nullptr) {
        /* No handler: keep the line from firing again. */
        if (vector >= CM3_NUM_EXCEPTIONS && vector < TARNOS_NUM_INTERRUPTS) {
            Jorv_regWrite32(CM3_NVIC_ICER0 + irqWord(vector), irqBit(vector));
        }
        return;
    }
    h->fxn(h->arg);
}

void Tarnos_cm3Fault(void)
{
    Cm3_disableIrq();
    // BFAR holds a meaningful address only when CFSR marks it as valid, so read the two values
    // together.
    System_printf("tarnos: fault in vector %u: CFSR 0x%08x HFSR 0x%08x BFAR 0x%08x\n",
                  static_cast<unsigned>(Cm3_getIpsr() & 0x1FFu), static_cast<unsigned>(Jorv_regRead32(CM3_CFSR)),
                  static_cast<unsigned>(Jorv_regRead32(CM3_HFSR)), static_cast<unsigned>(Jorv_regRead32(CM3_BFAR)));
    Tarnos_cm3Fatal("processor fault");
}

} // extern "C"

/* ================================================================= tasks */
void Task_Params_init(Task_Params *params)
{
    // Priority 1 lies just above the idle task, and a null stack asks Task_create to take one from
    // the default heap.
    params->arg0 = 0;
    params->arg1 = 0;
    params->priority = 1;
    params->stack = nullptr;
    params->stackSize = TARNOS_DEFAULT_STACK_SIZE;
    params->name = nullptr;
}

Task_Handle Task_create(Task_FuncPtr fxn, const Task_Params *params)
{
    Task_Params def;
    Task_Params_init(&def);
    const Task_Params *p = params != nullptr ? params : &def;
    // Bad arguments are refused before anything is charged, so this path has nothing to give back.
    // The first context alone takes 64 bytes of the stack.
    if (fxn == nullptr || p->priority < 0 || p->priority >= TARNOS_NUM_PRIORITIES || p->stackSize < 128u) {
        return nullptr;
    }
    Tarnos_Task *t = static_cast<Tarnos_Task *>(charge(TARNOS_CM3_TASK_OBJ_SIZE));
    if (t == nullptr) {
        return nullptr;
    }
    UInt32 *stack = static_cast<UInt32 *>(p->stack);
    Bool heapStack = FALSE;
    if (stack == nullptr) {
        stack = static_cast<UInt32 *>(charge(p->stackSize));
        if (stack == nullptr) {
            uncharge(t, TARNOS_CM3_TASK_OBJ_SIZE);
            return nullptr;
        }
        heapStack = TRUE;
    } else if ((Jorv_ptrToAddr(stack) & 3u) != 0u) {
        // A caller's stack must start on a word boundary because the guard word and the first
        // frame are written as 32-bit words. The task object already charged is returned.
        uncharge(t, TARNOS_CM3_TASK_OBJ_SIZE);
        return nullptr;
    }
    taskInit(t, fxn, p);
    t->heapStack = heapStack ? 1u : 0u;
    taskInitStack(t, stack, p->stackSize);
    // Until this point no other code can reach the task, so the setup needs no lock. It must be
    // complete before the task is queued.
    UInt32 key = lock();
    readyAppend(t);
    // A new task of higher priority than the caller runs here, before the caller has received the
    // handle.
    preempt(key);
    return t;
}

void Task_delete(Task_Handle *handle)
{
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Task *t = *handle;
    UInt32 key = lock();
    if (!validTask(t) || t == &gIdleTask) {
        unlock(key);
        kernelError("Task_delete of an invalid task handle");
        return;
    }
    // The running task is refused because its stack is still in use; it ends itself with Task_exit
    // instead.
    if (t == gTarnosCur && t->mode != Task_Mode_TERMINATED) {
        unlock(key);
        kernelError("Task_delete of the running task");
        return;
    }
    // The next three steps take the task out of the places that may still point to it: a ready
    // queue, a semaphore's waiters and the timer list. Doing this under one lock keeps the tick
    // handler from waking it halfway.
    if (t->mode == Task_Mode_READY) {
        readyRemove(t);
    }
    if (t->waitSem != nullptr) {
        waitRemove(t->waitSem, t);
    }
    timerCancel(&t->timer);
    t->magic = DEAD_MAGIC;
    unlock(key);
    // The stack goes back first, since its address and size are read from the task object. A stack
    // supplied by the caller is left alone.
    if (t->heapStack != 0u) {
        uncharge(t->stackBase, t->stackSize);
    }
    uncharge(t, TARNOS_CM3_TASK_OBJ_SIZE);
    *handle = nullptr;
}

void Task_sleep(UInt32 ticks)
{
    if (ticks == 0u) {
        Task_yield();
        return;
    }
    if (!blockingAllowed("Task_sleep")) {
        return;
    }
    UInt32 key = lock();
    Tarnos_Task *t = gTarnosCur;
    // Leaving the ready queue, arming the timer and blocking happen under one lock, so the wake-up
    // cannot arrive before the task is really off the queue.
    readyRemove(t);
    t->timer.owner = t;
    t->timer.kind = TIMER_TASK;
    // With TARNOS_WAIT_FOREVER no timer is armed, so neither the tick handler nor a semaphore will
    // ready this task again.
    if (ticks != TARNOS_WAIT_FOREVER) {
        // The current tick is already partly over. Task_sleep(3) at tick 40 is due at 43, which is
        // more than two and at most three tick periods away.
        timerAdd(&t->timer, dueAfter(gK.ticks, ticks));
    }
    blockRunning(key);
}

void Task_yield(void)
{
    if (inHandler() || !gK.started) {
        return;
    }
    UInt32 key = lock();
    Tarnos_Task *t = gTarnosCur;
    ReadyQ &q = gK.ready[t->pri];
    // Yielding matters only when another task of the same priority is queued. Tasks of lower
    // priority do not get the processor this way.
    if (q.head == t && q.tail != t) {
        readyRemove(t);
        readyAppend(t);
        // readyAppend marked the task READY, but it keeps running until PendSV is taken.
        // Tarnos_cm3PickNext then changes the mode itself.
        t->mode = Task_Mode_RUNNING;
        switchFromTask(key);
        return;
    }
    unlock(key);
}

void Task_exit(void)
{
    if (inHandler() || !gK.started || gTarnosCur == nullptr) {
        kernelError("Task_exit outside a task");
        return;
    }
    taskExitLocked(lock());
}

// In a handler this returns the interrupted task, not null.
Task_Handle Task_self(void) { return gK.started ? gTarnosCur : nullptr; }

Task_Mode Task_getMode(Task_Handle handle)
{
    return validTask(handle) ? static_cast<Task_Mode>(handle->mode) : Task_Mode_INACTIVE;
}

Int32 Task_getPri(Task_Handle handle) { return validTask(handle) ? handle->pri : -1; }

const Char *Task_getName(Task_Handle handle) { return validTask(handle) ? handle->name : ""; }

void Task_park(void)
{
    if (inHandler() || !gK.started) {
        Tarnos_cm3Fatal("park outside a task");
    }
    // Parks in repeated short sleeps, so tasks of lower priority keep running and the parked task
    // can still be deleted by another one.
    for (;;) {
        Task_sleep(10u);
    }
}

/* ============================================================ semaphores */
void Semaphore_Params_init(Semaphore_Params *params) { params->mode = Semaphore_Mode_COUNTING; }

Semaphore_Handle Semaphore_create(Int32 count, const Semaphore_Params *params)
{
    if (count < 0) {
        return nullptr;
    }
    Tarnos_Semaphore *s = static_cast<Tarnos_Semaphore *>(charge(TARNOS_CM3_SEM_OBJ_SIZE));
    if (s == nullptr) {
        return nullptr;
    }
    memset(s, 0, sizeof *s);
    s->binary = (params != nullptr && params->mode == Semaphore_Mode_BINARY) ? 1u : 0u;
    // A binary semaphore holds at most one unit, so an initial count of 5 becomes 1.
    s->count = (s->binary != 0u && count > 1) ? 1 : count;
    s->magic = SEM_MAGIC;
    return s;
}

void Semaphore_delete(Semaphore_Handle *handle)
{
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Semaphore *s = *handle;
    UInt32 key = lock();
    if (!validSem(s)) {
        unlock(key);
        kernelError("Semaphore_delete of an invalid semaphore handle");
        return;
    }
    // Waiting tasks keep a pointer to the semaphore in waitSem, which would refer to freed memory
    // after a delete.
    if (s->head != nullptr) {
        unlock(key);
        kernelError("Semaphore_delete of a semaphore a task waits on");
        return;
    }
    s->magic = DEAD_MAGIC;
    unlock(key);
    uncharge(s, TARNOS_CM3_SEM_OBJ_SIZE);
    *handle = nullptr;
}

Bool Semaphore_pend(Semaphore_Handle handle, UInt32 timeout)
{
    UInt32 key = lock();
    if (!validSem(handle)) {
        unlock(key);
        kernelError("Semaphore_pend on an invalid semaphore handle");
        return FALSE;
    }
    // Taking an available unit does not block, so this path also works in a handler or before the
    // scheduler starts.
    if (handle->count > 0) {
        handle->count--;
        unlock(key);
        return TRUE;
    }
    // Released because blockingAllowed may print. That opens a gap in which a post can arrive, so
    // the count is tested again under the second lock; otherwise the task would sleep beside an
    // available unit.
    unlock(key);
    if (timeout == TARNOS_NO_WAIT || !blockingAllowed("Semaphore_pend")) {
        return FALSE;
    }
    key = lock();
    if (handle->count > 0) { /* posted meanwhile */
        handle->count--;
        unlock(key);
        return TRUE;
    }
    Tarnos_Task *t = gTarnosCur;
    // Must come before the link is reused for the wait queue, since the ready queue is searched
    // through the same next field. Waiters are appended at the tail and served in order of
    // arrival, whatever their priority.
    readyRemove(t);
    t->waitSem = handle;
    t->timedOut = 0u;
    t->next = nullptr;
    if (handle->tail != nullptr) {
        handle->tail->next = t;
    } else {
        handle->head = t;
    }
    handle->tail = t;
    t->timer.owner = t;
    t->timer.kind = TIMER_TASK;
    if (timeout != TARNOS_WAIT_FOREVER) {
        timerAdd(&t->timer, dueAfter(gK.ticks, timeout));
    }
    blockRunning(key);
    // Reached when the task runs again. A post passed its unit directly and left timedOut at 0, so
    // there is nothing to subtract from the count here.
    return t->timedOut != 0u ? FALSE : TRUE;
}

void Semaphore_post(Semaphore_Handle handle)
{
    UInt32 key = lock();
    if (!validSem(handle)) {
        unlock(key);
        kernelError("Semaphore_post on an invalid semaphore handle");
        return;
    }
    Tarnos_Task *t = handle->head;
    if (t == nullptr) {
        if (handle->binary != 0u) {
            // Further posts with nobody waiting are absorbed: two posts in a row still let only
            // one pend through.
            handle->count = 1;
        } else {
            handle->count++;
        }
        unlock(key);
        return;
    }
    // The first waiter receives the unit directly. Since the count is not raised, a task that
    // pends before the waiter runs cannot take the unit from it.
    handle->head = t->next;
    if (handle->head == nullptr) {
        handle->tail = nullptr;
    }
    t->waitSem = nullptr;
    t->timedOut = 0u;
    // A timer left armed would fire later and put a task into the ready queue that is already
    // there.
    timerCancel(&t->timer);
    readyAppend(t);
    preempt(key);
}

Int32 Semaphore_getCount(Semaphore_Handle handle) { return validSem(handle) ? handle->count : 0; }

/* ============================================================ interrupts */
void Hwi_Params_init(Hwi_Params *params)
{
    params->arg = 0;
    // A negative value selects CM3_DEFAULT_HWI_PRIORITY in Hwi_create. On this core a smaller
    // priority number is the more urgent one.
    params->priority = -1;
    params->enableInt = TRUE;
}

/* Lines are vector numbers: 16..79 are the core's external interrupts; the
 * core's own exceptions (0..15, the tick among them) belong to the kernel. */
Hwi_Handle Hwi_create(Int32 intNum, Hwi_FuncPtr fxn, const Hwi_Params *params)
{
    Hwi_Params def;
    Hwi_Params_init(&def);
    const Hwi_Params *p = params != nullptr ? params : &def;
    if (intNum < static_cast<Int32>(CM3_NUM_EXCEPTIONS) || intNum >= TARNOS_NUM_INTERRUPTS || fxn == nullptr ||
        gK.lines[intNum] != nullptr) {
        return nullptr;
    }
    Tarnos_Hwi *h = static_cast<Tarnos_Hwi *>(charge(TARNOS_CM3_HWI_OBJ_SIZE));
    if (h == nullptr) {
        return nullptr;
    }
    h->magic = HWI_MAGIC;
    h->line = intNum;
    h->fxn = fxn;
    h->arg = p->arg;
    h->prio = p->priority < 0 ? CM3_DEFAULT_HWI_PRIORITY : (static_cast<UInt32>(p->priority) & 0xFFu);
    UInt32 key = lock();
    // The first test ran without the lock, so another task or handler may have claimed the line in
    // the meantime. The object charged for it then goes back.
    if (gK.lines[intNum] != nullptr) {
        unlock(key);
        uncharge(h, TARNOS_CM3_HWI_OBJ_SIZE);
        return nullptr;
    }
    // The priority and the table entry are in place before the line is enabled, so the first
    // interrupt already finds its handler.
    writeNvicPriority(static_cast<UInt32>(intNum), h->prio);
    gK.lines[intNum] = h;
    unlock(key);
    if (p->enableInt) {
        Hwi_enableInterrupt(static_cast<UInt32>(intNum));
    }
    return h;
}

void Hwi_delete(Hwi_Handle *handle)
{
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Hwi *h = *handle;
    UInt32 key = lock();
    // The range test protects the table lookup that follows it. The entry must also point back to
    // this very object.
    if (h->magic != HWI_MAGIC || h->line < 0 || h->line >= TARNOS_NUM_INTERRUPTS || gK.lines[h->line] != h) {
        unlock(key);
        kernelError("Hwi_delete of an invalid interrupt handle");
        return;
    }
    // Disabling first keeps the line from firing, then a request already pending is dropped. Only
    // after that is the entry cleared, so the object can be freed once the lock is released.
    Hwi_disableInterrupt(static_cast<UInt32>(h->line));
    Hwi_clearInterrupt(static_cast<UInt32>(h->line));
    gK.lines[h->line] = nullptr;
    h->magic = DEAD_MAGIC;
    unlock(key);
    uncharge(h, TARNOS_CM3_HWI_OBJ_SIZE);
    *handle = nullptr;
}

void Hwi_clearInterrupt(UInt32 intNum)
{
    if (intNum >= CM3_NUM_EXCEPTIONS && intNum < TARNOS_NUM_INTERRUPTS) {
        // Bits written as 0 have no effect in the NVIC set and clear registers, so a single write
        // touches this line only and needs no read or lock.
        Jorv_regWrite32(CM3_NVIC_ICPR0 + irqWord(intNum), irqBit(intNum));
    }
}

void Hwi_enableInterrupt(UInt32 intNum)
{
    if (intNum >= CM3_NUM_EXCEPTIONS && intNum < TARNOS_NUM_INTERRUPTS) {
        Jorv_regWrite32(CM3_NVIC_ISER0 + irqWord(intNum), irqBit(intNum));
    }
}

void Hwi_disableInterrupt(UInt32 intNum)
{
    if (intNum >= CM3_NUM_EXCEPTIONS && intNum < TARNOS_NUM_INTERRUPTS) {
        Jorv_regWrite32(CM3_NVIC_ICER0 + irqWord(intNum), irqBit(intNum));
        // The barriers make the disable take effect before the function returns, so the line's
        // handler does not start after that point.
        Cm3_dsb();
        Cm3_isb();
    }
}

// Keys must go back in reverse order of the calls, because each one records the mask found at its
// own call.
UInt32 Hwi_disable(void) { return lock(); }

void Hwi_restore(UInt32 key) { unlock(key); }

UInt32 Hwi_raiseMask(void)
{
    UInt32 key = Cm3_getBasepri();
    // BASEPRI_MAX accepts a write only if it makes the mask stricter, so a nested call cannot
    // lower a level set earlier. Hwi_restoreMask writes plain BASEPRI, since it has to be able to
    // lower it.
    Cm3_setBasepriMax(TARNOS_INT_MASK_PRIORITY);
    return key;
}

void Hwi_restoreMask(UInt32 key) { Cm3_setBasepri(key); }

Bool Hwi_inInterrupt(void) { return inHandler(); }

/* ================================================================ clocks */
void Clock_Params_init(Clock_Params *params)
{
    params->period = 0;
    params->startFlag = FALSE;
    params->arg = 0;
}

Clock_Handle Clock_create(Clock_FuncPtr fxn, UInt32 timeout, const Clock_Params *params)
{
    Clock_Params def;
    Clock_Params_init(&def);
    const Clock_Params *p = params != nullptr ? params : &def;
    if (fxn == nullptr) {
        return nullptr;
    }
    Tarnos_Clock *c = static_cast<Tarnos_Clock *>(charge(TARNOS_CM3_CLOCK_OBJ_SIZE));
    if (c == nullptr) {
        return nullptr;
    }
    memset(c, 0, sizeof *c);
    c->fxn = fxn;
    c->arg = p->arg;
    c->timeout = timeout;
    c->period = p->period;
    c->timer.owner = c;
    c->timer.kind = TIMER_CLOCK;
    // Set before the optional start, because Clock_start rejects an object without its magic.
    c->magic = CLOCK_MAGIC;
    if (p->startFlag) {
        Clock_start(c);
    }
    return c;
}

void Clock_delete(Clock_Handle *handle)
{
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Clock *c = *handle;
    UInt32 key = lock();
    if (!validClock(c)) {
        unlock(key);
        kernelError("Clock_delete of an invalid clock handle");
        return;
    }
    timerCancel(&c->timer);
    c->magic = DEAD_MAGIC;
    unlock(key);
    uncharge(c, TARNOS_CM3_CLOCK_OBJ_SIZE);
    *handle = nullptr;
}

void Clock_start(Clock_Handle handle)
{
    UInt32 key = lock();
    if (!validClock(handle)) {
        unlock(key);
        kernelError("Clock_start of an invalid clock handle");
        return;
    }
    // Starting a clock that is already running begins its time again. A clock with neither time
    // stays stopped after the error below.
    timerCancel(&handle->timer);
    // Time-out 10 with period 50 fires after 10, 60 and 110 ticks. With time-out 0 the period also
    // serves as the first delay: 50, 100, 150.
    UInt32 first = handle->timeout != 0u ? handle->timeout : handle->period;
    if (first == 0u) {
        unlock(key);
        kernelError("Clock_start of a clock with neither time-out nor period");
        return;
    }
    timerAdd(&handle->timer, dueAfter(gK.ticks, first));
    unlock(key);
}

void Clock_stop(Clock_Handle handle)
{
    UInt32 key = lock();
    if (validClock(handle)) {
        timerCancel(&handle->timer);
    }
    unlock(key);
}

void Clock_setPeriod(Clock_Handle handle, UInt32 period)
{
    if (validClock(handle)) {
        // A tick already armed keeps its due time. The new period is used when the clock next
        // expires, or at a start without a time-out.
        handle->period = period;
    }
}

void Clock_setTimeout(Clock_Handle handle, UInt32 timeout)
{
    if (validClock(handle)) {
        // Read only by Clock_start, so a running clock is not affected until it is started again.
        handle->timeout = timeout;
    }
}

Bool Clock_isActive(Clock_Handle handle) { return (validClock(handle) && handle->timer.armed != 0u) ? TRUE : FALSE; }

UInt32 Clock_getTicks(void) { return gK.ticks; }

/* Ticks times the reload plus the cycles into the current tick. */
UInt32 Timestamp_get32(void)
{
    UInt32 key = lock();
    UInt32 ticks = gK.ticks;
    UInt32 cvr = Jorv_regRead32(CM3_SYST_CVR);
    // With interrupts masked a wrap of the counter cannot be counted in gK.ticks, but the pending
    // SysTick shows it. The counter is read again because the first value may date from before the
    // wrap.
    if (Cm3_IcsrPendStSet::get(Jorv_regRead32(CM3_ICSR)) != 0u) {
        /* The counter wrapped; the tick is not counted yet. */
        ticks++;
        cvr = Jorv_regRead32(CM3_SYST_CVR);
    }
    unlock(key);
    // The counter runs down, so it is turned round: with a reload of 1000 and 3 ticks, a counter
    // of 999 gives 3000 and 0 gives 3999. The result wraps at 32 bits, so compare two stamps by
    // unsigned subtraction.
    return ticks * CM3_SYSTICK_RELOAD + (CM3_SYSTICK_RELOAD - 1u - cvr);
}

UInt32 Timestamp_getFreq(void) { return TARNOS_CPU_FREQ_HZ; }

/* ================================================================= heaps */
Heap_Handle Heap_create(Ptr buf, UInt32 size)
{
    if (buf == nullptr) {
        return nullptr;
    }
    UInt32 start = roundUp(Jorv_ptrToAddr(buf), HEAP_ALIGN);
    // Computed in 64 bits, so an address plus size beyond 4 GB cannot wrap to a small end. The
    // start is rounded up and the end down: with an alignment of 8, a buffer at 0x1004 of 0x100
    // bytes is used from 0x1008 to 0x1100.
    UInt64 end = (static_cast<UInt64>(Jorv_ptrToAddr(buf)) + size) & ~static_cast<UInt64>(HEAP_ALIGN - 1u);
    // Besides the heap object there must be room for at least one aligned unit.
    if (end < static_cast<UInt64>(start) + TARNOS_CM3_HEAP_OBJ_SIZE + HEAP_ALIGN) {
        return nullptr;
    }
    Tarnos_Heap *h = static_cast<Tarnos_Heap *>(Jorv_addrToPtr(start));
    UInt32 base = start + TARNOS_CM3_HEAP_OBJ_SIZE;
    heapInit(h, static_cast<UInt8 *>(Jorv_addrToPtr(base)), static_cast<UInt32>(end - base));
    return h;
}

void Heap_delete(Heap_Handle *handle)
{
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    // The default heap cannot be deleted, as the kernel's own objects live there. For other heaps
    // the memory stays with the caller, and only the magic is withdrawn.
    if ((*handle)->magic != HEAP_MAGIC || *handle == &gDefaultHeap) {
        kernelError("Heap_delete of an invalid heap handle");
        return;
    }
    (*handle)->magic = DEAD_MAGIC;
    *handle = nullptr;
}

static Tarnos_Heap *heapOf(Heap_Handle h)
{
    // Null stands for the default heap. Before Tarnos_cm3Init has run its magic is still zero, so
    // it is refused like an invalid one.
    Tarnos_Heap *x = h == nullptr ? &gDefaultHeap : h;
    return x->magic == HEAP_MAGIC ? x : nullptr;
}

Ptr Heap_alloc(Heap_Handle heap, UInt32 size, UInt32 align)
{
    Tarnos_Heap *h = heapOf(heap);
    if (h == nullptr) {
        kernelError("Heap_alloc on an invalid heap handle");
        return nullptr;
    }
    if (align == 0u) {
        align = HEAP_ALIGN;
    }
    // Zero is a power of two to this test, which is why it is replaced above. An alignment of 12
    // fails, since 12 & 11 is 8.
    if (size == 0u || (align & (align - 1u)) != 0u || size > 0x7FFFFFF8u) {
        return nullptr;
    }
    // Smaller alignments are valid requests but are raised to the heap's own unit.
    if (align < HEAP_ALIGN) {
        align = HEAP_ALIGN;
    }
    return heapTake(h, size, align);
}

void Heap_free(Heap_Handle heap, Ptr block, UInt32 size)
{
    if (block == nullptr) {
        return;
    }
    Tarnos_Heap *h = heapOf(heap);
    if (h == nullptr) {
        kernelError("Heap_free on an invalid heap handle");
        return;
    }
    // The block must be given back with its size. A refusal is reported and otherwise ignored, as
    // the caller gets no result.
    if (!heapGive(h, block, size)) {
        System_printf("tarnos: Heap_free of a block (0x%08x, %u bytes) that was not allocated there\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(block)), static_cast<unsigned>(size));
    }
}

void Heap_getStats(Heap_Handle heap, Heap_Stats *stats)
{
    Tarnos_Heap *h = heapOf(heap);
    if (stats == nullptr || h == nullptr) {
        return;
    }
    // One lock around the three values makes them describe the same moment.
    UInt32 key = lock();
    stats->totalSize = h->core.size;
    TarnosHeap_freeSizes(&h->core, &stats->totalFreeSize, &stats->largestFreeSize);
    unlock(key);
}

/* ========================================================== system print */
void System_printf(const Char *format, ...)
{
    /* One line at a time on the caller's stack; longer output is cut. */
    Char buf[SYSPRINT_LINE];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) {
        return;
    }
    // vsnprintf returns the length the full text would have had, not what it stored. A
    // 300-character message therefore passes 255 characters on, without the terminating zero.
    sysWrite(buf, static_cast<UInt32>(n) < sizeof buf ? static_cast<UInt32>(n) : sizeof buf - 1u);
}

void System_puts(const Char *text)
{
    if (text != nullptr) {
        sysWrite(text, static_cast<UInt32>(strlen(text)));
    }
}

/* ================================================================ kernel */
void Tarnos_start(void)
{
    if (gK.started) {
        return;
    }
    // Keeps the tick and the switch from running until the timer and the current task pointer are
    // set up.
    Cm3_disableIrq();
    gK.started = TRUE;
    // The counter passes through reload + 1 values, hence the minus one. Clearing the current
    // value before enabling gives the first tick a full period.
    Jorv_regWrite32(CM3_SYST_RVR, CM3_SYSTICK_RELOAD - 1u);
    Jorv_regWrite32(CM3_SYST_CVR, 0u);
    Jorv_regWrite32(CM3_SYST_CSR,
                    Cm3_SystCsrClkSource::put(1u) | Cm3_SystCsrTickInt::put(1u) | Cm3_SystCsrEnable::put(1u));
    gTarnosCur = nullptr; /* nothing to save: the first switch starts the first task */
    pendSwitch();
    Cm3_setBasepri(0u);
    Cm3_enableIrq();
    Cm3_isb();
    // The first switch does not come back to this boot context, so this line is reached only if
    // PendSV was not taken.
    Tarnos_cm3Fatal("scheduler did not start");
}
