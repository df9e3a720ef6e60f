/*
 * Video display driver: instance objects, path-core configuration,
 * descriptor memory and its hand-over to the display controller, start and
 * stop, run-time parameters, layouts and the per-frame buffer exchange.
 */
#include "drivers/display/src/jorv_displayPriv.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "core/src/jcore_bp.h"
#include "core/src/jcore_dei.h"
#include "core/src/jcore_sec.h"
#include "drivers/display/src/jorv_dispShared.h"

/* The instance table; coreOps is written by the initialisation stage. */
JorvDdrv_InitPrms displayDrvInitPrms[JORVDDRV_NUM_INST] = {
    {JORV_DISP_INST_BP0, JRM_RESOURCE_BP0_PATH, DC_NODE_BP0, 0U, NULL},
    {JORV_DISP_INST_BP1, JRM_RESOURCE_BP1_PATH, DC_NODE_BP1, 1U, NULL},
    {JORV_DISP_INST_SEC1, JRM_RESOURCE_SEC1_PATH, DC_NODE_SEC1, 1U, NULL},
    {JORV_DISP_INST_DEI, JRM_RESOURCE_PRI_VIDEO_PATH, DC_NODE_PRI, 0U, NULL},
};

JorvDdrv_InstObj JorvDdrvInstObjects[JORVDDRV_NUM_INST_OBJS];
static_assert(sizeof(Jorv_MultiWinParams) == JORV_DISP_MULTI_WIN_PARAMS_SIZE, "layout request record size");

namespace {

void mustSucceed(Int32 status)
{
    JORV_assert((TRLX_SOK == status));
    (void)status;
}

const TRLX_ModeInfo &modeOf(const JorvDdrv_InstObj *instObj) { return instObj->dcPathInfo.modeInfo.mInfo; }

UInt32 even(UInt32 v) { return v & ~1U; }
UInt32 mult4(UInt32 v) { return v & ~3U; }

void setScanHandling(JorvDdrv_InstObj *instObj, UInt32 scanFormat)
{
    const Bool prog = (TRLX_SF_PROGRESSIVE == scanFormat) ? TRUE : FALSE;
    instObj->bmObj.isProgressive = prog;
    instObj->bmObj.numPrgmedFrm = prog ? 2U : 1U;
}

/* The planes a secondary or deinterlacer channel reads: the interleaved
 * 4:2:2 formats have one, the semi-planar ones two. */
UInt32 planesOf(UInt32 dataFormat) { return (dataFormat <= TRLX_DF_YUV422I_VYUY) ? 1U : 2U; }

void setScanOut(JorvDdrv_InstObj *instObj, const TRLX_Format &fmt, UInt32 planes, UInt32 field1Row)
{
    instObj->scanFmt = fmt;
    instObj->scanPlanes = planes;
    instObj->field1Row = field1Row;
}

/* ------------------------------------------------------ core configuration */

Int32 jorvDdrvConfigDeiCore(JorvDdrv_InstObj *instObj, const TRLX_Format *fmt)
{
    const Jcore_Ops *ops = instObj->coreOps;
    JORV_assert((NULL != ops->setParams));
    JORV_assert((NULL != ops->getParams));
    Jcore_DeiParams p;
    Int32 status = ops->getParams(instObj->coreHandle, 0U, &p);
    if (TRLX_SOK != status) {
        JORVDDRV_PRIV_PRINT("DEI core get params failed\n");
        return status;
    }
    const TRLX_ModeInfo &mode = modeOf(instObj);
    if (NULL == fmt) {
        p.frameWidth = mode.width;
        p.tarWidth = mode.width;
        p.fmt.width = mode.width;
        p.fmt.pitch[0] = mode.width;
        p.fmt.pitch[1] = mode.width;
        p.frameHeight = mode.height;
        p.tarHeight = mode.height;
        p.fmt.height = mode.height;
        p.startX = 0U;
        p.startY = 0U;
        p.secScanFmt = mode.scanFormat;
        p.fmt.scanFormat = mode.scanFormat;
        p.memType = instObj->memType;
        const UInt32 merged = (TRLX_SF_PROGRESSIVE != mode.scanFormat) ? TRUE : FALSE;
        for (UInt32 &m : p.fmt.fieldMerged) {
            m = merged;
        }
        p.fmt.dataFormat = TRLX_DF_YUV420SP_UV;
    } else {
        const Jorv_DeiDispParams &d = instObj->deiDispParams;
        p.frameWidth = (TRUE == d.scEnable) ? d.fmt.width : d.scTarWidth;
        p.frameHeight = (TRUE == d.scEnable) ? d.fmt.height : d.scTarHeight;
        /* A picture larger than its frame has no centred position. */
        if ((fmt->width > p.frameWidth) || (fmt->height > p.frameHeight)) {
            JORVDDRV_PRIV_PRINT("INVALID_PARAMS: format larger than the deinterlacer frame\n");
            return TRLX_EINVALID_PARAMS;
        }
        p.tarWidth = d.scTarWidth;
        p.tarHeight = d.scTarHeight;
        p.secScanFmt = mode.scanFormat;
        p.drnEnable = d.drnEnable;
        p.memType = instObj->memType;
        p.scCfg = d.scCfg;
        p.cropCfg = d.deiCropCfg;
        p.fmt = *fmt;
        p.startX = even((p.frameWidth - fmt->width) / 2U);
        const UInt32 dy = (p.frameHeight - fmt->height) / 2U;
        p.startY = ((TRLX_SF_INTERLACED == fmt->scanFormat) && (TRLX_DF_YUV420SP_UV == fmt->dataFormat)) ? mult4(dy)
                                                                                                            : even(dy);
    }
    status = ops->setParams(instObj->coreHandle, 0U, &p);
    if (TRLX_SOK != status) {
        JORVDDRV_PRIV_PRINT("DEI Core set params failed\n");
        return status;
    }
    setScanHandling(instObj, p.fmt.scanFormat);
    /* Deinterlacing reads both fields from the first row. */
    setScanOut(instObj, p.fmt, planesOf(p.fmt.dataFormat), (1U == p.deiCfg.bypass) ? TRUE : FALSE);
    return TRLX_SOK;
}

Int32 jorvDdrvConfigBpSecCore(JorvDdrv_InstObj *instObj, const TRLX_Format *fmt, Jcore_Name name)
{
    const Jcore_Ops *ops = instObj->coreOps;
    JORV_assert((NULL != ops->getFormat));
    JORV_assert((NULL != ops->setFormat));
    Jcore_Format r;
    Int32 status = ops->getFormat(instObj->coreHandle, 0U, &r);
    if (TRLX_SOK != status) {
        JORVDDRV_PRIV_PRINT("BP/SEC core get format failed\n");
        return status;
    }
    const TRLX_ModeInfo &mode = modeOf(instObj);
    r.frameWidth = mode.width;
    r.frameHeight = mode.height;
    r.memType = instObj->memType;
    r.secScanFmt = mode.scanFormat;
    if (NULL == fmt) {
        r.startX = 0U;
        r.startY = 0U;
        r.fmt.width = mode.width;
        r.fmt.height = mode.height;
        r.fmt.scanFormat = mode.scanFormat;
        const UInt32 merged = (TRLX_SF_PROGRESSIVE != mode.scanFormat) ? TRUE : FALSE;
        for (UInt32 &m : r.fmt.fieldMerged) {
            m = merged;
        }
        if (r.fmt.dataFormat <= TRLX_DF_YUV422I_VYUY) {
            r.fmt.pitch[0] = 2U * mode.width;
        } else {
            r.fmt.pitch[0] = mode.width;
            r.fmt.pitch[1] = mode.width;
        }
    } else {
        /* The set-format command keeps the format within the mode. Centring
         * follows the new format. */
        r.startX = even((mode.width - fmt->width) / 2U);
        const UInt32 dy = (mode.height - fmt->height) / 2U;
        r.startY = ((TRLX_SF_INTERLACED == fmt->scanFormat) && (TRLX_DF_YUV420SP_UV == fmt->dataFormat)) ? mult4(dy)
                                                                                                            : even(dy);
        r.fmt = *fmt;
    }
    status = ops->setFormat(instObj->coreHandle, 0U, &r);
    if (TRLX_SOK != status) {
        JORVDDRV_PRIV_PRINT("BP/SEC core set format failed\n");
        return status;
    }
    setScanHandling(instObj, r.fmt.scanFormat);
    /* The bypass path reads the first plane only. */
    setScanOut(instObj, r.fmt, (JCORE_TYPE_BP == name) ? 1U : planesOf(r.fmt.dataFormat), TRUE);
    return TRLX_SOK;
}

Bool isDeiCore(const JorvDdrv_InstObj *instObj, Jcore_Name *name)
{
    JORV_assert((NULL != instObj->coreOps->getProperty));
    Jcore_Property prop;
    mustSucceed(instObj->coreOps->getProperty(instObj->coreHandle, &prop));
    *name = prop.name;
    return ((JCORE_TYPE_DEI_HQ == prop.name) || (JCORE_TYPE_DEI == prop.name)) ? TRUE : FALSE;
}

/* Walks one block of a set: its data descriptors (after the abort slots). */
Ptr sliceBlock(UInt8 *cursor, UInt32 numAbort, Ptr *abortSlot, Ptr *descs, UInt32 numDesc, Dc_DescInfo *dc,
               UInt32 set, UInt32 blk)
{
    dc->descAddr[set][blk] = cursor;
    dc->descSize[set][blk] = 16U * numAbort + 32U * numDesc + 16U;
    if ((NULL != abortSlot) && (numAbort > 0U)) {
        *abortSlot = cursor;
        for (UInt32 i = 0U; i < numAbort; i++) {
            JorvHal_vpdmaCreateDummyDesc(cursor);
            cursor += 16U;
        }
    }
    for (UInt32 i = 0U; i < numDesc; i++) {
        descs[i] = cursor;
        cursor += 32U;
    }
    dc->rldDescAddr[set][blk] = cursor;
    return cursor + 16U;
}

/* The entry index of the memory object. */
UInt32 memIdxOf(const JorvDdrv_InstObj *instObj, const JorvDdrv_MemObj *m)
{
    return static_cast<UInt32>(m - instObj->memObj);
}

} // namespace

