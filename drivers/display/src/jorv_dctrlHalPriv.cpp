/*
 * Display controller: the controller object, the node table and the node
 * operations (set-input, set-output, set-mode), the create-time
 * configuration and the path resources. The lowest of the controller's
 * files: it calls none of the others.
 */
#include "common/src/jorv_debug.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "hal/src/jorvhal_cig.h"
#include "hal/src/jorvhal_comp.h"
#include "hal/src/jorvhal_vcomp.h"
#include "hal/vpdma/jorvhal_vpdma.h"

/* The controller object and its memory blocks; the operations of every
 * controller file reach them. */
Dc_DisplayCtrlInfo DcCtrlInfo;
// Start of two equal areas of DC_SH_OVLY_MEM_SIZE bytes. dcEnableInputPaths works in the one that
// DcCtrlInfo.scratchIdx selects, and a start or stop flips that index first, so the overlays of
// the request before it are not overwritten. gDcNonShOvlyMem and gDcDescMem are split in the same
// way, with their own sizes.
Ptr gDcShOvlyMem;
Ptr gDcNonShOvlyMem;
Ptr gDcDescMem;
Ptr gDcRtCfgOvlyMem;
Ptr gDcRtCfgDescMem;

namespace {

constexpr UInt32 MUX = JORV_DC_NODETYPE_MUX;
constexpr UInt32 SPL = JORV_DC_NODETYPE_SPLITTER;
constexpr UInt32 CMP = JORV_DC_NODETYPE_COMP;
constexpr UInt32 INP = JORV_DC_NODETYPE_INPUT;
constexpr UInt32 OUT = JORV_DC_NODETYPE_OUTPUT;

// The initialiser is positional, so a field added to or moved within Dc_NodeInfo has to be matched
// here. The table gives the nodes and their operations but no edges: the input and output sets
// start empty.
#define DC_NODE(type, name, num, dummy, in, out, mode, priv) \
    {(type), name, (num), (dummy), {}, {}, NULL, 0u, (in), (out), (mode), NULL, (priv), 0u}

} // namespace

