/*
 * Deinterlacer core: initialisation, instances, handles and channels,
 * setParams and getParams and the core's operation table. The parameter
 * check is in jcore_deiCheck.cpp, descriptors in jcore_deiDesc.cpp, module
 * binding and registers in jcore_deiReg.cpp, mosaic layouts (with the core's
 * pools) in jcore_deiMosaic.cpp.
 */
#include "core/src/jcore_deiPriv.h"
#include "core/src/jcore_objs.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"
#include "core/src/jcore_scAdv.h"
#include "core/src/jcore_platform.h"

// Static storage, rebuilt by each jcoreDeiInit; the handles given out by open come from here,
// while their channel objects come from the pools.
Jcore_DeiInstObj DeiInstObjects[JCORE_DEI_NUM_INST];
Jcore_Property JcoreDeiProperty;

namespace {

// Turns a channel number into the half-open range [first, last) that a setting applies to. On a
// handle with 4 channels, chNum 2 gives 2 to 3 with per-channel configuration, and 0 to 4 without
// it, where chNum plays no part. chNum is not checked here; the caller has to do that first.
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

// Fills only the fields named here and relies on the caller having zeroed the rest, such as the
// pitch of the second plane, which interleaved YUYV does not use.
void setDefaultFmt(TRLX_Format *fmt, UInt32 ch)
{
    fmt->channelNum = ch;
    fmt->width = JCORE_DEI_DEFAULT_WIDTH;
    fmt->height = JCORE_DEI_DEFAULT_HEIGHT;
    // Interleaved 4:2:2 takes two bytes a pixel, hence twice the width.
    fmt->pitch[0] = JCORE_DEI_DEFAULT_WIDTH * 2u;
    fmt->fieldMerged[0] = FALSE;
    fmt->dataFormat = TRLX_DF_YUV422I_YUYV;
    fmt->scanFormat = TRLX_SF_PROGRESSIVE;
    fmt->bpp = TRLX_BPP_BITS16;
    fmt->reserved = NULL;
}

void setChDefaults(Jcore_DeiChObj *chObj, UInt32 ch)
{
    // Must come first: a pooled object may still hold the parameters and state of a channel closed
    // earlier, and the lines below set only part of it. It also clears isParamsSet.
    JorvUtils_memset(chObj, 0u, sizeof(*chObj));
    Jcore_DeiParams *p = &chObj->corePrms;
    p->frameWidth = JCORE_DEI_DEFAULT_WIDTH;
    p->frameHeight = JCORE_DEI_DEFAULT_HEIGHT;
    p->secScanFmt = TRLX_SF_PROGRESSIVE;
    p->memType = JORV_VPDMA_MT_NONTILEDMEM;
    setDefaultFmt(&p->fmt, ch);
    setDefaultFmt(&p->inFmtFldN_1, ch);
    // These values are what getParams returns until the first setParams, which replaces the whole
    // structure and does not merge into it.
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
    // Both deinterlacer configurations and the scaler start bypassed. The temporal flags are still
    // set as a pair, in keeping with the parameter check, which refuses temporal chroma
    // interpolation without temporal interpolation.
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

// The count is an argument and not read from the handle, because a failed open has to release
// channels before numCh is set.
Int32 jcoreDeiFreeChObjs(Jcore_DeiHandleObj *hObj, UInt32 numCh)
{
    return jcoreFreeChObjs<JCORE_DEI_MAX_LAYOUTS>(hObj, numCh, JcoreDeiPoolObjs, jcoreDeiFreeFreeCh);
}

Int32 jcoreDeiFreeHandleObj(Jcore_DeiHandleObj *hObj)
{
    return jcoreFreeHandle(hObj, JcoreDeiPoolObjs.lockSem);
}

// Serves both the normal shutdown and a failed init, so it must cope with a semaphore that was
// never created. Clearing lockSem afterwards makes a repeated call skip the deletion.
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
    // The whole table is checked before a pool, the semaphore or an instance is touched, so a bad
    // second entry does not leave the first one set up.
    for (UInt32 i = 0u; i < numInst; i++) {
        /* The high-quality variant has no module binding in this build. */
        if (TRUE == initPrms[i].isHqDei) {
            JORV_ERRPRINT("High-quality deinterlacer instance %d not supported!!\n",
                          static_cast<int>(initPrms[i].instId));
            return TRLX_EINVALID_PARAMS;
        }
        // The value is later copied unchanged into numHandle, so this is where it gets its limit.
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
    // Created with a count of 1, so it works as a lock with one holder at a time. Taking and
    // freeing handles both use it.
    JcoreDeiPoolObjs.lockSem = Semaphore_create(1, NULL);
    if (NULL == JcoreDeiPoolObjs.lockSem) {
        JORV_ERRPRINT("Sem create failed!!\n");
        return TRLX_EALLOC;
    }
    // Runs over every instance, not just the numInst entries of the table, so that the remaining
    // ones get a defined state too.
    for (UInt32 i = 0u; i < JCORE_DEI_NUM_INST; i++) {
        Jcore_DeiInstObj *instObj = &DeiInstObjects[i];
        JorvUtils_memset(instObj, 0u, sizeof(*instObj));
        instObj->curMode = JCORE_OPMODE_INVALID;
        instObj->numDescPerWindow = JCORE_DEI_NUM_DESC_PER_WINDOW;
        // Written after the memset because an absent channel has its own marker; an instance
        // without a table entry thus reads as having no channels at all.
        for (UInt32 s = 0u; s < JCORE_DEI_NUM_DESC; s++) {
            instObj->vpdmaCh[s] = JORVHAL_VPDMA_CHANNEL_INVALID;
        }
        // With a table of one entry, instance 1 stops here: cleared, with numHandle 0 and an
        // invalid mode. Going on would read past the end of initPrms.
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
    // The shared property is copied first and the name then changed in the caller's copy only, so
    // the answer for one handle does not alter what others get. A NULL handle is allowed and gives
    // the plain name.
    JorvUtils_memcpy(property, &JcoreDeiProperty, sizeof(*property));
    if (NULL != handle) {
        const Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
        if ((NULL != hObj->instObj) && (TRUE == hObj->instObj->isHqDei)) {
            property->name = JCORE_TYPE_DEI_HQ;
        }
    }
    return JORV_SOK;
}

// Takes a handle, then one pool object per channel. It is all or nothing: when the pool runs dry,
// the channels taken so far and the handle go back and the caller gets NULL.
Jcore_Handle Jcore_deiOpen(UInt32 instId, Jcore_OpMode mode, UInt32 numCh, UInt32 perChCfg)
{
    JORV_assert((JCORE_OPMODE_DISPLAY == mode) || (JCORE_OPMODE_MEMORY == mode));
    JORV_assert(numCh >= 1u);
    JORV_assert(numCh <= JCORE_DEI_MAX_CHANNELS);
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
        // ch is the number of channels already stored. If the allocation for channel 3 fails, 3 is
        // passed on and channels 0 to 2 are released.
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
    // Set only once every channel exists, as setParams, getParams and close take all entries below
    // numCh to be usable.
    hObj->numCh = numCh;
    hObj->perChCfg = perChCfg;
    return hObj;
}

// The handle is released even when freeing the channels failed. The first error is the one
// returned, so a later success does not hide it. Must run before Jcore_deiDeInit, which deletes
// the semaphore used here.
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

// Checks first and writes afterwards, so refused parameters leave the channels with their previous
// ones.
Int32 Jcore_deiSetParams(Jcore_Handle handle, UInt32 chNum, const void *prms)
{
    Jcore_DeiHandleObj *hObj = jcoreDeiHandle(handle);
    const Jcore_DeiParams *corePrms = static_cast<const Jcore_DeiParams *>(prms);
    JORV_assert(NULL != corePrms);
    JORV_assert(NULL != hObj->instObj);
    // Applies without per-channel configuration as well, although the number then selects nothing:
    // on a handle with 4 channels, chNum 7 is refused either way.
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    // One check covers all the channels, since the result depends on the instance and the
    // parameters and not on the channel.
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
        // The copy has to precede the derivation, which is handed only the instance and the
        // channel object and so can find the new parameters nowhere else.
        JorvUtils_memcpy(&chObj->corePrms, corePrms, sizeof(*corePrms));
        jcoreDeiDeriveDescState(hObj->instObj, chObj);
        chObj->state.isParamsSet = TRUE;
    }
    return JORV_SOK;
}

// Reads one channel even when the configuration is shared, as setParams has then given all of them
// the same values. The buffer arrives untyped and must have room for a whole Jcore_DeiParams.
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


namespace {

/* The run-time check is the descriptors' work; every other command the
 * registers'. */
Int32 deiControl(Jcore_Handle handle, UInt32 cmd, Ptr args)
{
    // Without arguments the command is not handled here, because c would be dereferenced; it goes
    // on to Jcore_deiControl like the others.
    if ((JCORE_CMD_CHECK_RT == cmd) && (NULL != args)) {
        const Jcore_RtCheck *c = static_cast<const Jcore_RtCheck *>(args);
        return jcoreDeiCheckRt(jcoreDeiHandle(handle), c->chNum, static_cast<const Jcore_DeiRtParams *>(c->rtPrms));
    }
    return Jcore_deiControl(handle, cmd, args);
}

} // namespace

// The entries are matched by position, so their order must follow the members of Jcore_Ops. NULL
// marks operations this core does not offer; formats are set through setParams instead. The extern
// declaration in the header is what makes this const object visible to other sources, since a
// const at namespace scope is otherwise local in C++.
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
    deiControl,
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
    // Cleared before the attempt, so after a failed init the property reports no instances.
    JcoreDeiProperty.numInstance = 0u;
    // Limited here as well as asserted, so that the loops in jcoreDeiInit stay within
    // DeiInstObjects even if the assertion lets a larger number pass.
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

// Handles must be closed before this, as open and close both need the semaphore that is deleted
// here.
Int32 Jcore_deiDeInit(void)
{
    jcoreDeiDeInitObjs();
    JcoreDeiProperty.numInstance = 0u;
    return JORV_SOK;
}
