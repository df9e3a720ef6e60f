/*
 * VIP resource allocator: one table of who holds which sub-block of which
 * VIP, exclusive and shared holdings mirrored in the resource manager, the
 * multi-channel path choice, the lock, initialisation and de-initialisation,
 * and the multiplexer restore of a released path (the path requests
 * themselves are jcore_vipResPath.cpp, above the choosers).
 */
#include "core/src/jcore_vipResCommon.h"

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/src/jorvhal_sc.h"
#include "hal/src/jorvhal_csc.h"
#include "trlx.h"

// The state all paths share: the per-VIP table of holdings, the lock, the parser, scaler and
// converter handles, and the trace switch. Jcore_vipResInit must have filled it before a path
// allocates, because entriesOf compares the ids stored in its table.
Jcore_VipResCommonObj gJcore_vipResCommonObj;

// Name shown for an entry nobody holds, so the table dump has a string to print for free
// sub-blocks too.
const Char *const vipResNoneDrvName = "NONE";

// Indexed by sub-block id, so the order must follow the JCORE_VIP_RES ids. The names are padded to
// equal width to keep the dumped table aligned.
const Char *const gJcore_vipResName[JCORE_VIP_RES_MAX] = {
    "PORT_A    ", "PORT_A_ANC", "PORT_B    ", "PORT_B_ANC", "SECONDARY ", "COMP      ", "CSC       ",
    "SC        ", "CHR_DS_0  ", "CHR_DS_1  ", "Y_UP      ", "UV_UP     ", "Y_LOW     ", "UV_LOW    ",
};
// The index is the select value written to the multiplexer. The numbering differs per multiplexer:
// port A's 422 output is 1 here, 2 for the scaler and 3 for a down-sampler, so the name tables
// cannot be interchanged.
const Char *const gJcore_vipResMuxCscSrcName[6] = {
    "DISABLED (0)", "PORTA_422 (1)", "PORTB_422 (2)", "SECONDARY (3)", "PORTA_RGB (4)", "COMP (5)",
};
const Char *const gJcore_vipResMuxScSrcName[5] = {
    "DISABLED (0)", "CSC (1)", "PORTA_422 (2)", "PORTB_422 (3)", "SECONDARY (4)",
};
const Char *const gJcore_vipResMuxChrDsSrcName[6] = {
    "DISABLED (0)", "SC (1)", "CSC (2)", "PORTA_422 (3)", "PORTB_422 (4)", "SECONDARY (5)",
};
// This select has no disabled state: 0 is the COMP input, so restoring the field to 0 routes COMP
// and does not switch the multiplexer off.
const Char *const gJcore_vipResMuxRgbSrcName[2] = {"COMP (0)", "CSC (1)"};

namespace {

// Driver id of a free entry. Whether an entry is free is decided by isAlloc; this value only keeps
// an old id from lingering in the table.
constexpr UInt32 kFreeDrvId = 0xFFFFFFFFu;
/* Resource-manager mirrors: VIP0 26 + id, VIP1 40 + id. */
constexpr UInt32 kJrmVip0Base = JRM_RESOURCE_VIP0_PARSER_PORT_A;
constexpr UInt32 kJrmVip1Base = JRM_RESOURCE_VIP1_PARSER_PORT_A;
// The mirror id is computed as base plus sub-block id, which works only while both enumerations
// run in step. Comparing the last member of each catches an entry added to one side alone.
static_assert(kJrmVip0Base + JCORE_VIP_RES_UV_LOW == JRM_RESOURCE_VIP0_UV_LOW, "VIP0 mirrors follow the sub-blocks");
static_assert(kJrmVip1Base + JCORE_VIP_RES_UV_LOW == JRM_RESOURCE_VIP1_UV_LOW, "VIP1 mirrors follow the sub-blocks");

// Folds the instance id to 0 or 1, so the result can index the per-VIP tables whatever non-zero id
// the path carries.
UInt32 vipOf(const Jcore_VipResObj *pObj)
{
    return (0 == pObj->resParams.vipInstId) ? 0u : 1u;
}

// Traces print the instance id as the path gave it, not the folded index from vipOf.
int traceVip(const Jcore_VipResObj *pObj)
{
    return static_cast<int>(pObj->resParams.vipInstId);
}

// Writes one holding with a count of 1, leaving resId alone because entriesOf relies on it. Only
// the pointer to the driver name is stored, so the string has to outlive the holding.
void takeEntry(Jcore_VipResEntry *e, const Jcore_VipResAllocParams *p, UInt32 shared)
{
    e->drvName = p->drvName;
    e->isAlloc = 1u;
    e->isShared = shared;
    e->allocCnt = 1;
    e->drvId = p->drvId;
}

/* The path's and the global entry of a sub-block; a corrupted table or an
 * id out of range is a broken invariant. */
bool entriesOf(Jcore_VipResObj *pObj, UInt16 resId, Jcore_VipResEntry **pResObj, Jcore_VipResEntry **pGlobalResObj)
{
    // The range test comes before any indexing. Jcore_vipResAlloc turns the false into TRLX_EFAIL,
    // while Jcore_vipResFree treats it as nothing to free.
    JORV_assertOr(resId < JCORE_VIP_RES_MAX, return false);
    *pResObj = &pObj->resTable[resId];
    // An entry carries its own index as resId, set by Jcore_vipResReset. A path object that has
    // not been reset therefore fails here instead of being booked under the wrong sub-block.
    JORV_assert((*pResObj)->resId == resId);
    *pGlobalResObj = &gJcore_vipResCommonObj.globalResTable[vipOf(pObj)][(*pResObj)->resId % JCORE_VIP_RES_MAX];
    JORV_assert((*pGlobalResObj)->resId == (*pResObj)->resId);
    return true;
}

/* The multiplexer words the allocator's init writes, per VIP, in order. */
constexpr JorvHal_JorvVipDps kInitDpsTags[10] = {
    JORVHAL_JORV_VIP_DPS_SC_SRC_SELECT,       JORVHAL_JORV_VIP_DPS_CSC_SRC_SELECT,
    JORVHAL_JORV_VIP_DPS_RGB_SRC_SELECT,      JORVHAL_JORV_VIP_DPS_CHR_DS_0_SRC_SELECT,
    JORVHAL_JORV_VIP_DPS_CHR_DS_1_SRC_SELECT, JORVHAL_JORV_VIP_DPS_CHR_DS_0_BYPASS,
    JORVHAL_JORV_VIP_DPS_CHR_DS_1_BYPASS,     JORVHAL_JORV_VIP_DPS_MULTI_CHANNEL_SELECT,
    JORVHAL_JORV_VIP_DPS_RGB_OUT_HI_SELECT,   JORVHAL_JORV_VIP_DPS_RGB_OUT_LO_SELECT,
};

// Closes the ports that are open and clears their handles, so it serves both a half-finished init
// and the normal de-initialisation, and a repeated call finds nothing to close.
void closePorts(void)
{
    for (UInt32 vip = 0u; vip < JCORE_VIP_RES_NUM_VIP; vip++) {
        for (UInt32 port = 0u; port < JCORE_VIP_RES_NUM_PORT; port++) {
            if (NULL != gJcore_vipResCommonObj.vipHandle[vip][port]) {
                (void)JorvHal_vipClose(gJcore_vipResCommonObj.vipHandle[vip][port]);
                gJcore_vipResCommonObj.vipHandle[vip][port] = NULL;
            }
        }
    }
}

} // namespace

