/*
 * Subsystem initialisation and de-initialisation: the stage order, the
 * register writes and messages, the microcode choice, failures at every
 * stage that can fail followed by a retry, init / de-init / init, and the
 * booted firmware serving the host across a failed and a repeated init.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "core/jcore_vipRes.h"
#include "core/src/jcore_bpPriv.h"
#include "core/src/jcore_deiPriv.h"
#include "core/src/jcore_dwpPriv.h"
#include "core/src/jcore_secPriv.h"
#include "core/src/jcore_swpPriv.h"
#include "core/src/jcore_vip.h"
#include "core/src/jcore_vipResCommon.h"
#include "core/src/jcore_grpxPriv.h"
#include "init/src/jorv_init_zerb.h"
#include "firmware/jorv_startup.h"
#include "hal/src/jorvhal_chrus.h"
#include "hal/src/jorvhal_dei.h"
#include "hal/src/jorvhal_grpx.h"
#include "hal/src/jorvhal_hdvenc.h"
#include "hal/src/jorvhal_sdvenc.h"
#include "hal/src/jorvhal_vcomp.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_platform.h"
#include "platforms/zerb/src/jorv_zerbRegs.h"
#include "sim/core/bus.h"
#include "sim/host/host_client.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/core/sim.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

namespace {

using sim::HostClient;

/* ------------------------------------------------------------ helpers */

void attachModels()
{
    // The accessors below are called for their effect alone, which is why their results are cast
    // to void. Tests that go through sim::powerOnReset call this function again before the next
    // Jorv_init.
    sim::attachPlatformModels();
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    (void)sim::vencModels();
}

// Runs Jorv_init inside a simulated task and hands its result out through the captured status. The
// seed 0x5A5A is a value no test expects, so an unrun lambda is not taken for a success; the
// EXPECT_TRUE then reports the run itself.
Int32 runJorvInit()
{
    Int32 status = 0x5A5A;
    EXPECT_TRUE(sim::runInTask([&] { status = Jorv_init(NULL); }));
    return status;
}

// The de-init twin of runJorvInit, with the same seed, so a task that never got to run shows up as
// a status that is neither TRLX_SOK nor TRLX_EFAIL.
Int32 runJorvDeInit()
{
    Int32 status = 0x5A5A;
    EXPECT_TRUE(sim::runInTask([&] { status = Jorv_deInit(NULL); }));
    return status;
}

/* The trace from entry `from` on, as "init:name" / "deinit:name". */
std::vector<std::string> traceFrom(UInt32 from)
{
    std::vector<std::string> out;
    // numTrace is a running count and not a ring index, hence the modulo: entry 300 sits in slot
    // 300 % 256 = 44. A caller must read its entries before 256 newer ones overwrite them; a full
    // init plus a full de-init writes 37 + 37 = 74.
    for (UInt32 k = from; k < gJorviObj.numTrace; k++) {
        const Jorvi_TraceEntry &e = gJorviObj.trace[k % JORVI_TRACE_DEPTH];
        const Jorvi_Stage &s = gJorviStages[e.stage];
        // A stage carries two names, so the op decides which one is reported. A stage with no
        // de-initialisation is still traced when it goes down and then appears as "deinit:-".
        out.push_back(std::string(e.op == JORVI_OP_INIT ? "init:" : "deinit:") +
                      (e.op == JORVI_OP_INIT ? s.name : s.deInitName));
    }
    return out;
}

// Puts the operation in front of the bare names, so that kInitOrder and kDeInitOrder can be
// compared directly with what traceFrom returns.
std::vector<std::string> prefixed(const char *prefix, const std::vector<std::string> &names)
{
    std::vector<std::string> out;
    for (const std::string &n : names) {
        out.push_back(prefix + n);
    }
    return out;
}

// Counts occurrences in the text printed so far. Tests interested in one phase call
// sim::clearSystemPrint first, otherwise messages from earlier attempts are counted too.
size_t countOf(const std::string &needle)
{
    const std::string &all = sim::systemPrintText();
    size_t n = 0;
    // The search resumes one character after the last hit, so overlapping hits count separately:
    // "aa" is found twice in "aaa". The messages looked for here do not overlap themselves.
    for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) {
        n++;
    }
    return n;
}

/* What an initialisation holds: kernel objects, heap, descriptor memory,
 * resources, list objects, event clients, HAL handles. */
struct Holdings {
    // Live objects as the simulator counts them, so an object whose handle was lost still shows up
    // here.
    UInt32 semaphores, hwis, tasks, clocks, heapBlocks;
    UInt32 defaultHeapFree;
    // Tells an absent descriptor heap from a completely used one, since descFree is 0 in both
    // cases.
    bool haveDescHeap;
    UInt32 descFree;
    // The first two count what is taken and the last two what is still free. Mixing directions
    // does no harm because snapshots are compared for equality and the numbers are never added up.
    UInt32 resourcesTaken, listsTaken, channelsFree, sendIntrFree;
    UInt32 listObjsTaken;
    UInt32 jemClients;
    UInt32 halHandles;

