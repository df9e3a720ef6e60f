/*
 * jorvex-sim scenario "display": the host connects bypass path 0 through
 * the video compositor to HDMI at 1080P60, creates video display instance
 * 0, sets a 128 x 64 picture (centred in the frame; the surround comes
 * from the core's blank buffer), queues eight frame lists of distinct
 * buffers in host memory (and one with a frame
 * outside shared memory, refused), starts the display and prints one line
 * per output frame (tick, descriptor set, buffer the hardware fetched on the
 * BP0 channel). Then it stops, dequeues every list with its time stamp,
 * deletes the channel, clears the configuration and deletes the controller.
 */
#include "drivers/display/src/jorv_displayPriv.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_dctrl.h"
#include "jorv_disp.h"
#include "sim/core/sim.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/program/simulator.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

// Distance between picture buffers. A picture takes 2 * 128 * 64 = 0x4000 bytes, so neighbours do
// not overlap, and a fetched address tells which list it belongs to: kBuf0 + 0x30000 is list 3.
constexpr UInt32 kStride = 0x10000u;
constexpr UInt32 kPicW = 128u;
constexpr UInt32 kPicH = 64u;
constexpr UInt32 kLists = 8u;
// Set in display() once the picture memory is allocated. hostList() computes addresses from it, so
// no list may be built earlier.
UInt32 kBuf0 = 0u;

// Builds a one-frame list in shared host records that points at buffer number id. The caller keeps
// id below the ten allocated strides.
TRLX_FrameList *hostList(UInt32 id)
{
    TRLX_FrameList *l = sim::host::allocRecord<TRLX_FrameList>();
    l->numFrames = 1u;
    l->frames[0] = sim::host::allocRecord<TRLX_Frame>();
    l->frames[0]->addr[0][0] = Jorv_addrToPtr(kBuf0 + id * kStride);
    return l;
}

TRLX_Frame gFirmwareFrame; /* not host memory */

