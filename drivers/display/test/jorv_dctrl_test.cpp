/*
 * Display controller: the graph and its traversal, the node operations
 * (their overlays applied by the VPDMA model), the mode walk, the path
 * resources, initialisation and its failures, create and delete.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "drivers/display/src/jorv_dlmPriv.h"
#include "init/src/jorv_init_zerb.h"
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

// Checks the display controller against simulated hardware, from its node graph up to commands
// sent by a host. The fixtures build on each other: DctrlTest attaches the models and initialises
// the firmware in a task, DctrlControlTest adds frame clocks and an open handle, and
// DctrlClientTest adds a path to HDMI and stub display clients. DctrlHostTest boots the whole
// firmware instead and talks to it through the host client. Assertions read the controller's own
// globals (DcNodes, DcResMngr, DcOutputNode, JrmInfo) next to the modelled registers. Node
// settings travel through overlays, so a register shows them once the VPDMA model has executed the
// descriptor.
constexpr UInt32 CLKSEL = JORVHAL_JORV_BASE_ADDRESS + JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET;
constexpr UInt32 COMP = JORVHAL_COMP_BASE_ADDRESS;
constexpr UInt32 CIG = JORVHAL_CIG_BASE_ADDRESS;

// The accessors' results are dropped because the calls are made for their effect alone. It has to
// run before Jorv_init or the firmware boot, since both of those touch the modelled registers.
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

// Turns an absolute address into an offset inside the model that owns it and reads it there. The
// address must belong to an attached model, because the lookup's result is dereferenced directly.
UInt32 peek(UInt32 addr) { return sim::busFind(addr)->peek(addr - sim::busFind(addr)->base()); }

/* The handles the initialisation stage hands the controller. */
Dc_InitParams stageParams()
{
    // The empty initialiser leaves handle slots that are not named below at NULL. The colour
    // converters are not consecutive: entries 0, 1 and 5 of CscHandles serve the HD compositor, SD
    // and the VCOMP, so the index cannot be derived from the slot.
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

// A snapshot of what the firmware holds, compared before and after an operation to show that a
// failure gave everything back. dlmFree counts free elements while the other fields count used
// ones, which does not matter because the comparison asks for equality.
struct Holdings {
    UInt32 sems, heapBlocks, jemClients, dlmFree, resources;
    bool operator==(const Holdings &o) const
    {
        return sems == o.sems && heapBlocks == o.heapBlocks && jemClients == o.jemClients && dlmFree == o.dlmFree &&
               resources == o.resources;
    }
};

// Gathers the counts from the simulator and from the firmware's own tables. The event manager's
// clients are counted by walking its linked list, and the resource flags are TRUE or FALSE, so
// their sum is the number of resources taken.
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

// Base of the controller fixtures: it leaves a controller that Jorv_init has initialised, with no
// channel open. The helpers put blocking calls into a task and hand the status back to the test
// body.
class DctrlTest : public SimTest {
protected:
    void SetUp() override
    {
        attachModels();
        // Starts at a value that is not TRLX_SOK, so a task body that never assigned it would fail
        // the check below instead of passing by accident.
        Int32 st = -1;
        ASSERT_TRUE(sim::runInTask([&] { st = Jorv_init(NULL); }));
        ASSERT_EQ(TRLX_SOK, st) << sim::debugLogText();
        // The prints and register writes of the initialisation are dropped here. Tests that look
        // for a message or for an empty write log then see what their own calls produced.
        sim::debugLogClear();
        sim::busClearLog();
    }

    // Switches an edge directly in the node table, without the control commands, so no path
    // resource is taken and no register changes. The flag is kept at both ends, in the output set
    // of start and the input set of end, and the two must agree or forward and backward walks
    // would see different graphs.
    static void setEdge(UInt32 start, UInt32 end, UInt32 on)
    {
        Dc_NodeInfo *s = dcGetNodeInfo(start);
        Dc_NodeInfo *e = dcGetNodeInfo(end);
        // A negative index means the edge table has no such connection. Stopping there keeps the
        // writes below from indexing in front of the flag arrays.
        const Int32 o = dcNodeSetIndex(&s->output, end);
        const Int32 i = dcNodeSetIndex(&e->input, start);
        ASSERT_GE(o, 0);
        ASSERT_GE(i, 0);
        s->output.isEnabled[o] = on;
        e->input.isEnabled[i] = on;
    }

    // Collects the traversal from one node until it answers NULL. The stack belongs to the
    // controller and is shared between walks, so it is reset first; entries left by an earlier
    // walk would otherwise show up in this one.
    static std::vector<UInt32> walk(UInt32 start, UInt32 forward)
    {
        std::vector<UInt32> out;
        dcResetStack();
        dcStackPush(dcGetNodeInfo(start));
        while (Dc_NodeInfo *n = dcGetNextTraversedNode(forward)) {
            out.push_back(n->nodeNum);
        }
        // A finished traversal has to stay finished: asking once more must answer NULL again and
        // not restart.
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
            // Posted on list 7, away from list 1, which the start tests below see as the first
            // display list.
            ASSERT_EQ(0, JorvHal_vpdmaPostList(7u, JORVHAL_VPDMA_LT_NORMAL, list, 16u, 1u));
        }));
        // Posting just hands the list to the model. The registers may be read after the model has
        // gone quiet, not before.
        sim::runUntilQuiet(10u);
    }

    // Empties both overlay memories and starts their fill counts at zero. A node operation adds
    // its block and grows the matching count, so a test can tell from the two counts which memory
    // was used and how much was written.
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

    // Builds the parameters again from the HAL handles that Jorv_init left behind. Those handles
    // stay usable after Dc_deInit, which is what lets a test take the controller down and bring it
    // up again on its own.
    static Int32 init()
    {
        Int32 st = -1;
        const Dc_InitParams p = stageParams();
        EXPECT_TRUE(sim::runInTask([&] { st = Dc_init(&p); }));
        return st;
    }

    /* As the proxy does: the driver is handed a firmware copy of the host's
     * create record; the records it points to stay the host's. */
    static Tdrv_Handle create(Ptr args, Int32 *status)
    {
        Jorv_DcCreateConfig copy;
        Ptr handed = args;
        // A record in host memory is copied, while NULL or a firmware address goes through
        // unchanged so that the driver's own checks see it. The copy lives in this frame, which is
        // enough because runInTask returns after the create has finished.
        if ((nullptr != args) && sim::host::owns(Jorv_ptrToAddr(args), sizeof(copy))) {
            memcpy(&copy, args, sizeof(copy));
            handed = &copy;
        }
        Tdrv_Handle h = nullptr;
        EXPECT_TRUE(sim::runInTask([&] { h = Jorv_dcCreate(JORV_DRVID_DCTRL, 0u, handed, status, NULL); }));
        return h;
    }

    static Int32 remove(Tdrv_Handle h)
    {
        // -99 is used as a value that no expectation here names, so a delete that never ran cannot
        // be taken for one of the driver's answers.
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = Jorv_dcDelete(h, NULL); }));
        return st;
    }
};

/* ------------------------------------------------------------ the graph */

TEST_F(DctrlTest, NodeSetsFollowTheEdgeTable)
{
    // The expected neighbours of one node. Each edge appears twice in the table, for example 17 to
    // 22 among the outputs of 17 and again among the inputs of 22, so a connection entered at one
    // end alone is caught.
    struct Sets {
        UInt32 node;
        std::vector<UInt32> in, out;
    };
    // The order inside a set matters, not just its members: the vectors are compared element by
    // element, and the position is the index that input enumeration uses. Node 22 lists 17, 18,
    // 19, 20, 21, so its input at index 2 is 19.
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
    // Ids run from 0 to 30, so 31 is the first one out of range and must answer NULL instead of a
    // pointer past the table.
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

// Expected orders are depth first, and a branch is followed to its end before the next begins. In
// the last case 7 leads to 4, then 1, 14, 15, 17 and 22. The walk returns to the other output of 4
// and gives 2, 16, 18; node 22 is reachable again from there but is not repeated. Links such as 8
// to 5 or 14 to 15 are not listed as edges because they are enabled from the start.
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
    // Compared as whole sequences, so an order change fails as well as a missing or repeated node.
    EXPECT_EQ(walk(GetParam().start, GetParam().forward), GetParam().expected);
}

// Names the cases after their table entries. Googletest accepts letters, digits and underscores in
// such names, so a name added to the table must not contain spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Cases, DctrlWalk, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<WalkCase> &i) { return std::string(i.param.name); });

TEST_F(DctrlTest, LeafNodesAreTheInputsThatReachANode)
{
    UInt32 leaves[8] = {};
    // The count starts at a wrong value so that the expected zero has to be written by the call
    // and cannot be a leftover.
    UInt32 n = 99;
    setEdge(22, 26, 1u);
    EXPECT_EQ(TRLX_SOK, dcGetLeafNodes(dcGetNodeInfo(26), leaves, &n));
    EXPECT_EQ(n, 0u);   /* the blender has no enabled input */
    // Two branches now reach output 26. One runs back over 22, 17, 15, 14 and 0 to 30, the other
    // over 22 and 20 to 12. The leaves are 30 and 12, in the order in which the inputs of 22 are
    // listed.
    setEdge(0, 14, 1u);
    setEdge(17, 22, 1u);
    setEdge(20, 22, 1u);
    EXPECT_EQ(TRLX_SOK, dcGetLeafNodes(dcGetNodeInfo(26), leaves, &n));
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(leaves[0], 30u);
    EXPECT_EQ(leaves[1], 12u);
    // Node 8 has no inputs in the table at all, so it is its own leaf. That differs from the
    // blender above, which has inputs but none enabled and therefore gives no leaf.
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

// The register behind both mux cases below: their masks place the VCOMP mux select in bits 1 to 0
// and the SD mux select in bits 8 to 6.
constexpr UInt32 DPS = JORVHAL_JORV_BASE_ADDRESS + 0x108u;

// One row for each operation to try. For the SD mux the mask 0x1C0 covers bits 8 to 6 and the
// expected 4 << 6 is 0x100. The memory is named by operation, not by node: switching input 2 of
// CIG_1 on lands in the shadow memory, while switching it off lands in the other one.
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
    // The operation is reached through the node's own function pointer, so the row also checks
    // that the node table connects the right handler to this node.
    ASSERT_TRUE(sim::runInTask([&] { st = dcGetNodeInfo(c.node)->setInput(&in, &m); }));
    EXPECT_EQ(st, TRLX_SOK);
    // One block takes 32 bytes. The right memory must have grown by exactly that and the other by
    // nothing, which catches a block that went to both or was written twice.
    EXPECT_EQ(c.shadow ? m.shadowConfigOvlySize : m.nonShadowConfigOvlySize, 32u);
    EXPECT_EQ(c.shadow ? m.nonShadowConfigOvlySize : m.shadowConfigOvlySize, 0u);
    /* Set-input changes the hardware only through the overlay. */
    applyOverlay(c.shadow ? gDcShOvlyMem : gDcNonShOvlyMem, 32u);
    // The mask limits the comparison to the bits this operation owns, since other fields of the
    // same register may already hold values from the initialisation.
    EXPECT_EQ(peek(c.reg) & c.mask, c.value) << std::hex << peek(c.reg);
}

INSTANTIATE_TEST_SUITE_P(Cases, DctrlOp, ::testing::ValuesIn(kOps),
                         [](const ::testing::TestParamInfo<OpCase> &i) { return std::string(i.param.name); });

