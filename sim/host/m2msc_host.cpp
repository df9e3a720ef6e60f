/*
 * Sets up scaler requests as the host and checks their output against ScPathModel. scHostOpen
 * creates the channels, scHostPair makes patterned frames, and scHostList gathers pairs into one
 * process list. scHostFullRt adds an optional run-time record with the channel's own geometry.
 * Once a request has run, scHostMismatches scales the pair's input again by the model, so the
 * input buffer must still hold its pattern then.
 */
#include "sim/host/m2msc_host.h"

#include <string.h>

#include "sim/host/host_proc.h"
#include "sim/soc/sc_path_model.h"

namespace sim {

namespace {

// Returns count records in one contiguous, zeroed block, so fields the callers do not set are 0.
template <typename T> T *hostNew(UInt32 count = 1)
{
    T *p = static_cast<T *>(host::alloc(sizeof(T) * count, 32));
    memset(p, 0, sizeof(T) * count);
    return p;
}

} // namespace

TRLX_Format scHostFormat(UInt32 w, UInt32 h)
{
    TRLX_Format f = {};
    f.width = w;
    f.height = h;
    // YUYV takes two bytes per pixel, so a packed line of 64 pixels has a pitch of 128.
    f.pitch[0] = 2u * w;
    f.dataFormat = TRLX_DF_YUV422I_YUYV;
    f.scanFormat = TRLX_SF_PROGRESSIVE;
    return f;
}

HostClient::Channel scHostOpen(HostClient &host, UInt32 inst, UInt32 mode, UInt32 numCh, UInt32 iw, UInt32 ih,
                               UInt32 ow, UInt32 oh)
{
    auto *args = hostNew<Jorv_M2mScCreateParams>();
    args->mode = mode;
    args->numChannels = numCh;
    // In per-handle mode one parameter record stands for all channels; otherwise each channel has
    // its own. Four channels need 1 or 4 records.
    const UInt32 records = (JORV_M2M_SC_MODE_PER_HANDLE == mode) ? 1u : numCh;
    args->chParams = hostNew<Jorv_M2mScChParams>(records);
    for (UInt32 ch = 0; ch < records; ch++) {
        args->chParams[ch].inFmt = scHostFormat(iw, ih);
        args->chParams[ch].outFmt = scHostFormat(ow, oh);
    }
    HostClient::CreateOpts opts;
    opts.callbacks = true;
    opts.createArgs = args;
    return host.create(JORV_DRVID_M2M_SC, inst, opts);
}

// Records and buffers come from the same allocator. The pair itself is returned by value and only
// points at them; a 64 x 32 input takes 4096 bytes.
ScHostPair scHostPair(UInt32 ch, UInt32 iw, UInt32 ih, UInt32 ow, UInt32 oh, UInt32 seed, ScHostAlloc alloc)
{
    const ScHostAlloc take = (nullptr != alloc) ? alloc : &host::alloc;
    ScHostPair p = {};
    p.iw = iw;
    p.ih = ih;
    p.ow = ow;
    p.oh = oh;
    p.in = static_cast<TRLX_Frame *>(take(sizeof(TRLX_Frame), 32));
    p.out = static_cast<TRLX_Frame *>(take(sizeof(TRLX_Frame), 32));
    memset(p.in, 0, sizeof(*p.in));
    memset(p.out, 0, sizeof(*p.out));
    p.inBuf = static_cast<UInt8 *>(take(2u * iw * ih, 32));
    p.outBuf = static_cast<UInt8 *>(take(2u * ow * oh, 32));
    for (UInt32 k = 0; k < 2u * iw * ih; k++) {
        p.inBuf[k] = static_cast<UInt8>((k * 7u + seed * 13u + (k >> 11)) & 0xFFu);
    }
    // The fill must equal the one in scHostMismatches: there, bytes the model leaves alone are
    // expected to still hold it.
    memset(p.outBuf, 0xEE, 2u * ow * oh);
    p.in->addr[0][0] = p.inBuf;
    p.out->addr[0][0] = p.outBuf;
    p.in->channelNum = ch;
    p.out->channelNum = ch;
    return p;
}

Jorv_M2mScRtParams *scHostFullRt(UInt32 iw, UInt32 ih, UInt32 ow, UInt32 oh, ScHostAlloc alloc)
{
    const ScHostAlloc take = (nullptr != alloc) ? alloc : &host::alloc;
    // Each record is cleared here because a caller's allocator need not return zeroed memory.
    auto record = [take](UInt32 size) {
        void *p = take(size, 32);
        memset(p, 0, size);
        return p;
    };
    auto *rt = static_cast<Jorv_M2mScRtParams *>(record(sizeof(Jorv_M2mScRtParams)));
    rt->inFrmPrms = static_cast<Jorv_FrameParams *>(record(sizeof(Jorv_FrameParams)));
    *rt->inFrmPrms = {iw, ih, {2u * iw, 0u, 0u}, 0u};
    rt->outFrmPrms = static_cast<Jorv_FrameParams *>(record(sizeof(Jorv_FrameParams)));
    *rt->outFrmPrms = {ow, oh, {2u * ow, 0u, 0u}, 0u};
    rt->srcCropCfg = static_cast<Jorv_CropConfig *>(record(sizeof(Jorv_CropConfig)));
    *rt->srcCropCfg = {0u, 0u, iw, ih};
    // The scaler record stays all zero; only the frame and crop records carry values.
    rt->scCfg = static_cast<Jorv_ScRtConfig *>(record(sizeof(Jorv_ScRtConfig)));
    return rt;
}

// Input and output frames are matched by index, so entry i of both lists comes from pair i. The
// number of pairs must fit the frames array of a TRLX_FrameList.
TRLX_ProcessList *scHostList(const std::vector<ScHostPair *> &pairs)
{
    auto *pl = hostNew<TRLX_ProcessList>();
    auto *in = hostNew<TRLX_FrameList>();
    auto *out = hostNew<TRLX_FrameList>();
    for (size_t i = 0; i < pairs.size(); i++) {
        in->frames[i] = pairs[i]->in;
        out->frames[i] = pairs[i]->out;
    }
    in->numFrames = out->numFrames = static_cast<UInt32>(pairs.size());
    pl->inFrameList[0] = in;
    pl->outFrameList[0] = out;
    pl->numInLists = pl->numOutLists = 1u;
    return pl;
}

UInt32 scHostMismatches(const ScHostPair &p)
{
    std::vector<UInt8> ref(2u * p.ow * p.oh, 0xEE);
    // The crop starts at 0, 0 and spans the whole input, the same window scHostFullRt writes into
    // its crop record.
    ScPathModel::scale(p.inBuf, 2u * p.iw, ref.data(), 2u * p.ow, p.ow, p.oh, 0u, 0u, p.iw, p.ih);
    UInt32 bad = 0;
    for (size_t k = 0; k < ref.size(); k++) {
        bad += (ref[k] != p.outBuf[k]) ? 1u : 0u;
    }
    return bad;
}

} // namespace sim
