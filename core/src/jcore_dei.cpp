/*
 * Deinterlacer core: initialisation, instances, handles and channels, the
 * parameter check, setParams and getParams; the field state, descriptor
 * needs, descriptors of one set and the per-frame and per-request patches
 * (input frame, context buffers, interpolation mode) with run-time changes;
 * the binding of the chroma up-samplers, deinterlacer and scaler, register
 * programming, frame-start events, control commands and coefficients.
 *
 * The check refuses everything a lower layer would assert on or truncate
 * (line strides off the 16-byte grid, sizes beyond the deinterlacer's 11-bit
 * fields, a scaler configuration the scaler rejects, deinterlacing on a path
 * without a deinterlacer), so that an accepted channel never fails later,
 * half programmed. Extra descriptors (zero-size, dummy, sync and abort) go
 * two to a 32-byte slot, each slot through its own pointer.
 */
#include "core/src/jcore_deiPriv.h"
#include "core/src/jcore_objs.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"
#include "core/src/jcore_scAdv.h"
#include "core/src/jcore_platform.h"

Jcore_DeiInstObj DeiInstObjects[JCORE_DEI_NUM_INST];
Jcore_DeiPoolObj JcoreDeiPoolObjs;
Jcore_Property JcoreDeiProperty;

namespace {

void chRange(const Jcore_DeiHandleObj *hObj, UInt32 chNum, UInt32 *first, UInt32 *last)
{
    if (TRUE == hObj->perChCfg) {
        *first = chNum;
        *last = chNum + 1u;
    } else {
        *first = 0u;
        *last = hObj->numCh;
    }
}

void setDefaultFmt(TRLX_Format *fmt, UInt32 ch)
{
    fmt->channelNum = ch;
    fmt->width = JCORE_DEI_DEFAULT_WIDTH;
    fmt->height = JCORE_DEI_DEFAULT_HEIGHT;
    fmt->pitch[0] = JCORE_DEI_DEFAULT_WIDTH * 2u;
    fmt->fieldMerged[0] = FALSE;
    fmt->dataFormat = TRLX_DF_YUV422I_YUYV;
    fmt->scanFormat = TRLX_SF_PROGRESSIVE;
    fmt->bpp = TRLX_BPP_BITS16;
    fmt->reserved = NULL;
}

void setChDefaults(Jcore_DeiChObj *chObj, UInt32 ch)
{
    JorvUtils_memset(chObj, 0u, sizeof(*chObj));
    Jcore_DeiParams *p = &chObj->corePrms;
    p->frameWidth = JCORE_DEI_DEFAULT_WIDTH;
    p->frameHeight = JCORE_DEI_DEFAULT_HEIGHT;
    p->secScanFmt = TRLX_SF_PROGRESSIVE;
    p->memType = JORV_VPDMA_MT_NONTILEDMEM;
    setDefaultFmt(&p->fmt, ch);
    setDefaultFmt(&p->inFmtFldN_1, ch);
    p->deiHqCtxMode = JORV_DEIHQ_CTXMODE_DRIVER_ALL;
    p->deiHqCfg.bypass = TRUE;
    p->deiHqCfg.inpMode = JORV_DEIHQ_EDIMODE_EDI_LARGE_WINDOW;
    p->deiHqCfg.tempInpEnable = TRUE;
    p->deiHqCfg.tempInpChromaEnable = TRUE;
    p->deiHqCfg.fldMode = JORV_DEIHQ_FLDMODE_5FLD;
    p->deiHqCfg.lcModeEnable = TRUE;
    p->deiHqCfg.mvstmEnable = TRUE;
    p->deiHqCfg.snrEnable = TRUE;
    p->deiHqCfg.chromaEdiEnable = TRUE;
    p->deiCfg.bypass = TRUE;
    p->deiCfg.inpMode = JORV_DEI_EDIMODE_LUMA_CHROMA;
    p->deiCfg.tempInpEnable = TRUE;
    p->deiCfg.tempInpChromaEnable = TRUE;
    p->scCfg.bypass = TRUE;
    p->cropCfg.cropWidth = JCORE_DEI_DEFAULT_WIDTH;
    p->cropCfg.cropHeight = JCORE_DEI_DEFAULT_HEIGHT;
    p->tarWidth = JCORE_DEI_DEFAULT_WIDTH;
    p->tarHeight = JCORE_DEI_DEFAULT_HEIGHT;
}

/* Pitch rules of one buffer format against a width (rules 2 and 3, and the
 * 16-byte grid of the descriptor layer). */
Int32 checkPitches(const TRLX_Format *fmt, UInt32 width)
{
    Int32 retVal = JORV_SOK;
    UInt32 planes = 0u;
    if (TRLX_DF_YUV422I_YUYV == fmt->dataFormat) {
        if (fmt->pitch[0] < (width * 2u)) {
            JORV_ERRPRINT("Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(fmt->pitch[0]),
                          static_cast<int>(width * 2u));
            retVal = TRLX_EINVALID_PARAMS;
        }
        planes = 1u;
    } else if ((TRLX_DF_YUV420SP_UV == fmt->dataFormat) || (TRLX_DF_YUV422SP_UV == fmt->dataFormat)) {
        if (fmt->pitch[0] < width) {
            JORV_ERRPRINT("Y Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(fmt->pitch[0]),
                          static_cast<int>(width));
            retVal = TRLX_EINVALID_PARAMS;
        }
        if (fmt->pitch[1] < width) {
            JORV_ERRPRINT("CbCr Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(fmt->pitch[1]),
                          static_cast<int>(width));
            retVal = TRLX_EINVALID_PARAMS;
        }
        planes = 2u;
    }
    for (UInt32 pl = 0u; pl < planes; pl++) {
        if (0u != (fmt->pitch[pl] % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
            JORV_ERRPRINT("Pitch (%d) of plane %d not a multiple of %d bytes!!\n", static_cast<int>(fmt->pitch[pl]),
                          static_cast<int>(pl), static_cast<int>(JORVHAL_VPDMA_LINE_STRIDE_ALIGN));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    return retVal;
}

Int32 jcoreDeiFreeChObjs(Jcore_DeiHandleObj *hObj, UInt32 numCh)
{
    return jcoreFreeChObjs<JCORE_DEI_MAX_LAYOUTS>(hObj, numCh, JcoreDeiPoolObjs, jcoreDeiFreeFreeCh);
}

Int32 jcoreDeiFreeHandleObj(Jcore_DeiHandleObj *hObj)
{
    return jcoreFreeHandle(hObj, JcoreDeiPoolObjs.lockSem);
}

void jcoreDeiDeInitObjs(void)
{
    for (UInt32 i = 0u; i < JCORE_DEI_NUM_INST; i++) {
        Jcore_DeiInstObj *instObj = &DeiInstObjects[i];
        instObj->numHandle = 0u;
        instObj->curMode = JCORE_OPMODE_INVALID;
        instObj->instId = 0u;
        JorvUtils_memset(instObj->halHandle, 0u, sizeof(instObj->halHandle));
        JorvUtils_memset(instObj->halShadowOvlySize, 0u, sizeof(instObj->halShadowOvlySize));
        JorvUtils_memset(instObj->ovlyOffset, 0u, sizeof(instObj->ovlyOffset));
    }
    if (NULL != JcoreDeiPoolObjs.lockSem) {
        Semaphore_delete(&JcoreDeiPoolObjs.lockSem);
        JcoreDeiPoolObjs.lockSem = NULL;
    }
}

Int32 jcoreDeiInit(UInt32 numInst, const Jcore_DeiInitParams *initPrms)
{
    for (UInt32 i = 0u; i < numInst; i++) {
        /* The high-quality variant has no module binding in this build. */
        if (TRUE == initPrms[i].isHqDei) {
            JORV_ERRPRINT("High-quality deinterlacer instance %d not supported!!\n",
                          static_cast<int>(initPrms[i].instId));
            return TRLX_EINVALID_PARAMS;
        }
        if (initPrms[i].maxHandle > JCORE_DEI_MAX_HANDLES) {
            JORV_ERRPRINT("Instance %d offers more than %d handles!!\n", static_cast<int>(initPrms[i].instId),
                          static_cast<int>(JCORE_DEI_MAX_HANDLES));
            return TRLX_EINVALID_PARAMS;
        }
    }
    JorvUtils_initPool(&JcoreDeiPoolObjs.chPoolPrm, JcoreDeiPoolObjs.chMemPool, JCORE_DEI_NUM_CH_OBJS,
                       sizeof(Jcore_DeiChObj), JcoreDeiPoolObjs.chMemFlag);
    JorvUtils_initPool(&JcoreDeiPoolObjs.mInfoPoolPrm, JcoreDeiPoolObjs.mInfoMemPool, JCORE_DEI_NUM_MOSAIC_OBJS,
                       sizeof(Jcore_DeiMosaicInfo), JcoreDeiPoolObjs.mInfoMemFlag);
    JcoreDeiPoolObjs.lockSem = Semaphore_create(1, NULL);
    if (NULL == JcoreDeiPoolObjs.lockSem) {
        JORV_ERRPRINT("Sem create failed!!\n");
        return TRLX_EALLOC;
    }
    for (UInt32 i = 0u; i < JCORE_DEI_NUM_INST; i++) {
        Jcore_DeiInstObj *instObj = &DeiInstObjects[i];
        JorvUtils_memset(instObj, 0u, sizeof(*instObj));
        instObj->curMode = JCORE_OPMODE_INVALID;
        instObj->numDescPerWindow = JCORE_DEI_NUM_DESC_PER_WINDOW;
        for (UInt32 s = 0u; s < JCORE_DEI_NUM_DESC; s++) {
            instObj->vpdmaCh[s] = JORVHAL_VPDMA_CHANNEL_INVALID;
        }
        if (i >= numInst) {
            continue;
        }
        instObj->instId = initPrms[i].instId;
        instObj->numHandle = initPrms[i].maxHandle;
        instObj->isHqDei = initPrms[i].isHqDei;
        instObj->vpdmaPath = initPrms[i].vpdmaPath;
        for (UInt32 s = 0u; s < JCORE_DEI_NUM_DESC; s++) {
            instObj->vpdmaCh[s] = initPrms[i].vpdmaCh[s];
        }
        jcoreDeiInitHalParams(instObj, &initPrms[i]);
    }
    return JORV_SOK;
}

/* ----------------------------------------------------------- operations */

Int32 Jcore_deiGetProperty(Jcore_Handle handle, Jcore_Property *property)
{
    JORV_assert(NULL != property);
    JorvUtils_memcpy(property, &JcoreDeiProperty, sizeof(*property));
    if (NULL != handle) {
        const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
        if ((NULL != hObj->instObj) && (TRUE == hObj->instObj->isHqDei)) {
            property->name = JCORE_TYPE_DEI_HQ;
        }
    }
    return JORV_SOK;
}

Jcore_Handle Jcore_deiOpen(UInt32 instId, Jcore_OpMode mode, UInt32 numCh, UInt32 perChCfg)
{
    JORV_assert((JCORE_OPMODE_DISPLAY == mode) || (JCORE_OPMODE_MEMORY == mode));
    JORV_assert((numCh >= 1u) && (numCh <= JCORE_DEI_MAX_CHANNELS));
    JORV_assert((JCORE_OPMODE_DISPLAY != mode) || (numCh <= JCORE_MAX_DISPLAY_CH));

    /* Display mode is exclusive; memory mode is shared by memory-mode opens only. */
    Jcore_DeiHandleObj *hObj = jcoreTakeHandle<Jcore_DeiInstObj, Jcore_DeiHandleObj>(
        DeiInstObjects, JCORE_DEI_NUM_INST, JcoreDeiPoolObjs.lockSem, instId, mode, JCORE_OPMODE_DISPLAY);
    if (NULL == hObj) {
        JORV_ERRPRINT("Handle allocation failed!!\n");
        return NULL;
    }
    for (UInt32 ch = 0u; ch < numCh; ch++) {
        Jcore_DeiChObj *chObj =
            static_cast<Jcore_DeiChObj *>(JorvUtils_alloc(&JcoreDeiPoolObjs.chPoolPrm, sizeof(Jcore_DeiChObj)));
        if (NULL == chObj) {
            JORV_ERRPRINT("Channel Object memory alloc failed for channel %d!!\n", static_cast<int>(ch));
            (void)jcoreDeiFreeChObjs(hObj, ch);
            JORV_ERRPRINT("Channel allocation failed!!\n");
            (void)jcoreDeiFreeHandleObj(hObj);
            return NULL;
        }
        setChDefaults(chObj, ch);
        hObj->chObjs[ch] = chObj;
    }
    hObj->numCh = numCh;
    hObj->perChCfg = perChCfg;
    return hObj;
}

Int32 Jcore_deiClose(Jcore_Handle handle)
{
    Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    Int32 retVal = jcoreDeiFreeChObjs(hObj, hObj->numCh);
    const Int32 status = jcoreDeiFreeHandleObj(hObj);
    if (JORV_SOK == retVal) {
        retVal = status;
    }
    if (JORV_SOK != retVal) {
        JORV_ERRPRINT("Free memory failed!!\n");
    }
    return retVal;
}

Int32 Jcore_deiSetParams(Jcore_Handle handle, UInt32 chNum, const void *prms)
{
    Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    const Jcore_DeiParams *corePrms = static_cast<const Jcore_DeiParams *>(prms);
    JORV_assert(NULL != corePrms);
    JORV_assert(NULL != hObj->instObj);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const Int32 status = jcoreDeiCheckParams(hObj->instObj, corePrms);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Invalid Parameters!!\n");
        return status;
    }
    UInt32 first;
    UInt32 last;
    chRange(hObj, chNum, &first, &last);
    for (UInt32 ch = first; ch < last; ch++) {
        Jcore_DeiChObj *chObj = hObj->chObjs[ch];
        JORV_assert(NULL != chObj);
        JorvUtils_memcpy(&chObj->corePrms, corePrms, sizeof(*corePrms));
        jcoreDeiDeriveDescState(hObj->instObj, chObj);
        chObj->state.isParamsSet = TRUE;
    }
    return JORV_SOK;
}

Int32 Jcore_deiGetParams(Jcore_Handle handle, UInt32 chNum, void *prms)
{
    Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != prms);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    JORV_assert(NULL != hObj->chObjs[chNum]);
    JorvUtils_memcpy(prms, &hObj->chObjs[chNum]->corePrms, sizeof(Jcore_DeiParams));
    return JORV_SOK;
}

} // namespace

/* -------------------------------------------------------- common, shared */

UInt32 jcoreDeiIsDummyNeeded(const Jcore_DeiParams *p)
{
    return ((TRUE == Jcore_spanFallsShort(p->startX, p->fmt.width, p->frameWidth)) ||
            (TRUE == Jcore_spanFallsShort(p->startY, p->fmt.height, p->frameHeight)))
               ? TRUE
               : FALSE;
}

Jcore_DeiMosaicInfo *jcoreDeiGetLayoutObj(const Jcore_DeiChObj *chObj, UInt32 layoutId)
{
    JORV_assert(NULL != chObj);
    if ((layoutId < JCORE_START_VALID_LAYOUT_ID) || (layoutId > JCORE_DEI_MAX_LAYOUTS)) {
        return NULL;
    }
    return chObj->mInfo[layoutId - JCORE_START_VALID_LAYOUT_ID];
}


Int32 jcoreDeiFreeFreeCh(Jcore_DeiInstObj *instObj, const Jcore_DeiMosaicInfo *mInfo)
{
    return jcoreFreeFreeCh(instObj, mInfo, JCORE_DEI_MAX_LAYOUTS, JcoreDeiPoolObjs.lockSem);
}

Int32 jcoreDeiCheckParams(const Jcore_DeiInstObj *instObj, const Jcore_DeiParams *corePrms)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != corePrms);
    const Jcore_DeiParams *p = corePrms;
    const TRLX_Format *fmt = &p->fmt;
    const UInt32 width = fmt->width;
    const UInt32 height = fmt->height;
    const UInt32 hasDei = (NULL != instObj->halHandle[JCORE_DEI_DEI_IDX]) ? TRUE : FALSE;
    Int32 retVal = JORV_SOK;

    const UInt32 df = fmt->dataFormat;
    if ((TRLX_DF_YUV422I_YUYV != df) && (TRLX_DF_YUV420SP_UV != df) && (TRLX_DF_YUV422SP_UV != df)) {
        JORV_ERRPRINT("Data format (%d) not supported!!\n", static_cast<int>(df));
        retVal = TRLX_EINVALID_PARAMS;
    }
    if (JORV_SOK != checkPitches(fmt, width)) {
        retVal = TRLX_EINVALID_PARAMS;
    }
    if ((0u != (width & 1u)) || (0u != (p->startX & 1u))) {
        JORV_ERRPRINT("Width(%d)/StartX(%d) can't be odd!!\n", static_cast<int>(width), static_cast<int>(p->startX));
        retVal = TRLX_EINVALID_PARAMS;
    }
    if (FALSE == hasDei) {
        if ((TRLX_SF_INTERLACED == fmt->scanFormat) && (TRLX_SF_PROGRESSIVE == p->secScanFmt)) {
            JORV_ERRPRINT("Interlaced to progressive is not supported for this instance \n");
            retVal = TRLX_EINVALID_PARAMS;
        }
        if ((TRLX_SF_PROGRESSIVE == fmt->scanFormat) && (TRLX_SF_INTERLACED == p->secScanFmt)) {
            JORV_ERRPRINT("progressive to interlaced is not supported for this instance \n");
            retVal = TRLX_EINVALID_PARAMS;
        }
        /* Without a deinterlacer there are no previous-field or motion channels. */
        if ((FALSE == instObj->isHqDei) && (1u != p->deiCfg.bypass)) {
            JORV_ERRPRINT("Deinterlacing is not supported for this instance!!\n");
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    if (TRLX_DF_YUV420SP_UV == df) {
        if ((TRLX_SF_INTERLACED == fmt->scanFormat) && (JCORE_OPMODE_DISPLAY == instObj->curMode)) {
            if ((0u != (height & 3u)) || (0u != (p->startY & 3u))) {
                JORV_ERRPRINT("Height(%d)/StartY(%d) should be multiple of 4 for YUV420 format in display mode!!\n",
                              static_cast<int>(height), static_cast<int>(p->startY));
                retVal = TRLX_EINVALID_PARAMS;
            }
        } else if ((0u != (height & 1u)) || (0u != (p->startY & 1u))) {
            JORV_ERRPRINT("Height(%d)/StartY(%d) can't be odd for YUV420 format!!\n", static_cast<int>(height),
                          static_cast<int>(p->startY));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    if (TRUE != Jcore_spanFits(p->startX, width, p->frameWidth)) {
        JORV_ERRPRINT("Frame Width (%u) less than Width + HOffset (%u)!!\n", static_cast<unsigned>(p->frameWidth),
                      static_cast<unsigned>(Jcore_spanEnd(p->startX, width)));
        retVal = TRLX_EINVALID_PARAMS;
    }
    if (TRUE != Jcore_spanFits(p->startY, height, p->frameHeight)) {
        JORV_ERRPRINT("Frame Height (%u) less than Height + VOffset (%u)!!\n", static_cast<unsigned>(p->frameHeight),
                      static_cast<unsigned>(Jcore_spanEnd(p->startY, height)));
        retVal = TRLX_EINVALID_PARAMS;
    }
    if (JORV_DEIHQ_CTXMODE_APP_N_1 == p->deiHqCtxMode) {
        const TRLX_Format *n1 = &p->inFmtFldN_1;
        if ((n1->width != width) || (n1->height != height)) {
            JORV_ERRPRINT("N-1 field width/height not same as in width/height!!\n");
            retVal = TRLX_EINVALID_PARAMS;
        }
        if ((TRLX_DF_YUV422I_YUYV != n1->dataFormat) && (TRLX_DF_YUV422SP_UV != n1->dataFormat)) {
            JORV_ERRPRINT("Data format (%d) not supported for N-1 field buffer!!\n",
                          static_cast<int>(n1->dataFormat));
            retVal = TRLX_EINVALID_PARAMS;
        }
        if (JORV_SOK != checkPitches(n1, width)) {
            retVal = TRLX_EINVALID_PARAMS;
        }
        if (TRLX_SF_INTERLACED != n1->scanFormat) {
            JORV_ERRPRINT("N-1 field should be interlaced scan format!!\n");
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    if (TRUE == instObj->isHqDei) {
        if ((TRUE == p->deiHqCfg.bypass) && (TRUE == p->deiHqCfg.tnrEnable) &&
            (TRLX_SF_PROGRESSIVE == fmt->scanFormat) && (TRUE == p->comprEnable[0])) {
            JORV_ERRPRINT("Enabling of compression not supported in progressive TNR mode\n");
            return TRLX_EINVALID_PARAMS;
        }
    }
    /* What the deinterlacer module can hold: 11-bit sizes, and temporal
     * chroma interpolation only with temporal interpolation. */
    if ((TRUE == hasDei) && (FALSE == instObj->isHqDei)) {
        const UInt32 deiHeight = ((JCORE_OPMODE_DISPLAY == instObj->curMode) && (TRLX_SF_INTERLACED == fmt->scanFormat))
                                     ? (p->frameHeight >> 1)
                                     : p->frameHeight;
        /* 64 bits: a doubled host height must not wrap below the limit. */
        const UInt64 deiFrame = ((TRLX_SF_INTERLACED == fmt->scanFormat) && (1u != p->deiCfg.bypass))
                                    ? (static_cast<UInt64>(deiHeight) * 2u)
                                    : deiHeight;
        if ((p->frameWidth > JORVHAL_DEI_MAX_DEI_WIDTH) || (deiFrame > JORVHAL_DEI_MAX_DEI_HEIGHT)) {
            JORV_ERRPRINT("Frame (%d x %d) larger than the deinterlacer takes!!\n", static_cast<int>(p->frameWidth),
                          static_cast<int>(deiFrame));
            retVal = TRLX_EINVALID_PARAMS;
        }
        if ((TRUE != p->deiCfg.tempInpEnable) && (FALSE != p->deiCfg.tempInpChromaEnable)) {
            JORV_ERRPRINT("Temporal chroma interpolation needs temporal interpolation!!\n");
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    if (JORV_SOK != retVal) {
        return retVal;
    }
    const Int32 status = JorvHal_vpdmaIsValidSize(instObj->vpdmaPath, df,
                                                  static_cast<JorvHal_VpdmaMemoryType>(p->memType & 1u), width, height);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Wrong Input Size!!\n");
        return status;
    }
    /* A scaler in use must accept the configuration the channel derives. */
    if ((NULL != instObj->halHandle[JCORE_DEI_SC_IDX]) && (TRUE != p->scCfg.bypass)) {
        JorvHal_ScConfig scCfg = {};
        jcoreDeiDeriveScCfg(instObj, p, (1u != p->deiCfg.bypass) ? TRUE : FALSE, &scCfg);
        if (JORV_SOK != JorvHal_scCheckConfig(&scCfg)) {
            JORV_ERRPRINT("Scaler configuration not supported!!\n");
            return TRLX_EINVALID_PARAMS;
        }
    }
    return JORV_SOK;
}

const Jcore_Ops DeiCoreOps = {
    Jcore_deiGetProperty,
    Jcore_deiOpen,
    Jcore_deiClose,
    NULL,                      /* setFormat */
    NULL,                      /* getFormat */
    NULL,                      /* setMultiWinCfg */
    Jcore_deiCreateLayout,
    Jcore_deiDeleteLayout,
    Jcore_deiGetDescInfo,
    Jcore_deiSetFsEvent,
    Jcore_deiSetParams,
    Jcore_deiGetParams,
    Jcore_deiControl,
    Jcore_deiProgramDesc,
    Jcore_deiProgramReg,
    Jcore_deiUpdateDesc,
    Jcore_deiUpdateMultiDesc,
    Jcore_deiGetDeiCtxInfo,
    Jcore_deiUpdateContext,
    Jcore_deiUpdateRtMem,
    Jcore_deiProgramScCoeff,
    Jcore_deiUpdateMode,
    Jcore_deiGetScFactorConfig,
};

Int32 Jcore_deiInit(UInt32 numInst, const Jcore_DeiInitParams *initPrms)
{
    JORV_assert(NULL != initPrms);
    JORV_assert(numInst <= JCORE_DEI_NUM_INST);
    JcoreDeiProperty.numInstance = 0u;
    const Int32 status = jcoreDeiInit((numInst <= JCORE_DEI_NUM_INST) ? numInst : JCORE_DEI_NUM_INST, initPrms);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Init Failed!!\n");
        jcoreDeiDeInitObjs();
        return status;
    }
    JcoreDeiProperty.numInstance = JCORE_DEI_NUM_INST;
    JcoreDeiProperty.name = JCORE_TYPE_DEI;
    JcoreDeiProperty.type = JCORE_TYPE_INPUT;
    JcoreDeiProperty.internalContext = TRUE;
    return JORV_SOK;
}

Int32 Jcore_deiDeInit(void)
{
    jcoreDeiDeInitObjs();
    JcoreDeiProperty.numInstance = 0u;
    return JORV_SOK;
}

/* ------------------------------------------------------------ field state and descriptors */

namespace {

UInt32 align16(UInt32 v) { return (v + 15u) & ~15u; }

UInt32 hasCh(const Jcore_DeiInstObj *instObj, UInt32 slot)
{
    return (JORVHAL_VPDMA_CHANNEL_INVALID != instObj->vpdmaCh[slot]) ? TRUE : FALSE;
}

UInt32 hasCurOut(const Jcore_DeiInstObj *instObj)
{
    return ((TRUE == hasCh(instObj, JCORE_DEI_DESC_CUR_OUT0_LUMA)) &&
            (TRUE == hasCh(instObj, JCORE_DEI_DESC_CUR_OUT0_CHROMA)))
               ? TRUE
               : FALSE;
}

JorvHal_VpdmaDataDescPrio prioOf(const Jcore_DeiInstObj *instObj)
{
    return (JCORE_OPMODE_DISPLAY == instObj->curMode) ? JORVHAL_VPDMA_DATADESCPRIO_1 : JORVHAL_VPDMA_DATADESCPRIO_7;
}

void mark(Jcore_DeiChObj *chObj, UInt32 slot, UInt32 dummy)
{
    chObj->isDescReq[slot] = TRUE;
    chObj->isDescDummy[slot] = dummy;
}

void resetState(Jcore_DeiChObj *chObj)
{
    for (UInt32 s = 0u; s < JCORE_DEI_NUM_DESC; s++) {
        chObj->isDescReq[s] = FALSE;
        chObj->isDescDummy[s] = TRUE;
    }
    JorvUtils_memset(&chObj->ctxInfo, 0u, sizeof(chObj->ctxInfo));
}

/* Data types of the luma and chroma descriptors of a format; FALSE for a
 * format the path cannot read. */
Bool dataTypes(UInt32 dataFormat, JorvHal_VpdmaChanDT dt[2], UInt32 *is420)
{
    *is420 = FALSE;
    switch (dataFormat) {
    case TRLX_DF_YUV422I_YUYV:
        dt[0] = JORVHAL_VPDMA_CHANDT_YC422;
        dt[1] = JORVHAL_VPDMA_CHANDT_YC422;
        return TRUE;
    case TRLX_DF_YUV422SP_UV:
        dt[0] = JORVHAL_VPDMA_CHANDT_Y422;
        dt[1] = JORVHAL_VPDMA_CHANDT_C422;
        return TRUE;
    case TRLX_DF_YUV420SP_UV:
        dt[0] = JORVHAL_VPDMA_CHANDT_Y420;
        dt[1] = JORVHAL_VPDMA_CHANDT_C420;
        *is420 = TRUE;
        return TRUE;
    default:
        return FALSE;
    }
}

/* Previous fields are read in the semi-planar layout the path writes, when
 * it writes them itself. */
UInt32 prevFldFormat(const Jcore_DeiInstObj *instObj, const Jcore_DeiParams *p)
{
    return (TRUE == hasCurOut(instObj)) ? static_cast<UInt32>(TRLX_DF_YUV422SP_UV) : p->fmt.dataFormat;
}

/* The n-th 16-byte descriptor of a group that starts at extra slot base. */
Ptr halfSlot(const Jcore_DescMem *descMem, UInt32 base, UInt32 n)
{
    Ptr slot = descMem->multiWinDataDesc[base + (n / 2u)];
    JORV_assert(NULL != slot);
    return static_cast<UInt8 *>(slot) + ((n % 2u) * JORVHAL_VPDMA_CTRL_DESC_SIZE);
}

Int32 create(Ptr desc, const JorvHal_VpdmaInDescParams *prms)
{
    JORV_assert(NULL != desc);
    const Int32 status = JorvHal_vpdmaCreateInBoundDataDesc(desc, prms);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
    }
    return status;
}

Int32 createOut(Ptr desc, const JorvHal_VpdmaOutDescParams *prms)
{
    JORV_assert(NULL != desc);
    const Int32 status = JorvHal_vpdmaCreateOutBoundDataDesc(desc, prms);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
    }
    return status;
}

/* ------------------------------------------------------------ writers */

Int32 jcoreDeiProgramDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const Jcore_DeiParams *p = &chObj->corePrms;
    const UInt32 n = instObj->numDescPerWindow;
    const UInt32 display = (JCORE_OPMODE_DISPLAY == instObj->curMode) ? TRUE : FALSE;
    JorvHal_VpdmaChanDT dt[2];
    UInt32 is420;
    if (FALSE == dataTypes(p->fmt.dataFormat, dt, &is420)) {
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 field = ((TRUE == display) && (TRLX_SF_INTERLACED == p->fmt.scanFormat)) ? TRUE : FALSE;
    JorvHal_VpdmaInDescParams prms[2] = {};
    for (UInt32 i = 0u; i < n; i++) {
        JorvHal_VpdmaInDescParams &r = prms[i];
        r.channel = instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + i];
        r.nextChannel = r.channel;
        r.dataType = dt[i];
        r.transWidth = static_cast<UInt16>(p->fmt.width);
        r.frameWidth = static_cast<UInt16>(p->frameWidth);
        r.startX = static_cast<UInt16>(p->startX);
        const UInt32 shift = ((TRUE == field) ? 1u : 0u) + (((TRUE == is420) && (1u == i)) ? 1u : 0u);
        r.transHeight = static_cast<UInt16>(p->fmt.height >> shift);
        r.frameHeight = static_cast<UInt16>(p->frameHeight >> shift);
        r.startY = static_cast<UInt16>(p->startY >> shift);
        r.lineSkip = ((TRUE == field) && (1u == p->fmt.fieldMerged[chObj->bufIndex[i]])) ? JORVHAL_VPDMA_LS_2
                                                                                          : JORVHAL_VPDMA_LS_1;
        r.lineStride = static_cast<UInt16>(p->fmt.pitch[chObj->bufIndex[i]]);
        r.notify = 0u;
        r.priority = prioOf(instObj);
        r.memType = static_cast<JorvHal_VpdmaMemoryType>(p->memType & 1u);
        r.is1DMem = FALSE;
        const Int32 status = create(descMem->inDataDesc[chObj->descOffset[JCORE_DEI_DESC_CUR_LUMA + i]], &r);
        if (JORV_SOK != status) {
            return status;
        }
    }
    if (TRUE == chObj->isDummyNeeded) {
        const UInt32 chromaFirst = jcoreZeroSizeChromaFirst();
        for (UInt32 i = 0u; i < n; i++) {
            JorvHal_VpdmaInDescParams r = prms[i];
            r.transWidth = 0u;
            r.transHeight = 0u;
            r.startX = r.frameWidth;
            r.startY = r.frameHeight;
            Ptr desc = descMem->multiWinDataDesc[(TRUE == chromaFirst) ? (n - 1u - i) : i];
            const Int32 status = create(desc, &r);
            if (JORV_SOK != status) {
                return status;
            }
            JorvHal_vpdmaSetAddress(desc, 0u, desc);
            JorvHal_vpdmaSetMosaicMode(desc, TRUE);
        }
    } else if ((TRUE == display) || (0u != chObj->numExtraDesc)) {
        /* Slots setParams announced stay in the set: without a zero-size
         * pair to hold (a memory-mode run-time change may remove it) they
         * hold dummies, never a stale pair. */
        for (UInt32 k = 0u; k < 2u * n; k++) {
            JorvHal_vpdmaCreateDummyDesc(halfSlot(descMem, 0u, k));
        }
    } else {
        return JORV_SOK;
    }
    if (TRUE == display) {
        for (UInt32 i = 0u; i < n; i++) {
            JorvHal_vpdmaCreateSOCHCtrlDesc(halfSlot(descMem, n, i), instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + i]);
            JorvHal_vpdmaCreateAbortCtrlDesc(halfSlot(descMem, n + (n / 2u), i),
                                             instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + i]);
        }
    }
    return JORV_SOK;
}

Int32 jcoreDeiProgramPrevFldDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj,
                                 const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const Jcore_DeiParams *p = &chObj->corePrms;
    UInt32 any = FALSE;
    for (UInt32 s = JCORE_DEI_DESC_FLD1_LUMA; s <= JCORE_DEI_DESC_FLD3_CHROMA; s++) {
        any |= chObj->isDescReq[s];
    }
    if (FALSE == any) {
        return JORV_SOK;
    }
    const UInt32 selfWritten = hasCurOut(instObj);
    JorvHal_VpdmaChanDT dt[2];
    UInt32 is420;
    if (FALSE == dataTypes(prevFldFormat(instObj, p), dt, &is420)) {
        return TRLX_EINVALID_PARAMS;
    }
    JorvHal_VpdmaInDescParams main[2] = {};
    const UInt32 fldHeight = (TRLX_SF_PROGRESSIVE == p->fmt.scanFormat) ? (p->fmt.height >> 1) : p->fmt.height;
    for (UInt32 c = 0u; c < 2u; c++) {
        JorvHal_VpdmaInDescParams &r = main[c];
        r.dataType = dt[c];
        r.transWidth = static_cast<UInt16>(p->fmt.width);
        r.frameWidth = r.transWidth;
        const UInt32 h = ((TRUE == is420) && (1u == c)) ? (fldHeight >> 1) : fldHeight;
        r.transHeight = static_cast<UInt16>(h);
        r.frameHeight = static_cast<UInt16>(h);
        r.lineStride = static_cast<UInt16>((TRUE == selfWritten) ? align16(p->fmt.width)
                                                                 : p->fmt.pitch[chObj->bufIndex[c]]);
        r.lineSkip = JORVHAL_VPDMA_LS_1;
        r.priority = prioOf(instObj);
        r.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
    }
    JorvHal_VpdmaInDescParams n1[2] = {main[0], main[1]};
    const UInt32 appN1 = (JORV_DEIHQ_CTXMODE_APP_N_1 == p->deiHqCtxMode) ? TRUE : FALSE;
    if (TRUE == appN1) {
        if (TRLX_DF_YUV422I_YUYV == p->inFmtFldN_1.dataFormat) {
            n1[0].dataType = JORVHAL_VPDMA_CHANDT_YC422;
            n1[1].dataType = JORVHAL_VPDMA_CHANDT_YC422;
            n1[0].lineStride = static_cast<UInt16>(p->inFmtFldN_1.pitch[0]);
            n1[1].lineStride = n1[0].lineStride;
        } else {
            n1[0].dataType = JORVHAL_VPDMA_CHANDT_Y422;
            n1[1].dataType = JORVHAL_VPDMA_CHANDT_C422;
            n1[0].lineStride = static_cast<UInt16>(p->inFmtFldN_1.pitch[0]);
            n1[1].lineStride = static_cast<UInt16>(p->inFmtFldN_1.pitch[1]);
        }
    }
    for (UInt32 f = 0u; f < JCORE_DEI_MAX_PREV_FLD; f++) {
        for (UInt32 c = 0u; c < 2u; c++) {
            const UInt32 slot = 2u * f + c;
            if (TRUE != chObj->isDescReq[slot]) {
                continue;
            }
            JorvHal_VpdmaInDescParams r = ((0u == f) && (TRUE == appN1)) ? n1[c] : main[c];
            r.channel = instObj->vpdmaCh[slot];
            r.nextChannel = r.channel;
            const Int32 status = create(descMem->inDataDesc[chObj->descOffset[slot]], &r);
            if (JORV_SOK != status) {
                return status;
            }
        }
    }
    return JORV_SOK;
}

