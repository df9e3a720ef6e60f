/*
 * jorvex-sim scenario "dei": the host opens the memory-to-memory
 * deinterlacer (driver 0x202) on instance 2 with the VIP scaler, reads the
 * create status, is refused a second instance of the same path, and closes
 * the channel; then it deinterlaces four fields on instance 0 (motion-vector
 * buffers lent, each output checked against the path model's rule, the
 * first field back with the fourth), stops, collects the held fields, takes
 * the buffers back and closes.
 */
#include <string.h>

#include <string>
#include <vector>

#include "jorv_m2mDei.h"
#include "sim/core/sim.h"
#include "sim/host/dei_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/program/simulator.h"
#include "sim/soc/dei_path_model.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

// Runs for every scenario, since the options are ignored. VPDMA lists from 4 upwards are switched
// to memory-to-memory mode; lists 0 to 3 keep the mode they had.
void deiModelsHook(const jsim::Options &)
{
    (void)sim::procModels();
    (void)sim::deiPath();
    for (UInt32 n = 4; n < sim::VpdmaModel::NUM_LISTS; n++) {
        sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
    }
}

// Registers the hook as a side effect of static initialisation.
const bool gDeiHook = jsim::registerBootHook(deiModelsHook);

/* Four fields through instance 0; the number of failed checks. */
int runFields(sim::HostClient &host)
{
    // Input fields are 64 pixels by 16 lines. Output frames have twice the lines, 32, because a
    // deinterlacer makes a full frame out of each field.
    constexpr UInt32 kW = 64u, kLines = 16u;
    int failures = 0;
    sim::HostClient::Channel ch = sim::deiHostOpen(host, 0u, 1u, {sim::deiHostChannel(0u, kW, kLines, true)}, 0u);
    // Without a handle nothing below can run, so a refused open counts as a single failure.
    if (nullptr == ch.handle) {
        jsim::say("host", "instance 0 refused");
        return 1;
    }
    Int32 st = -99;
    // The lent motion-vector buffers are remembered in mv, because the same record is used to take
    // them back after the stop.
    Jorv_DeiCtxBuf *mv = sim::deiHostLend(host, ch, 0u, &st);
    failures += (TRLX_SOK == st) ? 0 : 1;
    auto *back = static_cast<TRLX_ProcessList *>(sim::host::alloc(sizeof(TRLX_ProcessList), 32));
    // Requests stay in this vector until the function ends: the fourth round compares its aged
    // field with the field of the first request.
    std::vector<sim::DeiHostRequest> reqs;
    for (UInt32 k = 0; k < 4u; k++) {
        // The field id alternates 0, 1, 0, 1 with k, as in an interlaced stream.
        reqs.push_back(sim::deiHostRequest(1u, {0u}, kW, kLines, 2u * kLines, k % 2u, k));
        st = host.processFrames(ch, reqs[k].pl);
        jsim::run(10u);
        // Exactly one completion must be pending. It is cleared in the same expression, so the
        // next round again starts from none.
        const bool completed = (1u == host.completions(ch.event).size()) && host.clearCompletion(ch.event);
        memset(back, 0, sizeof(*back));
        const Int32 got = host.getProcessedFrames(ch, back, 0u);
        // Expected output, 128 bytes per line by 32 lines, or 4096 bytes. The path model's own
        // rule computes it from the input field, and the driver's output must match byte for byte.
        std::vector<UInt8> ref(2u * kW * 2u * kLines, 0u);
        sim::DeiPathModel::writeBack(static_cast<const UInt8 *>(reqs[k].fields[0]->addr[0][0]), 2u * kW, kW, kLines,
                                     true, ref.data(), 2u * kW, 2u * kLines);
        const bool same = (0 == memcmp(ref.data(), reqs[k].outs[0]->frames[0]->addr[0][0], ref.size()));
        const TRLX_Frame *aged = reqs[k].in->frames[0];
        // The driver holds on to three fields. Requests 0 to 2 therefore get no field back, and
        // request 3 returns field 0 in its input list.
        const bool agedOk = (3u == k) ? (aged == reqs[0].fields[0]) : (nullptr == aged);
        jsim::say("host", "field %u (fid %u): process %d, collected %d, output %s, aged field %s", k, k % 2u,
                  static_cast<int>(st), static_cast<int>(got), same ? "as the rule" : "DIFFERS",
                  (nullptr == aged) ? "none" : "field 0");
        failures += ((TRLX_SOK == st) && completed && (TRLX_SOK == got) && same && agedOk) ? 0 : 1;
    }
    // Clean-up order matters: stop first, then collect the held fields, take back the lent buffers
    // and only then delete the channel.
    st = host.control(ch, TRLX_CMD_STOP, NULL, NULL);
    memset(back, 0, sizeof(*back));
    const Int32 got = host.getProcessedFrames(ch, back, 0u);
    // Fields 1, 2 and 3 are still held at this point, so three are expected. A failed call or an
    // absent list counts as zero and fails the check.
    const UInt32 held = ((TRLX_SOK == got) && (nullptr != back->inFrameList[0])) ? back->inFrameList[0]->numFrames : 0u;
    jsim::say("host", "stop %d: %u held fields back", static_cast<int>(st), static_cast<unsigned>(held));
    failures += ((TRLX_SOK == st) && (3u == held)) ? 0 : 1;
    st = host.control(ch, JORV_CMD_GET_DEI_CTX_BUF, mv, NULL);
    failures += (TRLX_SOK == st) ? 0 : 1;
    failures += (TRLX_SOK == host.remove(ch)) ? 0 : 1;
    return failures;
}

