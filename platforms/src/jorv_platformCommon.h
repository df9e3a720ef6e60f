/*
 * Platform state shared by the platform set-up, the video PLL driver and the
 * board side, and the platform's internal functions.
 */
#ifndef JORV_PLATFORM_COMMON_H
#define JORV_PLATFORM_COMMON_H

#include <stddef.h>

#include "jorv_platform.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

/* The one platform state, cleared at start-up. */
typedef struct {
    TRLX_DrvOps trlvDrvOps;            /* the video PLL driver's operations record */
    Semaphore_Handle glock;            /* serialises the video PLL driver's operations */
    Jorv_SystemVPllClk vpllCfgVencD;   /* rate last programmed on each video PLL */
    Jorv_SystemVPllClk vpllCfgVencA;   /*   (outputVenc: the output that programmed it) */
    Jorv_SystemVPllClk vpllCfgRf;
    UInt32 openCnt;                    /* open handles of the video PLL driver */
    Jorv_PlatformId platformId;
    UInt32 isPlatformEvm;              /* 1: evaluation board */
    Jorv_PlatformBoardId platBoardId;  /* JORV_PLATFORM_BOARD_MAX: not detected yet */
    Jorv_PlatformCpuRev cpuRev;
    Jorv_PlatformBoardRev baseBoardRev;
    Jorv_PlatformBoardRev dcBoardRev;
} Jorv_platformCommonObj;

static_assert(offsetof(Jorv_platformCommonObj, trlvDrvOps) == 0, "Jorv_platformCommonObj layout");
static_assert(offsetof(Jorv_platformCommonObj, glock) == 32, "Jorv_platformCommonObj layout");
static_assert(offsetof(Jorv_platformCommonObj, vpllCfgVencD) == 36, "Jorv_platformCommonObj layout");
static_assert(offsetof(Jorv_platformCommonObj, vpllCfgVencA) == 44, "Jorv_platformCommonObj layout");
static_assert(offsetof(Jorv_platformCommonObj, vpllCfgRf) == 52, "Jorv_platformCommonObj layout");
static_assert(offsetof(Jorv_platformCommonObj, openCnt) == 60, "Jorv_platformCommonObj layout");
static_assert(offsetof(Jorv_platformCommonObj, platformId) == 64, "Jorv_platformCommonObj layout");
static_assert(offsetof(Jorv_platformCommonObj, isPlatformEvm) == 68, "Jorv_platformCommonObj layout");
static_assert(offsetof(Jorv_platformCommonObj, platBoardId) == 72, "Jorv_platformCommonObj layout");
static_assert(offsetof(Jorv_platformCommonObj, cpuRev) == 76, "Jorv_platformCommonObj layout");
static_assert(offsetof(Jorv_platformCommonObj, baseBoardRev) == 80, "Jorv_platformCommonObj layout");
static_assert(offsetof(Jorv_platformCommonObj, dcBoardRev) == 84, "Jorv_platformCommonObj layout");
static_assert(sizeof(Jorv_platformCommonObj) == 88, "Jorv_platformCommonObj layout");

extern Jorv_platformCommonObj gPlatformCommonObj;

/* A divider set for one PLL block: the values handed to Jorv_platformPllCfg. */
typedef struct {
    UInt32 __n;
    UInt32 __m;
    UInt32 __m2;
    UInt32 clkCtrlValue;
} Jorv_VideoPllCtrl;

/* Programs one PLL block (N, M, M2 and the clock-control bits) and waits for
 * its lock: 0, or TRLX_EFAIL after "PLL Not Getting Locked!!!\n". */
Int32 Jorv_platformPllCfg(UInt32 Base_Address, UInt32 N, UInt32 M, UInt32 M2, UInt32 CLKCTRL_VAL);

/* The video PLL driver's operations. */
Tdrv_Handle Jorv_platformCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                                const TRLX_DrvCbParams *tdmCbParams);
Int32 Jorv_platformDelete(Tdrv_Handle handle, Ptr deleteArgs);
Int32 Jorv_platformControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);

/* Divider search of the video PLL driver for one output and rate (kHz):
 * TRLX_SOK with *ctrl filled, TRLX_EFAIL when no divider set meets the rate,
 * TRLX_EINVALID_PARAMS when the target frequency does not fit 32 bits.
 * No hardware access. */
Int32 Jorv_platformVPllFindDividers(UInt32 outputVenc, UInt32 outputClkKHz, Jorv_VideoPllCtrl *ctrl);

#endif
