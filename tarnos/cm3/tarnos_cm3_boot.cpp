/*
 * The boot routine: the first C++ code after reset, on the boot stack.
 * Copies initialised data, zeroes the zero-initialised regions (the link
 * map lists them), lets the image apply its memory set-up, initialises the
 * kernel, runs static constructors and calls main, which starts the kernel
 * and never returns.
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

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
/* Only the link map refers to the boot stack (its top is the initial stack
 * pointer): kept explicitly, or link-time optimisation drops it and the
 * stack grows down over the zero-initialised data. */
__attribute__((used, section(".stack"), aligned(8))) UInt8 gTarnosBootStack[TARNOS_BOOT_STACK_SIZE];

int main(void);

void Tarnos_cm3ResetEntry(void)
{
    Cm3_disableIrq();
    reinterpret_cast<UInt32 *>(gTarnosBootStack)[0] = CM3_STACK_GUARD;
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
 * kernel's heaps. Anything that asks the library for memory gets none, and
 * the library's allocator stays out of the image (its string formatting
 * names it for growing buffers, which the firmware never asks for). Kept
 * whole through link-time optimisation: the library's members that call
 * them are only seen after it. */
extern "C" __attribute__((used)) void *_sbrk(ptrdiff_t)
{
    return reinterpret_cast<void *>(-1);
}

extern "C" __attribute__((used)) void *_malloc_r(struct _reent *, size_t)
{
    return nullptr;
}

extern "C" __attribute__((used)) void *_realloc_r(struct _reent *, void *, size_t)
{
    return nullptr;
}

extern "C" __attribute__((used)) void _free_r(struct _reent *, void *) {}

/* The C runtime's standard output goes to the system print, as on the host
 * it goes to the process's standard output. Defined here, printf and its
 * kin never bring in the library's FILE-based stdio and its allocator; the
 * write call under the library's streams goes the same way, should
 * anything still use them. Lines longer than the buffer are cut. */
namespace {
constexpr UInt32 kStdoutLine = 160u;

void stdoutWrite(const Char *text, UInt32 len)
{
    Char chunk[kStdoutLine];
    while (len > 0u) {
        const UInt32 n = (len < (kStdoutLine - 1u)) ? len : (kStdoutLine - 1u);
        memcpy(chunk, text, n);
        chunk[n] = '\0';
        System_puts(chunk);
        text += n;
        len -= n;
    }
}
} // namespace

extern "C" __attribute__((used)) int vprintf(const char *format, va_list ap)
{
    Char buf[kStdoutLine];
    const int n = vsnprintf(buf, sizeof buf, format, ap);
    if (n > 0) {
        System_puts(buf);
    }
    return n;
}

extern "C" __attribute__((used)) int printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int n = vprintf(format, ap);
    va_end(ap);
    return n;
}

extern "C" __attribute__((used)) int puts(const char *text)
{
    System_puts(text);
    System_puts("\n");
    return 1;
}

extern "C" __attribute__((used)) int putchar(int c)
{
    const Char text[2] = {static_cast<Char>(c), '\0'};
    System_puts(text);
    return static_cast<UInt8>(c);
}

extern "C" __attribute__((used)) int _write(int fd, const char *buf, int len)
{
    if (((1 != fd) && (2 != fd)) || (len < 0)) {
        return -1;
    }
    stdoutWrite(buf, static_cast<UInt32>(len));
    return len;
}
