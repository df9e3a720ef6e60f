/*
 * Graphics core, private half: the objects and pools, the data-format
 * table, initialisation and de-initialisation bodies, channel defaults, the
 * region checks, the region store and the error callback.
 *
 * Region parameters come from the host through the graphics display
 * driver. Every host value used as an index (regId), a divisor (a scaler
 * input size), a line stride or a buffer address is checked before the
 * channel changes, so that a refused request leaves the channel as it was.
 */
#include "core/src/jcore_grpxPriv.h"

#include "common/src/jorv_debug.h"
#include "jorv_platform.h"

// Keeps the state of the graphics core and does the work behind its entry points.
// jcoreGrpxPrivInit builds the pools, their semaphore and the instance objects, and hands each
// instance to jcoreGrpxErrCallback as its argument; jcoreGrpxPrivDeinit undoes this. A region
// update goes through jcoreGrpxCheckRegionIndex and jcoreGrpxCheckPitchDataFormat, then the
// geometry tests, and jcoreGrpxSetParams writes it into the channel object last. The tests depend
// on that order, because regId must be in range and the format known before either is used. Handle
// and channel objects go back to their pools under GrpxPoolSem.
Semaphore_Handle GrpxPoolSem;
// One pool of channel objects serves all instances, whereas each instance has its own pool of
// handle objects.
JorvUtils_PoolParams GrpxChanPoolParams;
Jcore_GrpxChObj GrpxChannelMemPool[JCORE_GRPX_NUM_CH_OBJS];
UInt32 GrpxChannelMemFlag[JCORE_GRPX_NUM_CH_OBJS];
// Static storage, because the error callback of each instance holds a pointer to its object for as
// long as it is registered.
Jcore_GrpxInstObj GrpxInstObjects[JCORE_GRPX_NUM_INST];
Jcore_Property GrpxProperty;

