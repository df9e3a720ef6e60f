/*
 * The boot routine: the first C++ code after reset, on the boot stack.
 * Copies initialised data, zeroes the zero-initialised regions (the link
 * map lists them), lets the image apply its memory set-up, initialises the
 * kernel, runs static constructors and calls main, which starts the kernel
 * and never returns.
 */
#include "tarnos/cm3/tarnos_cm3.h"

extern "C" {
/* From the link map. */
extern UInt32 __data_load[];
extern UInt32 __data_start[];
extern UInt32 __data_end[];
extern UInt32 __zero_table_start[]; /* pairs of (start, end) */
extern UInt32 __zero_table_end[];
extern void (*__init_array_start[])(void);
extern void (*__init_array_end[])(void);
/* The boot stack (4,096 bytes); the link map puts it after the data. */
UInt8 gTarnosBootStack[TARNOS_BOOT_STACK_SIZE] __attribute__((section(".stack"), aligned(8)));

int main(void);

void Tarnos_cm3ResetEntry(void)
{
    Cm3_disableIrq();
    for (UInt32 *s = __data_load, *d = __data_start; d < __data_end;) {
        *d++ = *s++;
    }
    for (UInt32 *z = __zero_table_start; z + 2 <= __zero_table_end; z += 2) {
        for (UInt32 *p = reinterpret_cast<UInt32 *>(z[0]); p < reinterpret_cast<UInt32 *>(z[1]); p++) {
            *p = 0u;
        }
    }
    Tarnos_cm3BootHook();
    Tarnos_cm3Init();
    for (void (**f)(void) = __init_array_start; f < __init_array_end; f++) {
        (*f)();
    }
    (void)main();
    Tarnos_cm3Fatal("main returned");
}
}

/* The C library's heap is not used: the firmware allocates only from the
 * kernel's heaps. Anything that asks the library for memory gets none. */
extern "C" void *_sbrk(ptrdiff_t)
{
    return reinterpret_cast<void *>(-1);
}
