/*
 * Blender (COMP) HAL. Every write of STATUS and the SETTINGS registers goes
 * through the shadows; the registers are never read back.
 */
#include "hal/src/jorvhal_comp.h"

#include "common/src/jorv_debug.h"
#include "hal/src/jorvhal_instance.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

// Controls four blenders through a single static object that holds a SETTINGS shadow for each
// blender and one STATUS shadow shared by them. Init must come first: it records the register
// addresses and overlay sizes and leaves the instance closed, after which open hands out the
// object's address as the handle. Configuration calls change a shadow and then send the complete
// word, either straight to the register or, for a single input, to the overlay writer. Reading a
// configuration back decodes the shadow, so it reports what was last requested rather than what
// the hardware holds.
const JorvHal_CompInstParams blendInstParams[JORVHAL_COMP_MAX_INST] = {{0u, JORVHAL_COMP_BASE_ADDRESS}};

namespace {

// Static storage starts as zero, so regOvly stays 0 until init has run; JorvHal_compOpen relies on
// that.
JorvHal_CompObj CompObj;

// Compares addresses and never dereferences the handle. It does not look at isOpen.
inline Bool validHandle(JorvHal_Handle h) { return (h == static_cast<JorvHal_Handle>(&CompObj)) ? TRUE : FALSE; }
/* The object behind a handle validHandle accepted. */
JorvHal_CompObj *compObj(JorvHal_Handle handle) { return static_cast<JorvHal_CompObj *>(handle); }
// Only the value 1 counts as on: bit(1) is 1, but bit(2) is 0. This keeps wider caller values out
// of the single-bit fields.
inline UInt32 bit(UInt32 v) { return (1u == v) ? 1u : 0u; }

// The array order must follow JorvHal_CompId. There is no range check here, so callers have to
// reject b >= JORVHAL_COMP_NUM_MAX first.
UInt32 *shadow(JorvHal_CompObj *o, UInt32 b)
{
    UInt32 *s[JORVHAL_COMP_NUM_MAX] = {&o->hdmiSettings, &o->hdcompSettings, &o->dvo2Settings, &o->sdSettings};
    return s[b];
}

// Decodes the fields that the four SETTINGS words share; the per-blender getters add their own
// video inputs from the same word.
void decodeCommon(UInt32 v, JorvHal_CompConfig *c)
{
    c->fbPath = (UInt8)JorvHal_CompFbPath::get(v);
    c->gReorderMode = (UInt8)JorvHal_CompGlobalReorder::get(v);
    // With reordering off only the first order field carries a value, so displayOrder[1] to [3]
    // keep whatever the caller had in them.
    const UInt32 n = (JORVHAL_COMP_GLOBAL_REORDER_ON == c->gReorderMode) ? 4u : 1u;
    for (UInt32 i = 0u; i < n; i++) {
        c->displayOrder[i] = (UInt8)((v >> JORVHAL_COMP_ORDER_SHIFT(i)) & JORVHAL_COMP_ORDER_MASK);
    }
    c->grpx0InEnable = JorvHal_CompG0Enable::get(v);
    c->grpx1InEnable = JorvHal_CompG1Enable::get(v);
    c->grpx2InEnable = JorvHal_CompG2Enable::get(v);
}

Int32 compGetConfigHDMI(JorvHal_CompObj *o, JorvHal_CompConfig *config)
{
    JORV_assert((NULL != config));
    const UInt32 v = o->hdmiSettings;
    decodeCommon(v, config);
    config->videoInConfig.hdmiConfig.hdmiBase = JorvHal_CompBlendBase::get(v);
    config->videoInConfig.hdmiConfig.enableHdVid = JorvHal_CompVidEnable::get(v);
    config->videoInConfig.hdmiConfig.enableHdPip = JorvHal_CompHdPipEnable::get(v);
    return 0;
}
// HDCOMP takes its main video from the HD CIT input, which has an enable bit different from the
// one HDMI and DVO2 use.
Int32 compGetConfigHDComp(JorvHal_CompObj *o, JorvHal_CompConfig *config)
{
    JORV_assert((NULL != config));
    const UInt32 v = o->hdcompSettings;
    decodeCommon(v, config);
    config->videoInConfig.hdCompConfig.hdCompBase = JorvHal_CompBlendBase::get(v);
    config->videoInConfig.hdCompConfig.enableHdCit = JorvHal_CompHdCitEnable::get(v);
    config->videoInConfig.hdCompConfig.enableHdPip = JorvHal_CompHdPipEnable::get(v);
    return 0;
}
Int32 compGetConfigDvo2(JorvHal_CompObj *o, JorvHal_CompConfig *config)
{
    JORV_assert((NULL != config));
    const UInt32 v = o->dvo2Settings;
    decodeCommon(v, config);
    config->videoInConfig.dvo2Config.dvo2Base = JorvHal_CompBlendBase::get(v);
    config->videoInConfig.dvo2Config.enableHdVid = JorvHal_CompVidEnable::get(v);
    config->videoInConfig.dvo2Config.enableHdPip = JorvHal_CompHdPipEnable::get(v);
    return 0;
}
// SD has one video input and no blend base or PIP. Only the first word of the union is written;
// the other two keep the caller's contents.
Int32 compGetConfigSD(JorvHal_CompObj *o, JorvHal_CompConfig *config)
{
    JORV_assert((NULL != config));
    const UInt32 v = o->sdSettings;
    decodeCommon(v, config);
    config->videoInConfig.enableSd = JorvHal_CompVidEnable::get(v);
    return 0;
}

// STATUS holds the bits of all four blenders in one word, so it is written whole from the shadow;
// a word built for one blender alone would switch off the others.
void writeStatus(const JorvHal_CompObj *o) { Jorv_regWrite32(o->regOvly + JORVHAL_COMP_STATUS_OFFSET, o->statusReg); }

} // namespace