// One row: format, bits-per-pixel code, VPDMA channel data type and plain bit count. The code and
// the count must state the same depth, since the first is stored in the channel and the second is
// used for line-size arithmetic.
#define GRPX_DF(df, bpp, dt, bits) {TRLX_DF_##df, TRLX_BPP_BITS##bpp, JORVHAL_VPDMA_CHANDT_##dt, bits}
// Searched by the dataFormat value, so the row order is free. The row count must match
// JCORE_GRPX_NUM_DATA_FORMATS: extra rows do not compile, and missing ones leave zeroed entries
// that a lookup of format value 0 could hit.
const jorvDdrvDataFormatTable JorvDdrDataTable[JCORE_GRPX_NUM_DATA_FORMATS] = {
    GRPX_DF(RGB16_565, 16, RGB565, 16),
    GRPX_DF(ARGB16_1555, 16, ARGB1555, 16),
    GRPX_DF(RGBA16_5551, 16, RGBA5551, 16),
    GRPX_DF(ARGB16_4444, 16, ARGB4444, 16),
    GRPX_DF(RGBA16_4444, 16, RGBA4444, 16),
    GRPX_DF(ARGB24_6666, 24, ARGB6666, 24),
    GRPX_DF(RGBA24_6666, 24, RGBA6666, 24),
    GRPX_DF(RGB24_888, 24, RGB888, 24),
    GRPX_DF(ARGB32_8888, 32, ARGB8888, 32),
    GRPX_DF(RGBA32_8888, 32, RGBA8888, 32),
    GRPX_DF(BITMAP8, 8, BITMAP8, 8),
    GRPX_DF(BITMAP4_LOWER, 4, BITMAP4_LOWER, 4),
    GRPX_DF(BITMAP4_UPPER, 4, BITMAP4_UPPER, 4),
    GRPX_DF(BITMAP2_OFFSET0, 2, BITMAP2_OFFSET0, 2),
    GRPX_DF(BITMAP2_OFFSET1, 2, BITMAP2_OFFSET1, 2),
    GRPX_DF(BITMAP2_OFFSET2, 2, BITMAP2_OFFSET2, 2),
    GRPX_DF(BITMAP2_OFFSET3, 2, BITMAP2_OFFSET3, 2),
    GRPX_DF(BITMAP1_OFFSET0, 1, BITMAP1_OFFSET0, 1),
    GRPX_DF(BITMAP1_OFFSET1, 1, BITMAP1_OFFSET1, 1),
    GRPX_DF(BITMAP1_OFFSET2, 1, BITMAP1_OFFSET2, 1),
    GRPX_DF(BITMAP1_OFFSET3, 1, BITMAP1_OFFSET3, 1),
    GRPX_DF(BITMAP1_OFFSET4, 1, BITMAP1_OFFSET4, 1),
    GRPX_DF(BITMAP1_OFFSET5, 1, BITMAP1_OFFSET5, 1),
    GRPX_DF(BITMAP1_OFFSET6, 1, BITMAP1_OFFSET6, 1),
    GRPX_DF(BITMAP1_OFFSET7, 1, BITMAP1_OFFSET7, 1),
    GRPX_DF(BGR16_565, 16, BGR565, 16),
    GRPX_DF(ABGR16_1555, 16, ABGR1555, 16),
    GRPX_DF(ABGR16_4444, 16, ABGR4444, 16),
    GRPX_DF(BGRA16_5551, 16, BGRA5551, 16),
    GRPX_DF(BGRA16_4444, 16, BGRA4444, 16),
    GRPX_DF(ABGR24_6666, 24, ABGR6666, 24),
    GRPX_DF(BGR24_888, 24, BGR888, 24),
    GRPX_DF(ABGR32_8888, 32, ABGR8888, 32),
    GRPX_DF(BGRA24_6666, 24, BGRA6666, 24),
    GRPX_DF(BGRA32_8888, 32, BGRA8888, 32),
    GRPX_DF(BITMAP8_BGRA32, 8, BITMAP8_BGRA32, 8),
    GRPX_DF(BITMAP4_BGRA32_LOWER, 4, BITMAP4_LOWER_BGRA32, 4),
    GRPX_DF(BITMAP4_BGRA32_UPPER, 4, BITMAP4_UPPER_BGRA32, 4),
    GRPX_DF(BITMAP2_BGRA32_OFFSET0, 2, BITMAP2_OFFSET0_BGRA32, 2),
    GRPX_DF(BITMAP2_BGRA32_OFFSET1, 2, BITMAP2_OFFSET1_BGRA32, 2),
    GRPX_DF(BITMAP2_BGRA32_OFFSET2, 2, BITMAP2_OFFSET2_BGRA32, 2),
    GRPX_DF(BITMAP2_BGRA32_OFFSET3, 2, BITMAP2_OFFSET3_BGRA32, 2),
    GRPX_DF(BITMAP1_BGRA32_OFFSET0, 1, BITMAP1_OFFSET0_BGRA32, 1),
    GRPX_DF(BITMAP1_BGRA32_OFFSET1, 1, BITMAP1_OFFSET1_BGRA32, 1),
    GRPX_DF(BITMAP1_BGRA32_OFFSET2, 1, BITMAP1_OFFSET2_BGRA32, 1),
    GRPX_DF(BITMAP1_BGRA32_OFFSET3, 1, BITMAP1_OFFSET3_BGRA32, 1),
    GRPX_DF(BITMAP1_BGRA32_OFFSET4, 1, BITMAP1_OFFSET4_BGRA32, 1),
    GRPX_DF(BITMAP1_BGRA32_OFFSET5, 1, BITMAP1_OFFSET5_BGRA32, 1),
    GRPX_DF(BITMAP1_BGRA32_OFFSET6, 1, BITMAP1_OFFSET6_BGRA32, 1),
    GRPX_DF(BITMAP1_BGRA32_OFFSET7, 1, BITMAP1_OFFSET7_BGRA32, 1),
};
#undef GRPX_DF

