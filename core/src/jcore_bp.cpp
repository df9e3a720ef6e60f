/*
 * Bypass core: instances, handles and channels; the format check; the
 * descriptors of a channel's plain layout, the per-frame address patch, the
 * run-time changes, the frame-start event and the mosaic layouts.
 *
 * Host values reach this core through the drivers (formats, run-time
 * changes, frame addresses). Every one that the descriptor layer would
 * assert on (a line stride or buffer address off the 16-byte grid) is
 * refused here with an error status before anything is written.
 */
#include "core/src/jcore_bpPriv.h"
#include "core/src/jcore_objs.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"
#include "jorv_platform.h"

// Per-instance state shared by the handles opened on it. Init fills it, a mosaic layout may extend
// freeChList and numFreeCh, and the mosaic descriptor builder looks channels up there by
// freeChanIndex.
Jcore_BpInstObj JcoreBpInstObjs[JCORE_BP_NUM_INST];
// Pools for channel and mosaic objects plus lockSem, the semaphore that guards taking and
// releasing handles and the growth of an instance's free-channel list.
Jcore_BpPoolObj JcoreBpPoolObjs;
// numInstance is 0 until Jcore_bpInit succeeds and goes back to 0 in Jcore_bpDeInit, so it also
// tells whether the core is up.
Jcore_Property JcoreBpProperty;

namespace {

/* ------------------------------------------------------------- helpers */

Jcore_BpHandleObj *toHandle(Jcore_Handle handle)
{
    JORV_assert(NULL != handle);
    // Jcore_bpOpen hands out the handle object's own address, so a plain cast recovers it.
    return static_cast<Jcore_BpHandleObj *>(handle);
}

/* The channels a configuring call acts on: the named one with perChCfg,
 * else all of the handle's. */
void chRange(const Jcore_BpHandleObj *hObj, UInt32 chNum, UInt32 *first, UInt32 *last)
{
    // The range is half open. With perChCfg and chNum 2 it is 2 to 3, so one channel; without it a
    // handle of 4 channels gives 0 to 4 and chNum plays no part. The callers compare chNum with
    // numCh beforehand in both cases.
    if (TRUE == hObj->perChCfg) {
        *first = chNum;
        *last = chNum + 1u;
    } else {
        *first = 0u;
        *last = hObj->numCh;
    }
}

// One short axis is enough to need the filler. Both the format call and the run-time change use
// this test, so they agree on when the extra descriptor exists.
UInt32 isDummyNeeded(const Jcore_Format *coreFmt)
{
    return ((TRUE == Jcore_spanFallsShort(coreFmt->startX, coreFmt->fmt.width, coreFmt->frameWidth)) ||
            (TRUE == Jcore_spanFallsShort(coreFmt->startY, coreFmt->fmt.height, coreFmt->frameHeight)))
               ? TRUE
               : FALSE;
}

// Maps the four packed 4:2:2 orders to the VPDMA data type for the plain layout. An unexpected
// format asserts and yields the invalid type, unlike mosaicDataType, which falls back to YC422.
JorvHal_VpdmaChanDT dataTypeOf(UInt32 dataFormat)
{
    switch (dataFormat) {
    case TRLX_DF_YUV422I_YUYV:
        return JORVHAL_VPDMA_CHANDT_YC422;
    case TRLX_DF_YUV422I_YVYU:
        return JORVHAL_VPDMA_CHANDT_YCb422;
    case TRLX_DF_YUV422I_UYVY:
        return JORVHAL_VPDMA_CHANDT_CY422;
    case TRLX_DF_YUV422I_VYUY:
        return JORVHAL_VPDMA_CHANDT_CbY422;
    default:
        break;
    }
    JORV_assert(FALSE);   /* the format check admits no other */
    return JORVHAL_VPDMA_CHANDT_INVALID;
}

// Gives a freshly taken channel a full-frame progressive YUYV format. Jcore_bpGetFormat can return
// it at once, but the descriptor calls still refuse the channel until a format has been set.
void setChDefaults(Jcore_BpChObj *chObj, UInt32 ch)
{
    // Clearing the whole object also clears state.isFormatSet and the mInfo slots. The search for
    // a free layout slot relies on unused slots being NULL.
    JorvUtils_memset(chObj, 0u, sizeof(*chObj));
    chObj->coreFmt.frameWidth = JCORE_BP_DEFAULT_WIDTH;
    chObj->coreFmt.frameHeight = JCORE_BP_DEFAULT_HEIGHT;
    chObj->coreFmt.secScanFmt = TRLX_SF_PROGRESSIVE;
    chObj->coreFmt.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
    chObj->coreFmt.fmt.channelNum = ch;
    chObj->coreFmt.fmt.width = JCORE_BP_DEFAULT_WIDTH;
    chObj->coreFmt.fmt.height = JCORE_BP_DEFAULT_HEIGHT;
    // The pitch is in bytes while the width is in pixels. At two bytes a pixel, a width of 720
    // needs a pitch of 1440.
    chObj->coreFmt.fmt.pitch[0] = JCORE_BP_DEFAULT_WIDTH * JCORE_BP_BYTES_PER_PIXEL;
    chObj->coreFmt.fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
    chObj->coreFmt.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
    chObj->coreFmt.fmt.bpp = TRLX_BPP_BITS16;
    chObj->coreFmt.fmt.reserved = NULL;
}

/* Returns channels 0 to numCh - 1 of a handle with their layouts; the first
 * failure's status. */
Int32 jcoreBpFreeChObjs(Jcore_BpHandleObj *hObj, UInt32 numCh)
{
    // The shared helper gets jcoreBpFreeFreeCh as a callback, so that layouts still present on a
    // channel can give their VPDMA free channels back.
    return jcoreFreeChObjs<JCORE_BP_MAX_LAYOUTS>(hObj, numCh, JcoreBpPoolObjs, jcoreBpFreeFreeCh);
}

// Uses the same lockSem that Jcore_bpOpen passes when it takes a handle, so that both ends of a
// handle's life are guarded by one semaphore.
Int32 jcoreBpFreeHandleObj(Jcore_BpHandleObj *hObj)
{
    return jcoreFreeHandle(hObj, JcoreBpPoolObjs.lockSem);
}

// Undoes jcoreBpPrivInit and is also its clean-up after a failure. It can therefore run when the
// semaphore was not created, and running it twice does no harm.
Int32 jcoreBpPrivDeInit(void)
{
    for (UInt32 i = 0u; i < JCORE_BP_NUM_INST; i++) {
        JcoreBpInstObjs[i].instId = 0u;
        JcoreBpInstObjs[i].curMode = JCORE_OPMODE_INVALID;
        JcoreBpInstObjs[i].numHandle = 0u;
    }
    // The NULL test covers a failed Semaphore_create and a repeated call. Clearing the pointer
    // afterwards keeps a second call from deleting the semaphore again.
    if (NULL != JcoreBpPoolObjs.lockSem) {
        Semaphore_delete(&JcoreBpPoolObjs.lockSem);
        JcoreBpPoolObjs.lockSem = NULL;
    }
    return JORV_SOK;
}

// Sets up the two pools, then the lock, then the instance table. The caller has already limited
// numInst to the table size. When the lock can't be created, the instance table has not been
// touched yet.
Int32 jcoreBpPrivInit(UInt32 numInst, const Jcore_BpInitParams *initPrms)
{
    JorvUtils_initPool(&JcoreBpPoolObjs.chPoolPrm, JcoreBpPoolObjs.chMemPool, JCORE_BP_NUM_CH_OBJS,
                       sizeof(Jcore_BpChObj), JcoreBpPoolObjs.chMemFlag);
    JorvUtils_initPool(&JcoreBpPoolObjs.mInfoPoolPrm, JcoreBpPoolObjs.mInfoMemPool, JCORE_BP_NUM_MOSAIC_OBJS,
                       sizeof(Jcore_BpMosaicInfo), JcoreBpPoolObjs.mInfoMemFlag);
    // An initial count of 1 lets one holder in at a time, so the semaphore works as a mutex.
    JcoreBpPoolObjs.lockSem = Semaphore_create(1, NULL);
    if (NULL == JcoreBpPoolObjs.lockSem) {
        JORV_ERRPRINT("Sem create failed!!\n");
        return TRLX_EALLOC;
    }
    for (UInt32 i = 0u; i < JCORE_BP_NUM_INST; i++) {
        Jcore_BpInstObj *instObj = &JcoreBpInstObjs[i];
        JorvUtils_memset(instObj, 0u, sizeof(*instObj));
        instObj->curMode = JCORE_OPMODE_INVALID;
        // One VPDMA channel serves an instance. Jcore_bpSetFormat copies this count into
        // descInfo.numChannels.
        instObj->numVpdmaCh = 1u;
        // Instances beyond numInst stay cleared with numHandle 0, and initPrms is not read past
        // the entries the caller supplied.
        if (i < numInst) {
            JORV_assert(initPrms[i].maxHandle <= JCORE_BP_MAX_HANDLES);
            instObj->instId = initPrms[i].instId;
            // The limit is applied again after the assert, so that a build without asserts still
            // keeps numHandle within JCORE_BP_MAX_HANDLES.
            instObj->numHandle = (initPrms[i].maxHandle <= JCORE_BP_MAX_HANDLES) ? initPrms[i].maxHandle
                                                                                 : JCORE_BP_MAX_HANDLES;
            instObj->vpdmaCh = initPrms[i].vpdmaCh;
            instObj->vpdmaPath = initPrms[i].vpdmaPath;
        }
    }
    return JORV_SOK;
}

/* ----------------------------------------------------------- operations */

Int32 Jcore_bpGetProperty(Jcore_Handle handle, Jcore_Property *property)
{
    (void)handle;
    JORV_assert(NULL != property);
    // The property belongs to the core as a whole, which is why the handle is ignored and the
    // caller gets a copy.
    JorvUtils_memcpy(property, &JcoreBpProperty, sizeof(*property));
    return JORV_SOK;
}

// Takes a handle on the instance, then its channel objects, then fills in the defaults. Returns
// NULL if either resource runs out, with nothing left taken. perChCfg is stored for chRange and
// decides whether later format calls act on one channel or on the whole handle.
Jcore_Handle Jcore_bpOpen(UInt32 instId, Jcore_OpMode mode, UInt32 numCh, UInt32 perChCfg)
{
    JORV_assert((JCORE_OPMODE_DISPLAY == mode) || (JCORE_OPMODE_MEMORY == mode));
    JORV_assert(numCh >= 1u);
    JORV_assert(numCh <= JCORE_BP_MAX_CHANNELS);
    // A display open must ask for exactly JCORE_MAX_DISPLAY_CH channels. The per-frame calls
    // depend on display mode using channel 0, whatever channel number the frame carries.
    JORV_assert((JCORE_OPMODE_DISPLAY != mode) || (JCORE_MAX_DISPLAY_CH == numCh));

    /* A display-mode instance takes no second open; a memory-mode one only memory opens. */
    Jcore_BpHandleObj *hObj = jcoreTakeHandle<Jcore_BpInstObj, Jcore_BpHandleObj>(
        JcoreBpInstObjs, JCORE_BP_NUM_INST, JcoreBpPoolObjs.lockSem, instId, mode, JCORE_OPMODE_DISPLAY);
    if (NULL == hObj) {
        JORV_ERRPRINT("Handle allocation failed!!\n");
        return NULL;
    }

    /* All the channel objects or none: the first channel without one is
     * the number the pool had free. */
    const UInt32 taken = JorvUtils_allocMany(&JcoreBpPoolObjs.chPoolPrm, numCh, hObj->chObjs);
    // With 4 channels asked for and 3 free, taken is 3 and the open fails. Just the handle is
    // released here, because the failed allocation keeps no channel object.
    if (taken < numCh) {
        JORV_ERRPRINT("Channel Object memory alloc failed for channel %d!!\n", static_cast<int>(taken));
        JORV_ERRPRINT("Channel allocation failed!!\n");
        (void)jcoreBpFreeHandleObj(hObj);
        return NULL;
    }
    for (UInt32 ch = 0u; ch < numCh; ch++) {
        setChDefaults(hObj->chObjs[ch], ch);
    }
    // numCh is the bound that the later calls check chNum against, so it is set once the channel
    // objects exist and hold their defaults.
    hObj->numCh = numCh;
    hObj->perChCfg = perChCfg;
    return hObj;
}

// Releases the channels and then the handle. The second step runs even if the first fails, so a
// channel error does not also leak the handle; the first error is the one returned.
Int32 Jcore_bpClose(Jcore_Handle handle)
{
    Jcore_BpHandleObj *hObj = toHandle(handle);
    // This must come before the handle is released, because the channel pointers are read from the
    // handle object.
    Int32 retVal = jcoreBpFreeChObjs(hObj, hObj->numCh);
    const Int32 status = jcoreBpFreeHandleObj(hObj);
    if (JORV_SOK == retVal) {
        retVal = status;
    }
    if (JORV_SOK != retVal) {
        JORV_ERRPRINT("Free memory failed!!\n");
    }
    return retVal;
}

// Checks the format once, then stores it in each channel of the range and works out how many
// descriptors the plain layout needs. The callers learn those counts from Jcore_bpGetDescInfo, so
// they must match what jcoreBpProgramDesc writes.
Int32 Jcore_bpSetFormat(Jcore_Handle handle, UInt32 chNum, const Jcore_Format *coreFmt)
{
    Jcore_BpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != coreFmt);
    // The number is checked even when perChCfg is off and the format goes to the whole handle.
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    // The check comes before the first write, so a refused format leaves the previous one in force
    // on each channel.
    const Int32 status = jcoreBpCheckFmt(hObj->instObj, coreFmt);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Invalid Format!!\n");
        return status;
    }
    const UInt32 display = (JCORE_OPMODE_DISPLAY == hObj->instObj->curMode) ? TRUE : FALSE;
    UInt32 first;
    UInt32 last;
    chRange(hObj, chNum, &first, &last);
    for (UInt32 ch = first; ch < last; ch++) {
        Jcore_BpChObj *chObj = hObj->chObjs[ch];
        JORV_assert(NULL != chObj);
        JorvUtils_memcpy(&chObj->coreFmt, coreFmt, sizeof(*coreFmt));
        chObj->isDummyNeeded = isDummyNeeded(coreFmt);
        /* A display set always has the same size: filler or two dummies,
         * then the sync and abort slot. */
        chObj->numExtraDesc = ((TRUE == chObj->isDummyNeeded) || (TRUE == display)) ? 1u : 0u;
        // The slot counts come out as follows: a memory channel filling its frame has 0, a memory
        // channel with a filler has 1, and a display channel has 2 with or without a filler.
        if (TRUE == display) {
            chObj->numExtraDesc++;
        }
        // The counts of the plain layout are rebuilt from zero. Mosaic layouts keep their own
        // counts in Jcore_BpMosaicInfo and are not touched here.
        JorvUtils_memset(&chObj->descInfo, 0u, sizeof(chObj->descInfo));
        chObj->descInfo.numInDataDesc = 1u;
        // The plain layout has one inbound descriptor, so its further slots hold nothing but the
        // filler or dummies and the control pair.
        chObj->descInfo.numMultiWinDataDesc = chObj->numExtraDesc;
        chObj->descInfo.numChannels = hObj->instObj->numVpdmaCh;
        chObj->descInfo.socChNum[0] = hObj->instObj->vpdmaCh;
        // This flag opens the descriptor, run-time and layout calls for the channel, so it is set
        // after the fields they read.
        chObj->state.isFormatSet = TRUE;
    }
    return JORV_SOK;
}

