/*
 * Video display driver, the routines every path shares: core configuration,
 * the slicing of a layout's descriptor memory and the scan-out buffer check,
 * on a fake path core that logs every call the driver makes and answers what
 * the test gives it.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/src/jorv_hostMem.h"
#include "common/src/jorv_utils.h"
#include "core/src/jcore_dei.h"
#include "drivers/display/src/jorv_displayPriv.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "trlx.h"

namespace {

/* ------------------------------------------------------------ fake core */

struct Call {
    std::string op;
    UInt32 chNum;
    UInt32 layoutId;
    const Jcore_DescMem *descMem;
};

struct FakeCore {
    Jcore_Name name = JCORE_TYPE_BP;
    Jcore_Format fmt = {};     /* what getFormat answers; setFormat stores here */
    Jcore_DeiParams prms = {}; /* what getParams answers; setParams stores here */
    Jcore_DescInfo info = {};
    UInt32 failProgramDesc = 0u; /* fail the nth programDesc (0: none) */
    Int32 setStatus = TRLX_SOK;
    UInt32 programs = 0u;
    Jcore_DescMem programmed[2] = {}; /* what each programDesc was given */
    std::vector<Call> log;
};
FakeCore *gCore = nullptr;

Jcore_Handle kHandle = reinterpret_cast<Jcore_Handle>(0x1234u);

void logCall(const char *op, UInt32 ch = 0u, UInt32 layout = 0u, const Jcore_DescMem *m = nullptr)
{
    gCore->log.push_back(Call{op, ch, layout, m});
}

Int32 fakeGetProperty(Jcore_Handle, Jcore_Property *p)
{
    logCall("getProperty");
    *p = Jcore_Property();
    p->name = gCore->name;
    return TRLX_SOK;
}
Int32 fakeGetFormat(Jcore_Handle, UInt32 ch, Jcore_Format *f)
{
    logCall("getFormat", ch);
    *f = gCore->fmt;
    return TRLX_SOK;
}
Int32 fakeSetFormat(Jcore_Handle, UInt32 ch, const Jcore_Format *f)
{
    logCall("setFormat", ch);
    if (TRLX_SOK == gCore->setStatus) {
        gCore->fmt = *f;
    }
    return gCore->setStatus;
}
Int32 fakeGetParams(Jcore_Handle, UInt32 ch, void *p)
{
    logCall("getParams", ch);
    *static_cast<Jcore_DeiParams *>(p) = gCore->prms;
    return TRLX_SOK;
}
Int32 fakeSetParams(Jcore_Handle, UInt32 ch, const void *p)
{
    logCall("setParams", ch);
    if (TRLX_SOK == gCore->setStatus) {
        gCore->prms = *static_cast<const Jcore_DeiParams *>(p);
    }
    return gCore->setStatus;
}
Int32 fakeGetDescInfo(Jcore_Handle, UInt32 ch, UInt32 layout, Jcore_DescInfo *info)
{
    logCall("getDescInfo", ch, layout);
    *info = gCore->info;
    return TRLX_SOK;
}
Int32 fakeProgramDesc(Jcore_Handle, UInt32 ch, UInt32 layout, const Jcore_DescMem *m)
{
    logCall("programDesc", ch, layout, m);
    if (gCore->programs < 2u) {
        gCore->programmed[gCore->programs] = *m;
    }
    gCore->programs++;
    return (gCore->programs == gCore->failProgramDesc) ? TRLX_EFAIL : TRLX_SOK;
}

const Jcore_Ops kFakeOps = [] {
    Jcore_Ops o = {};
    o.getProperty = fakeGetProperty;
    o.getFormat = fakeGetFormat;
    o.setFormat = fakeSetFormat;
    o.getParams = fakeGetParams;
    o.setParams = fakeSetParams;
    o.getDescInfo = fakeGetDescInfo;
    o.programDesc = fakeProgramDesc;
    return o;
}();

std::vector<std::string> ops()
{
    std::vector<std::string> out;
    for (const Call &c : gCore->log) {
        out.push_back(c.op);
    }
    return out;
}

