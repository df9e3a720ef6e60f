/*
 * Video display driver: create and delete, the commands, the frame queue,
 * the per-frame buffer exchange on the real path cores, and the descriptor
 * memory a fake core's needs give.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "drivers/display/src/jorv_dlmPriv.h"
#include "drivers/display/src/jorv_displayPriv.h"
#include "drivers/display/test/jorv_dispTestUtil.h"
#include "init/src/jorv_init_zerb.h"
#include "firmware/jorv_startup.h"
#include "sim/core/bus.h"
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
#include "tarnos/host/tarnos_host.h"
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
    UInt32 err = 0;
};

Int32 doneCb(Ptr data, Ptr)
{
    static_cast<Calls *>(data)->done++;
    return 0;
}

Int32 errCb(Ptr data, Ptr, Ptr)
{
    static_cast<Calls *>(data)->err++;
    return 0;
}

/* Frame buffers: list id's in host memory at kBuf0 + id * kStride (frame i
 * of a list at + i * 0x1000, its chroma plane at + 0x8000), for the small
 * picture the tests set (kPicW x kPicH, 2 bytes a pixel). */
constexpr UInt32 kStride = 0x10000u;
constexpr UInt32 kNumBufs = 12u;
constexpr UInt32 kPicW = 128u;
constexpr UInt32 kPicH = 64u;
UInt32 kBuf0 = 0u;

class DdrvTest : public SimTest {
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
        kBuf0 = sim::host::addrOf(sim::host::alloc(kNumBufs * kStride, 16u));
        sim::debugLogClear();
        cb.tdmCbFxn = doneCb;
        cb.tdmErrCbFxn = errCb;
        cb.errList = nullptr;
        cb.tdmData = &calls;
    }

    Int32 dcCtl(UInt32 cmd, void *args)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = Jorv_dcControl(dc, cmd, args, NULL); }));
        return st;
    }

    /* BP0 through the VCOMP to HDMI; BP1 through the HD compositor mux to
     * HDMI; the secondary path to SD; the main path into the VCOMP. */
    Int32 config(std::vector<std::pair<UInt32, UInt32>> edges, bool sd = false)
    {
        static Jorv_DcConfig cfg;
        cfg = Jorv_DcConfig();
        cfg.useCase = JORV_DC_USERSETTINGS;
        for (const auto &e : edges) cfg.edgeInfo[cfg.numEdges++] = {e.first, e.second};
        cfg.vencInfo.modeInfo[cfg.vencInfo.numVencs].vencId = JORV_DC_VENC_HDMI;
        cfg.vencInfo.modeInfo[cfg.vencInfo.numVencs++].mInfo.standard = TRLX_STD_1080P_60;
        if (sd) {
            cfg.vencInfo.modeInfo[cfg.vencInfo.numVencs].vencId = JORV_DC_VENC_SD;
            cfg.vencInfo.modeInfo[cfg.vencInfo.numVencs++].mInfo.standard = TRLX_STD_NTSC;
        }
        cfgCopy = cfg;
        return dcCtl(JORV_DCTRL_CMD_SET_CONFIG, &cfg);
    }
    Int32 hdmiBp0() { return config({{5, 1}, {1, 14}, {17, 22}}); }

    /* An open instance, set (unless keepFormat) to the small picture the
     * test buffers hold, in the core's data format and the mode's scan. */
    Tdrv_Handle create(UInt32 inst, Jorv_DispCreateStatus *status, UInt32 periodic = 0u, bool keepFormat = false)
    {
        Jorv_DispCreateParams *args = sim::host::allocRecord<Jorv_DispCreateParams>();
        args->memType = 0u;
        args->periodicCallbackEnable = periodic;
        Tdrv_Handle h = nullptr;
        {
            const ProxyRecord a = ProxyRecord::createArgs(JORV_DRVID_DISPLAY, args);
            const ProxyRecord s = ProxyRecord::createStatus(JORV_DRVID_DISPLAY, status);
            EXPECT_TRUE(sim::runInTask(
                [&] { h = JorvDdrvOps.create(JORV_DRVID_DISPLAY, inst, a.view(args), s.view(status), &cb); }));
        }
        if ((nullptr != h) && !keepFormat) {
            EXPECT_EQ(TRLX_SOK, setSmallFormat(h));
        }
        return h;
    }
    static Int32 setSmallFormat(Tdrv_Handle h)
    {
        JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(h);
        if (JORV_DISP_INST_DEI == o->drvInstId) {
            /* The whole picture scaled to the mode. */
            auto *d = sim::host::allocRecord<Jorv_DeiDispParams>();
            d->fmt = o->scanFmt;
            smallPicture(&d->fmt);
            d->scTarWidth = o->dcPathInfo.modeInfo.mInfo.width;
            d->scTarHeight = o->dcPathInfo.modeInfo.mInfo.height;
            d->deiCropCfg.cropWidth = kPicW;
            d->deiCropCfg.cropHeight = kPicH;
            return ctl(h, JORV_DISP_CMD_SET_DEI_DISP_PARAMS, d);
        }
        auto *f = sim::host::allocRecord<TRLX_Format>();
        const Int32 st = ctl(h, TRLX_CMD_GET_FORMAT, f);
        if (TRLX_SOK != st) {
            return st;
        }
        smallPicture(f);
        return ctl(h, TRLX_CMD_SET_FORMAT, f);
    }
    static void smallPicture(TRLX_Format *f)
    {
        f->width = kPicW;
        f->height = kPicH;
        const bool interleaved = f->dataFormat <= TRLX_DF_YUV422I_VYUY;
        f->pitch[0] = interleaved ? 2u * kPicW : kPicW;
        f->pitch[1] = kPicW;
    }
    static Int32 remove(Tdrv_Handle h)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvDdrvOps.deleteFxn(h, NULL); }, 1, 5000u));
        return st;
    }
    static Int32 ctl(Tdrv_Handle h, UInt32 cmd, void *args, void *status = nullptr)
    {
        Int32 st = -99;
        const ProxyRecord a = ProxyRecord::cmdArgs(JORV_DRVID_DISPLAY, cmd, args);
        const ProxyRecord s = ProxyRecord::cmdStatus(JORV_DRVID_DISPLAY, cmd, status);
        EXPECT_TRUE(
            sim::runInTask([&] { st = JorvDdrvOps.control(h, cmd, a.view(args), s.view(status)); }, 1, 5000u));
        return st;
    }
    static Int32 queue(Tdrv_Handle h, TRLX_FrameList *l)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvDdrvOps.queue(h, l, 0u); }));
        return st;
    }
    static Int32 dequeue(Tdrv_Handle h, TRLX_FrameList *l)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvDdrvOps.dequeue(h, l, 0u, 0u); }));
        return st;
    }

    /* A host list of n frames with buffers kBuf0 + id * kStride; field 1
     * of a merged frame starts a line in. */
    static TRLX_FrameList *hostList(UInt32 id, UInt32 n = 1u)
    {
        TRLX_FrameList *l = sim::host::allocRecord<TRLX_FrameList>();
        l->numFrames = n;
        for (UInt32 i = 0; i < n; i++) {
            l->frames[i] = sim::host::allocRecord<TRLX_Frame>();
            const UInt32 luma = kBuf0 + id * kStride + i * 0x1000u;
            const UInt32 chroma = kBuf0 + id * kStride + 0x8000u;
            l->frames[i]->addr[0][0] = Jorv_addrToPtr(luma);
            l->frames[i]->addr[0][1] = Jorv_addrToPtr(chroma);
            l->frames[i]->addr[1][0] = Jorv_addrToPtr(luma + 2u * kPicW);
            l->frames[i]->addr[1][1] = Jorv_addrToPtr(chroma + kPicW);
        }
        return l;
    }
    static UInt32 bufOf(const TRLX_FrameList &l) { return Jorv_ptrToAddr(l.frames[0]->addr[0][0]); }

    /* The BP0 buffers fetched, each run of one buffer once. */
    static std::vector<UInt32> shownBp0()
    {
        std::vector<UInt32> distinct;
        for (UInt32 a : bp0Fetches()) {
            if (distinct.empty() || distinct.back() != a) distinct.push_back(a);
        }
        return distinct;
    }
    /* An open BP0 instance with lists 0 to n - 1 queued and started. */
    Tdrv_Handle streamingBp0(UInt32 n)
    {
        EXPECT_EQ(TRLX_SOK, hdmiBp0());
        Tdrv_Handle h = create(0u, nullptr);
        EXPECT_NE(h, nullptr);
        for (UInt32 i = 0; i < n; i++) {
            EXPECT_EQ(TRLX_SOK, queue(h, hostList(i)));
        }
        EXPECT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
        return h;
    }

    /* The BP0 buffers the display list fetched, one per period. */
    static std::vector<UInt32> bp0Fetches()
    {
        std::vector<UInt32> out;
        for (const sim::VpdmaScanOut &r : sim::vpdma().scanOutOf(1u)) {
            for (const auto &f : r.fetches) {
                if (f.channel == JORVHAL_VPDMA_CHANNEL_BP0) {
                    out.push_back(f.address);
                    break;
                }
            }
        }
        return out;
    }

    Tdrv_Handle dc = nullptr;
    TRLX_DrvCbParams cb = {};
    Calls calls;
    Jorv_DcConfig cfgCopy = {};
};

/* ---------------------------------------------------------------- create */

struct CreateCase {
    UInt32 inst;
    Int32 status;
    UInt32 maxWin, maxCol, maxRow, maxLayouts;
    UInt32 width, height;
};

