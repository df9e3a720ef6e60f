/*
 * Graphics display driver: instance objects, the core's format from the
 * encoder mode, descriptor memory of both sets and its hand-over to the
 * display controller, start and stop, run-time parameters, and the
 * per-frame buffer exchange of the streaming and frame-buffer modes. The
 * host records it takes are read and checked in jorv_dispGrpxHost.cpp.
 */
#include "drivers/display/src/jorv_dispGrpxPriv.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/display/src/jorv_dispShared.h"

/* The plane table; coreOps is written by the initialisation stage. */
JorvDdrv_GrpxInitParams grpxDispInitParams[JORVDDRV_GRPX_NUM_INST] = {
    {JORV_GRPX_INST_0, JRM_RESOURCE_GRPX0_PATH, DC_NODE_G0, 0U, NULL},
    {JORV_GRPX_INST_1, JRM_RESOURCE_GRPX1_PATH, DC_NODE_G1, 1U, NULL},
    {JORV_GRPX_INST_2, JRM_RESOURCE_GRPX2_PATH, DC_NODE_G2, 2U, NULL},
};

// One object per plane, filled from the grpxDispInitParams entry with the same index. The
// per-frame callbacks receive a pointer to one of these as their arg, and everything a plane needs
// between frames is kept in it.
JorvDdrv_GrpxInstObj JorvDdrvGrpxInstObjects[JORVDDRV_GRPX_NUM_INST];

namespace {

// A region after the first takes two slots in the region block, so 4 regions give 2 * (4 - 1) = 6.
// jorvDdrvGrpxDummyUnaddressed turns slots back into a region count by the same rule, so the two
// must change together.
static_assert(JORVDDRV_GRPX_MAX_MOSAIC_DESC == 2U * (JORV_GRPX_MAX_REGIONS - 1U), "two slots per further region");

// The result refers to memory inside instObj and is not a copy, so it follows any later change of
// the stored path information.
const TRLX_ModeInfo &modeOf(const JorvDdrv_GrpxInstObj *instObj) { return instObj->dcPathInfo.modeInfo.mInfo; }

/* The two 16-byte halves of a 32-byte slot as dummies. */
void dummySlot(Ptr slot)
{
    JorvHal_vpdmaCreateDummyDesc(slot);
    JorvHal_vpdmaCreateDummyDesc(static_cast<UInt8 *>(slot) + 16U);
}

// Builds the descriptor that loads a set's coefficients from that set's own coeffOvlyMem. The
// destination, size, offset and coeffOvlyMem must be filled in before the call, which is why
// jorvDdrvGrpxAllocDescMem stores them first. configSet is left alone here: the caller marks the
// set as armed.
void writeConfigDesc(JorvDdrv_GrpxInstObj *instObj, UInt32 set)
{
    JorvDdrv_GrpxDescParams &d = instObj->descParams;
    JorvHal_vpdmaCreateConfigDesc(d.configDesc[set], d.configDest, JORVHAL_VPDMA_CPT_BLOCK_SET,
                                  JORVHAL_VPDMA_CCT_INDIRECT, d.configMemSize, d.coreDescMem[set].coeffOvlyMem,
                                  Jorv_addrToPtr(d.confgiMemOffset), static_cast<UInt16>(d.configMemSize));
}

/* A set's armed coefficient load and palette load turned into dummies. */
void dummyConfig(JorvDdrv_GrpxInstObj *instObj, UInt32 set)
{
    JorvHal_vpdmaCreateDummyDesc(instObj->descParams.configDesc[set]);
    instObj->configSet[set] = FALSE;
}

// The palette load sits in slot 0 of the set's input block, so only that slot is replaced and
// region 0's own slots behind it keep their contents. Clearing clutSet records that the set has no
// palette load left to dummy.
void dummyClut(JorvDdrv_GrpxInstObj *instObj, UInt32 set)
{
    dummySlot(instObj->descParams.coreDescMem[set].inDataDesc[0]);
    instObj->clutSet[set] = FALSE;
}

/* The region descriptors of one set from the taken list (field fid): what
 * the core programs is what was checked. */
Int32 programBuffers(JorvDdrv_GrpxInstObj *instObj, UInt32 set, UInt32 fid)
{
    const Jcore_Ops *ops = instObj->coreOps;
    const Jcore_DescMem *dm = &instObj->descParams.coreDescMem[set];
    JorvDdrv_GrpxProgCopy &c = instObj->progCopy;
    // Cleared before the first check, so that every early return and every refusal by the core
    // leaves the set marked as unaddressed. jorvDdrvGrpxDummyUnaddressed relies on this to find
    // sets whose descriptors must not run as they are.
    instObj->regionsAddressed[set] = FALSE;
    /* Without region parameters the core refuses the list itself. */
    if ((TRUE == jorvDdrvGrpxGetRegions(instObj, &c.regions)) &&
        (TRUE != jorvDdrvGrpxScanOutBufsOk(&c.regions, &c.list))) {
        JORV_ERRPRINT("EBADARGS: region buffers not aligned or not in shared memory\n");
        return TRLX_EBADARGS;
    }
    Int32 status = TRLX_SOK;
    // With several regions the core gets the whole list and patches the descriptors of each
    // region. Otherwise only the first frame of the list is used, and any further frames in it are
    // ignored.
    if (TRUE == instObj->state.isMultiRegion) {
        JORV_assert((NULL != ops->updateMultiDesc));
        UInt32 consumed = 0U;
        status = ops->updateMultiDesc(instObj->coreHandle, 0U, dm, &c.list, fid, 0U, &consumed);
    } else {
        JORV_assert((NULL != ops->updateDesc));
        status = ops->updateDesc(instObj->coreHandle, dm, c.list.frames[0], fid);
    }
    /* The core checks every frame before it patches the first address. */
    instObj->regionsAddressed[set] = (TRLX_SOK == status) ? TRUE : FALSE;
    return status;
}

/* The list taken through the door and its region descriptors programmed
 * into one set. */
Int32 takeAndProgramBuffers(JorvDdrv_GrpxInstObj *instObj, const TRLX_FrameList *list, UInt32 set, UInt32 fid)
{
    if (NULL == jorvDdrvGrpxTakeList(instObj, list)) {
        JORV_ERRPRINT("EBADARGS: frame not in shared memory\n");
        return TRLX_EBADARGS;
    }
    return programBuffers(instObj, set, fid);
}

/* The list taken through the door, its buffers checked for its own region
 * records before any of them is applied (a list refused at its turn
 * changes nothing of the set); NULL when refused. */
const JorvDdrv_GrpxProgCopy *takeChecked(JorvDdrv_GrpxInstObj *instObj, const TRLX_FrameList *list)
{
    const JorvDdrv_GrpxProgCopy *prog = jorvDdrvGrpxTakeList(instObj, list);
    if (NULL == prog) {
        JORV_ERRPRINT("EBADARGS: frame not in shared memory\n");
        return NULL;
    }
    /* A record rewritten since queue to lie outside host memory refuses
     * the whole list, before any of its records is applied. */
    if (TRUE != jorvDdrvGrpxRtTaken(prog)) {
        JORV_ERRPRINT("EBADARGS: run-time records not in shared memory\n");
        return NULL;
    }
    JorvDdrv_GrpxProgCopy &c = instObj->progCopy;
    if (TRUE != jorvDdrvGrpxListBufsOk(instObj, &c.regions, &c.list, c.rt)) {
        JORV_ERRPRINT("EBADARGS: region buffers not aligned or not in shared memory\n");
        return NULL;
    }
    return prog;
}

/* The taken list brings a palette. */
Bool hasClut(const JorvDdrv_GrpxProgCopy *prog)
{
    return ((NULL != prog->rtList) && (NULL != prog->rtList->clutPtr)) ? TRUE : FALSE;
}

/* Frame-buffer mode: one set programmed with the held list as taken
 * (prog, NULL: refused); loads says whether this set carries the list's
 * palette and coefficient loads (the set that runs first), else they are
 * dummied at once. */
Int32 programFbSet(JorvDdrv_GrpxInstObj *instObj, const JorvDdrv_GrpxProgCopy *prog, UInt32 set, Bool loads)
{
    /* Refused before anything is written, the set keeps showing the
     * replaced list's buffers as they were checked. */
    if (NULL == prog) {
        return TRLX_EBADARGS;
    }
    // The run-time records go first because they make the core rewrite region descriptors, which
    // then hold no buffer address. programBuffers has to follow in order to put the addresses in.
    Int32 status = jorvDdrvGrpxUpdateRtParams(instObj, prog, set);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Update RT parameters failed.\n");
        return status;
    }
    status = programBuffers(instObj, set, 0U);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Update Desc failed.\n");
        return status;
    }
    // Marked even for a set that is not to carry the loads, so that the test on clutSet further
    // down finds the palette slot and dummies it.
    if (hasClut(prog)) {
        instObj->clutSet[set] = TRUE;
    }
    // Before the plane is started there is nothing to rewrite: jorvDdrvGrpxAllocDescMem has
    // already written the coefficient load of both sets and jorvDdrvGrpxConfigDctrl has marked
    // them armed. While running, a load that is still armed is left as it is, since its descriptor
    // would come out the same.
    if (loads && (TRUE == instObj->state.isStarted) &&
        (TRUE == jorvDdrvGrpxCanReCreateConfigDesc(instObj, prog->rtList)) && (TRUE != instObj->configSet[set])) {
        writeConfigDesc(instObj, set);
        instObj->configSet[set] = TRUE;
    }
    if (!loads) {
        if (TRUE == instObj->clutSet[set]) {
            dummyClut(instObj, set);
        }
    }
    return TRLX_SOK;
}

