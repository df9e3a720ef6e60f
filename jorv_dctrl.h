/*
 * Display controller (driver id 0): public records and command codes.
 *
 * The records below are argument blocks of the host command protocol
 * (32-bit fields, little-endian, in the order given) and also the records
 * that the display controller exchanges with the video encoder modules.
 */
#ifndef JORV_DCTRL_H
#define JORV_DCTRL_H

#include <stddef.h>

#include "trlx.h"

/* ------------------------------------------------------------------------ */
/* Command codes                                                            */
/* ------------------------------------------------------------------------ */

#define JORV_DCTRL_CMD_SET_VENC_OUTPUT (JORV_DCTRL_CMD_BASE + 0x0003U)
#define JORV_DCTRL_CMD_GET_VENC_OUTPUT (JORV_DCTRL_CMD_BASE + 0x0004U)
#define JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS (JORV_DCTRL_CMD_BASE + 0x0005U)
static_assert(JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS == 0x10040005U, "brightness command code");

/* ------------------------------------------------------------------------ */
/* Encoder ids: one bit per encoder; a set of encoders is their OR.          */
/* ------------------------------------------------------------------------ */

#define JORV_DC_VENC_HDMI (0x1U)
#define JORV_DC_VENC_HDCOMP (0x2U)
#define JORV_DC_VENC_DVO2 (0x4U)
#define JORV_DC_VENC_SD (0x8U)

/* ------------------------------------------------------------------------ */
/* Output formats and polarities                                            */
/* ------------------------------------------------------------------------ */

typedef enum : UInt32 {
    JORV_DC_DVOFMT_SINGLECHAN = 0,
    JORV_DC_DVOFMT_DOUBLECHAN = 1,
    JORV_DC_DVOFMT_TRIPLECHAN_EMBSYNC = 2,
    JORV_DC_DVOFMT_TRIPLECHAN_DISCSYNC = 3,
    JORV_DC_DVOFMT_DOUBLECHAN_DISCSYNC = 4,
    JORV_DC_DVOFMT_MAX = 5
} Jorv_DcDigitalFmt;

typedef enum : UInt32 {
    JORV_DC_A_OUTPUT_COMPOSITE = 0,
    JORV_DC_A_OUTPUT_SVIDEO = 1,
    JORV_DC_A_OUTPUT_COMPONENT = 2,
    JORV_DC_A_OUTPUT_MAX = 3
} Jorv_DcAnalogFmt;

#define JORV_DC_POLARITY_ACT_HIGH (0U)
#define JORV_DC_POLARITY_ACT_LOW (1U)

/* ------------------------------------------------------------------------ */
/* Records                                                                  */
/* ------------------------------------------------------------------------ */

/* The mode of one encoder (80 bytes). */
typedef struct {
    UInt32 vencId;        /* encoder id (one bit) */
    TRLX_ModeInfo mInfo;  /* the video mode */
    UInt32 mode;          /* encoder-specific display mode code */
    UInt32 isVencRunning; /* out */
    UInt32 numInPath;     /* out */
} Jorv_DcModeInfo;

static_assert(sizeof(Jorv_DcModeInfo) == 80, "Jorv_DcModeInfo layout");
static_assert(offsetof(Jorv_DcModeInfo, vencId) == 0, "Jorv_DcModeInfo layout");
static_assert(offsetof(Jorv_DcModeInfo, mInfo) == 4, "Jorv_DcModeInfo layout");
static_assert(offsetof(Jorv_DcModeInfo, mode) == 68, "Jorv_DcModeInfo layout");
static_assert(offsetof(Jorv_DcModeInfo, isVencRunning) == 72, "Jorv_DcModeInfo layout");
static_assert(offsetof(Jorv_DcModeInfo, numInPath) == 76, "Jorv_DcModeInfo layout");

/* The output format of one encoder (32 bytes). */
typedef struct {
    UInt32 vencNodeNum;       /* holds an encoder id */
    UInt32 dvoFmt;            /* Jorv_DcDigitalFmt */
    UInt32 aFmt;              /* Jorv_DcAnalogFmt */
    UInt32 dataFormat;        /* TRLX_DataFormat */
    UInt32 dvoFidPolarity;    /* JORV_DC_POLARITY_ACT_HIGH / _LOW */
    UInt32 dvoVsPolarity;
    UInt32 dvoHsPolarity;
    UInt32 dvoActVidPolarity;
} Jorv_DcOutputInfo;

static_assert(sizeof(Jorv_DcOutputInfo) == 32, "Jorv_DcOutputInfo layout");
static_assert(offsetof(Jorv_DcOutputInfo, vencNodeNum) == 0, "Jorv_DcOutputInfo layout");
static_assert(offsetof(Jorv_DcOutputInfo, dvoFmt) == 4, "Jorv_DcOutputInfo layout");
static_assert(offsetof(Jorv_DcOutputInfo, aFmt) == 8, "Jorv_DcOutputInfo layout");
static_assert(offsetof(Jorv_DcOutputInfo, dataFormat) == 12, "Jorv_DcOutputInfo layout");
static_assert(offsetof(Jorv_DcOutputInfo, dvoFidPolarity) == 16, "Jorv_DcOutputInfo layout");
static_assert(offsetof(Jorv_DcOutputInfo, dvoVsPolarity) == 20, "Jorv_DcOutputInfo layout");
static_assert(offsetof(Jorv_DcOutputInfo, dvoHsPolarity) == 24, "Jorv_DcOutputInfo layout");
static_assert(offsetof(Jorv_DcOutputInfo, dvoActVidPolarity) == 28, "Jorv_DcOutputInfo layout");

/* Brightness of one encoder (8 bytes). */
typedef struct {
    UInt32 vencNodeNum; /* an encoder id */
    Int32 level;
} Jorv_DcVencBrightness;

static_assert(sizeof(Jorv_DcVencBrightness) == 8, "Jorv_DcVencBrightness layout");
static_assert(offsetof(Jorv_DcVencBrightness, vencNodeNum) == 0, "Jorv_DcVencBrightness layout");
static_assert(offsetof(Jorv_DcVencBrightness, level) == 4, "Jorv_DcVencBrightness layout");

#endif
