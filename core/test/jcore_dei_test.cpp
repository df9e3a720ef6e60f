/*
 * Deinterlacer core: the parameter check, the field state and descriptor
 * needs, the descriptors of one set as the VPDMA reads them, the register
 * overlays against direct programming, frame-start events, the control
 * commands, context buffers, the interpolation-mode switch and run-time
 * changes with their rollback.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "common/src/jorv_resrcMgr.h"
#include "core/src/jcore_deiPriv.h"
#include "core/test/jcore_spanTestUtil.h"
#include "core/test/jcore_testUtil.h"
#include "hal/vpdma/jorvhal_vpdmaMosaic.h"
#include "hal/test/jorvhal_procTestUtil.h"
#include "jorv_platform.h"
#include "platforms/src/jorv_platformCommon.h"
#include "sim/core/debuglog.h"

namespace {

using jcoretest::count;
using jcoretest::log;

using proctest::Block;

// Marks a descriptor slot for which an instance has no VPDMA channel. The channel tables below are
// indexed by descriptor slot, so the gaps have to be filled in to keep the later entries at their
// index.
constexpr JorvHal_VpdmaChannel NA = JORVHAL_VPDMA_CHANNEL_INVALID;

Jcore_DeiInitParams initTable()
{
    return {};
}

/* Descriptor memory of one set: separate slots (not contiguous on purpose,
 * every slot through its own pointer) and both overlays. */
struct alignas(16) DescSet {
    // 32 bytes hold either one data descriptor or two 16-byte ones, which is how the dummy and
    // control descriptors are read back below. The alignment carries over to the address of each
    // slot.
    struct alignas(16) Slot {
        UInt8 b[32];
    };
    Slot in[JCORE_MAX_IN_DESC];
    // Separates the inbound from the outbound slots and keeps the fill pattern unless something
    // writes past the last inbound slot.
    Slot gap1;
    Slot out[JCORE_MAX_OUT_DESC];
    // The second index picks the slot (0) or the gap behind it (1). Only index 0 is handed out
    // through mem, so a writer that steps on from one slot to the next by address, instead of
    // taking the next pointer, lands in a gap.
    Slot extra[8][2]; /* every second slot is a gap */
    alignas(16) UInt32 shadow[1024];
    alignas(16) UInt32 nonShadow[64];
    Jcore_DescMem mem;
    // The order matters: the pattern fill covers the whole object, mem and both overlays included,
    // so the clearing and the pointers have to come after it. Descriptor bytes that still read
    // 0xA5 afterwards were not written.
    DescSet()
    {
        memset(this, 0xA5, sizeof(*this));
        // Without this the pointers that are not set below would hold the fill pattern instead of
        // NULL.
        memset(&mem, 0, sizeof(mem));
        for (UInt32 i = 0; i < JCORE_MAX_IN_DESC; i++) {
            mem.inDataDesc[i] = in[i].b;
        }
        for (UInt32 i = 0; i < JCORE_MAX_OUT_DESC; i++) {
            mem.outDataDesc[i] = out[i].b;
        }
        for (UInt32 i = 0; i < 8; i++) {
            mem.multiWinDataDesc[i] = extra[i][0].b;
        }
        /* Overlay memory as the drivers hand it over: cleared. */
        memset(shadow, 0, sizeof(shadow));
        memset(nonShadow, 0, sizeof(nonShadow));
        mem.shadowOvlyMem = shadow;
        mem.nonShadowOvlyMem = nonShadow;
    }
    // Decodes one slot and returns its first descriptor. at(0) throws when nothing was decoded,
    // which fails the test rather than reading past an empty vector.
    static sim::VpdmaDesc one(const void *p) { return sim::VpdmaModel::decode(Jorv_ptrToAddr(const_cast<void *>(p)), 32u).at(0); }
    // Returns all descriptors found in the 32 bytes of one slot: two for a pair of dummies or
    // control descriptors, so callers check the size before they index.
    static std::vector<sim::VpdmaDesc> two(const void *p)
    {
        return sim::VpdmaModel::decode(Jorv_ptrToAddr(const_cast<void *>(p)), 32u);
    }
};

// Builds a record that passes the check for 720 x 480: progressive in and out, picture, crop and
// target all as large as the frame, deinterlacer and scaler bypassed. Fields not set here are
// zero, so the picture sits at position (0, 0). Tests change single fields of it, which ties a
// refusal to that change.
Jcore_DeiParams params(UInt32 w, UInt32 h, UInt32 df = TRLX_DF_YUV422I_YUYV)
{
    Jcore_DeiParams p = {};
    p.frameWidth = w;
    p.frameHeight = h;
    p.secScanFmt = TRLX_SF_PROGRESSIVE;
    p.fmt.width = w;
    p.fmt.height = h;
    p.fmt.dataFormat = df;
    p.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
    // YUYV packs both components in one plane at 2 bytes per pixel, so 720 pixels need a pitch of
    // 1440. The semi-planar formats take one byte per pixel in the luma plane, and the interleaved
    // chroma line is just as long.
    if (TRLX_DF_YUV422I_YUYV == df) {
        p.fmt.pitch[0] = 2u * w;
    } else {
        p.fmt.pitch[0] = w;
        p.fmt.pitch[1] = w;
    }
    p.deiCfg.bypass = TRUE;
    p.deiCfg.inpMode = JORV_DEI_EDIMODE_LUMA_CHROMA;
    // Both temporal flags are set even though the record is bypassed. Clearing tempInpEnable alone
    // therefore leaves the chroma flag without its precondition, which one of the check cases
    // relies on.
    p.deiCfg.tempInpEnable = TRUE;
    p.deiCfg.tempInpChromaEnable = TRUE;
    p.scCfg.bypass = TRUE;
    p.cropCfg.cropWidth = w;
    p.cropCfg.cropHeight = h;
    p.tarWidth = w;
    p.tarHeight = h;
    return p;
}

// Makes the source interlaced and leaves secScanFmt progressive, which asks for interlaced to
// progressive conversion. What h means depends on the mode of the handle: in memory mode it is the
// height of a field (240 stays 240), in display mode that of the frame, which the core halves (480
// gives fields of 240 lines).
Jcore_DeiParams deinterlacing(UInt32 w, UInt32 h, UInt32 mode, UInt32 df = TRLX_DF_YUV422SP_UV)
{
    Jcore_DeiParams p = params(w, h, df);
    p.fmt.scanFormat = TRLX_SF_INTERLACED;
    p.deiCfg.bypass = FALSE;
    p.deiCfg.inpMode = mode;
    return p;
}

// Brings up both instances on the simulated hardware before each test: instance 0 with a
// deinterlacer, instance 1 without. Handles opened through open() are closed in TearDown, which
// then checks that all channel objects are back in the pool, so each test also covers leaks.
class DeiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (UInt32 i = 0; i < 5; i++) {
            blocks_.emplace_back(new Block(sim::procModels().sc[i]));
        }
        for (UInt32 i = 0; i < 6; i++) {
            blocks_.emplace_back(new Block(sim::procModels().chrus[i]));
        }
        blocks_.emplace_back(new Block(sim::procModels().dei));
        proctest::startVpdma();
        // The platform and its revision are set before the HAL modules start. The revision also
        // decides the order of luma and chroma descriptors, and since it is set again here, a test
        // may change it without affecting the next one.
        gPlatformCommonObj.platformId = JORV_PLATFORM_ID_EVM_ZERB;
        gPlatformCommonObj.cpuRev = JORV_PLATFORM_CPU_REV_2_1;
        // The VPDMA HAL has its own copy of the revision, which has to agree with the platform
        // object.
        gJorvHal_vpdmaCpuRev = static_cast<UInt32>(gPlatformCommonObj.cpuRev);
        // A value no init returns on success, so the check below also fails if the task did not
        // get to run its body.
        Int32 r = -99;
        ASSERT_TRUE(sim::runInTask([&] {
            // Success is 0, so or-ing the results leaves 0 only when all three calls succeeded.
            r = JorvHal_scInit(NULL);
            r |= JorvHal_chrusInit(NULL);
            r |= JorvHal_deiInit(NULL);
        }));
        ASSERT_EQ(0, r);
        Jcore_DeiInitParams t[2] = {};
        // Channels of instance 0 by descriptor slot: 0 to 3 are luma and chroma of two previous
        // fields, 6 is motion in, 9 and 10 are the current picture and 15 is motion out. The tests
        // below use these slot numbers directly.
        const JorvHal_VpdmaChannel pri[JCORE_DEI_NUM_DESC] = {
            JORVHAL_VPDMA_CHANNEL_PRI_FLD1_LUMA, JORVHAL_VPDMA_CHANNEL_PRI_FLD1_CHROMA,
            JORVHAL_VPDMA_CHANNEL_PRI_FLD2_LUMA, JORVHAL_VPDMA_CHANNEL_PRI_FLD2_CHROMA, NA, NA,
            JORVHAL_VPDMA_CHANNEL_PRI_MV0, NA, NA, JORVHAL_VPDMA_CHANNEL_PRI_LUMA, JORVHAL_VPDMA_CHANNEL_PRI_CHROMA,
            NA, NA, NA, NA, JORVHAL_VPDMA_CHANNEL_PRI_MV_OUT, NA};
        // Instance 1 has just the current picture in slots 9 and 10. With no channels for previous
        // fields or motion it can not deinterlace, and the check refuses such requests.
        const JorvHal_VpdmaChannel aux[JCORE_DEI_NUM_DESC] = {
            NA, NA, NA, NA, NA, NA, NA, NA, NA, JORVHAL_VPDMA_CHANNEL_AUX_LUMA, JORVHAL_VPDMA_CHANNEL_AUX_CHROMA,
            NA, NA, NA, NA, NA, NA};
        t[0].instId = 0u;
        t[0].maxHandle = 4u;
        t[0].vpdmaPath = JORVHAL_VPDMA_PATH_PRI;
        memcpy(t[0].vpdmaCh, pri, sizeof(pri));
        t[0].halHandle[JCORE_DEI_CHRUS0_IDX] = JorvHal_chrusOpen(0u);
        t[0].halHandle[JCORE_DEI_CHRUS1_IDX] = JorvHal_chrusOpen(4u);
        t[0].halHandle[JCORE_DEI_CHRUS2_IDX] = JorvHal_chrusOpen(5u);
        t[0].halHandle[JCORE_DEI_DEI_IDX] = JorvHal_deiOpen(0u);
        t[0].halHandle[JCORE_DEI_SC_IDX] = JorvHal_scOpen(0u);
        t[1].instId = 1u;
        t[1].maxHandle = 4u;
        t[1].vpdmaPath = JORVHAL_VPDMA_PATH_AUX;
        memcpy(t[1].vpdmaCh, aux, sizeof(aux));
        // The handles not set for instance 1 stay NULL from the initialiser: it has one chroma
        // upsampler and a scaler, but no deinterlacer.
        t[1].halHandle[JCORE_DEI_CHRUS0_IDX] = JorvHal_chrusOpen(1u);
        t[1].halHandle[JCORE_DEI_SC_IDX] = JorvHal_scOpen(1u);
        for (UInt32 i = 0; i < 2; i++) {
            // Index 3 is left out because neither instance gets a handle there. Instance 1 also
            // skips 1, 2 and 4, which are NULL on purpose.
            for (UInt32 m : {0u, 1u, 2u, 4u, 5u}) {
                if (i == 1 && (m == 1u || m == 2u || m == 4u)) {
                    continue;
                }
                ASSERT_NE(nullptr, t[i].halHandle[m]) << i << " " << m;
            }
        }
        // Kept in the fixture so that a test can change the table and run the init again.
        memcpy(table_, t, sizeof(t));
        ASSERT_EQ(JORV_SOK, Jcore_deiInit(2u, table_));
        (void)sim::debugLogTake();
        // Messages and bus writes of the start-up are dropped here, so the tests count from zero.
        sim::debugLogClear();
        sim::busClearLog();
    }
    void TearDown() override
    {
        // Closes what is still open. A test that closes a handle itself has to take it out of
        // open_ first, or it would be closed a second time here.
        for (Jcore_Handle h : open_) {
            Int32 r = 99;
            EXPECT_TRUE(sim::runInTask([&] { r = ops().close(h); }));
            EXPECT_EQ(JORV_SOK, r);
        }
        // All handles are closed by now, so a channel object missing from the pool was lost by an
        // open that failed half-way or by a close.
        EXPECT_EQ(JCORE_DEI_NUM_CH_OBJS, JcoreDeiPoolObjs.chPoolPrm.numFreeElem);
    }
    static const Jcore_Ops &ops() { return DeiCoreOps; }
    // Opens inside a simulated task and records a handle that is not NULL for TearDown. It returns
    // NULL rather than failing, since some tests expect a refusal. With perChCfg FALSE the
    // channels share one configuration, with TRUE each channel gets its own parameters.
    Jcore_Handle open(UInt32 inst, Jcore_OpMode mode, UInt32 numCh = 1u, UInt32 perChCfg = FALSE)
    {
        Jcore_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = ops().open(inst, mode, numCh, perChCfg); }));
        if (NULL != h) {
            open_.push_back(h);
        }
        return h;
    }
    // Looks behind the opaque handle at the core's own channel object. The channel index is not
    // checked, so it has to be below the numCh passed to open().
    static Jcore_DeiChObj *ch(Jcore_Handle h, UInt32 c = 0u) { return static_cast<Jcore_DeiHandleObj *>(h)->chObjs[c]; }
    // Joins the snapshots of all blocks into one vector in the order of blocks_. restore() cuts
    // the vector up in the same order, so the two belong together.
    std::vector<UInt32> regs() const
    {
        std::vector<UInt32> all;
        for (const auto &b : blocks_) {
            const auto s = b->snapshot();
            all.insert(all.end(), s.begin(), s.end());
        }
        return all;
    }
    void restore(const std::vector<UInt32> &all)
    {
        size_t at = 0;
        for (const auto &b : blocks_) {
            const size_t n = b->snapshot().size();
            // The length of each block's part comes from a new snapshot, so a block has to report
            // as many registers as it did when regs() was called.
            b->restore(std::vector<UInt32>(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + n)));
            at += n;
        }
    }
    Jcore_DeiInitParams table_[2];
    std::vector<Jcore_Handle> open_;
    std::vector<std::unique_ptr<Block>> blocks_;
};