// Progressive scan lets each descriptor set show a list of its own, so two slots of prgmedBuf are
// in use. With interlaced scan the two sets show the two fields of one frame, so prgmedBuf[0]
// holds the frame on screen and sPrgmedBuf the one programmed to follow it.
void setScanHandling(JorvDdrv_GrpxBufManObj *bm, UInt32 scanFormat)
{
    const Bool prog = (TRLX_SF_PROGRESSIVE == scanFormat) ? TRUE : FALSE;
    bm->isProgressive = prog;
    bm->numPrgmedReg = prog ? 2U : 1U;
}

} // namespace

/* --------------------------------------------------------------- init */

Int32 jorvDdrvGrpxPrivInit(void)
{
    // All instances are cleared before the first one is set up. If a later step fails,
    // jorvDdrvGrpxPrivDeInit walks over every instance and must find NULL handles on those that
    // were never reached.
    for (JorvDdrv_GrpxInstObj &obj : JorvDdrvGrpxInstObjects) {
        obj.freeGrpxQ = NULL;
        obj.state.isInit = FALSE;
        obj.instSem = NULL;
        obj.memType = 0U;
    }
    for (UInt32 i = 0U; i < JORVDDRV_GRPX_NUM_INST; i++) {
        const JorvDdrv_GrpxInitParams *initParams = &grpxDispInitParams[i];
        JorvDdrv_GrpxInstObj &obj = JorvDdrvGrpxInstObjects[i];
        JORV_assert((NULL != initParams->coreOps));
        obj.freeGrpxQ = JorvUtils_createQ();
        if (NULL == obj.freeGrpxQ) {
            JORV_ERRPRINT("GRPX Queue creation failed.\n");
            (void)jorvDdrvGrpxPrivDeInit();
            return TRLX_EALLOC;
        }
        // The queue objects live in the instance's own pool and are only linked into the free
        // queue, so nothing is allocated per list later on and nothing has to be freed for them.
        for (JorvDdrv_GrpxQueueObj &q : obj.qObjPool) {
            JorvUtils_queue(obj.freeGrpxQ, &q.qElem, &q);
        }
        obj.instSem = Semaphore_create(1, NULL);
        if (NULL == obj.instSem) {
            JORV_ERRPRINT("Instance semaphore create failed!!\n");
            (void)jorvDdrvGrpxPrivDeInit();
            return TRLX_EALLOC;
        }
        obj.drvInstId = initParams->drvInstId;
        obj.resourceId = initParams->resourceId;
        obj.dcNodeNum = initParams->dcNodeNum;
        obj.coreInstId = initParams->coreInstId;
        obj.coreOps = initParams->coreOps;
        obj.dcClientInfo.isFbMode = FALSE;
        obj.state.isFbMode = FALSE;
        obj.state.isOpened = FALSE;
        obj.state.isStarted = FALSE;
        obj.state.isMultiRegion = FALSE;
        memset(&obj.descParams, 0, sizeof(obj.descParams));
        // A starting value only: jorvDdrvGrpxAllocDescMem replaces it with the destination the
        // core reports.
        obj.descParams.configDest = JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX0;
        obj.numRegions = 0U;
        for (UInt32 s = 0U; s < JORVDDRV_GRPX_NUM_DESC_SET; s++) {
            obj.configSet[s] = FALSE;
            obj.clutSet[s] = FALSE;
            obj.fbPending[s] = FALSE;
            obj.regionsAddressed[s] = FALSE;
        }
        // Set last, once the queue, the semaphore and all the fields are in place.
        obj.state.isInit = TRUE;
    }
    return TRLX_SOK;
}

// Can be called again, or after a partial init, because each handle is tested before it is deleted
// and set to NULL afterwards.
Int32 jorvDdrvGrpxPrivDeInit(void)
{
    /* Also after a failed init: what it made on an instance not yet marked
     * initialised goes too. */
    for (JorvDdrv_GrpxInstObj &obj : JorvDdrvGrpxInstObjects) {
        if (TRUE == obj.state.isInit) {
            obj.drvInstId = JORVDDRV_GRPX_NO_INST;
        }
        if (NULL != obj.instSem) {
            Semaphore_delete(&obj.instSem);
            obj.instSem = NULL;
        }
        if (NULL != obj.freeGrpxQ) {
            // Unlinks the pool objects before the queue itself is deleted. They belong to the
            // instance's array, so the dequeued pointers are dropped without freeing.
            while (NULL != JorvUtils_dequeue(obj.freeGrpxQ)) {
            }
            (void)JorvUtils_deleteQ(obj.freeGrpxQ);
            obj.freeGrpxQ = NULL;
        }
        obj.state.isInit = FALSE;
    }
    return TRLX_SOK;
}

/* ------------------------------------------------------------ core set-up */

