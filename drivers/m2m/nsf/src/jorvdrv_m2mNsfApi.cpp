/*
 * Noise filter driver: initialisation and de-initialisation (the
 * operations record), create, delete, control, request completion and
 * collection.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_utils.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/m2m/common/src/jorvdrv_m2mHostRec.h"
#include "drivers/m2m/nsf/src/jorvdrv_m2mNsf.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/vpdma/jorvhal_vpdma.h"

namespace {

// The block is carved in steps of 352 bytes, so the sets start at 0, 352, 704 and 1056. As 352 is
// eleven times 32, the alignment asked for the block holds for each set in it; a set size that is
// no multiple of 32 would break that. The free in releaseObj passes the same constant as the
// allocation, so the two must change together.
constexpr UInt32 kDescMemSize = JORV_NSF_NUM_DESC_SETS * JORV_NSF_DESC_SET_SIZE;
static_assert(kDescMemSize == 1408u, "four sets of 352 bytes per channel");

/* Frame-noise index of a channel, under the driver lock: an automatic
 * channel holds one alone, static channels share one. -1: none left. */
Int16 takeFrameNoiseIdx(Bool automatic)
{
    UInt16 *table = gJorv_nsfCommonObj.hwFrameNoiseIdxAllocStatus;
    Int16 idx = -1;
    Jorv_nsfLock();
    // The search runs upward and takes the first entry that fits. With a table of 0xFFFF, 2, 0 an
    // automatic channel passes over entries 0 and 1 and marks entry 2 as 0xFFFF, while a static
    // channel passes over entry 0 and raises entry 1 from 2 to 3.
    for (UInt32 i = 0u; i < JORV_NSF_NUM_FRAME_NOISE_IDX; i++) {
        if (automatic && (JORV_NSF_FN_IDX_FREE == table[i])) {
            table[i] = JORV_NSF_FN_IDX_EXCLUSIVE;
            idx = static_cast<Int16>(i);
            break;
        }
        // A shared entry is a count of its users and may reach 0xFFFE at most. One more step would
        // turn it into the exclusive mark, and the first release would then free the index under
        // its other users.
        if (!automatic && (JORV_NSF_FN_IDX_EXCLUSIVE != table[i]) && (table[i] < (JORV_NSF_FN_IDX_EXCLUSIVE - 1u))) {
            table[i]++;
            idx = static_cast<Int16>(i);
            break;
        }
    }
    Jorv_nsfUnlock();
    return idx;
}

// Undoes takeFrameNoiseIdx: an exclusive entry goes straight back to free, a shared one loses one
// user and is free again once its count reaches 0. Setting the channel's index to -1 at the end
// turns a repeated call into a no-op, so one channel cannot drop the count twice.
void releaseFrameNoiseIdx(Jorv_NsfChObj *chObj)
{
    const Int16 idx = chObj->hwFrameNoiseIdx;
    if ((idx < 0) || (idx >= static_cast<Int16>(JORV_NSF_NUM_FRAME_NOISE_IDX))) {
        return;
    }
    UInt16 *table = gJorv_nsfCommonObj.hwFrameNoiseIdxAllocStatus;
    Jorv_nsfLock();
    if (JORV_NSF_FN_IDX_EXCLUSIVE == table[idx]) {
        table[idx] = JORV_NSF_FN_IDX_FREE;
    } else if (JORV_NSF_FN_IDX_FREE != table[idx]) {
        table[idx]--;
    }
    Jorv_nsfUnlock();
    chObj->hwFrameNoiseIdx = -1;
}

/* Gives back what a create took of its first numCh channels and of its
 * queues, and the object (the undo of a create, and delete). The open
 * count and the list-manager client are not touched. */
