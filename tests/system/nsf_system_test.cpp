/*
 * End to end on the noise filter: the firmware boots with the subsystem,
 * the host opens driver 0x200 through the proxy server, hands frames over
 * in process lists, takes the completion events and collects the frames;
 * the output pixels equal a reference computed here by the noise-filter
 * path's declared rule.
 */
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "firmware/jorv_startup.h"
#include "jorv_m2mNsf.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/host/m2m_guard_host.h"
#include "sim/host/nsf_host.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/nf_path_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

using sim::NsfHostFrame;

// Takes room for count objects from the simulated host memory, aligned to 32 bytes. No constructor
// runs, so code that depends on zeroed fields clears the record itself, as planesOf and listOf do.
template <typename T> T *hostNew(UInt32 count = 1)
{
    return static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
}

// The line width in pixels, shared by formatOf and the loops of expectBypassOutput; a format of
// another width could not be checked by that helper.
constexpr UInt32 kW = 48;

/* Padded lines: the pitches are not the line lengths. */
Jorv_NsfDataFormat formatOf(UInt32 ch, UInt32 h) { return sim::nsfHostFormat(ch, kW, h, 32, 16); }

/* The reference without a temporal reference: luma = Y, chroma = the
 * rounded average of U and V over each line pair. */
void expectBypassOutput(const NsfHostFrame &h, UInt32 firstLine, UInt32 lines)
{
    const Jorv_NsfDataFormat &f = h.fmt;
    // The input is interleaved, two bytes a pixel: the even byte is luma, the odd one chroma. Rows
    // are reached through the pitches, so padding bytes are not compared.
    for (UInt32 y = firstLine; y < firstLine + lines; y++) {
        for (UInt32 x = 0; x < kW; x++) {
            ASSERT_EQ(h.in[y * f.inPitch + 2 * x], h.outY[y * f.outPitch[0] + x]) << "luma " << x << "," << y;
        }
    }
    for (UInt32 j = firstLine / 2; j < (firstLine + lines) / 2; j++) {
        for (UInt32 x = 0; x < kW; x++) {
            const UInt32 a = h.in[2 * j * f.inPitch + 2 * x + 1];
            const UInt32 b = h.in[(2 * j + 1) * f.inPitch + 2 * x + 1];
            // The added 1 rounds a half up: 10 and 13 give (10 + 13 + 1) / 2 = 12. ASSERT in a
            // void helper leaves the helper alone; the calling test goes on.
            ASSERT_EQ((a + b + 1) / 2, h.outC[j * f.outPitch[1] + x]) << "chroma " << x << "," << j;
        }
    }
}

class NsfSystemTest : public SimTest {
protected:
    // Builds the models first and boots last, because the firmware finds its hardware during the
    // boot. The accessor calls are made for their effect, so their results are dropped.
    void SetUp() override
    {
        sim::attachPlatformModels();
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::vencModels();
        (void)sim::procModels();
        (void)sim::nfPath();
        // The driver moves frames from memory to memory, so lists 4 and up are switched to that
        // mode before the boot; lists 0 to 3 keep the mode they have.
        for (UInt32 n = 4; n < sim::VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
        }
        host_ = new sim::HostClient();
        sim::boot(Jorv_firmwareMain);
        // The host may open drivers once the start-up task is parked. If it is not, the firmware's
        // own print text goes into the failure message.
        ASSERT_EQ(gJorvStartupStage, JORV_STARTUP_PARKED) << sim::systemPrintText();
    }
    void TearDown() override { delete host_; }

    // The two vectors run in parallel: entry i of each describes channel i of the one driver
    // handle being opened.
    sim::HostClient::Channel open(const std::vector<Jorv_NsfDataFormat> &f, const std::vector<Jorv_NsfProcessingCfg> &c)
    {
        return sim::nsfHostOpen(*host_, f, c);
    }

    sim::HostClient *host_ = nullptr;
};

