/*
 * Image generator (CIG) HAL.
 */
#include "hal/src/jorvhal_cig.h"

#include "common/src/jorv_debug.h"
#include "hal/src/jorvhal_instance.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

const JorvHal_CigInstParams cigInstParams[JORVHAL_CIG_MAX_INST] = {{0u, JORVHAL_CIG_BASE_ADDRESS}};

namespace {

// The single instance. A zero baseAddress means init has not run. Its cigCfg0Reg is a software
// copy of register 0, from which that register is written and its flags are reported.
JorvHal_CigObj CigObj;

inline Bool validHandle(JorvHal_Handle h) { return (h == static_cast<JorvHal_Handle>(&CigObj)) ? TRUE : FALSE; }
/* The object behind a handle validHandle accepted. */
JorvHal_CigObj *cigObj(JorvHal_Handle handle) { return static_cast<JorvHal_CigObj *>(handle); }
// Registers are addressed by number throughout: 0 holds the flags, 1 the frame size, 6 the display
// size, 7 and 8 the PIP position and size, and 2, 4 and 9 each start a transparency pair.
inline UInt32 regAddr(const JorvHal_CigObj *o, UInt32 n) { return o->baseAddress + JORVHAL_CIG_REG_OFFSET(n); }
inline UInt32 rd(const JorvHal_CigObj *o, UInt32 n) { return Jorv_regRead32(regAddr(o, n)); }
inline void wr(const JorvHal_CigObj *o, UInt32 n, UInt32 v) { Jorv_regWrite32(regAddr(o, n), v); }
// Reduces any non-zero value to 1. Without it a flag passed as 2 would lose its only set bit in a
// one-bit field.
inline UInt32 bit(UInt32 v) { return (0u != v) ? 1u : 0u; }
// Packs two sizes or coordinates into one register word, the horizontal one in the high field. The
// JORVHAL_CIG_SIZE_KEEP bits are carried over from cur, so callers pass the present register
// value.
inline UInt32 sizeWord(UInt32 cur, UInt32 hi, UInt32 lo)
{
    return (cur & JORVHAL_CIG_SIZE_KEEP) | JorvHal_CigHi11::put(hi) | JorvHal_CigLo11::put(lo);
}

// Reports a value outside the limits. The code differs from the TRLX_EBADARGS of the handle and
// pointer checks, so a caller can tell the two cases apart.
Int32 cigRefuse(const char *what)
{
    JORV_ERRPRINT("EBADARGS: %s beyond the image generator's limits\n", what);
    return TRLX_EINVALID_PARAMS;
}

// Shared by the three transparency setters. ctrlReg names the control register and the colour
// register is the next one, so HDMI uses 2 and 3, HDCOMP 4 and 5, and PIP 9 and 10. Both are
// updated by read-modify-write directly in the hardware.
Int32 cigSetTrans(JorvHal_Handle handle, UInt32 ctrlReg, const JorvHal_CigTransConfig *c)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != c), return TRLX_EBADARGS);
    JorvHal_CigObj *o = cigObj(handle);
    // Clears the fields set below and keeps the other control bits. Without the clearing, old mask
    // or alpha bits would be ORed into the new ones.
    UInt32 ctrl = rd(o, ctrlReg) & ~JORVHAL_CIG_TRANS_FIELDS;
    // Transparency and alpha blending are switched on by exactly 1; another non-zero value counts
    // as off, unlike the flags that go through bit().
    ctrl |= JorvHal_CigTransEnable::put((1u == c->transparency) ? 1u : 0u) | JorvHal_CigRegTransMask::put(c->mask) |
            JorvHal_CigAlphaBlend::put((1u == c->alphaBlending) ? 1u : 0u) | JorvHal_CigAlphaValue::put(c->alphaValue);
    wr(o, ctrlReg, ctrl);
    const UInt32 col = (rd(o, ctrlReg + 1u) & JORVHAL_CIG_COLOR_KEEP) | JorvHal_CigRed::put(c->rTransColor) |
                       JorvHal_CigGreen::put(c->gTransColor) | JorvHal_CigBlue::put(c->bTransColor);
    wr(o, ctrlReg + 1u, col);
    return 0;
}

