/*
 * Memory-to-memory deinterlacer driver, the high-quality paths, on the
 * booted subsystem with instance 0's deinterlacer core replaced by a stub of
 * the high-quality kind: the real core programs the descriptors, the stub
 * answers the property and the context needs of a high-quality core and
 * logs the context, mode and control calls the driver makes. Noise
 * reduction, the application-managed context (the handle switched to it by
 * the test, as create never selects it), the compressed-size read-back and
 * the high-quality advanced configuration.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/src/jcore_dei.h"
#include "init/src/jorv_init_zerb.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDei.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDeiHq.h"
#include "hal/src/jorvhal_dei.h"
#include "sim/core/sim.h"
#include "sim/host/dei_host.h"
#include "sim/soc/dei_path_model.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

template <typename T> T *hostNew(UInt32 count = 1)
{
    T *p = static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
    memset(static_cast<void *>(p), 0, sizeof(T) * count);
    return p;
}

/* ------------------------------------------------------ the core stub */

enum class HqKind { Tnr, FourField };

struct HqStub {
    HqKind kind = HqKind::Tnr;
    std::vector<std::string> calls;
    std::vector<Jcore_DeiUpdateContext> contexts; /* each updateContext's record */
    std::vector<UInt32> modes;                    /* each updateMode's field count */
};

HqStub gStub;
Jcore_Ops gHqOps;

Int32 stubGetProperty(Jcore_Handle h, Jcore_Property *p)
{
    const Int32 st = DeiCoreOps.getProperty(h, p);
    p->name = JCORE_TYPE_DEI_HQ;
    return st;
}

/* The real core gets a standard configuration in place of the high-quality
 * one, so that it programs descriptors for the channel. */
Int32 stubSetParams(Jcore_Handle h, UInt32 ch, const void *prms)
{
    gStub.calls.push_back("setParams");
    Jcore_DeiParams p = *static_cast<const Jcore_DeiParams *>(prms);
    EXPECT_EQ(JORV_DEIHQ_CTXMODE_DRIVER_ALL, p.deiHqCtxMode) << "create selects the driver-held context";
    EXPECT_EQ(0u, p.comprEnable[0]) << "create runs without compression";
    p.deiCfg = {(HqKind::Tnr == gStub.kind) ? 1u : 0u, JORV_DEI_EDIMODE_LUMA_CHROMA, 0u, 0u, 0u, 0u};
    return DeiCoreOps.setParams(h, ch, &p);
}

/* Four-field mode: two previous fields, one current-field output, one
 * motion-vector input and output, motion-vector history in and out. Noise
 * reduction: two previous fields, two current-field outputs. */
Int32 stubGetDeiCtxInfo(Jcore_Handle, UInt32, void *info)
{
    gStub.calls.push_back("getDeiCtxInfo");
    auto *ci = static_cast<Jcore_DeiCtxInfo *>(info);
    memset(ci, 0, sizeof(*ci));
    if (HqKind::Tnr == gStub.kind) {
        ci->isTnrMode = TRUE;
        ci->numPrevFld = 2u;
        ci->numCurFldOut = 2u;
    } else {
        ci->isDeinterlacing = TRUE;
        ci->numPrevFld = 2u;
        ci->numCurFldOut = 1u;
        ci->numMvIn = 1u;
        ci->numMvOut = 1u;
        ci->numMvstmIn = 1u;
        ci->numMvstmOut = 1u;
    }
    return TRLX_SOK;
}

Int32 stubUpdateContext(Jcore_Handle h, UInt32 ch, const Jcore_DescMem *mem, const void *ctx)
{
    gStub.calls.push_back("updateContext");
    gStub.contexts.push_back(*static_cast<const Jcore_DeiUpdateContext *>(ctx));
    /* The buffers go into the descriptors as the core puts them: the
     * engine fetches them. */
    return DeiCoreOps.updateContext(h, ch, mem, ctx);
}

Int32 stubUpdateMode(Jcore_Handle, UInt32, const Jcore_DescMem *, UInt32 state)
{
    gStub.calls.push_back("updateMode");
    gStub.modes.push_back(state);
    return TRLX_SOK;
}

/* The high-quality advanced configuration: accepted, as a core of that
 * kind does. */
Int32 stubControl(Jcore_Handle h, UInt32 cmd, Ptr args)
{
    gStub.calls.push_back("control " + std::to_string(cmd));
    if ((JCORE_CMD_GET_DEIHQ_ADV_CFG == cmd) || (JCORE_CMD_SET_DEIHQ_ADV_CFG == cmd)) {
        return TRLX_SOK;
    }
    return DeiCoreOps.control(h, cmd, args);
}

Int32 stubProgramReg(Jcore_Handle h, UInt32 ch, const Jcore_DescMem *mem)
{
    gStub.calls.push_back("programReg");
    return DeiCoreOps.programReg(h, ch, mem);
}

UInt32 count(const std::string &call)
{
    UInt32 n = 0;
    for (const std::string &c : gStub.calls) {
        n += (c == call) ? 1u : 0u;
    }
    return n;
}

UInt32 gDone = 0;

class DeiHqTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::attachPlatformModels();
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::vencModels();
        (void)sim::procModels();
        sim::vpdma().setFirmwareRunning(true);
        for (UInt32 n = 0; n < sim::VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
        }
        sim::installHostMemHook();
        Int32 st = -99;
        ASSERT_TRUE(sim::runInTask([&] { st = Jorv_init(NULL); }));
        ASSERT_EQ(TRLX_SOK, st) << sim::systemPrintText();
        gStub = HqStub();
        gHqOps = DeiCoreOps;
        gHqOps.getProperty = stubGetProperty;
        gHqOps.setParams = stubSetParams;
        gHqOps.getDeiCtxInfo = stubGetDeiCtxInfo;
        gHqOps.updateContext = stubUpdateContext;
        gHqOps.updateMode = stubUpdateMode;
        gHqOps.control = stubControl;
        gHqOps.programReg = stubProgramReg;
        JorvMdrvDeiInstObjects[0].coreOps[JORVMDRV_DEI_DEI_CORE_IDX] = &gHqOps;
        gDone = 0;
        cb_.tdmCbFxn = [](Ptr, Ptr) -> Int32 {
            gDone++;
            return 0;
        };
        cb_.tdmErrCbFxn = [](Ptr, Ptr, Ptr) -> Int32 { return 0; };
        cb_.errList = &errList_;
        collected_ = hostNew<TRLX_ProcessList>();
    }

    void TearDown() override { JorvMdrvDeiInstObjects[0].coreOps[JORVMDRV_DEI_DEI_CORE_IDX] = &DeiCoreOps; }

    /* One channel on instance 0 of the kind's input: noise reduction on
     * 64 x 32 progressive frames, four-field deinterlacing of 64 x 16 fields
     * into 64 x 32 frames. */
    JorvMdrv_DeiHandleObj *create(HqKind kind)
    {
        gStub.kind = kind;
        auto *out = hostNew<TRLX_Format>();
        *out = sim::deiHostFormat(kW, 32u, TRLX_SF_PROGRESSIVE);
        auto *hq = hostNew<Jorv_DeiHqConfig>();
        hq->tnrEnable = (HqKind::Tnr == kind) ? 1u : 0u;
        auto *ch = hostNew<Jorv_M2mDeiChParams>();
        ch->inFmt = (HqKind::Tnr == kind) ? sim::deiHostFormat(kW, 32u, TRLX_SF_PROGRESSIVE)
                                          : sim::deiHostFormat(kW, 16u, TRLX_SF_INTERLACED);
        ch->outFmtDei = out;
        ch->outFmtVip = out;
        ch->deiHqCfg = hq;
        return open(ch);
    }

    /* A handle of the numCh channels ch[] on instance 0, per-channel mode. */
    JorvMdrv_DeiHandleObj *open(const Jorv_M2mDeiChParams *ch, UInt32 numCh = 1u)
    {
        auto *args = hostNew<Jorv_M2mDeiCreateParams>();
        args->mode = 1u;
        args->numCh = numCh;
        args->chParams = ch;
        auto *status = hostNew<Jorv_M2mDeiCreateStatus>();
        Tdrv_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = JorvMdrv_deiCreate(JORV_DRVID_M2M_DEI, 0u, args, status, &cb_); }));
        return static_cast<JorvMdrv_DeiHandleObj *>(h);
    }

    Int32 control(JorvMdrv_DeiHandleObj *h, UInt32 cmd, void *args)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiControl(h, cmd, args, NULL); }));
        return st;
    }

    Int32 process(JorvMdrv_DeiHandleObj *h, TRLX_ProcessList *pl)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiProcessFrms(h, pl); }));
        return st;
    }

    Int32 collect(JorvMdrv_DeiHandleObj *h)
    {
        Int32 st = -99;
        memset(collected_, 0, sizeof(*collected_));
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiGetProcessedFrms(h, collected_, 0u); }));
        return st;
    }

    Int32 del(JorvMdrv_DeiHandleObj *h)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiDelete(h, NULL); }));
        return st;
    }

    /* Buffers for what the context information asks (in host memory). */
    Jorv_DeiCtxBuf *buffers(const Jorv_DeiCtxInfo &info)
    {
        auto *b = hostNew<Jorv_DeiCtxBuf>();
        for (UInt32 i = 0; i < info.numFld; i++) {
            b->fldBuf[i] = sim::host::alloc(info.fldBufSize, 16);
        }
        for (UInt32 i = 0; i < info.numMv; i++) {
            b->mvBuf[i] = sim::host::alloc(info.mvBufSize, 16);
        }
        for (UInt32 i = 0; i < info.numMvstm; i++) {
            b->mvstmBuf[i] = sim::host::alloc(info.mvstmBufSize, 16);
        }
        return b;
    }

    /* A one-field request; with n1, the N-1 field as a second input list. */
    sim::DeiHostRequest request(UInt32 fid, TRLX_Frame **n1 = nullptr)
    {
        /* Buffers of the channel's sizes: the path model writes them. */
        const UInt32 lines = (HqKind::Tnr == gStub.kind) ? 32u : 16u;
        sim::DeiHostRequest r = sim::deiHostRequest(1u, {0u}, kW, lines, 32u, fid, 0u);
        if (nullptr != n1) {
            auto *list = hostNew<TRLX_FrameList>();
            *n1 = hostNew<TRLX_Frame>();
            (*n1)->fid = 1u - fid;
            /* A field of the channel's input format, YUYV: one plane. */
            (*n1)->addr[0][0] = sim::host::alloc(2u * kW * 16u, 16);
            (*n1)->addr[0][1] = (*n1)->addr[0][0];
            list->frames[0] = *n1;
            list->numFrames = 1u;
            r.pl->inFrameList[1] = list;
            r.pl->numInLists = 2u;
        }
        return r;
    }

    bool printed(const std::string &s) const { return std::string::npos != sim::systemPrintText().find(s); }

    static constexpr UInt32 kW = 64u;
    TRLX_DrvCbParams cb_ = {};
    TRLX_ProcessList errList_ = {};
    TRLX_ProcessList *collected_ = nullptr;
};

