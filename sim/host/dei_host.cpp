/*
 * The host's side of the memory-to-memory deinterlacer.
 */
#include "sim/host/dei_host.h"

#include <string.h>

#include "sim/host/host_proc.h"

namespace sim {

namespace {

// Builds the deinterlacer's records in host shared memory and sends the create and the
// context-buffer controls through HostClient. Channel records from deiHostChannel are gathered in
// a vector for deiHostOpen, and the channel it returns is what deiHostLend works on.
// deiHostRequest builds frames and lists without sending them. Nothing here is released singly:
// the allocator moves only forward, and the memory comes back at a reset.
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
    // The channel record holds a pointer to the output format, so the format needs its own place
    // in host memory. Both outputs share this one record, and a change through either pointer
    // shows in both. Fields of 720 x 240 give a 720 x 480 output with a pitch of 1440.
    auto *out = hostNew<TRLX_Format>();
    *out = deiHostFormat(width, 2u * fieldLines, TRLX_SF_PROGRESSIVE);
    c.outFmtDei = out;
    c.outFmtVip = out;
    // Instances 0 to 2 take single fields, so their input has fieldLines lines and is interlaced.
    // The others take whole frames: with fieldLines 240 their input is already 480 lines, the same
    // height as the output.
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
    // A shallow copy: the output formats and deinterlacer records stay shared with the caller's
    // vector, so they must already be in host memory.
    memcpy(static_cast<void *>(chp), channels.data(), channels.size() * sizeof(channels[0]));
    auto *args = hostNew<Jorv_M2mDeiCreateParams>();
    args->mode = mode;
    args->numCh = static_cast<UInt32>(channels.size());
    args->chParams = chp;
    args->isVipScReq = isVipScReq;
    auto *st = hostNew<Jorv_M2mDeiCreateStatus>();
    // The pointer is handed out before the command is sent; its contents mean something only after
    // the create below has run.
    if (nullptr != status) {
        *status = st;
    }
    HostClient::CreateOpts opts;
    opts.createArgs = args;
    opts.createStatusArgs = st;
    opts.callbacks = true;
    return host.create(JORV_DRVID_M2M_DEI, inst, opts);
}

DeiHostRequest deiHostRequest(UInt32 numOut, const std::vector<UInt32> &channels, UInt32 width, UInt32 fieldLines,
                              UInt32 outLines, UInt32 fid, UInt32 seed)
{
    DeiHostRequest r;
    r.pl = hostNew<TRLX_ProcessList>();
    r.in = hostNew<TRLX_FrameList>();
    r.pl->inFrameList[0] = r.in;
    r.pl->numInLists = 1u;
    for (UInt32 o = 0; o < numOut; o++) {
        r.outs.push_back(hostNew<TRLX_FrameList>());
        r.pl->outFrameList[o] = r.outs.back();
        r.outs.back()->numFrames = static_cast<UInt32>(channels.size());
    }
    r.pl->numOutLists = numOut;
    const UInt32 pitch = 2u * width;
    // Index i stands for the same channel in the input list and in every output list.
    for (UInt32 i = 0; i < channels.size(); i++) {
        TRLX_Frame *f = hostNew<TRLX_Frame>();
        f->channelNum = channels[i];
        f->fid = fid;
        auto *buf = static_cast<UInt8 *>(sim::host::alloc(pitch * fieldLines, 32));
        for (UInt32 b = 0; b < pitch * fieldLines; b++) {
            // The b / pitch term keeps lines apart when the pitch is a multiple of 256, where b *
            // 7 repeats on each line. With pitch 32 and seed 1, byte 33 is 231 + 31 + 1 = 263,
            // stored as 7.
            buf[b] = static_cast<UInt8>((b * 7u) + (seed * 31u) + (b / pitch));
        }
        f->addr[0][0] = buf;
        f->addr[0][1] = buf;
        r.in->frames[i] = f;
        r.fields.push_back(f);
        for (TRLX_FrameList *o : r.outs) {
            TRLX_Frame *of = hostNew<TRLX_Frame>();
            of->channelNum = channels[i];
            of->addr[0][0] = sim::host::alloc(pitch * outLines, 32);
            memset(of->addr[0][0], 0, pitch * outLines);
            of->addr[0][1] = of->addr[0][0];
            o->frames[i] = of;
        }
    }
    r.in->numFrames = static_cast<UInt32>(channels.size());
    return r;
}

Jorv_DeiCtxBuf *deiHostLend(HostClient &host, const HostClient::Channel &ch, UInt32 channelNum, Int32 *status)
{
    auto *info = hostNew<Jorv_DeiCtxInfo>();
    info->channelNum = channelNum;
    *status = host.control(ch, JORV_CMD_GET_DEI_CTX_INFO, info, NULL);
    auto *buf = hostNew<Jorv_DeiCtxBuf>();
    buf->channelNum = channelNum;
    // When the query fails, the record goes back with just its channel number and no buffers, and
    // *status keeps the error.
    if (TRLX_SOK != *status) {
        return buf;
    }
    // Bounded by the firmware's count and by the size of mvBuf, so a larger count cannot write
    // past the array.
    for (UInt32 i = 0; (i < info->numMv) && (i < JORV_DEI_MAX_CTX_MV_BUF); i++) {
        buf->mvBuf[i] = sim::host::alloc(info->mvBufSize, 16);
    }
    *status = host.control(ch, JORV_CMD_SET_DEI_CTX_BUF, buf, NULL);
    // Returned even if the firmware refused the buffers, so the caller must look at *status.
    return buf;
}

} // namespace sim
