/*
 * Blender (COMP) HAL: four blenders (HDMI, HDCOMP, DVO2, SD), each mixing
 * its video input(s) with the graphics planes G0..G2, and the common
 * background colour. The module keeps shadows of the registers it never
 * reads back.
 */
#ifndef JORVHAL_COMP_H
#define JORVHAL_COMP_H

#include <stddef.h>

#include "hal/regs/jorvhal_compRegs.h"
#include "hal/types/jorvhal.h"

/* Declares the control interface for four blenders that share one instance, one handle and one
   background colour. After init and open, a caller names a blender by its JorvHal_CompId in each
   configuration, input or output call. Settings travel in JorvHal_CompConfig, whose union is read
   according to that id. JorvHal_CompObj keeps the last requested register words, which both
   updates and queries work from. */
#define JORVHAL_COMP_MAX_INST (1u)

/* These values are also array indices: they select the compInfo entry, the shadow and the SETTINGS
   register. Reordering them means changing the shadow table in the implementation too. */
enum JorvHal_CompId {
    JORVHAL_COMP_SELECT_HDMI = 0, JORVHAL_COMP_SELECT_HDCOMP = 1, JORVHAL_COMP_SELECT_DVO2 = 2,
    JORVHAL_COMP_SELECT_SD = 3, JORVHAL_COMP_NUM_MAX = 4
};
enum JorvHal_CompMode : UInt8 { JORVHAL_COMP_MODE_PROGRESSIVE = 0, JORVHAL_COMP_MODE_INTERLACED = 1 };
enum JorvHal_CompDisplayOrder : UInt8 {
    JORVHAL_COMP_DISPLAY_VID_ORDER = 0, JORVHAL_COMP_DISPLAY_G0_ORDER = 1, JORVHAL_COMP_DISPLAY_G1_ORDER = 2,
    JORVHAL_COMP_DISPLAY_G2_ORDER = 3
};
enum JorvHal_CompFeedbkPathSelect : UInt8 { JORVHAL_COMP_FEEDBK_PATH_VIDEO_ALPHA = 0, JORVHAL_COMP_FEEDBK_PATH_FINAL_ALPHA = 1 };
#define JORVHAL_COMP_GLOBAL_REORDER_OFF (0u)
#define JORVHAL_COMP_GLOBAL_REORDER_ON  (1u)
#define JORVHAL_COMP_HDMI_BLEND_BASE_HD_VID   (0u)
#define JORVHAL_COMP_HDMI_BLEND_BASE_HD_PIP   (1u)
#define JORVHAL_COMP_HDCOMP_BLEND_BASE_HD_CIT (0u)
#define JORVHAL_COMP_HDCOMP_BLEND_BASE_HD_PIP (1u)
#define JORVHAL_COMP_DVO2_BLEND_BASE_HD_VID   (0u)
#define JORVHAL_COMP_DVO2_BLEND_BASE_HD_PIP   (1u)

struct JorvHal_CompConfigHdmi {
    UInt32 hdmiBase, enableHdVid, enableHdPip;
};
struct JorvHal_CompConfigHdComp {
    UInt32 hdCompBase, enableHdCit, enableHdPip;
};
struct JorvHal_CompConfigDvo2 {
    UInt32 dvo2Base, enableHdVid, enableHdPip;
};
/* One record for the four blenders. The common fields apply to each of them; videoInConfig depends
   on the compId passed with the record, which the record itself does not store. */
struct JorvHal_CompConfig {
    UInt8 fbPath;
    UInt8 gReorderMode;
    UInt8 displayOrder[4];
    /* The members overlap: enableSd occupies the same word as hdmiBase. Filling enableSd = 1 and
       then configuring HDMI would select the HD PIP base and leave the video enables undefined by
       the caller. */
    union {
        JorvHal_CompConfigHdmi hdmiConfig;
        JorvHal_CompConfigHdComp hdCompConfig;
        JorvHal_CompConfigDvo2 dvo2Config;
        UInt32 enableSd;
    } videoInConfig;
    UInt32 grpx0InEnable;
    UInt32 grpx1InEnable;
    UInt32 grpx2InEnable;
};
/* Six bytes of leading fields are padded to 8, the union takes 12 more up to 20, and three words
   bring the total to 32. */
