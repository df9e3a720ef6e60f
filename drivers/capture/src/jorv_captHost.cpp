/*
 * Capture driver and the host's records: which frames are the driver's own,
 * the size a plane must have for what its descriptors write, a host frame
 * read and checked at queue and once more at every arming, the answers
 * written into host frames and frame lists, and the control records.
 *
 * The host may rewrite a queued frame at any time. The driver reads it
 * through the host-memory door into firmware memory, checks the copy and
 * programs only the copy's addresses; every answer goes back through the
 * door, which checks the record it writes at that moment.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/capture/src/jorv_captPriv.h"

namespace {

/* The host's record: the word holding its first byte is host memory. */
bool inHost(const void *rec)
{
    return TRUE == Jorv_hostArrayIsValid(rec, 1U, 1U);
}

} // namespace

bool Jorv_captIsDropFrame(const TRLX_Frame *f)
{
    /* The drop frames are the only frame records inside the common object. */
    const uintptr_t p = reinterpret_cast<uintptr_t>(f);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(&gJorv_captCommonObj);
    return (p >= lo) && (p < (lo + sizeof(gJorv_captCommonObj)));
}

void Jorv_captPlaneShape(const Jorv_CaptChObj *ch, UInt32 plane, UInt32 *lines, UInt32 *lineSkip,
                         UInt32 *lineBytes)
{
    UInt32 h = Jorv_captMaxOutHeightLines(ch->maxOutHeight);
    if (0U == h) {
        h = JORV_CAPT_FIELD_LINES_MAX;
    }
    *lines = Jorv_hostPlaneLines(ch->dataFormat, plane, h);
    *lineSkip = ((TRLX_BUF_FMT_FRAME == ch->frameCapture) && (TRUE == ch->fieldsMerged)) ? 2U : 1U;
    /* A line is as wide as the source sends, up to the width code: a pitch
     * below that lets the last line run past pitch x lines. */
    *lineBytes = ch->maxLineBytes;
}

bool Jorv_captFieldFits(const Jorv_CaptChObj *ch, const Ptr *addr)
{
    for (UInt32 p = 0U; (p < ch->vChannelNum) && (p < JORV_CAPT_VPDMA_CH); p++) {
        UInt32 lines = 0U;
        UInt32 skip = 1U;
        UInt32 lineBytes = 0U;
        Jorv_captPlaneShape(ch, p, &lines, &skip, &lineBytes);
        if (!Jorv_hostPlaneSpanIsValid(Jorv_ptrToAddr(addr[p]), ch->pitch[p], lineBytes, lines, skip)) {
            return false;
        }
    }
    return true;
}

bool Jorv_captFrameFits(const Jorv_CaptChObj *ch, const TRLX_Frame *copy)
{
    const UInt32 fields = (TRLX_BUF_FMT_FRAME == ch->frameCapture) ? 2U : 1U;
    for (UInt32 fld = 0U; fld < fields; fld++) {
        if (!Jorv_captFieldFits(ch, copy->addr[fld])) {
            return false;
        }
    }
    return Jorv_hostOptPtrIsValid(copy->perFrameCfg, sizeof(Jorv_CaptRtParams)) &&
           Jorv_hostOptPtrIsValid(copy->subFrameInfo, sizeof(TRLX_SubFrameInfo));
}

void Jorv_captArmFrame(Jorv_CaptObj *pObj, Jorv_CaptChObj *ch, Jorv_StreamRec *rec, UInt32 field, UInt32 idx)
{
    const UInt32 fld = field & 1U;
    TRLX_Frame copy;
    const Ptr *addr = NULL;
    ch->armInfo = NULL;
    if (TRUE == Jorv_streamIsHost(rec)) {
        TRLX_Frame *f = static_cast<TRLX_Frame *>(rec->buf);
        if ((TRLX_SOK == Jorv_hostReadFrame(&copy, f)) && Jorv_captFieldFits(ch, copy.addr[fld])) {
            addr = copy.addr[fld];
            rec->rt = copy.perFrameCfg;
            ch->armInfo = copy.subFrameInfo;
            Jorv_streamMove(&pObj->frames, rec, JORV_STREAM_ACTIVE);
        } else {
            Jorv_printf("EBADARGS: capture: channel %u frame at 0x%08x no longer valid\n",
                        static_cast<unsigned>(ch->channelNum), static_cast<unsigned>(Jorv_ptrToAddr(f)));
            /* The drop frame takes its place, write-back slot and all. */
            const Ptr slot = rec->slot;
            Jorv_captGiveBack(pObj, ch, rec);
            *rec = Jorv_streamOwn(&ch->dropFrame[idx % JORV_CAPT_DROP_FRAMES]);
            rec->slot = slot;
        }
    }
    if (NULL == addr) {
        addr = static_cast<TRLX_Frame *>(rec->buf)->addr[fld]; /* the driver's own drop frame */
    }
    for (UInt32 p = 0U; p < JORV_CAPT_VPDMA_CH; p++) {
        ch->armAddr[fld][p] = (p < ch->vChannelNum) ? addr[p] : NULL;
    }
}

