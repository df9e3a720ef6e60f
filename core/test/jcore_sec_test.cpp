/*
 * Secondary path core: the format check, opens and modes, the descriptors
 * of one set as the VPDMA reads them, the chroma up-sampler overlay against
 * direct programming, frame-start events and run-time changes.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/src/jcore_secPriv.h"
#include "core/test/jcore_spanTestUtil.h"
#include "core/test/jcore_testUtil.h"
#include "hal/test/jorvhal_procTestUtil.h"
#include "jorv_platform.h"
#include "platforms/src/jorv_platformCommon.h"
#include "sim/core/debuglog.h"

namespace {

using jcoretest::count;
using jcoretest::log;

using proctest::Block;

// One set of descriptor memory as a caller would hand it to the core. Each 32-byte slot holds
// either one data descriptor or two 16-byte control descriptors. The 16-byte alignment carries
// through to the slots and overlays, whose addresses go into mem.
struct alignas(16) DescSet {
    struct alignas(16) Slot {
        UInt8 b[32];
    };
    Slot in[2];
    Slot extra[4][2]; /* every second slot is a gap */
    alignas(16) UInt32 shadow[64];
    alignas(16) UInt32 nonShadow[64];
    Jcore_DescMem mem;
    DescSet()
    {
        // The 0xA5 fill must come first, since it also covers the overlays and mem, which are
        // cleared and set up after it. Slots that nobody writes keep 0xA5, and that is how the
        // tests prove that a gap or an unused slot was left alone.
        memset(this, 0xA5, sizeof(*this));
        memset(shadow, 0, sizeof(shadow));
        memset(nonShadow, 0, sizeof(nonShadow));
        memset(&mem, 0, sizeof(mem));
        mem.inDataDesc[0] = in[0].b;
        mem.inDataDesc[1] = in[1].b;
        for (UInt32 i = 0; i < 4; i++) {
            // Only the even slots are handed over, so a write that runs past its 32 bytes lands in
            // extra[i][1] and destroys the fill there.
            mem.multiWinDataDesc[i] = extra[i][0].b;
        }
        mem.shadowOvlyMem = shadow;
        mem.nonShadowOvlyMem = nonShadow;
    }
    // Decodes exactly one slot. The result has one entry for a data descriptor and two for a pair
    // of control descriptors, so callers index it with at(0), or check that size() is 2 before
    // they look at the second entry.
    static std::vector<sim::VpdmaDesc> at(const void *p)
    {
        return sim::VpdmaModel::decode(Jorv_ptrToAddr(const_cast<void *>(p)), 32u);
    }
};

// Builds a progressive picture that fills its frame exactly, with start position 0 from the zero
// initialiser. Tests then change single fields to create one condition at a time.
Jcore_Format format(UInt32 w, UInt32 h, UInt32 df)
{
    Jcore_Format f = {};
    f.frameWidth = w;
    f.frameHeight = h;
    f.secScanFmt = TRLX_SF_PROGRESSIVE;
    f.fmt.width = w;
    f.fmt.height = h;
    f.fmt.dataFormat = df;
    f.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
    // Packed YUYV takes two bytes per pixel in one plane, so a width of 720 gives a pitch of 1440
    // and no second pitch. The other formats get one byte per pixel in each of two planes, 720 and
    // 720.
    f.fmt.pitch[0] = (TRLX_DF_YUV422I_YUYV == df) ? 2u * w : w;
    f.fmt.pitch[1] = (TRLX_DF_YUV422I_YUYV == df) ? 0u : w;
    return f;
}

// Changes both scan formats together. Setting only secScanFmt would ask for a progressive to
// interlaced conversion, which setFormat refuses.
Jcore_Format interlaced(Jcore_Format f)
{
    f.secScanFmt = TRLX_SF_INTERLACED;
    f.fmt.scanFormat = TRLX_SF_INTERLACED;
    return f;
}

class SecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The watched block is number 3, the one whose handle goes to instance 1 below. Tests that
        // compare chroma up-sampler registers therefore have to open instance 1; writes made for
        // instance 0 go to block 2.
        chrus_.reset(new Block(sim::procModels().chrus[3]));
        proctest::startVpdma();
        gPlatformCommonObj.platformId = JORV_PLATFORM_ID_EVM_ZERB;
        gPlatformCommonObj.cpuRev = JORV_PLATFORM_CPU_REV_2_1;
        // The HAL keeps its own copy of the revision. Both values have to change together, here
        // and in the tests that select another revision, or the core and the HAL would act on
        // different silicon.
        gJorvHal_vpdmaCpuRev = static_cast<UInt32>(gPlatformCommonObj.cpuRev);
        ASSERT_EQ(0, JorvHal_chrusInit(NULL));
        Jcore_SecInitParams t[2] = {
            {0u, {JORVHAL_VPDMA_CHANNEL_SEC0_LUMA, JORVHAL_VPDMA_CHANNEL_SEC0_CHROMA}, 4u, JorvHal_chrusOpen(2u),
             JORVHAL_JORV_CLKC_SEC0, JORVHAL_VPDMA_PATH_SEC0},
            {1u, {JORVHAL_VPDMA_CHANNEL_SEC1_LUMA, JORVHAL_VPDMA_CHANNEL_SEC1_CHROMA}, 4u, JorvHal_chrusOpen(3u),
             JORVHAL_JORV_CLKC_SEC1, JORVHAL_VPDMA_PATH_SEC1},
        };
        ASSERT_NE(nullptr, t[1].chrusHandle);
        ASSERT_EQ(JORV_SOK, Jcore_secInit(2u, t));
        (void)sim::debugLogTake();
        // Drops whatever start-up printed, so that the message counts in a test cover only what
        // the test itself caused.
        sim::debugLogClear();
    }
    // Closes what the test left open and then requires the whole channel pool to be free. This
    // makes each test of the fixture a leak check too, including those that only exercise refused
    // calls.
    void TearDown() override
    {
        for (Jcore_Handle h : open_) {
            EXPECT_EQ(JORV_SOK, call([&] { return ops().close(h); }));
        }
        for (UInt32 i = 0; i < JCORE_SEC_NUM_CH_OBJS; i++) {
            EXPECT_EQ(FALSE, SecChannelMemPool[i].isAllocated) << i;
        }
    }
    static const Jcore_Ops &ops() { return SecCoreOps; }
    // Runs a call inside a simulated task and brings its status back. The start value 99 stays in
    // place if the task does not run the call, so such a run cannot pass for JORV_SOK.
    static Int32 call(const std::function<Int32()> &f)
    {
        Int32 r = 99;
        EXPECT_TRUE(sim::runInTask([&] { r = f(); }));
        return r;
    }
    Jcore_Handle open(UInt32 inst, Jcore_OpMode mode, UInt32 numCh = 1u, UInt32 perChCfg = FALSE)
    {
        Jcore_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = ops().open(inst, mode, numCh, perChCfg); }));
        // A refused open returns NULL and is not recorded, so TearDown does not try to close it.
        if (NULL != h) {
            open_.push_back(h);
        }
        return h;
    }
    // Takes the handle off the list before closing it, otherwise TearDown would close the same
    // handle a second time. Tests must use this helper and not call ops().close directly.
    void close(Jcore_Handle h)
    {
        for (size_t i = 0; i < open_.size(); i++) {
            if (open_[i] == h) {
                open_.erase(open_.begin() + static_cast<long>(i));
                break;
            }
        }
        EXPECT_EQ(JORV_SOK, call([&] { return ops().close(h); }));
    }
    // Handles that are still open, in the order they were opened; TearDown closes them in that
    // order.
    std::vector<Jcore_Handle> open_;
    std::unique_ptr<Block> chrus_;
};

/* ------------------------------------------------------------ the check */

struct CheckCase {
    const char *name;
    Jcore_OpMode mode;
    UInt32 cpuRev;
    // A function rather than a value, so the format is built when the case runs and each case can
    // alter the fields it needs in place.
    std::function<Jcore_Format()> fmt;
    Int32 status;
    // Each text must appear exactly once in the log; an empty list adds no check on the log.
    std::vector<const char *> messages;
};

class SecCheckTest : public SecTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(SecCheckTest, Check)
{
    const CheckCase &c = GetParam();
    // SetUp has already chosen revision 2.1, so the case replaces it here, before the open and the
    // format check that follow.
    gPlatformCommonObj.cpuRev = static_cast<Jorv_PlatformCpuRev>(c.cpuRev);
    gJorvHal_vpdmaCpuRev = static_cast<UInt32>(gPlatformCommonObj.cpuRev);
    Jcore_Handle h = open(1u, c.mode);
    ASSERT_NE(nullptr, h);
    const Jcore_Format f = c.fmt();
    EXPECT_EQ(c.status, ops().setFormat(h, 0u, &f));
    const std::string text = log();
    for (const char *m : c.messages) {
        EXPECT_EQ(1u, count(text, m)) << m << "\n" << text;
    }
    if (JORV_SOK != c.status) {
        // The closing line is printed once per refused format, however many single checks failed
        // before it. The size message is required to be absent except in the one case that is
        // about size, which catches a check that fires without cause.
        EXPECT_EQ(1u, count(text, "Invalid Format!!\n"));
        if (std::string(c.name) != "Width1922AtRev11") {
            EXPECT_EQ(0u, count(text, "Wrong Input Size!!\n"));
        }
    }
}