/* ------------------------------------------------------------ the check */

struct CheckCase {
    const char *name;
    UInt32 inst;
    Jcore_OpMode mode;
    // Applied to params(720, 480). It may alter single fields or replace the whole record.
    std::function<void(Jcore_DeiParams *)> change;
    Int32 status;
    // Each text has to appear exactly once in the log. An empty list goes with an accepted record.
    std::vector<const char *> messages;
};

class DeiCheckTest : public DeiTest, public ::testing::WithParamInterface<CheckCase> {};

// Each case opens a fresh handle, so isParamsSet starts out FALSE and has to stay so after a
// refusal. A refusal ends with one summary message in addition to the ones for its causes.
TEST_P(DeiCheckTest, Check)
{
    const CheckCase &c = GetParam();
    Jcore_Handle h = open(c.inst, c.mode);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = params(720, 480);
    c.change(&p);
    EXPECT_EQ(c.status, ops().setParams(h, 0u, &p));
    const std::string text = log();
    for (const char *m : c.messages) {
        EXPECT_EQ(1u, count(text, m)) << m << "\n" << text;
    }
    if (JORV_SOK != c.status) {
        EXPECT_EQ(1u, count(text, "Invalid Parameters!!\n")) << text;
        EXPECT_EQ(0u, count(text, "Wrong Input Size!!\n")) << text;
        EXPECT_EQ(FALSE, ch(h)->state.isParamsSet);
    } else {
        EXPECT_EQ(TRUE, ch(h)->state.isParamsSet);
    }
}

const CheckCase kCheckCases[] = {
    {"OddWidthShortPitch", 0u, JCORE_OPMODE_MEMORY,
     [](Jcore_DeiParams *p) {
         // 719 pixels take 1438 bytes, more than the pitch of 1424, and the width is odd as well.
         // Both messages are expected, so the check goes on after the first fault it finds.
         p->fmt.width = 719u;
         p->fmt.pitch[0] = 1424u;
     },
     TRLX_EINVALID_PARAMS,
     {"Pitch (1424) less than Width (1438) in bytes!!\n", "Width(719)/StartX(0) can't be odd!!\n"}},
    {"AuxInterlacedToProgressive", 1u, JCORE_OPMODE_MEMORY,
     [](Jcore_DeiParams *p) { p->fmt.scanFormat = TRLX_SF_INTERLACED; }, TRLX_EINVALID_PARAMS,
     {"Interlaced to progressive is not supported for this instance \n"}},
    {"PriInterlacedToProgressive", 0u, JCORE_OPMODE_MEMORY,
     [](Jcore_DeiParams *p) { p->fmt.scanFormat = TRLX_SF_INTERLACED; }, JORV_SOK, {}},
    {"Yuv420Height242Memory", 0u, JCORE_OPMODE_MEMORY,
     [](Jcore_DeiParams *p) {
         *p = params(720, 242, TRLX_DF_YUV420SP_UV);
         // 242 is even but not a multiple of 4. Memory mode accepts it, and the next case shows
         // display mode refusing the same record. Interlaced on both sides means no conversion is
         // asked for, so the height is the one thing under test.
         p->fmt.scanFormat = TRLX_SF_INTERLACED;
         p->secScanFmt = TRLX_SF_INTERLACED;
     },
     JORV_SOK, {}},
    {"Yuv420Height242Display", 0u, JCORE_OPMODE_DISPLAY,
     [](Jcore_DeiParams *p) {
         *p = params(720, 242, TRLX_DF_YUV420SP_UV);
         p->fmt.scanFormat = TRLX_SF_INTERLACED;
         p->secScanFmt = TRLX_SF_INTERLACED;
     },
     TRLX_EINVALID_PARAMS,
     {"Height(242)/StartY(0) should be multiple of 4 for YUV420 format in display mode!!\n"}},
    {"FrameWidthExact", 0u, JCORE_OPMODE_MEMORY,
     [](Jcore_DeiParams *p) {
         // 16 + 720 is exactly 736: a picture that ends on the last column of the frame fits.
         p->startX = 16u;
         p->frameWidth = 736u;
     },
     JORV_SOK, {}},
    {"FrameWidthOneShort", 0u, JCORE_OPMODE_MEMORY,
     [](Jcore_DeiParams *p) {
         p->startX = 16u;
         // One column less than the 736 needed, the smallest frame width that fails.
         p->frameWidth = 735u;
     },
     TRLX_EINVALID_PARAMS, {"Frame Width (735) less than Width + HOffset (736)!!\n"}},
    {"AuxNotBypassed", 1u, JCORE_OPMODE_MEMORY, [](Jcore_DeiParams *p) { p->deiCfg.bypass = FALSE; },
     TRLX_EINVALID_PARAMS, {"Deinterlacing is not supported for this instance!!\n"}},
    {"Width2048", 0u, JCORE_OPMODE_MEMORY,
     [](Jcore_DeiParams *p) {
         // The picture itself is just 1024 pixels wide and its pitch of 2048 bytes is exact. The
         // refusal comes from the frame width of 2048, so the limit applies to the frame and not
         // to the buffer.
         p->fmt.width = 1024u;
         p->fmt.pitch[0] = 2048u;
         p->frameWidth = 2048u;
     },
     TRLX_EINVALID_PARAMS, {"Frame (2048 x 480) larger than the deinterlacer takes!!\n"}},
    {"TempChromaWithoutTemp", 0u, JCORE_OPMODE_MEMORY, [](Jcore_DeiParams *p) { p->deiCfg.tempInpEnable = FALSE; },
     TRLX_EINVALID_PARAMS, {"Temporal chroma interpolation needs temporal interpolation!!\n"}},
    {"ChromaPitchOffGrid", 0u, JCORE_OPMODE_MEMORY,
     [](Jcore_DeiParams *p) {
         *p = params(720, 480, TRLX_DF_YUV422SP_UV);
         // 728 is longer than the 720 bytes needed, so the length is fine, but 728 = 45 x 16 + 8
         // is off the 16-byte grid.
         p->fmt.pitch[1] = 728u;
     },
     TRLX_EINVALID_PARAMS, {"Pitch (728) of plane 1 not a multiple of 16 bytes!!\n"}},
    {"ScalerRefusesTheCrop", 0u, JCORE_OPMODE_MEMORY,
     [](Jcore_DeiParams *p) {
         // With the scaler active its own limits count: a crop of 800 columns does not fit into a
         // frame of 720.
         p->scCfg.bypass = FALSE;
         p->cropCfg.cropWidth = 800u;
     },
     TRLX_EINVALID_PARAMS, {"Scaler configuration not supported!!\n"}},
    {"Rgb", 0u, JCORE_OPMODE_MEMORY, [](Jcore_DeiParams *p) { p->fmt.dataFormat = TRLX_DF_RGB24_888; },
     TRLX_EINVALID_PARAMS, {"Data format (4103) not supported!!\n"}},
};

// The case name becomes part of the test name, where gtest takes letters, digits and underscores
// and wants each name once.
INSTANTIATE_TEST_SUITE_P(Cases, DeiCheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const ::testing::TestParamInfo<CheckCase> &i) { return std::string(i.param.name); });

TEST_F(DeiTest, OpenGivesTheDefaultsAndTheProperty)
{
    // Two channels make 1 the last valid index, so the calls with channel 2 below probe the first
    // one out of range.
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 2u);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p;
    ASSERT_EQ(JORV_SOK, ops().getParams(h, 1u, &p));
    EXPECT_EQ(720u, p.frameWidth);
    EXPECT_EQ(1440u, p.fmt.pitch[0]);
    // The default record of a channel carries the channel's own index.
    EXPECT_EQ(1u, p.fmt.channelNum);
    EXPECT_EQ(TRUE, p.deiCfg.bypass);
    EXPECT_EQ(static_cast<UInt32>(JORV_DEI_EDIMODE_LUMA_CHROMA), p.deiCfg.inpMode);
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().getParams(h, 2u, &p));
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().setParams(h, 2u, &p));
    Jcore_Property prop;
    ASSERT_EQ(JORV_SOK, ops().getProperty(h, &prop));
    EXPECT_EQ(JCORE_TYPE_DEI, prop.name);
    EXPECT_EQ(2u, prop.numInstance);
    EXPECT_EQ(1u, prop.internalContext);
    DescSet set;
    // Programming needs a preceding setParams. The overlay words stay zero, so the refusal comes
    // before anything is written.
    EXPECT_EQ(TRLX_EFAIL, ops().programReg(h, 0u, &set.mem));
    EXPECT_EQ(1u, count(log(), "Set the parameter before programming the overlay memory!!\n"));
    EXPECT_EQ(0u, set.shadow[0]);
    EXPECT_EQ(0u, set.shadow[1]);
    /* One setParams configures both channels of a shared handle. */
    p = params(352, 288);
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 1u, &p));
    EXPECT_EQ(TRUE, ch(h, 0)->state.isParamsSet);
    EXPECT_EQ(352u, ch(h, 0)->corePrms.frameWidth);
}

