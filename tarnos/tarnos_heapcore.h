/*
 * The kernels' heap: first fit over a free list kept in address order, in
 * 8-byte units, neighbours merged on free. One source for the target port
 * and the host simulation (tarnos/cm3, tarnos/host), which wrap it in their
 * own heap objects and serialise the calls; nothing else includes it.
 */
#ifndef TARNOS_HEAPCORE_H
#define TARNOS_HEAPCORE_H

#include "tarnos/tarnos_std.h"

constexpr UInt32 TARNOS_HEAP_ALIGN = 8u;

struct TarnosHeap_FreeBlk {
    TarnosHeap_FreeBlk *next;
    UInt32 size;
};
static_assert(sizeof(TarnosHeap_FreeBlk) == TARNOS_HEAP_ALIGN, "a free block header is one allocation unit");

struct TarnosHeap_Core {
    UInt8 *base;
    UInt32 size;
    TarnosHeap_FreeBlk *free;
};

/* The whole of [base, base + size) free; base 8-byte aligned, size a
 * multiple of 8 and at least 8. */
void TarnosHeap_init(TarnosHeap_Core *h, UInt8 *base, UInt32 size);

/* A block of size bytes (rounded up to 8) on an align boundary (a power of
 * two, at least 8), or NULL. A size that would round up past 4 GB (a task
 * stack size near 4 GB, say) gets NULL instead of a block of 0 bytes. */
Ptr TarnosHeap_take(TarnosHeap_Core *h, UInt32 size, UInt32 align);

/* Returns a block; FALSE for a block that is not inside the heap or overlaps
 * a free block (a double free, or the wrong size). */
Bool TarnosHeap_give(TarnosHeap_Core *h, Ptr block, UInt32 size);

/* Free bytes in all and the largest free block. */
void TarnosHeap_freeSizes(const TarnosHeap_Core *h, UInt32 *totalFree, UInt32 *largestFree);

#endif
