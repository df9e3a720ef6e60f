/*
 * Graphics plane records shared by the host, the graphics display driver and
 * the graphics path core: regions, their scaling, the per-frame run-time
 * changes and the parameter list of a plane.
 *
 * Host wire format like trlx.h: 32-bit little-endian fields in the order
 * given, pointers as 32-bit addresses into host memory. The driver copies a
 * record and checks every pointer in it against host memory before it hands
 * the record to the core.
 */
#ifndef JORV_GRPX_H
#define JORV_GRPX_H

#include <stddef.h>

#include "tarnos/tarnos_std.h"

/* Regions of one graphics plane (a layout has 2 to 12). */
#define JORV_GRPX_MAX_REGIONS (12u)

enum Jorv_GrpxBlendType {
    JORV_GRPX_BLEND_NO = 0, JORV_GRPX_BLEND_REGION_GLOBAL = 1, JORV_GRPX_BLEND_COLOR = 2, JORV_GRPX_BLEND_PIXEL = 3,
    JORV_GRPX_BLEND_MAX = 4
};
enum Jorv_GrpxTransMaskType {
    JORV_GRPX_TRANS_NO_MASK = 0, JORV_GRPX_TRANS_1BIT_MASK = 1, JORV_GRPX_TRANS_2BIT_MASK = 2,
    JORV_GRPX_TRANS_3BIT_MASK = 3, JORV_GRPX_TRANS_MASK_MAX = 4
};

/* Host scaler coefficients: [tap][phase], signed 10-bit values in 1/256. */
struct Jorv_GrpxScCoeff {
    UInt16 hsCoeff[40];   /* five taps of eight phases */
    UInt16 vsCoeff[32];   /* four taps of eight phases */
};

/* The plane's scaler: input and output size, fine offsets, and host
 * coefficients (NULL: the built-in sets the ratios choose). */
struct Jorv_GrpxScParams {
    UInt32 inWidth;
    UInt32 inHeight;
    UInt32 outWidth;
    UInt32 outHeight;
    UInt32 horFineOffset;
    UInt32 verFineOffset;
    Jorv_GrpxScCoeff *scCoeff;
};

/* One region's place in the frame and its attributes. */
struct Jorv_GrpxRegionParams {
    UInt32 regionWidth;
    UInt32 regionHeight;
    UInt32 regionPosX;
    UInt32 regionPosY;
    UInt32 dispPriority;
    UInt32 firstRegion;       /* TRUE exactly for region 0 */
    UInt32 lastRegion;        /* TRUE exactly for the last region */
    UInt32 scEnable;
    UInt32 stencilingEnable;
    UInt32 bbEnable;
    UInt32 bbAlpha;
    UInt32 blendAlpha;
    UInt32 blendType;         /* Jorv_GrpxBlendType */
    UInt32 transEnable;
    UInt32 transType;         /* Jorv_GrpxTransMaskType */
    UInt32 transColorRgb24;
};

/* One region's parameters: with setParams, or with a frame at run time. */
struct Jorv_GrpxRtParams {
    UInt32 regId;                   /* 0 for the top region */
    UInt32 format;                  /* TRLX_DataFormat */
    UInt32 pitch[3];                /* [0] data line pitch in bytes; [1] kept; [2] not taken */
    Jorv_GrpxRegionParams regParams;
    UInt32 rotation;                /* not interpreted */
    Jorv_GrpxScParams *scParams;    /* NULL: the plane's */
    Ptr stenPtr;                    /* stencil buffer; NULL keeps the stored one */
    UInt32 stenPitch;               /* stencil line pitch in bytes */
};

/* The parameters of a plane (set and get parameters). */
struct Jorv_GrpxParamsList {
    UInt32 numRegions;
    Jorv_GrpxRtParams *gParams;     /* numRegions entries */
    Jorv_GrpxScParams *scParams;    /* NULL: none */
    Ptr clutPtr;                    /* CLUT buffer, or NULL */
};

/* Run-time changes of a whole frame list (its perListCfg). */
struct Jorv_GrpxRtList {
    Ptr clutPtr;                    /* new CLUT (16-byte aligned); NULL: unchanged */
    Jorv_GrpxScParams *scParams;    /* NULL: unchanged */
};

static_assert(sizeof(Jorv_GrpxScCoeff) == 144u, "graphics coefficient record layout");
static_assert(offsetof(Jorv_GrpxScCoeff, vsCoeff) == 80u, "graphics coefficient record layout");
static_assert(sizeof(Jorv_GrpxScParams) == 28u, "graphics scaler record layout");
static_assert(offsetof(Jorv_GrpxScParams, scCoeff) == 24u, "graphics scaler record layout");
static_assert(sizeof(Jorv_GrpxRegionParams) == 64u, "graphics region record layout");
static_assert(offsetof(Jorv_GrpxRegionParams, transColorRgb24) == 60u, "graphics region record layout");
static_assert(sizeof(Jorv_GrpxRtParams) == 100u, "graphics region parameter record layout");
static_assert(offsetof(Jorv_GrpxRtParams, regParams) == 20u, "graphics region parameter record layout");
static_assert(offsetof(Jorv_GrpxRtParams, rotation) == 84u, "graphics region parameter record layout");
static_assert(offsetof(Jorv_GrpxRtParams, stenPitch) == 96u, "graphics region parameter record layout");
static_assert(sizeof(Jorv_GrpxParamsList) == 16u, "graphics parameter list layout");
static_assert(offsetof(Jorv_GrpxParamsList, clutPtr) == 12u, "graphics parameter list layout");
static_assert(sizeof(Jorv_GrpxRtList) == 8u, "graphics run-time list layout");

#endif