// Two opens with 32 channels each use up the shared pool, so an open on the other instance fails
// at its first channel. That instance has to look untouched afterwards: open count 0 and no mode.
// The 64 objects of the successful opens go back in TearDown.
TEST_F(DeiTest, FifthOpenAndAnExhaustedPoolReturnNullAndGiveEverythingBack)
{
    std::vector<Jcore_Handle> hs;
    for (int i = 0; i < 2; i++) {
        hs.push_back(open(0u, JCORE_OPMODE_MEMORY, 32u));
        ASSERT_NE(nullptr, hs.back());
    }
    EXPECT_EQ(nullptr, open(1u, JCORE_OPMODE_MEMORY, 1u));
    EXPECT_EQ(1u, count(log(), "Channel Object memory alloc failed for channel 0!!\n"));
    EXPECT_EQ(0u, DeiInstObjects[1].openCnt);
    EXPECT_EQ(JCORE_OPMODE_INVALID, DeiInstObjects[1].curMode);
    // Instance 0 is refused too, because the pool is shared and still empty.
    hs.push_back(open(0u, JCORE_OPMODE_MEMORY, 0u + 1u));
    EXPECT_EQ(nullptr, hs.back());
}

/* ------------------------------------------------------------ field state */

struct StateCase {
    const char *name;
    UInt32 mode; /* 99: bypassed */
    // The slots that are required in this mode but marked as dummies.
    std::vector<UInt32> dummy;
};

class DeiStateTest : public DeiTest, public ::testing::WithParamInterface<StateCase> {};

// All deinterlacing modes need the same seven inbound descriptors and one outbound one. The mode
// only decides which of them are marked as dummies, so the counts and channels are checked once
// for all modes and the dummy list per case.
TEST_P(DeiStateTest, SlotsCountsAndChannels)
{
    const StateCase &c = GetParam();
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = (99u == c.mode) ? params(720, 480, TRLX_DF_YUV422SP_UV)
                                         : deinterlacing(720, 240, c.mode);
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    const Jcore_DeiChObj *chObj = ch(h);
    // Turns the reported channel list into a vector, which then compares both its length and its
    // order.
    std::vector<UInt32> soc(info.socChNum, info.socChNum + info.numChannels);
    std::vector<UInt32> dummy;
    for (UInt32 s = 0; s < JCORE_DEI_NUM_DESC; s++) {
        if (chObj->isDescReq[s] && chObj->isDescDummy[s]) {
            dummy.push_back(s);
        }
    }
    if (99u == c.mode) {
        EXPECT_EQ(2u, info.numInDataDesc);
        EXPECT_EQ(0u, info.numOutDataDesc);
        EXPECT_EQ((std::vector<UInt32>{0u, 1u}), soc);
        EXPECT_EQ(0u, chObj->ctxInfo.isDeinterlacing);
    } else {
        // Seven inbound: luma and chroma of two previous fields, one motion buffer, and luma and
        // chroma of the current field. The one outbound descriptor writes motion.
        EXPECT_EQ(7u, info.numInDataDesc);
        EXPECT_EQ(1u, info.numOutDataDesc);
        // The order is that of the descriptor lists: previous fields (2 to 5), motion in (12),
        // current field (0, 1), then motion out (15).
        EXPECT_EQ((std::vector<UInt32>{2u, 3u, 4u, 5u, 12u, 0u, 1u, 15u}), soc);
        EXPECT_EQ(2u, chObj->ctxInfo.numPrevFld);
        EXPECT_EQ(1u, chObj->ctxInfo.numMvIn);
        EXPECT_EQ(1u, chObj->ctxInfo.numMvOut);
        EXPECT_EQ(0u, chObj->ctxInfo.numCurFldOut);
        // Offsets count within the inbound or the outbound list. Current luma follows four
        // previous-field descriptors and one for motion, hence 5, while motion out is the first of
        // its own list, hence 0.
        EXPECT_EQ(5u, chObj->descOffset[JCORE_DEI_DESC_CUR_LUMA]);
        EXPECT_EQ(0u, chObj->descOffset[JCORE_DEI_DESC_MV_OUT]);
    }
    EXPECT_EQ(c.dummy, dummy);
    // These formats are semi-planar, so chroma comes from the second buffer address. YUYV would
    // read both planes from buffer 0.
    EXPECT_EQ(1u, chObj->bufIndex[1]);
    EXPECT_EQ(0u, info.numMultiWinDataDesc);
    EXPECT_NE(0u, info.nonShadowOvlySize);
    EXPECT_EQ(1024u, info.horzCoeffOvlySize);
}

// Line averaging works within the current field, so previous fields (0 to 3) and motion (6, 15)
// are dummies. Field averaging needs the previous fields but no motion. The two edge-directed
// modes use everything.
const StateCase kStateCases[] = {
    {"Bypass", 99u, {}},
    {"LineAverage", JORV_DEI_EDIMODE_LINE_AVG, {0u, 1u, 2u, 3u, 6u, 15u}},
    {"FieldAverage", JORV_DEI_EDIMODE_FLD_AVG, {6u, 15u}},
    {"LumaOnly", JORV_DEI_EDIMODE_LUMA_ONLY, {}},
    {"LumaChroma", JORV_DEI_EDIMODE_LUMA_CHROMA, {}},
};

INSTANTIATE_TEST_SUITE_P(Modes, DeiStateTest, ::testing::ValuesIn(kStateCases),
                         [](const ::testing::TestParamInfo<StateCase> &i) { return std::string(i.param.name); });

// No instance of the fixture has the high-quality path, so the state functions are called directly
// on a copy of instance 0, which leaves the real instance object unchanged.
TEST_F(DeiTest, HighQualityRulesAsFunctions)
{
    Jcore_DeiInstObj inst = DeiInstObjects[0];
    inst.isHqDei = TRUE;
    inst.vpdmaCh[JCORE_DEI_DESC_CUR_OUT0_LUMA] = JORVHAL_VPDMA_CHANNEL_PRI_FLD1_LUMA;
    inst.vpdmaCh[JCORE_DEI_DESC_CUR_OUT0_CHROMA] = JORVHAL_VPDMA_CHANNEL_PRI_FLD1_CHROMA;
    // Static storage starts out zeroed. The object is used for all calls of this test, so each
    // step sees the state the previous one left.
    static Jcore_DeiChObj chObj;
    Jcore_DeiParams p = params(720, 240);
    p.deiHqCfg.bypass = FALSE;
    p.deiHqCfg.fldMode = JORV_DEIHQ_FLDMODE_5FLD;
    p.deiHqCfg.inpMode = JORV_DEIHQ_EDIMODE_LINE_AVG;
    ASSERT_EQ(0, jcoreDeiHqFigureOutState(&inst, &chObj, &p));
    EXPECT_EQ(3u, chObj.ctxInfo.numPrevFld);
    EXPECT_EQ(2u, chObj.ctxInfo.numMvIn);
    EXPECT_EQ(2u, chObj.ctxInfo.numMvstmIn);
    EXPECT_EQ(1u, chObj.ctxInfo.numCurFldOut);
    // With line averaging these slots are required and hold dummies, while slot 9, the current
    // luma, carries data.
    for (UInt32 s : {0u, 5u, 6u, 7u, 8u, 11u, 12u, 15u, 16u}) {
        EXPECT_TRUE(chObj.isDescReq[s] && chObj.isDescDummy[s]) << s;
    }
    EXPECT_FALSE(chObj.isDescDummy[9]);
    // The next two calls move the same channel on through the modes: field averaging makes
    // previous fields and the field output real while motion stays a dummy, and the edge-directed
    // state then makes slot 16 real too.
    jcoreDeiHqCalStateFldAvg(&inst, &chObj);
    EXPECT_FALSE(chObj.isDescDummy[0]);
    EXPECT_TRUE(chObj.isDescDummy[6]);
    EXPECT_FALSE(chObj.isDescDummy[11]);
    jcoreDeiHqCalStateEdi(&inst, &chObj);
    EXPECT_FALSE(chObj.isDescDummy[16]);
    /* Progressive temporal noise reduction with the path bypassed. */
    p.deiHqCfg.bypass = TRUE;
    p.deiHqCfg.tnrEnable = TRUE;
    ASSERT_EQ(0, jcoreDeiHqFigureOutState(&inst, &chObj, &p));
    EXPECT_EQ(1u, chObj.ctxInfo.isTnrMode);
    EXPECT_EQ(2u, chObj.ctxInfo.numPrevFld);
    EXPECT_EQ(2u, chObj.ctxInfo.numCurFldOut);
    EXPECT_TRUE(chObj.isDescReq[14] && !chObj.isDescDummy[14]);
    // Slot 6 was required by the first state, so this also shows that working out a new state
    // drops the requirements of the old one.
    EXPECT_FALSE(chObj.isDescReq[6]);
}

// SetUp has already run the init, so it is undone first. Both failures, the refused table and the
// semaphore that can not be created, have to report their own status.
TEST_F(DeiTest, InitRefusesAHighQualityInstanceAndCreatesNothing)
{
    EXPECT_EQ(JORV_SOK, Jcore_deiDeInit());
    // Counted after the de-init, so it is the level a failed init has to return to.
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    table_[1].isHqDei = TRUE;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, Jcore_deiInit(2u, table_));
    EXPECT_EQ(1u, count(log(), "Init Failed!!\n"));
    EXPECT_EQ(0u, JcoreDeiProperty.numInstance);
    EXPECT_EQ(sems, sim::liveCount(sim::Resource::Semaphore));
    table_[1].isHqDei = FALSE;
    // Makes the first semaphore creation fail, so the init gets past the table check and stops
    // there.
    sim::failNth(sim::Resource::Semaphore, 1u);
    EXPECT_EQ(TRLX_EALLOC, Jcore_deiInit(2u, table_));
    EXPECT_EQ(1u, count(log(), "Sem create failed!!\n"));
    // A working init at the end, since TearDown still looks at the channel pool.
    ASSERT_EQ(JORV_SOK, Jcore_deiInit(2u, table_));
}

/* ------------------------------------------------------------ descriptors */

