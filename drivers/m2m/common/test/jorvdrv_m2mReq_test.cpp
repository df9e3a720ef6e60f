/*
 * The memory-to-memory request layer on the list manager and the VPDMA
 * model, with a driver of its own steps: requests wait for a set in
 * arrival order and are processed in that order, a waiting request that
 * cannot start and one a stop hands back come back through collection
 * with their reason in drvData, a refused build leaves nothing behind, a
 * completion builds nothing (the builder task does).
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "drivers/m2m/common/src/jorvdrv_m2mMlm.h"
#include "drivers/m2m/common/src/jorvdrv_m2mReq.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/sim.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/vpdma_model.h"
#include "tarnos/host/tarnos_host.h"
#include "trlx.h"

namespace {

constexpr UInt32 kRecs = 6;
constexpr UInt32 kSets = 2;

/* One record of the test's driver: its descriptors per set, whether its
 * build is refused. */
struct alignas(16) Rec {
    UInt8 desc[kSets][0x100];
    JorvMdrv_Req req;
    UInt32 id;
    Int32 refuse;
    UInt32 frames; /* the frames its build walks */
};

struct Driver {
    Rec recs[kRecs];
    std::vector<std::string> log;
    std::vector<std::string> where; /* each build and completion step: its context */
    UInt32 notified = 0;
    UInt32 framesBuilt = 0;
    UInt32 framesHeldOff = 0; /* built inside a stretch with interrupts held off */
};

Driver gDrv;
JorvMdrv_ReqGroup gGroup;
JorvMdrv_ReqHandle gReqs;
Mlm_Handle gMlm;

std::string tag(const char *what, const JorvMdrv_Req *r)
{
    return std::string(what) + std::to_string(static_cast<const Rec *>(r->drvReq)->id);
}

/* The context a step runs in: an interrupt handler or the task by its name,
 * and whether interrupts are disabled or masked there. */
std::string context()
{
    const UInt32 off = Hwi_disable();
    Hwi_restore(off);
    const UInt32 mask = Hwi_raiseMask();
    Hwi_restoreMask(mask);
    const bool masked = (0U != off) || (0U != mask);
    const std::string who =
        (TRUE == Hwi_inInterrupt()) ? std::string("handler") : std::string("task ") + Task_getName(Task_self());
    return who + (masked ? ", masked" : "");
}

Int32 prepare(Ptr, JorvMdrv_Req *r)
{
    gDrv.where.push_back(tag("build", r) + ": " + context());
    Rec *rec = static_cast<Rec *>(r->drvReq);
    if (TRLX_SOK != rec->refuse) {
        gDrv.log.push_back(tag("refused", r));
        return rec->refuse;
    }
    for (UInt32 f = 0; f < rec->frames; f++) {
        gDrv.framesBuilt++;
        gDrv.framesHeldOff += tarnos_host::stretchProbeCollects() ? 1u : 0u;
    }
    UInt8 *d = rec->desc[r->set];
    for (UInt32 off = 0; off < 0xF0u; off += 16u) {
        JorvHal_vpdmaCreateDummyDesc(&d[off]);
    }
    r->mlm.reqStartAddr = d;
    r->mlm.lastRlDescAddr = &d[0xF0];
    r->mlm.firstChannelSize = 0x100u;
    r->mlm.submitReqType = MLM_SRT_NO_SOC;
    gDrv.log.push_back(tag("built", r) + "@" + std::to_string(r->set));
    return TRLX_SOK;
}
void unprepare(Ptr, JorvMdrv_Req *r) { gDrv.log.push_back(tag("undone", r)); }
void answer(Ptr, JorvMdrv_Req *r) { gDrv.log.push_back(tag("answered", r)); }
void complete(Ptr, JorvMdrv_Req *r)
{
    gDrv.where.push_back(tag("completion", r) + ": " + context());
    gDrv.log.push_back(tag("ran", r));
}
void notify(Ptr) { gDrv.notified++; }