// Needs no earlier Jcore_bpSetFormat: a channel that has none returns the defaults from
// setChDefaults. After a run-time change it returns the changed format.
Int32 Jcore_bpGetFormat(Jcore_Handle handle, UInt32 chNum, Jcore_Format *coreFmt)
{
    Jcore_BpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != coreFmt);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    JORV_assert(NULL != hObj->chObjs[chNum]);
    JorvUtils_memcpy(coreFmt, &hObj->chObjs[chNum]->coreFmt, sizeof(*coreFmt));
    return JORV_SOK;
}

// Tells the caller how many descriptors a set needs for one layout. Layout 0 is the plain one and
// reads the channel's own counts; another ID reads the counts stored when that mosaic layout was
// created.
Int32 Jcore_bpGetDescInfo(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, Jcore_DescInfo *descInfo)
{
    Jcore_BpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descInfo);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const Jcore_BpChObj *chObj = hObj->chObjs[chNum];
    JORV_assert(NULL != chObj);
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the parameter before getting the descriptor info!!\n");
        return TRLX_EFAIL;
    }
    if (0u == layoutId) {
        JorvUtils_memcpy(descInfo, &chObj->descInfo, sizeof(*descInfo));
        return JORV_SOK;
    }
    const Jcore_BpMosaicInfo *mInfo = jcoreBpGetLayoutObj(chObj, layoutId);
    if (NULL == mInfo) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    JorvUtils_memcpy(descInfo, &mInfo->descInfo, sizeof(*descInfo));
    return JORV_SOK;
}

// The event belongs to the instance's single VPDMA channel, so the channel number makes no
// difference.
Int32 Jcore_bpSetFsEvent(Jcore_Handle handle, UInt32 chNum, JorvHal_VpdmaFSEvent fsEvent,
                         const Jcore_DescMem *descMem)
{
    (void)chNum;
    (void)descMem;
    const Jcore_BpHandleObj *hObj = toHandle(handle);
    /* The path has no overlay: the register is written whatever descMem is. */
    JorvHal_vpdmaSetFrameStartEvent(hObj->instObj->vpdmaCh, fsEvent, JORVHAL_VPDMA_LM_0, NULL, 0u);
    return JORV_SOK;
}

