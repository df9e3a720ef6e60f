/* The driver manager's, the proxy server's and the platform's state. */
#include "tests/system/support/firmware_probes.h"

#include "drvmgr/src/trlx_drvMgr.h"
#include "platforms/zerb/src/jorv_platformZerbDevice.h"
#include "proxyServer/src/jorv_proxyServerPriv.h"

namespace simtest {

// Reads the driver manager's and proxy server's object tables, plus the board revision, so tests
// can check registrations, open channels and object addresses. The counts walk the tables afresh
// on each call and keep nothing between calls.
std::vector<UInt32> registeredDrivers()
{
    std::vector<UInt32> ids;
    for (const Tdm_Driver &d : gTdmDriverObjects) {
        // A used slot without an operations record has no id to report.
        if ((d.isUsed != 0u) && (d.drvOps != nullptr)) {
            ids.push_back(d.drvOps->drvId);
        }
    }
    return ids;
}

ChannelState channelState(TRLX_Handle handle)
{
    const auto *c = static_cast<const Tdm_Channel *>(handle);
    // The handle is followed unchecked, so it must point to a channel object. A channel with no
    // driver reports zero opens.
    return ChannelState{c->isUsed == 1u, c->drvHandle, (c->drv != nullptr) ? c->drv->numOpens : 0u};
}

UInt32 channelsInUse()
{
    UInt32 n = 0u;
    for (const Tdm_Channel &c : gTdmChannelObjects) {
        n += (c.isUsed != 0u) ? 1u : 0u;
    }
    return n;
}

UInt32 driverOpens()
{
    UInt32 n = 0u;
    for (const Tdm_Driver &d : gTdmDriverObjects) {
        n += d.numOpens;
    }
    return n;
}

UInt32 proxyChannelsInUse()
{
    UInt32 n = 0u;
    // Counts only row 0 of the proxy's channel table.
    for (const JORV_PSrvChannelObj_t &p : gPSrvChannelObjs[0]) {
        n += (p.state != JORV_PSRV_CHAN_FREE) ? 1u : 0u;
    }
    return n;
}

FirmwareObjects firmwareObjects()
{
    FirmwareObjects o;
    // Table start plus object size lets a caller compute any channel's address: start + n *
    // channelSize.
    o.channels = Jorv_ptrToAddr(&gTdmChannelObjects[0]);
    o.channelSize = static_cast<UInt32>(sizeof(Tdm_Channel));
    o.numChannels = TRLX_MAX_CHANNELS;
    o.drivers = Jorv_ptrToAddr(&gTdmDriverObjects[0]);
    o.proxyChannels = Jorv_ptrToAddr(&gPSrvChannelObjs[0][0]);
    o.proxyTasks = Jorv_ptrToAddr(&gPSrvTaskObjInstances[0]);
    return o;
}

Jorv_PlatformBoardRev boardVcCard() { return gZerbBoardVer.vcCard; }

} // namespace simtest