// Runs the open and refusal checks on instances 2 and 1, then the four-field run on instance 0,
// and returns 0 only if both parts had no failures.
int deiSession(const jsim::Options &o)
{
    jsim::run(o.ticks);
    if (!sim::host::isRegistered(JORV_PSRV_CTRL_EVENT)) {
        jsim::say("host", "no proxy server on the control event %u", JORV_PSRV_CTRL_EVENT);
        return 1;
    }
    sim::HostClient host;
    host.setTranscript([](const std::string &line) {
        jsim::flush();
        jsim::say("host", "%s", line.c_str());
    });
    int failures = 0;
    // Filled in through the last argument of deiHostOpen. The status record tells why a create was
    // refused, when there is no handle to ask.
    Jorv_M2mDeiCreateStatus *st = nullptr;
    sim::HostClient::Channel ch = sim::deiHostOpen(host, 2u, 0u, {sim::deiHostChannel(2u, 64u, 16u, true)}, 1u, &st);
    jsim::say("host", "deinterlacer instance 2: status %d, %u handles, %u channels, %u requests in queue",
              static_cast<int>(st->retVal), static_cast<unsigned>(st->maxHandles),
              static_cast<unsigned>(st->maxChPerHandle), static_cast<unsigned>(st->maxReqInQueue));
    failures += ((nullptr != ch.handle) && (TRLX_SOK == st->retVal) && (4u == st->maxHandles)) ? 0 : 1;
    Jorv_M2mDeiCreateStatus *st1 = nullptr;
    // Has to happen while instance 2 is still open, since the refusal comes from the path being in
    // use. Both the null handle and TRLX_EALLOC are required.
    sim::HostClient::Channel other = sim::deiHostOpen(host, 1u, 0u, {sim::deiHostChannel(1u, 64u, 16u, true)}, 1u, &st1);
    jsim::say("host", "instance 1 on the same path: status %d", static_cast<int>(st1->retVal));
    failures += ((nullptr == other.handle) && (TRLX_EALLOC == st1->retVal)) ? 0 : 1;
    // Frees the path before runFields opens its own instance.
    if (nullptr != ch.handle) {
        failures += (TRLX_SOK == host.remove(ch)) ? 0 : 1;
    }
    failures += runFields(host);
    jsim::flush();
    jsim::say("host", "%s", (0 == failures) ? "deinterlacer session done" : "deinterlacer session FAILED");
    return (0 == failures) ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("dei",
              "the host opens the deinterlacer with the VIP scaler and closes it, then deinterlaces fields, stops and "
              "closes",
              deiSession);
