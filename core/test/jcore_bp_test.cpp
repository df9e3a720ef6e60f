/*
 * Bypass core: the format check, handles and pools, the descriptors of a
 * channel's plain layout as the VPDMA would read them, run-time changes with
 * their rollback, the per-frame patch and the frame-start event.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "common/src/jorv_resrcMgr.h"
#include "hal/vpdma/jorvhal_vpdmaMosaic.h"
#include "common/src/jorv_utils.h"
#include "core/src/jcore_bpPriv.h"
#include "core/test/jcore_spanTestUtil.h"
#include "core/test/jcore_testUtil.h"
#include "jorv_platform.h"
#include "platforms/src/jorv_platformCommon.h"
#include "sim/core/bus.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/host_proc.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

using jcoretest::count;
using jcoretest::log;

// Both instances for Jcore_bpInit. The decoded descriptors show BP0 as channel 186 and BP1 as
// channel 187, the numbers the tests below compare with.
const Jcore_BpInitParams kInit[JCORE_BP_NUM_INST] = {
    {0u, 4u, JORVHAL_VPDMA_CHANNEL_BP0, JORVHAL_VPDMA_PATH_BP0},
    {1u, 4u, JORVHAL_VPDMA_CHANNEL_BP1, JORVHAL_VPDMA_PATH_BP1},
};

/* One descriptor set laid out contiguously: the data descriptor, then the
 * further slots, so that the whole set can be decoded or posted. */
struct alignas(16) DescSet {
    // Four slots of 32 bytes, of which the first three are handed to the core. A plain display
    // layout fills those three, 96 bytes in all; the fourth has no pointer in mem.
    UInt8 bytes[32u * 4u];
    Jcore_DescMem mem;
    DescSet()
    {
        // The fill pattern makes untouched slots visible: a test that still finds 0xA5 in
        // bytes[32] knows that nothing was written there.
        memset(bytes, 0xA5, sizeof(bytes));
        memset(&mem, 0, sizeof(mem));
        // The pointers lead into this very object. A copied or moved DescSet would still point at
        // the bytes of the old one, so build each set in place and copy only its mem.
        mem.inDataDesc[0] = &bytes[0];
        mem.multiWinDataDesc[0] = &bytes[32];
        mem.multiWinDataDesc[1] = &bytes[64];
    }
};

// A valid progressive YUYV format: picture w by h inside a frame fw by fh, at position 0,0. Two
// bytes per pixel give the pitch, so 720 pixels make 1440 bytes. Tests start from it and spoil
// single fields.
Jcore_Format format(UInt32 w, UInt32 h, UInt32 fw, UInt32 fh)
{
    Jcore_Format f = {};
    f.frameWidth = fw;
    f.frameHeight = fh;
    f.secScanFmt = TRLX_SF_PROGRESSIVE;
    f.fmt.width = w;
    f.fmt.height = h;
    f.fmt.pitch[0] = w * 2u;
    f.fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
    f.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
    f.fmt.bpp = TRLX_BPP_BITS16;
    return f;
}

// Base of the tests: a freshly initialised bypass core, the simulated VPDMA with its firmware
// running, and a list of the handles still open. Tests should open and close through the wrappers
// here, because TearDown closes what is left in open_; a handle closed past the wrapper would be
// closed a second time.
class BpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::vpdma();
        sim::vpdma().setFirmwareRunning(true);
        // The revision is kept in two globals, and both must change together, as the format tests
        // do. Setting them here also undoes what an earlier test left behind.
        gPlatformCommonObj.cpuRev = JORV_PLATFORM_CPU_REV_2_1;
        gJorvHal_vpdmaCpuRev = static_cast<UInt32>(gPlatformCommonObj.cpuRev);
        ASSERT_EQ(JORV_SOK, Jcore_bpInit(JCORE_BP_NUM_INST, kInit));
        (void)sim::debugLogTake();
        // Drops what initialisation logged, so that the message counts in a test cover its own
        // calls.
        sim::debugLogClear();
    }
    void TearDown() override
    {
        for (Jcore_Handle h : open_) {
            inTask([&] { return ops().close(h); });
        }
        // Leak check for every test of this fixture: once the remaining handles are closed, all
        // channel objects must be back in the pool, also after opens that failed halfway.
        EXPECT_EQ(JCORE_BP_NUM_CH_OBJS, JcoreBpPoolObjs.chPoolPrm.numFreeElem);
    }
    static const Jcore_Ops &ops() { return JcoreBpCoreOps; }
    static Int32 inTask(const std::function<Int32()> &f)
    {
        // Starts at a value that is not JORV_SOK, so that a body which never ran cannot pass for a
        // success.
        Int32 status = 99;
        EXPECT_TRUE(sim::runInTask([&] { status = f(); }));
        return status;
    }
    // Returns NULL for a refused open and records nothing then, so tests of refusals need no
    // clean-up. With perChCfg left FALSE, one setFormat formats all channels of the handle.
    Jcore_Handle open(UInt32 inst, Jcore_OpMode mode, UInt32 numCh, UInt32 perChCfg = FALSE)
    {
        Jcore_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = ops().open(inst, mode, numCh, perChCfg); }));
        if (NULL != h) {
            open_.push_back(h);
        }
        return h;
    }
    // Takes the handle off the list before closing it, so that TearDown does not close it again.
    void close(Jcore_Handle h)
    {
        for (size_t i = 0; i < open_.size(); i++) {
            if (open_[i] == h) {
                open_.erase(open_.begin() + static_cast<long>(i));
                break;
            }
        }
        EXPECT_EQ(JORV_SOK, inTask([&] { return ops().close(h); }));
    }
    // Handles opened by the running test and not yet closed, in the order of opening.
    std::vector<Jcore_Handle> open_;
};

/* ------------------------------------------------------------ descriptors */

struct DescCase {
    // One plain layout and what the decoded set must hold. The first fields describe the format,
    // the last ones the expected descriptor: its heights, the lines skipped, the number of further
    // slots, whether the first of them is a filler, and the priority.
    const char *name;
    Jcore_OpMode mode;
    UInt32 width, height, frameWidth, frameHeight, startX;
    UInt32 interlaced, merged;
    /* expected */
    UInt32 transHeight, frameHeightDesc, lineSkip, numMulti, filler, priority;
};

// Display mode announces two further slots in these cases, whether or not a filler is needed;
// memory mode announces one with a filler and none without. Interlaced 1080 lines are transferred
// as 540 per field. With merged fields both lie in one buffer, so one line is skipped after each
// line read; separate fields skip none.
const DescCase kDescCases[] = {
    {"DisplayExactFit", JCORE_OPMODE_DISPLAY, 720, 480, 720, 480, 0, 0, 0, 480, 480, 0, 2, 0, 1},
    {"MemoryExactFit", JCORE_OPMODE_MEMORY, 720, 480, 720, 480, 0, 0, 0, 480, 480, 0, 0, 0, 7},
    {"DisplaySmallerPicture", JCORE_OPMODE_DISPLAY, 640, 480, 720, 480, 40, 0, 0, 480, 480, 0, 2, 1, 1},
    {"MemorySmallerPicture", JCORE_OPMODE_MEMORY, 640, 480, 720, 480, 40, 0, 0, 480, 480, 0, 1, 1, 7},
    {"InterlacedMergedFields", JCORE_OPMODE_DISPLAY, 1920, 1080, 1920, 1080, 0, 1, 1, 540, 540, 1, 2, 0, 1},
    {"InterlacedSeparateFields", JCORE_OPMODE_DISPLAY, 1920, 1080, 1920, 1080, 0, 1, 0, 540, 540, 0, 2, 0, 1},
};

class BpDescTest : public BpTest, public ::testing::WithParamInterface<DescCase> {};

