/*
 * The two memory maps: regions never overlap (except a region declared part
 * of another), every region lies in an enabled page with the attribute the
 * region needs, and the policy words agree with the pages; selecting an
 * image installs exactly its host-shared regions into the host-address check.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "common/src/jorv_hostMem.h"
#include "firmware/jorv_memoryMap.h"
#include "ipc/ipc.h"
#include "sim/core/sim.h"

namespace {

// Checks the memory-map tables and the code that reads them. Parameterised tests on this fixture
// walk the regions and pages of one map at a time, plain tests pin down figures that belong to one
// image, and HostAddrTest runs address ranges through the host-address checks under both maps.
// Jorv_memMapSelect joins the two halves: it changes the active map, which is global state, and
// with it the ranges Jorv_hostMemIsValid and Jorv_hostBufferIsValid accept. Tests of the tables
// index gJorvMemMaps directly and need no selection, while tests of addresses must select a map
// first.
class MemoryMapTest : public ::testing::TestWithParam<Jorv_MemMapId> {
protected:
    // The map id doubles as the index into gJorvMemMaps, so the enum and the array must keep the
    // same order.
    const Jorv_MemMap &map() const { return gJorvMemMaps[GetParam()]; }
};

// One past the last byte, widened to 64 bits before the addition so that a region reaching the top
// of the 32-bit space does not wrap to a small address.
UInt64 endOf(const Jorv_MemRegion &r) { return static_cast<UInt64>(r.addr) + r.size; }

TEST_P(MemoryMapTest, NoTwoRegionsOverlapUnlessOneIsPartOfTheOther)
{
    for (UInt32 a = 0; a < JORV_MEMREGION_COUNT; a++) {
        for (UInt32 b = a + 1; b < JORV_MEMREGION_COUNT; b++) {
            const Jorv_MemRegion &ra = map().regions[a];
            const Jorv_MemRegion &rb = map().regions[b];
            // Both ranges are half open, so regions that merely touch do not count as overlapping.
            const bool overlap = ra.addr < endOf(rb) && rb.addr < endOf(ra);
            // Parents are named by region index. The comparison works both ways: an undeclared
            // overlap fails, and so does a declared part that lies outside its parent. A part of a
            // part would fail too, since it overlaps its grandparent without naming it, so nesting
            // stays one level deep.
            const bool declared = ra.parent == b || rb.parent == a;
            EXPECT_EQ(declared, overlap) << map().name << ": " << ra.name << " / " << rb.name;
        }
    }
}

TEST_P(MemoryMapTest, APartLiesWhollyInsideItsParent)
{
    for (const Jorv_MemRegion &r : map().regions) {
        if (r.parent == JORV_MEMREGION_NO_PARENT) {
            continue;
        }
        // Must stop the test here, because the next line uses the value as an array index.
        ASSERT_LT(r.parent, static_cast<UInt32>(JORV_MEMREGION_COUNT));
        const Jorv_MemRegion &p = map().regions[r.parent];
        EXPECT_GE(r.addr, p.addr) << r.name;
        EXPECT_LE(endOf(r), endOf(p)) << r.name;
    }
}

TEST_P(MemoryMapTest, EveryRegionLiesInAPageWithItsAttributes)
{
    for (const Jorv_MemRegion &r : map().regions) {
        // The lookup gets the region's size as well as its start, and a null result has to end the
        // test before the page is read below.
        const Jorv_MmuPage *page = Jorv_memMapPageOf(&map(), r.addr, r.size);
        ASSERT_NE(page, nullptr) << map().name << ": " << r.name;
        const bool wantCached = (r.flags & JORV_MEMREGION_F_CACHED) != 0;
        EXPECT_EQ(wantCached, page->cacheable) << map().name << ": " << r.name;
        EXPECT_EQ(0u, r.addr % r.align) << map().name << ": " << r.name;
        // Not implied by the check above: a region flagged both cached and host-shared would pass
        // that one in a cached page and fails here.
        if (r.flags & JORV_MEMREGION_F_HOST_SHARED) {
            EXPECT_FALSE(page->cacheable) << "shared with the host: " << r.name;
        }
    }
}

TEST_P(MemoryMapTest, PolicyWordsAgreeWithThePages)
{
    for (const Jorv_MmuPage &p : map().pages) {
        // The expectations below carry no text of their own; this names the map and page in the
        // output of a failure.
        SCOPED_TRACE(std::string(map().name) + " page kind " + std::to_string(p.kind) + " #" + std::to_string(p.index));
        EXPECT_NE(0u, p.policy & JORV_MMU_POLICY_ENABLE);
        EXPECT_EQ(p.cacheable, (p.policy & JORV_MMU_POLICY_CACHEABLE) != 0);
        // The policy bit picks the column of the size table: 0 for the kind's normal size, 1 for
        // its larger one.
        const bool larger = (p.policy & JORV_MMU_POLICY_LARGER_SIZE) != 0;
        EXPECT_EQ(gJorvMmuPageSizes[p.kind][larger ? 1 : 0], p.size);
        EXPECT_EQ(0u, p.virtAddr % p.size);
        // Small and medium pages may be remapped, so their physical address is left unchecked.
        if (p.kind != JORV_MMU_PAGE_SMALL && p.kind != JORV_MMU_PAGE_MEDIUM) {
            EXPECT_EQ(p.virtAddr, p.physAddr) << "large pages map one to one";
        }
    }
}

TEST_P(MemoryMapTest, DataFollowsTheZeroInitialisedDataAndConstantsFollowCode)
{
    const Jorv_MemRegion &bss = map().regions[JORV_MEMREGION_BSS];
    const Jorv_MemRegion &data = map().regions[JORV_MEMREGION_DATA_STACK];
    EXPECT_EQ(endOf(bss), data.addr);
    const Jorv_MemRegion &text = map().regions[JORV_MEMREGION_TEXT];
    const Jorv_MemRegion &cnst = map().regions[JORV_MEMREGION_CONST];
    // Constants start at the end of the code rounded up to 4 bytes: an end of 0x8F071252 would
    // give 0x8F071254. The mask is 64 bits wide like endOf's result, so no upper address bits are
    // lost.
    EXPECT_EQ((endOf(text) + 3u) & ~3ull, cnst.addr);
}

// A capacity is the room a region may grow into. Two unrelated regions must stay apart even when
// both are grown to the full, which is stronger than the overlap test on listed sizes.
TEST_P(MemoryMapTest, CapacitiesHoldTheListedSizesAndNeverOverlap)
{
    for (UInt32 a = 0; a < JORV_MEMREGION_COUNT; a++) {
        const Jorv_MemRegion &ra = map().regions[a];
        const UInt64 capA = Jorv_memRegionCapacity(&map(), a);
        EXPECT_GE(capA, ra.size) << map().name << ": " << ra.name;
        for (UInt32 b = a + 1; b < JORV_MEMREGION_COUNT; b++) {
            const Jorv_MemRegion &rb = map().regions[b];
            // A part shares its parent's memory by design, so their capacities may overlap.
            if (ra.parent == b || rb.parent == a) {
                continue;
            }
            const UInt64 capB = Jorv_memRegionCapacity(&map(), b);
            EXPECT_FALSE(ra.addr < rb.addr + capB && rb.addr < ra.addr + capA)
                << map().name << ": " << ra.name << " / " << rb.name;
        }
    }
}

// Applies to the whole suite, including the MemoryMapTest case defined further down, so that one
// also runs once per image.
INSTANTIATE_TEST_SUITE_P(BothImages, MemoryMapTest, ::testing::Values(JORV_MEMMAP_512M, JORV_MEMMAP_1G));

TEST(MemoryMapValues, ImagesDifferOnlyWhereTheBoardMapSaysSo)
{
    const Jorv_MemMap &a = gJorvMemMaps[JORV_MEMMAP_512M];
    const Jorv_MemMap &b = gJorvMemMaps[JORV_MEMMAP_1G];
    EXPECT_STREQ("zerb_jorvex_512M", a.name);
    EXPECT_STREQ("zerb_jorvex_1G", b.name);
    EXPECT_EQ(0x8DB00000u, a.regions[JORV_MEMREGION_NOTIFY].addr);
    EXPECT_EQ(0xA0000000u, b.regions[JORV_MEMREGION_NOTIFY].addr);
    EXPECT_EQ(4703520u, a.regions[JORV_MEMREGION_BSS].size);
    // Smaller than the 512 MB figure by 61536 bytes, the length used below for the debug-log
    // objects: they sit inside .bss there and have a section of their own here.
    EXPECT_EQ(4641984u, b.regions[JORV_MEMREGION_BSS].size);
    EXPECT_STREQ(".bss", a.regions[JORV_MEMREGION_DEBUG_LOG].section);
    EXPECT_STREQ(".bss:extMemNonCache:remoteDebugCoreShm", b.regions[JORV_MEMREGION_DEBUG_LOG].section);
    /* The debug-log objects are cached in the 512 MB image only. */
    EXPECT_TRUE(Jorv_memMapPageOf(&a, a.regions[JORV_MEMREGION_DEBUG_LOG].addr, 61536)->cacheable);
    EXPECT_FALSE(Jorv_memMapPageOf(&b, b.regions[JORV_MEMREGION_DEBUG_LOG].addr, 61536)->cacheable);
    const UInt32 large512[4] = {0x00000003u, 0x00030001u, 0x00020001u, 0x00020003u};
    const UInt32 large1G[4] = {0x00000003u, 0x00030003u, 0x00020003u, 0x00020003u};
    // The first four pages are compared with literal words because the images differ there:
    // entries 1 and 2 have bit 1 set in the 1 GB image alone.
    for (UInt32 i = 0; i < 4; i++) {
        EXPECT_EQ(large512[i], a.pages[i].policy);
        EXPECT_EQ(large1G[i], b.pages[i].policy);
    }
    for (UInt32 i = 4; i < JORV_MMU_NUM_PAGES; i++) {
        EXPECT_EQ(a.pages[i].policy, b.pages[i].policy);
        EXPECT_EQ(a.pages[i].physAddr, b.pages[i].physAddr);
    }
    for (UInt32 r = 0; r < JORV_MEMREGION_COUNT; r++) {
        EXPECT_STREQ(a.regions[r].name, b.regions[r].name);
        // The one size allowed to differ; both values are pinned above.
        if (r != JORV_MEMREGION_BSS) {
            EXPECT_EQ(a.regions[r].size, b.regions[r].size) << a.regions[r].name;
        }
    }
}

