/*
 * jorvex-sim scenario "grpx": the host connects bypass path 0 and graphics
 * plane 0 to the HDMI blender at 1080P60, opens video display instance 0
 * and graphics instance 0 on the one HDMI list, gives the plane a region of
 * 256 x 64, queues four lists on each (and one graphics list whose region
 * record lies outside shared memory, refused), starts both and prints one
 * line per period (tick, descriptor set, the video and graphics buffers
 * the hardware fetched). Then it stops, dequeues every list, deletes both,
 * clears the configuration and deletes the controller.
 */
#include <vector>

#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_dctrl.h"
#include "jorv_disp.h"
#include "jorv_grpx.h"
#include "sim/core/sim.h"
#include "sim/host/grpx_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/program/simulator.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

/* Video buffers (a 128 x 64 interleaved 4:2:2 picture each) and graphics
 * buffers (a 256 x 64 ARGB32 region each) in host memory, kStride apart. */
constexpr UInt32 kStride = 0x10000u;
// Set in grpx() after both channels are open. A graphics region of 256 * 64 * 4 bytes fills one
// stride of 0x10000 exactly, so a larger region needs a larger kStride; a video picture uses only
// 0x4000 bytes.
UInt32 kVideo0 = 0u;
UInt32 kGrpx0 = 0u;
constexpr UInt32 kLists = 4u;

Jorv_GrpxRtParams gFirmwareRegion; /* not host memory */

/* The distinct buffers in [lo, hi) of channel ch in the fetch order (the
 * video path also fetches a blank buffer of its own around the picture). */
std::vector<UInt32> distinctOf(const std::vector<sim::VpdmaScanOut> &recs, size_t from, UInt32 ch, UInt32 lo,
                               UInt32 hi)
{
    // Only consecutive repeats are merged, and hi itself is excluded. Fetches A, A, B, A give A,
    // B, A, so a buffer that returns later lengthens the result and fails the caller's size check.
    std::vector<UInt32> out;
    for (size_t r = from; r < recs.size(); r++) {
        for (const auto &f : recs[r].fetches) {
            if (f.channel == ch && f.address >= lo && f.address < hi && (out.empty() || out.back() != f.address)) {
                out.push_back(f.address);
            }
        }
    }
    return out;
}

