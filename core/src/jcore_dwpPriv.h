/*
 * DEI write-back core objects. Private to the core and its tests.
 */
#ifndef JCORE_DWP_PRIV_H
#define JCORE_DWP_PRIV_H

#include "core/src/jcore_dwp.h"
#include "common/src/jorv_utils.h"
#include "tarnos/tarnos.h"

/* Holds the objects behind a write-back handle: an instance embeds its handles, and each handle
   points back to its instance and to channel objects borrowed from the common pool. */
struct Jcore_DwpChObj {
    Jcore_States state;
    Jcore_Format coreFmt;
    Jcore_DescInfo descInfo;
};

struct Jcore_DwpInstObj_t;

struct Jcore_DwpHandleObj {
    UInt32 isUsed;
    Jcore_DwpInstObj_t *instObj;
    UInt32 perChCfg;
    /* Entries below numCh are set while the handle is open; the pool owns the objects. */
    Jcore_DwpChObj *chObjs[JCORE_DWP_MAX_CHANNELS];
    UInt32 numCh;
};

struct Jcore_DwpInstObj_t {
    UInt32 instId;
    UInt32 numHandle;
    JorvHal_VpdmaChannel vpdmaCh;
    UInt32 openCnt;
    /* JCORE_OPMODE_INVALID marks an unopened instance. */
    Jcore_OpMode curMode;
    Jcore_DwpHandleObj hObjs[JCORE_DWP_MAX_HANDLES];
};
typedef Jcore_DwpInstObj_t Jcore_DwpInstObj;

struct Jcore_DwpPoolObj {
    Jcore_DwpChObj chMemPool[JCORE_DWP_NUM_CH_OBJS];
    UInt32 chMemFlag[JCORE_DWP_NUM_CH_OBJS];
    JorvUtils_PoolParams chPoolPrm;
    Semaphore_Handle lockSem;
};

extern Jcore_Property DwpProperty;
extern Jcore_DwpInstObj DwpInstObjects[JCORE_DWP_NUM_INST];
extern Jcore_DwpPoolObj JcoreDwpPoolObjs;

#endif
