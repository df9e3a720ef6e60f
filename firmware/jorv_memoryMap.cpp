/*
 * The board's two memory maps (see jorv_memoryMap.h). This table is the single
 * source of the images' addresses: the link configurations are generated
 * from it.
 */
#include "firmware/jorv_memoryMap.h"

#include "common/src/jorv_hostMem.h"
#include "ipc/ipc.h"

namespace {

// Holds the two constant maps of regions and pages, and answers questions about them: which map is
// active, which page holds a range, how far a region may grow. Selecting a map stores its id and
// then installs its regions with the host-address check, which is where the page and growth
// answers come together. The one piece of changing state is the selected id; the page and capacity
// queries work purely on the map passed in. Region entries refer to each other by index, so table
// order matters.
constexpr UInt32 KB = 1024U;
constexpr UInt32 MB = 1024U * 1024U;

constexpr UInt32 C = JORV_MEMREGION_F_CACHED;
constexpr UInt32 S = JORV_MEMREGION_F_HOST_SHARED;
constexpr UInt32 N = JORV_MEMREGION_F_NOLOAD;
constexpr UInt32 NP = JORV_MEMREGION_NO_PARENT;

/* Sizes common to both images. */
constexpr UInt32 kBootStubSize = 60U;
constexpr UInt32 kIntGatesSize = 16U;
constexpr UInt32 kVecsSize = 320U;
// 463442 is 0x71252, so .const starts at the next multiple of 4, 0x71254 past the start of the
// code, in both maps. A larger size here needs a new .const address.
constexpr UInt32 kTextSize = 463442U;
constexpr UInt32 kConstSize = 62853U;
// 0x47C520 bytes: added to 0x8F800000 this gives 0x8FC7C520, where .data starts, so .bss has no
// slack to grow into.
constexpr UInt32 kBss512MSize = 4703520U;
constexpr UInt32 kBss1GSize = 4641984U; /* without the debug-log objects */
constexpr UInt32 kDataStackSize = 884952U;
constexpr UInt32 kNotifySize = 1048576U;
// 0x16A800 bytes, which ends exactly where the memory-to-memory pool starts in both maps.
constexpr UInt32 kDescHeapSize = 1484800U;
constexpr UInt32 kM2mPoolSize = 340032U;
constexpr UInt32 kCapturePoolSize = 82368U;
constexpr UInt32 kDebugLogSize = 61536U;
static_assert(kBss512MSize - kBss1GSize == kDebugLogSize, "the 1 GB image moves only the debug-log objects out of .bss");

/* Page policy words (bit 0 enable, bit 1 larger size, bit 16 cacheable). */
constexpr UInt32 kSmallPolicy[5] = {0x0001000BU, 0x0000000BU, 0x00010003U, 0x00000003U, 0x00000003U};
constexpr UInt32 kMediumPolicy[2] = {0x00000003U, 0x00020003U};

// The arguments follow the member order of Jorv_MmuPage, as the initialiser is positional.
constexpr Jorv_MmuPage page(UInt32 kind, UInt32 index, UInt32 virt, UInt32 phys, UInt32 size, Bool cached,
                            UInt32 policy)
{
    return Jorv_MmuPage{kind, index, virt, phys, size, cached, policy};
}

/* Pages both images share (medium and small). */
#define JORV_COMMON_PAGES                                                                                        \
    page(JORV_MMU_PAGE_MEDIUM, 0U, 0x00300000U, 0x40300000U, 256U * KB, FALSE, kMediumPolicy[0]),                \
        page(JORV_MMU_PAGE_MEDIUM, 1U, 0x00400000U, 0x40400000U, 256U * KB, FALSE, kMediumPolicy[1]),            \
        page(JORV_MMU_PAGE_SMALL, 0U, 0x00000000U, 0x55020000U, 16U * KB, TRUE, kSmallPolicy[0]),                \
        page(JORV_MMU_PAGE_SMALL, 1U, 0x40000000U, 0x55080000U, 16U * KB, FALSE, kSmallPolicy[1]),               \
        page(JORV_MMU_PAGE_SMALL, 2U, 0x00004000U, 0x55024000U, 16U * KB, TRUE, kSmallPolicy[2]),                \
        page(JORV_MMU_PAGE_SMALL, 3U, 0x00008000U, 0x55028000U, 16U * KB, FALSE, kSmallPolicy[3]),               \
        page(JORV_MMU_PAGE_SMALL, 4U, 0x0000C000U, 0x5502C000U, 16U * KB, FALSE, kSmallPolicy[4])

} // namespace

