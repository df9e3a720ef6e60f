/*
 * Buffer checks of the memory-to-memory drivers: a frame's planes as the
 * hardware reads or writes them, for the format of the path that uses it
 * (each plane by the shared host-memory plane check).
 */
#ifndef JORVDRV_M2MFRAMECHECK_H
#define JORVDRV_M2MFRAMECHECK_H

#include "trlx.h"
#include "jorv_params.h"

/* Planes the format keeps in memory: 2 for semi-planar formats, else 1. */
UInt32 JorvMdrv_planesOf(UInt32 dataFormat);

/* The bytes the hardware moves of one line of a plane of the format, width
 * pixels wide (semi-planar: a byte a pixel in each plane). */
UInt32 JorvMdrv_lineBytes(UInt32 dataFormat, UInt32 plane, UInt32 width);

/* Every plane the format keeps has a pitch that holds its line: lines one
 * pitch apart never overlap. */
Bool JorvMdrv_pitchesHoldLines(const TRLX_Format &fmt);
/* The same for a format's data format with other pitches and width (a
 * run-time frame record's), without building the format. */
Bool JorvMdrv_pitchesHoldWidth(UInt32 dataFormat, const UInt32 *pitch, UInt32 width);

/* Each plane of the frame's first row 16-byte aligned and whole in host
 * memory for the format (pitch x lines; the chroma plane of 4:2:0 has
 * half the lines, that of 4:2:2 all of them). */
Bool JorvMdrv_frameAddrsOk(const TRLX_Frame *f, const TRLX_Format &fmt);

/* The format a core programs for a picture: the one it holds, with the
 * size and pitches of run-time frame parameters given now (NULL: none). */
TRLX_Format JorvMdrv_formatWithRt(const TRLX_Format &held, const Jorv_FrameParams *rt);

/* A slice's band (the frame moved to it, with the frame record that
 * describes it) lies inside the frame as given (its first row's plane
 * addresses, its format), in every plane the format keeps. */
Bool JorvMdrv_bandInside(const TRLX_Frame &band, const Jorv_FrameParams &bandPrms, const Ptr whole[2],
                         const TRLX_Format &fmt);

#endif
