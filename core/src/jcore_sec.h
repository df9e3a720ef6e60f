/*
 * Secondary path core: the two secondary input paths SEC0 and SEC1, each
 * fetching luma and chroma on two VPDMA channels through its own chroma
 * up-sampler.
 */
#ifndef JCORE_SEC_H
#define JCORE_SEC_H

#include "core/src/jcore.h"
#include "hal/types/jorvhal.h"
#include "hal/src/jorvhal_jorv.h"

#define JCORE_SEC_NUM_INST               (2u)
#define JCORE_SEC_MAX_HANDLES            (4u)
#define JCORE_SEC_MAX_CHANNELS_PER_INST  (64u)
#define JCORE_SEC_NUM_CH_OBJS            (128u)
#define JCORE_SEC_NUM_VPDMA_CH           (2u)

struct Jcore_SecInitParams {
    UInt32 instId;
    JorvHal_VpdmaChannel vpdmaCh[JCORE_SEC_NUM_VPDMA_CH];   /* luma, chroma */
    UInt32 maxHandle;
    JorvHal_Handle chrusHandle;                              /* filled at start-up */
    JorvHal_JorvClkcModule module;
    JorvHal_VpdmaPath vpdmaPath;
};

/* Run-time changes; NULL fields: no change. */
struct Jcore_SecRtParams {
    const Jorv_FrameParams *inFrmPrms;
    const Jorv_PosConfig *posCfg;
};

extern const Jcore_Ops SecCoreOps;

/* JORV_SOK, or TRLX_EALLOC with nothing left created. */
Int32 Jcore_secInit(UInt32 numInst, const Jcore_SecInitParams *initPrms);
Int32 Jcore_secDeInit(void);

#endif
