/*
 * Memory-to-memory deinterlacer driver, controls: context information and
 * buffers, the advanced deinterlacer and scaler settings, stop (the held
 * fields handed back), the coefficient and lazy-loading commands.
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

/* ----------------------------------------------------------- control */

static_assert(sizeof(Jorv_DeiRdWrAdvCfg) == JORV_M2M_DEI_ADV_CFG_SIZE, "the family's advanced record size");

namespace {

Bool hasDeinterlacer(const JorvMdrv_DeiHandleObj *hObj)
{
    const UInt32 id = hObj->instObj->drvInstId;
    return ((3u == id) || (4u == id) || (5u == id)) ? FALSE : TRUE;
}

Int32 notForInstance()
{
    JORV_ERRPRINT("IOCTL not supported for this instance\n");
    return TRLX_EUNSUPPORTED_CMD;
}

/* The checks every context command makes, in their order. */
Int32 ctxCheck(const JorvMdrv_DeiHandleObj *hObj, const void *args, UInt32 chNum)
{
    if (!hasDeinterlacer(hObj)) {
        return notForInstance();
    }
    if (NULL == args) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number\n");
        return TRLX_EOUT_OF_RANGE;
    }
    return TRLX_SOK;
}

Int32 getCtxInfo(JorvMdrv_DeiHandleObj *hObj, void *args)
{
    Jorv_DeiCtxInfo info = {};
    Int32 status = ctxCheck(hObj, args, 0u);
    if ((TRLX_SOK == status) && (TRLX_SOK != JorvMdrv_readArgsRec(&info, args))) {
        status = TRLX_EBADARGS;
    }
    if (TRLX_SOK == status) {
        status = ctxCheck(hObj, args, info.channelNum);
    }
    if (TRLX_SOK != status) {
        return status;
    }
    const JorvMdrv_DeiChObj *chObj = hObj->chObjs[info.channelNum];
    info = chObj->deiCtxInfo;
    if (!jorvMdrvDeiHqUsesFldBuf(hObj, chObj)) {
        /* The previous fields are the host's own input fields. */
        info.numFld = 0u;
        info.fldBufSize = 0u;
    }
    return JorvMdrv_writeArgsRec(args, info);
}

/* Requests of the handle waiting or in the hardware: none, or the
 * context-buffer command is refused (printed by the caller after any mask). */
Int32 ctxBufIdle(JorvMdrv_DeiHandleObj *hObj, UInt32 *unprocessed)
{
    *unprocessed = jorvMdrvDeiUnprocessed(hObj);
    return (0u != *unprocessed) ? TRLX_EAGAIN : TRLX_SOK;
}

void ctxBufBusy(const char *what, UInt32 unprocessed)
{
    JORV_ERRPRINT("Can't %s context buffers when %d request are pending!!", what, static_cast<int>(unprocessed));
}

/* The record of a context-buffer command, read once into *buf. Checked
 * with interrupts on: under the instance's lock no request of the handle
 * can arrive meanwhile. */
Int32 ctxBufCheck(JorvMdrv_DeiHandleObj *hObj, const void *args, Jorv_DeiCtxBuf *buf, const char *what)
{
    if (!hasDeinterlacer(hObj)) {
        return notForInstance();
    }
    if ((NULL == args) || (TRLX_SOK != JorvMdrv_readArgsRec(buf, args))) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    Int32 status = TRLX_SOK;
    if (buf->channelNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number\n");
        status = TRLX_EOUT_OF_RANGE;
    }
    UInt32 unprocessed = 0u;
    if (TRLX_SOK != ctxBufIdle(hObj, &unprocessed)) {
        ctxBufBusy(what, unprocessed);
        status = TRLX_EAGAIN;
    }
    return status;
}

