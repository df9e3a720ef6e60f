/*
 * VIP resource allocator: the global table and the building blocks the path
 * choosers use. The building blocks take no lock: they run only inside
 * Jcore_vipResAllocPath / Jcore_vipResFreePath, which hold it.
 */
#ifndef JCORE_VIP_RES_COMMON_H
#define JCORE_VIP_RES_COMMON_H

#include "common/src/jorv_debug.h"
#include "core/jcore_vipRes.h"
#include "tarnos/tarnos.h"

typedef struct {
    Jcore_VipResEntry globalResTable[JCORE_VIP_RES_NUM_VIP][JCORE_VIP_RES_MAX];
    Semaphore_Handle lock;
    JorvHal_VipHandle vipHandle[JCORE_VIP_RES_NUM_VIP][JCORE_VIP_RES_NUM_PORT];
    JorvHal_Handle scHandle[JCORE_VIP_RES_NUM_VIP];
    JorvHal_Handle cscHandle[JCORE_VIP_RES_NUM_VIP];
    UInt32 enableDebugLog;  /* trace switch; cleared at init, set by nothing */
} Jcore_VipResCommonObj;

extern Jcore_VipResCommonObj gJcore_vipResCommonObj;

/* A trace line of the allocator (only while its switch is on). */
#define VIPRES_TRACE(...)                                   \
    do {                                                    \
        if (0u != gJcore_vipResCommonObj.enableDebugLog) {  \
            Jorv_printf(__VA_ARGS__);                       \
        }                                                   \
    } while (0)

/* Names for the trace lines. */
extern const Char *const vipResNoneDrvName;
extern const Char *const gJcore_vipResName[JCORE_VIP_RES_MAX];
extern const Char *const gJcore_vipResMuxCscSrcName[6];
extern const Char *const gJcore_vipResMuxScSrcName[5];
extern const Char *const gJcore_vipResMuxChrDsSrcName[6];
extern const Char *const gJcore_vipResMuxRgbSrcName[2];

/* JORV_SOK when the path now holds the sub-block; TRLX_EFAIL when the
 * allocator refuses; the resource manager's status when it refuses. */
Int32 Jcore_vipResAlloc(Jcore_VipResObj *pObj, UInt16 resId);
Int32 Jcore_vipResFree(Jcore_VipResObj *pObj, UInt16 resId);
/* The down-sampler taken (0 or 1; -1 asks for 0, then 1), with its write
 * pair when allocYcMux is set; -1 with nothing taken. */
Int32 Jcore_vipResAllocChrDs(Jcore_VipResObj *pObj, Int32 chrDsId, UInt32 allocYcMux);
Int32 Jcore_vipResAllocMultiChPath(Jcore_VipResObj *pObj);
Int32 Jcore_vipResFreeAll(Jcore_VipResObj *pObj);
Int32 Jcore_vipResResetObj(Jcore_VipResObj *pObj);
Int32 Jcore_vipResReset(Jcore_VipResEntry *pResObj, UInt16 resId);
Int32 Jcore_vipResResetAll(Jcore_VipResEntry *pResObj);
Int32 Jcore_vipResJrmSetState(UInt16 instId, UInt16 resId, UInt32 alloc);
UInt32 Jcore_vipResIsInSrcPortA(Jcore_VipInSrc inSrc);
UInt32 Jcore_vipResIsInSrcMultiChYuv422(Jcore_VipInSrc inSrc);

/* The path choosers, each in its own source file. */
Int32 Jcore_vipResAllocSingleChYuv422Path(Jcore_VipResObj *pObj);
Int32 Jcore_vipResAllocSingleChRgb888Path(Jcore_VipResObj *pObj);

/* VPDMA channel of the path's VIP for a VIP0 channel number. */
static inline JorvHal_VpdmaChannel Jcore_vipResChannel(const Jcore_VipResObj *pObj, UInt32 vip0Channel)
{
    return static_cast<JorvHal_VpdmaChannel>(vip0Channel + JCORE_VIP_RES_VIP_CH_STRIDE *
                                                               static_cast<UInt32>(pObj->resParams.vipInstId));
}

/* Fills one output's VPDMA entry (single-channel paths: isMultiCh 0). */
void Jcore_vipResSetVpdma(Jcore_VipResObj *pObj, UInt32 outId, UInt16 numCh, UInt32 ch0, JorvHal_VpdmaChanDT dt0,
                          UInt32 ch1, JorvHal_VpdmaChanDT dt1);

#endif