/* ------------------------------------------------------------ entries */

Int32 Jcore_vipResReset(Jcore_VipResEntry *pResObj, UInt16 resId)
{
    // Besides freeing the entry this stores its id, so a table needs one reset before first use.
    // The resource manager is not told; Jcore_vipResFree releases the mirror itself.
    pResObj->drvName = vipResNoneDrvName;
    pResObj->resId = resId;
    pResObj->isAlloc = 0u;
    pResObj->isShared = 0u;
    pResObj->allocCnt = 0;
    pResObj->drvId = kFreeDrvId;
    return JORV_SOK;
}

Int32 Jcore_vipResResetAll(Jcore_VipResEntry *pResObj)
{
    // Each entry gets its position as its id, the relation entriesOf checks on every allocation
    // and release.
    for (UInt16 id = 0u; id < JCORE_VIP_RES_MAX; id++) {
        (void)Jcore_vipResReset(&pResObj[id], id);
    }
    return JORV_SOK;
}

Int32 Jcore_vipResResetObj(Jcore_VipResObj *pObj)
{
    (void)Jcore_vipResResetAll(pObj->resTable);
    // A NULL handle means the path does not use that block: the scaler, crop and reset functions
    // below test these handles to skip work.
    pObj->resInfo.vipHalHandle = NULL;
    pObj->resInfo.scHalHandle = NULL;
    pObj->resInfo.cscHalHandle = NULL;
    Jcore_VipMuxInfo &m = pObj->muxInfo;
    // -1 marks a multiplexer field the path does not use. It has to differ from 0, which is a real
    // select value that gets written; a field left at 0 here would be programmed and would take
    // space in the overlay.
    m.cscSrc = -1;
    m.scSrc = -1;
    m.chrDsSrc[0] = -1;
    m.chrDsSrc[1] = -1;
    m.rgbSrc = -1;
    m.chrDsBypass[0] = -1;
    m.chrDsBypass[1] = -1;
    m.rgbOutHiSel = -1;
    m.rgbOutLoSel = -1;
    m.multiChSel = -1;
    /* Channel ids and data types are meaningful only up to vpdmaChNum. */
    for (UInt32 k = 0u; k < JCORE_VIP_RES_MAX_OUT_PARAMS; k++) {
        pObj->vpdmaInfo[k].isMultiCh = 0u;
        pObj->vpdmaInfo[k].vpdmaChNum = 0u;
    }
    // Without a converter set-up the path passes pixels through: bypass on, no mode and no
    // coefficients.
    pObj->cscConfig.bypass = 1u;
    pObj->cscConfig.mode = JORV_CSC_MODE_NONE;
    pObj->cscConfig.coeff = NULL;
    return JORV_SOK;
}

Int32 Jcore_vipResJrmSetState(UInt16 instId, UInt16 resId, UInt32 alloc)
{
    // Instance 0 uses the VIP0 base and other instances the VIP1 base. Sub-block 7, for example,
    // becomes 26 + 7 = 33 on VIP0 and 40 + 7 = 47 on VIP1.
    const UInt32 base = (0u == instId) ? kJrmVip0Base : kJrmVip1Base;
    const Jrm_Resource res = static_cast<Jrm_Resource>(base + resId);
    return (0u != alloc) ? Jrm_allocResource(res) : Jrm_releaseResource(res);
}

// The 16-bit multi-channel source counts as port A although Jcore_vipResAllocMultiChPath also
// takes port B for it, since such a path is driven through port A's handle.
UInt32 Jcore_vipResIsInSrcPortA(Jcore_VipInSrc inSrc)
{
    switch (inSrc) {
    case JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_8_BIT:
    case JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_16_BIT:
    case JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_8_BIT_MULTI_CH:
    case JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_16_BIT_MULTI_CH:
    case JCORE_VIP_IN_SRC_PARSER_PORT_A_RGB888_24_BIT:
    case JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV444_24_BIT:
        return 1u;
    default:
        return 0u;
    }
}

// These are the same three sources the switch in Jcore_vipResAllocMultiChPath accepts; a new
// multi-channel source has to be added in both places.
UInt32 Jcore_vipResIsInSrcMultiChYuv422(Jcore_VipInSrc inSrc)
{
    return ((JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_8_BIT_MULTI_CH == inSrc) ||
            (JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_16_BIT_MULTI_CH == inSrc) ||
            (JCORE_VIP_IN_SRC_PARSER_PORT_B_YUV422_8_BIT_MULTI_CH == inSrc))
               ? 1u
               : 0u;
}

void Jcore_vipResSetVpdma(Jcore_VipResObj *pObj, UInt32 outId, UInt16 numCh, UInt32 ch0, JorvHal_VpdmaChanDT dt0,
                          UInt32 ch1, JorvHal_VpdmaChanDT dt1)
{
    // Describes an output with one or two fixed channels. ch1 and dt1 are read only when numCh is
    // above 1, so a single-channel caller may pass placeholders, and the second slot then keeps
    // its old content.
    Jcore_VipVpdmaInfo &v = pObj->vpdmaInfo[outId];
    v.isMultiCh = 0u;
    v.vpdmaChNum = numCh;
    v.vpdmaChId[0] = Jcore_vipResChannel(pObj, ch0);
    v.vpdmaChDataType[0] = dt0;
    if (numCh > 1u) {
        v.vpdmaChId[1] = Jcore_vipResChannel(pObj, ch1);
        v.vpdmaChDataType[1] = dt1;
    }
}

