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
#include "tarnos/host/tarnos_host.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <ucontext.h>

#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define JX_ASAN 1
#else
#define JX_ASAN 0
#endif

namespace {

/* ------------------------------------------------------------ contexts */
#if JX_ASAN
constexpr size_t HOST_STACK_SIZE = 256 * 1024;
#else
// Taken from the host by takeStack whatever stack size the firmware asked for, so a small firmware
// stack does not overflow here as it would on the target. The AddressSanitizer build gets twice as
// much because its redzones make frames larger.
constexpr size_t HOST_STACK_SIZE = 128 * 1024;
#endif

// Belongs to a context rather than to the processor: switchTo changes gCur and with it the state
// that masked() reads. A task that blocks with interrupts disabled therefore does not hold them
// off for the others, and finds its own state again when it resumes.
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
    // The sanitizer's handle for this context's fake stack, saved when the context is left and
    // handed back when it resumes. asanBottom and asanSize describe the real stack to switch to.
    void *asanFake = nullptr;
    const void *asanBottom = nullptr;
    size_t asanSize = 0;
    IrqState irq;
};

Ctx gMainCtx;
// The context whose stack is in use now. It differs from Kernel::running: while the dispatcher or
// the boot code executes, running is null but gCur still names a context.
Ctx *gCur = &gMainCtx;
/* Never destroyed: stacks and kernel state stay reachable (not leaks) at exit. */
std::vector<void *> &gStackPool = *new std::vector<void *>();

// Reuses a pooled stack before asking the host for a new one. The contents are not cleared, so the
// first frame has to be built by initCtx each time.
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

// The stack must no longer be in use by the caller: the next takeStack may hand it out at once.
// That is why taskFinish leaves this to the dispatcher. Null is accepted, since a terminated task
// has given its stack back before its object is freed.
void giveStack(void *s)
{
    if (s != nullptr) {
        gStackPool.push_back(s);
    }
}

/* First code of every coroutine. */
extern "C" void jxCtxStart(Ctx *c)
{
#if JX_ASAN
    /* Coroutines are always entered from the outside world's context. */
    __sanitizer_finish_switch_fiber(nullptr, &gMainCtx.asanBottom, &gMainCtx.asanSize);
#endif
    // Runs taskEntry or bootEntry. Neither may return, because the first frame holds no usable
    // return address below this function.
    c->entry(c->arg);
    abort(); /* entries end by switching away for good */
}

#if defined(__i386__)
// Pushes the registers the i386 ABI makes a callee preserve, stores the stack pointer through
// saveSp, then loads newSp and pops the same layout from the other stack. The remaining registers
// need no saving, as the compiler treats this as an ordinary call. The push order has to match the
// words initCtx writes, or a new coroutine starts with its registers and return address mixed up.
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

// Builds a stack that looks as if the coroutine had once called jxCtxSwitch, so the first switch
// to it needs no special case. c->stack must be set before the call.
void initCtx(Ctx *c, void (*entry)(void *), void *arg)
{
    c->entry = entry;
    c->arg = arg;
    /* The frame jxCtxSwitch pops: MXCSR, x87 control word, edi, esi, ebx,
     * ebp, return address (jxCtxStart), jxCtxStart's own return address and
     * its argument, which the ABI wants 16-byte aligned. */
    uintptr_t top = (reinterpret_cast<uintptr_t>(c->stack) + HOST_STACK_SIZE) & ~static_cast<uintptr_t>(15);
    // For a stack ending at 0x20000 the argument lies at 0x1FFF0 and the frame starts 32 bytes
    // lower, at 0x1FFD0. The switch pops 8 + 16 + 4 bytes, so jxCtxStart is entered with its stack
    // pointer at 0x1FFEC (f[7]) and finds its argument 4 bytes above, on a 16-byte boundary.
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
// makecontext passes int arguments, so the context pointer travels as one. This relies on 32-bit
// pointers, which the size check on FreeBlk also demands. The step through unsigned keeps an
// address above 0x7FFFFFFF from being sign-extended.
void ucStart(int c) { jxCtxStart(reinterpret_cast<Ctx *>(static_cast<uintptr_t>(static_cast<unsigned>(c)))); }

void initCtx(Ctx *c, void (*entry)(void *), void *arg)
{
    c->entry = entry;
    c->arg = arg;
    getcontext(&c->uc);
    c->uc.uc_stack.ss_sp = c->stack;
    c->uc.uc_stack.ss_size = HOST_STACK_SIZE;
    // No successor context: returning from the entry would end the thread, but jxCtxStart aborts
    // before that can happen.
    c->uc.uc_link = nullptr;
    makecontext(&c->uc, reinterpret_cast<void (*)()>(ucStart), 1, static_cast<int>(reinterpret_cast<uintptr_t>(c)));
}

inline void rawSwitch(Ctx *from, Ctx *to) { swapcontext(&from->uc, &to->uc); }
#endif

// Leaves the current context and returns when something switches back to it. With dying set the
// sanitizer is told to drop the fake stack of the context being left, so such a context must not
// be resumed; the callers that pass true abort right after the call.
void switchTo(Ctx *to, bool dying)
{
    Ctx *from = gCur;
    // Set before the raw switch because the code after it already runs on the other stack. Whoever
    // switches back here has set gCur to this context in the same way.
    gCur = to;
#if JX_ASAN
    __sanitizer_start_switch_fiber(dying ? nullptr : &from->asanFake, to->asanBottom, to->asanSize);
#else
    (void)dying;
#endif
    rawSwitch(from, to);
#if JX_ASAN
    // Executed on the resumed stack, where from is again this function's own local: the context
    // that has just come back.
    __sanitizer_finish_switch_fiber(from->asanFake, nullptr, nullptr);
#endif
}

/* --------------------------------------------------------- kernel objects */
enum : UInt32 {
    // Written at creation and replaced by DEAD_MAGIC before the memory is released. The validity
    // checks do not read it; they look the pointer up in the kernel's lists, so a stale handle is
    // never dereferenced.
    TASK_MAGIC = 0x7A5C0001,
    SEM_MAGIC = 0x5E3A0002,
    HWI_MAGIC = 0x4A710003,
    CLOCK_MAGIC = 0xC10C0004,
    HEAP_MAGIC = 0x4EA90005,
    DEAD_MAGIC = 0xDEAD0000
};

// Why a task is blocked. Only Sem can end as a time-out, Sleep ends by its timer, and Park and
// Runaway have neither a timer nor a semaphore that could wake them.
enum class Block { None, Sem, Sleep, Park, Runaway };

using TimerKey = std::pair<UInt64, UInt64>; /* due tick, sequence */

} // namespace

// The host's view of a task. A task made by Task_create uses fxn, arg0 and arg1 and owns charges
// in the default heap; one made by createHostTask uses hostFn and doneFlag, is marked internal and
// owns no charge.
struct Tarnos_Task {
    UInt32 magic;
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
    // The block charged for the requested stack, or null when the caller supplied its own. Nothing
    // executes on it: the coroutine runs on ctx.stack.
    Ptr heapStack;
    UInt32 heapStackSize;
    Ptr charge;
    Block block;
    // Non-null exactly while the task stands in that semaphore's waiters queue, which lets a
    // time-out or a delete take it out again.
    Tarnos_Semaphore *waitSem;
    bool timedOut;
    bool hasTimer;
    // The key of the task's entry in Kernel::timers, meaningful only while hasTimer is true.
    TimerKey timer;
    UInt64 blockedAt;
};

struct Tarnos_Semaphore {
    UInt32 magic;
    Int32 count;
    bool binary;
    bool internal;
    // Served first come, first served, whatever the priorities of the waiting tasks. Tasks wait
    // here only while count is 0, since a pend takes a positive count without blocking.
    std::deque<Tarnos_Task *> waiters;
    std::string label;
    UInt32 id; /* creation number since reset, for reports */
    Ptr charge;
};

