/*
 * Host kernel: the simulated host's memory seen twice, and the guard that
 * keeps firmware code off it except through the door (tarnos_host.h).
 *
 * One memory object (a memfd) is mapped at the host region's own address
 * (the view every pointer of the host points into) and once more elsewhere
 * (the view the door's copies use). While firmware code runs and the guard
 * is on, the first view has no access. The world opens it on its first touch
 * (the fault handler below sees who touched it) and it is closed again only
 * when firmware code next runs, so a run of firmware code that never meets
 * the world costs nothing, and one that calls a model through the bus costs
 * two mprotect calls and a fault.
 *
 * In the survey mode a firmware access is reported once per instruction and
 * then let through: the view opens for that one instruction (single step)
 * and closes again.
 */
#include "tarnos/host/tarnos_host_priv.h"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tarnos_host_priv {

namespace {

constexpr UInt32 kReadSlots = 64;
constexpr UInt32 kReadStack = 4;
constexpr UInt32 kSurveyPlaces = 512;
constexpr int kStopFrames = 24;
constexpr int kSurveyFrames = 10;

enum Mode : sig_atomic_t { MODE_OFF = 0, MODE_STOP = 1, MODE_SURVEY = 2 };

/* A door read of this activation: [lo, hi) of host memory, and (sanitizer
 * builds, which keep frame pointers) who read it. */
struct HostRead {
    UInt32 lo;
    UInt32 hi;
    void *by[kReadStack];
};

/* Plain globals, not function-local statics: the fault handler reads them. */
UInt8 *gBase;
UInt8 *gAlias;
UInt32 gSize;
int gFd = -1;
volatile sig_atomic_t gMode;     /* Mode; the guard is on unless MODE_OFF */
volatile sig_atomic_t gFirmware; /* firmware code runs (not the world) */
volatile sig_atomic_t gOpen = 1; /* the firmware's view has access */
volatile sig_atomic_t gStepping; /* survey: one firmware instruction runs with the view open */
bool gDefaultRead;
Mode gDefaultMode;
bool gHandlerInstalled;
struct sigaction gPrevSegv;
struct sigaction gPrevTrap;
HostRead gReads[kReadSlots];
UInt32 gNumReads;
/* Survey: the places reported so far, and the offences counted. */
uintptr_t gPlaces[kSurveyPlaces];
UInt32 gNumPlaces;
UInt32 gDirectCount;
UInt32 gDoubleCount;

void die(const char *what)
{
    fprintf(stderr, "tarnos host: host memory: %s\n", what);
    abort();
}

void protectView(bool open)
{
    if (mprotect(gBase, gSize, open ? (PROT_READ | PROT_WRITE) : PROT_NONE) != 0) {
        die("mprotect of the firmware's view failed");
    }
    gOpen = open ? 1 : 0;
}

bool inRegion(uintptr_t a)
{
    return gBase != nullptr && a >= reinterpret_cast<uintptr_t>(gBase) && a - reinterpret_cast<uintptr_t>(gBase) < gSize;
}

/* Survey: true the first time a place is seen. */
bool firstAt(uintptr_t place)
{
    for (UInt32 i = 0; i < gNumPlaces; i++) {
        if (gPlaces[i] == place) {
            return false;
        }
    }
    if (gNumPlaces == kSurveyPlaces) {
        return false;
    }
    gPlaces[gNumPlaces++] = place;
    return true;
}

const char *whoRuns()
{
    Kernel &k = K();
    if (k.inIsr) {
        return "an interrupt handler";
    }
    if (k.inBoot) {
        return "the boot routine";
    }
    if (k.running != nullptr) {
        return k.running->name.c_str();
    }
    return "firmware code";
}

/* One line per frame: symbolized by the sanitizer runtime where there is
 * one, else by the C library (names of exported symbols only). exactFirst:
 * the first address is the faulting instruction, not a return address. */
void printFrames(void *const *frames, int n, bool exactFirst)
{
    for (int i = 0; i < n; i++) {
#if JX_ASAN
        char line[512];
        /* A return address points after its call. */
        uintptr_t pc = reinterpret_cast<uintptr_t>(frames[i]) - ((i == 0 && exactFirst) ? 0u : 1u);
        __sanitizer_symbolize_pc(reinterpret_cast<void *>(pc), "%p %F %L", line, sizeof line);
        fprintf(stderr, "    #%d %s\n", i, line);
#else
        (void)exactFirst;
        fprintf(stderr, "    #%d ", i);
        fflush(stderr);
        backtrace_symbols_fd(&frames[i], 1, 2);
#endif
    }
}

int frameLimit() { return gMode == MODE_SURVEY ? kSurveyFrames : kStopFrames; }

/* The caller's stack, skipping `skip` frames of its own. */
__attribute__((noinline)) void printStackHere(int skip)
{
    void *frames[64];
    int n = backtrace(frames, 64);
    if (n > skip) {
        n = (n - skip < frameLimit()) ? n : skip + frameLimit();
        printFrames(frames + skip, n - skip, false);
    }
}

uintptr_t faultPc(const void *uctx)
{
    const ucontext_t *uc = static_cast<const ucontext_t *>(uctx);
#if defined(__i386__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#else
    (void)uc;
    return 0;
#endif
}

const char *faultKind(const void *uctx)
{
#if defined(__i386__) || defined(__x86_64__)
    const ucontext_t *uc = static_cast<const ucontext_t *>(uctx);
    return (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0 ? "write" : "read";
#else
    (void)uctx;
    return "access";
#endif
}

/* The x86 trap flag: one instruction, then SIGTRAP. */
bool setSingleStep(void *uctx, bool on)
{
#if defined(__i386__) || defined(__x86_64__)
    ucontext_t *uc = static_cast<ucontext_t *>(uctx);
    constexpr greg_t kTrapFlag = 0x100;
    uc->uc_mcontext.gregs[REG_EFL] = on ? (uc->uc_mcontext.gregs[REG_EFL] | kTrapFlag)
                                        : (uc->uc_mcontext.gregs[REG_EFL] & ~kTrapFlag);
    return true;
#else
    (void)uctx;
    (void)on;
    return false;
#endif
}

void reportDirectAccess(uintptr_t addr, const void *uctx)
{
    const uintptr_t pc = faultPc(uctx);
    fprintf(stderr,
            "\n==jorvex== direct access to host memory: %s of 0x%08lx (host memory +0x%lx) by firmware code in %s; "
            "firmware reaches host memory only through the door (common/src/jorv_hostMem.h)%s\n",
            faultKind(uctx), static_cast<unsigned long>(addr),
            static_cast<unsigned long>(addr - reinterpret_cast<uintptr_t>(gBase)), whoRuns(),
            gMode == MODE_SURVEY ? " [survey: reported once, let through]" : "");
    /* The unwinder crosses the signal frame: start at the faulting instruction. */
    void *frames[64];
    int n = backtrace(frames, 64);
    int from = 0;
    while (from < n && reinterpret_cast<uintptr_t>(frames[from]) != pc) {
        from++;
    }
    const bool found = from < n;
    if (!found) {
        from = 0;
        fprintf(stderr, "    (faulting pc %p)\n", reinterpret_cast<void *>(pc));
    }
    n = (n - from < frameLimit()) ? n : from + frameLimit();
    printFrames(frames + from, n - from, found);
    fflush(stderr);
}

void chain(const struct sigaction &prev, int sig, siginfo_t *info, void *uctx)
{
    if ((prev.sa_flags & SA_SIGINFO) != 0 && prev.sa_sigaction != nullptr) {
        prev.sa_sigaction(sig, info, uctx);
        return;
    }
    if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
        prev.sa_handler(sig);
        return;
    }
    /* Default action: the fault comes again and kills the process. */
    signal(sig, SIG_DFL);
}

void onSegv(int sig, siginfo_t *info, void *uctx)
{
    const uintptr_t addr = reinterpret_cast<uintptr_t>(info->si_addr);
    if (gMode != MODE_OFF && gOpen == 0 && inRegion(addr)) {
        if (gFirmware == 0) {
            protectView(true); /* the world: resume the access */
            return;
        }
        if (gMode == MODE_SURVEY && setSingleStep(uctx, true)) {
            gDirectCount++;
            if (firstAt(faultPc(uctx))) {
                reportDirectAccess(addr, uctx);
            }
            protectView(true);
            gStepping = 1;
            return;
        }
        reportDirectAccess(addr, uctx);
        abort();
    }
    chain(gPrevSegv, sig, info, uctx);
}

void onTrap(int sig, siginfo_t *info, void *uctx)
{
    if (gStepping != 0) {
        /* The firmware's access is done: close its view again. */
        gStepping = 0;
        setSingleStep(uctx, false);
        if (gMode != MODE_OFF && gFirmware != 0 && gOpen != 0) {
            protectView(false);
        }
        return;
    }
    chain(gPrevTrap, sig, info, uctx);
}

void atExit()
{
    /* The leak checker reads every global, the host region too. */
    if (gBase != nullptr && gOpen == 0) {
        protectView(true);
    }
    if (gDirectCount + gDoubleCount != 0) {
        fprintf(stderr, "==jorvex== host-memory survey: %u direct accesses, %u double fetches (%u places)\n",
                static_cast<unsigned>(gDirectCount), static_cast<unsigned>(gDoubleCount),
                static_cast<unsigned>(gNumPlaces));
    }
}

void installHandler()
{
    if (gHandlerInstalled) {
        return;
    }
    gHandlerInstalled = true;
    /* Loads the unwinder now, not first inside the fault handler. */
    void *warm[4];
    (void)backtrace(warm, 4);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = onSegv;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGSEGV, &sa, &gPrevSegv) != 0) {
        die("sigaction failed");
    }
    sa.sa_sigaction = onTrap;
    if (sigaction(SIGTRAP, &sa, &gPrevTrap) != 0) {
        die("sigaction failed");
    }
    atexit(atExit);
}