/* ---------------------------------------------------------- sub-blocks */

Int32 Jcore_vipResAlloc(Jcore_VipResObj *pObj, UInt16 resId)
{
    // Checking the global entry and then updating both tables takes several steps, and the lock is
    // not taken here, so callers have to serialise their requests.
    const UInt32 vip = vipOf(pObj);
    Jcore_VipResEntry *pResObj;
    Jcore_VipResEntry *pGlobalResObj;
    if (!entriesOf(pObj, resId, &pResObj, &pGlobalResObj)) {
        return TRLX_EFAIL;
    }
    const Jcore_VipResAllocParams *p = &pObj->resParams;
    const Char *name = gJcore_vipResName[resId];

    // An exclusive request succeeds only on a free sub-block. Even a second request by the same
    // driver, or by the same path, is refused.
    if (JCORE_VIP_RES_ALLOC_EXCLUSIVE == p->openMode) {
        if (0u == pGlobalResObj->isAlloc) {
            // The resource manager is asked first. If it refuses, its status is returned with both
            // tables still unchanged, so there is nothing to undo.
            const Int32 status = Jcore_vipResJrmSetState(static_cast<UInt16>(vip), resId, 1u);
            if (JORV_SOK != status) {
                return status;
            }
            takeEntry(pGlobalResObj, p, 0u);
            takeEntry(pResObj, p, 0u);
            VIPRES_TRACE(" VIP %d RES: [%s] is allocated in EXCLUSIVE mode \n", traceVip(pObj), name);
            return JORV_SOK;
        }
        VIPRES_TRACE(" VIP %d RES: [%s] is ALREADY allocated (ALLOC COUNT = %d, DRV ID = 0x%08x)\n", traceVip(pObj),
                     name, static_cast<int>(pGlobalResObj->allocCnt), static_cast<unsigned>(pGlobalResObj->drvId));
        return TRLX_EFAIL;
    }
    if (JCORE_VIP_RES_ALLOC_SHARED == p->openMode) {
        if (0u != pResObj->isAlloc) {
            /* This path holds it already (two outputs of one request through
             * one sub-block): one holding, one count, one release. */
            return JORV_SOK;
        }
        // The first shared user claims the mirror for everyone who joins later; the flag of 1 in
        // the global entry is what lets them join.
        if (0u == pGlobalResObj->isAlloc) {
            const Int32 status = Jcore_vipResJrmSetState(static_cast<UInt16>(vip), resId, 1u);
            if (JORV_SOK != status) {
                return status;
            }
            takeEntry(pGlobalResObj, p, 1u);
            takeEntry(pResObj, p, 1u);
            VIPRES_TRACE(" VIP %d RES: [%s] is allocated in SHARED mode (ALLOC COUNT = %d, DRV ID = 0x%08x) \n",
                         traceVip(pObj), name, 1, static_cast<unsigned>(p->drvId));
            return JORV_SOK;
        }
        // Joining needs a sub-block held as shared by the same driver id; an exclusive holder or
        // another driver leads to the refusal below. The mirror is already claimed, so only the
        // count goes up.
        if ((0u != pGlobalResObj->isShared) && (pGlobalResObj->drvId == p->drvId)) {
            pGlobalResObj->allocCnt++;
            pResObj->isAlloc = 1u;
            pResObj->isShared = 1u;
            pResObj->drvId = pGlobalResObj->drvId;
            // A snapshot only. If a second path joins, the global count and its own copy become 2
            // while the first path's copy stays 1, so releases must go by the global count.
            pResObj->allocCnt = pGlobalResObj->allocCnt;
            VIPRES_TRACE(" VIP %d RES: [%s] is allocated in SHARED mode (ALLOC COUNT = %d, DRV ID = 0x%08x) \n",
                         traceVip(pObj), name, static_cast<int>(pGlobalResObj->allocCnt),
                         static_cast<unsigned>(pGlobalResObj->drvId));
            return JORV_SOK;
        }
        VIPRES_TRACE(" VIP %d RES: [%s] is ALREADY allocated (ALLOC COUNT = %d, DRV ID = 0x%08x)\n", traceVip(pObj),
                     name, static_cast<int>(pGlobalResObj->allocCnt), static_cast<unsigned>(pGlobalResObj->drvId));
        return TRLX_EFAIL;
    }
    VIPRES_TRACE(" VIP %d RES: [%s] Invalid allocation mode (ALLOC MODE = %d)\n", traceVip(pObj), name,
                 static_cast<int>(p->openMode));
    return TRLX_EFAIL;
}

Int32 Jcore_vipResFree(Jcore_VipResObj *pObj, UInt16 resId)
{
    const UInt32 vip = vipOf(pObj);
    Jcore_VipResEntry *pResObj;
    Jcore_VipResEntry *pGlobalResObj;
    if (!entriesOf(pObj, resId, &pResObj, &pGlobalResObj)) {
        return JORV_SOK;
    }
    const Char *name = gJcore_vipResName[resId];

    // Freeing a sub-block the path does not hold succeeds without effect. This lets
    // Jcore_vipResFreeAll sweep over all ids without knowing which were taken.
    if (0u == pResObj->isAlloc) {
        return JORV_SOK;
    }
    // The path's own entry tells how it was taken. An exclusive holding has no other users, so
    // both entries and the mirror are freed at once.
    if (0u == pResObj->isShared) {
        VIPRES_TRACE(" VIP %d RES: [%s] is FREE \n", traceVip(pObj), name);
        (void)Jcore_vipResReset(pGlobalResObj, resId);
        (void)Jcore_vipResReset(pResObj, resId);
        (void)Jcore_vipResJrmSetState(static_cast<UInt16>(vip), resId, 0u);
        return JORV_SOK;
    }
    // The guard keeps the count from dropping below zero, where the test for the last user would
    // no longer match.
    if (pGlobalResObj->allocCnt > 0) {
        pGlobalResObj->allocCnt--;
    }
    VIPRES_TRACE(" VIP %d RES: [%s] is free-ed by a SHARED client (ALLOC COUNT = %d, DRV ID = 0x%08x)\n",
                 traceVip(pObj), name, static_cast<int>(pGlobalResObj->allocCnt),
                 static_cast<unsigned>(pGlobalResObj->drvId));
    (void)Jcore_vipResReset(pResObj, resId);
    // Only the last sharer frees the global entry and the mirror. With two paths, the first
    // release takes the count from 2 to 1 and stops here; the second reaches 0 and releases.
    if (0 == pGlobalResObj->allocCnt) {
        VIPRES_TRACE(" VIP %d RES: [%s] is FREE \n", traceVip(pObj), name);
        (void)Jcore_vipResReset(pGlobalResObj, resId);
        (void)Jcore_vipResJrmSetState(static_cast<UInt16>(vip), resId, 0u);
    }
    return JORV_SOK;
}

