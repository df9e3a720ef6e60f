/*
 * VPDMA lists, engine start-up with the microcode load, the channel and
 * path tables and the size limits of the paths.
 */
#include "hal/vpdma/jorvhal_vpdma.h"

#include "common/src/jorv_utils.h"
#include "jorv_platformIds.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/vpdma/jorvhal_vpdmaMosaic.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

#include <string.h>

// Init overwrites this, falling back to the same revision when it gets no parameters.
// JorvHal_vpdmaIsValidSize reads it to choose between lineSize and enhancedLineSize.
UInt32 gJorvHal_vpdmaCpuRev = JORV_PLATFORM_CPU_REV_1_0;
// A second name for the same variable, not a copy, so it follows the base address that
// JorvHal_vpdmaInit sets.
UInt32 &VpdmaBaseAddress = gJorvHal_vpdmaBaseAddress;
// Holds one ring of posts per list plus the wait counters; JorvHal_vpdmaInit zeroes all of it.
Vpdma_TraceObj gJorvHal_vpdmaTrace;

// JorvHal_vpdmaIsValidSize indexes this table directly with the path id, so the row order must
// match the enum values. The id in the first column exists so that an assert there can catch a row
// out of place.
const Vpdma_PathInfo VpdmaPathInfo[JORVHAL_VPDMA_MAX_PATH] = {
    {JORVHAL_VPDMA_PATH_VIP0_LO_UV, 1u, 1920u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VIP0_LO_Y, 1u, 1920u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VIP0_UP_UV, 1u, 1920u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VIP0_UP_Y, 1u, 1920u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VIP1_LO_UV, 1u, 1920u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VIP1_LO_Y, 1u, 1920u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VIP1_UP_UV, 1u, 1920u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VIP1_UP_Y, 1u, 1920u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VIP0_ANCA, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VIP0_ANCB, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VIP1_ANCA, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VIP1_ANCB, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_SEC0, 1u, 1920u, 1920u, 4096u},
    {JORVHAL_VPDMA_PATH_SEC1, 1u, 1920u, 1920u, 4096u},
    {JORVHAL_VPDMA_PATH_PRI, 1u, 1920u, 1920u, 4096u},
    {JORVHAL_VPDMA_PATH_WB0, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_AUX, 1u, 1920u, 1920u, 4096u},
    {JORVHAL_VPDMA_PATH_WB1, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_BP0, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_BP1, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_WB2, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_GRPX0, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_GRPX0_STENC, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_GRPX1, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_GRPX1_STENC, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_GRPX2, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_GRPX2_STENC, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VBI_HD, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_VBI_SD, 0u, 0u, 4096u, 4096u},
    {JORVHAL_VPDMA_PATH_NF, 1u, 1920u, 4096u, 4096u},
};