Int32 jorvDdrvGrpxSetCore(JorvDdrv_GrpxInstObj *instObj, const TRLX_Format *fmt)
{
    // The core's current format is read first, so that fields not written below keep the core's
    // own values when the structure is handed back. The frame size comes from the encoder mode,
    // and the picture format from fmt or, if that is NULL, from the mode as well.
    const Jcore_Ops *ops = instObj->coreOps;
    JORV_assert((NULL != ops->getFormat) && (NULL != ops->setFormat));
    Jcore_Format cf;
    Int32 status = ops->getFormat(instObj->coreHandle, 0U, &cf);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("GRPX Core get format failed\n");
        return status;
    }
    const TRLX_ModeInfo &mode = modeOf(instObj);
    cf.frameWidth = mode.width;
    cf.frameHeight = mode.height;
    cf.startX = 0U;
    cf.startY = 0U;
    cf.secScanFmt = mode.scanFormat;
    cf.memType = instObj->memType;
    // The controller's input size is only stored here. jorvDdrvGrpxConfigDctrl hands it over at
    // the next start, so this method has to run before the plane starts for a new mode to take
    // effect.
    Dc_RtConfig &rc = instObj->dcRtConfig;
    rc.scanFormat = mode.scanFormat;
    rc.inputWidth = static_cast<UInt16>(mode.width);
    rc.cropWidth = static_cast<UInt16>(mode.width);
    rc.inputHeight = static_cast<UInt16>(mode.height);
    rc.cropHeight = static_cast<UInt16>(mode.height);
    rc.cropStartX = 0U;
    rc.cropStartY = 0U;
    rc.outCropStartX = 0U;
    rc.outCropStartY = 0U;
    if (NULL != fmt) {
        memcpy(&cf.fmt, fmt, sizeof(cf.fmt));
    } else {
        cf.fmt.width = mode.width;
        cf.fmt.height = mode.height;
        const Bool prog = (TRLX_SF_PROGRESSIVE == mode.scanFormat) ? TRUE : FALSE;
        cf.fmt.scanFormat = prog ? TRLX_SF_PROGRESSIVE : TRLX_SF_INTERLACED;
        // An interlaced mode gets its default format with both fields merged in one buffer, a
        // progressive one without merging.
        for (UInt32 &m : cf.fmt.fieldMerged) {
            m = prog ? FALSE : TRUE;
        }
        const UInt32 bpp = jorvDdrvGrpxBitsPerPixel(cf.fmt.dataFormat);
        if (0U == bpp) {
            JORV_ERRPRINT("Unsupported data format %d.\n", static_cast<int>(cf.fmt.dataFormat));
        } else {
            // The pitch is the line length in bytes rounded up to a multiple of 16. For a width of
            // 1366 at 24 bits per pixel the line is 1366 * 24 / 8 = 4098 bytes, the remainder is
            // 2, and 14 is added to give 4112.
            UInt32 pitch = (mode.width * bpp) / 8U;
            if (0U != (pitch % 16U)) {
                pitch += 16U - (pitch % 16U);
            }
            cf.fmt.pitch[0] = pitch;
        }
    }
    status = ops->setFormat(instObj->coreHandle, 0U, &cf);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("GRPX Set Core Format Failed.\n");
        return status;
    }
    // Done only after the core has accepted the format, so a refusal leaves the buffer handling as
    // it was. The scan format used is that of the picture, which may come from the caller's fmt
    // and not from the mode.
    setScanHandling(&instObj->bmObj, cf.fmt.scanFormat);
    return TRLX_SOK;
}

/* ------------------------------------------------------ descriptor memory */

Int32 jorvDdrvGrpxAllocDescMem(JorvDdrv_GrpxInstObj *instObj, JorvDdrv_GrpxDescParams *descParams)
{
    const Jcore_Ops *ops = instObj->coreOps;
    // descMem must be NULL on entry: a second allocation over a live one would lose the first
    // block. The failure paths below call jorvDdrvGrpxFreeDescMem, which brings this back to NULL.
    JORV_assert((NULL != ops->getDescInfo) && (NULL != ops->programDesc) && (NULL == descParams->descMem));
    Jcore_DescInfo info;
    Int32 status = ops->getDescInfo(instObj->coreHandle, 0U, 0U, &info);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("ERROR: Core get desc info failed\n");
        (void)jorvDdrvGrpxFreeDescMem(instObj, descParams);
        return status;
    }
    const UInt32 ni = info.numInDataDesc;
    const UInt32 nm = info.numMultiWinDataDesc;
    const UInt32 na = info.numChannels;
    const UInt32 coeff = info.horzCoeffOvlySize + info.vertCoeffOvlySize;
    // These limits protect the fixed arrays and the memory split used below. The input and region
    // slots must fit their arrays, the coefficients must fit one set's share of the config memory,
    // and the overlay sizes must be zero because no memory is given to the core for them.
    JORV_assert((ni >= 1U) && (ni <= JORVDDRV_GRPX_MAX_IN_DESC) && (nm <= JORVDDRV_GRPX_MAX_MOSAIC_DESC) &&
                (coeff > 16U) && (coeff <= JORVDDRV_GRPX_ONE_CONFIG_MEM_SIZE) &&
                (na <= JORVDDRV_GRPX_MAX_ABORT_DESC) && (0U == info.shadowOvlySize) &&
                (0U == info.nonShadowOvlySize) && (0U == info.numOutDataDesc));
    descParams->numAbortCh = na;
    for (UInt32 i = 0U; i < na; i++) {
        descParams->abortCh[i] = info.socChNum[i];
    }
    // Each block is its descriptors plus one 16-byte reload slot, and an absent block takes no
    // space. With one abort channel, three input slots and two region slots the sizes are 32, 112,
    // 32 and 80, so a set takes 256 bytes and both take 512.
    const UInt32 abortSize = (na > 0U) ? (16U * na + 16U) : 0U;
    const UInt32 inSize = 32U * ni + 16U;
    const UInt32 configSize = 32U;
    const UInt32 regionSize = (nm > 0U) ? (32U * nm + 16U) : 0U;
    const UInt32 setSize = abortSize + inSize + configSize + regionSize;
    // Both sets share one block aligned to 16 bytes. All steps of the cursor below are multiples
    // of 16, so each descriptor stays aligned as well.
    descParams->descMem = JorvUtils_allocDescMem(2U * setSize, 16U);
    if (NULL == descParams->descMem) {
        JORV_ERRPRINT("Failed to allocate descrioptor!\n");
        (void)jorvDdrvGrpxFreeDescMem(instObj, descParams);
        return TRLX_EALLOC;
    }
    descParams->descMemSize = 2U * setSize;
    descParams->configMem = JorvUtils_allocDescMem(JORVDDRV_GRPX_CONFIG_MEM_SIZE, 16U);
    if (NULL == descParams->configMem) {
        JORV_ERRPRINT(" failed to allocate GRPX config memory\n");
        (void)jorvDdrvGrpxFreeDescMem(instObj, descParams);
        return TRLX_EALLOC;
    }
    // These fields must be stored before the loop over the sets, because writeConfigDesc reads the
    // size, the destination and the offset from descParams.
    descParams->configMemSize = coeff;
    descParams->configDest = info.coeffConfigDest;
    descParams->numInDataDesc = ni;
    descParams->numOutDataDesc = info.numOutDataDesc;
    descParams->numMultiDataDesc = nm;
    descParams->confgiMemOffset = 1U;

    // The cursor lays out each set as abort, input, config and region block, each closed by its
    // reload slot. In the 256-byte example the blocks start at 0, 32, 144 and 176 and the reload
    // slots lie at 16, 128, 160 and 240; set 1 repeats this from 256. The steps must add up to
    // setSize, or the second set would run past the allocation.
    UInt8 *cursor = static_cast<UInt8 *>(descParams->descMem);
    Dc_DescInfo &dc = descParams->dcDescInfo;
    for (UInt32 set = 0U; set < JORVDDRV_GRPX_NUM_DESC_SET; set++) {
        Jcore_DescMem &cd = descParams->coreDescMem[set];
        memset(&cd, 0, sizeof(cd));
        dc.descAddr[set][0] = NULL;
        dc.descSize[set][0] = 0U;
        dc.rldDescAddr[set][0] = NULL;
        descParams->abortDesc[set] = NULL;
        if (na > 0U) {
            dc.descAddr[set][JORVDDRV_GRPX_BLK_ABORT] = cursor;
            dc.descSize[set][JORVDDRV_GRPX_BLK_ABORT] = abortSize;
            descParams->abortDesc[set] = cursor;
            for (UInt32 i = 0U; i < na; i++) {
                // Only set 0 aborts the channels, as it is the set that runs first. Set 1 gets
                // dummies in the same places, so both sets have the same layout, and dummyAborts
                // later brings set 0 to the same state.
                if (0U == set) {
                    JorvHal_vpdmaCreateAbortCtrlDesc(cursor, descParams->abortCh[i]);
                } else {
                    JorvHal_vpdmaCreateDummyDesc(cursor);
                }
                cursor += 16U;
            }
            dc.rldDescAddr[set][JORVDDRV_GRPX_BLK_ABORT] = cursor;
            cursor += 16U;
        }
        dc.descAddr[set][JORVDDRV_GRPX_BLK_IN] = cursor;
        dc.descSize[set][JORVDDRV_GRPX_BLK_IN] = inSize;
        for (UInt32 i = 0U; i < ni; i++) {
            cd.inDataDesc[i] = cursor;
            cursor += 32U;
        }
        dc.rldDescAddr[set][JORVDDRV_GRPX_BLK_IN] = cursor;
        cursor += 16U;
        dc.descAddr[set][JORVDDRV_GRPX_BLK_CONFIG] = cursor;
        dc.descSize[set][JORVDDRV_GRPX_BLK_CONFIG] = configSize;
        descParams->configDesc[set] = cursor;
        // Each set has its own part of the config memory, so new coefficients can be written for
        // one set while the other one may still be loading from its part.
        cd.coeffOvlyMem = static_cast<UInt8 *>(descParams->configMem) + JORVDDRV_GRPX_ONE_CONFIG_MEM_SIZE * set;
        cd.shadowOvlyMem = NULL;
        cd.nonShadowOvlyMem = NULL;
        // The coefficient load is armed from the beginning, so the first run of a set brings its
        // coefficients in. configSet is marked by jorvDdrvGrpxConfigDctrl once the core has
        // programmed its registers too.
        writeConfigDesc(instObj, set);
        cursor += 16U;
        dc.rldDescAddr[set][JORVDDRV_GRPX_BLK_CONFIG] = cursor;
        cursor += 16U;
        if (nm > 0U) {
            dc.descAddr[set][JORVDDRV_GRPX_BLK_REGION] = cursor;
            dc.descSize[set][JORVDDRV_GRPX_BLK_REGION] = regionSize;
            for (UInt32 i = 0U; i < nm; i++) {
                cd.multiWinDataDesc[i] = cursor;
                cursor += 32U;
            }
            dc.rldDescAddr[set][JORVDDRV_GRPX_BLK_REGION] = cursor;
            cursor += 16U;
        } else {
            dc.descAddr[set][JORVDDRV_GRPX_BLK_REGION] = NULL;
            dc.descSize[set][JORVDDRV_GRPX_BLK_REGION] = 0U;
            dc.rldDescAddr[set][JORVDDRV_GRPX_BLK_REGION] = NULL;
        }
        if (0U == na) {
            dc.descAddr[set][JORVDDRV_GRPX_BLK_ABORT] = NULL;
            dc.descSize[set][JORVDDRV_GRPX_BLK_ABORT] = 0U;
            dc.rldDescAddr[set][JORVDDRV_GRPX_BLK_ABORT] = NULL;
        }
        // The descriptors written by programDesc have not yet been given a list's buffers. The set
        // counts as addressed only after programBuffers has succeeded on it.
        instObj->regionsAddressed[set] = FALSE;
        status = ops->programDesc(instObj->coreHandle, 0U, 0U, &cd);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Core program descriptor memory failed\n");
            instObj->clutSet[set] = FALSE;
            (void)jorvDdrvGrpxFreeDescMem(instObj, descParams);
            return status;
        }
    }
    return TRLX_SOK;
}

