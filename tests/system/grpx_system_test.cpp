/*
 * End to end: the host connects bypass path 0 and graphics plane 0 to the
 * HDMI blender at 1080P60, opens video display instance 0 and graphics
 * instance 0 (two clients of one display list), gives the plane one region,
 * queues four lists on each and starts both; every period fetches each
 * one's buffers in order, and the blender takes the plane in its first
 * period; a list whose region record lies outside shared memory is refused
 * without disturbing the stream; stop, dequeue, delete, clear and delete
 * leave what the boot left.
 */
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hal/vpdma/jorvhal_vpdma.h"
#include "hal/vpdma/jorvhal_vpdmaMosaic.h"
#include "jorv_dctrl.h"
#include "jorv_disp.h"
#include "jorv_grpx.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/host/grpx_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/frame_clock.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/vpdma_model.h"
#include "tests/system/support/booted_firmware.h"
#include "tests/system/support/firmware_probes.h"

namespace {

/* Video buffers (a 128 x 64 interleaved 4:2:2 picture each) and graphics
 * buffers (a 256 x 64 ARGB32 region each) in host memory, kStride apart. */
constexpr UInt32 kStride = 0x10000u;
UInt32 kVideo0 = 0u;
UInt32 kGrpx0 = 0u;
constexpr UInt32 kLists = 4u;

Jorv_GrpxRtParams gFirmwareRegion; /* not host memory */

/* The distinct buffers in [lo, hi) channel ch fetched, in order, from
 * record from on (the video path also fetches a blank buffer of its own
 * around the picture). */
std::vector<UInt32> distinctFetches(size_t from, UInt32 ch, UInt32 lo, UInt32 hi)
{
    std::vector<UInt32> out;
    const std::vector<sim::VpdmaScanOut> &recs = sim::vpdma().scanOut();
    for (size_t r = from; r < recs.size(); r++) {
        for (const auto &f : recs[r].fetches) {
            if (f.channel == ch && f.address >= lo && f.address < hi && (out.empty() || out.back() != f.address)) {
                out.push_back(f.address);
            }
        }
    }
    return out;
}

class GrpxSystemTest : public simtest::BootedFirmware {
protected:
    GrpxSystemTest() : BootedFirmware(simtest::FirmwareModels::display()) {}

