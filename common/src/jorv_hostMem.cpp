/*
 * Checks of addresses from the host (see jorv_hostMem.h).
 */
#include "common/src/jorv_hostMem.h"

namespace {
const Jorv_HostMemRegion *gJorvHostMemRegions = NULL;
UInt32 gJorvHostMemRegionCount = 0U;
Jorv_HostMemPlatformCheck gJorvHostMemPlatformCheck = NULL;

Bool inside(UInt32 addr, UInt32 size, UInt32 base, UInt32 len)
{
    /* Wide arithmetic: an object that wraps past 4 GB lies nowhere. */
    const UInt64 end = static_cast<UInt64>(addr) + size;
    return (addr >= base) && (end <= (static_cast<UInt64>(base) + len));
}
} // namespace

void Jorv_hostMemSetRegions(const Jorv_HostMemRegion *regions, UInt32 count)
{
    gJorvHostMemRegions = regions;
    gJorvHostMemRegionCount = (NULL != regions) ? count : 0U;
}

void Jorv_hostMemSetPlatformCheck(Jorv_HostMemPlatformCheck check)
{
    gJorvHostMemPlatformCheck = check;
}

Bool Jorv_hostMemIsValid(UInt32 addr, UInt32 size)
{
    if ((0U == addr) || (0U != (addr & 3U))) {
        return FALSE;
    }
    if (0U == size) {
        size = 1U;
    }
    if ((static_cast<UInt64>(addr) + size) > 0x100000000ULL) {
        return FALSE;
    }
    for (UInt32 i = 0U; i < gJorvHostMemRegionCount; i++) {
        const Jorv_HostMemRegion *r = &gJorvHostMemRegions[i];
        if (inside(addr, size, r->addr, r->size)) {
            return TRUE;
        }
    }
    const Jorv_HostMemPlatformCheck check = gJorvHostMemPlatformCheck;
    return (NULL != check) && check(addr, size);
}

Bool Jorv_hostOptPtrIsValid(const void *p, UInt32 size)
{
    return (NULL == p) || Jorv_hostPtrIsValid(p, size);
}

Bool Jorv_hostArrayIsValid(const void *p, UInt32 count, UInt32 elemSize)
{
    const UInt32 addr = Jorv_ptrToAddr(p);
    const UInt32 lead = (1U == elemSize) ? (addr & 3U) : 0U;
    const UInt64 span = (static_cast<UInt64>(count) * elemSize) + lead;
    if (span > 0xFFFFFFFFULL) {
        return FALSE;
    }
    return Jorv_hostMemIsValid(addr - lead, static_cast<UInt32>(span));
}
