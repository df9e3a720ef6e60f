/*
 * VIP path core, instances and channels: instances (one per VIP), handles
 * and channels from static pools, the path each handle allocates through the
 * VIP allocator, the parameter check, set and get of a channel's parameters
 * and control commands. The per-frame work is in jcore_vipFrame.cpp.
 *
 * Locks: an instance's handle table changes with interrupts masked; the
 * handle blocks and the channel pool under VipPoolSem; never nested.
 */
#include "core/src/jcore_vip.h"

#include "core/src/jcore_vipResCommon.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_utils.h"
#include "hal/src/jorvhal_csc.h"

// Hands out handles and channel objects from fixed arrays and turns a channel's stored parameters
// into the scaler settings, DMA channels and overlay layout used for its descriptors.
// Jcore_vipInit must run first; Jcore_vipOpen then claims a handle and its channels.
// Jcore_vipSetParams merely stores, so the order after it matters: the allocate-path command picks
// a path from channel 0, and configureChannel, reached through JCORE_VIP_CMD_GET_MEM_SIZE, checks
// a channel against that path and marks it ready. Jcore_vipClose gives back the path, the channels
// and the handle, in that order.
Jcore_VipInitParams vipInitParams[JCORE_VIP_NUM_INIT] = {
    {0u, JCORE_VIP_MAX_HANDLES, JORVHAL_JORV_VIP_INST_VIP0, {NULL, NULL}, JCORE_VIP_IN_SRC_SEC_YUV422_16_BIT, 1u},
    {1u, JCORE_VIP_MAX_HANDLES, JORVHAL_JORV_VIP_INST_VIP1, {NULL, NULL}, JCORE_VIP_IN_SRC_SEC_YUV422_16_BIT, 1u},
};

// NULL while the core is not initialised; Jcore_vipDeInit tests for that, so it can also clean up
// after a failed creation.
Semaphore_Handle VipPoolSem;
Jcore_Property VipProperty;
// One flag per block, not per handle: an instance owns a whole block, and the single handles in it
// are tracked by their isUsed.
UInt32 VipHandleMemFlag[JCORE_VIP_NUM_HANDLE_BLOCKS];
// A non-NULL hObjs marks an entry as live. The instId alone does not, because a cleared entry
// reads as instance 0.
Jcore_VipInstObj VipInstObjects[JCORE_VIP_NUM_INST_OBJ];
// Entry i guards VipChMemPool[i]. The pool is shared by the instances, so channels opened on one
// reduce what is left for the other.
UInt32 VipChMemFlag[JCORE_VIP_NUM_CH_OBJ];
Jcore_VipHandleObj VipHandleMemPool[JCORE_VIP_NUM_HANDLE_BLOCKS][JCORE_VIP_MAX_HANDLES];
Jcore_VipChObj VipChMemPool[JCORE_VIP_NUM_CH_OBJ];

