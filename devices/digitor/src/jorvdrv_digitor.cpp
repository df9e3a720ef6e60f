/*
 * Video digitizer driver (driver id 0x401).
 *
 * The host resets the device, sets it up for one of a few fixed standards
 * and an output format, reads its detection state and raw registers and
 * switches its outputs. Before a standard is programmed the board's video
 * filter is set for it through the board's hook. Every register access is one
 * I2C transfer; I2C failures are returned unchanged.
 */
#include "devices/digitor/src/jorvdrv_digitor.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "jorv_platformIds.h"
#include "tarnos/tarnos_regaccess.h"

/* Every message: the location of its call, then the reason, in one print. */
#define DIGITOR_MSG(text) JORV_ERRPRINT("%s", text)

// Shared by all handles: the lock for the handle pool and the pool itself. Each handle has a lock
// of its own for register access.
Jorv_DigitorObj gJorvDigitorObj;

// The driver offers create, delete and control. The slots left NULL are operations it does not
// have.
const TRLX_DrvOps gJorvDigitorDrvOps = {
    JORV_DRVID_DIGITOR, Jorv_digitorCreate, Jorv_digitorDelete, Jorv_digitorControl, NULL, NULL, NULL, NULL,
};

// Gives the register for each position of the mode tables: value i goes to the address at i, for
// example position 17 to register 0x40. A change of order or length here has to be made in all the
// tables too. Registers 0x15 and 0x17 are not in the list, so a mode write leaves them alone.
const UInt8 gDigitorModeAddrList[JORV_DIGITOR_NUM_MODE_REGS] = {
    0x01U, 0x02U, 0x03U, 0x04U, 0x05U, 0x06U, 0x07U, 0x0EU, 0x12U, 0x13U, 0x18U, 0x19U, 0x1AU, 0x21U,
    0x22U, 0x2CU, 0x31U, 0x40U, 0x41U, 0x42U, 0x43U, 0x44U, 0x45U, 0x46U, 0x47U, 0x48U, 0x49U,
};

/* Outputs disabled until the host starts them. */
const UInt8 gDigitorDefAddrList[1] = {0x17U};
// Bit 0 of the value is the outputs-off bit that Jorv_digitorOutputEnable changes.
const UInt8 gDigitorDefValueList[1] = {0x13U};

// Taken for 1080p60 in any capture mode other than discrete sync.
const UInt8 gDigitorValue1080p60EmbSync[JORV_DIGITOR_NUM_MODE_REGS] = {
    0x89U, 0x80U, 0xE0U, 0xA0U, 0x32U, 0x20U, 0x20U, 0x5BU, 0x01U, 0x00U, 0x00U, 0x00U, 0x6AU, 0x08U,
    0x00U, 0x80U, 0x5AU, 0x00U, 0x01U, 0x84U, 0x08U, 0x05U, 0x00U, 0x2DU, 0x00U, 0x00U, 0x00U,
};
// Differs from the table above only at registers 0x40, 0x41 and 0x42.
const UInt8 gDigitorValue1080p60DiscSync[JORV_DIGITOR_NUM_MODE_REGS] = {
    0x89U, 0x80U, 0xE0U, 0xA0U, 0x32U, 0x20U, 0x20U, 0x5BU, 0x01U, 0x00U, 0x00U, 0x00U, 0x6AU, 0x08U,
    0x00U, 0x80U, 0x5AU, 0xF4U, 0x00U, 0x74U, 0x08U, 0x05U, 0x00U, 0x2DU, 0x00U, 0x00U, 0x00U,
};
const UInt8 gDigitorValue1080i60EmbSync[JORV_DIGITOR_NUM_MODE_REGS] = {
    0x89U, 0x80U, 0x98U, 0xA0U, 0x32U, 0x20U, 0x20U, 0x5BU, 0x01U, 0x00U, 0x00U, 0x00U, 0x6AU, 0x0DU,
    0x00U, 0x50U, 0x5AU, 0xF1U, 0x00U, 0x75U, 0x08U, 0x02U, 0x02U, 0x16U, 0x17U, 0x00U, 0x00U,
};
// Differs from the embedded-sync table above only at registers 0x40 and 0x42. Also used when the
// standard is auto detect.
const UInt8 gDigitorValue1080i60DiscSync[JORV_DIGITOR_NUM_MODE_REGS] = {
    0x89U, 0x80U, 0x98U, 0xA0U, 0x32U, 0x20U, 0x20U, 0x5BU, 0x01U, 0x00U, 0x00U, 0x00U, 0x6AU, 0x0DU,
    0x00U, 0x50U, 0x5AU, 0xF4U, 0x00U, 0x74U, 0x08U, 0x02U, 0x02U, 0x16U, 0x17U, 0x00U, 0x00U,
};
const UInt8 gDigitorValue720p60DiscSync[JORV_DIGITOR_NUM_MODE_REGS] = {
    0x67U, 0x20U, 0xA0U, 0xB0U, 0x32U, 0x20U, 0x20U, 0x5BU, 0x01U, 0x00U, 0x00U, 0x00U, 0x6AU, 0x08U,
    0x00U, 0x50U, 0x5AU, 0x35U, 0x01U, 0x35U, 0x06U, 0x05U, 0x00U, 0x1EU, 0x00U, 0x00U, 0x00U,
};
// The one table that serves both kinds of sync.
const UInt8 gDigitorValueSxga60[JORV_DIGITOR_NUM_MODE_REGS] = {
    0x69U, 0x80U, 0xA0U, 0x80U, 0x06U, 0x10U, 0x20U, 0x52U, 0x01U, 0x00U, 0x00U, 0xAAU, 0x6AU, 0x08U,
    0x00U, 0x50U, 0x18U, 0x80U, 0x01U, 0x86U, 0x06U, 0x04U, 0x00U, 0x2AU, 0x00U, 0x00U, 0x00U,
};

