/*
 * Memory-to-memory deinterlacer driver: noise-reduction and
 * application-managed context rotations, the compressed-size read-back and
 * the field buffers these paths take from the host.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDeiHq.h"
#include "drivers/m2m/common/src/jorvdrv_m2mFrameCheck.h"

namespace {

UInt32 align16(UInt32 x) { return (x + 15u) & ~15u; }

UInt32 stepBack(UInt32 idx, UInt32 count)
{
    if (0u == count) {
        return 0u;
    }
    return (0u == idx) ? (count - 1u) : ((idx - 1u) % count);
}

UInt32 stepOn(UInt32 idx, UInt32 count) { return ((idx + 1u) >= count) ? 0u : (idx + 1u); }

Bool isAppN1(const JorvMdrv_DeiHandleObj *hObj)
{
    return (JORV_DEIHQ_CTXMODE_APP_N_1 == hObj->deiHqCtxMode) ? TRUE : FALSE;
}

/* One field buffer as a previous field or an output: luma at its start,
 * chroma behind it. */
void placeField(Ptr dst[2], Ptr buf, UInt32 chromaOff)
{
    JORV_assert(NULL != buf);
    dst[0] = buf;
    dst[1] = static_cast<UInt8 *>(buf) + chromaOff;
}

/* The core writes the compressed outputs' descriptors back where the
 * read-back looks for them. */
void giveWriteDescs(JorvMdrv_DeiChObj *chObj)
{
    Jcore_DeiUpdateContext &b = chObj->deiCoreCtxBuf;
    for (UInt32 f = 0u; (f < chObj->deiCoreCtxInfo.numCurFldOut) && (f < JORVMDRV_DEI_MAX_CUR_OUT); f++) {
        b.curOutWriteDesc[f][0] = chObj->curOutWriteDesc[f][0];
        b.curOutWriteDesc[f][1] = chObj->curOutWriteDesc[f][1];
    }
}

/* Byte offset of the chroma plane inside a field buffer. */
UInt32 jorvMdrvDeiHqChromaOffset(const JorvMdrv_DeiChObj *chObj)
{
    const TRLX_Format &f = chObj->chPrms.inFmt;
    const UInt32 h = (TRLX_SF_PROGRESSIVE == f.scanFormat) ? (f.height / 2u) : f.height;
    UInt32 off = align16(f.width) * h;
    if (TRUE == chObj->chPrms.comprEnable) {
        off /= 2u;
    }
    return off;
}

/* Field buffers of the rotations: numPrevFld previous fields (from index
 * first of the context record) and numCurFldOut outputs, from fldBuf[k]
 * on, circularly. Returns the index after the last buffer taken. */
UInt32 takeFields(JorvMdrv_DeiChObj *chObj, UInt32 k, UInt32 first, UInt32 fid)
{
    const Jcore_DeiCtxInfo &ci = chObj->deiCoreCtxInfo;
    const UInt32 numFld = chObj->deiCtxInfo.numFld;
    const UInt32 off = jorvMdrvDeiHqChromaOffset(chObj);
    Jcore_DeiUpdateContext &b = chObj->deiCoreCtxBuf;
    JORV_assert((numFld <= JORV_DEI_MAX_CTX_FLD_BUF));
    JORV_assert((ci.numPrevFld <= JCORE_DEI_MAX_PREV_FLD));
    JORV_assert((ci.numCurFldOut <= JCORE_DEI_MAX_OUT_FLD));
    for (UInt32 i = first; i < ci.numPrevFld; i++) {
        placeField(b.prevInBuf[i], chObj->deiCtxBuf.fldBuf[k], off);
        b.prevInFid[i] = fid;
        fid = 1u - fid;
        k = stepOn(k, numFld);
    }
    for (UInt32 i = 0u; i < ci.numCurFldOut; i++) {
        placeField(b.curOutBuf[i], chObj->deiCtxBuf.fldBuf[k], off);
        k = stepOn(k, numFld);
    }
    return k;
}

/* Motion vectors (or their history): inputs from buf[k] on with alternating
 * field ids from fid, the output from the buffer after the last input. */