void releaseObj(Jorv_NsfObj *obj, UInt32 numCh)
{
    // The caller must pass only channels that createChannel has entered. An object comes from the
    // pool cleared, so a channel never entered still has frame-noise index 0, not -1, and
    // releasing it would take entry 0 away from a channel that really holds it.
    for (UInt32 ch = 0u; ch < numCh; ch++) {
        Jorv_NsfChObj *chObj = &obj->chObj[ch];
        releaseFrameNoiseIdx(chObj);
        // Memory and queue are tested apart because createChannel makes the queue first and may
        // then fail on the memory, which leaves a queue without a block.
        if (NULL != chObj->descMem) {
            (void)JorvUtils_freeDescMem(chObj->descMem, kDescMemSize);
            chObj->descMem = NULL;
        }
        if (TRUE == chObj->isCreate) {
            (void)JorvUtils_queDelete(&chObj->descSetFreeQue);
            chObj->isCreate = FALSE;
        }
    }
    // The request layer was opened with doneSem, so it is closed before the semaphore is deleted.
    // The flag and the pointer are separate since createRequestQueues can stop after a failed
    // semaphore, with nothing opened.
    if (TRUE == obj->reqIsCreate) {
        JorvMdrv_reqClose(&obj->reqs);
        obj->reqIsCreate = FALSE;
    }
    if (NULL != obj->doneSem) {
        Semaphore_delete(&obj->doneSem);
        obj->doneSem = NULL;
    }
    // The object goes back last: from here on another create may take it, so nothing of it may be
    // touched afterwards.
    Jorv_drvPoolFree(gJorv_nsfCommonObj.lock, obj);
}

/* One channel of a create (isCreate and descMem tell the undo what exists). */
Int32 createChannel(Jorv_NsfObj *obj, UInt32 ch)
{
    Jorv_NsfChObj *chObj = &obj->chObj[ch];
    const Jorv_NsfProcessingCfg *cfg = &obj->processingCfg[ch];
    // Set before the first return of this function, so that a refusal further down does not make
    // the undo release index 0, the value the cleared object holds.
    chObj->hwFrameNoiseIdx = -1;
    // The slice mode has to be known before Jorv_nsfChannelSetProcessingCfg runs at the end,
    // because that setter reads subFrameMdEnable to decide whether the slice size must be checked.
    chObj->subFrameChPrms.subFrameMdEnable = (0u != cfg->subFrameModeEnable) ? TRUE : FALSE;
    chObj->subFrameChPrms.slcSz = static_cast<UInt16>(cfg->numLinesPerSubFrame);
    if (Jorv_nsfIsZerb10() &&
        ((JORV_NSF_DISABLE_TNF == cfg->bypassMode) || (JORV_NSF_DISABLE_SNF_TNF == cfg->bypassMode))) {
        JORV_ERRPRINT("EINVALID_PARAMS: bypass mode %u of channel %u is not available on this silicon\n",
                      static_cast<unsigned>(cfg->bypassMode), static_cast<unsigned>(ch));
        return TRLX_EINVALID_PARAMS;
    }
    obj->chDescSetFreeTimeout = 0u;
    // The index is taken before the configuration is applied, since the setter copies it into
    // videoSrcIndex. From here until the undo or the delete, the channel owns its share of the
    // table entry.
    chObj->hwFrameNoiseIdx = takeFrameNoiseIdx((1u == cfg->frameNoiseAutoCalcEnable) ? TRUE : FALSE);
    if (chObj->hwFrameNoiseIdx < 0) {
        JORV_ERRPRINT("EALLOC: no frame-noise index for channel %u\n", static_cast<unsigned>(ch));
        return TRLX_EALLOC;
    }
    if (0 != JorvUtils_queCreate(&chObj->descSetFreeQue, JORV_NSF_NUM_DESC_SETS, chObj->descSetQueMem, 0u)) {
        return TRLX_EALLOC;
    }
    chObj->isCreate = TRUE;   /* the queue exists; the undo deletes it */
    chObj->descMem = JorvUtils_allocDescMem(kDescMemSize, JORV_NSF_DESC_MEM_ALIGN);
    if (NULL == chObj->descMem) {
        JORV_ERRPRINT("EALLOC: descriptor memory of channel %u\n", static_cast<unsigned>(ch));
        return TRLX_EALLOC;
    }
    (void)JorvUtils_memset(chObj->descMem, 0u, kDescMemSize);
    // The queue was created with room for four entries and is still empty, so the four puts
    // without waiting all find a place. All sets start out free; their descriptors are not built
    // here, the setters below just mark them as stale.
    for (UInt32 k = 0u; k < JORV_NSF_NUM_DESC_SETS; k++) {
        chObj->descSetMem[k] = static_cast<UInt8 *>(chObj->descMem) + (JORV_NSF_DESC_SET_SIZE * k);
        (void)JorvUtils_quePut(&chObj->descSetFreeQue, chObj->descSetMem[k], JORVUTILS_QUE_NO_WAIT);
    }
    obj->descSetSize = JORV_NSF_DESC_SET_SIZE;
    // Both setters find their channel through channelNum, so the record's position in the create
    // arrays replaces whatever number the caller wrote there. Working on a copy also avoids
    // handing a setter the very element it is about to overwrite.
    Jorv_NsfDataFormat format = obj->dataFormat[ch];
    format.channelNum = ch;
    // Create uses the same setters as control, so the limits on pitch, frame size and slice size
    // are the same on both ways. No handle lock is taken here, because the handle has not been
    // given to the caller yet.
    Int32 status = Jorv_nsfChannelSetFormat(obj, &format);
    if (TRLX_SOK == status) {
        Jorv_NsfProcessingCfg config = obj->processingCfg[ch];
        config.channelNum = ch;
        status = Jorv_nsfChannelSetProcessingCfg(obj, &config);
    }
    return status;
}

