/*
 * Memory-to-memory deinterlacer driver, private part: handle objects and
 * their pools, the channel parameter copy, the path cores of a handle, its
 * descriptor and overlay memory and the descriptors written once at create.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "core/src/jcore_vip.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDei.h"
#include "drvmgr/src/trlx_drvSkeleton.h"

/* The pools the create steps take objects from (initialised by
 * jorvMdrvDeiInit). */
JorvMdrv_DeiPoolObj gJorvMdrvDeiPoolObj;

// The opaque handle is first matched against the objects of the handle pool, then the pool's
// in-use flag at the same index decides. The result is NULL both for a value that is no pool
// object and for a pool object that is not in use, so a caller needs one test for both cases.
JorvMdrv_DeiHandleObj *jorvMdrvDeiHandleOf(Tdrv_Handle handle)
{
    JorvMdrv_DeiPoolObj &pool = gJorvMdrvDeiPoolObj;
    JorvMdrv_DeiHandleObj *hObj = Jorv_drvPoolFind(pool.handleMemPool, handle);
    if (NULL == hObj) {
        return NULL;
    }
    // The mask lock lives until the function returns, so the flag is read under it. It is released
    // with the return: a non-NULL result says the object was in use at that moment and does not
    // hold it for the caller.
    Tarnos_MaskLock mask;
    return (TRUE == pool.handleMemFlag[hObj - pool.handleMemPool]) ? hObj : NULL;
}

namespace {

// Fallback for an output format the host left out. The pitch of 1440 bytes is 720 pixels of packed
// 4:2:2 at 2 bytes each, so width and pitch have to be changed together.
constexpr TRLX_Format kDefaultFmt = {0u, 720u, 480u, {1440u, 0u, 0u}, {0u, 0u, 0u},
                                     TRLX_DF_YUV422I_YUYV, TRLX_SF_PROGRESSIVE, TRLX_BPP_BITS16, NULL};
constexpr Jorv_DeiConfig kDefaultDeiCfg = {1u, JORV_DEI_EDIMODE_LUMA_CHROMA, 0u, 0u, 0u, 0u};
constexpr Jorv_ScConfig kDefaultScCfg = {1u, 0u, 0u, JORV_SC_VST_POLYPHASE, 0u, 0u};
// The window covers exactly the 720 by 480 of kDefaultFmt. It is a fixed size and does not follow
// the channel's own input format.
constexpr Jorv_CropConfig kDefaultCrop = {0u, 0u, 720u, 480u};
constexpr Jorv_SubFrameParams kDefaultSubFrame = {0u, 480u};

// Decides in jorvMdrvDeiCopyChPrms whether a host deinterlacer record is used at all: for
// instances 3, 4 and 5 the default configuration is put in its place.
Bool isAuxInst(const JorvMdrv_DeiInstObj *instObj)
{
    return ((3u == instObj->drvInstId) || (4u == instObj->drvInstId) || (5u == instObj->drvInstId)) ? TRUE : FALSE;
}

// Gives the number of coefficient descriptors: the callers reserve two per scaler, so two used
// slots give four. scalarCoreId has to be filled in before the first call, which is why
// jorvMdrvDeiAllocHandleObj sets it ahead of any sizing.
UInt32 numScalersInUse(const JorvMdrv_DeiHandleObj *hObj)
{
    UInt32 n = 0u;
    for (UInt32 s = 0u; s < JORV_M2M_DEI_SCALAR_ID_MAX; s++) {
        if (JORVMDRV_DEI_NO_SCALER != hObj->scalarCoreId[s]) {
            n++;
        }
    }
    return n;
}

// Rounds up to a multiple of 16: 720 stays 720, 721 becomes 736. The sum wraps for values within
// 15 of the 32-bit limit.
UInt32 align16(UInt32 x) { return (x + 15u) & ~15u; }

// Releases one channel slot and leaves it NULL, so a second call for the same slot does nothing.
// The allocation failure path depends on that: it frees the channels taken so far, and
// jorvMdrvDeiFreeHandleObj then walks all slots again. The aged-field queue goes first because its
// storage lies inside the channel object.
void freeChObj(JorvMdrv_DeiHandleObj *hObj, UInt32 ch)
{
    JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
    if (NULL == chObj) {
        return;
    }
    if (TRUE == chObj->isCtxFieldInit) {
        chObj->isCtxFieldInit = FALSE;
    }
    (void)JorvUtils_queDelete(&chObj->agedCtxFieldQ);
    chObj->chNum = 0u;
    const Int32 status = JorvUtils_free(&gJorvMdrvDeiPoolObj.chPoolPrm, chObj);
    JORV_assert(0 == status);
    (void)status;
    hObj->chObjs[ch] = NULL;
}

/* The channel's own copy of a record: the one read when the host gave one,
 * else the default. */
template <typename T> const T *keep(const T *given, const T &read, T *own, const T &dflt)
{
    *own = (NULL != given) ? read : dflt;
    // The pointer returned is to storage inside the channel object. The parameters therefore refer
    // to the driver's copies, and later changes to the host's records do not reach them.
    return own;
}

/* ----------------------------------------------------------- the cores */

Int32 cfgDeiCore(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, Jcore_Handle handle, const Jcore_Ops *ops,
                 Bool hq)
{
    // Translates the channel's copied parameters into the core's set, applies them and reads back
    // what context the core then needs. The zeroed structure leaves the configuration of the other
    // core kind empty, as only one of deiHqCfg and deiCfg is filled.
    const Jorv_M2mDeiChParams &c = chObj->chPrms;
    Jcore_DeiParams p;
    memset(&p, 0, sizeof(p));
    if (hq) {
        if (NULL == c.deiHqCfg) {
            return TRLX_EBADARGS;
        }
        p.deiHqCfg = *c.deiHqCfg;
        p.deiHqCtxMode = hObj->deiHqCtxMode;
        // In the application-managed mode the core also needs the format of the N-1 field. The
        // parameter copy keeps that record only if the handle was already in this mode, so the
        // mode has to be set before the copy.
        if (JORV_DEIHQ_CTXMODE_APP_N_1 == hObj->deiHqCtxMode) {
            if (NULL == c.inFmtFldN_1) {
                return TRLX_EBADARGS;
            }
            p.inFmtFldN_1 = *c.inFmtFldN_1;
        }
    } else {
        // The copy leaves deiCfg NULL when the host gave none on an instance with a deinterlacer.
        // There is no silent default in that case: the open fails with TRLX_EBADARGS.
        if (NULL == c.deiCfg) {
            return TRLX_EBADARGS;
        }
        p.deiCfg = *c.deiCfg;
    }
    p.frameWidth = c.inFmt.width;
    p.frameHeight = c.inFmt.height;
    p.secScanFmt = c.outFmtDei->scanFormat;
    p.memType = c.inMemType;
    p.fmt = c.inFmt;
    p.drnEnable = c.drnEnable;
    // One channel-wide flag drives both compressed outputs and the decompression of all three
    // inputs, so a field written compressed is also read back as compressed.
    p.comprEnable[0] = p.comprEnable[1] = c.comprEnable;
    p.dcomprEnable[0] = p.dcomprEnable[1] = p.dcomprEnable[2] = c.comprEnable;
    p.scCfg = *c.scCfg;
    p.cropCfg = *c.deiCropCfg;
    p.tarWidth = c.outFmtDei->width;
    p.tarHeight = c.outFmtDei->height;
    Int32 status = ops->setParams(handle, chObj->chNum, &p);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Set params for DEI core failed!\n");
        return status;
    }
    // The context information is asked for after setParams so that it reflects the parameters just
    // set. Later steps build on it: cfgVipCore reads isDeinterlacing for its source height, and
    // the memory steps size buffers from the counts. The deinterlacer core therefore has to be
    // configured before the VIP core of the same channel.
    status = ops->getDeiCtxInfo(handle, chObj->chNum, &chObj->deiCoreCtxInfo);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Could not get context info for DEI core!\n");
        return status;
    }
    const Jcore_DeiCtxInfo &ci = chObj->deiCoreCtxInfo;
    // The counts come from the core and later serve as loop bounds over fixed arrays of buffers
    // and write descriptors. A core reporting more than these limits would make those loops run
    // past the arrays. The high-quality core may report two current-field outputs, the standard
    // one a single output.
    JORV_assert(ci.numPrevFld <= JCORE_DEI_MAX_PREV_FLD);
    JORV_assert(ci.numCurFldOut <= (hq ? 2u : 1u));
    JORV_assert(ci.numMvIn <= JCORE_DEI_MAX_MV_IN);
    JORV_assert(ci.numMvOut <= 1u);
    JORV_assert(ci.numMvstmIn <= (JCORE_DEI_MAX_MVSTM_IN + 1u));
    JORV_assert(ci.numMvstmOut <= 1u);
    return TRLX_SOK;
}

