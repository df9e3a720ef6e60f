/*
 * Four-channel video decoder driver (driver id JORV_DRVID_QUADEC, 0x400).
 *
 * The host opens a port's decoders with TRLX_create (create argument
 * Jorv_VideoDecoderCreateParams, status Jorv_VideoDecoderCreateStatus) and
 * steers them with the commands of jorv_videoDecoder.h. The platform's
 * device initialisation calls Jorv_quadecInit once when the board carries
 * the decoder.
 */
#ifndef JORV_QUADEC_H
#define JORV_QUADEC_H

#include "jorv_videoDecoder.h"
#include "trlx.h"

/* TRLX_SOK, TRLX_EALLOC (no driver lock) or the registration's status. */
Int32 Jorv_quadecInit(void);

#endif
