/*
 * End to end on the memory-to-memory deinterlacer: the firmware boots with
 * the subsystem and the host opens driver 0x202 through the proxy server,
 * reads the create status and closes the channel; refusals reach the host
 * as the create status; the host deinterlaces a run of fields, collects
 * them with the reference bytes and the aged fields in order, stops and
 * closes; the host scales a frame in slices that the hardware reads and
 * writes as bands; a delete with a request outstanding is refused and the
 * channel serves on until the host has collected and stopped it.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "hal/src/jorvhal_dei.h"
#include "hal/src/jorvhal_sc.h"
#include "jorv_m2mDei.h"
#include "sim/core/sim.h"
#include "sim/host/dei_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/host/m2m_guard_host.h"
#include "sim/soc/dei_path_model.h"
#include "sim/soc/vpdma_model.h"
#include "tests/system/support/booted_firmware.h"
#include "tests/system/support/firmware_probes.h"
#include "trlx.h"

namespace {

class DeiSystemTest : public simtest::BootedFirmware {
protected:
    DeiSystemTest() : BootedFirmware(simtest::FirmwareModels::display().withDeiPath()) {}
};

TEST_F(DeiSystemTest, TheHostOpensInstanceTwoWithTheVipScalerReadsTheStatusAndCloses)
{
    Jorv_M2mDeiCreateStatus *st = nullptr;
    sim::HostClient::Channel ch =
        sim::deiHostOpen(*host_, 2u, 0u, {sim::deiHostChannel(2u, 64u, 16u, true)}, 1u, &st);
    ASSERT_TRUE(ch.done);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    EXPECT_EQ(TRLX_SOK, st->retVal);
    EXPECT_EQ(4u, st->maxHandles);
    EXPECT_EQ(16u, st->maxChPerHandle);
    EXPECT_EQ(1u, st->maxSameChPerRequest);
    EXPECT_EQ(10u, st->maxReqInQueue);
    EXPECT_EQ(1u, simtest::deiInstance(2u).openCount);
    EXPECT_TRUE(simtest::deiInstance(2u).hasListHandle);
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    EXPECT_EQ(0u, simtest::deiInstance(2u).openCount);
    EXPECT_FALSE(simtest::deiInstance(2u).hasListHandle);
}

TEST_F(DeiSystemTest, RefusalsReachTheHostInTheStatusRecord)
{
    Jorv_M2mDeiCreateStatus *st = nullptr;
    /* The VIP scaler on an instance without the VIP core. */
    sim::HostClient::Channel ch = sim::deiHostOpen(*host_, 0u, 0u, {sim::deiHostChannel(0u, 64u, 16u, true)}, 1u, &st);
    ASSERT_TRUE(ch.done);
    EXPECT_EQ(nullptr, ch.handle);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, st->retVal);
    EXPECT_EQ(0u, st->maxHandles);
    /* A second instance of the same path while one is open. */
    sim::HostClient::Channel first = sim::deiHostOpen(*host_, 0u, 0u, {sim::deiHostChannel(0u, 64u, 16u, true)}, 0u);
    ASSERT_NE(nullptr, first.handle) << sim::systemPrintText();
    ch = sim::deiHostOpen(*host_, 1u, 0u, {sim::deiHostChannel(1u, 64u, 16u, true)}, 1u, &st);
    EXPECT_EQ(nullptr, ch.handle);
    EXPECT_EQ(TRLX_EALLOC, st->retVal);
    EXPECT_TRUE(std::string::npos != sim::systemPrintText().find("Could not allocate resource 1!"));
    EXPECT_EQ(TRLX_SOK, host_->remove(first));
}

template <typename T> T *hostNew()
{
    T *p = static_cast<T *>(sim::host::alloc(sizeof(T), 32));
    memset(static_cast<void *>(p), 0, sizeof(T));
    return p;
}

