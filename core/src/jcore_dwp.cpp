/*
 * DEI write-back core: two instances, handles and the channel pool, the
 * output format, the outbound descriptor, the per-request address (or drop
 * when there is no buffer) and run-time output changes. The path has no
 * registers of its own and no frame-start event.
 *
 * Run-time changes are checked for every channel they would touch, and by
 * the same rules as the format, before anything is stored.
 */
#include "core/src/jcore_dwpPriv.h"
#include "core/src/jcore_objs.h"

#include "common/src/jorv_debug.h"

// Implements the write-back side of the Jcore_Ops interface, which callers reach through the
// DwpCoreOps table once Jcore_dwpInit has prepared the pool, the lock and the instance table. An
// open takes a handle from an instance and one channel object per channel. setFormat must come
// next, because its isFormatSet mark gates the descriptor information, the descriptor programming,
// the address update and the run-time changes. programDesc then builds the outbound descriptor
// from the stored format, and updateDesc patches a frame's address into it. updateRtMem changes
// the stored format along with the descriptor, so a later programDesc starts from the new output.
Jcore_Property DwpProperty;
// Jcore_dwpInit resets both entries to JCORE_OPMODE_INVALID; an entry from numInst on keeps
// numHandle 0.
Jcore_DwpInstObj DwpInstObjects[JCORE_DWP_NUM_INST];
// Shared by both instances. The 64 channel objects serve all open handles while one handle may ask
// for 32, so an open can run out of channels although handles are still free.
Jcore_DwpPoolObj JcoreDwpPoolObjs;

namespace {

// The handle must come from Jcore_dwpOpen and still be open; the cast cannot check that.
Jcore_DwpHandleObj *toHandle(Jcore_Handle handle)
{
    JORV_assert(NULL != handle);
    return static_cast<Jcore_DwpHandleObj *>(handle);
}

// Turns a caller's channel number into its object. A number from numCh up gives NULL, which the
// operations report as TRLX_EOUT_OF_RANGE: with numCh 4, channels 0 to 3 pass. An open handle
// holds an object for every number below numCh, hence the assert.
Jcore_DwpChObj *channel(Jcore_DwpHandleObj *hObj, UInt32 chNum)
{
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return NULL;
    }
    JORV_assert(NULL != hObj->chObjs[chNum]);
    return hObj->chObjs[chNum];
}

// The zeroing also clears isFormatSet. The defaults below can therefore be read with getFormat but
// do not count as a set format, and descriptors are refused until setFormat has run.
void setDefaults(Jcore_DwpChObj *chObj, UInt32 ch)
{
    JorvUtils_memset(chObj, 0u, sizeof(*chObj));
    Jcore_Format *f = &chObj->coreFmt;
    f->frameWidth = 720u;
    f->frameHeight = 480u;
    f->secScanFmt = TRLX_SF_PROGRESSIVE;
    f->fmt.channelNum = ch;
    f->fmt.width = 720u;
    f->fmt.height = 480u;
    // 720 pixels at 2 bytes each make 1440 bytes, which is 90 times 16, so the default would pass
    // checkOutput.
    f->fmt.pitch[0] = 1440u;
    f->fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
    f->fmt.scanFormat = TRLX_SF_PROGRESSIVE;
    f->fmt.bpp = TRLX_BPP_BITS16;
}