class DdrvCreate : public DdrvTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(DdrvCreate, IdsAndStatus)
{
    const CreateCase &c = GetParam();
    ASSERT_EQ(TRLX_SOK, config({{5, 1}, {1, 14}, {17, 22}, {6, 2}, {2, 16}, {18, 22}, {10, 3}, {3, 25}, {0, 14}},
                               true));
    Jorv_DispCreateStatus *s = sim::host::allocRecord<Jorv_DispCreateStatus>();
    memset(s, 0xEE, sizeof(*s));
    Tdrv_Handle h = create(c.inst, s);
    EXPECT_EQ(c.status, s->retVal) << sim::debugLogText();
    if (TRLX_SOK != c.status) {
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(0xEEEEEEEEu, s->standard); /* only retVal on a failure */
        EXPECT_TRUE(sim::debugLogContains("Invalid instance ID"));
        return;
    }
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(c.width, s->dispWidth);
    EXPECT_EQ(c.height, s->dispHeight);
    EXPECT_EQ(1u, s->minNumPrimeBuf);
    EXPECT_EQ(10u, s->maxReqInQueue);
    EXPECT_EQ(c.maxWin, s->maxMultiWin);
    EXPECT_EQ(c.maxCol, s->maxMultiWinCol);
    EXPECT_EQ(c.maxRow, s->maxMultiWinRow);
    EXPECT_EQ(c.maxLayouts, s->maxMultiWinLayout);
    /* A second create of the open instance. */
    Jorv_DispCreateStatus *s2 = sim::host::allocRecord<Jorv_DispCreateStatus>();
    EXPECT_EQ(nullptr, create(c.inst, s2));
    EXPECT_EQ(TRLX_EDEVICE_INUSE, s2->retVal);
    EXPECT_EQ(TRLX_SOK, remove(h));
    EXPECT_EQ(TRLX_EFAIL, remove(h));
}

INSTANTIATE_TEST_SUITE_P(Ids, DdrvCreate,
                         ::testing::Values(CreateCase{0u, TRLX_SOK, 64u, 8u, 8u, 16u, 1920u, 1080u},
                                           CreateCase{1u, TRLX_SOK, 64u, 8u, 8u, 16u, 1920u, 1080u},
                                           CreateCase{2u, TRLX_SOK, 1u, 1u, 1u, 0u, 720u, 480u},
                                           CreateCase{5u, TRLX_SOK, 64u, 8u, 8u, 16u, 1920u, 1080u},
                                           CreateCase{3u, TRLX_EINVALID_PARAMS, 0, 0, 0, 0, 0, 0},
                                           CreateCase{4u, TRLX_EINVALID_PARAMS, 0, 0, 0, 0, 0, 0},
                                           CreateCase{6u, TRLX_EINVALID_PARAMS, 0, 0, 0, 0, 0, 0}));

TEST_F(DdrvTest, MainPathHeldElsewhereUndoesEverything)
{
    ASSERT_EQ(TRLX_SOK, config({{5, 1}, {1, 14}, {17, 22}, {0, 14}}));
    const UInt32 dlmFree = JorvDlmPoolObj.clientPoolPrm.numFreeElem;
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] { st = Jrm_allocResource(JRM_RESOURCE_PRI_VIDEO_PATH); }));
    ASSERT_EQ(TRLX_SOK, st);
    Jorv_DispCreateStatus *s = sim::host::allocRecord<Jorv_DispCreateStatus>();
    EXPECT_EQ(nullptr, create(5u, s));
    EXPECT_EQ(TRLX_EALLOC, s->retVal);
    EXPECT_TRUE(sim::debugLogContains("ALLOC: Resource already used by some other driver"));
    EXPECT_EQ(dlmFree, JorvDlmPoolObj.clientPoolPrm.numFreeElem);
    ASSERT_TRUE(sim::runInTask([&] { st = Jrm_releaseResource(JRM_RESOURCE_PRI_VIDEO_PATH); }));
    Tdrv_Handle h = create(5u, s);
    ASSERT_NE(h, nullptr) << sim::debugLogText();
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* -------------------------------------------------------------- commands */

TEST_F(DdrvTest, CommandsAnswerAsTheTableSays)
{
    ASSERT_EQ(TRLX_SOK, config({{5, 1}, {1, 14}, {17, 22}, {0, 14}}));
    Tdrv_Handle bp0 = create(0u, nullptr, 0u, true);
    Tdrv_Handle dei = create(5u, nullptr, 0u, true);
    ASSERT_NE(bp0, nullptr);
    ASSERT_NE(dei, nullptr);
    TRLX_Format *f = sim::host::allocRecord<TRLX_Format>();
    EXPECT_EQ(TRLX_SOK, ctl(bp0, TRLX_CMD_GET_FORMAT, f));
    EXPECT_EQ(1920u, f->width);
    EXPECT_EQ(1080u, f->height);
    EXPECT_EQ(3840u, f->pitch[0]); /* interleaved 4:2:2 */
    EXPECT_EQ(TRLX_EUNSUPPORTED_OPS, ctl(dei, TRLX_CMD_GET_FORMAT, f));

    f->width = 1921u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(bp0, TRLX_CMD_SET_FORMAT, f));
    EXPECT_TRUE(sim::debugLogContains("Width greater than destination width"));
    f->width = 1280u;
    f->height = 716u;
    f->pitch[0] = 2560u;
    EXPECT_EQ(TRLX_SOK, ctl(bp0, TRLX_CMD_SET_FORMAT, f));
    Jcore_Format cf;
    JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(bp0);
    ASSERT_TRUE(sim::runInTask([&] { (void)o->coreOps->getFormat(o->coreHandle, 0u, &cf); }));
    EXPECT_EQ(320u, cf.startX);
    EXPECT_EQ(182u, cf.startY);

    Jorv_DeiDispParams *d = sim::host::allocRecord<Jorv_DeiDispParams>();
    EXPECT_EQ(TRLX_EFAIL, ctl(bp0, JORV_DISP_CMD_SET_DEI_DISP_PARAMS, d));
    /* All zero: the format is larger than its frame. */
    d->fmt.width = 1280u;
    d->fmt.height = 716u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(dei, JORV_DISP_CMD_SET_DEI_DISP_PARAMS, d));
    EXPECT_EQ(TRLX_EFAIL, ctl(bp0, TRLX_CMD_START, nullptr));
    EXPECT_TRUE(sim::debugLogContains("ERROR: Insufficient buffers queued"));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(bp0, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, ctl(bp0, 0x10000001u, nullptr));
    EXPECT_EQ(TRLX_EBADARGS, ctl(bp0, JORV_DISP_CMD_GET_STATUS, nullptr));
    EXPECT_EQ(TRLX_SOK, remove(bp0));
    EXPECT_EQ(TRLX_SOK, remove(dei));
}

/* ----------------------------------------------------------------- queue */

struct QueueCase {
    const char *what;
    void (*spoil)(TRLX_FrameList *);
    Int32 status;
};

static Jorv_DispRtParams firmwareRt;
static TRLX_Frame firmwareFrame;

class DdrvQueue : public DdrvTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(DdrvQueue, RefusalsLeaveTheHostListUnchanged)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    TRLX_FrameList *l = hostList(1u, 2u);
    GetParam().spoil(l);
    TRLX_FrameList before;
    memcpy(&before, l, sizeof(before));
    EXPECT_EQ(GetParam().status, queue(h, l)) << GetParam().what;
    EXPECT_EQ(0, memcmp(&before, l, sizeof(before)));
    EXPECT_EQ(0u, static_cast<JorvDdrv_InstObj *>(h)->queueCount);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DdrvQueue,
    ::testing::Values(
        QueueCase{"no frames", [](TRLX_FrameList *l) { l->numFrames = 0u; }, TRLX_EOUT_OF_RANGE},
        QueueCase{"64 frames", [](TRLX_FrameList *l) { l->numFrames = 64u; }, TRLX_EOUT_OF_RANGE},
        QueueCase{"NULL frame", [](TRLX_FrameList *l) { l->frames[1] = nullptr; }, TRLX_EBADARGS},
        QueueCase{"frame outside", [](TRLX_FrameList *l) { l->frames[1] = &firmwareFrame; }, TRLX_EBADARGS},
        QueueCase{"run-time record outside", [](TRLX_FrameList *l) { l->perListCfg = &firmwareRt; },
                  TRLX_EBADARGS},
        QueueCase{"crop record outside",
                  [](TRLX_FrameList *l) {
                      auto *rt = sim::host::allocRecord<Jorv_DispRtParams>();
                      static Jorv_CropConfig crop;
                      rt->vcompCropCfg = &crop;
                      l->perListCfg = rt;
                  },
                  TRLX_EBADARGS},
        QueueCase{"unknown layout",
                  [](TRLX_FrameList *l) {
                      auto *rt = sim::host::allocRecord<Jorv_DispRtParams>();
                      rt->layoutId = sim::host::allocRecord<Jorv_LayoutId>();
                      rt->layoutId->layoutId = 3u;
                      l->perListCfg = rt;
                  },
                  TRLX_EINVALID_PARAMS}));

/* A second initialisation while the driver is registered changes nothing:
 * the open instance keeps its lock and free lists (before, they were made
 * again over the live ones and then deleted with the refused registration). */
TEST_F(DdrvTest, ASecondInitialisationKeepsTheOpenInstance)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    const JorvDdrv_InstObj &o = *static_cast<JorvDdrv_InstObj *>(h);
    const Semaphore_Handle lock = o.instSem;
    const JorvUtils_QHandle freeQ = o.freeQ;
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = JorvDdrv_init(); }));
    EXPECT_EQ(TRLX_EDRIVER_INUSE, st);
    EXPECT_EQ(lock, o.instSem);
    EXPECT_EQ(freeQ, o.freeQ);
    EXPECT_EQ((UInt32)TRUE, o.state.isOpened);
    EXPECT_EQ(sems, sim::liveCount(sim::Resource::Semaphore));
    EXPECT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

