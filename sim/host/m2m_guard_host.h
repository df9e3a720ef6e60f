/*
 * The host's side of the memory-to-memory geometry tables (scaler,
 * deinterlacer, noise filter): buffers followed by guard bytes, or laid at
 * the very end of host memory, and the judgement of one request's answer.
 */
#ifndef SIM_HOST_M2M_GUARD_HOST_H
#define SIM_HOST_M2M_GUARD_HOST_H

#include <map>
#include <string>
#include <vector>

#include "sim/host/host_client.h"
#include "tarnos/tarnos_std.h"
#include "trlx.h"

namespace sim {

enum class GuardPlace { Apart, AtEnd };

constexpr UInt32 kGuardBytes = 64u;
constexpr UInt8 kGuardByte = 0x5Au;
constexpr UInt8 kUntouched = 0xEEu;
/* Apart, an output buffer is followed by this much host memory before its
 * guard bytes: the firmware knows no buffer sizes, so a configuration may
 * write there; what it writes is judged up to the guard. */
constexpr UInt32 kGuardRegion = 8192u;

/* A buffer of size bytes filled with fill: apart, with the guard bytes
 * after it; or ending at the last byte of host memory (size a multiple of
 * 32). */
UInt8 *guardedBuffer(UInt32 size, bool atEnd, UInt8 fill);
/* The guard bytes after a buffer apart are as written (always true at the
 * end of host memory: nothing follows). */
bool guardIntact(const UInt8 *p, UInt32 size, bool atEnd);
/* A deterministic pattern of seed. */
void guardPattern(UInt8 *p, UInt32 size, UInt32 seed);

/* An output buffer of a table position: the host sized hostBytes; apart,
 * at least kGuardRegion lies before its guard bytes; at the end of host
 * memory it ends there (region = hostBytes). */
struct GuardedOutput {
    UInt8 *buf = nullptr;
    UInt32 hostBytes = 0u;
    UInt32 region = 0u;
    bool atEnd = false;
};
GuardedOutput guardedOutput(UInt32 hostBytes, bool atEnd);

/* A process list of one input and one output list of numFrames frames
 * each (frames to be filled in), in host memory. */
struct OneInOneOut {
    TRLX_ProcessList *pl;
    TRLX_FrameList *in, *out;
};
OneInOneOut oneInOneOut(UInt32 numFrames);

/* After a run: every request the host can collect on the channel, by a
 * list the request keeps (its first output list), with drvData (NULL: it
 * ran). */
std::map<TRLX_FrameList *, Ptr> collectAll(HostClient &host, const HostClient::Channel &ch);

/* How a request was answered: refused (by the call, or handed back
 * unprocessed), processed, or accepted and never collected. */
enum class TableAnswer { Refused, Processed, NeverCollected };
TableAnswer tableAnswer(Int32 callStatus, const std::map<TRLX_FrameList *, Ptr> &got, TRLX_FrameList *list);

/* What is wrong with an answer (empty: nothing): processed although the
 * hardware cannot do it, or refused although it must run. */
std::string answerFault(bool processed, bool mustRefuse, bool mustRun);

/* What is wrong with an output after its request's answer (empty:
 * nothing): guard bytes overwritten, written although refused, or other
 * bytes than expect (NULL: the bytes are not judged). */
std::string outputFault(const GuardedOutput &o, bool processed, const std::vector<UInt8> *expect);

} // namespace sim

#endif