// Returns 0 when no check failed and 1 otherwise. It gives up early only without a proxy server or
// without a graphics channel; other failures are counted while the session continues.
int grpx(const jsim::Options &o)
{
    jsim::run(o.ticks);
    if (!sim::host::isRegistered(JORV_PSRV_CTRL_EVENT)) {
        jsim::say("host", "no proxy server on the control event %u", JORV_PSRV_CTRL_EVENT);
        return 1;
    }
    sim::HostClient host;
    host.setTranscript([](const std::string &line) {
        jsim::flush();
        jsim::say("host", "%s", line.c_str());
    });
    int failures = 0;
    // Baseline for the last check, taken before a channel exists.
    const UInt32 heapAtBoot = sim::liveCount(sim::Resource::HeapAlloc);
    sim::HostClient::Channel dc = host.create(JORV_DRVID_DCTRL, 0);
    failures += (dc.handle != nullptr) ? 0 : 1;
    Jorv_DcConfig *cfg = sim::grpxHdmiConfig();
    // Both paths are connected to the HDMI blender before the graphics and video channels are
    // opened on them.
    failures += (TRLX_SOK == host.control(dc, JORV_DCTRL_CMD_SET_CONFIG, cfg, nullptr)) ? 0 : 1;

    Jorv_GrpxCreateStatus *gs = nullptr;
    // The create status comes back through gs and is tested together with the handle, since either
    // one can show a failed open.
    sim::HostClient::Channel gfx = sim::grpxHostOpen(host, 0u, JORV_GRPX_STREAMING_MODE, FALSE, &gs);
    jsim::flush();
    if (gfx.handle == nullptr || gs->retVal != TRLX_SOK) {
        jsim::say("host", "graphics create FAILED");
        return 1;
    }
    jsim::say("host", "graphics 0: %u x %u, %u lists, %u regions, %u to queue before start", gs->dispWidth,
              gs->dispHeight, gs->maxReq, gs->maxRegions, gs->minBufNum);
    sim::HostClient::CreateOpts vo;
    vo.createArgs = sim::host::allocRecord<Jorv_DispCreateParams>();
    // Completions on the video channel are cleared after the run, so it is opened with callbacks.
    vo.callbacks = true;
    vo.createStatusArgs = sim::host::allocRecord<Jorv_DispCreateStatus>();
    sim::HostClient::Channel vid = host.create(JORV_DRVID_DISPLAY, 0u, vo);
    failures += (vid.handle != nullptr) ? 0 : 1;
    failures += (TRLX_SOK == sim::grpxHostVideoFormat(host, vid, 128u, 64u)) ? 0 : 1;
    kVideo0 = sim::host::addrOf(sim::host::alloc(kLists * kStride, 16u));
    // Buffers 0 to 3 belong to the lists that are shown; the rest leaves room for buffer 9 of the
    // refused list.
    kGrpx0 = sim::host::addrOf(sim::host::alloc(10u * kStride, 16u));
    // The plane gets its 256 x 64 region before the lists are queued.
    failures += (TRLX_SOK == host.control(gfx, JORV_CMD_SET_GRPX_PARAMS, sim::grpxHostParams(1u, 256u, 64u),
                                          nullptr))
                    ? 0
                    : 1;
    // Four lists wait on each channel before either one starts, so both have their full sequence
    // ready from the beginning.
    for (UInt32 i = 0; i < kLists; i++) {
        failures += (TRLX_SOK == host.queue(vid, sim::grpxHostList(kVideo0 + i * kStride), 0u)) ? 0 : 1;
        failures += (TRLX_SOK == host.queue(gfx, sim::grpxHostList(kGrpx0 + i * kStride), 0u)) ? 0 : 1;
    }
    // The list itself and its frame are valid; only the region record points at firmware memory.
    // TRLX_EBADARGS and an untouched frames[0] show that the driver looks at the per-frame record
    // too and takes nothing from a list it refuses.
    TRLX_FrameList *bad = sim::grpxHostList(kGrpx0 + 9u * kStride);
    bad->frames[0]->perFrameCfg = &gFirmwareRegion;
    const Int32 badStatus = host.queue(gfx, bad, 0u);
    jsim::say("host", "graphics list with a region record outside shared memory: %d, host list %s", badStatus,
              (bad->frames[0] != nullptr) ? "unchanged" : "TAKEN");
    failures += (TRLX_EBADARGS == badStatus && bad->frames[0] != nullptr) ? 0 : 1;

    // Index of the first record that belongs to this run; earlier ones stem from before the start.
    const size_t before = sim::vpdma().scanOut().size();
    failures += (TRLX_SOK == host.control(vid, TRLX_CMD_START, nullptr, nullptr)) ? 0 : 1;
    failures += (TRLX_SOK == host.control(gfx, TRLX_CMD_START, nullptr, nullptr)) ? 0 : 1;
    jsim::say("host", "video and graphics started");
    // No code clears completions while time advances, so the host side does it automatically for
    // these 120 ticks.
    sim::host::setAutoClear(true);
    sim::advance(120u);
    sim::host::setAutoClear(false);
    // The || tries graphics only when video has nothing pending, so video is drained first and the
    // loop ends when both are empty.
    while (host.clearCompletion(vid.event) || host.clearCompletion(gfx.event)) {
    }
    jsim::flush();
    const std::vector<sim::VpdmaScanOut> &recs = sim::vpdma().scanOut();
    // set alternates 0 and 1 from the first record after the start, in step with the periods
    // printed.
    for (size_t r = before, set = 0; r < recs.size(); r++, set ^= 1u) {
        UInt32 v = 0;
        UInt32 g = 0;
        for (const auto &f : recs[r].fetches) {
            // Keeps the first matching fetch of the period. Video is limited to the picture
            // buffers because the same channel also fetches the blank surround. A period without a
            // match prints 0.
            const bool picture = f.address >= kVideo0 && f.address < kVideo0 + kLists * kStride;
            v = (f.channel == JORVHAL_VPDMA_CHANNEL_BP0 && picture && 0u == v) ? f.address : v;
            g = (f.channel == JORVHAL_VPDMA_CHANNEL_GRPX0 && 0u == g) ? f.address : g;
        }
        jsim::say("model", "tick %u set %u video 0x%08x graphics 0x%08x", recs[r].tick, static_cast<unsigned>(set),
                  v, g);
    }
    const std::vector<UInt32> vs = distinctOf(recs, before, JORVHAL_VPDMA_CHANNEL_BP0, kVideo0, kVideo0 + kLists * kStride);
    const std::vector<UInt32> grs = distinctOf(recs, before, JORVHAL_VPDMA_CHANNEL_GRPX0, kGrpx0, kGrpx0 + kLists * kStride);
    // Each path must have shown four buffers; a repeated run of one buffer counts once, but a
    // return to an earlier one makes the sequence too long.
    failures += (vs.size() == kLists && grs.size() == kLists) ? 0 : 1;
    // Also bounded by both result sizes, so a short sequence is not read past its end; the
    // shortage itself was counted just above.
    for (UInt32 i = 0; i < kLists && i < vs.size() && i < grs.size(); i++) {
        failures += (vs[i] == kVideo0 + i * kStride && grs[i] == kGrpx0 + i * kStride) ? 0 : 1;
    }

    // Both channels are stopped before the dequeues, so that the lists still on screen can be
    // collected too.
    failures += (TRLX_SOK == host.control(gfx, TRLX_CMD_STOP, nullptr, nullptr)) ? 0 : 1;
    failures += (TRLX_SOK == host.control(vid, TRLX_CMD_STOP, nullptr, nullptr)) ? 0 : 1;
    // Runs the same collection for both channels, video first. The pointer comparison below only
    // picks the name for the transcript.
    for (const sim::HostClient::Channel *ch : {&vid, &gfx}) {
        for (UInt32 i = 0; i < kLists; i++) {
            TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
            const Int32 st = host.dequeue(*ch, out, 0u);
            failures += (TRLX_SOK == st) ? 0 : 1;
            // The list is read only after a successful dequeue. The address is printed for the
            // transcript and not compared.
            if (TRLX_SOK == st) {
                jsim::say("host", "%s dequeued buffer 0x%08x", (ch == &vid) ? "video" : "graphics",
                          Jorv_ptrToAddr(out->frames[0]->addr[0][0]));
            }
        }
        TRLX_FrameList *none = sim::host::allocRecord<TRLX_FrameList>();
        // A fifth dequeue must find the queue empty, so neither an extra list nor the refused one
        // was accepted.
        failures += (TRLX_ENO_MORE_BUFFERS == host.dequeue(*ch, none, 0u)) ? 0 : 1;
    }
    // Both users of the paths are deleted before the configuration is cleared, and the controller
    // is deleted last.
    failures += (TRLX_SOK == host.remove(gfx)) ? 0 : 1;
    failures += (TRLX_SOK == host.remove(vid)) ? 0 : 1;
    failures += (TRLX_SOK == host.control(dc, JORV_DCTRL_CMD_CLEAR_CONFIG, cfg, nullptr)) ? 0 : 1;
    failures += (TRLX_SOK == host.remove(dc)) ? 0 : 1;
    jsim::flush();
    const UInt32 heapAfter = sim::liveCount(sim::Resource::HeapAlloc);
    jsim::say("model", "descriptor and heap blocks: %u after boot, %u at the end", heapAtBoot, heapAfter);
    // After the last delete the count must be back at its value from before the first create.
    failures += (heapAtBoot == heapAfter) ? 0 : 1;
    jsim::say("host", "%s", (0 == failures) ? "graphics session done" : "graphics session FAILED");
    return (0 == failures) ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("grpx",
              "boot, then the host shows four graphics lists on plane 0 and four video lists on bypass path 0 over "
              "HDMI 1080P60 and takes them back",
              grpx);
