/*
 * Noise filter driver: process frames.
 *
 * One call takes 1 to 64 frames (two input lists: the current frames and
 * the previous outputs of their channels; one output list), builds or
 * patches one descriptor set of the frame's channel per frame, chains the
 * sets and hands them to the list manager as one request.
 *
 * The process list and everything it points to lie in host memory: the
 * process list and the three frame lists are read once into the request
 * record, each position's frames and run-time records once while its set
 * is built, and only the copies are checked and used. The request layer
 * submits the built chain; the host's records are written only once the
 * request is submitted (its output frames' field ids and slice progress,
 * and the lists it took), so that a call that fails leaves them as they
 * were; it gives back the sets and the record.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/m2m/common/src/jorvdrv_m2mHostRec.h"
#include "drivers/m2m/nsf/src/jorvdrv_m2mNsf.h"
#include "hal/vpdma/jorvhal_vpdma.h"

namespace {

constexpr UInt32 kInLists = 2u;
constexpr UInt32 kOutLists = 1u;

inline UInt32 *word(Ptr set, UInt32 off) { return reinterpret_cast<UInt32 *>(static_cast<UInt8 *>(set) + off); }

/* A plane of lines lines of lineBytes bytes each, pitch bytes apart, whole
 * in host memory. */
Bool planeOk(UInt32 addr, UInt32 pitch, UInt32 lines, UInt32 lineBytes)
{
    const UInt64 bytes = Jorv_hostPlaneSpan(pitch, lineBytes, lines, 1u);
    if ((0u == addr) || (bytes > 0xFFFFFFFFull)) {
        return FALSE;
    }
    return Jorv_hostMemIsValid(addr, static_cast<UInt32>(bytes));
}

/* The lines of the 4:2:0 output's chroma plane. */
UInt32 chromaLines(UInt32 lines) { return Jorv_hostPlaneLines(TRLX_DF_YUV420SP_UV, 1u, lines); }

/* What one process-frames reads of the host, each byte once: the process
 * list, its three lists, three frames a position, a position's run-time
 * record and its two records, and a sliced channel's input slice record,
 * for the most frames a call takes. */
typedef JorvMdrv_ReadOnceStore<4u + (7u * JORV_NSF_MAX_REQ_PER_LIST),
                               JORV_NSF_MAX_REQ_PER_LIST *
                                   ((3u * sizeof(TRLX_Frame)) + sizeof(Jorv_M2mNsfRtParams) + sizeof(Jorv_NsfDataFormat) +
                                    sizeof(Jorv_NsfProcessingCfg) + sizeof(TRLX_SubFrameInfo))>
    NsfRequestReads;

/* The three frame lists into the record: the first as read already (its
 * copy first, kept by ro), the others read once for ro; counts equal. */
Int32 takeFrameLists(Jorv_NsfReqList *req, const TRLX_ProcessList *pl, const TRLX_FrameList &first, UInt32 n,
                     JorvMdrv_ReadOnce *ro)
{
    const TRLX_FrameList *lists[3] = {pl->inFrameList[0], pl->inFrameList[1], pl->outFrameList[0]};
    TRLX_FrameList *copies[3] = {&req->inList[0], &req->inList[1], &req->outList};
    *copies[0] = first;
    for (UInt32 l = 1u; l < 3u; l++) {
        if (TRLX_SOK != JorvMdrv_readOnceKept(ro, copies[l], lists[l], static_cast<UInt32>(sizeof(TRLX_FrameList)))) {
            JORV_ERRPRINT("EBADARGS: frame list %u at 0x%08x is not in shared memory\n", static_cast<unsigned>(l),
                          static_cast<unsigned>(Jorv_ptrToAddr(lists[l])));
            return TRLX_EBADARGS;
        }
        if (copies[l]->numFrames != n) {
            JORV_ERRPRINT("EBADARGS: frame list %u has %u frames, not %u\n", static_cast<unsigned>(l),
                          static_cast<unsigned>(copies[l]->numFrames), static_cast<unsigned>(n));
            return TRLX_EBADARGS;
        }
    }
    for (UInt32 l = 0u; l < 3u; l++) {
        for (UInt32 i = 0u; i < n; i++) {
            if (!Jorv_hostPtrIsValid(copies[l]->frames[i], sizeof(TRLX_Frame))) {
                JORV_ERRPRINT("EBADARGS: frame %u of list %u at 0x%08x is not in shared memory\n",
                              static_cast<unsigned>(i), static_cast<unsigned>(l),
                              static_cast<unsigned>(Jorv_ptrToAddr(copies[l]->frames[i])));
                return TRLX_EBADARGS;
            }
        }
    }
    return TRLX_SOK;
}

