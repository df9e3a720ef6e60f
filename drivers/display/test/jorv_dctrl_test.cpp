/*
 * Display controller: the graph and its traversal, the node operations
 * (their overlays applied by the VPDMA model), the mode walk, the path
 * resources, initialisation and its failures, create and delete.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "drivers/init/jorv_init_zerb.h"
#include "firmware/jorv_startup.h"
#include "hal/regs/jorvhal_compRegs.h"
#include "hal/src/jorvhal_cig.h"
#include "hal/src/jorvhal_comp.h"
#include "hal/src/jorvhal_hdvenc.h"
#include "hal/src/jorvhal_vcomp.h"
#include "sim/core/bus.h"
#include "sim/core/debuglog.h"
#include "sim/soc/frame_clock.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

constexpr UInt32 CLKSEL = JORVHAL_JORV_BASE_ADDRESS + JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET;
constexpr UInt32 COMP = JORVHAL_COMP_BASE_ADDRESS;
constexpr UInt32 CIG = JORVHAL_CIG_BASE_ADDRESS;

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

UInt32 peek(UInt32 addr) { return sim::busFind(addr)->peek(addr - sim::busFind(addr)->base()); }

/* The handles the initialisation stage hands the controller. */
Dc_InitParams stageParams()
{
    Dc_InitParams p = {};
    p.halHandle[DC_HAL_CSC_HDCOMP] = gJorviHalHandles.CscHandles[0];
    p.halHandle[DC_HAL_CSC_SD] = gJorviHalHandles.CscHandles[1];
    p.halHandle[DC_HAL_VCOMP] = gJorviHalHandles.VcompHandle;
    p.halHandle[DC_HAL_CIG] = gJorviHalHandles.CigHandle;
    p.halHandle[DC_HAL_COMP] = gJorviHalHandles.CompHandle;
    p.halHandle[DC_HAL_HDMI_VENC] = gJorviHalHandles.HdVencHandles[0];
    p.halHandle[DC_HAL_DVO2_VENC] = gJorviHalHandles.HdVencHandles[1];
    p.halHandle[DC_HAL_SD_VENC] = gJorviHalHandles.SdVencHandle;
    p.halHandle[DC_HAL_CSC_VCOMP] = gJorviHalHandles.CscHandles[5];
    return p;
}

struct Holdings {
    UInt32 sems, heapBlocks, jemClients, dlmFree, resources;
    bool operator==(const Holdings &o) const
    {
        return sems == o.sems && heapBlocks == o.heapBlocks && jemClients == o.jemClients && dlmFree == o.dlmFree &&
               resources == o.resources;
    }
};

Holdings holdings()
{
    Holdings h = {};
    h.sems = sim::liveCount(sim::Resource::Semaphore);
    h.heapBlocks = sim::liveCount(sim::Resource::HeapAlloc);
    for (const JorvUtils_Node *n = gJem_obj.headNode; n != NULL; n = n->next) {
        h.jemClients++;
    }
    h.dlmFree = JorvDlmPoolObj.clientPoolPrm.numFreeElem;
    for (UInt32 r = 0; r < JRM_RESOURCE_MAX; r++) {
        h.resources += JrmInfo.resource[r];
    }
    return h;
}

class DctrlTest : public SimTest {
protected:
    void SetUp() override
    {
        attachModels();
        Int32 st = -1;
        ASSERT_TRUE(sim::runInTask([&] { st = Jorv_init(NULL); }));
        ASSERT_EQ(TRLX_SOK, st) << sim::debugLogText();
        sim::debugLogClear();
        sim::busClearLog();
    }

    static void setEdge(UInt32 start, UInt32 end, UInt32 on)
    {
        Dc_NodeInfo *s = dcGetNodeInfo(start);
        Dc_NodeInfo *e = dcGetNodeInfo(end);
        const Int32 o = dcNodeSetIndex(&s->output, end);
        const Int32 i = dcNodeSetIndex(&e->input, start);
        ASSERT_GE(o, 0);
        ASSERT_GE(i, 0);
        s->output.isEnabled[o] = on;
        e->input.isEnabled[i] = on;
    }