// Returns the down-sampler obtained, 0 or 1, or -1 if none could be had. A negative chrDsId means
// either will do, with 0 tried first; 0 or 1 asks for just that one, and larger ids are refused.
Int32 Jcore_vipResAllocChrDs(Jcore_VipResObj *pObj, Int32 chrDsId, UInt32 allocYcMux)
{
    struct Set {
        UInt16 ds, y, uv;
    };
    // Down-sampler 0 goes with the upper Y and UV outputs and down-sampler 1 with the lower ones,
    // so the three are taken as one set and never mixed.
    static constexpr Set kSets[2] = {
        {JCORE_VIP_RES_CHR_DS_0, JCORE_VIP_RES_Y_UP, JCORE_VIP_RES_UV_UP},
        {JCORE_VIP_RES_CHR_DS_1, JCORE_VIP_RES_Y_LOW, JCORE_VIP_RES_UV_LOW},
    };
    if (chrDsId > 1) {
        return -1;
    }
    const Int32 first = (chrDsId < 0) ? 0 : chrDsId;
    const Int32 last = (chrDsId < 0) ? 1 : chrDsId;
    for (Int32 id = first; id <= last; id++) {
        const Set &s = kSets[id];
        if (JORV_SOK != Jcore_vipResAlloc(pObj, s.ds)) {
            continue;
        }
        // A caller that does not need the Y and UV outputs gets the down-sampler alone, so the
        // state of those outputs does not matter.
        if (0u == allocYcMux) {
            return id;
        }
        if (JORV_SOK != Jcore_vipResAlloc(pObj, s.y)) {
            (void)Jcore_vipResFree(pObj, s.ds);
            continue;
        }
        // A set that cannot be completed is given back before the next one is tried. With chrDsId
        // -1 and UV_UP taken by another driver, CHR_DS_0 and Y_UP are obtained and freed again,
        // then the lower set is tried and 1 is returned.
        if (JORV_SOK != Jcore_vipResAlloc(pObj, s.uv)) {
            (void)Jcore_vipResFree(pObj, s.ds);
            (void)Jcore_vipResFree(pObj, s.y);
            continue;
        }
        return id;
    }
    return -1;
}

Int32 Jcore_vipResFreeAll(Jcore_VipResObj *pObj)
{
    // Jcore_vipRestoreMux and Jcore_vipResetModules have to run before this. They read the
    // handles, multiplexer fields and use counts that the releases and the final reset wipe out.
    for (UInt16 id = 0u; id < JCORE_VIP_RES_MAX; id++) {
        (void)Jcore_vipResFree(pObj, id);
    }
    return Jcore_vipResResetObj(pObj);
}

/* ------------------------------------------------------- multi-channel */

Int32 Jcore_vipResAllocMultiChPath(Jcore_VipResObj *pObj)
{
    const Jcore_VipResAllocParams *p = &pObj->resParams;
    const UInt32 vip = vipOf(pObj);
    Int32 status;
    UInt32 port;
    switch (p->inSrc) {
    case JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_8_BIT_MULTI_CH:
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_PARSER_PORT_A);
        port = 0u;
        break;
    case JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_16_BIT_MULTI_CH:
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_PARSER_PORT_A);
        // The 16-bit source needs both ports. The results are OR-ed, so the value shows that some
        // allocation failed but is not a dependable error code.
        status |= Jcore_vipResAlloc(pObj, JCORE_VIP_RES_PARSER_PORT_B);
        port = 0u;
        break;
    case JCORE_VIP_IN_SRC_PARSER_PORT_B_YUV422_8_BIT_MULTI_CH:
        status = Jcore_vipResAlloc(pObj, JCORE_VIP_RES_PARSER_PORT_B);
        port = 1u;
        break;
    default:
        return TRLX_EFAIL;
    }
    // The 16-bit source also uses port A's handle, because port is 0 for it.
    pObj->resInfo.vipHalHandle = gJcore_vipResCommonObj.vipHandle[vip][port];
    // The explicit 0 is not the same as leaving the field at -1: it makes Jcore_vipSetMux write
    // the select, while -1 would leave the register as it was.
    pObj->muxInfo.rgbOutLoSel = 0;
    pObj->muxInfo.multiChSel = 1;

    const bool portB = (JCORE_VIP_IN_SRC_PARSER_PORT_B_YUV422_8_BIT_MULTI_CH == p->inSrc);
    // Only unscaled YUV422 and ancillary outputs are possible on this path. Anything else returns
    // at once with the earlier sub-blocks still held; Jcore_vipResFreeAll gives them back.
    for (UInt32 outId = 0u; outId < p->numOutParams; outId++) {
        const Jcore_VipOutParams &o = p->outParams[outId];
        UInt16 resId;
        UInt32 vip0Ch;
        JorvHal_VpdmaChanDT dt;
        if ((JCORE_VIP_OUT_FORMAT_YUV422 == o.format) && (0u == o.scEnable)) {
            resId = portB ? JCORE_VIP_RES_UV_LOW : JCORE_VIP_RES_Y_LOW;
            // The channel constants are those of port A, and port B's source 0 lies 16 channels
            // further on: port 0 adds 0 and port 1 adds 16.
            vip0Ch = JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC0 + 16u * port;
            dt = JORVHAL_VPDMA_CHANDT_YC422;
        } else if ((JCORE_VIP_OUT_FORMAT_ANC == o.format) && (0u == o.scEnable)) {
            resId = portB ? JCORE_VIP_RES_PARSER_PORT_B_ANC : JCORE_VIP_RES_PARSER_PORT_A_ANC;
            vip0Ch = JORVHAL_VPDMA_CHANNEL_VIP0_MULT_ANCA_SRC0 + 16u * port;
            dt = JORVHAL_VPDMA_CHANDT_ANC;
        } else {
            return TRLX_EFAIL;
        }
        status |= Jcore_vipResAlloc(pObj, resId);
        Jcore_VipVpdmaInfo &v = pObj->vpdmaInfo[outId];
        v.isMultiCh = 1u;
        // One id is stored although the output carries several channels: it is the one for source
        // 0, and isMultiCh marks the output as multi-channel.
        v.vpdmaChNum = 1u;
        v.vpdmaChId[0] = Jcore_vipResChannel(pObj, vip0Ch);
        v.vpdmaChDataType[0] = dt;
    }
    return status;
}

