/*
 * Counted run of the video display driver on the booted subsystem (not a
 * test; tools/bench.d/60-display.sh counts it with callgrind).
 *
 *   display_bench 1 N   bypass path 0 on HDMI 1080P60: N frame periods
 *   display_bench 4 N   the four video paths at once: bypass 0, bypass 1 and
 *                       the main path (deinterlacer core) on the HDMI list,
 *                       the secondary path on the SD list (NTSC); N HDMI
 *                       frame periods
 *   display_bench mosaic63 N
 *                       bypass 0 on HDMI 1080P60 showing a 63-window (9 x 7)
 *                       mosaic layout, created by benchCreateLayout: N frame
 *                       periods
 *   display_bench mosaic63short N
 *                       the 63-window mosaic, every other list a frame
 *                       short: the period that takes it copies and checks
 *                       its 62 windows, the core refuses it with a print, and
 *                       the list on screen is taken and programmed again
 *   display_bench grpx1 N
 *   display_bench grpx12 N
 *                       graphics plane 0 (the graphics display driver) alone
 *                       on HDMI 1080P60 with 1 region (1280 x 720 ARGB32) or
 *                       a 12-region layout (12 of 1280 x 80, stacked): N
 *                       frame periods
 *   display_bench grpx3x12 N
 *                       the three graphics planes on the HDMI blender, each
 *                       with the 12-region layout
 *   display_bench grpx12print N
 *                       the 12-region plane, every other list changing every
 *                       region at run time and the last to a pitch off the
 *                       bus word: the period that takes such a list applies
 *                       the others, refuses the last, prints why and puts
 *                       the regions back
 *   display_bench mem   descriptor memory of one layout: the single window
 *                       of each instance (the encoder mode's picture) and a
 *                       16-window (4 x 4) mosaic on bypass 0 and the main
 *                       path; prints "mem-<what>: <bytes>"
 *
 * In the streaming runs every video channel shows a 1280 x 720 picture (720
 * x 480 on SD) and the host keeps three lists per channel in flight: after
 * each period it dequeues what completed and queues it again, so every
 * callback completes one list and programs the next. The graphics runs do
 * the same and fail unless every period after the first two hands back
 * exactly one list. The buffers overlap in host memory (the model fetches
 * no pixels). Everything the interrupt does, from the event manager's
 * dispatch (Jem_masterISR) through the list manager and the driver's
 * callback to the core's descriptor update, is what the script collects;
 * the host's queue and dequeue calls run in task context outside it. Under
 * the kernel's stretch probe (JORVEX_STRETCH_PROBE=1,
 * tools/bench.d/70-stretch.sh) the whole run is searched, the host's calls
 * included.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "drivers/display/src/jorv_dctrlPriv.h"
#include "drivers/display/src/jorv_dispGrpxPriv.h"
#include "drivers/display/src/jorv_displayPriv.h"
#include "init/src/jorv_init_zerb.h"
#include "jorv_dctrl.h"
#include "jorv_disp.h"
#include "jorv_grpx.h"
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
#include "tarnos/host/tarnos_host.h"
#include "tests/bench/stretch_probe.h"
#include "trlx.h"

namespace {

constexpr UInt32 kListsPerChannel = 3u;

UInt32 gDone = 0;
Int32 doneCb(Ptr, Ptr)
{
    gDone++;
    return 0;
}
Int32 errCb(Ptr, Ptr, Ptr) { return 0; }

void fail(const char *what, Int32 st = 0)
{
    fprintf(stderr, "display_bench: %s (%d)\n%s\n", what, static_cast<int>(st), sim::systemPrintText().c_str());
    exit(1);
}

Int32 inTask(const std::function<Int32()> &fn)
{
    Int32 st = -99;
    if (!sim::runInTask([&] { st = fn(); }, 1, 5000u)) {
        fail("task did not finish");
    }
    return st;
}

Tdrv_Handle gDc = NULL;
TRLX_DrvCbParams gCb = {};

/* BP0 through the video compositor, BP1 through the HD compositor mux, the
 * main path into the compositor: all on HDMI; the secondary path on SD. */
