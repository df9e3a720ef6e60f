/*
 * Graphics display driver: create and delete, the core's format from the
 * encoder mode, the descriptor memory a fake core's needs give, the
 * commands, and the streaming and frame-buffer exchanges on the real
 * graphics core as the display list fetches them.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/src/jorv_utils.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "drivers/display/src/jorv_dispGrpxPriv.h"
#include "drivers/display/test/jorv_dispTestUtil.h"
#include "init/src/jorv_init_zerb.h"
#include "jorv_disp.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/frame_clock.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

void attachModels()
{
    sim::attachPlatformModels();
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    (void)sim::vencModels();
    (void)sim::procModels();
    sim::installHostMemHook();
}

struct Calls {
    UInt32 done = 0;
};

Int32 doneCb(Ptr data, Ptr)
{
    static_cast<Calls *>(data)->done++;
    return 0;
}

/* Region buffers and a palette in host memory (set up by the fixture):
 * list id's buffers kList apart, field 1 kField1 after field 0. */
constexpr UInt32 kList = 0x10000u;
constexpr UInt32 kField1 = 0x8000u;
constexpr UInt32 kNumLists = 12u;
UInt32 kBuf0 = 0u;
UInt32 kClut = 0u;
constexpr UInt32 kChGrpx0 = JORVHAL_VPDMA_CHANNEL_GRPX0;
constexpr UInt32 kChClut0 = JORVHAL_VPDMA_CHANNEL_CLUT0;

/* One period of a display list as the hardware fetched it. */
struct Period {
    UInt32 set;     /* 0 or 1, counted from the start */
    UInt32 buffer;  /* the GRPX0 data address, 0 none */
    bool clut;      /* the palette was loaded */
};

class GrpxTest : public SimTest {
protected:
    void SetUp() override
    {
        attachModels();
        Int32 st = -1;
        ASSERT_TRUE(sim::runInTask([&] { st = Jorv_init(NULL); }));
        ASSERT_EQ(TRLX_SOK, st) << sim::debugLogText();
        (void)sim::frameClocks();
        ASSERT_TRUE(sim::runInTask([&] { dc = Jorv_dcCreate(JORV_DRVID_DCTRL, 0u, NULL, &st, NULL); }));
        ASSERT_NE(dc, nullptr);
        kBuf0 = sim::host::addrOf(sim::host::alloc(kNumLists * kList, 16u));
        kClut = sim::host::addrOf(sim::host::alloc(1024u, 16u));
        sim::debugLogClear();
        cb.tdmCbFxn = doneCb;
        cb.tdmData = &calls;
    }

    /* GRPX0 into the HDMI blender at 1080P60, or into the SD one at NTSC. */
    Int32 config(bool sd = false)
    {
        static Jorv_DcConfig cfg;
        cfg = Jorv_DcConfig();
        cfg.useCase = JORV_DC_USERSETTINGS;
        cfg.edgeInfo[cfg.numEdges++] = {19u, sd ? 25u : 22u};
        cfg.vencInfo.modeInfo[0].vencId = sd ? JORV_DC_VENC_SD : JORV_DC_VENC_HDMI;
        cfg.vencInfo.modeInfo[0].mInfo.standard = sd ? TRLX_STD_NTSC : TRLX_STD_1080P_60;
        cfg.vencInfo.numVencs = 1u;
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = Jorv_dcControl(dc, JORV_DCTRL_CMD_SET_CONFIG, &cfg, NULL); }));
        return st;
    }

    Tdrv_Handle create(UInt32 inst, UInt32 mode = 0u, UInt32 periodic = 0u, Jorv_GrpxCreateStatus *status = nullptr,
                       UInt32 memType = 0u)
    {
        auto *args = sim::host::allocRecord<Jorv_GrpxCreateParams>();
        args->memType = memType;
        args->drvMode = mode;
        args->periodicCallbackEnable = periodic;
        Tdrv_Handle h = nullptr;
        const ProxyRecord a = ProxyRecord::createArgs(JORV_DRVID_GRPX_DISPLAY, args);
        const ProxyRecord s = ProxyRecord::createStatus(JORV_DRVID_GRPX_DISPLAY, status);
        EXPECT_TRUE(sim::runInTask(
            [&] { h = JorvDdrvGrpxOps.create(JORV_DRVID_GRPX_DISPLAY, inst, a.view(args), s.view(status), &cb); }));
        return h;
    }
    static Int32 remove(Tdrv_Handle h)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvDdrvGrpxOps.deleteFxn(h, NULL); }, 1, 5000u));
        return st;
    }
    static Int32 ctl(Tdrv_Handle h, UInt32 cmd, void *args)
    {
        Int32 st = -99;
        const ProxyRecord a = ProxyRecord::cmdArgs(JORV_DRVID_GRPX_DISPLAY, cmd, args);
        EXPECT_TRUE(sim::runInTask([&] { st = JorvDdrvGrpxOps.control(h, cmd, a.view(args), NULL); }, 1, 5000u));
        return st;
    }
    static Int32 queue(Tdrv_Handle h, TRLX_FrameList *l)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvDdrvGrpxOps.queue(h, l, 0u); }));
        return st;
    }
    static Int32 dequeue(Tdrv_Handle h, TRLX_FrameList *l)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvDdrvGrpxOps.dequeue(h, l, 0u, 0u); }));
        return st;
    }
    static JorvDdrv_GrpxInstObj *obj(Tdrv_Handle h) { return static_cast<JorvDdrv_GrpxInstObj *>(h); }

    /* n regions of 64 x 32 ARGB32, stacked 40 lines apart. */
    static Jorv_GrpxParamsList *params(UInt32 n, Ptr clut = nullptr, Jorv_GrpxScParams *sc = nullptr)
    {
        auto *g = static_cast<Jorv_GrpxRtParams *>(sim::host::alloc(n * sizeof(Jorv_GrpxRtParams), 8u));
        for (UInt32 r = 0; r < n; r++) {
            g[r] = region(r, n);
        }
        auto *l = sim::host::allocRecord<Jorv_GrpxParamsList>();
        *l = {n, g, sc, clut};
        return l;
    }
    static Jorv_GrpxRtParams region(UInt32 r, UInt32 n)
    {
        Jorv_GrpxRtParams g = {};
        g.regId = r;
        g.format = TRLX_DF_ARGB32_8888;
        g.pitch[0] = 256u;
        g.regParams.regionWidth = 64u;
        g.regParams.regionHeight = 32u;
        g.regParams.regionPosX = 16u;
        g.regParams.regionPosY = 40u * r;
        g.regParams.firstRegion = (0u == r) ? TRUE : FALSE;
        g.regParams.lastRegion = (r + 1u == n) ? TRUE : FALSE;
        return g;
    }
    static Jorv_MultiWinParams *layout(UInt32 n)
    {
        auto *w = static_cast<Jorv_WinFormat *>(sim::host::alloc(n * sizeof(Jorv_WinFormat), 8u));
        memset(w, 0, n * sizeof(Jorv_WinFormat));
        auto *m = sim::host::allocRecord<Jorv_MultiWinParams>();
        *m = {0u, n, w};
        return m;
    }

    /* A host list of n frames with buffers kBuf0 + id * kList (frames 0x1000
     * apart). */
    static TRLX_FrameList *hostList(UInt32 id, UInt32 n = 1u)
    {
        TRLX_FrameList *l = sim::host::allocRecord<TRLX_FrameList>();
        l->numFrames = n;
        for (UInt32 i = 0; i < n; i++) {
            l->frames[i] = sim::host::allocRecord<TRLX_Frame>();
            l->frames[i]->addr[0][0] = Jorv_addrToPtr(kBuf0 + id * kList + i * 0x1000u);
            l->frames[i]->addr[1][0] = Jorv_addrToPtr(kBuf0 + id * kList + i * 0x1000u + kField1);
        }
        return l;
    }
    static UInt32 bufOf(const TRLX_FrameList &l) { return Jorv_ptrToAddr(l.frames[0]->addr[0][0]); }

    /* The periods the display list ran from here on. */
    void markScan() { scanFrom_ = sim::vpdma().scanOut().size(); }
    /* The last record is the period still running (a frame-buffer plane
     * fetches after the send interrupt): left out. */
    static std::vector<Period> periodsOf(size_t from)
    {
        std::vector<Period> out;
        const std::vector<sim::VpdmaScanOut> &all = sim::vpdma().scanOut();
        for (size_t r = from; r + 1u < all.size(); r++) {
            Period p = {static_cast<UInt32>(out.size() % 2u), 0u, false};
            for (const auto &f : all[r].fetches) {
                if (f.channel == kChGrpx0 && 0u == p.buffer) p.buffer = f.address;
                if (f.channel == kChClut0) p.clut = true;
            }
            out.push_back(p);
        }
        return out;
    }
    std::vector<Period> periods() const { return periodsOf(scanFrom_); }
    static UInt32 coeffLoads()
    {
        UInt32 n = 0;
        for (const auto &a : sim::vpdma().actionsOf(sim::VpdmaAction::BlockSet)) {
            n += (a.a == static_cast<UInt32>(JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX0)) ? 1u : 0u;
        }
        return n;
    }
    static void runPeriods(UInt32 n)
    {
        const size_t want = sim::vpdma().scanOut().size() + n;
        for (UInt32 t = 0; t < 2000u && sim::vpdma().scanOut().size() < want; t++) {
            sim::advance(1u);
        }
    }
    /* Create, one region of parameters, and the first list queued. */
    Tdrv_Handle streaming(UInt32 periodic = 0u, bool sd = false)
    {
        EXPECT_EQ(TRLX_SOK, config(sd));
        Tdrv_Handle h = create(0u, 0u, periodic);
        EXPECT_NE(h, nullptr);
        EXPECT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(1u)));
        return h;
    }

    Tdrv_Handle dc = nullptr;
    TRLX_DrvCbParams cb = {};
    Calls calls;
    size_t scanFrom_ = 0;
};