/* The output rules of a format: data format, pitch, width. */
Int32 checkOutput(UInt32 dataFormat, UInt32 width, UInt32 pitch)
{
    // The pitch tests run only for the supported data format, because the 2 bytes per pixel they
    // count with belong to it. The width test runs in either case, so one call can print several
    // messages before it returns.
    Int32 retVal = JORV_SOK;
    if (TRLX_DF_YUV422I_YUYV != dataFormat) {
        JORV_ERRPRINT("Data format (%d) not supported!!\n", static_cast<int>(dataFormat));
        retVal = TRLX_EINVALID_PARAMS;
    } else {
        // Width 720 needs at least 1440 bytes. A pitch of 1448 passes this test but fails the grid
        // test, being 8 over a multiple of 16; 1456 passes both.
        if (pitch < (2u * width)) {
            JORV_ERRPRINT("Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(pitch),
                          static_cast<int>(2u * width));
            retVal = TRLX_EINVALID_PARAMS;
        }
        /* The descriptor layer takes only line strides on the 16-byte grid. */
        if (0u != (pitch % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
            JORV_ERRPRINT("Pitch (%d) not a multiple of %d bytes!!\n", static_cast<int>(pitch),
                          static_cast<int>(JORVHAL_VPDMA_LINE_STRIDE_ALIGN));
            retVal = TRLX_EINVALID_PARAMS;
        }
    }
    // YUYV packs two pixels with one shared pair of chroma samples into 4 bytes, so an odd width
    // would cut such a pair.
    if (0u != (width & 1u)) {
        JORV_ERRPRINT("Width(%d) can't be odd!!\n", static_cast<int>(width));
        retVal = TRLX_EINVALID_PARAMS;
    }
    return retVal;
}

// Gives the half-open range of channels a setting reaches. For channel 2 of 4, a handle with
// per-channel configuration gets 2 up to 3, any other handle 0 up to 4. Callers check chNum first;
// the range then holds at least one channel, which Jcore_dwpUpdateRtMem needs for its lastObj.
void chRange(const Jcore_DwpHandleObj *hObj, UInt32 chNum, UInt32 *first, UInt32 *last)
{
    if (TRUE == hObj->perChCfg) {
        *first = chNum;
        *last = chNum + 1u;
    } else {
        *first = 0u;
        *last = hObj->numCh;
    }
}

// Gives the first numCh objects back to the pool and clears their pointers. A failed free does not
// stop the loop, so the remaining objects are still returned; the answer is then TRLX_EFAIL. Open
// passes the number obtained so far, close the handle's full numCh.
Int32 jcoreDwpFreeChObj(Jcore_DwpChObj **chObjs, UInt32 numCh)
{
    Int32 retVal = JORV_SOK;
    for (UInt32 ch = 0u; ch < numCh; ch++) {
        JORV_assert(NULL != chObjs[ch]);
        // The wipe has to come before the free: once the object is back in the pool, another open
        // may own it.
        JorvUtils_memset(chObjs[ch], 0u, sizeof(Jcore_DwpChObj));
        if ((JORV_SOK != JorvUtils_free(&JcoreDwpPoolObjs.chPoolPrm, chObjs[ch])) && (JORV_SOK == retVal)) {
            retVal = TRLX_EFAIL;
        }
        chObjs[ch] = NULL;
    }
    return retVal;
}

// Uses the same semaphore as the take in Jcore_dwpOpen, so taking and releasing handles exclude
// each other. Free the channels first, while the chObjs array still belongs to this handle.
Int32 jcoreDwpFreeHandleObj(Jcore_DwpHandleObj *hObj)
{
    return jcoreFreeHandle(hObj, JcoreDwpPoolObjs.lockSem);
}

/* ----------------------------------------------------------- operations */

Int32 Jcore_dwpGetProperty(Jcore_Handle handle, Jcore_Property *property)
{
    (void)handle;
    JORV_assert(NULL != property);
    // The caller gets a copy of what Jcore_dwpInit filled in; after Jcore_dwpDeInit its
    // numInstance reads 0.
    JorvUtils_memcpy(property, &DwpProperty, sizeof(*property));
    return JORV_SOK;
}

// Takes the handle first, then a channel object for each channel, and gives everything back when
// the pool runs dry. Capture mode allows at most JCORE_MAX_CAPTURE_CH channels and no per-channel
// configuration. The result is NULL on failure, with nothing left for the caller to close.
Jcore_Handle Jcore_dwpOpen(UInt32 instId, Jcore_OpMode mode, UInt32 numCh, UInt32 perChCfg)
{
    JORV_assert((JCORE_OPMODE_CAPTURE == mode) || (JCORE_OPMODE_MEMORY == mode));
    JORV_assert(numCh >= 1u);
    JORV_assert(numCh <= JCORE_DWP_MAX_CHANNELS);
    JORV_assert((JCORE_OPMODE_CAPTURE != mode) || (numCh <= JCORE_MAX_CAPTURE_CH));
    JORV_assert((JCORE_OPMODE_CAPTURE != mode) || (FALSE == perChCfg));
    /* A capture-mode instance takes no second open; a memory-mode one only memory opens. */
    Jcore_DwpHandleObj *hObj = jcoreTakeHandle<Jcore_DwpInstObj, Jcore_DwpHandleObj>(
        DwpInstObjects, JCORE_DWP_NUM_INST, JcoreDwpPoolObjs.lockSem, instId, mode, JCORE_OPMODE_CAPTURE);
    if (NULL == hObj) {
        JORV_ERRPRINT("Handle allocation failed!!\n");
        return NULL;
    }
    for (UInt32 ch = 0u; ch < numCh; ch++) {
        Jcore_DwpChObj *chObj =
            static_cast<Jcore_DwpChObj *>(JorvUtils_alloc(&JcoreDwpPoolObjs.chPoolPrm, sizeof(Jcore_DwpChObj)));
        // If channel 2 fails, the count 2 makes the free return channels 0 and 1. The handle's own
        // numCh cannot serve here, as it is stored only after the loop.
        if (NULL == chObj) {
            JORV_ERRPRINT("Channel Object memory alloc failed for channel %d!!\n", static_cast<int>(ch));
            (void)jcoreDwpFreeChObj(hObj->chObjs, ch);
            JORV_ERRPRINT("Channel allocation failed!!\n");
            (void)jcoreDwpFreeHandleObj(hObj);
            return NULL;
        }
        setDefaults(chObj, ch);
        hObj->chObjs[ch] = chObj;
    }
    hObj->perChCfg = perChCfg;
    hObj->numCh = numCh;
    return hObj;
}

// The channels go back before the handle, because their pointers lie in it. Both releases run
// whatever the first one returns, and the first failure is the one reported. The handle must not
// be used afterwards.
Int32 Jcore_dwpClose(Jcore_Handle handle)
{
    Jcore_DwpHandleObj *hObj = toHandle(handle);
    Int32 retVal = jcoreDwpFreeChObj(hObj->chObjs, hObj->numCh);
    const Int32 status = jcoreDwpFreeHandleObj(hObj);
    retVal = (JORV_SOK != retVal) ? retVal : status;
    if (JORV_SOK != retVal) {
        JORV_ERRPRINT("Free memory failed!!\n");
    }
    return retVal;
}

// Checks the format before any channel is written, then stores it in every channel of chRange.
// Without per-channel configuration one call formats the whole handle, whichever valid chNum it
// names, and so keeps all its channels on the same format.
Int32 Jcore_dwpSetFormat(Jcore_Handle handle, UInt32 chNum, const Jcore_Format *coreFmt)
{
    Jcore_DwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != coreFmt);
    JORV_assert(NULL != hObj->instObj);
    if (NULL == channel(hObj, chNum)) {
        return TRLX_EOUT_OF_RANGE;
    }
    if (JORV_SOK != checkOutput(coreFmt->fmt.dataFormat, coreFmt->fmt.width, coreFmt->fmt.pitch[0])) {
        JORV_ERRPRINT("Invalid Format!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    UInt32 first;
    UInt32 last;
    chRange(hObj, chNum, &first, &last);
    for (UInt32 ch = first; ch < last; ch++) {
        Jcore_DwpChObj *chObj = hObj->chObjs[ch];
        JORV_assert(NULL != chObj);
        chObj->coreFmt = *coreFmt;
        // One descriptor on one VPDMA channel. The VPDMA channel belongs to the instance, not to
        // the core channel, so all channels of a handle announce the same one.
        chObj->descInfo.numOutDataDesc = 1u;
        chObj->descInfo.numChannels = 1u;
        chObj->descInfo.socChNum[0] = hObj->instObj->vpdmaCh;
        chObj->state.isFormatSet = TRUE;
    }
    return JORV_SOK;
}

// Also works before setFormat and then returns the 720 by 480 defaults of setDefaults.
Int32 Jcore_dwpGetFormat(Jcore_Handle handle, UInt32 chNum, Jcore_Format *coreFmt)
{
    Jcore_DwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != coreFmt);
    const Jcore_DwpChObj *chObj = channel(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    *coreFmt = chObj->coreFmt;
    return JORV_SOK;
}

Int32 Jcore_dwpGetDescInfo(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, Jcore_DescInfo *descInfo)
{
    (void)layoutId;
    Jcore_DwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descInfo);
    const Jcore_DwpChObj *chObj = channel(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    // Until setFormat fills it, descInfo is all zero and would announce no output descriptor at
    // all.
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the format before getting the descriptor info!!\n");
        return TRLX_EFAIL;
    }
    *descInfo = chObj->descInfo;
    return JORV_SOK;
}

Int32 Jcore_dwpSetFsEvent(Jcore_Handle handle, UInt32 chNum, JorvHal_VpdmaFSEvent fsEvent, const Jcore_DescMem *descMem)
{
    (void)handle;
    (void)chNum;
    (void)fsEvent;
    (void)descMem;
    return JORV_SOK;
}

Int32 Jcore_dwpProgramDesc(Jcore_Handle handle, UInt32 chNum, UInt32 layoutId, const Jcore_DescMem *descMem)
{
    (void)layoutId;
    Jcore_DwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != hObj->instObj);
    const Jcore_DwpChObj *chObj = channel(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the format before programming the descriptors!!\n");
        return TRLX_EFAIL;
    }
    // The descriptor is built completely from the stored format and the instance's mode. No buffer
    // address is set here: Jcore_dwpUpdateDesc has to patch one in, or mark the picture to be
    // dropped.
    const Jcore_Format *f = &chObj->coreFmt;
    const UInt32 capture = (JCORE_OPMODE_CAPTURE == hObj->instObj->curMode) ? TRUE : FALSE;
    JorvHal_VpdmaOutDescParams o = {};
    o.channel = hObj->instObj->vpdmaCh;
    o.nextChannel = o.channel;
    o.dataType = JORVHAL_VPDMA_CHANDT_YC422;
    o.lineStride = static_cast<UInt16>(f->fmt.pitch[0]);
    // A skip of two lines lets a field fill every second line of a merged frame buffer. It needs
    // capture mode, an interlaced scan and merged fields together; in memory mode the skip stays
    // one line even for a merged interlaced format.
    o.lineSkip = ((TRUE == capture) && (TRLX_SF_INTERLACED == f->fmt.scanFormat) && (TRUE == f->fmt.fieldMerged[0]))
                     ? JORVHAL_VPDMA_LS_2
                     : JORVHAL_VPDMA_LS_1;
    o.notify = FALSE;
    o.priority = (TRUE == capture) ? JORVHAL_VPDMA_DATADESCPRIO_1 : JORVHAL_VPDMA_DATADESCPRIO_7;
    // Only the lowest bit is passed on, so the descriptor gets 0 or 1.
    o.memType = static_cast<JorvHal_VpdmaMemoryType>(f->memType & 1u);
    o.maxWidth = JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_UNLIMITED;
    o.maxHeight = JORVHAL_VPDMA_OUTBOUND_MAX_HEIGHT_UNLIMITED;
    o.is1DMem = FALSE;
    JORV_assert(NULL != descMem->outDataDesc[0]);
    const Int32 status = JorvHal_vpdmaCreateOutBoundDataDesc(descMem->outDataDesc[0], &o);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("VPDMA Descriptor Creation Failed!!\n");
    }
    return status;
}

