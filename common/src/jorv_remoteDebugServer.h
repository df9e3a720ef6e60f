/*
 * Remote debug log: one log object per processor in shared memory, read by
 * a host tool. The firmware appends NUL-terminated messages at serverIdx;
 * the host tool takes the text up to serverIdx and advances clientIdx.
 * The ring is empty when both indices are equal.
 */
#ifndef JORV_REMOTE_DEBUG_SERVER_H
#define JORV_REMOTE_DEBUG_SERVER_H

#include <stddef.h>

#include "tarnos/tarnos.h"

enum {
    REMOTEDEBUG_NUM_CORES = 3,
    REMOTEDEBUG_LOG_BUF_SIZE = 18432,
    REMOTEDEBUG_PARAM_BUF_SIZE = 1024,
    REMOTEDEBUG_PRINT_BUF_SIZE = 2048,
    /* This processor's id in the processor list (selects the log object). */
    REMOTEDEBUG_THIS_CORE_ID = 2
};

/* The log object of one processor (shared with the host tool). */
typedef struct {
    volatile UInt32 headerTag;      /* host tool: messages are stored only while 0 */
    volatile UInt32 serverIdx;      /* firmware: where the next message starts */
    volatile UInt32 clientIdx;      /* host tool: first byte not yet taken */
    volatile UInt32 serverFlags[2];
    volatile UInt32 clientFlags[2];
    volatile UInt32 reserved;
    volatile Char serverLogBuf[REMOTEDEBUG_LOG_BUF_SIZE];
    volatile Char serverParamBuf[REMOTEDEBUG_PARAM_BUF_SIZE];
    volatile Char clientParamBuf[REMOTEDEBUG_PARAM_BUF_SIZE];
} RemoteDebug_CoreObj;

static_assert(sizeof(RemoteDebug_CoreObj) == 20512, "log object layout is shared with the host tool");
static_assert(offsetof(RemoteDebug_CoreObj, headerTag) == 0, "headerTag");
static_assert(offsetof(RemoteDebug_CoreObj, serverIdx) == 4, "serverIdx");
static_assert(offsetof(RemoteDebug_CoreObj, clientIdx) == 8, "clientIdx");
static_assert(offsetof(RemoteDebug_CoreObj, serverFlags) == 12, "serverFlags");
static_assert(offsetof(RemoteDebug_CoreObj, clientFlags) == 20, "clientFlags");
static_assert(offsetof(RemoteDebug_CoreObj, reserved) == 28, "reserved");
static_assert(offsetof(RemoteDebug_CoreObj, serverLogBuf) == 32, "serverLogBuf");
static_assert(offsetof(RemoteDebug_CoreObj, serverParamBuf) == 18464, "serverParamBuf");
static_assert(offsetof(RemoteDebug_CoreObj, clientParamBuf) == 19488, "clientParamBuf");

/* The firmware's print state: the log object it writes and the formatting
 * buffer of interrupt handlers (and of code that runs before the kernel
 * starts); tasks format into the buffer of their priority. */
typedef struct {
    UInt32 coreId;
    Char printBuf[REMOTEDEBUG_PRINT_BUF_SIZE];
} RemoteDebug_ServerObj;

static_assert(offsetof(RemoteDebug_ServerObj, coreId) == 0, "coreId");
static_assert(offsetof(RemoteDebug_ServerObj, printBuf) == 4, "printBuf");
static_assert(sizeof(RemoteDebug_ServerObj) == 2052, "server object");

/* One log object per processor id 0..2 (this firmware writes object 2). */
extern RemoteDebug_CoreObj gRemoteDebug_coreObj[REMOTEDEBUG_NUM_CORES];
static_assert(sizeof(gRemoteDebug_coreObj) == 61536, "three log objects");

extern RemoteDebug_ServerObj gRemoteDebug_serverObj;

/* The formatting buffers of tasks, one per priority: handlers never nest
 * and no task preempts another of its own priority (no time slicing), so a
 * message formats with interrupts on into a buffer no other context uses
 * until it is stored. */
extern Char gRemoteDebug_taskPrintBuf[TARNOS_NUM_PRIORITIES][REMOTEDEBUG_PRINT_BUF_SIZE];

/* Stores the len characters of text (len < REMOTEDEBUG_PRINT_BUF_SIZE, no
 * NUL among them) into the selected log object: 0 when stored, -1 when not
 * (log closed by the host tool, empty text, no room, or indices that would
 * lead outside the buffer). Internal to the debug print; callers hold the
 * interrupt mask, for a copy of at most two runs of bytes. */
Int32 RemoteDebug_serverPutString(const Char *text, UInt32 len);

#endif
