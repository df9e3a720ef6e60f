/*
 * Capture list manager: the one VPDMA list of the capture driver, the clock
 * that paces the list task, the list-manager lock, the VPDMA channel map,
 * the outbound descriptor builders and parsers, and the two posts.
 *
 * The periodic post learns which descriptors the hardware consumed from the
 * debug read-back of the list (bit i: descriptor i of the post). It never
 * busy-polls: a list of at most eight outbound descriptors completes within
 * microseconds, and the post waits for it asleep, on a semaphore the list's
 * completion interrupt posts (at most two ticks: a completion that never
 * comes ends the wait there); after the stop it waits, sleeping, until the
 * list is idle (the bound that keeps a busy list from being posted again).
 * A wake-up's posts thus take as long as the lists run, not a tick each.
 * Other tasks run during those waits; none of them posts the capture list
 * or reads its status (the command path holds the list-manager lock
 * first), and the read-back itself is one write and one read with no
 * switch between them.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"
#include "drivers/capture/src/jorv_captPriv.h"

Jorv_CaptLmObj gJorv_captLmObj;

namespace {
/* Told at initialisation: what to print when a post never finishes. */
Jorv_CaptLmStuckCb gStuckCb = NULL;
} // namespace

namespace {

constexpr UInt32 kDeadListReq = 0xDEAD0000U;

void waitIdleOrDie(UInt32 listNum)
{
    const Int32 st = JorvHal_vpdmaListWaitComplete(static_cast<UInt8>(listNum), JORV_CAPT_LM_WAIT_POLLS);
    JORV_assert(TRLX_SOK == st);
}

/* The looks left of a completion wait in its log (0: it ran out). */
void logLooks(UInt32 counter, UInt32 *timeouts, UInt32 *log, UInt32 *minCnt, UInt32 *logIdx)
{
    if (0U == counter) {
        (*timeouts)++;
    }
    log[*logIdx] = counter;
    if (counter < *minCnt) {
        *minCnt = counter;
    }
    *logIdx = (*logIdx + 1U) % JORV_CAPT_LM_LOOP_LOG_SIZE;
}

/* Waits asleep for the list's completion: a look at its status at every
 * wake of the completion semaphore (a wake left from an earlier list only
 * costs a look), for at most JORV_CAPT_LM_COMPLETE_TICKS ticks. 1 when the
 * list completed, 0 when the wait ran out. */
UInt32 completionWait(UInt32 listNum)
{
    const UInt32 start = Clock_getTicks();
    for (;;) {
        if (0U != JorvHal_vpdmaGetListCompleteStatus(static_cast<UInt8>(listNum))) {
            return 1U;
        }
        const UInt32 spent = Clock_getTicks() - start;
        if (spent >= JORV_CAPT_LM_COMPLETE_TICKS) {
            return 0U;
        }
        (void)Semaphore_pend(gJorv_captLmObj.semListDone, JORV_CAPT_LM_COMPLETE_TICKS - spent);
    }
}

/* The capture list's completion interrupt: wakes the post that waits. */
void listDoneIsr(const UInt32 *event, UInt32 numEvents, Ptr arg)
{
    (void)event;
    (void)numEvents;
    (void)arg;
    Semaphore_post(gJorv_captLmObj.semListDone);
}

void deleteWait(Jorv_CaptLmObj *lm)
{
    if (NULL != lm->listDoneHandle) {
        (void)Jem_unRegister(lm->listDoneHandle);
        lm->listDoneHandle = NULL;
    }
    if (NULL != lm->semListDone) {
        Semaphore_delete(&lm->semListDone);
        lm->semListDone = NULL;
    }
}

} // namespace

