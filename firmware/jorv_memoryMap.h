/*
 * The board's two memory maps: the one table from which the firmware images
 * zerb_jorvex_512M and zerb_jorvex_1G are linked (regions: address, size,
 * section) and their memory-management page maps (pages and policy words).
 *
 * Both images carry the same code and data; they differ only in where
 * things are linked, in the page map and in where the debug-log objects
 * live (inside the cached .bss in the 512 MB image, in a non-cached section
 * of their own in the 1 GB image).
 *
 * The firmware reads the map of the image it runs in (Jorv_memMapActive) only
 * where it depends on it: the check of addresses from the host, which gets
 * the map's regions at start-up (Jorv_memMapInstallHostRegions).
 */
#ifndef JORV_MEMORY_MAP_H
#define JORV_MEMORY_MAP_H

#include "tarnos/tarnos_std.h"

typedef enum : UInt32 {
    JORV_MEMMAP_512M = 0, /* zerb_jorvex_512M */
    JORV_MEMMAP_1G = 1,   /* zerb_jorvex_1G */
    JORV_MEMMAP_COUNT = 2
} Jorv_MemMapId;

typedef enum : UInt32 {
    JORV_MEMREGION_BOOT_STUB = 0,
    JORV_MEMREGION_INT_GATES,
    JORV_MEMREGION_VECS,
    JORV_MEMREGION_TEXT,
    JORV_MEMREGION_CONST,
    JORV_MEMREGION_BSS,
    JORV_MEMREGION_DATA_STACK,
    JORV_MEMREGION_NOTIFY,
    JORV_MEMREGION_DESC_HEAP,
    JORV_MEMREGION_M2M_POOL,
    JORV_MEMREGION_CAPTURE_POOL,
    JORV_MEMREGION_DEBUG_LOG,
    JORV_MEMREGION_COUNT
} Jorv_MemRegionId;

/* Region flags. */
#define JORV_MEMREGION_F_CACHED (0x1U)      /* must lie in a cacheable page */
/* Shared with the host: the notify service keeps the first
 * NOTIFY_SHM_SERVICE_SIZE bytes (ipc/ipc.h), the host may hand the firmware
 * records in the rest. Every other region is the firmware's own. */
#define JORV_MEMREGION_F_HOST_SHARED (0x2U)
#define JORV_MEMREGION_F_NOLOAD (0x4U)      /* uninitialised: no load image */

#define JORV_MEMREGION_NO_PARENT (0xFFFFFFFFU)

typedef struct {
    const Char *name;
    const Char *section; /* output section, or NULL (platform code placed by address) */
    UInt32 addr;         /* physical = virtual address */
    UInt32 size;         /* bytes */
    UInt32 flags;        /* JORV_MEMREGION_F_* */
    UInt32 parent;       /* region this one is part of (lies inside), or JORV_MEMREGION_NO_PARENT */
    UInt32 align;        /* required alignment of addr */
} Jorv_MemRegion;

typedef enum : UInt32 {
    JORV_MMU_PAGE_LARGE = 0,
    JORV_MMU_PAGE_MEDIUM = 1,
    JORV_MMU_PAGE_SMALL = 2
} Jorv_MmuPageKind;

/* Page-table policy word bits; every other bit goes into the table unchanged. */
#define JORV_MMU_POLICY_ENABLE (0x00000001U)
#define JORV_MMU_POLICY_LARGER_SIZE (0x00000002U) /* the larger of the two sizes of its kind */
#define JORV_MMU_POLICY_CACHEABLE (0x00010000U)

/* Page sizes of each kind: [kind][0] smaller, [kind][1] larger. */
extern const UInt32 gJorvMmuPageSizes[3][2];

typedef struct {
    UInt32 kind;     /* Jorv_MmuPageKind */
    UInt32 index;    /* page number within its kind */
    UInt32 virtAddr;
    UInt32 physAddr;
    UInt32 size;
    Bool cacheable;  /* the attribute the page must have */
    UInt32 policy;   /* the page-table policy word */
} Jorv_MmuPage;

#define JORV_MMU_NUM_PAGES (11U) /* 4 large, 2 medium, 5 small */

typedef struct {
    const Char *name; /* image / link configuration name */
    Jorv_MemRegion regions[JORV_MEMREGION_COUNT];
    Jorv_MmuPage pages[JORV_MMU_NUM_PAGES];
} Jorv_MemMap;

extern const Jorv_MemMap gJorvMemMaps[JORV_MEMMAP_COUNT];

/* The map of the running image. The target image is linked for one map; the
 * host simulation boots with either (selected before boot). */
const Jorv_MemMap *Jorv_memMapActive(void);
Jorv_MemMapId Jorv_memMapActiveId(void);
/* 0, or -1 for an unknown id (the selection is unchanged). A selection
 * installs the map's host-shared regions (Jorv_memMapInstallHostRegions). */
Int32 Jorv_memMapSelect(Jorv_MemMapId id);

/* Hands the regions of the running image's map to the check of host
 * addresses (common/src/jorv_hostMem.h); the start-up does it first. The
 * host may use the host-shared part of the notify region; every other
 * region is the firmware's, up to what it may grow into
 * (Jorv_memRegionCapacity) within its page. */
void Jorv_memMapInstallHostRegions(void);

/* The bytes region `id` of `map` may grow to: from its start to the start of
 * the nearest other region above it that is not part of it (the listed sizes
 * are those of an earlier build; the start addresses are what is fixed).
 * With nothing above, its listed size. A part of another region also stays
 * within its parent's capacity. 0 for a NULL map or an unknown id. */
UInt32 Jorv_memRegionCapacity(const Jorv_MemMap *map, UInt32 id);

/* The smallest enabled page of a map holding [virtAddr, virtAddr + size)
 * wholly, or NULL. */
const Jorv_MmuPage *Jorv_memMapPageOf(const Jorv_MemMap *map, UInt32 virtAddr, UInt32 size);

#endif
