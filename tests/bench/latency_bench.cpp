/*
 * Counted run of a host command's latency under load (not a test;
 * tools/bench.d/75-latency.sh runs it under callgrind): the firmware boots
 * with the proxy, the host opens four capture instances of 16 pixel-
 * multiplexed channels each (VIP0 and VIP1, ports A and B, a field every 4
 * ticks) and keeps them supplied, and keeps three requests of 64 frames
 * (one a channel, each frame with a run-time record) in flight on a
 * 64-channel scaler handle, the scaler path moving its pixels in virtual
 * time, so that a request completes every few ticks and the completion
 * that frees a descriptor set builds the next. Meanwhile the host sends,
 * once a tick, a control call on an open channel of the video PLL driver
 * (read a rate): each goes out at the start of a tick, before the tick's
 * clocks and interrupts run, and is answered when the firmware writes the
 * block's returnValue.
 *
 *   latency_bench CALLS
 *
 * Each call is one window of the kernel simulation's probe (everything the
 * firmware runs in its tasks and handlers from the notify to the answer,
 * "window call K at tick T"); the bench prints per call the tick it went
 * out and the tick of its answer.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "firmware/jorv_startup.h"
#include "jorv_capture.h"
#include "jorv_m2mSc.h"
#include "jorv_platform.h"
#include "sim/core/sim.h"
#include "sim/host/capt_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/host/m2msc_host.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/sc_path_model.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/vpdma_model.h"
#include "tarnos/host/tarnos_host.h"

namespace {

constexpr UInt32 kInstances = JORV_CAPT_INST_MAX;
constexpr UInt32 kChPerInst = JORV_CAPT_CH_PER_PORT_MAX;
constexpr UInt32 kPitch = 64u, kLines = 4u, kFramesPerCh = 4u;
constexpr UInt32 kScFrames = 64u, kScRequests = 3u;
constexpr UInt32 kScIw = 64u, kScIh = 32u, kScOw = 32u, kScOh = 16u;
/* A request's pixels (inbound plus target) in about 13 ticks: prime to the
 * capture list's 8, so that completions fall on every tick of its period. */
constexpr UInt32 kScPixelsPerTick = kScFrames * (kScIw * kScIh + kScOw * kScOh) / 13u;

sim::HostClient *gHost;

void fail(const char *what, Int32 st = 0)
{
    fprintf(stderr, "latency_bench: %s (%d)\n%s\n", what, static_cast<int>(st), sim::systemPrintText().c_str());
    exit(1);
}

TRLX_FrameList *hostList() { return sim::host::allocRecord<TRLX_FrameList>(); }

/* One capture instance with 16 channels numbered from first, supplied and
 * started. */
sim::HostClient::Channel openCapture(UInt32 inst, UInt32 first)
{
    sim::HostClient::CreateOpts opts;
    opts.createArgs = sim::captHostMuxArgs(kChPerInst, first, kPitch);
    opts.callbacks = true;
    const sim::HostClient::Channel ch = gHost->create(JORV_DRVID_CAPTURE, inst, opts);
    if ((nullptr == ch.handle) || (TRLX_SOK != ch.createStatus)) {
        fail("capture create", ch.createStatus);
    }
    sim::captHostMuxSource(inst, kChPerInst, kPitch, kLines, 4u);
    TRLX_FrameList *q = hostList();
    for (UInt32 c = 0; c < kChPerInst; c++) {
        for (UInt32 i = 0; i < kFramesPerCh; i++) {
            auto *f = sim::host::allocRecord<TRLX_Frame>();
            f->channelNum = first + c;
            f->addr[0][0] = sim::host::alloc(kPitch * kLines, 16u);
            q->frames[q->numFrames++] = f;
        }
    }
    Int32 st = gHost->queue(ch, q, 0u);
    if (TRLX_SOK != st) {
        fail("capture queue", st);
    }
    st = gHost->control(ch, TRLX_CMD_START, nullptr, nullptr);
    if (TRLX_SOK != st) {
        fail("capture start", st);
    }
    return ch;
}

/* The 64-channel scaler handle (per-channel mode, one channel a frame). */
sim::HostClient::Channel openScaler()
{
    auto *args = sim::host::allocRecord<Jorv_M2mScCreateParams>();
    args->mode = JORV_M2M_SC_MODE_PER_CHANNEL;
    args->numChannels = kScFrames;
    args->chParams = static_cast<Jorv_M2mScChParams *>(sim::host::alloc(kScFrames * sizeof(Jorv_M2mScChParams), 8u));
    memset(args->chParams, 0, kScFrames * sizeof(Jorv_M2mScChParams));
    for (UInt32 c = 0; c < kScFrames; c++) {
        args->chParams[c].inFmt = sim::scHostFormat(kScIw, kScIh);
        args->chParams[c].inFmt.channelNum = c;
        args->chParams[c].outFmt = sim::scHostFormat(kScOw, kScOh);
        args->chParams[c].outFmt.channelNum = c;
    }
    sim::HostClient::CreateOpts opts;
    opts.createArgs = args;
    opts.callbacks = true;
    const sim::HostClient::Channel ch = gHost->create(JORV_DRVID_M2M_SC, 1u, opts);
    if (nullptr == ch.handle) {
        fail("scaler create", ch.createStatus);
    }
    return ch;
}

} // namespace