    // Compares all fifteen fields. A new field has to be added here, to the stream operator and to
    // holdings(), or a difference in it goes unnoticed or cannot be read from a failure message.
    bool operator==(const Holdings &o) const
    {
        return semaphores == o.semaphores && hwis == o.hwis && tasks == o.tasks && clocks == o.clocks &&
               heapBlocks == o.heapBlocks && defaultHeapFree == o.defaultHeapFree &&
               haveDescHeap == o.haveDescHeap && descFree == o.descFree && resourcesTaken == o.resourcesTaken &&
               listsTaken == o.listsTaken && channelsFree == o.channelsFree && sendIntrFree == o.sendIntrFree &&
               listObjsTaken == o.listObjsTaken && jemClients == o.jemClients && halHandles == o.halHandles;
    }
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of Holdings. Without it a failed comparison would print the raw bytes of both snapshots.
std::ostream &operator<<(std::ostream &os, const Holdings &h)
{
    return os << "{sem " << h.semaphores << ", hwi " << h.hwis << ", task " << h.tasks << ", clock " << h.clocks
              << ", heapBlocks " << h.heapBlocks << ", heapFree " << h.defaultHeapFree << ", descHeap "
              << h.haveDescHeap << ", descFree " << h.descFree << ", resources " << h.resourcesTaken << ", lists "
              << h.listsTaken << ", freeCh " << h.channelsFree << ", freeSi " << h.sendIntrFree << ", listObjs "
              << h.listObjsTaken << ", jemClients " << h.jemClients << ", halHandles " << h.halHandles << "}";
}

Holdings holdings()
{
    // Zeroing matters: the counters below are built up with += and ++, and descFree keeps its 0
    // when there is no descriptor heap.
    Holdings h{};
    h.semaphores = sim::liveCount(sim::Resource::Semaphore);
    h.hwis = sim::liveCount(sim::Resource::Hwi);
    h.tasks = sim::liveCount(sim::Resource::Task);
    h.clocks = sim::liveCount(sim::Resource::Clock);
    h.heapBlocks = sim::liveCount(sim::Resource::HeapAlloc);
    Heap_Stats st;
    Heap_getStats(NULL, &st);
    h.defaultHeapFree = st.totalFreeSize;
    // The test for NULL is needed because Heap_getStats with a NULL handle reports the default
    // heap, as the call above uses it. Without the test a subsystem that is down would show
    // default heap figures as descFree.
    h.haveDescHeap = (NULL != gJorvUtilsObjects.descMemHeap);
    if (h.haveDescHeap) {
        Heap_getStats(gJorvUtilsObjects.descMemHeap, &st);
        h.descFree = st.totalFreeSize;
    }
    // The resource and list tables are static, so they can be read in any state, also before the
    // first init and after a de-init.
    for (UInt32 r = 0; r < JRM_RESOURCE_MAX; r++) {
        h.resourcesTaken += (FALSE != JrmInfo.resource[r]) ? 1u : 0u;
    }
    for (UInt32 l = 0; l < JRM_NUM_VPDMA_LISTS; l++) {
        h.listsTaken += (FALSE != JrmInfo.vpdmaList[l]) ? 1u : 0u;
    }
    h.channelsFree = JrmInfo.cntFreeChannels;
    h.sendIntrFree = JrmInfo.cntFreeSi;
    for (UInt32 k = 0; k < JORVUTILS_NUM_LINK_LIST_OBJS; k++) {
        h.listObjsTaken += (JORVUTILS_MEM_FLAG_FREE != gJorvUtilsObjects.linkListPool[k].used) ? 1u : 0u;
    }
    // Walks the registered clients from the head; an empty list, as after a de-init, gives 0. The
    // walk takes no lock, so it belongs between operations and not beside a running registration.
    for (const JorvUtils_Node *n = gJem_obj.headNode; n != NULL; n = n->next) {
        h.jemClients++;
    }
    // Reads the slot structure as one flat array, which holds only while every member is a
    // JorvHal_Handle or an array of them. Its size is 5 single slots + 2 + 3 + 5 + 6 + 6 = 27. A
    // member of another type would be counted as a handle or shift the slots after it.
    const JorvHal_Handle *slots = reinterpret_cast<const JorvHal_Handle *>(&gJorviHalHandles);
    for (UInt32 k = 0; k < sizeof(gJorviHalHandles) / sizeof(JorvHal_Handle); k++) {
        h.halHandles += (NULL != slots[k]) ? 1u : 0u;
    }
    return h;
}

/* Nothing held: no kernel object, the default heap whole, no descriptor
 * heap, no resource, no event client, no HAL handle. */
void expectAllReleased(const Holdings &h, UInt32 defaultHeapAtStart)
{
    EXPECT_EQ(0u, h.semaphores);
    EXPECT_EQ(0u, h.hwis);
    EXPECT_EQ(0u, h.tasks);
    EXPECT_EQ(0u, h.clocks);
    EXPECT_EQ(0u, h.heapBlocks);
    // The block count alone would miss space lost to the heap's own bookkeeping, so the free size
    // must also be back at the value measured before the init. Free channels, send interrupts and
    // list objects are not checked here; comparing the holdings of two inits covers them.
    EXPECT_EQ(defaultHeapAtStart, h.defaultHeapFree);
    EXPECT_FALSE(h.haveDescHeap);
    EXPECT_EQ(0u, h.resourcesTaken);
    EXPECT_EQ(0u, h.listsTaken);
    EXPECT_EQ(0u, h.jemClients);
    EXPECT_EQ(0u, h.halHandles);
}

// Lists the ids in ascending order, the same order stagesBelow produces. The two vectors are
// compared element by element, so both must keep it.
std::vector<UInt32> stagesUp()
{
    std::vector<UInt32> up;
    for (UInt32 id = 0; id < JORVI_STAGE_MAX; id++) {
        if (gJorviObj.stageUp[id]) {
            up.push_back(id);
        }
    }
    return up;
}

// The expected set after an init that stopped at stage id: everything before it and not the stage
// itself. stagesBelow(JORVI_STAGE_JRM) is 0 to 15, stagesBelow(JORVI_STAGE_UTILS) is empty, and
// stagesBelow(JORVI_STAGE_MAX) is all 37 stages.
std::vector<UInt32> stagesBelow(UInt32 id)
{
    std::vector<UInt32> out;
    for (UInt32 k = 0; k < id; k++) {
        out.push_back(k);
    }
    return out;
}

/* The full initialisation order (the issues that build the placeholder
 * subsystems keep these names). */
const std::vector<std::string> kInitOrder = {
    "JorvUtils_init",
    "JorvHal_jorvInit", "JorvHal_jorvClkcModuleEnableAll", "JorvHal_vpdmaInit", "JorvHal_chrusInit",
    "JorvHal_cigInit", "JorvHal_compInit", "JorvHal_cscInit", "JorvHal_deiInit", "JorvHal_hdvencInit",
    "JorvHal_nfInit", "JorvHal_scInit", "JorvHal_sdvencInit", "JorvHal_vcompInit", "JorvHal_vipInit",
    "JorvHal_grpxInit",
    "Jrm_init", "Jem_init", "JorvDlm_init", "Mlm_init", "JorvMdrv_reqInit",
    "jorviHalOpen", "Dc_init",
    "Jcore_vipResInit", "Jcore_deiInit", "Jcore_dwpInit", "Jcore_vipInit", "Jcore_bpInit", "Jcore_secInit",
    "Jcore_swpInit", "Jcore_grpxInit",
    "JorvDdrv_init", "JorvMdrv_scInit", "JorvMdrv_deiInit", "Jorv_captInit", "Jorv_nsfInit", "JorvDdrv_grpxInit",
};

// Not the reverse of kInitOrder. The groups go down in reverse, but the drivers keep their
// registration order and the cores their init order, except that the VIP allocator moves from
// first to last, after the VIP core. Each "-" stands for one stage without a de-initialisation.
// With 6 + 8 + 2 + 5 + 15 + 1 entries the list has the same 37 as kInitOrder.
const std::vector<std::string> kDeInitOrder = {
    "JorvDdrv_deInit", "JorvMdrv_scDeInit", "JorvMdrv_deiDeInit", "Jorv_captDeInit", "Jorv_nsfDeInit",
    "JorvDdrv_grpxDeInit",
    "Jcore_deiDeInit", "Jcore_dwpDeInit", "Jcore_vipDeInit", "Jcore_bpDeInit", "Jcore_secDeInit",
    "Jcore_swpDeInit", "Jcore_grpxDeInit", "Jcore_vipResDeInit",
    "Dc_deInit", "jorviHalClose",
    "JorvMdrv_reqDeInit", "Mlm_deInit", "JorvDlm_deInit", "Jem_deInit", "Jrm_deInit",
    /* scaler, graphics, window splitter; then the modules that hold nothing */
    "JorvHal_scDeInit", "JorvHal_grpxDeInit", "JorvHal_mosaicDeInit", "-", "-", "-", "-", "-", "-", "-", "-", "-",
    "-", "-", "-",
    "JorvUtils_deInit",
};

class JorvInitTest : public ::testing::Test {
protected:
    // Runs before each test body, so the models are in place for tests that go straight to
    // runJorvInit.
    void SetUp() override { attachModels(); }

