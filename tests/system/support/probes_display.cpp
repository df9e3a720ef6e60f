/* The display drivers' state. */
#include "tests/system/support/firmware_probes.h"

#include "common/src/jorv_resrcMgr.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "drivers/display/src/jorv_dispGrpxPriv.h"
#include "drivers/display/src/jorv_displayPriv.h"
#include "drivers/display/src/jorv_dlmPriv.h"
#include "sim/core/sim.h"

namespace simtest {

// Captures what the display drivers hold as one value, so that snapshots taken at two moments can
// be compared for leaked or missing resources. displayHoldings fills it from the simulator's live
// counts and the resource manager's tables, equality compares the fields, and PrintTo lets
// GoogleTest show them when a comparison fails.
bool DisplayHoldings::operator==(const DisplayHoldings &o) const
{
    return heap == o.heap && sems == o.sems && resources == o.resources && lists == o.lists &&
           dlmFree == o.dlmFree && lmFids == o.lmFids && sendIntrs == o.sendIntrs && freeChannels == o.freeChannels;
}

void PrintTo(const DisplayHoldings &h, std::ostream *os)
{
    *os << "heap " << h.heap << ", semaphores " << h.sems << ", resources " << h.resources << ", lists " << h.lists
        << ", free display-list clients " << h.dlmFree << ", free field ids 0x" << std::hex << h.lmFids
        << ", send interrupts 0x" << h.sendIntrs << std::dec << ", free channels " << h.freeChannels;
}

DisplayHoldings displayHoldings()
{
    DisplayHoldings h = {};
    h.heap = sim::liveCount(sim::Resource::HeapAlloc);
    h.sems = sim::liveCount(sim::Resource::Semaphore);
    for (UInt32 r = 0; r < JRM_RESOURCE_MAX; r++) {
        h.resources += JrmInfo.resource[r];
    }
    for (UInt32 l = 0; l < JRM_NUM_VPDMA_LISTS; l++) {
        h.lists += JrmInfo.vpdmaList[l];
    }
    h.dlmFree = JorvDlmPoolObj.clientPoolPrm.numFreeElem;
    for (UInt32 f = 0; f < JRM_NUM_LM_FID; f++) {
        // Bit f is set while field id f is free, so ids 0 and 2 free give 0x5. The shift needs ids
        // below 32.
        h.lmFids |= (JrmInfo.vpdmaFreeLmFidFlag[f] != 0u) ? (1u << f) : 0u;
    }
    for (UInt32 i = 0; i < JRM_NUM_SEND_INTR; i++) {
        h.sendIntrs |= (JrmInfo.vpdmaFreeSiFlag[i] != 0u) ? (1u << i) : 0u;
    }
    // The free count shares the word with the flags, from bit 24 up: count 3 with interrupts 0 and
    // 1 free gives 0x03000003.
    h.sendIntrs |= JrmInfo.cntFreeSi << 24;
    h.freeChannels = JrmInfo.cntFreeChannels;
    return h;
}

// Only the exact value TRUE counts as started.
bool displayStarted(UInt32 inst) { return JorvDdrvInstObjects[inst].state.isStarted == TRUE; }

bool grpxHoldsDescMem(UInt32 inst) { return JorvDdrvGrpxInstObjects[inst].descParams.descMem != nullptr; }

bool dctrlOutputHasList(UInt32 node) { return DcOutputNode[node].isListAllocated != 0u; }

} // namespace simtest