Int32 JorvHal_compInit(const JorvHal_CompInstParams *initParams)
{
    if (NULL == initParams) {
        initParams = blendInstParams;
    }
    for (UInt32 instCnt = 0u; instCnt < JORVHAL_COMP_MAX_INST; instCnt++) {
        JORV_assertOr((initParams[instCnt].instId < JORVHAL_COMP_MAX_INST), return TRLX_EBADARGS);
        JorvHal_CompObj &o = CompObj;
        // Clearing the object closes the instance and zeroes the shadows, so running init again
        // discards an earlier open and its settings.
        o = JorvHal_CompObj{};
        o.instId = initParams[instCnt].instId;
        o.regOvly = initParams[instCnt].baseAddress;
        for (UInt32 b = 0u; b < JORVHAL_COMP_NUM_MAX; b++) {
            JorvHal_CompInfo &ci = o.compInfo[b];
            ci.compId = (UInt8)b;
            ci.parent = &o;
            // The register pointer must be in place before the size calculation below, which takes
            // it as input.
            ci.regOffset[0] = static_cast<UInt32 *>(Jorv_addrToPtr(o.regOvly + JORVHAL_COMP_SETTINGS_OFFSET(b)));
            // Each blender gets its own one-register overlay, so one can be updated without
            // touching the others. virRegOffset is passed along here and used later by
            // JorvHal_compEnableInput.
            ci.configOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(ci.regOffset, 1u, ci.virRegOffset);
            o.regOffset[b] = ci.regOffset[0];
        }
        // Sizes a second layout that covers the SETTINGS registers of the four blenders together.
        o.configOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.regOffset, JORVHAL_COMP_NUM_MAX, o.virRegOffset);
        // The background colour is the only register init writes. STATUS and SETTINGS are left
        // alone until a later call sends them.
        Jorv_regWrite32(o.regOvly + JORVHAL_COMP_BACK_COLOR_OFFSET, JORVHAL_COMP_BACK_COLOR_INIT);
    }
    return 0;
}

