/*
 * Counted runs of the noise filter on the booted subsystem (YUYV 4:2:2 in,
 * YUV 4:2:0 semi-planar out, both filters on, the frame noise estimated by
 * the module, each frame's reference its own previous output):
 *
 *   nsf_bench count N  N requests of one 720 x 480 frame on a one-channel
 *                      handle, each built and submitted by process-frames
 *                      (benchProcess), completed (the list manager's
 *                      handlers with the driver's callback) and collected;
 *                      counted with callgrind by tools/bench.d/50-nsf.sh.
 *   nsf_bench request64
 *                      one request of 64 frames (the most a request takes:
 *                      four a channel, each channel's four descriptor sets)
 *                      on a 16-channel handle, handed over and completed
 *                      under the kernel's stretch probe
 *                      (tools/bench.d/70-stretch.sh).
 *
 * No path model is attached: no pixels move, the firmware's work is the
 * same.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "drivers/m2m/nsf/src/jorvdrv_m2mNsf.h"
#include "jorv_m2mNsf.h"
#include "sim/core/sim.h"
#include "sim/host/host_proc.h"
#include "sim/host/nsf_host.h"
#include "sim/soc/intc_model.h"
#include "tests/bench/m2m_bench.h"
#include "tests/bench/stretch_probe.h"
#include "trlx.h"

namespace {

constexpr UInt32 kWidth = 720u;
constexpr UInt32 kHeight = 480u;

template <typename T> T *hostNew(UInt32 count = 1)
{
    T *p = static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
    if (NULL == p) {
        fprintf(stderr, "nsf_bench: host memory exhausted\n");
        exit(1);
    }
    memset(static_cast<void *>(p), 0, sizeof(T) * count);
    return p;
}

UInt32 gDone = 0;
Int32 doneCb(Ptr, Ptr)
{
    gDone++;
    return 0;
}
Int32 errCb(Ptr, Ptr, Ptr) { return 0; }

__attribute__((noinline)) Int32 benchProcess(Tdrv_Handle h, TRLX_ProcessList *pl)
{
    return Jorv_nsfProcessFrames(h, pl);
}

void fail(const char *what)
{
    fprintf(stderr, "nsf_bench: %s\n%s\n", what, sim::systemPrintText().c_str());
    exit(1);
}

void boot()
{
    if (!m2mBenchBoot()) {
        fail("init");
    }
}

/* A handle of channels channels of 720 x 480 frames. */
Tdrv_Handle open(UInt32 channels)
{
    auto *args = hostNew<Jorv_NsfCreateParams>();
    args->numCh = channels;
    args->dataFormat = hostNew<Jorv_NsfDataFormat>(channels);
    args->processingCfg = hostNew<Jorv_NsfProcessingCfg>(channels);
    for (UInt32 c = 0; c < channels; c++) {
        args->dataFormat[c] = sim::nsfHostFormat(c, kWidth, kHeight);
        args->processingCfg[c] = sim::nsfHostConfig(c, JORV_NSF_DISABLE_NONE);
    }
    auto *status = hostNew<Jorv_NsfCreateStatus>();
    static TRLX_DrvCbParams cb; /* the driver manager's relay, firmware memory */
    cb.tdmCbFxn = doneCb;
    cb.tdmErrCbFxn = errCb;
    cb.errList = hostNew<UInt8>(32);
    Tdrv_Handle h = NULL;
    (void)sim::runInTask([&] { h = Jorv_nsfCreate(JORV_DRVID_M2M_NSF, 0u, args, status, &cb); });
    if (NULL == h) {
        fail("create");
    }
    return h;
}

/* A process list of n frames, frame i on channel i % channels; every frame
 * uses the buffers of f (the records are each frame's own). */
TRLX_ProcessList *request(const sim::NsfHostFrame &f, UInt32 n, UInt32 channels)
{
    std::vector<sim::NsfHostFrame> frames(n, f);
    std::vector<sim::NsfHostFrame *> ptrs;
    for (UInt32 i = 0; i < n; i++) {
        sim::NsfHostFrame &x = frames[i];
        TRLX_Frame **rec[3] = {&x.inFrame, &x.prevFrame, &x.outFrame};
        for (TRLX_Frame **r : rec) {
            TRLX_Frame *copy = hostNew<TRLX_Frame>();
            *copy = **r;
            *r = copy;
        }
        x.inFrame->channelNum = i % channels;
        ptrs.push_back(&x);
    }
    return sim::nsfHostList(ptrs);
}

int count(UInt32 n)
{
    boot();
    Tdrv_Handle h = open(1u);
    const sim::NsfHostFrame f = sim::nsfHostFrame(sim::nsfHostFormat(0u, kWidth, kHeight), 1u);
    /* A submission takes the lists out of the host's record and the
     * collection gives them back in another: the two swap each request. */
    TRLX_ProcessList *pl = request(f, 1u, 1u);
    TRLX_ProcessList *back = hostNew<TRLX_ProcessList>();
    const TRLX_FrameList *const outList = pl->outFrameList[0];
    for (UInt32 k = 0; k < n; k++) {
        const char *failed = m2mBenchCycle([&] { return benchProcess(h, pl); }, &gDone,
                                           [&] { return Jorv_nsfGetProcessedFrames(h, back, 0u); });
        if ((NULL == failed) && (back->outFrameList[0] != outList)) {
            failed = "collect: not the request's lists";
        }
        if (NULL != failed) {
            fail(failed);
        }
        TRLX_ProcessList *const next = back;
        back = pl;
        pl = next;
    }
    printf("nsf_bench: %u requests completed\n", static_cast<unsigned>(gDone));
    return 0;
}

/* The most frames one request takes, on the most channels a handle has:
 * each channel's four sets built in one process-frames call, handed over
 * and completed under the probe. (No request waits for a set here: a
 * handle has as many sets as request records, so a completion never
 * builds one.) */
int maskedRequest()
{
    constexpr UInt32 kChannels = JORV_NSF_MAX_CH;
    constexpr UInt32 kFrames = JORV_NSF_MAX_REQ_PER_LIST;
    static_assert(kFrames == kChannels * JORV_NSF_NUM_DESC_SETS, "a full request takes every set");
    boot();
    Tdrv_Handle h = open(kChannels);
    const sim::NsfHostFrame f = sim::nsfHostFrame(sim::nsfHostFormat(0u, kWidth, kHeight), 1u);
    TRLX_ProcessList *pl = request(f, kFrames, kChannels);
    Int32 st = -99;
    runRequestsThenCompletions([&] { st = benchProcess(h, pl); });
    if (TRLX_SOK != st) {
        fail("process");
    }
    if (1u != gDone) {
        fail("no completion");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc == 3) && (0 == strcmp(argv[1], "count"))) {
        return count(static_cast<UInt32>(strtoul(argv[2], nullptr, 0)));
    }
    if ((argc == 2) && (0 == strcmp(argv[1], "request64"))) {
        return maskedRequest();
    }
    fprintf(stderr, "usage: nsf_bench count N | nsf_bench request64\n");
    return 2;
}