struct Tarnos_Hwi {
    UInt32 magic;
    Int32 line;
    Hwi_FuncPtr fxn;
    UArg arg;
    UInt32 prio;
    Ptr charge;
};

struct Tarnos_Clock {
    UInt32 magic;
    Clock_FuncPtr fxn;
    UArg arg;
    UInt32 timeout;
    UInt32 period;
    bool active;
    TimerKey timer;
    Ptr charge;
};

namespace {
// Header stored inside the free memory itself; an allocated block has none, which is why the
// caller must name the size again when freeing. The size counts the whole block, header included.
// The list is kept in rising address order so that heapGive can find neighbours to merge.
struct FreeBlk {
    FreeBlk *next;
    UInt32 size;
};
static_assert(sizeof(FreeBlk) == 8, "free block header is 8 bytes on the 32-bit build");
} // namespace

/* Lives at the start of the caller's buffer (or statically for the default heap). */
struct Tarnos_Heap {
    UInt32 magic;
    UInt8 *base;
    UInt32 size;
    FreeBlk *free;
    // Includes the kernel-object charges when this is the default heap.
    UInt32 liveAllocs;
    UInt32 pad[3];
};
static_assert(sizeof(Tarnos_Heap) <= tarnos_host::HEAP_OBJ_SIZE, "heap object fits its charge");

namespace {

constexpr UInt32 HEAP_ALIGN = 8;
constexpr UInt32 DEFAULT_HWI_PRIO = 0xE0;
constexpr UInt32 STORM_LIMIT = 10000;
/* Handler runs in one delivery without a task running in between: catches
 * handlers that keep raising each other, which the per-line count misses. */
constexpr UInt32 DELIVERY_LIMIT = 100000;
// A task that polls without blocking would keep the dispatcher from ever moving time on. Counting
// interrupt points, not host time, makes the stop happen at the same place in every run.
UInt64 gRunawayLimit = 20000000ull; /* interrupt points without a switch */
// Has to exceed the largest sim::Resource value: inj() uses the enumerator as an index without a
// check.
constexpr UInt32 NUM_RES = 6;

// One of the two pointers is set and the other is null; fireTimer tests task first.
struct TimerTarget {
    Tarnos_Task *task;   /* time-out or sleep */
    Tarnos_Clock *clock; /* clock function */
};

// pending is an edge that is consumed when the handler starts; level stands for a wire that stays
// high until setInterruptLevel lowers it. Both are remembered while the line is disabled or has no
// handler, and can be delivered later.
struct Line {
    Tarnos_Hwi *hwi = nullptr;
    bool pending = false;
    bool level = false;
    bool enabled = false;
};

struct Inject {
    UInt32 nth = 0; /* 0: none armed */
    bool always = false;
    UInt32 live = 0;
};

struct Kernel {
    UInt64 now = 0;
    UInt64 seq = 0;
    // One queue per priority. A task is in its queue only while its mode is READY; the running
    // task has been taken out.
    std::deque<Tarnos_Task *> ready[TARNOS_NUM_PRIORITIES];
    std::vector<Tarnos_Task *> tasks; /* every live task, creation order */
    std::set<Tarnos_Semaphore *> sems;
    std::set<Tarnos_Clock *> clocks;
    std::set<Tarnos_Heap *> heaps;
    // Ordered by due tick and then by sequence number, so begin() is the next timer to fire and
    // timers due at the same tick fire in the order they were added.
    std::map<TimerKey, TimerTarget> timers;
    Line lines[TARNOS_NUM_INTERRUPTS];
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
    std::vector<sim::Park> parks;
    std::vector<std::string> errors;
    std::function<void(const sim::Park &)> parkHook;
    std::function<void(const std::string &)> errorHook;
};

// Built on first use, so it works from static constructors in other files whatever their order,
// and never destroyed, so calls made during exit still find it.
Kernel &K()
{
    static Kernel *k = new Kernel();
    return *k;
}

alignas(8) UInt8 gDefaultHeapBuf[TARNOS_DEFAULT_HEAP_SIZE];
Tarnos_Heap gDefaultHeap;

Inject &inj(sim::Resource r) { return K().inject[static_cast<UInt32>(r)]; }

/* Whether the next create of kind r is to fail. */
bool injectFail(sim::Resource r)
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

/* ------------------------------------------------------------------ heap */
UInt32 roundUp(UInt32 v, UInt32 a) { return (v + a - 1u) & ~(a - 1u); }

// Makes the whole area one free block. The base must be 8-byte aligned and the size a multiple of
// 8, because heapTake splits in steps of 8 and writes a FreeBlk header into each remainder.
void heapInit(Tarnos_Heap *h, UInt8 *base, UInt32 size)
{
    h->magic = HEAP_MAGIC;
    h->base = base;
    h->size = size;
    h->liveAllocs = 0;
    h->free = reinterpret_cast<FreeBlk *>(base);
    h->free->next = nullptr;
    h->free->size = size;
}

// First fit in address order. The aligned start may lie inside a free block, which is then cut
// into up to three pieces: a lead that stays free, the block handed out and a free tail. The align
// argument must be a power of two and at least 8, so that lead and tail are multiples of 8 and
// have room for a header.
Ptr heapTake(Tarnos_Heap *h, UInt32 size, UInt32 align)
{
    if (size > ~(HEAP_ALIGN - 1u)) {
        return nullptr; /* would round up to 0 (e.g. a task stack size near 4 GB) */
    }
    size = roundUp(size, HEAP_ALIGN);
    FreeBlk **link = &h->free;
    for (FreeBlk *b = h->free; b != nullptr; link = &b->next, b = b->next) {
        UInt32 start = Jorv_ptrToAddr(b);
        UInt32 a = roundUp(start, align);
        // A free block at 0x1008 of 104 bytes, asked for 20 bytes aligned to 32: the size becomes
        // 24, a is 0x1020, lead is 24 and tail is 104 - 24 - 24 = 56 bytes at 0x1038.
        UInt32 lead = a - start;
        // Added in 64 bits: with a huge request the 32-bit sum could wrap and seem to fit.
        if (static_cast<UInt64>(lead) + size > b->size) {
            continue;
        }
        UInt32 tail = b->size - lead - size;
        FreeBlk *next = b->next;
        if (tail != 0) {
            FreeBlk *t = reinterpret_cast<FreeBlk *>(Jorv_addrToPtr(a + size));
            t->size = tail;
            t->next = next;
            next = t;
        }
        // With a lead, the old header stays where it is and only shrinks, so the pointer leading
        // to it needs no change. Without one, the header is about to be overwritten by the caller
        // and must be unlinked through link.
        if (lead != 0) {
            b->size = lead;
            b->next = next;
        } else {
            *link = next;
        }
        h->liveAllocs++;
        return Jorv_addrToPtr(a);
    }
    return nullptr;
}

// Returns a block to the sorted free list and merges it with a free block that touches it on
// either side. False, with the heap unchanged, when the range leaves the heap, is misaligned or
// overlaps free memory. A wrong size that overlaps only allocated memory is not noticed.
bool heapGive(Tarnos_Heap *h, Ptr block, UInt32 size)
{
    UInt32 a = Jorv_ptrToAddr(block);
    size = roundUp(size, HEAP_ALIGN);
    UInt32 lo = Jorv_ptrToAddr(h->base);
    if (size == 0 || (a % HEAP_ALIGN) != 0 || a < lo || static_cast<UInt64>(a) + size > static_cast<UInt64>(lo) + h->size) {
        return false;
    }
    FreeBlk *prev = nullptr;
    FreeBlk *b = h->free;
    while (b != nullptr && Jorv_ptrToAddr(b) < a) {
        prev = b;
        b = b->next;
    }
    if (prev != nullptr && Jorv_ptrToAddr(prev) + prev->size > a) {
        return false; /* overlaps a free block: double free or wrong size */
    }
    if (b != nullptr && a + size > Jorv_ptrToAddr(b)) {
        return false;
    }
    FreeBlk *n = reinterpret_cast<FreeBlk *>(block);
    n->size = size;
    n->next = b;
    // The following block is merged first so that the preceding one can then absorb both. Freeing
    // 16 bytes at 0x1010 between free blocks at 0x1000 (16 bytes) and 0x1020 (32 bytes) gives 48
    // bytes and then one block of 64 at 0x1000.
    if (b != nullptr && a + size == Jorv_ptrToAddr(b)) {
        n->size += b->size;
        n->next = b->next;
    }
    if (prev != nullptr) {
        prev->next = n;
        if (Jorv_ptrToAddr(prev) + prev->size == a) {
            prev->size += n->size;
            prev->next = n->next;
        }
    } else {
        h->free = n;
    }
    if (h->liveAllocs != 0) {
        h->liveAllocs--;
    }
    return true;
}

// Takes default-heap memory for a kernel object without using it: the real object lives in host
// memory. It bypasses Heap_alloc, so it touches neither the HeapAlloc failure injection nor its
// live count.
Ptr charge(UInt32 size) { return heapTake(&gDefaultHeap, size, HEAP_ALIGN); }

void uncharge(Ptr p, UInt32 size)
{
    if (p != nullptr && !heapGive(&gDefaultHeap, p, size)) {
        tarnos_host::reportError("kernel object charge could not be returned to the default heap");
    }
}

Tarnos_Heap *heapOf(Heap_Handle h) { return h == nullptr ? &gDefaultHeap : h; }

/* --------------------------------------------------------------- helpers */
Tarnos_Task *current() { return K().inIsr ? nullptr : K().running; }

bool inMainCtx() { return gCur == &gMainCtx; }

int highestReady()
{
    Kernel &k = K();
    for (int p = TARNOS_NUM_PRIORITIES - 1; p >= 0; p--) {
        if (!k.ready[p].empty()) {
            return p;
        }
    }
    return -1;
}

// Only queues the task; the caller decides whether to switch. The task must not be in a
// semaphore's queue any more, as waitSem is cleared here without touching that queue. A timer
// still running must have been cancelled too.
void makeReady(Tarnos_Task *t, bool atHead = false)
{
    t->mode = Task_Mode_READY;
    t->block = Block::None;
    t->waitSem = nullptr;
    if (atHead) {
        K().ready[t->pri].push_front(t);
    } else {
        K().ready[t->pri].push_back(t);
    }
}

void removeReady(Tarnos_Task *t)
{
    auto &q = K().ready[t->pri];
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (*it == t) {
            q.erase(it);
            return;
        }
    }
}

