/*
 * Debug print of the firmware: formats each message once, appends it to this
 * processor's remote debug log and hands the same text to the system print.
 * Only the copy into the log holds the interrupt mask: a message is
 * formatted before, into a buffer of the caller's context, and handed to the
 * system print after.
 */
#include "common/src/jorv_remoteDebugServer.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "common/src/jorv_debug.h"

RemoteDebug_CoreObj gRemoteDebug_coreObj[REMOTEDEBUG_NUM_CORES];

RemoteDebug_ServerObj gRemoteDebug_serverObj = {REMOTEDEBUG_THIS_CORE_ID, {0}};

Char gRemoteDebug_taskPrintBuf[TARNOS_NUM_PRIORITIES][REMOTEDEBUG_PRINT_BUF_SIZE];

namespace {

constexpr UInt32 kLogSize = REMOTEDEBUG_LOG_BUF_SIZE;

/* The log size stands for position 0 in either index. */
constexpr UInt32 ringPos(UInt32 idx) { return (idx == kLogSize) ? 0u : idx; }

/* Bytes into the log buffer at pos: the host tool reads them only once the
 * write index names them, which is stored after. */
void putBytes(RemoteDebug_CoreObj *log, UInt32 pos, const Char *src, UInt32 n)
{
    memcpy(const_cast<Char *>(&log->serverLogBuf[pos]), src, n);
}

/* The buffer the calling context formats into: its own, never one another
 * context may be filling or storing at the same time. */
Char *contextBuffer(void)
{
    if (FALSE == Hwi_inInterrupt()) {
        const Int32 pri = Task_getPri(Task_self());
        if ((pri >= 0) && (pri < static_cast<Int32>(TARNOS_NUM_PRIORITIES))) {
            return gRemoteDebug_taskPrintBuf[pri];
        }
    }
    /* A handler, or code before the kernel runs tasks (interrupts are off
     * then): no other context can hold this buffer. */
    return gRemoteDebug_serverObj.printBuf;
}

} // namespace

Int32 RemoteDebug_serverPutString(const Char *text, UInt32 len)
{
    const UInt32 coreId = gRemoteDebug_serverObj.coreId;
    if (coreId >= REMOTEDEBUG_NUM_CORES) {
        return -1;
    }
    RemoteDebug_CoreObj *log = &gRemoteDebug_coreObj[coreId];

    if (log->headerTag != 0u) {
        return -1;
    }

    const UInt32 n = (len < REMOTEDEBUG_PRINT_BUF_SIZE) ? len : (REMOTEDEBUG_PRINT_BUF_SIZE - 1u);
    if ((n == 0u) || (text == nullptr)) {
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

    /* At most two runs: up to the end of the buffer, then from its start. */
    const UInt32 first = (n < kLogSize - s) ? n : (kLogSize - s);
    putBytes(log, s, text, first);
    putBytes(log, 0u, text + first, n - first);
    const UInt32 nul = (s + n) % kLogSize;
    log->serverLogBuf[nul] = '\0';
    /* The text before the index that names it. */
    __asm__ volatile("" ::: "memory");
    log->serverIdx = nul + 1u;
    return 0;
}

void Jorv_printf(const Char *format, ...)
{
    if (format == nullptr) {
        return;
    }
    Char *buf = contextBuffer();
    va_list args;
    va_start(args, format);
    /* vsnprintf cuts at REMOTEDEBUG_PRINT_BUF_SIZE - 1 characters. */
    const int len = vsnprintf(buf, REMOTEDEBUG_PRINT_BUF_SIZE, format, args);
    va_end(args);
    UInt32 n = 0u;
    if (len < 0) {
        buf[0] = '\0';
    } else {
        n = (static_cast<UInt32>(len) < REMOTEDEBUG_PRINT_BUF_SIZE) ? static_cast<UInt32>(len)
                                                                     : (REMOTEDEBUG_PRINT_BUF_SIZE - 1u);
        /* A %c of 0 ends the message there, as the log's reader sees it. */
        const void *nul = memchr(buf, '\0', n);
        if (nul != nullptr) {
            n = static_cast<UInt32>(static_cast<const Char *>(nul) - buf);
        }
    }

    /* Messages of tasks and handlers never interleave inside the log. */
    const UInt32 key = Hwi_raiseMask();
    (void)RemoteDebug_serverPutString(buf, n);
    Hwi_restoreMask(key);

    /* The buffer is this context's until it prints again. */
    System_puts(buf);
}

void Jorv_assertFailed(const Char *file, Int32 line, const Char *expr)
{
    Jorv_printf(" %d: Assertion @ Line: %d in %s: %s : failed !!!\n",
                static_cast<int>(Clock_getTicks()), static_cast<int>(line),
                (file != nullptr) ? file : "", (expr != nullptr) ? expr : "");
    Task_park();
}