TEST_F(DeiTest, DisplayExactFitWritesTwoPerSlot)
{
    // A picture that fills the frame leaves nothing to cover, yet display mode still announces
    // four further slots: two for the zero-size pair, one for the sync and one for the abort
    // descriptors.
    Jcore_Handle h = open(0u, JCORE_OPMODE_DISPLAY);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = params(720, 480);
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    EXPECT_EQ(4u, info.numMultiWinDataDesc);
    EXPECT_EQ(0u, info.nonShadowOvlySize);
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    for (UInt32 s = 0; s < 2; s++) {
        const auto d = DescSet::two(set.extra[s][0].b);
        ASSERT_EQ(2u, d.size());
        // The unused pair slots have to hold something the VPDMA can execute. Two 16-byte dummies
        // fill the 32 bytes of a slot completely.
        EXPECT_EQ(sim::VpdmaDesc::Dummy, d[0].kind);
        EXPECT_EQ(sim::VpdmaDesc::Dummy, d[1].kind);
        EXPECT_EQ(0xA5u, set.extra[s][1].b[0]) << "nothing between the slots";
    }
    const auto soch = DescSet::two(set.extra[2][0].b);
    const auto abt = DescSet::two(set.extra[3][0].b);
    ASSERT_EQ(2u, soch.size());
    ASSERT_EQ(2u, abt.size());
    for (UInt32 i = 0; i < 2; i++) {
        EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_SOCH), soch[i].ctrlType);
        // One descriptor per channel of the instance: luma is channel 0, chroma channel 1.
        EXPECT_EQ(i, soch[i].channel);
        EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_ABT_CHANNEL), abt[i].ctrlType);
        EXPECT_EQ(i, abt[i].channel);
    }
    const auto luma = DescSet::one(set.in[0].b);
    const auto chroma = DescSet::one(set.in[1].b);
    EXPECT_EQ(JORVHAL_VPDMA_CHANDT_YC422, luma.dataType);
    EXPECT_EQ(JORVHAL_VPDMA_CHANDT_YC422, chroma.dataType);
    // Luma and chroma of YUYV are read from the same packed buffer, so the chroma descriptor has
    // the same data type and the full stride of 2 x 720 bytes.
    EXPECT_EQ(1440u, chroma.lineStride);
    EXPECT_EQ(1u, luma.priority);
}

struct OrderCase {
    UInt32 rev;
    // True when the chroma descriptor of the zero-size pair has to come before the luma one.
    bool chromaFirst;
};

class DeiOrderTest : public DeiTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DeiOrderTest, ZeroSizePairOrderFollowsTheRevision)
{
    // Both copies of the revision are changed together, as in SetUp, and before the descriptors
    // are written, because the order is chosen at that point.
    gPlatformCommonObj.cpuRev = static_cast<Jorv_PlatformCpuRev>(GetParam().rev);
    gJorvHal_vpdmaCpuRev = static_cast<UInt32>(gPlatformCommonObj.cpuRev);
    Jcore_Handle h = open(0u, JCORE_OPMODE_DISPLAY);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = params(640, 480, TRLX_DF_YUV422SP_UV);
    // A 640-pixel picture in a 720-pixel frame leaves 80 columns uncovered. The core closes the
    // line with a pair of zero width placed at column 720, the end of the frame.
    p.frameWidth = 720u;
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    const auto first = DescSet::one(set.extra[0][0].b);
    const auto second = DescSet::one(set.extra[1][0].b);
    EXPECT_EQ(GetParam().chromaFirst ? 1u : 0u, first.channel);
    EXPECT_EQ(GetParam().chromaFirst ? 0u : 1u, second.channel);
    for (const auto &d : {first, second}) {
        EXPECT_EQ(0u, d.transferWidth);
        EXPECT_EQ(720u, d.startX);
        EXPECT_EQ(1u, d.mosaicMode);
        EXPECT_EQ(0u, d.fieldId);
    }
    // A zero-size descriptor transfers no data but still needs an address, so it is given its own.
    EXPECT_EQ(Jorv_ptrToAddr(set.extra[0][0].b), first.address);
    // The sync descriptors keep their place in slot 2 whether or not the pair in front of them is
    // real.
    EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_SOCH), DescSet::two(set.extra[2][0].b).at(0).ctrlType);
}

INSTANTIATE_TEST_SUITE_P(Revisions, DeiOrderTest,
                         ::testing::Values(OrderCase{JORV_PLATFORM_CPU_REV_2_1, true},
                                           OrderCase{JORV_PLATFORM_CPU_REV_2_0, false},
                                           OrderCase{JORV_PLATFORM_CPU_REV_UNKNOWN, true}));

// Display mode takes the height of the frame, so 480 lines give fields of 240. Chroma of 4:2:0 has
// half the lines of its field, which makes 120, a quarter of the frame height.
TEST_F(DeiTest, InterlacedYuv420DisplayChromaIsAQuarterAndMotionStrideRoundsUp)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_DISPLAY);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = deinterlacing(720, 480, JORV_DEI_EDIMODE_LUMA_CHROMA, TRLX_DF_YUV420SP_UV);
    p.secScanFmt = TRLX_SF_PROGRESSIVE;
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    const Jcore_DeiChObj *c = ch(h);
    // Slot numbers are turned into list positions through descOffset, because the position depends
    // on how many slots in front are required.
    const auto luma = DescSet::one(set.in[c->descOffset[9]].b);
    const auto chroma = DescSet::one(set.in[c->descOffset[10]].b);
    EXPECT_EQ(240u, luma.transferHeight);
    EXPECT_EQ(120u, chroma.transferHeight);
    EXPECT_EQ(120u, chroma.frameHeight);
    EXPECT_EQ(JORVHAL_VPDMA_CHANDT_C420, chroma.dataType);
    const auto mv = DescSet::one(set.in[c->descOffset[6]].b);
    // Half the width is 360 bytes, which is rounded up to the next multiple of 16: 23 x 16 = 368.
    // Motion in and motion out have to use the same stride, since one is read back as the other.
    EXPECT_EQ(368u, mv.lineStride);
    EXPECT_EQ(12u, mv.channel);
    const auto mvOut = DescSet::one(set.out[c->descOffset[15]].b);
    EXPECT_EQ(sim::VpdmaDesc::OutData, mvOut.kind);
    EXPECT_EQ(368u, mvOut.lineStride);
    EXPECT_EQ(15u, mvOut.channel);
    const auto prev = DescSet::one(set.in[c->descOffset[1]].b);
    EXPECT_EQ(3u, prev.channel);
    // The chroma plane of a previous field has all 240 lines, unlike the 4:2:0 chroma of the
    // current field with its 120.
    EXPECT_EQ(240u, prev.transferHeight);
}

TEST_F(DeiTest, UpdateDescTakesTheFieldRowOnlyWhenBypassed)
{
    // Separate configurations per channel, so one handle can hold a deinterlacing channel 0 and a
    // bypassed channel 1.
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 2u, TRUE);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams dp = deinterlacing(720, 240, JORV_DEI_EDIMODE_LUMA_CHROMA);
    Jcore_DeiParams bp = params(720, 480, TRLX_DF_YUV422SP_UV);
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &dp));
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 1u, &bp));
    alignas(16) static UInt8 buf[4][16];
    TRLX_Frame frame = {};
    // The first index is the row for the field, the second the plane.
    frame.addr[0][0] = buf[0];
    frame.addr[0][1] = buf[1];
    frame.addr[1][0] = buf[2];
    frame.addr[1][1] = buf[3];
    DescSet a;
    DescSet b;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &a.mem));
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 1u, 0u, &b.mem));
    // While deinterlacing, field 1 is still read through row 0 of the addresses (buf[1] is its
    // chroma). The field number goes into the descriptor instead.
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &a.mem, &frame, 1u));
    auto d = DescSet::one(a.in[ch(h, 0)->descOffset[10]].b);
    EXPECT_EQ(Jorv_ptrToAddr(buf[1]), d.address);
    EXPECT_EQ(1u, d.fieldId);
    // The channel comes from the frame and not from an argument. On this bypassed channel field 1
    // selects row 1, so luma moves to buf[2].
    frame.channelNum = 1u;
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &b.mem, &frame, 1u));
    d = DescSet::one(b.in[0].b);
    EXPECT_EQ(Jorv_ptrToAddr(buf[2]), d.address);
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &b.mem, &frame, 2u)); /* beyond the two rows: row 0 */
    EXPECT_EQ(Jorv_ptrToAddr(buf[0]), DescSet::one(b.in[0].b).address);
    /* A misaligned chroma address: nothing written. */
    UInt8 before[32];
    memcpy(before, b.in[0].b, 32);
    // Luma is still valid and chroma is 4 bytes off the 16-byte grid. The luma descriptor stays as
    // it was, so both addresses have to be checked before the first write.
    frame.addr[0][1] = &buf[1][4];
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateDesc(h, &b.mem, &frame, 0u));
    EXPECT_EQ(0, memcmp(before, b.in[0].b, 32));
    frame.channelNum = 2u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().updateDesc(h, &b.mem, &frame, 0u));
}

/* ------------------------------------------------------------ registers */

TEST_F(DeiTest, OverlaysFollowEachOtherAndEqualDirectProgramming)
{
    const Jcore_DeiInstObj &pri = DeiInstObjects[0];
    const Jcore_DeiInstObj &aux = DeiInstObjects[1];
    UInt32 at = 0u;
    // The overlays of the modules lie back to back in index order, so each offset is the sum of
    // the sizes before it, in bytes.
    for (UInt32 m : {0u, 1u, 2u, 4u, 5u}) {
        EXPECT_EQ(at, pri.ovlyOffset[m]) << m;
        EXPECT_NE(0u, pri.halShadowOvlySize[m]) << m;
        at += pri.halShadowOvlySize[m];
    }
    // Index 3 has no module and takes no space, so the next module starts at the same offset.
    EXPECT_EQ(pri.ovlyOffset[4], pri.ovlyOffset[3]);
    EXPECT_EQ(6u, pri.numFsEvtReg);
    // Instance 1 has just its first and last module, so the scaler's overlay follows the first one
    // directly.
    EXPECT_EQ(aux.halShadowOvlySize[0], aux.ovlyOffset[5]);
    EXPECT_EQ(0u, aux.halShadowOvlySize[1] + aux.halShadowOvlySize[4]);
    EXPECT_EQ(2u, aux.numFsEvtReg);

    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = deinterlacing(720, 240, JORV_DEI_EDIMODE_LUMA_CHROMA);
    p.scCfg.bypass = FALSE;
    p.cropCfg.cropHeight = 480u;
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    EXPECT_EQ(at, info.shadowOvlySize);
    // Register state before any programming, the common starting point for both ways.
    const std::vector<UInt32> start = regs();
    DescSet set;
    sim::busClearLog();
    // Given a descriptor memory, programReg writes the overlay alone. The loop checks that no
    // block saw a register write.
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    for (const auto &b : blocks_) {
        EXPECT_TRUE(b->writes().empty());
    }
    proctest::applyOverlay(set.shadow, info.shadowOvlySize);
    const std::vector<UInt32> viaOverlay = regs();
    // Without this the second way would start from registers that already hold the expected values
    // and the comparison would prove nothing.
    restore(start);
    // NULL instead of a descriptor memory writes straight to the registers.
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, NULL));
    EXPECT_EQ(regs(), viaOverlay);
    // Guards the comparison above, which would also hold if neither way changed a register.
    EXPECT_NE(start, viaOverlay);
}

TEST_F(DeiTest, InterlacedDisplayHalvesTheDeinterlacerHeight)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_DISPLAY);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = deinterlacing(1920, 1080, JORV_DEI_EDIMODE_LUMA_CHROMA, TRLX_DF_YUV422I_YUYV);
    p.frameWidth = 1920u;
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p)) << log();
    // 1080 frame lines give a field of 540. The film-mode window covers all of it, and its ends
    // are inclusive, hence 539 and 1919.
    EXPECT_EQ(540u, ch(h)->deiHalCfg.height);
    EXPECT_EQ(539u, ch(h)->deiHalCfg.fmd.windowMaxy);
    EXPECT_EQ(1919u, ch(h)->deiHalCfg.fmd.windowMaxx);
    EXPECT_EQ(2160u, ch(h)->scHalCfg.srcHeight);
    EXPECT_EQ(JORV_SOK, ops().programReg(h, 0u, NULL));
}