int newObject(UInt32 size)
{
    int fd = memfd_create("jorvex-host-memory", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        die("memfd_create/ftruncate failed");
    }
    return fd;
}

UInt8 *mapAlias(int fd, UInt32 size)
{
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        die("mmap of the door's view failed");
    }
#if JX_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#endif
    return static_cast<UInt8 *>(p);
}

void mapBase(int fd, int prot)
{
    if (mmap(gBase, gSize, prot, MAP_SHARED | MAP_FIXED, fd, 0) != gBase) {
        die("mmap over the host region failed");
    }
}

/* A forked child (a death test) gets its own copy: a shared object would
 * let the child's writes show up in the parent's host memory. */
void afterForkInChild()
{
    if (gBase == nullptr) {
        return;
    }
    int fd = newObject(gSize);
    UInt8 *alias = mapAlias(fd, gSize);
    memcpy(alias, gAlias, gSize);
    mapBase(fd, gOpen != 0 ? (PROT_READ | PROT_WRITE) : PROT_NONE);
    munmap(gAlias, gSize);
    close(gFd);
    gAlias = alias;
    gFd = fd;
}

Mode defaultMode()
{
    if (!gDefaultRead) {
        gDefaultRead = true;
        const char *v = getenv("JORVEX_HOSTMEM_GUARD");
        if (v == nullptr || strcmp(v, "0") == 0) {
            gDefaultMode = MODE_OFF;
        } else if (strcmp(v, "1") == 0) {
            gDefaultMode = MODE_STOP;
        } else if (strcmp(v, "survey") == 0) {
            gDefaultMode = MODE_SURVEY;
        } else {
            gDefaultMode = MODE_OFF;
            fprintf(stderr, "tarnos host: JORVEX_HOSTMEM_GUARD=%s: 0 (off), 1 (on) or survey; the guard stays off\n",
                    v);
        }
    }
    return gDefaultMode;
}

