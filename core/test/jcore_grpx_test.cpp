/*
 * Graphics core: formats and the revision rule, layouts and region counts,
 * region checks with nothing stored on refusal, descriptors of a set as the
 * VPDMA decodes them, attribute words, per-frame updates, run-time changes
 * and the error report.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "common/src/jorv_evtMgr.h"
#include "core/src/jcore_grpxPriv.h"
#include "core/test/jcore_grpxTestUtil.h"
#include "jorv_platform.h"
#include "platforms/src/jorv_platformCommon.h"
#include "sim/core/bus.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

/* Descriptor memory of one set: 3 inbound and 22 further slots. */
struct alignas(16) SetMem {
    // Slot 0 holds the CLUT, slot 1 the stencil of region 0 and slot 2 the data of region 0.
    UInt8 in[JCORE_GRPX_NUM_IN_DESC][32];
    // Two slots for each region after the first: region k has its stencil in 2(k-1) and its data
    // in 2(k-1)+1. Region 2, for example, uses slots 2 and 3.
    UInt8 multi[2 * (JCORE_GRPX_MAX_REGIONS - 1)][32];
    // The attribute words that programReg writes: the frame words come first and the scaler's
    // words start at index 4.
    UInt32 ovly[JORVHAL_GRPX_ATTR_OVLY_WORDS];
};

// Tests use this storage for its addresses and never look at its contents. It splits into 64
// blocks of 16 bytes, so buf(k) gives a different aligned address for each k below 64.
alignas(16) UInt8 gBuf[16 * 64];

Ptr buf(UInt32 k) { return &gBuf[16u * k]; }

const Jcore_Ops &ops = GrpxCoreOps;

// Searches everything logged since the last clear. Loops that expect the same message in several
// cases have to clear the log first, or an earlier case would satisfy the test.
bool logged(const std::string &s) { return sim::debugLogContains(s); }

/* A region record: w x h at (x, y), ARGB32 with a pitch of 4w rounded to 16. */
Jorv_GrpxRtParams region(UInt32 id, UInt32 n, UInt32 x, UInt32 y, UInt32 w, UInt32 h)
{
    Jorv_GrpxRtParams g = {};
    g.regId = id;
    g.format = TRLX_DF_ARGB32_8888;
    // Rounds the line up to the next multiple of 16: 100 pixels take 400 bytes, which is one
    // already, while 101 pixels take 404 and get 416.
    g.pitch[0] = (w * 4u + 15u) & ~15u;
    g.regParams.regionWidth = w;
    g.regParams.regionHeight = h;
    g.regParams.regionPosX = x;
    g.regParams.regionPosY = y;
    // The core checks these flags against the region's place in the list. A list of one region has
    // both set; in a list of four only region 0 is first and only region 3 is last.
    g.regParams.firstRegion = (0u == id) ? TRUE : FALSE;
    g.regParams.lastRegion = (id + 1u == n) ? TRUE : FALSE;
    return g;
}

// Each test starts from a newly initialised core. Several tests end with handles still open and
// leave it to the next SetUp to start over, so a fixture change must keep the full initialisation
// here.
class GrpxCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)sim::vpdma();
        (void)sim::intc();
        // Puts the revision back for every test, since the test of the BGR formats lowers it. A
        // revision below 2.0 would have those formats refused.
        gPlatformCommonObj.cpuRev = JORV_PLATFORM_CPU_REV_2_1;
        ASSERT_EQ(0, JorvHal_grpxInit(NULL));
        // Has to follow JorvHal_grpxInit, because it opens the module handles that the core is
        // then given.
        grpxtest::initParams(init_);
        ASSERT_EQ(0, Jem_init(NULL));
        ASSERT_EQ(TRLX_SOK, task([&] { return Jcore_grpxInit(JCORE_GRPX_NUM_INST, init_); }));
    }

    static Int32 task(const std::function<Int32()> &fn)
    {
        // No expected status has this value, so a function that never ran cannot pass for a
        // result.
        Int32 r = 0x5A5A;
        EXPECT_TRUE(sim::runInTask([&] { r = fn(); }));
        return r;
    }

    // Returns NULL when the core refuses the open; the caller tests for it. In display mode an
    // instance takes a single open, so tests use another instance or close first.
    Jcore_Handle open(UInt32 inst = 0u, Jcore_OpMode mode = JCORE_OPMODE_DISPLAY, UInt32 numCh = 1u)
    {
        Jcore_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = ops.open(inst, mode, numCh, FALSE); }));
        return h;
    }

    /* A display-mode channel on GRPX0 with a w x h ARGB32 buffer in the frame. */
    Jcore_Handle openWithFormat(UInt32 frameW = 1920u, UInt32 frameH = 1080u, UInt32 scan = TRLX_SF_PROGRESSIVE,
                                UInt32 inst = 0u)
    {
        Jcore_Handle h = open(inst);
        Jcore_Format f = {};
        // Starts from the channel's defaults and changes only the frame size and the scan formats.
        // The buffer format stays 720 x 480 ARGB32 with a pitch of 2880.
        EXPECT_EQ(TRLX_SOK, ops.getFormat(h, 0u, &f));
        f.frameWidth = frameW;
        f.frameHeight = frameH;
        f.fmt.scanFormat = scan;
        // Both scan formats are set alike, because an interlaced source with a progressive output
        // is refused.
        f.secScanFmt = scan;
        EXPECT_EQ(TRLX_SOK, ops.setFormat(h, 0u, &f));
        return h;
    }

    // Takes the regions by value, so the core gets a pointer to a copy that lives only for this
    // call. A test can reuse or alter its own list afterwards without touching what was passed.
    Int32 setParams(Jcore_Handle h, std::vector<Jorv_GrpxRtParams> regions, Jorv_GrpxScParams *sc = NULL,
                    Ptr clut = NULL)
    {
        Jorv_GrpxParamsList l = {static_cast<UInt32>(regions.size()), regions.data(), sc, clut};
        return task([&] { return ops.setParams(h, 0u, &l); });
    }

    Int32 createLayout(Jcore_Handle h, UInt32 n)
    {
        // The windows are all zero: the tests only use the number of regions a layout announces.
        // The positions come later with setParams.
        std::vector<Jorv_WinFormat> w(n);
        Jorv_MultiWinParams m = {0u, n, w.data()};
        return ops.createLayout(h, 0u, &m, NULL);
    }

    /* n stacked regions, 100 x 40 each, 50 lines apart. */
    static std::vector<Jorv_GrpxRtParams> stacked(UInt32 n)
    {
        std::vector<Jorv_GrpxRtParams> v;
        for (UInt32 r = 0; r < n; r++) {
            v.push_back(region(r, n, 16u, 50u * r, 100u, 40u));
        }
        return v;
    }

    Jcore_DescMem descMem(SetMem &m)
    {
        // The 0xEE pattern marks what the core has not written, so tests can prove that a slot or
        // word was left alone. It has to come before any value a test puts in itself.
        memset(&m, 0xEE, sizeof(m));
        Jcore_DescMem d = {};
        // The pointers lead into m, so m must outlive d and stay where it is. A copy of m serves
        // as a snapshot, while d goes on addressing m.
        for (UInt32 k = 0; k < JCORE_GRPX_NUM_IN_DESC; k++) {
            d.inDataDesc[k] = m.in[k];
        }
        for (UInt32 k = 0; k < 2 * (JCORE_GRPX_MAX_REGIONS - 1); k++) {
            d.multiWinDataDesc[k] = m.multi[k];
        }
        d.coeffOvlyMem = m.ovly;
        return d;
    }

    static std::vector<sim::VpdmaDesc> decodeSlot(const void *slot)
    {
        // Decodes exactly one slot. A data descriptor fills the 32 bytes and gives one entry,
        // while two dummy descriptors give two.
        return sim::VpdmaModel::decode(Jorv_ptrToAddr(slot), 32u);
    }
    // A slot without a stencil or CLUT to load is filled with two dummies rather than left as it
    // was, so the list stays complete and no stale descriptor is run.
    static bool isDummyPair(const void *slot)
    {
        auto d = decodeSlot(slot);
        return d.size() == 2u && d[0].kind == sim::VpdmaDesc::Dummy && d[1].kind == sim::VpdmaDesc::Dummy;
    }

    // Kept after SetUp because the scaler test needs the module handle to compute its reference
    // words.
    Jcore_GrpxInitParams init_[JCORE_GRPX_NUM_INST];
};

/* ------------------------------------------------------------ formats */

TEST_F(GrpxCoreTest, ANewChannelReadsBackTheDefaults)
{
    Jcore_Handle h = open();
    ASSERT_NE(nullptr, h);
    Jcore_Format f = {};
    ASSERT_EQ(TRLX_SOK, ops.getFormat(h, 0u, &f));
    EXPECT_EQ(720u, f.frameWidth);
    EXPECT_EQ(480u, f.frameHeight);
    // 720 pixels of four bytes each: 720 x 4 = 2880.
    EXPECT_EQ(2880u, f.fmt.pitch[0]);
    EXPECT_EQ((UInt32)TRLX_DF_ARGB32_8888, f.fmt.dataFormat);
    EXPECT_EQ((UInt32)TRLX_SF_PROGRESSIVE, f.fmt.scanFormat);
    EXPECT_EQ(0u, f.startX);
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops.getFormat(h, 1u, &f));
    EXPECT_TRUE(logged("Invalid channel number!! \n"));
}