// Sets the format, asks getDescInfo for the slot counts, writes the set with programDesc and
// decodes it as the VPDMA would. The three slots are decoded one at a time, so a wrong slot shows
// up as itself and does not shift the others.
TEST_P(BpDescTest, SetHoldsWhatTheVpdmaReads)
{
    const DescCase &c = GetParam();
    Jcore_Handle h = open(0u, c.mode, 1u);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = format(c.width, c.height, c.frameWidth, c.frameHeight);
    f.startX = c.startX;
    if (c.interlaced) {
        f.secScanFmt = TRLX_SF_INTERLACED;
        f.fmt.scanFormat = TRLX_SF_INTERLACED;
        f.fmt.fieldMerged[0] = c.merged;
    }
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    EXPECT_EQ(1u, info.numInDataDesc);
    EXPECT_EQ(0u, info.numOutDataDesc);
    EXPECT_EQ(c.numMulti, info.numMultiWinDataDesc);
    EXPECT_EQ(1u, info.numChannels);
    EXPECT_EQ(JORVHAL_VPDMA_CHANNEL_BP0, info.socChNum[0]);
    EXPECT_EQ(0u, info.shadowOvlySize);

    // The set is programmed only after getDescInfo has told how many slots the layout uses, the
    // order a driver needs to provide the memory.
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    const auto d = sim::VpdmaModel::decode(Jorv_ptrToAddr(set.bytes), 32u).at(0);
    EXPECT_EQ(sim::VpdmaDesc::InData, d.kind);
    EXPECT_EQ(186u, d.channel);
    EXPECT_EQ(186u, d.nextChannel);
    EXPECT_EQ(JORVHAL_VPDMA_CHANDT_YC422, d.dataType);
    // The stride follows the picture's buffer and not the frame: 640 pixels in a 720 frame give
    // 1280 bytes.
    EXPECT_EQ(c.width * 2u, d.lineStride);
    EXPECT_EQ(c.width, d.transferWidth);
    EXPECT_EQ(c.transHeight, d.transferHeight);
    EXPECT_EQ(c.frameWidth, d.frameWidth);
    EXPECT_EQ(c.frameHeightDesc, d.frameHeight);
    EXPECT_EQ(c.startX, d.startX);
    EXPECT_EQ(c.priority, d.priority);
    EXPECT_EQ(c.lineSkip, d.oddSkip);
    EXPECT_EQ(c.lineSkip, d.evenSkip);
    EXPECT_EQ(0u, d.notify);
    EXPECT_EQ(0u, d.oneD);
    EXPECT_EQ(0u, d.mosaicMode);

    const auto extra0 = sim::VpdmaModel::decode(Jorv_ptrToAddr(&set.bytes[32]), 32u);
    const auto extra1 = sim::VpdmaModel::decode(Jorv_ptrToAddr(&set.bytes[64]), 32u);
    // The filler is an inbound descriptor of size zero placed at the end of the frame, for 640 by
    // 480 in 720 by 480 at 720,480. It transfers no pixel, and its address is its own place in the
    // set. Its mosaicMode is 1, whereas the picture before it has 0.
    if (c.filler) {
        ASSERT_EQ(1u, extra0.size());
        EXPECT_EQ(sim::VpdmaDesc::InData, extra0[0].kind);
        EXPECT_EQ(0u, extra0[0].transferWidth);
        EXPECT_EQ(0u, extra0[0].transferHeight);
        EXPECT_EQ(c.frameWidth, extra0[0].startX);
        EXPECT_EQ(c.frameHeightDesc, extra0[0].startY);
        EXPECT_EQ(Jorv_ptrToAddr(&set.bytes[32]), extra0[0].address);
        EXPECT_EQ(0u, extra0[0].fieldId);
        EXPECT_EQ(1u, extra0[0].mosaicMode);
    } else if (JCORE_OPMODE_DISPLAY == c.mode) {
        // The picture fills the frame, yet the display set keeps its slot: two dummies of 16 bytes
        // take the place of the filler, which keeps the set the same length when a run-time change
        // adds or removes one.
        ASSERT_EQ(2u, extra0.size());
        EXPECT_EQ(sim::VpdmaDesc::Dummy, extra0[0].kind);
        EXPECT_EQ(sim::VpdmaDesc::Dummy, extra0[1].kind);
    } else {
        /* Not announced, not written. */
        EXPECT_EQ(0xA5u, set.bytes[32]);
    }
    // The last display slot holds two control descriptors, first a sync on the path's channel,
    // then an abort of it. Memory mode has neither and must leave the slot alone.
    if (JCORE_OPMODE_DISPLAY == c.mode) {
        ASSERT_EQ(2u, extra1.size());
        EXPECT_EQ(sim::VpdmaDesc::Control, extra1[0].kind);
        EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_SOCH), extra1[0].ctrlType);
        EXPECT_EQ(186u, extra1[0].channel);
        EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_ABT_CHANNEL), extra1[1].ctrlType);
        EXPECT_EQ(186u, extra1[1].channel);
    } else {
        EXPECT_EQ(0xA5u, set.bytes[64]);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BpDescTest, ::testing::ValuesIn(kDescCases),
                         [](const ::testing::TestParamInfo<DescCase> &i) { return std::string(i.param.name); });

// One handle is formatted again for each case, so a data type left over from the case before would
// show. It runs on instance 1 and thereby also covers the second channel number.
TEST_F(BpTest, DataFormatsGiveTheirDataTypes)
{
    const std::pair<UInt32, UInt32> cases[] = {
        {TRLX_DF_YUV422I_YUYV, 7u}, {TRLX_DF_YUV422I_YVYU, 23u}, {TRLX_DF_YUV422I_UYVY, 39u}, {TRLX_DF_YUV422I_VYUY, 55u}};
    Jcore_Handle h = open(1u, JCORE_OPMODE_MEMORY, 1u);
    ASSERT_NE(nullptr, h);
    for (const auto &c : cases) {
        Jcore_Format f = format(720, 480, 720, 480);
        f.fmt.dataFormat = c.first;
        ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
        DescSet set;
        ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
        const auto d = sim::VpdmaModel::decode(Jorv_ptrToAddr(set.bytes), 32u).at(0);
        EXPECT_EQ(c.second, d.dataType);
        EXPECT_EQ(187u, d.channel);
    }
}

// Lets the simulated VPDMA execute a set instead of decoding it. The order of its actions must be
// the picture, the sync, then the abort on channel 186.
TEST_F(BpTest, ProgrammedDisplaySetRunsOnTheVpdma)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_DISPLAY, 1u);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = format(720, 480, 720, 480);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    /* The picture's 480 lines of 1440 bytes, in host memory. */
    TRLX_Frame frame = {};
    // updateDesc must put a real buffer address into the descriptor before the list is posted,
    // because the model works on the set as it stands. The 16-byte alignment is what updateDesc
    // demands.
    frame.addr[0][0] = sim::host::alloc(1440u * 480u, 16u);
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &set.mem, &frame, 0u));
    ASSERT_TRUE(sim::runInTask([&] {
        // 96 bytes are the three slots that mem points to. The fourth slot of DescSet still holds
        // the fill pattern and must not be posted.
        ASSERT_EQ(0, JorvHal_vpdmaPostList(0u, JORVHAL_VPDMA_LT_NORMAL, set.bytes, 96u, 1u));
    }));
    std::vector<std::pair<int, UInt32>> seen;
    // Keeps just the three kinds of interest, so other actions, such as those for the dummies,
    // cannot upset the comparison. A sync carries its channel in b, the other two kinds in a.
    for (const auto &a : sim::vpdma().actions()) {
        if (a.kind == sim::VpdmaAction::DataDesc || a.kind == sim::VpdmaAction::Abort) {
            seen.push_back({a.kind, a.a});
        } else if (a.kind == sim::VpdmaAction::Sync) {
            seen.push_back({a.kind, a.b});
        }
    }
    const std::vector<std::pair<int, UInt32>> expected = {
        {sim::VpdmaAction::DataDesc, 186u}, {sim::VpdmaAction::Sync, 186u}, {sim::VpdmaAction::Abort, 186u}};
    EXPECT_EQ(expected, seen);
}

/* ------------------------------------------------------------ format check */

struct FmtCase {
    // A case starts from a valid 720 by 480 format, lets change alter it, and names the status
    // and, for a refusal, the message expected at the given revision.
    const char *name;
    UInt32 cpuRev;
    std::function<void(Jcore_Format *)> change;
    Int32 status;
    const char *message;
};

class BpFmtTest : public BpTest, public ::testing::WithParamInterface<FmtCase> {};

// An accepted format must come back from getFormat byte for byte. A refused one must print its own
// message and the closing one once each, and leave the channel without a format, so that
// getDescInfo fails.
TEST_P(BpFmtTest, FormatCheck)
{
    const FmtCase &c = GetParam();
    // The revision has to be in place before setFormat runs, since it decides which data formats
    // are accepted: UYVY is refused at 1.1 and accepted at 2.0.
    gPlatformCommonObj.cpuRev = static_cast<Jorv_PlatformCpuRev>(c.cpuRev);
    gJorvHal_vpdmaCpuRev = static_cast<UInt32>(gPlatformCommonObj.cpuRev);
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 1u);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = format(720, 480, 720, 480);
    c.change(&f);
    EXPECT_EQ(c.status, ops().setFormat(h, 0u, &f));
    const std::string text = log();
    if (JORV_SOK == c.status) {
        EXPECT_EQ(std::string::npos, text.find("Invalid Format!!\n")) << text;
        Jcore_Format back;
        ASSERT_EQ(JORV_SOK, ops().getFormat(h, 0u, &back));
        EXPECT_EQ(0, memcmp(&back, &f, sizeof(f)));
    } else {
        EXPECT_EQ(1u, count(text, c.message)) << text;
        EXPECT_EQ(1u, count(text, "Invalid Format!!\n")) << text;
        Jcore_DescInfo info;
        EXPECT_EQ(TRLX_EFAIL, ops().getDescInfo(h, 0u, 0u, &info));
    }
}

