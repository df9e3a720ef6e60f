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
 *
 * The door's reads are kept per host command, from its arrival to its
 * answer: the arrival's reads (in the notify callback) go with the queue
 * entry the command waits in, and join the task that takes it; while a task
 * serves a command, its reads in every activation are that command's. Code
 * that serves no command keeps one activation's reads.
 */
#include "tarnos/host/tarnos_host_priv.h"

#include <execinfo.h> /* symbols without the sanitizer runtime */
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

/* The program's own code (the linker's symbols). */
extern "C" char __executable_start[];
extern "C" char etext[];

namespace tarnos_host_priv {

namespace {

constexpr UInt32 kReadStack = HOST_READ_STACK;
constexpr UInt32 kSurveyPlaces = 512;
constexpr int kStopFrames = 24;
constexpr int kSurveyFrames = 10;

using Mode = HostGuardMode;

/* Plain globals, not function-local statics: the fault handler reads them
 * (with the view's state, tarnos_host_hostview.cpp). */
UInt8 *gAlias;
int gFd = -1;
volatile sig_atomic_t gStepping; /* survey: one firmware instruction runs with the view open */
bool gDefaultRead;
Mode gDefaultMode;
bool gHandlerInstalled;
struct sigaction gPrevSegv;
struct sigaction gPrevTrap;
/* The door reads of code that serves no host command (an interrupt
 * handler, a driver's own task, a clock function): one activation's. */
HostReads gActivationReads;
UInt32 gActivationReadsOf; /* the activation they belong to */
/* A command arriving (the notify callback): its reads until it is queued,
 * in the activation it arrives in. */
HostReads gArrival;
bool gArriving;
UInt32 gArrivalOf;
/* Commands waiting for their task, by the queue entry that holds them. */
std::map<const void *, HostReads> *gQueued;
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

bool inRegion(uintptr_t a)
{
    return gViewBase != nullptr && a >= reinterpret_cast<uintptr_t>(gViewBase) && a - reinterpret_cast<uintptr_t>(gViewBase) < gViewSize;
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
        static char task[96];
        snprintf(task, sizeof task, "task \"%s\"", k.running->name.c_str());
        return task;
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

int frameLimit() { return gGuardMode == MODE_SURVEY ? kSurveyFrames : kStopFrames; }

/* The stack the running context's frames lie in (a coroutine's, or the
 * process's own for the main context), so that a walk never leaves it. */
uintptr_t gMainStackLo;
uintptr_t gMainStackHi;

void stackBounds(uintptr_t *lo, uintptr_t *hi)
{
    if (gCur != &gMainCtx && gCur->stack != nullptr) {
        *lo = reinterpret_cast<uintptr_t>(gCur->stack);
        *hi = *lo + HOST_STACK_SIZE;
        return;
    }
    *lo = gMainStackLo;
    *hi = gMainStackHi;
}

/* pc, then the return addresses along the frame-pointer chain from fp
 * (sanitizer builds keep frame pointers; elsewhere the walk ends early).
 * Every frame is checked against the stack before it is read: this runs in
 * the fault handler, where the unwinder of the C library is not safe. */
int walkFrames(uintptr_t pc, uintptr_t fp, void **out, int max)
{
    uintptr_t lo;
    uintptr_t hi;
    stackBounds(&lo, &hi);
    int n = 0;
    if (pc != 0 && n < max) {
        out[n++] = reinterpret_cast<void *>(pc);
    }
    while (n < max && fp >= lo && fp + 2u * sizeof(uintptr_t) <= hi && (fp % sizeof(uintptr_t)) == 0) {
        const uintptr_t *frame = reinterpret_cast<const uintptr_t *>(fp);
        if (frame[1] == 0) {
            break; /* a coroutine's first frame */
        }
        out[n++] = reinterpret_cast<void *>(frame[1]);
        if (frame[0] <= fp) {
            break;
        }
        fp = frame[0];
    }
    return n;
}

/* Return addresses of the caller's stack, the first `skip` dropped. */
__attribute__((noinline)) int framesHere(int skip, void **out, int max)
{
    void *frames[kStopFrames + 8];
    const int want = (max + skip + 1 < kStopFrames + 8) ? max + skip + 1 : kStopFrames + 8;
    const int n = walkFrames(0, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)), frames, want);
    int k = 0;
    for (int i = skip + 1; i < n && k < max; i++) {
        out[k++] = frames[i];
    }
    return k;
}

/* A register of the interrupted code. */
enum class Reg { Pc, Sp, Fp };

uintptr_t faultReg(const void *uctx, Reg r)
{
#if defined(__i386__) || defined(__x86_64__)
    const ucontext_t *uc = static_cast<const ucontext_t *>(uctx);
#if defined(__i386__)
    static const int kIndex[] = {REG_EIP, REG_ESP, REG_EBP};
#else
    static const int kIndex[] = {REG_RIP, REG_RSP, REG_RBP};
#endif
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[kIndex[static_cast<int>(r)]]);
#else
    (void)uctx;
    (void)r;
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

bool inProgram(const void *pc)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(pc);
    return a >= reinterpret_cast<uintptr_t>(__executable_start) && a < reinterpret_cast<uintptr_t>(etext);
}

