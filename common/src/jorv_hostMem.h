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
 * twice, as two records the host may have changed in between). The first
 * JORV_HOST_SPANS reads are kept. */
#define JORV_HOST_SPANS (40U)

typedef struct {
    struct {
        UInt32 addr;
        UInt32 size;
    } span[JORV_HOST_SPANS];
    UInt32 n;
} Jorv_HostSpans;

static inline void Jorv_hostSpansInit(Jorv_HostSpans *s)
{
    s->n = 0U;
}

/* The address of a span of s that the size bytes at addr share a byte with
 * (one with the same address and size counts only when !sameOk), or 0. */
UInt32 Jorv_hostSpansLaidOver(const Jorv_HostSpans *s, UInt32 addr, UInt32 size, Bool sameOk);

/* Keeps [addr, addr + size) as read (once s is full, nothing). */
void Jorv_hostSpansAdd(Jorv_HostSpans *s, UInt32 addr, UInt32 size);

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