Int32 Jorv_captLmInit(Jorv_CaptLmCompleteCb completeCb, Jorv_CaptLmStuckCb stuckCb)
{
    Jorv_CaptLmObj *lm = &gJorv_captLmObj;
    memset(lm, 0, sizeof(*lm));
    for (UInt32 v = 0U; v < JORV_CAPT_LM_NUM_VCH; v++) {
        lm->vChannelInfo[v].vChannel2lChannelMap = JORV_CAPT_LM_UNMAPPED;
    }
    lm->minListPostTime = 0xFFFFU;
    lm->minLoopCnt = 0x7FFFFFFFU;
    lm->minLoop2Cnt = 0x7FFFFFFFU;
    lm->completeCb = completeCb;
    gStuckCb = stuckCb;
    const Int32 status = Jrm_allocList(&lm->hwListNum, JRM_LIST_TYPE_CAPTURE);
    if (TRLX_SOK != status) {
        return status;
    }
    Clock_Params cp;
    Clock_Params_init(&cp);
    cp.period = 0U;
    cp.startFlag = FALSE;
    lm->clockHndl = Clock_create(Jorv_captLmCompleteIsr, 1U, &cp);
    if (NULL == lm->clockHndl) {
        /* Out of kernel objects: give the list back, hold nothing. */
        Jorv_printf(" CAPTURE:%s:%d: Clock_create() failed !!!\n", "Jorv_captLmInit", __LINE__);
        (void)Jrm_releaseList(lm->hwListNum);
        return TRLX_EALLOC;
    }
    Semaphore_Params sp;
    Semaphore_Params_init(&sp);
    sp.mode = Semaphore_Mode_BINARY;
    lm->lock = Semaphore_create(1, &sp);
    if (NULL != lm->lock) {
        lm->semListDone = Semaphore_create(0, &sp);
    }
    if (NULL != lm->semListDone) {
        const UInt32 event = lm->hwListNum;
        lm->listDoneHandle = Jem_register(JEM_EG_LISTCOMPLETE, &event, 1U, JEM_PRIORITY1, listDoneIsr, NULL);
    }
    if (NULL == lm->listDoneHandle) {
        Jorv_printf(" CAPTURE:%s:%d: %s() failed !!!\n", "Jorv_captLmInit", __LINE__,
                    (NULL == lm->semListDone) ? "Semaphore_create" : "Jem_register");
        deleteWait(lm);
        if (NULL != lm->lock) {
            Semaphore_delete(&lm->lock);
            lm->lock = NULL;
        }
        Clock_delete(&lm->clockHndl);
        lm->clockHndl = NULL;
        (void)Jrm_releaseList(lm->hwListNum);
        return TRLX_EALLOC;
    }
    return TRLX_SOK;
}

Int32 Jorv_captLmDeInit(void)
{
    Jorv_CaptLmObj *lm = &gJorv_captLmObj;
    if (NULL != lm->clockHndl) {
        Clock_stop(lm->clockHndl);
        Clock_delete(&lm->clockHndl);
        lm->clockHndl = NULL;
    }
    deleteWait(lm);
    (void)Jrm_releaseList(lm->hwListNum);
    if (NULL != lm->lock) {
        Semaphore_delete(&lm->lock);
        lm->lock = NULL;
    }
    return TRLX_SOK;
}

UInt32 Jorv_captLmPostDescList(UInt8 *listAddr, UInt16 listSize)
{
    Jorv_CaptLmObj *lm = &gJorv_captLmObj;
    const UInt32 list = lm->hwListNum;
    const UInt32 start = Clock_getTicks();
    waitIdleOrDie(list);
    JorvHal_vpdmaClearListCompleteStatus(static_cast<UInt8>(list));
    const Int32 posted =
        JorvHal_vpdmaPostList(static_cast<UInt8>(list), JORVHAL_VPDMA_LT_NORMAL, listAddr, listSize, TRUE);
    JORV_assert(TRLX_SOK == posted);
    logLooks(completionWait(list), &lm->intcTimeoutCount, lm->loopCntLog, &lm->minLoopCnt, &lm->loopNum);
    JorvHal_vpdmaClearListCompleteStatus(static_cast<UInt8>(list));

    UInt32 status = JorvHal_vpdmaGetDeadListStatus(static_cast<UInt8>(list), kDeadListReq) & 0xFFU;
    if ((0xFEU == status) || (0xFFU == status)) {
        const UInt32 t = JorvHal_vpdmaGetDeadListStatus(static_cast<UInt8>(list), 0U) & 0xFFU;
        if (0U == (t & 2U)) {
            status = t & 3U;
            lm->pidSpecialConditionCount++;
        }
    }
    JorvHal_vpdmaStopList(static_cast<UInt8>(list));
    /* One look: the stop has ended the list when it is idle or reports
     * completion; if not, the wait below sleeps until it is idle. */
    const bool ended = (0U == JorvHal_vpdmaIsListBusy(static_cast<UInt8>(list))) ||
                       (0U != JorvHal_vpdmaGetListCompleteStatus(static_cast<UInt8>(list)));
    logLooks(ended ? 1U : 0U, &lm->intcTimeoutCount2, lm->loop2CntLog, &lm->minLoop2Cnt, &lm->loop2Num);

    if (TRLX_SOK != JorvHal_vpdmaListWaitComplete(static_cast<UInt8>(list), JORV_CAPT_LM_WAIT_POLLS)) {
        if (NULL != gStuckCb) {
            gStuckCb(Clock_getTicks());
        }
        JORV_assert(FALSE);
    }
    const UInt32 t = Clock_getTicks() - start;
    if (t > lm->maxListPostTime) {
        lm->maxListPostTime = t;
    }
    if (t < lm->minListPostTime) {
        lm->minListPostTime = t;
    }
    lm->totalListPostTime += t;
    lm->listPostCount++;
    lm->avgListPostTime = lm->totalListPostTime / lm->listPostCount;
    if (t > JORV_CAPT_LIST_PERIOD) {
        if (lm->listStallCount < JORV_CAPT_LM_LOG_SIZE) {
            lm->listStallTimestamp[lm->listStallCount] = Clock_getTicks() - t;
        }
        lm->listStallCount++;
    }
    if (0U == status) {
        lm->zeroPidCnt++;
    }
    return status;
}

