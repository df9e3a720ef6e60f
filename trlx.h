/*
 * TRLX: the frame-based driver interface of the video subsystem.
 *
 * Every driver of the firmware describes itself with one TRLX_DrvOps record
 * and registers it with the driver manager; an opener (the host proxy) opens
 * channels by driver id and calls them through the TRLX_ functions below.
 *
 * The request records are a wire format shared with the host: every field is
 * 32 bits, little-endian, in the order given; pointers are 32-bit addresses.
 */
#ifndef TRLX_H
#define TRLX_H

#include <stddef.h>

#include "tarnos/tarnos_std.h"

/* ------------------------------------------------------------------------ */
/* Status codes                                                             */
/* ------------------------------------------------------------------------ */

#define TRLX_SOK (0)                /* success */
#define TRLX_EFAIL (-1)             /* general failure */
#define TRLX_EBADARGS (-2)          /* bad argument or NULL pointer */
#define TRLX_EINVALID_PARAMS (-3)   /* invalid parameters */
#define TRLX_EDEVICE_INUSE (-4)     /* already created or still open */
#define TRLX_ETIMEOUT (-5)          /* a device access or hardware wait failed */
#define TRLX_EALLOC (-6)            /* allocation failed or nothing free */
#define TRLX_EOUT_OF_RANGE (-7)     /* value out of range */
#define TRLX_EAGAIN (-8)            /* busy: requests pending or nothing completed yet */
#define TRLX_EUNSUPPORTED_CMD (-9)  /* control command not handled */
#define TRLX_ENO_MORE_BUFFERS (-10) /* nothing left to return */
#define TRLX_EUNSUPPORTED_OPS (-11) /* operation not offered by the driver or core */
#define TRLX_EDRIVER_INUSE (-12)    /* already registered, queue full, driver still open */

/* The subsystem's own calls report success with the same value. */
#ifndef JORV_SOK
#define JORV_SOK (0)
#endif
#ifndef JORV_EFAIL
#define JORV_EFAIL (-1)
#endif

/* The I2C bus driver's own codes; a missing acknowledge is TRLX_EFAIL. */
#define I2C_ERR_TIMEOUT (-100)
#define I2C_ERR_NO_DATA (-101)
#define I2C_ERR_BUS (-102)

/* ------------------------------------------------------------------------ */
/* Command codes                                                            */
/* ------------------------------------------------------------------------ */

/* Generic commands of the interface; their meaning belongs to each driver. */
#define TRLX_CMD_SET_FORMAT (3U)
#define TRLX_CMD_GET_FORMAT (4U)
#define TRLX_CMD_START (5U)
#define TRLX_CMD_STOP (6U)

/* Driver-specific codes start here, in blocks of 0x10000 per family. */
#define TRLX_CMD_DRIVER_BASE (0x10000000U)

#define JORV_COMMON_CMD_BASE (TRLX_CMD_DRIVER_BASE + 0x00000U) /* shared by several drivers */
#define JORV_DISP_CMD_BASE (TRLX_CMD_DRIVER_BASE + 0x10000U)   /* display drivers */
#define JORV_CAPT_CMD_BASE (TRLX_CMD_DRIVER_BASE + 0x20000U)   /* capture */
#define JORV_DCTRL_CMD_BASE (TRLX_CMD_DRIVER_BASE + 0x40000U)  /* display controller */
#define JORV_NSF_CMD_BASE (TRLX_CMD_DRIVER_BASE + 0x50000U)    /* noise filter */
#define JORV_VIDDEC_CMD_BASE (TRLX_CMD_DRIVER_BASE + 0x60000U) /* video decoders, receivers */
#define JORV_QUADEC_CMD_BASE (JORV_VIDDEC_CMD_BASE + 0x1000U)  /* four-channel decoder only */
#define JORV_VIDENC_CMD_BASE (TRLX_CMD_DRIVER_BASE + 0x70000U) /* video encoders */
#define JORV_SII9022A_CMD_BASE (JORV_VIDENC_CMD_BASE + 0x1000U) /* HDMI transmitter only */
/* The memory-to-memory drivers reuse the encoder values for their advanced
 * scaler and deinterlacer configuration. */
