/*
 * The host processor's end of the simulated notify service, used by
 * sim/host_proc (the host played by a test or the simulator).
 */
#ifndef NOTIFY_HOST_H
#define NOTIFY_HOST_H

#include <functional>
#include <vector>

#include "ipc/ipc.h"

namespace notify_host {

struct Event {
    UInt32 eventId;
    UInt32 payload;
    UInt32 tick;
};

/* Back to power-on: host not attached, no registrations, nothing pending. */
void reset();

/* The host side becomes ready after this many failed Notify_attach calls. */
void setAttachAfter(UInt32 failures);
UInt32 attachAttempts();
bool attached();

/* Host to firmware: delivered to the registered callbacks in interrupt
 * context. Notify_E_NOTINITIALIZED before attach, Notify_E_INVALIDARG for a
 * bad number, Notify_E_EVTNOTREGISTERED when the firmware has no callback. */
Int32 send(UInt32 eventId, UInt32 payload);
bool isRegistered(UInt32 eventId);

/* Firmware to host. */
const std::vector<Event> &pending();   /* sent, not yet cleared, in order */
const std::vector<Event> &log();       /* every event sent since reset */
bool clear(UInt32 eventId);            /* takes the oldest pending event of that number */
bool take(Event *out);                 /* takes the oldest pending event */
void setAutoClear(bool on);

/* Observer of every crossing (for transcripts): toFirmware true for host sends. */
void setObserver(const std::function<void(bool toFirmware, UInt32 eventId, UInt32 payload)> &fn);

/* The service's state for a snapshot of the simulation: returns what puts
 * it back (the observer stays as it is then). */
std::function<void()> snapshot();

} // namespace notify_host

#endif