/* The handle's four request records in the request layer, its own group:
 * four sets, so a request never waits; collection waits on doneSem. */
Int32 createRequestQueues(Jorv_NsfObj *obj)
{
    // The count starts at 0, so a collector that waits finds nothing until a request has finished.
    obj->doneSem = Semaphore_create(0, NULL);
    if (NULL == obj->doneSem) {
        return TRLX_EALLOC;
    }
    JorvMdrv_reqGroupInit(&obj->reqGroup);
    for (UInt32 i = 0u; i < JORV_NSF_NUM_REQ_LISTS; i++) {
        JorvMdrv_reqGroupAdd(&obj->reqGroup, &obj->reqList[i].req, &obj->reqList[i]);
    }
    // The request layer gets the address of mlmHandle and not its value: for the first handle the
    // list manager is registered only later in Jorv_nsfCreate, so the value would still be NULL at
    // this point.
    JorvMdrv_reqOpen(&obj->reqs, &gJorv_nsfReqOps, obj, &gJorv_nsfCommonObj.mlmHandle, &obj->reqGroup,
                     JORV_NSF_NUM_REQ_LISTS, obj->doneSem);
    // Raised only after the open, so releaseObj closes nothing that was never opened.
    obj->reqIsCreate = TRUE;
    return TRLX_SOK;
}

// Looks the pointer up among the pool's created objects. The entry points call this before they
// cast the handle to an object, so a stray or already deleted handle is refused before its fields
// are read.
Bool isOwnHandle(Tdrv_Handle handle)
{
    return (NULL != Jorv_drvPoolCreated(gJorv_nsfCommonObj.nsfObj, handle)) ? TRUE : FALSE;
}