// The YUV420 cases separate two rules on height. 482 is even but not a multiple of 4 (4 * 120 +
// 2), so display mode refuses it and memory mode takes it; 481 is odd and fails in memory mode as
// well.
const CheckCase kCheckCases[] = {
    {"Yuv420Height482Display", JCORE_OPMODE_DISPLAY, JORV_PLATFORM_CPU_REV_2_1,
     [] { return interlaced(format(720, 482, TRLX_DF_YUV420SP_UV)); }, TRLX_EINVALID_PARAMS,
     {"Height(482)/StartY(0) should be multiple of 4 for YUV420 format in display mode!!\n"}},
    {"Yuv420Height480Display", JCORE_OPMODE_DISPLAY, JORV_PLATFORM_CPU_REV_2_1,
     [] { return interlaced(format(720, 480, TRLX_DF_YUV420SP_UV)); }, JORV_SOK, {}},
    {"Yuv420Height482Memory", JCORE_OPMODE_MEMORY, JORV_PLATFORM_CPU_REV_2_1,
     [] { return interlaced(format(720, 482, TRLX_DF_YUV420SP_UV)); }, JORV_SOK, {}},
    {"Yuv420Height481Memory", JCORE_OPMODE_MEMORY, JORV_PLATFORM_CPU_REV_2_1,
     [] { return interlaced(format(720, 481, TRLX_DF_YUV420SP_UV)); }, TRLX_EINVALID_PARAMS,
     {"Height(481)/StartY(0) can't be odd for YUV420 format!!\n"}},
    {"YuyvPitch1424", JCORE_OPMODE_MEMORY, JORV_PLATFORM_CPU_REV_2_1,
     [] {
         Jcore_Format f = format(720, 480, TRLX_DF_YUV422I_YUYV);
         // 1424 is 89 * 16, so it passes the 16-byte grid and fails only against the 720 * 2 =
         // 1440 bytes of a line.
         f.fmt.pitch[0] = 1424u;
         return f;
     },
     TRLX_EINVALID_PARAMS, {"Pitch (1424) less than Width (1440) in bytes!!\n"}},
    {"Yuv420ChromaPitchShort", JCORE_OPMODE_MEMORY, JORV_PLATFORM_CPU_REV_2_1,
     [] {
         Jcore_Format f = format(720, 480, TRLX_DF_YUV420SP_UV);
         // 704 is a multiple of 16 but shorter than the 720 bytes of a chroma line, while the luma
         // pitch stays valid. The case shows that the second plane is checked too.
         f.fmt.pitch[1] = 704u;
         return f;
     },
     TRLX_EINVALID_PARAMS, {"Pitch (720) less than Width (720) in bytes!!\n"}},
    {"PitchOffTheGrid", JCORE_OPMODE_MEMORY, JORV_PLATFORM_CPU_REV_2_1,
     [] {
         Jcore_Format f = format(720, 480, TRLX_DF_YUV422SP_UV);
         // 728 is large enough for 720 bytes but is 45.5 * 16, so only the grid rule can refuse
         // it.
         f.fmt.pitch[0] = 728u;
         return f;
     },
     TRLX_EINVALID_PARAMS, {"Pitch (728) of plane 0 not a multiple of 16 bytes!!\n"}},
    {"Width1922AtRev11", JCORE_OPMODE_MEMORY, JORV_PLATFORM_CPU_REV_1_1,
     [] {
         Jcore_Format f = format(1922, 480, TRLX_DF_YUV422SP_UV);
         // 1936 is 121 * 16 and covers 1922 bytes, so both pitches are valid and the refusal has
         // to come from the size check.
         f.fmt.pitch[0] = 1936u;
         f.fmt.pitch[1] = 1936u;
         return f;
     },
     TRLX_EINVALID_PARAMS, {"Wrong Input Size!!\n"}},
    {"SeveralFailures", JCORE_OPMODE_MEMORY, JORV_PLATFORM_CPU_REV_2_1,
     [] {
         Jcore_Format f = format(720, 480, TRLX_DF_YUV422I_UYVY);
         f.fmt.width = 719u;
         f.startY = 2u;
         return f;
     },
     TRLX_EINVALID_PARAMS,
     {"Buffer format (0) not supported!!\n", "Width(719)/StartX(0) can't be odd!!\n",
      "Frame Height (480) less than Height + startY (482)!!\n"}},
    {"ProgressiveToInterlaced", JCORE_OPMODE_MEMORY, JORV_PLATFORM_CPU_REV_2_1,
     [] {
         Jcore_Format f = format(720, 480, TRLX_DF_YUV422SP_UV);
         f.secScanFmt = TRLX_SF_INTERLACED;
         return f;
     },
     TRLX_EINVALID_PARAMS, {"Progressive to Interlaced conversion not supported!!\n"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SecCheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const ::testing::TestParamInfo<CheckCase> &i) { return std::string(i.param.name); });

/* ------------------------------------------------------------ opens */

TEST_F(SecTest, ModesExcludeEachOtherUntilTheLastClose)
{
    // Recording has to be on before the clashing opens, because the test later requires that no
    // print was made while the mask was held.
    tarnos_host::recordHeldOffPrints(true);
    Jcore_Handle m = open(1u, JCORE_OPMODE_MEMORY, 2u, TRUE);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(nullptr, open(1u, JCORE_OPMODE_DISPLAY));
    EXPECT_EQ(1u, count(log(), "Already opened mode and requested mode not matching!!\n"));
    close(m);
    Jcore_Handle d = open(1u, JCORE_OPMODE_DISPLAY);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(nullptr, open(1u, JCORE_OPMODE_MEMORY));
    // The log keeps growing between calls to log(), so this count of 2 includes the clash from the
    // first half of the test.
    EXPECT_EQ(2u, count(log(), "Already opened mode and requested mode not matching!!\n"));
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints()) << "a clash prints after the mask";
    Jcore_Format f;
    ASSERT_EQ(JORV_SOK, ops().getFormat(d, 0u, &f));
    // A freshly opened channel already has a readable format. Descriptor calls do not accept it,
    // though: without a setFormat, getDescInfo and programDesc both fail below.
    EXPECT_EQ(1440u, f.fmt.pitch[0]);
    Jcore_DescInfo info;
    EXPECT_EQ(TRLX_EFAIL, ops().getDescInfo(d, 0u, 0u, &info));
    DescSet set;
    EXPECT_EQ(TRLX_EBADARGS, ops().programDesc(d, 0u, 0u, &set.mem));
    close(d);
    EXPECT_NE(nullptr, open(1u, JCORE_OPMODE_MEMORY));
}

