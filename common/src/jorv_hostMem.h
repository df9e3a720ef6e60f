/*
 * Which addresses from the host the firmware may follow.
 *
 * The host hands the firmware 32-bit addresses: command records, argument
 * and status records, callback records, register lists, frame and process
 * lists (records the firmware reads and writes), and frame buffers (memory
 * only the hardware reads or writes). The image installs at start-up the
 * regions it knows: those the host may hand over (the host's part of the
 * notify region) and those the firmware owns (code, constants, data and
 * stacks, the descriptor and driver pools, the debug-log objects, the notify
 * service's own part of the notify region). The platform may declare one
 * more window of memory the host shares (the host's own shared-memory
 * window; in the host simulation the simulated host's region); memory the
 * firmware owns stays the firmware's even inside it.
 *
 * A record is accepted when its address is non-NULL and 4-byte aligned and
 * the whole record lies in memory the host may hand over, with no byte in
 * memory the firmware owns. A frame buffer is accepted when no byte of it
 * lies in memory the firmware owns. Every driver checks host pointers,
 * optional records, arrays and buffers with the functions below, so that all
 * of them refuse the same addresses.
 *
 * The installed regions are fixed after start-up and kept sorted: a check
 * looks at the region that answered the last one, and otherwise does a short
 * binary search, whatever the number of regions.
 */
#ifndef JORV_HOSTMEM_H
#define JORV_HOSTMEM_H

#include "tarnos/tarnos_std.h"
#include "trlx.h"

#include <stddef.h>

/* Regions an image can install (a memory map has twelve). */
#define JORV_HOSTMEM_MAX_REGIONS (24U)

typedef struct {
    UInt32 addr;
    UInt32 size;
    UInt32 hostMayUse; /* 1: the host's records and buffers may lie here; 0: the firmware owns it */
} Jorv_HostMemRegion;

/* Installs the image's regions (copied; any order; they may overlap:
 * where a region the host may use overlaps one the firmware owns, the
 * firmware's wins). NULL or 0 removes them. 0, or -1 when there are more
 * than JORV_HOSTMEM_MAX_REGIONS (none is installed then). */
Int32 Jorv_hostMemSetRegions(const Jorv_HostMemRegion *regions, UInt32 count);

/* Declares [addr, addr + size) shared by the host (the platform's window;
 * size 0 removes it). */
void Jorv_hostMemSetPlatformWindow(UInt32 addr, UInt32 size);

/* One range of the installed table (sorted, disjoint). */
typedef struct {
    UInt32 start;
    UInt32 size; /* > 0 */
    UInt32 host; /* 1: the host may hand it over */
} Jorv_HostMemRange;

/* The host range that answered the last lookup, or NULL: one word, so that a
 * task reading it while another writes it sees either value, and either is
 * right (the table changes only at start-up). Read by Jorv_hostMemSpan. */
extern const Jorv_HostMemRange *volatile gJorvHostMemLastHit;

/* The full lookup behind Jorv_hostMemSpan. */
UInt32 Jorv_hostMemLookup(UInt32 addr);

/* The number of bytes of memory the host may hand over from addr on, up to
 * the first byte the firmware owns or the host does not share; 0 for NULL,
 * a misaligned address, or an address in memory the firmware owns. A caller
 * that learns a record's size only from its first words looks the address
 * up once and compares both sizes with the result. The records of one
 * command usually lie in one range: that one is tried first. */
static inline UInt32 Jorv_hostMemSpan(UInt32 addr)
{
    const Jorv_HostMemRange *r = gJorvHostMemLastHit;
    if ((NULL != r) && (0U != addr) && (0U == (addr & 3U))) {
        const UInt32 offset = addr - r->start;
        if (offset < r->size) {
            return r->size - offset;
        }
    }
    return Jorv_hostMemLookup(addr);
}

/* TRUE when a record of size bytes at addr may be followed (size 0 is
 * checked as 1 byte). */
static inline Bool Jorv_hostMemIsValid(UInt32 addr, UInt32 size)
{
    return (Jorv_hostMemSpan(addr) >= ((0U == size) ? 1U : size)) ? TRUE : FALSE;
}