namespace {

/* Line strides go into the descriptors' 16-bit stride field. */
constexpr UInt32 kMaxLineStride = 0xFFFFu;

// Tests two ranges of enumerator values, so it relies on the BGR formats being numbered without a
// gap in each range. A format added inside a range becomes subject to the silicon revision check
// in jcoreGrpxIsFormatSupported.
Bool isBgrOrdered(UInt32 dataFormat)
{
    return (((dataFormat >= (UInt32)TRLX_DF_BGR16_565) && (dataFormat <= (UInt32)TRLX_DF_BGRA32_8888)) ||
            ((dataFormat >= (UInt32)TRLX_DF_BITMAP8_BGRA32) && (dataFormat <= (UInt32)TRLX_DF_BITMAP1_BGRA32_OFFSET7)))
               ? TRUE
               : FALSE;
}

// Copies the build-time entry and puts the run-time state at its start values: no open handle, no
// operating mode, no error seen. It does not touch demHandle, which jcoreGrpxPrivInit sets
// afterwards.
void initInstance(Jcore_GrpxInstObj *instObj, const Jcore_GrpxInitParams *prm)
{
    instObj->instId = prm->instId;
    instObj->chGrpx = prm->chGrpx;
    instObj->chSten = prm->chSten;
    instObj->chClut = prm->chClut;
    instObj->ptGrpx = prm->ptGrpx;
    instObj->ptSten = prm->ptSten;
    instObj->grpxHandle = prm->grpxHandle;
    instObj->openCnt = 0u;
    instObj->curMode = (UInt8)JCORE_OPMODE_INVALID;
    instObj->numDescPerReg = JCORE_GRPX_DESC_PER_REGION;
    instObj->grpxReset = FALSE;
    instObj->errUntold = 0u;
    instObj->errPrintTick = 0u;
    instObj->errPrinted = FALSE;
    JORV_assert(prm->maxHandle <= JCORE_GRPX_MAX_HANDLES);
    instObj->numHandle = prm->maxHandle;
    // The pool always covers the whole hObjs array; the smaller per-instance limit is kept apart
    // in numHandle.
    JorvUtils_initPool(&instObj->hObjsPoolParams, instObj->hObjs, JCORE_GRPX_MAX_HANDLES,
                       sizeof(Jcore_GrpxHandleObj), instObj->hObjsFlag);
    // Selects the scaler that coefficient loads of this instance go to. Any instId other than 0 or
    // 1 takes the third scaler.
    switch (prm->instId) {
    case 0u:
        instObj->configDest = (UInt8)JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX0;
        break;
    case 1u:
        instObj->configDest = (UInt8)JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX1;
        break;
    default:
        instObj->configDest = (UInt8)JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX2;
        break;
    }
}

/* The region store of one region: multi-region record or single fields. */
struct RegionStore {
    // Whole parameter record of the region. Position and size are held a second time in the window
    // or frame format that the pointers below lead to, so both copies must be written together.
    Jorv_GrpxRegionParams *regParam;
    Ptr *stenData;
    UInt32 *posX, *posY, *width, *height;
    UInt32 *pitch;        /* three entries */
    UInt32 *dataFormat, *bpp;
};

// Returns pointers into the live channel object, so a write through them changes the channel at
// once. With multi FALSE the index r is ignored, as there is one set of fields; with multi TRUE r
// must already be in range.
RegionStore regionStore(Jcore_GrpxChObj *chObj, UInt32 r, Bool multi)
{
    RegionStore s;
    if (multi) {
        Jorv_WinFormat &f = chObj->mInfo.regFmt[r];
        s = {&chObj->mInfo.regParam[r], &chObj->mInfo.stenData[r], &f.winStartX, &f.winStartY, &f.winWidth,
             &f.winHeight, f.pitch, &f.dataFormat, &f.bpp};
    } else {
        TRLX_Format &f = chObj->coreFmt.fmt;
        s = {&chObj->regParam, &chObj->stenData, &chObj->coreFmt.startX, &chObj->coreFmt.startY, &f.width,
             &f.height, f.pitch, &f.dataFormat, &f.bpp};
    }
    return s;
}

} // namespace

/* ------------------------------------------------------------ the table */

const jorvDdrvDataFormatTable *jcoreGrpxFindFormat(UInt32 dataFormat)
{
    // Linear search; the returned entry lies in the constant table and needs no release.
    for (const jorvDdrvDataFormatTable &e : JorvDdrDataTable) {
        if (e.dataFormat == dataFormat) {
            return &e;
        }
    }
    return NULL;
}

// A TRUE result also guarantees that jcoreGrpxFindFormat returns an entry, which
// jcoreGrpxCheckPitchDataFormat relies on when it reads bitsPerPixel without a NULL test.
Bool jcoreGrpxIsFormatSupported(UInt32 dataFormat)
{
    /* The BGR orders came with the 2.0 silicon (an unknown revision counts
     * as the newest). */
    if (((UInt32)Jorv_platformGetCpuRev() < (UInt32)JORV_PLATFORM_CPU_REV_2_0) && isBgrOrdered(dataFormat)) {
        return FALSE;
    }
    return (NULL != jcoreGrpxFindFormat(dataFormat)) ? TRUE : FALSE;
}

/* ------------------------------------------------------ init / de-init */

Int32 jcoreGrpxPrivInit(UInt32 numInst, const Jcore_GrpxInitParams *initParams)
{
    JORV_assert(NULL != initParams);
    // The loop below reads JCORE_GRPX_NUM_INST entries whatever the caller passes, so a table of
    // another length is refused first.
    JORV_assertOr(JCORE_GRPX_NUM_INST == numInst, return TRLX_EBADARGS);
    JorvUtils_initPool(&GrpxChanPoolParams, GrpxChannelMemPool, JCORE_GRPX_NUM_CH_OBJS, sizeof(Jcore_GrpxChObj),
                       GrpxChannelMemFlag);
    // The count of 1 makes the semaphore a mutual exclusion lock that starts out free.
    GrpxPoolSem = Semaphore_create(1, NULL);
    if (NULL == GrpxPoolSem) {
        JORV_ERRPRINT("Sem create failed!!\n");
        return TRLX_EALLOC;
    }
    for (UInt32 i = 0u; i < JCORE_GRPX_NUM_INST; i++) {
        Jcore_GrpxInstObj *instObj = &GrpxInstObjects[i];
        // Comes before the registration, because the callback may run as soon as it is registered
        // and reads grpxHandle and the print state.
        initInstance(instObj, &initParams[i]);
        const UInt32 event = (UInt32)initParams[i].event;
        instObj->demHandle =
            Jem_register(JEM_EG_ERROR, &event, 1u, JEM_PRIORITY0, jcoreGrpxErrCallback, instObj);
        // Returns with the semaphore and the earlier registrations still in place.
        // jcoreGrpxPrivDeinit can release such a partial set, since it skips NULL handles.
        if (NULL == instObj->demHandle) {
            JORV_ERRPRINT("Event Register failed for %d!! \n", (int)i);
            return TRLX_EALLOC;
        }
    }
    return TRLX_SOK;
}