TimerKey addTimer(UInt64 due, Tarnos_Task *t, Tarnos_Clock *c)
{
    Kernel &k = K();
    // The sequence number makes the key unique, so two timers due at one tick do not replace each
    // other in the map.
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
    // Cleared while the dispatcher runs so that interrupts delivered there do not take this task
    // for the running one.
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

// Runs body as a handler on the current stack. While inIsr is set, interrupt points return at
// once, so handlers do not nest, and a post inside one only readies the task; the switch follows
// in interruptPoint once the handlers are done.
void runIsr(const std::function<void()> &body)
{
    Kernel &k = K();
    IrqState saved = gCur->irq;
    k.inIsr = true;
    body();
    k.inIsr = false;
    if (gCur->irq.disabled != saved.disabled || gCur->irq.mask != saved.mask) {
        tarnos_host::reportError("an interrupt handler returned with interrupts still disabled or masked");
        gCur->irq = saved;
    }
}

// As on the target, a lower number is more urgent and a mask holds back its own level and
// everything less urgent: mask 0x10 blocks 0x10 to 0xFF but lets 0x0F run. Mask 0 blocks nothing.
bool masked(UInt32 prio)
{
    const IrqState &s = gCur->irq;
    return s.disabled || (s.mask != 0 && prio >= s.mask);
}

/* Runs every deliverable interrupt. */
void deliverInterrupts()
{
    Kernel &k = K();
    if (k.inIsr || k.inBoot) {
        return;
    }
    // On a coroutine stack with no task running, control is on its way between contexts; delivery
    // is left to the dispatcher.
    if (!inMainCtx() && k.running == nullptr) {
        return;
    }
    if (!k.irqHint) {
        return;
    }
    UInt32 lastLine = ~0u;
    UInt32 runs = 0;
    UInt32 total = 0;
    for (;;) {
        int pick = -1;
        // Scanned afresh after each handler, since a handler may raise, enable or delete lines.
        // The smallest priority number wins, and on a tie the lowest line, because the comparison
        // is strict.
        UInt32 pickPrio = ~0u;
        for (int l = 0; l < TARNOS_NUM_INTERRUPTS; l++) {
            Line &ln = k.lines[l];
            if ((ln.pending || ln.level) && ln.enabled && ln.hwi != nullptr && !masked(ln.hwi->prio) &&
                ln.hwi->prio < pickPrio) {
                pick = l;
                pickPrio = ln.hwi->prio;
            }
        }
        if (pick >= 0) {
            Line &ln = k.lines[pick];
            if (static_cast<UInt32>(pick) == lastLine) {
                // A level line whose handler does not get the level lowered is picked again and
                // again. The 10,000th pick in a row disables the line, so the simulation goes on
                // instead of hanging.
                if (++runs >= STORM_LIMIT) {
                    char msg[96];
                    snprintf(msg, sizeof msg, "interrupt storm: line %d ran %u times back to back; line disabled", pick,
                             runs);
                    tarnos_host::reportError(msg);
                    ln.enabled = false;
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
                total = 0;
                continue;
            }
            // Cleared before the handler runs: an edge raised from inside the handler is then kept
            // and gives another run. The level is left alone.
            ln.pending = false;
            Tarnos_Hwi *h = ln.hwi;
            runIsr([h]() { h->fxn(h->arg); });
            continue;
        }
        // Soft interrupts come after the lines and are masked like a handler of default priority.
        if (!k.soft.empty() && !masked(DEFAULT_HWI_PRIO)) {
            // Taken off the queue before it runs, so the function may queue further ones.
            std::function<void()> fn = std::move(k.soft.front());
            k.soft.pop_front();
            runIsr(fn);
            lastLine = ~0u;
            continue;
        }
        break;
    }
    /* Keep scanning at later points only while something waits for an unmask. */
    bool waiting = !k.soft.empty();
    for (const Line &ln : k.lines) {
        waiting = waiting || ((ln.pending || ln.level) && ln.enabled && ln.hwi != nullptr);
    }
    k.irqHint = waiting;
}

/* Every kernel call and register access passes here. */
void interruptPoint()
{
    Kernel &k = K();
    // No interrupts are delivered here, even when some are pending; they wait for the dispatcher.
    // The counter starts again at each dispatch.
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
    // Lets virtual time creep forward within a tick, so a loop that polls the timestamp sees it
    // change.
    k.tsSub++;
    if (k.running != nullptr && gCur == &k.running->ctx) {
        if (++k.pointsSinceSwitch > gRunawayLimit) {
            Tarnos_Task *t = k.running;
            tarnos_host::reportError("task \"" + t->name + "\" runs without ever blocking; stopped");
            k.pointsSinceSwitch = 0;
            t->mode = Task_Mode_BLOCKED;
            // Nothing readies a task in this state. It stays in the task list for blockedReport
            // until it is deleted or the simulation is reset.
            t->block = Block::Runaway;
            t->blockedAt = k.now;
            yieldToDispatcher();
            return;
        }
    }
    deliverInterrupts();
    preemptCheck();
}

void taskFinish();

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

// Never returns, so it may be called from any depth of the task's calls. The stack is dropped
// without unwinding: destructors of locals further up do not run.
void taskFinish()
{
    Kernel &k = K();
    Tarnos_Task *t = k.running;
    t->mode = Task_Mode_TERMINATED;
    if (t->doneFlag != nullptr) {
        *t->doneFlag = true;
    }
    // The task object is kept after this, so its handle stays valid for Task_getMode and
    // Task_delete; internal tasks are freed by the dispatcher instead.
    k.running = nullptr;
    /* The dispatcher returns the stack to the pool once we are off it. */
    switchTo(&gMainCtx, true);
    abort(); /* never resumed */
}

// Unlinks the task from every place that can point to it (ready queue, timers, semaphore, task
// list) before the memory goes. It must not be called for the task whose stack is in use. Charges
// are the business of Task_delete; reset rebuilds the heap instead.
void freeTaskObject(Tarnos_Task *t)
{
    Kernel &k = K();
    removeReady(t);
    cancelTaskTimer(t);
    if (t->waitSem != nullptr) {
        auto &w = t->waitSem->waiters;
        for (auto it = w.begin(); it != w.end(); ++it) {
            if (*it == t) {
                w.erase(it);
                break;
            }
        }
    }
    for (auto it = k.tasks.begin(); it != k.tasks.end(); ++it) {
        if (*it == t) {
            k.tasks.erase(it);
            break;
        }
    }
    giveStack(t->ctx.stack);
    t->ctx.stack = nullptr;
    t->magic = DEAD_MAGIC;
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
        // The 64-bit sum does not wrap near the end of the 32-bit tick range that the firmware
        // sees. At tick 100 a time-out of 5 is due at tick 105.
        t->timer = addTimer(k.now + timeout, t, nullptr);
        t->hasTimer = true;
    }
    yieldToDispatcher();
    return !t->timedOut;
}

// The caller has already removed the entry from the map. Runs in the dispatcher's context, so a
// task is only readied here and starts at the next dispatch.
void fireTimer(const TimerKey &key, const TimerTarget &tt)
{
    if (tt.task != nullptr) {
        Tarnos_Task *t = tt.task;
        t->hasTimer = false;
        if (t->waitSem != nullptr) {
            auto &w = t->waitSem->waiters;
            for (auto it = w.begin(); it != w.end(); ++it) {
                if (*it == t) {
                    w.erase(it);
                    break;
                }
            }
        }
        // A sleep that runs out is its normal end, so blockRunning returns true for it; only a
        // semaphore wait reports a time-out.
        t->timedOut = (t->block == Block::Sem);
        makeReady(t);
        return;
    }
    Tarnos_Clock *c = tt.clock;
    if (c->period != 0) {
        // Re-armed before the function is called, so that a Clock_stop or Clock_delete inside it
        // finds the new timer and cancels it. Counting from the due tick avoids drift: a period of
        // 5 that fires at 10 is next due at 15.
        c->timer = addTimer(key.first + c->period, nullptr, c);
    } else {
        c->active = false;
    }
    runIsr([c]() { c->fxn(c->arg); });
}

/* Runs ready tasks and interrupts until nothing is ready (no time passes). */
UInt64 gLivelockSwitches = 500000ull;

// The scheduler loop; call it only from the outside world's context. Each pass delivers interrupts
// first, since they may ready a higher task, then runs the first task of the highest non-empty
// priority until it switches back. It returns when no task is ready or when the livelock limit
// stops it.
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
        // Catches tasks that keep waking each other within one tick, which the runaway limit
        // misses because each of them does block. The counter restarts whenever time moves.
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
        t->mode = Task_Mode_RUNNING;
        k.running = t;
        k.pointsSinceSwitch = 0;
        switchTo(&t->ctx, false);
        k.running = nullptr;
        // The switch has left the task's stack, so it can go back to the pool now. Clearing the
        // pointer keeps freeTaskObject from returning it a second time.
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
    if (k.timers.empty() || k.timers.begin()->first.first > limit) {
        return false;
    }
    UInt64 due = k.timers.begin()->first.first;
    if (due > k.now) {
        k.now = due;
        k.tsSub = 0;
        k.switchesThisTick = 0;
    }
    while (!k.timers.empty() && k.timers.begin()->first.first <= k.now) {
        auto it = k.timers.begin();
        // Copied before the erase invalidates the iterator. The entry has to go first because
        // fireTimer can add timers to the same map.
        TimerKey key = it->first;
        TimerTarget tt = it->second;
        k.timers.erase(it);
        fireTimer(key, tt);
    }
    return true;
}

