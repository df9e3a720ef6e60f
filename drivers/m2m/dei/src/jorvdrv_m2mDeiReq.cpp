/*
 * Memory-to-memory deinterlacer driver, requests: a host's process list
 * read once and checked, its build into the handle's descriptor set (the
 * steps the request layer calls: build, undo, answer, release, completion,
 * notification), the field FIFO and context rotation, slices, and the
 * process, completion and collection entries.
 */
#include <string.h>
#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/m2m/common/src/jorvdrv_m2mFrameCheck.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDei.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDeiHq.h"
#include "jorv_m2mSc.h"
#include "hal/src/jorvhal_jorv.h"
#include "core/src/jcore_dwp.h"
#include "core/src/jcore_vip.h"
#include "hal/src/jorvhal_dei.h"

/* Input lists a request carries beyond the instance's: 1 for the N-1
 * fields of the application-managed mode, else 0. */
static UInt32 jorvMdrvDeiHqExtraInLists(const JorvMdrv_DeiHandleObj *hObj)
{
    return (JORV_DEIHQ_CTXMODE_APP_N_1 == hObj->deiHqCtxMode) ? 1u : 0u;
}

/* The frames of waiting requests, as read when they came. */
JorvMdrv_DeiFrameCopies gJorvMdrvDeiFrameCopies;

