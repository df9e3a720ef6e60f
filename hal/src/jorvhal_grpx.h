/*
 * Graphics HAL: the three graphics pipelines' attribute overlays (frame and
 * scaler attributes), region checks, region descriptor parameters and the
 * error status. The region and scaler records are the graphics family's
 * public records (jorv_grpx.h).
 */
#ifndef JORVHAL_GRPX_H
#define JORVHAL_GRPX_H

#include <stddef.h>

#include "hal/types/jorvhal.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_grpx.h"

enum JorvHal_GrpxInst { JORVHAL_GRPX_INST_0 = 0, JORVHAL_GRPX_INST_1 = 1, JORVHAL_GRPX_INST_2 = 2, JORVHAL_GRPX_INST_MAX = 3 };
enum JorvHal_GrpxVpdmaAttrOvly {
    JORVHAL_GRPX_VPDMA_OVLY_FRAME_ONLY_ATTR = 0, JORVHAL_GRPX_VPDMA_OVLY_ALL_ATTRS = 1,
    JORVHAL_GRPX_VPDMA_OVLY_SC_ONLY_ATTR = 2, JORVHAL_GRPX_VPDMA_OVLY_ATTR_MAX = 3
};
enum Grpx_ScScaleSet {
    GRPX_SC_DS_SET_0 = 0, GRPX_SC_DS_SET_1 = 1, GRPX_SC_DS_SET_2 = 2, GRPX_SC_DS_SET_3 = 3, GRPX_SC_AF = 4,
    GRPX_SC_US_SET = 5
};

#define QELT_JORV_GRPX_FRAME_DISPLAY_ATTRIBUTE_FRAME_WIDTH_MAX  (2047u)
#define QELT_JORV_GRPX_FRAME_DISPLAY_ATTRIBUTE_FRAME_HEIGHT_MAX (2047u)
/* Attribute overlay: 48 words; frame attributes in words 0-3, scaler attributes from word 4. */
#define JORVHAL_GRPX_ATTR_OVLY_WORDS      (48u)
#define JORVHAL_GRPX_FRAME_ATTR_WORDS     (4u)
#define JORVHAL_GRPX_SC_ATTR_WORDS        (44u)
#define JORVHAL_GRPX_SC_HORZ_COEFF_BYTE   (0u)
#define JORVHAL_GRPX_SC_HORZ_RATIO_BYTE   (80u)
#define JORVHAL_GRPX_SC_VERT_COEFF_BYTE   (96u)
#define JORVHAL_GRPX_SC_VERT_RATIO_BYTE   (160u)
#define JORVHAL_GRPX_SC_RATIO_ONE         (0x800u)   /* 11 fractional bits */
#define JORVHAL_GRPX_SC_RATIO_MAX         (0x7FFFu)  /* 15-bit ratio field */
#define JORVHAL_GRPX_COEFF_MASK           (0x3FFu)
typedef Jorv_RegField<0, 16> JorvHal_GrpxFrmHeight;
typedef Jorv_RegField<16, 16> JorvHal_GrpxFrmWidth;
typedef Jorv_RegField<30, 1> JorvHal_GrpxFrmInterlaced;
typedef Jorv_RegField<0, 15> JorvHal_GrpxScRatio;
typedef Jorv_RegField<16, 15> JorvHal_GrpxScFineOffset;
/* Region attribute word. */
#define JORVHAL_GRPX_REGION_FIRST   (1u << 0)
#define JORVHAL_GRPX_REGION_LAST    (1u << 1)
#define JORVHAL_GRPX_REGION_SCALER  (1u << 2)
#define JORVHAL_GRPX_REGION_STENCIL (1u << 4)
#define JORVHAL_GRPX_REGION_BB      (1u << 8)
#define JORVHAL_GRPX_REGION_TRANS   (1u << 16)
/* Error status words of the pipeline's VPDMA client. */
#define JORVHAL_GRPX_VPDMA_CLIENT_BASE (31u)
typedef Jorv_RegField<3, 1> JorvHal_GrpxStFlush;
typedef Jorv_RegField<4, 1> JorvHal_GrpxStFrameCfgErr;
typedef Jorv_RegField<5, 1> JorvHal_GrpxStEolMissing;
typedef Jorv_RegField<6, 1> JorvHal_GrpxStEofMissing;
typedef Jorv_RegField<7, 1> JorvHal_GrpxStFaultyPos;
typedef Jorv_RegField<8, 4> JorvHal_GrpxStFaultyRegId;
typedef Jorv_RegField<0, 16> JorvHal_GrpxStVPos;
typedef Jorv_RegField<16, 16> JorvHal_GrpxStHPos;

