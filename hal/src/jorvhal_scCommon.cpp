/*
 * Scaler HAL: the instance objects, the handle check and the vertical-phase
 * arithmetic, shared by the configuration (jorvhal_sc.cpp) and the
 * coefficient part (jorvhal_scCoeff.cpp). A leaf: it calls neither of them,
 * so calls between the scaler's files run one way.
 */
#include "hal/src/jorvhal_scPriv.h"

#include "common/src/jorv_debug.h"
#include "trlx.h"

Sc_ScalarInfo ScInfo[JORVHAL_SC_MAX_INST];

/* The object behind a handle scIsValidScalar accepted. */
Sc_ScalarInfo *scObj(JorvHal_Handle handle) { return static_cast<Sc_ScalarInfo *>(handle); }

Int32 scIsValidScalar(JorvHal_Handle handle)
{
    for (UInt32 i = 0u; i < JORVHAL_SC_MAX_INST; i++) {
        if (handle == static_cast<JorvHal_Handle>(&ScInfo[i])) {
            return 0;
        }
    }
    return TRLX_EFAIL;
}

Bool scVertRatioOk(const JorvHal_ScConfig *c, UInt32 rav)
{
    /* Heights beyond the 11-bit fields would wrap the phase arithmetic
     * (4 * tarHeight - 4 can wrap to a zero divisor). */
    if ((0u == c->cropHeight) || (c->tarHeight < JORVHAL_SC_MIN_TAR_HEIGHT) ||
        (c->cropHeight > JORVHAL_SC_MAX_SIZE) || (c->tarHeight > JORVHAL_SC_MAX_SIZE)) {
        return FALSE;
    }
    /* The running-average factor is a 10-bit fraction of one. */
    if ((0u != rav) && (JORV_SC_SET_PHASE_INFO_FROM_APP != c->phInfoMode) && (c->tarHeight >= c->cropHeight)) {
        return FALSE;
    }
    return TRUE;
}

void scComputeVertPhases(const JorvHal_ScConfig *c, UInt32 rav, Sc_VertPhases *ph)
{
    const Bool fromApp = (JORV_SC_SET_PHASE_INFO_FROM_APP == c->phInfoMode) ? TRUE : FALSE;
    ph->rav = rav;
    ph->rowAccInc = ph->rowAccOffset = ph->rowAccOffsetB = ph->ravFactor = ph->ravInit = 0u;
    if (0u != rav) {
        UInt32 factor;
        Int32 initA;
        Int32 initB;
        if (fromApp) {
            factor = c->ravScFactor;
            initA = (Int32)c->ravRowAccInit;
            initB = (Int32)c->ravRowAccInitB;
        } else {
            factor = ((c->tarHeight << 10) / c->cropHeight) & JorvHal_ScCfg13RavFactor::MASK;
            initA = (Int32)(factor + ((factor + 1u) >> 1));
            if (initA >= 1024) {
                initA -= 1024;
            }
            initB = initA + (initA >> 1) - 511;
            if (initB < 0) {
                initB += initA;
                initA = 2 * initA;
            }
        }
        ph->ravFactor = factor & JorvHal_ScCfg13RavFactor::MASK;
        ph->ravInit = JorvHal_ScCfg6InitA::put((UInt32)initA) | JorvHal_ScCfg6InitB::put((UInt32)initB);
        return;
    }
    if (fromApp) {
        ph->rowAccInc = c->rowAccInc;
        ph->rowAccOffset = c->rowAccOffset;
        ph->rowAccOffsetB = c->rowAccOffsetB;
        return;
    }
    const UInt32 H = c->cropHeight;
    const UInt32 T = c->tarHeight;
    const Bool inI = (JORV_SF_INTERLACED == c->inFrameMode) ? TRUE : FALSE;
    const Bool outI = (JORV_SF_INTERLACED == c->outFrameMode) ? TRUE : FALSE;
    if (inI && outI) {
        ph->rowAccInc = ((H << 18) - (1u << 16)) / (4u * T - 1u);
        ph->rowAccOffsetB = ((H << 15) - (1u << 15)) / (T - 1u) - 1u;
    } else if (inI) {
        ph->rowAccInc = ((H << 18) - (1u << 16)) / (4u * T - 4u);
        ph->rowAccOffsetB = (UInt32)(-32768);
    } else if (outI) {
        ph->rowAccInc = ((H << 17) - (1u << 17)) / (4u * T - 1u);
        ph->rowAccOffsetB = ((H << 16) - (1u << 16)) / (T - 1u);
    } else {
        ph->rowAccInc = ((H << 16) - (1u << 16)) / (T - 1u);
        ph->rowAccOffsetB = 0u;
    }
}
