/*
 * The host's side of the graphics display driver (driver 2), for the
 * system test and the simulator: the HDMI configuration that carries a
 * video and a graphics plane, the plane's create, parameters and frame
 * lists, in host shared memory.
 */
#ifndef SIM_HOST_GRPX_HOST_H
#define SIM_HOST_GRPX_HOST_H

#include "jorv_dctrl.h"
#include "jorv_grpx.h"
#include "sim/host/host_client.h"
#include "trlx.h"

namespace sim {

/* Bypass 0 through the video compositor and graphics 0 into the HDMI
 * blender, HDMI at 1080P60. */
Jorv_DcConfig *grpxHdmiConfig();
/* Opens graphics instance inst with completion callbacks; *status (host
 * memory, may be NULL) receives the create status record. */
HostClient::Channel grpxHostOpen(HostClient &host, UInt32 inst, UInt32 drvMode, UInt32 periodic,
                                 Jorv_GrpxCreateStatus **status = nullptr);
/* n regions of width x height ARGB32 stacked from the top left. */
Jorv_GrpxParamsList *grpxHostParams(UInt32 n, UInt32 width, UInt32 height);
/* Gives video display channel ch a picture of width x height interleaved
 * 4:2:2 (pitch 2 x width) and returns the status; its buffers are then
 * width x height x 2 bytes. */
Int32 grpxHostVideoFormat(HostClient &host, const HostClient::Channel &ch, UInt32 width, UInt32 height);
/* A list of one frame whose buffer is addr. */
TRLX_FrameList *grpxHostList(UInt32 addr);

} // namespace sim

#endif