Int32 cfgWrbkCore(JorvMdrv_DeiChObj *chObj, Jcore_Handle handle, const Jcore_Ops *ops)
{
    // The write-back stores the deinterlacer's output, so frame size and scan format are taken
    // from outFmtDei and not from the input.
    const Jorv_M2mDeiChParams &c = chObj->chPrms;
    Jcore_Format f;
    memset(&f, 0, sizeof(f));
    f.fmt = *c.outFmtDei;
    f.frameWidth = c.outFmtDei->width;
    f.frameHeight = c.outFmtDei->height;
    f.secScanFmt = c.outFmtDei->scanFormat;
    f.memType = c.outMemTypeDei;
    const Int32 status = ops->setFormat(handle, chObj->chNum, &f);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Set format for DEI WRBK core failed!\n");
    }
    return status;
}

Int32 cfgVipCore(const JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, Jcore_Handle handle,
                 const Jcore_Ops *ops)
{
    const Jorv_M2mDeiChParams &c = chObj->chPrms;
    Jcore_VipParams p;
    memset(&p, 0, sizeof(p));
    p.memType = c.outMemTypeVip;
    p.fmt = *c.outFmtVip;
    p.scCfg = *c.vipScCfg;
    p.cropCfg = *c.vipCropCfg;
    p.srcWidth = c.inFmt.width;
    // The VIP core is fed with what the deinterlacer puts out. For interlaced input inFmt.height
    // counts the lines of one field, so 240 becomes a source height of 480; without deinterlacing
    // the height passes through unchanged. A stale isDeinterlacing here would give the scaler a
    // wrong ratio.
    p.srcHeight = (TRUE == chObj->deiCoreCtxInfo.isDeinterlacing) ? (2u * c.inFmt.height) : c.inFmt.height;
    p.isScReq = hObj->isVipScReq;
    const Int32 status = ops->setParams(handle, chObj->chNum, &p);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Set params for VIP core failed!\n");
    }
    return status;
}

/* The union of every channel's VPDMA channels in core order (channels of
 * one handle may differ: a bypassed and a deinterlaced channel). */
Int32 getSocCh(JorvMdrv_DeiHandleObj *hObj)
{
    // Collects into a local list and writes the handle's fields only at the end, so an error
    // leaves them untouched. The list order matters: sochIdx is a position in it, and
    // jorvMdrvDeiProgramDesc emits the synchronisation descriptors in the same order.
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    JorvHal_VpdmaChannel list[JORVMDRV_DEI_MAX_SOCH_DESC];
    UInt32 n = 0u;
    UInt32 sochIdx = 0u;
    for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
        if (TRUE != instObj->isCoreReq[core]) {
            continue;
        }
        const Jcore_Ops *ops = instObj->coreOps[core];
        Jcore_Property prop;
        Int32 status = ops->getProperty(hObj->coreHandle[core], &prop);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Could not get property for core %d!\n", static_cast<int>(core));
            return status;
        }
        // Taken before this core adds its channels, so it is the position where the input core's
        // own entries begin. If the cores before it contributed two channels, sochIdx is 2. Should
        // several input cores be required, the last one determines it.
        if (JCORE_TYPE_INPUT == prop.type) {
            sochIdx = n;
        }
        for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
            Jcore_DescInfo info;
            status = ops->getDescInfo(hObj->coreHandle[core], hObj->chObjs[ch]->chNum, 0u, &info);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("Could not get core info for core %d!\n", static_cast<int>(core));
                return status;
            }
            for (UInt32 i = 0u; (i < info.numChannels) && (i < JCORE_MAX_VPDMA_CH); i++) {
                // Two channels that both use the same two VPDMA channels must give two entries,
                // not four, because each entry becomes one synchronisation descriptor in every
                // channel's list.
                Bool seen = FALSE;
                for (UInt32 k = 0u; k < n; k++) {
                    if (list[k] == info.socChNum[i]) {
                        seen = TRUE;
                        break;
                    }
                }
                if (seen) {
                    continue;
                }
                // Tested after the duplicate search, so a full list still accepts numbers it
                // already holds and only a new one is refused.
                if (n >= JORVMDRV_DEI_MAX_SOCH_DESC) {
                    JORV_ERRPRINT("EALLOC: more than %d VPDMA channels\n", static_cast<int>(JORVMDRV_DEI_MAX_SOCH_DESC));
                    return TRLX_EALLOC;
                }
                list[n++] = info.socChNum[i];
            }
        }
    }
    // numVpdmaChannels is part of the size of each channel's descriptor memory, so this has to be
    // in place before jorvMdrvDeiAllocCoreMem runs.
    memcpy(hObj->socChNum, list, n * sizeof(list[0]));
    hObj->numVpdmaChannels = n;
    hObj->sochIdx = sochIdx;
    return TRLX_SOK;
}

} // namespace

/* ---------------------------------------------------- handle set-up */

static Int32 jorvMdrvDeiCopyChPrms(JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiChRec *recs);
static Int32 jorvMdrvDeiFreeChDescMem(JorvMdrv_DeiChObj *chObj);

