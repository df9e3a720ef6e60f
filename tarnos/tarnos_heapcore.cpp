/*
 * The kernels' heap (see tarnos_heapcore.h).
 */
#include "tarnos/tarnos_heapcore.h"

namespace {

// The boundary a must be a power of two for the mask to work: 27 to 8 gives 34 and then 32. The
// sum wraps for v near 4 GB, so callers check the size first.
UInt32 roundUp(UInt32 v, UInt32 a) { return (v + a - 1u) & ~(a - 1u); }

TarnosHeap_FreeBlk *blockAt(UInt32 addr) { return static_cast<TarnosHeap_FreeBlk *>(Jorv_addrToPtr(addr)); }

} // namespace

void TarnosHeap_init(TarnosHeap_Core *h, UInt8 *base, UInt32 size)
{
    h->base = base;
    h->size = size;
    h->free = reinterpret_cast<TarnosHeap_FreeBlk *>(base);
    h->free->next = nullptr;
    h->free->size = size;
}

/* The lead and the tail of the chosen block stay free. */
Ptr TarnosHeap_take(TarnosHeap_Core *h, UInt32 size, UInt32 align)
{
    // The limit is 0xFFFFFFF8; 0xFFFFFFF9 would wrap round to 0 in roundUp.
    if (size > ~(TARNOS_HEAP_ALIGN - 1u)) {
        return nullptr;
    }
    size = roundUp(size, TARNOS_HEAP_ALIGN);
    TarnosHeap_FreeBlk **link = &h->free;
    for (TarnosHeap_FreeBlk *b = h->free; b != nullptr; link = &b->next, b = b->next) {
        const UInt32 start = Jorv_ptrToAddr(b);
        // Worked in 64 bits, so that aligning an address near the top of memory cannot wrap to a
        // low one.
        const UInt64 a = (static_cast<UInt64>(start) + align - 1u) & ~static_cast<UInt64>(align - 1u);
        const UInt64 lead = a - start;
        if (lead + size > b->size) {
            continue;
        }
        const UInt32 tail = b->size - static_cast<UInt32>(lead) - size;
        TarnosHeap_FreeBlk *next = b->next;
        // Sizes and addresses are multiples of 8, so a tail that is not zero has room for its
        // header.
        if (tail != 0u) {
            TarnosHeap_FreeBlk *t = blockAt(static_cast<UInt32>(a) + size);
            t->size = tail;
            t->next = next;
            next = t;
        }
        // With a lead, b keeps its place in the list and just shrinks, so the link to it stays as
        // it is.
        if (lead != 0u) {
            b->size = static_cast<UInt32>(lead);
            b->next = next;
        } else {
            *link = next;
        }
        return Jorv_addrToPtr(static_cast<UInt32>(a));
    }
    return nullptr;
}

Bool TarnosHeap_give(TarnosHeap_Core *h, Ptr block, UInt32 size)
{
    const UInt32 a = Jorv_ptrToAddr(block);
    if (size > ~(TARNOS_HEAP_ALIGN - 1u)) {
        return FALSE;
    }
    size = roundUp(size, TARNOS_HEAP_ALIGN);
    const UInt32 lo = Jorv_ptrToAddr(h->base);
    if (size == 0u || (a % TARNOS_HEAP_ALIGN) != 0u || a < lo ||
        static_cast<UInt64>(a) + size > static_cast<UInt64>(lo) + h->size) {
        return FALSE;
    }
    TarnosHeap_FreeBlk *prev = nullptr;
    TarnosHeap_FreeBlk *b = h->free;
    while (b != nullptr && Jorv_ptrToAddr(b) < a) {
        prev = b;
        b = b->next;
    }
    // prev now lies below a, and b at or above it. A second free of the same block finds b at a,
    // or prev reaching past a, and is refused before anything is written.
    if ((prev != nullptr && Jorv_ptrToAddr(prev) + prev->size > a) || (b != nullptr && a + size > Jorv_ptrToAddr(b))) {
        return FALSE;
    }
    TarnosHeap_FreeBlk *n = static_cast<TarnosHeap_FreeBlk *>(block);
    n->size = size;
    n->next = b;
    // Merged upwards first, so that prev below can take over n and b in one step.
    if (b != nullptr && a + size == Jorv_ptrToAddr(b)) {
        n->size += b->size;
        n->next = b->next;
    }
    if (prev != nullptr) {
        prev->next = n;
        if (Jorv_ptrToAddr(prev) + prev->size == a) {
            prev->size += n->size;
            prev->next = n->next;
        }
    } else {
        h->free = n;
    }
    return TRUE;
}

void TarnosHeap_freeSizes(const TarnosHeap_Core *h, UInt32 *totalFree, UInt32 *largestFree)
{
    UInt32 total = 0u;
    UInt32 largest = 0u;
    for (const TarnosHeap_FreeBlk *b = h->free; b != nullptr; b = b->next) {
        total += b->size;
        if (b->size > largest) {
            largest = b->size;
        }
    }
    *totalFree = total;
    *largestFree = largest;
}
