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

#define JORV_DCTRL_CMD_SET_CONFIG (JORV_DCTRL_CMD_BASE + 0x0001U)
/* Takes the same 704-byte Jorv_DcConfig record as SET_CONFIG, according to the size table at the
   end, so a host passes a whole configuration here too and not just an id. */
#define JORV_DCTRL_CMD_CLEAR_CONFIG (JORV_DCTRL_CMD_BASE + 0x0002U)
#define JORV_DCTRL_CMD_SET_VENC_OUTPUT (JORV_DCTRL_CMD_BASE + 0x0003U)
/* Like the other GET commands here, this one has a status size of 0 in the size table. The answer
   comes back in the argument record itself, so the host must pass a writable Jorv_DcOutputInfo. */
#define JORV_DCTRL_CMD_GET_VENC_OUTPUT (JORV_DCTRL_CMD_BASE + 0x0004U)
#define JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS (JORV_DCTRL_CMD_BASE + 0x0005U)
/* The codes are not consecutive: they jump from 0x0005 to 0x000B here, and from 0x0010 to 0x0015
   at ENUM_NODES. The numbers are part of the host protocol, so keep the gaps when adding or
   reordering commands. */
#define JORV_DCTRL_CMD_SET_VCOMP_RTCONFIG (JORV_DCTRL_CMD_BASE + 0x000BU)
#define JORV_DCTRL_CMD_GET_VCOMP_RTCONFIG (JORV_DCTRL_CMD_BASE + 0x000CU)
#define JORV_DCTRL_CMD_SET_COMP_RTCONFIG (JORV_DCTRL_CMD_BASE + 0x000DU)
#define JORV_DCTRL_CMD_GET_COMP_RTCONFIG (JORV_DCTRL_CMD_BASE + 0x000EU)
#define JORV_DCTRL_CMD_SET_CIG_RTCONFIG (JORV_DCTRL_CMD_BASE + 0x000FU)
#define JORV_DCTRL_CMD_GET_CIG_RTCONFIG (JORV_DCTRL_CMD_BASE + 0x0010U)
/* The two enumeration commands work as a pair. ENUM_NODES turns an index into a node id and its
   input count, and ENUM_NODE_INPUTS then takes that node id with an input index. */
#define JORV_DCTRL_CMD_ENUM_NODES (JORV_DCTRL_CMD_BASE + 0x0015U)
#define JORV_DCTRL_CMD_ENUM_NODE_INPUTS (JORV_DCTRL_CMD_BASE + 0x0016U)
#define JORV_DCTRL_CMD_SET_NODE_INPUT (JORV_DCTRL_CMD_BASE + 0x0017U)
#define JORV_DCTRL_CMD_GET_NODE_INPUT (JORV_DCTRL_CMD_BASE + 0x0018U)
#define JORV_DCTRL_CMD_SET_VENC_MODE (JORV_DCTRL_CMD_BASE + 0x0019U)
#define JORV_DCTRL_CMD_GET_VENC_MODE (JORV_DCTRL_CMD_BASE + 0x001AU)
/* The argument is one bare 32-bit word instead of a named record; its row in the size table is
   sizeof(UInt32). */
#define JORV_DCTRL_CMD_DISABLE_VENC (JORV_DCTRL_CMD_BASE + 0x001BU)
#define JORV_DCTRL_CMD_SET_VENC_CLK_SRC (JORV_DCTRL_CMD_BASE + 0x001CU)
#define JORV_DCTRL_CMD_GET_VENC_CLK_SRC (JORV_DCTRL_CMD_BASE + 0x001DU)
/* Codes above this one go to the on-chip encoders of the encoder named. */
#define JORV_DCTRL_CMD_MAX (JORV_DCTRL_CMD_BASE + 0x0034U)
/* These checks pin the base that the other header supplies: 0x10040001 minus offset 1 gives
   0x10040000. If the base moved, every code above would shift and hosts would send the wrong
   commands, so the build stops instead. */
static_assert(JORV_DCTRL_CMD_SET_CONFIG == 0x10040001U, "configuration command code");
static_assert(JORV_DCTRL_CMD_GET_VENC_CLK_SRC == 0x1004001DU, "clock-source command code");
static_assert(JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS == 0x10040005U, "brightness command code");

