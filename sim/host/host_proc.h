/*
 * The simulated host processor: the other end of the notify service and
 * the owner of the host's shared memory records.
 *
 * A test or the simulator program plays the host through these functions
 * from the outside world (never from firmware code). powerOnReset() puts
 * the host back to "not attached, nothing pending, no records".
 */
#ifndef SIM_HOST_PROC_H
#define SIM_HOST_PROC_H

#include <functional>
#include <vector>

#include "ipc/host/notify_host.h"
#include "tarnos/tarnos_std.h"

namespace sim {
namespace host {

/* eventId, payload, tick (virtual tick of the send) */
using Event = notify_host::Event;

/* ------------------------------------------------------------- attach */
/* The host is ready at once (0) or after this many failed Notify_attach calls. */
void setAttachAfter(UInt32 failedAttempts);
UInt32 attachAttempts();
bool attached();

/* --------------------------------------------------- host to firmware */
/* Sends an event with a payload: it reaches the firmware's registered
 * callback(s) as an interrupt (in interrupt context) at the next interrupt
 * point. Returns 0, or a negative notify status: not attached yet, bad
 * number, or no firmware callback registered for that number. */
Int32 sendEvent(UInt32 eventId, UInt32 payload);
bool isRegistered(UInt32 eventId);

/* --------------------------------------------------- firmware to host */
/* Events the firmware sent that the host has not cleared, oldest first. */
const std::vector<Event> &pendingEvents();
/* Every event the firmware sent since reset. */
const std::vector<Event> &eventLog();
/* Takes the oldest pending event of that number (unblocks a firmware task
 * waiting to send on it once none is left); false when none is pending. */
bool clearEvent(UInt32 eventId);
/* Takes the oldest pending event of any number. */
bool takeEvent(Event *out);
/* Clear every event as it arrives (the host never makes the firmware wait). */
void setAutoClear(bool on);

/* Sees every crossing: toFirmware true for host sends. For transcripts. */
void setObserver(const std::function<void(bool toFirmware, UInt32 eventId, UInt32 payload)> &fn);

/* ------------------------------------------------ host shared memory */
/* Zeroed memory for host records (command records, argument blocks,
 * callback records, frame lists). Every address fits 32 bits. NULL when
 * the region (HOST_MEM_SIZE bytes) is exhausted. Freed only by reset. */
enum : UInt32 { HOST_MEM_SIZE = 4u * 1024u * 1024u };
void *alloc(UInt32 size, UInt32 align = 8);
template <typename T>
T *allocRecord() { return static_cast<T *>(alloc(sizeof(T), alignof(T) < 8 ? 8 : alignof(T))); }
UInt32 addrOf(const void *p);
/* Bytes handed out since reset. */
UInt32 memUsed();
/* Whether [addr, addr+size) lies in host shared memory. */
bool owns(UInt32 addr, UInt32 size);
/* The start of the host's region (HOST_MEM_SIZE bytes). */
const void *memBase();

} // namespace host
} // namespace sim

#endif