#define JORV_M2M_CMD_BASE (TRLX_CMD_DRIVER_BASE + 0x70000U)
#define JORV_PLATFORM_CMD_BASE (TRLX_CMD_DRIVER_BASE + 0x80000U) /* platform */

/* ------------------------------------------------------------------------ */
/* Driver ids                                                               */
/* ------------------------------------------------------------------------ */

#define JORV_DRVID_DCTRL (0x000U)
#define JORV_DRVID_DISPLAY (0x001U)
#define JORV_DRVID_GRPX_DISPLAY (0x002U)
#define JORV_DRVID_CAPTURE (0x100U)
#define JORV_DRVID_M2M_NSF (0x200U)
#define JORV_DRVID_M2M_SC (0x201U)
#define JORV_DRVID_M2M_DEI (0x202U)
#define JORV_DRVID_QUADEC (0x400U)
#define JORV_DRVID_DIGITOR (0x401U)
#define JORV_DRVID_SII9135 (0x402U)
#define JORV_DRVID_SII9022A (0x500U)
#define JORV_DRVID_PLATFORM (0x600U)

/* ------------------------------------------------------------------------ */
/* Limits                                                                   */
/* ------------------------------------------------------------------------ */

#define TRLX_MAX_TRLV_FRAME_PTR (64U)  /* frames in one frame list */
#define TRLX_MAX_FIELDS (2U)           /* first index of TRLX_Frame.addr */
#define TRLX_MAX_PLANES (3U)           /* second index of TRLX_Frame.addr */
#define TRLX_MAX_IN_OUT_PROCESS_LISTS (4U) /* input / output lists of a process list */

/* Plane indexes of TRLX_Frame.addr[field][plane]. */
#define TRLX_YUV_INT_ADDR_IDX (0U) /* the one buffer of an interleaved format */
#define TRLX_Y_ADDR_IDX (0U)       /* luma plane */
#define TRLX_CBCR_ADDR_IDX (1U)    /* chroma plane of a semi-planar format */
#define TRLX_RGB_ADDR_IDX (0U)     /* the one buffer of an RGB format */
#define TRLX_FIELD_EVEN_ADDR_IDX (0U) /* top field or whole frame */
#define TRLX_FIELD_ODD_ADDR_IDX (1U)  /* bottom field */

/* Number of driver slots and channel objects of the driver manager. */
#define TRLX_MAX_DRIVERS (20U)
#define TRLX_MAX_CHANNELS (60U)

/* Firmware version. */
#define TRLX_VERSION_NUMBER (0x01000133U)
#define TRLX_VERSION_STRING "JORVEX_01_00_01_33"

/* ------------------------------------------------------------------------ */
/* Enumerations (stored in 32-bit fields)                                    */
/* ------------------------------------------------------------------------ */

typedef enum : UInt32 {
    TRLX_SF_INTERLACED = 0,
    TRLX_SF_PROGRESSIVE = 1,
    TRLX_SF_MAX = 2
} TRLX_ScanFormat;

typedef enum : UInt32 {
    TRLX_FID_TOP = 0,
    TRLX_FID_BOTTOM = 1,
    TRLX_FID_FRAME = 2,
    TRLX_FID_MAX = 3
} TRLX_Fid;

typedef enum : UInt32 {
    TRLX_BUF_FMT_FIELD = 0,
    TRLX_BUF_FMT_FRAME = 1
} TRLX_BufferFormat;

typedef enum : UInt32 {
    TRLX_BPP_BITS1 = 0,
    TRLX_BPP_BITS2 = 1,
    TRLX_BPP_BITS4 = 2,
    TRLX_BPP_BITS8 = 3,
    TRLX_BPP_BITS12 = 4,
    TRLX_BPP_BITS16 = 5,
    TRLX_BPP_BITS24 = 6,
    TRLX_BPP_BITS32 = 7,
    TRLX_BPP_MAX = 8
} TRLX_BitsPerPixel;