Ptr plus(Ptr p, UInt32 off) { return static_cast<UInt8 *>(p) + off; }

/* ------------------------------------------------- noise reduction */

TEST_F(DeiHqTest, NoiseReductionSwapsItsFieldBufferPairsAndHandsEachInputBack)
{
    JorvMdrv_DeiHandleObj *h = create(HqKind::Tnr);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    EXPECT_EQ(JORV_DEIHQ_CTXMODE_DRIVER_ALL, h->deiHqCtxMode);
    EXPECT_EQ(0u, c->fldIdx) << "progressive input";

    /* The field buffers come from the host: the information asks for them. */
    Jorv_DeiCtxInfo info = {};
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_INFO, &info));
    EXPECT_EQ(4u, info.numFld);
    EXPECT_EQ(2u * kW * 16u, info.fldBufSize);
    EXPECT_EQ(0u, info.numMv);

    /* Without buffers every request fails. */
    sim::DeiHostRequest r0 = request(0u);
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EFAIL, process(h, r0.pl));
    EXPECT_TRUE(printed("DEI context buffers are not set for channel 0")) << sim::systemPrintText();

    /* Each field buffer must be there, aligned and whole in host memory. */
    Jorv_DeiCtxBuf *buf = buffers(info);
    struct Bad {
        const char *what;
        Ptr fld3;
    };
    static UInt8 firmwareOwn[4096];
    const Bad bad[] = {
        {"missing", nullptr},
        {"not aligned", plus(buf->fldBuf[3], 8u)},
        {"running past host memory",
         plus(const_cast<void *>(sim::host::memBase()), sim::host::HOST_MEM_SIZE - (info.fldBufSize / 2u))},
        {"firmware memory", firmwareOwn},
    };
    Ptr good3 = buf->fldBuf[3];
    for (const Bad &b : bad) {
        buf->fldBuf[3] = b.fld3;
        sim::clearSystemPrint();
        EXPECT_EQ(TRLX_EBADARGS, control(h, JORV_CMD_SET_DEI_CTX_BUF, buf)) << b.what;
        EXPECT_TRUE(printed("field buffer 3")) << b.what << sim::systemPrintText();
        EXPECT_EQ(FALSE, c->isDeiCtxBufSet) << b.what;
    }
    buf->fldBuf[3] = good3;
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_DEI_CTX_BUF, buf));

    /* The previous pair and the output pair swap with every request; chroma
     * lies a plane behind the luma of each buffer. */
    const UInt32 chroma = kW * 16u;
    const UInt32 prevOf[2][2] = {{2, 3}, {0, 1}};
    const UInt32 outOf[2][2] = {{0, 1}, {2, 3}};
    std::vector<sim::DeiHostRequest> reqs;
    for (UInt32 k = 0; k < 4; k++) {
        reqs.push_back(request(0u));
        ASSERT_EQ(TRLX_SOK, process(h, reqs[k].pl)) << k << sim::systemPrintText();
        ASSERT_EQ(k + 1u, gStub.contexts.size());
        const Jcore_DeiUpdateContext &x = gStub.contexts.back();
        for (UInt32 i = 0; i < 2; i++) {
            EXPECT_EQ(buf->fldBuf[prevOf[k % 2][i]], x.prevInBuf[i][0]) << k;
            EXPECT_EQ(plus(buf->fldBuf[prevOf[k % 2][i]], chroma), x.prevInBuf[i][1]) << k;
            EXPECT_EQ(i, x.prevInFid[i]) << k;
            EXPECT_EQ(buf->fldBuf[outOf[k % 2][i]], x.curOutBuf[i][0]) << k;
            EXPECT_EQ(plus(buf->fldBuf[outOf[k % 2][i]], chroma), x.curOutBuf[i][1]) << k;
        }
        sim::runUntilQuiet();
        ASSERT_EQ(TRLX_SOK, collect(h)) << k;
        /* The input is no context: it comes back with its own request. */
        EXPECT_EQ(reqs[k].fields[0], reqs[k].in->frames[0]) << k;
    }
    EXPECT_EQ(4u, gDone);
    EXPECT_EQ(0u, count("updateMode")) << "noise reduction picks no interpolation mode";
    EXPECT_EQ(TRLX_SOK, del(h)) << "no field is held";
}

/* ------------------------------------- the application-managed context */

class DeiAppCtxTest : public DeiHqTest {
protected:
    /* A four-field handle switched to the application-managed context, its
     * channel's needs worked out again for that mode. */
    JorvMdrv_DeiHandleObj *createAppManaged()
    {
        JorvMdrv_DeiHandleObj *h = create(HqKind::FourField);
        if (nullptr == h) {
            return h;
        }
        Jorv_DeiCtxInfo info = {};
        EXPECT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_INFO, &info));
        EXPECT_EQ(0u, info.numFld) << "driver-held: the previous fields are the host's inputs";
        h->deiHqCtxMode = JORV_DEIHQ_CTXMODE_APP_N_1;
        EXPECT_EQ(TRLX_SOK, jorvMdrvDeiCalcChCtxMem(h, h->chObjs[0]));
        return h;
    }
};

