/*
 * The host's side of sub-frame capture (driver 0x100), for the system test
 * and the simulator: the create record of a stream that reports sub-frames
 * and buffers with their sub-frame and run-time records, in host shared
 * memory.
 */
#ifndef SIM_HOST_CAPT_SUBFRAME_HOST_H
#define SIM_HOST_CAPT_SUBFRAME_HOST_H

#include "jorv_capture.h"
#include "trlx.h"

namespace sim {

/* One 8-bit YUV 4:2:2 channel on its port written as YUYV, progressive, at
 * most 720 lines, in blocks of linesPerSubFrame lines; the callback is a
 * host address (the firmware never calls it). */
Jorv_CaptCreateParams *captSubFrameArgs(UInt32 channelNum, UInt32 pitch, UInt32 linesPerSubFrame);
/* A buffer of pitch x lines bytes for the channel, with zeroed sub-frame
 * and run-time records. */
TRLX_Frame *captSubFrameBuffer(UInt32 channelNum, UInt32 pitch, UInt32 lines);

} // namespace sim

#endif