TEST_F(SecTest, AnOpenBeyondThePoolReturnsEverythingItTook)
{
    // The two opens take 64 + 60 = 124 channel objects. The third asks for 5, gets channels 0 to 3
    // and fails at channel 4, so it has to give four objects back.
    Jcore_Handle a = open(0u, JCORE_OPMODE_MEMORY, 64u, TRUE);
    Jcore_Handle b = open(0u, JCORE_OPMODE_MEMORY, 60u, TRUE);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(nullptr, open(1u, JCORE_OPMODE_MEMORY, 5u, TRUE));
    const std::string text = log();
    EXPECT_EQ(1u, count(text, "Channel Object memory alloc failed for channel 4!!\n"));
    UInt32 used = 0u;
    for (UInt32 i = 0; i < JCORE_SEC_NUM_CH_OBJS; i++) {
        used += SecChannelMemPool[i].isAllocated;
    }
    // A count of 128 here would mean that the four objects taken by the failed open were not
    // returned.
    EXPECT_EQ(124u, used);
    // The failed open must also undo the mode it claimed. If instance 1 stayed in memory mode, the
    // display open at the end would be refused as a clash.
    EXPECT_EQ(JCORE_OPMODE_INVALID, SecInstObjects[1].curMode);
    EXPECT_EQ(0u, SecInstObjects[1].openCnt);
    EXPECT_NE(nullptr, open(1u, JCORE_OPMODE_DISPLAY));
}

/* ------------------------------------------------------------ descriptors */

struct CountCase {
    Jcore_OpMode mode;
    UInt32 width;
    // Number of extra slots that getDescInfo must announce. Memory mode needs two only when the
    // picture ends before the frame's right edge; display mode asks for four in either case.
    UInt32 extra;
};