int main(int argc, char **argv)
{
    const UInt32 calls = (argc > 1) ? static_cast<UInt32>(strtoul(argv[1], nullptr, 0)) : 64u;
    sim::powerOnReset();
    sim::attachPlatformModels();
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    (void)sim::vencModels();
    (void)sim::procModels();
    (void)sim::scPath();
    (void)sim::vipParsers();
    (void)sim::vipInput();
    for (UInt32 n = 4u; n < sim::VpdmaModel::NUM_LISTS; n++) {
        sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
    }
    sim::HostClient host;
    gHost = &host;
    sim::boot(Jorv_firmwareMain);
    Int32 st = host.init();
    if (TRLX_SOK != st) {
        fail("init", st);
    }
    sim::host::setAutoClear(true);

    const sim::HostClient::Channel pll = host.create(JORV_DRVID_PLATFORM, 0u);
    if (nullptr == pll.handle) {
        fail("video PLL create");
    }
    auto *get = sim::host::allocRecord<Jorv_SystemVPllClk>();
    get->outputVenc = JORV_SYSTEM_VPLL_OUTPUT_VENC_D;
    auto *b = host.newBlock<JORV_PSrvTrlxControlParams>(JORV_TRLX_CONTROL);
    b->trlxHandle = pll.handle;
    b->cmd = JORV_PLATFORM_CMD_GET_VIDEO_PLL;
    b->cmdArgs = get;
    JORV_PSrvCommandStruc *rec = host.simplex(b);

    std::vector<sim::HostClient::Channel> capt;
    for (UInt32 i = 0; i < kInstances; i++) {
        capt.push_back(openCapture(i, i * kChPerInst));
    }
    const sim::HostClient::Channel sc = openScaler();
    std::vector<sim::ScHostPair> pairs(kScFrames);
    for (UInt32 c = 0; c < kScFrames; c++) {
        pairs[c] = sim::scHostPair(c, kScIw, kScIh, kScOw, kScOh, c);
        pairs[c].in->perFrameCfg = sim::scHostFullRt(kScIw, kScIh, kScOw, kScOh);
    }
    std::vector<sim::ScHostPair *> frames;
    for (sim::ScHostPair &p : pairs) {
        frames.push_back(&p);
    }
    sim::scPath().setPixelRate(kScPixelsPerTick);
    for (UInt32 r = 0; r < kScRequests; r++) {
        st = host.processFrames(sc, sim::scHostList(frames));
        if (TRLX_SOK != st) {
            fail("scaler request", st);
        }
    }

    UInt32 completed = 0u;
    UInt32 worst = 0u;
    TRLX_FrameList *back = hostList();
    auto *done = sim::host::allocRecord<TRLX_ProcessList>();
    for (UInt32 k = 0; k < calls; k++) {
        /* The host keeps every capture channel supplied and the scaler busy. */
        for (const sim::HostClient::Channel &c : capt) {
            if ((TRLX_SOK == host.dequeue(c, back, 0u, 0u)) && (back->numFrames > 0u)) {
                st = host.queue(c, back, 0u);
                if (TRLX_SOK != st) {
                    fail("capture queue again", st);
                }
            }
        }
        while (TRLX_SOK == host.getProcessedFrames(sc, done, 0u)) {
            completed++;
            /* The lists it handed back, sent again (a sent list is the
             * driver's: the host's process list is emptied). */
            auto *again = sim::host::allocRecord<TRLX_ProcessList>();
            *again = *done;
            st = host.processFrames(sc, again);
            if (TRLX_SOK != st) {
                fail("scaler request again", st);
            }
        }
        /* The call goes out at the next tick, before what the tick starts. */
        const UInt32 at = sim::ticks() + 1u;
        UInt32 answered = 0u;
        b->returnValue = sim::HostClient::kPending;
        char label[64];
        snprintf(label, sizeof label, "call %u at tick %u", static_cast<unsigned>(k), static_cast<unsigned>(at));
        tarnos_host::watchHostWrite(sim::host::addrOf(&b->returnValue), sizeof(b->returnValue), [&] {
            tarnos_host::closeWindow(label);
            answered = sim::ticks();
        });
        (void)sim::addModelTimer(at, [&] {
            tarnos_host::openWindow();
            if (0 != sim::host::sendEvent(pll.event, sim::host::addrOf(rec))) {
                fail("send");
            }
        });
        if (!sim::runUntil([&] { return sim::HostClient::kPending != b->returnValue; }, 1000u) ||
            (TRLX_SOK != b->returnValue)) {
            fail("control call", b->returnValue);
        }
        worst = (answered - at > worst) ? (answered - at) : worst;
        printf("latency_bench: call %u sent at tick %u, answered at tick %u\n", static_cast<unsigned>(k),
               static_cast<unsigned>(at), static_cast<unsigned>(answered));
    }
    if (0u == completed) {
        fail("no scaler request completed");
    }
    printf("latency_bench: %u calls, %u scaler requests completed, worst %u ticks\n", static_cast<unsigned>(calls),
           static_cast<unsigned>(completed), static_cast<unsigned>(worst));
    return 0;
}
