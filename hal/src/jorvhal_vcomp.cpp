/*
 * Video compositor HAL.
 */
#include "hal/src/jorvhal_vcomp.h"

#include "common/src/jorv_debug.h"
#include "hal/src/jorvhal_instance.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

// Init falls back to this table when it is given none. Init walks JORVHAL_VCOMP_MAX_INST entries,
// so raising that bound means adding entries here; otherwise the added ones are zero-filled and
// have base address 0.
const JorvHal_VcompInstParams vcompInstParams[JORVHAL_VCOMP_MAX_INST] = {{0u, JORVHAL_VCOMP_BASE_ADDRESS}};

namespace {

// The single compositor object; a handle is its address. Static storage starts as zero, so regOvly
// stays 0 until Init has run, and Open relies on that.
Vcomp_Obj VcompObj;

/* Register numbers of one input: enable/size, clip pixels, clip lines, position, colour. */
struct VcompInputRegs {
    UInt32 size, clipPix, clipLines, pos, color;
};
// The two inputs use registers 0 to 5, 7, 8, 11 and 12. The gaps are shared by both: 6 is the
// display size, 9 the background colour and stacking order, 10 the display timeout.
constexpr VcompInputRegs kMainRegs = {0u, 1u, 2u, 7u, 11u};
constexpr VcompInputRegs kAuxRegs = {3u, 4u, 5u, 8u, 12u};

/* The object behind a handle validHandle accepted. */
Vcomp_Obj *vcompObj(JorvHal_Handle handle) { return static_cast<Vcomp_Obj *>(handle); }
// Compares addresses and reads nothing through the handle, so a stray pointer is refused without
// being dereferenced. NULL fails as well.
inline Bool validHandle(JorvHal_Handle h) { return (h == static_cast<JorvHal_Handle>(&VcompObj)) ? TRUE : FALSE; }
// The methods treat whatever is not main as aux, so this test has to come before the choice of
// registers. Without it an out-of-range number would quietly change the aux input.
inline Bool validInput(UInt32 input) { return (input <= (UInt32)JORVHAL_VCOMP_SOURCE_AUX) ? TRUE : FALSE; }
// Takes a register number and not a byte offset; the macro does the conversion.
inline UInt32 regAddr(const Vcomp_Obj *o, UInt32 n) { return o->regOvly + JORVHAL_VCOMP_REG_OFFSET(n); }
inline UInt32 rd(const Vcomp_Obj *o, UInt32 n) { return Jorv_regRead32(regAddr(o, n)); }
inline void wr(const Vcomp_Obj *o, UInt32 n, UInt32 v) { Jorv_regWrite32(regAddr(o, n), v); }
// Packs two values into one register word. Size and position words put the vertical value high and
// the horizontal one low; clip words put the skipped count high and the used count low.
inline UInt32 pair(UInt32 hi, UInt32 lo) { return JorvHal_VcompHi12::put(hi) | JorvHal_VcompLo12::put(lo); }
// Leaves the bits outside the three components zero. Callers merge in what shares the word: the
// two top bits for an input, the stacking flag for the background. Writing this result alone to
// such a register would clear them.
inline UInt32 color(const JorvHal_VcompColor &c)
{
    return JorvHal_VcompLuma::put(c.yLuma) | JorvHal_VcompCr::put(c.crChroma) | JorvHal_VcompCb::put(c.cbChroma);
}

// Memory image of one input's five registers, built completely before anything is written, so the
// same words can go to the hardware or into an overlay.
struct VcompWords {
    UInt32 size, clipPix, clipLines, pos, color;
};

// Packs a configuration without touching the hardware. The caller decides what counts as enabled,
// so c->enabled is not looked at here. The top two bits of pos and color come out as zero and must
// be filled in before the words are stored.
void vcompInputWords(const JorvHal_VcompInputPathConfig *c, Bool enabled, VcompWords *w)
{
    // Enable, fixed data and both dimensions share one word, which is why later code that changes
    // just one of them has to carry the others over.
    w->size = JorvHal_VcompEnable::put(enabled ? 1u : 0u) | JorvHal_VcompFixedData::put((0u != c->enableFixedData) ? 1u : 0u) |
              pair(c->numLines, c->numPix);
    // Only the exact code JORVHAL_VCOMP_START_UP_VIDEO_IN_NO_OUT sets the start-up bit; another
    // value clears it.
    w->clipPix = pair(c->clipWindow.skipNumPix, c->clipWindow.useNumPix) |
                 JorvHal_VcompStartUp::put((JORVHAL_VCOMP_START_UP_VIDEO_IN_NO_OUT == c->startUpHandling) ? 1u : 0u);
    w->clipLines = pair(c->clipWindow.skipNumLines, c->clipWindow.useNumLines);
    w->pos = pair(c->dsplyPos.yOrigin, c->dsplyPos.xOrigin);
    w->color = color(c->altColor);
}

// The reverse of vcompInputWords, except that the top two bits of position and colour are left to
// the callers. The values come from the registers, so a configuration written only to an overlay
// does not show up here until that overlay has taken effect.
void vcompReadInput(const Vcomp_Obj *o, const VcompInputRegs &r, JorvHal_VcompInputPathConfig *c)
{
    // Each register is read once and then unpacked, so fields that share a word come from the same
    // moment.
    const UInt32 size = rd(o, r.size);
    const UInt32 clipPix = rd(o, r.clipPix);
    const UInt32 clipLines = rd(o, r.clipLines);
    const UInt32 pos = rd(o, r.pos);
    const UInt32 col = rd(o, r.color);
    c->enabled = JorvHal_VcompEnable::get(size);
    c->enableFixedData = JorvHal_VcompFixedData::get(size);
    c->numLines = (UInt16)JorvHal_VcompHi12::get(size);
    c->numPix = (UInt16)JorvHal_VcompLo12::get(size);
    c->clipWindow.skipNumPix = (UInt16)JorvHal_VcompHi12::get(clipPix);
    c->clipWindow.useNumPix = (UInt16)JorvHal_VcompLo12::get(clipPix);
    c->startUpHandling = (UInt8)JorvHal_VcompStartUp::get(clipPix);
    c->clipWindow.skipNumLines = (UInt16)JorvHal_VcompHi12::get(clipLines);
    c->clipWindow.useNumLines = (UInt16)JorvHal_VcompLo12::get(clipLines);
    c->dsplyPos.yOrigin = (UInt16)JorvHal_VcompHi12::get(pos);
    c->dsplyPos.xOrigin = (UInt16)JorvHal_VcompLo12::get(pos);
    c->altColor.yLuma = (UInt16)JorvHal_VcompLuma::get(col);
    c->altColor.cbChroma = (UInt16)JorvHal_VcompCb::get(col);
    c->altColor.crChroma = (UInt16)JorvHal_VcompCr::get(col);
}

// Keeps the requested size in the object, because a size placed in an overlay cannot yet be read
// back from the registers. JorvHal_vcompGetInputSize answers from this copy, so a path that
// changes the size has to call this.
void remember(Vcomp_Obj *o, UInt32 input, UInt16 pix, UInt16 lines)
{
    if ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) {
        o->mainWidth = pix;
        o->mainHeight = lines;
    } else {
        o->auxWidth = pix;
        o->auxHeight = lines;
    }
}