// The cases sit on both sides of a limit. A line of 720 pixels needs 1440 bytes; 1448 is long
// enough but is 90.5 times 16, while 1456 is 91 times 16 and passes. A case checks its own
// message, so a value that breaks two rules, such as pitch 1438, may print another as well.
const FmtCase kFmtCases[] = {
    {"UyvyAtRev11", JORV_PLATFORM_CPU_REV_1_1, [](Jcore_Format *f) { f->fmt.dataFormat = TRLX_DF_YUV422I_UYVY; },
     TRLX_EINVALID_PARAMS, "Data format (0) not supported!!\n"},
    {"UyvyAtRev20", JORV_PLATFORM_CPU_REV_2_0, [](Jcore_Format *f) { f->fmt.dataFormat = TRLX_DF_YUV422I_UYVY; },
     JORV_SOK, ""},
    {"YuyvAtRev10", JORV_PLATFORM_CPU_REV_1_0, [](Jcore_Format *) {}, JORV_SOK, ""},
    {"SemiPlanar", JORV_PLATFORM_CPU_REV_2_1, [](Jcore_Format *f) { f->fmt.dataFormat = TRLX_DF_YUV422SP_UV; },
     TRLX_EINVALID_PARAMS, "Data format (4) not supported!!\n"},
    {"Pitch1438", JORV_PLATFORM_CPU_REV_2_1, [](Jcore_Format *f) { f->fmt.pitch[0] = 1438u; }, TRLX_EINVALID_PARAMS,
     "Pitch (1438) less than Width (1440) in bytes!!\n"},
    {"Pitch1448", JORV_PLATFORM_CPU_REV_2_1, [](Jcore_Format *f) { f->fmt.pitch[0] = 1448u; }, TRLX_EINVALID_PARAMS,
     "Pitch (1448) not a multiple of 16 bytes!!\n"},
    {"Pitch1456", JORV_PLATFORM_CPU_REV_2_1, [](Jcore_Format *f) { f->fmt.pitch[0] = 1456u; }, JORV_SOK, ""},
    {"Width719", JORV_PLATFORM_CPU_REV_2_1, [](Jcore_Format *f) { f->fmt.width = 719u; }, TRLX_EINVALID_PARAMS,
     "Width(719)/StartX(0) can't be odd!!\n"},
    {"StartX1", JORV_PLATFORM_CPU_REV_2_1,
     [](Jcore_Format *f) {
         // The frame grows to 722 so that 1 + 720 still fits, and the odd start remains the sole
         // reason for the refusal.
         f->startX = 1u;
         f->frameWidth = 722u;
     },
     TRLX_EINVALID_PARAMS, "Width(720)/StartX(1) can't be odd!!\n"},
    {"PastFrameWidth", JORV_PLATFORM_CPU_REV_2_1, [](Jcore_Format *f) { f->startX = 2u; }, TRLX_EINVALID_PARAMS,
     "Frame Width (720) less than Width + startX (722)!!\n"},
    {"PastFrameHeight", JORV_PLATFORM_CPU_REV_2_1, [](Jcore_Format *f) { f->startY = 1u; }, TRLX_EINVALID_PARAMS,
     "Frame Height (480) less than Height + startY (481)!!\n"},
    {"ProgressiveToInterlaced", JORV_PLATFORM_CPU_REV_2_1, [](Jcore_Format *f) { f->secScanFmt = TRLX_SF_INTERLACED; },
     TRLX_EINVALID_PARAMS, "Progressive to Interlaced conversion not supported!!\n"},
    {"InterlacedToProgressive", JORV_PLATFORM_CPU_REV_2_1,
     [](Jcore_Format *f) { f->fmt.scanFormat = TRLX_SF_INTERLACED; }, TRLX_EINVALID_PARAMS,
     "Interlaced to Progressive conversion not supported!!\n"},
    {"TooWideForThePath", JORV_PLATFORM_CPU_REV_2_1,
     [](Jcore_Format *f) {
         // Pitch and frame width grow along with the width: 4128 is 2064 times 2 and 258 times 16.
         // The other checks pass, and the size check at the end is what refuses the format.
         f->fmt.width = 2064u;
         f->fmt.pitch[0] = 4128u;
         f->frameWidth = 2064u;
     },
     TRLX_EINVALID_PARAMS, "Wrong Input Size!!\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BpFmtTest, ::testing::ValuesIn(kFmtCases),
                         [](const ::testing::TestParamInfo<FmtCase> &i) { return std::string(i.param.name); });

// Four rules are broken at once: VYUY at revision 1.1, an odd width, and a pitch of 1000 that is
// shorter than 719 times 2 = 1438 and no multiple of 16. The checks must run on after the first
// failure, but the path's size check is not reached.
TEST_F(BpTest, SeveralFailuresPrintEachMessageOnceAndSkipTheSizeCheck)
{
    gPlatformCommonObj.cpuRev = JORV_PLATFORM_CPU_REV_1_1;
    gJorvHal_vpdmaCpuRev = static_cast<UInt32>(gPlatformCommonObj.cpuRev);
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 1u);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = format(719, 480, 720, 480);
    f.fmt.dataFormat = TRLX_DF_YUV422I_VYUY;
    f.fmt.pitch[0] = 1000u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().setFormat(h, 0u, &f));
    const std::string text = log();
    for (const char *m : {"Data format (3) not supported!!\n", "Pitch (1000) less than Width (1438) in bytes!!\n",
                          "Pitch (1000) not a multiple of 16 bytes!!\n", "Width(719)/StartX(0) can't be odd!!\n",
                          "Invalid Format!!\n"}) {
        EXPECT_EQ(1u, count(text, m)) << m << text;
    }
    EXPECT_EQ(0u, count(text, "Wrong Input Size!!\n"));
}

// The handle is opened with perChCfg FALSE. A channel number beyond its two channels is refused
// and formats nothing; a format for channel 1 then applies to channel 0 as well. The picture is
// smaller than the frame, so in memory mode one slot, the filler, is announced.
TEST_F(BpTest, SetFormatWithoutPerChannelConfigurationFormatsEveryChannel)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 2u);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = format(1280, 720, 1920, 1080);
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().setFormat(h, 2u, &f));
    EXPECT_NE(std::string::npos, log().find("Invalid channel number!!\n"));
    Jcore_DescInfo info;
    EXPECT_EQ(TRLX_EFAIL, ops().getDescInfo(h, 0u, 0u, &info));
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 1u, &f));
    for (UInt32 ch = 0u; ch < 2u; ch++) {
        ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, ch, 0u, &info));
        EXPECT_EQ(1u, info.numMultiWinDataDesc);
    }
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().getDescInfo(h, 0u, 17u, &info));
    EXPECT_NE(std::string::npos, log().find("Invalid layout ID!!\n"));
}

// A new channel has readable defaults, but they do not count as a format: getDescInfo and
// programDesc fail until setFormat has been called.
TEST_F(BpTest, OpenGivesTheDefaults)
{
    Jcore_Handle h = open(1u, JCORE_OPMODE_DISPLAY, 1u);
    ASSERT_NE(nullptr, h);
    Jcore_Format f;
    ASSERT_EQ(JORV_SOK, ops().getFormat(h, 0u, &f));
    EXPECT_EQ(720u, f.frameWidth);
    EXPECT_EQ(480u, f.frameHeight);
    EXPECT_EQ(0u, f.startX);
    EXPECT_EQ(720u, f.fmt.width);
    EXPECT_EQ(480u, f.fmt.height);
    EXPECT_EQ(1440u, f.fmt.pitch[0]);
    EXPECT_EQ(static_cast<UInt32>(TRLX_DF_YUV422I_YUYV), f.fmt.dataFormat);
    EXPECT_EQ(static_cast<UInt32>(TRLX_SF_PROGRESSIVE), f.fmt.scanFormat);
    EXPECT_EQ(static_cast<UInt32>(TRLX_SF_PROGRESSIVE), f.secScanFmt);
    Jcore_DescInfo info;
    EXPECT_EQ(TRLX_EFAIL, ops().getDescInfo(h, 0u, 0u, &info));
    DescSet set;
    EXPECT_EQ(TRLX_EFAIL, ops().programDesc(h, 0u, 0u, &set.mem));
    // The handle has one channel, so number 1 is the first one out of range.
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().getFormat(h, 1u, &f));
    Jcore_Property p;
    ASSERT_EQ(JORV_SOK, ops().getProperty(h, &p));
    EXPECT_EQ(2u, p.numInstance);
    EXPECT_EQ(JCORE_TYPE_BP, p.name);
    EXPECT_EQ(JCORE_TYPE_INPUT, p.type);
    EXPECT_EQ(0u, p.internalContext);
}

/* ------------------------------------------------------------ pools */

TEST_F(BpTest, TwoFullHandlesTakeEveryChannelObject)
{
    // Two opens of 64 channels empty the pool, so the next open fails at its very first channel,
    // number 0.
    Jcore_Handle a = open(0u, JCORE_OPMODE_MEMORY, 64u);
    Jcore_Handle b = open(1u, JCORE_OPMODE_MEMORY, 64u);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0u, JcoreBpPoolObjs.chPoolPrm.numFreeElem);
    (void)log();
    sim::debugLogClear();
    EXPECT_EQ(nullptr, open(0u, JCORE_OPMODE_MEMORY, 1u));
    const std::string text = log();
    EXPECT_EQ(1u, count(text, "Channel Object memory alloc failed for channel 0!!\n"));
    EXPECT_EQ(1u, count(text, "Channel allocation failed!!\n"));
    // The refused open must leave instance 0 as the first handle made it: memory mode and one
    // open. The closes below then show that the last handle to go takes the mode with it.
    EXPECT_EQ(JCORE_OPMODE_MEMORY, JcoreBpInstObjs[0].curMode);
    EXPECT_EQ(1u, JcoreBpInstObjs[0].openCnt);
    close(a);
    close(b);
    EXPECT_EQ(JCORE_OPMODE_INVALID, JcoreBpInstObjs[0].curMode);
    EXPECT_EQ(0u, JcoreBpInstObjs[0].openCnt);
}

/* Handles opened one after another take the lowest free objects in one
 * walk; an open the pool cannot serve takes none and names the first
 * channel left without one. */