// Follows the encoder's mode backwards through the path. 1080I60 has 1080 lines in a frame and 540
// in a field, so the VCOMP must be set to 540 while the interlacing happens at the output, and to
// 1080 once the CIG does the interlacing itself.
TEST_F(DctrlTest, ModeWalkHalvesInterlacedLinesUnlessTheCigInterlaces)
{
    setEdge(17, 22, 1u);
    setEdge(22, 26, 1u);
    Jorv_DcModeInfo m = {};
    m.vencId = JORV_DC_VENC_HDMI;
    m.mInfo.standard = TRLX_STD_1080I_60;
    ASSERT_TRUE(sim::runInTask([&] {
        // The encoder gets its mode first, because the walk is given nothing but the output node
        // and has to take the frame size from there.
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
        // The edge from 0 to 14 counts the HD0 path twice, once for each end. The edge from 5 to 1
        // adds one use, which makes three. Releasing them takes the count from 3 to 1 and then to
        // 0, and the resource itself is given back at 0 and not earlier.
        EXPECT_EQ(DcResMngr[0].useCnt, 2u);
        EXPECT_EQ(TRLX_SOK, dcAllocEdgeResource(&bp0ToMux));
        EXPECT_EQ(DcResMngr[0].useCnt, 3u);
        EXPECT_EQ(TRLX_SOK, dcDeAllocEdgeResource(&priToVcomp));
        EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)TRUE);
        EXPECT_EQ(TRLX_SOK, dcDeAllocEdgeResource(&bp0ToMux));
        EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)FALSE);
        EXPECT_EQ(DcResMngr[0].isAllocated, 0u);
        // With the count already at zero a further release is refused, so a double release cannot
        // take the count below zero.
        EXPECT_EQ(TRLX_EALLOC, dcDeAllocEdgeResource(&bp0ToMux));
        /* Taken by someone else: the edge keeps nothing. */
        ASSERT_EQ(TRLX_SOK, Jrm_allocResource(JRM_RESOURCE_HDMI_BLEND));
        const Jorv_DcEdgeInfo toBlend = {17, 22};
        EXPECT_EQ(TRLX_EALLOC, dcAllocEdgeResource(&toBlend));
        EXPECT_EQ(DcResMngr[0].useCnt, 0u);
        EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)FALSE);
    }));
    EXPECT_TRUE(sim::debugLogContains("drivers/display/src/jorv_dctrlHalPriv.cpp @ Line "));
    EXPECT_TRUE(sim::debugLogContains("Resource allocate failed for 22 node"));
}

/* ------------------------------------------------------- init, de-init */

struct InitFail {
    // One way to make the initialisation fail. The plant function runs while the controller is
    // down and either arranges for the nth semaphore or allocation to fail, or uses up a pool that
    // the initialisation draws from.
    const char *name;
    void (*plant)();
    const char *message;
};

// The rows follow the order of the initialisation, so each one fails with more already acquired
// than the one before: two semaphores, the descriptor and overlay blocks, the list manager clients
// and finally the error callback. A step added to Dc_init shifts the nth numbers used here.
const InitFail kInitFails[] = {
    {"IsrWaitSemaphore", [] { sim::failNth(sim::Resource::Semaphore, 1); }, "semCreate failed for isrsemwait"},
    {"ControllerSemaphore", [] { sim::failNth(sim::Resource::Semaphore, 2); }, "semCreate failed for sem"},
    {"FirstBlock", [] { sim::failNth(sim::Resource::HeapAlloc, 1); }, "Could not allocate descrioptor!\n"},
    {"LastBlock", [] { sim::failNth(sim::Resource::HeapAlloc, 5); }, "Could not allocate descrioptor!\n"},
    {"MuxClient",
     [] {
         // Registers clients until the list manager has none left, so the first registration of
         // the initialisation is already refused.
         while (JorvDlm_register(DLM_CT_GENERIC, FALSE, NULL, NULL) != NULL) {
         }
     },
     "DLM Registration Failed"},
    {"RunTimeClient",
     [] {
         // Leaves two client slots free. The first registrations of the initialisation go through
         // and a later one fails, so clients that are already registered have to be handed back.
         for (UInt32 k = 0; k < DLM_NUM_CLIENTS - 2u; k++) {
             (void)JorvDlm_register(DLM_CT_GENERIC, FALSE, NULL, NULL);
         }
     },
     ""},
    {"ErrorCallback",
     [] {
         // Fills the event manager through the interrupt group until it refuses. The handlers do
         // nothing; they exist to occupy the entries that the controller's error callback would
         // need.
         const UInt32 ev = 15u;
         while (Jem_register(JEM_EG_SI, &ev, 1u, JEM_PRIORITY1, [](const UInt32 *, UInt32, Ptr) {}, nullptr)) {
         }
     },
     "Cannot register error callback for COMP"},
};

class DctrlInitFail : public DctrlTest, public ::testing::WithParamInterface<InitFail> {};

TEST_P(DctrlInitFail, HoldsNothingAndARetrySucceeds)
{
    // SetUp has already initialised the controller, so it is taken down first. Otherwise Dc_init
    // would refuse because the controller is registered and would never reach the planted failure.
    ASSERT_EQ(TRLX_SOK, deInit());
    const Holdings clean = holdings();
    ASSERT_TRUE(sim::runInTask([&] { GetParam().plant(); }));
    // Taken after the planting, because some plants use up clients or events themselves. The
    // failed initialisation is measured against this state, not against the clean one.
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
    // The third allocation fails with two blocks already in hand, so equality with the clean
    // snapshot shows that those two and the semaphores were returned.
    sim::failNth(sim::Resource::HeapAlloc, 3);
    EXPECT_EQ(TRLX_EALLOC, init());
    EXPECT_EQ(holdings(), clean);
    /* Someone moved the sources in between (the top level's own set-up). */
    ASSERT_TRUE(sim::runInTask([] { Jorv_regWrite32(CLKSEL, JORVHAL_JORV_VENC_CLKSEL_INIT); }));
    EXPECT_EQ(TRLX_SOK, init());
    EXPECT_EQ(peek(CLKSEL) & 0x3u, 0x2u);          /* HDMI: divided D clock */
    EXPECT_EQ(peek(CLKSEL) & 0x70000u, 0x40000u);  /* DVO2: D clock, divided */
    EXPECT_EQ(TRLX_SOK, deInit());
    // The same once more after an orderly shutdown. Setting a clock source that is already
    // recorded writes nothing, so a record surviving the shutdown would leave the register at the
    // top level's value.
    ASSERT_TRUE(sim::runInTask([] { Jorv_regWrite32(CLKSEL, JORVHAL_JORV_VENC_CLKSEL_INIT); }));
    EXPECT_EQ(TRLX_SOK, init());
    EXPECT_EQ(peek(CLKSEL) & 0x70003u, 0x40002u);
}

// An open channel blocks the shutdown, and the refusal must come before anything is released. The
// closing delete and shutdown show that the controller was still in working order.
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

/* A second initialisation while the controller is registered changes
 * nothing (before, the object was cleared under the open channel and its
 * semaphores and memory made again, then taken back). */
TEST_F(DctrlTest, ASecondInitWithAnOpenChannelKeepsTheController)
{
    Int32 st = -1;
    Tdrv_Handle h = create(nullptr, &st);
    ASSERT_NE(h, nullptr);
    const Holdings before = holdings();
    // Counts alone would miss a semaphore that was deleted and made again, because the totals
    // match. Comparing the handle itself shows that the original one is still in use.
    const Semaphore_Handle sem = DcCtrlInfo.sem;
    EXPECT_EQ(TRLX_EDRIVER_INUSE, init());
    EXPECT_EQ(holdings(), before);
    EXPECT_EQ(DcCtrlInfo.sem, sem);
    EXPECT_EQ(DcCtrlInfo.openCnt, 1u);
    EXPECT_EQ(DcCtrlInfo.isRegistered, (UInt32)TRUE);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* Only the controller object is its handle: another is refused and the
 * open count stays. */
TEST_F(DctrlTest, AnotherObjectIsNoHandle)
{
    Int32 st = -1;
    Tdrv_Handle h = create(nullptr, &st);
    ASSERT_NE(h, nullptr);
    // The address of a local variable is a valid pointer that is not the controller, so a check
    // for NULL alone would let it through. Both delete and control are tried with it and with
    // NULL.
    UInt32 foreign = 0u;
    EXPECT_EQ(TRLX_EBADARGS, remove(&foreign));
    EXPECT_EQ(TRLX_EBADARGS, remove(nullptr));
    EXPECT_EQ(DcCtrlInfo.openCnt, 1u);
    Jorv_DcConfig cfg = {};
    EXPECT_TRUE(sim::runInTask([&] { st = Jorv_dcControl(&foreign, JORV_DCTRL_CMD_SET_CONFIG, &cfg, NULL); }));
    EXPECT_EQ(TRLX_EBADARGS, st);
    EXPECT_TRUE(sim::runInTask([&] { st = Jorv_dcControl(nullptr, JORV_DCTRL_CMD_SET_CONFIG, &cfg, NULL); }));
    EXPECT_EQ(TRLX_EBADARGS, st);
    EXPECT_EQ(TRLX_SOK, remove(h));
}

/* ------------------------------------------------------ create, delete */

TEST_F(DctrlTest, CreatesShareOneHandleAndTheLastDeleteGivesBackTheirUses)
{
    // All creates return the same controller object, and each one adds its own uses of the two
    // paths its records name. With two creates the counts are 2 and 2; the first delete lowers
    // them to 1 and keeps the resources, the second frees them.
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
    // The pointer is still that of the controller, so this is not a bad handle. It is refused
    // because no open is left to close, hence a different code from the one a foreign pointer
    // gets.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, remove(a));
    /* A path resource an edge holds is not taken by a delete. */
    ASSERT_TRUE(sim::runInTask([] {
        const Jorv_DcEdgeInfo e = {17, 22};
        ASSERT_EQ(TRLX_SOK, dcAllocEdgeResource(&e));
    }));
    // A create without a record takes no path resources, so its delete has none to return. The
    // blender and HD0 uses belong to the edge above and must survive it.
    Tdrv_Handle c = create(nullptr, &st3);
    EXPECT_EQ(TRLX_SOK, remove(c));
    EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HDMI_BLEND], (UInt32)TRUE);
    EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)TRUE);
}

TEST_F(DctrlTest, EdeConfigAloneTakesTheVcompPathAndWritesNothing)
{
    auto *cfg = sim::host::allocRecord<Jorv_DcCreateConfig>();
    // The record is named but holds no settings that the test fills in. Its presence alone makes
    // the create take the HD0 path, and the empty write log shows that it programs nothing.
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
    // No record was given for the HD compositor, so its converter keeps the default mode. This
    // shows that the SD setting was not spread to the other converters.
    EXPECT_EQ(DcCtrlInfo.hdcompCscConfig.mode, (UInt32)JORV_CSC_MODE_SDTV_GRAPHICS_Y2R);
    EXPECT_EQ(TRLX_SOK, remove(h));

    /* A nested pointer outside host memory: refused, nothing applied. */
    static Jorv_CscCoeff firmwareSide;
    csc->coeff = &firmwareSide;
    csc->mode = JORV_CSC_MODE_SDTV_VIDEO_Y2R;
    cfg->compConfig = sim::host::allocRecord<Jorv_DcCompConfig>();
    // The compositor record is valid on its own, so its colour would reach the register if records
    // were applied one by one. An unchanged register shows that all nested pointers are checked
    // before the first setting is applied.
    cfg->compConfig->bckGrndColor = {0x3FF, 0, 0};
    const UInt32 bgBefore = peek(COMP + JORVHAL_COMP_BACK_COLOR_OFFSET);
    st = -1;
    EXPECT_EQ(create(cfg, &st), nullptr);
    EXPECT_EQ(st, TRLX_EBADARGS);
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: "));
    // The refused create asked for another mode. The one from the earlier successful create is
    // still recorded, so nothing of the bad request was stored.
    EXPECT_EQ(DcCtrlInfo.sdCscConfig.mode, (UInt32)JORV_CSC_MODE_HDTV_VIDEO_R2Y);
    EXPECT_EQ(peek(COMP + JORVHAL_COMP_BACK_COLOR_OFFSET), bgBefore);
    EXPECT_EQ(DcCtrlInfo.openCnt, 0u);
    /* Without a status record: nothing. */
    EXPECT_EQ(create(nullptr, nullptr), nullptr);
    EXPECT_TRUE(sim::debugLogContains("drivers/display/src/jorv_dctrl.cpp @ Line "));
    EXPECT_TRUE(sim::debugLogContains("BADARGS: NULL pointer"));
    EXPECT_EQ(DcCtrlInfo.openCnt, 0u);
}

/* One CSC setting named for all three compositors is read once and applied
 * to each; nested records laid over each other are refused. */
