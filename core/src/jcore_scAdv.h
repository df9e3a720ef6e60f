/*
 * Copies between the scaler's advanced configuration record and the scaler
 * module's configuration (every field of the same name; the peaking and
 * edge-detection pointers travel as pointers into the module's record only).
 */
#ifndef JCORE_SC_ADV_H
#define JCORE_SC_ADV_H

#include "hal/src/jorvhal_sc.h"
#include "jorv_params.h"
#include "trlx.h"

void jcoreScToAdvCfg(const JorvHal_ScConfig *c, Jorv_ScAdvConfig *a);
void jcoreScFromAdvCfg(const Jorv_ScAdvConfig *a, JorvHal_ScConfig *c);

/* The advanced-configuration commands of a core with a scaler: the get
 * fills the record, and its peaking and edge-detection records where it
 * points to them, only when the module was read; the set programs the
 * record with the application's phase information. ovlyPtr is the scaler's
 * overlay, or NULL for its registers. */
Int32 jcoreScGetAdvCfg(JorvHal_Handle sc, Jorv_ScAdvConfig *a, Ptr ovlyPtr);
Int32 jcoreScSetAdvCfg(JorvHal_Handle sc, const Jorv_ScAdvConfig *a, Ptr ovlyPtr);

/* A run-time scaler record's phase information into the module's
 * configuration, when the record gives it (scSetPhInfo). */
void jcoreScTakeRtPhase(const Jorv_ScRtConfig *rt, JorvHal_ScConfig *sc);

#endif