// Answers from the hardware configuration and not from the stored request, so a field that was set
// with the default marker comes back as the number really in use. The caller holds the handle's
// lock, which keeps a setter from changing the values halfway through the copy.
Int32 getAdvConfig(Jorv_NsfObj *obj, Jorv_NsfAdvConfig *adv)
{
    const UInt32 ch = adv->channelNum;
    if (ch >= obj->createArgs.numCh) {
        JORV_ERRPRINT("EINVALID_PARAMS: channel %u of %u\n", static_cast<unsigned>(ch),
                      static_cast<unsigned>(obj->createArgs.numCh));
        return TRLX_EINVALID_PARAMS;
    }
    const JorvHal_NfConfig &hw = obj->chObj[ch].nfHwConfig;
    adv->dataFormat = obj->dataFormat[ch];
    Jorv_NsfProcessingCfg *cfg = &adv->processingCfg;
    for (UInt32 i = 0u; i < 3u; i++) {
        cfg->spatialStrengthLow[i] = hw.spatialStrengthLow[i];
        cfg->spatialStrengthHigh[i] = hw.spatialStrengthHigh[i];
        cfg->staticFrameNoise[i] = hw.frameNoise[i];
    }
    cfg->temporalStrength = hw.temporalStrength;
    cfg->temporalTriggerNoise = hw.temporalTriggerNoise;
    cfg->noiseIirCoeff = hw.noiseIirCoeff;
    cfg->maxNoise = hw.maxNoise;
    cfg->pureBlackThres = hw.pureBlackThres;
    cfg->pureWhiteThres = hw.pureWhiteThres;
    // Bit 0 stands for the spatial bypass and bit 1 for the temporal one: spatial alone gives 1,
    // temporal alone 2, both 3.
    cfg->bypassMode = ((0u != hw.bypassSpatial) ? 1u : 0u) | ((0u != hw.bypassTemporal) ? 2u : 0u);
    // Both flags are needed to recognise a static channel, which has initFrameNoise 1 and
    // updateFrameNoise 0. A noise reset raises initFrameNoise for a while but leaves
    // updateFrameNoise alone, so an automatic channel then holds 1 and 1 and is still reported as
    // automatic.
    cfg->frameNoiseAutoCalcEnable = ((1u == hw.initFrameNoise) && (0u == hw.updateFrameNoise)) ? 0u : 1u;
    // The reset request has no place in the hardware configuration, so it is the one processing
    // value read back from the stored record.
    cfg->frameNoiseCalcReset = obj->processingCfg[ch].frameNoiseCalcReset;
    adv->videoSrcIndex = hw.videoSrcIndex;
    adv->enable = hw.enable;
    adv->refFrameConfig = static_cast<UInt8>(hw.refFrameConfig);
    return TRLX_SOK;
}

} // namespace

namespace {

const TRLX_DrvOps kNsfDrvOps = {
    JORV_DRVID_M2M_NSF,         Jorv_nsfCreate, Jorv_nsfDelete, Jorv_nsfControl, NULL, NULL, Jorv_nsfProcessFrames,
    Jorv_nsfGetProcessedFrames,
};

} // namespace

Int32 Jorv_nsfInit(void)
{
    Jorv_NsfCommonObj *common = &gJorv_nsfCommonObj;
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    /* Cleared, locked and registered (or nothing held); open count 0. */
    const Int32 status = Jorv_drvInit(common, &common->lock, &common->trlvDrvOps, &kNsfDrvOps, &step);
    if (JORV_DRV_INIT_AGAIN == step) {
        return status;   /* initialised before: its handles and the module stay as they are */
    }
    // The handle is kept in the common object because the channel code passes it to the calls that
    // fill a set's overlay. If the open gives NULL, just the module reset is left out; the bypass
    // and the frame-start events below are still programmed.
    common->nsfHalHandle = JorvHal_nfOpen(0u);
    if (NULL != common->nsfHalHandle) {
        (void)JorvHal_nfReset(common->nsfHalHandle);
    }
    (void)JorvHal_jorvNfBypass(Jorv_nsfIsZera10() ? 1u : 0u);
    /* Every client of the path starts its frame when its channel is active. */
    for (const JorvHal_VpdmaChannel channel : gJorv_nsfClientChannels) {
        JorvHal_vpdmaSetFrameStartEvent(channel, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, JORVHAL_VPDMA_LM_0, NULL, 0u);
    }
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("ERROR in %s !!!\n", __func__);
    }
    return status;
}

