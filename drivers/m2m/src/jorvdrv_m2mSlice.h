/*
 * Slice (sub-frame) computations of a memory-to-memory channel: which
 * source lines a band of a frame fetches, how many target lines they yield,
 * where the band lies in both frames and the vertical scaler's phase at its
 * first target line. Polyphase (16.16 row accumulator) and running average
 * (10-bit accumulator); 4:2:0 semi-planar input fetches extra chroma lines.
 *
 * Per slice: init (slice 0 only), calc, the driver programs the band, then
 * postProc prepares the next slice.
 */
#ifndef JORVDRV_M2MSLICE_H
#define JORVDRV_M2MSLICE_H

#include "drivers/m2m/src/jorvdrv_m2mSc.h"

void jorvMdrvScSubFrameInitInfo(JorvMdrv_SubFrameChInst *slcData);
void jorvMdrvScSubFrameCalcInfo(JorvMdrv_SubFrameChInst *slcData);
void jorvMdrvScSubFrameCalcPostProcInfo(JorvMdrv_SubFrameChInst *slcData);
/* The scaler's band: frame addresses moved to the slice and the four
 * run-time records (all present) describing it. */
void jorvMdrvScSubFrameUpdtBufAddrAndRtPrms(const JorvMdrv_SubFrameChInst *slcData, TRLX_Frame *inFrm,
                                            TRLX_Frame *outFrm, Jorv_M2mScRtParams *rtParams, UInt32 inMemType,
                                            UInt32 outMemType);

#endif