TEST_F(GrpxCoreTest, SetFormatTestsPitchScanAndFrameAndLeavesARefusedChannelAsItWas)
{
    Jcore_Handle h = open();
    struct Case {
        UInt32 pitch, scan, secScan, frameW;
        Int32 status;
        const char *message;
    };
    // Each refused row breaks one rule. 2888 is no multiple of 16. 2864 is 16 x 179 and passes
    // that test, but is below 720 x 4 = 2880. Then come an interlaced source with progressive
    // output, and a frame width of 2048.
    const Case cases[] = {
        {2880u, TRLX_SF_PROGRESSIVE, TRLX_SF_PROGRESSIVE, 720u, TRLX_SOK, NULL},
        {2888u, TRLX_SF_PROGRESSIVE, TRLX_SF_PROGRESSIVE, 720u, TRLX_EINVALID_PARAMS,
         "grpx data pitch(2888) is not on OCP word boundry.\n"},
        {2864u, TRLX_SF_PROGRESSIVE, TRLX_SF_PROGRESSIVE, 720u, TRLX_EINVALID_PARAMS,
         "Pitch (2864) less than Width (720) in bytes!!\n"},
        {2880u, TRLX_SF_INTERLACED, TRLX_SF_PROGRESSIVE, 720u, TRLX_EINVALID_PARAMS,
         "Interlaced Source does not provide progressive Output!!\n"},
        {2880u, TRLX_SF_PROGRESSIVE, TRLX_SF_PROGRESSIVE, 2048u, TRLX_EINVALID_PARAMS,
         "above the frame attributes\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pitch);
        sim::debugLogClear();
        Jcore_Format before = {};
        // Read anew in each round, because the accepted first case changes the channel and the
        // later cases must be compared with that state.
        ASSERT_EQ(TRLX_SOK, ops.getFormat(h, 0u, &before));
        Jcore_Format f = before;
        f.fmt.width = 720u;
        f.fmt.pitch[0] = c.pitch;
        f.fmt.scanFormat = c.scan;
        f.secScanFmt = c.secScan;
        f.frameWidth = c.frameW;
        f.startX = 8u;
        EXPECT_EQ(c.status, ops.setFormat(h, 0u, &f));
        Jcore_Format after = {};
        ASSERT_EQ(TRLX_SOK, ops.getFormat(h, 0u, &after));
        if (NULL != c.message) {
            EXPECT_TRUE(logged(c.message));
            EXPECT_TRUE(logged("Invalid Format!!\n"));
            // The whole structure is compared, so the spoiled pitch, scan format or frame width
            // must not have reached the channel either.
            EXPECT_EQ(0, memcmp(&before, &after, sizeof(after)));
        } else {
            EXPECT_EQ(8u, after.startX);
        }
    }
}

TEST_F(GrpxCoreTest, BgrOrderedFormatsNeedRevisionTwo)
{
    const UInt32 formats[] = {TRLX_DF_BGRA32_8888, TRLX_DF_BITMAP8_BGRA32};
    const struct {
        Jorv_PlatformCpuRev rev;
        Int32 status;
    } revs[] = {{JORV_PLATFORM_CPU_REV_1_1, TRLX_EINVALID_PARAMS}, {JORV_PLATFORM_CPU_REV_2_0, TRLX_SOK}};
    for (const auto &rv : revs) {
        gPlatformCommonObj.cpuRev = rv.rev;
        // Opened after the revision is set, and closed at the end of the round, since a second
        // display open of the same instance would be refused.
        Jcore_Handle h = openWithFormat();
        for (UInt32 df : formats) {
            SCOPED_TRACE(df);
            sim::debugLogClear();
            Jcore_Format f = {};
            ASSERT_EQ(TRLX_SOK, ops.getFormat(h, 0u, &f));
            f.fmt.dataFormat = df;
            EXPECT_EQ(rv.status, ops.setFormat(h, 0u, &f));
            if (TRLX_SOK != rv.status) {
                EXPECT_TRUE(logged("Data format (" + std::to_string(df) + ") not supported!!\n"));
            }
            /* The region test applies the same rule. */
            Jorv_GrpxRtParams g = region(0u, 1u, 0u, 0u, 100u, 40u);
            // The pitch of 400 from region() is long enough for both formats at 100 pixels, so
            // only the format can decide the result. A refused setFormat leaves the channel's
            // earlier format, and the region's own format is still tested.
            g.format = df;
            EXPECT_EQ(rv.status, setParams(h, {g}));
        }
        EXPECT_EQ(TRLX_SOK, task([&] { return ops.close(h); }));
    }
}

/* ------------------------------------------------------------ layouts */

TEST_F(GrpxCoreTest, LayoutsTakeTwoToTwelveRegionsAndSetParamsTakesTheirCountOrOne)
{
    Jcore_Handle h = openWithFormat();
    // A layout is for two to twelve regions; the two calls lie just outside each end. The upper
    // one logs two messages, and both are checked.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, createLayout(h, 1u));
    EXPECT_TRUE(logged("Number of Regions in this ioctl should not be small than 2\n"));
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, createLayout(h, 13u));
    EXPECT_TRUE(logged("Number of Regions more than what could be supported (12)!!.\n"));
    EXPECT_TRUE(logged("Number of regions more than what could be supported (12)\n"));

    EXPECT_EQ(TRLX_EINVALID_PARAMS, setParams(h, stacked(2u))) << "two regions without a layout";
    // From here a list must have four regions or one. Three are refused although each region would
    // be valid.
    ASSERT_EQ(TRLX_SOK, createLayout(h, 4u));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, setParams(h, stacked(3u)));
    EXPECT_TRUE(logged(" Region number 3 in the params not match                                 number 4 in "
                       "MultRegion info.\n"));
    EXPECT_EQ(TRLX_SOK, setParams(h, stacked(4u)));
    Jcore_DescInfo di = {};
    ASSERT_EQ(TRLX_SOK, ops.getDescInfo(h, 0u, 0u, &di));
    EXPECT_EQ(3u, di.numInDataDesc);
    // Region 0 uses the inbound slots, so four regions need 2 x (4 - 1) = 6 further ones.
    EXPECT_EQ(6u, di.numMultiWinDataDesc);

    /* One region after the layout: shown as one region, kept where it is read. */
    EXPECT_EQ(TRLX_SOK, setParams(h, stacked(1u)));
    ASSERT_EQ(TRLX_SOK, ops.getDescInfo(h, 0u, 0u, &di));
    EXPECT_EQ(0u, di.numMultiWinDataDesc);
    Jorv_GrpxRtParams back[12] = {};
    Jorv_GrpxScParams sc = {};
    // The count goes in as 0 and is filled by getParams, so the caller needs no count but must
    // provide room for twelve regions.
    Jorv_GrpxParamsList l = {0u, back, &sc, NULL};
    ASSERT_EQ(TRLX_SOK, ops.getParams(h, 0u, &l));
    EXPECT_EQ(1u, l.numRegions);
    EXPECT_EQ(100u, back[0].regParams.regionWidth);
    EXPECT_EQ(TRLX_SOK, setParams(h, stacked(4u))) << "the layout still counts";
}

TEST_F(GrpxCoreTest, AProgramDescRightAfterALayoutWritesOnlyTheSlotsGetDescInfoReported)
{
    Jcore_Handle h = openWithFormat();
    ASSERT_EQ(TRLX_SOK, setParams(h, stacked(1u)));
    // The layout now announces four regions while the parameters still hold one. getDescInfo goes
    // by the parameters, and programDesc has to agree with it: a caller reserves only the slots
    // reported, so writing six more would run into memory that is not the set's.
    ASSERT_EQ(TRLX_SOK, createLayout(h, 4u));
    Jcore_DescInfo di = {};
    ASSERT_EQ(TRLX_SOK, ops.getDescInfo(h, 0u, 0u, &di));
    EXPECT_EQ(0u, di.numMultiWinDataDesc);
    SetMem m;
    Jcore_DescMem d = descMem(m);
    ASSERT_EQ(TRLX_SOK, ops.programDesc(h, 0u, 0u, &d));
    for (const auto &slot : m.multi) {
        for (UInt8 b : slot) {
            ASSERT_EQ(0xEEu, b);
        }
    }
}

/* ------------------------------------------------------------ setParams */

