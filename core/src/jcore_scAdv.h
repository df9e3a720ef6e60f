/*
 * Copies between the scaler's advanced configuration record and the scaler
 * module's configuration (every field of the same name; the peaking and
 * edge-detection pointers travel as pointers into the module's record only).
 */
#ifndef JCORE_SC_ADV_H
#define JCORE_SC_ADV_H

#include "hal/src/jorvhal_sc.h"
#include "jorv_params.h"

void jcoreScToAdvCfg(const JorvHal_ScConfig *c, Jorv_ScAdvConfig *a);
void jcoreScFromAdvCfg(const Jorv_ScAdvConfig *a, JorvHal_ScConfig *c);

#endif