TEST_F(DeiAppCtxTest, RequestsCarryTheN1FieldAndTheHostsBuffersRotate)
{
    JorvMdrv_DeiHandleObj *h = createAppManaged();
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    Jorv_DeiCtxInfo info = {};
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_INFO, &info));
    EXPECT_EQ(2u, info.numFld) << "two previous fields and an output, less the host's N-1 field";
    EXPECT_EQ(2u * kW * 16u, info.fldBufSize);
    EXPECT_EQ(2u, info.numMv);
    EXPECT_EQ(2u, info.numMvstm);
    Jorv_DeiCtxBuf *buf = buffers(info);
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_DEI_CTX_BUF, buf));

    /* The N-1 list is required, checked and read like the others. */
    sim::DeiHostRequest one = request(1u);
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EINVALID_PARAMS, process(h, one.pl));
    EXPECT_TRUE(printed("Error in process list"));
    EXPECT_EQ(one.in, one.pl->inFrameList[0]) << "the host keeps its lists";
    TRLX_Frame *n1 = nullptr;
    sim::DeiHostRequest outside = request(1u, &n1);
    static TRLX_FrameList firmwareList;
    outside.pl->inFrameList[1] = &firmwareList;
    EXPECT_EQ(TRLX_EBADARGS, process(h, outside.pl));
    sim::DeiHostRequest twoFrames = request(1u, &n1);
    twoFrames.pl->inFrameList[1]->frames[1] = n1;
    twoFrames.pl->inFrameList[1]->numFrames = 2u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, process(h, twoFrames.pl)) << "more N-1 fields than channels";
    EXPECT_EQ(0u, gStub.contexts.size()) << "refused before anything moves";
    /* The N-1 field's plane must lie whole in host memory when the core
     * gets it. */
    sim::DeiHostRequest pastEnd = request(1u, &n1);
    n1->addr[0][0] = plus(const_cast<void *>(sim::host::memBase()), sim::host::HOST_MEM_SIZE - kW * 16u);
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EBADARGS, process(h, pastEnd.pl));
    EXPECT_TRUE(printed("N-1 field of channel 0")) << sim::systemPrintText();
    EXPECT_EQ(pastEnd.in, pastEnd.pl->inFrameList[0]) << "the host keeps its lists";
    EXPECT_EQ(0u, gStub.contexts.size());

    /* Index after each request: field buffer of previous field 1, output,
     * motion-vector and history input and output; the state the core gets. */
    struct Expect {
        UInt32 fid, prev1, out, mvIn, mvOut, state, stateAfter;
    };
    const Expect table[] = {
        {1, 0, 1, 0, 1, 0, 2}, {0, 1, 0, 1, 0, 2, 3}, {1, 0, 1, 0, 1, 3, 3}, {0, 1, 0, 1, 0, 3, 3},
    };
    const UInt32 chroma = kW * 16u;
    std::vector<sim::DeiHostRequest> reqs;
    for (UInt32 k = 0; k < 4; k++) {
        const Expect &e = table[k];
        reqs.push_back(request(e.fid, &n1));
        ASSERT_EQ(TRLX_SOK, process(h, reqs[k].pl)) << k << sim::systemPrintText();
        ASSERT_EQ(k + 1u, gStub.contexts.size());
        const Jcore_DeiUpdateContext &x = gStub.contexts.back();
        /* Previous field 0 is the host's N-1 field, of the other parity. */
        EXPECT_EQ(n1->addr[0][0], x.prevInBuf[0][0]) << k;
        EXPECT_EQ(n1->addr[0][1], x.prevInBuf[0][1]) << k;
        EXPECT_EQ(1u - e.fid, x.prevInFid[0]) << k;
        EXPECT_EQ(buf->fldBuf[e.prev1], x.prevInBuf[1][0]) << k;
        EXPECT_EQ(plus(buf->fldBuf[e.prev1], chroma), x.prevInBuf[1][1]) << k;
        EXPECT_EQ(e.fid, x.prevInFid[1]) << k;
        EXPECT_EQ(buf->fldBuf[e.out], x.curOutBuf[0][0]) << k;
        EXPECT_EQ(buf->mvBuf[e.mvIn], x.mvInBuf[0]) << k;
        EXPECT_EQ(1u - e.fid, x.mvInFid[0]) << k;
        EXPECT_EQ(buf->mvBuf[e.mvOut], x.mvOutBuf) << k;
        EXPECT_EQ(buf->mvstmBuf[e.mvIn], x.mvstmInBuf[0]) << k;
        EXPECT_EQ(buf->mvstmBuf[e.mvOut], x.mvstmOutBuf) << k;
        EXPECT_EQ(e.state, x.prevFldState) << k;
        EXPECT_EQ(e.stateAfter, c->prevFldState) << k;
        EXPECT_EQ(0u, x.dcomprEnable[0] | x.dcomprEnable[1] | x.dcomprEnable[2]) << k;
        EXPECT_EQ(0u, x.frameSize[1][0] | x.transferSize[1][0]) << "no compression";
        sim::runUntilQuiet();
        ASSERT_EQ(TRLX_SOK, collect(h)) << k;
        EXPECT_EQ(1u, collected_->numInLists) << "only the first list goes back";
        /* The host holds its previous fields itself: each input comes back
         * with its own request. */
        EXPECT_EQ(reqs[k].fields[0], reqs[k].in->frames[0]) << k;
    }
    EXPECT_EQ(0u, count("updateMode"));
    EXPECT_EQ(FALSE, c->isCtxFieldInit) << "the driver holds no field";
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, NULL));
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h)) << "nothing held, nothing to hand back";
    EXPECT_EQ(TRLX_SOK, del(h));
}

/* The N-1 field's planes are measured for the field's format: pitch x
 * lines computed wide (a pitch whose product wraps 32 bits is not a small
 * buffer) and the 4:2:0 chroma plane of an odd height rounded up. */