// Used for the normal release and for cleaning up an allocation that stopped half way, so each
// block is tested before it is freed. All pointers into the blocks are cleared too; dummyAborts,
// for one, depends on abortDesc being NULL when there is no memory. The result is TRLX_SOK in
// every case.
Int32 jorvDdrvGrpxFreeDescMem(JorvDdrv_GrpxInstObj *instObj, JorvDdrv_GrpxDescParams *descParams)
{
    JORV_assert((NULL != instObj) && (NULL != descParams));
    memset(descParams->coreDescMem, 0, sizeof(descParams->coreDescMem));
    memset(&descParams->dcDescInfo, 0, sizeof(descParams->dcDescInfo));
    descParams->abortDesc[0] = NULL;
    descParams->abortDesc[1] = NULL;
    if (NULL != descParams->descMem) {
        (void)JorvUtils_freeDescMem(descParams->descMem, descParams->descMemSize);
        descParams->descMem = NULL;
        descParams->descMemSize = 0U;
    }
    if (NULL != descParams->configMem) {
        (void)JorvUtils_freeDescMem(descParams->configMem, JORVDDRV_GRPX_CONFIG_MEM_SIZE);
        descParams->configMem = NULL;
    }
    return TRLX_SOK;
}

// Prepares the controller and the core for a start. The steps depend on each other: the frame size
// is set, the descriptor memory is built, its addresses go to the controller, and then the core
// programs its registers for each set. A failed step skips the ones after it through status.
Int32 jorvDdrvGrpxConfigDctrl(JorvDdrv_GrpxInstObj *instObj)
{
    JORV_assert((NULL != instObj->coreOps->programReg));
    JorvDdrv_GrpxDescParams &d = instObj->descParams;
    Bool handedOver = FALSE;
    Int32 status = Dc_setInputFrameSize(instObj->dcHandle, &instObj->dcRtConfig);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("ERROR: DC set frame size failed.\n");
    }
    if (TRLX_SOK == status) {
        status = jorvDdrvGrpxAllocDescMem(instObj, &d);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Alloc core memory failed\n");
        }
    }
    if (TRLX_SOK == status) {
        status = Dc_setDescMem(instObj->dcHandle, &d.dcDescInfo);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Set DCTRL descriptor memory failed\n");
        } else {
            handedOver = TRUE;
        }
    }
    for (UInt32 set = 0U; (TRLX_SOK == status) && (set < JORVDDRV_GRPX_NUM_DESC_SET); set++) {
        status = instObj->coreOps->programReg(instObj->coreHandle, 0U, &d.coreDescMem[set]);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Core program register failed\n");
        } else {
            // From here on the set is known to carry a live coefficient load, which the per-frame
            // callbacks turn into a dummy after it has run once.
            instObj->configSet[set] = TRUE;
        }
    }
    if (TRLX_SOK != status) {
        JorvDdrv_mustSucceed(jorvDdrvGrpxFreeDescMem(instObj, &d));
        if (handedOver) {
            JorvDdrv_mustSucceed(Dc_clrDescMem(instObj->dcHandle));
        }
        instObj->configSet[0] = FALSE;
        instObj->configSet[1] = FALSE;
        JORV_ERRPRINT("ERROR: Core Config memory failed.\n");
    }
    return status;
}

// The controller is told to drop the descriptor addresses before the memory behind them is
// released. The returned status is that of the release; a failed clear is only printed.
Int32 jorvDdrvGrpxDeConfigDctrl(JorvDdrv_GrpxInstObj *instObj)
{
    if (TRLX_SOK != Dc_clrDescMem(instObj->dcHandle)) {
        JORV_ERRPRINT("Clear DCTRL descriptor memory failed\n");
    }
    const Int32 status = jorvDdrvGrpxFreeDescMem(instObj, &instObj->descParams);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Free descriptor memory failed\n");
    }
    return status;
}

// Tells whether a list justifies loading coefficients again. A repeated list does not, since its
// coefficients went in when it was first shown, and neither does a list without scParams. In
// streaming mode the answer depends on the buffer slots, so it must be asked after
// jorvDdrvGrpxGetNextBufState has moved them on.
UInt32 jorvDdrvGrpxCanReCreateConfigDesc(JorvDdrv_GrpxInstObj *instObj, const Jorv_GrpxRtList *rtList)
{
    if (TRUE == jorvDdrvGrpxIsDuplicateQ(instObj)) {
        return FALSE;
    }
    return ((NULL != rtList) && (NULL != rtList->scParams)) ? TRUE : FALSE;
}

/* ------------------------------------------------------------ start, stop */

