/*
 * Host kernel: snapshots of its state while every task waits (tarnos_host.h).
 *
 * What a snapshot keeps: a copy of the kernel's state (ready queues,
 * timers, interrupt lines, counts, print), of every task, semaphore, clock
 * and interrupt object, of the default heap's state (its buffer is memory
 * the simulation's snapshot holds, tarnos_host::defaultHeapMemory), and of
 * each task's stack from its stack pointer up (with AddressSanitizer's
 * shadow), put back only for tasks that ran since. The
 * objects stay at their addresses for as long as the snapshot exists: the
 * firmware's data (put back by the simulation) holds their handles. A
 * delete of such an object only retires it (it leaves the kernel's lists
 * and reads as dead); a restore overwrites it with its copy and frees
 * every object made since that no snapshot keeps.
 *
 * The copies are plain loops without sanitizer checks (rawCopy): stack
 * frames hold poisoned redzones, and an intercepted memcpy would report
 * them.
 */
#include "tarnos/host/tarnos_host_priv.h"

#include <memory>

#if defined(__clang__)
#define JX_RAW_LOOP __attribute__((no_sanitize("address", "undefined"), noinline))
#else
#define JX_RAW_LOOP \
    __attribute__((no_sanitize("address", "undefined"), optimize("O3", "no-tree-loop-distribute-patterns"), noinline))
#endif

namespace tarnos_host {

JX_RAW_LOOP void rawCopy(void *dst, const void *src, size_t n)
{
    UInt8 *d = static_cast<UInt8 *>(dst);
    const UInt8 *s = static_cast<const UInt8 *>(src);
    for (size_t i = 0; i < n; i++) {
        d[i] = s[i];
    }
}

/* Whole words where both are word aligned, without an early exit, so that
 * it vectorises. */
JX_RAW_LOOP bool rawSame(const void *a, const void *b, size_t n)
{
    const UInt8 *pa = static_cast<const UInt8 *>(a);
    const UInt8 *pb = static_cast<const UInt8 *>(b);
    size_t i = 0;
    UInt32 diff = 0u;
    if (((reinterpret_cast<uintptr_t>(pa) | reinterpret_cast<uintptr_t>(pb)) & 3u) == 0u) {
        const UInt32 *wa = reinterpret_cast<const UInt32 *>(pa);
        const UInt32 *wb = reinterpret_cast<const UInt32 *>(pb);
        const size_t words = n / 4u;
        for (size_t k = 0; k < words; k++) {
            diff |= wa[k] ^ wb[k];
        }
        i = 4u * words;
    }
    for (; i < n; i++) {
        diff |= static_cast<UInt32>(pa[i] ^ pb[i]);
    }
    return diff == 0u;
}

} // namespace tarnos_host