/* ------------------------------------------------------------------------ */
/* Encoder ids: one bit per encoder; a set of encoders is their OR.          */
/* ------------------------------------------------------------------------ */

#define JORV_DC_VENC_HDMI (0x1U)
/* Encoder ids are bits, not graph node numbers. The bit position gives the node: HDCOMP is bit 1,
   and 26 + 1 = 27 is DC_NODE_HDCOMP_VENC. As a set, HDMI with SD is 0x1 | 0x8 = 0x9. */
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
    /* One past the last valid format, so a range check is "value < MAX". The record stores the
       format as a plain UInt32, which can hold values outside this enumeration. */
    JORV_DC_DVOFMT_MAX = 5
} Jorv_DcDigitalFmt;

/* The fixed UInt32 base gives the enumeration the same 4-byte width as the aFmt field that carries
   it. */
typedef enum : UInt32 {
    JORV_DC_A_OUTPUT_COMPOSITE = 0,
    JORV_DC_A_OUTPUT_SVIDEO = 1,
    JORV_DC_A_OUTPUT_COMPONENT = 2,
    JORV_DC_A_OUTPUT_MAX = 3
} Jorv_DcAnalogFmt;

/* Active high is 0, so an output record cleared to zero asks for active-high polarity on all four
   signals. */
#define JORV_DC_POLARITY_ACT_HIGH (0U)
#define JORV_DC_POLARITY_ACT_LOW (1U)

/* ------------------------------------------------------------------------ */
/* Records                                                                  */
/* ------------------------------------------------------------------------ */

/* The mode of one encoder (80 bytes). */
typedef struct {
    /* The entry is tied to its encoder by this id and not by its place in an array, so code
       looking for an encoder has to compare ids. */
    UInt32 vencId;        /* encoder id (one bit) */
    TRLX_ModeInfo mInfo;  /* the video mode */
    UInt32 mode;          /* encoder-specific display mode code */
    /* This field and numInPath are results: what the host puts in them is not a request. */
    UInt32 isVencRunning; /* out */
    UInt32 numInPath;     /* out */
} Jorv_DcModeInfo;

/* The 64 bytes of TRLX_ModeInfo sit between vencId and mode: 4 + 64 + 3 * 4 = 80. A change to that
   shared type therefore fails here before it can shift the fields behind it. */
static_assert(sizeof(Jorv_DcModeInfo) == 80, "Jorv_DcModeInfo layout");
static_assert(offsetof(Jorv_DcModeInfo, vencId) == 0, "Jorv_DcModeInfo layout");
static_assert(offsetof(Jorv_DcModeInfo, mInfo) == 4, "Jorv_DcModeInfo layout");
static_assert(offsetof(Jorv_DcModeInfo, mode) == 68, "Jorv_DcModeInfo layout");
static_assert(offsetof(Jorv_DcModeInfo, isVencRunning) == 72, "Jorv_DcModeInfo layout");
static_assert(offsetof(Jorv_DcModeInfo, numInPath) == 76, "Jorv_DcModeInfo layout");

