/*
 * jorvex-sim: the firmware's main job in the host simulation.
 *
 *   jorvex-sim [--map 512M|1G] [--ticks N] [--attach-after N] [--board NAME]
 *              [--scenario NAME] [--list] [-- scenario args]
 *
 * Boots the firmware (its main, once linked in; until then a small boot
 * of the platform layer), plays the host processor and prints a transcript:
 * every notify event that crosses, every line of the firmware's debug log
 * and system print, and at the end what each task waits for.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <string>

#include "common/src/jorv_debug.h"
#include "ipc/ipc.h"
#include "sim/board/board_profiles.h"
#include "sim/core/debuglog.h"
#include "sim/host/host_proc.h"
#include "sim/core/sim.h"
#include "sim/program/simulator.h"
#include "tarnos/tarnos.h"

/* The firmware's main, built for the host under this name (its source
 * defines main; the host build renames it). Absent until linked in. */
int jorvex_firmware_main() __attribute__((weak));

namespace jsim {

namespace {

// Filled by main while it parses the command line; the rest of the program reads it through
// options().
Options gOpts;

// Scenarios register from static initialisers in several source files, whose order across files is
// not fixed. The local static is built on first use, so a registration cannot meet an unbuilt
// vector.
std::vector<Scenario> &scenarios()
{
    static std::vector<Scenario> s;
    return s;
}

// A local static for the same reason as scenarios().
std::vector<void (*)(const Options &)> &bootHooks()
{
    static std::vector<void (*)(const Options &)> h;
    return h;
}

// How much of the system print text flush() has already taken.
size_t gSysOffset;
// The end of the system print that has no newline yet; it waits here for the rest of its line.
std::string gSysPartial;
// Debug-log messages not yet matched with a line of the system print, oldest first.
std::deque<std::string> gLogPending;

// flush() compares messages with lines cut at the newline, so trailing line ends must go or
// nothing would match.
std::string trimNl(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
        s.pop_back();
    }
    return s;
}

/* ----------------------------------------------- the built-in boot */
UInt8 gNotifyMem[4096];

// Repeats the attach until it returns 0 or more, so --attach-after N shows up in the transcript as
// N negative results first.
void simBootTask(UArg, UArg)
{
    System_printf("JORVEX simulation: platform layer up, %u MB memory map\n", options().mapMB);
    UInt16 host = MultiProc_getId("HOST");
    Int32 rtn;
    do {
        rtn = Notify_attach(host, gNotifyMem);
        System_printf("notify_attach  rtnVal  %d\n", rtn);
    } while (rtn < 0);
    Jorv_printf("%s: Going to block now. %d @ line %d\n", "jorvexSimBoot", 0, __LINE__);
    Semaphore_Handle s = Semaphore_create(0, nullptr);
    // Nothing posts this semaphore, so the task stays blocked here and appears in the final task
    // report.
    Semaphore_pend(s, TARNOS_WAIT_FOREVER);
}

// The task has to exist before Tarnos_start() hands control to the scheduler.
void builtinMain()
{
    Task_Params p;
    Task_Params_init(&p);
    p.priority = 7;
    p.name = "jorvexSimBoot";
    Task_create(simBootTask, &p);
    Tarnos_start();
}

void firmwareMain()
{
    // The weak symbol has a null address when no firmware main is linked, which selects the
    // built-in boot.
    if (jorvex_firmware_main != nullptr) {
        (void)jorvex_firmware_main();
    } else {
        builtinMain();
    }
}

/* --------------------------------------------------- scenario: boot */
int bootScenario(const Options &o)
{
    run(o.ticks);
    return 0;
}

void usage()
{
    printf("usage: jorvex-sim [--map 512M|1G] [--ticks N] [--attach-after N] [--scenario NAME] [--list]\n"
           "                  [--board empty|vs|vc-a|vc-b|catalog]\n"
           "                  [-- scenario arguments]\n");
}

// Base 0 accepts decimal, hex and octal: "0x10" is 16 and "010" is 8. Trailing text such as "12ms"
// is refused, as is an empty string, and *out is then left unchanged.
bool parseUInt(const char *s, UInt32 *out)
{
    char *end = nullptr;
    unsigned long v = strtoul(s, &end, 0);
    if (s[0] == '\0' || *end != '\0' || v > 0xFFFFFFFFul) {
        return false;
    }
    *out = static_cast<UInt32>(v);
    return true;
}

} // namespace