// Running the dispatcher from a coroutine would switch from inside a task to itself or lose track
// of the outside context, so such a call ends the process.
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
    // The empty parentheses matter: they zero the members that have no initialiser of their own,
    // such as hasTimer, waitSem, doneFlag and internal.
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
    // Already queued although the callers have yet to fill in the function. That is harmless as
    // long as they pass no interrupt point before they have done so.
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

// Keeps the full text and splits it into lines for Task_park. A line may arrive in several writes;
// it becomes lastLine at its newline, and blank lines leave the previous lastLine in place.
void sysWrite(const char *text)
{
    Kernel &k = K();
    k.sysText += text;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == '\n') {
            if (!k.curLine.empty()) {
                k.lastLine = k.curLine;
            }
            k.curLine.clear();
        } else {
            k.curLine += *p;
        }
    }
    if (k.echo) {
        fputs(text, stdout);
        fflush(stdout);
    }
}

} // namespace

/* ================================================================= tasks */
void Task_Params_init(Task_Params *params)
{
    params->arg0 = 0;
    params->arg1 = 0;
    params->priority = 1;
    params->stack = nullptr;
    params->stackSize = TARNOS_DEFAULT_STACK_SIZE;
    params->name = nullptr;
}

// Null when an argument is out of range, a failure is injected or the default heap has no room for
// the object and stack charges; a failed create leaves no charge behind.
Task_Handle Task_create(Task_FuncPtr fxn, const Task_Params *params)
{
    interruptPoint();
    Task_Params def;
    Task_Params_init(&def);
    const Task_Params *p = params != nullptr ? params : &def;
    if (fxn == nullptr || p->priority < 0 || p->priority >= TARNOS_NUM_PRIORITIES || p->stackSize == 0) {
        return nullptr;
    }
    if (injectFail(sim::Resource::Task)) {
        return nullptr;
    }
    Ptr obj = charge(tarnos_host::TASK_OBJ_SIZE);
    if (obj == nullptr) {
        return nullptr;
    }
    Ptr stack = nullptr;
    if (p->stack == nullptr) {
        stack = charge(p->stackSize);
        if (stack == nullptr) {
            uncharge(obj, tarnos_host::TASK_OBJ_SIZE);
            return nullptr;
        }
    }
    Tarnos_Task *t = newTask(p->priority, p->name);
    t->fxn = fxn;
    t->arg0 = p->arg0;
    t->arg1 = p->arg1;
    t->charge = obj;
    t->heapStack = stack;
    t->heapStackSize = p->stackSize;
    inj(sim::Resource::Task).live++;
    // A new task above the caller's priority runs now, before this function returns. It cannot
    // count on the variable that will receive its handle; Task_self gives it the handle instead.
    preemptCheck();
    return t;
}

// Accepts a task in any state but running, also one that has terminated or waits on a semaphore.
// On success the caller's handle is set to null; on a reported error it is left as it was.
void Task_delete(Task_Handle *handle)
{
    interruptPoint();
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Task *t = *handle;
    if (!validTask(t)) {
        tarnos_host::reportError("Task_delete of an invalid task handle");
        return;
    }
    if (t == K().running) {
        tarnos_host::reportError("Task_delete of the running task \"" + t->name + "\"");
        return;
    }
    if (!t->internal) {
        uncharge(t->charge, tarnos_host::TASK_OBJ_SIZE);
        if (t->heapStack != nullptr) {
            uncharge(t->heapStack, t->heapStackSize);
        }
        inj(sim::Resource::Task).live--;
    }
    freeTaskObject(t);
    *handle = nullptr;
}

