/*
 * The host's side of the memory-to-memory scaler (driver 0x201): create
 * records, frame pairs with their buffers, process lists and the reference
 * output by the scaler path model's rule. Shared by the system test and
 * the simulator scenario.
 */
#ifndef SIM_M2MSC_HOST_H
#define SIM_M2MSC_HOST_H

#include <vector>

#include "jorv_m2mSc.h"
#include "sim/host/host_client.h"
#include "tarnos/tarnos_std.h"
#include "trlx.h"

namespace sim {

/* A YUYV frame format of w x h, lines packed. */
TRLX_Format scHostFormat(UInt32 w, UInt32 h);

/* Opens instance inst with numCh channels scaling iw x ih to ow x oh (with
 * both callbacks, so completions raise the channel's event). */
HostClient::Channel scHostOpen(HostClient &host, UInt32 inst, UInt32 mode, UInt32 numCh, UInt32 iw, UInt32 ih,
                               UInt32 ow, UInt32 oh);

/* Where a pair's records and buffers come from (NULL: the host's memory). */
using ScHostAlloc = void *(*)(UInt32 size, UInt32 align);

/* One frame pair of channel ch: a patterned input, an output filled with 0xEE. */
struct ScHostPair {
    TRLX_Frame *in, *out;
    UInt8 *inBuf, *outBuf;
    UInt32 iw, ih, ow, oh;
};
ScHostPair scHostPair(UInt32 ch, UInt32 iw, UInt32 ih, UInt32 ow, UInt32 oh, UInt32 seed,
                      ScHostAlloc alloc = nullptr);

TRLX_ProcessList *scHostList(const std::vector<ScHostPair *> &pairs);

/* A frame's run-time record that changes everything a frame may change, to
 * the sizes its channel has (iw x ih -> ow x oh, YUYV): input and output
 * frame, crop and scaler, each a record of its own. */
Jorv_M2mScRtParams *scHostFullRt(UInt32 iw, UInt32 ih, UInt32 ow, UInt32 oh, ScHostAlloc alloc = nullptr);

/* Output bytes that differ from the rule applied to the whole input. */
UInt32 scHostMismatches(const ScHostPair &p);

} // namespace sim

#endif
