/*
 * The notify service on the target, over the 1 MB notify region shared with
 * the host, and the processor list.
 *
 * The region starts with two control blocks, one written by each side:
 *   offset 0x000: this processor's block (its events to the host),
 *   offset 0x200: the host's block (its events to this processor).
 * A block holds a ready word (NOTIFY_READY_MAGIC once its owner has
 * attached), the owner's processor id, a mask of the events the owner has
 * callbacks for, and per event a flag and a 32-bit payload. The sender sets
 * the payload, then the flag, and rings the mailbox; the receiver reads the
 * payload and clears the flag ("takes" the event). So one event number
 * carries one payload at a time: a sender that asks to wait until the
 * receiver has taken the previous one looks at the flag once a tick (the
 * configuration puts no limit on that wait); a sender that does not wait, or
 * cannot (interrupt context), gets Notify_E_FAIL while the flag is still set,
 * and the untaken payload stays as it was.
 * Attaching succeeds once the host's block is ready; until then
 * Notify_attach returns Notify_E_FAIL and may be called again.
 */
#include <string.h>

#include "ipc/cm3/notify_mbx_cm3.h"
#include "ipc/cm3/notify_shm_cm3.h"
#include "ipc/ipc.h"
#include "tarnos/tarnos.h"

namespace {

constexpr UInt16 HOST_ID = 3;
constexpr UInt32 MAX_LISTENERS = 4;
const Char *const kProcNames[MULTIPROC_NUM_PROCESSORS] = {"DSP", "VIDEO-M3", "JORVSYS-M3", "HOST"};

struct Listener {
    Notify_FnNotifyCbck fxn;
    UArg arg;
};

struct NotifyState {
    volatile NotifyCtrlBlock *self;
    volatile NotifyCtrlBlock *host;
    Bool attached;
    Listener listeners[NOTIFY_NUM_EVENTS][MAX_LISTENERS];
    UInt32 numListeners[NOTIFY_NUM_EVENTS];
    /* Clear watches: the host rings no interrupt when it takes an event, so
     * a clock looks at the watched flags once a tick while there are any. */
    Semaphore_Handle watch[NOTIFY_NUM_EVENTS];
    UInt32 numWatches;
    Clock_Handle watchClock;
};

NotifyState gNotify;

inline void memBarrier() { __asm__ volatile("dmb" ::: "memory"); }

Int32 checkArgs(UInt16 procId, UInt16 lineId, UInt32 eventId)
{
    if (procId >= MULTIPROC_NUM_PROCESSORS || procId == MULTIPROC_SELF_ID || lineId != NOTIFY_LINE_ID ||
        eventId >= NOTIFY_NUM_EVENTS) {
        return Notify_E_INVALIDARG;
    }
    if (procId != HOST_ID || !gNotify.attached) {
        return Notify_E_NOTINITIALIZED;
    }
    return Notify_S_SUCCESS;
}

/* The host rang: deliver every event it has set, oldest number first. */
void notifyIsr(UArg)
{
    (void)NotifyMbx_ack();
    if (!gNotify.attached) {
        return;
    }
    volatile NotifyCtrlBlock *h = gNotify.host;
    for (UInt32 e = 0; e < NOTIFY_NUM_EVENTS; e++) {
        if (h->events[e].flag == 0u) {
            continue;
        }
        UInt32 payload = h->events[e].payload;
        memBarrier();
        h->events[e].flag = 0u; /* taken: the host may send the next one */
        Listener copy[MAX_LISTENERS];
        UInt32 n;
        {
            Tarnos_MaskLock lock;
            n = gNotify.numListeners[e];
            memcpy(copy, gNotify.listeners[e], sizeof copy);
        }
        for (UInt32 i = 0; i < n; i++) {
            copy[i].fxn(HOST_ID, NOTIFY_LINE_ID, e, copy[i].arg, payload);
        }
    }
}

/* Once a tick while a watch is kept: posts the watches whose event the host
 * has taken. */
void watchTick(UArg)
{
    for (UInt32 e = 0; e < NOTIFY_NUM_EVENTS; e++) {
        Semaphore_Handle sem = nullptr;
        {
            Tarnos_MaskLock lock;
            if (gNotify.watch[e] != nullptr && gNotify.self->events[e].flag == 0u) {
                sem = gNotify.watch[e];
                gNotify.watch[e] = nullptr;
                gNotify.numWatches--;
            }
        }
        if (sem != nullptr) {
            Semaphore_post(sem);
        }
    }
    Tarnos_MaskLock lock;
    if (gNotify.numWatches == 0u) {
        Clock_stop(gNotify.watchClock);
    }
}

void publishMask(UInt32 eventId)
{
    UInt32 bit = 1u << eventId;
    if (gNotify.numListeners[eventId] != 0u) {
        gNotify.self->enableMask = gNotify.self->enableMask | bit;
    } else {
        gNotify.self->enableMask = gNotify.self->enableMask & ~bit;
    }
}

} // namespace