static inline Bool Jorv_hostPtrIsValid(const void *p, UInt32 size)
{
    return Jorv_hostMemIsValid(Jorv_ptrToAddr(p), size);
}

/* An optional record: NULL passes (the driver decides what NULL means),
 * anything else must be a record of size bytes the host may hand over. */
static inline Bool Jorv_hostOptPtrIsValid(const void *p, UInt32 size)
{
    return ((NULL == p) || Jorv_hostPtrIsValid(p, size)) ? TRUE : FALSE;
}

/* An array of count elements of elemSize bytes. The host check wants a
 * word-aligned address; an array of bytes may start anywhere, so the words
 * holding it are checked instead (regions start on word boundaries: the
 * rounding never leaves one). Sizes are computed wide. */
Bool Jorv_hostArrayIsValid(const void *p, UInt32 count, UInt32 elemSize);

/* TRUE when no two of the n records of size bytes named in recs (NULL
 * entries skipped) share a byte, and none shares one with the otherSize
 * bytes at other (NULL: no other record). A command that reads a list and
 * the records it names then reads each host byte once. A record named
 * twice shares its bytes with itself: refused, unless twiceOk (the caller
 * reads it once and refuses or skips the second entry itself). */
Bool Jorv_hostRecordsApart(const void *const *recs, UInt32 n, UInt32 size, const void *other, UInt32 otherSize,
                           Bool twiceOk);

/* The host bytes one command has read, as spans, so that a record laid over
 * one of them is refused before it is read (its shared bytes would be read
 * twice, as two records the host may have changed in between). The owner
 * gives the storage (Jorv_HostSpanPool), as many spans as the most records
 * its command reads; a span past them is not kept, and the owner refuses
 * the record.
 *
 * The spans are kept apart from each other, linked in address order. A
 * search starts from the span the last one ended at (the records of one
 * request mostly lie just after or near the record read before) and walks
 * a few spans from there; farther off it goes by a binary search of an
 * index of the spans in address order, counted again only when a walk from
 * it passes more than the square root of the count of spans added since.
 * A span is checked and kept in constant time where the records lie near
 * each other in the order they are read, and n spans in O(n^1.5) time at
 * most however the host lays them out.
 */
#define JORV_HOST_SPAN_NONE (0xFFFFU)

typedef struct {
    UInt32 addr;
    UInt32 size;
    const void *data; /* the set's owner's (what it keeps with the span) */
    UInt32 next;      /* the span after it in address order, or JORV_HOST_SPAN_NONE */
} Jorv_HostSpan;

typedef struct {
    Jorv_HostSpan *span; /* cap spans, numbered in the order they were added */
    UInt16 *order;       /* the spans in address order as last counted */
    UInt32 cap;
    UInt32 n;
    UInt32 numOrdered;
    UInt32 farWalk;      /* spans a walk from the index passes before it is counted again */
    UInt32 lowest;       /* the span with the lowest address */
    UInt32 finger;       /* where the last search ended, or the span added last */
} Jorv_HostSpans;

/* Storage for a set of up to N spans. */
template <UInt32 N>
struct Jorv_HostSpanPool {
    static_assert((N > 0U) && (N < JORV_HOST_SPAN_NONE), "spans are numbered in 16 bits");
    Jorv_HostSpan span[N];
    UInt16 order[N];
};

/* No span yet, in storage of cap spans (cap below JORV_HOST_SPAN_NONE). */
void Jorv_hostSpansInitIn(Jorv_HostSpans *s, Jorv_HostSpan *span, UInt16 *order, UInt32 cap);

template <UInt32 N>
static inline void Jorv_hostSpansInit(Jorv_HostSpans *s, Jorv_HostSpanPool<N> *pool)
{
    Jorv_hostSpansInitIn(s, pool->span, pool->order, N);
}

/* The span of s the size bytes at addr share a byte with (a span with the
 * same address and size included), or JORV_HOST_SPAN_NONE when they lie
 * apart from every span. */
UInt32 Jorv_hostSpansMeet(Jorv_HostSpans *s, UInt32 addr, UInt32 size);

/* The address of a span of s that the size bytes at addr share a byte with
 * (one with the same address and size counts only when !sameOk), or 0. */
