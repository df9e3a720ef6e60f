/*
 * Host implementation of the notify service and the processor list.
 *
 * The only remote processor that answers is the host ("HOST"), played by
 * the simulation through notify_host. Events from the host arrive as a
 * simulated mailbox interrupt; events to the host wait in a per-number
 * "not yet cleared" flag that a wait-until-cleared send blocks on.
 */
#include "ipc/host/notify_host.h"

#include <stdio.h>
#include <string.h>

#include <deque>
#include <memory>

#include "tarnos/host/tarnos_host.h"
#include "tarnos/tarnos.h"

namespace {

constexpr UInt16 HOST_ID = 3;
constexpr UInt32 MAX_LISTENERS = 4;

const Char *const kProcNames[MULTIPROC_NUM_PROCESSORS] = {"DSP", "VIDEO-M3", "JORVSYS-M3", "HOST"};

struct Listener {
    Notify_FnNotifyCbck fxn;
    UArg arg;
};

struct EventSlot {
    Listener listeners[MAX_LISTENERS];
    UInt32 numListeners = 0;
    bool uncleared = false;
    Semaphore_Handle clearSem = nullptr;
    Semaphore_Handle watchSem = nullptr; /* posted once, when the host takes the event */
};

struct NotifyState {
    UInt32 attachAfter = 0;
    UInt32 attempts = 0;
    bool attached = false;
    bool autoClear = false;
    EventSlot slots[NOTIFY_NUM_EVENTS];
    std::vector<notify_host::Event> pending;
    std::vector<notify_host::Event> log;
    std::function<void(bool, UInt32, UInt32)> observer;
};

NotifyState &N()
{
    static NotifyState s;
    return s;
}

Int32 checkArgs(UInt16 procId, UInt16 lineId, UInt32 eventId)
{
    if (procId >= MULTIPROC_NUM_PROCESSORS || procId == MULTIPROC_SELF_ID || lineId != NOTIFY_LINE_ID ||
        eventId >= NOTIFY_NUM_EVENTS) {
        return Notify_E_INVALIDARG;
    }
    if (procId != HOST_ID || !N().attached) {
        return Notify_E_NOTINITIALIZED;
    }
    return Notify_S_SUCCESS;
}

void deliver(UInt32 eventId, UInt32 payload)
{
    /* Copy: a callback may unregister itself. */
    EventSlot &slot = N().slots[eventId];
    Listener copy[MAX_LISTENERS];
    UInt32 n = slot.numListeners;
    memcpy(copy, slot.listeners, sizeof copy);
    for (UInt32 i = 0; i < n; i++) {
        copy[i].fxn(HOST_ID, NOTIFY_LINE_ID, eventId, copy[i].arg, payload);
    }
}

/* Waits in a task until the host has taken the number's event. */
Int32 waitTaken(UInt32 eventId)
{
    EventSlot &slot = N().slots[eventId];
    while (slot.uncleared) {
        if (!tarnos_host::inTask()) {
            /* An interrupt handler (or the outside world) cannot wait. */
            return Notify_E_FAIL;
        }
        if (slot.clearSem == nullptr) {
            char label[48];
            snprintf(label, sizeof label, "notify event %u (host has not cleared it)", eventId);
            slot.clearSem = tarnos_host::createInternalSemaphore(0, label);
        }
        Semaphore_pend(slot.clearSem, TARNOS_WAIT_FOREVER);
    }
    return Notify_S_SUCCESS;
}

} // namespace

Int32 Notify_attach(UInt16 remoteProcId, Ptr sharedAddr)
{
    tarnos_host::interruptPoint();
    /* The notify region holds 32-bit flags: the target refuses an unaligned one too. */
    if (remoteProcId >= MULTIPROC_NUM_PROCESSORS || remoteProcId == MULTIPROC_SELF_ID || sharedAddr == nullptr ||
        (Jorv_ptrToAddr(sharedAddr) & 3u) != 0u) {
        return Notify_E_INVALIDARG;
    }
    if (remoteProcId != HOST_ID) {
        return Notify_E_FAIL; /* no other processor is simulated */
    }
    NotifyState &s = N();
    if (s.attached) {
        return Notify_S_SUCCESS;
    }
    s.attempts++;
    if (s.attempts <= s.attachAfter) {
        return Notify_E_FAIL;
    }
    s.attached = true;
    return Notify_S_SUCCESS;
}

Int32 Notify_registerEvent(UInt16 procId, UInt16 lineId, UInt32 eventId, Notify_FnNotifyCbck fxn, UArg arg)
{
    tarnos_host::interruptPoint();
    Int32 st = checkArgs(procId, lineId, eventId);
    if (st != Notify_S_SUCCESS) {
        return st;
    }
    if (eventId < NOTIFY_NUM_RESERVED_EVENTS || fxn == nullptr) {
        return Notify_E_INVALIDARG;
    }
    EventSlot &slot = N().slots[eventId];
    for (UInt32 i = 0; i < slot.numListeners; i++) {
        if (slot.listeners[i].fxn == fxn && slot.listeners[i].arg == arg) {
            return Notify_E_ALREADYEXISTS;
        }
    }
    if (slot.numListeners == MAX_LISTENERS) {
        return Notify_E_FAIL;
    }
    slot.listeners[slot.numListeners++] = Listener{fxn, arg};
    return Notify_S_SUCCESS;
}