struct FsCase {
    UInt32 df;
    // Expected line mode of the chroma clients: 0 for 4:2:0 and 1 for the 4:2:2 formats.
    UInt32 chromaLineMode;
};

class DeiFsTest : public DeiTest, public ::testing::WithParamInterface<FsCase> {};

TEST_P(DeiFsTest, FrameStartEvents)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = deinterlacing(720, 240, JORV_DEI_EDIMODE_LUMA_CHROMA, GetParam().df);
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    const UInt32 ev = JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE;
    sim::busClearLog();
    // With NULL the events go straight to the client registers, with a descriptor memory into the
    // non-shadow overlay. The test runs both and expects the same words.
    ASSERT_EQ(JORV_SOK, ops().setFsEvent(h, 0u, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, NULL));
    // Returns the last value written to the client register of a channel. A register without a
    // write gives all ones, which matches none of the expected values, so a missing write fails.
    auto last = [](JorvHal_VpdmaChannel c) {
        const UInt32 r = JorvHal_vpdmaGetClientRegAddr(c);
        const auto w = sim::busWritesIn(r, r + 4u);
        return w.empty() ? 0xFFFFFFFFu : w.back().value;
    };
    EXPECT_EQ(ev << 10, last(JORVHAL_VPDMA_CHANNEL_PRI_MV0));
    EXPECT_EQ(ev << 10, last(JORVHAL_VPDMA_CHANNEL_PRI_LUMA));
    // The register word has the event from bit 10 upwards and the line mode from bit 8. Writing
    // the event alone would reset the line mode, so the chroma clients have to get both.
    EXPECT_EQ((ev << 10) | (GetParam().chromaLineMode << 8), last(JORVHAL_VPDMA_CHANNEL_PRI_CHROMA));
    EXPECT_EQ((ev << 10) | (GetParam().chromaLineMode << 8), last(JORVHAL_VPDMA_CHANNEL_PRI_FLD2_CHROMA));

    DescSet set;
    sim::busClearLog();
    ASSERT_EQ(JORV_SOK, ops().setFsEvent(h, 0u, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, &set.mem));
    EXPECT_TRUE(sim::busWriteLog().empty());
    const Jcore_DeiInstObj &pri = DeiInstObjects[0];
    for (UInt32 k = 0; k < 6; k++) {
        // The entries alternate between luma and chroma, so the odd ones carry the chroma line
        // mode. fsVirRegOffset gives the index of the word within the overlay.
        const UInt32 lm = (k & 1u) ? GetParam().chromaLineMode : 0u;
        EXPECT_EQ((ev << 10) | (lm << 8), set.nonShadow[pri.fsVirRegOffset[k]]) << k;
    }
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().setFsEvent(h, 1u, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, NULL));
}

INSTANTIATE_TEST_SUITE_P(Formats, DeiFsTest,
                         ::testing::Values(FsCase{TRLX_DF_YUV422SP_UV, 1u}, FsCase{TRLX_DF_YUV420SP_UV, 0u},
                                           FsCase{TRLX_DF_YUV422I_YUYV, 1u}));

/* ------------------------------------------------------------ control */

TEST_F(DeiTest, ControlCommands)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = deinterlacing(720, 240, JORV_DEI_EDIMODE_LUMA_CHROMA);
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    Jorv_DeiRdWrAdvCfg adv = {};
    // Two kinds of refusal with different messages: command 0 is reported as not supported for
    // this instance, command 6 as unknown.
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, ops().control(h, 0u, &adv));
    EXPECT_EQ(1u, count(log(), "IOCTL not supported for this instance\n"));
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, ops().control(h, 6u, &adv));
    EXPECT_EQ(1u, count(log(), "Unsupported IOCTL\n"));

    adv.chNum = 0u;
    // A different value in each field, so a mix-up of fields shows when the record is read back.
    adv.mdtCfg.mvCorThr = 5u;
    adv.mdtCfg.sfScThr[1] = 77u;
    adv.ediCfg.lut[3] = 9u;
    adv.fmdCfg.cafThr = 0x1234u;
    adv.bypass = 0u;
    // The size and the window have to fit together, as the record is checked before it is written.
    adv.width = 720u;
    adv.height = 240u;
    adv.ediCfg.inpMode = JORV_DEI_EDIMODE_FLD_AVG;
    adv.fmdCfg.windowMaxx = 700u;
    ASSERT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_SET_DEI_ADV_CFG, &adv));
    Jorv_DeiRdWrAdvCfg back = {};
    back.chNum = 0u;
    ASSERT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_GET_DEI_ADV_CFG, &back));
    EXPECT_EQ(5u, back.mdtCfg.mvCorThr);
    EXPECT_EQ(77u, back.mdtCfg.sfScThr[1]);
    EXPECT_EQ(9u, back.ediCfg.lut[3]);
    EXPECT_EQ(0x1234u, back.fmdCfg.cafThr);
    EXPECT_EQ(static_cast<UInt32>(JORV_DEI_EDIMODE_FLD_AVG), back.ediCfg.inpMode);
    EXPECT_EQ(700u, back.fmdCfg.windowMaxx);
    back.chNum = 1u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().control(h, JCORE_CMD_GET_DEI_ADV_CFG, &back));

    /* Scaler: read through an overlay, write it back. */
    DescSet set;
    p.scCfg.bypass = FALSE;
    p.cropCfg.cropHeight = 480u;
    p.tarWidth = 640u;
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    // The scaler record is read from the overlay passed along, so the overlay has to be programmed
    // before the read.
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    Jorv_ScAdvConfig sc = {};
    Jcore_ScCfgParams scp = {0u, &sc, NULL, &set.mem};
    ASSERT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_GET_SC_ADV_CFG, &scp));
    EXPECT_EQ(640u, sc.tarWidth);
    // The source of the scaler is the cropped picture of 480 lines, twice the field height of 240,
    // because the deinterlacer has put both fields together.
    EXPECT_EQ(480u, sc.srcHeight);
    sc.rowAccInc = 0x12345u;
    DescSet other;
    // A second overlay, so the changed increment can only come from the write that follows and not
    // from the first set.
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &other.mem));
    Jcore_ScCfgParams wr = {0u, &sc, NULL, &other.mem};
    ASSERT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_SET_SC_ADV_CFG, &wr));
    Jorv_ScAdvConfig again = {};
    Jcore_ScCfgParams rd = {0u, &again, NULL, &other.mem};
    ASSERT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_GET_SC_ADV_CFG, &rd));
    EXPECT_EQ(0x12345u, again.rowAccInc);
    // Fields that were not changed have to survive reading, writing and reading again.
    EXPECT_EQ(640u, again.tarWidth);

    Jcore_Handle a = open(1u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, a);
    back.chNum = 0u;
    // Instance 1 has no deinterlacer, so the command is refused for the instance and not for its
    // channel number.
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, ops().control(a, JCORE_CMD_GET_DEI_ADV_CFG, &back));
}

/* An advanced write is checked as the channel's parameters are: a refused
 * record writes no register and stores no field, and the channel can still
 * be programmed. The base record (720 x 240 fields, deinterlaced) fits. */
TEST_F(DeiTest, ARefusedAdvancedWriteChangesNothing)
{
    // One change to the base record below, with the message that has to name its cause.
    struct Case {
        const char *what;
        std::function<void(Jorv_DeiRdWrAdvCfg *)> change;
        const char *message;
    };
    // Heights are those of a field, so the check doubles them: 240 shows up as 480 in the message
    // and 1024 as 2048, one above the limit of 2047. Doubling 0x80000000 would give 0 in 32 bits
    // and pass, so it is reported as 4294967295 instead. Window ends are inclusive, which makes
    // 719 the last valid column and 720 the first refused one.
    const Case cases[] = {
        {"width 4000", [](Jorv_DeiRdWrAdvCfg *a) { a->width = 4000u; a->fmdCfg.windowMaxx = 3999u; },
         "Frame (4000 x 480) larger than the deinterlacer takes!!\n"},
        {"width 2048", [](Jorv_DeiRdWrAdvCfg *a) { a->width = 2048u; }, "larger than the deinterlacer takes"},
        {"a field pair above 2047 lines", [](Jorv_DeiRdWrAdvCfg *a) { a->height = 1024u; },
         "Frame (720 x 2048) larger than the deinterlacer takes!!\n"},
        {"a doubled height that would wrap", [](Jorv_DeiRdWrAdvCfg *a) { a->height = 0x80000000u; },
         "Frame (720 x 4294967295) larger than the deinterlacer takes!!\n"},
        {"a window wider than the frame", [](Jorv_DeiRdWrAdvCfg *a) { a->fmdCfg.windowMaxx = 720u; },
         "Film-mode window (0, 0)-(720, 239) not inside the frame!!\n"},
        {"a window ending before it starts", [](Jorv_DeiRdWrAdvCfg *a) { a->fmdCfg.windowMinx = 8u; a->fmdCfg.windowMaxx = 4u; },
         "not inside the frame"},
        {"temporal chroma without temporal interpolation",
         [](Jorv_DeiRdWrAdvCfg *a) { a->ediCfg.tempInpChromaEnable = TRUE; },
         "Temporal chroma interpolation needs temporal interpolation!!\n"},
        {"an interpolation mode beyond its field", [](Jorv_DeiRdWrAdvCfg *a) { a->ediCfg.inpMode = 4u; },
         "beyond its register field"},
        {"a threshold beyond its field", [](Jorv_DeiRdWrAdvCfg *a) { a->mdtCfg.sfScThr[0] = 256u; },
         "beyond its register field"},
        {"a look-up entry beyond its field", [](Jorv_DeiRdWrAdvCfg *a) { a->ediCfg.lut[5] = 32u; },
         "beyond its register field"},
        {"a film-mode threshold beyond its field", [](Jorv_DeiRdWrAdvCfg *a) { a->fmdCfg.cafThr = 1u << 20; },
         "beyond its register field"},
    };
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    const Jcore_DeiParams p = deinterlacing(720, 240, JORV_DEI_EDIMODE_LUMA_CHROMA);
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    // Fits in every respect and sits right at several limits: the window ends on the last column
    // and line, and the two thresholds have the largest values their fields hold, 255 and 2^20 -
    // 1. One step further is refused in the cases above.
    Jorv_DeiRdWrAdvCfg base = {};
    base.chNum = 0u;
    base.width = 720u;
    base.height = 240u;
    base.scanFormat = JORV_SF_INTERLACED;
    base.ediCfg.inpMode = JORV_DEI_EDIMODE_FLD_AVG;
    base.fmdCfg.windowMaxx = 719u;
    base.fmdCfg.windowMaxy = 239u;
    base.mdtCfg.sfScThr[0] = 255u;
    base.fmdCfg.cafThr = (1u << 20) - 1u;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Jorv_DeiRdWrAdvCfg adv = base;
        c.change(&adv);
        Int32 r = 99;
        // Taken anew for each case, because the programReg at the end of the loop writes
        // registers.
        const std::vector<UInt32> before = regs();
        const JorvHal_DeiConfig stored = ch(h)->deiHalCfg;
        sim::busClearLog();
        ASSERT_TRUE(sim::runInTask([&] { r = ops().control(h, JCORE_CMD_SET_DEI_ADV_CFG, &adv); }));
        EXPECT_EQ(TRLX_EINVALID_PARAMS, r);
        EXPECT_LE(1u, count(log(), c.message));
        EXPECT_TRUE(sim::busWriteLog().empty()) << "no register written";
        EXPECT_EQ(before, regs());
        // The stored configuration is what programReg writes later, so a refused value kept here
        // would reach the hardware with the next programming.
        EXPECT_EQ(0, memcmp(&stored, &ch(h)->deiHalCfg, sizeof(stored))) << "no field stored";
        ASSERT_TRUE(sim::runInTask([&] { r = ops().programReg(h, 0u, NULL); }));
        EXPECT_EQ(JORV_SOK, r) << "the channel still programs";
    }
    Int32 r = 99;
    // The unchanged base has to pass, which shows that each refusal came from the one change made
    // to it.
    ASSERT_TRUE(sim::runInTask([&] { r = ops().control(h, JCORE_CMD_SET_DEI_ADV_CFG, &base); }));
    EXPECT_EQ(JORV_SOK, r) << "the record at its limits";
    EXPECT_EQ(719u, ch(h)->deiHalCfg.fmd.windowMaxx);
    ASSERT_TRUE(sim::runInTask([&] { r = ops().programReg(h, 0u, NULL); }));
    EXPECT_EQ(JORV_SOK, r);
}