// Works after a complete or a partial initialisation, and again on a second call, because each
// released handle is set to NULL.
Int32 jcoreGrpxPrivDeinit(void)
{
    for (Jcore_GrpxInstObj &instObj : GrpxInstObjects) {
        // One past the last valid instance number, so the object no longer matches any real
        // instance.
        instObj.instId = JCORE_GRPX_NUM_INST;
        instObj.chGrpx = JCORE_GRPX_NO_CHANNEL;
        instObj.chSten = JCORE_GRPX_NO_CHANNEL;
        instObj.chClut = JCORE_GRPX_NO_CHANNEL;
        instObj.curMode = (UInt8)JCORE_OPMODE_INVALID;
        // Cleared before the event is unregistered: a callback arriving in between finds NULL and
        // returns without reaching the hardware layer.
        instObj.grpxHandle = NULL;
        instObj.numHandle = 0u;
        if (NULL != instObj.demHandle) {
            (void)Jem_unRegister(instObj.demHandle);
            instObj.demHandle = NULL;
        }
    }
    if (NULL != GrpxPoolSem) {
        Semaphore_delete(&GrpxPoolSem);
        GrpxPoolSem = NULL;
    }
    GrpxProperty.numInstance = 0u;
    return TRLX_SOK;
}

/* ------------------------------------------------------------ channels */

void jcoreGrpxSetDefaultCh(Jcore_GrpxChObj *chObj, UInt32 chNum)
{
    JORV_assert(NULL != chObj);
    // Must come first, as the lines below fill in only what differs from zero. Earlier contents,
    // including stencil pointers and region records, are lost.
    JorvUtils_memset(chObj, 0u, sizeof(*chObj));
    Jcore_Format &f = chObj->coreFmt;
    f.frameWidth = JCORE_GRPX_DEFAULT_WIDTH;
    f.frameHeight = JCORE_GRPX_DEFAULT_HEIGHT;
    f.secScanFmt = TRLX_SF_PROGRESSIVE;
    f.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
    f.fmt.channelNum = chNum;
    f.fmt.width = JCORE_GRPX_DEFAULT_WIDTH;
    f.fmt.height = JCORE_GRPX_DEFAULT_HEIGHT;
    f.fmt.dataFormat = TRLX_DF_ARGB32_8888;
    f.fmt.bpp = TRLX_BPP_BITS32;
    f.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
    f.fmt.fieldMerged[0] = FALSE;
    // Bytes per line: at 32 bits a pixel this is four times the width. The lookup cannot return
    // NULL here, as ARGB32_8888 has a row in the table.
    f.fmt.pitch[0] = JCORE_GRPX_DEFAULT_WIDTH * (UInt32)jcoreGrpxFindFormat(TRLX_DF_ARGB32_8888)->bitsPerPixel / 8u;
    f.fmt.reserved = NULL;
    chObj->descInfo.coeffConfigDest = JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX0;
    // Equal input and output sizes, a ratio of one to one. The non-zero input height also matters
    // to jcoreGrpxTestRegion, which divides by it.
    chObj->scParams = {JCORE_GRPX_DEFAULT_WIDTH, JCORE_GRPX_DEFAULT_HEIGHT, JCORE_GRPX_DEFAULT_WIDTH,
                       JCORE_GRPX_DEFAULT_HEIGHT, 0u, 0u, NULL};
    chObj->regParam.regionWidth = JCORE_GRPX_DEFAULT_WIDTH;
    chObj->regParam.regionHeight = JCORE_GRPX_DEFAULT_HEIGHT;
    // A lone region is both first and last, the same rule jcoreGrpxCheckRegionIndex applies when
    // numRegions is 1.
    chObj->regParam.firstRegion = TRUE;
    chObj->regParam.lastRegion = TRUE;
    for (Jorv_WinFormat &w : chObj->mInfo.regFmt) {
        w.dataFormat = TRLX_DF_ARGB32_8888;
        w.bpp = TRLX_BPP_BITS32;
    }
}