Int32 setCtxBuf(JorvMdrv_DeiHandleObj *hObj, const void *args)
{
    Jorv_DeiCtxBuf buf;
    Int32 status = ctxBufCheck(hObj, args, &buf, "set");
    if (TRLX_SOK != status) {
        return status;
    }
    JorvMdrv_DeiChObj *chObj = hObj->chObjs[buf.channelNum];
    const Jorv_DeiCtxInfo &need = chObj->deiCtxInfo;
    for (UInt32 i = 0u; i < need.numMv; i++) {
        /* The hardware reads and writes them whole: aligned and in host memory. */
        if ((NULL == buf.mvBuf[i]) || (0u != (Jorv_ptrToAddr(buf.mvBuf[i]) & 15u)) ||
            !Jorv_hostMemIsValid(Jorv_ptrToAddr(buf.mvBuf[i]), need.mvBufSize)) {
            JORV_ERRPRINT("MV buffer NULL pointer\n");
            return TRLX_EBADARGS;
        }
    }
    for (UInt32 i = 0u; i < need.numMvstm; i++) {
        if ((NULL == buf.mvstmBuf[i]) || (0u != (Jorv_ptrToAddr(buf.mvstmBuf[i]) & 15u)) ||
            !Jorv_hostMemIsValid(Jorv_ptrToAddr(buf.mvstmBuf[i]), need.mvstmBufSize)) {
            JORV_ERRPRINT("MV buffer NULL pointer\n");
            return TRLX_EBADARGS;
        }
    }
    status = jorvMdrvDeiHqCheckFldBufs(hObj, chObj, &buf);
    if (TRLX_SOK != status) {
        return status;
    }
    /* Taken over with interrupts masked, a request's build reads them. */
    UInt32 unprocessed = 0u;
    {
        Tarnos_MaskLock mask;
        status = ctxBufIdle(hObj, &unprocessed);
        if (TRLX_SOK == status) {
            chObj->deiCtxBuf = buf;
            chObj->isDeiCtxBufSet = TRUE;
        }
    }
    if (TRLX_SOK != status) {
        ctxBufBusy("set", unprocessed);
    }
    return status;
}

Int32 getCtxBuf(JorvMdrv_DeiHandleObj *hObj, void *args)
{
    Jorv_DeiCtxBuf buf;
    const Int32 status = ctxBufCheck(hObj, args, &buf, "get");
    if (TRLX_SOK != status) {
        return status;
    }
    JorvMdrv_DeiChObj *chObj = hObj->chObjs[buf.channelNum];
    if (TRLX_SOK != JorvMdrv_writeArgsRec(args, chObj->deiCtxBuf)) {
        return TRLX_EBADARGS;
    }
    /* Given back with interrupts masked, as they were taken over. */
    Tarnos_MaskLock mask;
    chObj->isDeiCtxBufSet = FALSE;
    const Jorv_DeiCtxInfo &need = chObj->deiCtxInfo;
    for (UInt32 i = 0u; (i < need.numFld) && (i < JORV_DEI_MAX_CTX_FLD_BUF); i++) {
        chObj->deiCtxBuf.fldBuf[i] = NULL;
    }
    for (UInt32 i = 0u; (i < need.numMv) && (i < JORV_DEI_MAX_CTX_MV_BUF); i++) {
        chObj->deiCtxBuf.mvBuf[i] = NULL;
    }
    for (UInt32 i = 0u; (i < need.numMvstm) && (i < JORV_DEI_MAX_CTX_MVSTM_BUF); i++) {
        chObj->deiCtxBuf.mvstmBuf[i] = NULL;
    }
    Jcore_DeiUpdateContext &b = chObj->deiCoreCtxBuf;
    memset(b.prevInBuf, 0, sizeof(b.prevInBuf));
    memset(b.curOutBuf, 0, sizeof(b.curOutBuf));
    memset(b.mvInBuf, 0, sizeof(b.mvInBuf));
    b.mvOutBuf = NULL;
    memset(b.mvstmInBuf, 0, sizeof(b.mvstmInBuf));
    b.mvstmOutBuf = NULL;
    return TRLX_SOK;
}