const JorvMdrv_ReqOps kOps = {NULL, prepare, unprepare, answer, NULL, complete, notify};

Int32 mlmCb(Mlm_SubmitReqInfo *info)
{
    JorvMdrv_reqComplete(static_cast<JorvMdrv_Req *>(info->cbArg));
    return 0;
}

class ReqLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::installHostMemHook();
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        sim::vpdma().setFirmwareRunning(true);
        for (UInt32 n = 0; n < sim::VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
        }
        Int32 status = 1;
        ASSERT_TRUE(sim::runInTask([&] {
            status = JorvUtils_init(NULL);
            status |= Jrm_init(NULL);
            status |= Jem_init(NULL);
            status |= Mlm_init(NULL);
            status |= JorvMdrv_reqInit();
            Mlm_ClientInfo ci = {};
            ci.reqCompleteCb = mlmCb;
            ci.isChannelStatic = FALSE;
            gMlm = Mlm_register(&ci);
        }));
        ASSERT_EQ(0, status);
        ASSERT_NE(nullptr, gMlm);
        gDrv.log.clear();
        gDrv.where.clear();
        gDrv.notified = 0;
        gDrv.framesBuilt = 0;
        gDrv.framesHeldOff = 0;
        JorvMdrv_reqGroupInit(&gGroup);
        for (UInt32 i = 0; i < kRecs; i++) {
            gDrv.recs[i].id = i + 1u;
            gDrv.recs[i].refuse = TRLX_SOK;
            gDrv.recs[i].frames = 1u;
            JorvMdrv_reqGroupAdd(&gGroup, &gDrv.recs[i].req, &gDrv.recs[i]);
        }
        JorvMdrv_reqOpen(&gReqs, &kOps, &gDrv, &gMlm, &gGroup, kSets, NULL);
        sim::vpdma().setCompletionDelay(1000u);
    }
    void TearDown() override { JorvMdrv_reqClose(&gReqs); }

    /* A host process list naming one input list (its address tells the
     * requests apart). */
    static TRLX_ProcessList *hostList(TRLX_FrameList **in)
    {
        auto *pl = static_cast<TRLX_ProcessList *>(sim::host::alloc(sizeof(TRLX_ProcessList), 8));
        memset(pl, 0, sizeof(*pl));
        *in = static_cast<TRLX_FrameList *>(sim::host::alloc(sizeof(TRLX_FrameList), 8));
        pl->inFrameList[0] = *in;
        pl->numInLists = 1u;
        return pl;
    }

    /* Sends request id (refused with refuse at its build; its build walks
     * frames frames). */
    Int32 send(UInt32 id, TRLX_FrameList **in, Int32 refuse = TRLX_SOK, UInt32 frames = 1u)
    {
        TRLX_ProcessList *pl = hostList(in);
        Int32 st = 99;
        EXPECT_TRUE(sim::runInTask([&] {
            JorvMdrv_Req *r = JorvMdrv_reqTake(&gReqs);
            ASSERT_NE(nullptr, r);
            static_cast<Rec *>(r->drvReq)->id = id;
            static_cast<Rec *>(r->drvReq)->refuse = refuse;
            static_cast<Rec *>(r->drvReq)->frames = frames;
            r->procList = {};
            r->procList.inFrameList[0] = *in;
            r->procList.numInLists = 1u;
            st = JorvMdrv_reqSubmit(&gReqs, r, pl);
        }));
        return st;
    }

    /* Collects one: its input list and drvData. */
    Int32 collect(TRLX_FrameList **in, Int32 *why)
    {
        auto *back = static_cast<TRLX_ProcessList *>(sim::host::alloc(sizeof(TRLX_ProcessList), 8));
        memset(back, 0, sizeof(*back));
        back->drvData = reinterpret_cast<Ptr>(0x5a5au);
        Int32 st = 99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_reqCollect(&gReqs, back, 0u); }));
        *in = back->inFrameList[0];
        *why = static_cast<Int32>(Jorv_ptrToAddr(back->drvData));
        return st;
    }
};