namespace {

const Char *const kVipCoreDrvName = "trlx_jorv_vip_core_qv";

/* Pitches and buffer addresses go into descriptors as they are. */
constexpr UInt32 kAlign = JORVHAL_VPDMA_LINE_STRIDE_ALIGN;
// kAlign is taken from the stride value alone; were the two to differ, a check against it would
// say nothing about buffer addresses.
static_assert(JORVHAL_VPDMA_LINE_STRIDE_ALIGN == JORVHAL_VPDMA_BUF_ADDR_ALIGN, "one alignment for both");

// With perChCfg TRUE each channel has its own object; otherwise every channel number resolves to
// handleContext, so parameters set for channel 3 are also those of channel 0. chNum is not
// range-checked here: callers compare it with numCh first.
Jcore_VipChObj *jcoreVipGetChObj(Jcore_VipHandleObj *hObj, UInt32 chNum)
{
    JORV_assert((NULL != hObj));
    return (TRUE == hObj->perChCfg) ? hObj->chObjs[chNum] : &hObj->handleContext;
}

void jcoreVipSetDefChInfo(Jcore_VipChObj *chObj, UInt32 chNum)
{
    JORV_assert((NULL != chObj));
    // Stays FALSE until configureChannel succeeds; meanwhile jcoreVipEnterChannel turns away
    // operations that need a configured channel.
    chObj->state.isParamsSet = FALSE;
    chObj->state.isMultiWinMode = FALSE;
    for (UInt32 s = 0u; s < JCORE_VIP_MAX_STREAMS; s++) {
        Jcore_VipStreamObj &st = chObj->streamObj[s];
        st.streamId = s;
        Jcore_VipParams &p = st.corePrms;
        p.memType = JORV_VPDMA_MT_NONTILEDMEM;
        p.fmt.channelNum = chNum;
        p.fmt.width = 720u;
        p.fmt.height = 480u;
        // 720 pixels of packed YUYV at 2 bytes each: the smallest pitch jcoreVipCheckParams
        // accepts for this width.
        p.fmt.pitch[0] = 1440u;
        p.fmt.fieldMerged[0] = FALSE;
        p.fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
        p.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
        p.fmt.bpp = TRLX_BPP_BITS16;
        p.fmt.reserved = NULL;
        // configureChannel refuses a channel that has bypass FALSE without requesting the scaler,
        // so bypass is the default that fits a path without one.
        p.scCfg.bypass = TRUE;
        p.scCfg.nonLinear = FALSE;
        p.scCfg.stripSize = 0u;
        p.scCfg.vsType = JORV_SC_VST_POLYPHASE;
        p.cropCfg = {0u, 0u, 720u, 480u};
        p.srcWidth = 720u;
        p.srcHeight = 480u;
        st.descInfo.numInDataDesc = 0u;
        st.descInfo.numOutDataDesc = 0u;
        st.descInfo.numMultiWinDataDesc = 0u;
        st.descInfo.shadowOvlySize = 0u;
        st.descInfo.nonShadowOvlySize = 0u;
        st.descInfo.horzCoeffOvlySize = 0u;
        st.descInfo.vertCoeffOvlySize = 0u;
        st.descInfo.vertBilinearCoeffOvlySize = 0u;
        st.numDesc = 1u;
        st.isModReq[0] = FALSE;
        st.isModReq[1] = FALSE;
        st.isModReq[2] = FALSE;
        st.ovlyOffset[0] = 0u;
        st.ovlyOffset[1] = 0u;
    }
}

// Finds the flag by comparing addresses, so a pointer that is not from VipChMemPool changes
// nothing and gives TRLX_EFAIL.
Int32 jcoreVipFreeChMem(Jcore_VipChObj *chObj)
{
    JORV_assert((NULL != chObj));
    Tarnos_SemLock lock(VipPoolSem);
    for (UInt32 chCnt = 0u; chCnt < JCORE_VIP_NUM_CH_OBJ; chCnt++) {
        if (&VipChMemPool[chCnt] == chObj) {
            JORV_assert((TRUE == VipChMemFlag[chCnt]));
            VipChMemFlag[chCnt] = FALSE;
            return TRLX_SOK;
        }
    }
    return TRLX_EFAIL;
}

// Takes the first free entry, or prints and returns NULL when the pool is used up. The object's
// contents are not reset here; Jcore_vipOpen fills in the defaults afterwards.
Jcore_VipChObj *allocChMem(void)
{
    Tarnos_SemLock lock(VipPoolSem);
    for (UInt32 chCnt = 0u; chCnt < JCORE_VIP_NUM_CH_OBJ; chCnt++) {
        if (FALSE == VipChMemFlag[chCnt]) {
            VipChMemFlag[chCnt] = TRUE;
            return &VipChMemPool[chCnt];
        }
    }
    JORV_ERRPRINT("Channel Object memory alloc failed!!\n");
    return NULL;
}

// Returns a handle to its instance's table. The parent pointer leads to that table and is cleared
// here, so a second call on the same handle ends in TRLX_EFAIL. It also drops isPathAlloc without
// calling the allocator, so a held path must go through freePath beforehand.
Int32 jcoreVipFreeHandleObj(Jcore_VipHandleObj *hObj)
{
    JORV_assert((NULL != hObj));
    Jcore_VipInstObj *instObj = hObj->parent;
    JORV_assertOr((NULL != instObj), return TRLX_EFAIL);
    Tarnos_MaskLock mask;
    for (UInt32 hCnt = 0u; hCnt < instObj->numHandle; hCnt++) {
        if (&instObj->hObjs[hCnt] != hObj) {
            continue;
        }
        JORV_assert((TRUE == instObj->hObjs[hCnt].isUsed));
        hObj->isUsed = FALSE;
        hObj->parent = NULL;
        hObj->perChCfg = FALSE;
        hObj->numCh = 0u;
        hObj->isPathAlloc = FALSE;
        jcoreVipSetDefChInfo(&hObj->handleContext, 0u);
        // The count is unsigned: decrementing it at 0 would wrap to the largest value and the mode
        // below would not be released.
        if (0u != instObj->openCnt) {
            instObj->openCnt--;
        }
        // The last handle to go unlocks the mode, so the next Jcore_vipOpen may choose capture or
        // memory afresh.
        if (0u == instObj->openCnt) {
            instObj->curMode = JCORE_OPMODE_INVALID;
        }
        return TRLX_SOK;
    }
    return TRLX_EFAIL;
}

/* The output format a channel's data format asks of the path. */
bool outFormatOf(UInt32 dataFormat, UInt32 *format)
{
    // Byte order is dropped: UYVY and YUYV give the same path format, as do the UV and VU
    // variants. On false *format is left untouched, so a caller must test the result or preset the
    // value.
    switch (dataFormat) {
    case TRLX_DF_YUV422I_UYVY:
    case TRLX_DF_YUV422I_YUYV:
        *format = JCORE_VIP_OUT_FORMAT_YUV422;
        return true;
    case TRLX_DF_YUV420SP_UV:
    case TRLX_DF_YUV420SP_VU:
        *format = JCORE_VIP_OUT_FORMAT_YUV420;
        return true;
    case TRLX_DF_YUV444I:
        *format = JCORE_VIP_OUT_FORMAT_YUV444;
        return true;
    case TRLX_DF_RGB24_888:
        *format = JCORE_VIP_OUT_FORMAT_RGB888;
        return true;
    case TRLX_DF_RAW_VBI:
        *format = JCORE_VIP_OUT_FORMAT_ANC;
        return true;
    default:
        return false;
    }
}

/* Field correspondence of the advanced configuration record. */
void advToHal(const Jorv_ScAdvConfig &a, JorvHal_ScConfig &h)
{
    // phInfoMode has no counterpart in the record, so the caller must set it after this copy.
    h.tarWidth = a.tarWidth;
    h.tarHeight = a.tarHeight;
    h.srcWidth = a.srcWidth;
    h.srcHeight = a.srcHeight;
    h.cropStartX = a.cropStartX;
    h.cropStartY = a.cropStartY;
    h.cropWidth = a.cropWidth;
    h.cropHeight = a.cropHeight;
    h.inFrameMode = static_cast<Jorv_ScanFormat>(a.inFrameMode);
    h.outFrameMode = static_cast<Jorv_ScanFormat>(a.outFrameMode);
    h.nonLinear = a.nonLinear;
    h.stripSize = a.stripSize;
    h.fidPol = static_cast<Jorv_FidPol>(a.fidPol);
    h.selfGenFid = static_cast<Jorv_ScSelfGenFid>(a.selfGenFid);
    h.bypass = a.bypass;
    h.hsType = a.hsType;
    h.vsType = a.vsType;
    h.defConfFactor = a.defConfFactor;
    h.biLinIntpType = a.biLinIntpType;
    h.enableEdgeDetect = a.enableEdgeDetect;
    h.hPolyBypass = a.hPolyBypass;
    h.enablePeaking = a.enablePeaking;
    h.rowAccInc = a.rowAccInc;
    h.rowAccOffset = a.rowAccOffset;
    h.rowAccOffsetB = a.rowAccOffsetB;
    h.ravScFactor = a.ravScFactor;
    h.ravRowAccInit = a.ravRowAccInit;
    h.ravRowAccInitB = a.ravRowAccInitB;
    // These two copy pointers, not contents: h refers to the caller's own records, which must stay
    // valid until the HAL call returns.
    h.peakingCfg = a.peakingCfg;
    h.edgeDetectCfg = a.edgeDetectCfg;
}

// The reverse of advToHal, except that peakingCfg and edgeDetectCfg are left alone. In
// jcoreVipScGetAdvConfig the HAL side points at locals there, and copying those pointers would
// both lose the caller's buffers and leave the record pointing at a dead stack frame.
void halToAdv(const JorvHal_ScConfig &h, Jorv_ScAdvConfig &a)
{
    a.tarWidth = h.tarWidth;
    a.tarHeight = h.tarHeight;
    a.srcWidth = h.srcWidth;
    a.srcHeight = h.srcHeight;
    a.cropStartX = h.cropStartX;
    a.cropStartY = h.cropStartY;
    a.cropWidth = h.cropWidth;
    a.cropHeight = h.cropHeight;
    a.inFrameMode = h.inFrameMode;
    a.outFrameMode = h.outFrameMode;
    a.nonLinear = h.nonLinear;
    a.stripSize = h.stripSize;
    a.fidPol = h.fidPol;
    a.selfGenFid = h.selfGenFid;
    a.bypass = h.bypass;
    a.hsType = h.hsType;
    a.vsType = h.vsType;
    // The record's field is narrower than the HAL's; only the low 16 bits survive the cast.
    a.defConfFactor = static_cast<UInt16>(h.defConfFactor);
    a.biLinIntpType = h.biLinIntpType;
    a.enableEdgeDetect = h.enableEdgeDetect;
    a.hPolyBypass = h.hPolyBypass;
    a.enablePeaking = h.enablePeaking;
    a.rowAccInc = h.rowAccInc;
    a.rowAccOffset = h.rowAccOffset;
    a.rowAccOffsetB = h.rowAccOffsetB;
    a.ravScFactor = h.ravScFactor;
    a.ravRowAccInit = h.ravRowAccInit;
    a.ravRowAccInitB = h.ravRowAccInitB;
}

/* The scaler block of a descriptor set (NULL: the registers). */
Ptr scOverlayOf(const Jcore_VipStreamObj &st, const Jcore_DescMem *descMem)
{
    // The offset is the one configureChannel assigned; the defaults put it at 0 until then.
    return (NULL != descMem) ? jcoreVipBytesAt(descMem->shadowOvlyMem, st.ovlyOffset[JCORE_VIP_HAL_SC]) : NULL;
}

/* The scaler channel of commands 4 and 5: its stream through *st, its
 * scaler through *sc; TRLX_EFAIL (silent) for a stream without scaler. */
Int32 scChannelOf(Jcore_VipHandleObj *hObj, const Jcore_ScCfgParams *scCfgPrms, const Jcore_VipStreamObj **st,
                  JorvHal_Handle *sc)
{
    JORV_assert((NULL != hObj));
    JORV_assert((NULL != scCfgPrms));
    JORV_assertOr((NULL != scCfgPrms->scAdvCfg), return TRLX_EBADARGS);
    Jcore_VipInstObj *instObj = hObj->parent;
    JORV_assertOr((NULL != instObj), return TRLX_EBADARGS);
    Jcore_VipChObj *chObj = jcoreVipChannelOf(hObj, scCfgPrms->chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    *st = &chObj->streamObj[0];
    *sc = instObj->halHandle[JCORE_VIP_HAL_SC];
    // isModReq[0] becomes TRUE only in configureChannel, so a get or set before the channel is
    // configured also ends here. *st and *sc are already filled at this point; callers must go by
    // the status.
    return ((TRUE != (*st)->isModReq[0]) || (NULL == *sc)) ? TRLX_EFAIL : TRLX_SOK;
}

// Reads into local peaking and edge records, because the caller may leave either pointer NULL, and
// copies each one out only where a buffer was supplied.
Int32 jcoreVipScGetAdvConfig(Jcore_VipHandleObj *hObj, const Jcore_ScCfgParams *scCfgPrms)
{
    const Jcore_VipStreamObj *st = NULL;
    JorvHal_Handle scHandle = NULL;
    const Int32 check = scChannelOf(hObj, scCfgPrms, &st, &scHandle);
    if (TRLX_SOK != check) {
        return check;
    }
    Jorv_ScPeakingConfig peaking = {};
    Jorv_ScEdgeDetectConfig edge = {};
    JorvHal_ScConfig cfg = {};
    // Must be set before the HAL call, which is handed cfg with room for both sub-records.
    cfg.peakingCfg = &peaking;
    cfg.edgeDetectCfg = &edge;
    const Int32 status = JorvHal_scGetConfig(scHandle, &cfg, scOverlayOf(*st, scCfgPrms->descMem));
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("SCALAR HAL Get Config Overlay Failed!!\n");
        return status;
    }
    Jorv_ScAdvConfig *adv = scCfgPrms->scAdvCfg;
    // Leaves adv's two record pointers as they were, which is what the NULL tests below rely on.
    halToAdv(cfg, *adv);
    if (NULL != adv->peakingCfg) {
        (void)JorvUtils_memcpy(adv->peakingCfg, &peaking, sizeof(peaking));
    }
    if (NULL != adv->edgeDetectCfg) {
        (void)JorvUtils_memcpy(adv->edgeDetectCfg, &edge, sizeof(edge));
    }
    return TRLX_SOK;
}

// Passes the whole record to the HAL, so changing one value takes a get, an edit and a set. The
// channel's own scHalCfg is not updated: it keeps what configureChannel derived.
Int32 jcoreVipScSetAdvConfig(Jcore_VipHandleObj *hObj, const Jcore_ScCfgParams *scCfgPrms)
{
    const Jcore_VipStreamObj *st = NULL;
    JorvHal_Handle scHandle = NULL;
    const Int32 check = scChannelOf(hObj, scCfgPrms, &st, &scHandle);
    if (TRLX_SOK != check) {
        return check;
    }
    /* The record has no phase mode: its phase values are the caller's. */
    JorvHal_ScConfig cfg = {};
    advToHal(*scCfgPrms->scAdvCfg, cfg);
    cfg.phInfoMode = JORV_SC_SET_PHASE_INFO_FROM_APP;
    const Int32 status = JorvHal_scSetAdvConfig(scHandle, &cfg, scOverlayOf(*st, scCfgPrms->descMem));
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("SCALAR HAL Set Config Overlay Failed!!\n");
    }
    return status;
}