namespace {

/* A frame's buffers: the first plane is present, and every plane given is
 * 16-byte aligned and in host memory (the hardware reads and writes there). */
Bool frameBuffersOk(const TRLX_Frame *f)
{
    if (NULL == f->addr[0][0]) {
        return FALSE;
    }
    for (UInt32 r = 0u; r < 2u; r++) {
        for (UInt32 p = 0u; p < 3u; p++) {
            const UInt32 a = Jorv_ptrToAddr(f->addr[r][p]);
            if ((0u != a) && ((0u != (a & 0xFu)) || !Jorv_hostMemIsValid(a, 1u))) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

inline JorvMdrv_DeiFrameCopy &frameCopy(UInt16 k) { return gJorvMdrvDeiFrameCopies.copy[k]; }
inline UInt16 nextCopy(UInt16 k) { return gJorvMdrvDeiFrameCopies.link[k]; }

/* Where a list's frames go in a position's copy: 0 the input, 1 and 2 the
 * output lists, then the N-1 field. */
constexpr UInt32 kN1Frame = 1u + JORVMDRV_DEI_MAX_OUT_LIST;

TRLX_Frame *frameOf(JorvMdrv_DeiFrameCopy &c, UInt32 which)
{
    return (0u == which) ? &c.in : ((kN1Frame == which) ? &c.fldN1 : &c.out[which - 1u]);
}

/* What one process-frames reads of the host, each byte once: the process
 * list, its lists (input, N-1 fields, two outputs), a frame of each list a
 * position, a position's run-time record and its eight records, and a
 * sliced channel's input slice record, for the most channels a handle has.
 * Copies of their own: the lists, the run-time and slice records (the
 * frames and the eight records are read into the positions' copies, which
 * stay as read). */
constexpr UInt32 kMaxLists = 2u + JORVMDRV_DEI_MAX_OUT_LIST;
typedef JorvMdrv_ReadOnceStore<1u + kMaxLists + (JORV_M2M_DEI_MAX_CH_PER_INST * (kMaxLists + 10u)),
                               (kMaxLists * sizeof(TRLX_FrameList)) +
                                   (JORV_M2M_DEI_MAX_CH_PER_INST *
                                    (sizeof(Jorv_M2mDeiRtParams) + sizeof(TRLX_SubFrameInfo)))>
    DeiRequestReads;

/* Reads a host frame list once into the request: its count and run-time
 * record, and the frame pointers (the host's frames go back by them). */
Int32 takeList(const TRLX_FrameList *host, JorvMdrv_DeiListCopy *copy, UInt32 maxFrames, JorvMdrv_ReadOnce *ro)
{
    TRLX_FrameList l;
    if (TRLX_SOK != JorvMdrv_readOnce(ro, &l, host, static_cast<UInt32>(sizeof(l)))) {
        JORV_ERRPRINT("EBADARGS: frame list at 0x%08x is not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(host)));
        return TRLX_EBADARGS;
    }
    const UInt32 n = l.numFrames;
    if ((0u == n) || (n > maxFrames) || (n > JORV_M2M_DEI_MAX_CH_PER_INST)) {
        JORV_ERRPRINT("Number of frames %d out of range!!\n", static_cast<int>(n));
        return TRLX_EOUT_OF_RANGE;
    }
    copy->numFrames = n;
    copy->perListCfg = l.perListCfg;
    memcpy(copy->frames, l.frames, n * sizeof(l.frames[0]));
    return TRLX_SOK;
}

/* Reads the list's frames once into the positions' copies (which: where),
 * each whole in host memory with its buffers there too. */
Int32 takeFrames(const JorvMdrv_DeiListCopy &list, UInt16 frames, UInt32 which, JorvMdrv_ReadOnce *ro)
{
    UInt16 k = frames;
    for (UInt32 i = 0u; i < list.numFrames; i++, k = nextCopy(k)) {
        TRLX_Frame *f = frameOf(frameCopy(k), which);
        if (TRLX_SOK != JorvMdrv_readOnceKept(ro, f, list.frames[i], static_cast<UInt32>(sizeof(*f)))) {
            JORV_ERRPRINT("EBADARGS: frame %d at 0x%08x is not in shared memory\n", static_cast<int>(i),
                          static_cast<unsigned>(Jorv_ptrToAddr(list.frames[i])));
            return TRLX_EBADARGS;
        }
        if (!frameBuffersOk(f)) {
            JORV_ERRPRINT("EBADARGS: frame %d: buffers missing, not aligned or not in shared memory\n",
                          static_cast<int>(i));
            return TRLX_EBADARGS;
        }
    }
    return TRLX_SOK;
}

/* A list of the request, then its frames, as far as the first list's
 * count (the copies taken for it). */
Int32 takeListAndFrames(const TRLX_FrameList *host, JorvMdrv_DeiListCopy *copy, UInt32 maxFrames, UInt32 count,
                        UInt16 frames, UInt32 which, JorvMdrv_ReadOnce *ro)
{
    Int32 st = takeList(host, copy, maxFrames, ro);
    if ((TRLX_SOK == st) && (copy->numFrames != count)) {
        JORV_ERRPRINT("Num frames don't match across framelist!!\n");
        st = TRLX_EINVALID_PARAMS;
    }
    return (TRLX_SOK == st) ? takeFrames(*copy, frames, which, ro) : st;
}

/* The host's run-time record and its records, read once into *c. */
Int32 takeRt(const void *host, JorvMdrv_DeiRtCopy *c, JorvMdrv_ReadOnce *ro)
{
    if (TRLX_SOK != JorvMdrv_readOnce(ro, &c->rt, host, static_cast<UInt32>(sizeof(c->rt)))) {
        JORV_ERRPRINT("EBADARGS: run-time parameters at 0x%08x are not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(host)));
        return TRLX_EBADARGS;
    }
    const Jorv_M2mDeiRtParams h = c->rt;
    Jorv_M2mDeiRtParams &r = c->rt;
    if (!JorvMdrv_readOptRec(h.deiInFrmPrms, &c->deiIn, &r.deiInFrmPrms, ro) ||
        !JorvMdrv_readOptRec(h.deiOutFrmPrms, &c->deiOut, &r.deiOutFrmPrms, ro) ||
        !JorvMdrv_readOptRec(h.vipOutFrmPrms, &c->vipOut, &r.vipOutFrmPrms, ro) ||
        !JorvMdrv_readOptRec(h.deiScCropCfg, &c->deiCrop, &r.deiScCropCfg, ro) ||
        !JorvMdrv_readOptRec(h.vipScCropCfg, &c->vipCrop, &r.vipScCropCfg, ro) ||
        !JorvMdrv_readOptRec(h.deiScRtCfg, &c->deiSc, &r.deiScRtCfg, ro) ||
        !JorvMdrv_readOptRec(h.vipScRtCfg, &c->vipSc, &r.vipScRtCfg, ro) ||
        !JorvMdrv_readOptRec(h.deiRtCfg, &c->dei, &r.deiRtCfg, ro)) {
        JORV_ERRPRINT("EBADARGS: a run-time record is not in shared memory\n");
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

/* A working copy of a held run-time record, its member pointers leading to
 * its own members (a slice's band goes into it). */
void rtView(const JorvMdrv_DeiRtCopy &held, JorvMdrv_DeiRtCopy *v)
{
    *v = held;
    const Jorv_M2mDeiRtParams &h = held.rt;
    Jorv_M2mDeiRtParams &r = v->rt;
    r.deiInFrmPrms = (NULL != h.deiInFrmPrms) ? &v->deiIn : NULL;
    r.deiOutFrmPrms = (NULL != h.deiOutFrmPrms) ? &v->deiOut : NULL;
    r.vipOutFrmPrms = (NULL != h.vipOutFrmPrms) ? &v->vipOut : NULL;
    r.deiScCropCfg = (NULL != h.deiScCropCfg) ? &v->deiCrop : NULL;
    r.vipScCropCfg = (NULL != h.vipScCropCfg) ? &v->vipCrop : NULL;
    r.deiScRtCfg = (NULL != h.deiScRtCfg) ? &v->deiSc : NULL;
    r.vipScRtCfg = (NULL != h.vipScRtCfg) ? &v->vipSc : NULL;
    r.deiRtCfg = (NULL != h.deiRtCfg) ? &v->dei : NULL;
}

/* Each position's run-time records (the frame's, or the list's on the
 * first position) and a sliced channel's slice records, read once. */
Int32 takeRecords(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiListCopy &in, UInt16 frames,
                  JorvMdrv_ReadOnce *ro)
{
    const Bool perCh = (JORV_M2M_DEI_MODE_PER_CHANNEL == hObj->mode) ? TRUE : FALSE;
    UInt16 k = frames;
    for (UInt32 i = 0u; i < in.numFrames; i++, k = nextCopy(k)) {
        JorvMdrv_DeiFrameCopy &c = frameCopy(k);
        const void *hostRt = perCh ? c.in.perFrameCfg : ((0u == i) ? in.perListCfg : NULL);
        c.rtPresent = FALSE;
        if (NULL != hostRt) {
            const Int32 st = takeRt(hostRt, &c.rt, ro);
            if (TRLX_SOK != st) {
                return st;
            }
            c.rtPresent = TRUE;
        }
        const UInt32 ch = c.in.channelNum;
        c.sliced = ((ch < hObj->numCh) && (TRUE == hObj->chObjs[ch]->slcChObj.subFrameMdEnable)) ? TRUE : FALSE;
        c.answerNum = 0u;
        c.answerLines = 0u;
        if ((TRUE == c.sliced) &&
            ((0u == hObj->instObj->numOutListReq) ||
             (TRLX_SOK != JorvMdrv_readOnce(ro, &c.inSub, c.in.subFrameInfo, sizeof(c.inSub))) ||
             !Jorv_hostPtrIsValid(c.out[0].subFrameInfo, sizeof(TRLX_SubFrameInfo)))) {
            JORV_ERRPRINT("EBADARGS: a sliced frame needs slice records in shared memory\n");
            return TRLX_EBADARGS;
        }
    }
    return TRLX_SOK;
}

/* The format of the path output list l of the channel feeds: the output
 * cores in order of use (write-back, then VIP). */
const TRLX_Format *outFmtOf(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiChObj *chObj, UInt32 l)
{
    const Bool wb = (TRUE == hObj->instObj->isCoreReq[JORVMDRV_DEI_WB_CORE_IDX]) ? TRUE : FALSE;
    return ((0u == l) && wb) ? &chObj->outFmtDei : &chObj->outFmtVip;
}

/* What an output of the channel is written, for the picture in: through a
 * scaler that scales (scaler: its index; bypass: it is programmed
 * bypassed) the output's format; through a bypassed scaler, or none in its
 * way, the deinterlacer's frame: the input's width and its lines, twice
 * the field's when the module deinterlaces (an interlaced input out of
 * bypass, as the module is programmed). The format's data format and
 * pitches either way. */
TRLX_Format pathWritten(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiChObj *chObj, const TRLX_Format &in,
                        const TRLX_Format &out, UInt32 scaler, UInt32 bypass)
{
    if ((JORVMDRV_DEI_NO_SCALER != jorvMdrvDeiScCore(hObj, scaler)) && (TRUE != bypass)) {
        return out;
    }
    const Bool doubles = ((TRUE == chObj->deiCoreCtxInfo.isDeinterlacing) &&
                          (TRLX_SF_INTERLACED == chObj->chPrms.inFmt.scanFormat))
                             ? TRUE
                             : FALSE;
    TRLX_Format w = out;
    w.width = in.width;
    /* A run-time height is not checked yet: past 32 bits it is a frame no
     * buffer holds. */
    w.height = ((TRUE == doubles) && (in.height > 0x7FFFFFFFu)) ? 0xFFFFFFFFu
                                                                : ((TRUE == doubles) ? 2u * in.height : in.height);
    return w;
}

/* The scaler's bypass a position programs: a run-time scaler record given
 * now, else what the configuration holds. */
UInt32 bypassWith(UInt32 held, const Jorv_ScRtConfig *rt)
{
    if (NULL == rt) {
        return held;
    }
    return (0u != rt->scBypass) ? TRUE : FALSE;
}

/* The frames of the channel being built, whole in host memory for what
 * the hardware moves with the sizes the cores program: the ones they hold,
 * or the run-time sizes given now (a sliced channel: the frames of its
 * formats, its bands checked apart), each output for what its path writes
 * into it, at a pitch that holds the line. */
Bool buildFramesOk(const JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, UInt32 numOut,
                   const Jorv_M2mDeiRtParams *rt)
{
    const JorvMdrv_DeiChObj *cfg = jorvMdrvDeiCfgOf(hObj, chObj);
    const Bool sliced = (TRUE == chObj->slcChObj.subFrameMdEnable) ? TRUE : FALSE;
    const TRLX_Format in =
        sliced ? chObj->chPrms.inFmt : JorvMdrv_formatWithRt(cfg->heldIn, (NULL != rt) ? rt->deiInFrmPrms : NULL);
    if (!JorvMdrv_pitchesHoldLines(in) || !JorvMdrv_frameAddrsOk(&hObj->bldFrm[0], in)) {
        return FALSE;
    }
    for (UInt32 l = 0u; l < numOut; l++) {
        const TRLX_Format *fmt = outFmtOf(hObj, chObj, l);
        TRLX_Format out;
        if (fmt == &chObj->outFmtDei) {
            /* A slice always scales to its band. */
            out = sliced ? chObj->outFmtDei
                         : pathWritten(hObj, chObj, in,
                                       JorvMdrv_formatWithRt(cfg->heldOutDei, (NULL != rt) ? rt->deiOutFrmPrms : NULL),
                                       0u, bypassWith(cfg->heldScBypass[0], (NULL != rt) ? rt->deiScRtCfg : NULL));
        } else {
            out = pathWritten(hObj, chObj, in,
                              JorvMdrv_formatWithRt(cfg->heldOutVip, (NULL != rt) ? rt->vipOutFrmPrms : NULL), 1u,
                              bypassWith(cfg->heldScBypass[1], (NULL != rt) ? rt->vipScRtCfg : NULL));
        }
        if (!JorvMdrv_pitchesHoldLines(out)) {
            JORV_ERRPRINT("EBADARGS: output %d: pitch %d holds no line of the %d pixels the path writes\n",
                          static_cast<int>(l), static_cast<int>(out.pitch[0]), static_cast<int>(out.width));
            return FALSE;
        }
        if (!JorvMdrv_frameAddrsOk(&hObj->bldFrm[1u + l], out)) {
            return FALSE;
        }
    }
    return TRUE;
}


/* A slice of a sliced channel (the frames copied in the handle): the
 * slice computed from the input slice record read at arrival, the frames
 * moved to the band and its geometry in the four records of the
 * deinterlacer path (scratch records when the request has none). */
Int32 startSlice(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, const JorvMdrv_DeiFrameCopy &fc,
                 JorvMdrv_DeiRtCopy *rt, const Jorv_M2mDeiRtParams **rtPrms)
{
    TRLX_Frame &inFrm = hObj->bldFrm[0];
    TRLX_Frame &outFrm = hObj->bldFrm[1];
    JorvMdrv_SubFrameChInst &slc = chObj->slcChObj;
    if (TRUE != fc.sliced) {
        JORV_ERRPRINT("EBADARGS: a sliced frame needs slice records in shared memory\n");
        return TRLX_EBADARGS;
    }
    if ((NULL != *rtPrms) && ((NULL == (*rtPrms)->deiInFrmPrms) || (NULL == (*rtPrms)->deiOutFrmPrms) ||
                              (NULL == (*rtPrms)->deiScCropCfg) || (NULL == (*rtPrms)->deiScRtCfg))) {
        JORV_ERRPRINT("EBADARGS: a slice needs all four deinterlacer run-time records\n");
        return TRLX_EBADARGS;
    }
    const TRLX_SubFrameInfo &inSub = fc.inSub;
    if (inSub.subFrameNum >= slc.noOfSlcs) {
        JORV_ERRPRINT("EBADARGS: slice %d of %d\n", static_cast<int>(inSub.subFrameNum),
                      static_cast<int>(slc.noOfSlcs));
        return TRLX_EBADARGS;
    }
    slc.subFrameNum = static_cast<UInt16>(inSub.subFrameNum);
    slc.slcLnsAvailable = static_cast<UInt16>(inSub.numInLines);
    if (0u == slc.subFrameNum) {
        jorvMdrvScSubFrameInitInfo(&slc);
        slc.numOutLines = 0u;
    }
    jorvMdrvScSubFrameCalcInfo(&slc);
    if (NULL == *rtPrms) {
        /* Scratch records: the channel's own geometry where the slice sets
         * nothing (the other pitches). */
        const TRLX_Format &in = chObj->chPrms.inFmt;
        const TRLX_Format &out = chObj->outFmtDei;
        memset(rt, 0, sizeof(*rt));
        rt->deiIn = {in.width, in.height, {in.pitch[0], in.pitch[1], in.pitch[2]}, chObj->chPrms.inMemType};
        rt->deiOut = {out.width, out.height, {out.pitch[0], out.pitch[1], out.pitch[2]}, chObj->chPrms.outMemTypeDei};
        rt->rt.deiInFrmPrms = &rt->deiIn;
        rt->rt.deiOutFrmPrms = &rt->deiOut;
        rt->rt.deiScCropCfg = &rt->deiCrop;
        rt->rt.deiScRtCfg = &rt->deiSc;
        *rtPrms = &rt->rt;
    }
    /* Only the write-back output takes the band: on a path without it the
     * first output is the VIP's, which writes its whole frame. */
    const Bool wb = (TRUE == hObj->instObj->isCoreReq[JORVMDRV_DEI_WB_CORE_IDX]) ? TRUE : FALSE;
    TRLX_Frame scratchOut = outFrm;
    const Ptr outWhole[2] = {outFrm.addr[0][0], outFrm.addr[0][1]};
    jorvMdrvDeiSubFrameUpdtBufAddrAndRtPrms(&slc, &inFrm, wb ? &outFrm : &scratchOut, &rt->deiIn, &rt->deiOut,
                                            &rt->deiCrop, &rt->deiSc);
    /* The band lies inside the frames (slices out of order cannot move
     * it past them). */
    if (!JorvMdrv_bandInside(inFrm, rt->deiIn, hObj->bldInAddr, chObj->chPrms.inFmt) ||
        (wb && !JorvMdrv_bandInside(outFrm, rt->deiOut, outWhole, chObj->outFmtDei))) {
        JORV_ERRPRINT("EBADARGS: slice %d lies outside its frames\n", static_cast<int>(slc.subFrameNum));
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

} // namespace

/* The field FIFO's step for a channel's input: curFrame is the host's frame
 * (handed back once it ages); curFid and addr its field and two planes as
 * checked (what the FIFO keeps for the previous-field inputs). */
static Int32 jorvMdrvDeiAgeCtxBufs(JorvMdrv_DeiChObj *chObj, TRLX_Frame *curFrame, UInt32 curFid, const Ptr addr[2])
{
    JORV_assert((NULL != chObj) && (NULL != curFrame) && (NULL != addr));
    if (TRUE != chObj->deiCoreCtxInfo.isDeinterlacing) {
        const Int32 st = JorvUtils_quePut(&chObj->agedCtxFieldQ, curFrame, 0);
        if (0 != st) {
            JORV_ERRPRINT("Could not put aged fields into channels Q");
        }
        return st;
    }
    JorvMdrv_DeiCtxBufObj *fifo = chObj->ctxFieldFifo;
    if (TRUE != chObj->isCtxFieldInit) {
        fifo[1] = {curFrame, 0xFFFFFFFu, {addr[0], addr[1]}};
        fifo[2] = {curFrame, 0xFFFFFFFu, {addr[0], addr[1]}};
        chObj->isCtxFieldInit = TRUE;
    } else {
        const JorvMdrv_DeiCtxBufObj out = fifo[2];
        fifo[2] = fifo[1];
        fifo[2].tth--;
        fifo[1] = fifo[0];
        fifo[1].tth--;
        if (0u == out.tth) {
            const Int32 st = JorvUtils_quePut(&chObj->agedCtxFieldQ, out.fieldCtxBuf, 0);
            if (0 != st) {
                JORV_ERRPRINT("Could not put aged fields into channels Q");
                return st;
            }
        } else if (out.tth < 0xFFFFFFDu) {
            JORV_ERRPRINT("Fields Age is in-correct %d", static_cast<int>(out.tth));
        }
    }
    fifo[0] = {curFrame, 2u, {addr[0], addr[1]}};
    Jcore_DeiUpdateContext &b = chObj->deiCoreCtxBuf;
    UInt32 fid = (TRLX_FID_BOTTOM == curFid) ? 0u : 1u;
    for (UInt32 i = 0u; (i < chObj->deiCoreCtxInfo.numPrevFld) && (i + 1u < JORVMDRV_DEI_MAX_CTX_FLD); i++) {
        const JorvMdrv_DeiCtxBufObj &f = fifo[i + 1u];
        JORV_assert(NULL != f.fieldCtxBuf);
        b.prevInBuf[i][0] = f.addr[0];
        b.prevInBuf[i][1] = f.addr[1];
        b.prevInFid[i] = fid;
        fid = 1u - fid;
    }
    return TRLX_SOK;
}

void jorvMdrvDeiSubFrameUpdtBufAddrAndRtPrms(const JorvMdrv_SubFrameChInst *slcData, TRLX_Frame *inFrm,
                                             TRLX_Frame *outFrm, Jorv_FrameParams *inPrms, Jorv_FrameParams *outPrms,
                                             Jorv_CropConfig *crop, Jorv_ScRtConfig *scRt)
{
    const JorvMdrv_SubFrameChInst &s = *slcData;
    outFrm->addr[0][0] = static_cast<UInt8 *>(outFrm->addr[0][0]) + (s.tarFrmW * s.tarBufOffset * 2u);
    if (TRLX_DF_YUV420SP_UV == s.dataFmt) {
        inFrm->addr[0][0] = static_cast<UInt8 *>(inFrm->addr[0][0]) + (s.srcBufOffset * s.srcFrmW);
        inFrm->addr[0][1] = static_cast<UInt8 *>(inFrm->addr[0][1]) + ((s.srcBufOffset >> 1) * s.srcFrmW);
        inPrms->pitch[0] = s.srcFrmW;
        inPrms->pitch[1] = s.srcFrmW;
    } else if (TRLX_DF_YUV422SP_UV == s.dataFmt) {
        /* 4:2:2 chroma has every line: it moves as far as the luma. */
        inFrm->addr[0][0] = static_cast<UInt8 *>(inFrm->addr[0][0]) + (s.srcBufOffset * s.srcFrmW);
        inFrm->addr[0][1] = static_cast<UInt8 *>(inFrm->addr[0][1]) + (s.srcBufOffset * s.srcFrmW);
        inPrms->pitch[0] = s.srcFrmW;
        inPrms->pitch[1] = s.srcFrmW;
    } else {
        inFrm->addr[0][0] = static_cast<UInt8 *>(inFrm->addr[0][0]) + (s.srcBufOffset * s.srcFrmW * 2u);
        inPrms->pitch[0] = 2u * s.srcFrmW;
    }
    inPrms->width = s.srcFrmW;
    inPrms->height = static_cast<UInt32>(s.srcH) + s.chrUsLnMemSlcTop + s.chrUsLnMemSlcBtm;
    outPrms->width = s.tarFrmW;
    outPrms->height = s.tarH;
    outPrms->pitch[0] = 2u * s.tarFrmW;
    scRt->scBypass = 0u;
    scRt->scSetPhInfo = 1u;
    if (0u == s.filtType) {
        scRt->rowAccInc = static_cast<UInt32>(s.rowAccIncr);
        scRt->rowAccOffset = static_cast<UInt32>(s.rowAccOffset);
        scRt->rowAccOffsetB = static_cast<UInt32>(s.rowAccOffsetB);
    } else {
        scRt->ravScFactor = s.ravScFactor;
        scRt->ravRowAccInit = static_cast<UInt32>(s.ravRowAccInit);
        scRt->ravRowAccInitB = static_cast<UInt32>(s.ravRowAccInitB);
    }
    crop->cropStartX = 0u;
    crop->cropStartY = s.scCropLnsTop;
    crop->cropWidth = s.srcFrmW;
    crop->cropHeight = s.srcH;
}

/* The record core `core` takes of a run-time record (NULL: none). */
struct DeiCoreRecs {
    Jcore_DeiRtParams dei;
    Jcore_DwpRtParams dwp;
    Jcore_VipRtParams vip;
};

static const void *deiCoreRec(UInt32 core, const Jorv_M2mDeiRtParams *rtPrms, const JorvMdrv_DeiChObj *chObj,
                              DeiCoreRecs *r)
{
    if (NULL == rtPrms) {
        return NULL;
    }
    if (JORVMDRV_DEI_DEI_CORE_IDX == core) {
        r->dei = {rtPrms->deiInFrmPrms, NULL, rtPrms->deiOutFrmPrms, rtPrms->deiScCropCfg, rtPrms->deiScRtCfg,
                  rtPrms->deiRtCfg};
        return &r->dei;
    }
    if (JORVMDRV_DEI_WB_CORE_IDX == core) {
        r->dwp = {rtPrms->deiOutFrmPrms};
        return &r->dwp;
    }
    r->vip = {rtPrms->deiInFrmPrms, rtPrms->vipOutFrmPrms, rtPrms->vipScCropCfg, rtPrms->vipScRtCfg,
              chObj->deiCoreCtxInfo.isDeinterlacing};
    return &r->vip;
}

/* What core `core` took of the record, on the configuration: the size later
 * buffers are checked for (a sliced channel's sizes are its bands', its
 * VIP output stays whole). */
static void deiFollowChange(const JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, UInt32 core,
                            const Jorv_M2mDeiRtParams *rtPrms)
{
    JorvMdrv_DeiChObj *cfg = jorvMdrvDeiCfgOf(hObj, chObj);
    if (JORVMDRV_DEI_VIP_CORE_IDX == core) {
        cfg->heldOutVip = JorvMdrv_formatWithRt(cfg->heldOutVip, rtPrms->vipOutFrmPrms);
        cfg->heldScBypass[1] = bypassWith(cfg->heldScBypass[1], rtPrms->vipScRtCfg);
    } else if (TRUE == chObj->slcChObj.subFrameMdEnable) {
        /* the band's */
    } else if (JORVMDRV_DEI_DEI_CORE_IDX == core) {
        cfg->heldIn = JorvMdrv_formatWithRt(cfg->heldIn, rtPrms->deiInFrmPrms);
        cfg->heldScBypass[0] = bypassWith(cfg->heldScBypass[0], rtPrms->deiScRtCfg);
    } else {
        cfg->heldOutDei = JorvMdrv_formatWithRt(cfg->heldOutDei, rtPrms->deiOutFrmPrms);
    }
}

/* The cores' own checks of a change of the channel: what their run-time
 * updates would answer, nothing taken; the sizes followed as they would
 * take them. */
static Int32 jorvMdrvDeiCheckRtParams(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj,
                                      const Jorv_M2mDeiRtParams *rtPrms)
{
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
        if (TRUE != instObj->isCoreReq[core]) {
            continue;
        }
        DeiCoreRecs r;
        Jcore_RtCheck c = {chObj->chNum, deiCoreRec(core, rtPrms, chObj, &r)};
        JORV_assert(NULL != instObj->coreOps[core]->control);
        const Int32 st = instObj->coreOps[core]->control(hObj->coreHandle[core], JCORE_CMD_CHECK_RT, &c);
        if (TRLX_SOK != st) {
            return st;
        }
        deiFollowChange(hObj, chObj, core, rtPrms);
    }
    return TRLX_SOK;
}

/* The run-time records of a request given to each core of the channel (the
 * driver's copies) when the position takes the change (takes), else what the
 * configuration holds; what a core took becomes the size later buffers are
 * checked for. The DEI run-time settings act on the channel's fields either
 * way. */
static Int32 jorvMdrvDeiUpdateRtParams(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj,
                                       const Jorv_M2mDeiRtParams *rtPrms, Bool takes, UInt32 descSet)
{
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    static const char *const kMsg[JORVMDRV_DEI_MAX_CORE] = {"Could not update runtime desc for DEI core!\n",
                                                            "Could not update runtime desc for DWP core!\n",
                                                            "Could not update runtime desc for VIP core!\n"};
    for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
        if (TRUE != instObj->isCoreReq[core]) {
            continue;
        }
        DeiCoreRecs r;
        const void *rec = (TRUE == takes) ? deiCoreRec(core, rtPrms, chObj, &r) : NULL;
        const Int32 st = instObj->coreOps[core]->updateRtMem(hObj->coreHandle[core], &chObj->coreDescMem[descSet][core],
                                                            chObj->chNum, rec, 0u);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("%s", kMsg[core]);
        } else if (NULL != rec) {
            deiFollowChange(hObj, chObj, core, rtPrms);
        }
        if ((JORVMDRV_DEI_DEI_CORE_IDX == core) && (NULL != rtPrms) && (NULL != rtPrms->deiRtCfg)) {
            if (TRUE == rtPrms->deiRtCfg->resetDei) {
                chObj->prevFldState = 0u;
            }
            if (TRUE == rtPrms->deiRtCfg->fldRepeat) {
                chObj->dontRotateCtxBuf = TRUE;
            }
        }
        if (TRLX_SOK != st) {
            return st;
        }
    }
    Int32 status = TRLX_SOK;
    for (UInt32 s = 0u; s < JORV_M2M_DEI_SCALAR_ID_MAX; s++) {
        if (jorvMdrvDeiIsLazy(instObj, s)) {
            status = JorvMdrvDeiGetScFactorConfig(hObj, s, chObj->chNum, descSet);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("EFAIL: Getting the Scaling Factor Config Failed\n");
            }
        }
    }
    JorvMdrv_DeiChObj *cfg = jorvMdrvDeiCfgOf(hObj, chObj);
    if (TRUE == takes) {
        /* Every other channel's descriptors are behind the change. */
        cfg->rtGen++;
    }
    chObj->progGen = cfg->rtGen;
    return status;
}

/* The channel's data descriptors for the frame frmCnt of qObj (the checked
 * frames of the build), then its context step. */
static Int32 jorvMdrvDeiUpdateChDesc(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, JorvMdrv_DeiQueueObj *qObj,
                              UInt32 frmCnt, UInt32 descSet)
{
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    const Jcore_DeiCtxInfo &ci = chObj->deiCoreCtxInfo;
    const TRLX_Frame *inFrm = &hObj->bldFrm[0];
    UInt32 outList = 0u;
    for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
        if (TRUE != instObj->isCoreReq[core]) {
            continue;
        }
        const TRLX_Frame *frm;
        UInt32 fid = 0u;
        if (JORVMDRV_DEI_DEI_CORE_IDX == core) {
            frm = inFrm;
            if (TRLX_FID_BOTTOM == inFrm->fid) {
                if (TRUE == ci.isDeinterlacing) {
                    fid = 1u;
                } else {
                    JORV_ERRPRINT("FID should be 0 for DEI bypass mode!!\n");
                }
            }
        } else {
            frm = &hObj->bldFrm[1u + outList++];
        }
        const Int32 st = instObj->coreOps[core]->updateDesc(hObj->coreHandle[core], &chObj->coreDescMem[descSet][core],
                                                           frm, fid);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("Could not update desc for core %d!\n", static_cast<int>(core));
            return st;
        }
    }
    const Bool needsCtx = ((TRUE == ci.isDeinterlacing) || (TRUE == ci.isTnrMode)) ? TRUE : FALSE;
    if (needsCtx && (TRUE != chObj->isDeiCtxBufSet)) {
        JORV_ERRPRINT("DEI context buffers are not set for channel %d!\n", static_cast<int>(chObj->chNum));
        return TRLX_EFAIL;
    }
    const Jcore_Ops *deiOps = instObj->coreOps[JORVMDRV_DEI_DEI_CORE_IDX];
    Jcore_Handle deiCore = hObj->coreHandle[JORVMDRV_DEI_DEI_CORE_IDX];
    const Jcore_DescMem *deiMem = &chObj->coreDescMem[descSet][JORVMDRV_DEI_DEI_CORE_IDX];
    Bool hqDone = FALSE;
    Int32 st = TRLX_SOK;
    if ((TRUE == ci.isTnrMode) || (JORV_DEIHQ_CTXMODE_APP_N_1 == hObj->deiHqCtxMode)) {
        st = jorvMdrvDeiHqCtxStep(hObj, chObj, qObj, frmCnt, &hqDone);
        if (TRLX_SOK != st) {
            return st;
        }
    }
    /* A picture sent in slices is one field: its first slice rotates the
     * context and ages the FIFO, the later ones reuse what it set (a later
     * slice with nothing held starts the history instead). */
    const Bool sameField = ((TRUE == chObj->slcChObj.subFrameMdEnable) && (0u != chObj->slcChObj.subFrameNum) &&
                            (TRUE == chObj->isCtxFieldInit))
                               ? TRUE
                               : FALSE;
    if ((TRUE == ci.isDeinterlacing) && !hqDone && sameField) {
        chObj->dontRotateCtxBuf = FALSE;
    } else if ((TRUE == ci.isDeinterlacing) && !hqDone) {
        /* The driver holds every context field (the only mode create selects). */
        if (chObj->prevFldState <= ci.numPrevFld) {
            (void)deiOps->updateMode(deiCore, chObj->chNum, deiMem, chObj->prevFldState);
        }
        const Jorv_DeiCtxInfo &need = chObj->deiCtxInfo;
        if (TRUE != chObj->dontRotateCtxBuf) {
            chObj->fldIdx = (0u == need.numFld) ? 0u : ((0u == chObj->fldIdx) ? need.numFld - 1u : chObj->fldIdx - 1u);
            chObj->mvIdx = (0u == need.numMv) ? 0u : ((0u == chObj->mvIdx) ? need.numMv - 1u : chObj->mvIdx - 1u);
            chObj->mvstmIdx =
                (0u == need.numMvstm) ? 0u : ((0u == chObj->mvstmIdx) ? need.numMvstm - 1u : chObj->mvstmIdx - 1u);
        }
        UInt32 k = chObj->mvIdx;
        UInt32 f = (TRLX_FID_BOTTOM == inFrm->fid) ? 1u : 0u;
        Jcore_DeiUpdateContext &b = chObj->deiCoreCtxBuf;
        for (UInt32 j = 0u; (j < ci.numMvIn) && (j < JCORE_DEI_MAX_MV_IN); j++) {
            f = 1u - f;
            JORV_assert((k < JORV_DEI_MAX_CTX_MV_BUF) && (NULL != chObj->deiCtxBuf.mvBuf[k]));
            b.mvInBuf[j] = chObj->deiCtxBuf.mvBuf[k];
            b.mvInFid[j] = f;
            k = ((k + 1u) >= need.numMv) ? 0u : (k + 1u);
        }
        if (0u != ci.numMvOut) {
            b.mvOutBuf = chObj->deiCtxBuf.mvBuf[k];
        }
        if ((chObj->prevFldState <= ci.numPrevFld) && (TRUE != chObj->dontRotateCtxBuf)) {
            chObj->prevFldState++;
        }
        chObj->dontRotateCtxBuf = FALSE;
    }
    const Bool held = ((TRUE == ci.isDeinterlacing) && sameField) ? TRUE : FALSE;
    st = (hqDone || held) ? TRLX_SOK
                          : jorvMdrvDeiAgeCtxBufs(chObj, qObj->inList.frames[frmCnt], inFrm->fid, hObj->bldInAddr);
    if (TRLX_SOK != st) {
        JORV_ERRPRINT("Error ageing context buffers in normal DEI mode!\n");
        return st;
    }
    if (needsCtx) {
        st = deiOps->updateContext(deiCore, chObj->chNum, deiMem, &chObj->deiCoreCtxBuf);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("Could not update DEI context desc!\n");
            return st;
        }
    }
    return TRLX_SOK;
}

namespace {

void keepBuildState(JorvMdrv_DeiChObj *c)
{
    JorvMdrv_DeiChBuildState &b = c->bldBefore;
    memcpy(b.ctxFieldFifo, c->ctxFieldFifo, sizeof(b.ctxFieldFifo));
    b.isCtxFieldInit = c->isCtxFieldInit;
    b.agedCtxFieldQ = c->agedCtxFieldQ;
    b.fldIdx = c->fldIdx;
    b.mvIdx = c->mvIdx;
    b.mvstmIdx = c->mvstmIdx;
    b.prevFldState = c->prevFldState;
    b.dontRotateCtxBuf = c->dontRotateCtxBuf;
    b.deiCoreCtxBuf = c->deiCoreCtxBuf;
    b.slcChObj = c->slcChObj;
}

/* The aged-field queue takes its indices and count back: what the build
 * put in is gone, what was there stays (nothing takes from it meanwhile). */
void restoreBuildState(JorvMdrv_DeiChObj *c)
{
    const JorvMdrv_DeiChBuildState &b = c->bldBefore;
    memcpy(c->ctxFieldFifo, b.ctxFieldFifo, sizeof(c->ctxFieldFifo));
    c->isCtxFieldInit = b.isCtxFieldInit;
    c->agedCtxFieldQ = b.agedCtxFieldQ;
    c->fldIdx = b.fldIdx;
    c->mvIdx = b.mvIdx;
    c->mvstmIdx = b.mvstmIdx;
    c->prevFldState = b.prevFldState;
    c->dontRotateCtxBuf = b.dontRotateCtxBuf;
    c->deiCoreCtxBuf = b.deiCoreCtxBuf;
    c->slcChObj = b.slcChObj;
}

/* The position's frames into the handle's build copies (its outputs on
 * its input's channel: the output cores pick their channel by it). */
void loadPosition(JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiFrameCopy &fc, UInt32 numOut)
{
    hObj->bldFrm[0] = fc.in;
    for (UInt32 l = 0u; l < numOut; l++) {
        hObj->bldFrm[1u + l] = fc.out[l];
        hObj->bldFrm[1u + l].channelNum = fc.in.channelNum;
    }
    hObj->bldFldN1 = fc.fldN1;
    hObj->bldInAddr[0] = fc.in.addr[0][0];
    hObj->bldInAddr[1] = fc.in.addr[0][1];
}

/* The position's run-time record (the frame's, or the list's per handle)
 * in a working copy *rt, or NULL. */
const Jorv_M2mDeiRtParams *positionRt(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiFrameCopy &fc,
                                      const JorvMdrv_DeiFrameCopy &first, JorvMdrv_DeiRtCopy *rt)
{
    const JorvMdrv_DeiFrameCopy &rc = (JORV_M2M_DEI_MODE_PER_CHANNEL == hObj->mode) ? fc : first;
    if (TRUE != rc.rtPresent) {
        return NULL;
    }
    rtView(rc.rt, rt);
    return &rt->rt;
}

/* The position's run-time record changes its configuration: every
 * position of a per-channel request (its channels are distinct), the first
 * of a per-handle one (all of them carry the list's record). */
Bool takesChange(const JorvMdrv_DeiHandleObj *hObj, UInt32 i, const Jorv_M2mDeiRtParams *rtPrms)
{
    return ((NULL != rtPrms) && ((JORV_M2M_DEI_MODE_PER_CHANNEL == hObj->mode) || (0u == i))) ? TRUE : FALSE;
}

/* A per-handle request runs every position with the handle's one overlay:
 * a slice's band geometry cannot share it with another position. */
Int32 oneOverlay(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiQueueObj *qObj, UInt32 i,
                 const JorvMdrv_DeiFrameCopy &fc)
{
    if ((JORV_M2M_DEI_MODE_PER_HANDLE == hObj->mode) && (0u != i) &&
        ((TRUE == fc.sliced) || (TRUE == frameCopy(qObj->frames).sliced))) {
        JORV_ERRPRINT("EINVALID_PARAMS: a slice shares the per-handle configuration with frame %d\n",
                      static_cast<int>(i));
        return TRLX_EINVALID_PARAMS;
    }
    return TRLX_SOK;
}

/* The request checked whole before its build: each position's buffers,
 * slice and run-time change (with the cores' own checks), following the
 * sizes the cores would take; the slice states and sizes are put back,
 * nothing else is changed. */
Int32 checkReq(Ptr drv, JorvMdrv_Req *req)
{
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(drv);
    JorvMdrv_DeiQueueObj *qObj = jorvMdrvDeiQObjOf(req);
    if (JORVMDRV_NO_FRAME_COPY == qObj->frames) {
        return TRLX_EFAIL;
    }
    const UInt32 numOut = qObj->req.procList.numOutLists;
    const JorvMdrv_DeiFrameCopy &first = frameCopy(qObj->frames);
    /* Without a run-time change or a slice no core takes anything the build
     * could leave behind: the build's own checks suffice. */
    Bool changes = FALSE;
    UInt16 k = qObj->frames;
    for (UInt32 i = 0u; (i < qObj->inList.numFrames) && (TRUE != changes); i++, k = nextCopy(k)) {
        changes = ((TRUE == frameCopy(k).rtPresent) || (TRUE == frameCopy(k).sliced)) ? TRUE : FALSE;
    }
    if (TRUE != changes) {
        return TRLX_SOK;
    }
    UInt32 touched = 0u;
    Int32 st = TRLX_SOK;
    k = qObj->frames;
    for (UInt32 i = 0u; (TRLX_SOK == st) && (i < qObj->inList.numFrames); i++, k = nextCopy(k)) {
        const JorvMdrv_DeiFrameCopy &fc = frameCopy(k);
        loadPosition(hObj, fc, numOut);
        const UInt32 chNum = fc.in.channelNum;
        if (chNum >= hObj->numCh) {
            JORV_ERRPRINT("Invalid channel number\n");
            st = TRLX_EOUT_OF_RANGE;
            break;
        }
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[chNum];
        JorvMdrv_DeiChObj *cfg = jorvMdrvDeiCfgOf(hObj, chObj);
        qObj->chNum[i] = chNum;
        touched = i + 1u;
        chObj->bldBefore.slcChObj = chObj->slcChObj;
        if ((cfg == chObj) || (0u == i)) {
            cfg->heldBefore[0] = cfg->heldIn;
            cfg->heldBefore[1] = cfg->heldOutDei;
            cfg->heldBefore[2] = cfg->heldOutVip;
            memcpy(cfg->heldScBypassBefore, cfg->heldScBypass, sizeof(cfg->heldScBypass));
        }
        JorvMdrv_DeiRtCopy rt;
        const Jorv_M2mDeiRtParams *rtPrms = positionRt(hObj, fc, first, &rt);
        st = oneOverlay(hObj, qObj, i, fc);
        const Jcore_DeiCtxInfo &ci = chObj->deiCoreCtxInfo;
        if ((TRLX_SOK == st) && ((TRUE == ci.isDeinterlacing) || (TRUE == ci.isTnrMode)) &&
            (TRUE != chObj->isDeiCtxBufSet)) {
            JORV_ERRPRINT("DEI context buffers are not set for channel %d!\n", static_cast<int>(chNum));
            st = TRLX_EFAIL;
        }
        if ((TRLX_SOK == st) && !buildFramesOk(hObj, chObj, numOut, rtPrms)) {
            JORV_ERRPRINT("EBADARGS: frame %d: buffers not aligned or not in shared memory for the format\n",
                          static_cast<int>(i));
            st = TRLX_EBADARGS;
        }
        if ((TRLX_SOK == st) && (TRUE == chObj->slcChObj.subFrameMdEnable)) {
            st = startSlice(hObj, chObj, fc, &rt, &rtPrms);
        }
        if ((TRLX_SOK == st) && (TRUE == takesChange(hObj, i, rtPrms))) {
            st = jorvMdrvDeiCheckRtParams(hObj, chObj, rtPrms);
            if (TRLX_SOK != st) {
                JORV_ERRPRINT("Could not update runtime params for channel %d!\n", static_cast<int>(chNum));
            }
        }
    }
    for (UInt32 i = touched; i > 0u; i--) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[qObj->chNum[i - 1u]];
        JorvMdrv_DeiChObj *cfg = jorvMdrvDeiCfgOf(hObj, chObj);
        chObj->slcChObj = chObj->bldBefore.slcChObj;
        if ((cfg == chObj) || (1u == i)) {
            cfg->heldIn = cfg->heldBefore[0];
            cfg->heldOutDei = cfg->heldBefore[1];
            cfg->heldOutVip = cfg->heldBefore[2];
            memcpy(cfg->heldScBypass, cfg->heldScBypassBefore, sizeof(cfg->heldScBypass));
        }
    }
    return st;
}

/* The build from the request's copies into its descriptor set; the
 * request's numTouched: the frames whose channel state it may have moved. */
Int32 buildReq(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiQueueObj *qObj)
{
    const UInt32 descSet = qObj->req.set;
    JORV_assert(descSet < JORVMDRV_DEI_MAX_DESC_SET); /* the request layer's set of the handle */
    qObj->numTouched = 0u;
    memcpy(qObj->curScBefore, hObj->instObj->curScFactor, sizeof(qObj->curScBefore));
    if (JORVMDRV_NO_FRAME_COPY == qObj->frames) {
        return TRLX_EFAIL;
    }
    Ptr link = hObj->rldDesc[descSet];
    UInt32 reqFlags[JORV_M2M_DEI_SCALAR_ID_MAX] = {FALSE, FALSE};
    const UInt32 numOut = qObj->req.procList.numOutLists;
    const JorvMdrv_DeiFrameCopy &first = frameCopy(qObj->frames);
    UInt16 k = qObj->frames;
    for (UInt32 i = 0u; i < qObj->inList.numFrames; i++, k = nextCopy(k)) {
        /* The frames as read when the request came; the cores get these. */
        JorvMdrv_DeiFrameCopy &fc = frameCopy(k);
        loadPosition(hObj, fc, numOut);
        const UInt32 chNum = fc.in.channelNum;
        if (chNum >= hObj->numCh) {
            JORV_ERRPRINT("Invalid channel number\n");
            return TRLX_EOUT_OF_RANGE;
        }
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[chNum];
        qObj->chNum[i] = chNum;
        keepBuildState(chObj);
        qObj->numTouched = i + 1u;
        JorvMdrv_DeiRtCopy rt;
        const Jorv_M2mDeiRtParams *rtPrms = positionRt(hObj, fc, first, &rt);
        Int32 st = oneOverlay(hObj, qObj, i, fc);
        if (TRLX_SOK != st) {
            return st;
        }
        if (!buildFramesOk(hObj, chObj, numOut, rtPrms)) {
            JORV_ERRPRINT("EBADARGS: frame %d: buffers not aligned or not in shared memory for the format\n",
                          static_cast<int>(i));
            return TRLX_EBADARGS;
        }
        JorvMdrv_SubFrameChInst &slc = chObj->slcChObj;
        if (TRUE == slc.subFrameMdEnable) {
            st = startSlice(hObj, chObj, fc, &rt, &rtPrms);
            if (TRLX_SOK != st) {
                return st;
            }
        }
        if ((NULL != rtPrms) || (TRUE == jorvMdrvDeiIsDirty(hObj, chObj))) {
            st = jorvMdrvDeiUpdateRtParams(hObj, chObj, rtPrms, takesChange(hObj, i, rtPrms), descSet);
            if (TRLX_SOK != st) {
                JORV_ERRPRINT("Could not update runtime params for channel %d!\n", static_cast<int>(chNum));
                return st;
            }
        }
        st = jorvMdrvDeiUpdateChDesc(hObj, chObj, qObj, i, descSet);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("Update of channel descriptor failed for channel %d\n", static_cast<int>(chNum));
            return st;
        }
        jorvMdrvDeiCoeffStep(hObj, chObj, descSet, reqFlags);
        UInt32 size = chObj->totalDescMem;
        if (JORV_M2M_DEI_MODE_PER_CHANNEL == hObj->mode) {
            Ptr firstCoeff = (0u != chObj->numCoeffDesc) ? static_cast<Ptr>(chObj->coeffDescPtr[descSet][0])
                                                         : chObj->firstDesc[descSet];
            size -= static_cast<UInt32>(static_cast<UInt8 *>(chObj->firstDesc[descSet]) -
                                        static_cast<UInt8 *>(firstCoeff));
        }
        JorvHal_vpdmaCreateRLCtrlDesc(link, chObj->firstDesc[descSet], size);
        link = chObj->rldDesc[descSet];
        if (TRUE == slc.subFrameMdEnable) {
            /* The host learns the slice's progress once the request is taken. */
            slc.numOutLines += slc.tarH;
            fc.answerNum = slc.subFrameNum;
            fc.answerLines = slc.numOutLines;
            jorvMdrvScSubFrameCalcPostProcInfo(&slc);
        }
    }
    Mlm_SubmitReqInfo &m = qObj->req.mlm;
    memset(&m, 0, sizeof(m));
    m.reqStartAddr = hObj->firstDesc[descSet];
    m.firstChannelSize = hObj->totalDescMem;
    m.submitReqType = MLM_SRT_NO_SOC;
    m.numChannels = 0u;
    m.lastRlDescAddr = link;
    return TRLX_SOK;
}

/* A refused request leaves nothing of itself: its channels' fields stay
 * the host's, the rotations stand where they stood and the scalers' sets
 * are those before it. The channels of one request are distinct. */
void undoBuild(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiQueueObj *qObj)
{
    for (UInt32 i = qObj->numTouched; i > 0u; i--) {
        restoreBuildState(hObj->chObjs[qObj->chNum[i - 1u]]);
    }
    qObj->numTouched = 0u;
    /* No build ran since (the instance's token): what this one loaded is
     * not loaded. */
    memcpy(hObj->instObj->curScFactor, qObj->curScBefore, sizeof(qObj->curScBefore));
}

/* ---- the request layer's steps (drv: the handle, req: a record of its group) */

/* The request built into its set, in a task: the sending one under the
 * instance's lock, or the request layer's builder task for a request that
 * waited for a set. */
Int32 prepareReq(Ptr drv, JorvMdrv_Req *req)
{
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(drv);
    JorvMdrv_DeiQueueObj *qObj = jorvMdrvDeiQObjOf(req);
    const Int32 st = buildReq(hObj, qObj);
    if (TRLX_SOK != st) {
        undoBuild(hObj, qObj);
    }
    return st;
}

/* The list manager refused the built request: the host hears a failure. */
void unprepareReq(Ptr drv, JorvMdrv_Req *req)
{
    JORV_ERRPRINT("Submission to MLM failed\n");
    undoBuild(static_cast<JorvMdrv_DeiHandleObj *>(drv), jorvMdrvDeiQObjOf(req));
}

/* Submitted: its sliced frames' progress goes to the host. */
void answerReq(Ptr drv, JorvMdrv_Req *req)
{
    (void)drv;
    const JorvMdrv_DeiQueueObj *qObj = jorvMdrvDeiQObjOf(req);
    UInt16 k = qObj->frames;
    for (UInt32 i = 0u; i < qObj->inList.numFrames; i++, k = nextCopy(k)) {
        const JorvMdrv_DeiFrameCopy &c = frameCopy(k);
        if (TRUE == c.sliced) {
            (void)JorvMdrv_writeSubFrame(c.out[0].subFrameInfo, c.answerNum, c.answerLines);
        }
    }
}

/* The positions' copies are needed until the build only. */
void releaseReq(Ptr drv, JorvMdrv_Req *req)
{
    (void)drv;
    JorvMdrv_frameCopyGive(&gJorvMdrvDeiFrameCopies, &jorvMdrvDeiQObjOf(req)->frames);
}

/* The hardware ran it (interrupt context): the compressed sizes read back
 * and the aged fields go back in the host's first input list (read whole in
 * host memory when the request came), indexed by channel; while a stop
 * holds the handle they stay for the stop list. */
void completeReq(Ptr drv, JorvMdrv_Req *req)
{
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(drv);
    const JorvMdrv_DeiQueueObj *qObj = jorvMdrvDeiQObjOf(req);
    jorvMdrvDeiExtractComprSize(hObj, qObj);
    TRLX_FrameList *list = req->procList.inFrameList[0];
    JORV_assert(NULL != list);
    TRLX_Frame *aged[JORV_M2M_DEI_MAX_CH_PER_INST] = {};
    req->procList.numInLists = 1u;
    if (TRUE != hObj->reqs.held) {
        for (UInt32 c = 0u; c < hObj->numCh; c++) {
            Ptr field = NULL;
            if (0 == JorvUtils_queGet(&hObj->chObjs[c]->agedCtxFieldQ, &field, 1u, 0)) {
                JORV_assert(NULL != field);
                aged[c] = static_cast<TRLX_Frame *>(field);
            }
        }
        (void)Jorv_hostWriteFrames(list, aged, hObj->numCh);
    } else {
        (void)Jorv_hostWriteArray(list, aged, hObj->numCh, static_cast<UInt32>(sizeof(aged[0])));
    }
}

void notifyHost(Ptr drv)
{
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(drv);
    if (NULL != hObj->tdmCbPrms.tdmCbFxn) {
        (void)hObj->tdmCbPrms.tdmCbFxn(hObj->tdmCbPrms.tdmData, NULL);
    }
}

} // namespace

