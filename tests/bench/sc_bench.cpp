/*
 * Counted runs of the memory-to-memory scaler on the booted subsystem
 * (instance 1: bypass 0, SC5, write-back 2; one channel, YUYV):
 *
 *   sc_bench count N      N requests of 720 x 480 -> 360 x 240, each built
 *                         and submitted by process-frames (benchProcess),
 *                         completed (the list manager's handlers with
 *                         JorvMdrv_scMlmCbFxn) and collected; counted with
 *                         callgrind by tools/bench.d/50-m2msc.sh.
 *   sc_bench rate W H OW OH
 *                         60 requests of W x H -> OW x OH handed over at
 *                         once, the scaler path model moving pixels at its
 *                         nominal rate: prints the requests a second in
 *                         virtual time (tools/bench.d/50-m2msc-rate.sh).
 *   sc_bench create64     the create of a 64-channel per-channel handle
 *                         (benchCreate, counted with callgrind).
 *   sc_bench lazy64       lazy loading switched on for a 64-channel handle,
 *   sc_bench coeff        the built-in coefficient sets loaded on a
 *                         one-channel handle.
 *   sc_bench request64    three requests of 64 frames (one a channel) on a
 *                         64-channel handle, handed over and completed (the
 *                         third built by the builder task after the
 *                         completion that frees a set),
 *   sc_bench request64rt  the same with a run-time record for every frame
 *                         (input, output, crop and scaler records).
 *   sc_bench rt64 queued|built
 *                         a request of 64 frames on a 64-channel handle,
 *                         each frame with a run-time record of its own
 *                         (its four records too): read, checked and queued
 *                         behind two requests that hold both descriptor
 *                         sets (benchQueue), or read, checked, built and
 *                         submitted on an idle handle (benchBuild); counted
 *                         with callgrind by tools/bench.d/50-m2msc.sh.
 * Every mode runs under the kernel's stretch probe when
 * JORVEX_STRETCH_PROBE=1 (tools/bench.d/70-stretch.sh).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/src/jorv_hostMem.h"
#include "init/src/jorv_init_zerb.h"
#include "core/jcore_vipRes.h"
#include "drivers/m2m/sc/src/jorvdrv_m2mSc.h"
#include "jorv_m2mSc.h"
#include "sim/core/sim.h"
#include "sim/host/m2msc_host.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/sc_path_model.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "tests/bench/stretch_probe.h"
#include "trlx.h"

namespace {

/* The host's memory of these runs: a 1920 x 1080 frame pair does not fit
 * the simulated host's region, so the runs declare their own as the
 * platform's shared window and take every record and buffer from it. */
constexpr UInt32 kArenaBytes = 12u * 1024u * 1024u;
alignas(4096) UInt8 gArena[kArenaBytes];
UInt32 gArenaUsed = 0;

void *arenaAlloc(UInt32 size, UInt32 align)
{
    const UInt32 at = (gArenaUsed + align - 1u) & ~(align - 1u);
    if (at + size > kArenaBytes) {
        fprintf(stderr, "sc_bench: arena exhausted\n");
        exit(1);
    }
    gArenaUsed = at + size;
    memset(gArena + at, 0, size);
    return gArena + at;
}

template <typename T> T *hostNew(UInt32 count = 1)
{
    return static_cast<T *>(arenaAlloc(sizeof(T) * count, 32));
}

sim::ScHostPair pairOf(UInt32 iw, UInt32 ih, UInt32 ow, UInt32 oh)
{
    return sim::scHostPair(0u, iw, ih, ow, oh, 1u, arenaAlloc);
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
    return JorvMdrv_scProcessFrms(h, pl);
}

/* Each a counted call of its own: the counts keep the compiler from
 * folding them into benchProcess (the same body otherwise). */
volatile UInt32 gQueuedCalls = 0;
volatile UInt32 gBuiltCalls = 0;
__attribute__((noinline)) Int32 benchQueue(Tdrv_Handle h, TRLX_ProcessList *pl)
{
    gQueuedCalls = gQueuedCalls + 1u;
    return JorvMdrv_scProcessFrms(h, pl);
}

__attribute__((noinline)) Int32 benchBuild(Tdrv_Handle h, TRLX_ProcessList *pl)
{
    gBuiltCalls = gBuiltCalls + 1u;
    return JorvMdrv_scProcessFrms(h, pl);
}

__attribute__((noinline)) Tdrv_Handle benchCreate(Ptr args, Ptr status, TRLX_DrvCbParams *cb)
{
    return JorvMdrv_scCreate(JORV_DRVID_M2M_SC, 1u, args, status, cb);
}

