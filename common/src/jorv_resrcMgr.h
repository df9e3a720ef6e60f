/*
 * Resource manager: first come, first served allocation of the shared
 * hardware (named paths, muxes, blenders and VIP parts, the eight VPDMA
 * lists, the free VPDMA channels, the list manager's field-id slots and the
 * VPDMA send interrupts). One semaphore serialises every allocation and
 * release; none runs in interrupt context.
 */
#ifndef JORV_RESRCMGR_H
#define JORV_RESRCMGR_H

#include <stddef.h>

#include "tarnos/tarnos.h"
#include "tarnos/tarnos_std.h"

typedef enum {
    JRM_RESOURCE_INVALID = 0,
    JRM_RESOURCE_PRI_VIDEO_PATH = 1,
    JRM_RESOURCE_AUX_VIDEO_PATH = 2,
    JRM_RESOURCE_BP0_PATH = 3,
    JRM_RESOURCE_BP1_PATH = 4,
    JRM_RESOURCE_GRPX0_PATH = 5,
    JRM_RESOURCE_GRPX1_PATH = 6,
    JRM_RESOURCE_GRPX2_PATH = 7,
    JRM_RESOURCE_WB0_PATH = 8,
    JRM_RESOURCE_WB1_PATH = 9,
    JRM_RESOURCE_SC5_WB2_PATH = 10,
    JRM_RESOURCE_SEC0_PATH = 11,
    JRM_RESOURCE_SEC1_PATH = 12,
    JRM_RESOURCE_NF0 = 13,
    JRM_RESOURCE_VBI_HD_PATH = 14,
    JRM_RESOURCE_VBI_SD_PATH = 15,
    JRM_RESOURCE_HD0_PATH = 16,
    JRM_RESOURCE_HD1_PATH = 17,
    JRM_RESOURCE_SD_PATH = 18,
    JRM_RESOURCE_HDCOMP_MUX = 19,
    JRM_RESOURCE_SD_MUX = 20,
    JRM_RESOURCE_CIG = 21,
    JRM_RESOURCE_HDMI_BLEND = 22,
    JRM_RESOURCE_HDCOMP_BLEND = 23,
    JRM_RESOURCE_DVO2_BLEND = 24,
    JRM_RESOURCE_SD_BLEND = 25,
    JRM_RESOURCE_VIP0_PARSER_PORT_A = 26,
    JRM_RESOURCE_VIP0_PARSER_PORT_A_ANC = 27,
    JRM_RESOURCE_VIP0_PARSER_PORT_B = 28,
    JRM_RESOURCE_VIP0_PARSER_PORT_B_ANC = 29,
    JRM_RESOURCE_VIP0_SEC_PATH = 30,
    JRM_RESOURCE_VIP0_COMP_RGB = 31,
    JRM_RESOURCE_VIP0_CSC = 32,
    JRM_RESOURCE_VIP0_SC = 33,
    JRM_RESOURCE_VIP0_CHR_DS_0 = 34,
    JRM_RESOURCE_VIP0_CHR_DS_1 = 35,
    JRM_RESOURCE_VIP0_Y_UP = 36,
    JRM_RESOURCE_VIP0_UV_UP = 37,
    JRM_RESOURCE_VIP0_Y_LOW = 38,
    JRM_RESOURCE_VIP0_UV_LOW = 39,
    JRM_RESOURCE_VIP1_PARSER_PORT_A = 40,
    JRM_RESOURCE_VIP1_PARSER_PORT_A_ANC = 41,
    JRM_RESOURCE_VIP1_PARSER_PORT_B = 42,
    JRM_RESOURCE_VIP1_PARSER_PORT_B_ANC = 43,
    JRM_RESOURCE_VIP1_SEC_PATH = 44,
    JRM_RESOURCE_VIP1_COMP_RGB = 45,
    JRM_RESOURCE_VIP1_CSC = 46,
    JRM_RESOURCE_VIP1_SC = 47,
    JRM_RESOURCE_VIP1_CHR_DS_0 = 48,
    JRM_RESOURCE_VIP1_CHR_DS_1 = 49,
    JRM_RESOURCE_VIP1_Y_UP = 50,
    JRM_RESOURCE_VIP1_UV_UP = 51,
    JRM_RESOURCE_VIP1_Y_LOW = 52,
    JRM_RESOURCE_VIP1_UV_LOW = 53,
    JRM_RESOURCE_SEC0_MUX = 54,
    JRM_RESOURCE_SEC1_MUX = 55,
    JRM_RESOURCE_MAX = 56
} Jrm_Resource;

