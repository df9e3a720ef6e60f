/*
 * Display controller client interface for the display drivers (firmware
 * internal: no host record here). A driver instance registers on an input
 * node, hands over its descriptor blocks for both sets, learns the mode and
 * the compositor stages of its path, writes its run-time geometry, and
 * starts and stops at frame boundaries of the encoder its path ends at.
 *
 * Per-frame callbacks run in the display list manager's period task (above
 * every other task: a task's mask keeps them out); they must not block,
 * and from there only Dc_setRtConfig and Dc_updateDescMem may be called.
 */
#ifndef JORV_DCTRLCLIENT_H
#define JORV_DCTRLCLIENT_H

#include "drivers/display/src/jorv_dlm.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_dctrl.h"
#include "trlx.h"

struct Dc_InputNodeInfo_t;
/* The input-node record a driver registered on. */
typedef struct Dc_InputNodeInfo_t *DcClientHandle;

typedef Int32 (*Dc_ClientCbFxn)(UInt32 curSet, UInt32 timeStamp, Ptr arg);

/* The driver's registration; the controller keeps the pointer. */
typedef struct {
    Dc_ClientCbFxn cbFxn;
    Ptr arg;
    UInt32 isFbMode;
    Int32 (*started)(Ptr arg);
    Int32 (*stopped)(Ptr arg);
    /* Before the client's blocks are linked: the frame-start event of the
     * list it joins; a non-zero result fails the start. */
    Int32 (*starting)(Ptr arg, JorvHal_VpdmaFSEvent fsEvent);
} Dc_ClientInfo;

typedef JorvDlm_DescInfo Dc_DescInfo;
typedef JorvDlm_UpdateDescInfo Dc_UpdateDescInfo;

typedef struct {
    Jorv_DcModeInfo modeInfo;   /* the mode of the encoder that ends the path */
    UInt32 isMainVcompAvail;
    UInt32 isAuxVcompAvail;
    UInt32 isPipCigAvail;
} Dc_PathInfo;

typedef struct {
    UInt32 scanFormat;          /* TRLX_ScanFormat of the input */
    UInt16 inputWidth;
    UInt16 inputHeight;
    UInt16 cropStartX;
    UInt16 cropStartY;
    UInt16 cropWidth;
    UInt16 cropHeight;
    UInt16 outCropStartX;
    UInt16 outCropStartY;
} Dc_RtConfig;

typedef enum {
    DC_RTCONFIGMODULE_VCOMP = 0,
    DC_RTCONFIGMODULE_CIG = 1,
    DC_RTCONFIGMODULE_MAX = 2
} Dc_RtConfigModule;

DcClientHandle Dc_registerClient(UInt32 nodeNum, Dc_ClientInfo *clientInfo);
Int32 Dc_unRegisterClient(DcClientHandle handle);
Int32 Dc_setDescMem(DcClientHandle handle, const Dc_DescInfo *descInfo);
Int32 Dc_clrDescMem(DcClientHandle handle);
Int32 Dc_updateDescMem(DcClientHandle handle, UInt32 descSet, const Dc_UpdateDescInfo *descInfo);
Int32 Dc_getPathInfo(DcClientHandle handle, Dc_PathInfo *pathInfo);
Int32 Dc_setInputFrameSize(DcClientHandle handle, const Dc_RtConfig *rtConfig);
Int32 Dc_setRtConfig(DcClientHandle handle, UInt32 descSet, UInt32 rtConfigModule, const Dc_RtConfig *rtConfig);
/* Starts and stops wait at most ten frame periods of the encoder (at least
 * 200 ticks) for their change to reach the hardware. TRLX_ETIMEOUT: the
 * change stays with the list and completes at its next frame boundaries;
 * a timed-out start has started the client, a timed-out stop has stopped
 * it, but its blocks stay in the hardware's reach until the change has
 * completed (Dc_settleClient tells). While a change is outstanding, other
 * starts and stops first wait for it the same time and answer TRLX_EAGAIN,
 * changing nothing, when it has not completed. */
Int32 Dc_startClient(DcClientHandle handle);
Int32 Dc_stopClient(DcClientHandle handle);
/* TRLX_SOK when no start or stop of the controller is outstanding any more
 * (the blocks of a client stopped by a timed-out stop are then out of the
 * hardware's reach, and a list whose last client it stopped has been given
 * back); TRLX_EAGAIN when the outstanding change has not completed within
 * ten frame periods (wait TRUE) or at once (wait FALSE: no waiting, not
 * even for the controller's lock). */
Int32 Dc_settleClient(DcClientHandle handle, UInt32 wait);

#endif