/* ---------------------------------------------------------------- create */

struct CreateCase {
    UInt32 drvMode;
    UInt32 maxReq, maxRegions;
};

class GrpxCreate : public GrpxTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(GrpxCreate, TheModeFixesWhatTheStatusReports)
{
    const CreateCase &c = GetParam();
    ASSERT_EQ(TRLX_SOK, config());
    auto *s = sim::host::allocRecord<Jorv_GrpxCreateStatus>();
    memset(s, 0xEE, sizeof(*s));
    Tdrv_Handle h = create(0u, c.drvMode, 0u, s);
    ASSERT_NE(h, nullptr) << sim::debugLogText();
    EXPECT_EQ(TRLX_SOK, s->retVal);
    EXPECT_EQ(1920u, s->dispWidth);
    EXPECT_EQ(1080u, s->dispHeight);
    EXPECT_EQ(1u, s->minBufNum);
    EXPECT_EQ(c.maxReq, s->maxReq);
    EXPECT_EQ(c.maxRegions, s->maxRegions);
    EXPECT_EQ((0u != c.drvMode) ? TRUE : FALSE, obj(h)->state.isFbMode);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

INSTANTIATE_TEST_SUITE_P(Modes, GrpxCreate,
                         ::testing::Values(CreateCase{0u, 10u, 12u}, CreateCase{1u, 1u, 1u}, CreateCase{2u, 1u, 1u}));

TEST_F(GrpxTest, RefusedCreatesLeaveTheLockFreeAndTheFirstOpen)
{
    ASSERT_EQ(TRLX_SOK, config());
    Tdrv_Handle h = create(0u);
    ASSERT_NE(h, nullptr);
    auto *s = sim::host::allocRecord<Jorv_GrpxCreateStatus>();
    EXPECT_EQ(nullptr, create(0u, 0u, 0u, s));
    EXPECT_EQ(TRLX_EDEVICE_INUSE, s->retVal);
    EXPECT_TRUE(sim::debugLogContains("GRPX0 Device is alreay in used\n"));
    EXPECT_EQ(1, Semaphore_getCount(obj(h)->instSem));
    EXPECT_TRUE(obj(h)->state.isOpened);
    EXPECT_EQ(nullptr, create(3u, 0u, 0u, s));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, s->retVal);
    EXPECT_TRUE(sim::debugLogContains("Invalid instance ID\n"));
    EXPECT_EQ(nullptr, create(1u, 0u, 0u, s, 2u));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, s->retVal);
    Tdrv_Handle none = nullptr;
    {
        const ProxyRecord fs = ProxyRecord::createStatus(JORV_DRVID_GRPX_DISPLAY, s);
        ASSERT_TRUE(
            sim::runInTask([&] { none = JorvDdrvGrpxOps.create(JORV_DRVID_GRPX_DISPLAY, 1u, NULL, fs.view(s), &cb); }));
    }
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(TRLX_EBADARGS, s->retVal);
    EXPECT_EQ(TRLX_SOK, remove(h));
    EXPECT_EQ(TRLX_EFAIL, remove(h));
    EXPECT_TRUE(sim::debugLogContains("ERROR: Driver not opened\n"));
    for (const JorvDdrv_GrpxInstObj &o : JorvDdrvGrpxInstObjects) {
        EXPECT_EQ(1, Semaphore_getCount(o.instSem));
    }
    /* Everything still works. */
    h = create(0u);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TRLX_SOK, remove(h));
    EXPECT_EQ(1, Semaphore_getCount(obj(h)->instSem));
}

/* A second initialisation while the driver is registered changes nothing:
 * the open plane keeps its lock and free list. */
TEST_F(GrpxTest, ASecondInitialisationKeepsTheOpenPlane)
{
    ASSERT_EQ(TRLX_SOK, config());
    Tdrv_Handle h = create(0u);
    ASSERT_NE(h, nullptr);
    const JorvDdrv_GrpxInstObj &o = *static_cast<JorvDdrv_GrpxInstObj *>(h);
    const Semaphore_Handle lock = o.instSem;
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = JorvDdrv_grpxInit(); }));
    EXPECT_EQ(TRLX_EDRIVER_INUSE, st);
    EXPECT_EQ(lock, o.instSem);
    EXPECT_NE(nullptr, o.freeGrpxQ);
    EXPECT_EQ((UInt32)TRUE, o.state.isOpened);
    EXPECT_EQ((UInt32)TRUE, o.state.isInit);
    EXPECT_EQ(sems, sim::liveCount(sim::Resource::Semaphore));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

TEST_F(GrpxTest, AHeldPathRefusesTheCreateAndReturnsEverything)
{
    ASSERT_EQ(TRLX_SOK, config());
    ASSERT_TRUE(sim::runInTask([] { ASSERT_EQ(TRLX_SOK, Jrm_allocResource(JRM_RESOURCE_GRPX1_PATH)); }));
    auto *s = sim::host::allocRecord<Jorv_GrpxCreateStatus>();
    EXPECT_EQ(nullptr, create(1u, 0u, 0u, s));
    EXPECT_EQ(TRLX_EALLOC, s->retVal);
    EXPECT_TRUE(sim::debugLogContains("DEVICE_INUSE: Resource is already allocated.\n"));
    EXPECT_EQ(1, Semaphore_getCount(JorvDdrvGrpxInstObjects[1].instSem));
    ASSERT_TRUE(sim::runInTask([] { ASSERT_EQ(TRLX_SOK, Jrm_releaseResource(JRM_RESOURCE_GRPX1_PATH)); }));
}

/* ----------------------------------------------------------------- pitch */

TEST_F(GrpxTest, TheCoreFormatFollowsTheEncoderMode)
{
    ASSERT_EQ(TRLX_SOK, config());
    Tdrv_Handle h = create(0u);
    ASSERT_NE(h, nullptr);
    JorvDdrv_GrpxInstObj *o = obj(h);
    Jcore_Format f = {};
    ASSERT_EQ(TRLX_SOK, o->coreOps->getFormat(o->coreHandle, 0u, &f));
    EXPECT_EQ(static_cast<UInt32>(TRLX_DF_ARGB32_8888), f.fmt.dataFormat);
    EXPECT_EQ(7680u, f.fmt.pitch[0]);
    EXPECT_EQ(1920u, f.frameWidth);
    EXPECT_EQ(TRUE, o->bmObj.isProgressive);
    EXPECT_EQ(2u, o->bmObj.numPrgmedReg);

    /* RGB24 on a 1366-pixel mode: 4098 bytes raised to the next 16. */
    f.fmt.dataFormat = TRLX_DF_RGB24_888;
    ASSERT_EQ(TRLX_SOK, o->coreOps->setFormat(o->coreHandle, 0u, &f));
    o->dcPathInfo.modeInfo.mInfo.width = 1366u;
    o->dcPathInfo.modeInfo.mInfo.height = 768u;
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] { st = jorvDdrvGrpxSetCore(o, NULL); }));
    ASSERT_EQ(TRLX_SOK, st) << sim::debugLogText();
    ASSERT_EQ(TRLX_SOK, o->coreOps->getFormat(o->coreHandle, 0u, &f));
    EXPECT_EQ(4112u, f.fmt.pitch[0]);
    EXPECT_EQ(1366u, o->dcRtConfig.inputWidth);
    EXPECT_EQ(768u, o->dcRtConfig.cropHeight);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

