/*
 * Video input port parsers.
 */
#include "hal/src/jorvhal_vip.h"

#include "common/src/jorv_debug.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

namespace {

// Programs the two video input parsers through one object per port and one base address per
// parser. JorvHal_vipInit fills both tables and has to run before a port is opened, since a port
// object has no register address until then. Calls that take a handle reach the registers through
// the object's own address, while calls that take a parser id use the base table and need no open
// port. Settings are written straight to the registers, except that a port enable can instead be
// placed in an overlay for a list to apply.
constexpr UInt32 kNumPorts = (UInt32)JORVHAL_VIP_INST_MAX * (UInt32)JORVHAL_VIP_PORT_MAX;

// The header states the count as a plain number; this ties it to 2 parsers times 2 ports.
static_assert(kNumPorts == JORVHAL_VIP_NUM_PORT_OBJ, "one port object per parser port");
// Both ports of a parser share one register block, so each address appears twice; the ports differ
// only in the offsets added later.
constexpr JorvHal_VipInstParams kDefaultInst[kNumPorts] = {
    {JORVHAL_VIP0_PARSER_BASE_ADDRESS},
    {JORVHAL_VIP0_PARSER_BASE_ADDRESS},
    {JORVHAL_VIP1_PARSER_BASE_ADDRESS},
    {JORVHAL_VIP1_PARSER_BASE_ADDRESS},
};

JorvHal_VipInfo VipPortObj[kNumPorts];
// Starts with the built-in addresses, so calls by parser id have a base even before
// JorvHal_vipInit, which overwrites it.
UInt32 gVipBase[JORVHAL_VIP_INST_MAX] = {JORVHAL_VIP0_PARSER_BASE_ADDRESS, JORVHAL_VIP1_PARSER_BASE_ADDRESS};

// Every id other than port A selects port B, so ids are range checked, or taken from a port
// object, before they get here.
inline UInt32 portRegOffset(UInt32 port) { return (JORVHAL_VIP_PORT_A == port) ? JORVHAL_VIP_PORT_A_OFFSET : JORVHAL_VIP_PORT_B_OFFSET; }
inline UInt32 xtraRegOffset(UInt32 port)
{
    return (JORVHAL_VIP_PORT_A == port) ? JORVHAL_VIP_XTRA_PORT_A_OFFSET : JORVHAL_VIP_XTRA_PORT_B_OFFSET;
}

Bool validInst(JorvHal_VipInst inst)
{
    // The range is tested again after the assert, so that a caller still gets a result to act on
    // if the assert returns. The unsigned cast turns a negative id into a large number, and one
    // comparison covers both ends.
    JORV_assert((UInt32)inst < (UInt32)JORVHAL_VIP_INST_MAX);
    return ((UInt32)inst < (UInt32)JORVHAL_VIP_INST_MAX) ? TRUE : FALSE;
}

/* An instance and port the subsystem has (callers that may ask for none). */
Bool knownPort(JorvHal_VipInst inst, JorvHal_VipPort port)
{
    return (((UInt32)inst < (UInt32)JORVHAL_VIP_INST_MAX) && ((UInt32)port < (UInt32)JORVHAL_VIP_PORT_MAX)) ? TRUE
                                                                                                         : FALSE;
}

inline UInt32 completeBit(JorvHal_VipPort port)
{
    // The same mask serves the status register and the clear register, as the completion calls
    // below use it for both.
    return (JORVHAL_VIP_PORT_A == port) ? JorvHal_VipFiqPortAComplete::MASK : JorvHal_VipFiqPortBComplete::MASK;
}

/* The handle's port's active-video crop register: X (0) or Y (1). */
inline UInt32 cropReg(const JorvHal_VipInfo *handle, UInt32 y)
{
    const UInt32 x = (JORVHAL_VIP_PORT_A == handle->portId) ? JORVHAL_VIP_PORT_A_ACT_X_CROP_CFG_OFFSET
                                                            : JORVHAL_VIP_PORT_B_ACT_X_CROP_CFG_OFFSET;
    static_assert((JORVHAL_VIP_PORT_A_ACT_Y_CROP_CFG_OFFSET == JORVHAL_VIP_PORT_A_ACT_X_CROP_CFG_OFFSET + 4u) &&
                      (JORVHAL_VIP_PORT_B_ACT_Y_CROP_CFG_OFFSET == JORVHAL_VIP_PORT_B_ACT_X_CROP_CFG_OFFSET + 4u),
                  "Y follows X");
    // y is a register index of 4 bytes a step, so only 0 and 1 stay within the port's pair.
    return handle->regs + x + 4u * y;
}

/* One bit of the handle's port register, the others as they are. */
Int32 setPortBit(JorvHal_VipHandle handle, UInt32 mask, UInt32 on)
{
    if (NULL == handle) {
        return TRLX_EBADARGS;
    }
    // The field write takes a value already in position, hence the mask itself and not 1. Any
    // non-zero request counts as on: 2 sets the bit just as 1 does.
    Jorv_regWriteField32(handle->regs + portRegOffset(handle->portId), mask, (0u != on) ? mask : 0u);
    return 0;
}

// The largest values of an 11-bit size or start and of a 4-bit channel number.
constexpr UInt32 kCropMax = 2047u;
constexpr UInt32 kCropMaxChannel = 15u;

} // namespace