TEST_F(GrpxCoreTest, FourRegionsGiveTheirSlotsInFrameOrder)
{
    Jcore_Handle h = openWithFormat();
    ASSERT_EQ(TRLX_SOK, createLayout(h, 4u));
    std::vector<Jorv_GrpxRtParams> r = stacked(4u);
    // Each region gets a different feature: region 1 blending and transparency, region 2 a
    // stencil, region 3 another format. A value that lands in the wrong region's slot then shows
    // up.
    r[2].regParams.stencilingEnable = TRUE;
    r[2].stenPtr = buf(1);
    r[2].stenPitch = 16u;
    r[1].regParams.dispPriority = 5u;
    r[1].regParams.bbEnable = TRUE;
    r[1].regParams.bbAlpha = 0x11u;
    r[1].regParams.blendAlpha = 0x22u;
    r[1].regParams.blendType = JORV_GRPX_BLEND_PIXEL;
    r[1].regParams.transEnable = TRUE;
    r[1].regParams.transType = JORV_GRPX_TRANS_2BIT_MASK;
    r[1].regParams.transColorRgb24 = 0x123456u;
    r[3].format = TRLX_DF_BITMAP8;
    // One byte a pixel: 100 bytes rounded up to 7 x 16 = 112. It differs from the pitch of 400 of
    // the others, so the stride check below tells the regions apart.
    r[3].pitch[0] = 112u;
    ASSERT_EQ(TRLX_SOK, setParams(h, r));
    SetMem m;
    Jcore_DescMem d = descMem(m);
    ASSERT_EQ(TRLX_SOK, ops.programDesc(h, 0u, 0u, &d));

    EXPECT_TRUE(isDummyPair(m.in[0])) << "no CLUT";
    const UInt32 types[] = {JORVHAL_VPDMA_CHANDT_ARGB8888, JORVHAL_VPDMA_CHANDT_ARGB8888,
                            JORVHAL_VPDMA_CHANDT_ARGB8888, JORVHAL_VPDMA_CHANDT_BITMAP8};
    for (UInt32 k = 0; k < 4u; k++) {
        SCOPED_TRACE(k);
        const UInt8 *sten = (0u == k) ? m.in[1] : m.multi[2 * (k - 1)];
        const UInt8 *data = (0u == k) ? m.in[2] : m.multi[2 * (k - 1) + 1];
        if (2u == k) {
            auto s = decodeSlot(sten);
            ASSERT_EQ(1u, s.size());
            EXPECT_EQ((UInt32)JORVHAL_VPDMA_CHANNEL_STENCIL0, s[0].channel);
            EXPECT_EQ((UInt32)JORVHAL_VPDMA_CHANDT_STENCIL, s[0].dataType);
            EXPECT_EQ(100u, s[0].transferWidth);
            // A stencil line of 100 pixels fits in 16 bytes, because one bit a pixel needs only 13
            // bytes.
            EXPECT_EQ(16u, s[0].lineStride);
        } else {
            EXPECT_TRUE(isDummyPair(sten));
        }
        auto v = decodeSlot(data);
        ASSERT_EQ(1u, v.size());
        const sim::VpdmaDesc &g = v[0];
        EXPECT_EQ((UInt32)JORVHAL_VPDMA_CHANNEL_GRPX0, g.channel);
        EXPECT_EQ(types[k], g.dataType);
        EXPECT_EQ(100u, g.frameWidth);
        EXPECT_EQ(40u, g.frameHeight);
        EXPECT_EQ(16u, g.startX);
        EXPECT_EQ(50u * k, g.startY);
        EXPECT_EQ(r[k].pitch[0], g.lineStride);
        EXPECT_EQ(1u, JorvHal_VpdmaDdPriority::get(g.words[3])) << "display mode";
        // The expected bits by region: 1 for the first region, 0x100 for region 1 with its
        // bbEnable, 0x10 for region 2 with its stencil and 2 for the last. The middle regions must
        // carry neither the first nor the last bit.
        const UInt32 attr = ((0u == k) ? 1u : 0u) | ((3u == k) ? 2u : 0u) | ((2u == k) ? 0x10u : 0u) |
                            ((1u == k) ? 0x100u : 0u);
        EXPECT_EQ(attr, g.regionAttr);
    }
    // Slot 1 of the further slots is the data slot of region 1, the one with the blending
    // settings.
    auto g1 = decodeSlot(m.multi[1])[0];
    EXPECT_EQ(5u, g1.regionPriority);
    EXPECT_EQ(0x11u, g1.bbAlpha);
    EXPECT_EQ(0x22u, g1.blendAlpha);
    EXPECT_EQ((UInt32)JORV_GRPX_BLEND_PIXEL, g1.blendType);
    EXPECT_EQ(1u, g1.transEnable);
    EXPECT_EQ(2u, g1.transMask);
    EXPECT_EQ(0x123456u, g1.transColor);
}