class DdrvPrivTest : public SimTest {
protected:
    void SetUp() override
    {
        gCore = &core;
        sim::installHostMemHook();
        Int32 st = -1;
        ASSERT_TRUE(sim::runInTask([&] { st = JorvUtils_init(NULL); }));
        ASSERT_EQ(TRLX_SOK, st);
        obj.coreOps = &kFakeOps;
        obj.coreHandle = kHandle;
        obj.memType = 0u;
        mode(1920u, 1080u, TRLX_SF_PROGRESSIVE);
    }
    void TearDown() override { gCore = nullptr; }

    void mode(UInt32 w, UInt32 h, UInt32 scan)
    {
        TRLX_ModeInfo &m = obj.dcPathInfo.modeInfo.mInfo;
        m.width = w;
        m.height = h;
        m.scanFormat = scan;
    }
    Int32 configure(const TRLX_Format *f)
    {
        core.log.clear();
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = jorvDdrvConfigCore(&obj, f); }));
        return st;
    }
    static UInt32 freeDescMem()
    {
        Heap_Stats s = {};
        Heap_getStats(gJorvUtilsObjects.descMemHeap, &s);
        return s.totalFreeSize;
    }
    static TRLX_Format picture(UInt32 w, UInt32 h, UInt32 scan, UInt32 df)
    {
        TRLX_Format f = {};
        f.width = w;
        f.height = h;
        f.scanFormat = scan;
        f.dataFormat = df;
        f.pitch[0] = (df <= TRLX_DF_YUV422I_VYUY) ? 2u * w : w;
        f.pitch[1] = w;
        return f;
    }

    FakeCore core;
    JorvDdrv_InstObj obj = {};
};

/* ------------------------------------------------------ core formats */

/* Without a host format the core's data format decides the pitch: twice
 * the mode's width for interleaved 4:2:2, the width for both planes of the
 * semi-planar formats; the fields are merged on an interlaced mode. */
TEST_F(DdrvPrivTest, TheModeGivesThePitchOfTheCoresDataFormat)
{
    const struct {
        UInt32 df, scan;
        UInt32 pitch0, pitch1, merged, progressive;
    } cases[] = {
        {TRLX_DF_YUV422I_YUYV, TRLX_SF_PROGRESSIVE, 3840u, 0u, FALSE, TRUE},
        {TRLX_DF_YUV422I_UYVY, TRLX_SF_INTERLACED, 3840u, 0u, TRUE, FALSE},
        {TRLX_DF_YUV420SP_UV, TRLX_SF_PROGRESSIVE, 1920u, 1920u, FALSE, TRUE},
        {TRLX_DF_YUV422SP_UV, TRLX_SF_INTERLACED, 1920u, 1920u, TRUE, FALSE},
    };
    for (const auto &c : cases) {
        core.fmt = Jcore_Format();
        core.fmt.fmt.dataFormat = c.df;
        mode(1920u, 1080u, c.scan);
        ASSERT_EQ(TRLX_SOK, configure(nullptr));
        EXPECT_EQ((std::vector<std::string>{"getProperty", "getFormat", "setFormat"}), ops());
        EXPECT_EQ(c.pitch0, core.fmt.fmt.pitch[0]) << c.df;
        EXPECT_EQ(c.pitch1, core.fmt.fmt.pitch[1]) << c.df;
        EXPECT_EQ(c.df, core.fmt.fmt.dataFormat);
        EXPECT_EQ(1920u, core.fmt.fmt.width);
        EXPECT_EQ(1080u, core.fmt.frameHeight);
        EXPECT_EQ(c.scan, core.fmt.secScanFmt);
        EXPECT_EQ(c.merged, core.fmt.fmt.fieldMerged[0]);
        EXPECT_EQ(c.progressive, obj.bmObj.isProgressive);
        EXPECT_EQ(c.progressive ? 2u : 1u, obj.bmObj.numPrgmedFrm);
        EXPECT_EQ(0u, core.fmt.startX);
    }
}

/* A host format is centred in the encoder frame: 1280 x 716 in 1920 x 1080
 * at 320 / 182, and at 180 when the new format is interlaced 4:2:0
 * semi-planar (its start must be a multiple of 4), on every core. */