void takeVectors(Ptr *const bufs, UInt32 count, UInt32 k, UInt32 fid, UInt32 numIn, UInt32 numOut, Ptr *inBuf,
                 UInt32 *inFid, UInt32 maxIn, Ptr *outBuf)
{
    for (UInt32 j = 0u; (j < numIn) && (j < maxIn); j++) {
        JORV_assert((k < count));
        JORV_assert((NULL != bufs[k]));
        inBuf[j] = bufs[k];
        inFid[j] = fid;
        fid = 1u - fid;
        k = stepOn(k, count);
    }
    if (0u != numOut) {
        JORV_assert(k < count);
        *outBuf = bufs[k];
    }
}

/* A compressed plane's sizes are usable when both are set and fit half a
 * field buffer. */
Bool sizesValid(UInt32 frmSize, UInt32 txSize, UInt32 fldBufSize)
{
    return ((0u != frmSize) && (0u != txSize) && (frmSize <= (fldBufSize / 2u)) && (txSize <= (fldBufSize / 2u)))
               ? TRUE
               : FALSE;
}

/* The N-1 field's planes the core reads, each aligned and whole in host
 * memory for the field's format (sizes computed wide). */
Bool n1FieldOk(const JorvMdrv_DeiChObj *chObj, const TRLX_Frame *f)
{
    const TRLX_Format &fmt = (NULL != chObj->chPrms.inFmtFldN_1) ? *chObj->chPrms.inFmtFldN_1 : chObj->chPrms.inFmt;
    return JorvMdrv_frameAddrsOk(f, fmt);
}

} // namespace

Bool jorvMdrvDeiHqUsesFldBuf(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiChObj *chObj)
{
    const Jcore_DeiCtxInfo &ci = chObj->deiCoreCtxInfo;
    if (0u == chObj->deiCtxInfo.numFld) {
        return FALSE;
    }
    return ((TRUE == ci.isTnrMode) || ((TRUE == ci.isDeinterlacing) && isAppN1(hObj))) ? TRUE : FALSE;
}

Int32 jorvMdrvDeiHqCheckFldBufs(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiChObj *chObj,
                                const Jorv_DeiCtxBuf *buf)
{
    if (!jorvMdrvDeiHqUsesFldBuf(hObj, chObj)) {
        return TRLX_SOK;
    }
    const Jorv_DeiCtxInfo &need = chObj->deiCtxInfo;
    for (UInt32 i = 0u; (i < need.numFld) && (i < JORV_DEI_MAX_CTX_FLD_BUF); i++) {
        /* The hardware reads and writes them whole. */
        const UInt32 a = Jorv_ptrToAddr(buf->fldBuf[i]);
        if ((0u == a) || (0u != (a & 15u)) || !Jorv_hostMemIsValid(a, need.fldBufSize)) {
            JORV_ERRPRINT("EBADARGS: field buffer %d missing, not aligned or not in shared memory\n",
                          static_cast<int>(i));
            return TRLX_EBADARGS;
        }
    }
    return TRLX_SOK;
}

/* Field-buffer rotation of a noise-reduction channel; always 0. */
static Int32 jorvMdrvDeiRotateTnrBuf(JorvMdrv_DeiChObj *chObj)
{
    const UInt32 numFld = chObj->deiCtxInfo.numFld;
    if (0u == numFld) {
        return TRLX_SOK;
    }
    /* The previous pair and the output pair swap every request. */
    const UInt32 numPrevFld = chObj->deiCoreCtxInfo.numPrevFld;
    chObj->fldIdx = (0u == chObj->fldIdx) ? numPrevFld : 0u;
    (void)takeFields(chObj, chObj->fldIdx % numFld, 0u, 0u);
    giveWriteDescs(chObj);
    return TRLX_SOK;
}

/* Context rotation of a deinterlaced channel in the application-managed
 * mode: fid is the current field's, fldN_1 the host's N-1 field. */
