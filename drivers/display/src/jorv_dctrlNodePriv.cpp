/*
 * Display controller, nodes and encoders: the input- and output-node
 * records, encoder clock sources, the mux client's per-frame callback, the
 * run-time overlay clients, the walk that hands an encoder's mode along its
 * paths, encoder mode set and stop, and the pool of free write-back clients.
 */
#include "common/src/jorv_debug.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "drivers/display/src/jorv_dlmPriv.h"
#include "hal/src/jorvhal_cig.h"
#include "hal/src/jorvhal_comp.h"
#include "hal/src/jorvhal_hdvenc.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/src/jorvhal_sdvenc.h"
#include "hal/src/jorvhal_vcomp.h"

namespace {

/* The records are built at compile time (constant initialisation, no
 * start-up code writes them). */
constexpr Dc_InputNodeInfo inputRecord(UInt32 node, JorvDlm_ClientType type)
{
    // The record starts zeroed, so fields not set here, such as isStarted, begin as zero. The node
    // pointer is the address of a DcNodes entry, which is a constant even though that table's
    // contents change at run time.
    Dc_InputNodeInfo r = {};
    r.node = &DcNodes[node];
    r.dlmClientType = type;
    return r;
}

// Builds the mode a record holds until setOneMode replaces it with what the encoder reports. It is
// only the recorded starting value; nothing is written to an encoder here.
constexpr Jorv_DcModeInfo defaultMode(UInt32 vencId, UInt32 standard, UInt32 w, UInt32 h, UInt32 scan)
{
    Jorv_DcModeInfo m = {};
    m.vencId = vencId;
    m.mInfo.standard = standard;
    m.mInfo.width = w;
    m.mInfo.height = h;
    m.mInfo.scanFormat = scan;
    return m;
}

// Shared by the HDMI and DVO2 encoders, which use the same HAL entry points and differ only in
// node, id, module clock, control call and pixel-clock output. The HAL calls tell the two apart by
// the vencHandle passed to them, which is not set here.
constexpr Dc_OutputNodeInfo hdRecord(UInt32 node, UInt32 vencId, JorvHal_JorvClkcModule clk, DcIoctlVenc ioctl,
                           JorvHal_JorvVencOutPixClk pix)
{
    Dc_OutputNodeInfo r = {};
    r.node = &DcNodes[node];
    // The id doubles as a bit in encoder masks: callers test it with & against tiedVencs and
    // against the set to be stopped, so each record needs a bit of its own.
    r.nodeId = vencId;
    r.modeInfo = defaultMode(vencId, TRLX_STD_1080P_60, 1920u, 1080u, TRLX_SF_PROGRESSIVE);
    r.clkcModule = clk;
    r.getMode = JorvHal_hdVencGetMode;
    r.setMode = JorvHal_hdVencSetMode;
    r.startVenc = JorvHal_hdvencStartVenc;
    r.stopVenc = JorvHal_hdvencStopVenc;
    // NULL for DVO2, so a caller must check controlVenc before using it.
    r.controlVenc = ioctl;
    r.freeClientNum = JORVHAL_VPDMA_CHANNEL_INVALID;
    r.vencOutPixClk = pix;
    r.getOutput = JorvHal_hdVencGetOutput;
    r.setOutput = JorvHal_hdVencSetOutput;
    r.resetVenc = JorvHal_hdvencResetVenc;
    r.vencClkSrc = JORV_DC_CLKSRC_VENCD;
    return r;
}

// The SD record has its own HAL calls and leaves controlVenc at NULL through the zeroed start
// value.
constexpr Dc_OutputNodeInfo sdRecord()
{
    Dc_OutputNodeInfo r = {};
    r.node = &DcNodes[DC_NODE_SD_VENC];
    r.nodeId = JORV_DC_VENC_SD;
    r.modeInfo = defaultMode(JORV_DC_VENC_SD, TRLX_STD_NTSC, 720u, 480u, TRLX_SF_INTERLACED);
    r.clkcModule = JORVHAL_JORV_CLKC_SDVENC;
    r.getMode = JorvHal_sdVencGetMode;
    r.setMode = JorvHal_sdVencSetMode;
    r.startVenc = JorvHal_sdvencStartVenc;
    r.stopVenc = JorvHal_sdvencStopVenc;
    r.freeClientNum = JORVHAL_VPDMA_CHANNEL_INVALID;
    // This names the same output as the DVO2 record. writePixClk returns early for the SD encoder,
    // so starting or stopping SD does not switch the DVO2 pixel clock.
    r.vencOutPixClk = JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO2;
    r.getOutput = JorvHal_sdvencGetOutput;
    r.setOutput = JorvHal_sdvencSetOutput;
    r.resetVenc = JorvHal_sdvencResetVenc;
    // Recorded for completeness of the record only: clkSrcAllowed refuses every source for this
    // encoder, so the value is not changed through the clock-source calls.
    r.vencClkSrc = JORV_DC_CLKSRC_VENCD;
    return r;
}

/* The host's clock sources are the top level's. */
static_assert((JORV_DC_CLKSRC_VENCD == (UInt32)JORVHAL_JORV_VENC_CLK_SRC_D) &&
                  (JORV_DC_CLKSRC_VENCD_DIV2_DIFF == (UInt32)JORVHAL_JORV_VENC_CLK_SRC_D_DIV2_DIFF) &&
                  (JORV_DC_CLKSRC_VENCA == (UInt32)JORVHAL_JORV_VENC_CLK_SRC_A) &&
                  (JORV_DC_CLKSRC_VENCA_DIV2_DIFF == (UInt32)JORVHAL_JORV_VENC_CLK_SRC_A_DIV2_DIFF),
              "clock source values");

// Looks for an exact id, not a bit test, so a mask naming several encoders is not split up here.
// The result points into DcOutputNode itself, and changes made through it are changes to the
// shared record.
Dc_OutputNodeInfo *outputRecord(UInt32 vencId)
{
    for (Dc_OutputNodeInfo &r : DcOutputNode) {
        if (r.nodeId == vencId) {
            return &r;
        }
    }
    return NULL;
}

// The limits are numeric comparisons, so they depend on the order of the clock source constants.
// HDMI stops at the VENCD pair, while DVO2 goes on to the VENCA pair. A source constant added in
// between would be let through without any change here.
Bool clkSrcAllowed(UInt32 vencId, UInt32 clkSrc)
{
    if (JORV_DC_VENC_HDMI == vencId) {
        return (clkSrc <= JORV_DC_CLKSRC_VENCD_DIV2_DIFF) ? TRUE : FALSE;
    }
    if (JORV_DC_VENC_DVO2 == vencId) {
        return (clkSrc <= JORV_DC_CLKSRC_VENCA_DIV2_DIFF) ? TRUE : FALSE;
    }
    return FALSE;   /* the SD encoder has no selectable source */
}

} // namespace

