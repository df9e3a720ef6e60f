/*
 * Deinterlacer core: initialisation, instances, handles and channels, the
 * parameter check, setParams and getParams and the core's operation table.
 *
 * The check refuses everything a lower layer would assert on or truncate
 * (line strides off the 16-byte grid, sizes beyond the deinterlacer's 11-bit
 * fields, a scaler configuration the scaler rejects, deinterlacing on a path
 * without a deinterlacer), so that an accepted channel never fails later,
 * half programmed.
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

/* Pitch checks of one buffer format against a width: each plane's pitch
 * holds at least one line of the width (two bytes a pixel for interleaved
 * YUV 4:2:2, one for the luma and chroma planes of semi-planar formats) and
 * is a multiple of the descriptor layer's 16-byte line stride. */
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