static Int32 jorvMdrvDeiRotateCtxBufMode1(JorvMdrv_DeiChObj *chObj, UInt32 fid, const TRLX_Frame *fldN_1)
{
    JORV_assert(NULL != fldN_1);
    const Jcore_DeiCtxInfo &ci = chObj->deiCoreCtxInfo;
    const Jorv_DeiCtxInfo &need = chObj->deiCtxInfo;
    Jcore_DeiUpdateContext &b = chObj->deiCoreCtxBuf;
    const Bool hold = (TRUE == chObj->dontRotateCtxBuf) ? TRUE : FALSE;
    if (!hold) {
        chObj->fldIdx = stepBack(chObj->fldIdx, need.numFld);
        chObj->mvIdx = stepBack(chObj->mvIdx, need.numMv);
        chObj->mvstmIdx = stepBack(chObj->mvstmIdx, need.numMvstm);
    }
    /* The N-1 field has the other parity than the current one (top under a
     * bottom field); the older fields alternate from there. */
    const UInt32 n1Fid = (TRLX_FID_BOTTOM == fid) ? 0u : 1u;
    if (0u != ci.numPrevFld) {
        b.prevInBuf[0][0] = fldN_1->addr[0][0];
        b.prevInBuf[0][1] = fldN_1->addr[0][1];
        b.prevInFid[0] = n1Fid;
    }
    if (0u != need.numFld) {
        (void)takeFields(chObj, chObj->fldIdx % need.numFld, 1u, 1u - n1Fid);
    }
    takeVectors(chObj->deiCtxBuf.mvBuf, need.numMv, chObj->mvIdx, n1Fid, ci.numMvIn, ci.numMvOut, b.mvInBuf,
                b.mvInFid, JCORE_DEI_MAX_MV_IN, &b.mvOutBuf);
    takeVectors(chObj->deiCtxBuf.mvstmBuf, need.numMvstm, chObj->mvstmIdx, n1Fid, ci.numMvstmIn, ci.numMvstmOut,
                b.mvstmInBuf, b.mvstmInFid, JCORE_DEI_MAX_MVSTM_IN + 1u, &b.mvstmOutBuf);
    /* Previous field 1 is what output 0 wrote last time: its compressed
     * sizes as read back at that completion. */
    for (UInt32 p = 0u; p < 2u; p++) {
        if (TRUE != chObj->chPrms.comprEnable) {
            b.frameSize[1][p] = 0u;
            b.transferSize[1][p] = 0u;
        } else if (!hold) {
            b.frameSize[1][p] = chObj->curOutFrmSize[0][p];
            b.transferSize[1][p] = chObj->curOutTxSize[0][p];
        }
    }
    giveWriteDescs(chObj);
    b.prevFldState = chObj->prevFldState;
    if (chObj->prevFldState <= ci.numPrevFld) {
        if (0u == chObj->prevFldState) {
            memset(b.dcomprEnable, 0, sizeof(b.dcomprEnable));
            if (!hold) {
                chObj->prevFldState += 2u;
            }
        } else if (!hold) {
            for (UInt32 i = 1u; (i < chObj->prevFldState) && (i < JCORE_DEI_MAX_PREV_FLD); i++) {
                b.dcomprEnable[i] = chObj->chPrms.comprEnable;
            }
            chObj->prevFldState++;
        }
    }
    chObj->dontRotateCtxBuf = FALSE;
    return TRLX_SOK;
}

