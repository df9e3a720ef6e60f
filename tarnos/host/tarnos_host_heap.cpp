/*
 * Host kernel: heaps. The default heap is a static buffer; every kernel
 * object's create charges it (tarnos_host.h lists the charges).
 */
#include "tarnos/host/tarnos_host_priv.h"

namespace tarnos_host_priv {

// Works only for a power of two: roundUp(13, 8) is 20 with the low three bits cleared, 16.
UInt32 roundUp(UInt32 v, UInt32 a) { return (v + a - 1u) & ~(a - 1u); }

void heapInit(Tarnos_Heap *h, UInt8 *base, UInt32 size)
{
    h->magic = HEAP_MAGIC;
    h->liveAllocs = 0;
    TarnosHeap_init(&h->core, base, size);
}

// liveAllocs counts blocks, not bytes, and moves only on success, because Heap_delete later
// subtracts it from the live total.
Ptr heapTake(Tarnos_Heap *h, UInt32 size, UInt32 align)
{
    Ptr p = TarnosHeap_take(&h->core, size, align);
    if (p != nullptr) {
        h->liveAllocs++;
    }
    return p;
}

// A block the core refuses leaves the count as it was, and false lets the caller word its own
// report.
bool heapGive(Tarnos_Heap *h, Ptr block, UInt32 size)
{
    if (TarnosHeap_give(&h->core, block, size) == FALSE) {
        return false;
    }
    if (h->liveAllocs != 0) {
        h->liveAllocs--;
    }
    return true;
}

// Goes straight to heapTake, so a charge meets neither the injected failures nor the HeapAlloc
// live count of Heap_alloc.
Ptr charge(UInt32 size) { return heapTake(&gDefaultHeap, size, HEAP_ALIGN); }

// Null is ignored, so the result of a failed charge may be passed here. The caller must supply the
// size again.
void uncharge(Ptr p, UInt32 size)
{
    if (p != nullptr && !heapGive(&gDefaultHeap, p, size)) {
        tarnos_host::reportError("kernel object charge could not be returned to the default heap");
    }
}

// A null handle stands for the default heap in Heap_alloc, Heap_free and Heap_getStats.
Tarnos_Heap *heapOf(Heap_Handle h) { return h == nullptr ? &gDefaultHeap : h; }

} // namespace tarnos_host_priv

/* ================================================================= heaps */
Heap_Handle Heap_create(Ptr buf, UInt32 size)
{
    interruptPoint();
    if (buf == nullptr) {
        return nullptr;
    }
    if (injectFail(tarnos_host::Resource::Heap)) {
        return nullptr;
    }
    // Both ends are trimmed inwards to the alignment. If HEAP_ALIGN is 8, a buffer at 0x1004 of
    // 0x100 bytes gives start 0x1008 and end 0x1100.
    UInt32 start = roundUp(Jorv_ptrToAddr(buf), HEAP_ALIGN);
    UInt64 end = (static_cast<UInt64>(Jorv_ptrToAddr(buf)) + size) & ~static_cast<UInt64>(HEAP_ALIGN - 1);
    // There must be room for the heap object and at least one aligned unit after it; this also
    // keeps end - base below from going negative.
    if (end < static_cast<UInt64>(start) + tarnos_host::HEAP_OBJ_SIZE + HEAP_ALIGN) {
        return nullptr;
    }
    // The heap object lives at the front of the caller's own buffer, so the buffer must outlast
    // the heap.
    Tarnos_Heap *h = reinterpret_cast<Tarnos_Heap *>(Jorv_addrToPtr(start));
    UInt32 base = start + tarnos_host::HEAP_OBJ_SIZE;
    heapInit(h, static_cast<UInt8 *>(Jorv_addrToPtr(base)), static_cast<UInt32>(end - base));
    K().heaps.insert(h);
    inj(tarnos_host::Resource::Heap).live++;
    return h;
}

void Heap_delete(Heap_Handle *handle)
{
    interruptPoint();
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Heap *h = *handle;
    // The handle is looked up by address before anything is read through it, so a second delete
    // through a copied handle is reported without touching the old memory.
    if (K().heaps.erase(h) == 0) {
        tarnos_host::reportError("Heap_delete of an invalid heap handle");
        return;
    }
    // Blocks never freed go away with their heap, so they leave the global live count here.
    inj(tarnos_host::Resource::HeapAlloc).live -= h->liveAllocs;
    inj(tarnos_host::Resource::Heap).live--;
    h->magic = DEAD_MAGIC;
    *handle = nullptr;
}

namespace {
bool validHeap(Tarnos_Heap *h) { return h == &gDefaultHeap || K().heaps.count(h) != 0; }
} // namespace

Ptr Heap_alloc(Heap_Handle heap, UInt32 size, UInt32 align)
{
    interruptPoint();
    Tarnos_Heap *h = heapOf(heap);
    if (!validHeap(h)) {
        tarnos_host::reportError("Heap_alloc on an invalid heap handle");
        return nullptr;
    }
    if (align == 0) {
        align = HEAP_ALIGN;
    }
    // The mask test rejects alignments that are not powers of two: 3 & 2 is 2, so 3 fails, while 4
    // & 3 is 0. Smaller powers of two are raised to HEAP_ALIGN afterwards.
    if (size == 0 || (align & (align - 1u)) != 0 || size > 0x7FFFFFF8u) {
        return nullptr;
    }
    if (align < HEAP_ALIGN) {
        align = HEAP_ALIGN;
    }
    // Comes after the argument checks, so a malformed request never reaches the injection.
    if (injectFail(tarnos_host::Resource::HeapAlloc)) {
        return nullptr;
    }
    Ptr p = heapTake(h, size, align);
    if (p != nullptr) {
        inj(tarnos_host::Resource::HeapAlloc).live++;
    }
    return p;
}

void Heap_free(Heap_Handle heap, Ptr block, UInt32 size)
{
    interruptPoint();
    if (block == nullptr) {
        return;
    }
    Tarnos_Heap *h = heapOf(heap);
    if (!validHeap(h)) {
        tarnos_host::reportError("Heap_free on an invalid heap handle");
        return;
    }
    /* Freed memory reads as poison, so that hardware models see a fetch
     * from a freed block (the free-list header keeps the first 8 bytes). */
    const UInt32 poisonWords = (size > 8u) ? (size - 8u) / 4u : 0u;
    UInt32 *poisonAt = reinterpret_cast<UInt32 *>(static_cast<UInt8 *>(block) + 8u);
    if (!heapGive(h, block, size)) {
        char msg[96];
        snprintf(msg, sizeof msg, "Heap_free of a block (0x%08x, %u bytes) that was not allocated there",
                 Jorv_ptrToAddr(block), size);
        tarnos_host::reportError(msg);
        return;
    }
    // Runs only once the heap has accepted the block, so a refused pointer is never written to.
    // For a size of 30, (30 - 8) / 4 gives 5 words, bytes 8 to 27; the last two bytes keep their
    // contents.
    for (UInt32 i = 0; i < poisonWords; i++) {
        poisonAt[i] = tarnos_host::kFreedMemoryPoison;
    }
    inj(tarnos_host::Resource::HeapAlloc).live--;
}

// With a null stats or an invalid handle nothing is written or reported, so the caller's structure
// keeps its old values.
void Heap_getStats(Heap_Handle heap, Heap_Stats *stats)
{
    Tarnos_Heap *h = heapOf(heap);
    if (stats == nullptr || !validHeap(h)) {
        return;
    }
    stats->totalSize = h->core.size;
    TarnosHeap_freeSizes(&h->core, &stats->totalFreeSize, &stats->largestFreeSize);
}

