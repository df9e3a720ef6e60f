/*
 * Bypass core: the two bypass paths BP0 and BP1, each reading one YUV 4:2:2
 * interleaved picture per frame from memory on a single VPDMA channel.
 */
#ifndef JCORE_BP_H
#define JCORE_BP_H

#include "core/src/jcore.h"

#define JCORE_BP_NUM_INST        (2u)
#define JCORE_BP_MAX_HANDLES     (4u)
#define JCORE_BP_MAX_CHANNELS    (64u)
#define JCORE_BP_MAX_MOSAIC_WINDOW (64u)

/* One instance of the build-time table. */
struct Jcore_BpInitParams {
    UInt32 instId;
    UInt32 maxHandle;                /* at most JCORE_BP_MAX_HANDLES */
    JorvHal_VpdmaChannel vpdmaCh;
    JorvHal_VpdmaPath vpdmaPath;
};

/* Run-time changes of a bypass channel (updateRtMem); NULL fields: no change. */
struct Jcore_BpRtParams {
    const Jorv_FrameParams *inFrmPrms;
    const Jorv_PosConfig *posCfg;
};

extern const Jcore_Ops JcoreBpCoreOps;

/* Builds the instances of the table (numInst entries, at most
 * JCORE_BP_NUM_INST) and the pool semaphore. JORV_SOK, or TRLX_EALLOC with
 * nothing created. */
Int32 Jcore_bpInit(UInt32 numInst, const Jcore_BpInitParams *initPrms);
Int32 Jcore_bpDeInit(void);

#endif