// Each entry ties a graph node to the client type used for its descriptor lists. The two names
// need not match: node SEC1 goes with client type DLM_CT_SD.
Dc_InputNodeInfo DcInputNode[DC_NUM_INPUT_NODES] = {
    inputRecord(DC_NODE_PRI, DLM_CT_PRI),     inputRecord(DC_NODE_AUX, DLM_CT_AUX),
    inputRecord(DC_NODE_BP0, DLM_CT_BP0),     inputRecord(DC_NODE_BP1, DLM_CT_BP1),
    inputRecord(DC_NODE_SEC1, DLM_CT_SD),     inputRecord(DC_NODE_G0, DLM_CT_GRPX0),
    inputRecord(DC_NODE_G1, DLM_CT_GRPX1),    inputRecord(DC_NODE_G2, DLM_CT_GRPX2),
};

// Loops over this table fix the order in which encoders are handled: HDMI, then DVO2, then SD,
// whatever the order of the entries in a request.
Dc_OutputNodeInfo DcOutputNode[DC_NUM_OUTPUT_NODES] = {
    hdRecord(DC_NODE_HDMI_VENC, JORV_DC_VENC_HDMI, JORVHAL_JORV_CLKC_HDMI_DVO1, JorvHal_hdvencIoctl,
             JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO1),
    hdRecord(DC_NODE_DVO2_VENC, JORV_DC_VENC_DVO2, JORVHAL_JORV_CLKC_DVO2, NULL, JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO2),
    sdRecord(),
};

/* ----------------------------------------------------------- clock sources */

Int32 dcProgramVencClkSrc(Dc_OutputNodeInfo *outNode, UInt32 clkSrc)
{
    // Also checks the source itself, so a caller that does not come through dcSetVencClkSrc gets
    // the same limits.
    JORV_assert(NULL != outNode);
    if (!clkSrcAllowed(outNode->nodeId, clkSrc)) {
        return TRLX_EINVALID_PARAMS;
    }
    /* The HDMI and DVO2 records name their encoders' clocks. */
    if (TRLX_SOK != JorvHal_jorvVencClkSrcSelect(outNode->clkcModule, static_cast<JorvHal_JorvVencClkSrc>(clkSrc))) {
        return TRLX_EINVALID_PARAMS;
    }
    // Recorded only after the HAL has accepted the source. On a refusal the record keeps the old
    // value, and a repeated request is not mistaken for one already done.
    outNode->vencClkSrc = clkSrc;
    return TRLX_SOK;
}