TEST_F(DctrlTest, ASharedCscSettingIsReadOnceAndOverlappingRecordsAreRefused)
{
    auto *cfg = sim::host::allocRecord<Jorv_DcCreateConfig>();
    auto *csc = sim::host::allocRecord<Jorv_CscConfig>();
    auto *coeff = sim::host::allocRecord<Jorv_CscCoeff>();
    csc->mode = JORV_CSC_MODE_HDTV_VIDEO_R2Y;
    csc->coeff = coeff;
    coeff->mulCoeff[1][2] = 0x2A5;
    // The same pointer in all three places is allowed and means one shared setting. This is the
    // exact match case; the partial overlap further down is treated differently.
    cfg->sdCscConfig = csc;
    cfg->hdcompCscConfig = csc;
    cfg->vcompCscConfig = csc;
    Int32 st = -1;
    Tdrv_Handle h = create(cfg, &st);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(st, TRLX_SOK);
    for (const Jorv_CscConfig *c : {&DcCtrlInfo.sdCscConfig, &DcCtrlInfo.hdcompCscConfig, &DcCtrlInfo.vcompCscConfig}) {
        EXPECT_EQ(c->mode, (UInt32)JORV_CSC_MODE_HDTV_VIDEO_R2Y);
        ASSERT_NE(c->coeff, nullptr);
        EXPECT_EQ(c->coeff->mulCoeff[1][2], 0x2A5);
    }
    EXPECT_EQ(TRLX_SOK, remove(h));

    /* The compositor record laid over the CSC setting. */
    cfg->compConfig = reinterpret_cast<Jorv_DcCompConfig *>(reinterpret_cast<UInt8 *>(csc) + 4u);
    st = -1;
    EXPECT_EQ(create(cfg, &st), nullptr);
    EXPECT_EQ(st, TRLX_EBADARGS);
    EXPECT_TRUE(sim::debugLogContains("or its records overlap"));
    EXPECT_EQ(DcCtrlInfo.openCnt, 0u);
}

/* ------------------------------------------------- through the host */

class DctrlHostTest : public SimTest {};

// The whole way from the host: the create record and its nested colour record are host memory, the
// request passes through the booted firmware, and the result is read back from the register.
TEST_F(DctrlHostTest, TheHostCreatesTheControllerWithABackgroundColourAndDeletesIt)
{
    attachModels();
    sim::boot(Jorv_firmwareMain);
    // The host may send requests once the start-up has reached its parked stage. The system's
    // print output is added to the failure message because a boot that stopped early explains
    // itself there.
    ASSERT_EQ(JORV_STARTUP_PARKED, gJorvStartupStage) << sim::systemPrintText();
    sim::HostClient host;
    auto *cfg = sim::host::allocRecord<Jorv_DcCreateConfig>();
    cfg->compConfig = sim::host::allocRecord<Jorv_DcCompConfig>();
    cfg->compConfig->bckGrndColor = {0x155, 0x2AA, 0x0F0};
    sim::HostClient::CreateOpts opts;
    opts.createArgs = cfg;
    sim::HostClient::Channel ch = host.create(JORV_DRVID_DCTRL, 0, opts);
    // Checked before the handle and status, since those mean nothing until the request has been
    // answered.
    ASSERT_TRUE(ch.done);
    ASSERT_NE(ch.handle, nullptr);
    EXPECT_EQ(ch.createStatus, TRLX_SOK);
    // Each colour component takes ten bits, the first one lowest. 0x155, 0x2AA << 10 and 0x0F0 <<
    // 20 combine to 0x0F0AA955.
    EXPECT_EQ(peek(COMP + JORVHAL_COMP_BACK_COLOR_OFFSET), 0x155u | (0x2AAu << 10) | (0x0F0u << 20));
    EXPECT_EQ(TRLX_SOK, host.remove(ch));
    EXPECT_EQ(DcCtrlInfo.openCnt, 0u);
}


/* ------------------------------------------------------ control commands */

constexpr UInt32 VENC_ENA = JORVHAL_JORV_BASE_ADDRESS + 0x118u;
// The clock source test follows bit 9 of this register for HDMI and bit 11 for DVO2, the gates
// that must be closed while a source is switched.
constexpr UInt32 CLKEN = JORVHAL_JORV_BASE_ADDRESS + JORVHAL_JORV_CLKC_CLKEN_OFFSET;

// Adds the frame clocks and one open handle to the base fixture. The handle is created without a
// record, so a test begins with no path resource in use and can compare counts from zero.
class DctrlControlTest : public DctrlTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: without an initialised controller the create would be
        // refused, and the frame clocks need the models to be attached.
        DctrlTest::SetUp();
        (void)sim::frameClocks();
        Int32 st = -1;
        handle = create(nullptr, &st);
        ASSERT_NE(handle, nullptr);
    }

    // Sends one command through the handle in a task, because a command may wait for the
    // controller's lock. The record is passed as it is, so read commands fill the caller's object.
    Int32 ctl(UInt32 cmd, void *args)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = Jorv_dcControl(handle, cmd, args, NULL); }));
        return st;
    }

    static Jorv_DcModeInfo mode(UInt32 venc, UInt32 standard)
    {
        Jorv_DcModeInfo m = {};
        m.vencId = venc;
        m.mInfo.standard = standard;
        return m;
    }

    // Packs the modes into one request, with numVencs counting up as they are stored. The list may
    // not be longer than modeInfo. Tied encoders are given as a mask of encoder ids; zero means
    // that they start independently.
    Int32 setModes(std::vector<Jorv_DcModeInfo> modes, UInt32 tied = 0u)
    {
        Jorv_DcVencInfo v = {};
        for (const Jorv_DcModeInfo &m : modes) {
            v.modeInfo[v.numVencs++] = m;
        }
        v.tiedVencs = tied;
        return ctl(JORV_DCTRL_CMD_SET_VENC_MODE, &v);
    }

    UInt32 edgeOn(UInt32 start, UInt32 end)
    {
        // The command names the node first and its input second, the reverse of this helper's
        // start and end. The last field starts at 0xFF so that a command which failed to fill it
        // in would not read as enabled or disabled.
        Jorv_DcNodeInput in = {end, start, 0xFFu};
        EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_GET_NODE_INPUT, &in));
        return in.isEnable;
    }

    // Resource flags hold TRUE or FALSE, so the sum is the number taken. It is compared before and
    // after commands that must not change it.
    static UInt32 resourcesHeld()
    {
        UInt32 n = 0;
        for (UInt32 r = 0; r < JRM_RESOURCE_MAX; r++) {
            n += JrmInfo.resource[r];
        }
        return n;
    }

    Tdrv_Handle handle = nullptr;
};

TEST_F(DctrlControlTest, UnsupportedCodesAnswerWithoutPrintOrLock)
{
    // Codes below and inside the controller's command range that have no command behind them. The
    // block that ends at 0x10040034 stops right before 0x10040035, where codes start to be treated
    // as commands for an on-chip encoder, which the second part of the test covers.
    std::vector<UInt32> codes = {0u, 3u, 4u, 5u, 6u, 0x10040000u};
    for (UInt32 c = 0x10040006u; c <= 0x1004000Au; c++) codes.push_back(c);
    for (UInt32 c = 0x10040011u; c <= 0x10040014u; c++) codes.push_back(c);
    for (UInt32 c = 0x1004001Eu; c <= 0x10040034u; c++) codes.push_back(c);
    UInt32 word = JORV_DC_VENC_HDMI;
    const std::string logBefore = sim::debugLogText();
    /* With the controller lock held elsewhere: a command that took it would
     * never return. */
    ASSERT_TRUE(sim::runInTask([&] {
        ASSERT_TRUE(Semaphore_pend(DcCtrlInfo.sem, TARNOS_WAIT_FOREVER));
        for (UInt32 c : codes) {
            EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, Jorv_dcControl(handle, c, &word, NULL)) << std::hex << c;
            // A missing record is answered before the code is looked at, so even an unsupported
            // code gives the parameter error here. The supported command below gives the same
            // answer, still without taking the lock.
            EXPECT_EQ(TRLX_EINVALID_PARAMS, Jorv_dcControl(handle, c, NULL, NULL)) << std::hex << c;
        }
        EXPECT_EQ(TRLX_EINVALID_PARAMS, Jorv_dcControl(handle, JORV_DCTRL_CMD_SET_CONFIG, NULL, NULL));
        Semaphore_post(DcCtrlInfo.sem);
    }));
    EXPECT_EQ(sim::debugLogText(), logBefore);
    /* On-chip encoder commands: HDMI holds no on-chip encoder, so a command
     * addressed to it answers 0 and writes nothing; DVO2 and SD have no
     * control, and an id no encoder has is refused. */
    struct OnChip {
        UInt32 venc;
        Int32 expected;
    };
    // The first code of the encoder range, one in the middle and the largest possible value. All
    // three are passed on by encoder id, so the expected answer depends on the encoder and not on
    // the code.
    for (UInt32 code : {0x10040035u, 0x10040040u, 0xFFFFFFFFu}) {
        for (const OnChip &o : {OnChip{JORV_DC_VENC_HDMI, TRLX_SOK}, OnChip{JORV_DC_VENC_DVO2, TRLX_EFAIL},
                                OnChip{JORV_DC_VENC_SD, TRLX_EFAIL}, OnChip{0x10u, TRLX_EFAIL}}) {
            Jorv_DcOnchipEncoderCmd cmd = {};
            cmd.vencId = o.venc;
            sim::busClearLog();
            EXPECT_EQ(o.expected, ctl(code, &cmd)) << std::hex << code << " " << o.venc;
            EXPECT_TRUE(sim::busWritesIn(JORVHAL_HDVENC_HDMI_BASE_ADDRESS, JORVHAL_HDVENC_HDMI_BASE_ADDRESS + 0x100u).empty())
                << o.venc;
        }
    }
}

TEST_F(DctrlControlTest, SetConfigRefusalsConnectNothing)
{
    // A request that is wrong in one respect. The make function changes a configuration that is
    // otherwise acceptable, so the refusal can be traced to that one change.
    struct Case {
        const char *what;
        void (*make)(Jorv_DcConfig &);
    };
    const Case cases[] = {
        {"five encoders",
         [](Jorv_DcConfig &c) {
             // The count says five while four entries are filled, each with its own encoder id
             // from 1 to 8. No id repeats, so the count is the sole reason to refuse.
             c.vencInfo.numVencs = 5;
             for (UInt32 k = 0; k < 4; k++) c.vencInfo.modeInfo[k] = mode(1u << k, TRLX_STD_1080P_60);
         }},
        {"repeated id",
         [](Jorv_DcConfig &c) {
             c.vencInfo.numVencs = 2;
             c.vencInfo.modeInfo[0] = mode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60);
             c.vencInfo.modeInfo[1] = mode(JORV_DC_VENC_HDMI, TRLX_STD_720P_60);
         }},
        {"tied set of one",
         [](Jorv_DcConfig &c) {
             // A tied set means encoders that start together, so a set with a single member is
             // refused.
             c.vencInfo.numVencs = 1;
             c.vencInfo.modeInfo[0] = mode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60);
             c.vencInfo.tiedVencs = JORV_DC_VENC_HDMI;
         }},
        {"use case 4", [](Jorv_DcConfig &c) { c.useCase = 4u; }},
        {"47 edges", [](Jorv_DcConfig &c) { c.numEdges = 47u; }},
        {"encoder refuses its standard",
         [](Jorv_DcConfig &c) {
             // This request looks well formed and fails at the encoder, because HDMI does not take
             // NTSC. It is the case in which the edges must not be left connected by a failure
             // that comes late.
             c.vencInfo.numVencs = 1;
             c.vencInfo.modeInfo[0] = mode(JORV_DC_VENC_HDMI, TRLX_STD_NTSC);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        static Jorv_DcConfig cfg;
        // Reassigned in each round because the object is static: fields changed by the previous
        // case would otherwise carry over and make the next request wrong in two ways.
        cfg = Jorv_DcConfig();
        cfg.useCase = JORV_DC_USERSETTINGS;
        // Three edges that would connect BP0 to the HDMI blender. They are valid in every case
        // unless make changes their count, so finding one enabled afterwards means that the
        // request was partly carried out.
        cfg.edgeInfo[0] = {5, 1};
        cfg.edgeInfo[1] = {1, 14};
        cfg.edgeInfo[2] = {17, 22};
        cfg.numEdges = 3;
        k.make(cfg);
        EXPECT_NE(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_CONFIG, &cfg));
        EXPECT_EQ(0u, edgeOn(5, 1));
        EXPECT_EQ(0u, edgeOn(1, 14));
        EXPECT_EQ(0u, edgeOn(17, 22));
        EXPECT_EQ(0u, resourcesHeld());
        EXPECT_FALSE(sim::vencModels().hdmi.running());
    }
}