/* The four geometry words of one input: into its overlay, or the registers (enable/size last). */
void vcompPutInput(const Vcomp_Obj *o, UInt32 input, const VcompWords &w, Ptr ovly)
{
    const VcompInputRegs &r = ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? kMainRegs : kAuxRegs;
    if (NULL != ovly) {
        // Word positions that Init computed for this input's four-register overlay. The order is
        // size, clip pixels, clip lines, position, and the four stores below depend on it. The
        // overlay must come from JorvHal_vcompCreateConfigOvly for the same input, or the indexes
        // point at the wrong words.
        const UInt32 *idx = ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? o->mainVirRegOffset : o->auxVirRegOffset;
        UInt32 *m = static_cast<UInt32 *>(ovly);
        m[idx[0]] = w.size;
        m[idx[1]] = w.clipPix;
        m[idx[2]] = w.clipLines;
        m[idx[3]] = w.pos;
        // The colour word is not part of the overlay, so w.color is dropped here and the register
        // keeps its colour and top two bits.
        return;
    }
    wr(o, r.clipPix, w.clipPix);
    wr(o, r.clipLines, w.clipLines);
    wr(o, r.pos, w.pos);
    wr(o, r.color, w.color);
    // This word holds the enable bit. Written last, it switches an input on only when its window,
    // position and colour are already in place.
    wr(o, r.size, w.size);
}

} // namespace