/* RGB input to YUV output, and YUV input to RGB output (signed 16-bit). */
const UInt16 gDigitorCscCoeffRgb2Yuv[JORV_DIGITOR_NUM_CSC_COEFFS] = {
    0x16E3U, 0x024FU, 0x06CEU, 0xF3ABU, 0x1000U, 0xFC55U, 0xF178U, 0xFE88U, 0x1000U,
};
// Used for RGB24 output only. The position in the list decides the register pair, see
// Jorv_digitorApplyCsc.
const UInt16 gDigitorCscCoeffYuv2Rgb[JORV_DIGITOR_NUM_CSC_COEFFS] = {
    0x2000U, 0xF538U, 0xE9A8U, 0x2000U, 0x0000U, 0x2BE8U, 0x2000U, 0x3778U, 0x0000U,
};

namespace {

/* From the init record. */
Jorv_DigitorInitParams gDigitorBoard;

constexpr UInt8 REG_CHIP_REV = 0x00U;
constexpr UInt8 REG_POWER = 0x0FU;
constexpr UInt8 REG_SYNC_STATUS = 0x14U;
constexpr UInt8 REG_OUT_FORMAT = 0x15U;
constexpr UInt8 REG_MISC = 0x17U;
constexpr UInt8 REG_CSC_CTRL = 0x18U;
constexpr UInt8 REG_LINES_LO = 0x37U;
constexpr UInt8 REG_LINES_HI = 0x38U;
constexpr UInt8 REG_CLOCKS_LO = 0x39U;
constexpr UInt8 REG_CLOCKS_HI = 0x3AU;
constexpr UInt8 REG_CSC_FIRST = 0x4AU; /* 0x4A .. 0x5B */

using PowerReset = Jorv_RegField<1, 1>;
using MiscOutputsOff = Jorv_RegField<0, 1>;
using CscEnable = Jorv_RegField<4, 1>;
using SyncActive = Jorv_RegField<1, 1>;   /* sync detection status bits */
using SyncHsync = Jorv_RegField<4, 1>;
using SyncVsync = Jorv_RegField<7, 1>;
using HiCount = Jorv_RegField<0, 4>;      /* bits 11:8 of a 12-bit count */
using LinesProgressive = Jorv_RegField<5, 1>;

/* Output formatter values. */
constexpr UInt8 kOutFmtYuv422 = 0x47U;
constexpr UInt8 kOutFmtYuv422Swapped = 0x43U; /* YVYU, VYUY */
constexpr UInt8 kOutFmtYuv444 = 0x44U;
constexpr UInt8 kOutFmtRgb = 0x04U;

/* Older silicon with discrete syncs: values of registers 0x44 .. 0x47. */
constexpr UInt8 kOldSiliconSyncRegs[4] = {0x44U, 0x45U, 0x46U, 0x47U};
// Goes with the register list above by position, and replaces the table's values for those
// registers.
constexpr UInt8 kOldSiliconSyncValues[4] = {0x00U, 0x00U, 0x01U, 0x01U};

constexpr UInt32 kStatusWaitTicks = 100U;
constexpr UInt32 kPixelClockMHz = 27U; /* clocks per line are counted at 27 MHz */
// Upper limit for a device number, on top of the count given at create.
constexpr UInt32 kMaxDevices = 2U;
/* Discrete-sync capture (active video and vsync). */
constexpr UInt32 kCaptureModeDiscreteSync = 6U;

UInt32 devInst(const Jorv_DigitorHandleObj *obj) { return obj->createArgs.deviceI2cInstId; }
// The first address of the create record is the one used for register access.
UInt32 devAddr(const Jorv_DigitorHandleObj *obj) { return obj->createArgs.deviceI2cAddr[0]; }

// A list of one register. The I2C helper has already printed a failure, so callers need not report
// the transfer itself.
Int32 read1(Jorv_DigitorHandleObj *obj, UInt8 reg, UInt8 *value)
{
    return Jorv_digitorI2cRead8(obj, devInst(obj), devAddr(obj), &reg, value, 1U);
}

Int32 write1(Jorv_DigitorHandleObj *obj, UInt8 reg, UInt8 value)
{
    return Jorv_digitorI2cWrite8(obj, devInst(obj), devAddr(obj), &reg, &value, 1U);
}

// Both limits apply: with one device at the port only number 0 passes, and with five still only 0
// and 1.
Bool validDevice(const Jorv_DigitorHandleObj *obj, UInt32 deviceNum)
{
    return (deviceNum < obj->createArgs.numDevicesAtPort) && (deviceNum < kMaxDevices);
}

Jorv_DigitorHandleObj *Jorv_digitorAllocObj(void)
{
    // Tells a failed semaphore apart from a pool without a free object. The first is reported
    // here; for the caller both are a failed allocation.
    Bool lockFailed = FALSE;
    Jorv_DigitorHandleObj *obj = Jorv_drvPoolAlloc(gJorvDigitorObj.lock, gJorvDigitorObj.handlePool, &lockFailed);
    if (lockFailed) {
        DIGITOR_MSG("Handle semaphore create failed\n");
    }
    return obj;
}

/* The board's video filter for the standard (none: nothing to set). */
Int32 programFilter(UInt32 standard)
{
    // A board without a filter hook counts as success, so the setup goes on.
    return (NULL != gDigitorBoard.setVideoFilter) ? gDigitorBoard.setVideoFilter(standard) : TRLX_SOK;
}

// The result points to a constant table shared by all handles, so it has to be copied before
// values are changed. NULL means that the standard is not supported.
const UInt8 *chooseTable(UInt32 standard, UInt32 captureMode)
{
    const Bool disc = (kCaptureModeDiscreteSync == captureMode);
    switch (standard) {
    case TRLX_STD_1080P_60:
        return disc ? gDigitorValue1080p60DiscSync : gDigitorValue1080p60EmbSync;
    case TRLX_STD_1080I_60:
    // Auto detect has no table of its own and is set up as 1080i60.
    case TRLX_STD_AUTO_DETECT:
        return disc ? gDigitorValue1080i60DiscSync : gDigitorValue1080i60EmbSync;
    case TRLX_STD_720P_60:
        return disc ? gDigitorValue720p60DiscSync : gDigitorValue1080i60EmbSync;
    case TRLX_STD_SXGA_60:
        return gDigitorValueSxga60;
    default:
        return NULL;
    }
}

/* Discrete syncs need other sync-separator values before ZERB 2.1 / ZERA 2.0. */
Bool needsOldSiliconSyncValues(void)
{
    // The platform and revision come from the init record. A platform other than the two named
    // here gets the old values, whatever its revision.
    const UInt32 id = gDigitorBoard.platformId;
    const UInt32 rev = gDigitorBoard.cpuRev;
    if ((JORV_PLATFORM_ID_EVM_ZERB == id) && (rev >= JORV_PLATFORM_CPU_REV_2_1)) {
        return false;
    }
    if ((JORV_PLATFORM_ID_EVM_ZERA == id) && (rev >= JORV_PLATFORM_CPU_REV_2_0)) {
        return false;
    }
    return true;
}

Bool isPcGraphics(UInt32 standard)
{
    // A range check on the enumeration: it holds as long as the PC standards lie together between
    // these two, so a new standard placed inside the range would count as PC graphics.
    return (standard >= TRLX_STD_VGA_60) && (standard <= TRLX_STD_UXGA_60);
}

Int32 chipId(Jorv_DigitorHandleObj *obj, const Jorv_VideoDecoderChipIdParams *prm, Jorv_VideoDecoderChipIdStatus *st)
{
    // The pointers are tested first, so deviceNum is read only from a record that exists.
    if ((NULL == st) || (NULL == prm) || !validDevice(obj, prm->deviceNum)) {
        DIGITOR_MSG("Null pointer\n");
        return TRLX_EBADARGS;
    }
    // Cleared before the transfer, so after an I2C failure the host finds zeros and no old values.
    memset(st, 0, sizeof(*st));
    UInt8 rev = 0U;
    const Int32 status = read1(obj, REG_CHIP_REV, &rev);
    if (TRLX_SOK == status) {
        // The chip id is a constant of the driver. Only the revision is read from the device.
        st->chipId = JORV_DIGITOR_CHIP_ID;
        st->chipRevision = rev;
        st->firmwareVersion = 0U;
    }
    return status;
}

Int32 videoStatus(Jorv_DigitorHandleObj *obj, const Jorv_VideoDecoderVideoStatusParams *prm,
                  Jorv_VideoDecoderVideoStatus *st)
{
    // Gives the sync detection time to settle before it is read. The handle lock is held
    // meanwhile, so other commands on this handle wait as well.
    Task_sleep(kStatusWaitTicks);
    if ((NULL == prm) || (NULL == st)) {
        DIGITOR_MSG("Null pointer\n");
        return TRLX_EBADARGS;
    }
    memset(st, 0, sizeof(*st));
    UInt8 sync = 0U;
    Int32 status = read1(obj, REG_SYNC_STATUS, &sync);
    if (TRLX_SOK != status) {
        return status;
    }
    // Either the active bit alone is enough, or hsync and vsync together. For example 0x90 has
    // bits 4 and 7 set and counts as detected, while 0x10 has hsync alone and does not.
    st->isVideoDetect =
        ((0U != SyncActive::get(sync)) || ((0U != SyncHsync::get(sync)) && (0U != SyncVsync::get(sync)))) ? 1U : 0U;

    // The order fixes the use of v below: lines low and high, then clocks low and high.
    static const UInt8 regs[4] = {REG_LINES_LO, REG_LINES_HI, REG_CLOCKS_LO, REG_CLOCKS_HI};
    UInt8 v[4] = {0U, 0U, 0U, 0U};
    status = Jorv_digitorI2cRead8(obj, devInst(obj), devAddr(obj), regs, v, 4U);
    if (TRLX_SOK != status) {
        return status;
    }
    // The high register adds bits 11 to 8. For example 0x65 and 0x04 give 0x465, which is 1125
    // lines; the mask keeps the progressive flag in bit 5 out of the count.
    st->frameHeight = static_cast<UInt32>(v[0]) | (HiCount::get(v[1]) << 8);
    st->isInterlaced = (0U == LinesProgressive::get(v[1])) ? 1U : 0U;
    // This is the count of 27 MHz clocks per line, not a number of pixels.
    st->frameWidth = static_cast<UInt32>(v[2]) | (HiCount::get(v[3]) << 8);
    // Clocks per frame divided by clocks per microsecond gives microseconds: 800 x 1125 / 27 =
    // 33333. Two 12-bit counts multiply to less than 2^24, so the product fits in 32 bits.
    st->frameInterval = (st->frameWidth * st->frameHeight) / kPixelClockMHz;
    return TRLX_SOK;
}

/* The host's register record, checked and copied before the handle lock
 * is taken: a refused list takes no lock and touches no register. */
Int32 checkRegRecord(const Jorv_DigitorHandleObj *obj, const void *hostPrm, Jorv_VideoDecoderRegRdWrParams *prm)
{
    if (NULL == hostPrm) {
        DIGITOR_MSG("Null pointer/Invalid arguments\n");
        return TRLX_EBADARGS;
    }
    /* Read once: the count checked is the count cleared and transferred. */
    memcpy(prm, hostPrm, sizeof(*prm));
    // Tests the copy, so the host cannot change the device number between this check and the
    // transfer.
    if (!validDevice(obj, prm->deviceNum)) {
        DIGITOR_MSG("Null pointer/Invalid arguments\n");
        return TRLX_EBADARGS;
    }
    return Jorv_deviceCheckRegCmd(prm);
}

/* The list's arrays are the host's: the device layer copies them through
 * the door (values of registers not read come back 0). */
Int32 regAccess(Jorv_DigitorHandleObj *obj, const Jorv_VideoDecoderRegRdWrParams *prm, Bool isRead)
{
    // prm is the driver's copy, but the array pointers in it are still the host's. That is why the
    // host variants of the device calls are used here and not the driver's own I2C helpers.
    const Int32 status =
        isRead ? Jorv_deviceHostRead8(devInst(obj), devAddr(obj), prm->regAddr, prm->regValue8, prm->numRegs)
               : Jorv_deviceHostWrite8(devInst(obj), devAddr(obj), prm->regAddr, prm->regValue8, prm->numRegs);
    if ((TRLX_SOK != status) && isRead) {
        DIGITOR_MSG("I2C read failed\n");
    } else if (TRLX_SOK != status) {
        DIGITOR_MSG("I2C write failed\n");
    }
    return status;
}

/* regs: the checked copy of a register command's record. */
Int32 control(Jorv_DigitorHandleObj *obj, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs,
              const Jorv_VideoDecoderRegRdWrParams *regs)
{
    // Runs with the handle lock held. The functions called from here do not take it themselves.
    Int32 status = TRLX_SOK;
    switch (cmd) {
    case TRLX_CMD_START:
        // Setting a video mode leaves the outputs off, so the host has to send this command
        // afterwards to get a picture.
        status = Jorv_digitorOutputEnable(obj, 1U);
        if (TRLX_SOK != status) {
            DIGITOR_MSG("Output enable failed\n");
        }
        return status;
    case TRLX_CMD_STOP:
        status = Jorv_digitorOutputEnable(obj, 0U);
        if (TRLX_SOK != status) {
            DIGITOR_MSG("Output disable failed\n");
        }
        return status;
    case JORV_VIDDEC_CMD_GET_CHIP_ID:
        return chipId(obj, static_cast<const Jorv_VideoDecoderChipIdParams *>(cmdArgs),
                      static_cast<Jorv_VideoDecoderChipIdStatus *>(cmdStatusArgs));
    case JORV_VIDDEC_CMD_RESET:
        return Jorv_digitorResetIoctl(obj);
    case JORV_VIDDEC_CMD_SET_VIDEO_MODE:
        // Tested before the reset, so a call without a record does not disturb a running device.
        if (NULL == cmdArgs) {
            DIGITOR_MSG("Null pointer\n");
            return TRLX_EBADARGS;
        }
        // Each mode starts from a reset device with its outputs off, so no half-programmed mode is
        // sent out.
        status = Jorv_digitorResetIoctl(obj);
        if (TRLX_SOK != status) {
            DIGITOR_MSG("Device reset failed\n");
            return status;
        }
        {
            /* One copy: the filter, the table and the format come from the same record. */
            Jorv_VideoDecoderVideoModeParams mode;
            memcpy(&mode, cmdArgs, sizeof(mode));
            status = Jorv_digitorSetupVideo(obj, &mode);
        }
        if (TRLX_SOK != status) {
            DIGITOR_MSG("Setup video failed\n");
        }
        return status;
    case JORV_VIDDEC_CMD_GET_VIDEO_STATUS:
        return videoStatus(obj, static_cast<const Jorv_VideoDecoderVideoStatusParams *>(cmdArgs),
                           static_cast<Jorv_VideoDecoderVideoStatus *>(cmdStatusArgs));
    case JORV_VIDDEC_CMD_REG_WRITE:
        return regAccess(obj, regs, false);
    case JORV_VIDDEC_CMD_REG_READ:
        return regAccess(obj, regs, true);
    default:
        DIGITOR_MSG("Unsupported command\n");
        return TRLX_EUNSUPPORTED_CMD;
    }
}

} // namespace