UInt32 Jorv_hostSpansLaidOver(Jorv_HostSpans *s, UInt32 addr, UInt32 size, Bool sameOk);

/* Keeps [addr, addr + size): the number of its span, or
 * JORV_HOST_SPAN_NONE (nothing kept) when s is full or the bytes share one
 * with a span of s. */
UInt32 Jorv_hostSpansAdd(Jorv_HostSpans *s, UInt32 addr, UInt32 size);

/* TRUE when a buffer of size bytes at addr (a frame buffer the hardware
 * reads or writes) is non-NULL, does not wrap past 4 GB and has no byte in
 * memory the firmware owns; size 0 is checked as 1 byte. */
Bool Jorv_hostBufferIsValid(UInt32 addr, UInt32 size);

/* Frame buffer planes start on this boundary (the video DMA's). */
#define JORV_HOSTMEM_PLANE_ALIGN (16U)

/* TRUE when plane `plane` of a frame buffer of the format, starting at addr,
 * is as the hardware reads or writes it: 16-byte aligned and whole in host
 * memory, pitch x lines bytes. lines is the format's height, half of it
 * (rounded up) for the chroma plane of 4:2:0. With oneField, addr starts one
 * field of an interlaced picture: every other line of a merged frame from
 * the field's first line (pitch x (lines - 1)), else a field of half the
 * lines. Sizes are computed wide. */
Bool Jorv_hostPlaneIsValid(const void *addr, const TRLX_Format *fmt, UInt32 plane, Bool oneField);


/* ------------------------------------------------------------------------ */
/* The door: the only way the firmware reads or writes host records          */
/* ------------------------------------------------------------------------ */
/*
 * The host runs at the same time as the firmware and can rewrite its records
 * at any moment. A driver therefore copies a host record into firmware
 * memory once per use (Jorv_hostRead), checks the copy and uses only the
 * copy; pointers found in the copy are host addresses again, followed only
 * through the door. Answers (status records, dequeued frame lists, sub-frame
 * records, counters) go back through Jorv_hostWrite, which checks the whole
 * record at the time of writing. No firmware code outside the door
 * dereferences a host address.
 *
 * Every call answers TRLX_SOK, or TRLX_EBADARGS with nothing copied when the
 * record is NULL, misaligned (records start on a word) or not whole in
 * memory the host may hand over. The calls print nothing: the caller says
 * what was refused, in its own words.
 */

/* A host command reads each host byte once, from its arrival to its answer,
 * across the notify callback that copies its record, the wait in its task's
 * queue, the task that runs it and every wait inside it. What may read the
 * same bytes again is a part of its own (its reads are checked against each
 * other; when it ends, the reads before it count again): each block of a
 * composite record (a command of its own), the driver's call, a take.
 * Nothing on the target: the host build checks the reads. */

/* The notify callback: a command's record arrives; the reads from here on in
 * this callback are the command's. */
void Jorv_hostCommandArrives(void);

/* The arrived command waits in queue entry slot (a firmware object): the
 * reads so far go with it. */
void Jorv_hostCommandQueued(const void *slot);

/* The running task takes the command waiting in slot; it reads as that
 * command until Jorv_hostCommandAnswered. */
void Jorv_hostCommandRuns(const void *slot);
void Jorv_hostCommandAnswered(void);

/* A part of its own within the running command (or activation). */
void Jorv_hostPartBegins(void);
void Jorv_hostPartEnds(void);

/* A part of its own for the life of the object. */
class Jorv_HostPart {
public:
    Jorv_HostPart() { Jorv_hostPartBegins(); }
    ~Jorv_HostPart() { Jorv_hostPartEnds(); }
    Jorv_HostPart(const Jorv_HostPart &) = delete;
    Jorv_HostPart &operator=(const Jorv_HostPart &) = delete;
};

/* Within a part, the start of a take of its own: a period that drops the
 * list it took and takes the list still shown again uses nothing of the
 * dropped take afterwards, so what that take read may be read again. */
void Jorv_hostTakeBegins(void);

