/*
 * Scaler write-back core: scaler SC5's output written to memory on VPDMA
 * channel WB2, with the scaler's configuration, coefficients and advanced
 * configuration.
 */
#ifndef JCORE_SWP_H
#define JCORE_SWP_H

#include "core/src/jcore.h"
#include "hal/types/jorvhal.h"

#define JCORE_SWP_NUM_INST               (1u)
#define JCORE_SWP_MAX_HANDLES            (4u)
#define JCORE_SWP_MAX_CHANNELS_PER_INST  (64u)
#define JCORE_SWP_NUM_CH_OBJS            (64u)

struct Jcore_SwpInitParams {
    UInt32 instId;
    JorvHal_VpdmaChannel scCh;
    UInt32 maxHandle;
    JorvHal_Handle scHandle;      /* filled at start-up */
};

/* A channel's scaler parameters (setParams, getParams). */
struct Jcore_SwpParams {
    Jorv_ScConfig scCfg;
    Jorv_CropConfig srcCropCfg;
    UInt32 srcWidth;
    UInt32 srcHeight;
};

/* Run-time changes; NULL fields: no change. */
struct Jcore_SwpRtParams {
    const Jorv_FrameParams *inFrmPrms;
    const Jorv_FrameParams *outFrmPrms;
    const Jorv_CropConfig *srcCropCfg;
    const Jorv_ScRtConfig *scRtCfg;
};

extern const Jcore_Ops SwpCoreOps;

/* JORV_SOK, or TRLX_EALLOC with nothing left created. */
Int32 Jcore_swpInit(UInt32 numInst, const Jcore_SwpInitParams *initPrms);
Int32 Jcore_swpDeInit(void);

#endif
