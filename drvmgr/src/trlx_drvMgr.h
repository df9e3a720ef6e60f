/*
 * Driver manager tables: the driver slots and channel objects behind the
 * TRLX_ calls. Only the driver manager changes them; the tests read them.
 */
#ifndef TRLX_DRVMGR_H
#define TRLX_DRVMGR_H

#include <stddef.h>

#include "trlx.h"

/* One driver slot. */
typedef struct {
    const TRLX_DrvOps *drvOps; /* the registered record (lives as long as the registration) */
    UInt32 numOpens;           /* channels of this driver now open */
    UInt32 isUsed;             /* 1 registered, 0 free */
} Tdm_Driver;

/* One channel; a TRLX_Handle is the address of one of these. */
typedef struct {
    Tdm_Driver *drv;         /* the driver the channel belongs to */
    Tdrv_Handle drvHandle;   /* what the driver's create returned */
    TRLX_CbParams cbParams;  /* the opener's callbacks */
    UInt32 isUsed;           /* 1 open, 0 free; 2 closing, 3 opening (not yet a valid handle) */
} Tdm_Channel;

static_assert(sizeof(Tdm_Driver) == 12, "Tdm_Driver is three words");
static_assert(offsetof(Tdm_Driver, drvOps) == 0, "Tdm_Driver layout");
static_assert(offsetof(Tdm_Driver, numOpens) == 4, "Tdm_Driver layout");
static_assert(offsetof(Tdm_Driver, isUsed) == 8, "Tdm_Driver layout");
static_assert(sizeof(Tdm_Channel) == 32, "Tdm_Channel is eight words");
static_assert(offsetof(Tdm_Channel, drv) == 0, "Tdm_Channel layout");
static_assert(offsetof(Tdm_Channel, drvHandle) == 4, "Tdm_Channel layout");
static_assert(offsetof(Tdm_Channel, cbParams) == 8, "Tdm_Channel layout");
static_assert(offsetof(Tdm_Channel, isUsed) == 28, "Tdm_Channel layout");

extern Tdm_Driver gTdmDriverObjects[TRLX_MAX_DRIVERS];
extern Tdm_Channel gTdmChannelObjects[TRLX_MAX_CHANNELS];
/* Per channel object: the forwarded calls now running in its driver. */
extern UInt32 gTdmChannelCalls[TRLX_MAX_CHANNELS];

#endif
