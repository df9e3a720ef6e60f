/*
 * Counted runs of the path cores' per-frame operations (not a test): the
 * core is initialised and one channel configured and programmed, then one
 * operation runs a fixed number of times. tools/bench-cores.sh runs each
 * mode under callgrind twice (count and twice count) and reports the
 * firmware instructions per call.
 *
 *   core_bench <mode> [count]      core_bench list
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "hal/vpdma/jorvhal_vpdmaMosaic.h"
#include "core/src/jcore_bp.h"
#include "core/src/jcore_dei.h"
#include "core/src/jcore_dwp.h"
#include "core/src/jcore_sec.h"
#include "core/src/jcore_swp.h"
#include "hal/src/jorvhal_chrus.h"
#include "hal/src/jorvhal_dei.h"
#include "hal/src/jorvhal_sc.h"
#include "sim/soc/proc_models.h"
#include "jorv_platform.h"
#include "platforms/src/jorv_platformCommon.h"
#include "sim/core/sim.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

alignas(16) UInt8 gDesc[32u * 8u];
// Pieces of this array, 16 bytes apart, serve as plane addresses. No pixel is read or written in
// this file, so it need not be as large as a picture.
alignas(16) UInt8 gBuf[64];

// Ends the whole process with status 1, also when called from inside a simulated task, so a failed
// step cannot pass for a finished run.
void fail(const char *what, Int32 status)
{
    fprintf(stderr, "core_bench: %s failed (%d)\n", what, static_cast<int>(status));
    exit(1);
}

// Wraps the measured calls as well as the setup, so its single compare is part of each loop pass.
void check(const char *what, Int32 status)
{
    if (JORV_SOK != status) {
        fail(what, status);
    }
}

const Jcore_BpInitParams kBpInit[JCORE_BP_NUM_INST] = {
    {0u, 4u, JORVHAL_VPDMA_CHANNEL_BP0, JORVHAL_VPDMA_PATH_BP0},
    {1u, 4u, JORVHAL_VPDMA_CHANNEL_BP1, JORVHAL_VPDMA_PATH_BP1},
};

/* A display-mode bypass channel, 720 x 480 in a 720 x 480 frame, one set. */
struct BpSetup {
    Jcore_Handle h = NULL;
    Jcore_DescMem mem = {};
    BpSetup()
    {
        (void)JorvUtils_init(NULL);
        check("Jcore_bpInit", Jcore_bpInit(JCORE_BP_NUM_INST, kBpInit));
        (void)sim::runInTask([&] { h = JcoreBpCoreOps.open(0u, JCORE_OPMODE_DISPLAY, 1u, FALSE); });
        // h starts as NULL and the result of runInTask is dropped, so this one test catches both
        // an open that failed and a task that never got to it.
        if (NULL == h) {
            fail("open", -1);
        }
        Jcore_Format f = {};
        f.frameWidth = 720u;
        f.frameHeight = 480u;
        f.secScanFmt = TRLX_SF_PROGRESSIVE;
        // The picture is 640 wide in a 720-wide frame, which leaves 80 pixels to move it sideways.
        // bp-updateRtMem uses 16 of them: 16 + 640 = 656, still inside the frame. The pitch is 640
        // x 2 bytes.
        f.fmt.width = 640u;
        f.fmt.height = 480u;
        f.fmt.pitch[0] = 1280u;
        f.fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
        f.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
        check("setFormat", JcoreBpCoreOps.setFormat(h, 0u, &f));
        // mem holds pointers into the file-wide array, not storage of its own, so two setups alive
        // at once would write the same descriptors.
        mem.inDataDesc[0] = &gDesc[0];
        mem.multiWinDataDesc[0] = &gDesc[32];
        mem.multiWinDataDesc[1] = &gDesc[64];
        check("programDesc", JcoreBpCoreOps.programDesc(h, 0u, 0u, &mem));
    }
};

/* A memory-mode deinterlacing channel on the primary path (720 x 240
 * fields, YUV 4:2:2 semi-planar, scaler in use), one set with overlays. */
alignas(16) UInt8 gDeiDesc[32u * 24u];
alignas(16) UInt32 gDeiShadow[1024];
alignas(16) UInt32 gDeiNonShadow[64];
alignas(16) UInt8 gCtxBuf[8][16];