TEST_F(GrpxCoreTest, StencilPitchOfAHundredPixelRegion)
{
    Jcore_Handle h = openWithFormat();
    // 16 bytes hold 128 bits and suffice for 100 pixels. 8 is too short as well, but its message
    // shows that the 16-byte rule is tested first. 24 is long enough and still refused. 0 passes
    // the 16-byte rule and fails on the length.
    const struct {
        UInt32 pitch;
        Int32 status;
        const char *message;
    } cases[] = {
        {16u, TRLX_SOK, NULL},
        {8u, TRLX_EINVALID_PARAMS, "stenciling pitch(8) is not on OCP word boundry.\n"},
        {24u, TRLX_EINVALID_PARAMS, "stenciling pitch(24) is not on OCP word boundry.\n"},
        {0u, TRLX_EINVALID_PARAMS, "Stenciling pitch (0) less than width(100) in bytes!!\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pitch);
        Jorv_GrpxRtParams g = region(0u, 1u, 0u, 0u, 100u, 40u);
        g.regParams.stencilingEnable = TRUE;
        g.stenPtr = buf(2);
        g.stenPitch = c.pitch;
        EXPECT_EQ(c.status, setParams(h, {g}));
        if (NULL != c.message) {
            EXPECT_TRUE(logged(c.message));
        }
    }
}

TEST_F(GrpxCoreTest, ARefusedListStoresNothing)
{
    Jcore_Handle h = openWithFormat();
    ASSERT_EQ(TRLX_SOK, createLayout(h, 2u));
    ASSERT_EQ(TRLX_SOK, setParams(h, stacked(2u)));
    Jorv_GrpxScParams scBefore = {};
    Jorv_GrpxRtParams before[12] = {};
    Jorv_GrpxParamsList lb = {0u, before, &scBefore, NULL};
    // What the accepted list stored is the reference for each refusal below.
    ASSERT_EQ(TRLX_SOK, ops.getParams(h, 0u, &lb));

    // Differs from the stored scaling in every size, so a refused list that stored its scaling
    // would be noticed.
    Jorv_GrpxScParams sc = {100u, 40u, 200u, 80u, 0u, 0u, NULL};
    struct Case {
        const char *name;
        std::function<void(std::vector<Jorv_GrpxRtParams> &)> spoil;
        Int32 status;
        const char *message;
    };
    const Case cases[] = {
        {"overlap", [](std::vector<Jorv_GrpxRtParams> &v) { v[1].regParams.regionPosY = 30u; }, TRLX_EFAIL,
         " Region1 Params Check Failed.\n"},
        {"regId", [](std::vector<Jorv_GrpxRtParams> &v) { v[1].regId = 7u; }, TRLX_EOUT_OF_RANGE,
         "region ID 7 is out of range 2\n"},
        {"flags", [](std::vector<Jorv_GrpxRtParams> &v) { v[1].regParams.lastRegion = FALSE; },
         TRLX_EINVALID_PARAMS, "flagged first 0, last 0\n"},
        {"stencil", [](std::vector<Jorv_GrpxRtParams> &v) { v[1].regParams.stencilingEnable = TRUE; },
         TRLX_EBADARGS, "stenciling enable without valid point!!\n"},
        {"stencil alignment",
         [](std::vector<Jorv_GrpxRtParams> &v) {
             v[1].stenPtr = static_cast<UInt8 *>(buf(3)) + 4;
         },
         TRLX_EINVALID_PARAMS, "not on a 16-byte boundary\n"},
        {"size", [](std::vector<Jorv_GrpxRtParams> &v) { v[1].regParams.regionHeight = 0u; },
         TRLX_EINVALID_PARAMS, "region dimension can not be zero.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::debugLogClear();
        std::vector<Jorv_GrpxRtParams> v = stacked(2u);
        // Region 0 stays valid but new. If regions were stored one by one as they passed, this
        // position would remain in the channel after region 1 had been refused.
        v[0].regParams.regionPosX = 32u;     /* a change in the first region */
        v[0].stenPtr = buf(4);
        c.spoil(v);
        EXPECT_EQ(c.status, setParams(h, v, &sc, buf(5)));
        EXPECT_TRUE(logged(c.message));
        Jorv_GrpxScParams scAfter = {};
        Jorv_GrpxRtParams after[12] = {};
        Jorv_GrpxParamsList la = {0u, after, &scAfter, NULL};
        ASSERT_EQ(TRLX_SOK, ops.getParams(h, 0u, &la));
        EXPECT_EQ(0, memcmp(before, after, sizeof(after)));
        EXPECT_EQ(0, memcmp(&scBefore, &scAfter, sizeof(scAfter)));
        EXPECT_EQ(nullptr, la.clutPtr);
    }
    /* A misaligned CLUT and a missing region array are refused too. */
    EXPECT_EQ(TRLX_EINVALID_PARAMS, setParams(h, stacked(2u), NULL, static_cast<UInt8 *>(buf(5)) + 8));
    // Announces two regions without an array; the core has to refuse this before it reads the
    // first one.
    Jorv_GrpxParamsList none = {2u, NULL, NULL, NULL};
    EXPECT_EQ(TRLX_EBADARGS, task([&] { return ops.setParams(h, 0u, &none); }));
}

TEST_F(GrpxCoreTest, SetParamsBeforeSetFormatAndGetParamsRefusals)
{
    Jcore_Handle h = open();
    EXPECT_EQ(TRLX_EFAIL, setParams(h, stacked(1u)));
    EXPECT_TRUE(logged("Set the format before setting the descriptors!!\n"));
    // The format is still missing too, but the message names the empty list: the count is tested
    // before the format.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, setParams(h, {}));
    EXPECT_TRUE(logged("number of regions in this ioctl can not be zero.\n"));
    Jorv_GrpxRtParams back[12] = {};
    Jorv_GrpxParamsList l = {0u, back, NULL, NULL};
    // With nothing set yet the answer is TRLX_EFAIL, although the scaling pointer is NULL too.
    // Once parameters are set, a NULL scaling pointer gives TRLX_EBADARGS.
    EXPECT_EQ(TRLX_EFAIL, ops.getParams(h, 0u, &l));
    EXPECT_TRUE(logged("Set the parameters first!!\n"));
    Jcore_DescInfo di = {};
    sim::debugLogClear();
    EXPECT_EQ(TRLX_EFAIL, ops.getDescInfo(h, 0u, 0u, &di));
    // getDescInfo refuses without a message, unlike getParams just above.
    EXPECT_TRUE(sim::debugLogMessages().empty());
}

TEST_F(GrpxCoreTest, GetParamsReturnsTheRegionsWithTheirStencilPitchAndKeepsTheCallersCoefficients)
{
    Jcore_Handle h = openWithFormat();
    ASSERT_EQ(TRLX_SOK, createLayout(h, 4u));
    std::vector<Jorv_GrpxRtParams> r = stacked(4u);
    for (UInt32 k = 0; k < 4u; k++) {
        // Gives 32, 64, 96 and 128. No region has its stencil on; the pitches must still be kept
        // and come back with the right region.
        r[k].stenPitch = 32u * (k + 1u);
    }
    ASSERT_EQ(TRLX_SOK, setParams(h, r, NULL, buf(6)));
    Jorv_GrpxRtParams back[12] = {};
    Jorv_GrpxScCoeff mine = {};
    Jorv_GrpxScParams sc = {};
    // getParams fills the sizes of the caller's scaling record but must leave this pointer, which
    // belongs to the caller.
    sc.scCoeff = &mine;
    Jorv_GrpxParamsList l = {0u, back, &sc, NULL};
    ASSERT_EQ(TRLX_SOK, ops.getParams(h, 0u, &l));
    EXPECT_EQ(4u, l.numRegions);
    EXPECT_EQ(buf(6), l.clutPtr);
    EXPECT_EQ(&mine, sc.scCoeff);
    // The list carried no scaling, so this width is the channel's own value.
    EXPECT_EQ(720u, sc.inWidth);
    for (UInt32 k = 0; k < 4u; k++) {
        EXPECT_EQ(k, back[k].regId);
        EXPECT_EQ(32u * (k + 1u), back[k].stenPitch);
    }
    Jorv_GrpxParamsList noSc = {0u, back, NULL, NULL};
    EXPECT_EQ(TRLX_EBADARGS, ops.getParams(h, 0u, &noSc));
    Jorv_GrpxParamsList noRegions = {0u, NULL, &sc, NULL};
    EXPECT_EQ(TRLX_EBADARGS, ops.getParams(h, 0u, &noRegions));
}

TEST_F(GrpxCoreTest, AScaledRegionAboveWithAZeroInputHeightIsRefusedBeforeTheDivision)
{
    Jcore_Handle h = openWithFormat();
    ASSERT_EQ(TRLX_SOK, createLayout(h, 2u));
    Jorv_GrpxScParams sc = {100u, 40u, 100u, 80u, 0u, 0u, NULL};
    std::vector<Jorv_GrpxRtParams> r = stacked(2u);
    r[0].regParams.scEnable = TRUE;
    r[1].regParams.regionPosY = 200u;
    ASSERT_EQ(TRLX_SOK, setParams(h, r, &sc));
    /* Region 0 and the list's scaling unchanged (region 0 not tested
     * again); region 1 changes and needs region 0's scaled end line, with
     * its own scaler's input height 0. */
    Jorv_GrpxScParams zero = {100u, 0u, 100u, 80u, 0u, 0u, NULL};
    r[1].regParams.regionPosY = 210u;
    r[1].scParams = &zero;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, setParams(h, r, &sc));
    EXPECT_TRUE(logged("scaler input height 0 under region 0\n"));
    /* The same zero height as the list's scaling reaches scaled region 0,
     * which is tested again with it and refused first. */
    r[1].scParams = NULL;
    // The message for region 0 has to come from the next call.
    sim::debugLogClear();
    EXPECT_EQ(TRLX_EINVALID_PARAMS, setParams(h, r, &zero));
    EXPECT_TRUE(logged(" Region0 Params Check Failed.\n"));
}

/* An update is refused wherever a fresh channel refuses the same list: the
 * region below a changed one and every region shown with changed scaling
 * are tested again, in setParams and at run time, before anything is
 * stored. Regions 100 x 40 at lines 0 and 50; the scaling's input 100 x 40. */
TEST_F(GrpxCoreTest, AnUpdateRefusesWhatAFreshChannelRefuses)
{
    struct Case {
        const char *what;
        UInt32 posY0, height0, scaled0, outHeight;
        Int32 status;
    };
    const Case cases[] = {
        {"region 0 grows over region 1", 0u, 60u, FALSE, 40u, TRLX_EFAIL},
        {"region 0 moves over region 1", 20u, 40u, FALSE, 40u, TRLX_EFAIL},
        {"region 0 grows up to region 1", 0u, 50u, FALSE, 40u, TRLX_SOK},
        {"scaling grows region 0 over region 1", 0u, 40u, TRUE, 60u, TRLX_EFAIL},
        {"scaling keeps region 0 above region 1", 0u, 40u, TRUE, 46u, TRLX_SOK},
    };
    // Reads the channel back through getParams and also fills sc with the stored scaling, which
    // the run-time checks below compare.
    auto regionsOf = [&](Jcore_Handle h, Jorv_GrpxScParams *sc) {
        Jorv_GrpxRtParams back[12] = {};
        Jorv_GrpxParamsList l = {0u, back, sc, NULL};
        EXPECT_EQ(TRLX_SOK, ops.getParams(h, 0u, &l));
        return std::vector<Jorv_GrpxRtParams>(back, back + l.numRegions);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Scales 1:1, so the base list is accepted even where region 0 is scaled.
        Jorv_GrpxScParams baseSc = {100u, 40u, 100u, 40u, 0u, 0u, NULL};
        Jorv_GrpxScParams newSc = {100u, 40u, 100u, c.outHeight, 0u, 0u, NULL};
        std::vector<Jorv_GrpxRtParams> base = stacked(2u);
        base[0].regParams.scEnable = c.scaled0;
        std::vector<Jorv_GrpxRtParams> next = base;
        next[0].regParams.regionPosY = c.posY0;
        next[0].regParams.regionHeight = c.height0;
        // What region 0 must hold afterwards: the new parameters if the case is accepted, the old
        // ones if it is refused.
        const Jorv_GrpxRegionParams &kept = (TRLX_SOK == c.status) ? next[0].regParams : base[0].regParams;

        // The three channels sit on instances 1, 0 and 2, since each instance takes one display
        // open at a time.
        Jcore_Handle fresh = openWithFormat(1920u, 1080u, TRLX_SF_PROGRESSIVE, 1u);
        ASSERT_EQ(TRLX_SOK, createLayout(fresh, 2u));
        EXPECT_EQ(c.status, setParams(fresh, next, &newSc)) << "a fresh channel";

        Jcore_Handle upd = openWithFormat(1920u, 1080u, TRLX_SF_PROGRESSIVE, 0u);
        ASSERT_EQ(TRLX_SOK, createLayout(upd, 2u));
        ASSERT_EQ(TRLX_SOK, setParams(upd, base, &baseSc));
        EXPECT_EQ(c.status, setParams(upd, next, &newSc)) << "an update";
        Jorv_GrpxScParams sc = {};
        EXPECT_EQ(0, memcmp(&kept, &regionsOf(upd, &sc).at(0).regParams, sizeof(kept)));

        Jcore_Handle run = openWithFormat(1920u, 1080u, TRLX_SF_PROGRESSIVE, 2u);
        ASSERT_EQ(TRLX_SOK, createLayout(run, 2u));
        ASSERT_EQ(TRLX_SOK, setParams(run, base, &baseSc));
        SetMem m;
        Jcore_DescMem d = descMem(m);
        // The set must be fully programmed before the snapshot, so that a refused update can be
        // compared byte for byte.
        ASSERT_EQ(TRLX_SOK, ops.programDesc(run, 0u, 0u, &d));
        ASSERT_EQ(TRLX_SOK, ops.programReg(run, 0u, &d));
        const SetMem before = m;
        const Jorv_GrpxRtList list = {NULL, &newSc};
        // The list brings the new scaling and the record the new region 0. Both have to be tested
        // together, as the end line depends on both.
        const Jcore_GrpxRtParams rt = {&list, &next[0]};
        EXPECT_EQ(c.status, ops.updateRtMem(run, &d, 0u, &rt, 0u)) << "at run time";
        EXPECT_EQ(0, memcmp(&kept, &regionsOf(run, &sc).at(0).regParams, sizeof(kept)));
        if (TRLX_SOK != c.status) {
            EXPECT_EQ(0, memcmp(&before, &m, sizeof(m))) << "the set as it was";
            EXPECT_EQ(0, memcmp(&baseSc, &sc, sizeof(sc))) << "the scaling as it was";
        }
        /* The list's scaling alone is tested against the regions too. */
        const Jcore_GrpxRtParams scOnly = {&list, NULL};
        if (TRUE == c.scaled0) {
            EXPECT_EQ(c.status, ops.updateRtMem(run, &d, 0u, &scOnly, 0u)) << "scaling alone at run time";
        }
        // Frees the three instances for the next case, which opens them in display mode again.
        for (Jcore_Handle h : {fresh, upd, run}) {
            EXPECT_EQ(TRLX_SOK, task([&] { return ops.close(h); }));
        }
    }
}

/* The end line of a scaled region above is not taken modulo 2^32: region
 * 1's own scaling puts region 0's end 5 x 2^32 + 2 lines down, which
 * wrapped would be line 2, above region 1. */
TEST_F(GrpxCoreTest, AScaledEndLineThatWouldWrapIsRefused)
{
    Jcore_Handle h = openWithFormat();
    ASSERT_EQ(TRLX_SOK, createLayout(h, 2u));
    Jorv_GrpxScParams sc = {100u, 40u, 100u, 40u, 0u, 0u, NULL};
    // Scales one line to 2^29. Applied to the 40 lines of region 0 this gives 40 x 2^29 = 5 x
    // 2^32, whose low 32 bits are zero, so the sum needs more than 32 bits.
    Jorv_GrpxScParams tall = {100u, 1u, 100u, 0x20000000u, 0u, 0u, NULL};
    std::vector<Jorv_GrpxRtParams> r = stacked(2u);
    r[0].regParams.scEnable = TRUE;
    r[1].regParams.regionPosY = 100u;
    r[1].scParams = &tall;
    EXPECT_EQ(TRLX_EFAIL, setParams(h, r, &sc));
    EXPECT_TRUE(logged(" Region1 Params Check Failed.\n"));
    r[1].scParams = NULL;
    EXPECT_EQ(TRLX_SOK, setParams(h, r, &sc));
}

/* Close gives every object back and answers the first failure as a status
 * (not a sum of failures): two channel objects that are not the pool's. */
TEST_F(GrpxCoreTest, CloseGivesEverythingBackAndAnswersTheFirstFailure)
{
    Jcore_Handle h = open(2u, JCORE_OPMODE_MEMORY, 3u);
    ASSERT_NE(nullptr, h);
    Jcore_GrpxHandleObj *hObj = static_cast<Jcore_GrpxHandleObj *>(h);
    static Jcore_GrpxChObj stray[2];
    // The real pool objects are kept aside, because the handle no longer refers to them after the
    // swap. They are given back at the end, or the pool would stay two short.
    Jcore_GrpxChObj *taken[2] = {hObj->chObjs[0], hObj->chObjs[2]};
    // The strays take places 0 and 2, so the valid object sits between two failures. Close has to
    // go on after the first failure to reach it.
    hObj->chObjs[0] = &stray[0];
    hObj->chObjs[2] = &stray[1];
    const UInt32 freeBefore = GrpxChanPoolParams.numFreeElem;
    // Two of the three returns fail. Adding the statuses up would give twice TRLX_EFAIL, which a
    // caller could not recognise.
    EXPECT_EQ(TRLX_EFAIL, task([&] { return ops.close(h); }));
    EXPECT_TRUE(logged("Grpx Free Memory Failed!!\n"));
    EXPECT_EQ(freeBefore + 1u, GrpxChanPoolParams.numFreeElem) << "the pool's object went back";
    EXPECT_EQ(0u, GrpxInstObjects[2].openCnt) << "and the handle";
    EXPECT_NE(nullptr, open(2u)) << "the instance opens in another mode";
    EXPECT_EQ(TRLX_SOK, task([&] { return jcoreGrpxFreeChObj(taken, 2u); }));
}

TEST_F(GrpxCoreTest, LineSkipFollowsMergedInterlacedFieldsAndPriorityTheMode)
{
    struct Case {
        Jcore_OpMode mode;
        UInt32 scan, merged, skip, prio;
    };
    // Only an interlaced source with merged fields skips a line. Interlaced but separate fields do
    // not, nor does a progressive source flagged as merged. The priority follows the mode: 1 for
    // display and 7 for memory.
    const Case cases[] = {
        {JCORE_OPMODE_DISPLAY, TRLX_SF_INTERLACED, TRUE, JORVHAL_VPDMA_LS_2, 1u},
        {JCORE_OPMODE_DISPLAY, TRLX_SF_INTERLACED, FALSE, JORVHAL_VPDMA_LS_1, 1u},
        {JCORE_OPMODE_DISPLAY, TRLX_SF_PROGRESSIVE, TRUE, JORVHAL_VPDMA_LS_1, 1u},
        {JCORE_OPMODE_MEMORY, TRLX_SF_PROGRESSIVE, FALSE, JORVHAL_VPDMA_LS_1, 7u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.merged + 2u * c.prio);
        // Memory mode gets two channels, so that a frame can name channel 1 as valid and channel 2
        // as the first one out of range.
        Jcore_Handle h = open(0u, c.mode, (JCORE_OPMODE_MEMORY == c.mode) ? 2u : 1u);
        ASSERT_NE(nullptr, h);
        Jcore_Format f = {};
        ASSERT_EQ(TRLX_SOK, ops.getFormat(h, 0u, &f));
        f.frameWidth = 1920u;
        f.frameHeight = 1080u;
        f.fmt.scanFormat = c.scan;
        f.secScanFmt = c.scan;
        f.fmt.fieldMerged[0] = c.merged;
        ASSERT_EQ(TRLX_SOK, ops.setFormat(h, 0u, &f));
        ASSERT_EQ(TRLX_SOK, setParams(h, stacked(1u), NULL, buf(7)));
        SetMem m;
        Jcore_DescMem d = descMem(m);
        ASSERT_EQ(TRLX_SOK, ops.programDesc(h, 0u, 0u, &d));
        const sim::VpdmaDesc g = decodeSlot(m.in[2])[0];
        // The odd and the even skip are set alike, whichever field comes.
        EXPECT_EQ(c.skip, JorvHal_VpdmaDdOddSkip::get(g.words[0]));
        EXPECT_EQ(c.skip, JorvHal_VpdmaDdEvenSkip::get(g.words[0]));
        EXPECT_EQ(c.prio, JorvHal_VpdmaDdPriority::get(g.words[3]));
        const sim::VpdmaDesc clut = decodeSlot(m.in[0])[0];
        EXPECT_EQ(c.prio, JorvHal_VpdmaDdPriority::get(clut.words[3])) << "the CLUT's priority is the regions'";
        EXPECT_EQ(Jorv_ptrToAddr(buf(7)), clut.address);
        if (JCORE_OPMODE_MEMORY == c.mode) {
            /* Outside display mode the frame names its channel. */
            TRLX_Frame frame = {};
            frame.addr[0][0] = buf(8);
            frame.channelNum = 2u;
            EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops.updateDesc(h, &d, &frame, 0u));
            frame.channelNum = 1u;
            EXPECT_EQ(TRLX_SOK, ops.updateDesc(h, &d, &frame, 0u)) << "channels share one configuration";
        }
        EXPECT_EQ(TRLX_SOK, task([&] { return ops.close(h); }));
    }
}

