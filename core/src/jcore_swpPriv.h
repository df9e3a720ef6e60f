/*
 * Scaler write-back core objects. Private to the core and its tests.
 */
#ifndef JCORE_SWP_PRIV_H
#define JCORE_SWP_PRIV_H

#include "core/src/jcore_swp.h"
#include "hal/src/jorvhal_sc.h"
#include "tarnos/tarnos.h"

/* Lays out the scaler write-back core's objects: an instance points at its block of handles, each
   handle points back at its instance and carries a table of channel pointers, and the extern
   arrays are their fixed storage, bounded by the JCORE_SWP limits. */
struct Jcore_SwpChObj {
    Jcore_States state;
    Jcore_SwpParams params;
    Jcore_Format coreFmt;
    Jcore_DescInfo descInfo;
    JorvHal_VpdmaOutDescParams dataDescParam;
    JorvHal_ScConfig scHalCfg;
    UInt32 isAllocated;
};

/* Declared ahead because the handle below points at its instance, while the instance's own
   definition needs the handle type. */
struct Jcore_SwpInstObj_t;

struct Jcore_SwpHandleObj {
    UInt32 used;
    Jcore_SwpInstObj_t *parent;
    UInt32 perChCfg;
    Jcore_SwpChObj handleContext;
    UInt32 numCh;
    Jcore_SwpChObj *chObjs[JCORE_SWP_MAX_CHANNELS_PER_INST];
};

struct Jcore_SwpInstObj_t {
    UInt32 instId;
    UInt32 openCnt;
    JorvHal_VpdmaChannel scCh;
    Jcore_OpMode curMode;
    Jcore_SwpHandleObj *handleObjs;
    UInt32 numHandle;
    JorvHal_Handle scHandle;
    UInt32 JorvHal_numVpdmaCh;
    UInt32 numVpdmaCh;
};
typedef Jcore_SwpInstObj_t Jcore_SwpInstObj;

extern UInt32 SwpHandleMemFlag;
extern Semaphore_Handle SwpPoolSem;
extern Jcore_Property SwpProperty;
extern Jcore_SwpInstObj SwpInstObjects[JCORE_SWP_NUM_INST];
extern Jcore_SwpHandleObj SwpHandleMemPool[JCORE_SWP_MAX_HANDLES];
extern Jcore_SwpChObj SwpChannelMemPool[JCORE_SWP_NUM_CH_OBJS];

#endif