// Registers the driver and keeps the board record. The step value tells how far Jorv_drvInit got,
// and only the messages and the handling of the record depend on it; the status is passed on as it
// is.
Int32 Jorv_digitorInit(const Jorv_DigitorInitParams *initPrms)
{
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    const Int32 status = Jorv_drvInit(&gJorvDigitorObj, &gJorvDigitorObj.lock, NULL, &gJorvDigitorDrvOps, &step);
    // A repeated init must not replace the hooks that existing handles already work with.
    if (JORV_DRV_INIT_AGAIN != step) {
        /* The board's hooks are taken only by an init that ran. */
        if (NULL != initPrms) {
            gDigitorBoard = *initPrms;
        } else {
            // A cleared record has no filter hook, so programFilter has nothing to call.
            memset(&gDigitorBoard, 0, sizeof(gDigitorBoard));
        }
    }
    if (JORV_DRV_INIT_NO_LOCK == step) {
        DIGITOR_MSG("Global semaphore create failed\n");
    } else if (JORV_DRV_INIT_NO_REGISTER == step) {
        DIGITOR_MSG("Registering to TRLX driver manager failed\n");
    }
    return status;
}

// Checks the record, takes a handle object and stores the record in it. No register is touched:
// the device is first accessed by a control command. The result is NULL on failure, with the
// reason in the status record if there is one.
Tdrv_Handle Jorv_digitorCreate(UInt32 drvId, UInt32 instId, Ptr createArgs, Ptr createStatusArgs,
                               const TRLX_DrvCbParams *tdmCbPrms)
{
    (void)tdmCbPrms;
    Jorv_VideoDecoderCreateStatus *status = static_cast<Jorv_VideoDecoderCreateStatus *>(createStatusArgs);
    /* Checked and kept from one copy of the host's record. */
    Jorv_VideoDecoderCreateParams args;
    // The checks form one chain, so the first that fails decides the status and the later ones are
    // skipped.
    Int32 retVal = Jorv_drvCreateArgs(JORV_DRVID_DIGITOR, drvId, instId, createArgs, &args);
    Jorv_DigitorHandleObj *obj = NULL;
    if (TRLX_SOK != retVal) {
        DIGITOR_MSG("Null pointer/Invalid parameters\n");
    } else if (args.deviceI2cInstId >= JORV_DEVICE_MAX_I2C_INST) {
        DIGITOR_MSG("Invalid I2C instance ID\n");
        retVal = TRLX_EINVALID_PARAMS;
    } else if (!Jorv_deviceI2cAddrIsValid(args.deviceI2cAddr[0])) {
        DIGITOR_MSG("Invalid I2C address\n");
        retVal = TRLX_EINVALID_PARAMS;
    } else {
        // Comes after all the checks, so a refused create never takes an object from the pool.
        obj = Jorv_digitorAllocObj();
        if (NULL == obj) {
            DIGITOR_MSG("Alloc object failed\n");
            retVal = TRLX_EALLOC;
        } else {
            // The instance and address for later transfers are read from here, see devInst and
            // devAddr.
            obj->createArgs = args;
        }
    }
    /* A create without a status record still happens. */
    if (NULL != status) {
        status->retVal = retVal;
    }
    return obj;
}