/* The faulting instruction and the return addresses above it. */
int faultFrames(const void *uctx, void **frames, int max)
{
    const uintptr_t pc = faultReg(uctx, Reg::Pc);
    const uintptr_t fp = faultReg(uctx, Reg::Fp);
    /* A library function without a frame of its own (memcpy) leaves its
     * caller out of the chain: its return address is the first word into
     * the program's code between the stack pointer and the caller's frame. */
    const uintptr_t textLo = reinterpret_cast<uintptr_t>(__executable_start);
    const uintptr_t textHi = reinterpret_cast<uintptr_t>(etext);
    const bool inLibrary = !inProgram(reinterpret_cast<void *>(pc));
    int n = walkFrames(pc, fp, frames, max - (inLibrary ? 1 : 0));
    uintptr_t lo;
    uintptr_t hi;
    stackBounds(&lo, &hi);
    const uintptr_t sp = faultReg(uctx, Reg::Sp);
    if (inLibrary && n >= 1 && sp >= lo && (sp % sizeof(uintptr_t)) == 0) {
        const uintptr_t end = (fp > sp && fp <= hi) ? fp : ((sp + 256u < hi) ? sp + 256u : hi);
        for (uintptr_t a = sp; a + sizeof(uintptr_t) <= end; a += sizeof(uintptr_t)) {
            const uintptr_t w = *reinterpret_cast<const uintptr_t *>(a);
            if (w >= textLo && w < textHi) {
                for (int i = n; i > 1; i--) {
                    frames[i] = frames[i - 1];
                }
                frames[1] = reinterpret_cast<void *>(w);
                n++;
                break;
            }
        }
    }
    return n;
}

/* A place: the first `depth` frames (one memcpy serves many callers). */
uintptr_t placeOf(void *const *frames, int n, int depth)
{
    uintptr_t place = 0;
    for (int i = 0; i < n && i < depth; i++) {
        place = place * 31u + reinterpret_cast<uintptr_t>(frames[i]);
    }
    return place;
}

void reportDirectAccess(uintptr_t addr, const void *uctx, void *const *frames, int n)
{
    fprintf(stderr,
            "\n==jorvex== direct access to host memory: %s of 0x%08lx (host memory +0x%lx) by firmware code in %s; "
            "firmware reaches host memory only through the door (common/src/jorv_hostMem.h)%s\n",
            faultKind(uctx), static_cast<unsigned long>(addr),
            static_cast<unsigned long>(addr - reinterpret_cast<uintptr_t>(gViewBase)), whoRuns(),
            gGuardMode == MODE_SURVEY ? " [survey: reported once, let through]" : "");
    printFrames(frames, n, true);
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
    if (gGuardMode != MODE_OFF && gViewOpen == 0 && inRegion(addr)) {
        if (gFirmwareRuns == 0) {
            protectViewOnReturn(uctx, true); /* the world: resume the access */
            return;
        }
        void *frames[kStopFrames];
        const int n = faultFrames(uctx, frames, frameLimit());
        if (gGuardMode == MODE_SURVEY && setSingleStep(uctx, true)) {
            gDirectCount++;
            /* An instruction of the firmware's own is the place; in a library
             * function, its caller too. */
            if (firstAt(placeOf(frames, n, (n > 0 && inProgram(frames[0])) ? 1 : 2))) {
                reportDirectAccess(addr, uctx, frames, n);
            }
            protectViewOnReturn(uctx, true);
            gStepping = 1;
            return;
        }
        reportDirectAccess(addr, uctx, frames, n);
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
        if (gGuardMode != MODE_OFF && gFirmwareRuns != 0 && gViewOpen != 0) {
            protectViewOnReturn(uctx, false);
        }
        return;
    }
    chain(gPrevTrap, sig, info, uctx);
}

