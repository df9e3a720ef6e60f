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

#include "jorv_m2mSc.h"
#include "tarnos/tarnos_std.h"
#include "trlx.h"

/* A channel's slice state. */
typedef struct {
    UInt32 subFrameMdEnable;
    UInt16 slcSz;
    UInt16 noOfSlcs;
    UInt32 srcFrmH;
    UInt32 tarFrmH;
    UInt32 srcFrmW;
    UInt32 tarFrmW;
    UInt16 subFrameNum;
    UInt16 slcLnsAvailable;
    UInt16 srcH;
    UInt16 tarH;
    UInt16 srcBufOffset;
    UInt16 tarBufOffset;
    UInt16 rowOffset;
    UInt32 filtType;            /* 0 polyphase, 1 running average */
    UInt32 dataFmt;             /* the input TRLX_DataFormat */
    UInt16 chrUsLnMemSlcTop;
    UInt16 chrUsLnMemSlcBtm;
    UInt16 scCropLnsTop;
    UInt16 scCropLnsBtm;
    Int32 rowAccIncr;
    Int32 rowAccOffset;
    Int32 rowAccOffsetB;
    Int32 rowAcc;
    UInt32 ravScFactor;
    Int32 ravRowAccInit;
    Int32 ravRowAccInitB;
    UInt16 ravMaxSrcHtPerSlc;
    UInt32 numOutLines;         /* target lines written since slice 0 (the answer) */
} JorvMdrv_SubFrameChInst;

void jorvMdrvScSubFrameInitInfo(JorvMdrv_SubFrameChInst *slcData);
void jorvMdrvScSubFrameCalcInfo(JorvMdrv_SubFrameChInst *slcData);
void jorvMdrvScSubFrameCalcPostProcInfo(JorvMdrv_SubFrameChInst *slcData);
/* The scaler's band: frame addresses moved to the slice and the four
 * run-time records (all present) describing it. */
void jorvMdrvScSubFrameUpdtBufAddrAndRtPrms(const JorvMdrv_SubFrameChInst *slcData, TRLX_Frame *inFrm,
                                            TRLX_Frame *outFrm, Jorv_M2mScRtParams *rtParams, UInt32 inMemType,
                                            UInt32 outMemType);

#endif