/* --------------------------------------------------------------- init */

Int32 jorvDdrvPrivInit(void)
{
    for (JorvDdrv_InstObj &obj : JorvDdrvInstObjects) {
        obj.freeQ = NULL;
        obj.state.isInit = FALSE;
        obj.instSem = NULL;
    }
    for (UInt32 i = 0U; i < JORVDDRV_NUM_INST; i++) {
        const JorvDdrv_InitPrms *initPrms = &displayDrvInitPrms[i];
        JorvDdrv_InstObj &obj = JorvDdrvInstObjects[i];
        JORV_assert((NULL != initPrms->coreOps));
        obj.freeQ = JorvUtils_createQ();
        if (NULL == obj.freeQ) {
            JORVDDRV_PRIV_PRINT("Queue creation failed!!\n");
            (void)jorvDdrvPrivDeInit();
            return TRLX_EALLOC;
        }
        for (JorvDdrv_QueObj &q : obj.qObjPool) {
            JorvUtils_queue(obj.freeQ, &q.qElem, &q);
        }
        obj.instSem = Semaphore_create(1, NULL);
        if (NULL == obj.instSem) {
            JORVDDRV_PRIV_PRINT("Instance semaphore create failed!!\n");
            (void)jorvDdrvPrivDeInit();
            return TRLX_EALLOC;
        }
        obj.drvInstId = initPrms->drvInstId;
        obj.resrcId = initPrms->resrcId;
        obj.dcNodeNum = initPrms->dcNodeNum;
        obj.coreInstId = initPrms->coreInstId;
        obj.coreOps = initPrms->coreOps;
        obj.state.isOpened = FALSE;
        obj.state.isStarted = FALSE;
        obj.state.isMultiWinMode = FALSE;
        obj.state.isInit = TRUE;
    }
    return TRLX_SOK;
}

Int32 jorvDdrvPrivDeInit(void)
{
    for (JorvDdrv_InstObj &obj : JorvDdrvInstObjects) {
        obj.state.isInit = FALSE;
        obj.drvInstId = 0U;
        if (NULL != obj.instSem) {
            Semaphore_delete(&obj.instSem);
            obj.instSem = NULL;
        }
        if (NULL != obj.freeQ) {
            while (NULL != JorvUtils_dequeue(obj.freeQ)) {
            }
            (void)JorvUtils_deleteQ(obj.freeQ);
            obj.freeQ = NULL;
        }
    }
    return TRLX_SOK;
}

/* ------------------------------------------------- core and descriptors */

Int32 jorvDdrvConfigCore(JorvDdrv_InstObj *instObj, const TRLX_Format *fmt)
{
    JORV_assert((NULL != instObj->coreOps->getProperty));
    Jcore_Property prop;
    const Int32 status = instObj->coreOps->getProperty(instObj->coreHandle, &prop);
    if (TRLX_SOK != status) {
        JORVDDRV_PRIV_PRINT("Could not get core property\n");
        return status;
    }
    if ((JCORE_TYPE_DEI_HQ == prop.name) || (JCORE_TYPE_DEI == prop.name)) {
        return jorvDdrvConfigDeiCore(instObj, fmt);
    }
    return jorvDdrvConfigBpSecCore(instObj, fmt, prop.name);
}