void atExit()
{
    /* The leak checker reads every global, the host region too. */
    if (gViewBase != nullptr && gViewOpen == 0) {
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
    pthread_attr_t attr;
    void *stack = nullptr;
    size_t stackSize = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        (void)pthread_attr_getstack(&attr, &stack, &stackSize);
        pthread_attr_destroy(&attr);
    }
    gMainStackLo = reinterpret_cast<uintptr_t>(stack);
    gMainStackHi = gMainStackLo + stackSize;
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
    if (mmap(gViewBase, gViewSize, prot, MAP_SHARED | MAP_FIXED, fd, 0) != gViewBase) {
        die("mmap over the host region failed");
    }
}

/* A forked child (a death test) gets its own copy: a shared object would
 * let the child's writes show up in the parent's host memory. */
void afterForkInChild()
{
    if (gViewBase == nullptr) {
        return;
    }
    int fd = newObject(gViewSize);
    UInt8 *alias = mapAlias(fd, gViewSize);
    memcpy(alias, gAlias, gViewSize);
    mapBase(fd, hostViewProtection());
    hostViewMapped(false);
    munmap(gAlias, gViewSize);
    close(gFd);
    gAlias = alias;
    gFd = fd;
}

Mode defaultMode()
{
    if (!gDefaultRead) {
        gDefaultRead = true;
        const char *v = getenv("JORVEX_HOSTMEM_GUARD");
        if (v != nullptr && strcmp(v, "0") == 0) {
            gDefaultMode = MODE_OFF;
        } else if (v == nullptr || strcmp(v, "1") == 0) {
            gDefaultMode = MODE_STOP;
        } else if (strcmp(v, "survey") == 0) {
            gDefaultMode = MODE_SURVEY;
        } else {
            gDefaultMode = MODE_STOP;
            fprintf(stderr, "tarnos host: JORVEX_HOSTMEM_GUARD=%s: 0 (off), 1 (on) or survey; the guard stays on\n",
                    v);
        }
    }
    return gDefaultMode;
}

/* Brings the view's access in line with who runs. */
void settle()
{
    if (gViewBase == nullptr) {
        return;
    }
    if (gGuardMode == MODE_OFF) {
        if (gViewOpen == 0) {
            protectView(true);
        }
        return;
    }
    installHandler();
    if (gFirmwareRuns != 0 && gViewOpen != 0) {
        protectView(false);
    }
}

/* One part, nothing read (the vectors keep their room). */
void startAfresh(HostReads &r)
{
    r.parts.resize(1);
    r.parts[0].clear();
}

std::map<const void *, HostReads> &queued()
{
    if (gQueued == nullptr) {
        gQueued = new std::map<const void *, HostReads>(); /* never destroyed, like the kernel state */
    }
    return *gQueued;
}

void setMode(Mode m)
{
    if (gGuardMode != m) {
        startAfresh(gActivationReads);
    }
    gGuardMode = m;
    settle();
}

/* Who called the door, from the door on (not the read's note or the seam). */
void noteCallers(void **by)
{
    const int n = framesHere(2, by, static_cast<int>(kReadStack));
    for (UInt32 i = static_cast<UInt32>(n); i < kReadStack; i++) {
        by[i] = nullptr;
    }
}

