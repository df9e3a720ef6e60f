/*
 * Counted run of the memory-to-memory list manager against the VPDMA and
 * interrupt models (tools/bench.d/30-mlm.sh counts it with callgrind):
 *
 *   mlm_bench idle N     N submissions on an idle list (each posts it)
 *   mlm_bench chained N  submissions while the list runs, nine behind each
 *                        running request (chained to the one before)
 *   mlm_bench drain N    N chains of ten requests completed: the
 *                        list-complete that reports the first and posts the
 *                        other nine, their send interrupts, the last
 *                        list-complete
 *
 * The measured calls go through the functions named bench*, so that
 * callgrind can count exactly them (--toggle-collect).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "drivers/m2m/common/src/jorvdrv_m2mMlm.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/sim.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/vpdma_model.h"

namespace {

struct alignas(16) Request {
    UInt8 desc[0x40];
    Mlm_SubmitReqInfo info;
};

Request gReq[10];
UInt32 gDone = 0;

Int32 doneCb(Mlm_SubmitReqInfo *) { gDone++; return 0; }

/* Distinct bodies: the optimiser must not fold them into one. */
UInt32 gIdleCalls = 0, gChainedCalls = 0;
__attribute__((noinline)) Int32 benchIdleSubmit(Mlm_Handle h, Mlm_SubmitReqInfo *r)
{
    gIdleCalls++;
    return Mlm_submit(h, r);
}
__attribute__((noinline)) Int32 benchChainedSubmit(Mlm_Handle h, Mlm_SubmitReqInfo *r)
{
    gChainedCalls += 2u;
    return Mlm_submit(h, r);
}

void fail(const char *what)
{
    fprintf(stderr, "mlm_bench: %s\n", what);
    exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "idle";
    const UInt32 count = argc > 2 ? static_cast<UInt32>(strtoul(argv[2], nullptr, 0)) : 1000u;
    sim::powerOnReset();
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    sim::vpdma().setFirmwareRunning(true);
    for (UInt32 n = 0; n < sim::VpdmaModel::NUM_LISTS; n++) {
        sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
    }
    Mlm_Handle h = NULL;
    if (!sim::runInTask([&] {
            if ((0 != JorvUtils_init(NULL)) || (0 != Jrm_init(NULL)) || (0 != Jem_init(NULL)) || (0 != Mlm_init(NULL))) {
                return;
            }
            Mlm_ClientInfo ci = {};
            ci.reqCompleteCb = doneCb;
            h = Mlm_register(&ci);
        }) ||
        (NULL == h)) {
        fail("set-up");
    }
    for (Request &r : gReq) {
        for (UInt32 off = 0; off < 0x30u; off += 16u) {
            JorvHal_vpdmaCreateDummyDesc(&r.desc[off]);
        }
        r.info.reqStartAddr = r.desc;
        r.info.lastRlDescAddr = &r.desc[0x30];
        r.info.firstChannelSize = 0x40u;
        r.info.submitReqType = MLM_SRT_NO_SOC;
    }

    const bool idle = (0 == strcmp(mode, "idle"));
    const UInt32 batches = idle ? count : ((0 == strcmp(mode, "chained")) ? (count + 8u) / 9u : count);
    if (!idle) {
        sim::vpdma().setCompletionDelay(5u);
    }
    for (UInt32 b = 0; b < batches; b++) {
        const UInt32 before = gDone;
        if (idle) {
            /* The completion waits outside the measured call. */
            sim::intc().holdDelivery(true);
            if (!sim::runInTask([&] { (void)benchIdleSubmit(h, &gReq[0].info); }, 1, 0)) {
                fail("idle submission");
            }
            sim::intc().holdDelivery(false);
        } else {
            const bool chained = (0 == strcmp(mode, "chained"));
            if (!sim::runInTask(
                    [&] {
                        (void)Mlm_submit(h, &gReq[0].info);
                        for (UInt32 k = 1; k < 10u; k++) {
                            (void)(chained ? benchChainedSubmit(h, &gReq[k].info) : Mlm_submit(h, &gReq[k].info));
                        }
                    },
                    1, 0)) {
                fail("chained submissions");
            }
        }
        (void)sim::runUntilQuiet();
        if (gDone != before + (idle ? 1u : 10u)) {
            fail("not every request completed");
        }
    }
    printf("mlm_bench %s: %u batches, %u requests completed, %u posts, %u + %u measured submissions\n", mode,
           static_cast<unsigned>(batches), static_cast<unsigned>(gDone),
           static_cast<unsigned>(sim::vpdma().posts().size()), static_cast<unsigned>(gIdleCalls),
           static_cast<unsigned>(gChainedCalls / 2u));
    return 0;
}
