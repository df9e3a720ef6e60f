/*
 * Counted run of the debug print (tools/bench.d/70-stretch.sh runs it under
 * the kernel's stretch probe): one message of N characters, printed from a
 * task (the mask is held only for its copy into the log; the system print
 * copies into its buffer with interrupts off) or from an interrupt handler
 * (the whole print is part of the handler's run).
 *
 *   print_bench task|handler N
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_remoteDebugServer.h"
#include "sim/core/sim.h"
#include "tarnos/tarnos.h"
#include "tests/bench/stretch_probe.h"

namespace {

constexpr Int32 kLine = 30;
std::string gText;

void print() { Jorv_printf("%s\n", gText.c_str()); }

void isr(UArg) { print(); }

} // namespace

int main(int argc, char **argv)
{
    const bool handler = (argc > 1) && (0 == strcmp(argv[1], "handler"));
    const UInt32 n = (argc > 2) ? static_cast<UInt32>(strtoul(argv[2], nullptr, 0)) : 60u;
    if ((argc != 3) || (!handler && (0 != strcmp(argv[1], "task"))) || (n < 1u) || (n >= REMOTEDEBUG_PRINT_BUF_SIZE)) {
        fprintf(stderr, "usage: print_bench task|handler N (1 to %u characters with the line's end)\n",
                static_cast<unsigned>(REMOTEDEBUG_PRINT_BUF_SIZE - 1u));
        return 2;
    }
    sim::powerOnReset();
    gText.assign(n - 1u, 'p');
    if (handler) {
        Hwi_Handle h = Hwi_create(kLine, isr, nullptr);
        sim::raiseInterrupt(kLine);
        (void)sim::runUntilQuiet();
        Hwi_delete(&h);
    } else {
        (void)sim::runInTask(print);
    }
    if (sim::systemPrintText().size() != n) {
        fprintf(stderr, "print_bench: the system print got %u characters, not %u\n",
                static_cast<unsigned>(sim::systemPrintText().size()), static_cast<unsigned>(n));
        return 1;
    }
    printf("print_bench: %u characters from %s\n", static_cast<unsigned>(n), handler ? "a handler" : "a task");
    reportStretches("print_bench");
    return 0;
}
