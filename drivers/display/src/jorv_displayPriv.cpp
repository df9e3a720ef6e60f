/*
 * Video display driver: instance objects, path-core configuration,
 * descriptor memory and its hand-over to the display controller, run-time
 * parameters and the lookup of a layout's memory. Start, stop, layouts and
 * the per-frame buffer exchange, which call these, are in jorv_displayRun.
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

// Entry i is filled from row i of displayDrvInitPrms by jorvDdrvPrivInit. An entry beyond the end
// of that table keeps isInit FALSE and a null queue and semaphore.
JorvDdrv_InstObj JorvDdrvInstObjects[JORVDDRV_NUM_INST_OBJS];
// A member added to or resized in Jorv_MultiWinParams that changes its size stops the build here
// until the size constant is changed with it.
static_assert(sizeof(Jorv_MultiWinParams) == JORV_DISP_MULTI_WIN_PARAMS_SIZE, "layout request record size");

namespace {

const TRLX_ModeInfo &modeOf(const JorvDdrv_InstObj *instObj) { return instObj->dcPathInfo.modeInfo.mInfo; }

// Clears bit 0, which rounds down: 319 becomes 318 and 318 stays.
UInt32 even(UInt32 v) { return v & ~1U; }
// Clears the two low bits, which rounds down to a multiple of four: 6 becomes 4 and 8 stays.
UInt32 mult4(UInt32 v) { return v & ~3U; }

// Sets how many frames count as programmed at a time: two for progressive scan, one for any other
// scan format. The configuration functions call it after the core has accepted the format, so it
// follows what the core really uses.
void setScanHandling(JorvDdrv_InstObj *instObj, UInt32 scanFormat)
{
    const Bool prog = (TRLX_SF_PROGRESSIVE == scanFormat) ? TRUE : FALSE;
    instObj->bmObj.isProgressive = prog;
    instObj->bmObj.numPrgmedFrm = prog ? 2U : 1U;
}

/* The planes a secondary or deinterlacer channel reads: the interleaved
 * 4:2:2 formats have one, the semi-planar ones two. */
UInt32 planesOf(UInt32 dataFormat) { return (dataFormat <= TRLX_DF_YUV422I_VYUY) ? 1U : 2U; }

// Keeps the format the core has accepted, for later checks of buffers against it.
// jorvDdrvUpdateCoreRtParams later replaces the width, height and pitches in scanFmt, but leaves
// the plane count and field1Row as set here.
void setScanOut(JorvDdrv_InstObj *instObj, const TRLX_Format &fmt, UInt32 planes, UInt32 field1Row)
{
    instObj->scanFmt = fmt;
    instObj->scanPlanes = planes;
    instObj->field1Row = field1Row;
}

/* ------------------------------------------------------ core configuration */

