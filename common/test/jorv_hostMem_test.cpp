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