Int32 jorvDrvAllocSliceCoreMem(JorvDdrv_InstObj *instObj, JorvDdrv_MemObj *memObj)
{
    const Jcore_Ops *ops = instObj->coreOps;
    JORV_assert((NULL != ops->getDescInfo) && (NULL != ops->programDesc) && (NULL == memObj->descMem));
    memObj->descMem = NULL;
    memObj->descMemSize = 0U;
    Jcore_DescInfo info;
    Int32 status = ops->getDescInfo(instObj->coreHandle, 0U, memObj->coreLayoutId, &info);
    if (TRLX_SOK != status) {
        JORVDDRV_PRIV_PRINT("Core get desc info failed\n");
        (void)jorvDrvFreeCoreMem(instObj, memObj);
        return status;
    }
    const UInt32 ni = info.numInDataDesc;
    const UInt32 no = info.numOutDataDesc;
    const UInt32 nw = info.numMultiWinDataDesc;
    const UInt32 nk = info.numChannels;
    JORV_assert((ni <= JORVDDRV_MAX_IN_DESC) && (no <= JORVDDRV_MAX_OUT_DESC) && (nw <= JORVDDRV_MAX_MOSAIC_DESC) &&
                (nk <= JORVDDRV_MAX_ABORT_DESC) && (0U == info.nonShadowOvlySize));
    memObj->numAbortCh = nk;
    for (UInt32 i = 0U; i < nk; i++) {
        memObj->abortCh[i] = info.socChNum[i];
    }
    const Bool hasOut = ((no > 0U) || (nk > 0U)) ? TRUE : FALSE;
    const UInt32 setSize = (hasOut ? (16U * nk + 32U * no + 16U) : 0U) + ((ni > 0U) ? (32U * ni + 16U) : 0U) +
                           ((nw > 0U) ? (32U * nw + 16U) : 0U);
    memObj->descMem = JorvUtils_allocDescMem(2U * setSize, 16U);
    if (NULL == memObj->descMem) {
        JORVDDRV_PRIV_PRINT("Could not allocate descrioptor!\n");
        (void)jorvDrvFreeCoreMem(instObj, memObj);
        return TRLX_EALLOC;
    }
    memObj->descMemSize = 2U * setSize;
    JORV_assert((ni < JCORE_MAX_IN_DESC) && (no < JCORE_MAX_OUT_DESC) && (nw < JCORE_MAX_MULTI_WIN_DESC));
    UInt8 *cursor = static_cast<UInt8 *>(memObj->descMem);
    Dc_DescInfo *dc = &memObj->dcDescInfo;
    for (UInt32 set = 0U; set < JORVDDRV_NUM_DESC_SET; set++) {
        Jcore_DescMem *cd = &memObj->coreDescMem[set];
        memObj->abortDesc[set] = NULL;
        if (hasOut) {
            cursor = static_cast<UInt8 *>(
                sliceBlock(cursor, nk, &memObj->abortDesc[set], cd->outDataDesc, no, dc, set, JORVDDRV_BLK_OUT));
        }
        if (ni > 0U) {
            cursor = static_cast<UInt8 *>(sliceBlock(cursor, 0U, NULL, cd->inDataDesc, ni, dc, set, JORVDDRV_BLK_IN));
        }
        if (nw > 0U) {
            cursor = static_cast<UInt8 *>(
                sliceBlock(cursor, 0U, NULL, cd->multiWinDataDesc, nw, dc, set, JORVDDRV_BLK_MOSAIC));
        }
        cd->shadowOvlyMem = NULL;
        cd->nonShadowOvlyMem = NULL;
        cd->coeffOvlyMem = NULL;
        status = ops->programDesc(instObj->coreHandle, 0U, memObj->coreLayoutId, cd);
        if (TRLX_SOK != status) {
            JORVDDRV_PRIV_PRINT("Core program descriptor memory failed\n");
            (void)jorvDrvFreeCoreMem(instObj, memObj);
            return status;
        }
    }
    return TRLX_SOK;
}

Int32 jorvDrvFreeCoreMem(JorvDdrv_InstObj *instObj, JorvDdrv_MemObj *memObj)
{
    JORV_assert((NULL != instObj) && (NULL != memObj));
    memset(memObj->coreDescMem, 0, sizeof(memObj->coreDescMem));
    memset(&memObj->dcDescInfo, 0, sizeof(memObj->dcDescInfo));
    memObj->abortDesc[0] = NULL;
    memObj->abortDesc[1] = NULL;
    if (NULL != memObj->descMem) {
        (void)JorvUtils_freeDescMem(memObj->descMem, memObj->descMemSize);
        memObj->descMem = NULL;
        memObj->descMemSize = 0U;
    }
    return TRLX_SOK;
}

Int32 jorvDdrvConfigDctrl(JorvDdrv_InstObj *instObj)
{
    JORV_assert((NULL != instObj->coreOps->programReg));
    JorvDdrv_MemObj *memObj = &instObj->memObj[instObj->curMemIdx];
    const Dc_RtConfig rtCfg = instObj->vcompRtCfg;
    Int32 status = Dc_setInputFrameSize(instObj->dcHandle, &rtCfg);
    if (TRLX_SOK != status) {
        JORVDDRV_PRIV_PRINT("Set input frame size failed\n");
        return status;
    }
    const Bool single = (TRUE != instObj->state.isMultiWinMode) ? TRUE : FALSE;
    if (single) {
        JORV_assert((JORVDDRV_NON_MOSAIC_MEM_IDX == instObj->curMemIdx));
        status = jorvDrvAllocSliceCoreMem(instObj, memObj);
        if (TRLX_SOK != status) {
            JORVDDRV_PRIV_PRINT("Alloc and slice core memory failed\n");
            return status;
        }
    } else {
        JORV_assert((JORVDDRV_NON_MOSAIC_MEM_IDX != instObj->curMemIdx));
    }
    status = Dc_setDescMem(instObj->dcHandle, &memObj->dcDescInfo);
    const Bool handedOver = (TRLX_SOK == status) ? TRUE : FALSE;
    if (!handedOver) {
        JORVDDRV_PRIV_PRINT("Set DCTRL descriptor memory failed\n");
    } else {
        status = instObj->coreOps->programReg(instObj->coreHandle, 0U, NULL);
        if (TRLX_SOK != status) {
            JORVDDRV_PRIV_PRINT("Core program register failed\n");
        }
    }
    if (TRLX_SOK != status) {
        if (single) {
            (void)jorvDrvFreeCoreMem(instObj, memObj);
        }
        if (handedOver) {
            mustSucceed(Dc_clrDescMem(instObj->dcHandle));
        }
        return status;
    }
    instObj->setMemIdx[0] = instObj->curMemIdx;
    instObj->setMemIdx[1] = instObj->curMemIdx;
    return TRLX_SOK;
}

Int32 jorvDdrvDeConfigDctrl(JorvDdrv_InstObj *instObj)
{
    if (TRLX_SOK != Dc_clrDescMem(instObj->dcHandle)) {
        JORVDDRV_PRIV_PRINT("Clear DCTRL descriptor memory failed\n");
    }
    const Int32 status = jorvDrvFreeCoreMem(instObj, &instObj->memObj[JORVDDRV_NON_MOSAIC_MEM_IDX]);
    if (TRLX_SOK != status) {
        JORVDDRV_PRIV_PRINT("Free descriptor memory failed\n");
    }
    instObj->setMemIdx[0] = instObj->curMemIdx;
    instObj->setMemIdx[1] = instObj->curMemIdx;
    return status;
}

/* ------------------------------------------------------ run-time params */