// The reverse of cigSetTrans. The values come from the hardware registers, as no software copy is
// kept for these.
Int32 cigGetTrans(JorvHal_Handle handle, UInt32 ctrlReg, JorvHal_CigTransConfig *c)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != c), return TRLX_EBADARGS);
    JorvHal_CigObj *o = cigObj(handle);
    const UInt32 ctrl = rd(o, ctrlReg);
    const UInt32 col = rd(o, ctrlReg + 1u);
    c->transparency = JorvHal_CigTransEnable::get(ctrl);
    c->mask = (UInt8)JorvHal_CigRegTransMask::get(ctrl);
    c->alphaBlending = JorvHal_CigAlphaBlend::get(ctrl);
    c->alphaValue = (UInt8)JorvHal_CigAlphaValue::get(ctrl);
    c->rTransColor = (UInt8)JorvHal_CigRed::get(col);
    c->gTransColor = (UInt8)JorvHal_CigGreen::get(col);
    c->bTransColor = (UInt8)JorvHal_CigBlue::get(col);
    return 0;
}

// Sends the whole software copy of register 0 to the slot it has in the PIP-enable overlay, so the
// other flags in that register keep their configured values when only PIP changes.
void cigPutShadow(const JorvHal_CigObj *o, Ptr ovlyPtr)
{
    JorvHal_vpdmaPutOvlyReg(ovlyPtr, o->pipEnableVirRegOffset[0], regAddr(o, 0u), o->cigCfg0Reg);
}

} // namespace

Int32 JorvHal_cigInit(const JorvHal_CigInstParams *initParams)
{
    if (NULL == initParams) {
        initParams = cigInstParams;
    }
    for (UInt32 instCnt = 0u; instCnt < JORVHAL_CIG_MAX_INST; instCnt++) {
        // Checked before the object is touched, so a rejected table leaves the existing state in
        // place.
        JORV_assertOr((initParams[instCnt].instId < JORVHAL_CIG_MAX_INST), return TRLX_EBADARGS);
        JorvHal_CigObj &o = CigObj;
        // Resets everything, including the open count and the register 0 copy. After init the copy
        // is 0, whatever the hardware register holds, until JorvHal_cigSetConfig or
        // JorvHal_cigSetPipEnable changes it.
        o = JorvHal_CigObj{};
        o.instId = initParams[instCnt].instId;
        o.baseAddress = initParams[instCnt].baseAddress;
        // Must come before the two subsets below, which copy their pointers from regOffset.
        for (UInt32 n = 0u; n < JORVHAL_CIG_NUM_REGS; n++) {
            o.regOffset[n] = static_cast<UInt32 *>(Jorv_addrToPtr(regAddr(&o, n)));
        }
        o.configOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.regOffset, JORVHAL_CIG_NUM_REGS, o.virRegOffset);
        // The run-time overlay covers just the PIP position and PIP size, so a window can be moved
        // without resending the other registers. Its index 0 is register 7 and index 1 is register
        // 8, the order JorvHal_cigSetRtConfig relies on.
        o.rtRegOffset[0] = o.regOffset[7];
        o.rtRegOffset[1] = o.regOffset[8];
        o.rtConfigOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.rtRegOffset, 2u, o.rtVirRegOffset);
        // A third overlay holds register 0 alone, for switching PIP on and off.
        o.pipEnableRegOffset[0] = o.regOffset[0];
        o.pipEnableConfigOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.pipEnableRegOffset, 1u, o.pipEnableVirRegOffset);
    }
    return 0;
}

JorvHal_Handle JorvHal_cigOpen(UInt32 instId)
{
    // The base address test refuses an open before init has filled the object.
    if ((instId >= JORVHAL_CIG_MAX_INST) || (0u == CigObj.baseAddress)) {
        return NULL;
    }
    return JorvHal_openOnce(&CigObj.openCnt) ? &CigObj : NULL;
}

Int32 JorvHal_cigClose(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JorvHal_CigObj *o = cigObj(handle);
    return JorvHal_closeOnce(&o->openCnt);
}

