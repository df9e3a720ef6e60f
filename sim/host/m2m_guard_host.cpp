/*
 * Prepares the buffers and lists of one table request in host memory and judges the answer
 * afterwards. guardedOutput fills a whole region with kUntouched through guardedBuffer. After the
 * run, collectAll drains the channel into a map, and tableAnswer looks the request's output list
 * up in it. The processed flag passed to answerFault and outputFault decides whether a written
 * output is expected or a fault.
 */
#include "sim/host/m2m_guard_host.h"

#include <string.h>

#include "sim/host/host_proc.h"

namespace sim {

// The buffer at the end is computed from the region's address and not taken from host::alloc, so
// memUsed() does not count it. Two such buffers share the same last bytes, so use one at a time.
UInt8 *guardedBuffer(UInt32 size, bool atEnd, UInt8 fill)
{
    UInt8 *p;
    if (atEnd) {
        const UInt32 end = host::addrOf(host::memBase()) + host::HOST_MEM_SIZE;
        // Rounds the size up to 32 bytes: size 128 starts at end - 128 and touches the end, while
        // size 100 also starts at end - 128 and would stop 28 bytes short of it.
        p = static_cast<UInt8 *>(Jorv_addrToPtr(end - ((size + 31u) & ~31u)));
    } else {
        p = static_cast<UInt8 *>(host::alloc(size + kGuardBytes, 32));
        memset(p + size, kGuardByte, kGuardBytes);
    }
    memset(p, fill, size);
    return p;
}

// Pass the same size and placement as to guardedBuffer, since the guard is located from p + size.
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
        // k * 7 repeats its low byte every 256 bytes; k >> 11 shifts the pattern every 2048 bytes,
        // so distant blocks differ. With seed 1, byte 0 is 13 and byte 2048 is 14.
        p[k] = static_cast<UInt8>((k * 7u + seed * 13u + (k >> 11)) & 0xFFu);
    }
}

GuardedOutput guardedOutput(UInt32 hostBytes, bool atEnd)
{
    GuardedOutput o;
    o.hostBytes = hostBytes;
    o.atEnd = atEnd;
    // Apart, 1000 host bytes give a region of 8192 and 10000 stay 10000; at the end, 1000 stay
    // 1000.
    o.region = atEnd ? hostBytes : ((hostBytes > kGuardRegion) ? hostBytes : kGuardRegion);
    o.buf = guardedBuffer(o.region, atEnd, kUntouched);
    return o;
}

OneInOneOut oneInOneOut(UInt32 numFrames)
{
    OneInOneOut l;
    l.pl = static_cast<TRLX_ProcessList *>(host::alloc(sizeof(TRLX_ProcessList), 32));
    l.in = static_cast<TRLX_FrameList *>(host::alloc(sizeof(TRLX_FrameList), 32));
    l.out = static_cast<TRLX_FrameList *>(host::alloc(sizeof(TRLX_FrameList), 32));
    memset(l.pl, 0, sizeof(*l.pl));
    memset(l.in, 0, sizeof(*l.in));
    memset(l.out, 0, sizeof(*l.out));
    l.pl->numInLists = l.pl->numOutLists = 1u;
    l.pl->inFrameList[0] = l.in;
    l.pl->outFrameList[0] = l.out;
    l.in->numFrames = l.out->numFrames = numFrames;
    return l;
}

std::map<TRLX_FrameList *, Ptr> collectAll(HostClient &host, const HostClient::Channel &ch)
{
    auto *back = static_cast<TRLX_ProcessList *>(host::alloc(sizeof(TRLX_ProcessList), 32));
    memset(back, 0, sizeof(*back));
    // Pending completions are taken off the event first, then requests are read until the call
    // returns something other than TRLX_SOK.
    while (host.clearCompletion(ch.event)) {
    }
    std::map<TRLX_FrameList *, Ptr> got;
    while (TRLX_SOK == host.getProcessedFrames(ch, back, 0)) {
        // back is reused for each request, so its list and drvData are saved before the next call.
        got[back->outFrameList[0]] = back->drvData;
    }
    return got;
}


// The call status comes first: a request the call refused is Refused even though its list is
// missing from the map.
TableAnswer tableAnswer(Int32 callStatus, const std::map<TRLX_FrameList *, Ptr> &got, TRLX_FrameList *list)
{
    if (TRLX_SOK != callStatus) {
        return TableAnswer::Refused;
    }
    const auto it = got.find(list);
    if (got.end() == it) {
        return TableAnswer::NeverCollected;
    }
    return (nullptr == it->second) ? TableAnswer::Processed : TableAnswer::Refused;
}

// With mustRefuse and mustRun both false, either answer is accepted.
std::string answerFault(bool processed, bool mustRefuse, bool mustRun)
{
    if (processed && mustRefuse) {
        return "the hardware cannot do what it asks, yet it was processed";
    }
    if (!processed && mustRun) {
        return "a valid request was refused";
    }
    return "";
}

std::string outputFault(const GuardedOutput &o, bool processed, const std::vector<UInt8> *expect)
{
    if (!guardIntact(o.buf, o.region, o.atEnd)) {
        return "written past its guard bytes";
    }
    if (!processed) {
        for (UInt32 k = 0; k < o.region; k++) {
            if (kUntouched != o.buf[k]) {
                return "refused, yet written at byte " + std::to_string(k);
            }
        }
        return "";
    }
    // expect covers the whole region, not just hostBytes. The byte loop runs only after a
    // mismatch, to find its position.
    if ((nullptr != expect) && ((expect->size() != o.region) || (0 != memcmp(expect->data(), o.buf, o.region)))) {
        for (UInt32 k = 0; k < o.region; k++) {
            if ((k >= expect->size()) || ((*expect)[k] != o.buf[k])) {
                return "other bytes than the path's rule from byte " + std::to_string(k);
            }
        }
    }
    return "";
}

} // namespace sim