    static std::vector<UInt32> walk(UInt32 start, UInt32 forward)
    {
        std::vector<UInt32> out;
        dcResetStack();
        dcStackPush(dcGetNodeInfo(start));
        while (Dc_NodeInfo *n = dcGetNextTraversedNode(forward)) {
            out.push_back(n->nodeNum);
        }
        EXPECT_EQ(dcGetNextTraversedNode(forward), nullptr);
        return out;
    }

    /* Runs an overlay memory through the VPDMA model as a configuration
     * descriptor's payload. */
    static void applyOverlay(Ptr mem, UInt32 size)
    {
        static Ptr list = nullptr;
        ASSERT_TRUE(sim::runInTask([&] {
            if (list == nullptr) {
                list = JorvUtils_allocDescMem(16u, 16u);
            }
            JorvHal_vpdmaCreateConfigDesc(list, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                          JORVHAL_VPDMA_CCT_INDIRECT, size, mem, NULL, 0u);
            ASSERT_EQ(0, JorvHal_vpdmaPostList(7u, JORVHAL_VPDMA_LT_NORMAL, list, 16u, 1u));
        }));
        sim::runUntilQuiet(10u);
    }

    static Dc_MemInfo freshMem()
    {
        memset(gDcShOvlyMem, 0, DC_SH_OVLY_MEM_SIZE);
        memset(gDcNonShOvlyMem, 0, DC_NONSH_OVLY_MEM_SIZE);
        return Dc_MemInfo{gDcShOvlyMem, gDcNonShOvlyMem, 0u, 0u};
    }

    static Int32 deInit()
    {
        Int32 st = -1;
        EXPECT_TRUE(sim::runInTask([&] { st = Dc_deInit(NULL); }));
        return st;
    }

    static Int32 init()
    {
        Int32 st = -1;
        const Dc_InitParams p = stageParams();
        EXPECT_TRUE(sim::runInTask([&] { st = Dc_init(&p); }));
        return st;
    }

    static Tdrv_Handle create(Ptr args, Int32 *status)
    {
        Tdrv_Handle h = nullptr;
        EXPECT_TRUE(sim::runInTask([&] { h = Jorv_dcCreate(JORV_DRVID_DCTRL, 0u, args, status, NULL); }));
        return h;
    }

    static Int32 remove(Tdrv_Handle h)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = Jorv_dcDelete(h, NULL); }));
        return st;
    }
};

/* ------------------------------------------------------------ the graph */

TEST_F(DctrlTest, NodeSetsFollowTheEdgeTable)
{
    struct Sets {
        UInt32 node;
        std::vector<UInt32> in, out;
    };
    const Sets kSets[] = {
        {0, {30}, {14}},          {1, {4, 5, 6}, {14}},       {2, {4, 5, 6}, {16}},      {3, {4, 5, 6, 10}, {25}},
        {4, {7}, {1, 2, 3}},      {5, {8}, {1, 2, 3}},        {6, {9}, {1, 2, 3}},       {7, {}, {4}},
        {8, {}, {5}},             {9, {}, {6}},               {10, {}, {3}},             {11, {}, {19}},
        {12, {}, {20}},           {13, {}, {21}},             {14, {0, 1}, {15}},        {15, {14}, {17, 24}},
        {16, {2}, {18}},          {17, {15}, {22}},           {18, {16}, {22, 24}},      {19, {11}, {22, 24, 25}},
        {20, {12}, {22, 24, 25}}, {21, {13}, {22, 24, 25}},   {22, {17, 18, 19, 20, 21}, {26}},
        {23, {}, {27}},           {24, {15, 18, 19, 20, 21}, {28}},                      {25, {3, 19, 20, 21}, {29}},
        {26, {22}, {}},           {27, {23}, {}},             {28, {24}, {}},            {29, {25}, {}},
        {30, {}, {0}},
    };
    for (const Sets &s : kSets) {
        const Dc_NodeInfo *n = dcGetNodeInfo(s.node);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->nodeNum, s.node);
        std::vector<UInt32> in, out;
        for (UInt32 i = 0; i < n->input.numNodes; i++) {
            in.push_back(n->input.node[i]->nodeNum);
        }
        for (UInt32 i = 0; i < n->output.numNodes; i++) {
            out.push_back(n->output.node[i]->nodeNum);
        }
        EXPECT_EQ(in, s.in) << n->nodeName;
        EXPECT_EQ(out, s.out) << n->nodeName;
    }
    EXPECT_STREQ(dcGetNodeInfo(30)->nodeName, "PRI");
    EXPECT_EQ(dcGetNodeInfo(31), nullptr);
    EXPECT_STREQ(dcGetNodeInfo(19)->nodeName, "GRPX0");
    EXPECT_STREQ(dcGetNodeInfo(15)->nodeName, "CIG_1");
}

