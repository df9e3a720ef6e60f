/*
 * Checks of addresses from the host (see jorv_hostMem.h).
 */
#include "common/src/jorv_hostMem.h"

#include "firmware/memory_map.h"

namespace {
Jorv_HostMemPlatformCheck gJorvHostMemPlatformCheck = NULL;

Bool inside(UInt32 addr, UInt32 size, UInt32 base, UInt32 len)
{
    /* Wide arithmetic: an object that wraps past 4 GB lies nowhere. */
    const UInt64 end = static_cast<UInt64>(addr) + size;
    return (addr >= base) && (end <= (static_cast<UInt64>(base) + len));
}
} // namespace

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
    const Jorv_MemMap *map = Jorv_memMapActive();
    for (UInt32 i = 0U; i < JORV_MEMREGION_COUNT; i++) {
        const Jorv_MemRegion *r = &map->regions[i];
        if ((0U != (r->flags & JORV_MEMREGION_F_HOST_SHARED)) && inside(addr, size, r->addr, r->size)) {
            return TRUE;
        }
    }
    const Jorv_HostMemPlatformCheck check = gJorvHostMemPlatformCheck;
    return (NULL != check) && check(addr, size);
}
