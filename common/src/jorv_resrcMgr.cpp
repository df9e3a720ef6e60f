/*
 * Resource manager: taken/free flags per shared hardware item.
 */
#include "common/src/jorv_resrcMgr.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "trlx.h"

// Hands out shared hardware items, both named resources and numbered lists, channels and
// interrupts, by setting a flag per item and clearing it on release. One global object holds the
// flags, the free counts and the semaphore that guards them. Jrm_init must run first: while the
// semaphore handle is NULL, the allocate and release calls fail without touching a flag. Each of
// them checks its arguments, takes the semaphore, then tests or searches the flags; calls for
// several items at once share two helpers that keep the free count in step.
Jrm_Info JrmInfo;

namespace {

/* First list tried per list type: capture users get the lowest free list,
 * display users start at 1 and memory-to-memory users at 4. */
constexpr UInt8 kListStart[] = {0u, 1u, 4u};

/* All or nothing: count first, then the lowest free entries in order. */
Int32 jrmAllocSeveral(UInt32 *flags, UInt32 numFlags, UInt32 *cntFree, UInt32 first, UInt32 *out, UInt32 num)
{
    // Tested before any flag changes, so a request that is too large leaves the flags and out
    // untouched. The search below relies on *cntFree being the number of FALSE flags.
    if (*cntFree < num) {
        return TRLX_EFAIL;
    }
    /* Every flag below the one taken last is taken: each search goes on
     * from there (the lowest free ones, as a search from the start finds,
     * without rescanning the taken ones). */
    UInt32 idx = 0u;
    for (UInt32 req = 0u; req < num; req++) {
        // The break skips idx++, so the next request tests the entry just taken again and moves
        // past it. With entries 0 and 2 taken and num 2, out gets first + 1, then first + 3.
        for (; idx < numFlags; idx++) {
            if (FALSE == flags[idx]) {
                flags[idx] = TRUE;
                (*cntFree)--;
                out[req] = first + idx;
                break;
            }
        }
    }
    return TRLX_SOK;
}

/* Walks the array; the first number out of range or not taken ends it. */
Int32 jrmReleaseSeveral(UInt32 *flags, UInt32 numFlags, UInt32 *cntFree, UInt32 first, const UInt32 *in, UInt32 num)
{
    for (UInt32 cnt = 0u; cnt < num; cnt++) {
        const UInt32 value = in[cnt];
        // The range tests come before the flag is read, which keeps the index inside the array.
        // Numbers ahead of a refused one stay released. A number listed twice is refused the
        // second time, its flag being FALSE by then, so the count rises only once for it.
        if ((value < first) || ((value - first) >= numFlags) || (TRUE != flags[value - first])) {
            return TRLX_EFAIL;
        }
        flags[value - first] = FALSE;
        (*cntFree)++;
    }
    return TRLX_SOK;
}

} // namespace

Int32 Jrm_init(Ptr arg)
{
    (void)arg;
    // Zero means free for every flag. The counts are set afterwards because this clears them too.
    memset(&JrmInfo, 0, sizeof(JrmInfo));
    JrmInfo.cntFreeSi = JRM_NUM_SEND_INTR;
    JrmInfo.cntFreeChannels = JRM_NUM_FREE_CHANNELS;
    // A count of 1 lets one caller at a time work on the flags.
    JrmInfo.semHandle = Semaphore_create(1, NULL);
    return (NULL == JrmInfo.semHandle) ? TRLX_EFAIL : TRLX_SOK;
}

Int32 Jrm_deInit(void)
{
    /* Every named resource must have come back; a leftover is reported by
     * name number and returned as an error, so that de-initialisation goes on. */
    Int32 retVal = TRLX_SOK;
    for (UInt32 cnt = 0u; cnt < JRM_RESOURCE_MAX; cnt++) {
        if (FALSE != JrmInfo.resource[cnt]) {
            JORV_ERRPRINT("EFAIL: Resource %d still allocated\n", static_cast<int>(cnt));
            retVal = TRLX_EFAIL;
        }
    }
    // Done even when a leftover was found. The NULL handle then turns away later calls until
    // Jrm_init runs again.
    if (NULL != JrmInfo.semHandle) {
        Semaphore_delete(&JrmInfo.semHandle);
        JrmInfo.semHandle = NULL;
    }
    return retVal;
}

Int32 Jrm_allocResource(Jrm_Resource resource)
{
    // A bad resource number and one already taken both give TRLX_EALLOC, where the other
    // allocators answer TRLX_EFAIL.
    if ((resource <= JRM_RESOURCE_INVALID) || (resource >= JRM_RESOURCE_MAX) || (NULL == JrmInfo.semHandle)) {
        return TRLX_EALLOC;
    }
    Tarnos_SemLock lock(JrmInfo.semHandle);
    if (FALSE != JrmInfo.resource[resource]) {
        return TRLX_EALLOC;
    }
    JrmInfo.resource[resource] = TRUE;
    return TRLX_SOK;
}