/* A frame's run-time parameters: the record and its two records, each
 * read once; both must name the frame's own channel. */
Int32 applyRtParams(Jorv_NsfObj *obj, const void *perFrameCfg, UInt32 chId, JorvMdrv_ReadOnce *ro)
{
    if (NULL == perFrameCfg) {
        return TRLX_SOK;
    }
    Jorv_M2mNsfRtParams rt;
    if (TRLX_SOK != JorvMdrv_readOnce(ro, &rt, perFrameCfg, static_cast<UInt32>(sizeof(rt)))) {
        JORV_ERRPRINT("EBADARGS: run-time parameters at 0x%08x are not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(perFrameCfg)));
        return TRLX_EBADARGS;
    }
    /* Copies of their own in ro: these two go to the channel and are gone. */
    Jorv_NsfDataFormat format;
    Jorv_NsfProcessingCfg cfg;
    if (((NULL != rt.dataFormat) && (TRLX_SOK != JorvMdrv_readOnce(ro, &format, rt.dataFormat, sizeof(format)))) ||
        ((NULL != rt.processingCfg) && (TRLX_SOK != JorvMdrv_readOnce(ro, &cfg, rt.processingCfg, sizeof(cfg))))) {
        JORV_ERRPRINT("EBADARGS: run-time records are not in shared memory\n");
        return TRLX_EBADARGS;
    }
    if (NULL != rt.dataFormat) {
        if (format.channelNum != chId) {
            JORV_ERRPRINT("EINVALID_PARAMS: run-time format for channel %u on a frame of channel %u\n",
                          static_cast<unsigned>(format.channelNum), static_cast<unsigned>(chId));
            return TRLX_EINVALID_PARAMS;
        }
    }
    if (NULL != rt.processingCfg) {
        if (cfg.channelNum != chId) {
            JORV_ERRPRINT("EINVALID_PARAMS: run-time configuration for channel %u on a frame of channel %u\n",
                          static_cast<unsigned>(cfg.channelNum), static_cast<unsigned>(chId));
            return TRLX_EINVALID_PARAMS;
        }
    }
    Int32 status = TRLX_SOK;
    if (NULL != rt.dataFormat) {
        status = Jorv_nsfChannelSetFormat(obj, &format);
    }
    if ((TRLX_SOK == status) && (NULL != rt.processingCfg)) {
        status = Jorv_nsfChannelSetProcessingCfg(obj, &cfg);
    }
    return status;
}

/* Where one frame's five planes start and how many lines it runs. */
struct FramePlanes {
    UInt32 in, outY, outC, prevY, prevC;
    UInt32 lines;
};

/* The input and output planes, or the two previous-output planes, whole in
 * host memory for lines lines: the outputs as the module writes them (width
 * pixels of its frame), the inputs as their descriptors read them (the
 * rounded sizes the set programs, from the format's width). */
Bool ioPlanesOk(const FramePlanes &p, const Jorv_NsfDataFormat &format, UInt32 width)
{
    const UInt32 readWidth = Jorv_nsfReadLumaSize(format.inFrameWidth);
    return (planeOk(p.in, format.inPitch, Jorv_nsfReadLumaSize(p.lines), 2u * readWidth) &&
            planeOk(p.outY, format.outPitch[0], p.lines, width) &&
            planeOk(p.outC, format.outPitch[1], chromaLines(p.lines), width))
               ? TRUE
               : FALSE;
}

Bool prevPlanesOk(const FramePlanes &p, const Jorv_NsfDataFormat &format)
{
    const UInt32 readWidth = Jorv_nsfReadLumaSize(format.inFrameWidth);
    return (planeOk(p.prevY, format.outPitch[0], Jorv_nsfReadLumaSize(p.lines), readWidth) &&
            planeOk(p.prevC, format.outPitch[1], Jorv_nsfReadChromaLines(p.lines), readWidth))
               ? TRUE
               : FALSE;
}

/* The bit of a channel's set in staleSets. */
UInt32 setBit(const Jorv_NsfChObj *chObj, Ptr set)
{
    for (UInt32 k = 0u; k < JORV_NSF_NUM_DESC_SETS; k++) {
        if (chObj->descSetMem[k] == set) {
            return 1u << k;
        }
    }
    return 0u;
}

/* One frame into its set, from its three frames read once. *entry's set is
 * the one taken (NULL when none was). */
Int32 prepareFrame(Jorv_NsfObj *obj, const Jorv_NsfReqList *req, UInt32 i, Jorv_NsfReq *entry, Jorv_NsfFrameAnswer *answer,
                   JorvMdrv_ReadOnce *ro)
{
    TRLX_Frame in;
    TRLX_Frame prev;
    TRLX_Frame out;
    if ((TRLX_SOK != JorvMdrv_readOnce(ro, &in, req->inList[0].frames[i], sizeof(in))) ||
        (TRLX_SOK != JorvMdrv_readOnce(ro, &prev, req->inList[1].frames[i], sizeof(prev))) ||
        (TRLX_SOK != JorvMdrv_readOnce(ro, &out, req->outList.frames[i], sizeof(out)))) {
        JORV_ERRPRINT("EBADARGS: frame %u is not in shared memory\n", static_cast<unsigned>(i));
        return TRLX_EBADARGS;
    }
    TRLX_SubFrameInfo *const outSubInfo = out.subFrameInfo;
    const UInt32 outY = Jorv_ptrToAddr(out.addr[0][0]);
    const UInt32 outC = Jorv_ptrToAddr(out.addr[0][1]);

    *answer = {req->outList.frames[i], in.fid, NULL, 0u, 0u};
    const UInt32 chId = in.channelNum;
    entry->chId = chId;
    if (chId >= obj->createArgs.numCh) {
        JORV_ERRPRINT("EFAIL: frame %u names channel %u of %u\n", static_cast<unsigned>(i),
                      static_cast<unsigned>(chId), static_cast<unsigned>(obj->createArgs.numCh));
        return TRLX_EFAIL;
    }
    Int32 status = applyRtParams(obj, in.perFrameCfg, chId, ro);
    if (TRLX_SOK != status) {
        return status;
    }
    Jorv_NsfChObj *chObj = &obj->chObj[chId];
    /* The setters changed the stored records; a copy describes this frame. */
    Jorv_NsfDataFormat format = obj->dataFormat[chId];
    const UInt32 height = format.inFrameHeight;
    const UInt32 width = format.inFrameWidth & JORVHAL_NF_EVEN_SIZE_MASK;
    /* The host's buffers are whole frames: a slice starts inside them. */
    const FramePlanes whole = {Jorv_ptrToAddr(in.addr[0][0]), outY, outC, Jorv_ptrToAddr(prev.addr[0][0]),
                               Jorv_ptrToAddr(prev.addr[0][1]), height};
    FramePlanes p = whole;
    JorvMdrv_NsfSubFrameChInst *sf = &chObj->subFrameChPrms;
    UInt32 subFrameNum = 0u;
    if (TRUE == sf->subFrameMdEnable) {
        TRLX_SubFrameInfo inSub;
        if ((TRLX_SOK != JorvMdrv_readOnce(ro, &inSub, in.subFrameInfo, sizeof(inSub))) ||
            !Jorv_hostPtrIsValid(outSubInfo, sizeof(TRLX_SubFrameInfo))) {
            JORV_ERRPRINT("EBADARGS: slice records of frame %u are not in shared memory\n", static_cast<unsigned>(i));
            return TRLX_EBADARGS;
        }
        sf->slcSz = static_cast<UInt16>(obj->processingCfg[chId].numLinesPerSubFrame);
        subFrameNum = inSub.subFrameNum & 0xFFFFu;
        sf->subFrameNum = static_cast<UInt16>(subFrameNum);
        sf->numOfSlcs = height / sf->slcSz;
        const UInt32 done = static_cast<UInt32>(sf->slcSz) * subFrameNum;
        if ((sf->numOfSlcs < subFrameNum) || ((sf->numOfSlcs == subFrameNum) && (height == done))) {
            JORV_ERRPRINT("EINVALID_PARAMS: slice %u of a frame of %u lines in slices of %u\n",
                          static_cast<unsigned>(subFrameNum), static_cast<unsigned>(height),
                          static_cast<unsigned>(sf->slcSz));
            return TRLX_EINVALID_PARAMS;
        }
        if (0u != (format.inPitch % 32u)) {
            JORV_ERRPRINT("EINVALID_PARAMS: input pitch %u of a sliced channel\n", static_cast<unsigned>(format.inPitch));
            return TRLX_EINVALID_PARAMS;
        }
        p.in += format.inPitch * done;
        p.outY += format.outPitch[0] * done;
        p.prevY += format.outPitch[0] * done;
        p.outC += (format.outPitch[1] / 2u) * done;
        p.prevC += (format.outPitch[1] / 2u) * done;
        p.lines = (subFrameNum == sf->numOfSlcs) ? (height - done) : sf->slcSz;
        format.inFrameHeight = p.lines;
        chObj->nfHwConfig.height = static_cast<UInt16>(p.lines);
    }
    const Bool sliced = (TRUE == sf->subFrameMdEnable) ? TRUE : FALSE;
    if (!ioPlanesOk(whole, format, width) || (sliced && !ioPlanesOk(p, format, width))) {
        JORV_ERRPRINT("EBADARGS: buffers of frame %u are not in shared memory\n", static_cast<unsigned>(i));
        return TRLX_EBADARGS;
    }

    Ptr set = NULL;
    if (0 != JorvUtils_queGet(&chObj->descSetFreeQue, &set, 1u, static_cast<Int32>(obj->chDescSetFreeTimeout))) {
        JORV_ERRPRINT("EFAIL: no free descriptor set on channel %u\n", static_cast<unsigned>(chId));
        return TRLX_EFAIL;
    }
    entry->descSetMem = set;
    const UInt32 bit = setBit(chObj, set);
    if (0u != (chObj->staleSets & bit)) {
        (void)Jorv_nsfChannelUpdateDescSet(obj, chObj, &format, set);
        chObj->staleSets &= ~bit;
        chObj->updateDescSet--;
    } else if (chObj->resetDescSet == set) {
        /* It still carries a frame-noise reset: the reset is for one frame. */
        (void)Jorv_nsfChannelUpdateDescSet(obj, chObj, &format, set);
    } else if (TRUE == sf->subFrameMdEnable) {
        (void)Jorv_nsfChannelUpdateHeight(obj, chObj, &format, set);
    }
    /* The rebuild may have switched the reference back on (the frame after
     * a frame-noise reset): the planes are checked as the set reads them. */
    const Bool withRef = (JORV_NSF_REF_FRAME_DISABLED != chObj->nfHwConfig.refFrameConfig) ? TRUE : FALSE;
    if (withRef && (!prevPlanesOk(whole, format) || (sliced && !prevPlanesOk(p, format)))) {
        JORV_ERRPRINT("EBADARGS: previous output of frame %u is not in shared memory\n", static_cast<unsigned>(i));
        (void)JorvUtils_quePut(&chObj->descSetFreeQue, set, JORVUTILS_QUE_NO_WAIT);
        entry->descSetMem = NULL;
        return TRLX_EBADARGS;
    }
    *word(set, JORV_NSF_OFF_OUT_LUMA + 8u) = p.outY;
    *word(set, JORV_NSF_OFF_OUT_CHROMA + 8u) = p.outC;
    if (withRef) {
        *word(set, JORV_NSF_OFF_PREV_LUMA + 8u) = p.prevY;
        *word(set, JORV_NSF_OFF_PREV_CHROMA + 8u) = p.prevC;
    }
    *word(set, JORV_NSF_OFF_IN + 8u) = p.in;
    if (TRUE == sf->subFrameMdEnable) {
        sf->numOutLines = ((0u == subFrameNum) ? 0u : sf->numOutLines) + sf->slcSz;
        answer->outSub = outSubInfo;
        answer->subFrameNum = subFrameNum;
        answer->numOutLines = sf->numOutLines;
    }
    return TRLX_SOK;
}

/* A build that fails, or one the list manager refuses: the sets of frames
 * 0 to numTaken - 1 go back and the channels' slice progress is what it
 * was (the host's records were not written). */
void giveSets(Jorv_NsfObj *obj, Jorv_NsfReqList *req, UInt32 numTaken)
{
    for (UInt32 k = 0u; k < numTaken; k++) {
        const Jorv_NsfReq &e = req->reqObj[k];
        (void)JorvUtils_quePut(&obj->chObj[e.chId].descSetFreeQue, e.descSetMem, JORVUTILS_QUE_NO_WAIT);
        req->reqObj[k].descSetMem = NULL;
    }
    for (UInt32 ch = 0u; ch < obj->createArgs.numCh; ch++) {
        obj->chObj[ch].subFrameChPrms.numOutLines = req->outLinesBefore[ch];
    }
}

/* The request layer's prepare step: each frame into a set of its channel,
 * the sets chained into one request. Under the handle lock. */
Int32 prepareReq(Ptr drv, JorvMdrv_Req *layerReq)
{
    Jorv_NsfObj *obj = static_cast<Jorv_NsfObj *>(drv);
    Jorv_NsfReqList *req = static_cast<Jorv_NsfReqList *>(layerReq->drvReq);
    const UInt32 n = req->numReq;
    for (UInt32 ch = 0u; ch < obj->createArgs.numCh; ch++) {
        req->outLinesBefore[ch] = obj->chObj[ch].subFrameChPrms.numOutLines;
    }
    /* Within the call that took it (its reads): frames may share their
     * records, and lie apart from the lists. */
    JorvMdrv_ReadOnce *ro = req->reads;
    JORV_assert(NULL != ro);
    Int32 status = (NULL != ro) ? TRLX_SOK : TRLX_EFAIL;
    UInt32 prepared = 0u;
    for (UInt32 i = 0u; (i < n) && (TRLX_SOK == status); i++) {
        req->reqObj[i].descSetMem = NULL;
        status = prepareFrame(obj, req, i, &req->reqObj[i], &req->answers[i], ro);
        if (TRLX_SOK == status) {
            prepared = i + 1u;
        }
    }
    if (TRLX_SOK != status) {
        giveSets(obj, req, prepared);
        return status;
    }
    for (UInt32 k = 1u; k < n; k++) {
        UInt32 *rl = word(req->reqObj[k - 1u].descSetMem, JORV_NSF_OFF_RELOAD);
        rl[0] = Jorv_ptrToAddr(req->reqObj[k].descSetMem);
        rl[1] = (rl[1] & 0xFFFF0000u) | (JORV_NSF_DESC_SET_LIST_SIZE >> 4);
    }
    UInt32 *last = word(req->reqObj[n - 1u].descSetMem, JORV_NSF_OFF_RELOAD);
    last[0] = 0u;
    last[1] &= 0xFFFF0000u;

    Mlm_SubmitReqInfo *mlmReq = &layerReq->mlm;
    mlmReq->reqStartAddr = req->reqObj[0].descSetMem;
    mlmReq->firstChannelSize = JORV_NSF_DESC_SET_LIST_SIZE;
    mlmReq->lastRlDescAddr = last;
    mlmReq->submitReqType = MLM_SRT_NO_SOC;
    for (UInt32 c = 0u; c < JORV_NSF_NUM_CLIENT_CHANNELS; c++) {
        mlmReq->channelNum[c] = gJorv_nsfClientChannels[c];
    }
    mlmReq->numChannels = JORV_NSF_NUM_CLIENT_CHANNELS;
    return TRLX_SOK;
}

void unprepareReq(Ptr drv, JorvMdrv_Req *layerReq)
{
    Jorv_NsfReqList *req = static_cast<Jorv_NsfReqList *>(layerReq->drvReq);
    giveSets(static_cast<Jorv_NsfObj *>(drv), req, req->numReq);
}

/* Submitted: the output frames' field ids and the slices' progress. */
void answerReq(Ptr drv, JorvMdrv_Req *layerReq)
{
    (void)drv;
    const Jorv_NsfReqList *req = static_cast<const Jorv_NsfReqList *>(layerReq->drvReq);
    for (UInt32 i = 0u; i < req->numReq; i++) {
        const Jorv_NsfFrameAnswer &a = req->answers[i];
        (void)JORV_HOST_WRITE_FIELD(a.outFrame, TRLX_Frame, fid, a.fid);
        if (NULL != a.outSub) {
            (void)JorvMdrv_writeSubFrame(a.outSub, a.subFrameNum, a.numOutLines);
        }
    }
}

/* The hardware finished it: its channels' sets are free again. */
void completeReq(Ptr drv, JorvMdrv_Req *layerReq)
{
    Jorv_NsfObj *obj = static_cast<Jorv_NsfObj *>(drv);
    const Jorv_NsfReqList *req = static_cast<const Jorv_NsfReqList *>(layerReq->drvReq);
    JORV_assert((req->numReq >= 1u));
    JORV_assert((req->numReq <= JORV_NSF_MAX_REQ_PER_LIST));
    for (UInt32 i = 0u; (i < req->numReq) && (i < JORV_NSF_MAX_REQ_PER_LIST); i++) {
        const UInt32 ch = req->reqObj[i].chId;
        JORV_assertOr(ch < obj->createArgs.numCh, continue);
        const Int32 put =
            JorvUtils_quePut(&obj->chObj[ch].descSetFreeQue, req->reqObj[i].descSetMem, JORVUTILS_QUE_NO_WAIT);
        JORV_assert(0 == put);
        (void)put;
    }
}

void notifyHost(Ptr drv)
{
    Jorv_NsfObj *obj = static_cast<Jorv_NsfObj *>(drv);
    if (NULL != obj->cbParams.tdmCbFxn) {
        (void)obj->cbParams.tdmCbFxn(obj->cbParams.tdmData, obj);
    }
}

} // namespace