Int32 dcSetVencClkSrc(Dc_DisplayCtrlInfo *dcCtrlInfo, const Jorv_DcVencClkSrc *clkSrc)
{
    (void)dcCtrlInfo;
    JORV_assert(NULL != clkSrc);
    // This test adds a message for HDMI; clkSrcAllowed below applies the same limit again along
    // with those of the other encoders.
    if ((JORV_DC_VENC_HDMI == clkSrc->venc) && (clkSrc->clkSrc > JORV_DC_CLKSRC_VENCD_DIV2_DIFF)) {
        JORV_ERRPRINT("Wrong Source Clock fro HDMI Venc");
        return TRLX_EINVALID_PARAMS;
    }
    Dc_OutputNodeInfo *r = outputRecord(clkSrc->venc);
    if (NULL == r) {
        JORV_ERRPRINT("Wrong Venc");
        return TRLX_EINVALID_PARAMS;
    }
    /* A value the encoder cannot take is neither recorded nor written. */
    if (!clkSrcAllowed(r->nodeId, clkSrc->clkSrc)) {
        return TRLX_EINVALID_PARAMS;
    }
    // Comes after the permission check on purpose: SD is refused even when the request equals the
    // source in its record. For the others an unchanged source returns success without a register
    // write.
    if (clkSrc->clkSrc == r->vencClkSrc) {
        return TRLX_SOK;
    }
    return dcProgramVencClkSrc(r, clkSrc->clkSrc);
}

/* ------------------------------------------------------------ mux client */

Int32 dcDlmClientCallBack(UInt32 curSet, UInt32 timeStamp, Ptr arg)
{
    (void)timeStamp;
    Dc_DisplayCtrlInfo *dc = static_cast<Dc_DisplayCtrlInfo *>(arg);
    // Calls for set 0 do nothing, so the unlink and the wake-up both wait for a call that reports
    // set 1. The NULL test covers a client registered without its control record.
    if ((1u != curSet) || (NULL == dc)) {
        return 0;
    }
    const Int32 status = JorvDlm_unLinkDctrlClient(dc->dlmClientCtrlHandle);
    // A failed unlink is printed but does not end the callback, so a task waiting on the semaphore
    // is still released.
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Return from JorvDlm_unLinkDctrlClient %d", static_cast<int>(status));
    }
    // Posting only while someone waits keeps the semaphore from holding a leftover count, which
    // would let a later wait return at once.
    if ((NULL != dc->isrWaitSem) && (0u != dc->isWaiting)) {
        Semaphore_post(dc->isrWaitSem);
    }
    return 0;
}

/* ------------------------------------------------------ run-time overlays */