// With per-channel configuration each channel has its own object, and chNum must be a valid index
// of chObjs. Otherwise all channels of the handle share handleContext and chNum is not looked at.
Jcore_GrpxChObj *jcoreGrpxGetChannelObj(Jcore_GrpxHandleObj *hObj, UInt32 chNum)
{
    JORV_assert(NULL != hObj);
    return (TRUE == hObj->perChCfg) ? hObj->chObjs[chNum] : &hObj->handleContext;
}

UInt32 jcoreGrpxNumRegions(const Jcore_GrpxChObj *chObj)
{
    // Outside multi-window mode the count is 1 even if mInfo.numRegions still holds some other
    // value.
    return (TRUE == chObj->state.isMultiWinMode) ? chObj->mInfo.numRegions : 1u;
}

// Carries on after a failed free so that the remaining objects are still returned; the failure
// shows in the result only. NULL entries are skipped, so a partly filled array may be passed.
Int32 jcoreGrpxFreeChObj(Jcore_GrpxChObj **chObjs, UInt32 numCh)
{
    Int32 result = TRLX_SOK;
    Tarnos_SemLock lock(GrpxPoolSem);
    for (UInt32 ch = 0u; ch < numCh; ch++) {
        if (NULL == chObjs[ch]) {
            continue;
        }
        JorvUtils_memset(chObjs[ch], 0u, sizeof(Jcore_GrpxChObj));
        if (TRLX_SOK != JorvUtils_free(&GrpxChanPoolParams, chObjs[ch])) {
            result = TRLX_EFAIL;
        }
        // Cleared even when the free failed, so the caller's array never keeps a pointer to a
        // wiped object.
        chObjs[ch] = NULL;
    }
    return result;
}