void fail(const char *what)
{
    fprintf(stderr, "sc_bench: %s\n%s\n", what, sim::systemPrintText().c_str());
    exit(1);
}

void boot()
{
    sim::powerOnReset();
    sim::attachPlatformModels();
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    (void)sim::vencModels();
    (void)sim::procModels();
    (void)sim::scPath();
    sim::vpdma().setFirmwareRunning(true);
    for (UInt32 n = 0; n < sim::VpdmaModel::NUM_LISTS; n++) {
        sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
    }
    sim::installHostMemHook();
    gArenaUsed = 0;
    Jorv_hostMemSetPlatformWindow(Jorv_ptrToAddr(gArena), kArenaBytes);
    tarnos_host::dmaSetHostWindow(Jorv_ptrToAddr(gArena), kArenaBytes);
    Int32 st = -99;
    if (!sim::runInTask([&] { st = Jorv_init(NULL); }) || (TRLX_SOK != st)) {
        fail("init");
    }
}

Tdrv_Handle open(UInt32 iw, UInt32 ih, UInt32 ow, UInt32 oh, UInt32 channels = 1u)
{
    auto *args = hostNew<Jorv_M2mScCreateParams>();
    args->mode = JORV_M2M_SC_MODE_PER_CHANNEL;
    args->numChannels = channels;
    args->chParams = hostNew<Jorv_M2mScChParams>(channels);
    for (UInt32 c = 0; c < channels; c++) {
        /* A host numbers its channels. */
        args->chParams[c].inFmt = sim::scHostFormat(iw, ih);
        args->chParams[c].inFmt.channelNum = c;
        args->chParams[c].outFmt = sim::scHostFormat(ow, oh);
        args->chParams[c].outFmt.channelNum = c;
    }
    auto *status = hostNew<Jorv_M2mScCreateStatus>();
    static TRLX_DrvCbParams cbRec; /* the driver manager's relay, firmware memory */
    TRLX_DrvCbParams *cb = &cbRec;
    cb->tdmCbFxn = doneCb;
    cb->tdmErrCbFxn = errCb;
    cb->errList = hostNew<UInt8>(32);
    Tdrv_Handle h = NULL;
    (void)sim::runInTask([&] { h = benchCreate(args, status, cb); });
    if (NULL == h) {
        fail("create");
    }
    return h;
}

/* A control call in a task. */
void controlCall(Tdrv_Handle h, UInt32 cmd, Ptr args)
{
    Int32 st = -99;
    (void)sim::runInTask([&] { st = JorvMdrv_scControl(h, cmd, args, NULL); });
    if (TRLX_SOK != st) {
        fail("control");
    }
}

int maskedRun(bool lazy)
{
    boot();
    Tdrv_Handle h = open(720u, 480u, 360u, 240u, lazy ? 64u : 1u);
    if (lazy) {
        auto *p = hostNew<Jorv_ScLazyLoadingParams>();
        p->enableLazyLoading = 1u;
        p->enableFilterSelect = 1u;
        controlCall(h, JORV_CMD_SET_SC_LAZY_LOADING, p);
    } else {
        auto *p = hostNew<Jorv_ScCoeffParams>();
        p->hScalingSet = JORV_SC_DS_SET_8_16;
        p->vScalingSet = JORV_SC_DS_SET_8_16;
        controlCall(h, JORV_CMD_SET_SC_COEFF, p);
    }
    return 0;
}

/* A small frame pair (64 x 32 -> 32 x 16: the build's cost does not
 * depend on the sizes) on channel c. */
sim::ScHostPair channelPair(UInt32 c)
{
    sim::ScHostPair p = pairOf(64u, 32u, 32u, 16u);
    p.in->channelNum = c;
    p.out->channelNum = c;
    return p;
}

/* A request of the frames of n pairs (the frame records are rewritten by
 * nobody: the driver copies them). */
TRLX_ProcessList *requestOf(const sim::ScHostPair *pairs, UInt32 n)
{
    auto *pl = hostNew<TRLX_ProcessList>();
    auto *in = hostNew<TRLX_FrameList>();
    auto *out = hostNew<TRLX_FrameList>();
    for (UInt32 c = 0; c < n; c++) {
        in->frames[c] = pairs[c].in;
        out->frames[c] = pairs[c].out;
    }
    in->numFrames = out->numFrames = n;
    pl->inFrameList[0] = in;
    pl->outFrameList[0] = out;
    pl->numInLists = pl->numOutLists = 1u;
    return pl;
}