Int32 jorvDdrvReadRtParams(Ptr hostCfg, const TRLX_FrameList *hostList, const TRLX_FrameList *list,
                           JorvDdrv_RtCopy *copy, const Jorv_DispRtParams **out)
{
    *out = NULL;
    if (NULL == hostCfg) {
        return TRLX_SOK;
    }
    /* The list and its frames are read in the same activation: a run-time
     * record laid over one of them is refused before it is read. */
    const auto overList = [hostList, list](const void *rec, UInt32 size) {
        const void *one[1] = {rec};
        if (TRUE != Jorv_hostRecordsApart(one, 1U, size, hostList, static_cast<UInt32>(sizeof(TRLX_FrameList)),
                                          FALSE)) {
            return TRUE;
        }
        const UInt32 n = (NULL == list) ? 0U
                         : (list->numFrames < TRLX_MAX_TRLV_FRAME_PTR) ? list->numFrames
                                                                       : TRLX_MAX_TRLV_FRAME_PTR;
        for (UInt32 i = 0U; i < n; i++) {
            if (TRUE != Jorv_hostRecordsApart(one, 1U, size, list->frames[i],
                                              static_cast<UInt32>(sizeof(TRLX_Frame)), FALSE)) {
                return TRUE;
            }
        }
        return FALSE;
    };
    Jorv_DispRtParams &rt = copy->rt;
    if (TRUE == overList(hostCfg, static_cast<UInt32>(sizeof(rt)))) {
        JORVDDRV_PRIV_PRINT("EBADARGS: run-time parameters laid over the frame list or a frame\n");
        return TRLX_EBADARGS;
    }
    if (TRLX_SOK != Jorv_hostReadRec(&rt, hostCfg)) {
        JORVDDRV_PRIV_PRINT("EBADARGS: run-time parameters not in shared memory\n");
        return TRLX_EBADARGS;
    }
    /* Each named record once; the copy's pointer then names the copy. A
     * record named twice is copied from its first read; one laid over
     * another record read here (the run-time record itself included) is
     * refused, so that no host byte is read twice. */
    struct Read {
        UInt32 addr;
        UInt32 size;
        const void *copy;
    };
    Read reads[6] = {{Jorv_ptrToAddr(hostCfg), static_cast<UInt32>(sizeof(rt)), &rt}};
    UInt32 numReads = 1U;
    Bool ok = TRUE;
    const auto take = [&ok, &reads, &numReads, &overList](auto *&ptr, auto *dst) {
        if ((NULL == ptr) || (TRUE != ok)) {
            return;
        }
        const UInt32 addr = Jorv_ptrToAddr(ptr);
        const UInt32 size = static_cast<UInt32>(sizeof(*dst));
        if (TRUE == overList(ptr, size)) {
            ok = FALSE;
            return;
        }
        const Read *same = NULL;
        for (UInt32 i = 0U; i < numReads; i++) {
            const UInt64 end = static_cast<UInt64>(addr) + size;
            const UInt64 endI = static_cast<UInt64>(reads[i].addr) + reads[i].size;
            if ((addr == reads[i].addr) && (size == reads[i].size) && (0U != i)) {
                same = &reads[i];
            } else if ((addr < endI) && (reads[i].addr < end)) {
                ok = FALSE;
                return;
            }
        }
        if (NULL != same) {
            memcpy(dst, same->copy, size);
        } else {
            ok = (TRLX_SOK == Jorv_hostReadRec(dst, ptr)) ? TRUE : FALSE;
            reads[numReads++] = {addr, size, dst};
        }
        ptr = dst;
    };
    take(rt.layoutId, &copy->layoutId);
    take(rt.vcompCropCfg, &copy->vcompCrop);
    take(rt.vcompPosCfg, &copy->vcompPos);
    take(rt.inFrmPrms, &copy->inFrm);
    take(rt.vpdmaPosCfg, &copy->vpdmaPos);
    if (TRUE != ok) {
        JORVDDRV_PRIV_PRINT("EBADARGS: run-time record not in shared memory or laid over another\n");
        return TRLX_EBADARGS;
    }
    *out = &rt;
    return TRLX_SOK;
}

Int32 jorvDdrvUpdateRtParams(JorvDdrv_InstObj *instObj, const Jorv_DispRtParams *rtPrms, UInt32 descSet)
{
    JORV_assert((descSet < JORVDDRV_NUM_DESC_SET));
    const Bool hasVcomp =
        ((TRUE == instObj->dcPathInfo.isMainVcompAvail) || (TRUE == instObj->dcPathInfo.isAuxVcompAvail)) ? TRUE
                                                                                                           : FALSE;
    Int32 status = TRLX_SOK;
    Bool applyLayout = FALSE;
    Bool sendVcomp = FALSE;
    if (NULL == rtPrms) {
        if (TRUE == instObj->isDescDirty[descSet]) {
            applyLayout = TRUE;
            sendVcomp = hasVcomp;
        }
    } else {
        if (NULL != rtPrms->layoutId) {
            JorvDdrv_MemObj *m = jorvDdrvGetMemObjForLayoutId(instObj, rtPrms->layoutId->layoutId);
            if (NULL == m) {
                JORVDDRV_PRINT("Invalid layout ID\n");
                status = TRLX_EINVALID_PARAMS;
            } else {
                instObj->curMemIdx = memIdxOf(instObj, m);
                instObj->state.isMultiWinMode = TRUE;
                applyLayout = TRUE;
            }
        }
        Dc_RtConfig &c = instObj->vcompRtCfg;
        if (NULL != rtPrms->vcompCropCfg) {
            const Jorv_CropConfig crop = *rtPrms->vcompCropCfg;
            c.cropStartX = static_cast<UInt16>(crop.cropStartX);
            c.cropStartY = static_cast<UInt16>(crop.cropStartY);
            c.cropWidth = static_cast<UInt16>(crop.cropWidth);
            c.cropHeight = static_cast<UInt16>(crop.cropHeight);
            sendVcomp = TRUE;
        }
        if (NULL != rtPrms->vcompPosCfg) {
            const Jorv_PosConfig pos = *rtPrms->vcompPosCfg;
            c.outCropStartX = static_cast<UInt16>(pos.startX);
            c.outCropStartY = static_cast<UInt16>(pos.startY);
            sendVcomp = TRUE;
        }
    }
    if ((TRLX_SOK == status) && (TRUE == instObj->state.isStarted)) {
        if (applyLayout) {
            const JorvDdrv_MemObj &m = instObj->memObj[instObj->curMemIdx];
            Dc_UpdateDescInfo upd;
            for (UInt32 b = 0U; b < DLM_MAX_DESC_BLOCKS; b++) {
                upd.descAddr[b] = m.dcDescInfo.descAddr[descSet][b];
                upd.descSize[b] = m.dcDescInfo.descSize[descSet][b];
                upd.rldDescAddr[b] = m.dcDescInfo.rldDescAddr[descSet][b];
            }
            status = Dc_updateDescMem(instObj->dcHandle, descSet, &upd);
            if (TRLX_SOK != status) {
                JORVDDRV_PRINT("Update DCTRL descriptor memory failed\n");
            } else {
                instObj->setMemIdx[descSet] = instObj->curMemIdx;
            }
        }
        if ((TRLX_SOK == status) && sendVcomp) {
            if (hasVcomp) {
                status = Dc_setRtConfig(instObj->dcHandle, descSet, DC_RTCONFIGMODULE_VCOMP, &instObj->vcompRtCfg);
                if (TRLX_SOK != status) {
                    JORVDDRV_PRINT("Update DCTRL VCOMP runtime parameter failed\n");
                }
            } else {
                JORVDDRV_PRINT("VCOMP not available in this path. Ignoring runtime params\n");
            }
        }
        if (TRLX_SOK == status) {
            status = jorvDdrvUpdateCoreRtParams(instObj, rtPrms, descSet);
        }
    }
    if (TRLX_SOK == status) {
        if (NULL != rtPrms) {
            instObj->isDescDirty[0] = TRUE;
            instObj->isDescDirty[1] = TRUE;
        }
        instObj->isDescDirty[descSet] = FALSE;
    }
    return status;
}