Int32 jorvDdrvConfigDeiCore(JorvDdrv_InstObj *instObj, const TRLX_Format *fmt)
{
    // The core's current parameters are read first and only some fields are replaced, so the rest,
    // such as deiCfg.bypass, go back as the core gave them. A null fmt derives the set-up from the
    // display mode; otherwise it comes from fmt and deiDispParams.
    const Jcore_Ops *ops = instObj->coreOps;
    JORV_assert((NULL != ops->setParams));
    JORV_assert((NULL != ops->getParams));
    Jcore_DeiParams p;
    Int32 status = ops->getParams(instObj->coreHandle, 0U, &p);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("DEI core get params failed\n");
        return status;
    }
    const TRLX_ModeInfo &mode = modeOf(instObj);
    // With no format given, the picture fills the mode and is not scaled: a 1920x1080 mode gives
    // 1920 for frame width, target width and both pitches. One pitch serves both planes because a
    // 4:2:0 semi-planar line takes one byte per pixel in the luma plane and as many bytes in the
    // chroma plane.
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
        // With the scaler on, the picture is placed inside the scaler's input frame, d.fmt. With
        // it off nothing resizes the frame, so it must already have the target size.
        p.frameWidth = (TRUE == d.scEnable) ? d.fmt.width : d.scTarWidth;
        p.frameHeight = (TRUE == d.scEnable) ? d.fmt.height : d.scTarHeight;
        /* A picture larger than its frame has no centred position. */
        if ((fmt->width > p.frameWidth) || (fmt->height > p.frameHeight)) {
            // The centring below subtracts unsigned values, so a width of 800 in a frame of 720
            // would wrap to a huge start position. This check has to stay ahead of it.
            JORV_ERRPRINT("INVALID_PARAMS: format larger than the deinterlacer frame\n");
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
        // Half the spare width, rounded down to an even pixel because chroma is shared by pairs of
        // pixels: a frame of 1920 and a format of 1282 give 319, then 318.
        p.startX = even((p.frameWidth - fmt->width) / 2U);
        const UInt32 dy = (p.frameHeight - fmt->height) / 2U;
        p.startY = ((TRLX_SF_INTERLACED == fmt->scanFormat) && (TRLX_DF_YUV420SP_UV == fmt->dataFormat)) ? mult4(dy)
                                                                                                            : even(dy);
    }
    status = ops->setParams(instObj->coreHandle, 0U, &p);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("DEI Core set params failed\n");
        return status;
    }
    // Reached only when the core has taken the parameters, so a refusal leaves the buffer handling
    // and the scan-out record as they were.
    setScanHandling(instObj, p.fmt.scanFormat);
    /* Deinterlacing reads both fields from the first row. */
    setScanOut(instObj, p.fmt, planesOf(p.fmt.dataFormat), (1U == p.deiCfg.bypass) ? TRUE : FALSE);
    return TRLX_SOK;
}

// Serves the bypass and secondary paths by reading the core's format, changing it and writing it
// back. With a null fmt the data format stays the one the core reports, where the deinterlacer
// function sets 4:2:0 semi-planar. The name is needed only for the plane count at the end.
Int32 jorvDdrvConfigBpSecCore(JorvDdrv_InstObj *instObj, const TRLX_Format *fmt, Jcore_Name name)
{
    const Jcore_Ops *ops = instObj->coreOps;
    JORV_assert((NULL != ops->getFormat));
    JORV_assert((NULL != ops->setFormat));
    Jcore_Format r;
    Int32 status = ops->getFormat(instObj->coreHandle, 0U, &r);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("BP/SEC core get format failed\n");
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
        // Interleaved 4:2:2 takes two bytes per pixel in a single plane, so a 1920 wide mode needs
        // a pitch of 3840; pitch[1] then keeps the core's value. The semi-planar formats take 1920
        // for both planes.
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
        // The vertical rounding follows the same rule as for the deinterlacer: a mode height of
        // 576 and a format height of 556 give 10, which becomes 8 for interlaced 4:2:0 and stays
        // 10 otherwise.
        const UInt32 dy = (mode.height - fmt->height) / 2U;
        r.startY = ((TRLX_SF_INTERLACED == fmt->scanFormat) && (TRLX_DF_YUV420SP_UV == fmt->dataFormat)) ? mult4(dy)
                                                                                                            : even(dy);
        r.fmt = *fmt;
    }
    status = ops->setFormat(instObj->coreHandle, 0U, &r);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("BP/SEC core set format failed\n");
        return status;
    }
    setScanHandling(instObj, r.fmt.scanFormat);
    /* The bypass path reads the first plane only. */
    setScanOut(instObj, r.fmt, (JCORE_TYPE_BP == name) ? 1U : planesOf(r.fmt.dataFormat), TRUE);
    return TRLX_SOK;
}

// Answers whether the core is one of the two deinterlacer types and also hands back its name, so
// the caller can tell bypass from secondary without a second query. A failed query goes to
// JorvDdrv_mustSucceed and is not reported to the caller, unlike in jorvDdrvConfigCore.
Bool isDeiCore(const JorvDdrv_InstObj *instObj, Jcore_Name *name)
{
    JORV_assert((NULL != instObj->coreOps->getProperty));
    Jcore_Property prop;
    JorvDdrv_mustSucceed(instObj->coreOps->getProperty(instObj->coreHandle, &prop));
    *name = prop.name;
    return ((JCORE_TYPE_DEI_HQ == prop.name) || (JCORE_TYPE_DEI == prop.name)) ? TRUE : FALSE;
}

