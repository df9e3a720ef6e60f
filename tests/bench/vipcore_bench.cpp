/*
 * Counted run of the VIP path core's per-request work: a memory-to-memory
 * channel (secondary input, scaled 4:2:0 output) is configured once, then
 * each request puts a frame into its descriptors (updateDesc) and rebuilds
 * its register overlays (programReg into descriptor memory).
 *
 *   vipcore_bench [count]
 *
 * tools/bench-vipcore.sh runs it under callgrind to count the firmware's
 * instructions per request.
 */
#include <stdio.h>
#include <stdlib.h>

#include "core/test/jcore_vipTestSetup.h"
#include "sim/core/sim.h"

namespace {

struct alignas(16) SetMem {
    UInt32 desc[2][8];
    UInt32 shadow[256];
    UInt32 nonShadow[96];
};
SetMem gMem;
alignas(16) UInt8 gLuma[64];
alignas(16) UInt8 gChroma[64];

void fail(const char *what)
{
    fprintf(stderr, "vipcore_bench: %s failed\n", what);
    exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    const UInt32 count = (argc > 1) ? static_cast<UInt32>(strtoul(argv[1], NULL, 0)) : 1000u;
    sim::powerOnReset();
    vipcoretest::attachModels();

    Jcore_Handle h = NULL;
    Jcore_DescMem dm = {};
    dm.outDataDesc[0] = gMem.desc[0];
    dm.outDataDesc[1] = gMem.desc[1];
    dm.shadowOvlyMem = gMem.shadow;
    dm.nonShadowOvlyMem = gMem.nonShadow;
    bool ok = false;
    sim::runInTask([&] {
        Int32 st = JorvUtils_init(NULL);
        st |= vipcoretest::bringUp();
        h = VipCoreOps.open(0u, JCORE_OPMODE_MEMORY, 1u, FALSE);
        const Jcore_VipParams p = vipcoretest::yuv420Params();
        UInt32 ch = 0u;
        st |= VipCoreOps.setParams(h, 0u, &p);
        st |= VipCoreOps.control(h, JCORE_VIP_CMD_ALLOC_PATH, NULL);
        st |= VipCoreOps.control(h, JCORE_VIP_CMD_GET_MEM_SIZE, &ch);
        st |= VipCoreOps.programDesc(h, 0u, 0u, &dm);
        ok = (0 == st) && (NULL != h);
    });
    if (!ok) {
        fail("set-up");
    }

    TRLX_Frame f = {};
    f.addr[0][0] = gLuma;
    f.addr[0][1] = gChroma;
    Int32 st = 0;
    for (UInt32 i = 0; i < count; i++) {
        st |= VipCoreOps.updateDesc(h, &dm, &f, 0u);
        st |= VipCoreOps.programReg(h, 0u, &dm);
    }
    if (0 != st) {
        fail("request");
    }
    printf("vipcore_bench: %u requests\n", count);
    return 0;
}