Int32 Jorv_digitorDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    // The pool checks the handle and gives the object back, using the driver's lock and not the
    // handle's own.
    const Int32 status = Jorv_drvPoolDelete(gJorvDigitorObj.lock, gJorvDigitorObj.handlePool, handle);
    if (TRLX_SOK != status) {
        DIGITOR_MSG("Null pointer\n");
    }
    return status;
}

Int32 Jorv_digitorControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    // The handle comes from outside, so it is looked up in the pool before any of its fields is
    // used.
    Jorv_DigitorHandleObj *obj = Jorv_drvPoolCreated(gJorvDigitorObj.handlePool, handle);
    if (NULL == obj) {
        DIGITOR_MSG("Null pointer\n");
        return TRLX_EBADARGS;
    }
    Jorv_VideoDecoderRegRdWrParams regs;
    // The record is handed on for all commands but filled for the two register commands only, so
    // it is cleared first.
    memset(&regs, 0, sizeof(regs));
    if ((JORV_VIDDEC_CMD_REG_WRITE == cmd) || (JORV_VIDDEC_CMD_REG_READ == cmd)) {
        const Int32 status = checkRegRecord(obj, cmdArgs, &regs);
        if (TRLX_SOK != status) {
            return status;
        }
    }
    // Held until this function returns, so a command with several transfers, such as a reset
    // followed by a mode, is not mixed with another one on the same handle.
    Tarnos_SemLock lock(obj->lock);
    return control(obj, cmd, cmdArgs, cmdStatusArgs, &regs);
}