UInt32 JorvHal_vipGetRegBase(JorvHal_VipInst vipInstId)
{
    return ((UInt32)vipInstId < (UInt32)JORVHAL_VIP_INST_MAX) ? gVipBase[vipInstId] : 0u;
}

Int32 JorvHal_vipInit(UInt32 numInst, const JorvHal_VipInstParams *instPrms)
{
    // Without a table the caller's count is ignored too and all four port objects are set up.
    if (NULL == instPrms) {
        instPrms = kDefaultInst;
        numInst = kNumPorts;
    }
    JORV_assert(numInst <= kNumPorts);
    // The second bound repeats the assert's check, so a count that is too large cannot run past
    // the object table.
    for (UInt32 i = 0u; (i < numInst) && (i < kNumPorts); i++) {
        JorvHal_VipInfo &o = VipPortObj[i];
        // Entries go parser by parser: entry 3 gives 3 / 2 = parser 1 and 3 % 2 = port B.
        // JorvHal_vipOpen computes its index the other way round from the same order.
        o.instId = (UInt8)(i / (UInt32)JORVHAL_VIP_PORT_MAX);
        o.portId = (UInt8)(i % (UInt32)JORVHAL_VIP_PORT_MAX);
        o.openCnt = 0u;
        o.regs = instPrms[i].baseAddress;
        // Written once for each port of a parser, so the later entry stays. Both entries of a
        // parser must hold the same address, or calls by handle and calls by parser id would reach
        // different blocks.
        gVipBase[o.instId] = instPrms[i].baseAddress;
        /* The port register is the one a list may reprogram (port enable). */
        o.regOffset[0] = static_cast<UInt32 *>(Jorv_addrToPtr(o.regs + portRegOffset(o.portId)));
        o.regOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.regOffset, 1u, o.virtRegOffset);
    }
    return 0;
}