/* Whether the module makes a frame of twice the lines of an advanced
 * record's picture (its rule for the height it programs). */
Bool advDoubles(const Jorv_DeiRdWrAdvCfg &a)
{
    return ((JORV_SF_INTERLACED == a.scanFormat) && (1u != a.bypass)) ? TRUE : FALSE;
}

/* The deinterlacer's advanced settings of one channel (hq: the
 * high-quality kind). */
Int32 deiAdvCfg(JorvMdrv_DeiHandleObj *hObj, Ptr args, Bool write, Bool hq)
{
    /* The core sees the driver's copy of the record (the high-quality one
     * is one word); a read answers in the record. */
    union {
        Jorv_DeiRdWrAdvCfg dei;
        UInt32 chNum;
    } rec;
    const UInt32 size = hq ? JORV_M2M_DEIHQ_ADV_CFG_SIZE : JORV_M2M_DEI_ADV_CFG_SIZE;
    static_assert(sizeof(rec) >= JORV_M2M_DEI_ADV_CFG_SIZE, "the record fits the copy");
    memset(&rec, 0, sizeof(rec));
    Int32 status = ctxCheck(hObj, args, 0u);
    if ((TRLX_SOK == status) && (TRLX_SOK != JorvMdrv_readArgs(&rec, args, size))) {
        JORV_ERRPRINT("EBADARGS: record 0x%08x is not in shared memory\n", static_cast<unsigned>(Jorv_ptrToAddr(args)));
        status = TRLX_EBADARGS;
    }
    if (TRLX_SOK == status) {
        status = ctxCheck(hObj, args, rec.chNum);
    }
    if (TRLX_SOK != status) {
        return status;
    }
    const UInt32 chNum = rec.chNum;
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    const Jcore_Ops *ops = instObj->coreOps[JORVMDRV_DEI_DEI_CORE_IDX];
    Jcore_Handle core = hObj->coreHandle[JORVMDRV_DEI_DEI_CORE_IDX];
    Jcore_Property prop;
    Int32 st = ops->getProperty(core, &prop);
    if (TRLX_SOK != st) {
        JORV_ERRPRINT("Could not get DEI core property\n");
        return st;
    }
    if ((prop.name != (hq ? JCORE_TYPE_DEI_HQ : JCORE_TYPE_DEI)) ||
        (TRUE != instObj->isCoreReq[JORVMDRV_DEI_DEI_CORE_IDX]) || (NULL == ops->control)) {
        return notForInstance();
    }
    if (write && !hq) {
        /* The buffers are checked for the frame the module makes of the
         * channel's input: a write keeps its size and its deinterlacing
         * (the descriptors fetch that input, its previous fields or none). */
        Jorv_DeiRdWrAdvCfg now;
        memset(&now, 0, sizeof(now));
        now.chNum = chNum;
        st = ops->control(core, JCORE_CMD_GET_DEI_ADV_CFG, &now);
        if (TRLX_SOK != st) {
            return st;
        }
        if ((now.width != rec.dei.width) || (now.height != rec.dei.height) ||
            (advDoubles(now) != advDoubles(rec.dei))) {
            JORV_ERRPRINT("EINVALID_PARAMS: an advanced write keeps the frame %d x %d (%s)\n", static_cast<int>(now.width),
                          static_cast<int>(now.height), (TRUE == advDoubles(now)) ? "deinterlaced" : "as it comes");
            return TRLX_EINVALID_PARAMS;
        }
    }
    const UInt32 cmd = hq ? (write ? JCORE_CMD_SET_DEIHQ_ADV_CFG : JCORE_CMD_GET_DEIHQ_ADV_CFG)
                          : (write ? JCORE_CMD_SET_DEI_ADV_CFG : JCORE_CMD_GET_DEI_ADV_CFG);
    st = ops->control(core, cmd, &rec);
    if (TRLX_SOK != st) {
        if (hq) {
            JORV_ERRPRINT("Get DEIHQ Adv IOCTL failed\n");
        } else {
            JORV_ERRPRINT("Get DEI Adv IOCTL failed\n");
        }
        return st;
    }
    if (write) {
        st = ops->programReg(core, chNum, &hObj->chObjs[chNum]->coreDescMem[0][JORVMDRV_DEI_DEI_CORE_IDX]);
    } else {
        st = JorvMdrv_writeArgs(args, &rec, size);
    }
    return st;
}