// The steps build on each other: the HAL modules are initialised, their handles opened into the
// init table, the core initialised from that table, and then the channel opened, given its
// parameters and programmed. The object keeps h and mem for the measured calls.
struct DeiSetup {
    Jcore_Handle h = NULL;
    Jcore_DescMem mem = {};
    explicit DeiSetup(Jcore_OpMode mode = JCORE_OPMODE_MEMORY, UInt32 bypass = FALSE)
    {
        (void)sim::procModels();
        (void)JorvUtils_init(NULL);
        (void)sim::runInTask([] {
            (void)JorvHal_scInit(NULL);
            (void)JorvHal_chrusInit(NULL);
            (void)JorvHal_deiInit(NULL);
        });
        const JorvHal_VpdmaChannel na = JORVHAL_VPDMA_CHANNEL_INVALID;
        Jcore_DeiInitParams t[JCORE_DEI_NUM_INST] = {
            {0u, 4u, FALSE,
             {JORVHAL_VPDMA_CHANNEL_PRI_FLD1_LUMA, JORVHAL_VPDMA_CHANNEL_PRI_FLD1_CHROMA,
              JORVHAL_VPDMA_CHANNEL_PRI_FLD2_LUMA, JORVHAL_VPDMA_CHANNEL_PRI_FLD2_CHROMA, na, na,
              JORVHAL_VPDMA_CHANNEL_PRI_MV0, na, na, JORVHAL_VPDMA_CHANNEL_PRI_LUMA, JORVHAL_VPDMA_CHANNEL_PRI_CHROMA,
              na, na, na, na, JORVHAL_VPDMA_CHANNEL_PRI_MV_OUT, na},
             {}, JORVHAL_VPDMA_PATH_PRI},
            {1u, 0u, FALSE, {}, {}, JORVHAL_VPDMA_PATH_AUX},
        };
        // The empty braces above leave zeros in the second instance's channel slots, so the
        // invalid marker is written into each one explicitly.
        for (UInt32 s = 0u; s < JCORE_DEI_NUM_DESC; s++) {
            t[1].vpdmaCh[s] = na;
        }
        // The index is the slot the core expects the handle in, so these lines cannot be packed
        // together: slot 3 is skipped and stays zero from the initialiser.
        t[0].halHandle[0] = JorvHal_chrusOpen(0u);
        t[0].halHandle[1] = JorvHal_chrusOpen(4u);
        t[0].halHandle[2] = JorvHal_chrusOpen(5u);
        t[0].halHandle[4] = JorvHal_deiOpen(0u);
        t[0].halHandle[5] = JorvHal_scOpen(0u);
        check("Jcore_deiInit", Jcore_deiInit(JCORE_DEI_NUM_INST, t));
        (void)sim::runInTask([&] { h = DeiCoreOps.open(0u, mode, 1u, FALSE); });
        if (NULL == h) {
            fail("open", -1);
        }
        Jcore_DeiParams p = {};
        p.frameWidth = 720u;
        p.frameHeight = 240u;
        p.secScanFmt = TRLX_SF_PROGRESSIVE;
        p.fmt.width = 720u;
        p.fmt.height = 240u;
        p.fmt.pitch[0] = 720u;
        p.fmt.pitch[1] = 720u;
        p.fmt.dataFormat = TRLX_DF_YUV422SP_UV;
        p.fmt.scanFormat = TRLX_SF_INTERLACED;
        p.deiCfg.bypass = bypass;
        p.deiCfg.inpMode = JORV_DEI_EDIMODE_LUMA_CHROMA;
        p.deiCfg.tempInpEnable = TRUE;
        p.deiCfg.tempInpChromaEnable = TRUE;
        p.cropCfg.cropWidth = 720u;
        // A field of 240 lines becomes 480 lines once deinterlaced, which is why the crop and the
        // target are 480 high while the input is 240.
        p.cropCfg.cropHeight = 480u;
        p.tarWidth = 720u;
        p.tarHeight = 480u;
        // Only the input height and scan format differ here. The 720 x 480 crop and target set
        // above already fit a progressive picture of 480 lines.
        if (JCORE_OPMODE_DISPLAY == mode) {
            /* A progressive 720 x 480 picture on the display path. */
            p.frameHeight = 480u;
            p.fmt.height = 480u;
            p.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
        }
        check("setParams", DeiCoreOps.setParams(h, 0u, &p));
        // The second bound keeps the inbound descriptors within the first 16 places of gDeiDesc,
        // whatever JCORE_MAX_IN_DESC is; the outbound ones start right behind.
        for (UInt32 i = 0u; i < JCORE_MAX_IN_DESC && i < 16u; i++) {
            mem.inDataDesc[i] = &gDeiDesc[32u * i];
        }
        // Outbound descriptors take places 16 to 19 and the window ones 20 to 23, the last of the
        // array's 24.
        for (UInt32 i = 0u; i < 4u; i++) {
            mem.outDataDesc[i] = &gDeiDesc[32u * (16u + i)];
            mem.multiWinDataDesc[i] = &gDeiDesc[32u * (20u + i)];
        }
        mem.shadowOvlyMem = gDeiShadow;
        mem.nonShadowOvlyMem = gDeiNonShadow;
        check("programDesc", DeiCoreOps.programDesc(h, 0u, 0u, &mem));
        check("programReg", DeiCoreOps.programReg(h, 0u, &mem));
    }
};