struct CapacityCase {
    Jorv_MemMapId map;
    UInt32 region;
    UInt32 capacity;
};

// A capacity is the distance from a region's start to the next start above it. For .bss in the 512
// MB image, 0x8F800000 + 4703520 = 0x8FC7C520, where .data begins, so it has no spare room. In the
// 1 GB image .data begins at 0x9B26D4C0 and may grow up to the notify region at 0xA0000000.
TEST(MemoryMapCapacity, EachRegionMayGrowUpToTheNextRegionAboveIt)
{
    const CapacityCase cases[] = {
        /* Code up to the constants, the constants up to .bss, in both images. */
        {JORV_MEMMAP_512M, JORV_MEMREGION_TEXT, 0x71254u},
        {JORV_MEMMAP_1G, JORV_MEMREGION_TEXT, 0x71254u},
        {JORV_MEMMAP_512M, JORV_MEMREGION_CONST, 0x8F800000u - 0x8F071254u},
        {JORV_MEMMAP_1G, JORV_MEMREGION_CONST, 0x9AE00000u - 0x98671254u},
        /* .data follows .bss directly; the debug-log objects inside the 512 MB
         * .bss do not bound it. */
        {JORV_MEMMAP_512M, JORV_MEMREGION_BSS, 4703520u},
        {JORV_MEMMAP_1G, JORV_MEMREGION_BSS, 4641984u},
        /* Inside .bss: up to .bss's end (where .data starts). */
        {JORV_MEMMAP_512M, JORV_MEMREGION_DEBUG_LOG, 0x8FC7C520u - 0x8FC49000u},
        /* Its own section: up to the capture pool. */
        {JORV_MEMMAP_1G, JORV_MEMREGION_DEBUG_LOG, 0xA06CD200u - 0xA06BE000u},
        {JORV_MEMMAP_1G, JORV_MEMREGION_M2M_POOL, 0xA06BE000u - 0xA066A800u},
        {JORV_MEMMAP_512M, JORV_MEMREGION_BOOT_STUB, 0x7F0u},
        {JORV_MEMMAP_512M, JORV_MEMREGION_INT_GATES, 16u},
        /* Nothing above: the listed size. */
        {JORV_MEMMAP_512M, JORV_MEMREGION_DATA_STACK, 884952u},
        {JORV_MEMMAP_1G, JORV_MEMREGION_CAPTURE_POOL, 82368u},
        {JORV_MEMMAP_1G, JORV_MEMREGION_DATA_STACK, 0xA0000000u - 0x9B26D4C0u},
    };
    for (const CapacityCase &c : cases) {
        EXPECT_EQ(c.capacity, Jorv_memRegionCapacity(&gJorvMemMaps[c.map], c.region))
            << gJorvMemMaps[c.map].name << ": " << gJorvMemMaps[c.map].regions[c.region].name;
    }
}

