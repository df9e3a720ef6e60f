/*
 * The host tool's side of the firmware's remote debug log, for tests and the
 * simulator: takes new messages out of the log object as the host tool does
 * (reads from clientIdx up to serverIdx, then advances clientIdx).
 */
#ifndef SIM_DEBUGLOG_H
#define SIM_DEBUGLOG_H

#include <string>
#include <vector>

#include "tarnos/tarnos_std.h"

namespace sim {

/* Takes the messages stored since the last take (each without its NUL)
 * and advances clientIdx to serverIdx. Also appends them to the text since
 * reset. coreId selects the log object (the firmware writes 2). Indices
 * outside the buffer yield nothing and are left as they are. */
std::vector<std::string> debugLogTake(UInt32 coreId = 2);

/* Every message taken since power-on reset, after taking the new ones,
 * concatenated in order. The log holds at most 18,432 bytes untaken: a
 * long run that prints much should take regularly (or read
 * systemPrintText(), which receives the same text). */
const std::string &debugLogText();

/* The same as separate messages. */
const std::vector<std::string> &debugLogMessages();

/* true when some message taken since reset contains needle. */
bool debugLogContains(const std::string &needle);

/* Forgets the messages taken so far (the log object is untouched). */
void debugLogClear();

} // namespace sim

#endif
