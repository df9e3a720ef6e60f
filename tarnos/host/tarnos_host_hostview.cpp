/*
 * Host kernel: the firmware's view of the simulated host's memory. The
 * scheduler says here at every switch, interrupt and world entry whether
 * firmware code runs; while the guard is on, firmware code never runs with
 * the view open (the world opens it on its first touch, tarnos_host_hostmem.cpp).
 */
#include "tarnos/host/tarnos_host_priv.h"

#include <sys/mman.h>

namespace tarnos_host_priv {

UInt8 *gViewBase;
UInt32 gViewSize;
volatile sig_atomic_t gGuardMode;
volatile sig_atomic_t gFirmwareRuns;
volatile sig_atomic_t gViewOpen = 1;
UInt32 gActivation;

void protectView(bool open)
{
    if (mprotect(gViewBase, gViewSize, open ? (PROT_READ | PROT_WRITE) : PROT_NONE) != 0) {
        fprintf(stderr, "tarnos host: host memory: mprotect of the firmware's view failed\n");
        abort();
    }
    gViewOpen = open ? 1 : 0;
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

WorldScope::WorldScope() : firmware_(hostGuardSetFirmware(false, false)) {}

WorldScope::~WorldScope() { hostGuardSetFirmware(firmware_, false); }

} // namespace tarnos_host