// Indexed by page kind, then by bit 1 of the policy word: a large page with 0x00030001 has the bit
// clear and is 32 MB, one with 0x00000003 is 512 MB.
const UInt32 gJorvMmuPageSizes[3][2] = {
    {32U * MB, 512U * MB}, /* large */
    {128U * KB, 256U * KB}, /* medium */
    {4U * KB, 16U * KB},    /* small */
};

// Regions stand in the order of Jorv_MemRegionId, because parent values and the capacity query use
// that id as the index; pages may stand in any order. A region marked C must fall in a cacheable
// page, so moving a region can mean changing the pages too.
const Jorv_MemMap gJorvMemMaps[JORV_MEMMAP_COUNT] = {
    {
        "zerb_jorvex_512M",
        {
            {"boot stub", NULL, 0x00000000U, kBootStubSize, C, NP, 4U},
            {"interrupt gates", NULL, 0x000007F0U, kIntGatesSize, C, NP, 16U},
            {"interrupt vector table", ".vecs", 0x00000800U, kVecsSize, C, NP, 256U},
            {"code", ".text", 0x8F000000U, kTextSize, C, NP, 4U},
            {"constants", ".const", 0x8F071254U, kConstSize, C, NP, 4U},
            {"zero-initialised data", ".bss", 0x8F800000U, kBss512MSize, C | N, NP, 8U},
            {"initialised data, boot stack", ".data", 0x8FC7C520U, kDataStackSize, C, NP, 8U},
            {"notify region", ".jorvsys:extMemNonCache:notify", 0x8DB00000U, kNotifySize, S | N, NP, 4096U},
            {"descriptor memory pool", ".bss:extMemNonCache:heap", 0x8DC00000U, kDescHeapSize, N, NP, 4096U},
            {"memory-to-memory driver pool", ".bss:extMemNonCache:m2m", 0x8DD6A800U, kM2mPoolSize, N, NP, 128U},
            {"capture driver pool", ".bss:extMemNonCache:capture", 0x8DDBDA00U, kCapturePoolSize, N, NP, 128U},
            /* Inside .bss (cached) in this image. */
            {"debug-log objects", ".bss", 0x8FC49000U, kDebugLogSize, C | N, JORV_MEMREGION_BSS, 4096U},
        },
        {
            page(JORV_MMU_PAGE_LARGE, 0U, 0x40000000U, 0x40000000U, 512U * MB, FALSE, 0x00000003U),
            page(JORV_MMU_PAGE_LARGE, 1U, 0x8E000000U, 0x8E000000U, 32U * MB, TRUE, 0x00030001U),
            page(JORV_MMU_PAGE_LARGE, 2U, 0x8C000000U, 0x8C000000U, 32U * MB, FALSE, 0x00020001U),
            page(JORV_MMU_PAGE_LARGE, 3U, 0x60000000U, 0x60000000U, 512U * MB, FALSE, 0x00020003U),
            JORV_COMMON_PAGES,
        },
    },
    {
        "zerb_jorvex_1G",
        {
            {"boot stub", NULL, 0x00000000U, kBootStubSize, C, NP, 4U},
            {"interrupt gates", NULL, 0x000007F0U, kIntGatesSize, C, NP, 16U},
            {"interrupt vector table", ".vecs", 0x00000800U, kVecsSize, C, NP, 256U},
            {"code", ".text", 0x98600000U, kTextSize, C, NP, 4U},
            {"constants", ".const", 0x98671254U, kConstSize, C, NP, 4U},
            {"zero-initialised data", ".bss", 0x9AE00000U, kBss1GSize, C | N, NP, 8U},
            {"initialised data, boot stack", ".data", 0x9B26D4C0U, kDataStackSize, C, NP, 8U},
            {"notify region", ".jorvsys:extMemNonCache:notify", 0xA0000000U, kNotifySize, S | N, NP, 4096U},
            {"descriptor memory pool", ".bss:extMemNonCache:heap", 0xA0500000U, kDescHeapSize, N, NP, 4096U},
            {"memory-to-memory driver pool", ".bss:extMemNonCache:m2m", 0xA066A800U, kM2mPoolSize, N, NP, 128U},
            {"capture driver pool", ".bss:extMemNonCache:capture", 0xA06CD200U, kCapturePoolSize, N, NP, 128U},
            /* A non-cached section of its own in this image. */
            {"debug-log objects", ".bss:extMemNonCache:remoteDebugCoreShm", 0xA06BE000U, kDebugLogSize, N, NP,
             4096U},
        },
        {
            page(JORV_MMU_PAGE_LARGE, 0U, 0x40000000U, 0x40000000U, 512U * MB, FALSE, 0x00000003U),
            page(JORV_MMU_PAGE_LARGE, 1U, 0x80000000U, 0x80000000U, 512U * MB, TRUE, 0x00030003U),
            page(JORV_MMU_PAGE_LARGE, 2U, 0xA0000000U, 0xA0000000U, 512U * MB, FALSE, 0x00020003U),
            page(JORV_MMU_PAGE_LARGE, 3U, 0x60000000U, 0x60000000U, 512U * MB, FALSE, 0x00020003U),
            JORV_COMMON_PAGES,
        },
    },
};

