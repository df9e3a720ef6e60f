/*
 * Small value types shared by the processing-block modules.
 */
#ifndef JORVHAL_VIDEO_TYPES_H
#define JORVHAL_VIDEO_TYPES_H

#include "tarnos/tarnos_std.h"

/* Scan format of a picture (one byte in the configuration records). */
typedef UInt8 Jorv_ScanFormat;
#ifndef JORV_SF_INTERLACED
#define JORV_SF_INTERLACED (0u)
#define JORV_SF_PROGRESSIVE (1u)
#endif

/* Field-id polarity (one byte). */
typedef UInt8 Jorv_FidPol;
#define JORV_FIDPOL_NORMAL (0u)
#define JORV_FIDPOL_INVERT (1u)

#endif
