/*
 * Checks of addresses from the host (see jorv_hostMem.h).
 */
#include "common/src/jorv_hostMem.h"

#include "tarnos/tarnos_hostaccess.h"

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

UInt32 Jorv_hostSpansLaidOver(const Jorv_HostSpans *s, UInt32 addr, UInt32 size, Bool sameOk)
{
    /* In 64 bits: a host address near the top does not wrap. */
    const UInt64 lo = addr;
    const UInt64 hi = lo + size;
    for (UInt32 i = 0U; (i < s->n) && (i < JORV_HOST_SPANS); i++) {
        const UInt64 slo = s->span[i].addr;
        const UInt64 shi = slo + s->span[i].size;
        const Bool same = ((slo == lo) && (shi == hi)) ? TRUE : FALSE;
        if (((FALSE == same) || (TRUE != sameOk)) && (lo < shi) && (slo < hi)) {
            return s->span[i].addr;
        }
    }
    return 0U;
}

void Jorv_hostSpansAdd(Jorv_HostSpans *s, UInt32 addr, UInt32 size)
{
    if (s->n < JORV_HOST_SPANS) {
        s->span[s->n].addr = addr;
        s->span[s->n].size = size;
        s->n++;
    }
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
