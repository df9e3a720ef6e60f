/*
 * Deinterlacer core, modules and registers: the binding of the chroma
 * up-samplers, deinterlacer and scaler, their configuration and register
 * programming, frame-start events, control commands (advanced scaler and
 * deinterlacer records) and scaler coefficients.
 */
#include "core/src/jcore_deiPriv.h"
#include "core/src/jcore_objs.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"
#include "core/src/jcore_scAdv.h"
#include "core/src/jcore_platform.h"

namespace {

// Maps a frame-start register number to the descriptor slot whose channel it belongs to. Even k is
// luma and odd k is chroma: k = 1 gives the current chroma slot, k = 2 gives slot 0 and k = 5
// gives slot 3. The mapping relies on slots 0 to 3 holding the N-1 and N-2 pairs in that order.
// Both jcoreDeiInitHalParams and Jcore_deiSetFsEvent use it, so a register address and its channel
// stay matched.
UInt32 deiSlotOfFsReg(UInt32 k)
{
    /* Registers 0 and 1: the current input; then N-1 and N-2, luma and chroma. */
    return (k < 2u) ? (JCORE_DEI_DESC_CUR_LUMA + k) : (k - 2u);
}

// Line mode for frame-start register k. Just the odd, chroma registers of the two 4:2:2 formats
// get JORVHAL_VPDMA_LM_1. jcoreDeiSetHalCfg tests the same two formats to choose
// JORVHAL_CHRUS_CFGMODE_B, so a format added in one place has to be added in the other.
JorvHal_VpdmaLineMode lineModeOf(const Jcore_DeiChObj *chObj, UInt32 k)
{
    const UInt32 df = chObj->corePrms.fmt.dataFormat;
    if ((1u == (k & 1u)) && ((TRLX_DF_YUV422I_YUYV == df) || (TRLX_DF_YUV422SP_UV == df))) {
        return JORVHAL_VPDMA_LM_1;
    }
    return JORVHAL_VPDMA_LM_0;
}

// Address of a module's part of the shadow overlay, found by adding the byte offset that
// jcoreDeiInitHalParams stored for it. A NULL set or a set without shadow memory yields NULL,
// which callers hand on to the module calls as "no overlay".
Ptr ovlyOf(const Jcore_DeiInstObj *instObj, const Jcore_DescMem *descMem, UInt32 slot)
{
    if ((NULL == descMem) || (NULL == descMem->shadowOvlyMem)) {
        return NULL;
    }
    return static_cast<UInt8 *>(descMem->shadowOvlyMem) + instObj->ovlyOffset[slot];
}

// Checks just the range of chNum. Whether the channel has its parameters is a separate test on
// state.isParamsSet that callers make afterwards, because they dereference the channel object for
// it.
Int32 checkChannel(const Jcore_DeiHandleObj *hObj, UInt32 chNum)
{
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    JORV_assert(NULL != hObj->chObjs[chNum]);
    return JORV_SOK;
}

/* The scaler's advanced configuration read from (JCORE_CMD_GET_SC_ADV_CFG)
 * or written to the overlay prms names. */
Int32 scAdvCfg(const Jcore_DeiHandleObj *hObj, UInt32 cmd, const Jcore_ScCfgParams *prms)
{
    // No channel is involved: the record goes to or comes from the instance's one scaler.
    // prms->descMem may be NULL, since ovlyOf accepts that.
    JORV_assert(NULL != prms);
    JORV_assert(NULL != prms->scAdvCfg);
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    JorvHal_Handle sc = instObj->halHandle[JCORE_DEI_SC_IDX];
    if (NULL == sc) {
        return TRLX_EFAIL;
    }
    const Ptr ovly = ovlyOf(instObj, prms->descMem, JCORE_DEI_SC_IDX);
    const Bool get = (JCORE_CMD_GET_SC_ADV_CFG == cmd) ? TRUE : FALSE;
    const Int32 status = (TRUE == get) ? jcoreScGetAdvCfg(sc, prms->scAdvCfg, ovly)
                                       : jcoreScSetAdvCfg(sc, prms->scAdvCfg, ovly);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("SCALAR HAL %s Config Overlay Failed!!\n", (TRUE == get) ? "Get" : "Set");
        return status;
    }
    return JORV_SOK;
}

/* v fits register field F unchanged. */
template <typename F>
Bool fitsField(UInt32 v)
{
    // Writes v into the field and reads it back; bits beyond the field's width are lost on the
    // way, so the comparison fails. In a field four bits wide, 0x12 would come back as 0x2 and be
    // refused.
    return (F::get(F::put(v)) == v) ? TRUE : FALSE;
}