namespace {

/* A claimed start, under the instance's lock: from its first list's take
 * on, a dequeue leaves the list alone until the start has shown it or put
 * it back. */
Int32 startClaimed(JorvDdrv_GrpxInstObj *instObj)
{
    // A stop that is still pending has to be finished first, because finishing it frees the old
    // descriptor memory and puts the held lists back at the head of the queue. Both must have
    // happened before new memory is allocated and the first list is taken.
    if (TRLX_SOK != jorvDdrvGrpxSettleStop(instObj, TRUE)) {
        JORV_ERRPRINT("EAGAIN: the last stop has not reached the hardware\n");
        return TRLX_EAGAIN;
    }
    JorvDdrv_GrpxBufManObj &bm = instObj->bmObj;
    instObj->displayCount = 0U;
    Int32 status = jorvDdrvGrpxConfigDctrl(instObj);
    const Bool configured = (TRLX_SOK == status) ? TRUE : FALSE;
    JorvDdrv_GrpxQueueObj *first = NULL;
    if (TRLX_SOK == status) {
        Tarnos_MaskLock mask;
        first = static_cast<JorvDdrv_GrpxQueueObj *>(JorvUtils_dequeue(bm.inQHandle));
    }
    if ((TRLX_SOK == status) && (NULL == first)) {
        JORV_ERRPRINT("ERROR: Insufficient buffers queued\n");
        status = TRLX_EFAIL;
    }
    if (TRLX_SOK == status) {
        // Set 0 with field 0 is the first to run, and the sets are programmed below on that basis.
        bm.fid = 0U;
        bm.expectedSet = 0U;
        if (TRUE == instObj->state.isFbMode) {
            // In frame-buffer mode the queued list is the held list itself. Both sets are
            // programmed with it now, because it stays on screen until another list replaces it.
            JORV_assert((first == bm.fbQObj));
            instObj->fbPending[0] = FALSE;
            instObj->fbPending[1] = FALSE;
            status = JorvDdrvGrpxUpdateDesc(instObj, &first->frameList);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("ERROR: Update Desc failed\n");
            }
        } else {
            // The first list goes where jorvDdrvGrpxGetNextBufState looks for it at the first
            // callback: the slot of set 0 for progressive scan, or sPrgmedBuf for interlaced scan,
            // from where it moves to prgmedBuf[0] when field 0 runs. Only set 0 is programmed
            // here; set 1 follows in that first callback.
            if (TRUE == bm.isProgressive) {
                bm.prgmedBuf[0] = first;
            } else {
                bm.sPrgmedBuf = first;
            }
            status = takeAndProgramBuffers(instObj, &first->frameList, 0U, 0U);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("ERROR: Update buffer failed\n");
            }
        }
    }
    if (TRLX_SOK == status) {
        bm.fid = 0U;
        bm.expectedSet = 0U;
        // Both sets were freshly built from the core's present region settings, so neither has a
        // region descriptor waiting to be rebuilt.
        memset(instObj->descDirty, 0, sizeof(instObj->descDirty));
        instObj->state.isStarted = TRUE;
        status = Dc_startClient(instObj->dcHandle);
        /* Timed out, the start completes at the encoder's next frames: the
         * plane is started and its blocks are the hardware's. */
        if (TRLX_ETIMEOUT == status) {
            JORV_ERRPRINT("ETIMEOUT: started; the first frame waits for the encoder\n");
            return status;
        }
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("ERROR: Start client failed\n");
        }
    }
    if (TRLX_SOK != status) {
        instObj->state.isStarted = FALSE;
        // A failed jorvDdrvGrpxConfigDctrl has already released what it made, so the set-up is
        // undone here only if it had succeeded.
        if (configured) {
            JorvDdrv_mustSucceed(jorvDdrvGrpxDeConfigDctrl(instObj));
            instObj->configSet[0] = FALSE;
            instObj->configSet[1] = FALSE;
        }
        /* The list was never shown: back to the head of the queue, for the
         * next start or for dequeue. */
        if (NULL != first) {
            Tarnos_MaskLock mask;
            // The slots are emptied in the same locked section that puts the list back, so the
            // list is not seen as held and queued at once.
            bm.prgmedBuf[0] = NULL;
            bm.prgmedBuf[1] = NULL;
            bm.sPrgmedBuf = NULL;
            JorvUtils_queueBack(bm.inQHandle, &first->qElem, first);
        }
    }
    return status;
}

} // namespace

Int32 jorvDdrvGrpxStartIoctl(JorvDdrv_GrpxInstObj *instObj, Ptr cmdArgs)
{
    (void)cmdArgs;
    // Held for the whole start, including the wait for an earlier stop. The claim taken below is
    // given back by JorvDdrv_startEnds whatever the result of the start was.
    Tarnos_SemLock lock(instObj->instSem);
    if (TRLX_SOK != JorvDdrv_startClaim(&instObj->state)) {
        /* Starts are serialised by the lock: only a started plane is here. */
        JORV_ERRPRINT("ERROR: handle already started.\n");
        return TRLX_EFAIL;
    }
    const Int32 status = startClaimed(instObj);
    JorvDdrv_startEnds(&instObj->state);
    return status;
}

namespace {

/* A stop that has reached the hardware: the descriptor memory freed, the
 * lists the sets held back at the head of the queue. */
Int32 finishStop(JorvDdrv_GrpxInstObj *instObj)
{
    const Int32 status = jorvDdrvGrpxDeConfigDctrl(instObj);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("ERROR: Core Deconfig memory failed\n");
        return status;
    }
    instObj->configSet[0] = FALSE;
    instObj->configSet[1] = FALSE;
    instObj->fbPending[0] = FALSE;
    instObj->fbPending[1] = FALSE;
    JorvDdrv_GrpxBufManObj &bm = instObj->bmObj;
    Tarnos_MaskLock mask;
    if (TRUE == instObj->state.isFbMode) {
        if (NULL != bm.fbQObj) {
            JorvUtils_queueBack(bm.inQHandle, &bm.fbQObj->qElem, bm.fbQObj);
        }
    } else {
        JorvDdrv_GrpxQueueObj *q = NULL;
        // The lists are asked for in reverse order and each is put at the head of the queue, so
        // the one put back last comes out first. If A was on screen and B was to follow, B goes
        // back and then A, and the queue reads A, B again.
        while (NULL != (q = jorvDdrvGrpxRemoveBufFromState(&bm, TRUE))) {
            JorvUtils_queueBack(bm.inQHandle, &q->qElem, q);
        }
    }
    return TRLX_SOK;
}

} // namespace

// Completes a stop that was requested earlier. finishStop is passed in as the work to do once the
// controller is done, so descriptor memory and lists are released in one place for this path and
// for jorvDdrvGrpxStop.
Int32 jorvDdrvGrpxSettleStop(JorvDdrv_GrpxInstObj *instObj, UInt32 wait)
{
    return JorvDdrv_settleStop(instObj->dcHandle, &instObj->state, wait, [instObj] { return finishStop(instObj); });
}

// Shares finishStop with jorvDdrvGrpxSettleStop. A stop that cannot complete here keeps its memory
// and lists until a later settle finishes it.
Int32 jorvDdrvGrpxStop(JorvDdrv_GrpxInstObj *instObj)
{
    return JorvDdrv_stopClient(instObj->dcHandle, &instObj->state, [instObj] { return finishStop(instObj); },
                               "drivers/display/src/jorv_dispGrpxPriv");
}

/* ------------------------------------------------------ run-time params */

