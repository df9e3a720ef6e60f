#include "sim/host/m2m_guard_host.h"

#include <string.h>

#include "sim/host/host_proc.h"

namespace sim {

UInt8 *guardedBuffer(UInt32 size, bool atEnd, UInt8 fill)
{
    UInt8 *p;
    if (atEnd) {
        const UInt32 end = host::addrOf(host::memBase()) + host::HOST_MEM_SIZE;
        p = static_cast<UInt8 *>(Jorv_addrToPtr(end - ((size + 31u) & ~31u)));
    } else {
        p = static_cast<UInt8 *>(host::alloc(size + kGuardBytes, 32));
        memset(p + size, kGuardByte, kGuardBytes);
    }
    memset(p, fill, size);
    return p;
}

bool guardIntact(const UInt8 *p, UInt32 size, bool atEnd)
{
    if (atEnd) {
        return true;
    }
    for (UInt32 k = 0; k < kGuardBytes; k++) {
        if (kGuardByte != p[size + k]) {
            return false;
        }
    }
    return true;
}

void guardPattern(UInt8 *p, UInt32 size, UInt32 seed)
{
    for (UInt32 k = 0; k < size; k++) {
        p[k] = static_cast<UInt8>((k * 7u + seed * 13u + (k >> 11)) & 0xFFu);
    }
}

std::map<TRLX_FrameList *, Ptr> collectAll(HostClient &host, const HostClient::Channel &ch)
{
    auto *back = static_cast<TRLX_ProcessList *>(host::alloc(sizeof(TRLX_ProcessList), 32));
    memset(back, 0, sizeof(*back));
    while (host.clearCompletion(ch.event)) {
    }
    std::map<TRLX_FrameList *, Ptr> got;
    while (TRLX_SOK == host.getProcessedFrames(ch, back, 0)) {
        got[back->outFrameList[0]] = back->drvData;
    }
    return got;
}

} // namespace sim
