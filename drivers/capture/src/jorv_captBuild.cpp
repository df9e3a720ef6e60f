/*
 * Capture list building: the builders start runs once per channel (field
 * storage and frame storage), the first buffers of a frame-storage channel,
 * and the two posts the list task makes at each wake-up.
 *
 * A list longer than one post (8 descriptors) goes out in pieces; piece p
 * reports its consumed descriptors in bits 8p to 8p + 7 of descMask.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "drivers/capture/src/jorv_captPriv.h"

namespace {

/* The drop frames write into the drop buffer only when it holds what the
 * channel's descriptors write (every field lands at its start); else they
 * store nothing. */
void initDropFrames(Jorv_CaptChObj *ch, bool frame)
{
    Ptr drop = gJorv_captCommonObj.dropDataAddr;
    const Ptr planes[JORV_CAPT_VPDMA_CH] = {drop, drop};
    if ((NULL != drop) && !Jorv_captFieldFits(ch, planes)) {
        Jorv_printf("EBADARGS: capture: drop buffer 0x%08x too small for channel %u: fields are discarded\n",
                    static_cast<unsigned>(Jorv_ptrToAddr(drop)), static_cast<unsigned>(ch->channelNum));
        drop = NULL;
    }
    for (UInt32 k = 0U; k < JORV_CAPT_DROP_FRAMES; k++) {
        TRLX_Frame *f = &ch->dropFrame[k];
        memset(f, 0, sizeof(*f));
        f->channelNum = JORV_CAPT_DROP_FRAME_CHANNEL;
        f->addr[0][0] = drop;
        f->addr[0][1] = drop;
        if (frame) {
            f->addr[1][0] = drop;
            f->addr[1][1] = drop;
        }
    }
}

/* The channel's descriptors at the end of the list; the descriptor builder's
 * refusal ends the list there. */
Int32 addDescriptors(Jorv_CaptObj *pObj, Jorv_CaptChObj *ch, UInt8 lineSkip, bool frame, UInt8 *slotBase)
{
    for (UInt32 i = 0U; i < ch->vChannelNum; i++) {
        (void)Jorv_captLmMapChannel(ch->vChannelId[i], ch->lChannelNum, static_cast<UInt16>(i));
        /* Create keeps a list within its descriptor area. */
        JORV_assert((pObj->listSize + JORV_CAPT_DESC_SIZE) <= JORV_CAPT_DESC_AREA_SIZE);
        UInt8 *desc = pObj->listAddr + pObj->listSize;
        pObj->listSize += JORV_CAPT_DESC_SIZE;
        Jorv_CaptLmDataDescAddInfo a;
        memset(&a, 0, sizeof(a));
        a.dataType = ch->vChannelDataType[i];
        a.priority = 0U;
        a.memType = static_cast<UInt8>(ch->memType);
        a.lineSkip = lineSkip;
        a.lineStride = static_cast<UInt16>(ch->pitch[i] & 0xFFFFU);
        a.addr = static_cast<TRLX_Frame *>(ch->tmpFrame.buf)->addr[0][i];
        a.maxOutWidth = ch->maxOutWidth;
        a.maxOutHeight = ch->maxOutHeight;
        a.vChannel = ch->vChannelId[i];
        a.descAddr = desc;
        a.enableDescSkip = 1U;
        const Int32 status = Jorv_captLmAddDataDesc(&a);
        if (TRLX_SOK != status) {
            Jorv_printf(" CAPTURE: channel %u plane %u: descriptor refused (%d)\n",
                        static_cast<unsigned>(ch->channelNum), static_cast<unsigned>(i), static_cast<int>(status));
            pObj->listSize -= JORV_CAPT_DESC_SIZE;
            return status;
        }
        /* Field storage: the descriptor's own position in every bank. */
        UInt8 *const fieldSlot = desc + JORV_CAPT_DESC_AREA_SIZE;
        for (UInt32 k = 0U; k < JORV_CAPT_WB_SLOTS; k++) {
            ch->writeDescAddr[i][k] = frame ? (slotBase + JORV_CAPT_DESC_SIZE * i + JORV_CAPT_WB_BANK_SIZE * k)
                                            : (fieldSlot + JORV_CAPT_WB_BANK_SIZE * k);
        }
        ch->writeDescIdx[i] = 0U;
    }
    initDropFrames(ch, frame);
    for (UInt32 fld = 0U; fld < TRLX_MAX_FIELDS; fld++) {
        for (UInt32 i = 0U; i < JORV_CAPT_VPDMA_CH; i++) {
            ch->armAddr[fld][i] = ch->dropFrame[0].addr[fld][i];
        }
    }
    return TRLX_SOK;
}

