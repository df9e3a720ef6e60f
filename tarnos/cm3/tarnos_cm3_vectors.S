/*
 * Entry code of the Cortex-M3 core: the boot stub the core starts from after
 * reset (address 0), the interrupt gates (0x7F0), the vector table of 80
 * entries (0x800) and the PendSV context switch.
 *
 * The boot stub is a minimal vector table (stack, reset, NMI, hard fault)
 * followed by a few instructions that move the vector table to 0x800 and
 * jump to the boot routine in the code region. The gates are long jumps from
 * low memory to the kernel: a fault before the full table is in use, and a
 * restart entry.
 */
    .syntax unified
    .thumb

/* ---------------------------------------------------------- boot stub */
    .section .boot_stub,"ax",%progbits
    .global Tarnos_cm3BootStub
Tarnos_cm3BootStub:
    .word __boot_stack_top
    .word Tarnos_cm3BootStubCode + 1
    .word Tarnos_cm3FaultGate + 1
    .word Tarnos_cm3FaultGate + 1
    .thumb_func
Tarnos_cm3BootStubCode:
    ldr r0, =0xE000ED08         /* VTOR */
    mov.w r1, #0x800
    str r1, [r0]
    dsb
    isb
    ldr r0, =Tarnos_cm3ResetEntry
    bx r0
    .ltorg

/* ---------------------------------------------------- interrupt gates */
    .section .int_gates,"ax",%progbits
    .align 2
    .global Tarnos_cm3FaultGate
    .thumb_func
Tarnos_cm3FaultGate:
    ldr r0, 1f
    bx r0
1:  .word Tarnos_cm3Fault
    .global Tarnos_cm3RestartGate
    .thumb_func
Tarnos_cm3RestartGate:
    ldr r0, 2f
    bx r0
2:  .word Tarnos_cm3ResetEntry

/* ------------------------------------------------- the vector table */
    .section .vecs,"a",%progbits
    .align 2
    .global gTarnosVectors
gTarnosVectors:
    .word __boot_stack_top          /*  0 initial stack */
    .word Tarnos_cm3ResetEntry      /*  1 reset */
    .word Tarnos_cm3Fault           /*  2 NMI */
    .word Tarnos_cm3Fault           /*  3 hard fault */
    .word Tarnos_cm3Fault           /*  4 memory management */
    .word Tarnos_cm3Fault           /*  5 bus fault */
    .word Tarnos_cm3Fault           /*  6 usage fault */
    .word 0, 0, 0, 0                /*  7..10 reserved */
    .word Tarnos_cm3Fault           /* 11 SVCall (not used) */
    .word Tarnos_cm3Fault           /* 12 debug monitor */
    .word 0                         /* 13 reserved */
    .word Tarnos_cm3PendSV          /* 14 PendSV: context switch */
    .word Tarnos_cm3SysTick         /* 15 SysTick: the 1 ms tick */
    .rept 64                        /* 16..79 external interrupts */
    .word Tarnos_cm3HwiDispatch
    .endr
    .size gTarnosVectors, . - gTarnosVectors

/* ----------------------------------------------------- context switch */
/* Saves r4-r11 of the running task on its stack (PSP) and its stack
 * pointer in the task object, picks the next task and restores it. Runs at
 * the lowest priority, so it always returns to thread mode on the PSP. */
    .section .text.Tarnos_cm3PendSV,"ax",%progbits
    .global Tarnos_cm3PendSV
    .type Tarnos_cm3PendSV, %function
    .thumb_func
Tarnos_cm3PendSV:
    cpsid i
    ldr r3, =gTarnosCur
    ldr r2, [r3]
    cbz r2, 1f
    mrs r0, psp
    stmdb r0!, {r4-r11}
    str r0, [r2]
    b 2f
1:  ldr r0, =__boot_stack_top       /* first switch: the boot context is left for good */
    msr msp, r0
2:  push {r3, lr}
    bl Tarnos_cm3PickNext
    pop {r3, lr}
    ldr r1, [r0]
    ldmia r1!, {r4-r11}
    msr psp, r1
    mvn lr, #2                      /* EXC_RETURN 0xFFFFFFFD: thread mode, PSP */
    cpsie i
    bx lr
    .ltorg
    .size Tarnos_cm3PendSV, . - Tarnos_cm3PendSV