TEST_F(DeiAppCtxTest, TheN1FieldsPlanesAreMeasuredWide)
{
    JorvMdrv_DeiHandleObj *h = createAppManaged();
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Jorv_DeiCtxInfo info = {};
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_INFO, &info));
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_DEI_CTX_BUF, buffers(info)));
    Ptr end = plus(const_cast<void *>(sim::host::memBase()), sim::host::HOST_MEM_SIZE);
    const struct {
        UInt32 dataFormat, pitch, height, chromaFromEnd;
        const char *what;
    } cases[] = {
        {TRLX_DF_YUV422I_YUYV, 0x10000000u, 16u, 0u, "pitch x lines is 4 GB, not 0"},
        {TRLX_DF_YUV420SP_UV, 64u, 17u, 64u * 8u, "17 lines: 9 chroma lines, not 8"},
    };
    for (const auto &k : cases) {
        TRLX_Format fmt = h->chObjs[0]->chPrms.inFmt;
        fmt.dataFormat = k.dataFormat;
        fmt.pitch[0] = k.pitch;
        fmt.pitch[1] = k.pitch;
        fmt.height = k.height;
        h->chObjs[0]->chPrms.inFmtFldN_1 = &fmt;
        TRLX_Frame *n1 = nullptr;
        sim::DeiHostRequest r = request(1u, &n1);
        n1->addr[0][0] = sim::host::alloc(64u * 17u, 16);
        n1->addr[0][1] = (0u != k.chromaFromEnd) ? static_cast<Ptr>(static_cast<UInt8 *>(end) - k.chromaFromEnd)
                                                 : n1->addr[0][0];
        sim::clearSystemPrint();
        EXPECT_EQ(TRLX_EBADARGS, process(h, r.pl)) << k.what;
        EXPECT_TRUE(printed("N-1 field of channel 0")) << k.what << sim::systemPrintText();
        EXPECT_EQ(r.in, r.pl->inFrameList[0]) << k.what << ": the host keeps its lists";
        h->chObjs[0]->chPrms.inFmtFldN_1 = NULL;
    }
    EXPECT_EQ(0u, gStub.contexts.size()) << "refused before the core gets a context";
    EXPECT_EQ(TRLX_SOK, del(h));
}

/* A request refused at its second channel's N-1 field leaves nothing of
 * its first channel behind: the host keeps that request's fields, and the
 * next request's come back with it. */
TEST_F(DeiAppCtxTest, ARequestRefusedAtItsSecondChannelLeavesNothingOfItsFirst)
{
    gStub.kind = HqKind::FourField;
    auto *out = hostNew<TRLX_Format>();
    *out = sim::deiHostFormat(kW, 32u, TRLX_SF_PROGRESSIVE);
    auto *hq = hostNew<Jorv_DeiHqConfig>();
    auto *chs = static_cast<Jorv_M2mDeiChParams *>(sim::host::alloc(2u * sizeof(Jorv_M2mDeiChParams), 16));
    for (UInt32 i = 0; i < 2u; i++) {
        memset(&chs[i], 0, sizeof(chs[i]));
        chs[i].inFmt = sim::deiHostFormat(kW, 16u, TRLX_SF_INTERLACED);
        chs[i].outFmtDei = out;
        chs[i].outFmtVip = out;
        chs[i].deiHqCfg = hq;
    }
    JorvMdrv_DeiHandleObj *h = open(chs, 2u);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    h->deiHqCtxMode = JORV_DEIHQ_CTXMODE_APP_N_1;
    for (UInt32 c = 0; c < 2u; c++) {
        ASSERT_EQ(TRLX_SOK, jorvMdrvDeiCalcChCtxMem(h, h->chObjs[c]));
        auto *info = hostNew<Jorv_DeiCtxInfo>();
        info->channelNum = c;
        ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_INFO, info));
        Jorv_DeiCtxBuf *b = buffers(*info);
        b->channelNum = c;
        ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_DEI_CTX_BUF, b)) << sim::systemPrintText();
    }
    auto twoChannels = [&](bool badSecond) {
        sim::DeiHostRequest r = sim::deiHostRequest(1u, {0u, 1u}, kW, 16u, 32u, 1u, 0u);
        auto *list = hostNew<TRLX_FrameList>();
        for (UInt32 c = 0; c < 2u; c++) {
            TRLX_Frame *n1 = hostNew<TRLX_Frame>();
            n1->channelNum = c;
            n1->fid = 0u;
            n1->addr[0][0] = sim::host::alloc(2u * kW * 16u, 16);
            list->frames[c] = n1;
        }
        if (badSecond) {
            Ptr base = const_cast<void *>(sim::host::memBase());
            list->frames[1]->addr[0][0] = plus(base, sim::host::HOST_MEM_SIZE - kW * 16u);
        }
        list->numFrames = 2u;
        r.pl->inFrameList[1] = list;
        r.pl->numInLists = 2u;
        return r;
    };
    sim::DeiHostRequest refused = twoChannels(true);
    EXPECT_EQ(TRLX_EBADARGS, process(h, refused.pl));
    sim::DeiHostRequest good = twoChannels(false);
    ASSERT_EQ(TRLX_SOK, process(h, good.pl)) << sim::systemPrintText();
    sim::runUntilQuiet();
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(good.fields[0], collected_->inFrameList[0]->frames[0]) << "not the refused " << refused.fields[0];
    EXPECT_EQ(good.fields[1], collected_->inFrameList[0]->frames[1]);
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, NULL));
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h)) << "nothing held";
}