/* Walks one block of a set: its data descriptors (after the abort slots). */
Ptr sliceBlock(UInt8 *cursor, UInt32 numAbort, Ptr *abortSlot, Ptr *descs, UInt32 numDesc, Dc_DescInfo *dc,
               UInt32 set, UInt32 blk)
{
    // A block holds 16-byte abort slots, then 32-byte data descriptors, then one 16-byte reload
    // descriptor. One abort slot and two data descriptors make 16 + 64 + 16 = 96 bytes, with the
    // reload descriptor at offset 80. The value returned is the start of the next block.
    dc->descAddr[set][blk] = cursor;
    dc->descSize[set][blk] = 16U * numAbort + 32U * numDesc + 16U;
    // The size above counts numAbort slots in any case, so a caller that passes no abortSlot must
    // pass a numAbort of zero, as the input and mosaic blocks do. Otherwise the recorded size and
    // the cursor would disagree.
    if ((NULL != abortSlot) && (numAbort > 0U)) {
        *abortSlot = cursor;
        // The slots lie inside the descSize handed to the controller, so they are filled with
        // dummy descriptors now and not left as raw memory.
        for (UInt32 i = 0U; i < numAbort; i++) {
            JorvHal_vpdmaCreateDummyDesc(cursor);
            cursor += 16U;
        }
    }
    for (UInt32 i = 0U; i < numDesc; i++) {
        descs[i] = cursor;
        cursor += 32U;
    }
    // Only the address of the reload descriptor is recorded; its 16 bytes are reserved here but
    // not written.
    dc->rldDescAddr[set][blk] = cursor;
    return cursor + 16U;
}

} // namespace

/* --------------------------------------------------------------- init */

Int32 jorvDdrvPrivInit(void)
{
    // The handles of all objects are cleared before anything is created. If a later row fails,
    // jorvDdrvPrivDeInit runs over the whole array and relies on null to tell what was never
    // created.
    for (JorvDdrv_InstObj &obj : JorvDdrvInstObjects) {
        obj.freeQ = NULL;
        obj.state.isInit = FALSE;
        obj.instSem = NULL;
    }
    for (UInt32 i = 0U; i < JORVDDRV_NUM_INST; i++) {
        const JorvDdrv_InitPrms *initPrms = &displayDrvInitPrms[i];
        JorvDdrv_InstObj &obj = JorvDdrvInstObjects[i];
        // The initialisation stage must have written coreOps into the table before this runs, as
        // the pointer is copied into the instance below and used from there.
        JORV_assert((NULL != initPrms->coreOps));
        obj.freeQ = JorvUtils_createQ();
        if (NULL == obj.freeQ) {
            JORV_ERRPRINT("Queue creation failed!!\n");
            (void)jorvDdrvPrivDeInit();
            return TRLX_EALLOC;
        }
        // The whole pool starts out free. The elements are members of the instance object, so
        // taking them off the queue later releases no memory.
        for (JorvDdrv_QueObj &q : obj.qObjPool) {
            JorvUtils_queue(obj.freeQ, &q.qElem, &q);
        }
        // A count of one leaves the instance free at the start: the first task to take the
        // semaphore gets it and the next one waits.
        obj.instSem = Semaphore_create(1, NULL);
        if (NULL == obj.instSem) {
            JORV_ERRPRINT("Instance semaphore create failed!!\n");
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
        // Set last, when the queue, the semaphore and the table values are in place.
        obj.state.isInit = TRUE;
    }
    return TRLX_SOK;
}

// Also the clean-up path of a failed jorvDdrvPrivInit, so it accepts objects that are only partly
// set up. Handles are set to null once released, which lets a second call pass over them.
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
            // Unlinks what is still queued so that the queue is empty when it is deleted; the loop
            // needs no body.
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
    // Chooses the configuration function by core type. Both deinterlacer types share one; any
    // other type takes the bypass and secondary route. A null fmt is passed on and means that the
    // format is derived from the display mode.
    JORV_assert((NULL != instObj->coreOps->getProperty));
    Jcore_Property prop;
    const Int32 status = instObj->coreOps->getProperty(instObj->coreHandle, &prop);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Could not get core property\n");
        return status;
    }
    if ((JCORE_TYPE_DEI_HQ == prop.name) || (JCORE_TYPE_DEI == prop.name)) {
        return jorvDdrvConfigDeiCore(instObj, fmt);
    }
    return jorvDdrvConfigBpSecCore(instObj, fmt, prop.name);
}