typedef enum : UInt32 {
    TRLX_STD_NTSC = 0,
    TRLX_STD_PAL,
    TRLX_STD_480I,
    TRLX_STD_576I,
    TRLX_STD_CIF,
    TRLX_STD_HALF_D1,
    TRLX_STD_D1,
    TRLX_STD_480P,
    TRLX_STD_576P,
    TRLX_STD_720P_60,
    TRLX_STD_720P_50,
    TRLX_STD_1080I_60,
    TRLX_STD_1080I_50,
    TRLX_STD_1080P_60,
    TRLX_STD_1080P_50,
    TRLX_STD_1080P_24,
    TRLX_STD_1080P_30,
    TRLX_STD_VGA_60,
    TRLX_STD_VGA_72,
    TRLX_STD_VGA_75,
    TRLX_STD_VGA_85,
    TRLX_STD_SVGA_60,
    TRLX_STD_SVGA_72,
    TRLX_STD_SVGA_75,
    TRLX_STD_SVGA_85,
    TRLX_STD_XGA_60,
    TRLX_STD_XGA_70,
    TRLX_STD_XGA_75,
    TRLX_STD_XGA_85,
    TRLX_STD_WXGA_60,
    TRLX_STD_WXGA_75,
    TRLX_STD_WXGA_85,
    TRLX_STD_SXGA_60,
    TRLX_STD_SXGA_75,
    TRLX_STD_SXGA_85,
    TRLX_STD_SXGAP_60,
    TRLX_STD_SXGAP_75,
    TRLX_STD_UXGA_60,
    TRLX_STD_MUX_2CH_D1,
    TRLX_STD_MUX_2CH_HALF_D1,
    TRLX_STD_MUX_2CH_CIF,
    TRLX_STD_MUX_4CH_D1,
    TRLX_STD_MUX_4CH_CIF,
    TRLX_STD_MUX_4CH_HALF_D1,
    TRLX_STD_MUX_8CH_CIF,
    TRLX_STD_MUX_8CH_HALF_D1,
    TRLX_STD_AUTO_DETECT,
    TRLX_STD_CUSTOM,
    TRLX_STD_MAX = 0xFFFFFFFFU
} TRLX_Standard;
static_assert(TRLX_STD_AUTO_DETECT == 46 && TRLX_STD_CUSTOM == 47, "standard values");