TEST_F(DeiSystemTest, TheHostDeinterlacesSixFieldsCollectsTheAgedFieldsInOrderStopsAndCloses)
{
    constexpr UInt32 kW = 64u, kLines = 16u;
    sim::HostClient::Channel ch = sim::deiHostOpen(*host_, 0u, 1u, {sim::deiHostChannel(0u, kW, kLines, true)}, 0u);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    const UInt32 freeRequests = simtest::deiPools().freeRequests;
    Int32 st = -99;
    Jorv_DeiCtxBuf *mv = sim::deiHostLend(*host_, ch, 0u, &st);
    ASSERT_EQ(TRLX_SOK, st) << sim::systemPrintText();
    ASSERT_NE(nullptr, mv->mvBuf[1]);
    auto *back = hostNew<TRLX_ProcessList>();
    std::vector<sim::DeiHostRequest> reqs;
    for (UInt32 k = 0; k < 6; k++) {
        reqs.push_back(sim::deiHostRequest(1u, {0u}, kW, kLines, 2u * kLines, k % 2u, k));
        ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, reqs[k].pl)) << k << sim::systemPrintText();
        sim::runUntilQuiet();
        ASSERT_EQ(1u, host_->completions(ch.event).size()) << k;
        ASSERT_TRUE(host_->clearCompletion(ch.event));
        ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0)) << k;
        ASSERT_EQ(reqs[k].in, back->inFrameList[0]);
        ASSERT_EQ(reqs[k].outs[0], back->outFrameList[0]);
        /* Each field is held for three requests and comes back at the fourth. */
        EXPECT_EQ((k >= 3u) ? reqs[k - 3u].fields[0] : nullptr, reqs[k].in->frames[0]) << k;
        /* The output is the model's rule on the field. */
        std::vector<UInt8> ref(2u * kW * 2u * kLines, 0u);
        sim::DeiPathModel::writeBack(static_cast<const UInt8 *>(reqs[k].fields[0]->addr[0][0]), 2u * kW, kW, kLines,
                                     true, ref.data(), 2u * kW, 2u * kLines);
        const auto *out = static_cast<const UInt8 *>(reqs[k].outs[0]->frames[0]->addr[0][0]);
        ASSERT_FALSE(sim::deiPath().frames().empty());
        const sim::DeiPathModel::Frame &mf = sim::deiPath().frames().back();
        ASSERT_EQ(0, memcmp(ref.data(), out, ref.size()))
            << k << " in " << mf.inW << "x" << mf.inH << "/" << mf.inPitch << " wb " << mf.wbH << "/" << mf.wbPitch
            << " deint " << mf.deinterlaced << " wbOut " << std::hex << mf.wbOut << " vs " << Jorv_ptrToAddr(out);
    }
    /* The model saw which fields and buffers each request used. */
    const auto &frames = sim::deiPath().frames();
    ASSERT_EQ(6u, frames.size());
    for (UInt32 k = 0; k < 6; k++) {
        EXPECT_TRUE(frames[k].deinterlaced) << k;
        const UInt32 n1 = (k >= 1u) ? k - 1u : 0u;
        EXPECT_EQ(Jorv_ptrToAddr(reqs[n1].fields[0]->addr[0][0]), frames[k].prev[0]) << k;
        EXPECT_EQ(Jorv_ptrToAddr(mv->mvBuf[k % 2u]), frames[k].mvIn) << k;
        EXPECT_EQ(Jorv_ptrToAddr(mv->mvBuf[(k + 1u) % 2u]), frames[k].mvOut) << k;
    }
    /* Stop hands back the three fields still held, newest first. */
    ASSERT_EQ(TRLX_SOK, host_->control(ch, TRLX_CMD_STOP, NULL, NULL));
    ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0));
    const TRLX_FrameList *stopList = back->inFrameList[0];
    ASSERT_EQ(3u, stopList->numFrames);
    for (UInt32 i = 0; i < 3; i++) {
        EXPECT_EQ(reqs[5 - i].fields[0], stopList->frames[i]) << i;
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->getProcessedFrames(ch, back, 0));
    ASSERT_EQ(TRLX_SOK, host_->control(ch, JORV_CMD_GET_DEI_CTX_BUF, mv, NULL));
    EXPECT_EQ(freeRequests, simtest::deiPools().freeRequests);
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    EXPECT_EQ(0u, simtest::deiInstance(0u).openCount);
    const simtest::DeiPools pools = simtest::deiPools();
    EXPECT_EQ(pools.handles, pools.freeHandles);
    EXPECT_EQ(pools.requests, pools.freeRequests);
}

TEST_F(DeiSystemTest, TheHostScalesAFrameInFourSlicesThatTheHardwareReadsAndWritesAsBands)
{
    /* Instance 3 (no deinterlacer): 64 x 32 frames through the path's
     * scaler at 1:1, in slices of 8 lines. */
    constexpr UInt32 kW = 64u, kH = 32u, kPitch = 2u * kW;
    Jorv_M2mDeiChParams c = sim::deiHostChannel(3u, kW, kH / 2u, false);
    auto *sc = hostNew<Jorv_ScConfig>();
    sc->bypass = 0u;
    sc->vsType = JORV_SC_VST_POLYPHASE;
    c.scCfg = sc;
    auto *crop = hostNew<Jorv_CropConfig>();
    *crop = {0u, 0u, kW, kH};
    c.deiCropCfg = crop;
    auto *sf = hostNew<Jorv_SubFrameParams>();
    *sf = {1u, 8u};
    c.subFrameParams = sf;
    sim::HostClient::Channel ch = sim::deiHostOpen(*host_, 3u, 1u, {c}, 0u);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    auto *outSub = hostNew<TRLX_SubFrameInfo>();
    auto *back = hostNew<TRLX_ProcessList>();
    sim::DeiHostRequest frame = sim::deiHostRequest(1u, {0u}, kW, kH, kH, 0u, 7u);
    UInt8 *in = static_cast<UInt8 *>(frame.fields[0]->addr[0][0]);
    UInt8 *out = static_cast<UInt8 *>(frame.outs[0]->frames[0]->addr[0][0]);
    for (UInt32 k = 0; k < 4; k++) {
        sim::DeiHostRequest r = sim::deiHostRequest(1u, {0u}, 16u, 2u, 4u, 0u, 0u);
        r.fields[0]->addr[0][0] = in;
        r.outs[0]->frames[0]->addr[0][0] = out;
        auto *inSub = hostNew<TRLX_SubFrameInfo>();
        *inSub = {k, 8u, 0u};
        r.fields[0]->subFrameInfo = inSub;
        r.outs[0]->frames[0]->subFrameInfo = outSub;
        const UInt32 linesBefore = outSub->numOutLines;
        ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, r.pl)) << k << sim::systemPrintText();
        sim::runUntilQuiet();
        ASSERT_TRUE(host_->clearCompletion(ch.event)) << k;
        ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0)) << k;
        EXPECT_EQ(k, outSub->subFrameNum);
        /* The band: from two context lines above the slice's own lines
         * (none for the first), into the lines the slices made so far. */
        const sim::DeiPathModel::Frame &mf = sim::deiPath().frames().back();
        EXPECT_EQ(Jorv_ptrToAddr(in) + kPitch * ((0u == k) ? 0u : 8u * k - 2u), mf.in) << k;
        EXPECT_EQ(Jorv_ptrToAddr(out) + kPitch * ((0u == k) ? 0u : linesBefore), mf.wbOut) << k;
        /* The host's frames keep their addresses. */
        EXPECT_EQ(in, r.fields[0]->addr[0][0]);
        EXPECT_EQ(out, r.outs[0]->frames[0]->addr[0][0]);
    }
    EXPECT_EQ(kH, outSub->numOutLines) << "each of the frame's lines once";
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

