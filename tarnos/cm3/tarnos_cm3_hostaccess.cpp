/*
 * Host memory on the target: the shared pages are mapped into the core's
 * address space, so a copy is a copy.
 */
#include "tarnos/tarnos_hostaccess.h"

#include <string.h>

void Jorv_hostAccessCopyIn(void *dst, UInt32 hostAddr, UInt32 size)
{
    memcpy(dst, reinterpret_cast<const void *>(static_cast<uintptr_t>(hostAddr)), size);
}

void Jorv_hostAccessCopyOut(UInt32 hostAddr, const void *src, UInt32 size)
{
    memcpy(reinterpret_cast<void *>(static_cast<uintptr_t>(hostAddr)), src, size);
}

/* The record of reads is the host build's. */
void Jorv_hostAccessCommandArrives(void) {}

void Jorv_hostAccessCommandQueued(const void *) {}

void Jorv_hostAccessCommandRuns(const void *) {}

void Jorv_hostAccessCommandAnswered(void) {}

void Jorv_hostAccessPartBegins(void) {}

void Jorv_hostAccessPartEnds(void) {}

void Jorv_hostAccessPartRestarts(void) {}

void Jorv_hostAccessDmaArea(const void *base, UInt32 size)
{
    (void)base;
    (void)size;
}