/* An advanced record as the deinterlacer can hold it, by the rules the
 * channel's parameters meet: 11-bit sizes (a field pair when the record
 * deinterlaces), a film-mode window inside them, temporal chroma
 * interpolation only with temporal interpolation, and every threshold
 * within its register field. TRLX_SOK or TRLX_EINVALID_PARAMS (printed). */
Int32 checkAdvRecord(const Jorv_DeiRdWrAdvCfg *adv)
{
    // Starts as success and is only ever changed to the error code. No check returns early, so one
    // call prints a message for each group of values that is wrong.
    Int32 retVal = JORV_SOK;
    // The height is doubled in 64 bits because the caller's value is unchecked at this point: in
    // 32 bits, 0x80000000 doubled would wrap to 0 and pass the limit. An interlaced record with
    // height 540 and bypass off counts as 1080 lines.
    const UInt64 frameHeight = ((JORV_SF_INTERLACED == adv->scanFormat) && (1u != adv->bypass))
                                   ? (static_cast<UInt64>(adv->height) * 2u)
                                   : adv->height;
    if ((adv->width > JORVHAL_DEI_MAX_DEI_WIDTH) || (frameHeight > JORVHAL_DEI_MAX_DEI_HEIGHT)) {
        // The doubled height can exceed 32 bits, so it is capped at 0xFFFFFFFF to print with %u.
        JORV_ERRPRINT("Frame (%u x %u) larger than the deinterlacer takes!!\n", static_cast<unsigned>(adv->width),
                      static_cast<unsigned>((frameHeight > 0xFFFFFFFFu) ? 0xFFFFFFFFu : frameHeight));
        retVal = TRLX_EINVALID_PARAMS;
    }
    const Jorv_DeiFmdConfig &f = adv->fmdCfg;
    // The order of the corners is tested before the subtractions, so a negative difference never
    // reaches the cast to UInt32. Corners are inclusive, hence the >=: for width 720, a window
    // from 0 to 719 has a difference of 719 and passes, while 0 to 720 is refused. A width or
    // height of 0 is refused for the same reason. The vertical test uses the record's own height,
    // not the doubled one.
    if ((f.windowMinx > JORVHAL_DEI_MAX_FMD_WINDOW_MINX) || (f.windowMiny > JORVHAL_DEI_MAX_FMD_WINDOW_MINY) ||
        (f.windowMaxx > JORVHAL_DEI_MAX_FMD_WINDOW_MAXX) || (f.windowMaxy > JORVHAL_DEI_MAX_FMD_WINDOW_MAXY) ||
        (f.windowMaxx < f.windowMinx) || (f.windowMaxy < f.windowMiny) ||
        (static_cast<UInt32>(f.windowMaxx - f.windowMinx) >= adv->width) ||
        (static_cast<UInt32>(f.windowMaxy - f.windowMiny) >= adv->height)) {
        JORV_ERRPRINT("Film-mode window (%u, %u)-(%u, %u) not inside the frame!!\n",
                      static_cast<unsigned>(f.windowMinx), static_cast<unsigned>(f.windowMiny),
                      static_cast<unsigned>(f.windowMaxx), static_cast<unsigned>(f.windowMaxy));
        retVal = TRLX_EINVALID_PARAMS;
    }
    const Jorv_DeiEdiConfig &e = adv->ediCfg;
    // The two flags are read strictly in opposite directions: anything but TRUE counts as temporal
    // interpolation off, and anything but FALSE counts as chroma interpolation on. A value of 2 in
    // the first flag with 1 in the second is therefore refused.
    if ((TRUE != e.tempInpEnable) && (FALSE != e.tempInpChromaEnable)) {
        JORV_ERRPRINT("Temporal chroma interpolation needs temporal interpolation!!\n");
        retVal = TRLX_EINVALID_PARAMS;
    }
    const Jorv_DeiMdtConfig &m = adv->mdtCfg;
    // All field tests feed one flag, so a single message covers them however many fail. A
    // threshold that gains a register field needs its own term here, otherwise it reaches the
    // module unchecked.
    Bool fits = fitsField<JorvHal_DeiReg3InpMode>(e.inpMode) && fitsField<JorvHal_DeiReg2SfScThr0>(m.sfScThr[0]) &&
                fitsField<JorvHal_DeiReg2SfScThr1>(m.sfScThr[1]) && fitsField<JorvHal_DeiReg2SfScThr2>(m.sfScThr[2]) &&
                fitsField<JorvHal_DeiReg2MvCorThr>(m.mvCorThr) &&
                fitsField<JorvHal_DeiReg2MvstmMaxCorThr>(m.mvstmMaxCorThr) &&
                fitsField<JorvHal_DeiReg3Chroma3DCorThr>(e.chroma3DCorThr) &&
                fitsField<JorvHal_DeiReg3DetCorLowerThr>(e.detCorLowerThr) &&
                fitsField<JorvHal_DeiReg3CorScaleFactor>(e.corScaleFactor) &&
                fitsField<JorvHal_DeiReg10CafFieldThr>(f.cafFieldThr) &&
                fitsField<JorvHal_DeiReg10CafLineThr>(f.cafLineThr) && fitsField<JorvHal_DeiReg11CafThr>(f.cafThr);
    // Table entries have no field type to test against and are compared with the mask directly.
    // Once fits is FALSE it stays so.
    for (UInt32 k = 0u; k < JORVHAL_DEI_NUM_LUT; k++) {
        fits = fits && (e.lut[k] <= JORVHAL_DEI_LUT_MASK);
    }
    if (TRUE != fits) {
        JORV_ERRPRINT("Advanced configuration value beyond its register field!!\n");
        retVal = TRLX_EINVALID_PARAMS;
    }
    return retVal;
}