// Builds the descriptors of a layout from the stored format without any frame address. The
// addresses are patched in later, by Jcore_bpUpdateDesc for layout 0 and by
// Jcore_bpUpdateMultiDesc for a mosaic layout.
Int32 Jcore_bpProgramDesc(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, const Jcore_DescMem *descMem)
{
    Jcore_BpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const Jcore_BpChObj *chObj = hObj->chObjs[chNum];
    JORV_assert(NULL != chObj);
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the parameter before programming the descriptors!!\n");
        return TRLX_EFAIL;
    }
    if (0u != layoutId) {
        return jcoreBpProgramMosaicDesc(hObj->instObj, chObj, layoutId, descMem);
    }
    return jcoreBpProgramDesc(hObj->instObj, chObj, descMem);
}

Int32 Jcore_bpProgramReg(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem)
{
    /* The bypass path has no module registers. */
    (void)toHandle(handle);
    (void)chNum;
    (void)descMem;
    return JORV_SOK;
}

// Per-frame step for the plain layout: it patches the buffer address into the inbound descriptor
// and leaves the rest of the set alone. The set must have been built by Jcore_bpProgramDesc or
// Jcore_bpUpdateRtMem first.
Int32 Jcore_bpUpdateDesc(Jcore_Handle handle, const Jcore_DescMem *descMem, const TRLX_Frame *frame, UInt32 fid)
{
    const Jcore_BpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != frame);
    JORV_assert(NULL != hObj->instObj);
    // A display handle stays on channel 0 and ignores frame->channelNum. In memory mode the number
    // comes from the frame, so it is checked before it indexes chObjs.
    UInt32 chNum = 0u;
    if (JCORE_OPMODE_DISPLAY != hObj->instObj->curMode) {
        chNum = frame->channelNum;
        if (chNum >= hObj->numCh) {
            JORV_ERRPRINT("Invalid channel number!!\n");
            return TRLX_EOUT_OF_RANGE;
        }
    }
    const Jcore_BpChObj *chObj = hObj->chObjs[chNum];
    JORV_assert(NULL != chObj);
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the parameter before updating the descriptors!!\n");
        return TRLX_EFAIL;
    }
    /* Only the two rows of addr exist: field 1's row for fid 1 only. */
    const UInt32 field = (1u == fid) ? 1u : 0u;
    const Ptr addr = frame->addr[field][TRLX_YUV_INT_ADDR_IDX];
    // The mask keeps the low bits of the address. On the 16-byte grid, 0x1008 leaves 8 and is
    // refused, while 0x1010 leaves 0 and passes.
    if (0u != (Jorv_ptrToAddr(addr) & (JORVHAL_VPDMA_BUF_ADDR_ALIGN - 1u))) {
        JORV_ERRPRINT("Buffer address (0x%08x) not aligned to %d bytes!!\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(addr)), static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
        return TRLX_EINVALID_PARAMS;
    }
    JORV_assert(NULL != descMem->inDataDesc[0]);
    JorvHal_vpdmaSetAddress(descMem->inDataDesc[0], fid, addr);
    return JORV_SOK;
}

/* A channel's format as the run-time records would leave it (*f, with
 * whether it needs the filler slot), checked as setFormat checks; the
 * refusal is printed. */
Int32 bpRtCandidate(const Jcore_BpHandleObj *hObj, const Jcore_BpChObj *chObj, const Jcore_BpRtParams *rt,
                    UInt32 ch, Jcore_Format *f, UInt32 *dummy)
{
    // Works on a copy of the stored format, so it has no side effects. bpRtCheck calls it to test
    // a change and Jcore_bpUpdateRtMem calls it again to apply it; both get the same result from
    // the same records.
    const UInt32 memory = (JCORE_OPMODE_MEMORY == hObj->instObj->curMode) ? TRUE : FALSE;
    *f = chObj->coreFmt;
    // A NULL record means no change to that group of fields, so size and position can be changed
    // separately.
    if (NULL != rt->inFrmPrms) {
        f->fmt.width = rt->inFrmPrms->width;
        f->fmt.height = rt->inFrmPrms->height;
        // In memory mode the frame follows the picture size. In display mode it stays: a 1280x720
        // picture on a 1920x1080 frame keeps that frame and relies on the filler to complete it.
        if (TRUE == memory) {
            f->frameWidth = rt->inFrmPrms->width;
            f->frameHeight = rt->inFrmPrms->height;
        }
        for (UInt32 p = 0u; p < TRLX_MAX_PLANES; p++) {
            f->fmt.pitch[p] = rt->inFrmPrms->pitch[p];
        }
        f->memType = rt->inFrmPrms->memType;
    }
    if (NULL != rt->posCfg) {
        f->startX = rt->posCfg->startX;
        f->startY = rt->posCfg->startY;
    }
    *dummy = isDummyNeeded(f);
    // The candidate as a whole is checked, since a new size may clash with the old position.
    // Display channels skip the count test that follows, because their set has two extra slots
    // with or without a filler, so the filler may come and go there.
    Int32 status = jcoreBpCheckFmt(hObj->instObj, f);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Invalid runtime parameters!!\n");
    } else if ((TRUE == memory) && (*dummy != ((0u != chObj->numExtraDesc) ? TRUE : FALSE))) {
        /* A memory set has a filler slot only if setFormat announced one. */
        JORV_ERRPRINT("Runtime parameters change the descriptor count set by the format!!\n");
        status = TRLX_EINVALID_PARAMS;
    }
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Update RT params failed for channel %d!!\n", static_cast<int>(ch));
    }
    return status;
}

/* The channels the change reaches, each formatted and (with records)
 * able to take them; nothing changed. */
Int32 bpRtCheck(const Jcore_BpHandleObj *hObj, UInt32 chNum, const Jcore_BpRtParams *rt)
{
    // Also serves JCORE_CMD_CHECK_RT as a dry run. A NULL rt tests the channel number and that the
    // formats are set, nothing more.
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    UInt32 first;
    UInt32 last;
    chRange(hObj, chNum, &first, &last);
    for (UInt32 ch = first; ch < last; ch++) {
        const Jcore_BpChObj *chObj = hObj->chObjs[ch];
        JORV_assert(NULL != chObj);
        if (TRUE != chObj->state.isFormatSet) {
            JORV_ERRPRINT("Set the format before setting the runtime parameters!!\n");
            return TRLX_EFAIL;
        }
        if (NULL != rt) {
            // The candidate is thrown away here; just the status matters.
            Jcore_Format f;
            UInt32 dummy = FALSE;
            const Int32 status = bpRtCandidate(hObj, chObj, rt, ch, &f, &dummy);
            if (JORV_SOK != status) {
                return status;
            }
        }
    }
    return JORV_SOK;
}

// Applies a run-time change in two passes, first bpRtCheck over the range, then the commit and the
// rebuild of the plain descriptors. With NULL rtPrms the descriptors are rebuilt from the format
// already stored.
Int32 Jcore_bpUpdateRtMem(Jcore_Handle handle, const Jcore_DescMem *descMem, UInt32 chNum, const void *rtPrms,
                          UInt32 frmIdx)
{
    (void)frmIdx;
    Jcore_BpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    const Jcore_BpRtParams *rt = static_cast<const Jcore_BpRtParams *>(rtPrms);
    /* Every channel the change reaches takes it, or none does. */
    const Int32 checked = bpRtCheck(hObj, chNum, rt);
    if (JORV_SOK != checked) {
        return checked;
    }
    UInt32 first;
    UInt32 last;
    chRange(hObj, chNum, &first, &last);
    for (UInt32 ch = first; ch < last; ch++) {
        Jcore_BpChObj *chObj = hObj->chObjs[ch];
        if (NULL != rt) {
            Jcore_Format f;
            UInt32 dummy = FALSE;
            (void)bpRtCandidate(hObj, chObj, rt, ch, &f, &dummy);
            // numExtraDesc and descInfo need no update: a memory change that would alter the count
            // was refused, and the display count is fixed.
            chObj->coreFmt = f;
            chObj->isDummyNeeded = dummy;
        }
        const Int32 status = jcoreBpProgramDesc(hObj->instObj, chObj, descMem);
        if (JORV_SOK != status) {
            JORV_ERRPRINT("Update RT memory failed for channel %d!!\n", static_cast<int>(ch));
            return status;
        }
    }
    return JORV_SOK;
}

} // namespace

/* -------------------------------------------------------- private, shared */

