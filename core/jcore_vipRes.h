/*
 * VIP resource allocator: the records of a VIP path request and of its
 * result, shared by the capture driver and the VIP path core.
 *
 * Each VIP is cut into 14 sub-blocks. A requester names an input source and
 * up to four output formats; the allocator takes the sub-blocks that carry
 * them (exclusively, or shared between requests of one drvId), records the
 * multiplexer settings that join them and the VPDMA channels that write
 * each output in the requester's path object. Nothing is written to the
 * hardware while a path is allocated.
 */
#ifndef JCORE_VIP_RES_H
#define JCORE_VIP_RES_H

#include "hal/types/jorvhal.h"
#include "hal/src/jorvhal_csc.h"
#include "hal/src/jorvhal_sc.h"
#include "hal/src/jorvhal_vip.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos_std.h"

/* Sub-blocks of one VIP; also the index of every per-VIP table. */
typedef enum {
    JCORE_VIP_RES_PARSER_PORT_A = 0,
    JCORE_VIP_RES_PARSER_PORT_A_ANC = 1,
    JCORE_VIP_RES_PARSER_PORT_B = 2,
    JCORE_VIP_RES_PARSER_PORT_B_ANC = 3,
    JCORE_VIP_RES_SEC_422 = 4,
    JCORE_VIP_RES_COMP_RGB = 5,
    JCORE_VIP_RES_CSC = 6,
    JCORE_VIP_RES_SC = 7,
    JCORE_VIP_RES_CHR_DS_0 = 8,
    JCORE_VIP_RES_CHR_DS_1 = 9,
    JCORE_VIP_RES_Y_UP = 10,
    JCORE_VIP_RES_UV_UP = 11,
    JCORE_VIP_RES_Y_LOW = 12,
    JCORE_VIP_RES_UV_LOW = 13,
    JCORE_VIP_RES_MAX = 14
} Jcore_VipRes;

typedef enum {
    JCORE_VIP_RES_ALLOC_EXCLUSIVE = 0,
    JCORE_VIP_RES_ALLOC_SHARED = 1
} Jcore_VipResAllocMode;

typedef enum : Int8 {
    JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_8_BIT = 0,
    JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_16_BIT = 1,
    JCORE_VIP_IN_SRC_PARSER_PORT_B_YUV422_8_BIT = 2,
    JCORE_VIP_IN_SRC_SEC_YUV422_16_BIT = 3,
    JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_8_BIT_MULTI_CH = 4,
    JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV422_16_BIT_MULTI_CH = 5,
    JCORE_VIP_IN_SRC_PARSER_PORT_B_YUV422_8_BIT_MULTI_CH = 6,
    JCORE_VIP_IN_SRC_PARSER_PORT_A_RGB888_24_BIT = 7,
    JCORE_VIP_IN_SRC_COMP_RGB888_24_BIT = 8,
    JCORE_VIP_IN_SRC_PARSER_PORT_A_YUV444_24_BIT = 9,
    JCORE_VIP_IN_SRC_INVALID = -1
} Jcore_VipInSrc;

typedef enum {
    JCORE_VIP_OUT_FORMAT_RGB888 = 0,
    JCORE_VIP_OUT_FORMAT_YUV444 = 1,
    JCORE_VIP_OUT_FORMAT_YUV422 = 2,
    JCORE_VIP_OUT_FORMAT_YUV420 = 3,
    JCORE_VIP_OUT_FORMAT_ANC = 4,
    JCORE_VIP_OUT_FORMAT_YUV422SP_UV = 5,
    JCORE_VIP_OUT_FORMAT_MAX = 6
} Jcore_VipOutFormat;

enum {
    JCORE_VIP_RES_NUM_VIP = 2,
    JCORE_VIP_RES_NUM_PORT = 2,
    JCORE_VIP_RES_MAX_OUT_PARAMS = 4,
    JCORE_VIP_RES_MAX_VPDMA_CH = 2,
    /* Every VIP1 channel is the VIP0 channel of the same name plus this. */
    JCORE_VIP_RES_VIP_CH_STRIDE = 70
};

typedef struct {
    UInt32 format;      /* Jcore_VipOutFormat */
    UInt32 scEnable;    /* the output passes through the scaler */
} Jcore_VipOutParams;

typedef struct {
    const Char *drvName;    /* stored by pointer: must outlive the path */
    UInt32 openMode;        /* Jcore_VipResAllocMode */
    UInt32 drvId;           /* shared sub-blocks are shared within one drvId */
    Int16 vipInstId;        /* 0 or 1 */
    Jcore_VipInSrc inSrc;
    UInt16 numOutParams;    /* at most JCORE_VIP_RES_MAX_OUT_PARAMS */
    Jcore_VipOutParams outParams[JCORE_VIP_RES_MAX_OUT_PARAMS];
} Jcore_VipResAllocParams;

/* One sub-block's state, in the global table and in each path object. */
typedef struct {
    const Char *drvName;    /* "NONE" when free */
    UInt16 resId;           /* its own index, never changes */
    UInt32 isAlloc;
    UInt32 isShared;
    Int16 allocCnt;
    UInt32 drvId;           /* 0xFFFFFFFF when free */
} Jcore_VipResEntry;

typedef struct {
    JorvHal_VipHandle vipHalHandle;  /* the parser port the video enters by */
    JorvHal_Handle scHalHandle;      /* NULL unless the path holds the scaler */
    JorvHal_Handle cscHalHandle;     /* NULL unless the path holds the converter */
} Jcore_VipResInfo;

/* Multiplexer settings; -1 leaves that multiplexer alone. The field order
 * is not the order the multiplexers are programmed in. */