/* Cases: which waiting request is refused at its start (0: none), and
 * whether a stop comes before the completions. */
struct WaitCase {
    const char *what;
    UInt32 refusedAtStart;
    bool stop;
    std::vector<Int32> why; /* drvData of the collected requests 1 to 4, in collection order */
    std::vector<UInt32> order;
};

class ReqLayerWaitTest : public ReqLayerTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(ReqLayerWaitTest, WaitingRequestsRunInArrivalOrderOrComeBackWithTheirReason)
{
    const WaitCase &c = GetParam();
    TRLX_FrameList *in[5] = {};
    for (UInt32 id = 1; id <= 4; id++) {
        ASSERT_EQ(TRLX_SOK, send(id, &in[id], (id == c.refusedAtStart) ? TRLX_EINVALID_PARAMS : TRLX_SOK)) << id;
    }
    EXPECT_EQ(2u, gReqs.numWaiting) << "two sets: two in the hardware, two wait";
    if (c.stop) {
        ASSERT_TRUE(sim::runInTask([&] { EXPECT_EQ(2u, JorvMdrv_reqStopWaiting(&gReqs)); }));
    }
    sim::runUntilQuiet();
    ASSERT_EQ(c.order.size(), c.why.size());
    for (UInt32 k = 0; k < c.order.size(); k++) {
        TRLX_FrameList *got = NULL;
        Int32 why = 1;
        ASSERT_EQ(TRLX_SOK, collect(&got, &why)) << c.what << " " << k;
        EXPECT_EQ(in[c.order[k]], got) << c.what << ": collected " << k;
        EXPECT_EQ(c.why[k], why) << c.what << ": request " << c.order[k];
    }
    TRLX_FrameList *got = NULL;
    Int32 why = 0;
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(&got, &why)) << c.what;
    EXPECT_EQ(4u, gDrv.notified) << c.what << ": one notification a request";
    EXPECT_EQ(kRecs, JorvMdrv_reqGroupCount(&gGroup)) << c.what;
    EXPECT_EQ(0u, gReqs.setBusy) << c.what;
    /* The token is back (a refused start in the builder included): the next
     * request is built by the task that sends it, not left waiting. */
    EXPECT_EQ(FALSE, gGroup.building) << c.what;
    gDrv.where.clear();
    TRLX_FrameList *next = NULL;
    ASSERT_EQ(TRLX_SOK, send(5u, &next)) << c.what;
    EXPECT_EQ(0u, gReqs.numWaiting) << c.what;
    EXPECT_EQ((std::vector<std::string>{"build5: task runInTask"}), gDrv.where) << c.what;
    sim::runUntilQuiet();
    ASSERT_EQ(TRLX_SOK, collect(&got, &why)) << c.what;
    EXPECT_EQ(next, got) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReqLayerWaitTest,
    ::testing::Values(WaitCase{"all run", 0u, false, {0, 0, 0, 0}, {1, 2, 3, 4}},
                      /* 3 fails at the first completion and is finished there; 4 starts in its set. */
                      WaitCase{"the third cannot start", 3u, false, {0, TRLX_EINVALID_PARAMS, 0, 0}, {1, 3, 2, 4}},
                      WaitCase{"a stop", 0u, true, {TRLX_EAGAIN, TRLX_EAGAIN, 0, 0}, {3, 4, 1, 2}}),
    [](const ::testing::TestParamInfo<WaitCase> &i) {
        std::string n = i.param.what;
        for (char &ch : n) {
            if (' ' == ch) {
                ch = '_';
            }
        }
        return n;
    });

/* On this core every handler runs at one priority and holds off every other
 * interrupt for its whole run: a completion that frees a set builds nothing.
 * It hands the request waiting for the set to the builder task, which builds
 * it with interrupts on before the task that sent it runs again; what the
 * layer masks is its own bookkeeping, not a driver's walk of a request. */
