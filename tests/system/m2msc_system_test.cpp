/*
 * End to end on the memory-to-memory scaler: the firmware boots with the
 * subsystem and the host drives driver 0x201 through the proxy server:
 * create with its whole status record, frames scaled and collected with
 * the path's reference bytes, a frame in slices, a waiting request that
 * cannot start coming back, delete.
 */
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "jorv_m2mSc.h"
#include "sim/core/sim.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/host/m2m_guard_host.h"
#include "sim/host/m2msc_host.h"
#include "sim/soc/sc_path_model.h"
#include "sim/soc/vpdma_model.h"
#include "tarnos/host/tarnos_host.h"
#include "tests/system/support/booted_firmware.h"
#include "trlx.h"

namespace {

template <typename T> T *hostNew(UInt32 count = 1)
{
    T *p = static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
    memset(p, 0, sizeof(T) * count);
    return p;
}

TRLX_Format fmtOf(UInt32 w, UInt32 h) { return sim::scHostFormat(w, h); }

class M2mScSystemTest : public simtest::BootedFirmware {
protected:
    M2mScSystemTest() : BootedFirmware(simtest::FirmwareModels::display().withScPath()) {}

    /* A one-channel handle of instance 1 (64 x 32 to 32 x 16) whose
     * requests complete 100 ticks after they start, and three frame pairs. */
    sim::HostClient::Channel openSlow(sim::ScHostPair (&p)[3])
    {
        sim::HostClient::Channel ch =
            sim::scHostOpen(*host_, 1u, JORV_M2M_SC_MODE_PER_CHANNEL, 1u, 64u, 32u, 32u, 16u);
        sim::vpdma().setCompletionDelay(100u);
        for (UInt32 k = 0; k < 3u; k++) {
            p[k] = sim::scHostPair(0, 64, 32, 32, 16, k + 1u);
        }
        return ch;
    }
};

TEST_F(M2mScSystemTest, TheHostOpensInstanceOneWithTwoChannelsReadsTheStatusAndCloses)
{
    auto *args = hostNew<Jorv_M2mScCreateParams>();
    args->mode = JORV_M2M_SC_MODE_PER_CHANNEL;
    args->numChannels = 2u;
    args->chParams = hostNew<Jorv_M2mScChParams>(2);
    for (UInt32 ch = 0; ch < 2; ch++) {
        args->chParams[ch].inFmt = fmtOf(720, 480);
        args->chParams[ch].outFmt = fmtOf(360, 240);
    }
    auto *crop = hostNew<Jorv_CropConfig>();
    *crop = {8u, 8u, 704u, 464u};
    args->chParams[1].srcCropCfg = crop;
    sim::HostClient::CreateOpts opts;
    opts.callbacks = true;
    opts.createArgs = args;
    sim::HostClient::Channel ch = host_->create(JORV_DRVID_M2M_SC, 1u, opts);
    ASSERT_TRUE(ch.done);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    const auto *status = static_cast<const Jorv_M2mScCreateStatus *>(ch.block->createStatusArgs);
    EXPECT_EQ(TRLX_SOK, status->retVal);
    EXPECT_EQ(4u, status->maxHandles);
    EXPECT_EQ(64u, status->maxChannelsPerHandle);
    EXPECT_EQ(64u, status->maxSameChPerRequest);
    EXPECT_EQ(64u, status->maxReqInQueue);
    /* The write-back 2 multiplexer takes bypass 0. */
    EXPECT_EQ(0x800u, sim::jorvTop().dps(sim::JorvTopModel::CLKC_DPS) & 0xE00u);

    /* Instance 2 shares the write-back path: refused while 1 is open. */
    sim::HostClient::Channel other = host_->create(JORV_DRVID_M2M_SC, 2u, opts);
    ASSERT_TRUE(other.done);
    EXPECT_EQ(nullptr, other.handle);
    EXPECT_EQ(TRLX_EALLOC, other.createStatus);

    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    EXPECT_EQ(0u, sim::jorvTop().dps(sim::JorvTopModel::CLKC_DPS) & 0xE00u);
    sim::HostClient::Channel again = host_->create(JORV_DRVID_M2M_SC, 2u, opts);
    ASSERT_NE(nullptr, again.handle) << "the path is free again";
    EXPECT_EQ(TRLX_SOK, host_->remove(again));
}

TEST_F(M2mScSystemTest, TheHostScalesFramesAndCollectsThemWithTheReferenceBytes)
{
    sim::HostClient::Channel ch = sim::scHostOpen(*host_, 1u, JORV_M2M_SC_MODE_PER_CHANNEL, 2u, 720u, 480u, 360u, 240u);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    sim::ScHostPair a = sim::scHostPair(0, 720, 480, 360, 240, 1), b = sim::scHostPair(1, 720, 480, 360, 240, 2);
    TRLX_ProcessList *pl = sim::scHostList({&a, &b});
    TRLX_FrameList *sentIn = pl->inFrameList[0];
    TRLX_FrameList *sentOut = pl->outFrameList[0];
    ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, pl));
    sim::runUntilQuiet();
    const auto events = host_->completions(ch.event);
    ASSERT_EQ(1u, events.size()) << "one completion for the request";
    EXPECT_EQ(sim::host::addrOf(ch.ioReqCb), events[0].payload);
    ASSERT_TRUE(host_->clearCompletion(ch.event));
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ(sentIn, back->inFrameList[0]);
    EXPECT_EQ(sentOut, back->outFrameList[0]);
    EXPECT_EQ(0u, sim::scHostMismatches(a));
    EXPECT_EQ(0u, sim::scHostMismatches(b));
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