class SecCountTest : public SecTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SecCountTest, ExtraSlots)
{
    const CountCase &c = GetParam();
    Jcore_Handle h = open(1u, c.mode);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = format(720, 480, TRLX_DF_YUV422SP_UV);
    // Narrows the picture but leaves the frame at 720, so a width of 704 leaves 16 pixels
    // uncovered and calls for the zero-size pair.
    f.fmt.width = c.width;
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    EXPECT_EQ(c.extra, info.numMultiWinDataDesc);
    EXPECT_EQ(2u, info.numInDataDesc);
    EXPECT_EQ(2u, info.numChannels);
    EXPECT_EQ(190, info.socChNum[0]);
    EXPECT_EQ(191, info.socChNum[1]);
    // Only memory mode carries register settings along with the descriptors, so it needs overlay
    // memory; in display mode the shadow overlay size is 0.
    if (JCORE_OPMODE_MEMORY == c.mode) {
        EXPECT_NE(0u, info.shadowOvlySize);
        EXPECT_NE(0u, info.nonShadowOvlySize);
    } else {
        EXPECT_EQ(0u, info.shadowOvlySize);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SecCountTest,
                         ::testing::Values(CountCase{JCORE_OPMODE_MEMORY, 720, 0}, CountCase{JCORE_OPMODE_DISPLAY, 720, 4},
                                           CountCase{JCORE_OPMODE_MEMORY, 704, 2},
                                           CountCase{JCORE_OPMODE_DISPLAY, 704, 4}));

struct OrderCase {
    UInt32 rev;
    bool chromaFirst;
};

class SecOrderTest : public SecTest, public ::testing::WithParamInterface<OrderCase> {};

// With 640 pixels in a frame of 720 the first two extra slots hold the zero-size pair, and the
// last two hold control descriptors for both channels. Which channel of the pair comes first
// depends on the revision: chroma (191) on 2.1, luma (190) on 2.0.
TEST_P(SecOrderTest, DisplayExtrasAndTheZeroSizePairOrder)
{
    gPlatformCommonObj.cpuRev = static_cast<Jorv_PlatformCpuRev>(GetParam().rev);
    gJorvHal_vpdmaCpuRev = static_cast<UInt32>(gPlatformCommonObj.cpuRev);
    Jcore_Handle h = open(1u, JCORE_OPMODE_DISPLAY);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = format(720, 480, TRLX_DF_YUV422SP_UV);
    f.fmt.width = 640u;
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    const auto a = DescSet::at(set.extra[0][0].b).at(0);
    const auto b = DescSet::at(set.extra[1][0].b).at(0);
    EXPECT_EQ(GetParam().chromaFirst ? 191u : 190u, a.channel);
    EXPECT_EQ(GetParam().chromaFirst ? 190u : 191u, b.channel);
    // The pair transfers nothing and starts at 720, the right edge of the frame. Its address field
    // must still hold something, and the test expects the address of the descriptor's own slot.
    EXPECT_EQ(0u, a.transferWidth);
    EXPECT_EQ(720u, a.startX);
    EXPECT_EQ(Jorv_ptrToAddr(set.extra[0][0].b), a.address);
    const auto soch = DescSet::at(set.extra[2][0].b);
    const auto abt = DescSet::at(set.extra[3][0].b);
    ASSERT_EQ(2u, soch.size());
    EXPECT_EQ(190u, soch[0].channel);
    EXPECT_EQ(191u, soch[1].channel);
    EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_ABT_CHANNEL), abt[1].ctrlType);
    EXPECT_EQ(191u, abt[1].channel);
    EXPECT_EQ(0xA5u, set.extra[1][1].b[0]);
}

INSTANTIATE_TEST_SUITE_P(Revisions, SecOrderTest,
                         ::testing::Values(OrderCase{JORV_PLATFORM_CPU_REV_2_1, true},
                                           OrderCase{JORV_PLATFORM_CPU_REV_2_0, false}));