/* Hands back the fields the channels hold as context (and those aged and
 * not yet returned), in one list that the host collects like a finished
 * request; requests still waiting come back unprocessed. Nothing goes back
 * while the hardware may still read it: while a request runs the stop is
 * refused and holds the waiting ones (the next request or stop finds them
 * in the order sent). Under the instance's lock. */
Int32 stop(JorvMdrv_DeiHandleObj *hObj)
{
    JorvMdrv_ReqHandle *rh = &hObj->reqs;
    if (0u != JorvMdrv_reqOutstanding(rh)) {
        JorvMdrv_reqHold(rh);
    }
    {
        Tarnos_MaskLock mask;
        if (0u != rh->setBusy) {
            /* A request of the handle is in the hardware: its fields are in use. */
            return TRLX_EAGAIN;
        }
    }
    (void)JorvMdrv_reqStopWaiting(rh); /* stopped before they ran: send them again */
    /* One stop list at a time: it is the handle's single tempFrameList. */
    if ((NULL != hObj->stopReq) && (TRUE == JorvMdrv_reqIsFinished(rh, hObj->stopReq))) {
        JORV_ERRPRINT("Stop list not collected yet\n");
        return TRLX_EAGAIN;
    }
    hObj->stopReq = NULL;
    Bool held = FALSE;
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        if (jorvMdrvDeiCtxFieldsHeld(hObj->chObjs[ch])) {
            held = TRUE;
        }
    }
    if (!held) {
        return TRLX_SOK;
    }
    JorvMdrv_Req *req = JorvMdrv_reqTake(rh);
    if (NULL == req) {
        return TRLX_EAGAIN;
    }
    jorvMdrvDeiQObjOf(req)->qObjType = JORVMDRV_QOBJ_TYPE_FRAMES;
    TRLX_FrameList &list = hObj->tempFrameList;
    memset(&list, 0, sizeof(list));
    UInt32 n = 0u;
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
        /* Aged fields first (the oldest), then the held ones newest first. */
        Ptr field = NULL;
        while (0 == JorvUtils_queGet(&chObj->agedCtxFieldQ, &field, 1u, 0)) {
            JORV_assert(n < TRLX_MAX_TRLV_FRAME_PTR);
            list.frames[n++] = static_cast<TRLX_Frame *>(field);
        }
        if (TRUE != chObj->isCtxFieldInit) {
            continue;
        }
        chObj->isCtxFieldInit = FALSE;
        /* A started FIFO holds a frame in every place; the places its first
         * frame was copied into carry an age above 2 and are skipped, so each
         * frame goes back once. */
        for (JorvMdrv_DeiCtxBufObj &e : chObj->ctxFieldFifo) {
            JORV_assert(NULL != e.fieldCtxBuf);
            if (e.tth <= 2u) {
                JORV_assert(n < TRLX_MAX_TRLV_FRAME_PTR);
                list.frames[n++] = e.fieldCtxBuf;
            }
            e.fieldCtxBuf = NULL;
            e.tth = 0u;
        }
        for (UInt32 i = 0u; (i < chObj->deiCoreCtxInfo.numPrevFld) && (i < JCORE_DEI_MAX_PREV_FLD); i++) {
            chObj->deiCoreCtxBuf.prevInBuf[i][0] = NULL;
            chObj->deiCoreCtxBuf.prevInBuf[i][1] = NULL;
            chObj->deiCoreCtxBuf.prevInFid[i] = 0u;
        }
    }
    list.numFrames = n;
    memset(&req->procList, 0, sizeof(req->procList));
    req->procList.inFrameList[0] = &list;
    req->procList.numInLists = 1u;
    req->procList.numOutLists = 0u;
    /* Counted, so that delete waits until the host has collected it. */
    hObj->stopReq = req;
    JorvMdrv_reqDeliver(rh, req);
    return TRLX_SOK;
}