// Prepares the object, the overlay layouts and the background colour. It has to run before Open,
// which refuses an object whose base address is still 0.
Int32 JorvHal_vcompInit(const JorvHal_VcompInstParams *initParams)
{
    if (NULL == initParams) {
        initParams = vcompInstParams;
    }
    /* The caller's table, under the name the assertion reports. */
    const JorvHal_VcompInstParams *const vcompInstParams = initParams;
    for (UInt32 instCnt = 0u; instCnt < JORVHAL_VCOMP_MAX_INST; instCnt++) {
        JORV_assertOr(vcompInstParams[instCnt].instId < JORVHAL_VCOMP_MAX_INST, return TRLX_EBADARGS);
        Vcomp_Obj &o = VcompObj;
        // Clears the open count and the remembered sizes too, so running Init while a handle is in
        // use would make the object look closed.
        o = Vcomp_Obj{};
        o.instId = initParams[instCnt].instId;
        o.regOvly = initParams[instCnt].baseAddress;
        // Needs regOvly from the line above, since regAddr adds the register offset to it. The
        // resulting pointers are what the overlay helpers take as input.
        for (UInt32 n = 0u; n < JORVHAL_VCOMP_NUM_REGS; n++) {
            o.regOffset[n] = static_cast<UInt32 *>(Jorv_addrToPtr(regAddr(&o, n)));
        }
        // The order fixes the meaning of mainVirRegOffset and auxVirRegOffset. vcompPutInput
        // stores its words by the same order, so both places must change together.
        const UInt32 mainRegs[4] = {kMainRegs.size, kMainRegs.clipPix, kMainRegs.clipLines, kMainRegs.pos};
        const UInt32 auxRegs[4] = {kAuxRegs.size, kAuxRegs.clipPix, kAuxRegs.clipLines, kAuxRegs.pos};
        for (UInt32 i = 0u; i < 4u; i++) {
            o.mainRegOffset[i] = o.regOffset[mainRegs[i]];
            o.auxRegOffset[i] = o.regOffset[auxRegs[i]];
        }
        o.mainEnableRegOffset[0] = o.regOffset[kMainRegs.size];
        o.auxEnableRegOffset[0] = o.regOffset[kAuxRegs.size];
        // Each call returns the overlay size for a register list and fills in where each
        // register's word sits inside it. The lists and counts must match those passed later when
        // the overlay is created: 4 for a configuration overlay, 1 for an enable overlay.
        o.configOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.regOffset, JORVHAL_VCOMP_NUM_REGS, o.virRegOffset);
        o.mainEnableConfigOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.mainEnableRegOffset, 1u, o.mainEnableVirRegOffset);
        o.auxEnableConfigOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.auxEnableRegOffset, 1u, o.auxEnableVirRegOffset);
        o.mainConfigOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.mainRegOffset, 4u, o.mainVirRegOffset);
        o.auxConfigOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(o.auxRegOffset, 4u, o.auxVirRegOffset);
        /* Background chroma 512, 512 (bits 29 and 19), fields cleared first. */
        const UInt32 r9 = rd(&o, 9u) & ~(JorvHal_VcompCb::MASK | JorvHal_VcompCr::MASK);
        // 512 is half of the 10-bit range of 1024 and stands for no colour. As 512 is bit 9 of its
        // field, fields starting at bits 20 and 10 give bits 29 and 19. The read and mask before
        // this keep the luma and the stacking flag as they were.
        wr(&o, 9u, r9 | JORVHAL_VCOMP_BG_CHROMA_INIT);
    }
    return 0;
}