// Completes the request that Jcore_vipOpen began, adding output format and scaler use per stream
// from channel 0. The parameters of channel 0 must therefore be stored first; otherwise the path
// is chosen from the defaults, YUYV output.
Int32 allocPath(Jcore_VipHandleObj *hObj)
{
    Jcore_VipChObj *chObj = jcoreVipGetChObj(hObj, 0u);
    JORV_assertOr((NULL != chObj), return TRLX_EFAIL);
    JORV_assertOr((NULL != hObj->parent), return TRLX_EFAIL);
    Jcore_VipResAllocParams &req = hObj->resAllocParams;
    for (UInt32 i = 0u; (i < req.numOutParams) && (i < JCORE_VIP_MAX_STREAMS); i++) {
        const Jcore_VipParams &p = chObj->streamObj[i].corePrms;
        UInt32 format;
        // A format without a mapping leaves the request's format as it was.
        if (outFormatOf(p.fmt.dataFormat, &format)) {
            req.outParams[i].format = format;
        }
        req.outParams[i].scEnable = p.isScReq;
    }
    /* A second allocation is refused by the allocator (the object holds a path). */
    const Int32 status = Jcore_vipResAllocPath(&hObj->resObj, &req);
    // Set on success only. A refused second allocation leaves the flag TRUE, so the path held
    // since the first one is still freed later.
    if (TRLX_SOK == status) {
        hObj->isPathAlloc = TRUE;
    }
    return status;
}

