/*
 * Capture driver: the common object, initialisation, the instance lock,
 * create (argument checks, channel objects, the VIP path, queues) and delete.
 *
 * The create record is copied once and only the copy is checked and used;
 * the optional records it points to are read once through the host-memory
 * door into the instance. Nothing of the driver is written before the copy
 * has passed every check.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "common/src/jorv_utils.h"
#include "drivers/capture/src/jorv_captPriv.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "jorv_platform.h"

namespace {

/* A create's staging copy of the host record, per instance (creates of one
 * instance are serialised by its lock). */
Jorv_CaptCreateParams gArgsStage[JORV_CAPT_INST_MAX];
// Holds the firmware copies of the optional records. Its coefficient pointers point into this same
// staging record, so create has to aim them at the instance's own fields after copying it there.
Jorv_CaptHostCfg gCfgStage[JORV_CAPT_INST_MAX];

// Accepts the embedded-sync mode and the run of discrete-sync modes from HSYNC_VBLK to
// ACTVID_VSYNC. The range test relies on those constants being consecutive. A mode that neither
// this nor isMultiChMode knows gets no input source in Jorv_captAllocPath and fails there.
bool isSingleChMode(UInt32 mode)
{
    return (JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC == mode) ||
           ((mode >= JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VBLK) &&
            (mode <= JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_ACTVID_VSYNC));
}

bool isMultiChMode(UInt32 mode)
{
    return (JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_LINE_MUX_EMBEDDED_SYNC == mode) ||
           (JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC == mode) ||
           (JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_LINE_MUX_SPLIT_LINE_EMBEDDED_SYNC == mode);
}

// The two modes whose channel count checkBounds limits to half a port. Pixel multiplexing is left
// out because its channels take neighbouring VPDMA channels.
bool isLineMuxMode(UInt32 mode)
{
    return (JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_LINE_MUX_EMBEDDED_SYNC == mode) ||
           (JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_LINE_MUX_SPLIT_LINE_EMBEDDED_SYNC == mode);
}

bool isKnownHeightCode(UInt32 code)
{
    return (JORV_CAPT_MAX_OUT_HEIGHT_UNLIMITED == code) ||
           ((code >= JORV_CAPT_MAX_OUT_HEIGHT_288_LINES) && (code <= JORV_CAPT_MAX_OUT_HEIGHT_1080_LINES));
}

/* VPDMA channels a channel of this output format writes through. */
UInt32 planesOf(UInt32 dataFormat)
{
    // The semi-planar formats write luma and chroma through a channel each; the other formats use
    // one. The result is also the number of pitch entries that are looked at and the number of
    // descriptors per channel.
    return ((TRLX_DF_YUV422SP_UV == dataFormat) || (TRLX_DF_YUV420SP_UV == dataFormat)) ? 2U : 1U;
}

/* Bytes a pixel of the stream's output takes in each of its planes: the
 * semi-planar formats' luma, and their chroma pairs at half the rate, take
 * one; raw VBI keeps the samples as they arrive. */
UInt32 pixelBytes(UInt32 dataFormat, UInt32 inDataFormat)
{
    switch (dataFormat) {
    case TRLX_DF_YUV422SP_UV:
    case TRLX_DF_YUV420SP_UV: return 1U;
    case TRLX_DF_YUV444I:
    case TRLX_DF_RGB24_888: return 3U;
    case TRLX_DF_RAW_VBI: return (TRLX_DF_YUV422P == inDataFormat) ? 2U : 3U;
    default: return 2U;
    }
}

/* The width code of a stream's descriptors: the narrowest whose lines are
 * at least as wide as every plane's pitch holds, so that a source the
 * pitch holds is never cut; none when the pitch holds more than the widest
 * code. *lineBytes: the most a line may then receive. */
UInt16 widthCode(const Jorv_CaptOutInfo &o, UInt32 bytes, UInt32 *lineBytes)
{
    // The codes must stay in ascending order: the loop below returns the first one that is wide
    // enough, and that is the narrowest only in this order.
    static constexpr UInt16 kCodes[] = {
        JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_352_PIXELS, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_768_PIXELS,
        JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_1280_PIXELS, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_1920_PIXELS};
    // Starts at the largest value so that the first plane replaces it. After the loop it holds the
    // pixels that fit in the smallest pitch, rounded down: pitches of 768 and 720 at one byte a
    // pixel give 720.
    UInt32 fits = 0xFFFFFFFFU;
    for (UInt32 p = 0U; p < planesOf(o.dataFormat); p++) {
        const UInt32 f = o.pitch[p] / bytes;
        fits = (f < fits) ? f : fits;
    }
    for (const UInt16 code : kCodes) {
        // For a packed pitch of 1440 at 2 bytes a pixel, 720 pixels fit. The 352 code is too
        // narrow and the 768 code is chosen.
        if (Jorv_captMaxOutWidthPixels(code) >= fits) {
            *lineBytes = Jorv_captMaxOutWidthPixels(code) * bytes;
            return code;
        }
    }
    *lineBytes = JORV_CAPT_LINE_PIXELS_MAX * bytes;
    return JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_UNLIMITED;
}

/* The pitches a stream's planes use: what a descriptor's line stride can
 * hold, as the DMA engine takes it (a multiple of 16, in 16 bits). */