TEST_F(GrpxCoreTest, TheFrameStartEventGoesToTheStencilAndDataClients)
{
    Jcore_Handle h = openWithFormat();
    EXPECT_EQ(TRLX_EFAIL, ops.setFsEvent(h, 0u, JORVHAL_VPDMA_FSEVENT_HDMI_FID, NULL));
    EXPECT_TRUE(logged("Set the Params before setting the frame start event!!\n"));
    ASSERT_EQ(TRLX_SOK, setParams(h, stacked(1u)));
    // The log must hold nothing but the writes of the next call, as exactly two are expected.
    sim::busClearLog();
    ASSERT_EQ(TRLX_SOK, ops.setFsEvent(h, 0u, JORVHAL_VPDMA_FSEVENT_DVO2_FID, NULL));
    const UInt32 sten = JorvHal_vpdmaGetClientRegAddr(JORVHAL_VPDMA_CHANNEL_STENCIL0);
    const UInt32 data = JorvHal_vpdmaGetClientRegAddr(JORVHAL_VPDMA_CHANNEL_GRPX0);
    const auto &log = sim::busWriteLog();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(sten, log[0].addr);
    // The stencil client waits for its channel to become active whatever event is asked for. Only
    // the data client gets the caller's event. The event field starts at bit 10.
    EXPECT_EQ((UInt32)JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE << 10, log[0].value);
    EXPECT_EQ(data, log[1].addr);
    EXPECT_EQ((UInt32)JORVHAL_VPDMA_FSEVENT_DVO2_FID << 10, log[1].value);
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops.setFsEvent(h, 1u, JORVHAL_VPDMA_FSEVENT_DVO2_FID, NULL));
}

