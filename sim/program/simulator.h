/*
 * The simulator program jorvex-sim: boots the firmware in the host
 * simulation, plays the host processor and prints a transcript.
 *
 * Extending it: write a scenario (what the host does after boot) in its own
 * source file, register it with a static JSIM_SCENARIO(...) and add the file
 * to the jorvex-sim SOURCES in sim/CMakeLists.txt. Run it with
 * `tools/sim --scenario <name>`. Boot hooks run after the power-on reset and
 * before the firmware boots (e.g. to choose the memory map).
 */
#ifndef SIM_SIMULATOR_H
#define SIM_SIMULATOR_H

#include <string>
#include <vector>

#include "tarnos/tarnos_std.h"

namespace jsim {

struct Options {
    UInt32 mapMB = 512;           /* --map 512M | 1G */
    UInt32 ticks = 1000;          /* --ticks N: virtual time the scenario runs */
    UInt32 attachAfter = 0;       /* --attach-after N: host ready after N failed attaches */
    std::string board;            /* --board NAME: board profile on I2C bus 2 (empty: none chosen) */
    std::string scenario = "host-session"; /* boot + a short host session */
    std::vector<std::string> args; /* arguments after "--", for the scenario */
};

const Options &options();

struct Scenario {
    const char *name;
    const char *help;
    /* Runs after boot; plays the host. Returns the exit status. */
    int (*run)(const Options &opts);
};

bool registerScenario(const Scenario &s);
bool registerBootHook(void (*hook)(const Options &opts));

#define JSIM_CAT2(a, b) a##b
#define JSIM_CAT(a, b) JSIM_CAT2(a, b)
/* JSIM_SCENARIO("name", "one-line help", runFunction); */
#define JSIM_SCENARIO(name, help, fn) \
    static const bool JSIM_CAT(jsimScenario_, __LINE__) = ::jsim::registerScenario(::jsim::Scenario{name, help, fn})

/* Runs the firmware for ticks of virtual time (or until quiet when the
 * firmware has nothing left to do), printing the transcript as it goes. */
void run(UInt32 ticks);
/* Prints what the firmware printed / logged since the last flush. */
void flush();
/* A transcript line: "[tick] who: text". */
void say(const char *who, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

} // namespace jsim

#endif
