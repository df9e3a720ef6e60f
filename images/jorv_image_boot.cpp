/*
 * Start-up of a firmware image before the kernel and main: selects the
 * memory map the image was linked for and applies its page map to the
 * core's memory-management unit.
 *
 * Both images carry the same code; the map number is a symbol of the link
 * map (__jorv_memmap_id), and the pages with their policy words are the
 * data of firmware/jorv_memoryMap.cpp. The loader must already have mapped the
 * code and data pages before it released the core (the boot stub jumps
 * into the code region); rewriting them with the same values is harmless.
 * The unit's register layout is not known to this firmware yet: the block
 * below (a placeholder) holds per page kind an address, a translated
 * address and a policy register per page.
 */
#include "firmware/jorv_memoryMap.h"
#include "tarnos/tarnos_regaccess.h"
#include "tarnos/cm3/tarnos_cm3.h"

extern "C" {
extern const UInt8 __jorv_memmap_id[]; /* absolute symbol: its address is the map number */
}

namespace {

enum : UInt32 {
    JORV_MMU_BASE = 0x4FF10000u, /* placeholder */
    JORV_MMU_KIND_STRIDE = 0x100u,
    JORV_MMU_ADDR_OFFSET = 0x00u,
    JORV_MMU_XLTE_OFFSET = 0x20u,
    JORV_MMU_POLICY_OFFSET = 0x40u,
    JORV_MMU_MAX_PAGES_PER_KIND = 8u
};

UInt32 mmuReg(UInt32 kind, UInt32 offset, UInt32 index)
{
    return JORV_MMU_BASE + kind * JORV_MMU_KIND_STRIDE + offset + 4u * index;
}

/* Small and medium pages first; the large pages (code and data) last. */
void applyPageMap(const Jorv_MemMap *map)
{
    const UInt32 order[] = {JORV_MMU_PAGE_SMALL, JORV_MMU_PAGE_MEDIUM, JORV_MMU_PAGE_LARGE};
    for (UInt32 kind : order) {
        for (UInt32 i = 0; i < JORV_MMU_NUM_PAGES; i++) {
            const Jorv_MmuPage &p = map->pages[i];
            if (p.kind != kind || p.index >= JORV_MMU_MAX_PAGES_PER_KIND) {
                continue;
            }
            Jorv_regWrite32(mmuReg(kind, JORV_MMU_ADDR_OFFSET, p.index), p.virtAddr);
            Jorv_regWrite32(mmuReg(kind, JORV_MMU_XLTE_OFFSET, p.index), p.physAddr);
            Jorv_regWrite32(mmuReg(kind, JORV_MMU_POLICY_OFFSET, p.index), p.policy);
        }
    }
}

} // namespace

extern "C" void Tarnos_cm3BootHook(void)
{
    (void)Jorv_memMapSelect(static_cast<Jorv_MemMapId>(Jorv_ptrToAddr(__jorv_memmap_id)));
    applyPageMap(Jorv_memMapActive());
}