// Reads or writes the deinterlacer's advanced record for the channel named inside the record
// itself, which is why the range test uses adv->chNum. Each configuration field lives in two
// places, the module and the channel's deiHalCfg, and this function keeps them in agreement. The
// list of fields copied out on a get mirrors the list stored on a set, so a new field belongs in
// both.
Int32 deiAdvCfg(const Jcore_DeiHandleObj *hObj, UInt32 cmd, Jorv_DeiRdWrAdvCfg *adv)
{
    JORV_assert(NULL != adv);
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    if (adv->chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    JorvHal_Handle dei = instObj->halHandle[JCORE_DEI_DEI_IDX];
    if (NULL == dei) {
        JORV_ERRPRINT("IOCTL not supported for this instance\n");
        return TRLX_EUNSUPPORTED_CMD;
    }
    Jcore_DeiChObj *chObj = hObj->chObjs[adv->chNum];
    JORV_assert(NULL != chObj);
    JorvHal_DeiConfig *d = &chObj->deiHalCfg;
    if (JCORE_CMD_GET_DEI_ADV_CFG == cmd) {
        // The module fills the record first and the channel's stored values are laid over it, so
        // for these fields the caller sees the channel's own settings and not those last
        // programmed for another channel. The stored fields are filled in even when the read
        // fails, and the read's status is what is returned.
        const Int32 status = JorvHal_deiGetAdvConfig(dei, adv);
        adv->bypass = d->bypass;
        adv->width = d->width;
        adv->height = d->height;
        adv->scanFormat = d->scanFormat;
        adv->fieldFlush = d->fieldFlush;
        adv->mdtCfg.spatMaxBypass = d->mdt.spatMaxBypass;
        adv->mdtCfg.tempMaxBypass = d->mdt.tempMaxBypass;
        adv->ediCfg.inpMode = d->edi.inpMode;
        adv->ediCfg.tempInpEnable = d->edi.tempInpEnable;
        adv->ediCfg.tempInpChromaEnable = d->edi.tempInpChromaEnable;
        adv->fmdCfg.filmMode = d->fmd.filmMode;
        adv->fmdCfg.bed = d->fmd.bed;
        adv->fmdCfg.window = d->fmd.window;
        adv->fmdCfg.lock = d->fmd.lock;
        adv->fmdCfg.jamDir = d->fmd.jamDir;
        adv->fmdCfg.windowMinx = d->fmd.windowMinx;
        adv->fmdCfg.windowMiny = d->fmd.windowMiny;
        adv->fmdCfg.windowMaxx = d->fmd.windowMaxx;
        adv->fmdCfg.windowMaxy = d->fmd.windowMaxy;
        return status;
    }
    /* A refused record changes nothing: no register, no stored field. */
    if (JORV_SOK != checkAdvRecord(adv)) {
        JORV_ERRPRINT("Invalid advanced configuration!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    // The module is written before the stored copy, so a failure here leaves deiHalCfg as it was
    // and a later jcoreDeiProgramReg still uses the old values.
    const Int32 status = JorvHal_deiSetAdvConfig(dei, adv);
    if (JORV_SOK != status) {
        return status;
    }
    // From here on, jcoreDeiProgramReg programs these values for the channel. They last until
    // jcoreDeiSetHalCfg runs again, which derives every one of these fields anew from corePrms.
    d->bypass = adv->bypass;
    // The narrowing casts lose nothing, as checkAdvRecord has already limited both sizes to 11
    // bits.
    d->width = static_cast<UInt16>(adv->width);
    d->height = static_cast<UInt16>(adv->height);
    d->scanFormat = adv->scanFormat;
    d->fieldFlush = adv->fieldFlush;
    d->mdt.spatMaxBypass = adv->mdtCfg.spatMaxBypass;
    d->mdt.tempMaxBypass = adv->mdtCfg.tempMaxBypass;
    d->edi.inpMode = adv->ediCfg.inpMode;
    d->edi.tempInpEnable = adv->ediCfg.tempInpEnable;
    d->edi.tempInpChromaEnable = adv->ediCfg.tempInpChromaEnable;
    d->fmd.filmMode = adv->fmdCfg.filmMode;
    d->fmd.bed = adv->fmdCfg.bed;
    d->fmd.window = adv->fmdCfg.window;
    d->fmd.lock = adv->fmdCfg.lock;
    d->fmd.jamDir = adv->fmdCfg.jamDir;
    d->fmd.windowMinx = adv->fmdCfg.windowMinx;
    d->fmd.windowMiny = adv->fmdCfg.windowMiny;
    d->fmd.windowMaxx = adv->fmdCfg.windowMaxx;
    d->fmd.windowMaxy = adv->fmdCfg.windowMaxy;
    return status;
}

} // namespace

// Binds the modules to the instance in three steps: overlay functions per slot, then handles with
// packed overlay offsets, then the frame-start registers. isHqDei and vpdmaCh must already be
// filled in, because the first and last steps read them.
void jcoreDeiInitHalParams(Jcore_DeiInstObj *instObj, const Jcore_DeiInitParams *initPrms)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != initPrms);
    // Slots not assigned below keep NULL, and the handle loop takes that as "this instance has no
    // such module".
    for (UInt32 m = 0u; m < JCORE_DEI_MAX_HAL; m++) {
        instObj->getCfgOvlySize[m] = NULL;
        instObj->createCfgOvly[m] = NULL;
    }
    for (UInt32 m = JCORE_DEI_CHRUS0_IDX; m <= JCORE_DEI_CHRUS2_IDX; m++) {
        instObj->getCfgOvlySize[m] = JorvHal_chrusGetConfigOvlySize;
        instObj->createCfgOvly[m] = JorvHal_chrusCreateConfigOvly;
    }
    // On a high-quality instance the deinterlacer slot stays without functions, so its handle
    // becomes NULL below even if the caller supplied one.
    if (TRUE != instObj->isHqDei) {
        instObj->getCfgOvlySize[JCORE_DEI_DEI_IDX] = JorvHal_deiGetConfigOvlySize;
        instObj->createCfgOvly[JCORE_DEI_DEI_IDX] = JorvHal_deiCreateConfigOvly;
    }
    instObj->getCfgOvlySize[JCORE_DEI_SC_IDX] = JorvHal_scGetConfigOvlySize;
    instObj->createCfgOvly[JCORE_DEI_SC_IDX] = JorvHal_scCreateConfigOvly;

    // Overlays are packed back to back in slot order. Three slots of sizes 64, absent and 32 get
    // offsets 0, 64 and 64: an absent module takes no room. ovlyOf depends on these offsets, so a
    // changed module size shifts every later slot.
    UInt32 offset = 0u;
    for (UInt32 m = 0u; m < JCORE_DEI_MAX_HAL; m++) {
        instObj->halHandle[m] = (NULL != instObj->getCfgOvlySize[m]) ? initPrms->halHandle[m] : NULL;
        instObj->ovlyOffset[m] = offset;
        instObj->halShadowOvlySize[m] = 0u;
        if (NULL != instObj->halHandle[m]) {
            instObj->halShadowOvlySize[m] = instObj->getCfgOvlySize[m](instObj->halHandle[m]);
            offset += instObj->halShadowOvlySize[m];
        }
    }

    // Each bound up-sampler adds two registers, luma and chroma, so three of them give six.
    instObj->numFsEvtReg = 0u;
    for (UInt32 i = 0u; i < 3u; i++) {
        if (NULL == instObj->halHandle[JCORE_DEI_CHRUS0_IDX + i]) {
            continue;
        }
        instObj->numFsEvtReg += 2u;
        for (UInt32 c = 0u; c < 2u; c++) {
            // Up-sampler i owns registers 2i and 2i + 1, whereas the users loop from 0 to
            // numFsEvtReg - 1. The two agree when the bound up-samplers start at CHRUS0 and leave
            // no gap. For i = 1 and c = 1, register 3 takes the address of the channel in slot 1.
            const UInt32 k = 2u * i + c;
            instObj->fsRegOffset[k] = reinterpret_cast<UInt32 *>(
                Jorv_addrToPtr(JorvHal_vpdmaGetClientRegAddr(instObj->vpdmaCh[deiSlotOfFsReg(k)])));
        }
    }
    // Runs after the loop because it needs the complete address list and count. The offsets in
    // fsVirRegOffset share the index of fsRegOffset, and Jcore_deiSetFsEvent passes them along
    // with the overlay memory.
    instObj->fsCfgOvlySize =
        JorvHal_vpdmaCalcRegOvlyMemSize(instObj->fsRegOffset, instObj->numFsEvtReg, instObj->fsVirRegOffset);
}