// Takes down what Jorv_nsfInit set up: the registration first, so that no new call comes in
// through the operations record, then the lock and the module handle. Open handles are not looked
// for, so they have to be deleted before this call.
Int32 Jorv_nsfDeInit(void)
{
    Jorv_NsfCommonObj *common = &gJorv_nsfCommonObj;
    Int32 status = TRLX_SOK;
    {
        Tarnos_MaskLock mask;
        // A filled create entry is the sign that the driver is registered. The memset at the end
        // clears it again, so a second call skips the unregistering and returns TRLX_SOK.
        if (NULL != common->trlvDrvOps.create) {
            status = TRLX_unregisterDriver(&common->trlvDrvOps);
        }
    }
    if (NULL != common->lock) {
        Semaphore_delete(&common->lock);
        common->lock = NULL;
    }
    if (NULL != common->nsfHalHandle) {
        (void)JorvHal_nfClose(common->nsfHalHandle);
        common->nsfHalHandle = NULL;
    }
    memset(&common->trlvDrvOps, 0, sizeof(common->trlvDrvOps));
    return status;
}

namespace {

/* The first word of the create status: a refusal's answer. */
void answerCreate(Ptr createStatusArgs, Int32 retVal)
{
    (void)JorvMdrv_writeArgs(createStatusArgs, &retVal, static_cast<UInt32>(sizeof(retVal)));
}

/* The bytes [addr, addr + size) and [addr2, addr2 + size2) share one. */
Bool spansOverlap(UInt32 addr, UInt64 size, UInt32 addr2, UInt64 size2)
{
    // The sums are made in 64 bits, so a span near the top of the address space does not wrap:
    // 0xFFFFFFF0 plus 0x20 is 0x100000010, not 0x10. The ends are exclusive, so spans that merely
    // touch, such as 0x1000 and 0x1020 with 0x20 bytes each, do not overlap.
    const UInt64 lo = addr;
    const UInt64 lo2 = addr2;
    return ((lo < (lo2 + size2)) && (lo2 < (lo + size))) ? TRUE : FALSE;
}

/* The two channel arrays share bytes with each other, or with the create
 * record when that lies in host memory (a caller that hands the host's
 * record on): each byte would be read twice, as two records. */
Bool arraysOverlap(const Jorv_NsfCreateParams *params, const void *createArgs)
{
    // Expects numCh to be checked already, as both array sizes are derived from it.
    const UInt32 fmt = Jorv_ptrToAddr(params->dataFormat);
    const UInt32 cfg = Jorv_ptrToAddr(params->processingCfg);
    const UInt64 fmtSize = static_cast<UInt64>(params->numCh) * sizeof(Jorv_NsfDataFormat);
    const UInt64 cfgSize = static_cast<UInt64>(params->numCh) * sizeof(Jorv_NsfProcessingCfg);
    if (TRUE == spansOverlap(fmt, fmtSize, cfg, cfgSize)) {
        return TRUE;
    }
    // A create record outside host memory is not compared with the arrays, which leaves the test
    // between the two arrays as the whole answer.
    if (FALSE == JorvMdrv_argsInHostMemory(createArgs)) {
        return FALSE;
    }
    const UInt32 rec = Jorv_ptrToAddr(createArgs);
    return ((TRUE == spansOverlap(rec, sizeof(*params), fmt, fmtSize)) ||
            (TRUE == spansOverlap(rec, sizeof(*params), cfg, cfgSize)))
               ? TRUE
               : FALSE;
}

} // namespace

