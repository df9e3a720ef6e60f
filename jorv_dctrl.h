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


/* ------------------------------------------------------------------------ */
/* Graph: node numbers, node kinds, edges                                   */
/* ------------------------------------------------------------------------ */
/* Node numbers of the routing graph (the host names nodes by them). The
 * splitters 4 to 6 and 17 to 21 have no enumerator. */
typedef enum : UInt32 {
    DC_NODE_PRI_MUX = 0,
    DC_NODE_VCOMP_MUX = 1,
    DC_NODE_HDCOMP_MUX = 2,
    DC_NODE_SD_MUX = 3,
    DC_NODE_AUX = 7,
    DC_NODE_BP0 = 8,
    DC_NODE_BP1 = 9,
    DC_NODE_SEC1 = 10,
    DC_NODE_G0 = 11,
    DC_NODE_G1 = 12,
    DC_NODE_G2 = 13,
    DC_NODE_VCOMP = 14,
    DC_NODE_CIG_0 = 15,
    DC_NODE_CIG_1 = 16,
    DC_NODE_HDMI_BLEND = 22,
    DC_NODE_HDCOMP_BLEND = 23,
    DC_NODE_DVO2_BLEND = 24,
    DC_NODE_SD_BLEND = 25,
    DC_NODE_HDMI_VENC = 26,
    DC_NODE_HDCOMP_VENC = 27,
    DC_NODE_DVO2_VENC = 28,
    DC_NODE_SD_VENC = 29,
    DC_NODE_PRI = 30,
    DC_MAX_NODES = 31
} Dc_NodeNum;

typedef enum : UInt32 {
    JORV_DC_NODETYPE_MUX = 0,
    JORV_DC_NODETYPE_SPLITTER = 1,
    JORV_DC_NODETYPE_COMP = 2,
    JORV_DC_NODETYPE_INPUT = 3,
    JORV_DC_NODETYPE_OUTPUT = 4,
    JORV_DC_NODETYPE_MAX = 5
} Jorv_DcNodeType;

/* One edge: frames flow from startNode to endNode (8 bytes). */
typedef struct {
    UInt32 startNode;
    UInt32 endNode;
} Jorv_DcEdgeInfo;
static_assert(sizeof(Jorv_DcEdgeInfo) == 8, "Jorv_DcEdgeInfo layout");
static_assert(offsetof(Jorv_DcEdgeInfo, endNode) == 4, "Jorv_DcEdgeInfo layout");

/* ------------------------------------------------------------------------ */
/* Create arguments                                                         */
/* ------------------------------------------------------------------------ */
#ifndef JORV_DC_RGB_COLOR_DEFINED
#define JORV_DC_RGB_COLOR_DEFINED
struct Jorv_DcRgbColor {
    UInt16 r, g, b;
};
#endif
static_assert(sizeof(Jorv_DcRgbColor) == 6, "Jorv_DcRgbColor layout");

/* A colour of the compositor (6 bytes). */
typedef struct {
    UInt16 yLuma;
    UInt16 crChroma;
    UInt16 cbChroma;
} Jorv_DcYuvColor;
static_assert(sizeof(Jorv_DcYuvColor) == 6, "Jorv_DcYuvColor layout");

/* Compositor colours (18 bytes). */
typedef struct {
    Jorv_DcYuvColor bckGrndColor;
    Jorv_DcYuvColor mainAltColor;
    Jorv_DcYuvColor auxAltColor;
} Jorv_DcVcompConfig;
static_assert(sizeof(Jorv_DcVcompConfig) == 18, "Jorv_DcVcompConfig layout");
static_assert(offsetof(Jorv_DcVcompConfig, mainAltColor) == 6, "Jorv_DcVcompConfig layout");
static_assert(offsetof(Jorv_DcVcompConfig, auxAltColor) == 12, "Jorv_DcVcompConfig layout");

/* Main CIG output (12 bytes). */
typedef struct {
    UInt32 enableContraining;
    UInt32 nonCtrInterlace;
    UInt32 ctrInterlace;
} Jorv_DcCigMainConfig;
static_assert(sizeof(Jorv_DcCigMainConfig) == 12, "Jorv_DcCigMainConfig layout");
static_assert(offsetof(Jorv_DcCigMainConfig, ctrInterlace) == 8, "Jorv_DcCigMainConfig layout");

/* Picture-in-picture CIG output (4 bytes). */
typedef struct {
    UInt32 pipInterlace;
} Jorv_DcCigPipConfig;
static_assert(sizeof(Jorv_DcCigPipConfig) == 4, "Jorv_DcCigPipConfig layout");

/* Blenders (6 bytes). */
typedef struct {
    Jorv_DcRgbColor bckGrndColor;
} Jorv_DcCompConfig;
static_assert(sizeof(Jorv_DcCompConfig) == 6, "Jorv_DcCompConfig layout");

struct Jorv_CscConfig;

/* Create arguments of driver 0 (36 bytes): nine host pointers, each may be
 * NULL. edeConfig and cprocConfig are accepted and not applied. */
