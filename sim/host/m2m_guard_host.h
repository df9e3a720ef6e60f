/*
 * The host's side of the memory-to-memory geometry tables (scaler,
 * deinterlacer, noise filter): buffers followed by guard bytes, or laid at
 * the very end of host memory, and the judgement of one request's answer.
 */
#ifndef SIM_HOST_M2M_GUARD_HOST_H
#define SIM_HOST_M2M_GUARD_HOST_H

#include <map>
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

/* After a run: every request the host can collect on the channel, by a
 * list the request keeps (its first output list), with drvData (NULL: it
 * ran). */
std::map<TRLX_FrameList *, Ptr> collectAll(HostClient &host, const HostClient::Channel &ch);

} // namespace sim

#endif