typedef enum : UInt32 {
    /* YUV */
    TRLX_DF_YUV422I_UYVY = 0x0000,
    TRLX_DF_YUV422I_YUYV,
    TRLX_DF_YUV422I_YVYU,
    TRLX_DF_YUV422I_VYUY,
    TRLX_DF_YUV422SP_UV,
    TRLX_DF_YUV422SP_VU,
    TRLX_DF_YUV422P,
    TRLX_DF_YUV420SP_UV,
    TRLX_DF_YUV420SP_VU,
    TRLX_DF_YUV420P,
    TRLX_DF_YUV444P,
    TRLX_DF_YUV444I,
    /* RGB */
    TRLX_DF_RGB16_565 = 0x1000,
    TRLX_DF_ARGB16_1555,
    TRLX_DF_RGBA16_5551,
    TRLX_DF_ARGB16_4444,
    TRLX_DF_RGBA16_4444,
    TRLX_DF_ARGB24_6666,
    TRLX_DF_RGBA24_6666,
    TRLX_DF_RGB24_888,
    TRLX_DF_ARGB32_8888,
    TRLX_DF_RGBA32_8888,
    TRLX_DF_BGR16_565,
    TRLX_DF_ABGR16_1555,
    TRLX_DF_ABGR16_4444,
    TRLX_DF_BGRA16_5551,
    TRLX_DF_BGRA16_4444,
    TRLX_DF_ABGR24_6666,
    TRLX_DF_BGR24_888,
    TRLX_DF_ABGR32_8888,
    TRLX_DF_BGRA24_6666,
    TRLX_DF_BGRA32_8888,
    /* Bitmap (palette) */
    TRLX_DF_BITMAP8 = 0x2000,
    TRLX_DF_BITMAP4_LOWER,
    TRLX_DF_BITMAP4_UPPER,
    TRLX_DF_BITMAP2_OFFSET0,
    TRLX_DF_BITMAP2_OFFSET1,
    TRLX_DF_BITMAP2_OFFSET2,
    TRLX_DF_BITMAP2_OFFSET3,
    TRLX_DF_BITMAP1_OFFSET0,
    TRLX_DF_BITMAP1_OFFSET1,
    TRLX_DF_BITMAP1_OFFSET2,
    TRLX_DF_BITMAP1_OFFSET3,
    TRLX_DF_BITMAP1_OFFSET4,
    TRLX_DF_BITMAP1_OFFSET5,
    TRLX_DF_BITMAP1_OFFSET6,
    TRLX_DF_BITMAP1_OFFSET7,
    TRLX_DF_BITMAP8_BGRA32,
    TRLX_DF_BITMAP4_BGRA32_LOWER,
    TRLX_DF_BITMAP4_BGRA32_UPPER,
    TRLX_DF_BITMAP2_BGRA32_OFFSET0,
    TRLX_DF_BITMAP2_BGRA32_OFFSET1,
    TRLX_DF_BITMAP2_BGRA32_OFFSET2,
    TRLX_DF_BITMAP2_BGRA32_OFFSET3,
    TRLX_DF_BITMAP1_BGRA32_OFFSET0,
    TRLX_DF_BITMAP1_BGRA32_OFFSET1,
    TRLX_DF_BITMAP1_BGRA32_OFFSET2,
    TRLX_DF_BITMAP1_BGRA32_OFFSET3,
    TRLX_DF_BITMAP1_BGRA32_OFFSET4,
    TRLX_DF_BITMAP1_BGRA32_OFFSET5,
    TRLX_DF_BITMAP1_BGRA32_OFFSET6,
    TRLX_DF_BITMAP1_BGRA32_OFFSET7,
    /* Other */
    TRLX_DF_BAYER_RAW = 0x3000,
    TRLX_DF_RAW_VBI,
    TRLX_DF_RAW,
    TRLX_DF_MISC,
    TRLX_DF_INVALID,
    TRLX_DF_MAX = 0xFFFFFFFFU
} TRLX_DataFormat;
static_assert(TRLX_DF_YUV444I == 11 && TRLX_DF_BGRA32_8888 == 0x1013 &&
                  TRLX_DF_BITMAP1_BGRA32_OFFSET7 == 0x201D && TRLX_DF_INVALID == 0x3004,
              "data format values");

static_assert(sizeof(TRLX_ScanFormat) == 4 && sizeof(TRLX_Fid) == 4 &&
                  sizeof(TRLX_BitsPerPixel) == 4 && sizeof(TRLX_Standard) == 4 &&
                  sizeof(TRLX_DataFormat) == 4,
              "enumerations travel in 32-bit fields");

/* ------------------------------------------------------------------------ */
/* Request records                                                          */
/* ------------------------------------------------------------------------ */

/* Slice progress of a frame (12 bytes). */
typedef struct {
    UInt32 subFrameNum; /* slice number */
    UInt32 numInLines;  /* input lines */
    UInt32 numOutLines; /* output lines */
} TRLX_SubFrameInfo;

/* One frame or field buffer (60 bytes). */
typedef struct {
    Ptr addr[TRLX_MAX_FIELDS][TRLX_MAX_PLANES]; /* [field][plane] */
    UInt32 fid;                      /* TRLX_Fid */
    UInt32 channelNum;               /* channel of a multi-channel driver */
    UInt32 timeStamp;
    Ptr appData;                     /* the opener's, never touched by drivers */
    Ptr perFrameCfg;                 /* driver-specific runtime configuration or NULL */
    Ptr blankData;                   /* driver-specific */
    Ptr drvData;                     /* the driver's while it holds the frame */
    TRLX_SubFrameInfo *subFrameInfo; /* slice progress or NULL */
    Ptr reserved;
} TRLX_Frame;

/* Up to 64 frames (276 bytes). */
typedef struct {
    TRLX_Frame *frames[TRLX_MAX_TRLV_FRAME_PTR]; /* the first numFrames count */
    UInt32 numFrames;                            /* 1 to 64 in a valid list */
    Ptr perListCfg;                              /* driver-specific or NULL */
    Ptr drvData;                                 /* the driver's */
    Ptr reserved;
    Ptr appData;                                 /* the opener's */
} TRLX_FrameList;