// The picture fills the frame, so there is no zero-size pair, yet display mode has still announced
// its slots. The first two must be filled with dummies, two of 16 bytes in each, or the list would
// contain leftover bytes.
TEST_F(SecTest, ExactFitDisplayWritesFourDummiesTwoPerSlot)
{
    Jcore_Handle h = open(1u, JCORE_OPMODE_DISPLAY);
    ASSERT_NE(nullptr, h);
    const Jcore_Format f = format(720, 480, TRLX_DF_YUV422I_YUYV);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    for (UInt32 s = 0; s < 2; s++) {
        const auto d = DescSet::at(set.extra[s][0].b);
        ASSERT_EQ(2u, d.size());
        EXPECT_EQ(sim::VpdmaDesc::Dummy, d[1].kind);
        EXPECT_EQ(0xA5u, set.extra[s][1].b[0]);
    }
    const auto luma = DescSet::at(set.in[0].b).at(0);
    const auto chroma = DescSet::at(set.in[1].b).at(0);
    // Packed YUYV has a single buffer, so the chroma channel is programmed with the interleaved
    // data type and the same 1440-byte stride as one whole line.
    EXPECT_EQ(JORVHAL_VPDMA_CHANDT_YC422, chroma.dataType);
    EXPECT_EQ(1440u, chroma.lineStride);
    EXPECT_EQ(1u, luma.priority);
}

TEST_F(SecTest, InterlacedYuv420HalvesLumaAndQuartersChroma)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = interlaced(format(720, 480, TRLX_DF_YUV420SP_UV));
    f.fmt.fieldMerged[0] = TRUE;
    f.fmt.fieldMerged[1] = TRUE;
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    const auto luma = DescSet::at(set.in[0].b).at(0);
    const auto chroma = DescSet::at(set.in[1].b).at(0);
    // A frame of 480 lines gives 240 luma lines per field. YUV420 has half as many chroma lines,
    // so the chroma channel moves 120.
    EXPECT_EQ(240u, luma.transferHeight);
    EXPECT_EQ(120u, chroma.transferHeight);
    EXPECT_EQ(1u, luma.oddSkip);
    EXPECT_EQ(1u, chroma.evenSkip);
    EXPECT_EQ(JORVHAL_VPDMA_CHANDT_C420, chroma.dataType);
    EXPECT_EQ(7u, chroma.priority);
    EXPECT_EQ(0xA5u, set.extra[0][0].b[0]) << "no extra slots in memory mode";
}

// Two channels are opened and only channel 1 gets a format, which lets one test reach three
// refusals: a misaligned address, channel 2 beyond the handle, and channel 0 without a format.
TEST_F(SecTest, UpdateDescPatchesBothPlanesAndRefusesAMisalignedAddress)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 2u, TRUE);
    ASSERT_NE(nullptr, h);
    const Jcore_Format f = format(720, 480, TRLX_DF_YUV422SP_UV);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 1u, &f));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 1u, 0u, &set.mem));
    alignas(16) static UInt8 buf[4][16];
    TRLX_Frame frame = {};
    frame.channelNum = 1u;
    // The first index is the field, the second the plane. The update below is made for field 1, so
    // only addr[1] needs to be filled in.
    frame.addr[1][0] = buf[0];
    frame.addr[1][1] = buf[1];
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &set.mem, &frame, 1u));
    EXPECT_EQ(Jorv_ptrToAddr(buf[1]), DescSet::at(set.in[1].b).at(0).address);
    EXPECT_EQ(1u, DescSet::at(set.in[1].b).at(0).fieldId);
    // Eight bytes into a 16-byte aligned buffer. The 64 bytes saved next span both data slots, and
    // the refused update must leave them as they were.
    frame.addr[1][1] = &buf[1][8];
    UInt8 before[64];
    memcpy(before, set.in, 64);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateDesc(h, &set.mem, &frame, 1u));
    EXPECT_EQ(0, memcmp(before, set.in, 64));
    frame.channelNum = 2u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().updateDesc(h, &set.mem, &frame, 1u));
    frame.channelNum = 0u;
    EXPECT_EQ(TRLX_EBADARGS, ops().updateDesc(h, &set.mem, &frame, 1u));
}

/* ------------------------------------------------------------ registers */

struct RegCase {
    UInt32 df;
    UInt32 cfgMode;
    UInt32 chromaLineMode;
};

class SecRegTest : public SecTest, public ::testing::WithParamInterface<RegCase> {};