bool pitchesFit(const Jorv_CaptOutInfo &o, UInt32 s)
{
    // Only the planes the format uses are checked, so a packed stream may leave anything in its
    // second pitch.
    for (UInt32 p = 0U; p < planesOf(o.dataFormat); p++) {
        if ((0U != (o.pitch[p] % JORVHAL_VPDMA_LINE_STRIDE_ALIGN)) || (o.pitch[p] > JORV_CAPT_PITCH_MAX)) {
            Jorv_printf("EBADARGS: capture: stream %u plane %u pitch %u\n", static_cast<unsigned>(s),
                        static_cast<unsigned>(p), static_cast<unsigned>(o.pitch[p]));
            return false;
        }
    }
    return true;
}

/* The bounds the objects and the hardware have: streams, channels (one in
 * a single-channel mode: every channel would get its one DMA channel),
 * application numbers, pitches, the descriptors of one list and the
 * multiplexed VPDMA channels of a port. */
Int32 checkBounds(const Jorv_CaptCreateParams *a)
{
    // The two counts are checked first because the loops below, and later checkStreams and the
    // channel set-up, index fixed-size arrays with them.
    if ((a->numStream < 1U) || (a->numStream > JORV_CAPT_STREAM_MAX)) {
        Jorv_printf("EBADARGS: capture: %u streams\n", static_cast<unsigned>(a->numStream));
        return TRLX_EBADARGS;
    }
    if ((a->numCh < 1U) || (a->numCh > JORV_CAPT_CH_PER_PORT_MAX)) {
        Jorv_printf("EBADARGS: capture: %u channels per stream\n", static_cast<unsigned>(a->numCh));
        return TRLX_EBADARGS;
    }
    if (isSingleChMode(a->videoCaptureMode) && (a->numCh > 1U)) {
        Jorv_printf("EBADARGS: capture: %u channels in single-channel mode %u\n", static_cast<unsigned>(a->numCh),
                    static_cast<unsigned>(a->videoCaptureMode));
        return TRLX_EBADARGS;
    }
    // Jorv_captCreateChObj gives these channels every second VPDMA channel, so a port has room for
    // half as many of them.
    if (isLineMuxMode(a->videoCaptureMode) && (a->numCh > (JORV_CAPT_CH_PER_PORT_MAX / 2U))) {
        Jorv_printf("EBADARGS: capture: %u line-multiplexed channels\n", static_cast<unsigned>(a->numCh));
        return TRLX_EBADARGS;
    }
    // Adds up the descriptors over the streams. With four channels, a semi-planar stream needs 4 x
    // 2 = 8 and a packed one 4 x 1 = 4, so the list needs 12. The counts are bounded above, so the
    // sum cannot overflow.
    UInt32 numDesc = 0U;
    for (UInt32 s = 0U; s < a->numStream; s++) {
        if (!pitchesFit(a->outStreamInfo[s], s)) {
            return TRLX_EBADARGS;
        }
        numDesc += a->numCh * planesOf(a->outStreamInfo[s].dataFormat);
        for (UInt32 c = 0U; c < a->numCh; c++) {
            // The number later indexes the map from application channel numbers to logical ones,
            // so a larger value would write outside that table.
            if (a->channelNumMap[s][c] >= JORV_CAPT_CHANNEL_NUM_MAX) {
                Jorv_printf("EBADARGS: capture: channel number %u\n", static_cast<unsigned>(a->channelNumMap[s][c]));
                return TRLX_EBADARGS;
            }
        }
    }
    if (numDesc > JORV_CAPT_MAX_DESC) {
        Jorv_printf("EBADARGS: capture: %u descriptors in one list\n", static_cast<unsigned>(numDesc));
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

/* The stream checks: at least one stream, sub-frame streams well formed. */
Int32 checkStreams(const Jorv_CaptCreateParams *a)
{
    // Starts as a refusal and becomes success only when a stream passes, so a record with no
    // streams would not get through.
    Int32 status = TRLX_EBADARGS;
    for (UInt32 s = 0U; s < a->numStream; s++) {
        const Jorv_CaptOutInfo &o = a->outStreamInfo[s];
        // Only the value 1 turns sub-frame mode on. A stream with any other value needs none of
        // the checks below.
        if (1U != o.subFrameModeEnable) {
            status = TRLX_SOK;
            continue;
        }
        if (NULL == o.subFrameCb) {
            return TRLX_EBADARGS;
        }
        if (0U == o.numLinesInSubFrame) {
            return TRLX_EBADARGS;
        }
        // Without the scaler the height comes from a code, which must be a known one before it is
        // turned into lines.
        if ((1U != o.scEnable) && !isKnownHeightCode(o.maxOutHeight)) {
            return TRLX_EBADARGS;
        }
        // The output height is the scaler's, or the one the height code stands for. It must be
        // larger than a sub-frame: 288 lines in sub-frames of 144 pass, while sub-frames of 288
        // are refused. A height of 0 skips the comparison.
        const UInt32 height = (1U == o.scEnable) ? a->scParams.outHeight : Jorv_captMaxOutHeightLines(o.maxOutHeight);
        if ((0U != height) && (height <= o.numLinesInSubFrame)) {
            return TRLX_EBADARGS;
        }
        // Sub-frames need a single-channel mode and one channel, as Jorv_captCreateQueues creates
        // a sub-frame queue for channel 0 of a stream only.
        if (!isSingleChMode(a->videoCaptureMode)) {
            return TRLX_EBADARGS;
        }
        if (a->numCh > 1U) {
            return TRLX_EBADARGS;
        }
        status = TRLX_SOK;
    }
    return status;
}

/* Copies the host record of size bytes at host (not NULL) once, unless it
 * lies over a record the create read before (each host byte of a create is
 * read once) or the door refuses it. */
bool readApart(const void *host, void *dst, UInt32 size, const Char *what, Jorv_HostSpans *reads)
{
    // The overlap check comes before the read, so a refused record is never copied. The range is
    // remembered only after a good read, and then counts against the records that follow.
    const UInt32 addr = Jorv_ptrToAddr(host);
    if (0U != Jorv_hostSpansLaidOver(reads, addr, size, FALSE)) {
        Jorv_printf("EBADARGS: capture: %s record at 0x%08x lies over another record of the create\n", what,
                    static_cast<unsigned>(addr));
        return false;
    }
    if (TRLX_SOK != Jorv_hostRead(dst, host, size)) {
        Jorv_printf("EBADARGS: capture: %s record at 0x%08x is not host memory\n", what, static_cast<unsigned>(addr));
        return false;
    }
    (void)Jorv_hostSpansAdd(reads, addr, size);
    return true;
}

/* Reads an optional host record once: absent, copied, or refused. */
template <typename T>
bool readOptional(const void *host, T *dst, Bool *present, const Char *what, Jorv_HostSpans *reads)
{
    *present = FALSE;
    // An absent record is a success with *present left FALSE. The flag becomes TRUE only after the
    // whole copy is in place, so a refused record never looks present.
    if (NULL == host) {
        return true;
    }
    if (!readApart(host, dst, static_cast<UInt32>(sizeof(T)), what, reads)) {
        return false;
    }
    *present = TRUE;
    return true;
}

/* The records the create record points to, into firmware memory; the
 * copies' own pointers are replaced by their firmware copies. */
Int32 readHostRecords(const Jorv_CaptCreateParams *a, Jorv_CaptHostCfg *cfg)
{
    // The staging record may still hold an earlier create's data. Clearing it makes each optional
    // record absent until it has been read.
    memset(cfg, 0, sizeof(*cfg));
    Bool dummy = FALSE;
    /* The seven records below. */
    Jorv_HostSpanPool<7U> pool;
    // The spans live only for this call, one for each record read: five named in the create record
    // and two coefficient tables reached through them.
    Jorv_HostSpans reads;
    Jorv_hostSpansInit(&reads, &pool);
    // The conditions run from left to right and stop at the first refusal, so nothing more is read
    // from the host after one.
    if (!readOptional(a->vipParserInstConfig, &cfg->vipInst, &cfg->hasVipInst, "parser instance", &reads) ||
        !readOptional(a->vipParserPortConfig, &cfg->vipPort, &cfg->hasVipPort, "parser port", &reads) ||
        !readOptional(a->cscConfig, &cfg->csc, &cfg->hasCsc, "colour-space converter", &reads) ||
        !readOptional(a->scParams.scConfig, &cfg->scConfig, &cfg->hasScConfig, "scaler", &reads) ||
        !readOptional(a->scParams.scCoeffConfig, &cfg->scCoeffHost, &cfg->hasScCoeff, "scaler coefficient",
                      &reads)) {
        return TRLX_EBADARGS;
    }
    // The pointer to the coefficients is taken from the firmware copy of the converter record, so
    // a change the host makes after that copy has no effect on it.
    if (cfg->hasCsc && (NULL != cfg->csc.coeff)) {
        if (!readOptional(cfg->csc.coeff, &cfg->cscCoeff, &dummy, "colour-space coefficient", &reads)) {
            return TRLX_EBADARGS;
        }
        cfg->csc.coeff = &cfg->cscCoeff;
    }
    // The host's coefficient record is kept apart from the driver's own. The plain fields are
    // copied over one by one, and the table pointer stays NULL unless the table itself was read.
    if (cfg->hasScCoeff) {
        cfg->scCoeff.scalarId = cfg->scCoeffHost.scalarId;
        cfg->scCoeff.hScalingSet = cfg->scCoeffHost.hScalingSet;
        cfg->scCoeff.vScalingSet = cfg->scCoeffHost.vScalingSet;
        cfg->scCoeff.coeffPtr = NULL;
        if (NULL != cfg->scCoeffHost.coeffPtr) {
            if (!readOptional(cfg->scCoeffHost.coeffPtr, &cfg->userCoeff, &dummy, "scaler coefficient table",
                              &reads)) {
                return TRLX_EBADARGS;
            }
            cfg->scCoeff.coeffPtr = &cfg->userCoeff;
        }
    }
    return TRLX_SOK;
}

/* The create status: one word, written once per answer. */
void answerCreate(Ptr createStatusArgs, Int32 retVal)
{
    const Jorv_CaptCreateStatus st = {retVal};
    (void)Jorv_captRecWrite(createStatusArgs, &st, sizeof(st));
}

// Goes over the full array sizes and not the instance's counts, because a failed create may have
// built only some of the queues or none. The delete calls must therefore accept a queue that was
// never created. The kept frame references are cleared with the queues they belong to.
void deleteQueues(Jorv_CaptObj *pObj)
{
    for (UInt32 s = 0U; s < JORV_CAPT_STREAM_MAX; s++) {
        Jorv_streamQueDelete(&pObj->fullQue[s]);
        Jorv_streamQueDelete(&pObj->fullQue1[s]);
        for (UInt32 c = 0U; c < JORV_CAPT_CH_PER_PORT_MAX; c++) {
            Jorv_CaptChObj *ch = &pObj->chObj[s][c];
            Jorv_streamQueDelete(&ch->emptyQue);
            Jorv_streamQueDelete(&ch->tmpQue);
            ch->tmpFrame = Jorv_streamNone();
            ch->prevFrame = Jorv_streamNone();
            ch->nxtFrame = Jorv_streamNone();
            (void)JorvUtils_queDelete(&ch->subFrameObj.subFrameQ);
            ch->isSubFrameEnabled = FALSE;
        }
    }
}

// Tells whether create may touch the crop configuration: on one platform from CPU revision 2.0, on
// the other from 2.1, and on no other platform.
bool hasCropRegisters(const Jorv_CaptObj *pObj)
{
    return ((JORV_PLATFORM_ID_EVM_ZERA == pObj->platform) && (pObj->cpuRev >= JORV_PLATFORM_CPU_REV_2_0)) ||
           ((JORV_PLATFORM_ID_EVM_ZERB == pObj->platform) && (pObj->cpuRev >= JORV_PLATFORM_CPU_REV_2_1));
}

// The table registered with the driver manager: calls for this driver id go to these functions,
// and the last two entries are left empty.
constexpr TRLX_DrvOps kCaptOps = {
    JORV_DRVID_CAPTURE, Jorv_captCreate, Jorv_captDelete, Jorv_captControl, Jorv_captQueue, Jorv_captDequeue,
    NULL, NULL,
};

// Skips locks that are not there and clears each pointer after deleting it, so it works after a
// partial set-up and may run twice. Create and delete read a NULL lock as a driver that is not
// initialised.
void deleteLocks()
{
    for (UInt32 i = 0U; i < JORV_CAPT_INST_MAX; i++) {
        if (NULL != gJorv_captCommonObj.captureObj[i].lock) {
            Semaphore_delete(&gJorv_captCommonObj.captureObj[i].lock);
            gJorv_captCommonObj.captureObj[i].lock = NULL;
        }
    }
}

/* The instance locks and the list task; a failure holds nothing, so that a
 * retry starts clean. */
Int32 captSetUp(const void *arg)
{
    (void)arg;
    Jorv_captDeclareDmaMemory();
    Int32 status = TRLX_SOK;
    for (UInt32 i = 0U; i < JORV_CAPT_INST_MAX; i++) {
        // All locks are tried even after one fails. The OR only keeps the fact of a failure, which
        // is enough because the code then compares the result with TRLX_SOK alone.
        status |= Jorv_captLockCreate(&gJorv_captCommonObj.captureObj[i]);
    }
    // The list task is started only once all the instance locks exist. If it fails, the locks go
    // as well.
    if (TRLX_SOK == status) {
        status = Jorv_captInitList(Jorv_captTskListUpdate);
    }
    if (TRLX_SOK != status) {
        deleteLocks();
    }
    return status;
}

// Takes the set-up back in reverse order, list first and locks last.
Int32 captUndoSetUp(void)
{
    Jorv_captDeInitList();
    deleteLocks();
    return TRLX_SOK;
}

} // namespace

/* ------------------------------------------------------------ life cycle */

Int32 Jorv_captInit(void)
{
    /* No driver lock: each instance has its own. */
    static const Jorv_DrvSetUp kSetUp = {captSetUp, captUndoSetUp, NULL};
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    // The shared initialiser gets the set-up and its undo as a pair, together with the operations
    // to register for this driver.
    return Jorv_drvInitWith(&gJorv_captCommonObj, NULL, &gJorv_captCommonObj.trlvDrvOps, &kCaptOps, &kSetUp,
                            &step);
}

Int32 Jorv_captDeInit(void)
{
    /* An open channel keeps the driver: nothing is torn down under it. */
    const Int32 status = TRLX_unregisterDriver(&gJorv_captCommonObj.trlvDrvOps);
    // Unregistering comes first because it is the step that can refuse. Whatever its code, the
    // caller sees TRLX_EDRIVER_INUSE, and the list and the locks stay in place.
    if (TRLX_SOK != status) {
        return TRLX_EDRIVER_INUSE;
    }
    Jorv_captDeInitList();
    deleteLocks();
    return TRLX_SOK;
}

/* ------------------------------------------------------------ create */

Tdrv_Handle Jorv_captCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                            const TRLX_DrvCbParams *cbPrm)
{
    // The global handle stands for no instance: it is returned as it is, before any check, with no
    // lock taken and no status written. Jorv_captDelete accepts the same value and does nothing.
    if (JORV_CAPT_GLOBAL_HANDLE == instanceId) {
        return reinterpret_cast<Tdrv_Handle>(static_cast<uintptr_t>(JORV_CAPT_GLOBAL_HANDLE));
    }
    if (NULL == createStatusArgs) {
        return NULL;
    }
    /* The instance id comes before any VIP or top-level call: they assert. */
    if ((instanceId >= JORV_CAPT_INST_MAX) || (NULL == createArgs) || (JORV_DRVID_CAPTURE != drvId)) {
        answerCreate(createStatusArgs, TRLX_EBADARGS);
        return NULL;
    }
    Jorv_CaptObj *pObj = &gJorv_captCommonObj.captureObj[instanceId];
    // The lock exists only between a successful Jorv_captInit and the deinitialisation, so without
    // it there is nothing to serialise this create.
    if (NULL == pObj->lock) {
        answerCreate(createStatusArgs, TRLX_EFAIL);
        return NULL;
    }
    (void)Jorv_captLock(pObj);
    // Releases the lock on each return below. The lock also protects this instance's two staging
    // records, so it is held until create ends.
    Jorv_CaptUnlock unlock(pObj->lock);

    // Tested under the lock, so of two creates for one instance only one can find it free and go
    // on.
    if (JORV_CAPT_STATE_FREE != pObj->state) {
        answerCreate(createStatusArgs, TRLX_EDEVICE_INUSE);
        return NULL;
    }
    const Jorv_PlatformId platform = Jorv_platformGetId();
    const Jorv_PlatformCpuRev cpuRev = Jorv_platformGetCpuRev();
    JORV_assert((JORV_PLATFORM_ID_UNKNOWN != platform));
    JORV_assert((platform < JORV_PLATFORM_ID_MAX));
    JORV_assert(cpuRev < JORV_PLATFORM_CPU_REV_UNKNOWN);

    Jorv_CaptCreateParams *args = &gArgsStage[instanceId];
    Int32 status = Jorv_captRecRead(args, createArgs, sizeof(*args));
    Jorv_CaptHostCfg *cfg = &gCfgStage[instanceId];
    // The order matters: checkBounds proves the counts that checkStreams uses as loop limits, and
    // the optional records are fetched only for a create record that passed both.
    if (TRLX_SOK == status) {
        status = checkBounds(args);
    }
    if (TRLX_SOK == status) {
        status = checkStreams(args);
    }
    if (TRLX_SOK == status) {
        status = readHostRecords(args, cfg);
    }
    if (TRLX_SOK != status) {
        // Whichever step refused, the host gets TRLX_EBADARGS, a failed read of the create record
        // included. The instance has not been written yet, so nothing has to be undone.
        answerCreate(createStatusArgs, TRLX_EBADARGS);
        return NULL;
    }

    pObj->platform = static_cast<UInt8>(platform);
    pObj->cpuRev = static_cast<UInt8>(cpuRev);
    // From here the instance keeps its own copies, and the staging records are free for the next
    // create. The copied pointers still lead to host or staging memory until the lines below
    // replace them.
    memcpy(&pObj->createArgs, args, sizeof(*args));
    memcpy(&pObj->hostCfg, cfg, sizeof(*cfg));
    /* The instance follows only its firmware copies of the host's records. */
    pObj->createArgs.vipParserInstConfig = pObj->hostCfg.hasVipInst ? &pObj->hostCfg.vipInst : NULL;
    pObj->createArgs.vipParserPortConfig = pObj->hostCfg.hasVipPort ? &pObj->hostCfg.vipPort : NULL;
    pObj->createArgs.cscConfig = pObj->hostCfg.hasCsc ? &pObj->hostCfg.csc : NULL;
    // The copy brought along a pointer into the staging record. Left like that, the next create of
    // this instance would change the coefficients under it.
    if (pObj->hostCfg.hasCsc && (NULL != pObj->hostCfg.csc.coeff)) {
        pObj->hostCfg.csc.coeff = &pObj->hostCfg.cscCoeff;
    }
    if (pObj->hostCfg.hasScCoeff && (NULL != pObj->hostCfg.scCoeff.coeffPtr)) {
        pObj->hostCfg.scCoeff.coeffPtr = &pObj->hostCfg.userCoeff;
    }
    pObj->createArgs.scParams.scConfig = pObj->hostCfg.hasScConfig ? &pObj->hostCfg.scConfig : NULL;
    // Cleared so that no host address stays in the instance. The scaler coefficients are held in
    // hostCfg.scCoeff, with hasScCoeff telling whether they were given.
    pObj->createArgs.scParams.scCoeffConfig = NULL;
    pObj->instanceId = static_cast<UInt16>(instanceId);
    pObj->frameCapture = TRLX_BUF_FMT_FIELD;
    pObj->returnErrFrm = 0U;
    pObj->oneCallBackPerFrm = 0U;
    if (NULL != cbPrm) {
        pObj->cbPrm = *cbPrm;
    } else {
        memset(&pObj->cbPrm, 0, sizeof(pObj->cbPrm));
    }
    // Two instances share a VIP, one for each port: instance 2 is port 0 of VIP 1, and instance 3
    // is port 1 of VIP 1.
    pObj->vipPortId = static_cast<UInt16>(instanceId & 1U);
    pObj->vipInstId = static_cast<UInt16>(instanceId / 2U);
    pObj->numStream = static_cast<UInt16>(args->numStream);
    // Stays FALSE until a path is really held, so the clean-up of a failed create frees only what
    // was allocated.
    pObj->pathAllocated = FALSE;

    Semaphore_Params sp;
    Semaphore_Params_init(&sp);
    sp.mode = Semaphore_Mode_BINARY;
    pObj->semStartDone = Semaphore_create(0, &sp);
    // The first thing create allocates, so a failure here can return at once, with the state still
    // free.
    if (NULL == pObj->semStartDone) {
        answerCreate(createStatusArgs, TRLX_EALLOC);
        return NULL;
    }

    // Each step runs only if the one before it succeeded. The channel step comes first because it
    // allocates the VIP path that the later steps and the clean-up refer to.
    status = Jorv_captCreateChObj(pObj);
    if (TRLX_SOK == status) {
        status = Jorv_captCreateVip(pObj);
    }
    if (TRLX_SOK == status) {
        status = Jorv_captCreateQueues(pObj);
    }
    if (TRLX_SOK == status) {
        status = Jorv_captSubFrameInitArgs(pObj);
    }
    answerCreate(createStatusArgs, status);
    if (TRLX_SOK != status) {
        // Queues, path and semaphore are given back, and the state was never changed from free, so
        // the host may try the same instance again.
        deleteQueues(pObj);
        if (pObj->pathAllocated) {
            (void)Jcore_vipResFreePath(&pObj->resObj);
            pObj->pathAllocated = FALSE;
        }
        Semaphore_delete(&pObj->semStartDone);
        pObj->semStartDone = NULL;
        return NULL;
    }
    // Set last, after all the parts exist. Jorv_captDelete accepts an instance in this state even
    // if it was never started.
    pObj->state = JORV_CAPT_STATE_CREATED;
    if (hasCropRegisters(pObj)) {
        Jorv_CaptVipCropParams crop;
        // The current crop settings are read first and only the enable is cleared, so the other
        // fields are written back as they were read.
        memset(&crop, 0, sizeof(crop));
        (void)Jorv_captGetVipCropCfg(pObj, &crop);
        crop.vipCropEnable = FALSE;
        (void)Jorv_captSetVipCropCfg(pObj, &crop);
    }
    return static_cast<Tdrv_Handle>(pObj);
}

