/*
 * jorvex-sim scenario "capture": a four-channel pixel-multiplexed source on
 * VIP0 port A (the VIP input model); the host creates the capture instance,
 * queues four buffers per channel, starts it, dequeues 30 fields, checks
 * each buffer against the source's pattern and queues it again, then stops,
 * flushes and deletes. Each dequeued frame is one transcript line.
 */
#include <string.h>

#include <string>

#include "jorv_capture.h"
#include "sim/core/sim.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/program/simulator.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "trlx.h"

namespace {

// Sixteen buffers circulate, kChannels * kPerChannel, and the closing check compares the returned
// buffers with that product. The array last in captureRun spells out four starting values, so it
// has to follow a change of kChannels.
constexpr UInt32 kChannels = 4;
constexpr UInt32 kPerChannel = 4;
// Bytes per line: 32 source pixels at two bytes each in the interleaved YUYV output. A wider
// source needs a larger pitch, and the buffer size kPitch * kLines grows with it.
constexpr UInt32 kPitch = 64;
constexpr UInt32 kLines = 8;
constexpr UInt32 kFields = 30;
constexpr UInt32 kFirstVpdmaCh = 38; /* VIP0 port A, multiplexed source 0 */

// Touches the VIP models only when this scenario was chosen. The accessors are called for their
// effect alone, so their results are dropped.
void captureHook(const jsim::Options &o)
{
    if (o.scenario == "capture") {
        (void)sim::vipParsers();
        (void)sim::vipInput();
    }
}

// The constant exists so that its initialiser registers the hook during static initialisation.
const bool gCaptureHook = jsim::registerBootHook(captureHook);

// Counts failed checks in failures and mostly carries on, so one run reports as much as it can.
// Only a failed create returns early, because the later requests need the channel handle. The
// result is 0 for no failures and 1 otherwise.
int captureRun(const jsim::Options &o)
{
    jsim::run(o.ticks);
    sim::HostClient host;
    host.setTranscript([](const std::string &line) {
        jsim::flush();
        jsim::say("host", "%s", line.c_str());
    });
    int failures = (TRLX_SOK == host.init()) ? 0 : 1;

    sim::VipInputModel::Source src;
    src.periodTicks = 17;
    src.width = 32;
    src.height = kLines;
    src.numCh = kChannels;
    sim::vipInput().setSource(0, src);

    auto *args = sim::host::allocRecord<Jorv_CaptCreateParams>();
    // Fields not set below go to the driver as zero.
    memset(args, 0, sizeof(*args));
    args->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC;
    args->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
    args->inDataFormat = TRLX_DF_YUV422P;
    args->numCh = kChannels;
    args->numStream = 1;
    args->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
    args->outStreamInfo[0].pitch[0] = kPitch;
    for (UInt32 c = 0; c < kChannels; c++) {
        // Source channels 0 to 3 become channel numbers 20 to 23. The queued frames carry the same
        // numbers and the dequeue loop subtracts the same 20, so the three places must change
        // together.
        args->channelNumMap[0][c] = 20 + c;
    }
    sim::HostClient::CreateOpts opts;
    opts.createArgs = args;
    sim::HostClient::Channel ch = host.create(JORV_DRVID_CAPTURE, 0u, opts);
    jsim::flush();
    if (!ch.done || (nullptr == ch.handle) || (TRLX_SOK != ch.createStatus)) {
        jsim::say("host", "capture create FAILED (%d)", static_cast<int>(ch.createStatus));
        return 1;
    }

    auto *list = sim::host::allocRecord<TRLX_FrameList>();
    memset(list, 0, sizeof(*list));
    // One list takes all sixteen frames. Each frame owns a 64 * 8 = 512 byte buffer and its own
    // runtime record, from which the captured size is printed later. The list is queued before the
    // start command, so buffers are waiting when the first field arrives.
    for (UInt32 c = 0; c < kChannels; c++) {
        for (UInt32 i = 0; i < kPerChannel; i++) {
            auto *f = sim::host::allocRecord<TRLX_Frame>();
            memset(f, 0, sizeof(*f));
            f->channelNum = 20 + c;
            f->addr[0][0] = sim::host::alloc(kPitch * kLines, 16);
            f->perFrameCfg = sim::host::allocRecord<Jorv_CaptRtParams>();
            list->frames[list->numFrames++] = f;
        }
    }
    failures += (TRLX_SOK == host.queue(ch, list, JORV_CAPT_STREAM_ID_ANY)) ? 0 : 1;
    failures += (TRLX_SOK == host.control(ch, TRLX_CMD_START, NULL, NULL)) ? 0 : 1;
    jsim::flush();

    UInt32 got = 0;
    // Newest field number seen per channel; -1 lets field 0 pass the "greater than last" test.
    Int32 last[kChannels] = {-1, -1, -1, -1};
    auto *out = sim::host::allocRecord<TRLX_FrameList>();
    // The round limit ends the loop when the source delivers too little; got then stays below
    // kFields and is counted as a failure afterwards. A round lets 20 ticks pass, slightly more
    // than the source period of 17.
    for (UInt32 round = 0; (round < 200) && (got < kFields); round++) {
        const UInt32 until = sim::ticks() + 20u;
        (void)sim::runUntil([until] { return sim::ticks() >= until; }, 40);
        // The record is reused, so the count and pointers of the previous round are wiped first.
        memset(out, 0, sizeof(*out));
        if (TRLX_SOK != host.dequeue(ch, out, 0, 0)) {
            failures++;
            break;
        }
        jsim::flush();
        // Frames past the thirtieth are neither checked nor printed, yet they return to the driver
        // because the whole list is queued again.
        for (UInt32 i = 0; (i < out->numFrames) && (got < kFields); i++, got++) {
            TRLX_Frame *f = out->frames[i];
            const UInt32 c = f->channelNum - 20;
            const UInt8 *buf = static_cast<const UInt8 *>(f->addr[0][0]);
            // Recovers the field number from the pixels. Channel number 22, for example, gives c =
            // 2 and is compared with the pattern of VPDMA channel 40.
            const Int32 k = (c < kChannels) ? sim::VipInputModel::fieldOf(kFirstVpdmaCh + c, buf, kPitch, kLines) : -1;
            // Field numbers must rise within a channel but may skip, and their parity must equal
            // the field id. After field 4, field 7 with fid 1 passes, while field 4 again or field
            // 7 with fid 0 fails.
            const bool ok = (k > last[c]) && ((static_cast<UInt32>(k) & 1u) == f->fid);
            const auto *rt = static_cast<const Jorv_CaptRtParams *>(f->perFrameCfg);
            jsim::say("host", "frame %2u: channel %u field %d fid %u time %u size %ux%u %s", static_cast<unsigned>(got),
                      static_cast<unsigned>(f->channelNum), static_cast<int>(k), static_cast<unsigned>(f->fid),
                      static_cast<unsigned>(f->timeStamp), static_cast<unsigned>(rt->captureOutWidth),
                      static_cast<unsigned>(rt->captureOutHeight), ok ? "pattern ok" : "pattern WRONG");
            failures += ok ? 0 : 1;
            last[c] = k;
        }
        /* Every buffer goes back for the next fields. */
        if (out->numFrames > 0) {
            // Sixteen buffers cannot hold thirty fields, so capture depends on this return. An
            // empty list is not queued.
            failures += (TRLX_SOK == host.queue(ch, out, JORV_CAPT_STREAM_ID_ANY)) ? 0 : 1;
        }
    }
    failures += (got >= kFields) ? 0 : 1;
    failures += (TRLX_SOK == host.control(ch, TRLX_CMD_STOP, NULL, NULL)) ? 0 : 1;
    UInt32 back = 0;
    // After the stop, dequeue collects the buffers already filled and flush hands over those still
    // with the driver. A failed dequeue is not counted by itself; missing buffers show up in the
    // sum, which must be 16.
    memset(out, 0, sizeof(*out));
    if (TRLX_SOK == host.dequeue(ch, out, 0, 0)) {
        back += out->numFrames;
    }
    auto *flushed = sim::host::allocRecord<TRLX_FrameList>();
    memset(flushed, 0, sizeof(*flushed));
    failures += (TRLX_SOK == host.control(ch, JORV_CAPT_CMD_FLUSH, NULL, flushed)) ? 0 : 1;
    back += flushed->numFrames;
    failures += (TRLX_SOK == host.remove(ch)) ? 0 : 1;
    jsim::flush();
    jsim::say("host", "%u buffers back after stop and flush", static_cast<unsigned>(back));
    failures += (kChannels * kPerChannel == back) ? 0 : 1;
    jsim::say("host", "%s", (0 == failures) ? "capture done" : "capture FAILED");
    return (0 == failures) ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("capture", "a four-channel source: the host captures 30 fields and checks their pattern", captureRun);