    /* The controller with the HDMI configuration, graphics instance 0 with
     * one 256 x 64 region and video instance 0 with a 128 x 64 picture,
     * kLists lists queued on each. */
    void openPlanes(Jorv_GrpxCreateStatus **gs, UInt32 vidTask = JORV_TRLX_TASK_TYPE_1,
                    UInt32 dcTask = JORV_TRLX_TASK_TYPE_1)
    {
        sim::HostClient::CreateOpts dco;
        dco.taskInstance = dcTask;
        dc = host_->create(JORV_DRVID_DCTRL, 0, dco);
        ASSERT_NE(dc.handle, nullptr);
        cfg = sim::grpxHdmiConfig();
        ASSERT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_SET_CONFIG, cfg, nullptr));
        gfx = sim::grpxHostOpen(*host_, 0u, JORV_GRPX_STREAMING_MODE, FALSE, gs);
        ASSERT_NE(gfx.handle, nullptr) << sim::systemPrintText();
        sim::HostClient::CreateOpts vo;
        vo.taskInstance = vidTask;
        vo.createArgs = sim::host::allocRecord<Jorv_DispCreateParams>();
        vo.callbacks = true;
        vo.createStatusArgs = sim::host::allocRecord<Jorv_DispCreateStatus>();
        vid = host_->create(JORV_DRVID_DISPLAY, 0u, vo);
        ASSERT_NE(vid.handle, nullptr);
        ASSERT_EQ(TRLX_SOK, sim::grpxHostVideoFormat(*host_, vid, 128u, 64u));
        kVideo0 = sim::host::addrOf(sim::host::alloc(kLists * kStride, 16u));
        kGrpx0 = sim::host::addrOf(sim::host::alloc(10u * kStride, 16u));
        ASSERT_EQ(TRLX_SOK,
                  host_->control(gfx, JORV_CMD_SET_GRPX_PARAMS, sim::grpxHostParams(1u, 256u, 64u), nullptr));
        for (UInt32 i = 0; i < kLists; i++) {
            ASSERT_EQ(TRLX_SOK, host_->queue(vid, sim::grpxHostList(kVideo0 + i * kStride), 0u));
            ASSERT_EQ(TRLX_SOK, host_->queue(gfx, sim::grpxHostList(kGrpx0 + i * kStride), 0u));
        }
    }

    /* Each plane's kLists lists back in queue order, then nothing. */
    void dequeueAll()
    {
        for (const sim::HostClient::Channel *ch : {&vid, &gfx}) {
            const UInt32 base = (ch == &vid) ? kVideo0 : kGrpx0;
            for (UInt32 i = 0; i < kLists; i++) {
                TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
                ASSERT_EQ(TRLX_SOK, host_->dequeue(*ch, out, 0u)) << i;
                EXPECT_EQ(base + i * kStride, Jorv_ptrToAddr(out->frames[0]->addr[0][0]));
            }
            TRLX_FrameList *none = sim::host::allocRecord<TRLX_FrameList>();
            EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->dequeue(*ch, none, 0u));
        }
    }

    /* Both planes deleted, the configuration cleared, the controller
     * deleted. */
    void closePlanes()
    {
        EXPECT_EQ(TRLX_SOK, host_->remove(gfx));
        EXPECT_EQ(TRLX_SOK, host_->remove(vid));
        EXPECT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_CLEAR_CONFIG, cfg, nullptr));
        EXPECT_EQ(TRLX_SOK, host_->remove(dc));
        sim::runUntilQuiet(1000u);
    }

    /* A control command of ch sent on event without waiting for it: the
     * task of event's channel runs it. */
    JORV_PSrvTrlxControlParams *sendControl(UInt32 event, const sim::HostClient::Channel &ch, UInt32 cmd)
    {
        auto *b = host_->newBlock<JORV_PSrvTrlxControlParams>(JORV_TRLX_CONTROL);
        b->trlxHandle = ch.handle;
        b->cmd = cmd;
        b->cmdArgs = nullptr;
        b->cmdStatusArgs = nullptr;
        EXPECT_EQ(0, host_->send(event, host_->simplex(b)));
        return b;
    }

    /* A dequeue of ch's lists sent on via's event (another task runs it);
     * a list it gets back is noted with the scan-out record it came back
     * at. */
    Int32 dequeueVia(const sim::HostClient::Channel &via, const sim::HostClient::Channel &ch)
    {
        sim::HostClient::Channel other = via;
        other.handle = ch.handle;
        TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
        const Int32 st = host_->dequeue(other, out, 0u);
        if (TRLX_SOK == st) {
            returned_.push_back({Jorv_ptrToAddr(out->frames[0]->addr[0][0]), sim::vpdma().scanOut().size()});
        }
        return st;
    }

    /* With the encoder's frames held, the graphics start holds the display
     * controller and the video start, on another task, waits for it with
     * its first list taken: a dequeue from a third task meanwhile leaves
     * that list alone. */
    void startWaitingForTheController(JORV_PSrvTrlxControlParams **gStart, JORV_PSrvTrlxControlParams **vStart)
    {
        openPlanes(nullptr, JORV_TRLX_TASK_TYPE_2, JORV_TRLX_TASK_TYPE_3);
        ASSERT_FALSE(HasFatalFailure());
        sim::frameClocks().hdmi().setManual(true);
        *gStart = sendControl(gfx.event, gfx, TRLX_CMD_START);
        sim::advance(2u);
        *vStart = sendControl(vid.event, vid, TRLX_CMD_START);
        sim::advance(2u);
        ASSERT_EQ(sim::HostClient::kPending, (*gStart)->returnValue);
        ASSERT_EQ(sim::HostClient::kPending, (*vStart)->returnValue);
        EXPECT_EQ(TRLX_EAGAIN, dequeueVia(dc, vid)) << "the start holds its first list";
    }

    /* After the plane stopped: every one of its lists back once, counting
     * those dequeued while it ran, and none fetched once it was back. */
    void expectEachListBackOnce(const sim::HostClient::Channel &ch, UInt32 fetchCh, UInt32 base)
    {
        TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
        for (UInt32 k = 0; (k < 2u * kLists) && (TRLX_SOK == host_->dequeue(ch, out, 0u)); k++) {
            returned_.push_back({Jorv_ptrToAddr(out->frames[0]->addr[0][0]), sim::vpdma().scanOut().size()});
        }
        std::vector<UInt32> got, want;
        for (const auto &r : returned_) {
            got.push_back(r.first);
        }
        for (UInt32 i = 0; i < kLists; i++) {
            want.push_back(base + i * kStride);
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(want, got) << "every list comes back, and once";
        const std::vector<sim::VpdmaScanOut> &recs = sim::vpdma().scanOut();
        for (const auto &r : returned_) {
            for (size_t i = r.second; i < recs.size(); i++) {
                for (const auto &f : recs[i].fetches) {
                    EXPECT_FALSE(f.channel == fetchCh && f.address == r.first)
                        << "buffer 0x" << std::hex << r.first << " fetched after it went back to the host";
                }
            }
        }
    }

    /* Virtual time with completions collected as they come. */
    static void run(UInt32 ticks)
    {
        sim::host::setAutoClear(true);
        sim::advance(ticks);
        sim::host::setAutoClear(false);
    }

    sim::HostClient::Channel dc, gfx, vid;
    std::vector<std::pair<UInt32, size_t>> returned_; /* buffer, scan-out record it came back at */
    Jorv_DcConfig *cfg = nullptr;
};