// Works on a parameter set and a separate deinterlacing flag instead of a channel object, so a
// configuration can be derived without changing any channel.
void jcoreDeiDeriveScCfg(const Jcore_DeiInstObj *instObj, const Jcore_DeiParams *p, UInt32 isDeinterlacing,
                         JorvHal_ScConfig *sc)
{
    // In display mode the frame height of interlaced input counts both fields, so the scaler sees
    // half of it: 480 becomes 240. In the other modes the height is used as given.
    const UInt32 field = ((JCORE_OPMODE_DISPLAY == instObj->curMode) && (TRLX_SF_INTERLACED == p->fmt.scanFormat))
                             ? TRUE
                             : FALSE;
    sc->srcWidth = p->frameWidth;
    if (TRUE == isDeinterlacing) {
        // The deinterlacer builds a full frame from fields, so fields of 240 lines reach the
        // scaler as 480 lines.
        sc->srcHeight = 2u * p->frameHeight;
    } else {
        sc->srcHeight = (TRUE == field) ? (p->frameHeight >> 1) : p->frameHeight;
    }
    sc->tarWidth = p->tarWidth;
    sc->tarHeight = p->tarHeight;
    sc->cropStartX = p->cropCfg.cropStartX;
    sc->cropStartY = p->cropCfg.cropStartY;
    sc->cropWidth = p->cropCfg.cropWidth;
    sc->cropHeight = p->cropCfg.cropHeight;
    // Deinterlaced input is progressive by the time it gets to the scaler, whatever the scan
    // format of the source. Otherwise the source's format applies.
    sc->inFrameMode = (TRUE == isDeinterlacing) ? JORV_SF_PROGRESSIVE
                                                : ((TRLX_SF_INTERLACED == p->fmt.scanFormat) ? JORV_SF_INTERLACED
                                                                                            : JORV_SF_PROGRESSIVE);
    sc->outFrameMode = (0u != p->secScanFmt) ? JORV_SF_PROGRESSIVE : JORV_SF_INTERLACED;
    sc->hsType = 0u;
    sc->nonLinear = p->scCfg.nonLinear;
    sc->stripSize = p->scCfg.stripSize;
    sc->vsType = p->scCfg.vsType;
    sc->enableEdgeDetect = p->scCfg.enableEdgeDetect;
    sc->enablePeaking = p->scCfg.enablePeaking;
    sc->bypass = p->scCfg.bypass;
    sc->fidPol = JORV_FIDPOL_NORMAL;
    sc->selfGenFid = JORV_SC_SELF_GEN_FID_DISABLE;
    sc->defConfFactor = 0u;
    sc->biLinIntpType = 1u;
    sc->hPolyBypass = TRUE;
    sc->phInfoMode = JORV_SC_SET_PHASE_INFO_DEFAULT;
}