TEST_F(ReqLayerTest, ACompletionHandsTheWaitingRequestToTheBuilderTask)
{
    TRLX_FrameList *in[4] = {};
    for (UInt32 id = 1; id <= 3; id++) {
        ASSERT_EQ(TRLX_SOK, send(id, &in[id])) << id;
    }
    ASSERT_EQ(1u, gReqs.numWaiting);
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"build1: task runInTask", "build2: task runInTask", "completion1: handler",
                                        "build3: task m2mBuilder", "completion2: handler", "completion3: handler"}),
              gDrv.where);
    for (UInt32 id = 1; id <= 3; id++) {
        TRLX_FrameList *got = NULL;
        Int32 why = 1;
        ASSERT_EQ(TRLX_SOK, collect(&got, &why)) << id;
        EXPECT_EQ(in[id], got) << id;
        EXPECT_EQ(0, why) << id;
    }
    EXPECT_EQ(0u, gReqs.setBusy);
}

/* The completion's handler run stays as short whatever the size of the
 * request waiting for its set: with the stretch probe on (every masked
 * section and every handler run), none of the waiting build's frames runs
 * inside a stretch, and a waiting request of 64 frames makes as many
 * stretches as one of 1. */
TEST_F(ReqLayerTest, ACompletionsHandlerRunHoldsNoneOfTheWaitingBuildWhateverItsSize)
{
    UInt32 stretches[2] = {};
    const UInt32 sizes[2] = {1u, 64u};
    for (UInt32 k = 0; k < 2u; k++) {
        TRLX_FrameList *in[4] = {};
        for (UInt32 id = 1; id <= 3; id++) {
            ASSERT_EQ(TRLX_SOK, send(id, &in[id], TRLX_SOK, (3u == id) ? sizes[k] : 1u)) << id;
        }
        ASSERT_EQ(1u, gReqs.numWaiting);
        gDrv.framesBuilt = 0;
        gDrv.framesHeldOff = 0;
        tarnos_host::setStretchProbe(true);
        sim::runUntilQuiet();
        stretches[k] = tarnos_host::stretchProbeCount();
        tarnos_host::setStretchProbe(false);
        EXPECT_EQ(sizes[k], gDrv.framesBuilt) << "the waiting request is built whole";
        EXPECT_EQ(0u, gDrv.framesHeldOff) << sizes[k] << " frames: built inside a stretch";
        for (UInt32 id = 1; id <= 3; id++) {
            TRLX_FrameList *got = NULL;
            Int32 why = 1;
            ASSERT_EQ(TRLX_SOK, collect(&got, &why)) << id;
            EXPECT_EQ(in[id], got) << "in the order sent";
        }
    }
    EXPECT_GE(stretches[0], 3u) << "the three completions' handler runs at least";
    EXPECT_EQ(stretches[0], stretches[1]);
}

/* A build refused in the call: the host keeps its lists, the record and
 * the set are free again, nothing is collected; the next request runs. */
TEST_F(ReqLayerTest, ARefusedBuildLeavesNoTrace)
{
    TRLX_FrameList *in1 = NULL;
    TRLX_ProcessList *pl = hostList(&in1);
    Int32 st = 99;
    ASSERT_TRUE(sim::runInTask([&] {
        JorvMdrv_Req *r = JorvMdrv_reqTake(&gReqs);
        static_cast<Rec *>(r->drvReq)->id = 1u;
        static_cast<Rec *>(r->drvReq)->refuse = TRLX_EBADARGS;
        r->procList = {};
        r->procList.inFrameList[0] = in1;
        r->procList.numInLists = 1u;
        st = JorvMdrv_reqSubmit(&gReqs, r, pl);
    }));
    EXPECT_EQ(TRLX_EBADARGS, st);
    EXPECT_EQ(in1, pl->inFrameList[0]) << "the host's list stays";
    EXPECT_EQ(kRecs, JorvMdrv_reqGroupCount(&gGroup));
    EXPECT_EQ(0u, gReqs.setBusy);
    TRLX_FrameList *got = NULL;
    Int32 why = 0;
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(&got, &why));
    TRLX_FrameList *in2 = NULL;
    ASSERT_EQ(TRLX_SOK, send(2u, &in2));
    sim::runUntilQuiet();
    ASSERT_EQ(TRLX_SOK, collect(&got, &why));
    EXPECT_EQ(in2, got);
    EXPECT_EQ((std::vector<std::string>{"refused1", "built2@0", "answered2", "ran2"}), gDrv.log);
}