/* The output format of one encoder (32 bytes). */
typedef struct {
    /* Despite the name, a graph node number does not belong here: the SD encoder is 0x8 in this
       field, while its node in the graph is 29. */
    UInt32 vencNodeNum;       /* holds an encoder id */
    UInt32 dvoFmt;            /* Jorv_DcDigitalFmt */
    UInt32 aFmt;              /* Jorv_DcAnalogFmt */
    UInt32 dataFormat;        /* TRLX_DataFormat */
    UInt32 dvoFidPolarity;    /* JORV_DC_POLARITY_ACT_HIGH / _LOW */
    /* This and the next two fields take the same two JORV_DC_POLARITY values as dvoFidPolarity. */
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
    /* Signed, unlike the neighbouring 32-bit fields, so a negative level must not be passed
       through an unsigned comparison. */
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
    /* The values are wire numbers that hosts use in edges and node commands, so an existing node
       must keep its number. */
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
    /* Blenders and encoders are listed in the same order, four apart: HDMI is 22 and 26, HDCOMP 23
       and 27, DVO2 24 and 28, SD 25 and 29. Inserting a node in either run would break that
       pairing. */
    DC_NODE_HDMI_BLEND = 22,
    DC_NODE_HDCOMP_BLEND = 23,
    DC_NODE_DVO2_BLEND = 24,
    DC_NODE_SD_BLEND = 25,
    DC_NODE_HDMI_VENC = 26,
    DC_NODE_HDCOMP_VENC = 27,
    DC_NODE_DVO2_VENC = 28,
    DC_NODE_SD_VENC = 29,
    /* Numbered after the encoders, away from the other video and graphics nodes, so a test on a
       range of node numbers does not catch it with them. */
    DC_NODE_PRI = 30,
    /* Node numbers run from 0 to 30, so a table indexed by node number needs 31 entries. The count
       includes the splitters that have no enumerator. */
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
    /* Both fields hold node numbers, and their order carries the direction: {22, 26} reads as
       frames flowing from the HDMI blender to the HDMI encoder, {26, 22} as the reverse. */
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
/* Placed outside the guard so that it also checks the struct when another header has defined it
   first and set the guard macro. */
static_assert(sizeof(Jorv_DcRgbColor) == 6, "Jorv_DcRgbColor layout");

/* A colour of the compositor (6 bytes). */
typedef struct {
    UInt16 yLuma;
    /* Cr comes before Cb. An initializer written in the more usual Y, Cb, Cr order would compile
       and swap the two chroma values. */
    UInt16 crChroma;
    UInt16 cbChroma;
} Jorv_DcYuvColor;
/* Three 16-bit fields need only 2-byte alignment, so there is no padding, and the colours pack
   back to back in the record below. */
static_assert(sizeof(Jorv_DcYuvColor) == 6, "Jorv_DcYuvColor layout");

/* Compositor colours (18 bytes). */
typedef struct {
    Jorv_DcYuvColor bckGrndColor;
    Jorv_DcYuvColor mainAltColor;
    Jorv_DcYuvColor auxAltColor;
} Jorv_DcVcompConfig;
/* Three colours of 6 bytes start at 0, 6 and 12 and end at 18. The size is not a multiple of 4, so
   a host that rounds its records up to whole words would not match it. */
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
    /* An RGB colour, whereas the compositor record above holds its colours as luma and chroma; the
       two types have the same size but are not interchangeable. */
    Jorv_DcRgbColor bckGrndColor;
} Jorv_DcCompConfig;
static_assert(sizeof(Jorv_DcCompConfig) == 6, "Jorv_DcCompConfig layout");

/* The create record holds only pointers to this type, so the name is enough here. Code that reads
   through the pointers must include the full definition. */
struct Jorv_CscConfig;

/* Create arguments of driver 0 (36 bytes): nine host pointers, each may be
 * NULL. edeConfig and cprocConfig are accepted and not applied. */
typedef struct {
    /* The optional records are reached through pointers, so each one has to be tested for NULL
       before it is read. */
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
/* Nine pointers of 4 bytes make 36, which holds only where pointers are 32 bits wide. A build with
   64-bit pointers stops here, since the record would no longer match the host's. */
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
    /* The values form two runs of three, with each VENCA source 3 above its VENCD counterpart.
       There is no MAX enumerator, so this is the upper bound for a range check. */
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
/* Sizes edgeInfo inside Jorv_DcConfig, so it is part of the host layout: one more edge would move
   numEdges and vencInfo by 8 bytes and fail the checks below. */
#define JORV_DC_MAX_EDGES (46U)

/* Encoders of a configuration (328 bytes). */
typedef struct {
    /* Room for one entry per encoder id, filled from index 0; entries at numVencs and beyond carry
       no meaning. */
    Jorv_DcModeInfo modeInfo[JORV_DC_MAX_VENC];
    /* A set of encoder ids, not an index or a count: HDMI tied with DVO2 is 0x1 | 0x4 = 0x5. */
    UInt32 tiedVencs;   /* encoders started together */
    /* Must not exceed 4. Entry 4 would start at offset 320, which is where tiedVencs lies, so the
       count needs a bound before it drives a loop. */
    UInt32 numVencs;    /* valid entries of modeInfo */
} Jorv_DcVencInfo;
/* Four modes of 80 bytes fill 0 to 319, then two words follow: 320 + 4 + 4 = 328. */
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
    /* At most JORV_DC_MAX_EDGES (46). The whole array is part of the record, so the size stays 704
       bytes however few edges are used. */
    UInt32 numEdges;
    /* The same record that SET_VENC_MODE and GET_VENC_MODE take on their own, so a layout change
       here affects those commands as well. */
    Jorv_DcVencInfo vencInfo;
} Jorv_DcConfig;
/* The sum is 4 for useCase, 46 * 8 = 368 for the edges, 4 for numEdges and 328 for the encoders:
   704. It also places numEdges at 372 and vencInfo at 376. */