// Takes other formats than YUYV too: df decides the first pitch. A width of 720 gives 1440 for
// YUYV, at 2 bytes a pixel, and 720 otherwise. The second pitch is w in both cases, as a
// semi-planar chroma line is as long in bytes as a luma line.
Jcore_Format yuyvFormat(UInt32 w, UInt32 h, UInt32 df)
{
    Jcore_Format f = {};
    f.frameWidth = w;
    f.frameHeight = h;
    f.secScanFmt = TRLX_SF_PROGRESSIVE;
    f.fmt.width = w;
    f.fmt.height = h;
    f.fmt.dataFormat = df;
    f.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
    f.fmt.pitch[0] = (TRLX_DF_YUV422I_YUYV == df) ? 2u * w : w;
    f.fmt.pitch[1] = w;
    return f;
}

/* One memory-mode channel of the core, formatted and programmed. */
struct OtherSetup {
    // Has no initial value; the constructor's branch on the core's name sets it before its first
    // use.
    const Jcore_Ops *ops;
    Jcore_Handle h = NULL;
    Jcore_DescMem mem = {};
    // Any name other than "sec" or "swp" selects the dwp core, so a misspelt name is not reported.
    explicit OtherSetup(const char *core)
    {
        (void)sim::procModels();
        (void)JorvUtils_init(NULL);
        (void)sim::runInTask([] {
            (void)JorvHal_scInit(NULL);
            (void)JorvHal_chrusInit(NULL);
        });
        // Inbound, outbound and window descriptors start at places 0, 8 and 16 of gDeiDesc, four
        // of each, so the groups never overlap. The array is shared with DeiSetup, so only one of
        // the two setups may be in use at a time.
        for (UInt32 i = 0u; i < 4u; i++) {
            mem.inDataDesc[i] = &gDeiDesc[32u * i];
            mem.outDataDesc[i] = &gDeiDesc[32u * (8u + i)];
            mem.multiWinDataDesc[i] = &gDeiDesc[32u * (16u + i)];
        }
        mem.shadowOvlyMem = gDeiShadow;
        mem.nonShadowOvlyMem = gDeiNonShadow;
        Jcore_Format f = yuyvFormat(720u, 480u, TRLX_DF_YUV422I_YUYV);
        if (0 == strcmp(core, "sec")) {
            const Jcore_SecInitParams t = {0u, {JORVHAL_VPDMA_CHANNEL_SEC0_LUMA, JORVHAL_VPDMA_CHANNEL_SEC0_CHROMA},
                                           4u, JorvHal_chrusOpen(2u), JORVHAL_JORV_CLKC_SEC0, JORVHAL_VPDMA_PATH_SEC0};
            (void)sim::runInTask([&] { check("Jcore_secInit", Jcore_secInit(1u, &t)); });
            ops = &SecCoreOps;
            // Replaces the YUYV format chosen above with a semi-planar one, so both pitches become
            // 720.
            f = yuyvFormat(720u, 480u, TRLX_DF_YUV420SP_UV);
        } else if (0 == strcmp(core, "swp")) {
            const Jcore_SwpInitParams t = {0u, JORVHAL_VPDMA_CHANNEL_WB2, 4u, JorvHal_scOpen(4u)};
            (void)sim::runInTask([&] { check("Jcore_swpInit", Jcore_swpInit(1u, &t)); });
            ops = &SwpCoreOps;
        } else {
            const Jcore_DwpInitParams t = {0u, 4u, JORVHAL_VPDMA_CHANNEL_WB0};
            check("Jcore_dwpInit", Jcore_dwpInit(1u, &t));
            ops = &DwpCoreOps;
        }
        (void)sim::runInTask([&] { h = ops->open(0u, JCORE_OPMODE_MEMORY, 1u, FALSE); });
        if (NULL == h) {
            fail("open", -1);
        }
        // This core alone is also given a source size: 1280 x 720, uncropped, against the 720 x
        // 480 of f.
        if (&SwpCoreOps == ops) {
            Jcore_SwpParams p = {};
            p.srcWidth = 1280u;
            p.srcHeight = 720u;
            p.srcCropCfg.cropWidth = 1280u;
            p.srcCropCfg.cropHeight = 720u;
            check("setParams", ops->setParams(h, 0u, &p));
        }
        check("setFormat", ops->setFormat(h, 0u, &f));
        check("programDesc", ops->programDesc(h, 0u, 0u, &mem));
        check("programReg", ops->programReg(h, 0u, &mem));
    }
};

