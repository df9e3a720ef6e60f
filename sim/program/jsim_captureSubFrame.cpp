/*
 * jorvex-sim scenario "capture-subframe": a 720-line progressive source on
 * VIP0 port A (one field every 40 ticks); the host creates a capture
 * instance whose stream reports 64-line sub-frames, queues four buffers,
 * starts it and takes each completion of the channel in turn, printing the
 * buffer whose sub-frame record moved (sub-frame number, lines so far). It
 * requeues every dequeued buffer, stops after four whole fields, flushes
 * and deletes. A whole field is nine blocks and the field end (720 lines).
 */
#include <string.h>

#include <map>
#include <string>
#include <utility>

#include "jorv_capture.h"
#include "sim/core/sim.h"
#include "sim/host/capt_subframe_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/program/simulator.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "trlx.h"

namespace {

constexpr UInt32 kPitch = 32;
constexpr UInt32 kLines = 720;
// Used for both the create arguments and the buffers, so frames and stream agree on the channel
// number.
constexpr UInt32 kChNum = 9;
constexpr UInt32 kBuffers = 4;
constexpr UInt32 kWholeFields = 4;

// The VIP models are reached from here only if this scenario is the selected one.
void subFrameHook(const jsim::Options &o)
{
    if (o.scenario == "capture-subframe") {
        (void)sim::vipParsers();
        (void)sim::vipInput();
    }
}

// Initialising this constant is what registers the hook, before the scenario runs.
const bool gSubFrameHook = jsim::registerBootHook(subFrameHook);

// Returns 0 if no check failed, otherwise 1. A failed create ends the run at once; later failures
// are added up so that stop, flush and delete still take place.
int subFrameRun(const jsim::Options &o)
{
    jsim::run(o.ticks);
    sim::HostClient host;
    host.setTranscript([](const std::string &line) {
        jsim::flush();
        jsim::say("host", "%s", line.c_str());
    });
    int failures = (TRLX_SOK == host.init()) ? 0 : 1;

    sim::VipInputModel::Source src;
    src.periodTicks = 40;
    src.width = 16;
    src.height = kLines;
    sim::vipInput().setSource(0, src);

    Jorv_CaptCreateParams *args = sim::captSubFrameArgs(kChNum, kPitch, 64);
    sim::HostClient::CreateOpts opts;
    opts.createArgs = args;
    // The main loop waits for completions on ch.event, so this instance is opened with callbacks,
    // unlike a client that polls with dequeue.
    opts.callbacks = true;
    sim::HostClient::Channel ch = host.create(JORV_DRVID_CAPTURE, 0u, opts);
    jsim::flush();
    if (!ch.done || (nullptr == ch.handle) || (TRLX_SOK != ch.createStatus)) {
        jsim::say("host", "capture create FAILED (%d)", static_cast<int>(ch.createStatus));
        return 1;
    }
    auto *list = sim::host::allocRecord<TRLX_FrameList>();
    memset(list, 0, sizeof(*list));
    // Keeps the four pointers in a fixed order, so the loop can look at the sub-frame records
    // while the buffers are with the driver and print a stable index for each.
    TRLX_Frame *frames[kBuffers];
    for (UInt32 i = 0; i < kBuffers; i++) {
        TRLX_Frame *f = sim::captSubFrameBuffer(kChNum, kPitch, kLines);
        list->frames[list->numFrames++] = f;
        frames[i] = f;
    }
    failures += (TRLX_SOK == host.queue(ch, list, JORV_CAPT_STREAM_ID_ANY)) ? 0 : 1;
    failures += (TRLX_SOK == host.control(ch, TRLX_CMD_START, NULL, NULL)) ? 0 : 1;
    jsim::flush();

    // Last record seen per buffer. A buffer not yet in the map reads as (0, 0), so a record that
    // is still zero counts as unchanged and is skipped.
    std::map<TRLX_Frame *, std::pair<UInt32, UInt32>> last;
    std::map<TRLX_Frame *, UInt32> blocks; /* rising steps of the current use */
    UInt32 whole = 0;
    UInt32 sinceDequeue = 0;
    auto *out = sim::host::allocRecord<TRLX_FrameList>();
    for (UInt32 round = 0; (round < 2000) && (whole < kWholeFields); round++) {
        const UInt32 event = ch.event;
        // A wait that ends without a completion stops the loop as a failure; the clean-up below
        // still runs.
        if (!sim::runUntil([&host, event] { return !host.completions(event).empty(); }, 200)) {
            jsim::say("host", "no completion");
            failures++;
            break;
        }
        jsim::flush();
        // The completion is used only as a signal that something moved. Comparing all four records
        // with their last values finds the buffer concerned.
        for (UInt32 i = 0; i < kBuffers; i++) {
            TRLX_Frame *f = frames[i];
            const std::pair<UInt32, UInt32> now(f->subFrameInfo->subFrameNum, f->subFrameInfo->numOutLines);
            if (now == last[f]) {
                continue;
            }
            // A step continues the field when its number is one higher and its line count has
            // grown. Sub-frame 0 starts a new use of the buffer, whatever the record held before.
            const bool rising = (0u == now.first) ? true : (now.first == last[f].first + 1u) && (now.second > last[f].second);
            // Sub-frame 0 sets the count to 1, a proper step adds one and a gap resets it to 0.
            // Going from 3 to 5 gives 0, and steps 6 to 9 then bring it only to 4, so that field
            // is not counted as whole.
            blocks[f] = (0u == now.first) ? 1u : (rising ? blocks[f] + 1u : 0u);
            last[f] = now;
            const bool fieldEnd = (kLines == now.second);
            jsim::say("host", "buffer %u: sub-frame %u, %u lines%s", static_cast<unsigned>(i),
                      static_cast<unsigned>(now.first), static_cast<unsigned>(now.second),
                      fieldEnd ? " (field end)" : "");
            if (fieldEnd && (10u == blocks[f]) && (9u == now.first)) {
                whole++;
            }
        }
        (void)host.clearCompletion(event);
        // Ten completions make up one field, so buffers are collected about once per field. They
        // go straight back to the driver, as the four buffers have to serve for as long as the
        // loop runs.
        if (++sinceDequeue >= 10u) {
            sinceDequeue = 0;
            memset(out, 0, sizeof(*out));
            if ((TRLX_SOK == host.dequeue(ch, out, 0, 0)) && (out->numFrames > 0)) {
                failures += (TRLX_SOK == host.queue(ch, out, 0)) ? 0 : 1;
            }
            jsim::flush();
        }
    }
    jsim::say("host", "%u whole fields of ten completions", static_cast<unsigned>(whole));
    failures += (whole >= kWholeFields) ? 0 : 1;
    // The loop that cleared completions has ended, so the host side takes them by itself during
    // stop, flush and delete. The setting is switched off again after the delete.
    sim::host::setAutoClear(true);
    failures += (TRLX_SOK == host.control(ch, TRLX_CMD_STOP, NULL, NULL)) ? 0 : 1;
    UInt32 back = 0;
    memset(out, 0, sizeof(*out));
    // Filled buffers come back through dequeue and the others through flush; together they must be
    // the four that were queued at the beginning.
    if (TRLX_SOK == host.dequeue(ch, out, 0, 0)) {
        back += out->numFrames;
    }
    auto *flushed = sim::host::allocRecord<TRLX_FrameList>();
    memset(flushed, 0, sizeof(*flushed));
    failures += (TRLX_SOK == host.control(ch, JORV_CAPT_CMD_FLUSH, NULL, flushed)) ? 0 : 1;
    back += flushed->numFrames;
    failures += (TRLX_SOK == host.remove(ch)) ? 0 : 1;
    sim::host::setAutoClear(false);
    jsim::flush();
    jsim::say("host", "%u buffers back after stop and flush", static_cast<unsigned>(back));
    failures += (kBuffers == back) ? 0 : 1;
    jsim::say("host", "%s", (0 == failures) ? "capture-subframe done" : "capture-subframe FAILED");
    return (0 == failures) ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("capture-subframe", "a 720-line stream in 64-line sub-frames: one line per completion of the channel",
              subFrameRun);