TEST_F(GrpxSystemTest, AGraphicsAndAVideoPlaneShowTheirListsOnOneHdmiList)
{
    const simtest::DisplayHoldings boot = simtest::displayHoldings();
    Jorv_GrpxCreateStatus *gs = nullptr;
    openPlanes(&gs);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TRLX_SOK, gs->retVal);
    EXPECT_EQ(1920u, gs->dispWidth);
    EXPECT_EQ(1080u, gs->dispHeight);
    EXPECT_EQ(10u, gs->maxReq);
    EXPECT_EQ(12u, gs->maxRegions);
    const size_t before = sim::vpdma().scanOut().size();
    ASSERT_EQ(TRLX_SOK, host_->control(vid, TRLX_CMD_START, nullptr, nullptr));
    const size_t gfxFrom = sim::vpdma().scanOut().size();
    ASSERT_EQ(TRLX_SOK, host_->control(gfx, TRLX_CMD_START, nullptr, nullptr)) << sim::debugLogText();
    sim::host::setAutoClear(true);
    sim::advance(40u);
    /* Refused while streaming: nothing taken, the stream goes on. */
    TRLX_FrameList *bad = sim::grpxHostList(kGrpx0 + 9u * kStride);
    bad->frames[0]->perFrameCfg = &gFirmwareRegion;
    sim::host::setAutoClear(false);
    EXPECT_EQ(TRLX_EBADARGS, host_->queue(gfx, bad, 0u));
    EXPECT_NE(nullptr, bad->frames[0]);
    sim::host::setAutoClear(true);
    sim::advance(100u);
    sim::host::setAutoClear(false);

    std::vector<UInt32> wantVideo, wantGrpx;
    for (UInt32 i = 0; i < kLists; i++) {
        wantVideo.push_back(kVideo0 + i * kStride);
        wantGrpx.push_back(kGrpx0 + i * kStride);
    }
    EXPECT_EQ(wantVideo, distinctFetches(before, JORVHAL_VPDMA_CHANNEL_BP0, kVideo0, kVideo0 + kLists * kStride));
    EXPECT_EQ(wantGrpx, distinctFetches(before, JORVHAL_VPDMA_CHANNEL_GRPX0, kGrpx0, kGrpx0 + kLists * kStride));
    /* The blender takes graphics 0 (bit 2) by the plane's first period. */
    const std::vector<sim::VpdmaScanOut> &recs = sim::vpdma().scanOut();
    const UInt32 hdmiSettings = sim::ProcModels::blenderSettingsAddr(0u);
    bool enabled = false;
    bool fetched = false;
    for (size_t r = gfxFrom; r < recs.size() && !fetched; r++) {
        for (const auto &w : recs[r].regWrites) {
            enabled = enabled || (w.first == hdmiSettings && 0u != (w.second & (1u << 2)));
        }
        for (const auto &f : recs[r].fetches) {
            fetched = fetched || (f.channel == JORVHAL_VPDMA_CHANNEL_GRPX0);
        }
    }
    EXPECT_TRUE(fetched);
    EXPECT_TRUE(enabled) << "the blender input is switched in the plane's first period";
    EXPECT_TRUE(sim::errors().empty());

    ASSERT_EQ(TRLX_SOK, host_->control(gfx, TRLX_CMD_STOP, nullptr, nullptr));
    ASSERT_EQ(TRLX_SOK, host_->control(vid, TRLX_CMD_STOP, nullptr, nullptr));
    dequeueAll();
    closePlanes();
    EXPECT_EQ(boot, simtest::displayHoldings());
}