TEST_F(DdrvPrivTest, AHostFormatIsCentredAndInterlacedSemiPlanarStartsOnAFourLineBoundary)
{
    const struct {
        Jcore_Name name;
        UInt32 scan, df, startY;
    } cases[] = {
        {JCORE_TYPE_BP, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV420SP_UV, 182u},
        {JCORE_TYPE_BP, TRLX_SF_INTERLACED, TRLX_DF_YUV422I_YUYV, 182u},
        {JCORE_TYPE_BP, TRLX_SF_INTERLACED, TRLX_DF_YUV420SP_UV, 180u},
        {JCORE_TYPE_SEC, TRLX_SF_INTERLACED, TRLX_DF_YUV420SP_UV, 180u},
        {JCORE_TYPE_DEI, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV420SP_UV, 182u},
        {JCORE_TYPE_DEI, TRLX_SF_INTERLACED, TRLX_DF_YUV420SP_UV, 180u},
    };
    for (const auto &c : cases) {
        core = FakeCore();
        core.name = c.name;
        /* The format in force before is progressive interleaved: only the new
         * one counts. */
        core.fmt.fmt = picture(1920u, 1080u, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV422I_YUYV);
        core.prms.fmt = core.fmt.fmt;
        obj.deiDispParams = Jorv_DeiDispParams();
        obj.deiDispParams.scTarWidth = 1920u;
        obj.deiDispParams.scTarHeight = 1080u;
        const TRLX_Format f = picture(1280u, 716u, c.scan, c.df);
        ASSERT_EQ(TRLX_SOK, configure(&f));
        const bool dei = (JCORE_TYPE_DEI == c.name);
        EXPECT_EQ(dei ? (std::vector<std::string>{"getProperty", "getParams", "setParams"})
                      : (std::vector<std::string>{"getProperty", "getFormat", "setFormat"}),
                  ops());
        EXPECT_EQ(320u, dei ? core.prms.startX : core.fmt.startX) << c.name << " " << c.df;
        EXPECT_EQ(c.startY, dei ? core.prms.startY : core.fmt.startY) << c.name << " " << c.df;
        EXPECT_EQ(1280u, dei ? core.prms.fmt.width : core.fmt.fmt.width);
    }
}

/* The deinterlacer's display parameters: the frame is the scaler target
 * (or the format itself when scaling is on); the pointers to the
 * deinterlacer configurations are the host's and are not followed: the core
 * keeps its own configuration. A format larger than its frame is refused
 * before the core sees it. */
TEST_F(DdrvPrivTest, DeinterlacerParametersSetTheFrameAndLeaveTheCoresConfiguration)
{
    core.name = JCORE_TYPE_DEI;
    core.prms.deiCfg.bypass = 1u;
    core.prms.deiCfg.inpMode = 3u;
    core.prms.deiHqCfg.fldMode = 2u;
    Jorv_DeiDispParams &d = obj.deiDispParams;
    d.scTarWidth = 1920u;
    d.scTarHeight = 1080u;
    d.drnEnable = 1u;
    d.deiCropCfg.cropWidth = 1280u;
    d.deiCfg = static_cast<Jorv_DeiConfig *>(Jorv_addrToPtr(0x10u));   /* firmware memory */
    d.deiHqCfg = static_cast<Jorv_DeiHqConfig *>(Jorv_addrToPtr(0x3u)); /* not even aligned */
    d.fmt = picture(1280u, 720u, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV420SP_UV);
    ASSERT_EQ(TRLX_SOK, configure(&d.fmt));
    EXPECT_EQ(1920u, core.prms.frameWidth);
    EXPECT_EQ(1080u, core.prms.tarHeight);
    EXPECT_EQ(1u, core.prms.drnEnable);
    EXPECT_EQ(1280u, core.prms.cropCfg.cropWidth);
    EXPECT_EQ(1u, core.prms.deiCfg.bypass);
    EXPECT_EQ(3u, core.prms.deiCfg.inpMode);
    EXPECT_EQ(2u, core.prms.deiHqCfg.fldMode);

    /* Scaling on: the frame is the format, so the picture fills it. */
    d.scEnable = TRUE;
    ASSERT_EQ(TRLX_SOK, configure(&d.fmt));
    EXPECT_EQ(1280u, core.prms.frameWidth);
    EXPECT_EQ(0u, core.prms.startX);

    /* All zero, as before the host's first parameters: no frame to centre in. */
    d = Jorv_DeiDispParams();
    const TRLX_Format f = picture(1280u, 716u, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV420SP_UV);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, configure(&f));
    EXPECT_EQ((std::vector<std::string>{"getProperty", "getParams"}), ops()) << "setParams never called";

    /* Without a format: the mode, 4:2:0 semi-planar, both pitches the width. */
    mode(1920u, 1080u, TRLX_SF_INTERLACED);
    ASSERT_EQ(TRLX_SOK, configure(nullptr));
    EXPECT_EQ(static_cast<UInt32>(TRLX_DF_YUV420SP_UV), core.prms.fmt.dataFormat);
    EXPECT_EQ(1920u, core.prms.fmt.pitch[0]);
    EXPECT_EQ(1920u, core.prms.fmt.pitch[1]);
    EXPECT_EQ(static_cast<UInt32>(TRUE), core.prms.fmt.fieldMerged[1]);
    EXPECT_EQ(0u, obj.bmObj.isProgressive);
}