/* Brings the view's access in line with who runs. */
void settle()
{
    if (gBase == nullptr) {
        return;
    }
    if (gMode == MODE_OFF) {
        if (gOpen == 0) {
            protectView(true);
        }
        return;
    }
    installHandler();
    if (gFirmware != 0 && gOpen != 0) {
        protectView(false);
    }
}

void setMode(Mode m)
{
    if (gMode != m) {
        gNumReads = 0;
    }
    gMode = m;
    settle();
}

/* Who called the door: a few frames up the frame-pointer chain (sanitizer
 * builds keep frame pointers; the chain ends at a coroutine's first frame). */
#if JX_ASAN
__attribute__((noinline)) void noteCallers(void **by)
{
    void **fp = static_cast<void **>(__builtin_frame_address(0));
    for (UInt32 i = 0; i < kReadStack; i++) {
        by[i] = nullptr;
    }
    /* Skip this function, the read's note and the seam: from the door's
     * caller on. */
    for (UInt32 i = 0; i < kReadStack + 3u && fp != nullptr; i++) {
        void **next = static_cast<void **>(fp[0]);
        if (i >= 3u) {
            by[i - 3u] = fp[1];
        }
        if (next <= fp || reinterpret_cast<uintptr_t>(next) - reinterpret_cast<uintptr_t>(fp) > HOST_STACK_SIZE) {
            break;
        }
        fp = next;
    }
}
#else
void noteCallers(void **by)
{
    for (UInt32 i = 0; i < kReadStack; i++) {
        by[i] = nullptr;
    }
}
#endif

__attribute__((noinline)) void reportDoubleFetch(UInt32 lo, UInt32 hi, const HostRead &first)
{
    fprintf(stderr,
            "\n==jorvex== double fetch of host bytes 0x%08x..0x%08x by firmware code in %s: read again in one "
            "activation (first read 0x%08x..0x%08x); the host may have rewritten them in between, so copy the "
            "record once and use the copy%s\n",
            static_cast<unsigned>(lo), static_cast<unsigned>(hi - 1u), whoRuns(), static_cast<unsigned>(first.lo),
            static_cast<unsigned>(first.hi - 1u), gMode == MODE_SURVEY ? " [survey: reported once]" : "");
    fprintf(stderr, "  this read:\n");
    printStackHere(3); /* from the door's seam on */
    UInt32 n = 0;
    while (n < kReadStack && first.by[n] != nullptr) {
        n++;
    }
    if (n != 0) {
        fprintf(stderr, "  the first read:\n");
        printFrames(first.by, static_cast<int>(n), false);
    }
    fflush(stderr);
}

