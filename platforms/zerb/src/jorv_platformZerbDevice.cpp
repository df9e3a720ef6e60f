/*
 * Board side of the platform: the device initialisation (I2C buses, board
 * detection, the drivers of the devices the board carries, the VC board's
 * daughter card), the board id and the decoder address table.
 *
 * The board is detected by probing bus 2 for the four-channel decoder, then
 * the HDMI receiver, then the digitizer; the result is kept. Without I2C
 * (the start-up task's setting) no bus is opened and the board resolves to
 * JORV_PLATFORM_BOARD_UNKNOWN.
 */
#include "platforms/zerb/src/jorv_platformZerbDevice.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "devices/digitor/src/jorvdrv_digitor.h"
#include "devices/src/jorv_device.h"
#include "devices/quadec/src/jorv_quadec.h"
#include "devices/sii9022a/src/jorvdrv_sii9022a.h"
#include "devices/sii9135/src/jorvdrv_sii9135.h"
#include "i2c/src/jorv_i2c.h"
#include "platforms/src/jorv_platformCommon.h"

// Brings up the board's I2C bus and external devices, and answers later questions about board,
// decoder address and video filter. Initialisation resets the daughter-card record below and the
// device layer, opens the bus, resolves the board id by probing addresses from the decoder table,
// then starts that board's drivers and, on a VC board, identifies the daughter card. The board id
// lives in gPlatformCommonObj and the card in gZerbBoardVer. The filter hook reads both, so it
// gives a useful answer only once those steps have run.
Jorv_BoardVersion gZerbBoardVer;