// Obtains the layout's descriptor counts from the core, allocates two equal descriptor sets in one
// piece, carves them into blocks and lets the core fill them in. memObj must hold no memory on
// entry and its coreLayoutId must be set. Each error return leaves memObj without memory and with
// its tables cleared.
Int32 jorvDrvAllocSliceCoreMem(JorvDdrv_InstObj *instObj, JorvDdrv_MemObj *memObj)
{
    const Jcore_Ops *ops = instObj->coreOps;
    JORV_assert((NULL != ops->getDescInfo) && (NULL != ops->programDesc) && (NULL == memObj->descMem));
    memObj->descMem = NULL;
    memObj->descMemSize = 0U;
    Jcore_DescInfo info;
    Int32 status = ops->getDescInfo(instObj->coreHandle, 0U, memObj->coreLayoutId, &info);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Core get desc info failed\n");
        (void)jorvDrvFreeCoreMem(instObj, memObj);
        return status;
    }
    const UInt32 ni = info.numInDataDesc;
    const UInt32 no = info.numOutDataDesc;
    const UInt32 nw = info.numMultiWinDataDesc;
    const UInt32 nk = info.numChannels;
    // The counts come from the core, so they are held to this driver's limits before they size or
    // index anything. nonShadowOvlySize must be zero because no overlay memory is carved out
    // below.
    JORV_assert((ni <= JORVDDRV_MAX_IN_DESC) && (no <= JORVDDRV_MAX_OUT_DESC) && (nw <= JORVDDRV_MAX_MOSAIC_DESC) &&
                (nk <= JORVDDRV_MAX_ABORT_DESC) && (0U == info.nonShadowOvlySize));
    memObj->numAbortCh = nk;
    for (UInt32 i = 0U; i < nk; i++) {
        memObj->abortCh[i] = info.socChNum[i];
    }
    // Abort slots live in the output block, so a core with channels but no output descriptors
    // still needs that block.
    const Bool hasOut = ((no > 0U) || (nk > 0U)) ? TRUE : FALSE;
    // This sum must match what sliceBlock consumes. One channel, no outputs, two inputs and no
    // mosaic give 32 bytes for the output block and 80 for the input block: 112 for a set and 224
    // for the allocation.
    const UInt32 setSize = (hasOut ? (16U * nk + 32U * no + 16U) : 0U) + ((ni > 0U) ? (32U * ni + 16U) : 0U) +
                           ((nw > 0U) ? (32U * nw + 16U) : 0U);
    // Block parts are multiples of 16 bytes, so aligning the start to 16 keeps each descriptor
    // aligned as well.
    memObj->descMem = JorvUtils_allocDescMem(2U * setSize, 16U);
    if (NULL == memObj->descMem) {
        JORV_ERRPRINT("Could not allocate descrioptor!\n");
        (void)jorvDrvFreeCoreMem(instObj, memObj);
        return TRLX_EALLOC;
    }
    memObj->descMemSize = 2U * setSize;
    // sliceBlock stores pointers into the core's descriptor arrays without checking bounds itself,
    // so the counts are checked here before the first call.
    JORV_assert((ni < JCORE_MAX_IN_DESC) && (no < JCORE_MAX_OUT_DESC) && (nw < JCORE_MAX_MULTI_WIN_DESC));
    UInt8 *cursor = static_cast<UInt8 *>(memObj->descMem);
    Dc_DescInfo *dc = &memObj->dcDescInfo;
    // The cursor runs on from one set into the next, with the blocks in the order output, input,
    // mosaic. With the 112-byte set above, the input block starts at offset 32 and the second set
    // at 112. The allocation is sized for exactly two sets.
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
        // The core writes the descriptors at the addresses just carved out, so this has to follow
        // the slicing. A failure on the second set gives up the first as well, since both share
        // one allocation.
        status = ops->programDesc(instObj->coreHandle, 0U, memObj->coreLayoutId, cd);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Core program descriptor memory failed\n");
            (void)jorvDrvFreeCoreMem(instObj, memObj);
            return status;
        }
    }
    return TRLX_SOK;
}