Int32 jorvDdrvUpdateCoreRtParams(JorvDdrv_InstObj *instObj, const Jorv_DispRtParams *rtPrms, UInt32 descSet)
{
    JORV_assert((descSet < JORVDDRV_NUM_DESC_SET));
    if (TRUE == instObj->state.isMultiWinMode) {
        return TRLX_SOK;
    }
    if ((NULL == rtPrms) && (TRUE != instObj->isDescDirty[descSet])) {
        return TRLX_SOK;
    }
    JORV_assert((NULL != instObj->coreOps->updateRtMem));
    Jcore_Name name;
    const Bool dei = isDeiCore(instObj, &name);
    Jcore_DeiRtParams deiRt = {};
    Jcore_BpRtParams bpRt = {};
    Jcore_SecRtParams secRt = {};
    const void *rec = NULL;
    const Char *kind = "SEC";
    /* The records are the driver's copies: what the core applies is what
     * the scan-out check then measures buffers by. */
    Jorv_FrameParams inFrm;
    Jorv_PosConfig pos;
    Jorv_FrameParams *inFrmPrms = NULL;
    Jorv_PosConfig *posCfg = NULL;
    if (NULL != rtPrms) {
        if (NULL != rtPrms->inFrmPrms) {
            memcpy(&inFrm, rtPrms->inFrmPrms, sizeof(inFrm));
            inFrmPrms = &inFrm;
        }
        if (NULL != rtPrms->vpdmaPosCfg) {
            memcpy(&pos, rtPrms->vpdmaPosCfg, sizeof(pos));
            posCfg = &pos;
        }
        if (dei) {
            deiRt.inFrmPrms = inFrmPrms;
            deiRt.posCfg = posCfg;
            rec = &deiRt;
        } else if (JCORE_TYPE_BP == name) {
            bpRt.inFrmPrms = inFrmPrms;
            bpRt.posCfg = posCfg;
            rec = &bpRt;
        } else {
            secRt.inFrmPrms = inFrmPrms;
            secRt.posCfg = posCfg;
            rec = &secRt;
        }
    }
    if (dei) {
        kind = "DEI";
    } else if (JCORE_TYPE_BP == name) {
        kind = "BP";
    }
    const Int32 status = instObj->coreOps->updateRtMem(
        instObj->coreHandle, &instObj->memObj[instObj->curMemIdx].coreDescMem[descSet], 0U, rec, 0U);
    if (TRLX_SOK != status) {
        JORVDDRV_PRIV_PRINT("Could not update runtime desc for %s core!\n", kind);
    } else if (NULL != inFrmPrms) {
        instObj->scanFmt.width = inFrm.width;
        instObj->scanFmt.height = inFrm.height;
        for (UInt32 p = 0U; p < TRLX_MAX_PLANES; p++) {
            instObj->scanFmt.pitch[p] = inFrm.pitch[p];
        }
    }
    return status;
}

/* ------------------------------------------------------------ start, stop */

namespace {

/* One door copy of a list's frames into local (the instance's mosaic
 * scratch, or single), checked for what the list is shown with: the windows
 * of the layout (mosaic), else the picture of inFrm (NULL: the format in
 * force). What the core then programs is what was checked. Only the
 * instance's start or its per-frame callback (never both at once) takes its
 * frames, so nothing is masked. */
Bool takeFrames(JorvDdrv_InstObj *instObj, const TRLX_FrameList *list, Bool mosaic, UInt32 coreLayoutId,
                const Jorv_FrameParams *inFrm, TRLX_FrameList *local, TRLX_Frame *single)
{
    *local = *list;
    if (TRUE == mosaic) {
        if ((TRUE != jorvDdrvCopyFrames(local, instObj->mosaicFrames, JORVDDRV_MAX_FRAMES)) ||
            (TRUE != jorvDdrvMosaicBufsOk(instObj, coreLayoutId, local))) {
            JORVDDRV_PRINT("EBADARGS: window buffers not aligned or not in shared memory\n");
            return FALSE;
        }
        return TRUE;
    }
    if ((TRLX_SOK != Jorv_hostReadFrame(single, list->frames[0])) ||
        (TRUE != jorvDdrvScanOutBufsOk(instObj, single, inFrm))) {
        JORVDDRV_PRINT("EBADARGS: frame buffers not aligned or not in shared memory\n");
        return FALSE;
    }
    local->frames[0] = single;
    return TRUE;
}

/* The taken frames' buffer addresses into one set, for the layout in
 * force. */
Int32 programFrames(JorvDdrv_InstObj *instObj, TRLX_FrameList *local, UInt32 set, UInt32 fid)
{
    const JorvDdrv_MemObj &m = instObj->memObj[instObj->curMemIdx];
    if (TRUE == instObj->state.isMultiWinMode) {
        JORV_assert((NULL != instObj->coreOps->updateMultiDesc));
        UInt32 frmConsumed = 0U;
        return instObj->coreOps->updateMultiDesc(instObj->coreHandle, m.coreLayoutId, &m.coreDescMem[set], local,
                                                 fid, 0U, &frmConsumed);
    }
    JORV_assert((NULL != instObj->coreOps->updateDesc));
    return instObj->coreOps->updateDesc(instObj->coreHandle, &m.coreDescMem[set], local->frames[0], fid);
}

/* Buffer addresses of the list into one set, with the layout and picture
 * in force. */
Int32 writeBuffers(JorvDdrv_InstObj *instObj, JorvDdrv_QueObj *qObj, UInt32 set, UInt32 fid)
{
    TRLX_FrameList local;
    TRLX_Frame single;
    if (TRUE != takeFrames(instObj, &qObj->frameList, instObj->state.isMultiWinMode,
                           instObj->memObj[instObj->curMemIdx].coreLayoutId, NULL, &local, &single)) {
        return TRLX_EBADARGS;
    }
    return programFrames(instObj, &local, set, fid);
}

/* Run-time parameters and buffer addresses of the list into one set. The
 * buffers are checked for the list's own parameters before any of them is
 * applied: a list refused at its turn changes nothing of the set. */
Int32 programSet(JorvDdrv_InstObj *instObj, JorvDdrv_QueObj *qObj, UInt32 set, UInt32 fid)
{
    JorvDdrv_RtCopy rt;
    const Jorv_DispRtParams *rtPrms = NULL;
    Int32 status = jorvDdrvReadRtParams(qObj->frameList.perListCfg, NULL, &qObj->frameList, &rt, &rtPrms);
    if (TRLX_SOK != status) {
        return status;
    }
    Bool mosaic = (TRUE == instObj->state.isMultiWinMode) ? TRUE : FALSE;
    const JorvDdrv_MemObj *m = &instObj->memObj[instObj->curMemIdx];
    if ((NULL != rtPrms) && (NULL != rtPrms->layoutId)) {
        m = jorvDdrvGetMemObjForLayoutId(instObj, rtPrms->layoutId->layoutId);
        if (NULL == m) {
            JORVDDRV_PRINT("Invalid layout ID\n");
            return TRLX_EINVALID_PARAMS;
        }
        mosaic = TRUE;
    }
    /* A layout's windows have their own sizes: frame parameters size only
     * a single window. */
    const Jorv_FrameParams *inFrm = ((NULL != rtPrms) && (TRUE != mosaic)) ? rtPrms->inFrmPrms : NULL;
    TRLX_FrameList local;
    TRLX_Frame single;
    if (TRUE != takeFrames(instObj, &qObj->frameList, mosaic, m->coreLayoutId, inFrm, &local, &single)) {
        return TRLX_EBADARGS;
    }
    status = jorvDdrvUpdateRtParams(instObj, rtPrms, set);
    if (TRLX_SOK != status) {
        JORVDDRV_PRINT("Update RT params failed\n");
        return status;
    }
    return programFrames(instObj, &local, set, fid);
}

} // namespace

