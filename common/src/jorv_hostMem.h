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

#endif