// Clears the address tables as well as the memory, so memObj keeps no pointer into what was
// released. It may be called when nothing was allocated; the channel list and layout ids are left
// alone.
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

// Hands the current memory object's descriptors to the display controller and then programs the
// core's registers. In single-window mode the memory is allocated here; in multi-window mode
// curMemIdx must already name a layout whose memory is ready.
Int32 jorvDdrvConfigDctrl(JorvDdrv_InstObj *instObj)
{
    JORV_assert((NULL != instObj->coreOps->programReg));
    JorvDdrv_MemObj *memObj = &instObj->memObj[instObj->curMemIdx];
    const Dc_RtConfig rtCfg = instObj->vcompRtCfg;
    Int32 status = Dc_setInputFrameSize(instObj->dcHandle, &rtCfg);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Set input frame size failed\n");
        return status;
    }
    const Bool single = (TRUE != instObj->state.isMultiWinMode) ? TRUE : FALSE;
    if (single) {
        JORV_assert((JORVDDRV_NON_MOSAIC_MEM_IDX == instObj->curMemIdx));
        status = jorvDrvAllocSliceCoreMem(instObj, memObj);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Alloc and slice core memory failed\n");
            return status;
        }
    } else {
        JORV_assert((JORVDDRV_NON_MOSAIC_MEM_IDX != instObj->curMemIdx));
    }
    status = Dc_setDescMem(instObj->dcHandle, &memObj->dcDescInfo);
    // Remembered because status is reused for the register step. The controller needs clearing
    // only if it accepted the memory.
    const Bool handedOver = (TRLX_SOK == status) ? TRUE : FALSE;
    if (!handedOver) {
        JORV_ERRPRINT("Set DCTRL descriptor memory failed\n");
    } else {
        status = instObj->coreOps->programReg(instObj->coreHandle, 0U, NULL);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Core program register failed\n");
        }
    }
    if (TRLX_SOK != status) {
        // Only single-window memory was allocated by this call. A layout's memory existed before
        // it and outlives the failure.
        if (single) {
            (void)jorvDrvFreeCoreMem(instObj, memObj);
        }
        if (handedOver) {
            JorvDdrv_mustSucceed(Dc_clrDescMem(instObj->dcHandle));
        }
        return status;
    }
    // Both descriptor sets now come from the same memory object. Later updates change one set at a
    // time, so the two entries can differ for a while.
    instObj->setMemIdx[0] = instObj->curMemIdx;
    instObj->setMemIdx[1] = instObj->curMemIdx;
    return TRLX_SOK;
}