namespace {
/* The running image's map. In a target image this is fixed at link time. */
UInt32 gJorvMemMapId = JORV_MEMMAP_512M;
} // namespace

// An id outside the table falls back to the 512 MB map, so the result is never NULL.
const Jorv_MemMap *Jorv_memMapActive(void)
{
    return &gJorvMemMaps[(gJorvMemMapId < JORV_MEMMAP_COUNT) ? gJorvMemMapId : JORV_MEMMAP_512M];
}

Jorv_MemMapId Jorv_memMapActiveId(void)
{
    return static_cast<Jorv_MemMapId>(gJorvMemMapId);
}

Int32 Jorv_memMapSelect(Jorv_MemMapId id)
{
    if (id >= JORV_MEMMAP_COUNT) {
        return -1;
    }
    // Stored before the install, which reads the active map. A rejected id returns earlier and
    // leaves both the selection and the installed regions alone.
    gJorvMemMapId = id;
    Jorv_memMapInstallHostRegions();
    return 0;
}

void Jorv_memMapInstallHostRegions(void)
{
    const Jorv_MemMap *map = Jorv_memMapActive();
    // A host-shared region takes two entries and the others one, so the extra slot allows for
    // exactly one host-shared region per map. A second one needs a larger array.
    Jorv_HostMemRegion regions[JORV_MEMREGION_COUNT + 1U];
    UInt32 n = 0U;
    for (UInt32 i = 0U; i < JORV_MEMREGION_COUNT; i++) {
        const Jorv_MemRegion *r = &map->regions[i];
        if (0U != (r->flags & JORV_MEMREGION_F_HOST_SHARED)) {
            /* The notify service keeps the start; the rest is the host's. */
            regions[n++] = {r->addr, NOTIFY_SHM_SERVICE_SIZE, 0U};
            // The last field is 1 for the host's part and 0 for the firmware's. The region must be
            // larger than the service part, or the unsigned subtraction wraps.
            regions[n++] = {r->addr + NOTIFY_SHM_SERVICE_SIZE, r->size - NOTIFY_SHM_SERVICE_SIZE, 1U};
            continue;
        }
        /* A firmware region owns what it may grow into, within its page. */
        UInt32 extent = Jorv_memRegionCapacity(map, i);
        const Jorv_MmuPage *page = Jorv_memMapPageOf(map, r->addr, r->size);
        if (NULL != page) {
            // Measured from the page's last byte, so a page ending at the top of the address space
            // needs no end address beyond 32 bits. In the 512 MB map the capture pool could reach
            // the code at 0x8F000000, but its page ends at 0x8E000000, which cuts it to 0x242600
            // bytes.
            const UInt32 toPageEnd = page->virtAddr + (page->size - 1U) - r->addr + 1U;
            if (extent > toPageEnd) {
                extent = toPageEnd;
            }
        }
        // The listed size is the floor, even if a neighbour starts sooner.
        regions[n++] = {r->addr, (extent > r->size) ? extent : r->size, 0U};
    }
    (void)Jorv_hostMemSetRegions(regions, n);
}

