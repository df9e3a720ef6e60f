/*
 * The host's side of multiplexed capture (see capt_host.h).
 */
#include "sim/host/capt_host.h"

#include "sim/host/host_proc.h"
#include "sim/soc/vip_input_model.h"

namespace sim {

Jorv_CaptCreateParams *captHostMuxArgs(UInt32 numCh, UInt32 firstCh, UInt32 pitch)
{
    auto *a = host::allocRecord<Jorv_CaptCreateParams>();
    // Only a count of exactly 1 selects the non-multiplexed mode.
    a->videoCaptureMode = (1u == numCh) ? JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC
                                        : JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC;
    a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
    a->inDataFormat = TRLX_DF_YUV422P;
    a->inScanFormat = TRLX_SF_INTERLACED;
    a->numCh = numCh;
    a->numStream = 1u;
    a->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
    a->outStreamInfo[0].pitch[0] = pitch;
    for (UInt32 c = 0; c < numCh; c++) {
        // Row 0 belongs to the single stream. With firstCh 16 and numCh 4, entries 0 to 3 become
        // 16, 17, 18 and 19.
        a->channelNumMap[0][c] = firstCh + c;
    }
    return a;
}

void captHostMuxSource(UInt32 port, UInt32 numCh, UInt32 pitch, UInt32 lines, UInt32 periodTicks)
{
    VipInputModel::Source src;
    src.periodTicks = periodTicks;
    // YUYV takes two bytes a pixel, so a pitch of 1440 bytes gives a width of 720. Pass the same
    // pitch and numCh as to captHostMuxArgs, so that source and capture agree.
    src.width = pitch / 2u;
    src.height = lines;
    src.numCh = numCh;
    vipInput().setSource(port, src);
}

} // namespace sim