TEST_F(GrpxTest, AnInterlacedModeMergesTheFieldsAndProgramsOneEntry)
{
    ASSERT_EQ(TRLX_SOK, config(true));
    Tdrv_Handle h = create(0u);
    ASSERT_NE(h, nullptr) << sim::debugLogText();
    JorvDdrv_GrpxInstObj *o = obj(h);
    Jcore_Format f = {};
    ASSERT_EQ(TRLX_SOK, o->coreOps->getFormat(o->coreHandle, 0u, &f));
    EXPECT_EQ(static_cast<UInt32>(TRLX_SF_INTERLACED), f.fmt.scanFormat);
    for (UInt32 m : f.fmt.fieldMerged) {
        EXPECT_EQ(TRUE, m);
    }
    EXPECT_EQ(FALSE, o->bmObj.isProgressive);
    EXPECT_EQ(1u, o->bmObj.numPrgmedReg);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* ---------------------------------------------------- descriptor memory */

Jcore_DescInfo gFakeInfo;
Int32 fakeGetDescInfo(Jcore_Handle, UInt32, UInt32, Jcore_DescInfo *info)
{
    *info = gFakeInfo;
    return TRLX_SOK;
}
Int32 fakeProgramDesc(Jcore_Handle, UInt32, UInt32, const Jcore_DescMem *) { return TRLX_SOK; }

TEST_F(GrpxTest, TheSetLayoutOfTheCoreNeeds)
{
    JorvDdrv_GrpxInstObj o = {};
    Jcore_Ops ops = {};
    ops.getDescInfo = fakeGetDescInfo;
    ops.programDesc = fakeProgramDesc;
    o.coreOps = &ops;
    gFakeInfo = Jcore_DescInfo();
    gFakeInfo.numInDataDesc = 2u;
    gFakeInfo.numChannels = 1u;
    gFakeInfo.socChNum[0] = JORVHAL_VPDMA_CHANNEL_GRPX1;
    gFakeInfo.horzCoeffOvlySize = 40u;
    gFakeInfo.vertCoeffOvlySize = 40u;
    gFakeInfo.coeffConfigDest = JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX1;
    const UInt32 heap = sim::liveCount(sim::Resource::HeapAlloc);
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] { st = jorvDdrvGrpxAllocDescMem(&o, &o.descParams); }));
    ASSERT_EQ(TRLX_SOK, st);
    const JorvDdrv_GrpxDescParams &d = o.descParams;
    EXPECT_EQ(288u, d.descMemSize);
    const UInt8 *base = static_cast<const UInt8 *>(d.descMem);
    const Dc_DescInfo &dc = d.dcDescInfo;
    /* abort 16 + 16, inbound 64 + 16, configuration 16 + 16: 144 a set */
    EXPECT_EQ(base, dc.descAddr[0][JORVDDRV_GRPX_BLK_ABORT]);
    EXPECT_EQ(32u, dc.descSize[0][JORVDDRV_GRPX_BLK_ABORT]);
    EXPECT_EQ(base + 16u, dc.rldDescAddr[0][JORVDDRV_GRPX_BLK_ABORT]);
    EXPECT_EQ(base + 32u, dc.descAddr[0][JORVDDRV_GRPX_BLK_IN]);
    EXPECT_EQ(80u, dc.descSize[0][JORVDDRV_GRPX_BLK_IN]);
    EXPECT_EQ(base + 64u, d.coreDescMem[0].inDataDesc[1]);
    EXPECT_EQ(base + 112u, dc.descAddr[0][JORVDDRV_GRPX_BLK_CONFIG]);
    EXPECT_EQ(base + 128u, dc.rldDescAddr[0][JORVDDRV_GRPX_BLK_CONFIG]);
    EXPECT_EQ(base + 144u, dc.descAddr[1][JORVDDRV_GRPX_BLK_ABORT]);
    EXPECT_EQ(nullptr, dc.descAddr[0][0]);
    EXPECT_EQ(0u, dc.descSize[1][0]);
    EXPECT_EQ(nullptr, dc.descAddr[1][JORVDDRV_GRPX_BLK_REGION]);
    EXPECT_EQ(nullptr, dc.rldDescAddr[1][JORVDDRV_GRPX_BLK_REGION]);
    const std::vector<sim::VpdmaDesc> set0 = sim::VpdmaModel::decode(Jorv_ptrToAddr(base), 16u);
    const std::vector<sim::VpdmaDesc> set1 = sim::VpdmaModel::decode(Jorv_ptrToAddr(base) + 144u, 16u);
    ASSERT_EQ(1u, set0.size());
    ASSERT_EQ(1u, set1.size());
    EXPECT_EQ(sim::VpdmaDesc::Control, set0[0].kind);
    EXPECT_EQ(sim::VpdmaDesc::Dummy, set1[0].kind);
    /* Each set's configuration descriptor sends its own half of the
     * coefficient memory to the plane's scaler. */
    for (UInt32 s = 0; s < 2u; s++) {
        const std::vector<sim::VpdmaDesc> cfg = sim::VpdmaModel::decode(Jorv_ptrToAddr(d.configDesc[s]), 16u);
        ASSERT_EQ(1u, cfg.size());
        EXPECT_EQ(sim::VpdmaDesc::Config, cfg[0].kind);
        EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX1), cfg[0].destination);
        EXPECT_EQ(Jorv_ptrToAddr(d.configMem) + 192u * s, cfg[0].payloadAddress);
        EXPECT_EQ(d.coreDescMem[s].coeffOvlyMem, Jorv_addrToPtr(cfg[0].payloadAddress));
        EXPECT_EQ(80u, cfg[0].payloadBytes);
    }
    ASSERT_TRUE(sim::runInTask([&] { (void)jorvDdrvGrpxFreeDescMem(&o, &o.descParams); }));
    EXPECT_EQ(heap, sim::liveCount(sim::Resource::HeapAlloc));
    EXPECT_EQ(nullptr, o.descParams.descMem);
}

/* The first period at or after from that fetched buffer, and whether every
 * later one did too. */
size_t firstShowing(const std::vector<Period> &ps, size_t from, UInt32 buffer, bool *stays)
{
    size_t first = ps.size();
    *stays = true;
    for (size_t i = from; i < ps.size(); i++) {
        if (ps[i].buffer == buffer && first == ps.size()) {
            first = i;
        } else if (first != ps.size() && ps[i].buffer != buffer) {
            *stays = false;
        }
    }
    return first;
}

/* ------------------------------------------------------------- streaming */

TEST_F(GrpxTest, OneListRepeatsUntilTheNextShowsAndThenCompletes)
{
    Tdrv_Handle h = streaming();
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    markScan();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr)) << sim::debugLogText();
    runPeriods(6u);
    EXPECT_EQ(0u, calls.done);
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    EXPECT_EQ(TRLX_EAGAIN, dequeue(h, out));
    for (const Period &p : periods()) {
        EXPECT_EQ(kBuf0, p.buffer);
    }
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(1u)));
    const size_t at = periods().size();
    runPeriods(4u);
    const std::vector<Period> ps = periods();
    /* The next period fetches the new list; the old one completes at the
     * callback after that. */
    bool stays = false;
    EXPECT_LE(firstShowing(ps, at, kBuf0 + kList, &stays), at + 2u);
    EXPECT_TRUE(stays);
    EXPECT_EQ(1u, calls.done);
    ASSERT_EQ(TRLX_SOK, dequeue(h, out));
    EXPECT_EQ(kBuf0, bufOf(*out));
    /* Its time stamp is that of the period in which the new list took its
     * set: the send interrupt of the first period that fetched it
     * (time stamps count TARNOS_CPU_FREQ_HZ / 1000 a tick). */
    const std::vector<sim::VpdmaScanOut> &recs = sim::vpdma().scanOut();
    size_t took = recs.size();
    for (size_t r = scanFrom_; r < recs.size() && took == recs.size(); r++) {
        for (const auto &f : recs[r].fetches) {
            took = (f.channel == kChGrpx0 && f.address == kBuf0 + kList) ? r : took;
        }
    }
    ASSERT_LT(took, recs.size());
    ASSERT_GT(took, scanFrom_);
    EXPECT_EQ(recs[took].tick, out->frames[0]->timeStamp / (TARNOS_CPU_FREQ_HZ / 1000u));
    EXPECT_GT(recs[took].tick, recs[took - 1u].tick) << "one period, not the one before";
    EXPECT_EQ(TRLX_EAGAIN, dequeue(h, out));
    EXPECT_FALSE(sim::debugLogContains("Expected")) << sim::debugLogText();
    EXPECT_TRUE(sim::errors().empty());
    EXPECT_EQ(TRLX_SOK, remove(h));
}