// Failed checks are summed and the session goes on, except when there is no proxy server or the
// display cannot be created. Returns 0 or 1.
int display(const jsim::Options &o)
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
    // Taken before the first create, so the comparison at the end covers whatever the whole
    // session allocated.
    const UInt32 heapAtBoot = sim::liveCount(sim::Resource::HeapAlloc);
    sim::HostClient::Channel dc = host.create(JORV_DRVID_DCTRL, 0);
    failures += (dc.handle != nullptr) ? 0 : 1;
    Jorv_DcConfig *cfg = sim::bp0ToHdmiConfig();
    // The path to HDMI is configured before the display is created, because the create status is
    // expected to report the 1080P60 mode of that output.
    failures += (TRLX_SOK == host.control(dc, JORV_DCTRL_CMD_SET_CONFIG, cfg, nullptr)) ? 0 : 1;

    auto *args = sim::host::allocRecord<Jorv_DispCreateParams>();
    sim::HostClient::CreateOpts opts;
    opts.createArgs = args;
    // Completion events on ch.event are counted later, so the channel is opened with callbacks.
    opts.callbacks = true;
    opts.createStatusArgs = sim::host::allocRecord<Jorv_DispCreateStatus>();
    sim::HostClient::Channel ch = host.create(JORV_DRVID_DISPLAY, 0u, opts);
    jsim::flush();
    const auto *cs = static_cast<const Jorv_DispCreateStatus *>(ch.createStatusArgs);
    if (ch.handle == nullptr || cs->retVal != TRLX_SOK) {
        jsim::say("host", "display create FAILED");
        return 1;
    }
    jsim::say("host", "display 0: standard %u, %u x %u, %u requests, %u layouts", cs->standard, cs->dispWidth,
              cs->dispHeight, cs->maxReqInQueue, cs->maxMultiWinLayout);
    failures += (cs->standard == TRLX_STD_1080P_60 && cs->dispWidth == 1920u && cs->dispHeight == 1080u) ? 0 : 1;
    auto *fmt = sim::host::allocRecord<TRLX_Format>();
    // The current format is read first and only size and pitch are changed, which keeps the
    // driver's values for the remaining fields. The pitch is 256 bytes, two per pixel.
    failures += (TRLX_SOK == host.control(ch, TRLX_CMD_GET_FORMAT, fmt, nullptr)) ? 0 : 1;
    fmt->width = kPicW;
    fmt->height = kPicH;
    fmt->pitch[0] = 2u * kPicW;
    failures += (TRLX_SOK == host.control(ch, TRLX_CMD_SET_FORMAT, fmt, nullptr)) ? 0 : 1;
    // Ten strides: eight for the lists that are shown, and room for buffer 9, which the refused
    // list uses.
    kBuf0 = sim::host::addrOf(sim::host::alloc((kLists + 2u) * kStride, 16u));

    for (UInt32 i = 0; i < kLists; i++) {
        failures += (TRLX_SOK == host.queue(ch, hostList(i), 0u)) ? 0 : 1;
    }
    // The first frame is valid and the second lies outside shared memory. The driver must refuse
    // the list as a whole: TRLX_EBADARGS, with frames[0] still in place, shows that nothing was
    // taken halfway.
    TRLX_FrameList *bad = hostList(9u);
    bad->numFrames = 2u;
    bad->frames[1] = &gFirmwareFrame;
    const Int32 badStatus = host.queue(ch, bad, 0u);
    jsim::say("host", "list with a frame outside shared memory: %d, host list %s", badStatus,
              (bad->frames[0] != nullptr) ? "unchanged" : "TAKEN");
    failures += (TRLX_EBADARGS == badStatus && bad->frames[0] != nullptr) ? 0 : 1;

    // Sizes of the two logs before the start, so that the loops below look only at entries added
    // afterwards.
    const size_t before = sim::vpdma().scanOutOf(1u).size();
    const size_t eventsBefore = sim::host::eventLog().size();
    failures += (TRLX_SOK == host.control(ch, TRLX_CMD_START, nullptr, nullptr)) ? 0 : 1;
    jsim::say("host", "started");
    sim::host::setAutoClear(true); /* the host takes each completion as it comes */
    sim::advance(150u);
    sim::host::setAutoClear(false);
    jsim::flush();
    UInt32 completions = 0;
    // Completions are counted from the event log, because automatic clearing has already removed
    // them from the pending ones.
    const std::vector<sim::host::Event> &log = sim::host::eventLog();
    for (size_t e = eventsBefore; e < log.size(); e++) {
        completions += (log[e].eventId == ch.event) ? 1u : 0u;
    }
    // Clears whatever is still pending, until the call reports nothing left.
    while (host.clearCompletion(ch.event)) {
    }
    const std::vector<sim::VpdmaScanOut> recs = sim::vpdma().scanOutOf(1u);
    UInt32 expect = 0;
    // set flips between 0 and 1 with each record, starting at 0 for the first one after the start.
    for (size_t r = before, set = 0; r < recs.size(); r++, set ^= 1u) {
        for (const auto &f : recs[r].fetches) {
            // Skips other channels and addresses outside the ten picture strides, such as the
            // blank buffer fetched for the surround.
            if ((f.channel != JORVHAL_VPDMA_CHANNEL_BP0) || (f.address < kBuf0) ||
                (f.address >= kBuf0 + (kLists + 2u) * kStride)) {
                continue;
            }
            jsim::say("model", "tick %u set %u buffer 0x%08x", recs[r].tick, static_cast<unsigned>(set), f.address);
            // A buffer may be fetched in several periods, so a repeat is fine. A different address
            // must be the next buffer in queue order: 0, 0, 1, 2 passes, while 0 followed by 2
            // moves expect to 1 and counts a failure.
            if (f.address != kBuf0 + expect * kStride) {
                expect++;
                failures += (f.address == kBuf0 + expect * kStride) ? 0 : 1;
            }
        }
    }
    // The walk must end on the last list, index 7; a smaller value means some lists never reached
    // the screen.
    failures += (expect == kLists - 1u) ? 0 : 1;
    failures += (completions >= 1u) ? 0 : 1;
    jsim::say("host", "%u completion event(s) on the channel", completions);

    // Stopping first lets the list still on show come back as well, so all eight can be dequeued.
    failures += (TRLX_SOK == host.control(ch, TRLX_CMD_STOP, nullptr, nullptr)) ? 0 : 1;
    UInt32 lastTs = 0;
    for (UInt32 i = 0; i < kLists; i++) {
        TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
        const Int32 st = host.dequeue(ch, out, 0u);
        if (st != TRLX_SOK) {
            failures++;
            continue;
        }
        const UInt32 buf = Jorv_ptrToAddr(out->frames[0]->addr[0][0]);
        const UInt32 ts = out->frames[0]->timeStamp;
        jsim::say("host", "dequeued buffer 0x%08x time stamp %u", buf, ts);
        failures += (buf == kBuf0 + i * kStride) ? 0 : 1;
        // The first seven stamps must rise strictly, the first one from above 0. The last list is
        // left out of this comparison.
        if (i < kLists - 1u) {
            failures += (ts > lastTs) ? 0 : 1;
            lastTs = ts;
        }
    }
    // One more dequeue must find nothing, which also shows that the refused list never entered the
    // queue.
    TRLX_FrameList *none = sim::host::allocRecord<TRLX_FrameList>();
    failures += (TRLX_ENO_MORE_BUFFERS == host.dequeue(ch, none, 0u)) ? 0 : 1;
    // The display goes before the configuration of its path is cleared, and the controller that
    // holds the configuration goes last.
    failures += (TRLX_SOK == host.remove(ch)) ? 0 : 1;
    failures += (TRLX_SOK == host.control(dc, JORV_DCTRL_CMD_CLEAR_CONFIG, cfg, nullptr)) ? 0 : 1;
    failures += (TRLX_SOK == host.remove(dc)) ? 0 : 1;
    jsim::flush();
    const UInt32 heapAfter = sim::liveCount(sim::Resource::HeapAlloc);
    jsim::say("model", "descriptor and heap blocks: %u after boot, %u at the end", heapAtBoot, heapAfter);
    // Equal counts show that create, queue and delete gave back as many blocks as they took.
    failures += (heapAtBoot == heapAfter) ? 0 : 1;
    jsim::say("host", "%s", (0 == failures) ? "display session done" : "display session FAILED");
    return (0 == failures) ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("display",
              "boot, then the host shows eight queued frames on bypass path 0 over HDMI 1080P60 and takes them back",
              display);