/* Motion vectors (slots first..last in, outSlot out) and the motion history
 * share one record. */
Int32 programMv(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, const Jcore_DescMem *descMem,
                UInt32 first, UInt32 last, UInt32 outSlot)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const Jcore_DeiParams *p = &chObj->corePrms;
    JorvHal_VpdmaInDescParams r = {};
    r.dataType = JORVHAL_VPDMA_CHANDT_MV;
    r.transWidth = static_cast<UInt16>(p->fmt.width);
    r.frameWidth = r.transWidth;
    r.transHeight = static_cast<UInt16>(p->fmt.height);
    r.frameHeight = r.transHeight;
    r.lineStride = static_cast<UInt16>(align16(p->fmt.width / 2u));
    r.lineSkip = JORVHAL_VPDMA_LS_1;
    r.priority = prioOf(instObj);
    r.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
    for (UInt32 s = first; s <= last; s++) {
        if (TRUE != chObj->isDescReq[s]) {
            continue;
        }
        r.channel = instObj->vpdmaCh[s];
        r.nextChannel = r.channel;
        const Int32 status = create(descMem->inDataDesc[chObj->descOffset[s]], &r);
        if (JORV_SOK != status) {
            return status;
        }
    }
    if (TRUE == chObj->isDescReq[outSlot]) {
        JorvHal_VpdmaOutDescParams o = {};
        o.channel = instObj->vpdmaCh[outSlot];
        o.nextChannel = o.channel;
        o.dataType = JORVHAL_VPDMA_CHANDT_MV;
        o.lineStride = r.lineStride;
        o.lineSkip = JORVHAL_VPDMA_LS_1;
        o.priority = prioOf(instObj);
        o.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
        o.maxWidth = JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_UNLIMITED;
        o.maxHeight = JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_UNLIMITED;
        return createOut(descMem->outDataDesc[chObj->descOffset[outSlot]], &o);
    }
    return JORV_SOK;
}

Int32 jcoreDeiProgramCurOutDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj,
                                const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const Jcore_DeiParams *p = &chObj->corePrms;
    for (UInt32 f = 0u; f < JCORE_DEI_MAX_OUT_FLD; f++) {
        for (UInt32 c = 0u; c < 2u; c++) {
            const UInt32 slot = JCORE_DEI_DESC_CUR_OUT0_LUMA + 2u * f + c;
            if (TRUE != chObj->isDescReq[slot]) {
                continue;
            }
            JorvHal_VpdmaOutDescParams o = {};
            o.channel = instObj->vpdmaCh[slot];
            o.nextChannel = o.channel;
            o.dataType = (0u == c) ? JORVHAL_VPDMA_CHANDT_Y422 : JORVHAL_VPDMA_CHANDT_C422;
            o.lineStride = static_cast<UInt16>(align16(p->fmt.width));
            o.lineSkip = JORVHAL_VPDMA_LS_1;
            o.priority = prioOf(instObj);
            o.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
            o.maxWidth = JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_UNLIMITED;
            o.maxHeight = JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_UNLIMITED;
            const Int32 status = createOut(descMem->outDataDesc[chObj->descOffset[slot]], &o);
            if (JORV_SOK != status) {
                return status;
            }
        }
    }
    return JORV_SOK;
}