TEST(MemoryMapCapacity, APartStaysWithinItsParentAndBadArgumentsGiveNothing)
{
    /* Move .data far away: .bss may then grow up to it, but the debug-log
     * objects inside .bss still end where .bss's listed size ends. */
    Jorv_MemMap m = gJorvMemMaps[JORV_MEMMAP_512M];
    // Changes a local copy, so the shared table stays intact for other tests.
    m.regions[JORV_MEMREGION_DATA_STACK].addr = 0xF0000000u;
    EXPECT_EQ(0xF0000000u - 0x8F800000u, Jorv_memRegionCapacity(&m, JORV_MEMREGION_BSS));
    EXPECT_EQ(0x8FC7C520u - 0x8FC49000u, Jorv_memRegionCapacity(&m, JORV_MEMREGION_DEBUG_LOG));
    /* A parent loop in a table ends the walk. */
    m.regions[JORV_MEMREGION_BSS].parent = JORV_MEMREGION_DEBUG_LOG;
    // Both regions now name each other as parent. The call must still return, and with the same
    // 0x33520 bytes as before.
    EXPECT_EQ(0x8FC7C520u - 0x8FC49000u, Jorv_memRegionCapacity(&m, JORV_MEMREGION_DEBUG_LOG));
    EXPECT_EQ(0u, Jorv_memRegionCapacity(nullptr, JORV_MEMREGION_TEXT));
    // The count is the first index past the table; the next line tries the largest possible one.
    EXPECT_EQ(0u, Jorv_memRegionCapacity(&gJorvMemMaps[0], JORV_MEMREGION_COUNT));
    EXPECT_EQ(0u, Jorv_memRegionCapacity(&gJorvMemMaps[0], 0xFFFFFFFFu));
}