namespace {

// These four bounds are inclusive and apply to every path and memory type, before the line limit
// of the path itself is looked at.
constexpr UInt32 kMaxWidth = 4096u;
constexpr UInt32 kMaxHeight = 2048u;
constexpr UInt32 kMinWidth = 24u;
constexpr UInt32 kMinHeight = 8u;
constexpr UInt32 kWaitDebugRound = 8u;       /* debug status taken when the 9th sleep begins */
// Below kWaitDebugRound, so a wait of this length ends before the debug status would be sampled.
constexpr UInt32 kStopWaitTicks = 5u;
constexpr UInt32 kDebugListSleep = 10u;
constexpr UInt32 kCleanWaitTicks = 100u;

// The address is worked out on every call, so register accesses follow the base address that
// JorvHal_vpdmaInit stores.
inline UInt32 reg(UInt32 offset) { return gJorvHal_vpdmaBaseAddress + offset; }

// The list status register holds two groups of flags: the sync flag of list n is bit n, and its
// busy flag is bit JORVHAL_VPDMA_LIST_BUSY_SHIFT + n.
inline UInt32 listBusyBit(UInt32 listNum) { return 1u << (JORVHAL_VPDMA_LIST_BUSY_SHIFT + listNum); }

inline UInt32 listAttrStop(UInt32 listNum)
{
    return JorvHal_VpdmaListAttrNum::put(listNum & 7u) | JorvHal_VpdmaListAttrStop::put(1u);
}

/* Polls a register until (value & mask) == want, at most maxPolls reads.
 * Returns the number of reads that did not match, or maxPolls on time-out. */
UInt32 pollReg(UInt32 addr, UInt32 mask, UInt32 want, UInt32 maxPolls, Bool *ok)
{
    // The bound is a number of reads, not a time, as there is no sleep between them. If the third
    // read matches, the result is 2 with *ok TRUE. With maxPolls 0 the register is not read and
    // *ok ends FALSE.
    UInt32 misses = 0u;
    while (misses < maxPolls) {
        if ((Jorv_regRead32(addr) & mask) == want) {
            *ok = TRUE;
            return misses;
        }
        misses++;
    }
    *ok = FALSE;
    return misses;
}

void tracePost(UInt8 listNum, Ptr listAddr, UInt32 listSize, Int32 result, UInt32 listType)
{
    // No range check here: the caller must have rejected list numbers from JORVHAL_VPDMA_MAX_LIST
    // upwards.
    Vpdma_ListPostTrace &t = gJorvHal_vpdmaTrace.listPost[listNum];
    if (t.curIdx >= JORVHAL_VPDMA_TRACE_DEPTH) {
        t.curIdx = 0u;
    }
    t.totalPosts++;
    t.listAddr[t.curIdx] = listAddr;
    // The size is stored in the same shifted unit that goes into the list attribute register, not
    // in bytes.
    t.listSize[t.curIdx] = listSize >> JORVHAL_VPDMA_SIZE_UNIT_SHIFT;
    // Failed posts are recorded too, so a slot does not prove that the hardware received the list.
    t.retVal[t.curIdx] = result;
    t.listType[t.curIdx] = (UInt8)listType;
    t.timeStamp[t.curIdx] = Clock_getTicks();
    // After this step curIdx names the next slot to fill, so the latest post sits one slot behind
    // it. JorvHal_vpdmaListWaitComplete relies on that.
    t.curIdx = (t.curIdx + 1u) % JORVHAL_VPDMA_TRACE_DEPTH;
}

/* Stops one list left running; 0 when it is idle afterwards. */
Int32 stopBusyList(UInt8 n, Ptr scratch)
{
    // The plain stop is tried first. The scratch memory is written only if the list is still busy
    // after the wait.
    Jorv_regWrite32(reg(JORVHAL_VPDMA_LIST_ATTR_OFFSET), listAttrStop(n));
    Int32 result = JorvHal_vpdmaListWaitComplete(n, kStopWaitTicks);
    if (0u != JorvHal_vpdmaIsListBusy(n)) {
        Jorv_printf("List %d is busy, starting debug list to stop it\n", n);
        // The scratch memory must hold at least one control descriptor here. Its content is free
        // to be overwritten, since JorvHal_vpdmaInit builds its own descriptors only after all
        // lists have been handled.
        JorvHal_vpdmaCreateAbortCtrlDesc(scratch, JORVHAL_VPDMA_CHANNEL_PRI_LUMA);
        // The descriptor address goes in before the attribute word that names list n and sets the
        // debug flag, the same order as in JorvHal_vpdmaPostList.
        Jorv_regWrite32(reg(JORVHAL_VPDMA_LIST_ADDR_OFFSET), Jorv_ptrToAddr(scratch));
        Jorv_regWrite32(reg(JORVHAL_VPDMA_LIST_ATTR_OFFSET),
                        JorvHal_VpdmaListAttrNum::put(n) | JorvHal_VpdmaListAttrDebug::put(1u));
        Task_sleep(kDebugListSleep);
        // The stop is requested again now that the debug list has had time to run; the second
        // sleep gives this request time to act before the busy flag is read.
        Jorv_regWrite32(reg(JORVHAL_VPDMA_LIST_ATTR_OFFSET), listAttrStop(n));
        Task_sleep(kDebugListSleep);
        if (0u == JorvHal_vpdmaIsListBusy(n)) {
            Jorv_printf("List %d is free\n", n);
            JorvHal_vpdmaCreateAbortCtrlDesc(scratch, JORVHAL_VPDMA_CHANNEL_PRI_LUMA);
            // List n is free by now, and the abort descriptor is sent once more as a normal list
            // on list 0. The outcome of this post replaces the earlier wait result, which may have
            // been a time-out.
            result = JorvHal_vpdmaPostList(0u, JORVHAL_VPDMA_LT_NORMAL, scratch, JORVHAL_VPDMA_CTRL_DESC_SIZE, 1u);
            Jorv_regWrite32(reg(JORVHAL_VPDMA_LIST_ATTR_OFFSET), listAttrStop(0u));
        } else {
            JORV_ERRPRINT("List %d is busy, Could not stop it\n", n);
            result = TRLX_EFAIL;
        }
    }
    return result;
}

} // namespace