typedef struct {
    Jorv_DcVcompConfig *vcompConfig;
    Ptr edeConfig;
    Jorv_DcCigMainConfig *cigMainConfig;
    Jorv_DcCigPipConfig *cigPipConfig;
    Ptr cprocConfig;
    Jorv_DcCompConfig *compConfig;
    struct Jorv_CscConfig *sdCscConfig;
    struct Jorv_CscConfig *hdcompCscConfig;
    struct Jorv_CscConfig *vcompCscConfig;
} Jorv_DcCreateConfig;
static_assert(sizeof(Jorv_DcCreateConfig) == 36, "Jorv_DcCreateConfig layout");
static_assert(offsetof(Jorv_DcCreateConfig, compConfig) == 20, "Jorv_DcCreateConfig layout");
static_assert(offsetof(Jorv_DcCreateConfig, vcompCscConfig) == 32, "Jorv_DcCreateConfig layout");

/* Clock sources of the encoders. */
typedef enum : UInt32 {
    JORV_DC_CLKSRC_VENCD = 0,
    JORV_DC_CLKSRC_VENCD_DIV2 = 1,
    JORV_DC_CLKSRC_VENCD_DIV2_DIFF = 2,
    JORV_DC_CLKSRC_VENCA = 3,
    JORV_DC_CLKSRC_VENCA_DIV2 = 4,
    JORV_DC_CLKSRC_VENCA_DIV2_DIFF = 5
} Jorv_DcVencClkSrcSel;

/* Clock source of one encoder (8 bytes). */
typedef struct {
    UInt32 venc;    /* an encoder id */
    UInt32 clkSrc;  /* Jorv_DcVencClkSrcSel */
} Jorv_DcVencClkSrc;
static_assert(sizeof(Jorv_DcVencClkSrc) == 8, "Jorv_DcVencClkSrc layout");
static_assert(offsetof(Jorv_DcVencClkSrc, clkSrc) == 4, "Jorv_DcVencClkSrc layout");


/* ------------------------------------------------------------------------ */
/* Configurations                                                           */
/* ------------------------------------------------------------------------ */
#define JORV_DC_MAX_VENC (4U)
#define JORV_DC_MAX_EDGES (46U)

/* Encoders of a configuration (328 bytes). */
typedef struct {
    Jorv_DcModeInfo modeInfo[JORV_DC_MAX_VENC];
    UInt32 tiedVencs;   /* encoders started together */
    UInt32 numVencs;    /* valid entries of modeInfo */
} Jorv_DcVencInfo;
static_assert(sizeof(Jorv_DcVencInfo) == 328, "Jorv_DcVencInfo layout");
static_assert(offsetof(Jorv_DcVencInfo, tiedVencs) == 320, "Jorv_DcVencInfo layout");
static_assert(offsetof(Jorv_DcVencInfo, numVencs) == 324, "Jorv_DcVencInfo layout");

typedef enum : UInt32 {
    JORV_DC_TRIDISPLAY = 0,
    JORV_DC_DUALHDDISPLAY = 1,
    JORV_DC_DUALHDSDDISPLAY = 2,
    JORV_DC_USERSETTINGS = 3,
    JORV_DC_NUM_USECASE = 4
} Jorv_DcUseCase;

/* A display configuration (704 bytes). */
typedef struct {
    UInt32 useCase;     /* Jorv_DcUseCase */
    Jorv_DcEdgeInfo edgeInfo[JORV_DC_MAX_EDGES];
    UInt32 numEdges;
    Jorv_DcVencInfo vencInfo;
} Jorv_DcConfig;
static_assert(sizeof(Jorv_DcConfig) == 704, "Jorv_DcConfig layout");
static_assert(offsetof(Jorv_DcConfig, edgeInfo) == 4, "Jorv_DcConfig layout");
static_assert(offsetof(Jorv_DcConfig, numEdges) == 372, "Jorv_DcConfig layout");
static_assert(offsetof(Jorv_DcConfig, vencInfo) == 376, "Jorv_DcConfig layout");

/* One input of a node, switched on or off (12 bytes). */
typedef struct {
    UInt32 nodeId;
    UInt32 inputId;
    UInt32 isEnable;
} Jorv_DcNodeInput;
static_assert(sizeof(Jorv_DcNodeInput) == 12, "Jorv_DcNodeInput layout");
static_assert(offsetof(Jorv_DcNodeInput, isEnable) == 8, "Jorv_DcNodeInput layout");


/* ------------------------------------------------------------------------ */
/* Host-record sizes of driver 0                                            */
/* ------------------------------------------------------------------------ */
inline constexpr TRLX_CmdRecordSizes JORV_DCTRL_CMD_RECORD_SIZES[] = {
    {JORV_DCTRL_CMD_SET_VENC_OUTPUT, sizeof(Jorv_DcOutputInfo), 0U},
    {JORV_DCTRL_CMD_GET_VENC_OUTPUT, sizeof(Jorv_DcOutputInfo), 0U},
    {JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS, sizeof(Jorv_DcVencBrightness), 0U},
};
inline constexpr TRLX_CreateRecordSizes JORV_DCTRL_CREATE_RECORD_SIZES[] = {
    {JORV_DRVID_DCTRL, sizeof(Jorv_DcCreateConfig), sizeof(Int32)},
};
inline constexpr TRLX_FamilyRecordSizes JORV_DCTRL_RECORD_SIZES =
    TRLX_familyRecordSizes(JORV_DCTRL_CMD_RECORD_SIZES, JORV_DCTRL_CREATE_RECORD_SIZES);

#endif