// Derives the three module configurations from corePrms and keeps them in the channel; no register
// or overlay is touched until jcoreDeiProgramReg. ctxInfo.isDeinterlacing has to be settled
// beforehand, since the scaler's source height and frame mode depend on it.
Int32 jcoreDeiSetHalCfg(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    const Jcore_DeiParams *p = &chObj->corePrms;
    const UInt32 df = p->fmt.dataFormat;
    chObj->chrusHalCfg.coeff = NULL;
    chObj->chrusHalCfg.mode = (TRLX_SF_INTERLACED == p->fmt.scanFormat) ? JORV_SF_INTERLACED : JORV_SF_PROGRESSIVE;
    chObj->chrusHalCfg.cfgMode = ((TRLX_DF_YUV422I_YUYV == df) || (TRLX_DF_YUV422SP_UV == df))
                                     ? JORVHAL_CHRUS_CFGMODE_B
                                     : JORVHAL_CHRUS_CFGMODE_A;
    if (TRUE != instObj->isHqDei) {
        JorvHal_DeiConfig *d = &chObj->deiHalCfg;
        d->width = static_cast<UInt16>(p->frameWidth);
        // Same halving as for the scaler: interlaced display input of 480 lines is held as 240.
        d->height = static_cast<UInt16>(
            ((JCORE_OPMODE_DISPLAY == instObj->curMode) && (TRLX_SF_INTERLACED == p->fmt.scanFormat))
                ? (p->frameHeight >> 1)
                : p->frameHeight);
        d->scanFormat = (TRLX_SF_INTERLACED == p->fmt.scanFormat) ? 0u : 1u;
        d->bypass = p->deiCfg.bypass;
        d->fieldFlush = TRUE;
        d->mdt.spatMaxBypass = p->deiCfg.spatMaxBypass;
        d->mdt.tempMaxBypass = p->deiCfg.tempMaxBypass;
        d->edi.inpMode = p->deiCfg.inpMode;
        d->edi.tempInpEnable = p->deiCfg.tempInpEnable;
        d->edi.tempInpChromaEnable = p->deiCfg.tempInpChromaEnable;
        // Film mode starts off, with its window spanning the whole picture. The record of
        // JCORE_CMD_SET_DEI_ADV_CFG can replace these values later.
        d->fmd.filmMode = 0u;
        d->fmd.bed = 1u;
        d->fmd.window = 0u;
        d->fmd.lock = 0u;
        d->fmd.jamDir = 0u;
        d->fmd.windowMinx = 0u;
        d->fmd.windowMiny = 0u;
        // The corners are inclusive, so 720 by 240 gives (0, 0)-(719, 239). Width and height must
        // be at least 1, because 0 - 1 would become 65535 in 16 bits. The vertical corner is taken
        // from d->height, which therefore has to be set first.
        d->fmd.windowMaxx = static_cast<UInt16>(p->frameWidth - 1u);
        d->fmd.windowMaxy = static_cast<UInt16>(d->height - 1u);
    }
    jcoreDeiDeriveScCfg(instObj, p, chObj->ctxInfo.isDeinterlacing, &chObj->scHalCfg);
    return JORV_SOK;
}

