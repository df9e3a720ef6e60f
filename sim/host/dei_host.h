/*
 * The host's side of the memory-to-memory deinterlacer (driver 0x202), for
 * the system test and the simulator: channel records and the create, in
 * host shared memory.
 */
#ifndef SIM_HOST_DEI_HOST_H
#define SIM_HOST_DEI_HOST_H

#include <vector>

#include "jorv_m2mDei.h"
#include "sim/host/host_client.h"
#include "trlx.h"

namespace sim {

/* YUYV format of width x height, pitch 2 x width. */
TRLX_Format deiHostFormat(UInt32 width, UInt32 height, UInt32 scanFormat);
/* A channel of fields of width x fieldLines into frames of twice the lines
 * (both outputs); deinterlace: the deinterlacer runs, else it is bypassed
 * (instances 3 to 5: no deinterlacer record, progressive frames). */
Jorv_M2mDeiChParams deiHostChannel(UInt32 inst, UInt32 width, UInt32 fieldLines, bool deinterlace);
/* Opens the deinterlacer with completion callbacks; *status (host memory,
 * may be NULL) receives the create status record. */
HostClient::Channel deiHostOpen(HostClient &host, UInt32 inst, UInt32 mode,
                                const std::vector<Jorv_M2mDeiChParams> &channels, UInt32 isVipScReq,
                                Jorv_M2mDeiCreateStatus **status = nullptr);

/* One request of one field per channel (YUYV, fieldLines lines of width
 * pixels, filled with a pattern of seed) and an output frame per output
 * path (numOut lists, outLines lines each), in host shared memory. */
struct DeiHostRequest {
    TRLX_ProcessList *pl = nullptr;
    TRLX_FrameList *in = nullptr;
    std::vector<TRLX_FrameList *> outs;
    std::vector<TRLX_Frame *> fields;
};
DeiHostRequest deiHostRequest(UInt32 numOut, const std::vector<UInt32> &channels, UInt32 width, UInt32 fieldLines,
                              UInt32 outLines, UInt32 fid, UInt32 seed);
/* Lends channel ch the motion-vector buffers its context information asks
 * for; the record stays valid for taking them back. */
Jorv_DeiCtxBuf *deiHostLend(HostClient &host, const HostClient::Channel &ch, UInt32 channelNum, Int32 *status);

} // namespace sim

#endif