Int32 jorvDdrvGrpxUpdateRtParams(JorvDdrv_GrpxInstObj *instObj, const JorvDdrv_GrpxProgCopy *prog, UInt32 descSet)
{
    JORV_assert((NULL != instObj) && (NULL != prog) && (descSet < JORVDDRV_GRPX_NUM_DESC_SET));
    JORV_assert((NULL != instObj->coreOps) && (NULL != instObj->coreOps->updateRtMem));
    const Jcore_DescMem *dm = &instObj->descParams.coreDescMem[descSet];
    const UInt32 n = (prog->list.numFrames < JORV_GRPX_MAX_REGIONS) ? prog->list.numFrames : JORV_GRPX_MAX_REGIONS;
    /* The regions before any record of the list, for a failure to put
     * back (none: nothing to put back). */
    if (TRUE != jorvDdrvGrpxGetRegions(instObj, &instObj->rtBefore)) {
        instObj->rtBefore.numRegions = 0U;
    }
    /* The core rewrites region descriptors of the set from here on. */
    instObj->regionsAddressed[descSet] = FALSE;
    Int32 status = TRLX_SOK;
    /* The first refusal fails the list: what it changed before is put
     * back, and nothing after it is applied. */
    for (UInt32 r = 0U; (r < n) && (TRLX_SOK == status); r++) {
        /* The host may have rewritten its records since queue: the copies
         * taken for this programming, checked again, are what the core
         * sees. */
        Jcore_GrpxRtParams pair = {(0U == r) ? prog->rtList : NULL, prog->rt[r]};
        if (((0U == r) && (TRUE != prog->rtListOk)) || (TRUE != prog->rtOk[r])) {
            JORV_ERRPRINT("Update GRPX runtime parameter failed\n");
            status = TRLX_EBADARGS;
            continue;
        }
        UInt32 *dirty = instObj->descDirty[descSet].dataDescDirty;
        if ((NULL == pair.rtList) && (NULL == pair.rtParams)) {
            // Without a record the core is called only if the descriptor is out of date, and NULL
            // makes it rebuild from the settings it holds. For example, a record for region 1
            // applied to set 1 leaves region 1 of set 0 dirty, and the next list programmed into
            // set 0 rebuilds it here even if it brings no record.
            if (TRUE == dirty[r]) {
                status = instObj->coreOps->updateRtMem(instObj->coreHandle, dm, 0U, NULL, r);
                if (TRLX_SOK == status) {
                    dirty[r] = FALSE;
                } else {
                    JORV_ERRPRINT("Update GRPX runtime parameter failed\n");
                }
            }
            continue;
        }
        status = instObj->coreOps->updateRtMem(instObj->coreHandle, dm, 0U, &pair, r);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Update GRPX runtime parameter failed\n");
            continue;
        }
        /* The record changed the region its regId names (the core rewrote
         * that region's descriptor of this set and region r's): the other
         * set's descriptor of it is rebuilt at its next programming. */
        if (NULL != pair.rtParams) {
            const UInt32 reg = pair.rtParams->regId;
            instObj->descDirty[0].dataDescDirty[reg] = TRUE;
            instObj->descDirty[1].dataDescDirty[reg] = TRUE;
            // Cleared after both sets were marked, because the core has just written this region's
            // descriptor in the set being programmed. Swapping the steps would leave the current
            // set dirty for no reason.
            dirty[reg] = FALSE;
        }
        dirty[r] = FALSE;
    }
    if (TRLX_SOK != status) {
        jorvDdrvGrpxPutBackRegions(instObj, prog, descSet);
    }
    return status;
}

// Undoes the region changes of a list from the copy in rtBefore, which jorvDdrvGrpxUpdateRtParams
// saved before it applied the first record. The addresses in the set are gone afterwards, so the
// caller must program buffers again or have the set dummied.
void jorvDdrvGrpxPutBackRegions(JorvDdrv_GrpxInstObj *instObj, const JorvDdrv_GrpxProgCopy *prog, UInt32 descSet)
{
    JORV_assert((NULL != instObj) && (NULL != prog) && (descSet < JORVDDRV_GRPX_NUM_DESC_SET));
    const Jcore_DescMem *dm = &instObj->descParams.coreDescMem[descSet];
    const JorvDdrv_GrpxRegions &before = instObj->rtBefore;
    const UInt32 n = (prog->list.numFrames < JORV_GRPX_MAX_REGIONS) ? prog->list.numFrames : JORV_GRPX_MAX_REGIONS;
    instObj->regionsAddressed[descSet] = FALSE;
    /* Last applied first: each step back is a state the core held. A
     * region whose record was refused gets its own settings again. */
    for (UInt32 k = n; k > 0U; k--) {
        const Jorv_GrpxRtParams *rt = prog->rt[k - 1U];
        // Frames without a record changed nothing. The range test also covers the case where the
        // regions could not be read: numRegions is then 0 and every record is skipped.
        if ((NULL == rt) || (rt->regId >= before.numRegions)) {
            continue;
        }
        Jcore_GrpxRtParams pair = {NULL, &before.regions[rt->regId]};
        if (TRLX_SOK != instObj->coreOps->updateRtMem(instObj->coreHandle, dm, 0U, &pair, rt->regId)) {
            JORV_ERRPRINT("Putting back GRPX region %u failed\n", static_cast<unsigned>(rt->regId));
        }
    }
}

// Programs the held list into both sets. The set expected to run next carries the palette and
// coefficient loads: with expectedSet 0, as at a start, set 0 loads and set 1 gets dummies. The
// first set that fails ends the work, and a refused list fails on set 0 before anything is
// written.
Int32 JorvDdrvGrpxUpdateDesc(JorvDdrv_GrpxInstObj *instObj, const TRLX_FrameList *frameList)
{
    JORV_assert((NULL != instObj) && (NULL != frameList) && (TRUE == instObj->state.isFbMode));
    /* The set in use does not load the palette and coefficients again. */
    const UInt32 setToDummy = (0U == instObj->bmObj.expectedSet) ? 1U : 0U;
    /* One take programs both sets: the host's records are read once. */
    const JorvDdrv_GrpxProgCopy *prog = takeChecked(instObj, frameList);
    for (UInt32 set = 0U; set < JORVDDRV_GRPX_NUM_DESC_SET; set++) {
        const Int32 status = programFbSet(instObj, prog, set, (set != setToDummy) ? TRUE : FALSE);
        if (TRLX_SOK != status) {
            return status;
        }
    }
    return TRLX_SOK;
}

// Keeps a set from running region descriptors that have no checked buffer address. It does nothing
// for a set that programBuffers completed, so the callbacks can call it on every path, after
// success and failure alike.
void jorvDdrvGrpxDummyUnaddressed(JorvDdrv_GrpxInstObj *instObj, UInt32 set)
{
    JORV_assert((NULL != instObj) && (set < JORVDDRV_GRPX_NUM_DESC_SET));
    if (TRUE == instObj->regionsAddressed[set]) {
        return;
    }
    JorvDdrv_GrpxDescParams &d = instObj->descParams;
    const Jcore_DescMem &cd = d.coreDescMem[set];
    /* Slot 0 of the input block is the palette's; the others are region
     * 0's stencil and data, and the region block holds two a region. */
    for (UInt32 i = 1U; i < d.numInDataDesc; i++) {
        dummySlot(cd.inDataDesc[i]);
    }
    for (UInt32 i = 0U; i < d.numMultiDataDesc; i++) {
        dummySlot(cd.multiWinDataDesc[i]);
    }
    // Region 0 has its slots in the input block and each further region has two in the region
    // block, so 6 region slots mean 1 + 6 / 2 = 4 regions.
    const UInt32 regions = 1U + (d.numMultiDataDesc / 2U);
    for (UInt32 r = 0U; (r < regions) && (r < JORV_GRPX_MAX_REGIONS); r++) {
        // The dummies have overwritten what the core had written there. Marking the regions dirty
        // makes jorvDdrvGrpxUpdateRtParams rebuild their descriptors the next time a list is
        // programmed into this set.
        instObj->descDirty[set].dataDescDirty[r] = TRUE;
    }
}

/* ------------------------------------------------------------- per frame */

Int32 jorvDdrvGrpxStartingCb(Ptr arg, JorvHal_VpdmaFSEvent fsEvent)
{
    JorvDdrv_GrpxInstObj *instObj = static_cast<JorvDdrv_GrpxInstObj *>(arg);
    // The operation is optional for a core, and a core without it needs no frame-start event, so
    // its absence counts as success.
    if (NULL == instObj->coreOps->setFsEvent) {
        return TRLX_SOK;
    }
    const Int32 status = instObj->coreOps->setFsEvent(instObj->coreHandle, 0U, fsEvent, NULL);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("ERROR: Set frame start event failed\n");
    }
    return status;
}

// Nothing is left to do at this point, because startClaimed has programmed the descriptors and
// queue state before it starts the client.
Int32 jorvDdrvGrpxStartCb(Ptr arg)
{
    (void)arg;
    return TRLX_SOK;
}