    /* Holdings of a clean initialisation, measured after a power-on reset
     * of its own (the test's state is reset afterwards too). */
    static Holdings cleanInitHoldings()
    {
        // The first reset keeps earlier state out of the measurement, the second gives the caller
        // a fresh system. Both wipe whatever the test has set up, so this must be called before a
        // failure is injected or anything is brought up.
        sim::powerOnReset();
        attachModels();
        EXPECT_EQ(TRLX_SOK, runJorvInit());
        const Holdings h = holdings();
        sim::powerOnReset();
        attachModels();
        return h;
    }
};

/* ------------------------------------------------------------ stage order */

TEST_F(JorvInitTest, InitRunsEveryStageInOrderAndDeInitTakesThemDownInItsOrder)
{
    // Reading the trace from entry 0 relies on the test starting with an empty trace. Tests that
    // look at a later phase take numTrace as a mark first, as done below for the de-init.
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    EXPECT_EQ(prefixed("init:", kInitOrder), traceFrom(0));
    EXPECT_EQ(stagesBelow(JORVI_STAGE_MAX), stagesUp());

    const UInt32 mark = gJorviObj.numTrace;
    ASSERT_EQ(TRLX_SOK, runJorvDeInit());
    EXPECT_EQ(prefixed("deinit:", kDeInitOrder), traceFrom(mark));
    EXPECT_TRUE(stagesUp().empty());
}

TEST_F(JorvInitTest, TheTableNamesEveryStageOnceInInitOrder)
{
    // Has to be an ASSERT: the loop indexes kInitOrder with every stage id and would run past its
    // end if a stage were added to the enum but not to the list.
    ASSERT_EQ(kInitOrder.size(), static_cast<size_t>(JORVI_STAGE_MAX));
    for (UInt32 id = 0; id < JORVI_STAGE_MAX; id++) {
        EXPECT_EQ(kInitOrder[id], gJorviStages[id].name);
    }
}

TEST_F(JorvInitTest, TheGraphicsCoreComesUpWithTheOpenedModulesAndGoesDownWithTheSubsystem)
{
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    EXPECT_EQ(3u, GrpxProperty.numInstance);
    EXPECT_EQ(JCORE_TYPE_GRPX, GrpxProperty.name);
    // Each instance must hold the very handle the HAL open stage put into the slot with the same
    // index, which shows that the core was brought up after the slots were filled. The channels
    // are consecutive, so instance 2 gets JORVHAL_VPDMA_CHANNEL_GRPX0 + 2.
    for (UInt32 k = 0; k < JCORE_GRPX_NUM_INST; k++) {
        EXPECT_EQ(gJorviHalHandles.GrpxHandles[k], GrpxInstObjects[k].grpxHandle);
        EXPECT_NE(nullptr, GrpxInstObjects[k].demHandle);
        EXPECT_EQ((UInt16)(JORVHAL_VPDMA_CHANNEL_GRPX0 + k), GrpxInstObjects[k].chGrpx);
    }
    EXPECT_EQ((UInt16)JORVHAL_VPDMA_CHANNEL_CLUT2, GrpxInstObjects[2].chClut);
    EXPECT_EQ((UInt8)JORVHAL_VPDMA_PATH_GRPX1_STENC, GrpxInstObjects[1].ptSten);
    ASSERT_EQ(TRLX_SOK, runJorvDeInit());
    // Going down must also clear the instance's copy of the handle. The HAL close stage runs after
    // the cores, and a handle kept here would refer to a closed module.
    EXPECT_EQ(0u, GrpxProperty.numInstance);
    EXPECT_EQ(nullptr, GrpxPoolSem);
    EXPECT_EQ(nullptr, GrpxInstObjects[0].grpxHandle);
}

TEST_F(JorvInitTest, AFailedEventRegistrationFailsTheGraphicsStageAndLeavesNoClient)
{
    /* Up to the graphics core, the last core to create one (the video
     * display driver's four instance locks, the scaler's driver lock and
     * five instance locks, the
     * deinterlacer driver's six instance semaphores, the capture driver's seven,
     * the noise filter's lock and the graphics display driver's three
     * instance locks follow): its semaphore fails once. */
    constexpr UInt32 kDriverSemaphores = 4u + 1u + 5u + 6u + 7u + 1u + 3u;
    // The argument is evaluated before the failure is armed, so the resets in cleanInitHoldings do
    // not disturb it. With 48 semaphores in a clean init and 27 made by the drivers, number 21 is
    // the graphics core's. A driver that creates another semaphore needs kDriverSemaphores raised
    // with it.
    sim::failNth(sim::Resource::Semaphore, cleanInitHoldings().semaphores - kDriverSemaphores);
    ASSERT_NE(TRLX_SOK, runJorvInit());
    // The test needs exactly this state: the event manager is up, so clients can be registered by
    // hand, while the graphics core is still to come and will ask for its own.
    ASSERT_FALSE(gJorviObj.stageUp[JORVI_STAGE_CORE_GRPX]);
    /* Every event client but two taken: the third instance finds none. */
    std::vector<Jem_Handle> taken;
    const UInt32 ev = JEM_EE_DEI;
    auto noop = [](const UInt32 *, UInt32, Ptr) {};
    ASSERT_TRUE(sim::runInTask([&] {
        // Registers until the manager returns NULL, so the test does not depend on how many
        // clients it can hold. The handles are kept because each one has to be given back later.
        for (Jem_Handle h; NULL != (h = Jem_register(JEM_EG_ERROR, &ev, 1u, JEM_PRIORITY4, noop, NULL));) {
            taken.push_back(h);
        }
    }));
    ASSERT_GE(taken.size(), 2u);
    ASSERT_TRUE(sim::runInTask([&] {
        // Giving back two leaves room for instances 0 and 1 only, so instance 2 is the one whose
        // registration fails. That is the 2 in the message checked below.
        for (int k = 0; k < 2; k++) {
            (void)Jem_unRegister(taken.back());
            taken.pop_back();
        }
    }));
    // Taken with the two places free again. The failing init uses both and must release both, so
    // the same count is expected afterwards.
    const UInt32 clients = holdings().jemClients;
    const UInt32 mark = gJorviObj.numTrace;
    EXPECT_EQ(TRLX_EALLOC, runJorvInit());
    // The stages before the graphics core stayed up from the first attempt and are skipped, and
    // the drivers after it are not reached, which leaves a single trace entry.
    EXPECT_EQ(std::vector<std::string>{"init:Jcore_grpxInit"}, traceFrom(mark));
    EXPECT_FALSE(gJorviObj.stageUp[JORVI_STAGE_CORE_GRPX]);
    EXPECT_EQ(1u, countOf("Event Register failed for 2!! \n"));
    EXPECT_EQ(2u, countOf("GRPX Core Init Failed!!\n")) << "the semaphore's failure, then this one";
    EXPECT_NE(std::string::npos, sim::systemPrintText().find("jorviCoreInit: Error @ line"));
    EXPECT_EQ(clients, holdings().jemClients) << "the two instances registered before are taken back";
    EXPECT_EQ(0u, GrpxProperty.numInstance);

    // The clients held by the test have to go before the last init, otherwise the third instance
    // would again find no place.
    ASSERT_TRUE(sim::runInTask([&] {
        for (Jem_Handle h : taken) {
            (void)Jem_unRegister(h);
        }
    }));
    EXPECT_EQ(TRLX_SOK, runJorvInit());
    EXPECT_EQ(3u, GrpxProperty.numInstance);
}

TEST_F(JorvInitTest, ThePathCoresComeUpAndGoDownWithTheSubsystem)
{
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    EXPECT_EQ(2u, JcoreBpProperty.numInstance);
    EXPECT_EQ(JCORE_TYPE_BP, JcoreBpProperty.name);
    ASSERT_EQ(TRLX_SOK, runJorvDeInit());
    EXPECT_EQ(0u, JcoreBpProperty.numInstance);
    EXPECT_EQ(nullptr, JcoreBpPoolObjs.lockSem);
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    EXPECT_EQ(2u, JcoreBpProperty.numInstance);
    // The pools must be full again after the second init. Elements left out by the first round, or
    // a pool set up twice, would show as a different count.
    EXPECT_EQ(JCORE_BP_NUM_CH_OBJS, JcoreBpPoolObjs.chPoolPrm.numFreeElem);
    EXPECT_EQ(JCORE_BP_NUM_MOSAIC_OBJS, JcoreBpPoolObjs.mInfoPoolPrm.numFreeElem);
    EXPECT_EQ(JORVHAL_VPDMA_CHANNEL_BP1, JcoreBpInstObjs[1].vpdmaCh);
    EXPECT_EQ(2u, JcoreDeiProperty.numInstance);
    EXPECT_EQ(JCORE_TYPE_DEI, JcoreDeiProperty.name);
    EXPECT_EQ(gJorviHalHandles.DeiHandle, DeiInstObjects[0].halHandle[JCORE_DEI_DEI_IDX]);
    EXPECT_EQ(gJorviHalHandles.ChrusHandle[5], DeiInstObjects[0].halHandle[JCORE_DEI_CHRUS2_IDX]);
    // The two deinterlacer instances are not alike: instance 0 runs on the deinterlacer module,
    // while instance 1 has the scaler of slot 1 and leaves its deinterlacer entry NULL.
    EXPECT_EQ(gJorviHalHandles.ScHandle[1], DeiInstObjects[1].halHandle[JCORE_DEI_SC_IDX]);
    EXPECT_EQ(nullptr, DeiInstObjects[1].halHandle[JCORE_DEI_DEI_IDX]);
    EXPECT_EQ(JCORE_DEI_NUM_CH_OBJS, JcoreDeiPoolObjs.chPoolPrm.numFreeElem);
    ASSERT_EQ(TRLX_SOK, runJorvDeInit());
    EXPECT_EQ(0u, JcoreDeiProperty.numInstance);
    EXPECT_EQ(nullptr, JcoreDeiPoolObjs.lockSem);
    EXPECT_EQ(0u, SecProperty.numInstance);
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    EXPECT_EQ(2u, SecProperty.numInstance);
    EXPECT_EQ(gJorviHalHandles.ChrusHandle[3], SecInstObjects[1].chrusHandle);
    EXPECT_EQ(JORVHAL_JORV_CLKC_SEC1, SecInstObjects[1].module);
    // The cores pick fixed slots, so the slot numbers are part of the wiring: scaler 2 goes to the
    // scaler write-back core, and upsampler 3 to the second secondary path.
    EXPECT_EQ(gJorviHalHandles.ScHandle[2], SwpInstObjects[0].scHandle);
    EXPECT_EQ(JCORE_TYPE_SC_WB2, SwpProperty.name);
    EXPECT_EQ(JORVHAL_VPDMA_CHANNEL_WB1, DwpInstObjects[1].vpdmaCh);
    EXPECT_EQ(2u, DwpProperty.numInstance);
    ASSERT_EQ(TRLX_SOK, runJorvDeInit());
    EXPECT_EQ(0u, SwpProperty.numInstance);
    EXPECT_EQ(0u, DwpProperty.numInstance);
    EXPECT_EQ(nullptr, SwpPoolSem);
}

TEST_F(JorvInitTest, ASecondInitWhileUpRunsNothing)
{
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    const UInt32 mark = gJorviObj.numTrace;
    const Holdings before = holdings();
    // Empties the log so that only writes of the second init could appear in it. Trace, registers
    // and holdings are checked separately because a stage could touch one of them without the
    // others.
    sim::busClearLog();
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    EXPECT_EQ(mark, gJorviObj.numTrace);
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_EQ(before, holdings());
}

/* ------------------------------------------------- register writes, handles */

/* The VIP allocator's stage: every VIP select field to 0 on both VIPs, the
 * VIP scalers and converters from the HAL slots, the parser ports its own;
 * init, de-init, init. */
TEST_F(JorvInitTest, TheVipAllocatorStageClearsTheSelectsAndUsesTheVipScalersAndConverters)
{
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    // The order counts as well, since the writes are collected in log order and compared as a
    // whole. Both registers must receive these ten words and nothing more.
    const std::vector<UInt32> words = {0x20000000u, 0x10000000u, 0x30000000u, 0x60000000u, 0x70000000u,
                                       0x90000000u, 0xA0000000u, 0x80000000u, 0x50000000u, 0x40000000u};
    for (UInt32 reg : {0x4810010Cu, 0x48100110u}) {
        std::vector<UInt32> got;
        // The window is four bytes wide and so covers one register; the second register starts
        // right where the first window ends.
        for (const auto &w : sim::busWritesIn(reg, reg + 4u)) {
            got.push_back(w.value);
        }
        EXPECT_EQ(words, got) << std::hex << reg;
    }
    // VIP 0 uses scaler and converter slots 3, VIP 1 slots 4. The allocator borrows these handles
    // from the HAL open stage and must not close them, which the de-init further down checks.
    for (UInt32 vip = 0; vip < 2; vip++) {
        EXPECT_EQ(gJorviHalHandles.ScHandle[3 + vip], gJcore_vipResCommonObj.scHandle[vip]);
        EXPECT_EQ(gJorviHalHandles.CscHandles[3 + vip], gJcore_vipResCommonObj.cscHandle[vip]);
        EXPECT_NE(nullptr, gJcore_vipResCommonObj.vipHandle[vip][0]);
        EXPECT_NE(nullptr, gJcore_vipResCommonObj.vipHandle[vip][1]);
    }
    /* A path allocated and freed in between. */
    Jcore_VipResAllocParams p = {};
    p.drvName = "trlx_jorv_vip_core_qv";
    p.openMode = JCORE_VIP_RES_ALLOC_SHARED;
    p.inSrc = JCORE_VIP_IN_SRC_SEC_YUV422_16_BIT;
    p.numOutParams = 1u;
    p.outParams[0] = {JCORE_VIP_OUT_FORMAT_YUV420, 1u};
    Jcore_VipResObj path = {};
    // Seeded with a value other than TRLX_SOK, so the check below also catches a lambda that did
    // not run.
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = Jcore_vipResAllocPath(&path, &p); }));
    ASSERT_EQ(TRLX_SOK, st);
    ASSERT_TRUE(sim::runInTask([&] { (void)Jcore_vipResFreePath(&path); }));

    /* The VIP core is up on the same handles; a handle's path allocated and
     * freed. */
    EXPECT_TRUE(gJorviObj.stageUp[JORVI_STAGE_CORE_VIP]);
    // Instance 1 is VIP 1 and therefore has scaler slot 3 + 1 = 4, the same handle the allocator
    // holds for it.
    EXPECT_EQ(gJorviHalHandles.ScHandle[4], VipInstObjects[1].halHandle[JCORE_VIP_HAL_SC]);
    EXPECT_EQ(gJorviHalHandles.CscHandles[3], VipInstObjects[0].halHandle[JCORE_VIP_HAL_CSC]);
    ASSERT_TRUE(sim::runInTask([&] {
        Jcore_Handle h = VipCoreOps.open(1u, JCORE_OPMODE_MEMORY, 1u, FALSE);
        // Inside a lambda an ASSERT leaves only the lambda. Here that keeps a NULL handle out of
        // the control and close calls; the test itself goes on and is reported as failed.
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(TRLX_SOK, VipCoreOps.control(h, JCORE_VIP_CMD_ALLOC_PATH, NULL));
        EXPECT_EQ(TRLX_SOK, VipCoreOps.control(h, JCORE_VIP_CMD_FREE_PATH, NULL));
        EXPECT_EQ(TRLX_SOK, VipCoreOps.close(h));
    }));

    /* The HAL close stage closes CSC 3 and 4 once: the allocator did not. */
    EXPECT_EQ(TRLX_SOK, runJorvDeInit());
    // A converter closed by the allocator as well would make the HAL close fail on its slot and
    // print this line. The second round then shows that the handles can be opened and shared
    // again.
    EXPECT_EQ(0u, countOf("jorviHalClose: Error"));
    EXPECT_EQ(TRLX_SOK, runJorvInit());
    EXPECT_EQ(TRLX_SOK, runJorvDeInit());
}