// Releases the lock that was taken by pending on the semaphore; it must be called once for each
// successful pend.
Int32 Jcore_vipResUnlock(void)
{
    Semaphore_post(gJcore_vipResCommonObj.lock);
    return JORV_SOK;
}

/* ---------------------------------------------------- init / de-init */

Int32 Jcore_vipResInit(const Jcore_VipResInitParams *initPrms)
{
    (void)JorvUtils_memset(&gJcore_vipResCommonObj, 0u, sizeof(gJcore_vipResCommonObj));
    // Tracing starts switched off. The clearing above also drops any lock and port handles without
    // closing them, so a second init has to follow Jcore_vipResDeInit.
    gJcore_vipResCommonObj.enableDebugLog = 0u;

    if (NULL == initPrms) {
        JORV_ERRPRINT("EBADARGS: no init parameters\n");
        return TRLX_EBADARGS;
    }
    // All handles are checked before anything is created or written, so a refused call has no
    // semaphore or port to clean up.
    for (UInt32 vip = 0u; vip < JCORE_VIP_RES_NUM_VIP; vip++) {
        if ((NULL == initPrms->scHandle[vip]) || (NULL == initPrms->cscHandle[vip])) {
            JORV_ERRPRINT("EBADARGS: VIP %u has no scaler or colour-space converter handle\n",
                          static_cast<unsigned>(vip));
            return TRLX_EBADARGS;
        }
    }

    Semaphore_Params semPrms;
    Semaphore_Params_init(&semPrms);
    semPrms.mode = Semaphore_Mode_BINARY;
    // The initial count of 1 leaves the lock free, so the first caller to pend gets it at once.
    gJcore_vipResCommonObj.lock = Semaphore_create(1, &semPrms);
    if (NULL == gJcore_vipResCommonObj.lock) {
        Jorv_printf(" VIPRES:%s:%d: Semaphore_create() failed !!!\n", "Jcore_vipResInit", __LINE__);
        return TRLX_EALLOC;
    }

    // All ten selects of both VIPs are put to 0, so the first path does not inherit routing left
    // in the registers and starts from the value a restore returns to.
    for (UInt32 vip = 0u; vip < JCORE_VIP_RES_NUM_VIP; vip++) {
        for (const JorvHal_JorvVipDps select : kInitDpsTags) {
            (void)JorvHal_jorvVipDpsSelect(static_cast<JorvHal_JorvVipInst>(vip), select, 0u, NULL);
        }
    }

    for (UInt32 vip = 0u; vip < JCORE_VIP_RES_NUM_VIP; vip++) {
        (void)Jcore_vipResResetAll(gJcore_vipResCommonObj.globalResTable[vip]);
        gJcore_vipResCommonObj.scHandle[vip] = initPrms->scHandle[vip];
        gJcore_vipResCommonObj.cscHandle[vip] = initPrms->cscHandle[vip];
        for (UInt32 port = 0u; port < JCORE_VIP_RES_NUM_PORT; port++) {
            gJcore_vipResCommonObj.vipHandle[vip][port] =
                JorvHal_vipOpen(static_cast<JorvHal_VipInst>(vip), static_cast<JorvHal_VipPort>(port));
            // The handles were cleared at the start, so closePorts closes just the ports opened so
            // far. The lock is deleted as well, and its NULL keeps a later de-initialisation from
            // deleting it twice.
            if (NULL == gJcore_vipResCommonObj.vipHandle[vip][port]) {
                JORV_ERRPRINT("EFAIL: VIP %u parser port %u cannot be opened\n", static_cast<unsigned>(vip),
                              static_cast<unsigned>(port));
                closePorts();
                Semaphore_delete(&gJcore_vipResCommonObj.lock);
                gJcore_vipResCommonObj.lock = NULL;
                return TRLX_EFAIL;
            }
        }
    }
    return JORV_SOK;
}

void Jcore_vipResDeInit(void)
{
    // The table is dumped only when tracing is on, under the lock so that it does not change while
    // being printed. An entry with ALLOC = 1 is a holding that has not been released, shown with
    // its driver's name and id.
    if (0u != gJcore_vipResCommonObj.enableDebugLog) {
        (void)Semaphore_pend(gJcore_vipResCommonObj.lock, TARNOS_WAIT_FOREVER);
        for (UInt32 vip = 0u; vip < JCORE_VIP_RES_NUM_VIP; vip++) {
            for (UInt32 id = 0u; id < JCORE_VIP_RES_MAX; id++) {
                const Jcore_VipResEntry &e = gJcore_vipResCommonObj.globalResTable[vip][id];
                Jorv_printf(" VIP %d RES %2d: NAME = [%s], ALLOC = %d, DRV = [%s, 0x%08x], SHARED = %d, ALLOC COUNT = %d \n",
                            static_cast<int>(vip), static_cast<int>(id), gJcore_vipResName[id],
                            static_cast<int>(e.isAlloc), e.drvName, static_cast<unsigned>(e.drvId),
                            static_cast<int>(e.isShared), static_cast<int>(e.allocCnt));
            }
        }
        (void)Jcore_vipResUnlock();
    }
    // The lock goes only after the dump above, which still needs it. Clearing the pointer makes a
    // second call skip the deletion.
    if (NULL != gJcore_vipResCommonObj.lock) {
        Semaphore_delete(&gJcore_vipResCommonObj.lock);
        gJcore_vipResCommonObj.lock = NULL;
    }
    /* The scalers and converters belong to the layer that opened them. */
    gJcore_vipResCommonObj.scHandle[0] = NULL;
    gJcore_vipResCommonObj.scHandle[1] = NULL;
    gJcore_vipResCommonObj.cscHandle[0] = NULL;
    gJcore_vipResCommonObj.cscHandle[1] = NULL;
    closePorts();
}

