/*
 * Simulation control: power-on reset of the whole firmware inside one
 * process, reset hooks, boot, runUntilQuiet, runUntil and runInTask. The
 * scheduler and its controls live in tarnos/host.
 *
 * Firmware objects are built with their .data/.bss renamed to jfw_data and
 * jfw_bss (tools/fw-objcopy-launcher), so the linker gathers all firmware
 * data between __start_/__stop_ symbols. The first reset snapshots both
 * sections (after static initialisation, before any firmware code ran);
 * every reset copies the snapshot back.
 */
#include "sim/core/sim.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "ipc/host/notify_host.h"
#include "sim/core/snapshot.h"
#include "tarnos/host/tarnos_host.h"

extern "C" {
extern UInt8 __start_jfw_data[] __attribute__((weak));
extern UInt8 __stop_jfw_data[] __attribute__((weak));
extern UInt8 __start_jfw_bss[] __attribute__((weak));
extern UInt8 __stop_jfw_bss[] __attribute__((weak));
}

namespace sim {

namespace {

struct Snapshot {
    bool taken = false;
    std::vector<UInt32> data;
    /* jfw_bss is mostly zero: keep only the words that were not. */
    std::vector<std::pair<UInt32, UInt32>> bssNonZero; /* word index, value */
};

Snapshot &snap()
{
    static Snapshot s;
    return s;
}

std::vector<std::function<void()>> &hooks()
{
    static std::vector<std::function<void()>> h;
    return h;
}

UInt32 *words(UInt8 *p) { return reinterpret_cast<UInt32 *>(p); }

size_t wordCount(UInt8 *lo, UInt8 *hi) { return (lo == nullptr || hi == nullptr || hi < lo) ? 0 : (hi - lo) / 4; }

/* Plain word loops without sanitizer checks: the sections hold the global
 * redzones, and an intercepted memcpy/memset would report them. GCC's
 * attributes keep it from turning the loops into library calls; clang has
 * no such attribute, so this file is built with -fno-builtin there
 * (sim/CMakeLists.txt). */
#if defined(__clang__)
#define JX_RAW_LOOP __attribute__((no_sanitize("address", "undefined"), noinline))
#else
#define JX_RAW_LOOP __attribute__((no_sanitize("address", "undefined"), optimize("O3", "no-tree-loop-distribute-patterns"), noinline))
#endif

JX_RAW_LOOP void rawCopyOut(const UInt32 *src, UInt32 *dst, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        dst[i] = src[i];
    }
}

JX_RAW_LOOP void rawCopyIn(UInt32 *dst, const UInt32 *src, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        dst[i] = src[i];
    }
}

/* Zeroes only the 64-byte lines that are not zero: reading is cheaper than
 * writing, and pages the firmware never touched are not faulted in. */
JX_RAW_LOOP void rawZero(UInt32 *dst, size_t n)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        UInt32 any = 0;
        for (size_t j = 0; j < 16; j++) {
            any |= dst[i + j];
        }
        if (any != 0) {
            for (size_t j = 0; j < 16; j++) {
                dst[i + j] = 0;
            }
        }
    }
    for (; i < n; i++) {
        dst[i] = 0;
    }
}

JX_RAW_LOOP void rawScanNonZero(const UInt32 *src, size_t n, std::vector<std::pair<UInt32, UInt32>> *out)
{
    for (size_t i = 0; i < n; i++) {
        if (src[i] != 0) {
            out->push_back(std::make_pair(static_cast<UInt32>(i), src[i]));
        }
    }
}

JX_RAW_LOOP void rawPut(UInt32 *dst, const std::pair<UInt32, UInt32> *list, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        dst[list[i].first] = list[i].second;
    }
}

void takeResetImage()
{
    Snapshot &s = snap();
    size_t nd = wordCount(__start_jfw_data, __stop_jfw_data);
    s.data.resize(nd);
    if (nd != 0) {
        rawCopyOut(words(__start_jfw_data), s.data.data(), nd);
    }
    size_t nb = wordCount(__start_jfw_bss, __stop_jfw_bss);
    if (nb != 0) {
        rawScanNonZero(words(__start_jfw_bss), nb, &s.bssNonZero);
    }
    s.taken = true;
}

void restoreFirmwareData()
{
    Snapshot &s = snap();
    if (!s.taken) {
        takeResetImage();
        /* Snapshots of the simulation (snapshot.h) hold the sections too. */
        addSnapshotMemory(__start_jfw_data, static_cast<UInt32>(4u * wordCount(__start_jfw_data, __stop_jfw_data)));
        addSnapshotMemory(__start_jfw_bss, static_cast<UInt32>(4u * wordCount(__start_jfw_bss, __stop_jfw_bss)));
        void *heap = nullptr;
        UInt32 heapBytes = 0u;
        tarnos_host::defaultHeapMemory(&heap, &heapBytes);
        addSnapshotMemory(heap, heapBytes);
        return; /* nothing ran yet */
    }
    if (!s.data.empty()) {
        rawCopyIn(words(__start_jfw_data), s.data.data(), s.data.size());
    }
    size_t nb = wordCount(__start_jfw_bss, __stop_jfw_bss);
    if (nb != 0) {
        rawZero(words(__start_jfw_bss), nb);
        rawPut(words(__start_jfw_bss), s.bssNonZero.data(), s.bssNonZero.size());
    }
}

} // namespace

void powerOnReset()
{
    /* Snapshots are kept (their kernel objects retired, not freed); the
     * memory they hold is rewritten whole here. */
    snapshotMemoryRewritten();
    tarnos_host::reset();
    notify_host::reset();
    restoreFirmwareData();
    /* Copy: a hook may register another. */
    std::vector<std::function<void()>> h = hooks();
    for (const auto &fn : h) {
        fn();
    }
}

void addResetHook(const std::function<void()> &hook) { hooks().push_back(hook); }

RunResult runUntilQuiet(UInt32 maxTicks) { return tarnos_host::run(nullptr, maxTicks); }

bool runUntil(const std::function<bool()> &stop, UInt32 maxTicks)
{
    tarnos_host::run(stop, maxTicks);
    bool ok = stop();
    if (!ok) {
        fprintf(stderr, "[sim] runUntil: the condition never held; tasks:\n%s", blockedReport().c_str());
    }
    return ok;
}

void boot(void (*mainFxn)())
{
    tarnos_host::boot(mainFxn);
    runUntilQuiet();
}

bool runInTask(const std::function<void()> &fn, Int32 priority, UInt32 maxTicks)
{
    /* Shared with the task: a task still blocked when this returns may
     * finish during a later run, or be dropped by a reset. */
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    tarnos_host::createHostTask(
        [fn, done]() {
            fn();
            *done = true;
        },
        priority, "runInTask", nullptr);
    tarnos_host::run([done]() { return *done; }, maxTicks);
    if (!*done) {
        fprintf(stderr, "[sim] runInTask: the task did not finish; tasks:\n%s", blockedReport().c_str());
    }
    return *done;
}

} // namespace sim