// Adds the error message to the device layer's read and passes its status on. The instance and
// address come from the caller; the handle is not used.
Int32 Jorv_digitorI2cRead8(Jorv_DigitorHandleObj *pObj, UInt32 i2cInstId, UInt32 i2cDevAddr, const UInt8 *regAddr,
                           UInt8 *regVal, UInt32 numRegs)
{
    (void)pObj;
    const Int32 status = Jorv_deviceRead8(i2cInstId, i2cDevAddr, regAddr, regVal, numRegs);
    if (TRLX_SOK != status) {
        DIGITOR_MSG("I2C read failed\n");
    }
    return status;
}

Int32 Jorv_digitorI2cWrite8(Jorv_DigitorHandleObj *pObj, UInt32 i2cInstId, UInt32 i2cDevAddr, const UInt8 *regAddr,
                            const UInt8 *regVal, UInt32 numRegs)
{
    (void)pObj;
    const Int32 status = Jorv_deviceWrite8(i2cInstId, i2cDevAddr, regAddr, regVal, numRegs);
    if (TRLX_SOK != status) {
        DIGITOR_MSG("I2C write failed\n");
    }
    return status;
}

// Reads the register first so that only the outputs-off bit changes. A failed read ends the call,
// since there is no valid value to write back.
Int32 Jorv_digitorOutputEnable(Jorv_DigitorHandleObj *pObj, UInt32 enable)
{
    UInt8 misc = 0U;
    const Int32 status = read1(pObj, REG_MISC, &misc);
    if (TRLX_SOK != status) {
        return status;
    }
    // The bit switches the outputs off, so it is the inverse of enable: with 0x13 in the register,
    // enabling writes 0x12.
    misc = static_cast<UInt8>(MiscOutputsOff::set(misc, (0U != enable) ? 0U : 1U));
    return write1(pObj, REG_MISC, misc);
}