Int32 Jcore_dwpProgramReg(Jcore_Handle handle, UInt32 chNum, const Jcore_DescMem *descMem)
{
    (void)toHandle(handle);
    (void)chNum;
    (void)descMem;
    return JORV_SOK;
}

// Patches one picture's buffer into a descriptor that programDesc has built. The channel comes
// from the frame, not from an argument. The range, format and alignment checks come before the
// first write, so a refused frame leaves the descriptor as it was.
Int32 Jcore_dwpUpdateDesc(Jcore_Handle handle, const Jcore_DescMem *descMem, const TRLX_Frame *frame, UInt32 fid)
{
    Jcore_DwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    JORV_assert(NULL != frame);
    const Jcore_DwpChObj *chObj = channel(hObj, frame->channelNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    if (TRUE != chObj->state.isFormatSet) {
        JORV_ERRPRINT("Set the format before updating the descriptors!!\n");
        return TRLX_EFAIL;
    }
    // Only fid 1 selects the second address; any other value takes entry 0.
    const Ptr addr = frame->addr[(1u == fid) ? 1u : 0u][0];
    // The mask works for an alignment that is a power of two: with 16, address 0x1008 leaves 8 and
    // is refused. A NULL address leaves 0, passes, and reaches the drop branch below.
    if (0u != (Jorv_ptrToAddr(addr) & (JORVHAL_VPDMA_BUF_ADDR_ALIGN - 1u))) {
        JORV_ERRPRINT("Buffer address (0x%08x) not aligned to %d bytes!!\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(addr)), static_cast<int>(JORVHAL_VPDMA_BUF_ADDR_ALIGN));
        return TRLX_EINVALID_PARAMS;
    }
    Ptr desc = descMem->outDataDesc[0];
    JORV_assert(NULL != desc);
    JorvHal_vpdmaSetAddress(desc, 0u, addr);
    if (NULL == addr) {
        /* No buffer: the hardware discards the picture. */
        JorvHal_vpdmaSetDropData(desc, TRUE);
        JorvHal_vpdmaSetMemType(desc, JORVHAL_VPDMA_MT_NONTILEDMEM);
    } else {
        // Dropping has to be switched off explicitly, because the same descriptor may still carry
        // the mark of an earlier picture without a buffer.
        JorvHal_vpdmaSetDropData(desc, FALSE);
        JorvHal_vpdmaSetMemType(desc, chObj->coreFmt.memType);
    }
    return JORV_SOK;
}

/* The channels a change reaches formatted, and the output it gives one
 * the write-back can write; nothing changed. */
Int32 dwpRtCheck(Jcore_DwpHandleObj *hObj, UInt32 chNum, const Jcore_DwpRtParams *rt)
{
    // This test must come first: on a handle with per-channel configuration chRange hands chNum on
    // as an index into chObjs.
    if (NULL == channel(hObj, chNum)) {
        return TRLX_EOUT_OF_RANGE;
    }
    UInt32 first;
    UInt32 last;
    chRange(hObj, chNum, &first, &last);
    for (UInt32 ch = first; ch < last; ch++) {
        JORV_assert(NULL != hObj->chObjs[ch]);
        if (TRUE != hObj->chObjs[ch]->state.isFormatSet) {
            JORV_ERRPRINT("Set the parameter before updating the descriptors!!\n");
            return TRLX_EFAIL;
        }
    }
    // The first channel's data format stands for the whole range, since a range of several
    // channels got one common format from setFormat. Without run-time parameters, or without an
    // output in them, only the channel and format marks are checked.
    const Jorv_FrameParams *out = (NULL != rt) ? rt->outFrmPrms : NULL;
    if ((NULL != out) && (JORV_SOK != checkOutput(hObj->chObjs[first]->coreFmt.fmt.dataFormat, out->width,
                                                   out->pitch[0]))) {
        JORV_ERRPRINT("Invalid runtime parameters!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    return JORV_SOK;
}

/* JCORE_CMD_CHECK_RT only. */
Int32 Jcore_dwpControl(Jcore_Handle handle, UInt32 cmd, Ptr args)
{
    Jcore_DwpHandleObj *hObj = toHandle(handle);
    // The command runs the same dwpRtCheck as Jcore_dwpUpdateRtMem, so a caller can learn
    // beforehand whether a change would be taken. NULL arguments get the same answer as an unknown
    // command.
    if ((JCORE_CMD_CHECK_RT != cmd) || (NULL == args)) {
        JORV_ERRPRINT("Unsupported IOCTL\n");
        return TRLX_EUNSUPPORTED_CMD;
    }
    const Jcore_RtCheck *c = static_cast<const Jcore_RtCheck *>(args);
    return dwpRtCheck(hObj, c->chNum, static_cast<const Jcore_DwpRtParams *>(c->rtPrms));
}

Int32 Jcore_dwpUpdateRtMem(Jcore_Handle handle, const Jcore_DescMem *descMem, UInt32 chNum, const void *rtPrms,
                           UInt32 frmIdx)
{
    (void)frmIdx;
    Jcore_DwpHandleObj *hObj = toHandle(handle);
    JORV_assert(NULL != descMem);
    const Jcore_DwpRtParams *rt = static_cast<const Jcore_DwpRtParams *>(rtPrms);
    const Jorv_FrameParams *out = (NULL != rt) ? rt->outFrmPrms : NULL;
    /* The channel first: TRLX_EOUT_OF_RANGE for one the handle lacks. */
    const Int32 checked = dwpRtCheck(hObj, chNum, rt);
    // Leaving here keeps both the stored formats and the descriptor unchanged.
    if (JORV_SOK != checked) {
        return checked;
    }
    UInt32 first;
    UInt32 last;
    chRange(hObj, chNum, &first, &last);
    const Jcore_DwpChObj *lastObj = NULL;
    for (UInt32 ch = first; ch < last; ch++) {
        Jcore_DwpChObj *chObj = hObj->chObjs[ch];
        if (NULL != out) {
            // Size, pitches and memory type are replaced; data format and scan format stay as
            // setFormat stored them.
            Jcore_Format *f = &chObj->coreFmt;
            f->fmt.width = out->width;
            f->fmt.height = out->height;
            for (UInt32 p = 0u; p < TRLX_MAX_PLANES; p++) {
                f->fmt.pitch[p] = out->pitch[p];
            }
            f->frameWidth = out->width;
            f->frameHeight = out->height;
            f->memType = out->memType;
        }
        lastObj = chObj;
    }
    Ptr desc = descMem->outDataDesc[0];
    JORV_assert(NULL != desc);
    // One descriptor serves the whole range, and its channels share pitch and memory type, so the
    // last one can speak for all. Without a new output the stored values are simply written again.
    JorvHal_vpdmaSetLineStride(desc, lastObj->coreFmt.fmt.pitch[0]);
    JorvHal_vpdmaSetMemType(desc, lastObj->coreFmt.memType);
    return JORV_SOK;
}

} // namespace

// The initialisers are positional: their order must follow the members of Jcore_Ops, and an
// operation added there needs its entry at the same place here.
const Jcore_Ops DwpCoreOps = {
    Jcore_dwpGetProperty,
    Jcore_dwpOpen,
    Jcore_dwpClose,
    Jcore_dwpSetFormat,
    Jcore_dwpGetFormat,
    NULL,                 /* setMultiWinCfg */
    NULL,                 /* createLayout */
    NULL,                 /* deleteLayout */
    Jcore_dwpGetDescInfo,
    Jcore_dwpSetFsEvent,
    NULL,                 /* setParams */
    NULL,                 /* getParams */
    Jcore_dwpControl,
    Jcore_dwpProgramDesc,
    Jcore_dwpProgramReg,
    Jcore_dwpUpdateDesc,
    NULL,                 /* updateMultiDesc */
    NULL,                 /* getDeiCtxInfo */
    NULL,                 /* updateContext */
    Jcore_dwpUpdateRtMem,
    NULL,                 /* programScCoeff */
    NULL,                 /* updateMode */
    NULL,                 /* getScFactorConfig */
};

// Must succeed before the first open, which needs both the pool and the semaphore. initPrms must
// hold numInst entries.
Int32 Jcore_dwpInit(UInt32 numInst, const Jcore_DwpInitParams *initPrms)
{
    JORV_assert(NULL != initPrms);
    JORV_assert(numInst <= JCORE_DWP_NUM_INST);
    JorvUtils_initPool(&JcoreDwpPoolObjs.chPoolPrm, JcoreDwpPoolObjs.chMemPool, JCORE_DWP_NUM_CH_OBJS,
                       sizeof(Jcore_DwpChObj), JcoreDwpPoolObjs.chMemFlag);
    JcoreDwpPoolObjs.lockSem = Semaphore_create(1, NULL);
    if (NULL == JcoreDwpPoolObjs.lockSem) {
        JORV_ERRPRINT("Sem create failed!!\n");
        return TRLX_EALLOC;
    }
    for (UInt32 i = 0u; i < JCORE_DWP_NUM_INST; i++) {
        Jcore_DwpInstObj *instObj = &DwpInstObjects[i];
        JorvUtils_memset(instObj, 0u, sizeof(*instObj));
        instObj->curMode = JCORE_OPMODE_INVALID;
        if (i < numInst) {
            instObj->instId = initPrms[i].instId;
            // hObjs has JCORE_DWP_MAX_HANDLES entries, so a larger wish is cut: 6 becomes 4.
            instObj->numHandle = (initPrms[i].maxHandle <= JCORE_DWP_MAX_HANDLES) ? initPrms[i].maxHandle
                                                                                : JCORE_DWP_MAX_HANDLES;
            instObj->vpdmaCh = initPrms[i].vpdmaCh;
        }
    }
    DwpProperty.numInstance = JCORE_DWP_NUM_INST;
    DwpProperty.name = JCORE_TYPE_DEI_WB;
    DwpProperty.type = JCORE_TYPE_OUTPUT;
    DwpProperty.internalContext = 0u;
    return JORV_SOK;
}

// The NULL test and the reset of lockSem allow a second call, or a call after an init that could
// not create the semaphore.
Int32 Jcore_dwpDeInit(void)
{
    for (UInt32 i = 0u; i < JCORE_DWP_NUM_INST; i++) {
        DwpInstObjects[i].instId = 0u;
        DwpInstObjects[i].curMode = JCORE_OPMODE_INVALID;
        DwpInstObjects[i].numHandle = 0u;
    }
    if (NULL != JcoreDwpPoolObjs.lockSem) {
        Semaphore_delete(&JcoreDwpPoolObjs.lockSem);
        JcoreDwpPoolObjs.lockSem = NULL;
    }
    DwpProperty.numInstance = 0u;
    return JORV_SOK;
}
