/*
 * Which addresses from the host the firmware may follow.
 *
 * The host hands the firmware 32-bit addresses (command records, argument
 * blocks, callback and argument records). Before the firmware reads or
 * writes through one, the address must be non-NULL, 4-byte aligned and the
 * whole object must lie in memory the host legitimately shares with the
 * firmware: a host-shared region of the running image's memory map, or
 * memory the platform declares shared through its hook (the host's own
 * shared-memory window; in the host simulation the simulated host's region).
 */
#ifndef JORV_HOSTMEM_H
#define JORV_HOSTMEM_H

#include "tarnos/tarnos_std.h"

/* Platform hook: TRUE when [addr, addr + size) is memory the host shares. */
typedef Bool (*Jorv_HostMemPlatformCheck)(UInt32 addr, UInt32 size);

/* Installs the platform hook (NULL removes it). */
void Jorv_hostMemSetPlatformCheck(Jorv_HostMemPlatformCheck check);

/* TRUE when an object of size bytes at addr may be followed (size 0 is
 * checked as 1 byte). */
Bool Jorv_hostMemIsValid(UInt32 addr, UInt32 size);

static inline Bool Jorv_hostPtrIsValid(const void *p, UInt32 size)
{
    return Jorv_hostMemIsValid(Jorv_ptrToAddr(p), size);
}

#endif