/* A 64 x 1080 frame scaled to 32 x 720 in nine 120-line slices, one
 * request a slice: the target frame is the rule's band by band. */
TEST_F(M2mScSystemTest, TheHostScalesAFrameInNineSlices)
{
    auto *args = hostNew<Jorv_M2mScCreateParams>();
    args->mode = JORV_M2M_SC_MODE_PER_CHANNEL;
    args->numChannels = 1u;
    args->chParams = hostNew<Jorv_M2mScChParams>();
    args->chParams->inFmt = fmtOf(64, 1080);
    args->chParams->outFmt = fmtOf(32, 720);
    args->chParams->subFrameParams = hostNew<Jorv_SubFrameParams>();
    *args->chParams->subFrameParams = {1u, 120u};
    sim::HostClient::CreateOpts opts;
    opts.callbacks = true;
    opts.createArgs = args;
    sim::HostClient::Channel ch = host_->create(JORV_DRVID_M2M_SC, 1u, opts);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    sim::ScHostPair p = sim::scHostPair(0, 64, 1080, 32, 720, 7);
    auto *inSub = hostNew<TRLX_SubFrameInfo>();
    auto *outSub = hostNew<TRLX_SubFrameInfo>();
    p.in->subFrameInfo = inSub;
    p.out->subFrameInfo = outSub;
    auto *back = hostNew<TRLX_ProcessList>();
    for (UInt32 k = 0; k < 9u; k++) {
        inSub->subFrameNum = k;
        inSub->numInLines = 120u;
        ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, sim::scHostList({&p}))) << k << sim::systemPrintText();
        sim::runUntilQuiet();
        ASSERT_EQ(1u, host_->completions(ch.event).size()) << k;
        ASSERT_TRUE(host_->clearCompletion(ch.event));
        ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0)) << k;
        EXPECT_EQ(k, outSub->subFrameNum);
        EXPECT_EQ(80u * (k + 1u), outSub->numOutLines);
    }
    /* The reference: each band by the rule, with the lines the slice
     * fetched (two context lines above every band but the first). */
    std::vector<UInt8> ref(2u * 32u * 720u, 0xEE);
    for (UInt32 k = 0; k < 9u; k++) {
        const UInt32 first = (0u == k) ? 0u : 120u * k - 2u;
        const UInt32 lines = (8u == k) ? 122u : 124u;
        sim::ScPathModel::scale(p.inBuf + 2u * 64u * first, 128u, ref.data() + 64u * 80u * k, 64u, 32u, 80u, 0u, 0u,
                                64u, lines);
    }
    EXPECT_EQ(0, memcmp(ref.data(), p.outBuf, ref.size())) << "the whole target frame";
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

/* Three requests, two in the hardware; the waiting one asks the output
 * core for a pitch off the line grid: it comes back unprocessed, its lists
 * as sent. Its build, and the refusal it prints, run in the builder task
 * with interrupts on, not in the completion's handler. */