static_assert(sizeof(JorvHal_CompConfig) == 32u, "blender configuration layout");
static_assert(offsetof(JorvHal_CompConfig, videoInConfig) == 8u, "blender configuration layout");

#ifndef JORV_DC_RGB_COLOR_DEFINED
#define JORV_DC_RGB_COLOR_DEFINED
/* The guard lets another header define the same type; such a definition has to match this one. */
struct Jorv_DcRgbColor {
    UInt16 r, g, b;
};
#endif

typedef void (*JorvHal_CompErrorCallback)(Ptr appPtr, UInt32 status);

struct JorvHal_CompObj;
/* Per-blender state. mode and isEnable record the last output request, and parent leads back to
   the object that contains this entry. */
struct JorvHal_CompInfo {
    UInt8 compId;
    UInt8 mode;
    JorvHal_CompObj *parent;
    UInt32 isEnable;
    UInt32 configOvlySize;
    UInt32 *regOffset[1];
    UInt32 virRegOffset[1];
};
struct JorvHal_CompObj {
    UInt32 instId;
    /* Base address of the registers; 0 marks an instance that init has not set up, and open
       refuses it. */
    UInt32 regOvly;
    JorvHal_CompErrorCallback callbkfn;
    Ptr appPtr;
    JorvHal_CompInfo compInfo[JORVHAL_COMP_NUM_MAX];
    UInt32 isOpen;
    UInt32 configOvlySize;
    UInt32 *regOffset[JORVHAL_COMP_NUM_MAX];
    UInt32 virRegOffset[JORVHAL_COMP_NUM_MAX];
    /* Shadow of STATUS for the four blenders together. It and the four SETTINGS shadows below are
       zeroed by init and survive a close. */
    UInt32 statusReg;
    UInt32 hdmiSettings;
    UInt32 hdcompSettings;
    UInt32 dvo2Settings;
    UInt32 sdSettings;
};

struct JorvHal_CompInstParams {
    UInt32 instId;
    UInt32 baseAddress;
};
extern const JorvHal_CompInstParams blendInstParams[JORVHAL_COMP_MAX_INST];

/* NULL: the built-in table. Every instance starts closed; there is no
 * de-initialisation: once its handles are closed the module holds nothing. */
Int32 JorvHal_compInit(const JorvHal_CompInstParams *initParams);
JorvHal_Handle JorvHal_compOpen(UInt32 instId);
Int32 JorvHal_compClose(JorvHal_Handle handle);
/* Takes effect through a direct register write, whereas JorvHal_compEnableInput goes through an
   overlay. */
Int32 JorvHal_compSetConfig(JorvHal_Handle handle, UInt32 compId, const JorvHal_CompConfig *config);
Int32 JorvHal_compGetConfig(JorvHal_Handle handle, UInt32 compId, JorvHal_CompConfig *config);
Int32 JorvHal_compEnableOutput(JorvHal_Handle handle, UInt32 compId, UInt32 mode);
Int32 JorvHal_compDisableOutput(JorvHal_Handle handle, UInt32 compId);
Int32 JorvHal_compEnableInput(JorvHal_Handle handle, UInt32 compId, UInt32 inputPos, UInt32 enable, Ptr ovlyPtr);
/* Size for one blender's overlay, 0 on a bad argument. Get it before calling
   JorvHal_compCreateConfigOvly with the same compId. */
UInt32 JorvHal_compGetConfigOvlySize(JorvHal_Handle handle, UInt32 compId);
Int32 JorvHal_compCreateConfigOvly(JorvHal_Handle handle, UInt32 compId, Ptr ovlyPtr);
Int32 JorvHal_compSetBackGroundColor(JorvHal_Handle handle, const Jorv_DcRgbColor *color);
UInt32 JorvHal_compGetStatus(JorvHal_Handle handle);

#endif