struct WalkCase {
    const char *name;
    std::vector<std::pair<UInt32, UInt32>> edges;   /* enabled beyond the fixed ones */
    UInt32 start;
    UInt32 forward;
    std::vector<UInt32> expected;
};

const WalkCase kWalks[] = {
    {"Bp0AfterInit", {}, 8, 1, {8, 5}},
    {"Graphics0AfterInit", {}, 11, 1, {11, 19}},
    {"PriAfterPriMuxToVcomp", {{0, 14}}, 30, 1, {30, 0, 14, 15, 17}},
    {"BackwardFromHdmi", {{0, 14}, {17, 22}, {19, 22}, {22, 26}}, 26, 0, {26, 22, 17, 15, 14, 0, 30, 19, 11}},
    {"ReachedTwiceReturnedOnce", {{4, 1}, {1, 14}, {17, 22}, {4, 2}, {2, 16}, {18, 22}}, 7, 1,
     {7, 4, 1, 14, 15, 17, 22, 2, 16, 18}},
};

class DctrlWalk : public DctrlTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(DctrlWalk, ReturnsTheNodesInOrder)
{
    for (const auto &e : GetParam().edges) {
        setEdge(e.first, e.second, 1u);
    }
    EXPECT_EQ(walk(GetParam().start, GetParam().forward), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DctrlWalk, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<WalkCase> &i) { return std::string(i.param.name); });

TEST_F(DctrlTest, LeafNodesAreTheInputsThatReachANode)
{
    UInt32 leaves[8] = {};
    UInt32 n = 99;
    setEdge(22, 26, 1u);
    EXPECT_EQ(TRLX_SOK, dcGetLeafNodes(dcGetNodeInfo(26), leaves, &n));
    EXPECT_EQ(n, 0u);   /* the blender has no enabled input */
    setEdge(0, 14, 1u);
    setEdge(17, 22, 1u);
    setEdge(20, 22, 1u);
    EXPECT_EQ(TRLX_SOK, dcGetLeafNodes(dcGetNodeInfo(26), leaves, &n));
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(leaves[0], 30u);
    EXPECT_EQ(leaves[1], 12u);
    EXPECT_EQ(TRLX_SOK, dcGetLeafNodes(dcGetNodeInfo(8), leaves, &n));
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(leaves[0], 8u);
}

/* ------------------------------------------------------ node operations */

struct OpCase {
    const char *name;
    UInt32 node, input, enable;
    bool shadow;          /* the block lands in the shadow memory */
    UInt32 reg;           /* register the overlay writes */
    UInt32 mask, value;   /* bits of it after the overlay */
};

constexpr UInt32 DPS = JORVHAL_JORV_BASE_ADDRESS + 0x108u;

const OpCase kOps[] = {
    {"Bp0OnVcompMux", DC_NODE_VCOMP_MUX, 5, 1, false, DPS, 0x3u, 2u},
    {"Bp0OffVcompMux", DC_NODE_VCOMP_MUX, 5, 0, false, DPS, 0x3u, 0u},
    {"Sec1OnSdMux", DC_NODE_SD_MUX, 10, 1, false, DPS, 0x1C0u, 4u << 6},
    {"Grpx1OnDvo2Blend", DC_NODE_DVO2_BLEND, 20, 1, true, COMP + JORVHAL_COMP_SETTINGS_OFFSET(1), 0x2u, 0x2u},
    {"Grpx1OffDvo2Blend", DC_NODE_DVO2_BLEND, 20, 0, true, COMP + JORVHAL_COMP_SETTINGS_OFFSET(1), 0x2u, 0u},
    {"Cig2On", DC_NODE_CIG_1, 2, 1, true, CIG, 0x60u, 0x20u},
    {"Cig2Off", DC_NODE_CIG_1, 2, 0, false, CIG, 0x20u, 0u},
};