TEST_F(BpTest, OpensTakeTheLowestFreeObjectsOrNone)
{
    // 40, 30 and 50 channels take the objects 0 to 39, 40 to 69 and 70 to 119. Closing b opens a
    // gap in the middle, which the next opens have to fill first.
    Jcore_Handle a = open(0u, JCORE_OPMODE_MEMORY, 40u, TRUE);
    Jcore_Handle b = open(0u, JCORE_OPMODE_MEMORY, 30u, TRUE);
    Jcore_Handle c = open(1u, JCORE_OPMODE_MEMORY, 50u, TRUE);
    ASSERT_TRUE((nullptr != a) && (nullptr != b) && (nullptr != c));
    close(b);
    /* 38 free: 30 where b was, 8 at the end. */
    const std::vector<UInt32> flags(JcoreBpPoolObjs.chMemFlag, JcoreBpPoolObjs.chMemFlag + JCORE_BP_NUM_CH_OBJS);
    (void)log();
    sim::debugLogClear();
    EXPECT_EQ(nullptr, open(0u, JCORE_OPMODE_MEMORY, 39u, TRUE));
    // Channels 0 to 37 could be served, so 38 is the first one without an object. The flags and
    // the free count compared below show that those 38 were not taken either.
    EXPECT_EQ(1u, count(log(), "Channel Object memory alloc failed for channel 38!!\n"));
    EXPECT_EQ(flags, std::vector<UInt32>(JcoreBpPoolObjs.chMemFlag, JcoreBpPoolObjs.chMemFlag + JCORE_BP_NUM_CH_OBJS));
    EXPECT_EQ(38u, JcoreBpPoolObjs.chPoolPrm.numFreeElem);
    EXPECT_EQ(1u, JcoreBpInstObjs[0].openCnt);
    Jcore_Handle d = open(0u, JCORE_OPMODE_MEMORY, 33u, TRUE);
    ASSERT_NE(nullptr, d);
    const Jcore_BpHandleObj *hd = static_cast<Jcore_BpHandleObj *>(d);
    for (UInt32 ch = 0; ch < 33u; ch++) {
        // Channels 0 to 29 land in the gap at 40 to 69, channels 30 to 32 continue at 120 to 122.
        // That uses 33 of the 38 free objects and leaves 5.
        const UInt32 at = (ch < 30u) ? (40u + ch) : (120u + ch - 30u);
        ASSERT_EQ(&JcoreBpPoolObjs.chMemPool[at], hd->chObjs[ch]) << ch;
        Jcore_Format f;
        ASSERT_EQ(JORV_SOK, ops().getFormat(d, ch, &f));
        // An opened channel carries its own index as the default channel number, not the index of
        // its pool object: channel 30 says 30 although it sits in object 120.
        EXPECT_EQ(ch, f.fmt.channelNum);
        EXPECT_EQ(1440u, f.fmt.pitch[0]);
    }
    EXPECT_EQ(5u, JcoreBpPoolObjs.chPoolPrm.numFreeElem);
}

/* Channels repeating the channel before them (JCORE_CMD_REPEAT_CH) come
 * out byte for byte as the calls build them: the channel objects and the
 * descriptors, over sets holding other stale bytes each (an inbound
 * descriptor keeps its own field bit) and free objects too (an open clears
 * them); runs of alike channels broken by another. A channel with a
 * filler is not repeated. */
TEST_F(BpTest, RepeatedChannelsComeOutAsTheCallsBuildThem)
{
    const Jcore_Format kinds[] = {format(720, 480, 720, 480), format(1280, 720, 1280, 720)};
    // Pairs of kind and length, 20 channels in all. The runs start at channels 0, 6, 7, 8 and 17;
    // the two of length 1 separate the longer ones and have nothing to repeat.
    const UInt32 runs[][2] = {{0u, 6u}, {1u, 1u}, {0u, 1u}, {1u, 9u}, {0u, 3u}};
    std::vector<UInt32> runStart;
    std::vector<UInt32> kindOf;
    for (const auto &r : runs) {
        runStart.push_back(static_cast<UInt32>(kindOf.size()));
        kindOf.insert(kindOf.end(), r[1], r[0]);
    }
    const UInt32 n = static_cast<UInt32>(kindOf.size());
    // Builds the same 20 channels either by the ordinary calls or with the repeat command, and
    // returns the bytes of the channel pool followed by the inbound descriptors. Comparing the two
    // images catches any field that the repeat command forgets or copies too much of.
    auto build = [&](bool repeat) {
        for (UInt32 i = 0; i < JCORE_BP_NUM_CH_OBJS; i++) {
            UInt8 *b = reinterpret_cast<UInt8 *>(&JcoreBpPoolObjs.chMemPool[i]);
            for (UInt32 k = 0; k < sizeof(Jcore_BpChObj); k++) {
                // Gives every object different stale bytes, the same ones in both builds. A field
                // that one way sets and the other leaves alone then differs in the images. This
                // must happen while no handle is open, since it overwrites live objects otherwise.
                b[k] = static_cast<UInt8>((i * 37u) + (k * 11u) + 3u);
            }
        }
        // Two descriptor sets per channel: channel ch owns the entries 2 * ch and 2 * ch + 1. The
        // vector is created at its full size and not resized later, so the pointers inside the
        // sets stay valid.
        std::vector<DescSet> sets(2u * n);
        std::vector<Jcore_DescMem> mem(2u * n);
        for (UInt32 i = 0; i < sets.size(); i++) {
            for (UInt32 k = 0; k < sizeof(sets[i].bytes); k++) {
                sets[i].bytes[k] = static_cast<UInt8>((i * 131u) + (k * 7u) + 1u);
            }
            // Copies the pointers alone into a plain array, because the repeat command takes the
            // source sets as consecutive Jcore_DescMem entries.
            mem[i] = sets[i].mem;
        }
        std::vector<UInt8> image;
        Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, n, TRUE);
        EXPECT_NE(nullptr, h);
        if (nullptr == h) {
            return image;
        }
        for (size_t r = 0; r < runStart.size(); r++) {
            const UInt32 first = runStart[r];
            const UInt32 end = (r + 1u < runStart.size()) ? runStart[r + 1u] : n;
            // A run is repeated only when it has more than one channel. For the run of 6, channel
            // 0 is built by calls and channels 1 to 5 are copies of it.
            const bool copy = repeat && (end > first + 1u);
            std::vector<UInt32> nums;
            std::vector<const Jcore_DescMem *> mems;
            for (UInt32 ch = first; ch < end; ch++) {
                if (!copy || (ch == first)) {
                    Jcore_Format f = kinds[kindOf[ch]];
                    // Channel numbers differ inside a run, so a repeat that copied the first
                    // channel's number would be noticed. The copies get theirs from nums.
                    f.fmt.channelNum = 200u + ch;
                    EXPECT_EQ(JORV_SOK, ops().setFormat(h, ch, &f)) << ch;
                    for (UInt32 s = 0; s < 2u; s++) {
                        EXPECT_EQ(JORV_SOK, ops().programDesc(h, ch, 0u, &mem[(2u * ch) + s])) << ch;
                    }
                } else {
                    nums.push_back(200u + ch);
                    mems.push_back(&mem[2u * ch]);
                }
            }
            if (copy) {
                // The first call has no sets and repeats the channel objects alone; the second
                // adds two sets per channel and repeats the descriptors. fromMem points at the
                // sets of the first channel, toMem holds, for each copy, the pointer to the first
                // of its two sets.
                Jcore_RepeatCh rc = {first, first + 1u, end - first - 1u, nums.data(), 0u, NULL, NULL};
                EXPECT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_REPEAT_CH, &rc)) << first;
                rc.numSets = 2u;
                rc.fromMem = &mem[2u * first];
                rc.toMem = mems.data();
                EXPECT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_REPEAT_CH, &rc)) << first;
            }
        }
        // The image is taken while the handle is still open and before the refusal test below
        // changes channel 0, so it shows the channels as built.
        const UInt8 *pb = reinterpret_cast<const UInt8 *>(JcoreBpPoolObjs.chMemPool);
        image.assign(pb, pb + sizeof(JcoreBpPoolObjs.chMemPool));
        for (const DescSet &d : sets) {
            image.insert(image.end(), d.bytes, d.bytes + 32u);
        }
        /* A channel with a filler (a picture short of its frame) is not
         * repeated, and nothing is written. */
        Jcore_Format shortPic = format(640, 480, 720, 480);
        EXPECT_EQ(JORV_SOK, ops().setFormat(h, 0u, &shortPic));
        const UInt32 num = 7u;
        Jcore_RepeatCh rc = {0u, 1u, 1u, &num, 0u, NULL, NULL};
        EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, ops().control(h, JCORE_CMD_REPEAT_CH, &rc));
        // The handle took the lowest objects, so object 1 is channel 1, the target of the refused
        // repeat. It must still equal its part of the image.
        EXPECT_EQ(0, memcmp(&JcoreBpPoolObjs.chMemPool[1], &image[sizeof(Jcore_BpChObj)], sizeof(Jcore_BpChObj)));
        close(h);
        return image;
    };
    const std::vector<UInt8> byCalls = build(false);
    const std::vector<UInt8> byCopy = build(true);
    EXPECT_TRUE(byCalls == byCopy);
}

// Instance 0 holds the whole pool, so the first open of instance 1 fails after its mode was asked
// for. The instance must stay unopened; once a is closed, the same open succeeds.
TEST_F(BpTest, AFailedFirstOpenLeavesTheInstanceClosed)
{
    Jcore_Handle a = open(0u, JCORE_OPMODE_MEMORY, 64u);
    Jcore_Handle b = open(0u, JCORE_OPMODE_MEMORY, 64u);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(nullptr, open(1u, JCORE_OPMODE_DISPLAY, 1u));
    EXPECT_EQ(JCORE_OPMODE_INVALID, JcoreBpInstObjs[1].curMode);
    EXPECT_EQ(0u, JcoreBpInstObjs[1].openCnt);
    close(a);
    EXPECT_NE(nullptr, open(1u, JCORE_OPMODE_DISPLAY, 1u));
}

// Four opens of two channels fill the instance's handles, so the fifth fails for want of a handle,
// not of channels. Instance 7 does not exist and is refused too. The mode is released with the
// last close, which lets the instance be opened for display.
TEST_F(BpTest, FifthOpenOfAnInstanceIsRefusedAndTheLastCloseFreesTheMode)
{
    std::vector<Jcore_Handle> hs;
    for (int i = 0; i < 4; i++) {
        hs.push_back(open(1u, JCORE_OPMODE_MEMORY, 2u));
        ASSERT_NE(nullptr, hs.back());
    }
    EXPECT_EQ(nullptr, open(1u, JCORE_OPMODE_MEMORY, 1u));
    EXPECT_EQ(1u, count(log(), "Handle allocation failed!!\n"));
    EXPECT_EQ(nullptr, open(7u, JCORE_OPMODE_MEMORY, 1u));
    EXPECT_EQ(4u, JcoreBpInstObjs[1].openCnt);
    for (Jcore_Handle h : hs) {
        close(h);
    }
    EXPECT_EQ(JCORE_OPMODE_INVALID, JcoreBpInstObjs[1].curMode);
    Jcore_Handle d = open(1u, JCORE_OPMODE_DISPLAY, 1u);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(JCORE_OPMODE_DISPLAY, JcoreBpInstObjs[1].curMode);
}