// Hands the channel's stored configurations to each bound module, with the module's part of the
// overlay or NULL. The first failure ends the run, and modules handled before it keep what they
// were given.
Int32 jcoreDeiProgramReg(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    for (UInt32 m = JCORE_DEI_CHRUS0_IDX; m <= JCORE_DEI_CHRUS2_IDX; m++) {
        if (NULL == instObj->halHandle[m]) {
            continue;
        }
        const Int32 status = JorvHal_chrusSetConfig(instObj->halHandle[m], &chObj->chrusHalCfg,
                                                    ovlyOf(instObj, descMem, m));
        if (JORV_SOK != status) {
            JORV_ERRPRINT("CHRUS(%d) HAL Config Overlay Failed!!\n", static_cast<int>(m));
            return status;
        }
    }
    if ((NULL != instObj->halHandle[JCORE_DEI_DEI_IDX]) && (TRUE != instObj->isHqDei)) {
        const Int32 status = JorvHal_deiSetConfig(instObj->halHandle[JCORE_DEI_DEI_IDX], &chObj->deiHalCfg,
                                                  ovlyOf(instObj, descMem, JCORE_DEI_DEI_IDX));
        if (JORV_SOK != status) {
            JORV_ERRPRINT("DEIM HAL Config Overlay Failed!!\n");
            return status;
        }
    }
    if (NULL != instObj->halHandle[JCORE_DEI_SC_IDX]) {
        const Int32 status = JorvHal_scSetConfig(instObj->halHandle[JCORE_DEI_SC_IDX], &chObj->scHalCfg,
                                                 ovlyOf(instObj, descMem, JCORE_DEI_SC_IDX));
        if (JORV_SOK != status) {
            JORV_ERRPRINT("SCALAR HAL Config Overlay Failed!!\n");
            return status;
        }
    }
    return JORV_SOK;
}

