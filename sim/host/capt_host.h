/*
 * The host's side of multiplexed capture (driver 0x100) for the counted
 * runs: the create record of pixel-multiplexed channels and the VIP input
 * model's source that feeds them.
 */
#ifndef SIM_HOST_CAPT_HOST_H
#define SIM_HOST_CAPT_HOST_H

#include "jorv_capture.h"
#include "tarnos/tarnos_std.h"

namespace sim {

/* numCh 8-bit channels numbered from firstCh (pixel-multiplexed with
 * embedded sync; one channel: not multiplexed), interlaced, one stream of
 * YUYV lines of pitch bytes; in host shared memory. */
Jorv_CaptCreateParams *captHostMuxArgs(UInt32 numCh, UInt32 firstCh, UInt32 pitch);

/* The source on VIP input port `port` (VIP0 A and B, VIP1 A and B) for
 * such an instance: a field of lines lines every periodTicks ticks for each
 * of its numCh channels. */
void captHostMuxSource(UInt32 port, UInt32 numCh, UInt32 pitch, UInt32 lines, UInt32 periodTicks);

} // namespace sim

#endif
