/*
 * Debug print and the assertion idiom of every component.
 *
 * Jorv_printf formats into the one print buffer, stores the text into this
 * processor's shared-memory log object and hands it to the system print.
 * Callable from tasks and interrupt handlers.
 */
#ifndef JORV_DEBUG_H
#define JORV_DEBUG_H

#include "tarnos/tarnos_std.h"

void Jorv_printf(const Char *format, ...) __attribute__((format(printf, 1, 2)));

/* Broken internal invariant: prints
 * " %d: Assertion @ Line: %d in %s: %s : failed !!!\n" and parks the task.
 * Only for the firmware's own invariants, never for host input. */
void Jorv_assertFailed(const Char *file, Int32 line, const Char *expr);

#define JORV_assert(cond)                                           \
    do {                                                            \
        if (!(cond)) {                                              \
            Jorv_assertFailed(__FILE__, __LINE__, #cond);           \
        }                                                           \
    } while (0)

/* A message with its location: "%s @ Line %d: " (source file as the build
 * names it, line of the call) followed by the text, in one message. Every
 * message that says where it comes from takes its location from here, never
 * from a file or function name typed into the text. */
#define JORV_ERRPRINT(fmt, ...) \
    Jorv_printf("%s @ Line %d: " fmt, __FILE__, __LINE__, ##__VA_ARGS__)

#endif