Int32 jcoreBpCheckFmt(const Jcore_BpInstObj *instObj, const Jcore_Format *coreFmt)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != coreFmt);
    const TRLX_Format *fmt = &coreFmt->fmt;
    // Most tests below note the error and go on, so one call can print several problems with a
    // format. The VPDMA size test runs last, and only on a format that passed the others.
    Int32 retVal = JORV_SOK;

    const UInt32 df = fmt->dataFormat;
    Bool dfOk;
    // CPU revisions before 2.0 accept YUYV alone; later ones take all four packed orders.
    if (Jorv_platformGetCpuRev() < JORV_PLATFORM_CPU_REV_2_0) {
        dfOk = (TRLX_DF_YUV422I_YUYV == df) ? TRUE : FALSE;
    } else {
        dfOk = ((TRLX_DF_YUV422I_UYVY == df) || (TRLX_DF_YUV422I_YUYV == df) || (TRLX_DF_YUV422I_YVYU == df) ||
                (TRLX_DF_YUV422I_VYUY == df))
                   ? TRUE
                   : FALSE;
    }
    if (TRUE != dfOk) {
        JORV_ERRPRINT("Data format (%d) not supported!!\n", static_cast<int>(df));
        retVal = TRLX_EINVALID_PARAMS;
    }
    // The pitch must hold a whole line: at two bytes a pixel, a width of 720 needs at least 1440.
    // A larger pitch is fine and leaves padding at the end of the line.
    if (fmt->pitch[0] < (fmt->width * JCORE_BP_BYTES_PER_PIXEL)) {
        JORV_ERRPRINT("Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(fmt->pitch[0]),
                      static_cast<int>(fmt->width * JCORE_BP_BYTES_PER_PIXEL));
        retVal = TRLX_EINVALID_PARAMS;
    }
    /* The descriptor layer takes only line strides on the 16-byte grid. */
    if (0u != (fmt->pitch[0] % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
        JORV_ERRPRINT("Pitch (%d) not a multiple of %d bytes!!\n", static_cast<int>(fmt->pitch[0]),
                      static_cast<int>(JORVHAL_VPDMA_LINE_STRIDE_ALIGN));
        retVal = TRLX_EINVALID_PARAMS;
    }
    // In 4:2:2 two neighbouring pixels share their chroma samples, so an odd width or start would
    // split a pair. The vertical values have no such rule.
    if ((0u != (fmt->width & 1u)) || (0u != (coreFmt->startX & 1u))) {
        JORV_ERRPRINT("Width(%d)/StartX(%d) can't be odd!!\n", static_cast<int>(fmt->width),
                      static_cast<int>(coreFmt->startX));
        retVal = TRLX_EINVALID_PARAMS;
    }
    // The picture has to lie inside the frame at its start position. A width of 1280 at startX 640
    // just fits a 1920 frame; at startX 642 it does not.
    if (TRUE != Jcore_spanFits(coreFmt->startX, fmt->width, coreFmt->frameWidth)) {
        JORV_ERRPRINT("Frame Width (%u) less than Width + startX (%u)!!\n", static_cast<unsigned>(coreFmt->frameWidth),
                      static_cast<unsigned>(Jcore_spanEnd(coreFmt->startX, fmt->width)));
        retVal = TRLX_EINVALID_PARAMS;
    }
    if (TRUE != Jcore_spanFits(coreFmt->startY, fmt->height, coreFmt->frameHeight)) {
        JORV_ERRPRINT("Frame Height (%u) less than Height + startY (%u)!!\n",
                      static_cast<unsigned>(coreFmt->frameHeight),
                      static_cast<unsigned>(Jcore_spanEnd(coreFmt->startY, fmt->height)));
        retVal = TRLX_EINVALID_PARAMS;
    }
    // Together with the next test this makes the input and output scan formats agree, as the
    // bypass path does not convert between them.
    if ((TRLX_SF_INTERLACED == coreFmt->secScanFmt) && (TRLX_SF_INTERLACED != fmt->scanFormat)) {
        JORV_ERRPRINT("Progressive to Interlaced conversion not supported!!\n");
        retVal = TRLX_EINVALID_PARAMS;
    }
    if ((TRLX_SF_PROGRESSIVE == coreFmt->secScanFmt) && (TRLX_SF_PROGRESSIVE != fmt->scanFormat)) {
        JORV_ERRPRINT("Interlaced to Progressive conversion not supported!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    if (JORV_SOK != retVal) {
        return retVal;
    }
    // The limits depend on the instance's path, the data format and the memory type. Bit 0 of
    // memType is what counts, as it is in the descriptors.
    const Int32 status = JorvHal_vpdmaIsValidSize(instObj->vpdmaPath, df,
                                                  static_cast<JorvHal_VpdmaMemoryType>(coreFmt->memType & 1u),
                                                  fmt->width, fmt->height);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Wrong Input Size!!\n");
        return status;
    }
    return JORV_SOK;
}

// Passes on the lockSem that jcoreBpCreateLayout holds while it extends freeChList. It serves as a
// callback for closing a handle and directly for deleting a layout.
Int32 jcoreBpFreeFreeCh(Jcore_BpInstObj *instObj, const Jcore_BpMosaicInfo *mInfo)
{
    return jcoreFreeFreeCh(instObj, mInfo, JCORE_BP_MAX_LAYOUTS, JcoreBpPoolObjs.lockSem);
}

// Writes the plain layout's set: the picture in inDataDesc[0], the filler or two dummies in
// multiWinDataDesc[0], and for display the sync and abort pair in multiWinDataDesc[1]. The slots
// used must match the counts from Jcore_bpSetFormat. The picture's buffer address is left to
// Jcore_bpUpdateDesc.
Int32 jcoreBpProgramDesc(const Jcore_BpInstObj *instObj, const Jcore_BpChObj *chObj, const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const Jcore_Format *f = &chObj->coreFmt;
    const UInt32 interlaced = (TRLX_SF_INTERLACED == f->fmt.scanFormat) ? TRUE : FALSE;
    // An interlaced picture is transferred one field at a time, so the vertical values are halved:
    // a height of 1080 becomes 540. Horizontal values and the stride stay as they are.
    const UInt32 shift = (TRUE == interlaced) ? 1u : 0u;
    const UInt32 display = (JCORE_OPMODE_DISPLAY == instObj->curMode) ? TRUE : FALSE;

    JorvHal_VpdmaInDescParams prms = {};
    prms.channel = instObj->vpdmaCh;
    prms.dataType = dataTypeOf(f->fmt.dataFormat);
    prms.transWidth = static_cast<UInt16>(f->fmt.width);
    prms.transHeight = static_cast<UInt16>(f->fmt.height >> shift);
    prms.frameWidth = static_cast<UInt16>(f->frameWidth);
    prms.frameHeight = static_cast<UInt16>(f->frameHeight >> shift);
    prms.startX = static_cast<UInt16>(f->startX);
    prms.startY = static_cast<UInt16>(f->startY >> shift);
    prms.lineStride = static_cast<UInt16>(f->fmt.pitch[0]);
    // When both fields are interleaved in one buffer, a field's lines are two strides apart, so
    // every other line is skipped. Separate field buffers are read line by line.
    prms.lineSkip = ((TRUE == interlaced) && (TRUE == f->fmt.fieldMerged[0])) ? JORVHAL_VPDMA_LS_2 : JORVHAL_VPDMA_LS_1;
    prms.nextChannel = instObj->vpdmaCh;
    prms.notify = FALSE;
    prms.priority = (TRUE == display) ? JORVHAL_VPDMA_DATADESCPRIO_1 : JORVHAL_VPDMA_DATADESCPRIO_7;
    prms.memType = static_cast<JorvHal_VpdmaMemoryType>(f->memType & 1u);
    prms.is1DMem = FALSE;

    JORV_assert(NULL != descMem->inDataDesc[0]);
    // prms is used again for the filler below, so the values for channel, format and frame must
    // stay as set here.
    Int32 retVal = JorvHal_vpdmaCreateInBoundDataDesc(descMem->inDataDesc[0], &prms);
    if (JORV_SOK != retVal) {
        JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
        return retVal;
    }

    if (TRUE == chObj->isDummyNeeded) {
        /* A zero-size descriptor at the frame's far corner makes the channel
         * deliver the whole frame. */
        Ptr filler = descMem->multiWinDataDesc[0];
        JORV_assert(NULL != filler);
        prms.transWidth = 0u;
        prms.transHeight = 0u;
        // The far corner is one step past the last pixel in both directions, for example 1920,
        // 1080. frameHeight is already halved for interlaced input, so the corner is then 1920,
        // 540.
        prms.startX = prms.frameWidth;
        prms.startY = prms.frameHeight;
        retVal = JorvHal_vpdmaCreateInBoundDataDesc(filler, &prms);
        if (JORV_SOK != retVal) {
            JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
        }
        // The filler transfers no pixels and has no picture buffer, so its own descriptor memory
        // serves as the address. Jcore_bpUpdateDesc does not patch it.
        JorvHal_vpdmaSetAddress(filler, 0u, filler);
        JorvHal_vpdmaSetMosaicMode(filler, TRUE);
    } else if (TRUE == display) {
        Ptr slot = descMem->multiWinDataDesc[0];
        JORV_assert(NULL != slot);
        // One data descriptor slot has room for two control descriptors, so two dummies fill the
        // place of the filler. The display set thus keeps its length when a run-time change adds
        // or removes the filler.
        JorvHal_vpdmaCreateDummyDesc(slot);
        JorvHal_vpdmaCreateDummyDesc(static_cast<UInt8 *>(slot) + JORVHAL_VPDMA_CTRL_DESC_SIZE);
    } else {
        // A memory set without a filler ends with the inbound descriptor, in line with the extra
        // count of 0 from Jcore_bpSetFormat.
        return JORV_SOK;
    }

    if (TRUE == display) {
        Ptr slot = descMem->multiWinDataDesc[1];
        JORV_assert(NULL != slot);
        // The sync comes ahead of the abort within the slot, and both name the instance's VPDMA
        // channel.
        JorvHal_vpdmaCreateSOCHCtrlDesc(slot, instObj->vpdmaCh);
        JorvHal_vpdmaCreateAbortCtrlDesc(static_cast<UInt8 *>(slot) + JORVHAL_VPDMA_CTRL_DESC_SIZE, instObj->vpdmaCh);
    }
    // This may be the filler's error. In display mode the control pair has been written even then,
    // but the caller still gets the failure.
    return retVal;
}