/* -------------------------------------------------------- multiplexers */

namespace {

/* The multiplexer fields in the order they are programmed and restored. */
enum MuxField : UInt32 {
    // The values index kMuxFields and drive the loops below, so they start at 0 and have no gaps.
    MUX_CSC_SRC = 0,
    MUX_SC_SRC,
    MUX_RGB_SRC,
    MUX_CHRDS0_SRC,
    MUX_CHRDS1_SRC,
    MUX_CHRDS0_BYPASS,
    MUX_CHRDS1_BYPASS,
    MUX_MULTI_CH,
    MUX_RGB_HI,
    MUX_RGB_LO,
    MUX_NUM_FIELDS
};

struct MuxFieldDesc {
    JorvHal_JorvVipDps select;   /* the field's select in the VIP's data-path register */
    const Char *line;            /* trace line of the programming and the restore */
    const Char *sizeLine;        /* ... of the overlay sizing */
    const Char *createLine;      /* ... of the overlay header writing */
    const Char *const *names;    /* select names, or NULL: the value is printed */
    // Number of entries in names. A select beyond it is traced as "?" instead of reading past the
    // table; it is 0 where names is NULL.
    UInt32 numNames;
};

// Rows must stand in MuxField order, since they are picked by index. The last conversion in each
// trace line has to match names: a row with names needs %s and one without needs %d, because
// traceMux passes a string or an integer accordingly.
const MuxFieldDesc kMuxFields[MUX_NUM_FIELDS] = {
    {JORVHAL_JORV_VIP_DPS_CSC_SRC_SELECT, " VIP %d MUX: CSC SRC = %s\n", " VIP %d MUX: CSC SRC = %s\n",
     " VIP %d MUX: CSC SRC = %s\n", gJcore_vipResMuxCscSrcName, 6u},
    {JORVHAL_JORV_VIP_DPS_SC_SRC_SELECT, " VIP %d MUX: SC SRC = %s\n", " VIP %d MUX: SC SRC = %s\n",
     " VIP %d MUX: SC SRC = %s\n", gJcore_vipResMuxScSrcName, 5u},
    {JORVHAL_JORV_VIP_DPS_RGB_SRC_SELECT, " VIP %d MUX: RGB SRC = %s\n", "VIP %d MUX: RGB SRC = %s\n",
     "VIP %d MUX: RGB SRC = %s\n", gJcore_vipResMuxRgbSrcName, 2u},
    {JORVHAL_JORV_VIP_DPS_CHR_DS_0_SRC_SELECT, " VIP %d MUX: CHR DS 0 SRC = %s\n", "VIP %d MUX: CHR DS 0 SRC = %s\n",
     "VIP %d MUX: CHR DS 0 SRC = %s\n", gJcore_vipResMuxChrDsSrcName, 6u},
    {JORVHAL_JORV_VIP_DPS_CHR_DS_1_SRC_SELECT, " VIP %d MUX: CHR DS 1 SRC = %s\n", "VIP %d MUX: CHR DS 1 SRC = %s\n",
     "VIP %d MUX: CHR DS 1 SRC = %s\n", gJcore_vipResMuxChrDsSrcName, 6u},
    {JORVHAL_JORV_VIP_DPS_CHR_DS_0_BYPASS, " VIP %d MUX: CHR DS 0 BYPASS = %d\n", "VIP %d MUX: CHR DS 0 BYPASS = %d\n",
     "VIP %d MUX: CHR DS 0 BYPASS = %d\n", NULL, 0u},
    {JORVHAL_JORV_VIP_DPS_CHR_DS_1_BYPASS, " VIP %d MUX: CHR DS 1 BYPASS = %d\n", "VIP %d MUX: CHR DS 1 BYPASS = %d\n",
     "VIP %d MUX: CHR DS 1 BYPASS = %d\n", NULL, 0u},
    {JORVHAL_JORV_VIP_DPS_MULTI_CHANNEL_SELECT, " VIP %d MUX: MULTI CH = %d\n", " VIP %d MUX: MULTI CH = %d\n",
     " VIP %d MUX: MULTI CH = %d\n", NULL, 0u},
    {JORVHAL_JORV_VIP_DPS_RGB_OUT_HI_SELECT, " VIP %d MUX: RGB HI   = %d\n", "VIP %d MUX: RGB HI   = %d\n",
     " VIP %d MUX: RGB HI   = %d\n", NULL, 0u},
    {JORVHAL_JORV_VIP_DPS_RGB_OUT_LO_SELECT, " VIP %d MUX: RGB LO   = %d\n", " VIP %d MUX: RGB LO   = %d\n",
     " VIP %d MUX: RGB LO   = %d\n", NULL, 0u},
};

// Maps a field index to the path's stored select, so that programming, sizing, overlay creation
// and restore can share one loop order. The default covers MUX_RGB_LO, so a new field needs its
// own case.
Int16 muxValue(const Jcore_VipMuxInfo &m, UInt32 field)
{
    switch (field) {
    case MUX_CSC_SRC: return m.cscSrc;
    case MUX_SC_SRC: return m.scSrc;
    case MUX_RGB_SRC: return m.rgbSrc;
    case MUX_CHRDS0_SRC: return m.chrDsSrc[0];
    case MUX_CHRDS1_SRC: return m.chrDsSrc[1];
    case MUX_CHRDS0_BYPASS: return m.chrDsBypass[0];
    case MUX_CHRDS1_BYPASS: return m.chrDsBypass[1];
    case MUX_MULTI_CH: return m.multiChSel;
    case MUX_RGB_HI: return m.rgbOutHiSel;
    default: return m.rgbOutLoSel;
    }
}

void traceMux(const Char *line, const MuxFieldDesc &d, UInt32 vip, Int16 value)
{
    if (0u == gJcore_vipResCommonObj.enableDebugLog) {
        return;
    }
    if (NULL != d.names) {
        // The unsigned cast turns a negative select into a very large number, so a single
        // comparison rejects both negative and too large values.
        const UInt32 v = static_cast<UInt32>(value);
        Jorv_printf(line, static_cast<int>(vip), (v < d.numNames) ? d.names[v] : "?");
    } else {
        Jorv_printf(line, static_cast<int>(vip), static_cast<int>(value));
    }
}

/* One field into the VIP's select register (slot NULL) or into the value
 * word of an overlay slot. */
void writeMux(UInt32 vip, UInt32 field, Int16 value, Ptr slot)
{
    (void)JorvHal_jorvVipDpsSelect(static_cast<JorvHal_JorvVipInst>(vip), kMuxFields[field].select,
                                   static_cast<UInt32>(static_cast<UInt16>(value)), slot);
}

/* Whether the restore returns a field to 0: the converter and scaler with
 * their last user; the RGB and multi-channel selects on exclusive paths;
 * a down-sampler's source and bypass with its last holder, and only when
 * this path holds it (a field set for a down-sampler the path does not
 * hold belongs to whoever routes through it next). */
bool restoreField(const Jcore_VipResObj *pObj, UInt32 vip, UInt32 field)
{
    // The counts still include this path, so 1 means it is the last user. With two paths on the
    // scaler the first restore sees 2 and keeps the select; once that path has freed its holding,
    // the second sees 1 and clears it.
    const Jcore_VipResEntry *g = gJcore_vipResCommonObj.globalResTable[vip];
    switch (field) {
    case MUX_CSC_SRC:
        return 1 == g[JCORE_VIP_RES_CSC].allocCnt;
    case MUX_SC_SRC:
        return 1 == g[JCORE_VIP_RES_SC].allocCnt;
    case MUX_CHRDS0_SRC:
    case MUX_CHRDS0_BYPASS:
        return (0u != pObj->resTable[JCORE_VIP_RES_CHR_DS_0].isAlloc) && (1 == g[JCORE_VIP_RES_CHR_DS_0].allocCnt);
    case MUX_CHRDS1_SRC:
    case MUX_CHRDS1_BYPASS:
        return (0u != pObj->resTable[JCORE_VIP_RES_CHR_DS_1].isAlloc) && (1 == g[JCORE_VIP_RES_CHR_DS_1].allocCnt);
    default:
        // Covers the RGB source, multi-channel and RGB output selects. No sub-block count is
        // consulted for them, so a shared path leaves them alone in case another path relies on
        // them.
        return JCORE_VIP_RES_ALLOC_EXCLUSIVE == pObj->resParams.openMode;
    }
}

} // namespace

