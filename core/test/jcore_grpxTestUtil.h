/*
 * The graphics core's instance table as the subsystem initialisation
 * fills it (module handles NULL; the caller opens them), for the core's
 * tests and its counted benchmark.
 */
#ifndef JCORE_GRPX_TEST_UTIL_H
#define JCORE_GRPX_TEST_UTIL_H

#include "core/src/jcore_grpx.h"

namespace grpxtest {

inline void initParams(Jcore_GrpxInitParams (&p)[JCORE_GRPX_NUM_INST])
{
    for (UInt32 k = 0; k < JCORE_GRPX_NUM_INST; k++) {
        p[k].instId = k;
        p[k].chGrpx = static_cast<UInt16>(JORVHAL_VPDMA_CHANNEL_GRPX0 + k);
        p[k].chSten = static_cast<UInt16>(JORVHAL_VPDMA_CHANNEL_STENCIL0 + k);
        p[k].chClut = static_cast<UInt16>(JORVHAL_VPDMA_CHANNEL_CLUT0 + k);
        p[k].ptGrpx = static_cast<UInt8>(JORVHAL_VPDMA_PATH_GRPX0 + 2u * k);
        p[k].ptSten = static_cast<UInt8>(JORVHAL_VPDMA_PATH_GRPX0_STENC + 2u * k);
        p[k].event = static_cast<Jem_ErrorEvent>(JEM_EE_GRPX0 + k);
        p[k].maxHandle = JCORE_GRPX_MAX_HANDLES;
        p[k].grpxHandle = JorvHal_grpxOpen(k);
    }
}

} // namespace grpxtest

#endif