// Builds a handle from the pools in one pass: descriptor and overlay memory, semaphore, queue
// objects, channel objects and finally the parameter copy. A failing step leaves the do block, and
// a single exit hands the partly built object to jorvMdrvDeiFreeHandleObj. The caller gets either
// a complete handle with TRLX_SOK or NULL with the reason in retValPtr. The cores are not opened
// here.
JorvMdrv_DeiHandleObj *jorvMdrvDeiAllocHandleObj(const Jorv_M2mDeiCreateParams *createPrms,
                                                 const JorvMdrv_DeiChRec *recs, JorvMdrv_DeiInstObj *instObj,
                                                 const TRLX_DrvCbParams *tdmCbPrms, Int32 *retValPtr)
{
    JORV_assert((NULL != createPrms) && (NULL != recs) && (NULL != instObj) && (NULL != tdmCbPrms) &&
                (NULL != retValPtr));
    JORV_assert(createPrms->numCh <= JORV_M2M_DEI_MAX_CH_PER_INST);
    JorvMdrv_DeiPoolObj *pool = &gJorvMdrvDeiPoolObj;
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(JorvUtils_alloc(&pool->handlePoolPrm,
                                                                       sizeof(JorvMdrv_DeiHandleObj)));
    if (NULL == hObj) {
        JORV_ERRPRINT("Handle object memory alloc failed!!\n");
        *retValPtr = TRLX_EALLOC;
        return NULL;
    }
    // The release function recognises what was never taken by its NULL pointer. Without the
    // clearing, an early failure would make it free whatever the pool object held before.
    memset(hObj, 0, sizeof(*hObj));
    hObj->instObj = instObj;
    /* The VIP scaler is the handle's own choice. */
    hObj->scalarCoreId[0] = instObj->scalarCoreId[0];
    // Just the low 16 bits of the host's value count, the same ones stored in isVipScReq further
    // down. A value of 0x10000 therefore means no VIP scaler in both places.
    hObj->scalarCoreId[1] = (0u != (createPrms->isVipScReq & 0xFFFFu)) ? JORVMDRV_DEI_VIP_CORE_IDX : JORVMDRV_DEI_NO_SCALER;
    // The steps up to the parameter copy can fail only for lack of memory or objects, so they
    // simply break and this value is reported. The copy at the end overwrites it with its own
    // result.
    Int32 status = TRLX_EALLOC;
    // With one configuration per handle, the shadow configuration and coefficient descriptors
    // belong to the handle. Otherwise both counts stay 0 here and jorvMdrvDeiAllocChDescMem
    // reserves them in each channel's memory.
    if (JORV_M2M_DEI_MODE_PER_HANDLE == createPrms->mode) {
        hObj->numCfgDesc = 1u;
        hObj->numCoeffDesc = 2u * numScalersInUse(hObj);
    }
    do {
        // The constant 2 stands for the non-shadow configuration and the reload descriptor, which
        // exist in both modes. With two scalers in per-handle mode the block holds 2 + 4 + 1 = 7
        // descriptors; in per-channel mode it holds 2. The carving below has to use up exactly
        // this number.
        const UInt32 descSize = JORVMDRV_DEI_CTRL_DESC_SIZE * (2u + hObj->numCoeffDesc + hObj->numCfgDesc);
        hObj->descMem = JorvUtils_allocDescMem(descSize, JORVMDRV_DEI_DESC_ALIGN);
        if (NULL != hObj->descMem) {
            hObj->totalDescMem = descSize;
        }
        hObj->nshwOvlyMem = JorvUtils_allocDescMem(JORVMDRV_DEI_NSHW_OVLY_SIZE, JORVMDRV_DEI_DESC_ALIGN);
        if (NULL != hObj->nshwOvlyMem) {
            hObj->totalNshwOvlyMem = JORVMDRV_DEI_NSHW_OVLY_SIZE;
        }
        if ((NULL == hObj->descMem) || (NULL == hObj->nshwOvlyMem)) {
            JORV_ERRPRINT("Could not allocate handle descriptor/non-shadow overlay!\n");
            break;
        }
        hObj->totalCoeffDescMem = JORVMDRV_DEI_CTRL_DESC_SIZE * hObj->numCoeffDesc;
        if (0u != hObj->numCfgDesc) {
            hObj->shwOvlyMem = JorvUtils_allocDescMem(JORVMDRV_DEI_SHW_OVLY_SIZE, JORVMDRV_DEI_DESC_ALIGN);
            if (NULL == hObj->shwOvlyMem) {
                JORV_ERRPRINT("Could not allocate handle shadow overlay memory!\n");
                break;
            }
            hObj->totalShwOvlyMem = JORVMDRV_DEI_SHW_OVLY_SIZE;
        }
        /* Non-shadow configuration, coefficient slots, shadow configuration, reload. */
        UInt8 *cursor = static_cast<UInt8 *>(hObj->descMem);
        // The block is cut in the order in which the list runs, and firstDesc marks its start.
        // Moving a piece here changes the order of the list.
        hObj->nshwCfgDesc[0] = reinterpret_cast<JorvHal_VpdmaConfigDesc *>(cursor);
        hObj->firstDesc[0] = cursor;
        cursor += JORVMDRV_DEI_CTRL_DESC_SIZE;
        for (UInt32 i = 0u; i < hObj->numCoeffDesc; i++) {
            hObj->coeffDescPtr[0][i] = reinterpret_cast<JorvHal_VpdmaConfigDesc *>(cursor);
            // Each coefficient slot starts as a dummy descriptor, so the list contains no
            // uninitialised entry before real coefficients are put there.
            JorvHal_vpdmaCreateDummyDesc(cursor);
            cursor += JORVMDRV_DEI_CTRL_DESC_SIZE;
        }
        if (0u != hObj->numCfgDesc) {
            hObj->shwCfgDesc[0] = reinterpret_cast<JorvHal_VpdmaConfigDesc *>(cursor);
            cursor += JORVMDRV_DEI_CTRL_DESC_SIZE;
        }
        hObj->rldDesc[0] = reinterpret_cast<JorvHal_VpdmaReloadDesc *>(cursor);
        hObj->ctrlSem = Semaphore_create(0, NULL);
        if (NULL == hObj->ctrlSem) {
            JORV_ERRPRINT("Control semaphore create failed!!\n");
            break;
        }
        Bool ok = TRUE;
        JorvMdrv_reqGroupInit(&hObj->reqGroup);
        // Every queue object is taken from the pool now, so a later request needs no allocation.
        // It is entered in qObjs before it joins the request group, which lets the release
        // function find it if a later step fails.
        for (UInt32 i = 0u; i < JORVMDRV_DEI_NUM_QOBJ_PER_HANDLE; i++) {
            auto *qObj = static_cast<JorvMdrv_DeiQueueObj *>(JorvUtils_alloc(&pool->qObjPoolPrm,
                                                                              sizeof(JorvMdrv_DeiQueueObj)));
            if (NULL == qObj) {
                JORV_ERRPRINT("Queue object memory alloc failed!!\n");
                ok = FALSE;
                break;
            }
            memset(qObj, 0, sizeof(*qObj));
            qObj->hObj = hObj;
            qObj->frames = JORVMDRV_NO_FRAME_COPY;
            hObj->qObjs[i] = qObj;
            JorvMdrv_reqGroupAdd(&hObj->reqGroup, &qObj->req, qObj);
        }
        if (!ok) {
            break;
        }
        for (UInt32 ch = 0u; ch < createPrms->numCh; ch++) {
            auto *chObj = static_cast<JorvMdrv_DeiChObj *>(JorvUtils_alloc(&pool->chPoolPrm, sizeof(JorvMdrv_DeiChObj)));
            if (NULL == chObj) {
                JORV_ERRPRINT("Channel memory alloc failed: %d!!\n", static_cast<int>(ch));
                for (UInt32 k = 0u; k < ch; k++) {
                    freeChObj(hObj, k);
                }
                JORV_ERRPRINT("Channel object memory alloc failed!!\n");
                ok = FALSE;
                break;
            }
            memset(chObj, 0, sizeof(*chObj));
            hObj->chObjs[ch] = chObj;
            chObj->chNum = ch;
            for (JorvMdrv_DeiCtxBufObj &e : chObj->ctxFieldFifo) {
                e.fieldCtxBuf = NULL;
                e.tth = 0u;
            }
            chObj->isCtxFieldInit = FALSE;
            // The queue works on an array inside the channel object, so object and queue have the
            // same lifetime. freeChObj deletes the queue before it returns the object to the pool.
            const Int32 qs = JorvUtils_queCreate(&chObj->agedCtxFieldQ, JORVMDRV_DEI_MAX_AGED_FLD,
                                                 chObj->sapce4AgedCtxFieldQ, 0u);
            JORV_assert(0 == qs);
            (void)qs;
        }
        if (!ok) {
            break;
        }
        // jorvMdrvDeiCopyChPrms reads mode, numCh and deiHqCtxMode from the handle, so these come
        // before the call. Until this point numCh is 0, and for that reason the release function
        // loops over all possible slots instead of numCh.
        hObj->mode = createPrms->mode;
        hObj->numCh = createPrms->numCh;
        hObj->isVipScReq = static_cast<UInt16>(createPrms->isVipScReq & 0xFFFFu);
        hObj->deiHqCtxMode = JORV_DEIHQ_CTXMODE_DRIVER_ALL;
        hObj->tdmCbPrms.tdmCbFxn = tdmCbPrms->tdmCbFxn;
        hObj->tdmCbPrms.tdmErrCbFxn = tdmCbPrms->tdmErrCbFxn;
        hObj->tdmCbPrms.errList = tdmCbPrms->errList;
        hObj->tdmCbPrms.tdmData = tdmCbPrms->tdmData;
        status = jorvMdrvDeiCopyChPrms(hObj, recs);
    } while (FALSE);
    *retValPtr = status;
    if (TRLX_SOK != status) {
        (void)jorvMdrvDeiFreeHandleObj(hObj);
        return NULL;
    }
    return hObj;
}

