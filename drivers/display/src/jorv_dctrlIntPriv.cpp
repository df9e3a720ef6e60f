/*
 * Display controller: the input- and output-node records, encoder clock
 * sources, the mux client's per-frame callback, the run-time overlay
 * clients and the walk that hands an encoder's mode along its paths.
 */
#include "common/src/jorv_debug.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "drivers/display/src/jorv_dlmPriv.h"
#include "tarnos/jorv_regaccess.h"
#include "hal/src/jorvhal_cig.h"
#include "hal/src/jorvhal_comp.h"
#include "hal/src/jorvhal_hdvenc.h"
#include "hal/src/jorvhal_sdvenc.h"
#include "hal/src/jorvhal_vcomp.h"

#define DC_INT_LOC() Jorv_printf("%s @ Line %d: ", "drivers/display/src/jorv_dctrlIntPriv", __LINE__)

namespace {

/* The records are built at compile time (constant initialisation, no
 * start-up code writes them). */
constexpr Dc_InputNodeInfo inputRecord(UInt32 node, JorvDlm_ClientType type)
{
    Dc_InputNodeInfo r = {};
    r.node = &DcNodes[node];
    r.dlmClientType = type;
    return r;
}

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

constexpr Dc_OutputNodeInfo hdRecord(UInt32 node, UInt32 vencId, JorvHal_JorvClkcModule clk, DcIoctlVenc ioctl,
                           JorvHal_JorvVencOutPixClk pix)
{
    Dc_OutputNodeInfo r = {};
    r.node = &DcNodes[node];
    r.nodeId = vencId;
    r.modeInfo = defaultMode(vencId, TRLX_STD_1080P_60, 1920u, 1080u, TRLX_SF_PROGRESSIVE);
    r.clkcModule = clk;
    r.getMode = JorvHal_hdVencGetMode;
    r.setMode = JorvHal_hdVencSetMode;
    r.startVenc = JorvHal_hdvencStartVenc;
    r.stopVenc = JorvHal_hdvencStopVenc;
    r.controlVenc = ioctl;
    r.freeClientNum = JORVHAL_VPDMA_CHANNEL_INVALID;
    r.vencOutPixClk = pix;
    r.getOutput = JorvHal_hdVencGetOutput;
    r.setOutput = JorvHal_hdVencSetOutput;
    r.resetVenc = JorvHal_hdvencResetVenc;
    r.vencClkSrc = JORV_DC_CLKSRC_VENCD;
    return r;
}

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
    r.vencOutPixClk = JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO2;
    r.getOutput = JorvHal_sdvencGetOutput;
    r.setOutput = JorvHal_sdvencSetOutput;
    r.resetVenc = JorvHal_sdvencResetVenc;
    r.vencClkSrc = JORV_DC_CLKSRC_VENCD;
    return r;
}

/* CLKC_CLKEN gating bit and CLKC_VENC_CLKSEL source bits per encoder. */
constexpr UInt32 CLKEN_HDMI = 1u << 9;
constexpr UInt32 CLKEN_DVO2 = 1u << 11;
constexpr UInt32 JORV_BASE = JORVHAL_JORV_BASE_ADDRESS;

/* One bit of CLKC_VENC_CLKSEL changed with the encoder's clock gated off; a
 * bit that ends at 1 is written 0 first. */
void clkselBit(UInt32 clkenBit, UInt32 bit, UInt32 value)
{
    const UInt32 clkenAddr = JORV_BASE + JORVHAL_JORV_CLKC_CLKEN_OFFSET;
    const UInt32 selAddr = JORV_BASE + JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET;
    const UInt32 clken = Jorv_regRead32(clkenAddr);
    Jorv_regWrite32(clkenAddr, clken & ~clkenBit);
    UInt32 sel = Jorv_regRead32(selAddr) & ~(1u << bit);
    Jorv_regWrite32(selAddr, sel);
    if (0u != value) {
        Jorv_regWrite32(selAddr, sel | (1u << bit));
    }
    Jorv_regWrite32(clkenAddr, clken);
}

Dc_OutputNodeInfo *outputRecord(UInt32 vencId)
{
    for (Dc_OutputNodeInfo &r : DcOutputNode) {
        if (r.nodeId == vencId) {
            return &r;
        }
    }
    return NULL;
}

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

Dc_InputNodeInfo DcInputNode[DC_NUM_INPUT_NODES] = {
    inputRecord(DC_NODE_PRI, DLM_CT_PRI),     inputRecord(DC_NODE_AUX, DLM_CT_AUX),
    inputRecord(DC_NODE_BP0, DLM_CT_BP0),     inputRecord(DC_NODE_BP1, DLM_CT_BP1),
    inputRecord(DC_NODE_SEC1, DLM_CT_SD),     inputRecord(DC_NODE_G0, DLM_CT_GRPX0),
    inputRecord(DC_NODE_G1, DLM_CT_GRPX1),    inputRecord(DC_NODE_G2, DLM_CT_GRPX2),
};

Dc_OutputNodeInfo DcOutputNode[DC_NUM_OUTPUT_NODES] = {
    hdRecord(DC_NODE_HDMI_VENC, JORV_DC_VENC_HDMI, JORVHAL_JORV_CLKC_HDMI_DVO1, JorvHal_hdvencIoctl,
             JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO1),
    hdRecord(DC_NODE_DVO2_VENC, JORV_DC_VENC_DVO2, JORVHAL_JORV_CLKC_DVO2, NULL, JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO2),
    sdRecord(),
};

/* ----------------------------------------------------------- clock sources */

Int32 dcProgramVencClkSrc(Dc_OutputNodeInfo *outNode, UInt32 clkSrc)
{
    JORV_assert(NULL != outNode);
    if ((NULL == outNode) || !clkSrcAllowed(outNode->nodeId, clkSrc)) {
        return TRLX_EINVALID_PARAMS;
    }
    outNode->vencClkSrc = clkSrc;
    if (JORV_DC_VENC_HDMI == outNode->nodeId) {
        static constexpr UInt32 kHdmi[3][2] = {{0u, 1u}, {1u, 0u}, {0u, 0u}};   /* bit 1, bit 0 */
        clkselBit(CLKEN_HDMI, 1u, kHdmi[clkSrc][0]);
        clkselBit(CLKEN_HDMI, 0u, kHdmi[clkSrc][1]);
        return TRLX_SOK;
    }
    /* DVO2: bit 17 picks the A clock; bits 18 and 16 the division. */
    static constexpr UInt32 kDvo2[3][2] = {{0u, 1u}, {1u, 0u}, {0u, 0u}};   /* bit 18, bit 16 */
    const UInt32 div = clkSrc % 3u;
    clkselBit(CLKEN_DVO2, 17u, (clkSrc >= JORV_DC_CLKSRC_VENCA) ? 1u : 0u);
    clkselBit(CLKEN_DVO2, 18u, kDvo2[div][0]);
    clkselBit(CLKEN_DVO2, 16u, kDvo2[div][1]);
    return TRLX_SOK;
}