// A node's place in the table must equal its number, because dcGetNodeInfo indexes by that number.
// The meaning of priv depends on the kind of node: the mux selector, the blender slot, the field
// event of an encoder or, for an input, non-zero when Dc_setRtConfig is to use the VCOMP's aux
// input. For CIG_0 and the two CIG splitters, the create-time configuration writes an interlace
// flag into it.
Dc_NodeInfo DcNodes[DC_MAX_NODES] = {
    DC_NODE(MUX, "PRI_MUX", 0u, 1u, dcMuxSetInput, dcMuxSetOutput, NULL, JORVHAL_JORV_VENC_MUX_PRI),
    DC_NODE(MUX, "VCOMP_MUX", 1u, 0u, dcMuxSetInput, dcMuxSetOutput, NULL, JORVHAL_JORV_VENC_MUX_VCOMP),
    DC_NODE(MUX, "HDCOMP_MUX", 2u, 0u, dcMuxSetInput, dcMuxSetOutput, dcMuxSetModeInfo, JORVHAL_JORV_VENC_MUX_HDCOMP),
    DC_NODE(MUX, "SD_MUX", 3u, 0u, dcMuxSetInput, dcMuxSetOutput, dcMuxSetModeInfo, JORVHAL_JORV_VENC_MUX_SD),
    DC_NODE(SPL, "AUX_SPLIT", 4u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(SPL, "BP0_SPLIT", 5u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(SPL, "BP1_SPLIT", 6u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(INP, "AUX", 7u, 1u, NULL, NULL, NULL, 1),
    DC_NODE(INP, "BP0", 8u, 1u, NULL, NULL, NULL, 1),
    DC_NODE(INP, "BP1", 9u, 1u, NULL, NULL, NULL, 1),
    DC_NODE(INP, "SEC1", 10u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(INP, "GRPX0", 11u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(INP, "GRPX1", 12u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(INP, "GRPX2", 13u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(CMP, "VCOMP", 14u, 0u, dcVcompSetInput, dcVcompSetOutput, dcVcompSetModeInfo, 0),
    DC_NODE(SPL, "CIG_1", 15u, 1u, dcCigSetInput, dcCigSetOutput, dcCigSetModeInfo, 0),
    DC_NODE(SPL, "CIG_2", 16u, 0u, dcCigSetInput, dcCigSetOutput, dcCigSetModeInfo, 0),
    DC_NODE(SPL, "CIG_1_SPLITTER", 17u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(SPL, "CIG_2_SPLITTER", 18u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(SPL, "GRPX0", 19u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(SPL, "GRPX1", 20u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(SPL, "GRPX2", 21u, 1u, NULL, NULL, NULL, 0),
    DC_NODE(CMP, "HDMI_BLEND", 22u, 0u, dcCompSetInput, dcCompSetOutput, dcCompSetModeInfo, JORVHAL_COMP_SELECT_HDMI),
    DC_NODE(CMP, "HDCOMP_BLEND", 23u, 0u, dcCompSetInput, dcCompSetOutput, dcCompSetModeInfo,
            JORVHAL_COMP_SELECT_HDCOMP),
    /* Drives the blender's second settings slot. */
    DC_NODE(CMP, "DVO2_BLEND", 24u, 0u, dcCompSetInput, dcCompSetOutput, dcCompSetModeInfo,
            JORVHAL_COMP_SELECT_HDCOMP),
    DC_NODE(CMP, "SD_BLEND", 25u, 0u, dcCompSetInput, dcCompSetOutput, dcCompSetModeInfo, JORVHAL_COMP_SELECT_SD),
    DC_NODE(OUT, "HDMI_VENC", 26u, 1u, NULL, NULL, NULL, JORVHAL_VPDMA_FSEVENT_HDMI_FID),
    DC_NODE(OUT, "HDCOMP_VENC", 27u, 1u, NULL, NULL, NULL, JORVHAL_VPDMA_FSEVENT_HDCOMP_FID),
    DC_NODE(OUT, "DVO2_VENC", 28u, 1u, NULL, NULL, NULL, JORVHAL_VPDMA_FSEVENT_DVO2_FID),
    DC_NODE(OUT, "SD_VENC", 29u, 1u, NULL, NULL, NULL, JORVHAL_VPDMA_FSEVENT_SD_FID),
    DC_NODE(INP, "PRI", 30u, 1u, NULL, NULL, NULL, 0),
};

// Numbers at or above DC_MAX_NODES give NULL instead of an entry past the table, so a caller with
// an unchecked node number has to test the result.
Dc_NodeInfo *dcGetNodeInfo(UInt32 cnt)
{
    return (cnt < DC_MAX_NODES) ? &DcNodes[cnt] : NULL;
}

// Returns the position within the set, not the node number. The mux source and the blender input
// are derived from this position, so the order in which a set is filled matters: in a set holding
// nodes 8, 9 and 7, node 9 gives 1. An absent node or an empty set gives -1.
Int32 dcNodeSetIndex(const Dc_NodeSet *set, UInt32 nodeNum)
{
    for (UInt32 i = 0u; i < set->numNodes; i++) {
        if (set->node[i]->nodeNum == nodeNum) {
            return static_cast<Int32>(i);
        }
    }
    return -1;
}

// Each row ties a hardware path to the nodes that need it. The rows are padded with 0, which is
// also the number of PRI_MUX, so only the first numNodes entries may be read. No node stands in
// two rows, and one that stands in none, such as 23, needs no resource.
Dc_ResMngr DcResMngr[DC_NUM_RESOURCES] = {
    {JRM_RESOURCE_HD0_PATH, 0u, 0u, {0, 1, 14, 15, 17}, 5u},
    {JRM_RESOURCE_HD1_PATH, 0u, 0u, {2, 16, 18, 0, 0}, 3u},
    {JRM_RESOURCE_SD_PATH, 0u, 0u, {3, 0, 0, 0, 0}, 1u},
    {JRM_RESOURCE_HDMI_BLEND, 0u, 0u, {22, 0, 0, 0, 0}, 1u},
    {JRM_RESOURCE_DVO2_BLEND, 0u, 0u, {24, 0, 0, 0, 0}, 1u},
    {JRM_RESOURCE_SD_BLEND, 0u, 0u, {25, 0, 0, 0, 0}, 1u},
};

namespace {

// The result can be NULL for a hardware block without a handle; the callers test it before use.
inline JorvHal_Handle hal(UInt32 slot) { return DcCtrlInfo.initParams.halHandle[slot]; }

/* Where the next block of the shadow or non-shadow memory starts; the size
 * is added at once. */
Ptr takeBlock(Dc_MemInfo *m, Bool shadow, UInt32 size)
{
    // With 64 bytes already used and a size of 32, the block starts at offset 64 and the used size
    // becomes 96. Consecutive calls therefore pack their blocks without gaps, and the final size
    // is the length that dcEnableInputPaths puts into the configuration descriptor.
    if (shadow) {
        Ptr p = static_cast<UInt8 *>(m->shadowRegOvlyMem) + m->shadowConfigOvlySize;
        m->shadowConfigOvlySize += size;
        return p;
    }
    Ptr p = static_cast<UInt8 *>(m->nonShadowRegOvlyMem) + m->nonShadowConfigOvlySize;
    m->nonShadowConfigOvlySize += size;
    return p;
}

// The first match is the only one, as the table lists a node at most once. NULL means that the
// node needs no resource, which allocation and release both treat as success.
Dc_ResMngr *resourceOf(UInt32 nodeNum)
{
    for (Dc_ResMngr &r : DcResMngr) {
        for (UInt32 i = 0u; i < r.numNodes; i++) {
            if (r.nodes[i] == nodeNum) {
                return &r;
            }
        }
    }
    return NULL;
}

} // namespace

/* ------------------------------------------------------------ set-input */

Int32 dcMuxSetInput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo)
{
    JORV_assert(NULL != nodeInfo);
    JORV_assert(NULL != memInfo);
    const Dc_NodeInfo *node = dcGetNodeInfo(nodeInfo->nodeId);
    JORV_assert(NULL != node);
    // The mux can select only what the routing graph connects to it: an input that is not in the
    // node's set is refused before any overlay memory is taken.
    const Int32 p = dcNodeSetIndex(&node->input, nodeInfo->inputId);
    if (p < 0) {
        return TRLX_EINVALID_PARAMS;
    }
    // Source 0 switches the mux off, so the inputs count from 1: the node at position 2 of the
    // input set is selected with 3. Any isEnable other than 1 gives 0.
    const UInt32 src = (1u == nodeInfo->isEnable) ? static_cast<UInt32>(p) + 1u : 0u;
    // A mux block goes into the non-shadow memory for switching on as well as off, unlike the
    // VCOMP and CIG blocks, whose memory depends on the direction.
    Ptr block = takeBlock(memInfo, FALSE, JorvHal_jorvGetMuxConfigOvlySize());
    Int32 status = JorvHal_vpdmaCreateRegOverlay(gJorvHal_regOvly.muxRegOffset, 1u, block);
    status = dcFirstFailure(status, JorvHal_jorvVencMuxSrcSelect(static_cast<JorvHal_JorvVencMux>(node->priv),
                                                                 static_cast<JorvHal_JorvVencMuxSrc>(src), block));
    return status;
}

Int32 dcVcompSetInput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo)
{
    JORV_assert(NULL != nodeInfo);
    JORV_assert(NULL != memInfo);
    JorvHal_Handle h = hal(DC_HAL_VCOMP);
    if (NULL == h) {
        return TRLX_EINVALID_PARAMS;
    }
    // The VCOMP has two inputs, told apart by the node in front of it: PRI_MUX feeds the main one,
    // and whatever else leads here counts as aux.
    const UInt32 input = (DC_NODE_PRI_MUX == nodeInfo->inputId) ? JORVHAL_VCOMP_SOURCE_MAIN : JORVHAL_VCOMP_SOURCE_AUX;
    const Bool enable = (1u == nodeInfo->isEnable) ? TRUE : FALSE;
    // Switching on goes through the shadow block and switching off through the non-shadow one.
    // dcEnableInputPaths sends the two memories with separate descriptors, so this choice also
    // decides which descriptor carries the change.
    Ptr block = takeBlock(memInfo, enable, JorvHal_vcompGetEnableConfigOvlySize(h, input));
    Int32 status = JorvHal_vcompCreateEnableConfigOvly(h, input, block);
    // The size the hardware layer holds now is read back and written into the same block, so that
    // the overlay which switches the input does not bring a different geometry with it.
    UInt16 pix = 0u, lines = 0u;
    (void)JorvHal_vcompGetInputSize(h, input, &pix, &lines);
    JorvHal_vcompSetInputSize(h, input, pix, lines, block);
    status = dcFirstFailure(status, JorvHal_vcompEnableVideoInputPath(h, input, nodeInfo->isEnable, block));
    return status;
}

Int32 dcCigSetInput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo)
{
    JORV_assert(NULL != nodeInfo);
    JORV_assert(NULL != memInfo);
    JorvHal_Handle h = hal(DC_HAL_CIG);
    if (NULL == h) {
        return TRLX_EINVALID_PARAMS;
    }
    const Bool enable = (1u == nodeInfo->isEnable) ? TRUE : FALSE;
    Ptr block = takeBlock(memInfo, enable, JorvHal_cigGetConfigOvlySize(h, JORVHAL_COT_PIP_ENABLE_CONFIG));
    (void)JorvHal_cigCreateConfigOvly(h, JORVHAL_COT_PIP_ENABLE_CONFIG, block);
    Tarnos_MaskLock mask; /* the CIG copy is read by the run-time commands too */
    // Only CIG_1 passes a new enable value for the PIP. For another CIG node isEnable still picks
    // the memory the block comes from, but the call that fills the block is given no value.
    if (DC_NODE_CIG_1 == nodeInfo->nodeId) {
        JorvHal_cigSetPipEnable(h, enable ? 1u : 0u, block);
    } else {
        JorvHal_cigUpdatePipEnable(h, block);
    }
    return TRLX_SOK;
}

Int32 dcCompSetInput(const Jorv_DcNodeInput *nodeInfo, Dc_MemInfo *memInfo)
{
    JORV_assert(NULL != nodeInfo);
    JORV_assert(NULL != memInfo);
    JorvHal_Handle h = hal(DC_HAL_COMP);
    const Dc_NodeInfo *node = dcGetNodeInfo(nodeInfo->nodeId);
    // A blender with an empty input set is not part of a routing graph yet, so there is no
    // position to enable.
    if ((NULL == h) || (NULL == node) || (0u == node->input.numNodes)) {
        return TRLX_EINVALID_PARAMS;
    }
    const Int32 p = dcNodeSetIndex(&node->input, nodeInfo->inputId);
    if (p < 0) {
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 slot = static_cast<UInt32>(node->priv);
    // A blender's block comes from the shadow memory even when the input is switched off. The slot
    // is the node's priv, which also selects the settings copy that the run-time commands change.
    Ptr block = takeBlock(memInfo, TRUE, JorvHal_compGetConfigOvlySize(h, slot));
    const Int32 status = JorvHal_compCreateConfigOvly(h, slot, block);
    Int32 en;
    {
        /* The settings copy is shared with the run-time blender commands. */
        Tarnos_MaskLock mask;
        // The position in the input set serves directly as the blender's input number, without the
        // offset of 1 that the muxes need.
        en = JorvHal_compEnableInput(h, slot, static_cast<UInt32>(p), (1u == nodeInfo->isEnable) ? 1u : 0u, block);
    }
    // A failed enable sets all bits, so the result is -1 whatever the overlay creation returned.
    // If the enable succeeded, the result is the creation status unchanged.
    return status | ((0 == en) ? 0 : -1);
}

/* Nothing to program on the way out of a node. */
Int32 dcMuxSetOutput(const Jorv_DcNodeInput *, Dc_MemInfo *) { return TRLX_SOK; }
// The walk calls setOutput through the node table and takes its result as the status, so these
// empty operations have to report success.
Int32 dcVcompSetOutput(const Jorv_DcNodeInput *, Dc_MemInfo *) { return TRLX_SOK; }
Int32 dcCigSetOutput(const Jorv_DcNodeInput *, Dc_MemInfo *) { return TRLX_SOK; }
Int32 dcCompSetOutput(const Jorv_DcNodeInput *, Dc_MemInfo *) { return TRLX_SOK; }

/* ------------------------------------------------------------- set-mode */

Int32 dcMuxSetModeInfo(UInt32 nodeNum, const Jorv_DcModeInfo *)
{
    // Only the two muxes with a colour space converter behind them are handled; the node table
    // gives the other muxes no set-mode operation. The display mode is not used, as the converter
    // settings come from DcCtrlInfo.
    if (DC_NODE_SD_MUX == nodeNum) {
        JorvHal_Handle h = hal(DC_HAL_CSC_SD);
        return (NULL != h) ? JorvHal_cscSetConfig(h, &DcCtrlInfo.sdCscConfig, NULL) : TRLX_EINVALID_PARAMS;
    }
    if (DC_NODE_HDCOMP_MUX == nodeNum) {
        JorvHal_Handle h = hal(DC_HAL_CSC_HDCOMP);
        return (NULL != h) ? JorvHal_cscSetConfig(h, &DcCtrlInfo.hdcompCscConfig, NULL) : TRLX_EINVALID_PARAMS;
    }
    return TRLX_EINVALID_PARAMS;
}

namespace {
UInt32 modeHeight(const Jorv_DcModeInfo *m)
{
    // The VCOMP and CIG sizes count the lines of one field. An interlaced mode of height 1080
    // gives 540, a progressive one keeps 1080, and an odd interlaced height is rounded down.
    return (TRLX_SF_INTERLACED == m->mInfo.scanFormat) ? (m->mInfo.height / 2u) : m->mInfo.height;
}
} // namespace

Int32 dcVcompSetModeInfo(UInt32, const Jorv_DcModeInfo *modeInfo)
{
    JORV_assert(NULL != modeInfo);
    JorvHal_Handle h = hal(DC_HAL_VCOMP);
    if (NULL == h) {
        return TRLX_EINVALID_PARAMS;
    }
    // Read, change, write: the display configuration also holds the background colour and the
    // choice of the video on top, which a mode change must keep.
    JorvHal_VcompOutputDsplyConfig d = {};
    Int32 status = JorvHal_vcompGetOutputDisplayConfig(h, &d);
    if (TRLX_SOK == status) {
        d.dsplyNumPix = static_cast<UInt16>(modeInfo->mInfo.width);
        d.dsplyNumlines = static_cast<UInt16>(modeHeight(modeInfo));
        status = JorvHal_vcompSetOutputDisplayConfig(h, &d);
    }
    // The converter behind the VCOMP is optional. Without its handle the step is left out and the
    // VCOMP status stands, whereas a missing VCOMP handle is an error.
    if ((TRLX_SOK == status) && (NULL != hal(DC_HAL_CSC_VCOMP))) {
        status = JorvHal_cscSetConfig(hal(DC_HAL_CSC_VCOMP), &DcCtrlInfo.vcompCscConfig, NULL);
    }
    return status;
}

Int32 dcCigSetModeInfo(UInt32 nodeNum, const Jorv_DcModeInfo *modeInfo)
{
    JORV_assert(NULL != modeInfo);
    JorvHal_Handle h = hal(DC_HAL_CIG);
    if (NULL == h) {
        return TRLX_EINVALID_PARAMS;
    }
    Tarnos_MaskLock mask; /* the CIG copy is read by the run-time commands too */
    JorvHal_CigConfig c = {};
    Int32 status = JorvHal_cigGetConfig(h, &c);
    if (TRLX_SOK != status) {
        return status;
    }
    const UInt16 w = static_cast<UInt16>(modeInfo->mInfo.width);
    const UInt16 ht = static_cast<UInt16>(modeHeight(modeInfo));
    // CIG_0 carries the full picture, so the mode sets the main size. Otherwise the PIP gets
    // display and window of the same size at position 0,0, which fills the screen until a run-time
    // configuration places it elsewhere.
    if (DC_NODE_CIG_0 == nodeNum) {
        c.width = w;
        c.height = ht;
    } else {
        c.pipConfig.dispWidth = w;
        c.pipConfig.pipWidth = w;
        c.pipConfig.dispHeight = ht;
        c.pipConfig.pipHeight = ht;
        c.pipConfig.xPos = 0u;
        c.pipConfig.yPos = 0u;
    }
    return JorvHal_cigSetConfig(h, &c);
}

Int32 dcCompSetModeInfo(UInt32 nodeNum, const Jorv_DcModeInfo *modeInfo)
{
    JORV_assert(NULL != modeInfo);
    JorvHal_Handle h = hal(DC_HAL_COMP);
    const Dc_NodeInfo *node = dcGetNodeInfo(nodeNum);
    if ((NULL == h) || (NULL == node)) {
        return TRLX_EINVALID_PARAMS;
    }
    // The blender is told the scan type alone; width and height are not passed on. Anything but
    // interlaced counts as progressive.
    const UInt32 mode =
        (TRLX_SF_INTERLACED == modeInfo->mInfo.scanFormat) ? JORVHAL_COMP_MODE_INTERLACED : JORVHAL_COMP_MODE_PROGRESSIVE;
    return JorvHal_compEnableOutput(h, static_cast<UInt32>(node->priv), mode);
}

/* ------------------------------------------------ create-time settings */

Int32 dcConfigVcomp(const Jorv_DcVcompConfig *vConfig)
{
    JORV_assert(NULL != vConfig);
    JorvHal_Handle h = hal(DC_HAL_VCOMP);
    if (NULL == h) {
        return TRLX_EINVALID_PARAMS;
    }
    // The whole configuration is read first, because the write replaces it as a whole and only the
    // three colours are to change.
    JorvHal_VcompConfig c = {};
    Int32 status = JorvHal_vcompGetConfig(h, &c);
    if (TRLX_SOK != status) {
        return status;
    }
    c.dsplyConfig.bckGrndColor = {vConfig->bckGrndColor.yLuma, vConfig->bckGrndColor.crChroma,
                                  vConfig->bckGrndColor.cbChroma};
    c.mainVideo.altColor = {vConfig->mainAltColor.yLuma, vConfig->mainAltColor.crChroma,
                            vConfig->mainAltColor.cbChroma};
    c.auxVideo.altColor = {vConfig->auxAltColor.yLuma, vConfig->auxAltColor.crChroma, vConfig->auxAltColor.cbChroma};
    return JorvHal_vcompSetConfig(h, &c);
}

Int32 dcConfigCigMain(const Jorv_DcCigMainConfig *cigMainConfig)
{
    JORV_assert(NULL != cigMainConfig);
    JorvHal_Handle h = hal(DC_HAL_CIG);
    if (NULL == h) {
        return TRLX_EINVALID_PARAMS;
    }
    Int32 status;
    {
        Tarnos_MaskLock mask; /* the CIG copy is read by the run-time commands too */
        JorvHal_CigConfig c = {};
        status = JorvHal_cigGetConfig(h, &c);
        if (TRLX_SOK == status) {
            c.enableCig = cigMainConfig->enableContraining;
            c.vertDecimation = cigMainConfig->enableContraining;
            c.nonCtrInterlace = cigMainConfig->nonCtrInterlace;
            c.ctrInterlace = cigMainConfig->ctrInterlace;
            status = JorvHal_cigSetConfig(h, &c);
        }
    }
    if (TRLX_SOK == status) {
        // The node flags follow only once the hardware layer has accepted the settings, so a
        // failed call leaves them as they were. The splitter takes the non-constrained output's
        // flag and CIG_0 the constrained one's. Values other than 1 become 0.
        DcNodes[DC_NODE_CIG_0_SPLIT].priv = (1u == cigMainConfig->nonCtrInterlace) ? 1 : 0;
        DcNodes[DC_NODE_CIG_0].priv = (1u == cigMainConfig->ctrInterlace) ? 1 : 0;
    }
    return status;
}

Int32 dcConfigCigAux(const Jorv_DcCigPipConfig *cigPipConfig)
{
    JORV_assert(NULL != cigPipConfig);
    JorvHal_Handle h = hal(DC_HAL_CIG);
    if (NULL == h) {
        return TRLX_EINVALID_PARAMS;
    }
    Int32 status;
    {
        Tarnos_MaskLock mask; /* the CIG copy is read by the run-time commands too */
        JorvHal_CigConfig c = {};
        status = JorvHal_cigGetConfig(h, &c);
        if (TRLX_SOK == status) {
            c.pipInterlace = cigPipConfig->pipInterlace;
            status = JorvHal_cigSetConfig(h, &c);
        }
    }
    if (TRLX_SOK == status) {
        // As in dcConfigCigMain, the flag in the node table changes only after the settings were
        // accepted.
        DcNodes[DC_NODE_CIG_1_SPLIT].priv = (1u == cigPipConfig->pipInterlace) ? 1 : 0;
    }
    return status;
}

Int32 dcConfigHal(const Jorv_DcCreateConfig *createConfig)
{
    JORV_assert(NULL != createConfig);
    Bool isVcompAllocated = FALSE;
    Bool isPipCigAllocated = FALSE;
    Int32 status = TRLX_SOK;
    // Four optional parts need the VCOMP path, and one use of its resource covers them together.
    // The edeConfig and cprocConfig parts only claim the path: nothing is programmed from them
    // here.
    if ((NULL != createConfig->vcompConfig) || (NULL != createConfig->edeConfig) ||
        (NULL != createConfig->cigMainConfig) || (NULL != createConfig->cprocConfig)) {
        status = dcAllocResource(DC_NODE_VCOMP);
        if (TRLX_SOK != status) {
            return status;
        }
        isVcompAllocated = TRUE;
        if (NULL != createConfig->vcompConfig) {
            status = dcConfigVcomp(createConfig->vcompConfig);
        }
        if ((TRLX_SOK == status) && (NULL != createConfig->cigMainConfig)) {
            status = dcConfigCigMain(createConfig->cigMainConfig);
        }
    }
    // The PIP CIG belongs to a different path resource than the VCOMP, so it is claimed separately
    // and has its own flag for the undo below.
    if ((TRLX_SOK == status) && (NULL != createConfig->cigPipConfig)) {
        status = dcAllocResource(DC_NODE_CIG_1);
        if (TRLX_SOK == status) {
            isPipCigAllocated = TRUE;
            status = dcConfigCigAux(createConfig->cigPipConfig);
        }
    }
    if ((TRLX_SOK == status) && (NULL != createConfig->compConfig)) {
        status = (NULL != hal(DC_HAL_COMP))
                     ? JorvHal_compSetBackGroundColor(hal(DC_HAL_COMP), &createConfig->compConfig->bckGrndColor)
                     : TRLX_EINVALID_PARAMS;
    }
    // The single undo point. Just the resources that this call took are given back, which is what
    // the two flags are for; the failure of the configuration step stays the result.
    if (TRLX_SOK != status) {
        if (isVcompAllocated) {
            (void)dcDeAllocResource(DC_NODE_VCOMP);
        }
        if (isPipCigAllocated) {
            (void)dcDeAllocResource(DC_NODE_CIG_1);
        }
        return status;
    }
    // Uses that outlive the call are counted, and only on success, so these counters agree with
    // the uses left in DcResMngr by create-time configurations.
    DcCtrlInfo.createVcompUses += isVcompAllocated ? 1u : 0u;
    DcCtrlInfo.createPipCigUses += isPipCigAllocated ? 1u : 0u;
    return TRLX_SOK;
}

/* ------------------------------------------------------------ resources */

Int32 dcAllocResource(UInt32 nodeNum)
{
    Dc_ResMngr *r = resourceOf(nodeNum);
    if (NULL == r) {
        return TRLX_SOK;
    }
    // Only the first use asks the resource manager. Three nodes of the HD0 path allocated in turn
    // give one Jrm_allocResource call and a useCnt of 3, and it then takes three releases to
    // return the path.
    if (0u == r->isAllocated) {
        const Int32 status = Jrm_allocResource(r->resource);
        if (TRLX_SOK != status) {
            return status;
        }
    }
    r->isAllocated = 1u;
    r->useCnt++;
    return TRLX_SOK;
}

Int32 dcDeAllocResource(UInt32 nodeNum)
{
    Dc_ResMngr *r = resourceOf(nodeNum);
    if (NULL == r) {
        return TRLX_SOK;
    }
    // A release without a matching allocation is refused before the count changes; useCnt is
    // unsigned and would otherwise wrap around.
    if ((0u == r->isAllocated) || (0u == r->useCnt)) {
        return TRLX_EALLOC;
    }
    r->useCnt--;
    if (0u != r->useCnt) {
        return TRLX_SOK;
    }
    const Int32 status = Jrm_releaseResource(r->resource);
    // If the manager refuses the release, isAllocated stays up while useCnt is 0. The next
    // allocation then counts a use without asking the manager again.
    if (TRLX_SOK == status) {
        r->isAllocated = 0u;
    }
    return status;
}

Int32 dcAllocEdgeResource(const Jorv_DcEdgeInfo *edgeInfo)
{
    JORV_assert(NULL != edgeInfo);
    // An edge needs the resources of both its ends, and either both are held afterwards or
    // neither: when the end node fails, the start node's use is given back. Both ends may belong
    // to the same path, which then counts two uses.
    if (TRLX_SOK != dcAllocResource(edgeInfo->startNode)) {
        JORV_ERRPRINT("Resource allocate failed for %d node",
                      static_cast<int>(edgeInfo->startNode));
        return TRLX_EALLOC;
    }
    if (TRLX_SOK != dcAllocResource(edgeInfo->endNode)) {
        JORV_ERRPRINT("Resource allocate failed for %d node",
                      static_cast<int>(edgeInfo->endNode));
        (void)dcDeAllocResource(edgeInfo->startNode);
        return TRLX_EALLOC;
    }
    return TRLX_SOK;
}

Int32 dcDeAllocEdgeResource(const Jorv_DcEdgeInfo *edgeInfo)
{
    JORV_assert(NULL != edgeInfo);
    // The mirror of dcAllocEdgeResource: if the end node cannot be released, the start node is
    // allocated again, so the edge still holds both its uses.
    if (TRLX_SOK != dcDeAllocResource(edgeInfo->startNode)) {
        JORV_ERRPRINT("Resource de-allocate failed for %d node",
                      static_cast<int>(edgeInfo->startNode));
        return TRLX_EALLOC;
    }
    if (TRLX_SOK != dcDeAllocResource(edgeInfo->endNode)) {
        JORV_ERRPRINT("Resource de-allocate failed for %d node",
                      static_cast<int>(edgeInfo->endNode));
        (void)dcAllocResource(edgeInfo->startNode);
        return TRLX_EALLOC;
    }
    return TRLX_SOK;
}

void dcResetResources(void)
{
    // Only the bookkeeping is cleared; nothing is handed back to the resource manager here.
    for (Dc_ResMngr &r : DcResMngr) {
        r.isAllocated = 0u;
        r.useCnt = 0u;
    }
}

/* ------------------------------------------------------ run-time settings */

namespace {

/* Only the three blender nodes that drive an encoder take run-time blend
 * settings (another node's priv names no blender). */
Bool isRtBlender(UInt32 nodeId)
{
    return (DC_NODE_HDMI_BLEND == nodeId) || (DC_NODE_DVO2_BLEND == nodeId) || (DC_NODE_SD_BLEND == nodeId);
}

/* The CIG output of a node, or NULL. */
typedef Int32 (*CigTransGet)(JorvHal_Handle, JorvHal_CigTransConfig *);
typedef Int32 (*CigTransSet)(JorvHal_Handle, const JorvHal_CigTransConfig *);
// The getter and setter must belong to the same output, since a caller reads through one and
// writes the changed record through the other. For a node without a CIG output both pointers stay
// untouched.
Bool cigOutput(UInt32 nodeId, CigTransGet *get, CigTransSet *set)
{
    switch (nodeId) {
    case DC_NODE_CIG_0:
        *get = JorvHal_cigGetHdcompTransConfig;
        *set = JorvHal_cigSetHdcompTransConfig;
        return TRUE;
    case DC_NODE_CIG_0_SPLIT:
        *get = JorvHal_cigGetHdmiTransConfig;
        *set = JorvHal_cigSetHdmiTransConfig;
        return TRUE;
    case DC_NODE_CIG_1_SPLIT:
        *get = JorvHal_cigGetPipTransConfig;
        *set = JorvHal_cigSetPipTransConfig;
        return TRUE;
    default:
        return FALSE;
    }
}

/* The VCOMP path resource is checked, not kept: the use is given back in
 * the same call, under the controller lock the counter is kept under. */
Int32 vcompRtAvailable(void)
{
    // If the path is already in use, the count goes up and down again and the manager is not
    // involved. If not, it is claimed and returned at once, which shows whether another owner has
    // it.
    Tarnos_SemLock lock(DcCtrlInfo.sem);
    if (TRLX_SOK != dcAllocResource(DC_NODE_VCOMP)) {
        return TRLX_EINVALID_PARAMS;
    }
    (void)dcDeAllocResource(DC_NODE_VCOMP);
    return TRLX_SOK;
}

} // namespace

Int32 dcVcompSetRtConfig(const Dc_InitParams *initParams, const Jorv_DcVcompRtConfig *rt)
{
    JorvHal_Handle h = initParams->halHandle[DC_HAL_VCOMP];
    if (NULL == h) {
        return TRLX_EINVALID_PARAMS;
    }
    Int32 status = vcompRtAvailable();
    if (TRLX_SOK != status) {
        return status;
    }
    JorvHal_VcompOutputDsplyConfig d = {};
    status = JorvHal_vcompGetOutputDisplayConfig(h, &d);
    if (TRLX_SOK != status) {
        return status;
    }
    // Only the layer order changes, which is why the display configuration is read first. Any
    // value other than 1 puts the aux video on top.
    d.selectVideoOntop = (1u == rt->isPrimaryVideoOnTop) ? JORVHAL_VCOMP_SOURCE_MAIN : JORVHAL_VCOMP_SOURCE_AUX;
    return JorvHal_vcompSetOutputDisplayConfig(h, &d);
}

Int32 dcVcompGetRtConfig(const Dc_InitParams *initParams, Jorv_DcVcompRtConfig *rt)
{
    JorvHal_Handle h = initParams->halHandle[DC_HAL_VCOMP];
    if (NULL == h) {
        return TRLX_EINVALID_PARAMS;
    }
    Int32 status = vcompRtAvailable();
    if (TRLX_SOK != status) {
        return status;
    }
    JorvHal_VcompOutputDsplyConfig d = {};
    status = JorvHal_vcompGetOutputDisplayConfig(h, &d);
    if (TRLX_SOK != status) {
        return status;
    }
    rt->isPrimaryVideoOnTop = (JORVHAL_VCOMP_SOURCE_MAIN == d.selectVideoOntop) ? 1u : 0u;
    return TRLX_SOK;
}

Int32 dcCompSetRtConfig(const Dc_InitParams *initParams, const Jorv_DcCompRtConfig *rt)
{
    JorvHal_Handle h = initParams->halHandle[DC_HAL_COMP];
    if ((NULL == h) || !isRtBlender(rt->nodeId)) {
        return TRLX_EINVALID_PARAMS;
    }
    // The order is checked completely before anything is read or changed: entries 0 to 3 are
    // accepted, and a single larger one refuses the whole request.
    for (UInt32 k = 0u; k < JORV_DC_COMP_DISPLAY_ORDER_MAX; k++) {
        if (rt->displayOrder[k] > 3u) {
            return TRLX_EINVALID_PARAMS;
        }
    }
    const UInt32 slot = static_cast<UInt32>(DcNodes[rt->nodeId].priv);
    /* The settings copy is shared with set-input: read, change and write it
     * with interrupts masked. */
    Tarnos_MaskLock mask;
    JorvHal_CompConfig c = {};
    Int32 status = JorvHal_compGetConfig(h, slot, &c);
    if (TRLX_SOK != status) {
        return status;
    }
    c.fbPath = (1u == rt->fbPath) ? 1u : 0u;
    // The SD blender has no base video choice, so for its slot the field is neither written here
    // nor reported by dcCompGetRtConfig.
    if (JORVHAL_COMP_SELECT_SD != slot) {
        const UInt32 base = (1u == rt->isPipBaseVideo) ? 1u : 0u;
        c.videoInConfig.hdmiConfig.hdmiBase = base;   /* the base field is first in every slot's record */
    }
    c.gReorderMode = (1u == rt->isGlobalReorderEnable) ? JORVHAL_COMP_GLOBAL_REORDER_ON : JORVHAL_COMP_GLOBAL_REORDER_OFF;
    for (UInt32 k = 0u; k < JORV_DC_COMP_DISPLAY_ORDER_MAX; k++) {
        c.displayOrder[k] = static_cast<UInt8>(rt->displayOrder[k]);
    }
    return JorvHal_compSetConfig(h, slot, &c);
}

Int32 dcCompGetRtConfig(const Dc_InitParams *initParams, Jorv_DcCompRtConfig *rt)
{
    JorvHal_Handle h = initParams->halHandle[DC_HAL_COMP];
    // The caller chooses the blender by filling in nodeId before the call, so this record is input
    // as well as output.
    if ((NULL == h) || !isRtBlender(rt->nodeId)) {
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 slot = static_cast<UInt32>(DcNodes[rt->nodeId].priv);
    JorvHal_CompConfig c = {};
    Int32 status;
    {
        Tarnos_MaskLock mask;
        status = JorvHal_compGetConfig(h, slot, &c);
    }
    if (TRLX_SOK != status) {
        return status;
    }
    rt->fbPath = c.fbPath;
    // For the SD blender isPipBaseVideo keeps whatever the caller had in it.
    if (JORVHAL_COMP_SELECT_SD != slot) {
        rt->isPipBaseVideo = c.videoInConfig.hdmiConfig.hdmiBase;
    }
    rt->isGlobalReorderEnable = (JORVHAL_COMP_GLOBAL_REORDER_ON == c.gReorderMode) ? 1u : 0u;
    // The first entry is reported in either mode. The others count only with global reordering on
    // and read as 0 without it, even if the settings copy still holds an earlier order.
    rt->displayOrder[0] = c.displayOrder[0];
    for (UInt32 k = 1u; k < JORV_DC_COMP_DISPLAY_ORDER_MAX; k++) {
        rt->displayOrder[k] = (1u == rt->isGlobalReorderEnable) ? c.displayOrder[k] : 0u;
    }
    return TRLX_SOK;
}

Int32 dcCigSetRtConfig(const Dc_InitParams *initParams, const Jorv_DcCigRtConfig *rt)
{
    JorvHal_Handle h = initParams->halHandle[DC_HAL_CIG];
    CigTransGet get = NULL;
    CigTransSet set = NULL;
    if ((NULL == h) || !cigOutput(rt->nodeId, &get, &set)) {
        return TRLX_EINVALID_PARAMS;
    }
    JorvHal_CigTransConfig t = {};
    // The current record is fetched so that fields not set below keep their values when it is
    // written back.
    Int32 status = get(h, &t);
    if (TRLX_SOK != status) {
        return status;
    }
    t.transparency = rt->transparency;
    t.mask = static_cast<UInt8>(rt->mask);
    t.alphaBlending = rt->alphaBlending;
    t.alphaValue = rt->alphaValue;
    // Colour components are cut to their low 8 bits rather than refused: 0x1FF becomes 0xFF.
    t.rTransColor = static_cast<UInt8>(rt->transColor.r & 0xFFu);
    t.gTransColor = static_cast<UInt8>(rt->transColor.g & 0xFFu);
    t.bTransColor = static_cast<UInt8>(rt->transColor.b & 0xFFu);
    return set(h, &t);
}

Int32 dcCigGetRtConfig(const Dc_InitParams *initParams, Jorv_DcCigRtConfig *rt)
{
    JorvHal_Handle h = initParams->halHandle[DC_HAL_CIG];
    CigTransGet get = NULL;
    CigTransSet set = NULL;
    if (NULL == h) {
        return TRLX_EINVALID_PARAMS;
    }
    // Here an unknown node gives TRLX_EFAIL, while dcCigSetRtConfig answers the same case with
    // TRLX_EINVALID_PARAMS.
    if (!cigOutput(rt->nodeId, &get, &set)) {
        return TRLX_EFAIL;
    }
    JorvHal_CigTransConfig t = {};
    const Int32 status = get(h, &t);
    if (TRLX_SOK != status) {
        return status;
    }
    rt->transparency = t.transparency;
    rt->mask = t.mask;
    rt->alphaBlending = t.alphaBlending;
    rt->alphaValue = t.alphaValue;
    rt->transColor.r = t.rTransColor;
    rt->transColor.g = t.gTransColor;
    rt->transColor.b = t.bTransColor;
    return TRLX_SOK;
}