void forgetRead(UInt32 i) { gReads[i] = gReads[--gNumReads]; }

} // namespace

bool hostGuardSetFirmware(bool firmware, bool newActivation)
{
    const bool prev = gFirmware != 0;
    gFirmware = firmware ? 1 : 0;
    if (firmware && gMode != MODE_OFF) {
        if (newActivation) {
            gNumReads = 0;
        }
        if (gOpen != 0 && gBase != nullptr) {
            protectView(false);
        }
    }
    return prev;
}

void hostGuardNewActivation()
{
    if (gFirmware != 0) {
        gNumReads = 0;
    }
}

void hostGuardOpenForWorld()
{
    if (gOpen == 0 && gFirmware == 0 && gBase != nullptr) {
        protectView(true);
    }
}

UInt8 *hostMemAlias(UInt32 addr, UInt32 size)
{
    if (gBase == nullptr) {
        return nullptr;
    }
    const UInt32 base = Jorv_ptrToAddr(gBase);
    if (addr < base || size > gSize || addr - base > gSize - size) {
        return nullptr;
    }
    return gAlias + (addr - base);
}

void hostMemNoteRead(UInt32 addr, UInt32 size)
{
    if (gMode == MODE_OFF || gFirmware == 0 || size == 0) {
        return;
    }
    HostRead now;
    now.lo = addr;
    now.hi = addr + size; /* whole in the region: no wrap */
    noteCallers(now.by);
    for (UInt32 i = 0; i < gNumReads; i++) {
        const HostRead &r = gReads[i];
        if (now.lo < r.hi && r.lo < now.hi) {
            const UInt32 lo = now.lo > r.lo ? now.lo : r.lo;
            const UInt32 hi = now.hi < r.hi ? now.hi : r.hi;
            if (gMode != MODE_SURVEY) {
                reportDoubleFetch(lo, hi, r);
                abort();
            }
            gDoubleCount++;
            if (firstAt(reinterpret_cast<uintptr_t>(now.by[0]))) {
                reportDoubleFetch(lo, hi, r);
            }
            break;
        }
    }
    if (gNumReads < kReadSlots) {
        gReads[gNumReads++] = now; /* full: this activation records no more */
    }
}

void hostMemNoteWrite(UInt32 addr, UInt32 size)
{
    if (gMode == MODE_OFF || gFirmware == 0 || size == 0) {
        return;
    }
    /* Bytes the firmware wrote itself may be read back. */
    const UInt32 hi = addr + size;
    for (UInt32 i = 0; i < gNumReads; i++) {
        HostRead &r = gReads[i];
        if (!(addr < r.hi && r.lo < hi)) {
            continue;
        }
        if (addr <= r.lo && hi >= r.hi) {
            forgetRead(i);
            i--; /* the last one moved here */
        } else if (addr <= r.lo) {
            r.lo = hi;
        } else if (hi >= r.hi) {
            r.hi = addr;
        } else if (gNumReads < kReadSlots) {
            HostRead &tail = gReads[gNumReads++];
            tail = r;
            tail.lo = hi;
            r.hi = addr;
        } else {
            r.hi = addr; /* no room for the tail: forget it */
        }
    }
}

} // namespace tarnos_host_priv

namespace tarnos_host {

void mapHostMemory(void *base, UInt32 size)
{
    UInt8 *b = static_cast<UInt8 *>(base);
    if (gBase != nullptr) {
        if (gBase != b || gSize != size) {
            die("a second host region");
        }
        return;
    }
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if (b == nullptr || size == 0 || (reinterpret_cast<uintptr_t>(b) % page) != 0 || (size % page) != 0) {
        die("the host region must be whole pages");
    }
    gFd = newObject(size);
    gAlias = mapAlias(gFd, size);
    memcpy(gAlias, b, size);
    gBase = b;
    gSize = size;
    mapBase(gFd, PROT_READ | PROT_WRITE);
    gOpen = 1;
    pthread_atfork(nullptr, nullptr, afterForkInChild);
    if (!gDefaultRead) {
        gMode = defaultMode();
    }
    settle();
}

void setHostMemGuard(bool on)
{
    (void)defaultMode(); /* read now: a later reset returns to it, not to this */
    setMode(on ? MODE_STOP : MODE_OFF);
}

bool hostMemGuard() { return gMode != MODE_OFF; }

void resetHostMemGuard()
{
    gFirmware = 0;
    gNumReads = 0;
    setMode(defaultMode());
}

WorldScope::WorldScope() : firmware_(hostGuardSetFirmware(false, false)) {}

WorldScope::~WorldScope() { hostGuardSetFirmware(firmware_, false); }

} // namespace tarnos_host