const JorvMdrv_ReqOps gJorv_nsfReqOps = {NULL, prepareReq, unprepareReq, answerReq, NULL, completeReq, notifyHost};

Int32 Jorv_nsfProcessFrames(Tdrv_Handle handle, TRLX_ProcessList *processList)
{
    JORV_assertOr(NULL != handle, return TRLX_EBADARGS);
    /* The host may hand over no process list at all. */
    if (NULL == processList) {
        JORV_ERRPRINT("EBADARGS: NULL process list\n");
        return TRLX_EBADARGS;
    }
    Jorv_NsfObj *obj = static_cast<Jorv_NsfObj *>(handle);
    NsfRequestReads reads;
    JorvMdrv_ReadOnce ro;
    JorvMdrv_readOnceInit(&ro, &reads);
    TRLX_ProcessList pl;
    if (TRLX_SOK != JorvMdrv_readOnceKept(&ro, &pl, processList, static_cast<UInt32>(sizeof(pl)))) {
        JORV_ERRPRINT("EBADARGS: process list at 0x%08x is not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(processList)));
        return TRLX_EBADARGS;
    }
    if ((kInLists != pl.numInLists) || (kOutLists != pl.numOutLists)) {
        JORV_ERRPRINT("EBADARGS: %u in / %u out lists, not 2 / 1\n", static_cast<unsigned>(pl.numInLists),
                      static_cast<unsigned>(pl.numOutLists));
        return TRLX_EBADARGS;
    }
    TRLX_FrameList first;
    if (TRLX_SOK != JorvMdrv_readOnceKept(&ro, &first, pl.inFrameList[0], static_cast<UInt32>(sizeof(first)))) {
        JORV_ERRPRINT("EBADARGS: input list at 0x%08x is not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(pl.inFrameList[0])));
        return TRLX_EBADARGS;
    }
    const UInt32 n = first.numFrames;
    if ((n < 1u) || (n > JORV_NSF_MAX_REQ_PER_LIST)) {
        JORV_ERRPRINT("EFAIL: %u frames\n", static_cast<unsigned>(n));
        return TRLX_EFAIL;
    }

    JorvMdrv_Req *layerReq = JorvMdrv_reqTake(&obj->reqs);
    if (NULL == layerReq) {
        /* All four are out: collect one and send again. */
        return TRLX_EAGAIN;
    }
    Jorv_NsfReqList *req = static_cast<Jorv_NsfReqList *>(layerReq->drvReq);
    Int32 status = takeFrameLists(req, &pl, first, n, &ro);
    if (TRLX_SOK != status) {
        JorvMdrv_reqGiveUp(&obj->reqs, layerReq);
        return status;
    }
    req->numReq = n;
    req->pNsfObj = obj;
    layerReq->procList = pl;
    (void)Semaphore_pend(obj->lock, TARNOS_WAIT_FOREVER);
    req->reads = &ro;
    status = JorvMdrv_reqSubmit(&obj->reqs, layerReq, processList);
    req->reads = NULL;
    Semaphore_post(obj->lock);
    return status;
}
