/*
 * Platform (driver id 0x600, the video PLL driver): public records, command
 * codes and the platform's identification values.
 *
 * The host opens the driver with TRLX_create(JORV_DRVID_PLATFORM, ...) and
 * sets or reads the video PLL clocks with the commands below. The platform
 * id and the SoC revision (jorv_platformIds.h) come from
 * Jorv_platformGetId() and Jorv_platformGetCpuRev(); components below the
 * platform (hardware modules, external devices) get them in their init
 * records instead.
 *
 * Records are argument blocks of the host command protocol: 32-bit fields,
 * little-endian, in the order given.
 */
#ifndef JORV_PLATFORM_H
#define JORV_PLATFORM_H

#include <stddef.h>

#include "jorv_platformIds.h"
#include "trlx.h"

/* ------------------------------------------------------------------------ */
/* Device initialisation parameters                                         */
/* ------------------------------------------------------------------------ */

typedef struct {
    UInt32 isI2cInitReq;    /* 1: open the I2C bus, detect the board, initialise its device drivers */
    UInt32 isI2cProbingReq; /* 1: also probe and report every address of the bus */
} Jorv_PlatformDeviceInitParams;

static_assert(sizeof(Jorv_PlatformDeviceInitParams) == 8, "Jorv_PlatformDeviceInitParams layout");
static_assert(offsetof(Jorv_PlatformDeviceInitParams, isI2cProbingReq) == 4,
              "Jorv_PlatformDeviceInitParams layout");

/* ------------------------------------------------------------------------ */
/* Video PLL driver: commands and records                                    */
/* ------------------------------------------------------------------------ */

#define JORV_PLATFORM_CMD_SET_VIDEO_PLL (JORV_PLATFORM_CMD_BASE + 0x0000U)
#define JORV_PLATFORM_CMD_GET_VIDEO_PLL (JORV_PLATFORM_CMD_BASE + 0x0001U)
#define JORV_PLATFORM_CMD_GET_PLATFORM_ID (JORV_PLATFORM_CMD_BASE + 0x0002U)
static_assert(JORV_PLATFORM_CMD_SET_VIDEO_PLL == 0x10080000U, "platform command codes");
static_assert(JORV_PLATFORM_CMD_GET_PLATFORM_ID == 0x10080002U, "platform command codes");

/* The PLL output a request names. */
typedef enum : UInt32 {
    JORV_SYSTEM_VPLL_OUTPUT_VENC_RF = 0,
    JORV_SYSTEM_VPLL_OUTPUT_VENC_D = 1,
    JORV_SYSTEM_VPLL_OUTPUT_VENC_A = 2,
    JORV_SYSTEM_VPLL_OUTPUT_HDMI = 3, /* shares the VENC_A PLL */
    JORV_SYSTEM_VPLL_OUTPUT_MAX_VENC = 4
} Jorv_VPllOutputClk;

/* Argument of JORV_PLATFORM_CMD_SET_VIDEO_PLL / _GET_VIDEO_PLL (8 bytes). */
typedef struct {
    UInt32 outputVenc; /* Jorv_VPllOutputClk */
    UInt32 outputClk;  /* kHz */
} Jorv_SystemVPllClk;

static_assert(sizeof(Jorv_SystemVPllClk) == 8, "Jorv_SystemVPllClk layout");
static_assert(offsetof(Jorv_SystemVPllClk, outputVenc) == 0, "Jorv_SystemVPllClk layout");
static_assert(offsetof(Jorv_SystemVPllClk, outputClk) == 4, "Jorv_SystemVPllClk layout");

/* ------------------------------------------------------------------------ */
/* Functions                                                                */
/* ------------------------------------------------------------------------ */

/* Start-up, before TRLX_init: platform state, interrupt multiplexer, the
 * subsystem PLL, the subsystem and I2C clocks, the SoC revision.
 * 0, or TRLX_ETIMEOUT when the I2C clock does not come up. */
Int32 Jorv_platformInit(void);

/* Start-up, after TRLX_init: registers the video PLL driver, sets its default
 * rates and runs the board's device initialisation. initPrms NULL means
 * {1, 1}. Returns the OR of the steps' statuses (0: all succeeded). */
Int32 Jorv_platformDeviceInit(const Jorv_PlatformDeviceInitParams *initPrms);

/* Set once at start-up, read freely afterwards (no lock). */
Jorv_PlatformId Jorv_platformGetId(void);
Jorv_PlatformCpuRev Jorv_platformGetCpuRev(void);

/* The board the SoC sits on: detected on the first call, then remembered. */
Jorv_PlatformBoardId Jorv_platformGetBoardId(void);

/* The SoC revision read from the hardware (the subsystem initialisation
 * reads it again to choose the VPDMA microcode). */
Jorv_PlatformCpuRev Jorv_platformZERBGetCpuRev(void);

/* The control module's video encoder register, written by the subsystem
 * initialisation before it opens the SD encoder. */
void Jorv_platformZERBSetSdVencCtrl(void);

/* ------------------------------------------------------------------------ */
/* Host-record sizes (checked whole by the proxy)                            */
/* ------------------------------------------------------------------------ */

inline constexpr TRLX_CmdRecordSizes JORV_PLATFORM_CMD_RECORD_SIZES[] = {
    {JORV_PLATFORM_CMD_SET_VIDEO_PLL, sizeof(Jorv_SystemVPllClk), 0U},
    {JORV_PLATFORM_CMD_GET_VIDEO_PLL, sizeof(Jorv_SystemVPllClk), 0U},
    {JORV_PLATFORM_CMD_GET_PLATFORM_ID, sizeof(UInt32), 0U},
};
inline constexpr TRLX_FamilyRecordSizes JORV_PLATFORM_RECORD_SIZES =
    TRLX_familyRecordSizes(JORV_PLATFORM_CMD_RECORD_SIZES);

#endif
