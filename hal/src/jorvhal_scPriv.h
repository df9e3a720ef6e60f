/*
 * Scaler HAL internals shared by the configuration and the coefficient
 * parts of the module.
 */
#ifndef JORVHAL_SC_PRIV_H
#define JORVHAL_SC_PRIV_H

#include "hal/src/jorvhal_sc.h"

/* Shared by the configuration and the coefficient parts of the module; the
 * definitions are in jorvhal_scCommon.cpp, which calls neither part. */

/* 0 when the handle is one of the scaler instances. */
Int32 scIsValidScalar(JorvHal_Handle handle);
/* The instance object of a handle the caller checked (asserted). */
Sc_ScalarInfo *scObj(JorvHal_Handle handle);

/* The vertical phase registers for a configuration. */
struct Sc_VertPhases {
    UInt32 rav;          /* 1: running average (CFG_SC13 / CFG_SC6), 0: polyphase (CFG_SC1..3) */
    UInt32 rowAccInc;
    UInt32 rowAccOffset;
    UInt32 rowAccOffsetB;
    UInt32 ravFactor;
    UInt32 ravInit;      /* CFG_SC6 word */
};
/* Valid only for a configuration whose vertical ratio passed scVertRatioOk. */
void scComputeVertPhases(const JorvHal_ScConfig *config, UInt32 rav, Sc_VertPhases *ph);
/* The vertical sizes and mode can be computed without a wrapped or zero divisor. */
Bool scVertRatioOk(const JorvHal_ScConfig *config, UInt32 rav);

/* Word of register overlay index idx in the caller's overlay. */
static inline UInt32 *scOvlyWord(const Sc_ScalarInfo *obj, Ptr ovly, UInt32 idx)
{
    return static_cast<UInt32 *>(ovly) + obj->virtRegOffset[idx];
}
static inline UInt32 scRegAddr(const Sc_ScalarInfo *obj, UInt32 n) { return obj->regs + JORVHAL_SC_CFG_OFFSET(n); }

/* Built-in coefficient memories: allocate and fill / free (0 or TRLX_EALLOC);
 * in jorvhal_scCoeff.cpp, called by the scaler's init and de-init. */
Int32 scCoeffMemInit(void);
void scCoeffMemDeInit(void);

#endif