JorvHal_Handle JorvHal_compOpen(UInt32 instId)
{
    // A zero base address means init has not run, and no handle is given out in that state.
    if ((instId >= JORVHAL_COMP_MAX_INST) || (0u == CompObj.regOvly)) {
        return NULL;
    }
    return JorvHal_openOnce(&CompObj.isOpen) ? &CompObj : NULL;
}

Int32 JorvHal_compClose(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JorvHal_CompObj *o = compObj(handle);
    // Held until return, so testing and clearing isOpen form one step and two competing closes
    // cannot both succeed.
    Tarnos_MaskLock lock;
    if (0u == o->isOpen) {
        return TRLX_EFAIL;
    }
    // Closing only drops ownership and the callback. Shadows and registers stay as they are, so an
    // enabled output keeps its setting.
    o->isOpen = 0u;
    o->callbkfn = NULL;
    o->appPtr = NULL;
    return 0;
}

// Builds a complete SETTINGS word from the record, stores it in the shadow and writes the register
// at once, without an overlay. The caller must fill the union member that belongs to compId.
Int32 JorvHal_compSetConfig(JorvHal_Handle handle, UInt32 compId, const JorvHal_CompConfig *config)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    JorvHal_CompObj *o = compObj(handle);
    if (compId >= JORVHAL_COMP_NUM_MAX) {
        JORV_ERRPRINT("EINVALID_PARAMS: blender %u does not exist\n", (unsigned)compId);
        return TRLX_EINVALID_PARAMS;
    }
    const JorvHal_CompConfig &c = *config;
    // Bits under this mask carry over from the shadow, and the ORs below can set them but not
    // clear them. An input is switched off through JorvHal_compEnableInput.
    UInt32 v = *shadow(o, compId) & JORVHAL_COMP_INPUT_ENABLES;
    v |= JorvHal_CompFbPath::put(bit(c.fbPath));
    if (JORVHAL_COMP_GLOBAL_REORDER_ON == c.gReorderMode) {
        v |= JorvHal_CompGlobalReorder::MASK;
        for (UInt32 i = 0u; i < 4u; i++) {
            // The mask confines an oversized order value to its own field, so it cannot spill into
            // a neighbour.
            v |= ((UInt32)c.displayOrder[i] & JORVHAL_COMP_ORDER_MASK) << JORVHAL_COMP_ORDER_SHIFT(i);
        }
    } else {
        // With reordering off only entry 0 is used; entries 1 to 3 of the record are ignored.
        v |= ((UInt32)c.displayOrder[0] & JORVHAL_COMP_ORDER_MASK) << JORVHAL_COMP_ORDER_SHIFT(0);
    }
    v |= JorvHal_CompG0Enable::put(bit(c.grpx0InEnable)) | JorvHal_CompG1Enable::put(bit(c.grpx1InEnable)) |
         JorvHal_CompG2Enable::put(bit(c.grpx2InEnable));
    switch (compId) {
    case JORVHAL_COMP_SELECT_HDMI:
        v |= JorvHal_CompVidEnable::put(bit(c.videoInConfig.hdmiConfig.enableHdVid)) |
             JorvHal_CompHdPipEnable::put(bit(c.videoInConfig.hdmiConfig.enableHdPip)) |
             JorvHal_CompBlendBase::put(bit(c.videoInConfig.hdmiConfig.hdmiBase));
        break;
    case JORVHAL_COMP_SELECT_HDCOMP:
        v |= JorvHal_CompHdCitEnable::put(bit(c.videoInConfig.hdCompConfig.enableHdCit)) |
             JorvHal_CompHdPipEnable::put(bit(c.videoInConfig.hdCompConfig.enableHdPip)) |
             JorvHal_CompBlendBase::put(bit(c.videoInConfig.hdCompConfig.hdCompBase));
        break;
    case JORVHAL_COMP_SELECT_DVO2:
        v |= JorvHal_CompVidEnable::put(bit(c.videoInConfig.dvo2Config.enableHdVid)) |
             JorvHal_CompHdPipEnable::put(bit(c.videoInConfig.dvo2Config.enableHdPip)) |
             JorvHal_CompBlendBase::put(bit(c.videoInConfig.dvo2Config.dvo2Base));
        break;
    // Only SD can reach this case, because larger ids were rejected above.
    default:
        v |= JorvHal_CompVidEnable::put(bit(c.videoInConfig.enableSd));
        break;
    }
    *shadow(o, compId) = v;
    Jorv_regWrite32(o->regOvly + JORVHAL_COMP_SETTINGS_OFFSET(compId), v);
    return 0;
}