TEST_F(DeiTest, CoefficientsAndScalingFactor)
{
    Jcore_Handle h = open(1u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    Jcore_ScCoeffParams cp = {};
    // Coefficients can not be chosen before setParams, as the scaling is not known yet.
    EXPECT_EQ(TRLX_EFAIL, ops().programScCoeff(h, 0u, &cp));
    Jcore_DeiParams p = params(720, 480);
    p.scCfg.bypass = FALSE;
    // Half the size in both directions, so the scaler has to pick coefficient sets for scaling
    // down.
    p.tarWidth = 360u;
    p.tarHeight = 240u;
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    JorvHal_ScFactorConfig f = {};
    // Takes the factors from the programmed overlay, so programReg comes first. The two set
    // numbers it returns then select the coefficients, and programScCoeff hands back where they
    // are stored.
    ASSERT_EQ(JORV_SOK, ops().getScFactorConfig(h, 0u, &f, &set.mem));
    cp.hScalingSet = f.hScalingSet;
    cp.vScalingSet = f.vScalingSet;
    ASSERT_EQ(JORV_SOK, ops().programScCoeff(h, 0u, &cp));
    EXPECT_NE(nullptr, cp.horzCoeffMemPtr);
    EXPECT_NE(nullptr, cp.vertCoeffMemPtr);
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().getScFactorConfig(h, 1u, &f, &set.mem));
}

/* ------------------------------------------------------------ context, mode */

TEST_F(DeiTest, ContextBuffersGoIntoEveryRequiredSlot)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    // Line averaging marks the previous-field and motion slots as dummies, yet they are required,
    // so the context buffers still have to be written into them.
    Jcore_DeiParams p = deinterlacing(720, 240, JORV_DEI_EDIMODE_LINE_AVG);
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    Jcore_DeiCtxInfo ci;
    ASSERT_EQ(JORV_SOK, ops().getDeiCtxInfo(h, 0u, &ci));
    EXPECT_EQ(2u, ci.numPrevFld);
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    alignas(16) static UInt8 buf[8][16];
    Jcore_DeiUpdateContext ctx = {};
    // The first index is the previous field, the second the plane: field 0 belongs to slots 0 and
    // 1, field 1 to slots 2 and 3.
    ctx.prevInBuf[0][0] = buf[0];
    ctx.prevInBuf[0][1] = buf[1];
    ctx.prevInBuf[1][0] = buf[2];
    ctx.prevInBuf[1][1] = buf[3];
    ctx.prevInFid[1] = 1u;
    ctx.mvInBuf[0] = buf[4];
    ctx.mvOutBuf = buf[5];
    // Compression is switched on for field 1 alone, so slot 0 serves as the control and keeps its
    // 720 x 240 size.
    ctx.dcomprEnable[1] = 1u;
    // The upper half of the word is the width and the lower half the height: 0x01230045 gives a
    // transfer width of 0x0123, and 0x06780009 a frame height of 9.
    ctx.transferSize[1][0] = 0x01230045u;
    ctx.frameSize[1][0] = 0x06780009u;
    ASSERT_EQ(JORV_SOK, ops().updateContext(h, 0u, &set.mem, &ctx));
    const Jcore_DeiChObj *c = ch(h);
    // Decodes the descriptor again on each call, so it shows the state after the latest update.
    auto slot = [&](UInt32 s) { return DescSet::one(set.in[c->descOffset[s]].b); };
    EXPECT_EQ(Jorv_ptrToAddr(buf[1]), slot(1).address);
    EXPECT_EQ(Jorv_ptrToAddr(buf[2]), slot(2).address);
    EXPECT_EQ(1u, slot(2).fieldId);
    EXPECT_EQ(1u, slot(2).oneD);
    EXPECT_EQ(0x0123u, slot(2).transferWidth);
    EXPECT_EQ(0x0009u, slot(2).frameHeight);
    EXPECT_EQ(0u, slot(0).oneD);
    EXPECT_EQ(720u, slot(0).transferWidth);
    EXPECT_EQ(240u, slot(0).transferHeight);
    EXPECT_EQ(Jorv_ptrToAddr(buf[4]), slot(6).address);
    EXPECT_EQ(Jorv_ptrToAddr(buf[5]), DescSet::one(set.out[c->descOffset[15]].b).address);
    /* The next request without compression restores the sizes. */
    ctx.dcomprEnable[1] = 0u;
    ASSERT_EQ(JORV_SOK, ops().updateContext(h, 0u, &set.mem, &ctx));
    EXPECT_EQ(0u, slot(2).oneD);
    EXPECT_EQ(720u, slot(2).transferWidth);
    EXPECT_EQ(240u, slot(2).frameHeight);

    /* YUYV: both planes of a previous field read buffer 0. */
    p = deinterlacing(720, 240, JORV_DEI_EDIMODE_LUMA_CHROMA, TRLX_DF_YUV422I_YUYV);
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    // The second buffer may be NULL here, because a packed format takes both planes from buffer 0.
    ctx.prevInBuf[0][1] = NULL;
    ctx.prevInBuf[1][1] = NULL;
    ASSERT_EQ(JORV_SOK, ops().updateContext(h, 0u, &set.mem, &ctx));
    EXPECT_EQ(Jorv_ptrToAddr(buf[0]), slot(1).address);
    EXPECT_EQ(Jorv_ptrToAddr(buf[2]), slot(3).address);
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().updateContext(h, 1u, &set.mem, &ctx));
}

TEST_F(DeiTest, UpdateModeRunsLineAverageUntilThePreviousFieldsExist)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = deinterlacing(720, 240, JORV_DEI_EDIMODE_LUMA_CHROMA);
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    const Jcore_DeiInstObj &pri = DeiInstObjects[0];
    // The offset is in bytes, hence the detour through a byte pointer. The size is in bytes as
    // well and is divided by 4 to count words.
    const UInt32 *ovly = reinterpret_cast<const UInt32 *>(reinterpret_cast<const UInt8 *>(set.shadow) +
                                                          pri.ovlyOffset[JCORE_DEI_DEI_IDX]);
    const std::vector<UInt32> configured(ovly, ovly + pri.halShadowOvlySize[JCORE_DEI_DEI_IDX] / 4u);
    // The last argument is the number of previous fields at hand. This mode needs two, so with 0
    // and 1 the overlay is switched to line averaging, and with 2 it has to return word for word
    // to what was configured.
    ASSERT_EQ(JORV_SOK, ops().updateMode(h, 0u, &set.mem, 0u));
    const std::vector<UInt32> lineAvg(ovly, ovly + configured.size());
    EXPECT_NE(configured, lineAvg);
    ASSERT_EQ(JORV_SOK, ops().updateMode(h, 0u, &set.mem, 1u));
    EXPECT_EQ(lineAvg, std::vector<UInt32>(ovly, ovly + configured.size()));
    ASSERT_EQ(JORV_SOK, ops().updateMode(h, 0u, &set.mem, 2u));
    EXPECT_EQ(configured, std::vector<UInt32>(ovly, ovly + configured.size()));
}

/* ------------------------------------------------------------ run time */

TEST_F(DeiTest, RunTimeChangesAndTheirRollback)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = deinterlacing(720, 240, JORV_DEI_EDIMODE_LUMA_CHROMA);
    p.scCfg.bypass = FALSE;
    p.cropCfg.cropHeight = 480u;
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    DescSet fresh = set;
    fresh.mem = set.mem;
    /* NULL rewrites the overlays and descriptors of another set. */
    DescSet other;
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &other.mem));
    // The other set has its register overlay but no descriptors yet, so the matching inbound
    // descriptors come from this call.
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &other.mem, 0u, NULL, 0u));
    EXPECT_EQ(0, memcmp(other.in, set.in, sizeof(set.in)));
    EXPECT_EQ(0, memcmp(other.shadow, set.shadow, sizeof(set.shadow)));

    /* Refused: a pitch off the grid. Nothing changes. */
    UInt8 in[sizeof(set.in)];
    // Copies of the descriptors and the overlay from before the refused change, to show that
    // neither was written in part.
    memcpy(in, set.in, sizeof(in));
    std::vector<UInt32> shadow(set.shadow, set.shadow + 1024);
    // 712 is longer than the 704 bytes needed but lies between 44 x 16 = 704 and 45 x 16 = 720, so
    // it is off the grid.
    Jorv_FrameParams bad = {704u, 240u, {712u, 704u, 0u}, 0u};
    Jcore_DeiRtParams rt = {&bad, NULL, NULL, NULL, NULL, NULL};
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    const std::string text = log();
    EXPECT_EQ(1u, count(text, "Invalid runtime parameters!!\n"));
    EXPECT_EQ(1u, count(text, "Update RT params failed for channel 0!!\n"));
    EXPECT_EQ(0, memcmp(in, set.in, sizeof(in)));
    EXPECT_EQ(shadow, std::vector<UInt32>(set.shadow, set.shadow + 1024));
    Jcore_DeiParams back;
    ASSERT_EQ(JORV_SOK, ops().getParams(h, 0u, &back));
    // The refused change must not linger in the stored parameters either, or the next programming
    // would pick it up.
    EXPECT_EQ(0, memcmp(&back, &p, sizeof(p)));

    /* Accepted: frame and crop follow the buffer, the crop height doubled. */
    Jorv_FrameParams good = {704u, 240u, {704u, 704u, 0u}, 0u};
    rt.inFrmPrms = &good;
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u)) << log();
    ASSERT_EQ(JORV_SOK, ops().getParams(h, 0u, &back));
    EXPECT_EQ(704u, back.frameWidth);
    EXPECT_EQ(240u, back.frameHeight);
    EXPECT_EQ(704u, back.cropCfg.cropWidth);
    // The buffer holds a field of 240 lines, while the crop works on the deinterlaced picture of
    // 480.
    EXPECT_EQ(480u, back.cropCfg.cropHeight);
    EXPECT_EQ(704u, DescSet::one(set.in[ch(h)->descOffset[9]].b).transferWidth);

    /* A position in memory mode would need zero-size descriptors setParams did not announce. */
    Jorv_PosConfig pos = {16u, 0u};
    Jcore_DeiRtParams moved = {NULL, &pos, NULL, NULL, NULL, NULL};
    p = deinterlacing(720, 240, JORV_DEI_EDIMODE_LUMA_CHROMA);
    p.frameWidth = 736u;
    p.startX = 16u;
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    // The picture keeps ending at column 736, so no zero-size pair is needed.
    EXPECT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 0u, &moved, 0u)) << "fits: startX + width = frame";
    // Now the picture ends at column 720 and leaves 16 columns of the frame uncovered. That takes
    // a zero-size pair, for which this handle has no slots, so the change is refused and the start
    // stays at 16.
    pos.startX = 0u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateRtMem(h, &set.mem, 0u, &moved, 0u));
    ASSERT_EQ(JORV_SOK, ops().getParams(h, 0u, &back));
    EXPECT_EQ(16u, back.startX);
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().updateRtMem(h, &set.mem, 1u, NULL, 0u));
}