Int32 jorvMdrvDeiHqCtxStep(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, const JorvMdrv_DeiQueueObj *qObj,
                           UInt32 frmCnt, Bool *done)
{
    *done = FALSE;
    const Jcore_DeiCtxInfo &ci = chObj->deiCoreCtxInfo;
    if (TRUE == ci.isTnrMode) {
        const Int32 st = jorvMdrvDeiRotateTnrBuf(chObj);
        if (TRLX_SOK != st) {
            JORV_ERRPRINT("Error rotating context buffers in TNR mode!\n");
        }
        return st;
    }
    if ((TRUE != ci.isDeinterlacing) || !isAppN1(hObj)) {
        return TRLX_SOK;
    }
    TRLX_Frame *inFrm = qObj->inList.frames[frmCnt];
    JORV_assert((frmCnt < qObj->fldN1List.numFrames));
    JORV_assert((NULL != qObj->fldN1List.frames[frmCnt]));
    /* The host's N-1 field as read when the request came; the core gets
     * what was checked. */
    const TRLX_Frame &n1 = hObj->bldFldN1;
    if (!n1FieldOk(chObj, &n1)) {
        JORV_ERRPRINT("EBADARGS: N-1 field of channel %d: planes missing, not aligned or not in shared memory\n",
                      static_cast<int>(chObj->chNum));
        return TRLX_EBADARGS;
    }
    Int32 st = jorvMdrvDeiRotateCtxBufMode1(chObj, hObj->bldFrm[0].fid, &n1);
    if (TRLX_SOK != st) {
        JORV_ERRPRINT("Error rotating context buffers in normal DEI mode!\n");
        return st;
    }
    /* The host keeps its N-1 field itself, so the driver holds no field: the
     * input goes back at the next completion, and the field FIFO would only
     * put its own previous fields over the ones just given. */
    st = JorvUtils_quePut(&chObj->agedCtxFieldQ, inFrm, 0);
    if (0 != st) {
        JORV_ERRPRINT("Could not put aged fields into channels Q");
        return st;
    }
    *done = TRUE;
    return TRLX_SOK;
}

void jorvMdrvDeiExtractComprSize(JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiQueueObj *qObj)
{
    /* The channels the build used: the host's records may say otherwise
     * by now. */
    const UInt32 numFrames = qObj->inList.numFrames;
    for (UInt32 i = 0u; (i < numFrames) && (i < JORV_M2M_DEI_MAX_CH_PER_INST); i++) {
        const UInt32 chNum = qObj->chNum[i];
        if (chNum >= hObj->numCh) {
            JORV_ERRPRINT("Invalid channel number\n");
            return;
        }
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[chNum];
        const UInt32 numOut = (chObj->deiCoreCtxInfo.numCurFldOut < JORVMDRV_DEI_MAX_CUR_OUT)
                                  ? chObj->deiCoreCtxInfo.numCurFldOut
                                  : JORVMDRV_DEI_MAX_CUR_OUT;
        if (0u == numOut) {
            continue;
        }
        for (UInt32 f = 0u; f < numOut; f++) {
            UInt32 *frmSize = chObj->curOutFrmSize[f];
            UInt32 *txSize = chObj->curOutTxSize[f];
            for (UInt32 p = 0u; p < 2u; p++) {
                UInt32 *wr = static_cast<UInt32 *>(chObj->curOutWriteDesc[f][p]);
                frmSize[p] = 0u;
                txSize[p] = 0u;
                if ((TRUE != chObj->chPrms.comprEnable) || (NULL == wr)) {
                    continue;
                }
                /* The written-back outbound descriptor: transfer size at
                 * byte 0x4, compressed frame size at byte 0x10. */
                txSize[p] = wr[1];
                frmSize[p] = wr[4];
                if (frmSize[p] != txSize[p]) {
                    JORV_ERRPRINT("Compressed frame size and transfer size does not match!!\n");
                }
                /* What no write-back leaves: the next read sees it. */
                memset(wr, 0xFF, JORVMDRV_DEI_DATA_DESC_SIZE);
            }
            if ((TRUE != chObj->chPrms.comprEnable) || (0u == chObj->prevFldState)) {
                continue;
            }
            const UInt32 fldBufSize = chObj->deiCtxInfo.fldBufSize;
            const Bool lumaOk = sizesValid(frmSize[0], txSize[0], fldBufSize);
            const Bool chromaOk = sizesValid(frmSize[1], txSize[1], fldBufSize);
            if (!lumaOk) {
                frmSize[0] = frmSize[1];
                txSize[0] = txSize[1];
            }
            if (!chromaOk) {
                frmSize[1] = frmSize[0];
                txSize[1] = txSize[0];
            }
            if (!lumaOk && !chromaOk) {
                /* Nothing usable was written: the next request keeps the
                 * context where it stands. */
                chObj->dontRotateCtxBuf = TRUE;
            }
        }
    }
}
