/*
 * Memory-to-memory deinterlacer driver: the paths of a high-quality DEI
 * core (temporal noise reduction, compressed current-field outputs and their
 * read-back) and of the application-managed context mode (the host supplies
 * the N-1 field as a second input list). Create never selects that mode and
 * both DEI core instances are of the standard kind; the request build, the
 * completion and the context controls reach these paths through the hooks
 * below.
 */
#ifndef JORVDRV_M2MDEIHQ_H
#define JORVDRV_M2MDEIHQ_H

#include "drivers/m2m/dei/src/jorvdrv_m2mDei.h"

/* TRUE where the channel's context uses the host's field buffers (a noise
 * reduction channel, or a deinterlaced channel of the application-managed
 * mode): the context information reports them and the set control checks
 * them. */
Bool jorvMdrvDeiHqUsesFldBuf(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiChObj *chObj);

/* The set control's check of the first numFld field buffers of buf: each
 * present, 16-byte aligned and whole in host memory for fldBufSize. */
Int32 jorvMdrvDeiHqCheckFldBufs(const JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiChObj *chObj,
                                const Jorv_DeiCtxBuf *buf);

/* The request build's context step for the frame frmCnt of qObj before the
 * driver-held rotation: a noise-reduction channel rotates its field buffers;
 * a deinterlaced channel of the application-managed mode rotates with the
 * request's N-1 field and hands its input field back (*done TRUE: neither
 * the driver-held rotation nor the field FIFO runs for it). */
Int32 jorvMdrvDeiHqCtxStep(JorvMdrv_DeiHandleObj *hObj, JorvMdrv_DeiChObj *chObj, const JorvMdrv_DeiQueueObj *qObj,
                           UInt32 frmCnt, Bool *done);

/* Reads the compressed sizes the hardware wrote back for the channels of a
 * finished request (first in the completion). */
void jorvMdrvDeiExtractComprSize(JorvMdrv_DeiHandleObj *hObj, const JorvMdrv_DeiQueueObj *qObj);

#endif