typedef struct {
    Int16 cscSrc;           /* JorvHal_JorvVipCscMuxSrc */
    Int16 scSrc;            /* JorvHal_JorvVipScMuxSrc */
    Int16 chrDsSrc[2];      /* JorvHal_JorvVipChrdsMuxSrc */
    Int16 rgbSrc;           /* JorvHal_JorvVipRgbMuxSrc */
    Int16 chrDsBypass[2];
    Int16 rgbOutHiSel;
    Int16 rgbOutLoSel;
    Int16 multiChSel;
} Jcore_VipMuxInfo;

typedef struct {
    UInt32 isMultiCh;
    UInt16 vpdmaChNum;      /* 1 or 2; 0 in a reset object */
    JorvHal_VpdmaChannel vpdmaChId[JCORE_VIP_RES_MAX_VPDMA_CH];
    JorvHal_VpdmaChanDT vpdmaChDataType[JCORE_VIP_RES_MAX_VPDMA_CH];
} Jcore_VipVpdmaInfo;

/* One path, owned by its requester. An entry of resTable with isAlloc set
 * is a sub-block the path holds and must give back. */
typedef struct {
    Jcore_VipResAllocParams resParams;
    Jcore_VipResEntry resTable[JCORE_VIP_RES_MAX];
    Jcore_VipResInfo resInfo;
    Jcore_VipMuxInfo muxInfo;
    Jcore_VipVpdmaInfo vpdmaInfo[JCORE_VIP_RES_MAX_OUT_PARAMS];
    Jorv_CscConfig cscConfig;
} Jcore_VipResObj;

/* What the allocator needs of the layer above: the scaler and converter
 * instances of each VIP, opened by the hardware layer's owner (the parser
 * ports the allocator opens itself). */
typedef struct {
    JorvHal_Handle scHandle[JCORE_VIP_RES_NUM_VIP];
    JorvHal_Handle cscHandle[JCORE_VIP_RES_NUM_VIP];
} Jcore_VipResInitParams;

/* JORV_SOK; TRLX_EBADARGS for a missing handle, TRLX_EFAIL when a parser
 * port cannot be opened, TRLX_EALLOC when the lock cannot be created; a
 * failure leaves nothing open or created. */
Int32 Jcore_vipResInit(const Jcore_VipResInitParams *initPrms);
void Jcore_vipResDeInit(void);

/* JORV_SOK with the whole path in pObj; otherwise a negative status and
 * pObj holds nothing. An object that still holds a path is refused
 * (TRLX_EFAIL) and left as it is. */
Int32 Jcore_vipResAllocPath(Jcore_VipResObj *pObj, const Jcore_VipResAllocParams *pParams);
/* Restores the path's multiplexers and gives back everything it holds;
 * JORV_SOK always. */
Int32 Jcore_vipResFreePath(Jcore_VipResObj *pObj);
Int32 Jcore_vipResUnlock(void);

/* ------------------------------------------------- putting a path in place
 * None of these takes a lock: callers serialise their work on one VIP. A
 * sub-block the path does not hold (NULL handle) or a multiplexer field of
 * -1 is passed over silently. */

/* A scaler coefficient request: the built-in sets, or the caller's block. */
typedef struct {
    UInt32 scalarId;
    UInt32 hScalingSet;     /* Jorv_ScCoeffSet */
    UInt32 vScalingSet;
    const Jorv_ScCoeff *coeffPtr;   /* NULL: the built-in sets */
} Jorv_ScCoeffParams;

/* Bytes of scaler coefficients Jcore_vipSetScCoeff copies: horizontal, then vertical. */
#define JCORE_VIP_SC_COEFF_MEM_SIZE (2048u)

/* The path's multiplexer fields in their fixed order: into the select
 * register (cfgOvlyPtr NULL) or into consecutive overlay slots laid out by
 * Jcore_vipCreateConfigOvly. 0. */
Int32 Jcore_vipSetMux(Jcore_VipResObj *pObj, Ptr cfgOvlyPtr);
/* Returns the multiplexer fields the path set to 0, where this path is the
 * last user (called by the path release with the lock held). */
void Jcore_vipRestoreMux(Jcore_VipResObj *pObj);
void Jcore_vipEnablePort(Jcore_VipResObj *pObj, UInt32 enable);
void Jcore_vipResetPort(Jcore_VipResObj *pObj, UInt32 enable);
/* Holds (enable) or releases the path's own converter, scaler and
 * down-samplers in reset; other modules' bits stay. */
void Jcore_vipResetModules(Jcore_VipResObj *pObj, UInt32 enable);
/* The scaler layer's status; 0 without a scaler. */
Int32 Jcore_vipSetScParams(Jcore_VipResObj *pObj, const JorvHal_ScConfig *scConfig);
/* Copies the scaler's horizontal and vertical coefficients (1,024 bytes
 * each) into coeffMem (JCORE_VIP_SC_COEFF_MEM_SIZE bytes); the scaler
 * layer's status, 0 without a scaler. */
Int32 Jcore_vipSetScCoeff(Jcore_VipResObj *pObj, Ptr coeffMem, const Jorv_ScCoeffParams *scCoeff);
/* 0, or TRLX_EOUT_OF_RANGE with nothing written. */
Int32 Jcore_vipSetCropCfg(Jcore_VipResObj *pObj, const JorvHal_VipCropConfig *cropCfg);
Int32 Jcore_vipGetCropCfg(Jcore_VipResObj *pObj, JorvHal_VipCropConfig *cropCfg);

/* Overlay of the path's multiplexers: 32 bytes per field set. */
UInt32 Jcore_vipGetConfigOvlySize(const Jcore_VipResObj *pObj);
/* Writes the slots' block headers; 0 or the first failing header write. */
Int32 Jcore_vipCreateConfigOvly(const Jcore_VipResObj *pObj, Ptr configOvlyPtr);

#endif
