/*
 * The host's side of sub-frame capture: create record and buffers.
 */
#include "sim/host/capt_subframe_host.h"

#include <string.h>

#include "sim/host/host_proc.h"

namespace sim {

// Builds two sorts of host-memory record for sub-frame capture: the create record of a stream and
// a frame with its pixel buffer and side records. Neither function sends anything; the caller
// passes the results on. The same pitch and channel number belong in both, since the create record
// sets the line layout and the frame's buffer is sized from it.
Jorv_CaptCreateParams *captSubFrameArgs(UInt32 channelNum, UInt32 pitch, UInt32 linesPerSubFrame)
{
    auto *a = host::allocRecord<Jorv_CaptCreateParams>();
    memset(a, 0, sizeof(*a));
    a->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC;
    a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
    a->inDataFormat = TRLX_DF_YUV422P;
    a->numCh = 1;
    a->numStream = 1;
    a->inScanFormat = TRLX_SF_PROGRESSIVE;
    a->channelNumMap[0][0] = channelNum;
    Jorv_CaptOutInfo &o = a->outStreamInfo[0];
    o.dataFormat = TRLX_DF_YUV422I_YUYV;
    o.pitch[0] = pitch;
    o.maxOutHeight = JORV_CAPT_MAX_OUT_HEIGHT_720_LINES;
    o.subFrameModeEnable = 1;
    o.numLinesInSubFrame = linesPerSubFrame;
    o.subFrameCb = reinterpret_cast<TRLX_SubFrameCbFxn>(0x2000u);
    return a;
}

TRLX_Frame *captSubFrameBuffer(UInt32 channelNum, UInt32 pitch, UInt32 lines)
{
    auto *f = host::allocRecord<TRLX_Frame>();
    memset(f, 0, sizeof(*f));
    f->channelNum = channelNum;
    // With a pitch of 2560 and 720 lines this takes 1,843,200 bytes, aligned to 16.
    f->addr[0][0] = host::alloc(pitch * lines, 16);
    f->subFrameInfo = host::allocRecord<TRLX_SubFrameInfo>();
    f->perFrameCfg = host::allocRecord<Jorv_CaptRtParams>();
    return f;
}

} // namespace sim