Int32 dcCreateRtConfigOverlay(void)
{
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    for (UInt32 i = 0u; i < DC_RT_CONFIG_NUM_IDX; i++) {
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            // Carves one block into 128 bytes per index and 64 per descriptor set: index 1, set 1
            // starts at 128 + 64 = 192. There is room for two sets only; with a third, set 2 of
            // index 0 would fall on set 0 of index 1.
            dc.ovlyPtr[i][s] = static_cast<UInt8 *>(gDcRtCfgOvlyMem) + 128u * i + 64u * s;
        }
        dc.ovlySize[i] = 0u;
    }
    Int32 status = TRLX_SOK;
    JorvHal_Handle vcomp = dc.initParams.halHandle[DC_HAL_VCOMP];
    if (NULL != vcomp) {
        // The position in this list is also the overlay index, so main uses index 0 and auxiliary
        // index 1. Reordering it would swap their overlays.
        static constexpr UInt32 kInputs[2] = {JORVHAL_VCOMP_SOURCE_MAIN, JORVHAL_VCOMP_SOURCE_AUX};
        for (UInt32 i = 0u; i < 2u; i++) {
            dc.ovlySize[i] = JorvHal_vcompGetConfigOvlySize(vcomp, kInputs[i]);
            // An overlay must stay within its slot, because the next set's overlay begins 64 bytes
            // after this one.
            JORV_assert(dc.ovlySize[i] <= DC_RT_OVLY_SIZE_MAX);
            for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
                status = JorvHal_vcompCreateConfigOvly(vcomp, kInputs[i], dc.ovlyPtr[i][s]);
            }
        }
    }
    JorvHal_Handle cig = dc.initParams.halHandle[DC_HAL_CIG];
    if (NULL != cig) {
        dc.ovlySize[DC_RT_CONFIG_CIG_PIP_IDX] = JorvHal_cigGetConfigOvlySize(cig, JORVHAL_COT_RT_CONFIG);
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            status = JorvHal_cigCreateConfigOvly(cig, JORVHAL_COT_RT_CONFIG, dc.ovlyPtr[DC_RT_CONFIG_CIG_PIP_IDX][s]);
        }
    }
    for (UInt32 i = 0u; i < DC_RT_CONFIG_NUM_IDX; i++) {
        // A size of zero means the block has no HAL handle or asked for no overlay. Clearing both
        // pointers lets later code tell by NULL that there is nothing to fill in.
        if (0u == dc.ovlySize[i]) {
            dc.ovlyPtr[i][0] = NULL;
            dc.ovlyPtr[i][1] = NULL;
        }
    }
    // The loop condition also tests the status, so no client is registered once an earlier step
    // has left a failure, and a failing index ends the loop.
    for (UInt32 i = 0u; (i < DC_RT_CONFIG_NUM_IDX) && (TRLX_SOK == status); i++) {
        dc.rtDlmHandle[i] = JorvDlm_register(DLM_CT_DCTRL_RT, FALSE, NULL, NULL);
        if (NULL == dc.rtDlmHandle[i]) {
            return TRLX_EFAIL;
        }
        JorvDlm_DescInfo d = {};
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            // Each set has 32 bytes and each index 64: index 1, set 1 starts at 64 + 32 = 96. The
            // reload descriptor takes the second half of those 32 bytes, here offset 112.
            UInt8 *desc = static_cast<UInt8 *>(gDcRtCfgDescMem) + 64u * i + 32u * s;
            d.descAddr[s][0] = desc;
            d.descSize[s][0] = 32u;
            d.rldDescAddr[s][0] = desc + 16u;
            // The descriptor is indirect: it carries the address and size of the overlay with the
            // same index and set. The overlay pointers and sizes must therefore be final before
            // this point.
            JorvHal_vpdmaCreateConfigDesc(desc, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                          JORVHAL_VPDMA_CCT_INDIRECT, dc.ovlySize[i], dc.ovlyPtr[i][s], NULL, 0u);
        }
        status = JorvDlm_setDescMem(dc.rtDlmHandle[i], &d);
    }
    return status;
}

/* --------------------------------------------------------- the mode walk */

void dcSetModeAlongPath(const Dc_OutputNodeInfo *outNode)
{
    // Reads the encoder's present mode, then visits the nodes reached from it and gives each one
    // with a setModeInfo handler that mode. One mode structure travels through the whole walk,
    // with only its scan format altered on the way.
    JORV_assertOr((NULL != outNode), return);
    JORV_assertOr((NULL != outNode->getMode), return);
    Jorv_DcModeInfo mode = {};
    mode.vencId = outNode->nodeId;
    (void)outNode->getMode(outNode->vencHandle, &mode);
    // The encoder's own scan format is kept aside because the walk overwrites the one in the mode
    // and must be able to return to it on another branch.
    const UInt32 scan = mode.mInfo.scanFormat;
    // Remembers that the split node already turned the scan progressive, so that the CIG_0 node
    // does not undo it.
    Bool convertedAt17 = FALSE;
    // The stack calls take no stack argument, so walks share one. It must be emptied before each
    // walk, and a walk must not be started inside another.
    dcResetStack();
    dcStackPush(outNode->node);
    while (Dc_NodeInfo *n = dcGetNextTraversedNode(0u)) {
        if (DC_NODE_CIG_0_SPLIT == n->nodeNum) {
            // With an interlaced encoder and priv 1, the scan becomes progressive for this node
            // and those visited after it. With an encoder that is already progressive nothing is
            // converted and the flag stays FALSE.
            if ((1 == n->priv) && (TRLX_SF_PROGRESSIVE != mode.mInfo.scanFormat)) {
                mode.mInfo.scanFormat = TRLX_SF_PROGRESSIVE;
                convertedAt17 = TRUE;
            } else if (0 == n->priv) {
                // Needed because an earlier branch may have left the shared mode progressive.
                mode.mInfo.scanFormat = scan;
            }
        } else if (DC_NODE_CIG_0 == n->nodeNum) {
            if (1 == n->priv) {
                mode.mInfo.scanFormat = TRLX_SF_PROGRESSIVE;
            } else if (!convertedAt17) {
                // For an interlaced encoder with priv 0 here, the scan goes back to interlaced,
                // unless the split node converted it, in which case it stays progressive.
                mode.mInfo.scanFormat = scan;
            }
        } else if (DC_NODE_CIG_1_SPLIT == n->nodeNum) {
            // This branch decides from its own priv alone and sets the scan in both cases, so
            // nothing left over from the CIG_0 branch reaches it.
            mode.mInfo.scanFormat = (1 == n->priv) ? static_cast<UInt32>(TRLX_SF_PROGRESSIVE) : scan;
        }
        // Called after the scan has been adjusted, so a converting node is itself given the
        // converted format.
        if (NULL != n->setModeInfo) {
            (void)n->setModeInfo(n->nodeNum, &mode);
        }
    }
}