TEST_F(GrpxTest, ThePeriodicCallbackRunsEveryPeriodOnlyWhenAsked)
{
    ASSERT_EQ(TRLX_SOK, config());
    for (UInt32 periodic = 0; periodic < 2u; periodic++) {
        Tdrv_Handle h = create(0u, 0u, periodic);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(1u)));
        ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
        calls.done = 0;
        ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
        runPeriods(5u);
        if (0u == periodic) {
            EXPECT_EQ(0u, calls.done);
        } else {
            EXPECT_GE(calls.done, 4u);
        }
        EXPECT_EQ(TRLX_SOK, remove(h));
    }
}

TEST_F(GrpxTest, InterlacedListsCompleteOnlyAtTopFields)
{
    Tdrv_Handle h = streaming(1u, true);
    for (UInt32 i = 0; i < 3u; i++) {
        ASSERT_EQ(TRLX_SOK, queue(h, hostList(i)));
    }
    markScan();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr)) << sim::debugLogText();
    runPeriods(8u);
    const std::vector<Period> ps = periods();
    ASSERT_GE(ps.size(), 8u);
    /* Each list shows its top field in set 0 and its bottom field in set 1. */
    for (UInt32 i = 0; i < 6u; i++) {
        const UInt32 list = i / 2u;
        EXPECT_EQ(kBuf0 + list * kList + ((1u == (i % 2u)) ? kField1 : 0u), ps[i].buffer) << i;
    }
    /* Periodic callbacks only at top fields: half the periods. */
    const UInt32 tops = obj(h)->displayCount;
    EXPECT_EQ(tops, calls.done);
    EXPECT_LE(2u * tops, static_cast<UInt32>(ps.size()) + 2u);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    for (UInt32 i = 0; i < 3u; i++) {
        ASSERT_EQ(TRLX_SOK, dequeue(h, out));
        EXPECT_EQ(kBuf0 + i * kList, bufOf(*out));
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, dequeue(h, out));
    EXPECT_FALSE(sim::debugLogContains("Expected")) << sim::debugLogText();
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* Interlaced: the host rewrites a list's frame between its fields, so
 * that its bottom field cannot be programmed. Its top field is on display:
 * it comes back once set 0 shows another list, and the list before it,
 * whose bottom field is shown again in its place, stays held meanwhile. No
 * set ever fetches a list that went back to the host. */
TEST_F(GrpxTest, AFrameRewrittenBetweenItsFieldsNeverLeavesAReturnedListOnScreen)
{
    Tdrv_Handle h = streaming(0u, true);
    DispChannel c;
    c.hostList = [](UInt32 id) { return hostList(id); };
    c.queue = [h](TRLX_FrameList *l) { return queue(h, l); };
    c.dequeue = [h](TRLX_FrameList *l) { return dequeue(h, l); };
    c.control = [h](UInt32 cmd) { return ctl(h, cmd, nullptr); };
    c.halfFirst = [h]() -> TRLX_Frame * {
        const JorvDdrv_GrpxQueueObj *half = obj(h)->bmObj.sPrgmedBuf;
        return (nullptr != half) ? half->frameList.frames[0] : nullptr;
    };
    c.channel = kChGrpx0;
    c.base = kBuf0;
    c.stride = kList;
    rewriteBetweenFieldsNeverShowsAReturnedList(c);
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: region buffers not aligned or not in shared memory"));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* A record the host names more than once in a list (one region record for
 * two frames, one scaler record for the list and a region) is read once per
 * take, with the guard on, and every frame that names it gets the same
 * copy, its scaler record the frame's own. */
TEST_F(GrpxTest, ARecordNamedTwiceInAListIsReadOnceAndCopiedForEachFrame)
{
    TRLX_FrameList *l = hostList(0u, 3u);
    auto *sc = sim::host::allocRecord<Jorv_GrpxScParams>();
    *sc = {64u, 32u, 64u, 32u, 0u, 0u, NULL};
    auto *rl = sim::host::allocRecord<Jorv_GrpxRtList>();
    *rl = {NULL, sc};
    l->perListCfg = rl;
    auto *shared = sim::host::allocRecord<Jorv_GrpxRtParams>();
    *shared = region(0u, 1u);
    shared->regParams.regionPosX = 208u;
    shared->scParams = sc;
    auto *own = sim::host::allocRecord<Jorv_GrpxRtParams>();
    *own = region(1u, 3u);
    l->frames[0]->perFrameCfg = shared;
    l->frames[1]->perFrameCfg = own;
    l->frames[2]->perFrameCfg = shared;
    static JorvDdrv_GrpxProgCopy c;
    const TRLX_FrameList list = *l; /* the list itself as queue copies it */
    Bool taken = FALSE;
    sim::setHostMemGuard(true);
    ASSERT_TRUE(sim::runInTask([&] { taken = jorvDdrvGrpxTakeListInto(&c, &list); }));
    sim::setHostMemGuard(false);
    ASSERT_EQ(TRUE, taken);
    EXPECT_EQ(TRUE, jorvDdrvGrpxRtTaken(&c));
    ASSERT_NE(nullptr, c.rtList);
    ASSERT_NE(nullptr, c.rtList->scParams);
    EXPECT_EQ(32u, c.rtList->scParams->inHeight);
    for (UInt32 f : {0u, 2u}) {
        ASSERT_EQ(&c.rtCopy[f], c.rt[f]) << "frame " << f;
        EXPECT_EQ(208u, c.rt[f]->regParams.regionPosX) << "frame " << f;
        ASSERT_EQ(&c.rtSc[f], c.rt[f]->scParams) << "frame " << f << " has its own scaler copy";
        EXPECT_EQ(0, memcmp(sc, c.rt[f]->scParams, sizeof(*sc))) << "frame " << f;
    }
    EXPECT_EQ(1u, c.rt[1]->regId);
    EXPECT_EQ(nullptr, c.rt[1]->scParams);
}

TEST_F(GrpxTest, APaletteAndCoefficientsLoadOnceAndRegionParametersReachBothSets)
{
    Tdrv_Handle h = streaming();
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    markScan();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr)) << sim::debugLogText();
    runPeriods(3u);
    const UInt32 loads0 = coeffLoads();
    /* A list with a palette, new scaling and new region parameters. */
    TRLX_FrameList *l = hostList(1u);
    auto *rl = sim::host::allocRecord<Jorv_GrpxRtList>();
    rl->clutPtr = Jorv_addrToPtr(kClut);
    rl->scParams = sim::host::allocRecord<Jorv_GrpxScParams>();
    *rl->scParams = {64u, 32u, 64u, 32u, 0u, 0u, NULL};
    l->perListCfg = rl;
    auto *rp = sim::host::allocRecord<Jorv_GrpxRtParams>();
    *rp = region(0u, 1u);
    rp->regParams.regionPosX = 208u;
    l->frames[0]->perFrameCfg = rp;
    const size_t at = periods().size();
    ASSERT_EQ(TRLX_SOK, queue(h, l));
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(2u)));
    runPeriods(8u);
    const std::vector<Period> ps = periods();
    UInt32 clutRuns = 0;
    UInt32 firstRun = 0;
    for (size_t i = at; i < ps.size(); i++) {
        if (ps[i].buffer == kBuf0 + kList && 0u == firstRun) {
            firstRun = static_cast<UInt32>(i);
            EXPECT_TRUE(ps[i].clut) << "the palette loads in the list's first run";
        }
        clutRuns += ps[i].clut ? 1u : 0u;
    }
    EXPECT_NE(0u, firstRun);
    EXPECT_EQ(1u, clutRuns);
    EXPECT_EQ(loads0 + 1u, coeffLoads()) << "the coefficients load once, for the new list";
    /* The region parameters stay in both sets once given. */
    JorvDdrv_GrpxInstObj *o = obj(h);
    for (UInt32 s = 0; s < 2u; s++) {
        const std::vector<sim::VpdmaDesc> d =
            sim::VpdmaModel::decode(Jorv_ptrToAddr(o->descParams.coreDescMem[s].inDataDesc[2]), 32u);
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(208u, d[0].startX) << s;
    }
    EXPECT_TRUE(sim::errors().empty());
    EXPECT_EQ(TRLX_SOK, remove(h));
}