Int32 Notify_unregisterEvent(UInt16 procId, UInt16 lineId, UInt32 eventId, Notify_FnNotifyCbck fxn, UArg arg)
{
    tarnos_host::interruptPoint();
    Int32 st = checkArgs(procId, lineId, eventId);
    if (st != Notify_S_SUCCESS) {
        return st;
    }
    EventSlot &slot = N().slots[eventId];
    for (UInt32 i = 0; i < slot.numListeners; i++) {
        if (slot.listeners[i].fxn == fxn && slot.listeners[i].arg == arg) {
            for (UInt32 j = i + 1; j < slot.numListeners; j++) {
                slot.listeners[j - 1] = slot.listeners[j];
            }
            slot.numListeners--;
            return Notify_S_SUCCESS;
        }
    }
    return Notify_E_NOTFOUND;
}

Int32 Notify_sendEvent(UInt16 procId, UInt16 lineId, UInt32 eventId, UInt32 payload, Bool waitClear)
{
    tarnos_host::interruptPoint();
    Int32 st = checkArgs(procId, lineId, eventId);
    if (st != Notify_S_SUCCESS) {
        return st;
    }
    NotifyState &s = N();
    EventSlot &slot = s.slots[eventId];
    if (!waitClear && slot.uncleared) {
        /* One slot per number, as on the target: the host's untaken event is
         * never overwritten, and without waitClear there is no waiting. */
        return Notify_E_FAIL;
    }
    if (waitClear) {
        st = waitTaken(eventId);
        if (st != Notify_S_SUCCESS) {
            return st;
        }
    }
    /* The host's side from here: an observer may read the host's records. */
    tarnos_host::WorldScope host;
    notify_host::Event ev{eventId, payload, Clock_getTicks()};
    slot.uncleared = true;
    s.log.push_back(ev);
    s.pending.push_back(ev);
    if (s.observer) {
        s.observer(false, eventId, payload);
    }
    if (s.autoClear) {
        notify_host::clear(eventId);
    }
    return Notify_S_SUCCESS;
}

Int32 Notify_waitClear(UInt16 procId, UInt16 lineId, UInt32 eventId)
{
    tarnos_host::interruptPoint();
    Int32 st = checkArgs(procId, lineId, eventId);
    if (st != Notify_S_SUCCESS) {
        return st;
    }
    return waitTaken(eventId);
}

Int32 Notify_watchClear(UInt16 procId, UInt16 lineId, UInt32 eventId, Semaphore_Handle sem)
{
    tarnos_host::interruptPoint();
    Int32 st = checkArgs(procId, lineId, eventId);
    if (st != Notify_S_SUCCESS) {
        return st;
    }
    EventSlot &slot = N().slots[eventId];
    if (sem != nullptr && !slot.uncleared) {
        slot.watchSem = nullptr;
        Semaphore_post(sem);
        return Notify_S_SUCCESS;
    }
    slot.watchSem = sem;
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

namespace notify_host {

void reset()
{
    /* The kernel's reset has already dropped the internal semaphores. */
    NotifyState &s = N();
    std::function<void(bool, UInt32, UInt32)> observer = s.observer; /* a transcript outlives a reset */
    s = NotifyState();
    s.observer = observer;
}

void setAttachAfter(UInt32 failures) { N().attachAfter = failures; }
UInt32 attachAttempts() { return N().attempts; }
bool attached() { return N().attached; }

bool isRegistered(UInt32 eventId) { return eventId < NOTIFY_NUM_EVENTS && N().slots[eventId].numListeners != 0; }

Int32 send(UInt32 eventId, UInt32 payload)
{
    NotifyState &s = N();
    if (!s.attached) {
        return Notify_E_NOTINITIALIZED;
    }
    if (eventId >= NOTIFY_NUM_EVENTS) {
        return Notify_E_INVALIDARG;
    }
    if (!isRegistered(eventId)) {
        return Notify_E_EVTNOTREGISTERED;
    }
    if (s.observer) {
        s.observer(true, eventId, payload);
    }
    tarnos_host::raiseSoftInterrupt([eventId, payload]() { deliver(eventId, payload); });
    return Notify_S_SUCCESS;
}

const std::vector<Event> &pending() { return N().pending; }
const std::vector<Event> &log() { return N().log; }

bool clear(UInt32 eventId)
{
    NotifyState &s = N();
    for (auto it = s.pending.begin(); it != s.pending.end(); ++it) {
        if (it->eventId == eventId) {
            s.pending.erase(it);
            EventSlot &slot = s.slots[eventId];
            bool more = false;
            for (const Event &e : s.pending) {
                more = more || e.eventId == eventId;
            }
            slot.uncleared = more;
            if (!more && slot.watchSem != nullptr) {
                Semaphore_Handle watch = slot.watchSem;
                slot.watchSem = nullptr;
                Semaphore_post(watch);
            }
            if (!more) {
                /* Wake every waiting sender: the highest priority one runs
                 * first and takes the slot, the others wait again, the same
                 * order as the target's polling senders. Counted on the
                 * semaphore: a deleted sender is no longer there. */
                const UInt32 n = tarnos_host::waiterCount(slot.clearSem);
                for (UInt32 i = 0; i < n; i++) {
                    Semaphore_post(slot.clearSem);
                }
            }
            return true;
        }
    }
    return false;
}

bool take(Event *out)
{
    NotifyState &s = N();
    if (s.pending.empty()) {
        return false;
    }
    Event e = s.pending.front();
    clear(e.eventId);
    if (out != nullptr) {
        *out = e;
    }
    return true;
}

void setAutoClear(bool on) { N().autoClear = on; }

void setObserver(const std::function<void(bool, UInt32, UInt32)> &fn) { N().observer = fn; }

std::function<void()> snapshot()
{
    auto saved = std::make_shared<const NotifyState>(N());
    return [saved] {
        NotifyState &s = N();
        std::function<void(bool, UInt32, UInt32)> observer = std::move(s.observer);
        s = *saved;
        s.observer = std::move(observer);
    };
}

} // namespace notify_host