Int32 jorvDdrvStartIoctl(JorvDdrv_InstObj *instObj)
{
    if (TRUE == instObj->state.isStarted) {
        JORVDDRV_PRINT("IOCTL cannot be called when display is running \n");
        return TRLX_EFAIL;
    }
    if (TRLX_SOK != jorvDdrvSettleStop(instObj, TRUE)) {
        JORVDDRV_PRINT("EAGAIN: the last stop has not reached the hardware\n");
        return TRLX_EAGAIN;
    }
    JorvDdrv_BufManObj &bm = instObj->bmObj;
    instObj->displayedFrameCount = 0U;
    instObj->repeatFrameCount = 0U;
    bm.expectedSet = 0U;
    bm.fid = 0U;
    instObj->isDescDirty[0] = FALSE;
    instObj->isDescDirty[1] = FALSE;
    JorvDdrv_QueObj *first = static_cast<JorvDdrv_QueObj *>(JorvUtils_dequeue(bm.reqQ));
    if (NULL == first) {
        JORVDDRV_PRINT("ERROR: Insufficient buffers queued\n");
        return TRLX_EFAIL;
    }
    if (TRUE == bm.isProgressive) {
        bm.prgmedBuf[0] = first;
    } else {
        bm.semiPrgmedBuf = first;
    }
    Bool configured = FALSE;
    JorvDdrv_RtCopy rt;
    const Jorv_DispRtParams *rtPrms = NULL;
    Int32 status = jorvDdrvReadRtParams(first->frameList.perListCfg, NULL, &first->frameList, &rt, &rtPrms);
    if (TRLX_SOK == status) {
        status = jorvDdrvUpdateRtParams(instObj, rtPrms, 0U);
        if (TRLX_SOK != status) {
            JORVDDRV_PRINT("Update RT params failed\n");
        }
    }
    if (TRLX_SOK == status) {
        status = jorvDdrvConfigDctrl(instObj);
        if (TRLX_SOK != status) {
            JORVDDRV_PRINT("Config core memory failed\n");
        } else {
            configured = TRUE;
        }
    }
    if (TRLX_SOK == status) {
        status = jorvDdrvUpdateCoreRtParams(instObj, rtPrms, 0U);
        if (TRLX_SOK != status) {
            JORVDDRV_PRINT("Update Core RT params failed\n");
        }
    }
    if (TRLX_SOK == status) {
        JorvDdrv_MemObj &m = instObj->memObj[instObj->curMemIdx];
        UInt8 *slot = static_cast<UInt8 *>(m.abortDesc[0]);
        for (UInt32 i = 0U; (NULL != slot) && (i < m.numAbortCh); i++) {
            JorvHal_vpdmaCreateAbortCtrlDesc(slot + 16U * i, m.abortCh[i]);
        }
        status = writeBuffers(instObj, first, 0U, 0U);
        if (TRLX_SOK != status) {
            JORVDDRV_PRINT("Update buffer failed\n");
        }
    }
    if (TRLX_SOK == status) {
        instObj->state.isStarted = TRUE;
        status = Dc_startClient(instObj->dcHandle);
        /* Timed out, the start completes at the encoder's next frames: the
         * channel is started and its blocks are the hardware's. */
        if (TRLX_ETIMEOUT == status) {
            JORVDDRV_PRINT("ETIMEOUT: started; the first frame waits for the encoder\n");
            return status;
        }
        if (TRLX_SOK != status) {
            JORVDDRV_PRINT("Start client failed\n");
        }
    }
    if (TRLX_SOK != status) {
        /* The list was never shown: it goes back to the head of the queue
         * for the next start or for dequeue. */
        instObj->state.isStarted = FALSE;
        bm.prgmedBuf[0] = NULL;
        bm.prgmedBuf[1] = NULL;
        bm.semiPrgmedBuf = NULL;
        JorvUtils_queueBack(bm.reqQ, &first->qElem, first);
        if (configured) {
            mustSucceed(jorvDdrvDeConfigDctrl(instObj));
        }
    }
    return status;
}

namespace {

/* A stop that has reached the hardware: the descriptor memory freed, the
 * lists the sets held back at the head of the queue. */
Int32 finishStop(JorvDdrv_InstObj *instObj)
{
    const Int32 status = jorvDdrvDeConfigDctrl(instObj);
    if (TRLX_SOK != status) {
        JORVDDRV_PRINT("Deconfig core memory failed\n");
        return status;
    }
    Tarnos_MaskLock mask;
    JorvDdrv_QueObj *q = NULL;
    while (NULL != (q = jorvDdrvRemoveBufFromState(&instObj->bmObj, TRUE))) {
        JorvUtils_queueBack(instObj->bmObj.reqQ, &q->qElem, q);
    }
    return TRLX_SOK;
}

} // namespace

Int32 jorvDdrvSettleStop(JorvDdrv_InstObj *instObj, UInt32 wait)
{
    return JorvDdrv_settleStop(instObj->dcHandle, &instObj->state, wait, [instObj] { return finishStop(instObj); });
}

Int32 jorvDdrvStopIoctl(JorvDdrv_InstObj *instObj)
{
    /* A stop that timed out is finished by the next one. */
    if ((TRUE != instObj->state.isStarted) && (TRUE == instObj->state.isStopPending)) {
        return jorvDdrvSettleStop(instObj, TRUE);
    }
    return JorvDdrv_stopClient(instObj->dcHandle, &instObj->state, [instObj] { return finishStop(instObj); },
                               "drivers/display/src/jorv_displayPriv");
}

/* ---------------------------------------------------------------- layouts */

JorvDdrv_MemObj *jorvDdrvGetMemObjForLayoutId(JorvDdrv_InstObj *instObj, UInt32 layoutId)
{
    if (JORVDDRV_FREE_LAYOUT_ID == layoutId) {
        return NULL;
    }
    for (UInt32 i = 1U; i < JORVDDRV_NUM_MEM_OBJS; i++) {
        if (instObj->memObj[i].layoutId == layoutId) {
            return &instObj->memObj[i];
        }
    }
    return NULL;
}