TEST_F(DdrvTest, TenListsAtMostAndTheStoppedInstanceGivesEveryOneBack)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    std::vector<TRLX_FrameList *> lists;
    for (UInt32 i = 0; i < 10u; i++) {
        lists.push_back(hostList(i));
        ASSERT_EQ(TRLX_SOK, queue(h, lists.back()));
        EXPECT_EQ(nullptr, lists.back()->frames[0]); /* taken */
    }
    TRLX_FrameList *eleventh = hostList(10u);
    EXPECT_EQ(TRLX_EALLOC, queue(h, eleventh));
    EXPECT_NE(nullptr, eleventh->frames[0]);
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    for (UInt32 i = 0; i < 10u; i++) {
        ASSERT_EQ(TRLX_SOK, dequeue(h, out));
        EXPECT_EQ(kBuf0 + i * kStride, bufOf(*out));
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, dequeue(h, out));
    EXPECT_EQ(0u, out->numFrames);
    EXPECT_EQ(TRLX_SOK, queue(h, eleventh));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* ------------------------------------------------------- display running */

TEST_F(DdrvTest, QueuedBuffersAreScannedOutInOrderAndComeBackWithRisingTimeStamps)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    const UInt32 heapBefore = sim::liveCount(sim::Resource::HeapAlloc);
    const UInt32 dlmFree = JorvDlmPoolObj.clientPoolPrm.numFreeElem;
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    for (UInt32 i = 0; i < 8u; i++) {
        ASSERT_EQ(TRLX_SOK, queue(h, hostList(i)));
    }
    const size_t scanBefore = sim::vpdma().scanOutOf(1u).size();
    (void)scanBefore;
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr)) << sim::debugLogText();
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();

    /* A list with a frame outside shared memory: refused, nothing lost. */
    TRLX_FrameList *bad = hostList(9u, 2u);
    bad->frames[1] = &firmwareFrame;
    EXPECT_EQ(TRLX_EBADARGS, queue(h, bad));

    sim::advance(200u);
    const std::vector<UInt32> fetched = bp0Fetches();
    /* Each queued buffer shows for one period, in queue order; the last
     * stays on screen. */
    std::vector<UInt32> distinct;
    for (UInt32 a : fetched) {
        if (distinct.empty() || distinct.back() != a) distinct.push_back(a);
    }
    ASSERT_GE(distinct.size(), 8u) << fetched.size();
    for (UInt32 i = 0; i < 8u; i++) {
        EXPECT_EQ(kBuf0 + i * kStride, distinct[i]);
    }
    EXPECT_EQ(8u, distinct.size());
    EXPECT_EQ(7u, calls.done); /* the last is still on display */

    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    UInt32 lastTs = 0;
    for (UInt32 i = 0; i < 8u; i++) {
        ASSERT_EQ(TRLX_SOK, dequeue(h, out)) << i;
        EXPECT_EQ(kBuf0 + i * kStride, bufOf(*out));
        if (i < 7u) {
            EXPECT_GT(out->frames[0]->timeStamp, lastTs);
            lastTs = out->frames[0]->timeStamp;
        }
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, dequeue(h, out));
    Jorv_DispStatus *s = sim::host::allocRecord<Jorv_DispStatus>();
    EXPECT_EQ(TRLX_SOK, ctl(h, JORV_DISP_CMD_GET_STATUS, s));
    EXPECT_EQ(8u, s->queueCount);
    EXPECT_EQ(8u, s->dequeueCount);
    EXPECT_GT(s->repeatFrameCount, 0u);
    EXPECT_EQ(TRLX_SOK, remove(h));
    EXPECT_EQ(heapBefore, sim::liveCount(sim::Resource::HeapAlloc));
    EXPECT_EQ(dlmFree, JorvDlmPoolObj.clientPoolPrm.numFreeElem);
}

TEST_F(DdrvTest, OneListRepeatsAndThePeriodicCallbackRunsEveryFrame)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr, 1u);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    const UInt32 c0 = calls.done;
    const UInt32 r0 = static_cast<JorvDdrv_InstObj *>(h)->repeatFrameCount;
    sim::advance(100u);
    JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(h);
    EXPECT_GE(o->repeatFrameCount, r0 + 4u);
    EXPECT_GE(calls.done, c0 + 4u);
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    EXPECT_EQ(TRLX_EAGAIN, dequeue(h, out));
    EXPECT_EQ(0u, out->numFrames);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    ASSERT_EQ(TRLX_SOK, dequeue(h, out)); /* held in both sets: once */
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, dequeue(h, out));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* -------------------------------------------------- descriptor memory */

Jcore_DescInfo gFakeInfo;
Int32 gFakeProgramFails = 0; /* fail the nth programDesc */
UInt32 gFakePrograms = 0;

Int32 fakeGetDescInfo(Jcore_Handle, UInt32, UInt32, Jcore_DescInfo *info)
{
    *info = gFakeInfo;
    return TRLX_SOK;
}
Int32 fakeProgramDesc(Jcore_Handle, UInt32, UInt32, const Jcore_DescMem *)
{
    gFakePrograms++;
    return (static_cast<Int32>(gFakePrograms) == gFakeProgramFails) ? TRLX_EFAIL : TRLX_SOK;
}

TEST_F(DdrvTest, SlicingGivesTheBlocksOfTheCoreNeedsInBothSets)
{
    JorvDdrv_InstObj obj = {};
    Jcore_Ops ops = {};
    ops.getDescInfo = fakeGetDescInfo;
    ops.programDesc = fakeProgramDesc;
    obj.coreOps = &ops;
    gFakeInfo = Jcore_DescInfo();
    gFakeInfo.numInDataDesc = 2u;
    gFakeInfo.numChannels = 2u;
    gFakeInfo.socChNum[0] = JORVHAL_VPDMA_CHANNEL_BP0;
    gFakeInfo.socChNum[1] = JORVHAL_VPDMA_CHANNEL_BP1;
    JorvDdrv_MemObj m = {};
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] { st = jorvDrvAllocSliceCoreMem(&obj, &m); }));
    ASSERT_EQ(TRLX_SOK, st);
    EXPECT_EQ(256u, m.descMemSize);
    const UInt8 *base = static_cast<const UInt8 *>(m.descMem);
    EXPECT_EQ(48u, m.dcDescInfo.descSize[0][JORVDDRV_BLK_OUT]);
    EXPECT_EQ(80u, m.dcDescInfo.descSize[0][JORVDDRV_BLK_IN]);
    EXPECT_EQ(base, m.dcDescInfo.descAddr[0][JORVDDRV_BLK_OUT]);
    EXPECT_EQ(base + 48u, m.dcDescInfo.descAddr[0][JORVDDRV_BLK_IN]);
    EXPECT_EQ(base + 128u, m.dcDescInfo.descAddr[1][JORVDDRV_BLK_OUT]);
    EXPECT_EQ(base + 32u, m.dcDescInfo.rldDescAddr[0][JORVDDRV_BLK_OUT]);
    EXPECT_EQ(base + 128u + 48u + 64u, m.dcDescInfo.rldDescAddr[1][JORVDDRV_BLK_IN]);
    EXPECT_EQ(base, m.abortDesc[0]);
    EXPECT_EQ(base + 128u, m.abortDesc[1]);
    EXPECT_EQ(base + 48u + 32u, m.coreDescMem[0].inDataDesc[1]);
    EXPECT_EQ(nullptr, m.dcDescInfo.descAddr[0][0]);
    EXPECT_EQ(nullptr, m.dcDescInfo.descAddr[1][3]);
    EXPECT_EQ(2u, m.numAbortCh);
    /* The abort slots start as dummy descriptors. */
    UInt32 dummy[4] = {};
    JorvHal_vpdmaCreateDummyDesc(dummy);
    EXPECT_EQ(0, memcmp(dummy, m.abortDesc[1], 16u));
    EXPECT_EQ(0, memcmp(dummy, static_cast<const UInt8 *>(m.abortDesc[0]) + 16u, 16u));
    ASSERT_TRUE(sim::runInTask([&] { (void)jorvDrvFreeCoreMem(&obj, &m); }));

    /* A failing set 1 leaves the object empty and the heap as before. */
    const UInt32 heap = sim::liveCount(sim::Resource::HeapAlloc);
    gFakePrograms = 0;
    gFakeProgramFails = 2;
    ASSERT_TRUE(sim::runInTask([&] { st = jorvDrvAllocSliceCoreMem(&obj, &m); }));
    EXPECT_EQ(TRLX_EFAIL, st);
    EXPECT_EQ(nullptr, m.descMem);
    EXPECT_EQ(0u, m.descMemSize);
    EXPECT_EQ(nullptr, m.dcDescInfo.descAddr[0][JORVDDRV_BLK_IN]);
    EXPECT_EQ(nullptr, m.abortDesc[0]);
    EXPECT_EQ(heap, sim::liveCount(sim::Resource::HeapAlloc));
    gFakeProgramFails = 0;
}

/* ---------------------------------------------------------------- layouts */

/* A 2x2 mosaic of 960x540 windows in host memory. */
Jorv_MultiWinParams *quad()
{
    auto *w = static_cast<Jorv_WinFormat *>(sim::host::alloc(4u * sizeof(Jorv_WinFormat), 8u));
    for (UInt32 i = 0; i < 4u; i++) {
        w[i] = Jorv_WinFormat();
        w[i].winStartX = (i % 2u) * 960u;
        w[i].winStartY = (i / 2u) * 540u;
        w[i].winWidth = 960u;
        w[i].winHeight = 540u;
        w[i].pitch[0] = 1920u;
        w[i].dataFormat = TRLX_DF_YUV422I_YUYV;
        w[i].bpp = TRLX_BPP_BITS16;
    }
    auto *m = sim::host::allocRecord<Jorv_MultiWinParams>();
    m->numWindows = 4u;
    m->winFmt = w;
    return m;
}