const UInt16 *JorvHal_vpdmaGetFirmware(JorvHal_VpdmaVersion ver, UInt32 *sizeBytes)
{
    // The 1AD image is the default for every version without a case below, so the returned pointer
    // is never NULL.
    const UInt16 *img = gJorvHal_vpdmaFirmware_1AD;
    // sizeof is taken on the array itself, so the size is in bytes, not in 16-bit words. It has to
    // be set together with img in each case.
    UInt32 size = sizeof(gJorvHal_vpdmaFirmware_1AD);
    switch (ver) {
    case JORVHAL_VPDMA_VER_195: img = gJorvHal_vpdmaFirmware_195; size = sizeof(gJorvHal_vpdmaFirmware_195); break;
    case JORVHAL_VPDMA_VER_1A3: img = gJorvHal_vpdmaFirmware_1A3; size = sizeof(gJorvHal_vpdmaFirmware_1A3); break;
    case JORVHAL_VPDMA_VER_1AE: img = gJorvHal_vpdmaFirmware_1AE; size = sizeof(gJorvHal_vpdmaFirmware_1AE); break;
    case JORVHAL_VPDMA_VER_1B0: img = gJorvHal_vpdmaFirmware_1B0; size = sizeof(gJorvHal_vpdmaFirmware_1B0); break;
    case JORVHAL_VPDMA_VER_1B2: img = gJorvHal_vpdmaFirmware_1B2; size = sizeof(gJorvHal_vpdmaFirmware_1B2); break;
    case JORVHAL_VPDMA_VER_286: img = gJorvHal_vpdmaFirmware_286; size = sizeof(gJorvHal_vpdmaFirmware_286); break;
    case JORVHAL_VPDMA_VER_288: img = gJorvHal_vpdmaFirmware_288; size = sizeof(gJorvHal_vpdmaFirmware_288); break;
    default: break;
    }
    // Callers that need only the image may pass NULL, as JorvHal_vpdmaInit does.
    if (NULL != sizeBytes) {
        *sizeBytes = size;
    }
    return img;
}

JorvHal_VpdmaVersion JorvHal_vpdmaVersionForCpuRev(UInt32 cpuRev)
{
    if (JORV_PLATFORM_CPU_REV_1_0 == cpuRev) {
        return JORVHAL_VPDMA_VER_286;
    }
    // An unrecognised revision only causes a message. It gets the same 1AD version as the
    // recognised ones that reach this point.
    if ((JORV_PLATFORM_CPU_REV_2_1 != cpuRev) && (12u != cpuRev)) {
        Jorv_printf("PLATFORM: UNKNOWN CPU detected, defaulting to JORV_PLATFORM_CPU_REV_2_1\n");
    }
    return JORVHAL_VPDMA_VER_1AD;
}