/* One memory-to-memory request (48 bytes). */
typedef struct {
    TRLX_FrameList *inFrameList[TRLX_MAX_IN_OUT_PROCESS_LISTS];
    TRLX_FrameList *outFrameList[TRLX_MAX_IN_OUT_PROCESS_LISTS];
    UInt32 numInLists;
    UInt32 numOutLists;
    Ptr drvData;
    Ptr reserved;
} TRLX_ProcessList;

/* Buffer format of a channel (52 bytes). */
typedef struct {
    UInt32 channelNum;
    UInt32 width;                        /* pixels */
    UInt32 height;                       /* lines */
    UInt32 pitch[TRLX_MAX_PLANES];       /* bytes per line of each plane */
    UInt32 fieldMerged[TRLX_MAX_PLANES]; /* per plane: both fields in one buffer */
    UInt32 dataFormat;                   /* TRLX_DataFormat */
    UInt32 scanFormat;                   /* TRLX_ScanFormat */
    UInt32 bpp;                          /* TRLX_BitsPerPixel */
    Ptr reserved;
} TRLX_Format;

/* A video mode (64 bytes). */
typedef struct {
    UInt32 standard;   /* TRLX_Standard */
    UInt32 width;
    UInt32 height;
    UInt32 scanFormat; /* TRLX_ScanFormat */
    UInt32 pixelClock; /* kHz */
    UInt32 fps;        /* frames per second (an interlaced standard: its frame rate) */
    UInt32 hFrontPorch;
    UInt32 hBackPorch;
    UInt32 hSyncLen;
    UInt32 vFrontPorch;
    UInt32 vBackPorch;
    UInt32 vSyncLen;
    UInt32 reserved[4];
} TRLX_ModeInfo;

static_assert(sizeof(TRLX_SubFrameInfo) == 12, "TRLX_SubFrameInfo layout");
static_assert(offsetof(TRLX_SubFrameInfo, subFrameNum) == 0, "TRLX_SubFrameInfo layout");
static_assert(offsetof(TRLX_SubFrameInfo, numInLines) == 4, "TRLX_SubFrameInfo layout");
static_assert(offsetof(TRLX_SubFrameInfo, numOutLines) == 8, "TRLX_SubFrameInfo layout");

static_assert(sizeof(TRLX_Frame) == 60, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, addr) == 0, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, addr[1][0]) == 12, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, addr[1][2]) == 20, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, fid) == 24, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, channelNum) == 28, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, timeStamp) == 32, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, appData) == 36, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, perFrameCfg) == 40, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, blankData) == 44, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, drvData) == 48, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, subFrameInfo) == 52, "TRLX_Frame layout");
static_assert(offsetof(TRLX_Frame, reserved) == 56, "TRLX_Frame layout");

static_assert(sizeof(TRLX_FrameList) == 276, "TRLX_FrameList layout");
static_assert(offsetof(TRLX_FrameList, frames) == 0, "TRLX_FrameList layout");
static_assert(offsetof(TRLX_FrameList, numFrames) == 256, "TRLX_FrameList layout");
static_assert(offsetof(TRLX_FrameList, perListCfg) == 260, "TRLX_FrameList layout");
static_assert(offsetof(TRLX_FrameList, drvData) == 264, "TRLX_FrameList layout");
static_assert(offsetof(TRLX_FrameList, reserved) == 268, "TRLX_FrameList layout");
static_assert(offsetof(TRLX_FrameList, appData) == 272, "TRLX_FrameList layout");

static_assert(sizeof(TRLX_ProcessList) == 48, "TRLX_ProcessList layout");
static_assert(offsetof(TRLX_ProcessList, inFrameList) == 0, "TRLX_ProcessList layout");
static_assert(offsetof(TRLX_ProcessList, outFrameList) == 16, "TRLX_ProcessList layout");
static_assert(offsetof(TRLX_ProcessList, numInLists) == 32, "TRLX_ProcessList layout");
static_assert(offsetof(TRLX_ProcessList, numOutLists) == 36, "TRLX_ProcessList layout");
static_assert(offsetof(TRLX_ProcessList, drvData) == 40, "TRLX_ProcessList layout");
static_assert(offsetof(TRLX_ProcessList, reserved) == 44, "TRLX_ProcessList layout");

