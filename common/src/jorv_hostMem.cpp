/*
 * Checks of addresses from the host (see jorv_hostMem.h).
 */
#include "common/src/jorv_hostMem.h"

#include "tarnos/tarnos_hostaccess.h"

#include <string.h>

namespace {

/* Disjoint, sorted by start; touching ranges of one kind are merged. */
typedef Jorv_HostMemRange Range;

/* Every host range can be split once by each firmware range. */
constexpr UInt32 kMaxRanges = 3U * JORV_HOSTMEM_MAX_REGIONS + 3U;

Jorv_HostMemRegion gJorvHostMemImage[JORV_HOSTMEM_MAX_REGIONS];
UInt32 gJorvHostMemImageCount = 0U;
Jorv_HostMemRegion gJorvHostMemWindow = {0U, 0U, 1U};

Range gJorvHostMemRanges[kMaxRanges];
UInt32 gJorvHostMemRangeCount = 0U;

UInt64 endOf(const Range &r) { return static_cast<UInt64>(r.start) + r.size; }

/* The number of ranges that start at or below addr: the range just below
 * that index is the only one that can hold addr. */
UInt32 rangesAtOrBelow(UInt32 addr)
{
    UInt32 lo = 0U;
    UInt32 hi = gJorvHostMemRangeCount;
    while (lo < hi) {
        const UInt32 mid = (lo + hi) / 2U;
        if (gJorvHostMemRanges[mid].start <= addr) {
            lo = mid + 1U;
        } else {
            hi = mid;
        }
    }
    return lo;
}

/* Adds [start, end) as a range in start order. */
void add(Range *out, UInt32 *n, UInt64 start, UInt64 end, UInt32 host)
{
    if ((end <= start) || (*n >= kMaxRanges)) {
        return;
    }
    UInt32 j = *n;
    while ((j > 0U) && (out[j - 1U].start > start)) {
        out[j] = out[j - 1U];
        j--;
    }
    out[j].start = static_cast<UInt32>(start);
    out[j].size = static_cast<UInt32>(end - start);
    out[j].host = host;
    (*n)++;
}

/* Sorted list in, disjoint list out: overlapping or touching ranges of one
 * kind become one. */
UInt32 mergeSorted(Range *r, UInt32 n)
{
    UInt32 m = 0U;
    for (UInt32 i = 0U; i < n; i++) {
        if ((m > 0U) && (r[i].host == r[m - 1U].host) && (r[i].start <= endOf(r[m - 1U]))) {
            const UInt64 end = (endOf(r[i]) > endOf(r[m - 1U])) ? endOf(r[i]) : endOf(r[m - 1U]);
            r[m - 1U].size = static_cast<UInt32>(end - r[m - 1U].start);
        } else {
            r[m] = r[i];
            m++;
        }
    }
    return m;
}

/* The ranges from the image's regions and the platform's window: firmware
 * ranges first, then every host range without the parts the firmware owns. */
void rebuild(void)
{
    gJorvHostMemLastHit = NULL;
    Range fw[JORV_HOSTMEM_MAX_REGIONS];
    UInt32 nFw = 0U;
    Range all[kMaxRanges];
    UInt32 n = 0U;
    for (UInt32 i = 0U; i < gJorvHostMemImageCount; i++) {
        const Jorv_HostMemRegion &g = gJorvHostMemImage[i];
        if (0U == g.hostMayUse) {
            add(fw, &nFw, g.addr, static_cast<UInt64>(g.addr) + g.size, 0U);
        }
    }
    nFw = mergeSorted(fw, nFw);
    for (UInt32 i = 0U; i < nFw; i++) {
        add(all, &n, fw[i].start, endOf(fw[i]), 0U);
    }
    for (UInt32 i = 0U; i <= gJorvHostMemImageCount; i++) {
        const Jorv_HostMemRegion &g = (i < gJorvHostMemImageCount) ? gJorvHostMemImage[i] : gJorvHostMemWindow;
        if (0U == g.hostMayUse) {
            continue;
        }
        /* Walk the firmware ranges (sorted, disjoint) across the host range. */
        UInt64 from = g.addr;
        const UInt64 to = static_cast<UInt64>(g.addr) + g.size;
        for (UInt32 k = 0U; (k < nFw) && (from < to); k++) {
            if (endOf(fw[k]) <= from) {
                continue;
            }
            if (fw[k].start >= to) {
                break;
            }
            add(all, &n, from, fw[k].start, 1U);
            from = endOf(fw[k]);
        }
        add(all, &n, from, to, 1U);
    }
    const UInt32 m = mergeSorted(all, n);
    for (UInt32 i = 0U; i < m; i++) {
        gJorvHostMemRanges[i] = all[i];
    }
    gJorvHostMemRangeCount = m;
}

} // namespace