// Takes the descriptors from the controller and releases the single-window memory, whichever
// memory object is current; layout memory stays. A failed clear is printed, while the returned
// status is that of the release.
Int32 jorvDdrvDeConfigDctrl(JorvDdrv_InstObj *instObj)
{
    if (TRLX_SOK != Dc_clrDescMem(instObj->dcHandle)) {
        JORV_ERRPRINT("Clear DCTRL descriptor memory failed\n");
    }
    const Int32 status = jorvDrvFreeCoreMem(instObj, &instObj->memObj[JORVDDRV_NON_MOSAIC_MEM_IDX]);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Free descriptor memory failed\n");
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
    // Run-time parameters are optional: null succeeds and leaves *out null, which
    // jorvDdrvUpdateRtParams takes as nothing new.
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
        // numFrames is capped at TRLX_MAX_TRLV_FRAME_PTR so that a larger count cannot lead the
        // loop past the limit of the frames array. With a null list there are no frames to
        // compare.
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
        JORV_ERRPRINT("EBADARGS: run-time parameters laid over the frame list or a frame\n");
        return TRLX_EBADARGS;
    }
    // After this read the pointers inside rt still name host records; the take calls below replace
    // them one by one.
    if (TRLX_SOK != Jorv_hostReadRec(&rt, hostCfg)) {
        JORV_ERRPRINT("EBADARGS: run-time parameters not in shared memory\n");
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
    // Six entries are enough for the run-time record and the five records it can name. One more
    // take call needs one more entry.
    Read reads[6] = {{Jorv_ptrToAddr(hostCfg), static_cast<UInt32>(sizeof(rt)), &rt}};
    UInt32 numReads = 1U;
    Bool ok = TRUE;
    const auto take = [&ok, &reads, &numReads, &overList](auto *&ptr, auto *dst) {
        // A null pointer stays null, meaning that the parameter is not given. After a failure the
        // remaining calls do nothing, so ok needs testing just once at the end.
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
            // The ends are summed in 64 bits because a 32-bit sum can wrap: 0xFFFFFFF0 plus 0x20
            // would become 0x10 and hide an overlap. The ends are exclusive, so records that
            // merely touch are accepted.
            const UInt64 end = static_cast<UInt64>(addr) + size;
            const UInt64 endI = static_cast<UInt64>(reads[i].addr) + reads[i].size;
            // Same address and same size count as one record, as when vcompPosCfg and vpdmaPosCfg
            // point to one position. Entry 0 is excluded, so a record placed on the run-time
            // record itself falls through to the overlap test and is refused.
            if ((addr == reads[i].addr) && (size == reads[i].size) && (0U != i)) {
                same = &reads[i];
            } else if ((addr < endI) && (reads[i].addr < end)) {
                ok = FALSE;
                return;
            }
        }
        if (NULL != same) {
            // Copying from the first copy gives both users identical values even if the host
            // changes the record in the meantime.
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
        JORV_ERRPRINT("EBADARGS: run-time record not in shared memory or laid over another\n");
        return TRLX_EBADARGS;
    }
    *out = &rt;
    return TRLX_SOK;
}