TEST_F(DdrvTest, LayoutIdsAreReusedAndALayoutInUseIsNotDeleted)
{
    ASSERT_EQ(TRLX_SOK, config({{5, 1}, {1, 14}, {17, 22}, {10, 3}, {3, 25}}, true));
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    const UInt32 heap = sim::liveCount(sim::Resource::HeapAlloc);
    Jorv_LayoutId *id = sim::host::allocRecord<Jorv_LayoutId>();
    Int32 st = TRLX_SOK;
    UInt32 made = 0;
    for (; made < 16u; made++) {
        st = ctl(h, JORV_CMD_CREATE_LAYOUT, quad(), id);
        if (st != TRLX_SOK) break;
        EXPECT_EQ(made, id->layoutId);
    }
    EXPECT_EQ(16u, made) << st;
    if (made == 16u) {
        EXPECT_EQ(TRLX_EALLOC, ctl(h, JORV_CMD_CREATE_LAYOUT, quad(), id));
        Jorv_LayoutId *five = sim::host::allocRecord<Jorv_LayoutId>();
        five->layoutId = 5u;
        EXPECT_EQ(TRLX_SOK, ctl(h, JORV_CMD_DELETE_LAYOUT, five));
        EXPECT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, quad(), id));
        EXPECT_EQ(5u, id->layoutId);
    } else {
        /* The core's own limits (free channels) end the run first. */
        EXPECT_GE(made, 2u) << st;
    }
    /* Outside host memory the window array is refused before the core. */
    Jorv_MultiWinParams *bad = quad();
    static Jorv_WinFormat firmwareWins[4];
    bad->winFmt = firmwareWins;
    EXPECT_EQ(TRLX_EBADARGS, ctl(h, JORV_CMD_CREATE_LAYOUT, bad, id));

    /* Run-time switch to layout 1 at a frame boundary; layout 1 is then in
     * use and is not deleted; layout 0 is. */
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_DELETE_ALL_LAYOUTS, nullptr));
    EXPECT_EQ(heap, sim::liveCount(sim::Resource::HeapAlloc));
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, quad(), id));
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, quad(), id));
    ASSERT_EQ(1u, id->layoutId);
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    TRLX_FrameList *mosaic = hostList(1u, 4u);
    auto *rt = sim::host::allocRecord<Jorv_DispRtParams>();
    rt->layoutId = sim::host::allocRecord<Jorv_LayoutId>();
    rt->layoutId->layoutId = 1u;
    mosaic->perListCfg = rt;
    ASSERT_EQ(TRLX_SOK, queue(h, mosaic));
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr)) << sim::debugLogText();
    sim::advance(100u);
    JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(h);
    EXPECT_EQ(1u, o->state.isMultiWinMode);
    EXPECT_EQ(2u, o->curMemIdx);
    Jorv_LayoutId *one = sim::host::allocRecord<Jorv_LayoutId>();
    one->layoutId = 1u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(h, JORV_CMD_DELETE_LAYOUT, one));
    EXPECT_EQ(TRLX_EFAIL, ctl(h, JORV_CMD_SELECT_LAYOUT, one));
    Jorv_LayoutId *zero = sim::host::allocRecord<Jorv_LayoutId>();
    zero->layoutId = 0u;
    EXPECT_EQ(TRLX_SOK, ctl(h, JORV_CMD_DELETE_LAYOUT, zero));
    /* The mosaic list's four buffers are fetched. */
    bool seen = false;
    for (const sim::VpdmaScanOut &r : sim::vpdma().scanOutOf(1u)) {
        for (const auto &f : r.fetches) {
            seen = seen || (f.address == kBuf0 + kStride + 0x3000u);
        }
    }
    EXPECT_TRUE(seen);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRLX_SOK, remove(h));
    EXPECT_EQ(heap, sim::liveCount(sim::Resource::HeapAlloc));

    /* The secondary path has no layouts. */
    Tdrv_Handle sec = create(2u, nullptr);
    ASSERT_NE(sec, nullptr);
    EXPECT_EQ(TRLX_EUNSUPPORTED_OPS, ctl(sec, JORV_CMD_CREATE_LAYOUT, quad(), id));
    EXPECT_EQ(TRLX_EUNSUPPORTED_OPS, ctl(sec, JORV_CMD_DELETE_ALL_LAYOUTS, nullptr));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(sec, JORV_CMD_SELECT_LAYOUT, zero));
    EXPECT_EQ(TRLX_SOK, remove(sec));
}

/* ---------------------------------------------------------- field handling */

TEST_F(DdrvTest, InterlacedListsCompleteOnlyAtSetZero)
{
    ASSERT_EQ(TRLX_SOK, config({{5, 1}, {1, 14}, {17, 22}, {10, 3}, {3, 25}}, true));
    Tdrv_Handle h = create(2u, nullptr);
    ASSERT_NE(h, nullptr);
    JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(h);
    EXPECT_EQ(0u, o->bmObj.isProgressive);
    EXPECT_EQ(1u, o->bmObj.numPrgmedFrm);
    for (UInt32 i = 0; i < 3u; i++) {
        ASSERT_EQ(TRLX_SOK, queue(h, hostList(i)));
    }
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr)) << sim::debugLogText();
    sim::advance(400u);
    /* Three frames of two fields: two lists complete, the third stays. */
    EXPECT_EQ(2u, calls.done);
    EXPECT_GT(o->repeatFrameCount, 0u);
    EXPECT_FALSE(sim::debugLogContains("Expected field")) << sim::debugLogText();
    EXPECT_FALSE(sim::debugLogContains("Expected set"));
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    for (UInt32 i = 0; i < 3u; i++) {
        ASSERT_EQ(TRLX_SOK, dequeue(h, out));
        EXPECT_EQ(kBuf0 + i * kStride, bufOf(*out));
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, dequeue(h, out));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* -------------------------------------------------------- failed updates */

TEST_F(DdrvTest, AListThatFailsAtItsTurnComesBackAndTheScreenKeepsTheShownOne)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    Jorv_LayoutId *id = sim::host::allocRecord<Jorv_LayoutId>();
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, quad(), id));
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(1u)));
    TRLX_FrameList *doomed = hostList(2u);
    auto *rt = sim::host::allocRecord<Jorv_DispRtParams>();
    rt->layoutId = id;
    doomed->perListCfg = rt;
    ASSERT_EQ(TRLX_SOK, queue(h, doomed));
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(3u)));
    /* The layout goes before the list's turn. */
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_DELETE_LAYOUT, id));
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    sim::advance(150u);
    EXPECT_TRUE(sim::debugLogContains("Invalid layout ID"));
    std::vector<UInt32> fetched = bp0Fetches();
    std::vector<UInt32> distinct;
    for (UInt32 a : fetched) {
        if (distinct.empty() || distinct.back() != a) distinct.push_back(a);
    }
    /* 0, 1, then 1 again in the failed list's place, then 3; never 2, and
     * 0 never after it completed. */
    const std::vector<UInt32> want = {kBuf0, kBuf0 + kStride, kBuf0 + 3u * kStride};
    EXPECT_EQ(want, distinct);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    std::vector<UInt32> back;
    while (dequeue(h, out) == TRLX_SOK) {
        back.push_back(bufOf(*out));
    }
    /* Done in completion order: 0, the failed 2, 1; then 3 from the sets. */
    const std::vector<UInt32> order = {kBuf0, kBuf0 + 2u * kStride, kBuf0 + kStride, kBuf0 + 3u * kStride};
    EXPECT_EQ(order, back);
    EXPECT_EQ(4u, static_cast<JorvDdrv_InstObj *>(h)->dequeueCount);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* Interlaced: the host rewrites a list's frame between its fields, so
 * that its field 1 cannot be programmed. Its field 0 is on display: it
 * comes back once set 0 shows another list, and the list before it, whose
 * field 1 is shown again in its place, stays held meanwhile. No set ever
 * fetches a list that went back to the host. */
TEST_F(DdrvTest, AFrameRewrittenBetweenItsFieldsNeverLeavesAReturnedListOnScreen)
{
    ASSERT_EQ(TRLX_SOK, config({{5, 1}, {1, 14}, {17, 22}, {10, 3}, {3, 25}}, true));
    Tdrv_Handle h = create(2u, nullptr);
    ASSERT_NE(h, nullptr);
    JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(h);
    DispChannel c;
    c.hostList = [](UInt32 id) { return hostList(id); };
    c.queue = [h](TRLX_FrameList *l) { return queue(h, l); };
    c.dequeue = [h](TRLX_FrameList *l) { return dequeue(h, l); };
    c.control = [h](UInt32 cmd) { return ctl(h, cmd, nullptr); };
    c.halfFirst = [o]() -> TRLX_Frame * {
        return (nullptr != o->bmObj.semiPrgmedBuf) ? o->bmObj.semiPrgmedBuf->frameList.frames[0] : nullptr;
    };
    c.channel = JORVHAL_VPDMA_CHANNEL_SEC1_LUMA;
    c.base = kBuf0;
    c.stride = kStride;
    rewriteBetweenFieldsNeverShowsAReturnedList(c);
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: frame buffers not aligned or not in shared memory"));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

TEST_F(DdrvTest, DeleteWhileRunningStopsAndReturnsEverything)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    const UInt32 heap = sim::liveCount(sim::Resource::HeapAlloc);
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    for (UInt32 i = 0; i < 5u; i++) {
        ASSERT_EQ(TRLX_SOK, queue(h, hostList(i)));
    }
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    EXPECT_EQ(TRLX_EFAIL, ctl(h, TRLX_CMD_START, nullptr));
    TRLX_Format *f = sim::host::allocRecord<TRLX_Format>();
    EXPECT_EQ(TRLX_EFAIL, ctl(h, TRLX_CMD_SET_FORMAT, f));
    sim::advance(40u);
    EXPECT_EQ(TRLX_SOK, remove(h));
    JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(h);
    EXPECT_EQ(10u, JorvUtils_getNumQElem(o->freeQ));
    EXPECT_EQ(heap, sim::liveCount(sim::Resource::HeapAlloc));
    /* A create after delete starts clean. */
    Tdrv_Handle again = create(0u, nullptr);
    ASSERT_EQ(again, h);
    EXPECT_EQ(0u, o->queueCount);
    EXPECT_EQ(TRLX_SOK, remove(again));
}