static_assert(sizeof(TRLX_Format) == 52, "TRLX_Format layout");
static_assert(offsetof(TRLX_Format, channelNum) == 0, "TRLX_Format layout");
static_assert(offsetof(TRLX_Format, width) == 4, "TRLX_Format layout");
static_assert(offsetof(TRLX_Format, height) == 8, "TRLX_Format layout");
static_assert(offsetof(TRLX_Format, pitch) == 12, "TRLX_Format layout");
static_assert(offsetof(TRLX_Format, fieldMerged) == 24, "TRLX_Format layout");
static_assert(offsetof(TRLX_Format, dataFormat) == 36, "TRLX_Format layout");
static_assert(offsetof(TRLX_Format, scanFormat) == 40, "TRLX_Format layout");
static_assert(offsetof(TRLX_Format, bpp) == 44, "TRLX_Format layout");
static_assert(offsetof(TRLX_Format, reserved) == 48, "TRLX_Format layout");

static_assert(sizeof(TRLX_ModeInfo) == 64, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, standard) == 0, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, width) == 4, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, height) == 8, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, scanFormat) == 12, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, pixelClock) == 16, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, fps) == 20, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, hFrontPorch) == 24, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, hBackPorch) == 28, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, hSyncLen) == 32, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, vFrontPorch) == 36, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, vBackPorch) == 40, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, vSyncLen) == 44, "TRLX_ModeInfo layout");
static_assert(offsetof(TRLX_ModeInfo, reserved) == 48, "TRLX_ModeInfo layout");

/* ------------------------------------------------------------------------ */
/* Handles, callbacks and the driver operations record                      */
/* ------------------------------------------------------------------------ */

/* An open channel: the address of one of the driver manager's channel objects. */
typedef Ptr TRLX_Handle;
/* A driver's own handle, interpreted only by the driver. */
typedef Ptr Tdrv_Handle;

/* The opener's callbacks. */
typedef Int32 (*TRLX_CbFxn)(TRLX_Handle handle, Ptr appData, Ptr reserved);
typedef Int32 (*TRLX_ErrCbFxn)(TRLX_Handle handle, Ptr errList, Ptr appData, Ptr reserved);

/* The driver manager's callbacks, as a driver sees them. */
typedef Int32 (*TRLX_TdmCbFxn)(Ptr tdmData, Ptr reserved);
typedef Int32 (*TRLX_TdmErrCbFxn)(Ptr tdmData, Ptr errList, Ptr reserved);

/* The opener's callbacks for one channel (five words). */
typedef struct {
    TRLX_CbFxn cbFxn;
    TRLX_ErrCbFxn errCbFxn;
    Ptr errList; /* the opener's error record, handed to the driver */
    Ptr appData; /* returned unchanged in every callback */
    Ptr reserved;
} TRLX_CbParams;

/* What the driver manager hands to a driver's create (five words). A driver
 * keeps a copy and reports each completion with tdmCbFxn(tdmData, ...). */
typedef struct {
    TRLX_TdmCbFxn tdmCbFxn;
    TRLX_TdmErrCbFxn tdmErrCbFxn;
    Ptr errList;
    Ptr tdmData; /* the channel object */
    Ptr reserved;
} TRLX_DrvCbParams;

typedef Tdrv_Handle (*TRLX_DrvCreate)(UInt32 drvId, UInt32 instanceId, Ptr createArgs,
                                      Ptr createStatusArgs, const TRLX_DrvCbParams *tdmCbParams);
typedef Int32 (*TRLX_DrvDelete)(Tdrv_Handle handle, Ptr deleteArgs);
typedef Int32 (*TRLX_DrvControl)(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);
typedef Int32 (*TRLX_DrvQueue)(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId);
typedef Int32 (*TRLX_DrvDequeue)(Tdrv_Handle handle, TRLX_FrameList *frameList, UInt32 streamId,
                                 UInt32 timeout);