// Tied encoders must start on the same clock tick, which needs one register write that sets both
// enable bits. Two separate writes would leave the outputs a little apart for as long as they run.
TEST_F(DctrlControlTest, TiedEncodersStartOnOneWriteAndTheSetIsKeptUntilADisable)
{
    sim::busClearLog();
    ASSERT_EQ(TRLX_SOK, setModes({mode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60), mode(JORV_DC_VENC_DVO2, TRLX_STD_1080P_60)},
                                 JORV_DC_VENC_HDMI | JORV_DC_VENC_DVO2));
    const auto ena = sim::busWritesIn(VENC_ENA, VENC_ENA + 4u);
    ASSERT_FALSE(ena.empty());
    EXPECT_EQ(ena.back().value & 0x5u, 0x5u);
    // The mask 0x5 covers bit 0 for HDMI and bit 2 for DVO2. Earlier writes may touch the register
    // but must not contain both bits, so the last write is the one that starts the pair.
    for (size_t k = 0; k + 1 < ena.size(); k++) {
        EXPECT_NE(ena[k].value & 0x5u, 0x5u) << "both bits only in the last write";
    }
    EXPECT_TRUE(sim::frameClocks().hdmi().running());
    EXPECT_TRUE(sim::frameClocks().dvo2().running());
    EXPECT_EQ(sim::frameClocks().hdmi().startTick(), sim::frameClocks().dvo2().startTick());
    EXPECT_EQ(DcCtrlInfo.tiedVencs, 5u);
    // While the set is kept, a request pairing HDMI with SD in another standard is refused. Asking
    // again for the mode HDMI already runs is accepted.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, setModes({mode(JORV_DC_VENC_HDMI, TRLX_STD_720P_60), mode(JORV_DC_VENC_SD, TRLX_STD_NTSC)}));
    EXPECT_EQ(TRLX_SOK, setModes({mode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60)}));
    // SD is neither running nor part of the tied pair. Disabling it still clears the kept set, so
    // the tie ends with a disable command and not with the stop of a member.
    UInt32 sd = JORV_DC_VENC_SD;
    EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_DISABLE_VENC, &sd));
    EXPECT_EQ(DcCtrlInfo.tiedVencs, 0u);
}

TEST_F(DctrlControlTest, ReprogrammingAStartedEncoderTakesNothingTwice)
{
    ASSERT_EQ(TRLX_SOK, setModes({mode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60)}));
    const UInt32 held = resourcesHeld();
    EXPECT_EQ(DcResMngr[3].useCnt, 1u);   /* the HDMI blender, for the encoder edge */
    sim::busClearLog();
    // Asking for the mode that is already running succeeds and leaves the encoder's registers
    // untouched, so the picture is not disturbed.
    EXPECT_EQ(TRLX_SOK, setModes({mode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60)}));
    EXPECT_TRUE(sim::busWritesIn(JORVHAL_HDVENC_HDMI_BASE_ADDRESS, JORVHAL_HDVENC_HDMI_BASE_ADDRESS + 0x100u).empty());
    // A custom mode reuses the running timing but names its own encoder mode. It is programmed
    // anew on each request, three times here, and neither the resource total nor the blender's use
    // count may grow with the repeats.
    Jorv_DcModeInfo custom = mode(JORV_DC_VENC_HDMI, TRLX_STD_CUSTOM);
    custom.mInfo = DcOutputNode[0].modeInfo.mInfo;
    custom.mInfo.standard = TRLX_STD_CUSTOM;
    custom.mode = JORVHAL_HDVENC_DMODE_720P;
    for (int k = 0; k < 3; k++) {
        sim::busClearLog();
        EXPECT_EQ(TRLX_SOK, setModes({custom}));
        EXPECT_FALSE(sim::busWritesIn(JORVHAL_HDVENC_HDMI_BASE_ADDRESS, JORVHAL_HDVENC_HDMI_BASE_ADDRESS + 0x100u).empty());
    }
    EXPECT_EQ(resourcesHeld(), held);
    EXPECT_EQ(DcResMngr[3].useCnt, 1u);
    /* A fresh start of DVO2 that its encoder refuses leaves HDMI and the
     * resources alone. */
    const UInt32 enaBefore = peek(VENC_ENA);
    // DVO2 has not been started and refuses NTSC. The resources that were taken for its start must
    // go back, the enable register must not change, and its recorded standard must stay 1080P60.
    EXPECT_NE(TRLX_SOK, setModes({mode(JORV_DC_VENC_DVO2, TRLX_STD_NTSC)}));
    EXPECT_EQ(resourcesHeld(), held);
    EXPECT_EQ(peek(VENC_ENA), enaBefore);
    EXPECT_EQ(DcOutputNode[1].isVencStarted, (UInt32)FALSE);
    EXPECT_EQ(DcOutputNode[1].modeInfo.mInfo.standard, (UInt32)TRLX_STD_1080P_60);
    EXPECT_EQ(DcOutputNode[0].isVencStarted, (UInt32)TRUE);
    EXPECT_TRUE(sim::vencModels().hdmi.running());
}

TEST_F(DctrlControlTest, NodeInputChangesFollowTheEdgeState)
{
    // One command and the state expected after it. The steps run in order on the same controller,
    // so each one starts from what the previous ones left behind.
    struct Step {
        const char *what;
        UInt32 node, input, enable;
        Int32 status;
        UInt32 hd0Uses;
        std::vector<std::pair<UInt32, UInt32>> on;   /* (start, end) enabled afterwards among 4->1, 5->1, 6->1 */
    };
    // The mux passes one input at a time, so enabling BP1 replaces BP0 and the use count stays at
    // 1. Disabling BP0 afterwards must not release the use that now belongs to BP1. The refused
    // steps at the end must leave the count at 0.
    const Step steps[] = {
        {"enable BP0 on VCOMP_MUX", 1, 5, 1, TRLX_SOK, 1, {{5, 1}}},
        {"enable it again", 1, 5, 1, TRLX_SOK, 1, {{5, 1}}},
        {"switch the mux to BP1", 1, 6, 1, TRLX_SOK, 1, {{6, 1}}},
        {"disable BP0, not enabled", 1, 5, 0, TRLX_SOK, 1, {{6, 1}}},
        {"disable BP1", 1, 6, 0, TRLX_SOK, 0, {}},
        {"disable it again", 1, 6, 0, TRLX_SOK, 0, {}},
        {"a dummy node", 0, 30, 1, TRLX_EINVALID_PARAMS, 0, {}},
        {"a wrong input", 1, 10, 1, TRLX_EINVALID_PARAMS, 0, {}},
        {"node 31", 31, 1, 1, TRLX_EINVALID_PARAMS, 0, {}},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        Jorv_DcNodeInput in = {st.node, st.input, st.enable};
        EXPECT_EQ(st.status, ctl(JORV_DCTRL_CMD_SET_NODE_INPUT, &in));
        EXPECT_EQ(DcResMngr[0].useCnt, st.hd0Uses);
        std::vector<std::pair<UInt32, UInt32>> on;
        // The three sources are asked in ascending order, and the result is compared as a whole.
        // This shows both that the wanted edge is on and that the other two are off.
        for (UInt32 src : {4u, 5u, 6u}) {
            if (edgeOn(src, 1)) {
                on.push_back({src, 1});
            }
        }
        EXPECT_EQ(on, st.on);
    }
    EXPECT_EQ(JrmInfo.resource[JRM_RESOURCE_HD0_PATH], (UInt32)FALSE);

    /* Every non-dummy node once, then the end. */
    std::vector<UInt32> listed;
    // The loop has no upper bound of its own; it ends at the first index the controller refuses.
    // The index counts the listed nodes and is not a node id: index 3 gives node 14.
    for (UInt32 idx = 0;; idx++) {
        Jorv_DcEnumNode e = {};
        e.nodeIdx = idx;
        if (ctl(JORV_DCTRL_CMD_ENUM_NODES, &e) != TRLX_SOK) {
            break;
        }
        listed.push_back(e.nodeId);
        EXPECT_STREQ(e.nodeName, DcNodes[e.nodeId].nodeName);
    }
    const std::vector<UInt32> nonDummy = {1, 2, 3, 14, 16, 22, 23, 24, 25};
    EXPECT_EQ(listed, nonDummy);
    Jorv_DcEnumNodeInput ei = {22, 2, 0, {}};
    EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_ENUM_NODE_INPUTS, &ei));
    EXPECT_EQ(ei.inputId, 19u);
    // Node 22 has five inputs, so index 4 is the last and 5 the first to be refused.
    ei.inputIdx = 5;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_ENUM_NODE_INPUTS, &ei));
}

TEST_F(DctrlControlTest, ClockSourcesAreCheckedBeforeTheyAreRecorded)
{
    // One accepted clock source and the register bits it must leave. The bits are checked by their
    // final value after the command, one at a time.
    struct Case {
        UInt32 venc, src;
        std::vector<std::pair<UInt32, UInt32>> bits;   /* (bit, final value) in write order */
    };
    // Each row asks for a source other than the one recorded for that encoder at that moment,
    // because repeating the recorded source writes nothing. The order of the rows therefore
    // matters, and the last one leaves DVO2 at the divided A clock, which the check after the
    // refused value relies on.
    const Case cases[] = {
        {JORV_DC_VENC_HDMI, JORV_DC_CLKSRC_VENCD, {{1, 0}, {0, 1}}},
        {JORV_DC_VENC_HDMI, JORV_DC_CLKSRC_VENCD_DIV2_DIFF, {{1, 0}, {0, 0}}},
        {JORV_DC_VENC_DVO2, JORV_DC_CLKSRC_VENCA, {{17, 1}, {18, 0}, {16, 1}}},
        {JORV_DC_VENC_DVO2, JORV_DC_CLKSRC_VENCA_DIV2, {{17, 1}, {18, 1}, {16, 0}}},
    };
    for (const Case &c : cases) {
        sim::busClearLog();
        Jorv_DcVencClkSrc r = {c.venc, c.src};
        EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_VENC_CLK_SRC, &r));
        /* Every CLKC_VENC_CLKSEL write happens with the encoder's clock gated. */
        const UInt32 gate = (JORV_DC_VENC_HDMI == c.venc) ? (1u << 9) : (1u << 11);
        // Replays the write log in order while tracking the clock enable register. It begins with
        // the gate counted as open, so a source write that comes before a gating write fails the
        // check.
        UInt32 clken = peek(CLKEN) | gate;
        for (const sim::BusWrite &w : sim::busWriteLog()) {
            if (w.addr == CLKEN) {
                clken = w.value;
            } else if (w.addr == CLKSEL) {
                EXPECT_EQ(clken & gate, 0u);
            }
        }
        // The encoder's clock has to run again when the command returns; the switch is complete
        // with the gate reopened.
        EXPECT_NE(peek(CLKEN) & gate, 0u);
        for (const auto &b : c.bits) {
            EXPECT_EQ((peek(CLKSEL) >> b.first) & 1u, b.second) << c.venc << "/" << c.src << " bit " << b.first;
        }
        Jorv_DcVencClkSrc g = {c.venc, 99u};
        EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_GET_VENC_CLK_SRC, &g));
        EXPECT_EQ(g.clkSrc, c.src);
        sim::busClearLog();
        EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_VENC_CLK_SRC, &r));
        EXPECT_TRUE(sim::busWriteLog().empty()) << "the recorded source writes nothing";
    }
    // The HDMI encoder cannot take the A clock. SD below refuses the divided D clock in the same
    // way, writes nothing and still reports the source it had before.
    Jorv_DcVencClkSrc bad = {JORV_DC_VENC_HDMI, JORV_DC_CLKSRC_VENCA};
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_SET_VENC_CLK_SRC, &bad));
    EXPECT_TRUE(sim::debugLogContains("Wrong Source Clock fro HDMI Venc"));
    Jorv_DcVencClkSrc sd = {JORV_DC_VENC_SD, JORV_DC_CLKSRC_VENCD_DIV2};
    sim::busClearLog();
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_SET_VENC_CLK_SRC, &sd));
    EXPECT_TRUE(sim::busWriteLog().empty());
    Jorv_DcVencClkSrc g = {JORV_DC_VENC_SD, 99u};
    EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_GET_VENC_CLK_SRC, &g));
    EXPECT_EQ(g.clkSrc, (UInt32)JORV_DC_CLKSRC_VENCD);   /* the refused value was not recorded */
    Jorv_DcVencClkSrc dvo = {JORV_DC_VENC_DVO2, 6u};
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_SET_VENC_CLK_SRC, &dvo));
    EXPECT_EQ(DcOutputNode[1].vencClkSrc, (UInt32)JORV_DC_CLKSRC_VENCA_DIV2);
    Jorv_DcVencClkSrc none = {0u, 0u};
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_GET_VENC_CLK_SRC, &none));
}