static_assert(sizeof(Jorv_DcConfig) == 704, "Jorv_DcConfig layout");
static_assert(offsetof(Jorv_DcConfig, edgeInfo) == 4, "Jorv_DcConfig layout");
static_assert(offsetof(Jorv_DcConfig, numEdges) == 372, "Jorv_DcConfig layout");
static_assert(offsetof(Jorv_DcConfig, vencInfo) == 376, "Jorv_DcConfig layout");

/* One input of a node, switched on or off (12 bytes). */
typedef struct {
    UInt32 nodeId;
    /* An input id as returned by Jorv_DcEnumNodeInput, which keeps it apart from the index used to
       enumerate the inputs. */
    UInt32 inputId;
    /* Supplied by the host for SET_NODE_INPUT and the answer of GET_NODE_INPUT, which uses the
       same record. */
    UInt32 isEnable;
} Jorv_DcNodeInput;
static_assert(sizeof(Jorv_DcNodeInput) == 12, "Jorv_DcNodeInput layout");
static_assert(offsetof(Jorv_DcNodeInput, isEnable) == 8, "Jorv_DcNodeInput layout");


/* ------------------------------------------------------------------------ */
/* Graph enumeration                                                        */
/* ------------------------------------------------------------------------ */
#define JORV_DC_NODE_NAME_LEN (20U)

/* One enumerable node (40 bytes). */
typedef struct {
    /* Because dummy nodes are skipped, this index can differ from the node number returned in
       nodeId; use nodeId in later commands. */
    UInt32 nodeIdx;                     /* in: index among the non-dummy nodes */
    UInt32 nodeId;                      /* out */
    UInt32 nodeType;                    /* out: Jorv_DcNodeType */
    Char nodeName[JORV_DC_NODE_NAME_LEN]; /* out */
    /* Gives the range for the next step: inputIdx of Jorv_DcEnumNodeInput runs from 0 to numInputs
       - 1. */
    UInt32 numInputs;                   /* out */
    UInt32 numOutputs;                  /* out */
} Jorv_DcEnumNode;
/* The name is an array inside the record, not a pointer: 12 + 20 + 4 + 4 = 40. Changing
   JORV_DC_NODE_NAME_LEN changes both enumeration records. */
static_assert(sizeof(Jorv_DcEnumNode) == 40, "Jorv_DcEnumNode layout");
static_assert(offsetof(Jorv_DcEnumNode, nodeName) == 12, "Jorv_DcEnumNode layout");
static_assert(offsetof(Jorv_DcEnumNode, numOutputs) == 36, "Jorv_DcEnumNode layout");

/* One input of a node (32 bytes). */
typedef struct {
    UInt32 nodeId;                      /* in */
    UInt32 inputIdx;                    /* in */
    UInt32 inputId;                     /* out */
    Char inputName[JORV_DC_NODE_NAME_LEN]; /* out */
} Jorv_DcEnumNodeInput;
static_assert(sizeof(Jorv_DcEnumNodeInput) == 32, "Jorv_DcEnumNodeInput layout");
static_assert(offsetof(Jorv_DcEnumNodeInput, inputName) == 12, "Jorv_DcEnumNodeInput layout");

/* ------------------------------------------------------------------------ */
/* On-chip encoder commands                                                 */
/* ------------------------------------------------------------------------ */
typedef Int32 (*Jorv_DcOnChipEnc_CbFxn)(UInt32 vencId, UInt32 encoderId, UInt32 cmd, Ptr arg);

/* A command for an encoder's on-chip encoders (24 bytes). The controller
 * reads vencId only; it never calls cbFxn. */