TEST_F(JorvInitTest, ClockSelectAfterTheClocksAndTheControlRegisterBeforeTheEncoderOpens)
{
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    const auto &log = sim::busWriteLog();
    // The test works on positions in the write log: the index of a write stands for its time, so
    // comparing two indexes compares their order.
    const UInt32 clksel = JORVHAL_JORV_BASE_ADDRESS + JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET;
    const UInt32 clken = JORVHAL_JORV_BASE_ADDRESS + JORVHAL_JORV_CLKC_CLKEN_OFFSET;
    const UInt32 listAddr = 0x4810D000u + JORVHAL_VPDMA_LIST_ADDR_OFFSET;

    /* The stage's own enable-all and clock select follow the top level's. */
    std::vector<size_t> clkenAt, clkselAt, ctrlAt;
    // log.size() serves as "not found" for both searches, because no real index can reach it.
    size_t firstListAddr = log.size();
    /* The display controller's clock sources come after the handles. */
    size_t dctrlStart = log.size();
    // Finds the position just after the last write to the control register; the loop deliberately
    // has no break. Without such a write dctrlStart stays at the end of the log, ctrlAt remains
    // empty and the check for exactly one entry fails.
    for (size_t k = 0; k < log.size(); k++) {
        if (log[k].addr == ZERB_CTRL_SD_VENC) {
            dctrlStart = k + 1;
        }
    }
    // Stops after the control register write, which is at dctrlStart - 1 and thus still included.
    // The display controller changes the clock select later, and counting that write would break
    // both the count of two and the fixed value.
    for (size_t k = 0; k < dctrlStart; k++) {
        if (log[k].addr == clken) clkenAt.push_back(k);
        if (log[k].addr == clksel) {
            clkselAt.push_back(k);
            EXPECT_EQ(0x0009010Du, log[k].value);
        }
        if (log[k].addr == ZERB_CTRL_SD_VENC) ctrlAt.push_back(k);
        if (log[k].addr == listAddr && firstListAddr == log.size()) firstListAddr = k;
    }
    ASSERT_EQ(2u, clkenAt.size());
    ASSERT_EQ(2u, clkselAt.size());
    // Index 0 is the top level's own pass and index 1 that of the clock stage. The second pair is
    // compared, as that is the one in force when the microcode is loaded.
    EXPECT_LT(clkenAt[1], clkselAt[1]);
    EXPECT_LT(clkselAt[1], firstListAddr) << "the microcode is loaded after the clocks";

    /* Written once, after every hardware module and manager set-up. */
    ASSERT_EQ(1u, ctrlAt.size());
    EXPECT_EQ(ZERB_CTRL_SD_VENC_VALUE, log[ctrlAt[0]].value);
    /* The encoder opens write nothing after it (the display controller then
     * sets both HD clock sources to the divided D clock and enables its
     * error interrupt); nothing after it reaches an encoder. */
    const UInt32 vencBases[] = {JORVHAL_HDVENC_HDMI_BASE_ADDRESS, JORVHAL_HDVENC_DVO2_BASE_ADDRESS,
                                JORVHAL_SDVENC_BASE_ADDRESS};
    for (size_t k = dctrlStart; k < log.size(); k++) {
        for (UInt32 b : vencBases) {
            EXPECT_FALSE(log[k].addr >= b && log[k].addr < b + 0x100u) << std::hex << log[k].addr;
        }
    }
    // Reads the register as it stands at the end. Each write before the control register carried
    // 0x0009010D, so a different value here proves that the display controller's later write took
    // effect.
    EXPECT_EQ(0x000C010Eu, sim::busFind(clksel)->peek(JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET));

    EXPECT_NE(nullptr, gJorviHalHandles.SdVencHandle);
    EXPECT_NE(nullptr, gJorviHalHandles.HdVencHandles[0]);
    EXPECT_NE(nullptr, gJorviHalHandles.HdVencHandles[1]);
    /* The encoders are exclusively the display controller's now. */
    EXPECT_EQ(nullptr, JorvHal_hdvencOpen(DC_HDVENC_HDMI_HANDLE_IDX));
    EXPECT_EQ(nullptr, JorvHal_hdvencOpen(DC_HDVENC_DVO2_HANDLE_IDX));
    EXPECT_EQ(nullptr, JorvHal_sdvencOpen(0u));
}