void configure()
{
    static Jorv_DcConfig cfg;
    cfg.useCase = JORV_DC_USERSETTINGS;
    const UInt32 edges[][2] = {{5, 1}, {1, 14}, {17, 22}, {6, 2}, {2, 16}, {18, 22}, {10, 3}, {3, 25}, {0, 14}};
    for (const auto &e : edges) {
        cfg.edgeInfo[cfg.numEdges++] = {e[0], e[1]};
    }
    cfg.vencInfo.modeInfo[0].vencId = JORV_DC_VENC_HDMI;
    cfg.vencInfo.modeInfo[0].mInfo.standard = TRLX_STD_1080P_60;
    cfg.vencInfo.modeInfo[1].vencId = JORV_DC_VENC_SD;
    cfg.vencInfo.modeInfo[1].mInfo.standard = TRLX_STD_NTSC;
    cfg.vencInfo.numVencs = 2u;
    Int32 st = inTask([&] { return Jorv_dcControl(gDc, JORV_DCTRL_CMD_SET_CONFIG, &cfg, NULL); });
    if (TRLX_SOK != st) {
        fail("set config", st);
    }
}

/* Graphics plane 0 (all three: planes) into the HDMI blender, HDMI at
 * 1080P60. */
void configureGrpx(UInt32 planes)
{
    Jorv_DcConfig *cfg = sim::grpxHdmiConfig();
    for (UInt32 g = 1u; g < planes; g++) {
        cfg->edgeInfo[cfg->numEdges++] = {19u + g, 22u};
    }
    const Int32 st = inTask([&] { return Jorv_dcControl(gDc, JORV_DCTRL_CMD_SET_CONFIG, cfg, NULL); });
    if (TRLX_SOK != st) {
        fail("set config", st);
    }
}

/* Instance inst of the driver with its create record args; fails the run
 * when refused. */
Tdrv_Handle create(const TRLX_DrvOps &ops, UInt32 inst, Ptr args)
{
    Tdrv_Handle h = NULL;
    (void)inTask([&] {
        h = ops.create(ops.drvId, inst, args, NULL, &gCb);
        return 0;
    });
    if (NULL == h) {
        fail("create");
    }
    return h;
}

Tdrv_Handle open(UInt32 inst) { return create(JorvDdrvOps, inst, sim::host::allocRecord<Jorv_DispCreateParams>()); }

/* A picture of w x h in the core's data format (the main path: 4:2:0). */
void setPicture(Tdrv_Handle h, UInt32 w, UInt32 hgt)
{
    JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(h);
    Int32 st;
    if (JORV_DISP_INST_DEI == o->drvInstId) {
        auto *d = sim::host::allocRecord<Jorv_DeiDispParams>();
        d->fmt = o->scanFmt;
        d->fmt.width = w;
        d->fmt.height = hgt;
        d->fmt.pitch[0] = w;
        d->fmt.pitch[1] = w;
        d->scTarWidth = o->dcPathInfo.modeInfo.mInfo.width;
        d->scTarHeight = o->dcPathInfo.modeInfo.mInfo.height;
        d->deiCropCfg.cropWidth = w; /* the whole picture, scaled to the mode */
        d->deiCropCfg.cropHeight = hgt;
        st = inTask([&] { return JorvDdrvOps.control(h, JORV_DISP_CMD_SET_DEI_DISP_PARAMS, d, NULL); });
    } else {
        auto *f = sim::host::allocRecord<TRLX_Format>();
        st = inTask([&] { return JorvDdrvOps.control(h, TRLX_CMD_GET_FORMAT, f, NULL); });
        if (TRLX_SOK == st) {
            f->width = w;
            f->height = hgt;
            const bool interleaved = f->dataFormat <= TRLX_DF_YUV422I_VYUY;
            f->pitch[0] = interleaved ? 2u * w : w;
            f->pitch[1] = w;
            st = inTask([&] { return JorvDdrvOps.control(h, TRLX_CMD_SET_FORMAT, f, NULL); });
        }
    }
    if (TRLX_SOK != st) {
        fail("format", st);
    }
}

struct Channel {
    Tdrv_Handle h;
    const TRLX_DrvOps *ops;
    std::vector<TRLX_FrameList *> lists;
};

void queueAll(Channel &c)
{
    for (TRLX_FrameList *l : c.lists) {
        if (0u != l->numFrames) {
            const Int32 st = inTask([&] { return c.ops->queue(c.h, l, 0u); });
            if (TRLX_SOK != st) {
                fail("queue", st);
            }
        }
    }
}

/* Dequeues every completed list of the channel and queues it again;
 * returns how many. */