/* A refused format leaves the buffer manager's handling as it was. */
TEST_F(DdrvPrivTest, ARefusedFormatChangesNothing)
{
    mode(1920u, 1080u, TRLX_SF_PROGRESSIVE);
    ASSERT_EQ(TRLX_SOK, configure(nullptr));
    ASSERT_EQ(1u, obj.bmObj.isProgressive);
    core.setStatus = TRLX_EINVALID_PARAMS;
    const TRLX_Format f = picture(1280u, 720u, TRLX_SF_INTERLACED, TRLX_DF_YUV422I_YUYV);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, configure(&f));
    EXPECT_EQ(1u, obj.bmObj.isProgressive);
    EXPECT_EQ(2u, obj.bmObj.numPrgmedFrm);
    EXPECT_EQ(1920u, obj.scanFmt.width) << "the scan-out check keeps the format in force";
}

/* ------------------------------------------------------------- slicing */

/* I = 2, O = 0, W = 0, K = 2: an outbound block of two abort slots and its
 * reload (48 bytes), an inbound block of two descriptors and its reload
 * (80); 128 a set, 256 in all, set 1 128 bytes after set 0. The core is
 * asked once for its needs and programs each set at the addresses given. */
TEST_F(DdrvPrivTest, SlicingFollowsTheCoresNeedsAndAFailedSetLeavesNothing)
{
    core.info.numInDataDesc = 2u;
    core.info.numChannels = 2u;
    core.info.socChNum[0] = JORVHAL_VPDMA_CHANNEL_BP0;
    core.info.socChNum[1] = JORVHAL_VPDMA_CHANNEL_BP1;
    JorvDdrv_MemObj m = {};
    m.coreLayoutId = 3u;
    const UInt32 free0 = freeDescMem();
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] { st = jorvDrvAllocSliceCoreMem(&obj, &m); }));
    ASSERT_EQ(TRLX_SOK, st);
    ASSERT_EQ((std::vector<std::string>{"getDescInfo", "programDesc", "programDesc"}), ops());
    for (const Call &c : core.log) {
        EXPECT_EQ(0u, c.chNum);
        EXPECT_EQ(3u, c.layoutId) << c.op;
    }
    EXPECT_EQ(&m.coreDescMem[0], core.log[1].descMem);
    EXPECT_EQ(&m.coreDescMem[1], core.log[2].descMem);
    EXPECT_EQ(256u, m.descMemSize);
    EXPECT_GE(free0 - freeDescMem(), 256u);
    const UInt8 *base = static_cast<const UInt8 *>(m.descMem);
    for (UInt32 s = 0; s < 2u; s++) {
        const UInt8 *set = base + 128u * s;
        EXPECT_EQ(set, m.dcDescInfo.descAddr[s][JORVDDRV_BLK_OUT]);
        EXPECT_EQ(48u, m.dcDescInfo.descSize[s][JORVDDRV_BLK_OUT]);
        EXPECT_EQ(set + 32u, m.dcDescInfo.rldDescAddr[s][JORVDDRV_BLK_OUT]);
        EXPECT_EQ(set + 48u, m.dcDescInfo.descAddr[s][JORVDDRV_BLK_IN]);
        EXPECT_EQ(80u, m.dcDescInfo.descSize[s][JORVDDRV_BLK_IN]);
        EXPECT_EQ(set + 112u, m.dcDescInfo.rldDescAddr[s][JORVDDRV_BLK_IN]);
        EXPECT_EQ(set + 48u, core.programmed[s].inDataDesc[0]);
        EXPECT_EQ(set + 80u, core.programmed[s].inDataDesc[1]);
        EXPECT_EQ(nullptr, core.programmed[s].outDataDesc[0]);
        EXPECT_EQ(nullptr, core.programmed[s].shadowOvlyMem);
        EXPECT_EQ(set, m.abortDesc[s]);
        for (UInt32 b : {0u, 3u, 4u}) {
            EXPECT_EQ(nullptr, m.dcDescInfo.descAddr[s][b]) << b;
            EXPECT_EQ(0u, m.dcDescInfo.descSize[s][b]) << b;
        }
    }
    EXPECT_EQ(2u, m.numAbortCh);
    EXPECT_EQ(JORVHAL_VPDMA_CHANNEL_BP1, m.abortCh[1]);
    ASSERT_TRUE(sim::runInTask([&] { (void)jorvDrvFreeCoreMem(&obj, &m); }));
    EXPECT_EQ(free0, freeDescMem());

    /* Set 1's programming fails: the block goes back, the tables are empty. */
    core.log.clear();
    core.programs = 0u;
    core.failProgramDesc = 2u;
    ASSERT_TRUE(sim::runInTask([&] { st = jorvDrvAllocSliceCoreMem(&obj, &m); }));
    EXPECT_EQ(TRLX_EFAIL, st);
    EXPECT_EQ((std::vector<std::string>{"getDescInfo", "programDesc", "programDesc"}), ops());
    EXPECT_EQ(nullptr, m.descMem);
    EXPECT_EQ(0u, m.descMemSize);
    EXPECT_EQ(nullptr, m.abortDesc[0]);
    EXPECT_EQ(nullptr, m.coreDescMem[0].inDataDesc[0]);
    Dc_DescInfo empty = {};
    EXPECT_EQ(0, memcmp(&empty, &m.dcDescInfo, sizeof(empty)));
    EXPECT_EQ(free0, freeDescMem()) << "the heap as before";
}