class DctrlOp : public DctrlTest, public ::testing::WithParamInterface<OpCase> {};

TEST_P(DctrlOp, WritesOneBlockTheHardwareApplies)
{
    const OpCase &c = GetParam();
    Dc_MemInfo m = freshMem();
    const Jorv_DcNodeInput in = {c.node, c.input, c.enable};
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] { st = dcGetNodeInfo(c.node)->setInput(&in, &m); }));
    EXPECT_EQ(st, TRLX_SOK);
    EXPECT_EQ(c.shadow ? m.shadowConfigOvlySize : m.nonShadowConfigOvlySize, 32u);
    EXPECT_EQ(c.shadow ? m.nonShadowConfigOvlySize : m.shadowConfigOvlySize, 0u);
    /* Set-input changes the hardware only through the overlay. */
    applyOverlay(c.shadow ? gDcShOvlyMem : gDcNonShOvlyMem, 32u);
    EXPECT_EQ(peek(c.reg) & c.mask, c.value) << std::hex << peek(c.reg);
}

INSTANTIATE_TEST_SUITE_P(Cases, DctrlOp, ::testing::ValuesIn(kOps),
                         [](const ::testing::TestParamInfo<OpCase> &i) { return std::string(i.param.name); });

TEST_F(DctrlTest, ModeWalkHalvesInterlacedLinesUnlessTheCigInterlaces)
{
    setEdge(17, 22, 1u);
    setEdge(22, 26, 1u);
    Jorv_DcModeInfo m = {};
    m.vencId = JORV_DC_VENC_HDMI;
    m.mInfo.standard = TRLX_STD_1080I_60;
    ASSERT_TRUE(sim::runInTask([&] {
        ASSERT_EQ(0, JorvHal_hdVencSetMode(DcOutputNode[0].vencHandle, &m));
        dcSetModeAlongPath(&DcOutputNode[0]);
    }));
    JorvHal_VcompOutputDsplyConfig d = {};
    JorvHal_vcompGetOutputDisplayConfig(gJorviHalHandles.VcompHandle, &d);
    EXPECT_EQ(d.dsplyNumPix, 1920u);
    EXPECT_EQ(d.dsplyNumlines, 540u);
    EXPECT_EQ(peek(COMP + JORVHAL_COMP_STATUS_OFFSET) & 0x3u, 0x3u);   /* HDMI blender on, interlaced */

    /* The CIG interlaces after node 17: upstream runs progressive. */
    DcNodes[17].priv = 1;
    ASSERT_TRUE(sim::runInTask([&] { dcSetModeAlongPath(&DcOutputNode[0]); }));
    JorvHal_vcompGetOutputDisplayConfig(gJorviHalHandles.VcompHandle, &d);
    EXPECT_EQ(d.dsplyNumlines, 1080u);
    JorvHal_CigConfig cig = {};
    JorvHal_cigGetConfig(gJorviHalHandles.CigHandle, &cig);
    EXPECT_EQ(cig.width, 1920u);
    EXPECT_EQ(cig.height, 1080u);
    EXPECT_EQ(peek(COMP + JORVHAL_COMP_STATUS_OFFSET) & 0x3u, 0x3u);   /* the blender still interlaced */
}

/* ----------------------------------------------------------- resources */

