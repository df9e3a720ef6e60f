/*
 * Video input port parsers.
 */
#include "hal/src/jorvhal_vip.h"

#include "common/src/jorv_debug.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

namespace {

constexpr UInt32 kNumPorts = (UInt32)JORVHAL_VIP_INST_MAX * (UInt32)JORVHAL_VIP_PORT_MAX;

static_assert(kNumPorts == JORVHAL_VIP_NUM_PORT_OBJ, "one port object per parser port");
constexpr JorvHal_VipInstParams kDefaultInst[kNumPorts] = {
    {JORVHAL_VIP0_PARSER_BASE_ADDRESS},
    {JORVHAL_VIP0_PARSER_BASE_ADDRESS},
    {JORVHAL_VIP1_PARSER_BASE_ADDRESS},
    {JORVHAL_VIP1_PARSER_BASE_ADDRESS},
};

JorvHal_VipInfo VipPortObj[kNumPorts];
UInt32 gVipBase[JORVHAL_VIP_INST_MAX] = {JORVHAL_VIP0_PARSER_BASE_ADDRESS, JORVHAL_VIP1_PARSER_BASE_ADDRESS};

inline UInt32 portRegOffset(UInt32 port) { return (JORVHAL_VIP_PORT_A == port) ? JORVHAL_VIP_PORT_A_OFFSET : JORVHAL_VIP_PORT_B_OFFSET; }
inline UInt32 xtraRegOffset(UInt32 port)
{
    return (JORVHAL_VIP_PORT_A == port) ? JORVHAL_VIP_XTRA_PORT_A_OFFSET : JORVHAL_VIP_XTRA_PORT_B_OFFSET;
}

Bool validInst(JorvHal_VipInst inst)
{
    JORV_assert((UInt32)inst < (UInt32)JORVHAL_VIP_INST_MAX);
    return ((UInt32)inst < (UInt32)JORVHAL_VIP_INST_MAX) ? TRUE : FALSE;
}

} // namespace

UInt32 JorvHal_vipGetRegBase(JorvHal_VipInst vipInstId)
{
    return ((UInt32)vipInstId < (UInt32)JORVHAL_VIP_INST_MAX) ? gVipBase[vipInstId] : 0u;
}

Int32 JorvHal_vipInit(UInt32 numInst, const JorvHal_VipInstParams *instPrms)
{
    if (NULL == instPrms) {
        instPrms = kDefaultInst;
        numInst = kNumPorts;
    }
    JORV_assert(numInst <= kNumPorts);
    for (UInt32 i = 0u; (i < numInst) && (i < kNumPorts); i++) {
        JorvHal_VipInfo &o = VipPortObj[i];
        o.instId = (UInt8)(i / (UInt32)JORVHAL_VIP_PORT_MAX);
        o.portId = (UInt8)(i % (UInt32)JORVHAL_VIP_PORT_MAX);
        o.openCnt = 0u;
        o.regs = instPrms[i].baseAddress;
        gVipBase[o.instId] = instPrms[i].baseAddress;
        /* The port register is the one a list may reprogram (port enable). */
        o.regOffset[0] = static_cast<UInt32 *>(Jorv_addrToPtr(o.regs + portRegOffset(o.portId)));
        o.regOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.regOffset, 1u, o.virtRegOffset);
    }
    return 0;
}

Int32 JorvHal_vipDeInit(void)
{
    for (JorvHal_VipInfo &o : VipPortObj) {
        o.openCnt = 0u;
    }
    return 0;
}

JorvHal_VipHandle JorvHal_vipOpen(JorvHal_VipInst instId, JorvHal_VipPort portId)
{
    if (((UInt32)instId >= (UInt32)JORVHAL_VIP_INST_MAX) || ((UInt32)portId >= (UInt32)JORVHAL_VIP_PORT_MAX)) {
        return NULL;
    }
    JorvHal_VipInfo &o = VipPortObj[(UInt32)instId * JORVHAL_VIP_PORT_MAX + (UInt32)portId];
    Tarnos_MaskLock lock;
    if (0u != o.openCnt) {
        return NULL;
    }
    o.instId = (UInt8)instId;
    o.portId = (UInt8)portId;
    o.openCnt++;
    return &o;
}

Int32 JorvHal_vipClose(JorvHal_VipHandle handle)
{
    JORV_assert(NULL != handle);
    Tarnos_MaskLock lock;
    if (handle->openCnt > 0u) {
        handle->openCnt--;
    }
    return 0;
}

Int32 JorvHal_vipSetVipConfig(JorvHal_VipInst vipInst, const JorvHal_VipConfig *vipConfig)
{
    JORV_assert(NULL != vipConfig);
    if (!validInst(vipInst)) {
        return TRLX_EBADARGS;
    }
    Jorv_regWrite32(gVipBase[vipInst] + JORVHAL_VIP_MAIN_OFFSET,
                    JorvHal_VipMainClipActive::put(vipConfig->vipConfig.clipActive & 1u) |
                        JorvHal_VipMainClipBlank::put(vipConfig->vipConfig.clipBlank & 1u) |
                        JorvHal_VipMainIntfMode::put(vipConfig->intfMode & 3u));
    return 0;
}