// Takes apart a complete or a partly built handle, skipping what is NULL. The cores must already
// be closed and the channels' descriptor memory freed, because both need the channel objects and
// instObj that are dropped here. The handle goes back to its pool last, as its fields are used up
// to that point.
Int32 jorvMdrvDeiFreeHandleObj(JorvMdrv_DeiHandleObj *hObj)
{
    JORV_assert(NULL != hObj);
    JorvMdrv_DeiPoolObj *pool = &gJorvMdrvDeiPoolObj;
    for (UInt32 ch = 0u; ch < JORV_M2M_DEI_MAX_CH_PER_INST; ch++) {
        freeChObj(hObj, ch);
    }
    hObj->numCh = 0u;
    JorvMdrv_reqClose(&hObj->reqs);
    for (JorvMdrv_DeiQueueObj *&qObj : hObj->qObjs) {
        if (NULL == qObj) {
            continue;
        }
        // The link to the handle is cut before the object returns to the pool, so an unused queue
        // object does not point to a handle that is being taken apart.
        qObj->hObj = NULL;
        const Int32 status = JorvUtils_free(&pool->qObjPoolPrm, qObj);
        JORV_assert(0 == status);
        (void)status;
        qObj = NULL;
    }
    if (NULL != hObj->ctrlSem) {
        Semaphore_delete(&hObj->ctrlSem);
        hObj->ctrlSem = NULL;
    }
    if (NULL != hObj->descMem) {
        (void)JorvUtils_freeDescMem(hObj->descMem, hObj->totalDescMem);
    }
    // Both overlays are freed with the constants they were allocated with. The totals in the
    // handle cannot serve for this: jorvMdrvDeiAllocChDescMem replaces them with the bytes the
    // cores really use, which may be fewer.
    if (NULL != hObj->shwOvlyMem) {
        (void)JorvUtils_freeDescMem(hObj->shwOvlyMem, JORVMDRV_DEI_SHW_OVLY_SIZE);
    }
    if (NULL != hObj->nshwOvlyMem) {
        (void)JorvUtils_freeDescMem(hObj->nshwOvlyMem, JORVMDRV_DEI_NSHW_OVLY_SIZE);
    }
    hObj->descMem = hObj->shwOvlyMem = hObj->nshwOvlyMem = NULL;
    hObj->totalDescMem = hObj->totalShwOvlyMem = hObj->totalNshwOvlyMem = hObj->totalCoeffDescMem = 0u;
    hObj->numCfgDesc = hObj->numCoeffDesc = 0u;
    memset(hObj->firstDesc, 0, sizeof(hObj->firstDesc));
    memset(hObj->coeffDescPtr, 0, sizeof(hObj->coeffDescPtr));
    memset(hObj->shwCfgDesc, 0, sizeof(hObj->shwCfgDesc));
    memset(hObj->nshwCfgDesc, 0, sizeof(hObj->nshwCfgDesc));
    memset(hObj->rldDesc, 0, sizeof(hObj->rldDesc));
    memset(&hObj->tdmCbPrms, 0, sizeof(hObj->tdmCbPrms));
    hObj->numVpdmaChannels = 0u;
    hObj->deiHqCtxMode = 0u;
    hObj->instObj = NULL;
    const Int32 status = JorvUtils_free(&pool->handlePoolPrm, hObj);
    JORV_assert(0 == status);
    (void)status;
    return TRLX_SOK;
}

// Releases the instance's valid resource ids one after another. The first failure ends the loop
// and is returned, with the later entries not yet released. The ids themselves are not changed.
Int32 jorvMdrvDeiFreeResrc(JorvMdrv_DeiInstObj *instObj)
{
    for (UInt32 i = 0u; i < JORVMDRV_DEI_MAX_RESRC; i++) {
        if (JRM_RESOURCE_INVALID == instObj->resrcId[i]) {
            continue;
        }
        const Int32 status = Jrm_releaseResource(instObj->resrcId[i]);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Could not free resource %d!\n", static_cast<int>(instObj->resrcId[i]));
            return status;
        }
    }
    return TRLX_SOK;
}

/* --------------------------------------------------- channel parameters */

/* The channels' parameters from the channel records as read (one record
 * for every channel in per-handle mode). */
static Int32 jorvMdrvDeiCopyChPrms(JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiChRec *recs)
{
    // Gives each channel its own copy of all parameters and derives the slice state from it. A bad
    // channel does not stop the loop: each one is reported, and the result is TRLX_EBADARGS if at
    // least one was refused. In per-handle mode all channels are filled from record 0.
    JORV_assert((NULL != hObj) && (NULL != recs));
    const Bool aux = isAuxInst(hObj->instObj);
    Int32 retVal = TRLX_SOK;
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
        JORV_assert(NULL != chObj);
        /* Read once at create; only the copies are used from here on. */
        const JorvMdrv_DeiChRec &r = recs[(JORV_M2M_DEI_MODE_PER_CHANNEL == hObj->mode) ? ch : 0u];
        const Jorv_M2mDeiChParams &host = r.rec;
        if (TRUE != r.recordsOk) {
            JORV_ERRPRINT("EBADARGS: a record of channel %d is not in shared memory\n", static_cast<int>(ch));
            retVal = TRLX_EBADARGS;
            continue;
        }
        Jorv_M2mDeiChParams &c = chObj->chPrms;
        memset(&c, 0, sizeof(c));
        c.inMemType = host.inMemType;
        c.outMemTypeDei = host.outMemTypeDei;
        c.outMemTypeVip = host.outMemTypeVip;
        // Noise reduction and compression are switched off whatever the host asked for. While
        // comprEnable stays 0, the channel gets no write-descriptor memory and its field buffers
        // are sized for uncompressed data.
        c.drnEnable = 0u;
        c.comprEnable = 0u;
        c.inFmt = host.inFmt;
        c.outFmtDei = keep(host.outFmtDei, r.outFmtDei, &chObj->outFmtDei, kDefaultFmt);
        c.outFmtVip = keep(host.outFmtVip, r.outFmtVip, &chObj->outFmtVip, kDefaultFmt);
        c.inFmtFldN_1 = NULL;
        if ((JORV_DEIHQ_CTXMODE_APP_N_1 == hObj->deiHqCtxMode) && (NULL != host.inFmtFldN_1)) {
            c.inFmtFldN_1 = keep(host.inFmtFldN_1, r.inFmtFldN_1, &chObj->inFmtFldN_1, kDefaultFmt);
        }
        c.deiHqCfg = NULL;
        // There is no default for this record. The last argument is just the record itself to
        // satisfy the template, and an absent record stays NULL so that cfgDeiCore can refuse a
        // high-quality core without it.
        if (NULL != host.deiHqCfg) {
            c.deiHqCfg = keep(host.deiHqCfg, r.deiHqCfg, &chObj->deiHqCfg, r.deiHqCfg);
        }
        c.deiCfg = NULL;
        if (aux) {
            /* The auxiliary path has no deinterlacer: always the default
             * (the create check refused a host record here). */
            c.deiCfg = keep<Jorv_DeiConfig>(NULL, kDefaultDeiCfg, &chObj->deiCfg, kDefaultDeiCfg);
        } else if (NULL != host.deiCfg) {
            c.deiCfg = keep(host.deiCfg, r.deiCfg, &chObj->deiCfg, kDefaultDeiCfg);
        }
        c.scCfg = keep(host.scCfg, r.scCfg, &chObj->scCfg, kDefaultScCfg);
        c.vipScCfg = keep(host.vipScCfg, r.vipScCfg, &chObj->vipScCfg, kDefaultScCfg);
        c.deiCropCfg = keep(host.deiCropCfg, r.deiCropCfg, &chObj->deiCropCfg, kDefaultCrop);
        c.vipCropCfg = keep(host.vipCropCfg, r.vipCropCfg, &chObj->vipCropCfg, kDefaultCrop);
        c.subFrameParams = keep(host.subFrameParams, r.subFrameParams, &chObj->subFrameInitPrms, kDefaultSubFrame);
        // The held formats start equal to what was created. They are separate copies, so they can
        // change without altering the channel parameters.
        chObj->heldIn = c.inFmt;
        chObj->heldOutDei = chObj->outFmtDei;
        chObj->heldOutVip = chObj->outFmtVip;
        /* The scaler layer bypasses a scaler for any bypass value but 0. */
        chObj->heldScBypass[0] = (0u != chObj->scCfg.bypass) ? TRUE : FALSE;
        chObj->heldScBypass[1] = (0u != chObj->vipScCfg.bypass) ? TRUE : FALSE;
        JorvMdrv_SubFrameChInst &s = chObj->slcChObj;
        /* Nothing of a channel object's earlier life carries over. */
        memset(&s, 0, sizeof(s));
        // Whether the host gave a slice record decides here, not the copy in subFrameInitPrms,
        // which holds the default when it gave none. Without a record the slice is the whole input
        // height and the channel runs unsliced.
        s.subFrameMdEnable = (NULL != host.subFrameParams) ? chObj->subFrameInitPrms.subFrameModeEnable : 0u;
        s.slcSz = static_cast<UInt16>((NULL != host.subFrameParams) ? chObj->subFrameInitPrms.numLinesPerSubFrame
                                                                     : c.inFmt.height);
        s.srcFrmH = c.inFmt.height;
        s.srcFrmW = c.inFmt.width;
        s.tarFrmH = chObj->outFmtDei.height;
        s.tarFrmW = chObj->outFmtDei.width;
        s.filtType = chObj->scCfg.vsType;
        s.dataFmt = c.inFmt.dataFormat;
        // The input height has to be a whole number of slices. With 240 lines, slices of 60 give
        // 4, while slices of 70 leave 30 lines over and are refused. The zero test comes first
        // because the remainder would otherwise divide by zero. A given record is checked even if
        // its mode is switched off.
        if ((NULL != host.subFrameParams) && ((0u == s.slcSz) || (0u != (c.inFmt.height % s.slcSz)))) {
            JORV_ERRPRINT("EBADARGS: NoOfSubFrames not integer, adjust sliceSize \n");
            retVal = TRLX_EBADARGS;
            continue;
        }
        // Without a slice record the slice size equals the height, so the count is 1. A height of
        // 0 makes the slice size 0 as well, and the count is then set to 0 instead of dividing.
        s.noOfSlcs = static_cast<UInt16>((0u != s.slcSz) ? (c.inFmt.height / s.slcSz) : 0u);
        if (TRUE == s.subFrameMdEnable) {
            /* The slice computations divide by these. */
            if ((s.tarFrmH <= 1u) || (0u == s.srcFrmH)) {
                JORV_ERRPRINT("EBADARGS: a sliced channel needs more than one target line and a source\n");
                retVal = TRLX_EBADARGS;
                continue;
            }
            /* One slice is the whole frame: the channel runs unsliced. */
            if (1u == s.noOfSlcs) {
                s.subFrameMdEnable = FALSE;
            }
        }
    }
    return retVal;
}

