/*
 * Open count of a module instance that has one user at a time. Open and
 * close change the count with interrupts masked; the instance's owner
 * serialises every other call.
 */
#ifndef JORVHAL_INSTANCE_H
#define JORVHAL_INSTANCE_H

#include "tarnos/tarnos.h"
#include "trlx.h"

/* TRUE when the instance was closed and is now open. */
static inline Bool JorvHal_openOnce(UInt32 *openCnt)
{
    Tarnos_MaskLock lock;
    if (0u != *openCnt) {
        return FALSE;
    }
    *openCnt = 1u;
    return TRUE;
}

/* 0, or TRLX_EFAIL when the instance was not open. */
static inline Int32 JorvHal_closeOnce(UInt32 *openCnt)
{
    Tarnos_MaskLock lock;
    if (0u == *openCnt) {
        return TRLX_EFAIL;
    }
    *openCnt = 0u;
    return 0;
}

#endif
