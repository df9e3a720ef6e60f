/*
 * Secondary path core objects. Private to the core and its tests.
 */
#ifndef JCORE_SEC_PRIV_H
#define JCORE_SEC_PRIV_H

#include "core/src/jcore_sec.h"
#include "common/src/jorv_utils.h"
#include "hal/src/jorvhal_chrus.h"
#include "tarnos/tarnos.h"

/* Lays out the state of the secondary paths as instances, handles and channels held in fixed
   arrays. An instance points to its handles through hObjs; a handle points back through parent and
   on to its channels through chObjs. The channel pool's 128 objects match 64 channels on each of 2
   instances, fewer than the 512 pointers that all 8 handles could hold, so the pool is the tighter
   limit. */
struct Jcore_SecChObj {
    Jcore_States state;
    Jcore_Format coreFmt;
    Jcore_DescInfo descInfo;
    JorvHal_ChrusConfig chrusConfig;
    UInt32 bufIndex[2];
    UInt32 numExtraDesc;
    UInt32 isDummyNeeded;
    UInt32 isAllocated;
};

struct Jcore_SecInstObj;

struct Jcore_SecHandleObj {
    UInt32 used;
    Jcore_SecInstObj *parent;
    UInt32 perChCfg;
    Jcore_SecChObj handleContext;
    UInt32 numCh;
    Jcore_SecChObj *chObjs[JCORE_SEC_MAX_CHANNELS_PER_INST];
};

struct Jcore_SecInstObj {
    UInt32 instId;
    UInt32 openCnt;
    JorvHal_VpdmaChannel channels[JCORE_SEC_NUM_VPDMA_CH];
    Jcore_OpMode curMode;
    Jcore_SecHandleObj *hObjs;
    UInt32 numHandle;
    JorvHal_Handle chrusHandle;
    UInt32 *fsRegOffset[JCORE_SEC_NUM_VPDMA_CH];
    UInt32 virtRegOffset[JCORE_SEC_NUM_VPDMA_CH];
    JorvHal_JorvClkcModule module;
    JorvHal_VpdmaPath vpdmaPath;
    UInt32 numVpdmaCh;
};

extern Semaphore_Handle SecPoolSem;
extern UInt32 SecHandleMemFlag[JCORE_SEC_NUM_INST];
extern Jcore_Property SecProperty;
extern Jcore_SecInstObj SecInstObjects[JCORE_SEC_NUM_INST];
extern Jcore_SecHandleObj SecHandleMemPool[JCORE_SEC_NUM_INST][JCORE_SEC_MAX_HANDLES];
extern Jcore_SecChObj SecChannelMemPool[JCORE_SEC_NUM_CH_OBJS];

#endif