__attribute__((noinline)) void reportDoubleFetch(UInt32 lo, UInt32 hi, const HostRead &first, bool command)
{
    fprintf(stderr,
            "\n==jorvex== double fetch of host bytes 0x%08x..0x%08x by firmware code in %s: read again %s "
            "(first read 0x%08x..0x%08x); the host may have rewritten them in between, so copy the "
            "record once and use the copy%s\n",
            static_cast<unsigned>(lo), static_cast<unsigned>(hi - 1u), whoRuns(),
            command ? "by one host command, from its arrival to its answer" : "in one activation",
            static_cast<unsigned>(first.lo), static_cast<unsigned>(first.hi - 1u),
            gGuardMode == MODE_SURVEY ? " [survey: reported once]" : "");
    fprintf(stderr, "  this read:\n");
    void *frames[kStopFrames];
    /* From the door on (not this report, the read's note or the seam). */
    printFrames(frames, framesHere(2, frames, frameLimit()), false);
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

/* The record the running code's reads join: the arriving command's (until
 * it is queued, in the activation it arrived in), the command the running
 * task serves (across all its activations), or else the activation's.
 * *command: a command's. */
HostReads &currentReads(bool *command)
{
    *command = true;
    if (gArriving && gArrivalOf == gActivation) {
        return gArrival;
    }
    gArriving = false;
    Tarnos_Task *t = current();
    if (t != nullptr && t->hostCommand && gCur == &t->ctx) {
        return t->hostReads;
    }
    *command = false;
    if (gActivationReadsOf != gActivation || gActivationReads.parts.empty()) {
        gActivationReadsOf = gActivation;
        startAfresh(gActivationReads);
    }
    return gActivationReads;
}

} // namespace

UInt8 *hostMemAlias(UInt32 addr, UInt32 size)
{
    if (gViewBase == nullptr) {
        return nullptr;
    }
    const UInt32 base = Jorv_ptrToAddr(gViewBase);
    if (addr < base || size > gViewSize || addr - base > gViewSize - size) {
        return nullptr;
    }
    return gAlias + (addr - base);
}

void hostMemNoteRead(UInt32 addr, UInt32 size)
{
    if (gGuardMode == MODE_OFF || gFirmwareRuns == 0 || size == 0) {
        return;
    }
    bool command = false;
    std::vector<HostRead> &part = currentReads(&command).parts.back();
    HostRead now;
    now.lo = addr;
    now.hi = addr + size; /* whole in the region: no wrap */
    noteCallers(now.by);
    for (const HostRead &r : part) {
        if (now.lo < r.hi && r.lo < now.hi) {
            const UInt32 lo = now.lo > r.lo ? now.lo : r.lo;
            const UInt32 hi = now.hi < r.hi ? now.hi : r.hi;
            if (gGuardMode != MODE_SURVEY) {
                reportDoubleFetch(lo, hi, r, command);
                abort();
            }
            gDoubleCount++;
            if (firstAt(placeOf(now.by, static_cast<int>(kReadStack), 3))) {
                reportDoubleFetch(lo, hi, r, command);
            }
            break;
        }
    }
    part.push_back(now);
}

void hostMemNoteWrite(UInt32 addr, UInt32 size)
{
    if (gGuardMode == MODE_OFF || gFirmwareRuns == 0 || size == 0) {
        return;
    }
    bool command = false;
    HostReads &reads = currentReads(&command);
    /* Bytes the firmware wrote itself may be read back, in every part. */
    const UInt32 hi = addr + size;
    for (std::vector<HostRead> &part : reads.parts) {
        for (size_t i = 0; i < part.size(); i++) {
            HostRead &r = part[i];
            if (!(addr < r.hi && r.lo < hi)) {
                continue;
            }
            if (addr <= r.lo && hi >= r.hi) {
                part[i] = part.back(); /* forgotten: the last one moves here */
                part.pop_back();
                i--;
            } else if (addr <= r.lo) {
                r.lo = hi;
            } else if (hi >= r.hi) {
                r.hi = addr;
            } else {
                HostRead tail = r;
                tail.lo = hi;
                r.hi = addr;
                part.push_back(tail);
            }
        }
    }
}

void hostMemCommandArrives()
{
    gArriving = true;
    gArrivalOf = gActivation;
    startAfresh(gArrival);
}

void hostMemCommandQueued(const void *key)
{
    if (gArriving && gArrivalOf == gActivation) {
        queued()[key] = std::move(gArrival);
    } else {
        queued().erase(key);
    }
    gArriving = false;
}