void Task_sleep(UInt32 ticks)
{
    interruptPoint();
    if (ticks == 0) {
        Task_yield();
        return;
    }
    bool ok;
    checkBlockingAllowed("Task_sleep", &ok);
    if (!ok) {
        return;
    }
    blockRunning(Block::Sleep, nullptr, ticks);
}

void Task_yield(void)
{
    interruptPoint();
    Tarnos_Task *t = current();
    if (t == nullptr || gCur != &t->ctx) {
        return;
    }
    // Equal priority is enough here, unlike in preemptCheck, and the caller goes to the back of
    // its queue. With no ready task at its level or above it carries on without a switch.
    if (highestReady() >= t->pri) {
        makeReady(t);
        yieldToDispatcher();
    }
}

void Task_exit(void)
{
    Kernel &k = K();
    if (k.inIsr || k.running == nullptr || gCur != &k.running->ctx) {
        tarnos_host::reportError("Task_exit outside a task");
        return;
    }
    taskFinish();
}

Task_Handle Task_self(void)
{
    // Inside a handler this still names the interrupted task, where current() would give null.
    return K().running;
}

Task_Mode Task_getMode(Task_Handle handle)
{
    if (!validTask(handle)) {
        return Task_Mode_INACTIVE;
    }
    return handle->mode;
}

Int32 Task_getPri(Task_Handle handle) { return validTask(handle) ? handle->pri : -1; }

const Char *Task_getName(Task_Handle handle) { return validTask(handle) ? handle->name.c_str() : ""; }

// Records a stop of the firmware with the last text it printed, then never returns to a task or to
// the boot code. In a handler, or when called from the outside world, it returns after recording.
void Task_park(void)
{
    Kernel &k = K();
    Tarnos_Task *t = current();
    {
        /* Scoped: a parked coroutine is never unwound, its locals must not own memory. */
        sim::Park park;
        // A line still without its newline is the most recent output, so it is preferred to the
        // last finished one.
        park.text = k.curLine.empty() ? k.lastLine : k.curLine;
        park.tick = static_cast<UInt32>(k.now);
        if (k.inIsr) {
            park.task = "(interrupt)";
        } else if (t != nullptr && gCur == &t->ctx) {
            park.task = t->name;
        } else if (k.inBoot) {
            park.task = "(boot)";
        } else {
            park.task = "(outside)";
        }
        k.parks.push_back(park);
        if (k.parkHook) {
            k.parkHook(k.parks.back());
        }
    }
    if (k.inIsr) {
        tarnos_host::reportError("Task_park inside an interrupt handler");
        return;
    }
    if (t != nullptr && gCur == &t->ctx) {
        blockRunning(Block::Park, nullptr, TARNOS_WAIT_FOREVER);
        abort(); /* a parked task is never woken */
    }
    if (k.inBoot) {
        k.inBoot = false;
        k.bootDead = true;
        switchTo(&gMainCtx, true);
        abort();
    }
    /* The outside world calling firmware code directly: the park is recorded, the call returns. */
}

/* ============================================================ semaphores */
void Semaphore_Params_init(Semaphore_Params *params) { params->mode = Semaphore_Mode_COUNTING; }

Semaphore_Handle Semaphore_create(Int32 count, const Semaphore_Params *params)
{
    interruptPoint();
    if (count < 0) {
        return nullptr;
    }
    if (injectFail(sim::Resource::Semaphore)) {
        return nullptr;
    }
    Ptr obj = charge(tarnos_host::SEM_OBJ_SIZE);
    if (obj == nullptr) {
        return nullptr;
    }
    Tarnos_Semaphore *s = new Tarnos_Semaphore();
    s->magic = SEM_MAGIC;
    s->binary = params != nullptr && params->mode == Semaphore_Mode_BINARY;
    // A binary semaphore holds at most one: created with a count of 3 it starts at 1.
    s->count = s->binary && count > 1 ? 1 : count;
    s->internal = false;
    s->charge = obj;
    s->id = ++K().semSeq;
    K().sems.insert(s);
    inj(sim::Resource::Semaphore).live++;
    return s;
}

static void semFree(Tarnos_Semaphore *s)
{
    K().sems.erase(s);
    s->magic = DEAD_MAGIC;
    delete s;
}

void Semaphore_delete(Semaphore_Handle *handle)
{
    interruptPoint();
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Semaphore *s = *handle;
    if (!validSem(s) || s->internal) {
        tarnos_host::reportError("Semaphore_delete of an invalid semaphore handle");
        return;
    }
    // Refused while a task waits, as the task's waitSem would be left pointing at freed memory.
    if (!s->waiters.empty()) {
        tarnos_host::reportError("Semaphore_delete of a semaphore that task \"" + s->waiters.front()->name +
                                 "\" waits on");
        return;
    }
    uncharge(s->charge, tarnos_host::SEM_OBJ_SIZE);
    inj(sim::Resource::Semaphore).live--;
    semFree(s);
    *handle = nullptr;
}

// Takes a count if there is one, in any context; only the wait itself needs a task. A handler may
// therefore pend with TARNOS_NO_WAIT.
Bool Semaphore_pend(Semaphore_Handle handle, UInt32 timeout)
{
    interruptPoint();
    if (!validSem(handle)) {
        tarnos_host::reportError("Semaphore_pend on an invalid semaphore handle");
        return FALSE;
    }
    if (handle->count > 0) {
        handle->count--;
        return TRUE;
    }
    if (timeout == TARNOS_NO_WAIT) {
        return FALSE;
    }
    bool ok;
    checkBlockingAllowed("Semaphore_pend", &ok);
    if (!ok) {
        return FALSE;
    }
    return blockRunning(Block::Sem, handle, timeout) ? TRUE : FALSE;
}

void Semaphore_post(Semaphore_Handle handle)
{
    interruptPoint();
    if (!validSem(handle)) {
        tarnos_host::reportError("Semaphore_post on an invalid semaphore handle");
        return;
    }
    // The post is handed straight to the first waiter and the count stays at 0, so no other task
    // can take it before the woken one runs.
    if (!handle->waiters.empty()) {
        Tarnos_Task *t = handle->waiters.front();
        handle->waiters.pop_front();
        cancelTaskTimer(t);
        t->timedOut = false;
        makeReady(t);
        preemptCheck();
        return;
    }
    if (handle->binary) {
        handle->count = 1;
    } else {
        handle->count++;
    }
}

Int32 Semaphore_getCount(Semaphore_Handle handle) { return validSem(handle) ? handle->count : 0; }

/* ============================================================ interrupts */
void Hwi_Params_init(Hwi_Params *params)
{
    params->arg = 0;
    params->priority = -1;
    params->enableInt = TRUE;
}

// One handler per line: a second create for an occupied line returns null. An edge raised before
// the handler existed is still pending and is delivered at a later interrupt point if the line is
// enabled.
Hwi_Handle Hwi_create(Int32 intNum, Hwi_FuncPtr fxn, const Hwi_Params *params)
{
    interruptPoint();
    Hwi_Params def;
    Hwi_Params_init(&def);
    const Hwi_Params *p = params != nullptr ? params : &def;
    if (intNum < 0 || intNum >= TARNOS_NUM_INTERRUPTS || fxn == nullptr || K().lines[intNum].hwi != nullptr) {
        return nullptr;
    }
    if (injectFail(sim::Resource::Hwi)) {
        return nullptr;
    }
    Ptr obj = charge(tarnos_host::HWI_OBJ_SIZE);
    if (obj == nullptr) {
        return nullptr;
    }
    Tarnos_Hwi *h = new Tarnos_Hwi();
    h->magic = HWI_MAGIC;
    h->line = intNum;
    h->fxn = fxn;
    h->arg = p->arg;
    // A negative priority selects the default.
    h->prio = p->priority < 0 ? DEFAULT_HWI_PRIO : static_cast<UInt32>(p->priority);
    h->charge = obj;
    Line &ln = K().lines[intNum];
    ln.hwi = h;
    ln.enabled = p->enableInt;
    // Without the hint deliverInterrupts would skip its scan and miss an interrupt that was
    // already waiting on this line.
    K().irqHint = true;
    inj(sim::Resource::Hwi).live++;
    return h;
}

