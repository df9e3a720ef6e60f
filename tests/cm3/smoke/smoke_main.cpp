/*
 * The kernel port's own tests, run on an emulated Cortex-M3 (MPS2 AN385
 * board): results go to the board's serial port (CMSDK UART at 0x40004000)
 * through the system print, one "TEST <name>: PASS|FAIL ..." line each, then
 * one result line, "SMOKE PASS: <n> passed" or "SMOKE FAIL: <n> passed, <m>
 * failed" (a test that returns without a result fails); the program ends
 * through semihosting with status 0 only when every test passed.
 *
 * The pass and fail counts live in the board's code memory, below every
 * stack's reach (the stacks are in the data memory), so a stack that runs
 * over cannot forge the summary; at the end the stack guards are checked
 * too. Built again as
 *  - TARNOS_SMOKE_BENCH=1, the counting image: it runs only the three
 *    measured kernel sequences between marker calls, for an
 *    instruction-counting run of the emulator (tools/checks.d/cm3-qemu.sh);
 *  - TARNOS_SMOKE_PLL=1, the counting image of the video PLL divider
 *    search: one window per rate of a table of met and refused rates;
 *  - TARNOS_SMOKE_CALIB=1, the counting image of driver-like firmware work
 *    for the Cortex-M3-per-x86 factor: one window per piece of
 *    tests/bench/calib_work (the simulation counts the same pieces);
 *  - TARNOS_SMOKE_OVERFLOW=1, the smoke image's own check: a test that
 *    overruns its stack, which must end the run with a failure.
 */
#include <stdio.h>
#include <string.h>

#include "tarnos/tarnos_regaccess.h"
#include "ipc/cm3/notify_shm_cm3.h"
#include "ipc/ipc.h"
#include "platforms/src/jorv_platformCommon.h"
#include "tests/cm3/smoke/smoke_board.h"
#include "tarnos/cm3/tarnos_cm3.h"

#ifndef TARNOS_SMOKE_BENCH
#define TARNOS_SMOKE_BENCH 0
#endif
#ifndef TARNOS_SMOKE_PLL
#define TARNOS_SMOKE_PLL 0
#endif
#ifndef TARNOS_SMOKE_OVERFLOW
#define TARNOS_SMOKE_OVERFLOW 0
#endif
#ifndef TARNOS_SMOKE_CALIB
#define TARNOS_SMOKE_CALIB 0
#endif
#if TARNOS_SMOKE_CALIB
#include "tests/bench/calib_work.h"
#endif

namespace {

/* ------------------------------------------------------------ the board */
enum : UInt32 {
    UART0_BASE = 0x40004000u,
    UART_DATA = 0x00u,
    UART_STATE = 0x04u,
    UART_CTRL = 0x08u,
    UART_BAUDDIV = 0x10u,
    UART_BAUDDIV_MIN = 16u,
    UART_TX_SPIN_MAX = 100000u
};
typedef Jorv_RegField<0, 1> UartStateTxFull;
typedef Jorv_RegField<0, 1> UartCtrlTxEnable;

void uartInit()
{
    Jorv_regWrite32(UART0_BASE + UART_BAUDDIV, UART_BAUDDIV_MIN);
    Jorv_regWrite32(UART0_BASE + UART_CTRL, UartCtrlTxEnable::put(1u));
}

/* Semihosting exit: the emulator ends with status 0 for "application
 * exit", 1 for anything else. */
[[noreturn]] void semihostExit(bool ok)
{
    register UInt32 r0 __asm__("r0") = 0x18u; /* SYS_EXIT */
    register UInt32 r1 __asm__("r1") = ok ? 0x20026u : 0x20023u;
    __asm__ volatile("bkpt 0xab" : : "r"(r0), "r"(r1) : "memory");
    for (;;) {
        Cm3_wfi();
    }
}

void triggerIrq(Int32 vector) { Smoke_triggerIrq(vector); }

} // namespace

/* Software-triggered interrupt (the line's set-pending bit). */
void Smoke_triggerIrq(Int32 vector)
{
    UInt32 irq = static_cast<UInt32>(vector) - CM3_NUM_EXCEPTIONS;
    Jorv_regWrite32(CM3_NVIC_ISPR0 + (irq >> 5) * 4u, 1u << (irq & 31u));
    Cm3_dsb();
    Cm3_isb();
}