/* ------------------------------------------------------------ microcode */

struct RevisionCase {
    UInt32 code;        /* revision field of the device id */
    // True for the one revision that gets the 286 image; every other listed revision gets the 1AD
    // image.
    bool is286;
    bool unknownMessage;
};

// WithParamInterface adds GetParam to the existing fixture. TestWithParam would bring in a second
// testing::Test base.
class MicrocodeTest : public JorvInitTest, public ::testing::WithParamInterface<RevisionCase> {};

TEST_P(MicrocodeTest, TheRevisionSelectsTheImage)
{
    const RevisionCase c = GetParam();
    // Must come before the init, which reads the revision when it chooses the image. SetUp has
    // already attached the models at this point.
    sim::ctrlModule().setRevision(c.code);
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    const UInt16 *image = c.is286 ? gJorvHal_vpdmaFirmware_286 : gJorvHal_vpdmaFirmware_1AD;
    EXPECT_EQ(Jorv_ptrToAddr(image), sim::vpdma().loadedImage());
    // The list address register is also used for ordinary lists later on, so only the first write
    // to it is compared with the image address.
    const auto w = sim::busWritesIn(0x4810D000u + JORVHAL_VPDMA_LIST_ADDR_OFFSET,
                                    0x4810D000u + JORVHAL_VPDMA_LIST_ADDR_OFFSET + 4u);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(Jorv_ptrToAddr(image), w[0].value);
    EXPECT_EQ(c.unknownMessage ? 1u : 0u,
              countOf("PLATFORM: UNKNOWN CPU detected, defaulting to JORV_PLATFORM_CPU_REV_2_1\n"));
}

// Revisions 0x3 and 0xC are known and use the 1AD image quietly. 0x5 is not known: it prints the
// message and falls back to the same image, so only the message tells these cases apart.
INSTANTIATE_TEST_SUITE_P(Revisions, MicrocodeTest,
                         ::testing::Values(RevisionCase{0x0u, true, false}, RevisionCase{0x3u, false, false},
                                           RevisionCase{0xCu, false, false}, RevisionCase{0x5u, false, true}));

/* ------------------------------------------ a failure at each stage, retry */

struct FailureCase {
    // Also becomes the test's name once other characters are replaced, so two cases must not
    // differ in punctuation alone.
    const char *what;
    UInt32 stage;                   /* the stage that fails */
    // Runs after the clean holdings were measured, since that measurement resets the system and
    // would drop the injected failure.
    std::function<void()> inject;   /* before the first init */
    // Needed for conditions that last, such as a VPDMA that never becomes ready. A failure armed
    // with sim::failNth hits once and needs no clearing, hence noop in those rows.
    std::function<void()> clear;    /* before the retry */
    // Must end exactly before the line number, because the test reads the number from the text
    // that follows. The part up to the colon is used as the function's name.
    const char *message;            /* the stage's own failure line */
};

// GoogleTest prints parameters through this function; without it a failing case would be shown as
// raw bytes.
void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.what; }

void noop() {}

// The number given to failNth counts creations across the whole init. Semaphores run: utilities 1,
// window splitter 2, resource manager 3, event manager 4, display lists 5 to 9, list manager 10,
// request builder 11, display controller 12 and 13, cores 14 to 21, display 22 to 25, scaler 26 to
// 31, deinterlacer 32 to 37, capture 38 to 44, noise filter 45, graphics display 46 to 48. A new
// semaphore shifts every later number.
const FailureCase kFailures[] = {
    {"utilities' semaphore", JORVI_STAGE_UTILS, [] { sim::failNth(sim::Resource::Semaphore, 1); }, noop,
     "Jorv_init: Error @ line"},
    {"descriptor heap", JORVI_STAGE_UTILS, [] { sim::failNth(sim::Resource::Heap, 1); }, noop,
     "Jorv_init: Error @ line"},
    {"microcode never ready", JORVI_STAGE_HAL_VPDMA, [] { sim::vpdma().setNeverReady(true); },
     [] { sim::vpdma().setNeverReady(false); }, "jorviHalInit: Error @ line"},
    {"VPDMA scratch memory", JORVI_STAGE_HAL_VPDMA, [] { sim::failNth(sim::Resource::HeapAlloc, 1); }, noop,
     "jorviHalInit: Error @ line"},
    {"window splitter's semaphore", JORVI_STAGE_HAL_VPDMA, [] { sim::failNth(sim::Resource::Semaphore, 2); }, noop,
     "jorviHalInit: Error @ line"},
    {"channel clean-up list stuck", JORVI_STAGE_HAL_VPDMA, [] { sim::vpdma().forceBusy(0, true); },
     [] { sim::vpdma().releaseBusy(0); }, "jorviHalInit: Error @ line"},
    {"scaler coefficient memory", JORVI_STAGE_HAL_SC, [] { sim::failNth(sim::Resource::HeapAlloc, 2); }, noop,
     "jorviHalInit: Error @ line"},
    {"resource manager's semaphore", JORVI_STAGE_JRM, [] { sim::failNth(sim::Resource::Semaphore, 3); }, noop,
     "jorviCommonInit: Error @ line"},
    {"event manager's semaphore", JORVI_STAGE_JEM, [] { sim::failNth(sim::Resource::Semaphore, 4); }, noop,
     "jorviCommonInit: Error @ line"},
    {"event manager's interrupt", JORVI_STAGE_JEM, [] { sim::failNth(sim::Resource::Hwi, 1); }, noop,
     "jorviCommonInit: Error @ line"},
    {"display list's semaphore", JORVI_STAGE_DLM, [] { sim::failNth(sim::Resource::Semaphore, 5); }, noop,
     "jorviCommonInit: Error @ line"},
    {"display list manager's pool lock", JORVI_STAGE_DLM, [] { sim::failNth(sim::Resource::Semaphore, 8); }, noop,
     "jorviCommonInit: Error @ line"},
    {"display list manager's period semaphore", JORVI_STAGE_DLM, [] { sim::failNth(sim::Resource::Semaphore, 9); },
     noop, "jorviCommonInit: Error @ line"},
    {"display list manager's period task", JORVI_STAGE_DLM, [] { sim::failNth(sim::Resource::Task, 1); }, noop,
     "jorviCommonInit: Error @ line"},
    {"list manager's lock", JORVI_STAGE_MLM, [] { sim::failNth(sim::Resource::Semaphore, 10); }, noop,
     "jorviCommonInit: Error @ line"},
    {"memory-to-memory builder's semaphore", JORVI_STAGE_M2M_REQ, [] { sim::failNth(sim::Resource::Semaphore, 11); },
     noop, "jorviCommonInit: Error @ line"},
    {"memory-to-memory builder task", JORVI_STAGE_M2M_REQ, [] { sim::failNth(sim::Resource::Task, 2); }, noop,
     "jorviCommonInit: Error @ line"},
    {"VIP allocator's semaphore", JORVI_STAGE_CORE_VIPRES, [] { sim::failNth(sim::Resource::Semaphore, 14); }, noop,
     "jorviCoreInit: Error @ line"},
    {"deinterlacer core's semaphore", JORVI_STAGE_CORE_DEI, [] { sim::failNth(sim::Resource::Semaphore, 15); }, noop,
     "jorviCoreInit: Error @ line"},
    {"deinterlacer write-back core's semaphore", JORVI_STAGE_CORE_DWP,
     [] { sim::failNth(sim::Resource::Semaphore, 16); }, noop, "jorviCoreInit: Error @ line"},
    {"VIP core's semaphore", JORVI_STAGE_CORE_VIP, [] { sim::failNth(sim::Resource::Semaphore, 17); }, noop,
     "jorviCoreInit: Error @ line"},
    {"bypass core's semaphore", JORVI_STAGE_CORE_BP, [] { sim::failNth(sim::Resource::Semaphore, 18); }, noop,
     "jorviCoreInit: Error @ line"},
    {"secondary path core's semaphore", JORVI_STAGE_CORE_SEC, [] { sim::failNth(sim::Resource::Semaphore, 19); },
     noop, "jorviCoreInit: Error @ line"},
    {"scaler write-back core's semaphore", JORVI_STAGE_CORE_SWP, [] { sim::failNth(sim::Resource::Semaphore, 20); },
     noop, "jorviCoreInit: Error @ line"},
    {"graphics core's semaphore", JORVI_STAGE_CORE_GRPX, [] { sim::failNth(sim::Resource::Semaphore, 21); }, noop,
     "jorviCoreInit: Error @ line"},
    {"video display driver's last instance lock", JORVI_STAGE_DRV_DISPLAY,
     [] { sim::failNth(sim::Resource::Semaphore, 25); }, noop, "jorviDriverInit: Error @ line"},
    {"scaler's driver lock", JORVI_STAGE_DRV_M2M_SC, [] { sim::failNth(sim::Resource::Semaphore, 26); }, noop,
     "jorviDriverInit: Error @ line"},
    {"scaler's instance lock", JORVI_STAGE_DRV_M2M_SC, [] { sim::failNth(sim::Resource::Semaphore, 28); }, noop,
     "jorviDriverInit: Error @ line"},
    {"deinterlacer driver's third instance", JORVI_STAGE_DRV_M2M_DEI,
     [] { sim::failNth(sim::Resource::Semaphore, 34); }, noop, "jorviDriverInit: Error @ line"},
    {"capture driver's first instance lock", JORVI_STAGE_DRV_CAPTURE,
     [] { sim::failNth(sim::Resource::Semaphore, 38); }, noop, "jorviDriverInit: Error @ line"},
    {"capture list manager's completion semaphore", JORVI_STAGE_DRV_CAPTURE,
     [] { sim::failNth(sim::Resource::Semaphore, 43); }, noop, "jorviDriverInit: Error @ line"},
    {"capture driver's list task", JORVI_STAGE_DRV_CAPTURE, [] { sim::failNth(sim::Resource::Task, 3); }, noop,
     "jorviDriverInit: Error @ line"},
    /* After the capture driver's seven. */
    {"noise filter's lock", JORVI_STAGE_DRV_NSF, [] { sim::failNth(sim::Resource::Semaphore, 45); }, noop,
     "jorviDriverInit: Error @ line"},
    /* The graphics display driver's three instance locks come last. */
    {"graphics display driver's second instance lock", JORVI_STAGE_DRV_GRPX_DISPLAY,
     [] { sim::failNth(sim::Resource::Semaphore, 47); }, noop, "jorviDriverInit: Error @ line"},
};