void hostMemCommandRuns(const void *key)
{
    Tarnos_Task *t = current();
    if (t == nullptr) {
        return;
    }
    auto it = queued().find(key);
    if (it != queued().end()) {
        t->hostReads = std::move(it->second);
        queued().erase(it);
    } else {
        t->hostReads.parts.clear(); /* its arrival was not seen (the guard was off) */
    }
    if (t->hostReads.parts.empty()) {
        startAfresh(t->hostReads);
    }
    t->hostCommand = true;
}

void hostMemCommandAnswered()
{
    Tarnos_Task *t = current();
    if (t != nullptr) {
        t->hostCommand = false;
        startAfresh(t->hostReads);
    }
}

void hostMemPartBegins()
{
    bool command = false;
    currentReads(&command).parts.emplace_back();
}

void hostMemPartEnds()
{
    bool command = false;
    HostReads &reads = currentReads(&command);
    if (reads.parts.size() > 1u) {
        reads.parts.pop_back();
    }
}

void hostMemPartRestarts()
{
    bool command = false;
    currentReads(&command).parts.back().clear();
}

} // namespace tarnos_host_priv

namespace tarnos_host {

void mapHostMemory(void *base, UInt32 size)
{
    UInt8 *b = static_cast<UInt8 *>(base);
    if (gViewBase != nullptr) {
        if (gViewBase != b || gViewSize != size) {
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
    gViewBase = b;
    gViewSize = size;
    mapBase(gFd, PROT_READ | PROT_WRITE);
    gViewOpen = 1;
    hostViewMapped(true);
    pthread_atfork(nullptr, nullptr, afterForkInChild);
    if (!gDefaultRead) {
        gGuardMode = defaultMode();
    }
    settle();
}

void setHostMemGuard(bool on)
{
    (void)defaultMode(); /* read now: a later reset returns to it, not to this */
    setMode(on ? MODE_STOP : MODE_OFF);
}

bool hostMemGuard() { return gGuardMode != MODE_OFF; }

UInt8 *hostMemDoorView(const void *p, UInt32 size) { return hostMemAlias(Jorv_ptrToAddr(p), size); }

namespace {

int gPageMap = -2; /* the process's page map: -2 not opened yet, -1 not readable */

/* Sets touched[i] for each page of [view, view + pages pages) mapped now. */
bool readMapped(const UInt8 *view, UInt32 pages, UInt8 *touched)
{
    constexpr UInt32 kBatch = 256u;
    constexpr uint64_t kPresent = 1ull << 63;
    uint64_t entries[kBatch];
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const off_t first = static_cast<off_t>(reinterpret_cast<uintptr_t>(view) / page) * 8;
    for (UInt32 done = 0; done < pages;) {
        const UInt32 n = (pages - done < kBatch) ? pages - done : kBatch;
        const ssize_t want = static_cast<ssize_t>(n * sizeof entries[0]);
        if (pread(gPageMap, entries, static_cast<size_t>(want), first + static_cast<off_t>(done) * 8) != want) {
            return false;
        }
        for (UInt32 i = 0; i < n; i++) {
            if ((entries[i] & kPresent) != 0u) {
                touched[done + i] = 1u;
            }
        }
        done += n;
    }
    return true;
}

} // namespace

bool hostMemTouched(UInt8 *touched, UInt32 pages)
{
    if (gViewBase == nullptr || pages * static_cast<UInt32>(sysconf(_SC_PAGESIZE)) != gViewSize) {
        return false;
    }
    if (gPageMap == -2) {
        gPageMap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    }
    return gPageMap >= 0 && readMapped(gViewBase, pages, touched) && readMapped(gAlias, pages, touched);
}

void hostMemForgetTouches()
{
    if (gViewBase == nullptr) {
        return;
    }
    /* Shared mappings of one memory object: the pages' contents stay in it. */
    if (madvise(gViewBase, gViewSize, MADV_DONTNEED) != 0 || madvise(gAlias, gViewSize, MADV_DONTNEED) != 0) {
        die("madvise of the host memory's views failed");
    }
}

void resetHostMemGuard()
{
    gFirmwareRuns = 0;
    startAfresh(gActivationReads);
    gArriving = false;
    queued().clear();
    setMode(defaultMode());
}

} // namespace tarnos_host