UInt32 recycle(Channel &c)
{
    static TRLX_FrameList *out = sim::host::allocRecord<TRLX_FrameList>();
    UInt32 n = 0;
    for (;;) {
        const Int32 st = inTask([&] { return c.ops->dequeue(c.h, out, 0u, 0u); });
        if (TRLX_SOK != st) {
            break;
        }
        const Int32 q = inTask([&] { return c.ops->queue(c.h, out, 0u); });
        if (TRLX_SOK != q) {
            fail("requeue", q);
        }
        n++;
    }
    return n;
}

/* Graphics plane 0 in streaming mode with n regions of width x height
 * ARGB32 stacked from the top left (n > 1: a layout of n first). */
Jorv_GrpxParamsList *gGrpxParams; /* the plane's region parameters */

Tdrv_Handle openGrpx(UInt32 inst, UInt32 n, UInt32 width, UInt32 height)
{
    auto *args = sim::host::allocRecord<Jorv_GrpxCreateParams>();
    args->drvMode = JORV_GRPX_STREAMING_MODE;
    Tdrv_Handle h = create(JorvDdrvGrpxOps, inst, args);
    Int32 st = TRLX_SOK;
    if (n > 1u) {
        auto *win = static_cast<Jorv_WinFormat *>(sim::host::alloc(n * sizeof(Jorv_WinFormat), 8u));
        memset(win, 0, n * sizeof(Jorv_WinFormat));
        auto *prms = sim::host::allocRecord<Jorv_MultiWinParams>();
        prms->numWindows = n;
        prms->winFmt = win;
        st = inTask([&] { return JorvDdrvGrpxOps.control(h, JORV_CMD_CREATE_LAYOUT, prms, NULL); });
        if (TRLX_SOK != st) {
            fail("graphics layout", st);
        }
    }
    Jorv_GrpxParamsList *p = sim::grpxHostParams(n, width, height);
    gGrpxParams = p;
    st = inTask([&] { return JorvDdrvGrpxOps.control(h, JORV_CMD_SET_GRPX_PARAMS, p, NULL); });
    if (TRLX_SOK != st) {
        fail("graphics parameters", st);
    }
    return h;
}

__attribute__((noinline)) Int32 benchCreateLayout(Tdrv_Handle h, Jorv_MultiWinParams *prms, Jorv_LayoutId *id)
{
    return JorvDdrvOps.control(h, JORV_CMD_CREATE_LAYOUT, prms, id);
}

/* A mosaic layout of n windows on a cols x rows grid over the mode's
 * picture, in the path's data format; fails the run when refused. */
const Jorv_LayoutId *createMosaic(Tdrv_Handle h, UInt32 cols, UInt32 rows, UInt32 n)
{
    JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(h);
    const UInt32 w = (o->dcPathInfo.modeInfo.mInfo.width / cols) & ~1u;
    const UInt32 ht = o->dcPathInfo.modeInfo.mInfo.height / rows;
    auto *win = static_cast<Jorv_WinFormat *>(sim::host::alloc(n * sizeof(Jorv_WinFormat), 8u));
    for (UInt32 k = 0; k < n; k++) {
        Jorv_WinFormat &f = win[k];
        memset(&f, 0, sizeof(f));
        f.winStartX = (k % cols) * w;
        f.winStartY = (k / cols) * ht;
        f.winWidth = w;
        f.winHeight = ht;
        f.dataFormat = o->scanFmt.dataFormat;
        const bool interleaved = f.dataFormat <= TRLX_DF_YUV422I_VYUY;
        /* Pitches in whole 16-byte units, as the path fetches lines. */
        f.pitch[0] = ((interleaved ? 2u * w : w) + 15u) & ~15u;
        f.pitch[1] = (w + 15u) & ~15u;
        f.bpp = interleaved ? 16u : 8u;
    }
    auto *prms = sim::host::allocRecord<Jorv_MultiWinParams>();
    prms->numWindows = n;
    prms->winFmt = win;
    auto *id = sim::host::allocRecord<Jorv_LayoutId>();
    const Int32 st = inTask([&] { return benchCreateLayout(h, prms, id); });
    if (TRLX_SOK != st) {
        fail("mosaic layout", st);
    }
    return id;
}

