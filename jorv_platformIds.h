/*
 * The platform's identification values: platform id, board id, SoC and board
 * revisions. A record header of their own, so that components below the
 * platform (the hardware modules, the external devices) can compare the
 * values their init records carry without seeing the platform's functions
 * (jorv_platform.h).
 */
#ifndef JORV_PLATFORM_IDS_H
#define JORV_PLATFORM_IDS_H

#include "tarnos/tarnos_std.h"

/* ------------------------------------------------------------------------ */
/* Identification values (other components and the host compare them)       */
/* ------------------------------------------------------------------------ */

typedef enum : UInt32 {
    JORV_PLATFORM_ID_UNKNOWN = 0,
    JORV_PLATFORM_ID_EVM_ZERA = 1, /* evaluation board of the other SoC generation */
    JORV_PLATFORM_ID_SIM_ZERA = 2,
    JORV_PLATFORM_ID_EVM_ZERB = 3,
    JORV_PLATFORM_ID_SIM_ZERB = 4,
    JORV_PLATFORM_ID_MAX = 5
} Jorv_PlatformId;

typedef enum : UInt32 {
    JORV_PLATFORM_BOARD_UNKNOWN = 0,
    JORV_PLATFORM_BOARD_VS = 1,      /* four-channel decoders, HDMI transmitter */
    JORV_PLATFORM_BOARD_VC = 2,      /* digitizer, HDMI receiver and transmitter, filter card */
    JORV_PLATFORM_BOARD_CATALOG = 3, /* digitizer, video filter behind an I/O expander */
    JORV_PLATFORM_BOARD_CUSTOM = 4,
    JORV_PLATFORM_BOARD_MAX = 5      /* also: not detected yet */
} Jorv_PlatformBoardId;

typedef enum : UInt32 {
    JORV_PLATFORM_CPU_REV_1_0 = 0,
    JORV_PLATFORM_CPU_REV_1_1 = 1,
    JORV_PLATFORM_CPU_REV_2_0 = 2,
    JORV_PLATFORM_CPU_REV_2_1 = 3,
    JORV_PLATFORM_CPU_REV_UNKNOWN = 4,
    JORV_PLATFORM_CPU_REV_MAX = 5
} Jorv_PlatformCpuRev;

typedef enum : UInt32 {
    JORV_PLATFORM_BOARD_REV_UNKNOWN = 0,
    JORV_PLATFORM_BOARD_REV_A = 1,
    JORV_PLATFORM_BOARD_REV_B = 2,
    JORV_PLATFORM_BOARD_REV_C = 3,
    JORV_PLATFORM_BOARD_REV_MAX = 4
} Jorv_PlatformBoardRev;

static_assert(sizeof(Jorv_PlatformId) == 4 && sizeof(Jorv_PlatformBoardId) == 4 &&
                  sizeof(Jorv_PlatformCpuRev) == 4 && sizeof(Jorv_PlatformBoardRev) == 4,
              "platform enumerations are 32-bit values");

#endif
