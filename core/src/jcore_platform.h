/*
 * What the path cores ask of the platform: the order in which the VPDMA
 * fetches the luma and chroma zero-size descriptors of a filler pair.
 */
#ifndef JCORE_PLATFORM_H
#define JCORE_PLATFORM_H

#include "jorv_platform.h"

/* TRUE: chroma first (ZERA from revision 2.0, ZERB from 2.1; an unknown
 * revision counts as the newest). */
static inline UInt32 jcoreZeroSizeChromaFirst(void)
{
    const UInt32 id = static_cast<UInt32>(Jorv_platformGetId());
    const UInt32 rev = static_cast<UInt32>(Jorv_platformGetCpuRev());
    return (((static_cast<UInt32>(JORV_PLATFORM_ID_EVM_ZERA) == id) &&
             (rev >= static_cast<UInt32>(JORV_PLATFORM_CPU_REV_2_0))) ||
            ((static_cast<UInt32>(JORV_PLATFORM_ID_EVM_ZERB) == id) &&
             (rev >= static_cast<UInt32>(JORV_PLATFORM_CPU_REV_2_1))))
               ? TRUE
               : FALSE;
}

#endif
