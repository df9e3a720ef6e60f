/*
 * Counted run of the capture list task (tools/bench.d/50-capture.sh counts
 * it with callgrind): one instance on VIP0 port A with 1 channel, or 4 or 16
 * pixel-multiplexed channels, of 64-byte x 4-line YUYV fields; past 16
 * channels the next instances (VIP0 port B, VIP1 ports A and B) take 16
 * more each, up to 64. Each source ends a field every 4 ticks, so at every
 * wake-up (every 8 ticks) each channel's descriptor has been consumed: the
 * wake-up finishes one field of every channel into a host frame, re-arms
 * every descriptor with the next host frame, posts the lists and calls the
 * openers.
 *
 *   capture_bench CHANNELS WAKEUPS
 *
 * Run it with --collect-atstart=no: collection is on only while the bench
 * sleeps through the wake-ups, and off while it dequeues the finished frames
 * and queues them again (what keeps every channel supplied). Under the
 * stretch probe (JORVEX_STRETCH_PROBE=1) the probe collects instead.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <valgrind/callgrind.h>

#include "drivers/capture/src/jorv_captPriv.h"
#include "init/src/jorv_init_zerb.h"
#include "platforms/src/jorv_platformCommon.h"
#include "sim/core/sim.h"
#include "sim/host/capt_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/vpdma_model.h"
#include "tarnos/host/tarnos_host.h"
#include "tests/bench/stretch_probe.h"
#include "trlx.h"

#include <vector>

namespace {

constexpr UInt32 kPitch = 64u;
constexpr UInt32 kLines = 4u;
constexpr UInt32 kFramesPerCh = 16u;
constexpr UInt32 kWarmUp = 20u;

UInt32 gCallbacks = 0;
Int32 doneCb(Ptr, Ptr) { gCallbacks++; return 0; }

void fail(const char *what)
{
    fprintf(stderr, "capture_bench: %s\n%s\n", what, sim::systemPrintText().c_str());
    exit(1);
}

/* The bench's own collection, unless the stretch probe collects. */
void toggle()
{
    if (!tarnos_host::stretchProbeFromEnvironment()) {
        CALLGRIND_TOGGLE_COLLECT;
    }
}

TRLX_FrameList *hostList()
{
    TRLX_FrameList *l = sim::host::allocRecord<TRLX_FrameList>();
    memset(l, 0, sizeof(*l));
    return l;
}

/* Every finished frame goes back to its channel. */
void recycle(Jorv_CaptObj *o, TRLX_FrameList *l)
{
    if (TRLX_SOK != Jorv_captDequeue(o, l, 0u, 0u)) {
        fail("dequeue");
    }
    if ((l->numFrames > 0u) && (TRLX_SOK != Jorv_captQueue(o, l, 0u))) {
        fail("queue");
    }
}

/* Instance inst with numCh multiplexed channels (numbered from first),
 * supplied with frames and started. */
Jorv_CaptObj *openInstance(UInt32 inst, UInt32 numCh, UInt32 first)
{
    Jorv_CaptCreateParams *a = sim::captHostMuxArgs(numCh, first, kPitch);
    Jorv_CaptCreateStatus *cs = sim::host::allocRecord<Jorv_CaptCreateStatus>();
    TRLX_DrvCbParams cb = {};
    cb.tdmCbFxn = doneCb;
    Tdrv_Handle h = NULL;
    (void)sim::runInTask([&] { h = Jorv_captCreate(JORV_DRVID_CAPTURE, inst, a, cs, &cb); });
    if ((NULL == h) || (TRLX_SOK != cs->retVal)) {
        fail("create");
    }

    sim::captHostMuxSource(inst, numCh, kPitch, kLines, 4u);

    Int32 st = -99;
    TRLX_FrameList *q = hostList();
    for (UInt32 c = 0; c < numCh; c++) {
        for (UInt32 i = 0; i < kFramesPerCh; i++) {
            TRLX_Frame *f = sim::host::allocRecord<TRLX_Frame>();
            memset(f, 0, sizeof(*f));
            f->channelNum = first + c;
            f->addr[0][0] = sim::host::alloc(kPitch * kLines, 16);
            q->frames[q->numFrames++] = f;
            if (TRLX_MAX_TRLV_FRAME_PTR == q->numFrames) {
                (void)sim::runInTask([&] { st = Jorv_captQueue(h, q, 0u); });
                if (TRLX_SOK != st) {
                    fail("queue");
                }
                q = hostList();
            }
        }
    }
    if (q->numFrames > 0u) {
        (void)sim::runInTask([&] { st = Jorv_captQueue(h, q, 0u); });
        if (TRLX_SOK != st) {
            fail("queue");
        }
    }
    (void)sim::runInTask([&] { st = Jorv_captStart(h); });
    if (TRLX_SOK != st) {
        fail("start");
    }
    return static_cast<Jorv_CaptObj *>(h);
}

} // namespace