/* The context writers after the current input: the first failure's status. */
Int32 programContextDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, const Jcore_DescMem *descMem)
{
    Int32 retVal = jcoreDeiProgramPrevFldDesc(instObj, chObj, descMem);
    Int32 status = jcoreDeiProgramCurOutDesc(instObj, chObj, descMem);
    retVal = (JORV_SOK != retVal) ? retVal : status;
    status = programMv(instObj, chObj, descMem, JCORE_DEI_DESC_MV_IN0, JCORE_DEI_DESC_MV_IN1, JCORE_DEI_DESC_MV_OUT);
    retVal = (JORV_SOK != retVal) ? retVal : status;
    status = programMv(instObj, chObj, descMem, JCORE_DEI_DESC_MVSTM_IN, JCORE_DEI_DESC_MVSTM_IN,
                       JCORE_DEI_DESC_MVSTM_OUT);
    return (JORV_SOK != retVal) ? retVal : status;
}

Int32 checkChannel(const Jcore_DeiHandleObj *hObj, UInt32 chNum, const char *notSet)
{
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    JORV_assert(NULL != hObj->chObjs[chNum]);
    if (TRUE != hObj->chObjs[chNum]->state.isParamsSet) {
        JORV_ERRPRINT("%s", notSet);
        return TRLX_EFAIL;
    }
    return JORV_SOK;
}

void setSizes(Ptr desc, UInt32 width, UInt32 height)
{
    JorvHal_vpdmaSetTransferSize(desc, width, height);
    JorvHal_vpdmaSetFrameSize(desc, width, height);
}

UInt32 aligned(const void *addr)
{
    return (0u == (Jorv_ptrToAddr(const_cast<void *>(addr)) & (JORVHAL_VPDMA_BUF_ADDR_ALIGN - 1u))) ? TRUE : FALSE;
}

/* A context buffer of the driver's: present and on the 16-byte grid. */
void ctxBuf(const void *addr)
{
    JORV_assert(NULL != addr);
    JORV_assert(TRUE == aligned(addr));
}

} // namespace

/* -------------------------------------------------------- shared */

Int32 jcoreDeiFigureOutState(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, const Jcore_DeiParams *p)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != p);
    resetState(chObj);
    Jcore_DeiCtxInfo *ctx = &chObj->ctxInfo;
    mark(chObj, JCORE_DEI_DESC_CUR_LUMA, FALSE);
    mark(chObj, JCORE_DEI_DESC_CUR_CHROMA, FALSE);
    if (1u == p->deiCfg.bypass) {
        return JORV_SOK;
    }
    const UInt32 c = hasCurOut(instObj);
    ctx->isDeinterlacing = TRUE;
    ctx->numPrevFld = 2u;
    ctx->numMvIn = 1u;
    ctx->numMvOut = 1u;
    ctx->numCurFldOut = c;
    const UInt32 lineAvg = (JORV_DEI_EDIMODE_LINE_AVG == p->deiCfg.inpMode) ? TRUE : FALSE;
    const UInt32 fldAvg = (JORV_DEI_EDIMODE_FLD_AVG == p->deiCfg.inpMode) ? TRUE : FALSE;
    for (UInt32 s = JCORE_DEI_DESC_FLD1_LUMA; s <= JCORE_DEI_DESC_FLD2_CHROMA; s++) {
        mark(chObj, s, lineAvg);
    }
    mark(chObj, JCORE_DEI_DESC_MV_IN0, lineAvg | fldAvg);
    mark(chObj, JCORE_DEI_DESC_MV_OUT, lineAvg | fldAvg);
    if (TRUE == c) {
        mark(chObj, JCORE_DEI_DESC_CUR_OUT0_LUMA, lineAvg);
        mark(chObj, JCORE_DEI_DESC_CUR_OUT0_CHROMA, lineAvg);
    }
    return JORV_SOK;
}

namespace {
/* Slot flags of the high-quality rules: dummy per kind of stream. */
void hqMark(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, UInt32 prevDummy, UInt32 mvDummy,
            UInt32 outDummy)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    const Jcore_DeiCtxInfo *ctx = &chObj->ctxInfo;
    for (UInt32 f = 0u; f < ctx->numPrevFld; f++) {
        mark(chObj, 2u * f, prevDummy);
        mark(chObj, 2u * f + 1u, prevDummy);
    }
    for (UInt32 i = 0u; i < ctx->numMvIn; i++) {
        mark(chObj, JCORE_DEI_DESC_MV_IN0 + i, mvDummy);
    }
    if (0u != ctx->numMvOut) {
        mark(chObj, JCORE_DEI_DESC_MV_OUT, mvDummy);
    }
    if (0u != ctx->numMvstmIn) {
        mark(chObj, JCORE_DEI_DESC_MVSTM_IN, mvDummy);
    }
    if (0u != ctx->numMvstmOut) {
        mark(chObj, JCORE_DEI_DESC_MVSTM_OUT, mvDummy);
    }
    for (UInt32 f = 0u; f < ctx->numCurFldOut; f++) {
        mark(chObj, JCORE_DEI_DESC_CUR_OUT0_LUMA + 2u * f, outDummy);
        mark(chObj, JCORE_DEI_DESC_CUR_OUT0_CHROMA + 2u * f, outDummy);
    }
    mark(chObj, JCORE_DEI_DESC_CUR_LUMA, FALSE);
    mark(chObj, JCORE_DEI_DESC_CUR_CHROMA, FALSE);
}
} // namespace

void jcoreDeiHqCalStateLineAvg(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj)
{
    hqMark(instObj, chObj, TRUE, TRUE, TRUE);
}

void jcoreDeiHqCalStateFldAvg(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj)
{
    hqMark(instObj, chObj, FALSE, TRUE, FALSE);
}

void jcoreDeiHqCalStateEdi(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj)
{
    hqMark(instObj, chObj, FALSE, FALSE, FALSE);
}

Int32 jcoreDeiHqFigureOutState(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, const Jcore_DeiParams *p)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != p);
    resetState(chObj);
    Jcore_DeiCtxInfo *ctx = &chObj->ctxInfo;
    const Jorv_DeiHqConfig *hq = &p->deiHqCfg;
    if (JORV_DEIHQ_FLDMODE_4FLD == hq->fldMode) {
        ctx->numPrevFld = 2u;
        ctx->numMvIn = 1u;
    } else {
        ctx->numPrevFld = 3u;
        ctx->numMvIn = 2u;
    }
    if ((1u == hq->lcModeEnable) && (0u == hq->mvstmEnable)) {
        ctx->numMvstmIn = 0u;
        ctx->numMvstmOut = 0u;
    } else {
        ctx->numMvstmIn = (JORV_DEIHQ_CTXMODE_APP_N_1 == p->deiHqCtxMode) ? 1u : 2u;
        ctx->numMvstmOut = 1u;
    }
    const UInt32 out = hasCurOut(instObj);
    ctx->numCurFldOut = out;
    ctx->numMvOut = 1u;
    if (1u == hq->bypass) {
        JorvUtils_memset(ctx, 0u, sizeof(*ctx));
        mark(chObj, JCORE_DEI_DESC_CUR_LUMA, FALSE);
        mark(chObj, JCORE_DEI_DESC_CUR_CHROMA, FALSE);
        if ((1u == hq->tnrEnable) && (TRLX_SF_PROGRESSIVE == p->fmt.scanFormat)) {
            ctx->isTnrMode = 1u;
            ctx->numPrevFld = 2u;
            ctx->numCurFldOut = (TRUE == out) ? 2u : 0u;
            for (UInt32 s = JCORE_DEI_DESC_FLD1_LUMA; s <= JCORE_DEI_DESC_FLD2_CHROMA; s++) {
                mark(chObj, s, FALSE);
            }
            for (UInt32 f = 0u; f < ctx->numCurFldOut; f++) {
                mark(chObj, JCORE_DEI_DESC_CUR_OUT0_LUMA + 2u * f, FALSE);
                mark(chObj, JCORE_DEI_DESC_CUR_OUT0_CHROMA + 2u * f, FALSE);
            }
        }
        return JORV_SOK;
    }
    ctx->isTnrMode = 0u;
    ctx->isDeinterlacing = 1u;
    if (JORV_DEIHQ_EDIMODE_LINE_AVG == hq->inpMode) {
        jcoreDeiHqCalStateLineAvg(instObj, chObj);
    } else if (JORV_DEIHQ_EDIMODE_FLD_AVG == hq->inpMode) {
        jcoreDeiHqCalStateFldAvg(instObj, chObj);
    } else {
        jcoreDeiHqCalStateEdi(instObj, chObj);
    }
    return JORV_SOK;
}

Int32 jcoreDeiSetDescInfo(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, Jcore_DescInfo *descInfo,
                          UInt32 numIn, UInt32 numExtra)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descInfo);
    const Jcore_DeiCtxInfo *ctx = &chObj->ctxInfo;
    descInfo->numInDataDesc = numIn + ctx->numMvIn + 2u * ctx->numPrevFld;
    if (0u != ctx->numMvstmIn) {
        descInfo->numInDataDesc += (JORV_DEIHQ_CTXMODE_APP_N_1 == chObj->corePrms.deiHqCtxMode) ? ctx->numMvstmIn
                                                                                                 : (ctx->numMvstmIn - 1u);
    }
    descInfo->numOutDataDesc = ctx->numMvstmOut + ctx->numMvOut + 2u * ctx->numCurFldOut;
    descInfo->numMultiWinDataDesc = numExtra;
    descInfo->shadowOvlySize = 0u;
    for (UInt32 m = 0u; m < JCORE_DEI_MAX_HAL; m++) {
        descInfo->shadowOvlySize += instObj->halShadowOvlySize[m];
    }
    descInfo->nonShadowOvlySize = (JCORE_OPMODE_MEMORY == instObj->curMode) ? instObj->fsCfgOvlySize : 0u;
    if (NULL != instObj->halHandle[JCORE_DEI_SC_IDX]) {
        JorvHal_scGetCoeffOvlySize(instObj->halHandle[JCORE_DEI_SC_IDX], &descInfo->horzCoeffOvlySize,
                                   &descInfo->vertCoeffOvlySize, &descInfo->vertBilinearCoeffOvlySize);
        descInfo->coeffConfigDest = JorvHal_scGetVpdmaConfigDest(instObj->halHandle[JCORE_DEI_SC_IDX]);
    } else {
        descInfo->horzCoeffOvlySize = 0u;
        descInfo->vertCoeffOvlySize = 0u;
        descInfo->vertBilinearCoeffOvlySize = 0u;
    }
    UInt32 cnt = 0u;
    for (UInt32 s = 0u; s < JCORE_DEI_NUM_DESC; s++) {
        if (TRUE == chObj->isDescReq[s]) {
            descInfo->socChNum[cnt] = instObj->vpdmaCh[s];
            cnt++;
        }
    }
    descInfo->numChannels = cnt;
    return static_cast<Int32>(cnt);
}

void jcoreDeiDeriveDescState(const Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj)
{
    const Jcore_DeiParams *p = &chObj->corePrms;
    if (TRUE == instObj->isHqDei) {
        (void)jcoreDeiHqFigureOutState(instObj, chObj, p);
    } else {
        (void)jcoreDeiFigureOutState(instObj, chObj, p);
    }
    (void)jcoreDeiSetHalCfg(instObj, chObj);
    const UInt32 n = instObj->numDescPerWindow;
    chObj->isDummyNeeded = jcoreDeiIsDummyNeeded(p);
    if (JCORE_OPMODE_DISPLAY == instObj->curMode) {
        chObj->numExtraDesc = 2u * n;
    } else {
        chObj->numExtraDesc = (TRUE == chObj->isDummyNeeded) ? n : 0u;
    }
    JorvUtils_memset(&chObj->descInfo, 0u, sizeof(chObj->descInfo));
    (void)jcoreDeiSetDescInfo(instObj, chObj, &chObj->descInfo, n, chObj->numExtraDesc);
    UInt32 in = 0u;
    UInt32 out = 0u;
    for (UInt32 s = 0u; s < JCORE_DEI_NUM_DESC; s++) {
        UInt32 *cnt = (s < JCORE_DEI_DESC_FIRST_OUT) ? &in : &out;
        chObj->descOffset[s] = *cnt;
        if (TRUE == chObj->isDescReq[s]) {
            (*cnt)++;
        }
    }
    chObj->bufIndex[0] = 0u;
    chObj->bufIndex[1] = (TRLX_DF_YUV422I_YUYV == p->fmt.dataFormat) ? 0u : 1u;
}

Int32 jcoreDeiProgramAllDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj,
                             const Jcore_DescMem *descMem)
{
    const Int32 status = jcoreDeiProgramDesc(instObj, chObj, descMem);
    if (JORV_SOK != status) {
        return status;
    }
    return programContextDesc(instObj, chObj, descMem);
}

/* ----------------------------------------------------------- operations */

Int32 Jcore_deiGetDescInfo(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, Jcore_DescInfo *descInfo)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descInfo);
    const Int32 status = checkChannel(hObj, chNum, "Set the parameter before getting the descriptor info!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    if (0u == layoutId) {
        JorvUtils_memcpy(descInfo, &chObj->descInfo, sizeof(*descInfo));
        return JORV_SOK;
    }
    const Jcore_DeiMosaicInfo *mInfo = jcoreDeiGetLayoutObj(chObj, layoutId);
    if (NULL == mInfo) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    JorvUtils_memcpy(descInfo, &mInfo->descInfo, sizeof(*descInfo));
    return JORV_SOK;
}

Int32 Jcore_deiProgramDesc(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, const Jcore_DescMem *descMem)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != hObj->instObj);
    const Int32 status = checkChannel(hObj, chNum, "Set the parameter before programming the descriptors!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    if (0u != layoutId) {
        const Int32 st = jcoreDeiProgramMosaicDesc(hObj->instObj, chObj, layoutId, descMem);
        if (JORV_SOK != st) {
            return st;
        }
        /* The context descriptors follow the window descriptors. */
        Jcore_DescMem ctxMem;
        jcoreDeiMosaicContextMem(hObj->instObj, jcoreDeiGetLayoutObj(chObj, layoutId), descMem, &ctxMem);
        return programContextDesc(hObj->instObj, chObj, &ctxMem);
    }
    return jcoreDeiProgramAllDesc(hObj->instObj, chObj, descMem);
}

Int32 Jcore_deiUpdateDesc(Jcore_Handle handle, const Jcore_DescMem *descMem, const TRLX_Frame *frame, UInt32 fid)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != frame);
    JORV_assert(NULL != hObj->instObj);
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    UInt32 chNum = 0u;
    if (JCORE_OPMODE_DISPLAY != instObj->curMode) {
        chNum = frame->channelNum;
    }
    const Int32 status = checkChannel(hObj, chNum, "Set the parameter before updating the descriptors!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    /* A deinterlacing path reads the frame's first row; otherwise the field's
     * row, and only field 1 selects the second row. */
    const UInt32 row = ((TRUE != chObj->ctxInfo.isDeinterlacing) && (1u == fid)) ? 1u : 0u;
    const UInt32 n = instObj->numDescPerWindow;
    for (UInt32 i = 0u; i < n; i++) {
        if (TRUE != aligned(frame->addr[row][chObj->bufIndex[i]])) {
            JORV_ERRPRINT("Buffer address (0x%08x) not aligned to %d bytes!!\n",
                          static_cast<unsigned>(Jorv_ptrToAddr(frame->addr[row][chObj->bufIndex[i]])),
                          static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
            return TRLX_EINVALID_PARAMS;
        }
    }
    for (UInt32 i = 0u; i < n; i++) {
        Ptr desc = descMem->inDataDesc[chObj->descOffset[JCORE_DEI_DESC_CUR_LUMA + i]];
        JORV_assert(NULL != desc);
        JorvHal_vpdmaSetAddress(desc, fid, frame->addr[row][chObj->bufIndex[i]]);
    }
    return JORV_SOK;
}

Int32 Jcore_deiGetDeiCtxInfo(Jcore_Handle handle, UInt32 chNum, void *ctxInfo)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != ctxInfo);
    const Int32 status = checkChannel(hObj, chNum, "Set the parameter before getting the descriptor info!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    JorvUtils_memcpy(ctxInfo, &hObj->chObjs[chNum]->ctxInfo, sizeof(Jcore_DeiCtxInfo));
    return JORV_SOK;
}

Int32 Jcore_deiUpdateContext(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem, const void *ctxPtr)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    const Jcore_DeiUpdateContext *ctx = static_cast<const Jcore_DeiUpdateContext *>(ctxPtr);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != ctx);
    JORV_assert(NULL != hObj->instObj);
    const Int32 status = checkChannel(hObj, chNum, "Set the parameter before updating the descriptors!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    const Jcore_DeiParams *p = &chObj->corePrms;
    const UInt32 P = prevFldFormat(instObj, p);
    const UInt32 appN1 = (JORV_DEIHQ_CTXMODE_APP_N_1 == p->deiHqCtxMode) ? TRUE : FALSE;

    for (UInt32 f = 0u; f < JCORE_DEI_MAX_PREV_FLD; f++) {
        for (UInt32 c = 0u; c < 2u; c++) {
            const UInt32 slot = 2u * f + c;
            if (TRUE != chObj->isDescReq[slot]) {
                continue;
            }
            Ptr desc = descMem->inDataDesc[chObj->descOffset[slot]];
            JORV_assert(NULL != desc);
            const UInt32 oneBuffer = ((TRLX_DF_YUV422I_YUYV == P) ||
                                      ((0u == f) && (TRUE == appN1) &&
                                       (TRLX_DF_YUV422I_YUYV == p->inFmtFldN_1.dataFormat)))
                                         ? TRUE
                                         : FALSE;
            const Ptr buf = ctx->prevInBuf[f][(TRUE == oneBuffer) ? TRLX_YUV_INT_ADDR_IDX : c];
            ctxBuf(buf);
            JorvHal_vpdmaSetAddress(desc, ctx->prevInFid[f], buf);
            JorvHal_vpdmaSetDesc1DMem(desc, ctx->dcomprEnable[f] & 1u);
            if (1u == ctx->dcomprEnable[f]) {
                JorvHal_vpdmaSetTransferSizeWord(desc, ctx->transferSize[f][c]);
                JorvHal_vpdmaSetFrameSizeWord(desc, ctx->frameSize[f][c]);
            } else {
                UInt32 h = (TRLX_SF_PROGRESSIVE == p->fmt.scanFormat) ? (p->fmt.height >> 1) : p->fmt.height;
                if ((TRLX_DF_YUV420SP_UV == P) && (1u == c)) {
                    h >>= 1;
                }
                setSizes(desc, p->fmt.width, h);
            }
        }
    }
    for (UInt32 f = 0u; f < JCORE_DEI_MAX_OUT_FLD; f++) {
        for (UInt32 c = 0u; c < 2u; c++) {
            const UInt32 slot = JCORE_DEI_DESC_CUR_OUT0_LUMA + 2u * f + c;
            if (TRUE != chObj->isDescReq[slot]) {
                continue;
            }
            Ptr desc = descMem->outDataDesc[chObj->descOffset[slot]];
            JORV_assert(NULL != desc);
            ctxBuf(ctx->curOutBuf[f][c]);
            JorvHal_vpdmaSetAddress(desc, 0u, ctx->curOutBuf[f][c]);
        }
    }
    for (UInt32 m = 0u; m < JCORE_DEI_MAX_MV_IN; m++) {
        if (TRUE == chObj->isDescReq[JCORE_DEI_DESC_MV_IN0 + m]) {
            Ptr desc = descMem->inDataDesc[chObj->descOffset[JCORE_DEI_DESC_MV_IN0 + m]];
            JORV_assert(NULL != desc);
            ctxBuf(ctx->mvInBuf[m]);
            JorvHal_vpdmaSetAddress(desc, ctx->mvInFid[m], ctx->mvInBuf[m]);
        }
    }
    if (TRUE == chObj->isDescReq[JCORE_DEI_DESC_MV_OUT]) {
        Ptr desc = descMem->outDataDesc[chObj->descOffset[JCORE_DEI_DESC_MV_OUT]];
        JORV_assert(NULL != desc);
        ctxBuf(ctx->mvOutBuf);
        JorvHal_vpdmaSetAddress(desc, 0u, ctx->mvOutBuf);
    }
    if (TRUE == chObj->isDescReq[JCORE_DEI_DESC_MVSTM_IN]) {
        const UInt32 i = (TRUE == appN1) ? 0u : 1u;
        Ptr desc = descMem->inDataDesc[chObj->descOffset[JCORE_DEI_DESC_MVSTM_IN]];
        JORV_assert(NULL != desc);
        ctxBuf(ctx->mvstmInBuf[i]);
        JorvHal_vpdmaSetAddress(desc, ctx->mvstmInFid[i], ctx->mvstmInBuf[i]);
    }
    if (TRUE == chObj->isDescReq[JCORE_DEI_DESC_MVSTM_OUT]) {
        Ptr desc = descMem->outDataDesc[chObj->descOffset[JCORE_DEI_DESC_MVSTM_OUT]];
        JORV_assert(NULL != desc);
        ctxBuf(ctx->mvstmOutBuf);
        JorvHal_vpdmaSetAddress(desc, 0u, ctx->mvstmOutBuf);
    }
    return JORV_SOK;
}

Int32 Jcore_deiUpdateMode(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem, UInt32 prevFldState)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != hObj->instObj);
    const Int32 status = checkChannel(hObj, chNum, "Set the parameter before updating the descriptors!!\n");
    if (JORV_SOK != status) {
        return status;
    }
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    if (TRUE == instObj->isHqDei) {
        return JORV_SOK;
    }
    JORV_assert(NULL != instObj->halHandle[JCORE_DEI_DEI_IDX]);
    JORV_assert(NULL != descMem->shadowOvlyMem);
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    const Jorv_DeiConfig *d = &chObj->corePrms.deiCfg;
    if (JORV_DEI_EDIMODE_LINE_AVG == d->inpMode) {
        return JORV_SOK;
    }
    JorvHal_DeiEdiConfig edi = {};
    edi.tempInpEnable = d->tempInpEnable;
    edi.tempInpChromaEnable = d->tempInpChromaEnable;
    if (0u == prevFldState) {
        edi.inpMode = JORV_DEI_EDIMODE_LINE_AVG;
    } else if (chObj->ctxInfo.numPrevFld == prevFldState) {
        edi.inpMode = d->inpMode;
    } else {
        return JORV_SOK;
    }
    const Int32 st = JorvHal_deiSetEdiConfig(instObj->halHandle[JCORE_DEI_DEI_IDX], &edi,
                                             static_cast<UInt8 *>(descMem->shadowOvlyMem) +
                                                 instObj->ovlyOffset[JCORE_DEI_DEI_IDX]);
    if (JORV_SOK != st) {
        JORV_ERRPRINT("DEI HAL Set EDI Config Overlay Failed!!\n");
        return st;
    }
    return JORV_SOK;
}

Int32 Jcore_deiUpdateRtMem(Jcore_Handle handle, const Jcore_DescMem *descMem, UInt32 chNum, const void *rtPrms,
                           UInt32 frmIdx)
{
    (void)frmIdx;
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != hObj->instObj);
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const Jcore_DeiRtParams *rt = static_cast<const Jcore_DeiRtParams *>(rtPrms);
    const UInt32 memory = (JCORE_OPMODE_MEMORY == instObj->curMode) ? TRUE : FALSE;
    UInt32 first = chNum;
    UInt32 last = chNum + 1u;
    if (TRUE != hObj->perChCfg) {
        first = 0u;
        last = hObj->numCh;
    }
    for (UInt32 ch = first; ch < last; ch++) {
        Jcore_DeiChObj *chObj = hObj->chObjs[ch];
        JORV_assert(NULL != chObj);
        if (TRUE != chObj->state.isParamsSet) {
            JORV_ERRPRINT("Set the parameter before updating the descriptors!!\n");
            return TRLX_EFAIL;
        }
        if (NULL != rt) {
            const Jcore_DeiParams saved = chObj->corePrms;
            Jcore_DeiParams *p = &chObj->corePrms;
            const Jorv_FrameParams *in = rt->inFrmPrms;
            if ((NULL != in) && (TRUE == p->comprEnable[0])) {
                JORV_ERRPRINT("Ignoring IN Frame RT param since compressor is enabled\n");
                in = NULL;
            }
            if (NULL != in) {
                p->fmt.width = in->width;
                p->fmt.height = in->height;
                for (UInt32 pl = 0u; pl < TRLX_MAX_PLANES; pl++) {
                    p->fmt.pitch[pl] = in->pitch[pl];
                }
                p->memType = in->memType;
                if (TRUE == memory) {
                    p->frameWidth = in->width;
                    p->frameHeight = in->height;
                }
            }
            if (NULL != rt->posCfg) {
                p->startX = rt->posCfg->startX;
                p->startY = rt->posCfg->startY;
            }
            if (NULL != rt->outFrmPrms) {
                p->tarWidth = rt->outFrmPrms->width;
                p->tarHeight = rt->outFrmPrms->height;
            }
            if (NULL != rt->scCropCfg) {
                p->cropCfg = *rt->scCropCfg;
            } else if (NULL != in) {
                p->cropCfg.cropStartX = 0u;
                p->cropCfg.cropStartY = 0u;
                p->cropCfg.cropWidth = in->width;
                p->cropCfg.cropHeight = (TRUE == chObj->ctxInfo.isDeinterlacing) ? (2u * in->height) : in->height;
            }
            if (NULL != rt->scRtCfg) {
                p->scCfg.bypass = rt->scRtCfg->scBypass;
            }
            const UInt32 dummy = jcoreDeiIsDummyNeeded(p);
            Int32 status = jcoreDeiCheckParams(instObj, p);
            if (JORV_SOK != status) {
                JORV_ERRPRINT("Invalid runtime parameters!!\n");
            } else if ((TRUE == memory) && (TRUE == dummy) && (0u == chObj->numExtraDesc)) {
                /* setParams announced no extra slots for the zero-size descriptors. */
                JORV_ERRPRINT("Runtime parameters need extra descriptors the parameters did not announce!!\n");
                status = TRLX_EINVALID_PARAMS;
            }
            if (JORV_SOK != status) {
                JORV_ERRPRINT("Update RT params failed for channel %d!!\n", static_cast<int>(ch));
                chObj->corePrms = saved;
                return status;
            }
            chObj->isDummyNeeded = dummy;
            const Int32 st = jcoreDeiSetHalCfg(instObj, chObj);
            JORV_assert(JORV_SOK == st);
            if ((NULL != rt->scRtCfg) && (1u == rt->scRtCfg->scSetPhInfo)) {
                JorvHal_ScConfig *sc = &chObj->scHalCfg;
                sc->phInfoMode = JORV_SC_SET_PHASE_INFO_FROM_APP;
                sc->rowAccInc = rt->scRtCfg->rowAccInc;
                sc->rowAccOffset = rt->scRtCfg->rowAccOffset;
                sc->rowAccOffsetB = rt->scRtCfg->rowAccOffsetB;
                sc->ravScFactor = rt->scRtCfg->ravScFactor;
                sc->ravRowAccInit = rt->scRtCfg->ravRowAccInit;
                sc->ravRowAccInitB = rt->scRtCfg->ravRowAccInitB;
            }
        }
        JORV_assert((0u == chObj->descInfo.shadowOvlySize) || (NULL != descMem->shadowOvlyMem));
        Int32 status = jcoreDeiProgramReg(instObj, chObj, descMem);
        if (JORV_SOK == status) {
            status = jcoreDeiProgramAllDesc(instObj, chObj, descMem);
        }
        if (JORV_SOK != status) {
            JORV_ERRPRINT("Update RT memory failed for channel %d!!\n", static_cast<int>(ch));
            return status;
        }
    }
    return JORV_SOK;
}