Int32 Jorv_captCreateChObj(Jorv_CaptObj *pObj)
{
    const Jorv_CaptCreateParams *a = &pObj->createArgs;
    pObj->resetStatistics = TRUE;
    pObj->numCh = static_cast<UInt16>(a->numCh);
    // The path comes before the channels because its allocation fills in the VPDMA channel details
    // that the loops below read from resObj.
    const Int32 status = Jorv_captAllocPath(pObj);
    if (TRLX_SOK != status) {
        return status;
    }
    pObj->pathAllocated = TRUE;
    // The distance between the VPDMA channels of neighbouring capture channels. From a base id b,
    // channel 3 gets b + 3 with pixel multiplexing and b + 6 with the line-multiplexed modes.
    const UInt32 offset =
        (JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC == a->videoCaptureMode) ? 1U : 2U;
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        const Jcore_VipVpdmaInfo &v = pObj->resObj.vpdmaInfo[s];
        const Jorv_CaptOutInfo &o = a->outStreamInfo[s];
        for (UInt32 c = 0U; c < pObj->numCh; c++) {
            Jorv_CaptChObj *ch = &pObj->chObj[s][c];
            // Numbers the channels through all instances: instance first, then stream, then
            // channel. Stream 1, channel 2 of instance 0 gets JORV_CAPT_CH_PER_PORT_MAX + 2.
            ch->lChannelNum = static_cast<UInt16>(pObj->instanceId * JORV_CAPT_CH_PER_INST +
                                                  s * JORV_CAPT_CH_PER_PORT_MAX + c);
            ch->channelNum = a->channelNumMap[s][c];
            gJorv_captCommonObj.trlvChannelNum2lChannelNumMap[ch->channelNum] =
                static_cast<UInt8>(ch->lChannelNum & 0xFFU);
            ch->frameCapture = TRLX_BUF_FMT_FIELD;
            ch->fieldsMerged = FALSE;
            ch->vChannelRecv = 0U;
            // Sets two fields: the width code is returned, and the most bytes a line may receive
            // is stored in maxLineBytes.
            ch->maxOutWidth = widthCode(o, pixelBytes(o.dataFormat, a->inDataFormat), &ch->maxLineBytes);
            ch->dataFormat = o.dataFormat;
            // The memory type is taken from the host only for the semi-planar formats. The others
            // use 0.
            ch->memType = ((TRLX_DF_YUV422SP_UV == o.dataFormat) || (TRLX_DF_YUV420SP_UV == o.dataFormat))
                              ? o.memType : 0U;
            for (UInt32 p = 0U; p < TRLX_MAX_PLANES; p++) {
                ch->pitch[p] = o.pitch[p];
            }
            // Only the codes from 288 to 1080 lines are kept. Any other value becomes 0.
            ch->maxOutHeight = ((o.maxOutHeight >= JORV_CAPT_MAX_OUT_HEIGHT_288_LINES) &&
                                (o.maxOutHeight <= JORV_CAPT_MAX_OUT_HEIGHT_1080_LINES))
                                   ? static_cast<UInt16>(o.maxOutHeight) : 0U;
            ch->vChannelNum = v.vpdmaChNum;
            for (UInt32 k = 0U; (k < v.vpdmaChNum) && (k < JORV_CAPT_VPDMA_CH); k++) {
                ch->vChannelDataType[k] = v.vpdmaChDataType[k];
                UInt32 id = v.vpdmaChId[k];
                // The step per channel applies only where the resource manager reports
                // multi-channel VPDMA channels. Otherwise the id is used unchanged.
                if (0U != v.isMultiCh) {
                    id += offset * c;
                }
                ch->vChannelId[k] = static_cast<JorvHal_VpdmaChannel>(id);
            }
        }
    }
    return TRLX_SOK;
}