// Programs the hardware registers directly, without an overlay. The limits are checked before the
// first write, so a refused configuration leaves both the registers and the software copy
// unchanged.
Int32 JorvHal_cigSetConfig(JorvHal_Handle handle, const JorvHal_CigConfig *config)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    JorvHal_CigObj *o = cigObj(handle);
    const JorvHal_CigConfig &c = *config;
    const JorvHal_CigPipConfig &p = c.pipConfig;
    if ((c.width > JORVHAL_CIG_MAX_CIG_WIDTH) || (c.height > JORVHAL_CIG_MAX_CIG_HEIGHT)) {
        return cigRefuse("frame size");
    }
    // Each value has its own limit, and the window's right edge must also fit the display. With a
    // display width of 1920, a window 480 wide passes the last test at xPos 1440 and fails at
    // 1441. The sum is formed in 32 bits so it cannot wrap at 16.
    if ((p.dispWidth > JORVHAL_CIG_MAX_PIP_DISP_WIDTH) || (p.dispHeight > JORVHAL_CIG_MAX_PIP_DISP_HEIGHT) ||
        (p.xPos > JORVHAL_CIG_MAX_PIP_X_POS) || (p.yPos > JORVHAL_CIG_MAX_PIP_Y_POS) ||
        (p.pipWidth > JORVHAL_CIG_MAX_PIP_WIDTH) || (p.pipHeight > JORVHAL_CIG_MAX_PIP_HEIGHT) ||
        (((UInt32)p.xPos + p.pipWidth) > p.dispWidth)) {
        return cigRefuse("PIP window");
    }
    // The flags are rebuilt from scratch while bits outside JORVHAL_CIG_REG0_FLAGS survive from
    // the copy. The copy is updated before the write because later PIP changes start from it.
    o->cigCfg0Reg = (o->cigCfg0Reg & ~JORVHAL_CIG_REG0_FLAGS) | JorvHal_CigEnable::put(bit(c.enableCig)) |
                    JorvHal_CigNonCtrInterlace::put(bit(c.nonCtrInterlace)) |
                    JorvHal_CigCtrInterlace::put(bit(c.ctrInterlace)) |
                    JorvHal_CigVertDecimation::put(bit(c.vertDecimation)) | JorvHal_CigFldRepeat::put(bit(c.fldRepeat)) |
                    JorvHal_CigEnablePip::put(bit(c.enablePip)) |
                    JorvHal_CigRegPipWinSz::put((JORVHAL_CIG_PWS_FULL_SIZE == c.pipWinSz) ? 1u : 0u) |
                    JorvHal_CigPipInterlace::put(bit(c.pipInterlace));
    wr(o, 0u, o->cigCfg0Reg);
    wr(o, 1u, sizeWord(rd(o, 1u), c.width, c.height));
    // JorvHal_cigSetRtConfig reads this display width back to check new window positions.
    wr(o, 6u, sizeWord(rd(o, 6u), p.dispWidth, p.dispHeight));
    wr(o, 7u, sizeWord(rd(o, 7u), p.xPos, p.yPos));
    wr(o, 8u, sizeWord(rd(o, 8u), p.pipWidth, p.pipHeight));
    // Handle and pointers are known to be good here, so each call returns 0 and so does the sum.
    // C++ does not fix the order of the three calls, which is harmless because each works on its
    // own register pair.
    return JorvHal_cigSetHdmiTransConfig(handle, &c.hdmi) + JorvHal_cigSetHdcompTransConfig(handle, &c.hdcomp) +
           JorvHal_cigSetPipTransConfig(handle, &c.pip);
}

