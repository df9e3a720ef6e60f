/*
 * The host's side of the noise filter (driver 0x200), for the system test
 * and the simulator: channel records, frames with their buffers, process
 * lists and the create, all in host shared memory.
 */
#ifndef SIM_HOST_NSF_HOST_H
#define SIM_HOST_NSF_HOST_H

#include <vector>

#include "jorv_m2mNsf.h"
#include "sim/host/host_client.h"
#include "trlx.h"

namespace sim {

/* A frame of one channel: YUYV input with a seeded pattern, the output
 * luma and chroma planes; the previous output is this frame's own output
 * (set prevFrame->addr for another reference). */
struct NsfHostFrame {
    Jorv_NsfDataFormat fmt;
    UInt8 *in, *outY, *outC;
    TRLX_Frame *inFrame, *prevFrame, *outFrame;
};

/* width x height, YUYV in, 4:2:0 out; pads are added to the pitches. */
Jorv_NsfDataFormat nsfHostFormat(UInt32 ch, UInt32 width, UInt32 height, UInt32 inPad = 0, UInt32 outPad = 0);
/* Module defaults for every strength; automatic frame noise; slices of
 * sliceLines lines (0: whole frames). */
Jorv_NsfProcessingCfg nsfHostConfig(UInt32 ch, UInt32 bypassMode, UInt32 sliceLines = 0);
NsfHostFrame nsfHostFrame(const Jorv_NsfDataFormat &fmt, UInt32 seed);
/* Two input lists (current, previous) and one output list of the frames. */
TRLX_ProcessList *nsfHostList(const std::vector<NsfHostFrame *> &frames);
/* Opens the noise filter with completion callbacks. */
HostClient::Channel nsfHostOpen(HostClient &host, const std::vector<Jorv_NsfDataFormat> &formats,
                                const std::vector<Jorv_NsfProcessingCfg> &configs);

} // namespace sim

#endif