/* ------------------------------------------------------------- cores */

Int32 jorvMdrvDeiOpenCores(JorvMdrv_DeiHandleObj *hObj)
{
    // Opens each required core and configures it for all channels, then allocates the VIP path and
    // collects the VPDMA channels. The handle needs its channel objects and copied parameters
    // before this. Any failure closes what was opened, so the caller has nothing to undo.
    JORV_assert(NULL != hObj);
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    const UInt32 perCh = (0u != hObj->mode) ? 1u : 0u;
    Int32 status = TRLX_SOK;
    // jorvMdrvDeiCloseCores tells opened cores from the others by these pointers, so they are
    // cleared before the first open can fail.
    for (Jcore_Handle &h : hObj->coreHandle) {
        h = NULL;
    }
    // The break inside the channel loop leaves just that loop. The status in this condition is
    // what keeps the next core from being opened after a failed configuration.
    for (UInt32 core = 0u; (core < JORVMDRV_DEI_MAX_CORE) && (TRLX_SOK == status); core++) {
        if (TRUE != instObj->isCoreReq[core]) {
            continue;
        }
        const Jcore_Ops *ops = instObj->coreOps[core];
        JORV_assert(NULL != ops);
        hObj->coreHandle[core] = ops->open(instObj->coreInstId[core], JCORE_OPMODE_MEMORY, hObj->numCh, perCh);
        if (NULL == hObj->coreHandle[core]) {
            JORV_ERRPRINT("Could not open core %d!\n", static_cast<int>(core));
            status = TRLX_EALLOC;
            break;
        }
        Jcore_Property prop;
        status = ops->getProperty(hObj->coreHandle[core], &prop);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Could not get property of core %d!\n", static_cast<int>(core));
            break;
        }
        for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
            JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
            switch (prop.name) {
            case JCORE_TYPE_DEI:
                status = cfgDeiCore(hObj, chObj, hObj->coreHandle[core], ops, FALSE);
                break;
            case JCORE_TYPE_DEI_HQ:
                status = cfgDeiCore(hObj, chObj, hObj->coreHandle[core], ops, TRUE);
                break;
            case JCORE_TYPE_DEI_WB:
                status = cfgWrbkCore(chObj, hObj->coreHandle[core], ops);
                break;
            case JCORE_TYPE_VIP:
                status = cfgVipCore(hObj, chObj, hObj->coreHandle[core], ops);
                break;
            default:
                JORV_ERRPRINT("Core type %d not supported\n", static_cast<int>(prop.type));
                status = TRLX_EFAIL;
                break;
            }
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("Config of core %d for channel %d failed.\n", static_cast<int>(core),
                              static_cast<int>(chObj->chNum));
                break;
            }
        }
    }
    // The path allocation waits until the VIP core has the parameters of all channels. The
    // memory-size command follows for each channel and needs the path.
    if ((TRLX_SOK == status) && (TRUE == instObj->isCoreReq[JORVMDRV_DEI_VIP_CORE_IDX])) {
        const Jcore_Ops *ops = instObj->coreOps[JORVMDRV_DEI_VIP_CORE_IDX];
        Jcore_Handle vip = hObj->coreHandle[JORVMDRV_DEI_VIP_CORE_IDX];
        status = ops->control(vip, JCORE_VIP_CMD_ALLOC_PATH, NULL);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Resource Allocation in VIP core failed!\n");
        } else {
            for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
                UInt32 chNum = hObj->chObjs[ch]->chNum;
                const Int32 s = ops->control(vip, JCORE_VIP_CMD_GET_MEM_SIZE, &chNum);
                if (TRLX_SOK != s) {
                    JORV_ERRPRINT("Set Config for %d channel in VIP core failed!\n", static_cast<int>(chNum));
                    // The loop goes on after an error so that each failing channel is reported,
                    // while the first error is the one returned.
                    if (TRLX_SOK == status) {
                        status = s;
                    }
                }
            }
        }
    }
    // Comes last because it asks every required core for its descriptor information per channel,
    // which presumes open and configured cores.
    if (TRLX_SOK == status) {
        status = getSocCh(hObj);
    }
    if (TRLX_SOK != status) {
        (void)jorvMdrvDeiCloseCores(hObj);
    }
    return status;
}

Int32 jorvMdrvDeiCloseCores(JorvMdrv_DeiHandleObj *hObj)
{
    // Also serves a half-finished open: cores that are not required or have no handle are skipped.
    // The VIP path is given back first, while the core's handle is still valid. Each handle is set
    // to NULL after its close, so a repeated call closes nothing twice.
    JORV_assert(NULL != hObj);
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    if ((TRUE == instObj->isCoreReq[JORVMDRV_DEI_VIP_CORE_IDX]) &&
        (NULL != hObj->coreHandle[JORVMDRV_DEI_VIP_CORE_IDX])) {
        (void)instObj->coreOps[JORVMDRV_DEI_VIP_CORE_IDX]->control(hObj->coreHandle[JORVMDRV_DEI_VIP_CORE_IDX],
                                                                  JCORE_VIP_CMD_FREE_PATH, NULL);
    }
    for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
        if ((TRUE != instObj->isCoreReq[core]) || (NULL == hObj->coreHandle[core])) {
            continue;
        }
        const Int32 status = instObj->coreOps[core]->close(hObj->coreHandle[core]);
        JORV_assert(TRLX_SOK == status);
        (void)status;
        hObj->coreHandle[core] = NULL;
    }
    return TRLX_SOK;
}

/* ------------------------------------------------------------ memory */

/* The channel's descriptor, write-descriptor and shadow overlay memory, sized
 * for its cores. */