// The entries are matched by position, so their order must follow the members of Jcore_Ops. A NULL
// marks an operation this core does not offer.
const Jcore_Ops JcoreBpCoreOps = {
    Jcore_bpGetProperty,
    Jcore_bpOpen,
    Jcore_bpClose,
    Jcore_bpSetFormat,
    Jcore_bpGetFormat,
    NULL,                 /* setMultiWinCfg */
    Jcore_bpCreateLayout,
    Jcore_bpDeleteLayout,
    Jcore_bpGetDescInfo,
    Jcore_bpSetFsEvent,
    NULL,                 /* setParams */
    NULL,                 /* getParams */
    Jcore_bpControl,
    Jcore_bpProgramDesc,
    Jcore_bpProgramReg,
    Jcore_bpUpdateDesc,
    Jcore_bpUpdateMultiDesc,
    NULL,                 /* getDeiCtxInfo */
    NULL,                 /* updateContext */
    Jcore_bpUpdateRtMem,
    NULL,                 /* programScCoeff */
    NULL,                 /* updateMode */
    NULL,                 /* getScFactorConfig */
};

// Brings the core up. numInstance is cleared first and set again after the private set-up
// succeeds, so a failed init reports no instances. A failure also undoes the part that was done.
Int32 Jcore_bpInit(UInt32 numInst, const Jcore_BpInitParams *initPrms)
{
    JORV_assert(NULL != initPrms);
    JORV_assert(numInst <= JCORE_BP_NUM_INST);
    JcoreBpProperty.numInstance = 0u;
    // The count is limited again after the assert, so that the instance table is not configured
    // beyond its end in a build without asserts.
    const Int32 status = jcoreBpPrivInit((numInst <= JCORE_BP_NUM_INST) ? numInst : JCORE_BP_NUM_INST, initPrms);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Init Failed!!\n");
        (void)jcoreBpPrivDeInit();
        return status;
    }
    JcoreBpProperty.numInstance = JCORE_BP_NUM_INST;
    JcoreBpProperty.name = JCORE_TYPE_BP;
    JcoreBpProperty.type = JCORE_TYPE_INPUT;
    JcoreBpProperty.internalContext = 0u;
    return JORV_SOK;
}

// Handles are not closed here. They need to be closed before this call, because it deletes the
// semaphore that closing uses.
Int32 Jcore_bpDeInit(void)
{
    const Int32 status = jcoreBpPrivDeInit();
    JcoreBpProperty.numInstance = 0u;
    return status;
}

/* ------------------------------------------------------------ mosaic layouts */

#define JCORE_BP_MAX_MOSAIC_ROW  (8u)

namespace {

// The same mapping as dataTypeOf, except that an unexpected format ends up as YC422 once the
// assert is passed.
JorvHal_VpdmaChanDT mosaicDataType(UInt32 dataFormat)
{
    switch (dataFormat) {
    case TRLX_DF_YUV422I_YVYU:
        return JORVHAL_VPDMA_CHANDT_YCb422;
    case TRLX_DF_YUV422I_UYVY:
        return JORVHAL_VPDMA_CHANDT_CY422;
    case TRLX_DF_YUV422I_VYUY:
        return JORVHAL_VPDMA_CHANDT_CbY422;
    default:
        JORV_assert(TRLX_DF_YUV422I_YUYV == dataFormat);
        return JORVHAL_VPDMA_CHANDT_YC422;
    }
}


// Finds the descriptor of split window i. The pieces of the first row lie in inDataDesc and the
// rest in multiWinDataDesc from index 0: with 2 in the first row, piece 1 is inDataDesc[1] and
// piece 3 is multiWinDataDesc[1]. Building and address patching both go through here, so an
// address reaches the descriptor built for its piece.
Ptr windowSlot(const Jcore_BpMosaicInfo *mInfo, const Jcore_DescMem *descMem, UInt32 i)
{
    const UInt32 F = static_cast<UInt32>(mInfo->mulWinPrms.numWindowsFirstRow);
    Ptr slot = (i < F) ? descMem->inDataDesc[i] : descMem->multiWinDataDesc[i - F];
    JORV_assert(NULL != slot);
    return slot;
}

// Gives back a layout's free channels and its pool object, then empties the slot. It serves both
// Jcore_bpDeleteLayout and the failure path of jcoreBpCreateLayout. An ID whose slot is already
// empty counts as success.
Int32 jcoreBpFreeMosaicObj(Jcore_BpInstObj *instObj, Jcore_BpChObj *chObj, UInt32 layoutId)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(0u != layoutId);
    if (layoutId > JCORE_BP_MAX_LAYOUTS) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    Jcore_BpMosaicInfo *mInfo = chObj->mInfo[layoutId - 1u];
    if (NULL == mInfo) {
        return JORV_SOK;
    }
    Int32 retVal = JORV_SOK;
    // The count is cleared after the helper has run, because the helper is given mInfo and may
    // need it. A layout that failed during creation still has 0 here and skips this step.
    if (0u != mInfo->numFreeCh) {
        retVal = jcoreBpFreeFreeCh(instObj, mInfo);
        mInfo->numFreeCh = 0u;
    }
    const Int32 status = JorvUtils_free(&JcoreBpPoolObjs.mInfoPoolPrm, mInfo);
    // The slot is emptied even if a release failed, so the channel keeps no pointer to the
    // returned object and the ID can be given out again.
    chObj->mInfo[layoutId - 1u] = NULL;
    // A free-channel error takes precedence over an error from the pool.
    if (JORV_SOK != retVal) {
        return retVal;
    }
    return (JORV_SOK != status) ? TRLX_EFAIL : JORV_SOK;
}