/* A position and a size are compared without a sum that could wrap: in
 * setParams and in a run-time position, across the frame's width and
 * height. */
class DeiSpanTest : public DeiTest, public ::testing::WithParamInterface<std::tuple<jcoretest::SpanCase, bool>> {};

TEST_P(DeiSpanTest, APictureOutsideTheFrameIsRefusedWhereverItsEndWraps)
{
    const jcoretest::SpanCase &c = std::get<0>(GetParam());
    const bool alongX = std::get<1>(GetParam());
    // Display mode announces the slots of the zero-size pair even for an exact fit, so a moved
    // picture is not refused for want of slots and the outcome depends on the span alone.
    Jcore_Handle h = open(0u, JCORE_OPMODE_DISPLAY);
    ASSERT_NE(nullptr, h);
    // The size under test goes along one axis, the other keeps a plain 720 or 480 at position 0.
    Jcore_DeiParams p = alongX ? params(c.size, 480) : params(720, c.size);
    (alongX ? p.frameWidth : p.frameHeight) = c.extent;
    (alongX ? p.startX : p.startY) = c.pos;
    const Int32 expected = c.fits ? JORV_SOK : TRLX_EINVALID_PARAMS;
    const std::string message = jcoretest::spanRefusal(c, alongX, "HOffset", "VOffset");
    Jcore_DeiParams before;
    ASSERT_EQ(JORV_SOK, ops().getParams(h, 0u, &before));
    EXPECT_EQ(expected, ops().setParams(h, 0u, &p));
    Jcore_DeiParams back;
    ASSERT_EQ(JORV_SOK, ops().getParams(h, 0u, &back));
    if (!c.fits) {
        EXPECT_EQ(1u, count(log(), message));
        EXPECT_EQ(0, memcmp(&back, &before, sizeof(back))) << "nothing stored";
    }

    /* The same position as a run-time change of a picture at the origin. */
    (alongX ? p.startX : p.startY) = 0u;
    // At the origin the size alone has to fit into the frame, which also holds for the cases that
    // are refused for their position.
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    // Serves as a copy of the bytes. Its mem still points into the slots of set, so it must not be
    // passed to the core.
    const DescSet programmed = set;
    Jorv_PosConfig pos = {alongX ? c.pos : 0u, alongX ? 0u : c.pos};
    const Jcore_DeiRtParams rt = {NULL, &pos, NULL, NULL, NULL, NULL};
    EXPECT_EQ(expected, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    ASSERT_EQ(JORV_SOK, ops().getParams(h, 0u, &back));
    if (!c.fits) {
        EXPECT_EQ(2u, count(log(), message));
        // The refused position is rolled back to the origin set above.
        EXPECT_EQ(0u, alongX ? back.startX : back.startY);
        EXPECT_EQ(0, memcmp(programmed.in, set.in, sizeof(set.in))) << "the set keeps its descriptors";
        EXPECT_EQ(0, memcmp(programmed.extra, set.extra, sizeof(set.extra)));
        EXPECT_EQ(0, memcmp(programmed.shadow, set.shadow, sizeof(set.shadow)));
    } else {
        EXPECT_EQ(c.pos, alongX ? back.startX : back.startY);
    }
}

// Runs each span case along both axes.
INSTANTIATE_TEST_SUITE_P(Wrap, DeiSpanTest,
                         ::testing::Combine(::testing::ValuesIn(jcoretest::spanCases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<DeiSpanTest::ParamType> &info) {
                             return jcoretest::spanName(std::get<0>(info.param), std::get<1>(info.param));
                         });

/* In memory mode a run-time change may remove the zero-size pair that
 * setParams announced slots for: the slots then hold dummies, never the
 * stale pair; one that needs a pair without slots is refused. */
TEST_F(DeiTest, MemoryRunTimeChangeThatRemovesTheZeroSizePairLeavesDummies)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    Jcore_DeiParams p = params(720, 480);
    // 16 columns more than the picture, so memory mode needs the zero-size pair. Its two slots are
    // all it announces, as the sync and abort descriptors belong to display mode.
    p.frameWidth = 736u;
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    ASSERT_EQ(2u, info.numMultiWinDataDesc);
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    for (UInt32 s = 0; s < 2; s++) {
        EXPECT_TRUE(jcoretest::holdsZeroSize(set.extra[s][0].b)) << "the zero-size pair, slot " << s;
    }
    // The picture keeps its size, but the frame follows the buffer and shrinks from 736 to 720, so
    // the gap is gone.
    Jorv_FrameParams in = {720u, 480u, {1440u, 0u, 0u}, 0u};
    Jorv_PosConfig origin = {0u, 0u};
    const Jcore_DeiRtParams rt = {&in, &origin, NULL, NULL, NULL, NULL};
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    for (UInt32 s = 0; s < 2; s++) {
        EXPECT_TRUE(jcoretest::holdsDummies(set.extra[s][0].b)) << "dummies, slot " << s;
    }
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    // The caller has laid out its descriptor list by this count, so it must not shrink at run
    // time.
    EXPECT_EQ(2u, info.numMultiWinDataDesc) << "the announced slots stay";
}

TEST_F(DeiTest, OperationsRecord)
{
    EXPECT_EQ(nullptr, ops().setFormat);
    EXPECT_NE(nullptr, ops().createLayout);
    EXPECT_NE(nullptr, ops().updateMultiDesc);
    EXPECT_NE(nullptr, ops().getDeiCtxInfo);
    EXPECT_NE(nullptr, ops().getScFactorConfig);
    (void)initTable;
}

/* ------------------------------------------------------------ mosaic */

Jorv_WinFormat win(UInt32 x, UInt32 y, UInt32 w, UInt32 h, UInt32 pitch0, UInt32 pitch1, UInt32 prio = 0u)
{
    Jorv_WinFormat f = {};
    f.winStartX = x;
    f.winStartY = y;
    f.winWidth = w;
    f.winHeight = h;
    f.pitch[0] = pitch0;
    f.pitch[1] = pitch1;
    f.priority = prio;
    return f;
}

// Like DescSet, but with room for the full number of multi-window descriptors a mosaic can take
// and without a non-shadow overlay, whose pointer stays NULL.
struct alignas(16) MosaicSet {
    struct alignas(16) Slot {
        UInt8 b[32];
    };
    Slot in[JCORE_MAX_IN_DESC];
    Slot out[JCORE_MAX_OUT_DESC];
    Slot extra[JCORE_MAX_MULTI_WIN_DESC][2];
    alignas(16) UInt32 shadow[1024];
    Jcore_DescMem mem;
    MosaicSet()
    {
        // Has to come first, since it overwrites the overlay and the pointers too.
        memset(this, 0xA5, sizeof(*this));
        memset(shadow, 0, sizeof(shadow));
        memset(&mem, 0, sizeof(mem));
        for (UInt32 i = 0; i < JCORE_MAX_IN_DESC; i++) {
            mem.inDataDesc[i] = in[i].b;
        }
        for (UInt32 i = 0; i < JCORE_MAX_OUT_DESC; i++) {
            mem.outDataDesc[i] = out[i].b;
        }
        for (UInt32 i = 0; i < JCORE_MAX_MULTI_WIN_DESC; i++) {
            mem.multiWinDataDesc[i] = extra[i][0].b;
        }
        mem.shadowOvlyMem = shadow;
    }
    static std::vector<sim::VpdmaDesc> at(const void *p)
    {
        return sim::VpdmaModel::decode(Jorv_ptrToAddr(const_cast<void *>(p)), 32u);
    }
};

class DeiMosaicTest : public DeiTest {
protected:
    // Layouts also need the mosaic part of the VPDMA HAL and the resource manager, so these start
    // after the common set-up.
    void SetUp() override
    {
        DeiTest::SetUp();
        Int32 r = -99;
        ASSERT_TRUE(sim::runInTask([&] {
            r = JorvHal_vpdmaInitMosaic();
            r |= Jrm_init(NULL);
        }));
        ASSERT_EQ(0, r);
    }
    Jcore_Handle display(const Jcore_DeiParams &p)
    {
        Jcore_Handle h = open(0u, JCORE_OPMODE_DISPLAY);
        // EXPECT instead of ASSERT, because the ASSERT macros need a function that returns void.
        EXPECT_NE(nullptr, h);
        EXPECT_EQ(JORV_SOK, ops().setParams(h, 0u, &p)) << log();
        return h;
    }
    void close(Jcore_Handle h)
    {
        // Takes the handle out of the list first, so TearDown does not close it again.
        for (size_t i = 0; i < open_.size(); i++) {
            if (open_[i] == h) {
                open_.erase(open_.begin() + static_cast<long>(i));
                break;
            }
        }
        Int32 r = 99;
        EXPECT_TRUE(sim::runInTask([&] { r = ops().close(h); }));
        EXPECT_EQ(JORV_SOK, r);
    }
    // Creates a layout on channel 0 and returns the status. On success id is set to a number that
    // starts at 1, so the layout is found in mInfo[id - 1].
    Int32 create(Jcore_Handle h, const std::vector<Jorv_WinFormat> &w, UInt32 *id)
    {
        const Jorv_MultiWinParams mw = {0u, static_cast<UInt32>(w.size()), w.data()};
        Int32 r = 99;
        EXPECT_TRUE(sim::runInTask([&] { r = ops().createLayout(h, 0u, &mw, id); }));
        return r;
    }
    // Windows in rows from left to right and top to bottom, without gaps. Both planes get the same
    // pitch, which suits the semi-planar formats.
    static std::vector<Jorv_WinFormat> grid(UInt32 cols, UInt32 rows, UInt32 w, UInt32 h, UInt32 pitch)
    {
        std::vector<Jorv_WinFormat> v;
        for (UInt32 r = 0; r < rows; r++) {
            for (UInt32 c = 0; c < cols; c++) {
                v.push_back(win(c * w, r * h, w, h, pitch, pitch));
            }
        }
        return v;
    }
};

// Two windows of 352 cover 704 of 720 columns, so a filler is needed at the right edge. In each
// row the last window uses the instance's own channels 0 and 1 and the other one a pair of free
// channels, which makes four free channels for two rows.
TEST_F(DeiMosaicTest, TwoByTwoDisplayGridWithFiller)
{
    Jcore_Handle h = display(params(720, 480, TRLX_DF_YUV422SP_UV));
    UInt32 id = 0u;
    ASSERT_EQ(JORV_SOK, create(h, grid(2, 2, 352, 240, 352), &id)) << log();
    const Jcore_DeiMosaicInfo *m = ch(h)->mInfo[id - 1u];
    EXPECT_EQ(4u, DeiInstObjects[0].numFreeCh);
    for (UInt32 e = 0; e < 4; e++) {
        EXPECT_EQ(193u + e, DeiInstObjects[0].freeChList[e]);
    }
    // Two windows of the second row with a pair each, plus the filler pair: 2 x 2 + 2 = 6.
    EXPECT_EQ(6u, m->numExtraDesc);
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, id, &info));
    // Only the windows of the first row use the inbound slots, two descriptors each.
    EXPECT_EQ(4u, info.numInDataDesc);
    // The 6 above, one slot for the sync pair, one for the pair on the own channels and two for
    // the four free channels make 10.
    EXPECT_EQ(10u, info.numMultiWinDataDesc);
    MosaicSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, id, &set.mem));
    /* First row luma, chroma; the second row chroma first at revision 2.1. */
    EXPECT_EQ(193u, MosaicSet::at(set.in[0].b).at(0).channel);
    EXPECT_EQ(194u, MosaicSet::at(set.in[1].b).at(0).channel);
    EXPECT_EQ(0u, MosaicSet::at(set.in[2].b).at(0).channel);
    EXPECT_EQ(1u, MosaicSet::at(set.in[3].b).at(0).channel);
    EXPECT_EQ(196u, MosaicSet::at(set.extra[0][0].b).at(0).channel);
    EXPECT_EQ(195u, MosaicSet::at(set.extra[1][0].b).at(0).channel);
    EXPECT_EQ(1u, MosaicSet::at(set.extra[2][0].b).at(0).channel);
    EXPECT_EQ(0u, MosaicSet::at(set.extra[3][0].b).at(0).channel);
    const auto filler = MosaicSet::at(set.extra[4][0].b).at(0);
    EXPECT_EQ(0u, filler.transferWidth);
    EXPECT_EQ(720u, filler.startX);
    EXPECT_EQ(1u, filler.mosaicMode);
    const auto soch = MosaicSet::at(set.extra[6][0].b);
    ASSERT_EQ(2u, soch.size());
    EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_SOCH), soch[0].ctrlType);
    EXPECT_EQ(0u, soch[0].channel);
    EXPECT_EQ(1u, soch[1].channel);
    const auto own = MosaicSet::at(set.extra[7][0].b);
    EXPECT_EQ(0u, own[0].channel);
    EXPECT_EQ(1u, own[1].channel);
    const auto a0 = MosaicSet::at(set.extra[8][0].b);
    const auto a1 = MosaicSet::at(set.extra[9][0].b);
    ASSERT_EQ(2u, a0.size());
    ASSERT_EQ(2u, a1.size());
    EXPECT_EQ((std::vector<UInt32>{193u, 194u, 195u, 196u}),
              (std::vector<UInt32>{a0[0].channel, a0[1].channel, a1[0].channel, a1[1].channel}));

    /* Revision 2.0: every pair luma first. */
    gPlatformCommonObj.cpuRev = JORV_PLATFORM_CPU_REV_2_0;
    MosaicSet old;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, id, &old.mem));
    EXPECT_EQ(195u, MosaicSet::at(old.extra[0][0].b).at(0).channel);
    EXPECT_EQ(0u, MosaicSet::at(old.extra[2][0].b).at(0).channel);
}