Int32 Jorv_captAllocPath(Jorv_CaptObj *pObj)
{
    const Jorv_CaptCreateParams *a = &pObj->createArgs;
    Jcore_VipResAllocParams *r = &pObj->resAllocParams;
    memset(r, 0, sizeof(*r));
    r->drvName = "trlx_jorv_capt_vip_qv";
    r->openMode = JCORE_VIP_RES_ALLOC_EXCLUSIVE;
    // Twice the VIP number plus the port gives the instance number back, so each instance asks for
    // its path under an id of its own.
    r->drvId = 0x0DCA0000U + (2U * pObj->vipInstId + pObj->vipPortId);
    r->vipInstId = static_cast<Int16>(pObj->vipInstId);
    // Starts as invalid. A combination of capture mode, input format and interface width that no
    // branch below knows leaves it so and is refused before the allocation.
    r->inSrc = JCORE_VIP_IN_SRC_INVALID;
    const bool portA = (0U == pObj->vipPortId);
    // Port B is offered for 8-bit input only. The 16-bit and 24-bit sources exist for port A
    // alone, so such a request on an odd-numbered instance fails.
    if (isSingleChMode(a->videoCaptureMode)) {
        if (TRLX_DF_YUV422P == a->inDataFormat) {
            if (JORV_CAPT_VIDEO_IF_MODE_8BIT == a->videoIfMode) {
                r->inSrc = portA ? JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_8_BIT
                                 : JCORE_VIP_IN_SRC_PARSER_PORT_B_YUV422_8_BIT;
            } else if ((JORV_CAPT_VIDEO_IF_MODE_16BIT == a->videoIfMode) && portA) {
                r->inSrc = JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_16_BIT;
            }
        } else if ((JORV_CAPT_VIDEO_IF_MODE_24BIT == a->videoIfMode) && portA) {
            if (TRLX_DF_YUV444I == a->inDataFormat) {
                r->inSrc = JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV444_24_BIT;
            } else if (TRLX_DF_RGB24_888 == a->inDataFormat) {
                r->inSrc = JCORE_VIP_IN_SRC_PARSER_PORT_A_RGB888_24_BIT;
            }
        }
    } else if (isMultiChMode(a->videoCaptureMode) && (TRLX_DF_YUV422P == a->inDataFormat)) {
        if (JORV_CAPT_VIDEO_IF_MODE_8BIT == a->videoIfMode) {
            r->inSrc = portA ? JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_8_BIT_MULTI_CH
                             : JCORE_VIP_IN_SRC_PARSER_PORT_B_YUV422_8_BIT_MULTI_CH;
        } else if ((JORV_CAPT_VIDEO_IF_MODE_16BIT == a->videoIfMode) && portA) {
            r->inSrc = JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_16_BIT_MULTI_CH;
        }
    }
    // An unknown output format only clears this flag, and the loop goes on. The test after it
    // refuses the create before any hardware path is requested.
    bool formatOk = true;
    r->numOutParams = pObj->numStream;
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        Jcore_VipOutParams &out = r->outParams[s];
        out.scEnable = a->outStreamInfo[s].scEnable;
        switch (a->outStreamInfo[s].dataFormat) {
        case TRLX_DF_YUV422I_YUYV: out.format = JCORE_VIP_OUT_FORMAT_YUV422; break;
        case TRLX_DF_YUV422SP_UV: out.format = JCORE_VIP_OUT_FORMAT_YUV422SP_UV; break;
        case TRLX_DF_YUV420SP_UV: out.format = JCORE_VIP_OUT_FORMAT_YUV420; break;
        case TRLX_DF_YUV444I: out.format = JCORE_VIP_OUT_FORMAT_YUV444; break;
        case TRLX_DF_RGB24_888: out.format = JCORE_VIP_OUT_FORMAT_RGB888; break;
        case TRLX_DF_RAW_VBI: out.format = JCORE_VIP_OUT_FORMAT_ANC; break;
        default: formatOk = false; break;
        }
    }
    if ((JCORE_VIP_IN_SRC_INVALID == r->inSrc) || !formatOk) {
        return TRLX_EFAIL;
    }
    // The resource manager's own error code is not passed on: any failure to get the path is
    // reported as TRLX_EFAIL.
    return (TRLX_SOK == Jcore_vipResAllocPath(&pObj->resObj, r)) ? TRLX_SOK : TRLX_EFAIL;
}

