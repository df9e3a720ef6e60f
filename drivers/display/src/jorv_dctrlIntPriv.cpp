/*
 * Display controller: the input- and output-node records, encoder clock
 * sources, the mux client's per-frame callback, the run-time overlay
 * clients and the walk that hands an encoder's mode along its paths.
 */
#include "common/src/jorv_debug.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "tarnos/jorv_regaccess.h"
#include "hal/src/jorvhal_cig.h"
#include "hal/src/jorvhal_hdvenc.h"
#include "hal/src/jorvhal_sdvenc.h"
#include "hal/src/jorvhal_vcomp.h"

#define DC_INT_LOC() Jorv_printf("%s @ Line %d: ", "drivers/display/src/jorv_dctrlIntPriv", __LINE__)

namespace {

Dc_InputNodeInfo inputRecord(UInt32 node, JorvDlm_ClientType type)
{
    Dc_InputNodeInfo r = {};
    r.node = &DcNodes[node];
    r.dlmClientType = type;
    return r;
}

Jorv_DcModeInfo defaultMode(UInt32 vencId, UInt32 standard, UInt32 w, UInt32 h, UInt32 scan)
{
    Jorv_DcModeInfo m = {};
    m.vencId = vencId;
    m.mInfo.standard = standard;
    m.mInfo.width = w;
    m.mInfo.height = h;
    m.mInfo.scanFormat = scan;
    return m;
}

Dc_OutputNodeInfo hdRecord(UInt32 node, UInt32 vencId, JorvHal_JorvClkcModule clk, DcIoctlVenc ioctl,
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

Dc_OutputNodeInfo sdRecord()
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
    if (NULL != dc->isrWaitSem) {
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