// Must be called while the path still holds its sub-blocks and multiplexer values: after the
// release the fields are -1 and nothing would be restored.
void Jcore_vipRestoreMux(Jcore_VipResObj *pObj)
{
    const UInt32 vip = vipOf(pObj);
    for (UInt32 field = 0u; field < MUX_NUM_FIELDS; field++) {
        if (-1 == muxValue(pObj->muxInfo, field)) {
            continue;
        }
        traceMux(kMuxFields[field].line, kMuxFields[field], vip, 0);
        if (restoreField(pObj, vip, field)) {
            writeMux(vip, field, 0, NULL);
        }
    }
}

// With NULL the selects go straight to the VIP's registers. Otherwise they go into the overlay at
// cfgOvlyPtr, whose headers Jcore_vipCreateConfigOvly writes.
Int32 Jcore_vipSetMux(Jcore_VipResObj *pObj, Ptr cfgOvlyPtr)
{
    const UInt32 vip = vipOf(pObj);
    UInt8 *slot = static_cast<UInt8 *>(cfgOvlyPtr);
    for (UInt32 field = 0u; field < MUX_NUM_FIELDS; field++) {
        const Int16 value = muxValue(pObj->muxInfo, field);
        if (-1 == value) {
            continue;
        }
        traceMux(kMuxFields[field].line, kMuxFields[field], vip, value);
        writeMux(vip, field, value, slot);
        // The slot advances only for fields that are written, so the overlay is packed. With three
        // fields in use, the third lies at twice vipMuxConfigOvlySize from the start.
        if (NULL != slot) {
            slot += gJorvHal_regOvly.vipMuxConfigOvlySize;
        }
    }
    return JORV_SOK;
}

// Counts the fields in use, one slot each: four fields need 4 * vipMuxConfigOvlySize bytes, and a
// path that uses none gets 0. The buffer for the two overlay functions has to be at least this
// large.
UInt32 Jcore_vipGetConfigOvlySize(const Jcore_VipResObj *pObj)
{
    const UInt32 vip = vipOf(pObj);
    UInt32 size = 0u;
    for (UInt32 field = 0u; field < MUX_NUM_FIELDS; field++) {
        const Int16 value = muxValue(pObj->muxInfo, field);
        if (-1 != value) {
            traceMux(kMuxFields[field].sizeLine, kMuxFields[field], vip, value);
            size += gJorvHal_regOvly.vipMuxConfigOvlySize;
        }
    }
    return size;
}

// Writes one header per field in use, skipping the same fields in the same order as
// Jcore_vipSetMux. The path's multiplexer values must not switch between used and unused from
// sizing to filling, or headers and values would no longer line up.
Int32 Jcore_vipCreateConfigOvly(const Jcore_VipResObj *pObj, Ptr configOvlyPtr)
{
    JORV_assert(NULL != pObj);
    JORV_assert(NULL != configOvlyPtr);
    const UInt32 vip = vipOf(pObj);
    UInt8 *slot = static_cast<UInt8 *>(configOvlyPtr);
    Int32 status = JORV_SOK;
    // The first failing header ends the loop and its status is returned, leaving the remaining
    // slots without headers.
    for (UInt32 field = 0u; (field < MUX_NUM_FIELDS) && (JORV_SOK == status); field++) {
        const Int16 value = muxValue(pObj->muxInfo, field);
        if (-1 == value) {
            continue;
        }
        traceMux(kMuxFields[field].createLine, kMuxFields[field], vip, value);
        status = JorvHal_jorvVipCreateConfigOvly(static_cast<JorvHal_JorvVipInst>(vip), slot);
        slot += gJorvHal_regOvly.vipMuxConfigOvlySize;
    }
    return status;
}

/* ------------------------------------------------- ports and modules */

/* A path without a parser port has no port bits to change (the parser
 * refuses no handle). */
void Jcore_vipEnablePort(Jcore_VipResObj *pObj, UInt32 enable)
{
    (void)JorvHal_vipSetPortEnable(pObj->resInfo.vipHalHandle, enable);
}

void Jcore_vipResetPort(Jcore_VipResObj *pObj, UInt32 enable)
{
    (void)JorvHal_vipSetPortReset(pObj->resInfo.vipHalHandle, enable);
}