const Jorv_HostMemRange *volatile gJorvHostMemLastHit = NULL;

Int32 Jorv_hostMemSetRegions(const Jorv_HostMemRegion *regions, UInt32 count)
{
    Int32 status = 0;
    gJorvHostMemImageCount = 0U;
    if ((NULL != regions) && (count > JORV_HOSTMEM_MAX_REGIONS)) {
        status = -1;
    } else if (NULL != regions) {
        for (UInt32 i = 0U; i < count; i++) {
            const Jorv_HostMemRegion &g = regions[i];
            if ((0U == g.size) || ((static_cast<UInt64>(g.addr) + g.size) > 0x100000000ULL)) {
                continue; /* empty, or wraps: lies nowhere */
            }
            gJorvHostMemImage[gJorvHostMemImageCount] = g;
            gJorvHostMemImageCount++;
        }
    }
    rebuild();
    return status;
}

void Jorv_hostMemSetPlatformWindow(UInt32 addr, UInt32 size)
{
    const Bool fits = (0U != size) && ((static_cast<UInt64>(addr) + size) <= 0x100000000ULL);
    gJorvHostMemWindow.addr = fits ? addr : 0U;
    gJorvHostMemWindow.size = fits ? size : 0U;
    rebuild();
}

UInt32 Jorv_hostMemLookup(UInt32 addr)
{
    if ((0U == addr) || (0U != (addr & 3U))) {
        return 0U;
    }
    const UInt32 above = rangesAtOrBelow(addr);
    if (0U == above) {
        return 0U;
    }
    const Range &r = gJorvHostMemRanges[above - 1U];
    const UInt32 offset = addr - r.start;
    if ((offset >= r.size) || (0U == r.host)) {
        return 0U;
    }
    gJorvHostMemLastHit = &r;
    return r.size - offset;
}

Bool Jorv_hostArrayIsValid(const void *p, UInt32 count, UInt32 elemSize)
{
    const UInt32 addr = Jorv_ptrToAddr(p);
    const UInt32 lead = (1U == elemSize) ? (addr & 3U) : 0U;
    const UInt64 span = (static_cast<UInt64>(count) * elemSize) + lead;
    if (span > 0xFFFFFFFFULL) {
        return FALSE;
    }
    return Jorv_hostMemIsValid(addr - lead, static_cast<UInt32>(span));
}

namespace {

Bool rangesMeet(const void *a, UInt32 aSize, const void *b, UInt32 bSize)
{
    const UInt64 aLo = Jorv_ptrToAddr(a);
    const UInt64 bLo = Jorv_ptrToAddr(b);
    return ((aLo < (bLo + bSize)) && (bLo < (aLo + aSize))) ? TRUE : FALSE;
}

} // namespace