/* ------------------------------------------------------------ programReg */

TEST_F(GrpxCoreTest, ProgramRegWritesTheFrameWords)
{
    // Word 1 holds the width in its upper half and the height in its lower half. An interlaced
    // frame of 1080 lines is written as 540, and an odd height of 481 as 480.
    const struct {
        UInt32 h, scan, word1;
        bool interlaced;
    } cases[] = {
        {1080u, TRLX_SF_INTERLACED, 540u | (1920u << 16), true},
        {481u, TRLX_SF_PROGRESSIVE, 480u | (1920u << 16), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.h);
        Jcore_Handle h = openWithFormat(1920u, c.h, c.scan);
        ASSERT_EQ(TRLX_SOK, setParams(h, stacked(1u)));
        SetMem m;
        Jcore_DescMem d = descMem(m);
        // Filled with ones so that cleared bits can be seen; it must follow descMem, which lays
        // down the 0xEE pattern.
        m.ovly[3] = 0xFFFFFFFFu;
        ASSERT_EQ(TRLX_SOK, ops.programReg(h, 0u, &d));
        EXPECT_EQ(c.word1, m.ovly[1]);
        // Interlaced replaces the whole word with bit 30 alone, while progressive clears bit 30
        // and leaves the others as they were.
        EXPECT_EQ(c.interlaced ? 0x40000000u : 0xBFFFFFFFu, m.ovly[3]);
        EXPECT_EQ(0xEEEEEEEEu, m.ovly[0]) << "other frame words are left";
        EXPECT_EQ(TRLX_SOK, task([&] { return ops.close(h); }));
    }
}

TEST_F(GrpxCoreTest, ProgramRegRatiosAndCoefficientSets)
{
    struct Case {
        UInt32 in, out, ratio, set;
    };
    // The ratio is input / output with 0x800 for 1:1, so 500 to 400 gives 1.25 x 0x800 = 0x0A00.
    // The set follows from the ratio. Beyond the range of the downscaling sets, at 2000 to 400 =
    // 0x2800, the upscaling set is used.
    const Case cases[] = {
        {400u, 400u, 0x0800u, GRPX_SC_AF},      {200u, 400u, 0x0400u, GRPX_SC_US_SET},
        {500u, 400u, 0x0A00u, GRPX_SC_DS_SET_3}, {600u, 400u, 0x0C00u, GRPX_SC_DS_SET_2},
        {800u, 400u, 0x1000u, GRPX_SC_DS_SET_2}, {1000u, 400u, 0x1400u, GRPX_SC_DS_SET_1},
        {1200u, 400u, 0x1800u, GRPX_SC_DS_SET_0}, {1600u, 400u, 0x2000u, GRPX_SC_DS_SET_0},
        {2000u, 400u, 0x2800u, GRPX_SC_US_SET},
    };
    Jcore_Handle h = openWithFormat();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        // Both directions get the same sizes but different last values, 3 and 5, so swapped words
        // would be found.
        Jorv_GrpxScParams sc = {c.in, c.in, c.out, c.out, 3u, 5u, NULL};
        ASSERT_EQ(TRLX_SOK, setParams(h, stacked(1u), &sc));
        SetMem m;
        Jcore_DescMem d = descMem(m);
        ASSERT_EQ(TRLX_SOK, ops.programReg(h, 0u, &d));
        EXPECT_EQ(c.ratio | (3u << 16), m.ovly[4 + 20]);
        EXPECT_EQ(c.ratio | (5u << 16), m.ovly[4 + 40]);
        EXPECT_EQ(c.set, JorvHal_grpxScSetForRatio(c.ratio));
        /* Same coefficient words as the module writes for this set. */
        alignas(16) UInt32 ref[JORVHAL_GRPX_ATTR_OVLY_WORDS] = {};
        // Builds the reference with the module itself on zeroed memory, so the core's words are
        // compared without repeating the coefficient tables here.
        ASSERT_EQ(0, JorvHal_grpxSetScParams(init_[0].grpxHandle, &sc, ref));
        // Compares words 4 to 24, that is the first table with its ratio word at 4 + 20. The next
        // line covers words 28 to 44 with the second ratio word at 4 + 40. Words 25 to 27 lie
        // between them.
        EXPECT_EQ(0, memcmp(&ref[4], &m.ovly[4], 21u * 4u));
        EXPECT_EQ(0, memcmp(&ref[4 + 24], &m.ovly[4 + 24], 17u * 4u));
        EXPECT_EQ(0xEEEEEEEEu, m.ovly[4 + 21]) << "words between the tables are left";
        if (GRPX_SC_AF == c.set) {
            /* The 1:1 horizontal filter passes the centre tap (row 3, written second). */
            EXPECT_EQ(0x100u, m.ovly[4 + 4] & 0xFFFFu);
        }
    }
    Jorv_GrpxScParams zero = {0u, 40u, 100u, 40u, 0u, 0u, NULL};
    // An input width of 0 passes setParams with an unscaled region. programReg refuses it when the
    // scaler words are to be written.
    ASSERT_EQ(TRLX_SOK, setParams(h, stacked(1u), &zero));
    SetMem m;
    Jcore_DescMem d = descMem(m);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops.programReg(h, 0u, &d));
    EXPECT_TRUE(logged("Update scaling coeff failed.\n"));
}

/* ------------------------------------------------------------ per frame */

TEST_F(GrpxCoreTest, UpdateMultiDescFeedsOneFramePerRegion)
{
    Jcore_Handle h = openWithFormat();
    ASSERT_EQ(TRLX_SOK, createLayout(h, 4u));
    ASSERT_EQ(TRLX_SOK, setParams(h, stacked(4u)));
    SetMem m;
    Jcore_DescMem d = descMem(m);
    ASSERT_EQ(TRLX_SOK, ops.programDesc(h, 0u, 0u, &d));
    TRLX_Frame frames[8] = {};
    TRLX_FrameList list = {};
    for (UInt32 k = 0; k < 8u; k++) {
        // The updates below pass field 1, so the addresses go in the second field's place. The one
        // in field 0 stays NULL.
        frames[k].addr[1][0] = buf(10 + k);
        list.frames[k] = &frames[k];
    }
    auto dataAddr = [&](UInt32 r) {
        return decodeSlot((0u == r) ? m.in[2] : m.multi[2 * (r - 1) + 1])[0].address;
    };

    list.numFrames = 3u;
    UInt32 used = 0u;
    const SetMem before = m;
    // Three frames cannot feed four regions. The call must fail before it writes the first slot or
    // touches the counter.
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops.updateMultiDesc(h, 0u, &d, &list, 1u, 0u, &used));
    EXPECT_TRUE(logged("Num frames not sufficient for required multi window mode!!\n"));
    EXPECT_EQ(0, memcmp(&before, &m, sizeof(m)));
    EXPECT_EQ(0u, used);

    list.numFrames = 6u;
    // The last two arguments are the index of the first frame and the caller's counter. Four
    // regions take frames 0 to 3, and the two left over are not counted.
    ASSERT_EQ(TRLX_SOK, ops.updateMultiDesc(h, 0u, &d, &list, 1u, 0u, &used));
    EXPECT_EQ(4u, used) << "only the regions are counted";
    ASSERT_EQ(TRLX_SOK, ops.updateMultiDesc(h, 0u, &d, &list, 1u, 2u, &used));
    // The counter is added to, not set: 4 from the first call and 4 from this one. Starting at
    // frame 2 does not enter into it, so callers must zero it themselves.
    EXPECT_EQ(8u, used);
    for (UInt32 r = 0; r < 4u; r++) {
        // Frame k carries buf(10 + k) and the list is read from frame 2, so region 0 gets buf(12)
        // and region 3 gets buf(15).
        EXPECT_EQ(Jorv_ptrToAddr(buf(12 + r)), dataAddr(r)) << "frame " << 2 + r << " feeds region " << r;
        EXPECT_EQ(1u, decodeSlot((0u == r) ? m.in[2] : m.multi[2 * (r - 1) + 1])[0].fieldId);
    }

    /* A misaligned or missing frame anywhere in the range: nothing written. */
    const SetMem kept = m;
    // Frame 5 is the last of the range 2 to 5 and feeds region 3, so the whole range has to be
    // looked at before anything is written.
    frames[5].addr[1][0] = static_cast<UInt8 *>(buf(15)) + 4;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops.updateMultiDesc(h, 0u, &d, &list, 1u, 2u, &used));
    // Frame 5 is still misaligned, but the missing frame 4 comes first and decides the status.
    list.frames[4] = NULL;
    EXPECT_EQ(TRLX_EBADARGS, ops.updateMultiDesc(h, 0u, &d, &list, 1u, 2u, &used));
    EXPECT_EQ(0, memcmp(&kept, &m, sizeof(m)));
    EXPECT_EQ(8u, used);
    // The start index lies far beyond the six frames of the list and has to be refused before the
    // list is read there.
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops.updateMultiDesc(h, 0u, &d, &list, 1u, 64u, &used));

    /* The one-region update refuses a multi-region channel. */
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops.updateDesc(h, &d, &frames[0], 0u));
    EXPECT_TRUE(logged("Update non-region based desc fn in region-based mode!!\n"));
}

