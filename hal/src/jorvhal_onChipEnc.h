/*
 * On-chip encoders that can be paired with a video encoder (VENC): the VENC
 * passes its mode, start, stop and control calls on to them.
 */
#ifndef JORVHAL_ONCHIPENC_H
#define JORVHAL_ONCHIPENC_H

#include <stddef.h>

#include "hal/types/jorvhal.h"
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

/* Runs one slot (&Jorv_OnChipEncoderOps::startEnc or ::stopEnc) of each
 * paired encoder that has it, in order; the first failure ends the walk and
 * is returned. The HD and SD encoders start and stop their pairs alike. */
inline Int32 Jorv_onChipEncRunEach(const Jorv_OnChipEncoderOps *enc, UInt32 numEncs,
                                   Jorv_OnChipEncStartFxn Jorv_OnChipEncoderOps::*slot)
{
    for (UInt32 i = 0u; i < numEncs; i++) {
        const Jorv_OnChipEncStartFxn fxn = enc[i].*slot;
        if (NULL != fxn) {
            const Int32 status = fxn(enc[i].handle, NULL);
            if (TRLX_SOK != status) {
                return status;
            }
        }
    }
    return TRLX_SOK;
}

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

/* Open and close of a VENC object (HD and SD alike): one opener at a time,
 * found by instance id; NULL when the instance is unknown or already open.
 * The caller masks interrupts around both. */
template <typename VencObj, size_t N>
inline VencObj *JorvHal_vencOpenObj(VencObj (&objs)[N], UInt32 instId)
{
    for (VencObj &obj : objs) {
        if (obj.instId == instId) {
            if (0u != obj.openCnt) {
                return NULL;
            }
            obj.openCnt = 1u;
            return &obj;
        }
    }
    return NULL;
}

template <typename VencObj>
inline Int32 JorvHal_vencCloseObj(VencObj *obj)
{
    if (0u == obj->openCnt) {
        return TRLX_EFAIL;
    }
    obj->openCnt--;
    return TRLX_SOK;
}

#endif
