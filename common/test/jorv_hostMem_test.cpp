/*
 * The check of addresses from the host: non-NULL, 4-byte aligned, wholly
 * inside a host-shared region of the running image's memory map or inside
 * memory the platform hook declares shared.
 */
#include <gtest/gtest.h>

#include "common/src/jorv_hostMem.h"
#include "firmware/memory_map.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/core/sim.h"

namespace {

/* -------------------------------------------------- host address check */

struct AddrCase {
    const char *what;
    UInt32 addr;
    UInt32 size;
    bool valid512M;
    bool valid1G;
};

const AddrCase kAddrCases[] = {
    {"NULL", 0u, 4u, false, false},
    {"unaligned", 0x8DB00002u, 4u, false, false},
    {"notify region start (512M)", 0x8DB00000u, 36u, true, false},
    {"notify region last word (512M)", 0x8DBFFFFCu, 4u, true, false},
    {"across the end of the notify region into the pool (512M)", 0x8DBFFFFCu, 8u, false, false},
    {"capture pool end (512M)", 0x8DDC9BBCu, 4u, true, false},
    {"past the capture pool (512M)", 0x8DDC9BC0u, 4u, false, false},
    {"code (512M)", 0x8F000000u, 4u, false, false},
    {"debug log (1G, not host-shared)", 0xA06BE000u, 4u, false, false},
    {"notify region (1G)", 0xA0000000u, 36u, false, true},
    {"descriptor pool (1G)", 0xA0500000u, 48u, false, true},
    {"gap between notify and pool (1G)", 0xA0200000u, 4u, false, false},
    {"registers", 0x48100000u, 4u, false, false},
    {"wraps past 4 GB", 0xFFFFFFFCu, 8u, false, false},
};

void PrintTo(const AddrCase &c, std::ostream *os) { *os << c.what; }

class HostAddrTest : public ::testing::TestWithParam<AddrCase> {};

TEST_P(HostAddrTest, OnlySharedRegionsOfTheRunningImagePass)
{
    const AddrCase &c = GetParam();
    ASSERT_EQ(0, Jorv_memMapSelect(JORV_MEMMAP_512M));
    EXPECT_EQ(c.valid512M, Jorv_hostMemIsValid(c.addr, c.size)) << c.what;
    ASSERT_EQ(0, Jorv_memMapSelect(JORV_MEMMAP_1G));
    EXPECT_EQ(c.valid1G, Jorv_hostMemIsValid(c.addr, c.size)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostAddrTest, ::testing::ValuesIn(kAddrCases));

TEST(HostAddrHook, HostSharedMemoryPassesOnlyWithThePlatformHook)
{
    void *rec = sim::host::alloc(36, 8);
    const UInt32 addr = sim::host::addrOf(rec);
    Jorv_hostMemSetPlatformCheck(NULL);
    EXPECT_FALSE(Jorv_hostMemIsValid(addr, 36)) << "without the platform hook";
    sim::installHostMemHook();
    EXPECT_TRUE(Jorv_hostMemIsValid(addr, 36));
    EXPECT_FALSE(Jorv_hostMemIsValid(addr + 2u, 4)) << "unaligned";
    EXPECT_FALSE(Jorv_hostMemIsValid(addr, sim::host::HOST_MEM_SIZE + 4u)) << "runs past the region";
    int local = 0;
    EXPECT_FALSE(Jorv_hostPtrIsValid(&local, 4)) << "firmware-private memory";
    sim::powerOnReset();
    EXPECT_TRUE(Jorv_hostMemIsValid(addr, 36)) << "the hook is reinstalled after a reset";
}

} // namespace