/* A delete with a request outstanding is refused with the driver's status
 * and the channel goes on as before (its completion reaches it, its handle
 * and event serve, the next create gets another channel); collected and
 * stopped, the delete closes it and the firmware holds the kernel objects
 * it held after boot. */
TEST_F(DeiSystemTest, ADeleteWithARequestOutstandingIsRefusedThenTheCollectedChannelCloses)
{
    const sim::Resource counted[] = {sim::Resource::Task, sim::Resource::Semaphore, sim::Resource::Hwi,
                                     sim::Resource::Clock, sim::Resource::HeapAlloc};
    const char *const countedNames[] = {"tasks", "semaphores", "interrupts", "clocks", "heap blocks"};
    UInt32 liveAfterBoot[5] = {};
    for (UInt32 r = 0; r < 5u; r++) {
        liveAfterBoot[r] = sim::liveCount(counted[r]);
    }
    constexpr UInt32 kW = 64u, kLines = 16u;
    sim::HostClient::Channel ch = sim::deiHostOpen(*host_, 0u, 1u, {sim::deiHostChannel(0u, kW, kLines, true)}, 0u);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    Int32 st = -99;
    Jorv_DeiCtxBuf *mv = sim::deiHostLend(*host_, ch, 0u, &st);
    ASSERT_EQ(TRLX_SOK, st) << sim::systemPrintText();
    const simtest::ChannelState opened = simtest::channelState(ch.handle);

    /* Deleted before the host collects: refused with the driver's status. */
    sim::DeiHostRequest req = sim::deiHostRequest(1u, {0u}, kW, kLines, 2u * kLines, 0u, 1u);
    ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, req.pl)) << sim::systemPrintText();
    EXPECT_EQ(TRLX_EAGAIN, host_->remove(ch));
    EXPECT_NE(std::string::npos, sim::systemPrintText().find("Dequeue all before closing")) << sim::systemPrintText();
    EXPECT_TRUE(simtest::channelState(ch.handle).used);
    EXPECT_EQ(opened.drvHandle, simtest::channelState(ch.handle).drvHandle);
    EXPECT_EQ(opened.driverOpens, simtest::channelState(ch.handle).driverOpens);
    EXPECT_EQ(1u, simtest::deiInstance(0u).openCount);
    EXPECT_TRUE(sim::host::isRegistered(ch.event));

    /* Its completion reaches this channel, with its callback record. */
    sim::runUntilQuiet();
    const auto events = host_->completions(ch.event);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(sim::host::addrOf(ch.ioReqCb), events[0].payload);
    ASSERT_TRUE(host_->clearCompletion(ch.event));

    /* The next create gets another channel object and event. */
    sim::HostClient::Channel other =
        sim::deiHostOpen(*host_, 0u, 0u, {sim::deiHostChannel(0u, kW, kLines, false)}, 0u);
    ASSERT_NE(nullptr, other.handle) << sim::systemPrintText();
    EXPECT_NE(ch.handle, other.handle);
    EXPECT_NE(ch.event, other.event);
    EXPECT_EQ(TRLX_SOK, host_->remove(other));

    /* Collected, but the field is still held: refused again. */
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ(req.in, back->inFrameList[0]);
    EXPECT_EQ(req.outs[0], back->outFrameList[0]);
    EXPECT_EQ(TRLX_EAGAIN, host_->remove(ch));
    EXPECT_TRUE(simtest::channelState(ch.handle).used);

    /* Stopped and collected: the delete closes it. */
    ASSERT_EQ(TRLX_SOK, host_->control(ch, TRLX_CMD_STOP, NULL, NULL));
    ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ(req.fields[0], back->inFrameList[0]->frames[0]);
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->getProcessedFrames(ch, back, 0));
    ASSERT_EQ(TRLX_SOK, host_->control(ch, JORV_CMD_GET_DEI_CTX_BUF, mv, NULL));
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    EXPECT_FALSE(sim::host::isRegistered(ch.event));
    EXPECT_EQ(0u, simtest::deiInstance(0u).openCount);
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    EXPECT_TRUE(sim::host::pendingEvents().empty());

    /* The firmware holds what it held after boot. */
    for (UInt32 r = 0; r < 5u; r++) {
        EXPECT_EQ(liveAfterBoot[r], sim::liveCount(counted[r])) << countedNames[r];
    }
    EXPECT_EQ(0u, simtest::channelsInUse());
    EXPECT_EQ(0u, simtest::driverOpens());
    EXPECT_EQ(0u, simtest::proxyChannelsInUse());
    const simtest::DeiPools pools = simtest::deiPools();
    EXPECT_EQ(pools.handles, pools.freeHandles);
    EXPECT_EQ(pools.requests, pools.freeRequests);
}

/* Instance 2 writes the frame to both its outputs (the write-back and the
 * VIP, both scalers bypassed): each output is checked for it, whatever
 * the other one's format, and a request is refused if either pitch holds
 * no line of it. */