const Options &options() { return gOpts; }

// The result is always true; it exists so that a registration can initialise a namespace-scope
// variable and so run before main.
bool registerScenario(const Scenario &s)
{
    scenarios().push_back(s);
    return true;
}

bool registerBootHook(void (*hook)(const Options &opts))
{
    bootHooks().push_back(hook);
    return true;
}

// Formats into a fixed buffer, so a message longer than 2047 characters is cut. The tick printed
// is that of this call, not of the moment the text was produced.
void say(const char *who, const char *fmt, ...)
{
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    printf("[%7u] %-8s %s\n", sim::ticks(), who, buf);
}

// Prints what has gathered since the last call: system print and debug log first, then parks and
// kernel errors. It is called from run(), from the host observer and from main, so each source is
// consumed or cleared once shown.
void flush()
{
    for (const std::string &m : sim::debugLogTake()) {
        gLogPending.push_back(trimNl(m));
    }
    const std::string &sys = sim::systemPrintText();
    // A text shorter than the offset means it was emptied in between; reading restarts at 0, and
    // substr would throw on an offset past the end.
    if (sys.size() < gSysOffset) {
        gSysOffset = 0; /* cleared */
    }
    gSysPartial += sys.substr(gSysOffset);
    gSysOffset = sys.size();
    size_t nl;
    // Only whole lines are printed: from "ab\ncd" the line "ab" goes out and "cd" stays. A line is
    // compared with the oldest pending message only, so pairing relies on both sources keeping the
    // same order.
    while ((nl = gSysPartial.find('\n')) != std::string::npos) {
        std::string line = gSysPartial.substr(0, nl);
        gSysPartial.erase(0, nl + 1);
        /* A debug-log message also reaches the system print: show it once. */
        if (!gLogPending.empty() && gLogPending.front() == line) {
            gLogPending.pop_front();
            say("fw-log", "%s", line.c_str());
        } else {
            say("fw-sys", "%s", line.c_str());
        }
    }
    // Messages that matched no line are printed now and not held for a later flush.
    while (!gLogPending.empty()) {
        say("fw-log", "%s", gLogPending.front().c_str());
        gLogPending.pop_front();
    }
    for (const sim::Park &p : sim::parks()) {
        say("fw", "task \"%s\" parked at tick %u after: %s", p.task.c_str(), p.tick, p.text.c_str());
    }
    sim::clearParks();
    for (const std::string &e : sim::errors()) {
        say("kernel", "error: %s", e.c_str());
    }
    sim::clearErrors();
    fflush(stdout);
}

// Advances the simulation by up to ticks, flushing after each slice, and stops early once the
// firmware is quiet.
void run(UInt32 ticks)
{
    /* In slices, so that the transcript follows the firmware. */
    UInt32 end = sim::ticks() + ticks;
    while (sim::ticks() < end) {
        UInt32 before = sim::ticks();
        // Asks only for what is left: from tick 100 with 50 ticks, a slice that ends at 120 is
        // followed by one of at most 30.
        sim::RunResult r = sim::runUntilQuiet(end - before);
        flush();
        if (r.quiet) {
            break; /* nothing more will ever happen without the host */
        }
    }
    flush();
}

} // namespace jsim

JSIM_SCENARIO("boot", "boot the firmware, attach the host, run --ticks ticks", jsim::bootScenario);