// Switches the outputs off and then sets the reset bit. The outputs are not switched on again
// here; that is left to the start command.
Int32 Jorv_digitorResetIoctl(Jorv_DigitorHandleObj *pObj)
{
    Int32 status = Jorv_digitorOutputEnable(pObj, 0U);
    if (TRLX_SOK != status) {
        DIGITOR_MSG("Output disable failed\n");
        DIGITOR_MSG("Device stop failed\n");
        return status;
    }
    UInt8 power = 0U;
    status = read1(pObj, REG_POWER, &power);
    if (TRLX_SOK == status) {
        // Skipped when the read failed, so the register is never written from a value that was not
        // read. Setting bit 1 leaves the other power bits as they are.
        status = write1(pObj, REG_POWER, static_cast<UInt8>(PowerReset::set(power, 1U)));
    }
    if (TRLX_SOK != status) {
        DIGITOR_MSG("Device power-up failed\n");
        return status;
    }
    return TRLX_SOK;
}

// Programs a standard in a fixed order: board filter, default register, mode registers, output
// format. It expects the caller to have reset the device, as the set-mode command does.
Int32 Jorv_digitorSetupVideo(Jorv_DigitorHandleObj *pObj, const Jorv_VideoDecoderVideoModeParams *pPrm)
{
    // The hook gets the standard before the table lookup has checked it, so it may be called with
    // one this driver does not support.
    Int32 status = programFilter(pPrm->standard);
    if (TRLX_SOK != status) {
        DIGITOR_MSG("FILTR filter programming failed\n");
        return status;
    }
    const UInt8 *table = chooseTable(pPrm->standard, pPrm->videoCaptureMode);
    if (NULL == table) {
        DIGITOR_MSG("Invalid standard\n");
        return TRLX_EINVALID_PARAMS;
    }
    // A private copy, because the values for older silicon are patched in below and the tables are
    // constant.
    memcpy(pObj->regValList, table, JORV_DIGITOR_NUM_MODE_REGS);

    // Keeps the outputs off while the mode is programmed. The register is not in the mode list, so
    // the following write does not undo this.
    status = Jorv_digitorI2cWrite8(pObj, devInst(pObj), devAddr(pObj), gDigitorDefAddrList, gDigitorDefValueList, 1U);

    if ((kCaptureModeDiscreteSync == pPrm->videoCaptureMode) && needsOldSiliconSyncValues()) {
        for (UInt32 k = 0U; k < 4U; k++) {
            // Looks for the register by its address, so the patch does not depend on the order of
            // the list. For example k = 2 finds 0x46 at position 23 and puts 0x01 there.
            for (UInt32 i = 0U; i < JORV_DIGITOR_NUM_MODE_REGS; i++) {
                if (gDigitorModeAddrList[i] == kOldSiliconSyncRegs[k]) {
                    pObj->regValList[i] = kOldSiliconSyncValues[k];
                }
            }
        }
    }

    /* The mode registers are sent even when the default write failed; the
     * first failure is the result. */
    const Int32 modeStatus = Jorv_digitorI2cWrite8(pObj, devInst(pObj), devAddr(pObj), gDigitorModeAddrList,
                                                   pObj->regValList, JORV_DIGITOR_NUM_MODE_REGS);
    if (TRLX_SOK == status) {
        status = modeStatus;
    }
    if (TRLX_SOK != status) {
        return status;
    }

    // Has to come after the mode registers: the list includes register 0x18, which holds the
    // converter enable bit set by this call.
    status = Jorv_digitorSetOutputFormat(pObj, pPrm);
    if (TRLX_SOK != status) {
        DIGITOR_MSG("Set output format failed\n");
    }
    return status;
}