namespace tarnos_host_priv {

namespace {

using tarnos_host::rawCopy;

struct SavedStack {
    Tarnos_Task *task = nullptr;
    UInt8 *lo = nullptr; /* the stack pointer at the snapshot */
    std::vector<UInt8> bytes;
#if JX_ASAN
    UInt8 *shadowLo = nullptr; /* AddressSanitizer's shadow of [lo, top) */
    std::vector<UInt8> shadowBytes;
#endif
};

struct Snapshot {
    UInt32 id = 0;
    Kernel kernel;
    std::vector<std::pair<Tarnos_Task *, Tarnos_Task>> tasks;
    std::vector<std::pair<Tarnos_Semaphore *, Tarnos_Semaphore>> sems;
    std::vector<std::pair<Tarnos_Clock *, Tarnos_Clock>> clocks;
    std::vector<std::pair<Tarnos_Hwi *, Tarnos_Hwi>> hwis;
    std::vector<SavedStack> stacks;
    Tarnos_Heap heap; /* its buffer is memory the simulation's snapshot holds */
    IrqState mainIrq;
};

/* Never destroyed, like the kernel state. */
std::vector<std::unique_ptr<Snapshot>> &snapshots()
{
    static auto *s = new std::vector<std::unique_ptr<Snapshot>>();
    return *s;
}

UInt32 gNextId = 1;

Snapshot *find(UInt32 id)
{
    for (auto &s : snapshots()) {
        if (s->id == id) {
            return s.get();
        }
    }
    return nullptr;
}

constexpr bool defined_i386()
{
#if defined(__i386__)
    return true;
#else
    return false;
#endif
}

/* Where the snapshot's copy of a stack starts: the stack pointer the i386
 * context switch saved (the only switch whose saved pointer is known). */
UInt8 *savedSp(const Ctx &c)
{
#if defined(__i386__)
    return static_cast<UInt8 *>(c.sp);
#else
    (void)c;
    return nullptr;
#endif
}

#if JX_ASAN
UInt8 *shadowOf(const void *p)
{
    size_t scale = 0;
    size_t offset = 0;
    __asan_get_shadow_mapping(&scale, &offset);
    return reinterpret_cast<UInt8 *>((reinterpret_cast<uintptr_t>(p) >> scale) + offset);
}
#endif

void saveStack(Snapshot &s, Tarnos_Task *t)
{
    if (t->ctx.stack == nullptr) {
        return;
    }
    UInt8 *base = static_cast<UInt8 *>(t->ctx.stack);
    SavedStack st;
    st.task = t;
    st.lo = savedSp(t->ctx);
    const UInt8 *hi = base + HOST_STACK_SIZE;
    st.bytes.resize(static_cast<size_t>(hi - st.lo));
    rawCopy(st.bytes.data(), st.lo, st.bytes.size());
#if JX_ASAN
    st.shadowLo = shadowOf(st.lo);
    st.shadowBytes.resize(static_cast<size_t>(shadowOf(hi) - st.shadowLo));
    rawCopy(st.shadowBytes.data(), st.shadowLo, st.shadowBytes.size());
#endif
    s.stacks.push_back(std::move(st));
}

/* Only the part a task used since: below its stack pointer at the
 * snapshot the frames it ran since are gone (their redzones unpoisoned
 * but for frames it was in when it last left the processor). */
void putStack(const SavedStack &st, const void *lowSp)
{
    if (lowSp == nullptr) {
        return; /* it has not run: its stack is as saved */
    }
    rawCopy(st.lo, st.bytes.data(), st.bytes.size());
#if JX_ASAN
    const UInt8 *low = static_cast<const UInt8 *>(lowSp);
    if (low < st.lo) {
        __asan_unpoison_memory_region(low, static_cast<size_t>(st.lo - low));
    }
    rawCopy(st.shadowLo, st.shadowBytes.data(), st.shadowBytes.size());
#endif
}

bool keeps(const Snapshot &s, const void *stack)
{
    for (const auto &t : s.tasks) {
        if (t.second.ctx.stack == stack) {
            return true;
        }
    }
    return false;
}

/* Drops what the kernel holds now and no snapshot keeps, and retires what
 * other snapshots keep (before a restore overwrites the kernel's lists). */
void releaseLive(UInt32 keepId)
{
    Kernel &k = K();
    for (Tarnos_Task *t : k.tasks) {
        if (t->snapshot != keepId) {
            t->magic = DEAD_MAGIC;
            if (t->snapshot == 0u) {
                giveStack(t->ctx.stack);
                delete t;
            }
        }
    }
    for (Tarnos_Semaphore *s : k.sems) {
        if (s->snapshot != keepId) {
            s->magic = DEAD_MAGIC;
            if (s->snapshot == 0u) {
                delete s;
            }
        }
    }
    for (Tarnos_Clock *c : k.clocks) {
        if (c->snapshot != keepId) {
            c->magic = DEAD_MAGIC;
            if (c->snapshot == 0u) {
                delete c;
            }
        }
    }
    for (Line &ln : k.lines) {
        if (ln.hwi != nullptr && ln.hwi->snapshot != keepId) {
            ln.hwi->magic = DEAD_MAGIC;
            if (ln.hwi->snapshot == 0u) {
                delete ln.hwi;
            }
        }
    }
    if (k.bootCtx != nullptr && k.bootCtx != &gBootOver) {
        giveStack(k.bootCtx->stack);
        delete k.bootCtx;
        k.bootCtx = &gBootOver;
    }
}

bool keptByAny(UInt32 snapshot) { return find(snapshot) != nullptr; }

bool stackKeptByAny(const void *stack)
{
    for (const auto &s : snapshots()) {
        if (keeps(*s, stack)) {
            return true;
        }
    }
    return false;
}

} // namespace

} // namespace tarnos_host_priv