UInt32 Jorv_captLmPostDescListAll(UInt8 *listAddr, UInt32 listSize)
{
    constexpr UInt32 kPiece = JORV_CAPT_DESC_PER_POST * 32U;
    UInt32 mask = 0U;
    for (UInt32 off = 0U, p = 0U; (off < listSize) && (p < (32U / JORV_CAPT_DESC_PER_POST)); off += kPiece, p++) {
        const UInt32 bytes = ((listSize - off) < kPiece) ? (listSize - off) : kPiece;
        mask |= Jorv_captLmPostDescList(listAddr + off, static_cast<UInt16>(bytes)) << (JORV_CAPT_DESC_PER_POST * p);
    }
    return mask;
}

UInt32 Jorv_captLmPostList(UInt8 *listAddr, UInt16 listSize)
{
    const UInt32 list = gJorv_captLmObj.hwListNum;
    waitIdleOrDie(list);
    const Int32 posted =
        JorvHal_vpdmaPostList(static_cast<UInt8>(list), JORVHAL_VPDMA_LT_NORMAL, listAddr, listSize, TRUE);
    JORV_assert(TRLX_SOK == posted);
    if (TRLX_SOK != JorvHal_vpdmaListWaitComplete(static_cast<UInt8>(list), JORV_CAPT_LM_WAIT_POLLS)) {
        if (NULL != gStuckCb) {
            gStuckCb(Clock_getTicks());
        }
        JORV_assert(FALSE);
    }
    return TRLX_SOK;
}

Int32 Jorv_captLmAddDataDesc(const Jorv_CaptLmDataDescAddInfo *info)
{
    JORV_assert(0U == (Jorv_ptrToAddr(info->addr) & 0xFU));
    const UInt32 v = static_cast<UInt32>(info->vChannel);
    JORV_assert(v < JORV_CAPT_LM_NUM_VCH);
    gJorv_captLmObj.vChannelInfo[v].curDescId ^= 1U;
    memset(info->descAddr, 0, 32U);
    JorvHal_VpdmaOutDescParams p;
    memset(&p, 0, sizeof(p));
    p.channel = info->vChannel;
    p.nextChannel = info->vChannel;
    p.dataType = info->dataType;
    p.lineStride = info->lineStride;
    p.lineSkip = static_cast<JorvHal_VpdmaLineSkip>(info->lineSkip);
    p.priority = static_cast<JorvHal_VpdmaDataDescPrio>(info->priority);
    p.memType = static_cast<JorvHal_VpdmaMemoryType>(info->memType);
    p.maxWidth = static_cast<JorvHal_VpdmaOutBoundMaxWidth>(info->maxOutWidth);
    p.maxHeight = static_cast<JorvHal_VpdmaOutBoundMaxHeight>(info->maxOutHeight);
    p.notify = FALSE;
    p.is1DMem = FALSE;
    const Int32 status = JorvHal_vpdmaCreateOutBoundDataDesc(info->descAddr, &p);
    if (TRLX_SOK != status) {
        return status; /* a pitch the engine refuses: the descriptor stays cleared */
    }
    void *d = info->descAddr;
    JorvHal_vpdmaSetWriteDesc(d, (JORVHAL_VPDMA_MT_TILEDMEM == info->memType) ? 0U : 1U);
    JorvHal_vpdmaClearUseDescReg(d);
    if (NULL == info->addr) {
        JorvHal_vpdmaSetDropData(d, 1U);
        JorvHal_vpdmaSetMemType(d, JORVHAL_VPDMA_MT_NONTILEDMEM);
    }
    JorvHal_vpdmaSetDescBit15(d, info->enableDescSkip);
    JorvHal_vpdmaSetAddress(d, 0U, info->addr);
    return TRLX_SOK;
}

Int32 Jorv_captLmUpdateDataDesc(const Jorv_CaptLmDataDescUpdateInfo *info)
{
    JORV_assert(static_cast<UInt32>(info->vChannel) < JORV_CAPT_LM_NUM_VCH);
    JorvHal_vpdmaRearmOutBoundDesc(info->descAddr, info->bufAddr, info->memType, info->enableDescSkip,
                                   (0U != info->enableDescWb) ? info->descWrAddr : NULL, info->maxOutWidth,
                                   info->maxOutHeight);
    if (NULL == info->bufAddr) {
        gJorv_captLmObj.dropFrameCount++;
    }
    return TRLX_SOK;
}