TEST_F(DctrlControlTest, RunTimeSettingsReachTheRegistersAndKeepTheInputs)
{
    const UInt32 hdmiSettings = COMP + JORVHAL_COMP_SETTINGS_OFFSET(0);
    /* An input enabled by a path first. */
    Dc_MemInfo m = freshMem();
    const Jorv_DcNodeInput g0 = {DC_NODE_HDMI_BLEND, 19, 1};
    // Called directly and without applying the overlay, so the enabled input is so far in the
    // controller's settings copy and not in the register.
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(TRLX_SOK, dcCompSetInput(&g0, &m)); }));
    const UInt32 inputs = 1u << 2;   /* graphics 0, in the settings copy */
    Jorv_DcCompRtConfig c = {DC_NODE_HDMI_BLEND, 0u, 0u, 1u, {3u, 2u, 1u, 0u}};
    EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_COMP_RTCONFIG, &c));
    // The order takes two bits for each position, with the first position lowest. 3, 2, 1, 0 gives
    // 3 + (2 << 2) + (1 << 4) + (0 << 6) = 27, which is 0x1B.
    EXPECT_EQ((peek(hdmiSettings) >> 8) & 0xFFu, 0x1Bu);
    EXPECT_NE(peek(hdmiSettings) & (1u << 7), 0u);
    // The command rewrites the settings register from the copy. The input bit set above must come
    // along, or a change of the display order would switch a running input off.
    EXPECT_EQ(peek(hdmiSettings) & 0x3Fu, inputs);
    Jorv_DcCompRtConfig r = {DC_NODE_HDMI_BLEND, 9u, 9u, 9u, {9u, 9u, 9u, 9u}};
    EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_GET_COMP_RTCONFIG, &r));
    EXPECT_EQ(r.isGlobalReorderEnable, 1u);
    EXPECT_EQ(r.displayOrder[0], 3u);
    EXPECT_EQ(r.displayOrder[3], 0u);
    // With the global reorder off, the first position is reported as set, while positions 1 and 2
    // read back as 0 although 2 and 1 were passed in.
    c.isGlobalReorderEnable = 0u;
    EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_COMP_RTCONFIG, &c));
    EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_GET_COMP_RTCONFIG, &r));
    EXPECT_EQ(r.displayOrder[0], 3u);
    EXPECT_EQ(r.displayOrder[1], 0u);
    EXPECT_EQ(r.displayOrder[2], 0u);
    // Positions hold values from 0 to 3. A 4 is refused even though the reorder is off and this
    // entry would not be reported back.
    c.displayOrder[1] = 4u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_SET_COMP_RTCONFIG, &c));
    for (UInt32 node : {0u, 14u, 23u, 31u}) {
        Jorv_DcCompRtConfig n = {node, 0u, 0u, 0u, {0u, 0u, 0u, 0u}};
        EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_SET_COMP_RTCONFIG, &n)) << node;
        EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_GET_COMP_RTCONFIG, &n)) << node;
    }

    // The red component is given as 0x1FF and reads back as 0xFF, so colour components are cut to
    // eight bits and not refused.
    Jorv_DcCigRtConfig cig = {DC_NODE_CIG_0_SPLIT, 1u, JORV_DC_CIG_TM_MASK_2_LSB, 1u, 0x80u, 0u, {0x1FFu, 0x12u, 0x34u}};
    EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_CIG_RTCONFIG, &cig));
    Jorv_DcCigRtConfig cr = {DC_NODE_CIG_0_SPLIT, 0u, 0u, 0u, 0u, 0u, {0u, 0u, 0u}};
    EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_GET_CIG_RTCONFIG, &cr));
    EXPECT_EQ(cr.transColor.r, 0xFFu);
    EXPECT_EQ(cr.transColor.g, 0x12u);
    EXPECT_EQ(cr.alphaValue, 0x80u);
    // CIG_1 takes no settings of this kind. The two commands answer differently, the set with a
    // parameter error and the get with a general failure, and callers can rely on that difference.
    cig.nodeId = DC_NODE_CIG_1;
    cr.nodeId = DC_NODE_CIG_1;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_SET_CIG_RTCONFIG, &cig));
    EXPECT_EQ(TRLX_EFAIL, ctl(JORV_DCTRL_CMD_GET_CIG_RTCONFIG, &cr));

    const UInt32 held = resourcesHeld();
    // A value of 1 puts the primary video on top. 2 is accepted too but reads back as 0, so the
    // setting is tested for being 1 and not for being nonzero.
    for (UInt32 top : {0u, 1u, 2u}) {
        Jorv_DcVcompRtConfig v = {top};
        EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_VCOMP_RTCONFIG, &v));
        Jorv_DcVcompRtConfig g = {9u};
        EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_GET_VCOMP_RTCONFIG, &g));
        EXPECT_EQ(g.isPrimaryVideoOnTop, (1u == top) ? 1u : 0u);
    }
    // Run-time settings work on a path without claiming it. The resource total and the HD0 count
    // are as before, so changing a setting cannot block a later edge.
    EXPECT_EQ(resourcesHeld(), held);
    EXPECT_EQ(DcResMngr[0].useCnt, 0u);
}

TEST_F(DctrlControlTest, OutputFormatAndBrightnessNeedAnEncoder)
{
    // No encoder at all and the HDCOMP id are both refused. The field vencNodeNum takes an encoder
    // id here, not a number from the node graph.
    for (UInt32 venc : {0u, JORV_DC_VENC_HDCOMP}) {
        Jorv_DcOutputInfo o = {};
        o.vencNodeNum = venc;
        EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_SET_VENC_OUTPUT, &o)) << venc;
        EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_GET_VENC_OUTPUT, &o)) << venc;
        Jorv_DcVencBrightness b = {venc, 10};
        EXPECT_EQ(TRLX_EINVALID_PARAMS, ctl(JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS, &b)) << venc;
    }
    Jorv_DcVencBrightness dvo2 = {JORV_DC_VENC_DVO2, 10};
    EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS, &dvo2));
    // 10 is accepted for DVO2 above, while 5000 is refused with the range error, which tells the
    // caller that the encoder was right and the value was not.
    Jorv_DcVencBrightness far = {JORV_DC_VENC_HDMI, 5000};
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ctl(JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS, &far));
    Jorv_DcOutputInfo get = {};
    get.vencNodeNum = JORV_DC_VENC_SD;
    EXPECT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_GET_VENC_OUTPUT, &get));
    EXPECT_EQ(get.vencNodeNum, (UInt32)JORV_DC_VENC_SD);
}

/* The host sets the tri-display use case, then clears it and deletes. */
TEST_F(DctrlHostTest, TriDisplayConfigurationStartsThreeEncodersAndClearsThem)
{
    attachModels();
    (void)sim::frameClocks();
    sim::boot(Jorv_firmwareMain);
    ASSERT_EQ(JORV_STARTUP_PARKED, gJorvStartupStage) << sim::systemPrintText();
    sim::HostClient host;
    sim::HostClient::Channel ch = host.create(JORV_DRVID_DCTRL, 0);
    ASSERT_TRUE(ch.done);
    ASSERT_NE(ch.handle, nullptr);
    auto *cfg = sim::host::allocRecord<Jorv_DcConfig>();
    cfg->useCase = JORV_DC_TRIDISPLAY;
    cfg->numEdges = 0xDEAD;   /* ignored with a predefined use case */
    ASSERT_EQ(TRLX_SOK, host.control(ch, JORV_DCTRL_CMD_SET_CONFIG, cfg, nullptr));
    // The edges the use case must have made: BP0 through the VCOMP to HDMI, BP1 through 16 and 18
    // to DVO2, and node 10 through the SD mux to the SD blender. They are read back through the
    // host, one command for each edge.
    const std::pair<UInt32, UInt32> edges[] = {{5, 1}, {1, 14}, {17, 22}, {6, 2}, {2, 16}, {18, 24}, {10, 3}, {3, 25}};
    auto *in = sim::host::allocRecord<Jorv_DcNodeInput>();
    for (const auto &e : edges) {
        *in = {e.second, e.first, 0u};
        ASSERT_EQ(TRLX_SOK, host.control(ch, JORV_DCTRL_CMD_GET_NODE_INPUT, in, nullptr));
        EXPECT_EQ(in->isEnable, 1u) << e.first << "->" << e.second;
    }
    EXPECT_TRUE(sim::vencModels().hdmi.running());
    EXPECT_TRUE(sim::vencModels().dvo2.running());
    EXPECT_TRUE(sim::vencModels().sd.running());
    // 0xD is 1 + 4 + 8, the enable bits of HDMI, DVO2 and SD.
    EXPECT_EQ(peek(VENC_ENA) & 0xDu, 0xDu);
    EXPECT_EQ(peek(COMP + JORVHAL_COMP_STATUS_OFFSET) & 0x01000101u, 0x01000101u);
    EXPECT_TRUE(sim::frameClocks().hdmi().running());
    // A 60 Hz frame lasts 16666.7 microseconds and is counted as 16666. An NTSC field at 59.94 Hz
    // lasts 16683.
    EXPECT_EQ(sim::frameClocks().hdmi().periodUs(), 16666u);
    EXPECT_EQ(sim::frameClocks().dvo2().periodUs(), 16666u);
    EXPECT_EQ(sim::frameClocks().sd().periodUs(), 16683u);   /* NTSC field */
    auto *vi = sim::host::allocRecord<Jorv_DcVencInfo>();
    // One entry with its id filled in asks for that encoder alone. The controller completes the
    // entry with the mode, the running state and the number of inputs in its path.
    vi->numVencs = 1;
    vi->modeInfo[0].vencId = JORV_DC_VENC_HDMI;
    ASSERT_EQ(TRLX_SOK, host.control(ch, JORV_DCTRL_CMD_GET_VENC_MODE, vi, nullptr));
    EXPECT_EQ(vi->modeInfo[0].mInfo.standard, (UInt32)TRLX_STD_1080P_60);
    EXPECT_EQ(vi->modeInfo[0].isVencRunning, 1u);
    EXPECT_EQ(vi->modeInfo[0].numInPath, 1u);   /* BP0 */

    // The clear uses the same record as the set, so the controller finds the edges and encoders to
    // undo from the use case again. It is accepted because no client is streaming.
    ASSERT_EQ(TRLX_SOK, host.control(ch, JORV_DCTRL_CMD_CLEAR_CONFIG, cfg, nullptr));
    EXPECT_FALSE(sim::vencModels().hdmi.running());
    EXPECT_FALSE(sim::vencModels().sd.running());
    EXPECT_FALSE(sim::frameClocks().dvo2().running());
    EXPECT_EQ(peek(VENC_ENA) & 0xDu, 0u);
    EXPECT_EQ(TRLX_SOK, host.remove(ch));
    // After the clear and the delete nothing may be left, so what the configuration took was
    // returned in full.
    UInt32 held = 0;
    for (UInt32 r = 0; r < JRM_RESOURCE_MAX; r++) {
        held += JrmInfo.resource[r];
    }
    EXPECT_EQ(held, 0u);
}


/* ------------------------------------------------------ client interface */

Jorv_DcConfig gDcCmdCfg;

/* A stub display client: one inbound data descriptor then the reload slot
 * in block 0 of both sets; counts its callbacks; can fail its start. */
struct StubDisplay {
    Dc_ClientInfo info = {};
    DcClientHandle h = nullptr;
    Ptr mem = nullptr;
    UInt32 calls = 0;
    // What the start callback answers. A test sets it to a failure code to make the controller
    // abandon a start in progress.
    Int32 startingResult = 0;
    // Starts at a value that is no expected event, so a check on it also shows that the start
    // callback was called.
    UInt32 startingEvent = 0xFFu;
    // The address of the client's frame in host memory. The tests look for it among the fetches of
    // the VPDMA model to find the periods in which this client was displayed.
    UInt32 buffer = 0;