Int32 Jrm_releaseResource(Jrm_Resource resource)
{
    if ((resource <= JRM_RESOURCE_INVALID) || (resource >= JRM_RESOURCE_MAX) || (NULL == JrmInfo.semHandle)) {
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(JrmInfo.semHandle);
    // The flag records no owner: releasing a free resource is refused, but who took it is not
    // checked.
    if (TRUE != JrmInfo.resource[resource]) {
        return TRLX_EFAIL;
    }
    JrmInfo.resource[resource] = FALSE;
    return TRLX_SOK;
}

Int32 Jrm_allocList(UInt8 *listNum, Jrm_ListType listType)
{
    if ((NULL == listNum) || (NULL == JrmInfo.semHandle)) {
        return TRLX_EFAIL;
    }
    const UInt32 typeIdx = static_cast<UInt32>(listType);
    // A type outside the table starts at list 0.
    const UInt32 start = (typeIdx < (sizeof(kListStart) / sizeof(kListStart[0]))) ? kListStart[typeIdx] : 0u;

    Tarnos_SemLock lock(JrmInfo.semHandle);
    for (UInt32 cnt = 0u; cnt < JRM_NUM_VPDMA_LISTS; cnt++) {
        // The modulo lets every list be tried once: a start of 1 goes up to the last list, then to
        // 0.
        const UInt32 list = (start + cnt) % JRM_NUM_VPDMA_LISTS;
        if (FALSE == JrmInfo.vpdmaList[list]) {
            JrmInfo.vpdmaList[list] = TRUE;
            *listNum = static_cast<UInt8>(list);
            return TRLX_SOK;
        }
    }
    return TRLX_EFAIL;
}

Int32 Jrm_releaseList(UInt8 listNum)
{
    if ((listNum >= JRM_NUM_VPDMA_LISTS) || (NULL == JrmInfo.semHandle)) {
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(JrmInfo.semHandle);
    if (TRUE != JrmInfo.vpdmaList[listNum]) {
        return TRLX_EFAIL;
    }
    JrmInfo.vpdmaList[listNum] = FALSE;
    return TRLX_SOK;
}

Int32 Jrm_allocFreeChannel(UInt32 *channels, UInt32 numChannels)
{
    if ((NULL == channels) || (NULL == JrmInfo.semHandle)) {
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(JrmInfo.semHandle);
    // Callers see numbers from JRM_FREE_CHANNEL_START on, while the flags are indexed from 0; the
    // release must pass the same base.
    return jrmAllocSeveral(JrmInfo.vpdmaFreeChanFlag, JRM_NUM_FREE_CHANNELS, &JrmInfo.cntFreeChannels,
                           JRM_FREE_CHANNEL_START, channels, numChannels);
}

Int32 Jrm_releaseFreeChannel(const UInt32 *channels, UInt32 numChannels)
{
    if ((NULL == channels) || (NULL == JrmInfo.semHandle)) {
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(JrmInfo.semHandle);
    return jrmReleaseSeveral(JrmInfo.vpdmaFreeChanFlag, JRM_NUM_FREE_CHANNELS, &JrmInfo.cntFreeChannels,
                             JRM_FREE_CHANNEL_START, channels, numChannels);
}

Int32 Jrm_allocLmFid(UInt32 *lmFidNum)
{
    if ((NULL == lmFidNum) || (NULL == JrmInfo.semHandle)) {
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(JrmInfo.semHandle);
    // No free count is kept here: reaching the end of the loop means none is left, and *lmFidNum
    // stays unchanged.
    for (UInt32 cnt = 0u; cnt < JRM_NUM_LM_FID; cnt++) {
        if (FALSE == JrmInfo.vpdmaFreeLmFidFlag[cnt]) {
            JrmInfo.vpdmaFreeLmFidFlag[cnt] = TRUE;
            *lmFidNum = cnt;
            return TRLX_SOK;
        }
    }
    return TRLX_EFAIL;
}

Int32 Jrm_releaseLmFid(UInt32 lmFidNum)
{
    if ((lmFidNum >= JRM_NUM_LM_FID) || (NULL == JrmInfo.semHandle)) {
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(JrmInfo.semHandle);
    if (TRUE != JrmInfo.vpdmaFreeLmFidFlag[lmFidNum]) {
        return TRLX_EFAIL;
    }
    JrmInfo.vpdmaFreeLmFidFlag[lmFidNum] = FALSE;
    return TRLX_SOK;
}

Int32 Jrm_allocSendIntr(UInt32 *si, UInt32 numSendIntr)
{
    if ((NULL == si) || (NULL == JrmInfo.semHandle)) {
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(JrmInfo.semHandle);
    // With base 0 the interrupt number is the flag index itself.
    return jrmAllocSeveral(JrmInfo.vpdmaFreeSiFlag, JRM_NUM_SEND_INTR, &JrmInfo.cntFreeSi, 0u, si, numSendIntr);
}

Int32 Jrm_releaseSendIntr(const UInt32 *si, UInt32 numSendIntr)
{
    if ((NULL == si) || (NULL == JrmInfo.semHandle)) {
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(JrmInfo.semHandle);
    return jrmReleaseSeveral(JrmInfo.vpdmaFreeSiFlag, JRM_NUM_SEND_INTR, &JrmInfo.cntFreeSi, 0u, si, numSendIntr);
}