TEST_F(DeiAppCtxTest, AFieldRepeatKeepsTheRotationForItsRequest)
{
    JorvMdrv_DeiHandleObj *h = createAppManaged();
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    Jorv_DeiCtxInfo info = {};
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_INFO, &info));
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_DEI_CTX_BUF, buffers(info)));
    TRLX_Frame *n1 = nullptr;
    sim::DeiHostRequest a = request(1u, &n1);
    ASSERT_EQ(TRLX_SOK, process(h, a.pl));
    sim::runUntilQuiet();
    ASSERT_EQ(TRLX_SOK, collect(h));
    const UInt32 fld = c->fldIdx, mv = c->mvIdx, mvstm = c->mvstmIdx, state = c->prevFldState;
    sim::DeiHostRequest b = request(0u, &n1);
    auto *rt = hostNew<Jorv_M2mDeiRtParams>();
    auto *dei = hostNew<Jorv_DeiRtConfig>();
    dei->fldRepeat = 1u;
    rt->deiRtCfg = dei;
    b.fields[0]->perFrameCfg = rt;
    ASSERT_EQ(TRLX_SOK, process(h, b.pl)) << sim::systemPrintText();
    EXPECT_EQ(fld, c->fldIdx);
    EXPECT_EQ(mv, c->mvIdx);
    EXPECT_EQ(mvstm, c->mvstmIdx);
    EXPECT_EQ(state, c->prevFldState);
    EXPECT_EQ(FALSE, c->dontRotateCtxBuf) << "for that request only";
    sim::runUntilQuiet();
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(TRLX_SOK, del(h));
}

/* ----------------------------------------- compressed current fields */

/* What the hardware writes back for a compressed plane: the transfer size
 * at byte 0x4, the frame size at byte 0x10. */
void writeBack(Ptr desc, UInt32 txSize, UInt32 frmSize)
{
    auto *w = static_cast<UInt32 *>(desc);
    memset(w, 0, 32);
    w[1] = txSize;
    w[4] = frmSize;
}

TEST_F(DeiAppCtxTest, CompressedSizesReadBackAtEachCompletionReachTheNextRequest)
{
    JorvMdrv_DeiHandleObj *h = createAppManaged();
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    /* Compression as a host of that core would ask for it (create keeps it
     * off); the write-back area is the test's, in firmware memory as the
     * driver's own descriptor memory is (the hardware writes it back, the
     * host never sees it). */
    c->chPrms.comprEnable = TRUE;
    ASSERT_EQ(TRLX_SOK, jorvMdrvDeiCalcChCtxMem(h, c));
    alignas(32) static UInt8 area[64];
    c->curOutWriteDesc[0][0] = area;
    c->curOutWriteDesc[0][1] = area + 32u;
    Jorv_DeiCtxInfo info = {};
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_INFO, &info));
    EXPECT_EQ(kW * 16u, info.fldBufSize) << "half the size compressed";
    Jorv_DeiCtxBuf *buf = buffers(info);
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_DEI_CTX_BUF, buf));
    sim::vpdma().setCompletionDelay(5);
    TRLX_Frame *n1 = nullptr;
    const UInt32 sizes[3][2] = {{300, 200}, {400, 100}, {0, 0}};
    for (UInt32 k = 0; k < 3; k++) {
        sim::DeiHostRequest r = request(k % 2u ? 0u : 1u, &n1);
        ASSERT_EQ(TRLX_SOK, process(h, r.pl)) << k << sim::systemPrintText();
        const Jcore_DeiUpdateContext &x = gStub.contexts.back();
        EXPECT_EQ(area, x.curOutWriteDesc[0][0]) << "the core is told where to write back";
        EXPECT_EQ(area + 32u, x.curOutWriteDesc[0][1]);
        EXPECT_EQ(plus(buf->fldBuf[c->fldIdx], kW * 8u), x.prevInBuf[1][1]) << "chroma offset halved";
        if (k > 0) {
            EXPECT_EQ(sizes[k - 1][0], x.frameSize[1][0]) << k;
            EXPECT_EQ(sizes[k - 1][1], x.frameSize[1][1]) << k;
            EXPECT_EQ(sizes[k - 1][1], x.transferSize[1][1]) << k;
            EXPECT_EQ(1u, x.dcomprEnable[1]) << "the field read compressed";
        }
        writeBack(area, sizes[k][0], sizes[k][0]);
        writeBack(area + 32u, sizes[k][1], sizes[k][1]);
        sim::runUntilQuiet();
        ASSERT_EQ(TRLX_SOK, collect(h)) << k;
        EXPECT_EQ(sizes[k][0], c->curOutFrmSize[0][0]) << k;
        EXPECT_EQ(sizes[k][1], c->curOutTxSize[0][1]) << k;
        for (UInt32 b = 0; b < 64; b++) {
            ASSERT_EQ(0xFFu, area[b]) << "filled after reading, byte " << b;
        }
    }
    /* Nothing usable written after the first request: the next request
     * keeps the context where it stands. */
    EXPECT_EQ(TRUE, c->dontRotateCtxBuf);
    const UInt32 fld = c->fldIdx, state = c->prevFldState;
    sim::DeiHostRequest r = request(1u, &n1);
    ASSERT_EQ(TRLX_SOK, process(h, r.pl));
    EXPECT_EQ(fld, c->fldIdx);
    EXPECT_EQ(state, c->prevFldState);
    EXPECT_EQ(sizes[1][0], gStub.contexts.back().frameSize[1][0]) << "held: the sizes stay";
    sim::runUntilQuiet();
    ASSERT_EQ(TRLX_SOK, collect(h));
    c->curOutWriteDesc[0][0] = c->curOutWriteDesc[0][1] = NULL;
    EXPECT_EQ(TRLX_SOK, del(h));
}

/* The read-back's validation on a channel of its own: sizes written back
 * for luma and chroma, and what the channel keeps. */
