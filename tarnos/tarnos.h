/*
 * Tarnos: the real-time kernel interface the firmware is written against.
 *
 * Two implementations exist: tarnos/host (a deterministic uniprocessor in
 * virtual time, used by the simulator and the tests) and tarnos/cm3 (the
 * Cortex-M3 port). Firmware code sees only this header.
 *
 * Rules common to both:
 *  - One CPU. The highest-priority ready task runs; equal priorities run in
 *    FIFO order and switch only when the running task blocks or yields.
 *  - A post, a create or the end of an interrupt that readies a higher
 *    priority task switches to it at once.
 *  - Interrupt handlers and clock functions run in interrupt context: they
 *    may post semaphores and start/stop clocks but never block.
 *  - Priorities 0..15; 0 is the idle task. The tick is 1 ms.
 *  - Every create can fail and returns NULL then.
 */
#ifndef TARNOS_H
#define TARNOS_H

#include "tarnos/tarnos_std.h"

/* ---------------------------------------------------------------- config */
enum {
    TARNOS_NUM_PRIORITIES = 16,
    TARNOS_TICK_US = 1000,
    TARNOS_CPU_FREQ_HZ = 200000000,
    TARNOS_DEFAULT_STACK_SIZE = 2048,
    TARNOS_DEFAULT_HEAP_SIZE = 86016,
    TARNOS_SYSPRINT_BUF_SIZE = 1024,
    TARNOS_NUM_INTERRUPTS = 80,
    TARNOS_INT_MASK_PRIORITY = 0x10,
    TARNOS_BOOT_STACK_SIZE = 4096
};

/* Time-out values for Semaphore_pend. */
#define TARNOS_WAIT_FOREVER (~(UInt32)0)
#define TARNOS_NO_WAIT ((UInt32)0)

/* ----------------------------------------------------------------- tasks */
typedef struct Tarnos_Task *Task_Handle;
typedef void (*Task_FuncPtr)(UArg arg0, UArg arg1);

typedef enum {
    Task_Mode_RUNNING = 0,
    Task_Mode_READY,
    Task_Mode_BLOCKED,
    Task_Mode_TERMINATED,
    Task_Mode_INACTIVE
} Task_Mode;

typedef struct {
    UArg arg0;
    UArg arg1;
    Int32 priority;     /* 1..15; default 1 */
    Ptr stack;          /* NULL: the kernel allocates from the default heap */
    UInt32 stackSize;   /* default TARNOS_DEFAULT_STACK_SIZE */
    const Char *name;   /* may be NULL */
} Task_Params;

void Task_Params_init(Task_Params *params);
/* Creates a ready task; it runs at once when its priority is above the caller's. */
Task_Handle Task_create(Task_FuncPtr fxn, const Task_Params *params);
/* Deletes a task that is not running and sets *handle to NULL. */
void Task_delete(Task_Handle *handle);
void Task_sleep(UInt32 ticks);
void Task_yield(void);
/* Ends the calling task (returning from the task function does the same). */
void Task_exit(void);
Task_Handle Task_self(void);
Task_Mode Task_getMode(Task_Handle handle);
Int32 Task_getPri(Task_Handle handle);
const Char *Task_getName(Task_Handle handle);
/* Parks the calling task for ever (a broken invariant): on the target an
 * endless loop of 10-tick sleeps; the host simulation records the park. */
void Task_park(void);

/* ------------------------------------------------------------ semaphores */
typedef struct Tarnos_Semaphore *Semaphore_Handle;

typedef enum { Semaphore_Mode_COUNTING = 0, Semaphore_Mode_BINARY } Semaphore_Mode;

typedef struct {
    Semaphore_Mode mode;
} Semaphore_Params;

void Semaphore_Params_init(Semaphore_Params *params);
/* params may be NULL (counting). */
Semaphore_Handle Semaphore_create(Int32 count, const Semaphore_Params *params);
void Semaphore_delete(Semaphore_Handle *handle);
/* TRUE when the count was taken, FALSE on time-out. TARNOS_NO_WAIT polls. */
Bool Semaphore_pend(Semaphore_Handle handle, UInt32 timeout);
void Semaphore_post(Semaphore_Handle handle);
Int32 Semaphore_getCount(Semaphore_Handle handle);

/* ------------------------------------------------------------ interrupts */
typedef struct Tarnos_Hwi *Hwi_Handle;
typedef void (*Hwi_FuncPtr)(UArg arg);

typedef struct {
    UArg arg;
    Int32 priority;     /* -1: default */
    Bool enableInt;     /* default TRUE */
} Hwi_Params;