// Checks and copies the caller's records, takes an object, builds the channels and the request
// queues, and as the last step joins or registers the list-manager client. A failure returns NULL
// with the reason in the first word of the status, and what was taken up to then is given back
// through releaseObj.
Tdrv_Handle Jorv_nsfCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                           const TRLX_DrvCbParams *cbParams)
{
    // Without a status record there is nowhere to put a reason, so this is the one refusal that
    // ends in a bare NULL.
    if (NULL == createStatusArgs) {
        return NULL;
    }
    /* The record is copied once, then its arrays are checked whole and read
     * once into the handle. */
    Jorv_NsfCreateParams params;
    /* A create record in host memory goes through the door. */
    if ((JORV_DRVID_M2M_NSF != drvId) || (0u != instanceId) || (NULL == cbParams) ||
        (TRLX_SOK != JorvMdrv_readArgsRec(&params, createArgs))) {
        JORV_ERRPRINT("EBADARGS: NULL pointer, instance %u or driver 0x%x\n", static_cast<unsigned>(instanceId),
                      static_cast<unsigned>(drvId));
        answerCreate(createStatusArgs, TRLX_EBADARGS);
        return NULL;
    }
    // The count comes first because the array checks and the copies below multiply it by the
    // record size, and the handle's own arrays hold JORV_NSF_MAX_CH entries.
    if ((0u == params.numCh) || (params.numCh > JORV_NSF_MAX_CH)) {
        JORV_ERRPRINT("EBADARGS: %u channels\n", static_cast<unsigned>(params.numCh));
        answerCreate(createStatusArgs, TRLX_EBADARGS);
        return NULL;
    }
    if (!Jorv_hostArrayIsValid(params.dataFormat, params.numCh, sizeof(Jorv_NsfDataFormat)) ||
        !Jorv_hostArrayIsValid(params.processingCfg, params.numCh, sizeof(Jorv_NsfProcessingCfg))) {
        JORV_ERRPRINT("EBADARGS: channel records 0x%08x / 0x%08x are not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(params.dataFormat)),
                      static_cast<unsigned>(Jorv_ptrToAddr(params.processingCfg)));
        answerCreate(createStatusArgs, TRLX_EBADARGS);
        return NULL;
    }
    if (TRUE == arraysOverlap(&params, createArgs)) {
        JORV_ERRPRINT("EBADARGS: channel records 0x%08x / 0x%08x overlap each other or the create record\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(params.dataFormat)),
                      static_cast<unsigned>(Jorv_ptrToAddr(params.processingCfg)));
        answerCreate(createStatusArgs, TRLX_EBADARGS);
        return NULL;
    }
    Jorv_NsfObj *obj = Jorv_nsfAllocObj();
    if (NULL == obj) {
        JORV_ERRPRINT("EALLOC: all %u handles are open\n", static_cast<unsigned>(JORV_NSF_MAX_HANDLES));
        answerCreate(createStatusArgs, TRLX_EALLOC);
        return NULL;
    }

    // The handle's create record points at its own arrays and not at the caller's, so later calls
    // never go back to memory the caller may have changed or reused.
    obj->createArgs.numCh = params.numCh;
    obj->createArgs.dataFormat = obj->dataFormat;
    obj->createArgs.processingCfg = obj->processingCfg;
    if ((TRLX_SOK != Jorv_hostReadArray(obj->dataFormat, params.dataFormat, params.numCh, sizeof(Jorv_NsfDataFormat))) ||
        (TRLX_SOK !=
         Jorv_hostReadArray(obj->processingCfg, params.processingCfg, params.numCh, sizeof(Jorv_NsfProcessingCfg)))) {
        // No channel has been entered yet, hence 0: the object and its lock go back, and the
        // frame-noise table stays as it is.
        releaseObj(obj, 0u);
        answerCreate(createStatusArgs, TRLX_EBADARGS);
        return NULL;
    }
    obj->cbParams = *cbParams;
    // The whole record is written once with the limits. Later answers rewrite only its first word,
    // so the limits stay readable whatever the result turns out to be.
    obj->createStatus.retVal = TRLX_SOK;
    obj->createStatus.maxFramesInProcessFrames = JORV_NSF_MAX_REQ_PER_LIST;
    obj->createStatus.maxFramesPerChInQueue = JORV_NSF_MAX_FRAMES_PER_CH_IN_QUEUE;
    obj->createStatus.maxReqInQueue = JORV_NSF_MAX_REQ_IN_QUEUE;
    (void)JorvMdrv_writeArgsRec(createStatusArgs, obj->createStatus);

    Int32 result = TRLX_SOK;
    UInt32 reached = 0u;
    // The count in reached includes the channel that failed, because that one may already hold an
    // index, a queue or memory. If channel 2 of 4 fails, reached is 3: channels 0 to 2 are undone
    // and channel 3 is left alone.
    for (UInt32 ch = 0u; (ch < params.numCh) && (TRLX_SOK == result); ch++) {
        reached = ch + 1u;
        result = createChannel(obj, ch);
    }
    if (TRLX_SOK == result) {
        result = createRequestQueues(obj);
    }
    if (TRLX_SOK != result) {
        releaseObj(obj, reached);
        answerCreate(createStatusArgs, result);
        return NULL;
    }

    answerCreate(createStatusArgs, TRLX_SOK);
    Jorv_nsfLock();
    gJorv_nsfCommonObj.openCnt++;
    // The client is shared by all handles, so just the step from 0 to 1 registers it. Count and
    // registration change under one hold of the driver lock; otherwise a second create could count
    // itself in while mlmHandle is still NULL.
    if (1u == gJorv_nsfCommonObj.openCnt) {
        Mlm_ClientInfo client = {};
        client.reqCompleteCb = Jorv_nsfReqComplete;
        client.isChannelStatic = TRUE;
        for (UInt32 i = 0u; i < JORV_NSF_NUM_CLIENT_CHANNELS; i++) {
            client.channelNum[i] = gJorv_nsfClientChannels[i];
        }
        client.numChannels = JORV_NSF_NUM_CLIENT_CHANNELS;
        gJorv_nsfCommonObj.mlmHandle = Mlm_register(&client);
        if (NULL == gJorv_nsfCommonObj.mlmHandle) {
            // The count was 1 here, so 0 takes this handle out again and the next create tries to
            // register afresh. The unlock has to come before releaseObj, which takes the driver
            // lock itself for the frame-noise table.
            gJorv_nsfCommonObj.openCnt = 0u;
            Jorv_nsfUnlock();
            JORV_ERRPRINT("EALLOC: the list manager refused the noise filter\n");
            releaseObj(obj, params.numCh);
            answerCreate(createStatusArgs, TRLX_EALLOC);
            return NULL;
        }
    }
    Jorv_nsfUnlock();
    return obj;
}