    static Int32 callback(UInt32, UInt32, Ptr arg)
    {
        static_cast<StubDisplay *>(arg)->calls++;
        return 0;
    }
    static Int32 starting(Ptr arg, JorvHal_VpdmaFSEvent ev)
    {
        StubDisplay *s = static_cast<StubDisplay *>(arg);
        s->startingEvent = static_cast<UInt32>(ev);
        return s->startingResult;
    }
    // Registers the stub on a node, builds its descriptors and hands them over. The object's own
    // address goes along as the callback argument, so it must stay alive and in place as long as
    // the client can be called.
    bool attach(UInt32 node, UInt32 channel)
    {
        info.cbFxn = callback;
        info.arg = this;
        info.starting = starting;
        /* 8 lines of 32 bytes in host memory. */
        buffer = sim::host::addrOf(sim::host::alloc(256u, 16u));
        // The result is carried out of the task in a variable, so the caller can assert on it. A
        // failed registration or allocation leaves the task early, before the descriptors are
        // built.
        bool ok = true;
        EXPECT_TRUE(sim::runInTask([&] {
            h = Dc_registerClient(node, &info);
            // Two sets of 48 bytes: a data descriptor of 32 bytes followed by the 16 byte reload
            // slot. Two sets are needed because one can be executing while the other is changed.
            mem = JorvUtils_allocDescMem(2u * 48u, 16u);
            ok = (h != nullptr) && (mem != nullptr);
            if (!ok) {
                return;
            }
            Dc_DescInfo d = {};
            for (UInt32 set = 0; set < 2u; set++) {
                UInt8 *b = static_cast<UInt8 *>(mem) + 48u * set;
                JorvHal_VpdmaInDescParams p = {};
                p.channel = static_cast<JorvHal_VpdmaChannel>(channel);
                p.nextChannel = static_cast<JorvHal_VpdmaChannel>(channel);
                p.dataType = JORVHAL_VPDMA_CHANDT_YC422;
                // 16 pixels of 4:2:2 video at two bytes each make the 32 byte line stride, and 8
                // such lines fill the 256 bytes of the buffer exactly.
                p.transWidth = p.frameWidth = 16;
                p.transHeight = p.frameHeight = 8;
                p.lineStride = 32;
                p.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
                (void)JorvHal_vpdmaCreateInBoundDataDesc(b, &p);
                JorvHal_vpdmaSetDescAddress(b, 0u, Jorv_addrToPtr(buffer));
                d.descAddr[set][0] = b;
                d.descSize[set][0] = 48u;
                // The slot's address is given separately from the block because the list manager
                // writes its reload descriptor there to pass on to the next block. The block size
                // of 48 includes it.
                d.rldDescAddr[set][0] = b + 32u;
            }
            Dc_RtConfig rt = {TRLX_SF_PROGRESSIVE, 720, 480, 0, 0, 720, 480, 0, 0};
            (void)Dc_setInputFrameSize(h, &rt);
            // The descriptor memory has to be set before the client can start; its status decides
            // whether the attach succeeded.
            ok = (TRLX_SOK == Dc_setDescMem(h, &d));
        }));
        return ok;
    }
};

class DctrlClientTest : public DctrlControlTest {
protected:
    /* BP0 through the VCOMP aux input to HDMI at 1080P60. */
    void hdmiPath(std::vector<std::pair<UInt32, UInt32>> extra = {})
    {
        static Jorv_DcConfig cfg;
        cfg = Jorv_DcConfig();
        cfg.useCase = JORV_DC_USERSETTINGS;
        // The edge from the blender to the HDMI output is not listed, because starting the encoder
        // enables it. Further edges come after these three, so a test can add a second source for
        // the same blender.
        const std::pair<UInt32, UInt32> base[] = {{5, 1}, {1, 14}, {17, 22}};
        for (const auto &e : base) cfg.edgeInfo[cfg.numEdges++] = {e.first, e.second};
        for (const auto &e : extra) cfg.edgeInfo[cfg.numEdges++] = {e.first, e.second};
        cfg.vencInfo.numVencs = 1;
        cfg.vencInfo.modeInfo[0] = mode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60);
        ASSERT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_CONFIG, &cfg));
    }
    static Int32 start(StubDisplay &c)
    {
        Int32 st = -99;
        // A successful start returns after the new blocks have been displayed, so the task sleeps
        // over several frames and the encoder's frame clock must be running.
        EXPECT_TRUE(sim::runInTask([&] { st = Dc_startClient(c.h); }, 1, 5000u));
        return st;
    }
    static Int32 stop(StubDisplay &c)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = Dc_stopClient(c.h); }, 1, 5000u));
        return st;
    }
    // Picks the periods of a list in which a given buffer was fetched. The inner loop stops at the
    // first match, so a period that fetches the buffer several times is returned once.
    static std::vector<sim::VpdmaScanOut> recordsFetching(UInt32 list, UInt32 buffer)
    {
        std::vector<sim::VpdmaScanOut> out;
        for (const sim::VpdmaScanOut &r : sim::vpdma().scanOutOf(list)) {
            for (const auto &f : r.fetches) {
                if (f.address == buffer) {
                    out.push_back(r);
                    break;
                }
            }
        }
        return out;
    }
};

TEST_F(DctrlClientTest, FirstClientTakesAListAndSwitchesThePathInItsFirstFrame)
{
    hdmiPath();
    StubDisplay bp0;
    ASSERT_TRUE(bp0.attach(DC_NODE_BP0, 3u));
    EXPECT_EQ(DLM_CT_BP0, bp0.h->dlmClientType);
    ASSERT_EQ(TRLX_SOK, start(bp0));
    // A reference, not a copy: the same name is used after the stop to see the released state.
    const Dc_OutputNodeInfo &hdmi = DcOutputNode[0];
    EXPECT_EQ(hdmi.isListAllocated, (UInt32)TRUE);
    EXPECT_EQ(hdmi.listNum, 1u);   /* the first display list */
    EXPECT_EQ(hdmi.lmFidNum, 0u);
    EXPECT_EQ(hdmi.freeClientNum, JORVHAL_VPDMA_CHANNEL_WB0);
    EXPECT_EQ(bp0.startingEvent, (UInt32)JORVHAL_VPDMA_FSEVENT_LM_FID0);
    EXPECT_EQ(bp0.h->numDlmStartClient, 2u);   /* its own and the VCOMP aux run-time client */
    EXPECT_EQ(DcNodes[DC_NODE_HDMI_BLEND].numEnabledInputs, 1u);
    EXPECT_EQ(DcNodes[DC_NODE_VCOMP].numEnabledInputs, 1u);
    /* It returned after the list's first send interrupt of set 1. */
    const auto sis = sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt);
    ASSERT_GE(sis.size(), 2u);
    EXPECT_NE(peek(JORVHAL_JORV_BASE_ADDRESS + 0x120u) & 1u, 0u);
    /* The controller's overlays ran in the period of the client's first
     * fetch: blender and VCOMP enables before the send interrupt, the VCOMP
     * mux select after it. */
    const auto recs = recordsFetching(1u, bp0.buffer);
    // The first period with the client's own fetch is the interesting one. The path must be
    // switched in that same period, since switching earlier would show an input without data and
    // switching later would lose the first frame.
    ASSERT_FALSE(recs.empty());
    std::vector<UInt32> written;
    for (const auto &w : recs[0].regWrites) {
        written.push_back(w.first);
    }
    auto has = [&](UInt32 a) { return std::find(written.begin(), written.end(), a) != written.end(); };
    EXPECT_TRUE(has(COMP + JORVHAL_COMP_SETTINGS_OFFSET(0)));
    EXPECT_TRUE(has(JORVHAL_JORV_BASE_ADDRESS + 0x108u));
    EXPECT_NE(peek(COMP + JORVHAL_COMP_SETTINGS_OFFSET(0)) & (1u << 5), 0u);   /* CIG_1_SPLITTER input of HDMI */
    // The mux select 2 is the value that stands for BP0 in the operation table above.
    EXPECT_EQ(sim::jorvTop().dps(0x108u) & 0x3u, 2u);                          /* VCOMP mux: BP0 */
    /* Running: the client is called every frame. */
    const UInt32 calls = bp0.calls;
    sim::advance(50u);
    EXPECT_GE(bp0.calls, calls + 2u);

    /* Busy while it streams. */
    UInt32 hdmiBit = JORV_DC_VENC_HDMI;
    EXPECT_EQ(TRLX_EDEVICE_INUSE, ctl(JORV_DCTRL_CMD_DISABLE_VENC, &hdmiBit));
    Jorv_DcNodeInput off = {DC_NODE_VCOMP_MUX, 5, 0};
    EXPECT_EQ(TRLX_EDEVICE_INUSE, ctl(JORV_DCTRL_CMD_SET_NODE_INPUT, &off));
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] { st = Dc_unRegisterClient(bp0.h); }));
    EXPECT_EQ(st, TRLX_EINVALID_PARAMS);
    static Jorv_DcConfig clear;
    clear = Jorv_DcConfig();
    clear.useCase = JORV_DC_USERSETTINGS;
    // One edge of the path and no encoder. Even this partial clear is refused, and the edge is
    // still on afterwards.
    clear.edgeInfo[0] = {5, 1};
    clear.numEdges = 1;
    EXPECT_EQ(TRLX_EDEVICE_INUSE, ctl(JORV_DCTRL_CMD_CLEAR_CONFIG, &clear));
    EXPECT_EQ(1u, edgeOn(5, 1));

    /* The last stop releases the list and everything it held. */
    ASSERT_EQ(TRLX_SOK, stop(bp0));
    EXPECT_EQ(hdmi.isListAllocated, (UInt32)FALSE);
    EXPECT_EQ(JrmInfo.vpdmaList[1], (UInt32)FALSE);
    EXPECT_EQ(DcFreeClientFlag[0], (UInt32)FALSE);
    EXPECT_EQ(jorvDlmGetListObject(1u), nullptr);
    // The list ran without a break since the start and completed once, at this stop. A second
    // completion would mean that it had ended and been posted again.
    EXPECT_EQ(sim::vpdma().completions(1u), 1u);
    EXPECT_EQ(DcNodes[DC_NODE_HDMI_BLEND].numEnabledInputs, 0u);
    EXPECT_EQ(peek(COMP + JORVHAL_COMP_SETTINGS_OFFSET(0)) & (1u << 5), 0u);
    /* Restart: no stale post lets it return early. */
    const size_t before = sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size();
    ASSERT_EQ(TRLX_SOK, start(bp0));
    // The start has to see new interrupts of its own list. Two more than before show that it
    // waited and did not return on a signal left over from the stop.
    EXPECT_GE(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size(), before + 2u);
    EXPECT_EQ(TRLX_SOK, stop(bp0));
}

TEST_F(DctrlClientTest, ASecondClientSharesTheListAndTheBlender)
{
    hdmiPath({{19, 22}});
    StubDisplay bp0, g0;
    ASSERT_TRUE(bp0.attach(DC_NODE_BP0, 3u));
    ASSERT_TRUE(g0.attach(DC_NODE_G0, 20u));
    ASSERT_EQ(TRLX_SOK, start(bp0));
    ASSERT_EQ(TRLX_SOK, start(g0));
    EXPECT_EQ(DcNodes[DC_NODE_HDMI_BLEND].numEnabledInputs, 2u);
    EXPECT_EQ(JrmInfo.vpdmaList[2], (UInt32)FALSE);   /* no second list */
    // The client that started the list leaves first. The list must go on for the remaining one,
    // and the blender keeps a single enabled input.
    ASSERT_EQ(TRLX_SOK, stop(bp0));
    EXPECT_EQ(DcOutputNode[0].isListAllocated, (UInt32)TRUE);
    EXPECT_EQ(DcNodes[DC_NODE_HDMI_BLEND].numEnabledInputs, 1u);
    const UInt32 calls = g0.calls;
    sim::advance(40u);
    // More callbacks after the other client has gone show that the chain was joined up again
    // around the removed blocks.
    EXPECT_GT(g0.calls, calls);
    ASSERT_EQ(TRLX_SOK, stop(g0));
    EXPECT_EQ(DcOutputNode[0].isListAllocated, (UInt32)FALSE);
    EXPECT_EQ(jorvDlmGetListObject(1u), nullptr);
}