namespace {

const Char *const kDeviceInitName = "Jorv_deviceInit";
const Char *const kDeviceFile = "src/jorv_platformZerbDevice";

constexpr UInt32 kNumVipPorts = 4U;

/* Decoder addresses by driver id (rows) and video input port (columns). */
struct VidDecAddrRow {
    UInt32 drvId;
    UInt8 addr[kNumVipPorts];
};
// A zero entry means that no decoder of that kind sits behind the port. Board detection and the
// address lookup both read this table, so changing an address also changes which board is
// recognised.
constexpr VidDecAddrRow kVidDecAddr[] = {
    {JORV_DRVID_QUADEC, {0x58U, 0x5CU, 0x5AU, 0x5EU}},
    {JORV_DRVID_DIGITOR, {0x5DU, 0x00U, 0x00U, 0x00U}},
    {JORV_DRVID_SII9135, {0x00U, 0x00U, 0x30U, 0x00U}},
};

/* The board's I2C controllers: bus 2 at 400 kHz is opened, the others are
 * initialised and left closed. */
constexpr UInt32 kI2cRegs[JORV_DEVICE_MAX_I2C_INST] = {0x48028000U, 0x4802A000U, 0x4819C000U, 0x4819E000U};
constexpr UInt32 kI2cIntNum[JORV_DEVICE_MAX_I2C_INST] = {41U, 42U, 42U, 0U};
// Indexed by I2C instance like the two tables above. The one real frequency stands at index 2 and
// must stay in step with JORV_PLATFORM_BOARD_I2C_BUS, the bus that the probes and expander reads
// use.
constexpr UInt32 kI2cClkKHz[JORV_DEVICE_MAX_I2C_INST] = {JORV_DEVICE_I2C_NOT_OPENED, JORV_DEVICE_I2C_NOT_OPENED,
                                                         400U, JORV_DEVICE_I2C_NOT_OPENED};

constexpr UInt32 kNumI2cAddresses = 128U;

// Needs ioExpLock to exist already. The semaphore is binary, so a task that takes it twice without
// unlocking waits forever.
void lockIoExp()
{
    (void)Semaphore_pend(gZerbBoardVer.ioExpLock, TARNOS_WAIT_FOREVER);
}

void unlockIoExp()
{
    Semaphore_post(gZerbBoardVer.ioExpLock);
}

// True when a device acknowledges at addr. Address 0, the table's empty entry, is rejected before
// the bus is touched, so lookup results can be passed in unchecked.
Bool probe(UInt8 addr)
{
    return (0U != addr) && (0 == Jorv_deviceI2cProbeDevice(static_cast<UInt16>(JORV_PLATFORM_BOARD_I2C_BUS), addr));
}

/* The drivers of the devices the board carries, in order, stopping at the
 * first failure (which is the status). */
Int32 initBoardDrivers(Jorv_PlatformBoardId board, Jorv_PlatformId platformId)
{
    // Hands the digitizer driver the platform, the CPU revision and the filter hook, through which
    // the driver reaches the board's filter without knowing the board.
    const Jorv_DigitorInitParams digitorPrms = {platformId, Jorv_platformGetCpuRev(), Jorv_platformZerbSetVideoFilter};
    Int32 status = TRLX_SOK;
    switch (board) {
    case JORV_PLATFORM_BOARD_VS:
        status = Jorv_quadecInit();
        if (TRLX_SOK != status) {
            Jorv_printf(" ERROR %s:Jorv_quadecInit failed:%d: \r\n", kDeviceFile, __LINE__);
            return status;
        }
        // The last driver of the board: its status, good or bad, is what the caller gets.
        status = Jorv_hdmi9022aInit();
        if (TRLX_SOK != status) {
            Jorv_printf(" ERROR %s:Jorv_hdmi9022aInit failed:%d: \r\n", kDeviceFile, __LINE__);
        }
        return status;
    case JORV_PLATFORM_BOARD_VC:
        status = Jorv_digitorInit(&digitorPrms);
        if (TRLX_SOK != status) {
            Jorv_printf(" ERROR %s:Jorv_digitorInit failed:%d: \r\n", kDeviceFile, __LINE__);
            return status;
        }
        status = Jorv_sii9135Init();
        if (TRLX_SOK != status) {
            Jorv_printf(" ERROR %s:Jorv_sii9135Init failed:%d: \r\n", kDeviceFile, __LINE__);
            return status;
        }
        status = Jorv_hdmi9022aInit();
        if (TRLX_SOK != status) {
            Jorv_printf(" ERROR %s:Jorv_hdmi9022aInit failed:%d: \r\n", kDeviceFile, __LINE__);
        }
        return status;
    case JORV_PLATFORM_BOARD_CATALOG:
        status = Jorv_digitorInit(&digitorPrms);
        if (TRLX_SOK != status) {
            /* A later driver's success never hides this failure. */
            Jorv_printf(" ERROR %s:Jorv_digitorInit failed:%d: \r\n", kDeviceFile, __LINE__);
            return status;
        }
        // Other platforms with this board skip the HDMI driver and return the digitizer's success.
        if (JORV_PLATFORM_ID_EVM_ZERA == platformId) {
            status = Jorv_hdmi9022aInit();
            if (TRLX_SOK != status) {
                Jorv_printf(" ERROR %s:Jorv_hdmi9022aInit failed:%d: \r\n", kDeviceFile, __LINE__);
            }
        }
        return status;
    default:
        // Not an error: status is still TRLX_SOK, so initialisation succeeds on a board that was
        // not recognised.
        Jorv_printf(" %s Daughter card not detected/connected!\n                \r\n", kDeviceInitName);
        return status;
    }
}

void probeAllAddresses()
{
    // Covers the whole 7-bit range, 0 to 127. Unlike probe(), it includes address 0 and prints
    // only the addresses that answer.
    for (UInt32 addr = 0U; addr < kNumI2cAddresses; addr++) {
        if (0 == MAVO_i2cProbe(JORV_PLATFORM_BOARD_I2C_BUS, static_cast<UInt8>(addr))) {
            Jorv_printf(" I2C%d: Passed for address 0x%x !!! \r\n", static_cast<int>(JORV_PLATFORM_BOARD_I2C_BUS),
                        static_cast<unsigned>(addr));
        }
    }
}

} // namespace