Int32 dcSetVencClkSrc(Dc_DisplayCtrlInfo *dcCtrlInfo, const Jorv_DcVencClkSrc *clkSrc)
{
    (void)dcCtrlInfo;
    JORV_assert(NULL != clkSrc);
    if (NULL == clkSrc) {
        return TRLX_EINVALID_PARAMS;
    }
    if ((JORV_DC_VENC_HDMI == clkSrc->venc) && (clkSrc->clkSrc > JORV_DC_CLKSRC_VENCD_DIV2_DIFF)) {
        DC_INT_LOC();
        Jorv_printf("%s: Wrong Source Clock fro HDMI Venc", "dcSetVencClkSrc");
        return TRLX_EINVALID_PARAMS;
    }
    Dc_OutputNodeInfo *r = outputRecord(clkSrc->venc);
    if (NULL == r) {
        DC_INT_LOC();
        Jorv_printf("%s: Wrong Venc", "dcSetVencClkSrc");
        return TRLX_EINVALID_PARAMS;
    }
    /* A value the encoder cannot take is neither recorded nor written. */
    if (!clkSrcAllowed(r->nodeId, clkSrc->clkSrc)) {
        return TRLX_EINVALID_PARAMS;
    }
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
    if ((1u != curSet) || (NULL == dc)) {
        return 0;
    }
    const Int32 status = JorvDlm_unLinkDctrlClient(dc->dlmClientCtrlHandle);
    if (TRLX_SOK != status) {
        DC_INT_LOC();
        Jorv_printf("%s: Return from JorvDlm_unLinkDctrlClient %d", "dcDlmClientCallBack", static_cast<int>(status));
    }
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
            dc.ovlyPtr[i][s] = static_cast<UInt8 *>(gDcRtCfgOvlyMem) + 128u * i + 64u * s;
        }
        dc.ovlySize[i] = 0u;
    }
    Int32 status = TRLX_SOK;
    JorvHal_Handle vcomp = dc.initParams.halHandle[DC_HAL_VCOMP];
    if (NULL != vcomp) {
        static constexpr UInt32 kInputs[2] = {JORVHAL_VCOMP_SOURCE_MAIN, JORVHAL_VCOMP_SOURCE_AUX};
        for (UInt32 i = 0u; i < 2u; i++) {
            dc.ovlySize[i] = JorvHal_vcompGetConfigOvlySize(vcomp, kInputs[i]);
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
        if (0u == dc.ovlySize[i]) {
            dc.ovlyPtr[i][0] = NULL;
            dc.ovlyPtr[i][1] = NULL;
        }
    }
    for (UInt32 i = 0u; (i < DC_RT_CONFIG_NUM_IDX) && (TRLX_SOK == status); i++) {
        dc.rtDlmHandle[i] = JorvDlm_register(DLM_CT_DCTRL_RT, FALSE, NULL, NULL);
        if (NULL == dc.rtDlmHandle[i]) {
            return TRLX_EFAIL;
        }
        JorvDlm_DescInfo d = {};
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            UInt8 *desc = static_cast<UInt8 *>(gDcRtCfgDescMem) + 64u * i + 32u * s;
            d.descAddr[s][0] = desc;
            d.descSize[s][0] = 32u;
            d.rldDescAddr[s][0] = desc + 16u;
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
    JORV_assert((NULL != outNode) && (NULL != outNode->getMode));
    if ((NULL == outNode) || (NULL == outNode->getMode)) {
        return;
    }
    Jorv_DcModeInfo mode = {};
    mode.vencId = outNode->nodeId;
    (void)outNode->getMode(outNode->vencHandle, &mode);
    const UInt32 scan = mode.mInfo.scanFormat;
    Bool convertedAt17 = FALSE;
    dcResetStack();
    dcStackPush(outNode->node);
    while (Dc_NodeInfo *n = dcGetNextTraversedNode(0u)) {
        if (DC_NODE_CIG_0_SPLIT == n->nodeNum) {
            if ((1 == n->priv) && (TRLX_SF_PROGRESSIVE != mode.mInfo.scanFormat)) {
                mode.mInfo.scanFormat = TRLX_SF_PROGRESSIVE;
                convertedAt17 = TRUE;
            } else if (0 == n->priv) {
                mode.mInfo.scanFormat = scan;
            }
        } else if (DC_NODE_CIG_0 == n->nodeNum) {
            if (1 == n->priv) {
                mode.mInfo.scanFormat = TRLX_SF_PROGRESSIVE;
            } else if (!convertedAt17) {
                mode.mInfo.scanFormat = scan;
            }
        } else if (DC_NODE_CIG_1_SPLIT == n->nodeNum) {
            mode.mInfo.scanFormat = (1 == n->priv) ? static_cast<UInt32>(TRLX_SF_PROGRESSIVE) : scan;
        }
        if (NULL != n->setModeInfo) {
            (void)n->setModeInfo(n->nodeNum, &mode);
        }
    }
}

/* ------------------------------------------------------------- encoders */

namespace {

constexpr UInt32 VENC_ID_MASK = 0xFu;

/* The blender-to-encoder edge of an output record. */
Jorv_DcEdgeInfo encoderEdge(const Dc_OutputNodeInfo &r)
{
    return Jorv_DcEdgeInfo{r.node->input.node[0]->nodeNum, r.node->nodeNum};
}

void setEncoderEdge(const Dc_OutputNodeInfo &r, UInt32 on)
{
    Dc_NodeInfo *blend = r.node->input.node[0];
    r.node->input.isEnabled[0] = on;
    blend->output.isEnabled[0] = on;
}

UInt32 blenderOf(const Dc_OutputNodeInfo &r)
{
    return static_cast<UInt32>(r.node->input.node[0]->priv);
}

JorvHal_Handle compHandle(void) { return DcCtrlInfo.initParams.halHandle[DC_HAL_COMP]; }

/* Pixel-clock output bit of CLKC_VENC_CLKSEL, 0 for none. */
UInt32 pixClkBit(const Dc_OutputNodeInfo &r)
{
    switch (r.vencOutPixClk) {
    case JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO1:
        return 1u << 2;
    case JORVHAL_JORV_VENC_OUT_PIX_CLK_HDMI:
        return 1u << 3;
    case JORVHAL_JORV_VENC_OUT_PIX_CLK_DVO2:
        return 1u << 19;
    default:
        return 0u;
    }
}

void writePixClk(const Dc_OutputNodeInfo &r, Bool on)
{
    const UInt32 bit = pixClkBit(r);
    if ((JORV_DC_VENC_SD == r.nodeId) || (0u == bit)) {
        return;
    }
    const UInt32 addr = JORV_BASE + JORVHAL_JORV_CLKC_VENC_CLKSEL_OFFSET;
    const UInt32 v = Jorv_regRead32(addr);
    Jorv_regWrite32(addr, on ? (v | bit) : (v & ~bit));
}

/* Everything a started encoder holds, taken back (also the parts of a start
 * that did not get that far: each step is safe to undo twice). */
void stopEncoder(Dc_OutputNodeInfo &r)
{
    if (NULL != compHandle()) {
        (void)JorvHal_compDisableOutput(compHandle(), blenderOf(r));
    }
    (void)r.stopVenc(r.vencHandle);
    writePixClk(r, FALSE);
    (void)JorvHal_jorvClkcModuleEnable(r.clkcModule, FALSE);
    (void)JorvHal_jorvClkcVencEnable(r.nodeId, FALSE);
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
    const Bool running = (TRUE == r.isVencStarted) ? TRUE : FALSE;
    const Jorv_DcModeInfo old = r.modeInfo;
    const Jorv_DcEdgeInfo edge = encoderEdge(r);
    Jorv_DcModeInfo mode = req;
    Int32 status = TRLX_SOK;
    if (!running) {
        status = dcAllocEdgeResource(&edge);
        if (TRLX_SOK != status) {
            return status;
        }
        (void)JorvHal_jorvClkcModuleEnable(r.clkcModule, TRUE);
    }
    status = r.setMode(r.vencHandle, &mode);
    if (TRLX_SOK != status) {
        if (!running) {
            (void)JorvHal_jorvClkcModuleEnable(r.clkcModule, FALSE);
            (void)dcDeAllocEdgeResource(&edge);
        }
        return status;
    }
    Jorv_DcModeInfo readBack = req;
    status = r.getMode(r.vencHandle, &readBack);
    if (TRLX_SOK == status) {
        r.modeInfo = readBack;
        setEncoderEdge(r, 1u);
        JorvHal_Handle comp = compHandle();
        status = (NULL != comp) ? JorvHal_compEnableOutput(comp, blenderOf(r),
                                                          (TRLX_SF_INTERLACED == readBack.mInfo.scanFormat)
                                                              ? JORVHAL_COMP_MODE_INTERLACED
                                                              : JORVHAL_COMP_MODE_PROGRESSIVE)
                                : TRLX_EINVALID_PARAMS;
    }
    if (TRLX_SOK == status) {
        writePixClk(r, FALSE);
        writePixClk(r, TRUE);
        status = r.startVenc(r.vencHandle);
    }
    if (TRLX_SOK != status) {
        stopEncoder(r);
        if (!running) {
            r.modeInfo = old;
        }
        return status;
    }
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

Int32 dcConfigVencMode(const Jorv_DcVencInfo *vencInfo)
{
    JORV_assert(NULL != vencInfo);
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    if ((NULL == vencInfo) || (vencInfo->numVencs > JORV_DC_MAX_VENC)) {
        return TRLX_EINVALID_PARAMS;
    }
    UInt32 set = 0u;
    for (UInt32 i = 0u; i < vencInfo->numVencs; i++) {
        set |= vencInfo->modeInfo[i].vencId;
    }
    if ((0u != (set & ~VENC_ID_MASK)) ||
        ((0u != dc.tiedVencs) && (0u != (dc.tiedVencs & set)) && (0u != (set & ~dc.tiedVencs)))) {
        return TRLX_EINVALID_PARAMS;
    }
    Int32 status = TRLX_SOK;
    for (Dc_OutputNodeInfo &r : DcOutputNode) {
        const Jorv_DcModeInfo *req = NULL;
        for (UInt32 i = 0u; (i < vencInfo->numVencs) && (NULL == req); i++) {
            if (vencInfo->modeInfo[i].vencId == r.nodeId) {
                req = &vencInfo->modeInfo[i];
            }
        }
        if (NULL == req) {
            continue;
        }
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
        dc.tiedVencs = vencInfo->tiedVencs;
    }
    return status;
}

Int32 dcGetVencMode(Dc_DisplayCtrlInfo *dcCtrlInfo, Jorv_DcVencInfo *vencInfo)
{
    (void)dcCtrlInfo;
    JORV_assert(NULL != vencInfo);
    /* The host record holds four entries. */
    if ((NULL == vencInfo) || (vencInfo->numVencs > JORV_DC_MAX_VENC)) {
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
    return matched ? status : TRLX_EINVALID_PARAMS;
}

UInt32 dcIsInputNodeStarted(UInt32 nodeNum)
{
    Dc_NodeInfo *start = dcGetNodeInfo(nodeNum);
    JORV_assert(NULL != start);
    if (NULL == start) {
        return FALSE;
    }
    dcResetStack();
    dcStackPush(start);
    while (Dc_NodeInfo *n = dcGetNextTraversedNode(0u)) {
        if (0u != n->input.numNodes) {
            continue;
        }
        const Dc_InputNodeInfo *in = static_cast<const Dc_InputNodeInfo *>(n->parent);
        if ((JORV_DC_NODETYPE_INPUT == n->nodeType) && (NULL != in) && (TRUE == in->isStarted)) {
            DC_INT_LOC();
            Jorv_printf("%s: Streaming is on on the node %s", "dcIsInputNodeStarted", n->nodeName);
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
    for (Dc_OutputNodeInfo &r : DcOutputNode) {
        if ((0u != (vencs & r.nodeId)) && (TRUE == r.isVencStarted) && (TRUE == dcIsInputNodeStarted(r.node->nodeNum))) {
            DC_INT_LOC();
            Jorv_printf("%s: Streaming is on on the node", "dcDisableVenc");
            return TRLX_EDEVICE_INUSE;
        }
    }
    Int32 status = TRLX_SOK;
    for (Dc_OutputNodeInfo &r : DcOutputNode) {
        if (TRLX_SOK != status) {
            break;
        }
        if ((0u != (vencs & r.nodeId)) && (TRUE == r.isVencStarted)) {
            const Int32 s1 = (NULL != compHandle()) ? JorvHal_compDisableOutput(compHandle(), blenderOf(r))
                                                    : TRLX_EINVALID_PARAMS;
            const Int32 s2 = r.stopVenc(r.vencHandle);
            writePixClk(r, FALSE);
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
UInt32 DcFreeClientFlag[3];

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
        if ((DcFreeClientNum[k] == freeClientNum) && (TRUE == DcFreeClientFlag[k])) {
            DcFreeClientFlag[k] = FALSE;
            return TRLX_SOK;
        }
    }
    return TRLX_EFAIL;
}

/* ------------------------------------------------------------ the walk */

namespace {

/* What a path walk switched, so that a failed start or stop can put the
 * hardware layer's register copies, the compositor counts and the run-time
 * overlay back as they were. */
struct WalkRecord {
    UInt32 numEdges;
    UInt32 edgeNode[DC_MAX_NODES];
    UInt32 edgePred[DC_MAX_NODES];
    UInt32 numComp;
    UInt32 comp[DC_MAX_NODES];
    Bool vcompRt;
    UInt32 vcompInput;
    UInt32 isEnable;
};
WalkRecord gDcWalk;

/* Scratch for the overlays of an undo: they are never sent, only the
 * register copies matter. */
alignas(16) UInt8 gDcUndoSh[DC_SH_OVLY_MEM_SIZE];
alignas(16) UInt8 gDcUndoNonSh[DC_NONSH_OVLY_MEM_SIZE];

inline UInt8 *scratch(Ptr base, UInt32 size) { return static_cast<UInt8 *>(base) + DcCtrlInfo.scratchIdx * size; }

Dc_NodeInfo *walkPredecessor(void)
{
    return (DcStack.top >= 1) ? DcStack.node[DcStack.top - 1] : NULL;
}

void undoWalk(Dc_InputNodeInfo *in)
{
    WalkRecord &w = gDcWalk;
    Dc_MemInfo m = {gDcUndoSh, gDcUndoNonSh, 0u, 0u};
    const UInt32 back = (1u == w.isEnable) ? 0u : 1u;
    for (UInt32 k = w.numEdges; k > 0u; k--) {
        Dc_NodeInfo *n = &DcNodes[w.edgeNode[k - 1u]];
        if (NULL != n->setInput) {
            m.shadowConfigOvlySize = 0u;
            m.nonShadowConfigOvlySize = 0u;
            const Jorv_DcNodeInput e = {n->nodeNum, w.edgePred[k - 1u], back};
            (void)n->setInput(&e, &m);
        }
    }
    for (UInt32 k = 0u; k < w.numComp; k++) {
        Dc_NodeInfo *n = &DcNodes[w.comp[k]];
        if (1u == w.isEnable) {
            n->numEnabledInputs--;
        } else {
            n->numEnabledInputs++;
        }
    }
    JorvHal_Handle vcomp = DcCtrlInfo.initParams.halHandle[DC_HAL_VCOMP];
    if (w.vcompRt && (NULL != vcomp)) {
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            (void)JorvHal_vcompEnableVideoInputPath(vcomp, w.vcompInput, FALSE, in->rtConfigOvlyPtr[0][s]);
        }
    }
    w = WalkRecord();
}

/* The end nodes a client's path reaches now, with no side effect. */
UInt32 findEndNodes(const Dc_InputNodeInfo *in, UInt32 *ends)
{
    UInt32 n = 0u;
    dcResetStack();
    dcStackPush(in->node);
    while (Dc_NodeInfo *node = dcGetNextTraversedNode(1u)) {
        if ((0u == node->output.numNodes) && (n < DC_NUM_OUTPUT_NODES)) {
            ends[n++] = node->nodeNum;
        }
    }
    return n;
}

Dc_OutputNodeInfo *endRecord(UInt32 endNode)
{
    return static_cast<Dc_OutputNodeInfo *>(DcNodes[endNode].parent);
}

/* A start or stop can reach the hardware only through running encoders
 * that have a list record (the HD component encoder has none). */
Bool endsUsable(const UInt32 *ends, UInt32 numEnds)
{
    if (0u == numEnds) {
        return FALSE;
    }
    for (UInt32 k = 0u; k < numEnds; k++) {
        const Dc_OutputNodeInfo *r = endRecord(ends[k]);
        if ((DC_NODE_HDCOMP_VENC == ends[k]) || (NULL == r) || (TRUE != r->isVencStarted)) {
            return FALSE;
        }
    }
    return TRUE;
}

/* Ten periods of the encoder's mode, at least 200 ticks. */
UInt32 waitTicks(const Dc_OutputNodeInfo *r)
{
    const UInt32 fps = r->modeInfo.mInfo.fps;
    const UInt32 period = (0u != fps) ? (1000u + fps - 1u) / fps : 34u;
    return (10u * period > 200u) ? 10u * period : 200u;
}

/* Drains stale posts, raises the wait flag and submits the request. */
Int32 submit(const JorvDlm_Request *req)
{
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    while (TRUE == Semaphore_pend(dc.isrWaitSem, TARNOS_NO_WAIT)) {
    }
    dc.isWaiting = TRUE;
    const Int32 status = JorvDlm_startStopClients(req);
    if (TRLX_SOK != status) {
        dc.isWaiting = FALSE;
    }
    return status;
}

Int32 waitIsr(UInt32 ticks, const char *who)
{
    if (TRUE != Semaphore_pend(DcCtrlInfo.isrWaitSem, ticks)) {
        DC_INT_LOC();
        Jorv_printf("%s: ETIMEOUT: no frame boundary within %u ticks\n", who, static_cast<unsigned>(ticks));
        return TRLX_ETIMEOUT;
    }
    return TRLX_SOK;
}

void setListRecord(const UInt32 *ends, UInt32 numEnds, Bool on, UInt8 listNum, UInt32 lmFid, JorvHal_VpdmaChannel ch)
{
    for (UInt32 k = 0u; k < numEnds; k++) {
        Dc_OutputNodeInfo *r = endRecord(ends[k]);
        r->isListAllocated = on ? TRUE : FALSE;
        r->listNum = on ? listNum : 0u;
        r->lmFidNum = on ? lmFid : 0u;
        r->freeClientNum = on ? ch : JORVHAL_VPDMA_CHANNEL_INVALID;
    }
}

/* Waits at most ticks for done() (checked with interrupts masked, before
 * the wait flag goes up, and after every post of isrWaitSem). */
template <typename Done>
Bool waitFor(Done done, UInt32 ticks)
{
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    while (TRUE == Semaphore_pend(dc.isrWaitSem, TARNOS_NO_WAIT)) {
    }
    const UInt32 from = Clock_getTicks();
    for (;;) {
        {
            Tarnos_MaskLock mask;
            if (done()) {
                dc.isWaiting = FALSE;
                return TRUE;
            }
            dc.isWaiting = TRUE;
        }
        const UInt32 spent = Clock_getTicks() - from;
        if (spent >= ticks) {
            dc.isWaiting = FALSE;
            return FALSE;
        }
        (void)Semaphore_pend(dc.isrWaitSem, ticks - spent);
    }
}

/* The list a last client's stop ended, once the hardware has run it out:
 * the end records, the list number, field id, sync channel and list
 * object; the first failure is the result. */
Int32 releaseList(const UInt32 *ends, UInt32 numEnds, UInt8 listNum, UInt32 lmFid, JorvHal_VpdmaChannel ch)
{
    setListRecord(ends, numEnds, FALSE, 0u, 0u, JORVHAL_VPDMA_CHANNEL_INVALID);
    const Int32 r1 = Jrm_releaseList(listNum);
    const Int32 r2 = Jrm_releaseLmFid(lmFid);
    const Int32 r3 = dcReleaseFreeClient(ch);
    const Int32 r4 = JorvDlm_freeListResource(listNum);
    const Int32 status = (TRLX_SOK != r1) ? r1 : (TRLX_SOK != r2) ? r2 : (TRLX_SOK != r3) ? r3 : r4;
    if (TRLX_SOK != status) {
        DC_INT_LOC();
        Jorv_printf("%s: Return from JorvDlm_freeListResource %d", "Dc_stopClient", static_cast<int>(status));
    }
    return status;
}

Bool listRunOut(UInt8 listNum) { return (0u == JorvHal_vpdmaIsListBusy(listNum)) ? TRUE : FALSE; }

/* Finishes what a timed-out start or stop left (dc.pending): once the
 * controller's client is unlinked its request has reached the hardware and
 * the client's blocks come back; once a list a last client's stop ended
 * has run out, the list goes back. Waits for each at most ten periods of
 * the list's encoder (wait FALSE: not at all). TRLX_EAGAIN: still
 * outstanding, and what is left stays for the next settle. */
Int32 settlePending(Bool wait)
{
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    JorvDlm_Handle mux = dc.dlmClientCtrlHandle;
    const auto unlinked = [mux] { return (TRUE != mux->state.isStarted) ? TRUE : FALSE; };
    if ((TRUE != unlinked()) && (!wait || (TRUE != waitFor(unlinked, dc.pending.ticks)))) {
        return TRLX_EAGAIN;
    }
    if (TRUE == mux->state.isDescMemSet) {
        (void)JorvDlm_clrDescMem(mux);
    }
    if (TRUE == dc.pending.release) {
        const UInt8 listNum = dc.pending.listNum;
        const auto runOut = [listNum] { return listRunOut(listNum); };
        if ((TRUE != runOut()) && (!wait || (TRUE != waitFor(runOut, dc.pending.ticks)))) {
            return TRLX_EAGAIN;
        }
        dc.pending.release = FALSE;
        (void)releaseList(dc.pending.ends, dc.pending.numEnds, listNum, dc.pending.lmFidNum,
                          dc.pending.freeClientNum);
    }
    return TRLX_SOK;
}

/* Refuses an operation (nothing changed) while an earlier one is
 * outstanding. */
Bool settledFor(const char *who)
{
    if (TRLX_SOK != settlePending(TRUE)) {
        DC_INT_LOC();
        Jorv_printf("%s: EAGAIN: an earlier start or stop has not reached the hardware\n", who);
        return FALSE;
    }
    return TRUE;
}

} // namespace

Int32 dcEnableInputPaths(Dc_InputNodeInfo *inputNode, UInt32 *endNodes, UInt32 *numEndNodes, UInt32 isEnable)
{
    JORV_assert((NULL != inputNode) && (NULL != endNodes) && (NULL != numEndNodes));
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    UInt8 *sh = scratch(gDcShOvlyMem, DC_SH_OVLY_MEM_SIZE);
    UInt8 *nonSh = scratch(gDcNonShOvlyMem, DC_NONSH_OVLY_MEM_SIZE);
    UInt8 *desc = scratch(gDcDescMem, DC_DESC_MEM_SIZE);
    (void)JorvUtils_memset(sh, 0u, DC_SH_OVLY_MEM_SIZE);
    (void)JorvUtils_memset(nonSh, 0u, DC_NONSH_OVLY_MEM_SIZE);
    (void)JorvUtils_memset(desc, 0u, DC_DESC_MEM_SIZE);
    Dc_MemInfo m = {sh, nonSh, 0u, 0u};
    gDcWalk = WalkRecord();
    gDcWalk.isEnable = isEnable;
    *numEndNodes = 0u;
    Int32 status = TRLX_SOK;
    Bool flag = TRUE;
    dcResetStack();
    dcStackPush(inputNode->node);
    while (Dc_NodeInfo *n = dcGetNextTraversedNode(1u)) {
        if (0u == n->output.numNodes) {
            if (*numEndNodes < DC_NUM_OUTPUT_NODES) {
                endNodes[(*numEndNodes)++] = n->nodeNum;
            }
            flag = TRUE;
        }
        Dc_NodeInfo *pred = walkPredecessor();
        if (NULL != pred) {
            if (flag) {
                if (NULL != pred->setOutput) {
                    const Jorv_DcNodeInput e = {pred->nodeNum, n->nodeNum, isEnable};
                    status = pred->setOutput(&e, &m);
                }
                if (NULL != n->setInput) {
                    const Jorv_DcNodeInput e = {n->nodeNum, pred->nodeNum, isEnable};
                    status = n->setInput(&e, &m);
                    gDcWalk.edgeNode[gDcWalk.numEdges] = n->nodeNum;
                    gDcWalk.edgePred[gDcWalk.numEdges] = pred->nodeNum;
                    gDcWalk.numEdges++;
                }
            }
            if (JORV_DC_NODETYPE_COMP == n->nodeType) {
                if (1u == isEnable) {
                    flag = (0u != n->numEnabledInputs) ? FALSE : flag;
                    n->numEnabledInputs++;
                } else {
                    JORV_assert(0u != n->numEnabledInputs);
                    n->numEnabledInputs--;
                    flag = (0u != n->numEnabledInputs) ? FALSE : flag;
                }
                gDcWalk.comp[gDcWalk.numComp++] = n->nodeNum;
            }
            if ((1u == isEnable) && (DC_NODE_VCOMP == n->nodeNum)) {
                JorvHal_Handle vcomp = dc.initParams.halHandle[DC_HAL_VCOMP];
                const UInt32 input = (DC_NODE_PRI_MUX == pred->nodeNum) ? JORVHAL_VCOMP_SOURCE_MAIN : JORVHAL_VCOMP_SOURCE_AUX;
                if (NULL == vcomp) {
                    status = TRLX_EINVALID_PARAMS;
                } else {
                    for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
                        if (NULL != inputNode->rtConfigOvlyPtr[0][s]) {
                            status = dcFirstFailure(status, JorvHal_vcompEnableVideoInputPath(
                                                                vcomp, input, TRUE, inputNode->rtConfigOvlyPtr[0][s]));
                        }
                    }
                    gDcWalk.vcompRt = TRUE;
                    gDcWalk.vcompInput = input;
                }
            }
        }
        if (TRLX_SOK != status) {
            break;
        }
    }
    UInt32 listUsers = 0u;
    if ((TRLX_SOK == status) && (1u == isEnable)) {
        for (UInt32 k = 0u; k < *numEndNodes; k++) {
            const Dc_OutputNodeInfo *r = endRecord(endNodes[k]);
            if ((NULL == r) || (NULL == r->getMode)) {
                status = TRLX_EFAIL;
                break;
            }
            Jorv_DcModeInfo mode = {};
            mode.vencId = r->nodeId;
            status = r->getMode(r->vencHandle, &mode);
            if (TRLX_SOK != status) {
                break;
            }
            dcSetModeAlongPath(r);
        }
    } else if ((TRLX_SOK == status) && (0u != *numEndNodes)) {
        const Dc_OutputNodeInfo *r = endRecord(endNodes[0]);
        listUsers = (NULL != r) ? JorvDlm_getNumClients(r->listNum) : 0u;
    }
    /* After a timed-out operation the controller client may still hold its
     * blocks: they are taken back once its callback has unlinked it. */
    JorvDlm_Handle mux = dc.dlmClientCtrlHandle;
    if ((TRLX_SOK == status) && (TRUE == mux->state.isDescMemSet)) {
        status = (TRUE == mux->state.isStarted) ? TRLX_EFAIL : JorvDlm_clrDescMem(mux);
    }
    if (TRLX_SOK == status) {
        JorvDlm_DescInfo d = {};
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            UInt8 *b0 = desc + 64u * s;
            UInt8 *b3 = b0 + 32u;
            d.descAddr[s][0] = b0;
            d.descSize[s][0] = 32u;
            d.rldDescAddr[s][0] = b0 + 16u;
            d.descAddr[s][3] = b3;
            d.descSize[s][3] = 32u;
            d.rldDescAddr[s][3] = b3 + 16u;
            JorvHal_vpdmaCreateDummyDesc(b0);
            JorvHal_vpdmaCreateDummyDesc(b3);
            /* The list's last client leaving: only set 1 switches off. */
            const Bool dummiesOnly =
                (0u == s) && (0u == isEnable) && (listUsers == inputNode->numDlmStartClient) ? TRUE : FALSE;
            if (!dummiesOnly && (0u != m.shadowConfigOvlySize)) {
                JorvHal_vpdmaCreateConfigDesc(b0, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                              JORVHAL_VPDMA_CCT_INDIRECT, m.shadowConfigOvlySize, sh, NULL, 0u);
            }
            if (!dummiesOnly && (0u != m.nonShadowConfigOvlySize)) {
                JorvHal_vpdmaCreateConfigDesc(b3, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                              JORVHAL_VPDMA_CCT_INDIRECT, m.nonShadowConfigOvlySize, nonSh, NULL, 0u);
            }
        }
        status = JorvDlm_setDescMem(dc.dlmClientCtrlHandle, &d);
    }
    return status;
}

/* ------------------------------------------------------- start and stop */

namespace {

JorvDlm_Request requestFor(Dc_InputNodeInfo *in, Bool start, const Dc_OutputNodeInfo *r, UInt32 *numClients)
{
    JorvDlm_Request req = {};
    req.startClients[req.numStart++] = DcCtrlInfo.dlmClientCtrlHandle;
    JorvDlm_Handle *list = start ? req.startClients : req.stopClients;
    UInt32 &count = start ? req.numStart : req.numStop;
    list[count++] = in->dlmHandle;
    *numClients = 1u;
    for (JorvDlm_Handle h : in->rtDlmHandle) {
        if (NULL != h) {
            list[count++] = h;
            (*numClients)++;
        }
    }
    req.listNum = r->listNum;
    req.lmfid = r->lmFidNum;
    req.socChNum = r->freeClientNum;
    return req;
}

} // namespace

Int32 Dc_startClient(DcClientHandle handle)
{
    if ((NULL == handle) || (TRUE != handle->isRegistered) || (TRUE == handle->isStarted) || (NULL == handle->node)) {
        return TRLX_EINVALID_PARAMS;
    }
    JORV_assert(NULL != handle->dcCtrlInfo);
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    Tarnos_SemLock lock(dc.sem);
    Dc_InputNodeInfo *in = handle;
    if (TRUE != settledFor("Dc_startClient")) {
        return TRLX_EAGAIN;
    }
    UInt32 ends[DC_NUM_OUTPUT_NODES] = {};
    /* Refused before anything is taken: no encoder, the HD component
     * encoder (no list record), or an encoder that is not running (its
     * frame boundaries would never come). */
    const UInt32 found = findEndNodes(in, ends);
    if (!endsUsable(ends, found)) {
        DC_INT_LOC();
        Jorv_printf("%s: Error from getLeafNodes NumEnd Nodes %d retVal %d", "Dc_startClient", static_cast<int>(found),
                    static_cast<int>(TRLX_EFAIL));
        return TRLX_EFAIL;
    }
    in->numDlmStartClient = 0u;
    dc.scratchIdx ^= 1u;
    UInt32 numEnds = 0u;
    Bool newList = FALSE;
    UInt8 listNum = 0u;
    UInt32 lmFid = 0u;
    JorvHal_VpdmaChannel ch = JORVHAL_VPDMA_CHANNEL_INVALID;
    Int32 status = dcEnableInputPaths(in, ends, &numEnds, TRUE);
    /* A walk that succeeded has handed over the controller's blocks: every
     * exit after it takes them back. */
    const Bool descSet = (TRLX_SOK == status) ? TRUE : FALSE;
    if ((TRLX_SOK != status) || (0u == numEnds)) {
        DC_INT_LOC();
        Jorv_printf("%s: Error from getLeafNodes NumEnd Nodes %d retVal %d", "Dc_startClient", static_cast<int>(numEnds),
                    static_cast<int>(status));
        status = TRLX_EFAIL;
    }
    if ((TRLX_SOK == status) && (numEnds > 1u)) {
        UInt32 set = 0u;
        for (UInt32 k = 0u; k < numEnds; k++) {
            set |= endRecord(ends[k])->nodeId;
        }
        status = ((set & dc.tiedVencs) == set) ? TRLX_SOK : TRLX_EFAIL;
    }
    if (TRLX_SOK == status) {
        const Dc_OutputNodeInfo *withList = NULL;
        for (UInt32 k = 0u; (k < numEnds) && (NULL == withList); k++) {
            withList = (TRUE == endRecord(ends[k])->isListAllocated) ? endRecord(ends[k]) : NULL;
        }
        if (NULL != withList) {
            listNum = withList->listNum;
            lmFid = withList->lmFidNum;
            ch = withList->freeClientNum;
            for (UInt32 k = 0u; k < numEnds; k++) {
                const Dc_OutputNodeInfo *r = endRecord(ends[k]);
                if ((TRUE != r->isListAllocated) || (r->listNum != listNum)) {
                    status = TRLX_EFAIL;
                }
            }
        } else {
            status = Jrm_allocList(&listNum, JRM_LIST_TYPE_DISPLAY);
            if (TRLX_SOK == status) {
                status = Jrm_allocLmFid(&lmFid);
                if (TRLX_SOK != status) {
                    (void)Jrm_releaseList(listNum);
                }
            }
            if (TRLX_SOK == status) {
                status = dcAllocFreeClient(&ch);
                if (TRLX_SOK != status) {
                    (void)Jrm_releaseList(listNum);
                    (void)Jrm_releaseLmFid(lmFid);
                }
            }
            status = (TRLX_SOK == status) ? TRLX_SOK : TRLX_EFAIL;
            if (TRLX_SOK == status) {
                newList = TRUE;
                setListRecord(ends, numEnds, TRUE, listNum, lmFid, ch);
            }
        }
    }
    if ((TRLX_SOK == status) && (NULL != in->clientInfo) && (NULL != in->clientInfo->starting)) {
        status = in->clientInfo->starting(in->clientInfo->arg,
                                          static_cast<JorvHal_VpdmaFSEvent>(JORVHAL_VPDMA_FSEVENT_LM_FID0 + lmFid));
    }
    const Dc_OutputNodeInfo *first = endRecord(ends[0]);
    if (TRLX_SOK == status) {
        JorvHal_vpdmaSetFrameStartEvent(ch, static_cast<JorvHal_VpdmaFSEvent>(DcNodes[ends[0]].priv), JORVHAL_VPDMA_LM_0,
                                        NULL, 0u);
        UInt32 numClients = 0u;
        const JorvDlm_Request req = requestFor(in, TRUE, first, &numClients);
        in->numDlmStartClient = numClients;
        dc.pending.ticks = waitTicks(first);
        status = submit(&req);
    }
    if (TRLX_SOK == status) {
        /* Timed out, the request stays with the list and links the client
         * at its next frame boundaries: the client is started all the same
         * (its blocks are the hardware's from now on), and the next
         * operation settles the rest. */
        status = waitIsr(dc.pending.ticks, "Dc_startClient");
        dc.isWaiting = FALSE;
        if (TRLX_SOK == status) {
            (void)JorvDlm_clrDescMem(dc.dlmClientCtrlHandle);
        }
        in->isStarted = TRUE;
        JorvHal_jorvSetVencUnderflowStatus(first->nodeId & 0xFu);
        return status;
    }
    DC_INT_LOC();
    Jorv_printf("%s: Disable all the inputs paths", "Dc_startClient");
    undoWalk(in);
    if (descSet) {
        (void)JorvDlm_clrDescMem(dc.dlmClientCtrlHandle);
    }
    if (newList) {
        (void)Jrm_releaseList(listNum);
        (void)Jrm_releaseLmFid(lmFid);
        (void)dcReleaseFreeClient(ch);
        setListRecord(ends, numEnds, FALSE, 0u, 0u, JORVHAL_VPDMA_CHANNEL_INVALID);
        if (NULL != jorvDlmGetListObject(listNum)) {
            (void)JorvDlm_freeListResource(listNum);
        }
    }
    in->numDlmStartClient = 0u;
    return status;
}

Int32 Dc_stopClient(DcClientHandle handle)
{
    if ((NULL == handle) || (TRUE != handle->isRegistered) || (TRUE != handle->isStarted) || (NULL == handle->node)) {
        return TRLX_EINVALID_PARAMS;
    }
    JORV_assert(NULL != handle->dcCtrlInfo);
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    Tarnos_SemLock lock(dc.sem);
    Dc_InputNodeInfo *in = handle;
    if (TRUE != settledFor("Dc_stopClient")) {
        return TRLX_EAGAIN;
    }
    UInt32 ends[DC_NUM_OUTPUT_NODES] = {};
    const UInt32 found = findEndNodes(in, ends);
    if (!endsUsable(ends, found)) {
        DC_INT_LOC();
        Jorv_printf("%s: Error from getLeafNodes NumEnd Nodes %d retVal %d", "Dc_stopClient", static_cast<int>(found),
                    static_cast<int>(TRLX_EFAIL));
        return TRLX_EFAIL;
    }
    dc.scratchIdx ^= 1u;
    UInt32 numEnds = 0u;
    Int32 status = dcEnableInputPaths(in, ends, &numEnds, FALSE);
    if ((TRLX_SOK != status) || (0u == numEnds)) {
        DC_INT_LOC();
        Jorv_printf("%s: Error from getLeafNodes NumEnd Nodes %d retVal %d", "Dc_stopClient", static_cast<int>(numEnds),
                    static_cast<int>(status));
        if (TRLX_SOK == status) {
            (void)JorvDlm_clrDescMem(dc.dlmClientCtrlHandle);
        }
        undoWalk(in);
        return TRLX_EFAIL;
    }
    const Dc_OutputNodeInfo *first = endRecord(ends[0]);
    const UInt8 listNum = first->listNum;
    const UInt32 lmFid = first->lmFidNum;
    const JorvHal_VpdmaChannel ch = first->freeClientNum;
    UInt32 numClients = 0u;
    const JorvDlm_Request req = requestFor(in, FALSE, first, &numClients);
    dc.pending.ticks = waitTicks(first);
    status = submit(&req);
    if (TRLX_SOK != status) {
        (void)JorvDlm_clrDescMem(dc.dlmClientCtrlHandle);
        undoWalk(in);
        return status;
    }
    /* Only the controller's client left: the list runs out. */
    const Bool last = (1u == JorvDlm_getNumClients(listNum)) ? TRUE : FALSE;
    status = waitIsr(dc.pending.ticks, "Dc_stopClient");
    if ((TRLX_SOK == status) && last) {
        if (TRUE == waitFor([listNum] { return listRunOut(listNum); }, dc.pending.ticks)) {
            status = releaseList(ends, numEnds, listNum, lmFid, ch);
        } else {
            DC_INT_LOC();
            Jorv_printf("%s: ETIMEOUT: list %u has not run out\n", "Dc_stopClient", static_cast<unsigned>(listNum));
            status = TRLX_ETIMEOUT;
        }
    }
    dc.isWaiting = FALSE;
    /* Timed out, the request stays with the list and unlinks the client
     * at its next frame boundaries: the client is stopped all the same,
     * its blocks stay the hardware's until the request has completed, and
     * a list it ended goes back once it has run out (settlePending). */
    if ((TRLX_ETIMEOUT == status) && last) {
        dc.pending.release = TRUE;
        dc.pending.listNum = listNum;
        dc.pending.lmFidNum = lmFid;
        dc.pending.freeClientNum = ch;
        dc.pending.numEnds = numEnds;
        for (UInt32 k = 0u; k < DC_NUM_OUTPUT_NODES; k++) {
            dc.pending.ends[k] = ends[k];
        }
    }
    if (TRUE != dc.dlmClientCtrlHandle->state.isStarted) {
        (void)JorvDlm_clrDescMem(dc.dlmClientCtrlHandle);
    }
    in->isStarted = FALSE;
    return status;
}

Int32 Dc_settleClient(DcClientHandle handle, UInt32 wait)
{
    if ((NULL == handle) || (TRUE != handle->isRegistered) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    if (TRUE != Semaphore_pend(dc.sem, (TRUE == wait) ? TARNOS_WAIT_FOREVER : TARNOS_NO_WAIT)) {
        return TRLX_EAGAIN;
    }
    const Int32 status = settlePending((TRUE == wait) ? TRUE : FALSE);
    Semaphore_post(dc.sem);
    return status;
}

/* ------------------------------------------------------------ registration */

DcClientHandle Dc_registerClient(UInt32 nodeNum, Dc_ClientInfo *clientInfo)
{
    Tarnos_SemLock lock(DcCtrlInfo.sem);
    Dc_InputNodeInfo *rec = NULL;
    for (Dc_InputNodeInfo &in : DcInputNode) {
        JORV_assert(NULL != in.node);
        if ((NULL != in.node) && (in.node->nodeNum == nodeNum)) {
            rec = &in;
            break;
        }
    }
    if ((NULL == rec) || (TRUE == rec->isRegistered) || (NULL == clientInfo)) {
        return NULL;
    }
    JorvDlm_Handle h = JorvDlm_register(rec->dlmClientType, clientInfo->isFbMode, clientInfo->cbFxn, clientInfo->arg);
    if (NULL == h) {
        return NULL;
    }
    rec->clientInfo = clientInfo;
    rec->dlmHandle = h;
    rec->isRegistered = TRUE;
    return rec;
}

Int32 Dc_unRegisterClient(DcClientHandle handle)
{
    if ((NULL == handle) || (TRUE == handle->isStarted) || (TRUE == handle->isSwitched) ||
        (TRUE != handle->isRegistered) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    Tarnos_SemLock lock(DcCtrlInfo.sem);
    const Int32 status = JorvDlm_unRegister(handle->dlmHandle);
    if (TRLX_SOK == status) {
        handle->dlmHandle = NULL;
        handle->clientInfo = NULL;
        handle->isRegistered = FALSE;
    }
    return status;
}

Int32 Dc_setDescMem(DcClientHandle handle, const Dc_DescInfo *descInfo)
{
    if ((NULL == handle) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    Tarnos_SemLock lock(DcCtrlInfo.sem);
    return JorvDlm_setDescMem(handle->dlmHandle, descInfo);
}

Int32 Dc_clrDescMem(DcClientHandle handle)
{
    if ((NULL == handle) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    Tarnos_SemLock lock(DcCtrlInfo.sem);
    return JorvDlm_clrDescMem(handle->dlmHandle);
}

Int32 Dc_updateDescMem(DcClientHandle handle, UInt32 descSet, const Dc_UpdateDescInfo *descInfo)
{
    if ((NULL == handle) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    return JorvDlm_updateDescMem(handle->dlmHandle, descSet, descInfo);
}

/* ---------------------------------------------------- path information */

namespace {

/* Walks a client's path: which VCOMP input and whether the PIP CIG it
 * passes, and its end nodes. */
struct PathSeen {
    Bool vcomp, vcompMain, pipCig;
    UInt32 ends[DC_NUM_OUTPUT_NODES];
    UInt32 numEnds;
};

PathSeen walkPath(const Dc_InputNodeInfo *in)
{
    PathSeen p = {};
    dcResetStack();
    dcStackPush(in->node);
    while (Dc_NodeInfo *n = dcGetNextTraversedNode(1u)) {
        if (DC_NODE_VCOMP == n->nodeNum) {
            Dc_NodeInfo *pred = walkPredecessor();
            JORV_assert(NULL != pred);
            p.vcomp = TRUE;
            p.vcompMain = ((NULL != pred) && (DC_NODE_PRI_MUX == pred->nodeNum)) ? TRUE : FALSE;
        }
        if (DC_NODE_CIG_1 == n->nodeNum) {
            p.pipCig = TRUE;
        }
        if ((0u == n->output.numNodes) && (p.numEnds < DC_NUM_OUTPUT_NODES)) {
            p.ends[p.numEnds++] = n->nodeNum;
        }
    }
    return p;
}

} // namespace

Int32 Dc_getPathInfo(DcClientHandle handle, Dc_PathInfo *pathInfo)
{
    if ((NULL == handle) || (NULL == pathInfo) || (NULL == handle->node) || (NULL == handle->dcCtrlInfo)) {
        return TRLX_EINVALID_PARAMS;
    }
    Tarnos_SemLock lock(DcCtrlInfo.sem);
    (void)JorvUtils_memset(pathInfo, 0u, sizeof(*pathInfo));
    const PathSeen p = walkPath(handle);
    pathInfo->isMainVcompAvail = (p.vcomp && p.vcompMain) ? TRUE : FALSE;
    pathInfo->isAuxVcompAvail = (p.vcomp && !p.vcompMain) ? TRUE : FALSE;
    pathInfo->isPipCigAvail = p.pipCig ? TRUE : FALSE;
    if (0u == p.numEnds) {
        DC_INT_LOC();
        Jorv_printf("%s: No End Nodes %d", "Dc_getPathInfo", 0);
        return TRLX_EFAIL;
    }
    const Dc_OutputNodeInfo *first = endRecord(p.ends[0]);
    if ((NULL == first) || (NULL == first->vencHandle)) {
        DC_INT_LOC();
        Jorv_printf("%s: Venc Handle is null", "Dc_getPathInfo");
        return TRLX_EFAIL;
    }
    for (UInt32 k = 0u; k < p.numEnds; k++) {
        const Dc_OutputNodeInfo *r = endRecord(p.ends[k]);
        if (NULL == r) {
            continue;   /* the HD component encoder reports nothing */
        }
        pathInfo->modeInfo.vencId = r->nodeId;
        const Int32 st = r->getMode(r->vencHandle, &pathInfo->modeInfo);
        if (TRLX_SOK != st) {
            DC_INT_LOC();
            Jorv_printf("%s: Error from getMode Venc", "Dc_getPathInfo");
            return st;
        }
    }
    return TRLX_SOK;
}

/* --------------------------------------------------- run-time geometry */

Int32 Dc_setRtConfig(DcClientHandle handle, UInt32 descSet, UInt32 rtConfigModule, const Dc_RtConfig *rtConfig)
{
    if ((NULL == handle) || (NULL == rtConfig) || (descSet >= DLM_NUM_DESC_SET)) {
        return TRLX_EINVALID_PARAMS;
    }
    JORV_assert(NULL != handle->dcCtrlInfo);
    const Dc_InitParams &hal = DcCtrlInfo.initParams;
    const UInt32 s = (TRLX_SF_PROGRESSIVE == rtConfig->scanFormat) ? 0u : 1u;
    if ((DC_RTCONFIGMODULE_VCOMP == rtConfigModule) && (NULL != handle->rtDlmHandle[0]) &&
        (NULL != hal.halHandle[DC_HAL_VCOMP])) {
        JorvHal_Handle vcomp = hal.halHandle[DC_HAL_VCOMP];
        const UInt32 input = (0 != handle->node->priv) ? JORVHAL_VCOMP_SOURCE_AUX : JORVHAL_VCOMP_SOURCE_MAIN;
        JorvHal_VcompInputPathConfig c = {};
        Int32 st = JorvHal_vcompGetInputConfig(vcomp, input, &c);
        if (TRLX_SOK != st) {
            return st;
        }
        c.enabled = TRUE;
        c.enableFixedData = FALSE;
        c.numLines = static_cast<UInt16>(rtConfig->inputHeight >> s);
        c.numPix = rtConfig->inputWidth;
        c.clipWindow.skipNumPix = rtConfig->cropStartX;
        c.clipWindow.useNumPix = rtConfig->cropWidth;
        c.clipWindow.skipNumLines = static_cast<UInt16>(rtConfig->cropStartY >> s);
        c.clipWindow.useNumLines = static_cast<UInt16>(rtConfig->cropHeight >> s);
        c.dsplyPos.yOrigin = static_cast<UInt16>(rtConfig->outCropStartY >> s);
        c.dsplyPos.xOrigin = rtConfig->outCropStartX;
        c.startUpHandling = JORVHAL_VCOMP_START_UP_VIDEO_IN_OUT;
        return JorvHal_vcompSetInputConfig(vcomp, input, &c, handle->rtConfigOvlyPtr[0][descSet]);
    }
    if ((DC_RTCONFIGMODULE_CIG == rtConfigModule) && (NULL != handle->rtDlmHandle[1]) &&
        (NULL != hal.halHandle[DC_HAL_CIG])) {
        JorvHal_CigRtConfig c = {rtConfig->outCropStartX, rtConfig->outCropStartY, rtConfig->inputWidth,
                                 static_cast<UInt16>(rtConfig->inputHeight >> s)};
        if ((c.xPos > JORVHAL_CIG_MAX_PIP_X_POS) || (c.yPos > JORVHAL_CIG_MAX_PIP_Y_POS) ||
            (c.pipWidth > JORVHAL_CIG_MAX_PIP_WIDTH) || (c.pipHeight > JORVHAL_CIG_MAX_PIP_HEIGHT)) {
            return TRLX_EINVALID_PARAMS;
        }
        JORV_assert(NULL != handle->rtConfigOvlyPtr[1][descSet]);
        (void)JorvHal_cigSetRtConfig(hal.halHandle[DC_HAL_CIG], &c, handle->rtConfigOvlyPtr[1][descSet]);
        return TRLX_SOK;
    }
    return TRLX_EINVALID_PARAMS;
}

Int32 Dc_setInputFrameSize(DcClientHandle handle, const Dc_RtConfig *rtConfig)
{
    if ((NULL == handle) || (NULL == rtConfig)) {
        return TRLX_EINVALID_PARAMS;
    }
    JORV_assert(NULL != handle->dcCtrlInfo);
    Dc_DisplayCtrlInfo &dc = DcCtrlInfo;
    Tarnos_SemLock lock(dc.sem);
    const PathSeen p = walkPath(handle);
    Int32 status = TRLX_SOK;
    struct Entry {
        Bool met;
        UInt32 idx;
        UInt32 module;
    };
    const Entry entries[2] = {
        {p.vcomp, p.vcompMain ? static_cast<UInt32>(DC_RT_CONFIG_VCOMP_MAIN_IDX) : static_cast<UInt32>(DC_RT_CONFIG_VCOMP_AUX_IDX),
         DC_RTCONFIGMODULE_VCOMP},
        {p.pipCig, DC_RT_CONFIG_CIG_PIP_IDX, DC_RTCONFIGMODULE_CIG},
    };
    for (UInt32 e = 0u; e < 2u; e++) {
        if (!entries[e].met) {
            handle->rtDlmHandle[e] = NULL;
            handle->rtConfigOvlyPtr[e][0] = NULL;
            handle->rtConfigOvlyPtr[e][1] = NULL;
            handle->rtConfigOvlySize[e] = 0u;
            continue;
        }
        const UInt32 idx = entries[e].idx;
        handle->rtDlmHandle[e] = dc.rtDlmHandle[idx];
        handle->rtConfigOvlyPtr[e][0] = dc.ovlyPtr[idx][0];
        handle->rtConfigOvlyPtr[e][1] = dc.ovlyPtr[idx][1];
        handle->rtConfigOvlySize[e] = dc.ovlySize[idx];
        for (UInt32 s = 0u; s < DLM_NUM_DESC_SET; s++) {
            status = Dc_setRtConfig(handle, s, entries[e].module, rtConfig);
        }
    }
    return status;
}