TEST_F(GrpxTest, StopPutsTheHeldListsFirstAndARestartShowsThemAgain)
{
    Tdrv_Handle h = streaming();
    for (UInt32 i = 0; i < 4u; i++) {
        ASSERT_EQ(TRLX_SOK, queue(h, hostList(i)));
    }
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    runPeriods(2u);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRLX_EFAIL, ctl(h, TRLX_CMD_STOP, nullptr));
    EXPECT_TRUE(sim::debugLogContains("ERROR: Handled already stopped\n"));
    EXPECT_EQ(nullptr, obj(h)->descParams.descMem);
    /* Completed first, then the next period's list, the one on screen, the rest. */
    std::vector<UInt32> order;
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    JorvDdrv_GrpxBufManObj &bm = obj(h)->bmObj;
    const UInt32 done = JorvUtils_getNumQElem(bm.outQHandle);
    const UInt32 queued = JorvUtils_getNumQElem(bm.inQHandle);
    EXPECT_EQ(4u, done + queued);
    /* A restart shows the lists stop put back, in that order. */
    markScan();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    runPeriods(6u);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    std::vector<UInt32> shown;
    for (const Period &p : periods()) {
        if (0u != p.buffer && (shown.empty() || shown.back() != p.buffer)) shown.push_back(p.buffer);
    }
    for (size_t i = 1; i < shown.size(); i++) {
        EXPECT_GT(shown[i], shown[i - 1]) << "lists come back in their order";
    }
    while (TRLX_SOK == dequeue(h, out)) {
        order.push_back(bufOf(*out));
    }
    ASSERT_EQ(4u, order.size());
    for (UInt32 i = 0; i < 4u; i++) {
        EXPECT_EQ(kBuf0 + i * kList, order[i]) << i;
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, dequeue(h, out));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

TEST_F(GrpxTest, DeleteWhileRunningReturnsEveryQueueObjectAndTheDescriptorMemory)
{
    Tdrv_Handle h = streaming();
    const UInt32 heap = sim::liveCount(sim::Resource::HeapAlloc);
    for (UInt32 i = 0; i < 10u; i++) {
        ASSERT_EQ(TRLX_SOK, queue(h, hostList(i)));
    }
    EXPECT_EQ(TRLX_EALLOC, queue(h, hostList(10u)));
    EXPECT_TRUE(sim::debugLogContains("ALLOC: Q object allocation failed\n"));
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    runPeriods(4u);
    JorvDdrv_GrpxInstObj *o = obj(h);
    EXPECT_EQ(TRLX_SOK, remove(h));
    EXPECT_EQ(10u, JorvUtils_getNumQElem(o->freeGrpxQ));
    EXPECT_EQ(heap, sim::liveCount(sim::Resource::HeapAlloc));
    EXPECT_EQ(1, Semaphore_getCount(o->instSem));
}

/* -------------------------------------------------------- frame buffer */

TEST_F(GrpxTest, FrameBufferModeHoldsOneListAndShowsANewBufferWithinTwoPeriods)
{
    ASSERT_EQ(TRLX_SOK, config());
    Tdrv_Handle h = create(0u, 1u);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(1u)));
    JorvDdrv_GrpxInstObj *o = obj(h);
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(1u)));
    EXPECT_EQ(9u, JorvUtils_getNumQElem(o->freeGrpxQ)) << "later queues overwrite the one object";
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, dequeue(h, out));
    markScan();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr)) << sim::debugLogText();
    calls.done = 0;
    runPeriods(4u);
    EXPECT_GE(calls.done, 3u) << "a callback every period";
    for (const Period &p : periods()) {
        EXPECT_EQ(kBuf0 + kList, p.buffer);
    }
    const size_t at = periods().size();
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(2u)));
    runPeriods(4u);
    const std::vector<Period> ps = periods();
    bool stays = false;
    EXPECT_LE(firstShowing(ps, at, kBuf0 + 2u * kList, &stays), at + 2u);
    EXPECT_TRUE(stays);

    EXPECT_TRUE(sim::errors().empty()) << "the set in use is never rewritten";
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, dequeue(h, out));
    EXPECT_EQ(TRLX_SOK, remove(h));
    EXPECT_EQ(10u, JorvUtils_getNumQElem(o->freeGrpxQ));
}

/* A frame-buffer list the host rewrites after queue so that no set can be
 * programmed with it: refused before anything is written (its buffer off
 * the 16-byte grid), the sets keep showing the replaced list's buffer as
 * checked; refused by the core after its regions were rewritten in the set
 * (its region record's pitch), the region is put back and the set fetches
 * nothing for it rather than a descriptor without its buffer. */
struct FbRewriteCase {
    const char *what;
    bool pitch;      /* the region record's pitch rewritten, else the buffer moved off the grid */
    UInt32 shownId;  /* the list whose buffer the periods show from then on; kNumLists: none */
};

class GrpxFbRewrite : public GrpxTest, public ::testing::WithParamInterface<FbRewriteCase> {};

TEST_P(GrpxFbRewrite, NoSetFetchesARegionWithoutItsCheckedBuffer)
{
    const FbRewriteCase &c = GetParam();
    ASSERT_EQ(TRLX_SOK, config());
    Tdrv_Handle h = create(0u, 1u);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(1u)));
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(1u)));
    markScan();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr)) << sim::debugLogText();
    runPeriods(3u);
    TRLX_FrameList *l = hostList(2u);
    auto *rt = sim::host::allocRecord<Jorv_GrpxRtParams>();
    *rt = region(0u, 1u);
    l->frames[0]->perFrameCfg = rt;
    const size_t at = periods().size();
    ASSERT_EQ(TRLX_SOK, queue(h, l));
    if (c.pitch) {
        rt->pitch[0] += 8u;
    } else {
        l->frames[0]->addr[0][0] = static_cast<UInt8 *>(l->frames[0]->addr[0][0]) + 4u;
    }
    runPeriods(6u);
    const std::vector<Period> ps = periods();
    ASSERT_GT(ps.size(), at + 3u);
    const UInt32 want = (kNumLists == c.shownId) ? 0u : kBuf0 + c.shownId * kList;
    for (size_t i = at + 2u; i < ps.size(); i++) {
        EXPECT_EQ(want, ps[i].buffer) << "period " << i;
    }
    EXPECT_TRUE(sim::errors().empty());
    EXPECT_EQ(TRLX_SOK, remove(h));
}

INSTANTIATE_TEST_SUITE_P(FbRewrites, GrpxFbRewrite,
                         ::testing::Values(FbRewriteCase{"buffer_off_the_grid", false, 1u},
                                           FbRewriteCase{"pitch_the_core_refuses", true, kNumLists}),
                         [](const ::testing::TestParamInfo<FbRewriteCase> &i) { return std::string(i.param.what); });

/* ------------------------------------------------------------- commands */

TEST_F(GrpxTest, ParameterAndLayoutCommandsAnswerAsTheTableSays)
{
    ASSERT_EQ(TRLX_SOK, config());
    Tdrv_Handle h = create(0u);
    ASSERT_NE(h, nullptr);
    TRLX_Format *fmt = sim::host::allocRecord<TRLX_Format>();
    EXPECT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_GET_FORMAT, fmt));
    EXPECT_EQ(7680u, fmt->pitch[0]);
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(13u)));
    EXPECT_TRUE(sim::debugLogContains("Num Region 13 is bigger than supported(12)\n"));
    Jorv_GrpxParamsList *zero = params(1u);
    zero->numRegions = 0u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(h, JORV_CMD_SET_GRPX_PARAMS, zero));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(4u)));
    EXPECT_TRUE(sim::debugLogContains("number Regions 4 not match 0 regions in Mult info\n"));
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ctl(h, JORV_CMD_CREATE_LAYOUT, layout(1u)));
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ctl(h, JORV_CMD_CREATE_LAYOUT, layout(13u)));
    EXPECT_EQ(TRLX_EBADARGS, ctl(h, JORV_CMD_CREATE_LAYOUT, nullptr));
    /* Region records outside host memory never reach the core. */
    static Jorv_GrpxRtParams fwRegion;
    Jorv_GrpxParamsList *bad = params(1u);
    bad->gParams = &fwRegion;
    EXPECT_EQ(TRLX_EBADARGS, ctl(h, JORV_CMD_SET_GRPX_PARAMS, bad));
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, layout(12u)));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(4u)));
    EXPECT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(12u))) << sim::debugLogText();
    EXPECT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(1u)));
    Jorv_GrpxParamsList *got = params(12u);
    got->scParams = sim::host::allocRecord<Jorv_GrpxScParams>();
    EXPECT_EQ(TRLX_SOK, ctl(h, JORV_CMD_GET_GRPX_PARAMS, got));
    EXPECT_EQ(1u, got->numRegions);
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, ctl(h, JORV_COMMON_CMD_BASE, nullptr));
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, ctl(h, JORV_CMD_SELECT_LAYOUT, nullptr));
    EXPECT_EQ(TRLX_EBADARGS, ctl(h, TRLX_CMD_GET_FORMAT, nullptr));
    EXPECT_EQ(TRLX_EBADARGS, ctl(nullptr, TRLX_CMD_GET_FORMAT, fmt));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

