/*
 * Display controller: the edge table, the node sets built from it, the
 * predefined configurations and the traversal of the graph.
 */
#include <initializer_list>

#include "common/src/jorv_debug.h"
#include "drivers/display/src/jorv_dctrlPriv.h"

namespace {

/* Built at compile time: the tables are constant data of the image. */
constexpr Jorv_DcModeInfo predefMode(UInt32 vencId, UInt32 standard)
{
    Jorv_DcModeInfo m = {};
    m.vencId = vencId;
    m.mInfo.standard = standard;
    return m;
}

// Runs during constant evaluation when it fills DcPreDefConfig, so a list longer than edgeInfo or
// modeInfo stops the build rather than overrunning the array. Entries keep list order, and
// numEdges and numVencs end as the list lengths.
constexpr Jorv_DcConfig predef(std::initializer_list<Jorv_DcEdgeInfo> edges, std::initializer_list<Jorv_DcModeInfo> modes)
{
    Jorv_DcConfig c = {};
    c.useCase = JORV_DC_USERSETTINGS;
    for (const Jorv_DcEdgeInfo &e : edges) {
        c.edgeInfo[c.numEdges++] = e;
    }
    for (const Jorv_DcModeInfo &m : modes) {
        c.vencInfo.modeInfo[c.vencInfo.numVencs++] = m;
    }
    return c;
}

} // namespace

/* The order fixes every neighbour's position in the node sets, and with it
 * the mux source codes and blender input bits. */
constexpr Jorv_DcEdgeInfo DcEdgeInfo[DC_NUM_EDGES] = {
    {30, 0},  {0, 14},  {1, 14},  {2, 16},  {3, 25},  {4, 1},   {4, 2},   {4, 3},   {5, 1},   {5, 2},
    {5, 3},   {6, 1},   {6, 2},   {6, 3},   {7, 4},   {8, 5},   {9, 6},   {10, 3},  {11, 19}, {12, 20},
    {13, 21}, {14, 15}, {15, 17}, {15, 24}, {16, 18}, {17, 22}, {18, 22}, {18, 24}, {19, 22}, {19, 24},
    {19, 25}, {20, 22}, {20, 24}, {20, 25}, {21, 22}, {21, 24}, {21, 25}, {22, 26}, {23, 27}, {24, 28},
    {25, 29},
};

// The lists leave out 14 to 15 and 16 to 18, because dcCreateNodeTable enables those for good.
constexpr Jorv_DcConfig DcPreDefConfig[DC_NUM_PREDEF_CONFIG] = {
    predef({{5, 1}, {1, 14}, {17, 22}, {6, 2}, {2, 16}, {18, 24}, {10, 3}, {3, 25}},
           {predefMode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60), predefMode(JORV_DC_VENC_DVO2, TRLX_STD_1080P_60),
            predefMode(JORV_DC_VENC_SD, TRLX_STD_NTSC)}),
    predef({{5, 1}, {1, 14}, {17, 22}, {6, 2}, {2, 16}, {18, 24}},
           {predefMode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60), predefMode(JORV_DC_VENC_DVO2, TRLX_STD_1080P_60)}),
    predef({{5, 1}, {1, 14}, {17, 22}, {10, 3}, {3, 25}},
           {predefMode(JORV_DC_VENC_HDMI, TRLX_STD_1080P_60), predefMode(JORV_DC_VENC_SD, TRLX_STD_NTSC)}),
};

Dc_Stack DcStack;

