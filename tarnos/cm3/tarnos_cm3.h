/*
 * Cortex-M3 port of the kernel: what the boot code, the vector table and the
 * notify service's mailbox layer need besides tarnos/tarnos.h. Not for
 * driver code.
 *
 * Execution model (ARMv7-M):
 *  - Tasks run in thread mode, privileged, on their own stacks (PSP).
 *    Handlers run on the boot stack (MSP).
 *  - PendSV (lowest priority, 0xFF) switches task contexts; it runs only
 *    when no other handler is active, so a post from a handler switches
 *    when the interrupt exits.
 *  - SysTick (exception 15) gives the 1 ms tick: 200,000 processor cycles
 *    a period, priority 0xE0 (masked by Hwi_raiseMask like every handler of
 *    default priority).
 *  - Kernel data is guarded by PRIMASK (Hwi_disable); short critical
 *    sections of drivers raise BASEPRI to 0x10; priority grouping 0.
 */
#ifndef TARNOS_CM3_H
#define TARNOS_CM3_H

#include "tarnos/tarnos_regaccess.h"
#include "tarnos/tarnos.h"

/* System control space registers used by the port (ARMv7-M architecture). */
enum : UInt32 {
    CM3_ICSR = 0xE000ED04u,
    CM3_VTOR = 0xE000ED08u,
    CM3_AIRCR = 0xE000ED0Cu,
    CM3_SCR = 0xE000ED10u,
    CM3_CCR = 0xE000ED14u,
    CM3_SHPR1 = 0xE000ED18u,
    CM3_SHPR2 = 0xE000ED1Cu,
    CM3_SHPR3 = 0xE000ED20u,
    CM3_SHCSR = 0xE000ED24u,
    CM3_CFSR = 0xE000ED28u,
    CM3_HFSR = 0xE000ED2Cu,
    CM3_MMFAR = 0xE000ED34u,
    CM3_BFAR = 0xE000ED38u,
    CM3_SYST_CSR = 0xE000E010u,
    CM3_SYST_RVR = 0xE000E014u,
    CM3_SYST_CVR = 0xE000E018u,
    CM3_NVIC_ISER0 = 0xE000E100u,
    CM3_NVIC_ICER0 = 0xE000E180u,
    CM3_NVIC_ISPR0 = 0xE000E200u,
    CM3_NVIC_ICPR0 = 0xE000E280u,
    CM3_NVIC_IPR0 = 0xE000E400u
};

/* Register fields (shift, width). */
typedef Jorv_RegField<28, 1> Cm3_IcsrPendSvSet;
typedef Jorv_RegField<26, 1> Cm3_IcsrPendStSet;
typedef Jorv_RegField<16, 16> Cm3_AircrVectKey;
typedef Jorv_RegField<8, 3> Cm3_AircrPriGroup;
typedef Jorv_RegField<0, 1> Cm3_SystCsrEnable;
typedef Jorv_RegField<1, 1> Cm3_SystCsrTickInt;
typedef Jorv_RegField<2, 1> Cm3_SystCsrClkSource;
typedef Jorv_RegField<16, 1> Cm3_SystCsrCountFlag;
typedef Jorv_RegField<9, 1> Cm3_CcrStkAlign;
typedef Jorv_RegField<16, 8> Cm3_Shpr3PendSvPri;
typedef Jorv_RegField<24, 8> Cm3_Shpr3SysTickPri;

enum : UInt32 {
    CM3_AIRCR_KEY = 0x05FAu,
    CM3_NUM_EXCEPTIONS = 16u,          /* vector numbers below this are the core's own */
    CM3_SYSTICK_VECTOR = 15u,
    CM3_SYSTICK_RELOAD = 200000u,      /* cycles per 1 ms tick at 200 MHz */
    CM3_PENDSV_PRIORITY = 0xFFu,
    CM3_SYSTICK_PRIORITY = 0xE0u,
    CM3_DEFAULT_HWI_PRIORITY = 0xE0u,
    CM3_VECTOR_TABLE_ADDR = 0x800u,
    CM3_IDLE_STACK_SIZE = 512u,
    CM3_STACK_GUARD = 0x5AC0FFEEu      /* the lowest word of every stack, checked at every switch */
};

/* Heap charges of the kernel objects: the same as the host kernel's, so that
 * default-heap figures agree between the simulation and the target. */