// Refuses a handle that is not open or still has requests, then gives back its channels and
// queues. The delete that brings the open count to 0 also gives up the list-manager client.
Int32 Jorv_nsfDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    JORV_assert(NULL != handle);
    if (!isOwnHandle(handle)) {
        return TRLX_EBADARGS;
    }
    Jorv_NsfObj *obj = static_cast<Jorv_NsfObj *>(handle);
    // With requests outstanding nothing has been changed yet, so the handle stays fully usable and
    // the caller can repeat the delete later. Releasing now would free descriptor sets that the
    // list manager may still be running.
    if (0u != JorvMdrv_reqOutstanding(&obj->reqs)) {
        return TRLX_EAGAIN;
    }
    releaseObj(obj, obj->createArgs.numCh);
    Jorv_nsfLock();
    if (gJorv_nsfCommonObj.openCnt > 0u) {
        gJorv_nsfCommonObj.openCnt--;
        // Clearing mlmHandle together with the count lets the next create start again from 0 and
        // register a new client.
        if (0u == gJorv_nsfCommonObj.openCnt) {
            (void)Mlm_unRegister(gJorv_nsfCommonObj.mlmHandle);
            gJorv_nsfCommonObj.mlmHandle = NULL;
        }
    }
    Jorv_nsfUnlock();
    return TRLX_SOK;
}

