/*
 * Video compositor HAL: main and auxiliary inputs over a background colour.
 */
#ifndef JORVHAL_VCOMP_H
#define JORVHAL_VCOMP_H

#include <stddef.h>

#include "hal/regs/jorvhal_compRegs.h"
#include "hal/types/jorvhal.h"

/* Declares the compositor's configuration records, its per-instance object and the calls on it. A
   whole configuration nests two input records of one type, for main and auxiliary, then the
   display record, a timeout and three choice bytes; there are calls for the whole record and for
   its parts. Work on an open instance goes through the handle from JorvHal_vcompOpen. The calls
   that change an input also take an overlay pointer, and overlays come in two kinds per input,
   full configuration and enable alone, each with its own size and create call. */
#define JORVHAL_VCOMP_MAX_INST (1u)

/* The choice enums are one byte wide, but the records hold them as plain UInt8: storing an
   enumerator needs no cast, reading one back into the enum type does. */
enum JorvHal_VcompStartUpHandling : UInt8 { JORVHAL_VCOMP_START_UP_VIDEO_IN_OUT = 0, JORVHAL_VCOMP_START_UP_VIDEO_IN_NO_OUT = 1 };
enum JorvHal_VcompInputVideo : UInt8 { JORVHAL_VCOMP_SOURCE_MAIN = 0, JORVHAL_VCOMP_SOURCE_AUX = 1 };
enum JorvHal_VcompDwnStrmSrcFid : UInt8 {
    JORVHAL_VCOMP_DWNSTRM_SRC_FID_SAME = 0, JORVHAL_VCOMP_DWNSTRM_SRC_FID_INVERSE = 1,
    JORVHAL_VCOMP_DWNSTRM_SRC_FID_ALWAYS0 = 2, JORVHAL_VCOMP_DWNSTRM_SRC_FID_ALWAYS1 = 3
};
enum JorvHal_VcompDwnStrmEncFid : UInt8 {
    JORVHAL_VCOMP_DWNSTRM_ENC_FID_SAME = 0, JORVHAL_VCOMP_DWNSTRM_ENC_FID_INVERSE = 1,
    JORVHAL_VCOMP_DWNSTRM_ENC_FID_ALWAYS0 = 2, JORVHAL_VCOMP_DWNSTRM_ENC_FID_ALWAYS1 = 3
};
enum JorvHal_VcompNfHandling : UInt8 {
    JORVHAL_VCOMP_NF_USE_FIRST_OF_MAIN_AUX = 0, JORVHAL_VCOMP_NF_UNDEFINED = 1, JORVHAL_VCOMP_NF_USE_MAIN_SRC = 2,
    JORVHAL_VCOMP_NF_USE_AUX_SRC = 3
};

struct JorvHal_VcompClipWindowConfig {
    UInt16 skipNumPix, useNumPix, skipNumLines, useNumLines;
};
/* The vertical position comes first, so a positional initialiser {10, 20} means y 10 and x 20. */
struct JorvHal_VcompDisplayPosition {
    UInt16 yOrigin, xOrigin;
};
/* Cr is stored before Cb; keep that order when filling the record by position. */
struct JorvHal_VcompColor {
    UInt16 yLuma, crChroma, cbChroma;
};
/* The fields take 31 bytes and the UInt32 members round the record up to 32. */
struct JorvHal_VcompInputPathConfig {
    UInt32 enabled;
    UInt32 enableFixedData;
    UInt16 numLines;
    UInt16 numPix;
    JorvHal_VcompClipWindowConfig clipWindow;
    JorvHal_VcompDisplayPosition dsplyPos;
    JorvHal_VcompColor altColor;
    UInt8 startUpHandling;
};
struct JorvHal_VcompOutputDsplyConfig {
    UInt16 dsplyNumlines;
    UInt16 dsplyNumPix;
    JorvHal_VcompColor bckGrndColor;
    UInt8 selectVideoOntop;
};
/* Two inputs of 32 bytes and a display record of 12 make 76, the timeout 80, the three choice
   bytes 83, padded to 84. */
struct JorvHal_VcompConfig {
    JorvHal_VcompInputPathConfig mainVideo;
    JorvHal_VcompInputPathConfig auxVideo;
    JorvHal_VcompOutputDsplyConfig dsplyConfig;
    UInt32 dsplyTimeout;
    UInt8 dwnStrmSrcFid;
    UInt8 dwnStrmEncoderFid;
    UInt8 nfHandling;
};
/* These checks stop the build when a record's size changes. Swapping two fields of equal width
   keeps the size, so the field order has to be kept by hand. */
static_assert(sizeof(JorvHal_VcompInputPathConfig) == 32u, "compositor input record layout");
static_assert(sizeof(JorvHal_VcompConfig) == 84u, "compositor configuration layout");

struct JorvHal_VcompInstParams {
    UInt32 instId;
    UInt32 baseAddress;
};
extern const JorvHal_VcompInstParams vcompInstParams[JORVHAL_VCOMP_MAX_INST];

