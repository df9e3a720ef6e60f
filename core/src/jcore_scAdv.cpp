/*
 * The scaler's advanced configuration record and the scaler module's
 * configuration, field by field of the same name (the cores with a scaler
 * share it for their advanced-configuration commands).
 */
#include "core/src/jcore_scAdv.h"

// Translates between the scaler record an application passes in and the configuration the scaler
// module reads and takes. A get reads the module into a local configuration and copies that out; a
// set copies the record into a zeroed configuration, marks the phase values as the application's
// own and programs it. The outward copy leaves the record's peaking and edge-detection pointers
// alone, which the get relies on to find the caller's own records afterwards. A run-time phase
// update touches just the phase fields of a configuration that already exists.
void jcoreScToAdvCfg(const JorvHal_ScConfig *c, Jorv_ScAdvConfig *a)
{
    a->tarWidth = c->tarWidth;
    a->tarHeight = c->tarHeight;
    a->srcWidth = c->srcWidth;
    a->srcHeight = c->srcHeight;
    a->cropStartX = c->cropStartX;
    a->cropStartY = c->cropStartY;
    a->cropWidth = c->cropWidth;
    a->cropHeight = c->cropHeight;
    a->inFrameMode = c->inFrameMode;
    a->outFrameMode = c->outFrameMode;
    a->nonLinear = c->nonLinear;
    a->stripSize = c->stripSize;
    a->fidPol = c->fidPol;
    a->selfGenFid = c->selfGenFid;
    a->bypass = c->bypass;
    a->hsType = c->hsType;
    a->vsType = c->vsType;
    a->defConfFactor = static_cast<UInt16>(c->defConfFactor);
    a->biLinIntpType = c->biLinIntpType;
    a->enableEdgeDetect = c->enableEdgeDetect;
    a->hPolyBypass = c->hPolyBypass;
    a->enablePeaking = c->enablePeaking;
    a->rowAccInc = c->rowAccInc;
    a->rowAccOffset = c->rowAccOffset;
    a->rowAccOffsetB = c->rowAccOffsetB;
    a->ravScFactor = c->ravScFactor;
    a->ravRowAccInit = c->ravRowAccInit;
    a->ravRowAccInitB = c->ravRowAccInitB;
}

// Fields of cfg without a counterpart here, such as phInfoMode, keep what the caller put there.
void jcoreScFromAdvCfg(const Jorv_ScAdvConfig *a, JorvHal_ScConfig *c)
{
    c->tarWidth = a->tarWidth;
    c->tarHeight = a->tarHeight;
    c->srcWidth = a->srcWidth;
    c->srcHeight = a->srcHeight;
    c->cropStartX = a->cropStartX;
    c->cropStartY = a->cropStartY;
    c->cropWidth = a->cropWidth;
    c->cropHeight = a->cropHeight;
    c->inFrameMode = static_cast<Jorv_ScanFormat>(a->inFrameMode);
    c->outFrameMode = static_cast<Jorv_ScanFormat>(a->outFrameMode);
    c->nonLinear = a->nonLinear;
    c->stripSize = a->stripSize;
    c->fidPol = static_cast<Jorv_FidPol>(a->fidPol);
    c->selfGenFid = static_cast<Jorv_ScSelfGenFid>(a->selfGenFid);
    c->bypass = a->bypass;
    c->hsType = a->hsType;
    c->vsType = a->vsType;
    c->defConfFactor = a->defConfFactor;
    c->biLinIntpType = a->biLinIntpType;
    c->enableEdgeDetect = a->enableEdgeDetect;
    c->hPolyBypass = a->hPolyBypass;
    c->enablePeaking = a->enablePeaking;
    c->rowAccInc = a->rowAccInc;
    c->rowAccOffset = a->rowAccOffset;
    c->rowAccOffsetB = a->rowAccOffsetB;
    c->ravScFactor = a->ravScFactor;
    c->ravRowAccInit = a->ravRowAccInit;
    c->ravRowAccInitB = a->ravRowAccInitB;
    // Pointers are copied, not contents, so the caller's two records must stay valid until the
    // module has taken the configuration.
    c->peakingCfg = a->peakingCfg;
    c->edgeDetectCfg = a->edgeDetectCfg;
}


Int32 jcoreScGetAdvCfg(JorvHal_Handle sc, Jorv_ScAdvConfig *a, Ptr ovlyPtr)
{
    Jorv_ScPeakingConfig peaking = {};
    Jorv_ScEdgeDetectConfig edge = {};
    JorvHal_ScConfig cfg = {};
    // The module gets local records to fill, so the read works the same whether or not the caller
    // asked for these two parts.
    cfg.peakingCfg = &peaking;
    cfg.edgeDetectCfg = &edge;
    const Int32 status = JorvHal_scGetConfig(sc, &cfg, ovlyPtr);
    // Leaving here keeps the caller's record untouched after a failed read.
    if (TRLX_SOK != status) {
        return status;
    }
    jcoreScToAdvCfg(&cfg, a);
    // This is still the caller's own pointer, as jcoreScToAdvCfg does not write it; NULL means the
    // part is not wanted.
    if (NULL != a->peakingCfg) {
        *a->peakingCfg = peaking;
    }
    if (NULL != a->edgeDetectCfg) {
        *a->edgeDetectCfg = edge;
    }
    return TRLX_SOK;
}

Int32 jcoreScSetAdvCfg(JorvHal_Handle sc, const Jorv_ScAdvConfig *a, Ptr ovlyPtr)
{
    JorvHal_ScConfig cfg = {};
    jcoreScFromAdvCfg(a, &cfg);
    // The record's copy does not carry the mode, so it is set here to have rowAccInc and the other
    // phase values come from the application.
    cfg.phInfoMode = JORV_SC_SET_PHASE_INFO_FROM_APP;
    return JorvHal_scSetAdvConfig(sc, &cfg, ovlyPtr);
}

void jcoreScTakeRtPhase(const Jorv_ScRtConfig *rt, JorvHal_ScConfig *sc)
{
    // Without a record, or with the flag other than TRUE, the mode and phase values already in sc
    // stay in force.
    if ((NULL == rt) || (TRUE != rt->scSetPhInfo)) {
        return;
    }
    sc->phInfoMode = JORV_SC_SET_PHASE_INFO_FROM_APP;
    sc->rowAccInc = rt->rowAccInc;
    sc->rowAccOffset = rt->rowAccOffset;
    sc->rowAccOffsetB = rt->rowAccOffsetB;
    sc->ravScFactor = rt->ravScFactor;
    sc->ravRowAccInit = rt->ravRowAccInit;
    sc->ravRowAccInitB = rt->ravRowAccInitB;
}