/* No outbound descriptors and no channels: the set starts with the inbound
 * block, there are no abort slots; a mosaic block follows the inbound one. */
TEST_F(DdrvPrivTest, ALayoutWithoutChannelsHasNoOutboundBlock)
{
    core.info.numInDataDesc = 1u;
    core.info.numMultiWinDataDesc = 3u;
    JorvDdrv_MemObj m = {};
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] { st = jorvDrvAllocSliceCoreMem(&obj, &m); }));
    ASSERT_EQ(TRLX_SOK, st);
    const UInt32 set = (32u + 16u) + (3u * 32u + 16u);
    EXPECT_EQ(2u * set, m.descMemSize);
    const UInt8 *base = static_cast<const UInt8 *>(m.descMem);
    for (UInt32 s = 0; s < 2u; s++) {
        EXPECT_EQ(nullptr, m.dcDescInfo.descAddr[s][JORVDDRV_BLK_OUT]);
        EXPECT_EQ(nullptr, m.abortDesc[s]);
        EXPECT_EQ(base + set * s, m.dcDescInfo.descAddr[s][JORVDDRV_BLK_IN]);
        EXPECT_EQ(base + set * s + 48u, m.dcDescInfo.descAddr[s][JORVDDRV_BLK_MOSAIC]);
        EXPECT_EQ(base + set * s + 48u + 64u, core.programmed[s].multiWinDataDesc[2]);
    }
    ASSERT_TRUE(sim::runInTask([&] { (void)jorvDrvFreeCoreMem(&obj, &m); }));
}

/* --------------------------------------------------- scan-out buffers */