void Hwi_delete(Hwi_Handle *handle)
{
    interruptPoint();
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Hwi *h = *handle;
    if (!validHwi(h)) {
        tarnos_host::reportError("Hwi_delete of an invalid interrupt handle");
        return;
    }
    Line &ln = K().lines[h->line];
    ln.hwi = nullptr;
    ln.enabled = false;
    ln.pending = false;
    uncharge(h->charge, tarnos_host::HWI_OBJ_SIZE);
    inj(sim::Resource::Hwi).live--;
    h->magic = DEAD_MAGIC;
    delete h;
    *handle = nullptr;
}

void Hwi_clearInterrupt(UInt32 intNum)
{
    if (intNum < TARNOS_NUM_INTERRUPTS) {
        // Drops a latched edge only. A level that is still high makes the line deliverable again
        // at once.
        K().lines[intNum].pending = false;
    }
}

void Hwi_enableInterrupt(UInt32 intNum)
{
    if (intNum < TARNOS_NUM_INTERRUPTS) {
        K().lines[intNum].enabled = true;
        K().irqHint = true;
    }
    interruptPoint();
}

void Hwi_disableInterrupt(UInt32 intNum)
{
    if (intNum < TARNOS_NUM_INTERRUPTS) {
        K().lines[intNum].enabled = false;
    }
}

// Returns the previous state as the key for Hwi_restore. With nested pairs the inner call gets key
// 1, so its restore leaves interrupts disabled and only the outermost one enables them.
UInt32 Hwi_disable(void)
{
    // Interrupts already due run before the critical section begins, not in it.
    interruptPoint();
    UInt32 key = gCur->irq.disabled ? 1u : 0u;
    gCur->irq.disabled = true;
    return key;
}

void Hwi_restore(UInt32 key)
{
    // The state changes before the interrupt point, so whatever arrived during the critical
    // section runs here and can switch tasks before this function returns.
    gCur->irq.disabled = key != 0;
    interruptPoint();
}

UInt32 Hwi_raiseMask(void)
{
    interruptPoint();
    UInt32 key = gCur->irq.mask;
    // Only ever tightens: a stricter mask that is already set (a lower non-zero number) stays. The
    // 0 needs its own test because it means no mask, although it is the smallest number.
    if (key == 0 || key > TARNOS_INT_MASK_PRIORITY) {
        gCur->irq.mask = TARNOS_INT_MASK_PRIORITY;
    }
    return key;
}

void Hwi_restoreMask(UInt32 key)
{
    gCur->irq.mask = key;
    interruptPoint();
}

Bool Hwi_inInterrupt(void) { return K().inIsr ? TRUE : FALSE; }

/* ================================================================ clocks */
void Clock_Params_init(Clock_Params *params)
{
    params->period = 0;
    params->startFlag = FALSE;
    params->arg = 0;
}

Clock_Handle Clock_create(Clock_FuncPtr fxn, UInt32 timeout, const Clock_Params *params)
{
    interruptPoint();
    Clock_Params def;
    Clock_Params_init(&def);
    const Clock_Params *p = params != nullptr ? params : &def;
    if (fxn == nullptr) {
        return nullptr;
    }
    if (injectFail(sim::Resource::Clock)) {
        return nullptr;
    }
    Ptr obj = charge(tarnos_host::CLOCK_OBJ_SIZE);
    if (obj == nullptr) {
        return nullptr;
    }
    Tarnos_Clock *c = new Tarnos_Clock();
    c->magic = CLOCK_MAGIC;
    c->fxn = fxn;
    c->arg = p->arg;
    c->timeout = timeout;
    c->period = p->period;
    c->active = false;
    c->charge = obj;
    K().clocks.insert(c);
    inj(sim::Resource::Clock).live++;
    if (p->startFlag) {
        Clock_start(c);
    }
    return c;
}

void Clock_delete(Clock_Handle *handle)
{
    interruptPoint();
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Clock *c = *handle;
    if (!validClock(c)) {
        tarnos_host::reportError("Clock_delete of an invalid clock handle");
        return;
    }
    Clock_stop(c);
    uncharge(c->charge, tarnos_host::CLOCK_OBJ_SIZE);
    inj(sim::Resource::Clock).live--;
    K().clocks.erase(c);
    c->magic = DEAD_MAGIC;
    delete c;
    *handle = nullptr;
}

// Restarts a clock that is already active. The first expiry comes after the time-out, or after the
// period when the time-out is 0: with time-out 0 and period 10, started at tick 7, it fires at 17
// and 27.
void Clock_start(Clock_Handle handle)
{
    interruptPoint();
    if (!validClock(handle)) {
        tarnos_host::reportError("Clock_start of an invalid clock handle");
        return;
    }
    Clock_stop(handle);
    UInt32 first = handle->timeout != 0 ? handle->timeout : handle->period;
    if (first == 0) {
        tarnos_host::reportError("Clock_start of a clock with neither time-out nor period");
        return;
    }
    handle->timer = addTimer(K().now + first, nullptr, handle);
    handle->active = true;
}

void Clock_stop(Clock_Handle handle)
{
    if (!validClock(handle)) {
        tarnos_host::reportError("Clock_stop of an invalid clock handle");
        return;
    }
    if (handle->active) {
        K().timers.erase(handle->timer);
        handle->active = false;
    }
}

// An expiry already queued keeps its tick; the new period counts from the next re-arming. Setting
// 0 turns a running periodic clock into one that fires once more and stops.
void Clock_setPeriod(Clock_Handle handle, UInt32 period)
{
    if (validClock(handle)) {
        handle->period = period;
    }
}

void Clock_setTimeout(Clock_Handle handle, UInt32 timeout)
{
    if (validClock(handle)) {
        // Read by the next Clock_start only.
        handle->timeout = timeout;
    }
}

Bool Clock_isActive(Clock_Handle handle) { return validClock(handle) && handle->active ? TRUE : FALSE; }

UInt32 Clock_getTicks(void)
{
    interruptPoint();
    return static_cast<UInt32>(K().now);
}

// Tick count times cycles per tick, plus the steps made within the tick, cut to 32 bits. At 200
// MHz a tick is 200,000 cycles, so tick 3 with 5 steps reads 600,005, and the value wraps about
// every 21 seconds; compare readings by unsigned difference.
UInt32 Timestamp_get32(void)
{
    interruptPoint();
    Kernel &k = K();
    constexpr UInt32 perTick = TARNOS_CPU_FREQ_HZ / 1000;
    k.tsSub++;
    // Held below one tick, so that a long poll never reads later than the start of the next tick.
    UInt32 sub = k.tsSub < perTick ? k.tsSub : perTick - 1;
    return static_cast<UInt32>(k.now * perTick + sub);
}

UInt32 Timestamp_getFreq(void) { return TARNOS_CPU_FREQ_HZ; }

