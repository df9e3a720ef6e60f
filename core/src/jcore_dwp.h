/*
 * DEI write-back core: the deinterlacer paths' output written to memory on
 * VPDMA channels WB0 (primary path) and WB1 (auxiliary path).
 */
#ifndef JCORE_DWP_H
#define JCORE_DWP_H

#include "core/src/jcore.h"

#define JCORE_DWP_NUM_INST      (2u)
#define JCORE_DWP_MAX_HANDLES   (4u)
#define JCORE_DWP_MAX_CHANNELS  (32u)
#define JCORE_DWP_NUM_CH_OBJS   (64u)

struct Jcore_DwpInitParams {
    UInt32 instId;
    UInt32 maxHandle;
    JorvHal_VpdmaChannel vpdmaCh;
};

/* Run-time changes; NULL: no change. */
struct Jcore_DwpRtParams {
    const Jorv_FrameParams *outFrmPrms;
};

extern const Jcore_Ops DwpCoreOps;

/* JORV_SOK, or TRLX_EALLOC with nothing created. */
Int32 Jcore_dwpInit(UInt32 numInst, const Jcore_DwpInitParams *initPrms);
Int32 Jcore_dwpDeInit(void);

#endif