Bool Jorv_hostRecordsApart(const void *const *recs, UInt32 n, UInt32 size, const void *other, UInt32 otherSize,
                           Bool twiceOk)
{
    for (UInt32 i = 0U; i < n; i++) {
        if (NULL == recs[i]) {
            continue;
        }
        if ((NULL != other) && (TRUE == rangesMeet(recs[i], size, other, otherSize))) {
            return FALSE;
        }
        for (UInt32 j = 0U; j < i; j++) {
            const Bool twice = (recs[i] == recs[j]) ? TRUE : FALSE;
            if ((NULL != recs[j]) && ((TRUE != twice) || (TRUE != twiceOk)) &&
                (TRUE == rangesMeet(recs[i], size, recs[j], size))) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

namespace {

/* Spans a search walks from where it starts before it takes the index. */
constexpr UInt32 kSpanWalk = 16U;

/* The highest address a span may start at to share a byte with the size
 * bytes at addr, or FALSE when none can (nothing below address 0). In 32
 * bits: bytes that reach past 4 GB take every address. */
inline Bool topOf(UInt32 addr, UInt32 size, UInt32 *top)
{
    const UInt32 end = addr + size;
    if (0U == size) {
        *top = addr - 1U;
        return (0U != addr) ? TRUE : FALSE;
    }
    *top = (end > addr) ? (end - 1U) : 0xFFFFFFFFU;
    return TRUE;
}

/* Span p, starting at or below the top of the bytes at addr, reaches them:
 * they share a byte. */
inline Bool reaches(const Jorv_HostSpan &p, UInt32 addr)
{
    return ((p.addr > addr) || (p.size > (addr - p.addr))) ? TRUE : FALSE;
}

/* The index counted again from the list: every span, in address order.
 * It is counted again only once a walk from it passes more spans than the
 * square root of its count (at least kSpanWalk): the counts, n spans each,
 * then cost no more than the walks they save. */
void countOrder(Jorv_HostSpans *s)
{
    UInt32 k = 0U;
    for (UInt32 i = s->lowest; (JORV_HOST_SPAN_NONE != i) && (k < s->n); i = s->span[i].next) {
        s->order[k] = static_cast<UInt16>(i);
        k++;
    }
    s->numOrdered = k;
    UInt32 w = kSpanWalk;
    while (((w + 1U) * (w + 1U)) <= k) {
        w++;
    }
    s->farWalk = w;
}

/* A span at or before the last one that starts at or below top: the last
 * such span of the index, or the lowest span when the index has none
 * (spans added since may lie there); JORV_HOST_SPAN_NONE when no span
 * starts there. */
UInt32 startFromIndex(const Jorv_HostSpans *s, UInt32 top)
{
    UInt32 lo = 0U;
    UInt32 up = s->numOrdered;
    while (lo < up) {
        const UInt32 mid = (lo + up) / 2U;
        if (s->span[s->order[mid]].addr <= top) {
            lo = mid + 1U;
        } else {
            up = mid;
        }
    }
    if (0U != lo) {
        return s->order[lo - 1U];
    }
    const UInt32 at = s->lowest;
    return ((JORV_HOST_SPAN_NONE != at) && (s->span[at].addr <= top)) ? at : JORV_HOST_SPAN_NONE;
}

/* The search far from where the last one ended: from the index, counted
 * again when the walk from it passes too many spans added since. */
UInt32 searchFar(Jorv_HostSpans *s, UInt32 top)
{
    const Jorv_HostSpan *sp = s->span;
    UInt32 at = startFromIndex(s, top);
    UInt32 steps = 0U;
    while (JORV_HOST_SPAN_NONE != at) {
        const UInt32 next = sp[at].next;
        if ((JORV_HOST_SPAN_NONE == next) || (sp[next].addr > top)) {
            break;
        }
        at = next;
        steps++;
        if (steps > s->farWalk) {
            /* Counted again, the index names the span itself. */
            countOrder(s);
            at = startFromIndex(s, top);
            steps = 0U;
        }
    }
    s->finger = at;
    return at;
}

/* The last span in address order that starts at or below top, or
 * JORV_HOST_SPAN_NONE; the search ends there. The spans lie apart: only
 * this one can share a byte with bytes ending at top. */
inline UInt32 lastAtOrBelow(Jorv_HostSpans *s, UInt32 top)
{
    const Jorv_HostSpan *sp = s->span;
    UInt32 at = s->finger;
    if ((JORV_HOST_SPAN_NONE == at) || (sp[at].addr > top)) {
        return searchFar(s, top);
    }
    for (UInt32 steps = 0U;; steps++) {
        const UInt32 next = sp[at].next;
        if ((JORV_HOST_SPAN_NONE == next) || (sp[next].addr > top)) {
            break;
        }
        if (steps == kSpanWalk) {
            return searchFar(s, top);
        }
        at = next;
    }
    s->finger = at;
    return at;
}

/* The span the size bytes at addr share a byte with, or
 * JORV_HOST_SPAN_NONE; *before: the last span below them (where they would
 * go; JORV_HOST_SPAN_NONE: below every span). */
inline UInt32 meet(Jorv_HostSpans *s, UInt32 addr, UInt32 size, UInt32 *before)
{
    UInt32 top = 0U;
    *before = JORV_HOST_SPAN_NONE;
    if (FALSE == topOf(addr, size, &top)) {
        return JORV_HOST_SPAN_NONE;
    }
    const UInt32 at = lastAtOrBelow(s, top);
    if (JORV_HOST_SPAN_NONE == at) {
        return JORV_HOST_SPAN_NONE;
    }
    if (TRUE == reaches(s->span[at], addr)) {
        return at;
    }
    *before = at;
    return JORV_HOST_SPAN_NONE;
}

/* Keeps the size bytes at addr, apart from every span, after the span
 * before (JORV_HOST_SPAN_NONE: lowest); s has room. The next search starts
 * there. */
inline UInt32 insertAfter(Jorv_HostSpans *s, UInt32 before, UInt32 addr, UInt32 size)
{
    const UInt32 i = s->n;
    Jorv_HostSpan &p = s->span[i];
    p.addr = addr;
    p.size = size;
    if (JORV_HOST_SPAN_NONE == before) {
        p.next = s->lowest;
        s->lowest = i;
    } else {
        p.next = s->span[before].next;
        s->span[before].next = i;
    }
    s->n = i + 1U;
    s->finger = i;
    return i;
}

} // namespace

void Jorv_hostSpansInitIn(Jorv_HostSpans *s, Jorv_HostSpan *span, UInt16 *order, UInt32 cap)
{
    s->span = span;
    s->order = order;
    s->cap = (cap < JORV_HOST_SPAN_NONE) ? cap : 0U;
    s->n = 0U;
    s->numOrdered = 0U;
    s->lowest = JORV_HOST_SPAN_NONE;
    s->finger = JORV_HOST_SPAN_NONE;
    s->farWalk = kSpanWalk;
}

UInt32 Jorv_hostSpansMeet(Jorv_HostSpans *s, UInt32 addr, UInt32 size)
{
    UInt32 before = JORV_HOST_SPAN_NONE;
    return meet(s, addr, size, &before);
}

UInt32 Jorv_hostSpansLaidOver(Jorv_HostSpans *s, UInt32 addr, UInt32 size, Bool sameOk)
{
    const UInt32 at = Jorv_hostSpansMeet(s, addr, size);
    if (JORV_HOST_SPAN_NONE == at) {
        return 0U;
    }
    const Jorv_HostSpan &p = s->span[at];
    return ((TRUE == sameOk) && (p.addr == addr) && (p.size == size)) ? 0U : p.addr;
}

UInt32 Jorv_hostSpansAdd(Jorv_HostSpans *s, UInt32 addr, UInt32 size)
{
    UInt32 before = JORV_HOST_SPAN_NONE;
    if ((s->n >= s->cap) || (JORV_HOST_SPAN_NONE != meet(s, addr, size, &before))) {
        return JORV_HOST_SPAN_NONE;
    }
    const UInt32 i = insertAfter(s, before, addr, size);
    s->span[i].data = NULL;
    return i;
}

Bool Jorv_hostBufferIsValid(UInt32 addr, UInt32 size)
{
    if (0U == size) {
        size = 1U;
    }
    const UInt64 end = static_cast<UInt64>(addr) + size;
    if ((0U == addr) || (end > 0x100000000ULL)) {
        return FALSE;
    }
    /* From the last range that starts inside or below the buffer downwards,
     * until the ranges end below it: none of them may be the firmware's. */
    for (UInt32 i = rangesAtOrBelow(static_cast<UInt32>(end - 1U)); i > 0U; i--) {
        const Range &r = gJorvHostMemRanges[i - 1U];
        if (endOf(r) <= addr) {
            break;
        }
        if (0U == r.host) {
            return FALSE;
        }
    }
    return TRUE;
}

Bool Jorv_hostPlaneIsValid(const void *addr, const TRLX_Format *fmt, UInt32 plane, Bool oneField)
{
    const UInt32 a = Jorv_ptrToAddr(addr);
    if ((NULL == fmt) || (plane >= TRLX_MAX_PLANES) || (0U != (a & (JORV_HOSTMEM_PLANE_ALIGN - 1U)))) {
        return FALSE;
    }
    UInt64 lines = fmt->height;
    if ((1U == plane) && ((TRLX_DF_YUV420SP_UV == fmt->dataFormat) || (TRLX_DF_YUV420SP_VU == fmt->dataFormat))) {
        lines = (lines + 1U) / 2U;
    }
    if (oneField) {
        lines = (TRUE == fmt->fieldMerged[plane]) ? ((lines > 0U) ? (lines - 1U) : 0U) : (lines / 2U);
    }
    const UInt64 bytes = static_cast<UInt64>(fmt->pitch[plane]) * lines;
    if (bytes > 0xFFFFFFFFULL) {
        return FALSE;
    }
    return Jorv_hostMemIsValid(a, (0U == bytes) ? 1U : static_cast<UInt32>(bytes));
}

/* ------------------------------------------------------------- the door */

void Jorv_hostCommandArrives(void) { Jorv_hostAccessCommandArrives(); }

void Jorv_hostCommandQueued(const void *slot) { Jorv_hostAccessCommandQueued(slot); }

void Jorv_hostCommandRuns(const void *slot) { Jorv_hostAccessCommandRuns(slot); }

void Jorv_hostCommandAnswered(void) { Jorv_hostAccessCommandAnswered(); }

void Jorv_hostPartBegins(void) { Jorv_hostAccessPartBegins(); }

void Jorv_hostPartEnds(void) { Jorv_hostAccessPartEnds(); }

void Jorv_hostTakeBegins(void) { Jorv_hostAccessPartRestarts(); }

Int32 Jorv_hostRead(void *dst, const void *host, UInt32 size)
{
    const UInt32 addr = Jorv_ptrToAddr(host);
    if ((NULL == dst) || !Jorv_hostMemIsValid(addr, size)) {
        return TRLX_EBADARGS;
    }
    Jorv_hostAccessCopyIn(dst, addr, size);
    return TRLX_SOK;
}

void Jorv_hostReadOnceInitIn(Jorv_HostReadOnce *r, Jorv_HostSpan *span, UInt16 *order, UInt32 numSpans,
                             UInt32 *store, UInt32 storeWords)
{
    Jorv_hostSpansInitIn(&r->spans, span, order, numSpans);
    r->store = store;
    r->storeWords = storeWords;
    r->storeUsed = 0U;
    r->freeLo = 0xFFFFFFFFU;
    r->freeLast = 0U;
}

namespace {

/* No read is known to fit the free bytes after the last one. */
inline void noFreeBytes(Jorv_HostReadOnce *r)
{
    r->freeLo = 0xFFFFFFFFU;
    r->freeLast = 0U;
}

/* The size bytes at addr to last, read into the free bytes after the
 * record read before (which the finger names: the free bytes are known
 * only after a record was kept), follow it; the free bytes after them are
 * what is left of those. */
inline UInt32 keepInFreeBytes(Jorv_HostReadOnce *r, UInt32 addr, UInt32 size, UInt32 last, const void *data)
{
    Jorv_HostSpans *s = &r->spans;
    const UInt32 i = s->n;
    Jorv_HostSpan &p = s->span[i];
    Jorv_HostSpan &before = s->span[s->finger];
    p.addr = addr;
    p.size = size;
    p.data = data;
    p.next = before.next;
    before.next = i;
    s->finger = i;
    s->n = i + 1U;
    r->freeLo = last + 1U; /* the free bytes end below 4 GB */
    if (s->n >= s->cap) {
        noFreeBytes(r);
    }
    return i;
}

/* A record of size bytes at addr the caller reads: in the free bytes after
 * the record read before, word-aligned, some bytes. Such a record lies
 * apart from every record read and whole in host memory. */
inline Bool inFreeBytes(const Jorv_HostReadOnce *r, UInt32 addr, UInt32 last)
{
    return ((addr >= r->freeLo) && (last <= r->freeLast) && (last >= addr) && (0U == (addr & 3U))) ? TRUE : FALSE;
}

/* A record r did not read: named before (at, the same address and size:
 * dst gets the bytes of its first read) or refused. */
__attribute__((noinline)) Int32 notRead(const Jorv_HostReadOnce *r, void *dst, UInt32 addr, UInt32 size, UInt32 at)
{
    if ((JORV_HOST_SPAN_NONE == at) || (NULL == dst)) {
        return TRLX_EBADARGS;
    }
    const Jorv_HostSpan &p = r->spans.span[at];
    const void *first = p.data;
    if ((p.addr != addr) || (p.size != size) || (NULL == first)) {
        return TRLX_EBADARGS;
    }
    memcpy(dst, first, size);
    return TRLX_SOK;
}

/* Any other read: the spans searched; named before, refused, or read (kept
 * by the caller, or in r's store). A record read here sets the free bytes
 * after it: up to the span that follows it, within the host memory it lies
 * in. */
Int32 readSearched(Jorv_HostReadOnce *r, void *dst, UInt32 addr, UInt32 size, Bool kept)
{
    Jorv_HostSpans *s = &r->spans;
    UInt32 before = JORV_HOST_SPAN_NONE;
    const UInt32 at = meet(s, addr, size, &before);
    const UInt32 hostBytes = Jorv_hostMemSpan(addr);
    const UInt32 words = (TRUE == kept) ? 0U : ((size + 3U) / 4U);
    if ((JORV_HOST_SPAN_NONE != at) || (NULL == dst) || (s->n >= s->cap) ||
        (words > (r->storeWords - r->storeUsed)) || (hostBytes < ((0U == size) ? 1U : size))) {
        noFreeBytes(r);
        return notRead(r, dst, addr, size, at);
    }
    /* Kept first, copied last (nothing can fail once it is checked). */
    const UInt32 i = insertAfter(s, before, addr, size);
    const UInt32 next = s->span[i].next;
    const UInt32 hostLast = addr + (hostBytes - 1U);
    const UInt32 spanLast = (JORV_HOST_SPAN_NONE != next) ? (s->span[next].addr - 1U) : 0xFFFFFFFFU;
    /* The free bytes end below 4 GB: the next read's end never wraps. */
    r->freeLo = addr + size;
    r->freeLast = (hostLast < spanLast) ? hostLast : spanLast;
    if (0xFFFFFFFFU == r->freeLast) {
        r->freeLast = 0xFFFFFFFEU;
    }
    if ((0U == size) || (r->freeLo < addr) || (0U == r->freeLo) || (s->n >= s->cap)) {
        noFreeBytes(r);
    }
    if (0U == words) {
        s->span[i].data = dst;
        Jorv_hostAccessCopyIn(dst, addr, size);
    } else {
        UInt32 *own = &r->store[r->storeUsed];
        r->storeUsed += words;
        s->span[i].data = own;
        Jorv_hostAccessCopyIn(own, addr, size);
        memcpy(dst, own, size);
    }
    return TRLX_SOK;
}

} // namespace

Int32 Jorv_hostReadOnce(Jorv_HostReadOnce *r, void *dst, const void *host, UInt32 size)
{
    const UInt32 addr = Jorv_ptrToAddr(host);
    const UInt32 last = addr + size - 1U;
    const UInt32 words = (size + 3U) / 4U;
    if ((FALSE == inFreeBytes(r, addr, last)) || (NULL == dst) || (words > (r->storeWords - r->storeUsed))) {
        return readSearched(r, dst, addr, size, FALSE);
    }
    UInt32 *own = &r->store[r->storeUsed];
    r->storeUsed += words;
    (void)keepInFreeBytes(r, addr, size, last, own);
    Jorv_hostAccessCopyIn(own, addr, size);
    memcpy(dst, own, size);
    return TRLX_SOK;
}

Int32 Jorv_hostReadOnceKept(Jorv_HostReadOnce *r, void *dst, const void *host, UInt32 size)
{
    const UInt32 addr = Jorv_ptrToAddr(host);
    const UInt32 last = addr + size - 1U;
    if ((FALSE == inFreeBytes(r, addr, last)) || (NULL == dst)) {
        return readSearched(r, dst, addr, size, TRUE);
    }
    (void)keepInFreeBytes(r, addr, size, last, dst);
    Jorv_hostAccessCopyIn(dst, addr, size);
    return TRLX_SOK;
}

UInt32 Jorv_hostReadOnceRefusal(Jorv_HostReadOnce *r, UInt32 addr, UInt32 size, Bool kept, Bool *full)
{
    Jorv_HostSpans *s = &r->spans;
    const UInt32 at = Jorv_hostSpansMeet(s, addr, size);
    noFreeBytes(r);
    *full = FALSE;
    if (JORV_HOST_SPAN_NONE != at) {
        return s->span[at].addr;
    }
    const UInt32 words = (size + 3U) / 4U;
    *full = ((s->n >= s->cap) || ((TRUE != kept) && (words > (r->storeWords - r->storeUsed)))) ? TRUE : FALSE;
    return 0U;
}

Int32 Jorv_hostReadOnceClaim(Jorv_HostReadOnce *r, UInt32 addr, UInt32 size)
{
    const UInt32 i = Jorv_hostSpansAdd(&r->spans, addr, size);
    noFreeBytes(r);
    return (JORV_HOST_SPAN_NONE == i) ? TRLX_EBADARGS : TRLX_SOK;
}

Int32 Jorv_hostWrite(void *host, const void *src, UInt32 size)
{
    const UInt32 addr = Jorv_ptrToAddr(host);
    if ((NULL == src) || !Jorv_hostMemIsValid(addr, size)) {
        return TRLX_EBADARGS;
    }
    Jorv_hostAccessCopyOut(addr, src, size);
    return TRLX_SOK;
}

Int32 Jorv_hostReadArray(void *dst, const void *host, UInt32 count, UInt32 elemSize)
{
    const UInt64 bytes = static_cast<UInt64>(count) * elemSize;
    if ((NULL == dst) || (bytes > 0xFFFFFFFFULL) || !Jorv_hostArrayIsValid(host, count, elemSize)) {
        return TRLX_EBADARGS;
    }
    if (0U != bytes) {
        Jorv_hostAccessCopyIn(dst, Jorv_ptrToAddr(host), static_cast<UInt32>(bytes));
    }
    return TRLX_SOK;
}

Int32 Jorv_hostWriteArray(void *host, const void *src, UInt32 count, UInt32 elemSize)
{
    const UInt64 bytes = static_cast<UInt64>(count) * elemSize;
    if ((NULL == src) || (bytes > 0xFFFFFFFFULL) || !Jorv_hostArrayIsValid(host, count, elemSize)) {
        return TRLX_EBADARGS;
    }
    if (0U != bytes) {
        Jorv_hostAccessCopyOut(Jorv_ptrToAddr(host), src, static_cast<UInt32>(bytes));
    }
    return TRLX_SOK;
}

Int32 Jorv_hostWriteFrames(TRLX_FrameList *host, TRLX_Frame *const *frames, UInt32 numFrames)
{
    if ((numFrames > TRLX_MAX_TRLV_FRAME_PTR) || ((0U != numFrames) && (NULL == frames)) ||
        !Jorv_hostPtrIsValid(host, static_cast<UInt32>(sizeof(TRLX_FrameList)))) {
        return TRLX_EBADARGS;
    }
    UInt8 *rec = reinterpret_cast<UInt8 *>(host);
    if (0U != numFrames) {
        Jorv_hostAccessCopyOut(Jorv_ptrToAddr(rec + offsetof(TRLX_FrameList, frames)), frames,
                               numFrames * static_cast<UInt32>(sizeof(TRLX_Frame *)));
    }
    Jorv_hostAccessCopyOut(Jorv_ptrToAddr(rec + offsetof(TRLX_FrameList, numFrames)), &numFrames,
                           static_cast<UInt32>(sizeof(numFrames)));
    return TRLX_SOK;
}

/* ------------------------------------------------------------ size rules */

UInt64 Jorv_hostPlaneSpan(UInt32 pitch, UInt32 lineBytes, UInt32 lines, UInt32 lineSkip)
{
    if (0U == lines) {
        return 1U;
    }
    const UInt64 span = (static_cast<UInt64>(pitch) * lineSkip * (lines - 1U)) + lineBytes;
    if (span > 0xFFFFFFFFULL) {
        return JORV_HOSTMEM_SPAN_TOO_BIG;
    }
    return (0U == span) ? 1U : span;
}

UInt32 Jorv_hostPlaneLines(UInt32 dataFormat, UInt32 plane, UInt32 lines)
{
    if ((1U == plane) && ((TRLX_DF_YUV420SP_UV == dataFormat) || (TRLX_DF_YUV420SP_VU == dataFormat))) {
        return static_cast<UInt32>((static_cast<UInt64>(lines) + 1U) / 2U);
    }
    return lines;
}

void Jorv_hostFieldLines(UInt32 lines, Bool merged, UInt32 *fieldLines, UInt32 *lineSkip)
{
    if (TRUE == merged) {
        *fieldLines = static_cast<UInt32>((static_cast<UInt64>(lines) + 1U) / 2U);
        *lineSkip = 2U;
    } else {
        *fieldLines = lines / 2U;
        *lineSkip = 1U;
    }
}

Bool Jorv_hostPlaneSpanIsValid(UInt32 addr, UInt32 pitch, UInt32 lineBytes, UInt32 lines, UInt32 lineSkip)
{
    if (0U != (addr & (JORV_HOSTMEM_PLANE_ALIGN - 1U))) {
        return FALSE;
    }
    const UInt64 span = Jorv_hostPlaneSpan(pitch, lineBytes, lines, lineSkip);
    if (span > 0xFFFFFFFFULL) {
        return FALSE;
    }
    return Jorv_hostMemIsValid(addr, static_cast<UInt32>(span));
}