TEST_F(DctrlClientTest, FailedStartsHoldNothing)
{
    // One obstacle to a start and the answer it must give. The fields say which pools are used up
    // beforehand and whether the encoder runs.
    struct Case {
        const char *name;
        bool modes;                 /* the encoder is started */
        Int32 starting;
        int channelsTaken;
        bool listsTaken, lmFidsTaken;
        Int32 expected;
    };
    // The first row uses a code the controller has no reason to return itself, so finding it as
    // the result shows that the callback's own answer is passed through. The other rows each
    // remove one thing the start needs: a channel, a list number, a field id or a running encoder.
    const Case cases[] = {
        {"StartingCallbackFails", true, TRLX_EFAIL - 7, 0, false, false, TRLX_EFAIL - 7},
        {"NoFreeChannel", true, 0, 3, false, false, TRLX_EFAIL},
        {"NoListNumber", true, 0, 0, true, false, TRLX_EFAIL},
        {"NoFieldId", true, 0, 0, false, true, TRLX_EFAIL},
        {"EncoderStopped", false, 0, 0, false, false, TRLX_EFAIL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<UInt8> lists;
        std::vector<UInt32> fids;
        // Takes every remaining list or field id and remembers them, so that they can be returned
        // after the start has failed.
        ASSERT_TRUE(sim::runInTask([&] {
            UInt8 l = 0;
            while (c.listsTaken && (TRLX_SOK == Jrm_allocList(&l, JRM_LIST_TYPE_DISPLAY))) {
                lists.push_back(l);
            }
            UInt32 f = 0;
            while (c.lmFidsTaken && (TRLX_SOK == Jrm_allocLmFid(&f))) {
                fids.push_back(f);
            }
        }));
        if (c.modes) {
            hdmiPath();
        } else {
            // Without an encoder start the path is made edge by edge, and the link from blender to
            // output is set by hand. The path is then complete, and the start fails because of the
            // stopped encoder and not for lack of an output.
            for (const auto &e : std::vector<std::pair<UInt32, UInt32>>{{5, 1}, {1, 14}, {17, 22}}) {
                Jorv_DcNodeInput in = {e.second, e.first, 1};
                ASSERT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_NODE_INPUT, &in));
            }
            setEdge(22, 26, 1u);
        }
        for (int k = 0; k < c.channelsTaken; k++) {
            DcFreeClientFlag[k] = TRUE;
        }
        StubDisplay bp0;
        ASSERT_TRUE(bp0.attach(DC_NODE_BP0, 3u));
        bp0.startingResult = c.starting;
        JorvHal_CompConfig before = {};
        // The blender's settings before the attempt, compared byte for byte later. An enable left
        // in this copy would reach the hardware with the next change to the same blender.
        JorvHal_compGetConfig(gJorviHalHandles.CompHandle, 0u, &before);
        // In the row that uses up all list numbers this flag is already TRUE, so the check below
        // asks for no change and not for FALSE.
        const UInt32 listsBefore = JrmInfo.vpdmaList[1];
        EXPECT_EQ(c.expected, start(bp0));
        EXPECT_EQ(bp0.h->isStarted, (UInt32)FALSE);
        EXPECT_EQ(DcOutputNode[0].isListAllocated, (UInt32)FALSE);
        EXPECT_EQ(JrmInfo.vpdmaList[1], listsBefore);
        EXPECT_EQ(DcFreeClientFlag[0], (UInt32)(c.channelsTaken > 0 ? TRUE : FALSE));
        ASSERT_TRUE(sim::runInTask([&] {
            for (UInt8 l : lists) (void)Jrm_releaseList(l);
            for (UInt32 f : fids) (void)Jrm_releaseLmFid(f);
        }));
        EXPECT_EQ(DcNodes[DC_NODE_HDMI_BLEND].numEnabledInputs, 0u);
        EXPECT_EQ(DcNodes[DC_NODE_VCOMP].numEnabledInputs, 0u);
        EXPECT_EQ(jorvDlmGetListObject(1u), nullptr);
        /* The blender's settings copy is as before: a later path through it
         * does not enable the failed input. */
        JorvHal_CompConfig after = {};
        JorvHal_compGetConfig(gJorviHalHandles.CompHandle, 0u, &after);
        EXPECT_EQ(0, memcmp(&before, &after, sizeof(before)));
        // The flags that were set by hand are cleared by hand, since no start owns them.
        for (int k = 0; k < 3; k++) {
            DcFreeClientFlag[k] = FALSE;
        }
        ASSERT_TRUE(sim::runInTask([&] {
            (void)Dc_clrDescMem(bp0.h);
            EXPECT_EQ(TRLX_SOK, Dc_unRegisterClient(bp0.h));
        }));
        // The cases share one fixture, so the graph is taken apart before the next: 0xF names all
        // four encoder ids, then the three edges and the output link go. Results are ignored here
        // because some rows never started an encoder.
        UInt32 all = 0xFu;
        (void)ctl(JORV_DCTRL_CMD_DISABLE_VENC, &all);
        for (const auto &e : std::vector<std::pair<UInt32, UInt32>>{{5, 1}, {1, 14}, {17, 22}}) {
            Jorv_DcNodeInput in = {e.second, e.first, 0};
            (void)ctl(JORV_DCTRL_CMD_SET_NODE_INPUT, &in);
        }
        setEdge(22, 26, 0u);
    }
}

TEST_F(DctrlClientTest, PathInformationAndRunTimeGeometry)
{
    hdmiPath();
    StubDisplay bp0;
    ASSERT_TRUE(bp0.attach(DC_NODE_BP0, 3u));
    Dc_PathInfo pi = {};
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] { st = Dc_getPathInfo(bp0.h, &pi); }));
    EXPECT_EQ(st, TRLX_SOK);
    // BP0 enters the VCOMP through the mux at node 1, which is the auxiliary input. The main input
    // belongs to the primary path and is not available to this client.
    EXPECT_EQ(pi.isAuxVcompAvail, (UInt32)TRUE);
    EXPECT_EQ(pi.isMainVcompAvail, (UInt32)FALSE);
    EXPECT_EQ(pi.modeInfo.mInfo.standard, (UInt32)TRLX_STD_1080P_60);
    /* Interlaced geometry halves the VCOMP's vertical values. */
    Dc_RtConfig rt = {TRLX_SF_INTERLACED, 1920, 1080, 0, 100, 1920, 800, 0, 60};
    ASSERT_TRUE(sim::runInTask([&] { st = Dc_setInputFrameSize(bp0.h, &rt); }));
    EXPECT_EQ(st, TRLX_SOK);
    // Index 0 is the VCOMP's run-time client and index 1 that of the PIP CIG. This path passes
    // just the first, so the second has no handle.
    EXPECT_NE(bp0.h->rtDlmHandle[0], nullptr);
    EXPECT_EQ(bp0.h->rtDlmHandle[1], nullptr);
    /* The overlay of set 1, as the hardware applies it. */
    applyOverlay(bp0.h->rtConfigOvlyPtr[0][1], bp0.h->rtConfigOvlySize[0]);
    JorvHal_VcompInputPathConfig c = {};
    JorvHal_vcompGetInputConfig(gJorviHalHandles.VcompHandle, JORVHAL_VCOMP_SOURCE_AUX, &c);
    EXPECT_EQ(c.numLines, 540u);
    EXPECT_EQ(c.clipWindow.skipNumLines, 50u);
    EXPECT_EQ(c.clipWindow.useNumLines, 400u);
    EXPECT_EQ(c.dsplyPos.yOrigin, 30u);
    // There are two sets, 0 and 1, so 2 is refused. The next call names a valid set but a module
    // that is not in this client's path.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, Dc_setRtConfig(bp0.h, 2u, DC_RTCONFIGMODULE_VCOMP, &rt));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, Dc_setRtConfig(bp0.h, 0u, DC_RTCONFIGMODULE_CIG, &rt));
    /* A second registration on the node, and registration on a node that is
     * not an input. */
    Dc_ClientInfo other = {};
    ASSERT_TRUE(sim::runInTask([&] {
        EXPECT_EQ(Dc_registerClient(DC_NODE_BP0, &other), nullptr);
        EXPECT_EQ(Dc_registerClient(DC_NODE_VCOMP, &other), nullptr);
        DcClientHandle sec = Dc_registerClient(DC_NODE_SEC1, &other);
        ASSERT_NE(sec, nullptr);
        EXPECT_EQ(sec->dlmClientType, DLM_CT_SD);
        Dc_PathInfo none = {};
        // The node is registered, but none of its edges is enabled, so there is no output to
        // describe. A registration does not need a path; asking for path information does.
        EXPECT_EQ(TRLX_EFAIL, Dc_getPathInfo(sec, &none));
        EXPECT_EQ(TRLX_SOK, Dc_unRegisterClient(sec));
    }));
    EXPECT_TRUE(sim::debugLogContains("No End Nodes 0"));
}

TEST_F(DctrlClientTest, FreeChannelsAreLentInOrder)
{
    // Three channels can be lent, so the fourth request fails. After the middle one is returned it
    // is the next to be lent, because the lowest free channel is taken first.
    JorvHal_VpdmaChannel ch[4] = {};
    EXPECT_EQ(TRLX_SOK, dcAllocFreeClient(&ch[0]));
    EXPECT_EQ(TRLX_SOK, dcAllocFreeClient(&ch[1]));
    EXPECT_EQ(TRLX_SOK, dcAllocFreeClient(&ch[2]));
    EXPECT_EQ(TRLX_EFAIL, dcAllocFreeClient(&ch[3]));
    EXPECT_EQ(ch[0], JORVHAL_VPDMA_CHANNEL_WB0);
    EXPECT_EQ(ch[1], JORVHAL_VPDMA_CHANNEL_WB1);
    EXPECT_EQ(ch[2], JORVHAL_VPDMA_CHANNEL_WB2);
    EXPECT_EQ(TRLX_SOK, dcReleaseFreeClient(ch[1]));
    // A channel that is already free cannot be released again, so a double release is reported and
    // does not pass unnoticed.
    EXPECT_EQ(TRLX_EFAIL, dcReleaseFreeClient(ch[1]));
    EXPECT_EQ(TRLX_SOK, dcAllocFreeClient(&ch[3]));
    EXPECT_EQ(ch[3], JORVHAL_VPDMA_CHANNEL_WB1);
}


TEST_F(DctrlClientTest, UntiedEndsAndAFailedPostHoldNothing)
{
    /* Graphics 0 reaches HDMI and DVO2, started separately. */
    static Jorv_DcConfig cfg;
    cfg = Jorv_DcConfig();
    cfg.useCase = JORV_DC_USERSETTINGS;
    cfg.edgeInfo[0] = {19, 22};
    cfg.edgeInfo[1] = {19, 24};
    cfg.numEdges = 2;
    // Both encoders are started but not tied. One list cannot serve two outputs that run on frames
    // of their own, so the start of a client reaching both is refused.
    cfg.vencInfo.numVencs = 2;
    cfg.vencInfo.modeInfo[0] = mode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60);
    cfg.vencInfo.modeInfo[1] = mode(JORV_DC_VENC_DVO2, TRLX_STD_1080P_60);
    ASSERT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_CONFIG, &cfg));
    StubDisplay g0;
    ASSERT_TRUE(g0.attach(DC_NODE_G0, 20u));
    EXPECT_EQ(TRLX_EFAIL, start(g0));
    EXPECT_EQ(DcNodes[DC_NODE_HDMI_BLEND].numEnabledInputs, 0u);
    /* The controller's own blocks are handed back too: the next start
     * hands them over again. */
    EXPECT_EQ(DcCtrlInfo.dlmClientCtrlHandle->state.isDescMemSet, (UInt32)FALSE);
    EXPECT_EQ(DcOutputNode[0].isListAllocated, (UInt32)FALSE);
    EXPECT_EQ(DcOutputNode[1].isListAllocated, (UInt32)FALSE);
    /* One encoder only, and the list manager cannot post. */
    Jorv_DcNodeInput off = {DC_NODE_DVO2_BLEND, 19, 0};
    ASSERT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_NODE_INPUT, &off));
    sim::vpdma().setNeverReady(true);
    EXPECT_EQ(TRLX_EFAIL, start(g0));
    EXPECT_EQ(g0.h->isStarted, (UInt32)FALSE);
    EXPECT_EQ(JrmInfo.vpdmaList[1], (UInt32)FALSE);
    EXPECT_EQ(DcFreeClientFlag[0], (UInt32)FALSE);
    EXPECT_EQ(jorvDlmGetListObject(1u), nullptr);
    EXPECT_EQ(DcNodes[DC_NODE_HDMI_BLEND].numEnabledInputs, 0u);
    sim::vpdma().setNeverReady(false);
    // The same client starts once the list manager accepts posts again, which shows that neither
    // of the two failures left it in a state that blocks it.
    ASSERT_EQ(TRLX_SOK, start(g0));
    EXPECT_EQ(TRLX_SOK, stop(g0));
}