typedef struct {
    UInt32 vencId;
    UInt32 encoderId;
    UInt32 cmd;
    Ptr argument;
    Ptr additionalArgs;
    Jorv_DcOnChipEnc_CbFxn cbFxn;
} Jorv_DcOnchipEncoderCmd;
/* Three words and three 32-bit pointers, the callback among them, make 24 bytes; like the create
   record, this needs 4-byte pointers. */
static_assert(sizeof(Jorv_DcOnchipEncoderCmd) == 24, "Jorv_DcOnchipEncoderCmd layout");
static_assert(offsetof(Jorv_DcOnchipEncoderCmd, cbFxn) == 20, "Jorv_DcOnchipEncoderCmd layout");

/* ------------------------------------------------------------------------ */
/* Run-time settings of compositor, blenders and CIG                        */
/* ------------------------------------------------------------------------ */
/* Compositor (4 bytes). */
typedef struct {
    UInt32 isPrimaryVideoOnTop; /* 1: main input on top; else the aux input */
} Jorv_DcVcompRtConfig;
static_assert(sizeof(Jorv_DcVcompRtConfig) == 4, "Jorv_DcVcompRtConfig layout");

typedef enum : UInt32 {
    JORV_DC_COMP_OUT_VIDEO_ALPHA_BLENDING = 0,
    JORV_DC_COMP_OUT_FINAL_ALPHA_BLENDING = 1
} Jorv_DcCompFeedbkPathSelect;

typedef enum : UInt32 {
    JORV_DC_COMP_DISPLAY_VID_ORDER = 0,
    JORV_DC_COMP_DISPLAY_G0_ORDER = 1,
    JORV_DC_COMP_DISPLAY_G1_ORDER = 2,
    JORV_DC_COMP_DISPLAY_G2_ORDER = 3,
    /* Also the length of displayOrder, so adding a layer would enlarge Jorv_DcCompRtConfig and
       change the host record. */
    JORV_DC_COMP_DISPLAY_ORDER_MAX = 4
} Jorv_DcCompDisplayOrder;

/* One blender (32 bytes). */
typedef struct {
    /* These are the HDMI, DVO2 and SD blenders; 23, the HDCOMP blender, is not accepted. The host
       sets this for GET_COMP_RTCONFIG too, since it selects the blender to report. */
    UInt32 nodeId;              /* 22, 24 or 25 */
    UInt32 isPipBaseVideo;
    UInt32 fbPath;              /* Jorv_DcCompFeedbkPathSelect */
    UInt32 isGlobalReorderEnable;
    /* Each slot holds a Jorv_DcCompDisplayOrder value, for example {0, 1, 2, 3} for video, G0, G1,
       G2. The value 4 is the enumeration's MAX and out of range. */
    UInt32 displayOrder[JORV_DC_COMP_DISPLAY_ORDER_MAX]; /* 0 to 3 each */
} Jorv_DcCompRtConfig;
static_assert(sizeof(Jorv_DcCompRtConfig) == 32, "Jorv_DcCompRtConfig layout");
static_assert(offsetof(Jorv_DcCompRtConfig, displayOrder) == 16, "Jorv_DcCompRtConfig layout");

/* The value equals the number of low bits masked. With 2 bits masked, 0x50 and 0x53 become the
   same value, since they differ only in those bits. */
typedef enum : UInt32 {
    JORV_DC_CIG_TM_NO_MASK = 0,
    JORV_DC_CIG_TM_MASK_1_LSB = 1,
    JORV_DC_CIG_TM_MASK_2_LSB = 2,
    JORV_DC_CIG_TM_MASK_3_LSB = 3
} Jorv_DcCigTransMask;

/* One CIG output (24 bytes). */
typedef struct {
    /* Only 15 has an enumerator, DC_NODE_CIG_0. 17 and 18 are splitter nodes without one, and 16
       (DC_NODE_CIG_1) is not among the accepted values. */
    UInt32 nodeId;              /* 15, 17 or 18 */
    UInt32 transparency;
    UInt32 mask;                /* Jorv_DcCigTransMask */
    UInt32 alphaBlending;
    UInt8 alphaValue;
    /* Keeps the 16-bit colour components on an even offset: alphaValue is at 16, this byte at 17
       and transColor at 18. The colour then ends at 24, a multiple of 4, so no tail padding
       follows. */
    UInt8 pad;
    Jorv_DcRgbColor transColor; /* 8 bits of each component are used */
} Jorv_DcCigRtConfig;
static_assert(sizeof(Jorv_DcCigRtConfig) == 24, "Jorv_DcCigRtConfig layout");
static_assert(offsetof(Jorv_DcCigRtConfig, alphaValue) == 16, "Jorv_DcCigRtConfig layout");
static_assert(offsetof(Jorv_DcCigRtConfig, transColor) == 18, "Jorv_DcCigRtConfig layout");