/* ------------------------------------------------------------- encoders */

namespace {

// The encoder id bits a mask may carry; requests with bits outside it are refused before any
// encoder is touched.
constexpr UInt32 VENC_ID_MASK = 0xFu;

/* The blender-to-encoder edge of an output record. */
Jorv_DcEdgeInfo encoderEdge(const Dc_OutputNodeInfo &r)
{
    // Input 0 of an encoder node is taken to be its blender throughout these helpers, so every
    // output record needs a node wired that way.
    return Jorv_DcEdgeInfo{r.node->input.node[0]->nodeNum, r.node->nodeNum};
}

// The edge is flagged at both ends, the encoder's input and the blender's output. Both must change
// together or the two nodes would disagree about whether the path is on.
void setEncoderEdge(const Dc_OutputNodeInfo &r, UInt32 on)
{
    Dc_NodeInfo *blend = r.node->input.node[0];
    r.node->input.isEnabled[0] = on;
    blend->output.isEnabled[0] = on;
}

UInt32 blenderOf(const Dc_OutputNodeInfo &r)
{
    // The blender node's priv holds the number the compositor HAL uses to pick its output.
    return static_cast<UInt32>(r.node->input.node[0]->priv);
}

JorvHal_Handle compHandle(void) { return DcCtrlInfo.initParams.halHandle[DC_HAL_COMP]; }

/* The encoder's pixel-clock output (none for the SD encoder, nor for a record
 * without one: the top level refuses that and writes nothing). */
void writePixClk(const Dc_OutputNodeInfo &r, Bool on)
{
    if (JORV_DC_VENC_SD == r.nodeId) {
        return;
    }
    (void)JorvHal_jorvVencPixClkEnable(r.vencOutPixClk, on ? 1u : 0u);
}

/* Everything a started encoder holds, taken back (also the parts of a start
 * that did not get that far: each step is safe to undo twice). */
void stopEncoder(Dc_OutputNodeInfo &r)
{
    // Data is cut off at the blender first, then the encoder stops, and only then do its clocks
    // go. Results are ignored so that one failing step does not keep the others from being done.
    if (NULL != compHandle()) {
        (void)JorvHal_compDisableOutput(compHandle(), blenderOf(r));
    }
    (void)r.stopVenc(r.vencHandle);
    writePixClk(r, FALSE);
    (void)JorvHal_jorvClkcModuleEnable(r.clkcModule, FALSE);
    (void)JorvHal_jorvClkcVencEnable(r.nodeId, FALSE);
    // The enabled flag guards the release, so a second call does not give the edge back again. The
    // edge is cleared before it is released.
    if (0u != r.node->input.isEnabled[0]) {
        const Jorv_DcEdgeInfo e = encoderEdge(r);
        setEncoderEdge(r, 0u);
        (void)dcDeAllocEdgeResource(&e);
    }
    r.isVencStarted = FALSE;
}

/* Sets one encoder's mode. A fresh start that fails leaves everything as
 * before; a running encoder whose new mode is refused keeps its old one,
 * and one that fails after taking the new mode is stopped completely. */
Int32 setOneMode(Dc_OutputNodeInfo &r, const Jorv_DcModeInfo &req, UInt32 tiedVencs)
{
    // Whether the encoder was running decides how much a failure undoes: only a fresh start has
    // claimed the edge and switched on the module clock in this call.
    const Bool running = (TRUE == r.isVencStarted) ? TRUE : FALSE;
    const Jorv_DcModeInfo old = r.modeInfo;
    const Jorv_DcEdgeInfo edge = encoderEdge(r);
    // The HAL call takes a writable pointer, so it is given a copy and the caller's request stays
    // as it was.
    Jorv_DcModeInfo mode = req;
    Int32 status = TRLX_SOK;
    if (!running) {
        // Claimed before any clock or register is touched, so a refusal here can return with
        // nothing to undo.
        status = dcAllocEdgeResource(&edge);
        if (TRLX_SOK != status) {
            return status;
        }
        (void)JorvHal_jorvClkcModuleEnable(r.clkcModule, TRUE);
    }
    status = r.setMode(r.vencHandle, &mode);
    // The new mode was refused. A running encoder is left alone, since only the steps of a fresh
    // start need taking back.
    if (TRLX_SOK != status) {
        if (!running) {
            (void)JorvHal_jorvClkcModuleEnable(r.clkcModule, FALSE);
            (void)dcDeAllocEdgeResource(&edge);
        }
        return status;
    }
    // The record is filled from what the encoder reports rather than from the request. Starting
    // from the request keeps the fields that the read does not write.
    Jorv_DcModeInfo readBack = req;
    status = r.getMode(r.vencHandle, &readBack);
    if (TRLX_SOK == status) {
        r.modeInfo = readBack;
        setEncoderEdge(r, 1u);
        JorvHal_Handle comp = compHandle();
        // The compositor follows the scan format just read back: interlaced selects interlaced,
        // anything else progressive. Without a compositor handle the start counts as failed, and
        // the clean-up below runs.
        status = (NULL != comp) ? JorvHal_compEnableOutput(comp, blenderOf(r),
                                                          (TRLX_SF_INTERLACED == readBack.mInfo.scanFormat)
                                                              ? JORVHAL_COMP_MODE_INTERLACED
                                                              : JORVHAL_COMP_MODE_PROGRESSIVE)
                                : TRLX_EINVALID_PARAMS;
    }
    if (TRLX_SOK == status) {
        // The pixel clock is switched off and on again, so an encoder that was already running
        // also starts from a stopped clock.
        writePixClk(r, FALSE);
        writePixClk(r, TRUE);
        status = r.startVenc(r.vencHandle);
    }
    if (TRLX_SOK != status) {
        // By now the encoder has accepted the new mode, so there is no old state to go on with,
        // and even one that was running is stopped.
        stopEncoder(r);
        if (!running) {
            r.modeInfo = old;
        }
        return status;
    }
    // An encoder in the request's tied set is not enabled here. dcConfigVencMode enables the tied
    // ones together afterwards; enabling one now would let it run ahead of its partners.
    if (0u == (tiedVencs & r.nodeId)) {
        (void)JorvHal_jorvClkcVencEnable(r.nodeId, TRUE);
    }
    r.isVencStarted = TRUE;
    return TRLX_SOK;
}

} // namespace

