/*
 * Counted run of the memory-to-memory deinterlacer on the booted subsystem
 * (tools/bench.d/50-dei.sh counts it with callgrind): one deinterlaced
 * channel of 720 x 240 fields on instance 0, motion-vector buffers lent;
 *
 *   dei_bench N   N requests, each built and submitted by process-frames
 *                 (benchProcess), completed (JorvMdrv_deiMlmCbFxn, with the
 *                 list manager's handlers) and collected.
 *   dei_bench N R the same with the deinterlacer path model at R pixels a
 *                 tick, on buffers of the whole field and frame (the model
 *                 moves their pixels): the virtual time the requests took.
 *   dei_bench lazy
 *                 lazy loading of the scaler switched on for the channel,
 *                 under the kernel's stretch probe
 *                 (tools/bench.d/70-stretch.sh).
 *   dei_bench lazy16
 *                 the same on a handle of 16 such channels (the most a
 *                 handle takes).
 *   dei_bench request16
 *                 three requests of 16 fields (one a channel) on a handle
 *                 of 16 channels, handed over and completed under the
 *                 stretch probe (the third built by the builder task
 *                 after a completion; tools/bench.d/70-stretch.sh).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "init/src/jorv_init_zerb.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDei.h"
#include "jorv_m2mDei.h"
#include "sim/core/sim.h"
#include "sim/host/dei_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/dei_path_model.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "tests/bench/stretch_probe.h"
#include "trlx.h"

namespace {

template <typename T> T *hostNew(UInt32 count = 1)
{
    T *p = static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
    memset(static_cast<void *>(p), 0, sizeof(T) * count);
    return p;
}

UInt32 gDone = 0;
Int32 doneCb(Ptr, Ptr) { gDone++; return 0; }
Int32 errCb(Ptr, Ptr, Ptr) { return 0; }

__attribute__((noinline)) Int32 benchProcess(Tdrv_Handle h, TRLX_ProcessList *pl)
{
    return JorvMdrv_deiProcessFrms(h, pl);
}

void fail(const char *what)
{
    fprintf(stderr, "dei_bench: %s\n%s\n", what, sim::systemPrintText().c_str());
    exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    const bool lazy16 = (argc > 1) && (0 == strcmp(argv[1], "lazy16"));
    const bool lazy = lazy16 || ((argc > 1) && (0 == strcmp(argv[1], "lazy")));
    const bool request16 = (argc > 1) && (0 == strcmp(argv[1], "request16"));
    const UInt32 numCh = (lazy16 || request16) ? JORV_M2M_DEI_MAX_CH_PER_INST : 1u;
    const UInt32 count = (argc > 1) && !lazy && !request16 ? static_cast<UInt32>(strtoul(argv[1], nullptr, 0)) : 1000u;
    const UInt32 rate = argc > 2 ? static_cast<UInt32>(strtoul(argv[2], nullptr, 0)) : 0u;
    sim::powerOnReset();
    sim::attachPlatformModels();
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    (void)sim::vencModels();
    (void)sim::procModels();
    sim::vpdma().setFirmwareRunning(true);
    for (UInt32 n = 0; n < sim::VpdmaModel::NUM_LISTS; n++) {
        sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
    }
    sim::installHostMemHook();
    Int32 st = -99;
    if (!sim::runInTask([&] { st = Jorv_init(NULL); }) || (TRLX_SOK != st)) {
        fail("init");
    }
    auto *dei = hostNew<Jorv_DeiConfig>();
    dei->inpMode = JORV_DEI_EDIMODE_LUMA_CHROMA;
    auto *out = hostNew<TRLX_Format>();
    *out = sim::deiHostFormat(720u, 480u, TRLX_SF_PROGRESSIVE);
    auto *ch = hostNew<Jorv_M2mDeiChParams>(numCh);
    for (UInt32 c = 0; c < numCh; c++) {
        ch[c].inFmt = sim::deiHostFormat(720u, 240u, TRLX_SF_INTERLACED);
        ch[c].outFmtDei = out;
        ch[c].outFmtVip = out;
        ch[c].deiCfg = dei;
    }
    auto *args = hostNew<Jorv_M2mDeiCreateParams>();
    args->mode = 1u;
    args->numCh = numCh;
    args->chParams = ch;
    auto *status = hostNew<Jorv_M2mDeiCreateStatus>();
    static TRLX_ProcessList errList;
    TRLX_DrvCbParams cb = {};
    cb.tdmCbFxn = doneCb;
    cb.tdmErrCbFxn = errCb;
    cb.errList = &errList;
    Tdrv_Handle h = NULL;
    (void)sim::runInTask([&] { h = JorvMdrv_deiCreate(JORV_DRVID_M2M_DEI, 0u, args, status, &cb); });
    if (NULL == h) {
        fail("create");
    }
    auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(h);
    for (UInt32 c = 0; c < numCh; c++) {
        auto *mv = hostNew<Jorv_DeiCtxBuf>();
        mv->channelNum = c;
        for (UInt32 i = 0; i < 2u; i++) {
            mv->mvBuf[i] = sim::host::alloc(hObj->chObjs[c]->deiCtxInfo.mvBufSize, 16);
        }
        (void)sim::runInTask([&] { st = JorvMdrv_deiControl(h, JORV_CMD_SET_DEI_CTX_BUF, mv, NULL); });
        if (TRLX_SOK != st) {
            fail("context buffers");
        }
    }
    if (lazy) {
        auto *p = hostNew<Jorv_ScLazyLoadingParams>();
        p->enableLazyLoading = 1u;
        p->enableFilterSelect = 1u;
        (void)sim::runInTask([&] { st = JorvMdrv_deiControl(h, JORV_CMD_SET_SC_LAZY_LOADING, p, NULL); });
        if (TRLX_SOK != st) {
            fail("lazy loading");
        }
        return 0;
    }
    if (request16) {
        /* Three requests of the same fields: two built by process-frames,
         * the third by the builder task after the completion that frees a
         * set. */
        constexpr UInt32 kRequests = 3u;
        TRLX_Frame *fields[JORV_M2M_DEI_MAX_CH_PER_INST];
        TRLX_Frame *outs[JORV_M2M_DEI_MAX_CH_PER_INST];
        for (UInt32 c = 0; c < numCh; c++) {
            fields[c] = hostNew<TRLX_Frame>();
            fields[c]->addr[0][0] = sim::host::alloc(16u, 16);
            fields[c]->addr[0][1] = fields[c]->addr[0][0];
            fields[c]->channelNum = c;
            outs[c] = hostNew<TRLX_Frame>();
            outs[c]->addr[0][0] = sim::host::alloc(16u, 16);
            outs[c]->channelNum = c;
        }
        TRLX_ProcessList *pls[kRequests];
        for (TRLX_ProcessList *&pl : pls) {
            pl = hostNew<TRLX_ProcessList>();
            auto *in = hostNew<TRLX_FrameList>();
            auto *outList = hostNew<TRLX_FrameList>();
            for (UInt32 c = 0; c < numCh; c++) {
                in->frames[c] = fields[c];
                outList->frames[c] = outs[c];
            }
            in->numFrames = outList->numFrames = numCh;
            pl->inFrameList[0] = in;
            pl->outFrameList[0] = outList;
            pl->numInLists = pl->numOutLists = 1u;
        }
        st = TRLX_SOK;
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
    /* Fields and outputs are reused. Counted runs: no path model, so no
     * pixels move; timed in virtual time: the model moves whole fields. */
    const UInt32 fieldBytes = (0u != rate) ? 2u * 720u * 240u : 16u;
    const UInt32 frameBytes = (0u != rate) ? 2u * 720u * 480u : 16u;
    if (0u != rate) {
        sim::deiPath().setPixelRate(rate);
    }
    auto *pl = hostNew<TRLX_ProcessList>();
    auto *in = hostNew<TRLX_FrameList>();
    auto *outList = hostNew<TRLX_FrameList>();
    auto *back = hostNew<TRLX_ProcessList>();
    TRLX_Frame *fields[4];
    for (TRLX_Frame *&f : fields) {
        f = hostNew<TRLX_Frame>();
        f->addr[0][0] = sim::host::alloc(fieldBytes, 16);
        f->addr[0][1] = f->addr[0][0];
    }
    auto *of = hostNew<TRLX_Frame>();
    of->addr[0][0] = sim::host::alloc(frameBytes, 16);
    const auto tick0 = sim::ticks();
    for (UInt32 k = 0; k < count; k++) {
        fields[k % 4u]->fid = k % 2u;
        in->frames[0] = fields[k % 4u];
        in->numFrames = 1u;
        outList->frames[0] = of;
        outList->numFrames = 1u;
        memset(pl, 0, sizeof(*pl));
        pl->inFrameList[0] = in;
        pl->outFrameList[0] = outList;
        pl->numInLists = 1u;
        pl->numOutLists = 1u;
        const UInt32 before = gDone;
        sim::intc().holdDelivery(true);
        if (!sim::runInTask([&] { st = benchProcess(h, pl); }, 1, 0) || (TRLX_SOK != st)) {
            fail("process");
        }
        sim::intc().holdDelivery(false);
        (void)sim::runUntilQuiet();
        if (gDone != before + 1u) {
            fail("no completion");
        }
        (void)sim::runInTask([&] { st = JorvMdrv_deiGetProcessedFrms(h, back, 0u); });
        if (TRLX_SOK != st) {
            fail("collect");
        }
    }
    printf("dei_bench: %u requests completed in %llu ticks\n", static_cast<unsigned>(gDone),
           static_cast<unsigned long long>(sim::ticks() - tick0));
    return 0;
}