/* ------------------------------------------------------------------------ */
/* Host-record sizes of driver 0                                            */
/* ------------------------------------------------------------------------ */
inline constexpr TRLX_CmdRecordSizes JORV_DCTRL_CMD_RECORD_SIZES[] = {
    {JORV_DCTRL_CMD_SET_CONFIG, sizeof(Jorv_DcConfig), 0U},
    {JORV_DCTRL_CMD_CLEAR_CONFIG, sizeof(Jorv_DcConfig), 0U},
    {JORV_DCTRL_CMD_SET_VENC_OUTPUT, sizeof(Jorv_DcOutputInfo), 0U},
    {JORV_DCTRL_CMD_GET_VENC_OUTPUT, sizeof(Jorv_DcOutputInfo), 0U},
    {JORV_DCTRL_CMD_SET_VENC_BRIGHTNESS, sizeof(Jorv_DcVencBrightness), 0U},
    {JORV_DCTRL_CMD_SET_VCOMP_RTCONFIG, sizeof(Jorv_DcVcompRtConfig), 0U},
    {JORV_DCTRL_CMD_GET_VCOMP_RTCONFIG, sizeof(Jorv_DcVcompRtConfig), 0U},
    {JORV_DCTRL_CMD_SET_COMP_RTCONFIG, sizeof(Jorv_DcCompRtConfig), 0U},
    {JORV_DCTRL_CMD_GET_COMP_RTCONFIG, sizeof(Jorv_DcCompRtConfig), 0U},
    {JORV_DCTRL_CMD_SET_CIG_RTCONFIG, sizeof(Jorv_DcCigRtConfig), 0U},
    {JORV_DCTRL_CMD_GET_CIG_RTCONFIG, sizeof(Jorv_DcCigRtConfig), 0U},
    {JORV_DCTRL_CMD_ENUM_NODES, sizeof(Jorv_DcEnumNode), 0U},
    {JORV_DCTRL_CMD_ENUM_NODE_INPUTS, sizeof(Jorv_DcEnumNodeInput), 0U},
    {JORV_DCTRL_CMD_SET_NODE_INPUT, sizeof(Jorv_DcNodeInput), 0U},
    {JORV_DCTRL_CMD_GET_NODE_INPUT, sizeof(Jorv_DcNodeInput), 0U},
    {JORV_DCTRL_CMD_SET_VENC_MODE, sizeof(Jorv_DcVencInfo), 0U},
    {JORV_DCTRL_CMD_GET_VENC_MODE, sizeof(Jorv_DcVencInfo), 0U},
    {JORV_DCTRL_CMD_DISABLE_VENC, sizeof(UInt32), 0U},
    {JORV_DCTRL_CMD_SET_VENC_CLK_SRC, sizeof(Jorv_DcVencClkSrc), 0U},
    {JORV_DCTRL_CMD_GET_VENC_CLK_SRC, sizeof(Jorv_DcVencClkSrc), 0U},
};
/* The create status of this driver is a bare Int32, with no status struct of its own. */
inline constexpr TRLX_CreateRecordSizes JORV_DCTRL_CREATE_RECORD_SIZES[] = {
    {JORV_DRVID_DCTRL, sizeof(Jorv_DcCreateConfig), sizeof(Int32)},
};
/* Joins the command and create tables into one description, computed at compile time. The sizes
   come from sizeof, so they follow the records, but a new command still needs its own row in the
   command table. */
inline constexpr TRLX_FamilyRecordSizes JORV_DCTRL_RECORD_SIZES =
    TRLX_familyRecordSizes(JORV_DCTRL_CMD_RECORD_SIZES, JORV_DCTRL_CREATE_RECORD_SIZES);

#endif