void memFigures()
{
    Tdrv_Handle hs[4];
    const UInt32 insts[4] = {0u, 1u, 2u, 5u};
    for (UInt32 i = 0; i < 4u; i++) {
        hs[i] = open(insts[i]);
    }
    for (UInt32 i = 0; i < 4u; i++) {
        JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(hs[i]);
        const Int32 st = inTask([&] { return jorvDrvAllocSliceCoreMem(o, &o->memObj[0]); });
        if (TRLX_SOK != st) {
            fail("single-window memory", st);
        }
        printf("mem-single-%u: %u\n", static_cast<unsigned>(insts[i]), static_cast<unsigned>(o->memObj[0].descMemSize));
        (void)inTask([&] { return jorvDrvFreeCoreMem(o, &o->memObj[0]); });
    }
    /* 4 x 4 windows of a quarter of the mode's width and height each. */
    for (UInt32 i : {0u, 3u}) {
        JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(hs[i]);
        const Jorv_LayoutId *id = createMosaic(hs[i], 4u, 4u, 16u);
        printf("mem-mosaic16-%u: %u\n", static_cast<unsigned>(insts[i]),
               static_cast<unsigned>(o->memObj[1u + id->layoutId].descMemSize));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "1";
    const UInt32 periods = argc > 2 ? static_cast<UInt32>(strtoul(argv[2], nullptr, 0)) : 100u;
    sim::powerOnReset();
    sim::attachPlatformModels();
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    (void)sim::vencModels();
    (void)sim::procModels();
    sim::installHostMemHook();
    Int32 st = inTask([] { return Jorv_init(NULL); });
    if (TRLX_SOK != st) {
        fail("init", st);
    }
    (void)sim::frameClocks();
    gCb.tdmCbFxn = doneCb;
    gCb.tdmErrCbFxn = errCb;
    (void)inTask([&] {
        gDc = Jorv_dcCreate(JORV_DRVID_DCTRL, 0u, NULL, &st, NULL);
        return 0;
    });
    if (NULL == gDc) {
        fail("controller");
    }
    const bool grpx1 = (0 == strcmp(mode, "grpx1"));
    const bool grpxPrint = (0 == strcmp(mode, "grpx12print"));
    const bool grpx3 = (0 == strcmp(mode, "grpx3x12"));
    const bool grpx = grpx1 || grpxPrint || grpx3 || (0 == strcmp(mode, "grpx12"));
    if (grpx) {
        configureGrpx(grpx3 ? 3u : 1u);
    } else {
        configure();
    }
    if (0 == strcmp(mode, "mem")) {
        memFigures();
        return 0;
    }

    const bool mosaicShort = (0 == strcmp(mode, "mosaic63short"));
    const bool mosaic = mosaicShort || (0 == strcmp(mode, "mosaic63"));
    const UInt32 numCh = (0 == strcmp(mode, "4")) ? 4u : grpx3 ? 3u : 1u;
    const UInt32 insts[4] = {0u, 1u, 5u, 2u};
    /* The graphics regions: one of 1280 x 720 or twelve of 1280 x 80. */
    const UInt32 grpxRegions = grpx1 ? 1u : 12u;
    const UInt32 grpxHeight = grpx1 ? 720u : 80u;
    /* One region serves every buffer, offset by 64 bytes per frame: a 1280
     * x 720 4:2:2 picture and its field rows, or a graphics region. */
    const UInt32 region = grpx ? (4u * 1280u * grpxHeight + 64u * kListsPerChannel * grpxRegions * numCh)
                               : (2u * 1280u * 720u + 64u * 16u);
    UInt8 *base = static_cast<UInt8 *>(sim::host::alloc(region, 16u));
    if (NULL == base) {
        fail("host memory");
    }
    std::vector<Channel> chs(numCh);
    UInt32 k = 0;
    for (UInt32 c = 0; c < numCh; c++) {
        const bool sd = (JORV_DISP_INST_SEC1 == insts[c]);
        UInt32 windows = 1u;
        UInt32 pitch = 0u;
        if (grpx) {
            chs[c].h = openGrpx(JORV_GRPX_INST_0 + c, grpxRegions, 1280u, grpxHeight);
            chs[c].ops = &JorvDdrvGrpxOps;
            windows = grpxRegions;
        } else {
            chs[c].h = open(insts[c]);
            chs[c].ops = &JorvDdrvOps;
            if (mosaic) {
                /* 63 windows of 212 x 154 (a 9 x 7 grid of the 1080P picture). */
                windows = 63u;
                const Jorv_LayoutId *id = createMosaic(chs[c].h, 9u, 7u, windows);
                auto *sel = sim::host::allocRecord<Jorv_LayoutId>();
                *sel = *id;
                st = inTask([&] { return JorvDdrvOps.control(chs[c].h, JORV_CMD_SELECT_LAYOUT, sel, NULL); });
                if (TRLX_SOK != st) {
                    fail("select layout", st);
                }
            } else {
                setPicture(chs[c].h, sd ? 720u : 1280u, sd ? 480u : 720u);
            }
            pitch = static_cast<JorvDdrv_InstObj *>(chs[c].h)->scanFmt.pitch[0];
        }
        for (UInt32 l = 0; l < kListsPerChannel; l++) {
            TRLX_FrameList *list = sim::host::allocRecord<TRLX_FrameList>();
            for (UInt32 w = 0; w < windows; w++, k++) {
                TRLX_Frame *f = sim::host::allocRecord<TRLX_Frame>();
                UInt8 *luma = base + 64u * k;
                f->addr[0][0] = luma;
                if (!grpx) {
                    f->addr[0][1] = luma + 1280u * 720u / 2u;
                    f->addr[1][0] = luma + pitch;
                    f->addr[1][1] = luma + 1280u * 720u / 2u + pitch;
                }
                list->frames[w] = f;
            }
            if (grpxPrint && (1u == (l & 1u))) {
                /* Every region changed at run time, the last to a pitch off
                 * the bus word: the period applies the others, refuses the
                 * last and prints why, and puts the regions back. */
                for (UInt32 w = 0; w < windows; w++) {
                    auto *rt = sim::host::allocRecord<Jorv_GrpxRtParams>();
                    *rt = gGrpxParams->gParams[w];
                    if (w + 1u == windows) {
                        rt->pitch[0] += 8u;
                    }
                    list->frames[w]->perFrameCfg = rt;
                }
            }
            list->numFrames = (mosaicShort && (1u == (l & 1u))) ? windows - 1u : windows;
            chs[c].lists.push_back(list);
        }
        queueAll(chs[c]);
    }
    for (Channel &c : chs) {
        st = inTask([&] { return c.ops->control(c.h, TRLX_CMD_START, NULL, NULL); });
        if (TRLX_SOK != st) {
            fail("start", st);
        }
    }
    /* Periods of the HDMI list (list number of its first client). */
    const DcClientHandle firstDc = grpx ? static_cast<JorvDdrv_GrpxInstObj *>(chs[0].h)->dcHandle
                                        : static_cast<JorvDdrv_InstObj *>(chs[0].h)->dcHandle;
    const UInt32 hdmiList = firstDc->dlmHandle->listObj->listNum;
    const UInt32 done0 = gDone;
    UInt32 seen = 0;
    UInt32 recycled = 0;
    while (seen < periods) {
        const size_t before = sim::vpdma().scanOutOf(hdmiList).size();
        const bool next = sim::runUntil([&] { return sim::vpdma().scanOutOf(hdmiList).size() > before; }, 100u);
        if (!next) {
            fail("the list stopped");
        }
        seen++;
        for (Channel &c : chs) {
            const UInt32 n = recycle(c);
            recycled += n;
            /* The plane's first periods fill both sets; from then on each
             * one shows the next list and hands back one (a refused list
             * comes back at a period of its own). */
            if (grpx && !grpxPrint && (seen > 2u) && (1u != n)) {
                fprintf(stderr, "display_bench: period %u handed back %u lists\n", static_cast<unsigned>(seen),
                        static_cast<unsigned>(n));
                fail("a graphics period did not complete one list");
            }
        }
    }
    if (grpx) {
        printf("display_bench: graphics plane 0, %u region(s): %u lists completed\n",
               static_cast<unsigned>(grpxRegions), static_cast<unsigned>(recycled));
    } else {
        for (Channel &c : chs) {
            const JorvDdrv_InstObj *o = static_cast<JorvDdrv_InstObj *>(c.h);
            printf("display_bench: instance %u: %u lists completed\n", static_cast<unsigned>(o->drvInstId),
                   static_cast<unsigned>(o->dequeueCount));
        }
    }
    reportStretches("display_bench");
    printf("display_bench: %u channel(s), %u HDMI periods, %u completions, tick %u\n", static_cast<unsigned>(numCh),
           static_cast<unsigned>(seen), static_cast<unsigned>(gDone - done0), static_cast<unsigned>(sim::ticks()));
    return 0;
}