TEST_F(DctrlTest, EdgeResourcesAreCountedPerEnd)
{
    ASSERT_TRUE(sim::runInTask([&] {
        const Jorv_DcEdgeInfo priToVcomp = {0, 14}, bp0ToMux = {5, 1};
        EXPECT_EQ(TRLX_SOK, dcAllocEdgeResource(&priToVcomp));
        EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)TRUE);
        EXPECT_EQ(DcResMngr[0].useCnt, 2u);
        EXPECT_EQ(TRLX_SOK, dcAllocEdgeResource(&bp0ToMux));
        EXPECT_EQ(DcResMngr[0].useCnt, 3u);
        EXPECT_EQ(TRLX_SOK, dcDeAllocEdgeResource(&priToVcomp));
        EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)TRUE);
        EXPECT_EQ(TRLX_SOK, dcDeAllocEdgeResource(&bp0ToMux));
        EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)FALSE);
        EXPECT_EQ(DcResMngr[0].isAllocated, 0u);
        EXPECT_EQ(TRLX_EALLOC, dcDeAllocEdgeResource(&bp0ToMux));
        /* Taken by someone else: the edge keeps nothing. */
        ASSERT_EQ(TRLX_SOK, Jrm_allocResource(JRM_RESOURCE_HDMI_BLEND));
        const Jorv_DcEdgeInfo toBlend = {17, 22};
        EXPECT_EQ(TRLX_EALLOC, dcAllocEdgeResource(&toBlend));
        EXPECT_EQ(DcResMngr[0].useCnt, 0u);
        EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)FALSE);
    }));
    EXPECT_TRUE(sim::debugLogContains("dcAllocEdgeResource: Resource allocate failed for 22 node"));
}

/* ------------------------------------------------------- init, de-init */

struct InitFail {
    const char *name;
    void (*plant)();
    const char *message;
};

const InitFail kInitFails[] = {
    {"IsrWaitSemaphore", [] { sim::failNth(sim::Resource::Semaphore, 1); }, "semCreate failed for isrsemwait"},
    {"ControllerSemaphore", [] { sim::failNth(sim::Resource::Semaphore, 2); }, "semCreate failed for sem"},
    {"FirstBlock", [] { sim::failNth(sim::Resource::HeapAlloc, 1); }, "Could not allocate descrioptor!\n"},
    {"LastBlock", [] { sim::failNth(sim::Resource::HeapAlloc, 5); }, "Could not allocate descrioptor!\n"},
    {"MuxClient",
     [] {
         while (JorvDlm_register(DLM_CT_GENERIC, FALSE, NULL, NULL) != NULL) {
         }
     },
     "dcCreateConfigOverlay: DLM Registration Failed"},
    {"RunTimeClient",
     [] {
         for (UInt32 k = 0; k < DLM_NUM_CLIENTS - 2u; k++) {
             (void)JorvDlm_register(DLM_CT_GENERIC, FALSE, NULL, NULL);
         }
     },
     ""},
    {"ErrorCallback",
     [] {
         const UInt32 ev = 15u;
         while (Jem_register(JEM_EG_SI, &ev, 1u, JEM_PRIORITY1, [](const UInt32 *, UInt32, Ptr) {}, nullptr)) {
         }
     },
     "Dc_init: Cannot register error callback for COMP"},
};

class DctrlInitFail : public DctrlTest, public ::testing::WithParamInterface<InitFail> {};

TEST_P(DctrlInitFail, HoldsNothingAndARetrySucceeds)
{
    ASSERT_EQ(TRLX_SOK, deInit());
    const Holdings clean = holdings();
    ASSERT_TRUE(sim::runInTask([&] { GetParam().plant(); }));
    const Holdings planted = holdings();
    sim::debugLogClear();
    EXPECT_NE(TRLX_SOK, init());
    EXPECT_TRUE(sim::debugLogContains(GetParam().message)) << sim::debugLogText();
    EXPECT_EQ(holdings(), planted);
    EXPECT_EQ(DcCtrlInfo.isRegistered, (UInt32)FALSE);
    (void)clean;
}

INSTANTIATE_TEST_SUITE_P(Cases, DctrlInitFail, ::testing::ValuesIn(kInitFails),
                         [](const ::testing::TestParamInfo<InitFail> &i) { return std::string(i.param.name); });