const JorvMdrv_ReqOps gJorvMdrvDeiReqOps = {checkReq, prepareReq, unprepareReq, answerReq, releaseReq, completeReq, notifyHost};

UInt32 jorvMdrvDeiUnprocessed(JorvMdrv_DeiHandleObj *hObj)
{
    Tarnos_MaskLock mask;
    return hObj->reqs.numWaiting + hObj->reqs.numInHw;
}

namespace {

/* The request's lists and frames, read once into *stage and its frame
 * copies (given back on failure). */
Int32 takeRequest(const JorvMdrv_DeiHandleObj *hObj, const TRLX_ProcessList &pl, UInt32 numInLists,
                  JorvMdrv_DeiQueueObj *stage, JorvMdrv_ReadOnce *ro)
{
    Int32 st = takeList(pl.inFrameList[0], &stage->inList, hObj->numCh, ro);
    if (TRLX_SOK == st) {
        stage->frames = JorvMdrv_frameCopyTake(&gJorvMdrvDeiFrameCopies, stage->inList.numFrames);
        if (JORVMDRV_NO_FRAME_COPY == stage->frames) {
            JORV_ERRPRINT("EAGAIN: the frames of waiting requests fill the driver's copies\n");
            return TRLX_EAGAIN;
        }
        st = takeFrames(stage->inList, stage->frames, 0u, ro);
    }
    const UInt32 n = stage->inList.numFrames;
    if ((TRLX_SOK == st) && (numInLists > 1u)) {
        st = takeListAndFrames(pl.inFrameList[1], &stage->fldN1List, hObj->numCh, n, stage->frames, kN1Frame, ro);
    }
    for (UInt32 l = 0u; (TRLX_SOK == st) && (l < pl.numOutLists); l++) {
        st = takeListAndFrames(pl.outFrameList[l], &stage->outList[l], hObj->numCh, n, stage->frames, 1u + l, ro);
    }
    if (TRLX_SOK != st) {
        JORV_ERRPRINT("Error in process list\n");
        return st;
    }
    /* One block per channel in the chain: a channel twice would loop it. */
    UInt32 seen = 0u;
    UInt16 k = stage->frames;
    for (UInt32 i = 0u; i < n; i++, k = nextCopy(k)) {
        const UInt32 ch = frameCopy(k).in.channelNum;
        if (ch >= hObj->numCh) {
            continue; /* refused by the build, with the set given back */
        }
        if (0u != (seen & (1u << ch))) {
            JORV_ERRPRINT("EINVALID_PARAMS: channel %d twice in one request\n", static_cast<int>(ch));
            return TRLX_EINVALID_PARAMS;
        }
        seen |= (1u << ch);
    }
    return takeRecords(hObj, stage->inList, stage->frames, ro);
}

} // namespace