TEST_F(M2mScSystemTest, AWaitingRequestThatCannotStartComesBackToTheHost)
{
    sim::ScHostPair p[3];
    sim::HostClient::Channel ch = openSlow(p);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    tarnos_host::recordHeldOffPrints(true);
    auto *rt = hostNew<Jorv_M2mScRtParams>();
    rt->outFrmPrms = hostNew<Jorv_FrameParams>();
    *rt->outFrmPrms = {32u, 16u, {72u, 0u, 0u}, 0u};
    p[2].in->perFrameCfg = rt;
    TRLX_FrameList *sent[3];
    for (UInt32 k = 0; k < 3u; k++) {
        TRLX_ProcessList *pl = sim::scHostList({&p[k]});
        sent[k] = pl->inFrameList[0];
        ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, pl)) << k;
    }
    sim::runUntilQuiet();
    auto *back = hostNew<TRLX_ProcessList>();
    std::vector<TRLX_FrameList *> got;
    for (UInt32 k = 0; k < 3u; k++) {
        ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0)) << k;
        got.push_back(back->inFrameList[0]);
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ((std::vector<TRLX_FrameList *>{sent[0], sent[2], sent[1]}), got) << "the failed one at the first completion";
    EXPECT_EQ(p[2].in, sent[2]->frames[0]);
    EXPECT_EQ(1u, sent[2]->numFrames);
    EXPECT_EQ(0u, sim::scHostMismatches(p[0]));
    EXPECT_EQ(0u, sim::scHostMismatches(p[1]));
    EXPECT_NE(0u, sim::scHostMismatches(p[2])) << "not processed";
    EXPECT_TRUE(host_->completions(ch.event).size() >= 1u);
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints());
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

/* Three requests of 64 frames, one a channel of a 64-channel handle, each
 * frame with a run-time record (input, output, crop and scaler records);
 * the third waits for one of the two sets. The completion that frees one
 * hands it to the builder task: it is still built and run, behind the
 * second, and the host collects all three in the order sent, each frame
 * with the rule's bytes. */
TEST_F(M2mScSystemTest, AWaitingRequestOfSixtyFourFramesIsBuiltAndRunInOrderAfterACompletion)
{
    constexpr UInt32 kFrames = 64u;
    constexpr UInt32 kRequests = 3u;
    sim::HostClient::Channel ch =
        sim::scHostOpen(*host_, 1u, JORV_M2M_SC_MODE_PER_CHANNEL, kFrames, 64u, 32u, 32u, 16u);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    sim::vpdma().setCompletionDelay(100u);
    std::vector<std::vector<sim::ScHostPair>> pairs(kRequests, std::vector<sim::ScHostPair>(kFrames));
    TRLX_FrameList *sent[kRequests];
    for (UInt32 k = 0; k < kRequests; k++) {
        std::vector<sim::ScHostPair *> list;
        for (UInt32 c = 0; c < kFrames; c++) {
            pairs[k][c] = sim::scHostPair(c, 64, 32, 32, 16, 1u + (k * kFrames) + c);
            pairs[k][c].in->perFrameCfg = sim::scHostFullRt(64u, 32u, 32u, 16u);
            list.push_back(&pairs[k][c]);
        }
        TRLX_ProcessList *pl = sim::scHostList(list);
        sent[k] = pl->inFrameList[0];
        ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, pl)) << k << sim::systemPrintText();
    }
    sim::runUntilQuiet();
    auto *back = hostNew<TRLX_ProcessList>();
    for (UInt32 k = 0; k < kRequests; k++) {
        back->drvData = reinterpret_cast<Ptr>(0x5a5au);
        ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0)) << k << sim::systemPrintText();
        EXPECT_EQ(sent[k], back->inFrameList[0]) << "collected in the order sent: " << k;
        EXPECT_EQ(nullptr, back->drvData) << "processed: " << k;
        UInt32 wrong = 0u;
        for (const sim::ScHostPair &x : pairs[k]) {
            wrong += (0u != sim::scHostMismatches(x)) ? 1u : 0u;
        }
        EXPECT_EQ(0u, wrong) << "frames of request " << k << " without the rule's bytes";
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

/* The host moves the waiting request's input buffer off its alignment and
 * names another channel after the request was taken: the request runs as
 * it was checked, on the buffers it came with. */
TEST_F(M2mScSystemTest, AWaitingRequestRunsAsItWasChecked)
{
    sim::ScHostPair p[3];
    sim::HostClient::Channel ch = openSlow(p);
    ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
    for (UInt32 k = 0; k < 3u; k++) {
        ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, sim::scHostList({&p[k]}))) << k;
    }
    UInt8 *checkedIn = p[2].inBuf;
    p[2].in->addr[0][0] = checkedIn + 8;
    p[2].in->channelNum = 5u;
    p[2].out->channelNum = 5u;
    sim::runUntilQuiet();
    p[2].in->addr[0][0] = checkedIn;
    auto *back = hostNew<TRLX_ProcessList>();
    for (UInt32 k = 0; k < 3u; k++) {
        ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0)) << k;
    }
    for (const sim::ScHostPair &x : p) {
        EXPECT_EQ(0u, sim::scHostMismatches(x));
    }
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}