// Answers from the shadow, so a change already handed to an overlay shows up here even if the
// hardware has not taken it yet.
Int32 JorvHal_compGetConfig(JorvHal_Handle handle, UInt32 compId, JorvHal_CompConfig *config)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    JorvHal_CompObj *o = compObj(handle);
    switch (compId) {
    case JORVHAL_COMP_SELECT_HDMI:
        return compGetConfigHDMI(o, config);
    case JORVHAL_COMP_SELECT_HDCOMP:
        return compGetConfigHDComp(o, config);
    case JORVHAL_COMP_SELECT_DVO2:
        return compGetConfigDvo2(o, config);
    case JORVHAL_COMP_SELECT_SD:
        return compGetConfigSD(o, config);
    default:
        return 0;
    }
}

// Sets the scan mode and the enable bit in the shadow and sends both in one write, so the output
// is never enabled with the previous mode.
Int32 JorvHal_compEnableOutput(JorvHal_Handle handle, UInt32 compId, UInt32 mode)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JorvHal_CompObj *o = compObj(handle);
    if (compId < JORVHAL_COMP_NUM_MAX) {
        const UInt32 il = JORVHAL_COMP_STATUS_INTERLACED_BIT(compId);
        // Anything other than JORVHAL_COMP_MODE_INTERLACED counts as progressive and clears the
        // bit, which matters when an output was interlaced before.
        o->statusReg = (JORVHAL_COMP_MODE_INTERLACED == mode) ? (o->statusReg | il) : (o->statusReg & ~il);
        o->statusReg |= JORVHAL_COMP_STATUS_ENABLE_BIT(compId);
        o->compInfo[compId].mode = (UInt8)((JORVHAL_COMP_MODE_INTERLACED == mode) ? JORVHAL_COMP_MODE_INTERLACED
                                                                                   : JORVHAL_COMP_MODE_PROGRESSIVE);
        o->compInfo[compId].isEnable = 1u;
    }
    // For a compId out of range the shadow is unchanged, and this write just repeats the last
    // status word.
    writeStatus(o);
    return 0;
}

Int32 JorvHal_compDisableOutput(JorvHal_Handle handle, UInt32 compId)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JorvHal_CompObj *o = compObj(handle);
    if (compId < JORVHAL_COMP_NUM_MAX) {
        // The interlaced bit is left as it was; the next JorvHal_compEnableOutput sets it afresh.
        o->statusReg &= ~JORVHAL_COMP_STATUS_ENABLE_BIT(compId);
        o->compInfo[compId].isEnable = 0u;
    }
    writeStatus(o);
    return 0;
}