class FailureTest : public JorvInitTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, TheRetryContinuesWhereTheFailureWasAndCreatesNothingTwice)
{
    const FailureCase &c = GetParam();
    // Has to come before inject(), because the measurement resets the system twice.
    const Holdings clean = cleanInitHoldings();

    c.inject();
    const Int32 status = runJorvInit();
    EXPECT_NE(TRLX_SOK, status);
    ASSERT_GT(gJorviObj.numTrace, 0u);
    // The failing stage is also traced, so the newest entry names it and holds the status that
    // Jorv_init must pass on unchanged. The assertion above keeps numTrace - 1 from wrapping below
    // zero.
    const Jorvi_TraceEntry &last = gJorviObj.trace[(gJorviObj.numTrace - 1) % JORVI_TRACE_DEPTH];
    EXPECT_EQ(c.stage, last.stage) << c.what;
    EXPECT_EQ(status, last.status);
    // Comparing the whole set catches both directions: an earlier stage taken down after the
    // failure, and a later one brought up despite it.
    EXPECT_EQ(stagesBelow(c.stage), stagesUp()) << "the stages before it stay up, nothing after it ran";
    const std::string &text = sim::systemPrintText();
    const size_t at = text.find(c.message);
    ASSERT_NE(std::string::npos, at) << text;
    /* "name (line):" directly before "name: Error @ line line\n" where both are printed. */
    const std::string name = std::string(c.message).substr(0, std::string(c.message).find(':'));
    // atoi skips the blank after "line" and stops at the newline. The number is then used to
    // rebuild the other message, so both must name the same line without the test knowing which.
    const int line = atoi(text.c_str() + at + strlen(c.message));
    EXPECT_GT(line, 0);
    const std::string first = name + " (" + std::to_string(line) + "):";
    // The utilities stage runs in Jorv_init itself and prints just the one line; the group
    // functions print two.
    const bool both = (name != "Jorv_init");
    // The comparison steps back from the match by the length of the first message. The size check
    // comes first so that at - first.size() cannot wrap when the match is near the start of the
    // text.
    EXPECT_EQ(both, at >= first.size() && text.compare(at - first.size(), first.size(), first) == 0) << text;

    c.clear();
    const UInt32 mark = gJorviObj.numTrace;
    ASSERT_EQ(TRLX_SOK, runJorvInit()) << c.what << "\n" << sim::systemPrintText();
    const std::vector<std::string> retry = traceFrom(mark);
    // Stage ids are positions in the table, so the id can be used as an offset. A failure at the
    // resource manager, stage 16, leaves 37 - 16 = 21 names for the retry.
    const std::vector<std::string> rest(kInitOrder.begin() + c.stage, kInitOrder.end());
    EXPECT_EQ(prefixed("init:", rest), retry) << "the retry starts at the failed stage";
    // A stage that left something behind when it failed, or was run twice, would give higher
    // counts or a smaller free heap than the clean init.
    EXPECT_EQ(clean, holdings()) << c.what;
    EXPECT_EQ(stagesBelow(JORVI_STAGE_MAX), stagesUp());
    // Skipped for failures up to and including the VPDMA stage, where the retry runs that stage
    // again and may load the microcode itself.
    if (c.stage > JORVI_STAGE_HAL_VPDMA) {
        /* The microcode was loaded by the first attempt only. */
        const UInt32 listAddr = 0x4810D000u + JORVHAL_VPDMA_LIST_ADDR_OFFSET;
        size_t loads = 0;
        for (const auto &w : sim::busWritesIn(listAddr, listAddr + 4u)) {
            // Compares with the image address because the same register also starts ordinary
            // lists, which must not be counted as loads.
            loads += (w.value == Jorv_ptrToAddr(gJorvHal_vpdmaFirmware_1AD)) ? 1u : 0u;
        }
        EXPECT_EQ(1u, loads);
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase> &info) {
                             std::string n;
                             for (const char *p = info.param.what; *p != '\0'; p++) {
                                 // Test names may hold letters, digits and underscores, so
                                 // "utilities' semaphore" becomes "utilities__semaphore". The cast
                                 // is needed because isalnum is undefined for a negative char.
                                 n += (isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
                             }
                             return n;
                         });

/* The kernel objects a clean initialisation creates, failed one at a time. */
TEST_F(JorvInitTest, EveryKernelObjectFailedInTurnThenARetryMatchesACleanInit)
{
    const Holdings clean = cleanInitHoldings();
    const sim::Resource kinds[] = {sim::Resource::Semaphore, sim::Resource::Hwi, sim::Resource::Heap,
                                   sim::Resource::HeapAlloc, sim::Resource::Task, sim::Resource::Clock};
    for (sim::Resource kind : kinds) {
        // Has no end condition, as the number of creations per kind is not written down here. With
        // one interrupt in a clean init, the first attempt fails for nth = 1, succeeds for nth =
        // 2, and the loop moves on to the next kind.
        for (UInt32 nth = 1;; nth++) {
            sim::powerOnReset();
            attachModels();
            sim::failNth(kind, nth);
            const Int32 first = runJorvInit();
            if (TRLX_SOK == first) {
                /* Fewer creates of this kind than nth: nothing failed. */
                EXPECT_EQ(clean, holdings());
                break;
            }
            // Ends the loop if the init failed for a reason that has nothing to do with nth. The
            // limit must stay above the largest number of creations of one kind; semaphores alone
            // need 48.
            ASSERT_LT(nth, 80u) << "runaway";
            // The armed failure was used up by the first attempt, so the retry needs no clearing
            // step.
            ASSERT_EQ(TRLX_SOK, runJorvInit()) << static_cast<int>(kind) << " #" << nth;
            EXPECT_EQ(clean, holdings()) << static_cast<int>(kind) << " #" << nth;
            EXPECT_EQ(stagesBelow(JORVI_STAGE_MAX), stagesUp());
        }
    }
}

/* ------------------------------------------------- HAL open and close */

/* A module instance someone else holds makes its open fail. */
struct HeldCase {
    const char *what;
    // A plain function pointer, which the table's lambdas convert to because they capture nothing.
    JorvHal_Handle (*hold)();
    Int32 (*release)(JorvHal_Handle);
    bool bothLines; /* the compositor's open also prints "%s (%d):" */
};

void PrintTo(const HeldCase &c, std::ostream *os) { *os << c.what; }

// Adapts the graphics close, which takes its own handle type, to the common signature of
// HeldCase::release.
Int32 releaseGrpx(JorvHal_Handle h) { return JorvHal_grpxClose(static_cast<JorvHal_GrpxHandle>(h)); }

// The cases are spread over the open sequence, from its first module to its last, so that the
// clean-up is tried with nothing, some and nearly all of the handles opened.
const HeldCase kHeld[] = {
    {"video_compositor_first", [] { return JorvHal_vcompOpen(0u); }, JorvHal_vcompClose, true},
    {"DVO2_encoder", [] { return JorvHal_hdvencOpen(DC_HDVENC_DVO2_HANDLE_IDX); }, JorvHal_hdvencClose, false},
    {"deinterlacer", [] { return JorvHal_deiOpen(0u); }, JorvHal_deiClose, false},
    {"chroma_upsampler_1", [] { return JorvHal_chrusOpen(1u); }, JorvHal_chrusClose, false},
    {"graphics_2_last", [] { return static_cast<JorvHal_Handle>(JorvHal_grpxOpen(2u)); }, releaseGrpx, false},
};

class HalOpenFailureTest : public JorvInitTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HalOpenFailureTest, ClosesWhatTheOpenStepOpenedAndTheRetryOpensAgain)
{
    const HeldCase &c = GetParam();
    // Measured first, because it resets the system and would release the module held below.
    const Holdings clean = cleanInitHoldings();