/* Descriptor memory a channel takes (the figures of the README). */
TEST_F(DdrvTest, DescriptorMemoryOfASingleWindowAndASixteenWindowMosaic)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(h);
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    const UInt32 single = o->memObj[0].descMemSize;
    /* The channel aborts written at start ran once: dummies after the
     * first period. */
    sim::advance(40u);
    ASSERT_GT(o->memObj[0].numAbortCh, 0u);
    UInt32 dummy[4] = {};
    JorvHal_vpdmaCreateDummyDesc(dummy);
    for (UInt32 k = 0; k < o->memObj[0].numAbortCh; k++) {
        EXPECT_EQ(0, memcmp(dummy, static_cast<const UInt8 *>(o->memObj[0].abortDesc[0]) + 16u * k, 16u)) << k;
    }
    EXPECT_GE(sim::vpdma().actionsOf(sim::VpdmaAction::Abort).size(), 1u);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(0u, o->memObj[0].descMemSize); /* a stopped instance holds none */
    auto *w = static_cast<Jorv_WinFormat *>(sim::host::alloc(16u * sizeof(Jorv_WinFormat), 8u));
    for (UInt32 i = 0; i < 16u; i++) {
        w[i] = Jorv_WinFormat();
        w[i].winStartX = (i % 4u) * 480u;
        w[i].winStartY = (i / 4u) * 270u;
        w[i].winWidth = 480u;
        w[i].winHeight = 270u;
        w[i].pitch[0] = 960u;
        w[i].dataFormat = TRLX_DF_YUV422I_YUYV;
        w[i].bpp = TRLX_BPP_BITS16;
    }
    auto *m = sim::host::allocRecord<Jorv_MultiWinParams>();
    m->numWindows = 16u;
    m->winFmt = w;
    Jorv_LayoutId *id = sim::host::allocRecord<Jorv_LayoutId>();
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, m, id)) << sim::debugLogText();
    const UInt32 mosaic = o->memObj[1].descMemSize;
    EXPECT_EQ(320u, single);
    EXPECT_EQ(1344u, mosaic);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* Run-time parameters given with one list reach the other set by the dirty
 * flags; on a path without a video compositor they are ignored. */
TEST_F(DdrvTest, RunTimeParametersReachBothSets)
{
    ASSERT_EQ(TRLX_SOK, config({{5, 1}, {1, 14}, {17, 22}, {10, 3}, {3, 25}}, true));
    struct Case {
        UInt32 inst;
        bool hasVcomp;
    };
    for (const Case c : {Case{0u, true}, Case{2u, false}}) {
        sim::debugLogClear();
        Tdrv_Handle h = create(c.inst, nullptr);
        ASSERT_NE(h, nullptr);
        JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(h);
        ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
        TRLX_FrameList *l = hostList(1u);
        auto *rt = sim::host::allocRecord<Jorv_DispRtParams>();
        rt->vcompCropCfg = sim::host::allocRecord<Jorv_CropConfig>();
        rt->vcompCropCfg->cropStartX = 16u;
        rt->vcompCropCfg->cropStartY = 8u;
        rt->vcompCropCfg->cropWidth = 640u;
        rt->vcompCropCfg->cropHeight = 360u;
        l->perListCfg = rt;
        ASSERT_EQ(TRLX_SOK, queue(h, l));
        ASSERT_EQ(TRLX_SOK, queue(h, hostList(2u)));
        ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
        sim::advance(120u);
        EXPECT_EQ(640u, o->vcompRtCfg.cropWidth);
        EXPECT_EQ(16u, o->vcompRtCfg.cropStartX);
        EXPECT_EQ(0u, o->isDescDirty[0]);
        EXPECT_EQ(0u, o->isDescDirty[1]);
        EXPECT_EQ(!c.hasVcomp, sim::debugLogContains("VCOMP not available in this path")) << c.inst;
        EXPECT_EQ(0u, calls.err);
        ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
        EXPECT_EQ(TRLX_SOK, remove(h));
    }
}

/* ------------------------------------------------------ four channels */

/* The four video paths at once: bypass 0, bypass 1 and the main path on the
 * HDMI list, the secondary path on the SD list. Each scans out its own
 * lists in order, gives them back after stop, and deleting them leaves the
 * descriptor memory, the list manager's clients, the path resources, the
 * lists, their field ids and send interrupts as before. */
TEST_F(DdrvTest, FourChannelsStreamAtOnceAndGiveEverythingBack)
{
    ASSERT_EQ(TRLX_SOK, config({{5, 1}, {1, 14}, {17, 22}, {6, 2}, {2, 16}, {18, 22}, {10, 3}, {3, 25}, {0, 14}},
                               true));
    struct Taken {
        UInt32 heap, dlmFree, resources, lists, lmFids, sendIntrs, channels;
        bool operator==(const Taken &o) const
        {
            return heap == o.heap && dlmFree == o.dlmFree && resources == o.resources && lists == o.lists &&
                   lmFids == o.lmFids && sendIntrs == o.sendIntrs && channels == o.channels;
        }
    };
    auto taken = [] {
        Taken t = {};
        Heap_Stats hs = {};
        Heap_getStats(gJorvUtilsObjects.descMemHeap, &hs);
        t.heap = hs.totalFreeSize;
        t.dlmFree = JorvDlmPoolObj.clientPoolPrm.numFreeElem;
        for (UInt32 r = 0; r < JRM_RESOURCE_MAX; r++) t.resources += JrmInfo.resource[r];
        for (UInt32 l = 0; l < JRM_NUM_VPDMA_LISTS; l++) t.lists += JrmInfo.vpdmaList[l];
        for (UInt32 f = 0; f < JRM_NUM_LM_FID; f++) t.lmFids += (0u != JrmInfo.vpdmaFreeLmFidFlag[f]) ? 1u : 0u;
        t.sendIntrs = JrmInfo.cntFreeSi;
        t.channels = JrmInfo.cntFreeChannels;
        return t;
    };
    const Taken before = taken();
    const UInt32 insts[4] = {0u, 1u, 5u, 2u};
    Tdrv_Handle h[4];
    for (UInt32 c = 0; c < 4u; c++) {
        h[c] = create(insts[c], nullptr);
        ASSERT_NE(h[c], nullptr) << insts[c] << sim::debugLogText();
        for (UInt32 l = 0; l < 3u; l++) {
            ASSERT_EQ(TRLX_SOK, queue(h[c], hostList(3u * c + l))) << insts[c];
        }
    }
    for (UInt32 c = 0; c < 4u; c++) {
        ASSERT_EQ(TRLX_SOK, ctl(h[c], TRLX_CMD_START, nullptr)) << insts[c] << sim::debugLogText();
    }
    const Taken running = taken();
    EXPECT_EQ(before.lmFids + 2u, running.lmFids) << "the HDMI and SD lists take a field id each";
    EXPECT_NE(running.sendIntrs, before.sendIntrs);
    std::vector<UInt8> listNums;
    for (UInt32 c = 0; c < 4u; c++) {
        const UInt8 n = static_cast<JorvDdrv_InstObj *>(h[c])->dcHandle->dlmHandle->listObj->listNum;
        if (std::find(listNums.begin(), listNums.end(), n) == listNums.end()) listNums.push_back(n);
    }
    EXPECT_EQ(2u, listNums.size()) << "HDMI and SD";
    const size_t scanned0 = 0u;
    sim::advance(300u);

    /* The lists each channel's luma fetches came from, in order. */
    std::vector<UInt32> seen[4];
    for (UInt8 n : listNums) {
        const std::vector<sim::VpdmaScanOut> recs = sim::vpdma().scanOutOf(n);
        for (size_t r = scanned0; r < recs.size(); r++) {
            for (const auto &f : recs[r].fetches) {
                if (f.address < kBuf0 || f.address >= kBuf0 + kNumBufs * kStride ||
                    (f.address - kBuf0) % kStride >= 0x8000u) {
                    continue;
                }
                const UInt32 id = (f.address - kBuf0) / kStride;
                std::vector<UInt32> &v = seen[id / 3u];
                if (v.empty() || v.back() != id) v.push_back(id);
            }
        }
    }
    for (UInt32 c = 0; c < 4u; c++) {
        EXPECT_EQ((std::vector<UInt32>{3u * c, 3u * c + 1u, 3u * c + 2u}), seen[c]) << "instance " << insts[c];
    }
    EXPECT_EQ(0u, calls.err);
    EXPECT_FALSE(sim::debugLogContains("Expected set")) << sim::debugLogText();

    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    for (UInt32 c = 0; c < 4u; c++) {
        ASSERT_EQ(TRLX_SOK, ctl(h[c], TRLX_CMD_STOP, nullptr)) << insts[c];
        for (UInt32 l = 0; l < 3u; l++) {
            ASSERT_EQ(TRLX_SOK, dequeue(h[c], out)) << insts[c];
            EXPECT_EQ(kBuf0 + (3u * c + l) * kStride, bufOf(*out)) << insts[c];
        }
        EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, dequeue(h[c], out));
        EXPECT_EQ(TRLX_SOK, remove(h[c]));
    }
    sim::runUntilQuiet(1000u);
    EXPECT_EQ(before, taken());
}

/* After a stop, dequeue gives back the completed lists, then the two the
 * sets held (the one programmed for the next frame first, then the one on
 * display), then those never shown, and then nothing more. */
TEST_F(DdrvTest, AfterStopDequeueReturnsDoneThenHeldThenNeverShown)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    for (UInt32 i = 0; i < 8u; i++) {
        ASSERT_EQ(TRLX_SOK, queue(h, hostList(i)));
    }
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    sim::advance(40u);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    const UInt32 k = calls.done;
    ASSERT_GE(k, 1u);
    ASSERT_LE(k + 3u, 8u) << "some lists were never shown";
    std::vector<UInt32> want;
    for (UInt32 i = 0; i < k; i++) want.push_back(i);
    want.push_back(k + 1u);
    want.push_back(k);
    for (UInt32 i = k + 2u; i < 8u; i++) want.push_back(i);
    std::vector<UInt32> got;
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    while (TRLX_SOK == dequeue(h, out)) {
        got.push_back((bufOf(*out) - kBuf0) / kStride);
    }
    EXPECT_EQ(want, got);
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, dequeue(h, out));
    EXPECT_EQ(0u, out->numFrames);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* The deinterlacer display parameters belong to the main path: the other
 * instances refuse them; the main path takes a target larger than the mode
 * unchecked, and refuses them while started. */