// Display mode excludes any other open of the instance, whether in memory mode or a second time
// for display, and an open memory handle excludes display. Both refusals come back as NULL and
// leave count and mode alone.
TEST_F(BpTest, AnOpenInAnotherModeOrASecondDisplayOpenIsRefusedWithoutAPark)
{
    Jcore_Handle d = open(0u, JCORE_OPMODE_DISPLAY, 1u);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(nullptr, open(0u, JCORE_OPMODE_MEMORY, 1u));
    EXPECT_EQ(nullptr, open(0u, JCORE_OPMODE_DISPLAY, 1u));
    EXPECT_EQ(2u, count(log(), "DEVICE_INUSE: instance 0 is open in mode"));
    EXPECT_EQ(1u, JcoreBpInstObjs[0].openCnt);
    EXPECT_EQ(JCORE_OPMODE_DISPLAY, JcoreBpInstObjs[0].curMode);
    EXPECT_TRUE(sim::parks().empty());
    close(d);
    Jcore_Handle m = open(0u, JCORE_OPMODE_MEMORY, 1u);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(nullptr, open(0u, JCORE_OPMODE_DISPLAY, 1u));
    EXPECT_TRUE(sim::parks().empty());
}

// After Jcore_bpDeInit no instance is left and opens are refused. The handle is closed first, so
// the second Jcore_bpInit can be expected to find the channel and mosaic pools full.
TEST_F(BpTest, InitDeInitInitLeavesEveryPoolFree)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 3u);
    ASSERT_NE(nullptr, h);
    close(h);
    EXPECT_EQ(JORV_SOK, Jcore_bpDeInit());
    EXPECT_EQ(0u, JcoreBpProperty.numInstance);
    EXPECT_EQ(nullptr, open(0u, JCORE_OPMODE_MEMORY, 1u));
    ASSERT_EQ(JORV_SOK, Jcore_bpInit(JCORE_BP_NUM_INST, kInit));
    EXPECT_EQ(2u, JcoreBpProperty.numInstance);
    EXPECT_EQ(JCORE_BP_NUM_CH_OBJS, JcoreBpPoolObjs.chPoolPrm.numFreeElem);
    EXPECT_EQ(JCORE_BP_NUM_MOSAIC_OBJS, JcoreBpPoolObjs.mInfoPoolPrm.numFreeElem);
    EXPECT_NE(nullptr, open(0u, JCORE_OPMODE_DISPLAY, 1u));
}

// The first semaphore creation of the new initialisation is made to fail. The live count is taken
// after Jcore_bpDeInit, so an equal count afterwards means that the failed call left none behind,
// and the instance count of 0 keeps opens refused.
TEST_F(BpTest, InitWithoutASemaphoreCreatesNothing)
{
    EXPECT_EQ(JORV_SOK, Jcore_bpDeInit());
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    sim::failNth(sim::Resource::Semaphore, 1u);
    EXPECT_EQ(TRLX_EALLOC, Jcore_bpInit(JCORE_BP_NUM_INST, kInit));
    const std::string text = log();
    EXPECT_EQ(1u, count(text, "Sem create failed!!\n"));
    EXPECT_EQ(1u, count(text, "Init Failed!!\n"));
    EXPECT_EQ(0u, JcoreBpProperty.numInstance);
    EXPECT_EQ(sems, sim::liveCount(sim::Resource::Semaphore));
    EXPECT_EQ(nullptr, open(0u, JCORE_OPMODE_MEMORY, 1u));
}

/* ------------------------------------------------------------ per frame */

TEST_F(BpTest, UpdateDescPatchesAddressAndFieldOnly)
{
    // With per-channel configuration just channel 1 gets a format here. Channel 0 stays without
    // one for the last check of the test.
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 2u, TRUE);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = format(720, 480, 720, 480);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 1u, &f));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 1u, 0u, &set.mem));
    UInt8 before[32];
    memcpy(before, set.bytes, 32u);
    alignas(16) static UInt8 bufs[64];
    TRLX_Frame frame = {};
    frame.channelNum = 1u;
    frame.addr[0][0] = &bufs[0];
    frame.addr[1][0] = &bufs[32];
    // Field 1 selects the second row of addr, so the descriptor must point at bufs[32] and carry
    // field id 1.
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &set.mem, &frame, 1u));
    auto d = sim::VpdmaModel::decode(Jorv_ptrToAddr(set.bytes), 32u).at(0);
    EXPECT_EQ(Jorv_ptrToAddr(&bufs[32]), d.address);
    EXPECT_EQ(1u, d.fieldId);
    // Bytes 8 to 11 hold the address and byte 3 the field id; everything else must be as
    // programDesc wrote it.
    for (UInt32 i = 0u; i < 32u; i++) {
        if (i < 8u || i >= 12u) {
            if (i == 3u) {
                continue; /* field id bit */
            }
            EXPECT_EQ(before[i], set.bytes[i]) << i;
        }
    }

    /* Misaligned: refused, nothing written, no park. */
    UInt8 now[32];
    memcpy(now, set.bytes, 32u);
    // Eight bytes past an aligned buffer is not a multiple of 16. The address is judged before the
    // descriptor is touched, so the set keeps the previous frame.
    frame.addr[0][0] = &bufs[8];
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateDesc(h, &set.mem, &frame, 0u));
    EXPECT_EQ(0, memcmp(now, set.bytes, 32u));
    EXPECT_TRUE(sim::parks().empty());

    /* A field id beyond the two rows reads row 0. */
    frame.addr[0][0] = &bufs[0];
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &set.mem, &frame, 2u));
    d = sim::VpdmaModel::decode(Jorv_ptrToAddr(set.bytes), 32u).at(0);
    EXPECT_EQ(Jorv_ptrToAddr(&bufs[0]), d.address);

    // Two different refusals: channel 2 does not exist on this handle, channel 0 exists but has no
    // format yet.
    frame.channelNum = 2u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().updateDesc(h, &set.mem, &frame, 0u));
    frame.channelNum = 0u;
    EXPECT_EQ(TRLX_EFAIL, ops().updateDesc(h, &set.mem, &frame, 0u));
}

TEST_F(BpTest, RefusedRunTimeChangeLeavesFormatAndSetAlone)
{
    // The picture is 640 wide in a 720 frame, which leaves 80 pixels to move it to the right. A
    // start of 96 ends at 736 and is refused; 80 ends at 720 and is accepted later.
    Jcore_Handle h = open(0u, JCORE_OPMODE_DISPLAY, 1u);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = format(640, 480, 720, 480);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    alignas(16) static UInt8 buf[16];
    TRLX_Frame frame = {};
    frame.addr[0][0] = buf;
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &set.mem, &frame, 0u));
    UInt8 before[sizeof(set.bytes)];
    memcpy(before, set.bytes, sizeof(before));

    Jorv_PosConfig pos = {96u, 0u};
    Jcore_BpRtParams rt = {NULL, &pos};
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    const std::string text = log();
    EXPECT_EQ(1u, count(text, "Frame Width (720) less than Width + startX (736)!!\n"));
    EXPECT_EQ(1u, count(text, "Invalid runtime parameters!!\n"));
    EXPECT_EQ(1u, count(text, "Update RT params failed for channel 0!!\n"));
    // The refusal must undo itself completely: all bytes of the set, unused ones included, and the
    // format read back are the same as before the call.
    EXPECT_EQ(0, memcmp(before, set.bytes, sizeof(before)));
    Jcore_Format back;
    ASSERT_EQ(JORV_SOK, ops().getFormat(h, 0u, &back));
    EXPECT_EQ(0, memcmp(&back, &f, sizeof(f)));

    /* An accepted change, then NULL rewrites another set from it and keeps
     * that set's address. */
    pos.startX = 80u;
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    DescSet other;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &other.mem));
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &other.mem, &frame, 0u));
    // Size and position change in one call, because 720 pixels fit the frame only from position 0;
    // with the old start of 80 the picture would end at 800.
    pos.startX = 0u;
    Jorv_FrameParams in = {720u, 480u, {1440u, 0u, 0u}, 0u};
    Jcore_BpRtParams full = {&in, &pos};
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 0u, &full, 0u));
    // NULL parameters mean no new change: the other set is rewritten from the format the channel
    // has now, while the buffer address patched into it earlier is kept.
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &other.mem, 0u, NULL, 0u));
    // 96 bytes decode to five descriptors: the picture, two dummies where the 640-pixel picture
    // had its filler, then sync and abort. In display mode the filler may come and go because its
    // slot stays.
    const auto d = sim::VpdmaModel::decode(Jorv_ptrToAddr(other.bytes), 96u);
    ASSERT_EQ(5u, d.size());
    EXPECT_EQ(720u, d[0].transferWidth);
    EXPECT_EQ(0u, d[0].startX);
    EXPECT_EQ(Jorv_ptrToAddr(buf), d[0].address);
    EXPECT_EQ(sim::VpdmaDesc::Dummy, d[1].kind);
    EXPECT_EQ(sim::VpdmaDesc::Control, d[3].kind);
}

/* A position and a size are compared without a sum that could wrap: in
 * setFormat and in a run-time position, across the frame's width and
 * height. */
class BpSpanTest : public BpTest, public ::testing::WithParamInterface<std::tuple<jcoretest::SpanCase, bool>> {};