struct ReadBackCase {
    const char *what;
    UInt32 compr, state;
    UInt32 luma[2], chroma[2]; /* written: frame size, transfer size */
    UInt32 keptLuma[2], keptChroma[2];
    UInt32 dontRotate;
    const char *message;
};

constexpr UInt32 kHalf = 512u; /* half of the channel's 1,024-byte field buffers */

const ReadBackCase kReadBack[] = {
    {"both valid", 1, 1, {100, 100}, {50, 50}, {100, 100}, {50, 50}, 0, ""},
    {"luma empty takes chroma", 1, 1, {0, 0}, {50, 50}, {50, 50}, {50, 50}, 0, ""},
    {"chroma too large takes luma", 1, 2, {100, 100}, {kHalf + 1, kHalf + 1}, {100, 100}, {100, 100}, 0, ""},
    {"both at half a buffer", 1, 1, {kHalf, kHalf}, {kHalf, kHalf}, {kHalf, kHalf}, {kHalf, kHalf}, 0, ""},
    {"both empty", 1, 1, {0, 0}, {0, 0}, {0, 0}, {0, 0}, 1, ""},
    {"both empty on the first request", 1, 0, {0, 0}, {0, 0}, {0, 0}, {0, 0}, 0, ""},
    {"sizes differ", 1, 1, {100, 90}, {50, 50}, {100, 90}, {50, 50}, 0,
     "Compressed frame size and transfer size does not match!!"},
    {"without compression", 0, 1, {100, 100}, {50, 50}, {0, 0}, {0, 0}, 0, ""},
};

class DeiReadBackTest : public DeiHqTest, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(DeiReadBackTest, SizesAreValidatedPlaneByPlane)
{
    const ReadBackCase &rc = GetParam();
    static JorvMdrv_DeiChObj ch;
    static JorvMdrv_DeiHandleObj hObj;
    static JorvMdrv_DeiQueueObj qObj;
    memset(&ch, 0, sizeof(ch));
    memset(&hObj, 0, sizeof(hObj));
    memset(&qObj, 0, sizeof(qObj));
    ch.chPrms.comprEnable = rc.compr;
    ch.deiCoreCtxInfo.numCurFldOut = 1u;
    ch.deiCtxInfo.fldBufSize = 2u * kHalf;
    ch.prevFldState = rc.state;
    UInt8 area[64];
    ch.curOutWriteDesc[0][0] = area;
    ch.curOutWriteDesc[0][1] = area + 32;
    writeBack(area, rc.luma[1], rc.luma[0]);
    writeBack(area + 32, rc.chroma[1], rc.chroma[0]);
    hObj.numCh = 1u;
    hObj.chObjs[0] = &ch;
    TRLX_Frame f = {};
    qObj.inList.frames[0] = &f;
    qObj.inList.numFrames = 1u;
    sim::clearSystemPrint();
    jorvMdrvDeiExtractComprSize(&hObj, &qObj);
    EXPECT_EQ(rc.keptLuma[0], ch.curOutFrmSize[0][0]);
    EXPECT_EQ(rc.keptLuma[1], ch.curOutTxSize[0][0]);
    EXPECT_EQ(rc.keptChroma[0], ch.curOutFrmSize[0][1]);
    EXPECT_EQ(rc.keptChroma[1], ch.curOutTxSize[0][1]);
    EXPECT_EQ(rc.dontRotate, ch.dontRotateCtxBuf);
    EXPECT_TRUE(printed(rc.message)) << sim::systemPrintText();
    /* Read areas are filled; without compression nothing is read. */
    EXPECT_EQ(rc.compr ? 0xFFFFFFFFu : rc.luma[1], reinterpret_cast<UInt32 *>(area)[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeiReadBackTest, ::testing::ValuesIn(kReadBack),
                         [](const ::testing::TestParamInfo<ReadBackCase> &i) {
                             std::string n = i.param.what;
                             for (char &ch : n) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return n;
                         });

/* The read-back uses the channels the build used: a host that changed a
 * frame's channel number after the request was taken moves nothing. */
TEST_F(DeiHqTest, TheReadBackUsesTheChannelsTheBuildUsed)
{
    static JorvMdrv_DeiChObj ch[2];
    static JorvMdrv_DeiHandleObj hObj;
    static JorvMdrv_DeiQueueObj qObj;
    memset(ch, 0, sizeof(ch));
    memset(&hObj, 0, sizeof(hObj));
    memset(&qObj, 0, sizeof(qObj));
    UInt8 area[2][64];
    for (UInt32 c = 0; c < 2u; c++) {
        ch[c].chPrms.comprEnable = TRUE;
        ch[c].deiCoreCtxInfo.numCurFldOut = 1u;
        ch[c].deiCtxInfo.fldBufSize = 2u * kHalf;
        ch[c].prevFldState = 1u;
        ch[c].curOutWriteDesc[0][0] = area[c];
        ch[c].curOutWriteDesc[0][1] = area[c] + 32;
        writeBack(area[c], 100u, 100u);
        writeBack(area[c] + 32, 50u, 50u);
        hObj.chObjs[c] = &ch[c];
    }
    hObj.numCh = 2u;
    TRLX_Frame f = {};
    f.channelNum = 1u; /* the build took channel 0; the host changed it since */
    qObj.inList.frames[0] = &f;
    qObj.inList.numFrames = 1u;
    qObj.chNum[0] = 0u;
    sim::clearSystemPrint();
    jorvMdrvDeiExtractComprSize(&hObj, &qObj);
    EXPECT_EQ(100u, ch[0].curOutFrmSize[0][0]);
    EXPECT_EQ(50u, ch[0].curOutFrmSize[0][1]);
    EXPECT_EQ(0xFFFFFFFFu, reinterpret_cast<UInt32 *>(area[0])[1]) << "channel 0's area read";
    EXPECT_EQ(0u, ch[1].curOutFrmSize[0][0]);
    EXPECT_EQ(100u, reinterpret_cast<UInt32 *>(area[1])[1]) << "channel 1's area untouched";
    /* A channel the handle has not (never from a build): nothing read. */
    qObj.chNum[0] = 2u;
    writeBack(area[0], 100u, 100u);
    jorvMdrvDeiExtractComprSize(&hObj, &qObj);
    EXPECT_TRUE(printed("Invalid channel number"));
    EXPECT_EQ(100u, reinterpret_cast<UInt32 *>(area[0])[1]);
}

/* ------------------------------------ high-quality advanced settings */

TEST_F(DeiHqTest, TheHighQualityAdvancedConfigurationGoesToACoreOfThatKind)
{
    JorvMdrv_DeiHandleObj *h = create(HqKind::FourField);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    UInt32 rec[16] = {};
    gStub.calls.clear();
    EXPECT_EQ(TRLX_SOK, control(h, JORV_M2M_CMD_READ_DEIHQ_ADV_CFG, rec));
    EXPECT_EQ(TRLX_SOK, control(h, JORV_M2M_CMD_WRITE_DEIHQ_ADV_CFG, rec));
    const std::vector<std::string> want = {"control 0", "control 1", "programReg"};
    EXPECT_EQ(want, gStub.calls);
    rec[0] = 1u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, control(h, JORV_M2M_CMD_READ_DEIHQ_ADV_CFG, rec));
    /* The standard kind's commands are not for this core. */
    Jorv_DeiRdWrAdvCfg adv = {};
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, control(h, JORV_M2M_CMD_READ_DEI_ADV_CFG, &adv));
    EXPECT_TRUE(printed("IOCTL not supported for this instance"));
    EXPECT_EQ(TRLX_SOK, del(h));
}