Int32 setScCoeff(JorvMdrv_DeiHandleObj *hObj, const void *args)
{
    Jorv_ScCoeffParams p;
    if ((NULL == args) || (TRLX_SOK != JorvMdrv_readArgsRec(&p, args))) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* The core loads the driver's copy of the host's coefficients. */
    Jorv_ScCoeff coeff;
    const Jorv_ScCoeff *hostCoeff = p.coeffPtr;
    if (!JorvMdrv_readOptRec(hostCoeff, &coeff, &p.coeffPtr)) {
        JORV_ERRPRINT("EBADARGS: coefficients at 0x%08x are not in shared memory\n",
                      static_cast<unsigned>(Jorv_ptrToAddr(hostCoeff)));
        return TRLX_EBADARGS;
    }
    return jorvMdrvDeiSetScCoeffIoctl(hObj, p.scalarId, p.hScalingSet, p.vScalingSet,
                                      const_cast<Jorv_ScCoeff *>(p.coeffPtr));
}

Int32 setLazyLoading(JorvMdrv_DeiHandleObj *hObj, const void *args)
{
    Jorv_ScLazyLoadingParams p;
    if ((NULL == args) || (TRLX_SOK != JorvMdrv_readArgsRec(&p, args))) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* Checked before anything is stored. */
    if ((p.scalarId >= JORV_M2M_DEI_SCALAR_ID_MAX) || (p.enableLazyLoading > 1u) || (p.enableFilterSelect > 1u)) {
        JORV_ERRPRINT("EINVALID_PARAMS: lazy loading %d / %d for scalar %d\n", static_cast<int>(p.enableLazyLoading),
                      static_cast<int>(p.enableFilterSelect), static_cast<int>(p.scalarId));
        return TRLX_EINVALID_PARAMS;
    }
    if ((TRUE == p.enableLazyLoading) && (TRUE != p.enableFilterSelect)) {
        JORV_ERRPRINT("enableFilterSelect must be set to TRUE if enableLazyLoading is TRUE for the scalar!\n");
        return TRLX_EBADARGS;
    }
    JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    const UInt32 lazyChanged = (instObj->enableLazyLoading[p.scalarId] != p.enableLazyLoading) ? TRUE : FALSE;
    const UInt32 filtChanged = (instObj->enableFilterSelect[p.scalarId] != p.enableFilterSelect) ? TRUE : FALSE;
    instObj->enableLazyLoading[p.scalarId] = p.enableLazyLoading;
    instObj->enableFilterSelect[p.scalarId] = p.enableFilterSelect;
    if ((TRUE != lazyChanged) && (TRUE != filtChanged)) {
        return TRLX_SOK;
    }
    const Int32 st = jorvMdrvDeiModifyLazyLoadingCfg(hObj, p.scalarId, lazyChanged, filtChanged);
    if (TRLX_SOK != st) {
        JORV_ERRPRINT("Failed to modify lazy loading config!\n");
    }
    return st;
}