Int32 Jorv_captLmAddDummyDisSyncDesc(UInt8 *memPtr, JorvHal_VpdmaChannel vChannel)
{
    Jorv_CaptLmDataDescAddInfo a;
    memset(&a, 0, sizeof(a));
    a.dataType = static_cast<JorvHal_VpdmaChanDT>(6);
    a.lineStride = 32U;
    a.vChannel = vChannel;
    a.descAddr = memPtr;
    a.addr = NULL;
    return Jorv_captLmAddDataDesc(&a);
}

Int32 Jorv_captLmParseDataDesc(Jorv_CaptLmDataDescParseInfo *info)
{
    Jorv_CaptLmObj *lm = &gJorv_captLmObj;
    const void *d = info->descAddr;
    info->frameWidth = static_cast<UInt16>(JorvHal_vpdmaGetCapturedWidth(d));
    info->frameHeight = static_cast<UInt16>(JorvHal_vpdmaGetCapturedHeight(d));
    info->fid = static_cast<UInt16>(JorvHal_vpdmaGetCapturedFid(d));
    const UInt32 v = JorvHal_vpdmaGetCapturedChannel(d);
    JORV_assert(v < JORV_CAPT_LM_NUM_VCH);
    info->vChannel = static_cast<JorvHal_VpdmaChannel>(v);
    info->lChannel = lm->vChannelInfo[v].vChannel2lChannelMap;
    info->vChannelIdx = lm->vChannelInfo[v].vChannel2vChannelIdxMap;
    if (JORV_CAPT_LM_UNMAPPED == info->lChannel) {
        Jorv_CaptLmDescInfo &e = lm->errorDescInfo[lm->errorDescCount % JORV_CAPT_LM_LOG_SIZE];
        e.vChannel = v;
        e.width = JorvHal_vpdmaGetTransferWidth(d);
        e.height = JorvHal_vpdmaGetTransferHeight(d);
        e.addr = JorvHal_vpdmaGetAddress(d);
        e.descAddr = Jorv_ptrToAddr(info->descAddr);
        e.timestamp = Clock_getTicks();
        lm->errorDescCount++;
        return TRLX_EFAIL;
    }
    return TRLX_SOK;
}

Int32 Jorv_captLmParseDescWrInfo(UInt8 *pDescPtr, Ptr pDataAddr, UInt32 channelNum, UInt32 *fid, UInt32 *frameWidth,
                                 UInt32 *frameHeight)
{
    (void)pDataAddr;
    JORV_assert(NULL != pDescPtr);
    JORV_assert(channelNum < JORV_CAPT_LM_NUM_VCH);
    Int32 result = TRLX_EFAIL;
    if ((JORVHAL_VPDMA_DESC_TYPE_DATA == JorvHal_vpdmaGetDescType(pDescPtr)) &&
        (JorvHal_vpdmaGetCapturedChannel(pDescPtr) == channelNum)) {
        /* One definition of the completion record: the hardware layer's. */
        *fid = JorvHal_vpdmaGetCapturedFid(pDescPtr);
        *frameWidth = JorvHal_vpdmaGetCapturedWidth(pDescPtr);
        *frameHeight = JorvHal_vpdmaGetCapturedHeight(pDescPtr);
        result = TRLX_SOK;
    } else {
        gJorv_captLmObj.errorDescWrCount++;
    }
    JorvHal_vpdmaClearCapturedRecord(pDescPtr);
    return result;
}

Int32 Jorv_captLmMapChannel(JorvHal_VpdmaChannel vChannel, UInt16 lChannel, UInt16 vChannelIdx)
{
    const UInt32 v = static_cast<UInt32>(vChannel);
    JORV_assert(v < JORV_CAPT_LM_NUM_VCH);
    JORV_assert(lChannel < JORV_CAPT_CHANNEL_NUM_MAX);
    gJorv_captLmObj.vChannelInfo[v].vChannel2lChannelMap = lChannel;
    gJorv_captLmObj.vChannelInfo[v].vChannel2vChannelIdxMap = vChannelIdx;
    return TRLX_SOK;
}

void Jorv_captLmCompleteIsr(UArg arg)
{
    (void)arg;
    if (NULL != gJorv_captLmObj.completeCb) {
        gJorv_captLmObj.completeCb();
    }
}

Int32 Jorv_captLmLock(void)
{
    return Semaphore_pend(gJorv_captLmObj.lock, TARNOS_WAIT_FOREVER) ? TRLX_SOK : TRLX_EFAIL;
}

void Jorv_captLmUnlock(void)
{
    Semaphore_post(gJorv_captLmObj.lock);
}