static Int32 jorvMdrvDeiAllocChDescMem(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj)
{
    // Adds up the needs of all required cores first and allocates afterwards, so the channel's
    // descriptors come from one block. The sum must match what jorvMdrvDeiSplitChDescMem hands
    // out, since that function does not check for the end of the block.
    JORV_assert((NULL != hObj) && (NULL != chObj));
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    // Cleared before anything can fail, because the error exit frees whatever is not NULL.
    chObj->descMem = chObj->wrDescMem = chObj->shwOvlyMem = NULL;
    UInt32 descBytes = 0u;
    UInt32 shwSum = 0u;
    UInt32 nshwSum = 0u;
    UInt32 coeffBytes = 0u;
    Int32 status = TRLX_SOK;
    do {
        for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
            if (TRUE != instObj->isCoreReq[core]) {
                continue;
            }
            Jcore_DescInfo info;
            status = instObj->coreOps[core]->getDescInfo(hObj->coreHandle[core], chObj->chNum, 0u, &info);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("Could not get core info for core %d!\n", static_cast<int>(core));
                break;
            }
            descBytes += JORVMDRV_DEI_DATA_DESC_SIZE * (info.numInDataDesc + info.numOutDataDesc + info.numMultiWinDataDesc);
            shwSum += info.shadowOvlySize;
            nshwSum += info.nonShadowOvlySize;
            chObj->coeffConfigDest[core] = info.coeffConfigDest;
            chObj->horzCoeffOvlySize[core] = info.horzCoeffOvlySize;
            chObj->vertCoeffOvlySize[core] = info.vertCoeffOvlySize;
            chObj->vertBilinearCoeffOvlySize[core] = info.vertBilinearCoeffOvlySize;
            chObj->horzCoeffMemPtr[core] = NULL;
            chObj->vertCoeffMemPtr[core] = NULL;
        }
        // The break above leaves only the core loop, so the status is tested again before sums
        // that may be incomplete are used.
        if (TRLX_SOK != status) {
            break;
        }
        /* Host formats decide these sizes: a need beyond the fixed areas is
         * refused, not asserted. */
        if ((nshwSum > JORVMDRV_DEI_NSHW_OVLY_SIZE) ||
            ((JORV_M2M_DEI_MODE_PER_HANDLE == hObj->mode) && (shwSum > JORVMDRV_DEI_SHW_OVLY_SIZE))) {
            JORV_ERRPRINT("EALLOC: overlay needs %d / %d bytes of channel %d exceed the handle's areas\n",
                          static_cast<int>(shwSum), static_cast<int>(nshwSum), static_cast<int>(chObj->chNum));
            status = TRLX_EALLOC;
            break;
        }
        // In per-channel mode the channel carries its own coefficient slots and one shadow
        // configuration descriptor. Two scalers give 4 slots and 64 bytes. The 16 has to agree
        // with JORVMDRV_DEI_CTRL_DESC_SIZE, the step by which the split walks over these slots.
        if (JORV_M2M_DEI_MODE_PER_HANDLE != hObj->mode) {
            chObj->numCfgDesc = 1u;
            chObj->numCoeffDesc = 2u * numScalersInUse(hObj);
            coeffBytes = 16u * chObj->numCoeffDesc;
            descBytes += coeffBytes + JORVMDRV_DEI_CTRL_DESC_SIZE;
        } else {
            chObj->numCfgDesc = chObj->numCoeffDesc = 0u;
        }
        // One synchronisation descriptor for each VPDMA channel of the handle, plus the closing
        // reload descriptor. getSocCh must have run, or the block would be too short for the
        // synchronisation descriptors.
        descBytes += (JORVMDRV_DEI_CTRL_DESC_SIZE * hObj->numVpdmaChannels) + JORVMDRV_DEI_CTRL_DESC_SIZE;
        chObj->descMem = JorvUtils_allocDescMem(descBytes, JORVMDRV_DEI_DESC_ALIGN);
        if (NULL == chObj->descMem) {
            JORV_ERRPRINT("Could not allocate channel descrioptor!\n");
            status = TRLX_EALLOC;
            break;
        }
        chObj->totalDescMem = descBytes;
        // Recorded in both modes, even when the channel has no overlay of its own:
        // jorvMdrvDeiProgramDesc uses it as the payload length of the shadow configuration
        // descriptor.
        chObj->totalShwOvlyMem = shwSum;
        if ((JORV_M2M_DEI_MODE_PER_HANDLE != hObj->mode) && (0u != shwSum)) {
            chObj->shwOvlyMem = JorvUtils_allocDescMem(shwSum, JORVMDRV_DEI_DESC_ALIGN);
            if (NULL == chObj->shwOvlyMem) {
                JORV_ERRPRINT("Could not allocate channel shadow overlay memory!\n");
                status = TRLX_EALLOC;
                break;
            }
        }
        const Jcore_DeiCtxInfo &ci = chObj->deiCoreCtxInfo;
        // Write descriptors are needed only where fields are written compressed. Each output takes
        // 64 bytes, 32 for luma and 32 for chroma, so two outputs take 128.
        if (((TRUE == ci.isDeinterlacing) || (TRUE == ci.isTnrMode)) && (TRUE == chObj->chPrms.comprEnable) &&
            (0u != ci.numCurFldOut)) {
            const UInt32 size = 64u * ci.numCurFldOut;
            chObj->wrDescMem = JorvUtils_allocDescMem(size, JORVMDRV_DEI_WR_DESC_ALIGN);
            if (NULL == chObj->wrDescMem) {
                JORV_ERRPRINT("Could not allocate channel write descrioptor!\n");
                status = TRLX_EALLOC;
                break;
            }
            chObj->totalWrDescMem = size;
        }
        chObj->totalCoeffDescMem = coeffBytes;
        // From here on the handle's totals are the bytes in use, not the bytes allocated. The
        // non-shadow total becomes the payload length of the handle's configuration descriptor.
        hObj->totalNshwOvlyMem = nshwSum;
        if (JORV_M2M_DEI_MODE_PER_HANDLE == hObj->mode) {
            hObj->totalShwOvlyMem = shwSum;
        }
    } while (FALSE);
    if (TRLX_SOK != status) {
        (void)jorvMdrvDeiFreeChDescMem(chObj);
    }
    return status;
}

