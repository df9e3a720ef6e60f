/*
 * Counted runs of the graphics core's per-frame operations (not a test): the
 * core is initialised and one display channel of twelve regions (or one
 * region) configured and programmed, then one operation runs a fixed number
 * of times. Run under callgrind twice (count and twice count): the
 * difference of the firmware instructions divided by the count is the cost
 * of one call.
 *
 *   grpx_core_bench <mode> [count]      grpx_core_bench list
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <vector>

#include "common/src/jorv_evtMgr.h"
#include "core/src/jcore_grpx.h"
#include "core/test/jcore_grpxTestUtil.h"
#include "jorv_platform.h"
#include "platforms/src/jorv_platformCommon.h"
#include "sim/core/sim.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

// Memory for one descriptor set: 3 + 22 slots of 32 bytes, then 48 words. The slots take 800
// bytes, a multiple of 16, so each slot and the word array keep the 16-byte alignment of the
// struct.
struct alignas(16) SetMem {
    UInt8 slots[3 + 22][32];
    UInt32 ovly[48];
};
// Static because Setup stores pointers into it. There is one set, so two Setup objects alive
// together would program the same memory; each mode creates one.
SetMem gSet;
// Used as 32 places of 16 bytes: the stencils take places 0 to 11, the frames 12 to 23. A region
// of 400 x 40 bytes would not fit, so the places supply distinct addresses, not room for pixels.
alignas(16) UInt8 gBuf[16 * 32];

// Ends the process on a failure, so a step can rely on those before it. It also wraps the measured
// calls, where a success costs one comparison.
void check(const char *what, Int32 status)
{
    if (TRLX_SOK != status) {
        fprintf(stderr, "grpx_core_bench: %s failed (%d)\n", what, static_cast<int>(status));
        exit(1);
    }
}

/* A display channel on GRPX0 in a 1920 x 1080 frame: n stacked regions of
 * 100 x 40, each with a stencil; one descriptor set programmed. */
struct Setup {
    Jcore_Handle h = NULL;
    Jcore_DescMem mem = {};
    explicit Setup(UInt32 n)
    {
        Jcore_GrpxInitParams init[JCORE_GRPX_NUM_INST];
        check("JorvHal_grpxInit", JorvHal_grpxInit(NULL));
        grpxtest::initParams(init);
        check("Jem_init", Jem_init(NULL));
        // Starts as a failure, so that the check below also catches an initialisation task that
        // never ran.
        Int32 status = -1;
        (void)sim::runInTask([&] { status = Jcore_grpxInit(JCORE_GRPX_NUM_INST, init); });
        check("Jcore_grpxInit", status);
        (void)sim::runInTask([&] { h = GrpxCoreOps.open(0u, JCORE_OPMODE_DISPLAY, 1u, FALSE); });
        // open gives a handle and no status, so -1 stands in as the printed code. The handle was
        // NULL beforehand, which covers a task that did not run.
        if (NULL == h) {
            check("open", -1);
        }
        // Read, changed and written back, so that the fields other than the frame size keep the
        // values the core reports.
        Jcore_Format f = {};
        check("getFormat", GrpxCoreOps.getFormat(h, 0u, &f));
        f.frameWidth = 1920u;
        f.frameHeight = 1080u;
        check("setFormat", GrpxCoreOps.setFormat(h, 0u, &f));
        std::vector<Jorv_WinFormat> win(n);
        const Jorv_MultiWinParams layout = {0u, n, win.data()};
        // A single region goes without a layout; the windows handed over for several are
        // zero-filled.
        if (n > 1u) {
            check("createLayout", GrpxCoreOps.createLayout(h, 0u, &layout, NULL));
        }
        std::vector<Jorv_GrpxRtParams> g(n);
        for (UInt32 r = 0; r < n; r++) {
            g[r] = Jorv_GrpxRtParams{};
            g[r].regId = r;
            g[r].format = TRLX_DF_ARGB32_8888;
            // 100 pixels of 4 bytes each.
            g[r].pitch[0] = 400u;
            g[r].regParams = {100u, 40u, 16u, 50u * r, 0u, (0u == r) ? 1u : 0u, (r + 1u == n) ? 1u : 0u,
                              0u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u};
            g[r].stenPtr = &gBuf[16u * r];
            g[r].stenPitch = 16u;
        }
        Jorv_GrpxScParams sc = {100u, 40u, 100u, 40u, 0u, 0u, NULL};
        const Jorv_GrpxParamsList list = {n, g.data(), &sc, NULL};
        (void)sim::runInTask([&] { status = GrpxCoreOps.setParams(h, 0u, &list); });
        check("setParams", status);
        // Slots 0 to 2 go to the input descriptors and 3 to 24 to the multi-window ones, so the
        // two loops use up the 25 slots without overlap.
        for (UInt32 k = 0; k < 3u; k++) {
            mem.inDataDesc[k] = gSet.slots[k];
        }
        for (UInt32 k = 0; k < 22u; k++) {
            mem.multiWinDataDesc[k] = gSet.slots[3u + k];
        }
        mem.coeffOvlyMem = gSet.ovly;
        check("programDesc", GrpxCoreOps.programDesc(h, 0u, 0u, &mem));
        check("programReg", GrpxCoreOps.programReg(h, 0u, &mem));
    }
};