TEST_F(GrpxTest, RefusalsWhileStartedLeaveTheStreamRunning)
{
    Tdrv_Handle h = streaming();
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    EXPECT_EQ(TRLX_EFAIL, ctl(h, TRLX_CMD_START, nullptr));
    EXPECT_TRUE(sim::debugLogContains("ERROR: Insufficient buffers queued\n"));
    EXPECT_EQ(nullptr, obj(h)->descParams.descMem);
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    runPeriods(2u);
    EXPECT_EQ(TRLX_EFAIL, ctl(h, TRLX_CMD_START, nullptr));
    TRLX_Format *fmt = sim::host::allocRecord<TRLX_Format>();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_GET_FORMAT, fmt));
    EXPECT_EQ(TRLX_EFAIL, ctl(h, TRLX_CMD_SET_FORMAT, fmt));
    EXPECT_EQ(TRLX_EFAIL, ctl(h, JORV_CMD_CREATE_LAYOUT, layout(4u)));
    EXPECT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(1u)));
    /* A list that would need more regions than the layout has. */
    EXPECT_EQ(FALSE, obj(h)->state.isMultiRegion);
    /* A list whose run-time record lies outside host memory. */
    static Jorv_GrpxRtList fwList;
    TRLX_FrameList *bad = hostList(5u);
    bad->perListCfg = &fwList;
    EXPECT_EQ(TRLX_EBADARGS, queue(h, bad));
    EXPECT_NE(nullptr, bad->frames[0]);
    markScan();
    runPeriods(3u);
    for (const Period &p : periods()) {
        EXPECT_EQ(kBuf0, p.buffer);
    }
    EXPECT_EQ(TRUE, obj(h)->state.isStarted);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRLX_SOK, dequeue(h, out));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

} // namespace

namespace {

TEST_F(GrpxTest, AFailedStartPutsItsListBackAtTheHead)
{
    ASSERT_EQ(TRLX_SOK, config());
    Tdrv_Handle h = create(0u);
    ASSERT_NE(h, nullptr);
    const UInt32 heap = sim::liveCount(sim::Resource::HeapAlloc);
    /* Without parameters the core has no descriptor needs: nothing taken. */
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u, 4u)));
    EXPECT_NE(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    /* A layout whose regions were never given: the core refuses the list
     * after start took it. */
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(1u)));
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, layout(4u)));
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(1u, 4u)));
    for (UInt32 k = 0; k < 2u; k++) {
        EXPECT_NE(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
        EXPECT_TRUE(sim::debugLogContains("ERROR: Update buffer failed\n"));
        EXPECT_EQ(FALSE, obj(h)->state.isStarted);
        EXPECT_EQ(nullptr, obj(h)->bmObj.prgmedBuf[0]);
        EXPECT_EQ(heap, sim::liveCount(sim::Resource::HeapAlloc));
        EXPECT_EQ(2u, JorvUtils_getNumQElem(obj(h)->bmObj.inQHandle));
    }
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    ASSERT_EQ(TRLX_SOK, dequeue(h, out));
    EXPECT_EQ(kBuf0, bufOf(*out));
    ASSERT_EQ(TRLX_SOK, dequeue(h, out));
    EXPECT_EQ(kBuf0 + kList, bufOf(*out));
    /* A list with fewer frames than the layout's regions is refused. */
    EXPECT_EQ(TRLX_EINVALID_PARAMS, queue(h, hostList(2u, 3u)));
    EXPECT_EQ(TRLX_SOK, remove(h));
    EXPECT_EQ(10u, JorvUtils_getNumQElem(obj(h)->freeGrpxQ));
}

} // namespace

namespace {

/* Host memory's end: a buffer that ends there is whole, one 16 bytes later
 * is not. */
UInt32 hostEnd() { return sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE; }
UInt8 gFirmwareBuffer[0x4000] __attribute__((aligned(16))); /* not host memory */

/* A frame the host rewrites after queue: the rewritten buffer is never
 * fetched, the list goes back to the host when its turn comes, and the
 * screen keeps the list it shows. The frame's region record is read again
 * too, one checked copy: a record whose region would scan past its buffer
 * is refused before any of it is applied, so the region stays as it was. */
struct RewriteCase {
    const char *what;
    UInt32 (*addr)();    /* the frame's new buffer, or NULL: its region record is rewritten */
    UInt32 regionPitch;  /* the region record's new pitch */
};

class GrpxRewrite : public GrpxTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(GrpxRewrite, TheRewrittenListComesBackAndTheScreenKeepsTheShownOne)
{
    const RewriteCase &c = GetParam();
    const UInt32 rewritten = (NULL != c.addr) ? c.addr() : kBuf0 + kList;
    Tdrv_Handle h = streaming();
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    markScan();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    runPeriods(2u);
    TRLX_FrameList *bad = hostList(1u);
    TRLX_Frame *frame = bad->frames[0];
    Jorv_GrpxRtParams *rt = nullptr;
    if (NULL == c.addr) {
        rt = sim::host::allocRecord<Jorv_GrpxRtParams>();
        *rt = region(0u, 1u);
        frame->perFrameCfg = rt;
    }
    ASSERT_EQ(TRLX_SOK, queue(h, bad));
    if (NULL != rt) {
        rt->pitch[0] = c.regionPitch;
    } else {
        frame->addr[0][0] = Jorv_addrToPtr(rewritten);
    }
    runPeriods(3u);
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: region buffers not aligned or not in shared memory\n"))
        << sim::debugLogText();
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(2u)));
    runPeriods(4u);
    std::vector<UInt32> shown;
    for (const Period &p : periods()) {
        if (shown.empty() || shown.back() != p.buffer) shown.push_back(p.buffer);
    }
    const std::vector<UInt32> want = {kBuf0, kBuf0 + 2u * kList};
    EXPECT_EQ(want, shown) << "the rewritten list is never fetched";
    EXPECT_GE(calls.done, 2u) << "the refused list and the first are reported";
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    std::vector<UInt32> back;
    while (TRLX_SOK == dequeue(h, out)) {
        back.push_back(bufOf(*out));
    }
    const std::vector<UInt32> order = {rewritten, kBuf0, kBuf0 + 2u * kList};
    EXPECT_EQ(order, back);
    JorvDdrv_GrpxRegions regs;
    ASSERT_TRUE(jorvDdrvGrpxGetRegions(obj(h), &regs));
    EXPECT_EQ(256u, regs.regions[0].pitch[0]) << "the region as it was";
    EXPECT_TRUE(sim::errors().empty());
    EXPECT_EQ(TRLX_SOK, remove(h));
}

INSTANTIATE_TEST_SUITE_P(
    Rewrites, GrpxRewrite,
    ::testing::Values(RewriteCase{"misaligned", [] { return kBuf0 + kList + 4u; }, 0u},
                      RewriteCase{"outside host memory", [] { return Jorv_ptrToAddr(gFirmwareBuffer); }, 0u},
                      RewriteCase{"past the end of host memory", [] { return hostEnd() - 256u * 32u + 16u; }, 0u},
                      /* 32 lines of it lie past host memory */
                      RewriteCase{"region past its buffer", nullptr, 0x00100000u}),
    [](const ::testing::TestParamInfo<RewriteCase> &i) {
        std::string n = i.param.what;
        for (char &ch : n) {
            ch = (ch == ' ') ? '_' : ch;
        }
        return n;
    });

} // namespace