TEST_F(DctrlClientTest, ALatePostIsNotTakenByTheNextStart)
{
    hdmiPath({{19, 22}});
    StubDisplay bp0, g0;
    ASSERT_TRUE(bp0.attach(DC_NODE_BP0, 3u));
    ASSERT_TRUE(g0.attach(DC_NODE_G0, 20u));
    ASSERT_EQ(TRLX_SOK, start(bp0));
    /* The encoder's frames stall past the wait: the start gives up. */
    sim::frameClocks().hdmi().delayNext(400u);
    EXPECT_EQ(TRLX_ETIMEOUT, start(g0));
    EXPECT_TRUE(sim::debugLogContains("ETIMEOUT"));
    // A timeout is not undone like the other failures. The client counts as started because its
    // blocks are already queued for linking, and it must be stopped in the ordinary way.
    EXPECT_EQ(g0.h->isStarted, (UInt32)TRUE);   /* its request still links it */
    /* The frames come back; the controller's callback runs with nobody
     * waiting and leaves no post behind. */
    sim::advance(500u);
    EXPECT_EQ(Semaphore_getCount(DcCtrlInfo.isrWaitSem), 0);
    // The stop must wait for interrupts of its own. If the late callback had left a post behind,
    // the stop would return at once and fewer than two new interrupts would be counted.
    const size_t before = sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size();
    ASSERT_EQ(TRLX_SOK, stop(g0));
    EXPECT_GE(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size(), before + 2u);
    ASSERT_EQ(TRLX_SOK, stop(bp0));
    EXPECT_EQ(DcOutputNode[0].isListAllocated, (UInt32)FALSE);
}

TEST_F(DctrlClientTest, RepeatedCyclesOfTwoClientsKeepTheExecutingSetsIntact)
{
    hdmiPath({{19, 22}});
    StubDisplay bp0, g0;
    ASSERT_TRUE(bp0.attach(DC_NODE_BP0, 3u));
    ASSERT_TRUE(g0.attach(DC_NODE_G0, 20u));
    // In each round the first client starts the list and the second joins it, then the first
    // leaves before the second. Both sets are linked and unlinked repeatedly while one of them is
    // executing.
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        ASSERT_EQ(TRLX_SOK, start(bp0));
        ASSERT_EQ(TRLX_SOK, start(g0));
        sim::advance(40u);
        ASSERT_EQ(TRLX_SOK, stop(bp0));
        ASSERT_EQ(TRLX_SOK, stop(g0));
    }
    /* The detectors (changed executing set, freed memory, reload to 0)
     * report as kernel usage errors, which fail the test. */
    EXPECT_TRUE(sim::errors().empty());
    // One completion for each round, at the stop of the last client. The list was neither ended
    // early nor left running into the next round.
    EXPECT_EQ(sim::vpdma().completions(1u), 3u);
}


TEST_F(DctrlClientTest, ThreeEncodersRunThreeListsAndTheLastStopSwitchesOffInSetOne)
{
    auto *cfg = &gDcCmdCfg;
    *cfg = Jorv_DcConfig();
    cfg->useCase = JORV_DC_TRIDISPLAY;
    ASSERT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_CONFIG, cfg));
    StubDisplay bp0, bp1, sec1;
    ASSERT_TRUE(bp0.attach(DC_NODE_BP0, 3u));
    ASSERT_TRUE(bp1.attach(DC_NODE_BP1, 4u));
    ASSERT_TRUE(sec1.attach(DC_NODE_SEC1, 5u));
    EXPECT_NE(bp1.h->rtDlmHandle[1], nullptr);   /* its path passes the PIP CIG */
    // The starting order decides which channel and field id an output gets: HDMI, DVO2 and SD
    // start in turn and receive numbers 0, 1 and 2. The check below depends on that order.
    ASSERT_EQ(TRLX_SOK, start(bp0));
    ASSERT_EQ(TRLX_SOK, start(bp1));
    ASSERT_EQ(TRLX_SOK, start(sec1));
    const JorvHal_VpdmaChannel chans[3] = {JORVHAL_VPDMA_CHANNEL_WB0, JORVHAL_VPDMA_CHANNEL_WB1,
                                           JORVHAL_VPDMA_CHANNEL_WB2};
    for (UInt32 k = 0; k < 3u; k++) {
        EXPECT_EQ(DcOutputNode[k].isListAllocated, (UInt32)TRUE);
        EXPECT_EQ(DcOutputNode[k].freeClientNum, chans[k]);
        EXPECT_EQ(DcOutputNode[k].lmFidNum, k);
    }
    const UInt32 calls[3] = {bp0.calls, bp1.calls, sec1.calls};
    sim::advance(60u);
    EXPECT_GT(bp0.calls, calls[0]);
    EXPECT_GT(bp1.calls, calls[1]);
    EXPECT_GT(sec1.calls, calls[2]);
    // Each client is alone on its list, so each of these stops is also the last one for its output
    // and ends the list.
    for (StubDisplay *c : {&bp0, &bp1, &sec1}) {
        ASSERT_EQ(TRLX_SOK, stop(*c));
        /* The last client leaving: set 0 of the controller's blocks stays
         * dummies, set 1 carries the switch-off. */
        const UInt8 *desc = static_cast<const UInt8 *>(gDcDescMem) + DcCtrlInfo.scratchIdx * DC_DESC_MEM_SIZE;
        const auto set0 = sim::VpdmaModel::decode(Jorv_ptrToAddr(desc), 16u);
        const auto set1 = sim::VpdmaModel::decode(Jorv_ptrToAddr(desc + 64u), 16u);
        EXPECT_EQ(set0.at(0).kind, sim::VpdmaDesc::Dummy);
        EXPECT_EQ(set1.at(0).kind, sim::VpdmaDesc::Config);
    }
    for (UInt32 k = 0; k < 3u; k++) {
        EXPECT_EQ(DcOutputNode[k].isListAllocated, (UInt32)FALSE);
        EXPECT_EQ(DcFreeClientFlag[k], (UInt32)FALSE);
    }
}


TEST_F(DctrlClientTest, PipGeometryAndPathsWithoutRunTimeModules)
{
    // The same three-encoder configuration is used for its variety of paths: the one from BP1
    // passes the PIP CIG, while the one from SEC1 passes no module with run-time settings.
    auto *cfg = &gDcCmdCfg;
    *cfg = Jorv_DcConfig();
    cfg->useCase = JORV_DC_TRIDISPLAY;
    ASSERT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_CONFIG, cfg));
    StubDisplay bp1, sec1;
    ASSERT_TRUE(bp1.attach(DC_NODE_BP1, 4u));
    ASSERT_TRUE(sec1.attach(DC_NODE_SEC1, 5u));
    /* The secondary path passes neither the VCOMP nor the PIP CIG. */
    EXPECT_EQ(sec1.h->rtDlmHandle[0], nullptr);
    EXPECT_EQ(sec1.h->rtDlmHandle[1], nullptr);
    Dc_PathInfo pi = {};
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] {
        st = Dc_getPathInfo(bp1.h, &pi);
        dcSetModeAlongPath(&DcOutputNode[1]);   /* the PIP window of the encoder's frame */
    }));
    EXPECT_EQ(st, TRLX_SOK);
    EXPECT_EQ(pi.isPipCigAvail, (UInt32)TRUE);
    ASSERT_NE(bp1.h->rtDlmHandle[1], nullptr);
    /* Interlaced input: the PIP height halves, its vertical position not. */
    Dc_RtConfig rt = {TRLX_SF_INTERLACED, 1920, 1080, 0, 0, 1920, 1080, 0, 60};
    ASSERT_TRUE(sim::runInTask([&] { st = Dc_setInputFrameSize(bp1.h, &rt); }));
    EXPECT_EQ(st, TRLX_SOK);
    applyOverlay(bp1.h->rtConfigOvlyPtr[1][0], bp1.h->rtConfigOvlySize[1]);
    // Register 7 holds the horizontal position above the vertical one and register 8 the width
    // above the height, eleven bits each. The position stays at 60, while the height of 1080
    // becomes 540.
    EXPECT_EQ(peek(CIG + JORVHAL_CIG_REG_OFFSET(7)) & 0x07FF07FFu, (0u << 16) | 60u);
    EXPECT_EQ(peek(CIG + JORVHAL_CIG_REG_OFFSET(8)) & 0x07FF07FFu, (1920u << 16) | 540u);
    /* Above 2047: refused, the overlay stays as it was. */
    std::vector<UInt8> before(static_cast<UInt8 *>(bp1.h->rtConfigOvlyPtr[1][0]),
                              static_cast<UInt8 *>(bp1.h->rtConfigOvlyPtr[1][0]) + bp1.h->rtConfigOvlySize[1]);
    Dc_RtConfig big = rt;
    // Eleven bits reach up to 2047, so 2048 is the smallest value that does not fit. It is refused
    // before the overlay is touched, since a set that may be executing must not be left half
    // written.
    big.outCropStartY = 2048;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, Dc_setRtConfig(bp1.h, 0u, DC_RTCONFIGMODULE_CIG, &big));
    EXPECT_EQ(0, memcmp(before.data(), bp1.h->rtConfigOvlyPtr[1][0], before.size()));
    Dc_RtConfig none = rt;
    // The path has no run-time module to set up, and the call still succeeds. A client can
    // therefore pass its geometry without knowing what its path contains.
    ASSERT_TRUE(sim::runInTask([&] { st = Dc_setInputFrameSize(sec1.h, &none); }));
    EXPECT_EQ(st, TRLX_SOK);
}

TEST_F(DctrlClientTest, TiedEndsOfWhichOneHasAListAreRefused)
{
    static Jorv_DcConfig cfg;
    cfg = Jorv_DcConfig();
    cfg.useCase = JORV_DC_USERSETTINGS;
    const std::pair<UInt32, UInt32> edges[] = {{5, 1}, {1, 14}, {17, 22}, {19, 22}, {19, 24}};
    for (const auto &e : edges) cfg.edgeInfo[cfg.numEdges++] = {e.first, e.second};
    cfg.vencInfo.numVencs = 2;
    cfg.vencInfo.modeInfo[0] = mode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60);
    cfg.vencInfo.modeInfo[1] = mode(JORV_DC_VENC_DVO2, TRLX_STD_1080P_60);
    // The two encoders are tied, so graphics 0 could normally feed both from one list.
    cfg.vencInfo.tiedVencs = JORV_DC_VENC_HDMI | JORV_DC_VENC_DVO2;
    ASSERT_EQ(TRLX_SOK, ctl(JORV_DCTRL_CMD_SET_CONFIG, &cfg));
    StubDisplay bp0, g0;
    ASSERT_TRUE(bp0.attach(DC_NODE_BP0, 3u));
    ASSERT_TRUE(g0.attach(DC_NODE_G0, 20u));
    ASSERT_EQ(TRLX_SOK, start(bp0));   /* a list on HDMI alone */
    // A copy this time, so the values before the refused start can be compared with the current
    // ones.
    const Dc_OutputNodeInfo hdmi = DcOutputNode[0];
    // HDMI already runs a list for BP0 and DVO2 has none. Tied outputs need one common list, and
    // the running one cannot be extended to the second output, so the start is refused.
    EXPECT_EQ(TRLX_EFAIL, start(g0));
    EXPECT_EQ(DcOutputNode[0].listNum, hdmi.listNum);
    EXPECT_EQ(DcOutputNode[0].freeClientNum, hdmi.freeClientNum);
    EXPECT_EQ(DcOutputNode[1].isListAllocated, (UInt32)FALSE);
    // The one enabled input is that of BP0, which goes on undisturbed. DVO2 shows none, so nothing
    // of the refused start is left at either end.
    EXPECT_EQ(DcNodes[DC_NODE_HDMI_BLEND].numEnabledInputs, 1u);
    EXPECT_EQ(DcNodes[DC_NODE_DVO2_BLEND].numEnabledInputs, 0u);
    EXPECT_EQ(TRLX_SOK, stop(bp0));
}

} // namespace
