/*
 * Counted run of the display list manager's per-frame work: a list on the
 * HDMI encoder (1080P60 frame clock) with no-op clients runs a fixed number
 * of send interrupts, each from the event manager's dispatch to the list's
 * release.
 *
 *   dlm_bench [si1|si14|rewrite] [sendInterrupts]
 *
 * si1, si14: 1 or 14 started clients with one block each and a callback that
 * does nothing; rewrite: one client, and before every send interrupt the
 * idle set's queue holds 71 reload rewrites (the largest queue a set may
 * carry). tools/bench-dlm.sh runs it under callgrind over two run lengths.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "drivers/display/src/jorv_dlm.h"
#include "hal/src/jorvhal_hdvenc.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/soc/frame_clock.h"
#include "sim/soc/intc_model.h"
#include "sim/core/sim.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

constexpr UInt8 LIST = 1u;
constexpr UInt32 BLOCK = 48u;

Int32 noop(UInt32, UInt32, Ptr) { return 0; }

void fail(const char *what)
{
    fprintf(stderr, "dlm_bench: %s\n", what);
    exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "si1";
    const UInt32 count = argc > 2 ? static_cast<UInt32>(strtoul(argv[2], nullptr, 0)) : 1000u;
    const UInt32 numClients = (strcmp(mode, "si14") == 0) ? DLM_NUM_CLIENTS : 1u;
    const bool rewrite = strcmp(mode, "rewrite") == 0;

    sim::powerOnReset();
    sim::vpdma();
    sim::jorvTop();
    sim::intc();
    sim::vencModels();
    sim::frameClocks();
    sim::vpdma().setFirmwareRunning(true);

    static JorvDlm_Handle clients[DLM_NUM_CLIENTS];
    static Ptr mem;
    JorvDlm_List *list = nullptr;
    bool ok = sim::runInTask([&] {
        static constexpr JorvHal_HdVencInstParams hd[1] = {
            {DC_HDVENC_HDMI_HANDLE_IDX, JORVHAL_HDVENC_HDMI_BASE_ADDRESS, 0u, {0u}}};
        if (JorvUtils_init(NULL) != 0 || Jrm_init(NULL) != 0 || Jem_init(NULL) != 0 || JorvDlm_init() != 0 ||
            JorvHal_jorvInit(NULL) != 0) {
            fail("init");
        }
        JorvHal_hdvencInit(1u, hd);
        JorvHal_Handle hdmi = JorvHal_hdvencOpen(DC_HDVENC_HDMI_HANDLE_IDX);
        Jorv_DcModeInfo m = {};
        m.vencId = JORV_DC_VENC_HDMI;
        m.mInfo.standard = TRLX_STD_1080P_60;
        if (hdmi == NULL || JorvHal_hdVencSetMode(hdmi, &m) != 0 || JorvHal_hdvencStartVenc(hdmi) != 0) {
            fail("encoder");
        }
        JorvHal_vpdmaSetFrameStartEvent(JORVHAL_VPDMA_CHANNEL_WB0, JORVHAL_VPDMA_FSEVENT_HDMI_FID,
                                        JORVHAL_VPDMA_LM_0, NULL, 0u);
        (void)JorvHal_jorvClkcVencEnable(1u, TRUE);

        mem = JorvUtils_allocDescMem(DLM_NUM_CLIENTS * 2u * BLOCK, 16u);
        for (UInt32 c = 0; c < numClients; c++) {
            clients[c] = JorvDlm_register(DLM_CT_BP0, FALSE, noop, NULL);
            JorvDlm_DescInfo d = {};
            for (UInt32 s = 0; s < 2u; s++) {
                UInt8 *b = static_cast<UInt8 *>(mem) + (c * 2u + s) * BLOCK;
                JorvHal_vpdmaCreateDummyDesc(b);
                JorvHal_vpdmaCreateDummyDesc(b + 16u);
                d.descAddr[s][0] = b;
                d.descSize[s][0] = BLOCK;
                d.rldDescAddr[s][0] = b + 32u;
            }
            if (clients[c] == NULL || JorvDlm_setDescMem(clients[c], &d) != 0) {
                fail("client");
            }
        }
        for (UInt32 first = 0; first < numClients; first += 4u) {
            JorvDlm_Request r = {};
            r.numStart = (numClients - first < 4u) ? numClients - first : 4u;
            for (UInt32 i = 0; i < r.numStart; i++) {
                r.startClients[i] = clients[first + i];
            }
            r.listNum = LIST;
            r.lmfid = 0u;
            r.socChNum = JORVHAL_VPDMA_CHANNEL_WB0;
            if (JorvDlm_startStopClients(&r) != 0) {
                fail("start");
            }
            /* The next request only once this one reached the hardware. */
            while (clients[first]->listObj->totalUpdates != 0u) {
                Task_sleep(1u);
            }
        }
        list = clients[0]->listObj;
    });
    if (!ok || list == nullptr) {
        fail("set-up");
    }

    UInt32 sis = 0;
    const UInt32 target = static_cast<UInt32>(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size());
    while (sis < count) {
        if (rewrite && list->totalUpdates == 0u) {
            /* 71 rewrites per set, each to the reload it already holds. */
            for (UInt32 s = 0; s < 2u; s++) {
                for (UInt32 i = 0; i < DLM_MAX_UPDATES - 1u; i++) {
                    list->updateRldDesc[s][i] = clients[0]->descNode[s][0].nodeRldDesc;
                    list->updateRldAddr[s][i] = list->listCtrlNode[s][0].nodeAddr;
                    list->updateRldSize[s][i] = list->listCtrlNode[s][0].nodeSize;
                }
                list->numUpdates[s] = DLM_MAX_UPDATES - 1u;
            }
            list->totalUpdates = 2u * (DLM_MAX_UPDATES - 1u);
        }
        const UInt32 before = static_cast<UInt32>(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size());
        if (!sim::runUntil([&] { return sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size() > before; },
                           100u)) {
            fail("the list stopped");
        }
        sis = static_cast<UInt32>(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size()) - target;
    }
    printf("%s: %u send interrupts, %u clients, tick %u\n", mode, sis, numClients, sim::ticks());
    return 0;
}