TEST_F(DdrvTest, DeinterlacerParametersOnlyOnTheMainPath)
{
    ASSERT_EQ(TRLX_SOK, config({{5, 1}, {1, 14}, {17, 22}, {6, 2}, {2, 16}, {18, 22}, {10, 3}, {3, 25}, {0, 14}},
                               true));
    Jorv_DeiDispParams *d = sim::host::allocRecord<Jorv_DeiDispParams>();
    for (UInt32 inst : {0u, 1u, 2u}) {
        sim::debugLogClear();
        Tdrv_Handle h = create(inst, nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(TRLX_EFAIL, ctl(h, JORV_DISP_CMD_SET_DEI_DISP_PARAMS, d)) << inst;
        EXPECT_TRUE(sim::debugLogContains("IOCTL Not supported for this Instance of driver")) << inst;
        EXPECT_EQ(TRLX_SOK, remove(h));
    }
    Tdrv_Handle dei = create(5u, nullptr);
    ASSERT_NE(dei, nullptr);
    JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(dei);
    d->fmt = o->scanFmt;
    d->fmt.width = kPicW;
    d->fmt.height = kPicH;
    d->fmt.pitch[0] = d->fmt.pitch[1] = kPicW;
    d->scTarWidth = 2000u; /* wider than the 1920 of the mode */
    d->scTarHeight = 1080u;
    d->deiCropCfg.cropWidth = kPicW;
    d->deiCropCfg.cropHeight = kPicH;
    EXPECT_EQ(TRLX_SOK, ctl(dei, JORV_DISP_CMD_SET_DEI_DISP_PARAMS, d)) << sim::debugLogText();
    EXPECT_EQ(2000u, o->vcompRtCfg.inputWidth);
    ASSERT_EQ(TRLX_SOK, queue(dei, hostList(0u)));
    ASSERT_EQ(TRLX_SOK, ctl(dei, TRLX_CMD_START, nullptr)) << sim::debugLogText();
    EXPECT_EQ(TRLX_EFAIL, ctl(dei, JORV_DISP_CMD_SET_DEI_DISP_PARAMS, d));
    EXPECT_TRUE(sim::debugLogContains("IOCTL cannot be called when display is running"));
    ASSERT_EQ(TRLX_SOK, ctl(dei, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRLX_SOK, remove(dei));
}

/* The host may rewrite a frame after queueing it: a buffer that no longer
 * lies in host memory is never scanned out; its list comes back like one
 * whose update failed, and the screen keeps the list it shows. A list that
 * no longer holds the picture of a format set after it was queued cannot
 * start the display; it stays first in the queue for dequeue. */
TEST_F(DdrvTest, ABufferOutsideHostMemoryIsNeverScannedOut)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    TRLX_FrameList *lists[3];
    TRLX_Frame *frames[3];
    for (UInt32 i = 0; i < 3u; i++) {
        lists[i] = hostList(i);
        frames[i] = lists[i]->frames[0];
        ASSERT_EQ(TRLX_SOK, queue(h, lists[i]));
    }
    frames[1]->addr[0][0] = Jorv_addrToPtr(0x90000000u); /* not host memory */
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    sim::advance(100u);
    const std::vector<UInt32> distinct = shownBp0();
    EXPECT_EQ((std::vector<UInt32>{kBuf0, kBuf0 + 2u * kStride}), distinct);
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: frame buffers not aligned or not in shared memory"));
    EXPECT_EQ(0u, calls.err);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    std::vector<TRLX_Frame *> back;
    while (TRLX_SOK == dequeue(h, out)) {
        back.push_back(out->frames[0]);
    }
    /* The refused list was done before the one on display. */
    EXPECT_EQ((std::vector<TRLX_Frame *>{frames[1], frames[0], frames[2]}), back);

    /* The whole frame set afterwards: more than host memory holds. */
    TRLX_FrameList *small = hostList(3u);
    TRLX_Frame *f3 = small->frames[0];
    ASSERT_EQ(TRLX_SOK, queue(h, small));
    TRLX_Format *fmt = sim::host::allocRecord<TRLX_Format>();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_GET_FORMAT, fmt));
    fmt->width = 1920u;
    fmt->height = 1080u;
    fmt->pitch[0] = 3840u;
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_SET_FORMAT, fmt));
    EXPECT_EQ(TRLX_EBADARGS, ctl(h, TRLX_CMD_START, nullptr));
    EXPECT_EQ(0u, static_cast<JorvDdrv_InstObj *>(h)->state.isStarted);
    ASSERT_EQ(TRLX_SOK, dequeue(h, out));
    EXPECT_EQ(f3, out->frames[0]);
    EXPECT_EQ(TRLX_EBADARGS, queue(h, hostList(4u))) << "refused at queue for the format in force";
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* A list's run-time frame parameters resize the picture from its frame on:
 * a list queued before, whose buffer holds only the old picture, is not
 * scanned out when its turn comes. */
TEST_F(DdrvTest, RunTimeFrameParametersResizeTheBuffersLaterListsNeed)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    TRLX_FrameList *taller = hostList(1u);
    auto *rt = sim::host::allocRecord<Jorv_DispRtParams>();
    rt->inFrmPrms = sim::host::allocRecord<Jorv_FrameParams>();
    rt->inFrmPrms->width = kPicW;
    rt->inFrmPrms->height = 2u * kPicH;
    rt->inFrmPrms->pitch[0] = 2u * kPicW;
    taller->perListCfg = rt;
    ASSERT_EQ(TRLX_SOK, queue(h, taller));
    /* Holds kPicH lines and ends where host memory ends. */
    const UInt32 hostEnd = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    const UInt32 shortBuf = hostEnd - 2u * kPicW * kPicH;
    TRLX_FrameList *old = hostList(2u);
    old->frames[0]->addr[0][0] = Jorv_addrToPtr(shortBuf);
    ASSERT_EQ(TRLX_SOK, queue(h, old)) << "fits the picture in force at queue";
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(3u)));
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    sim::advance(120u);
    EXPECT_EQ(2u * kPicH, static_cast<JorvDdrv_InstObj *>(h)->scanFmt.height);
    const std::vector<UInt32> distinct = shownBp0();
    EXPECT_EQ((std::vector<UInt32>{kBuf0, kBuf0 + kStride, kBuf0 + 3u * kStride}), distinct);
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: frame buffers not aligned or not in shared memory"));
    /* Refused at queue when the list's own parameters ask for more. */
    TRLX_FrameList *tooTall = hostList(4u);
    tooTall->frames[0]->addr[0][0] = Jorv_addrToPtr(shortBuf);
    tooTall->perListCfg = rt;
    EXPECT_EQ(TRLX_EBADARGS, queue(h, tooTall));
    EXPECT_NE(nullptr, tooTall->frames[0]);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* A list's run-time position reaches the bypass core, which refuses a
 * start whose end wraps past 2^32 back into the frame: the picture keeps
 * its place and the next lists scan out. */
TEST_F(DdrvTest, ARunTimePositionWhoseEndWrapsIsRefusedByTheCore)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(h);
    Jcore_Format before = {};
    ASSERT_TRUE(sim::runInTask([&] { (void)o->coreOps->getFormat(o->coreHandle, 0u, &before); }));
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(0u)));
    TRLX_FrameList *moved = hostList(1u);
    auto *rt = sim::host::allocRecord<Jorv_DispRtParams>();
    rt->vpdmaPosCfg = sim::host::allocRecord<Jorv_PosConfig>();
    rt->vpdmaPosCfg->startX = 0u - kPicW; /* startX + width is 0 */
    moved->perListCfg = rt;
    ASSERT_EQ(TRLX_SOK, queue(h, moved));
    ASSERT_EQ(TRLX_SOK, queue(h, hostList(2u)));
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    sim::advance(120u);
    EXPECT_TRUE(sim::debugLogContains("Frame Width (1920) less than Width + startX (4294967295)!!\n"));
    EXPECT_TRUE(sim::debugLogContains("Could not update runtime desc for BP core!\n"));
    Jcore_Format after = {};
    ASSERT_TRUE(sim::runInTask([&] { (void)o->coreOps->getFormat(o->coreHandle, 0u, &after); }));
    EXPECT_EQ(before.startX, after.startX);
    std::vector<UInt32> distinct;
    for (UInt32 a : bp0Fetches()) {
        if (distinct.empty() || distinct.back() != a) distinct.push_back(a);
    }
    ASSERT_FALSE(distinct.empty());
    EXPECT_EQ(kBuf0 + 2u * kStride, distinct.back()) << "the display goes on";
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* Every window of a mosaic list scans out of its own frame: each window's
 * buffer, the window's pitch times its lines, must lie whole in host memory
 * and be 16-byte aligned, whether the list names the layout or the layout
 * is in force. A refusal takes nothing. */