/* Bit b and b + 1 of the mask differ for a two-plane stream. */
UInt32 unbalancedStreams(const Jorv_CaptObj *pObj, UInt32 mask)
{
    UInt32 count = 0U;
    UInt32 b = 0U;
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        if ((pObj->strVChCnt[s] > 1U) && (((mask >> b) & 1U) != ((mask >> (b + 1U)) & 1U))) {
            count++;
        }
        b += pObj->strVChCnt[s];
    }
    return count;
}

void submit(UInt32 skipFormat)
{
    for (UInt32 inst = 0U; inst < JORV_CAPT_INST_MAX; inst++) {
        Jorv_CaptObj *pObj = &gJorv_captCommonObj.captureObj[inst];
        if ((JORV_CAPT_STATE_RUNNING != pObj->state) || (skipFormat == pObj->frameCapture)) {
            continue;
        }
        JORV_assert((pObj->listSize / 32U) <= JORV_CAPT_MAX_DESC);
        pObj->descMask = 0U;
        /* Each post sleeps its tick while the list runs. */
        UInt32 mask = Jorv_captLmPostDescListAll(pObj->listAddr, pObj->listSize);
        if ((1U == pObj->numCh) && (0U != unbalancedStreams(pObj, mask))) {
            pObj->firstDescMissMatch++;
            mask |= Jorv_captLmPostDescListAll(pObj->listAddr, pObj->listSize);
            pObj->secDescMissMatch += unbalancedStreams(pObj, mask);
        }
        pObj->descMask = mask;
    }
}

} // namespace

void Jorv_captArmDesc(const Jorv_CaptChObj *ch, const Jorv_CaptLmDataDescParseInfo *p, Ptr buf, UInt8 *wb)
{
    Jorv_CaptLmDataDescUpdateInfo u;
    memset(&u, 0, sizeof(u));
    u.descAddr = p->descAddr;
    u.bufAddr = buf;
    u.enableDescWb = (1U == ch->memType) ? 0U : 1U;
    u.descWrAddr = wb;
    u.enableDescSkip = 1U;
    u.memType = static_cast<UInt16>(ch->memType);
    u.maxOutWidth = ch->maxOutWidth;
    u.maxOutHeight = ch->maxOutHeight;
    u.vChannel = p->vChannel;
    (void)Jorv_captLmUpdateDataDesc(&u);
}

bool Jorv_captDescChannel(const Jorv_CaptObj *pObj, UInt16 lChannel, UInt32 *stream, UInt32 *channel, const Char *fn)
{
    *stream = (lChannel & 0x3FU) >> 4;
    *channel = lChannel & 0xFU;
    if (*stream >= pObj->numStream) {
        Jorv_printf(" %s:%d: ERROR: Received stream Id %d >= Number of streams %d (%d) !!!\n", fn, __LINE__,
                    static_cast<int>(*stream), static_cast<int>(pObj->numStream), static_cast<int>(lChannel));
        return false;
    }
    if (*channel >= pObj->numCh) {
        Jorv_printf(" %s:%d: ERROR: Received channel Id %d >= Number of channels %d (%d) !!!\n", fn, __LINE__,
                    static_cast<int>(*channel), static_cast<int>(pObj->numCh), static_cast<int>(lChannel));
        return false;
    }
    return true;
}