// One operation: run does its own set-up and then makes the given number of calls, so the set-up
// is a fixed cost that drops out of the difference between two counts.
struct Mode {
    const char *name;
    std::function<void(UInt32)> run;
};

const std::vector<Mode> &modes()
{
    // Built on the first call. The set-up sits inside the lambdas, so listing the names does not
    // touch the core.
    static const std::vector<Mode> m = {
        {"grpx-updateMultiDesc12",
         [](UInt32 count) {
             Setup s(12u);
             TRLX_Frame frames[12] = {};
             TRLX_FrameList list = {};
             list.numFrames = 12u;
             for (UInt32 k = 0; k < 12u; k++) {
                 // Both addresses of frame k name the same place, 12 + k, beyond the stencils: k =
                 // 0 gives offset 192 and k = 11 gives 368.
                 frames[k].addr[0][0] = &gBuf[16u * (12u + k)];
                 frames[k].addr[1][0] = &gBuf[16u * (12u + k)];
                 list.frames[k] = &frames[k];
             }
             UInt32 used = 0u;
             for (UInt32 i = 0; i < count; i++) {
                 // The argument i & 1u runs 0, 1, 0, 1, so an even count measures both values
                 // equally often.
                 check("updateMultiDesc",
                       GrpxCoreOps.updateMultiDesc(s.h, 0u, &s.mem, &list, i & 1u, 0u, &used));
             }
         }},
        {"grpx-updateDesc1",
         [](UInt32 count) {
             Setup s(1u);
             TRLX_Frame frame = {};
             frame.addr[0][0] = &gBuf[16u * 12u];
             frame.addr[1][0] = &gBuf[16u * 12u];
             for (UInt32 i = 0; i < count; i++) {
                 check("updateDesc", GrpxCoreOps.updateDesc(s.h, &s.mem, &frame, i & 1u));
             }
         }},
        {"grpx-updateRtMem",
         [](UInt32 count) {
             Setup s(1u);
             Jorv_GrpxRtParams g = {};
             g.format = TRLX_DF_ARGB32_8888;
             g.pitch[0] = 400u;
             g.regParams = {100u, 40u, 16u, 0u, 0u, 1u, 1u, 0u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u};
             g.stenPitch = 16u;
             // Holds a pointer to g, so the position changed in the loop reaches the next call
             // without rebuilding this record.
             const Jcore_GrpxRtParams rt = {NULL, &g};
             for (UInt32 i = 0; i < count; i++) {
                 /* A region that moves every frame: tested, stored and reprogrammed. */
                 g.regParams.regionPosX = 16u + 16u * (i & 1u);
                 check("updateRtMem", GrpxCoreOps.updateRtMem(s.h, &s.mem, 0u, &rt, 0u));
             }
         }},
    };
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    sim::powerOnReset();
    (void)sim::vpdma();
    (void)sim::intc();
    // Set here by hand, before a mode brings up the core.
    gPlatformCommonObj.cpuRev = JORV_PLATFORM_CPU_REV_2_1;
    if (argc < 2 || 0 == strcmp(argv[1], "list")) {
        for (const Mode &m : modes()) {
            printf("%s\n", m.name);
        }
        return 0;
    }
    // Text that is not a number gives 0: the set-up then runs with no measured call.
    const UInt32 count = (argc > 2) ? static_cast<UInt32>(strtoul(argv[2], NULL, 10)) : 1000u;
    for (const Mode &m : modes()) {
        if (0 == strcmp(argv[1], m.name)) {
            m.run(count);
            return 0;
        }
    }
    fprintf(stderr, "grpx_core_bench: unknown mode %s\n", argv[1]);
    return 1;
}