Int32 JorvMdrv_deiProcessFrms(Tdrv_Handle handle, TRLX_ProcessList *procList)
{
    JorvMdrv_DeiHandleObj *hObj = jorvMdrvDeiHandleOf(handle);
    if ((NULL == hObj) || (NULL == procList)) {
        JORV_ERRPRINT("EBADARGS: no process list, or not a handle of the driver\n");
        return TRLX_EBADARGS;
    }
    JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    /* The process list and everything it points to is the host's: read
     * once into the request and copies, and only those are checked. */
    TRLX_ProcessList pl;
    DeiRequestReads reads;
    JorvMdrv_ReadOnce ro;
    JorvMdrv_readOnceInit(&ro, &reads);
    if (TRLX_SOK != JorvMdrv_readOnceKept(&ro, &pl, procList, static_cast<UInt32>(sizeof(pl)))) {
        JORV_ERRPRINT("EBADARGS: process list at 0x%08x is not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(procList)));
        return TRLX_EBADARGS;
    }
    const UInt32 numInLists = instObj->numInListReq + jorvMdrvDeiHqExtraInLists(hObj);
    if ((pl.numInLists != numInLists) || (pl.numOutLists != instObj->numOutListReq) ||
        (pl.numOutLists > JORVMDRV_DEI_MAX_OUT_LIST)) {
        JORV_ERRPRINT("Number of in/out list doesn't match with requried count!!\n");
        JORV_ERRPRINT("Error in process list\n");
        return TRLX_EINVALID_PARAMS;
    }
    JorvMdrv_DeiQueueObj stage;
    memset(&stage.inList, 0, sizeof(stage.inList));
    memset(stage.outList, 0, sizeof(stage.outList));
    stage.fldN1List.numFrames = 0u;
    stage.frames = JORVMDRV_NO_FRAME_COPY;
    Int32 st = takeRequest(hObj, pl, numInLists, &stage, &ro);
    if (TRLX_SOK != st) {
        JorvMdrv_frameCopyGive(&gJorvMdrvDeiFrameCopies, &stage.frames);
        return st;
    }
    JorvMdrv_Req *req = JorvMdrv_reqTake(&hObj->reqs);
    if (NULL == req) {
        JorvMdrv_frameCopyGive(&gJorvMdrvDeiFrameCopies, &stage.frames);
        return TRLX_EAGAIN;
    }
    JorvMdrv_DeiQueueObj *qObj = jorvMdrvDeiQObjOf(req);
    qObj->inList = stage.inList;
    qObj->fldN1List.numFrames = 0u;
    if (numInLists > 1u) {
        qObj->fldN1List = stage.fldN1List;
    }
    memcpy(qObj->outList, stage.outList, sizeof(qObj->outList));
    qObj->frames = stage.frames;
    qObj->numTouched = 0u;
    qObj->qObjType = JORVMDRV_QOBJ_TYPE_FRAMES;
    req->procList = pl;
    /* Built under the instance's lock (the cores and the coefficient sets
     * the scalers hold are the instance's), or queued for the builder task.
     * Requests left waiting by a refused stop run first: the host's order
     * holds. */
    (void)Semaphore_pend(instObj->instSem, TARNOS_WAIT_FOREVER);
    JorvMdrv_reqResume(&hObj->reqs);
    st = JorvMdrv_reqSubmit(&hObj->reqs, req, procList);
    Semaphore_post(instObj->instSem);
    return st;
}

Int32 JorvMdrv_deiMlmCbFxn(Mlm_SubmitReqInfo *reqInfo)
{
    JORV_assert((NULL != reqInfo) && (NULL != reqInfo->cbArg));
    auto *req = static_cast<JorvMdrv_Req *>(reqInfo->cbArg);
    JorvMdrv_DeiQueueObj *qObj = jorvMdrvDeiQObjOf(req);
    JORV_assert((NULL != qObj) && (NULL != qObj->hObj) && (NULL != qObj->hObj->instObj));
    if (JORVMDRV_QOBJ_TYPE_COEFF == qObj->qObjType) {
        Semaphore_post(qObj->hObj->ctrlSem);
        return TRLX_SOK;
    }
    JorvMdrv_reqComplete(req);
    return TRLX_SOK;
}

Int32 JorvMdrv_deiGetProcessedFrms(Tdrv_Handle handle, TRLX_ProcessList *procList, UInt32 timeout)
{
    (void)timeout;
    JorvMdrv_DeiHandleObj *hObj = jorvMdrvDeiHandleOf(handle);
    if ((NULL == hObj) || (NULL == procList)) {
        JORV_ERRPRINT("EBADARGS: no process list, or not a handle of the driver\n");
        return TRLX_EBADARGS;
    }
    if (!Jorv_hostPtrIsValid(procList, sizeof(TRLX_ProcessList))) {
        JORV_ERRPRINT("EBADARGS: process list at 0x%08x is not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(procList)));
        return TRLX_EBADARGS;
    }
    return JorvMdrv_reqCollect(&hObj->reqs, procList, 0u);
}

