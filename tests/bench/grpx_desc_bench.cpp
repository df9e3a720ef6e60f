/*
 * Descriptor memory of one graphics plane (not a test): the subsystem is
 * initialised, graphics plane 0 connected to HDMI at 1080P60, given one
 * region and then a layout of twelve, and started each time with one list;
 * prints, per region count, the descriptor-memory bytes the start took
 * (both descriptor sets and the coefficient configuration of both sets),
 * as the descriptor heap counts them.
 *
 *   grpx_desc_bench      prints "regions descriptors configuration total"
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>

#include "common/src/jorv_utils.h"
#include "drivers/display/src/jorv_dctrlPriv.h"
#include "drivers/display/src/jorv_dispGrpxPriv.h"
#include "init/src/jorv_init_zerb.h"
#include "jorv_dctrl.h"
#include "jorv_disp.h"
#include "sim/core/sim.h"
#include "sim/host/grpx_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/frame_clock.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

// Does not return, so callers go on without an else branch. The simulated system's print text is
// added because the driver's own messages may tell more than the status.
void fail(const char *what, Int32 st)
{
    fprintf(stderr, "grpx_desc_bench: %s (%d)\n%s\n", what, static_cast<int>(st), sim::systemPrintText().c_str());
    exit(1);
}

// Ignores the driver's notifications; the bench collects its frames by calling dequeue itself.
Int32 noCb(Ptr, Ptr) { return 0; }

/* Bytes of the descriptor heap in use (heap blocks, as allocated). */
UInt32 descMemUsed()
{
    Heap_Stats stats;
    Heap_getStats(gJorvUtilsObjects.descMemHeap, &stats);
    // Includes whatever was allocated earlier, so one reading says little: the cost of a step is
    // the difference between two.
    return gJorvUtilsObjects.descMemSize - stats.totalFreeSize;
}

// Runs one driver call in a task and hands back its status for the caller to judge. A task that
// does not finish ends the bench here, and a printed -99 then means that fn never returned.
Int32 inTask(const std::function<Int32()> &fn)
{
    Int32 st = -99;
    if (!sim::runInTask([&] { st = fn(); }, 1, 5000u)) {
        fail("task", st);
    }
    return st;
}

} // namespace

int main()
{
    sim::powerOnReset();
    sim::attachPlatformModels();
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    (void)sim::vencModels();
    (void)sim::procModels();
    // In place before the firmware initialises and before the driver is given its first block of
    // host memory.
    sim::installHostMemHook();
    Int32 st = inTask([] { return Jorv_init(NULL); });
    if (TRLX_SOK != st) {
        fail("init", st);
    }
    (void)sim::frameClocks();
    Tdrv_Handle dc = NULL;
    st = inTask([&] {
        Int32 s = -1;
        dc = Jorv_dcCreate(JORV_DRVID_DCTRL, 0u, NULL, &s, NULL);
        return s;
    });
    // The display path is configured before the graphics instance is created and started on it.
    Jorv_DcConfig *cfg = sim::grpxHdmiConfig();
    st = inTask([&] { return Jorv_dcControl(dc, JORV_DCTRL_CMD_SET_CONFIG, cfg, NULL); });
    if (TRLX_SOK != st) {
        fail("configuration", st);
    }
    TRLX_DrvCbParams cb = {};
    cb.tdmCbFxn = noCb;
    auto *args = static_cast<Jorv_GrpxCreateParams *>(sim::host::alloc(sizeof(Jorv_GrpxCreateParams)));
    memset(args, 0, sizeof(*args));
    Tdrv_Handle h = NULL;
    (void)inTask([&] {
        h = JorvDdrvGrpxOps.create(JORV_DRVID_GRPX_DISPLAY, 0u, args, NULL, &cb);
        return TRLX_SOK;
    });
    // The lambda above reports success whatever create did, so the handle is what tells a failure.
    if (NULL == h) {
        fail("create", -1);
    }
    // The handle is the driver's instance object; the bench reads its private descriptor size
    // through this pointer and changes nothing.
    const JorvDdrv_GrpxInstObj *o = static_cast<const JorvDdrv_GrpxInstObj *>(h);
    /* The regions' buffers lie in host memory: the driver checks them whole. */
    const UInt32 bufs = sim::host::addrOf(sim::host::alloc(12u * 0x10000u, 16u));
    printf("regions descriptors configuration total\n");
    // One region comes first because it runs without a layout, and nothing here removes a layout
    // once it is created.
    for (UInt32 n : {1u, 12u}) {
        if (n > 1u) {
            auto *w = static_cast<Jorv_WinFormat *>(sim::host::alloc(n * sizeof(Jorv_WinFormat)));
            memset(w, 0, n * sizeof(Jorv_WinFormat));
            auto *m = static_cast<Jorv_MultiWinParams *>(sim::host::alloc(sizeof(Jorv_MultiWinParams)));
            *m = {0u, n, w};
            // The plane is stopped at this point: the round with one region ended with a stop.
            st = inTask([&] { return JorvDdrvGrpxOps.control(h, JORV_CMD_CREATE_LAYOUT, m, NULL); });
            if (TRLX_SOK != st) {
                fail("layout", st);
            }
        }
        Jorv_GrpxParamsList *p = sim::grpxHostParams(n, 64u, 32u);
        st = inTask([&] { return JorvDdrvGrpxOps.control(h, JORV_CMD_SET_GRPX_PARAMS, p, NULL); });
        if (TRLX_SOK != st) {
            fail("parameters", st);
        }
        TRLX_FrameList *l = sim::grpxHostList(bufs);
        l->numFrames = n;
        for (UInt32 i = 1u; i < n; i++) {
            // Frame 0 of a separate host list supplies region i's frame, with its own buffer
            // address; the rest of that list is not used.
            l->frames[i] = sim::grpxHostList(bufs + i * 0x10000u)->frames[0];
        }
        // Queued ahead of the start, so that the driver has a list to start with.
        st = inTask([&] { return JorvDdrvGrpxOps.queue(h, l, 0u); });
        if (TRLX_SOK != st) {
            fail("queue", st);
        }
        // Read after the layout, parameters and queue calls, so that memory they take is not
        // charged to the start. Reading it anew in each round also keeps leftovers of the first
        // out of the second.
        const UInt32 before = descMemUsed();
        st = inTask([&] { return JorvDdrvGrpxOps.control(h, TRLX_CMD_START, NULL, NULL); });
        if (TRLX_SOK != st) {
            fail("start", st);
        }
        // Taken before the stop, while the start's allocations are still held.
        const UInt32 taken = descMemUsed() - before;
        // The driver's own figure for the descriptors; what else the start took is printed as
        // configuration. With 5120 bytes taken and 4096 of descriptors, that column shows 1024.
        const UInt32 desc = o->descParams.descMemSize;
        printf("%u %u %u %u\n", static_cast<unsigned>(n), static_cast<unsigned>(desc),
               static_cast<unsigned>(taken - desc), static_cast<unsigned>(taken));
        st = inTask([&] { return JorvDdrvGrpxOps.control(h, TRLX_CMD_STOP, NULL, NULL); });
        if (TRLX_SOK != st) {
            fail("stop", st);
        }
        TRLX_FrameList *out = static_cast<TRLX_FrameList *>(sim::host::alloc(sizeof(TRLX_FrameList)));
        // Takes back finished lists until dequeue reports something other than success, so that
        // the next round does not begin with this round's lists waiting. Their contents are not
        // looked at.
        while (TRLX_SOK == inTask([&] { return JorvDdrvGrpxOps.dequeue(h, out, 0u, 0u); })) {
        }
    }
    return 0;
}