/* ================================================================= heaps */
Heap_Handle Heap_create(Ptr buf, UInt32 size)
{
    interruptPoint();
    if (buf == nullptr) {
        return nullptr;
    }
    if (injectFail(sim::Resource::Heap)) {
        return nullptr;
    }
    UInt32 start = roundUp(Jorv_ptrToAddr(buf), HEAP_ALIGN);
    // A buffer at 0x1004 of 100 bytes gives start 0x1008 and end 0x1068; after a 32-byte heap
    // object the usable area is 64 bytes from 0x1028. The end is kept in 64 bits because a buffer
    // may reach the top of the address space.
    UInt64 end = (static_cast<UInt64>(Jorv_ptrToAddr(buf)) + size) & ~static_cast<UInt64>(HEAP_ALIGN - 1);
    if (end < static_cast<UInt64>(start) + tarnos_host::HEAP_OBJ_SIZE + HEAP_ALIGN) {
        return nullptr;
    }
    Tarnos_Heap *h = reinterpret_cast<Tarnos_Heap *>(Jorv_addrToPtr(start));
    UInt32 base = start + tarnos_host::HEAP_OBJ_SIZE;
    heapInit(h, static_cast<UInt8 *>(Jorv_addrToPtr(base)), static_cast<UInt32>(end - base));
    K().heaps.insert(h);
    inj(sim::Resource::Heap).live++;
    return h;
}

void Heap_delete(Heap_Handle *handle)
{
    interruptPoint();
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Heap *h = *handle;
    if (K().heaps.erase(h) == 0) {
        tarnos_host::reportError("Heap_delete of an invalid heap handle");
        return;
    }
    // Blocks still allocated vanish with the heap, so they leave the live count too. A heap in
    // this set has no kernel-object charges in its count, as those go to the default heap.
    inj(sim::Resource::HeapAlloc).live -= h->liveAllocs;
    inj(sim::Resource::Heap).live--;
    h->magic = DEAD_MAGIC;
    *handle = nullptr;
}

static bool validHeap(Tarnos_Heap *h) { return h == &gDefaultHeap || K().heaps.count(h) != 0; }

Ptr Heap_alloc(Heap_Handle heap, UInt32 size, UInt32 align)
{
    interruptPoint();
    Tarnos_Heap *h = heapOf(heap);
    if (!validHeap(h)) {
        tarnos_host::reportError("Heap_alloc on an invalid heap handle");
        return nullptr;
    }
    if (align == 0) {
        align = HEAP_ALIGN;
    }
    // Refuses an alignment that is not a power of two, which roundUp could not handle. The checks
    // stand before injectFail, so refused calls do not use up an armed failure.
    if (size == 0 || (align & (align - 1u)) != 0 || size > 0x7FFFFFF8u) {
        return nullptr;
    }
    if (align < HEAP_ALIGN) {
        align = HEAP_ALIGN;
    }
    if (injectFail(sim::Resource::HeapAlloc)) {
        return nullptr;
    }
    Ptr p = heapTake(h, size, align);
    if (p != nullptr) {
        inj(sim::Resource::HeapAlloc).live++;
    }
    return p;
}

// The size must be the one given to Heap_alloc, or one that rounds to the same multiple of 8. A
// null block is ignored.
void Heap_free(Heap_Handle heap, Ptr block, UInt32 size)
{
    interruptPoint();
    if (block == nullptr) {
        return;
    }
    Tarnos_Heap *h = heapOf(heap);
    if (!validHeap(h)) {
        tarnos_host::reportError("Heap_free on an invalid heap handle");
        return;
    }
    if (!heapGive(h, block, size)) {
        char msg[96];
        snprintf(msg, sizeof msg, "Heap_free of a block (0x%08x, %u bytes) that was not allocated there",
                 Jorv_ptrToAddr(block), size);
        tarnos_host::reportError(msg);
        return;
    }
    inj(sim::Resource::HeapAlloc).live--;
}

// Leaves stats untouched for an invalid heap. largestFreeSize shows fragmentation: an allocation
// can fail although totalFreeSize would cover it.
void Heap_getStats(Heap_Handle heap, Heap_Stats *stats)
{
    Tarnos_Heap *h = heapOf(heap);
    if (stats == nullptr || !validHeap(h)) {
        return;
    }
    stats->totalSize = h->size;
    stats->totalFreeSize = 0;
    stats->largestFreeSize = 0;
    for (FreeBlk *b = h->free; b != nullptr; b = b->next) {
        stats->totalFreeSize += b->size;
        if (b->size > stats->largestFreeSize) {
            stats->largestFreeSize = b->size;
        }
    }
}

/* ========================================================== system print */
void System_printf(const Char *format, ...)
{
    interruptPoint();
    // Longer output is cut to the buffer size less the terminator.
    char buf[TARNOS_SYSPRINT_BUF_SIZE];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    sysWrite(buf);
}

void System_puts(const Char *text)
{
    interruptPoint();
    if (text != nullptr) {
        sysWrite(text);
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

// Records and prints the error but lets the simulation continue; callers have to recover
// themselves. The hook runs after the error is in the list.
void reportError(const std::string &what)
{
    Kernel &k = K();
    k.errors.push_back(what);
    fprintf(stderr, "[tarnos host] error at tick %u: %s\n", static_cast<UInt32>(k.now), what.c_str());
    if (k.errorHook) {
        k.errorHook(what);
    }
}

bool inTask()
{
    Kernel &k = K();
    return !k.inIsr && k.running != nullptr && gCur == &k.running->ctx;
}

UInt64 now64() { return K().now; }

void setRunawayLimit(UInt64 points) { gRunawayLimit = points; }

void setLivelockLimit(UInt64 switches) { gLivelockSwitches = switches; }

// Rebuilds the state of a machine just switched on, without running any of the firmware's own
// clean-up. Hooks and the echo setting belong to the test and survive.
void reset()
{
    requireMain("sim::powerOnReset");
    Kernel &k = K();
    // Tasks go before semaphores, because freeing a waiting task reaches into its semaphore's
    // queue. The loop walks a copy, as freeTaskObject erases from the original list.
    for (Tarnos_Task *t : std::vector<Tarnos_Task *>(k.tasks)) {
        freeTaskObject(t);
    }
    for (auto &q : k.ready) {
        q.clear();
    }
    for (Tarnos_Semaphore *s : std::vector<Tarnos_Semaphore *>(k.sems.begin(), k.sems.end())) {
        semFree(s);
    }
    for (Tarnos_Clock *c : k.clocks) {
        c->magic = DEAD_MAGIC;
        delete c;
    }
    k.clocks.clear();
    for (Line &ln : k.lines) {
        if (ln.hwi != nullptr) {
            ln.hwi->magic = DEAD_MAGIC;
            delete ln.hwi;
        }
        ln = Line();
    }
    k.heaps.clear();
    k.timers.clear();
    k.soft.clear();
    if (k.bootCtx != nullptr) {
        giveStack(k.bootCtx->stack);
        delete k.bootCtx;
        k.bootCtx = nullptr;
    }
    k.inBoot = false;
    k.bootDead = false;
    k.running = nullptr;
    k.inIsr = false;
    k.irqHint = false;
    gMainCtx.irq = IrqState();
    k.now = 0;
    k.seq = 0;
    k.tsSub = 0;
    k.taskNameSeq = 0;
    k.semSeq = 0;
    k.pointsSinceSwitch = 0;
    k.outsidePoints = 0;
    k.switchesThisTick = 0;
    k.stalled = false;
    for (Inject &i : k.inject) {
        i = Inject();
    }
    k.sysText.clear();
    k.lastLine.clear();
    k.curLine.clear();
    k.parks.clear();
    k.errors.clear();
    /* Power-on: nothing a previous boot left in heap memory may be seen. */
    memset(gDefaultHeapBuf, 0, sizeof gDefaultHeapBuf);
    // Also wipes out all charges of the deleted objects, which is why none of them is returned
    // above.
    heapInit(&gDefaultHeap, gDefaultHeapBuf, sizeof gDefaultHeapBuf);
}

// Alternates between running everything that is ready and moving to the next due tick. The stop
// condition is tested between the two, so it is seen only when no task can run, and also before
// any time has passed.
sim::RunResult run(const std::function<bool()> &stop, UInt32 maxTicks)
{
    requireMain("sim::runUntilQuiet");
    Kernel &k = K();
    // Started at tick 50 with 100 ticks allowed, timers up to and including tick 150 fire. Time
    // stays at the last tick that fired, unlike in advance, which always moves on to its target.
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
    sim::RunResult r;
    // False when a timer lies beyond the limit or ready tasks remain after a livelock stop. Tasks
    // blocked for ever do not count against it.
    r.quiet = k.timers.empty() && highestReady() < 0;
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
    if (k.stalled) {
        return;
    }
    // The last timer usually fires before the target; the rest of the time passes with nothing
    // due.
    if (k.now != target) {
        k.now = target;
        k.tsSub = 0;
        k.switchesThisTick = 0;
    }
    dispatch();
}

// Used to run test code as a task. It costs no default-heap memory and no live count, so the
// firmware's figures stay unchanged. The object is freed when the function ends, after which the
// handle is stale; the done flag, which must live until then, tells that it has finished.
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
    // Firmware whose main returns without starting the kernel ends up here and goes back to boot()
    // in the same way as through Tarnos_start.
    gBootFxn();
    Kernel &k = K();
    k.inBoot = false;
    k.bootDead = true;
    switchTo(&gMainCtx, true);
    abort();
}
} // namespace