TEST_F(GrpxCoreTest, UpdateDescPatchesTheStencilAndTheDataAddress)
{
    Jcore_Handle h = openWithFormat();
    Jorv_GrpxRtParams g = region(0u, 1u, 0u, 0u, 100u, 40u);
    g.regParams.stencilingEnable = TRUE;
    g.stenPtr = buf(20);
    g.stenPitch = 16u;
    ASSERT_EQ(TRLX_SOK, setParams(h, {g}));
    SetMem m;
    Jcore_DescMem d = descMem(m);
    ASSERT_EQ(TRLX_SOK, ops.programDesc(h, 0u, 0u, &d));
    TRLX_Frame frame = {};
    frame.addr[0][0] = buf(21);
    ASSERT_EQ(TRLX_SOK, ops.updateDesc(h, &d, &frame, 0u));
    // The stencil address comes from the region's parameters and the data address from the frame,
    // so a frame carries no stencil buffer.
    EXPECT_EQ(Jorv_ptrToAddr(buf(20)), decodeSlot(m.in[1])[0].address);
    EXPECT_EQ(Jorv_ptrToAddr(buf(21)), decodeSlot(m.in[2])[0].address);
    frame.addr[0][0] = static_cast<UInt8 *>(buf(22)) + 2;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops.updateDesc(h, &d, &frame, 0u));
    // The refused frame must leave the address of the last good one.
    EXPECT_EQ(Jorv_ptrToAddr(buf(21)), decodeSlot(m.in[2])[0].address);
    TRLX_FrameList list = {};
    list.numFrames = 1u;
    list.frames[0] = &frame;
    UInt32 used = 0u;
    // The counterpart of the refusal for several regions: a channel that shows one region takes
    // updateDesc only.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops.updateMultiDesc(h, 0u, &d, &list, 0u, 0u, &used));
    EXPECT_TRUE(logged("Update region-based desc fn called in non-region based mode!!\n"));
}

/* ------------------------------------------------------------ run time */

class GrpxRtTest : public GrpxCoreTest {
protected:
    void SetUp() override
    {
        GrpxCoreTest::SetUp();
        h_ = openWithFormat();
        ASSERT_EQ(TRLX_SOK, createLayout(h_, 2u));
        ASSERT_EQ(TRLX_SOK, setParams(h_, stacked(2u), &sc_));
        // d_ points into m_, which is a member for that reason: both live as long as the test.
        d_ = descMem(m_);
        ASSERT_EQ(TRLX_SOK, ops.programDesc(h_, 0u, 0u, &d_));
        ASSERT_EQ(TRLX_SOK, ops.programReg(h_, 0u, &d_));
    }
    // Returns the scaling the channel holds, not what was last written to the attribute words. The
    // two can differ after a run-time change without region parameters.
    Jorv_GrpxScParams scOf()
    {
        Jorv_GrpxRtParams back[12] = {};
        Jorv_GrpxScParams sc = {};
        Jorv_GrpxParamsList l = {0u, back, &sc, NULL};
        EXPECT_EQ(TRLX_SOK, ops.getParams(h_, 0u, &l));
        return sc;
    }
    // Either pointer may be NULL: no list leaves CLUT and scaling alone, and no region record
    // leaves the region parameters alone.
    Int32 rt(const Jorv_GrpxRtList *list, const Jorv_GrpxRtParams *g, UInt32 regIdx)
    {
        const Jcore_GrpxRtParams p = {list, g};
        return ops.updateRtMem(h_, &d_, 0u, &p, regIdx);
    }

    Jorv_GrpxScParams sc_ = {720u, 480u, 720u, 480u, 0u, 0u, NULL};
    Jcore_Handle h_ = NULL;
    SetMem m_;
    Jcore_DescMem d_ = {};
};

TEST_F(GrpxRtTest, ARegionIndexOutOfRangeIsRefused)
{
    // Two regions are shown, so index 2 is the first one out of range. It is refused even though
    // no change is passed.
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops.updateRtMem(h_, &d_, 0u, NULL, 2u));
    EXPECT_TRUE(logged("region ID 2 is out of range 2\n"));
    EXPECT_TRUE(logged("Core update RT params failed.\n "));
}

TEST_F(GrpxRtTest, ARefusedChangeChangesNothing)
{
    Jorv_GrpxScParams newSc = {720u, 480u, 360u, 240u, 0u, 0u, NULL};
    // Each call below pairs one bad part with good ones. Here the scaling is valid beside a
    // misaligned CLUT; the other list is valid as a whole and fails on its region record. No good
    // part may be stored or written.
    const Jorv_GrpxRtList badClut = {static_cast<UInt8 *>(buf(30)) + 4, &newSc};
    const Jorv_GrpxRtList goodClut = {buf(30), &newSc};
    Jorv_GrpxRtParams badId = region(1u, 2u, 16u, 50u, 100u, 40u);
    badId.regId = 5u;
    const SetMem before = m_;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, rt(&badClut, NULL, 0u));
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, rt(&goodClut, &badId, 0u));
    EXPECT_TRUE(logged("region ID 5 is out of range 2\n"));
    EXPECT_EQ(0, memcmp(&before, &m_, sizeof(m_)));
    { const Jorv_GrpxScParams now = scOf(); EXPECT_EQ(0, memcmp(&sc_, &now, sizeof(sc_))); }
    Jorv_GrpxRtParams back[12] = {};
    Jorv_GrpxScParams sc = {};
    Jorv_GrpxParamsList l = {0u, back, &sc, NULL};
    ASSERT_EQ(TRLX_SOK, ops.getParams(h_, 0u, &l));
    EXPECT_EQ(nullptr, l.clutPtr);
}

TEST_F(GrpxRtTest, NoRecordRewritesOnlyThatRegionsSlots)
{
    SetMem fresh = m_;
    // Covers both slots of region 1, 32 bytes for the stencil and 32 for the data, and with the
    // lines after it everything else in use. What reappears was written by the update.
    memset(m_.multi[0], 0xEE, 64);
    memset(m_.in[0], 0xEE, 32);
    memset(m_.in[1], 0xEE, 32);
    memset(m_.in[2], 0xEE, 32);
    memset(m_.ovly, 0xEE, sizeof(m_.ovly));
    // Without parameters the slots of region 1 are rebuilt from what the channel has stored, so
    // they must equal the ones programDesc wrote.
    ASSERT_EQ(TRLX_SOK, ops.updateRtMem(h_, &d_, 0u, NULL, 1u));
    EXPECT_EQ(0, memcmp(fresh.multi[0], m_.multi[0], 64));
    for (UInt8 b : m_.in[0]) {
        ASSERT_EQ(0xEEu, b) << "no CLUT slot";
    }
    for (UInt8 b : m_.in[2]) {
        ASSERT_EQ(0xEEu, b) << "no other region";
    }
    EXPECT_EQ(0xEEEEEEEEu, m_.ovly[4 + 20]) << "no scaler words";
}

TEST_F(GrpxRtTest, AListWithCLUTAndScalingOnly)
{
    // Halves both directions, so the ratio is 720 / 360 x 0x800 = 0x1000, which is looked for in
    // the scaler word below.
    Jorv_GrpxScParams newSc = {720u, 480u, 360u, 240u, 0u, 0u, NULL};
    const Jorv_GrpxRtList list = {buf(31), &newSc};
    ASSERT_EQ(TRLX_SOK, rt(&list, NULL, 0u));
    auto clut = decodeSlot(m_.in[0]);
    ASSERT_EQ(1u, clut.size());
    EXPECT_EQ((UInt32)JORVHAL_VPDMA_CHANNEL_CLUT0, clut[0].channel);
    EXPECT_EQ(1024u, clut[0].transferWidth);
    EXPECT_EQ(Jorv_ptrToAddr(buf(31)), clut[0].address);
    EXPECT_EQ(1u, JorvHal_VpdmaDdPriority::get(clut[0].words[3])) << "the regions' priority";
    EXPECT_EQ(0x1000u, m_.ovly[4 + 20] & 0x7FFFu) << "the list's scaling is written";
    { const Jorv_GrpxScParams now = scOf(); EXPECT_EQ(0, memcmp(&sc_, &now, sizeof(sc_))) << "but not kept without region parameters"; }

    /* With region parameters the scaling is kept and the region moves. */
    Jorv_GrpxRtParams g = region(1u, 2u, 48u, 60u, 100u, 40u);
    // Region 1 moves from x = 16 to 48. Its data slot is the second of the further slots, which is
    // where the new position must show.
    ASSERT_EQ(TRLX_SOK, rt(&list, &g, 1u));
    EXPECT_EQ(360u, scOf().outWidth);
    EXPECT_EQ(48u, decodeSlot(m_.multi[1])[0].startX);
}
TEST_F(GrpxRtTest, AStencilWithoutAnyBufferIsRefusedAtRunTime)
{
    Jorv_GrpxRtParams g = region(1u, 2u, 16u, 50u, 100u, 40u);
    g.regParams.stencilingEnable = TRUE;
    g.stenPitch = 16u;
    // Neither the new record nor the stored region has a stencil buffer, so nothing could be
    // fetched.
    EXPECT_EQ(TRLX_EBADARGS, rt(NULL, &g, 1u));
    EXPECT_TRUE(logged("stenciling enable without valid point!!\n"));
}