Int32 jorvDdrvCreateLayoutIoctl(JorvDdrv_InstObj *instObj, const Jorv_MultiWinParams *prms, Jorv_LayoutId *id)
{
    JorvDdrv_MemObj *m = NULL;
    for (UInt32 i = 1U; i < JORVDDRV_NUM_MEM_OBJS; i++) {
        if (JORVDDRV_FREE_LAYOUT_ID == instObj->memObj[i].layoutId) {
            m = &instObj->memObj[i];
            break;
        }
    }
    if (NULL == m) {
        JORVDDRV_PRIV_PRINT("ALLOC: Allocation of memory object failed\n");
        return TRLX_EALLOC;
    }
    /* Claimed (not free) but not yet found by an id of 0..15. */
    m->layoutId = JORVDDRV_FREE_LAYOUT_ID - 1U;
    m->coreLayoutId = 0U;
    Int32 status = instObj->coreOps->createLayout(instObj->coreHandle, 0U, prms, &m->coreLayoutId);
    if (TRLX_SOK != status) {
        JORVDDRV_PRIV_PRINT("Core create layout failed\n");
    } else {
        status = jorvDrvAllocSliceCoreMem(instObj, m);
        if (TRLX_SOK != status) {
            JORVDDRV_PRIV_PRINT("Alloc and slice core memory failed\n");
            mustSucceed(instObj->coreOps->deleteLayout(instObj->coreHandle, 0U, m->coreLayoutId));
        }
    }
    if (TRLX_SOK != status) {
        m->layoutId = JORVDDRV_FREE_LAYOUT_ID;
        m->coreLayoutId = 0U;
        return status;
    }
    {
        Tarnos_MaskLock mask;
        m->layoutId = memIdxOf(instObj, m) - 1U;
    }
    id->layoutId = m->layoutId;
    return TRLX_SOK;
}

Int32 jorvDdrvDeleteLayout(JorvDdrv_InstObj *instObj, UInt32 layoutId)
{
    JorvDdrv_MemObj *m = jorvDdrvGetMemObjForLayoutId(instObj, layoutId);
    if (NULL == m) {
        JORVDDRV_PRIV_PRINT("Invalid layout ID\n");
        return TRLX_EINVALID_PARAMS;
    }
    const UInt32 idx = memIdxOf(instObj, m);
    if (TRLX_SOK != jorvDdrvSettleStop(instObj, TRUE)) {
        JORVDDRV_PRIV_PRINT("EAGAIN: the last stop has not reached the hardware\n");
        return TRLX_EAGAIN;
    }
    {
        /* Masked: the per-frame callback switches layouts and sets. */
        Tarnos_MaskLock mask;
        if (TRUE == instObj->state.isStarted) {
            if ((idx == instObj->curMemIdx) || (idx == instObj->setMemIdx[0]) || (idx == instObj->setMemIdx[1])) {
                JORVDDRV_PRIV_PRINT("Can't delete the current layout used for display\n");
                return TRLX_EINVALID_PARAMS;
            }
        } else if (idx == instObj->curMemIdx) {
            instObj->curMemIdx = JORVDDRV_NON_MOSAIC_MEM_IDX;
            instObj->state.isMultiWinMode = FALSE;
        }
        /* No lookup finds it from here on, before its memory goes. */
        m->layoutId = JORVDDRV_FREE_LAYOUT_ID - 1U;
    }
    const Int32 s1 = jorvDrvFreeCoreMem(instObj, m);
    const Int32 s2 = instObj->coreOps->deleteLayout(instObj->coreHandle, 0U, m->coreLayoutId);
    m->layoutId = JORVDDRV_FREE_LAYOUT_ID;
    m->coreLayoutId = 0U;
    return s1 | s2;
}

Int32 jorvDdrvDeleteAllLayout(JorvDdrv_InstObj *instObj)
{
    for (UInt32 i = 1U; i < JORVDDRV_NUM_MEM_OBJS; i++) {
        const UInt32 id = instObj->memObj[i].layoutId;
        if (JORVDDRV_FREE_LAYOUT_ID == id) {
            continue;
        }
        const Int32 status = jorvDdrvDeleteLayout(instObj, id);
        if (TRLX_SOK != status) {
            JORVDDRV_PRIV_PRINT("Error deleting layout ID: %u\n", static_cast<unsigned>(id));
            return status;
        }
    }
    return TRLX_SOK;
}

/* ------------------------------------------------------------- per frame */

Bool jorvDdrvScanOutBufsOk(const JorvDdrv_InstObj *instObj, const TRLX_Frame *frame, const Jorv_FrameParams *inFrm)
{
    TRLX_Format fmt = instObj->scanFmt;
    if (NULL != inFrm) {
        fmt.width = inFrm->width;
        fmt.height = inFrm->height;
        for (UInt32 p = 0U; p < TRLX_MAX_PLANES; p++) {
            fmt.pitch[p] = inFrm->pitch[p];
        }
    }
    /* The bytes of a line: two a pixel of interleaved 4:2:2, one a pixel in
     * each plane of the semi-planar formats (the chroma plane holds both
     * chroma samples of a pixel pair); any other format is measured by its
     * pitch. */
    JorvDdrv_LineBytes lb;
    for (UInt32 p = 0U; p < TRLX_MAX_PLANES; p++) {
        UInt64 bytes = fmt.pitch[p];
        if (fmt.dataFormat <= TRLX_DF_YUV422I_VYUY) {
            bytes = 2ULL * fmt.width;
        } else if ((TRLX_DF_YUV422SP_UV == fmt.dataFormat) || (TRLX_DF_YUV422SP_VU == fmt.dataFormat) ||
                   (TRLX_DF_YUV420SP_UV == fmt.dataFormat) || (TRLX_DF_YUV420SP_VU == fmt.dataFormat)) {
            bytes = fmt.width;
        }
        if (bytes > 0xFFFFFFFFULL) {
            return FALSE;
        }
        lb.bytes[p] = static_cast<UInt32>(bytes);
    }
    return JorvDdrv_scanOutPlanesOk(frame, &fmt, instObj->scanPlanes, (TRUE == instObj->field1Row) ? TRUE : FALSE,
                                    &lb);
}

Bool jorvDdrvCopyFrames(TRLX_FrameList *list, TRLX_Frame *frames, UInt32 maxFrames)
{
    if (list->numFrames > maxFrames) {
        return FALSE;
    }
    for (UInt32 i = 0U; i < list->numFrames; i++) {
        if (NULL != list->frames[i]) {
            if (TRLX_SOK != Jorv_hostReadFrame(&frames[i], list->frames[i])) {
                return FALSE;
            }
            list->frames[i] = &frames[i];
        }
    }
    return TRUE;
}

Bool jorvDdrvMosaicBufsOk(const JorvDdrv_InstObj *instObj, UInt32 coreLayoutId, const TRLX_FrameList *list)
{
    if (NULL == instObj->coreOps->control) {
        return FALSE;
    }
    /* The core's copy of each window is what it programs: the window's
     * buffer is its pitch times its lines from the frame's address (the
     * pieces the core splits a window into lie inside it). */
    Jcore_LayoutWin lw = {};
    lw.layoutId = coreLayoutId;
    do {
        if (JORV_SOK != instObj->coreOps->control(instObj->coreHandle, JCORE_CMD_GET_LAYOUT_WIN, &lw)) {
            return FALSE;
        }
        if (lw.winIdx < list->numFrames) {
            Jorv_FrameParams win = {};
            win.width = lw.winFmt.winWidth;
            win.height = lw.winFmt.winHeight;
            for (UInt32 p = 0U; p < TRLX_MAX_PLANES; p++) {
                win.pitch[p] = lw.winFmt.pitch[p];
            }
            const TRLX_Frame *frame = list->frames[lw.winIdx];
            if ((NULL == frame) || (TRUE != jorvDdrvScanOutBufsOk(instObj, frame, &win))) {
                return FALSE;
            }
        }
        lw.winIdx++;
    } while (lw.winIdx < lw.numWindows);
    return TRUE;
}