TEST_F(DctrlTest, InitAfterAFailureAndAfterDeInitProgramsTheDividedClock)
{
    ASSERT_EQ(TRLX_SOK, deInit());
    const Holdings clean = holdings();
    sim::failNth(sim::Resource::HeapAlloc, 3);
    EXPECT_EQ(TRLX_EALLOC, init());
    EXPECT_EQ(holdings(), clean);
    /* Someone moved the sources in between (the top level's own set-up). */
    ASSERT_TRUE(sim::runInTask([] { Jorv_regWrite32(CLKSEL, JORVHAL_JORV_VENC_CLKSEL_INIT); }));
    EXPECT_EQ(TRLX_SOK, init());
    EXPECT_EQ(peek(CLKSEL) & 0x3u, 0x2u);          /* HDMI: divided D clock */
    EXPECT_EQ(peek(CLKSEL) & 0x70000u, 0x40000u);  /* DVO2: D clock, divided */
    EXPECT_EQ(TRLX_SOK, deInit());
    ASSERT_TRUE(sim::runInTask([] { Jorv_regWrite32(CLKSEL, JORVHAL_JORV_VENC_CLKSEL_INIT); }));
    EXPECT_EQ(TRLX_SOK, init());
    EXPECT_EQ(peek(CLKSEL) & 0x70003u, 0x40002u);
}

TEST_F(DctrlTest, DeInitWithAnOpenChannelTearsNothingDown)
{
    Int32 st = -1;
    Tdrv_Handle h = create(nullptr, &st);
    ASSERT_NE(h, nullptr);
    const Holdings before = holdings();
    EXPECT_EQ(TRLX_EDEVICE_INUSE, deInit());
    EXPECT_EQ(holdings(), before);
    EXPECT_NE(DcCtrlInfo.sem, nullptr);
    EXPECT_EQ(TRLX_SOK, remove(h));
    EXPECT_EQ(TRLX_SOK, deInit());
}

/* ------------------------------------------------------ create, delete */

TEST_F(DctrlTest, CreatesShareOneHandleAndTheLastDeleteGivesBackTheirUses)
{
    auto *cfg = sim::host::allocRecord<Jorv_DcCreateConfig>();
    cfg->vcompConfig = sim::host::allocRecord<Jorv_DcVcompConfig>();
    cfg->cigPipConfig = sim::host::allocRecord<Jorv_DcCigPipConfig>();
    cfg->vcompConfig->bckGrndColor = {0x10, 0x80, 0x80};
    Int32 st1 = -1, st2 = -1, st3 = -1;
    Tdrv_Handle a = create(cfg, &st1);
    Tdrv_Handle b = create(cfg, &st2);
    EXPECT_EQ(st1, TRLX_SOK);
    EXPECT_EQ(st2, TRLX_SOK);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(DcCtrlInfo.openCnt, 2u);
    EXPECT_EQ(DcResMngr[0].useCnt, 2u);   /* HD0 once per create */
    EXPECT_EQ(DcResMngr[1].useCnt, 2u);   /* HD1 likewise */
    EXPECT_EQ(TRLX_SOK, remove(a));
    EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)TRUE);
    EXPECT_EQ(TRLX_SOK, remove(a));
    EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)FALSE);
    EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD1_PATH], (UInt32)FALSE);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, remove(a));
    /* A path resource an edge holds is not taken by a delete. */
    ASSERT_TRUE(sim::runInTask([] {
        const Jorv_DcEdgeInfo e = {17, 22};
        ASSERT_EQ(TRLX_SOK, dcAllocEdgeResource(&e));
    }));
    Tdrv_Handle c = create(nullptr, &st3);
    EXPECT_EQ(TRLX_SOK, remove(c));
    EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HDMI_BLEND], (UInt32)TRUE);
    EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)TRUE);
}

TEST_F(DctrlTest, EdeConfigAloneTakesTheVcompPathAndWritesNothing)
{
    auto *cfg = sim::host::allocRecord<Jorv_DcCreateConfig>();
    cfg->edeConfig = sim::host::alloc(16u);
    Int32 st = -1;
    sim::busClearLog();
    Tdrv_Handle h = create(cfg, &st);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)TRUE);
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_EQ(TRLX_SOK, remove(h));
}