Int32 freePath(Jcore_VipHandleObj *hObj)
{
    JORV_assert((NULL != jcoreVipGetChObj(hObj, 0u)));
    /* A handle that holds no path has nothing to give back (and its path
     * object may never have been filled). */
    if (TRUE != hObj->isPathAlloc) {
        return TRLX_SOK;
    }
    const Int32 status = Jcore_vipResFreePath(&hObj->resObj);
    // Cleared whatever the allocator answered, so a further free returns TRLX_SOK at once instead
    // of giving the same path back twice.
    hObj->isPathAlloc = FALSE;
    return status;
}

/* Derives stream 0's configuration of a channel from the allocated path. */
Int32 configureChannel(Jcore_VipHandleObj *hObj, const UInt32 *args)
{
    // args holds just the channel number. Nothing is written back through it: the computed sizes
    // end up in the channel's descInfo.
    const UInt32 chNum = args[0];
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    Jcore_VipInstObj *instObj = hObj->parent;
    JORV_assertOr((NULL != instObj), return TRLX_EFAIL);
    Jcore_VipChObj *chObj = jcoreVipGetChObj(hObj, chNum);
    JORV_assertOr((NULL != chObj), return TRLX_EFAIL);
    Jcore_VipStreamObj *streamObj = &chObj->streamObj[0];
    /* Only a path that was allocated and not freed describes channels. */
    if (TRUE != hObj->isPathAlloc) {
        JORV_ERRPRINT("EFAIL: no VIP path allocated for the handle!!\n");
        return TRLX_EFAIL;
    }
    Jcore_VipStreamObj &st = *streamObj;
    const Jcore_VipParams &p = st.corePrms;
    // Scaling asked for (bypass off) without requesting the scaler contradicts itself. This return
    // prints nothing.
    if ((FALSE == p.isScReq) && (FALSE == p.scCfg.bypass)) {
        return TRLX_EBADARGS;
    }
    /* The path was chosen from channel 0: another format or scaler use
     * would be written through channels the path does not have. */
    const Jcore_VipResObj &res = hObj->resObj;
    const Jcore_VipOutParams &pathOut = res.resParams.outParams[st.streamId];
    // Preset so that format has a defined value even when outFormatOf finds no mapping.
    UInt32 format = JCORE_VIP_OUT_FORMAT_MAX;
    // If channel 0 was YUYV, the path carries YUV422; a channel set to YUV420SP_UV maps to YUV420
    // and is refused. Scaler use is compared as two booleans, since the fields may hold different
    // non-zero values for the same meaning.
    if (!outFormatOf(p.fmt.dataFormat, &format) || (format != pathOut.format) ||
        ((FALSE != p.isScReq) != (0u != pathOut.scEnable))) {
        JORV_ERRPRINT("EINVALID_PARAMS: channel %d does not match the handle's VIP path!!\n", static_cast<int>(chNum));
        return TRLX_EINVALID_PARAMS;
    }

    // The scaler flag follows the channel's parameters, while the two below follow the path's mux
    // settings, where -1 stands for unused. For the third flag, one chroma entry other than -1 is
    // enough.
    st.isModReq[0] = (FALSE != p.isScReq) ? TRUE : FALSE;
    st.isModReq[1] = (-1 != res.muxInfo.cscSrc) ? TRUE : FALSE;
    st.isModReq[2] = ((-1 != res.muxInfo.chrDsBypass[0]) || (-1 != res.muxInfo.chrDsBypass[1])) ? TRUE : FALSE;

    const Jcore_VipVpdmaInfo &v = res.vpdmaInfo[st.streamId];
    // Bounded by the path's channel count and by the array size. The same id goes to both vpdmaCh
    // and descInfo, so the two lists stay in step.
    for (UInt32 k = 0u; (k < v.vpdmaChNum) && (k < JCORE_VIP_RES_MAX_VPDMA_CH); k++) {
        st.vpdmaCh[k] = v.vpdmaChId[k];
        st.descInfo.socChNum[k] = v.vpdmaChId[k];
        st.vpdmaChDataType[k] = v.vpdmaChDataType[k];
    }
    st.bufIndex[0] = 0u;
    // Semi-planar output has its chroma in a second buffer, hence index 1; YUYV has a single
    // buffer and gets index 0. RGB leaves entry 1 as it was.
    if (TRLX_DF_RGB24_888 != p.fmt.dataFormat) {
        st.bufIndex[1] = (TRLX_DF_YUV420SP_UV == p.fmt.dataFormat) ? 1u : 0u;
    }
    st.numDesc = v.vpdmaChNum;
    st.descInfo.numChannels = v.vpdmaChNum;

    // Without the scaler, scHalCfg is left as it was; isModReq[0] tells whether it counts.
    if (TRUE == st.isModReq[0]) {
        JorvHal_ScConfig &sc = st.scHalCfg;
        sc.srcWidth = p.srcWidth;
        sc.srcHeight = p.srcHeight;
        // The target size is the output format's size. With srcWidth 1280, a crop over the full
        // width and fmt.width 640, the picture is halved horizontally.
        sc.tarWidth = p.fmt.width;
        sc.tarHeight = p.fmt.height;
        sc.cropStartX = p.cropCfg.cropStartX;
        sc.cropStartY = p.cropCfg.cropStartY;
        sc.cropWidth = p.cropCfg.cropWidth;
        sc.cropHeight = p.cropCfg.cropHeight;
        const bool interlaced = (TRLX_SF_INTERLACED == p.fmt.scanFormat);
        sc.inFrameMode = interlaced ? JORV_SF_INTERLACED : JORV_SF_PROGRESSIVE;
        // One scan format serves both sides, so this configuration never asks the scaler to
        // convert between interlaced and progressive.
        sc.outFrameMode = sc.inFrameMode;
        sc.hsType = JORV_SC_HST_AUTO;
        sc.nonLinear = p.scCfg.nonLinear;
        sc.stripSize = p.scCfg.stripSize;
        sc.vsType = p.scCfg.vsType;
        sc.enableEdgeDetect = p.scCfg.enableEdgeDetect;
        sc.enablePeaking = p.scCfg.enablePeaking;
        sc.bypass = p.scCfg.bypass;
        sc.fidPol = JORV_FIDPOL_NORMAL;
        sc.selfGenFid = JORV_SC_SELF_GEN_FID_DISABLE;
        sc.defConfFactor = 0u;
        sc.biLinIntpType = JORV_SC_BINTP_MODIFIED;
        sc.hPolyBypass = TRUE;
        // Default phase handling, unlike jcoreVipScSetAdvConfig, where the phase values come from
        // the application.
        sc.phInfoMode = JORV_SC_SET_PHASE_INFO_DEFAULT;
    }
    // The conversion settings belong to the path, so each channel of the handle that is configured
    // on it receives the same ones.
    if (TRUE == st.isModReq[1]) {
        (void)JorvUtils_memcpy(&st.cscHalCfg, &res.cscConfig, sizeof(st.cscHalCfg));
    }

    st.descInfo.numOutDataDesc = st.numDesc;
    // Packs the blocks of the modules in use one after another. With sizes 64 and 32 for the first
    // two, the offsets are 0 and 64 and the total is 96; with the first unused, the second moves
    // to 0. scOverlayOf depends on these offsets, so they must match where the blocks are really
    // written.
    UInt32 offset = 0u;
    st.descInfo.shadowOvlySize = 0u;
    for (UInt32 m = 0u; m < JCORE_VIP_NUM_HAL; m++) {
        if (TRUE == st.isModReq[m]) {
            st.ovlyOffset[m] = offset;
            // The sizes were read from the HAL once, in Jcore_vipInit.
            offset += instObj->halShwOvlySize[m];
            st.descInfo.shadowOvlySize += instObj->halShwOvlySize[m];
        }
    }
    st.descInfo.nonShadowOvlySize = Jcore_vipGetConfigOvlySize(&res);
    // The else branch is needed for a channel that is configured again: sizes left from an earlier
    // use of the scaler would still reserve coefficient space.
    if (TRUE == st.isModReq[0]) {
        JorvHal_scGetCoeffOvlySize(instObj->halHandle[JCORE_VIP_HAL_SC], &st.descInfo.horzCoeffOvlySize,
                                   &st.descInfo.vertCoeffOvlySize, &st.descInfo.vertBilinearCoeffOvlySize);
        st.descInfo.coeffConfigDest = JorvHal_scGetVpdmaConfigDest(instObj->halHandle[JCORE_VIP_HAL_SC]);
    } else {
        st.descInfo.horzCoeffOvlySize = 0u;
        st.descInfo.vertCoeffOvlySize = 0u;
        st.descInfo.vertBilinearCoeffOvlySize = 0u;
    }
    // Comes last, so a first attempt that fails leaves the channel unconfigured. A refused later
    // attempt does not clear the flag: the earlier configuration remains in force.
    chObj->state.isParamsSet = TRUE;
    return TRLX_SOK;
}

} // namespace