TEST_F(DeiMosaicTest, OffsetsPitchesAndLimits)
{
    Jcore_Handle y = display(params(720, 480, TRLX_DF_YUV422I_YUYV));
    UInt32 id = 0u;
    /* A front window 4 (then 8) pixels wide cuts the background 4 (8) pixels in. */
    EXPECT_EQ(TRLX_EINVALID_PARAMS, create(y, {win(0, 0, 720, 480, 1440, 0, 1), win(0, 0, 4, 480, 16, 0)}, &id));
    // 4 pixels of YUYV are 8 bytes, which is off the 16-byte grid for buffer addresses. 8 pixels
    // are 16 bytes and pass.
    EXPECT_NE(std::string::npos, log().find("Buffer offset 8 of split window"));
    EXPECT_EQ(JORV_SOK, create(y, {win(0, 0, 720, 480, 1440, 0, 1), win(0, 0, 8, 480, 16, 0)}, &id));
    // 13 windows in one row need 26 descriptors, and those of the first row all have to fit into
    // the inbound slots.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, create(y, grid(13, 1, 48, 480, 96), &id)) << "26 inbound slots";
    // The last window of the row takes the own channels, so 58 windows need 57 x 2 = 114 free
    // channels, two more than the 112 there are.
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, create(y, grid(58, 1, 12, 480, 32), &id));
    EXPECT_NE(std::string::npos, log().find("Number of VPDMA free channels 114 is more than supported 112\n"));
    close(y);

    Jcore_Handle s = display(params(720, 480, TRLX_DF_YUV422SP_UV));
    // Semi-planar formats take one byte per pixel, so the smallest cut on the grid is 16 pixels
    // wide here instead of 8.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, create(s, {win(0, 0, 720, 480, 720, 720, 1), win(0, 0, 8, 480, 16, 16)}, &id));
    EXPECT_EQ(JORV_SOK, create(s, {win(0, 0, 720, 480, 720, 720, 1), win(0, 0, 16, 480, 16, 16)}, &id));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, create(s, {win(0, 0, 720, 480, 720, 728)}, &id)) << "chroma pitch off the grid";
    // Above the range of layout numbers, which is an error, while deleting a number in range that
    // is not in use succeeds.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().deleteLayout(s, 0u, 17u));
    EXPECT_EQ(JORV_SOK, ops().deleteLayout(s, 0u, 9u)) << "a free slot";
}

TEST_F(DeiMosaicTest, Yuv420ChromaFollowsItsOwnLines)
{
    Jcore_DeiParams p = params(1920, 1080, TRLX_DF_YUV420SP_UV);
    Jcore_Handle h = display(p);
    UInt32 id = 0u;
    ASSERT_EQ(JORV_SOK, create(h, {win(0, 0, 1920, 540, 1920, 1920), win(0, 540, 1920, 540, 1920, 1920)}, &id))
        << log();
    MosaicSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, id, &set.mem));
    /* Second window: its pair in the further slots, chroma first at 2.1. */
    const auto chroma = MosaicSet::at(set.extra[0][0].b).at(0);
    const auto luma = MosaicSet::at(set.extra[1][0].b).at(0);
    EXPECT_EQ(JORVHAL_VPDMA_CHANDT_C420, chroma.dataType);
    EXPECT_EQ(270u, chroma.transferHeight);
    EXPECT_EQ(270u, chroma.startY);
    EXPECT_EQ(540u, chroma.frameHeight);
    EXPECT_EQ(540u, luma.startY);
    EXPECT_EQ(1080u, luma.frameHeight);

    /* A band 240 lines into its window: the chroma starts 120 chroma lines in. */
    UInt32 band = 0u;
    ASSERT_EQ(JORV_SOK,
              create(h, {win(0, 0, 1920, 1080, 1920, 1920, 1), win(400, 240, 208, 200, 208, 208)}, &band)) << log();
    MosaicSet b;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, band, &b.mem));
    // Nothing is transferred, only the addresses are compared, so a few aligned bytes stand for
    // each plane.
    alignas(16) static UInt8 bg[2][16];
    alignas(16) static UInt8 fg[2][16];
    static TRLX_Frame frames[2];
    frames[0] = TRLX_Frame();
    frames[1] = TRLX_Frame();
    frames[0].addr[0][0] = bg[0];
    frames[0].addr[0][1] = bg[1];
    frames[1].addr[0][0] = fg[0];
    frames[1].addr[0][1] = fg[1];
    TRLX_FrameList list = {};
    // The position in the list is the number of the window: 0 for the background, 1 for the band.
    list.frames[0] = &frames[0];
    list.frames[1] = &frames[1];
    list.numFrames = 2u;
    UInt32 used = 0u;
    ASSERT_EQ(JORV_SOK, ops().updateMultiDesc(h, band, &b.mem, &list, 0u, 0u, &used));
    // One frame was used for each window, even though the background is split into several parts.
    EXPECT_EQ(2u, used);
    const Jcore_DeiMosaicInfo *m = ch(h)->mInfo[band - 1u];
    // Split windows of the first row sit in the inbound slots, so the further slots start counting
    // after these.
    const UInt32 F = static_cast<UInt32>(m->mulWinPrms.numWindowsFirstRow);
    bool seen = false;
    for (Int32 i = 0; i < m->mulWinPrms.numSplitWindows; i++) {
        const JorvHal_VpdmaMosaicWinFmt &sw = m->mulWinFmt[i];
        // Looks for the parts of the background that lie beside the band, 240 lines down in their
        // buffer, and outside the first row.
        if ((0u != sw.frameIndex) || (240u != sw.bufferOffsetY) || (static_cast<UInt32>(i) < F)) {
            continue;
        }
        // Two slots per split window, chroma first at revision 2.1.
        const UInt32 slot = 2u * (static_cast<UInt32>(i) - F);
        const auto c = MosaicSet::at(b.extra[slot][0].b).at(0);
        const auto l = MosaicSet::at(b.extra[slot + 1u][0].b).at(0);
        // 240 luma lines down are 120 chroma lines, each 1920 bytes long. The horizontal offset in
        // bytes is the same for both planes.
        EXPECT_EQ(Jorv_ptrToAddr(bg[1]) + 1920u * 120u + sw.bufferOffsetX, c.address);
        EXPECT_EQ(Jorv_ptrToAddr(bg[0]) + 1920u * 240u + sw.bufferOffsetX, l.address);
        seen = true;
    }
    // Fails if the loop skipped all split windows and so compared nothing.
    EXPECT_TRUE(seen);
    /* An odd band start is refused for 4:2:0. */
    EXPECT_EQ(TRLX_EINVALID_PARAMS,
              create(h, {win(0, 0, 1920, 1080, 1920, 1920, 1), win(400, 241, 208, 200, 208, 208)}, &id));
    /* A missing chroma plane: nothing written, nothing counted. */
    UInt8 before[sizeof(b.in) + sizeof(b.out) + sizeof(b.extra)];
    memcpy(before, b.in, sizeof(before));
    // The faulty frame is the second one, so the first would already be written if the frames were
    // not all checked up front.
    frames[1].addr[0][1] = NULL;
    EXPECT_EQ(TRLX_EBADARGS, ops().updateMultiDesc(h, band, &b.mem, &list, 0u, 0u, &used));
    EXPECT_EQ(0, memcmp(before, b.in, sizeof(before)));
    EXPECT_EQ(2u, used);
}

TEST_F(DeiMosaicTest, DeinterlacingContextFollowsTheWindows)
{
    Jcore_DeiParams p = deinterlacing(720, 480, JORV_DEI_EDIMODE_LUMA_CHROMA);
    Jcore_Handle h = display(p);
    UInt32 id = 0u;
    ASSERT_EQ(JORV_SOK, create(h, grid(2, 2, 352, 240, 352), &id)) << log();
    Jcore_DescInfo info;
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, id, &info));
    EXPECT_EQ(4u + 5u, info.numInDataDesc) << "windows of the first row, four previous fields, motion";
    MosaicSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, id, &set.mem));
    // The windows of the first row come before the context: free pair 193 and 194, own pair 0 and
    // 1, then the previous fields on 2 to 5 and motion in on 12.
    const std::vector<UInt32> expected = {193u, 194u, 0u, 1u, 2u, 3u, 4u, 5u, 12u};
    std::vector<UInt32> got;
    for (UInt32 i = 0; i < 9; i++) {
        got.push_back(MosaicSet::at(set.in[i].b).at(0).channel);
    }
    EXPECT_EQ(expected, got);
    EXPECT_EQ(15u, MosaicSet::at(set.out[0].b).at(0).channel);
    // The slot after the nine announced ones still has its fill pattern, so nothing was written
    // beyond the count.
    EXPECT_EQ(0xA5u, set.in[9].b[0]);
}

} // namespace