UInt32 JorvHal_vpdmaIsListBusy(UInt8 listNum)
{
    // An out-of-range list counts as not busy, so a 0 from here does not show that the list
    // exists.
    if (listNum >= JORVHAL_VPDMA_MAX_LIST) {
        return 0u;
    }
    return (0u != (Jorv_regRead32(reg(JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET)) & listBusyBit(listNum))) ? 1u : 0u;
}

UInt32 JorvHal_vpdmaReadListStatus(UInt32 *regAddr)
{
    if (NULL != regAddr) {
        *regAddr = reg(JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET);
    }
    return Jorv_regRead32(reg(JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET));
}

void JorvHal_vpdmaWritePerfMon(JorvHal_VpdmaClient client, UInt32 value)
{
    // Both ends are checked because the id is cast to unsigned for the register offset, where a
    // negative value would become a huge one.
    if ((client < 0) || (client >= JORVHAL_VPDMA_CLIENT_MAX)) {
        return;
    }
    Jorv_regWrite32(reg(JORVHAL_VPDMA_PERF_MON_OFFSET(static_cast<UInt32>(client))), value);
}

UInt32 JorvHal_vpdmaReadPerfMon(JorvHal_VpdmaClient client)
{
    if ((client < 0) || (client >= JORVHAL_VPDMA_CLIENT_MAX)) {
        return 0u;
    }
    return Jorv_regRead32(reg(JORVHAL_VPDMA_PERF_MON_OFFSET(static_cast<UInt32>(client))));
}

Int32 JorvHal_vpdmaPostList(UInt8 listNum, JorvHal_VpdmaListType listType, Ptr listAddr, UInt32 listSize,
                            UInt32 enableCheck)
{
    // Only the exact value 1 turns the asserts on. The alignment masks assume that both alignment
    // constants are powers of two.
    if (1u == enableCheck) {
        JORV_assert(NULL != listAddr);
        JORV_assert(0u == (Jorv_ptrToAddr(listAddr) & (JORVHAL_VPDMA_LIST_ADDR_ALIGN - 1u)));
        JORV_assert(0u == (listSize & (JORVHAL_VPDMA_LIST_SIZE_ALIGN - 1u)));
        JORV_assert(listNum < JORVHAL_VPDMA_MAX_LIST);
    }
    /* A list number the hardware does not have is never posted (and has no trace). */
    if (listNum >= JORVHAL_VPDMA_MAX_LIST) {
        return TRLX_EFAIL;
    }
    // Failure is assumed until the attribute word is written, so each way of skipping the post
    // ends in TRLX_EFAIL and is still traced.
    Int32 result = TRLX_EFAIL;
    Bool ok = FALSE;
    (void)pollReg(reg(JORVHAL_VPDMA_LIST_ATTR_OFFSET), JorvHal_VpdmaListAttrRdy::MASK, JorvHal_VpdmaListAttrRdy::MASK,
                  JORVHAL_VPDMA_MAX_POLL, &ok);
    // The list manager must report ready before anything else is tried. The wait for this list to
    // go idle then runs before the lock is taken, so a long wait does not hold it.
    if (ok) {
        (void)pollReg(reg(JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET), listBusyBit(listNum), 0u, JORVHAL_VPDMA_MAX_POLL, &ok);
        // Held to the end of this block, so the busy check, the address write and the attribute
        // write are done under one lock. The address register is shared by all lists, and another
        // post in between would replace the address.
        Tarnos_MaskLock lock;
        // The list is checked again because it may have been posted by someone else since the
        // poll, or the poll may have timed out.
        if (0u == JorvHal_vpdmaIsListBusy(listNum)) {
            Jorv_regWrite32(reg(JORVHAL_VPDMA_LIST_ADDR_OFFSET), Jorv_ptrToAddr(listAddr));
            UInt32 waits = pollReg(reg(JORVHAL_VPDMA_PID_OFFSET), JorvHal_VpdmaPidListBusy::MASK, 0u,
                                   JORVHAL_VPDMA_MAX_POLL, &ok);
            // Only posts that had to wait are counted. With 3 unsuccessful reads, listWaitCnt
            // grows by 1 and maxListWait becomes 3 if it was lower.
            if (0u != waits) {
                gJorvHal_vpdmaTrace.listWaitCnt++;
                if (waits > gJorvHal_vpdmaTrace.maxListWait) {
                    gJorvHal_vpdmaTrace.maxListWait = waits;
                }
            }
            // This write hands over list number, type and size together, so the address must
            // already be in place. A result of 0 means the list was submitted, not that it has
            // finished; JorvHal_vpdmaListWaitComplete covers that.
            Jorv_regWrite32(reg(JORVHAL_VPDMA_LIST_ATTR_OFFSET),
                            JorvHal_VpdmaListAttrNum::put(listNum) | JorvHal_VpdmaListAttrType::put((UInt32)listType) |
                                JorvHal_VpdmaListAttrSize::put(listSize >> JORVHAL_VPDMA_SIZE_UNIT_SHIFT));
            result = 0;
        }
    }
    tracePost(listNum, listAddr, listSize, result, (UInt32)listType);
    return result;
}