/* The hand-over of a command to its driver (a part for the life of the
 * object): the server has copied and checked the command's block and the
 * records it reads itself, and from here on only writes answers into them.
 * A record the driver reads may share bytes with the server's (two readers,
 * each using only its own copy), and the driver still reads each host byte
 * once, across all its waits. */
typedef Jorv_HostPart Jorv_HostDriverCall;

/* size bytes of the host record at host into dst. */
Int32 Jorv_hostRead(void *dst, const void *host, UInt32 size);

/* size bytes of src into the host record at host. */
Int32 Jorv_hostWrite(void *host, const void *src, UInt32 size);

/* An array of count elements of elemSize bytes (an array of bytes may start
 * anywhere, as Jorv_hostArrayIsValid says). Sizes are computed wide. */
Int32 Jorv_hostReadArray(void *dst, const void *host, UInt32 count, UInt32 elemSize);
Int32 Jorv_hostWriteArray(void *host, const void *src, UInt32 count, UInt32 elemSize);

/* A command's reads of host records, each host byte once: a span set and,
 * per span, where the bytes of its read are kept, so that a record named
 * again (the same address and size) is copied from its first read instead
 * of being read again, and one laid over a record read before is refused.
 * A record is kept either by its caller (a copy the caller leaves as read
 * while it uses the reader) or in the reader's store. The owner gives the
 * storage (Jorv_HostReadOnceStore): SPANS records, BYTES bytes of store;
 * the spans are the reader's, used only through the calls below. */
typedef struct {
    Jorv_HostSpans spans; /* each span's data: the bytes of its read, or NULL (claimed, not read) */
    UInt32 *store;
    UInt32 storeWords;
    UInt32 storeUsed;
    /* The bytes after the record read last that are known to be free of
     * records read and whole in host memory (none when freeLo > freeLast):
     * a record there is read at once, without a search. */
    UInt32 freeLo;
    UInt32 freeLast;
} Jorv_HostReadOnce;

template <UInt32 SPANS, UInt32 BYTES>
struct Jorv_HostReadOnceStore {
    Jorv_HostSpanPool<SPANS> spans;
    UInt32 store[(BYTES + 3U) / 4U];
};

void Jorv_hostReadOnceInitIn(Jorv_HostReadOnce *r, Jorv_HostSpan *span, UInt16 *order, UInt32 numSpans,
                             UInt32 *store, UInt32 storeWords);

/* Nothing read yet. */
template <UInt32 SPANS, UInt32 BYTES>
static inline void Jorv_hostReadOnceInit(Jorv_HostReadOnce *r, Jorv_HostReadOnceStore<SPANS, BYTES> *st)
{
    Jorv_hostReadOnceInitIn(r, st->spans.span, st->spans.order, SPANS, st->store,
                            static_cast<UInt32>(sizeof(st->store) / sizeof(st->store[0])));
}

/* size bytes of the host record at host into dst: read through the door,
 * or copied from its first read when r read the same record before; r
 * keeps a copy in its store. TRLX_EBADARGS, nothing read or kept: laid over
 * a record r read, no room left in r, or not whole in host memory
 * (Jorv_hostReadOnceRefusal tells which). */
Int32 Jorv_hostReadOnce(Jorv_HostReadOnce *r, void *dst, const void *host, UInt32 size);

/* As Jorv_hostReadOnce, dst being the caller's copy, left as read while r
 * is used (a frame list, a frame): r keeps no copy of its own. */
Int32 Jorv_hostReadOnceKept(Jorv_HostReadOnce *r, void *dst, const void *host, UInt32 size);

/* Why r refused the size bytes at addr (after a read or claim of them,
 * with nothing read since; kept as that read was): the address of the
 * record they are laid over, 0 when r has no room left (*full TRUE) or they
 * do not lie in host memory. */
UInt32 Jorv_hostReadOnceRefusal(Jorv_HostReadOnce *r, UInt32 addr, UInt32 size, Bool kept, Bool *full);

/* Claims the size bytes at addr for r without reading them (an array whose
 * elements the caller reads straight, each once): a record r reads later
 * and lays over them is refused. TRLX_EBADARGS (nothing claimed) when they
 * share a byte with a record r read or r has no room. */
Int32 Jorv_hostReadOnceClaim(Jorv_HostReadOnce *r, UInt32 addr, UInt32 size);