TEST_F(DeiSystemTest, BothOutputsOfInstanceTwoAreCheckedForTheFrame)
{
    constexpr UInt32 kW = 64u, kLines = 16u, kPitch = 2u * kW;
    struct Fmt {
        UInt32 w, h, pitch;
    };
    const struct {
        const char *what;
        Fmt wb, vip;
        Int32 status;
    } cases[] = {
        {"both hold the frame", {64u, 32u, 128u}, {64u, 32u, 128u}, TRLX_SOK},
        {"smaller formats at pitches that hold it", {32u, 16u, 128u}, {26u, 8u, 128u}, TRLX_SOK},
        {"the write-back's pitch below the frame's line", {26u, 32u, 64u}, {64u, 32u, 128u}, TRLX_EBADARGS},
        {"the VIP's pitch below the frame's line", {64u, 32u, 128u}, {26u, 32u, 64u}, TRLX_EBADARGS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Jorv_M2mDeiChParams chp = sim::deiHostChannel(2u, kW, kLines, true);
        auto *wb = hostNew<TRLX_Format>();
        *wb = sim::deiHostFormat(c.wb.w, c.wb.h, TRLX_SF_PROGRESSIVE);
        wb->pitch[0] = c.wb.pitch;
        auto *vip = hostNew<TRLX_Format>();
        *vip = sim::deiHostFormat(c.vip.w, c.vip.h, TRLX_SF_PROGRESSIVE);
        vip->pitch[0] = c.vip.pitch;
        chp.outFmtDei = wb;
        chp.outFmtVip = vip;
        sim::HostClient::Channel ch = sim::deiHostOpen(*host_, 2u, 1u, {chp}, 0u);
        ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
        Int32 st = -99;
        Jorv_DeiCtxBuf *mv = sim::deiHostLend(*host_, ch, 0u, &st);
        ASSERT_EQ(TRLX_SOK, st) << sim::systemPrintText();
        sim::DeiHostRequest r = sim::deiHostRequest(2u, {0u}, kW, kLines, 2u * kLines, 0u, 5u);
        sim::clearSystemPrint();
        ASSERT_EQ(c.status, host_->processFrames(ch, r.pl)) << sim::systemPrintText();
        sim::runUntilQuiet();
        if (TRLX_SOK == c.status) {
            std::vector<UInt8> ref(kPitch * 2u * kLines, 0u);
            sim::DeiPathModel::writeBack(static_cast<const UInt8 *>(r.fields[0]->addr[0][0]), kPitch, kW, kLines, true,
                                         ref.data(), kPitch, 2u * kLines);
            for (UInt32 o = 0; o < 2u; o++) {
                EXPECT_EQ(0, memcmp(ref.data(), r.outs[o]->frames[0]->addr[0][0], ref.size())) << "output " << o;
            }
            ASSERT_TRUE(host_->clearCompletion(ch.event));
        } else {
            EXPECT_NE(std::string::npos, sim::systemPrintText().find("holds no line of the 64 pixels the path writes"))
                << sim::systemPrintText();
        }
        (void)sim::collectAll(*host_, ch);
        ASSERT_EQ(TRLX_SOK, host_->control(ch, TRLX_CMD_STOP, NULL, NULL));
        (void)sim::collectAll(*host_, ch);
        EXPECT_EQ(TRLX_SOK, host_->control(ch, JORV_CMD_GET_DEI_CTX_BUF, mv, NULL));
        EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    }
}

/* An advanced deinterlacer write that would change the frame the module
 * makes (deinterlace a bypassed channel, or another size than the
 * descriptors fetch) is refused, and the channel's requests go on being
 * checked for and written as the frame it makes: a bypassed 64 x 16
 * field into a 16-line output buffer that ends at the end of host memory. */
TEST_F(DeiSystemTest, AnAdvancedWriteKeepsTheFrameTheBuffersAreCheckedFor)
{
    constexpr UInt32 kW = 64u, kLines = 16u, kPitch = 2u * kW;
    struct Change {
        const char *what;
        void (*change)(Jorv_DeiRdWrAdvCfg *);
        Int32 status;
    };
    const Change changes[] = {
        {"deinterlacing", [](Jorv_DeiRdWrAdvCfg *a) { a->bypass = 0u; }, TRLX_EINVALID_PARAMS},
        {"a wider frame", [](Jorv_DeiRdWrAdvCfg *a) { a->width = 2u * a->width; }, TRLX_EINVALID_PARAMS},
        {"more lines", [](Jorv_DeiRdWrAdvCfg *a) { a->height = 2u * a->height; }, TRLX_EINVALID_PARAMS},
        {"progressive, still bypassed", [](Jorv_DeiRdWrAdvCfg *a) { a->scanFormat = 1u; }, TRLX_SOK},
        {"the same frame, another threshold", [](Jorv_DeiRdWrAdvCfg *a) { a->mdtCfg.mvCorThr ^= 1u; }, TRLX_SOK},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        Jorv_M2mDeiChParams chp = sim::deiHostChannel(0u, kW, kLines, false);
        auto *out = hostNew<TRLX_Format>();
        *out = sim::deiHostFormat(kW, kLines, TRLX_SF_PROGRESSIVE);
        chp.outFmtDei = out;
        sim::HostClient::Channel ch = sim::deiHostOpen(*host_, 0u, 1u, {chp}, 0u);
        ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
        auto *adv = hostNew<Jorv_DeiRdWrAdvCfg>();
        ASSERT_EQ(TRLX_SOK, host_->control(ch, JORV_M2M_CMD_READ_DEI_ADV_CFG, adv, NULL)) << sim::systemPrintText();
        c.change(adv);
        sim::clearSystemPrint();
        EXPECT_EQ(c.status, host_->control(ch, JORV_M2M_CMD_WRITE_DEI_ADV_CFG, adv, NULL)) << sim::systemPrintText();
        if (TRLX_SOK != c.status) {
            EXPECT_NE(std::string::npos, sim::systemPrintText().find("EINVALID_PARAMS: an advanced write keeps the frame 64 x 16"))
                << sim::systemPrintText();
        }
        sim::DeiHostRequest r = sim::deiHostRequest(1u, {0u}, kW, kLines, kLines, 0u, 0u);
        const sim::GuardedOutput o = sim::guardedOutput(kPitch * kLines, true);
        r.outs[0]->frames[0]->addr[0][0] = o.buf;
        ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, r.pl)) << sim::systemPrintText();
        sim::runUntilQuiet();
        ASSERT_TRUE(host_->clearCompletion(ch.event));
        std::vector<UInt8> ref(o.region, sim::kUntouched);
        sim::DeiPathModel::writeBack(static_cast<const UInt8 *>(r.fields[0]->addr[0][0]), kPitch, kW, kLines, false,
                                     ref.data(), kPitch, kLines);
        EXPECT_EQ("", sim::outputFault(o, true, &ref));
        (void)sim::collectAll(*host_, ch);
        EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    }
}