// The setup runs inside the counted program too. It costs the same for any n, so the difference
// between a run of n and one of 2n is n update calls.
void updateDescRun(const char *core, UInt32 n)
{
    OtherSetup s(core);
    TRLX_Frame frame = {};
    frame.addr[0][0] = gBuf;
    frame.addr[0][1] = &gBuf[16];
    frame.addr[1][0] = &gBuf[32];
    frame.addr[1][1] = &gBuf[48];
    for (UInt32 i = 0; i < n; i++) {
        // The last argument alternates 0, 1, 0, 1. Both rows of frame.addr are filled above, so
        // either value finds valid addresses.
        check("updateDesc", s.ops->updateDesc(s.h, &s.mem, &frame, i & 1u));
    }
}

/* A mosaic layout of the core on channel 0 of handle h, programmed into a
 * set of its own, and a frame list with one frame per window. */
alignas(16) UInt8 gMosaicDesc[32u * 160u];
alignas(16) UInt8 gWinBuf[64][16];
TRLX_Frame gWinFrames[64];

// Expects a channel that is already open and formatted. wins may hold at most 64 entries, the size
// of gWinBuf and gWinFrames, and nothing checks this; the 8 x 8 grid uses them up exactly.
struct MosaicRun {
    Jcore_DescMem mem = {};
    TRLX_FrameList list = {};
    UInt32 id = 0u;
    MosaicRun(const Jcore_Ops &ops, Jcore_Handle h, const std::vector<Jorv_WinFormat> &wins)
    {
        (void)sim::runInTask([] {
            (void)JorvHal_vpdmaInitMosaic();
            (void)Jrm_init(NULL);
        });
        const Jorv_MultiWinParams mw = {0u, static_cast<UInt32>(wins.size()), wins.data()};
        // Starts as a failure, so a task that never reached createLayout is reported by the check
        // below. The id that call returns must accompany the later programDesc and updateMultiDesc
        // calls.
        Int32 r = -1;
        (void)sim::runInTask([&] { r = ops.createLayout(h, 0u, &mw, &id); });
        check("createLayout", r);
        for (UInt32 i = 0u; i < JCORE_MAX_IN_DESC; i++) {
            mem.inDataDesc[i] = &gMosaicDesc[32u * i];
        }
        // The first 32 places of gMosaicDesc are for inbound descriptors, which holds as long as
        // JCORE_MAX_IN_DESC is at most 32. The second bound stops at place 159, so up to 128
        // window descriptors fit.
        for (UInt32 i = 0u; i < JCORE_MAX_MULTI_WIN_DESC && (32u + i) < 160u; i++) {
            mem.multiWinDataDesc[i] = &gMosaicDesc[32u * (32u + i)];
        }
        mem.shadowOvlyMem = gDeiShadow;
        check("programDesc", ops.programDesc(h, 0u, id, &mem));
        for (UInt32 w = 0u; w < wins.size(); w++) {
            gWinFrames[w] = TRLX_Frame();
            // Both planes of a window share one 16-byte buffer, but each window has its own, so
            // the addresses differ from window to window.
            gWinFrames[w].addr[0][0] = gWinBuf[w];
            gWinFrames[w].addr[0][1] = gWinBuf[w];
            list.frames[w] = &gWinFrames[w];
        }
        list.numFrames = static_cast<UInt32>(wins.size());
    }
};