struct JorvHal_GrpxInstParams {
    UInt8 portId;
};
extern const JorvHal_GrpxInstParams grpxInstParams[JORVHAL_GRPX_INST_MAX];

struct JorvHal_GrpxVpdmaOvlyInfo {
    UInt8 destAddr;
    UInt8 sizeOfOvly;     /* words */
    UInt8 offsetOfAttr;   /* words */
};
struct JorvHal_GrpxFrmDispAttr {
    UInt32 frameHeight;
    UInt32 frameWidth;
    UInt32 interlacedSrc;
};
struct JorvHal_GrpxInstInfo {
    JorvHal_GrpxInst grpxPort;
    JorvHal_GrpxVpdmaOvlyInfo *ovlyInfo;
    JorvHal_GrpxFrmDispAttr frmAttr;
    UInt32 openCnt;
};
typedef JorvHal_GrpxInstInfo *JorvHal_GrpxHandle;

struct JorvHal_GrpxIntStatus {
    UInt32 vpiDataFlushStatus;
    UInt32 frameCfgErrorInt;
    UInt32 eolMissingInt;
    UInt32 eofMissingInt;
    UInt32 faultyPosInt;
    UInt8 faultyRegId;
    UInt16 vPosition;
    UInt16 hPosition;
};

extern JorvHal_GrpxVpdmaOvlyInfo GrpxVpdmaAttrOvly[JORVHAL_GRPX_VPDMA_OVLY_ATTR_MAX];

/* NULL: the built-in table. */
Int32 JorvHal_grpxInit(const JorvHal_GrpxInstParams *initParams);
Int32 JorvHal_grpxDeInit(void);
JorvHal_GrpxHandle JorvHal_grpxOpen(UInt32 port);
Int32 JorvHal_grpxClose(JorvHal_GrpxHandle handle);
/* 0, or TRLX_EINVALID_PARAMS for a frame above the limits (nothing written). */
Int32 JorvHal_grpxSetFrameAttr(JorvHal_GrpxHandle handle, const JorvHal_GrpxFrmDispAttr *frmAttr, Ptr ovlyPtr);
Int32 JorvHal_grpxSetScParams(JorvHal_GrpxHandle handle, const Jorv_GrpxScParams *scParams, Ptr ovlyPtr);
Int32 JorvHal_grpxGetOvlyInfo(JorvHal_GrpxHandle handle, JorvHal_GrpxVpdmaAttrOvly ovlyType,
                              JorvHal_GrpxVpdmaOvlyInfo *ovlyInfo);
Int32 JorvHal_grpxRegionParamsCheck(JorvHal_GrpxHandle handle, const JorvHal_GrpxFrmDispAttr *frmAttr,
                                    const Jorv_GrpxRegionParams *regDispAttr, const Jorv_GrpxScParams *scParams,
                                    UInt32 prevY);
/* Region parameters into region descriptor parameters; -3 for a line stride
 * that is not a multiple of JORVHAL_VPDMA_LINE_STRIDE_ALIGN. */
Int32 JorvHal_grpxSetRegionDescParams(JorvHal_GrpxHandle handle, const Jorv_GrpxRegionParams *regParams,
                                      UInt32 lineStride, JorvHal_VpdmaRegionDataDescParams *descParams);
Int32 JorvHal_grpxGetIntStatus(JorvHal_GrpxHandle handle, JorvHal_GrpxIntStatus *intStatus);
/* The coefficient set a ratio (input << 11 / output) selects. */
UInt32 JorvHal_grpxScSetForRatio(UInt32 ratio);

#endif