TEST_F(NsfSystemTest, TheHostFiltersFramesOfTwoChannelsThenASlicedChannel)
{
    // The heights differ, so a mix-up of the two channels' formats would show in the output.
    const Jorv_NsfDataFormat f0 = formatOf(0, 24), f1 = formatOf(1, 16);
    sim::HostClient::Channel ch = open({f0, f1}, {sim::nsfHostConfig(0, JORV_NSF_DISABLE_SNF_TNF), sim::nsfHostConfig(1, JORV_NSF_DISABLE_SNF_TNF)});
    ASSERT_TRUE(ch.done);
    ASSERT_NE(nullptr, ch.handle);
    const auto *status = static_cast<const Jorv_NsfCreateStatus *>(ch.block->createStatusArgs);
    EXPECT_EQ(0, status->retVal);
    EXPECT_EQ(64u, status->maxFramesInProcessFrames);
    EXPECT_EQ(4u, status->maxFramesPerChInQueue);
    EXPECT_EQ(4u, status->maxReqInQueue);

    // One request carries two frames of channel 0 (a and c) and one of channel 1 (b), which
    // exercises several frames of a channel in a single list.
    NsfHostFrame a = sim::nsfHostFrame(f0, 1), b = sim::nsfHostFrame(f1, 2), c = sim::nsfHostFrame(f0, 3);
    TRLX_ProcessList *pl = sim::nsfHostList({&a, &b, &c});
    // The list addresses are noted before the request goes in, so that the checks after collection
    // can show that the same list objects come back.
    TRLX_FrameList *sent[3] = {pl->inFrameList[0], pl->inFrameList[1], pl->outFrameList[0]};
    ASSERT_EQ(TRLX_SOK, host_->processFrames(ch, pl));
    // Submitting does not wait for the result. The simulation has to run until nothing is pending
    // before the completion and the pixels can be looked at.
    sim::runUntilQuiet();
    const auto events = host_->completions(ch.event);
    ASSERT_EQ(1u, events.size()) << "one completion for the request";
    // The event's payload is the address of the channel's request callback object, which ties the
    // completion to this channel.
    EXPECT_EQ(sim::host::addrOf(ch.ioReqCb), events[0].payload);
    ASSERT_TRUE(host_->clearCompletion(ch.event));

    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(ch, back, 0));
    EXPECT_EQ(sent[0], back->inFrameList[0]);
    EXPECT_EQ(sent[1], back->inFrameList[1]);
    EXPECT_EQ(sent[2], back->outFrameList[0]);
    EXPECT_EQ(1u, c.outFrame->fid);
    for (const NsfHostFrame *h : {&a, &b, &c}) {
        expectBypassOutput(*h, 0, h->fmt.inFrameHeight);
    }
    // The one request was collected above, so a second collection finds the queue empty and says
    // so instead of returning the lists again.
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, host_->getProcessedFrames(ch, back, 0));

    /* A sliced channel: 100-line slices of a 260-line frame. */
    const Jorv_NsfDataFormat fs = formatOf(0, 260);
    // This channel opens while the first handle is still open, so both exist together until the
    // two removes at the end.
    sim::HostClient::Channel sliced = open({fs}, {sim::nsfHostConfig(0, JORV_NSF_DISABLE_SNF_TNF, 100)});
    ASSERT_NE(nullptr, sliced.handle);
    NsfHostFrame s = sim::nsfHostFrame(fs, 7);
    auto *inSub = hostNew<TRLX_SubFrameInfo>();
    auto *outSub = hostNew<TRLX_SubFrameInfo>();
    s.inFrame->subFrameInfo = inSub;
    s.outFrame->subFrameInfo = outSub;
    // The same frame goes in once for each slice, with the sub-frame record rewritten each time.
    // The 260 lines split into 100, 100 and 60.
    for (UInt32 k = 0; k < 3; k++) {
        inSub->subFrameNum = k;
        inSub->numInLines = (k < 2) ? 100 : 60;
        ASSERT_EQ(TRLX_SOK, host_->processFrames(sliced, sim::nsfHostList({&s}))) << k;
        sim::runUntilQuiet();
        ASSERT_TRUE(host_->clearCompletion(sliced.event));
        ASSERT_EQ(TRLX_SOK, host_->getProcessedFrames(sliced, back, 0));
        EXPECT_EQ(k, outSub->subFrameNum);
        // Progress counts full slice sizes: 100, 200, then 300 after the last slice, although the
        // frame has 260 lines.
        EXPECT_EQ(100u * (k + 1), outSub->numOutLines);
        expectBypassOutput(s, 0, 100 * k + inSub->numInLines);
    }
    EXPECT_EQ(TRLX_SOK, host_->remove(sliced));
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

