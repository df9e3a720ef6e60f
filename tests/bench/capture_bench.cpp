/*
 * Counted run of the capture list task (tools/bench.d/50-capture.sh counts
 * it with callgrind): one instance on VIP0 port A with 1 channel, or 4 or 16
 * pixel-multiplexed channels, or all four instances (both ports of both
 * VIPs) of 16 such channels each, of 64-byte x 4-line YUYV fields. The
 * source ends a field every 4 ticks, so at every wake-up (every 8 ticks)
 * each channel's descriptor has been consumed: the wake-up finishes one
 * field of every channel into a host frame, re-arms every descriptor with
 * the next host frame, posts the lists and calls the opener.
 *
 *   capture_bench CHANNELS WAKEUPS [INSTANCES]
 *
 * Run it with --collect-atstart=no: collection is on only while the bench
 * sleeps through the wake-ups, and off while it dequeues the finished frames
 * and queues them again (what keeps every channel supplied). It prints the
 * ticks the list task spent asleep in its posts in the longest period: the
 * virtual time a wake-up lasts (the rest is the instructions counted).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <valgrind/callgrind.h>

#include "drivers/capture/src/jorv_captPriv.h"
#include "init/src/jorv_init_zerb.h"
#include "platforms/src/jorv_platformCommon.h"
#include "sim/core/sim.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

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

/* Instance inst: numCh channels numbered from inst x 16, fed by its port's
 * source, each with kFramesPerCh host frames queued. */