Int32 JorvHal_cigGetConfig(JorvHal_Handle handle, JorvHal_CigConfig *config)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    JorvHal_CigObj *o = cigObj(handle);
    JorvHal_CigConfig &c = *config;
    // The flags come from the software copy, not from register 0, so they show the last requested
    // state, including a PIP change that was placed in an overlay. The sizes and colours below are
    // read from the hardware.
    const UInt32 s = o->cigCfg0Reg;
    c.enableCig = JorvHal_CigEnable::get(s);
    c.nonCtrInterlace = JorvHal_CigNonCtrInterlace::get(s);
    c.ctrInterlace = JorvHal_CigCtrInterlace::get(s);
    c.vertDecimation = JorvHal_CigVertDecimation::get(s);
    c.fldRepeat = JorvHal_CigFldRepeat::get(s);
    c.enablePip = JorvHal_CigEnablePip::get(s);
    c.pipWinSz = (UInt8)JorvHal_CigRegPipWinSz::get(s);
    c.pipInterlace = JorvHal_CigPipInterlace::get(s);
    // Each register is read once, so both halves of a size come from the same read.
    const UInt32 r1 = rd(o, 1u), r6 = rd(o, 6u), r7 = rd(o, 7u), r8 = rd(o, 8u);
    c.width = (UInt16)JorvHal_CigHi11::get(r1);
    c.height = (UInt16)JorvHal_CigLo11::get(r1);
    c.pipConfig.dispWidth = (UInt16)JorvHal_CigHi11::get(r6);
    c.pipConfig.dispHeight = (UInt16)JorvHal_CigLo11::get(r6);
    c.pipConfig.xPos = (UInt16)JorvHal_CigHi11::get(r7);
    c.pipConfig.yPos = (UInt16)JorvHal_CigLo11::get(r7);
    c.pipConfig.pipWidth = (UInt16)JorvHal_CigHi11::get(r8);
    c.pipConfig.pipHeight = (UInt16)JorvHal_CigLo11::get(r8);
    return JorvHal_cigGetHdmiTransConfig(handle, &c.hdmi) + JorvHal_cigGetHdcompTransConfig(handle, &c.hdcomp) +
           JorvHal_cigGetPipTransConfig(handle, &c.pip);
}

Int32 JorvHal_cigSetHdmiTransConfig(JorvHal_Handle handle, const JorvHal_CigTransConfig *config)
{
    // Control register 2, colour register 3.
    return cigSetTrans(handle, 2u, config);
}
Int32 JorvHal_cigSetHdcompTransConfig(JorvHal_Handle handle, const JorvHal_CigTransConfig *config)
{
    // Control register 4, colour register 5.
    return cigSetTrans(handle, 4u, config);
}
Int32 JorvHal_cigSetPipTransConfig(JorvHal_Handle handle, const JorvHal_CigTransConfig *config)
{
    // Control register 9, colour register 10, apart from the other two pairs because the size
    // registers 6 to 8 lie between.
    return cigSetTrans(handle, 9u, config);
}
Int32 JorvHal_cigGetHdmiTransConfig(JorvHal_Handle handle, JorvHal_CigTransConfig *config)
{
    return cigGetTrans(handle, 2u, config);
}
Int32 JorvHal_cigGetHdcompTransConfig(JorvHal_Handle handle, JorvHal_CigTransConfig *config)
{
    return cigGetTrans(handle, 4u, config);
}
Int32 JorvHal_cigGetPipTransConfig(JorvHal_Handle handle, JorvHal_CigTransConfig *config)
{
    return cigGetTrans(handle, 9u, config);
}

// Changes the software copy and passes the result on for the overlay. Only enable equal to 1
// switches PIP on; other values switch it off. With a bad handle nothing changes, and the void
// return gives the caller no sign of it.
void JorvHal_cigSetPipEnable(JorvHal_Handle handle, UInt32 enable, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return);
    JORV_assertOr((TRUE == validHandle(handle)), return);
    JorvHal_CigObj *o = cigObj(handle);
    if (1u == enable) {
        o->cigCfg0Reg = JorvHal_CigEnablePip::set(o->cigCfg0Reg, 1u);
        // Enabling also selects the sub-window, replacing a full-size choice made by
        // JorvHal_cigSetConfig. Disabling leaves the window size bit alone.
        o->cigCfg0Reg = JorvHal_CigRegPipWinSz::set(o->cigCfg0Reg, JORVHAL_CIG_PWS_SUB_WINDOW);
    } else {
        o->cigCfg0Reg = JorvHal_CigEnablePip::set(o->cigCfg0Reg, 0u);
    }
    cigPutShadow(o, ovlyPtr);
}

