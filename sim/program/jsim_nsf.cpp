/*
 * jorvex-sim scenario "nsf": the host opens the noise filter (driver 0x200)
 * with two channels in bypass mode 3, hands three frames over in one
 * process list, takes the completion event and collects them; then opens a
 * sliced channel and sends one frame in 100-line slices. Every output byte
 * is compared with the noise-filter path's declared rule (luma = Y, chroma
 * = the rounded average of each line pair's U and V). The noise-filter path
 * model is hooked to the VPDMA model before boot, and the memory-to-memory
 * lists 4 to 7 run whole in one step.
 */
#include <string.h>

#include <string>
#include <vector>

#include "jorv_m2mNsf.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/host/nsf_host.h"
#include "sim/soc/nf_path_model.h"
#include "sim/soc/proc_models.h"
#include "sim/core/sim.h"
#include "sim/program/simulator.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

constexpr UInt32 kW = 64;

void nsfModelsHook(const jsim::Options &)
{
    (void)sim::procModels();
    (void)sim::nfPath();
    for (UInt32 n = 4; n < sim::VpdmaModel::NUM_LISTS; n++) {
        sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
    }
}

const bool gNsfHook = jsim::registerBootHook(nsfModelsHook);

using sim::NsfHostFrame;

template <typename T> T *hostNew(UInt32 count = 1)
{
    return static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
}

/* Mismatching bytes of lines [0, lines) against the rule. */
UInt32 mismatches(const NsfHostFrame &fr, UInt32 lines)
{
    const Jorv_NsfDataFormat &f = fr.fmt;
    UInt32 bad = 0;
    for (UInt32 y = 0; y < lines; y++) {
        for (UInt32 x = 0; x < kW; x++) {
            bad += (fr.in[y * f.inPitch + 2 * x] != fr.outY[y * f.outPitch[0] + x]) ? 1u : 0u;
        }
    }
    for (UInt32 j = 0; j < lines / 2; j++) {
        for (UInt32 x = 0; x < kW; x++) {
            const UInt32 want = (fr.in[2 * j * f.inPitch + 2 * x + 1] + fr.in[(2 * j + 1) * f.inPitch + 2 * x + 1] + 1) / 2;
            bad += (want != fr.outC[j * f.outPitch[1] + x]) ? 1u : 0u;
        }
    }
    return bad;
}

int nsfSession(const jsim::Options &o)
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

    const Jorv_NsfDataFormat f0 = sim::nsfHostFormat(0, kW, 32), f1 = sim::nsfHostFormat(1, kW, 16);
    sim::HostClient::Channel ch = sim::nsfHostOpen(host, {f0, f1},
        {sim::nsfHostConfig(0, JORV_NSF_DISABLE_SNF_TNF), sim::nsfHostConfig(1, JORV_NSF_DISABLE_SNF_TNF)});
    if (nullptr == ch.handle) {
        jsim::say("host", "noise filter not opened");
        return 1;
    }
    NsfHostFrame a = sim::nsfHostFrame(f0, 1), b = sim::nsfHostFrame(f1, 2), c = sim::nsfHostFrame(f0, 3);
    failures += (TRLX_SOK == host.processFrames(ch, sim::nsfHostList({&a, &b, &c}))) ? 0 : 1;
    jsim::run(10);
    const size_t events = host.completions(ch.event).size();
    jsim::say("host", "completion events on %u: %u", static_cast<unsigned>(ch.event), static_cast<unsigned>(events));
    failures += (1u == events) ? 0 : 1;
    (void)host.clearCompletion(ch.event);
    auto *back = hostNew<TRLX_ProcessList>();
    failures += (TRLX_SOK == host.getProcessedFrames(ch, back, 0)) ? 0 : 1;
    UInt32 bad = mismatches(a, 32) + mismatches(b, 16) + mismatches(c, 32);
    jsim::say("host", "3 frames collected, %u bytes differ from the reference", static_cast<unsigned>(bad));
    failures += (0u == bad) ? 0 : 1;

    const Jorv_NsfDataFormat fs = sim::nsfHostFormat(0, kW, 260);
    sim::HostClient::Channel sliced = sim::nsfHostOpen(host, {fs}, {sim::nsfHostConfig(0, JORV_NSF_DISABLE_SNF_TNF, 100)});
    failures += (nullptr != sliced.handle) ? 0 : 1;
    NsfHostFrame s = sim::nsfHostFrame(fs, 9);
    auto *inSub = hostNew<TRLX_SubFrameInfo>();
    auto *outSub = hostNew<TRLX_SubFrameInfo>();
    s.inFrame->subFrameInfo = inSub;
    s.outFrame->subFrameInfo = outSub;
    for (UInt32 k = 0; (k < 3) && (nullptr != sliced.handle); k++) {
        inSub->subFrameNum = k;
        inSub->numInLines = (k < 2) ? 100 : 60;
        failures += (TRLX_SOK == host.processFrames(sliced, sim::nsfHostList({&s}))) ? 0 : 1;
        jsim::run(10);
        (void)host.clearCompletion(sliced.event);
        failures += (TRLX_SOK == host.getProcessedFrames(sliced, back, 0)) ? 0 : 1;
        jsim::say("host", "slice %u done, %u output lines", static_cast<unsigned>(outSub->subFrameNum),
                  static_cast<unsigned>(outSub->numOutLines));
    }
    bad = mismatches(s, 260);
    jsim::say("host", "sliced frame collected, %u bytes differ from the reference", static_cast<unsigned>(bad));
    failures += (0u == bad) ? 0 : 1;
    failures += (TRLX_SOK == host.remove(sliced)) ? 0 : 1;
    failures += (TRLX_SOK == host.remove(ch)) ? 0 : 1;
    jsim::flush();
    jsim::say("host", "%s", (0 == failures) ? "noise filter session done" : "noise filter session FAILED");
    return (0 == failures) ? 0 : 1;
}

} // namespace

JSIM_SCENARIO("nsf", "the host noise-filters frames of two channels, then a frame in 100-line slices", nsfSession);