TEST_F(NsfSystemTest, ControlRecordsAndRefusalsThroughTheProxy)
{
    const Jorv_NsfDataFormat f0 = formatOf(0, 16);
    sim::HostClient::Channel ch = open({f0}, {sim::nsfHostConfig(0, JORV_NSF_DISABLE_TNF)});
    ASSERT_NE(nullptr, ch.handle);
    auto *adv = hostNew<Jorv_NsfAdvConfig>();
    adv->channelNum = 0;
    ASSERT_EQ(TRLX_SOK, host_->control(ch, JORV_NSF_CMD_GET_ADV_CONFIG, adv, nullptr));
    // The channel was opened with JORV_NSF_DISABLE_TNF, which must read back as 2; the height
    // below must likewise be the 16 given at the open.
    EXPECT_EQ(2u, adv->processingCfg.bypassMode);
    EXPECT_EQ(16u, adv->dataFormat.inFrameHeight);
    /* A record cut by the end of the host's memory never reaches the driver. */
    auto *cut = reinterpret_cast<Jorv_NsfAdvConfig *>(
        static_cast<UInt8 *>(sim::host::alloc(8, 8)) + (sim::host::HOST_MEM_SIZE - sim::host::memUsed()) - 64);
    EXPECT_EQ(TRLX_EBADARGS, host_->control(ch, JORV_NSF_CMD_GET_ADV_CONFIG, cut, nullptr));
    // The record is the one that was accepted above, so this refusal comes from pairing it with
    // the start command and not from its address.
    EXPECT_EQ(TRLX_EBADARGS, host_->control(ch, TRLX_CMD_START, adv, nullptr));
    EXPECT_EQ(TRLX_SOK, host_->remove(ch));
}

/* ------------------------------------------------------------------------
 * The geometry table: odd sizes. The module takes even sizes only; each
 * case opens a channel (both filters bypassed: the output is the path's
 * rule on the input alone) and sends its frame whole or slice by slice,
 * with guard bytes after every output plane, or its luma plane at the very
 * end of host memory. A frame whose size or slices the module cannot do
 * must be refused (the create, or each request); any other must be
 * processed with every line of the path's rule and its slices' progress.
 */