// Each span case runs once across the width and once down the height. The other direction fits its
// frame exactly, 480 lines or 720 pixels, so the result depends on the span under test alone.
TEST_P(BpSpanTest, APictureOutsideTheFrameIsRefusedWhereverItsEndWraps)
{
    const jcoretest::SpanCase &c = std::get<0>(GetParam());
    const bool alongX = std::get<1>(GetParam());
    Jcore_Handle h = open(0u, JCORE_OPMODE_DISPLAY, 1u);
    ASSERT_NE(nullptr, h);
    const Jcore_Format f = alongX ? format(c.size, 480, c.extent, 480) : format(720, c.size, 720, c.extent);
    DescSet set;
    jcoretest::expectFormatSpan<Jcore_BpRtParams>(ops(), h, f, c, alongX, &set.mem, set.bytes, sizeof(set.bytes));
}

INSTANTIATE_TEST_SUITE_P(Wrap, BpSpanTest,
                         ::testing::Combine(::testing::ValuesIn(jcoretest::spanCases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<BpSpanTest::ParamType> &info) {
                             return jcoretest::spanName(std::get<0>(info.param), std::get<1>(info.param));
                         });

// Memory sets have a slot for a filler only when they need one, so a run-time change must not make
// the filler appear or vanish.
TEST_F(BpTest, MemoryRunTimeChangeMayNotChangeTheSlotCount)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 1u);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = format(720, 480, 720, 480);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    UInt8 before[sizeof(set.bytes)];
    memcpy(before, set.bytes, sizeof(before));
    /* In memory mode the frame follows the buffer; only a position can need a filler. */
    Jorv_FrameParams in = {704u, 480u, {1408u, 0u, 0u}, 0u};
    Jcore_BpRtParams rt = {&in, NULL};
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    EXPECT_EQ(0xA5u, set.bytes[32]);

    f = format(640, 480, 720, 480);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    memcpy(before, set.bytes, sizeof(before));
    // This set has a filler, as 640 is less than 720. A picture of 720 pixels would need none and
    // turn one slot into zero, so the change is refused, and set and format stay as they were.
    Jorv_FrameParams fill = {720u, 480u, {1440u, 0u, 0u}, 0u};
    rt = {&fill, NULL};
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    EXPECT_EQ(0, memcmp(before, set.bytes, sizeof(before)));
    Jcore_Format back;
    ASSERT_EQ(JORV_SOK, ops().getFormat(h, 0u, &back));
    EXPECT_EQ(0, memcmp(&back, &f, sizeof(f)));

    // 1448 bytes hold the line but are no multiple of 16, so the run-time route refuses what
    // setFormat refuses. The last call names a channel the handle does not have.
    Jorv_FrameParams odd = {720u, 480u, {1448u, 0u, 0u}, 0u};
    rt = {&odd, NULL};
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().updateRtMem(h, &set.mem, 1u, &rt, 0u));
}

TEST_F(BpTest, FrameStartEventGoesToTheRegisterWhateverTheSet)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 1u);
    ASSERT_NE(nullptr, h);
    DescSet set;
    const UInt32 reg = JorvHal_vpdmaGetClientRegAddr(JORVHAL_VPDMA_CHANNEL_BP0);
    ASSERT_NE(0u, reg);
    // Clears the bus log so that the write found below is the one made by setFsEvent.
    sim::busClearLog();
    EXPECT_EQ(JORV_SOK, ops().setFsEvent(h, 0u, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, &set.mem));
    const auto w = sim::busWritesIn(reg, reg + 4u);
    ASSERT_EQ(1u, w.size());
    EXPECT_EQ(7u << 10, w[0].value);
    // The event goes directly to the client register; the descriptor set passed along must stay
    // untouched. programReg accepts the same handle with a set and with none.
    EXPECT_EQ(0xA5u, set.bytes[0]);
    EXPECT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    EXPECT_EQ(JORV_SOK, ops().programReg(h, 0u, NULL));
}

// The NULL entries are operations that this core does not offer. A caller has to test these
// entries before using them.
TEST_F(BpTest, OperationsRecordHasTheBypassEntries)
{
    EXPECT_NE(nullptr, ops().getDescInfo);
    EXPECT_NE(nullptr, ops().updateRtMem);
    EXPECT_EQ(nullptr, ops().setMultiWinCfg);
    EXPECT_EQ(nullptr, ops().setParams);
    /* control answers only the layout-window read. */
    EXPECT_NE(nullptr, ops().control);
    EXPECT_EQ(nullptr, ops().getDeiCtxInfo);
}

/* ------------------------------------------------------------ mosaic */

Jorv_WinFormat win(UInt32 x, UInt32 y, UInt32 w, UInt32 h, UInt32 pitch = 1440u, UInt32 prio = 0u)
{
    // The default pitch of 1440 is the line of a 720-pixel buffer, so narrower windows in the
    // tests read part of wider lines. A larger priority value puts a window further behind: where
    // two overlap, the one with 0 covers the one with 1.
    Jorv_WinFormat f = {};
    f.winStartX = x;
    f.winStartY = y;
    f.winWidth = w;
    f.winHeight = h;
    f.pitch[0] = pitch;
    f.dataFormat = TRLX_DF_YUV422I_YUYV;
    f.bpp = TRLX_BPP_BITS16;
    f.priority = prio;
    return f;
}

/* A set with every further slot on its own pointer, apart from the others. */
struct alignas(16) MosaicSet {
    struct alignas(16) Slot {
        UInt8 b[32];
    };
    Slot in[JCORE_MAX_IN_DESC];
    // Each pointer gets a slot and a spare one behind it that nothing points to. Code that stepped
    // from slot to slot, instead of following the pointers, would land in the spare.
    Slot extra[JCORE_MAX_MULTI_WIN_DESC][2];
    Jcore_DescMem mem;
    MosaicSet()
    {
        // The whole object is filled first and the pointers are set afterwards; the other way
        // round the fill would destroy them. As in DescSet, they lead into this object, so it must
        // not be copied.
        memset(this, 0xA5, sizeof(*this));
        memset(&mem, 0, sizeof(mem));
        for (UInt32 i = 0; i < JCORE_MAX_IN_DESC; i++) {
            mem.inDataDesc[i] = in[i].b;
        }
        for (UInt32 i = 0; i < JCORE_MAX_MULTI_WIN_DESC; i++) {
            mem.multiWinDataDesc[i] = extra[i][0].b;
        }
    }
    // Decodes the 32 bytes at one pointer: one inbound descriptor, or two control or dummy
    // descriptors of 16 bytes.
    static std::vector<sim::VpdmaDesc> at(const void *p)
    {
        return sim::VpdmaModel::decode(Jorv_ptrToAddr(const_cast<void *>(p)), 32u);
    }
    /* Split window i of a layout whose first row has F windows. */
    sim::VpdmaDesc window(UInt32 i, UInt32 F) const { return at((i < F) ? in[i].b : extra[i - F][0].b).at(0); }
};

// Adds what layouts need on top of the plain core: the mosaic part of the VPDMA layer and the
// resource manager that hands out free channels. The layouts take their extra channels there, so
// the free count is remembered as the baseline for the tests.
class BpMosaicTest : public BpTest {
protected:
    void SetUp() override
    {
        BpTest::SetUp();
        Int32 r = -99;
        ASSERT_EQ(0, JorvUtils_init(NULL));
        ASSERT_TRUE(sim::runInTask([&] {
            r = JorvHal_vpdmaInitMosaic();
            r |= Jrm_init(NULL);
        }));
        ASSERT_EQ(0, r);
        // Read after Jrm_init and before any layout exists, so later differences are the channels
        // held by layouts.
        freeBefore_ = JrmInfo.cntFreeChannels;
    }
    // Opens a one-channel handle on instance 0 whose picture fills the frame. The frame size set
    // here is what the windows of a layout are measured against.
    Jcore_Handle display(UInt32 fw = 720u, UInt32 fh = 480u, Jcore_OpMode mode = JCORE_OPMODE_DISPLAY)
    {
        Jcore_Handle h = open(0u, mode, 1u);
        EXPECT_NE(nullptr, h);
        Jcore_Format f = format(fw, fh, fw, fh);
        EXPECT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
        return h;
    }
    // Creates a layout for channel 0 and returns its id, counted from 1; id 0 stands for the plain
    // layout. The vector has to live only until the call returns, as the core keeps its own copy.
    Int32 create(Jcore_Handle h, const std::vector<Jorv_WinFormat> &w, UInt32 *id)
    {
        const Jorv_MultiWinParams mw = {0u, static_cast<UInt32>(w.size()), w.data()};
        return inTask([&] { return ops().createLayout(h, 0u, &mw, id); });
    }
    Int32 remove(Jcore_Handle h, UInt32 id)
    {
        return inTask([&] { return ops().deleteLayout(h, 0u, id); });
    }
    // Windows row by row, each row from left to right: in a grid of two columns, window 3 is row
    // 1, column 1. The splitter returns the windows of a row from right to left, so its order
    // differs from this one.
    static std::vector<Jorv_WinFormat> grid(UInt32 cols, UInt32 rows, UInt32 w, UInt32 h)
    {
        std::vector<Jorv_WinFormat> v;
        for (UInt32 r = 0; r < rows; r++) {
            for (UInt32 c = 0; c < cols; c++) {
                v.push_back(win(c * w, r * h, w, h));
            }
        }
        return v;
    }
    UInt32 freeBefore_ = 0u;
};