typedef Int32 (*TRLX_DrvProcessFrames)(Tdrv_Handle handle, TRLX_ProcessList *processList);
typedef Int32 (*TRLX_DrvGetProcessedFrames)(Tdrv_Handle handle, TRLX_ProcessList *processList,
                                            UInt32 timeout);

/* A driver's operations record; an empty (NULL) slot is an operation the
 * driver does not offer. The manager keeps a pointer to it, so it lives in
 * constant or static storage. The delete slot is named deleteFxn because
 * "delete" is reserved in C++. */
typedef struct {
    UInt32 drvId;
    TRLX_DrvCreate create;
    TRLX_DrvDelete deleteFxn;
    TRLX_DrvControl control;
    TRLX_DrvQueue queue;
    TRLX_DrvDequeue dequeue;
    TRLX_DrvProcessFrames processFrames;
    TRLX_DrvGetProcessedFrames getProcessedFrames;
} TRLX_DrvOps;

static_assert(sizeof(TRLX_CbParams) == 20, "TRLX_CbParams layout");
static_assert(offsetof(TRLX_CbParams, errCbFxn) == 4, "TRLX_CbParams layout");
static_assert(offsetof(TRLX_CbParams, errList) == 8, "TRLX_CbParams layout");
static_assert(offsetof(TRLX_CbParams, appData) == 12, "TRLX_CbParams layout");
static_assert(offsetof(TRLX_CbParams, reserved) == 16, "TRLX_CbParams layout");
static_assert(sizeof(TRLX_DrvCbParams) == 20, "TRLX_DrvCbParams layout");
static_assert(offsetof(TRLX_DrvCbParams, tdmErrCbFxn) == 4, "TRLX_DrvCbParams layout");
static_assert(offsetof(TRLX_DrvCbParams, errList) == 8, "TRLX_DrvCbParams layout");
static_assert(offsetof(TRLX_DrvCbParams, tdmData) == 12, "TRLX_DrvCbParams layout");
static_assert(offsetof(TRLX_DrvCbParams, reserved) == 16, "TRLX_DrvCbParams layout");
static_assert(sizeof(TRLX_DrvOps) == 32, "TRLX_DrvOps layout");
static_assert(offsetof(TRLX_DrvOps, create) == 4, "TRLX_DrvOps layout");
static_assert(offsetof(TRLX_DrvOps, deleteFxn) == 8, "TRLX_DrvOps layout");
static_assert(offsetof(TRLX_DrvOps, control) == 12, "TRLX_DrvOps layout");
static_assert(offsetof(TRLX_DrvOps, queue) == 16, "TRLX_DrvOps layout");
static_assert(offsetof(TRLX_DrvOps, dequeue) == 20, "TRLX_DrvOps layout");
static_assert(offsetof(TRLX_DrvOps, processFrames) == 24, "TRLX_DrvOps layout");
static_assert(offsetof(TRLX_DrvOps, getProcessedFrames) == 28, "TRLX_DrvOps layout");

/* ------------------------------------------------------------------------ */
/* Host-record sizes of a driver family                                     */
/* ------------------------------------------------------------------------ */

/* What a family's drivers read and write of the records a host hands over:
 * the proxy checks every byte of them against host memory before a driver
 * sees the record. Each family header declares one TRLX_FamilyRecordSizes
 * (inline constexpr, with its two tables) and the proxy lists the families;
 * a record that is not listed, or a size below one word, is checked as one
 * word. */
/* argsSize of a command whose cmdArgs carries a value, not an address:
 * the proxy passes it on unchecked. */
#define TRLX_CMD_ARGS_BY_VALUE (0xFFFFFFFFU)

typedef struct {
    UInt32 cmd;        /* control command code */
    UInt32 argsSize;   /* bytes of cmdArgs, or TRLX_CMD_ARGS_BY_VALUE */
    UInt32 statusSize; /* bytes of cmdStatusArgs */
} TRLX_CmdRecordSizes;

typedef struct {
    UInt32 drvId;            /* driver id */
    UInt32 createArgsSize;   /* bytes of createArgs */
    UInt32 createStatusSize; /* bytes of createStatusArgs */
} TRLX_CreateRecordSizes;