// Parses the options, picks the scenario, resets and configures the simulation, boots, then hands
// over to the scenario, whose result becomes the exit code. Bad arguments end with 2 before
// anything is booted.
int main(int argc, char **argv)
{
    using jsim::gOpts;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *v = (i + 1 < argc) ? argv[i + 1] : nullptr;
        // An option that takes a value matches only if one follows. "--ticks" as the last word, or
        // "--ticks abc", falls through to the usage text and exit code 2.
        if (strcmp(a, "--map") == 0 && v != nullptr) {
            if (strcmp(v, "512M") == 0 || strcmp(v, "512") == 0) {
                gOpts.mapMB = 512;
            } else if (strcmp(v, "1G") == 0 || strcmp(v, "1024M") == 0) {
                gOpts.mapMB = 1024;
            } else {
                fprintf(stderr, "jorvex-sim: --map takes 512M or 1G\n");
                return 2;
            }
            i++;
        } else if (strcmp(a, "--ticks") == 0 && v != nullptr && jsim::parseUInt(v, &gOpts.ticks)) {
            i++;
        } else if (strcmp(a, "--board") == 0 && v != nullptr) {
            sim::Board b;
            // The lookup only validates the name here; the board is selected after the reset
            // below.
            if (!sim::boardFromName(v, &b)) {
                fprintf(stderr, "jorvex-sim: --board takes empty, vs, vc-a, vc-b or catalog\n");
                return 2;
            }
            gOpts.board = v;
            i++;
        } else if (strcmp(a, "--attach-after") == 0 && v != nullptr && jsim::parseUInt(v, &gOpts.attachAfter)) {
            i++;
        } else if (strcmp(a, "--scenario") == 0 && v != nullptr) {
            gOpts.scenario = v;
            i++;
        } else if (strcmp(a, "--list") == 0) {
            // Acts at once, so options after --list are not looked at.
            for (const jsim::Scenario &s : jsim::scenarios()) {
                printf("%-16s %s\n", s.name, s.help);
            }
            return 0;
        } else if (strcmp(a, "--") == 0) {
            // Everything after "--" goes to the scenario unparsed, and this inner loop also ends
            // the outer one.
            for (i++; i < argc; i++) {
                gOpts.args.push_back(argv[i]);
            }
        } else {
            jsim::usage();
            return (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) ? 0 : 2;
        }
    }
    // The search does not stop at a match, so of two scenarios with the same name the one
    // registered last is used.
    const jsim::Scenario *sc = nullptr;
    for (const jsim::Scenario &s : jsim::scenarios()) {
        if (gOpts.scenario == s.name) {
            sc = &s;
        }
    }
    if (sc == nullptr) {
        fprintf(stderr, "jorvex-sim: no scenario \"%s\" (see --list)\n", gOpts.scenario.c_str());
        return 2;
    }

    // The reset comes before the board, attach count and observer are set, so that it cannot undo
    // them.
    sim::powerOnReset();
    /* The board's devices are on the bus before any boot hook looks. */
    sim::Board board;
    if (!gOpts.board.empty() && sim::boardFromName(gOpts.board, &board)) {
        sim::selectBoard(board);
    }
    sim::host::setAttachAfter(gOpts.attachAfter);
    sim::host::setObserver([](bool toFirmware, UInt32 eventId, UInt32 payload) {
        // Flushing first puts the firmware's earlier output ahead of the event in the transcript.
        jsim::flush();
        if (toFirmware) {
            jsim::say("host->fw", "notify event %u payload 0x%08x", eventId, payload);
        } else {
            jsim::say("fw->host", "notify event %u payload 0x%08x", eventId, payload);
        }
    });
    // Hooks run before sim::boot, so start-up settings they change are in place when the
    // firmware's main begins.
    for (auto hook : jsim::bootHooks()) {
        hook(gOpts);
    }
    jsim::say("sim", "JORVEX simulator: %s memory map, scenario \"%s\", %u ticks, firmware %s", 
              gOpts.mapMB == 512 ? "512 MB" : "1 GB", sc->name, gOpts.ticks,
              jorvex_firmware_main != nullptr ? "main" : "built-in platform boot");
    sim::boot(jsim::firmwareMain);
    jsim::flush();
    if (sim::host::attached()) {
        jsim::say("host", "attached after %u attempt(s)", sim::host::attachAttempts());
    }
    int rc = sc->run(gOpts);
    jsim::flush();
    jsim::say("sim", "end of run; tasks:");
    std::string report = sim::blockedReport();
    size_t pos = 0, nl;
    // The report is split so that each of its lines gets its own tick and source prefix.
    while ((nl = report.find('\n', pos)) != std::string::npos) {
        jsim::say("sim", "  %s", report.substr(pos, nl - pos).c_str());
        pos = nl + 1;
    }
    return rc;
}