/* Registers are listed in three scopes: the whole block, four per input, and one enable register
   per input. Each pointer array has a companion array of the same length, so a longer list means
   growing both. */
struct Vcomp_Obj {
    UInt32 instId;
    UInt32 openCnt;
    UInt32 regOvly;
    UInt32 configOvlySize;
    UInt32 mainConfigOvlySize;
    UInt32 auxConfigOvlySize;
    UInt32 mainEnableConfigOvlySize;
    UInt32 auxEnableConfigOvlySize;
    UInt32 *regOffset[JORVHAL_VCOMP_NUM_REGS];
    UInt32 virRegOffset[JORVHAL_VCOMP_NUM_REGS];
    UInt32 *mainRegOffset[4];
    UInt32 mainVirRegOffset[4];
    UInt32 *auxRegOffset[4];
    UInt32 auxVirRegOffset[4];
    UInt32 *mainEnableRegOffset[1];
    UInt32 mainEnableVirRegOffset[1];
    UInt32 *auxEnableRegOffset[1];
    UInt32 auxEnableVirRegOffset[1];
    UInt16 mainWidth, mainHeight, auxWidth, auxHeight;
};

/* NULL: the built-in table. Every instance starts closed; there is no
 * de-initialisation: once its handles are closed the module holds nothing. */
Int32 JorvHal_vcompInit(const JorvHal_VcompInstParams *initParams);
JorvHal_Handle JorvHal_vcompOpen(UInt32 instId);
Int32 JorvHal_vcompClose(JorvHal_Handle handle);
Int32 JorvHal_vcompSetConfig(JorvHal_Handle handle, const JorvHal_VcompConfig *config);
Int32 JorvHal_vcompGetConfig(JorvHal_Handle handle, JorvHal_VcompConfig *config);
/* nfHandling travels beside the record because it is a member of JorvHal_VcompConfig, not of the
   input path record; the two field-id bytes of vcompSetVideoAux do the same. */
Int32 vcompSetVideoMain(JorvHal_Handle handle, const JorvHal_VcompInputPathConfig *mainConfig,
                        const UInt8 *nfHandling, Ptr ovlyPtr);
Int32 vcompSetVideoAux(JorvHal_Handle handle, const JorvHal_VcompInputPathConfig *auxConfig, const UInt8 *srcFid,
                       const UInt8 *encFid, Ptr ovlyPtr);
Int32 vcompGetVideoMain(JorvHal_Handle handle, JorvHal_VcompInputPathConfig *mainConfig, UInt8 *nfHandling);
Int32 vcompGetVideoAux(JorvHal_Handle handle, JorvHal_VcompInputPathConfig *auxConfig, UInt8 *srcFid, UInt8 *encFid);
Int32 vcompSetDisplayConfig(JorvHal_Handle handle, const JorvHal_VcompOutputDsplyConfig *config, const UInt32 *timeout);
Int32 vcompGetDisplayConfig(JorvHal_Handle handle, JorvHal_VcompOutputDsplyConfig *config, UInt32 *timeout);
Int32 JorvHal_vcompSetOutputDisplayConfig(JorvHal_Handle handle, const JorvHal_VcompOutputDsplyConfig *config);
Int32 JorvHal_vcompGetOutputDisplayConfig(JorvHal_Handle handle, JorvHal_VcompOutputDsplyConfig *config);
Int32 JorvHal_vcompSetInputConfig(JorvHal_Handle handle, UInt32 input, const JorvHal_VcompInputPathConfig *config,
                                  Ptr ovlyPtr);
Int32 JorvHal_vcompGetInputConfig(JorvHal_Handle handle, UInt32 input, JorvHal_VcompInputPathConfig *config);
Int32 JorvHal_vcompEnableVideoInputPath(JorvHal_Handle handle, UInt32 input, UInt32 enable, Ptr ovlyPtr);
UInt32 JorvHal_vcompGetConfigOvlySize(JorvHal_Handle handle, UInt32 input);
Int32 JorvHal_vcompCreateConfigOvly(JorvHal_Handle handle, UInt32 input, Ptr ovlyPtr);
UInt32 JorvHal_vcompGetEnableConfigOvlySize(JorvHal_Handle handle, UInt32 input);
Int32 JorvHal_vcompCreateEnableConfigOvly(JorvHal_Handle handle, UInt32 input, Ptr ovlyPtr);
Int32 JorvHal_vcompGetInputSize(JorvHal_Handle handle, UInt32 input, UInt16 *numPix, UInt16 *numLines);
/* Pixels come before lines here, the reverse of numLines and numPix in the input record. Both are
   UInt16, so swapped arguments still compile. No result is returned. */
void JorvHal_vcompSetInputSize(JorvHal_Handle handle, UInt32 input, UInt16 numPix, UInt16 numLines, Ptr ovlyPtr);

#endif