/* What each core scans out: the bypass path the first plane, the secondary
 * and deinterlacer paths both planes of a semi-planar format; in field
 * handling both rows of addresses (one field each), unless the
 * deinterlacer reads both fields from the first. */
TEST_F(DdrvPrivTest, EveryScannedPlaneMustLieWholeInHostMemory)
{
    const UInt32 hostEnd = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    const UInt32 w = 64u, h = 32u;
    const struct {
        const char *what;
        Jcore_Name name;
        UInt32 deiBypass, scan, df;
        UInt32 row, plane; /* the address moved so that its plane ends past host memory */
        bool refused;
    } cases[] = {
        {"bypass luma", JCORE_TYPE_BP, 1u, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV422I_YUYV, 0u, 0u, true},
        {"bypass reads no chroma", JCORE_TYPE_BP, 1u, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV420SP_UV, 0u, 1u, false},
        {"bypass field 1", JCORE_TYPE_BP, 1u, TRLX_SF_INTERLACED, TRLX_DF_YUV422I_YUYV, 1u, 0u, true},
        {"progressive: no field row", JCORE_TYPE_BP, 1u, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV422I_YUYV, 1u, 0u, false},
        {"secondary chroma", JCORE_TYPE_SEC, 1u, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV420SP_UV, 0u, 1u, true},
        {"secondary field 1 chroma", JCORE_TYPE_SEC, 1u, TRLX_SF_INTERLACED, TRLX_DF_YUV422SP_UV, 1u, 1u, true},
        {"deinterlacer in bypass: field 1", JCORE_TYPE_DEI, 1u, TRLX_SF_INTERLACED, TRLX_DF_YUV420SP_UV, 1u, 0u,
         true},
        {"deinterlacing: one row", JCORE_TYPE_DEI, 0u, TRLX_SF_INTERLACED, TRLX_DF_YUV420SP_UV, 1u, 0u, false},
        {"deinterlacing: the frame whole", JCORE_TYPE_DEI, 0u, TRLX_SF_INTERLACED, TRLX_DF_YUV420SP_UV, 0u, 1u,
         true},
    };
    for (const auto &c : cases) {
        core = FakeCore();
        core.name = c.name;
        core.prms.deiCfg.bypass = c.deiBypass;
        obj.deiDispParams = Jorv_DeiDispParams();
        obj.deiDispParams.scTarWidth = 1920u;
        obj.deiDispParams.scTarHeight = 1080u;
        TRLX_Format f = picture(w, h, c.scan, c.df);
        f.fieldMerged[0] = f.fieldMerged[1] = TRUE;
        ASSERT_EQ(TRLX_SOK, configure(&f)) << c.what;
        TRLX_Frame *fr = sim::host::allocRecord<TRLX_Frame>();
        UInt8 *luma = static_cast<UInt8 *>(sim::host::alloc(0x4000u, 16u));
        fr->addr[0][0] = luma;
        fr->addr[0][1] = luma + 0x2000u;
        fr->addr[1][0] = luma + f.pitch[0];
        fr->addr[1][1] = luma + 0x2000u + f.pitch[1];
        EXPECT_TRUE(jorvDdrvScanOutBufsOk(&obj, fr, nullptr)) << c.what;
        /* The plane ends one 16-byte step past host memory. */
        const UInt32 lines = ((1u == c.plane) && (c.df == TRLX_DF_YUV420SP_UV)) ? h / 2u : h;
        const UInt32 bytes = (TRLX_SF_INTERLACED == c.scan && !(JCORE_TYPE_DEI == c.name && 0u == c.deiBypass))
                                 ? f.pitch[c.plane] * (lines - 1u)
                                 : f.pitch[c.plane] * lines;
        fr->addr[c.row][c.plane] = Jorv_addrToPtr(hostEnd - bytes + 16u);
        EXPECT_EQ(!c.refused, jorvDdrvScanOutBufsOk(&obj, fr, nullptr)) << c.what;
        fr->addr[c.row][c.plane] = Jorv_addrToPtr(hostEnd - bytes);
        EXPECT_TRUE(jorvDdrvScanOutBufsOk(&obj, fr, nullptr)) << c.what << ": ending exactly there";
    }
}