// Expects the default map to be active on entry, as the first check reads the selection without
// setting it.
TEST(MemoryMapSelect, TheSimulationBootsWithEitherMapAndResetRestoresTheDefault)
{
    EXPECT_EQ(JORV_MEMMAP_512M, Jorv_memMapActiveId());
    EXPECT_EQ(0, Jorv_memMapSelect(JORV_MEMMAP_1G));
    EXPECT_STREQ("zerb_jorvex_1G", Jorv_memMapActive()->name);
    // A refused id must leave the earlier selection in place, which the next line confirms.
    EXPECT_EQ(-1, Jorv_memMapSelect(JORV_MEMMAP_COUNT));
    EXPECT_EQ(JORV_MEMMAP_1G, Jorv_memMapActiveId());
    sim::powerOnReset();
    EXPECT_EQ(JORV_MEMMAP_512M, Jorv_memMapActiveId());
}

/* ------------------------------ the regions the selected image installs */

/* Records the host may hand over (buffer: outside the firmware's memory). */
struct AddrCase {
    const char *what;
    // The range under test is size bytes from addr.
    UInt32 addr;
    UInt32 size;
    // Expected result of Jorv_hostMemIsValid, for records, with each map selected.
    bool valid512M;
    bool valid1G;
    // Expected result of Jorv_hostBufferIsValid, for buffers. It is the wider rule: each row valid
    // as a record is also valid as a buffer.
    bool buffer512M;
    bool buffer1G;
};