/* ------------------------------------------------------------------------
 * The geometry table. Each case opens an instance with 64 x 16 fields
 * (instances 0 and 1: deinterlaced into 64 x 32 frames; instances 3 and 4,
 * which have no deinterlacer: 64 x 32 frames as they are) and an output
 * format of its own for the instance's one output (the write-back on 0 and
 * 3, the VIP on 1 and 4), with the output's scaler bypassed (the default) or scaling; it
 * lends every deinterlacing channel its context buffers and sends its
 * requests; every request must get a sound answer: refused with a status
 * (at the call, or handed back unprocessed), or processed with the path's
 * bytes for the geometry it asked for, the configuration as the accepted
 * requests before it left it (per handle: one for every channel). A refused
 * request changes nothing. What the output is written: the path's frame
 * (the input's width and the deinterlaced lines) through a bypassed scaler,
 * the output format's size through a scaling one. Guard bytes follow every
 * output buffer; at the very end of host memory a buffer too small for what
 * the configuration writes must be refused. A request asking for what the
 * hardware cannot do (a pitch below the line written or off the line grid)
 * must be refused; one marked Run must be processed.
 */
namespace deigeo {

using Place = sim::GuardPlace;
enum class Want { Either, Run };

struct Rt {
    bool in = false, out = false, dei = false, sc = false;
    Jorv_FrameParams inP = {};
    Jorv_FrameParams outP = {};
    Jorv_DeiRtConfig deiP = {};
    UInt32 scBypass = 0u;
    bool any() const { return in || out || dei || sc; }
};
Rt rtOut(UInt32 pitch, UInt32 width = 64u, UInt32 height = 32u)
{
    Rt r;
    r.out = true;
    r.outP = {width, height, {pitch, 0u, 0u}, 0u};
    return r;
}
Rt rtIn(UInt32 pitch)
{
    Rt r;
    r.in = true;
    r.inP = {64u, 16u, {pitch, 0u, 0u}, 0u};
    return r;
}
Rt rtDeiOnly()
{
    Rt r;
    r.dei = true;
    return r;
}
/* The output's scaler bypassed (or not) from now on, with an output size. */
Rt rtScaler(bool bypass, Rt r = Rt())
{
    r.sc = true;
    r.scBypass = bypass ? 1u : 0u;
    return r;
}

struct Pos {
    UInt32 ch = 0;
    Rt rt;
    UInt32 outBytes = 0;     /* the host's output buffer; 0: pitch x lines of what it asks for */
};
struct Req {
    std::vector<Pos> pos;
    Want want = Want::Either;
};
using Step = std::vector<Req>;

/* The instance and the output's format and scaler at create. */
struct Open {
    UInt32 inst = 0u;
    UInt32 ow = 64u, oh = 32u, opitch = 128u;
    bool scale = false;      /* the output's scaler scales; else bypassed */
    bool vipScaler = false;  /* the VIP scaler in the VIP output's path (isVipScReq) */
};
Open wide(UInt32 inst = 0u) { return Open{inst, 64u, 32u, 128u, false, false}; }
Open narrow(UInt32 inst, bool scale, bool vipScaler = false) { return Open{inst, 32u, 16u, 64u, scale, vipScaler}; }
Open outFormat(UInt32 inst, UInt32 ow, UInt32 oh, UInt32 opitch) { return Open{inst, ow, oh, opitch, false, false}; }
/* Scaled to 32 x 16 at a pitch that holds the frame's line too. */
Open scaledTo128(UInt32 inst) { return Open{inst, 32u, 16u, 128u, true, false}; }

struct Case {
    const char *name;
    UInt32 mode, numCh;
    UInt32 delay;
    bool endIn;              /* at the end of host memory: the input, not the output */
    std::vector<Step> steps;
    Open open = wide();
};
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

bool vipOutput(const Open &o) { return (1u == o.inst) || (4u == o.inst); }
bool deinterlaces(const Open &o) { return o.inst < 3u; }

/* A channel's configuration as a correct driver keeps it: the field, the
 * output's format and whether its scaler scales. */
struct Geo {
    UInt32 iw, ih, ipitch, ow, oh, opitch;
    bool scaled;
};
Geo applied(Geo g, const Rt &rt)
{
    if (rt.in) {
        g.iw = rt.inP.width;
        g.ih = rt.inP.height;
        g.ipitch = rt.inP.pitch[0];
    }
    if (rt.out) {
        g.ow = rt.outP.width;
        g.oh = rt.outP.height;
        g.opitch = rt.outP.pitch[0];
    }
    if (rt.sc) {
        g.scaled = (0u == rt.scBypass);
    }
    return g;
}
/* What the output is written: the path's frame whole, or the format's
 * size scaled. */
struct Written {
    UInt32 w, lines, lineBytes;
};
Written written(const Geo &g, bool deint)
{
    if (g.scaled) {
        return {g.ow, g.oh, 4u * (g.ow / 2u)};
    }
    return {g.iw, deint ? 2u * g.ih : g.ih, 2u * g.iw};
}
bool programmable(const Geo &g, bool deint)
{
    return (0u == g.opitch % 16u) && (g.opitch >= 2u * g.ow) && (g.opitch >= written(g, deint).lineBytes) &&
           (g.ipitch >= 2u * g.iw) && (0u == (g.ow & 1u));
}

Jorv_M2mDeiRtParams *hostRt(const Rt &r, bool vip)
{
    if (!r.any()) {
        return nullptr;
    }
    auto *p = hostNew<Jorv_M2mDeiRtParams>();
    if (r.in) {
        auto *x = hostNew<Jorv_FrameParams>();
        *x = r.inP;
        p->deiInFrmPrms = x;
    }
    if (r.out) {
        auto *x = hostNew<Jorv_FrameParams>();
        *x = r.outP;
        (vip ? p->vipOutFrmPrms : p->deiOutFrmPrms) = x;
    }
    if (r.dei) {
        auto *x = hostNew<Jorv_DeiRtConfig>();
        *x = r.deiP;
        p->deiRtCfg = x;
    }
    if (r.sc) {
        auto *x = hostNew<Jorv_ScRtConfig>();
        x->scBypass = r.scBypass;
        (vip ? p->vipScRtCfg : p->deiScRtCfg) = x;
    }
    return p;
}

/* The channel of a case: its output format and scaler (the scalers take the
 * whole frame). */
Jorv_M2mDeiChParams channelOf(const Open &o)
{
    Jorv_M2mDeiChParams c = sim::deiHostChannel(o.inst, 64u, 16u, true);
    auto *out = hostNew<TRLX_Format>();
    *out = sim::deiHostFormat(o.ow, o.oh, TRLX_SF_PROGRESSIVE);
    out->pitch[0] = o.opitch;
    auto *sc = hostNew<Jorv_ScConfig>();
    sc->bypass = o.scale ? 0u : 1u;
    sc->vsType = JORV_SC_VST_POLYPHASE;
    auto *crop = hostNew<Jorv_CropConfig>();
    *crop = {0u, 0u, 64u, 32u};
    if (vipOutput(o)) {
        c.outFmtVip = out;
        c.vipScCfg = sc;
        c.vipCropCfg = crop;
    } else {
        c.outFmtDei = out;
        c.scCfg = sc;
        c.deiCropCfg = crop;
    }
    return c;
}

struct Sent {
    UInt8 *inBuf = nullptr;
    sim::GuardedOutput out;
};

class DeiGeometryTest : public DeiSystemTest, public ::testing::WithParamInterface<std::tuple<Case, Place>> {
protected:
    void run()
    {
        const Case &c = std::get<0>(GetParam());
        const bool toEnd = (Place::AtEnd == std::get<1>(GetParam()));
        const Open &o = c.open;
        const bool vip = vipOutput(o);
        const bool deint = deinterlaces(o);
        std::vector<Jorv_M2mDeiChParams> chs(c.numCh, channelOf(o));
        sim::HostClient::Channel ch = sim::deiHostOpen(*host_, o.inst, c.mode, chs, o.vipScaler ? 1u : 0u);
        ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
        std::vector<Jorv_DeiCtxBuf *> lent;
        for (UInt32 k = 0; deint && (k < c.numCh); k++) {
            Int32 st = -99;
            lent.push_back(sim::deiHostLend(*host_, ch, k, &st));
            ASSERT_EQ(TRLX_SOK, st) << sim::systemPrintText();
        }
        sim::vpdma().setCompletionDelay(c.delay);
        const UInt32 fieldLines = deint ? 16u : 32u;
        const Geo start = {64u, fieldLines, 128u, o.ow, o.oh, o.opitch, o.scale};
        const bool perHandle = (JORV_M2M_DEI_MODE_PER_HANDLE == c.mode);
        std::vector<Geo> cfg(perHandle ? 1u : c.numCh, start);
        UInt32 seed = 1u;
        for (size_t st = 0; st < c.steps.size(); st++) {
            const Step &step = c.steps[st];
            std::vector<std::vector<Sent>> sent(step.size());
            std::vector<TRLX_FrameList *> lists(step.size(), nullptr);
            std::vector<Int32> status(step.size(), TRLX_SOK);
            std::vector<Geo> plan = cfg;
            for (size_t r = 0; r < step.size(); r++) {
                const Req &req = step[r];
                const sim::OneInOneOut lists1 = sim::oneInOneOut(static_cast<UInt32>(req.pos.size()));
                TRLX_ProcessList *pl = lists1.pl;
                TRLX_FrameList *inL = lists1.in;
                TRLX_FrameList *outL = lists1.out;
                if (perHandle) {
                    plan[0] = applied(plan[0], req.pos[0].rt);
                    inL->perListCfg = hostRt(req.pos[0].rt, vip);
                }
                for (size_t i = 0; i < req.pos.size(); i++) {
                    const Pos &p = req.pos[i];
                    const bool last = (r + 1u == step.size()) && (i + 1u == req.pos.size());
                    Geo &g = plan[perHandle ? 0u : p.ch];
                    if (!perHandle) {
                        g = applied(g, p.rt);
                    }
                    Sent s;
                    auto *in = hostNew<TRLX_Frame>();
                    auto *out = hostNew<TRLX_Frame>();
                    const UInt32 inBytes = ((g.ipitch * g.ih) + 31u) & ~31u;
                    s.inBuf = sim::guardedBuffer(inBytes, last && toEnd && c.endIn, 0u);
                    sim::guardPattern(s.inBuf, inBytes, seed++);
                    s.out = sim::guardedOutput((0u != p.outBytes) ? p.outBytes
                                                                   : ((g.opitch * written(g, deint).lines + 31u) & ~31u),
                                               last && toEnd && !c.endIn);
                    in->addr[0][0] = in->addr[0][1] = s.inBuf;
                    out->addr[0][0] = out->addr[0][1] = s.out.buf;
                    in->channelNum = out->channelNum = p.ch;
                    in->fid = (seed & 1u);
                    if (!perHandle) {
                        in->perFrameCfg = hostRt(p.rt, vip);
                    }
                    inL->frames[i] = in;
                    outL->frames[i] = out;
                    sent[r].push_back(s);
                }
                lists[r] = outL;
                status[r] = host_->processFrames(ch, pl);
            }
            sim::runUntilQuiet();
            std::map<TRLX_FrameList *, Ptr> got = sim::collectAll(*host_, ch);
            for (size_t r = 0; r < step.size(); r++) {
                const Req &req = step[r];
                const std::string at = std::string("step ") + std::to_string(st) + " request " + std::to_string(r);
                const sim::TableAnswer answer = sim::tableAnswer(status[r], got, lists[r]);
                ASSERT_NE(sim::TableAnswer::NeverCollected, answer) << at;
                const bool processed = (sim::TableAnswer::Processed == answer);
                std::vector<Geo> next = cfg;
                if (perHandle) {
                    next[0] = applied(next[0], req.pos[0].rt);
                }
                bool mustRefuse = false;
                std::vector<std::vector<UInt8>> refs(req.pos.size());
                for (size_t i = 0; i < req.pos.size(); i++) {
                    const Pos &p = req.pos[i];
                    const Sent &s = sent[r][i];
                    Geo &g = next[perHandle ? 0u : p.ch];
                    if (!perHandle) {
                        g = applied(g, p.rt);
                    }
                    const Written w = written(g, deint);
                    if (!programmable(g, deint) || (g.opitch * (w.lines - 1u) + w.lineBytes > s.out.region)) {
                        mustRefuse = true;
                        continue;
                    }
                    refs[i].assign(s.out.region, sim::kUntouched);
                    if (g.scaled) {
                        sim::DeiPathModel::scaled(s.inBuf, g.ipitch, g.iw, g.ih, deint, refs[i].data(), g.opitch, g.ow,
                                                  g.oh, 0u, 0u, g.iw, deint ? 2u * g.ih : g.ih);
                    } else {
                        sim::DeiPathModel::writeBack(s.inBuf, g.ipitch, g.iw, g.ih, deint, refs[i].data(), g.opitch,
                                                     w.lines);
                    }
                }
                EXPECT_EQ("", sim::answerFault(processed, mustRefuse, Want::Run == req.want))
                    << at << " (" << status[r] << ")\n" << sim::systemPrintText();
                for (size_t i = 0; i < req.pos.size(); i++) {
                    EXPECT_EQ("", sim::outputFault(sent[r][i].out, processed, mustRefuse ? nullptr : &refs[i]))
                        << at << " position " << i;
                }
                if (processed && !mustRefuse) {
                    cfg = next;
                }
            }
        }
        sim::vpdma().setCompletionDelay(0u);
        ASSERT_EQ(TRLX_SOK, host_->control(ch, TRLX_CMD_STOP, NULL, NULL));
        (void)sim::collectAll(*host_, ch);
        for (Jorv_DeiCtxBuf *b : lent) {
            EXPECT_EQ(TRLX_SOK, host_->control(ch, JORV_CMD_GET_DEI_CTX_BUF, b, NULL));
        }
        EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    }
};

Pos at(UInt32 ch, Rt rt = Rt(), UInt32 outBytes = 0u)
{
    Pos p;
    p.ch = ch;
    p.rt = rt;
    p.outBytes = outBytes;
    return p;
}
Req req(std::vector<Pos> pos, Want want = Want::Either) { return Req{std::move(pos), want}; }
Step one(Req r) { return Step{std::move(r)}; }

const UInt32 PC = JORV_M2M_DEI_MODE_PER_CHANNEL;
const UInt32 PH = JORV_M2M_DEI_MODE_PER_HANDLE;

const Case kCases[] = {
    /* Run-time pitches of the write-back and of the field. */
    {"OutputPitchBelowTheLine", PC, 1, 0, false, {one(req({at(0, rtOut(64))})), one(req({at(0)}, Want::Run))}},
    {"OutputPitchOffTheGrid", PC, 1, 0, false, {one(req({at(0, rtOut(136))})), one(req({at(0)}, Want::Run))}},
    {"AWiderOutputPitchStays", PC, 1, 0, false,
     {one(req({at(0, rtOut(192))}, Want::Run)), one(req({at(0)}, Want::Run))}},
    {"FieldPitchBelowTheLine", PC, 1, 0, true, {one(req({at(0, rtIn(64))})), one(req({at(0)}, Want::Run))}},
    /* A request refused at its second position leaves the first one's
     * channel as it was, built in the task or at a completion. */
    {"ARefusedSecondPositionInTheTask", PC, 2, 0, false,
     {one(req({at(0, rtOut(192)), at(1, rtOut(72))})), one(req({at(0)}, Want::Run)), one(req({at(1)}, Want::Run))}},
    {"ARefusedSecondPositionAtACompletion", PC, 2, 100, false,
     {Step{req({at(0)}), req({at(0, rtOut(192)), at(1, rtOut(72))}), req({at(0)}, Want::Run)},
      one(req({at(0), at(1)}, Want::Run))}},
    /* Per handle: the run-time size of a request naming channel 0 is
     * channel 1's too, with or without a record of its own. */
    {"PerHandleSizesReachEveryChannel", PH, 2, 0, false,
     {one(req({at(0, rtOut(192))})), one(req({at(1, Rt(), 128u * 32u)})), one(req({at(1)}, Want::Run))}},
    {"PerHandleAnotherChannelsRecordWithoutSizes", PH, 2, 0, false,
     {one(req({at(0, rtOut(192))})), one(req({at(1, rtDeiOnly(), 128u * 32u)})), one(req({at(0), at(1)}, Want::Run))}},
    /* A bypassed scaler writes the deinterlaced frame whatever the output
     * format says: a narrower format's pitch below the frame's line, a
     * format of fewer lines in a buffer sized for it. */
    {"ANarrowFormatThroughTheBypassedScaler", PC, 1, 0, false, {one(req({at(0)}))}, outFormat(0u, 26u, 32u, 64u)},
    {"AShortFormatThroughTheBypassedScaler", PC, 1, 0, false, {one(req({at(0, Rt(), 128u * 16u)}))},
     outFormat(0u, 64u, 16u, 128u)},
    {"ARunTimeSizeThroughTheBypassedScaler", PC, 1, 0, false,
     {one(req({at(0, rtOut(64, 32u, 16u))})), one(req({at(0)}, Want::Run))}},
    /* A scaling scaler writes the format's size; bypassed at run time it
     * writes the frame (refused below its line, processed at a pitch that
     * holds it), scaling again the format's size. */
    {"TheScalerScalesToTheFormat", PC, 1, 0, false,
     {one(req({at(0)}, Want::Run)), one(req({at(0, rtScaler(true))})), one(req({at(0)}, Want::Run)),
      one(req({at(0, rtScaler(true, rtOut(128)))}, Want::Run)), one(req({at(0)}, Want::Run)),
      one(req({at(0, rtScaler(false, rtOut(64, 32u, 16u)))}, Want::Run))},
     narrow(0u, true)},
    {"ARunTimeBypassWritesTheFrame", PC, 1, 0, false,
     {one(req({at(0, rtScaler(true), 128u * 16u)})), one(req({at(0)}, Want::Run))}, scaledTo128(0u)},
    {"PerHandleABypassReachesEveryChannel", PH, 2, 0, false,
     {one(req({at(0)}, Want::Run)), one(req({at(1, rtScaler(true))}, Want::Run)), one(req({at(0, Rt(), 128u * 16u)})),
      one(req({at(0, rtScaler(false)), at(1)}, Want::Run))},
     scaledTo128(0u)},
    /* Without a deinterlacer (instance 3) the frame is the field's lines. */
    {"WithoutADeinterlacerANarrowFormat", PC, 1, 0, false, {one(req({at(0)}))}, outFormat(3u, 26u, 32u, 64u)},
    {"WithoutADeinterlacerTheScalerScales", PC, 1, 0, false,
     {one(req({at(0)}, Want::Run)), one(req({at(0, rtScaler(true))}))}, narrow(3u, true)},
    /* The VIP output (instance 1): without its scaler, or with it
     * bypassed, it writes the frame; scaling, the format's size. */
    {"TheVipWithoutItsScaler", PC, 1, 0, false, {one(req({at(0)}))}, narrow(1u, false)},
    {"TheVipWithItsScalerBypassed", PC, 1, 0, false, {one(req({at(0)}))}, narrow(1u, false, true)},
    {"TheVipWithoutADeinterlacer", PC, 1, 0, false, {one(req({at(0)}))}, narrow(4u, false)},
    {"TheVipWithoutADeinterlacerWritesTheFrame", PC, 1, 0, false, {one(req({at(0)}, Want::Run))}, wide(4u)},
    {"TheVipScalerScalesToTheFormat", PC, 1, 0, false,
     {one(req({at(0)}, Want::Run)), one(req({at(0, rtScaler(true))})),
      one(req({at(0, rtScaler(true, rtOut(128)))}, Want::Run)), one(req({at(0)}, Want::Run))},
     narrow(1u, true, true)},
};

std::string caseName(const ::testing::TestParamInfo<std::tuple<Case, Place>> &info)
{
    return std::string(std::get<0>(info.param).name) +
           ((Place::AtEnd == std::get<1>(info.param)) ? "AtTheEndOfHostMemory" : "WithGuardBytes");
}

TEST_P(DeiGeometryTest, EveryRequestIsRefusedOrWrittenAsChecked) { run(); }

INSTANTIATE_TEST_SUITE_P(Table, DeiGeometryTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Place::Apart, Place::AtEnd)),
                         caseName);

} // namespace deigeo

} // namespace

