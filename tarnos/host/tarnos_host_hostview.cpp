/*
 * Host kernel: the firmware's view of the simulated host's memory. The
 * scheduler says here at every switch, interrupt and world entry whether
 * firmware code runs; while the guard is on, firmware code never runs with
 * the view open (the world opens it on its first touch, tarnos_host_hostmem.cpp).
 *
 * Where the processor has protection keys, the view's pages carry a key of
 * their own and stay readable and writable: closing and opening the view
 * changes this thread's rights for the key (one instruction, a few dozen
 * cycles) instead of the pages' protection (a system call that walks the
 * view's page tables, some microseconds; a fuzz input switches some forty
 * times). A fault handler changes the rights the interrupted code resumes
 * with in the signal frame's saved state. Without keys (or with
 * JORVEX_HOSTMEM_KEYS=0) the pages' protection is switched.
 */
#include "tarnos/host/tarnos_host_priv.h"

#include <sys/mman.h>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace tarnos_host_priv {

UInt8 *gViewBase;
UInt32 gViewSize;
volatile sig_atomic_t gGuardMode;
volatile sig_atomic_t gFirmwareRuns;
volatile sig_atomic_t gViewOpen = 1;
UInt32 gActivation;

/* The view's protection key; -1: none, the pages' protection is switched. */
int gViewKey = -1;

namespace {

/* Where the key rights lie in a signal frame's extended state. */
UInt32 gRightsOffset;

void die(const char *what)
{
    fprintf(stderr, "tarnos host: host memory: %s\n", what);
    abort();
}

#if defined(__i386__) || defined(__x86_64__)
constexpr UInt32 kRightsComponent = 9u;       /* the key rights' component of the extended state */
constexpr UInt32 kExtendedMagic = 0x46505853u; /* a signal frame with extended state */
constexpr UInt32 kFxSize = 512u;               /* the legacy area; the extended header follows */
constexpr UInt32 kSwBytes = 464u;              /* in the legacy area: what the frame holds */
#if defined(__i386__)
constexpr UInt32 kLegacyHeader = 112u; /* a 32-bit frame's old floating-point state first */
#else
constexpr UInt32 kLegacyHeader = 0u;
#endif

UInt32 readRights()
{
    UInt32 eax;
    UInt32 edx;
    __asm__ volatile(".byte 0x0f, 0x01, 0xee" : "=a"(eax), "=d"(edx) : "c"(0u)); /* rdpkru */
    return eax;
}

void writeRights(UInt32 rights)
{
    __asm__ volatile(".byte 0x0f, 0x01, 0xef" : : "a"(rights), "c"(0u), "d"(0u) : "memory"); /* wrpkru */
}

bool cpuKeys()
{
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    /* The operating system enabled the keys (and the rights' offset in a frame). */
    if (__get_cpuid_count(7u, 0u, &a, &b, &c, &d) == 0 || (c & (1u << 4)) == 0u ||
        __get_cpuid_count(0xDu, kRightsComponent, &a, &b, &c, &d) == 0 || a < 4u || b == 0u) {
        return false;
    }
    gRightsOffset = b;
    return true;
}
#else
UInt32 readRights() { return 0u; }
void writeRights(UInt32) {}
bool cpuKeys() { return false; }
#endif

/* rights with the view's key closed (no access) or open. */
UInt32 viewRights(UInt32 rights, bool open)
{
    const UInt32 bits = 3u << (2u * static_cast<UInt32>(gViewKey));
    return open ? (rights & ~bits) : (rights | bits);
}

/* In the saved state a signal handler returns to: the view's key open or
 * closed. False where the frame holds no key rights. */
bool setRightsInFrame(void *uctx, bool open)
{
#if defined(__i386__) || defined(__x86_64__)
    UInt8 *fp = reinterpret_cast<UInt8 *>(static_cast<ucontext_t *>(uctx)->uc_mcontext.fpregs);
    if (fp == nullptr) {
        return false;
    }
    UInt8 *fx = fp + kLegacyHeader;
    UInt32 magic = 0;
    uint64_t features = 0;
    UInt32 size = 0;
    memcpy(&magic, fx + kSwBytes, sizeof magic);
    memcpy(&features, fx + kSwBytes + 8u, sizeof features);
    memcpy(&size, fx + kSwBytes + 16u, sizeof size);
    const uint64_t bit = 1ull << kRightsComponent;
    if (magic != kExtendedMagic || (features & bit) == 0u || gRightsOffset + 4u > size) {
        return false;
    }
    uint64_t present = 0;
    memcpy(&present, fx + kFxSize, sizeof present);
    UInt32 rights = 0u; /* a component not present is in its initial state: all open */
    if ((present & bit) != 0u) {
        memcpy(&rights, fx + gRightsOffset, sizeof rights);
    }
    rights = viewRights(rights, open);
    memcpy(fx + gRightsOffset, &rights, sizeof rights);
    present |= bit;
    memcpy(fx + kFxSize, &present, sizeof present);
    return true;
#else
    (void)uctx;
    (void)open;
    return false;
#endif
}

/* Back to switching the pages' protection (the view as it is now). */
void dropKey()
{
    const int key = gViewKey;
    gViewKey = -1;
    if (pkey_mprotect(gViewBase, gViewSize, gViewOpen != 0 ? (PROT_READ | PROT_WRITE) : PROT_NONE, 0) != 0) {
        die("mprotect of the firmware's view failed");
    }
    (void)pkey_free(key);
}

} // namespace