/* With the encoder's frames stalled past a start's or stop's wait (ten
 * periods, at least 200 ticks) the change answers TRLX_ETIMEOUT and
 * completes when the frames come back: a timed-out start has started its
 * plane (the first of a new list and one joining a running list alike), a
 * timed-out stop has stopped it but keeps its descriptor memory and lists
 * until the stop has reached the hardware, the next stop answers 0 and
 * hands the lists back, and a list whose last plane stopped goes back once
 * it has run out, so that the next start takes a new one. Nothing the
 * hardware still reads is freed, and everything goes back as the boot
 * left it. */
TEST_F(GrpxSystemTest, ChangesThatTimeOutCompleteWhenTheFramesComeBack)
{
    const simtest::DisplayHoldings boot = simtest::displayHoldings();
    openPlanes(nullptr);
    ASSERT_FALSE(HasFatalFailure());
    sim::FrameClock &hdmi = sim::frameClocks().hdmi();
    const auto shown = [](size_t from, UInt32 ch, UInt32 base) {
        return distinctFetches(from, ch, base, base + kLists * kStride).size();
    };

    /* The first plane of a new list. */
    hdmi.delayNext(400u);
    size_t from = sim::vpdma().scanOut().size();
    EXPECT_EQ(TRLX_ETIMEOUT, host_->control(vid, TRLX_CMD_START, nullptr, nullptr));
    EXPECT_TRUE(simtest::dctrlOutputHasList(0u));
    EXPECT_EQ(TRLX_EFAIL, host_->control(vid, TRLX_CMD_START, nullptr, nullptr)) << "started";
    run(500u);
    EXPECT_GE(shown(from, JORVHAL_VPDMA_CHANNEL_BP0, kVideo0), 2u);

    /* A plane joining the running list. */
    hdmi.delayNext(400u);
    from = sim::vpdma().scanOut().size();
    EXPECT_EQ(TRLX_ETIMEOUT, host_->control(gfx, TRLX_CMD_START, nullptr, nullptr));
    run(500u);
    EXPECT_GE(shown(from, JORVHAL_VPDMA_CHANNEL_GRPX0, kGrpx0), 2u);

    /* One of two planes stops: its memory and lists stay until the stop
     * has reached the hardware, which the next stop finishes. */
    hdmi.delayNext(1000u);
    EXPECT_EQ(TRLX_ETIMEOUT, host_->control(gfx, TRLX_CMD_STOP, nullptr, nullptr));
    EXPECT_TRUE(simtest::grpxHoldsDescMem(0u));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    while (TRLX_SOK == host_->dequeue(gfx, out, 0u)) {
    }
    EXPECT_EQ(TRLX_EAGAIN, host_->control(vid, TRLX_CMD_STOP, nullptr, nullptr))
        << "another stop waits for the first and changes nothing";
    EXPECT_EQ(TRLX_EAGAIN, host_->dequeue(gfx, out, 0u)) << "the held lists stay held";
    EXPECT_EQ(TRLX_EAGAIN, host_->remove(gfx)) << "kept while the hardware may read it";
    EXPECT_TRUE(simtest::displayStarted(0u)) << "the refused stop left it started";
    run(1000u);
    EXPECT_EQ(TRLX_SOK, host_->control(gfx, TRLX_CMD_STOP, nullptr, nullptr));
    EXPECT_FALSE(simtest::grpxHoldsDescMem(0u));

    /* The last plane of the list stops: the list goes back once it has run
     * out, and the next start takes a new one. */
    hdmi.delayNext(400u);
    EXPECT_EQ(TRLX_ETIMEOUT, host_->control(vid, TRLX_CMD_STOP, nullptr, nullptr));
    run(500u);
    from = sim::vpdma().scanOut().size();
    const size_t posts = sim::vpdma().posts().size();
    ASSERT_EQ(TRLX_SOK, host_->control(vid, TRLX_CMD_START, nullptr, nullptr)) << sim::debugLogText();
    EXPECT_EQ(posts + 1u, sim::vpdma().posts().size()) << "a new list";
    run(100u);
    EXPECT_GE(shown(from, JORVHAL_VPDMA_CHANNEL_BP0, kVideo0), 1u);
    ASSERT_EQ(TRLX_SOK, host_->control(vid, TRLX_CMD_STOP, nullptr, nullptr));
    EXPECT_FALSE(simtest::dctrlOutputHasList(0u));
    closePlanes();
    EXPECT_TRUE(sim::errors().empty());
    EXPECT_EQ(boot, simtest::displayHoldings());
}