TEST_F(DdrvTest, MosaicWindowBuffersMustLieWholeInHostMemory)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    Jorv_LayoutId *id = sim::host::allocRecord<Jorv_LayoutId>();
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, quad(), id)) << sim::debugLogText();
    const UInt32 winBytes = 1920u * 540u; /* the quad's windows */
    const UInt32 hostEnd = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    auto *rt = sim::host::allocRecord<Jorv_DispRtParams>();
    rt->layoutId = id;
    struct Case {
        const char *what;
        UInt32 win;
        UInt32 addr; /* 0: as hostList gives it */
        Int32 status;
    };
    const Case cases[] = {
        {"every window in host memory", 0u, 0u, TRLX_SOK},
        {"window 0 outside host memory", 0u, 0x90000000u, TRLX_EBADARGS},
        {"window 0 runs past the end", 0u, hostEnd - winBytes + 16u, TRLX_EBADARGS},
        {"window 0 ends exactly at the end", 0u, hostEnd - winBytes, TRLX_SOK},
        {"window 0 misaligned", 0u, kBuf0 + 8u, TRLX_EBADARGS},
        {"window 1 bad, window 0 good", 1u, hostEnd - winBytes + 16u, TRLX_EBADARGS},
        {"last window outside host memory", 3u, 0x90000000u, TRLX_EBADARGS},
    };
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    for (const Case &c : cases) {
        for (UInt32 named = 0; named < 2u; named++) {
            TRLX_FrameList *l = hostList(1u, 4u);
            if (0u != c.addr) {
                l->frames[c.win]->addr[0][0] = Jorv_addrToPtr(c.addr);
            }
            if (1u == named) {
                l->perListCfg = rt;
            } else {
                ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SELECT_LAYOUT, id));
            }
            TRLX_Frame *first = l->frames[0];
            EXPECT_EQ(c.status, queue(h, l)) << c.what << (named ? ", layout named" : ", layout in force");
            if (TRLX_SOK == c.status) {
                ASSERT_EQ(TRLX_SOK, dequeue(h, out)) << c.what;
                EXPECT_EQ(first, out->frames[0]);
            } else {
                EXPECT_EQ(first, l->frames[0]) << c.what << ": host list unchanged";
                EXPECT_EQ(4u, l->numFrames);
            }
        }
    }
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: window buffers not aligned or not in shared memory"));
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* A mosaic of cols x rows windows of w x h pixels (YUYV, pitch 2 w) in host
 * memory. */
Jorv_MultiWinParams *grid(UInt32 cols, UInt32 rows, UInt32 w, UInt32 h)
{
    const UInt32 n = cols * rows;
    auto *win = static_cast<Jorv_WinFormat *>(sim::host::alloc(n * sizeof(Jorv_WinFormat), 8u));
    for (UInt32 i = 0; i < n; i++) {
        win[i] = Jorv_WinFormat();
        win[i].winStartX = (i % cols) * w;
        win[i].winStartY = (i / cols) * h;
        win[i].winWidth = w;
        win[i].winHeight = h;
        win[i].pitch[0] = 2u * w;
        win[i].dataFormat = TRLX_DF_YUV422I_YUYV;
        win[i].bpp = TRLX_BPP_BITS16;
    }
    auto *m = sim::host::allocRecord<Jorv_MultiWinParams>();
    m->numWindows = n;
    m->winFmt = win;
    return m;
}

/* Two instances show mosaics of different layouts on one list at once: each
 * frame period every window of each comes from that instance's own list (all
 * of one list, never a window of the other instance's), on that instance's
 * channels, and each instance's lists are shown in the order queued. */
TEST_F(DdrvTest, TwoInstancesWithMosaicsAtOnceKeepTheirOwnWindows)
{
    ASSERT_EQ(TRLX_SOK, config({{5, 1}, {1, 14}, {17, 22}, {6, 2}, {2, 16}, {18, 22}}));
    struct Inst {
        UInt32 inst;
        Jorv_MultiWinParams *layout;
        UInt32 windows;
        Tdrv_Handle h;
    };
    /* BP0: 2 x 2 windows of 960 x 540; BP1: 3 x 2 of 640 x 540; BP1's
     * lists 3 to 5. */
    Inst in[2] = {{0u, quad(), 4u, nullptr}, {1u, grid(3u, 2u, 640u, 540u), 6u, nullptr}};
    Jorv_LayoutId *id = sim::host::allocRecord<Jorv_LayoutId>();
    for (UInt32 c = 0; c < 2u; c++) {
        in[c].h = create(in[c].inst, nullptr);
        ASSERT_NE(in[c].h, nullptr);
        ASSERT_EQ(TRLX_SOK, ctl(in[c].h, JORV_CMD_CREATE_LAYOUT, in[c].layout, id)) << sim::debugLogText();
        ASSERT_EQ(TRLX_SOK, ctl(in[c].h, JORV_CMD_SELECT_LAYOUT, id));
        for (UInt32 l = 0; l < 3u; l++) {
            ASSERT_EQ(TRLX_SOK, queue(in[c].h, hostList(3u * c + l, in[c].windows))) << in[c].inst;
        }
    }
    for (Inst &i : in) {
        ASSERT_EQ(TRLX_SOK, ctl(i.h, TRLX_CMD_START, nullptr)) << i.inst << sim::debugLogText();
    }
    sim::advance(100u);
    /* The channels each instance's windows came on. */
    std::vector<UInt32> chans[2];
    std::vector<UInt32> shown[2];
    const std::vector<sim::VpdmaScanOut> recs = sim::vpdma().scanOutOf(1u);
    ASSERT_GT(recs.size(), 4u);
    size_t periods = 0;
    /* The last list may still be running. */
    for (size_t p = 0; p + 1u < recs.size(); p++) {
        const sim::VpdmaScanOut &r = recs[p];
        std::vector<UInt32> got[2];
        for (const auto &f : r.fetches) {
            if (f.address < kBuf0 || f.address >= kBuf0 + 6u * kStride) {
                continue;
            }
            const UInt32 list = (f.address - kBuf0) / kStride;
            const UInt32 c = list / 3u;
            got[c].push_back(f.address);
            if (std::find(chans[c].begin(), chans[c].end(), f.channel) == chans[c].end()) {
                chans[c].push_back(f.channel);
            }
        }
        for (UInt32 c = 0; c < 2u; c++) {
            if (got[c].empty()) {
                continue;
            }
            /* One whole list: every window's frame once. */
            const UInt32 list = (got[c][0] - kBuf0) / kStride;
            std::vector<UInt32> want;
            for (UInt32 w = 0; w < in[c].windows; w++) {
                want.push_back(kBuf0 + list * kStride + w * 0x1000u);
            }
            std::sort(got[c].begin(), got[c].end());
            EXPECT_EQ(want, got[c]) << "instance " << in[c].inst << ", period " << periods;
            if (shown[c].empty() || shown[c].back() != list) {
                shown[c].push_back(list);
            }
        }
        periods++;
    }
    EXPECT_EQ((std::vector<UInt32>{0u, 1u, 2u}), shown[0]);
    EXPECT_EQ((std::vector<UInt32>{3u, 4u, 5u}), shown[1]);
    for (UInt32 a : chans[0]) {
        EXPECT_EQ(chans[1].end(), std::find(chans[1].begin(), chans[1].end(), a)) << "channel " << a;
    }
    EXPECT_NE(chans[0].end(), std::find(chans[0].begin(), chans[0].end(), UInt32(JORVHAL_VPDMA_CHANNEL_BP0)));
    EXPECT_NE(chans[1].end(), std::find(chans[1].begin(), chans[1].end(), UInt32(JORVHAL_VPDMA_CHANNEL_BP1)));
    EXPECT_EQ(0u, calls.err);
    EXPECT_FALSE(sim::debugLogContains("EBADARGS")) << sim::debugLogText();
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    for (UInt32 c = 0; c < 2u; c++) {
        ASSERT_EQ(TRLX_SOK, ctl(in[c].h, TRLX_CMD_STOP, nullptr));
        for (UInt32 l = 0; l < 3u; l++) {
            ASSERT_EQ(TRLX_SOK, dequeue(in[c].h, out)) << in[c].inst;
            EXPECT_EQ(in[c].windows, out->numFrames);
        }
        EXPECT_EQ(TRLX_SOK, remove(in[c].h));
    }
}

/* A mosaic list the host rewrites after queue, a window now outside host
 * memory, is never scanned out: it comes back like a list whose update
 * failed, and the lists around it are shown. */
TEST_F(DdrvTest, AMosaicListRewrittenAfterQueueIsNeverScannedOut)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    Jorv_LayoutId *id = sim::host::allocRecord<Jorv_LayoutId>();
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, quad(), id)) << sim::debugLogText();
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SELECT_LAYOUT, id));
    TRLX_Frame *firsts[3];
    TRLX_Frame *window2 = nullptr;
    for (UInt32 i = 0; i < 3u; i++) {
        TRLX_FrameList *l = hostList(i, 4u);
        firsts[i] = l->frames[0];
        if (1u == i) {
            window2 = l->frames[2];
        }
        ASSERT_EQ(TRLX_SOK, queue(h, l));
    }
    const UInt32 bad = 0x90000000u;
    window2->addr[0][0] = Jorv_addrToPtr(bad);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr)) << sim::debugLogText();
    sim::advance(100u);
    bool badSeen = false;
    bool list2Seen = false;
    for (const sim::VpdmaScanOut &r : sim::vpdma().scanOutOf(1u)) {
        for (const auto &f : r.fetches) {
            badSeen = badSeen || ((f.address >= bad) && (f.address < bad + 0x200000u));
            list2Seen = list2Seen || (f.address == kBuf0 + 2u * kStride);
        }
    }
    EXPECT_FALSE(badSeen);
    EXPECT_TRUE(list2Seen);
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: window buffers not aligned or not in shared memory"));
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    std::vector<TRLX_Frame *> back;
    while (TRLX_SOK == dequeue(h, out)) {
        back.push_back(out->frames[0]);
    }
    /* The refused list was done before the one on display. */
    EXPECT_EQ((std::vector<TRLX_Frame *>{firsts[1], firsts[0], firsts[2]}), back);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* The largest mosaic: 63 windows (9 x 7 of 208 x 154, YUYV). List id's
 * window w at kBuf0 + w * 0x1000 + id * 16: each list's windows tell
 * apart by their addresses' low bits. */
TRLX_FrameList *mosaic63List(UInt32 id, UInt32 n)
{
    TRLX_FrameList *l = sim::host::allocRecord<TRLX_FrameList>();
    l->numFrames = n;
    for (UInt32 w = 0; w < n; w++) {
        l->frames[w] = sim::host::allocRecord<TRLX_Frame>();
        l->frames[w]->addr[0][0] = Jorv_addrToPtr(kBuf0 + w * 0x1000u + id * 16u);
    }
    return l;
}