    /* First attempt stops at the resource manager: the hardware modules are up. */
    sim::failNth(sim::Resource::Semaphore, 3);
    ASSERT_NE(TRLX_SOK, runJorvInit());
    // The module can be held only now: its HAL module has been initialised, but the stage that
    // opens every instance has not run yet.
    ASSERT_TRUE(gJorviObj.stageUp[JORVI_STAGE_HAL_GRPX]);

    JorvHal_Handle intruder = c.hold();
    ASSERT_NE(nullptr, intruder);
    // Drops the messages of the first, intended failure, so the counts below belong to the second
    // attempt alone.
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EFAIL, runJorvInit());
    // This attempt brought up the shared managers, stages 16 to 20, and stopped at the open stage,
    // 21.
    EXPECT_EQ(stagesBelow(JORVI_STAGE_HAL_OPEN), stagesUp());
    EXPECT_EQ(1u, countOf("jorviHalOpen: Error @ line"));
    EXPECT_EQ(c.bothLines ? 1u : 0u, countOf("jorviHalOpen ("));
    /* Everything it had opened is closed again: anyone may open the encoders. */
    EXPECT_EQ(0u, holdings().halHandles);
    JorvHal_Handle sd = JorvHal_sdvencOpen(0u);
    JorvHal_Handle hdmi = JorvHal_hdvencOpen(DC_HDVENC_HDMI_HANDLE_IDX);
    EXPECT_NE(nullptr, sd);
    EXPECT_NE(nullptr, hdmi);
    // Both probe handles must be closed again, or the test itself would make the next open stage
    // fail.
    EXPECT_EQ(TRLX_SOK, JorvHal_sdvencClose(sd));
    EXPECT_EQ(TRLX_SOK, JorvHal_hdvencClose(hdmi));

    // Removes the cause of the failure; the retry then finds the module free and starts again at
    // the open stage.
    ASSERT_EQ(TRLX_SOK, c.release(intruder));
    const UInt32 mark = gJorviObj.numTrace;
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    const std::vector<std::string> rest(kInitOrder.begin() + JORVI_STAGE_HAL_OPEN, kInitOrder.end());
    EXPECT_EQ(prefixed("init:", rest), traceFrom(mark));
    EXPECT_EQ(clean, holdings());
}

// The names are already valid test names and are used as they are.
INSTANTIATE_TEST_SUITE_P(Held, HalOpenFailureTest, ::testing::ValuesIn(kHeld),
                         [](const ::testing::TestParamInfo<HeldCase> &info) { return std::string(info.param.what); });

TEST_F(JorvInitTest, TheHalCloseClosesEverySlotAndReturnsTheFirstFailure)
{
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    /* The compositor and the HDMI encoder are closed behind the stage's
     * back: their closes fail, every later close succeeds. */
    ASSERT_EQ(TRLX_SOK, JorvHal_vcompClose(gJorviHalHandles.VcompHandle));
    // Two failures are needed to tell the first status from the last one, and closes that succeed
    // must follow them.
    ASSERT_EQ(TRLX_SOK, JorvHal_hdvencClose(gJorviHalHandles.HdVencHandles[0]));
    sim::clearSystemPrint();

    Int32 status = 0;
    // Called directly and not through Jorv_deInit, so the stage flags stay as they were and only
    // the slots change.
    ASSERT_TRUE(sim::runInTask([&] { status = jorviHalClose(); }));
    EXPECT_EQ(TRLX_EFAIL, status) << "the first failure, not the last close";
    EXPECT_EQ(2u, countOf("jorviHalClose: Error @ line"));
    EXPECT_EQ(1u, countOf("jorviHalClose ("));
    /* The failed slots keep their handles; every other one is closed. */
    EXPECT_NE(nullptr, gJorviHalHandles.VcompHandle);
    EXPECT_NE(nullptr, gJorviHalHandles.HdVencHandles[0]);
    EXPECT_EQ(nullptr, gJorviHalHandles.HdVencHandles[1]);
    EXPECT_EQ(nullptr, gJorviHalHandles.SdVencHandle);
    EXPECT_EQ(nullptr, gJorviHalHandles.ScHandle[4]);
    // Out of 26 handles 24 were closed and two stay in their slots. Opening DVO2 below shows that
    // a cleared slot also means a released module.
    EXPECT_EQ(2u, holdings().halHandles);
    JorvHal_Handle dvo2 = JorvHal_hdvencOpen(DC_HDVENC_DVO2_HANDLE_IDX);
    EXPECT_NE(nullptr, dvo2);
    EXPECT_EQ(TRLX_SOK, JorvHal_hdvencClose(dvo2));
}

TEST_F(JorvInitTest, AFailedCloseAtDeInitIsReportedAndTheNextInitStillOpensEverything)
{
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    ASSERT_EQ(TRLX_SOK, JorvHal_sdvencClose(gJorviHalHandles.SdVencHandle));
    ASSERT_EQ(TRLX_SOK, JorvHal_hdvencClose(gJorviHalHandles.HdVencHandles[1]));
    sim::clearSystemPrint();

    const Int32 status = runJorvDeInit();
    EXPECT_EQ(TRLX_EFAIL, status);
    /* The encoder close that failed first decides; the SD slot is emptied
     * without a message, the DVO2 one is reported. */
    EXPECT_EQ(1u, countOf("jorviHalClose: Error @ line"));
    // The close stage belongs to the display controller group, so its failure is reported under
    // that group's name as well.
    EXPECT_EQ(1u, countOf("jorviDCtrlDeInit: Error @ line"));
    EXPECT_EQ(nullptr, gJorviHalHandles.SdVencHandle);
    EXPECT_TRUE(stagesUp().empty()) << "every later stage was still taken down";

    // The DVO2 slot still holds the old handle after the failed close. The open stage must replace
    // it and not take the slot for one that is already open.
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    EXPECT_NE(nullptr, gJorviHalHandles.HdVencHandles[1]);
    EXPECT_EQ(nullptr, JorvHal_hdvencOpen(DC_HDVENC_DVO2_HANDLE_IDX));
}

/* ------------------------------------------------ init, de-init, init */