/* Three requests of 64 frames, one per channel of a 64-channel handle,
 * handed over and completed under the probe: two are built by
 * process-frames, the third waits for a set and is built by the builder
 * task after the completion that frees one; with withRt each frame carries a run-time record. */
int maskedRequests(bool withRt)
{
    constexpr UInt32 kFrames = 64u;
    constexpr UInt32 kRequests = 3u;
    boot();
    /* Small pictures: 64 frame pairs fit the arena. */
    Tdrv_Handle h = open(64u, 32u, 32u, 16u, kFrames);
    sim::ScHostPair pairs[kFrames];
    for (UInt32 c = 0; c < kFrames; c++) {
        pairs[c] = channelPair(c);
        if (withRt) {
            pairs[c].in->perFrameCfg = sim::scHostFullRt(64u, 32u, 32u, 16u, arenaAlloc);
        }
    }
    TRLX_ProcessList *pls[kRequests];
    for (TRLX_ProcessList *&pl : pls) {
        pl = requestOf(pairs, kFrames);
    }
    Int32 st = TRLX_SOK;
    runRequestsThenCompletions([&] {
        for (TRLX_ProcessList *pl : pls) {
            const Int32 r = benchProcess(h, pl);
            st = (TRLX_SOK == st) ? r : st;
        }
    });
    if (TRLX_SOK != st) {
        fail("process");
    }
    if (kRequests != gDone) {
        fail("not every request completed");
    }
    return 0;
}

/* 64 frames, one a channel of a 64-channel handle, each with a run-time
 * record of its own that names its own input and output sizes, crop and
 * scaler records (the sizes the channel already has: the figure is the
 * reading and checking, not a change of geometry). queued: two requests
 * of the same frames hold both descriptor sets (their completions held
 * back), and the counted one waits; otherwise the counted one is built
 * and submitted on the idle handle. */
int runTimeRecords(bool queued)
{
    constexpr UInt32 kFrames = 64u;
    boot();
    Tdrv_Handle h = open(64u, 32u, 32u, 16u, kFrames);
    sim::ScHostPair pairs[kFrames];
    for (UInt32 c = 0; c < kFrames; c++) {
        pairs[c] = channelPair(c);
        auto *rt = hostNew<Jorv_M2mScRtParams>();
        rt->inFrmPrms = hostNew<Jorv_FrameParams>();
        *rt->inFrmPrms = {64u, 32u, {128u, 0u, 0u}, 0u};
        rt->outFrmPrms = hostNew<Jorv_FrameParams>();
        *rt->outFrmPrms = {32u, 16u, {64u, 0u, 0u}, 0u};
        rt->srcCropCfg = hostNew<Jorv_CropConfig>();
        *rt->srcCropCfg = {0u, 0u, 64u, 32u};
        rt->scCfg = hostNew<Jorv_ScRtConfig>();
        pairs[c].in->perFrameCfg = rt;
    }
    Int32 st = -99;
    sim::intc().holdDelivery(true);
    if (queued) {
        for (UInt32 k = 0; k < 2u; k++) {
            TRLX_ProcessList *pl = requestOf(pairs, kFrames);
            if (!sim::runInTask([&] { st = benchProcess(h, pl); }, 1, 0) || (TRLX_SOK != st)) {
                fail("process");
            }
        }
    }
    TRLX_ProcessList *pl = requestOf(pairs, kFrames);
    if (!sim::runInTask([&] { st = queued ? benchQueue(h, pl) : benchBuild(h, pl); }, 1, 0) || (TRLX_SOK != st)) {
        fail("process");
    }
    const JorvMdrv_ScHandleObj *obj = JorvMdrvScFindHandle(h);
    if ((NULL == obj) || ((queued ? 1u : 0u) != obj->reqs.numWaiting)) {
        fail(queued ? "the request does not wait" : "the request waits");
    }
    sim::intc().holdDelivery(false);
    (void)sim::runUntilQuiet();
    const UInt32 requests = queued ? 3u : 1u;
    if (requests != gDone) {
        fail("not every request completed");
    }
    for (const sim::ScHostPair &p : pairs) {
        if (0u != sim::scHostMismatches(p)) {
            fail("output differs from the path's rule");
        }
    }
    printf("sc_bench: %u requests of 64 frames with run-time records completed\n", static_cast<unsigned>(requests));
    return 0;
}

/* One frame pair reused by every request. */
TRLX_ProcessList *request(const sim::ScHostPair &p) { return requestOf(&p, 1u); }