JorvHal_VipHandle JorvHal_vipOpen(JorvHal_VipInst instId, JorvHal_VipPort portId)
{
    // Checked before the ids are used as an index; a bad id and a port already in use both give
    // NULL.
    if (((UInt32)instId >= (UInt32)JORVHAL_VIP_INST_MAX) || ((UInt32)portId >= (UInt32)JORVHAL_VIP_PORT_MAX)) {
        return NULL;
    }
    JorvHal_VipInfo &o = VipPortObj[(UInt32)instId * JORVHAL_VIP_PORT_MAX + (UInt32)portId];
    // Held over the test and the increment together, so two callers cannot both find the port
    // free.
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
    // Keeps the count from wrapping below zero; closing a port that is already closed changes
    // nothing and still returns 0. The port's registers are left as they are, so an enabled port
    // is not stopped here.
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
    // The whole register is written, not merged: what is not given here becomes 0. The masks keep
    // oversized input inside its field, so an intfMode of 6 is stored as 2.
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
    // The word is built from the record alone, without reading the register. A reset bit set
    // through JorvHal_vipSetPortReset is therefore not carried over, and enablePort decides
    // whether the port is on after this call. errCorrEnable is shifted in as given, so it has to
    // be 0 or 1.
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
    // Takes the clear bits back to 0, so that the register does not keep them set after the events
    // are cleared.
    Jorv_regWrite32(base + JORVHAL_VIP_FIQ_CLEAR_OFFSET, 0u);
    const UInt32 addr = base + portRegOffset(vipPortId);
    // The other bits are taken from the register as it is now. If the value goes into a list, a
    // change made to the register before the list runs is overwritten by this older copy.
    const UInt32 value = JorvHal_VipPortEnable::set(Jorv_regRead32(addr), 1u);
    if (NULL != cfgOvlyPtr) {
        // The value word follows the overlay header, which JorvHal_vipCreatePortConfigOvly must
        // have written for the same port. The port register itself stays unchanged until the list
        // applies it.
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
    // Only the enable bits change, so both ports keep their settings and can be started again
    // without a new configuration.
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
    // The clear bits stay set until a second call with FALSE; a full reset of the FIFOs takes both
    // calls.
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
    // One read serves both ports, so their flags describe the same moment.
    const UInt32 status = Jorv_regRead32(base + JORVHAL_VIP_FIQ_STATUS_OFFSET);
    if (0u != JorvHal_VipFiqPortAOverflow::get(status)) {
        *isOverflowPortA = 1u;
        // Writing 0 first makes the bit go from 0 to 1 even when an earlier call left it set, as
        // this function does. With both ports overflowed the writes are 0, A, 0, B, and the
        // register ends up holding B's bit.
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

Int32 JorvHal_vipCreatePortConfigOvly(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId, Ptr configOvlyPtr,
                                      UInt32 *ovlySize)
{
    if (!knownPort(vipInstId, vipPortId) || (NULL == configOvlyPtr) || (NULL == ovlySize)) {
        return TRLX_EBADARGS;
    }
    // The address comes from the parser's base, so the overlay can be made without an open port.
    // Both arrays are needed only during the call.
    UInt32 *regs[1] = {static_cast<UInt32 *>(Jorv_addrToPtr(gVipBase[vipInstId] + portRegOffset(vipPortId)))};
    UInt32 virt[1] = {0u};
    *ovlySize = JorvHal_vpdmaCalcRegOvlyMemSize(regs, 1u, virt);
    // The size is already stored at this point, so it is set even when creating the overlay
    // reports an error.
    return JorvHal_vpdmaCreateRegOverlay(regs, 1u, configOvlyPtr);
}

Int32 JorvHal_vipSetPortEnable(JorvHal_VipHandle handle, UInt32 enable)
{
    return setPortBit(handle, JorvHal_VipPortEnable::MASK, enable);
}

Int32 JorvHal_vipSetPortReset(JorvHal_VipHandle handle, UInt32 assertReset)
{
    // The port stays in reset until this is called again with 0.
    return setPortBit(handle, JorvHal_VipPortReset::MASK, assertReset);
}

Int32 JorvHal_vipSetCropConfig(JorvHal_VipHandle handle, const JorvHal_VipCropConfig *cropCfg)
{
    if ((NULL == handle) || (NULL == cropCfg)) {
        return TRLX_EBADARGS;
    }
    const Jorv_CropConfig &c = cropCfg->vipCropCfg;
    // All limits are tested before the first write, so a rejected record cannot leave X and Y from
    // different settings.
    if ((cropCfg->channelNum > kCropMaxChannel) || (c.cropStartX > kCropMax) || (c.cropStartY > kCropMax) ||
        (c.cropWidth > kCropMax) || (c.cropHeight > kCropMax)) {
        return TRLX_EOUT_OF_RANGE;
    }
    // Channel number and enable exist in the X register only; Y carries just height and start
    // line. Both words are written whole, so nothing of an earlier crop remains.
    const UInt32 x = JorvHal_VipCropChannel::put(cropCfg->channelNum) | JorvHal_VipCropSize::put(c.cropWidth) |
                     JorvHal_VipCropEnable::put((1u == cropCfg->vipCropEnable) ? 1u : 0u) |
                     JorvHal_VipCropStart::put(c.cropStartX);
    const UInt32 y = JorvHal_VipCropSize::put(c.cropHeight) | JorvHal_VipCropStart::put(c.cropStartY);
    Jorv_regWrite32(cropReg(handle, 0u), x);
    Jorv_regWrite32(cropReg(handle, 1u), y);
    return 0;
}

Int32 JorvHal_vipGetCropConfig(JorvHal_VipHandle handle, JorvHal_VipCropConfig *cropCfg)
{
    if ((NULL == handle) || (NULL == cropCfg)) {
        return TRLX_EBADARGS;
    }
    // Gives back what the registers hold, not what was asked for: a vipCropEnable of 2 was stored
    // as off and reads back as 0.
    const UInt32 x = Jorv_regRead32(cropReg(handle, 0u));
    const UInt32 y = Jorv_regRead32(cropReg(handle, 1u));
    cropCfg->channelNum = JorvHal_VipCropChannel::get(x);
    cropCfg->vipCropCfg.cropStartX = JorvHal_VipCropStart::get(x);
    cropCfg->vipCropCfg.cropWidth = JorvHal_VipCropSize::get(x);
    cropCfg->vipCropEnable = JorvHal_VipCropEnable::get(x);
    cropCfg->vipCropCfg.cropStartY = JorvHal_VipCropStart::get(y);
    cropCfg->vipCropCfg.cropHeight = JorvHal_VipCropSize::get(y);
    return 0;
}

UInt32 JorvHal_vipPortIsComplete(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId)
{
    if (!knownPort(vipInstId, vipPortId)) {
        return 0u;
    }
    // Only reads the status, so the answer stays 1 on later calls until
    // JorvHal_vipPortClearComplete is used.
    return (0u != (Jorv_regRead32(gVipBase[vipInstId] + JORVHAL_VIP_FIQ_STATUS_OFFSET) & completeBit(vipPortId))) ? 1u
                                                                                                               : 0u;
}

Int32 JorvHal_vipPortClearComplete(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId)
{
    if (!knownPort(vipInstId, vipPortId)) {
        return TRLX_EBADARGS;
    }
    const UInt32 addr = gVipBase[vipInstId] + JORVHAL_VIP_FIQ_CLEAR_OFFSET;
    const UInt32 bit = completeBit(vipPortId);
    // Merged with the current content so that the clear bits of the other port and of other events
    // keep their state; the second step reads the register again for the same reason.
    Jorv_regWrite32(addr, Jorv_regRead32(addr) | bit);
    Jorv_regWrite32(addr, Jorv_regRead32(addr) & ~bit);
    return 0;
}

UInt32 JorvHal_vipReadSrcFid(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId)
{
    if (!knownPort(vipInstId, vipPortId)) {
        return 0u;
    }
    const UInt32 offset = (JORVHAL_VIP_PORT_A == vipPortId) ? JORVHAL_VIP_OUTPUT_PORT_A_SRC_FID_OFFSET
                                                             : JORVHAL_VIP_OUTPUT_PORT_B_SRC_FID_OFFSET;
    return JorvHal_VipSrcFid::get(Jorv_regRead32(gVipBase[vipInstId] + offset));
}

Int32 JorvHal_vipReadSrcSize(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId, UInt32 *width, UInt32 *height)
{
    JORV_assert(NULL != width);
    JORV_assert(NULL != height);
    *width = 0u;
    *height = 0u;
    // Both outputs are already 0 here, so a caller that ignores the error sees a size of 0 by 0.
    if (!knownPort(vipInstId, vipPortId)) {
        return TRLX_EBADARGS;
    }
    const UInt32 offset = (JORVHAL_VIP_PORT_A == vipPortId) ? JORVHAL_VIP_OUTPUT_PORT_A_SRC_SIZE_OFFSET
                                                             : JORVHAL_VIP_OUTPUT_PORT_B_SRC_SIZE_OFFSET;
    const UInt32 size = Jorv_regRead32(gVipBase[vipInstId] + offset);
    *width = JorvHal_VipSrcWidth::get(size);
    *height = JorvHal_VipSrcHeight::get(size);
    return 0;
}

UInt32 JorvHal_vipReadFiqStatus(JorvHal_VipInst vipInstId, UInt32 *regAddr)
{
    // Address 0 doubles as the mark for an unknown parser: it is reported through regAddr and,
    // further down, keeps the register from being read.
    const UInt32 addr = ((UInt32)vipInstId < (UInt32)JORVHAL_VIP_INST_MAX)
                            ? gVipBase[vipInstId] + JORVHAL_VIP_FIQ_STATUS_OFFSET : 0u;
    if (NULL != regAddr) {
        *regAddr = addr;
    }
    return (0u != addr) ? Jorv_regRead32(addr) : 0u;
}