namespace {

/* ---------------------------------------------------------- the tests */
struct Trace {
    Char text[96];
    UInt32 len;
    void add(Char c)
    {
        UInt32 key = Hwi_disable();
        if (len + 1u < sizeof text) {
            text[len++] = c;
            text[len] = '\0';
        }
        Hwi_restore(key);
    }
    void clear()
    {
        len = 0;
        text[0] = '\0';
    }
};

Trace gTrace;
/* In the code memory (mps2_an385.ld): out of every stack's way. */
__attribute__((used, section(".smoke_summary"))) volatile UInt32 gPassed = 0u;
__attribute__((used, section(".smoke_summary"))) volatile UInt32 gFailed = 0u;
Semaphore_Handle gSemA;
Semaphore_Handle gSemB;
Semaphore_Handle gDone;
volatile UInt32 gTickSeen[8];
volatile UInt32 gCount;

void report(const Char *name, bool ok, const Char *detail)
{
    if (ok) {
        gPassed++;
        System_printf("TEST %s: PASS %s\n", name, detail);
    } else {
        gFailed++;
        System_printf("TEST %s: FAIL %s\n", name, detail);
    }
}

bool expectTrace(const Char *name, const Char *want)
{
    bool ok = strcmp(gTrace.text, want) == 0;
    Char d[160];
    snprintf(d, sizeof d, "trace \"%s\" (want \"%s\")", gTrace.text, want);
    report(name, ok, d);
    return ok;
}

Task_Handle spawn(Task_FuncPtr fxn, Int32 pri, UArg arg, const Char *name)
{
    Task_Params p;
    Task_Params_init(&p);
    p.priority = pri;
    p.arg0 = arg;
    p.stackSize = 1024;
    p.name = name;
    return Task_create(fxn, &p);
}

void reap(Task_Handle *t)
{
    if (*t != nullptr && Task_getMode(*t) != Task_Mode_TERMINATED) {
        System_printf("task %s still %d\n", Task_getName(*t), static_cast<int>(Task_getMode(*t)));
    }
    Task_delete(t);
}

/* 1. A post that readies a higher task switches before it returns. */
void highWaiter(UArg, UArg)
{
    gTrace.add('h');
    (void)Semaphore_pend(gSemA, TARNOS_WAIT_FOREVER);
    gTrace.add('H');
}

void lowPoster(UArg, UArg)
{
    gTrace.add('l');
    Semaphore_post(gSemA);
    gTrace.add('L');
    Semaphore_post(gDone);
}

void testPreemptOnPost()
{
    gTrace.clear();
    Task_Handle h = spawn(highWaiter, 6, 0, "high");
    Task_Handle l = spawn(lowPoster, 3, 0, "low");
    (void)Semaphore_pend(gDone, 100);
    Task_sleep(1);
    expectTrace("preempt_on_post", "hlHL");
    reap(&h);
    reap(&l);
}

/* 2. Equal priorities: ready order and semaphore waiters are FIFO, and a
 *    preempted task stays first among its equals. */
void fifoTask(UArg arg, UArg)
{
    Char c = static_cast<Char>(arg);
    gTrace.add(c);
    (void)Semaphore_pend(gSemA, TARNOS_WAIT_FOREVER);
    gTrace.add(static_cast<Char>(c - 'a' + 'A'));
}

void fifoPoster(UArg, UArg)
{
    /* Same priority as the waiters: they run only when this one blocks. */
    Semaphore_post(gSemA);
    Semaphore_post(gSemA);
    Semaphore_post(gSemA);
    gTrace.add('p');
    Semaphore_post(gDone);
}

void testFifo()
{
    gTrace.clear();
    Task_Handle a = spawn(fifoTask, 4, 'a', "a");
    Task_Handle b = spawn(fifoTask, 4, 'b', "b");
    Task_Handle c = spawn(fifoTask, 4, 'c', "c");
    Task_Handle p = spawn(fifoPoster, 4, 0, "p");
    (void)Semaphore_pend(gDone, 100);
    Task_sleep(1);
    expectTrace("fifo_within_priority", "abcpABC");
    reap(&a);
    reap(&b);
    reap(&c);
    reap(&p);
}

/* 3. A pend with a time-out returns FALSE exactly that many ticks later; a
 *    pend posted by a clock returns TRUE at the clock's tick. */
void postFromClock(UArg arg) { Semaphore_post(reinterpret_cast<Semaphore_Handle>(arg)); }

void testSemTimeout()
{
    Task_sleep(1); /* start on a tick boundary */
    UInt32 t0 = Clock_getTicks();
    Bool r1 = Semaphore_pend(gSemA, 5);
    UInt32 t1 = Clock_getTicks();
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.arg = reinterpret_cast<UArg>(gSemA);
    cp.startFlag = TRUE;
    Clock_Handle c = Clock_create(postFromClock, 3, &cp);
    UInt32 t2 = Clock_getTicks();
    Bool r2 = Semaphore_pend(gSemA, 10);
    UInt32 t3 = Clock_getTicks();
    Bool r3 = Semaphore_pend(gSemA, TARNOS_NO_WAIT);
    /* A time-out beyond 2^31 ticks still waits (for the clock's post). */
    Clock_start(c);
    UInt32 t4 = Clock_getTicks();
    Bool r4 = Semaphore_pend(gSemA, 0xFFFFFFF0u);
    UInt32 t5 = Clock_getTicks();
    Clock_delete(&c);
    Char d[160];
    snprintf(d, sizeof d, "timed out %d after %u ticks; posted %d after %u ticks; poll %d; long wait posted %d after %u ticks",
             static_cast<int>(r1), static_cast<unsigned>(t1 - t0), static_cast<int>(r2), static_cast<unsigned>(t3 - t2),
             static_cast<int>(r3), static_cast<int>(r4), static_cast<unsigned>(t5 - t4));
    report("sem_timeout_tick", !r1 && t1 - t0 == 5u && r2 && t3 - t2 == 3u && !r3 && r4 && t5 - t4 == 3u, d);
}

/* 4. A masked section (priority mask or global disable) holds an interrupt
 *    back until it ends; a line above the mask still gets through. */
volatile UInt32 gIsrRuns[2];
void countIsr(UArg arg) { gIsrRuns[arg]++; }

void testMaskedSections()
{
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    hp.arg = 0;
    Hwi_Handle ha = Hwi_create(TEST_VECTOR_A, countIsr, &hp); /* default priority: masked */
    hp.arg = 1;
    hp.priority = 0; /* above the mask level 0x10 */
    Hwi_Handle hb = Hwi_create(TEST_VECTOR_B, countIsr, &hp);
    gIsrRuns[0] = gIsrRuns[1] = 0;

    UInt32 key = Hwi_raiseMask();
    UInt32 nested = Hwi_raiseMask(); /* nests: stays at the mask level */
    triggerIrq(TEST_VECTOR_A);
    triggerIrq(TEST_VECTOR_B);
    UInt32 inMaskA = gIsrRuns[0];
    UInt32 inMaskB = gIsrRuns[1];
    Hwi_restoreMask(nested);
    UInt32 afterNestedA = gIsrRuns[0];
    Hwi_restoreMask(key);
    UInt32 afterMaskA = gIsrRuns[0];

    UInt32 dkey = Hwi_disable();
    triggerIrq(TEST_VECTOR_B);
    UInt32 inDisableB = gIsrRuns[1];
    Hwi_restore(dkey);
    UInt32 afterDisableB = gIsrRuns[1];

    Hwi_delete(&ha);
    Hwi_delete(&hb);
    Char d[160];
    snprintf(d, sizeof d, "masked A %u/%u/%u, B above mask %u; disabled B %u -> %u",
             static_cast<unsigned>(inMaskA), static_cast<unsigned>(afterNestedA), static_cast<unsigned>(afterMaskA),
             static_cast<unsigned>(inMaskB), static_cast<unsigned>(inDisableB - 1u),
             static_cast<unsigned>(afterDisableB - 1u));
    report("masked_sections_delay_interrupt",
           inMaskA == 0 && afterNestedA == 0 && afterMaskA == 1 && inMaskB == 1 && inDisableB == 1 &&
               afterDisableB == 2 && ha == nullptr && hb == nullptr,
           d);
}

/* 5. An interrupt's post to a higher task switches when the handler exits. */
void isrPoster(UArg)
{
    gTrace.add('i');
    Semaphore_post(gSemB);
    gTrace.add('I');
}

void isrWaiter(UArg, UArg)
{
    (void)Semaphore_pend(gSemB, TARNOS_WAIT_FOREVER);
    gTrace.add('T');
    Semaphore_post(gDone);
}

void testIsrWake()
{
    gTrace.clear();
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    Hwi_Handle h = Hwi_create(TEST_VECTOR_A, isrPoster, &hp);
    Task_Handle w = spawn(isrWaiter, 15, 0, "isrWaiter"); /* above the runner */
    Task_sleep(1);
    gTrace.add('r');
    triggerIrq(TEST_VECTOR_A);
    gTrace.add('R');
    (void)Semaphore_pend(gDone, 100);
    Hwi_delete(&h);
    expectTrace("interrupt_post_wakes_task", "riITR");
    reap(&w);
}

/* 6. Clock objects: one-shot at its time-out, periodic every period, stop. */
volatile UInt32 gPeriodicTicks[6];
volatile UInt32 gPeriodicRuns;
volatile UInt32 gOneShotTick;
volatile UInt32 gOneShotRuns;
volatile Bool gClockInIsr;

void periodicFxn(UArg)
{
    if (gPeriodicRuns < 6u) {
        gPeriodicTicks[gPeriodicRuns] = Clock_getTicks();
    }
    gPeriodicRuns++;
    gClockInIsr = Hwi_inInterrupt();
}

void oneShotFxn(UArg)
{
    gOneShotTick = Clock_getTicks();
    gOneShotRuns++;
}

void testClocks()
{
    gPeriodicRuns = 0;
    gOneShotRuns = 0;
    Task_sleep(1);
    UInt32 t0 = Clock_getTicks();
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.period = 4;
    Clock_Handle per = Clock_create(periodicFxn, 2, &cp);
    Clock_Params_init(&cp);
    Clock_Handle one = Clock_create(oneShotFxn, 3, &cp);
    Clock_start(per);
    Clock_start(one);
    Task_sleep(11); /* t0+11: periodic at +2, +6, +10; one-shot at +3 */
    Bool activeOne = Clock_isActive(one);
    Clock_stop(per);
    Bool activePer = Clock_isActive(per);
    UInt32 runsAtStop = gPeriodicRuns;
    Task_sleep(8);
    Char d[160];
    snprintf(d, sizeof d, "periodic at +%u +%u +%u (%u runs, %u after stop), one-shot at +%u (%u runs), in isr %d",
             static_cast<unsigned>(gPeriodicTicks[0] - t0), static_cast<unsigned>(gPeriodicTicks[1] - t0),
             static_cast<unsigned>(gPeriodicTicks[2] - t0), static_cast<unsigned>(runsAtStop),
             static_cast<unsigned>(gPeriodicRuns - runsAtStop), static_cast<unsigned>(gOneShotTick - t0),
             static_cast<unsigned>(gOneShotRuns), static_cast<int>(gClockInIsr));
    report("clock_objects",
           runsAtStop == 3u && gPeriodicRuns == 3u && gPeriodicTicks[0] - t0 == 2u && gPeriodicTicks[1] - t0 == 6u &&
               gPeriodicTicks[2] - t0 == 10u && gOneShotRuns == 1u && gOneShotTick - t0 == 3u && !activeOne &&
               !activePer && gClockInIsr,
           d);
    Clock_delete(&per);
    Clock_delete(&one);
}

/* 7. Strict priorities among three ready tasks; sleeping and yielding. */
void prioTask(UArg arg, UArg)
{
    gTrace.add(static_cast<Char>(arg));
    Task_yield();
    gTrace.add(static_cast<Char>(arg - 'a' + 'A'));
}

void testPriorities()
{
    gTrace.clear();
    /* Created while the runner (higher) runs: they start when it sleeps. */
    Task_Handle a = spawn(prioTask, 2, 'a', "a");
    Task_Handle b = spawn(prioTask, 9, 'b', "b");
    Task_Handle c = spawn(prioTask, 5, 'c', "c");
    Task_Handle d = spawn(prioTask, 5, 'd', "d");
    Task_sleep(2);
    expectTrace("strict_priority_and_yield", "bBcdCDaA");
    reap(&a);
    reap(&b);
    reap(&c);
    reap(&d);
}

/* 8. Deleting a task that waits with a time-out takes it off the semaphore
 *    and the timer list (the time-out never fires on the freed task); a
 *    binary semaphore holds at most one post; a terminated task reports so. */
void waitLong(UArg, UArg) { (void)Semaphore_pend(gSemA, 3); }
void quick(UArg, UArg) {}

void testDeleteAndBinary()
{
    Task_Handle w = spawn(waitLong, 12, 0, "waitLong");
    Task_Handle q = spawn(quick, 12, 0, "quick");
    Task_sleep(1);
    Task_Mode waiting = Task_getMode(w);
    Task_Mode ended = Task_getMode(q);
    Task_delete(&w);
    Task_delete(&q);
    Task_sleep(5); /* past the deleted task's time-out */
    Semaphore_post(gSemA);
    Bool taken = Semaphore_pend(gSemA, TARNOS_NO_WAIT); /* the post was not given to the deleted task */
    Semaphore_Params sp;
    Semaphore_Params_init(&sp);
    sp.mode = Semaphore_Mode_BINARY;
    Semaphore_Handle b = Semaphore_create(0, &sp);
    Semaphore_post(b);
    Semaphore_post(b);
    Int32 count = Semaphore_getCount(b);
    Semaphore_delete(&b);
    Char d[128];
    snprintf(d, sizeof d, "waiting mode %d, ended mode %d, post after delete taken %d, binary count %d",
             static_cast<int>(waiting), static_cast<int>(ended), static_cast<int>(taken), static_cast<int>(count));
    report("delete_waiting_task_and_binary",
           waiting == Task_Mode_BLOCKED && ended == Task_Mode_TERMINATED && taken && count == 1 && w == nullptr &&
               b == nullptr,
           d);
}

/* 9. Heaps: every create/delete above gave its memory back; a private heap. */
Heap_Stats gHeapAtStart;

void testHeaps()
{
    const Heap_Stats &before = gHeapAtStart;
    Heap_Stats after;
    Heap_getStats(nullptr, &after);
    /* A stack size that rounds up past 4 GB is refused, not charged as 0 bytes. */
    Task_Params tp;
    Task_Params_init(&tp);
    tp.priority = 1;
    tp.stackSize = 0xFFFFFFF9u;
    Task_Handle huge = Task_create(highWaiter, &tp);
    Heap_Stats afterHuge;
    Heap_getStats(nullptr, &afterHuge);
    alignas(8) static UInt8 buf[1024];
    Heap_Handle h = Heap_create(buf, sizeof buf);
    Ptr p1 = Heap_alloc(h, 100, 0);
    Ptr p2 = Heap_alloc(h, 200, 64);
    Ptr big = Heap_alloc(h, 4096, 0);
    Heap_Stats hs;
    Heap_free(h, p1, 100);
    Heap_free(h, p2, 200);
    Heap_getStats(h, &hs);
    Heap_delete(&h);
    Char d[160];
    snprintf(d, sizeof d, "default heap free %u -> %u of %u; private heap %u/%u free, align ok %d",
             static_cast<unsigned>(before.totalFreeSize), static_cast<unsigned>(after.totalFreeSize),
             static_cast<unsigned>(after.totalSize), static_cast<unsigned>(hs.totalFreeSize),
             static_cast<unsigned>(hs.totalSize), static_cast<int>((Jorv_ptrToAddr(p2) & 63u) == 0u));
    report("heaps_no_leak",
           after.totalFreeSize == before.totalFreeSize && after.totalSize == TARNOS_DEFAULT_HEAP_SIZE &&
               huge == nullptr && afterHuge.totalFreeSize == after.totalFreeSize &&
               p1 != nullptr && p2 != nullptr && big == nullptr && hs.totalFreeSize == hs.totalSize &&
               hs.largestFreeSize == hs.totalSize && (Jorv_ptrToAddr(p2) & 63u) == 0u,
           d);
}

/* 10. The notify service over its shared region, with the test as the host. */
alignas(8) UInt8 gNotifyMem[4096];
volatile UInt32 gNotifyPayload;
volatile UInt32 gNotifyCalls;
volatile Int32 gIsrSendStatus;

volatile NotifyCtrlBlock *hostBlock() { return reinterpret_cast<volatile NotifyCtrlBlock *>(gNotifyMem + NOTIFY_HOST_BLOCK_OFFSET); }
volatile NotifyCtrlBlock *selfBlock() { return reinterpret_cast<volatile NotifyCtrlBlock *>(gNotifyMem + NOTIFY_SELF_BLOCK_OFFSET); }

void notifyCb(UInt16 procId, UInt16 lineId, UInt32 eventId, UArg arg, UInt32 payload)
{
    if (procId == 3 && lineId == 0 && eventId == 12 && arg == 77 && Hwi_inInterrupt()) {
        gNotifyPayload = payload;
        gNotifyCalls++;
    }
    Semaphore_post(gSemB);
}

/* The host takes event 13 three ticks later; meanwhile an interrupt-context
 * send with wait-until-taken fails. */
void hostTakesLater(UArg arg)
{
    if (arg == 0) {
        gIsrSendStatus = Notify_sendEvent(3, 0, 13, 0x99, TRUE);
    } else {
        selfBlock()->events[13].flag = 0;
    }
}

void testNotify()
{
    Int32 early = Notify_registerEvent(3, 0, 12, notifyCb, 77);
    Int32 att1 = Notify_attach(3, gNotifyMem);
    Bool selfReady = selfBlock()->ready == NOTIFY_READY_MAGIC && selfBlock()->procId == 2;
    hostBlock()->version = NOTIFY_LAYOUT_VERSION;
    hostBlock()->procId = 3;
    hostBlock()->ready = NOTIFY_READY_MAGIC;
    Int32 att2 = Notify_attach(3, gNotifyMem);
    Int32 reserved = Notify_registerEvent(3, 0, 3, notifyCb, 77);
    Int32 reg = Notify_registerEvent(3, 0, 12, notifyCb, 77);
    Int32 dup = Notify_registerEvent(3, 0, 12, notifyCb, 77);
    Bool maskBit = (selfBlock()->enableMask & (1u << 12)) != 0u;

    /* Host to firmware. */
    hostBlock()->events[12].payload = 0xCAFE0001u;
    hostBlock()->events[12].flag = 1u;
    triggerIrq(SMOKE_MBX_VECTOR);
    Bool got = Semaphore_pend(gSemB, 10);
    Bool taken = hostBlock()->events[12].flag == 0u;

    /* Firmware to host, waiting until the host has taken the event. */
    Int32 s1 = Notify_sendEvent(3, 0, 13, 0x1111u, TRUE);
    Int32 noWait = Notify_sendEvent(3, 0, 13, 0x5555u, FALSE); /* untaken: refused, not overwritten */
    Bool posted = selfBlock()->events[13].flag == 1u && selfBlock()->events[13].payload == 0x1111u;
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.arg = 0;
    Clock_Handle isrSend = Clock_create(hostTakesLater, 1, &cp);
    cp.arg = 1;
    Clock_Handle take = Clock_create(hostTakesLater, 3, &cp);
    Task_sleep(1);
    gIsrSendStatus = 1;
    UInt32 t0 = Clock_getTicks();
    Clock_start(isrSend);
    Clock_start(take);
    Int32 s2 = Notify_sendEvent(3, 0, 13, 0x2222u, TRUE);
    UInt32 waited = Clock_getTicks() - t0;
    Bool second = selfBlock()->events[13].payload == 0x2222u;
    /* Waiting without sending: back when the host has taken 0x2222, the slot left empty. */
    Clock_start(take);
    t0 = Clock_getTicks();
    Int32 w = Notify_waitClear(3, 0, 13);
    UInt32 waitedClear = Clock_getTicks() - t0;
    Bool leftEmpty = selfBlock()->events[13].flag == 0u && selfBlock()->events[13].payload == 0x2222u;
    /* A clear watch: posted once the host takes the event (the watch clock
     * looks once a tick), at once when it has; nobody waits meanwhile. */
    Semaphore_Handle watchSem = Semaphore_create(0, nullptr);
    Int32 watchNow = Notify_watchClear(3, 0, 13, watchSem);
    Bool postedNow = Semaphore_getCount(watchSem) == 1 && Semaphore_pend(watchSem, TARNOS_NO_WAIT);
    Int32 s3 = Notify_sendEvent(3, 0, 13, 0x3333u, FALSE);
    Int32 watchLater = Notify_watchClear(3, 0, 13, watchSem);
    Bool notYet = Semaphore_getCount(watchSem) == 0;
    Clock_start(take);
    t0 = Clock_getTicks();
    Bool watched = Semaphore_pend(watchSem, 10);
    UInt32 waitedWatch = Clock_getTicks() - t0;
    Task_sleep(3);
    Bool usedUp = Semaphore_getCount(watchSem) == 0;
    Semaphore_delete(&watchSem);
    Bool watchOk = watchNow == Notify_S_SUCCESS && postedNow && s3 == Notify_S_SUCCESS &&
                   watchLater == Notify_S_SUCCESS && notYet && watched && waitedWatch >= 3u && waitedWatch <= 5u &&
                   usedUp;
    Clock_delete(&isrSend);
    Clock_delete(&take);
    Int32 unreg = Notify_unregisterEvent(3, 0, 12, notifyCb, 77);
    Bool maskOff = (selfBlock()->enableMask & (1u << 12)) == 0u;
    Bool ids = MultiProc_getId("HOST") == 3 && MultiProc_self() == 2 && MultiProc_getId("nobody") == MULTIPROC_INVALIDID;

    Char d[256];
    snprintf(d, sizeof d,
             "early %d, attach %d then %d, reserved %d, reg %d dup %d, payload 0x%08x x%u, send %d/%d after %u ticks, "
             "no-wait %d, isr send %d, wait-clear %d after %u ticks, watch %u after %u ticks, unreg %d",
             static_cast<int>(early), static_cast<int>(att1), static_cast<int>(att2), static_cast<int>(reserved),
             static_cast<int>(reg), static_cast<int>(dup), static_cast<unsigned>(gNotifyPayload),
             static_cast<unsigned>(gNotifyCalls), static_cast<int>(s1), static_cast<int>(s2),
             static_cast<unsigned>(waited), static_cast<int>(noWait), static_cast<int>(gIsrSendStatus),
             static_cast<int>(w), static_cast<unsigned>(waitedClear), static_cast<unsigned>(watchOk),
             static_cast<unsigned>(waitedWatch), static_cast<int>(unreg));
    report("notify_shared_region",
           early == Notify_E_NOTINITIALIZED && att1 == Notify_E_FAIL && selfReady && att2 == Notify_S_SUCCESS &&
               reserved == Notify_E_INVALIDARG && reg == Notify_S_SUCCESS && dup == Notify_E_ALREADYEXISTS &&
               maskBit && got && taken && gNotifyPayload == 0xCAFE0001u && gNotifyCalls == 1u && s1 == 0 && posted &&
               noWait == Notify_E_FAIL &&
               s2 == 0 && waited >= 3u && waited <= 4u && second && gIsrSendStatus == Notify_E_FAIL &&
               w == Notify_S_SUCCESS && waitedClear >= 3u && waitedClear <= 4u && leftEmpty && watchOk &&
               unreg == Notify_S_SUCCESS && maskOff && ids && gSmokeRingsToHost >= 2u,
           d);
}

/* 11. The C runtime's standard output reaches the system print. */
void testRuntimeStdout()
{
    const UInt32 before = System_outputPos;
    printf("runtime stdout %d\n", 11);
    Char got[32];
    UInt32 n = 0;
    for (UInt32 pos = before; pos != System_outputPos && n + 1u < sizeof got; pos = (pos + 1u) % TARNOS_SYSPRINT_BUF_SIZE) {
        got[n++] = System_outputBuffer[pos];
    }
    got[n] = '\0';
    report("runtime_stdout_to_system_print", strcmp(got, "runtime stdout 11\n") == 0, "printf line in the print buffer");
}

/* 12. A text longer than the system print's buffer leaves its last
 * buffer's worth there, in order, and the position moved by its length. */
void testSysPrintLong()
{
    static Char text[1500 + 1];
    for (UInt32 i = 0; i + 1u < 1500u; i++) {
        text[i] = static_cast<Char>('a' + (i % 26u));
    }
    text[1499] = '\n';
    text[1500] = '\0';
    const UInt32 before = System_outputPos;
    System_puts(text);
    bool ok = (System_outputPos == (before + 1500u) % TARNOS_SYSPRINT_BUF_SIZE);
    for (UInt32 k = 0; ok && k < TARNOS_SYSPRINT_BUF_SIZE; k++) {
        /* The k-th last character ends just before the new position. */
        const UInt32 pos = (System_outputPos + TARNOS_SYSPRINT_BUF_SIZE - 1u - k) % TARNOS_SYSPRINT_BUF_SIZE;
        ok = (System_outputBuffer[pos] == text[1499u - k]);
    }
    report("system_print_keeps_the_last_buffer", ok, "a 1,500-character text in the 1,024-byte buffer");
}

/* The tests in their order; each reports its result. */
void (*const kTests[])() = {
    testPreemptOnPost, testFifo, testSemTimeout, testMaskedSections, testIsrWake, testClocks, testPriorities,
    testDeleteAndBinary, testHeaps,
    testNotify, /* after the kernel's tests: its interrupt stays installed */
    testRuntimeStdout, testSysPrintLong,
};

/* The one result line; true when nothing failed. */
bool printResult()
{
    const bool ok = (0u == gFailed) && (0u != gPassed);
    if (ok) {
        System_printf("SMOKE PASS: %u passed\n", static_cast<unsigned>(gPassed));
    } else {
        System_printf("SMOKE FAIL: %u passed, %u failed\n", static_cast<unsigned>(gPassed),
                      static_cast<unsigned>(gFailed));
    }
    return ok;
}

void runner(UArg, UArg)
{
    gSemA = Semaphore_create(0, nullptr);
    gSemB = Semaphore_create(0, nullptr);
    gDone = Semaphore_create(0, nullptr);
    Heap_getStats(nullptr, &gHeapAtStart);
    System_printf("SMOKE START tick %u\n", static_cast<unsigned>(Clock_getTicks()));
    UInt32 k = 0u;
    for (void (*const test)() : kTests) {
        const UInt32 results = gPassed + gFailed;
        test();
        k++;
        if (gPassed + gFailed == results) {
            Char name[32];
            snprintf(name, sizeof name, "number_%u", static_cast<unsigned>(k));
            report(name, false, "returned without a result");
        }
    }
    const Char *overrun = Tarnos_cm3StackOverrun();
    report("stack_guards_intact", overrun == nullptr, overrun != nullptr ? overrun : "boot, runner and idle stacks");
    semihostExit(printResult());
}

/* ------------------------------------------- the overrunning test */
/* A task that runs past the limit of its stack, then blocks: the switch
 * away from it must stop the run. Its stack has room below it, so the
 * overrun lands in the pad rather than in another object. */
struct OverrunStack {
    UInt32 pad[128];
    UInt32 stack[128];
};
OverrunStack gOverrunStack;

void overrunner(UArg, UArg)
{
    volatile UInt8 big[700];
    for (UInt32 i = 0; i < sizeof big; i++) {
        big[i] = static_cast<UInt8>(i);
    }
    Task_sleep(1);
    gTrace.add(static_cast<Char>(big[3]));
}

void overflowRunner(UArg, UArg)
{
    System_printf("SMOKE START overrun check\n");
    Task_Params p;
    Task_Params_init(&p);
    p.priority = 10;
    p.stack = gOverrunStack.stack;
    p.stackSize = sizeof gOverrunStack.stack;
    p.name = "overrunner";
    Task_Handle t = Task_create(overrunner, &p);
    Task_sleep(5);
    report("stack_overrun_reported", false, "the overrun went unnoticed");
    Task_delete(&t);
    (void)printResult();
    semihostExit(false);
}

/* ------------------------------------------------- the counting image */
/* Marker calls for the counting run: the instructions executed between the
 * return of benchStart and the entry of benchEnd are the measured ones. */
extern "C" __attribute__((naked, noinline)) void benchStart(void) { __asm__ volatile("bx lr"); }
extern "C" __attribute__((naked, noinline)) void benchEnd(void) { __asm__ volatile("bx lr"); }

void benchWaiter(UArg, UArg)
{
    for (int i = 0; i < 2; i++) {
        (void)Semaphore_pend(gSemA, TARNOS_WAIT_FOREVER); /* 1: woken by a task's post */
        benchEnd();
    }
    (void)Semaphore_pend(gSemB, TARNOS_WAIT_FOREVER); /* 3: woken from an interrupt */
    benchEnd();
    Semaphore_post(gDone);
}

void benchIsr(UArg) { Semaphore_post(gSemB); }

void bench(UArg, UArg)
{
    gSemA = Semaphore_create(0, nullptr);
    gSemB = Semaphore_create(0, nullptr);
    gDone = Semaphore_create(0, nullptr);
    Semaphore_Handle own = Semaphore_create(0, nullptr);
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    Hwi_Handle h = Hwi_create(TEST_VECTOR_A, benchIsr, &hp);
    spawn(benchWaiter, 10, 0, "waiter");
    Task_sleep(1);
    /* Warm-up round (first calls), then the measured ones. */
    benchStart();
    Semaphore_post(gSemA);
    System_printf("BENCH switch-on-post warm-up\n");
    benchStart();
    Semaphore_post(gSemA); /* measured: task switch on post */
    benchStart();
    Semaphore_post(own);   /* measured: pend/post pair, no switch */
    (void)Semaphore_pend(own, TARNOS_WAIT_FOREVER);
    benchEnd();
    benchStart();
    triggerIrq(TEST_VECTOR_A); /* measured: interrupt entry to task wake-up */
    (void)Semaphore_pend(gDone, 10);
    Hwi_delete(&h);
    System_printf("BENCH DONE\n");
    semihostExit(true);
}

/* The divider search over met and refused rates, one counted window each:
 * the costly refusals, rates just outside every limit (the lowest
 * quotient, the DCO range switch, the top of the high range, the 32-bit
 * target) and common pixel clocks. */
struct PllRate {
    UInt32 output;
    UInt32 kHz;
};
const PllRate kPllRates[] = {
    {1, 54001}, {2, 123457}, {1, 12439}, {1, 13617}, {1, 37619}, {3, 49750}, {1, 3937}, {1, 3938}, {1, 999999},
    {1, 1000000}, {1, 1000001}, {1, 1999999}, {1, 2000000}, {3, 199999}, {3, 200000}, {1, 4294967},
    {1, 4294968}, {1, 297000}, {1, 148500}, {1, 74250}, {1, 25175}, {1, 65000}, {1, 108000}, {1, 162000},
    {2, 33333}, {3, 148500}, {3, 74250}, {3, 25200}, {0, 54000},
};

/* The emulator's semihosting command line (-semihosting-config arg=...);
 * empty when there is none. */
void semihostCmdline(Char *buf, UInt32 size)
{
    struct {
        Char *text;
        UInt32 len;
    } block = {buf, size - 1u};
    register UInt32 r0 __asm__("r0") = 0x15u; /* SYS_GET_CMDLINE */
    register void *r1 __asm__("r1") = &block;
    __asm__ volatile("bkpt 0xab" : "+r"(r0) : "r"(r1) : "memory");
    buf[(0u == r0) ? block.len : 0u] = '\0';
}

UInt32 parseNumber(const Char **text)
{
    while (' ' == **text) {
        (*text)++;
    }
    UInt32 v = 0u;
    while ((**text >= '0') && (**text <= '9')) {
        v = (v * 10u) + static_cast<UInt32>(**text - '0');
        (*text)++;
    }
    return v;
}

void pllCounted(UInt32 output, UInt32 kHz)
{
    Jorv_VideoPllCtrl c = {};
    benchStart();
    const Int32 status = Jorv_platformVPllFindDividers(output, kHz, &c);
    benchEnd();
    System_printf("PLL output %u %u kHz: status %d N %u M %u M2 %u\n", static_cast<unsigned>(output),
                  static_cast<unsigned>(kHz), static_cast<int>(status), static_cast<unsigned>(c.__n),
                  static_cast<unsigned>(c.__m), static_cast<unsigned>(c.__m2));
}

/* The sweep: every integer rate from first to last on one output, each
 * timed by the SysTick counter with interrupts off (under the emulator's
 * instruction counting a count is a fixed number of instructions; the
 * caller knows how many). The slowest met and the slowest refused rates
 * (kSweepKeep of each) are printed for exact counting. */
enum : UInt32 { kSweepKeep = 12u };
struct SweepBest {
    UInt32 counts[kSweepKeep];
    UInt32 kHz[kSweepKeep];
    UInt32 n;
};

void sweepKeep(SweepBest *b, UInt32 counts, UInt32 kHz)
{
    UInt32 at = b->n;
    if (b->n < kSweepKeep) {
        b->n++;
    } else if (counts <= b->counts[kSweepKeep - 1u]) {
        return;
    } else {
        at = kSweepKeep - 1u;
    }
    while ((at > 0u) && (b->counts[at - 1u] < counts)) {
        b->counts[at] = b->counts[at - 1u];
        b->kHz[at] = b->kHz[at - 1u];
        at--;
    }
    b->counts[at] = counts;
    b->kHz[at] = kHz;
}

void pllSweep(UInt32 output, UInt32 first, UInt32 last)
{
    SweepBest best[2] = {};
    UInt32 total[2] = {0u, 0u};
    for (UInt32 kHz = first; kHz <= last; kHz++) {
        Jorv_VideoPllCtrl c = {};
        const UInt32 key = Hwi_disable();
        const UInt32 before = Jorv_regRead32(CM3_SYST_CVR);
        const Int32 status = Jorv_platformVPllFindDividers(output, kHz, &c);
        const UInt32 after = Jorv_regRead32(CM3_SYST_CVR);
        Hwi_restore(key);
        /* The counter counts down and reloads: one wrap at most. */
        const UInt32 counts = (before >= after) ? (before - after) : (before + CM3_SYSTICK_RELOAD - after);
        const UInt32 met = (TRLX_SOK == status) ? 0u : 1u;
        total[met]++;
        sweepKeep(&best[met], counts, kHz);
        if (kHz == 0xFFFFFFFFu) {
            break;
        }
    }
    for (UInt32 m = 0u; m < 2u; m++) {
        for (UInt32 i = 0u; i < best[m].n; i++) {
            System_printf("SWEEP %s output %u %u kHz: %u counts\n", (0u == m) ? "met" : "refused",
                          static_cast<unsigned>(output), static_cast<unsigned>(best[m].kHz[i]),
                          static_cast<unsigned>(best[m].counts[i]));
        }
    }
    System_printf("SWEEP output %u %u..%u kHz: %u met, %u refused\n", static_cast<unsigned>(output),
                  static_cast<unsigned>(first), static_cast<unsigned>(last), static_cast<unsigned>(total[0]),
                  static_cast<unsigned>(total[1]));
}

/* Without a command line the table; "OUTPUT KHZ ..." those rates, each
 * counted; "sweep OUTPUT FIRST LAST" the timed sweep. */
void pllBench(UArg, UArg)
{
    static Char line[1024];
    semihostCmdline(line, sizeof line);
    const Char *p = line;
    if (0 == strncmp(p, "sweep", 5)) {
        p += 5;
        const UInt32 output = parseNumber(&p);
        const UInt32 first = parseNumber(&p);
        const UInt32 last = parseNumber(&p);
        pllSweep(output, first, last);
    } else if ('\0' != *p) {
        for (;;) {
            while ((' ' == *p) || (',' == *p)) {
                p++;
            }
            if ((*p < '0') || (*p > '9')) {
                break; /* the end, or not a rate */
            }
            const UInt32 output = parseNumber(&p);
            const UInt32 kHz = parseNumber(&p);
            pllCounted(output, kHz);
        }
    } else {
        for (const PllRate &r : kPllRates) {
            pllCounted(r.output, r.kHz);
        }
    }
    System_printf("BENCH DONE\n");
    semihostExit(true);
}

/* The calibration pieces, one counted window each, named in order (only
 * the calibration image has them). */
void calibBench(UArg, UArg)
{
#if TARNOS_SMOKE_CALIB
    alignas(16) static UInt8 host[CALIB_HOST_BYTES];
    calibSetUp(host, sizeof host);
    for (UInt32 i = 0u; i < gCalibNumPieces; i++) {
        benchStart();
        gCalibPieces[i].run();
        benchEnd();
        System_printf("CALIB %s\n", gCalibPieces[i].name);
    }
    System_printf("BENCH DONE\n");
#endif
    semihostExit(TARNOS_SMOKE_CALIB != 0);
}

} // namespace

extern "C" void Tarnos_cm3SysOut(const Char *text, UInt32 len)
{
    for (UInt32 i = 0; i < len; i++) {
        for (UInt32 n = 0; n < UART_TX_SPIN_MAX && UartStateTxFull::get(Jorv_regRead32(UART0_BASE + UART_STATE)); n++) {
        }
        Jorv_regWrite32(UART0_BASE + UART_DATA, static_cast<UInt8>(text[i]));
    }
}

extern "C" void Tarnos_cm3Halt(void) { semihostExit(false); }

int main(void)
{
    uartInit();
    Task_Params p;
    Task_Params_init(&p);
    /* The bench's waiter (10) and the overrunning task (10) are above it. */
    p.priority = (TARNOS_SMOKE_BENCH || TARNOS_SMOKE_OVERFLOW) ? 5 : 14;
    p.stackSize = 2048;
    p.name = "runner";
    (void)Task_create(TARNOS_SMOKE_CALIB      ? calibBench
                      : TARNOS_SMOKE_PLL      ? pllBench
                      : TARNOS_SMOKE_OVERFLOW ? overflowRunner
                      : TARNOS_SMOKE_BENCH    ? bench
                                              : runner,
                      &p);
    Tarnos_start();
    return 0;
}