TEST_F(BpMosaicTest, TwoByTwoGridInDisplayMode)
{
    // Two columns and two rows of 360 by 240 fill the 720 by 480 frame. Each row keeps its last
    // window on the path's channel 186 and needs one free channel for the other, which makes two:
    // 193 and 194.
    Jcore_Handle h = display();
    UInt32 id = 0u;
    ASSERT_EQ(JORV_SOK, create(h, grid(2, 2, 360, 240), &id)) << log();
    EXPECT_EQ(1u, id);
    // Layout ids start at 1 and the array at 0, so layout id sits at index id - 1.
    const Jcore_BpMosaicInfo *m = JcoreBpInstObjs[0].hObjs[0].chObjs[0]->mInfo[0];
    EXPECT_EQ(4, m->mulWinPrms.numSplitWindows);
    EXPECT_EQ(2, m->mulWinPrms.numWindowsFirstRow);
    EXPECT_EQ(2u, m->numAbortDesc);
    EXPECT_EQ(2u, JcoreBpInstObjs[0].numFreeCh);
    EXPECT_EQ(193u, JcoreBpInstObjs[0].freeChList[0]);
    EXPECT_EQ(194u, JcoreBpInstObjs[0].freeChList[1]);
    /* The grid fills the frame: no filler. */
    EXPECT_EQ(2u, m->numExtraDesc);
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, id, &info));
    EXPECT_EQ(2u, info.numInDataDesc);
    // Four further slots: the two windows of the second row, the sync with the path's abort, and
    // the aborts of both free channels.
    EXPECT_EQ(4u, info.numMultiWinDataDesc);
    EXPECT_EQ(1u, info.numChannels);
    MosaicSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, id, &set.mem));
    /* Split windows in the splitter's order: each row right to left. */
    const auto w0 = set.window(0, 2);
    const auto w1 = set.window(1, 2);
    const auto w2 = set.window(2, 2);
    const auto w3 = set.window(3, 2);
    // nextChannel links the windows of a row: 193 names 186 and 186 names 193 in the first row. In
    // the second row 194 takes the place of 193.
    EXPECT_EQ(193u, w0.channel);
    EXPECT_EQ(186u, w0.nextChannel);
    EXPECT_EQ(186u, w1.channel);
    EXPECT_EQ(193u, w1.nextChannel);
    EXPECT_EQ(194u, w2.channel);
    EXPECT_EQ(186u, w3.channel);
    EXPECT_EQ(194u, w3.nextChannel);
    // The mark is set on the last window alone, which closes the layout when no filler follows.
    EXPECT_EQ((std::vector<UInt32>{0u, 0u, 0u, 1u}),
              (std::vector<UInt32>{w0.mosaicMode, w1.mosaicMode, w2.mosaicMode, w3.mosaicMode}));
    EXPECT_EQ(360u, w0.startX);
    EXPECT_EQ(240u, w2.startY);
    EXPECT_EQ(1440u, w2.lineStride);
    const auto ctl = MosaicSet::at(set.extra[2][0].b);
    ASSERT_EQ(2u, ctl.size());
    EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_SOCH), ctl[0].ctrlType);
    EXPECT_EQ(194u, ctl[0].channel) << "without a filler the sync waits on the last row's free channel";
    EXPECT_EQ(186u, ctl[1].channel);
    const auto abt = MosaicSet::at(set.extra[3][0].b);
    ASSERT_EQ(2u, abt.size());
    EXPECT_EQ(193u, abt[0].channel);
    EXPECT_EQ(194u, abt[1].channel);
    EXPECT_EQ(0xA5u, set.extra[4][0].b[0]);
}

/* A driver reads each window of a layout as the core keeps it (the core's
 * copy, not the request it was made from); nothing else is answered. */
TEST_F(BpMosaicTest, ControlTellsALayoutsWindows)
{
    // The second window gets a pitch of its own, so a wrong index would return 1440. After
    // creation the request's copy is set to 16, and reading 1456 proves that the core does not
    // look at the request again.
    Jcore_Handle h = display();
    UInt32 id = 0u;
    std::vector<Jorv_WinFormat> w = grid(2, 1, 360, 480);
    w[1].pitch[0] = 1456u;
    ASSERT_EQ(JORV_SOK, create(h, w, &id)) << log();
    w[1].pitch[0] = 16u; /* the request rewritten after create */
    Jcore_LayoutWin lw = {};
    lw.layoutId = id;
    lw.winIdx = 1u;
    ASSERT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_GET_LAYOUT_WIN, &lw));
    EXPECT_EQ(2u, lw.numWindows);
    EXPECT_EQ(360u, lw.winFmt.winStartX);
    EXPECT_EQ(1456u, lw.winFmt.pitch[0]);
    // The refusals in turn: a window index equal to the count, a layout that does not exist, a
    // channel beyond the handle's one, and a command this core does not answer.
    lw.winIdx = 2u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().control(h, JCORE_CMD_GET_LAYOUT_WIN, &lw));
    lw.winIdx = 0u;
    lw.layoutId = id + 1u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().control(h, JCORE_CMD_GET_LAYOUT_WIN, &lw));
    lw.layoutId = id;
    lw.chNum = 1u;
    EXPECT_EQ(TRLX_EBADARGS, ops().control(h, JCORE_CMD_GET_LAYOUT_WIN, &lw));
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, ops().control(h, JCORE_CMD_GET_SC_ADV_CFG, &lw));
    EXPECT_EQ(JORV_SOK, remove(h, id));
}

TEST_F(BpMosaicTest, FillerAndMemoryMode)
{
    // Two columns of 352 cover 704 of 720 pixels, so a filler is needed although the rows fill the
    // height. With four windows, two of them in the first row, it follows in further slot 2; sync
    // and abort move to slot 3, the free-channel aborts to slot 4.
    Jcore_Handle h = display();
    UInt32 id = 0u;
    ASSERT_EQ(JORV_SOK, create(h, grid(2, 2, 352, 240), &id));
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, id, &info));
    EXPECT_EQ(5u, info.numMultiWinDataDesc) << "windows 2 and 3, filler, sync and abort, free-channel aborts";
    MosaicSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, id, &set.mem));
    const auto filler = MosaicSet::at(set.extra[2][0].b).at(0);
    EXPECT_EQ(0u, filler.transferWidth);
    EXPECT_EQ(720u, filler.startX);
    EXPECT_EQ(480u, filler.startY);
    EXPECT_EQ(Jorv_ptrToAddr(set.extra[2][0].b), filler.address);
    EXPECT_EQ(1u, filler.mosaicMode);
    EXPECT_EQ(186u, MosaicSet::at(set.extra[3][0].b).at(0).channel) << "with a filler the sync waits on the path";

    /* A single full-frame window, a smaller one, and the same in memory mode. */
    ASSERT_EQ(JORV_SOK, create(h, {win(0, 0, 720, 480)}, &id));
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, id, &info));
    EXPECT_EQ(1u, info.numInDataDesc);
    EXPECT_EQ(1u, info.numMultiWinDataDesc);
    ASSERT_EQ(JORV_SOK, create(h, {win(0, 0, 640, 480)}, &id));
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, id, &info));
    EXPECT_EQ(2u, info.numMultiWinDataDesc);
    Jcore_Handle m = open(1u, JCORE_OPMODE_MEMORY, 1u);
    ASSERT_NE(nullptr, m);
    Jcore_Format f = format(720, 480, 720, 480);
    ASSERT_EQ(JORV_SOK, ops().setFormat(m, 0u, &f));
    const Jorv_WinFormat one = win(0, 0, 720, 480);
    const Jorv_MultiWinParams mw = {0u, 1u, &one};
    ASSERT_EQ(JORV_SOK, inTask([&] { return ops().createLayout(m, 0u, &mw, &id); }));
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(m, 0u, id, &info));
    EXPECT_EQ(0u, info.numMultiWinDataDesc);
}

TEST_F(BpMosaicTest, FreeChannelsFollowTheMostDemandingLayout)
{
    // A row of four windows needs three free channels, a row of six needs five. Layouts of one
    // channel share them, so the instance holds the larger number, five, and not the sum of eight.
    Jcore_Handle h = display();
    UInt32 four = 0u;
    UInt32 six = 0u;
    ASSERT_EQ(JORV_SOK, create(h, grid(4, 1, 176, 480), &four));
    ASSERT_EQ(JORV_SOK, create(h, grid(6, 1, 112, 480), &six));
    EXPECT_EQ(5u, JcoreBpInstObjs[0].numFreeCh);
    EXPECT_EQ(freeBefore_ - 5u, JrmInfo.cntFreeChannels);
    const UInt32 ch3 = JcoreBpInstObjs[0].freeChList[3];
    ASSERT_EQ(JORV_SOK, remove(h, six));
    EXPECT_EQ(3u, JcoreBpInstObjs[0].numFreeCh);
    EXPECT_EQ(freeBefore_ - 3u, JrmInfo.cntFreeChannels);
    // The first free channel is 193, so the flag array is indexed from there. The entry taken at
    // list position 3 must be marked as not free-listed any longer for this instance.
    EXPECT_EQ(FALSE, JrmInfo.vpdmaFreeChanFlag[ch3 - 193u]) << "entries 3 and 4 went back";
    ASSERT_EQ(JORV_SOK, create(h, grid(6, 1, 112, 480), &six));
    ASSERT_EQ(JORV_SOK, remove(h, four));
    // The layout with six windows still needs all five channels, so removing the one that needs
    // three changes nothing.
    EXPECT_EQ(5u, JcoreBpInstObjs[0].numFreeCh) << "deleting the smaller layout first releases nothing";
    ASSERT_EQ(JORV_SOK, create(h, grid(2, 3, 360, 160), &four));
    MosaicSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, four, &set.mem));
    /* Three rows start on a free channel: two slots of aborts, the last with a dummy. */
    const Jcore_BpMosaicInfo *m = JcoreBpInstObjs[0].hObjs[0].chObjs[0]->mInfo[four - 1u];
    EXPECT_EQ(3u, m->numAbortDesc);
    // Six windows, two of them in the first row, leave four in further slots 0 to 3. The grid
    // fills the frame, so sync and abort follow at slot 4 and three aborts at two per slot take 5
    // and 6; slot 6 is half used and padded with a dummy.
    const UInt32 first = 6u - 2u; /* S - F */
    const auto last = MosaicSet::at(set.extra[first + 2u][0].b);
    ASSERT_EQ(2u, last.size());
    EXPECT_EQ(sim::VpdmaDesc::Control, last[0].kind);
    EXPECT_EQ(sim::VpdmaDesc::Dummy, last[1].kind);
    // Two layouts still exist here. Closing the handle must give back their mosaic objects and the
    // free channels without a deleteLayout for either.
    close(h);
    EXPECT_EQ(freeBefore_, JrmInfo.cntFreeChannels);
    EXPECT_EQ(JCORE_BP_NUM_MOSAIC_OBJS, JcoreBpPoolObjs.mInfoPoolPrm.numFreeElem);
}