Int32 jorvDdrvStartingCb(Ptr arg, JorvHal_VpdmaFSEvent fsEvent)
{
    JorvDdrv_InstObj *instObj = static_cast<JorvDdrv_InstObj *>(arg);
    JORV_assert((NULL != instObj->coreOps->setFsEvent));
    const Int32 status = instObj->coreOps->setFsEvent(instObj->coreHandle, 0U, fsEvent, NULL);
    if (TRLX_SOK != status) {
        JORVDDRV_PRINT("Set frame start event failed\n");
    }
    return status;
}

Int32 jorvDdrvStartCb(Ptr arg)
{
    (void)arg;
    return TRLX_SOK;
}

Int32 jorvDdrvStopCb(Ptr arg)
{
    (void)arg;
    return TRLX_SOK;
}

JorvDdrv_QueObj *jorvDrvGetNextBufState(JorvDdrv_InstObj *instObj, UInt32 curSet, UInt32 nextSet, UInt32 curFid)
{
    JorvDdrv_BufManObj &bm = instObj->bmObj;
    if (TRUE == bm.isProgressive) {
        JorvDdrv_QueObj *q = static_cast<JorvDdrv_QueObj *>(JorvUtils_dequeue(bm.reqQ));
        if (NULL != q) {
            bm.prgmedBuf[nextSet] = q;
            return q;
        }
        JORV_assert((NULL != bm.prgmedBuf[curSet]));
        JorvDdrv_QueObj *result = (bm.prgmedBuf[curSet] != bm.prgmedBuf[nextSet]) ? bm.prgmedBuf[curSet] : NULL;
        bm.prgmedBuf[nextSet] = bm.prgmedBuf[curSet];
        instObj->repeatFrameCount++;
        return result;
    }
    if (0U == curFid) {
        JORV_assert((NULL != bm.semiPrgmedBuf));
        bm.prgmedBuf[0] = bm.semiPrgmedBuf;
        bm.semiPrgmedBuf = NULL;
        return bm.prgmedBuf[0];
    }
    JorvDdrv_QueObj *q = static_cast<JorvDdrv_QueObj *>(JorvUtils_dequeue(bm.reqQ));
    if (NULL != q) {
        bm.semiPrgmedBuf = q;
        return q;
    }
    bm.semiPrgmedBuf = bm.prgmedBuf[0];
    instObj->repeatFrameCount++;
    return NULL;
}

JorvDdrv_QueObj *jorvDdrvRemoveBufFromState(JorvDdrv_BufManObj *bmObj, UInt32 reverseOrder)
{
    const UInt32 idx = (TRUE == bmObj->isProgressive) ? bmObj->expectedSet : (bmObj->expectedSet / 2U);
    return JorvDdrv_removeHeldList(bmObj->prgmedBuf, bmObj->numPrgmedFrm, &bmObj->semiPrgmedBuf, idx, reverseOrder);
}

/* A list whose programming failed goes to the done queue like a completed
 * one: the opener's error record is the proxy's, not a place for lists. */
void jorvDdrvRetErrFrameList(JorvDdrv_InstObj *instObj, JorvDdrv_QueObj *qObj)
{
    JorvDdrv_returnFailedList(instObj->bmObj.doneQ, &qObj->qElem, qObj, &instObj->tdmCbPrms);
}

Int32 jorvDdrvUpdateBufIsr(UInt32 curSet, UInt32 timeStamp, Ptr arg)
{
    JorvDdrv_InstObj *instObj = static_cast<JorvDdrv_InstObj *>(arg);
    JORV_assert((curSet < JORVDDRV_NUM_DESC_SET));
    JorvDdrv_BufManObj &bm = instObj->bmObj;
    const UInt32 nextSet = (0U == curSet) ? 1U : 0U;
    const UInt32 prevSet = nextSet;
    const Bool prog = (TRUE == bm.isProgressive) ? TRUE : FALSE;
    const UInt32 curFid = prog ? 0U : curSet;
    const UInt32 nextFid = prog ? 0U : (1U - curSet);

    if (!prog && (curFid != bm.fid)) {
        JORVDDRV_PRINT("Expected field %u but getting field %u\n", static_cast<unsigned>(bm.fid),
                       static_cast<unsigned>(curFid));
    }
    if (curSet != bm.expectedSet) {
        JORVDDRV_PRINT("Expected set %u but getting set %u\n", static_cast<unsigned>(bm.expectedSet),
                       static_cast<unsigned>(curSet));
    }
    if (0U == instObj->displayedFrameCount) {
        /* The channel aborts written at start run once. */
        JorvDdrv_MemObj &m = instObj->memObj[instObj->curMemIdx];
        UInt8 *slot = static_cast<UInt8 *>(m.abortDesc[0]);
        for (UInt32 i = 0U; (NULL != slot) && (i < m.numAbortCh); i++) {
            JorvHal_vpdmaCreateDummyDesc(slot + 16U * i);
        }
    }
    JorvDdrv_QueObj *done = NULL;
    const Bool frameEnd = (prog || (0U == curFid)) ? TRUE : FALSE;
    if (frameEnd) {
        instObj->displayedFrameCount++;
        done = JorvDdrv_frameEndList(bm.prgmedBuf, bm.numPrgmedFrm, bm.semiPrgmedBuf, prog ? prevSet : 0U);
    }
    JorvDdrv_QueObj *refused = JorvDdrv_takeRefused(&bm.semiPrgmedBuf, prog, curFid);
    Int32 status = TRLX_SOK;
    JorvDdrv_QueObj *next = jorvDrvGetNextBufState(instObj, curSet, nextSet, curFid);
    if (NULL != next) {
        status = programSet(instObj, next, nextSet, nextFid);
    }
    JorvDdrv_QueObj *shown = NULL;
    Bool repeat = FALSE;
    JorvDdrv_QueObj *failed = JorvDdrv_failedTurn(bm.prgmedBuf, &bm.semiPrgmedBuf, prog, curFid, curSet, next,
                                                  (TRLX_SOK != status) ? TRUE : FALSE, refused, &done, &shown,
                                                  &repeat);
    if (TRUE == repeat) {
        instObj->repeatFrameCount++;
    }
    if ((NULL != shown) && (shown != next)) {
        /* The dropped list's copies are done with: the shown list is taken
         * afresh, whatever host bytes the two share. */
        Jorv_hostTakeBegins();
        (void)jorvDdrvUpdateRtParams(instObj, NULL, nextSet);
        if (TRLX_SOK != writeBuffers(instObj, shown, nextSet, nextFid)) {
            JORVDDRV_PRINT("Reprogramming the shown frame failed\n");
        }
    }
    /* Back to the host in the order they left the screen. */
    if (NULL != done) {
        JorvDdrv_stampFrames(&done->frameList, timeStamp);
        JorvUtils_queue(bm.doneQ, &done->qElem, done);
    }
    if (frameEnd && ((NULL != done) || (TRUE == instObj->periodicCallbackEnable)) &&
        (NULL != instObj->tdmCbPrms.tdmCbFxn)) {
        (void)instObj->tdmCbPrms.tdmCbFxn(instObj->tdmCbPrms.tdmData, NULL);
    }
    JorvDdrv_QueObj *const back[2] = {refused, failed};
    for (JorvDdrv_QueObj *q : back) {
        if (NULL != q) {
            jorvDdrvRetErrFrameList(instObj, q);
        }
    }
    bm.expectedSet = nextSet;
    if (!prog) {
        bm.fid ^= 1U;
    }
    return status;
}