// Runs one of three commands on a channel under the handle's lock, which process frames takes as
// well, so a frame is not built from a half-changed configuration. An unknown command is refused
// before the handle is looked at.
Int32 Jorv_nsfControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    (void)cmdStatusArgs;
    if ((JORV_NSF_CMD_SET_PROCESSING_CFG != cmd) && (JORV_NSF_CMD_SET_DATA_FORMAT != cmd) &&
        (JORV_NSF_CMD_GET_ADV_CONFIG != cmd)) {
        JORV_ERRPRINT("EBADARGS: command 0x%08x\n", static_cast<unsigned>(cmd));
        return TRLX_EBADARGS;
    }
    if ((NULL == cmdArgs) || !isOwnHandle(handle)) {
        JORV_ERRPRINT("EBADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    Jorv_NsfObj *obj = static_cast<Jorv_NsfObj *>(handle);
    // The branches below report through this variable and do not return, so that the one post at
    // the end is reached whatever happens. An early return between pend and post would block the
    // handle for good.
    Int32 status;
    (void)Semaphore_pend(obj->lock, TARNOS_WAIT_FOREVER);
    /* One copy of the record, then the setter works on it. */
    if (JORV_NSF_CMD_SET_PROCESSING_CFG == cmd) {
        Jorv_NsfProcessingCfg cfg;
        status = JorvMdrv_readArgsRec(&cfg, cmdArgs);
        if (TRLX_SOK == status) {
            status = Jorv_nsfChannelSetProcessingCfg(obj, &cfg);
        }
    } else if (JORV_NSF_CMD_SET_DATA_FORMAT == cmd) {
        Jorv_NsfDataFormat format;
        status = JorvMdrv_readArgsRec(&format, cmdArgs);
        if (TRLX_SOK == status) {
            status = Jorv_nsfChannelSetFormat(obj, &format);
        }
    } else {
        Jorv_NsfAdvConfig adv;
        // The record is read although this is a query, since its channelNum selects the channel.
        // It is written back whole, and only on success, so a refused query leaves the caller's
        // record unchanged.
        status = JorvMdrv_readArgsRec(&adv, cmdArgs);
        if (TRLX_SOK == status) {
            status = getAdvConfig(obj, &adv);
        }
        if (TRLX_SOK == status) {
            status = JorvMdrv_writeArgsRec(cmdArgs, adv);
        }
    }
    Semaphore_post(obj->lock);
    return status;
}

// The list manager calls this for the client registered in Jorv_nsfCreate. The finished request
// travels in cbArg, and the request layer does the rest, including waking a collector.
Int32 Jorv_nsfReqComplete(Mlm_SubmitReqInfo *reqInfo)
{
    JORV_assert(NULL != reqInfo);
    if (NULL == reqInfo->cbArg) {
        return TRLX_SOK;
    }
    JorvMdrv_reqComplete(static_cast<JorvMdrv_Req *>(reqInfo->cbArg));
    return TRLX_SOK;
}

// Checks the handle and the caller's list, then leaves waiting and answering to the request layer.
// The handle's lock is not taken here, so a caller that waits for a frame does not hold up control
// calls or new frames through it.
Int32 Jorv_nsfGetProcessedFrames(Tdrv_Handle handle, TRLX_ProcessList *processList, UInt32 timeout)
{
    if ((NULL == processList) || !isOwnHandle(handle)) {
        JORV_ERRPRINT("EBADARGS: NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* The answer's record, before a request is taken for it. */
    if (!Jorv_hostPtrIsValid(processList, sizeof(TRLX_ProcessList))) {
        JORV_ERRPRINT("EBADARGS: process list at 0x%08x is not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(processList)));
        return TRLX_EBADARGS;
    }
    Jorv_NsfObj *obj = static_cast<Jorv_NsfObj *>(handle);
    return JorvMdrv_reqCollect(&obj->reqs, processList, timeout);
}
