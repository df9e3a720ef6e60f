/*
 * Video input port parsers (VIP0 and VIP1, ports A and B).
 */
#ifndef JORVHAL_VIP_H
#define JORVHAL_VIP_H

#include "tarnos/tarnos_std.h"
#include "hal/regs/jorvhal_jorvRegs.h"
#include "jorv_params.h"

/* Host-visible parser settings (capture create and control records). */
#ifndef JORV_VIP_RECORDS_DEFINED
#define JORV_VIP_RECORDS_DEFINED
enum Jorv_VipCtrlChanSel {
    JORV_VIP_CTRL_CHAN_SEL_7_0 = 0, JORV_VIP_CTRL_CHAN_SEL_15_8 = 1, JORV_VIP_CTRL_CHAN_SEL_23_16 = 2,
    JORV_VIP_CTRL_CHAN_DONT_CARE = -1
};
enum Jorv_VipAncChSel8b {
    JORV_VIP_ANC_CH_SEL_8B_LUMA_SIDE = 0, JORV_VIP_ANC_CH_SEL_8B_CHROMA_SIDE = 1, JORV_VIP_ANC_CH_SEL_DONT_CARE = -1
};
enum Jorv_VipPixClkEdgePol {
    JORV_VIP_PIX_CLK_EDGE_POL_RISING = 0, JORV_VIP_PIX_CLK_EDGE_POL_FALLING = 1,
    JORV_VIP_PIX_CLK_EDGE_POL_DONT_CARE = -1
};
enum Jorv_VipLineCaptureStyle {
    JORV_VIP_LINE_CAPTURE_STYLE_HSYNC = 0, JORV_VIP_LINE_CAPTURE_STYLE_ACTVID = 1,
    JORV_VIP_LINE_CAPTURE_STYLE_DONT_CARE = -1
};
enum Jorv_VipFidDetectMode {
    JORV_VIP_FID_DETECT_MODE_PIN = 0, JORV_VIP_FID_DETECT_MODE_VSYNC = 1, JORV_VIP_FID_DETECT_MODE_DONT_CARE = -1
};
enum Jorv_VipPolarity { JORV_VIP_POLARITY_LOW = 0, JORV_VIP_POLARITY_HIGH = 1, JORV_VIP_POLARITY_DONT_CARE = -1 };

struct Jorv_VipConfig {
    UInt32 clipActive;
    UInt32 clipBlank;
};
struct Jorv_VipDiscreteConfig {
    UInt32 fidSkewPostCnt;
    UInt32 fidSkewPreCnt;
    UInt32 lineCaptureStyle;
    UInt32 fidDetectMode;
    UInt32 actvidPol;
    UInt32 vsyncPol;
    UInt32 hsyncPol;
};
struct Jorv_VipEmbConfig {
    UInt32 errCorrEnable;
    UInt32 srcNumPos;
    UInt32 isMaxChan3Bits;
};
#endif

enum JorvHal_VipInst { JORVHAL_VIP_INST_0 = 0, JORVHAL_VIP_INST_1 = 1, JORVHAL_VIP_INST_MAX = 2 };
enum JorvHal_VipPort { JORVHAL_VIP_PORT_A = 0, JORVHAL_VIP_PORT_B = 1, JORVHAL_VIP_PORT_MAX = 2 };
enum JorvHal_VipIntfMode { JORVHAL_VIP_INTF_MODE_24B = 0, JORVHAL_VIP_INTF_MODE_16B = 1, JORVHAL_VIP_INTF_MODE_8B = 2 };
enum JorvHal_VipSyncType {
    JORVHAL_VIP_SYNC_TYPE_EMB_SINGLE_422_YUV = 0, JORVHAL_VIP_SYNC_TYPE_EMB_2X_422_YUV = 1,
    JORVHAL_VIP_SYNC_TYPE_EMB_4X_422_YUV = 2, JORVHAL_VIP_SYNC_TYPE_EMB_LINE_YUV = 3,
    JORVHAL_VIP_SYNC_TYPE_DIS_SINGLE_YUV = 4, JORVHAL_VIP_SYNC_TYPE_EMB_SINGLE_RGB_OR_444_YUV = 5,
    JORVHAL_VIP_SYNC_TYPE_DIS_SINGLE_24B_RGB = 10
};

struct JorvHal_VipConfig {
    Jorv_VipConfig vipConfig;
    UInt32 intfMode;
};
struct JorvHal_VipPortConfig {
    UInt32 syncType;
    UInt32 ctrlChanSel;
    UInt32 ancChSel8b;
    UInt32 pixClkEdgePol;
    Jorv_VipDiscreteConfig disConfig;
    Jorv_VipEmbConfig embConfig;
    UInt32 invertFidPol;
    UInt32 enablePort;
    UInt32 clrAsyncFifoRd;
    UInt32 clrAsyncFifoWr;
    UInt32 discreteBasicMode;
};