// Entry point for register programming: checks the channel, prepares the overlays if a descriptor
// set is given, then lets jcoreDeiProgramReg fill in the values.
Int32 Jcore_deiProgramReg(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != hObj->instObj);
    Int32 status = checkChannel(hObj, chNum);
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    if (TRUE != chObj->state.isParamsSet) {
        JORV_ERRPRINT("Set the parameter before programming the overlay memory!!\n");
        return TRLX_EFAIL;
    }
    // Without a descriptor set there is nothing to create, and jcoreDeiProgramReg runs with NULL
    // overlays.
    if (NULL != descMem) {
        // Shadow memory may be missing only when the channel's descriptor information says that no
        // shadow overlay is needed.
        JORV_assert((0u == chObj->descInfo.shadowOvlySize) || (NULL != descMem->shadowOvlyMem));
        for (UInt32 m = 0u; m < JCORE_DEI_MAX_HAL; m++) {
            if ((NULL == instObj->halHandle[m]) || (NULL == instObj->createCfgOvly[m])) {
                continue;
            }
            // Each overlay is created at the same offset where jcoreDeiProgramReg then places the
            // channel's values, so creation comes first.
            status = instObj->createCfgOvly[m](instObj->halHandle[m], ovlyOf(instObj, descMem, m));
            if (JORV_SOK != status) {
                JORV_ERRPRINT("HAL Create Overlay Failed for HAL Id: %d!!\n", static_cast<int>(m));
                return status;
            }
        }
    }
    return jcoreDeiProgramReg(instObj, chObj, descMem);
}

// Sets the frame-start event either directly on the channels or, when the set has non-shadow
// overlay memory, through an overlay of the client registers. The parameters must be set first,
// because both the required slots and the line mode are derived from them.
Int32 Jcore_deiSetFsEvent(Jcore_Handle handle, UInt32 chNum, JorvHal_VpdmaFSEvent fsEvent,
                          const Jcore_DescMem *descMem)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != hObj->instObj);
    const Int32 status = checkChannel(hObj, chNum);
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    if (TRUE != chObj->state.isParamsSet) {
        JORV_ERRPRINT("Set the parameter before setting the frame start event!!\n");
        return TRLX_EFAIL;
    }
    if ((NULL == descMem) || (NULL == descMem->nonShadowOvlyMem)) {
        // Covers the slots before the first output that the channel really uses and that have a
        // valid channel on this instance, all with line mode 0.
        for (UInt32 s = 0u; s < JCORE_DEI_DESC_FIRST_OUT; s++) {
            if ((TRUE == chObj->isDescReq[s]) && (JORVHAL_VPDMA_CHANNEL_INVALID != instObj->vpdmaCh[s])) {
                JorvHal_vpdmaSetFrameStartEvent(instObj->vpdmaCh[s], fsEvent, JORVHAL_VPDMA_LM_0, NULL, 0u);
            }
        }
        // Follows the loop above on purpose: these slots may have just received line mode 0, and
        // the 4:2:2 chroma ones must end up with line mode 1.
        for (UInt32 k = 0u; k < instObj->numFsEvtReg; k++) {
            JorvHal_vpdmaSetFrameStartEvent(instObj->vpdmaCh[deiSlotOfFsReg(k)], fsEvent, lineModeOf(chObj, k), NULL,
                                            0u);
        }
        return JORV_SOK;
    }
    // The overlay has to exist before the events are written into it at their virtual offsets. It
    // covers just the numFsEvtReg registers collected at initialisation.
    const Int32 st = JorvHal_vpdmaCreateRegOverlay(instObj->fsRegOffset, instObj->numFsEvtReg,
                                                   descMem->nonShadowOvlyMem);
    if (JORV_SOK != st) {
        JORV_ERRPRINT("Create Overlay Failed for VPDMA FS Event Reg!!\n");
        return st;
    }
    for (UInt32 k = 0u; k < instObj->numFsEvtReg; k++) {
        JorvHal_vpdmaSetFrameStartEvent(instObj->vpdmaCh[deiSlotOfFsReg(k)], fsEvent, lineModeOf(chObj, k),
                                        descMem->nonShadowOvlyMem, instObj->fsVirRegOffset[k]);
    }
    return JORV_SOK;
}

