/*
 * Host kernel: the stretch probe. On the Cortex-M3 every handler runs at one
 * priority, so a handler run holds off every other interrupt just as a mask
 * does: both are stretches with interrupts held off. Under callgrind
 * (--collect-atstart=no) the probe collects each stretch alone and writes it
 * as a dump of its own; the simulation's own work inside it (the register
 * models behind an access, interrupt delivery, the host's side, the
 * host-memory guard) is left out, so what a dump holds is the firmware, the
 * library code it calls and the kernel's own code.
 */
#include "tarnos/host/tarnos_host_priv.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TARNOS_HOST_CALLGRIND 1
#endif
#endif

namespace {
/* The stretch probe itself (gStretchOn also while a window is open). */
bool gStretches = false;
}

namespace {

struct Probe {
    UInt32 seq = 0;       /* stretches begun in this run (their numbers) */
    UInt32 written = 0;   /* stretches ended */
    UInt32 handler = 0;   /* the handler run's stretch, 0: none runs */
    IsrKind kind = IsrKind::Line;
    Int32 line = -1;
    bool window = false;  /* a window of its own is open (openWindow) */
    bool collecting = false;
    char label[160] = {};
};
Probe gP;

bool isMasked(const IrqState &s) { return s.disabled || s.mask != 0; }

void setCollect(bool want)
{
    if (want == gP.collecting) {
        return;
    }
    gP.collecting = want;
#ifdef TARNOS_HOST_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

void dump()
{
#ifdef TARNOS_HOST_CALLGRIND
    CALLGRIND_DUMP_STATS_AT(gP.label);
#endif
}

/* Who holds a masked section, for its label. */
const char *holder()
{
    const Kernel &k = K();
    if (inMainCtx()) {
        return "the world";
    }
    if (k.running != nullptr && gCur == &k.running->ctx) {
        return k.running->name.c_str();
    }
    return "a context";
}

/* Ends what is collected now as one part of a stretch. */
void endPart(UInt32 id, const char *what, UInt32 part, bool last)
{
    setCollect(false);
    snprintf(gP.label, sizeof gP.label, "stretch %u %s part %u%s", static_cast<unsigned>(id), what,
             static_cast<unsigned>(part), last ? "" : " (switched out)");
    dump();
}

} // namespace

namespace {

void stretchUpdate()
{
    /* A window collects the firmware's contexts, not the world's. */
    const bool open = gStretches ? ((gP.handler != 0u) || (gCur->stretchId != 0u))
                                 : (gP.window && (!inMainCtx() || K().inIsr));
    setCollect(open && (gCur->leaveOut == 0u));
}

void stretchMasked()
{
    const Kernel &k = K();
    if (!gStretches || k.inIsr || k.inBoot || (gCur->stretchId != 0u) || !isMasked(gCur->irq)) {
        return;
    }
    gCur->stretchId = ++gP.seq;
    gCur->stretchPart = 1u;
    stretchUpdate();
}

void stretchRestored()
{
    if ((gCur->stretchId == 0u) || K().inIsr || isMasked(gCur->irq)) {
        return;
    }
    setCollect(false); /* before the probe's own work */
    if (gStretches) {
        char what[96];
        snprintf(what, sizeof what, "mask in %s", holder());
        endPart(gCur->stretchId, what, gCur->stretchPart, true);
        gP.written++;
    }
    gCur->stretchId = 0u;
    stretchUpdate();
}

void stretchIsrEnter(IsrKind kind, Int32 line)
{
    if (!gStretches) {
        if (gP.window) {
            stretchUpdate();
        }
        return;
    }
    gP.handler = ++gP.seq;
    gP.kind = kind;
    gP.line = line;
    stretchUpdate();
}

void stretchIsrExit()
{
    if (gP.handler == 0u) {
        if (gP.window) {
            setCollect(false); /* the handler's context decides again after it */
        }
        return;
    }
    setCollect(false);
    char what[64];
    switch (gP.kind) {
    case IsrKind::Line:
        snprintf(what, sizeof what, "handler of line %d", static_cast<int>(gP.line));
        break;
    case IsrKind::Clock:
        snprintf(what, sizeof what, "clock function");
        break;
    case IsrKind::Soft:
        snprintf(what, sizeof what, "notify callback");
        break;
    }
    endPart(gP.handler, what, 1u, true);
    gP.written++;
    gP.handler = 0u;
    stretchUpdate();
}

void stretchLeaving()
{
    const bool was = gP.collecting;
    setCollect(false);
    if (gStretches && (gCur->stretchId != 0u) && was) {
        char what[96];
        snprintf(what, sizeof what, "mask in %s", holder());
        endPart(gCur->stretchId, what, gCur->stretchPart, false);
        gCur->stretchPart++;
    }
}

void stretchResumed()
{
    if (gStretchOn) {
        stretchUpdate();
    }
}

/* Texts the system print got inside a handler or with interrupts masked:
 * recorded for a test (recordHeldOffPrints), and with
 * JORVEX_PRINT_SURVEY=FILE noted once each and appended to FILE at exit
 * (their first line, cut): where the firmware prints with interrupts held
 * off. */
bool gRecordHeldOff = false;
std::vector<std::string> *gHeldOff;
std::set<std::string> *gSurvey;
const char *gSurveyFile;

void writeSurvey()
{
    const int fd = open(gSurveyFile, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) {
        return;
    }
    for (const std::string &line : *gSurvey) {
        const std::string out = line + "\n";
        (void)!write(fd, out.data(), out.size());
    }
    close(fd);
}

bool surveyOn()
{
    static int asked = -1;
    if (asked < 0) {
        gSurveyFile = getenv("JORVEX_PRINT_SURVEY");
        asked = (gSurveyFile != nullptr && gSurveyFile[0] != '\0') ? 1 : 0;
        if (asked != 0) {
            gSurvey = new std::set<std::string>();
            atexit(writeSurvey);
        }
    }
    return asked != 0;
}

void stretchNotePrint(const char *text)
{
    const bool survey = surveyOn();
    const Kernel &k = K();
    const char *where = k.inIsr ? "in a handler" : (isMasked(gCur->irq) ? "masked" : nullptr);
    if (where == nullptr) {
        return;
    }
    if (gRecordHeldOff) {
        gHeldOff->push_back(text);
    }
    if (survey) {
        std::string first(text, strcspn(text, "\n"));
        if (first.size() > 160u) {
            first.resize(160u);
        }
        gSurvey->insert(std::string(where) + "\t" + first);
    }
}

/* The kernel and the object files reach the probe through the table. */
void installHooks()
{
    gStretchHooks = StretchHooks{stretchUpdate, stretchMasked,  stretchRestored, stretchIsrEnter,
                                 stretchIsrExit, stretchLeaving, stretchResumed,  stretchNotePrint};
    gPrintsNoted = gRecordHeldOff || surveyOn();
}

} // namespace

namespace tarnos_host {

void setStretchProbe(bool on)
{
    installHooks();
    closeWindow(nullptr);
    if (!on) {
        /* Switched off inside a stretch: stop collecting, write nothing. */
        const bool was = gP.collecting;
        setCollect(false);
        gP.handler = 0u;
        gP.window = false;
        gMainCtx.stretchId = 0u;
        for (Tarnos_Task *t : K().tasks) {
            t->ctx.stretchId = 0u;
        }
#ifdef TARNOS_HOST_CALLGRIND
        if (was) {
            CALLGRIND_ZERO_STATS;
        }
#else
        (void)was;
#endif
    } else if (!gStretches) {
        /* The numbers go on: a dump's number stays unique in the run. */
        gP.written = 0u;
    }
    gStretches = on;
    gStretchOn = on;
}

UInt32 stretchProbeCount() { return gP.written; }

void recordHeldOffPrints(bool on)
{
    if (gHeldOff == nullptr) {
        gHeldOff = new std::vector<std::string>();
    }
    gHeldOff->clear();
    gRecordHeldOff = on;
    installHooks();
}

std::vector<std::string> heldOffPrints()
{
    return (gHeldOff != nullptr) ? *gHeldOff : std::vector<std::string>();
}

bool stretchProbeCollects() { return gP.collecting; }

void openWindow()
{
    installHooks();
    if (!gStretches && !gP.window) {
        gP.window = true;
        gStretchOn = true;
        stretchUpdate();
    }
}

void closeWindow(const char *what)
{
    if (!gP.window) {
        return;
    }
    gP.window = false;
    gStretchOn = gStretches;
    setCollect(false);
    if (what != nullptr) {
        snprintf(gP.label, sizeof gP.label, "window %s", what);
        dump();
    }
}

bool stretchProbeFromEnvironment()
{
    const char *v = getenv("JORVEX_STRETCH_PROBE");
    return (v != nullptr) && (strcmp(v, "1") == 0);
}

SimulationWork::SimulationWork() { leaveOutBegin(); }

SimulationWork::~SimulationWork() { leaveOutEnd(); }

} // namespace tarnos_host