int count(UInt32 n)
{
    boot();
    Tdrv_Handle h = open(720u, 480u, 360u, 240u);
    sim::ScHostPair p = pairOf(720u, 480u, 360u, 240u);
    auto *back = hostNew<TRLX_ProcessList>();
    Int32 st = -99;
    for (UInt32 k = 0; k < n; k++) {
        TRLX_ProcessList *pl = request(p);
        const UInt32 before = gDone;
        /* The completion runs in the list manager's handlers, not inside
         * the counted process-frames call. */
        sim::intc().holdDelivery(true);
        if (!sim::runInTask([&] { st = benchProcess(h, pl); }, 1, 0) || (TRLX_SOK != st)) {
            fail("process");
        }
        sim::intc().holdDelivery(false);
        (void)sim::runUntilQuiet();
        if (gDone != before + 1u) {
            fail("no completion");
        }
        (void)sim::runInTask([&] { st = JorvMdrv_scGetProcessedFrms(h, back, 0u); });
        if (TRLX_SOK != st) {
            fail("collect");
        }
    }
    if (0u != sim::scHostMismatches(p)) {
        fail("output differs from the path's rule");
    }
    printf("sc_bench: %u requests completed\n", static_cast<unsigned>(gDone));
    return 0;
}

int rate(UInt32 iw, UInt32 ih, UInt32 ow, UInt32 oh)
{
    constexpr UInt32 kRequests = 60u;
    boot();
    sim::scPath().setPixelRate(sim::ScPathModel::kNominalPixelsPerTick);
    Tdrv_Handle h = open(iw, ih, ow, oh);
    sim::ScHostPair p = pairOf(iw, ih, ow, oh);
    TRLX_ProcessList *pls[kRequests];
    for (TRLX_ProcessList *&pl : pls) {
        pl = request(p);
    }
    Int32 st = TRLX_SOK;
    const UInt32 t0 = sim::ticks();
    /* Handed over at once: two in the hardware, the rest started by the
     * completions. */
    (void)sim::runInTask([&] {
        for (TRLX_ProcessList *pl : pls) {
            st |= JorvMdrv_scProcessFrms(h, pl);
        }
    }, 1, 0);
    if (TRLX_SOK != st) {
        fail("process");
    }
    UInt32 last = t0;
    while (gDone < kRequests) {
        const UInt32 before = gDone;
        (void)sim::runUntil([&] { return gDone != before; }, 100000u);
        if (gDone == before) {
            fail("no completion");
        }
        last = sim::ticks();
    }
    if (0u != sim::scHostMismatches(p)) {
        fail("output differs from the path's rule");
    }
    const double secs = static_cast<double>(last - t0) / 1000.0;
    printf("sc_bench: %u requests of %u x %u -> %u x %u in %u ticks at %u pixels a tick: %.0f requests/s\n",
           static_cast<unsigned>(kRequests), static_cast<unsigned>(iw), static_cast<unsigned>(ih),
           static_cast<unsigned>(ow), static_cast<unsigned>(oh), static_cast<unsigned>(last - t0),
           static_cast<unsigned>(sim::ScPathModel::kNominalPixelsPerTick), kRequests / secs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc == 3) && (0 == strcmp(argv[1], "count"))) {
        return count(static_cast<UInt32>(strtoul(argv[2], nullptr, 0)));
    }
    if ((argc == 6) && (0 == strcmp(argv[1], "rate"))) {
        UInt32 v[4];
        for (int k = 0; k < 4; k++) {
            v[k] = static_cast<UInt32>(strtoul(argv[2 + k], nullptr, 0));
        }
        return rate(v[0], v[1], v[2], v[3]);
    }
    if ((argc == 2) && (0 == strcmp(argv[1], "create64"))) {
        boot();
        (void)open(720u, 480u, 360u, 240u, 64u);
        printf("sc_bench: 64-channel handle created\n");
        return 0;
    }
    if ((argc == 2) && ((0 == strcmp(argv[1], "lazy64")) || (0 == strcmp(argv[1], "coeff")))) {
        return maskedRun(0 == strcmp(argv[1], "lazy64"));
    }
    if ((argc == 2) && ((0 == strcmp(argv[1], "request64")) || (0 == strcmp(argv[1], "request64rt")))) {
        return maskedRequests(0 == strcmp(argv[1], "request64rt"));
    }
    if ((argc == 3) && (0 == strcmp(argv[1], "rt64")) &&
        ((0 == strcmp(argv[2], "queued")) || (0 == strcmp(argv[2], "built")))) {
        return runTimeRecords(0 == strcmp(argv[2], "queued"));
    }
    fprintf(stderr, "usage: sc_bench count N | sc_bench rate W H OW OH | sc_bench create64 | lazy64 | coeff | request64 | "
                    "request64rt | rt64 queued|built\n");
    return 2;
}
