/*
 * On-chip encoders that can be paired with a video encoder (VENC): the VENC
 * passes its mode, start, stop and control calls on to them.
 */
#ifndef JORVHAL_ONCHIPENC_H
#define JORVHAL_ONCHIPENC_H

#include "hal/src/jorvhal.h"
#include "jorv_dctrl.h"
#include "tarnos/tarnos_std.h"

typedef Int32 (*Jorv_OnChipEncGetModeFxn)(JorvHal_Handle handle, Jorv_DcModeInfo *mode);
typedef Int32 (*Jorv_OnChipEncSetModeFxn)(JorvHal_Handle handle, Jorv_DcModeInfo *mode);
typedef Int32 (*Jorv_OnChipEncStartFxn)(JorvHal_Handle handle, Ptr args);
typedef Int32 (*Jorv_OnChipEncStopFxn)(JorvHal_Handle handle, Ptr args);
typedef Int32 (*Jorv_OnChipEncControlFxn)(JorvHal_Handle handle, UInt32 cmd, Ptr args, Ptr cmdStatusArgs);

/* One paired encoder; an empty operation slot is skipped. */
typedef struct {
    UInt32 encId;
    JorvHal_Handle handle;
    Jorv_OnChipEncGetModeFxn getModeEnc;
    Jorv_OnChipEncSetModeFxn setModeEnc;
    Jorv_OnChipEncStartFxn startEnc;
    Jorv_OnChipEncStopFxn stopEnc;
    Jorv_OnChipEncControlFxn controlEnc;
} Jorv_OnChipEncoderOps;

/* Instance table entry of a VENC (HD and SD encoders share the layout). */
#define JORVHAL_VENC_MAX_PAIRED_ENC (1u)
typedef struct {
    UInt32 instId;
    UInt32 baseAddress;  /* the encoder's register block */
    UInt32 pairedEncCnt; /* at most JORVHAL_VENC_MAX_PAIRED_ENC */
    UInt32 encIds[JORVHAL_VENC_MAX_PAIRED_ENC];
} JorvHal_VencInstParams;

typedef JorvHal_VencInstParams JorvHal_HdVencInstParams;
typedef JorvHal_VencInstParams JorvHal_SdVencInstParams;

#endif