Int32 JorvHal_vpdmaListWaitComplete(UInt8 listNum, UInt32 timeout)
{
    if (listNum >= JORVHAL_VPDMA_MAX_LIST) {
        return TRLX_EFAIL;
    }
    UInt32 count = 0u;
    // The timeout counts sleeps of one tick. With timeout 0 there is no sleep, and the result is
    // simply whether the list is busy now.
    while ((0u != JorvHal_vpdmaIsListBusy(listNum)) && (count < timeout)) {
        // The count passes this value once per call, so the debug status is sampled at most once,
        // and only when timeout is above 8.
        if (kWaitDebugRound == count) {
            UInt32 status;
            {
                // The write selects the list and the read fetches its status through the same
                // register, so the pair must not be split by another access.
                Tarnos_MaskLock lock;
                Jorv_regWrite32(reg(JORVHAL_VPDMA_PID_OFFSET), JORVHAL_VPDMA_DEAD_LIST_REQ | JorvHal_VpdmaPidDebugList::put(listNum));
                status = JorvHal_VpdmaPidDebugStatus::get(Jorv_regRead32(reg(JORVHAL_VPDMA_PID_OFFSET)));
            }
            Vpdma_ListPostTrace &t = gJorvHal_vpdmaTrace.listPost[listNum];
            // Steps back to the slot of the latest post. When curIdx has wrapped to 0, that is the
            // last slot, JORVHAL_VPDMA_TRACE_DEPTH - 1.
            UInt32 idx = (0u == t.curIdx) ? (JORVHAL_VPDMA_TRACE_DEPTH - 1u) : (t.curIdx - 1u);
            t.listStatus[idx] = status;
        }
        Task_sleep(1u);
        count++;
    }
    // The flag is read afresh, so a list that finishes during the last sleep still counts as
    // complete.
    return (0u != JorvHal_vpdmaIsListBusy(listNum)) ? TRLX_EFAIL : 0;
}

void JorvHal_vpdmaStopList(UInt8 listNum)
{
    // Only requests the stop and returns at once; a caller that needs the list idle has to wait or
    // check the busy flag afterwards.
    Jorv_regWrite32(reg(JORVHAL_VPDMA_LIST_ATTR_OFFSET), listAttrStop(listNum));
}

UInt32 JorvHal_vpdmaIsSyncListPending(UInt8 listNum)
{
    if (listNum >= JORVHAL_VPDMA_MAX_LIST) {
        return 0u;
    }
    // Tests bit listNum, the sync flag, and not the busy flag held higher up in the same register.
    return (0u != (Jorv_regRead32(reg(JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET)) & (1u << listNum))) ? 1u : 0u;
}

void JorvHal_vpdmaSetSyncList(UInt8 listNum)
{
    if (listNum >= JORVHAL_VPDMA_MAX_LIST) {
        return;
    }
    Jorv_regWrite32(reg(JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET), 1u << listNum);
}