bool keysUsable() { return cpuKeys(); }

void protectView(bool open)
{
    if (gViewKey >= 0) {
        writeRights(viewRights(readRights(), open));
    } else if (mprotect(gViewBase, gViewSize, open ? (PROT_READ | PROT_WRITE) : PROT_NONE) != 0) {
        die("mprotect of the firmware's view failed");
    }
    gViewOpen = open ? 1 : 0;
}

void protectViewOnReturn(void *uctx, bool open)
{
    if (gViewKey >= 0 && !setRightsInFrame(uctx, open)) {
        dropKey();
    }
    if (gViewKey < 0) {
        protectView(open);
        return;
    }
    gViewOpen = open ? 1 : 0;
}

int hostViewProtection()
{
    return (gViewKey >= 0 || gViewOpen != 0) ? (PROT_READ | PROT_WRITE) : PROT_NONE;
}

void hostViewMapped(bool first)
{
    if (first && tarnos_host::hostMemKeysOffered()) {
        gViewKey = pkey_alloc(0u, 0u);
    }
    if (gViewKey >= 0 && pkey_mprotect(gViewBase, gViewSize, PROT_READ | PROT_WRITE, gViewKey) != 0) {
        (void)pkey_free(gViewKey);
        gViewKey = -1;
        if (gViewOpen == 0) {
            protectView(false);
        }
    }
    if (gViewKey >= 0 && first) {
        writeRights(viewRights(readRights(), gViewOpen != 0));
    }
}

bool hostGuardSetFirmware(bool firmware, bool newActivation)
{
    const bool prev = gFirmwareRuns != 0;
    gFirmwareRuns = firmware ? 1 : 0;
    if (firmware && gGuardMode != MODE_OFF) {
        if (newActivation) {
            gActivation++;
        }
        if (gViewOpen != 0 && gViewBase != nullptr) {
            protectView(false);
        }
    }
    return prev;
}

void hostGuardNewActivation()
{
    if (gFirmwareRuns != 0) {
        gActivation++;
    }
}

void hostGuardOpenForWorld()
{
    if (gViewOpen == 0 && gFirmwareRuns == 0 && gViewBase != nullptr) {
        protectView(true);
    }
}

} // namespace tarnos_host_priv

namespace tarnos_host {

bool hostMemKeyed() { return tarnos_host_priv::gViewKey >= 0; }

bool hostMemKeysOffered()
{
    const char *v = getenv("JORVEX_HOSTMEM_KEYS");
    return (v == nullptr || strcmp(v, "0") != 0) && tarnos_host_priv::keysUsable();
}


} // namespace tarnos_host