JorvHal_Handle JorvHal_vcompOpen(UInt32 instId)
{
    // A base address of 0 is the mark of an object that Init has not filled in.
    if ((instId >= JORVHAL_VCOMP_MAX_INST) || (0u == VcompObj.regOvly)) {
        return NULL;
    }
    return JorvHal_openOnce(&VcompObj.openCnt) ? &VcompObj : NULL;
}

// Gives back only the open count. The register addresses, overlay layouts and remembered sizes
// stay, so the object can be opened again without another Init.
Int32 JorvHal_vcompClose(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    Vcomp_Obj *o = vcompObj(handle);
    return JorvHal_closeOnce(&o->openCnt);
}

// Programs the main input, directly or through an overlay. nfHandling may be NULL, which keeps the
// setting already in the hardware.
Int32 vcompSetVideoMain(JorvHal_Handle handle, const JorvHal_VcompInputPathConfig *mainConfig,
                        const UInt8 *nfHandling, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assert(NULL != mainConfig);
    Vcomp_Obj *o = vcompObj(handle);
    VcompWords w;
    vcompInputWords(mainConfig, (0u != mainConfig->enabled) ? TRUE : FALSE, &w);
    remember(o, JORVHAL_VCOMP_SOURCE_MAIN, mainConfig->numPix, mainConfig->numLines);
    // The nfHandling value lives in the top two bits of the colour register. The new colour word
    // has zeros there, so without this read a NULL argument would reset the setting instead of
    // keeping it.
    const UInt32 nf = (NULL != nfHandling) ? *nfHandling : JorvHal_VcompTop2::get(rd(o, kMainRegs.color));
    w.color = JorvHal_VcompTop2::set(w.color, nf);
    vcompPutInput(o, JORVHAL_VCOMP_SOURCE_MAIN, w, ovlyPtr);
    return 0;
}

// Works like the main variant, but the aux input has two field-id settings, kept in the top two
// bits of the position word and of the colour word.
Int32 vcompSetVideoAux(JorvHal_Handle handle, const JorvHal_VcompInputPathConfig *auxConfig, const UInt8 *srcFid,
                       const UInt8 *encFid, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assert(NULL != auxConfig);
    Vcomp_Obj *o = vcompObj(handle);
    VcompWords w;
    vcompInputWords(auxConfig, (1u == auxConfig->enabled) ? TRUE : FALSE, &w);
    remember(o, JORVHAL_VCOMP_SOURCE_AUX, auxConfig->numPix, auxConfig->numLines);
    // The two field ids are taken as a pair. If either pointer is NULL, both settings are read
    // back from the registers and the one that was passed is ignored.
    const Bool given = ((NULL != srcFid) && (NULL != encFid)) ? TRUE : FALSE;
    w.pos = JorvHal_VcompTop2::set(w.pos, given ? *srcFid : JorvHal_VcompTop2::get(rd(o, kAuxRegs.pos)));
    w.color = JorvHal_VcompTop2::set(w.color, given ? *encFid : JorvHal_VcompTop2::get(rd(o, kAuxRegs.color)));
    vcompPutInput(o, JORVHAL_VCOMP_SOURCE_AUX, w, ovlyPtr);
    return 0;
}

// nfHandling is optional; with NULL only the input configuration is filled in.
Int32 vcompGetVideoMain(JorvHal_Handle handle, JorvHal_VcompInputPathConfig *mainConfig, UInt8 *nfHandling)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assert(NULL != mainConfig);
    Vcomp_Obj *o = vcompObj(handle);
    vcompReadInput(o, kMainRegs, mainConfig);
    if (NULL != nfHandling) {
        *nfHandling = (UInt8)JorvHal_VcompTop2::get(rd(o, kMainRegs.color));
    }
    return 0;
}

// Here the two field-id pointers are independent, so a caller may ask for just one; the setter
// needs both.
Int32 vcompGetVideoAux(JorvHal_Handle handle, JorvHal_VcompInputPathConfig *auxConfig, UInt8 *srcFid, UInt8 *encFid)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assert(NULL != auxConfig);
    Vcomp_Obj *o = vcompObj(handle);
    vcompReadInput(o, kAuxRegs, auxConfig);
    if (NULL != srcFid) {
        *srcFid = (UInt8)JorvHal_VcompTop2::get(rd(o, kAuxRegs.pos));
    }
    if (NULL != encFid) {
        *encFid = (UInt8)JorvHal_VcompTop2::get(rd(o, kAuxRegs.color));
    }
    return 0;
}