// Works out the modules from what the path uses, so it has to be called after the path is
// allocated and before Jcore_vipResFreeAll clears that information. A non-zero enable asserts the
// reset and 0 lifts it.
void Jcore_vipResetModules(Jcore_VipResObj *pObj, UInt32 enable)
{
    const bool vip1 = (1u == vipOf(pObj));
    // Four is the most that can be collected: converter, scaler and two down-samplers. A further
    // module below needs a larger array.
    JorvHal_JorvClkcModule modules[4];
    UInt32 num = 0u;
    if (NULL != pObj->resInfo.cscHalHandle) {
        modules[num++] = vip1 ? JORVHAL_JORV_CLKC_VIP1_CSC : JORVHAL_JORV_CLKC_VIP0_CSC;
    }
    if (NULL != pObj->resInfo.scHalHandle) {
        modules[num++] = vip1 ? JORVHAL_JORV_CLKC_VIP1_SC : JORVHAL_JORV_CLKC_VIP0_SC;
    }
    // Down-samplers have no handle in the path, so a source select other than -1 is what shows
    // that one is used.
    if (-1 != pObj->muxInfo.chrDsSrc[0]) {
        modules[num++] = vip1 ? JORVHAL_JORV_CLKC_VIP1_CHR_DS0 : JORVHAL_JORV_CLKC_VIP0_CHR_DS0;
    }
    if (-1 != pObj->muxInfo.chrDsSrc[1]) {
        modules[num++] = vip1 ? JORVHAL_JORV_CLKC_VIP1_CHR_DS1 : JORVHAL_JORV_CLKC_VIP0_CHR_DS1;
    }
    /* One read-modify-write: other modules' reset bits stay as they are. */
    const Int32 status = JorvHal_jorvClkcModulesReset(modules, num, (0u != enable) ? TRUE : FALSE);
    JORV_assert(TRLX_SOK == status);
}

Int32 Jcore_vipSetScParams(Jcore_VipResObj *pObj, const JorvHal_ScConfig *scConfig)
{
    JORV_assert(scConfig != NULL);
    // A path without a scaler succeeds with nothing to set, so callers need not ask first whether
    // scaling is in use.
    if (NULL == pObj->resInfo.scHalHandle) {
        return JORV_SOK;
    }
    return JorvHal_scSetConfig(pObj->resInfo.scHalHandle, scConfig, NULL);
}

// coeffMem receives the horizontal coefficients in its first half and the vertical ones in its
// second, so it must hold JCORE_VIP_SC_COEFF_MEM_SIZE bytes.
Int32 Jcore_vipSetScCoeff(Jcore_VipResObj *pObj, Ptr coeffMem, const Jorv_ScCoeffParams *scCoeff)
{
    JORV_assertOr((scCoeff != NULL), return JORV_SOK);
    if (NULL == pObj->resInfo.scHalHandle) {
        return JORV_SOK;
    }
    Ptr horzCoeffMemPtr = NULL;
    Ptr vertCoeffMemPtr = NULL;
    Ptr vertBilinearCoeffMemPtr = NULL;
    Int32 status;
    // Coefficients supplied by the caller take precedence; the horizontal and vertical scaling
    // sets are looked at only when coeffPtr is NULL.
    if (NULL != scCoeff->coeffPtr) {
        status = JorvHal_scCreateUserCoeffOvly(pObj->resInfo.scHalHandle, scCoeff->coeffPtr, &horzCoeffMemPtr,
                                               &vertCoeffMemPtr, &vertBilinearCoeffMemPtr);
    } else {
        const JorvHal_ScCoeffConfig sets = {scCoeff->hScalingSet, scCoeff->vScalingSet};
        status = JorvHal_scCreateCoeffOvly(pObj->resInfo.scHalHandle, &sets, &horzCoeffMemPtr, &vertCoeffMemPtr,
                                           &vertBilinearCoeffMemPtr);
    }
    // A failure in the scaler layer returns before anything is copied, so coeffMem keeps its
    // earlier content.
    if (JORV_SOK != status) {
        return status;
    }
    JORV_assertOr((NULL != horzCoeffMemPtr), return TRLX_EFAIL);
    JORV_assertOr((NULL != vertCoeffMemPtr), return TRLX_EFAIL);
    // Reached only when the path has a scaler and coefficients were given; in the other cases a
    // NULL coeffMem goes unnoticed because nothing is copied.
    if (NULL == coeffMem) {
        return TRLX_EFAIL;
    }
    /* A VIP scaler has no bilinear vertical path: that memory, whatever the
     * scaler layer points at, is not the VIP's. */
    (void)JorvUtils_memcpy(coeffMem, horzCoeffMemPtr, JCORE_VIP_SC_COEFF_MEM_SIZE / 2u);
    (void)JorvUtils_memcpy(static_cast<UInt8 *>(coeffMem) + JCORE_VIP_SC_COEFF_MEM_SIZE / 2u, vertCoeffMemPtr,
                           JCORE_VIP_SC_COEFF_MEM_SIZE / 2u);
    return JORV_SOK;
}

Int32 Jcore_vipSetCropCfg(Jcore_VipResObj *pObj, const JorvHal_VipCropConfig *cropCfg)
{
    JORV_assertOr((pObj != NULL), return TRLX_EBADARGS);
    // A missing configuration is an error even on a path without a parser port, because this test
    // comes before the one for the port.
    if (NULL == cropCfg) {
        return TRLX_EBADARGS;
    }
    if (NULL == pObj->resInfo.vipHalHandle) {
        return JORV_SOK;
    }
    return JorvHal_vipSetCropConfig(pObj->resInfo.vipHalHandle, cropCfg);
}

Int32 Jcore_vipGetCropCfg(Jcore_VipResObj *pObj, JorvHal_VipCropConfig *cropCfg)
{
    JORV_assertOr((pObj != NULL), return TRLX_EBADARGS);
    if (NULL == cropCfg) {
        return TRLX_EBADARGS;
    }
    // Without a parser port the call succeeds but cropCfg is not written, so a caller that reads
    // it afterwards should have initialised it.
    if (NULL == pObj->resInfo.vipHalHandle) {
        return JORV_SOK;
    }
    return JorvHal_vipGetCropConfig(pObj->resInfo.vipHalHandle, cropCfg);
}