Int32 Jorv_platformZERBDeviceInit(const Jorv_PlatformDeviceInitParams *initPrms)
{
    JORV_assert(NULL != initPrms);

    /* 1. The daughter-card record, under its own lock. */
    if (NULL == gZerbBoardVer.ioExpLock) {
        // Created on the first call and kept for later ones. The initial count of 1 means the lock
        // starts free.
        Semaphore_Params semPrms;
        Semaphore_Params_init(&semPrms);
        semPrms.mode = Semaphore_Mode_BINARY;
        gZerbBoardVer.ioExpLock = Semaphore_create(1, &semPrms);
        if (NULL == gZerbBoardVer.ioExpLock) {
            return TRLX_EALLOC;
        }
    }
    lockIoExp();
    gZerbBoardVer.vcCard = JORV_PLATFORM_BOARD_REV_UNKNOWN;
    // Only a default until detection: vcCard, not this address, tells whether a card was found.
    gZerbBoardVer.vcIoExpAddr = JORV_PLATFORM_VC_IOEXP_ADDR_REV_A;
    gZerbBoardVer.vsCard_notused = JORV_PLATFORM_BOARD_REV_UNKNOWN;
    gZerbBoardVer.baseBoard_notused = JORV_PLATFORM_BOARD_REV_UNKNOWN;
    gZerbBoardVer.caCard = JORV_PLATFORM_BOARD_REV_UNKNOWN;
    gZerbBoardVer.caIoExpAddr = JORV_PLATFORM_CA_IOEXP_ADDR;
    unlockIoExp();

    /* 2. The device layer starts from nothing; the board's bus table. */
    memset(&gJorv_deviceObj, 0, sizeof(gJorv_deviceObj));
    Jorv_DeviceInitParams i2cPrms;
    memset(&i2cPrms, 0, sizeof i2cPrms);
    for (UInt32 i = 0U; i < JORV_DEVICE_MAX_I2C_INST; i++) {
        i2cPrms.i2cRegs[i] = kI2cRegs[i];
        i2cPrms.i2cIntNum[i] = kI2cIntNum[i];
        i2cPrms.i2cClkKHz[i] = kI2cClkKHz[i];
    }
    i2cPrms.isI2cInitReq = initPrms->isI2cInitReq;

    Int32 status = TRLX_SOK;
    // Stays unknown unless the I2C branch below resolves it, which also keeps the daughter-card
    // step from running without a bus.
    Jorv_PlatformBoardId board = JORV_PLATFORM_BOARD_UNKNOWN;
    const Jorv_PlatformId platformId = gPlatformCommonObj.platformId;
    if ((JORV_PLATFORM_ID_UNKNOWN == platformId) || (platformId >= JORV_PLATFORM_ID_MAX)) {
        /* 3. */
        Jorv_printf(" %s UNKNOWN platformID\r\n", kDeviceInitName);
        status = TRLX_EFAIL;
    } else if (1U == initPrms->isI2cInitReq) {
        /* 5. */
        status = Jorv_deviceI2cInit(&i2cPrms);
        if (TRLX_SOK != status) {
            Jorv_printf("%s:Jorv_deviceI2cInit failed at line %d:\n            \r\n", kDeviceInitName, __LINE__);
        } else {
            // Must follow the bus initialisation, because a board id not yet known is found by
            // probing that bus.
            board = Jorv_platformGetBoardId();
            if (board >= JORV_PLATFORM_BOARD_MAX) {
                Jorv_printf(" %s boardId > JORV_PLATFORM_BOARD_MAX\n                     \r\n", kDeviceInitName);
                status = TRLX_EFAIL;
            }
        }
        /* 6. */
        if ((JORV_PLATFORM_ID_EVM_ZERA == platformId) && (TRLX_SOK == status)) {
            status = Jorv_filtrFiltersInit();
            if (TRLX_SOK != status) {
                Jorv_printf(" ERROR %s:Jorv_filtrFiltersInit failed:%d: \r\n", kDeviceInitName, static_cast<int>(status));
            }
        }
        /* 7. */
        if (TRLX_SOK == status) {
            status = initBoardDrivers(board, platformId);
        } else {
            Jorv_printf(" %s Daughter card not detected/connected!\n                \r\n", kDeviceInitName);
        }
    }

    /* 8. The probe report. */
    if ((1U == initPrms->isI2cInitReq) && (1U == initPrms->isI2cProbingReq) &&
        (NULL != gJorv_deviceObj.i2cHndl[JORV_PLATFORM_BOARD_I2C_BUS]) &&
        (NULL != gJorv_deviceObj.i2cHndlLock[JORV_PLATFORM_BOARD_I2C_BUS])) {
        // Does not depend on status, so the report still appears when a driver failed, provided
        // the bus was opened. The handles were cleared above, so a bus left closed is skipped.
        probeAllAddresses();
    }

    /* 9. The VC board's daughter card. */
    if ((TRLX_SOK == status) && (JORV_PLATFORM_BOARD_VC == board)) {
        // Runs after the drivers, and its failure becomes the result of the whole initialisation:
        // a VC board with no expander at 0x27 or 0x21 fails here although its drivers started.
        status = Jorv_platformZERBDetectVcCard();
    }
    return status;
}

Int32 Jorv_platformZERBDetectVcCard(void)
{
    // Device initialisation sets the card back to unknown, so a new initialisation detects again.
    if (JORV_PLATFORM_BOARD_REV_UNKNOWN != gZerbBoardVer.vcCard) {
        return TRLX_SOK;
    }
    if (NULL == gZerbBoardVer.ioExpLock) {
        return TRLX_EFAIL; /* device initialisation has not run */
    }
    lockIoExp();
    // Only the read's status matters for detection; the bytes are discarded.
    UInt8 port[2] = {0U, 0U};
    Int32 status = Jorv_deviceRawRead8(JORV_PLATFORM_BOARD_I2C_BUS, JORV_PLATFORM_VC_IOEXP_ADDR_REV_A, port);
    if (TRLX_SOK == status) {
        gZerbBoardVer.vcCard = JORV_PLATFORM_BOARD_REV_A;
        gZerbBoardVer.vcIoExpAddr = JORV_PLATFORM_VC_IOEXP_ADDR_REV_A;
    } else {
        status = Jorv_deviceRawRead8(JORV_PLATFORM_BOARD_I2C_BUS, JORV_PLATFORM_VC_IOEXP_ADDR_REV_B, port);
        if (TRLX_SOK == status) {
            gZerbBoardVer.vcCard = JORV_PLATFORM_BOARD_REV_B;
            gZerbBoardVer.vcIoExpAddr = JORV_PLATFORM_VC_IOEXP_ADDR_REV_B;
        }
    }
    // Reached whether or not an expander answered. After two failed reads vcCard is still unknown,
    // so a later call tries again.
    unlockIoExp();
    return status;
}

