/*
 * Graphics core: the three graphics paths GRPX0 to GRPX2. Each fetches per
 * frame up to twelve regions on its data channel, each optionally masked by
 * a stencil on the stencil channel, all sharing one CLUT (CLUT channel) and
 * the path's graphics scaler.
 *
 * The graphics display driver reaches it through GrpxCoreOps. The region,
 * scaler and run-time records are the family's public records (jorv_grpx.h);
 * the driver copies them from the host and checks their pointers against
 * host memory before it passes them on, and the core checks every value it
 * would index, divide by or program.
 */
#ifndef JCORE_GRPX_H
#define JCORE_GRPX_H

#include "common/src/jorv_evtMgr.h"
#include "core/src/jcore.h"
#include "hal/src/jorvhal_grpx.h"
#include "jorv_grpx.h"

#define JCORE_GRPX_NUM_INST      (3u)
#define JCORE_GRPX_MAX_HANDLES   (4u)
#define JCORE_GRPX_MAX_CHANNELS  (16u)
#define JCORE_GRPX_MAX_REGIONS   (JORV_GRPX_MAX_REGIONS)

/* One instance of the build-time table. grpxHandle is filled by the
 * subsystem initialisation from the opened graphics module handles. */
struct Jcore_GrpxInitParams {
    UInt32 instId;
    UInt16 chGrpx;            /* JorvHal_VpdmaChannel of the region data */
    UInt16 chSten;            /* stencil */
    UInt16 chClut;            /* CLUT */
    UInt8 ptGrpx;             /* JorvHal_VpdmaPath of the data (size limits) */
    UInt8 ptSten;             /* and of the stencil */
    Jem_ErrorEvent event;     /* the instance's event of JEM_EG_ERROR */
    UInt32 maxHandle;         /* at most JCORE_GRPX_MAX_HANDLES */
    JorvHal_GrpxHandle grpxHandle;
};

/* updateRtMem's record; a NULL member carries no change. */
struct Jcore_GrpxRtParams {
    const Jorv_GrpxRtList *rtList;      /* new CLUT and scaling of the list */
    const Jorv_GrpxRtParams *rtParams;  /* new parameters of one region */
};

extern const Jcore_Ops GrpxCoreOps;

/* Builds the instances of the table (numInst entries, JCORE_GRPX_NUM_INST),
 * the pools and the pool semaphore, and registers one error callback per
 * instance. TRLX_SOK, or TRLX_EALLOC with everything taken back. */
Int32 Jcore_grpxInit(UInt32 numInst, const Jcore_GrpxInitParams *initParams);
/* Always TRLX_SOK. */
Int32 Jcore_grpxDeInit(void);

#endif