// Windows come out row by row, so window r x cols + c is at column c of row r. With 2 x 2 windows
// of 352 x 240, index 2 is row 1, column 0, and starts at (0, 240).
std::vector<Jorv_WinFormat> mosaicGrid(UInt32 cols, UInt32 rows, UInt32 w, UInt32 h, UInt32 pitch)
{
    std::vector<Jorv_WinFormat> v;
    for (UInt32 r = 0; r < rows; r++) {
        for (UInt32 c = 0; c < cols; c++) {
            Jorv_WinFormat f = {};
            f.winStartX = c * w;
            f.winStartY = r * h;
            f.winWidth = w;
            f.winHeight = h;
            f.pitch[0] = pitch;
            f.pitch[1] = pitch;
            v.push_back(f);
        }
    }
    return v;
}

// run does the setup as well as the loop, and its argument is the number of passes. The name is
// what the command line must match exactly.
struct Mode {
    const char *name;
    std::function<void(UInt32)> run;
};

// Built on the first call and kept. The lambdas set up a core only when run, so listing the names
// initialises none.
const std::vector<Mode> &modes()
{
    static const std::vector<Mode> m = {
        {"bp-updateDesc",
         [](UInt32 n) {
             BpSetup s;
             TRLX_Frame frame = {};
             frame.addr[0][0] = gBuf;
             frame.addr[1][0] = &gBuf[16];
             for (UInt32 i = 0; i < n; i++) {
                 check("updateDesc", JcoreBpCoreOps.updateDesc(s.h, &s.mem, &frame, i & 1u));
             }
         }},
        {"bp-updateRtMem",
         [](UInt32 n) {
             BpSetup s;
             Jorv_PosConfig pos = {0u, 0u};
             Jcore_BpRtParams rt = {NULL, &pos};
             for (UInt32 i = 0; i < n; i++) {
                 // rt points at pos, so changing startX here is enough. It swings between 0 and
                 // 16, so each call brings a position different from the last one.
                 pos.startX = (i & 1u) * 16u;
                 check("updateRtMem", JcoreBpCoreOps.updateRtMem(s.h, &s.mem, 0u, &rt, 0u));
             }
         }},
        {"dei-request",
         [](UInt32 n) {
             DeiSetup s;
             TRLX_Frame frame = {};
             frame.addr[0][0] = gBuf;
             frame.addr[0][1] = &gBuf[16];
             Jcore_DeiUpdateContext ctx = {};
             // Field f takes buffers 2f and 2f + 1, so the two fields use 0 to 3, and the lines
             // below use 4 and 5. No two context addresses are the same.
             for (UInt32 f = 0u; f < 2u; f++) {
                 ctx.prevInBuf[f][0] = gCtxBuf[2u * f];
                 ctx.prevInBuf[f][1] = gCtxBuf[2u * f + 1u];
             }
             ctx.mvInBuf[0] = gCtxBuf[4];
             ctx.mvOutBuf = gCtxBuf[5];
             for (UInt32 i = 0; i < n; i++) {
                 check("updateDesc", DeiCoreOps.updateDesc(s.h, &s.mem, &frame, i & 1u));
                 check("updateContext", DeiCoreOps.updateContext(s.h, 0u, &s.mem, &ctx));
                 // One pass is three core calls, so the figure for this mode covers all of them.
                 // The first two passes hand updateMode 0 and 1 and later ones 2; with a count of
                 // at least 2, doubling it adds only passes of the last kind.
                 check("updateMode", DeiCoreOps.updateMode(s.h, 0u, &s.mem, (i < 2u) ? i : 2u));
             }
         }},
        {"dei-updateRtMem",
         [](UInt32 n) {
             DeiSetup s;
             Jorv_PosConfig pos = {0u, 0u};
             // Only the position is supplied; the other pointers are NULL. Unlike in
             // bp-updateRtMem, it keeps the same value from call to call.
             Jcore_DeiRtParams rt = {NULL, &pos, NULL, NULL, NULL, NULL};
             for (UInt32 i = 0; i < n; i++) {
                 check("updateRtMem", DeiCoreOps.updateRtMem(s.h, &s.mem, 0u, &rt, 0u));
             }
         }},
        {"sec-updateDesc", [](UInt32 n) { updateDescRun("sec", n); }},
        {"swp-updateDesc", [](UInt32 n) { updateDescRun("swp", n); }},
        {"dwp-updateDesc", [](UInt32 n) { updateDescRun("dwp", n); }},
        {"swp-updateRtMem",
         [](UInt32 n) {
             OtherSetup s("swp");
             // The pitch of 1440 is 720 pixels of 2 bytes, the same output size and pitch the
             // setup already programmed.
             Jorv_FrameParams out = {720u, 480u, {1440u, 0u, 0u}, 0u};
             Jcore_SwpRtParams rt = {NULL, &out, NULL, NULL};
             for (UInt32 i = 0; i < n; i++) {
                 check("updateRtMem", s.ops->updateRtMem(s.h, &s.mem, 0u, &rt, 0u));
             }
         }},
        {"dwp-updateRtMem",
         [](UInt32 n) {
             OtherSetup s("dwp");
             Jorv_FrameParams out = {720u, 480u, {1440u, 0u, 0u}, 0u};
             Jcore_DwpRtParams rt = {&out};
             for (UInt32 i = 0; i < n; i++) {
                 check("updateRtMem", s.ops->updateRtMem(s.h, &s.mem, 0u, &rt, 0u));
             }
         }},
        {"bp-updateMultiDesc-64",
         [](UInt32 n) {
             BpSetup s;
             /* 8 x 8 windows of 80 x 60 in a 640 x 480 frame. */
             Jcore_Format f = {};
             f.frameWidth = 640u;
             f.frameHeight = 480u;
             f.secScanFmt = TRLX_SF_PROGRESSIVE;
             f.fmt.width = 640u;
             f.fmt.height = 480u;
             f.fmt.pitch[0] = 1280u;
             f.fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
             f.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
             // Replaces the 720-wide frame of BpSetup before the layout is made, so that the grid
             // fills it exactly: 8 x 80 = 640 and 8 x 60 = 480. The window pitch of 160 is 80
             // pixels of 2 bytes.
             check("setFormat", JcoreBpCoreOps.setFormat(s.h, 0u, &f));
             MosaicRun m(JcoreBpCoreOps, s.h, mosaicGrid(8u, 8u, 80u, 60u, 160u));
             UInt32 used = 0u;
             for (UInt32 i = 0; i < n; i++) {
                 check("updateMultiDesc", JcoreBpCoreOps.updateMultiDesc(s.h, m.id, &m.mem, &m.list, 0u, 0u, &used));
             }
         }},
        {"dei-updateMultiDesc-2x2",
         [](UInt32 n) {
             // Display mode with the deinterlacer bypassed gives a progressive 720 x 480 frame.
             // The grid covers 704 x 480 of it, and the pitch of 352 is one byte a pixel, as fits
             // the semi-planar format.
             DeiSetup s(JCORE_OPMODE_DISPLAY, TRUE);
             Jcore_Handle h = s.h;
             MosaicRun m(DeiCoreOps, h, mosaicGrid(2u, 2u, 352u, 240u, 352u));
             UInt32 used = 0u;
             for (UInt32 i = 0; i < n; i++) {
                 check("updateMultiDesc", DeiCoreOps.updateMultiDesc(h, m.id, &m.mem, &m.list, 0u, 0u, &used));
             }
         }},
    };
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    sim::powerOnReset();
    sim::vpdma();
    gPlatformCommonObj.cpuRev = JORV_PLATFORM_CPU_REV_2_1;
    // The HAL keeps its own copy of the revision, so it is set along with the platform's, before a
    // mode programs its first descriptor.
    gJorvHal_vpdmaCpuRev = static_cast<UInt32>(gPlatformCommonObj.cpuRev);
    if (argc < 2 || 0 == strcmp(argv[1], "list")) {
        for (const Mode &m : modes()) {
            printf("%s\n", m.name);
        }
        return 0;
    }
    // The count is read as decimal. Text that is no number gives 0, and the mode then does its
    // setup and no measured call.
    const UInt32 count = (argc > 2) ? static_cast<UInt32>(strtoul(argv[2], NULL, 10)) : 1000u;
    // The first match runs and ends the program, so one process measures one mode and a repeated
    // name would hide the later entry.
    for (const Mode &m : modes()) {
        if (0 == strcmp(argv[1], m.name)) {
            m.run(count);
            return 0;
        }
    }
    fprintf(stderr, "core_bench: unknown mode %s\n", argv[1]);
    return 1;
}