Int32 jcoreGrpxFreeHandleObj(Jcore_GrpxHandleObj *hObj)
{
    JORV_assert(NULL != hObj);
    Jcore_GrpxInstObj *instObj = hObj->instObj;
    // A handle already freed has instObj NULL, so a second free ends here and does not lower
    // openCnt twice.
    if (NULL == instObj) {
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(GrpxPoolSem);
    // On failure the handle and the open count stay as they were.
    if (TRLX_SOK != JorvUtils_free(&instObj->hObjsPoolParams, hObj)) {
        JORV_ERRPRINT("failed to free handle object.\n");
        return TRLX_EFAIL;
    }
    hObj->instObj = NULL;
    hObj->perChCfg = FALSE;
    hObj->numCh = 0u;
    jcoreGrpxSetDefaultCh(&hObj->handleContext, 0u);
    if (instObj->openCnt > 0u) {
        instObj->openCnt--;
    }
    // When the last handle closes, the instance drops its operating mode, so the next open is not
    // bound to the mode of the earlier ones.
    if (0u == instObj->openCnt) {
        instObj->curMode = (UInt8)JCORE_OPMODE_INVALID;
    }
    return TRLX_SOK;
}

/* ---------------------------------------------------------- region checks */

Int32 jcoreGrpxCheckPitchDataFormat(const Jcore_GrpxHandleObj *hObj, const Jcore_GrpxChObj *chObj,
                                    const Jorv_GrpxRtParams *gParams)
{
    JORV_assert(NULL != hObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != gParams);
    const Jorv_GrpxRegionParams &r = gParams->regParams;
    // Zero sizes are refused first, because a zero width would make the line-size comparisons
    // below pass for any pitch.
    if ((0u == r.regionWidth) || (0u == r.regionHeight)) {
        JORV_ERRPRINT("region dimension can not be zero.\n");
        return TRLX_EINVALID_PARAMS;
    }
    if (!jcoreGrpxIsFormatSupported(gParams->format)) {
        JORV_ERRPRINT("Data format (%d) not supported!!\n", (int)gParams->format);
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 pitch = gParams->pitch[0];
    if (0u != (pitch % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
        JORV_ERRPRINT("grpx data pitch(%d) is not on OCP word boundry.\n", (int)pitch);
        return TRLX_EINVALID_PARAMS;
    }
    // Worked in 64 bits so that a huge host width cannot wrap: 0x08000000 pixels at 32 bits would
    // give 0 in 32-bit arithmetic. As an example, 100 pixels need 400 bytes at 32 bits, 300 at 24
    // and 50 at 4.
    const UInt64 lineBytes = ((UInt64)r.regionWidth * (UInt32)jcoreGrpxFindFormat(gParams->format)->bitsPerPixel) / 8u;
    if ((UInt64)pitch < lineBytes) {
        JORV_ERRPRINT("Data Pitch (%d) less than Width (%d) in bytes!!\n", (int)pitch, (int)r.regionWidth);
        return TRLX_EINVALID_PARAMS;
    }
    // At 32 bits a pixel this limits a line to 16383 pixels, which take 65532 bytes.
    if (pitch > kMaxLineStride) {
        JORV_ERRPRINT("EBADARGS: data pitch (%u) above the line stride field\n", (unsigned)pitch);
        return TRLX_EINVALID_PARAMS;
    }
    // The stencil pitch is looked at only when stenciling is on; otherwise any value passes.
    if (TRUE == r.stencilingEnable) {
        const UInt32 stenPitch = gParams->stenPitch;
        if (0u != (stenPitch % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) {
            JORV_ERRPRINT("stenciling pitch(%d) is not on OCP word boundry.\n", (int)stenPitch);
            return TRLX_EINVALID_PARAMS;
        }
        if (stenPitch < (r.regionWidth / 8u)) {
            JORV_ERRPRINT("Stenciling pitch (%d) less than width(%d) in bytes!!\n", (int)stenPitch,
                          (int)r.regionWidth);
            return TRLX_EINVALID_PARAMS;
        }
        if (stenPitch > kMaxLineStride) {
            JORV_ERRPRINT("EBADARGS: stencil pitch (%u) above the line stride field\n", (unsigned)stenPitch);
            return TRLX_EINVALID_PARAMS;
        }
    }
    if ((TRUE == r.scEnable) && (TRLX_SF_INTERLACED == chObj->coreFmt.fmt.scanFormat)) {
        JORV_ERRPRINT("Scaling is not support on the interlaced input!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    // The size limit depends on the data path of the instance, the format and the memory type of
    // the channel, so the same region may pass on one channel and fail on another.
    if (TRLX_SOK != JorvHal_vpdmaIsValidSize((JorvHal_VpdmaPath)hObj->instObj->ptGrpx, gParams->format,
                                             (JorvHal_VpdmaMemoryType)chObj->coreFmt.memType, r.regionWidth,
                                             r.regionHeight)) {
        JORV_ERRPRINT("region size over VPDMA line size\n");
        return TRLX_EINVALID_PARAMS;
    }
    return TRLX_SOK;
}

Int32 jcoreGrpxCheckRegionIndex(const Jorv_GrpxRtParams *gParams, UInt32 numRegions)
{
    JORV_assert(NULL != gParams);
    const UInt32 r = gParams->regId;
    /* regId indexes the region records. */
    if (r >= numRegions) {
        JORV_ERRPRINT("region ID %d is out of range %d\n", (int)r, (int)numRegions);
        return TRLX_EOUT_OF_RANGE;
    }
    // Any flag value other than TRUE counts as FALSE. With three regions, region 0 must carry only
    // first, region 1 neither and region 2 only last.
    const Bool first = (TRUE == gParams->regParams.firstRegion) ? TRUE : FALSE;
    const Bool last = (TRUE == gParams->regParams.lastRegion) ? TRUE : FALSE;
    if ((first != ((0u == r) ? TRUE : FALSE)) || (last != ((r + 1u == numRegions) ? TRUE : FALSE))) {
        JORV_ERRPRINT("EBADARGS: region %d of %d flagged first %d, last %d\n", (int)r, (int)numRegions,
                      (int)gParams->regParams.firstRegion, (int)gParams->regParams.lastRegion);
        return TRLX_EINVALID_PARAMS;
    }
    if (!jcoreGrpxIsAligned(gParams->stenPtr)) {
        JORV_ERRPRINT("EBADARGS: stencil buffer 0x%08x not on a 16-byte boundary\n",
                      (unsigned)Jorv_ptrToAddr(gParams->stenPtr));
        return TRLX_EINVALID_PARAMS;
    }
    return TRLX_SOK;
}

// Tests one region's geometry against the frame, the scaler and the region above it, and changes
// nothing. The caller chooses rp, above and sc, so it can test proposed values before they are
// stored; above is NULL for region 0.
Int32 jcoreGrpxTestRegion(const Jcore_GrpxHandleObj *hObj, const Jcore_GrpxChObj *chObj, UInt32 r,
                          const Jorv_GrpxRegionParams *rp, const Jorv_GrpxRegionParams *above,
                          const Jorv_GrpxScParams *sc)
{
    JORV_assert(NULL != hObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != rp);
    JORV_assert(NULL != sc);
    const JorvHal_GrpxFrmDispAttr frm = {chObj->coreFmt.frameHeight, chObj->coreFmt.frameWidth,
                                         (TRLX_SF_PROGRESSIVE != chObj->coreFmt.fmt.scanFormat) ? 1u : 0u};
    /* The end line in 64 bits, held at the top of the range: a host scaling
     * ratio or position must not wrap it above the region. */
    UInt64 endLine = 0u;
    if (NULL != above) {
        if (TRUE != above->scEnable) {
            endLine = (UInt64)above->regionPosY + above->regionHeight;
        } else if (0u == sc->inHeight) {
            /* The region above is scaled: its end line divides by the input height. */
            JORV_ERRPRINT("EBADARGS: scaler input height 0 under region %d\n", (int)(r - 1u));
            return TRLX_EINVALID_PARAMS;
        } else {
            // Scaled height rounded to nearest, plus the position and two more lines. For a height
            // of 101 scaled from 200 to 300 lines: (101 * 300 + 100) / 200 = 152, so at position
            // 10 the end line is 164. The 64-bit product cannot overflow with 32-bit factors.
            endLine = (((UInt64)above->regionHeight * sc->outHeight + sc->inHeight / 2u) / sc->inHeight) +
                      above->regionPosY + 2u;
        }
    }
    // Holding the value at the maximum makes an excessive end line look far down the frame, where
    // a cut to 32 bits could make it look small.
    const UInt32 end = (endLine > 0xFFFFFFFFu) ? 0xFFFFFFFFu : (UInt32)endLine;
    const Int32 status = JorvHal_grpxRegionParamsCheck(hObj->instObj->grpxHandle, &frm, rp, sc, end);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT(" Region%d Params Check Failed.\n", (int)r);
        const Bool scaled = (TRUE == rp->scEnable) ? TRUE : FALSE;
        // For a scaled region the printed size is the scaler output, as that is what occupies the
        // screen.
        JORV_ERRPRINT("output Region %d x %d at %d x %d\n", (int)(scaled ? sc->outWidth : rp->regionWidth),
                      (int)(scaled ? sc->outHeight : rp->regionHeight), (int)rp->regionPosX, (int)rp->regionPosY);
    }
    return status;
}

// Retests the stored regions whose result an update can alter, leaving region regId itself to
// jcoreGrpxSetParams. A scaler change affects all others; a region change affects only the one
// below, whose test reads the end line above it. With four regions and region 1 changed, only
// region 2 is tested, and with scChanged regions 0, 2 and 3.
Int32 jcoreGrpxTestOtherRegions(const Jcore_GrpxHandleObj *hObj, const Jcore_GrpxChObj *chObj,
                                const Jorv_GrpxRtParams *gParams, const Jorv_GrpxScParams *sc, Bool scChanged)
{
    JORV_assert(NULL != hObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != sc);
    const Bool multi = (TRUE == chObj->state.isMultiWinMode) ? TRUE : FALSE;
    const UInt32 n = jcoreGrpxNumRegions(chObj);
    const Jorv_GrpxRegionParams *stored = multi ? chObj->mInfo.regParam : &chObj->regParam;
    // The value n stands for no region being updated. It matches no k in the loop, so gParams is
    // not read when it is NULL.
    const UInt32 r = ((NULL != gParams) && (gParams->regId < n)) ? gParams->regId : n;
    // The range test must come first, since stored[n] lies beyond the regions in use.
    const Bool changed =
        ((r < n) && (0 != JorvUtils_memcmp(&gParams->regParams, &stored[r], sizeof(gParams->regParams)))) ? TRUE
                                                                                                          : FALSE;
    for (UInt32 k = 0u; k < n; k++) {
        const Bool below = ((TRUE == changed) && (k == (r + 1u))) ? TRUE : FALSE;
        if ((k == r) || ((TRUE != scChanged) && (TRUE != below))) {
            continue;
        }
        const Jorv_GrpxRegionParams *above = NULL;
        if (k > 0u) {
            // The region above may be the one being updated, so its proposed parameters take the
            // place of the stored ones.
            above = ((k - 1u) == r) ? &gParams->regParams : &stored[k - 1u];
        }
        const Int32 status = jcoreGrpxTestRegion(hObj, chObj, k, &stored[k], above, sc);
        if (TRLX_SOK != status) {
            return status;
        }
    }
    return TRLX_SOK;
}

// Tests the region, then stores it. All refusals happen before the first write, so a failed call
// leaves the channel unchanged, though *changed is set by then. retest is for callers that know
// the scaler or the region above has changed.
Int32 jcoreGrpxSetParams(const Jcore_GrpxHandleObj *hObj, Jcore_GrpxChObj *chObj, const Jorv_GrpxRtParams *gParams,
                         UInt32 numRegions, Bool retest, Bool *changed)
{
    JORV_assert(NULL != hObj);
    JORV_assert(NULL != chObj);
    JORV_assert(NULL != gParams);
    JORV_assert(NULL != changed);
    const Bool multi = (numRegions > 1u) ? TRUE : FALSE;
    const UInt32 r = gParams->regId;
    JORV_assert(r < numRegions);   /* jcoreGrpxCheckRegionIndex came first */
    RegionStore store = regionStore(chObj, r, multi);
    const Jorv_GrpxRegionParams &rp = gParams->regParams;
    // The region is tested with the scaler values that will apply after the update, not with those
    // still stored.
    const Jorv_GrpxScParams &sc = (NULL != gParams->scParams) ? *gParams->scParams : chObj->scParams;

    /* An unchanged region was tested when it was stored; it is tested again
     * when what its test reads beside it changed. */
    *changed = (0 != JorvUtils_memcmp(&rp, store.regParam, sizeof(rp))) ? TRUE : FALSE;
    if ((TRUE == *changed) || (TRUE == retest)) {
        // A region index above 0 implies several regions, so the neighbour is always found in the
        // multi-region record.
        const Jorv_GrpxRegionParams *above = (r > 0u) ? &chObj->mInfo.regParam[r - 1u] : NULL;
        const Int32 status = jcoreGrpxTestRegion(hObj, chObj, r, &rp, above, &sc);
        if (TRLX_SOK != status) {
            return status;
        }
    }
    // NULL means no new stencil buffer, and the one stored before stays in use.
    if (NULL != gParams->stenPtr) {
        *store.stenData = gParams->stenPtr;
    }
    *store.posX = rp.regionPosX;
    *store.posY = rp.regionPosY;
    *store.width = rp.regionWidth;
    *store.height = rp.regionHeight;
    *store.regParam = rp;
    // A format without a table entry would be stored with TRLX_BPP_MAX as its depth.
    const jorvDdrvDataFormatTable *entry = jcoreGrpxFindFormat(gParams->format);
    *store.dataFormat = gParams->format;
    *store.bpp = (NULL != entry) ? entry->trlx_bpp : (UInt32)TRLX_BPP_MAX;
    store.pitch[0] = gParams->pitch[0];
    store.pitch[1] = gParams->pitch[1];
    // The third pitch slot holds the stencil pitch, so a data pitch must not be put there.
    store.pitch[2] = gParams->stenPitch;
    // The scaler record is shared by all regions of the channel, so this affects the others too;
    // jcoreGrpxTestOtherRegions checks them when told so by scChanged.
    if ((NULL != gParams->scParams) && (0 != JorvUtils_memcmp(gParams->scParams, &chObj->scParams, sizeof(sc)))) {
        chObj->scParams = *gParams->scParams;
    }
    return TRLX_SOK;
}

/* ------------------------------------------------------- error callback */

/* Interrupt context: records the error and prints the pipeline client's
 * status words; the pipeline is not reset. A plane whose every frame
 * fails raises one a frame: a handler prints at most one a second, with
 * the count of those left out since. */
constexpr UInt32 kErrPrintTicks = 1000u;

void jcoreGrpxErrCallback(const UInt32 *event, UInt32 numEvents, Ptr arg)
{
    (void)event;
    (void)numEvents;
    JORV_assert(NULL != arg);
    Jcore_GrpxInstObj *instObj = static_cast<Jcore_GrpxInstObj *>(arg);
    if (NULL == instObj) {
        return;
    }
    // Set before the early returns, so the error is recorded even when its status cannot be read
    // or is not printed.
    instObj->grpxReset = TRUE;
    if (NULL == instObj->grpxHandle) {
        return;
    }
    JorvHal_GrpxIntStatus st = {};
    if (TRLX_SOK != JorvHal_grpxGetIntStatus(instObj->grpxHandle, &st)) {
        return;
    }
    const UInt32 now = Clock_getTicks();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFB to 5 it
    // gives 10. errPrinted is needed because errPrintTick starts at 0, which would otherwise
    // silence errors in the first kErrPrintTicks ticks.
    if ((TRUE == instObj->errPrinted) && ((now - instObj->errPrintTick) < kErrPrintTicks)) {
        instObj->errUntold++;
        return;
    }
    instObj->errPrinted = TRUE;
    instObj->errPrintTick = now;
    // The count is reported and cleared together, so each report covers only the errors left out
    // since the previous one.
    if (0u != instObj->errUntold) {
        JORV_ERRPRINT("%u pipeline errors not printed since the last\n", (unsigned)instObj->errUntold);
        instObj->errUntold = 0u;
    }
    JORV_ERRPRINT("flush %d, cfgErr %d, eol %d, eof %d\n", (int)st.vpiDataFlushStatus, (int)st.frameCfgErrorInt,
                  (int)st.eolMissingInt, (int)st.eofMissingInt);
    JORV_ERRPRINT("faultyPos %d, regID %d, w(%d)xh(%d)\n", (int)st.faultyPosInt, (int)st.faultyRegId,
                  (int)st.hPosition, (int)st.vPosition);
}