/* ------------------------------------ shared with the per-frame source */

Ptr jcoreVipBytesAt(Ptr base, UInt32 offset)
{
    // The cast makes the offset count bytes; standard C++ has no arithmetic on void pointers.
    return static_cast<UInt8 *>(base) + offset;
}

/* The channel of a per-channel operation, or NULL with the range error
 * printed. */
Jcore_VipChObj *jcoreVipChannelOf(Jcore_VipHandleObj *hObj, UInt32 chNum)
{
    // jcoreVipFreeHandleObj sets numCh to 0, so on a handle just closed every channel number is
    // out of range.
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return NULL;
    }
    Jcore_VipChObj *chObj = jcoreVipGetChObj(hObj, chNum);
    JORV_assert((NULL != chObj));
    return chObj;
}

/* The common entry of the per-channel operations: the handle's instance
 * and channel (notSet NULL: the channel need not be configured yet), or the
 * status the operation returns (range error, or notSet printed). */
Int32 jcoreVipEnterChannel(Jcore_Handle handle, UInt32 chNum, const Char *notSet, Jcore_VipHandleObj **hObj,
                           Jcore_VipChObj **chObj)
{
    *hObj = static_cast<Jcore_VipHandleObj *>(handle);
    // The parent is NULL once a handle has been closed. The handle itself is dereferenced
    // untested, so callers must not pass NULL.
    JORV_assertOr((NULL != (*hObj)->parent), return TRLX_EFAIL);
    *chObj = jcoreVipChannelOf(*hObj, chNum);
    if (NULL == *chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    // notSet is both the switch and the message: passing a text demands a configured channel. The
    // range check comes first because there is no state to look at without a channel.
    if ((NULL != notSet) && (TRUE != (*chObj)->state.isParamsSet)) {
        JORV_ERRPRINT("%s", notSet);
        return TRLX_EFAIL;
    }
    return TRLX_SOK;
}

/* Every check runs and prints its reason; TRLX_EINVALID_PARAMS when any
 * failed. Pitches are bytes, and must also suit a descriptor's stride. */
Int32 jcoreVipCheckParams(const Jcore_VipParams *corePrms)
{
    const TRLX_Format &f = corePrms->fmt;
    Int32 ret = TRLX_SOK;
    const bool yuyv = (TRLX_DF_YUV422I_YUYV == f.dataFormat);
    const bool yuv420 = (TRLX_DF_YUV420SP_UV == f.dataFormat);
    const bool rgb = (TRLX_DF_RGB24_888 == f.dataFormat);
    // Narrower than outFormatOf, which also maps UYVY, YUV420SP_VU, YUV444I and raw VBI: those are
    // refused here before Jcore_vipSetParams can store them.
    if (!yuyv && !yuv420 && !rgb) {
        JORV_ERRPRINT("Data format (%d) not supported!!\n", static_cast<int>(f.dataFormat));
        ret = TRLX_EINVALID_PARAMS;
    }
    // YUYV takes 2 bytes per pixel, so a width of 720 needs a pitch of at least 1440.
    if (yuyv && ((2u * f.width) > f.pitch[0])) {
        JORV_ERRPRINT("Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(f.pitch[0]),
                      static_cast<int>(2u * f.width));
        ret = TRLX_EINVALID_PARAMS;
    }
    if (yuv420 && (f.width > f.pitch[0])) {
        JORV_ERRPRINT("Y Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(f.pitch[0]),
                      static_cast<int>(f.width));
        ret = TRLX_EINVALID_PARAMS;
    }
    // A chroma line has half as many samples as luma but stores Cb and Cr together, so it needs
    // width bytes as well: 360 pairs, or 720 bytes, for a width of 720.
    if (yuv420 && (f.width > f.pitch[1])) {
        JORV_ERRPRINT("CbCr Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(f.pitch[1]),
                      static_cast<int>(f.width));
        ret = TRLX_EINVALID_PARAMS;
    }
    // Three bytes per pixel: a width of 720 needs at least 2160.
    if (rgb && ((3u * f.width) > f.pitch[0])) {
        JORV_ERRPRINT("Pitch (%d) less than Width (%d) in bytes!!\n", static_cast<int>(f.pitch[0]),
                      static_cast<int>(3u * f.width));
        ret = TRLX_EINVALID_PARAMS;
    }
    // In 4:2:2 and 4:2:0 two neighbouring pixels share one chroma pair, so an odd width would
    // split a pair. The rule is applied to RGB too.
    if (0u != (f.width & 1u)) {
        JORV_ERRPRINT("Width(%d) can't be odd!!\n", static_cast<int>(f.width));
        ret = TRLX_EINVALID_PARAMS;
    }
    // 4:2:0 also shares each chroma line between two luma lines.
    if (yuv420 && (0u != (f.height & 1u))) {
        JORV_ERRPRINT("Height(%d) can't be odd for YUV420 format!!\n", static_cast<int>(f.height));
        ret = TRLX_EINVALID_PARAMS;
    }
    // pitch[1] is examined for YUV420 alone, so single-plane formats may leave it unset.
    const UInt32 planes = yuv420 ? 2u : 1u;
    for (UInt32 p = 0u; p < planes; p++) {
        if (0u != (f.pitch[p] % kAlign)) {
            JORV_ERRPRINT("EINVALID_PARAMS: pitch %d (%d) not a multiple of %d bytes!!\n", static_cast<int>(p),
                          static_cast<int>(f.pitch[p]), static_cast<int>(kAlign));
            ret = TRLX_EINVALID_PARAMS;
        }
    }
    return ret;
}

/* ------------------------------------------------------ init / de-init */

namespace {

/* A free block of handle objects for an instance of maxHandle handles;
 * NULL when none is free. */
Jcore_VipHandleObj *takeHandleBlock(UInt32 maxHandle)
{
    // Each block has room for JCORE_VIP_MAX_HANDLES objects; a larger count would let the
    // instance's handle loops run on into the next block.
    JORV_assertOr((maxHandle <= JCORE_VIP_MAX_HANDLES), return NULL);
    Tarnos_SemLock lock(VipPoolSem);
    for (UInt32 b = 0u; b < JCORE_VIP_NUM_HANDLE_BLOCKS; b++) {
        if (FALSE == VipHandleMemFlag[b]) {
            VipHandleMemFlag[b] = TRUE;
            // Yields the address of the block's first handle, which Jcore_vipDeInit later compares
            // to find the flag to clear.
            return VipHandleMemPool[b];
        }
    }
    return NULL;
}

} // namespace

// Must finish before any other operation: it resets the pool flags without a lock. Each failure
// goes through Jcore_vipDeInit and is reported as TRLX_EALLOC, so a failed start leaves no block
// or semaphore taken.
Int32 Jcore_vipInit(void)
{
    Int32 status = TRLX_SOK;
    for (UInt32 b = 0u; b < JCORE_VIP_NUM_HANDLE_BLOCKS; b++) {
        VipHandleMemFlag[b] = FALSE;
        for (UInt32 h = 0u; h < JCORE_VIP_MAX_HANDLES; h++) {
            VipHandleMemPool[b][h].isUsed = FALSE;
        }
    }
    for (UInt32 c = 0u; c < JCORE_VIP_NUM_CH_OBJ; c++) {
        VipChMemFlag[c] = FALSE;
    }

    Semaphore_Params semPrms;
    Semaphore_Params_init(&semPrms);
    // A count of 1 makes it a mutual-exclusion lock for the pools.
    VipPoolSem = Semaphore_create(1, &semPrms);
    if (NULL == VipPoolSem) {
        JORV_ERRPRINT("Sem create failed!!\n");
        status = TRLX_EALLOC;
    }
    // The status test in the condition skips the loop altogether when the semaphore could not be
    // created, as takeHandleBlock needs it.
    for (UInt32 i = 0u; (TRLX_SOK == status) && (i < JCORE_VIP_NUM_INIT); i++) {
        const Jcore_VipInitParams &init = vipInitParams[i];
        Jcore_VipInstObj &inst = VipInstObjects[i];
        inst.instId = init.instId;
        inst.vipInst = init.vipInst;
        inst.vipInSrc = init.vipInSrc;
        inst.numVipOutSteams = init.numVipOutSteams;
        // The function tables, halHandle, halShwOvlySize and a stream's ovlyOffset share one
        // module index; the order of entries must agree in all of them.
        inst.getCfgOvlySize[JCORE_VIP_HAL_SC] = JorvHal_scGetConfigOvlySize;
        inst.getCfgOvlySize[JCORE_VIP_HAL_CSC] = JorvHal_cscGetConfigOvlySize;
        inst.createCfgOvly[JCORE_VIP_HAL_SC] = JorvHal_scCreateConfigOvly;
        inst.createCfgOvly[JCORE_VIP_HAL_CSC] = JorvHal_cscCreateConfigOvly;
        for (UInt32 m = 0u; m < JCORE_VIP_NUM_HAL; m++) {
            inst.halHandle[m] = init.halHandle[m];
            // A module without a HAL handle gets size 0, so the size function is not called with
            // NULL and configureChannel reserves no space for it.
            inst.halShwOvlySize[m] = (NULL != init.halHandle[m]) ? inst.getCfgOvlySize[m](init.halHandle[m]) : 0u;
        }
        inst.openCnt = 0u;
        inst.curMode = JCORE_OPMODE_INVALID;
        inst.hObjs = takeHandleBlock(init.maxHandle);
        // If the second instance finds no block, the first already owns one; the cleanup below
        // finds it through its hObjs and frees it.
        if (NULL == inst.hObjs) {
            JORV_ERRPRINT("Handle allocation failed for %d!!\n", static_cast<int>(i));
            status = TRLX_EALLOC;
            break;
        }
        inst.numHandle = init.maxHandle;
    }
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("VIP Core Init Failed!!\n");
        (void)Jcore_vipDeInit(NULL);
        return TRLX_EALLOC;
    }
    // Filled after everything else has succeeded, so a failed start does not announce instances.
    VipProperty.numInstance = JCORE_VIP_NUM_INIT;
    VipProperty.name = JCORE_TYPE_VIP;
    VipProperty.type = JCORE_TYPE_OUTPUT;
    VipProperty.internalContext = 0u;
    return TRLX_SOK;
}