// Programs the same format by two routes, once through the overlay and once straight into the
// registers, and requires the block to end in the same state. Frame-start events are then checked
// by both routes too.
TEST_P(SecRegTest, OverlaysEqualDirectProgrammingAndLineModesFollowTheFormat)
{
    const RegCase &c = GetParam();
    Jcore_Handle h = open(1u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    const Jcore_Format f = format(720, 480, c.df);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    const auto start = chrus_->snapshot();
    DescSet set;
    sim::busClearLog();
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    // With descriptor memory given, programReg may only fill the overlay. Clearing the bus log
    // just before the call means that any write seen here was made by that call.
    EXPECT_TRUE(chrus_->writes().empty());
    EXPECT_EQ(c.cfgMode, static_cast<Jcore_SecHandleObj *>(h)->handleContext.chrusConfig.cfgMode);
    proctest::applyOverlay(set.shadow, info.shadowOvlySize);
    const auto viaOverlay = chrus_->snapshot();
    // Puts the block back to its starting state. Without this the direct route would begin from
    // registers the overlay had already set, and the comparison would pass even if it wrote
    // nothing.
    chrus_->restore(start);
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, NULL));
    EXPECT_EQ(viaOverlay, chrus_->snapshot());

    /* Frame-start events into the overlay the set carries, then directly. */
    ASSERT_EQ(JORV_SOK, ops().setFsEvent(h, 0u, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, &set.mem));
    // The event sits from bit 10 upwards and the chroma line mode at bit 8, in the same client
    // register. Setting an event must therefore keep the line mode: for YUV422 the chroma word is
    // the event plus 0x100, for YUV420 the event alone.
    const UInt32 ev = JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE << 10;
    const Jcore_SecInstObj &inst = SecInstObjects[1];
    // virtRegOffset is used as an index into the 32-bit words of the non-shadow overlay, with
    // entry 0 for luma and entry 1 for chroma.
    EXPECT_EQ(ev, set.nonShadow[inst.virtRegOffset[0]]);
    EXPECT_EQ(ev | (c.chromaLineMode << 8), set.nonShadow[inst.virtRegOffset[1]]);
    proctest::applyOverlay(set.nonShadow, info.nonShadowOvlySize);
    const UInt32 reg = JorvHal_vpdmaGetClientRegAddr(JORVHAL_VPDMA_CHANNEL_SEC1_CHROMA);
    sim::busClearLog();
    ASSERT_EQ(JORV_SOK, ops().setFsEvent(h, 0u, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, NULL));
    const auto w = sim::busWritesIn(reg, reg + 4u);
    ASSERT_EQ(1u, w.size());
    EXPECT_EQ(ev | (c.chromaLineMode << 8), w[0].value);
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().setFsEvent(h, 1u, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, NULL));
}

INSTANTIATE_TEST_SUITE_P(Formats, SecRegTest,
                         ::testing::Values(RegCase{TRLX_DF_YUV420SP_UV, JORVHAL_CHRUS_CFGMODE_A, 0u},
                                           RegCase{TRLX_DF_YUV422SP_UV, JORVHAL_CHRUS_CFGMODE_B, 1u},
                                           RegCase{TRLX_DF_YUV422I_YUYV, JORVHAL_CHRUS_CFGMODE_B, 1u}));

/* ------------------------------------------------------------ run time */

TEST_F(SecTest, RefusedRunTimeChangeLeavesTheFormat)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    const Jcore_Format f = format(720, 480, TRLX_DF_YUV422SP_UV);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    // A pitch of 712 covers the 704 bytes of a line but is 44.5 * 16, so the change is refused.
    // Correcting that one value further down makes the same parameters acceptable.
    Jorv_FrameParams in = {704u, 480u, {712u, 704u, 0u}, 0u};
    Jcore_SecRtParams rt = {&in, NULL};
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    EXPECT_EQ(1u, count(log(), "Update RT params failed for channel 0!!\n"));
    Jcore_Format back;
    ASSERT_EQ(JORV_SOK, ops().getFormat(h, 0u, &back));
    // The whole structure is compared, so a refused change may not leave even the new width
    // behind.
    EXPECT_EQ(0, memcmp(&back, &f, sizeof(f)));
    in.pitch[0] = 704u;
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    EXPECT_EQ(704u, DescSet::at(set.in[0].b).at(0).transferWidth);
    // Only a size was given, without a position, and the frame width in the descriptor goes from
    // 720 to 704 with it.
    EXPECT_EQ(704u, DescSet::at(set.in[0].b).at(0).frameWidth);
    /* A position that needs the zero-size pair setFormat did not announce. */
    Jcore_Format shifted = format(720, 480, TRLX_DF_YUV422SP_UV);
    // 16 + 720 = 736 reaches the frame's right edge exactly, so no extra slots are announced.
    // Moving to 0 ends the picture at 720, which would need the zero-size pair with nowhere to put
    // it.
    shifted.startX = 16u;
    shifted.frameWidth = 736u;
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &shifted));
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    EXPECT_EQ(0u, info.numMultiWinDataDesc);
    Jorv_PosConfig pos = {0u, 0u};
    Jcore_SecRtParams moved = {NULL, &pos};
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateRtMem(h, &set.mem, 0u, &moved, 0u));
    ASSERT_EQ(JORV_SOK, ops().getFormat(h, 0u, &back));
    // The refused position must not stay in the stored format, or later calls would work from a
    // place the descriptors do not show.
    EXPECT_EQ(16u, back.startX);
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().updateRtMem(h, &set.mem, 1u, &moved, 0u));
}