// Issues the current register 0 copy again without changing it, for instance to bring a further
// overlay buffer up to date.
void JorvHal_cigUpdatePipEnable(JorvHal_Handle handle, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return);
    JORV_assertOr((TRUE == validHandle(handle)), return);
    JorvHal_CigObj *o = cigObj(handle);
    cigPutShadow(o, ovlyPtr);
}

// Puts a new PIP position and size into an overlay buffer; the hardware is only read here, not
// written. JorvHal_cigSetConfig has to run first, because the display width is taken from register
// 6: if that width is 0, any window with a non-zero width or position is refused.
Int32 JorvHal_cigSetRtConfig(JorvHal_Handle handle, const JorvHal_CigRtConfig *config, Ptr configOvlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    JORV_assertOr((NULL != configOvlyPtr), return TRLX_EBADARGS);
    JorvHal_CigObj *o = cigObj(handle);
    const JorvHal_CigRtConfig &c = *config;
    /* The window must also stay inside the display width programmed by set-config. */
    const UInt32 dispWidth = JorvHal_CigHi11::get(rd(o, 6u));
    if ((c.pipWidth > JORVHAL_CIG_MAX_PIP_WIDTH) || (c.pipHeight > JORVHAL_CIG_MAX_PIP_HEIGHT) ||
        (c.xPos > JORVHAL_CIG_MAX_PIP_X_POS) || (c.yPos > JORVHAL_CIG_MAX_PIP_Y_POS) ||
        (((UInt32)c.xPos + c.pipWidth) > dispWidth)) {
        return cigRefuse("PIP window");
    }
    UInt32 *w = static_cast<UInt32 *>(configOvlyPtr);
    // rtVirRegOffset counts 32-bit words from the start of the buffer, so the buffer must have the
    // JORVHAL_COT_RT_CONFIG layout; in another overlay type these indices would hit the wrong
    // words. The current register supplies the bits that sizeWord keeps.
    w[o->rtVirRegOffset[0]] = sizeWord(rd(o, 7u), c.xPos, c.yPos);
    w[o->rtVirRegOffset[1]] = sizeWord(rd(o, 8u), c.pipWidth, c.pipHeight);
    return 0;
}

// Returns the size computed at init for one overlay type. A bad handle or an unknown type gives 0,
// so 0 must not be used as a buffer size.
UInt32 JorvHal_cigGetConfigOvlySize(JorvHal_Handle handle, UInt32 ovlyType)
{
    JORV_assertOr((NULL != handle), return 0u);
    JORV_assertOr((TRUE == validHandle(handle)), return 0u);
    JorvHal_CigObj *o = cigObj(handle);
    switch (ovlyType) {
    case JORVHAL_COT_CONFIG:
        return o->configOvlySize;
    case JORVHAL_COT_PIP_ENABLE_CONFIG:
        return o->pipEnableConfigOvlySize;
    case JORVHAL_COT_RT_CONFIG:
        return o->rtConfigOvlySize;
    default:
        return 0u;
    }
}

// Builds the overlay from the same register list that init used to size that type. Pass the same
// ovlyType here as to JorvHal_cigGetConfigOvlySize; a buffer sized for the one-register PIP type
// is not meant for the full set.
Int32 JorvHal_cigCreateConfigOvly(JorvHal_Handle handle, UInt32 ovlyType, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != ovlyPtr), return TRLX_EBADARGS);
    JorvHal_CigObj *o = cigObj(handle);
    switch (ovlyType) {
    case JORVHAL_COT_CONFIG:
        return JorvHal_vpdmaCreateRegOverlay(o->regOffset, JORVHAL_CIG_NUM_REGS, ovlyPtr);
    case JORVHAL_COT_PIP_ENABLE_CONFIG:
        return JorvHal_vpdmaCreateRegOverlay(o->pipEnableRegOffset, 1u, ovlyPtr);
    case JORVHAL_COT_RT_CONFIG:
        return JorvHal_vpdmaCreateRegOverlay(o->rtRegOffset, 2u, ovlyPtr);
    default:
        return TRLX_EBADARGS;
    }
}