/* One record of type T (the size is the type's). */
template <typename T>
static inline Int32 Jorv_hostReadRec(T *dst, const void *host)
{
    return Jorv_hostRead(dst, host, static_cast<UInt32>(sizeof(T)));
}

template <typename T>
static inline Int32 Jorv_hostWriteRec(void *host, const T &src)
{
    return Jorv_hostWrite(host, &src, static_cast<UInt32>(sizeof(T)));
}

/* One field of a host record, written alone (an answer the host reads in a
 * record whose other fields are its own): the field at byte offset within
 * the record at host. */
template <typename T>
static inline Int32 Jorv_hostWriteField(void *host, UInt32 offset, const T &value)
{
    if (NULL == host) {
        return TRLX_EBADARGS;
    }
    return Jorv_hostWrite(static_cast<UInt8 *>(host) + offset, &value, static_cast<UInt32>(sizeof(T)));
}
#define JORV_HOST_WRITE_FIELD(hostRec, Type, field, value) \
    Jorv_hostWriteField((hostRec), static_cast<UInt32>(offsetof(Type, field)), (value))

/* The frame records. The copy is the whole record; its count and pointers
 * are the caller's to check (TRLX_checkFrameList on the copy), and frames
 * are read one by one with Jorv_hostReadFrame. */
static inline Int32 Jorv_hostReadFrameList(TRLX_FrameList *dst, const TRLX_FrameList *host)
{
    return Jorv_hostReadRec(dst, host);
}

static inline Int32 Jorv_hostReadFrame(TRLX_Frame *dst, const TRLX_Frame *host)
{
    return Jorv_hostReadRec(dst, host);
}

static inline Int32 Jorv_hostReadProcessList(TRLX_ProcessList *dst, const TRLX_ProcessList *host)
{
    return Jorv_hostReadRec(dst, host);
}

/* Writes frames[0 .. numFrames) and numFrames of the host's list (the rest of
 * the record is the host's): the answer of a dequeue. numFrames above
 * TRLX_MAX_TRLV_FRAME_PTR gets TRLX_EBADARGS. */
Int32 Jorv_hostWriteFrames(TRLX_FrameList *host, TRLX_Frame *const *frames, UInt32 numFrames);

/* ------------------------------------------------------------------------ */
/* Size rules: the bytes the hardware reads or writes of a frame buffer      */
/* ------------------------------------------------------------------------ */
/*
 * A plane is lines lines of lineBytes bytes each, one line every
 * pitch x lineSkip bytes from its start (lineSkip 2 for a field of a merged
 * frame, which spans every other line; 1 otherwise). Its span is
 * pitch x lineSkip x (lines - 1) + lineBytes; a caller that programs the
 * pitch as the line's width passes lineBytes = pitch. A plane of 0 lines
 * spans 1 byte. Computed wide: JORV_HOSTMEM_SPAN_TOO_BIG for a span past
 * 4 GB.
 */
#define JORV_HOSTMEM_SPAN_TOO_BIG (0x100000000ULL)
UInt64 Jorv_hostPlaneSpan(UInt32 pitch, UInt32 lineBytes, UInt32 lines, UInt32 lineSkip);

/* The lines of plane `plane` of a picture of `lines` luma lines in the
 * format: half of them, rounded up, for the chroma plane of 4:2:0
 * semi-planar; the luma count otherwise. */
UInt32 Jorv_hostPlaneLines(UInt32 dataFormat, UInt32 plane, UInt32 lines);

/* The lines of one field of a picture of `lines` lines: with merged fields
 * the field's own lines, spread every other line (lineSkip 2); separate
 * fields hold half the lines each (lineSkip 1). */
void Jorv_hostFieldLines(UInt32 lines, Bool merged, UInt32 *fieldLines, UInt32 *lineSkip);

/* TRUE when a plane at addr of the given shape (as for Jorv_hostPlaneSpan)
 * is 16-byte aligned and lies whole in host memory. */
Bool Jorv_hostPlaneSpanIsValid(UInt32 addr, UInt32 pitch, UInt32 lineBytes, UInt32 lines, UInt32 lineSkip);

#endif