// Sets what the inputs share. Registers 6 and 9 are written whole without reading them first,
// since config supplies the size, the background colour and the stacking order together.
Int32 vcompSetDisplayConfig(JorvHal_Handle handle, const JorvHal_VcompOutputDsplyConfig *config, const UInt32 *timeout)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assert(NULL != config);
    Vcomp_Obj *o = vcompObj(handle);
    wr(o, 6u, pair(config->dsplyNumlines, config->dsplyNumPix));
    // The flag is set only for the main source; another value in selectVideoOntop puts aux on top.
    wr(o, 9u, color(config->bckGrndColor) |
                  JorvHal_VcompMainOnTop::put((JORVHAL_VCOMP_SOURCE_MAIN == config->selectVideoOntop) ? 1u : 0u));
    // NULL leaves the timeout register alone, which lets the public output call change the display
    // without knowing the timeout.
    if (NULL != timeout) {
        wr(o, 10u, *timeout);
    }
    return 0;
}

Int32 vcompGetDisplayConfig(JorvHal_Handle handle, JorvHal_VcompOutputDsplyConfig *config, UInt32 *timeout)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assert(NULL != config);
    Vcomp_Obj *o = vcompObj(handle);
    const UInt32 r6 = rd(o, 6u);
    const UInt32 r9 = rd(o, 9u);
    config->dsplyNumlines = (UInt16)JorvHal_VcompHi12::get(r6);
    config->dsplyNumPix = (UInt16)JorvHal_VcompLo12::get(r6);
    config->bckGrndColor.yLuma = (UInt16)JorvHal_VcompLuma::get(r9);
    config->bckGrndColor.cbChroma = (UInt16)JorvHal_VcompCb::get(r9);
    config->bckGrndColor.crChroma = (UInt16)JorvHal_VcompCr::get(r9);
    // Turns the one-bit flag back into a source number, so the result can be handed to the setter
    // unchanged.
    config->selectVideoOntop = (0u != JorvHal_VcompMainOnTop::get(r9)) ? (UInt8)JORVHAL_VCOMP_SOURCE_MAIN
                                                                        : (UInt8)JORVHAL_VCOMP_SOURCE_AUX;
    if (NULL != timeout) {
        *timeout = rd(o, 10u);
    }
    return 0;
}

Int32 JorvHal_vcompSetOutputDisplayConfig(JorvHal_Handle handle, const JorvHal_VcompOutputDsplyConfig *config)
{
    return vcompSetDisplayConfig(handle, config, NULL);
}

Int32 JorvHal_vcompGetOutputDisplayConfig(JorvHal_Handle handle, JorvHal_VcompOutputDsplyConfig *config)
{
    return vcompGetDisplayConfig(handle, config, NULL);
}

// Programs both inputs and then the display, straight into the registers as no overlay is passed.
// The steps report an error only for a bad handle, and the aux step tests it first, so such a call
// returns before a register is written.
Int32 JorvHal_vcompSetConfig(JorvHal_Handle handle, const JorvHal_VcompConfig *config)
{
    JORV_assert(NULL != config);
    Int32 ret = vcompSetVideoAux(handle, &config->auxVideo, &config->dwnStrmSrcFid, &config->dwnStrmEncoderFid, NULL);
    if (0 == ret) {
        ret = vcompSetVideoMain(handle, &config->mainVideo, &config->nfHandling, NULL);
    }
    if (0 == ret) {
        ret = vcompSetDisplayConfig(handle, &config->dsplyConfig, &config->dsplyTimeout);
    }
    return ret;
}