/* Active-video crop of a parser port. */
struct JorvHal_VipCropConfig {
    UInt32 channelNum;      /* 0..15 */
    UInt32 vipCropEnable;   /* crop on only when exactly 1 */
    Jorv_CropConfig vipCropCfg;
};

/* One entry per port object, in the order VIP0 A, VIP0 B, VIP1 A, VIP1 B. */
struct JorvHal_VipInstParams {
    UInt32 baseAddress;
};
#define JORVHAL_VIP_NUM_PORT_OBJ (4u)

struct JorvHal_VipInfo {
    UInt8 instId;
    UInt8 portId;
    UInt32 openCnt;
    UInt32 regs;               /* parser register block address */
    UInt32 virtRegOffset[1];
    UInt32 *regOffset[1];
    UInt32 regOvlySize;
};
typedef JorvHal_VipInfo *JorvHal_VipHandle;

/* instPrms NULL: the built-in table of the four port objects. Every port
 * starts closed; there is no de-initialisation: once its handles are closed
 * the module holds nothing. */
Int32 JorvHal_vipInit(UInt32 numInst, const JorvHal_VipInstParams *instPrms);
JorvHal_VipHandle JorvHal_vipOpen(JorvHal_VipInst instId, JorvHal_VipPort portId);
Int32 JorvHal_vipClose(JorvHal_VipHandle handle);
Int32 JorvHal_vipSetVipConfig(JorvHal_VipInst vipInst, const JorvHal_VipConfig *vipConfig);
Int32 JorvHal_vipSetPortConfig(JorvHal_VipHandle handle, const JorvHal_VipPortConfig *portConfig);
Int32 JorvHal_vipInstPortEnable(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId, UInt32 *cfgOvlyPtr);
Int32 JorvHal_vipInstDisable(JorvHal_VipInst vipInstId);
Int32 JorvHal_vipInstResetFIFO(JorvHal_VipInst vipInstId, Bool assertReset);
Int32 JorvHal_vipInstPortIsOverflow(JorvHal_VipInst vipInstId, volatile UInt32 *isOverflowPortA,
                                    volatile UInt32 *isOverflowPortB);
/* Register block address of a parser instance (0 for an id of 2 or more). */
UInt32 JorvHal_vipGetRegBase(JorvHal_VipInst vipInstId);
/* A one-register overlay of a port's register (PORT_A or PORT_B): its header
 * into configOvlyPtr, its size in bytes into *ovlySize; the value word is
 * JorvHal_vipInstPortEnable's. TRLX_EBADARGS, and nothing written, for a
 * parser or port the subsystem does not have. */
Int32 JorvHal_vipCreatePortConfigOvly(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId, Ptr configOvlyPtr,
                                      UInt32 *ovlySize);

/* The port's enable bit and its reset bit, each one read-modify-write of the
 * port register that changes only that bit. TRLX_EBADARGS for no handle. */
Int32 JorvHal_vipSetPortEnable(JorvHal_VipHandle handle, UInt32 enable);
Int32 JorvHal_vipSetPortReset(JorvHal_VipHandle handle, UInt32 assertReset);
/* The port's active-video crop (ACT_X then ACT_Y), and read back.
 * TRLX_EOUT_OF_RANGE, and nothing written, for a channel above 15 or a start
 * or size above 2,047 (the registers' fields); TRLX_EBADARGS for no handle
 * or no record. */
Int32 JorvHal_vipSetCropConfig(JorvHal_VipHandle handle, const JorvHal_VipCropConfig *cropCfg);
Int32 JorvHal_vipGetCropConfig(JorvHal_VipHandle handle, JorvHal_VipCropConfig *cropCfg);

/* A port's completion status (FIQ_STATUS): 1 while it is set, 0 otherwise
 * (and for a parser or port the subsystem does not have). */
UInt32 JorvHal_vipPortIsComplete(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId);
/* Clears it: its FIQ_CLEAR bit set and cleared again, each one
 * read-modify-write. TRLX_EBADARGS, and nothing written, for a parser or
 * port the subsystem does not have. */
Int32 JorvHal_vipPortClearComplete(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId);
/* What a port received of the current field: its field id, and its width
 * and height (one read of the size register). 0 for a parser or port the
 * subsystem does not have (and TRLX_EBADARGS from the size). */
UInt32 JorvHal_vipReadSrcFid(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId);
Int32 JorvHal_vipReadSrcSize(JorvHal_VipInst vipInstId, JorvHal_VipPort vipPortId, UInt32 *width, UInt32 *height);
/* FIQ_STATUS of a parser, for the statistics print; its address into
 * *regAddr when regAddr is non-NULL. 0 (and address 0) for an id of 2 or
 * more. */
UInt32 JorvHal_vipReadFiqStatus(JorvHal_VipInst vipInstId, UInt32 *regAddr = NULL);

#endif