Int32 Notify_attach(UInt16 remoteProcId, Ptr sharedAddr)
{
    if (remoteProcId >= MULTIPROC_NUM_PROCESSORS || remoteProcId == MULTIPROC_SELF_ID || sharedAddr == nullptr ||
        (Jorv_ptrToAddr(sharedAddr) & 3u) != 0u) {
        return Notify_E_INVALIDARG;
    }
    if (remoteProcId != HOST_ID) {
        return Notify_E_FAIL; /* only the host shares a notify region with this core */
    }
    if (gNotify.attached) {
        return Notify_S_SUCCESS;
    }
    UInt8 *base = static_cast<UInt8 *>(sharedAddr);
    volatile NotifyCtrlBlock *self = reinterpret_cast<volatile NotifyCtrlBlock *>(base + NOTIFY_SELF_BLOCK_OFFSET);
    volatile NotifyCtrlBlock *host = reinterpret_cast<volatile NotifyCtrlBlock *>(base + NOTIFY_HOST_BLOCK_OFFSET);
    if (gNotify.self != self) {
        /* First attempt: this side's block starts empty. */
        self->ready = 0u;
        self->version = NOTIFY_LAYOUT_VERSION;
        self->procId = MULTIPROC_SELF_ID;
        self->enableMask = 0u;
        for (UInt32 e = 0; e < NOTIFY_NUM_EVENTS; e++) {
            self->events[e].flag = 0u;
            self->events[e].payload = 0u;
        }
        memBarrier();
        self->ready = NOTIFY_READY_MAGIC;
        gNotify.self = self;
        gNotify.host = host;
    }
    if (NotifyMbx_init(notifyIsr) != Notify_S_SUCCESS) {
        return Notify_E_FAIL;
    }
    if (host->ready != NOTIFY_READY_MAGIC || host->version != NOTIFY_LAYOUT_VERSION || host->procId != HOST_ID) {
        NotifyMbx_signal(HOST_ID); /* tells a host that attaches later that this side is up */
        return Notify_E_FAIL;
    }
    memBarrier();
    gNotify.attached = TRUE;
    NotifyMbx_signal(HOST_ID);
    return Notify_S_SUCCESS;
}

Int32 Notify_registerEvent(UInt16 procId, UInt16 lineId, UInt32 eventId, Notify_FnNotifyCbck fxn, UArg arg)
{
    Int32 st = checkArgs(procId, lineId, eventId);
    if (st != Notify_S_SUCCESS) {
        return st;
    }
    if (eventId < NOTIFY_NUM_RESERVED_EVENTS || fxn == nullptr) {
        return Notify_E_INVALIDARG;
    }
    Tarnos_MaskLock lock;
    Listener *l = gNotify.listeners[eventId];
    UInt32 &n = gNotify.numListeners[eventId];
    for (UInt32 i = 0; i < n; i++) {
        if (l[i].fxn == fxn && l[i].arg == arg) {
            return Notify_E_ALREADYEXISTS;
        }
    }
    if (n == MAX_LISTENERS) {
        return Notify_E_FAIL;
    }
    l[n].fxn = fxn;
    l[n].arg = arg;
    n++;
    publishMask(eventId);
    return Notify_S_SUCCESS;
}

Int32 Notify_unregisterEvent(UInt16 procId, UInt16 lineId, UInt32 eventId, Notify_FnNotifyCbck fxn, UArg arg)
{
    Int32 st = checkArgs(procId, lineId, eventId);
    if (st != Notify_S_SUCCESS) {
        return st;
    }
    Tarnos_MaskLock lock;
    Listener *l = gNotify.listeners[eventId];
    UInt32 &n = gNotify.numListeners[eventId];
    for (UInt32 i = 0; i < n; i++) {
        if (l[i].fxn == fxn && l[i].arg == arg) {
            for (UInt32 j = i + 1; j < n; j++) {
                l[j - 1] = l[j];
            }
            n--;
            publishMask(eventId);
            return Notify_S_SUCCESS;
        }
    }
    return Notify_E_NOTFOUND;
}