// Dispatches a command; the type args is cast to depends on cmd alone, so a caller passing the
// wrong structure is not detected.
Int32 Jcore_deiControl(Jcore_Handle handle, UInt32 cmd, Ptr args)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != hObj->instObj);
    const UInt32 hq = hObj->instObj->isHqDei;
    switch (cmd) {
    case JCORE_CMD_GET_DEIHQ_ADV_CFG:
    case JCORE_CMD_SET_DEIHQ_ADV_CFG:
        if (TRUE == hq) {
            return JORV_SOK;
        }
        JORV_ERRPRINT("IOCTL not supported for this instance\n");
        return TRLX_EUNSUPPORTED_CMD;
    case JCORE_CMD_GET_DEI_ADV_CFG:
    case JCORE_CMD_SET_DEI_ADV_CFG:
        if (TRUE == hq) {
            JORV_ERRPRINT("IOCTL not supported for this instance\n");
            return TRLX_EUNSUPPORTED_CMD;
        }
        return deiAdvCfg(hObj, cmd, static_cast<Jorv_DeiRdWrAdvCfg *>(args));
    case JCORE_CMD_GET_SC_ADV_CFG:
    case JCORE_CMD_SET_SC_ADV_CFG:
        return scAdvCfg(hObj, cmd, static_cast<const Jcore_ScCfgParams *>(args));
    case JCORE_CMD_GET_LAYOUT_WIN:
        // The layout lookup is passed as a function, which lets the shared helper turn a layout id
        // into this core's layout object.
        return jcoreGetLayoutWin(hObj, static_cast<Jcore_LayoutWin *>(args), jcoreDeiGetLayoutObj);
    default:
        break;
    }
    JORV_ERRPRINT("Unsupported IOCTL\n");
    return TRLX_EUNSUPPORTED_CMD;
}

// Builds the scaler's coefficient overlays. The channel serves only as a gate, as it must exist
// and have parameters; the coefficients themselves come from coeffPrms and not from the channel's
// scaler configuration.
Int32 Jcore_deiProgramScCoeff(Jcore_Handle handle, UInt32 chNum, Jcore_ScCoeffParams *coeffPrms)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != coeffPrms);
    JORV_assert(NULL != hObj->instObj);
    const Int32 status = checkChannel(hObj, chNum);
    if (JORV_SOK != status) {
        return status;
    }
    if (TRUE != hObj->chObjs[chNum]->state.isParamsSet) {
        JORV_ERRPRINT("Set the parameter before programming the overlay memory!!\n");
        return TRLX_EFAIL;
    }
    JorvHal_Handle sc = hObj->instObj->halHandle[JCORE_DEI_SC_IDX];
    if (NULL == sc) {
        JORV_ERRPRINT("Scalar is not present to be programmed!!\n");
        return TRLX_EFAIL;
    }
    // Without a user table, the horizontal and vertical set numbers select the coefficients; with
    // one, those numbers are ignored. Either way the three memory pointers are passed by address,
    // so the call can change them in the caller's structure.
    if (NULL == coeffPrms->userCoeffPtr) {
        JorvHal_ScCoeffConfig cfg = {coeffPrms->hScalingSet, coeffPrms->vScalingSet};
        return JorvHal_scCreateCoeffOvly(sc, &cfg, &coeffPrms->horzCoeffMemPtr, &coeffPrms->vertCoeffMemPtr,
                                         &coeffPrms->vertBilinearCoeffMemPtr);
    }
    return JorvHal_scCreateUserCoeffOvly(sc, static_cast<const Jorv_ScCoeff *>(coeffPrms->userCoeffPtr),
                                         &coeffPrms->horzCoeffMemPtr, &coeffPrms->vertCoeffMemPtr,
                                         &coeffPrms->vertBilinearCoeffMemPtr);
}

// Unlike the programming calls, this one insists on a descriptor set with shadow memory, because
// the scaler's part of the overlay is handed over together with the channel's scHalCfg.
Int32 Jcore_deiGetScFactorConfig(Jcore_Handle handle, UInt32 chNum, JorvHal_ScFactorConfig *scFactorConfig,
                                 const Jcore_DescMem *descMem)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != scFactorConfig);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != descMem->shadowOvlyMem);
    const Int32 status = checkChannel(hObj, chNum);
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    JorvHal_Handle sc = instObj->halHandle[JCORE_DEI_SC_IDX];
    if (NULL == sc) {
        JORV_ERRPRINT("Scalar is not present to get the scaling factor!!\n");
        return TRLX_EFAIL;
    }
    return JorvHal_scGetScFactorConfig(sc, &hObj->chObjs[chNum]->scHalCfg, scFactorConfig,
                                       ovlyOf(instObj, descMem, JCORE_DEI_SC_IDX));
}
