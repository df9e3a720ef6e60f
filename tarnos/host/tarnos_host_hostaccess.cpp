/*
 * The firmware's copies to and from the simulated host's memory (the host
 * build's side of tarnos/tarnos_hostaccess.h): through the door's own view of
 * the host's region (tarnos_host_hostmem.cpp), which the guard never closes,
 * with the double-fetch record of the command (or activation) that reads.
 */
#include "tarnos/tarnos_hostaccess.h"

#include "tarnos/host/tarnos_host_priv.h"

void Jorv_hostAccessCopyIn(void *dst, UInt32 hostAddr, UInt32 size)
{
    const UInt8 *src = hostMemAlias(hostAddr, size);
    if (src == nullptr) {
        /* Not the simulated host's region (a test's own window). */
        src = reinterpret_cast<const UInt8 *>(static_cast<uintptr_t>(hostAddr));
    } else {
        hostMemNoteRead(hostAddr, size);
    }
    memcpy(dst, src, size);
}

void Jorv_hostAccessCopyOut(UInt32 hostAddr, const void *src, UInt32 size)
{
    UInt8 *dst = hostMemAlias(hostAddr, size);
    if (dst == nullptr) {
        dst = reinterpret_cast<UInt8 *>(static_cast<uintptr_t>(hostAddr));
    } else {
        hostMemNoteWrite(hostAddr, size);
    }
    memcpy(dst, src, size);
}

void Jorv_hostAccessCommandArrives(void) { hostMemCommandArrives(); }

void Jorv_hostAccessCommandQueued(const void *key) { hostMemCommandQueued(key); }

void Jorv_hostAccessCommandRuns(const void *key) { hostMemCommandRuns(key); }

void Jorv_hostAccessCommandAnswered(void) { hostMemCommandAnswered(); }

void Jorv_hostAccessPartBegins(void) { hostMemPartBegins(); }

void Jorv_hostAccessPartEnds(void) { hostMemPartEnds(); }

void Jorv_hostAccessPartRestarts(void) { hostMemPartRestarts(); }

void Jorv_hostAccessDmaArea(const void *base, UInt32 size) { tarnos_host::dmaDeclareArea(Jorv_ptrToAddr(base), size); }