/* ------------------------------------------------------------ module binding */

namespace {

UInt32 deiSlotOfFsReg(UInt32 k)
{
    /* Registers 0 and 1: the current input; then N-1 and N-2, luma and chroma. */
    return (k < 2u) ? (JCORE_DEI_DESC_CUR_LUMA + k) : (k - 2u);
}

JorvHal_VpdmaLineMode lineModeOf(const Jcore_DeiChObj *chObj, UInt32 k)
{
    const UInt32 df = chObj->corePrms.fmt.dataFormat;
    if ((1u == (k & 1u)) && ((TRLX_DF_YUV422I_YUYV == df) || (TRLX_DF_YUV422SP_UV == df))) {
        return JORVHAL_VPDMA_LM_1;
    }
    return JORVHAL_VPDMA_LM_0;
}

Ptr ovlyOf(const Jcore_DeiInstObj *instObj, const Jcore_DescMem *descMem, UInt32 slot)
{
    if ((NULL == descMem) || (NULL == descMem->shadowOvlyMem)) {
        return NULL;
    }
    return static_cast<UInt8 *>(descMem->shadowOvlyMem) + instObj->ovlyOffset[slot];
}

Int32 checkChannel(const Jcore_DeiHandleObj *hObj, UInt32 chNum)
{
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    JORV_assert(NULL != hObj->chObjs[chNum]);
    return JORV_SOK;
}

Int32 scGetAdvCfg(const Jcore_DeiHandleObj *hObj, const Jcore_ScCfgParams *prms)
{
    JORV_assert(NULL != prms);
    JORV_assert(NULL != prms->scAdvCfg);
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    JorvHal_Handle sc = instObj->halHandle[JCORE_DEI_SC_IDX];
    if (NULL == sc) {
        return TRLX_EFAIL;
    }
    const Int32 status = jcoreScGetAdvCfg(sc, prms->scAdvCfg, ovlyOf(instObj, prms->descMem, JCORE_DEI_SC_IDX));
    if (JORV_SOK != status) {
        JORV_ERRPRINT("SCALAR HAL Get Config Overlay Failed!!\n");
        return status;
    }
    return JORV_SOK;
}

Int32 scSetAdvCfg(const Jcore_DeiHandleObj *hObj, const Jcore_ScCfgParams *prms)
{
    JORV_assert(NULL != prms);
    JORV_assert(NULL != prms->scAdvCfg);
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    JorvHal_Handle sc = instObj->halHandle[JCORE_DEI_SC_IDX];
    if (NULL == sc) {
        return TRLX_EFAIL;
    }
    const Int32 status = jcoreScSetAdvCfg(sc, prms->scAdvCfg, ovlyOf(instObj, prms->descMem, JCORE_DEI_SC_IDX));
    if (JORV_SOK != status) {
        JORV_ERRPRINT("SCALAR HAL Set Config Overlay Failed!!\n");
        return status;
    }
    return JORV_SOK;
}

/* v fits register field F unchanged. */
template <typename F>
Bool fitsField(UInt32 v)
{
    return (F::get(F::put(v)) == v) ? TRUE : FALSE;
}

/* An advanced record as the deinterlacer can hold it, by the rules the
 * channel's parameters meet: 11-bit sizes (a field pair when the record
 * deinterlaces), a film-mode window inside them, temporal chroma
 * interpolation only with temporal interpolation, and every threshold
 * within its register field. TRLX_SOK or TRLX_EINVALID_PARAMS (printed). */
Int32 checkAdvRecord(const Jorv_DeiRdWrAdvCfg *adv)
{
    Int32 retVal = JORV_SOK;
    const UInt64 frameHeight = ((JORV_SF_INTERLACED == adv->scanFormat) && (1u != adv->bypass))
                                   ? (static_cast<UInt64>(adv->height) * 2u)
                                   : adv->height;
    if ((adv->width > JORVHAL_DEI_MAX_DEI_WIDTH) || (frameHeight > JORVHAL_DEI_MAX_DEI_HEIGHT)) {
        JORV_ERRPRINT("Frame (%u x %u) larger than the deinterlacer takes!!\n", static_cast<unsigned>(adv->width),
                      static_cast<unsigned>((frameHeight > 0xFFFFFFFFu) ? 0xFFFFFFFFu : frameHeight));
        retVal = TRLX_EINVALID_PARAMS;
    }
    const Jorv_DeiFmdConfig &f = adv->fmdCfg;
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
    if ((TRUE != e.tempInpEnable) && (FALSE != e.tempInpChromaEnable)) {
        JORV_ERRPRINT("Temporal chroma interpolation needs temporal interpolation!!\n");
        retVal = TRLX_EINVALID_PARAMS;
    }
    const Jorv_DeiMdtConfig &m = adv->mdtCfg;
    Bool fits = fitsField<JorvHal_DeiReg3InpMode>(e.inpMode) && fitsField<JorvHal_DeiReg2SfScThr0>(m.sfScThr[0]) &&
                fitsField<JorvHal_DeiReg2SfScThr1>(m.sfScThr[1]) && fitsField<JorvHal_DeiReg2SfScThr2>(m.sfScThr[2]) &&
                fitsField<JorvHal_DeiReg2MvCorThr>(m.mvCorThr) &&
                fitsField<JorvHal_DeiReg2MvstmMaxCorThr>(m.mvstmMaxCorThr) &&
                fitsField<JorvHal_DeiReg3Chroma3DCorThr>(e.chroma3DCorThr) &&
                fitsField<JorvHal_DeiReg3DetCorLowerThr>(e.detCorLowerThr) &&
                fitsField<JorvHal_DeiReg3CorScaleFactor>(e.corScaleFactor) &&
                fitsField<JorvHal_DeiReg10CafFieldThr>(f.cafFieldThr) &&
                fitsField<JorvHal_DeiReg10CafLineThr>(f.cafLineThr) && fitsField<JorvHal_DeiReg11CafThr>(f.cafThr);
    for (UInt32 k = 0u; k < JORVHAL_DEI_NUM_LUT; k++) {
        fits = fits && (e.lut[k] <= JORVHAL_DEI_LUT_MASK);
    }
    if (TRUE != fits) {
        JORV_ERRPRINT("Advanced configuration value beyond its register field!!\n");
        retVal = TRLX_EINVALID_PARAMS;
    }
    return retVal;
}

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
    const Int32 status = JorvHal_deiSetAdvConfig(dei, adv);
    if (JORV_SOK != status) {
        return status;
    }
    d->bypass = adv->bypass;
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

void jcoreDeiInitHalParams(Jcore_DeiInstObj *instObj, const Jcore_DeiInitParams *initPrms)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != initPrms);
    for (UInt32 m = 0u; m < JCORE_DEI_MAX_HAL; m++) {
        instObj->getCfgOvlySize[m] = NULL;
        instObj->createCfgOvly[m] = NULL;
    }
    for (UInt32 m = JCORE_DEI_CHRUS0_IDX; m <= JCORE_DEI_CHRUS2_IDX; m++) {
        instObj->getCfgOvlySize[m] = JorvHal_chrusGetConfigOvlySize;
        instObj->createCfgOvly[m] = JorvHal_chrusCreateConfigOvly;
    }
    if (TRUE != instObj->isHqDei) {
        instObj->getCfgOvlySize[JCORE_DEI_DEI_IDX] = JorvHal_deiGetConfigOvlySize;
        instObj->createCfgOvly[JCORE_DEI_DEI_IDX] = JorvHal_deiCreateConfigOvly;
    }
    instObj->getCfgOvlySize[JCORE_DEI_SC_IDX] = JorvHal_scGetConfigOvlySize;
    instObj->createCfgOvly[JCORE_DEI_SC_IDX] = JorvHal_scCreateConfigOvly;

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

    instObj->numFsEvtReg = 0u;
    for (UInt32 i = 0u; i < 3u; i++) {
        if (NULL == instObj->halHandle[JCORE_DEI_CHRUS0_IDX + i]) {
            continue;
        }
        instObj->numFsEvtReg += 2u;
        for (UInt32 c = 0u; c < 2u; c++) {
            const UInt32 k = 2u * i + c;
            instObj->fsRegOffset[k] = reinterpret_cast<UInt32 *>(
                Jorv_addrToPtr(JorvHal_vpdmaGetClientRegAddr(instObj->vpdmaCh[deiSlotOfFsReg(k)])));
        }
    }
    instObj->fsCfgOvlySize =
        JorvHal_vpdmaCalcRegOvlyMemSize(instObj->fsRegOffset, instObj->numFsEvtReg, instObj->fsVirRegOffset);
}

void jcoreDeiDeriveScCfg(const Jcore_DeiInstObj *instObj, const Jcore_DeiParams *p, UInt32 isDeinterlacing,
                         JorvHal_ScConfig *sc)
{
    const UInt32 field = ((JCORE_OPMODE_DISPLAY == instObj->curMode) && (TRLX_SF_INTERLACED == p->fmt.scanFormat))
                             ? TRUE
                             : FALSE;
    sc->srcWidth = p->frameWidth;
    if (TRUE == isDeinterlacing) {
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
        d->fmd.filmMode = 0u;
        d->fmd.bed = 1u;
        d->fmd.window = 0u;
        d->fmd.lock = 0u;
        d->fmd.jamDir = 0u;
        d->fmd.windowMinx = 0u;
        d->fmd.windowMiny = 0u;
        d->fmd.windowMaxx = static_cast<UInt16>(p->frameWidth - 1u);
        d->fmd.windowMaxy = static_cast<UInt16>(d->height - 1u);
    }
    jcoreDeiDeriveScCfg(instObj, p, chObj->ctxInfo.isDeinterlacing, &chObj->scHalCfg);
    return JORV_SOK;
}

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
    if (NULL != descMem) {
        JORV_assert((0u == chObj->descInfo.shadowOvlySize) || (NULL != descMem->shadowOvlyMem));
        for (UInt32 m = 0u; m < JCORE_DEI_MAX_HAL; m++) {
            if ((NULL == instObj->halHandle[m]) || (NULL == instObj->createCfgOvly[m])) {
                continue;
            }
            status = instObj->createCfgOvly[m](instObj->halHandle[m], ovlyOf(instObj, descMem, m));
            if (JORV_SOK != status) {
                JORV_ERRPRINT("HAL Create Overlay Failed for HAL Id: %d!!\n", static_cast<int>(m));
                return status;
            }
        }
    }
    return jcoreDeiProgramReg(instObj, chObj, descMem);
}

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
        for (UInt32 s = 0u; s < JCORE_DEI_DESC_FIRST_OUT; s++) {
            if ((TRUE == chObj->isDescReq[s]) && (JORVHAL_VPDMA_CHANNEL_INVALID != instObj->vpdmaCh[s])) {
                JorvHal_vpdmaSetFrameStartEvent(instObj->vpdmaCh[s], fsEvent, JORVHAL_VPDMA_LM_0, NULL, 0u);
            }
        }
        for (UInt32 k = 0u; k < instObj->numFsEvtReg; k++) {
            JorvHal_vpdmaSetFrameStartEvent(instObj->vpdmaCh[deiSlotOfFsReg(k)], fsEvent, lineModeOf(chObj, k), NULL,
                                            0u);
        }
        return JORV_SOK;
    }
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
        return scGetAdvCfg(hObj, static_cast<const Jcore_ScCfgParams *>(args));
    case JCORE_CMD_SET_SC_ADV_CFG:
        return scSetAdvCfg(hObj, static_cast<const Jcore_ScCfgParams *>(args));
    case JCORE_CMD_GET_LAYOUT_WIN:
        return jcoreGetLayoutWin(hObj, static_cast<Jcore_LayoutWin *>(args), jcoreDeiGetLayoutObj);
    default:
        break;
    }
    JORV_ERRPRINT("Unsupported IOCTL\n");
    return TRLX_EUNSUPPORTED_CMD;
}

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
    if (NULL == coeffPrms->userCoeffPtr) {
        JorvHal_ScCoeffConfig cfg = {coeffPrms->hScalingSet, coeffPrms->vScalingSet};
        return JorvHal_scCreateCoeffOvly(sc, &cfg, &coeffPrms->horzCoeffMemPtr, &coeffPrms->vertCoeffMemPtr,
                                         &coeffPrms->vertBilinearCoeffMemPtr);
    }
    return JorvHal_scCreateUserCoeffOvly(sc, static_cast<const Jorv_ScCoeff *>(coeffPrms->userCoeffPtr),
                                         &coeffPrms->horzCoeffMemPtr, &coeffPrms->vertCoeffMemPtr,
                                         &coeffPrms->vertBilinearCoeffMemPtr);
}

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

