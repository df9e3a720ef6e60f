/*
 * Inter-processor communication: the notify service and processor ids.
 *
 * 32 events on interrupt line 0 between this processor and each remote
 * processor; events 0..4 belong to the package. A notify callback runs in
 * interrupt context. ipc/host implements the service against the simulated
 * host processor; ipc/cm3 against the notify region and the mailbox line.
 */
#ifndef IPC_H
#define IPC_H

#include "tarnos/tarnos.h"
#include "tarnos/tarnos_std.h"

enum {
    NOTIFY_NUM_EVENTS = 32,
    NOTIFY_NUM_RESERVED_EVENTS = 5,
    NOTIFY_LINE_ID = 0,
    MULTIPROC_NUM_PROCESSORS = 4,
    MULTIPROC_SELF_ID = 2
};

/* Status values of the notify service. */
enum {
    Notify_S_SUCCESS = 0,
    Notify_E_FAIL = -1,
    Notify_E_INVALIDARG = -2,
    Notify_E_NOTINITIALIZED = -3,
    Notify_E_ALREADYEXISTS = -4,
    Notify_E_NOTFOUND = -5,
    Notify_E_EVTNOTREGISTERED = -6,
    Notify_E_EVTDISABLED = -7,
    Notify_E_TIMEOUT = -8
};

#define MULTIPROC_INVALIDID ((UInt16)0xFFFF)

/* Bytes at the start of the notify region that the notify service keeps for
 * itself (the two processors' control blocks); the rest of the region is
 * the host's, for its records. */
#define NOTIFY_SHM_SERVICE_SIZE (0x400U)

typedef void (*Notify_FnNotifyCbck)(UInt16 procId, UInt16 lineId, UInt32 eventId, UArg arg, UInt32 payload);

/* Attaches to a remote processor over a shared notify region. Returns a
 * negative status while the remote side is not ready. */
Int32 Notify_attach(UInt16 remoteProcId, Ptr sharedAddr);
Int32 Notify_registerEvent(UInt16 procId, UInt16 lineId, UInt32 eventId, Notify_FnNotifyCbck fxn, UArg arg);
Int32 Notify_unregisterEvent(UInt16 procId, UInt16 lineId, UInt32 eventId, Notify_FnNotifyCbck fxn, UArg arg);
/* With waitClear TRUE the call blocks until the remote side has taken the
 * previous event on that number. */
Int32 Notify_sendEvent(UInt16 procId, UInt16 lineId, UInt32 eventId, UInt32 payload, Bool waitClear);
/* Blocks until the remote side has taken the previous event on that number
 * (at once when it has), and sends nothing: a sender that must decide again
 * after the wait whether to send at all. Notify_E_FAIL where waiting is
 * impossible (an interrupt handler) and the event is still untaken. */
Int32 Notify_waitClear(UInt16 procId, UInt16 lineId, UInt32 eventId);
/* Waits for nothing: posts sem once the remote side has taken the number's
 * previous event (at once when it has), so that a sender with events for
 * several numbers can go on with the others meanwhile. One watch per number:
 * a new one replaces the old, NULL removes it; a watch is used up when it
 * posts. Task or interrupt context; Notify_E_FAIL when no watch can be kept
 * (the target polls the numbers' flags once a tick and needs its clock). */
Int32 Notify_watchClear(UInt16 procId, UInt16 lineId, UInt32 eventId, Semaphore_Handle sem);

/* "DSP" 0, "VIDEO-M3" 1, "JORVSYS-M3" 2 (this processor), "HOST" 3. */
UInt16 MultiProc_getId(const Char *name);
UInt16 MultiProc_self(void);
const Char *MultiProc_getName(UInt16 id);

#endif