// Copes with a partly finished start by skipping whatever is NULL. It does not close open handles
// or free their paths, so those must be closed first.
Int32 Jcore_vipDeInit(Ptr arg)
{
    (void)arg;
    for (UInt32 i = 0u; i < JCORE_VIP_NUM_INST_OBJ; i++) {
        Jcore_VipInstObj &inst = VipInstObjects[i];
        inst.instId = 0u;
        inst.curMode = JCORE_OPMODE_INVALID;
        for (UInt32 m = 0u; m < JCORE_VIP_NUM_HAL; m++) {
            inst.halHandle[m] = NULL;
            inst.halShwOvlySize[m] = 0u;
        }
        if (NULL != inst.hObjs) {
            if (NULL != VipPoolSem) {
                // The lock lives in this inner block, so it is released before the semaphore is
                // deleted further down.
                Tarnos_SemLock lock(VipPoolSem);
                for (UInt32 b = 0u; b < JCORE_VIP_NUM_HANDLE_BLOCKS; b++) {
                    if (inst.hObjs == VipHandleMemPool[b]) {
                        JORV_assert((TRUE == VipHandleMemFlag[b]));
                        VipHandleMemFlag[b] = FALSE;
                    }
                }
            }
            inst.numHandle = 0u;
            inst.hObjs = NULL;
        }
    }
    // Deleted after the loop, since releasing the blocks still takes it. Resetting the variable to
    // NULL makes a repeated call harmless to the semaphore.
    if (NULL != VipPoolSem) {
        Semaphore_delete(&VipPoolSem);
        VipPoolSem = NULL;
    }
    VipProperty.numInstance = 0u;
    return TRLX_SOK;
}