/* ------------------------------------------------------------ mosaic layouts */

namespace {

#define JCORE_DEI_MAX_MOSAIC_ROW (8u)

/* Bytes a buffer offset of x pixels spans in plane 0. */
UInt32 offsetBytes(const Jcore_DeiChObj *chObj, UInt32 x)
{
    return (TRLX_DF_YUV422I_YUYV == chObj->corePrms.fmt.dataFormat) ? (2u * x) : x;
}

/* Slot of plane k of split window i: the first row in inDataDesc, the rest
 * pairwise in multiWinDataDesc (chroma first where the platform fetches so). */
Ptr deiWindowSlot(const Jcore_DeiInstObj *instObj, const Jcore_DeiMosaicInfo *mInfo, const Jcore_DescMem *descMem,
                  UInt32 i, UInt32 k, UInt32 chromaFirst)
{
    const UInt32 n = instObj->numDescPerWindow;
    const UInt32 F = static_cast<UInt32>(mInfo->mulWinPrms.numWindowsFirstRow);
    Ptr slot;
    if (i < F) {
        slot = descMem->inDataDesc[(n * i) + k];
    } else {
        slot = descMem->multiWinDataDesc[(n * (i - F)) + ((TRUE == chromaFirst) ? (n - 1u - k) : k)];
    }
    JORV_assert(NULL != slot);
    return slot;
}

Int32 jcoreDeiFreeMosaicObj(Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, UInt32 layoutId)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(0u != layoutId);
    if (layoutId > JCORE_DEI_MAX_LAYOUTS) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    Jcore_DeiMosaicInfo *mInfo = chObj->mInfo[layoutId - 1u];
    if (NULL == mInfo) {
        return JORV_SOK;
    }
    Int32 retVal = JORV_SOK;
    if (0u != mInfo->numFreeCh) {
        retVal = jcoreDeiFreeFreeCh(instObj, mInfo);
        mInfo->numFreeCh = 0u;
    }
    const Int32 status = JorvUtils_free(&JcoreDeiPoolObjs.mInfoPoolPrm, mInfo);
    chObj->mInfo[layoutId - 1u] = NULL;
    if (JORV_SOK != retVal) {
        return retVal;
    }
    return (JORV_SOK != status) ? TRLX_EFAIL : JORV_SOK;
}

Int32 jcoreDeiCreateLayout(Jcore_DeiInstObj *instObj, Jcore_DeiChObj *chObj, const Jorv_MultiWinParams *multiWinPrms,
                           UInt32 *layoutId)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != multiWinPrms);
    JORV_assert(NULL != layoutId);
    const UInt32 n = instObj->numDescPerWindow;
    Jcore_DeiMosaicInfo *mInfo = static_cast<Jcore_DeiMosaicInfo *>(
        JorvUtils_alloc(&JcoreDeiPoolObjs.mInfoPoolPrm, sizeof(Jcore_DeiMosaicInfo)));
    UInt32 id = 0u;
    if (NULL != mInfo) {
        JorvUtils_memset(mInfo, 0u, sizeof(*mInfo));
        for (UInt32 w = 0u; w < JCORE_DEI_MAX_MOSAIC_WINDOW; w++) {
            mInfo->appMulWinFmt[w].dataFormat = TRLX_DF_YUV422I_YUYV;
            mInfo->appMulWinFmt[w].bpp = TRLX_BPP_BITS16;
        }
        for (UInt32 l = 0u; l < JCORE_DEI_MAX_LAYOUTS; l++) {
            if (NULL == chObj->mInfo[l]) {
                chObj->mInfo[l] = mInfo;
                id = l + JCORE_START_VALID_LAYOUT_ID;
                break;
            }
        }
        if (0u == id) {
            (void)JorvUtils_free(&JcoreDeiPoolObjs.mInfoPoolPrm, mInfo);
            mInfo = NULL;
        }
    }
    if (NULL == mInfo) {
        *layoutId = 0xFFFFFFFFu;
        JORV_ERRPRINT("Mosaic object memory alloc failed!!\n");
        return TRLX_EALLOC;
    }
    *layoutId = id;
    Int32 retVal = JORV_SOK;
    const UInt32 numWindows = multiWinPrms->numWindows;
    JORV_assert(numWindows <= JCORE_DEI_MAX_MOSAIC_WINDOW);
    mInfo->appMulWinPrms.channelNum = multiWinPrms->channelNum;
    mInfo->appMulWinPrms.numWindows = numWindows;
    mInfo->appMulWinPrms.winFmt = mInfo->appMulWinFmt;
    if (0u != numWindows) {
        JORV_assert(NULL != multiWinPrms->winFmt);
        JorvUtils_memcpy(mInfo->appMulWinFmt, multiWinPrms->winFmt, numWindows * sizeof(Jorv_WinFormat));
    }
    /* Every plane the channel reads needs a pitch on the 16-byte grid. */
    const UInt32 planes = (TRLX_DF_YUV422I_YUYV == chObj->corePrms.fmt.dataFormat) ? 1u : 2u;
    for (UInt32 w = 0u; (w < numWindows) && (JORV_SOK == retVal); w++) {
        for (UInt32 pl = 0u; pl < planes; pl++) {
            if (0u != (mInfo->appMulWinFmt[w].pitch[pl] % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
                JORV_ERRPRINT("Pitch (%d) of window %d not a multiple of %d bytes!!\n",
                              static_cast<int>(mInfo->appMulWinFmt[w].pitch[pl]), static_cast<int>(w),
                              static_cast<int>(JORVHAL_VPDMA_LINE_STRIDE_ALIGN));
                retVal = TRLX_EINVALID_PARAMS;
                break;
            }
        }
    }
    JorvHal_VpdmaMosaicSplitWinParam *split = &mInfo->mulWinPrms;
    if (JORV_SOK == retVal) {
        split->frameWidth = chObj->corePrms.frameWidth;
        split->frameHeight = chObj->corePrms.frameHeight;
        split->splitWindows = mInfo->mulWinFmt;
        split->maxNumSplitWindows = JCORE_DEI_MAX_MOSAIC_WINDOW;
        split->getNoWinsPerRow = FALSE;
        split->numWindowsPerRow = NULL;
        retVal = JorvHal_vpdmaSetupMosaicCfg(&mInfo->appMulWinPrms, split);
        if (JORV_SOK != retVal) {
            JORV_ERRPRINT("VPDMA HAL set mosaic configuration failed!!\n");
        }
    }
    const UInt32 S = static_cast<UInt32>(split->numSplitWindows);
    const UInt32 F = static_cast<UInt32>(split->numWindowsFirstRow);
    UInt32 numAbort = 0u;
    if (JORV_SOK == retVal) {
        UInt32 isStartOfRow = TRUE;
        const UInt32 is420 = (TRLX_DF_YUV420SP_UV == chObj->corePrms.fmt.dataFormat) ? TRUE : FALSE;
        for (UInt32 i = 0u; i < S; i++) {
            const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
            JORV_assert(NULL != sw->ipWindowFmt);
            const UInt32 offset = offsetBytes(chObj, sw->bufferOffsetX);
            if (0u != (offset % JORVHAL_VPDMA_BUF_ADDR_ALIGN)) {
                JORV_ERRPRINT("Buffer offset %d of split window %d not aligned to %d\n", static_cast<int>(offset),
                              static_cast<int>(i), static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
                retVal = TRLX_EINVALID_PARAMS;
                break;
            }
            /* A 4:2:0 band must start on a chroma line. */
            if ((TRUE == is420) && (0u != (sw->bufferOffsetY & 1u))) {
                JORV_ERRPRINT("Buffer offset line %d of split window %d is odd for YUV420 format!!\n",
                              static_cast<int>(sw->bufferOffsetY), static_cast<int>(i));
                retVal = TRLX_EINVALID_PARAMS;
                break;
            }
            if (FALSE == sw->isActualChanReq) {
                if (TRUE == isStartOfRow) {
                    numAbort++;
                    isStartOfRow = FALSE;
                }
            } else {
                isStartOfRow = TRUE;
            }
        }
    }
    const UInt32 numFreeChans = static_cast<UInt32>(split->numFreeChans) * n;
    if ((JORV_SOK == retVal) && (numFreeChans > JCORE_DEI_MAX_FREE_CH)) {
        JORV_ERRPRINT("Number of VPDMA free channels %d is more than supported %d\n", static_cast<int>(numFreeChans),
                      static_cast<int>(JCORE_DEI_MAX_FREE_CH));
        retVal = TRLX_EOUT_OF_RANGE;
    }
    if ((JORV_SOK == retVal) && (static_cast<UInt32>(split->numRows) > JCORE_DEI_MAX_MOSAIC_ROW)) {
        JORV_ERRPRINT("Number of rows %d is more than supported %d\n", static_cast<int>(split->numRows),
                      static_cast<int>(JCORE_DEI_MAX_MOSAIC_ROW));
        retVal = TRLX_EOUT_OF_RANGE;
    }
    Jcore_DescInfo info = {};
    UInt32 numExtra = 0u;
    if (JORV_SOK == retVal) {
        JORV_assert(F <= S);
        numExtra = (TRUE == split->isDummyNeeded) ? n : 0u;
        if (JCORE_OPMODE_DISPLAY == instObj->curMode) {
            numExtra += n + (((n * numAbort) + 1u) / 2u);
        }
        (void)jcoreDeiSetDescInfo(instObj, chObj, &info, n * F, (n * (S - F)) + numExtra);
        /* What one descriptor set can carry to the display driver, context included. */
        if ((info.numInDataDesc > JCORE_DISPLAY_MAX_IN_DESC) ||
            (info.numMultiWinDataDesc > JCORE_DISPLAY_MAX_MULTI_WIN_DESC) ||
            (info.numOutDataDesc > JCORE_DISPLAY_MAX_OUT_DESC) || (info.numChannels > JCORE_DISPLAY_MAX_VPDMA_CH)) {
            JORV_ERRPRINT("Layout needs %d inbound and %d further descriptors, more than a set carries!!\n",
                          static_cast<int>(info.numInDataDesc), static_cast<int>(info.numMultiWinDataDesc));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    if (JORV_SOK == retVal) {
        Tarnos_SemLock lock(JcoreDeiPoolObjs.lockSem);
        if (instObj->numFreeCh < numFreeChans) {
            retVal = Jrm_allocFreeChannel(&instObj->freeChList[instObj->numFreeCh], numFreeChans - instObj->numFreeCh);
            if (JORV_SOK == retVal) {
                instObj->numFreeCh = numFreeChans;
            } else {
                JORV_ERRPRINT("VPDMA free channel allocation failed!!\n");
                JORV_ERRPRINT("Alloc free channels failed!!\n");
            }
        }
    }
    if (JORV_SOK != retVal) {
        (void)jcoreDeiFreeMosaicObj(instObj, chObj, id);
        *layoutId = 0xFFFFFFFFu;
        return retVal;
    }
    mInfo->numFreeCh = numFreeChans;
    mInfo->numAbortDesc = numAbort;
    mInfo->numExtraDesc = numExtra;
    mInfo->descInfo = info;
    return JORV_SOK;
}

} // namespace

void jcoreDeiMosaicContextMem(const Jcore_DeiInstObj *instObj, const Jcore_DeiMosaicInfo *mInfo,
                              const Jcore_DescMem *descMem, Jcore_DescMem *ctxMem)
{
    JORV_assert(NULL != mInfo);
    *ctxMem = *descMem;
    const UInt32 shift = instObj->numDescPerWindow * static_cast<UInt32>(mInfo->mulWinPrms.numWindowsFirstRow);
    for (UInt32 j = 0u; j < JCORE_MAX_IN_DESC; j++) {
        ctxMem->inDataDesc[j] = ((j + shift) < JCORE_MAX_IN_DESC) ? descMem->inDataDesc[j + shift] : NULL;
    }
}

Int32 jcoreDeiProgramMosaicDesc(const Jcore_DeiInstObj *instObj, const Jcore_DeiChObj *chObj, UInt32 layoutId,
                                const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const UInt32 chromaFirst = jcoreZeroSizeChromaFirst();
    const Jcore_DeiParams *p = &chObj->corePrms;
    const UInt32 n = instObj->numDescPerWindow;
    const UInt32 display = (JCORE_OPMODE_DISPLAY == instObj->curMode) ? TRUE : FALSE;
    const UInt32 field = ((TRUE == display) && (TRLX_SF_INTERLACED == p->fmt.scanFormat)) ? TRUE : FALSE;
    const Jcore_DeiMosaicInfo *mInfo = jcoreDeiGetLayoutObj(chObj, layoutId);
    if (NULL == mInfo) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    JorvHal_VpdmaChanDT dt[2];
    UInt32 is420;
    if (FALSE == dataTypes(p->fmt.dataFormat, dt, &is420)) {
        return TRLX_EINVALID_PARAMS;
    }
    JorvHal_VpdmaInDescParams prms[2] = {};
    JorvHal_VpdmaChannel sochCh[2];
    Int32 nextCh[2] = {-1, -1};
    for (UInt32 k = 0u; k < n; k++) {
        JorvHal_VpdmaInDescParams &r = prms[k];
        r.dataType = dt[k];
        r.frameWidth = static_cast<UInt16>(p->frameWidth);
        const UInt32 shift = ((TRUE == field) ? 1u : 0u) + (((TRUE == is420) && (1u == k)) ? 1u : 0u);
        r.frameHeight = static_cast<UInt16>(p->frameHeight >> shift);
        r.lineSkip = ((TRUE == field) && (1u == p->fmt.fieldMerged[chObj->bufIndex[k]])) ? JORVHAL_VPDMA_LS_2
                                                                                        : JORVHAL_VPDMA_LS_1;
        r.notify = 0u;
        r.priority = prioOf(instObj);
        r.memType = static_cast<JorvHal_VpdmaMemoryType>(p->memType & 1u);
        r.is1DMem = FALSE;
        sochCh[k] = instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + k];
    }
    /* What every piece's descriptor of a plane shares, built once. */
    UInt32 shared[JCORE_DEI_NUM_DESC_PER_WINDOW][JORVHAL_VPDMA_DATA_DESC_SIZE / sizeof(UInt32)] = {};
    for (UInt32 k = 0u; k < n; k++) {
        JorvHal_VpdmaInDescParams r = prms[k];
        r.channel = instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + k];
        r.nextChannel = r.channel;
        const Int32 status = create(shared[k], &r);
        if (JORV_SOK != status) {
            return status;
        }
    }
    const UInt32 S = static_cast<UInt32>(mInfo->mulWinPrms.numSplitWindows);
    const UInt32 F = static_cast<UInt32>(mInfo->mulWinPrms.numWindowsFirstRow);
    const UInt32 dummy = mInfo->mulWinPrms.isDummyNeeded;
    UInt32 abortFreeChan[JCORE_DEI_NUM_DESC_PER_WINDOW * JCORE_DEI_MAX_MOSAIC_ROW];
    UInt32 numAbort = 0u;
    for (UInt32 i = 0u; i < S; i++) {
        const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
        JORV_assert(NULL != sw->ipWindowFmt);
        for (UInt32 k = 0u; k < n; k++) {
            Ptr slot = deiWindowSlot(instObj, mInfo, descMem, i, k, chromaFirst);
            const JorvHal_VpdmaChannel own = instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + k];
            JorvHal_VpdmaChannel freeCh = own;
            if (FALSE == sw->isActualChanReq) {
                JORV_assert(sw->freeChanIndex < (instObj->numFreeCh / n));
                freeCh = static_cast<JorvHal_VpdmaChannel>(instObj->freeChList[(n * sw->freeChanIndex) + k]);
            }
            if ((TRUE == display) && (TRUE != dummy) && (TRUE == sw->isLastWin) && (FALSE == sw->isActualChanReq)) {
                sochCh[k] = freeCh;
            }
            JorvHal_VpdmaInDescPiece r;
            const UInt32 shift = ((TRUE == field) ? 1u : 0u) + (((TRUE == is420) && (1u == k)) ? 1u : 0u);
            r.transWidth = static_cast<UInt16>(sw->width);
            r.startX = static_cast<UInt16>(sw->startX);
            r.lineStride = static_cast<UInt16>(sw->ipWindowFmt->pitch[chObj->bufIndex[k]]);
            r.transHeight = static_cast<UInt16>(sw->height >> shift);
            r.startY = static_cast<UInt16>(sw->startY >> shift);
            r.nextChannel = (nextCh[k] >= 0) ? static_cast<JorvHal_VpdmaChannel>(nextCh[k]) : own;
            if ((nextCh[k] < 0) && (FALSE == sw->isActualChanReq)) {
                JORV_assert(numAbort < (JCORE_DEI_NUM_DESC_PER_WINDOW * JCORE_DEI_MAX_MOSAIC_ROW));
                abortFreeChan[numAbort++] = static_cast<UInt32>(freeCh);
            }
            r.channel = freeCh;
            nextCh[k] = (TRUE == sw->isActualChanReq) ? -1 : static_cast<Int32>(freeCh);
            r.mosaicMode = ((i >= F) && (TRUE == sw->isActualChanReq)) ? TRUE : FALSE;
            const Int32 status = JorvHal_vpdmaCreateInBoundPieceDesc(slot, shared[k], r);
            if (JORV_SOK != status) {
                JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
                return status;
            }
        }
    }
    UInt32 next = n * (S - F);
    if (TRUE == dummy) {
        for (UInt32 k = 0u; k < n; k++) {
            Ptr filler = descMem->multiWinDataDesc[next + ((TRUE == chromaFirst) ? (n - 1u - k) : k)];
            JORV_assert(NULL != filler);
            JorvHal_VpdmaInDescParams r = prms[k];
            r.channel = instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + k];
            r.nextChannel = r.channel;
            r.transWidth = 0u;
            r.transHeight = 0u;
            r.startX = r.frameWidth;
            r.startY = r.frameHeight;
            const Int32 status = create(filler, &r);
            if (JORV_SOK != status) {
                return status;
            }
            JorvHal_vpdmaSetAddress(filler, 0u, filler);
            JorvHal_vpdmaSetMosaicMode(filler, TRUE);
        }
        next += n;
    }
    if (TRUE == display) {
        for (UInt32 k = 0u; k < n; k++) {
            JorvHal_vpdmaCreateSOCHCtrlDesc(halfSlot(descMem, next, k), sochCh[k]);
            JorvHal_vpdmaCreateAbortCtrlDesc(halfSlot(descMem, next + (n / 2u), k),
                                             instObj->vpdmaCh[JCORE_DEI_DESC_CUR_LUMA + k]);
        }
        next += n;
        for (UInt32 a = 0u; a < numAbort; a++) {
            JorvHal_vpdmaCreateAbortCtrlDesc(halfSlot(descMem, next, a),
                                             static_cast<JorvHal_VpdmaChannel>(abortFreeChan[a]));
        }
        if (1u == (numAbort % 2u)) {
            JorvHal_vpdmaCreateDummyDesc(halfSlot(descMem, next, numAbort));
        }
    }
    return JORV_SOK;
}