Int32 JorvHal_vipSetPortConfig(JorvHal_VipHandle handle, const JorvHal_VipPortConfig *portConfig)
{
    JORV_assert(NULL != handle);
    JORV_assert(NULL != portConfig);
    const JorvHal_VipPortConfig &c = *portConfig;
    UInt32 port = JorvHal_VipPortSyncType::put(c.syncType) | JorvHal_VipPortCtrlChanSel::put(c.ctrlChanSel) |
                  JorvHal_VipPortClrAsyncFifoWr::put(c.clrAsyncFifoWr) |
                  JorvHal_VipPortClrAsyncFifoRd::put(c.clrAsyncFifoRd) | JorvHal_VipPortEnable::put(c.enablePort) |
                  JorvHal_VipPortInvertFidPol::put(c.invertFidPol) |
                  JorvHal_VipPortPixClkEdgePol::put(c.pixClkEdgePol) |
                  JorvHal_VipPortHsyncPol::put(c.disConfig.hsyncPol) |
                  JorvHal_VipPortVsyncPol::put(c.disConfig.vsyncPol) |
                  JorvHal_VipPortActvidPol::put(c.disConfig.actvidPol) |
                  JorvHal_VipPortFidDetectMode::put(c.disConfig.fidDetectMode) |
                  JorvHal_VipPortLineCaptureStyle::put(c.disConfig.lineCaptureStyle) |
                  JorvHal_VipPortFidSkewPreCnt::put(c.disConfig.fidSkewPreCnt) |
                  JorvHal_VipPortDiscreteBasicMode::put(c.discreteBasicMode) |
                  JorvHal_VipPortFidSkewPostCnt::put(c.disConfig.fidSkewPostCnt) |
                  JorvHal_VipPortSrcNumPos::put(c.embConfig.srcNumPos) |
                  (c.embConfig.errCorrEnable << JORVHAL_VIP_PORT_ERR_CORR_SHIFT);
    UInt32 xtra = JorvHal_VipXtraMaxChan3Bits::put(c.embConfig.isMaxChan3Bits) |
                  JorvHal_VipXtraAncChSel8b::put(c.ancChSel8b);
    Jorv_regWrite32(handle->regs + portRegOffset(handle->portId), port);
    Jorv_regWrite32(handle->regs + xtraRegOffset(handle->portId), xtra);
    return 0;
}

Int32 JorvHal_vipInstPortEnable(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId, UInt32 *cfgOvlyPtr)
{
    if (!validInst(vipInstId) || ((UInt32)vipPortId >= (UInt32)JORVHAL_VIP_PORT_MAX)) {
        return TRLX_EBADARGS;
    }
    const UInt32 base = gVipBase[vipInstId];
    /* Pending parser events are cleared at once, also when the enable goes into a list. */
    Jorv_regWrite32(base + JORVHAL_VIP_FIQ_CLEAR_OFFSET, JORVHAL_VIP_FIQ_CLEAR_ALL);
    Jorv_regWrite32(base + JORVHAL_VIP_FIQ_CLEAR_OFFSET, 0u);
    const UInt32 addr = base + portRegOffset(vipPortId);
    const UInt32 value = JorvHal_VipPortEnable::set(Jorv_regRead32(addr), 1u);
    if (NULL != cfgOvlyPtr) {
        cfgOvlyPtr[JORVHAL_VPDMA_OVLY_HEADER_WORDS] = value;
    } else {
        Jorv_regWrite32(addr, value);
    }
    return 0;
}

Int32 JorvHal_vipInstDisable(JorvHal_VipInst vipInstId)
{
    if (!validInst(vipInstId)) {
        return TRLX_EBADARGS;
    }
    const UInt32 base = gVipBase[vipInstId];
    Jorv_regWriteField32(base + JORVHAL_VIP_PORT_A_OFFSET, JorvHal_VipPortEnable::MASK, 0u);
    Jorv_regWriteField32(base + JORVHAL_VIP_PORT_B_OFFSET, JorvHal_VipPortEnable::MASK, 0u);
    return 0;
}

Int32 JorvHal_vipInstResetFIFO(JorvHal_VipInst vipInstId, Bool assertReset)
{
    if (!validInst(vipInstId)) {
        return TRLX_EBADARGS;
    }
    const UInt32 base = gVipBase[vipInstId];
    const UInt32 v = assertReset ? JorvHal_VipPortClrAsyncFifo::MASK : 0u;
    Jorv_regWriteField32(base + JORVHAL_VIP_PORT_A_OFFSET, JorvHal_VipPortClrAsyncFifo::MASK, v);
    Jorv_regWriteField32(base + JORVHAL_VIP_PORT_B_OFFSET, JorvHal_VipPortClrAsyncFifo::MASK, v);
    return 0;
}

Int32 JorvHal_vipInstPortIsOverflow(JorvHal_VipInst vipInstId, volatile UInt32 *isOverflowPortA,
                                    volatile UInt32 *isOverflowPortB)
{
    JORV_assert(NULL != isOverflowPortA);
    JORV_assert(NULL != isOverflowPortB);
    if (!validInst(vipInstId)) {
        return TRLX_EBADARGS;
    }
    *isOverflowPortA = 0u;
    *isOverflowPortB = 0u;
    const UInt32 base = gVipBase[vipInstId];
    const UInt32 status = Jorv_regRead32(base + JORVHAL_VIP_FIQ_STATUS_OFFSET);
    if (0u != JorvHal_VipFiqPortAOverflow::get(status)) {
        *isOverflowPortA = 1u;
        Jorv_regWrite32(base + JORVHAL_VIP_FIQ_CLEAR_OFFSET, 0u);
        Jorv_regWrite32(base + JORVHAL_VIP_FIQ_CLEAR_OFFSET, JorvHal_VipFiqPortAOverflow::MASK);
    }
    if (0u != JorvHal_VipFiqPortBOverflow::get(status)) {
        *isOverflowPortB = 1u;
        Jorv_regWrite32(base + JORVHAL_VIP_FIQ_CLEAR_OFFSET, 0u);
        Jorv_regWrite32(base + JORVHAL_VIP_FIQ_CLEAR_OFFSET, JorvHal_VipFiqPortBOverflow::MASK);
    }
    return 0;
}