/* A start that waits for the display controller (another plane's start
 * holds it, the encoder's frames held back) has taken its first list: a
 * dequeue from another task meanwhile answers TRLX_EAGAIN, as while
 * started, so does a second start, and the list is shown and comes back
 * once. */
TEST_F(GrpxSystemTest, AVideoStartWaitingForTheControllerKeepsItsFirstListFromDequeue)
{
    JORV_PSrvTrlxControlParams *gStart = nullptr, *vStart = nullptr;
    startWaitingForTheController(&gStart, &vStart);
    ASSERT_FALSE(HasFatalFailure());
    sim::FrameClock &hdmi = sim::frameClocks().hdmi();
    sim::HostClient::Channel vidOnDc = dc;
    vidOnDc.handle = vid.handle;
    EXPECT_EQ(TRLX_EAGAIN, host_->control(vidOnDc, TRLX_CMD_START, nullptr, nullptr))
        << "a second start from another task waits for nothing and takes nothing";
    /* The frames come back: both starts complete. */
    hdmi.setManual(false);
    run(500u);
    EXPECT_EQ(TRLX_SOK, gStart->returnValue);
    EXPECT_EQ(TRLX_SOK, vStart->returnValue) << sim::debugLogText();
    EXPECT_EQ(TRLX_SOK, dequeueVia(dc, vid)) << "a shown list comes back while streaming";
    ASSERT_EQ(TRLX_SOK, host_->control(gfx, TRLX_CMD_STOP, nullptr, nullptr));
    ASSERT_EQ(TRLX_SOK, host_->control(vid, TRLX_CMD_STOP, nullptr, nullptr));
    expectEachListBackOnce(vid, JORVHAL_VPDMA_CHANNEL_BP0, kVideo0);
    closePlanes();
}

/* The same start, refused once it gets the controller (the other start
 * timed out and is still outstanding): its first list goes back to the
 * queue once, never to the host twice. */
TEST_F(GrpxSystemTest, AVideoStartRefusedAfterWaitingGivesItsFirstListBackOnce)
{
    JORV_PSrvTrlxControlParams *gStart = nullptr, *vStart = nullptr;
    startWaitingForTheController(&gStart, &vStart);
    ASSERT_FALSE(HasFatalFailure());
    sim::FrameClock &hdmi = sim::frameClocks().hdmi();
    sim::advance(1000u);
    EXPECT_EQ(TRLX_ETIMEOUT, gStart->returnValue);
    EXPECT_EQ(TRLX_EAGAIN, vStart->returnValue) << sim::debugLogText();
    hdmi.setManual(false);
    run(100u);
    ASSERT_EQ(TRLX_SOK, host_->control(gfx, TRLX_CMD_STOP, nullptr, nullptr));
    expectEachListBackOnce(vid, JORVHAL_VPDMA_CHANNEL_BP0, kVideo0);
    closePlanes();
}

/* A graphics start refused after its first list was taken hands the
 * controller its blocks back while another stop holds the controller: a
 * dequeue from another task meanwhile answers TRLX_EAGAIN, and the list
 * comes back once. */