typedef enum {
    JRM_LIST_TYPE_CAPTURE = 0,
    JRM_LIST_TYPE_DISPLAY = 1,
    JRM_LIST_TYPE_M2M = 2
} Jrm_ListType;

enum {
    JRM_NUM_VPDMA_LISTS = 8,
    JRM_NUM_FREE_CHANNELS = 63,
    JRM_FREE_CHANNEL_START = 193,   /* free channels are 193 .. 255 */
    JRM_NUM_LM_FID = 3,
    JRM_NUM_SEND_INTR = 16
};

/* Flags: TRUE (1) taken, FALSE (0) free. */
typedef struct {
    UInt32 resource[JRM_RESOURCE_MAX];
    UInt32 vpdmaList[JRM_NUM_VPDMA_LISTS];
    UInt32 vpdmaFreeChanFlag[JRM_NUM_FREE_CHANNELS];
    UInt32 vpdmaFreeLmFidFlag[JRM_NUM_LM_FID];
    UInt32 vpdmaFreeSiFlag[JRM_NUM_SEND_INTR];
    UInt32 cntFreeSi;
    UInt32 cntFreeChannels;
    Semaphore_Handle semHandle;
} Jrm_Info;

static_assert(offsetof(Jrm_Info, vpdmaList) == 56 * 4, "resource table layout");
static_assert(offsetof(Jrm_Info, vpdmaFreeChanFlag) == 64 * 4, "resource table layout");
static_assert(offsetof(Jrm_Info, vpdmaFreeLmFidFlag) == 127 * 4, "resource table layout");
static_assert(offsetof(Jrm_Info, vpdmaFreeSiFlag) == 130 * 4, "resource table layout");
static_assert(offsetof(Jrm_Info, cntFreeSi) == 146 * 4, "resource table layout");
static_assert(sizeof(Jrm_Info) == 149 * 4, "resource table layout");

extern Jrm_Info JrmInfo;

/* 0, or -1 when the lock cannot be created. */
Int32 Jrm_init(Ptr arg);
/* 0; -1 (after naming each one) when named resources are still held. The
 * lock is deleted in both cases. */
Int32 Jrm_deInit(void);

/* 0, or -6 (TRLX_EALLOC) when taken or out of range. */
Int32 Jrm_allocResource(Jrm_Resource resource);
/* 0, or -1 when not taken or out of range. */
Int32 Jrm_releaseResource(Jrm_Resource resource);

Int32 Jrm_allocList(UInt8 *listNum, Jrm_ListType listType);
Int32 Jrm_releaseList(UInt8 listNum);

/* All or nothing: the lowest free channel numbers, ascending. */
Int32 Jrm_allocFreeChannel(UInt32 *channels, UInt32 numChannels);
Int32 Jrm_releaseFreeChannel(const UInt32 *channels, UInt32 numChannels);

Int32 Jrm_allocLmFid(UInt32 *lmFidNum);
Int32 Jrm_releaseLmFid(UInt32 lmFidNum);

/* All or nothing: the lowest free send-interrupt numbers, ascending. */
Int32 Jrm_allocSendIntr(UInt32 *si, UInt32 numSendIntr);
Int32 Jrm_releaseSendIntr(const UInt32 *si, UInt32 numSendIntr);

#endif