UInt32 JorvHal_vpdmaGetListCompleteStatus(UInt8 listNum)
{
    if (listNum >= JORVHAL_VPDMA_MAX_LIST) {
        return 0u;
    }
    // Completion comes from the interrupt status register, separate from the busy flag that
    // JorvHal_vpdmaIsListBusy reads.
    UInt32 stat = Jorv_regRead32(reg(JORVHAL_VPDMA_INT0_LIST0_INT_STAT_OFFSET));
    return (0u != (stat & JORVHAL_VPDMA_LIST_COMPLETE_BIT(listNum))) ? 1u : 0u;
}

void JorvHal_vpdmaClearListCompleteStatus(UInt8 listNum)
{
    if (listNum >= JORVHAL_VPDMA_MAX_LIST) {
        return;
    }
    // Writes only the bit of this list, without reading the register first.
    Jorv_regWrite32(reg(JORVHAL_VPDMA_INT0_LIST0_INT_STAT_OFFSET), JORVHAL_VPDMA_LIST_COMPLETE_BIT(listNum));
}

UInt32 JorvHal_vpdmaGetDeadListStatus(UInt8 listNum, UInt32 deadValue)
{
    // The write chooses which list the following read reports on, so the order matters. The caller
    // gets the raw register value, not just the status field that JorvHal_vpdmaListWaitComplete
    // extracts.
    Jorv_regWrite32(reg(JORVHAL_VPDMA_PID_OFFSET), deadValue | JorvHal_VpdmaPidDebugList::put(listNum));
    return Jorv_regRead32(reg(JORVHAL_VPDMA_PID_OFFSET));
}

void JorvHal_vpdmaReadClientRegs(UInt32 clientNum, UInt32 data[4])
{
    JORV_assertOr(clientNum <= JORVHAL_VPDMA_MAX_CLIENT_NUM, return);
    JORV_assert(NULL != data);
    // Selects the client and read mode once; the four words then come from successive reads of one
    // data register, so their order in data is the read order.
    Jorv_regWrite32(reg(JORVHAL_VPDMA_VPI_CTL_ADDRESS_OFFSET),
                    JorvHal_VpdmaVpiCtlClient::put(clientNum) | JORVHAL_VPDMA_VPI_CTL_READ_SELECT);
    for (UInt32 i = 0u; i < 4u; i++) {
        data[i] = Jorv_regRead32(reg(JORVHAL_VPDMA_VPI_CTL_DATA_OFFSET));
    }
}

Int32 JorvHal_vpdmaIsValidSize(JorvHal_VpdmaPath vpdmaPath, UInt32 dataFormat, JorvHal_VpdmaMemoryType memType,
                               UInt32 width, UInt32 height)
{
    /* The path id comes from the caller's format request: check it before indexing. */
    if ((UInt32)vpdmaPath >= (UInt32)JORVHAL_VPDMA_MAX_PATH) {
        return TRLX_EINVALID_PARAMS;
    }
    const Vpdma_PathInfo &info = VpdmaPathInfo[vpdmaPath];
    JORV_assert(vpdmaPath == VpdmaPathInfo[vpdmaPath].vpdmaPath);
    if ((JORVHAL_VPDMA_MT_TILEDMEM == memType) && (0u == info.isTiledDataSupported)) {
        return TRLX_EINVALID_PARAMS;
    }
    // Accepts widths from 24 to 4096 and heights from 8 to 2048, both ends included.
    if ((0u == width) || (0u == height) || (width > kMaxWidth) || (height > kMaxHeight) || (width < kMinWidth) ||
        (height < kMinHeight)) {
        return TRLX_EINVALID_PARAMS;
    }
    UInt32 limit;
    // Tiled data has its own line limit on every CPU revision; the revision matters only for other
    // memory types.
    if (JORVHAL_VPDMA_MT_TILEDMEM == memType) {
        limit = info.tiledLineSize;
    } else if (gJorvHal_vpdmaCpuRev < (UInt32)JORV_PLATFORM_CPU_REV_2_0) {
        limit = info.lineSize;
    } else {
        limit = info.enhancedLineSize;
    }
    if ((UInt32)TRLX_DF_YUV422I_YUYV == dataFormat) {
        // Interleaved YUYV gets half the line limit: 1920 becomes 960, so a width of 960 passes
        // and 961 is refused.
        limit /= 2u;
    }
    return (width <= limit) ? 0 : TRLX_EINVALID_PARAMS;
}