// The release of memory and lists is done by finishStop, not in this callback.
Int32 jorvDdrvGrpxStopCb(Ptr arg)
{
    (void)arg;
    return TRLX_SOK;
}

// Moves the buffer slots on by one run and returns the list to program into nextSet, or NULL if
// that set already holds the right one. It does not program anything itself. The slots change even
// when NULL is returned, so the frame that ends must be picked out of them before this call.
JorvDdrv_GrpxQueueObj *jorvDdrvGrpxGetNextBufState(JorvDdrv_GrpxBufManObj *bmObj, UInt32 curSet, UInt32 nextSet,
                                                   UInt32 curFid)
{
    JORV_assert((NULL != bmObj) && (curSet < JORVDDRV_GRPX_NUM_DESC_SET) && (nextSet < JORVDDRV_GRPX_NUM_DESC_SET));
    JorvDdrv_GrpxBufManObj &bm = *bmObj;
    if (TRUE == bm.isProgressive) {
        JorvDdrv_GrpxQueueObj *q = static_cast<JorvDdrv_GrpxQueueObj *>(JorvUtils_dequeue(bm.inQHandle));
        if (NULL != q) {
            bm.prgmedBuf[nextSet] = q;
            return q;
        }
        JORV_assert((NULL != bm.prgmedBuf[curSet]));
        // With no new list the current one is repeated. If A is on set 0 and set 1 holds something
        // else, A is returned once so that set 1 is programmed with it; at the next run both slots
        // hold A and NULL says that neither set needs work.
        if (bm.prgmedBuf[nextSet] == bm.prgmedBuf[curSet]) {
            return NULL;
        }
        bm.prgmedBuf[nextSet] = bm.prgmedBuf[curSet];
        return bm.prgmedBuf[nextSet];
    }
    // While field 0 of a frame runs, its field 1 must be programmed into the other set. The list
    // therefore moves from sPrgmedBuf to prgmedBuf[0] and is returned again for its second field.
    // Taking a new list here would mix fields of two frames.
    if (0U == curFid) {
        JORV_assert((NULL != bm.sPrgmedBuf));
        bm.prgmedBuf[0] = bm.sPrgmedBuf;
        bm.sPrgmedBuf = NULL;
        return bm.prgmedBuf[0];
    }
    JorvDdrv_GrpxQueueObj *q = static_cast<JorvDdrv_GrpxQueueObj *>(JorvUtils_dequeue(bm.inQHandle));
    if (NULL != q) {
        bm.sPrgmedBuf = q;
        return q;
    }
    JORV_assert((NULL != bm.prgmedBuf[0]));
    // The queue is empty while field 1 runs, so the same frame will be shown again. Set 0 still
    // holds its field 0, hence NULL, and naming the list in both slots is what
    // jorvDdrvGrpxIsDuplicateQ recognises as a repeat.
    bm.sPrgmedBuf = bm.prgmedBuf[0];
    return NULL;
}

// Compares the slots as they stand after jorvDdrvGrpxGetNextBufState. Frame-buffer mode holds a
// single list outside these slots, so there the comparison would say nothing and the answer is
// FALSE.
UInt32 jorvDdrvGrpxIsDuplicateQ(const JorvDdrv_GrpxInstObj *instObj)
{
    const JorvDdrv_GrpxBufManObj &bm = instObj->bmObj;
    if (TRUE == instObj->state.isFbMode) {
        return FALSE;
    }
    if (TRUE == bm.isProgressive) {
        return (bm.prgmedBuf[0] == bm.prgmedBuf[1]) ? TRUE : FALSE;
    }
    return (bm.sPrgmedBuf == bm.prgmedBuf[0]) ? TRUE : FALSE;
}

JorvDdrv_GrpxQueueObj *jorvDdrvGrpxRemoveBufFromState(JorvDdrv_GrpxBufManObj *bmObj, UInt32 reverseOrder)
{
    // With progressive scan the slot index is the set number. With interlaced scan only
    // prgmedBuf[0] is used, and dividing by 2 maps sets 0 and 1 both to index 0.
    const UInt32 idx = (TRUE == bmObj->isProgressive) ? bmObj->expectedSet : (bmObj->expectedSet / 2U);
    return JorvDdrv_removeHeldList(bmObj->prgmedBuf, bmObj->numPrgmedReg, &bmObj->sPrgmedBuf, idx, reverseOrder);
}

namespace {

// A mismatch is only printed. The callers go on with the set and field the hardware reported, and
// set their expectation anew from those.
void reportSet(const JorvDdrv_GrpxBufManObj &bm, UInt32 curSet, UInt32 curFid)
{
    if (curFid != bm.fid) {
        JORV_ERRPRINT("Expected %d field but getting %d field\n", static_cast<int>(bm.fid),
                      static_cast<int>(curFid));
    }
    if (curSet != bm.expectedSet) {
        JORV_ERRPRINT("Graphics:Expected %d set but getting %d set\n", static_cast<int>(bm.expectedSet),
                      static_cast<int>(curSet));
    }
}

/* The abort descriptors at the head of set 0 run once, in the first run. */
void dummyAborts(JorvDdrv_GrpxInstObj *instObj)
{
    UInt8 *slot = static_cast<UInt8 *>(instObj->descParams.abortDesc[0]);
    // abortDesc[0] is NULL for a core without abort channels, and then nothing is written. The
    // descriptors lie 16 bytes apart, one for each channel.
    for (UInt32 i = 0U; (NULL != slot) && (i < instObj->descParams.numAbortCh); i++) {
        JorvHal_vpdmaCreateDummyDesc(slot + 16U * i);
    }
}

void callHost(const JorvDdrv_GrpxInstObj *instObj)
{
    if (NULL != instObj->tdmCbParams.tdmCbFxn) {
        (void)instObj->tdmCbParams.tdmCbFxn(instObj->tdmCbParams.tdmData, NULL);
    }
}

} // namespace

