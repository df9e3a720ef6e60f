/*
 * Which addresses from the host the firmware may follow.
 *
 * The host hands the firmware 32-bit addresses (command records, argument
 * blocks, callback and argument records, register lists, and frame and
 * process lists). Before the firmware reads or writes through one, the
 * address must be non-NULL, 4-byte aligned and the whole object must lie in
 * memory the host legitimately shares with the firmware: one of the
 * host-shared regions the image installed at start-up (its memory map), or
 * memory the platform declares shared through its hook (the host's own
 * shared-memory window; in the host simulation the simulated host's region).
 *
 * Every driver checks host pointers, optional records and arrays with the
 * helpers below, so that all of them refuse the same addresses.
 */
#ifndef JORV_HOSTMEM_H
#define JORV_HOSTMEM_H

#include "tarnos/tarnos_std.h"

/* One host-shared region: [addr, addr + size). */
typedef struct {
    UInt32 addr;
    UInt32 size;
} Jorv_HostMemRegion;

/* Platform hook: TRUE when [addr, addr + size) is memory the host shares. */
typedef Bool (*Jorv_HostMemPlatformCheck)(UInt32 addr, UInt32 size);

/* Installs the host-shared regions of the running image (the table is kept,
 * not copied; NULL or 0 removes them). */
void Jorv_hostMemSetRegions(const Jorv_HostMemRegion *regions, UInt32 count);

/* Installs the platform hook (NULL removes it). */
void Jorv_hostMemSetPlatformCheck(Jorv_HostMemPlatformCheck check);

/* TRUE when an object of size bytes at addr may be followed (size 0 is
 * checked as 1 byte). */
Bool Jorv_hostMemIsValid(UInt32 addr, UInt32 size);

static inline Bool Jorv_hostPtrIsValid(const void *p, UInt32 size)
{
    return Jorv_hostMemIsValid(Jorv_ptrToAddr(p), size);
}

/* An optional record: NULL passes (the driver decides what NULL means),
 * anything else must be an object of size bytes in shared memory. */
Bool Jorv_hostOptPtrIsValid(const void *p, UInt32 size);

/* An array of count elements of elemSize bytes. The host check wants a
 * word-aligned address; an array of bytes may start anywhere, so the words
 * holding it are checked instead (shared regions start on word boundaries:
 * the rounding never leaves one). Sizes are computed wide. */
Bool Jorv_hostArrayIsValid(const void *p, UInt32 count, UInt32 elemSize);

#endif