Int32 Jorv_captAddToList(Jorv_CaptObj *pObj, Jorv_CaptChObj *pChObj)
{
    Jorv_captResetStatitics(pObj, pChObj);
    /* The stop before handed every frame back: the hardware has none. */
    JORV_assert(TRUE != Jorv_streamIsHost(&pChObj->tmpFrame));
    pChObj->tmpFrame = Jorv_streamOwn(&pChObj->dropFrame[0]);
    if (1U == pChObj->isSubFrameEnabled) {
        /* Start emptied the channel's queue: an object is always free. */
        pChObj->subFrameObj.currCaptField =
            Jorv_captVipSubFrameAddQObj(pChObj, &pChObj->dropFrame[0], NULL, NULL);
        JORV_assert(NULL != pChObj->subFrameObj.currCaptField);
    }
    return addDescriptors(pObj, pChObj, JORVHAL_VPDMA_LS_1, false, NULL);
}

Int32 Jorv_captAddFrmToList(Jorv_CaptObj *pObj, Jorv_CaptChObj *pChObj, UInt8 *descWrAddOffset)
{
    Jorv_captResetStatitics(pObj, pChObj);
    JORV_assert(TRUE != Jorv_streamIsHost(&pChObj->prevFrame));
    JORV_assert(TRUE != Jorv_streamIsHost(&pChObj->nxtFrame));
    pChObj->prevFrame = Jorv_streamNone();
    pChObj->nxtFrame = Jorv_streamNone();
    pChObj->programmedField[0] = 0U;
    pChObj->programmedField[1] = 1U;
    pChObj->expectedDescSet = 0U;
    pChObj->frameCaptureState = 0U;
    /* The first descriptors carry drop frame 0 until their first re-arm. */
    pChObj->tmpFrame = Jorv_streamOwn(&pChObj->dropFrame[0]);
    const UInt8 skip = ((TRLX_BUF_FMT_FRAME == pChObj->frameCapture) && (TRUE == pChObj->fieldsMerged))
                           ? static_cast<UInt8>(JORVHAL_VPDMA_LS_2) : static_cast<UInt8>(JORVHAL_VPDMA_LS_1);
    return addDescriptors(pObj, pChObj, skip, true, descWrAddOffset);
}

void Jorv_captProgInitialFrms(Jorv_CaptObj *pObj, Jorv_CaptChObj *ch, const Jorv_CaptLmDataDescParseInfo *parse)
{
    const UInt32 i = parse->vChannelIdx & 1U;
    const bool first = (1U == ch->vChannelNum) || (1U == ch->vChannelRecv);
    const bool newFrame = ((0U == ch->frameCaptureState) || (2U == ch->frameCaptureState)) && first;
    UInt32 idx = ch->writeDescIdx[i];
    if (newFrame) {
        /* The frame before (none at the first) is examined from now on. */
        JORV_assert(TRUE != Jorv_streamIsHost(&ch->prevFrame));
        ch->prevFrame = ch->nxtFrame;
        ch->nxtFrame = Jorv_streamOwn(&ch->dropFrame[idx]);
        (void)Jorv_streamQueGet(&ch->emptyQue, &ch->nxtFrame, JORV_STREAM_NO_WAIT);
        if (0U != ch->frameCaptureState) {
            for (UInt32 k = 0U; k < ch->vChannelNum; k++) {
                ch->writeDescIdx[k] = (ch->writeDescIdx[k] + 1U) % JORV_CAPT_WB_SLOTS;
            }
            idx = ch->writeDescIdx[i];
        }
    }
    UInt8 *slot = ch->writeDescAddr[i][idx];
    if (newFrame) {
        /* The frame's slot, kept in the driver. */
        ch->nxtFrame.slot = slot;
    }
    const UInt32 f = ch->frameCaptureState % 2U;
    ch->programmedFid = f;
    if (first) {
        /* Every arming checks the frame, the first ones included. */
        Jorv_captArmFrame(pObj, ch, &ch->nxtFrame, f, idx);
    }
    UInt8 *wb = slot + 32U * ch->vChannelNum * f;
    JorvHal_vpdmaInvalidateRecord(wb);
    Jorv_captArmDesc(ch, parse, ch->armAddr[f][i], wb);
    if (ch->vChannelRecv == ch->vChannelNum) {
        ch->frameCaptureState++;
    }
}

Int32 Jorv_captTskSubmitFrameList(void)
{
    submit(TRLX_BUF_FMT_FIELD);
    return TRLX_SOK;
}

Int32 Jorv_captTskSubmitFieldList(void)
{
    submit(TRLX_BUF_FMT_FRAME);
    return TRLX_SOK;
}