// Switches one input of one blender by editing its bit in the shadow and passing the result to the
// overlay writer, unlike JorvHal_compSetConfig, which writes the register directly. Failures are
// reported as TRLX_EFAIL here, not TRLX_EBADARGS.
Int32 JorvHal_compEnableInput(JorvHal_Handle handle, UInt32 compId, UInt32 inputPos, UInt32 enable, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EFAIL);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EFAIL);
    JorvHal_CompObj *o = compObj(handle);
    if (compId >= JORVHAL_COMP_NUM_MAX) {
        return TRLX_EFAIL;
    }
    /* Input positions: video (HD video, HD CIT or SD), [HD PIP], G0, G1, G2. */
    const UInt32 numInputs = (JORVHAL_COMP_SELECT_SD == compId) ? 4u : 5u;
    if (inputPos >= numInputs) {
        JORV_ERRPRINT("EBADARGS: blender %u has no input %u\n", (unsigned)compId, (unsigned)inputPos);
        return TRLX_EFAIL;
    }
    // Whatever the blender, G0, G1 and G2 end up in bits 2, 1 and 0, and HD PIP in bit 3. G1 is
    // position 3 on HDMI, giving 4 - 3 = 1, and position 2 on SD, giving 3 - 2 = 1. Video is bit 4
    // on HDCOMP and bit 5 on the others.
    UInt32 bitNum;
    if (JORVHAL_COMP_SELECT_HDCOMP == compId) {
        bitNum = 4u - inputPos;
    } else if (JORVHAL_COMP_SELECT_SD == compId) {
        bitNum = (0u == inputPos) ? 5u : (3u - inputPos);
    } else {
        // Position 0 needs its own case because the subtraction would give bit 4, which is the HD
        // CIT enable.
        bitNum = (0u == inputPos) ? 5u : (4u - inputPos);
    }
    UInt32 *s = shadow(o, compId);
    *s = (1u == enable) ? (*s | (1u << bitNum)) : (*s & ~(1u << bitNum));
    // The whole word is passed, not just the changed bit, so the blender's other settings travel
    // with it. The virtual offset comes from the size calculation in init.
    JorvHal_vpdmaPutOvlyReg(ovlyPtr, o->compInfo[compId].virRegOffset[0],
                            o->regOvly + JORVHAL_COMP_SETTINGS_OFFSET(compId), *s);
    return 0;
}

// Returns 0 for a bad handle or blender, so a caller should check for 0 before allocating.
UInt32 JorvHal_compGetConfigOvlySize(JorvHal_Handle handle, UInt32 compId)
{
    JORV_assertOr((NULL != handle), return 0u);
    JORV_assertOr((TRUE == validHandle(handle)), return 0u);
    JorvHal_CompObj *o = compObj(handle);
    if (compId >= JORVHAL_COMP_NUM_MAX) {
        return 0u;
    }
    return o->compInfo[compId].configOvlySize;
}

Int32 JorvHal_compCreateConfigOvly(JorvHal_Handle handle, UInt32 compId, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != ovlyPtr), return TRLX_EBADARGS);
    JorvHal_CompObj *o = compObj(handle);
    if (compId >= JORVHAL_COMP_NUM_MAX) {
        return TRLX_EBADARGS;
    }
    // The register count of 1 must match the one used for sizing in init, or the buffer obtained
    // from JorvHal_compGetConfigOvlySize would not fit the overlay.
    return JorvHal_vpdmaCreateRegOverlay(o->compInfo[compId].regOffset, 1u, ovlyPtr);
}

Int32 JorvHal_compSetBackGroundColor(JorvHal_Handle handle, const Jorv_DcRgbColor *color)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != color), return TRLX_EBADARGS);
    JorvHal_CompObj *o = compObj(handle);
    // The colour is common to the four blenders and has no shadow, so it cannot be queried through
    // this module.
    Jorv_regWrite32(o->regOvly + JORVHAL_COMP_BACK_COLOR_OFFSET,
                    JorvHal_CompBgRed::put(color->r) | JorvHal_CompBgGreen::put(color->g) | JorvHal_CompBgBlue::put(color->b));
    return 0;
}

UInt32 JorvHal_compGetStatus(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return 0u);
    JORV_assertOr((TRUE == validHandle(handle)), return 0u);
    JorvHal_CompObj *o = compObj(handle);
    // Reads the hardware register rather than statusReg, so the value may differ from the word
    // last written.
    return Jorv_regRead32(o->regOvly + JORVHAL_COMP_STATUS_OFFSET);
}