/* A plane spans its pitch for every line but the last, which ends at its
 * pixels: two bytes a pixel of interleaved 4:2:2, one a pixel in each
 * plane of a semi-planar format; a field of a merged frame steps two
 * pitches a line, a separate field holds half the lines. */
TEST_F(DdrvPrivTest, TheLastLineOfAPlaneEndsAtItsPixels)
{
    const UInt32 hostEnd = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    const UInt32 w = 64u, h = 32u, pitch = 256u;
    const struct {
        const char *what;
        Jcore_Name name;
        UInt32 scan, df, merged, row, plane;
        UInt32 span;
    } cases[] = {
        {"progressive 4:2:2", JCORE_TYPE_BP, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV422I_YUYV, TRUE, 0u, 0u,
         pitch * (h - 1u) + 2u * w},
        {"field 1 of a merged frame", JCORE_TYPE_BP, TRLX_SF_INTERLACED, TRLX_DF_YUV422I_YUYV, TRUE, 1u, 0u,
         2u * pitch * (h / 2u - 1u) + 2u * w},
        {"a separate field", JCORE_TYPE_BP, TRLX_SF_INTERLACED, TRLX_DF_YUV422I_YUYV, FALSE, 1u, 0u,
         pitch * (h / 2u - 1u) + 2u * w},
        {"4:2:0 chroma", JCORE_TYPE_SEC, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV420SP_UV, TRUE, 0u, 1u,
         pitch * (h / 2u - 1u) + w},
        {"4:2:2 semi-planar luma", JCORE_TYPE_SEC, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV422SP_UV, TRUE, 0u, 0u,
         pitch * (h - 1u) + w},
    };
    for (const auto &c : cases) {
        core = FakeCore();
        core.name = c.name;
        TRLX_Format f = picture(w, h, c.scan, c.df);
        f.pitch[0] = pitch;
        f.pitch[1] = pitch;
        f.fieldMerged[0] = f.fieldMerged[1] = c.merged;
        ASSERT_EQ(TRLX_SOK, configure(&f)) << c.what;
        TRLX_Frame *fr = sim::host::allocRecord<TRLX_Frame>();
        UInt8 *buf = static_cast<UInt8 *>(sim::host::alloc(0x8000u, 16u));
        for (UInt32 row = 0; row < 2u; row++) {
            fr->addr[row][0] = buf + row * pitch;
            fr->addr[row][1] = buf + 0x4000u + row * pitch;
        }
        fr->addr[c.row][c.plane] = Jorv_addrToPtr(hostEnd - c.span);
        EXPECT_TRUE(jorvDdrvScanOutBufsOk(&obj, fr, nullptr)) << c.what << ": ending exactly there";
        fr->addr[c.row][c.plane] = Jorv_addrToPtr(hostEnd - c.span + 16u);
        EXPECT_FALSE(jorvDdrvScanOutBufsOk(&obj, fr, nullptr)) << c.what << ": 16 bytes on";
    }
}

/* A list's own frame parameters replace the format's size and pitch; a NULL
 * or misaligned plane is refused. */
TEST_F(DdrvPrivTest, TheListsFrameParametersSizeTheBuffers)
{
    const TRLX_Format f = picture(64u, 32u, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV422I_YUYV);
    ASSERT_EQ(TRLX_SOK, configure(&f));
    TRLX_Frame *fr = sim::host::allocRecord<TRLX_Frame>();
    fr->addr[0][0] = sim::host::alloc(128u * 32u, 16u);
    EXPECT_TRUE(jorvDdrvScanOutBufsOk(&obj, fr, nullptr));
    Jorv_FrameParams big = {};
    big.width = 64u;
    big.height = 32u;
    big.pitch[0] = 0x10000000u;
    EXPECT_FALSE(jorvDdrvScanOutBufsOk(&obj, fr, &big));
    fr->addr[0][0] = static_cast<UInt8 *>(fr->addr[0][0]) + 8u;
    EXPECT_FALSE(jorvDdrvScanOutBufsOk(&obj, fr, nullptr)) << "misaligned";
    fr->addr[0][0] = nullptr;
    EXPECT_FALSE(jorvDdrvScanOutBufsOk(&obj, fr, nullptr)) << "no buffer";
}

} // namespace