TEST_F(GrpxSystemTest, AGraphicsStartRefusedKeepsItsFirstListFromDequeueUntilItIsQueuedAgain)
{
    openPlanes(nullptr, JORV_TRLX_TASK_TYPE_2, JORV_TRLX_TASK_TYPE_3);
    ASSERT_FALSE(HasFatalFailure());
    sim::FrameClock &hdmi = sim::frameClocks().hdmi();
    hdmi.setManual(true);
    /* The video start times out: its change stays outstanding. */
    EXPECT_EQ(TRLX_ETIMEOUT, host_->control(vid, TRLX_CMD_START, nullptr, nullptr));
    JORV_PSrvTrlxControlParams *gStart = sendControl(gfx.event, gfx, TRLX_CMD_START);
    sim::advance(2u);
    JORV_PSrvTrlxControlParams *vStop = sendControl(vid.event, vid, TRLX_CMD_STOP);
    /* The graphics start waits for the change and is refused; the stop
     * then holds the controller while it waits in turn. */
    sim::advance(250u);
    EXPECT_EQ(sim::HostClient::kPending, vStop->returnValue);
    EXPECT_EQ(TRLX_EAGAIN, dequeueVia(dc, gfx)) << "the refused start still holds its first list";
    sim::advance(1000u);
    EXPECT_EQ(TRLX_EAGAIN, gStart->returnValue) << sim::debugLogText();
    EXPECT_EQ(TRLX_EAGAIN, vStop->returnValue);
    hdmi.setManual(false);
    run(100u);
    ASSERT_EQ(TRLX_SOK, host_->control(vid, TRLX_CMD_STOP, nullptr, nullptr));
    expectEachListBackOnce(gfx, JORVHAL_VPDMA_CHANNEL_GRPX0, kGrpx0);
    closePlanes();
}

/* A picture and a region whose sizes are no multiples of 32 (104 x 50
 * interleaved 4:2:2, 100 x 50 ARGB32), in buffers that end where host
 * memory ends: the engines read what the descriptors program, no more, so
 * both are taken and fetched (the simulated DMA would stop the test at a
 * byte past the end); the same buffers 16 bytes later are refused at
 * queue. */
TEST_F(GrpxSystemTest, BuffersEndingWhereHostMemoryEndsAreFetchedAsProgrammed)
{
    openPlanes(nullptr);
    ASSERT_FALSE(HasFatalFailure());
    dequeueAll();
    ASSERT_EQ(TRLX_SOK, sim::grpxHostVideoFormat(*host_, vid, 104u, 50u));
    ASSERT_EQ(TRLX_SOK,
              host_->control(gfx, JORV_CMD_SET_GRPX_PARAMS, sim::grpxHostParams(1u, 100u, 50u), nullptr));
    const UInt32 end = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    const UInt32 video = end - 208u * 50u;
    EXPECT_EQ(TRLX_EBADARGS, host_->queue(vid, sim::grpxHostList(video + 16u), 0u));
    ASSERT_EQ(TRLX_SOK, host_->queue(vid, sim::grpxHostList(video), 0u));
    /* The region's buffer ends there too (the planes only read). */
    const UInt32 region = end - 400u * 50u;
    EXPECT_EQ(TRLX_EBADARGS, host_->queue(gfx, sim::grpxHostList(region + 16u), 0u));
    ASSERT_EQ(TRLX_SOK, host_->queue(gfx, sim::grpxHostList(region), 0u));
    const size_t from = sim::vpdma().scanOut().size();
    ASSERT_EQ(TRLX_SOK, host_->control(vid, TRLX_CMD_START, nullptr, nullptr));
    ASSERT_EQ(TRLX_SOK, host_->control(gfx, TRLX_CMD_START, nullptr, nullptr));
    run(100u);
    EXPECT_EQ(std::vector<UInt32>{video}, distinctFetches(from, JORVHAL_VPDMA_CHANNEL_BP0, video, end));
    EXPECT_EQ(std::vector<UInt32>{region}, distinctFetches(from, JORVHAL_VPDMA_CHANNEL_GRPX0, region, end));
    ASSERT_EQ(TRLX_SOK, host_->control(gfx, TRLX_CMD_STOP, nullptr, nullptr));
    ASSERT_EQ(TRLX_SOK, host_->control(vid, TRLX_CMD_STOP, nullptr, nullptr));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    EXPECT_EQ(TRLX_SOK, host_->dequeue(vid, out, 0u));
    EXPECT_EQ(TRLX_SOK, host_->dequeue(gfx, out, 0u));
    closePlanes();
}

/* A graphics plane alone on the HDMI configuration, with regions of
 * 256 x 64 ARGB32 (pitch 1,024 bytes, 64 KB buffers) and buffers kStride
 * apart from kGrpx0: each period programs a region's descriptor and its
 * buffer from one geometry, checked, or fetches nothing for the region;
 * never a descriptor whose address was not checked for it (the simulated
 * DMA stops the test at a fetch outside host memory, address 0 included). */
