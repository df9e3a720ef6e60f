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

/* One invariant per assertion: conditions joined by && are asserted one by
 * one, so the message names the one that failed. */
#define JORV_assert(cond)                                           \
    do {                                                            \
        if (!(cond)) {                                              \
            Jorv_assertFailed(__FILE__, __LINE__, #cond);           \
        }                                                           \
    } while (0)

/* Asserts cond and, should the assertion return, does the action after it
 * (`return TRLX_EBADARGS`, `return NULL`, `continue`): one statement for a
 * path that must not go on with the invariant broken. A failed assertion
 * parks a task for ever and halts the target in an interrupt handler, but
 * it returns where the simulation lets code called from outside a task (a
 * test calling a module directly) or from a handler go on after recording
 * the park; the action is what happens then. Not a do-while, so `break`
 * and `continue` act on the caller's loop. The same rule as JORV_assert:
 * the firmware's own invariants only; host input is refused by an if. */
#define JORV_assertOr(cond, ...)                                    \
    if (!(cond)) {                                                  \
        Jorv_assertFailed(__FILE__, __LINE__, #cond);               \
        __VA_ARGS__;                                                \
    } else                                                          \
        (void)0

/* A message with its location: "%s @ Line %d: " (source file as the build
 * names it, line of the call) followed by the text, in one message. Every
 * message that says where it comes from takes its location from here, never
 * from a file or function name typed into the text. */
#define JORV_ERRPRINT(fmt, ...) \
    Jorv_printf("%s @ Line %d: " fmt, __FILE__, __LINE__, ##__VA_ARGS__)

#endif