/* ------------------------------------------------------ open / close */

Jcore_Handle Jcore_vipOpen(UInt32 instId, Jcore_OpMode mode, UInt32 numCh, UInt32 perChCfg)
{
    // numCh must fit the handle's chObjs table and be at least 1, as allocPath reads channel 0.
    // Capture has its own channel limit and allows only one configuration shared by its channels.
    JORV_assertOr(((JCORE_OPMODE_CAPTURE == mode) || (JCORE_OPMODE_MEMORY == mode)), return NULL);
    JORV_assertOr((numCh <= JCORE_VIP_MAX_CHANNELS), return NULL);
    JORV_assertOr((0u != numCh), return NULL);
    JORV_assertOr(((JCORE_OPMODE_CAPTURE != mode) || (numCh <= JCORE_MAX_CAPTURE_CH)), return NULL);
    JORV_assertOr(((JCORE_OPMODE_CAPTURE != mode) || (FALSE == perChCfg)), return NULL);

    Jcore_VipInstObj *instObj = NULL;
    for (UInt32 i = 0u; i < JCORE_VIP_NUM_INST_OBJ; i++) {
        // The hObjs test keeps a cleared entry, whose instId is 0, from being taken for instance
        // 0.
        if ((VipInstObjects[i].instId == instId) && (NULL != VipInstObjects[i].hObjs)) {
            instObj = &VipInstObjects[i];
            break;
        }
    }
    Jcore_VipHandleObj *hObj = NULL;
    bool modeClash = false;
    if (NULL != instObj) {
        // The mode test and the claim must be one step, or two callers could take the same handle
        // or mix modes. An idle instance accepts either mode, one in memory mode accepts further
        // memory opens, and one in capture mode refuses everything, another capture included.
        Tarnos_MaskLock mask;
        /* The clash is printed once the mask is restored. */
        modeClash = (JCORE_OPMODE_CAPTURE == instObj->curMode) ||
                    ((JCORE_OPMODE_MEMORY == instObj->curMode) && (JCORE_OPMODE_MEMORY != mode));
        if (!modeClash) {
            for (UInt32 h = 0u; h < instObj->numHandle; h++) {
                if (FALSE == instObj->hObjs[h].isUsed) {
                    hObj = &instObj->hObjs[h];
                    hObj->isUsed = TRUE;
                    hObj->parent = instObj;
                    hObj->isPathAlloc = FALSE;
                    (void)Jcore_vipResResetObj(&hObj->resObj);
                    instObj->openCnt++;
                    instObj->curMode = mode;
                    jcoreVipSetDefChInfo(&hObj->handleContext, 0u);
                    break;
                }
            }
        }
    }
    if (modeClash) {
        JORV_ERRPRINT("Already opened mode and requested mode not matching!!\n");
    }
    // An unknown instance id, a mode clash and a full handle table all arrive here.
    if (NULL == hObj) {
        JORV_ERRPRINT("Handle allocation failed!!\n");
        return NULL;
    }

    // Runs after the interrupt mask is gone because allocChMem may wait on VipPoolSem. Objects are
    // taken even with perChCfg FALSE, when handleContext holds the parameters; Jcore_vipClose
    // counts on numCh of them being there.
    for (UInt32 chCnt = 0u; chCnt < numCh; chCnt++) {
        hObj->chObjs[chCnt] = allocChMem();
        if (NULL == hObj->chObjs[chCnt]) {
            JORV_ERRPRINT("Channel Object memory alloc failed for channel %d!!\n", static_cast<int>(chCnt));
            // Undoes a partial allocation: if channel 2 fails, channels 0 and 1 are given back,
            // then the handle.
            for (UInt32 k = 0u; k < chCnt; k++) {
                (void)jcoreVipFreeChMem(hObj->chObjs[k]);
                hObj->chObjs[k] = NULL;
            }
            JORV_ERRPRINT("Channel allocation failed!!\n");
            (void)jcoreVipFreeHandleObj(hObj);
            return NULL;
        }
        jcoreVipSetDefChInfo(hObj->chObjs[chCnt], chCnt);
    }
    hObj->perChCfg = perChCfg;
    // Set once every channel object is in place, so loops over numCh do not meet an empty slot.
    hObj->numCh = numCh;

    JORV_assert((NULL != hObj->parent));
    // The part of the path request that depends on the instance; allocPath adds format and scaler
    // use. The request stays in the handle, and drvName points at a string literal, which lives as
    // long as the program.
    Jcore_VipResAllocParams &req = hObj->resAllocParams;
    req.drvName = kVipCoreDrvName;
    req.openMode = JCORE_VIP_RES_ALLOC_SHARED;
    req.drvId = instObj->instId;
    req.vipInstId = static_cast<Int16>(instObj->vipInst);
    req.inSrc = instObj->vipInSrc;
    req.numOutParams = static_cast<UInt16>(instObj->numVipOutSteams);
    return hObj;
}