// Works in three steps: store the new values in the instance, pass them to the controller and core
// for descSet if the display is started, then update the dirty marks. A null rtPrms brings a set
// up to date with values that so far reached only the other set.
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
        // A set that is not dirty already holds the current values, so nothing is sent. The
        // compositor part is replayed only where the path has a compositor, which avoids the
        // message below.
        if (TRUE == instObj->isDescDirty[descSet]) {
            applyLayout = TRUE;
            sendVcomp = hasVcomp;
        }
    } else {
        if (NULL != rtPrms->layoutId) {
            JorvDdrv_MemObj *m = jorvDdrvGetMemObjForLayoutId(instObj, rtPrms->layoutId->layoutId);
            if (NULL == m) {
                JORV_ERRPRINT("Invalid layout ID\n");
                status = TRLX_EINVALID_PARAMS;
            } else {
                // Naming a layout also switches the instance to multi-window mode. From then on
                // jorvDdrvConfigDctrl expects curMemIdx to be a layout's memory and
                // jorvDdrvUpdateCoreRtParams leaves the core alone.
                instObj->curMemIdx = jorvDdrvMemIdxOf(instObj, m);
                instObj->state.isMultiWinMode = TRUE;
                applyLayout = TRUE;
            }
        }
        Dc_RtConfig &c = instObj->vcompRtCfg;
        if (NULL != rtPrms->vcompCropCfg) {
            const Jorv_CropConfig crop = *rtPrms->vcompCropCfg;
            // The casts keep 16 bits, so crop and position values must not exceed 65535.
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
    // Before the start the values are only stored; jorvDdrvConfigDctrl later picks up curMemIdx
    // and vcompRtCfg from the instance.
    if ((TRLX_SOK == status) && (TRUE == instObj->state.isStarted)) {
        if (applyLayout) {
            const JorvDdrv_MemObj &m = instObj->memObj[instObj->curMemIdx];
            Dc_UpdateDescInfo upd;
            // Only the addresses of descSet are passed on. The other set keeps its old layout
            // until a call is made for it, which its dirty mark brings about.
            for (UInt32 b = 0U; b < DLM_MAX_DESC_BLOCKS; b++) {
                upd.descAddr[b] = m.dcDescInfo.descAddr[descSet][b];
                upd.descSize[b] = m.dcDescInfo.descSize[descSet][b];
                upd.rldDescAddr[b] = m.dcDescInfo.rldDescAddr[descSet][b];
            }
            status = Dc_updateDescMem(instObj->dcHandle, descSet, &upd);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("Update DCTRL descriptor memory failed\n");
            } else {
                instObj->setMemIdx[descSet] = instObj->curMemIdx;
            }
        }
        if ((TRLX_SOK == status) && sendVcomp) {
            if (hasVcomp) {
                status = Dc_setRtConfig(instObj->dcHandle, descSet, DC_RTCONFIGMODULE_VCOMP, &instObj->vcompRtCfg);
                if (TRLX_SOK != status) {
                    JORV_ERRPRINT("Update DCTRL VCOMP runtime parameter failed\n");
                }
            } else {
                // Not treated as an error: status stays TRLX_SOK, so the core parameters of the
                // same request are still applied.
                JORV_ERRPRINT("VCOMP not available in this path. Ignoring runtime params\n");
            }
        }
        if (TRLX_SOK == status) {
            // Must come before the dirty mark of descSet is cleared below, because the called
            // function tests that mark when rtPrms is null.
            status = jorvDdrvUpdateCoreRtParams(instObj, rtPrms, descSet);
        }
    }
    if (TRLX_SOK == status) {
        // New values make both sets out of date, and the one just written is then marked current.
        // After an update through set 0, only set 1 is dirty; a later call with null for set 1
        // applies the values there and clears its mark. On failure the marks stay as they were.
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
    // In multi-window mode the core's run-time memory is not touched and the call succeeds, even
    // if frame or position parameters were given.
    if (TRUE == instObj->state.isMultiWinMode) {
        return TRLX_SOK;
    }
    if ((NULL == rtPrms) && (TRUE != instObj->isDescDirty[descSet])) {
        return TRLX_SOK;
    }
    JORV_assert((NULL != instObj->coreOps->updateRtMem));
    Jcore_Name name;
    const Bool dei = isDeiCore(instObj, &name);
    // Each core type expects its own record type behind the untyped rec pointer, so the record
    // must be chosen by the core's name. With a null rtPrms, rec stays null and a dirty set still
    // reaches the core.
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
        JORV_ERRPRINT("Could not update runtime desc for %s core!\n", kind);
    } else if (NULL != inFrmPrms) {
        // Follows the core only after it has accepted the new size. The data format and the plane
        // count cannot change this way and keep the values of the last configuration.
        instObj->scanFmt.width = inFrm.width;
        instObj->scanFmt.height = inFrm.height;
        for (UInt32 p = 0U; p < TRLX_MAX_PLANES; p++) {
            instObj->scanFmt.pitch[p] = inFrm.pitch[p];
        }
    }
    return status;
}

/* ---------------------------------------------------------------- layouts */

JorvDdrv_MemObj *jorvDdrvGetMemObjForLayoutId(JorvDdrv_InstObj *instObj, UInt32 layoutId)
{
    // Refused before the search; otherwise a memory object carrying this id would be returned as
    // if it were a layout.
    if (JORVDDRV_FREE_LAYOUT_ID == layoutId) {
        return NULL;
    }
    // The search begins at 1, so memory object 0 is never returned as a layout. Null tells the
    // caller that the id is unknown.
    for (UInt32 i = 1U; i < JORVDDRV_NUM_MEM_OBJS; i++) {
        if (instObj->memObj[i].layoutId == layoutId) {
            return &instObj->memObj[i];
        }
    }
    return NULL;
}