/* ------------------------------------------------------------------------
 * The geometry table. Each case opens instance 1 and sends its requests;
 * every request must get a sound answer: refused with a status (at the
 * call, or handed back unprocessed), or processed with the path's bytes for
 * the geometry it asked for, the channel's configuration as the accepted
 * requests before it left it. A refused request changes nothing. Guard
 * bytes follow every buffer; with the buffers at the very end of host
 * memory nothing may be written past them. The firmware knows no buffer
 * sizes: apart, the host memory after a small buffer may take what the
 * configuration writes (the bytes are judged up to the guard); at the end
 * of host memory a buffer too small for it must be refused. A request that
 * asks for what the hardware cannot do (a pitch below the line or off the
 * line grid, an odd width, a slice past the frame's) must be refused; one
 * marked Run must be processed.
 */
namespace geo {

using Place = sim::GuardPlace;
constexpr UInt8 kFill = sim::kUntouched;

enum class Want { Either, Run };

/* Run-time records a frame (or, per handle, the list) carries. */
struct Rt {
    bool in = false, out = false, crop = false, sc = false;
    Jorv_FrameParams inP = {};
    Jorv_FrameParams outP = {};
    Jorv_CropConfig cropP = {};
    Jorv_ScRtConfig scP = {};
    bool any() const { return in || out || crop || sc; }
};
Rt rtOut(UInt32 w, UInt32 h, UInt32 pitch)
{
    Rt r;
    r.out = true;
    r.outP = {w, h, {pitch, 0u, 0u}, 0u};
    return r;
}
Rt rtIn(UInt32 w, UInt32 h, UInt32 pitch)
{
    Rt r;
    r.in = true;
    r.inP = {w, h, {pitch, 0u, 0u}, 0u};
    return r;
}
Rt rtBypass(UInt32 on)
{
    Rt r;
    r.sc = true;
    r.scP.scBypass = on;
    return r;
}

struct Pos {
    UInt32 ch = 0;
    Rt rt;
    Int32 slice = -1;        /* slice number of the sliced channel's frame */
    UInt32 outBytes = 0;     /* the host's output buffer; 0: pitch x lines of what it asks for */
};
struct Req {
    std::vector<Pos> pos;
    Want want = Want::Either;
};
/* Requests sent one after the other, then run until the hardware is quiet. */
using Step = std::vector<Req>;

struct Case {
    const char *name;
    UInt32 mode, numCh;
    UInt32 iw, ih, ow, oh;
    UInt32 outPitch;         /* 0: packed */
    UInt32 bypass;           /* the channels' scaler bypassed at create */
    UInt32 sliceLines;       /* channel 0 in slices (64 x 1080 -> 32 x 720 only) */
    UInt32 delay;            /* ticks a request takes in the hardware */
    bool endIn;              /* at the end of host memory: the input, not the output */
    std::vector<Step> steps;
};

/* A channel's configuration as a correct driver keeps it. */
struct Geo {
    UInt32 iw, ih, ipitch, ow, oh, opitch;
    Jorv_CropConfig crop;
    UInt32 bypass;
    UInt32 writeW() const { return (0u != bypass) ? iw : ow; }
    UInt32 writeH() const { return (0u != bypass) ? ih : oh; }
};

Geo applied(Geo g, const Rt &rt)
{
    if (rt.in) {
        g.iw = rt.inP.width;
        g.ih = rt.inP.height;
        g.ipitch = rt.inP.pitch[0];
        g.crop = {0u, 0u, g.iw, g.ih};
    }
    if (rt.out) {
        g.ow = rt.outP.width;
        g.oh = rt.outP.height;
        g.opitch = rt.outP.pitch[0];
    }
    if (rt.crop) {
        g.crop = rt.cropP;
    }
    if (rt.sc) {
        g.bypass = rt.scP.scBypass;
    }
    return g;
}

/* The hardware can write it: YUYV lines at a pitch on the 16-byte grid
 * that holds them, an even width, the crop inside the input. */
bool programmable(const Geo &g)
{
    const UInt32 w = g.writeW();
    return (0u == g.opitch % 16u) && (g.opitch >= 2u * w) && (0u == (w & 1u)) && (0u != w) && (0u != g.writeH()) &&
           (g.ipitch >= 2u * g.iw) && (g.crop.cropStartX + g.crop.cropWidth <= g.iw) &&
           (g.crop.cropStartY + g.crop.cropHeight <= g.ih);
}

template <typename T> T *rec(const T &v)
{
    T *p = hostNew<T>();
    *p = v;
    return p;
}

Jorv_M2mScRtParams *hostRt(const Rt &r)
{
    if (!r.any()) {
        return nullptr;
    }
    auto *p = hostNew<Jorv_M2mScRtParams>();
    p->inFrmPrms = r.in ? rec(r.inP) : nullptr;
    p->outFrmPrms = r.out ? rec(r.outP) : nullptr;
    p->srcCropCfg = r.crop ? rec(r.cropP) : nullptr;
    p->scCfg = r.sc ? rec(r.scP) : nullptr;
    return p;
}

UInt8 *buffer(UInt32 size, bool atEnd, UInt8 fill) { return sim::guardedBuffer(size, atEnd, fill); }
using sim::guardIntact;
void pattern(UInt8 *p, UInt32 size, UInt32 seed) { sim::guardPattern(p, size, seed); }

/* The sliced channel's frame and its bands (64 x 1080 -> 32 x 720 in
 * 120-line slices: 80 target lines a band, two context lines above every
 * band but the first). */
constexpr UInt32 kSlices = 9u;
struct SlicedFrame {
    TRLX_Frame *in = nullptr, *out = nullptr;
    TRLX_SubFrameInfo *outSub = nullptr;
    UInt8 *inBuf = nullptr, *outBuf = nullptr;
    bool atEnd = false;
    std::vector<UInt8> expect;   /* the target frame as the accepted slices made it */
    UInt32 lines = 0;            /* numOutLines the host should read */
};
void bandReference(const UInt8 *inBuf, UInt8 *ref, UInt32 k)
{
    const UInt32 first = (0u == k) ? 0u : 120u * k - 2u;
    const UInt32 lines = (kSlices - 1u == k) ? 122u : 124u;
    sim::ScPathModel::scale(inBuf + 2u * 64u * first, 128u, ref + 64u * 80u * k, 64u, 32u, 80u, 0u, 0u, 64u, lines);
}

/* One position as sent: its frames and buffers. */
struct Sent {
    TRLX_Frame *in = nullptr, *out = nullptr;
    UInt8 *inBuf = nullptr;
    sim::GuardedOutput out0;
    bool sliced = false;
};

class ScGeometryTest : public M2mScSystemTest, public ::testing::WithParamInterface<std::tuple<Case, Place>> {
protected:
    void run()
    {
        const Case &c = std::get<0>(GetParam());
        const bool toEnd = (Place::AtEnd == std::get<1>(GetParam()));
        const UInt32 opitch = (0u != c.outPitch) ? c.outPitch : 2u * c.ow;
        auto *args = hostNew<Jorv_M2mScCreateParams>();
        args->mode = c.mode;
        args->numChannels = c.numCh;
        const UInt32 records = (JORV_M2M_SC_MODE_PER_HANDLE == c.mode) ? 1u : c.numCh;
        args->chParams = hostNew<Jorv_M2mScChParams>(records);
        for (UInt32 k = 0; k < records; k++) {
            Jorv_M2mScChParams &p = args->chParams[k];
            p.inFmt = fmtOf(c.iw, c.ih);
            p.outFmt = fmtOf(c.ow, c.oh);
            p.outFmt.pitch[0] = opitch;
            if (0u != c.bypass) {
                p.scCfg = hostNew<Jorv_ScConfig>();
                p.scCfg->bypass = 1u;
            }
            if ((0u == k) && (0u != c.sliceLines)) {
                p.subFrameParams = hostNew<Jorv_SubFrameParams>();
                *p.subFrameParams = {1u, c.sliceLines};
            }
        }
        sim::HostClient::CreateOpts opts;
        opts.callbacks = true;
        opts.createArgs = args;
        sim::HostClient::Channel ch = host_->create(JORV_DRVID_M2M_SC, 1u, opts);
        ASSERT_NE(nullptr, ch.handle) << sim::systemPrintText();
        sim::vpdma().setCompletionDelay(c.delay);

        const Geo start = {c.iw, c.ih, 2u * c.iw, c.ow, c.oh, opitch, {0u, 0u, c.iw, c.ih}, c.bypass};
        std::vector<Geo> cfg((JORV_M2M_SC_MODE_PER_HANDLE == c.mode) ? 1u : c.numCh, start);
        SlicedFrame sf;
        if (0u != c.sliceLines) {
            sf.atEnd = toEnd;
            sf.in = hostNew<TRLX_Frame>();
            sf.out = hostNew<TRLX_Frame>();
            sf.outSub = hostNew<TRLX_SubFrameInfo>();
            sf.inBuf = buffer(2u * 64u * 1080u, false, 0u);
            pattern(sf.inBuf, 2u * 64u * 1080u, 7u);
            sf.outBuf = buffer(2u * 32u * 720u, toEnd, kFill);
            sf.in->addr[0][0] = sf.inBuf;
            sf.out->addr[0][0] = sf.outBuf;
            sf.out->subFrameInfo = sf.outSub;
            sf.expect.assign(2u * 32u * 720u, kFill);
        }
        UInt32 seed = 1u;
        for (size_t st = 0; st < c.steps.size(); st++) {
            const Step &step = c.steps[st];
            std::vector<std::vector<Sent>> sent(step.size());
            std::vector<TRLX_FrameList *> lists(step.size(), nullptr);
            std::vector<Int32> status(step.size(), TRLX_SOK);
            /* What the host sizes its buffers for: its requests as it means
             * them, each after the ones before it were taken. */
            std::vector<Geo> plan = cfg;
            for (size_t r = 0; r < step.size(); r++) {
                const Req &req = step[r];
                const sim::OneInOneOut lists1 = sim::oneInOneOut(static_cast<UInt32>(req.pos.size()));
                TRLX_ProcessList *pl = lists1.pl;
                TRLX_FrameList *inL = lists1.in;
                TRLX_FrameList *outL = lists1.out;
                bool listRtDone = false;
                for (size_t i = 0; i < req.pos.size(); i++) {
                    const Pos &p = req.pos[i];
                    const bool last = (r + 1u == step.size()) && (i + 1u == req.pos.size());
                    Sent s;
                    if ((0u != c.sliceLines) && (0u == p.ch) && (p.slice >= 0) && (0u == i)) {
                        s.sliced = true;
                        s.in = sf.in;
                        s.out = sf.out;
                        auto *inSub = hostNew<TRLX_SubFrameInfo>();
                        *inSub = {static_cast<UInt32>(p.slice), c.sliceLines, 0u};
                        sf.in->subFrameInfo = inSub;
                    } else {
                        Geo &g = plan[(JORV_M2M_SC_MODE_PER_HANDLE == c.mode) ? 0u : p.ch];
                        if (JORV_M2M_SC_MODE_PER_HANDLE != c.mode) {
                            g = applied(g, p.rt);
                        } else if (!listRtDone) {
                            g = applied(g, req.pos[0].rt);
                        }
                        s.in = hostNew<TRLX_Frame>();
                        s.out = hostNew<TRLX_Frame>();
                        const UInt32 inBytes = ((g.ipitch * g.ih) + 31u) & ~31u;
                        s.inBuf = buffer(inBytes, last && toEnd && c.endIn, 0u);
                        pattern(s.inBuf, inBytes, seed++);
                        s.out0 = sim::guardedOutput(
                            (0u != p.outBytes) ? p.outBytes : ((g.opitch * g.writeH() + 31u) & ~31u),
                            last && toEnd && !c.endIn);
                        s.in->addr[0][0] = s.inBuf;
                        s.out->addr[0][0] = s.out0.buf;
                        if (p.slice >= 0) {
                            /* A repeated sliced channel's frame carries slice records too. */
                            auto *inSub = hostNew<TRLX_SubFrameInfo>();
                            *inSub = {static_cast<UInt32>(p.slice), c.sliceLines, 0u};
                            s.in->subFrameInfo = inSub;
                            s.out->subFrameInfo = hostNew<TRLX_SubFrameInfo>();
                        }
                    }
                    listRtDone = true;
                    s.in->channelNum = s.out->channelNum = p.ch;
                    if (JORV_M2M_SC_MODE_PER_CHANNEL == c.mode) {
                        s.in->perFrameCfg = hostRt(p.rt);
                    }
                    inL->frames[i] = s.in;
                    outL->frames[i] = s.out;
                    sent[r].push_back(s);
                }
                if (JORV_M2M_SC_MODE_PER_HANDLE == c.mode) {
                    inL->perListCfg = hostRt(req.pos[0].rt);
                }
                lists[r] = outL;
                status[r] = host_->processFrames(ch, pl);
            }
            sim::runUntilQuiet();
            std::map<TRLX_FrameList *, Ptr> handedBack = sim::collectAll(*host_, ch);
            /* Judged in order: each against the configuration the accepted
             * requests before it left. */
            for (size_t r = 0; r < step.size(); r++) {
                const Req &req = step[r];
                const std::string at = std::string("step ") + std::to_string(st) + " request " + std::to_string(r);
                const sim::TableAnswer answer = sim::tableAnswer(status[r], handedBack, lists[r]);
                ASSERT_NE(sim::TableAnswer::NeverCollected, answer) << at;
                const bool processed = (sim::TableAnswer::Processed == answer);
                std::vector<Geo> next = cfg;
                bool mustRefuse = false;
                bool listRtDone = false;
                std::vector<std::vector<UInt8>> refs(req.pos.size());
                std::vector<UInt8> sliceExpect = sf.expect;
                for (size_t i = 0; i < req.pos.size(); i++) {
                    const Pos &p = req.pos[i];
                    const Sent &s = sent[r][i];
                    if (s.sliced) {
                        if (static_cast<UInt32>(p.slice) >= kSlices) {
                            mustRefuse = true; /* no band of the frame */
                        } else {
                            bandReference(sf.inBuf, sliceExpect.data(), static_cast<UInt32>(p.slice));
                        }
                        continue;
                    }
                    Geo &g = next[(JORV_M2M_SC_MODE_PER_HANDLE == c.mode) ? 0u : p.ch];
                    if (JORV_M2M_SC_MODE_PER_HANDLE != c.mode) {
                        g = applied(g, p.rt);
                    } else if (!listRtDone) {
                        g = applied(g, req.pos[0].rt);
                    }
                    listRtDone = true;
                    const UInt32 w = g.writeW(), h = g.writeH();
                    if (!programmable(g) || (g.opitch * (h - 1u) + 2u * w > s.out0.region)) {
                        mustRefuse = true;
                        continue;
                    }
                    refs[i].assign(s.out0.region, kFill);
                    if (0u != g.bypass) {
                        sim::ScPathModel::scale(s.inBuf, g.ipitch, refs[i].data(), g.opitch, w, h, 0u, 0u, g.iw, g.ih);
                    } else {
                        sim::ScPathModel::scale(s.inBuf, g.ipitch, refs[i].data(), g.opitch, w, h, g.crop.cropStartX,
                                                g.crop.cropStartY, g.crop.cropWidth, g.crop.cropHeight);
                    }
                }
                EXPECT_EQ("", sim::answerFault(processed, mustRefuse, Want::Run == req.want))
                    << at << " (" << status[r] << ")\n" << sim::systemPrintText();
                for (size_t i = 0; i < req.pos.size(); i++) {
                    const Sent &s = sent[r][i];
                    if (!s.sliced) {
                        EXPECT_EQ("", sim::outputFault(s.out0, processed, mustRefuse ? nullptr : &refs[i]))
                            << at << " position " << i;
                    }
                }
                if (processed && !mustRefuse) {
                    cfg = next;
                    for (size_t i = 0; i < req.pos.size(); i++) {
                        if (sent[r][i].sliced) {
                            const UInt32 k = static_cast<UInt32>(req.pos[i].slice);
                            sf.lines = ((0u == k) ? 0u : sf.lines) + 80u;
                            EXPECT_EQ(k, sf.outSub->subFrameNum) << at;
                            EXPECT_EQ(sf.lines, sf.outSub->numOutLines) << at;
                        }
                    }
                    sf.expect = sliceExpect;
                }
                if (0u != c.sliceLines) {
                    EXPECT_TRUE(guardIntact(sf.outBuf, 2u * 32u * 720u, sf.atEnd)) << at << ": below the sliced frame";
                    EXPECT_EQ(0, memcmp(sf.expect.data(), sf.outBuf, sf.expect.size())) << at << ": the sliced frame";
                }
            }
        }
        sim::vpdma().setCompletionDelay(0u);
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
Pos slice(Int32 k, UInt32 ch = 0u)
{
    Pos p;
    p.ch = ch;
    p.slice = k;
    return p;
}
Req req(std::vector<Pos> pos, Want want = Want::Either) { return Req{std::move(pos), want}; }
Step one(Req r) { return Step{std::move(r)}; }

std::vector<Step> slices(std::initializer_list<Int32> ks)
{
    std::vector<Step> s;
    for (Int32 k : ks) {
        s.push_back(one(req({slice(k)})));
    }
    return s;
}

const UInt32 PC = JORV_M2M_SC_MODE_PER_CHANNEL;
const UInt32 PH = JORV_M2M_SC_MODE_PER_HANDLE;

const Case kCases[] = {
    /* Slice numbers: the nine slices, then numbers at and past the count. */
    {"SlicesZeroToEightThenNineAndTen", PC, 1, 64, 1080, 32, 720, 0, 0, 120, 0, false,
     slices({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
    {"ASliceNumberFarPastTheCount", PC, 1, 64, 1080, 32, 720, 0, 0, 120, 0, false, slices({0, 1, 40, 2})},
    /* Run-time target pitches below a 64-byte line, on and off the grid. */
    {"TargetPitchSixteen", PC, 1, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0, rtOut(32, 16, 16))})), one(req({at(0)}, Want::Run))}},
    {"TargetPitchThirtyTwo", PC, 1, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0, rtOut(32, 16, 32))})), one(req({at(0)}, Want::Run))}},
    {"TargetPitchFortyEight", PC, 1, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0, rtOut(32, 16, 48))})), one(req({at(0)}, Want::Run))}},
    {"TargetPitchOfTheLineAndWider", PC, 1, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0, rtOut(32, 16, 64))}, Want::Run)), one(req({at(0, rtOut(32, 16, 96))}, Want::Run)),
      one(req({at(0)}, Want::Run))}},
    {"PerHandleTargetPitchBelowTheLine", PH, 2, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0, rtOut(32, 16, 32)), at(1)})), one(req({at(1)}, Want::Run))}},
    {"AnOddRunTimeTargetWidth", PC, 1, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0, rtOut(31, 16, 64))})), one(req({at(0)}, Want::Run))}},
    {"SourcePitchBelowTheLine", PC, 1, 64, 32, 32, 16, 0, 0, 0, 0, true,
     {one(req({at(0, rtIn(64, 32, 64))})), one(req({at(0)}, Want::Run))}},
    /* A request refused at its second position leaves the first one's channel as it was. */
    {"ARefusedSecondPositionInTheTask", PC, 2, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0, rtOut(32, 16, 128)), at(1, rtOut(32, 16, 72))})), one(req({at(0)}, Want::Run)),
      one(req({at(1)}, Want::Run))}},
    {"ARefusedSecondPositionTallerFirst", PC, 2, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0, rtOut(32, 24, 64)), at(1, rtOut(32, 16, 40))})), one(req({at(0)}, Want::Run))}},
    {"ARefusedRequestBuiltAtACompletion", PC, 2, 64, 32, 32, 16, 0, 0, 0, 100, false,
     {Step{req({at(0)}), req({at(1)}), req({at(0, rtOut(32, 16, 128)), at(1, rtOut(32, 16, 72))}),
           req({at(0)}, Want::Run)},
      one(req({at(0)}, Want::Run))}},
    /* Per handle: the run-time size of a request naming channel 0 is
     * channel 1's too. */
    {"PerHandleSizesReachEveryChannel", PH, 2, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0, rtOut(32, 24, 64))})), one(req({at(1, Rt(), 2u * 32u * 16u)})), one(req({at(1)}, Want::Run))}},
    {"PerHandleSmallerSizesReachEveryChannel", PH, 2, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0, rtOut(32, 8, 64))})), one(req({at(1)}, Want::Run)), one(req({at(0), at(1)}, Want::Run))}},
    /* Per channel: a channel named twice whose positions ask for different sizes. */
    {"AChannelTwiceWithATallerSecondPosition", PC, 2, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0), at(0, rtOut(32, 24, 64))})), one(req({at(0)}, Want::Run))}},
    {"AChannelTwiceWithTheSameSizes", PC, 3, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0), at(1), at(0)}, Want::Run))}},
    /* A sliced channel named twice: the second position whole, or refused. */
    {"ASlicedChannelTwice", PC, 2, 64, 1080, 32, 720, 0, 0, 120, 0, false,
     {one(req({slice(0), slice(0)})), one(req({slice(0)}, Want::Run)), one(req({slice(1)}, Want::Run))}},
    /* A bypassed scaler writes its input size. */
    {"BypassedAtCreateIntoTheTargetFormatsBuffer", PC, 1, 64, 32, 32, 16, 0, 1, 0, 0, false,
     {one(req({at(0, Rt(), 2u * 32u * 16u)}))}},
    {"BypassedAtCreateWithRoomForTheInput", PC, 1, 64, 32, 64, 32, 0, 1, 0, 0, false, {one(req({at(0)}, Want::Run))}},
    {"BypassedAtRunTime", PC, 1, 64, 32, 32, 16, 0, 0, 0, 0, false,
     {one(req({at(0, rtBypass(1u), 2u * 32u * 16u)})), one(req({at(0)}))}},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

std::string caseName(const ::testing::TestParamInfo<std::tuple<Case, Place>> &info)
{
    return std::string(std::get<0>(info.param).name) +
           ((Place::AtEnd == std::get<1>(info.param)) ? "AtTheEndOfHostMemory" : "WithGuardBytes");
}

TEST_P(ScGeometryTest, EveryRequestIsRefusedOrWrittenAsChecked) { run(); }

INSTANTIATE_TEST_SUITE_P(Table, ScGeometryTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Place::Apart, Place::AtEnd)),
                         caseName);

} // namespace geo

} // namespace