void Jorv_captGiveBack(Jorv_CaptObj *pObj, Jorv_CaptChObj *ch, Jorv_StreamRec *rec)
{
    /* Not counted: the drop frame armed in its place counts its field. */
    Jorv_captAnswerStamp(static_cast<TRLX_Frame *>(rec->buf), 0U);
    const UInt32 stream = ((ch->lChannelNum & 0x3FU) >> 4) % JORV_CAPT_STREAM_MAX;
    if (TRUE != Jorv_streamQuePut(&pObj->fullQue[stream], rec)) {
        /* The empty queue keeps room for frames handed back. */
        const Bool st = Jorv_streamQuePut(&ch->emptyQue, rec);
        JORV_assert(TRUE == st);
    }
}

void Jorv_captAnswerStamp(TRLX_Frame *f, UInt32 timeStamp)
{
    if (!Jorv_captIsDropFrame(f)) {
        (void)JORV_HOST_WRITE_FIELD(f, TRLX_Frame, timeStamp, timeStamp);
    }
}

void Jorv_captAnswerFid(TRLX_Frame *f, UInt32 fid)
{
    if (!Jorv_captIsDropFrame(f)) {
        (void)JORV_HOST_WRITE_FIELD(f, TRLX_Frame, fid, fid);
    }
}

void Jorv_captAnswerRt(Ptr rt, UInt32 width, UInt32 height)
{
    if (NULL != rt) {
        const Jorv_CaptRtParams v = {width, height};
        (void)Jorv_hostWriteRec(rt, v);
    }
}

bool Jorv_captAnswerSubFrame(TRLX_SubFrameInfo *info, UInt32 subFrameNum, UInt32 numOutLines)
{
    if ((NULL == info) || !Jorv_hostPtrIsValid(info, sizeof(TRLX_SubFrameInfo))) {
        return false;
    }
    /* numInLines between them is the host's. */
    (void)JORV_HOST_WRITE_FIELD(info, TRLX_SubFrameInfo, subFrameNum, subFrameNum);
    (void)JORV_HOST_WRITE_FIELD(info, TRLX_SubFrameInfo, numOutLines, numOutLines);
    return true;
}

Int32 Jorv_captRecRead(void *dst, const void *rec, UInt32 size)
{
    if ((NULL == dst) || (NULL == rec)) {
        return TRLX_EBADARGS;
    }
    if (inHost(rec)) {
        return Jorv_hostRead(dst, rec, size);
    }
    memcpy(dst, rec, size);
    return TRLX_SOK;
}

Int32 Jorv_captRecWrite(void *rec, const void *src, UInt32 size)
{
    if ((NULL == rec) || (NULL == src)) {
        return TRLX_EBADARGS;
    }
    if (inHost(rec)) {
        return Jorv_hostWrite(rec, src, size);
    }
    memcpy(rec, src, size);
    return TRLX_SOK;
}

bool Jorv_captRecWritable(const void *rec, UInt32 size)
{
    if (NULL == rec) {
        return false;
    }
    return !inHost(rec) || (TRUE == Jorv_hostPtrIsValid(rec, size));
}

Int32 Jorv_captWriteFrameList(TRLX_FrameList *list, const TRLX_FrameList *answer)
{
    const UInt32 n = (answer->numFrames < TRLX_MAX_TRLV_FRAME_PTR) ? answer->numFrames : TRLX_MAX_TRLV_FRAME_PTR;
    const Ptr cleared[3] = {NULL, NULL, NULL};
    UInt8 *pointers = reinterpret_cast<UInt8 *>(list) + offsetof(TRLX_FrameList, perListCfg);
    static_assert(offsetof(TRLX_FrameList, reserved) == offsetof(TRLX_FrameList, perListCfg) + 2U * sizeof(Ptr),
                  "perListCfg, drvData and reserved are one run");
    if (inHost(list)) {
        const Int32 st = Jorv_hostWriteFrames(list, answer->frames, n);
        return (TRLX_SOK != st) ? st : Jorv_hostWrite(pointers, cleared, static_cast<UInt32>(sizeof(cleared)));
    }
    memcpy(list->frames, answer->frames, n * sizeof(TRLX_Frame *));
    list->numFrames = n;
    memcpy(pointers, cleared, sizeof(cleared));
    return TRLX_SOK;
}
