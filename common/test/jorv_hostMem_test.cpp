/*
 * The check of addresses from the host: non-NULL, 4-byte aligned, wholly
 * inside an installed host-shared region or inside memory the platform hook
 * declares shared. (The image's own regions: firmware/test/memory_map_test.)
 */
#include <gtest/gtest.h>

#include "common/src/jorv_hostMem.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/core/sim.h"

namespace {

TEST(HostAddrHook, HostSharedMemoryPassesOnlyWithThePlatformsWindow)
{
    void *rec = sim::host::alloc(36, 8);
    const UInt32 addr = sim::host::addrOf(rec);
    Jorv_hostMemSetPlatformWindow(0u, 0u);
    EXPECT_FALSE(Jorv_hostMemIsValid(addr, 36)) << "without the platform's window";
    sim::installHostMemHook();
    EXPECT_TRUE(Jorv_hostMemIsValid(addr, 36));
    EXPECT_FALSE(Jorv_hostMemIsValid(addr + 2u, 4)) << "unaligned";
    EXPECT_FALSE(Jorv_hostMemIsValid(addr, sim::host::HOST_MEM_SIZE + 4u)) << "runs past the region";
    int local = 0;
    EXPECT_FALSE(Jorv_hostPtrIsValid(&local, 4)) << "firmware-private memory";
    sim::powerOnReset();
    EXPECT_TRUE(Jorv_hostMemIsValid(addr, 36)) << "the window is declared again after a reset";
}

/* -------------------------------------------------- installed regions */

/* Host memory at 0x1000..0x2000 and 0x5000..0x6000 (given in two touching
 * halves), firmware memory at 0x2000..0x3000 and 0x4000..0x5000 (given as
 * two overlapping parts), out of order. */
const Jorv_HostMemRegion kRegions[] = {
    {0x5800u, 0x800u, 1u}, {0x4000u, 0xC00u, 0u}, {0x1000u, 0x1000u, 1u},
    {0x4800u, 0x800u, 0u}, {0x2000u, 0x1000u, 0u}, {0x5000u, 0x800u, 1u},
};

/* The platform claims 0x3000..0x8000 for the host, across a firmware region. */
constexpr UInt32 kWindowAddr = 0x3000u;
constexpr UInt32 kWindowSize = 0x5000u;

struct SpanCase {
    const char *what;
    UInt32 addr;
    UInt32 span;
};

const SpanCase kSpanCases[] = {
    {"host region start", 0x1000u, 0x1000u},
    {"host region last word", 0x1FFCu, 4u},
    {"firmware region", 0x2000u, 0u},
    {"firmware region end", 0x2FFCu, 0u},
    {"platform window up to the next firmware region", 0x3000u, 0x1000u},
    {"overlapping firmware parts, merged", 0x4BFCu, 0u},
    {"touching host halves and the window, merged", 0x5000u, 0x3000u},
    {"platform window above every region", 0x6000u, 0x2000u},
    {"outside everything", 0x9000u, 0u},
    {"unaligned", 0x1002u, 0u},
    {"NULL", 0u, 0u},
};

void PrintTo(const SpanCase &c, std::ostream *os) { *os << c.what; }

class HostMemSpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(HostMemSpanTest, TheSpanEndsAtTheFirstByteTheHostMayNotUse)
{
    ASSERT_EQ(0, Jorv_hostMemSetRegions(kRegions, 6u));
    Jorv_hostMemSetPlatformWindow(kWindowAddr, kWindowSize);
    const SpanCase &c = GetParam();
    EXPECT_EQ(c.span, Jorv_hostMemSpan(c.addr)) << c.what;
    if (c.span >= 4u) {
        EXPECT_TRUE(Jorv_hostMemIsValid(c.addr, c.span)) << c.what;
        EXPECT_FALSE(Jorv_hostMemIsValid(c.addr, c.span + 1u)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostMemSpanTest, ::testing::ValuesIn(kSpanCases));

TEST(HostMemRegions, WhereAHostRegionOverlapsAFirmwareOneTheFirmwareKeepsIt)
{
    const Jorv_HostMemRegion overlapping[] = {{0x1000u, 0x1000u, 1u}, {0x1800u, 0x1000u, 0u}};
    Jorv_hostMemSetPlatformWindow(0u, 0u);
    ASSERT_EQ(0, Jorv_hostMemSetRegions(overlapping, 2u));
    EXPECT_EQ(0x800u, Jorv_hostMemSpan(0x1000u));
    EXPECT_FALSE(Jorv_hostMemIsValid(0x1800u, 4u));
    EXPECT_FALSE(Jorv_hostBufferIsValid(0x17FCu, 8u));
    /* Too many regions: none is installed. */
    Jorv_HostMemRegion many[JORV_HOSTMEM_MAX_REGIONS + 1u] = {};
    for (UInt32 i = 0; i <= JORV_HOSTMEM_MAX_REGIONS; i++) {
        many[i] = {0x10000u * (i + 1u), 0x100u, 0u};
    }
    EXPECT_EQ(-1, Jorv_hostMemSetRegions(many, JORV_HOSTMEM_MAX_REGIONS + 1u));
    EXPECT_TRUE(Jorv_hostBufferIsValid(0x10000u, 4u));
    EXPECT_EQ(0, Jorv_hostMemSetRegions(NULL, 0u));
}

/* A check answered from the last region that answered is the same answer. */
TEST(HostMemRegions, TheRememberedRegionNeverWidensAnAnswer)
{
    ASSERT_EQ(0, Jorv_hostMemSetRegions(kRegions, 6u));
    Jorv_hostMemSetPlatformWindow(kWindowAddr, kWindowSize);
    EXPECT_EQ(0x1000u, Jorv_hostMemSpan(0x1000u));
    EXPECT_EQ(0u, Jorv_hostMemSpan(0x2000u)) << "firmware region right after the remembered one";
    EXPECT_EQ(0x10u, Jorv_hostMemSpan(0x1FF0u));
    EXPECT_EQ(0u, Jorv_hostMemSpan(0x0FFCu)) << "just below the remembered one";
    EXPECT_EQ(0x2000u, Jorv_hostMemSpan(0x6000u));
    EXPECT_EQ(0u, Jorv_hostMemSpan(0x8000u)) << "just above";
    ASSERT_EQ(0, Jorv_hostMemSetRegions(NULL, 0u));
    Jorv_hostMemSetPlatformWindow(0u, 0u);
    EXPECT_EQ(0u, Jorv_hostMemSpan(0x6000u)) << "nothing remembered across a new table";
}

TEST(HostMemRegions, BuffersMayCrossHostMemoryButNoByteOfTheFirmwares)
{
    ASSERT_EQ(0, Jorv_hostMemSetRegions(kRegions, 6u));
    EXPECT_TRUE(Jorv_hostBufferIsValid(0x1000u, 0x1000u));
    EXPECT_FALSE(Jorv_hostBufferIsValid(0x1000u, 0x1001u)) << "last byte in firmware memory";
    EXPECT_TRUE(Jorv_hostBufferIsValid(0x3000u, 0x1000u)) << "between regions";
    EXPECT_TRUE(Jorv_hostBufferIsValid(0x5000u, 0x1000u)) << "host memory";
    EXPECT_FALSE(Jorv_hostBufferIsValid(0x0F00u, 0x5000u)) << "spans a firmware region";
    EXPECT_TRUE(Jorv_hostBufferIsValid(0x5001u, 3u)) << "any alignment";
    EXPECT_FALSE(Jorv_hostBufferIsValid(0u, 16u));
    EXPECT_FALSE(Jorv_hostBufferIsValid(0xFFFFFFF0u, 0x20u)) << "wraps";
}

TEST(HostMemHelpers, OptionalRecordsAndByteArrays)
{
    ASSERT_EQ(0, Jorv_hostMemSetRegions(kRegions, 6u));
    Jorv_hostMemSetPlatformWindow(0u, 0u);
    EXPECT_TRUE(Jorv_hostOptPtrIsValid(NULL, 64u));
    EXPECT_TRUE(Jorv_hostOptPtrIsValid(Jorv_addrToPtr(0x1000u), 64u));
    EXPECT_FALSE(Jorv_hostOptPtrIsValid(Jorv_addrToPtr(0x2000u), 4u));
    /* A byte array may start anywhere inside host memory. */
    EXPECT_TRUE(Jorv_hostArrayIsValid(Jorv_addrToPtr(0x1003u), 0xFFDu, 1u));
    EXPECT_FALSE(Jorv_hostArrayIsValid(Jorv_addrToPtr(0x1003u), 0xFFEu, 1u));
    EXPECT_FALSE(Jorv_hostArrayIsValid(Jorv_addrToPtr(0x1002u), 2u, 2u)) << "wider elements stay aligned";
    EXPECT_FALSE(Jorv_hostArrayIsValid(Jorv_addrToPtr(0x1000u), 0x40000000u, 8u)) << "size computed wide";
}

} // namespace

/* A plane is pitch x lines bytes from its start (half the lines for 4:2:0
 * chroma, and for one field of an interlaced picture). Host memory here
 * runs from 0x5000 to 0x8000 (the platform's window). */
TEST(HostMemHelpers, PlanesAreCheckedWholeForTheFormat)
{
    ASSERT_EQ(0, Jorv_hostMemSetRegions(kRegions, 6u));
    Jorv_hostMemSetPlatformWindow(kWindowAddr, kWindowSize);
    TRLX_Format f = {};
    f.height = 0x30u;
    f.pitch[0] = 0x100u; /* 0x3000 bytes */
    f.pitch[1] = 0x100u;
    f.dataFormat = TRLX_DF_YUV420SP_UV;
    const struct {
        UInt32 addr, plane;
        Bool oneField, merged, ok;
        const char *what;
    } cases[] = {
        {0x5000u, 0u, FALSE, FALSE, TRUE, "the whole luma plane"},
        {0x5010u, 0u, FALSE, FALSE, FALSE, "one line past the end"},
        {0x5008u, 0u, FALSE, FALSE, FALSE, "not 16-byte aligned"},
        {0x6800u, 1u, FALSE, FALSE, TRUE, "4:2:0 chroma: half the lines"},
        {0x6810u, 1u, FALSE, FALSE, FALSE, "chroma one line past"},
        {0x6800u, 0u, TRUE, FALSE, TRUE, "a separate field: half the lines"},
        {0x5100u, 0u, TRUE, TRUE, TRUE, "field 1 of a merged frame: every other line from the second"},
        {0x5110u, 0u, TRUE, TRUE, FALSE, "merged field one line too far"},
        {0x0u, 0u, FALSE, FALSE, FALSE, "no buffer"},
    };
    for (const auto &c : cases) {
        f.fieldMerged[c.plane] = c.merged;
        EXPECT_EQ(c.ok, Jorv_hostPlaneIsValid(Jorv_addrToPtr(c.addr), &f, c.plane, c.oneField)) << c.what;
    }
    f.pitch[0] = 0x10000000u;
    EXPECT_FALSE(Jorv_hostPlaneIsValid(Jorv_addrToPtr(0x5000u), &f, 0u, FALSE)) << "pitch x lines past 4 GB";
    ASSERT_EQ(0, Jorv_hostMemSetRegions(NULL, 0u));
    Jorv_hostMemSetPlatformWindow(0u, 0u);
}