TEST_F(JorvInitTest, DeInitReleasesEverythingAndASecondInitMatchesTheFirst)
{
    // Taken before any init, because the default heap's free size can only be judged against its
    // own starting value.
    const Holdings start = holdings();
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    // The semaphore count below is the sum of 4 for the utilities, splitter, resource and event
    // managers, 5 + 1 + 1 for the lists and builder, 2 for the display controller, 8 for the cores
    // and 4 + 6 + 6 + 7 + 1 + 3 for the drivers: 48.
    const Holdings first = holdings();
    /* utilities, window splitter, resource and event managers; the display
     * list manager's three list semaphores, pool lock and period-task wake-up; the list manager's
     * lock; the memory-to-memory builder's wake-up; the display controller's two; VIP allocator and core, six more
     * cores; the video display driver's four instances; the scaler's driver
     * lock and five instance locks; the deinterlacer driver's six instances; the capture
     * driver's four instance locks, list-manager lock, list-completion wake-up and
     * list-task wake-up;
     * the noise filter's lock; the graphics display driver's three instance
     * locks */
    EXPECT_EQ(48u, first.semaphores);
    EXPECT_EQ(3u, first.tasks);       /* the display period task, the memory-to-memory builder, the capture list task */
    EXPECT_EQ(1u, first.hwis);        /* the event manager's line */
    EXPECT_EQ(26u, first.halHandles); /* every slot but CSC 2, which is never opened */
    EXPECT_TRUE(first.haveDescHeap);

    ASSERT_EQ(TRLX_SOK, runJorvDeInit());
    expectAllReleased(holdings(), start.defaultHeapFree);
    EXPECT_EQ(0u, countOf("memory leak"));
    EXPECT_EQ(0u, countOf("still allocated"));
    EXPECT_TRUE(stagesUp().empty());

    const UInt32 mark = gJorviObj.numTrace;
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    EXPECT_EQ(prefixed("init:", kInitOrder), traceFrom(mark));
    // Equality with the first init covers the free heap sizes as well, so a small loss per round
    // would be noticed here.
    EXPECT_EQ(first, holdings());

    ASSERT_EQ(TRLX_SOK, runJorvDeInit());
    expectAllReleased(holdings(), start.defaultHeapFree);
}

TEST_F(JorvInitTest, DeInitAfterAFailedInitTakesDownOnlyWhatIsUp)
{
    const Holdings start = holdings();
    sim::failNth(sim::Resource::Semaphore, 3); /* the resource manager */
    ASSERT_NE(TRLX_SOK, runJorvInit());

    const UInt32 mark = gJorviObj.numTrace;
    EXPECT_EQ(TRLX_SOK, runJorvDeInit());
    // Picks from the full order the entries of the hardware modules and the utilities: 15 + 1 =
    // 16, matching stages 0 to 15, which are up when the resource manager fails.
    std::vector<std::string> expected;
    for (const std::string &n : kDeInitOrder) {
        if (n == "JorvHal_scDeInit" || n == "JorvHal_grpxDeInit" || n == "JorvHal_mosaicDeInit" || n == "-" ||
            n == "JorvUtils_deInit") {
            expected.push_back("deinit:" + n);
        }
    }
    EXPECT_EQ(expected, traceFrom(mark));
    expectAllReleased(holdings(), start.defaultHeapFree);
    EXPECT_EQ(0u, countOf("still allocated"));
    // The simulator keeps its own error list, which catches misuse that no return status shows.
    EXPECT_TRUE(sim::errors().empty());

    /* Nothing is up: a second de-init does nothing at all. */
    const UInt32 mark2 = gJorviObj.numTrace;
    EXPECT_EQ(TRLX_SOK, runJorvDeInit());
    EXPECT_EQ(mark2, gJorviObj.numTrace);
}

TEST_F(JorvInitTest, AResourceStillHeldAtDeInitIsReportedAndTheManagerIsDownAllTheSame)
{
    ASSERT_EQ(TRLX_SOK, runJorvInit());
    // Takes a resource and deliberately keeps it, so that the resource manager finds it held when
    // it goes down.
    ASSERT_TRUE(sim::runInTask([] { ASSERT_EQ(TRLX_SOK, Jrm_allocResource(JRM_RESOURCE_BP0_PATH)); }));
    EXPECT_EQ(TRLX_EFAIL, runJorvDeInit());
    // The 3 must match the id of the resource allocated above, so renumbering the resources
    // changes this text.
    EXPECT_EQ(1u, countOf("EFAIL: Resource 3 still allocated"));
    EXPECT_TRUE(stagesUp().empty());
    // The failure is only reported: the manager still gives up its semaphore, and the init below
    // can create it anew.
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Semaphore));
    EXPECT_EQ(TRLX_SOK, runJorvInit());
}

/* ------------------------------------------------------- the system */

class JorvInitSystemTest : public JorvInitTest {
protected:
    // An ASSERT in a helper leaves only the helper, so a failed boot is recorded but the calling
    // test still continues.
    void boot()
    {
        sim::boot(Jorv_firmwareMain);
        ASSERT_EQ(JORV_STARTUP_PARKED, gJorvStartupStage) << sim::systemPrintText();
    }

    /* The video PLL driver (registered by the start-up) answers a channel. */
    void servesThePllDriver()
    {
        HostClient::Channel ch = host.create(JORV_DRVID_PLATFORM, 0);
        ASSERT_TRUE(ch.done);
        ASSERT_NE(nullptr, ch.handle);
        // Comes from the simulator's host allocator because the firmware writes the answer to it.
        // It is filled with 0xFFFFFFFF first, so a control call that succeeds without writing
        // anything cannot pass.
        auto *id = static_cast<UInt32 *>(sim::host::alloc(4, 4));
        *id = 0xFFFFFFFFu;
        EXPECT_EQ(TRLX_SOK, host.control(ch, JORV_PLATFORM_CMD_GET_PLATFORM_ID, id, nullptr));
        EXPECT_EQ(static_cast<UInt32>(JORV_PLATFORM_ID_EVM_ZERB), *id);
        // The channel has to be removed, as an open one would make a later host.deInit() return
        // TRLX_EDRIVER_INUSE.
        EXPECT_EQ(TRLX_SOK, host.remove(ch));
    }

    HostClient host;
};

TEST_F(JorvInitSystemTest, TheBootedFirmwareServesTheHostAcrossAFailedInitARetryAndAReInit)
{
    boot();
    EXPECT_EQ(stagesBelow(JORVI_STAGE_MAX), stagesUp()) << "the start-up brought the subsystem up";
    // The reference for the rest of the test. It includes what the start-up itself holds, so it
    // cannot be replaced by the holdings of a plain Jorv_init.
    const Holdings booted = holdings();
    HostClient::Version v = host.version();
    ASSERT_TRUE(v.done);
    EXPECT_EQ(TRLX_SOK, v.returnValue);
    servesThePllDriver();

    /* A de-init under an open channel is refused and takes nothing down. */
    {
        HostClient::Channel ch = host.create(JORV_DRVID_PLATFORM, 0);
        ASSERT_TRUE(ch.done);
        const UInt32 mark = gJorviObj.numTrace;
        // The refusal must come before the first stage is touched, hence the check that the trace
        // has not grown.
        EXPECT_EQ(TRLX_EDRIVER_INUSE, host.deInit());
        EXPECT_EQ(mark, gJorviObj.numTrace);
        EXPECT_EQ(stagesBelow(JORVI_STAGE_MAX), stagesUp());
        // Without this the de-init further down would be refused as well.
        EXPECT_EQ(TRLX_SOK, host.remove(ch));
    }

    /* An init while up changes nothing. */
    EXPECT_EQ(TRLX_SOK, host.init());
    EXPECT_EQ(booted, holdings());

    /* De-init, then an init that fails at the event manager, then the retry. */
    EXPECT_EQ(TRLX_SOK, host.deInit());
    EXPECT_TRUE(stagesUp().empty());
    // The count starts at this call and not at the boot, so 1 means the next interrupt created,
    // which is the event manager's.
    sim::failNth(sim::Resource::Hwi, 1);
    EXPECT_NE(TRLX_SOK, host.init());
    EXPECT_EQ(stagesBelow(JORVI_STAGE_JEM), stagesUp());
    // The driver was registered by the start-up and is not one of the stages, so it has to answer
    // even while the subsystem is only partly up.
    servesThePllDriver();
    EXPECT_EQ(TRLX_SOK, host.init());
    EXPECT_EQ(stagesBelow(JORVI_STAGE_MAX), stagesUp());
    EXPECT_EQ(booted, holdings());

    /* And once more round. */
    EXPECT_EQ(TRLX_SOK, host.deInit());
    EXPECT_EQ(TRLX_SOK, host.init());
    EXPECT_EQ(booted, holdings());
    servesThePllDriver();
    v = host.version();
    EXPECT_TRUE(v.done);
    EXPECT_EQ(TRLX_SOK, v.returnValue);
}

} // namespace