// Chooses the output formatter value and whether the colour converter is needed. The format is
// checked before the first write, so an unknown one changes no register here.
Int32 Jorv_digitorSetOutputFormat(Jorv_DigitorHandleObj *pObj, const Jorv_VideoDecoderVideoModeParams *pPrm)
{
    // The converter is needed when source and output differ in colour space. A PC graphics source
    // is RGB, so this is right for YUV outputs; the RGB case below inverts it. So 1080p60 to RGB24
    // converts, and a PC standard to RGB24 does not.
    Bool csc = isPcGraphics(pPrm->standard);
    const UInt16 *coeffs = gDigitorCscCoeffRgb2Yuv;
    UInt8 outFmt = 0U;
    switch (pPrm->videoDataFormat) {
    case TRLX_DF_YUV422I_UYVY:
    case TRLX_DF_YUV422I_YUYV:
    case TRLX_DF_YUV422SP_UV:
    case TRLX_DF_YUV422SP_VU:
    case TRLX_DF_YUV422P:
        // The formatter value is the same for interleaved, semi-planar and planar 4:2:2.
        outFmt = kOutFmtYuv422;
        break;
    case TRLX_DF_YUV422I_YVYU:
    case TRLX_DF_YUV422I_VYUY:
        outFmt = kOutFmtYuv422Swapped;
        break;
    case TRLX_DF_YUV444P:
    case TRLX_DF_YUV444I:
        outFmt = kOutFmtYuv444;
        break;
    case TRLX_DF_RGB24_888:
        outFmt = kOutFmtRgb;
        csc = !csc; /* a YUV source needs the converter for RGB output */
        coeffs = gDigitorCscCoeffYuv2Rgb;
        break;
    default:
        DIGITOR_MSG("Invalid data format\n");
        return TRLX_EINVALID_PARAMS;
    }

    Int32 status = write1(pObj, REG_OUT_FORMAT, outFmt);
    if (TRLX_SOK != status) {
        return status;
    }
    UInt8 cscCtrl = 0U;
    status = read1(pObj, REG_CSC_CTRL, &cscCtrl);
    if (TRLX_SOK != status) {
        return status;
    }
    // The bit is written in both cases, so a converter that is not needed is switched off. The
    // other bits keep the values just read.
    status = write1(pObj, REG_CSC_CTRL, static_cast<UInt8>(CscEnable::set(cscCtrl, csc ? 1U : 0U)));
    // The coefficients matter only while the converter is on. A failure to load them is printed by
    // the function itself and does not change the status returned here.
    if (csc) {
        Jorv_digitorApplyCsc(pObj, coeffs);
    }
    return status;
}