/* The lists whose windows the hardware fetched, one entry a period (a
 * period fetching windows of no list: none). */
std::vector<std::vector<UInt32>> mosaicPeriods()
{
    std::vector<std::vector<UInt32>> out;
    for (const sim::VpdmaScanOut &r : sim::vpdma().scanOutOf(1u)) {
        std::vector<UInt32> lists;
        for (const auto &f : r.fetches) {
            if ((f.address < kBuf0) || (f.address >= kBuf0 + 63u * 0x1000u)) {
                continue;
            }
            const UInt32 id = ((f.address - kBuf0) % 0x1000u) / 16u;
            if (std::find(lists.begin(), lists.end(), id) == lists.end()) {
                lists.push_back(id);
            }
        }
        out.push_back(lists);
    }
    return out;
}

/* A 63-window list is checked at queue with interrupts on: a refusal of its
 * last window prints outside any mask. At their turn the period task takes
 * the lists: every period shows the whole of one list, in the order queued;
 * a list one frame short is refused there (printed with interrupts on, never
 * shown) and the list on screen stays a period more. */
TEST_F(DdrvTest, SixtyThreeWindowListsAreCheckedAndTakenWithInterruptsOn)
{
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    Jorv_LayoutId *id = sim::host::allocRecord<Jorv_LayoutId>();
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_CREATE_LAYOUT, grid(9u, 7u, 208u, 154u), id)) << sim::debugLogText();
    ASSERT_EQ(TRLX_SOK, ctl(h, JORV_CMD_SELECT_LAYOUT, id));
    tarnos_host::recordHeldOffPrints(true);

    TRLX_FrameList *bad = mosaic63List(9u, 63u);
    bad->frames[62]->addr[0][0] = Jorv_addrToPtr(0x90000000u);
    EXPECT_EQ(TRLX_EBADARGS, queue(h, bad));
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: window buffers not aligned or not in shared memory"));
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints()) << "the queue's refusal";

    /* List 1 is a frame short of the layout: accepted at queue, refused at
     * its turn. */
    for (UInt32 l = 0; l < 4u; l++) {
        ASSERT_EQ(TRLX_SOK, queue(h, mosaic63List(l, (1u == l) ? 62u : 63u))) << l;
    }
    sim::debugLogClear();
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr)) << sim::debugLogText();
    sim::advance(100u);
    const std::vector<std::vector<UInt32>> periods = mosaicPeriods();
    ASSERT_GT(periods.size(), 5u);
    std::vector<UInt32> shown;
    for (size_t p = 0; p < periods.size(); p++) {
        if (periods[p].empty()) {
            continue;
        }
        EXPECT_EQ(1u, periods[p].size()) << "period " << p << ": the windows of one list";
        if (shown.empty() || shown.back() != periods[p][0]) {
            shown.push_back(periods[p][0]);
        }
    }
    EXPECT_EQ((std::vector<UInt32>{0u, 2u, 3u}), shown) << "list 1 never shown";
    EXPECT_NE("", sim::debugLogText()) << "the refusal at its turn is told";
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints()) << "the period's prints";
    tarnos_host::recordHeldOffPrints(false);

    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    std::vector<UInt32> back;
    while (TRLX_SOK == dequeue(h, out)) {
        back.push_back(((Jorv_ptrToAddr(out->frames[0]->addr[0][0]) - kBuf0) % 0x1000u) / 16u);
    }
    /* The refused list came back before the one on display when it was
     * refused; every list comes back once. */
    EXPECT_EQ((std::vector<UInt32>{1u, 0u, 2u, 3u}), back);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* The host rewrites its records after queue. The list record itself was
 * copied at queue: a new count, frame pointer or run-time pointer there
 * changes nothing. The frame and run-time records are read again, one
 * checked copy, when the list is programmed: a rewrite that makes them bad
 * is refused at the list's turn (it comes back, the screen keeps the list
 * before it); one that keeps them good is shown as rewritten. */
struct RewriteCase {
    const char *what;
    void (*rewrite)(TRLX_FrameList *hostList, TRLX_Frame *frame, Jorv_DispRtParams *rt);
    bool refused;
    UInt32 shownId; /* the buffers list 1 shows when taken */
};

void PrintTo(const RewriteCase &c, std::ostream *os) { *os << c.what; }

class DdrvRewrite : public DdrvTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(DdrvRewrite, TheCheckedCopyIsWhatIsProgrammed)
{
    const RewriteCase &c = GetParam();
    ASSERT_EQ(TRLX_SOK, hdmiBp0());
    Tdrv_Handle h = create(0u, nullptr);
    ASSERT_NE(h, nullptr);
    TRLX_FrameList *lists[3];
    TRLX_Frame *frames[3];
    Jorv_DispRtParams *rt = sim::host::allocRecord<Jorv_DispRtParams>();
    rt->inFrmPrms = sim::host::allocRecord<Jorv_FrameParams>();
    rt->inFrmPrms->width = kPicW;
    rt->inFrmPrms->height = kPicH;
    rt->inFrmPrms->pitch[0] = 2u * kPicW;
    for (UInt32 i = 0; i < 3u; i++) {
        lists[i] = hostList(i);
        frames[i] = lists[i]->frames[0];
        if (1u == i) {
            lists[i]->perListCfg = rt;
        }
        ASSERT_EQ(TRLX_SOK, queue(h, lists[i]));
    }
    EXPECT_EQ(nullptr, lists[1]->frames[0]) << "taken";
    EXPECT_EQ(nullptr, lists[1]->perListCfg) << "taken";
    c.rewrite(lists[1], frames[1], rt);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_START, nullptr));
    sim::advance(100u);
    const std::vector<UInt32> distinct = shownBp0();
    const std::vector<UInt32> all = {kBuf0, kBuf0 + c.shownId * kStride, kBuf0 + 2u * kStride};
    const std::vector<UInt32> without = {kBuf0, kBuf0 + 2u * kStride};
    EXPECT_EQ(c.refused ? without : all, distinct) << c.what;
    EXPECT_EQ(c.refused, sim::debugLogContains("EBADARGS")) << c.what;
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    std::vector<TRLX_Frame *> back;
    while (TRLX_SOK == dequeue(h, out)) {
        EXPECT_EQ(1u, out->numFrames) << c.what;
        back.push_back(out->frames[0]);
    }
    std::vector<TRLX_Frame *> sorted = back;
    std::sort(sorted.begin(), sorted.end());
    std::vector<TRLX_Frame *> want(frames, frames + 3);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, sorted) << c.what << ": each list comes back once, as it was queued";
    EXPECT_EQ(0u, calls.err);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

INSTANTIATE_TEST_SUITE_P(
    AfterQueue, DdrvRewrite,
    ::testing::Values(
        RewriteCase{"the list's count, frame and run-time pointers",
                    [](TRLX_FrameList *l, TRLX_Frame *, Jorv_DispRtParams *) {
                        static TRLX_Frame firmwareFrame;
                        static Jorv_DispRtParams firmwareRt;
                        l->numFrames = 200u;
                        l->frames[0] = &firmwareFrame;
                        l->frames[1] = &firmwareFrame;
                        l->perListCfg = &firmwareRt;
                    },
                    false, 1u},
        RewriteCase{"the frame's buffer outside host memory",
                    [](TRLX_FrameList *, TRLX_Frame *f, Jorv_DispRtParams *) {
                        f->addr[0][0] = Jorv_addrToPtr(0x90000000u);
                    },
                    true, 0u},
        RewriteCase{"the frame's buffer misaligned",
                    [](TRLX_FrameList *, TRLX_Frame *f, Jorv_DispRtParams *) {
                        f->addr[0][0] = static_cast<UInt8 *>(f->addr[0][0]) + 4u;
                    },
                    true, 0u},
        RewriteCase{"the run-time record's frame parameters outside host memory",
                    [](TRLX_FrameList *, TRLX_Frame *, Jorv_DispRtParams *rt) {
                        static Jorv_FrameParams firmwareParams;
                        rt->inFrmPrms = &firmwareParams;
                    },
                    true, 0u},
        RewriteCase{"the frame parameters larger than the buffer",
                    [](TRLX_FrameList *, TRLX_Frame *, Jorv_DispRtParams *rt) {
                        rt->inFrmPrms->pitch[0] = 0x01000000u;
                    },
                    true, 0u},
        RewriteCase{"the frame's buffer moved to another good one",
                    [](TRLX_FrameList *, TRLX_Frame *f, Jorv_DispRtParams *) {
                        f->addr[0][0] = Jorv_addrToPtr(kBuf0 + 5u * kStride);
                    },
                    false, 5u}));

/* Every VPDMA send interrupt raised at every tick, one after the other,
 * while a display streams: a send interrupt that is not of the list's
 * current period (its set again, or while the release given at the last
 * one still waits for the list) changes nothing. The hardware never runs a
 * set rewritten before its release, and the lists are shown in order. */
TEST_F(DdrvTest, SendInterruptsOfNoPeriodChangeNothing)
{
    Tdrv_Handle h = streamingBp0(8u);
    for (UInt32 t = 0; t < 200u; t++) {
        for (UInt32 src = 0; src < 16u; src++) {
            sim::intc().raiseSendInterrupt(src);
            (void)sim::runUntilQuiet(0u);
        }
        sim::advance(1u);
    }
    const std::vector<UInt32> distinct = shownBp0();
    std::vector<UInt32> want;
    for (UInt32 i = 0; i < 8u; i++) {
        want.push_back(kBuf0 + i * kStride);
    }
    EXPECT_EQ(want, distinct);
    ASSERT_EQ(TRLX_SOK, ctl(h, TRLX_CMD_STOP, nullptr));
    TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    UInt32 back = 0;
    while (TRLX_SOK == dequeue(h, out)) {
        back++;
    }
    EXPECT_EQ(8u, back);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

} // namespace