Int32 Jcore_deiCreateLayout(Jcore_Handle handle, UInt32 chNum, const Jorv_MultiWinParams *multiWinPrms,
                            UInt32 *layoutId)
{
    const auto ready = [](const auto *chObj) { return chObj->state.isParamsSet; };
    return jcoreCreateLayoutOnCh<JCORE_DEI_MAX_MOSAIC_WINDOW>(jcoreDeiHandle(handle), chNum, multiWinPrms, layoutId, ready,
                                                              jcoreDeiCreateLayout);
}

Int32 Jcore_deiDeleteLayout(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId)
{
    return jcoreDeleteLayoutOnCh(jcoreDeiHandle(handle), chNum, layoutId, jcoreDeiFreeMosaicObj);
}

Int32 Jcore_deiUpdateMultiDesc(Jcore_Handle handle, UInt32 layoutId, const Jcore_DescMem *descMem,
                               const TRLX_FrameList *frameList, UInt32 fid, UInt32 startIdx, UInt32 *frmConsumed)
{
    const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != frameList);
    JORV_assert(NULL != frmConsumed);
    JORV_assert(NULL != hObj->instObj);
    const Jcore_DeiInstObj *instObj = hObj->instObj;
    if ((startIdx >= TRLX_MAX_TRLV_FRAME_PTR) || (NULL == frameList->frames[startIdx])) {
        JORV_ERRPRINT("Null Pointer!!\n");
        return TRLX_EBADARGS;
    }
    UInt32 chNum = 0u;
    if (JCORE_OPMODE_DISPLAY != instObj->curMode) {
        chNum = frameList->frames[startIdx]->channelNum;
        if (chNum >= hObj->numCh) {
            JORV_ERRPRINT("Invalid channel number!!\n");
            return TRLX_EOUT_OF_RANGE;
        }
    }
    const Jcore_DeiChObj *chObj = hObj->chObjs[chNum];
    JORV_assert(NULL != chObj);
    if (TRUE != chObj->state.isParamsSet) {
        JORV_ERRPRINT("Set the parameter before updating the descriptors!!\n");
        return TRLX_EFAIL;
    }
    if (0u == layoutId) {
        JORV_ERRPRINT("Update multiwin desc fn called in non-multi window mode!!\n");
        return TRLX_EFAIL;
    }
    const Jcore_DeiMosaicInfo *mInfo = jcoreDeiGetLayoutObj(chObj, layoutId);
    if (NULL == mInfo) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 numWindows = mInfo->appMulWinPrms.numWindows;
    if (((startIdx + numWindows) > frameList->numFrames) || ((startIdx + numWindows) > TRLX_MAX_TRLV_FRAME_PTR)) {
        JORV_ERRPRINT("Num frames not sufficient for required mosaic mode!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const UInt32 chromaFirst = jcoreZeroSizeChromaFirst();
    const UInt32 n = instObj->numDescPerWindow;
    const UInt32 row = (1u == fid) ? 1u : 0u;
    const UInt32 is420 = (TRLX_DF_YUV420SP_UV == chObj->corePrms.fmt.dataFormat) ? TRUE : FALSE;
    const UInt32 S = static_cast<UInt32>(mInfo->mulWinPrms.numSplitWindows);
    /* The whole list first: a set never mixes two frames. */
    for (UInt32 pass = 0u; pass < 2u; pass++) {
        for (UInt32 i = 0u; i < S; i++) {
            const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
            JORV_assert(NULL != sw->ipWindowFmt);
            JORV_assert(sw->frameIndex < numWindows);
            const TRLX_Frame *frame = frameList->frames[startIdx + sw->frameIndex];
            if (NULL == frame) {
                JORV_ERRPRINT("Null Pointer!!\n");
                return TRLX_EBADARGS;
            }
            for (UInt32 k = 0u; k < n; k++) {
                const UInt32 plane = chObj->bufIndex[k];
                const Ptr buf = frame->addr[row][plane];
                if (NULL == buf) {
                    JORV_ERRPRINT("Null Pointer!!\n");
                    return TRLX_EBADARGS;
                }
                /* A 4:2:0 chroma plane has half the lines of the luma plane. */
                const UInt32 lines = ((TRUE == is420) && (1u == k)) ? (sw->bufferOffsetY / 2u) : sw->bufferOffsetY;
                const UInt32 addr = Jorv_ptrToAddr(buf) + (sw->ipWindowFmt->pitch[plane] * lines) +
                                    offsetBytes(chObj, sw->bufferOffsetX);
                if (0u == pass) {
                    if (0u != (addr & (JORVHAL_VPDMA_BUF_ADDR_ALIGN - 1u))) {
                        JORV_ERRPRINT("Buffer address (0x%08x) of window %d not aligned to %d bytes!!\n",
                                      static_cast<unsigned>(addr), static_cast<int>(sw->frameIndex),
                                      static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
                        return TRLX_EINVALID_PARAMS;
                    }
                } else {
                    JorvHal_vpdmaSetAddress(deiWindowSlot(instObj, mInfo, descMem, i, k, chromaFirst), fid & 1u,
                                            Jorv_addrToPtr(addr));
                }
            }
        }
    }
    *frmConsumed += numWindows;
    return JORV_SOK;
}