// Splits the nine 16-bit coefficients into 18 bytes and sends them in one call, low byte at the
// lower address.
void Jorv_digitorApplyCsc(Jorv_DigitorHandleObj *pObj, const UInt16 *cscCoeffs)
{
    UInt8 regs[2U * JORV_DIGITOR_NUM_CSC_COEFFS];
    UInt8 vals[2U * JORV_DIGITOR_NUM_CSC_COEFFS];
    // For example k = 1 with 0x024F puts 0x4F into register 0x4C and 0x02 into 0x4D. The last one,
    // k = 8, fills 0x5A and 0x5B, the end of the range.
    for (UInt32 k = 0U; k < JORV_DIGITOR_NUM_CSC_COEFFS; k++) {
        regs[2U * k] = static_cast<UInt8>(REG_CSC_FIRST + (2U * k));
        regs[(2U * k) + 1U] = static_cast<UInt8>(REG_CSC_FIRST + (2U * k) + 1U);
        vals[2U * k] = static_cast<UInt8>(cscCoeffs[k] & 0xFFU);
        vals[(2U * k) + 1U] = static_cast<UInt8>(cscCoeffs[k] >> 8);
    }
    // Calls the device layer directly, since the driver's write helper would print the same
    // message a second time.
    if (TRLX_SOK != Jorv_deviceWrite8(devInst(pObj), devAddr(pObj), regs, vals, 2U * JORV_DIGITOR_NUM_CSC_COEFFS)) {
        DIGITOR_MSG("I2C write failed\n");
    }
}