void Hwi_Params_init(Hwi_Params *params);
/* Installs a handler on interrupt line intNum (0..TARNOS_NUM_INTERRUPTS-1). */
Hwi_Handle Hwi_create(Int32 intNum, Hwi_FuncPtr fxn, const Hwi_Params *params);
void Hwi_delete(Hwi_Handle *handle);
void Hwi_clearInterrupt(UInt32 intNum);
void Hwi_enableInterrupt(UInt32 intNum);
void Hwi_disableInterrupt(UInt32 intNum);
/* Global disable/restore; nests by key. */
UInt32 Hwi_disable(void);
void Hwi_restore(UInt32 key);
/* Short critical sections: raise the interrupt priority mask to
 * TARNOS_INT_MASK_PRIORITY; nests by key. */
UInt32 Hwi_raiseMask(void);
void Hwi_restoreMask(UInt32 key);
/* TRUE while an interrupt handler or clock function runs. */
Bool Hwi_inInterrupt(void);

/* ---------------------------------------------------------------- clocks */
typedef struct Tarnos_Clock *Clock_Handle;
typedef void (*Clock_FuncPtr)(UArg arg);

typedef struct {
    UInt32 period;      /* 0: one-shot */
    Bool startFlag;     /* start at create */
    UArg arg;
} Clock_Params;

void Clock_Params_init(Clock_Params *params);
/* The function runs in interrupt context timeout ticks after start, then
 * every period ticks. */
Clock_Handle Clock_create(Clock_FuncPtr fxn, UInt32 timeout, const Clock_Params *params);
void Clock_delete(Clock_Handle *handle);
void Clock_start(Clock_Handle handle);
void Clock_stop(Clock_Handle handle);
void Clock_setPeriod(Clock_Handle handle, UInt32 period);
void Clock_setTimeout(Clock_Handle handle, UInt32 timeout);
Bool Clock_isActive(Clock_Handle handle);
/* The 32-bit tick count since kernel start. */
UInt32 Clock_getTicks(void);

/* 32-bit free-running time stamp at the processor clock. */
UInt32 Timestamp_get32(void);
UInt32 Timestamp_getFreq(void);

/* ----------------------------------------------------------------- heaps */
typedef struct Tarnos_Heap *Heap_Handle;

typedef struct {
    UInt32 totalSize;
    UInt32 totalFreeSize;
    UInt32 largestFreeSize;
} Heap_Stats;

/* Heap over a caller buffer; the handle object is placed inside the buffer. */
Heap_Handle Heap_create(Ptr buf, UInt32 size);
void Heap_delete(Heap_Handle *handle);
/* NULL heap: the kernel's default heap. align 0 means the default (8).
 * Returns NULL when nothing fits. */
Ptr Heap_alloc(Heap_Handle heap, UInt32 size, UInt32 align);
void Heap_free(Heap_Handle heap, Ptr block, UInt32 size);
void Heap_getStats(Heap_Handle heap, Heap_Stats *stats);

/* ---------------------------------------------------------- system print */
/* Formats into the 1,024-byte system print buffer (circular). */
void System_printf(const Char *format, ...) __attribute__((format(printf, 1, 2)));
/* Writes plain text (never used as a format). */
void System_puts(const Char *text);

/* ---------------------------------------------------------------- kernel */
/* Starts the scheduler; does not return. */
void Tarnos_start(void);

/* ------------------------------------------------------- scoped helpers */
/* Short critical section (interrupt priority mask raised) for a scope. */
class Tarnos_MaskLock {
public:
    Tarnos_MaskLock() : key_(Hwi_raiseMask()) {}
    ~Tarnos_MaskLock() { Hwi_restoreMask(key_); }
    Tarnos_MaskLock(const Tarnos_MaskLock &) = delete;
    Tarnos_MaskLock &operator=(const Tarnos_MaskLock &) = delete;
private:
    UInt32 key_;
};

/* Takes a semaphore for a scope (waits for ever). */
class Tarnos_SemLock {
public:
    explicit Tarnos_SemLock(Semaphore_Handle sem) : sem_(sem) { (void)Semaphore_pend(sem_, TARNOS_WAIT_FOREVER); }
    ~Tarnos_SemLock() { Semaphore_post(sem_); }
    Tarnos_SemLock(const Tarnos_SemLock &) = delete;
    Tarnos_SemLock &operator=(const Tarnos_SemLock &) = delete;
private:
    Semaphore_Handle sem_;
};

#endif