TEST_F(BpMosaicTest, Limits)
{
    // A channel holds up to 16 layouts with ids from 1 to 16. A failed creation sets the id to
    // 0xFFFFFFFF and takes no mosaic object, and a freed id is used again: after removing 5 the
    // next layout is 5.
    Jcore_Handle h = display();
    UInt32 id = 0u;
    for (UInt32 n = 1; n <= 16; n++) {
        ASSERT_EQ(JORV_SOK, create(h, {win(0, 0, 720, 480)}, &id));
        EXPECT_EQ(n, id);
    }
    EXPECT_EQ(TRLX_EALLOC, create(h, {win(0, 0, 720, 480)}, &id));
    EXPECT_EQ(0xFFFFFFFFu, id);
    EXPECT_EQ(16u, JCORE_BP_NUM_MOSAIC_OBJS - JcoreBpPoolObjs.mInfoPoolPrm.numFreeElem);
    ASSERT_EQ(JORV_SOK, remove(h, 5u));
    ASSERT_EQ(JORV_SOK, create(h, {win(0, 0, 720, 480)}, &id));
    EXPECT_EQ(5u, id);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, remove(h, 17u));
    for (UInt32 n = 1; n <= 16; n++) {
        ASSERT_EQ(JORV_SOK, remove(h, n));
    }
    // 65 windows of 8 pixels span 520 of 720, so the window limit and not the frame is what
    // refuses them.
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, create(h, grid(65, 1, 8, 8), &id));
    EXPECT_EQ(1u, count(log(), "Number of windows more than what could be supported (64)\n"));
    /* A window hidden on the left by one in front: its piece starts 4 pixels in. */
    EXPECT_EQ(TRLX_EINVALID_PARAMS, create(h, {win(0, 0, 720, 480, 1440u, 1u), win(0, 0, 4, 480)}, &id));
    EXPECT_NE(std::string::npos, log().find("not aligned to 16\n"));
    EXPECT_NE(std::string::npos, log().find("Buffer offset 8 of split window"));
    EXPECT_EQ(JORV_SOK, create(h, {win(0, 0, 720, 480, 1440u, 1u), win(0, 0, 8, 480)}, &id));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, create(h, {win(0, 0, 720, 480, 1448u)}, &id));
    // In a single row all windows need inbound slots. Both rows fit the frame, 600 and 576 pixels,
    // so the number of slots decides: 24 are available.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, create(h, grid(25, 1, 24, 480), &id)) << "25 inbound slots";
    EXPECT_EQ(JORV_SOK, create(h, grid(24, 1, 24, 480), &id));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, create(h, {}, &id)) << "the splitter refuses an empty layout";
    MosaicSet set;
    const TRLX_FrameList list = {};
    UInt32 used = 0u;
    // An empty frame list is refused for an existing layout, and programDesc refuses a layout id
    // that is not in use.
    EXPECT_EQ(TRLX_EBADARGS, ops().updateMultiDesc(h, 1u, &set.mem, &list, 0u, 0u, &used));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().programDesc(h, 0u, 9u, &set.mem));
}

TEST_F(BpMosaicTest, UpdateMultiDescChecksTheWholeListFirst)
{
    Jcore_Handle h = display();
    UInt32 id = 0u;
    ASSERT_EQ(JORV_SOK, create(h, grid(2, 2, 352, 240), &id));
    MosaicSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, id, &set.mem));
    alignas(16) static UInt8 bufs[6][64];
    static TRLX_Frame frames[6];
    TRLX_FrameList list = {};
    for (UInt32 i = 0; i < 6; i++) {
        frames[i] = TRLX_Frame();
        frames[i].addr[0][0] = bufs[i];
        frames[i].addr[1][0] = &bufs[i][32];
        list.frames[i] = &frames[i];
    }
    // Four windows starting at frame 2 need the frames 2 to 5. Five frames end at index 4, so the
    // list is one short and the call is refused with the running count left at 10.
    list.numFrames = 5u;
    UInt32 used = 10u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().updateMultiDesc(h, id, &set.mem, &list, 0u, 2u, &used));
    EXPECT_EQ(10u, used);
    list.numFrames = 6u;
    ASSERT_EQ(JORV_SOK, ops().updateMultiDesc(h, id, &set.mem, &list, 1u, 2u, &used));
    // The count is added to, not set: 10 plus the four frames of this layout gives 14, so a caller
    // can go through one list with several layouts.
    EXPECT_EQ(14u, used);
    const Jcore_BpMosaicInfo *m = JcoreBpInstObjs[0].hObjs[0].chObjs[0]->mInfo[id - 1u];
    for (UInt32 i = 0; i < 4; i++) {
        const auto d = set.window(i, 2);
        // frameIndex names the window of the request that a split window came from, counted from
        // the start frame. Since the splitter reorders the rows, the frame cannot be derived from
        // i alone. Field 1 picks the second address row, 32 bytes further.
        EXPECT_EQ(Jorv_ptrToAddr(&bufs[2u + m->mulWinFmt[i].frameIndex][32]), d.address) << i;
        EXPECT_EQ(1u, d.fieldId);
    }
    UInt8 before[sizeof(set.in) + sizeof(set.extra)];
    // One snapshot spans in and extra together, so extra has to stay declared directly behind in.
    memcpy(before, set.in, sizeof(before));
    // Frame 4 is the third of the four used and frame 5 the last. The ones before them are valid,
    // so unchanged bytes show that the list is judged as a whole before the first address is
    // written.
    list.frames[4] = NULL;
    EXPECT_EQ(TRLX_EBADARGS, ops().updateMultiDesc(h, id, &set.mem, &list, 0u, 2u, &used));
    list.frames[4] = &frames[4];
    frames[5].addr[0][0] = &bufs[5][8];
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateMultiDesc(h, id, &set.mem, &list, 0u, 2u, &used));
    EXPECT_EQ(0, memcmp(before, set.in, sizeof(before)));
    EXPECT_EQ(14u, used);
    // Layout 0 is the plain layout and takes its frames through updateDesc; layout 9 was not
    // created.
    EXPECT_EQ(TRLX_EFAIL, ops().updateMultiDesc(h, 0u, &set.mem, &list, 0u, 2u, &used));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateMultiDesc(h, 9u, &set.mem, &list, 0u, 2u, &used));
}

TEST_F(BpMosaicTest, BandedWindowAddressesAddTheirOffsets)
{
    Jcore_Handle h = display(1920, 1080);
    UInt32 id = 0u;
    /* A small window in front cuts the background into bands. */
    ASSERT_EQ(JORV_SOK, create(h, {win(0, 0, 1920, 1080, 3840u, 1u), win(400, 300, 208, 200, 416u)}, &id)) << log();
    MosaicSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, id, &set.mem));
    // Sixteen bytes are enough for buffers of this size because the set is not posted: the test
    // compares computed addresses and reads no pixel.
    alignas(16) static UInt8 bg[16];
    alignas(16) static UInt8 fg[16];
    static TRLX_Frame frames[2];
    frames[0] = TRLX_Frame();
    frames[1] = TRLX_Frame();
    frames[0].addr[0][0] = bg;
    frames[1].addr[0][0] = fg;
    TRLX_FrameList list = {};
    list.frames[0] = &frames[0];
    list.frames[1] = &frames[1];
    list.numFrames = 2u;
    UInt32 used = 0u;
    ASSERT_EQ(JORV_SOK, ops().updateMultiDesc(h, id, &set.mem, &list, 0u, 0u, &used));
    const Jcore_BpMosaicInfo *m = JcoreBpInstObjs[0].hObjs[0].chObjs[0]->mInfo[id - 1u];
    const UInt32 F = static_cast<UInt32>(m->mulWinPrms.numWindowsFirstRow);
    bool banded = false;
    for (Int32 i = 0; i < m->mulWinPrms.numSplitWindows; i++) {
        const JorvHal_VpdmaMosaicWinFmt &sw = m->mulWinFmt[i];
        const UInt32 base = Jorv_ptrToAddr((0u == sw.frameIndex) ? bg : fg);
        const UInt32 pitch = (0u == sw.frameIndex) ? 3840u : 416u;
        // A split window that starts inside its buffer must begin at that line and pixel. For the
        // background with offsets of 300 lines and 608 pixels this is 3840 * 300 + 2 * 608 =
        // 1153216 bytes past the base.
        EXPECT_EQ(base + pitch * sw.bufferOffsetY + 2u * sw.bufferOffsetX,
                  set.window(static_cast<UInt32>(i), F).address) << i;
        banded |= (0u != sw.bufferOffsetY) && (0u != sw.bufferOffsetX);
    }
    // Makes sure the case was exercised: at least one piece must have had both offsets at once, as
    // the background has to the right of the front window.
    EXPECT_TRUE(banded);
}

} // namespace