// Runs once per set in streaming mode: while curSet is on screen it prepares the other one. It
// picks out the list that has left the screen, advances the slots, checks and programs the next
// list, and falls back to the shown list if that fails. Finished and refused lists then go to
// outQHandle, and last the loads that must not run again are dummied.
Int32 jorvDdrvGrpxUpdateBufIsr(UInt32 curSet, UInt32 timeStamp, Ptr arg)
{
    JORV_assert((NULL != arg) && (curSet < JORVDDRV_GRPX_NUM_DESC_SET));
    JorvDdrv_GrpxInstObj *instObj = static_cast<JorvDdrv_GrpxInstObj *>(arg);
    if (TRUE == instObj->state.isFbMode) {
        JORV_ERRPRINT("update buffer ISR is framebuffer mode\n");
        return TRLX_EFAIL;
    }
    JorvDdrv_GrpxBufManObj &bm = instObj->bmObj;
    const Bool prog = (TRUE == bm.isProgressive) ? TRUE : FALSE;
    const UInt32 nextSet = (0U == curSet) ? 1U : 0U;
    // Field and set run in step for interlaced scan: with set 0 on screen field 0 is showing and
    // set 1 is prepared for field 1, and with set 1 on screen set 0 is prepared for field 0.
    // Progressive scan uses field 0 throughout.
    const UInt32 curFid = prog ? 0U : (curSet & 1U);
    const UInt32 nextFid = prog ? 0U : ((0U == curFid) ? 1U : 0U);
    reportSet(bm, curSet, curFid);
    if (0U == instObj->displayCount) {
        dummyAborts(instObj);
    }
    JorvDdrv_GrpxQueueObj *done = NULL;
    // A progressive frame ends at every call, an interlaced one only when field 0 runs, since both
    // fields of the frame before it have then been shown. The ended list must be found before
    // jorvDdrvGrpxGetNextBufState overwrites its slot.
    const Bool frameEnd = (prog || (0U == curFid)) ? TRUE : FALSE;
    if (frameEnd) {
        instObj->displayCount++;
        done = JorvDdrv_frameEndList(bm.prgmedBuf, bm.numPrgmedReg, bm.sPrgmedBuf, prog ? nextSet : 0U);
    }
    JorvDdrv_GrpxQueueObj *refused = JorvDdrv_takeRefused(&bm.sPrgmedBuf, prog, curFid);
    // A load still armed in the next set did its work the last time that set ran, so by default it
    // is turned into a dummy. The flags are dropped below only if the new list brings a load of
    // its own.
    Bool configToDummy = (TRUE == instObj->configSet[nextSet]) ? TRUE : FALSE;
    Bool clutToDummy = (TRUE == instObj->clutSet[nextSet]) ? TRUE : FALSE;
    Int32 status = TRLX_SOK;
    JorvDdrv_GrpxQueueObj *qObj = jorvDdrvGrpxGetNextBufState(&bm, curSet, nextSet, curFid);
    if (NULL != qObj) {
        /* The set's buffers are the list it held before. */
        instObj->regionsAddressed[nextSet] = FALSE;
    }
    const JorvDdrv_GrpxProgCopy *taken = (NULL != qObj) ? takeChecked(instObj, &qObj->frameList) : NULL;
    if ((NULL != qObj) && (NULL == taken)) {
        status = TRLX_EBADARGS;
    }
    if (NULL != taken) {
        if (TRUE == jorvDdrvGrpxCanReCreateConfigDesc(instObj, taken->rtList)) {
            configToDummy = FALSE;
            // An armed descriptor needs no rewriting, because its contents depend only on the set
            // and on values fixed at allocation. Only one that was dummied in between has to be
            // built again.
            if (TRUE != instObj->configSet[nextSet]) {
                writeConfigDesc(instObj, nextSet);
                instObj->configSet[nextSet] = TRUE;
            }
        }
        if (hasClut(taken)) {
            instObj->clutSet[nextSet] = TRUE;
            // When the list is merely repeated its palette is already loaded, so the load that
            // programming writes into this set is dummied again at the end.
            clutToDummy = (TRUE == jorvDdrvGrpxIsDuplicateQ(instObj)) ? TRUE : FALSE;
        }
        /* A list whose records or buffers the core refuses fails its turn
         * with the regions as they were: the shown list is programmed
         * again with its own settings. */
        status = jorvDdrvGrpxUpdateRtParams(instObj, taken, nextSet);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Update RT parameters failed.\n");
        } else {
            // Must follow the run-time records, which leave the region descriptors without
            // addresses. If the core refuses the buffers, the records just applied are taken back
            // as well, so the regions match the list that stays on screen.
            status = programBuffers(instObj, nextSet, nextFid);
            if (TRLX_SOK != status) {
                jorvDdrvGrpxPutBackRegions(instObj, taken, nextSet);
            }
        }
    }
    JorvDdrv_GrpxQueueObj *shown = NULL;
    Bool repeat = FALSE;
    JorvDdrv_GrpxQueueObj *failed =
        JorvDdrv_failedTurn(bm.prgmedBuf, &bm.sPrgmedBuf, prog, curFid, curSet, qObj,
                            (TRLX_SOK != status) ? TRUE : FALSE, refused, &done, &shown, &repeat);
    if (NULL != shown) {
        /* The set shows the shown list's buffers again, checked for the
         * regions as they now stand: the failed programming may have
         * rewritten region descriptors, which then hold no address. The
         * shown list, when it is the one that failed, is programmed from
         * the copy just taken; another is taken afresh (the dropped list's
         * copies are done with, whatever host bytes the two share). */
        Int32 again = TRLX_SOK;
        if ((shown == qObj) && (NULL != taken)) {
            again = programBuffers(instObj, nextSet, nextFid);
        } else {
            Jorv_hostTakeBegins();
            again = takeAndProgramBuffers(instObj, &shown->frameList, nextSet, nextFid);
        }
        if (TRLX_SOK != again) {
            JORV_ERRPRINT("Reprogramming the shown list failed\n");
        }
    }
    // Catches the cases where both the new list and the fallback failed. After a success, or when
    // the set was left untouched, it is still marked as addressed and nothing happens.
    jorvDdrvGrpxDummyUnaddressed(instObj, nextSet);
    /* Back to the host in the order they left the screen. */
    if (NULL != done) {
        JorvDdrv_stampFrames(&done->frameList, timeStamp);
        JorvUtils_queue(bm.outQHandle, &done->qElem, done);
    }
    // The host is called when a list came back to it. With periodicCallbackEnable set it is called
    // at every frame end, even if the same list stays on screen and nothing is returned.
    if (frameEnd && ((NULL != done) || (TRUE == instObj->periodicCallbackEnable))) {
        callHost(instObj);
    }
    JorvDdrv_GrpxQueueObj *const back[2] = {refused, failed};
    for (JorvDdrv_GrpxQueueObj *q : back) {
        if (NULL != q) {
            JorvDdrv_returnFailedList(bm.outQHandle, &q->qElem, q, &instObj->tdmCbParams);
        }
    }
    // Left until the end because the run-time update and the buffer programming may write to the
    // set; a dummy placed earlier could be overwritten.
    if (configToDummy) {
        dummyConfig(instObj, nextSet);
    }
    if (clutToDummy) {
        dummyClut(instObj, nextSet);
    }
    bm.expectedSet = nextSet;
    if (!prog) {
        bm.fid ^= 1U;
    }
    return status;
}

// The per-frame callback of frame-buffer mode, where one held list stays on screen and no list is
// returned from here. Its work is to retire loads that have run and to bring a replaced list into
// the sets, one set per call, always the one not on screen.
Int32 jorvDdrvGrpxFbUpdateBufIsr(UInt32 curSet, UInt32 timeStamp, Ptr arg)
{
    (void)timeStamp;
    JORV_assert((NULL != arg) && (curSet < JORVDDRV_GRPX_NUM_DESC_SET));
    JorvDdrv_GrpxInstObj *instObj = static_cast<JorvDdrv_GrpxInstObj *>(arg);
    if (TRUE != instObj->state.isFbMode) {
        JORV_ERRPRINT("update FB buffer in the streaming mode\n");
        return TRLX_EFAIL;
    }
    JorvDdrv_GrpxBufManObj &bm = instObj->bmObj;
    const Bool prog = (TRUE == bm.isProgressive) ? TRUE : FALSE;
    const UInt32 nextSet = (0U == curSet) ? 1U : 0U;
    const UInt32 curFid = prog ? 0U : (curSet & 1U);
    reportSet(bm, curSet, curFid);
    if (0U == instObj->displayCount) {
        dummyAborts(instObj);
    }
    // The loads of the next set are retired before the pending list is looked at. programFbSet
    // arms them again if the new list needs them; in the other order the new loads would be lost.
    if (TRUE == instObj->configSet[nextSet]) {
        dummyConfig(instObj, nextSet);
    }
    if (TRUE == instObj->clutSet[nextSet]) {
        dummyClut(instObj, nextSet);
    }
    Int32 status = TRLX_SOK;
    if ((TRUE == instObj->fbPending[nextSet]) && (NULL != bm.fbQObj)) {
        /* A queue replaced the held list: this set shows it from its next
         * run; the set that runs first carries its loads. */
        const Bool loads = (TRUE == instObj->fbPending[curSet]) ? TRUE : FALSE;
        instObj->fbPending[nextSet] = FALSE;
        // The flag is already cleared, so a refused list is not tried again on this set at its
        // next turn; the status goes back to the caller.
        status = programFbSet(instObj, takeChecked(instObj, &bm.fbQObj->frameList), nextSet, loads);
        jorvDdrvGrpxDummyUnaddressed(instObj, nextSet);
    }
    bm.expectedSet = nextSet;
    if (!prog) {
        bm.fid ^= 1U;
    }
    // Called on every run of a set, not only at frame ends, so with interlaced scan the host hears
    // of each field.
    callHost(instObj);
    // Raised at the end so that the test for the first run above sees 0 exactly once after a start
    // and the abort descriptors are dummied a single time.
    instObj->displayCount++;
    return status;
}