namespace {

/* A two-region list where one frame's record moves its region and the
 * other's the period cannot use: the list fails its turn and the screen
 * keeps the shown list with the regions as they were, in the core and in
 * the set the hardware runs, whichever of the two records comes first. */
struct FailedTurnCase {
    const char *what;
    bool rewriteRecord; /* the unusable record rewritten after queue to lie outside host memory */
    UInt32 pitch;       /* else the unusable record brings this pitch */
    bool unusableFirst; /* frame 0 carries the unusable record for region 0, frame 1 moves region 1 */
};

class GrpxFailedTurn : public GrpxTest, public ::testing::WithParamInterface<FailedTurnCase> {};

TEST_P(GrpxFailedTurn, TheShownListKeepsItsRegions)
{
    const FailedTurnCase &c = GetParam();
    ASSERT_EQ(TRLX_SOK, config());
    Tdrv_Handle h = create(0u);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, layout(2u)));
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(2u)));
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u, 2u)));
    markScan();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    runPeriods(2u);
    TRLX_FrameList *bad = hostList(1u, 2u);
    const UInt32 movedAt = c.unusableFirst ? 1u : 0u;
    const UInt32 unusableAt = 1u - movedAt;
    auto *moved = sim::host::allocRecord<Jorv_GrpxRtParams>();
    *moved = region(movedAt, 2u);
    moved->regParams.regionPosX = 400u;
    bad->frames[movedAt]->perFrameCfg = moved;
    auto *unusable = sim::host::allocRecord<Jorv_GrpxRtParams>();
    *unusable = region(unusableAt, 2u);
    unusable->pitch[0] = c.pitch;
    TRLX_Frame *unusableFrame = bad->frames[unusableAt];
    unusableFrame->perFrameCfg = unusable;
    ASSERT_EQ(TRLX_SOK, queue(h, bad));
    if (c.rewriteRecord) {
        unusableFrame->perFrameCfg = gFirmwareBuffer;
    }
    runPeriods(4u);
    JorvDdrv_GrpxRegions regs;
    ASSERT_TRUE(jorvDdrvGrpxGetRegions(obj(h), &regs));
    for (UInt32 r = 0u; r < 2u; r++) {
        EXPECT_EQ(16u, regs.regions[r].regParams.regionPosX) << "region " << r << " as it was";
        EXPECT_EQ(256u, regs.regions[r].pitch[0]) << "region " << r << " as it was";
    }
    std::vector<UInt32> shown;
    for (const Period &p : periods()) {
        if (shown.empty() || shown.back() != p.buffer) shown.push_back(p.buffer);
    }
    EXPECT_EQ(std::vector<UInt32>{kBuf0}, shown) << "the failed list is never fetched";
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    ASSERT_EQ(TRLX_SOK, dequeue(h, out));
    EXPECT_EQ(kBuf0 + kList, bufOf(*out)) << "the failed list comes back first";
    EXPECT_TRUE(sim::errors().empty());
    EXPECT_EQ(TRLX_SOK, remove(h));
}

INSTANTIATE_TEST_SUITE_P(FailedTurns, GrpxFailedTurn,
                         ::testing::Values(FailedTurnCase{"record_outside_host_memory", true, 256u, false},
                                           FailedTurnCase{"pitch_the_core_refuses", false, 264u, false},
                                           FailedTurnCase{"pitch_the_core_refuses_first", false, 264u, true}),
                         [](const ::testing::TestParamInfo<FailedTurnCase> &i) { return std::string(i.param.what); });

} // namespace

namespace {

/* Queue refuses a list whose scanned-out buffers do not lie whole in host
 * memory for the regions as the core will program them (64 x 32 ARGB32 at
 * pitch 256: 8 KB), and takes nothing; one that ends exactly at the end of
 * host memory is taken. */
struct BufferCase {
    const char *what;
    bool sd;         /* interlaced NTSC: each field from its own row */
    UInt32 regions;  /* 2: a layout, frame 1 feeds region 1 */
    UInt32 mode;     /* 1: frame-buffer mode */
    void (*spoil)(TRLX_FrameList *l);
    bool refused;
};

Jorv_GrpxRtParams *ownRegion(TRLX_FrameList *l, UInt32 f)
{
    auto *rp = sim::host::allocRecord<Jorv_GrpxRtParams>();
    *rp = Jorv_GrpxRtParams();
    rp->regId = f;
    rp->format = TRLX_DF_ARGB32_8888;
    rp->pitch[0] = 256u;
    rp->regParams.regionWidth = 64u;
    rp->regParams.regionHeight = 32u;
    rp->regParams.regionPosX = 16u;
    rp->regParams.firstRegion = TRUE;
    rp->regParams.lastRegion = TRUE;
    l->frames[f]->perFrameCfg = rp;
    return rp;
}

void atEnd(TRLX_FrameList *l, UInt32 bytes) { l->frames[0]->addr[0][0] = Jorv_addrToPtr(hostEnd() - bytes); }

Jorv_GrpxRtList *ownList(TRLX_FrameList *l)
{
    auto *rl = sim::host::allocRecord<Jorv_GrpxRtList>();
    *rl = {nullptr, nullptr};
    l->perListCfg = rl;
    return rl;
}

const BufferCase kBufferCases[] = {
    {"outside host memory", false, 1u, 0u,
     [](TRLX_FrameList *l) { l->frames[0]->addr[0][0] = gFirmwareBuffer; }, true},
    {"running past the end of host memory", false, 1u, 0u, [](TRLX_FrameList *l) { atEnd(l, 8192u - 16u); }, true},
    {"ending at the end of host memory", false, 1u, 0u, [](TRLX_FrameList *l) { atEnd(l, 8192u); }, false},
    {"too small for the list's own region height", false, 1u, 0u,
     [](TRLX_FrameList *l) {
         atEnd(l, 8192u);
         ownRegion(l, 0u)->regParams.regionHeight = 64u;
     },
     true},
    {"too small for the list's own region pitch", false, 1u, 0u,
     [](TRLX_FrameList *l) {
         atEnd(l, 8192u);
         ownRegion(l, 0u)->pitch[0] = 512u;
     },
     true},
    {"misaligned", false, 1u, 0u, [](TRLX_FrameList *l) { l->frames[0]->addr[0][0] = Jorv_addrToPtr(kBuf0 + 8u); },
     true},
    {"a stencil running past the end", false, 1u, 0u,
     [](TRLX_FrameList *l) {
         Jorv_GrpxRtParams *rp = ownRegion(l, 0u);
         rp->regParams.stencilingEnable = TRUE;
         rp->stenPitch = 16u;
         rp->stenPtr = Jorv_addrToPtr(hostEnd() - 16u * 32u + 16u);
     },
     true},
    {"a stencil ending at the end", false, 1u, 0u,
     [](TRLX_FrameList *l) {
         Jorv_GrpxRtParams *rp = ownRegion(l, 0u);
         rp->regParams.stencilingEnable = TRUE;
         rp->stenPitch = 16u;
         rp->stenPtr = Jorv_addrToPtr(hostEnd() - 16u * 32u);
     },
     false},
    {"a palette running past the end", false, 1u, 0u,
     [](TRLX_FrameList *l) { ownList(l)->clutPtr = Jorv_addrToPtr(hostEnd() - 1024u + 16u); }, true},
    {"a palette ending at the end", false, 1u, 0u,
     [](TRLX_FrameList *l) { ownList(l)->clutPtr = Jorv_addrToPtr(hostEnd() - 1024u); }, false},
    {"interlaced: field 1 running past the end", true, 1u, 0u,
     [](TRLX_FrameList *l) { l->frames[0]->addr[1][0] = Jorv_addrToPtr(hostEnd() - 256u * 63u + 16u); }, true},
    {"interlaced: field 1 ending at the end", true, 1u, 0u,
     [](TRLX_FrameList *l) { l->frames[0]->addr[1][0] = Jorv_addrToPtr(hostEnd() - 256u * 63u); }, false},
    {"a layout: region 1 outside host memory", false, 2u, 0u,
     [](TRLX_FrameList *l) { l->frames[1]->addr[0][0] = gFirmwareBuffer; }, true},
    {"frame-buffer mode: outside host memory", false, 1u, 1u,
     [](TRLX_FrameList *l) { l->frames[0]->addr[0][0] = gFirmwareBuffer; }, true},
};

class GrpxBuffers : public GrpxTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(GrpxBuffers, QueueTakesOnlyBuffersWholeInHostMemory)
{
    const BufferCase &c = GetParam();
    ASSERT_EQ(TRLX_SOK, config(c.sd));
    Tdrv_Handle h = create(0u, c.mode);
    ASSERT_NE(h, nullptr);
    if (c.regions > 1u) {
        ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, layout(c.regions)));
    }
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(c.regions))) << sim::debugLogText();
    TRLX_FrameList *l = hostList(0u, c.regions);
    c.spoil(l);
    TRLX_Frame *const first = l->frames[0];
    sim::debugLogClear();
    const Int32 st = queue(h, l);
    JorvDdrv_GrpxInstObj *o = obj(h);
    if (c.refused) {
        EXPECT_EQ(TRLX_EBADARGS, st);
        const bool palette = (nullptr != strstr(c.what, "palette"));
        EXPECT_TRUE(sim::debugLogContains(palette ? "EBADARGS: run-time records not in shared memory\n"
                                                  : "EBADARGS: region buffers not aligned or not in shared memory\n"))
            << sim::debugLogText();
        EXPECT_EQ(first, l->frames[0]) << "the host's list is left as it was";
        EXPECT_EQ(10u, JorvUtils_getNumQElem(o->freeGrpxQ)) << "nothing taken";
        EXPECT_EQ(nullptr, o->bmObj.fbQObj);
        /* A start finds nothing queued. */
        EXPECT_EQ(TRLX_EFAIL, ctl(h, TRLX_CMD_START, nullptr));
    } else {
        EXPECT_EQ(TRLX_SOK, st) << sim::debugLogText();
        EXPECT_EQ(nullptr, l->frames[0]) << "taken";
        /* And it is shown: the program-time check passes too. */
        EXPECT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr)) << sim::debugLogText();
        runPeriods(2u);
        EXPECT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    }
    EXPECT_TRUE(sim::errors().empty());
    EXPECT_EQ(TRLX_SOK, remove(h));
}

