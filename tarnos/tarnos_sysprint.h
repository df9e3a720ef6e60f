/*
 * The system print's circular buffer, shared by the kernels: a text goes in
 * at the buffer's position, and of a text longer than the buffer only its
 * last buffer's worth stays, so at most one buffer of bytes is copied (in at
 * most two runs) whatever the text's length. The caller holds interrupts
 * off.
 */
#ifndef TARNOS_SYSPRINT_H
#define TARNOS_SYSPRINT_H

#include <string.h>

#include "tarnos/tarnos.h"

inline void Tarnos_sysPrintPut(Char *buf, UInt32 *pos, const Char *text, UInt32 len)
{
    constexpr UInt32 size = TARNOS_SYSPRINT_BUF_SIZE;
    const UInt32 keep = (len < size) ? len : size;
    const Char *src = text + (len - keep);
    const UInt32 at = (*pos + ((len - keep) % size)) % size;
    const UInt32 first = (keep < size - at) ? keep : (size - at);
    memcpy(&buf[at], src, first);
    memcpy(&buf[0], src + first, keep - first);
    *pos = (at + keep) % size;
}

#endif