const Jorv_MmuPage *Jorv_memMapPageOf(const Jorv_MemMap *map, UInt32 virtAddr, UInt32 size)
{
    if (NULL == map) {
        return NULL;
    }
    /* A smaller page inside a larger one wins (small page 1 sits inside
     * large page 0). */
    const UInt64 end = static_cast<UInt64>(virtAddr) + size;
    const Jorv_MmuPage *best = NULL;
    for (UInt32 i = 0U; i < JORV_MMU_NUM_PAGES; i++) {
        const Jorv_MmuPage *p = &map->pages[i];
        const UInt64 pageEnd = static_cast<UInt64>(p->virtAddr) + p->size;
        // The whole range must fit: 4 bytes at 0x40000000 give the 16 KB small page, while 32 KB
        // there give the 512 MB large page. Between pages of equal size the first in the table
        // stays.
        if ((0U != (p->policy & JORV_MMU_POLICY_ENABLE)) && (virtAddr >= p->virtAddr) && (end <= pageEnd) &&
            ((NULL == best) || (p->size < best->size))) {
            best = p;
        }
    }
    return best;
}

namespace {
/* Whether region `id` is `ancestor` or lies (through its parents) inside it.
 * The walk is bounded: a parent loop in a table ends it. */
Bool isPartOf(const Jorv_MemMap *map, UInt32 id, UInt32 ancestor)
{
    // JORV_MEMREGION_NO_PARENT is beyond the count, so it ends the walk at a region without a
    // parent.
    for (UInt32 depth = 0U; (depth <= JORV_MEMREGION_COUNT) && (id < JORV_MEMREGION_COUNT); depth++) {
        if (id == ancestor) {
            return TRUE;
        }
        id = map->regions[id].parent;
    }
    return FALSE;
}
} // namespace

UInt32 Jorv_memRegionCapacity(const Jorv_MemMap *map, UInt32 id)
{
    if ((NULL == map) || (id >= JORV_MEMREGION_COUNT)) {
        return 0U;
    }
    const Jorv_MemRegion &r = map->regions[id];
    UInt64 limit = static_cast<UInt64>(r.addr) + r.size; /* nothing above: the listed size */
    Bool bounded = FALSE;
    for (UInt32 j = 0U; j < JORV_MEMREGION_COUNT; j++) {
        const UInt32 next = map->regions[j].addr;
        // The first region found above replaces the listed size even when it lies further away;
        // without the bounded flag, a region could never grow past that size. Later ones count
        // only if nearer. Parts of the region are skipped, so the debug-log objects inside .bss do
        // not cut it short. For the 512 MB code this gives 0x8F071254 - 0x8F000000 = 463444 bytes.
        if ((j != id) && (next > r.addr) && (FALSE == isPartOf(map, j, id)) && ((FALSE == bounded) || (next < limit))) {
            limit = next;
            bounded = TRUE;
        }
    }
    /* A part grows only within its parent. Parents are walked a bounded
     * number of times, so a parent loop in a table cannot recurse forever. */
    UInt32 p = r.parent;
    // Each enclosing region can only lower the limit. The debug-log objects in the 512 MB map stop
    // at the end of .bss, 0x8FC7C520, which leaves them 0x33520 bytes.
    for (UInt32 depth = 0U; (depth < JORV_MEMREGION_COUNT) && (p < JORV_MEMREGION_COUNT) && (p != id); depth++) {
        const Jorv_MemRegion &parent = map->regions[p];
        const UInt64 parentEnd = static_cast<UInt64>(parent.addr) + parent.size;
        if (parentEnd < limit) {
            limit = parentEnd;
        }
        p = parent.parent;
    }
    // A parent that ends at or below the region's start gives 0, not a wrapped difference.
    return (limit > r.addr) ? static_cast<UInt32>(limit - r.addr) : 0U;
}
