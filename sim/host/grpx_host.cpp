/*
 * The host's side of the graphics display driver.
 */
#include "sim/host/grpx_host.h"

#include "sim/host/host_proc.h"

namespace sim {

// Prepares the host records for a graphics plane beside video on HDMI: the display configuration,
// the create arguments, the region parameters and one-frame lists. The builders only fill memory,
// while grpxHostOpen and grpxHostVideoFormat send commands through HostClient and wait for the
// answer. The video format call needs a channel that is already open.
Jorv_DcConfig *grpxHdmiConfig()
{
    auto *cfg = sim::host::allocRecord<Jorv_DcConfig>();
    cfg->useCase = JORV_DC_USERSETTINGS;
    const UInt32 edges[][2] = {{5u, 1u}, {1u, 14u}, {17u, 22u}, {19u, 22u}};
    for (const auto &e : edges) {
        // numEdges is both index and count, so it has to start at zero and ends at 4 here. The
        // last two edges both lead into node 22.
        cfg->edgeInfo[cfg->numEdges++] = {e[0], e[1]};
    }
    cfg->vencInfo.numVencs = 1u;
    cfg->vencInfo.modeInfo[0].vencId = JORV_DC_VENC_HDMI;
    cfg->vencInfo.modeInfo[0].mInfo.standard = TRLX_STD_1080P_60;
    return cfg;
}

HostClient::Channel grpxHostOpen(HostClient &host, UInt32 inst, UInt32 drvMode, UInt32 periodic,
                                 Jorv_GrpxCreateStatus **status)
{
    auto *args = sim::host::allocRecord<Jorv_GrpxCreateParams>();
    args->memType = 0u;
    args->drvMode = drvMode;
    args->periodicCallbackEnable = periodic;
    HostClient::CreateOpts opts;
    opts.createArgs = args;
    opts.callbacks = true;
    auto *cs = sim::host::allocRecord<Jorv_GrpxCreateStatus>();
    opts.createStatusArgs = cs;
    if (nullptr != status) {
        *status = cs;
    }
    return host.create(JORV_DRVID_GRPX_DISPLAY, inst, opts);
}

Jorv_GrpxParamsList *grpxHostParams(UInt32 n, UInt32 width, UInt32 height)
{
    auto *g = static_cast<Jorv_GrpxRtParams *>(sim::host::alloc(n * sizeof(Jorv_GrpxRtParams), 8u));
    for (UInt32 r = 0; r < n; r++) {
        g[r] = Jorv_GrpxRtParams();
        g[r].regId = r;
        g[r].format = TRLX_DF_ARGB32_8888;
        // Four bytes a pixel, rounded up to 16: a width of 101 gives 404, then 416.
        g[r].pitch[0] = (width * 4u + 15u) & ~15u;
        g[r].regParams.regionWidth = width;
        g[r].regParams.regionHeight = height;
        g[r].regParams.regionPosY = r * (height + 8u);
        // A single region is both first and last.
        g[r].regParams.firstRegion = (0u == r) ? TRUE : FALSE;
        g[r].regParams.lastRegion = (r + 1u == n) ? TRUE : FALSE;
    }
    auto *l = sim::host::allocRecord<Jorv_GrpxParamsList>();
    *l = {n, g, nullptr, nullptr};
    return l;
}

Int32 grpxHostVideoFormat(HostClient &host, const HostClient::Channel &ch, UInt32 width, UInt32 height)
{
    TRLX_Format *fmt = sim::host::allocRecord<TRLX_Format>();
    // The current format is read first so that the fields not changed below go back as the driver
    // reported them.
    const Int32 st = host.control(ch, TRLX_CMD_GET_FORMAT, fmt, nullptr);
    if (TRLX_SOK != st) {
        return st;
    }
    fmt->width = width;
    fmt->height = height;
    fmt->pitch[0] = 2u * width;
    return host.control(ch, TRLX_CMD_SET_FORMAT, fmt, nullptr);
}

TRLX_FrameList *grpxHostList(UInt32 addr)
{
    TRLX_FrameList *l = sim::host::allocRecord<TRLX_FrameList>();
    l->numFrames = 1u;
    l->frames[0] = sim::host::allocRecord<TRLX_Frame>();
    l->frames[0]->addr[0][0] = Jorv_addrToPtr(addr);
    return l;
}

} // namespace sim