Jorv_CaptObj *open(UInt32 inst, UInt32 numCh, const TRLX_DrvCbParams *cb)
{
    Jorv_CaptCreateParams *a = sim::host::allocRecord<Jorv_CaptCreateParams>();
    memset(a, 0, sizeof(*a));
    a->videoCaptureMode = (1u == numCh) ? JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC
                                        : JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC;
    a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
    a->inDataFormat = TRLX_DF_YUV422P;
    a->inScanFormat = TRLX_SF_INTERLACED;
    a->numCh = numCh;
    a->numStream = 1u;
    a->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
    a->outStreamInfo[0].pitch[0] = kPitch;
    for (UInt32 c = 0; c < numCh; c++) {
        a->channelNumMap[0][c] = inst * 16u + c;
    }
    Jorv_CaptCreateStatus *cs = sim::host::allocRecord<Jorv_CaptCreateStatus>();
    Tdrv_Handle h = NULL;
    (void)sim::runInTask([&] { h = Jorv_captCreate(JORV_DRVID_CAPTURE, inst, a, cs, cb); });
    if ((NULL == h) || (TRLX_SOK != cs->retVal)) {
        fail("create");
    }

    sim::VipInputModel::Source src;
    src.periodTicks = 4u;
    src.width = kPitch / 2u;
    src.height = kLines;
    src.numCh = numCh;
    sim::vipInput().setSource(inst, src);

    Int32 st = -99;
    TRLX_FrameList *q = hostList();
    for (UInt32 c = 0; c < numCh; c++) {
        for (UInt32 i = 0; i < kFramesPerCh; i++) {
            TRLX_Frame *f = sim::host::allocRecord<TRLX_Frame>();
            memset(f, 0, sizeof(*f));
            f->channelNum = inst * 16u + c;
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
    return static_cast<Jorv_CaptObj *>(h);
}

} // namespace

int main(int argc, char **argv)
{
    const UInt32 numCh = argc > 1 ? static_cast<UInt32>(strtoul(argv[1], nullptr, 0)) : 1u;
    const UInt32 wakeUps = argc > 2 ? static_cast<UInt32>(strtoul(argv[2], nullptr, 0)) : 100u;
    const UInt32 numInst = argc > 3 ? static_cast<UInt32>(strtoul(argv[3], nullptr, 0)) : 1u;
    if ((numCh < 1u) || (numCh > 16u) || (numInst < 1u) || (numInst > JORV_CAPT_INST_MAX)) {
        fail("1 to 16 channels, 1 to 4 instances");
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

    TRLX_DrvCbParams cb = {};
    cb.tdmCbFxn = doneCb;
    Jorv_CaptObj *o[JORV_CAPT_INST_MAX] = {};
    for (UInt32 n = 0; n < numInst; n++) {
        o[n] = open(n, numCh, &cb);
    }
    for (UInt32 n = 0; n < numInst; n++) {
        (void)sim::runInTask([&] { st = Jorv_captStart(o[n]); });
        if (TRLX_SOK != st) {
            fail("start");
        }
    }

    TRLX_FrameList *back = hostList();
    UInt32 captured0[JORV_CAPT_INST_MAX] = {};
    UInt32 posts0 = 0u;
    UInt32 longest = 0u;
    const bool ran = sim::runInTask(
        [&] {
            /* Half a period off the list task's phase: the bench never
             * takes frames between a wake-up's scan and its callback. */
            Task_sleep(JORV_CAPT_LIST_PERIOD / 2u);
            for (UInt32 k = 0; k < kWarmUp; k++) {
                Task_sleep(JORV_CAPT_LIST_PERIOD);
                for (UInt32 n = 0; n < numInst; n++) {
                    recycle(o[n], back);
                }
            }
            /* Every instance runs in step from here. */
            for (UInt32 n = 0; n < numInst; n++) {
                captured0[n] = o[n]->chObj[0][0].captureFrameCount;
            }
            posts0 = gJorv_captLmObj.listPostCount;
            CALLGRIND_TOGGLE_COLLECT;
            for (UInt32 k = 0; k < wakeUps; k++) {
                const UInt32 asleep = gJorv_captLmObj.totalListPostTime;
                Task_sleep(JORV_CAPT_LIST_PERIOD);
                CALLGRIND_TOGGLE_COLLECT;
                const UInt32 t = gJorv_captLmObj.totalListPostTime - asleep;
                longest = (t > longest) ? t : longest;
                for (UInt32 n = 0; n < numInst; n++) {
                    recycle(o[n], back);
                }
                CALLGRIND_TOGGLE_COLLECT;
            }
            CALLGRIND_TOGGLE_COLLECT;
        },
        1, (kWarmUp + wakeUps + 2u) * JORV_CAPT_LIST_PERIOD);
    if (!ran) {
        fail("run");
    }
    const UInt32 captured = o[0]->chObj[0][0].captureFrameCount - captured0[0];
    printf("capture_bench: %u instances of %u channels, %u wake-ups (%u counted), %u posts, %u fields of channel 0, %u callbacks, "
           "%u ticks asleep in posts in the longest period\n",
           static_cast<unsigned>(numInst), static_cast<unsigned>(numCh), static_cast<unsigned>(kWarmUp + wakeUps),
           static_cast<unsigned>(wakeUps),
           static_cast<unsigned>(gJorv_captLmObj.listPostCount - posts0), static_cast<unsigned>(captured),
           static_cast<unsigned>(gCallbacks), static_cast<unsigned>(longest));
    /* Every wake-up finished one host frame a channel. */
    for (UInt32 n = 0; n < numInst; n++) {
        const UInt32 first = o[n]->chObj[0][0].captureFrameCount;
        for (UInt32 c = 0; c < numCh; c++) {
            /* Only the start's drop frame: no channel ran dry or missed a field. */
            const Jorv_CaptChObj &ch = o[n]->chObj[0][c];
            if ((1u != ch.droppedFrameCount) || (first != ch.captureFrameCount) ||
                (captured != (first - captured0[n]))) {
                fail("a channel ran out of frames or missed fields");
            }
        }
    }
    if ((captured < wakeUps - 1u) || (gCallbacks < captured)) {
        fail("a wake-up finished no field or called no one");
    }
    return 0;
}
