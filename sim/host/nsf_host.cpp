/*
 * The host's side of the noise filter.
 */
#include "sim/host/nsf_host.h"

#include <string.h>

#include "sim/host/host_proc.h"

namespace sim {

namespace {

// There is no memset here: host::alloc hands out zeroed memory, and the callers rely on that for
// the fields they leave unset.
template <typename T> T *hostNew(UInt32 count = 1)
{
    return static_cast<T *>(host::alloc(sizeof(T) * count, 32));
}

} // namespace

Jorv_NsfDataFormat nsfHostFormat(UInt32 ch, UInt32 width, UInt32 height, UInt32 inPad, UInt32 outPad)
{
    Jorv_NsfDataFormat f = {};
    f.channelNum = ch;
    f.inDataFormat = TRLX_DF_YUV422I_YUYV;
    f.outDataFormat = TRLX_DF_YUV420SP_UV;
    f.inFrameWidth = width;
    f.inFrameHeight = height;
    // The pitch is rounded up to 32 bytes before the pad is added, so a pad that is not a multiple
    // of 32 breaks the alignment on purpose or not. Width 100 needs 200 bytes, which gives 224
    // plus inPad.
    f.inPitch = ((2u * width + 31u) & ~31u) + inPad;
    // Output lines have one byte per pixel, rounded up to 16: width 100 gives 112 plus outPad. The
    // chroma plane uses the same pitch.
    f.outPitch[0] = ((width + 15u) & ~15u) + outPad;
    f.outPitch[1] = f.outPitch[0];
    return f;
}

Jorv_NsfProcessingCfg nsfHostConfig(UInt32 ch, UInt32 bypassMode, UInt32 sliceLines)
{
    Jorv_NsfProcessingCfg c;
    // Every field not assigned below keeps all bits set, so a field added to the record also
    // starts out that way.
    memset(&c, 0xFF, sizeof(c));
    c.channelNum = ch;
    c.bypassMode = bypassMode;
    c.frameNoiseAutoCalcEnable = 1u;
    c.frameNoiseCalcReset = 0u;
    c.subFrameModeEnable = (0u != sliceLines) ? 1u : 0u;
    c.numLinesPerSubFrame = sliceLines;
    // These would otherwise keep the 0xFF fill.
    for (UInt32 &v : c.staticFrameNoise) {
        v = 0u;
    }
    return c;
}

NsfHostFrame nsfHostFrame(const Jorv_NsfDataFormat &f, UInt32 seed)
{
    NsfHostFrame h;
    h.fmt = f;
    h.in = static_cast<UInt8 *>(host::alloc(f.inPitch * f.inFrameHeight, 32));
    h.outY = static_cast<UInt8 *>(host::alloc(f.outPitch[0] * f.inFrameHeight, 32));
    // 4:2:0 chroma has half the lines: pitch 112 and height 64 take 3584 bytes, against 7168 for
    // luma.
    h.outC = static_cast<UInt8 *>(host::alloc(f.outPitch[1] * f.inFrameHeight / 2u, 32));
    for (UInt32 i = 0; i < f.inPitch * f.inFrameHeight; i++) {
        // The pattern covers the padding of each line too, since it runs over the full pitch.
        h.in[i] = static_cast<UInt8>((i * 13u + seed * 71u) ^ (i >> 7));
    }
    h.inFrame = hostNew<TRLX_Frame>();
    h.prevFrame = hostNew<TRLX_Frame>();
    h.outFrame = hostNew<TRLX_Frame>();
    h.inFrame->addr[0][0] = h.in;
    h.inFrame->channelNum = f.channelNum;
    // The field id is the seed's low bit, so consecutive seeds alternate between fields 0 and 1.
    h.inFrame->fid = seed & 1u;
    h.outFrame->addr[0][0] = h.outY;
    h.outFrame->addr[0][1] = h.outC;
    h.prevFrame->addr[0][0] = h.outY;
    h.prevFrame->addr[0][1] = h.outC;
    return h;
}

// Entry i of all three lists belongs to the same frame. Input list 0 is the current frame and list
// 1 the previous output; swapping them would swap their roles.
TRLX_ProcessList *nsfHostList(const std::vector<NsfHostFrame *> &frames)
{
    auto *pl = hostNew<TRLX_ProcessList>();
    TRLX_FrameList *l[3] = {hostNew<TRLX_FrameList>(), hostNew<TRLX_FrameList>(), hostNew<TRLX_FrameList>()};
    for (size_t i = 0; i < frames.size(); i++) {
        l[0]->frames[i] = frames[i]->inFrame;
        l[1]->frames[i] = frames[i]->prevFrame;
        l[2]->frames[i] = frames[i]->outFrame;
    }
    for (TRLX_FrameList *x : l) {
        x->numFrames = static_cast<UInt32>(frames.size());
    }
    pl->inFrameList[0] = l[0];
    pl->inFrameList[1] = l[1];
    pl->outFrameList[0] = l[2];
    pl->numInLists = 2u;
    pl->numOutLists = 1u;
    return pl;
}

HostClient::Channel nsfHostOpen(HostClient &host, const std::vector<Jorv_NsfDataFormat> &formats,
                                const std::vector<Jorv_NsfProcessingCfg> &configs)
{
    auto *args = hostNew<Jorv_NsfCreateParams>();
    // The channel count comes from formats alone; configs is allocated and copied by its own size.
    args->numCh = static_cast<UInt32>(formats.size());
    args->dataFormat = hostNew<Jorv_NsfDataFormat>(args->numCh);
    args->processingCfg = hostNew<Jorv_NsfProcessingCfg>(static_cast<UInt32>(configs.size()));
    // The records are copied into host shared memory, so the create arguments do not point into
    // the caller's vectors.
    memcpy(args->dataFormat, formats.data(), formats.size() * sizeof(formats[0]));
    memcpy(args->processingCfg, configs.data(), configs.size() * sizeof(configs[0]));
    HostClient::CreateOpts opts;
    opts.createArgs = args;
    opts.callbacks = true;
    return host.create(JORV_DRVID_M2M_NSF, 0u, opts);
}

} // namespace sim