// Reads back in the same order as JorvHal_vcompSetConfig writes. A bad handle is caught by the
// first step, before config is filled in.
Int32 JorvHal_vcompGetConfig(JorvHal_Handle handle, JorvHal_VcompConfig *config)
{
    JORV_assert(NULL != config);
    Int32 ret = vcompGetVideoAux(handle, &config->auxVideo, &config->dwnStrmSrcFid, &config->dwnStrmEncoderFid);
    if (0 == ret) {
        ret = vcompGetVideoMain(handle, &config->mainVideo, &config->nfHandling);
    }
    if (0 == ret) {
        ret = vcompGetDisplayConfig(handle, &config->dsplyConfig, &config->dsplyTimeout);
    }
    return ret;
}

// Changes the geometry of one input, in the registers or in an overlay from
// JorvHal_vcompCreateConfigOvly. altColor in config has no effect here.
Int32 JorvHal_vcompSetInputConfig(JorvHal_Handle handle, UInt32 input, const JorvHal_VcompInputPathConfig *config,
                                  Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assert(NULL != config);
    Vcomp_Obj *o = vcompObj(handle);
    if (!validInput(input)) {
        return TRLX_EBADARGS;
    }
    VcompWords w;
    vcompInputWords(config, (0u != config->enabled) ? TRUE : FALSE, &w);
    const VcompInputRegs &r = ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? kMainRegs : kAuxRegs;
    /* Geometry only: the position word keeps the field-id selection already programmed. */
    w.pos = JorvHal_VcompTop2::set(w.pos, JorvHal_VcompTop2::get(rd(o, r.pos)));
    // Takes the colour from the hardware, so the register path writes back the same word and the
    // colour and its top two bits survive.
    w.color = rd(o, r.color);
    remember(o, input, config->numPix, config->numLines);
    vcompPutInput(o, input, w, ovlyPtr);
    return 0;
}

// Reports what the registers hold now. While an overlay is pending this can differ from
// JorvHal_vcompGetInputSize, which reports the last requested size.
Int32 JorvHal_vcompGetInputConfig(JorvHal_Handle handle, UInt32 input, JorvHal_VcompInputPathConfig *config)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assert(NULL != config);
    Vcomp_Obj *o = vcompObj(handle);
    if (!validInput(input)) {
        return TRLX_EBADARGS;
    }
    vcompReadInput(o, ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? kMainRegs : kAuxRegs, config);
    return 0;
}

// Switches one input on or off and leaves the rest of its size word alone. An overlay passed here
// must be the one-register enable overlay, as its index does not fit the four-register one.
Int32 JorvHal_vcompEnableVideoInputPath(JorvHal_Handle handle, UInt32 input, UInt32 enable, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    Vcomp_Obj *o = vcompObj(handle);
    if (!validInput(input)) {
        return TRLX_EBADARGS;
    }
    const UInt32 reg = ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? kMainRegs.size : kAuxRegs.size;
    // Only 1 means on; a value such as 2 switches the input off.
    const UInt32 on = (1u == enable) ? 1u : 0u;
    if (NULL != ovlyPtr) {
        const UInt32 idx = ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? o->mainEnableVirRegOffset[0]
                                                                         : o->auxEnableVirRegOffset[0];
        // The word is changed in place, so the dimensions already stored in the overlay go out
        // together with the new enable bit.
        UInt32 *w = static_cast<UInt32 *>(ovlyPtr) + idx;
        *w = JorvHal_VcompEnable::set(*w, on);
    } else {
        wr(o, reg, JorvHal_VcompEnable::set(rd(o, reg), on));
    }
    return 0;
}

// Returns 0 for a bad handle or input, so a caller must check for 0 before it allocates. The
// expected order is this size, the memory, JorvHal_vcompCreateConfigOvly, and then
// JorvHal_vcompSetInputConfig with the overlay.
UInt32 JorvHal_vcompGetConfigOvlySize(JorvHal_Handle handle, UInt32 input)
{
    JORV_assertOr((NULL != handle), return 0u);
    JORV_assertOr((TRUE == validHandle(handle)), return 0u);
    Vcomp_Obj *o = vcompObj(handle);
    if (!validInput(input)) {
        return 0u;
    }
    return ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? o->mainConfigOvlySize : o->auxConfigOvlySize;
}