Dc_OutputNodeInfo *dcGetOutputNode(UInt32 vencId)
{
    return outputRecord(vencId);
}

// Sets the requested encoders one at a time through setOneMode, then brings the tied ones into
// step in a second pass. Returning at the first failure leaves the encoders already handled in
// their new modes.
Int32 dcConfigVencMode(const Jorv_DcVencInfo *vencInfo)
{
    JORV_assert(NULL != vencInfo);
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    if (vencInfo->numVencs > JORV_DC_MAX_VENC) {
        return TRLX_EINVALID_PARAMS;
    }
    UInt32 set = 0u;
    for (UInt32 i = 0u; i < vencInfo->numVencs; i++) {
        set |= vencInfo->modeInfo[i].vencId;
    }
    // A request may not mix tied and untied encoders. With HDMI and DVO2 tied, a request for HDMI
    // and SD is refused, while one for SD alone or for HDMI and DVO2 passes.
    if ((0u != (set & ~VENC_ID_MASK)) ||
        ((0u != dc.tiedVencs) && (0u != (dc.tiedVencs & set)) && (0u != (set & ~dc.tiedVencs)))) {
        return TRLX_EINVALID_PARAMS;
    }
    Int32 status = TRLX_SOK;
    for (Dc_OutputNodeInfo &r : DcOutputNode) {
        const Jorv_DcModeInfo *req = NULL;
        // The search ends at the first match, so if an encoder is listed twice the first entry
        // counts.
        for (UInt32 i = 0u; (i < vencInfo->numVencs) && (NULL == req); i++) {
            if (vencInfo->modeInfo[i].vencId == r.nodeId) {
                req = &vencInfo->modeInfo[i];
            }
        }
        if (NULL == req) {
            continue;
        }
        // A running encoder already at this standard is left undisturbed. A custom standard is set
        // again every time, since two custom modes can share that value and still differ in size
        // or timing.
        if ((TRUE == r.isVencStarted) && (req->mInfo.standard == r.modeInfo.mInfo.standard) &&
            (TRLX_STD_CUSTOM != req->mInfo.standard)) {
            continue;
        }
        status = setOneMode(r, *req, vencInfo->tiedVencs);
        if (TRLX_SOK != status) {
            return status;
        }
    }
    if ((0u != vencInfo->tiedVencs) && (0u != vencInfo->numVencs)) {
        // This pass goes by the tied mask rather than the request list. Each tied encoder is
        // enabled for its reset and then disabled, so it can be set up again while stopped, using
        // the mode in its record.
        for (Dc_OutputNodeInfo &r : DcOutputNode) {
            if (0u == (vencInfo->tiedVencs & r.nodeId)) {
                continue;
            }
            (void)JorvHal_jorvClkcVencEnable(r.nodeId, TRUE);
            if (NULL != r.resetVenc) {
                (void)r.resetVenc(r.vencHandle);
            }
            (void)JorvHal_jorvClkcVencEnable(r.nodeId, FALSE);
            status = r.setMode(r.vencHandle, &r.modeInfo);
            const Int32 start = r.startVenc(r.vencHandle);
            status = (TRLX_SOK != status) ? status : start;
            if (TRLX_SOK != status) {
                break;
            }
        }
        /* The tied encoders start on one register write. */
        (void)JorvHal_jorvClkcVencEnable(vencInfo->tiedVencs & VENC_ID_MASK, TRUE);
        // Remembered for the check on later requests and for dcDisableVenc. A request with no tied
        // encoders skips this, so an existing tie stays in force.
        dc.tiedVencs = vencInfo->tiedVencs;
    }
    return status;
}

