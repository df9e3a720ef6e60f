/*
 * The host's side of the memory-to-memory deinterlacer.
 */
#include "sim/host/dei_host.h"

#include <string.h>

#include "sim/host/host_proc.h"

namespace sim {

namespace {

template <typename T> T *hostNew(UInt32 count = 1)
{
    T *p = static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
    memset(static_cast<void *>(p), 0, sizeof(T) * count);
    return p;
}

} // namespace

TRLX_Format deiHostFormat(UInt32 width, UInt32 height, UInt32 scanFormat)
{
    TRLX_Format f = {};
    f.width = width;
    f.height = height;
    f.pitch[0] = 2u * width;
    f.dataFormat = TRLX_DF_YUV422I_YUYV;
    f.scanFormat = scanFormat;
    f.bpp = TRLX_BPP_BITS16;
    return f;
}

Jorv_M2mDeiChParams deiHostChannel(UInt32 inst, UInt32 width, UInt32 fieldLines, bool deinterlace)
{
    Jorv_M2mDeiChParams c = {};
    auto *out = hostNew<TRLX_Format>();
    *out = deiHostFormat(width, 2u * fieldLines, TRLX_SF_PROGRESSIVE);
    c.outFmtDei = out;
    c.outFmtVip = out;
    if (inst < 3u) {
        c.inFmt = deiHostFormat(width, fieldLines, TRLX_SF_INTERLACED);
        auto *dei = hostNew<Jorv_DeiConfig>();
        dei->bypass = deinterlace ? 0u : 1u;
        dei->inpMode = JORV_DEI_EDIMODE_LUMA_CHROMA;
        c.deiCfg = dei;
    } else {
        c.inFmt = deiHostFormat(width, 2u * fieldLines, TRLX_SF_PROGRESSIVE);
    }
    return c;
}

HostClient::Channel deiHostOpen(HostClient &host, UInt32 inst, UInt32 mode,
                                const std::vector<Jorv_M2mDeiChParams> &channels, UInt32 isVipScReq,
                                Jorv_M2mDeiCreateStatus **status)
{
    auto *chp = hostNew<Jorv_M2mDeiChParams>(static_cast<UInt32>(channels.size()));
    memcpy(static_cast<void *>(chp), channels.data(), channels.size() * sizeof(channels[0]));
    auto *args = hostNew<Jorv_M2mDeiCreateParams>();
    args->mode = mode;
    args->numCh = static_cast<UInt32>(channels.size());
    args->chParams = chp;
    args->isVipScReq = isVipScReq;
    auto *st = hostNew<Jorv_M2mDeiCreateStatus>();
    if (nullptr != status) {
        *status = st;
    }
    HostClient::CreateOpts opts;
    opts.createArgs = args;
    opts.createStatusArgs = st;
    opts.callbacks = true;
    return host.create(JORV_DRVID_M2M_DEI, inst, opts);
}

} // namespace sim