class GrpxCheckedFetch : public GrpxSystemTest {
protected:
    static constexpr UInt32 kW = 256u, kH = 64u, kPitch = 4u * kW;

    void openGraphics(UInt32 regions)
    {
        dc = host_->create(JORV_DRVID_DCTRL, 0u);
        ASSERT_NE(dc.handle, nullptr);
        cfg = sim::grpxHdmiConfig();
        ASSERT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_SET_CONFIG, cfg, nullptr));
        gfx = sim::grpxHostOpen(*host_, 0u, JORV_GRPX_STREAMING_MODE, FALSE);
        ASSERT_NE(gfx.handle, nullptr) << sim::systemPrintText();
        if (regions > 1u) {
            auto *w = static_cast<Jorv_WinFormat *>(sim::host::alloc(regions * sizeof(Jorv_WinFormat), 8u));
            memset(w, 0, regions * sizeof(Jorv_WinFormat));
            auto *m = sim::host::allocRecord<Jorv_MultiWinParams>();
            *m = {0u, regions, w};
            ASSERT_EQ(TRLX_SOK, host_->control(gfx, JORV_CMD_CREATE_LAYOUT, m, nullptr)) << sim::systemPrintText();
        }
        params_ = sim::grpxHostParams(regions, kW, kH);
        ASSERT_EQ(TRLX_SOK, host_->control(gfx, JORV_CMD_SET_GRPX_PARAMS, params_, nullptr)) << sim::systemPrintText();
        kGrpx0 = sim::host::addrOf(sim::host::alloc(10u * kStride, 16u));
    }
    /* A list of one frame a region, frame r's buffer bufs[r]. */
    static TRLX_FrameList *listOf(std::initializer_list<UInt32> bufs)
    {
        TRLX_FrameList *l = sim::host::allocRecord<TRLX_FrameList>();
        for (UInt32 b : bufs) {
            l->frames[l->numFrames] = sim::host::allocRecord<TRLX_Frame>();
            l->frames[l->numFrames]->addr[0][0] = Jorv_addrToPtr(b);
            l->numFrames++;
        }
        return l;
    }
    /* Region r of the plane's parameters as a run-time record of its own. */
    Jorv_GrpxRtParams *regionRecord(UInt32 r) const
    {
        auto *g = sim::host::allocRecord<Jorv_GrpxRtParams>();
        *g = params_->gParams[r];
        return g;
    }
    /* Every buffer GRPX0 fetched from scan-out record from on, in order. */
    static std::vector<UInt32> fetches(size_t from)
    {
        std::vector<UInt32> out;
        const std::vector<sim::VpdmaScanOut> &recs = sim::vpdma().scanOut();
        for (size_t r = from; r < recs.size(); r++) {
            for (const auto &f : recs[r].fetches) {
                if (f.channel == JORVHAL_VPDMA_CHANNEL_GRPX0) {
                    out.push_back(f.address);
                }
            }
        }
        return out;
    }
    /* Stopped, every list back (count of them), the plane and the
     * controller closed. */
    void stopAndClose(UInt32 lists)
    {
        ASSERT_EQ(TRLX_SOK, host_->control(gfx, TRLX_CMD_STOP, nullptr, nullptr));
        UInt32 back = 0u;
        TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
        while ((back <= lists) && (TRLX_SOK == host_->dequeue(gfx, out, 0u))) {
            back++;
        }
        EXPECT_EQ(lists, back) << "every list comes back once";
        EXPECT_EQ(TRLX_SOK, host_->remove(gfx));
        EXPECT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_CLEAR_CONFIG, cfg, nullptr));
        EXPECT_EQ(TRLX_SOK, host_->remove(dc));
    }

    Jorv_GrpxParamsList *params_ = nullptr;
};

/* A list is taken again by each set that shows it: rewritten by the host
 * once the first set has taken it, so that the second cannot program it
 * (its region record refused by the core or no longer in host memory, its
 * buffer off the 16-byte grid), it stays on screen from the first set,
 * and the second fetches nothing for the region: neither the buffer of
 * the list it showed before, which has gone back to the host, nor a
 * region descriptor whose address was never programmed. */