Int32 Jorv_captCreateQueues(Jorv_CaptObj *pObj)
{
    // One stream's full queue has room for all the frames of all its channels. The streams share
    // one memory block, and stream s starts at element s * depth, so stream 1 begins right after
    // the last record of stream 0.
    const UInt32 depth = static_cast<UInt32>(pObj->numCh) * JORV_CAPT_FRAMES_PER_CH;
    /* Create's bounds keep the streams' full queues within the records. */
    JORV_assert((depth * pObj->numStream) <= JORV_CAPT_FULL_QUE_RECS);
    // The frame records must be ready before the queues, which are all tied to them.
    Jorv_streamInit(&pObj->frames);
    Int32 status = TRLX_SOK;
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        status |= Jorv_streamQueCreate(&pObj->fullQue[s], &pObj->frames, JORV_STREAM_DONE, &pObj->fullQueMem[s * depth],
                                       depth, TRUE);
    }
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        // The second set of full queues has the same depth and layout but its own memory, so the
        // two sets never share a queue slot.
        status |= Jorv_streamQueCreate(&pObj->fullQue1[s], &pObj->frames, JORV_STREAM_DONE,
                                       &pObj->fullQueMem1[s * depth], depth, TRUE);
    }
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        for (UInt32 c = 0U; c < pObj->numCh; c++) {
            Jorv_CaptChObj *ch = &pObj->chObj[s][c];
            // The queue's state argument tells where its frames are: queued ones wait in the empty
            // queue, active ones in the taken queue. Neither is created as waitable, unlike the
            // full queues.
            status |= Jorv_streamQueCreate(&ch->emptyQue, &pObj->frames, JORV_STREAM_QUEUED, ch->emptyQueMem,
                                           JORV_CAPT_EMPTY_QUE_DEPTH, FALSE);
            status |= Jorv_streamQueCreate(&ch->tmpQue, &pObj->frames, JORV_STREAM_ACTIVE, ch->tmpQueMem,
                                           JORV_CAPT_TAKEN_DEPTH, FALSE);
            ch->tmpFrame = Jorv_streamNone();
            ch->prevFrame = Jorv_streamNone();
            ch->nxtFrame = Jorv_streamNone();
        }
    }
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        // Other streams keep no sub-frame queue. Channel 0 is enough, as checkStreams allows
        // sub-frames with one channel only.
        if (1U == pObj->createArgs.outStreamInfo[s].subFrameModeEnable) {
            Jorv_CaptSubFrameChObj *sf = &pObj->chObj[s][0].subFrameObj;
            status |= JorvUtils_queCreate(&sf->subFrameQ, JORV_CAPT_FRAMES_PER_CH, sf->subFrameQMem, 0U);
        }
    }
    /* Only the waitable queues' semaphores can fail: the kernel heap is out. */
    return (TRLX_SOK == status) ? TRLX_SOK : TRLX_EALLOC;
}