Int32 scAdvCfg(JorvMdrv_DeiHandleObj *hObj, void *args, Bool write)
{
    if (NULL == args) {
        JORV_ERRPRINT("NULL pointer\n");
        return TRLX_EBADARGS;
    }
    /* The core sees the driver's copy. */
    JorvMdrv_ScAdvCopy copy;
    if (TRLX_SOK != JorvMdrv_readScAdvCfg(&copy, args)) {
        return TRLX_EBADARGS;
    }
    if (copy.rec.chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const UInt32 core = jorvMdrvDeiScCore(hObj, copy.rec.scalarId);
    if (JORVMDRV_DEI_NO_SCALER == core) {
        JORV_ERRPRINT("Invalid Scalar ID\n");
        return TRLX_EINVALID_PARAMS;
    }
    const Jcore_Ops *ops = hObj->instObj->coreOps[core];
    if (NULL == ops->control) {
        return notForInstance();
    }
    Jcore_ScCfgParams cfg;
    memset(&cfg, 0, sizeof(cfg));
    cfg.chNum = copy.rec.chNum;
    cfg.scAdvCfg = &copy.rec.scAdvCfg;
    cfg.descMem = &hObj->chObjs[copy.rec.chNum]->coreDescMem[0][core];
    const Int32 st = ops->control(hObj->coreHandle[core], write ? JCORE_CMD_SET_SC_ADV_CFG : JCORE_CMD_GET_SC_ADV_CFG,
                                  &cfg);
    if (TRLX_SOK != st) {
        if (write) {
            JORV_ERRPRINT("Set SC Adv IOCTL failed\n");
        } else {
            JORV_ERRPRINT("Get SC Adv IOCTL failed\n");
        }
        return st;
    }
    if (!write) {
        JorvMdrv_answerScAdvCfg(&copy, args);
    }
    return st;
}

/* The commands, under the instance's lock. */
Int32 control(JorvMdrv_DeiHandleObj *hObj, UInt32 cmd, Ptr cmdArgs)
{
    switch (cmd) {
    case TRLX_CMD_STOP:
        return stop(hObj);
    case JORV_CMD_SET_SC_COEFF:
        return setScCoeff(hObj, cmdArgs);
    case JORV_CMD_SET_SC_LAZY_LOADING:
        return setLazyLoading(hObj, cmdArgs);
    case JORV_M2M_CMD_READ_SC_ADV_CFG:
        return scAdvCfg(hObj, cmdArgs, FALSE);
    case JORV_M2M_CMD_WRITE_SC_ADV_CFG:
        return scAdvCfg(hObj, cmdArgs, TRUE);
    case JORV_CMD_GET_DEI_CTX_INFO:
        return getCtxInfo(hObj, cmdArgs);
    case JORV_CMD_SET_DEI_CTX_BUF:
        return setCtxBuf(hObj, cmdArgs);
    case JORV_CMD_GET_DEI_CTX_BUF:
        return getCtxBuf(hObj, cmdArgs);
    case JORV_M2M_CMD_READ_DEI_ADV_CFG:
        return deiAdvCfg(hObj, cmdArgs, FALSE, FALSE);
    case JORV_M2M_CMD_WRITE_DEI_ADV_CFG:
        return deiAdvCfg(hObj, cmdArgs, TRUE, FALSE);
    case JORV_M2M_CMD_READ_DEIHQ_ADV_CFG:
        return deiAdvCfg(hObj, cmdArgs, FALSE, TRUE);
    case JORV_M2M_CMD_WRITE_DEIHQ_ADV_CFG:
        return deiAdvCfg(hObj, cmdArgs, TRUE, TRUE);
    default:
        JORV_ERRPRINT("UNSUPPORTED_CMD: IOCTL (%d) not supported\n", static_cast<int>(cmd));
        return TRLX_EUNSUPPORTED_CMD;
    }
}

} // namespace

Int32 JorvMdrv_deiControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    (void)cmdStatusArgs;
    JorvMdrv_DeiHandleObj *hObj = jorvMdrvDeiHandleOf(handle);
    if (NULL == hObj) {
        JORV_ERRPRINT("EBADARGS: not a handle of the driver\n");
        return TRLX_EBADARGS;
    }
    (void)Semaphore_pend(hObj->instObj->instSem, TARNOS_WAIT_FOREVER);
    const Int32 st = control(hObj, cmd, cmdArgs);
    Semaphore_post(hObj->instObj->instSem);
    return st;
}

