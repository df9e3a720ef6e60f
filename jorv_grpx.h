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
#include "trlx.h"

/* Regions of one graphics plane (a layout has 2 to 12). */
#define JORV_GRPX_MAX_REGIONS (12u)

/* Graphics display driver (driver 2): instances 0 to 2 show the planes
 * GRPX0 to GRPX2. */
#define JORV_GRPX_INST_0 (0u)
#define JORV_GRPX_INST_1 (1u)
#define JORV_GRPX_INST_2 (2u)

/* Region, scaler and palette parameters of a plane (Jorv_GrpxParamsList). */
#define JORV_CMD_SET_GRPX_PARAMS (JORV_COMMON_CMD_BASE + 0x2u)
#define JORV_CMD_GET_GRPX_PARAMS (JORV_COMMON_CMD_BASE + 0x3u)

/* Frame lists a streaming instance holds at once. */
#define JORV_GRPX_MAX_REQ (10u)

enum Jorv_GrpxDriverMode {
    JORV_GRPX_STREAMING_MODE = 0, JORV_GRPX_FRAME_BUFFER_MODE = 1, JORV_GRPX_MODE_MAX = 2
};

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

/* Create argument (required). */
struct Jorv_GrpxCreateParams {
    UInt32 memType;                 /* 0 non-tiled, 1 tiled buffers */
    UInt32 drvMode;                 /* 0 streaming; any other value frame-buffer mode */
    UInt32 periodicCallbackEnable;  /* streaming: a callback every period, not only at completions */
};

/* Create status (optional); only retVal after a failure. */
struct Jorv_GrpxCreateStatus {
    Int32 retVal;
    UInt32 dispWidth;    /* the encoder mode at the end of the plane's path */
    UInt32 dispHeight;
    UInt32 minBufNum;    /* lists to queue before start */
    UInt32 maxReq;       /* lists the instance holds */
    UInt32 maxRegions;   /* regions of one list */
};

static_assert(sizeof(Jorv_GrpxCreateParams) == 12u, "graphics create record layout");
static_assert(sizeof(Jorv_GrpxCreateStatus) == 24u, "graphics create status layout");
static_assert(offsetof(Jorv_GrpxCreateStatus, maxRegions) == 20u, "graphics create status layout");

/* ------------------------------------------------------------------------ */
/* Host-record sizes (checked whole by the proxy). The format and layout    */
/* commands are the display family's.                                        */
/* ------------------------------------------------------------------------ */

inline constexpr TRLX_CmdRecordSizes JORV_GRPX_CMD_RECORD_SIZES[] = {
    {JORV_CMD_SET_GRPX_PARAMS, sizeof(Jorv_GrpxParamsList), 0u},
    {JORV_CMD_GET_GRPX_PARAMS, sizeof(Jorv_GrpxParamsList), 0u},
};
inline constexpr TRLX_CreateRecordSizes JORV_GRPX_CREATE_RECORD_SIZES[] = {
    {JORV_DRVID_GRPX_DISPLAY, sizeof(Jorv_GrpxCreateParams), sizeof(Jorv_GrpxCreateStatus)},
};
inline constexpr TRLX_FamilyRecordSizes JORV_GRPX_RECORD_SIZES =
    TRLX_familyRecordSizes(JORV_GRPX_CMD_RECORD_SIZES, JORV_GRPX_CREATE_RECORD_SIZES);

#endif
