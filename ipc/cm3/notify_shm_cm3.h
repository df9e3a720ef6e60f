/*
 * Layout of the notify region shared with the host (see notify_cm3.cpp).
 * Both sides must agree on it byte for byte.
 */
#ifndef NOTIFY_SHM_CM3_H
#define NOTIFY_SHM_CM3_H

#include <stddef.h>

#include "ipc/ipc.h"

enum : UInt32 {
    NOTIFY_READY_MAGIC = 0x4E544659u, /* "NTFY" */
    NOTIFY_LAYOUT_VERSION = 1u,
    NOTIFY_SELF_BLOCK_OFFSET = 0x000u, /* written by this processor: its events to the host */
    NOTIFY_HOST_BLOCK_OFFSET = 0x200u, /* written by the host: its events to this processor */
    NOTIFY_REGION_SIZE = 0x100000u
};

struct NotifyEventSlot {
    UInt32 flag;    /* 1: sent, not yet taken */
    UInt32 payload;
};

struct NotifyCtrlBlock {
    UInt32 ready;       /* NOTIFY_READY_MAGIC once the owner has attached */
    UInt32 version;     /* NOTIFY_LAYOUT_VERSION */
    UInt32 procId;      /* the owner's processor id */
    UInt32 enableMask;  /* bit n: the owner has a callback for event n */
    NotifyEventSlot events[NOTIFY_NUM_EVENTS];
};
static_assert(sizeof(NotifyEventSlot) == 8, "event slot layout shared with the host");
static_assert(offsetof(NotifyCtrlBlock, version) == 4, "control block layout shared with the host");
static_assert(offsetof(NotifyCtrlBlock, procId) == 8, "control block layout shared with the host");
static_assert(offsetof(NotifyCtrlBlock, enableMask) == 12, "control block layout shared with the host");
static_assert(offsetof(NotifyCtrlBlock, events) == 16, "control block layout shared with the host");
static_assert(sizeof(NotifyCtrlBlock) == 272, "control block layout shared with the host");
static_assert(sizeof(NotifyCtrlBlock) <= NOTIFY_HOST_BLOCK_OFFSET - NOTIFY_SELF_BLOCK_OFFSET,
              "the control blocks do not overlap");
static_assert(NOTIFY_REGION_SIZE >= NOTIFY_HOST_BLOCK_OFFSET + sizeof(NotifyCtrlBlock), "both blocks fit the region");
static_assert(NOTIFY_HOST_BLOCK_OFFSET + sizeof(NotifyCtrlBlock) <= NOTIFY_SHM_SERVICE_SIZE,
              "the control blocks lie in the notify service's own part of the region");

#endif