// Builds a mosaic layout: it takes an object and a slot, copies the windows, lets the VPDMA layer
// split them into pieces, checks the result against the limits, and secures the free channels. The
// steps after the slot is taken run while retVal is good, so failures meet at one clean-up point.
// On failure layoutId becomes 0xFFFFFFFF.
Int32 jcoreBpCreateLayout(Jcore_BpInstObj *instObj, Jcore_BpChObj *chObj, const Jorv_MultiWinParams *multiWinPrms,
                          UInt32 *layoutId)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != multiWinPrms);
    JORV_assert(NULL != layoutId);
    Jcore_BpMosaicInfo *mInfo = static_cast<Jcore_BpMosaicInfo *>(
        JorvUtils_alloc(&JcoreBpPoolObjs.mInfoPoolPrm, sizeof(Jcore_BpMosaicInfo)));
    UInt32 id = 0u;
    if (NULL != mInfo) {
        JorvUtils_memset(mInfo, 0u, sizeof(*mInfo));
        for (UInt32 w = 0u; w < JCORE_BP_MAX_MOSAIC_WINDOW; w++) {
            mInfo->appMulWinFmt[w].dataFormat = TRLX_DF_YUV422I_YUYV;
            mInfo->appMulWinFmt[w].bpp = TRLX_BPP_BITS16;
        }
        // The first empty slot wins, so the ID of a deleted layout is used again.
        for (UInt32 l = 0u; l < JCORE_BP_MAX_LAYOUTS; l++) {
            if (NULL == chObj->mInfo[l]) {
                chObj->mInfo[l] = mInfo;
                id = l + JCORE_START_VALID_LAYOUT_ID;
                break;
            }
        }
        // No slot was empty. The object goes back to the pool, and the case is then handled like a
        // failed allocation.
        if (0u == id) {
            (void)JorvUtils_free(&JcoreBpPoolObjs.mInfoPoolPrm, mInfo);
            mInfo = NULL;
        }
    }
    if (NULL == mInfo) {
        *layoutId = 0xFFFFFFFFu;
        JORV_ERRPRINT("Mosaic object memory alloc failed!!\n");
        return TRLX_EALLOC;
    }
    *layoutId = id;
    /* From here on a failure gives the layout back; it holds no free channel yet. */
    Int32 retVal = JORV_SOK;
    const UInt32 numWindows = multiWinPrms->numWindows;
    JORV_assert(numWindows <= JCORE_BP_MAX_MOSAIC_WINDOW);
    mInfo->appMulWinPrms.channelNum = multiWinPrms->channelNum;
    mInfo->appMulWinPrms.numWindows = numWindows;
    // The window list points at the layout's own array, filled just below, so the layout does not
    // depend on the caller's array after this call.
    mInfo->appMulWinPrms.winFmt = mInfo->appMulWinFmt;
    if (0u != numWindows) {
        JORV_assert(NULL != multiWinPrms->winFmt);
        JorvUtils_memcpy(mInfo->appMulWinFmt, multiWinPrms->winFmt, numWindows * sizeof(Jorv_WinFormat));
    }
    for (UInt32 w = 0u; (w < numWindows) && (JORV_SOK == retVal); w++) {
        // Window strides go into the piece descriptors and meet the same grid rule as the plain
        // pitch. The loop ends at the first bad window.
        if (0u != (mInfo->appMulWinFmt[w].pitch[0] % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
            JORV_ERRPRINT("Pitch (%d) of window %d not a multiple of %d bytes!!\n",
                          static_cast<int>(mInfo->appMulWinFmt[w].pitch[0]), static_cast<int>(w),
                          static_cast<int>(JORVHAL_VPDMA_LINE_STRIDE_ALIGN));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    JorvHal_VpdmaMosaicSplitWinParam *split = &mInfo->mulWinPrms;
    if (JORV_SOK == retVal) {
        split->frameWidth = chObj->coreFmt.frameWidth;
        split->frameHeight = chObj->coreFmt.frameHeight;
        split->splitWindows = mInfo->mulWinFmt;
        split->maxNumSplitWindows = JCORE_BP_MAX_MOSAIC_WINDOW;
        split->getNoWinsPerRow = FALSE;
        split->numWindowsPerRow = NULL;
        // Cuts the application windows into pieces and fills in the piece list, the rows, the
        // free-channel need and the filler flag. The pieces are stored in mInfo->mulWinFmt, which
        // has room for JCORE_BP_MAX_MOSAIC_WINDOW of them.
        retVal = JorvHal_vpdmaSetupMosaicCfg(&mInfo->appMulWinPrms, split);
        if (JORV_SOK != retVal) {
            JORV_ERRPRINT("VPDMA HAL set mosaic configuration failed!!\n");
        }
    }
    // If an earlier step failed, these read as 0, because the object was cleared when it was
    // taken.
    const UInt32 S = static_cast<UInt32>(split->numSplitWindows);
    const UInt32 F = static_cast<UInt32>(split->numWindowsFirstRow);
    UInt32 numAbort = 0u;
    if (JORV_SOK == retVal) {
        // Counts the runs of consecutive pieces that use a free channel, as each run needs one
        // abort descriptor. For pieces free, free, real, real, free, real the count is 2.
        // jcoreBpProgramMosaicDesc finds the same runs when it fills the slots reserved here.
        UInt32 isStartOfRow = TRUE;
        for (UInt32 i = 0u; i < S; i++) {
            const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
            JORV_assert(NULL != sw->ipWindowFmt);
            // This offset is added to the frame address for each frame. At two bytes a pixel, an
            // offset of 8 pixels is 16 bytes and passes, while 4 pixels is 8 bytes and would push
            // an aligned buffer off the grid.
            const UInt32 offset = sw->bufferOffsetX * JCORE_BP_BYTES_PER_PIXEL;
            if (0u != (offset % JORVHAL_VPDMA_BUF_ADDR_ALIGN)) {
                JORV_ERRPRINT("Buffer offset %d of split window %d not aligned to %d\n", static_cast<int>(offset),
                              static_cast<int>(i), static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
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
    const UInt32 numFreeChans = static_cast<UInt32>(split->numFreeChans);
    // Checked before freeChList is filled up to this number.
    if ((JORV_SOK == retVal) && (numFreeChans > JCORE_BP_MAX_FREE_CH)) {
        JORV_ERRPRINT("Number of VPDMA free channels %d is more than supported %d\n", static_cast<int>(numFreeChans),
                      static_cast<int>(JCORE_BP_MAX_FREE_CH));
        retVal = TRLX_EOUT_OF_RANGE;
    }
    // jcoreBpProgramMosaicDesc collects the channels to abort in an array of
    // JCORE_BP_MAX_MOSAIC_ROW entries, so the row count is limited here.
    if ((JORV_SOK == retVal) && (static_cast<UInt32>(split->numRows) > JCORE_BP_MAX_MOSAIC_ROW)) {
        JORV_ERRPRINT("Number of rows %d is more than supported %d\n", static_cast<int>(split->numRows),
                      static_cast<int>(JCORE_BP_MAX_MOSAIC_ROW));
        retVal = TRLX_EOUT_OF_RANGE;
    }
    UInt32 numExtra = 0u;
    if (JORV_SOK == retVal) {
        JORV_assert(F <= S);
        numExtra = (TRUE == split->isDummyNeeded) ? 1u : 0u;
        if (JCORE_OPMODE_DISPLAY == instObj->curMode) {
            // Display needs one slot for the sync and abort pair, then one slot for two
            // free-channel aborts, rounded up. With 3 aborts that is 1 + 2 = 3 slots, or 4 with
            // the filler.
            numExtra += 1u + ((numAbort + 1u) / 2u);
        }
        /* What one descriptor set can carry to the display driver. */
        if ((F > JCORE_DISPLAY_MAX_IN_DESC) || ((S - F + numExtra) > JCORE_DISPLAY_MAX_MULTI_WIN_DESC)) {
            JORV_ERRPRINT("Layout needs %d inbound and %d further descriptors, more than a set carries!!\n",
                          static_cast<int>(F), static_cast<int>(S - F + numExtra));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    if (JORV_SOK == retVal) {
        Tarnos_SemLock lock(JcoreBpPoolObjs.lockSem);
        // The list is shared by the layouts of the instance and grows to the largest need, not the
        // sum. With 2 channels held and 5 needed, 3 are added from index 2; a later layout that
        // needs 4 adds none. The lock covers both the comparison and the growth, so two creations
        // can't extend the same entries.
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
    // The lock has been left by now. This matters because the release path works with the same
    // semaphore.
    if (JORV_SOK != retVal) {
        (void)jcoreBpFreeMosaicObj(instObj, chObj, id);
        *layoutId = 0xFFFFFFFFu;
        return retVal;
    }
    // Recorded once nothing can fail any more. From here on, deleting the layout also gives up its
    // claim on the free channels.
    mInfo->numFreeCh = numFreeChans;
    mInfo->numAbortDesc = numAbort;
    mInfo->numExtraDesc = numExtra;
    mInfo->descInfo.numInDataDesc = F;
    // With 6 pieces, 2 of them in the first row, and 3 extra slots, this gives 6 - 2 + 3 = 7
    // further descriptors beside the 2 inbound ones.
    mInfo->descInfo.numMultiWinDataDesc = S - F + numExtra;
    mInfo->descInfo.numChannels = chObj->descInfo.numChannels;
    for (UInt32 c = 0u; c < chObj->descInfo.numChannels; c++) {
        mInfo->descInfo.socChNum[c] = chObj->descInfo.socChNum[c];
    }
    return JORV_SOK;
}

} // namespace

// The channel must have its format first, because the layout takes its frame size and its VPDMA
// channel list from it.
Int32 Jcore_bpCreateLayout(Jcore_Handle handle, UInt32 chNum, const Jorv_MultiWinParams *multiWinPrms, UInt32 *layoutId)
{
    const auto ready = [](const auto *chObj) { return chObj->state.isFormatSet; };
    return jcoreCreateLayoutOnCh<JCORE_BP_MAX_MOSAIC_WINDOW>(toHandle(handle), chNum, multiWinPrms, layoutId, ready,
                                                             jcoreBpCreateLayout);
}

Int32 Jcore_bpDeleteLayout(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId)
{
    return jcoreDeleteLayoutOnCh(toHandle(handle), chNum, layoutId, jcoreBpFreeMosaicObj);
}

// Per-frame step for a mosaic layout. It takes one frame per application window from the list,
// starting at startIdx, and patches a buffer address into each piece's descriptor. The set must
// have been built for the same layout beforehand. frmConsumed is increased by the number of
// windows on success and left alone on failure.
Int32 Jcore_bpUpdateMultiDesc(Jcore_Handle handle, UInt32 layoutId, const Jcore_DescMem *descMem,
                              const TRLX_FrameList *frameList, UInt32 fid, UInt32 startIdx, UInt32 *frmConsumed)
{
    Jcore_BpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != frameList);
    JORV_assert(NULL != frmConsumed);
    JORV_assert(NULL != hObj->instObj);
    // This has to come first, because in memory mode the channel number is read from that frame.
    if ((startIdx >= TRLX_MAX_TRLV_FRAME_PTR) || (NULL == frameList->frames[startIdx])) {
        JORV_ERRPRINT("Null Pointer!!\n");
        return TRLX_EBADARGS;
    }
    UInt32 chNum = 0u;
    if (JCORE_OPMODE_DISPLAY != hObj->instObj->curMode) {
        chNum = frameList->frames[startIdx]->channelNum;
        if (chNum >= hObj->numCh) {
            JORV_ERRPRINT("Invalid channel number!!\n");
            return TRLX_EOUT_OF_RANGE;
        }
    }
    const Jcore_BpChObj *chObj = hObj->chObjs[chNum];
    JORV_assert(NULL != chObj);
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the parameter before updating the descriptors!!\n");
        return TRLX_EFAIL;
    }
    if (0u == layoutId) {
        JORV_ERRPRINT("Update multiwin desc fn called in non-multi window mode!!\n");
        return TRLX_EFAIL;
    }
    const Jcore_BpMosaicInfo *mInfo = jcoreBpGetLayoutObj(chObj, layoutId);
    if (NULL == mInfo) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 numWindows = mInfo->appMulWinPrms.numWindows;
    // Frames are counted per window, not per piece: starting at 4 with 3 windows, the list must
    // hold at least 7 frames.
    if (((startIdx + numWindows) > frameList->numFrames) || ((startIdx + numWindows) > TRLX_MAX_TRLV_FRAME_PTR)) {
        JORV_ERRPRINT("Num frames not sufficient for required mosaic mode!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const UInt32 field = (1u == fid) ? 1u : 0u;
    const UInt32 S = static_cast<UInt32>(mInfo->mulWinPrms.numSplitWindows);
    /* The whole list first: a set never mixes two frames. */
    for (UInt32 pass = 0u; pass < 2u; pass++) {
        for (UInt32 i = 0u; i < S; i++) {
            const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
            JORV_assert(NULL != sw->ipWindowFmt);
            JORV_assert(sw->frameIndex < numWindows);
            // Several pieces may come from one window; they share its frame and differ in their
            // offsets.
            const TRLX_Frame *frame = frameList->frames[startIdx + sw->frameIndex];
            if ((NULL == frame) || (NULL == frame->addr[field][0])) {
                JORV_ERRPRINT("Null Pointer!!\n");
                return TRLX_EBADARGS;
            }
            // The address of the piece's first pixel. With a pitch of 1440, 10 lines down and 8
            // pixels in, it lies 14400 + 16 = 14416 bytes after the frame's start.
            const UInt32 addr = Jorv_ptrToAddr(frame->addr[field][0]) + (sw->ipWindowFmt->pitch[0] * sw->bufferOffsetY) +
                                (JCORE_BP_BYTES_PER_PIXEL * sw->bufferOffsetX);
            // The first pass just checks and the second just writes, so a bad frame late in the
            // list is found before the first descriptor changes.
            if (0u == pass) {
                if (0u != (addr & (JORVHAL_VPDMA_BUF_ADDR_ALIGN - 1u))) {
                    JORV_ERRPRINT("Buffer address (0x%08x) of window %d not aligned to %d bytes!!\n",
                                  static_cast<unsigned>(addr), static_cast<int>(sw->frameIndex),
                                  static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
                    return TRLX_EINVALID_PARAMS;
                }
            } else {
                JorvHal_vpdmaSetAddress(windowSlot(mInfo, descMem, i), fid & 1u, Jorv_addrToPtr(addr));
            }
        }
    }
    *frmConsumed += numWindows;
    return JORV_SOK;
}

namespace {

/* JCORE_CMD_REPEAT_CH for memory-mode channels whose plain layout is their
 * one inbound descriptor (no filler); the channels keep their own layouts. */
Int32 bpRepeatCh(const Jcore_BpHandleObj *hObj, const Jcore_RepeatCh *r)
{
    // The handle must configure its channels one by one, since a repeat gives several channels the
    // settings of one.
    if ((TRUE != hObj->perChCfg) || (JCORE_OPMODE_MEMORY != hObj->instObj->curMode) ||
        (FALSE == Jcore_repeatArgsOk(r, hObj->numCh))) {
        return TRLX_EBADARGS;
    }
    const Jcore_BpChObj *from = hObj->chObjs[r->fromCh];
    JORV_assert(NULL != from);
    // Only inDataDesc[0] is repeated further down, so a source that also needs a filler descriptor
    // can't be served this way.
    if ((TRUE != from->state.isFormatSet) || (TRUE == from->isDummyNeeded)) {
        return TRLX_EUNSUPPORTED_CMD;
    }
    Jcore_BpChObj *const *to = &hObj->chObjs[r->toCh];
    // Zero sets asks for the channel state to be repeated, without touching descriptor memory. A
    // call with sets does the opposite and copies descriptors alone.
    if (0u == r->numSets) {
        for (UInt32 j = 0u; j < r->numCh; j++) {
            // The fields are copied one by one because a copy of the whole object would also
            // overwrite the target's layout pointers, and two channels would then own the same
            // layouts.
            Jcore_BpChObj *o = to[j];
            o->state.isFormatSet = from->state.isFormatSet;
            o->coreFmt = from->coreFmt;
            o->coreFmt.fmt.channelNum = r->fmtChannelNum[j];
            o->descInfo = from->descInfo;
            o->numExtraDesc = from->numExtraDesc;
            o->isDummyNeeded = from->isDummyNeeded;
        }
        return JORV_SOK;
    }
    // The sources are checked for all sets before the first copy. The targets are checked batch by
    // batch as they are gathered.
    for (UInt32 s = 0u; s < r->numSets; s++) {
        if (NULL == r->fromMem[s].inDataDesc[0]) {
            return TRLX_EBADARGS;
        }
    }
    // Batches keep the pointer array on the stack small. With a batch size of 4, ten channels go
    // as 4, 4 and 2.
    for (UInt32 j0 = 0u; j0 < r->numCh; j0 += JCORE_REPEAT_BATCH) {
        const UInt32 nb = ((r->numCh - j0) < JCORE_REPEAT_BATCH) ? (r->numCh - j0) : JCORE_REPEAT_BATCH;
        for (UInt32 s = 0u; s < r->numSets; s++) {
            Ptr desc[JCORE_REPEAT_BATCH];
            for (UInt32 b = 0u; b < nb; b++) {
                desc[b] = r->toMem[j0 + b][s].inDataDesc[0];
                if (NULL == desc[b]) {
                    return TRLX_EBADARGS;
                }
            }
            JorvHal_vpdmaRepeatDataDesc(desc, nb, r->fromMem[s].inDataDesc[0]);
        }
    }
    return JORV_SOK;
}

} // namespace

// Dispatches the few commands this core knows. JCORE_CMD_CHECK_RT without arguments is answered
// like an unknown command.
Int32 Jcore_bpControl(Jcore_Handle handle, UInt32 cmd, Ptr args)
{
    const Jcore_BpHandleObj *hObj = toHandle(handle);
    if (JCORE_CMD_GET_LAYOUT_WIN == cmd) {
        return jcoreGetLayoutWin(hObj, static_cast<Jcore_LayoutWin *>(args), jcoreBpGetLayoutObj);
    }
    if (JCORE_CMD_REPEAT_CH == cmd) {
        return bpRepeatCh(hObj, static_cast<const Jcore_RepeatCh *>(args));
    }
    if ((JCORE_CMD_CHECK_RT == cmd) && (NULL != args)) {
        const Jcore_RtCheck *c = static_cast<const Jcore_RtCheck *>(args);
        // Runs the test Jcore_bpUpdateRtMem starts with, so a caller can learn beforehand whether
        // a change would be refused.
        return bpRtCheck(hObj, c->chNum, static_cast<const Jcore_BpRtParams *>(c->rtPrms));
    }
    JORV_ERRPRINT("Unsupported IOCTL\n");
    return TRLX_EUNSUPPORTED_CMD;
}

// Returns NULL both for an ID out of range and for an empty slot, so callers need a single test.
// ID 0 also gives NULL, because the plain layout has no mosaic object.
Jcore_BpMosaicInfo *jcoreBpGetLayoutObj(const Jcore_BpChObj *chObj, UInt32 layoutId)
{
    JORV_assert(NULL != chObj);
    if ((layoutId < JCORE_START_VALID_LAYOUT_ID) || (layoutId > JCORE_BP_MAX_LAYOUTS)) {
        return NULL;
    }
    return chObj->mInfo[layoutId - JCORE_START_VALID_LAYOUT_ID];
}

// Builds the set of a mosaic layout: one descriptor per piece, the filler if needed, and for
// display the sync, abort and padding descriptors. The slots must be used in the order and number
// that jcoreBpCreateLayout counted. The pieces' buffer addresses are left to
// Jcore_bpUpdateMultiDesc.
Int32 jcoreBpProgramMosaicDesc(const Jcore_BpInstObj *instObj, const Jcore_BpChObj *chObj, UInt32 layoutId,
                               const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != descMem);
    const Jcore_Format *f = &chObj->coreFmt;
    const UInt32 interlaced = (TRLX_SF_INTERLACED == f->fmt.scanFormat) ? TRUE : FALSE;
    const UInt32 shift = (TRUE == interlaced) ? 1u : 0u;
    const UInt32 display = (JCORE_OPMODE_DISPLAY == instObj->curMode) ? TRUE : FALSE;
    JorvHal_VpdmaInDescParams prms = {};
    prms.dataType = mosaicDataType(f->fmt.dataFormat);
    prms.frameWidth = static_cast<UInt16>(f->frameWidth);
    prms.frameHeight = static_cast<UInt16>(f->frameHeight >> shift);
    prms.lineSkip = ((TRUE == interlaced) && (TRUE == f->fmt.fieldMerged[0])) ? JORVHAL_VPDMA_LS_2 : JORVHAL_VPDMA_LS_1;
    prms.notify = 0u;
    prms.priority = (TRUE == display) ? JORVHAL_VPDMA_DATADESCPRIO_1 : JORVHAL_VPDMA_DATADESCPRIO_7;
    prms.memType = static_cast<JorvHal_VpdmaMemoryType>(f->memType & 1u);
    prms.is1DMem = FALSE;
    const Jcore_BpMosaicInfo *mInfo = jcoreBpGetLayoutObj(chObj, layoutId);
    if (NULL == mInfo) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 S = static_cast<UInt32>(mInfo->mulWinPrms.numSplitWindows);
    const UInt32 F = static_cast<UInt32>(mInfo->mulWinPrms.numWindowsFirstRow);
    const UInt32 dummy = mInfo->mulWinPrms.isDummyNeeded;
    // The sync waits on the instance's own channel unless the loop finds that the last window ends
    // on a free channel.
    JorvHal_VpdmaChannel sochCh = instObj->vpdmaCh;
    // Holds the free channel of the previous piece while a run of free-channel pieces is open; -1
    // means no run is open.
    Int32 nextCh = -1;
    UInt32 abortFreeChan[JCORE_BP_MAX_MOSAIC_ROW];
    UInt32 numAbort = 0u;
    /* What every piece's descriptor shares, built once. */
    prms.channel = instObj->vpdmaCh;
    prms.nextChannel = instObj->vpdmaCh;
    // A template descriptor in local memory. The loop supplies just the values that differ between
    // pieces, so the common fields are worked out once.
    UInt32 shared[JORVHAL_VPDMA_DATA_DESC_SIZE / sizeof(UInt32)] = {};
    Int32 status = JorvHal_vpdmaCreateInBoundDataDesc(shared, &prms);
    JORV_assert(JORV_SOK == status);
    for (UInt32 i = 0u; i < S; i++) {
        const JorvHal_VpdmaMosaicWinFmt *sw = &mInfo->mulWinFmt[i];
        Ptr slot = windowSlot(mInfo, descMem, i);
        JORV_assert(NULL != sw->ipWindowFmt);
        // Without a filler, the last window may finish on a free channel. The display sync then
        // has to name that channel instead of the instance's own.
        if ((TRUE == display) && (TRUE != dummy) && (TRUE == sw->isLastWin) && (FALSE == sw->isActualChanReq)) {
            JORV_assert(sw->freeChanIndex < instObj->numFreeCh);
            sochCh = static_cast<JorvHal_VpdmaChannel>(instObj->freeChList[sw->freeChanIndex]);
        }
        JorvHal_VpdmaInDescPiece piece;
        piece.transWidth = static_cast<UInt16>(sw->width);
        piece.startX = static_cast<UInt16>(sw->startX);
        piece.lineStride = static_cast<UInt16>(sw->ipWindowFmt->pitch[0]);
        piece.transHeight = static_cast<UInt16>(sw->height >> shift);
        piece.startY = static_cast<UInt16>(sw->startY >> shift);
        // Links a piece to the one before it in the same run. For pieces on free channels A and B
        // followed by the real channel, the first names the real channel as next, the second names
        // A, and the third names B. The chain thus runs from the real channel to B, then A, then
        // back.
        piece.nextChannel = (nextCh >= 0) ? static_cast<JorvHal_VpdmaChannel>(nextCh) : instObj->vpdmaCh;
        // Just the first piece of a run is recorded for an abort. This is the count
        // jcoreBpCreateLayout used to reserve the slots.
        if ((nextCh < 0) && (FALSE == sw->isActualChanReq)) {
            JORV_assert(numAbort < JCORE_BP_MAX_MOSAIC_ROW);
            JORV_assert(sw->freeChanIndex < instObj->numFreeCh);
            abortFreeChan[numAbort++] = instObj->freeChList[sw->freeChanIndex];
        }
        if (TRUE == sw->isActualChanReq) {
            piece.channel = instObj->vpdmaCh;
            nextCh = -1;
        } else {
            JORV_assert(sw->freeChanIndex < instObj->numFreeCh);
            piece.channel = static_cast<JorvHal_VpdmaChannel>(instObj->freeChList[sw->freeChanIndex]);
            nextCh = static_cast<Int32>(piece.channel);
        }
        // Mosaic mode is set for pieces on the real channel that come after the first row;
        // first-row and free-channel pieces go without it.
        piece.mosaicMode = ((i >= F) && (TRUE == sw->isActualChanReq)) ? TRUE : FALSE;
        status = JorvHal_vpdmaCreateInBoundPieceDesc(slot, shared, piece);
        if (JORV_SOK != status) {
            JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
            return status;
        }
        /* The filler below takes the last piece's stride. */
        prms.lineStride = piece.lineStride;
    }
    // First slot after the pieces: with 6 pieces and 2 in the first row, the pieces use
    // multiWinDataDesc 0 to 3 and this starts at 4.
    UInt32 next = S - F;
    if (TRUE == dummy) {
        Ptr filler = descMem->multiWinDataDesc[next++];
        JORV_assert(NULL != filler);
        // As in the plain layout, a zero-size descriptor at the frame's far corner completes the
        // frame. It works on a copy, so prms keeps its values.
        JorvHal_VpdmaInDescParams r = prms;
        r.channel = instObj->vpdmaCh;
        r.nextChannel = instObj->vpdmaCh;
        r.transWidth = 0u;
        r.transHeight = 0u;
        r.startX = r.frameWidth;
        r.startY = r.frameHeight;
        status = JorvHal_vpdmaCreateInBoundDataDesc(filler, &r);
        if (JORV_SOK != status) {
            JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
            return status;
        }
        JorvHal_vpdmaSetAddress(filler, 0u, filler);
        JorvHal_vpdmaSetMosaicMode(filler, TRUE);
    }
    if (TRUE == display) {
        Ptr slot = descMem->multiWinDataDesc[next++];
        JORV_assert(NULL != slot);
        // The sync may name a free channel, but the abort beside it is for the instance's own
        // channel. The free channels get their aborts in the slots that follow.
        JorvHal_vpdmaCreateSOCHCtrlDesc(slot, sochCh);
        JorvHal_vpdmaCreateAbortCtrlDesc(static_cast<UInt8 *>(slot) + JORVHAL_VPDMA_CTRL_DESC_SIZE, instObj->vpdmaCh);
        for (UInt32 k = 0u; k < numAbort; k++) {
            // Two aborts share a slot, so a new slot is taken at even k. With 3 aborts, the first
            // two fill one slot and the third takes the first half of the next.
            if (0u == (k % 2u)) {
                slot = descMem->multiWinDataDesc[next++];
                JORV_assert(NULL != slot);
            }
            JorvHal_vpdmaCreateAbortCtrlDesc(static_cast<UInt8 *>(slot) + ((k % 2u) * JORVHAL_VPDMA_CTRL_DESC_SIZE),
                                             static_cast<JorvHal_VpdmaChannel>(abortFreeChan[k]));
        }
        // An odd count leaves the second half of the last slot open, and a dummy fills it so that
        // no stale content is executed. slot still points at that last slot.
        if (1u == (numAbort % 2u)) {
            JorvHal_vpdmaCreateDummyDesc(static_cast<UInt8 *>(slot) + JORVHAL_VPDMA_CTRL_DESC_SIZE);
        }
    }
    return JORV_SOK;
}
