/*
 * Board side of the platform: the SoC-specific device initialisation (I2C
 * bus, board detection, external device drivers) and the board id.
 *
 * The platform's device initialisation calls Jorv_platformZERBDeviceInit as
 * its last step; Jorv_platformGetBoardId (jorv_platform.h) answers the board.
 * The digitizer driver sets the board's video filter through the hook its
 * init record carries (Jorv_platformZerbSetVideoFilter).
 */
#ifndef JORV_PLATFORM_ZERB_DEVICE_H
#define JORV_PLATFORM_ZERB_DEVICE_H

#include <stddef.h>

#include "jorv_platform.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

/* The board's I2C bus of the platform and the external devices. */
#define JORV_PLATFORM_BOARD_I2C_BUS (2U)
/* I/O expanders: the VC daughter card's (revision A at 0x27, revision B at
 * 0x21) and the CATALOG board's. */
#define JORV_PLATFORM_VC_IOEXP_ADDR_REV_A (0x27U)
#define JORV_PLATFORM_VC_IOEXP_ADDR_REV_B (0x21U)
#define JORV_PLATFORM_CA_IOEXP_ADDR (0x21U)
/* The FILTRA video filter. */
#define JORV_PLATFORM_FILTRA_ADDR (0x2CU)
/* Settling time of the FILTRB mode pins. */
#define JORV_PLATFORM_FILTRB_SETTLE_TICKS (500U)

/* Daughter cards and their expanders (one instance, gZerbBoardVer). */
typedef struct {
    Jorv_PlatformBoardRev vcCard;         /* VC daughter card; unknown until detected */
    UInt32 vcIoExpAddr;                   /* its I/O expander (7-bit address) */
    Semaphore_Handle ioExpLock;           /* serialises the detection */
    Jorv_PlatformBoardRev vsCard_notused;
    Jorv_PlatformBoardRev baseBoard_notused;
    Jorv_PlatformBoardRev caCard;
    UInt32 caIoExpAddr;                   /* the CATALOG board's I/O expander */
} Jorv_BoardVersion;

static_assert(offsetof(Jorv_BoardVersion, vcCard) == 0, "Jorv_BoardVersion layout");
static_assert(offsetof(Jorv_BoardVersion, vcIoExpAddr) == 4, "Jorv_BoardVersion layout");
static_assert(offsetof(Jorv_BoardVersion, ioExpLock) == 8, "Jorv_BoardVersion layout");
static_assert(offsetof(Jorv_BoardVersion, vsCard_notused) == 12, "Jorv_BoardVersion layout");
static_assert(offsetof(Jorv_BoardVersion, baseBoard_notused) == 16, "Jorv_BoardVersion layout");
static_assert(offsetof(Jorv_BoardVersion, caCard) == 20, "Jorv_BoardVersion layout");
static_assert(offsetof(Jorv_BoardVersion, caIoExpAddr) == 24, "Jorv_BoardVersion layout");
static_assert(sizeof(Jorv_BoardVersion) == 28, "Jorv_BoardVersion layout");

extern Jorv_BoardVersion gZerbBoardVer;

/* The video filter driver's expander lock and port shadow (created by
 * Jorv_filtrFiltersInit; no operation takes or uses them). */
extern Semaphore_Handle JorvPcfPortLock;
extern UInt8 JorvPcf8575Port[2];

/* initPrms is never NULL (the platform replaces NULL by {1, 1}). */
Int32 Jorv_platformZERBDeviceInit(const Jorv_PlatformDeviceInitParams *initPrms);

/* The I2C address of a video decoder (driver id 0x400, 0x401, 0x402)
 * behind video input port vipInstId (0 to 3); 0: no such device. */
UInt8 Jorv_platformZERBGetVidDecI2cAddr(UInt32 vidDecId, UInt32 vipInstId);

/* Video filters for a standard: FILTRA at 0x2C on bus i2cInstId, FILTRB
 * through the I/O expander at ioExpAddr on bus i2cInst. 0 or the first
 * failed access. */
Int32 Jorv_platformEnableFiltra(TRLX_Standard standard, UInt32 i2cInstId);
Int32 Jorv_platformZerbEnableFiltrb(TRLX_Standard standard, UInt32 i2cInst, UInt32 ioExpAddr);

/* The board's video filter for a standard (TRLX_Standard), the digitizer's
 * hook: a VC board's daughter card (FILTRA on revision A, FILTRB behind its
 * expander on revision B; TRLX_EFAIL for an unknown card) or the CATALOG
 * board's FILTRB; other boards have none (TRLX_SOK). */
Int32 Jorv_platformZerbSetVideoFilter(UInt32 standard);

/* TRLX_SOK or TRLX_EALLOC. */
Int32 Jorv_filtrFiltersInit(void);

/* Daughter-card detection of the VC board: revision A when the expander at
 * 0x27 answers, B when the one at 0x21 does; otherwise the failed read's
 * status. Runs once (a known card is kept). */
Int32 Jorv_platformZERBDetectVcCard(void);

#endif