// Rows sit on both sides of each boundary. In the 512 MB map the notify service holds 0x8DB00000
// to 0x8DB003FF, so a record at 0x8DB00400 passes, while 36 bytes from 0x8DB003F8 cross into the
// host's part and fail. Many addresses swap their result between maps, because memory owned by the
// firmware in one image is free in the other. An unaligned address is refused as a record but
// allowed as a buffer.
const AddrCase kAddrCases[] = {
    /* what                                                      addr         size  record       buffer
     *                                                                             512M  1G     512M  1G */
    {"NULL", 0u, 4u, false, false, false, false},
    {"unaligned", 0x8DB00402u, 4u, false, false, true, true},
    {"notify region start: the notify service's (512M)", 0x8DB00000u, 36u, false, false, false, true},
    {"notify service's last word (512M)", 0x8DB003FCu, 4u, false, false, false, true},
    {"across the notify service's part into the host's (512M)", 0x8DB003F8u, 36u, false, false, false, true},
    {"the host's part of the notify region, first word (512M)", 0x8DB00400u, 36u, true, false, true, true},
    {"notify region last word (512M)", 0x8DBFFFFCu, 4u, true, false, true, true},
    {"across the end of the notify region into the pool (512M)", 0x8DBFFFFCu, 8u, false, false, false, true},
    {"descriptor pool (512M)", 0x8DC00000u, 48u, false, false, false, true},
    {"capture pool end (512M)", 0x8DDD1BBCu, 4u, false, false, false, true},
    {"past the capture pool, in its page (512M)", 0x8DDD1BC0u, 4u, false, false, false, true},
    {"below the notify region (512M)", 0x8DAFFFFCu, 4u, false, false, true, true},
    {"code (512M)", 0x8F000000u, 4u, false, false, false, true},
    {"constants grown past the listed size (512M)", 0x8F080000u, 4u, false, false, false, true},
    {"debug log (1G)", 0xA06BE000u, 4u, false, false, true, false},
    {"notify region start: the notify service's (1G)", 0xA0000000u, 36u, false, false, true, false},
    {"the host's part of the notify region (1G)", 0xA0000400u, 36u, false, true, true, true},
    {"descriptor pool (1G)", 0xA0500000u, 48u, false, false, true, false},
    {"gap between notify and pool (1G)", 0xA0200000u, 4u, false, false, true, true},
    {"data may grow up to the notify region (1G)", 0x9FFFFFFCu, 4u, false, false, true, false},
    {"registers", 0x48100000u, 4u, false, false, true, true},
    {"wraps past 4 GB", 0xFFFFFFFCu, 8u, false, false, false, false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AddrCase; failures then show the label instead of raw bytes.
void PrintTo(const AddrCase &c, std::ostream *os) { *os << c.what; }

class HostAddrTest : public ::testing::TestWithParam<AddrCase> {};

TEST_P(HostAddrTest, OnlyTheHostsPartOfTheNotifyRegionCarriesRecordsAndBuffersStayOutOfFirmwareMemory)
{
    const AddrCase &c = GetParam();
    ASSERT_EQ(0, Jorv_memMapSelect(JORV_MEMMAP_512M));
    EXPECT_EQ(c.valid512M, Jorv_hostMemIsValid(c.addr, c.size)) << c.what;
    EXPECT_EQ(c.buffer512M, Jorv_hostBufferIsValid(c.addr, c.size)) << c.what;
    // Switching within one test also shows that the second selection replaces the first:
    // 0x8DB00400 is valid before this line and must be refused after it.
    ASSERT_EQ(0, Jorv_memMapSelect(JORV_MEMMAP_1G));
    EXPECT_EQ(c.valid1G, Jorv_hostMemIsValid(c.addr, c.size)) << c.what;
    EXPECT_EQ(c.buffer1G, Jorv_hostBufferIsValid(c.addr, c.size)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostAddrTest, ::testing::ValuesIn(kAddrCases));

/* Even a platform that claimed all memory for the host cannot open the
 * firmware's own: every word of every firmware-owned region, as a record
 * or a buffer, straddling or inside, is refused. */
TEST_P(MemoryMapTest, NoByteOfAFirmwareRegionIsHostMemoryWhateverThePlatformClaims)
{
    ASSERT_EQ(0, Jorv_memMapSelect(GetParam()));
    // Opens nearly the whole 32-bit space, so a refusal below comes from the firmware's regions
    // and not from a missing window.
    Jorv_hostMemSetPlatformWindow(4u, 0xFFFFFFF8u);
    for (UInt32 i = 0; i < JORV_MEMREGION_COUNT; i++) {
        const Jorv_MemRegion &r = map().regions[i];
        const bool shared = (r.flags & JORV_MEMREGION_F_HOST_SHARED) != 0;
        // In a shared region just the notify service's leading part belongs to the firmware; the
        // remainder is the host's.
        const UInt32 owned = shared ? NOTIFY_SHM_SERVICE_SIZE : r.size;
        // Samples the first, middle and last word. The middle offset is rounded down to a multiple
        // of 4, since a misaligned record would be refused for that reason and prove nothing about
        // ownership.
        for (UInt32 at : {r.addr, r.addr + ((owned / 2u) & ~3u), r.addr + owned - 4u}) {
            if (at == 0u) {
                continue; /* NULL */
            }
            EXPECT_FALSE(Jorv_hostMemIsValid(at, 4u)) << r.name << " at 0x" << std::hex << at;
            EXPECT_FALSE(Jorv_hostBufferIsValid(at, 4u)) << r.name << " at 0x" << std::hex << at;
        }
        // Keeps the unsigned subtraction from wrapping for regions at the bottom of memory. The 32
        // bytes lie half before the region and half inside it.
        if (r.addr >= 16u) {
            EXPECT_FALSE(Jorv_hostMemIsValid(r.addr - 16u, 32u)) << r.name << ": across its start";
            EXPECT_FALSE(Jorv_hostBufferIsValid(r.addr - 16u, 32u)) << r.name << ": across its start";
        }
        // Half inside the owned part and half beyond it. For the notify region this crosses from
        // the service's part into the host's.
        EXPECT_FALSE(Jorv_hostMemIsValid(r.addr + owned - 16u, 32u)) << r.name << ": across its end";
        EXPECT_FALSE(Jorv_hostBufferIsValid(r.addr + owned - 16u, 32u)) << r.name << ": across its end";
        if (shared) {
            const UInt32 hostPart = r.addr + NOTIFY_SHM_SERVICE_SIZE;
            // A lower bound, because the open window may let the span run on past the region's
            // end.
            EXPECT_LE(r.size - NOTIFY_SHM_SERVICE_SIZE, Jorv_hostMemSpan(hostPart)) << r.name;
        }
    }
    /* Memory outside every region: the platform's window decides. */
    EXPECT_TRUE(Jorv_hostMemIsValid(0x60000000u, 4096u));
    // Closing the window must turn the same address from accepted to refused, which shows that the
    // window alone had admitted it.
    Jorv_hostMemSetPlatformWindow(0u, 0u);
    EXPECT_FALSE(Jorv_hostMemIsValid(0x60000000u, 4096u));
    /* Without the window the host's records fit exactly its part of the notify region. */
    const Jorv_MemRegion &notify = map().regions[JORV_MEMREGION_NOTIFY];
    // Exact now that no window can extend the span: a 1048576-byte region less the service's 1024
    // bytes leaves 1047552.
    EXPECT_EQ(notify.size - NOTIFY_SHM_SERVICE_SIZE, Jorv_hostMemSpan(notify.addr + NOTIFY_SHM_SERVICE_SIZE));
}

} // namespace