Jorv_PlatformBoardId Jorv_platformGetBoardId(void)
{
    // JORV_PLATFORM_BOARD_MAX marks "not detected yet". Any other value is final, including
    // unknown, so the first call should come after the bus is open.
    if (JORV_PLATFORM_BOARD_MAX != gPlatformCommonObj.platBoardId) {
        return gPlatformCommonObj.platBoardId;
    }
    Jorv_PlatformBoardId board = JORV_PLATFORM_BOARD_UNKNOWN;
    // The first answer wins, so the order matters: a device at 0x58 makes it a VS board even if
    // 0x30 would answer too.
    if (probe(Jorv_platformZERBGetVidDecI2cAddr(JORV_DRVID_QUADEC, 0U))) {
        board = JORV_PLATFORM_BOARD_VS;
    } else if (probe(Jorv_platformZERBGetVidDecI2cAddr(JORV_DRVID_SII9135, 2U))) {
        board = JORV_PLATFORM_BOARD_VC;
    } else if (probe(Jorv_platformZERBGetVidDecI2cAddr(JORV_DRVID_DIGITOR, 2U))) {
        /* The table has no digitizer at port 2: an empty entry is never
         * probed (address 0 is the general call). */
        board = JORV_PLATFORM_BOARD_CATALOG;
    } else if ((NULL != gJorv_deviceObj.i2cHndl[JORV_PLATFORM_BOARD_I2C_BUS]) &&
               (0 == MAVO_i2cProbe(JORV_PLATFORM_BOARD_I2C_BUS,
                                   Jorv_platformZERBGetVidDecI2cAddr(JORV_DRVID_DIGITOR, 0U)))) {
        // Reached when the digitizer acknowledges at its port 0 address, 0x5D. This probe calls
        // the driver directly, hence the check for an open handle before it.
        board = JORV_PLATFORM_BOARD_CATALOG;
    }
    /* Unknown is kept too: detection runs once. */
    gPlatformCommonObj.platBoardId = board;
    return board;
}

// Picks the row by driver id, then the column by port: JORV_DRVID_QUADEC at port 2 gives 0x5A,
// JORV_DRVID_DIGITOR at port 1 gives 0. A port of 4 or more also gives 0 silently; only an unknown
// driver id is logged.
UInt8 Jorv_platformZERBGetVidDecI2cAddr(UInt32 vidDecId, UInt32 vipInstId)
{
    for (const VidDecAddrRow &row : kVidDecAddr) {
        if (row.drvId == vidDecId) {
            return (vipInstId < kNumVipPorts) ? row.addr[vipInstId] : 0U;
        }
    }
    JORV_ERRPRINT("Invalid decoder ID\n");
    return 0U;
}

Int32 Jorv_platformZerbSetVideoFilter(UInt32 standard)
{
    const Jorv_BoardVersion *ver = &gZerbBoardVer;
    const TRLX_Standard std = static_cast<TRLX_Standard>(standard);
    // Triggers board detection if nothing has asked for the board id before.
    switch (Jorv_platformGetBoardId()) {
    case JORV_PLATFORM_BOARD_VC:
        if (JORV_PLATFORM_BOARD_REV_A == ver->vcCard) {
            return Jorv_platformEnableFiltra(std, JORV_PLATFORM_BOARD_I2C_BUS);
        }
        if (JORV_PLATFORM_BOARD_REV_B == ver->vcCard) {
            return Jorv_platformZerbEnableFiltrb(std, JORV_PLATFORM_BOARD_I2C_BUS, ver->vcIoExpAddr);
        }
        // The card is still unknown. Device initialisation detects it after starting the drivers,
        // so a call made during driver start-up on a VC board ends here.
        return TRLX_EFAIL;
    case JORV_PLATFORM_BOARD_CATALOG:
        return Jorv_platformZerbEnableFiltrb(std, JORV_PLATFORM_BOARD_I2C_BUS, ver->caIoExpAddr);
    default:
        return TRLX_SOK;
    }
}