typedef struct {
    const TRLX_CmdRecordSizes *cmds;
    UInt32 numCmds;
    const TRLX_CreateRecordSizes *creates;
    UInt32 numCreates;
} TRLX_FamilyRecordSizes;

/* A family's entry from its two tables. */
template <UInt32 NC, UInt32 ND>
constexpr TRLX_FamilyRecordSizes TRLX_familyRecordSizes(const TRLX_CmdRecordSizes (&cmds)[NC],
                                                        const TRLX_CreateRecordSizes (&creates)[ND])
{
    return {cmds, NC, creates, ND};
}

/* A family whose drivers take only control records of their own. */
template <UInt32 NC>
constexpr TRLX_FamilyRecordSizes TRLX_familyRecordSizes(const TRLX_CmdRecordSizes (&cmds)[NC])
{
    return {cmds, NC, NULL, 0U};
}

/* ------------------------------------------------------------------------ */
/* Name and timing tables                                                   */
/* ------------------------------------------------------------------------ */

typedef struct {
    UInt32 standard;     /* TRLX_Standard */
    const Char *stdStr;  /* the standard's name */
} Tdm_StdString;

typedef struct {
    UInt32 dataFmt;         /* TRLX_DataFormat */
    const Char *dataFmtStr; /* the data format's name */
} Tdm_DataFmtString;

#define TRLX_NUM_STD_STRINGS (48U)
#define TRLX_NUM_DATA_FMT_STRINGS (67U)
#define TRLX_NUM_STD_INFO (35U)

extern const Tdm_StdString gTdmStdStrTable[TRLX_NUM_STD_STRINGS];
extern const Tdm_DataFmtString gTdmDataFmtStrTable[TRLX_NUM_DATA_FMT_STRINGS];
extern const TRLX_ModeInfo gTdmStdInfoTable[TRLX_NUM_STD_INFO];

extern const UInt32 gTdmVersionNumber;
extern const Char gTdmVersionString[];

/* ------------------------------------------------------------------------ */
/* Functions                                                                */
/* ------------------------------------------------------------------------ */

/* Entry and exit of the whole subsystem. */
Int32 TRLX_init(Ptr args);
Int32 TRLX_deInit(void);

/* Driver registry. */
Int32 TRLX_registerDriver(const TRLX_DrvOps *drvOps);
Int32 TRLX_unregisterDriver(const TRLX_DrvOps *drvOps);

/* Channels. */
TRLX_Handle TRLX_create(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                        const TRLX_CbParams *cbParams);
Int32 TRLX_delete(TRLX_Handle handle, Ptr deleteArgs);
Int32 TRLX_control(TRLX_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);
Int32 TRLX_queue(TRLX_Handle handle, TRLX_FrameList *frameList, UInt32 streamId);
Int32 TRLX_dequeue(TRLX_Handle handle, TRLX_FrameList *frameList, UInt32 streamId, UInt32 timeout);
Int32 TRLX_processFrames(TRLX_Handle handle, TRLX_ProcessList *processList);
Int32 TRLX_getProcessedFrames(TRLX_Handle handle, TRLX_ProcessList *processList, UInt32 timeout);
/* The driver id of an open channel into *drvId: TRLX_SOK, or TRLX_EBADARGS
 * (nothing printed, nothing read through the handle) when the handle is not
 * one. */
Int32 TRLX_getDriverId(TRLX_Handle handle, UInt32 *drvId);

/* Checks and moves of request records, on firmware copies only (a
 * process list's frame-list pointers leading to copies too): the host's
 * records are read and answered through the host-memory door. */
Int32 TRLX_checkFrameList(const TRLX_FrameList *frameList, UInt32 maxFrames);
Int32 TRLX_checkProcessList(const TRLX_ProcessList *processList, UInt32 inLists, UInt32 outLists,
                            UInt32 maxFrames);
void TRLX_copyFrameList(TRLX_FrameList *dest, TRLX_FrameList *src);
void TRLX_cloneFrameList(TRLX_FrameList *dest, const TRLX_FrameList *src);
void TRLX_copyProcessList(TRLX_ProcessList *dest, TRLX_ProcessList *src);

#endif