TEST_F(DctrlTest, CreateCopiesCscSettingsAndRefusesPointersOutsideHostMemory)
{
    auto *cfg = sim::host::allocRecord<Jorv_DcCreateConfig>();
    auto *csc = sim::host::allocRecord<Jorv_CscConfig>();
    auto *coeff = sim::host::allocRecord<Jorv_CscCoeff>();
    csc->bypass = 1u;
    csc->mode = JORV_CSC_MODE_HDTV_VIDEO_R2Y;
    csc->coeff = coeff;
    coeff->mulCoeff[0][0] = 0x123;
    cfg->sdCscConfig = csc;
    Int32 st = -1;
    Tdrv_Handle h = create(cfg, &st);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(DcCtrlInfo.sdCscConfig.mode, (UInt32)JORV_CSC_MODE_HDTV_VIDEO_R2Y);
    /* The coefficients live in the controller object, not with the host. */
    ASSERT_NE(DcCtrlInfo.sdCscConfig.coeff, nullptr);
    EXPECT_NE(static_cast<void *>(DcCtrlInfo.sdCscConfig.coeff), static_cast<void *>(coeff));
    EXPECT_EQ(DcCtrlInfo.sdCscConfig.coeff->mulCoeff[0][0], 0x123);
    EXPECT_EQ(DcCtrlInfo.hdcompCscConfig.mode, (UInt32)JORV_CSC_MODE_SDTV_GRAPHICS_Y2R);
    EXPECT_EQ(TRLX_SOK, remove(h));

    /* A nested pointer outside host memory: refused, nothing applied. */
    static Jorv_CscCoeff firmwareSide;
    csc->coeff = &firmwareSide;
    csc->mode = JORV_CSC_MODE_SDTV_VIDEO_Y2R;
    cfg->compConfig = sim::host::allocRecord<Jorv_DcCompConfig>();
    cfg->compConfig->bckGrndColor = {0x3FF, 0, 0};
    const UInt32 bgBefore = peek(COMP + JORVHAL_COMP_BACK_COLOR_OFFSET);
    st = -1;
    EXPECT_EQ(create(cfg, &st), nullptr);
    EXPECT_EQ(st, TRLX_EBADARGS);
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: "));
    EXPECT_EQ(DcCtrlInfo.sdCscConfig.mode, (UInt32)JORV_CSC_MODE_HDTV_VIDEO_R2Y);
    EXPECT_EQ(peek(COMP + JORVHAL_COMP_BACK_COLOR_OFFSET), bgBefore);
    EXPECT_EQ(DcCtrlInfo.openCnt, 0u);
    /* Without a status record: nothing. */
    EXPECT_EQ(create(nullptr, nullptr), nullptr);
    EXPECT_TRUE(sim::debugLogContains("Jorv_dcCreate: BADARGS: NULL pointer"));
    EXPECT_EQ(DcCtrlInfo.openCnt, 0u);
}

/* ------------------------------------------------- through the host */

class DctrlHostTest : public SimTest {};

TEST_F(DctrlHostTest, TheHostCreatesTheControllerWithABackgroundColourAndDeletesIt)
{
    attachModels();
    sim::boot(Jorv_firmwareMain);
    ASSERT_EQ(JORV_STARTUP_PARKED, gJorvStartupStage) << sim::systemPrintText();
    sim::HostClient host;
    auto *cfg = sim::host::allocRecord<Jorv_DcCreateConfig>();
    cfg->compConfig = sim::host::allocRecord<Jorv_DcCompConfig>();
    cfg->compConfig->bckGrndColor = {0x155, 0x2AA, 0x0F0};
    sim::HostClient::CreateOpts opts;
    opts.createArgs = cfg;
    sim::HostClient::Channel ch = host.create(JORV_DRVID_DCTRL, 0, opts);
    ASSERT_TRUE(ch.done);
    ASSERT_NE(ch.handle, nullptr);
    EXPECT_EQ(ch.createStatus, TRLX_SOK);
    EXPECT_EQ(peek(COMP + JORVHAL_COMP_BACK_COLOR_OFFSET), 0x155u | (0x2AAu << 10) | (0x0F0u << 20));
    EXPECT_EQ(TRLX_SOK, host.remove(ch));
    EXPECT_EQ(DcCtrlInfo.openCnt, 0u);
}

} // namespace