/* The channel's memory divided among its cores' descriptors and overlays. */
static Int32 jorvMdrvDeiSplitChDescMem(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj)
{
    // Cuts the block in list order: coefficient slots and shadow configuration (per-channel mode),
    // data descriptors, synchronisation descriptors, reload. All cores are queried before the
    // first cut, so a failed query leaves the channel's pointers as they were. The channel memory
    // has to come from jorvMdrvDeiAllocChDescMem with unchanged core settings.
    JORV_assert((NULL != hObj) && (NULL != chObj) && (NULL != chObj->descMem));
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    Jcore_DescInfo info[JORVMDRV_DEI_MAX_CORE];
    memset(info, 0, sizeof(info));
    for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
        if (TRUE != instObj->isCoreReq[core]) {
            continue;
        }
        const Int32 status = instObj->coreOps[core]->getDescInfo(hObj->coreHandle[core], chObj->chNum, 0u, &info[core]);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Could not get core info for core %d!\n", static_cast<int>(core));
            return status;
        }
    }
    UInt8 *cursor = static_cast<UInt8 *>(chObj->descMem);
    if (JORV_M2M_DEI_MODE_PER_HANDLE != hObj->mode) {
        for (UInt32 i = 0u; i < chObj->numCoeffDesc; i++) {
            chObj->coeffDescPtr[0][i] = reinterpret_cast<JorvHal_VpdmaConfigDesc *>(cursor);
            JorvHal_vpdmaCreateDummyDesc(cursor);
            cursor += JORVMDRV_DEI_CTRL_DESC_SIZE;
        }
        chObj->shwCfgDesc[0] = reinterpret_cast<JorvHal_VpdmaConfigDesc *>(cursor);
        cursor += JORVMDRV_DEI_CTRL_DESC_SIZE * chObj->numCfgDesc;
        chObj->firstDesc[0] = chObj->shwCfgDesc[0];
    } else {
        // In per-handle mode the channel merely points to the handle's coefficient and
        // configuration descriptors. Its own list then begins with the first data descriptor, at
        // the start of the block.
        for (UInt32 i = 0u; i < hObj->numCoeffDesc; i++) {
            chObj->coeffDescPtr[0][i] = hObj->coeffDescPtr[0][i];
        }
        chObj->shwCfgDesc[0] = hObj->shwCfgDesc[0];
        chObj->firstDesc[0] = cursor;
    }
    // The pass is the outer loop so that the outputs of all cores come before the inputs of any
    // core, followed by the multi-window descriptors. With the loops exchanged, one core's inputs
    // would precede the next core's outputs in the list.
    for (UInt32 pass = 0u; pass < 3u; pass++) {
        for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
            if (TRUE != instObj->isCoreReq[core]) {
                continue;
            }
            Jcore_DescMem &m = chObj->coreDescMem[0][core];
            const UInt32 n = (0u == pass) ? info[core].numOutDataDesc
                                          : ((1u == pass) ? info[core].numInDataDesc : info[core].numMultiWinDataDesc);
            Ptr *slots = (0u == pass) ? m.outDataDesc : ((1u == pass) ? m.inDataDesc : m.multiWinDataDesc);
            for (UInt32 i = 0u; i < n; i++) {
                slots[i] = cursor;
                cursor += JORVMDRV_DEI_DATA_DESC_SIZE;
            }
        }
    }
    chObj->sochDesc[0] = reinterpret_cast<JorvHal_VpdmaSyncOnChannelDesc *>(cursor);
    cursor += JORVMDRV_DEI_CTRL_DESC_SIZE * hObj->numVpdmaChannels;
    chObj->rldDesc[0] = reinterpret_cast<JorvHal_VpdmaReloadDesc *>(cursor);
    // Output i has its luma descriptor at 64 * i and its chroma descriptor 32 bytes behind: output
    // 1 uses offsets 64 and 96. jorvMdrvDeiExtractComprSize reads the compressed sizes through
    // these pointers.
    if (NULL != chObj->wrDescMem) {
        for (UInt32 i = 0u; i < chObj->deiCoreCtxInfo.numCurFldOut; i++) {
            chObj->curOutWriteDesc[i][0] = static_cast<UInt8 *>(chObj->wrDescMem) + (64u * i);
            chObj->curOutWriteDesc[i][1] = static_cast<UInt8 *>(chObj->wrDescMem) + (64u * i) + 32u;
        }
    }
    // The channel's own overlay is used if there is one, else the one shared by the handle. The
    // cores' parts follow each other without gaps, so that a single configuration descriptor can
    // load them together. A core with no shadow registers gets NULL.
    UInt8 *ovly = static_cast<UInt8 *>((NULL != chObj->shwOvlyMem) ? chObj->shwOvlyMem : hObj->shwOvlyMem);
    for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
        if (TRUE != instObj->isCoreReq[core]) {
            continue;
        }
        if (0u != info[core].shadowOvlySize) {
            chObj->coreDescMem[0][core].shadowOvlyMem = ovly;
            ovly += info[core].shadowOvlySize;
        } else {
            chObj->coreDescMem[0][core].shadowOvlyMem = NULL;
        }
    }
    return TRLX_SOK;
}

Int32 jorvMdrvDeiCalcChCtxMem(const JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj)
{
    // Works out how many context buffers the channel needs from the host and how large they are,
    // and resets the rotation to its starting state. It forgets all buffers set so far, so after a
    // call the host's buffers have to be set again.
    JORV_assert((NULL != hObj) && (NULL != chObj));
    Jcore_DeiUpdateContext &b = chObj->deiCoreCtxBuf;
    memset(b.prevInBuf, 0, sizeof(b.prevInBuf));
    memset(b.curOutBuf, 0, sizeof(b.curOutBuf));
    memset(b.mvInBuf, 0, sizeof(b.mvInBuf));
    b.mvOutBuf = NULL;
    memset(b.mvstmInBuf, 0, sizeof(b.mvstmInBuf));
    b.mvstmOutBuf = NULL;
    const TRLX_Format &f = chObj->chPrms.inFmt;
    const Bool progressive = (TRLX_SF_PROGRESSIVE == f.scanFormat) ? TRUE : FALSE;
    const UInt32 w = f.width;
    // Sizes are per field. A progressive frame of 480 lines counts as 240, the same as an
    // interlaced input whose height is already that of one field.
    const UInt32 h = progressive ? (f.height / 2u) : f.height;
    const Jcore_DeiCtxInfo &ci = chObj->deiCoreCtxInfo;
    Jorv_DeiCtxInfo &info = chObj->deiCtxInfo;
    info.channelNum = chObj->chNum;
    info.numFld = ci.numPrevFld + ci.numCurFldOut;
    // In this mode the host supplies the N-1 field with each request, so one buffer fewer is
    // needed. The test for 0 keeps the unsigned count from wrapping.
    if ((JORV_DEIHQ_CTXMODE_APP_N_1 == hObj->deiHqCtxMode) && (0u != info.numFld)) {
        info.numFld -= 1u;
    }
    info.numMv = ci.numMvIn + ci.numMvOut;
    info.numMvstm = ci.numMvstmIn + ci.numMvstmOut;
    // Luma and chroma take the same space. A field of 720 by 240 needs 2 * 720 * 240 = 345600
    // bytes, or 172800 with compression. Its motion vectors need align16(360) * 240 = 368 * 240 =
    // 88320 bytes.
    info.fldBufSize = 2u * align16(w) * h;
    if (TRUE == chObj->chPrms.comprEnable) {
        info.fldBufSize /= 2u;
    }
    info.mvBufSize = align16(w / 2u) * h;
    info.mvstmBufSize = info.mvBufSize;
    chObj->isDeiCtxBufSet = FALSE;
    // The application-managed rotation steps an index back before using it, so a start at 1 makes
    // the first request use buffer 0. A progressive channel starts at 0, from where the
    // noise-reduction rotation switches to the second group of fields.
    chObj->fldIdx = progressive ? 0u : 1u;
    chObj->mvIdx = 1u;
    chObj->mvstmIdx = 1u;
    chObj->prevFldState = 0u;
    chObj->dontRotateCtxBuf = FALSE;
    // The MAX values are no real filter types, so the record does not claim that some scaler
    // setting is already in place.
    for (JorvHal_ScFactorConfig &s : chObj->scFactor) {
        s.hsType = JORV_SC_HST_MAX;
        s.vsType = JORV_SC_VST_MAX;
    }
    return TRLX_SOK;
}

/* The handle's non-shadow overlay divided among its cores (every channel
 * shares it). */
static Int32 jorvMdrvDeiSplitNonShoadowMem(JorvMdrv_DeiHandleObj *hObj)
{
    // Sizes come from channel 0 and the same area goes to all channels, so at least one channel
    // must exist. Since the memory belongs to the handle, a channel must never free it.
    JORV_assert((NULL != hObj) && (0u != hObj->numCh));
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    UInt8 *cursor = static_cast<UInt8 *>(hObj->nshwOvlyMem);
    for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
        if (TRUE != instObj->isCoreReq[core]) {
            continue;
        }
        Jcore_DescInfo info;
        const Int32 status =
            instObj->coreOps[core]->getDescInfo(hObj->coreHandle[core], hObj->chObjs[0]->chNum, 0u, &info);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Could not get core info for core %d!\n", static_cast<int>(core));
            return status;
        }
        Ptr area = (0u != info.nonShadowOvlySize) ? cursor : NULL;
        for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
            hObj->chObjs[ch]->coreDescMem[0][core].nonShadowOvlyMem = area;
        }
        cursor += info.nonShadowOvlySize;
    }
    return TRLX_SOK;
}

/* Frees what jorvMdrvDeiAllocChDescMem took (anything not taken is NULL). */
static Int32 jorvMdrvDeiFreeChDescMem(JorvMdrv_DeiChObj *chObj)
{
    // Works on a partly allocated channel and can be repeated, as each pointer is cleared after
    // its release. The results are combined bit by bit: anything but 0 means that a release
    // failed, but the value need not be one particular error code.
    JORV_assert(NULL != chObj);
    Int32 status = TRLX_SOK;
    if (NULL != chObj->descMem) {
        status |= JorvUtils_freeDescMem(chObj->descMem, chObj->totalDescMem);
        chObj->descMem = NULL;
        chObj->totalDescMem = 0u;
    }
    if (NULL != chObj->wrDescMem) {
        status |= JorvUtils_freeDescMem(chObj->wrDescMem, chObj->totalWrDescMem);
        chObj->wrDescMem = NULL;
        chObj->totalWrDescMem = 0u;
    }
    if (NULL != chObj->shwOvlyMem) {
        status |= JorvUtils_freeDescMem(chObj->shwOvlyMem, chObj->totalShwOvlyMem);
        chObj->shwOvlyMem = NULL;
        chObj->totalShwOvlyMem = 0u;
    }
    chObj->totalCoeffDescMem = 0u;
    return status;
}