// Returns once the firmware's main calls Tarnos_start, parks or returns. No task has run by then,
// since with inBoot set there is neither delivery nor preemption.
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
    // The context and its stack are kept until reset, also as the mark that a boot has taken
    // place.
    k.bootCtx = c;
    k.inBoot = true;
    gBootFxn = mainFxn;
    switchTo(c, false);
    k.inBoot = false;
}

void raiseSoftInterrupt(const std::function<void()> &fn)
{
    K().soft.push_back(fn);
    K().irqHint = true;
}

// Takes no number from semSeq, no charge and no live count, so the firmware's own semaphores are
// numbered and counted as if it did not exist. Semaphore_delete refuses it;
// deleteInternalSemaphore is its counterpart.
Semaphore_Handle createInternalSemaphore(Int32 count, const char *label)
{
    Tarnos_Semaphore *s = new Tarnos_Semaphore();
    s->magic = SEM_MAGIC;
    s->binary = false;
    s->count = count;
    s->internal = true;
    s->charge = nullptr;
    s->label = label != nullptr ? label : "";
    K().sems.insert(s);
    return s;
}

UInt32 waiterCount(Semaphore_Handle h) { return validSem(h) ? static_cast<UInt32>(h->waiters.size()) : 0u; }

void deleteInternalSemaphore(Semaphore_Handle *h)
{
    // Unlike Semaphore_delete this does not look for waiters, so the caller must make sure that no
    // task waits on it.
    if (h != nullptr && *h != nullptr) {
        semFree(*h);
        *h = nullptr;
    }
}

} // namespace tarnos_host

/* ============================================ simulation control (sim.h) */
namespace sim {

RunResult runUntilQuiet(UInt32 maxTicks) { return tarnos_host::run(nullptr, maxTicks); }

bool runUntil(const std::function<bool()> &stop, UInt32 maxTicks)
{
    tarnos_host::run(stop, maxTicks);
    // Evaluated again after the run, so the predicate should have no side effects. The result is
    // true also when the condition came true in the last step before the limit.
    bool ok = stop();
    if (!ok) {
        fprintf(stderr, "[sim] runUntil: the condition never held; tasks:\n%s", blockedReport().c_str());
    }
    return ok;
}

void advance(UInt32 ticks) { tarnos_host::advance(ticks); }

UInt32 ticks() { return static_cast<UInt32>(K().now); }

void setTicks(UInt32 t)
{
    Kernel &k = K();
    // Pending timers hold absolute due ticks: moving the time under them would make them late or
    // far too early.
    if (!k.timers.empty()) {
        tarnos_host::reportError("sim::setTicks while clocks or time-outs are pending");
        return;
    }
    k.now = t;
    k.tsSub = 0;
}

std::string blockedReport()
{
    Kernel &k = K();
    std::string out;
    char buf[160];
    for (Tarnos_Task *t : k.tasks) {
        const char *mode = t->mode == Task_Mode_READY       ? "ready"
                           : t->mode == Task_Mode_RUNNING    ? "running"
                           : t->mode == Task_Mode_TERMINATED ? "terminated"
                                                             : "blocked";
        snprintf(buf, sizeof buf, "task \"%s\" pri %d: %s", t->name.c_str(), t->pri, mode);
        out += buf;
        if (t->mode == Task_Mode_BLOCKED) {
            switch (t->block) {
            case Block::Sem:
                // waitSem can be read here because a semaphore with waiters cannot be deleted by
                // the firmware.
                if (!t->waitSem->label.empty()) {
                    snprintf(buf, sizeof buf, " on %s", t->waitSem->label.c_str());
                } else {
                    snprintf(buf, sizeof buf, " on semaphore #%u (count %d)", t->waitSem->id, t->waitSem->count);
                }
                out += buf;
                break;
            case Block::Sleep:
                out += " sleeping";
                break;
            case Block::Park:
                out += " parked";
                break;
            case Block::Runaway:
                out += " stopped (ran without blocking)";
                break;
            case Block::None:
                break;
            }
            if (t->hasTimer) {
                snprintf(buf, sizeof buf, " until tick %u", static_cast<UInt32>(t->timer.first));
                out += buf;
            } else if (t->block == Block::Sem) {
                out += " for ever";
            }
            snprintf(buf, sizeof buf, " since tick %u", static_cast<UInt32>(t->blockedAt));
            out += buf;
        }
        out += "\n";
    }
    if (out.empty()) {
        out = "no tasks\n";
    }
    UInt32 active = 0;
    for (Tarnos_Clock *c : k.clocks) {
        active += c->active ? 1u : 0u;
    }
    if (active != 0) {
        snprintf(buf, sizeof buf, "%u clock(s) active\n", active);
        out += buf;
    }
    for (int l = 0; l < TARNOS_NUM_INTERRUPTS; l++) {
        const Line &ln = k.lines[l];
        if (ln.pending || ln.level) {
            snprintf(buf, sizeof buf, "interrupt line %d %s, %s\n", l, ln.level ? "high" : "pending",
                     ln.hwi == nullptr ? "no handler" : (ln.enabled ? "enabled" : "disabled"));
            out += buf;
        }
    }
    return out;
}

// Latches the edge and returns; the handler runs at the next interrupt point of a task or in the
// next dispatch. Raising a line twice before that gives one run.
void raiseInterrupt(UInt32 line)
{
    if (line < TARNOS_NUM_INTERRUPTS) {
        K().lines[line].pending = true;
        K().irqHint = true;
    }
}

void setInterruptLevel(UInt32 line, bool high)
{
    if (line < TARNOS_NUM_INTERRUPTS) {
        K().lines[line].level = high;
        // Lowering a line leaves the hint set, as another line may still be waiting;
        // deliverInterrupts clears it after its next scan.
        K().irqHint = K().irqHint || high;
    }
}

void interruptPoint() { ::interruptPoint(); }

// With nth = 1 the next create of this kind fails; 0 disarms it.
void failNth(Resource r, UInt32 nth) { inj(r).nth = nth; }

void failAlways(Resource r, bool on) { inj(r).always = on; }

UInt32 liveCount(Resource r) { return inj(r).live; }

const std::vector<Park> &parks() { return K().parks; }

void clearParks() { K().parks.clear(); }

void setParkHook(const std::function<void(const Park &)> &hook) { K().parkHook = hook; }

const std::vector<std::string> &errors() { return K().errors; }

void clearErrors() { K().errors.clear(); }

void setErrorHook(const std::function<void(const std::string &)> &hook) { K().errorHook = hook; }

const std::string &systemPrintText() { return K().sysText; }

void clearSystemPrint()
{
    // The line being assembled is kept, so a park right after this still reports its text.
    K().sysText.clear();
}

void setSystemPrintEcho(bool on) { K().echo = on; }

} // namespace sim