namespace tarnos_host {

UInt32 snapshotTake()
{
    Kernel &k = K();
    bool can = defined_i386();
#if JX_ASAN
    /* Frames in AddressSanitizer's fake stacks would not be saved. */
    can = can && __asan_get_current_fake_stack() == nullptr;
#endif
    can = can && inMainCtx() && !k.inIsr && !k.inBoot && k.running == nullptr && k.soft.empty();
    /* Objects another snapshot keeps (a restore's) cannot be kept twice. */
    for (const Tarnos_Task *t : k.tasks) {
        can = can && t->snapshot == 0u;
    }
    for (const Tarnos_Semaphore *x : k.sems) {
        can = can && x->snapshot == 0u;
    }
    for (const Tarnos_Clock *c : k.clocks) {
        can = can && c->snapshot == 0u;
    }
    for (const Line &ln : k.lines) {
        can = can && (ln.hwi == nullptr || ln.hwi->snapshot == 0u);
    }
    if (!can) {
        return 0u;
    }
    /* The boot context is over (or never ran): its stack is no state. */
    if (k.bootCtx != nullptr && k.bootCtx != &gBootOver) {
        if (!k.bootDead) {
            return 0u;
        }
        giveStack(k.bootCtx->stack);
        delete k.bootCtx;
        k.bootCtx = &gBootOver;
    }
    gSnapshotKeeper.kept = keptByAny;
    gSnapshotKeeper.stackKept = stackKeptByAny;
    auto s = std::make_unique<Snapshot>();
    s->id = gNextId++;
    for (Tarnos_Task *t : k.tasks) {
        t->snapshot = s->id;
        t->lowSp = nullptr;
        s->tasks.emplace_back(t, *t);
        saveStack(*s, t);
    }
    for (Tarnos_Semaphore *x : k.sems) {
        x->snapshot = s->id;
        s->sems.emplace_back(x, *x);
    }
    for (Tarnos_Clock *c : k.clocks) {
        c->snapshot = s->id;
        s->clocks.emplace_back(c, *c);
    }
    for (Line &ln : k.lines) {
        if (ln.hwi != nullptr) {
            ln.hwi->snapshot = s->id;
            s->hwis.emplace_back(ln.hwi, *ln.hwi);
        }
    }
    s->kernel = k;
    s->heap = gDefaultHeap;
    s->mainIrq = gMainCtx.irq;
    const UInt32 id = s->id;
    snapshots().push_back(std::move(s));
    return id;
}

bool snapshotRestore(UInt32 id)
{
    requireMain("sim::restoreSnapshot");
    Snapshot *s = find(id);
    Kernel &k = K();
    if (s == nullptr || k.inIsr || k.running != nullptr) {
        return false;
    }
    releaseLive(id);
    /* Stacks first: whether a task ran since is in its object. */
    for (const SavedStack &st : s->stacks) {
        putStack(st, st.task->lowSp);
    }
    for (auto &t : s->tasks) {
        *t.first = t.second;
    }
    for (auto &x : s->sems) {
        *x.first = x.second;
    }
    for (auto &c : s->clocks) {
        *c.first = c.second;
    }
    for (auto &h : s->hwis) {
        *h.first = h.second;
    }
    /* What the outside world set (hooks, echo) is not kernel state. */
    auto parkHook = std::move(k.parkHook);
    auto errorHook = std::move(k.errorHook);
    const bool echo = k.echo;
    k = s->kernel;
    k.parkHook = std::move(parkHook);
    k.errorHook = std::move(errorHook);
    k.echo = echo;
    gDefaultHeap = s->heap;
    gMainCtx.irq = s->mainIrq;
    return true;
}

void defaultHeapMemory(void **base, UInt32 *bytes)
{
    *base = gDefaultHeapBuf;
    *bytes = static_cast<UInt32>(sizeof gDefaultHeapBuf);
}

void snapshotDropAll()
{
    std::vector<std::unique_ptr<Snapshot>> all = std::move(snapshots());
    snapshots().clear();
    for (auto &s : all) {
        /* Objects alive now become the kernel's own again; retired ones
         * (and their stacks) are freed. */
        for (auto &t : s->tasks) {
            Tarnos_Task *task = t.first;
            task->snapshot = 0u;
            /* A kept stack its task gave up (it ended) goes to the pool now. */
            if (task->magic == DEAD_MAGIC || task->ctx.stack != t.second.ctx.stack) {
                giveStack(t.second.ctx.stack);
            }
            if (task->magic == DEAD_MAGIC) {
                delete task;
            }
        }
        for (auto &x : s->sems) {
            x.first->snapshot = 0u;
            if (x.first->magic == DEAD_MAGIC) {
                delete x.first;
            }
        }
        for (auto &c : s->clocks) {
            c.first->snapshot = 0u;
            if (c.first->magic == DEAD_MAGIC) {
                delete c.first;
            }
        }
        for (auto &h : s->hwis) {
            h.first->snapshot = 0u;
            if (h.first->magic == DEAD_MAGIC) {
                delete h.first;
            }
        }
    }
}

} // namespace tarnos_host