// Rebuilds both directions of the graph from DcEdgeInfo. Clearing the sets also drops every
// enabled edge, and isDummy must already be set in DcNodes because it decides which edges start
// enabled.
void dcCreateNodeTable(void)
{
    Jorv_DcEdgeInfo edges[DC_NUM_EDGES];
    for (UInt32 e = 0u; e < DC_NUM_EDGES; e++) {
        edges[e] = DcEdgeInfo[e];
    }
    for (Dc_NodeInfo &n : DcNodes) {
        n.input = Dc_NodeSet();
        n.output = Dc_NodeSet();
    }
    for (const Jorv_DcEdgeInfo &e : edges) {
        Dc_NodeInfo *start = &DcNodes[e.startNode];
        Dc_NodeInfo *end = &DcNodes[e.endNode];
        JORV_assert((start->output.numNodes < DC_MAX_NODE_SET));
        JORV_assert((end->input.numNodes < DC_MAX_NODE_SET));
        // Taking the next free slot makes table order the position: node 3 is fed by 4, 5, 6 and
        // 10, so 10 is its input 3. Nodes 22 and 24 already fill all five input slots.
        const UInt32 o = start->output.numNodes++;
        const UInt32 i = end->input.numNodes++;
        start->output.node[o] = end;
        end->input.node[i] = start;
        if ((1u == start->isDummy) && (1u == end->isDummy)) {
            start->output.isEnabled[o] = 1u;
            end->input.isEnabled[i] = 1u;
        }
    }
    /* Fixed edges between a dummy and a switchable node, enabled for good. */
    static constexpr UInt32 kFixed[][2] = {{14, 15}, {16, 18}, {11, 19}, {12, 20}, {13, 21}};
    // Index 0 is right only because each of these edges is the sole output of its start and the
    // sole input of its end. Another edge on either side in DcEdgeInfo could move it.
    for (const auto &f : kFixed) {
        DcNodes[f[0]].output.isEnabled[0] = 1u;
        DcNodes[f[1]].input.isEnabled[0] = 1u;
    }
}

// Needed before each new walk: visited marks outlive a finished walk and would hide nodes from the
// next one.
void dcResetStack(void)
{
    for (UInt32 i = 0u; i < DC_MAX_NODES; i++) {
        DcStack.node[i] = NULL;
        DcStack.stNum[i] = 0;
        DcStack.isVisited[i] = 0u;
    }
    DcStack.top = -1;
}

void dcStackPush(Dc_NodeInfo *node)
{
    JORV_assert(NULL != node);
    JORV_assertOr(DcStack.top + 1 < static_cast<Int32>(DC_MAX_NODES), return);
    DcStack.top++;
    DcStack.node[DcStack.top] = node;
    DcStack.stNum[DcStack.top] = 0;
}

// Depth-first walk that hands out one node per call, a node before its neighbours, and NULL at the
// end. A node reached by a second path is not returned again, but its neighbours are scanned
// again, so the walk relies on the edge table having no cycle.
Dc_NodeInfo *dcGetNextTraversedNode(UInt32 isForward)
{
    while (DcStack.top >= 0) {
        Dc_NodeInfo *n = DcStack.node[DcStack.top];
        if (0u == DcStack.isVisited[n->nodeNum]) {
            DcStack.isVisited[n->nodeNum] = 1u;
            return n;
        }
        const Dc_NodeSet &set = (1u == isForward) ? n->output : n->input;
        Dc_NodeInfo *next = NULL;
        for (UInt32 p = static_cast<UInt32>(DcStack.stNum[DcStack.top]); p < set.numNodes; p++) {
            if (0u != set.isEnabled[p]) {
                next = set.node[p];
                // Saved before the push, so the scan resumes after this neighbour once its branch
                // is popped.
                DcStack.stNum[DcStack.top] = static_cast<Int32>(p + 1u);
                break;
            }
        }
        if (NULL != next) {
            dcStackPush(next);
            continue;
        }
        DcStack.stNum[DcStack.top] = 0;
        DcStack.node[DcStack.top] = NULL;
        DcStack.top--;
    }
    return NULL;
}

// Walks enabled edges backwards and restarts DcStack, so it must not be called in the middle of
// another walk. From node 19 it yields 11 alone; a node that is itself a leaf yields itself.
Int32 dcGetLeafNodes(const Dc_NodeInfo *currNode, UInt32 *endNodes, UInt32 *numNodes)
{
    JORV_assert(NULL != endNodes);
    JORV_assert(NULL != numNodes);
    JORV_assert(NULL != currNode);
    *numNodes = 0u;
    dcResetStack();
    dcStackPush(const_cast<Dc_NodeInfo *>(currNode));
    while (Dc_NodeInfo *n = dcGetNextTraversedNode(0u)) {
        // A leaf has no inputs in the table at all; one whose inputs are merely disabled is not
        // listed. endNodes needs room for DC_NUM_INPUT_NODES entries, and further leaves are
        // dropped while the result stays TRLX_SOK.
        if ((0u == n->input.numNodes) && (*numNodes < DC_NUM_INPUT_NODES)) {
            endNodes[(*numNodes)++] = n->nodeNum;
        }
    }
    return TRLX_SOK;
}