/* ------------------------------------------------------------ errors */

TEST_F(GrpxCoreTest, ThePipelineErrorIsRecordedAndItsClientWordsPrinted)
{
    // Word 0 carries single flags in bits 3, 5 and 7 and the region number 3 from bit 8 on. Word 2
    // has the width 640 in the upper half and the height 120 in the lower. The two log lines at
    // the end show them decoded.
    const UInt32 words[4] = {(1u << 3) | (1u << 5) | (1u << 7) | (3u << 8), 0u, (640u << 16) | 120u, 0u};
    sim::vpdma().setClientDebug(32u, words);
    sim::busClearLog();
    sim::intc().raiseWrapperEvent(1u, 16u + JEM_EE_GRPX1);
    (void)sim::runUntilQuiet();
    // Only the instance whose event was raised is marked; its neighbour must stay clear.
    EXPECT_EQ((UInt32)TRUE, GrpxInstObjects[1].grpxReset);
    EXPECT_EQ((UInt32)FALSE, GrpxInstObjects[0].grpxReset);
    bool addr = false;
    for (const sim::BusWrite &w : sim::busWriteLog()) {
        if (w.addr == sim::VpdmaModel::BASE + JORVHAL_VPDMA_VPI_CTL_ADDRESS_OFFSET) {
            // Plain assignment, so the last write to this register decides. The handler has to
            // select client 32, the one given debug words above, in the top byte before it reads
            // them.
            addr = (w.value == ((32u << 24) | 4u));
        }
    }
    EXPECT_TRUE(addr);
    EXPECT_TRUE(logged("flush 1, cfgErr 0, eol 1, eof 0\n"));
    EXPECT_TRUE(logged("faultyPos 1, regID 3, w(640)xh(120)\n"));
}

/* A plane whose every frame fails raises an error a frame: the handler
 * prints one a second, and then how many it left out. */
TEST_F(GrpxCoreTest, PipelineErrorsArePrintedAtMostOnceASecondWithTheCountLeftOut)
{
    const UInt32 words[4] = {(1u << 3) | (3u << 8), 0u, (640u << 16) | 120u, 0u};
    sim::vpdma().setClientDebug(32u, words);
    // Counts over the whole log text, so the numbers add up over the test: the second printout is
    // found as 2, not 1.
    auto lines = [](const std::string &what) {
        size_t n = 0;
        const std::string &log = sim::debugLogText();
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) {
            n++;
        }
        return n;
    };
    auto raise = [] {
        sim::intc().raiseWrapperEvent(1u, 16u + JEM_EE_GRPX1);
        (void)sim::runUntilQuiet();
        sim::advance(16u); /* a frame period apart */
    };
    sim::debugLogClear();
    // Thirty errors 16 units apart span 480, less than the 1000 after which printing is allowed
    // again. So the first is printed and 29 are held back.
    for (UInt32 i = 0; i < 30u; i++) {
        raise();
    }
    // Holding back the printout must not hold back the mark that the instance needs its reset.
    EXPECT_EQ((UInt32)TRUE, GrpxInstObjects[1].grpxReset);
    EXPECT_EQ(1u, lines("faultyPos 0, regID 3, w(640)xh(120)\n")) << sim::debugLogText();
    EXPECT_EQ(1u, lines("flush 1, cfgErr 0, eol 0, eof 0\n"));
    sim::advance(1000u);
    // The first error after the pause is printed together with the number held back, 30 - 1 = 29.
    raise();
    EXPECT_EQ(2u, lines("faultyPos 0, regID 3, w(640)xh(120)\n"));
    EXPECT_EQ(1u, lines("29 pipeline errors not printed since the last\n")) << sim::debugLogText();
}

/* ------------------------------------------------------------ objects */

TEST_F(GrpxCoreTest, OpenModesHandlesAndThePoolOfFortyEightChannels)
{
    Jcore_Handle d = open(1u);
    ASSERT_NE(nullptr, d);
    // A display instance takes no second open, not even in the same mode.
    EXPECT_EQ(nullptr, open(1u));
    EXPECT_TRUE(logged("Already opened mode and requested mode not matching!!\n"));
    EXPECT_TRUE(logged("Channel allocation failed!!\n"));
    EXPECT_EQ(TRLX_SOK, task([&] { return ops.close(d); }));

    std::vector<Jcore_Handle> hs;
    for (UInt32 k = 0; k < 4u; k++) {
        // 4 x 11 = 44 of the 48 channels. The fifth open then fails for want of a handle although
        // four channels are free.
        hs.push_back(open(1u, JCORE_OPMODE_MEMORY, 11u));
        ASSERT_NE(nullptr, hs.back());
    }
    EXPECT_EQ(nullptr, open(1u, JCORE_OPMODE_MEMORY, 1u)) << "four handles";
    EXPECT_EQ(nullptr, open(1u, JCORE_OPMODE_DISPLAY, 1u));
    sim::debugLogClear();
    // Needs five channels and finds four, so contexts 0 to 3 get theirs and context 4 fails. The
    // four channels, the handle and the mode must all be given back, as the next checks show.
    EXPECT_EQ(nullptr, open(2u, JCORE_OPMODE_MEMORY, 5u)) << "44 of 48 channels taken";
    EXPECT_TRUE(logged("Channel Object memory alloc failed for context 4!!\n"));
    EXPECT_EQ(4u, GrpxChanPoolParams.numFreeElem);
    EXPECT_EQ(4u, GrpxInstObjects[2].hObjsPoolParams.numFreeElem);
    EXPECT_EQ((UInt8)JCORE_OPMODE_INVALID, GrpxInstObjects[2].curMode);
    for (Jcore_Handle h : hs) {
        EXPECT_EQ(TRLX_SOK, task([&] { return ops.close(h); }));
    }
    EXPECT_EQ(48u, GrpxChanPoolParams.numFreeElem);
    // The instance was in memory mode until its last handle was closed. Only then may it be opened
    // for display.
    Jcore_Handle again = open(1u, JCORE_OPMODE_DISPLAY, 1u);
    ASSERT_NE(nullptr, again);
    Jcore_Property p = {};
    ASSERT_EQ(TRLX_SOK, ops.getProperty(again, &p));
    EXPECT_EQ(3u, p.numInstance);
    EXPECT_EQ(JCORE_TYPE_GRPX, p.name);

    // Called with a handle still open; an open after it has to return NULL.
    ASSERT_EQ(TRLX_SOK, Jcore_grpxDeInit());
    EXPECT_EQ(nullptr, open(0u)) << "de-initialised";
}

TEST_F(GrpxCoreTest, TheTableSlotsAreTheGraphicsCoresOwn)
{
    // These operations do not exist for graphics, so code that works through the common table has
    // to test them for NULL before a call.
    EXPECT_EQ(nullptr, ops.setMultiWinCfg);
    EXPECT_EQ(nullptr, ops.deleteLayout);
    EXPECT_EQ(nullptr, ops.control);
    EXPECT_EQ(nullptr, ops.getDeiCtxInfo);
    EXPECT_EQ(nullptr, ops.updateContext);
    EXPECT_EQ(nullptr, ops.programScCoeff);
    EXPECT_EQ(nullptr, ops.updateMode);
    EXPECT_EQ(nullptr, ops.getScFactorConfig);
    EXPECT_NE(nullptr, ops.createLayout);
    EXPECT_NE(nullptr, ops.updateMultiDesc);
    EXPECT_NE(nullptr, ops.updateRtMem);
    /* 50 formats, each mapped once. */
    for (UInt32 i = 0; i < JCORE_GRPX_NUM_DATA_FORMATS; i++) {
        // Compares the address of the entry, not its contents. If two entries had the same format,
        // the search would return one of them for both indices and the other index would fail.
        EXPECT_EQ(&JorvDdrDataTable[i], jcoreGrpxFindFormat(JorvDdrDataTable[i].dataFormat));
    }
    EXPECT_EQ(nullptr, jcoreGrpxFindFormat(TRLX_DF_YUV422I_YUYV));
}

} // namespace