INSTANTIATE_TEST_SUITE_P(Buffers, GrpxBuffers, ::testing::ValuesIn(kBufferCases),
                         [](const ::testing::TestParamInfo<BufferCase> &i) {
                             std::string n;
                             for (const char *p = i.param.what; *p; p++) {
                                 n += (isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             }
                             return n;
                         });

/* A list the host rewrote after queue fails the start: it stays first in
 * the queue and nothing is fetched. */
TEST_F(GrpxTest, AListRewrittenBeforeStartFailsTheStartAndStaysFirst)
{
    Tdrv_Handle h = streaming();
    const UInt32 heap = sim::liveCount(sim::Resource::HeapAlloc);
    TRLX_FrameList *l = hostList(0u);
    TRLX_Frame *frame = l->frames[0];
    ASSERT_EQ(TRLX_SOK, queue(h, l));
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(1u)));
    frame->addr[0][0] = gFirmwareBuffer;
    markScan();
    EXPECT_EQ(TRLX_EBADARGS, ctl(h, TRLX_CMD_START, nullptr));
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: region buffers not aligned or not in shared memory\n"));
    EXPECT_EQ(FALSE, obj(h)->state.isStarted);
    EXPECT_EQ(heap, sim::liveCount(sim::Resource::HeapAlloc));
    runPeriods(2u);
    for (const Period &p : periods()) {
        EXPECT_EQ(0u, p.buffer);
    }
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    ASSERT_EQ(TRLX_SOK, dequeue(h, out));
    EXPECT_EQ(frame, out->frames[0]) << "the rewritten list first";
    ASSERT_EQ(TRLX_SOK, dequeue(h, out));
    EXPECT_EQ(kBuf0 + kList, bufOf(*out));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

} // namespace
namespace {

/* Stop puts the held lists back one by one: the list the next period was
 * programmed with, then the list on screen, ahead of the lists still
 * queued; the completed ones stay first for dequeue, and a restart shows
 * the held lists again first, in that order. */
class GrpxStopOrder : public GrpxTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GrpxStopOrder, HeldListsComeBackNextPeriodsFirstThenTheOneOnScreen)
{
    const bool restart = GetParam();
    Tdrv_Handle h = streaming();
    for (UInt32 i = 0; i < 6u; i++) {
        ASSERT_EQ(TRLX_SOK, queue(h, hostList(i)));
    }
    markScan();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    runPeriods(2u);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    /* Lists 0 to 3 were shown one after the other; list 4 was programmed
     * into set 0 for the next period while list 3 was on screen in set 1:
     * the plane's last two periods fetched them, set 0 first. */
    std::vector<UInt32> fetched;
    for (const Period &p : periodsOf(scanFrom_)) {
        if (0u != p.buffer) fetched.push_back(p.buffer);
    }
    const std::vector<UInt32> shown = {kBuf0, kBuf0 + kList, kBuf0 + 2u * kList, kBuf0 + 3u * kList,
                                       kBuf0 + 4u * kList, kBuf0 + 3u * kList};
    ASSERT_EQ(shown, fetched);
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    if (!restart) {
        const UInt32 order[] = {0u, 1u, 2u, 4u, 3u, 5u};
        for (UInt32 k = 0; k < 6u; k++) {
            ASSERT_EQ(TRLX_SOK, dequeue(h, out)) << k;
            EXPECT_EQ(kBuf0 + order[k] * kList, bufOf(*out)) << "dequeue " << k;
        }
        EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, dequeue(h, out));
    } else {
        for (UInt32 k = 0; k < 3u; k++) {
            ASSERT_EQ(TRLX_SOK, dequeue(h, out));
            EXPECT_EQ(kBuf0 + k * kList, bufOf(*out)) << "completed " << k;
        }
        markScan();
        ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
        runPeriods(5u);
        std::vector<UInt32> again;
        for (const Period &p : periods()) {
            if (0u != p.buffer && (again.empty() || again.back() != p.buffer)) again.push_back(p.buffer);
        }
        const std::vector<UInt32> want = {kBuf0 + 4u * kList, kBuf0 + 3u * kList, kBuf0 + 5u * kList};
        EXPECT_EQ(want, again);
        ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    }
    EXPECT_FALSE(sim::debugLogContains("Expected")) << sim::debugLogText();
    EXPECT_EQ(TRLX_SOK, remove(h));
}

INSTANTIATE_TEST_SUITE_P(Then, GrpxStopOrder, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "Restart" : "Dequeue");
                         });

/* The parameters are answered into the room the host offers, the regions
 * of the plane's layout: after a smaller layout the core's last accepted
 * twelve regions do not fit two, and nothing is written; the host's
 * coefficient pointer stays its own. */
TEST_F(GrpxTest, GetParamsWritesOnlyWhatFitsTheRoomOfTheLayout)
{
    ASSERT_EQ(TRLX_SOK, config());
    Tdrv_Handle h = create(0u);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, layout(12u)));
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(12u))) << sim::debugLogText();
    auto *hostCoeff = reinterpret_cast<Jorv_GrpxScCoeff *>(static_cast<uintptr_t>(0x12345670u));
    const auto answer = [&](UInt32 room, Int32 status) {
        /* room records and one more behind them, all filled with a mark */
        auto *g = static_cast<Jorv_GrpxRtParams *>(sim::host::alloc((room + 1u) * sizeof(Jorv_GrpxRtParams), 8u));
        memset(g, 0xA5, (room + 1u) * sizeof(Jorv_GrpxRtParams));
        auto *sc = sim::host::allocRecord<Jorv_GrpxScParams>();
        sc->scCoeff = hostCoeff;
        auto *l = sim::host::allocRecord<Jorv_GrpxParamsList>();
        *l = {0u, g, sc, nullptr};
        EXPECT_EQ(status, ctl(h, JORV_CMD_GET_GRPX_PARAMS, l)) << room;
        std::vector<UInt8> mark(sizeof(Jorv_GrpxRtParams), 0xA5);
        EXPECT_EQ(0, memcmp(&g[room], mark.data(), mark.size())) << room << ": nothing past the room";
        EXPECT_EQ(hostCoeff, sc->scCoeff);
        return std::make_pair(l, g);
    };
    auto full = answer(12u, TRLX_SOK);
    EXPECT_EQ(12u, full.first->numRegions);
    EXPECT_EQ(11u, full.second[11].regId);
    EXPECT_EQ(40u * 11u, full.second[11].regParams.regionPosY);

    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, layout(2u)));
    auto small = answer(2u, TRLX_EOUT_OF_RANGE);
    EXPECT_TRUE(sim::debugLogContains("EOUT_OF_RANGE: 12 regions, room for 2\n"));
    std::vector<UInt8> mark(sizeof(Jorv_GrpxRtParams), 0xA5);
    EXPECT_EQ(0, memcmp(&small.second[0], mark.data(), mark.size())) << "a refusal writes nothing";

    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SET_GRPX_PARAMS, params(2u))) << sim::debugLogText();
    auto two = answer(2u, TRLX_SOK);
    EXPECT_EQ(2u, two.first->numRegions);
    EXPECT_EQ(1u, two.second[1].regId);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

} // namespace