int main(int argc, char **argv)
{
    const UInt32 numCh = argc > 1 ? static_cast<UInt32>(strtoul(argv[1], nullptr, 0)) : 1u;
    const UInt32 wakeUps = argc > 2 ? static_cast<UInt32>(strtoul(argv[2], nullptr, 0)) : 100u;
    if ((numCh < 1u) || (numCh > JORV_CAPT_INST_MAX * JORV_CAPT_CH_PER_PORT_MAX)) {
        fail("1 to 64 channels");
    }
    sim::powerOnReset();
    sim::attachPlatformModels();
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    (void)sim::vencModels();
    (void)sim::vipParsers();
    (void)sim::vipInput();
    sim::installHostMemHook();
    gPlatformCommonObj.platformId = JORV_PLATFORM_ID_EVM_ZERB;
    gPlatformCommonObj.cpuRev = JORV_PLATFORM_CPU_REV_2_0;
    Int32 st = -99;
    if (!sim::runInTask([&] { st = Jorv_init(NULL); }) || (TRLX_SOK != st)) {
        fail("init");
    }

    std::vector<Jorv_CaptObj *> objs;
    for (UInt32 first = 0u; first < numCh; first += JORV_CAPT_CH_PER_PORT_MAX) {
        const UInt32 n = (numCh - first < JORV_CAPT_CH_PER_PORT_MAX) ? (numCh - first) : JORV_CAPT_CH_PER_PORT_MAX;
        objs.push_back(openInstance(static_cast<UInt32>(objs.size()), n, first));
    }

    TRLX_FrameList *back = hostList();
    Jorv_CaptObj *o = objs[0];
    UInt32 captured0 = 0u;
    std::vector<UInt32> base;
    const UInt32 posts0 = gJorv_captLmObj.listPostCount;
    const bool ran = sim::runInTask(
        [&] {
            /* Just before the list task's next wake-up: the bench never
             * takes frames between a wake-up's scan and its callback (a
             * wake-up of several instances sleeps a tick after each of
             * their posts). */
            Task_sleep(JORV_CAPT_LIST_PERIOD - 1u);
            for (UInt32 k = 0; k < kWarmUp; k++) {
                Task_sleep(JORV_CAPT_LIST_PERIOD);
                for (Jorv_CaptObj *x : objs) {
                    recycle(x, back);
                }
            }
            /* From here every channel runs: each wake-up finishes a field of each. */
            captured0 = o->chObj[0][0].captureFrameCount;
            for (Jorv_CaptObj *x : objs) {
                for (UInt32 c = 0; c < x->createArgs.numCh; c++) {
                    base.push_back(x->chObj[0][c].captureFrameCount);
                }
            }
            toggle();
            for (UInt32 k = 0; k < wakeUps; k++) {
                Task_sleep(JORV_CAPT_LIST_PERIOD);
                toggle();
                for (Jorv_CaptObj *x : objs) {
                    recycle(x, back);
                }
                toggle();
            }
            toggle();
        },
        1, (kWarmUp + wakeUps + 2u) * JORV_CAPT_LIST_PERIOD);
    if (!ran) {
        fail("run");
    }
    /* Every wake-up finished one host frame a channel. */
    const UInt32 captured = o->chObj[0][0].captureFrameCount - captured0;
    UInt32 k = 0u;
    for (Jorv_CaptObj *x : objs) {
        for (UInt32 c = 0; c < x->createArgs.numCh; c++, k++) {
            /* Only the start's drop frame: no channel ran dry or missed a field. */
            const UInt32 got = x->chObj[0][c].captureFrameCount - base[k];
            if ((1u != x->chObj[0][c].droppedFrameCount) || (got != captured)) {
                fail("a channel ran out of frames or missed fields");
            }
        }
    }
    /* Four instances keep the list task busy the whole period (a tick of
     * sleep after each of their posts): the bench's dequeues may then come
     * before a callback, which finds nothing new. */
    if ((captured < wakeUps) || ((objs.size() < JORV_CAPT_INST_MAX) && (gCallbacks < captured))) {
        fprintf(stderr, "capture_bench: %u fields, %u callbacks\n", static_cast<unsigned>(captured), static_cast<unsigned>(gCallbacks));
        fail("a wake-up finished no field or called no one");
    }
    printf("capture_bench: %u channels, %u wake-ups, %u posts, %u fields of channel 0, %u callbacks\n",
           static_cast<unsigned>(numCh), static_cast<unsigned>(kWarmUp + wakeUps),
           static_cast<unsigned>(gJorv_captLmObj.listPostCount - posts0), static_cast<unsigned>(captured),
           static_cast<unsigned>(gCallbacks));
    reportStretches("capture_bench");
    return 0;
}