Int32 dcGetVencMode(Dc_DisplayCtrlInfo *dcCtrlInfo, Jorv_DcVencInfo *vencInfo)
{
    (void)dcCtrlInfo;
    JORV_assert(NULL != vencInfo);
    /* The host record holds four entries. */
    if (vencInfo->numVencs > JORV_DC_MAX_VENC) {
        return TRLX_EINVALID_PARAMS;
    }
    Int32 status = TRLX_SOK;
    Bool matched = FALSE;
    for (Dc_OutputNodeInfo &r : DcOutputNode) {
        for (UInt32 i = 0u; i < vencInfo->numVencs; i++) {
            Jorv_DcModeInfo &m = vencInfo->modeInfo[i];
            if (m.vencId != r.nodeId) {
                continue;
            }
            matched = TRUE;
            // The entry's vencId selects the encoder and the whole entry is then overwritten from
            // the record. The running flag and path count must be filled in after this copy, or it
            // would wipe them out.
            m = r.modeInfo;
            UInt32 leaves[DC_NUM_INPUT_NODES] = {};
            UInt32 count = 0u;
            status = dcFirstFailure(status, dcGetLeafNodes(r.node, leaves, &count));
            if (TRLX_SOK == status) {
                m.isVencRunning = r.isVencStarted;
                m.numInPath = count;
            }
        }
    }
    // A request in which no entry names a known encoder, including one with no entries, is an
    // error rather than an empty success.
    return matched ? status : TRLX_EINVALID_PARAMS;
}

// Walks from the given node to the nodes that have no inputs and reports whether one of them is
// streaming. Given an input node, it checks just that node.
UInt32 dcIsInputNodeStarted(UInt32 nodeNum)
{
    Dc_NodeInfo *start = dcGetNodeInfo(nodeNum);
    JORV_assert(NULL != start);
    dcResetStack();
    dcStackPush(start);
    while (Dc_NodeInfo *n = dcGetNextTraversedNode(0u)) {
        if (0u != n->input.numNodes) {
            continue;
        }
        // For a node of input type, parent points to its Dc_InputNodeInfo. The pointer is followed
        // only after the node type has been tested, because other node types may keep something
        // else there.
        const Dc_InputNodeInfo *in = static_cast<const Dc_InputNodeInfo *>(n->parent);
        if ((JORV_DC_NODETYPE_INPUT == n->nodeType) && (NULL != in) && (TRUE == in->isStarted)) {
            JORV_ERRPRINT("Streaming is on on the node %s", n->nodeName);
            return TRUE;
        }
    }
    return FALSE;
}