Int32 JorvHal_vpdmaInit(JorvHal_VpdmaVersion ver, const JorvHal_VpdmaInstParams *instParams)
{
    // The base addresses must be set before the first register access, since reg() builds every
    // address from them.
    gJorvHal_vpdmaBaseAddress = (NULL != instParams) ? instParams->vpdmaBaseAddress : JORVHAL_VPDMA_BASE_ADDRESS;
    gJorvHal_jorvBaseAddress = (NULL != instParams) ? instParams->jorvBaseAddress : JORVHAL_JORV_BASE_ADDRESS;
    gJorvHal_vpdmaCpuRev = (NULL != instParams) ? instParams->cpuRev : (UInt32)JORV_PLATFORM_CPU_REV_1_0;
    memset(&gJorvHal_vpdmaTrace, 0, sizeof(gJorvHal_vpdmaTrace));

    const UInt16 *firmwareAddr = JorvHal_vpdmaGetFirmware(ver, NULL);
    JORV_assert(NULL != firmwareAddr);
    JORV_assert(0u == ((UInt32)Jorv_ptrToAddr(firmwareAddr) & (JORVHAL_VPDMA_LIST_ADDR_ALIGN - 1u)));

    Int32 result = 0;
    Jorv_printf("*** VPDMA Firmware Loading... ***\n");
    // A running engine keeps its microcode: reset and load are skipped, result stays 0, and the
    // rest of the set-up is still done.
    if (0u != JorvHal_VpdmaPidFwRunning::get(Jorv_regRead32(reg(JORVHAL_VPDMA_PID_OFFSET)))) {
        /* Resetting a running engine would drop whatever it is doing. */
        Jorv_printf("VPDMA Firmware already loaded !!!\n");
    } else {
        Jorv_printf("VPDMA Firmware Address = 0x%08x\n", (unsigned)Jorv_ptrToAddr(firmwareAddr));
        Jorv_printf("VPDMA Load Address     = 0x%08x\n", (unsigned)reg(JORVHAL_VPDMA_LIST_ADDR_OFFSET));
        (void)JorvHal_jorvClkcModuleReset(JORVHAL_JORV_CLKC_VPDMA, TRUE);
        // Keeps the module in reset for a tick before it is released.
        Task_sleep(1u);
        (void)JorvHal_jorvClkcModuleReset(JORVHAL_JORV_CLKC_VPDMA, FALSE);
        // The image address goes into the register that otherwise takes list addresses. The ready
        // flag polled next shows that the load is done.
        Jorv_regWrite32(reg(JORVHAL_VPDMA_LIST_ADDR_OFFSET), Jorv_ptrToAddr(firmwareAddr));
        Bool ok = FALSE;
        (void)pollReg(reg(JORVHAL_VPDMA_LIST_ATTR_OFFSET), JorvHal_VpdmaListAttrRdy::MASK,
                      JorvHal_VpdmaListAttrRdy::MASK, JORVHAL_VPDMA_FW_LOAD_MAX_POLL, &ok);
        if (!ok) {
            result = TRLX_EFAIL;
        }
    }
    Jorv_printf("VPDMA Firmware Version = 0x%08x\n", (unsigned)Jorv_regRead32(reg(JORVHAL_VPDMA_PID_OFFSET)));
    Jorv_printf("VPDMA List Busy Status = 0x%08x\n",
                (unsigned)Jorv_regRead32(reg(JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET)));
    if (0 != result) {
        Jorv_printf("*** VPDMA Firmware Load ERROR!!! ***\n\n");
        return TRLX_EFAIL;
    }
    Jorv_printf("*** VPDMA Firmware Load Success ***\n\n");

    // One block serves both the stopping of busy lists and the channel aborts. Every return after
    // this point has to free it.
    Ptr scratch = JorvUtils_allocDescMem(JORVHAL_VPDMA_SCRATCH_MEM_SIZE, JORVHAL_VPDMA_DESC_ALIGN);
    if (NULL == scratch) {
        JORV_ERRPRINT("Desc memory alloc failed!!\n");
        return TRLX_EALLOC;
    }

    result = JorvHal_vpdmaInitMosaic();
    // The background colours are written before the mosaic result is examined, so they are set
    // even when that step failed.
    Jorv_regWrite32(reg(JORVHAL_VPDMA_BG_RGB_OFFSET), JORVHAL_VPDMA_BG_RGB_DEFAULT);
    Jorv_regWrite32(reg(JORVHAL_VPDMA_BG_YUV_OFFSET), JORVHAL_VPDMA_BG_YUV_DEFAULT);
    if (0 != result) {
        (void)JorvUtils_freeDescMem(scratch, JORVHAL_VPDMA_SCRATCH_MEM_SIZE);
        return result;
    }

    /* Lists left running by an earlier user: every one must stop. */
    for (UInt8 n = 0u; n < JORVHAL_VPDMA_MAX_LIST; n++) {
        // The loop goes on after a failure so that each busy list gets its stop attempt; result
        // keeps the last failure.
        if (0u != JorvHal_vpdmaIsListBusy(n)) {
            Int32 status = stopBusyList(n, scratch);
            if (0 != status) {
                result = status;
            }
        }
    }
    if (0 != result) {
        (void)JorvUtils_freeDescMem(scratch, JORVHAL_VPDMA_SCRATCH_MEM_SIZE);
        return result;
    }

    /* Abort every channel: one abort descriptor per channel fills the scratch memory. */
    UInt8 *p = static_cast<UInt8 *>(scratch);
    // Descriptor ch lies at ch * JORVHAL_VPDMA_CTRL_DESC_SIZE, so the descriptors are contiguous
    // and can go out as a single list.
    for (UInt32 ch = 0u; ch < (UInt32)JORVHAL_VPDMA_CHANNEL_NUM_CHANNELS; ch++) {
        JorvHal_vpdmaCreateAbortCtrlDesc(p + ch * JORVHAL_VPDMA_CTRL_DESC_SIZE, (JorvHal_VpdmaChannel)ch);
    }
    // Ties the allocation size to the channel count: adding a channel without enlarging the
    // scratch memory stops the build instead of writing past its end.
    static_assert(JORVHAL_VPDMA_CHANNEL_NUM_CHANNELS * JORVHAL_VPDMA_CTRL_DESC_SIZE == JORVHAL_VPDMA_SCRATCH_MEM_SIZE,
                  "one abort descriptor per channel fills the scratch memory");
    // List 0 can be used because the loop above has dealt with any list still running.
    result = JorvHal_vpdmaPostList(0u, JORVHAL_VPDMA_LT_NORMAL, scratch, JORVHAL_VPDMA_SCRATCH_MEM_SIZE, 1u);
    if (0 != result) {
        JORV_ERRPRINT("Could not post list to clean channel %d\n", (int)(JORVHAL_VPDMA_CHANNEL_NUM_CHANNELS - 1));
    } else {
        // The list has to finish before the scratch memory is released, as the descriptors are
        // read from it.
        result = JorvHal_vpdmaListWaitComplete(0u, kCleanWaitTicks);
        if (0 != result) {
            JORV_ERRPRINT("While clearing channel %d list is busy\n", (int)(JORVHAL_VPDMA_CHANNEL_NUM_CHANNELS - 1));
        }
    }
    (void)JorvUtils_freeDescMem(scratch, JORVHAL_VPDMA_SCRATCH_MEM_SIZE);
    return result;
}