/* A position and a size are compared without a sum that could wrap: in
 * setFormat and in a run-time position, across the frame's width and
 * height. */
class SecSpanTest : public SecTest, public ::testing::WithParamInterface<std::tuple<jcoretest::SpanCase, bool>> {};

TEST_P(SecSpanTest, APictureOutsideTheFrameIsRefusedWhereverItsEndWraps)
{
    const jcoretest::SpanCase &c = std::get<0>(GetParam());
    const bool alongX = std::get<1>(GetParam());
    Jcore_Handle h = open(1u, JCORE_OPMODE_DISPLAY);
    ASSERT_NE(nullptr, h);
    // The picture takes the size under test along one axis and an ordinary value along the other.
    // The frame's extent on the tested axis is then set separately, so size and extent can differ.
    Jcore_Format f = alongX ? format(c.size, 480, TRLX_DF_YUV422I_YUYV) : format(720, c.size, TRLX_DF_YUV422I_YUYV);
    (alongX ? f.frameWidth : f.frameHeight) = c.extent;
    DescSet set;
    /* The data descriptors and the extra slots lie back to back. */
    static_assert(offsetof(DescSet, extra) == sizeof(DescSet::in), "slots back to back");
    // The helper gets both data slots and all extra slots as one run of bytes, 64 + 256 = 320,
    // which is why the layout is asserted above.
    jcoretest::expectFormatSpan<Jcore_SecRtParams>(ops(), h, f, c, alongX, &set.mem, set.in[0].b,
                                                   sizeof(set.in) + sizeof(set.extra));
}

INSTANTIATE_TEST_SUITE_P(Wrap, SecSpanTest,
                         ::testing::Combine(::testing::ValuesIn(jcoretest::spanCases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<SecSpanTest::ParamType> &info) {
                             return jcoretest::spanName(std::get<0>(info.param), std::get<1>(info.param));
                         });

/* In memory mode a run-time change may remove the zero-size pair that
 * setFormat announced slots for: the slots then hold dummies, never the
 * stale pair; one that needs a pair without slots is refused. */
TEST_F(SecTest, MemoryRunTimeChangeThatRemovesTheZeroSizePairLeavesDummies)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = format(720, 480, TRLX_DF_YUV422SP_UV);
    // The frame is 16 pixels wider than the picture, so setFormat announces two slots and
    // programDesc fills them with the zero-size pair.
    f.frameWidth = 736u;
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    ASSERT_EQ(2u, info.numMultiWinDataDesc);
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    for (UInt32 s = 0; s < 2; s++) {
        EXPECT_TRUE(jcoretest::holdsZeroSize(set.extra[s][0].b)) << "the zero-size pair, slot " << s;
    }
    // The picture keeps its size of 720, but a run-time size also sets the frame width. The frame
    // shrinks from 736 to 720, the fit becomes exact and the pair is no longer needed.
    Jorv_FrameParams in = {720u, 480u, {720u, 720u, 0u}, 0u};
    Jorv_PosConfig origin = {0u, 0u};
    const Jcore_SecRtParams rt = {&in, &origin};
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    for (UInt32 s = 0; s < 2; s++) {
        EXPECT_TRUE(jcoretest::holdsDummies(set.extra[s][0].b)) << "dummies, slot " << s;
    }
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    EXPECT_EQ(2u, info.numMultiWinDataDesc) << "the announced slots stay";
}

// After the last close and the de-init no instance is left, so the final open must return NULL.
// The handle is closed through the fixture's helper first, which leaves TearDown nothing to close
// on a core that is shut down.
TEST_F(SecTest, DeInitThenInitFreesEverything)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 3u, TRUE);
    ASSERT_NE(nullptr, h);
    close(h);
    EXPECT_EQ(0u, SecInstObjects[0].openCnt);
    EXPECT_EQ(JORV_SOK, Jcore_secDeInit());
    EXPECT_EQ(0u, SecProperty.numInstance);
    EXPECT_EQ(FALSE, SecHandleMemFlag[0]);
    EXPECT_EQ(nullptr, open(0u, JCORE_OPMODE_MEMORY));
}

} // namespace
