/*
 * Host-tool reader of the remote debug log (see debuglog.h).
 */
#include "sim/core/debuglog.h"

#include "common/src/jorv_remoteDebugServer.h"
#include "sim/core/sim.h"
#include "sim/core/snapshot.h"

namespace sim {

namespace {

// Host-side history of what debugLogTake() has removed from the log objects; messages of every
// coreId land in the same two containers.
struct ReaderState {
    std::string text;
    std::vector<std::string> messages;
    bool hookRegistered = false;
};

ReaderState &reader()
{
    static ReaderState state;
    return state;
}

// Registers on first use; hookRegistered survives the reset hook, so repeated calls do not add the
// hook again.
void ensureResetHook()
{
    ReaderState &r = reader();
    if (!r.hookRegistered) {
        r.hookRegistered = true;
        addResetHook([] {
            reader().text.clear();
            reader().messages.clear();
        });
        snapshotByCopy(&r);
    }
}

} // namespace

std::vector<std::string> debugLogTake(UInt32 coreId)
{
    ensureResetHook();
    std::vector<std::string> out;
    if (coreId >= REMOTEDEBUG_NUM_CORES) {
        return out;
    }
    RemoteDebug_CoreObj &log = gRemoteDebug_coreObj[coreId];
    const UInt32 size = REMOTEDEBUG_LOG_BUF_SIZE;
    const UInt32 server = log.serverIdx;
    UInt32 client = log.clientIdx;
    // An index equal to size is accepted here, since it is read below as position 0.
    if (server > size || client > size) {
        return out;
    }
    const UInt32 end = (server == size) ? 0u : server;
    if (client == size) {
        client = 0u;
    }
    std::string current;
    // Equal indices mean nothing new. Otherwise the walk wraps: with size 8, client 6 and server 2
    // it reads 6, 7, 0, 1.
    while (client != end) {
        Char ch = log.serverLogBuf[client];
        client = (client + 1u == size) ? 0u : client + 1u;
        if (ch == '\0') {
            out.push_back(current);
            current.clear();
        } else {
            current.push_back(ch);
        }
    }
    /* The firmware writes whole messages, so there is no partial one. */
    if (!current.empty()) {
        out.push_back(current);
    }
    // Stores the index sampled at the start, unnormalised, so clientIdx matches serverIdx even
    // when that equals size.
    log.clientIdx = server;
    ReaderState &r = reader();
    for (const std::string &m : out) {
        r.text += m;
        r.messages.push_back(m);
    }
    return out;
}

// Takes from the default core only. The reference is to the live history, so later takes, a clear
// or a reset change it.
const std::string &debugLogText()
{
    (void)debugLogTake();
    return reader().text;
}

const std::vector<std::string> &debugLogMessages()
{
    (void)debugLogTake();
    return reader().messages;
}

// Searches message by message, so text that spans two messages is not found.
bool debugLogContains(const std::string &needle)
{
    for (const std::string &m : debugLogMessages()) {
        if (m.find(needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Messages still untaken in the log object show up at the next take.
void debugLogClear()
{
    ensureResetHook();
    reader().text.clear();
    reader().messages.clear();
}

} // namespace sim