/* A hold: the completions start none of the waiting requests; a resume
 * starts them, oldest first, before the request sent with it. */
TEST_F(ReqLayerTest, AHeldHandleStartsNoWaitingRequestUntilItResumes)
{
    TRLX_FrameList *in[6] = {};
    for (UInt32 id = 1; id <= 4; id++) {
        ASSERT_EQ(TRLX_SOK, send(id, &in[id])) << id;
    }
    ASSERT_TRUE(sim::runInTask([&] { JorvMdrv_reqHold(&gReqs); }));
    sim::runUntilQuiet();
    EXPECT_EQ(2u, gReqs.numWaiting) << "held: 3 and 4 wait with both sets free";
    EXPECT_EQ(0u, gReqs.setBusy);
    EXPECT_EQ(2u, gDrv.notified);
    gDrv.log.clear();
    ASSERT_TRUE(sim::runInTask([&] { JorvMdrv_reqResume(&gReqs); }));
    EXPECT_EQ(FALSE, gReqs.held);
    EXPECT_EQ(0u, gReqs.numWaiting);
    ASSERT_EQ(TRLX_SOK, send(5u, &in[5]));
    sim::runUntilQuiet();
    std::vector<std::string> built, ran;
    for (const std::string &e : gDrv.log) {
        if (0 == e.rfind("built", 0)) {
            built.push_back(e.substr(0, 6));
        } else if (0 == e.rfind("ran", 0)) {
            ran.push_back(e);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"built3", "built4", "built5"}), built);
    EXPECT_EQ((std::vector<std::string>{"ran3", "ran4", "ran5"}), ran);
    for (UInt32 id = 1; id <= 5; id++) {
        TRLX_FrameList *got = NULL;
        Int32 why = 1;
        ASSERT_EQ(TRLX_SOK, collect(&got, &why)) << id;
        EXPECT_EQ(in[id], got) << "in the order sent";
        EXPECT_EQ(TRLX_SOK, why);
    }
    EXPECT_EQ(kRecs, JorvMdrv_reqGroupCount(&gGroup));
}

/* A record the driver answers itself: collected like a finished request,
 * counted until then, no notification and no hardware. */
TEST_F(ReqLayerTest, ADeliveredRecordIsCollectedAsTheDriverFilledIt)
{
    TRLX_FrameList own = {};
    JorvMdrv_Req *r = NULL;
    ASSERT_TRUE(sim::runInTask([&] {
        r = JorvMdrv_reqTake(&gReqs);
        ASSERT_NE(nullptr, r);
        r->procList = {};
        r->procList.inFrameList[0] = &own;
        r->procList.numInLists = 1u;
        r->procList.drvData = NULL;
        JorvMdrv_reqDeliver(&gReqs, r);
    }));
    EXPECT_EQ(1u, JorvMdrv_reqOutstanding(&gReqs));
    EXPECT_EQ(TRUE, JorvMdrv_reqIsFinished(&gReqs, r));
    EXPECT_EQ(0u, gDrv.notified);
    TRLX_FrameList *got = NULL;
    Int32 why = 1;
    ASSERT_EQ(TRLX_SOK, collect(&got, &why));
    EXPECT_EQ(&own, got);
    EXPECT_EQ(TRLX_SOK, why);
    EXPECT_EQ(FALSE, JorvMdrv_reqIsFinished(&gReqs, r));
    EXPECT_EQ(0u, JorvMdrv_reqOutstanding(&gReqs));
    EXPECT_EQ(kRecs, JorvMdrv_reqGroupCount(&gGroup));
    EXPECT_TRUE(gDrv.log.empty());
}

} // namespace