/* ------------------------------------------------------------ delete */

Int32 Jorv_captDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    if (reinterpret_cast<Tdrv_Handle>(static_cast<uintptr_t>(JORV_CAPT_GLOBAL_HANDLE)) == handle) {
        return TRLX_SOK;
    }
    Jorv_CaptObj *pObj = Jorv_captInstance(handle);
    if (NULL == pObj) {
        Jorv_printf("EBADARGS: capture: delete of handle 0x%08x\n", static_cast<unsigned>(Jorv_ptrToAddr(handle)));
        return TRLX_EBADARGS;
    }
    if (NULL == pObj->lock) {
        return TRLX_EFAIL; /* the driver is not initialised */
    }
    (void)Jorv_captLock(pObj);
    Jorv_CaptUnlock unlock(pObj->lock);
    // A running instance must be stopped first, and one that is already free is refused, so a
    // second delete fails here.
    if ((JORV_CAPT_STATE_STOPPED != pObj->state) && (JORV_CAPT_STATE_CREATED != pObj->state)) {
        return TRLX_EFAIL;
    }
    UInt32 users = 0U;
    {
        /* Free from here: no host call enters the queues deleted below. */
        Tarnos_MaskLock mask;
        // The user count is read and the state set to free under the same mask, so no call can
        // enter the queues between the two. The instance lock is still held, so a new create waits
        // until the whole teardown is over.
        users = pObj->queueUsers;
        if (0U == users) {
            pObj->state = JORV_CAPT_STATE_FREE;
        }
    }
    if (0U != users) {
        /* A dequeue (through the global handle) waits on a queue: its
         * semaphore must outlive the wait. */
        Jorv_printf(" CAPTURE: delete of instance %u: %u host calls are in its queues\n",
                    static_cast<unsigned>(pObj->instanceId), static_cast<unsigned>(users));
        // The state was left alone and nothing has been deleted yet, so the caller can simply
        // repeat the delete once the waiting calls have returned.
        return TRLX_EAGAIN;
    }
    Semaphore_delete(&pObj->semStartDone);
    pObj->semStartDone = NULL;
    /* Stop handed the hardware's frames back; what the host did not take
     * back by flush or dequeue goes with the instance. */
    JORV_assert(0U == Jorv_streamCount(&pObj->frames, JORV_STREAM_ACTIVE));
    // Drops the frames still on record and returns how many there were. That is only reported: the
    // delete goes on.
    const UInt32 held = Jorv_streamForget(&pObj->frames);
    if (0U != held) {
        Jorv_printf(" CAPTURE: delete of instance %u: %u frames not taken back\n",
                    static_cast<unsigned>(pObj->instanceId), static_cast<unsigned>(held));
    }
    (void)Jorv_captStopVip(pObj);
    /* The handlers go before the queues they read. */
    Jorv_captSubFrameDelete(pObj);
    // By now the VIP is stopped and the sub-frame handlers are gone, so nothing uses the queues.
    // The VIP path is given back last.
    deleteQueues(pObj);
    (void)Jcore_vipResFreePath(&pObj->resObj);
    pObj->pathAllocated = FALSE;
    return TRLX_SOK;
}