// Frees the channels' memory and clears the pointers into it, so that no stale descriptor address
// remains. Channels that were never allocated pass through unharmed, which lets
// jorvMdrvDeiAllocCoreMem call it after a failure at any channel. In per-handle mode the
// coefficient and configuration pointers are just dropped, since their memory is the handle's.
Int32 jorvMdrvDeiFreeCoreMem(JorvMdrv_DeiHandleObj *hObj)
{
    JORV_assert(NULL != hObj);
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
        const Int32 status = jorvMdrvDeiFreeChDescMem(chObj);
        JORV_assert(TRLX_SOK == status);
        (void)status;
        chObj->firstDesc[0] = NULL;
        memset(chObj->coeffDescPtr[0], 0, sizeof(chObj->coeffDescPtr[0]));
        chObj->shwCfgDesc[0] = NULL;
        chObj->sochDesc[0] = NULL;
        chObj->rldDesc[0] = NULL;
        for (Jcore_DescMem &m : chObj->coreDescMem[0]) {
            memset(m.inDataDesc, 0, sizeof(m.inDataDesc));
            memset(m.outDataDesc, 0, sizeof(m.outDataDesc));
            memset(m.multiWinDataDesc, 0, sizeof(m.multiWinDataDesc));
            m.shadowOvlyMem = NULL;
        }
        memset(chObj->curOutWriteDesc, 0, sizeof(chObj->curOutWriteDesc));
    }
    return TRLX_SOK;
}

// Runs after jorvMdrvDeiOpenCores and before jorvMdrvDeiProgramDesc. Each channel is allocated,
// cut up and given its context sizes in turn. The shared non-shadow overlay is divided once at the
// end.
Int32 jorvMdrvDeiAllocCoreMem(JorvMdrv_DeiHandleObj *hObj)
{
    Int32 status = TRLX_SOK;
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
        status = jorvMdrvDeiAllocChDescMem(hObj, chObj);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Could not allocate descrioptor for channel: %d!\n", static_cast<int>(chObj->chNum));
            break;
        }
        status = jorvMdrvDeiSplitChDescMem(hObj, chObj);
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Error slicing descrioptor for channel: %d!\n", static_cast<int>(chObj->chNum));
            break;
        }
        (void)jorvMdrvDeiCalcChCtxMem(hObj, chObj);
    }
    if (TRLX_SOK == status) {
        status = jorvMdrvDeiSplitNonShoadowMem(hObj);
    }
    if (TRLX_SOK != status) {
        (void)jorvMdrvDeiFreeCoreMem(hObj);
    }
    return status;
}

/* ------------------------------------------------------ programming */

Int32 jorvMdrvDeiProgramDesc(JorvMdrv_DeiHandleObj *hObj)
{
    // Writes the descriptors and overlays that stay fixed after create. It needs the memory from
    // jorvMdrvDeiAllocCoreMem and frees nothing on an error, so undoing the earlier steps is left
    // to the caller.
    JORV_assert(NULL != hObj);
    const JorvMdrv_DeiInstObj *instObj = hObj->instObj;
    for (UInt32 ch = 0u; ch < hObj->numCh; ch++) {
        JorvMdrv_DeiChObj *chObj = hObj->chObjs[ch];
        Int32 status = TRLX_SOK;
        for (UInt32 core = 0u; (core < JORVMDRV_DEI_MAX_CORE) && (TRLX_SOK == status); core++) {
            if (TRUE != instObj->isCoreReq[core]) {
                continue;
            }
            const Jcore_Ops *ops = instObj->coreOps[core];
            const Jcore_DescMem *mem = &chObj->coreDescMem[0][core];
            status = ops->programDesc(hObj->coreHandle[core], chObj->chNum, 0u, mem);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("Could not program desc set %d of channel %d for core %d!\n", 0,
                              static_cast<int>(chObj->chNum), static_cast<int>(core));
                break;
            }
            // The registers go into the shadow overlay, which is useful only with a configuration
            // descriptor to load it. In per-handle mode the channels write to the same overlay,
            // with values that come from the one shared record.
            if (NULL != chObj->shwCfgDesc[0]) {
                status = ops->programReg(hObj->coreHandle[core], chObj->chNum, mem);
                if (TRLX_SOK != status) {
                    JORV_ERRPRINT("Could not program overlay set %d of channel %d for core %d!\n", 0,
                                  static_cast<int>(chObj->chNum), static_cast<int>(core));
                    break;
                }
            }
            // These descriptors exist once per channel, not once per core, so they are built in
            // the turn of the one core this path cannot do without.
            if (JORVMDRV_DEI_DEI_CORE_IDX == core) {
                JORV_assert((NULL != mem->shadowOvlyMem) && (0u != chObj->totalShwOvlyMem));
                // The payload starts at the deinterlacer core's overlay and runs for the sum of
                // all cores' shadow sizes. It covers the other cores only if the deinterlacer's
                // part is the first one cut in jorvMdrvDeiSplitChDescMem.
                JorvHal_vpdmaCreateConfigDesc(chObj->shwCfgDesc[0], JORVHAL_VPDMA_CONFIG_DEST_MMR,
                                              JORVHAL_VPDMA_CPT_ADDR_DATA_SET, JORVHAL_VPDMA_CCT_INDIRECT,
                                              chObj->totalShwOvlyMem, mem->shadowOvlyMem, NULL, 0u);
                for (UInt32 i = 0u; i < hObj->numVpdmaChannels; i++) {
                    JorvHal_vpdmaCreateSOCHCtrlDesc(&chObj->sochDesc[0][i], hObj->socChNum[i]);
                }
            }
        }
        if (TRLX_SOK != status) {
            JORV_ERRPRINT("Could not program descriptors for channel %d!\n", static_cast<int>(chObj->chNum));
            return status;
        }
        chObj->rtGen = 0u;
        chObj->progGen = 0u;
    }
    // With no other handle open on the instance, the frame-start event is set for all required
    // cores. Later handles on the same instance skip this, so openCnt must not be raised before
    // this function has run.
    if (0u == instObj->openCnt) {
        for (UInt32 core = 0u; core < JORVMDRV_DEI_MAX_CORE; core++) {
            if (TRUE != instObj->isCoreReq[core]) {
                continue;
            }
            const Int32 status = instObj->coreOps[core]->setFsEvent(hObj->coreHandle[core], 0u,
                                                                    JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, NULL);
            if (TRLX_SOK != status) {
                JORV_ERRPRINT("Could not set frame start for core %d!\n", static_cast<int>(core));
                return status;
            }
        }
    }
    JORV_assert((NULL != hObj->nshwOvlyMem) && (0u != hObj->totalNshwOvlyMem));
    JorvHal_vpdmaCreateConfigDesc(hObj->nshwCfgDesc[0], JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                  JORVHAL_VPDMA_CCT_INDIRECT, hObj->totalNshwOvlyMem, hObj->nshwOvlyMem, NULL, 0u);
    // Unlike the loop above, this call hands over memory: the deinterlacer's part of this handle's
    // own non-shadow overlay. It therefore runs for each handle and not just for the first.
    // Channel 0 stands for all channels, because they share that area.
    Jcore_DescMem fsMem;
    memset(&fsMem, 0, sizeof(fsMem));
    fsMem.nonShadowOvlyMem = hObj->chObjs[0]->coreDescMem[0][JORVMDRV_DEI_DEI_CORE_IDX].nonShadowOvlyMem;
    const Int32 status = instObj->coreOps[JORVMDRV_DEI_DEI_CORE_IDX]->setFsEvent(
        hObj->coreHandle[JORVMDRV_DEI_DEI_CORE_IDX], 0u, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, &fsMem);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Could not set frame start for DEI Core!\n");
        return status;
    }
    return TRLX_SOK;
}
