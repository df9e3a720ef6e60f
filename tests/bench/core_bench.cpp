/*
 * Counted runs of the path cores' per-frame operations (not a test): the
 * core is initialised and one channel configured and programmed, then one
 * operation runs a fixed number of times. tools/bench-cores.sh runs each
 * mode under callgrind twice (count and twice count) and reports the
 * firmware instructions per call.
 *
 *   core_bench <mode> [count]      core_bench list
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "core/src/jcore_bp.h"
#include "jorv_platform.h"
#include "platforms/src/jorv_platformCommon.h"
#include "sim/core/sim.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

alignas(16) UInt8 gDesc[32u * 8u];
alignas(16) UInt8 gBuf[64];

void fail(const char *what, Int32 status)
{
    fprintf(stderr, "core_bench: %s failed (%d)\n", what, static_cast<int>(status));
    exit(1);
}

void check(const char *what, Int32 status)
{
    if (JORV_SOK != status) {
        fail(what, status);
    }
}

const Jcore_BpInitParams kBpInit[JCORE_BP_NUM_INST] = {
    {0u, 4u, JORVHAL_VPDMA_CHANNEL_BP0, JORVHAL_VPDMA_PATH_BP0},
    {1u, 4u, JORVHAL_VPDMA_CHANNEL_BP1, JORVHAL_VPDMA_PATH_BP1},
};

/* A display-mode bypass channel, 720 x 480 in a 720 x 480 frame, one set. */
struct BpSetup {
    Jcore_Handle h = NULL;
    Jcore_DescMem mem = {};
    BpSetup()
    {
        check("Jcore_bpInit", Jcore_bpInit(JCORE_BP_NUM_INST, kBpInit));
        (void)sim::runInTask([&] { h = JcoreBpCoreOps.open(0u, JCORE_OPMODE_DISPLAY, 1u, FALSE); });
        if (NULL == h) {
            fail("open", -1);
        }
        Jcore_Format f = {};
        f.frameWidth = 720u;
        f.frameHeight = 480u;
        f.secScanFmt = TRLX_SF_PROGRESSIVE;
        f.fmt.width = 640u;
        f.fmt.height = 480u;
        f.fmt.pitch[0] = 1280u;
        f.fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
        f.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
        check("setFormat", JcoreBpCoreOps.setFormat(h, 0u, &f));
        mem.inDataDesc[0] = &gDesc[0];
        mem.multiWinDataDesc[0] = &gDesc[32];
        mem.multiWinDataDesc[1] = &gDesc[64];
        check("programDesc", JcoreBpCoreOps.programDesc(h, 0u, 0u, &mem));
    }
};

struct Mode {
    const char *name;
    std::function<void(UInt32)> run;
};

const std::vector<Mode> &modes()
{
    static const std::vector<Mode> m = {
        {"bp-updateDesc",
         [](UInt32 n) {
             BpSetup s;
             TRLX_Frame frame = {};
             frame.addr[0][0] = gBuf;
             frame.addr[1][0] = &gBuf[16];
             for (UInt32 i = 0; i < n; i++) {
                 check("updateDesc", JcoreBpCoreOps.updateDesc(s.h, &s.mem, &frame, i & 1u));
             }
         }},
        {"bp-updateRtMem",
         [](UInt32 n) {
             BpSetup s;
             Jorv_PosConfig pos = {0u, 0u};
             Jcore_BpRtParams rt = {NULL, &pos};
             for (UInt32 i = 0; i < n; i++) {
                 pos.startX = (i & 1u) * 16u;
                 check("updateRtMem", JcoreBpCoreOps.updateRtMem(s.h, &s.mem, 0u, &rt, 0u));
             }
         }},
    };
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    sim::powerOnReset();
    sim::vpdma();
    gPlatformCommonObj.cpuRev = JORV_PLATFORM_CPU_REV_2_1;
    if (argc < 2 || 0 == strcmp(argv[1], "list")) {
        for (const Mode &m : modes()) {
            printf("%s\n", m.name);
        }
        return 0;
    }
    const UInt32 count = (argc > 2) ? static_cast<UInt32>(strtoul(argv[2], NULL, 10)) : 1000u;
    for (const Mode &m : modes()) {
        if (0 == strcmp(argv[1], m.name)) {
            m.run(count);
            return 0;
        }
    }
    fprintf(stderr, "core_bench: unknown mode %s\n", argv[1]);
    return 1;
}