Int32 JorvHal_vcompCreateConfigOvly(JorvHal_Handle handle, UInt32 input, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assert(NULL != ovlyPtr);
    Vcomp_Obj *o = vcompObj(handle);
    if (!validInput(input)) {
        return TRLX_EBADARGS;
    }
    // Same register list and count of 4 that Init used for the layout, which keeps the stored word
    // positions valid for this overlay.
    return JorvHal_vpdmaCreateRegOverlay(((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? o->mainRegOffset : o->auxRegOffset,
                                         4u, ovlyPtr);
}

// Counterpart for the overlay that holds only the size register, used by
// JorvHal_vcompEnableVideoInputPath and JorvHal_vcompSetInputSize. Here too 0 means a bad handle
// or input.
UInt32 JorvHal_vcompGetEnableConfigOvlySize(JorvHal_Handle handle, UInt32 input)
{
    JORV_assertOr((NULL != handle), return 0u);
    JORV_assertOr((TRUE == validHandle(handle)), return 0u);
    Vcomp_Obj *o = vcompObj(handle);
    if (!validInput(input)) {
        return 0u;
    }
    return ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? o->mainEnableConfigOvlySize : o->auxEnableConfigOvlySize;
}

Int32 JorvHal_vcompCreateEnableConfigOvly(JorvHal_Handle handle, UInt32 input, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assert(NULL != ovlyPtr);
    Vcomp_Obj *o = vcompObj(handle);
    if (!validInput(input)) {
        return TRLX_EBADARGS;
    }
    // The count of 1 matches Init. An overlay made here has no room for the clip and position
    // words, so it must not be passed to JorvHal_vcompSetInputConfig.
    return JorvHal_vpdmaCreateRegOverlay(
        ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? o->mainEnableRegOffset : o->auxEnableRegOffset, 1u, ovlyPtr);
}

// Answers from the object and not from the registers, so a size that was just placed in an overlay
// is already visible. On an error neither output is written.
Int32 JorvHal_vcompGetInputSize(JorvHal_Handle handle, UInt32 input, UInt16 *numPix, UInt16 *numLines)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != numPix), return TRLX_EBADARGS);
    JORV_assertOr((NULL != numLines), return TRLX_EBADARGS);
    Vcomp_Obj *o = vcompObj(handle);
    if (!validInput(input)) {
        return TRLX_EBADARGS;
    }
    const Bool main = ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? TRUE : FALSE;
    *numPix = main ? o->mainWidth : o->auxWidth;
    *numLines = main ? o->mainHeight : o->auxHeight;
    return 0;
}

// Changes only the dimensions of an input. It returns nothing, so a bad handle or input leaves
// everything as it was without telling the caller. An overlay passed here must be an enable
// overlay.
void JorvHal_vcompSetInputSize(JorvHal_Handle handle, UInt32 input, UInt16 numPix, UInt16 numLines, Ptr ovlyPtr)
{
    JORV_assertOr((NULL != handle), return);
    JORV_assertOr((TRUE == validHandle(handle)), return);
    Vcomp_Obj *o = vcompObj(handle);
    if (!validInput(input)) {
        return;
    }
    remember(o, input, numPix, numLines);
    const Bool main = ((UInt32)JORVHAL_VCOMP_SOURCE_MAIN == input) ? TRUE : FALSE;
    const UInt32 reg = main ? kMainRegs.size : kAuxRegs.size;
    UInt32 *w = (NULL != ovlyPtr)
                    ? static_cast<UInt32 *>(ovlyPtr) + (main ? o->mainEnableVirRegOffset[0] : o->auxEnableVirRegOffset[0])
                    : NULL;
    // The old word is read from the place that will be written. An enable bit set earlier in the
    // overlay is therefore kept, even if the register still shows the input as off.
    const UInt32 cur = (NULL != w) ? *w : rd(o, reg);
    // The old dimensions have to be masked out before the new ones are merged. Without that, an
    // old width of 720 (0x2D0) combined with a new one of 1280 (0x500) would give 0x7D0, which is
    // 2000.
    const UInt32 v = (cur & JORVHAL_VCOMP_SIZE_KEEP) | pair(numLines, numPix);
    if (NULL != w) {
        *w = v;
    } else {
        wr(o, reg, v);
    }
}