Int32 Notify_sendEvent(UInt16 procId, UInt16 lineId, UInt32 eventId, UInt32 payload, Bool waitClear)
{
    Int32 st = checkArgs(procId, lineId, eventId);
    if (st != Notify_S_SUCCESS) {
        return st;
    }
    volatile NotifyEventSlot *slot = &gNotify.self->events[eventId];
    for (;;) {
        {
            Tarnos_MaskLock lock;
            if (slot->flag == 0u) {
                slot->payload = payload;
                memBarrier();
                slot->flag = 1u;
                break;
            }
        }
        /* The host has not taken the previous event of this number: never
         * overwrite its payload. Without waitClear, or where waiting is
         * impossible (an interrupt handler), the send fails. */
        if (!waitClear || Hwi_inInterrupt() || Task_self() == nullptr) {
            return Notify_E_FAIL;
        }
        Task_sleep(1u);
    }
    NotifyMbx_signal(HOST_ID);
    return Notify_S_SUCCESS;
}

Int32 Notify_waitClear(UInt16 procId, UInt16 lineId, UInt32 eventId)
{
    Int32 st = checkArgs(procId, lineId, eventId);
    if (st != Notify_S_SUCCESS) {
        return st;
    }
    volatile NotifyEventSlot *slot = &gNotify.self->events[eventId];
    while (slot->flag != 0u) {
        if (Hwi_inInterrupt() || Task_self() == nullptr) {
            return Notify_E_FAIL;
        }
        Task_sleep(1u);
    }
    return Notify_S_SUCCESS;
}

Int32 Notify_watchClear(UInt16 procId, UInt16 lineId, UInt32 eventId, Semaphore_Handle sem)
{
    Int32 st = checkArgs(procId, lineId, eventId);
    if (st != Notify_S_SUCCESS) {
        return st;
    }
    if (sem != nullptr && gNotify.watchClock == nullptr) {
        /* Made by the first watch of a task: an interrupt handler cannot. */
        if (Hwi_inInterrupt() || Task_self() == nullptr) {
            return Notify_E_FAIL;
        }
        Clock_Params p;
        Clock_Params_init(&p);
        p.period = 1u;
        Clock_Handle c = Clock_create(watchTick, 1u, &p);
        if (c == nullptr) {
            return Notify_E_FAIL;
        }
        {
            Tarnos_MaskLock lock;
            if (gNotify.watchClock == nullptr) {
                gNotify.watchClock = c;
                c = nullptr;
            }
        }
        if (c != nullptr) {
            Clock_delete(&c); /* another task made it meanwhile */
        }
    }
    Bool postNow = FALSE;
    {
        Tarnos_MaskLock lock;
        if (gNotify.watch[eventId] != nullptr) {
            gNotify.watch[eventId] = nullptr;
            gNotify.numWatches--;
        }
        if (sem != nullptr) {
            if (gNotify.self->events[eventId].flag == 0u) {
                postNow = TRUE;
            } else {
                gNotify.watch[eventId] = sem;
                gNotify.numWatches++;
                if (!Clock_isActive(gNotify.watchClock)) {
                    Clock_start(gNotify.watchClock);
                }
            }
        }
    }
    if (postNow) {
        Semaphore_post(sem);
    }
    return Notify_S_SUCCESS;
}

UInt16 MultiProc_getId(const Char *name)
{
    if (name == nullptr) {
        return MULTIPROC_INVALIDID;
    }
    for (UInt16 i = 0; i < MULTIPROC_NUM_PROCESSORS; i++) {
        if (strcmp(name, kProcNames[i]) == 0) {
            return i;
        }
    }
    return MULTIPROC_INVALIDID;
}

UInt16 MultiProc_self(void) { return MULTIPROC_SELF_ID; }

const Char *MultiProc_getName(UInt16 id) { return id < MULTIPROC_NUM_PROCESSORS ? kProcNames[id] : nullptr; }