enum : UInt32 {
    TARNOS_CM3_TASK_OBJ_SIZE = 80,
    TARNOS_CM3_SEM_OBJ_SIZE = 32,
    TARNOS_CM3_HWI_OBJ_SIZE = 32,
    TARNOS_CM3_CLOCK_OBJ_SIZE = 40,
    TARNOS_CM3_HEAP_OBJ_SIZE = 32
};

extern "C" {
/* Called by the boot routine before static constructors and main: default
 * heap, idle task, interrupt controller set-up (interrupts stay disabled
 * until Tarnos_start). */
void Tarnos_cm3Init(void);

/* Optional board hook (weak, default none): every system-print write is also
 * passed here, e.g. to a serial port. Called with the text and its length,
 * possibly from interrupt context. */
void Tarnos_cm3SysOut(const Char *text, UInt32 len);

/* Board/image hook (weak, default none): runs in the boot routine after the
 * data sections are set up and before the kernel and static constructors
 * (the images apply their memory-management page map here). */
void Tarnos_cm3BootHook(void);

/* A fatal kernel error: printed, then the core halts with interrupts off
 * (after the board hook Tarnos_cm3Halt, weak, default none). */
void Tarnos_cm3Fatal(const Char *what) __attribute__((noreturn));
void Tarnos_cm3Halt(void);

/* The boot stack (TARNOS_BOOT_STACK_SIZE bytes; the link map puts it after
 * the data): the boot routine's, then every handler's. */
extern UInt8 gTarnosBootStack[TARNOS_BOOT_STACK_SIZE];

/* Stack guards: every stack's lowest word holds CM3_STACK_GUARD; the
 * kernel checks the boot stack and the task it switches away from at every
 * switch and stops with "tarnos: fatal: task stack overflow" or "interrupt
 * stack overflow". This returns NULL when the boot stack, the running
 * task's and the idle task's guards are intact, else which stack overran
 * (for a check at the end of a run). */
const Char *Tarnos_cm3StackOverrun(void);

/* Exception entries (referenced by the vector table). */
void Tarnos_cm3ResetEntry(void) __attribute__((noreturn));
void Tarnos_cm3PendSV(void);
void Tarnos_cm3SysTick(void);
void Tarnos_cm3HwiDispatch(void);
void Tarnos_cm3Fault(void);

/* Used by the context switch (tarnos_cm3_switch.S). */
extern struct Tarnos_Task *volatile gTarnosCur;
struct Tarnos_Task *Tarnos_cm3PickNext(void);

/* The 1,024-byte circular system print buffer (for a debugger) and the
 * position of the next character. */
extern Char System_outputBuffer[TARNOS_SYSPRINT_BUF_SIZE];
extern UInt32 System_outputPos;
}

/* Core register access (ARMv7-M special registers). */
static inline UInt32 Cm3_getPrimask(void)
{
    UInt32 v;
    __asm__ volatile("mrs %0, primask" : "=r"(v));
    return v;
}
static inline void Cm3_setPrimask(UInt32 v) { __asm__ volatile("msr primask, %0" ::"r"(v) : "memory"); }
static inline UInt32 Cm3_getBasepri(void)
{
    UInt32 v;
    __asm__ volatile("mrs %0, basepri" : "=r"(v));
    return v;
}
static inline void Cm3_setBasepri(UInt32 v) { __asm__ volatile("msr basepri, %0" ::"r"(v) : "memory"); }
/* BASEPRI_MAX only ever raises the mask. */
static inline void Cm3_setBasepriMax(UInt32 v) { __asm__ volatile("msr basepri_max, %0" ::"r"(v) : "memory"); }
static inline UInt32 Cm3_getIpsr(void)
{
    UInt32 v;
    __asm__ volatile("mrs %0, ipsr" : "=r"(v));
    return v;
}
static inline void Cm3_disableIrq(void) { __asm__ volatile("cpsid i" ::: "memory"); }
static inline void Cm3_enableIrq(void) { __asm__ volatile("cpsie i" ::: "memory"); }
static inline void Cm3_isb(void) { __asm__ volatile("isb" ::: "memory"); }
static inline void Cm3_dsb(void) { __asm__ volatile("dsb" ::: "memory"); }
static inline void Cm3_wfi(void) { __asm__ volatile("wfi" ::: "memory"); }

#endif