Int32 Jcore_vipClose(Jcore_Handle handle)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj = static_cast<Jcore_VipHandleObj *>(handle);
    /* A path still held would stay taken for good: the handle object's
     * next user could never allocate again. */
    if (TRUE == hObj->isPathAlloc) {
        (void)freePath(hObj);
    }
    /* Everything is given back; the first failure is the answer. */
    Int32 status = TRLX_SOK;
    // The object is wiped before it is freed: once its flag is clear, another Jcore_vipOpen may
    // already own it, and a later wipe would destroy that caller's data.
    for (UInt32 chCnt = 0u; chCnt < hObj->numCh; chCnt++) {
        (void)JorvUtils_memset(hObj->chObjs[chCnt], 0u, sizeof(Jcore_VipChObj));
        const Int32 chStatus = jcoreVipFreeChMem(hObj->chObjs[chCnt]);
        if (TRLX_SOK == status) {
            status = chStatus;
        }
        hObj->chObjs[chCnt] = NULL;
    }
    // Must follow the loop, because it resets the numCh that the loop runs on.
    const Int32 handleStatus = jcoreVipFreeHandleObj(hObj);
    if (TRLX_SOK == status) {
        status = handleStatus;
    }
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Free memory failed!!\n");
    }
    return status;
}

Int32 Jcore_vipGetProperty(Jcore_Handle handle, Jcore_Property *property)
{
    JORV_assert((NULL != handle));
    JORV_assertOr((NULL != property), return TRLX_EBADARGS);
    (void)JorvUtils_memcpy(property, &VipProperty, sizeof(VipProperty));
    return TRLX_SOK;
}

// Stores a copy for stream 0 and touches nothing derived from it. A change to a configured channel
// reaches the scaler settings and overlay sizes when JCORE_VIP_CMD_GET_MEM_SIZE runs again, and a
// new format or scaler use needs a path that matches.
Int32 Jcore_vipSetParams(Jcore_Handle handle, UInt32 chNum, const void *params)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((NULL != params), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj = static_cast<Jcore_VipHandleObj *>(handle);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    const Jcore_VipParams *prms = static_cast<const Jcore_VipParams *>(params);
    // Checked before anything is copied, so a rejected set leaves the previous parameters in
    // place.
    const Int32 status = jcoreVipCheckParams(prms);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Invalid Format!!\n");
        return status;
    }
    Jcore_VipChObj *chObj = jcoreVipGetChObj(hObj, chNum);
    JORV_assert((NULL != chObj));
    (void)JorvUtils_memcpy(&chObj->streamObj[0].corePrms, prms, sizeof(*prms));
    return TRLX_SOK;
}

// Gives back the stored parameters, or the defaults if none were set. params must have room for a
// whole Jcore_VipParams.
Int32 Jcore_vipGetParams(Jcore_Handle handle, UInt32 chNum, void *params)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((NULL != params), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj = static_cast<Jcore_VipHandleObj *>(handle);
    Jcore_VipChObj *chObj = jcoreVipChannelOf(hObj, chNum);
    if (NULL == chObj) {
        return TRLX_EOUT_OF_RANGE;
    }
    (void)JorvUtils_memcpy(params, &chObj->streamObj[0].corePrms, sizeof(Jcore_VipParams));
    return TRLX_SOK;
}

/* ---------------------------------------------------------- control */

Int32 Jcore_vipControl(Jcore_Handle handle, UInt32 cmd, Ptr args)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    Jcore_VipHandleObj *hObj = static_cast<Jcore_VipHandleObj *>(handle);
    switch (cmd) {
    case JCORE_CMD_GET_SC_ADV_CFG:
    case JCORE_CMD_SET_SC_ADV_CFG:
        // args is tested per command because the two path commands ignore it and may be called
        // with NULL.
        JORV_assertOr((NULL != args), return TRLX_EBADARGS);
        return (JCORE_CMD_GET_SC_ADV_CFG == cmd) ? jcoreVipScGetAdvConfig(hObj, static_cast<Jcore_ScCfgParams *>(args))
                                                 : jcoreVipScSetAdvConfig(hObj, static_cast<Jcore_ScCfgParams *>(args));
    // Needs the parameters of channel 0 and must precede JCORE_VIP_CMD_GET_MEM_SIZE, which fails
    // without a path.
    case JCORE_VIP_CMD_ALLOC_PATH:
        return allocPath(hObj);
    case JCORE_VIP_CMD_FREE_PATH:
        return freePath(hObj);
    // args points at a UInt32 channel number, so with perChCfg TRUE the command is issued once for
    // each channel.
    case JCORE_VIP_CMD_GET_MEM_SIZE:
        JORV_assertOr((NULL != args), return TRLX_EBADARGS);
        return configureChannel(hObj, static_cast<const UInt32 *>(args));
    default:
        return TRLX_EUNSUPPORTED_CMD;
    }
}