struct ShownRewrite {
    const char *name;
    void (*rewrite)(TRLX_Frame *frame, Jorv_GrpxRtParams *region);
};

const ShownRewrite kShownRewrites[] = {
    {"region_record_the_core_refuses", [](TRLX_Frame *, Jorv_GrpxRtParams *g) { g->pitch[0] += 8u; }},
    {"region_record_outside_host_memory", [](TRLX_Frame *f, Jorv_GrpxRtParams *) { f->perFrameCfg = &gFirmwareRegion; }},
    {"buffer_off_the_grid",
     [](TRLX_Frame *f, Jorv_GrpxRtParams *) { f->addr[0][0] = static_cast<UInt8 *>(f->addr[0][0]) + 4u; }},
};

class GrpxShownRewrite : public GrpxCheckedFetch, public ::testing::WithParamInterface<ShownRewrite> {};

TEST_P(GrpxShownRewrite, TheShownListStaysAndTheOtherSetFetchesNothingUnchecked)
{
    openGraphics(1u);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(TRLX_SOK, host_->queue(gfx, listOf({kGrpx0}), 0u));
    ASSERT_EQ(TRLX_SOK, host_->control(gfx, TRLX_CMD_START, nullptr, nullptr)) << sim::debugLogText();
    run(40u);
    sim::FrameClock &hdmi = sim::frameClocks().hdmi();
    hdmi.setManual(true);
    const UInt32 second = kGrpx0 + kStride;
    TRLX_FrameList *l = listOf({second});
    Jorv_GrpxRtParams *g = regionRecord(0u);
    l->frames[0]->perFrameCfg = g;
    TRLX_Frame *frame = l->frames[0];
    ASSERT_EQ(TRLX_SOK, host_->queue(gfx, l, 0u));
    const size_t from = sim::vpdma().scanOut().size();
    /* One period: one set takes the list. */
    hdmi.step();
    run(2u);
    GetParam().rewrite(frame, g);
    hdmi.setManual(false);
    run(100u);
    const std::vector<UInt32> got = fetches(from);
    const auto first = std::find(got.begin(), got.end(), second);
    ASSERT_NE(got.end(), first) << "the list is shown";
    EXPECT_EQ(std::vector<UInt32>(got.end() - first, second), std::vector<UInt32>(first, got.end()))
        << "from then on only its buffer, checked for the region";
    EXPECT_TRUE(sim::errors().empty());
    stopAndClose(2u);
}

INSTANTIATE_TEST_SUITE_P(Rewrites, GrpxShownRewrite, ::testing::ValuesIn(kShownRewrites),
                         [](const ::testing::TestParamInfo<ShownRewrite> &i) { return std::string(i.param.name); });

/* A frame's region record may change another region than the frame's
 * own: frame 0 of a two-region list shrinks region 1 to 8 lines (the
 * fewest a descriptor takes), and frame 1's buffer is 8 lines that end
 * where host memory ends. Region 1's descriptors of both sets take the new
 * size with the buffer checked for it, so the hardware fetches those
 * lines and no more. */
TEST_F(GrpxCheckedFetch, ARegionRecordForAnotherRegionResizesThatRegionsDescriptors)
{
    openGraphics(2u);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(TRLX_SOK, host_->queue(gfx, listOf({kGrpx0, kGrpx0 + kStride}), 0u));
    ASSERT_EQ(TRLX_SOK, host_->control(gfx, TRLX_CMD_START, nullptr, nullptr)) << sim::debugLogText();
    run(40u);
    const UInt32 end = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    const UInt32 lines = end - 8u * kPitch;
    TRLX_FrameList *l = listOf({kGrpx0 + 2u * kStride, lines});
    Jorv_GrpxRtParams *g = regionRecord(1u);
    g->regParams.regionHeight = 8u;
    l->frames[0]->perFrameCfg = g;
    const size_t from = sim::vpdma().scanOut().size();
    ASSERT_EQ(TRLX_SOK, host_->queue(gfx, l, 0u)) << sim::debugLogText();
    run(100u);
    const std::vector<UInt32> got = fetches(from);
    EXPECT_NE(got.end(), std::find(got.begin(), got.end(), lines)) << "the 8 lines are fetched";
    EXPECT_TRUE(sim::errors().empty());
    stopAndClose(2u);
}

} // namespace
