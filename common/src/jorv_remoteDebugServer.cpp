/*
 * Debug print of the firmware: formats each message once, appends it to this
 * processor's remote debug log and hands the same text to the system print.
 */
#include "common/src/jorv_remoteDebugServer.h"

#include <stdarg.h>
#include <stdio.h>

#include "common/src/jorv_debug.h"
#include "tarnos/tarnos.h"

RemoteDebug_CoreObj gRemoteDebug_coreObj[REMOTEDEBUG_NUM_CORES];

RemoteDebug_ServerObj gRemoteDebug_serverObj = {REMOTEDEBUG_THIS_CORE_ID, {0}};

namespace {

constexpr UInt32 kLogSize = REMOTEDEBUG_LOG_BUF_SIZE;

/* The log size stands for position 0 in either index. */
constexpr UInt32 ringPos(UInt32 idx) { return (idx == kLogSize) ? 0u : idx; }

} // namespace

Int32 RemoteDebug_serverPutString(void)
{
    const UInt32 coreId = gRemoteDebug_serverObj.coreId;
    if (coreId >= REMOTEDEBUG_NUM_CORES) {
        return -1;
    }
    RemoteDebug_CoreObj *log = &gRemoteDebug_coreObj[coreId];

    if (log->headerTag != 0u) {
        return -1;
    }

    const Char *text = gRemoteDebug_serverObj.printBuf;
    UInt32 n = 0u;
    while (n < REMOTEDEBUG_PRINT_BUF_SIZE - 1u && text[n] != '\0') {
        ++n;
    }
    if (n == 0u) {
        return -1;
    }

    /* Each index is read once: the host tool may change clientIdx at any
     * time, and both words lie in memory the host can write. An index past
     * the buffer would lead the copy outside the object: refuse it. */
    const UInt32 serverIdx = log->serverIdx;
    const UInt32 clientIdx = log->clientIdx;
    if (serverIdx > kLogSize || clientIdx > kLogSize) {
        return -1;
    }
    /* Compared as ring positions, so that a reader that wraps its index
     * to 0 while serverIdx is at the end does not see a full ring. */
    const UInt32 s = ringPos(serverIdx);
    const UInt32 c = ringPos(clientIdx);
    const UInt32 freeSpace = (c > s) ? (c - s) : (c - s + kLogSize);

    /* Stored whole or not at all; the write index never reaches the
     * read index. */
    if (n + 1u >= freeSpace) {
        return -1;
    }

    UInt32 idx = s;
    for (UInt32 i = 0u; i < n; ++i) {
        log->serverLogBuf[idx] = text[i];
        ++idx;
        if (idx == kLogSize) {
            idx = 0u;
        }
    }
    log->serverLogBuf[idx] = '\0';
    log->serverIdx = idx + 1u;
    return 0;
}

void Jorv_printf(const Char *format, ...)
{
    if (format == nullptr) {
        return;
    }
    /* Formatting, storing and the hand-over to the system print all run
     * under the mask: no other caller can reuse printBuf before the system
     * print has its text. */
    const UInt32 key = Hwi_raiseMask();

    Char *buf = gRemoteDebug_serverObj.printBuf;
    va_list args;
    va_start(args, format);
    /* vsnprintf cuts at REMOTEDEBUG_PRINT_BUF_SIZE - 1 characters. */
    const int len = vsnprintf(buf, REMOTEDEBUG_PRINT_BUF_SIZE, format, args);
    va_end(args);
    if (len < 0) {
        buf[0] = '\0';
    }

    (void)RemoteDebug_serverPutString();
    System_puts(buf);

    Hwi_restoreMask(key);
}

void Jorv_assertFailed(const Char *file, Int32 line, const Char *expr)
{
    Jorv_printf(" %d: Assertion @ Line: %d in %s: %s : failed !!!\n",
                static_cast<int>(Clock_getTicks()), static_cast<int>(line),
                (file != nullptr) ? file : "", (expr != nullptr) ? expr : "");
    Task_park();
}