Int32 dcDisableVenc(Dc_DisplayCtrlInfo *dcCtrlInfo, UInt32 vencs)
{
    Dc_DisplayCtrlInfo &dc = (NULL != dcCtrlInfo) ? *dcCtrlInfo : DcCtrlInfo;
    if (0u != (vencs & ~VENC_ID_MASK)) {
        return TRLX_EINVALID_PARAMS;
    }
    // All encoders are checked before the first is stopped, so a request refused because of
    // streaming leaves every one of them running.
    for (Dc_OutputNodeInfo &r : DcOutputNode) {
        if ((0u != (vencs & r.nodeId)) && (TRUE == r.isVencStarted) && (TRUE == dcIsInputNodeStarted(r.node->nodeNum))) {
            JORV_ERRPRINT("Streaming is on on the node");
            return TRLX_EDEVICE_INUSE;
        }
    }
    Int32 status = TRLX_SOK;
    for (Dc_OutputNodeInfo &r : DcOutputNode) {
        if (TRLX_SOK != status) {
            break;
        }
        if ((0u != (vencs & r.nodeId)) && (TRUE == r.isVencStarted)) {
            // A failing step does not skip the later ones; their results are gathered in s1 to s4
            // and judged together at the end. A missing compositor handle counts as a failure of
            // the first step.
            const Int32 s1 = (NULL != compHandle()) ? JorvHal_compDisableOutput(compHandle(), blenderOf(r))
                                                    : TRLX_EINVALID_PARAMS;
            const Int32 s2 = r.stopVenc(r.vencHandle);
            writePixClk(r, FALSE);
            // The edge is described before its flags are cleared and released after the module
            // clock is off, so it stays claimed while the encoder is being shut down.
            const Jorv_DcEdgeInfo e = encoderEdge(r);
            setEncoderEdge(r, 0u);
            const Int32 s3 = JorvHal_jorvClkcModuleEnable(r.clkcModule, FALSE);
            const Int32 s4 = dcDeAllocEdgeResource(&e);
            (void)JorvHal_jorvClkcVencEnable(r.nodeId, FALSE);
            dc.tiedVencs &= ~r.nodeId;
            /* The first failure is the result. */
            status = (TRLX_SOK != s1) ? s1 : (TRLX_SOK != s2) ? s2 : (TRLX_SOK != s3) ? s3 : s4;
            if (TRLX_SOK == status) {
                r.isVencStarted = FALSE;
            }
        }
        if (0u != (dc.tiedVencs & r.nodeId)) {
            dc.tiedVencs = 0u;
        }
    }
    return status;
}

/* ------------------------------------------------------ free-client pool */

const JorvHal_VpdmaChannel DcFreeClientNum[3] = {JORVHAL_VPDMA_CHANNEL_WB0, JORVHAL_VPDMA_CHANNEL_WB1,
                                                 JORVHAL_VPDMA_CHANNEL_WB2};
// One flag for each entry of DcFreeClientNum, at the same index. Static storage starts at zero, so
// all three clients begin free.
UInt32 DcFreeClientFlag[3];

// Hands out the lowest free entry: with WB0 taken and WB1 returned, the next caller gets WB1 even
// if WB2 is free too. When all are taken it fails and leaves the caller's variable unwritten.
Int32 dcAllocFreeClient(JorvHal_VpdmaChannel *freeClientNum)
{
    for (UInt32 k = 0u; k < 3u; k++) {
        if (FALSE == DcFreeClientFlag[k]) {
            DcFreeClientFlag[k] = TRUE;
            *freeClientNum = DcFreeClientNum[k];
            return TRLX_SOK;
        }
    }
    return TRLX_EFAIL;
}

Int32 dcReleaseFreeClient(JorvHal_VpdmaChannel freeClientNum)
{
    for (UInt32 k = 0u; k < 3u; k++) {
        // Both the channel and its taken flag must match, so releasing a client twice, or one that
        // is not from this pool, returns TRLX_EFAIL and changes nothing.
        if ((DcFreeClientNum[k] == freeClientNum) && (TRUE == DcFreeClientFlag[k])) {
            DcFreeClientFlag[k] = FALSE;
            return TRLX_SOK;
        }
    }
    return TRLX_EFAIL;
}