/* ------------------------------------------- the path model's time */

TEST_F(DeiHqTest, WithAPixelRateTheDeinterlacerPathTakesTimePerPixel)
{
    /* The standard core on instance 0: 64 x 16 fields into 64 x 32 frames,
     * 2,048 pixels a request. */
    JorvMdrvDeiInstObjects[0].coreOps[JORVMDRV_DEI_DEI_CORE_IDX] = &DeiCoreOps;
    auto *ch = hostNew<Jorv_M2mDeiChParams>();
    *ch = sim::deiHostChannel(0u, kW, 16u, true);
    JorvMdrv_DeiHandleObj *h = open(ch);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    ASSERT_EQ(2u * 16u, h->chObjs[0]->chPrms.outFmtDei->height);
    Jorv_DeiCtxInfo info = {};
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_INFO, &info));
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_DEI_CTX_BUF, buffers(info)));
    struct Case {
        UInt32 rate, requests, ticks;
    };
    /* 2,048 pixels at 1,000 a tick: 2 ticks, the rest carried, so that ten
     * requests take 20 ticks; rate 0 takes none. */
    const Case cases[] = {{0u, 1u, 0u}, {1000u, 1u, 2u}, {1000u, 10u, 20u}, {512u, 3u, 12u}};
    for (const Case &c : cases) {
        sim::deiPath().reset();
        sim::deiPath().setPixelRate(c.rate);
        const UInt32 t0 = sim::ticks();
        const UInt32 done0 = gDone;
        for (UInt32 k = 0; k < c.requests; k++) {
            sim::DeiHostRequest r = sim::deiHostRequest(1u, {0u}, kW, 16u, 32u, k % 2u, k);
            ASSERT_EQ(TRLX_SOK, process(h, r.pl)) << c.rate << " " << k << sim::systemPrintText();
            if (0u != c.rate) {
                EXPECT_EQ(done0 + k, gDone) << "no completion before the path's time";
            }
            sim::runUntilQuiet();
            ASSERT_EQ(done0 + k + 1u, gDone) << c.rate << " " << k;
            ASSERT_EQ(TRLX_SOK, collect(h));
        }
        EXPECT_EQ(c.ticks, sim::ticks() - t0) << c.rate << " x " << c.requests;
        EXPECT_EQ(c.requests, sim::deiPath().frames().size());
    }
    /* Requests queued behind the running one start as it completes: the
     * path's time adds up. */
    sim::deiPath().reset();
    sim::deiPath().setPixelRate(1000u);
    const UInt32 t0 = sim::ticks();
    const UInt32 done0 = gDone;
    std::vector<sim::DeiHostRequest> queued;
    for (UInt32 k = 0; k < 3; k++) {
        queued.push_back(sim::deiHostRequest(1u, {0u}, kW, 16u, 32u, k % 2u, k));
        ASSERT_EQ(TRLX_SOK, process(h, queued.back().pl)) << k << sim::systemPrintText();
    }
    EXPECT_EQ(done0, gDone);
    sim::runUntilQuiet();
    EXPECT_EQ(done0 + 3u, gDone);
    EXPECT_EQ(6u, sim::ticks() - t0) << "6,144 pixels at 1,000 a tick";
    EXPECT_EQ(3u, sim::deiPath().frames().size());
    while (TRLX_SOK == collect(h)) {
    }
    sim::deiPath().reset();
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, NULL));
    while (TRLX_SOK == collect(h)) {
    }
    EXPECT_EQ(TRLX_SOK, del(h));
}

} // namespace