namespace nsfgeo {

using Place = sim::GuardPlace;

// One row of the table. Whether the row must be processed or refused is not stored; doable()
// derives it from the sizes.
struct Case {
    const char *name;
    UInt32 w, h;             /* the create's frame */
    UInt32 sliceLines;       /* 0: whole frames */
    UInt32 rtH;              /* 0: none; else a run-time format of this height on the frame */
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// The expected verdict: each size must have its lowest bit clear. A slice of 0 passes as even, so
// whole-frame cases depend on width and height alone.
bool doable(UInt32 w, UInt32 h, UInt32 slice)
{
    return (0u == (w & 1u)) && (0u == (h & 1u)) && (0u == (slice & 1u));
}

struct Planes {
    TRLX_Frame *in, *prev, *out;
    UInt8 *inBuf;
    sim::GuardedOutput y, c;
    TRLX_FrameList *outList;   /* of the last process list */
};

// Builds the buffers and frame records for one case. Plane sizes are rounded up to a multiple of
// 32, so 100 bytes would become 128.
Planes planesOf(const Jorv_NsfDataFormat &f, bool toEnd, UInt32 seed)
{
    Planes p = {};
    const UInt32 h = f.inFrameHeight;
    const UInt32 inBytes = (f.inPitch * h + 31u) & ~31u;
    p.inBuf = sim::guardedBuffer(inBytes, false, 0u);
    sim::guardPattern(p.inBuf, inBytes, seed);
    p.y = sim::guardedOutput((f.outPitch[0] * h + 31u) & ~31u, toEnd);
    // The row count rounds up, so a 13-line frame gets 7 chroma rows. This plane stays away from
    // the end of host memory in both placements.
    p.c = sim::guardedOutput((f.outPitch[1] * ((h + 1u) / 2u) + 31u) & ~31u, false);
    p.in = hostNew<TRLX_Frame>();
    p.prev = hostNew<TRLX_Frame>();
    p.out = hostNew<TRLX_Frame>();
    memset(p.in, 0, sizeof(*p.in));
    memset(p.prev, 0, sizeof(*p.prev));
    memset(p.out, 0, sizeof(*p.out));
    p.in->addr[0][0] = p.inBuf;
    // The previous frame shares the output's planes. With both filters bypassed its pixels do not
    // enter the expected result.
    p.out->addr[0][0] = p.prev->addr[0][0] = p.y.buf;
    p.out->addr[0][1] = p.prev->addr[0][1] = p.c.buf;
    return p;
}

// Makes a fresh process list for each request around the same three frames: input list 0 holds the
// input, input list 1 the previous frame, output list 0 the output.
TRLX_ProcessList *listOf(Planes &p)
{
    auto *pl = hostNew<TRLX_ProcessList>();
    memset(pl, 0, sizeof(*pl));
    TRLX_FrameList *l[3];
    for (TRLX_FrameList *&x : l) {
        x = hostNew<TRLX_FrameList>();
        memset(x, 0, sizeof(*x));
        x->numFrames = 1u;
    }
    l[0]->frames[0] = p.in;
    l[1]->frames[0] = p.prev;
    l[2]->frames[0] = p.out;
    pl->inFrameList[0] = l[0];
    pl->inFrameList[1] = l[1];
    pl->outFrameList[0] = l[2];
    pl->numInLists = 2u;
    pl->numOutLists = 1u;
    // Kept so that run() can look up this request's answer among the collected lists by address.
    p.outList = l[2];
    return pl;
}

class NsfGeometryTest : public NsfSystemTest, public ::testing::WithParamInterface<std::tuple<Case, Place>> {
protected:
    void run()
    {
        const Case &c = std::get<0>(GetParam());
        const bool toEnd = (Place::AtEnd == std::get<1>(GetParam()));
        const Jorv_NsfDataFormat f = sim::nsfHostFormat(0, c.w, c.h, 0, 16);
        sim::HostClient::Channel ch = open({f}, {sim::nsfHostConfig(0, JORV_NSF_DISABLE_SNF_TNF, c.sliceLines)});
        ASSERT_TRUE(ch.done);
        const bool createDoable = doable(c.w, c.h, c.sliceLines);
        // A refused create ends the case and is right only for sizes the module cannot do. If such
        // a create is accepted, the case goes on and its requests must be refused.
        if (nullptr == ch.handle) {
            EXPECT_FALSE(createDoable) << "a frame the module can do was refused at create\n" << sim::systemPrintText();
            return;
        }
        /* The frame the request asks for (a run-time format changes it). */
        Jorv_NsfDataFormat asked = f;
        // Only the height changes; width and pitches stay those of the create, and the buffers
        // below are sized for the new height.
        if (0u != c.rtH) {
            asked.inFrameHeight = c.rtH;
        }
        const bool frameDoable = createDoable && doable(asked.inFrameWidth, asked.inFrameHeight, c.sliceLines);
        Planes p = planesOf(asked, toEnd, 5u);
        if (0u != c.rtH) {
            auto *rt = hostNew<Jorv_M2mNsfRtParams>();
            memset(rt, 0, sizeof(*rt));
            auto *rtFmt = hostNew<Jorv_NsfDataFormat>();
            *rtFmt = asked;
            rt->dataFormat = rtFmt;
            p.in->perFrameCfg = rt;
        }
        const UInt32 h = asked.inFrameHeight;
        // Rounds up so that a short last slice counts: 14 lines in slices of 4 give (14 + 3) / 4 =
        // 4 slices.
        const UInt32 slices = (0u == c.sliceLines) ? 1u : (h + c.sliceLines - 1u) / c.sliceLines;
        auto *inSub = hostNew<TRLX_SubFrameInfo>();
        auto *outSub = hostNew<TRLX_SubFrameInfo>();
        memset(inSub, 0, sizeof(*inSub));
        memset(outSub, 0, sizeof(*outSub));
        if (0u != c.sliceLines) {
            p.in->subFrameInfo = inSub;
            p.out->subFrameInfo = outSub;
        }
        // The references start as untouched memory over the whole region. Bytes that no processed
        // slice fills must therefore still be untouched in the real output, past the planes as
        // well.
        std::vector<UInt8> refY(p.y.region, sim::kUntouched), refC(p.c.region, sim::kUntouched);
        bool anyProcessed = false;
        UInt32 done = 0u;
        for (UInt32 k = 0; k < slices; k++) {
            // For 14 lines in slices of 4, slice 3 gets min(4, 14 - 12) = 2 lines. The subtraction
            // cannot wrap, since k stays below the rounded-up slice count.
            const UInt32 lines = (0u == c.sliceLines) ? h : std::min(c.sliceLines, h - k * c.sliceLines);
            *inSub = {k, lines, 0u};
            const Int32 st = host_->processFrames(ch, listOf(p));
            sim::runUntilQuiet();
            std::map<TRLX_FrameList *, Ptr> got = sim::collectAll(*host_, ch);
            const sim::TableAnswer answer = sim::tableAnswer(st, got, p.outList);
            ASSERT_NE(sim::TableAnswer::NeverCollected, answer) << "slice " << k;
            const bool processed = (sim::TableAnswer::Processed == answer);
            anyProcessed = anyProcessed || processed;
            // An empty string means no fault: a frame the module can do must be processed, another
            // must be refused.
            EXPECT_EQ("", sim::answerFault(processed, !frameDoable, frameDoable))
                << "slice " << k << "\n" << sim::systemPrintText();
            if (processed && frameDoable) {
                sim::NfPathModel::luma(p.inBuf + k * c.sliceLines * asked.inPitch, asked.inPitch, nullptr, 0u,
                                       refY.data() + k * c.sliceLines * asked.outPitch[0], asked.outPitch[0], c.w,
                                       lines);
                sim::NfPathModel::chroma(p.inBuf + k * c.sliceLines * asked.inPitch, asked.inPitch,
                                         refC.data() + (k * c.sliceLines / 2u) * asked.outPitch[1], asked.outPitch[1],
                                         c.w, lines);
                done += lines;
                if (0u != c.sliceLines) {
                    EXPECT_EQ(k, outSub->subFrameNum);
                    EXPECT_EQ(c.sliceLines * (k + 1u), outSub->numOutLines) << "the slice size a slice";
                }
            }
            // After refusals alone the references are still all untouched, so the output must be
            // too. Once a frame that cannot be done has been processed, no reference exists and
            // none is passed.
            const bool judged = frameDoable || !anyProcessed;
            EXPECT_EQ("", sim::outputFault(p.y, anyProcessed, judged ? &refY : nullptr)) << "luma after slice " << k;
            EXPECT_EQ("", sim::outputFault(p.c, anyProcessed, judged ? &refC : nullptr)) << "chroma after slice " << k;
        }
        if (frameDoable) {
            EXPECT_EQ(h, done) << "every line of the frame";
        }
        EXPECT_EQ(TRLX_SOK, host_->remove(ch));
    }
};

// Columns are width, height, slice lines and run-time height. The first two rows can be done, the
// other six cannot; the last two have a valid create and turn odd at run time.
const Case kCases[] = {
    {"AnEvenFrameWhole", 48, 16, 0, 0},
    {"AnEvenFrameInSlicesWithAShortLastOne", 48, 14, 4, 0},
    {"AnOddHeightAtCreate", 48, 13, 0, 0},
    {"AnOddWidthAtCreate", 47, 16, 0, 0},
    {"OddSlices", 48, 12, 3, 0},
    {"OddSlicesOfAnOddFrame", 48, 15, 3, 0},
    {"AnOddRunTimeHeight", 48, 16, 0, 13},
    {"AnOddRunTimeHeightInEvenSlices", 48, 16, 4, 15},
};

// Joins the case name and the placement, because each case runs in both and test names must be
// unique.
std::string caseName(const ::testing::TestParamInfo<std::tuple<Case, Place>> &info)
{
    return std::string(std::get<0>(info.param).name) +
           ((Place::AtEnd == std::get<1>(info.param)) ? "AtTheEndOfHostMemory" : "WithGuardBytes");
}

TEST_P(NsfGeometryTest, EveryFrameIsRefusedOrWrittenWhole) { run(); }

// Eight cases in two placements make sixteen tests.
INSTANTIATE_TEST_SUITE_P(Table, NsfGeometryTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Place::Apart, Place::AtEnd)),
                         caseName);

} // namespace nsfgeo

} // namespace
